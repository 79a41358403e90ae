// core/monitor.cpp — the SQL monitor link.
#include "core/monitor.h"

#include "core/sysdeps.h"
#include "rtl/sysutils.h"

namespace tarnix {

// Kinds 0 to 9 get a leading zero and longer codes are cut to two characters: kind 3 gives "03",
// 13 gives "13", and 123 gives "12", each followed by Text.
std::string MonitorPacket(int Kind, const std::string& Text) {
    std::string Code = rtl::IntToStr(Kind);
    if (Kind >= 0 && Kind < 10) Code = "0" + Code;
    return Code.substr(0, 2) + Text;
}

void SendToSQLMonitor(std::uintptr_t SenderHandle, const std::string& Text) {
    sys::SendMonitorPacket(SenderHandle, Text);
}

std::uintptr_t OwnerWindowHandle(rtl::TComponent* Owner) { return sys::WindowHandleOf(Owner); }

void SendMonitorText(bool Monitor, rtl::TComponent* Owner, int Kind, const std::string& Text) {
    if (!Monitor || !Owner) return;
    SendToSQLMonitor(OwnerWindowHandle(Owner), MonitorPacket(Kind, Text));
}

} // namespace tarnix
