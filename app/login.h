// app/login.h — the login dialog: server, server type, login id and password
// for one of the main window's connections (LoginAndConnect fills it and
// reads it back).
#pragma once
#include "ui/win/forms.h"
#include "ui/win/stdctrls.h"
#include "widgets/win/combobox.h"
#include "widgets/win/flexedit.h"

namespace tarnix {

class TLoginForm : public ui::TForm {
public:
    explicit TLoginForm(rtl::TComponent* AOwner);

    ui::TGroupBox* GroupBox1;
    ui::TLabel* Label1;
    widgets::TOvcComboBox* cmb_server_name;
    ui::TLabel* Label2;
    widgets::TOvcComboBox* cmb_db_type;
    ui::TLabel* Label3;
    widgets::TO32FlexEdit* e_login_id;
    ui::TLabel* Label4;
    widgets::TO32FlexEdit* e_password;
    ui::TButton* btn_ok;
    ui::TButton* btn_help;
    ui::TButton* btn_cancel;

private:
    void FormShow();
    void HelpClick();
};

} // namespace tarnix
