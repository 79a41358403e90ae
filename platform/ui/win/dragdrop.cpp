// ui/win/dragdrop.cpp — drag and drop between the program's own controls. One drag at a
// time: a hidden window holds the mouse while a control is dragged, follows it over the
// controls under the pointer (DragOver with enter, move and leave), shows the source's
// DragCursor where the control accepts and crNoDrop elsewhere, and at the button's release
// drops there (DragDrop) and tells the source (EndDrag). Escape and a lost capture cancel.
#include "ui/win/controls.h"

#include <cstdlib>

#include "ui/win/forms.h"

namespace ui {

namespace {
constexpr UINT OM_TAKECAPTURE = WM_APP + 0x3D0;
} // namespace

// The one drag in progress; the control's side of it goes through this friend.
class TDragManager {
public:
    static TDragManager& Instance() {
        static TDragManager M;
        return M;
    }
    void Begin(TControl* Source, bool Immediate, int Threshold);
    // The mouse is at P: the control under it is asked whether it takes the source.
    void DragTo(POINT P);
    // A drop where the mouse is (when the target accepts it), or a cancel.
    void Done(bool Drop);
    void ControlGone(TControl* Control);
    TControl* Source() const { return FSource; }

private:
    void WndProc(TMessage& M);
    void ShowCursor(TCursor Cursor);

    TControl* FSource = nullptr;
    TControl* FTarget = nullptr;     // the control last told dsDragEnter
    bool FAccepted = false;          // its last answer
    bool FStarted = false;           // past the threshold
    int FThreshold = DefaultDragThreshold;
    POINT FStart{};
    TCursor FCursor = crDefault;
    HCURSOR FSavedCursor = nullptr;
    // Until the message that began the drag has been handled, the pressed system control
    // may take the mouse for itself; the drag takes it back afterwards.
    bool FCapturePending = false;
    bool FEnding = false;
    HWND FWindow = nullptr;          // holds the mouse during the drag
};

void TDragManager::Begin(TControl* Source, bool Immediate, int Threshold) {
    if (FSource || FEnding) return;
    if (!FWindow) FWindow = AllocateHWnd([this](TMessage& M) { WndProc(M); });
    FSource = Source;
    FTarget = nullptr;
    FAccepted = false;
    FStarted = Immediate;
    FThreshold = Threshold < 0 ? DefaultDragThreshold : Threshold;
    GetCursorPos(&FStart);
    FSavedCursor = GetCursor();
    // A control of ours holding the mouse for itself lets it go.
    SetCaptureControl(nullptr);
    SetCapture(FWindow);
    FCapturePending = true;
    PostMessageA(FWindow, OM_TAKECAPTURE, 0, 0);
    if (Immediate) DragTo(FStart);
}

void TDragManager::ShowCursor(TCursor Cursor) {
    FCursor = Cursor;
    ::SetCursor(CursorHandle(Cursor));
}

void TDragManager::DragTo(POINT P) {
    if (!FSource) return;
    if (!FStarted) {
        if (std::abs(P.x - FStart.x) < FThreshold && std::abs(P.y - FStart.y) < FThreshold) return;
        FStarted = true;
    }
    TControl* Over = FindDragTarget({P.x, P.y});
    if (FTarget && Over != FTarget) {
        TControl* Old = FTarget;
        FTarget = nullptr;
        bool Ignored = false;
        TPoint T = Old->ScreenToClient({P.x, P.y});
        Old->DragOver(FSource, T.X, T.Y, dsDragLeave, Ignored);
    }
    FAccepted = false;
    if (Over && FSource) {
        TDragState State = Over == FTarget ? dsDragMove : dsDragEnter;
        FTarget = Over;
        TPoint T = Over->ScreenToClient({P.x, P.y});
        Over->DragOver(FSource, T.X, T.Y, State, FAccepted);
    }
    if (FSource) ShowCursor(FAccepted ? FSource->DragCursor() : crNoDrop);
}

void TDragManager::Done(bool Drop) {
    if (!FSource || FEnding) return;
    FEnding = true;
    POINT P;
    GetCursorPos(&P);
    if (Drop && FStarted) DragTo(P);   // the target's answer where the button came up
    TControl* Source = FSource;
    TControl* Target = FTarget;
    bool Dropped = Drop && FStarted && Target && FAccepted;
    FSource = nullptr;
    FTarget = nullptr;
    FCapturePending = false;
    if (GetCapture() == FWindow) ReleaseCapture();
    FCursor = crDefault;
    ::SetCursor(FSavedCursor);
    TPoint T{0, 0};
    if (Target) {
        T = Target->ScreenToClient({P.x, P.y});
        if (Dropped) {
            Target->DragDrop(Source, T.X, T.Y);
        } else {
            bool Ignored = false;
            Target->DragOver(Source, T.X, T.Y, dsDragLeave, Ignored);
        }
    }
    FEnding = false;
    if (Dropped) Source->DoEndDrag(Target, T.X, T.Y);
    else Source->DoEndDrag(nullptr, 0, 0);
}

void TDragManager::ControlGone(TControl* Control) {
    if (FTarget == Control) FTarget = nullptr;
    if (FSource != Control) return;
    // The dragged control goes away: the target forgets it, and the drag ends there.
    if (TControl* Target = FTarget) {
        FTarget = nullptr;
        bool Ignored = false;
        Target->DragOver(Control, 0, 0, dsDragLeave, Ignored);
    }
    FSource = nullptr;
    FCapturePending = false;
    if (GetCapture() == FWindow) ReleaseCapture();
    ::SetCursor(FSavedCursor);
}

void TDragManager::WndProc(TMessage& M) {
    switch (M.Msg) {
    case OM_TAKECAPTURE:
        if (FSource && FCapturePending) {
            FCapturePending = false;
            if (GetCapture() != FWindow) SetCapture(FWindow);
        }
        return;
    case WM_MOUSEMOVE:
        if (FSource) {
            POINT P;
            GetCursorPos(&P);
            DragTo(P);
        }
        return;
    case WM_LBUTTONUP:
        Done(true);
        return;
    case WM_SETCURSOR:
        if (FSource && FStarted) {
            ::SetCursor(CursorHandle(FCursor));
            M.Result = 1;
            return;
        }
        break;
    case WM_CAPTURECHANGED:
        // Another window took the mouse (not the pressed control, whose turn ends first).
        if (FSource && !FCapturePending && reinterpret_cast<HWND>(M.LParam) != FWindow) Done(false);
        return;
    default:
        break;
    }
    M.Result = DefWindowProcA(FWindow, M.Msg, M.WParam, M.LParam);
}

TControl* FindDragTarget(TPoint Pos) {
    TWinControl* W = FindControlAtPos(Pos);
    if (!W) return nullptr;
    TControl* Child = W->ControlAtPos(W->ScreenToClient(Pos), false);
    return Child && !dynamic_cast<TWinControl*>(Child) ? Child : W;
}

TControl* DragControl() { return TDragManager::Instance().Source(); }

void CancelDrag() { TDragManager::Instance().Done(false); }

void TControl::BeginDrag(bool Immediate, int Threshold) { TDragManager::Instance().Begin(this, Immediate, Threshold); }

bool TControl::Dragging() const { return DragControl() == this; }

void TControl::EndDrag(bool Drop) {
    if (Dragging()) TDragManager::Instance().Done(Drop);
}

void TControl::DragOver(rtl::TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    Accept = false;
    if (OnDragOver) {
        Accept = true;
        OnDragOver(this, Source, X, Y, State, Accept);
    }
}

void TControl::DragDrop(rtl::TObject* Source, int X, int Y) {
    if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(rtl::TObject* Target, int X, int Y) {
    if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

void DragControlGone(TControl* Control) { TDragManager::Instance().ControlGone(Control); }

} // namespace ui
