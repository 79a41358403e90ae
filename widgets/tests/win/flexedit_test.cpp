// widgets/tests/win/flexedit_test.cpp — the flexible edit under Wine with real keys and
// mouse: password edits, line breaks kept out of single-line edits, growing lines, the
// button, validation through the options' hook, and a form of every widget of the library.
#include "widgets/win/flexedit.h"

#include <algorithm>

#include "formtest.h"
#include "widgets/messages.h"
#include "widgets/win/combobox.h"
#include "widgets/win/listbox.h"
#include "widgets/win/statusbar.h"

using namespace widgets;
using namespace widgets::testing;

namespace {

class FlexEditTest : public WidgetFormTest {
protected:
    void SetUp() override {
        WidgetFormTest::SetUp();
        Edit = Form->Make<TO32FlexEdit>(10, 10, 185, 21);
        Edit->SetName("e_table");
        Next = Form->Make<TO32FlexEdit>(10, 120, 185, 21);
        Next->SetName("e_next");
    }
    // What the window shows in its client area, pixel by pixel.
    static std::vector<COLORREF> Capture(HWND W) {
        RECT R;
        GetClientRect(W, &R);
        HDC DC = GetDC(W);
        std::vector<COLORREF> Px;
        for (int Y = 0; Y < R.bottom; ++Y)
            for (int X = 0; X < R.right; ++X) Px.push_back(GetPixel(DC, X, Y));
        ReleaseDC(W, DC);
        return Px;
    }
    static void PutOnClipboard(HWND Owner, const std::string& S) {
        ASSERT_TRUE(OpenClipboard(Owner));
        EmptyClipboard();
        HGLOBAL G = GlobalAlloc(GMEM_MOVEABLE, S.size() + 1);
        memcpy(GlobalLock(G), S.c_str(), S.size() + 1);
        GlobalUnlock(G);
        SetClipboardData(CF_TEXT, G);
        CloseClipboard();
    }
    // Tab away from the edit: where the focus is afterwards.
    ui::TWinControl* TabAway() {
        Key(VK_TAB);
        PumpFor(50);
        return Form->ActiveControl();
    }
    TO32FlexEdit* Edit = nullptr;
    TO32FlexEdit* Next = nullptr;
};

// ---- Password and line breaks

TEST_F(FlexEditTest, APasswordEditShowsStarsAndTextHoldsWhatWasTyped) {
    Edit->SetPasswordChar('*');
    Edit->SetWantReturns(true);   // would make it multi-line, which shows text in clear
    ShowAndFocus(Edit);
    Type("secret");
    EXPECT_EQ(Edit->Text(), "secret");
    LONG Style = GetWindowLongA(Edit->Handle(), GWL_STYLE);
    EXPECT_FALSE(Style & ES_MULTILINE);
    EXPECT_TRUE(Style & ES_PASSWORD);
    EXPECT_EQ(SendMessageA(Edit->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
    EXPECT_FALSE(Edit->MultiLine());
    int Height = Edit->Height();
    Next->SetFocus();
    PumpFor(50);
    EXPECT_EQ(Edit->Height(), Height);   // no line growth

    // What is painted equals an ordinary flexible edit showing six stars, also on the
    // edit's own painting of right-aligned text while it has no focus.
    auto* Plain = Form->Make<TO32FlexEdit>(10, 10, 185, 21);
    Plain->SetText("******");
    for (ui::TAlignment A : {ui::taLeftJustify, ui::taRightJustify}) {
        SCOPED_TRACE(A);
        Edit->SetAlignment(A);
        Plain->SetAlignment(A);
        Plain->Hide();
        Edit->Show();
        PumpFor(100);
        auto Secret = Capture(Edit->Handle());
        Edit->Hide();
        Plain->Show();
        PumpFor(100);
        EXPECT_EQ(Secret, Capture(Plain->Handle()));
    }
    EXPECT_EQ(Edit->Text(), "secret");
}

struct BreakCase {
    const char* written;
    const char* held;
};

const BreakCase kBreaks[] = {
    {"a\r\nb", "a b"},
    {"a \r\nb", "a b"},      // no second blank
    {"a\r\n", "a "},
    {"\r\nb", " b"},        // the start of the text counts as a character
    {"a\rb\nc", "a b c"},
    {"a \r\n b", "a  b"},
    {"plain", "plain"},
};

TEST_F(FlexEditTest, ASingleLineEditTurnsWrittenLineBreaksIntoBlanks) {
    for (bool Shown : {false, true}) {
        if (Shown) Form->Show();
        for (const auto& c : kBreaks) {
            SCOPED_TRACE(c.written);
            Edit->SetText(c.written);
            EXPECT_EQ(Edit->Text(), c.held);
        }
    }
}

// Only a typed Return was swallowed: Ctrl+Enter and pasted text put line breaks into edits
// whose texts name files and tables.
TEST_F(FlexEditTest, CtrlEnterAndPastedLineBreaksLeaveNoLineBreak) {
    ShowAndFocus(Edit);
    Type("ab");
    Key(VK_RETURN);
    Key(VK_RETURN, true);   // Ctrl+Enter types a line feed
    Type("c");
    EXPECT_EQ(Edit->Text(), "abc");
    PutOnClipboard(Edit->Handle(), "x\r\ny\r\n");
    Key('V', true);
    EXPECT_EQ(Edit->Text(), "abcx y ");
    // A paste by message as well.
    SendMessageA(Edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(Edit->Text().find_first_of("\r\n"), std::string::npos);
    // A line break that arrives by any other way goes at once.
    SendMessageA(Edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("p\r\nq"));
    EXPECT_EQ(Edit->Text(), "p q");
}

// With OEMConvert every typed character passes through the OEM character set and back:
// one that the OEM code page lacks becomes its nearest plain character there.
TEST_F(FlexEditTest, OEMConvertTypesOnlyWhatTheOEMCharacterSetHolds) {
    Edit->SetOEMConvert(true);
    EXPECT_FALSE(Next->OEMConvert());
    ShowAndFocus(Edit);
    EXPECT_TRUE(GetWindowLongA(Edit->Handle(), GWL_STYLE) & ES_OEMCONVERT);
    // S caron, the euro sign, e acute, n tilde and x, typed as characters on the keyboard.
    const std::wstring Typed = L"\u0160\u20AC\u00E9\u00F1x";
    const auto TypeChars = [&] {
        SetForegroundWindow(Form->Handle());
        for (wchar_t Ch : Typed)
            for (DWORD Up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
                INPUT I{};
                I.type = INPUT_KEYBOARD;
                I.ki.wScan = static_cast<WORD>(Ch);
                I.ki.dwFlags = KEYEVENTF_UNICODE | Up;
                SendInput(1, &I, sizeof I);
            }
        SettleInput(100);
    };
    TypeChars();
    EXPECT_EQ(Edit->Text(), "S?\xE9\xF1x");
    Next->SetFocus();
    PumpFor(50);
    TypeChars();
    EXPECT_EQ(Next->Text(), "\x8A\x80\xE9\xF1x");
    // Turned on later, the window takes the style; the text stays as it was.
    Next->SetOEMConvert(true);
    EXPECT_TRUE(GetWindowLongA(Next->Handle(), GWL_STYLE) & ES_OEMCONVERT);
    EXPECT_EQ(Next->Text(), "\x8A\x80\xE9\xF1x");
}

TEST_F(FlexEditTest, ReturnAddsLinesOnlyWithWantReturnsAndBelowMaxLines) {
    Edit->SetWantReturns(true);
    ShowAndFocus(Edit);
    Type("1");
    Key(VK_RETURN);
    Type("2");
    Key(VK_RETURN);
    Type("3");
    Key(VK_RETURN);   // the third line is the last the edit takes
    Type("4");
    EXPECT_EQ(Edit->Text(), "1\r\n2\r\n34");
    EXPECT_EQ(Edit->Strings()->Count(), 3);
}

// ---- Lines

TEST_F(FlexEditTest, AMultiLineEditGrowsWithFocusAndHover) {
    Edit->SetWordWrap(true);
    ShowAndFocus(Next);
    PumpFor(50);
    int One = Edit->Height();
    EXPECT_EQ(Edit->CurrentLines(), 1);
    Edit->SetFocus();
    PumpFor(50);
    EXPECT_EQ(Edit->CurrentLines(), 3);
    EXPECT_GT(Edit->Height(), One * 2);
    Next->SetFocus();
    PumpFor(50);
    EXPECT_EQ(Edit->CurrentLines(), 1);
    EXPECT_EQ(Edit->Height(), One);
    // The mouse over it.
    SetForegroundWindow(Form->Handle());
    MouseTo(Edit, 5, 5, 150);
    EXPECT_EQ(Edit->CurrentLines(), 3);
    MouseTo(Form, 300, 200, 150);
    EXPECT_EQ(Edit->CurrentLines(), 1);
}

TEST_F(FlexEditTest, ASingleLineEditKeepsItsHeight) {
    Form->Show();
    PumpFor(50);
    int Height = Edit->Height();
    Edit->SetFocus();
    PumpFor(50);
    EXPECT_EQ(Edit->Height(), Height);
    EXPECT_EQ(Edit->CurrentLines(), 1);
}

TEST_F(FlexEditTest, LineCountsStayWithinMaxLines) {
    Edit->EditLines()->SetFocusedLines(5);
    EXPECT_EQ(Edit->EditLines()->FocusedLines(), 3);
    Edit->SetWantReturns(true);
    Form->Show();
    Edit->SetText("1\r\n2\r\n3");
    Edit->EditLines()->SetMaxLines(2);
    EXPECT_EQ(Edit->Text(), "1\r\n2");
}

// ---- Button

TEST_F(FlexEditTest, TheButtonSitsAtTheRightEdgeAndReportsAPopupPoint) {
    Edit->SetShowButton(true);
    std::vector<ui::TPoint> Points;
    Edit->OnButtonClick = [&](TO32CustomFlexEdit* Sender, ui::TPoint P) {
        EXPECT_EQ(Sender, Edit);
        Points.push_back(P);
    };
    Form->Show();
    PumpFor(50);
    TO32FEButton* B = Edit->Button();
    int W = GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(B->Width(), W);
    EXPECT_EQ(B->Left(), Edit->Width() - W - 4);   // Ctl3D
    EXPECT_EQ(B->Top(), 0);
    EXPECT_EQ(B->Height(), Edit->ClientHeight());
    // A click of the mouse itself.
    SetForegroundWindow(Form->Handle());
    ClickAt(B, B->Width() / 2, B->Height() / 2);
    PumpFor(50);
    ASSERT_EQ(Points.size(), 1u);
    EXPECT_EQ(Points[0].X, Edit->Left());
    EXPECT_EQ(Points[0].Y, Edit->Top() + Edit->Height());
    Edit->SetPopupAnchor(paRight);
    B->Click();
    EXPECT_EQ(Points.back().X, Edit->Left() + Edit->Width());
    Edit->SetReadOnly(true);
    EXPECT_FALSE(B->Enabled());
    Edit->SetShowButton(false);
    EXPECT_EQ(B->Width(), 0);
}

// ---- Validation

struct ExitCase {
    const char* name;
    TValidationType type;
    const char* validator;
    const char* mask;
    bool required;
    const char* bad;      // keeps the focus
    const char* good;     // lets it go
};

const ExitCase kExits[] = {
    {"or-mask", vtValidator, "TO32OrMaskValidator", "999", false, "1a", "12"},
    {"or-mask, input longer than the mask (code 0)", vtValidator, "TO32OrMaskValidator", "99", false, "123", "12"},
    {"edit mask (no code)", vtValidator, "TO32ParadoxValidator", "000\\-00;1;_", false, "123-a5", "123-45"},
    {"regular expression", vtValidator, "TO32RegExValidator", "[a-z]+\\.txt", false, "data.csv", "data.txt"},
    {"required, nothing else (no code)", vtNone, "None", "", true, "", "x"},
    {"required with a validator", vtValidator, "TO32OrMaskValidator", "999", true, "", "1"},
};

// A failed validation whose check left the code 0 answered 0, which the hook read as valid:
// the focus left an invalid field.
TEST_F(FlexEditTest, OnExitAnInvalidFieldKeepsTheFocus) {
    for (const auto& c : kExits) {
        SCOPED_TRACE(c.name);
        auto* V = Edit->Validation();
        V->SetValidationType(c.type);
        V->SetValidatorType(c.validator);
        V->SetMask(c.mask);
        V->SetInputRequired(c.required);
        V->SetBeepOnError(false);
        std::vector<rtl::Word> Codes;
        Edit->OnValidationError = [&](rtl::TObject*, rtl::Word Code, const std::string& Msg) {
            Codes.push_back(Code);
            EXPECT_EQ(Msg, "Invalid input");
        };
        ShowAndFocus(Edit);
        Edit->SetText(c.bad);
        EXPECT_EQ(TabAway(), Edit);
        EXPECT_TRUE(Edit->Focused());
        EXPECT_FALSE(V->Valid());
        EXPECT_NE(V->ErrorCode(), 0);
        EXPECT_EQ(Codes.size(), 1u);
        Edit->SetText(c.good);
        EXPECT_EQ(TabAway(), Next);
        EXPECT_TRUE(V->Valid());
        if (c.type != vtNone) {
            EXPECT_EQ(Edit->SavedText(), c.good);   // vtNone does nothing more
        }
        Edit->OnValidationError = nullptr;
    }
}

TEST_F(FlexEditTest, OnEnterNothingKeepsTheFocus) {
    auto* V = Edit->Validation();
    V->SetValidationType(vtValidator);
    V->SetValidatorType("TO32OrMaskValidator");
    V->SetMask("9");
    V->SetValidationEvent(veOnEnter);
    V->SetBeepOnError(false);
    Edit->SetText("x");
    ShowAndFocus(Next);
    Edit->SetFocus();
    PumpFor(50);
    EXPECT_FALSE(V->Valid());
    EXPECT_EQ(TabAway(), Next);
}

TEST_F(FlexEditTest, UserValidationDecides) {
    auto* V = Edit->Validation();
    V->SetValidationType(vtUser);
    V->SetBeepOnError(false);
    Edit->OnUserValidation = [](rtl::TObject* Sender, bool& Valid) {
        Valid = static_cast<TO32FlexEdit*>(Sender)->Text() == "ok";
    };
    ShowAndFocus(Edit);
    Edit->SetText("no");
    EXPECT_EQ(TabAway(), Edit);
    EXPECT_EQ(V->ErrorCode(), 1);
    Edit->SetText("ok");
    EXPECT_EQ(TabAway(), Next);
}

TEST_F(FlexEditTest, OnChangeAnInvalidKeyIsTakenBack) {
    auto* V = Edit->Validation();
    V->SetValidationType(vtValidator);
    V->SetValidatorType("TO32OrMaskValidator");
    V->SetMask("9999");
    V->SetValidationEvent(veOnChange);
    V->SetBeepOnError(false);
    ShowAndFocus(Edit);
    Type("12");
    PumpFor(50);
    Type("a");
    PumpFor(100);
    EXPECT_EQ(Edit->Text(), "12");
    Type("3");
    PumpFor(50);
    EXPECT_EQ(Edit->Text(), "123");
}

TEST_F(FlexEditTest, AnEmptyMaskAcceptsAnyTextWithoutAValidator) {
    auto* V = Edit->Validation();
    V->SetValidationType(vtValidator);
    V->SetValidatorType("TO32OrMaskValidator");
    int Made = 0;
    Edit->BeforeValidation = [&](rtl::TObject*) { ++Made; };
    Edit->SetText("anything at all");
    EXPECT_TRUE(Edit->Validate());
    EXPECT_EQ(Made, 0);
}

// The unknown class was raised inside the hook on every repaint (veOnChange), and a box
// showing it repainted the edit and raised again.
TEST_F(FlexEditTest, AnUnknownValidatorIsReportedOnceAndNeverRaisedFromTheHook) {
    for (const char* Name : {"TNoSuchValidator", "TLabel"}) {
        SCOPED_TRACE(Name);
        auto* V = Edit->Validation();
        V->SetValidationType(vtValidator);
        V->SetValidatorType(Name);   // only registered validators resolve
        EXPECT_EQ(V->ValidatorClass(), nullptr);
        V->SetMask("999");
        V->SetValidationEvent(veOnChange);
        V->SetBeepOnError(false);
        int Exceptions = 0;
        ui::Application->OnException = [&](rtl::TObject*, const std::exception&) { ++Exceptions; };
        std::vector<std::string> Reports;
        Edit->OnValidationError = [&](rtl::TObject*, rtl::Word, const std::string& Msg) { Reports.push_back(Msg); };
        ShowAndFocus(Edit);
        Type("12");
        for (int I = 0; I < 5; ++I) {
            Edit->Invalidate();
            PumpFor(30);
        }
        EXPECT_EQ(Exceptions, 0);
        ASSERT_GE(Reports.size(), 1u);
        EXPECT_EQ(Reports[0], "Error: Unknown validator Class.");
        EXPECT_EQ(std::count(Reports.begin(), Reports.end(), "Error: Unknown validator Class."), 1);
        EXPECT_FALSE(V->Valid());
        EXPECT_THROW(Edit->Validate(), rtl::Exception);   // called directly it still raises
        Edit->OnValidationError = nullptr;
        ui::Application->OnException = nullptr;
        Edit->SetText("");
    }
}

TEST_F(FlexEditTest, WithoutAnEventTheUnknownValidatorShowsOneBox) {
    auto* V = Edit->Validation();
    V->SetValidationType(vtValidator);
    V->SetValidatorType("TNoSuchValidator");
    V->SetMask("9");
    V->SetValidationEvent(veOnChange);
    V->SetBeepOnError(false);
    ShowAndFocus(Edit);
    Type("1");
    for (int I = 0; I < 5; ++I) {
        Edit->Invalidate();
        PumpFor(30);
    }
    ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(ui::MessageBoxLog()[0].Text, "Error: Unknown validator Class.");
}

TEST_F(FlexEditTest, ASecondOptionsObjectCannotAttach) {
    Form->Show();
    TFlexEditValidatorOptions Other(Next);
    // The flexible edit answers that nothing is attached to it.
    EXPECT_NO_THROW(Other.AttachTo(Edit));
    Other.Detach();
    // A control that names the object attached to it refuses a second one.
    auto* Plain = Form->Make<ui::TEdit>(10, 200, 100, 21);
    ui::TWndMethod Old = Plain->WindowProc;
    Plain->WindowProc = [&](ui::TMessage& M) {
        if (M.Msg == 0x7F11) {
            M.Result = reinterpret_cast<std::intptr_t>(static_cast<rtl::TObject*>(Next));
            return;
        }
        Old(M);
    };
    try {
        Other.AttachTo(Plain);
        FAIL() << "no exception";
    } catch (const EOvcException& E) {
        EXPECT_EQ(E.Message(), "This control is already attached to e_next");
    }
    Plain->WindowProc = Old;
}

TEST_F(FlexEditTest, TheLineListReadsAndWritesTheWindowsLines) {
    Edit->SetWantReturns(true);
    Form->Show();
    rtl::TStrings* L = Edit->Strings();
    EXPECT_EQ(L->Count(), 0);
    L->Add("one");
    L->Add("two");
    EXPECT_EQ(Edit->Text(), "one\r\ntwo");
    L->Insert(0, "zero");
    EXPECT_EQ(L->Count(), 3);
    L->Add("three");   // past the capacity (MaxLines 3): nothing
    EXPECT_EQ(L->Count(), 3);
    EXPECT_EQ(L->Strings(1), "one");
    L->SetStrings(1, "uno");
    EXPECT_EQ(Edit->Text(), "zero\r\nuno\r\ntwo");
    L->Delete(2);
    EXPECT_EQ(Edit->Text(), "zero\r\nuno");
    L->Delete(0);
    EXPECT_EQ(Edit->Text(), "uno");
    L->Clear();
    EXPECT_EQ(Edit->Text(), "");
}

TEST_F(FlexEditTest, AttachedLabelAndAbout) {
    Form->Show();
    EXPECT_THROW(Edit->AttachedLabel(), rtl::Exception);
    Edit->LabelInfo()->SetVisible(true);
    auto* L = Edit->AttachedLabel();
    EXPECT_EQ(L->Top() + L->Height(), Edit->Top());
    EXPECT_EQ(Edit->About(), "v4.01");
}

// ---- A form of every control

TEST_F(FlexEditTest, ScreenshotOfAFormWithEachControl) {
    Form->SetCaption("Widgets");
    Form->SetClientWidth(520);
    Form->SetClientHeight(330);
    Edit->SetBounds(10, 28, 220, 21);
    Edit->SetText("c:\\data\\authors.txt");
    Edit->SetShowButton(true);
    Edit->LabelInfo()->SetVisible(true);
    Edit->AttachedLabel()->SetCaption("Data file");
    Next->SetBounds(10, 78, 220, 21);
    Next->SetPasswordChar('*');
    Next->SetText("secret");
    Next->LabelInfo()->SetVisible(true);
    Next->AttachedLabel()->SetCaption("Password");
    auto* Ridge = Form->Make<TO32FlexEdit>(10, 128, 220, 21);
    Ridge->SetText("1000");
    Ridge->SetAlignment(ui::taRightJustify);
    Ridge->Borders()->SetActive(true);
    Ridge->Borders()->SetBorderStyle(bstyRidge);
    auto* Flat = Form->Make<TO32FlexEdit>(10, 168, 220, 21);
    Flat->SetText("flat border");
    Flat->Borders()->SetActive(true);
    Flat->Borders()->SetBorderStyle(bstyFlat);
    auto* Wrap = Form->Make<TO32FlexEdit>(10, 208, 220, 21);
    Wrap->SetWordWrap(true);
    Wrap->SetText("A word-wrapped edit grows to three lines while it has the focus.");
    auto* Combo = Form->Make<TOvcComboBox>(260, 28, 240, 21);
    Combo->SetName("cmb_server");
    for (const char* S : {"DSQUERY", "PRODUCTION", "REPORTS"}) Combo->Items()->Add(S);
    Combo->LabelInfo()->SetVisible(true);
    Combo->AttachedLabel()->SetCaption("Server");
    auto* List = Form->Make<TOvcComboBox>(260, 78, 240, 21);
    List->SetStyle(ocsDropDownList);
    List->SetMRUListCount(0);
    List->Items()->Add("In");
    List->Items()->Add("Out");
    List->SetItemIndex(1);
    auto* Log = Form->Make<TOvcListBox>(260, 118, 240, 160);
    Log->SetHorizontalScroll(true);
    rtl::TStringList Stops;
    Stops.Add("10");
    Log->SetTabStops(&Stops);
    Log->Items()->Add("17:20:01\tConnected to DSQUERY");
    Log->Items()->Add("17:20:05\tCopy completed. 1250 rows copied");
    auto* Bar = new TO32StatusBar(Form);
    Bar->SetParent(Form);
    Bar->Panels()->Add()->SetWidth(250);
    Bar->Panels()->Add()->SetWidth(50);
    Bar->Panels()->GetItem(0)->SetText("The data file to copy from or into");
    Bar->Panels()->GetItem(1)->SetText("1250");
    Form->Show();
    PumpFor(100);
    Wrap->SetFocus();
    Screenshot("flexedit_form");
}

} // namespace
