// The login dialog under Wine, driven with real input.
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/login.h"
#include "app_fixture.h"

using namespace tarnix;

namespace {
// The login id is set before Show so the dialog can choose its focus from it; the dialog is
// brought to the foreground so real input reaches it, and the 200 ms pump lets the focus settle.
std::unique_ptr<TLoginForm> ShownDialog(const std::string& LoginId) {
    std::unique_ptr<TLoginForm> D(new TLoginForm(nullptr));
    D->e_login_id->SetText(LoginId);
    D->Show();
    SetForegroundWindow(D->Handle());
    apptest::Pump(200);
    return D;
}
} // namespace

TEST(LoginForm, Layout) {
    // Checked without showing the dialog.
    std::unique_ptr<TLoginForm> D(new TLoginForm(nullptr));
    EXPECT_EQ(D->Caption(), "Tarnix Login");
    EXPECT_EQ(D->ClientWidth(), 274);
    EXPECT_EQ(D->ClientHeight(), 173);
    ASSERT_EQ(D->cmb_db_type->Items()->Count(), 2);
    EXPECT_EQ(D->cmb_db_type->Items()->Strings(0), "Sybase SQL Server");
    EXPECT_EQ(D->cmb_db_type->Items()->Strings(1), "SQLAnywhere");
    EXPECT_TRUE(D->btn_ok->Default());
    EXPECT_EQ(D->btn_ok->ModalResult(), ui::mrOk);
    EXPECT_EQ(D->btn_help->HelpContext(), 5);
}

TEST(LoginForm, AFilledLoginIdPutsTheCaretInThePassword) {
    auto D = ShownDialog("sa");
    EXPECT_EQ(GetFocus(), D->e_password->Handle());
    // A second dialog, shown while the first is still open, takes the foreground and decides its
    // own focus.
    auto E = ShownDialog("");
    EXPECT_EQ(GetFocus(), E->e_login_id->Handle());
}

TEST(LoginForm, ThePasswordShowsStars) {
    auto D = ShownDialog("sa");
    ASSERT_EQ(GetFocus(), D->e_password->Handle());
    apptest::TypeText("Secret1");
    apptest::Pump(200);
    EXPECT_EQ(D->e_password->Text(), "Secret1");
    HWND Edit = D->e_password->Handle();
    EXPECT_TRUE(GetWindowLongA(Edit, GWL_STYLE) & ES_PASSWORD);
    EXPECT_FALSE(GetWindowLongA(Edit, GWL_STYLE) & ES_MULTILINE);
    EXPECT_EQ(SendMessageA(Edit, EM_GETPASSWORDCHAR, 0, 0), '*');
    apptest::Screenshot(D->Handle(), "login_dialog");
}

TEST(LoginForm, OkAndCancelEndTheModalDialog) {
    // ShowModal only returns once the modal loop ends, so the click comes from WhenActive's timer
    // inside that loop; OK and Cancel each get a fresh dialog.
    for (int Result : {ui::mrOk, ui::mrCancel}) {
        std::unique_ptr<TLoginForm> D(new TLoginForm(nullptr));
        apptest::WhenActive([&] { return ui::Screen->ActiveForm() == D.get(); },
                            [&] { apptest::Click(Result == ui::mrOk ? D->btn_ok : D->btn_cancel); });
        EXPECT_EQ(D->ShowModal(), Result);
    }
}

TEST(LoginForm, TheTypeIsTheChosenEntrysPosition) {
    // A recently-used section on top would shift the index read as the type.
    auto D = ShownDialog("sa");
    // Going 1, 0, then back to 1 shows that each pick changes the index, so an index left over
    // from an earlier pick would not pass.
    for (int Pick : {1, 0, 1}) {
        apptest::ChooseItem(D->cmb_db_type, Pick);
        EXPECT_EQ(D->cmb_db_type->ItemIndex(), Pick);
        EXPECT_EQ(D->cmb_db_type->Text(), Pick == 0 ? "Sybase SQL Server" : "SQLAnywhere");
    }
}
