// The main window's test fixture: the window opened, logged in, filled in and run as a
// person does it, with real clicks and keys, against the embedded server named DSQUERY
// (a database demo with a table t).
#pragma once
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/filepage.h"
#include "app/login.h"
#include "app/mainform.h"
#include "app/serverpage.h"
#include "app_fixture.h"

namespace apptest {

using tarnix::TFilePage;
using tarnix::TLoginForm;
using tarnix::TMainForm;
using tarnix::TServerPage;

// The run log's lines without their date and time.
inline std::vector<std::string> LogMessages(TMainForm& F) {
    std::vector<std::string> Lines;
    for (int I = 0; I < F.lb_log->Items()->Count(); ++I) {
        const std::string Line = F.lb_log->Items()->Strings(I);
        const auto At = Line.find("    ");
        Lines.push_back(At == std::string::npos ? Line : Line.substr(At + 4));
    }
    return Lines;
}

inline std::string DataLines(int First, int Count) {
    std::string Text;
    for (int I = First; I < First + Count; ++I) Text += std::to_string(I) + "\tname" + std::to_string(I) + "\r\n";
    return Text;
}

class MainFormTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Sql("create database demo");
        Sql("use demo\ncreate table t (id int not null, name varchar(30) null)");
    }
    void TearDown() override {
        ui::SetProcessMessagesHook(nullptr);
        Form.reset();
        AppTest::TearDown();
    }

    TMainForm& Open() {
        Form.reset(new TMainForm(nullptr));
        Form->Show();
        SetForegroundWindow(Form->Handle());
        Pump(200);
        return *Form;
    }
    // Closes the window as its close box does and frees it.
    void CloseWindow() {
        PostMessageA(Form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        PumpUntil([&] { return !Form->Visible(); });
        Form.reset();
    }

    // Presses a Connect button and answers the login dialog with real input (with the
    // server named in the dialog's server box, when one is given).
    void Login(ui::TBitBtn* Button, const std::string& User, const std::string& Password) {
        LoginTo(Button, "", User, Password);
    }
    void LoginTo(ui::TBitBtn* Button, const std::string& ServerName, const std::string& User,
                 const std::string& Password) {
        WhenActive([] { return dynamic_cast<TLoginForm*>(ui::Screen->ActiveForm()) != nullptr; },
                   [ServerName, User, Password] {
                       auto* D = dynamic_cast<TLoginForm*>(ui::Screen->ActiveForm());
                       if (!ServerName.empty()) D->cmb_server_name->SetText(ServerName);
                       D->e_login_id->SetText(User);
                       Click(D->e_password);
                       TypeText(Password);
                       Click(D->btn_ok);
                   });
        Click(Button);
        PumpUntil([&] { return !dynamic_cast<TLoginForm*>(ui::Screen->ActiveForm()); }, 3000);
        Pump(300);
    }

    // Types into an edit the way a person does: click, clear, type.
    void Enter(ui::TWinControl* Edit, const std::string& Text) {
        Click(Edit);
        Pump(50);
        SendMessageA(Edit->Handle(), EM_SETSEL, 0, -1);
        apptest::PressKey(VK_DELETE);
        apptest::TypeText(Text);
        Pump(100);
    }

    // A numeric field takes digits calculator style: clear it, then type.
    void EnterNumber(ui::TWinControl* Field, const std::string& Text) {
        Click(Field);
        Pump(50);
        for (int I = 0; I < 12; ++I) apptest::PressKey(VK_BACK);
        apptest::TypeText(Text);
        Pump(100);
    }

    // Fills the File page, connected, for an In copy of a data file into demo..t.
    void FillInCopy(const std::string& DataFile, const std::string& ErrorFile) {
        Form->Page<TFilePage>().db->SetDbName("demo");
        Enter(Form->Page<TFilePage>().e_datafile, DataFile);
        Enter(Form->e_errorfile, ErrorFile);
        Enter(Form->Page<TFilePage>().e_tablename, "t");
        Form->Page<TFilePage>().cmb_direction->SetItemIndex(0);
    }

    // A copy the server refuses a row of: demo..t with a unique index on id and
    // a row 2, and dup.bcp of rows 1 to 3; the window opened, logged in as sa
    // and filled in for an In copy of dup.bcp, its errors to dup.err.
    void OpenForARefusedRow() {
        Sql("use demo\ncreate unique index t_id on t (id)\ninsert t values (2, 'two')");
        apptest::WriteFile(File("dup.bcp"), DataLines(1, 3));
        TMainForm& F = Open();
        Login(F.Page<TFilePage>().btn_connect, "sa", "");
        ASSERT_TRUE(F.Page<TFilePage>().db->Connected());
        FillInCopy(File("dup.bcp"), File("dup.err"));
    }

    // Presses Start and waits until the copy has ended.
    void StartAndWait(ui::TBitBtn* Button) {
        Click(Button);
        PumpUntil([&] { return !Form->CopyRunning() && Form->lb_log->Items()->Count() > 0; }, 5000);
        PumpUntil([&] { return !Form->CopyRunning(); }, 600000);
        Pump(100);
    }

    std::unique_ptr<TMainForm> Form;
};

} // namespace apptest
