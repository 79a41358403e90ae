// ui/win/stdctrls.h — the standard controls as their Win32 classes: edit, memo,
// buttons, check and radio boxes, combo and list boxes; and the label, panel,
// group box and bevel, painted by us.
#pragma once
#include "ui/win/controls.h"
#include "ui/win/forms.h"

namespace ui {

// Declares the standard controls: wrappers around Win32 window classes, plus a label, panel, group
// box and bevel that draw themselves in Paint. Every control keeps its settings in protected F
// fields, so each setting can be read and set without calling a method that needs the window. The
// window-backed controls override CreateParams to set how the window is created, and they handle
// messages through WndProc. Combo and list boxes hand their Items to TControlItems, which turns
// TStrings calls into the window messages named in its Messages table. Frame3D is a free drawing
// helper that changes the rectangle it is given.
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
// Chooses which scroll bars a memo shows; ssBoth asks for both the horizontal and the vertical
// bar.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Wraps the single-line Win32 edit class; TCustomMemo derives from it. The getters defined here
// return the cached fields, while Modified and the selection members are out of line and not
// const.
class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(rtl::TComponent* AOwner);

    // A character other than #0 hides the text: the window shows only it.
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    // The field starts at 0, so a new edit begins with the value 0 unless SetMaxLength changes it.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value);
    bool AutoSelect() const { return FAutoSelect; }
    // Only the field is stored; the window is not touched here.
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    // Typed characters go through the OEM character set and back (ES_OEMCONVERT), so the
    // text holds only characters that an OEM file name can carry.
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // Not const, unlike the inline getters above, and defined out of line together with
    // SetModified.
    bool Modified();
    void SetModified(bool Value);

    // The selection is given as a start offset and a length, so SelStart 2 with SelLength 3 covers
    // the characters at offsets 2, 3 and 4.
    int SelStart();
    void SetSelStart(int Value);
    int SelLength();
    void SetSelLength(int Value);
    std::string SelText();
    void SetSelText(const std::string& Value);
    void SelectAll();
    void ClearSelection();
    // Empties the text through SetText, the same path that any other text change takes.
    void Clear() { SetText(""); }
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();

    // A plain event slot; Change below is the virtual hook that derived classes can override.
    rtl::TNotifyEvent OnChange;
    void WndProc(TMessage& Message) override;
    // Overridden together with WndProc, so messages that WndProc passes on also go through this
    // class's code.
    void DefaultHandler(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    // Virtual, so TCustomMemo and other derived controls can react to text changes without
    // replacing OnChange.
    virtual void Change();

    char FPasswordChar = '\0';
    bool FReadOnly = false;
    int FMaxLength = 0;
    TEditCharCase FCharCase = ecNormal;
    bool FAutoSelect = true;
    bool FHideSelection = true;
    bool FOEMConvert = false;
    // The edit starts with bsSingle, while TCustomPanel starts with bsNone.
    TBorderStyle FBorderStyle = bsSingle;
    bool FModified = false;
    bool FCreating = false;
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(rtl::TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// A multi-line edit. It inherits the selection, clipboard and password members of TCustomEdit and
// adds a line list that it owns.
class TCustomMemo : public TCustomEdit {
public:
    explicit TCustomMemo(rtl::TComponent* AOwner);
    // FLines is a unique_ptr, so the line list is freed with the memo.
    ~TCustomMemo() override;

    // The lines of the control's text.
    rtl::TStrings* Lines() { return FLines.get(); }
    // Copies the contents of Value into the memo's own list with Assign, so the caller keeps its
    // object. FLines is dereferenced without a check, so it must exist before this call.
    void SetLines(rtl::TStrings* Value) { FLines->Assign(Value); }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool WantReturns() const { return FWantReturns; }
    // Stores only the flag; nothing is invalidated or recreated, unlike SetAlignment and
    // SetScrollBars, which are defined out of line.
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    std::unique_ptr<rtl::TStrings> FLines;
    TScrollStyle FScrollBars = ssNone;
    // Word wrap is on by default for a new memo.
    bool FWordWrap = true;
    bool FWantReturns = true;
    bool FWantTabs = false;
    TAlignment FAlignment = taLeftJustify;
};

class TMemo : public TCustomMemo {
public:
    explicit TMemo(rtl::TComponent* AOwner) : TCustomMemo(AOwner) {}
};

// The shared base of TButton, TCustomCheckBox and TRadioButton. It adds a WndProc, an ActionChange
// override and the FClicksDisabled flag that all three inherit.
class TButtonControl : public TWinControl {
public:
    explicit TButtonControl(rtl::TComponent* AOwner);
    void WndProc(TMessage& Message) override;

protected:
    void ActionChange(TBasicAction* Sender, bool CheckDefaults) override;
    // Starts false, so clicks go through until something sets it.
    bool FClicksDisabled = false;
};

// The Win32 push button, carrying the modal result and the default and cancel roles.
class TButton : public TButtonControl {
public:
    explicit TButton(rtl::TComponent* AOwner);
    // Enter runs the default button, Escape the cancel button.
    bool Default() const { return FDefault; }
    // Defined out of line, while SetCancel below only stores its flag.
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    TModalResult ModalResult() const { return FModalResult; }
    // Only stores the value; the button's window is not touched.
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    void Click() override;
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    // The button that Enter presses now: the focused button, else the default one.
    bool IsActive();
    bool FDefault = false;
    bool FCancel = false;
    // mrNone is the starting value.
    TModalResult FModalResult = mrNone;
};

// Face styles and states of speed buttons and bit buttons.
enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };
// A button starts in bsUp; bsDisabled, bsDown and bsExclusive are the other states.
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
using TNumGlyphs = int;   // 1..4

// bkCustom, the starting kind, leaves the glyph and caption as they were set; the other kinds are
// set through SetKind.
enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A push button with a picture beside its caption (drawn by us).
class TBitBtn : public TButton {
public:
    explicit TBitBtn(rtl::TComponent* AOwner);
    // Overridden because the button owns its glyph through FGlyph.
    ~TBitBtn() override;
    TBitmap* Glyph() { return FGlyph.get(); }
    // Defined out of line; FGlyph is a unique_ptr, so the glyph the button holds is destroyed with
    // it.
    void SetGlyph(TBitmap* Value);
    TBitBtnKind Kind() const { return FKind; }
    void SetKind(TBitBtnKind Value);
    TButtonLayout Layout() const { return FLayout; }
    // The layout, margin and spacing setters each store the value and then call Invalidate, so the
    // next paint uses the new value.
    void SetLayout(TButtonLayout Value) { FLayout = Value; Invalidate(); }
    int Margin() const { return FMargin; }
    void SetMargin(int Value) { FMargin = Value; Invalidate(); }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value) { FSpacing = Value; Invalidate(); }
    int NumGlyphs() const { return FNumGlyphs; }
    // Raises values below 1 to 1, so 0 or -3 becomes 1 and 3 stays 3; nothing here limits the top
    // of the range.
    void SetNumGlyphs(int Value) { FNumGlyphs = std::max(1, Value); Invalidate(); }
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    // Paints the button from a Win32 DRAWITEMSTRUCT, whose hDC and rcItem give the device context
    // and the rectangle to draw in.
    void DrawItem(const DRAWITEMSTRUCT& DIS);

private:
    std::unique_ptr<TBitmap> FGlyph;
    TBitBtnKind FKind = bkCustom;
    TButtonLayout FLayout = blGlyphLeft;
    // Starts at -1, unlike FSpacing, which starts at 4.
    int FMargin = -1;
    int FSpacing = 4;
    int FNumGlyphs = 1;
};

// cbGrayed is a third state next to checked and unchecked; AllowGrayed has its own field.
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TLeftRight { taLeftSide, taRightSide };

class TCustomCheckBox : public TButtonControl {
public:
    explicit TCustomCheckBox(rtl::TComponent* AOwner);
    // True only for cbChecked, so a grayed box reads false here. For example, State cbGrayed makes
    // Checked return false.
    bool Checked() { return State() == cbChecked; }
    // Maps true to cbChecked and false to cbUnchecked, so this call never sets the grayed state;
    // only SetState can.
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    TCheckBoxState State();
    void SetState(TCheckBoxState Value);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value);
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight Value);
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void ActionChange(TBasicAction* Sender, bool CheckDefaults) override;
    // The box starts unchecked, with the text on the right (taRightSide) and graying not allowed.
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
    TLeftRight FAlignment = taRightSide;
};

class TCheckBox : public TCustomCheckBox {
public:
    explicit TCheckBox(rtl::TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

// The Win32 radio button. Unlike the check box it keeps a plain bool and has only two states.
class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(rtl::TComponent* AOwner);
    // Not const and defined out of line, unlike the inline Alignment getter.
    bool Checked();
    // Checking one unchecks the other radio buttons of the same parent.
    void SetChecked(bool Value);
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight Value);
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    bool FChecked = false;
    TLeftRight FAlignment = taRightSide;
};

// Items of a list or combo box, kept in the control while it has a window and
// in a list of its own while it has none.
class TControlItems : public rtl::TStrings {
public:
    // List boxes and combo boxes do the same item operations through different Win32 message
    // numbers (LB_ and CB_), so each owner passes its own set. Err holds the value those messages
    // return on failure (LB_ERR or CB_ERR).
    struct Messages {
        unsigned GetCount, GetText, GetTextLen, InsertString, AddString, DeleteString, ResetContent,
            GetItemData, SetItemData, Err;
    };
    // Sorted is stored as a pointer and read later, so the items follow changes to the flag it
    // points to. The pointed-to bool and Control must outlive this object.
    TControlItems(TWinControl* Control, const Messages& Msgs, bool* Sorted);
    ~TControlItems() override;
    int Add(const std::string& S) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    // Overridden so the search can use whichever store is current, the window or FSaved.
    int IndexOf(const std::string& S) const override;
    // Moves the items between the window and the saved list.
    void SaveFromWindow();
    void LoadIntoWindow();

protected:
    int GetCount() const override;
    std::string Get(int Index) const override;
    // GetObject and PutObject pair with the GetItemData and SetItemData messages, which hold one
    // pointer-sized value per item.
    rtl::TObject* GetObject(int Index) const override;
    void PutObject(int Index, rtl::TObject* AObject) override;
    // The TStrings hook called when updating begins and when it ends.
    void SetUpdateState(bool Updating) override;

private:
    // Picks the store to use: the window's item list while the control has a handle, otherwise
    // FSaved.
    bool Live() const { return FControl->HandleAllocated(); }
    // Sends Msg with the given wParam and lParam to FControl's window and returns the message
    // result; it is const so the const getters can use it.
    std::intptr_t Send(unsigned Msg, std::uintptr_t W, std::intptr_t L) const;
    TWinControl* FControl;
    Messages FMsgs;
    bool* FSorted;
    // Holds the items while there is no window.
    rtl::TStringList FSaved;
};

// The five Win32 combo box kinds. csOwnerDrawFixed and csOwnerDrawVariable send drawing through
// DrawItem, and the variable style also asks for heights through MeasureItem.
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
// Flags in the State passed to a draw handler. odComboBoxEdit marks drawing in the combo's edit
// area rather than in the list.
enum TOwnerDrawStateItem { odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odComboBoxEdit };
using TOwnerDrawState = rtl::TSet<TOwnerDrawStateItem, 16>;
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

// The Win32 combo box. Items live in TControlItems, and CreateWnd and DestroyWnd are overridden
// alongside it.
class TCustomComboBox : public TWinControl {
public:
    explicit TCustomComboBox(rtl::TComponent* AOwner);
    ~TCustomComboBox() override;

    rtl::TStrings* Items() { return FItems.get(); }
    // Copies Value's contents into the box's own item list with Assign.
    void SetItems(rtl::TStrings* Value) { FItems->Assign(Value); }
    int ItemIndex();
    void SetItemIndex(int Value);
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    int DropDownCount() const { return FDropDownCount; }
    // Only stores the value, unlike SetDropDownWidth and SetItemHeight, which are defined out of
    // line.
    void SetDropDownCount(int Value) { FDropDownCount = Value; }
    // Width of the drop-down list in pixels; 0 follows the control.
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int Value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    bool DroppedDown();
    void SetDroppedDown(bool Value);
    int SelStart();
    void SetSelStart(int Value);
    int SelLength();
    void SetSelLength(int Value);
    void SelectAll();
    void Clear();
    // The canvas that DrawItem and OnDrawItem draw on.
    TCanvas* Canvas() { return FCanvas.get(); }

    rtl::TNotifyEvent OnChange;
    rtl::TNotifyEvent OnSelect;
    rtl::TNotifyEvent OnDropDown;
    rtl::TNotifyEvent OnCloseUp;
    // Gets the index, the rectangle and the state flags of the item being drawn, and paints
    // through Canvas.
    TDrawItemEvent OnDrawItem;
    // Gets Height by reference and may change it to give an owner-drawn item its own height.
    TMeasureItemEvent OnMeasureItem;

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    // Overridden so the combo can supply its own text.
    std::string GetText() override;
    void SetTextBuf(const std::string& Value) override;
    // The virtual hooks for change, select, drop-down and close-up match the On events above and
    // can be overridden instead.
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();
    virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);

    std::unique_ptr<TControlItems> FItems;
    std::unique_ptr<TCanvas> FCanvas;   // the DC of the item being drawn
    TComboBoxStyle FStyle = csDropDown;
    bool FSorted = false;
    int FDropDownCount = 8;
    int FDropDownWidth = 0;
    // Starts at 16, as in TCustomListBox.
    int FItemHeight = 16;
    int FMaxLength = 0;
    // Starts at -1, the same value FSavedIndex has in TCustomListBox.
    int FSavedIndex = -1;
};

class TComboBox : public TCustomComboBox {
public:
    explicit TComboBox(rtl::TComponent* AOwner) : TCustomComboBox(AOwner) {}
};

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

// The Win32 list box. Its items, canvas and window-life overrides follow the same pattern as
// TCustomComboBox.
class TCustomListBox : public TWinControl {
public:
    explicit TCustomListBox(rtl::TComponent* AOwner);
    ~TCustomListBox() override;

    rtl::TStrings* Items() { return FItems.get(); }
    void SetItems(rtl::TStrings* Value) { FItems->Assign(Value); }
    // Forwards to FItems, so the count comes from whichever store TControlItems is using.
    int Count() { return FItems->Count(); }
    int ItemIndex();
    void SetItemIndex(int Value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool Value);
    // Takes an index; SelCount gives how many items are selected.
    bool Selected(int Index);
    void SetSelected(int Index, bool Value);
    int SelCount();
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle Value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    int TopIndex();
    void SetTopIndex(int Value);
    // Tab stops in dialog units (LB_SETTABSTOPS); empty: the default every 32.
    void SetTabStops(const std::vector<int>& Stops);
    // Returns the stored vector as it was set; ApplyTabs is the member that gives the stops to the
    // window.
    const std::vector<int>& TabStops() const { return FTabStops; }
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    // Width in pixels the list scrolls horizontally (0: no horizontal scrolling).
    int HorizontalExtent() const { return FHorizontalExtent; }
    void SetHorizontalExtent(int Value);
    bool IntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool Value);
    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // Finds the item under Pos, a point in client coordinates. Existing changes what is returned
    // when the point is not over an item.
    int ItemAtPos(TPoint Pos, bool Existing);
    TRect ItemRect(int Index);
    // Clears the items through TControlItems, which empties either the window or FSaved.
    void Clear() { FItems->Clear(); }
    TCanvas* Canvas() { return FCanvas.get(); }

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);
    // Sends FTabStops to the window.
    void ApplyTabs();

    std::unique_ptr<TControlItems> FItems;
    std::unique_ptr<TCanvas> FCanvas;   // the DC of the item being drawn
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    bool FSorted = false;
    TListBoxStyle FStyle = lbStandard;
    int FItemHeight = 16;
    std::vector<int> FTabStops;
    int FTabWidth = 0;
    int FHorizontalExtent = 0;
    bool FIntegralHeight = false;
    // Starts at 0, as do FTabWidth and FHorizontalExtent.
    int FColumns = 0;
    TBorderStyle FBorderStyle = bsSingle;
    int FSavedIndex = -1;
};

class TListBox : public TCustomListBox {
public:
    explicit TListBox(rtl::TComponent* AOwner) : TCustomListBox(AOwner) {}
};

// Derives from TGraphicControl, so a label has no window of its own. It draws its caption in Paint
// through DoDrawText.
class TCustomLabel : public TGraphicControl {
public:
    explicit TCustomLabel(rtl::TComponent* AOwner);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    // Alt + the accelerator focuses this control.
    TWinControl* FocusControl() const { return FFocusControl; }
    // Held as a raw pointer. Notification is overridden in this class, and it is the hook through
    // which the removal of a component is reported.
    void SetFocusControl(TWinControl* Value);
    void WndProc(TMessage& Message) override;

protected:
    void Paint() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    // Draws the caption with DrawText flags (also measures with DT_CALCRECT).
    virtual void DoDrawText(TRect& Rect, unsigned Flags);
    // Virtual, so a derived label can change how its bounds follow the text.
    virtual void AdjustBounds();

    bool FAutoSize = true;
    bool FWordWrap = false;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FTransparent = false;
    // Starts true, so the accelerator character is shown by default.
    bool FShowAccelChar = true;
    TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
public:
    explicit TLabel(rtl::TComponent* AOwner) : TCustomLabel(AOwner) {}
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A control that paints its own bevels and lays out its children inside them.
class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(rtl::TComponent* AOwner);
    TBevelCut BevelInner() const { return FBevelInner; }
    // The bevel and border setters call Realign before Invalidate, so AlignControls lays the
    // children out in the changed area before the panel repaints.
    void SetBevelInner(TBevelCut Value) { FBevelInner = Value; Realign(); Invalidate(); }
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value) { FBevelOuter = Value; Realign(); Invalidate(); }
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value) { FBevelWidth = Value; Realign(); Invalidate(); }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value) { FBorderWidth = Value; Realign(); Invalidate(); }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    // Calls RecreateWnd instead of Invalidate, so the new style goes through CreateParams again.
    void SetBorderStyle(TBorderStyle Value) { FBorderStyle = Value; RecreateWnd(); }
    TAlignment Alignment() const { return FAlignment; }
    // Only repaints; the alignment does not change where the children go.
    void SetAlignment(TAlignment Value) { FAlignment = Value; Invalidate(); }
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    // Overridden to change Rect, the area the child controls are placed in.
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void Paint() override;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
    // The panel's caption starts centred (taCenter), while the label starts at taLeftJustify.
    TAlignment FAlignment = taCenter;
};

class TPanel : public TCustomPanel {
public:
    explicit TPanel(rtl::TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// Paints its own frame and caption, and through AlignControls sets the area where its child
// controls are placed.
class TCustomGroupBox : public TCustomControl {
public:
    explicit TCustomGroupBox(rtl::TComponent* AOwner);
    void WndProc(TMessage& Message) override;

protected:
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void Paint() override;
};

class TGroupBox : public TCustomGroupBox {
public:
    explicit TGroupBox(rtl::TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};

// bsSpacer is one of the shapes a TBevel can take; bsBox is the default.
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
// A bevel starts with bsBox and bsLowered.
enum TBevelStyle { bsLowered, bsRaised };

// A container of controls placed on forms like a form of its own.
class TCustomFrame : public TWinControl {
public:
    // Derives straight from TWinControl and declares no members beyond its constructor.
    explicit TCustomFrame(rtl::TComponent* AOwner);
};

class TFrame : public TCustomFrame {
public:
    explicit TFrame(rtl::TComponent* AOwner) : TCustomFrame(AOwner) {}
};

class TBevel : public TGraphicControl {
public:
    explicit TBevel(rtl::TComponent* AOwner);
    TBevelShape Shape() const { return FShape; }
    // Both setters store the value and then call Invalidate.
    void SetShape(TBevelShape Value) { FShape = Value; Invalidate(); }
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle Value) { FStyle = Value; Invalidate(); }

protected:
    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// Draws a raised or lowered 3D frame of the given colours inside Rect and shrinks it.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

} // namespace ui
