// widgets/sysdeps.h — what the widget library's non-visual parts ask of the operating
// system, implemented by widgets/win/sysdeps_win.cpp and widgets/native/sysdeps_native.cpp.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "rtl/types.h"

namespace rtl {
class TComponent;
}

namespace widgets::sys {

// The platform's idea of an alphabetic character in the current code page.
bool IsAlphaChar(unsigned char C);
// The same for a letter or a digit.
bool IsAlphaNumChar(unsigned char C);
// Whether the system locale is Japanese (its single-byte katakana are letters).
bool JapaneseSystemLocale();
char UpperCaseChar(char C);
char LowerCaseChar(char C);

// Milliseconds since start, wrapping at 2^32 (GetTickCount on Win32, the services clock
// of the headless build otherwise).
rtl::Cardinal TickCount();

// Shift 2, Ctrl 4, Alt 8, summed from the keyboard's current state (0 on the headless build).
rtl::Byte KeyboardShiftByte();

// One periodic platform timer delivering OnTimer from the message loop.
class TPlatformTimer {
public:
    virtual ~TPlatformTimer() = default;
    // (Re)starts with Interval milliseconds; false when the platform refuses a timer.
    virtual bool Start(rtl::Cardinal Interval) = 0;
    virtual void Stop() = 0;
    std::function<void()> OnTimer;
};
std::unique_ptr<TPlatformTimer> NewPlatformTimer();

// ---- The class library's forms, as far as the component state needs them.
// The headless build has no forms: there a form is a component whose registered
// class is, or descends from, one named "TCustomForm" (or "TCustomFrame").
bool IsForm(const rtl::TComponent* C);
bool IsFrame(const rtl::TComponent* C);
// For a control: "%s.%s" of its parent form's Name (the form's class name when that is
// empty) and its Name, or of its Parent's Name and its Name; "" when it has neither.
// Sets IsControl to whether C is a control at all.
std::string ControlNamePath(const rtl::TComponent* C, bool& IsControl);
// Where the profile functions put a file given without a directory ("" for the current one).
std::string ProfileDirectory();

} // namespace widgets::sys
