// widgets/win/numfield.cpp — the numeric field's entry engine, value transfer and validation.
#include "widgets/win/numfield.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "rtl/typinfo.h"
#include "widgets/messages.h"
#include "widgets/strutils.h"

using namespace rtl;
using namespace ui;

namespace widgets {

namespace {

// The entry-field data type byte of a numeric type: the numeric mark $80 and codes 4..13.
Byte NumericTypeByte(TNumericDataType T) { return static_cast<Byte>(0x80 | (dtLongInt + static_cast<int>(T))); }

} // namespace

// Gives the starting picture for a numeric type. The five whole-number types with their own case
// get fixed-width 'i' or '9' pictures, and so does nftComp. Every other type, the floating ones
// included, gets ten '#' places.
std::string DefaultNumericMask(TNumericDataType Type) {
    switch (Type) {
    case nftLongInt: return "iiiiiiiiiii";
    case nftWord: return "99999";
    case nftInteger: return "iiiiii";
    case nftByte: return "999";
    case nftShortInt: return "iiii";
    case nftComp: return "iiiiiiiiii";
    default: return "##########";
    }
}

// The order matters here. The data type goes in first so that Picture() already reports a numeric
// field. FMaxLength is taken from the mask, and the range is set. Only then are the map, the entry
// and the merged text built, the same sequence that SetDataType and SetPictureMask repeat.
TOvcCustomNumericField::TOvcCustomNumericField(TComponent* AOwner) : TOvcPictureBase(AOwner) {
    FFieldKind = 2;
    SetJustification(2);
    // This calls the base setter directly, so FNumericType keeps its in-class nftLongInt and
    // agrees with the type byte set here.
    TOvcBaseEntryField::SetDataType(NumericTypeByte(nftLongInt));
    FMask = FPictureMask;
    FMaxLength = static_cast<rtl::Word>(FMask.size());
    TEfValue Lo, Hi;
    // The start-up range is built from the two constants below, lowest first, and not by
    // SetDefaultRange.
    SetValueInteger(dtLongInt, Lo, static_cast<Int64>(static_cast<Integer>(0x80000000u)));
    SetValueInteger(dtLongInt, Hi, 0x7FFFFFFF);
    SetRangeValues(Lo, Hi);
    FMap = Picture().PositionMap();
    SetupEntry();
    // FEditText is the entry's current digit string merged into the picture, so text and entry
    // agree from the start.
    FEditText = MergeValue(FEntry.ValueText());
}

// A value outside the ten enumerators throws before anything changes. The same type returns early,
// so a custom picture survives a repeated assignment. A real change resets the range to the type's
// default and replaces the picture with DefaultNumericMask, which discards any mask set earlier.
void TOvcCustomNumericField::SetDataType(TNumericDataType Value) {
    if (static_cast<int>(Value) < 0 || static_cast<int>(Value) > 9) throw EOvcException(GetMessageText(30188));
    if (Value == FNumericType) return;
    FNumericType = Value;
    TOvcBaseEntryField::SetDataType(NumericTypeByte(Value));
    SetDefaultRange(FDataType);
    FPictureMask = DefaultNumericMask(Value);
    FMask = FPictureMask;
    FMaxLength = static_cast<rtl::Word>(FMask.size());
    FMap = Picture().PositionMap();
    SetupEntry();
    FEditText = MergeValue(FEntry.ValueText());
    // Clearing FCreatedOnce sends the next CreateWnd down its first-time path, which loads the
    // default value instead of carrying the old type's digits into the new one.
    if (HandleAllocated()) {
        FCreatedOnce = false;
        RecreateWnd();
    }
}

// An empty or unchanged mask is ignored without error. At design time a floating type other than
// Comp refuses, with EInvalidPictureMask, a mask that holds both a '.' and a '9' or 'i'. Outside
// design time such a mask is accepted.
void TOvcCustomNumericField::SetPictureMask(const std::string& Value) {
    if (Value.empty() || Value == FPictureMask) return;
    if (ComponentState().Contains(csDesigning) && IsFloatCode(DataTypeCode(FDataType)) &&
        DataTypeCode(FDataType) != dtComp && Value.find('.') != std::string::npos &&
        Value.find_first_of("9i") != std::string::npos)
        throw EInvalidPictureMask(Value);
    FPictureMask = Value.substr(0, 255);
    FMask = FPictureMask;
    // Each of 'p' and 'g' takes one off the width if present; find counts only the first of each.
    // For example "iiiii.99p" is 9 characters and gives a width of 8. The width never drops below
    // 1.
    int Width = static_cast<int>(FMask.size()) - (FMask.find('p') != std::string::npos) -
                (FMask.find('g') != std::string::npos);
    FMaxLength = static_cast<rtl::Word>(std::max(Width, 1));
    FMap = Picture().PositionMap();
    SetupEntry();
    FEditText = MergeValue(FEntry.ValueText());
    // FCreatedOnce stays set here, so CreateWnd reloads the current digits into the new picture
    // instead of resetting the value.
    if (HandleAllocated()) RecreateWnd();
    Invalidate();
}

// Another numeric field is copied through the setters, with SetDataType first. That call replaces
// the picture and the range, and the later SetPictureMask, SetRangeHi and SetRangeLo then
// overwrite them with the source's. Any other source goes to the base Assign.
void TOvcCustomNumericField::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TOvcCustomNumericField*>(Source);
    if (!S) {
        TOvcPictureBase::Assign(Source);
        return;
    }
    SetDataType(S->DataType());
    SetAutoSize(S->AutoSize());
    SetBorderStyle(S->BorderStyle());
    SetColor(S->Color());
    SetOptions(S->Options());
    SetPadChar(S->PadChar());
    SetPictureMask(S->PictureMask());
    SetRangeHi(S->RangeHi());
    SetRangeLo(S->RangeLo());
    SetTextMargin(S->TextMargin());
    SetUninitialized(S->Uninitialized());
    SetZeroDisplay(S->ZeroDisplay());
    SetZeroDisplayValue(S->ZeroDisplayValue());
}

// This must run after anything that changes the mask, the data type or FDecimalPlaces, because the
// entry takes its layout from Picture() at this moment.
void TOvcCustomNumericField::SetupEntry() {
    // Whole-number types have no decimals, whatever the field's setting says.
    FEntry.Setup(Picture(), IsFloatCode(DataTypeCode(FDataType)) ? FDecimalPlaces : 0);
}

// FMask and FMaxLength are recomputed after the base call, with the same width rule as
// SetPictureMask, so 'p' and 'g' stay out of the width however the base left them.
void TOvcCustomNumericField::CreateParams(TCreateParams& Params) {
    TOvcPictureBase::CreateParams(Params);
    FMask = FPictureMask;
    int Width = static_cast<int>(FMask.size()) - (FMask.find('p') != std::string::npos) -
                (FMask.find('g') != std::string::npos);
    FMaxLength = static_cast<rtl::Word>(std::max(Width, 1));
}

// On re-creation the digit string is saved before the base CreateWnd and loaded back into an entry
// set up for the new picture. On first creation the default value is set instead. Both paths treat
// equal range ends as no range and replace them with the type's default.
void TOvcCustomNumericField::CreateWnd() {
    TEfValue Saved;
    bool Keep = FCreatedOnce;
    if (Keep) {
        std::string Digits = FEntry.ValueText();
        TOvcPictureBase::CreateWnd();
        FMap = Picture().PositionMap();
        if (FRangeLo == FRangeHi) SetDefaultRange(FDataType);
        SetupEntry();
        // Load comes after SetupEntry so the saved digits enter an entry already laid out for the
        // current picture and decimal places.
        FEntry.Load(Digits);
        Rebuild();
    } else {
        TOvcPictureBase::CreateWnd();
        FMap = Picture().PositionMap();
        if (FRangeLo == FRangeHi) SetDefaultRange(FDataType);
        SetupEntry();
        SetDefaultValue();
    }
    FCreatedOnce = true;
}

// The caret goes past the end of the rebuilt text. PerformEdit then moves it with MoveCaretToEnd.
void TOvcCustomNumericField::Rebuild() {
    FEditText = TextOf(FEntry);
    FCaretPos = static_cast<int>(FEditText.size());
}

std::string TOvcCustomNumericField::TextOf(const TNumericEntry& Entry) const {
    std::string S = MergeValue(Entry.ValueText());
    // The text is padded with blanks to the map's length, so every map position, editable or not,
    // has a character to index.
    if (S.size() < FMap.size()) S.resize(FMap.size(), ' ');
    return S;
}

std::string TOvcCustomNumericField::StripText(const std::string& Text) const {
    // 'p' and 'g' take no place in the field's width but hold one in its text: stripped
    // by the width alone, such a text was taken whole, and read as no number.
    TPictureMask P = Picture();
    // For example, with mask "iii.99p" the width is 6 but the text is 7 long. Taking the larger
    // value lets Strip see all 7.
    P.Width = std::max(P.Width, static_cast<int>(FMask.size()));
    return P.Strip(Text);
}

void TOvcCustomNumericField::MoveCaretToEnd() {
    // The caret goes just past the last editable position whatever the digits are. For example, a
    // map of 8 whose last editable slot is 6 gives a caret of 7. With no editable slot,
    // PrevEditable returns -1 and the caret is 0.
    int Last = PrevEditable(static_cast<int>(FMap.size()) - 1);
    FCaretPos = Last + 1;
}

// Digits always enter at the right, so the start is also the end. MoveCaret does nothing for the
// same reason.
void TOvcCustomNumericField::MoveCaretToStart() { MoveCaretToEnd(); }

// An uninitialised, unfocused field returns the base text untouched. With 'p' in the mask, the
// first '-' becomes '(' and the 'p' position becomes ')', so "  -12.50p" shows as "  (12.50)".
// Without a minus, the 'p' place is blanked.
std::string TOvcCustomNumericField::GetDisplayString() {
    std::string S = TOvcPictureBase::GetDisplayString();
    if (Uninitialized() && !Has(sfFocused)) return S;
    std::size_t P = FMask.find('p');
    if (P != std::string::npos && P < S.size()) {
        std::size_t Minus = S.find('-');
        if (Minus != std::string::npos) {
            S[Minus] = '(';
            S[P] = ')';
        } else {
            S[P] = ' ';
        }
    }
    // With 'g', a minus moves to the 'g' position. If the old minus was the first editable
    // position, it is simply blanked. Otherwise it is erased and a blank is inserted at the first
    // editable position, which keeps the length and puts the '-' back at G. For example, " -12g"
    // becomes " -12-", then " 12-", then "  12-".
    std::size_t G = FMask.find('g');
    if (G != std::string::npos && G < S.size()) {
        std::size_t Minus = S.find('-');
        if (Minus != std::string::npos) {
            S[G] = '-';
            int First = NextEditable(0);
            if (static_cast<int>(Minus) == First) {
                S[Minus] = ' ';
            } else {
                S.erase(Minus, 1);
                S.insert(static_cast<std::size_t>(First), 1, ' ');
            }
        } else {
            S[G] = ' ';
        }
    }
    return S;
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

bool TOvcCustomNumericField::ReadNumber(const std::string& Stripped, TEfValue& Value, rtl::Word& Code) {
    // Value and Code are reset first, so a failed read leaves an empty value, and Code is defined
    // on every return.
    std::string Text = Trim(Stripped);
    Value = TEfValue{};
    Code = 0;
    if (IsIntegerCode(DataTypeCode(FDataType))) {
        Int64 V;
        if (!TextToInteger(Format(), Text, V)) {
            // Out of the type's own range is still a number: the range check reports it.
            Integer I;
            int ErrorPos;
            // A text that TextToLong also cannot read is reported as oeInvalidNumber, not as a
            // range error.
            if (TextToLong(Text, I, ErrorPos)) Code = oeRangeError;
            else Code = oeInvalidNumber;
            return false;
        }
        SetValueInteger(FDataType, Value, V);
        return true;
    }
    // For floating types TextToValue reports overflow through OutOfRange, which turns a failed
    // read into oeRangeError. No range check happens here; ConvertText does it.
    bool OutOfRange = false;
    if (!widgets::TextToValue(Format(), Text, Value, &OutOfRange)) {
        Code = OutOfRange ? oeRangeError : oeInvalidNumber;
        return false;
    }
    return true;
}

// The text is read, then compared with the range ends, which count as inside. Integer types
// compare as integers and floating types as floats. For example, with range 1..100 the text "0"
// reads fine but fails with oeRangeError. Value still holds the number read.
bool TOvcCustomNumericField::ConvertText(TEfValue& Value, rtl::Word& Code) {
    if (!ReadNumber(GetStrippedText(), Value, Code)) return false;
    bool Out = IsIntegerCode(DataTypeCode(FDataType))
                   ? ValueAsInteger(FDataType, Value) < ValueAsInteger(FDataType, FRangeLo) ||
                         ValueAsInteger(FDataType, Value) > ValueAsInteger(FDataType, FRangeHi)
                   : ValueAsFloat(FDataType, Value) < ValueAsFloat(FDataType, FRangeLo) ||
                         ValueAsFloat(FDataType, Value) > ValueAsFloat(FDataType, FRangeHi);
    if (Out) {
        Code = oeRangeError;
        return false;
    }
    return true;
}

rtl::Word TOvcCustomNumericField::ValidateField() {
    TEfValue V;
    rtl::Word Code;
    // A valid number is written back while focused and outside a transfer. The entry then holds
    // the digits NumberText gives for the value, not the digits as typed.
    if (ConvertText(V, Code) && Has(sfFocused) && !Has(sfInTransfer)) {
        FEntry.Load(NumberText(V));
        Rebuild();
        Invalidate();
    }
    // The user's handler runs only when the built-in checks pass, and it may set its own code.
    if (Code == 0) DoOnUserValidation(Code);
    return Code;
}

std::string TOvcCustomNumericField::NumberText(const TEfValue& Value) {
    Byte C = DataTypeCode(FDataType);
    if (IsIntegerCode(C)) return IntToStr(ValueAsInteger(FDataType, Value));
    // Printed as the extended value it is: through a double, an Extended beyond a
    // double's range became an infinity. Room for 4,933 whole digits and 255 decimals.
    std::string Buf(5300, '\0');
    auto R = std::to_chars(Buf.data(), Buf.data() + Buf.size(), ValueAsFloat(FDataType, Value),
                           std::chars_format::fixed, FEntry.DecimalPlaces());
    // If to_chars fails, the text becomes "?".
    return R.ec == std::errc() ? Buf.substr(0, static_cast<std::size_t>(R.ptr - Buf.data())) : std::string("?");
}

// Works on two copies of FEntry, so the field itself never changes. The number is loaded and
// rendered through the picture. The shown text is read back and reloaded, then both digit strings
// are compared. Callers pass either NumberText output or nines strings from PictureEnds.
bool TOvcCustomNumericField::ShowsNumber(const std::string& Number) {
    TNumericEntry Entry = FEntry;
    Entry.Load(Number);
    const std::string Shown = StripText(TextOf(Entry));
    TNumericEntry Read = FEntry;
    TEfValue Back;
    rtl::Word Code;
    // Text the type cannot read (a number beyond it) is compared digit for digit: the
    // picture shows it, the range is another matter.
    if (ReadNumber(Shown, Back, Code)) Read.Load(NumberText(Back));
    else Read.Load(Shown);
    return Read.ValueText() == Entry.ValueText();
}

// The caller's raw data is turned into a value, then into its canonical text, and that text is
// checked with ShowsNumber.
bool TOvcCustomNumericField::ShowsWhole(const void* Data) { return ShowsNumber(NumberText(ValueFromData(FDataType, Data))); }

void TOvcCustomNumericField::PictureEnds(Extended& Lo, Extended& Hi) {
    // Nines in as many places as the picture shows, with and without the sign; with the
    // field's decimals, or none where the picture has no place for them.
    const int Dec = FEntry.DecimalPlaces();
    // The field's decimals are tried first, then none. For each, digit counts go down from
    // MaxDigits, and the first text the picture shows wins. With no decimals, N stops at 1. With
    // decimals, N reaches 0, giving a text such as ".99". If nothing is shown the end is 0.
    auto Widest = [&](const std::string& Sign) -> Extended {
        for (int D : {Dec, 0}) {
            const std::string Fraction = D > 0 ? "." + std::string(static_cast<std::size_t>(D), '9') : "";
            for (int N = FEntry.MaxDigits(); N > 0 || (N == 0 && D > 0); --N) {
                std::string T = Sign + std::string(static_cast<std::size_t>(N), '9') + Fraction;
                if (!ShowsNumber(T)) continue;
                // Read as the field reads its text, so that the value compares equal to it.
                TEfValue V;
                rtl::Word Code;
                // A nines text the type cannot read, for example one beyond it, is still taken at
                // its printed value through strtold.
                return ReadNumber(T, V, Code) ? ValueAsFloat(FDataType, V) : std::strtold(T.c_str(), nullptr);
            }
        }
        return 0;
    };
    Hi = Widest("");
    Lo = Widest("-");
}

// Direction 1 writes the value whether or not ConvertText succeeds. After a failed read ReadNumber
// has reset it to an empty TEfValue, and out of range it is the number read. This direction
// returns Size without the base call. Direction 2 loads the digits into the entry before the base
// TransferData runs.
rtl::Word TOvcCustomNumericField::TransferData(void* Data, int Direction) {
    rtl::Word Size = TOvcBaseEntryField::TransferData(nullptr, 0);
    if (Direction == 1 && Data) {
        TEfValue V;
        rtl::Word Code;
        ConvertText(V, Code);
        ValueToData(FDataType, V, Data);
        return Size;
    }
    if (Direction == 2 && Data) {
        FEntry.Load(NumberText(ValueFromData(FDataType, Data)));
        Rebuild();
    }
    return TOvcBaseEntryField::TransferData(Data, Direction);
}

Extended TOvcCustomNumericField::AsFloat() {
    TEfValue V;
    rtl::Word Code;
    // A failure returns 0, which only FLastError tells apart from a real zero.
    if (!ConvertText(V, Code)) {
        FLastError = Code;
        return 0;
    }
    FLastError = 0;
    return IsIntegerCode(DataTypeCode(FDataType)) ? static_cast<Extended>(ValueAsInteger(FDataType, V))
                                                  : ValueAsFloat(FDataType, V);
}

void TOvcCustomNumericField::SetAsFloat(Extended Value) {
    // A number the type cannot hold is refused, not wrapped or made an infinity.
    if (!FitsDataType(FDataType, Value)) throw EInvalidRangeValue(FDataType);
    // The converted value is written into a data buffer and handed to SetValue, the same path a
    // transfer into the field takes.
    TEfValue V, Data;
    SetValueFloat(FDataType, V, Value);
    ValueToData(FDataType, V, Data.Bytes);
    SetValue(Data.Bytes);
}

// The value starts from whatever ConvertText left, even after a failed read. A NaN step becomes 0,
// which only clamps the current value. For example, with range 0..100 and a picture showing 999,
// the ends are 0 and 100. At 100 a +1 step wraps to 0, or stays at 100 without Wrap. When the ends
// cross, the method returns with nothing changed and no Changed().
void TOvcCustomNumericField::IncreaseValueBy(bool Wrap, double Delta) {
    Byte C = DataTypeCode(FDataType);
    TEfValue V;
    rtl::Word Code;
    ConvertText(V, Code);
    if (std::isnan(Delta)) Delta = 0;
    // The ends are the range's, or nearer where the picture shows no more digits.
    Extended PicLo, PicHi;
    PictureEnds(PicLo, PicHi);
    if (IsIntegerCode(C)) {
        // Both ends stay inside the range, so inside 64 bits, however wide the picture.
        Int64 Lo = static_cast<Int64>(std::max(static_cast<Extended>(ValueAsInteger(FDataType, FRangeLo)), PicLo));
        Int64 Hi = static_cast<Int64>(std::min(static_cast<Extended>(ValueAsInteger(FDataType, FRangeHi)), PicHi));
        if (Lo > Hi) return;
        Int64 X = ValueAsInteger(FDataType, V);
        if (Delta < 0 && X <= Lo) X = Wrap ? Hi : X;
        else if (Delta > 0 && X >= Hi) X = Wrap ? Lo : X;
        else {
            // Worked in floating point: a step of any size ends at the range's end, where a
            // cast of a step past 64 bits gave the wrong end.
            const Extended Y = static_cast<Extended>(X) + std::trunc(static_cast<Extended>(Delta));
            X = Y <= static_cast<Extended>(Lo) ? Lo : Y >= static_cast<Extended>(Hi) ? Hi : static_cast<Int64>(Y);
        }
        SetValueInteger(FDataType, V, X);
    } else {
        Extended Lo = std::max(ValueAsFloat(FDataType, FRangeLo), PicLo);
        Extended Hi = std::min(ValueAsFloat(FDataType, FRangeHi), PicHi);
        if (Lo > Hi) return;
        Extended X = ValueAsFloat(FDataType, V);
        // The floating case follows the integer one: an end reached in the step's direction wraps
        // or holds, and any other step is clamped to the ends.
        if (Delta < 0 && X <= Lo) X = Wrap ? Hi : X;
        else if (Delta > 0 && X >= Hi) X = Wrap ? Lo : X;
        else X = std::clamp<Extended>(X + Delta, Lo, Hi);
        SetValueFloat(FDataType, V, X);
    }
    // Changed() is called even when the value ended where it started.
    FEntry.Load(NumberText(V));
    Rebuild();
    Changed();
}

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------

bool TOvcCustomNumericField::EnterChar(char Ch) {
    // With a 'p' picture, typing '(' enters a minus. The local decimal character is turned into
    // '.', the form the entry uses. A space is refused.
    if (Ch == '(' && FMask.find('p') != std::string::npos) Ch = '-';
    if (Ch == FIntl->DecimalChar) Ch = '.';
    if (Ch == ' ') return false;
    // Check is a copy, so nothing CharIsOK does to its argument reaches the entry.
    char Check = Ch;
    if (!CharIsOK('#', Check, false, ' ')) return false;
    return FEntry.Enter(Ch);
}

// Every edit goes through FEntry, and the caret is put at the end after every command. Selection
// is all or nothing: the extend commands and double-click select all, and a mouse press clears the
// selection.
void TOvcCustomNumericField::PerformEdit(rtl::Word Cmd, char Ch, std::intptr_t LParam) {
    Set(sfCharsAllowed, false);
    bool HadSel = SelectionLength() > 0;
    std::string Before = FEditText;
    TEntryOptions CO = Controller()->EntryOptions();
    bool Rebuilt = false;
    auto Refused = [this] { Beep(); };
    switch (Cmd) {
    case ccChar: {
        if (IsReadOnly()) break;
        // A selection stands for the whole number, so a printable key over it clears the entry
        // before the key is entered.
        if (HadSel && static_cast<unsigned char>(Ch) >= ' ') FEntry.Clear();
        bool Digit = Ch >= '0' && Ch <= '9';
        // A full entry refuses another digit, or passes focus on with efoAutoAdvanceChar. An entry
        // of one digit is still handed to Enter.
        if (FEntry.Full() && Digit && FEntry.MaxDigits() != 1) {
            if (CO.Contains(efoAutoAdvanceChar)) DoNextControl();
            else Refused();
            break;
        }
        // This drops a '.' silently when the decimal character is something else. Since EnterChar
        // maps the local decimal character to '.', only that character enters a point.
        if (Ch == '.' && Ch != FIntl->DecimalChar) break;   // a point that is not the decimal character
        if (!EnterChar(Ch)) {
            Refused();
            break;
        }
        Rebuilt = true;
        if (FEntry.Full() && CO.Contains(efoAutoAdvanceChar)) DoNextControl();
        break;
    }
    case ccBack:
    case ccDel:
        // Backspace and Delete both remove the rightmost digit, since the caret is always at the
        // end.
        if (HadSel) FEntry.Clear();
        else FEntry.Backspace();
        Rebuilt = true;
        break;
    case ccCut:
    case ccDelWord:
        if (HadSel) {
            FEntry.Clear();
            Rebuilt = true;
        }
        break;
    case ccDelLine:
        FEntry.Clear();
        Rebuilt = true;
        break;
    case ccCopy:
        CopySelection();
        break;
    case ccPaste:
        if (!ComponentState().Contains(csDesigning) && LParam) {
            if (HadSel) FEntry.Clear();
            // Each pasted character is entered in turn. Line breaks are skipped, and a refused
            // character beeps without stopping the rest.
            for (const char* P = reinterpret_cast<const char*>(LParam); *P; ++P) {
                if (*P == '\r' || *P == '\n') continue;
                if (!EnterChar(*P)) Refused();
            }
            Rebuilt = true;
        }
        break;
    case ccRestore:
        Restore();
        // The entry is reloaded from the restored text. Rebuilt stays false, so the text stays as
        // Restore left it.
        FEntry.Load(Trim(GetStrippedText()));
        break;
    case ccIns:
        Set(sfInsertMode, !Has(sfInsertMode));
        break;
    case ccInc:
        IncreaseValue(true, 1.0);
        break;
    case ccDec:
        DecreaseValue(true, 1.0);
        break;
    case ccUp:
    case ccDown:
        // Auto-advance takes precedence. Otherwise Up and Down step without wrapping, and only
        // with efoArrowIncDec set on a field that is not read-only.
        if (CO.Contains(efoAutoAdvanceUpDown)) {
            if (Cmd == ccUp) DoPrevControl();
            else DoNextControl();
        } else if (Options().Contains(efoArrowIncDec) && !Options().Contains(efoReadOnly)) {
            if (Cmd == ccUp) IncreaseValue(false, 1.0);
            else DecreaseValue(false, 1.0);
        }
        break;
    case ccLeft:
    case ccWordLeft:
        // Left and right never move the caret inside the field. They only pass focus when
        // auto-advance allows it.
        if (CO.Contains(efoAutoAdvanceLeftRight)) DoPrevControl();
        break;
    case ccRight:
    case ccWordRight:
        if (CO.Contains(efoAutoAdvanceLeftRight)) DoNextControl();
        break;
    case ccExtendLeft: case ccExtendRight: case ccExtendHome: case ccExtendEnd: case ccExtWordLeft:
    case ccExtWordRight: case ccDblClk:
        SelectAll();
        break;
    case ccMouse:
        SetSelection(0, 0);
        break;
    case ccNoCmd:
        Set(sfCharsAllowed);
        break;
    default:
        break;
    }
    // After an edit to the entry, the selection is collapsed and the text is rebuilt from the
    // digits.
    if (Rebuilt) {
        SetSelection(0, 0);
        Rebuild();
    }
    MoveCaretToEnd();
    if (Cmd != ccRestore) ChangedIf(FEditText != Before);
    PositionCaret(true);
    Invalidate();
}

namespace {
using N = TOvcNumericField;
// Both classes are registered under their names with their parents. The property list gives each
// published property its getter and setter. Borders and EFColors have no setter.
const auto CustomNumericPublished = TPublished<TOvcCustomNumericField, TOvcPictureBase>("TOvcCustomNumericField");
const auto NumericPublished = TPublished<N, TOvcCustomNumericField>("TOvcNumericField")
    .Enum("DataType", &N::DataType, &N::SetDataType,
          {"nftLongInt", "nftWord", "nftInteger", "nftByte", "nftShortInt", "nftReal", "nftExtended", "nftDouble",
           "nftSingle", "nftComp"},
          0, "TNumericDataType")
    .Bool("AutoSize", &N::AutoSize, &N::SetAutoSize)
    .Enum("BorderStyle", &N::BorderStyle, &N::SetBorderStyle, {"bsNone", "bsSingle"}, 0, "TBorderStyle")
    .Obj("Borders", &N::Borders, nullptr)
    .Obj("CaretIns", &N::CaretIns, &N::SetCaretIns)
    .Obj("CaretOvr", &N::CaretOvr, &N::SetCaretOvr)
    .Obj("EFColors", &N::EFColors, nullptr)
    .Set("Options", &N::Options, &N::SetOptions,
         {"efoArrowIncDec", "efoCaretToEnd", "efoForceInsert", "efoForceOvertype", "efoInputRequired",
          "efoPasswordMode", "efoReadOnly", "efoRightAlign", "efoRightJustify", "efoSoftValidation",
          "efoStripLiterals", "efoTrimBlanks"},
         "TOvcEntryFieldOptions")
    .Char("PadChar", &N::PadChar, &N::SetPadChar)
    .Str("PictureMask", &N::PictureMask, &N::SetPictureMask)
    .Str("RangeHi", &N::RangeHi, &N::SetRangeHi)
    .Str("RangeLo", &N::RangeLo, &N::SetRangeLo)
    .Int("TextMargin", &N::TextMargin, &N::SetTextMargin)
    .Bool("Uninitialized", &N::Uninitialized, &N::SetUninitialized)
    .Enum("ZeroDisplay", &N::ZeroDisplay, &N::SetZeroDisplay, {"zdShow", "zdHide", "zdHideUntilModified"}, 0,
          "TZeroDisplay")
    .Float("ZeroDisplayValue", &N::ZeroDisplayValue, &N::SetZeroDisplayValue)
    .Event("OnChange")
    .Event("OnError", "TErrorEvent")
    .Event("OnUserCommand", "TUserCommandEvent")
    .Event("OnUserValidation", "TUserValidationEvent");
} // namespace

} // namespace widgets
