// app/login.cpp — the login dialog.
#include "app/login.h"

#include "app/texts.h"
#include "ui/services.h"

namespace tarnix {

namespace {
constexpr int LabelLeft = 12;
constexpr int FieldLeft = 86;
constexpr int FieldWidth = 160;

template <class T> T* Make(ui::TForm* Form, ui::TWinControl* Parent, const char* Name, int Left, int Top,
                           int Width, int Height) {
    auto* Control = new T(Form);
    Control->SetName(Name);
    Control->SetParent(Parent);
    Control->SetBounds(Left, Top, Width, Height);
    return Control;
}

ui::TLabel* MakeLabel(ui::TForm* Form, ui::TWinControl* Parent, const char* Name, const char* Caption, int Top,
                      ui::TWinControl* Focus) {
    // Each label sits 4 pixels below its field's top and is 86 - 12 - 4 = 70 wide, ending 4 pixels
    // before the field column.
    auto* Label = Make<ui::TLabel>(Form, Parent, Name, LabelLeft, Top + 4, FieldLeft - LabelLeft - 4, 13);
    Label->SetCaption(Caption);
    Label->SetFocusControl(Focus);
    return Label;
}
} // namespace

TLoginForm::TLoginForm(rtl::TComponent* AOwner) : ui::TForm(AOwner) {
    SetName("LoginForm");
    SetCaption("Tarnix Login");
    SetBorderStyle(ui::bsDialog);
    SetPosition(ui::poScreenCenter);
    SetClientWidth(274);
    SetClientHeight(173);

    GroupBox1 = Make<ui::TGroupBox>(this, this, "GroupBox1", 8, 4, 258, 124);
    GroupBox1->SetCaption("");
    cmb_server_name = Make<widgets::TOvcComboBox>(this, GroupBox1, "cmb_server_name", FieldLeft, 14, FieldWidth, 21);
    // Drop-down, not a list, so a server missing from the list can be typed; the list is kept
    // sorted.
    cmb_server_name->SetStyle(widgets::ocsDropDown);
    cmb_server_name->SetSorted(true);
    Label1 = MakeLabel(this, GroupBox1, "Label1", "Server:", 14, cmb_server_name);
    cmb_db_type = Make<widgets::TOvcComboBox>(this, GroupBox1, "cmb_db_type", FieldLeft, 41, FieldWidth, 21);
    cmb_db_type->SetStyle(widgets::ocsDropDownList);
    // The item index is read as the server type: no recently-used section on top.
    cmb_db_type->SetMRUListCount(0);
    cmb_db_type->Items()->Add("Sybase SQL Server");
    cmb_db_type->Items()->Add("SQLAnywhere");
    Label2 = MakeLabel(this, GroupBox1, "Label2", "Type:", 41, cmb_db_type);
    e_login_id = Make<widgets::TO32FlexEdit>(this, GroupBox1, "e_login_id", FieldLeft, 68, FieldWidth, 21);
    Label3 = MakeLabel(this, GroupBox1, "Label3", "Login ID:", 68, e_login_id);
    e_password = Make<widgets::TO32FlexEdit>(this, GroupBox1, "e_password", FieldLeft, 95, FieldWidth, 21);
    // The password shows as asterisks.
    e_password->SetPasswordChar('*');
    Label4 = MakeLabel(this, GroupBox1, "Label4", "Password:", 95, e_password);

    btn_ok = Make<ui::TButton>(this, this, "btn_ok", 29, 138, 75, 25);
    btn_ok->SetCaption("OK");
    btn_ok->SetDefault(true);
    // OK is not also Cancel: Escape goes to btn_cancel, which closes with mrCancel.
    btn_ok->SetModalResult(ui::mrOk);
    btn_help = Make<ui::TButton>(this, this, "btn_help", 110, 138, 75, 25);
    btn_help->SetCaption("&Help");
    btn_help->SetHelpContext(5);
    btn_cancel = Make<ui::TButton>(this, this, "btn_cancel", 191, 138, 75, 25);
    btn_cancel->SetCaption("Cancel");
    btn_cancel->SetCancel(true);
    btn_cancel->SetModalResult(ui::mrCancel);

    OnShow = [this](rtl::TObject*) { FormShow(); };
    btn_help->OnClick = [this](rtl::TObject*) { HelpClick(); };
}

// When the login id is already filled in, focus goes straight to the password; otherwise the login
// id is focused first.
void TLoginForm::FormShow() {
    if (!e_login_id->Text().empty())
        FocusControl(e_password);
    else
        FocusControl(e_login_id);
}

void TLoginForm::HelpClick() {
    ui::Application->MessageBox(
        "Choose or type the server's name, pick its type, and enter your login id and password. "
        "OK connects; Cancel leaves the connection closed.",
        Caption(), ui::MB_OK_ | ui::MB_ICONINFORMATION_);
}

} // namespace tarnix
