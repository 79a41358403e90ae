// widgets/native/sysdeps_native.cpp — the widget library's operating-system calls on the
// headless build: Windows-1252 letters, the services clock and its timers.
#include "widgets/sysdeps.h"

#include "rtl/sysutils.h"
#include "ui/services.h"

namespace widgets::sys {

bool IsAlphaChar(unsigned char C) {
    if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z')) return true;
    if (C < 128) return false;
    const std::string S(1, static_cast<char>(C));
    if (rtl::AnsiUpperCase(S) != S || rtl::AnsiLowerCase(S) != S) return true;
    // Letters of Windows-1252 without a case partner: f-hook, the ordinal indicators,
    // micro sign and sharp s.
    return C == 0x83 || C == 0xAA || C == 0xB5 || C == 0xBA || C == 0xDF;
}

bool IsAlphaNumChar(unsigned char C) { return (C >= '0' && C <= '9') || IsAlphaChar(C); }
// The headless build knows the Windows-1252 classes only.
bool JapaneseSystemLocale() { return false; }

char UpperCaseChar(char C) { return rtl::AnsiUpperCase(std::string(1, C))[0]; }
char LowerCaseChar(char C) { return rtl::AnsiLowerCase(std::string(1, C))[0]; }

rtl::Cardinal TickCount() { return static_cast<rtl::Cardinal>(ui::ClockNow()); }

rtl::Byte KeyboardShiftByte() { return 0; }

namespace {
class TNativePlatformTimer : public TPlatformTimer {
public:
    TNativePlatformTimer() : FTimer(new ui::TTimer(nullptr)) {
        FTimer->SetEnabled(false);
        FTimer->OnTimer = [this](rtl::TObject*) {
            if (OnTimer) OnTimer();
        };
    }
    ~TNativePlatformTimer() override { FTimer->Free(); }
    bool Start(rtl::Cardinal Interval) override {
        FTimer->SetInterval(Interval);
        FTimer->SetEnabled(true);
        return true;
    }
    void Stop() override { FTimer->SetEnabled(false); }

private:
    ui::TTimer* FTimer;
};
} // namespace

std::unique_ptr<TPlatformTimer> NewPlatformTimer() { return std::make_unique<TNativePlatformTimer>(); }

} // namespace widgets::sys

#include "rtl/typinfo.h"

namespace widgets::sys {

bool IsForm(const rtl::TComponent* C) {
    const rtl::TClassInfo* Info = C ? rtl::ClassInfoOf(C) : nullptr;
    return Info && Info->InheritsFrom("TCustomForm");
}

bool IsFrame(const rtl::TComponent* C) {
    const rtl::TClassInfo* Info = C ? rtl::ClassInfoOf(C) : nullptr;
    return Info && Info->InheritsFrom("TCustomFrame");
}

std::string ControlNamePath(const rtl::TComponent*, bool& IsControl) {
    IsControl = false;   // no controls without windows
    return std::string();
}

std::string ProfileDirectory() { return std::string(); }

} // namespace widgets::sys
