// ui/win/forms.h — top-level windows: TCustomForm/TForm (border, position,
// show and modal show, close with its queries and events, the active control,
// dialog keys and accelerators).
#pragma once
#include "ui/win/controls.h"

namespace ui {

class TMainMenu;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;   // bsNone and bsSingle for controls
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
                 poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

using TCloseEvent = std::function<void(rtl::TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(rtl::TObject* Sender, bool& CanClose)>;

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(rtl::TComponent* AOwner);
    ~TCustomForm() override;

    // Fires OnCreate once; Application->CreateForm, Show and ShowModal call it,
    // a form created with new and used otherwise calls it at the end of its
    // constructor.
    void AfterConstruction();

    void Show();
    int ShowModal();
    void Close();
    // Frees the form once the current message has been handled.
    void Release();
    bool CloseQuery();
    bool Modal() const { return FModal; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value) { FFormStyle = Value; }
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    bool Active() const { return FActive; }

    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control);
    void FocusControl(TWinControl* Control);
    // Called when a control inside the form gets the focus: CM_EXIT to the old
    // one, CM_ENTER to the new one.
    void SetFocusedControl(TWinControl* Control);
    // A control inside is going away: forget it as the active control.
    void ControlRemoving(TWinControl* Control);

    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* Value);

    // Shortcuts of the main menu and the form's action lists: true when one ran.
    virtual bool IsShortCut(rtl::Word Key, TShiftState Shift);

    bool Showing() const override;
    void SetFocus() override;
    void WndProc(TMessage& Message) override;

    // The form's key handlers run first when KeyPreview is on.
    void KeyDown(rtl::Word& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;

    rtl::TNotifyEvent OnCreate;
    rtl::TNotifyEvent OnShow;
    rtl::TNotifyEvent OnHide;
    rtl::TNotifyEvent OnActivate;
    rtl::TNotifyEvent OnDeactivate;
    rtl::TNotifyEvent OnDestroy;
    rtl::TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    TCanvas* Canvas() { return FCanvas.get(); }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void PaintWindow(HDC DC) override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    virtual void DoClose(TCloseAction& Action);
    virtual void DoShow();
    virtual void DoHide();
    virtual void Activate();
    virtual void Deactivate();

private:
    void CenterOnScreen();
    TFormBorderStyle FBorderStyle = bsSizeable;
    TPosition FPosition = poDesigned;
    TWindowState FWindowState = wsNormal;
    TFormStyle FFormStyle = fsNormal;
    bool FKeyPreview = false;
    bool FActive = false;
    bool FModal = false;
    bool FCreated = false;
    bool FShownOnce = false;
    TModalResult FModalResult = mrNone;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    TMainMenu* FMenu = nullptr;
    std::unique_ptr<TControlCanvas> FCanvas;
};

class TForm : public TCustomForm {
public:
    explicit TForm(rtl::TComponent* AOwner) : TCustomForm(AOwner) {}
};

// The form that holds Control, or nullptr.
TCustomForm* GetParentForm(TControl* Control);
// The real cursor for one of the class library's cursor numbers.
HCURSOR CursorHandle(TCursor Cursor);

} // namespace ui
