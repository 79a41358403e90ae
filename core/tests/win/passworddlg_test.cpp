// The login prompt under Wine, driven by real window messages.
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <memory>

#include "../server_directory.h"
#include "core/database.h"
#include "core/loginprompt.h"
#include "core/win/passworddlg.h"
#include "ui/tests/win/screenshot.h"
#include "ui/services.h"

using namespace tarnix;

namespace {

using ui::testing::PumpFor;

// Posts one WM_CHAR per byte to whatever has focus, widening each byte through unsigned char so
// high characters are not sign-extended, then handles the messages before returning.
void Type(const std::string& Text) {
    for (char Ch : Text) PostMessageA(GetFocus(), WM_CHAR, static_cast<unsigned char>(Ch), 1);
    ui::Application->ProcessMessages();
}

class PasswordDlg : public ::testing::Test {
protected:
    // SQL.INI lists DSQUERY and SALES under the temporary SYBASE folder; Form owns the database,
    // so the database is freed with it.
    void SetUp() override {
        Dir.WriteServers({"DSQUERY", "SALES"});
        Form = std::make_unique<rtl::TComponent>(nullptr);
        Db = new TCTLibDatabase(Form.get());
        Db->SetName("dbLogin");
        Dialog = std::make_unique<TCTPasswordDlg>(nullptr);
    }
    // The dialog goes first, then the form with its database; Dir, declared first, is destroyed
    // last, which removes the folder and restores SYBASE.
    void TearDown() override {
        Dialog.reset();
        Form.reset();
    }
    tarnix::testing::ServerDirectory Dir;
    std::unique_ptr<rtl::TComponent> Form;
    TCTLibDatabase* Db = nullptr;
    std::unique_ptr<TCTPasswordDlg> Dialog;
};

TEST_F(PasswordDlg, Layout) {
    EXPECT_EQ(Dialog->Caption(), "Login");
    EXPECT_EQ(Dialog->ClientWidth(), 222);
    EXPECT_EQ(Dialog->ClientHeight(), 155);
    // The four entry controls share one column, at left 74 with width 137.
    for (ui::TControl* C : std::initializer_list<ui::TControl*>{Dialog->server, Dialog->username,
                                                                  Dialog->Password, Dialog->rdbms}) {
        EXPECT_EQ(C->Left(), 74) << C->Name();
        EXPECT_EQ(C->Width(), 137) << C->Name();
    }
    EXPECT_EQ(Dialog->Label4->Caption(), "&Rdbms");
    EXPECT_EQ(Dialog->rdbms->Items()->Count(), 2);
    EXPECT_EQ(Dialog->rdbms->Items()->Strings(1), "SQLAnywhere");
    EXPECT_TRUE(Dialog->OKBtn->Default());
    EXPECT_TRUE(Dialog->CancelBtn->Cancel());
}

TEST_F(PasswordDlg, FocusGoesToPasswordWhenUserAndServerAreFilled) {
    struct Case {
        const char* User;
        const char* Server;
        bool ToPassword;
    };
    // The password box gets focus only when both user and server are filled in; otherwise focus is
    // on the server box or inside it.
    const Case Cases[] = {{"sa", "DSQUERY", true}, {"", "DSQUERY", false}, {"sa", "", false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.User) + "/" + C.Server);
        auto* D = new TCTPasswordDlg(nullptr);
        // A fresh dialog for each case, freed at the end of each pass even when an expectation
        // fails.
        std::unique_ptr<TCTPasswordDlg> Guard(D);
        Db->SetUserName(C.User);
        Db->SetServerName(C.Server);
        D->Fill(*Db);
        D->Show();
        // Bringing the dialog to the front and activating it lets the focus land inside it.
        SetForegroundWindow(D->Handle());
        SetActiveWindow(D->Handle());
        PumpFor(150);
        if (C.ToPassword) {
            EXPECT_EQ(GetFocus(), D->Password->Handle());
        } else {
            EXPECT_NE(GetFocus(), D->Password->Handle());
            // IsChild allows for the focus being on the server box's own child edit window.
            EXPECT_TRUE(GetFocus() == D->server->Handle() || IsChild(D->server->Handle(), GetFocus()));
        }
    }
}

TEST_F(PasswordDlg, CaptionFollowsTheServerText) {
    Db->SetServerName("");
    Dialog->Fill(*Db);
    Dialog->Show();
    PumpFor(100);
    EXPECT_EQ(Dialog->Caption(), "Login");
    Dialog->server->SetFocus();
    ui::Application->ProcessMessages();
    Type("S");
    // The caption follows each change of the server text, as "Login to" followed by the text.
    EXPECT_EQ(Dialog->Caption(), "Login to S");
    Type("AL");
    EXPECT_EQ(Dialog->Caption(), "Login to SAL");
    Dialog->server->SetText("");
    ui::Application->ProcessMessages();
    EXPECT_EQ(Dialog->Caption(), "Login to SAL");   // clearing leaves the last caption
}

TEST_F(PasswordDlg, PasswordIsNeverShown) {
    Db->SetPassword("secret");
    Dialog->Fill(*Db);
    Dialog->Show();
    PumpFor(100);
    HWND Edit = Dialog->Password->Handle();
    // The password is masked with '*' and ES_PASSWORD, yet its text stays readable from the
    // control.
    EXPECT_EQ(SendMessageA(Edit, EM_GETPASSWORDCHAR, 0, 0), '*');
    EXPECT_TRUE(GetWindowLongA(Edit, GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(Dialog->Password->Text(), "secret");
}

TEST_F(PasswordDlg, FilledFromTheDatabase) {
    Db->SetUserName("sa");
    Db->SetServerName("SALES");
    Db->SetRdbms("SQLAnywhere");
    // ServerPrompt off disables the server box, and RdbmsShow off hides the rdbms box with its
    // label. SQLAnywhere still selects item 1, and the server list holds the two names from
    // SQL.INI.
    Db->SetServerPrompt(false);
    Db->SetRdbmsShow(false);
    Dialog->Fill(*Db);
    EXPECT_EQ(Dialog->Caption(), "Login to SALES");
    EXPECT_FALSE(Dialog->server->Enabled());
    EXPECT_FALSE(Dialog->rdbms->Visible());
    EXPECT_FALSE(Dialog->Label4->Visible());
    EXPECT_EQ(Dialog->rdbms->ItemIndex(), 1);
    EXPECT_EQ(Dialog->server->Items()->Count(), 2);
    EXPECT_EQ(Dialog->username->Text(), "sa");
}

// Closes the modal login prompt from a timer inside its modal loop.
void AnswerWith(int Button, const std::string& User) {
    // One timer is kept across calls: the previous one is deleted before a new one is made, so
    // only the latest answer is pending.
    static ui::TTimer* Timer = nullptr;
    delete Timer;
    Timer = new ui::TTimer(nullptr);
    Timer->SetInterval(100);
    Timer->OnTimer = [Button, User](rtl::TObject*) {
        auto* Form = dynamic_cast<TCTPasswordDlg*>(ui::Screen->ActiveForm());
        if (!Form) return;
        // The timer is disabled before the click, so later ticks inside the same modal loop do
        // nothing.
        Timer->SetEnabled(false);
        Form->username->SetText(User);
        SendMessageA((Button == IDOK ? Form->OKBtn : Form->CancelBtn)->Handle(), BM_CLICK, 0, 0);
    };
}

TEST_F(PasswordDlg, ModalOkAppliesAndCancelKeeps) {
    Db->SetUserName("old");
    AnswerWith(IDCANCEL, "typed");
    // Cancel returns false and keeps the old user name. OK returns true, takes the typed name, and
    // leaves Rdbms as Sybase SQL Server, which the test never set.
    EXPECT_FALSE(ShowLoginPrompt(*Db));
    EXPECT_EQ(Db->UserName(), "old");
    AnswerWith(IDOK, "typed");
    EXPECT_TRUE(ShowLoginPrompt(*Db));
    EXPECT_EQ(Db->UserName(), "typed");
    EXPECT_EQ(Db->Rdbms(), "Sybase SQL Server");
}

} // namespace
