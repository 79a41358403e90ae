// widgets/win/efield_edit.cpp — the entry field's editing state: selection, restore,
// the character check of picture masks, values in and out, clipboard, and the focus
// protocol that validates a field when the user leaves it.
#include <algorithm>

#include "ui/win/forms.h"
#include "widgets/messages.h"
#include "widgets/misc.h"
#include "widgets/strutils.h"
#include "widgets/win/efield.h"

using namespace rtl;
using namespace ui;

namespace widgets {

// ---------------------------------------------------------------------------
// Selection, modified state, restore
// ---------------------------------------------------------------------------

void TOvcBaseEntryField::SetSelection(int Start, int End) {
    // A reversed pair is ignored and the old selection stays. Otherwise both ends are clamped into
    // 0..Len, so SetSelection(-3, 99) on a 5-character text selects 0..5.
    if (End < Start) return;
    int Len = static_cast<int>(FEditText.size());
    Start = std::clamp(Start, 0, Len);
    End = std::clamp(End, 0, Len);
    // A numeric field selects all or nothing; the widened end stays inside the text.
    if (FJustification == 2 && End > Start) {
        Start = 0;
        End = Len;
    }
    FSelStart = Start;
    FSelEnd = End;
}

// Setting marks both modified flags. Clearing drops only sfModified, so sfModifiedSinceSet
// survives until TransferData loads a new value.
void TOvcBaseEntryField::SetModified(bool Value) {
    if (Value) Set(sfModified | sfModifiedSinceSet);
    else Set(sfModified, false);
}

// Any edit marks both modified flags before the change event runs, so handlers already see the
// field as modified.
void TOvcBaseEntryField::Changed() {
    Set(sfModified | sfModifiedSinceSet);
    DoOnChange();
}

void TOvcBaseEntryField::ChangedIf(bool Really) {
    // Callers pass whether the edit really changed anything; a false value neither fires the event
    // nor repaints.
    if (!Really) return;
    Changed();
    Refresh();
}

void TOvcBaseEntryField::Restore() {
    // Nothing happens until FocusEntry has taken a snapshot into FRestore. The restored text then
    // counts as unmodified for sfModified only, and the change event still fires.
    if (!FRestore) return;
    FEditText = *FRestore;
    SetInitialCaretPosition();
    SelectAll();
    Set(sfModified, false);
    Repaint();
    DoOnChange();
}

void TOvcBaseEntryField::IncreaseValue(bool Wrap, double Delta) {
    // Redraw is switched off around the value step and the selection reset, so the intermediate
    // text is never drawn; Refresh paints once after redraw is back on.
    if (HandleAllocated()) SendMessageA(Handle(), WM_SETREDRAW, 0, 0);
    IncreaseValueBy(Wrap, Delta);
    SetSelection(0, 0);
    if (HandleAllocated()) SendMessageA(Handle(), WM_SETREDRAW, 1, 0);
    Refresh();
}

// A decrease is the same step with the delta negated, so wrapping behaves identically in both
// directions.
void TOvcBaseEntryField::DecreaseValue(bool Wrap, double Delta) { IncreaseValue(Wrap, -Delta); }

rtl::Integer TOvcBaseEntryField::GetEpoch() {
    Integer E = FEpoch;
    // The handler may override FEpoch, but not while the component is being written out, so the
    // stored property keeps its own value. A zero from either source falls back to the
    // controller's epoch.
    if (!ComponentState().Contains(csWriting) && OnGetEpoch) OnGetEpoch(this, E);
    if (E == 0) E = Controller()->Epoch();
    return E;
}

// ---------------------------------------------------------------------------
// The character check and case forcing
// ---------------------------------------------------------------------------

char TOvcBaseEntryField::MaskCharAt(int Pos) const {
    // An empty mask treats every position as 'X'. Positions past the end, or negative ones, reuse
    // the last mask character: with mask "99", position 5 gives '9'.
    if (FMask.empty()) return 'X';
    return Pos >= 0 && Pos < static_cast<int>(FMask.size()) ? FMask[static_cast<std::size_t>(Pos)] : FMask.back();
}

char TOvcBaseEntryField::FixCase(char MaskChar, char Ch, char PrevChar) const {
    switch (MaskChar) {
    case '!': case 'A': case 'B': case 'E': case 'K': case 'N': case 'Y': return UpperChar(Ch);
    case 'L': case 'l': return LowerChar(Ch);
    // Mixed case capitalises only a character that follows a space or hyphen: with PrevChar '-'
    // and Ch 'b' the result is 'B'.
    case 'x': return PrevChar == ' ' || PrevChar == '-' ? UpperChar(Ch) : Ch;
    default:
        // Mask characters '1' to '8' are user-defined; their case rule comes from UserData, and an
        // unknown rule leaves the character unchanged.
        if (MaskChar >= '1' && MaskChar <= '8') {
            switch (UserData().ForceCase(MaskChar)) {
            case TOvcUserData::mcUpperCase: return UpperChar(Ch);
            case TOvcUserData::mcLowerCase: return LowerChar(Ch);
            case TOvcUserData::mcMixedCase: return PrevChar == ' ' || PrevChar == '-' ? UpperChar(Ch) : Ch;
            default: return Ch;
            }
        }
        return Ch;
    }
}

bool TOvcBaseEntryField::CharIsOK(char MaskChar, char& Ch, bool DoFixCase, char PrevChar) const {
    // Ch is in-out: case is forced before the set test, so a lowercase 'a' typed into a 'K'
    // position becomes 'A' and passes. NUL is always rejected.
    if (Ch == 0) return false;
    if (DoFixCase) Ch = FixCase(MaskChar, Ch, PrevChar);
    auto In = [Ch](const char* Set) { return std::strchr(Set, Ch) != nullptr; };
    switch (MaskChar) {
    case 'A': case 'N': case 'a': case 'l': case 'n': return AlphaCharSet().test(static_cast<unsigned char>(Ch));
    // Every digit-only class also admits a space, so blank positions pass the check.
    case '9': case 'D': case 'H': case 'M': case 'S': case 'd': case 'h': case 'm': case 's': case 'y':
        return In(" 0123456789");
    case '#': return In(" -.0123456789");
    case 'i': return In("- 0123456789");
    case 'E': return In("+E -.0123456789");
    case 'K': return In("ABCDEF 0123456789");
    case 'O': return In(" 01234567");
    case 'b': return In(" 01");
    // Boolean and yes/no positions accept only the two characters configured in the international
    // settings.
    case 'B': return Ch == FIntl->TrueChar || Ch == FIntl->FalseChar;
    case 'Y': return Ch == FIntl->YesChar || Ch == FIntl->NoChar;
    default:
        // A user set that UserData does not define rejects every character. Mask characters not
        // listed here accept any character.
        if (MaskChar >= '1' && MaskChar <= '8') {
            const TCharSet* S = UserData().UserCharSet(MaskChar);
            return S && S->test(static_cast<unsigned char>(Ch));
        }
        return true;
    }
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

bool TOvcBaseEntryField::TextToValue(const std::string& Text, TEfValue& Value) {
    // Both conversions go through this field's Format(), so they follow its data type and mask.
    return widgets::TextToValue(Format(), Text, Value);
}

std::string TOvcBaseEntryField::ValueToText(const TEfValue& Value) { return widgets::ValueToText(Format(), Value); }

void TOvcBaseEntryField::SetDefaultRange(Byte DataType) { DefaultRange(DataType, FRangeLo, FRangeHi); }

void TOvcBaseEntryField::SetDefaultValue() {
    // Skipped at design time. The default is chosen within FRangeLo..FRangeHi, turned into raw
    // bytes and loaded as if the program had set it.
    if (ComponentState().Contains(csDesigning)) return;
    // The floating types keep their own width in the field.
    TEfValue Data;
    ValueToData(FDataType, DefaultValue(FDataType, FRangeLo, FRangeHi), Data.Bytes);
    TransferData(Data.Bytes, 2);
}

rtl::Word TOvcBaseEntryField::GetValue(void* Data) {
    // sfInTransfer is held for the whole read and cleared on both the normal and the exception
    // path. A nonzero validation code means no data was copied out.
    Set(sfInTransfer);
    rtl::Word Code = 0;
    try {
        Code = ValidateField();
        if (Code == 0) {
            // Data type codes of 16 and above cannot be read or written this way and raise an
            // exception.
            if (DataTypeCode(FDataType) >= 16) throw EOvcException(GetMessageText(30188));
            TransferData(Data, 1);
        }
    } catch (...) {
        Set(sfInTransfer, false);
        throw;
    }
    Set(sfInTransfer, false);
    return Code;
}

void TOvcBaseEntryField::SetValue(const void* Data) {
    // While sfNoSetValue is set, writes are dropped silently. The window is created first so the
    // load can place the caret.
    if (Has(sfNoSetValue)) return;
    HandleNeeded();
    Set(sfNoChangeEvents);
    try {
        if (DataTypeCode(FDataType) >= 16) throw EOvcException(GetMessageText(30188));
        // A value the field could not show in full is refused with a range exception instead of
        // being cut off.
        if (!ShowsWhole(Data)) throw EInvalidRangeValue(FDataType);
        TransferData(const_cast<void*>(Data), 2);
    } catch (...) {
        Set(sfNoChangeEvents, false);
        throw;
    }
    Set(sfNoChangeEvents, false);
}

rtl::Word TOvcBaseEntryField::TransferData(void* Data, int Direction) {
    (void)Data;
    // The size is computed once and cached; zero means not yet known. Direction 0 and design mode
    // only report it.
    if (FDataSize == 0) FDataSize = EfDataSize(Format(), FOptions.Contains(efoStripLiterals));
    if (Direction == 0 || ComponentState().Contains(csDesigning)) return FDataSize;
    // Loading a value (direction 2) outside validation resets the edit state. A focused field puts
    // the caret at its start and selects all unless inside GetValue; an unfocused one loses its
    // error mark. Both modified flags clear, so a freshly set value counts as untouched.
    if (Direction == 2 && !Has(sfValidating)) {
        Set(sfHoldEdit, false);
        if (Has(sfFocused)) {
            SetInitialCaretPosition();
            PositionCaret(true);
            if (!Has(sfInTransfer)) SelectAll();
        } else {
            Set(sfInvalid, false);
        }
        Set(sfModified | sfModifiedSinceSet, false);
        Invalidate();
    }
    return FDataSize;
}

// ---------------------------------------------------------------------------
// Display and mask hooks
// ---------------------------------------------------------------------------

std::string TOvcBaseEntryField::GetDisplayString() {
    std::string S = FEditText;
    for (char& C : S)
        if (C >= 1 && C <= 31) C = static_cast<char>(C + 64);
    Byte Code = DataTypeCode(FDataType);
    // zdHide always hides, while zdHideUntilModified hides only until either modified flag is set.
    // Hiding applies only to numeric types and only while unfocused.
    bool Hide = FZeroDisplay == zdHide ||
                (FZeroDisplay == zdHideUntilModified && !Has(sfModified) && !Has(sfModifiedSinceSet));
    if (IsNumericCode(Code) && !Has(sfFocused) && Hide) {
        Extended V;
        TFormatSettings FS;
        FS.DecimalSeparator = FIntl->DecimalChar;
        // Parsing uses the field's own decimal character. A match with FZeroDisplayValue blanks
        // every character, keeping the length so widths and offsets still line up.
        if (TryStrToFloat(Trim(GetStrippedText()), V, FS) && V == static_cast<Extended>(FZeroDisplayValue))
            S.assign(S.size(), ' ');
    }
    return S;
}

void TOvcBaseEntryField::ChangeMask(const std::string& Mask) {
    if (Mask.empty()) return;
    // Without a window there is no value to preserve, so the mask is only stored. Masks longer
    // than 255 characters are cut.
    if (ComponentState().Contains(csLoading) || !HandleAllocated()) {
        FMask = Mask.substr(0, 255);
        return;
    }
    // The value is read out under the old mask and written back under the new one, so it is
    // reformatted rather than lost. The buffer is at least the data size plus slack.
    std::vector<Byte> Buf(std::max<std::size_t>(TransferData(nullptr, 0), 10) + 256, 0);
    TransferData(Buf.data(), 1);
    FMask = Mask.substr(0, 255);
    TransferData(Buf.data(), 2);
}

std::string TOvcBaseEntryField::GetSampleText() {
    // For design-time sample text, justification 0 repeats the first mask character FMaxLength
    // times; other justifications show the mask itself, cut to FMaxLength.
    if (FJustification == 0) return std::string(FMaxLength, FMask.empty() ? 'X' : FMask[0]);
    return FMask.substr(0, FMaxLength);
}

void TOvcBaseEntryField::SetEditText(const std::string& Text) { FEditText = Text.substr(0, FMaxLength); }

void TOvcBaseEntryField::DoNextControl() {
    // The move is posted to the parent form (wParam 0 next, 1 previous), so it happens after the
    // current message is finished. Without a parent form nothing happens.
    if (TCustomForm* F = ParentForm()) PostMessageA(F->Handle(), WM_NEXTDLGCTL, 0, 0);
}

void TOvcBaseEntryField::DoPrevControl() {
    if (TCustomForm* F = ParentForm()) PostMessageA(F->Handle(), WM_NEXTDLGCTL, 1, 0);
}

// ---------------------------------------------------------------------------
// Clipboard
// ---------------------------------------------------------------------------

void TOvcBaseEntryField::CopySelection() {
    int Len = SelectionLength();
    // An empty selection leaves the clipboard untouched. Control characters are copied as stored,
    // everything else as displayed, and the copy stops at the shorter of the two strings.
    if (Len <= 0) return;
    std::string Display = GetDisplayString();
    std::string Part;
    for (int I = FSelStart; I < FSelEnd; ++I) {
        std::size_t U = static_cast<std::size_t>(I);
        if (U >= Display.size() || U >= FEditText.size()) break;
        char Stored = FEditText[U];
        Part += Stored >= 1 && Stored <= 31 ? Stored : Display[U];
    }
    // The extra zeroed byte terminates the text. After SetClipboardData succeeds, the clipboard
    // owns the memory, so it is freed only on failure.
    HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, Part.size() + 1);
    if (!Mem) return;
    if (char* P = static_cast<char*>(GlobalLock(Mem))) {
        std::memcpy(P, Part.data(), Part.size());
        GlobalUnlock(Mem);
    }
    if (!OpenClipboard(Handle())) {
        GlobalFree(Mem);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_TEXT, Mem)) GlobalFree(Mem);
    CloseClipboard();
}

std::string TOvcBaseEntryField::ClipboardText() {
    std::string S;
    // An empty string comes back when no text is available or the clipboard is busy. The text is
    // copied out before the handle is unlocked.
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(Handle())) return S;
    if (HANDLE H = GetClipboardData(CF_TEXT)) {
        if (const char* P = static_cast<const char*>(GlobalLock(H))) {
            S = P;
            GlobalUnlock(H);
        }
    }
    CloseClipboard();
    return S;
}

// ---------------------------------------------------------------------------
// Focus
// ---------------------------------------------------------------------------

void TOvcBaseEntryField::FocusEntry(HWND Losing) {
    // Ignored while loading or designing. Losing is the window that had the focus and may be null.
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning)) return;
    TOvcController* C = Controller();
    Set(sfFocused);
    C->EntryCommands()->ResetCommandProcessor();
    // sfReEntry is left set by FocusExit when the field failed validation or the focus went
    // outside the form.
    if (Has(sfReEntry)) {
        // A control pressed with the mouse on the way out must not act.
        if (Losing && IsWindow(Losing)) {
            SendMessageA(Losing, WM_CANCELMODE, 0, 0);
            POINT P;
            GetCursorPos(&P);
            ::ScreenToClient(Losing, &P);
            SendMessageA(Losing, WM_LBUTTONUP, 0, MAKELPARAM(P.x, P.y));
        }
        Show();
        if (TCustomForm* F = ParentForm()) F->FocusControl(this);
    }
    // Insert mode is shared through the controller unless this field forces one mode.
    if (!FOptions.Contains(efoForceInsert) && !FOptions.Contains(efoForceOvertype)) Set(sfInsertMode, C->InsertMode());
    bool Select = false, ScrollReset = false, Transient = false;
    // sfHoldEdit means the field was left with its edit kept, so no pre-edit, snapshot or caret
    // reset happens. Transient means an error is pending elsewhere while this field has none of
    // its own: the focus only passes through.
    if (!Has(sfHoldEdit)) {
        Transient = C->ErrorPending() && FLastError == 0;
        if (!Transient) {
            if (!Has(sfReEntry)) Set(sfModified, false);
            C->PostPreEdit(this, Losing ? FindControl(Losing) : nullptr);
            PreEdit();
            // The snapshot for Restore reuses the existing buffer when the lengths match.
            if (FRestore && FRestore->size() == FEditText.size()) *FRestore = FEditText;
            else FRestore = std::make_unique<std::string>(FEditText);
        }
        // On a mouse entry the click places the caret itself, so the initial caret position and
        // the select-all are skipped.
        if (!Has(sfByMouse)) {
            Select = !Transient;
            ScrollReset = true;
            SetInitialCaretPosition();
        }
    }
    Set(sfTransient, Transient && !FOptions.Contains(efoSoftValidation));
    // These flags describe one leave-and-return cycle and are consumed here.
    Set(sfErrorOnExit | sfHoldEdit | sfByMouse | sfReEntry, false);
    if (!Transient) C->SetErrorPending(false);
    // Forced modes win over whatever the controller supplied.
    if (FOptions.Contains(efoForceInsert)) Set(sfInsertMode);
    if (FOptions.Contains(efoForceOvertype)) Set(sfInsertMode, false);
    FCaret->SetLinked(true);
    FCaret->SetVisible(true);
    FCaret->SetInsertMode(Has(sfInsertMode));
    if (ScrollReset) FHOffset = 0;
    PositionCaret(ScrollReset);
    // Select-all also requires the controller's auto-select option, so a transient or mouse entry
    // never selects.
    if (Select && C->EntryOptions().Contains(efoAutoSelect)) SelectAll();
    Refresh();
}

void TOvcBaseEntryField::FocusExit(HWND Gaining) {
    TOvcController* C = Controller();
    TWinControl* GainingControl = nullptr;
    // The gaining control is the window itself or its nearest ancestor that is a known control.
    // One on another form counts as none.
    if (Gaining && Gaining != Handle()) {
        GainingControl = FindControl(Gaining);
        // Up through parents only: GetParent would also give a popup's owner,
        // so a message box owned by this form would count as on it and the
        // field, validating again as the box takes the focus, would report twice.
        for (HWND W = Gaining; !GainingControl && W;) {
            W = GetAncestor(W, GA_PARENT);
            if (W == GetDesktopWindow()) break;
            if (W) GainingControl = FindControl(W);
        }
        if (GainingControl && GainingControl->ParentForm() != ParentForm()) GainingControl = nullptr;
    }
    // Leaving for nothing on this form, such as another application, holds the edit so the field
    // resumes unvalidated on return.
    Set(sfHoldEdit, GainingControl == nullptr);
    FCaret->SetVisible(false);
    FCaret->SetLinked(false);
    // A capture left from a mouse drag would keep routing mouse input here after the focus has
    // gone.
    if (GetCapture() == Handle()) ReleaseCapture();
    // The insert mode is written back to the controller so the next field inherits it.
    if (!FOptions.Contains(efoForceInsert) && !FOptions.Contains(efoForceOvertype)) C->SetInsertMode(Has(sfInsertMode));
    if (!Has(sfErrorOnExit) && !Has(sfTransient)) {
        // sfReEntry stays set when no control on this form gains the focus, so the return goes
        // through the re-entry path in FocusEntry.
        Set(sfReEntry);
        if (GainingControl) {
            if (Has(sfModified)) FUninitialized = false;
            // Controls the controller treats as special get ValidateField with its result ignored;
            // only the other path can hold the field in error.
            if (C->IsSpecialControl(GainingControl)) {
                ValidateField();
            } else {
                if (!ValidateContents(true) && !FOptions.Contains(efoSoftValidation)) {
                    // Still focused while validating: the edit state is kept for the return.
                    Set(sfErrorOnExit);
                    Set(sfHoldEdit);
                }
                // sfReEntry ends set only when validation failed.
                Set(sfReEntry, Has(sfErrorOnExit));
            }
        }
    } else {
        // After an earlier exit error or a transient visit, validation is skipped; re-entry
        // follows the stored error flag.
        Set(sfReEntry, Has(sfErrorOnExit));
    }
    Set(sfFocused, false);
    // The post-edit notice goes out only when a control on this form takes over and the edit was
    // not held.
    if (GainingControl && !Has(sfHoldEdit) && !Has(sfTransient))
        C->PostPostEdit(this, GainingControl);
    Set(sfTransient, false);
    // A held edit keeps its caret position and skips PostEdit, so the user returns to the same
    // spot.
    if (!Has(sfHoldEdit)) {
        PostEdit();
        MoveCaretToStart();
    }
    Refresh();
}

} // namespace widgets
