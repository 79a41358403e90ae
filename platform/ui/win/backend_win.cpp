// ui/win/backend_win.cpp — the services' back end over Win32: the message loop
// with the class library's key pre-processing, SetTimer timers, MessageBoxA,
// and the application window that worker threads wake for their synchronized calls.
#include "ui/win/winapi.h"

#include <atomic>
#include <unordered_map>

#include "rtl/threads.h"
#include "ui/backend.h"
#include "ui/services.h"
#include "ui/win/actnlist.h"
#include "ui/win/controls.h"
#include "ui/win/forms.h"

namespace ui {
TFont* TScreen::HintFont() {
    if (!FHintFont) {
        FHintFont = new TFont();
        NONCLIENTMETRICSA NCM{};
        NCM.cbSize = sizeof NCM;
        if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof NCM, &NCM, 0)) {
            HFONT F = CreateFontIndirectA(&NCM.lfStatusFont);
            FHintFont->SetHandle(F);
            DeleteObject(F);
        }
        FHintFont->SetColor(clInfoText);
    }
    return FHintFont;
}
} // namespace ui

namespace ui::backend {

namespace {

HWND TimerWindow = nullptr;
// Never destroyed: timers freed at program exit still stop here.
std::unordered_map<UINT_PTR, TTimer*>& Timers = *new std::unordered_map<UINT_PTR, TTimer*>;
UINT_PTR NextTimerId = 1;
// The window a worker's Synchronize posts its wake-up to (read on other threads).
std::atomic<HWND> WakeWindow{nullptr};

void TimerWndProc(TMessage& M) {
    if (M.Msg == WM_NULL) {
        // A worker queued a call: run it here, so that any loop that dispatches
        // (a message box's, a menu's) serves it too.
        rtl::CheckSynchronize();
        return;
    }
    if (M.Msg == WM_TIMER) {
        auto It = Timers.find(M.WParam);
        if (It != Timers.end()) It->second->Timer();
        return;
    }
    M.Result = DefWindowProcA(TimerWindow, M.Msg, M.WParam, M.LParam);
}

// Made on the main thread by Application->Initialize or the first message loop
// (or timer, title, handle); from then on a worker's Synchronize posts WM_NULL to it.
HWND AppWindow() {
    if (!TimerWindow) {
        TimerWindow = AllocateHWnd(TimerWndProc);
        WakeWindow = TimerWindow;
        static bool WakeSet = false;
        if (!WakeSet) {
            WakeSet = true;
            rtl::WakeMainThread = [] {
                if (HWND W = WakeWindow.load()) PostMessageA(W, WM_NULL, 0, 0);
            };
        }
    }
    return TimerWindow;
}

struct CommonControls {
    CommonControls() {
        INITCOMMONCONTROLSEX I{sizeof I, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES |
                                             ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&I);
    }
};
CommonControls TheCommonControls;

// A key message goes to its control first as CN_KEYDOWN, CN_CHAR, ...; a
// control (or its form) that takes it keeps it from being dispatched.
bool IsKeyMsg(MSG& Msg) {
    if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
    HWND W = Msg.hwnd;
    TWinControl* C = nullptr;
    while (W && !(C = TWinControl::FindControl(W))) W = GetParent(W);
    if (!C) return false;
    return C->Perform(CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

void Dispatch(MSG& Msg) {
    // Escape ends a drag before any control sees the key.
    if (Msg.message == WM_KEYDOWN && Msg.wParam == VK_ESCAPE && DragControl()) {
        CancelDrag();
        return;
    }
    if (IsKeyMsg(Msg)) return;
    TranslateMessage(&Msg);
    DispatchMessageA(&Msg);
}

} // namespace

void Initialize() { AppWindow(); }
bool Interactive() { return true; }

void ProcessMessages() {
    AppWindow();   // a worker's Synchronize can wake us from here on
    MSG Msg;
    while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) {
        if (Msg.message == WM_QUIT) {
            // Keep it for the outermost loop.
            PostQuitMessage(static_cast<int>(Msg.wParam));
            return;
        }
        Dispatch(Msg);
    }
}

bool HandleMessage() {
    AppWindow();
    MSG Msg;
    if (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) {
        if (Msg.message == WM_QUIT) return false;
        Dispatch(Msg);
        return true;
    }
    // Idle: actions update, then wait (briefly, so manual-clock timers and
    // hooks get their turn).
    UpdateAllActions();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    return true;
}

void PostQuit() { PostQuitMessage(0); }

int ShowMessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
    HWND Owner = GetActiveWindow();
    return MessageBoxA(Owner, Text.c_str(), Caption.c_str(), Flags | MB_TASKMODAL);
}

void ApplyScreenCursor(TCursor Cursor) {
    if (Cursor == crDefault) {
        // Let the window under the mouse choose again.
        POINT P;
        GetCursorPos(&P);
        SetCursorPos(P.x, P.y);
        ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    } else {
        ::SetCursor(CursorHandle(Cursor));
    }
}

std::uintptr_t StartTimer(TTimer* Timer, unsigned Interval) {
    UINT_PTR Id = NextTimerId++;
    if (!SetTimer(AppWindow(), Id, Interval, nullptr)) return 0;
    Timers[Id] = Timer;
    return Id;
}

void StopTimer(std::uintptr_t Id) {
    if (TimerWindow) KillTimer(TimerWindow, Id);
    Timers.erase(Id);
}

std::uint64_t RealNow() { return GetTickCount64(); }

std::string ExeName() {
    char Buf[MAX_PATH];
    DWORD N = GetModuleFileNameA(nullptr, Buf, MAX_PATH);
    return std::string(Buf, N);
}

std::uintptr_t AppHandle() { return reinterpret_cast<std::uintptr_t>(AppWindow()); }
void TitleChanged(const std::string& Title) { SetWindowTextA(AppWindow(), Title.c_str()); }
void Beep(unsigned Type) { ::MessageBeep(Type); }
void Sleep(unsigned Milliseconds) { ::Sleep(Milliseconds); }
int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

void ShowMainForm(TCustomForm* Form) { Form->Show(); }

void DeleteFont(TFont* Font) { delete Font; }

void Shutdown() {
    WakeWindow = nullptr;
    if (TimerWindow) DeallocateHWnd(TimerWindow);
    TimerWindow = nullptr;
    Timers.clear();
}

} // namespace ui::backend
