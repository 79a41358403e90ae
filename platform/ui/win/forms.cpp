// ui/win/forms.cpp — forms.
#include "rtl/typinfo.h"
#include "ui/win/forms.h"

#include <algorithm>

#include "rtl/sysutils.h"
#include "ui/win/actnlist.h"
#include "ui/win/menus.h"

namespace ui {

// A null control gives null; otherwise the control's own ParentForm is returned.
TCustomForm* GetParentForm(TControl* Control) { return Control ? Control->ParentForm() : nullptr; }

namespace {
// The drag cursors, which the system does not have: the arrow carrying one sheet (crDrag)
// or three (crMultiDrag). 'X' black, '.' white, blank clear.
HCURSOR MakeDragCursor(bool Multi) {
    // The rows of the arrow, with its tip at the top left. Shorter rows leave the rest of their 32
    // pixels clear.
    static const char* const Arrow[] = {
        "X", "XX", "X.X", "X..X", "X...X", "X....X", "X.....X", "X......X", "X.......X", "X........X",
        "X.....XXXXX", "X..X..X", "X.X X..X", "XX  X..X", "X    X..X", "     X..X", "      XX",
    };
    // A 32 x 32 grid with a terminator on each row. It is filled with blanks (clear) before the
    // arrow and the sheets are drawn into it.
    char Art[32][33];
    for (auto& Row : Art) {
        std::fill(Row, Row + 32, ' ');
        Row[32] = 0;
    }
    for (int Y = 0; Y < 17; ++Y)
        for (int X = 0; Arrow[Y][X]; ++X) Art[Y][X] = Arrow[Y][X];
    // A sheet of 10 x 12 with its top-left corner at (L, T).
    auto Sheet = [&](int L, int T) {
        // Each sheet gets an 'X' border and a '.' inside, and it overwrites whatever lies beneath
        // it, so a later sheet covers the earlier ones.
        for (int Y = T; Y < T + 12; ++Y)
            for (int X = L; X < L + 10; ++X)
                Art[Y][X] = Y == T || Y == T + 11 || X == L || X == L + 9 ? 'X' : '.';
    };
    // The multi-sheet cursor draws the back sheets first, each moved by 2 pixels. The front sheet
    // at (10, 18) comes last; its 12 rows end at row 29, inside the grid.
    if (Multi) {
        Sheet(14, 14);
        Sheet(12, 16);
    }
    Sheet(10, 18);
    // Monochrome masks with one bit per pixel, four bytes for each row of 32 pixels.
    BYTE And[32 * 4] = {}, Xor[32 * 4] = {};
    for (int Y = 0; Y < 32; ++Y)
        for (int X = 0; X < 32; ++X) {
            // The leftmost pixel uses the top bit of its byte. For example, X = 13 lands in byte
            // Y*4 + 1, with bit 0x80 >> 5 = 0x04.
            BYTE Bit = static_cast<BYTE>(0x80 >> (X % 8));
            // AND 1 with XOR 0 leaves the screen unchanged, which makes the pixel clear. Both bits
            // 0 paint black, and AND 0 with XOR 1 paints white.
            if (Art[Y][X] == ' ') And[Y * 4 + X / 8] |= Bit;
            if (Art[Y][X] == '.') Xor[Y * 4 + X / 8] |= Bit;
        }
    // The hot spot (0, 0) is the tip of the arrow.
    return CreateCursor(MainInstance(), 0, 0, 32, 32, And, Xor);
}
} // namespace

HCURSOR CursorHandle(TCursor Cursor) {
    LPCSTR Id = IDC_ARROW;
    switch (Cursor) {
    case crNone: return nullptr;
    case crDrag: {
        // Each drag cursor is built once, on first use, and then kept.
        static HCURSOR Drag = MakeDragCursor(false);
        return Drag;
    }
    case crMultiDrag: {
        static HCURSOR MultiDrag = MakeDragCursor(true);
        return MultiDrag;
    }
    case crCross: Id = IDC_CROSS; break;
    case crIBeam: Id = IDC_IBEAM; break;
    case crSizeNESW: Id = IDC_SIZENESW; break;
    // The splitter cursors reuse the sizing arrows.
    case crSizeNS: case crVSplit: Id = IDC_SIZENS; break;
    case crSizeNWSE: Id = IDC_SIZENWSE; break;
    case crSizeWE: case crHSplit: Id = IDC_SIZEWE; break;
    case crUpArrow: Id = IDC_UPARROW; break;
    case crHourGlass: case crSQLWait: Id = IDC_WAIT; break;
    case crNo: case crNoDrop: Id = IDC_NO; break;
    case crAppStart: Id = IDC_APPSTARTING; break;
    case crHelp: Id = IDC_HELP; break;
    case crHandPoint: Id = IDC_HAND; break;
    case crSizeAll: Id = IDC_SIZEALL; break;
    // Any cursor not listed here, crDefault among them, falls back to the standard arrow.
    default: break;
    }
    return LoadCursorA(nullptr, Id);
}

// A form starts hidden, with its own font and the button-face colour. It joins the Screen's list
// of forms at once.
TCustomForm::TCustomForm(rtl::TComponent* AOwner) : TWinControl(AOwner) {
    FVisible = false;
    FParentFont = false;
    FColor = clBtnFace;
    FBrush.SetColor(clBtnFace);
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FWidth = 320;
    FHeight = 240;
    FCanvas = std::make_unique<TControlCanvas>(this);
    if (Screen) Screen->RegisterForm(this);
}

TCustomForm::~TCustomForm() {
    // OnDestroy runs only if OnCreate has been reached. Any exception it throws goes to
    // Application's handler instead of leaving the destructor.
    if (FCreated && OnDestroy) {
        try { OnDestroy(this); } catch (...) { if (Application) Application->HandleException(this); }
    }
    FDestroying = true;
    if (FModal) FModalResult = mrCancel;
    DestroyComponents();
    if (Screen) {
        Screen->UnregisterForm(this);
        // The Screen's active control is cleared only when it lies inside this form.
        if (Screen->ActiveControl() && ContainsControl(Screen->ActiveControl())) Screen->SetActiveControl(nullptr);
    }
    // If this was the main form, the application no longer points at it.
    if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
    FCanvas.reset();
}

// FCreated makes OnCreate fire just once, although Show and ShowModal both call this.
void TCustomForm::AfterConstruction() {
    if (FCreated) return;
    FCreated = true;
    if (OnCreate) OnCreate(this);
}

// SetMenu, SetActiveControl and SetFocusedControl register for this call through FreeNotification.
// A freed menu or control therefore leaves no dangling pointer.
void TCustomForm::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == rtl::opRemove) {
        if (AComponent == FMenu) {
            FMenu = nullptr;
            // The window still refers to the freed menu's handle, so it is detached.
            if (FHandle) ::SetMenu(FHandle, nullptr);   // the menu's handle is gone
        }
        if (AComponent == FActiveControl) FActiveControl = nullptr;
        if (AComponent == FFocusedControl) FFocusedControl = nullptr;
    }
}

// Any pointer to a control anywhere inside the subtree being removed is cleared, not only a
// pointer to that control itself.
void TCustomForm::ControlRemoving(TWinControl* Control) {
    if (FActiveControl && Control->ContainsControl(FActiveControl)) FActiveControl = nullptr;
    if (FFocusedControl && Control->ContainsControl(FFocusedControl)) FFocusedControl = nullptr;
    if (Screen && Screen->ActiveControl() && Control->ContainsControl(Screen->ActiveControl()))
        Screen->SetActiveControl(nullptr);
}

void TCustomForm::CreateParams(TCreateParams& P) {
    TWinControl::CreateParams(P);
    // The style is replaced here rather than added to, so each border style's bits start from the
    // clip flags alone.
    P.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    P.ExStyle = 0;
    switch (FBorderStyle) {
    case bsNone: P.Style |= WS_POPUP; break;
    case bsSingle: P.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_BORDER; break;
    case bsSizeable: P.Style |= WS_OVERLAPPEDWINDOW; break;
    case bsDialog:
        P.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        P.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    case bsToolWindow:
        P.Style |= WS_CAPTION | WS_SYSMENU;
        P.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        P.Style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        P.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    if (!FEnabled) P.Style |= WS_DISABLED;
    if (FFormStyle == fsStayOnTop) P.ExStyle |= WS_EX_TOPMOST;
    P.WndParent = nullptr;
    // A form other than the main form gets the main form's window as its parent handle, once that
    // handle exists.
    if (Application && Application->MainForm() && Application->MainForm() != this &&
        Application->MainForm()->HandleAllocated())
        P.WndParent = Application->MainForm()->Handle();
    P.WinClassName = "TarnixForm";
}

void TCustomForm::CreateWnd() {
    TWinControl::CreateWnd();
    // A menu assigned before the window existed is attached now.
    if (FMenu) ::SetMenu(FHandle, FMenu->Handle());
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // Border style bits are fixed when the window is created, so the window is rebuilt.
    RecreateWnd();
}

void TCustomForm::SetWindowState(TWindowState Value) {
    FWindowState = Value;
    // A hidden form or one without a window only records the state. CM_VISIBLECHANGED applies it
    // when the form is shown.
    if (FHandle && FVisible)
        ShowWindow(FHandle, Value == wsMaximized ? SW_MAXIMIZE : Value == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void TCustomForm::SetMenu(TMainMenu* Value) {
    FMenu = Value;
    if (Value) Value->FreeNotification(this);
    if (FHandle) {
        ::SetMenu(FHandle, Value ? Value->Handle() : nullptr);
        DrawMenuBar(FHandle);
    }
}

bool TCustomForm::Showing() const { return FVisible && FHandle && IsWindowVisible(FHandle); }

void TCustomForm::CenterOnScreen() {
    int SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
    // Centres the form using the screen metrics. A 1920 x 1080 screen and a 320 x 240 form give
    // (800, 420).
    SetBounds((SW - FWidth) / 2, (SH - FHeight) / 2, FWidth, FHeight);
}

void TCustomForm::Show() {
    AfterConstruction();
    SetVisible(true);
    if (FHandle) {
        SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(FHandle);
    }
}

void TCustomForm::SetFocus() {
    if (FHandle) ::SetFocus(FHandle);
}

int TCustomForm::ShowModal() {
    AfterConstruction();
    // A form that is already visible, or already modal, cannot enter a second modal loop.
    if (FVisible || FModal) throw rtl::EInvalidOperation("Cannot make a visible window modal");
    HWND Previous = GetActiveWindow();
    std::vector<HWND> Disabled;
    // Every other form that is enabled and visible gets disabled and remembered. Only those are
    // enabled again afterwards, so forms that were already disabled stay that way.
    if (Screen)
        for (int I = 0; I < Screen->FormCount(); ++I) {
            TCustomForm* F = Screen->Forms(I);
            if (F != this && F->HandleAllocated() && IsWindowEnabled(F->FHandle) && IsWindowVisible(F->FHandle)) {
                EnableWindow(F->FHandle, FALSE);
                Disabled.push_back(F->FHandle);
            }
        }
    FModal = true;
    FModalResult = mrNone;
    // Windows destroyed in the meantime are skipped.
    auto Restore = [&] {
        for (HWND W : Disabled)
            if (IsWindow(W)) EnableWindow(W, TRUE);
        FModal = false;
    };
    try {
        Show();
        for (;;) {
            // Messages are handled one at a time until something sets ModalResult, such as Close
            // or code assigning it.
            Application->HandleMessage();
            // When the application terminates, the result becomes mrCancel so that the loop can
            // end.
            if (Application->Terminated() && FModalResult == mrNone) FModalResult = mrCancel;
            if (FModalResult != mrNone) {
                // The close may be refused: the loop goes on.
                TCloseAction Action = caHide;
                if (CloseQuery()) DoClose(Action);
                else Action = caNone;
                // A refused close resets the result and keeps the loop running, unless the
                // application is terminating. It is refused when CloseQuery says no or OnClose
                // sets caNone.
                if (Action == caNone && !Application->Terminated()) FModalResult = mrNone;
                else break;
            }
        }
    } catch (...) {
        // After an exception, the other forms are enabled again and this form is hidden before the
        // exception is rethrown.
        Restore();
        Hide();
        throw;
    }
    Restore();
    Hide();
    // The window that was active before the loop is activated again, if it still exists.
    if (Previous && IsWindow(Previous)) SetActiveWindow(Previous);
    return FModalResult;
}

bool TCustomForm::CloseQuery() {
    bool CanClose = true;
    if (OnCloseQuery) OnCloseQuery(this, CanClose);
    return CanClose;
}

void TCustomForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

void TCustomForm::Close() {
    // A modal form only sets the result here. The modal loop runs CloseQuery and OnClose itself.
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction Action = caHide;
    DoClose(Action);
    if (Action == caNone) return;
    // Closing the main form always ends the application, unless OnClose chose caNone.
    if (Application && Application->MainForm() == this) {
        Hide();
        Application->Terminate();
    } else if (Action == caHide) {
        Hide();
    } else if (Action == caMinimize) {
        if (FHandle) ShowWindow(FHandle, SW_MINIMIZE);
    } else {
        // Any other action frees the form through Release.
        Release();
    }
}

void TCustomForm::Release() {
    // With a window, deletion waits until CM_RELEASE comes through the message queue, so the code
    // running now finishes on a live object. Without a window, the form is deleted at once.
    if (FHandle) PostMessageA(FHandle, CM_RELEASE, 0, 0);
    else delete this;
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
    // Only controls inside this form are accepted; passing null clears the active control.
    if (Control && !ContainsControl(Control)) throw rtl::EInvalidOperation("Invalid active control");
    FActiveControl = Control;
    if (Control) Control->FreeNotification(this);
    // Focus moves now only if the form is active. Otherwise WM_ACTIVATE moves it when the form is
    // activated.
    if (Control && FActive && Control->HandleAllocated() && Control->CanFocus()) ::SetFocus(Control->Handle());
}

void TCustomForm::FocusControl(TWinControl* Control) { SetActiveControl(Control); }

void TCustomForm::SetFocusedControl(TWinControl* Control) {
    // Setting the same control again sends neither CM_EXIT nor CM_ENTER.
    if (FFocusedControl == Control) return;
    TWinControl* Old = FFocusedControl;
    FFocusedControl = Control;
    FActiveControl = Control;
    if (Control) Control->FreeNotification(this);
    if (Screen) {
        Screen->SetActiveControl(Control);
        Screen->SetActiveForm(this);
    }
    // CM_EXIT goes to the old control only if it is still inside this form, and it is sent before
    // CM_ENTER.
    if (Old && ContainsControl(Old)) Old->Perform(CM_EXIT);
    // An exit handler may have moved the focus elsewhere already.
    if (FFocusedControl == Control && Control) Control->Perform(CM_ENTER);
}

void TCustomForm::KeyDown(rtl::Word& Key, TShiftState Shift) { TWinControl::KeyDown(Key, Shift); }
void TCustomForm::KeyPress(char& Key) { TWinControl::KeyPress(Key); }

bool TCustomForm::IsShortCut(rtl::Word Key, TShiftState Shift) {
    // Only keys with Ctrl or Alt, or F1 to F24, can be shortcuts. Any other key returns false
    // without searching.
    if (!Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) && !(Key >= VK_F1 && Key <= VK_F24)) return false;
    TShortCut SC = ShortCut(Key, Shift);
    // The main menu is searched first, then each action list the form owns.
    if (FMenu && FMenu->IsShortCut(SC)) return true;
    for (int I = 0; I < ComponentCount(); ++I)
        if (auto* AL = dynamic_cast<TActionList*>(Components(I)))
            if (AL->IsShortCut(SC)) return true;
    return false;
}

void TCustomForm::PaintWindow(HDC DC) {
    if (!OnPaint) return;
    TControlCanvas* C = FCanvas.get();
    // The canvas draws on the paint DC only during OnPaint. It is detached again even when OnPaint
    // throws.
    C->UsePaintDC(DC);
    try {
        OnPaint(this);
    } catch (...) {
        C->UsePaintDC(nullptr);
        throw;
    }
    C->UsePaintDC(nullptr);
}

void TCustomForm::WndProc(TMessage& M) {
    switch (M.Msg) {
    case WM_CLOSE:
        // Closing goes through Close, so CloseQuery, OnClose and the modal rules apply, and the
        // default WM_CLOSE handling is skipped.
        Close();
        return;
    case CM_RELEASE:
        // Posted by Release; the form must not be touched after this.
        delete this;
        return;
    case CM_VISIBLECHANGED:
        if (FVisible) {
            HandleNeeded();
            if (!FShownOnce) {
                FShownOnce = true;
                // Only the first show places the form by Position. poMainFormCenter with no main
                // form centres the form on the screen.
                if (FPosition == poScreenCenter || FPosition == poDesktopCenter ||
                    (FPosition == poMainFormCenter && !Application->MainForm()))
                    CenterOnScreen();
                else if (FPosition == poMainFormCenter || FPosition == poOwnerFormCenter) {
                    TCustomForm* MF = Application->MainForm();
                    // A main form at (100, 100), sized 800 x 600, with a 320 x 240 form gives
                    // (340, 280). poOwnerFormCenter also uses the main form.
                    if (MF && MF != this)
                        SetBounds(MF->Left() + (MF->Width() - FWidth) / 2, MF->Top() + (MF->Height() - FHeight) / 2,
                                  FWidth, FHeight);
                }
            }
            // The window state is applied each time the form is shown.
            ShowWindow(FHandle, FWindowState == wsMaximized ? SW_SHOWMAXIMIZED
                                : FWindowState == wsMinimized ? SW_SHOWMINIMIZED : SW_SHOW);
        } else if (FHandle) {
            ShowWindow(FHandle, SW_HIDE);
        }
        return;
    case WM_SHOWWINDOW:
        DefaultHandler(M);
        // OnShow or OnHide runs after default processing, depending on wParam.
        if (M.WParam) DoShow();
        else DoHide();
        return;
    case WM_ACTIVATE:
        DefaultHandler(M);
        if (LOWORD(M.WParam) != WA_INACTIVE) {
            FActive = true;
            if (Screen) Screen->SetActiveForm(this);
            TWinControl* C = FActiveControl;
            // When there is no usable active control, FindNextControl supplies one from the start.
            if (!C || !C->CanFocus()) C = FindNextControl(nullptr, true, true, false);
            if (C && C->CanFocus()) ::SetFocus(C->Handle());
            Activate();
        } else {
            FActive = false;
            Deactivate();
        }
        return;
    case WM_SETFOCUS:
        DefaultHandler(M);
        // Focus that arrives at the form itself is passed on to its active control.
        if (FActiveControl && FActiveControl->CanFocus() && FActiveControl->HandleAllocated())
            ::SetFocus(FActiveControl->Handle());
        return;
    case WM_GETMINMAXINFO: {
        DefaultHandler(M);
        auto* MMI = reinterpret_cast<MINMAXINFO*>(M.LParam);
        // Only positive constraints override the system's limits; zero leaves a limit as it is.
        if (FConstraints.MinWidth() > 0) MMI->ptMinTrackSize.x = FConstraints.MinWidth();
        if (FConstraints.MinHeight() > 0) MMI->ptMinTrackSize.y = FConstraints.MinHeight();
        if (FConstraints.MaxWidth() > 0) MMI->ptMaxTrackSize.x = FConstraints.MaxWidth();
        if (FConstraints.MaxHeight() > 0) MMI->ptMaxTrackSize.y = FConstraints.MaxHeight();
        return;
    }
    case CM_DIALOGKEY:
        // Tab without Ctrl or Alt moves the focus; with Shift it moves backwards.
        if (M.WParam == VK_TAB && !KeyboardStateToShiftState().Contains(ssCtrl) &&
            !KeyboardStateToShiftState().Contains(ssAlt)) {
            SelectNext(FActiveControl, !KeyboardStateToShiftState().Contains(ssShift), true);
            M.Result = 1;
            return;
        }
        if ((M.WParam == VK_LEFT || M.WParam == VK_RIGHT || M.WParam == VK_UP || M.WParam == VK_DOWN) &&
            FActiveControl && FActiveControl->Parent()) {
            // Arrows move among the active control's siblings (radio groups).
            TWinControl::WndProc(M);   // a child may take the key first
            // A child that set a nonzero result keeps the key.
            if (M.Result) return;
            // Right and Down move forward and Left and Up move back, among the children of the
            // active control's parent only.
            FActiveControl->Parent()->SelectNext(FActiveControl, M.WParam == VK_RIGHT || M.WParam == VK_DOWN, false);
            M.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TWinControl::WndProc(M);
}

namespace {
// Registers the form's properties and events by name at load time, each property with its getter
// and setter.
const auto FormPublished = rtl::TPublished<TCustomForm, TWinControl>("TCustomForm")
    .Str("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption)
    .Int("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth)
    .Int("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight)
    .Enum("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
          {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}, 0, "TFormBorderStyle")
    .Enum("Position", &TCustomForm::Position, &TCustomForm::SetPosition,
          {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter",
           "poMainFormCenter", "poOwnerFormCenter"})
    .Bool("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview)
    .Event("OnActivate").Event("OnClose", "TCloseEvent").Event("OnCloseQuery", "TCloseQueryEvent")
    .Event("OnCreate").Event("OnDeactivate").Event("OnDestroy").Event("OnHide").Event("OnShow");
// TForm is registered with nothing beyond what TCustomForm has.
const auto TFormPublished = rtl::TPublished<TForm, TCustomForm>("TForm");
} // namespace

} // namespace ui
