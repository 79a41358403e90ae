// Common controls under Wine: tool bar with actions, list view in each style,
// rich edit with the clipboard and printing, image lists, and a screenshot.
#include <gtest/gtest.h>

#include <filesystem>

#include "rtl/sysutils.h"
#include "screenshot.h"
#include "ui/services.h"
#include "ui/win/comctrls.h"
#include "ui/win/dialogs.h"
#include "ui/win/grids.h"
#include "ui/win/menus.h"

using namespace ui;
using ui::testing::PumpFor;

namespace {

// A 16x16 bitmap: a coloured square on a fuchsia background (the mask colour).
void MakeGlyph(TBitmap& B, TColor Color) {
    // Background first, square second: FillRect(3, 3, 13, 13) covers pixels 3 to 12, so pixel (8,
    // 8) takes Color and pixel (1, 1) stays fuchsia, which the image list test reads back.
    B.SetSize(16, 16);
    B.Canvas()->Brush()->SetColor(clFuchsia);
    B.Canvas()->FillRect(Rect(0, 0, 16, 16));
    B.Canvas()->Brush()->SetColor(Color);
    B.Canvas()->FillRect(Rect(3, 3, 13, 13));
}

// One form holding an image list, two actions, a tool bar, a main menu, a rich edit, a list view
// and a grid. The button and the menu item take caption, glyph, enabled state and OnExecute from
// the shared Copy and Wrap actions, so the tests change the action and check the controls.
class TToolForm : public TForm {
public:
    explicit TToolForm(rtl::TComponent* AOwner) : TForm(AOwner) {
        SetCaption("Tools");
        SetBounds(50, 50, 520, 400);
        Images = new TImageList(this);
        // One bitmap is redrawn and added twice. AddMasked is given fuchsia so the background
        // becomes the mask, leaving image 0 red and image 1 green.
        TBitmap G;
        MakeGlyph(G, clRed);
        Images->AddMasked(&G, clFuchsia);
        MakeGlyph(G, clGreen);
        Images->AddMasked(&G, clFuchsia);
        Actions = new TActionList(this);
        // The action list shares the image list, so each action's ImageIndex picks the glyph that
        // its button shows.
        Actions->SetImages(Images);
        Copy = new TAction(this);
        Copy->SetActionList(Actions);
        Copy->SetCaption("&Copy");
        // The part before '|' is the short hint; the tool tip test expects "Copy" from it.
        Copy->SetHint("Copy|Copies the selection");
        Copy->SetImageIndex(0);
        // Ctrl+C shows after a tab in the menu text ("&Copy\tCtrl+C") and runs Copy when pressed
        // in the form.
        Copy->SetShortCut(ShortCut('C', TShiftState{ssCtrl}));
        Copy->OnExecute = [this](rtl::TObject*) { ++CopyRuns; };
        Wrap = new TAction(this);
        Wrap->SetActionList(Actions);
        Wrap->SetCaption("Wrap");
        Wrap->SetImageIndex(1);
        Wrap->OnExecute = [this](rtl::TObject*) { ++WrapRuns; };

        Bar = new TToolBar(this);
        Bar->SetParent(this);
        Bar->SetFlat(true);
        Bar->SetShowHint(true);
        Bar->SetImages(Images);
        CopyButton = new TToolButton(this);
        CopyButton->SetParent(Bar);
        CopyButton->SetAction(Copy);
        auto* Sep = new TToolButton(this);
        Sep->SetLeft(30);
        Sep->SetParent(Bar);
        Sep->SetStyle(tbsSeparator);
        WrapButton = new TToolButton(this);
        WrapButton->SetLeft(40);
        WrapButton->SetParent(Bar);
        // A check-style button toggles Down on each click and passes the state to its action's
        // Checked.
        WrapButton->SetStyle(tbsCheck);
        WrapButton->SetAction(Wrap);

        // The Edit menu holds CopyItem, bound to Copy, and a second item captioned "-".
        Menu = new TMainMenu(this);
        auto* Edit = new TMenuItem(this);
        Edit->SetCaption("&Edit");
        Menu->Items()->Add(Edit);
        CopyItem = new TMenuItem(this);
        CopyItem->SetAction(Copy);
        Edit->Add(CopyItem);
        auto* Line = new TMenuItem(this);
        Line->SetCaption("-");
        Edit->Add(Line);
        SetMenu(Menu);

        Rich = new TRichEdit(this);
        Rich->SetParent(this);
        Rich->SetBounds(0, 40, 250, 120);
        Rich->Font()->SetName("Courier New");
        Rich->Font()->SetHeight(-12);
        Rich->SetScrollBars(ssBoth);
        Rich->SetWordWrap(false);

        List = new TListView(this);
        List->SetParent(this);
        List->SetBounds(260, 40, 250, 120);
        List->SetSmallImages(Images);
        List->SetLargeImages(Images);
        auto* C1 = List->Columns()->Add();
        C1->SetCaption("Name");
        C1->SetWidth(120);
        auto* C2 = List->Columns()->Add();
        C2->SetCaption("Owner");
        C2->SetWidth(80);
        // Each of the three items gets image 0 and the sub-item "dbo". The tests expect item 1 to
        // read "titles", item 2 "sales", and sub-item column 1 "dbo".
        for (const char* N : {"authors", "titles", "sales"}) {
            TListItem* I = List->Items()->Add();
            I->SetCaption(N);
            I->SetImageIndex(0);
            I->AddSubItem("dbo");
        }
        // Report view is chosen after the columns and items exist, so both columns show with their
        // set widths.
        List->SetViewStyle(vsReport);
        List->SetRowSelect(true);

        Grid = new TStringGrid(this);
        Grid->SetParent(this);
        Grid->SetBounds(0, 170, 510, 180);
    }

    TImageList* Images;
    TActionList* Actions;
    TAction* Copy;
    TAction* Wrap;
    TToolBar* Bar;
    TToolButton* CopyButton;
    TToolButton* WrapButton;
    TMainMenu* Menu;
    TMenuItem* CopyItem;
    TRichEdit* Rich;
    TListView* List;
    TStringGrid* Grid;
    int CopyRuns = 0, WrapRuns = 0;
};

// Each test gets a freshly shown TToolForm. Any message box is answered with IDOK_ by the hook
// instead of waiting for a user. TearDown frees the form and everything it owns.
class ComCtrlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxHook([](const TMessageBoxRecord&) { return IDOK_; });
        Form = new TToolForm(nullptr);
        Form->Show();
        // Gives the shown form time to handle its pending messages before a test posts its own.
        PumpFor(50);
    }
    void TearDown() override {
        // The form goes before the hook is removed, so a message box raised while it is freed
        // still gets the hook's answer.
        delete Form;
        SetMessageBoxHook(nullptr);
    }
    // Both halves queued, as the mouse delivers them: controls that track
    // the mouse after the press find the release waiting.
    static void ClickAt(HWND W, int X, int Y) {
        // X and Y are client coordinates of W; MAKELPARAM puts X in the low word and Y in the high
        // word. ProcessMessages then dispatches both.
        PostMessageA(W, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
        PostMessageA(W, WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
        Application->ProcessMessages();
    }
    static void ClickButton(TToolBar* Bar, TToolButton* B) {
        // Aims at the button's centre in the bar's client area; a button at Left 0, Width 23 gives
        // X = 11 after integer division.
        ClickAt(Bar->Handle(), B->Left() + B->Width() / 2, B->Top() + B->Height() / 2);
    }
    TToolForm* Form = nullptr;
};

TEST_F(ComCtrlsTest, ToolButtonClickRunsItsAction) {
    ClickButton(Form->Bar, Form->CopyButton);
    EXPECT_EQ(Form->CopyRuns, 1);
    EXPECT_EQ(Form->CopyButton->Hint(), "Copy|Copies the selection");
    // The bar's tool tip asks for the text: the short hint.
    NMTTDISPINFOA DI{};
    DI.hdr.hwndFrom = reinterpret_cast<HWND>(SendMessageA(Form->Bar->Handle(), TB_GETTOOLTIPS, 0, 0));
    DI.hdr.idFrom = Form->CopyButton->Command();
    DI.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(Form->Bar->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&DI));
    ASSERT_NE(DI.lpszText, nullptr);
    EXPECT_STREQ(DI.lpszText, "Copy");
}

TEST_F(ComCtrlsTest, CheckButtonStaysDownAndTellsItsAction) {
    ClickButton(Form->Bar, Form->WrapButton);
    EXPECT_TRUE(Form->WrapButton->Down());
    EXPECT_TRUE(Form->Wrap->Checked());
    EXPECT_EQ(Form->WrapRuns, 1);
    // The second click raises the button and clears Checked again.
    ClickButton(Form->Bar, Form->WrapButton);
    EXPECT_FALSE(Form->WrapButton->Down());
    EXPECT_FALSE(Form->Wrap->Checked());
}

TEST_F(ComCtrlsTest, DisabledActionDisablesItsButtonAndMenuItem) {
    HWND Bar = Form->Bar->Handle();
    unsigned Cmd = Form->CopyButton->Command();
    // TB_ISBUTTONENABLED looks the button up by its command id, not by position.
    EXPECT_TRUE(SendMessageA(Bar, TB_ISBUTTONENABLED, Cmd, 0));
    Form->Copy->SetEnabled(false);
    EXPECT_FALSE(SendMessageA(Bar, TB_ISBUTTONENABLED, Cmd, 0));
    EXPECT_FALSE(Form->CopyItem->Enabled());
    HMENU Edit = GetSubMenu(Form->Menu->Handle(), 0);
    EXPECT_TRUE(GetMenuState(Edit, Form->CopyItem->Command(), MF_BYCOMMAND) & MF_GRAYED);
    // A click on the disabled button does nothing; nor does the menu command.
    ClickButton(Form->Bar, Form->CopyButton);
    // WM_COMMAND goes straight to the form, past the grayed menu, so CopyRuns staying 0 shows the
    // form side refuses a disabled action too.
    SendMessageA(Form->Handle(), WM_COMMAND, MAKEWPARAM(Form->CopyItem->Command(), 0), 0);
    EXPECT_EQ(Form->CopyRuns, 0);
    Form->Copy->SetEnabled(true);
    EXPECT_TRUE(SendMessageA(Bar, TB_ISBUTTONENABLED, Cmd, 0));
    EXPECT_FALSE(GetMenuState(Edit, Form->CopyItem->Command(), MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(ComCtrlsTest, MenuCommandAndShortcutRunTheAction) {
    EXPECT_EQ(Form->CopyItem->Caption(), "&Copy");
    char Text[64] = {};
    // The menu text holds the caption and, after a tab, the shortcut taken from the action.
    GetMenuStringA(GetSubMenu(Form->Menu->Handle(), 0), Form->CopyItem->Command(), Text, sizeof Text, MF_BYCOMMAND);
    EXPECT_STREQ(Text, "&Copy\tCtrl+C");
    SendMessageA(Form->Handle(), WM_COMMAND, MAKEWPARAM(Form->CopyItem->Command(), 0), 0);
    EXPECT_EQ(Form->CopyRuns, 1);
    // Focus goes to the list view so the posted key reaches a control inside the form.
    Form->List->SetFocus();
    Application->ProcessMessages();
    BYTE State[256];
    GetKeyboardState(State);
    // Setting the high bit marks Ctrl as down in this thread's keyboard state, so the handler of
    // the posted 'C' sees Ctrl held. It is cleared afterwards so later key presses do not see it.
    State[VK_CONTROL] = 0x80;
    SetKeyboardState(State);
    PostMessageA(GetFocus(), WM_KEYDOWN, 'C', 1);
    Application->ProcessMessages();
    State[VK_CONTROL] = 0;
    SetKeyboardState(State);
    EXPECT_EQ(Form->CopyRuns, 2);
}

// Presses keys in the pop-up menu once it is open.
VOID CALLBACK ChooseSecondItem(HWND, UINT, UINT_PTR Id, DWORD) {
    // "#32768" is the system class of pop-up menu windows. Until the menu exists the callback
    // returns with the timer still set, so it tries again on the next tick.
    HWND Menu = FindWindowA("#32768", nullptr);
    if (!Menu) return;
    KillTimer(nullptr, Id);
    // With no item highlighted, the first Down selects "Clear Log", the second "Copy", and Return
    // chooses it: Items[1].
    PostMessageA(Menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(Menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(Menu, WM_KEYDOWN, VK_RETURN, 0);
}

VOID CALLBACK DismissMenu(HWND, UINT, UINT_PTR Id, DWORD) {
    HWND Menu = FindWindowA("#32768", nullptr);
    if (!Menu) return;
    KillTimer(nullptr, Id);
    // Escape closes the menu with no choice, so TrackPopup returns nullptr.
    PostMessageA(Menu, WM_KEYDOWN, VK_ESCAPE, 0);
}

TEST_F(ComCtrlsTest, PopupMenuReturnsTheChosenItem) {
    auto* Popup = new TPopupMenu(Form);
    std::vector<TMenuItem*> Items;
    for (const char* C : {"Clear Log", "Copy", "Select all"}) {
        auto* I = new TMenuItem(Form);
        I->SetCaption(C);
        Popup->Items()->Add(I);
        Items.push_back(I);
    }
    int Clicks = 0;
    Items[1]->OnClick = [&](rtl::TObject*) { ++Clicks; };
    // With no window, SetTimer picks the id and hands it to the callback, which kills it. The
    // callback only runs because TrackPopup's menu loop dispatches WM_TIMER.
    SetTimer(nullptr, 0, 50, ChooseSecondItem);
    TMenuItem* Chosen = Popup->TrackPopup(100, 100);
    EXPECT_EQ(Chosen, Items[1]);
    EXPECT_EQ(Clicks, 0);   // returned, not run
    SetTimer(nullptr, 0, 50, DismissMenu);
    EXPECT_EQ(Popup->TrackPopup(100, 100), nullptr);
    SetTimer(nullptr, 0, 50, ChooseSecondItem);
    // Popup, unlike TrackPopup, runs the chosen item's OnClick.
    Popup->Popup(100, 100);
    EXPECT_EQ(Clicks, 1);
}

TEST_F(ComCtrlsTest, ListViewShowsItemsInEachStyleAndReportsTheSelection) {
    struct StyleCase { TViewStyle Style; DWORD Native; };
    const StyleCase Cases[] = {{vsReport, LVS_REPORT}, {vsList, LVS_LIST}, {vsSmallIcon, LVS_SMALLICON}, {vsIcon, LVS_ICON}};
    HWND W = Form->List->Handle();
    for (const auto& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Style));
        Form->List->SetViewStyle(C.Style);
        PumpFor(20);
        // LVS_TYPEMASK keeps only the view bits of the native style, so each case compares one
        // style value.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(W, GWL_STYLE)) & LVS_TYPEMASK, C.Native);
        ASSERT_EQ(SendMessageA(W, LVM_GETITEMCOUNT, 0, 0), 3);
        char Buf[64] = {};
        LVITEMA LI{};
        LI.pszText = Buf;
        LI.cchTextMax = sizeof Buf;
        SendMessageA(W, LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&LI));
        EXPECT_STREQ(Buf, "titles");
        // A click on the third item selects it.
        std::vector<std::string> Selected;
        Form->List->OnSelectItem = [&](rtl::TObject*, TListItem* I, bool S) {
            if (S) Selected.push_back(I->Caption());
        };
        int Clicks = 0;
        Form->List->OnClick = [&](rtl::TObject*) { ++Clicks; };
        // LVM_GETITEMRECT reads which part of the item to measure from left on input; LVIR_ICON
        // asks for the icon, whose centre is clicked.
        RECT R{LVIR_ICON, 0, 0, 0};
        SendMessageA(W, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&R));
        ClickAt(W, (R.left + R.right) / 2, (R.top + R.bottom) / 2);
        ASSERT_NE(Form->List->Selected(), nullptr);
        EXPECT_EQ(Form->List->Selected()->Caption(), "sales");
        EXPECT_EQ(Selected, std::vector<std::string>{"sales"});
        EXPECT_EQ(Clicks, 1);
        // Nothing stays selected for the next style. Selected is local to this iteration, so the
        // handler that pushes into it is cleared before it goes out of scope.
        Form->List->SetSelected(nullptr);
        Form->List->OnSelectItem = nullptr;
    }
    // A double click reports itself too.
    int DblClicks = 0;
    Form->List->OnDblClick = [&](rtl::TObject*) { ++DblClicks; };
    RECT IR{LVIR_ICON, 0, 0, 0};
    SendMessageA(W, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&IR));
    LPARAM At = MAKELPARAM((IR.left + IR.right) / 2, (IR.top + IR.bottom) / 2);
    // Down, up, double-click, up is the order in which a double click arrives; the second press
    // comes as WM_LBUTTONDBLCLK. The view is still vsIcon from the last case.
    PostMessageA(W, WM_LBUTTONDOWN, MK_LBUTTON, At);
    PostMessageA(W, WM_LBUTTONUP, 0, At);
    PostMessageA(W, WM_LBUTTONDBLCLK, MK_LBUTTON, At);
    PostMessageA(W, WM_LBUTTONUP, 0, At);
    Application->ProcessMessages();
    EXPECT_EQ(DblClicks, 1);
    EXPECT_EQ(Form->List->Selected(), Form->List->Items()->Item(0));
    // Report columns keep their captions and widths; sub-items show.
    Form->List->SetViewStyle(vsReport);
    // Column widths survive the trip through the other styles.
    EXPECT_EQ(Form->List->Columns()->Items(0)->Width(), 120);
    char Buf[64] = {};
    LVITEMA LI{};
    LI.iSubItem = 1;
    LI.pszText = Buf;
    LI.cchTextMax = sizeof Buf;
    SendMessageA(W, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&LI));
    EXPECT_STREQ(Buf, "dbo");
}

TEST_F(ComCtrlsTest, RichEditSelectAllAndCopyPutTheTextOnTheClipboard) {
    Form->Rich->SetText("Server   : DSQUERY\r\nChanged database context to 'pubs2'.");
    // Emptied first so the check cannot pass on text left by an earlier run.
    Clipboard()->Clear();
    Form->Rich->SelectAll();
    Form->Rich->CopyToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), "Server   : DSQUERY\r\nChanged database context to 'pubs2'.");
    // The CRLF splits the text into two lines.
    EXPECT_EQ(Form->Rich->Lines()->Count(), 2);
    EXPECT_EQ(Form->Rich->Lines()->Strings(1), "Changed database context to 'pubs2'.");
}

TEST_F(ComCtrlsTest, RichEditPrintFailsCleanlyWithoutAPrinter) {
    Form->Rich->SetText("text to print");
    PRINTDLGA PD{};
    PD.lStructSize = sizeof PD;
    // PD_RETURNDEFAULT asks for the default printer without showing the dialog. Any handles it
    // allocates are freed at once, whatever the answer.
    PD.Flags = PD_RETURNDEFAULT;
    bool HasPrinter = PrintDlgA(&PD) != FALSE;
    if (PD.hDevMode) GlobalFree(PD.hDevMode);
    if (PD.hDevNames) GlobalFree(PD.hDevNames);
    if (HasPrinter) GTEST_SKIP() << "a default printer exists here";
    try {
        Form->Rich->Print("Quenzarix - CT-Library message");
        FAIL() << "printing without a printer succeeded";
    } catch (const EPrinter& E) {
        // The failed print must raise EPrinter and leave the text unchanged.
        EXPECT_EQ(std::string(E.what()), "There is no default printer currently selected");
    }
    EXPECT_EQ(Form->Rich->Text(), "text to print");
}

TEST_F(ComCtrlsTest, ImageListDrawsWithTheMaskColourSeeThrough) {
    EXPECT_EQ(Form->Images->Count(), 2);
    int Changes = 0;
    // Drawing does not notify the registered handler; only AddMasked does, so Changes ends at 1.
    Form->Images->RegisterChanges(Form, [&](rtl::TObject*) { ++Changes; });
    TBitmap Target;
    Target.SetSize(32, 32);
    Target.Canvas()->Brush()->SetColor(clWhite);
    Target.Canvas()->FillRect(Rect(0, 0, 32, 32));
    Form->Images->Draw(Target.Canvas(), 0, 0, 1);
    EXPECT_EQ(Target.Canvas()->Pixels(8, 8), clGreen);
    EXPECT_EQ(Target.Canvas()->Pixels(1, 1), clWhite);   // the fuchsia corner is transparent
    // Image 0 is shrunk into an 8x8 rect at (16, 16). Pixel (20, 20) sits 4 in, which maps to
    // about 8 in the 16x16 glyph, inside the red square.
    Form->Images->StretchDraw(Target.Canvas(), Rect(16, 16, 24, 24), 0);
    EXPECT_EQ(Target.Canvas()->Pixels(20, 20), clRed);
    TBitmap G;
    MakeGlyph(G, clBlue);
    // The third image added gets index 2.
    EXPECT_EQ(Form->Images->AddMasked(&G, clFuchsia), 2);
    EXPECT_EQ(Changes, 1);
    // The handler captures the local Changes, so it is unregistered before the test ends.
    Form->Images->UnRegisterChanges(Form);
}

TEST_F(ComCtrlsTest, ScreenshotOfTheToolForm) {
    Form->Rich->SetText("Server   : DSQUERY\r\nMessage  : 5701\r\nChanged database context to 'master'.");
    Form->Grid->SetColCount(4);
    Form->Grid->SetRowCount(8);
    for (int R = 0; R < 8; ++R)
        for (int C = 0; C < 4; ++C) Form->Grid->SetCells(C, R, R == 0 ? "col " + std::to_string(C) : std::to_string(R * C));
    Form->List->SetSelected(Form->List->Items()->Item(1));
    // Lets painting finish before the window is captured.
    PumpFor(300);
    std::filesystem::create_directories("screenshots");
    ASSERT_TRUE(ui::testing::SaveWindowPng(Form->Handle(), "screenshots/tool_form.png"));
}

} // namespace
