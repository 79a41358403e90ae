// The message window under Wine.
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/msghandler.h"
#include "core/win/msgwindow.h"
#include "ui/tests/win/screenshot.h"
#include "ui/services.h"
#include "ui/win/dialogs.h"

using namespace tarnix;

namespace {

using ui::testing::PumpFor;

TEST(MessageWindow, LayoutSelectAllAndFocus) {
    auto Window = std::make_unique<Tf_ctlib_message>(nullptr);
    EXPECT_EQ(Window->Caption(), "CT-Library message");
    EXPECT_EQ(Window->ClientWidth(), 393);
    EXPECT_EQ(Window->ClientHeight(), 252);
    EXPECT_EQ(Window->Panel1->Height(), 36);
    EXPECT_EQ(Window->RichEdit1->Font()->Name(), "Courier New");
    EXPECT_FALSE(Window->RichEdit1->TabStop());
    ASSERT_EQ(Window->ToolBar1->ButtonCount(), 3);
    // Left to right as made: Copy, Select all, Print.
    EXPECT_EQ(Window->ToolBar1->Buttons(0), Window->btn_copy);
    EXPECT_EQ(Window->ToolBar1->Buttons(1), Window->btn_selectall);
    EXPECT_EQ(Window->ToolBar1->Buttons(2), Window->btn_print);
    EXPECT_EQ(Window->btn_selectall->Hint(), "Select all");
    const std::string Text = "Server   : TESTSRV\r\nMessage  : 208\r\nSeverity : 16";
    Window->RichEdit1->SetText(Text);
    Window->Show();
    PumpFor(100);
    EXPECT_EQ(GetFocus(), Window->btn_ok->Handle());
    Window->SelectAllClick();
    ui::Application->ProcessMessages();
    // The rich edit counts each line break as one character (and may add a final one).
    EXPECT_GE(Window->RichEdit1->SelLength(), static_cast<int>(Text.size()) - 2);
    // Entering the text box sends the keyboard back to OK.
    EXPECT_EQ(GetFocus(), Window->btn_ok->Handle());
    Window->CopyClick();
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE Data = GetClipboardData(CF_TEXT);
    ASSERT_NE(Data, nullptr);
    std::string Copied(static_cast<const char*>(GlobalLock(Data)));
    GlobalUnlock(Data);
    CloseClipboard();
    EXPECT_EQ(Copied.substr(0, 18), "Server   : TESTSRV");
}

TEST(MessageWindow, LongLinesWrapAndCopyGivesTheWholeMessage) {
    // The reason comes last on a long line: it used to be off to the right,
    // behind a horizontal scroll bar.
    const std::string Text =
        "Message  : 50463755\r\nSeverity : 4\r\n\r\nct_connect(): directory service layer: internal error: "
        "The server 'NOSUCH' is not in the server directory file 'C:\\Sybase\\INI\\SQL.INI'.";
    auto Window = std::make_unique<Tf_ctlib_message>(nullptr);
    Window->RichEdit1->SetText(Text);
    Window->Show();
    PumpFor(200);
    const HWND Edit = Window->RichEdit1->Handle();
    EXPECT_FALSE(GetWindowLongA(Edit, GWL_STYLE) & WS_HSCROLL);
    RECT Client;
    GetClientRect(Edit, &Client);
    // The last character of the text stands inside the box, on a line of its own wrapping.
    const LRESULT Last = SendMessageA(Edit, WM_GETTEXTLENGTH, 0, 0) - 1;
    POINTL At{};
    SendMessageA(Edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&At), static_cast<LPARAM>(Last - 4));
    EXPECT_GT(At.x, 0);
    EXPECT_LT(At.x, Client.right);
    EXPECT_LT(At.y, Client.bottom);
    EXPECT_GT(SendMessageA(Edit, EM_GETLINECOUNT, 0, 0), 4);
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(ui::testing::SaveWindowPng(Window->Handle(), "screenshots/msgwindow_wrapped.png"));

    // With nothing selected, Copy takes the whole message as it was given:
    // the wrapping adds no line breaks.
    ui::Clipboard()->Clear();
    Window->CopyClick();
    EXPECT_EQ(ui::Clipboard()->AsText(), Text);
    // A selection is copied as it stands.
    SendMessageA(Edit, EM_SETSEL, 0, 8);
    Window->CopyClick();
    EXPECT_EQ(ui::Clipboard()->AsText(), "Message ");
}

TEST(MessageWindow, DetailsOpenBelowTheMessageAndCopyTakesThem) {
    const std::string Text = "Cannot connect to server NOSUCH, database master as sa.\r\n\r\nThe server 'NOSUCH' "
                             "is not in the server directory file 'C:\\Sybase\\INI\\SQL.INI'.";
    const std::string Details = "Message  : 50463755\r\nSeverity : 5\r\n\r\nct_connect(): directory service "
                                "layer: internal error: The server 'NOSUCH' is not in the server directory file "
                                "'C:\\Sybase\\INI\\SQL.INI'.";
    auto Window = std::make_unique<Tf_ctlib_message>(nullptr);
    Window->SetMessage(Text, Details);
    Window->Show();
    PumpFor(200);
    // At first only what the user needs: no number, no layer.
    EXPECT_TRUE(Window->btn_details->Visible());
    EXPECT_EQ(Window->btn_details->Caption(), "Details >>");
    EXPECT_EQ(Window->RichEdit1->Text(), Text);
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(ui::testing::SaveWindowPng(Window->Handle(), "screenshots/msgwindow_details_closed.png"));
    SendMessageA(Window->btn_details->Handle(), BM_CLICK, 0, 0);
    PumpFor(200);
    EXPECT_TRUE(Window->DetailsShown());
    EXPECT_EQ(Window->RichEdit1->Text(), Text + "\r\n\r\n" + Details);
    EXPECT_EQ(Window->btn_details->Caption(), "<< Details");
    EXPECT_EQ(GetFocus(), Window->btn_ok->Handle());
    EXPECT_TRUE(ui::testing::SaveWindowPng(Window->Handle(), "screenshots/msgwindow_details_open.png"));
    SendMessageA(Window->btn_details->Handle(), BM_CLICK, 0, 0);
    PumpFor(100);
    EXPECT_EQ(Window->RichEdit1->Text(), Text);
    // Copy takes the whole message with its details, opened or not.
    ui::Clipboard()->Clear();
    Window->CopyClick();
    EXPECT_EQ(ui::Clipboard()->AsText(), Text + "\r\n\r\n" + Details);

    // A message without details has no such button.
    Window->SetMessage("Server   : TESTSRV\r\nchanged", "");
    PumpFor(50);
    EXPECT_FALSE(Window->btn_details->Visible());
    EXPECT_EQ(Window->RichEdit1->Text(), "Server   : TESTSRV\r\nchanged");
}

TEST(MessageWindow, ModalClosesWithOkAndOnDeactivation) {
    ui::TTimer Timer(nullptr);
    Timer.SetInterval(100);
    Timer.OnTimer = [&](rtl::TObject*) {
        auto* Window = dynamic_cast<Tf_ctlib_message*>(ui::Screen->ActiveForm());
        if (!Window) return;
        Timer.SetEnabled(false);
        EXPECT_EQ(Window->Caption(), "CT-Library error");
        EXPECT_EQ(Window->Panel1->Color(), ErrorPanelColor);
        SendMessageA(Window->btn_ok->Handle(), BM_CLICK, 0, 0);
    };
    ShowMessageWindow("CT-Library error", "an error", ErrorPanelColor);
    EXPECT_FALSE(Timer.Enabled());

    // Another window taking the activation closes it too.
    std::unique_ptr<ui::TForm> Other;
    Timer.OnTimer = [&](rtl::TObject*) {
        if (!dynamic_cast<Tf_ctlib_message*>(ui::Screen->ActiveForm())) return;
        Timer.SetEnabled(false);
        Other = std::make_unique<ui::TForm>(nullptr);
        Other->SetCaption("Elsewhere");
        Other->Show();
        SetActiveWindow(Other->Handle());
    };
    Timer.SetEnabled(true);
    ShowMessageWindow("CT-Library message", "information", ui::clBtnFace);
    EXPECT_FALSE(Timer.Enabled());
    Other.reset();
}

} // namespace
