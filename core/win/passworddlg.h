// core/win/passworddlg.h — the login prompt: server, user name, password and
// server kind.
#pragma once
#include "ui/win/forms.h"
#include "ui/win/stdctrls.h"

namespace tarnix {

class TCTLibDatabase;

class TCTPasswordDlg : public ui::TForm {
public:
    explicit TCTPasswordDlg(rtl::TComponent* AOwner);

    ui::TBevel* Bevel1;
    ui::TLabel* Label1;
    ui::TComboBox* server;
    ui::TLabel* Label2;
    ui::TEdit* username;
    ui::TLabel* Label3;
    ui::TEdit* Password;
    ui::TLabel* Label4;
    ui::TComboBox* rdbms;
    ui::TButton* OKBtn;
    ui::TButton* CancelBtn;

    // Fills the dialog from the database's login settings.
    void Fill(const TCTLibDatabase& Database);
    // Gives the dialog's four texts back to the database.
    void Apply(TCTLibDatabase& Database);

private:
    template <class T> T* Make(const char* Name, int Left, int Top, int Width, int Height);
    ui::TLabel* MakeLabel(const char* Name, const char* Caption, int Top, ui::TWinControl* Focus);
    void FormActivate();
    void ServerChange();
};

} // namespace tarnix
