// ui/tests/win/screenshot.h — saves what a window shows on screen as a PNG file,
// so that a person can look at a form a test built.
#pragma once
#include "ui/win/winapi.h"

#include <string>

namespace ui::testing {

// Captures the window's rectangle from the screen (the window should be shown
// and on top) and writes it as a 24-bit PNG. Returns false when nothing could be written.
bool SaveWindowPng(HWND Window, const std::string& FileName);

// Pumps messages for about Milliseconds so that windows paint.
void PumpFor(unsigned Milliseconds);

} // namespace ui::testing
