// Entry fields under Wine: a text field, a masked field and numeric fields on a form,
// driven by real key, mouse and clipboard messages.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "screenshot.h"
#include "ui/services.h"
#include "ui/win/forms.h"
#include "ui/win/stdctrls.h"
#include "widgets/messages.h"
#include "widgets/win/controller.h"
#include "widgets/win/numfield.h"

using namespace widgets;
using namespace ui;
using ui::testing::PumpFor;

namespace {

// A form with a text field, a masked field, a numeric field and a plain button, with a
// controller of its own that records the errors it is told about.
class TFieldForm : public TForm {
public:
    explicit TFieldForm(rtl::TComponent* AOwner) : TForm(AOwner) {
        SetCaption("Entry fields");
        SetPosition(poScreenCenter);
        SetClientWidth(330);
        SetClientHeight(150);
        Controller = new TOvcController(this);
        Controller->OnError = [this](rtl::TObject* Sender, rtl::Word Code, const std::string& Msg) {
            Errors.push_back({Sender, Code, Msg});
        };
        Label(8, 12, "&Text:");
        Text = new TOvcPictureBase(this);
        Place(Text, 8);
        Text->SetMaxLength(20);
        Label(8, 42, "&Phone:");
        Masked = new TOvcPictureBase(this);
        Place(Masked, 38);
        Masked->SetFieldType(PictureStringType);
        Masked->SetPictureMask("(999) 999-9999");
        Label(8, 72, "&Rows:");
        Number = new TOvcNumericField(this);
        Place(Number, 68);
        Button = new TButton(this);
        Button->SetParent(this);
        Button->SetBounds(90, 110, 75, 25);
        Button->SetCaption("OK");
    }
    void Label(int X, int Y, const char* Caption) {
        auto* L = new TLabel(this);
        L->SetParent(this);
        L->SetBounds(X, Y, 70, 17);
        L->SetCaption(Caption);
    }
    void Place(TOvcBaseEntryField* F, int Y) {
        F->SetParent(this);
        F->SetBounds(90, Y, 220, 24);
    }
    struct TError { rtl::TObject* Sender; rtl::Word Code; std::string Msg; };
    TOvcController* Controller;
    TOvcPictureBase* Text;
    TOvcPictureBase* Masked;
    TOvcNumericField* Number;
    TButton* Button;
    std::vector<TError> Errors;
};

std::string TrimmedText(TOvcBaseEntryField* F) { return rtl::Trim(F->EditText()); }

class EntryField : public ::testing::Test {
protected:
    void SetUp() override {
        MessageBoxLog().clear();
        Form = new TFieldForm(nullptr);
        Form->Show();
        PumpFor(50);
    }
    void TearDown() override { delete Form; }

    void Focus(TWinControl* C) {
        C->SetFocus();
        Settle();
    }
    // Lets posted messages (focus returns, error reports) run.
    static void Settle() {
        for (int I = 0; I < 5; ++I) Application->ProcessMessages();
    }
    // A key as the keyboard delivers it: key-down, the character, key-up.
    static void Key(WORD VK, char Ch = 0) {
        HWND W = GetFocus();
        PostMessageA(W, WM_KEYDOWN, VK, 1);
        if (Ch) PostMessageA(W, WM_CHAR, static_cast<unsigned char>(Ch), 1);
        PostMessageA(W, WM_KEYUP, VK, 0xC0000001);
        Settle();
    }
    static void Type(const std::string& Text) {
        for (char Ch : Text) {
            SHORT VK = VkKeyScanA(Ch);
            Key(static_cast<WORD>(VK & 0xFF), Ch);
        }
    }
    // Keys with modifiers through the system's input, so that the keyboard state holds them.
    static void Chord(std::initializer_list<WORD> Mods, WORD VK) {
        std::vector<INPUT> In;
        auto Add = [&](WORD K, DWORD Flags) {
            INPUT I{};
            I.type = INPUT_KEYBOARD;
            I.ki.wVk = K;
            I.ki.dwFlags = Flags;
            In.push_back(I);
        };
        for (WORD M : Mods) Add(M, 0);
        Add(VK, 0);
        Add(VK, KEYEVENTF_KEYUP);
        for (WORD M : Mods) Add(M, KEYEVENTF_KEYUP);
        SendInput(static_cast<UINT>(In.size()), In.data(), sizeof(INPUT));
        PumpFor(60);
    }
    static void SetClipboard(const std::string& S) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL M = GlobalAlloc(GMEM_MOVEABLE, S.size() + 1);
        std::memcpy(GlobalLock(M), S.c_str(), S.size() + 1);
        GlobalUnlock(M);
        SetClipboardData(CF_TEXT, M);
        CloseClipboard();
    }
    static std::string Clipboard() {
        std::string S;
        if (!OpenClipboard(nullptr)) return S;
        if (HANDLE H = GetClipboardData(CF_TEXT)) {
            S = static_cast<const char*>(GlobalLock(H));
            GlobalUnlock(H);
        }
        CloseClipboard();
        return S;
    }
    TFieldForm* Form = nullptr;
};

} // namespace

TEST_F(EntryField, TypingAndEditingCommands) {
    int Changes = 0;
    Form->Text->OnChange = [&](rtl::TObject*) { ++Changes; };
    Focus(Form->Text);
    EXPECT_TRUE(Form->Text->Focused());
    Type("hello");
    EXPECT_EQ(TrimmedText(Form->Text), "hello");
    EXPECT_EQ(Form->Text->CaretPos(), 5);
    EXPECT_EQ(Changes, 5);
    EXPECT_TRUE(Form->Text->Modified());
    Key(VK_LEFT);
    Key(VK_LEFT);
    Key(VK_BACK);
    EXPECT_EQ(TrimmedText(Form->Text), "helo");
    Key(VK_HOME);
    Key(VK_DELETE);
    EXPECT_EQ(TrimmedText(Form->Text), "elo");
    Type("H");
    EXPECT_EQ(TrimmedText(Form->Text), "Helo");
    Key(VK_INSERT);   // overwrite
    EXPECT_FALSE(Form->Text->InsertMode());
    Type("J");
    EXPECT_EQ(TrimmedText(Form->Text), "HJlo");
    Key(VK_END);
    EXPECT_EQ(Form->Text->CaretPos(), 4);
    EXPECT_EQ(Form->Text->AsString().substr(0, 4), "HJlo");
}

TEST_F(EntryField, SelectionMessagesAndKeys) {
    Focus(Form->Text);
    Type("abcdefgh");
    Form->Text->Perform(EM_SETSEL, 0, static_cast<std::intptr_t>(0xFFFF0000u));   // 0..$FFFF: all
    EXPECT_EQ(Form->Text->SelectionStart(), 0);
    EXPECT_EQ(Form->Text->SelectionEnd(), 20);   // clamped to the text
    Form->Text->Perform(EM_SETSEL, 0, MAKELPARAM(5, 2));   // start after end: unchanged
    EXPECT_EQ(Form->Text->SelectionEnd(), 20);
    Form->Text->Perform(EM_SETSEL, 0, MAKELPARAM(2, 4));
    DWORD S = 0, E = 0;
    Form->Text->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    EXPECT_EQ(S, 2u);
    EXPECT_EQ(E, 4u);
    Type("X");   // replaces the selection
    EXPECT_EQ(TrimmedText(Form->Text), "abXefgh");
    Key(VK_HOME);
    Chord({VK_SHIFT}, VK_END);
    EXPECT_EQ(Form->Text->SelectionStart(), 0);
    EXPECT_EQ(Form->Text->SelectionEnd(), 7);
    Key(VK_DELETE);
    EXPECT_EQ(TrimmedText(Form->Text), "");
}

TEST_F(EntryField, UndoRestoresTheTextOfFocusEntry) {
    Focus(Form->Button);
    Form->Text->SetAsString("before");
    Focus(Form->Text);
    Type("XY");
    EXPECT_NE(TrimmedText(Form->Text), "before");
    Chord({VK_CONTROL}, 'Z');   // Ctrl+Z: undo is restore
    EXPECT_EQ(TrimmedText(Form->Text), "before");
    EXPECT_FALSE(Form->Text->Modified());
}

TEST_F(EntryField, ClipboardCopyAndPasteWithALineBreak) {
    Form->Text->SetAsString("copy me");
    Focus(Form->Text);
    Form->Text->Perform(EM_SETSEL, 0, MAKELPARAM(0, 4));
    Form->Text->Perform(WM_COPY);
    EXPECT_EQ(Clipboard(), "copy");
    Form->Text->Perform(WM_CUT);
    EXPECT_EQ(TrimmedText(Form->Text), "me");

    SetClipboard("ab\r\ncd");
    Key(VK_END);
    Form->Text->Perform(WM_PASTE);
    EXPECT_EQ(TrimmedText(Form->Text), "meabcd");   // one line: the break does not enter
    Chord({VK_CONTROL}, 'V');
    EXPECT_EQ(TrimmedText(Form->Text), "meabcdabcd");

    // A numeric field takes the digits of a pasted number.
    SetClipboard("-12\r\n");
    Focus(Form->Number);
    Form->Number->Perform(WM_PASTE);
    EXPECT_EQ(Form->Number->AsInteger(), -12);
}

TEST_F(EntryField, MaskedFieldRefusesWhatItsMaskForbids) {
    Focus(Form->Masked);
    EXPECT_EQ(Form->Masked->CaretPos(), 1);   // the first editable position
    Type("55a5x12");
    EXPECT_EQ(Form->Masked->EditText(), "(555) 12 -    ");
    EXPECT_EQ(Form->Masked->GetStrippedText(), "55512     ");
    Type("34567");
    EXPECT_EQ(Form->Masked->EditText(), "(555) 123-4567");
    Key(VK_LEFT);
    Key(VK_LEFT);
    Key(VK_LEFT);
    Key(VK_LEFT);
    Key(VK_LEFT);
    EXPECT_EQ(Form->Masked->CaretPos(), 8);   // over the '-' literal
}

TEST_F(EntryField, ValidationOnExitKeepsTheFocusAndReportsThroughTheController) {
    Form->Number->SetRangeLo("0");
    Form->Number->SetRangeHi("100");
    Focus(Form->Number);
    Type("500");
    Focus(Form->Button);   // try to leave
    Settle();
    EXPECT_TRUE(Form->Number->Focused());
    ASSERT_EQ(Form->Errors.size(), 1u);
    EXPECT_EQ(Form->Errors[0].Sender, Form->Number);
    EXPECT_EQ(Form->Errors[0].Code, oeRangeError);
    EXPECT_EQ(Form->Errors[0].Msg, "Value is not within required range");
    EXPECT_EQ(Form->Number->LastError(), oeRangeError);
    EXPECT_EQ(Form->Number->AsInteger(), 0);

    // Mended, the field lets the focus go.
    Key(VK_BACK);
    Focus(Form->Button);
    Settle();
    EXPECT_TRUE(Form->Button->Focused());
    EXPECT_EQ(Form->Number->AsInteger(), 50);
    EXPECT_EQ(Form->Errors.size(), 1u);
}

TEST_F(EntryField, RequiredFieldAndSoftValidation) {
    Form->Text->SetOptions(Form->Text->Options() + efoInputRequired);
    Focus(Form->Text);
    Focus(Form->Button);
    Settle();
    EXPECT_TRUE(Form->Text->Focused());
    ASSERT_EQ(Form->Errors.size(), 1u);
    EXPECT_EQ(Form->Errors[0].Msg, "A value is required in this field");

    Form->Errors.clear();
    Form->Text->SetOptions(Form->Text->Options() + efoSoftValidation);
    Focus(Form->Button);
    Settle();
    EXPECT_TRUE(Form->Button->Focused());   // may be left
    EXPECT_TRUE(Form->Errors.empty());
    EXPECT_FALSE(Form->Text->IsValid());
}

TEST_F(EntryField, AFieldPassedThroughWhileAnotherIsInErrorStartsNoEdit) {
    std::vector<std::pair<std::string, rtl::TObject*>> Notes;
    Form->Controller->OnPreEdit = [&](rtl::TObject* Sender, TWinControl*) { Notes.push_back({"pre", Sender}); };
    Form->Controller->OnPostEdit = [&](rtl::TObject* Sender, TWinControl*) { Notes.push_back({"post", Sender}); };
    Form->Text->SetOptions(Form->Text->Options() + efoInputRequired);
    Focus(Form->Text);
    Notes.clear();
    Focus(Form->Masked);   // the required field is empty: the focus comes back
    Settle();
    EXPECT_TRUE(Form->Text->Focused());
    ASSERT_EQ(Form->Errors.size(), 1u);
    for (const auto& N : Notes) EXPECT_NE(N.second, Form->Masked) << N.first;
    EXPECT_FALSE(Form->Masked->Modified());
}

TEST_F(EntryField, SwitchingToAnotherWindowNeitherValidatesNorForgetsTheEdit) {
    Form->Number->SetRangeHi("100");
    Focus(Form->Number);
    Type("500");   // invalid, but the user only looks at another window
    Form->Number->Perform(EM_SETSEL, 0, static_cast<std::intptr_t>(0xFFFF0000u));
    TForm Other(nullptr);
    Other.SetBounds(10, 10, 200, 100);
    auto* Button = new TButton(&Other);
    Button->SetParent(&Other);
    Other.Show();
    Button->SetFocus();
    Settle();
    EXPECT_TRUE(Button->Focused());
    EXPECT_TRUE(Form->Errors.empty());
    Other.Hide();
    Form->Show();
    Focus(Form->Number);
    EXPECT_TRUE(Form->Number->Modified());
    EXPECT_EQ(rtl::Trim(Form->Number->EditText()), "500");
    EXPECT_EQ(Form->Number->SelectionLength(), 11);
}

TEST_F(EntryField, AfterEnterAndAfterExitFollowTheFocus) {
    std::vector<std::string> Events;
    Focus(Form->Button);
    Form->Text->AfterEnter = [&](rtl::TObject*) { Events.push_back("enter"); };
    Form->Text->AfterExit = [&](rtl::TObject*) { Events.push_back("exit"); };
    Focus(Form->Text);
    Focus(Form->Button);
    EXPECT_EQ(Events, (std::vector<std::string>{"enter", "exit"}));
}

TEST_F(EntryField, AsIntegerComparesTheDataTypeCode) {
    Form->Number->SetAsInteger(42);   // a numeric field's LongInt is $84
    EXPECT_EQ(Form->Number->TOvcBaseEntryField::DataType(), 0x84);
    EXPECT_EQ(Form->Number->AsInteger(), 42);
    Form->Masked->SetFieldType(0x80);   // the numeric mark on a String
    EXPECT_THROW(Form->Masked->AsInteger(), EInvalidDataType);
    EXPECT_THROW(Form->Text->AsInteger(), EInvalidDataType);
}

TEST_F(EntryField, LongIntFieldTakesBothEndsAndRefusesElevenNines) {
    struct Case { const char* Keys; rtl::Word Error; rtl::Integer Value; };
    static const Case kCases[] = {
        {"2147483647", 0, 2147483647},
        {"-2147483648", 0, -2147483647 - 1},
        {"99999999999", oeInvalidNumber, 0},   // used to wrap into the range
        {"2147483648", oeInvalidNumber, 0},
    };
    Focus(Form->Number);
    for (const auto& C : kCases) {
        SCOPED_TRACE(C.Keys);
        Form->Number->SetAsInteger(0);   // selected: the next digit starts afresh
        Type(std::string(C.Keys).substr(C.Keys[0] == '-' ? 1 : 0));
        if (C.Keys[0] == '-') Type("-");
        EXPECT_EQ(Form->Number->ValidateField(), C.Error);
        EXPECT_EQ(Form->Number->AsInteger(), C.Value);
    }
}

TEST_F(EntryField, NumericFieldOfEachTypeAtItsRangeEnds) {
    struct Case { TNumericDataType Type; const char* Mask; long double Lo, Hi; const char* LoText; const char* HiText; };
    static const Case kCases[] = {
        {nftLongInt, "iiiiiiiiiii", -2147483648.0L, 2147483647.0L, "-2147483648", "2147483647"},
        {nftWord, "99999", 0, 65535, "0", "65535"},
        {nftInteger, "iiiiii", -32768, 32767, "-32768", "32767"},
        {nftByte, "999", 0, 255, "0", "255"},
        {nftShortInt, "iiii", -128, 127, "-128", "127"},
        {nftReal, "##########", -1.7E38L, 1.7E38L, "", ""},
        {nftExtended, "##########", -1.1E4932L, 1.1E4932L, "", ""},
        {nftDouble, "##########", -1.7E308L, 1.7E308L, "", ""},
        {nftSingle, "##########", -3.4E38L, 3.4E38L, "", ""},
        {nftComp, "iiiiiiiiii", -9.2E18L, 9.2E18L, "", ""},
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(C.Mask);
        TOvcNumericField* F = Form->Number;
        F->SetDataType(C.Type);
        EXPECT_EQ(F->PictureMask(), C.Mask);
        EXPECT_EQ(F->DataType(), C.Type);
        EXPECT_EQ(DataTypeCode(F->TOvcBaseEntryField::DataType()), dtLongInt + static_cast<int>(C.Type));
        TEfValue Lo = F->RangeLoValue(), Hi = F->RangeHiValue();
        // Real keeps its range as a double, the others as extended.
        long double Want = C.Type == nftReal ? static_cast<double>(C.Lo) : C.Lo;
        EXPECT_TRUE(ValueAsFloat(F->TOvcBaseEntryField::DataType(), Lo) == Want);
        Want = C.Type == nftReal ? static_cast<double>(C.Hi) : C.Hi;
        EXPECT_TRUE(ValueAsFloat(F->TOvcBaseEntryField::DataType(), Hi) == Want);
        if (*C.LoText) {
            // The integer types take both ends as values, and nothing beyond.
            F->SetAsInteger(static_cast<rtl::Integer>(C.Lo));
            EXPECT_EQ(rtl::Trim(F->EditText()), C.LoText);
            EXPECT_EQ(F->AsInteger(), static_cast<rtl::Integer>(C.Lo));
            F->SetAsInteger(static_cast<rtl::Integer>(C.Hi));
            EXPECT_EQ(rtl::Trim(F->EditText()), C.HiText);
            EXPECT_EQ(F->AsInteger(), static_cast<rtl::Integer>(C.Hi));
            if (C.Type != nftLongInt) {
                F->SetRangeHi(rtl::IntToStr(static_cast<rtl::Int64>(C.Hi) - 1));
                EXPECT_EQ(F->ValidateField(), oeRangeError);
                F->SetRangeHi(C.HiText);
            }
        } else {
            // Decimals come from the mask; Comp holds whole numbers.
            if (C.Type != nftComp) F->SetPictureMask("######.##");
            F->SetAsFloat(12.75);
            EXPECT_DOUBLE_EQ(static_cast<double>(F->AsFloat()), C.Type == nftComp ? 13.0 : 12.75);
        }
    }
    // Byte: the fourth digit is refused.
    Form->Number->SetDataType(nftByte);
    Focus(Form->Number);
    Type("1234");
    EXPECT_EQ(rtl::Trim(Form->Number->EditText()), "123");
}

// Every integer width at and past its ends through each setter: a value the type cannot
// hold is refused with the type's range error, and the field keeps the value it had. A
// Byte field used to take 300 as 44, Word and SmallInt 70,000 as 4,464, and SetAsFloat
// cut any number to 64 bits.
TEST_F(EntryField, IntegerWidthsRefuseValuesOutsideThemThroughEverySetter) {
    struct Case { TNumericDataType Type; rtl::Int64 Lo, Hi; };
    static const Case kCases[] = {
        {nftLongInt, -2147483648LL, 2147483647LL},
        {nftWord, 0, 65535},
        {nftInteger, -32768, 32767},
        {nftByte, 0, 255},
        {nftShortInt, -128, 127},
    };
    TOvcNumericField* F = Form->Number;
    for (const auto& C : kCases) {
        F->SetDataType(C.Type);
        SCOPED_TRACE(F->PictureMask());
        const std::string RangeError = EInvalidRangeValue(F->TOvcBaseEntryField::DataType()).Message();
        for (rtl::Int64 X : {C.Lo, C.Hi}) {
            SCOPED_TRACE(X);
            F->SetAsInteger(static_cast<rtl::Integer>(X));
            EXPECT_EQ(F->AsInteger(), X);
            F->SetAsInteger(7);
            F->SetAsFloat(static_cast<long double>(X));
            EXPECT_EQ(F->AsInteger(), X);
            F->SetAsInteger(7);
            F->SetAsString(rtl::IntToStr(X));
            EXPECT_EQ(F->AsInteger(), X);
            EXPECT_EQ(TrimmedText(F), rtl::IntToStr(X));
        }
        auto Refused = [&](auto Set, const std::string& What) {
            SCOPED_TRACE(What);
            F->SetAsInteger(7);
            try {
                Set();
                ADD_FAILURE() << "taken";
            } catch (const EInvalidRangeValue& E) {
                EXPECT_EQ(E.Message(), RangeError);
            }
            EXPECT_EQ(F->AsInteger(), 7);
            EXPECT_EQ(TrimmedText(F), "7");
        };
        for (rtl::Int64 X : {C.Lo - 1, C.Hi + 1, rtl::Int64(300), rtl::Int64(70000), rtl::Int64(-70000),
                             rtl::Int64(99999999999)}) {
            if (X >= C.Lo && X <= C.Hi) continue;
            const std::string Text = rtl::IntToStr(X);
            if (X >= INT32_MIN && X <= INT32_MAX)
                Refused([&] { F->SetAsInteger(static_cast<rtl::Integer>(X)); }, "SetAsInteger " + Text);
            Refused([&] { F->SetAsFloat(static_cast<long double>(X)); }, "SetAsFloat " + Text);
            Refused([&] { F->SetAsString(Text); }, "SetAsString " + Text);
        }
        Refused([&] { F->SetAsFloat(1e30L); }, "SetAsFloat 1e30");
        Refused([&] { F->SetAsFloat(std::numeric_limits<long double>::quiet_NaN()); }, "SetAsFloat NaN");
        Refused([&] { F->SetAsFloat(-std::numeric_limits<long double>::infinity()); }, "SetAsFloat -inf");
    }
    // The floating types keep to their own magnitudes too.
    F->SetDataType(nftSingle);
    F->SetAsFloat(25);
    EXPECT_THROW(F->SetAsFloat(1e39L), EInvalidRangeValue);
    EXPECT_DOUBLE_EQ(static_cast<double>(F->AsFloat()), 25);
    // Text that is no number is the type's other error.
    F->SetDataType(nftByte);
    try {
        F->SetAsString("1x");
        ADD_FAILURE() << "taken";
    } catch (const EInvalidRangeValue&) {
        ADD_FAILURE() << "a range error for text that is no number";
    } catch (const EEntryFieldError& E) {
        EXPECT_EQ(E.Message(), "Value is not valid for this field type");
    }
}

// The arrow keys step an integer field up to its ends and no further, and the increment
// wraps from one end to the other, for every width. A step wider than the type's whole
// range reaches its end: a step of 1e30 used to be cut to a 64-bit integer, which made a
// step up land on the low end.
TEST_F(EntryField, StepsStopAtTheEndsOfEveryIntegerWidth) {
    struct Case { TNumericDataType Type; rtl::Integer Lo, Hi; };
    static const Case kCases[] = {
        {nftLongInt, INT32_MIN, INT32_MAX},
        {nftWord, 0, 65535},
        {nftInteger, -32768, 32767},
        {nftByte, 0, 255},
        {nftShortInt, -128, 127},
    };
    TOvcNumericField* F = Form->Number;
    F->SetOptions(F->Options() + efoArrowIncDec);
    Focus(F);
    for (const auto& C : kCases) {
        F->SetDataType(C.Type);
        SCOPED_TRACE(F->PictureMask());
        F->SetAsInteger(C.Hi - 1);
        Key(VK_UP);
        EXPECT_EQ(F->AsInteger(), C.Hi);
        Key(VK_UP);
        EXPECT_EQ(F->AsInteger(), C.Hi);
        EXPECT_EQ(TrimmedText(F), rtl::IntToStr(C.Hi));
        F->SetAsInteger(C.Lo + 1);
        Key(VK_DOWN);
        EXPECT_EQ(F->AsInteger(), C.Lo);
        Key(VK_DOWN);
        EXPECT_EQ(F->AsInteger(), C.Lo);
        EXPECT_EQ(TrimmedText(F), rtl::IntToStr(C.Lo));
        // The increment and decrement wrap from one end to the other.
        F->DecreaseValue(true, 1.0);
        EXPECT_EQ(F->AsInteger(), C.Hi);
        F->IncreaseValue(true, 1.0);
        EXPECT_EQ(F->AsInteger(), C.Lo);
        // Steps of any size end at the ends.
        for (double Delta : {1e30, 1e10, 65536.0 * 65536.0}) {
            SCOPED_TRACE(Delta);
            F->SetAsInteger(0);
            F->IncreaseValue(false, Delta);
            EXPECT_EQ(F->AsInteger(), C.Hi);
            F->SetAsInteger(0);
            F->DecreaseValue(false, Delta);
            EXPECT_EQ(F->AsInteger(), C.Lo);
        }
    }
}

namespace {

// A number in the width a numeric type hands to SetValue.
std::array<unsigned char, 10> RawValue(TNumericDataType Type, long double X) {
    std::array<unsigned char, 10> B{};
    auto Put = [&B](auto V) { std::memcpy(B.data(), &V, sizeof V); };
    switch (Type) {
    case nftLongInt: Put(static_cast<std::int32_t>(X)); break;
    case nftWord: Put(static_cast<std::uint16_t>(X)); break;
    case nftInteger: Put(static_cast<std::int16_t>(X)); break;
    case nftByte: Put(static_cast<std::uint8_t>(X)); break;
    case nftShortInt: Put(static_cast<std::int8_t>(X)); break;
    case nftReal: case nftDouble: Put(static_cast<double>(X)); break;
    case nftSingle: Put(static_cast<float>(X)); break;
    case nftComp: Put(static_cast<std::int64_t>(X)); break;
    case nftExtended: std::memcpy(B.data(), &X, 10); break;
    }
    return B;
}

} // namespace

// A numeric field keeps a value only when its picture shows it whole, sign included: a
// wider one is refused with the type's range error through every setter, and the field
// keeps what it had. Lo and Hi are the widest values the picture shows, where a step
// stops. The picture used to keep only the digits it had room for: -12345678901 read
// back as 2345678901 and validated, 1e15 in a Comp field and 1e309 in an Extended one
// read 0, "iiii" took 12345 as 2345 and -1000 as 1000, "999" took 12345 as 345, and
// stepping a Double field to its end left 4502773119.
TEST_F(EntryField, ValuesWiderThanThePictureAreRefusedAndStepsStopAtItsEnds) {
    struct Case { TNumericDataType Type; const char* Mask; const char* Wide; const char* Lo; const char* Hi; };
    static const Case kCases[] = {
        {nftDouble, "##########", "-12345678901", "-999999999", "9999999999"},
        {nftDouble, "##########", "12345678901", "-999999999", "9999999999"},
        {nftDouble, "##########", "1e15", "-999999999", "9999999999"},
        {nftDouble, "##########", "-1000000000", "-999999999", "9999999999"},   // the sign needs a place
        {nftDouble, "##########", "9999999999.7", "-999999999", "9999999999"},  // rounds up to 11 digits
        {nftReal, "##########", "-12345678901", "-999999999", "9999999999"},
        {nftExtended, "##########", "-12345678901", "-999999999", "9999999999"},
        {nftExtended, "##########", "1e309", "-999999999", "9999999999"},
        {nftSingle, "######", "-1000000", "-99999", "999999"},
        {nftComp, "iiiiiiiiii", "-12345678901", "-999999999", "9999999999"},
        {nftComp, "iiiiiiiiii", "1e15", "-999999999", "9999999999"},
        {nftLongInt, "iiii", "12345", "-999", "9999"},
        {nftLongInt, "iiii", "-1000", "-999", "9999"},
        {nftWord, "999", "12345", "0", "999"},
        {nftWord, "999", "1000", "0", "999"},
        {nftDouble, "####.##", "12345", "-999.99", "9999.99"},
        {nftDouble, "####.##", "-1000", "-999.99", "9999.99"},
    };
    TOvcNumericField* F = Form->Number;
    F->SetOptions(F->Options() + efoArrowIncDec);
    for (const auto& C : kCases) {
        SCOPED_TRACE(std::string(C.Mask) + " " + C.Wide + " type " + std::to_string(int(C.Type)));
        F->SetDataType(C.Type);
        F->SetPictureMask(C.Mask);
        const long double Wide = std::strtold(C.Wide, nullptr);
        const bool Whole = C.Type <= nftShortInt;
        const std::string RangeError = EInvalidRangeValue(F->TOvcBaseEntryField::DataType()).Message();

        // The widest values the picture shows are taken by every setter.
        for (const char* End : {C.Lo, C.Hi}) {
            SCOPED_TRACE(End);
            const long double X = std::strtold(End, nullptr);
            F->SetAsString(End);
            EXPECT_EQ(TrimmedText(F), End);
            F->SetAsString("0");
            F->SetAsFloat(X);
            EXPECT_EQ(TrimmedText(F), End);
            EXPECT_DOUBLE_EQ(static_cast<double>(F->AsFloat()), static_cast<double>(X));
            if (Whole) {
                F->SetAsInteger(static_cast<rtl::Integer>(X));
                EXPECT_EQ(F->AsInteger(), static_cast<rtl::Integer>(X));
            }
        }

        // A wider one is refused by each of them; the field keeps its value and is valid.
        F->SetAsString("7");
        const std::string Before = F->EditText();
        auto Refused = [&](auto Set, const char* What) {
            SCOPED_TRACE(What);
            try {
                Set();
                ADD_FAILURE() << "taken as \"" << F->EditText() << "\"";
            } catch (const EInvalidRangeValue& E) {
                EXPECT_EQ(E.Message(), RangeError);
            }
            EXPECT_EQ(F->EditText(), Before);
            EXPECT_EQ(F->ValidateField(), 0);
            EXPECT_DOUBLE_EQ(static_cast<double>(F->AsFloat()), 7.0);
        };
        Refused([&] { F->SetAsString(C.Wide); }, "SetAsString");
        Refused([&] { F->SetAsFloat(Wide); }, "SetAsFloat");
        if (Whole && std::fabs(Wide) < 2147483648.0L)
            Refused([&] { F->SetAsInteger(static_cast<rtl::Integer>(Wide)); }, "SetAsInteger");
        if (C.Type != nftWord || Wide <= 65535) {
            auto Raw = RawValue(C.Type, Wide);
            Refused([&] { F->SetValue(Raw.data()); }, "SetValue");
        }

        // Steps stop at the picture's ends, and the increment wraps between them.
        Focus(F);
        F->SetAsString(C.Hi);
        Key(VK_UP);
        EXPECT_EQ(TrimmedText(F), C.Hi);
        F->IncreaseValue(false, 1e30);
        EXPECT_EQ(TrimmedText(F), C.Hi);
        F->IncreaseValue(true, 1.0);
        EXPECT_EQ(TrimmedText(F), C.Lo);
        Key(VK_DOWN);
        EXPECT_EQ(TrimmedText(F), C.Lo);
        F->SetAsString("1");
        F->DecreaseValue(false, 1e30);
        EXPECT_EQ(TrimmedText(F), C.Lo);
        F->SetAsString("1");
        F->IncreaseValue(false, 1e30);
        EXPECT_EQ(TrimmedText(F), C.Hi);
        EXPECT_EQ(F->ValidateField(), 0);
        Focus(Form->Button);
    }

    // The Double field stepped up from its starting value ends at the picture's end.
    F->SetDataType(nftLongInt);
    F->SetDataType(nftDouble);
    EXPECT_EQ(F->PictureMask(), "##########");
    Focus(F);
    F->IncreaseValue(false, 1.7e308);
    EXPECT_EQ(TrimmedText(F), "9999999999");

    // A parenthesis or a sign position takes no place among the digits; such a field
    // used to read every value it showed as no number.
    struct SignCase { const char* Mask; const char* LoShown; const char* HiShown; };
    static const SignCase kSigns[] = {{"iiiip", "(999)", "9999 "}, {"iiiig", " 999-", "9999 "}};
    F->SetDataType(nftLongInt);
    for (const auto& C : kSigns) {
        SCOPED_TRACE(C.Mask);
        F->SetPictureMask(C.Mask);
        F->SetAsInteger(-999);
        EXPECT_EQ(F->GetDisplayString(), C.LoShown);
        EXPECT_EQ(F->AsInteger(), -999);
        F->SetAsInteger(9999);
        EXPECT_EQ(F->GetDisplayString(), C.HiShown);
        EXPECT_EQ(F->AsInteger(), 9999);
        EXPECT_EQ(F->ValidateField(), 0);
        EXPECT_THROW(F->SetAsInteger(-1000), EInvalidRangeValue);
        EXPECT_THROW(F->SetAsInteger(10000), EInvalidRangeValue);
        EXPECT_EQ(F->AsInteger(), 9999);
    }

    // A picture field of a numeric type keeps to its picture too, and hands its value
    // over in the type's width: a Double field used to read the 8 bytes it was given as
    // a 10-byte extended, and took every value as 0.00.
    struct PictureCase { Byte Code; const char* Mask; const char* Good; const char* Shown; const char* Wide; };
    static const PictureCase kPictures[] = {
        {dtWord, "999", "999", "999", "12345"},
        {dtLongInt, "iiii", "-999", "-999", "-1000"},
        {dtDouble, "####.##", "12.5", "12.50", "12345"},
        {dtDouble, "####.##", "-999.99", "-999.99", "-1000"},
        {dtSingle, "######", "-99999", "-99999", "1000000"},
        {dtComp, "iiiiiiiiii", "-999999999", "-999999999", "1e15"},
    };
    TOvcPictureBase* P = Form->Masked;
    for (const auto& C : kPictures) {
        SCOPED_TRACE(std::string(C.Mask) + " " + C.Good);
        P->SetFieldType(C.Code);
        P->SetPictureMask(C.Mask);
        const auto Type = static_cast<TNumericDataType>(C.Code - dtLongInt);
        P->SetAsString(C.Good);
        EXPECT_EQ(TrimmedText(P), C.Shown);
        std::array<unsigned char, 10> Got{};
        EXPECT_EQ(P->GetValue(Got.data()), 0);
        EXPECT_EQ(Got, RawValue(Type, std::strtold(C.Good, nullptr)));
        auto Wide = RawValue(Type, std::strtold(C.Wide, nullptr));
        EXPECT_THROW(P->SetAsString(C.Wide), EInvalidRangeValue);
        EXPECT_THROW(P->SetValue(Wide.data()), EInvalidRangeValue);
        if (C.Code <= dtShortInt) {
            EXPECT_THROW(P->SetAsInteger(static_cast<rtl::Integer>(std::strtold(C.Wide, nullptr))), EInvalidRangeValue);
        }
        EXPECT_EQ(TrimmedText(P), C.Shown);
        EXPECT_EQ(P->ValidateField(), 0);
    }
}

// While a picture with a floating currency or thousands separators is edited, the field
// holds only the sign, digits and decimal point; leaving it merges them back in.
TEST_F(EntryField, CurrencyAndSeparatorsLeaveThePictureWhileItIsEdited) {
    struct KeepIntl {
        TOvcIntlSup& Intl = OvcIntlSup();
        const TOvcIntlSup Saved = Intl;
        ~KeepIntl() { Intl = Saved; }
    } Keep;
    Keep.Intl.CurrencyLtStr = "$";
    // Right: how many times the caret moves right from the first digit position before typing.
    struct Case { const char* Mask; char Comma, Decimal; const char* Value; const char* Shown; const char* Editing;
                  int Right; const char* Typed; const char* Edited; const char* After; };
    static const Case kCases[] = {
        {"$#,###.##", ',', '.', "1234.5", "$1,234.50", "  1234.50", 0, "9876", "  9876.50", "$9,876.50"},
        {"$#,###.##", '.', ',', "1234.5", "$1.234,50", "  1234,50", 0, "9876", "  9876,50", "$9.876,50"},
        {"$#,###.##", ',', '.', "-12.3", "  -$12.30", "   -12.30", 2, "4", "   -42.30", "  -$42.30"},
        {"#,###.##", ',', '.', "1234.5", "1,234.50", " 1234.50", 0, "98", " 9834.50", "9,834.50"},
        {"#,###.##", '.', ',', "1234.5", "1.234,50", " 1234,50", 0, "98", " 9834,50", "9.834,50"},
    };
    auto* F = new TOvcPictureBase(Form);
    F->SetParent(Form);
    F->SetBounds(90, 98, 220, 24);   // after the button in the tab order
    Form->Button->SetTop(124);
    F->SetFieldType(PictureStringType);
    for (const auto& C : kCases) {
        SCOPED_TRACE(std::string(C.Mask) + " " + C.Value + " " + C.Comma);
        Keep.Intl.CommaChar = C.Comma;
        Keep.Intl.DecimalChar = C.Decimal;
        F->SetPictureMask(C.Mask);
        F->SetAsString(C.Value);
        EXPECT_EQ(F->EditText(), C.Shown);
        Focus(Form->Button);
        Key(VK_TAB);
        ASSERT_TRUE(F->Focused());
        EXPECT_EQ(F->EditText(), C.Editing);
        // Home goes to the first digit position; the floating positions take no caret.
        Key(VK_HOME);
        EXPECT_EQ(F->CaretPos(), F->FirstEditPosition());
        for (int I = 0; I < C.Right; ++I) Key(VK_RIGHT);
        Key(VK_INSERT);   // overwrite the digits
        Type(C.Typed);
        Key(VK_INSERT);
        EXPECT_EQ(F->EditText(), C.Edited);
        if (&C == &kCases[0]) {
            std::filesystem::create_directories("screenshots");
            EXPECT_TRUE(ui::testing::SaveWindowPng(Form->Handle(), "screenshots/efield_currency_editing.png"));
        }
        Key(VK_TAB);
        ASSERT_FALSE(F->Focused());
        EXPECT_EQ(F->EditText(), C.After);
        EXPECT_EQ(F->GetDisplayString(), C.After);
    }
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(ui::testing::SaveWindowPng(Form->Handle(), "screenshots/efield_currency_left.png"));
}

TEST_F(EntryField, ScreenshotsOfNormalFocusedAndErrorColours) {
    std::filesystem::create_directories("screenshots");
    Form->Text->SetAsString("Plain text");
    Form->Masked->SetAsString("5551234567");
    Form->Number->SetAsInteger(1000);
    Focus(Form->Button);
    PumpFor(100);
    EXPECT_TRUE(ui::testing::SaveWindowPng(Form->Handle(), "screenshots/efield_normal.png"));

    Focus(Form->Text);
    Form->Text->Perform(EM_SETSEL, 0, MAKELPARAM(0, 5));
    Form->Text->Invalidate();
    PumpFor(100);
    EXPECT_TRUE(ui::testing::SaveWindowPng(Form->Handle(), "screenshots/efield_focused.png"));

    // A field in error under soft validation shows the error colours.
    Form->Number->SetOptions(Form->Number->Options() + efoSoftValidation);
    Form->Number->SetRangeHi("100");
    Focus(Form->Number);
    Focus(Form->Button);
    PumpFor(100);
    EXPECT_FALSE(Form->Number->IsValid());
    EXPECT_TRUE(ui::testing::SaveWindowPng(Form->Handle(), "screenshots/efield_error.png"));
}

namespace {
// Picks "Select &All" in the menu that the field tracks: its accelerator, typed while the
// menu's own loop runs.
void CALLBACK PickSelectAll(HWND Wnd, UINT, UINT_PTR Id, DWORD) {
    KillTimer(Wnd, Id);
    INPUT In[2]{};
    In[0].type = In[1].type = INPUT_KEYBOARD;
    In[0].ki.wVk = In[1].ki.wVk = 'A';
    In[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, In, sizeof(INPUT));
}
} // namespace

TEST_F(EntryField, ContextMenuRunsTheChosenCommand) {
    Form->Text->SetAsString("menu text");
    Focus(Form->Text);
    SetForegroundWindow(Form->Handle());
    Form->Text->Perform(EM_SETSEL, 0, MAKELPARAM(2, 4));
    PumpFor(50);
    SetTimer(Form->Handle(), 77, 150, PickSelectAll);
    Form->Text->Perform(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));   // returns when the menu closed
    Settle();
    EXPECT_EQ(Form->Text->SelectionStart(), 0);
    EXPECT_EQ(Form->Text->SelectionEnd(), 20);
}

namespace {
// The first client column (from the left) in which a pixel of Color shows, or -1.
int FirstColumnOf(TWinControl* C, COLORREF Color) {
    C->Repaint();
    RECT R;
    GetClientRect(C->Handle(), &R);
    HDC DC = GetDC(C->Handle());
    HDC Mem = CreateCompatibleDC(DC);
    HBITMAP Bmp = CreateCompatibleBitmap(DC, R.right, R.bottom);
    HGDIOBJ Old = SelectObject(Mem, Bmp);
    BitBlt(Mem, 0, 0, R.right, R.bottom, DC, 0, 0, SRCCOPY);
    int Found = -1;
    for (int X = 0; X < R.right && Found < 0; ++X)
        for (int Y = 0; Y < R.bottom; ++Y)
            if (GetPixel(Mem, X, Y) == Color) {
                Found = X;
                break;
            }
    SelectObject(Mem, Old);
    DeleteObject(Bmp);
    DeleteDC(Mem);
    ReleaseDC(C->Handle(), DC);
    return Found;
}
} // namespace

TEST_F(EntryField, RightAlignedTextAndItsOverflowStartAtTheMargins) {
    TOvcPictureBase* F = Form->Text;
    F->Font()->SetColor(clBlack);
    F->Borders()->LeftBorder()->SetPenColor(clRed);
    F->Borders()->LeftBorder()->SetPenWidth(6);
    F->Borders()->LeftBorder()->SetEnabled(true);
    EXPECT_EQ(F->BorderStyle(), bsNone);   // drawn borders replace the 3-D frame
    F->SetOptions(F->Options() + efoRightAlign);
    Focus(Form->Button);
    F->SetAsString("ab");
    PumpFor(50);
    EXPECT_GT(FirstColumnOf(F, RGB(0, 0, 0)), F->ClientWidth() / 2);   // flush right
    F->SetAsString("WWWWWWWWWWWWWWWWWWWW");
    PumpFor(50);
    // Too wide: drawn from the left margin (text margin and left border), as the caret is placed.
    int First = FirstColumnOf(F, RGB(0, 0, 0));
    EXPECT_GE(First, F->TextMargin() + 6 - 1);
    EXPECT_LT(First, F->TextMargin() + 6 + 4);

    F->Borders()->LeftBorder()->SetEnabled(false);
    EXPECT_EQ(F->BorderStyle(), bsSingle);
    EXPECT_TRUE(F->Ctl3D());
    F->SetTextMargin(1);
    EXPECT_EQ(F->TextMargin(), 2);
}

TEST_F(EntryField, ZeroHiddenUntilModifiedAndTheSignToggles) {
    TOvcNumericField* F = Form->Number;
    F->SetDataType(nftShortInt);
    F->SetZeroDisplay(zdHideUntilModified);
    F->SetAsInteger(0);
    Focus(Form->Button);
    EXPECT_EQ(rtl::Trim(F->GetDisplayString()), "");
    Focus(F);
    EXPECT_EQ(rtl::Trim(F->GetDisplayString()), "0");
    Type("-5");
    EXPECT_EQ(rtl::Trim(F->GetDisplayString()), "-5");
    Type("-");
    EXPECT_EQ(rtl::Trim(F->GetDisplayString()), "5");
    Focus(Form->Button);
    EXPECT_EQ(F->AsInteger(), 5);
}

TEST(NumericFieldProperties, PublishedAsTheFormsExpectThem) {
    TOvcNumericField F(nullptr);
    EXPECT_EQ(F.Options().ToInt(), 2050u);   // efoCaretToEnd, efoTrimBlanks
    EXPECT_EQ(rtl::GetPropValue(&F, "DataType").AsString(), "nftLongInt");
    EXPECT_EQ(rtl::GetPropValue(&F, "PictureMask").AsString(), "iiiiiiiiiii");
    EXPECT_EQ(rtl::GetPropValue(&F, "RangeHi").AsString(), "2147483647");
    EXPECT_EQ(rtl::GetPropValue(&F, "RangeLo").AsString(), "-2147483648");
    EXPECT_EQ(rtl::GetPropValue(&F, "About").AsString(), "v4.01");
    rtl::SetPropValue(&F, "DataType", "nftWord");
    EXPECT_EQ(F.PictureMask(), "99999");
    EXPECT_EQ(F.RangeHi(), "65535");
    EXPECT_THROW(F.SetDataType(static_cast<TNumericDataType>(10)), EOvcException);
    EXPECT_THROW(F.SetRangeHi("65536"), EInvalidRangeValue);
}
