// widgets/win/efield.h — TOvcBaseEntryField: the single-line entry control of the
// widget library. It keeps its text in its own buffer, turns keys into commands
// through its controller's command processor, validates its contents by data type
// and range, reports errors through the controller, and paints itself.
//
// efield.cpp holds the engine (keys, dispatch, validation and error reports, the
// context menu), efield_edit.cpp the editing state, values and the focus protocol,
// efield_paint.cpp painting, caret placement, messages and property writes. The
// commands themselves are carried out by a descendant's PerformEdit (win/picture.h).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ui/win/controls.h"
#include "widgets/efvalue.h"
#include "widgets/win/base.h"
#include "widgets/win/controller.h"
#include "widgets/win/privmsgs.h"
#include "widgets/win/caret.h"
#include "widgets/win/colors.h"

namespace widgets {

enum TEntryFieldOption {
    efoArrowIncDec, efoCaretToEnd, efoForceInsert, efoForceOvertype, efoInputRequired, efoPasswordMode,
    efoReadOnly, efoRightAlign, efoRightJustify, efoSoftValidation, efoStripLiterals, efoTrimBlanks
};
using TOvcEntryFieldOptions = rtl::TSet<TEntryFieldOption, 32>;

enum TZeroDisplay { zdShow, zdHide, zdHideUntilModified };

using TUserCommandEvent = std::function<void(rtl::TObject* Sender, rtl::Word Command)>;
using TUserValidationEvent = std::function<void(rtl::TObject* Sender, rtl::Word& ErrorCode)>;

// Error codes of validation; their texts are messages 30179..30185.
enum : rtl::Word {
    oeRangeError = 256, oeInvalidNumber, oeRequiredField, oeInvalidDate, oeInvalidTime, oeBlanksInField,
    oePartialEntry, oeCustomError = 32768
};

// Colours of a field that is disabled, in error, or selected.
class TOvcEfColors : public rtl::TPersistent {
public:
    TOvcEfColors();
    TOvcColors* Disabled() { return &FDisabled; }
    TOvcColors* Error() { return &FError; }
    TOvcColors* Highlight() { return &FHighlight; }
    void Assign(rtl::TPersistent* Source) override;
    // Called on every change of a colour.
    rtl::TNotifyEvent OnChange;

private:
    TOvcColors FDisabled, FError, FHighlight;
};

class TOvcBaseEntryField : public TOvcCustomControlEx {
public:
    explicit TOvcBaseEntryField(rtl::TComponent* AOwner);
    ~TOvcBaseEntryField() override;

    // ---- Published properties (the descendants publish them)
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    ui::TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(ui::TBorderStyle Value);
    TOvcBorders* Borders() { return FBorders.get(); }
    TOvcCaret* CaretIns() { return FCaret->InsertCaret(); }
    void SetCaretIns(TOvcCaret* Value);
    TOvcCaret* CaretOvr() { return FCaret->OverwriteCaret(); }
    void SetCaretOvr(TOvcCaret* Value);
    TOvcEfColors* EFColors() { return &FEFColors; }
    TOvcEntryFieldOptions Options() const { return FOptions; }
    void SetOptions(TOvcEntryFieldOptions Value);
    char PadChar() const { return FPadChar; }
    void SetPadChar(char Value);
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value);
    int TextMargin() const { return FTextMargin; }
    void SetTextMargin(int Value);
    bool Uninitialized() const { return FUninitialized; }
    void SetUninitialized(bool Value);
    TZeroDisplay ZeroDisplay() const { return FZeroDisplay; }
    void SetZeroDisplay(TZeroDisplay Value);
    double ZeroDisplayValue() const { return FZeroDisplayValue; }
    void SetZeroDisplayValue(double Value);
    std::string RangeHi() { return RangeText(FRangeHi); }
    void SetRangeHi(const std::string& Value) { SetRangeText(FRangeHi, Value); }
    std::string RangeLo() { return RangeText(FRangeLo); }
    void SetRangeLo(const std::string& Value) { SetRangeText(FRangeLo, Value); }
    rtl::Word MaxLength() const { return FMaxLength; }
    void SetMaxLength(rtl::Word Value);
    rtl::Byte DecimalPlaces() const { return FDecimalPlaces; }
    void SetDecimalPlaces(rtl::Byte Value);
    ui::TColor ControlCharColor() const { return FControlCharColor; }
    void SetControlCharColor(ui::TColor Value) { FControlCharColor = Value; Repaint(); }
    rtl::Integer Epoch() const { return FEpoch; }
    void SetEpoch(rtl::Integer Value) { FEpoch = Value; }

    // AfterEnter and AfterExit are the control base's (fired on gaining and losing the focus).
    rtl::TNotifyEvent OnChange;
    TErrorEvent OnError;
    TUserCommandEvent OnUserCommand;
    TUserValidationEvent OnUserValidation;
    TGetEpochEvent OnGetEpoch;

    // ---- Values
    rtl::Byte DataType() const { return FDataType; }
    rtl::Integer AsInteger();
    void SetAsInteger(rtl::Integer Value);
    std::string AsString();          // the field's text
    virtual void SetAsString(const std::string& Text);
    rtl::Word GetValue(void* Data);
    void SetValue(const void* Data);
    rtl::Word LastError() const { return FLastError; }
    rtl::Word Validate(bool ReportError);
    bool IsValid() const { return !Has(sfInvalid); }
    virtual bool ValidateContents(bool ReportError);
    bool Modified() const { return Has(sfModified); }
    void SetModified(bool Value);
    void Restore();
    void IncreaseValue(bool Wrap, double Delta);
    void DecreaseValue(bool Wrap, double Delta);
    rtl::Integer GetEpoch();
    // The range as ten bytes, read by the data type (efvalue.h).
    const TEfValue& RangeLoValue() const { return FRangeLo; }
    const TEfValue& RangeHiValue() const { return FRangeHi; }
    void SetRangeValues(const TEfValue& Lo, const TEfValue& Hi);

    // ---- Editing state
    int CaretPos() const { return FCaretPos; }
    int SelectionStart() const { return FSelStart; }
    int SelectionEnd() const { return FSelEnd; }
    int SelectionLength() const { return FSelEnd - FSelStart; }
    void SetSelection(int Start, int End);
    void SelectAll() { SetSelection(0, 255); }
    bool InsertMode() const { return Has(sfInsertMode); }
    const std::string& EditText() const { return FEditText; }
    int HOffset() const { return FHOffset; }
    int TextTop() const { return FTextTop; }

    // ---- The character check and case forcing of picture masks
    bool CharIsOK(char MaskChar, char& Ch, bool DoFixCase, char PrevChar) const;
    char FixCase(char MaskChar, char Ch, char PrevChar) const;
    char MaskCharAt(int Pos) const;

    // ---- Text conversions by data type
    bool TextToValue(const std::string& Text, TEfValue& Value);
    std::string ValueToText(const TEfValue& Value);
    void SetDefaultRange(rtl::Byte DataType);
    void SetDefaultValue();

    // ---- Virtual operations of the engine
    virtual void MoveCaretToEnd();
    virtual void MoveCaretToStart();
    virtual int FirstEditPosition() { return 0; }
    virtual bool IsEmpty();
    virtual std::string GetDisplayString();
    virtual bool IsReadOnly() { return FOptions.Contains(efoReadOnly); }
    virtual void AdjustOptions();
    virtual void SetInitialCaretPosition();
    // 0: the value's byte size; 1: the value out of the field; 2: a value into it.
    virtual rtl::Word TransferData(void* Data, int Direction);
    virtual rtl::Word ValidateField() = 0;
    virtual void MoveCaret(int Pos);
    bool PositionCaret(bool Scroll);

    void WndProc(ui::TMessage& Message) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    // State flags.
    enum TStateFlag : unsigned {
        sfReEntry = 1u << 0, sfInvalid = 1u << 1, sfByMouse = 1u << 2, sfTransient = 1u << 3,
        sfValidating = 1u << 4, sfModified = 1u << 5, sfModifiedSinceSet = 1u << 6, sfHex = 1u << 7,
        sfOctal = 1u << 8, sfBinary = 1u << 9, sfNumericRight = 1u << 10, sfFocused = 1u << 11,
        sfHoldEdit = 1u << 12, sfErrorOnExit = 1u << 13, sfInsertMode = 1u << 14, sfAltKeypad = 1u << 15,
        sfCharsAllowed = 1u << 16, sfNoChangeEvents = 1u << 17, sfInTransfer = 1u << 18, sfNoSetValue = 1u << 19
    };
    bool Has(unsigned F) const { return (FState & F) != 0; }
    void Set(unsigned F, bool On = true) { if (On) FState |= F; else FState &= ~F; }

    void CreateParams(ui::TCreateParams& Params) override;
    void CreateWnd() override;
    void Paint() override;

    // Carries out one command: 249 a typed character (Ch), 250 a click, 251 the mouse
    // extending the selection, 253 a double click, 254 discard, the others of commands.h.
    virtual void PerformEdit(rtl::Word Cmd, char Ch, std::intptr_t LParam) = 0;
    // The descendant's increment (Delta may be negative).
    virtual void IncreaseValueBy(bool Wrap, double Delta) { (void)Wrap; (void)Delta; }
    // Whether the field's text can show this value (of the type's width) whole, sign
    // included; SetValue refuses one it cannot with the type's range error, where the
    // picture would keep only the digits it has room for.
    virtual bool ShowsWhole(const void* Data) { (void)Data; return true; }
    virtual void ChangeMask(const std::string& Mask);
    virtual std::string GetStrippedText() { return FEditText; }
    virtual std::string GetSampleText();
    virtual void SetEditText(const std::string& Text);
    virtual void AdjustHeight();
    // A new edit begins (focus entry, before the restore copy is made) and an edit ends
    // (focus exit that does not hold the edit state): a descendant may keep its text in
    // another form while the user edits it.
    virtual void PreEdit() {}
    virtual void PostEdit() {}
    // Hooks a descendant may replace.
    virtual void DoOnChange();
    virtual void DoOnError(rtl::Word Code, const std::string& Text);
    virtual void DoOnUserCommand(rtl::Word Command);
    virtual void DoOnUserValidation(rtl::Word& ErrorCode);
    void DoNextControl();
    void DoPrevControl();

    // Editing helpers for descendants.
    void Changed();                 // modified, OnChange
    void ChangedIf(bool Really);    // the same only when Really, then Refresh
    void Refresh() { Invalidate(); }
    void Beep();
    void CopySelection();
    std::string ClipboardText();
    TEfFormat Format() const;
    void SetDataType(rtl::Byte Value);
    void SetJustification(rtl::Byte Mode) { FJustification = Mode; }
    void DispatchCommand(rtl::Word Cmd, char Ch = 0, std::intptr_t LParam = 0);

    std::string FEditText;          // at most 255 characters
    std::string FMask = "X";
    rtl::Word FMaxLength = 15;
    rtl::Byte FDecimalPlaces = 0;
    rtl::Byte FDataType = dtString;
    rtl::Byte FJustification = 0;   // 0 left entry, 1 right-entry picture, 2 numeric right entry
    rtl::Byte FFieldKind = 0;       // 0 plain, 2 numeric (AdjustOptions)
    int FCaretPos = 0, FHOffset = 0, FSelStart = 0, FSelEnd = 0;
    int FTextTop = 0;
    bool FRightAligned = false;
    rtl::Word FDataSize = 0;
    rtl::Word FLastError = 0;
    unsigned FState = 0;
    TEfValue FRangeLo, FRangeHi;
    TOvcIntlSup* FIntl;
    std::unique_ptr<std::string> FRestore;
    TOvcEntryFieldOptions FOptions{efoCaretToEnd, efoTrimBlanks};

private:
    std::string RangeText(const TEfValue& V);
    void SetRangeText(TEfValue& V, const std::string& Text);
    void ReportError(rtl::Word Code);
    void ShowContextMenu(int X, int Y);
    void FocusEntry(HWND Losing);
    void FocusExit(HWND Gaining);
    void KeyDownCommand(rtl::Word Key, bool Sys);
    void CalcTextTop();
    int LeftMargin();
    int RightMargin();
    int TextWidthOf(HDC DC, const std::string& S);
    void PaintTo(HDC DC);
    void DrawBorders(HDC DC);

    bool FAutoSize = true;
    ui::TBorderStyle FBorderStyle = ui::bsSingle;
    std::unique_ptr<TOvcBorders> FBorders;
    std::unique_ptr<TOvcCaretPair> FCaret;
    TOvcEfColors FEFColors;
    char FPadChar = ' ';
    char FPasswordChar = '*';
    int FTextMargin = 2;
    bool FUninitialized = false;
    TZeroDisplay FZeroDisplay = zdShow;
    double FZeroDisplayValue = 0;
    ui::TColor FControlCharColor = 255;
    rtl::Integer FEpoch = 0;
};

} // namespace widgets
