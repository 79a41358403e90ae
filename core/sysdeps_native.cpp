// core/sysdeps_native.cpp — the native build has no monitor window and no
// double-byte code page.
#include "core/sysdeps.h"

namespace tarnix::sys {

bool IsLeadByte(unsigned char) { return false; }

void SendMonitorPacket(std::uintptr_t, const std::string&) {}

std::uintptr_t WindowHandleOf(rtl::TComponent*) { return 0; }

void ShowMessageWindowForm(const std::string&, const std::string&, int, const std::string&) {}

} // namespace tarnix::sys
