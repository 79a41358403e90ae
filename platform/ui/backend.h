// ui/backend.h — what the services part asks of its back end (Win32 or headless).
// Internal to the visual layer.
#pragma once
#include <cstdint>
#include <string>

#include "ui/uitypes.h"

namespace ui {
class TTimer;
class TCustomForm;
class TFont;
}

namespace ui::backend {

// Readies the back end on the main thread (Win32: the application window,
// and worker threads' Synchronize waking it).
void Initialize();
// True when the back end has real timers and a real message queue.
bool Interactive();
// Handles pending platform messages; returns at once when there are none.
void ProcessMessages();
// Waits for one platform message and handles it; false when the queue is
// closed (WM_QUIT) or there is nothing that could ever arrive.
bool HandleMessage();
void PostQuit();
int ShowMessageBox(const std::string& Text, const std::string& Caption, unsigned Flags);
void ApplyScreenCursor(TCursor Cursor);
// A real periodic timer that calls Timer->Timer(); returns its id (0: none).
std::uintptr_t StartTimer(TTimer* Timer, unsigned Interval);
void StopTimer(std::uintptr_t Id);
std::uint64_t RealNow();
std::string ExeName();
std::uintptr_t AppHandle();
void TitleChanged(const std::string& Title);
void Beep(unsigned Type);
void Sleep(unsigned Milliseconds);
int ScreenWidth();
int ScreenHeight();
// Frees the screen's hint font (a Win32 object).
void DeleteFont(TFont* Font);
// Called once when the application object goes (frees back-end state).
void Shutdown();

} // namespace ui::backend

namespace ui::backend {
// Run shows the main form through this (Win32: Show; headless: nothing).
void ShowMainForm(TCustomForm* Form);
}
