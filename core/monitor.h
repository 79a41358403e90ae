// core/monitor.h — the link to an external SQL monitor window.
// A trace is a WM_COPYDATA (dwData 99) to the top-level window of class
// "tf_main" titled "Open Client SQL Monitor": two digits of trace kind, the
// text, and a zero byte. Without such a window, or on the native build,
// nothing happens.
#pragma once
#include <cstdint>
#include <string>

namespace rtl {
class TComponent;
}

namespace tarnix {

// Trace kinds of the core.
enum : int {
    mkBind = 0,          // column binding of the statement runner and the query
    mkCursor = 2,        // the query's cursor calls
    mkExecute = 3,       // statements sent
    mkFetch = 8,         // the query's fetches and result counts
    mkData = 9,          // the query's column values
    mkConnect = 13,      // connect and disconnect
    mkTransaction = 14,  // transaction statements
    mkPrepare = 16,      // the query's prepared statements
    mkStatus = 17,       // the query's return status and output parameters
};

inline constexpr const char SQLMonitorClass[] = "tf_main";
inline constexpr const char SQLMonitorCaption[] = "Open Client SQL Monitor";
inline constexpr std::uintptr_t SQLMonitorData = 99;

// The kind as two characters ("03", "13"; a longer number cut to two) + Text.
std::string MonitorPacket(int Kind, const std::string& Text);

// Sends Text (already carrying its kind) to the monitor window; SenderHandle
// is the window handle of the sending component's form (0 when it has none).
void SendToSQLMonitor(std::uintptr_t SenderHandle, const std::string& Text);

// The window handle of the form that owns Component (0 when there is none).
std::uintptr_t OwnerWindowHandle(rtl::TComponent* Owner);

// A component's trace routine: only when Monitor is on and it has an owner.
void SendMonitorText(bool Monitor, rtl::TComponent* Owner, int Kind, const std::string& Text);

} // namespace tarnix
