// core/win/msgwindow.cpp — the message window and its modal display.
#include "core/win/msgwindow.h"

#include <algorithm>
#include <memory>

#include "core/msghandler.h"
#include "core/sysdeps.h"
#include "ui/win/dialogs.h"

namespace tarnix {

namespace {

ui::TToolButton* MakeButton(ui::TToolBar* Bar, const char* Name, const char* Hint) {
    auto* Button = new ui::TToolButton(Bar->Owner());
    Button->SetName(Name);
    Button->SetCaption(Hint);
    Button->SetHint(Hint);
    // The bar orders its buttons by their left edge: each new one goes last.
    int Left = 0;
    for (int I = 0; I < Bar->ButtonCount(); ++I)
        Left = std::max(Left, Bar->Buttons(I)->Left() + Bar->Buttons(I)->Width());
    Button->SetLeft(Left);
    Button->SetParent(Bar);
    return Button;
}

} // namespace

Tf_ctlib_message::Tf_ctlib_message(rtl::TComponent* AOwner) : ui::TForm(AOwner) {
    SetName("f_ctlib_message");
    SetCaption("CT-Library message");
    SetBorderStyle(ui::bsDialog);
    SetPosition(ui::poScreenCenter);
    SetClientWidth(393);
    SetClientHeight(252);

    ToolBar1 = new ui::TToolBar(this);
    ToolBar1->SetName("ToolBar1");
    ToolBar1->SetParent(this);
    ToolBar1->SetAlign(ui::alTop);
    ToolBar1->SetFlat(true);
    ToolBar1->SetShowCaptions(true);
    ToolBar1->SetButtonWidth(64);
    btn_copy = MakeButton(ToolBar1, "btn_copy", "Copy");
    btn_selectall = MakeButton(ToolBar1, "btn_selectall", "Select all");
    btn_print = MakeButton(ToolBar1, "btn_print", "Print");

    Panel1 = new ui::TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetCaption("");
    Panel1->SetAlign(ui::alBottom);
    Panel1->SetHeight(36);
    btn_ok = new ui::TButton(this);
    btn_ok->SetName("btn_ok");
    btn_ok->SetParent(Panel1);
    btn_ok->SetBounds(159, 6, 75, 25);
    btn_ok->SetCaption("OK");
    btn_ok->SetDefault(true);
    btn_ok->SetCancel(true);
    btn_ok->SetModalResult(ui::mrOk);
    btn_details = new ui::TButton(this);
    btn_details->SetName("btn_details");
    btn_details->SetParent(Panel1);
    btn_details->SetBounds(8, 6, 75, 25);
    btn_details->SetCaption(SShowDetails);
    btn_details->SetVisible(false);

    RichEdit1 = new ui::TRichEdit(this);
    RichEdit1->SetName("RichEdit1");
    RichEdit1->SetParent(this);
    RichEdit1->SetAlign(ui::alClient);
    RichEdit1->Font()->SetName("Courier New");
    RichEdit1->Font()->SetHeight(-12);
    // Long lines wrap at the window's edge, so the reason of a message at the
    // end of its line is read without scrolling sideways.
    RichEdit1->SetScrollBars(ui::ssVertical);
    RichEdit1->SetWordWrap(true);
    RichEdit1->SetReadOnly(true);
    RichEdit1->SetTabStop(false);

    btn_copy->OnClick = [this](rtl::TObject*) { CopyClick(); };
    btn_selectall->OnClick = [this](rtl::TObject*) { SelectAllClick(); };
    btn_print->OnClick = [this](rtl::TObject*) { PrintClick(); };
    btn_details->OnClick = [this](rtl::TObject*) { DetailsClick(); };
    // The text is for reading: the keyboard stays on OK.
    RichEdit1->OnEnter = [this](rtl::TObject*) { btn_ok->SetFocus(); };
    // Switching elsewhere closes the window, as OK does.
    OnDeactivate = [this](rtl::TObject*) {
        if (Modal()) SetModalResult(ui::mrOk);
        else Close();
    };
}

void Tf_ctlib_message::SetMessage(const std::string& Text, const std::string& Details) {
    FText = Text;
    FDetails = Details;
    FDetailsShown = false;
    btn_details->SetVisible(!FDetails.empty());
    ShowText();
}

void Tf_ctlib_message::ShowText() {
    RichEdit1->SetText(FDetailsShown ? FText + "\r\n\r\n" + FDetails : FText);
    btn_details->SetCaption(FDetailsShown ? SHideDetails : SShowDetails);
}

void Tf_ctlib_message::DetailsClick() {
    FDetailsShown = !FDetailsShown;
    ShowText();
    // The keyboard stays on OK, as the text box sends it there.
    if (btn_ok->CanFocus()) btn_ok->SetFocus();
}

void Tf_ctlib_message::CopyClick() {
    // The selection; with none (the keyboard stays on OK), the whole message
    // with its details, shown or not: what a report of it needs.
    if (RichEdit1->SelLength() > 0)
        RichEdit1->CopyToClipboard();
    else if (!FDetails.empty())
        ui::Clipboard()->SetAsText(FText + "\r\n\r\n" + FDetails);
    else
        ui::Clipboard()->SetAsText(RichEdit1->Text());
}

void Tf_ctlib_message::SelectAllClick() {
    RichEdit1->SetFocus();
    RichEdit1->SelectAll();
}

void Tf_ctlib_message::PrintClick() { RichEdit1->Print(PrintTitle); }

namespace sys {

void ShowMessageWindowForm(const std::string& Caption, const std::string& Text, int PanelColor,
                           const std::string& Details) {
    std::unique_ptr<Tf_ctlib_message> Window(new Tf_ctlib_message(nullptr));
    Window->SetCaption(Caption);
    Window->SetMessage(Text, Details);
    Window->Panel1->SetColor(PanelColor);
    Window->ShowModal();
}

} // namespace sys

} // namespace tarnix
