// widgets/win/efield.cpp — the entry-field engine: creation, typed values, validation
// and error reports, key translation and command dispatch, and the context menu.
#include "widgets/win/efield.h"

#include "rtl/typinfo.h"
#include "widgets/messages.h"
#include "widgets/strutils.h"

using namespace rtl;
using namespace ui;

namespace widgets {

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

TOvcEfColors::TOvcEfColors()
    : FDisabled(clWindow, clGrayText), FError(clRed, clBlack), FHighlight(clHighlight, clHighlightText) {
    // Each of the three colour pairs forwards its own change to OnChange, with this object as the
    // sender. A single handler therefore hears about every colour.
    for (TOvcColors* C : {&FDisabled, &FError, &FHighlight})
        C->OnColorChange = [this](TObject*) {
            if (OnChange) OnChange(this);
        };
}

// Only another TOvcEfColors is copied member by member; any other source goes to the base class's
// Assign.
void TOvcEfColors::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TOvcEfColors*>(Source)) {
        FDisabled.Assign(&S->FDisabled);
        FError.Assign(&S->FError);
        FHighlight.Assign(&S->FHighlight);
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

TOvcBaseEntryField::TOvcBaseEntryField(TComponent* AOwner)
    : TOvcCustomControlEx(AOwner), FIntl(&OvcIntlSup()) {
    // The range error texts show this program's date and time pictures.
    if (!RangeDateMask) RangeDateMask = [] { return OvcIntlSup().ShortDatePicture(true); };
    // These hooks are shared by every field and are set only while unset, so the first field made
    // installs them and any earlier assignment is kept.
    if (!RangeTimeMask) RangeTimeMask = [] { return OvcIntlSup().TimePicture(false); };
    SetCursor(crIBeam);
    SetBounds(Left(), Top(), 130, 25);
    SetParentColor(false);
    SetColor(clWindow);
    SetTabStop(true);
    FBorders = std::make_unique<TOvcBorders>();
    // Enabling any of the four custom borders turns the standard border off and switches Ctl3D
    // off. A window that already exists is recreated so that CreateParams applies the new style.
    FBorders->OnChange = [this](TObject*) {
        bool Any = FBorders->LeftBorder()->Enabled() || FBorders->RightBorder()->Enabled() ||
                   FBorders->TopBorder()->Enabled() || FBorders->BottomBorder()->Enabled();
        FBorderStyle = Any ? bsNone : bsSingle;
        SetCtl3D(!Any);
        if (HandleAllocated()) RecreateWnd();
    };
    FCaret = std::make_unique<TOvcCaretPair>(this);
    FEFColors.OnChange = [this](TObject*) { Repaint(); };
}

TOvcBaseEntryField::~TOvcBaseEntryField() {
    // The form must not keep a freed field as its focused control.
    if (HandleAllocated() && GetFocus() == Handle())
        if (TCustomForm* F = ParentForm()) F->SetFocusedControl(nullptr);
}

void TOvcBaseEntryField::CreateParams(TCreateParams& Params) {
    TOvcCustomControlEx::CreateParams(Params);
    Params.Style |= WS_TABSTOP;
    // bsNone adds neither style. With bsSingle, a 3-D field gets the sunken client edge and a flat
    // one a plain border.
    if (FBorderStyle == bsSingle) {
        if (Ctl3D()) Params.ExStyle |= WS_EX_CLIENTEDGE;
        else Params.Style |= WS_BORDER;
    }
}

void TOvcBaseEntryField::CreateWnd() {
    TOvcCustomControlEx::CreateWnd();
    // Every new window starts with the caret, scroll offset and selection at zero, and with only
    // the insert and characters-allowed flags set.
    FCaretPos = FHOffset = FSelStart = FSelEnd = 0;
    FState = sfInsertMode | sfCharsAllowed;
    Set(sfHex, FMask.find('K') != std::string::npos);
    Set(sfOctal, FMask.find('O') != std::string::npos);
    Set(sfBinary, FMask.find('b') != std::string::npos);
    Set(sfNumericRight, FJustification == 2);
    // A MaxLength of zero takes the mask's length, so mask "XXXX" gives 4. This must come before
    // EfDataSize, because Format passes FMaxLength on to it.
    if (FMaxLength == 0) FMaxLength = static_cast<Word>(FMask.size());
    FDataSize = EfDataSize(Format(), FOptions.Contains(efoStripLiterals));
    Byte Code = DataTypeCode(FDataType);
    // A required field of a type from dtChar to dtComp starts uninitialized. ValidateContents then
    // reports it as a required field until the user modifies it.
    if (FOptions.Contains(efoInputRequired) && Code >= dtChar && Code <= dtComp) FUninitialized = true;
    AdjustOptions();
    AdjustHeight();
    CalcTextTop();
}

TEfFormat TOvcBaseEntryField::Format() const {
    TEfFormat F;
    F.DataType = FDataType;
    F.MaxLength = FMaxLength;
    F.DecimalPlaces = FDecimalPlaces;
    F.Mask = FMask;
    // The mask is checked as well as the flag, so the number base is right even before CreateWnd
    // has set the flags.
    F.Hex = Has(sfHex) || FMask.find('K') != std::string::npos;
    F.Octal = Has(sfOctal) || FMask.find('O') != std::string::npos;
    F.Binary = Has(sfBinary) || FMask.find('b') != std::string::npos;
    // GetEpoch is not const (it may call OnGetEpoch), hence the cast.
    F.Epoch = const_cast<TOvcBaseEntryField*>(this)->GetEpoch();
    F.Intl = FIntl;
    return F;
}

void TOvcBaseEntryField::SetDataType(Byte Value) {
    FDataType = Value;
    // The data size depends on the type, so it is computed again whenever the type changes.
    FDataSize = EfDataSize(Format(), FOptions.Contains(efoStripLiterals));
}

// ---------------------------------------------------------------------------
// Typed values
// ---------------------------------------------------------------------------

Integer TOvcBaseEntryField::AsInteger() {
    Byte Code = DataTypeCode(FDataType);
    if (!IsIntegerCode(Code)) throw EInvalidDataType();
    TEfValue V;
    FLastError = GetValue(V.Bytes);
    // On failure the result is 0 and LastError holds the code; a caller must check LastError to
    // tell a real 0 from a failed read.
    if (FLastError != 0) return 0;
    return static_cast<Integer>(ValueAsInteger(FDataType, V));
}

void TOvcBaseEntryField::SetAsInteger(Integer Value) {
    Byte Code = DataTypeCode(FDataType);
    if (!IsIntegerCode(Code)) throw EInvalidDataType();
    TEfValue V;
    SetValueInteger(FDataType, V, Value);   // a value the type cannot hold raises its range error
    SetValue(V.Bytes);
}

std::string TOvcBaseEntryField::AsString() { return FEditText; }

void TOvcBaseEntryField::SetAsString(const std::string& Text) {
    Byte Code = DataTypeCode(FDataType);
    TEfValue V;
    switch (Code) {
    case dtString: {
        // Text longer than 255 characters is cut. The zero-filled buffer is at least the field's
        // data size and one byte longer than the text, so SetValue always reads a terminated
        // string.
        std::string S = Text.substr(0, 255);
        std::vector<char> Buf(std::max<std::size_t>(FDataSize, S.size() + 1), '\0');
        std::copy(S.begin(), S.end(), Buf.begin());
        SetValue(Buf.data());
        return;
    }
    case dtBoolean: case dtYesNo: {
        char C = Text.empty() ? '\0' : UpperChar(Text[0]);
        // The first character, upper-cased, is matched against both TrueChar and YesChar; empty
        // text or any other character stores false.
        V.Bytes[0] = C != '\0' && (C == FIntl->TrueChar || C == FIntl->YesChar);
        SetValue(V.Bytes);
        return;
    }
    default: {
        // A number the type cannot hold gets the type's range error, anything else 30180.
        bool OutOfRange = false;
        if (!widgets::TextToValue(Format(), Text, V, &OutOfRange)) {
            if (OutOfRange) throw EInvalidRangeValue(FDataType);
            // 30180 is the same message ReportError shows for oeInvalidNumber (30179 + 1).
            throw EEntryFieldError(GetMessageText(30180));
        }
        // Ranges and texts hold the floating types as extended; the field holds its own width.
        TEfValue Data;
        ValueToData(FDataType, V, Data.Bytes);
        SetValue(Data.Bytes);
    }
    }
}

std::string TOvcBaseEntryField::RangeText(const TEfValue& V) { return ValueToText(V); }

void TOvcBaseEntryField::SetRangeText(TEfValue& V, const std::string& Text) {
    TEfValue N;
    // The text is parsed into a temporary first, so bad text raises the range error and leaves V
    // unchanged.
    if (!TextToValue(Text, N)) throw EInvalidRangeValue(FDataType);
    V = N;
}

void TOvcBaseEntryField::SetRangeValues(const TEfValue& Lo, const TEfValue& Hi) {
    FRangeLo = Lo;
    FRangeHi = Hi;
}

// ---------------------------------------------------------------------------
// Validation and error reports
// ---------------------------------------------------------------------------

bool TOvcBaseEntryField::ValidateContents(bool ReportError) {
    // A hidden or disabled field always passes and keeps its previous LastError.
    if (!Visible() || !Enabled()) return true;
    FLastError = 0;
    // A required, writable field that is blank (only spaces), or still uninitialized and
    // unmodified, fails with oeRequiredField without calling ValidateField. sfValidating is set
    // only around ValidateField, so descendants can tell it apart from other calls.
    if (FOptions.Contains(efoInputRequired) && !IsReadOnly() &&
        (IsEmpty() || (FUninitialized && !Has(sfModified)))) {
        FLastError = oeRequiredField;
    } else {
        Set(sfValidating);
        FLastError = ValidateField();
        Set(sfValidating, false);
    }
    // ValidateField may have shortened the text, so the caret is brought back inside it.
    if (FCaretPos > static_cast<int>(FEditText.size())) FCaretPos = static_cast<int>(FEditText.size());
    if (FLastError == 0) {
        if (Has(sfInvalid)) {
            Set(sfInvalid, false);
            Invalidate();
        }
        return true;
    }
    // When the caller asked for a report and soft validation is on, the field is only marked
    // invalid and repainted, and it reports success. When no report was asked, soft validation
    // still marks it invalid but goes on to the focus request and error report below.
    if (ReportError && FOptions.Contains(efoSoftValidation)) {
        Set(sfInvalid);
        Invalidate();
        return true;
    }
    if (FOptions.Contains(efoSoftValidation)) Set(sfInvalid);
    TOvcController* C = Controller();
    // The controller gives the focus back to this field once the current focus change is over.
    C->PostFocusControl(this);
    // While the controller has an error pending, this field posts no further OM_REPORTERROR.
    if (!C->ErrorPending()) {
        PostMessageA(Handle(), OM_REPORTERROR, FLastError, 0);
        C->SetErrorPending(true);
    }
    return false;
}

rtl::Word TOvcBaseEntryField::Validate(bool ReportError) {
    // Unlike ValidateContents, this ignores visibility, never requests the focus, and posts a
    // report only when asked and a window exists.
    if (!Enabled()) return 0;
    bool WasInvalid = Has(sfInvalid);
    FLastError = 0;
    if (FOptions.Contains(efoInputRequired) && !IsReadOnly() &&
        (IsEmpty() || (FUninitialized && !Has(sfModified)))) {
        FLastError = oeRequiredField;
    } else {
        Set(sfValidating);
        FLastError = ValidateField();
        Set(sfValidating, false);
    }
    if (ReportError && FLastError != 0 && HandleAllocated()) PostMessageA(Handle(), OM_REPORTERROR, FLastError, 0);
    // sfInvalid is set only for a failure under soft validation. It is cleared otherwise, and the
    // field is repainted only when that flag changes.
    Set(sfInvalid, FLastError != 0 && FOptions.Contains(efoSoftValidation));
    if (WasInvalid != Has(sfInvalid)) Invalidate();
    return FLastError;
}

void TOvcBaseEntryField::ReportError(rtl::Word Code) {
    TOvcController* C = Controller();
    std::string Text;
    // Codes 256..262 map in order to messages 30179..30185; for example, oeBlanksInField (261)
    // gives 30184. Codes from 32768 up use the text already in the controller's ErrorText. Every
    // other code gets message 30278.
    if (Code >= oeRangeError && Code <= oePartialEntry) Text = GetMessageText(30179u + (Code - oeRangeError));
    else if (Code >= oeCustomError) Text = C->ErrorText();
    else Text = GetMessageText(30278);
    if (Text != C->ErrorText()) C->SetErrorText(Text);
    DoOnError(Code, Text);
}

void TOvcBaseEntryField::DoOnError(rtl::Word Code, const std::string& Text) {
    // A handler on the field itself takes precedence; only without one does the controller report
    // the error.
    if (OnError) OnError(this, Code, Text);
    else Controller()->DoOnError(this, Code, Text);
}

void TOvcBaseEntryField::DoOnChange() {
    // Change events are suppressed while sfNoChangeEvents is set.
    if (OnChange && !Has(sfNoChangeEvents)) OnChange(this);
}

void TOvcBaseEntryField::DoOnUserCommand(rtl::Word Command) {
    if (OnUserCommand) OnUserCommand(this, Command);
}

void TOvcBaseEntryField::DoOnUserValidation(rtl::Word& ErrorCode) {
    if (OnUserValidation) OnUserValidation(this, ErrorCode);
}

// ---------------------------------------------------------------------------
// Keys and dispatch
// ---------------------------------------------------------------------------

void TOvcBaseEntryField::Beep() {
    // Beeping follows the controller's efoBeepOnError option, not any option of the field.
    if (Controller()->EntryOptions().Contains(efoBeepOnError)) ::MessageBeep(0);
}

void TOvcBaseEntryField::KeyDownCommand(rtl::Word Key, bool Sys) {
    TOvcCommandProcessor* P = Controller()->EntryCommands();
    // Keys that come with Alt are translated with the Alt shift state; all others go through
    // TranslateUsing.
    rtl::Word Cmd = Sys ? P->TranslateKey(Key, ss_Alt) : P->TranslateUsing(Key);
    // Undo is carried out as a restore of the text the field had before editing.
    if (Cmd == ccUndo) Cmd = ccRestore;
    if (Cmd == ccNone) return;
    // When insert or overtype is forced, the insert-toggle command is dropped.
    if (Cmd == ccIns && (FOptions.Contains(efoForceInsert) || FOptions.Contains(efoForceOvertype))) return;
    switch (Cmd) {
    // Clipboard commands go through the window messages, so they share the handlers that the
    // context menu uses.
    case ccCopy: Perform(WM_COPY); break;
    case ccCut: Perform(WM_CUT); break;
    case ccPaste: Perform(WM_PASTE); break;
    default: DispatchCommand(Cmd);
    }
}

void TOvcBaseEntryField::DispatchCommand(rtl::Word Cmd, char Ch, std::intptr_t LParam) {
    if (!HandleAllocated()) HandleNeeded();
    // Without a window, even after HandleNeeded, the command is dropped.
    if (!HandleAllocated()) return;
    if (Cmd == ccChar && Ch == 0) return;
    // A read-only field beeps and ignores every command that would change its text, while moves
    // and selection still work.
    if (IsReadOnly()) {
        switch (Cmd) {
        case ccBack: case ccCtrlChar: case ccCut: case ccDec: case ccDel: case ccDelBol: case ccDelEol:
        case ccDelLine: case ccDelWord: case ccInc: case ccPaste: case ccRestore: case ccChar:
            Beep();
            return;
        default: break;
        }
    }
    // User commands go to OnUserCommand, and PerformEdit then receives ccDiscard in their place.
    if (Cmd >= ccUserFirst) {
        DoOnUserCommand(Cmd);
        Cmd = ccDiscard;
    }
    PerformEdit(Cmd, Ch, LParam);
}

// ---------------------------------------------------------------------------
// Context menu
// ---------------------------------------------------------------------------

void TOvcBaseEntryField::ShowContextMenu(int X, int Y) {
    // The field takes the focus first, if it can, so the menu's commands act on a focused field.
    if (CanFocus() && GetFocus() != Handle()) SetFocus();
    enum { idRestore = 1, idCut, idCopy, idPaste, idDelete, idSelectAll };
    HMENU Menu = CreatePopupMenu();
    if (!Menu) return;
    bool Sel = SelectionLength() > 0;
    bool RO = IsReadOnly();
    bool ClipText = IsClipboardFormatAvailable(CF_TEXT);
    auto Item = [&](UINT Id, int Msg, bool Enabled) {
        AppendMenuA(Menu, MF_STRING | (Enabled ? MF_ENABLED : MF_GRAYED), Id, GetMessageText(static_cast<Cardinal>(Msg)).c_str());
    };
    Item(idRestore, 30287, Modified());
    AppendMenuA(Menu, MF_SEPARATOR, 0, nullptr);
    Item(idCut, 30288, Sel && !RO);
    Item(idCopy, 30289, Sel);
    Item(idPaste, 30290, !RO && ClipText);
    Item(idDelete, 30291, Sel && !RO);
    AppendMenuA(Menu, MF_SEPARATOR, 0, nullptr);
    // Select All is greyed only when the selection already starts at 0 and reaches the end of the
    // text.
    Item(idSelectAll, 30292, !(FSelStart == 0 && FSelEnd >= static_cast<int>(FEditText.size())));
    // The chosen command runs here, while the menu still exists.
    UINT Cmd = static_cast<UINT>(TrackPopupMenu(Menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                                                X, Y, 0, Handle(), nullptr));
    // TPM_RETURNCMD makes TrackPopupMenu return the chosen item's id instead of posting a command
    // message; a cancelled menu returns 0 and falls to default.
    switch (Cmd) {
    case idRestore: Restore(); PositionCaret(true); break;
    case idCut: Perform(WM_CUT); break;
    case idCopy: Perform(WM_COPY); break;
    case idPaste: Perform(WM_PASTE); break;
    case idDelete: Perform(WM_CLEAR); break;
    case idSelectAll: Perform(EM_SETSEL, 0, static_cast<std::intptr_t>(0xFFFF0000u)); break;
    default: break;
    }
    DestroyMenu(Menu);
}

// ---------------------------------------------------------------------------
// Other virtual operations
// ---------------------------------------------------------------------------

bool TOvcBaseEntryField::IsEmpty() {
    // Empty text and text of only spaces both count as empty.
    return FEditText.find_first_not_of(' ') == std::string::npos;
}

void TOvcBaseEntryField::SetInitialCaretPosition() {
    if (FOptions.Contains(efoCaretToEnd)) MoveCaretToEnd();
    else MoveCaretToStart();
}

void TOvcBaseEntryField::MoveCaretToEnd() { FCaretPos = static_cast<int>(FEditText.size()); }
void TOvcBaseEntryField::MoveCaretToStart() { FCaretPos = 0; }

void TOvcBaseEntryField::AdjustOptions() {
    // While the component is loading, the options are kept as they were read; CreateWnd calls this
    // again once the window is made.
    if (ComponentState().Contains(csLoading)) return;
    Byte Code = DataTypeCode(FDataType);
    using O = TOvcEntryFieldOptions;
    const O CharRule{efoCaretToEnd, efoForceInsert, efoTrimBlanks, efoRightJustify, efoStripLiterals};
    O Remove;
    // Numeric right entry (or a numeric field) drops all right- and trim-related options. A
    // right-entry picture drops them by type; for example, a date there loses only efoTrimBlanks,
    // efoRightJustify and efoStripLiterals.
    if (FJustification == 2 || FFieldKind == 2) {
        Remove = O{efoCaretToEnd, efoForceInsert, efoTrimBlanks, efoRightJustify, efoStripLiterals, efoRightAlign};
    } else if (FJustification == 1) {
        if (Code >= dtChar && Code <= dtYesNo) Remove = CharRule;
        else if (IsNumericCode(Code)) Remove = O{efoTrimBlanks, efoStripLiterals};
        else if (Code == dtDate || Code == dtTime) Remove = O{efoTrimBlanks, efoRightJustify, efoStripLiterals};
    } else {
        if (Code == dtString) Remove = O{efoRightJustify, efoStripLiterals};
        else if (Code >= dtChar && Code <= dtYesNo) Remove = CharRule;
        else if (IsNumericCode(Code)) Remove = O{efoTrimBlanks, efoRightJustify, efoStripLiterals};
    }
    // Options are only ever removed here, never added.
    FOptions -= Remove;
}

namespace {
// The base publishes nothing of its own: its descendants publish its properties.
const auto EntryFieldPublished = TPublished<TOvcBaseEntryField, TOvcCustomControlEx>("TOvcBaseEntryField");
} // namespace

} // namespace widgets
