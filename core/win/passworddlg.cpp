// core/win/passworddlg.cpp — the login prompt dialog.
#include "core/win/passworddlg.h"

#include <memory>

#include "core/ctlibtypes.h"
#include "core/database.h"
#include "core/loginprompt.h"

namespace tarnix {

namespace {
// Labels start at LabelLeft and end 4 pixels before the edits at EditLeft, so each label is 74 - 8
// - 4 = 62 pixels wide.
constexpr int EditLeft = 74;
constexpr int EditWidth = 137;
constexpr int LabelLeft = 8;
} // namespace

// Each control is owned by the dialog and placed on it, so it goes when the dialog is freed.
template <class T>
T* TCTPasswordDlg::Make(const char* Name, int Left, int Top, int Width, int Height) {
    auto* Control = new T(this);
    Control->SetName(Name);
    Control->SetParent(this);
    Control->SetBounds(Left, Top, Width, Height);
    return Control;
}

// The label sits 4 pixels below its control's Top so its text lines up with the edit's text;
// SetFocusControl makes the label's & key move the keyboard to that control.
ui::TLabel* TCTPasswordDlg::MakeLabel(const char* Name, const char* Caption, int Top, ui::TWinControl* Focus) {
    ui::TLabel* Label = Make<ui::TLabel>(Name, LabelLeft, Top + 4, EditLeft - LabelLeft - 4, 13);
    Label->SetCaption(Caption);
    Label->Font()->SetStyle(ui::TFontStyles{ui::fsBold});
    Label->SetFocusControl(Focus);
    return Label;
}

TCTPasswordDlg::TCTPasswordDlg(rtl::TComponent* AOwner) : ui::TForm(AOwner) {
    SetName("CTPasswordDlg");
    SetCaption("Login");
    SetBorderStyle(ui::bsDialog);
    SetPosition(ui::poScreenCenter);
    SetClientWidth(222);
    SetClientHeight(155);

    // Each control is made before its label, because MakeLabel needs it as the label's focus
    // control.
    Bevel1 = Make<ui::TBevel>("Bevel1", 1, 1, 220, 116);
    server = Make<ui::TComboBox>("server", EditLeft, 12, EditWidth, 21);
    server->SetStyle(ui::csDropDown);
    server->SetSorted(true);
    Label1 = MakeLabel("Label1", "&Server", 12, server);
    username = Make<ui::TEdit>("username", EditLeft, 39, EditWidth, 21);
    Label2 = MakeLabel("Label2", "&Login", 39, username);
    Password = Make<ui::TEdit>("Password", EditLeft, 66, EditWidth, 21);
    Password->SetPasswordChar('*');
    Label3 = MakeLabel("Label3", "&Password", 66, Password);
    rdbms = Make<ui::TComboBox>("rdbms", EditLeft, 93, EditWidth, 21);
    rdbms->SetStyle(ui::csDropDownList);
    rdbms->Items()->Add(RdbmsSybase);
    rdbms->Items()->Add(RdbmsAnywhere);
    Label4 = MakeLabel("Label4", "&Rdbms", 93, rdbms);

    OKBtn = Make<ui::TButton>("OKBtn", 62, 124, 75, 25);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(ui::mrOk);
    CancelBtn = Make<ui::TButton>("CancelBtn", 142, 124, 75, 25);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(ui::mrCancel);

    // FormActivate runs each time the dialog becomes active; ServerChange follows typing and
    // picking in the server box.
    OnActivate = [this](rtl::TObject*) { FormActivate(); };
    server->OnChange = [this](rtl::TObject*) { ServerChange(); };
}

void TCTPasswordDlg::FormActivate() {
    // With the user and server already filled from the database, the caret goes straight to the
    // password.
    if (!username->Text().empty() && !server->Text().empty()) FocusControl(Password);
}

void TCTPasswordDlg::ServerChange() {
    const std::string Text = server->Text();
    // An emptied server box leaves the last caption as it was.
    if (!Text.empty()) SetCaption("Login to " + Text);
}

void TCTPasswordDlg::Fill(const TCTLibDatabase& Database) {
    if (!Database.ServerName().empty()) SetCaption("Login to " + Database.ServerName());
    server->SetEnabled(Database.ServerPrompt());
    rdbms->SetVisible(Database.RdbmsShow());
    Label4->SetVisible(Database.RdbmsShow());
    rdbms->SetEnabled(Database.RdbmsPrompt());
    server->SetVisible(Database.ServerShow());
    username->SetText(Database.UserName());
    Password->SetText(Database.Password());
    // The list goes in before the text, so the typed or saved server name shows even when the list
    // lacks it.
    server->Items()->Assign(Database.ServerList());
    server->SetText(Database.ServerName());
    // Any value other than RdbmsAnywhere selects item 0, the Sybase entry added first in the
    // constructor.
    rdbms->SetItemIndex(Database.Rdbms() == RdbmsAnywhere ? 1 : 0);
}

void TCTPasswordDlg::Apply(TCTLibDatabase& Database) {
    Database.SetUserName(username->Text());
    Database.SetPassword(Password->Text());
    Database.SetServerName(server->Text());
    // The rdbms box is a drop-down list, so its text is the selected item, one of the two names
    // added in the constructor.
    Database.SetRdbms(rdbms->Text());
}

bool RunLoginPromptDialog(TCTLibDatabase& Database) {
    std::unique_ptr<TCTPasswordDlg> Dialog(new TCTPasswordDlg(nullptr));
    Dialog->Fill(Database);
    // Cancel, Escape or closing the window returns false and leaves the database's settings
    // untouched; the dialog is freed on every return.
    if (Dialog->ShowModal() != ui::mrOk) return false;
    Dialog->Apply(Database);
    return true;
}

} // namespace tarnix
