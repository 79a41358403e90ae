// ui/headless/backend_headless.cpp — the services' back end for the native build:
// no windows, no queue; timers run on the manual clock, boxes only go to the log.
#include <chrono>
#include <thread>
#include <system_error>

#include <unistd.h>

#include "ui/backend.h"
#include "ui/services.h"

namespace ui {
// No fonts without a screen.
TFont* TScreen::HintFont() { return nullptr; }
} // namespace ui

namespace ui::backend {

void Initialize() {}
bool Interactive() { return false; }
void ProcessMessages() {}
bool HandleMessage() { return false; }
void PostQuit() {}

int ShowMessageBox(const std::string&, const std::string&, unsigned Flags) {
    // Nobody to ask: the first button of the set answers.
    switch (Flags & 0xF) {
    case MB_ABORTRETRYIGNORE_: return IDABORT_;
    case MB_YESNOCANCEL_:
    case MB_YESNO_: return IDYES_;
    case MB_RETRYCANCEL_: return IDRETRY_;
    default: return IDOK_;
    }
}

void ApplyScreenCursor(TCursor) {}
std::uintptr_t StartTimer(TTimer*, unsigned) { return 0; }
void StopTimer(std::uintptr_t) {}

std::uint64_t RealNow() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string ExeName() {
    char Buf[4096];
    auto N = ::readlink("/proc/self/exe", Buf, sizeof Buf - 1);
    return N > 0 ? std::string(Buf, static_cast<std::size_t>(N)) : std::string();
}

std::uintptr_t AppHandle() { return 0; }
void TitleChanged(const std::string&) {}
void Beep(unsigned) {}
void Sleep(unsigned Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }
int ScreenWidth() { return 1280; }
int ScreenHeight() { return 1024; }
void ShowMainForm(TCustomForm*) {}
void DeleteFont(TFont*) {}
void Shutdown() {}

} // namespace ui::backend
