// Dialogs, the shell, the clipboard, the screen cursor and WM_COPYDATA under Wine.
#include <gtest/gtest.h>

#include "rtl/sysutils.h"
#include "screenshot.h"
#include "ui/services.h"
#include "ui/win/dialogs.h"
#include "ui/win/forms.h"

using namespace ui;

namespace {

// A window another program would look for by class and caption. (The class
// name is the test's own: other programs under the same Wine server may have
// a real monitor window open.)
class TMonitorForm : public TForm {
public:
    explicit TMonitorForm(rtl::TComponent* AOwner) : TForm(AOwner) { SetCaption("Open Client SQL Monitor"); }
    std::vector<std::string> Received;
    void WndProc(TMessage& M) override {
        if (M.Msg == WM_COPYDATA) {
            auto* CDS = reinterpret_cast<COPYDATASTRUCT*>(M.LParam);
            Received.emplace_back(static_cast<const char*>(CDS->lpData), CDS->cbData);
            M.Result = 1;
            return;
        }
        TForm::WndProc(M);
    }

protected:
    void CreateParams(TCreateParams& P) override {
        TForm::CreateParams(P);
        P.WinClassName = "tf_main_ui_test";
    }
};

TEST(CopyData, ReachesTheWindowFoundByClassAndCaption) {
    TMonitorForm Monitor(nullptr);
    Monitor.HandleNeeded();
    const std::string Text = "SELECT * FROM authors";
    LRESULT Answer = 0;
    ASSERT_TRUE(SendCopyData("tf_main_ui_test", "Open Client SQL Monitor", 1, Text.data(), Text.size(), nullptr, &Answer));
    EXPECT_EQ(Answer, 1);
    ASSERT_EQ(Monitor.Received.size(), 1u);
    EXPECT_EQ(Monitor.Received[0], Text);
    EXPECT_EQ(FindTopLevelWindows("tf_main_ui_test", "").size(), 1u);
    EXPECT_FALSE(SendCopyData("tf_main_ui_test", "Another caption", 1, Text.data(), Text.size()));
}

TEST(Clipboard, TextRoundTrip) {
    Clipboard()->SetAsText("line one\r\nline two");
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard()->AsText(), "line one\r\nline two");
    Clipboard()->Clear();
    EXPECT_EQ(Clipboard()->AsText(), "");
}

TEST(Shell, OpeningAMissingDocumentFailsWithoutARunningCommand) {
    // The name is handed to the shell as a file, never parsed as a command line.
    EXPECT_FALSE(ShellOpen("C:\\no such folder\\x.bcp & echo injected"));
}

TEST(Shell, AHookAnswersForTheShellAndStartsNothing) {
    std::string Opened;
    SetShellOpenHook([&](const std::string& Target) { Opened = Target; return Target == "https://example.org/"; });
    EXPECT_TRUE(ShellOpen("https://example.org/"));
    EXPECT_EQ(Opened, "https://example.org/");
    EXPECT_FALSE(ShellOpen("C:\\no such folder\\x.bcp"));
    SetShellOpenHook(nullptr);
}

TEST(ScreenCursor, MapsTheClassLibraryNumbersToRealCursors) {
    struct CursorCase { TCursor Cursor; LPCSTR Id; };
    const CursorCase Cases[] = {{crSQLWait, IDC_WAIT}, {crHourGlass, IDC_WAIT}, {crHandPoint, IDC_HAND},
                                {crIBeam, IDC_IBEAM}, {crArrow, IDC_ARROW}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Cursor);
        EXPECT_EQ(CursorHandle(C.Cursor), LoadCursorA(nullptr, C.Id));
        Screen->SetCursor(C.Cursor);
        EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, C.Id));
    }
    Screen->SetCursor(crDefault);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

// Cancels the file dialog once it is open.
VOID CALLBACK CancelFileDialog(HWND, UINT, UINT_PTR Id, DWORD) {
    HWND Dlg = FindWindowA("#32770", "Open DataFile Directory");
    if (!Dlg) return;
    KillTimer(nullptr, Id);
    PostMessageA(Dlg, WM_COMMAND, IDCANCEL, 0);
}

TEST(OpenDialog, CancelKeepsTheFileName) {
    TOpenDialog D(nullptr);
    D.SetTitle("Open DataFile Directory");
    D.SetFilter("Bcp files (*.bcp)|*.bcp|Data files (*.dat)|*.dat|All files (*.*)|*.*");
    D.SetDefaultExt("bcp");
    D.SetFileName("authors.bcp");
    int Shown = 0;
    D.OnShow = [&](rtl::TObject*) { ++Shown; };
    SetTimer(nullptr, 0, 100, CancelFileDialog);
    EXPECT_FALSE(D.Execute());
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(D.FileName(), "authors.bcp");
}

} // namespace
