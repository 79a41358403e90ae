// widgets/win/picture.cpp — the picture-mask field: editing commands over a mask.
#include "widgets/win/picture.h"

#include <algorithm>

#include "rtl/typinfo.h"
#include "widgets/messages.h"
#include "widgets/misc.h"
#include "widgets/strutils.h"

using namespace rtl;
using namespace ui;

namespace widgets {

// The map is built before the text, which starts as the picture merged with an empty value.
TOvcPictureBase::TOvcPictureBase(TComponent* AOwner) : TOvcBaseEntryField(AOwner) {
    UpdateMap();
    FEditText = MergeValue("");
}

// A fresh snapshot is built from the current fields on every call, so a changed mask, width or
// option shows up on the next call. The picture counts as numeric when the field has decimals, a
// numeric data type or decimal places above 0.
TPictureMask TOvcPictureBase::Picture() const {
    TPictureMask P;
    P.Mask = FMask;
    P.Width = FMaxLength;
    P.PureText = FPureText;
    P.RightJustify = Options().Contains(efoRightJustify);
    P.NumericType = FHasDecimal || IsNumericCode(DataTypeCode(FDataType)) || FDecimalPlaces > 0;
    P.Intl = FIntl;
    return P;
}

std::string TOvcPictureBase::MergeValue(const std::string& Value) const {
    TPictureMask P = Picture();
    // Each character is checked against its mask character and the one before it. '\0' tells Merge
    // the character is refused, and Subst maps characters through UserData.
    auto Rule = [this](char MaskChar, char Ch, char Prev) {
        char C = Ch;
        return CharIsOK(MaskChar, C, true, Prev) ? C : '\0';
    };
    auto Subst = [](char Ch) { return UserData().SubstChar(Ch); };
    return P.Merge(Value, Rule, Subst);
}

// While editing, the floating characters are removed so the text matches the editing map.
std::string TOvcPictureBase::FieldText(const std::string& Value) const {
    std::string S = MergeValue(Value);
    return FEditing ? Picture().RemoveFloating(S) : S;
}

void TOvcPictureBase::UpdateMap() {
    TPictureMask P = Picture();
    // FEditMask is filled only while editing, which is also the only time InsertChar reads it.
    FMap = FEditing ? P.EditingMap() : P.PositionMap();
    FEditMask = FEditing ? P.EditingMask() : std::string();
}

void TOvcPictureBase::PreEdit() {
    // This only applies to pictures with floating characters, and it does nothing when editing is
    // already on.
    if (FEditing || Picture().FloatingCount() == 0) return;
    FEditText = Picture().RemoveFloating(FEditText);
    FEditing = true;
    UpdateMap();
}

void TOvcPictureBase::PostEdit() {
    // This also runs for fields with decimals that never entered editing, so their text is
    // re-merged on leaving. Re-merging the stripped text puts the floating characters back.
    if (!FEditing && !FHasDecimal) return;
    FEditing = false;
    UpdateMap();
    TPictureMask P = Picture();
    FEditText = MergeValue(P.Strip(FEditText));
    // The restore copy was taken in the editing form.
    if (FRestore) *FRestore = MergeValue(P.Strip(*FRestore));
}

void TOvcPictureBase::SetPictureMask(const std::string& Value) {
    if (Value.empty()) throw EInvalidPictureMask(Value);
    if (Value == FMask) return;
    // The number is stripped out under the old mask before the mask changes, then merged into the
    // new one.
    std::string Stripped = GetStrippedText();
    FMask = Value.substr(0, 255);
    // A picture of more than one character is the field's width.
    if (FMask.size() > 1 || FMaxLength < FMask.size()) FMaxLength = static_cast<rtl::Word>(FMask.size());
    UpdateMap();
    FEditText = FieldText(Stripped);
    if (HandleAllocated()) RecreateWnd();
    Invalidate();
}

// The default range follows the new type.
void TOvcPictureBase::SetFieldType(Byte Code) {
    SetDataType(Code);
    SetDefaultRange(Code);
}

// The text is saved before the base CreateWnd. Afterwards it is re-merged only if its length no
// longer matches the map.
void TOvcPictureBase::CreateWnd() {
    std::string Keep = FEditText;
    TOvcBaseEntryField::CreateWnd();
    UpdateMap();
    Byte Code = DataTypeCode(FDataType);
    FHasDecimal = IsFloatCode(Code);
    // Decimal places are the run of mask characters after the first '.'; for example, "999.99"
    // gives 2. Without a '.', FDecimalPlaces keeps its value.
    if (FHasDecimal && FMask.find('.') != std::string::npos) {
        std::size_t Dot = FMask.find('.');
        Byte N = 0;
        for (std::size_t I = Dot + 1; I < FMask.size() && IsPictureMaskChar(FMask[I]); ++I) ++N;
        FDecimalPlaces = N;
    }
    if (FEditText.size() != FMap.size()) FEditText = FieldText(Picture().Strip(Keep));
}

void TOvcPictureBase::AdjustOptions() {
    // Nothing is adjusted while loading. A picture-string field that is not pure text loses
    // right-justify and trim-blanks, and the base adjustment is skipped.
    if (ComponentState().Contains(csLoading)) return;
    if (FDataType == PictureStringType && !FPureText) {
        TOvcEntryFieldOptions O = Options();
        O -= efoRightJustify;
        O -= efoTrimBlanks;
        FOptions = O;
        return;
    }
    TOvcBaseEntryField::AdjustOptions();
}

bool TOvcPictureBase::IsEditable(int Pos) const {
    return Pos >= 0 && Pos < static_cast<int>(FMap.size()) && FMap[static_cast<std::size_t>(Pos)] == pmEditable;
}

// This returns the map's length when no editable position is at or after Pos.
int TOvcPictureBase::NextEditable(int Pos) const {
    int N = static_cast<int>(FMap.size());
    while (Pos < N && !IsEditable(Pos)) ++Pos;
    return std::min(Pos, N);
}

// This returns -1 when no editable position is at or before Pos.
int TOvcPictureBase::PrevEditable(int Pos) const {
    while (Pos >= 0 && !IsEditable(Pos)) --Pos;
    return Pos;
}

// Uses the mask's own map whatever form the text is in, and offsets the first non-literal position
// by the number of floating characters. It returns 0 when the mask has only literals.
int TOvcPictureBase::FirstEditPosition() {
    TPictureMask P = Picture();
    auto Map = P.PositionMap();   // the mask's own, whatever form the text is in
    for (std::size_t I = 0; I < Map.size(); ++I)
        if (Map[I] != pmLiteral) return static_cast<int>(I) + P.FloatingCount();
    return 0;
}

void TOvcPictureBase::MoveCaretToStart() {
    int P = NextEditable(0);
    FCaretPos = P < static_cast<int>(FMap.size()) ? P : 0;
}

// The caret goes just after the last non-blank editable character, skipping literals. For example,
// mask "99-99" with text "12-  " gives Last 1; P 2 is a literal, so the caret is 3. An all-blank
// field puts it at the first editable position, and it never passes the text's end.
void TOvcPictureBase::MoveCaretToEnd() {
    int Last = -1;
    for (int I = 0; I < static_cast<int>(FMap.size()) && I < static_cast<int>(FEditText.size()); ++I)
        if (IsEditable(I) && FEditText[static_cast<std::size_t>(I)] != ' ') Last = I;
    int P = Last + 1;
    while (P < static_cast<int>(FMap.size()) && !IsEditable(P)) ++P;
    if (Last < 0) P = NextEditable(0);
    FCaretPos = std::min(P, static_cast<int>(FEditText.size()));
}

// Only a focused field moves its caret. A position before the first editable one goes to it, one
// past the last goes just after it, and one in between snaps to the editable position at or before
// it.
void TOvcPictureBase::MoveCaret(int Pos) {
    if (!Has(sfFocused)) return;
    int First = NextEditable(0);
    int Last = PrevEditable(static_cast<int>(FMap.size()) - 1);
    if (Pos < First) Pos = First;
    else if (Pos <= Last) Pos = std::max(PrevEditable(Pos), First);
    else Pos = Last + 1;
    FCaretPos = Pos;
    PositionCaret(true);
}

bool TOvcPictureBase::IsEmpty() { return Picture().IsEmpty(FEditText); }

std::string TOvcPictureBase::GetDisplayString() {
    std::string S = TOvcBaseEntryField::GetDisplayString();
    // An uninitialised field shows blanks of the same length until it is focused.
    if (Uninitialized() && !Has(sfFocused)) return std::string(S.size(), ' ');
    bool Password = Options().Contains(efoPasswordMode);
    // The picture's display pass runs only for password mode or a pad character other than blank.
    if (!Password && PadChar() == ' ') return S;
    return Picture().Display(S, PadChar(), Password, PasswordChar(), FJustification != 0);
}

std::string TOvcPictureBase::GetStrippedText() { return Picture().Strip(FEditText); }

void TOvcPictureBase::SetEditText(const std::string& Text) { FEditText = FieldText(Text); }

bool TOvcPictureBase::ValidateContents(bool ReportError) {
    // A justified field with a decimal point is aligned on the point before the base validation
    // reads it.
    if (FJustification != 0 && Picture().HasDecimalPoint()) FEditText = Picture().AlignDecimal(FEditText);
    return TOvcBaseEntryField::ValidateContents(ReportError);
}

rtl::Word TOvcPictureBase::ValidateField() {
    Byte Code = DataTypeCode(FDataType);
    rtl::Word Result = 0;
    // String and boolean fields get no conversion check. Dates and times are read from the full
    // text, other types from the trimmed stripped text. A char field whose range ends are equal is
    // not range-checked.
    if (Code != dtString && Code != dtBoolean && Code != dtYesNo) {
        std::string Text = Code == dtDate || Code == dtTime ? FEditText : Trim(GetStrippedText());
        TEfValue V;
        if (!TextToValue(Text, V)) {
            Result = Code == dtDate ? oeInvalidDate : Code == dtTime ? oeInvalidTime : oeInvalidNumber;
        } else if (IsFloatCode(Code)) {
            Extended X = ValueAsFloat(FDataType, V);
            if (X < ValueAsFloat(FDataType, FRangeLo) || X > ValueAsFloat(FDataType, FRangeHi)) Result = oeRangeError;
        } else if (Code != dtChar || !(FRangeLo == FRangeHi)) {
            Int64 X = ValueAsInteger(FDataType, V);
            if (X < ValueAsInteger(FDataType, FRangeLo) || X > ValueAsInteger(FDataType, FRangeHi)) Result = oeRangeError;
        }
    }
    if (Result == 0) DoOnUserValidation(Result);
    return Result;
}

// Size is asked of the base with no data. In direction 1 a string is copied to at most Size-1
// characters plus its terminator. A boolean is true when the first non-blank character,
// uppercased, is the true or yes character. Other types are written as TextToValue leaves the
// value.
rtl::Word TOvcPictureBase::TransferData(void* Data, int Direction) {
    Byte Code = DataTypeCode(FDataType);
    rtl::Word Size = TOvcBaseEntryField::TransferData(nullptr, 0);
    if (Direction == 1 && Data) {
        if (Code == dtString) {
            std::string S = Options().Contains(efoStripLiterals) ? GetStrippedText() : FEditText;
            if (Options().Contains(efoTrimBlanks)) S = Trim(S);
            std::size_t N = std::min<std::size_t>(S.size(), Size ? Size - 1u : 0u);
            std::memcpy(Data, S.data(), N);
            static_cast<char*>(Data)[N] = 0;
        } else if (Code == dtBoolean || Code == dtYesNo) {
            char C = UpperChar(Trim(FEditText).empty() ? ' ' : Trim(FEditText)[0]);
            *static_cast<Byte*>(Data) = C == FIntl->TrueChar || C == FIntl->YesChar;
        } else {
            TEfValue V;
            std::string Text = Code == dtDate || Code == dtTime ? FEditText : Trim(GetStrippedText());
            TextToValue(Text, V);
            ValueToData(FDataType, V, Data);
        }
        return Size;
    }
    if (Direction == 2 && Data) {
        std::string Text;
        if (Code == dtString) Text = static_cast<const char*>(Data);
        else if (Code == dtBoolean) Text = std::string(1, *static_cast<Byte*>(Data) ? FIntl->TrueChar : FIntl->FalseChar);
        else if (Code == dtYesNo) Text = std::string(1, *static_cast<Byte*>(Data) ? FIntl->YesChar : FIntl->NoChar);
        else Text = ValueToText(ValueFromData(FDataType, Data));
        // Dates and times are stored as given, and other texts are merged into the picture. Then
        // the text is padded to the map's length.
        FEditText = Code == dtDate || Code == dtTime ? Text : FieldText(Text);
        if (FEditText.size() < FMap.size()) FEditText.resize(FMap.size(), ' ');
    }
    return TOvcBaseEntryField::TransferData(Data, Direction);
}

// A numeric value is shown whole when its text, merged, stripped and read back, gives the same
// text again.
bool TOvcPictureBase::ShowsWhole(const void* Data) {
    // Texts are cut to the field's width by design; dates and times are not merged.
    if (!IsNumericCode(DataTypeCode(FDataType))) return true;
    const std::string Text = ValueToText(ValueFromData(FDataType, Data));
    TEfValue Back;
    return TextToValue(Trim(Picture().Strip(MergeValue(Text))), Back) && ValueToText(Back) == Text;
}

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------

int TOvcPictureBase::PositionAt(int X) {
    // Characters are measured one at a time from the scroll offset. A point left of a character's
    // midpoint lands before it. For example, with margin 3 and 8-pixel characters, Edge starts at
    // 2, so X 5 falls before the first character. The font is restored and the DC released
    // afterwards.
    std::string S = GetDisplayString();
    HDC DC = GetDC(Handle());
    HGDIOBJ Old = SelectObject(DC, Font()->Handle());
    int Pos = std::clamp(FHOffset, 0, static_cast<int>(S.size()));
    int Edge = TextMargin() - 1;
    while (Pos < static_cast<int>(S.size())) {
        SIZE Sz{};
        GetTextExtentPoint32A(DC, &S[static_cast<std::size_t>(Pos)], 1, &Sz);
        if (X < Edge + Sz.cx / 2) break;
        Edge += Sz.cx;
        ++Pos;
    }
    SelectObject(DC, Old);
    ReleaseDC(Handle(), DC);
    return Pos;
}

// Blanks the editable positions of [Start, End) and closes up the run after them.
void TOvcPictureBase::DeleteRange(int Start, int End) {
    // The editable characters are gathered in order. Those from Start to End are removed, the rest
    // close up to the left, and blanks fill the end. For example, slots "1234" with the second
    // slot deleted become "134 ".
    std::vector<int> Slots;
    for (int I = 0; I < static_cast<int>(FMap.size()); ++I)
        if (IsEditable(I)) Slots.push_back(I);
    std::string Chars;
    for (int P : Slots) Chars += FEditText[static_cast<std::size_t>(P)];
    std::size_t From = 0, To = 0;
    for (std::size_t K = 0; K < Slots.size(); ++K) {
        if (Slots[K] < Start) From = K + 1;
        if (Slots[K] < End) To = K + 1;
    }
    if (To <= From) return;
    Chars.erase(From, To - From);
    Chars.resize(Slots.size(), ' ');
    for (std::size_t K = 0; K < Slots.size(); ++K) FEditText[static_cast<std::size_t>(Slots[K])] = Chars[K];
}

bool TOvcPictureBase::InsertChar(char Ch) {
    // The character goes at the first editable position at or after the caret, checked against the
    // editing mask while editing. A full field, with no editable position left, refuses it.
    int Pos = NextEditable(FCaretPos);
    if (Pos >= static_cast<int>(FMap.size())) return false;
    char Prev = Pos > 0 ? FEditText[static_cast<std::size_t>(Pos - 1)] : ' ';
    char MaskCh = FEditing ? FEditMask[static_cast<std::size_t>(Pos)] : MaskCharAt(Pos);
    if (!CharIsOK(MaskCh, Ch, true, Prev)) return false;
    if (Has(sfInsertMode)) {
        // The characters after the caret move one editable position right; the last one
        // goes only when it is a blank.
        std::vector<int> After;
        for (int I = Pos; I < static_cast<int>(FMap.size()); ++I)
            if (IsEditable(I)) After.push_back(I);
        // After is never empty here, because Pos itself is editable.
        if (FEditText[static_cast<std::size_t>(After.back())] != ' ') return false;
        for (std::size_t K = After.size() - 1; K > 0; --K)
            FEditText[static_cast<std::size_t>(After[K])] = FEditText[static_cast<std::size_t>(After[K - 1])];
    }
    FEditText[static_cast<std::size_t>(Pos)] = Ch;
    FCaretPos = NextEditable(Pos + 1);
    return true;
}

void TOvcPictureBase::PerformEdit(rtl::Word Cmd, char Ch, std::intptr_t LParam) {
    // The text is padded first so that every map position can be indexed in it.
    if (FEditText.size() < FMap.size()) FEditText.resize(FMap.size(), ' ');
    Set(sfCharsAllowed, false);
    int Len = static_cast<int>(FEditText.size());
    bool HadSel = SelectionLength() > 0;
    std::string Before = FEditText;
    auto Collapse = [this] {
        SetSelection(0, 0);
        FAnchor = FCaretPos;
    };
    // The anchor is fixed when a selection starts, so further extends grow or shrink from that
    // point.
    auto Extend = [this](int NewPos) {
        if (SelectionLength() == 0) FAnchor = FCaretPos;
        FCaretPos = NewPos;
        SetSelection(std::min(FAnchor, NewPos), std::max(FAnchor, NewPos));
    };
    auto DeleteSelection = [&] {
        DeleteRange(FSelStart, FSelEnd);
        FCaretPos = NextEditable(FSelStart);
        Collapse();
    };
    // Words are runs of non-blank characters. Both moves first pass blanks, then the word.
    auto WordLeft = [&](int P) {
        while (P > 0 && FEditText[static_cast<std::size_t>(P - 1)] == ' ') --P;
        while (P > 0 && FEditText[static_cast<std::size_t>(P - 1)] != ' ') --P;
        return P;
    };
    auto WordRight = [&](int P) {
        while (P < Len && FEditText[static_cast<std::size_t>(P)] != ' ') ++P;
        while (P < Len && FEditText[static_cast<std::size_t>(P)] == ' ') ++P;
        return P;
    };
    // This finds the end position without moving the caret, for use by the extend command.
    auto EndPos = [&] {
        int Save = FCaretPos;
        MoveCaretToEnd();
        int P = FCaretPos;
        FCaretPos = Save;
        return P;
    };
    auto EnterText = [&](const std::string& Text) {
        bool Any = false;
        for (char C : Text) {
            if (C == '\r' || C == '\n') continue;   // one line: line breaks do not enter
            if (InsertChar(C)) Any = true;
            else Beep();
        }
        return Any;
    };

    switch (Cmd) {
    case ccChar:
        if (HadSel) DeleteSelection();
        if (!InsertChar(Ch)) Beep();
        break;
    case ccBack:
        if (HadSel) DeleteSelection();
        else if (int P = PrevEditable(FCaretPos - 1); P >= 0) {
            FCaretPos = P;
            DeleteRange(P, P + 1);
        }
        break;
    case ccDel:
        if (HadSel) DeleteSelection();
        else if (int P = NextEditable(FCaretPos); P < Len) DeleteRange(P, P + 1);
        break;
    case ccCut:
    case ccDelWord:
        if (HadSel) DeleteSelection();
        break;
    case ccDelLine:
        DeleteRange(0, Len);
        MoveCaretToStart();
        Collapse();
        break;
    case ccDelEol:
        // Delete-to-end and delete-to-start use DeleteRange, so the characters left over close up
        // within the editable positions.
        DeleteRange(FCaretPos, Len);
        break;
    case ccDelBol:
        DeleteRange(0, FCaretPos);
        MoveCaretToStart();
        break;
    case ccCopy:
        CopySelection();
        break;
    case ccPaste:
        if (!ComponentState().Contains(csDesigning) && LParam) {
            if (HadSel) DeleteSelection();
            EnterText(reinterpret_cast<const char*>(LParam));
        }
        break;
    case ccRestore:
        Restore();
        break;
    case ccIns:
        Set(sfInsertMode, !Has(sfInsertMode));
        break;
    case ccLeft:
        // The caret steps to the previous editable position but never goes before the first one.
        FCaretPos = std::max(PrevEditable(FCaretPos - 1), NextEditable(0));
        Collapse();
        break;
    case ccRight:
        FCaretPos = std::min(NextEditable(std::min(FCaretPos, Len - 1) + 1), Len);
        Collapse();
        break;
    case ccWordLeft: FCaretPos = NextEditable(WordLeft(FCaretPos)); Collapse(); break;
    case ccWordRight: FCaretPos = NextEditable(WordRight(FCaretPos)); Collapse(); break;
    case ccHome: MoveCaretToStart(); Collapse(); break;
    case ccEnd: MoveCaretToEnd(); Collapse(); break;
    case ccExtendLeft: Extend(std::max(FCaretPos - 1, 0)); break;
    case ccExtendRight: Extend(std::min(FCaretPos + 1, Len)); break;
    case ccExtendHome: Extend(0); break;
    case ccExtendEnd: Extend(EndPos()); break;
    case ccExtWordLeft: Extend(WordLeft(FCaretPos)); break;
    case ccExtWordRight: Extend(WordRight(FCaretPos)); break;
    case ccUp:
    case ccDown:
        if (Controller()->EntryOptions().Contains(efoAutoAdvanceUpDown)) {
            if (Cmd == ccUp) DoPrevControl();
            else DoNextControl();
        }
        break;
    case ccMouse:
        // The x coordinate is read as a signed short, so a point left of the window is negative.
        // Capture keeps mouse moves coming during a drag until WndProc releases it on button-up.
        FCaretPos = std::min(NextEditable(PositionAt(static_cast<short>(LOWORD(LParam)))), Len);
        Collapse();
        SetCapture(Handle());
        break;
    case ccMouseMove:
        Extend(PositionAt(static_cast<short>(LOWORD(LParam))));
        break;
    case ccDblClk:
        SelectAll();
        break;
    case ccNoCmd:
        Set(sfCharsAllowed);
        break;
    default:
        break;
    }
    // Restore reports its own change and leaves the field unmodified.
    if (Cmd != ccRestore) ChangedIf(FEditText != Before);
    PositionCaret(true);
    Invalidate();
}

void TOvcPictureBase::WndProc(TMessage& M) {
    // Capture is released before the base handler sees the button-up.
    if (M.Msg == WM_LBUTTONUP && GetCapture() == Handle()) ReleaseCapture();
    TOvcBaseEntryField::WndProc(M);
}

namespace {
// The class is registered by name under TOvcBaseEntryField, with no properties of its own.
const auto PictureBasePublished = TPublished<TOvcPictureBase, TOvcBaseEntryField>("TOvcPictureBase");
} // namespace

} // namespace widgets
