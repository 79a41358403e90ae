// Forms and standard controls under Wine, driven by real window messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "rtl/sysutils.h"
#include "screenshot.h"
#include "ui/tests/sync_thread.h"
#include "ui/services.h"
#include "ui/win/forms.h"
#include "ui/win/stdctrls.h"

using namespace ui;
using ui::testing::PumpFor;

namespace {

// A dialog with one control of each standard kind.
class TSampleForm : public TForm {
public:
    // A fixed 360x260 client area with every control placed by Make at set bounds; several tests
    // locate controls by these coordinates.
    explicit TSampleForm(rtl::TComponent* AOwner) : TForm(AOwner) {
        SetCaption("Sample form");
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetClientWidth(360);
        SetClientHeight(260);
        // The label's focus control is Edit, so Alt+N moves focus there.
        Label = Make<TLabel>(8, 12, 80, 17);
        Label->SetCaption("&Name:");
        Edit = Make<TEdit>(90, 8, 150, 21);
        Edit->SetName("e_name");
        Label->SetFocusControl(Edit);
        Password = Make<TEdit>(90, 34, 150, 21);
        Password->SetPasswordChar('*');
        Combo = Make<TComboBox>(90, 60, 150, 21);
        Combo->SetStyle(csDropDownList);
        Combo->Items()->Add("In");
        Combo->Items()->Add("Out");
        // ItemIndex is set before any window exists; the combo test checks it is still 1 after
        // Show.
        Combo->SetItemIndex(1);
        Check = Make<TCheckBox>(250, 8, 100, 17);
        Check->SetCaption("&Show count");
        Radio1 = Make<TRadioButton>(250, 30, 100, 17);
        Radio1->SetCaption("Batch");
        Radio2 = Make<TRadioButton>(250, 50, 100, 17);
        Radio2->SetCaption("Rows");
        Memo = Make<TMemo>(8, 90, 160, 70);
        Memo->SetScrollBars(ssVertical);
        List = Make<TListBox>(176, 90, 176, 70);
        // The items hold tab characters, which the tab stops set later are meant for.
        List->Items()->Add("first\tone");
        List->Items()->Add("second\ttwo");
        Group = Make<TGroupBox>(8, 166, 200, 50);
        Group->SetCaption("Options");
        Panel = Make<TPanel>(216, 166, 136, 50);
        Panel->SetCaption("Panel");
        Bevel = Make<TBevel>(8, 222, 344, 2);
        Bevel->SetShape(bsTopLine);
        Ok = Make<TButton>(196, 230, 75, 25);
        Ok->SetCaption("OK");
        // Default, Cancel and the modal results are what Enter and Escape act on, and what ends
        // ShowModal.
        Ok->SetDefault(true);
        Ok->SetModalResult(mrOk);
        Cancel = Make<TButton>(277, 230, 75, 25);
        Cancel->SetCaption("Cancel");
        Cancel->SetCancel(true);
        Cancel->SetModalResult(mrCancel);
    }

    // Each control is owned by the form and parented to it, so deleting the form frees it. The top
    // parameter is T_ because T names the type.
    template <class T> T* Make(int L, int T_, int W, int H) {
        auto* C = new T(this);
        C->SetParent(this);
        C->SetBounds(L, T_, W, H);
        return C;
    }

    TLabel* Label;
    TEdit* Edit;
    TEdit* Password;
    TComboBox* Combo;
    TCheckBox* Check;
    TRadioButton* Radio1;
    TRadioButton* Radio2;
    TMemo* Memo;
    TListBox* List;
    TGroupBox* Group;
    TPanel* Panel;
    TBevel* Bevel;
    TButton* Ok;
    TButton* Cancel;
};

// Each test starts with an empty message box log, a hook that answers IDOK_, and a form that is
// not yet shown.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageBoxLog().clear();
        SetMessageBoxHook([](const TMessageBoxRecord&) { return IDOK_; });
        Form = new TSampleForm(nullptr);
    }
    void TearDown() override {
        delete Form;
        SetMessageBoxHook(nullptr);
        // Tests install OnException handlers that capture locals, so it is reset after each one.
        Application->OnException = nullptr;
    }
    void ShowAndFocus(TWinControl* C) {
        Form->Show();
        // The pump lets the form's window appear before SetFocus, and ProcessMessages delivers the
        // focus messages that follow.
        PumpFor(100);
        C->SetFocus();
        Application->ProcessMessages();
    }
    // A key as the keyboard would deliver it to the focused window.
    static void Key(WORD VK, bool Char = false, char Ch = 0) {
        HWND W = GetFocus();
        // lParam 1 is a repeat count of 1. On the key up, 0xC0000001 also sets the previous-state
        // and transition bits, as a real release carries.
        PostMessageA(W, WM_KEYDOWN, VK, 1);
        if (Char) PostMessageA(W, WM_CHAR, static_cast<unsigned char>(Ch), 1);
        PostMessageA(W, WM_KEYUP, VK, 0xC0000001);
        Application->ProcessMessages();
    }
    static void Type(const std::string& Text) {
        // Only WM_CHAR is posted, each to whatever has focus. All of them are queued first and
        // then dispatched in one go, so "sa" gives two changes.
        for (char Ch : Text) {
            HWND W = GetFocus();
            PostMessageA(W, WM_CHAR, static_cast<unsigned char>(Ch), 1);
        }
        Application->ProcessMessages();
    }
    TSampleForm* Form = nullptr;
};

TEST_F(FormTest, TypingGoesIntoTheFocusedEditAndFiresOnChange) {
    int Changes = 0;
    Form->Edit->OnChange = [&](rtl::TObject*) { ++Changes; };
    ShowAndFocus(Form->Edit);
    EXPECT_TRUE(Form->Edit->Focused());
    Type("sa");
    EXPECT_EQ(Form->Edit->Text(), "sa");
    EXPECT_EQ(Changes, 2);
    EXPECT_TRUE(Form->Edit->Modified());
}

TEST_F(FormTest, KeyboardInputFromTheSystemReachesTheFocusedEdit) {
    ShowAndFocus(Form->Edit);
    // SendInput goes through the system input queue to the foreground window, so the form is
    // brought to the front first.
    SetForegroundWindow(Form->Handle());
    PumpFor(50);
    std::vector<INPUT> In;
    for (WORD VK : {WORD('S'), WORD('A'), WORD(VK_TAB)}) {
        INPUT I{};
        I.type = INPUT_KEYBOARD;
        I.ki.wVk = VK;
        In.push_back(I);
        // Each key is pressed and then released: the same INPUT pushed again with KEYEVENTF_KEYUP.
        I.ki.dwFlags = KEYEVENTF_KEYUP;
        In.push_back(I);
    }
    ASSERT_EQ(SendInput(static_cast<UINT>(In.size()), In.data(), sizeof(INPUT)), In.size());
    PumpFor(100);
    // UpperCase lets the check pass whether the letters came out in upper or lower case.
    EXPECT_EQ(rtl::UpperCase(Form->Edit->Text()), "SA");
    EXPECT_EQ(Form->ActiveControl(), Form->Password);   // Tab moved on
}

TEST_F(FormTest, TabAndShiftTabWalkTheTabOrder) {
    ShowAndFocus(Form->Edit);
    Key(VK_TAB);
    EXPECT_EQ(Form->ActiveControl(), Form->Password);
    EXPECT_TRUE(Form->Password->Focused());
    Key(VK_TAB);
    EXPECT_EQ(Form->ActiveControl(), Form->Combo);
    // Shift+Tab goes back.
    BYTE State[256];
    GetKeyboardState(State);
    // As with Ctrl elsewhere, the high bit marks Shift as down while the posted Tab is handled.
    State[VK_SHIFT] = 0x80;
    SetKeyboardState(State);
    Key(VK_TAB);
    State[VK_SHIFT] = 0;
    SetKeyboardState(State);
    EXPECT_EQ(Form->ActiveControl(), Form->Password);
}

TEST_F(FormTest, ArrowKeysMoveAmongRadioButtonsAndCheckThem) {
    Form->Radio1->SetChecked(true);
    ShowAndFocus(Form->Radio1);
    Key(VK_DOWN);
    EXPECT_EQ(Form->ActiveControl(), Form->Radio2);
    EXPECT_TRUE(Form->Radio2->Checked());
    EXPECT_FALSE(Form->Radio1->Checked());
    Key(VK_UP);
    EXPECT_EQ(Form->ActiveControl(), Form->Radio1);
    EXPECT_TRUE(Form->Radio1->Checked());
}

TEST_F(FormTest, EnterPressesTheDefaultButtonAndEscapeTheCancelButton) {
    int OkClicks = 0, CancelClicks = 0;
    Form->Ok->OnClick = [&](rtl::TObject*) { ++OkClicks; };
    Form->Cancel->OnClick = [&](rtl::TObject*) { ++CancelClicks; };
    ShowAndFocus(Form->Edit);
    // Enter in the edit presses the default button, which also sets the form's ModalResult even
    // though the form is not modal.
    Key(VK_RETURN);
    EXPECT_EQ(OkClicks, 1);
    EXPECT_EQ(Form->ModalResult(), mrOk);
    Key(VK_ESCAPE);
    EXPECT_EQ(CancelClicks, 1);
    EXPECT_EQ(Form->ModalResult(), mrCancel);
    // A focused button takes Enter itself.
    Form->Cancel->SetFocus();
    Application->ProcessMessages();
    // OkClicks staying 1 shows the focused Cancel took the Enter, not the default button.
    Key(VK_RETURN);
    EXPECT_EQ(OkClicks, 1);
    EXPECT_EQ(CancelClicks, 2);
}

TEST_F(FormTest, AcceleratorsOnAmpersandCaptions) {
    int Clicks = 0;
    Form->Check->OnClick = [&](rtl::TObject*) { ++Clicks; };
    ShowAndFocus(Form->Memo);
    // Alt+S toggles "&Show count"; Alt+N focuses the edit through its label.
    PostMessageA(GetFocus(), WM_SYSCHAR, 's', 1 << 29);
    Application->ProcessMessages();
    EXPECT_TRUE(Form->Check->Checked());
    EXPECT_EQ(Clicks, 1);
    PostMessageA(GetFocus(), WM_SYSCHAR, 'n', 1 << 29);
    Application->ProcessMessages();
    EXPECT_EQ(Form->ActiveControl(), Form->Edit);
}

TEST_F(FormTest, ModalDialogClosesWithOkFromATimerInsideTheModalLoop) {
    TTimer Timer(nullptr);
    Timer.SetInterval(50);
    int Ticks = 0;
    // The click comes on the second tick, so the timer must fire inside ShowModal's own loop.
    Timer.OnTimer = [&](rtl::TObject*) {
        if (++Ticks == 2) SendMessageA(Form->Ok->Handle(), BM_CLICK, 0, 0);
    };
    bool CloseAsked = false;
    Form->OnCloseQuery = [&](rtl::TObject*, bool& CanClose) { CloseAsked = CanClose = true; };
    EXPECT_EQ(Form->ShowModal(), mrOk);
    EXPECT_GE(Ticks, 2);
    EXPECT_TRUE(CloseAsked);
    EXPECT_FALSE(Form->Visible());
    EXPECT_FALSE(IsWindowVisible(Form->Handle()));
}

TEST_F(FormTest, ModalLoopRunsAWorkersSynchronizedCall) {
    // The worker's Synchronize posts to the application window, which Initialize makes sure
    // exists.
    Application->Initialize();
    // The worker, started once the dialog shows, closes it from the main thread.
    ui::testing::TSyncThread Worker([this] { Form->SetModalResult(mrOk); });
    // Starting the worker from OnShow makes the call arrive while ShowModal's loop is running.
    Form->OnShow = [&](rtl::TObject*) { Worker.Start(); };
    // Should the call never come, the dialog gives up after many idle turns.
    int Turns = 0;
    Application->OnIdle = [&](rtl::TObject*, bool&) {
        // After 2000 idle turns the dialog ends with mrCancel, so a lost call fails the test
        // instead of hanging it.
        if (++Turns == 2000) Form->SetModalResult(mrCancel);
    };
    const int Result = Form->ShowModal();
    EXPECT_EQ(Result, mrOk);
    EXPECT_EQ(Worker.RanOn, std::this_thread::get_id());
    // OnTerminate comes through the same loops.
    for (int I = 0; !Worker.Done() && I < 2000; ++I) Application->HandleMessage();
    Application->OnIdle = nullptr;
    EXPECT_TRUE(Worker.Done());
    // WaitFor comes before the worker object goes out of scope.
    Worker.WaitFor();
    EXPECT_TRUE(Worker.Returned);
}

TEST_F(FormTest, RefusedCloseKeepsTheModalLoopRunning) {
    TTimer Timer(nullptr);
    Timer.SetInterval(30);
    int Queries = 0;
    // The first query refuses, so the timer's next mrCancel asks again; the second query accepts,
    // leaving Queries at exactly 2.
    Form->OnCloseQuery = [&](rtl::TObject*, bool& CanClose) { CanClose = ++Queries >= 2; };
    Timer.OnTimer = [&](rtl::TObject*) { Form->SetModalResult(mrCancel); };
    EXPECT_EQ(Form->ShowModal(), mrCancel);
    EXPECT_EQ(Queries, 2);
}

TEST_F(FormTest, ProcessMessagesInsideAHandlerThatRunsAgain) {
    int Depth = 0, MaxDepth = 0, Clicks = 0;
    Form->Ok->OnClick = [&](rtl::TObject*) {
        ++Clicks;
        ++Depth;
        MaxDepth = std::max(MaxDepth, Depth);
        if (Clicks == 1) {
            // The second click is handled while the first is still on the stack.
            PostMessageA(Form->Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                         reinterpret_cast<LPARAM>(Form->Ok->Handle()));
            Application->ProcessMessages();
        }
        --Depth;
    };
    Form->Show();
    PostMessageA(Form->Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(Form->Ok->Handle()));
    Application->ProcessMessages();
    EXPECT_EQ(Clicks, 2);
    EXPECT_EQ(MaxDepth, 2);
}

TEST_F(FormTest, ExceptionInAHandlerReachesTheApplicationNotTheCaller) {
    std::vector<std::string> Seen;
    Application->OnException = [&](rtl::TObject*, const std::exception& E) { Seen.push_back(E.what()); };
    Form->Ok->OnClick = [](rtl::TObject*) { throw rtl::Exception("Error file is empty"); };
    Form->Show();
    // The handler's exception is caught while the message is handled and passed to
    // Application->OnException, so SendMessageA returns normally.
    EXPECT_NO_THROW(SendMessageA(Form->Ok->Handle(), BM_CLICK, 0, 0));
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0], "Error file is empty");
}

TEST_F(FormTest, ReplacedWindowProcSeesEnterExitAndEditColour) {
    std::vector<unsigned> Seen;
    TWndMethod Old = Form->Password->WindowProc;
    Form->Password->WindowProc = [&](TMessage& M) {
        if (M.Msg == CM_ENTER || M.Msg == CM_EXIT || M.Msg == CN_CTLCOLOREDIT) Seen.push_back(M.Msg);
        // Every message still goes to the saved procedure, so the edit behaves as before.
        Old(M);
    };
    ShowAndFocus(Form->Edit);
    Form->Password->SetFocus();
    Application->ProcessMessages();
    // The repaint makes the edit ask for its colours, which arrives as CN_CTLCOLOREDIT.
    Form->Password->Invalidate();
    PumpFor(50);
    Form->Edit->SetFocus();
    Application->ProcessMessages();
    // The old procedure is restored before the checks, since the replacement captures Seen and
    // Old.
    Form->Password->WindowProc = Old;
    EXPECT_EQ(CM_ENTER, 0xB01Au);
    EXPECT_EQ(CM_EXIT, 0xB01Bu);
    EXPECT_EQ(CN_CTLCOLOREDIT, 0xBD33u);
    auto Count = [&](unsigned Msg) { return std::count(Seen.begin(), Seen.end(), Msg); };
    EXPECT_EQ(Count(CM_ENTER), 1);
    EXPECT_EQ(Count(CM_EXIT), 1);
    EXPECT_GE(Count(CN_CTLCOLOREDIT), 1);
    // Enter comes before exit.
    EXPECT_LT(std::find(Seen.begin(), Seen.end(), CM_ENTER) - Seen.begin(),
              std::find(Seen.begin(), Seen.end(), CM_EXIT) - Seen.begin());
}

TEST_F(FormTest, PasswordEditShowsOnlyThePasswordCharacter) {
    ShowAndFocus(Form->Password);
    Type("secret");
    EXPECT_EQ(Form->Password->Text(), "secret");
    EXPECT_TRUE(GetWindowLongA(Form->Password->Handle(), GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(SendMessageA(Form->Password->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
    // What is painted equals an ordinary edit showing six stars.
    auto* Plain = Form->Make<TEdit>(90, 34, 150, 21);
    Plain->SetText("******");
    Form->Edit->SetFocus();   // no caret in either
    // Only one of the two edits is visible at a time, so each is captured in the same spot with
    // nothing over it.
    Plain->Hide();
    PumpFor(100);
    auto Capture = [](HWND W) {
        RECT R;
        GetClientRect(W, &R);
        HDC DC = GetDC(W);
        std::vector<COLORREF> Px;
        for (int Y = 0; Y < R.bottom; ++Y)
            for (int X = 0; X < R.right; ++X) Px.push_back(GetPixel(DC, X, Y));
        ReleaseDC(W, DC);
        return Px;
    };
    auto Secret = Capture(Form->Password->Handle());
    Form->Password->Hide();
    Plain->Show();
    PumpFor(100);
    auto Stars = Capture(Plain->Handle());
    EXPECT_EQ(Secret, Stars);
}

TEST_F(FormTest, FreeingTheFocusedControlLeavesTheFormWorking) {
    ShowAndFocus(Form->Password);
    // Freeing the focused control must clear ActiveControl rather than leave it pointing at the
    // freed edit.
    delete Form->Password;
    Form->Password = nullptr;
    Application->ProcessMessages();
    EXPECT_EQ(Form->ActiveControl(), nullptr);
    Form->Edit->SetFocus();
    Application->ProcessMessages();
    Key(VK_TAB);
    EXPECT_EQ(Form->ActiveControl(), Form->Combo);   // the freed edit is out of the tab order
}

TEST_F(FormTest, ComboListAndCheckControlsKeepTheirState) {
    EXPECT_EQ(Form->Combo->ItemIndex(), 1);   // set before the window existed
    Form->Show();
    EXPECT_EQ(Form->Combo->ItemIndex(), 1);
    EXPECT_EQ(Form->Combo->Text(), "Out");
    EXPECT_EQ(Form->Combo->Items()->Count(), 2);
    Form->Combo->SetText("In");
    // Setting the text of a drop-down list picks the item that matches it.
    EXPECT_EQ(Form->Combo->ItemIndex(), 0);
    Form->List->SetItemIndex(1);
    EXPECT_EQ(Form->List->ItemIndex(), 1);
    Form->List->SetTabStops({60});
    Form->List->SetHorizontalExtent(400);   // re-creates the window; items survive
    EXPECT_EQ(Form->List->Items()->Count(), 2);
    EXPECT_EQ(Form->List->Items()->Strings(1), "second\ttwo");
    EXPECT_EQ(Form->List->ItemIndex(), 1);
    Form->Radio1->SetChecked(true);
    // Both radios share the form as parent, so checking Radio2 unchecks Radio1.
    Form->Radio2->SetChecked(true);
    EXPECT_FALSE(Form->Radio1->Checked());
    Form->Memo->Lines()->Add("one");
    Form->Memo->Lines()->Add("two");
    EXPECT_EQ(Form->Memo->Lines()->Count(), 2);
    EXPECT_EQ(Form->Memo->Lines()->Strings(1), "two");
    // Text ends each line with CRLF, including the last.
    EXPECT_EQ(Form->Memo->Text(), "one\r\ntwo\r\n");
}

TEST_F(FormTest, OwnerDrawnComboMeasuresAndDrawsItsItems) {
    // The new combo takes the bounds of the form's combo, which is hidden below so the two do not
    // overlap.
    auto* Combo = Form->Make<TComboBox>(90, 60, 150, 21);
    Combo->SetStyle(csOwnerDrawVariable);
    std::vector<int> Measured;
    Combo->OnMeasureItem = [&](TWinControl*, int Index, int& Height) {
        Measured.push_back(Index);
        // Item 0 gets height 20 and item 1 height 21; CB_GETITEMHEIGHT reads both back.
        Height = 20 + Index;
    };
    std::vector<int> Drawn;
    Combo->OnDrawItem = [&](TWinControl* C, int Index, TRect R, TOwnerDrawState) {
        Drawn.push_back(Index);
        auto* Box = static_cast<TComboBox*>(C);
        Box->Canvas()->FillRect(R);
        // Index can be below 0 when there is no item to draw, so only the fill is done then.
        if (Index >= 0) Box->Canvas()->TextOut(R.Left + 2, R.Top, Box->Items()->Strings(Index));
    };
    Combo->Items()->Add("master");
    Combo->Items()->Add("pubs2");
    Combo->SetItemIndex(1);
    Form->Combo->Hide();
    Form->Show();
    PumpFor(100);
    EXPECT_EQ(SendMessageA(Combo->Handle(), CB_GETITEMHEIGHT, 0, 0), 20);
    EXPECT_EQ(SendMessageA(Combo->Handle(), CB_GETITEMHEIGHT, 1, 0), 21);
    EXPECT_FALSE(Measured.empty());
    EXPECT_NE(std::find(Drawn.begin(), Drawn.end(), 1), Drawn.end());   // the selected item in the edit part
    EXPECT_EQ(Combo->Text(), "pubs2");
}

TEST_F(FormTest, LabelSizesItselfToItsCaption) {
    int Before = Form->Label->Width();
    Form->Label->SetCaption("&Name of the login:");
    EXPECT_GT(Form->Label->Width(), Before);
    int OneLine = Form->Label->Height();
    Form->Label->SetCaption("Line one\r\nLine two");
    EXPECT_GT(Form->Label->Height(), OneLine);
    // With AutoSize off, a shorter caption keeps the two-line height.
    Form->Label->SetAutoSize(false);
    Form->Label->SetCaption("x");
    EXPECT_GT(Form->Label->Height(), OneLine);   // kept
}

TEST_F(FormTest, BitBtnDrawsItsGlyphAndCaption) {
    auto* Btn = Form->Make<TBitBtn>(8, 230, 90, 25);
    Form->HandleNeeded();
    Btn->SetKind(bkOK);   // makes it the default button: it stays owner-drawn
    TBitmap Glyph;
    Glyph.LoadFromResourceName(MainInstance(), "TESTGLYPH");
    Btn->SetGlyph(&Glyph);
    EXPECT_EQ(Btn->Caption(), "OK");
    EXPECT_EQ(Btn->ModalResult(), mrOk);
    Form->Show();
    PumpFor(150);
    HDC DC = GetDC(Btn->Handle());
    // The 90x25 client area is scanned pixel by pixel; at least 50 red pixels must show, and no
    // fuchsia.
    int Red = 0, Fuchsia = 0;
    for (int X = 0; X < 90; ++X)
        for (int Y = 0; Y < 25; ++Y) {
            COLORREF C = GetPixel(DC, X, Y);
            Red += C == RGB(255, 0, 0);
            Fuchsia += C == RGB(255, 0, 255);
        }
    ReleaseDC(Btn->Handle(), DC);
    EXPECT_GE(Red, 50);        // the glyph's square
    EXPECT_EQ(Fuchsia, 0);     // its background is see-through
}

TEST_F(FormTest, MouseEnterAndLeaveReachControls) {
    std::vector<std::string> Seen;
    Form->Label->OnMouseEnter = [&](rtl::TObject*) { Seen.push_back("label in"); };
    Form->Label->OnMouseLeave = [&](rtl::TObject*) { Seen.push_back("label out"); };
    Form->Label->SetHint("Name|The login name");
    Form->Show();
    PumpFor(50);
    // (10, 14) lies inside the label's bounds (8, 12, 80, 17); (200, 200) lies outside it.
    SendMessageA(Form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 14));
    // Application->Hint holds the part after '|'.
    EXPECT_EQ(Application->Hint(), "The login name");
    SendMessageA(Form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(200, 200));
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[0], "label in");
    EXPECT_EQ(Seen[1], "label out");
    EXPECT_EQ(Application->Hint(), "");
}

TEST_F(FormTest, HintWindowShowsTheShortHintWhileTheMouseIsOver) {
    Form->Ok->SetHint("Start|Start bulk copy");
    Form->Ok->SetShowHint(true);
    Form->Show();
    PumpFor(50);
    SendMessageA(Form->Ok->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    HWND Tip = HintWindowHandle();
    ASSERT_NE(Tip, nullptr);
    EXPECT_TRUE(IsWindowVisible(Tip));
    char Text[80] = {};
    TOOLINFOA TI{};
    // TTM_GETTEXTA takes the buffer size in wParam and finds the tool by uId in the TOOLINFOA.
    TI.cbSize = TTTOOLINFOA_V2_SIZE;
    TI.uId = 1;
    TI.lpszText = Text;
    SendMessageA(Tip, TTM_GETTEXTA, sizeof Text, reinterpret_cast<LPARAM>(&TI));
    EXPECT_STREQ(Text, "Start");
    // The tip shows the short hint while Application->Hint holds the long one.
    EXPECT_EQ(Application->Hint(), "Start bulk copy");
    SendMessageA(Form->Ok->Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(Tip));
    // Without ShowHint no tip appears.
    Form->Cancel->SetHint("Cancel");
    SendMessageA(Form->Cancel->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(IsWindowVisible(Tip));
    SendMessageA(Form->Cancel->Handle(), WM_MOUSELEAVE, 0, 0);
}

TEST_F(FormTest, CapturedGraphicControlGetsTheMouseEverywhere) {
    Form->Show();
    PumpFor(50);
    TPoint Centre = Form->Edit->ClientToScreen({10, 5});
    EXPECT_EQ(FindControlAtPos(Centre), Form->Edit);
    std::vector<TPoint> Moves;
    Form->Label->OnMouseMove = [&](rtl::TObject*, TShiftState, int X, int Y) { Moves.push_back({X, Y}); };
    SetCaptureControl(Form->Label);
    EXPECT_EQ(GetCaptureControl(), Form->Label);
    // Under capture, a move anywhere on the form goes to the label in its own coordinates: (300,
    // 200) becomes (292, 188).
    SendMessageA(Form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(300, 200));
    ASSERT_EQ(Moves.size(), 1u);
    EXPECT_EQ(Moves[0], Point(300 - Form->Label->Left(), 200 - Form->Label->Top()));
    SetCaptureControl(nullptr);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    // With capture released, the same move no longer reaches the label.
    SendMessageA(Form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(300, 200));
    EXPECT_EQ(Moves.size(), 1u);
}

TEST_F(FormTest, CloseRunsQueryAndCloseEvents) {
    std::vector<std::string> Seen;
    // The first query refuses, since Seen holds only it; the second accepts, and caHide then hides
    // the form.
    Form->OnCloseQuery = [&](rtl::TObject*, bool& CanClose) { Seen.push_back("query"); CanClose = Seen.size() > 1; };
    Form->OnClose = [&](rtl::TObject*, TCloseAction& A) { Seen.push_back("close"); A = caHide; };
    Form->Show();
    SendMessageA(Form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(Form->Visible());   // refused
    SendMessageA(Form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(Form->Visible());
    EXPECT_EQ(Seen, (std::vector<std::string>{"query", "query", "close"}));
}

TEST_F(FormTest, ScreenshotOfTheSampleForm) {
    Form->Edit->SetText("sa");
    Form->Password->SetText("secret");
    Form->Memo->Lines()->SetText("Line one\r\nLine two");
    Form->Check->SetChecked(true);
    Form->Radio1->SetChecked(true);
    Form->Show();
    PumpFor(300);
    std::filesystem::create_directories("screenshots");
    ASSERT_TRUE(ui::testing::SaveWindowPng(Form->Handle(), "screenshots/sample_form.png"));
    // More than 1000 bytes shows the file holds more than an empty image.
    EXPECT_GT(std::filesystem::file_size("screenshots/sample_form.png"), 1000u);
}

} // namespace
