// core/sysdeps.h — the few things the core asks of the operating system,
// implemented by core/win/sysdeps_win.cpp and core/sysdeps_native.cpp.
#pragma once
#include <cstdint>
#include <string>

namespace rtl {
class TComponent;
}

namespace tarnix::sys {

// True for a lead byte of a double-byte character in the system code page.
bool IsLeadByte(unsigned char C);
// Sends one WM_COPYDATA (dwData 99, the text and a zero byte) to the SQL
// monitor window when one exists.
void SendMonitorPacket(std::uintptr_t SenderHandle, const std::string& Packet);

// The window handle of Component when it is a windowed control or form, else 0.
std::uintptr_t WindowHandleOf(rtl::TComponent* Component);

// Shows the message window modally, with Details behind its details button
// when there are any (nothing on the native build).
void ShowMessageWindowForm(const std::string& Caption, const std::string& Text, int PanelColor,
                           const std::string& Details);

} // namespace tarnix::sys
