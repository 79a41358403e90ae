// core/win/sysdeps_win.cpp — the Win32 side of the SQL monitor link and of
// the double-byte test.
#include "ui/win/winapi.h"

#include <vector>

#include "ui/win/controls.h"

#include "core/monitor.h"
#include "core/sysdeps.h"

namespace tarnix::sys {

bool IsLeadByte(unsigned char C) { return IsDBCSLeadByte(C) != FALSE; }

void SendMonitorPacket(std::uintptr_t SenderHandle, const std::string& Packet) {
    HWND Monitor = FindWindowA(SQLMonitorClass, SQLMonitorCaption);
    if (!Monitor) return;
    // The receiver may keep nothing of it; the copy lives until SendMessage returns.
    std::vector<char> Data(Packet.begin(), Packet.end());
    Data.push_back('\0');
    COPYDATASTRUCT Cds{};
    Cds.dwData = SQLMonitorData;
    Cds.cbData = static_cast<DWORD>(Data.size());
    Cds.lpData = Data.data();
    SendMessageA(Monitor, WM_COPYDATA, static_cast<WPARAM>(SenderHandle), reinterpret_cast<LPARAM>(&Cds));
}

std::uintptr_t WindowHandleOf(rtl::TComponent* Component) {
    auto* Control = dynamic_cast<ui::TWinControl*>(Component);
    return Control ? reinterpret_cast<std::uintptr_t>(Control->Handle()) : 0;
}

} // namespace tarnix::sys
