// widgets/win/drawing.h — drawing helpers of the widget library: text that fits a width,
// greyed and transparent bitmaps, 3-D frames, program resources, and whether the thread
// has another window a message box could belong to.
#pragma once
#include <string>

#include "ui/win/controls.h"
#include "ui/win/graphics.h"

namespace widgets {

// Text itself when it fits Width on Canvas; otherwise characters are dropped from the
// end until the rest followed by "..." fits.
std::string EllipsisText(ui::TCanvas* Canvas, const std::string& Text, int Width);

// Draws Bitmap greyed: embossed with the button highlight and shadow colours.
void DrawDisabledBitmap(ui::TCanvas* Canvas, int X, int Y, ui::TBitmap* Bitmap, ui::TColor Transparent);
// Draws Bitmap with Transparent as see-through.
void DrawTransparentBitmap(ui::TCanvas* Canvas, int X, int Y, ui::TBitmap* Bitmap, ui::TColor Transparent);

// A 3-D frame inside Rect with the button highlight, face, shadow and dark shadow colours
// (raised, or sunken when Down); Rect shrinks by the frame.
void DrawButtonFrame(ui::TCanvas* Canvas, ui::TRect& Rect, bool Down);

// A bitmap or cursor from the program's resources, by name (nil / empty when absent).
bool LoadResourceBitmap(ui::TBitmap* Bitmap, const std::string& Name);
HCURSOR LoadResourceCursor(const std::string& Name);

// Whether the current thread has a visible, enabled top-level window other than Except.
bool HasOtherThreadWindow(HWND Except);

} // namespace widgets
