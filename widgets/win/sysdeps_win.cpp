// widgets/win/sysdeps_win.cpp — the widget library's operating-system calls on Win32.
#include "widgets/sysdeps.h"

#include "ui/win/controls.h"

namespace widgets::sys {

// The test follows the system's ANSI character classification for the active language, not the C
// library's table.
bool IsAlphaChar(unsigned char C) { return IsCharAlphaA(static_cast<CHAR>(C)) != FALSE; }
bool IsAlphaNumChar(unsigned char C) { return IsCharAlphaNumericA(static_cast<CHAR>(C)) != FALSE; }
// Only the primary language of the system default is compared, so every Japanese sublanguage
// counts.
bool JapaneseSystemLocale() { return PRIMARYLANGID(GetSystemDefaultLangID()) == LANG_JAPANESE; }

char UpperCaseChar(char C) {
    // A one-character buffer lets CharUpperBuffA convert by the system's language rules;
    // CharLowerBuffA below does the same.
    char Buf[2] = {C, 0};
    CharUpperBuffA(Buf, 1);
    return Buf[0];
}

char LowerCaseChar(char C) {
    char Buf[2] = {C, 0};
    CharLowerBuffA(Buf, 1);
    return Buf[0];
}

// GetTickCount counts milliseconds in 32 bits and wraps to zero after about 49.7 days.
rtl::Cardinal TickCount() { return GetTickCount(); }

rtl::Byte KeyboardShiftByte() {
    rtl::Byte B = 0;
    // A negative GetKeyState means the key is down. Shift sets 2, Control 4 and Alt 8, so Shift
    // with Control gives 6.
    if (GetKeyState(VK_SHIFT) < 0) B |= 2;
    if (GetKeyState(VK_CONTROL) < 0) B |= 4;
    if (GetKeyState(VK_MENU) < 0) B |= 8;
    return B;
}

namespace {
// Timer 1 on a hidden window of its own; WM_TIMER arrives through the message loop.
class TWinPlatformTimer : public TPlatformTimer {
public:
    TWinPlatformTimer() {
        FWnd = ui::AllocateHWnd([this](ui::TMessage& M) {
            if (M.Msg == WM_TIMER && M.WParam == kTimerId) {
                if (OnTimer) OnTimer();
            } else {
                // Every message other than this timer's goes to the default window procedure.
                M.Result = DefWindowProcA(FWnd, M.Msg, M.WParam, M.LParam);
            }
        });
    }
    ~TWinPlatformTimer() override {
        Stop();
        ui::DeallocateHWnd(FWnd);
    }
    bool Start(rtl::Cardinal Interval) override {
        // Calling Start again restarts the timer with the new interval instead of adding a second
        // one.
        Stop();
        if (!FWnd || SetTimer(FWnd, kTimerId, Interval, nullptr) == 0) return false;
        FRunning = true;
        return true;
    }
    void Stop() override {
        // FRunning is cleared even when no window exists, so Stop can be called any number of
        // times.
        if (FRunning && FWnd) KillTimer(FWnd, kTimerId);
        FRunning = false;
    }

private:
    static constexpr UINT_PTR kTimerId = 1;
    HWND FWnd = nullptr;
    bool FRunning = false;
};
} // namespace

std::unique_ptr<TPlatformTimer> NewPlatformTimer() { return std::make_unique<TWinPlatformTimer>(); }

} // namespace widgets::sys

#include "ui/win/forms.h"
#include "ui/win/stdctrls.h"

namespace widgets::sys {

bool IsForm(const rtl::TComponent* C) { return dynamic_cast<const ui::TCustomForm*>(C) != nullptr; }
bool IsFrame(const rtl::TComponent* C) { return dynamic_cast<const ui::TCustomFrame*>(C) != nullptr; }

std::string ControlNamePath(const rtl::TComponent* C, bool& IsControl) {
    auto* Control = dynamic_cast<const ui::TControl*>(C);
    IsControl = Control != nullptr;
    if (!Control) return std::string();
    if (ui::TCustomForm* Form = Control->ParentForm()) {
        // An unnamed form falls back to its class name: a form of class TMainForm holding Edit1
        // gives "TMainForm.Edit1".
        const std::string FormName = Form->Name().empty() ? Form->ClassName() : Form->Name();
        return rtl::Format("%s.%s", {FormName, Control->Name()});
    }
    // A control outside any form uses its direct parent's name; with neither, the path is empty,
    // though IsControl is still true.
    if (ui::TWinControl* Parent = Control->Parent()) return rtl::Format("%s.%s", {Parent->Name(), Control->Name()});
    return std::string();
}

std::string ProfileDirectory() {
    char Buf[MAX_PATH + 1] = {};
    // GetWindowsDirectoryA returns 0 on failure and a size above MAX_PATH when the buffer is too
    // small; both cases give an empty string.
    const UINT N = GetWindowsDirectoryA(Buf, MAX_PATH);
    return N > 0 && N <= MAX_PATH ? rtl::IncludeTrailingPathDelimiter(std::string(Buf, N)) : std::string();
}

} // namespace widgets::sys
