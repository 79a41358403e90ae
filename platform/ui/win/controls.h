// ui/win/controls.h — controls over Win32 windows: TControl (bounds, text, font,
// colour, mouse, messages), TWinControl (a window of its own, created on demand
// through CreateParams/CreateWnd, children, focus, subclassing through
// WindowProc), TGraphicControl and TCustomControl (painted on a canvas).
//
// Every window message and every class-library notification (CM_, CN_) reaches
// a control through its WindowProc, which a component may replace to see them
// first; the original (WndProc) handles what it knows and leaves the rest to the
// window class's own procedure. No exception leaves a window procedure: it goes
// to Application->HandleException.
#pragma once
#include "ui/win/winapi.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "ui/services.h"
#include "ui/uitypes.h"
#include "ui/win/graphics.h"

namespace ui {

class TWinControl;
class TCustomForm;
class TPopupMenu;
class TBasicAction;
class TActionLink;
class TControlCanvas;
class TControl;
class TDragManager;

using TWndMethod = std::function<void(TMessage& Message)>;
using TMouseEvent = std::function<void(rtl::TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(rtl::TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(rtl::TObject* Sender, rtl::Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(rtl::TObject* Sender, char& Key)>;

// Drag and drop between the program's own controls (dragdrop.cpp).
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
// Source is the dragged control; X, Y are in the receiving control's client area.
using TDragOverEvent = std::function<void(rtl::TObject* Sender, rtl::TObject* Source, int X, int Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(rtl::TObject* Sender, rtl::TObject* Source, int X, int Y)>;
// Target is the control that took the drop, nullptr when the drag was cancelled or refused.
using TEndDragEvent = std::function<void(rtl::TObject* Sender, rtl::TObject* Target, int X, int Y)>;

enum TControlStyleItem { csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents,
                         csFramed, csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight,
                         csNoDesignVisible, csReplicatable, csNoStdEvents, csDisplayDragImage,
                         csReflector, csActionClient, csMenuEvents };
using TControlStyle = rtl::TSet<TControlStyleItem, 32>;
enum TDragMode { dmManual, dmAutomatic };
enum TDragKind { dkDrag, dkDock };
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese,
                imSHanguel, imHanguel };

// What CreateParams fills in for CreateWindowEx.
struct TCreateParams {
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    void* Param = nullptr;
    WNDCLASSA WindowClass{};
    std::string WinClassName;
    // The system class this control is built on ("EDIT", "BUTTON", ...), or empty.
    std::string SubClassOf;
};

class TSizeConstraints : public rtl::TPersistent {
public:
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int V) { FMinWidth = V; Changed(); }
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int V) { FMinHeight = V; Changed(); }
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int V) { FMaxWidth = V; Changed(); }
    int MaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int V) { FMaxHeight = V; Changed(); }
    rtl::TNotifyEvent OnChange;

private:
    void Changed() { if (OnChange) OnChange(this); }
    int FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
};

class TControl : public rtl::TComponent {
public:
    explicit TControl(rtl::TComponent* AOwner);
    ~TControl() override;

    // ---- Messages
    // Sends a message to this control through its WindowProc and returns the result.
    std::intptr_t Perform(unsigned Msg, std::uintptr_t WParam = 0, std::intptr_t LParam = 0);
    // Replaceable (keep the old value and call it for what you do not handle).
    TWndMethod WindowProc;
    // The control's own message handling (what WindowProc is at creation).
    virtual void WndProc(TMessage& Message);
    // What is done with a message nobody handled.
    virtual void DefaultHandler(TMessage& Message);

    // ---- Placement
    int Left() const { return FLeft; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    int Top() const { return FTop; }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    int Height() const { return FHeight; }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
    virtual TRect ClientRect();
    int ClientWidth() { return ClientRect().Width(); }
    void SetClientWidth(int Value);
    int ClientHeight() { return ClientRect().Height(); }
    void SetClientHeight(int Value);
    virtual TPoint ClientOrigin();
    TPoint ClientToScreen(TPoint P);
    TPoint ScreenToClient(TPoint P);
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value);
    TSizeConstraints* Constraints() { return &FConstraints; }

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    TCustomForm* ParentForm() const;

    // ---- State
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    void Show();
    void Hide() { SetVisible(false); }
    // Visible here and in every parent up to a shown window.
    virtual bool Showing() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);
    std::string Caption() { return GetText(); }
    void SetCaption(const std::string& Value) { SetText(Value); }
    std::string Text() { return GetText(); }
    void SetText(const std::string& Value);
    TFont* Font() { return &FFont; }
    void SetFont(TFont* Value) { FFont.Assign(Value); }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    const std::string& Hint() const { return FHint; }
    // Under the mouse, the new hint is the application's at once.
    void SetHint(const std::string& Value);
    // With ParentShowHint (the default) the parent's setting counts.
    bool ShowHint() const;
    void SetShowHint(bool Value) { FShowHint = Value; FParentShowHint = false; }
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value) { FParentShowHint = Value; }
    // dmAutomatic: pressing the left button on the control starts dragging it at once
    // (the control itself does not see the press); dmManual: the program calls BeginDrag.
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode Value) { FDragMode = Value; }
    // The cursor shown while this control is dragged over a control that accepts it.
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor Value) { FDragCursor = Value; }
    // Kept for the published property lists; this layer does no docking, right-to-left
    // layout or input-method switching.
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind Value) { FDragKind = Value; }
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode Value) { FBiDiMode = Value; FParentBiDiMode = false; }
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool Value) { FParentBiDiMode = Value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
    bool MouseInClient() const { return FMouseInControl; }

    // An action the control follows (caption, enabled, hint, visible; click executes it).
    TBasicAction* Action() const;
    void SetAction(TBasicAction* Value);

    // ---- Painting
    virtual void Invalidate();
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    // ---- Events
    rtl::TNotifyEvent OnClick;
    rtl::TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    rtl::TNotifyEvent OnResize;
    rtl::TNotifyEvent OnMouseEnter;
    rtl::TNotifyEvent OnMouseLeave;

    virtual void Click();
    virtual void DblClick();

    // Called by the action link: keeps the control in step with its action.
    virtual void ActionChange(TBasicAction* Sender, bool CheckDefaults);

    // ---- Drag and drop within the program
    // Starts dragging this control with the mouse: at once (Immediate), or once the mouse
    // has moved Threshold pixels (-1: DefaultDragThreshold) with the left button held.
    // The control under the mouse is asked (DragOver) whether it accepts; releasing the
    // button drops there (DragDrop), Escape or a lost capture cancels; then EndDrag.
    void BeginDrag(bool Immediate, int Threshold = -1);
    bool Dragging() const;
    // Ends this control's drag: dropped where the mouse is (when the target accepts) or cancelled.
    void EndDrag(bool Drop);
    // Another control (Source) is dragged over this one; the default answers with OnDragOver.
    virtual void DragOver(rtl::TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DragDrop(rtl::TObject* Source, int X, int Y);
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    virtual std::string GetText();
    virtual void SetTextBuf(const std::string& Value);
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void Resize();
    virtual void DoEndDrag(rtl::TObject* Target, int X, int Y);
    virtual void FontChanged();
    // The parent's font or colour changed: follow it when ParentFont/ParentColor.
    void ParentFontChanged();
    void ParentColorChanged();
    void RequestAlign();
    virtual void VisibleChanging() {}
    // Bounds were moved by Windows (only the fields change).
    void UpdateBoundsRect(const TRect& R);
    bool IsDestroying() const { return FDestroying; }

    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    bool FVisible = true;
    bool FEnabled = true;
    std::string FText;
    TFont FFont;
    TColor FColor = clWindow;
    bool FParentFont = true;
    bool FParentColor = false;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TDragMode FDragMode = dmManual;
    TDragKind FDragKind = dkDrag;
    TCursor FDragCursor = crDrag;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;
    int FHelpContext = 0;
    TCursor FCursor = crDefault;
    TPopupMenu* FPopupMenu = nullptr;
    TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    bool FMouseInControl = false;
    bool FClicking = false;
    bool FDestroying = false;
    TSizeConstraints FConstraints;
    std::unique_ptr<TActionLink> FActionLink;
    // Distances to the parent's right and bottom edges, kept for anchors.
    int FAnchorRight = 0, FAnchorBottom = 0;
    bool FAnchorsKnown = false;

    friend class TWinControl;
    friend class TCustomForm;
    friend class TDragManager;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(rtl::TComponent* AOwner);
    ~TWinControl() override;

    // The window, created on first use (the parent's first).
    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    // Destroys and re-creates the window, keeping text and state.
    void RecreateWnd();
    void DestroyHandle();

    // ---- Children
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(static_cast<std::size_t>(Index)); }
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    bool ContainsControl(TControl* Control) const;
    // The child (graphic or windowed) at a client point, or nullptr.
    TControl* ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls = false);
    void Broadcast(TMessage& Message);
    void DisableAlign() { ++FAlignLevel; }
    void EnableAlign();
    void Realign();

    // ---- Focus and tab order
    int TabOrder() const;
    void SetTabOrder(int Value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    virtual bool CanFocus();
    bool Focused();
    virtual void SetFocus();
    // Fills List with the tab-stop order of this control's descendants.
    void GetTabOrderList(std::vector<TWinControl*>& List);
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

    TBrush* Brush() { return &FBrush; }
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value);
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode Value) { FImeMode = Value; }
    const std::string& ImeName() const { return FImeName; }
    void SetImeName(const std::string& Value) { FImeName = Value; }

    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    bool Showing() const override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    TRect ClientRect() override;
    TPoint ClientOrigin() override;
    void SetEnabled(bool Value) override;
    void WndProc(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    // Finds the control of a window made by this layer (nullptr for others).
    static TWinControl* FindControl(HWND Handle);

    rtl::TNotifyEvent OnEnter;
    rtl::TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

protected:
    // The window creation chain, each step overridable.
    virtual void CreateParams(TCreateParams& Params);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& Params);
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    // Called when the window exists: children get theirs here.
    virtual void CreateHandleChildren();
    // The superclass a system control is built on: registers WinClassName
    // with SubClassOf's class information and this layer's procedure.
    static void CreateSubClass(TCreateParams& Params, const char* ClassName);

    virtual void AlignControls(TControl* AControl, TRect& Rect);
    virtual void PaintWindow(HDC DC);
    void PaintControls(HDC DC, TControl* First);
    void PaintHandler(TMessage& Message);
    virtual bool DoKeyDown(rtl::Word& Key, TShiftState Shift);
    virtual void KeyDown(rtl::Word& Key, TShiftState Shift);
    virtual void KeyUp(rtl::Word& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    virtual void DoEnter();
    virtual void DoExit();
    void FontChanged() override;
    void UpdateBounds();
    // Text kept while the window does not exist.
    std::string GetText() override;
    void SetTextBuf(const std::string& Value) override;
    bool IsDialogChar(char Ch, const std::string& Caption);

    HWND FHandle = nullptr;
    WNDPROC FDefWndProc = nullptr;
    TBrush FBrush;
    bool FTabStop = false;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    TImeMode FImeMode = imDontCare;
    std::string FImeName;
    std::vector<TControl*> FControls;     // all children, z-order bottom to top
    std::vector<TWinControl*> FTabList;   // windowed children in tab order
    int FAlignLevel = 0;
    int FLastClientW = -1, FLastClientH = -1;
    TControl* FMouseControl = nullptr;    // graphic child under the mouse
    TControl* FCaptureControl = nullptr;  // graphic child holding the mouse

private:
    static LRESULT CALLBACK StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
    friend void SetCaptureControl(TControl* Control);
    friend TControl* GetCaptureControl();
    void DoAlign();
    void WMMouse(TMessage& Message);
    friend class TControl;
};

// Painted in its parent's window.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(rtl::TComponent* AOwner);
    ~TGraphicControl() override;
    TCanvas* Canvas() { return FCanvas; }
    void WndProc(TMessage& Message) override;

protected:
    virtual void Paint() {}
    TCanvas* FCanvas;   // the control canvas below, for the painting of derived controls

private:
    std::unique_ptr<TControlCanvas> FControlCanvas;
};

// A window of its own painted by Paint on Canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(rtl::TComponent* AOwner);
    ~TCustomControl() override;
    TCanvas* Canvas() { return FCanvas; }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC DC) override;
    TCanvas* FCanvas;   // the control canvas below, for the painting of derived controls

private:
    std::unique_ptr<TControlCanvas> FControlCanvas;
};

// A canvas over a control's client area; for a graphic control, the area it
// occupies in its parent's window.
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl* Control = nullptr) : FControl(Control) {}
    ~TControlCanvas() override;
    TControl* Control() const { return FControl; }
    void SetControl(TControl* Value);
    void FreeHandle();
    // For painting: the DC given with WM_PAINT (not released by the canvas).
    void UsePaintDC(HDC DC);

protected:
    void CreateHandle() override;

private:
    TControl* FControl = nullptr;
    HDC FDeviceContext = nullptr;   // obtained with GetDC, released by FreeHandle
    HWND FWindowHandle = nullptr;
};

// The control that holds the mouse (SetCapture for a windowed control; for a
// graphic control, its parent's window on its behalf). nullptr releases it.
void SetCaptureControl(TControl* Control);
TControl* GetCaptureControl();
// The control of this layer under a screen point, or nullptr.
TWinControl* FindControlAtPos(TPoint Pos);
// The control (graphic controls included) that a drag over a screen point reaches, or nullptr.
TControl* FindDragTarget(TPoint Pos);
// Pixels the mouse moves, button held, before a drag that did not start at once begins.
inline constexpr int DefaultDragThreshold = 5;
// The control being dragged (from BeginDrag to its end), or nullptr.
TControl* DragControl();
// Ends the drag in progress without a drop (as Escape does).
void CancelDrag();
inline TWinControl* FindControl(HWND Handle) { return TWinControl::FindControl(Handle); }

// Shift state from the keyboard now (and from a mouse message's wParam).
TShiftState KeyboardStateToShiftState();
TShiftState KeysToShiftState(WPARAM Keys);
// The first '&'-marked character of a caption equals Ch (case-insensitive).
bool IsAccel(char Ch, const std::string& Caption);
// Text without the '&' marks ("&&" gives '&').
std::string StripHotkey(const std::string& Text);
// The text before '|' of a hint, and the text after it (the whole hint without '|').
std::string GetShortHint(const std::string& Hint);
std::string GetLongHint(const std::string& Hint);
// The hint window: a tool tip showing the short part of a control's Hint while
// the mouse is over it (when the control's ShowHint and the application's are on).
void ActivateHint(TControl* Control);
void CancelHint();
// The application hint follows the control under the mouse: entering a control with a hint
// makes its long hint the application's; leaving it clears that hint unless the control
// entered next has put its own there already.
void HintMouseEnter(TControl* Control);
void HintMouseLeave(TControl* Control);
HWND HintWindowHandle();
// A hidden window for messages only, whose procedure is Method.
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);
// The module's instance handle for resources.
HINSTANCE MainInstance();

} // namespace ui
