// widgets/win/flexedit.h — the flexible edit: a multi-line edit that shows one line and
// grows to more while it has the focus or the mouse is over it, with an optional glyph
// button at its right edge, its own borders, an attached label and validation through
// validator options (none, a user event, or a registered validator by name).
//
// Single-line mode (neither WordWrap nor WantReturns) never holds a line break: typed
// Return and Ctrl+Enter are swallowed and line breaks in pasted or written text become
// blanks. An edit with a PasswordChar is a single-line password edit that shows only that
// character.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "rtl/classes.h"
#include "ui/win/graphics.h"
#include "ui/win/stdctrls.h"
#include "widgets/win/base.h"
#include "widgets/win/validatoropts.h"

namespace widgets {

class TO32CustomFlexEdit;
class TOvcEfColors;
class TO32BaseValidator;

// ---------------------------------------------------------------------------
// Borders (drawn by the edit itself in its frame)
// ---------------------------------------------------------------------------

enum TO32BorderStyle { bstyNone, bstyRaised, bstyLowered, bstyFlat, bstyChannel, bstyRidge };

class TO32Borders;

class TO32BorderSet : public rtl::TPersistent {
public:
    explicit TO32BorderSet(TO32Borders* ABorders) : FBorders(ABorders) {}
    bool ShowLeft() const { return FShowLeft; }
    void SetShowLeft(bool Value);
    bool ShowTop() const { return FShowTop; }
    void SetShowTop(bool Value);
    bool ShowRight() const { return FShowRight; }
    void SetShowRight(bool Value);
    bool ShowBottom() const { return FShowBottom; }
    void SetShowBottom(bool Value);
    void Assign(rtl::TPersistent* Source) override;

private:
    void Changed();
    TO32Borders* FBorders;
    bool FShowLeft = true, FShowTop = true, FShowRight = true, FShowBottom = true;
};

class TO32Borders : public rtl::TPersistent {
public:
    explicit TO32Borders(ui::TWinControl* AEdit);
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TO32BorderSet* BorderSet() { return &FBorderSet; }
    TO32BorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TO32BorderStyle Value);
    ui::TColor FlatColor() const { return FFlatColor; }
    void SetFlatColor(ui::TColor Value);
    int BorderWidth() const { return 2; }

    // Paints the border on Canvas over 0, 0, Width, Height with Color as the erase colour.
    void PaintBorders(ui::TCanvas* Canvas, ui::TColor Color, int Width, int Height);
    // Invalidates the edit and redraws its frame.
    void Repaint();
    void Assign(rtl::TPersistent* Source) override;

private:
    ui::TWinControl* FEdit;
    bool FActive = false;
    TO32BorderSet FBorderSet;
    TO32BorderStyle FBorderStyle = bstyRidge;
    ui::TColor FFlatColor = 0x00FF00;
    bool FConstructing = true;
    friend class TO32BorderSet;
};

// ---------------------------------------------------------------------------
// Line counts
// ---------------------------------------------------------------------------

class TO32EditLines : public rtl::TPersistent {
public:
    explicit TO32EditLines(TO32CustomFlexEdit* AEdit) : FEdit(AEdit) {}
    int MaxLines() const { return FMaxLines; }
    void SetMaxLines(int Value);
    // Each is lowered to MaxLines when larger.
    int DefaultLines() const { return FDefaultLines; }
    void SetDefaultLines(int Value);
    int FocusedLines() const { return FFocusedLines; }
    void SetFocusedLines(int Value);
    int MouseOverLines() const { return FMouseOverLines; }
    void SetMouseOverLines(int Value);

private:
    TO32CustomFlexEdit* FEdit;
    int FMaxLines = 1, FDefaultLines = 1, FFocusedLines = 1, FMouseOverLines = 1;
};

// The button at the edit's right edge.
class TO32FEButton : public ui::TBitBtn {
public:
    explicit TO32FEButton(rtl::TComponent* AOwner);
    void Click() override;
    TO32CustomFlexEdit* Edit() const;
};

// ---------------------------------------------------------------------------
// TO32CustomEdit: an edit with an attached label
// ---------------------------------------------------------------------------

class TO32CustomEdit : public ui::TCustomEdit {
public:
    explicit TO32CustomEdit(rtl::TComponent* AOwner);
    ~TO32CustomEdit() override;
    TOvcLabelInfo* LabelInfo() { return FLabel.LabelInfo(); }
    // Raises Exception "Label not attached" while LabelInfo is not visible.
    TOvcAttachedLabel* AttachedLabel() const { return FLabel.AttachedLabel(); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void WndProc(ui::TMessage& Message) override;

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    void DestroyWnd() override;

private:
    TOvcLabelHost FLabel;
};

enum TO32PopupAnchor { paLeft, paRight };

using TFEButtonClickEvent = std::function<void(TO32CustomFlexEdit* Sender, ui::TPoint PopupPoint)>;
using TFEUserValidationEvent = std::function<void(rtl::TObject* Sender, bool& ValidEntry)>;
using TFEValidationErrorEvent = std::function<void(rtl::TObject* Sender, rtl::Word ErrorCode, const std::string& ErrorMsg)>;

// ---------------------------------------------------------------------------
// TO32CustomFlexEdit
// ---------------------------------------------------------------------------

class TO32CustomFlexEdit : public TO32CustomEdit {
public:
    explicit TO32CustomFlexEdit(rtl::TComponent* AOwner);
    ~TO32CustomFlexEdit() override;

    std::string About() const { return "v4.01"; }
    void SetAbout(const std::string&) {}

    ui::TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(ui::TAlignment Value);   // re-creates the window
    TO32Borders* Borders() { return FBorders.get(); }
    // Created on first read when missing.
    ui::TBitmap* ButtonGlyph();
    void SetButtonGlyph(ui::TBitmap* Value);
    TO32EditLines* EditLines() { return FEditLines.get(); }
    TOvcEfColors* EfColors() { return FEfColors.get(); }
    TO32PopupAnchor PopupAnchor() const { return FPopupAnchor; }
    void SetPopupAnchor(TO32PopupAnchor Value) { FPopupAnchor = Value; }
    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool Value);
    TFlexEditValidatorOptions* Validation() { return FValidation.get(); }
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value);
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    void SetPasswordChar(char Value);
    void SetReadOnly(bool Value);

    // The window's lines (a view of its text).
    rtl::TStrings* Strings() { return FStrings.get(); }
    // Multi-line mode: the edit may hold several lines and grows with focus and hover.
    bool MultiLine() const;
    // The line count shown now.
    int CurrentLines() const { return FCurrentLines; }
    TO32FEButton* Button() const { return FButton; }
    int ErrorCode() const { return FErrorCode; }
    const std::string& SavedText() const { return FSavedText; }

    virtual bool Validate();
    virtual void RestoreText();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() { if (FUpdateCount > 0) --FUpdateCount; }

    TFEButtonClickEvent OnButtonClick;
    TFEUserValidationEvent OnUserValidation;
    TFEValidationErrorEvent OnValidationError;
    rtl::TNotifyEvent BeforeValidation;
    rtl::TNotifyEvent AfterValidation;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void WndProc(ui::TMessage& Message) override;

    // Called by the line counts.
    void MaxLinesChanged(int Value);

protected:
    void CreateParams(ui::TCreateParams& Params) override;
    void CreateWnd() override;
    void Loaded() override;
    void SetTextBuf(const std::string& Value) override;
    virtual void DoOnChange();
    virtual void DoOnButtonClick();
    virtual bool ButtonEnabled() { return !FReadOnly; }
    void Change() override;
    friend class TO32FEButton;

private:
    void SetLineCount(int Value);
    void AdjustHeight();
    void LayoutButton();
    void ReCreate();
    // In single-line mode: line breaks become blanks (no blank next to another one).
    std::string RemoveLineBreaks(const std::string& S) const;
    void PasteText();
    void PaintUnfocused(ui::TMessage& Message);
    void PaintBorder();
    rtl::Integer ValidateAnswer();
    void UserValidationError(const std::string& Msg);

    ui::TAlignment FAlignment = ui::taLeftJustify;
    std::unique_ptr<TO32Borders> FBorders;
    TO32FEButton* FButton = nullptr;                 // a child control owned by the edit
    std::unique_ptr<ui::TBitmap> FButtonGlyph;
    std::unique_ptr<ui::TControlCanvas> FCanvas;
    std::unique_ptr<TO32EditLines> FEditLines;
    std::unique_ptr<TOvcEfColors> FEfColors;
    int FCurrentLines = 1;
    int FMaxLines = 3;
    std::unique_ptr<rtl::TStrings> FStrings;
    TO32PopupAnchor FPopupAnchor = paLeft;
    bool FShowButton = false;
    bool FWordWrap = false;
    bool FWantReturns = false;
    bool FWantTabs = false;
    bool FMouseInside = false;
    std::unique_ptr<TFlexEditValidatorOptions> FValidation;
    int FErrorCode = 0;
    std::string FSavedText;
    int FUpdateCount = 0;
    bool FCreatingEdit = true;
    bool FCleaning = false;
    std::string FPendingText;   // the text sent once the window exists
};

class TO32FlexEdit : public TO32CustomFlexEdit {
public:
    explicit TO32FlexEdit(rtl::TComponent* AOwner) : TO32CustomFlexEdit(AOwner) {}
};

} // namespace widgets
