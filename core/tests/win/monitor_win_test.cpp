// The SQL monitor link under Wine: a hidden "tf_main" window titled
// "Open Client SQL Monitor" receives the WM_COPYDATA packets.
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/database.h"
#include "core/monitor.h"
#include "ui/win/forms.h"
#include "rtl/classes.h"

using namespace tarnix;

namespace {

// One captured WM_COPYDATA: the dwData tag, the byte count, a copy of the payload, and the wParam,
// which carries the sender's handle.
struct Received {
    ULONG_PTR Data;
    DWORD Size;
    std::string Bytes;
    WPARAM Sender;
};
// Global because the window procedure has no other place to put what it receives; each SetUp
// clears it.
std::vector<Received> Packets;

LRESULT CALLBACK MonitorProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    if (Msg == WM_COPYDATA) {
        const auto* Cds = reinterpret_cast<const COPYDATASTRUCT*>(L);
        // The payload is copied here because lpData is valid only while the message is being
        // handled.
        Packets.push_back({Cds->dwData, Cds->cbData,
                           std::string(static_cast<const char*>(Cds->lpData), Cds->cbData), W});
        return TRUE;
    }
    return DefWindowProcA(Wnd, Msg, W, L);
}

class MonitorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Packets.clear();
        WNDCLASSA Class{};
        Class.lpfnWndProc = MonitorProc;
        Class.hInstance = GetModuleHandleA(nullptr);
        Class.lpszClassName = SQLMonitorClass;
        RegisterClassA(&Class);
        // The class name and caption are the monitor constants the sender looks for; a window with
        // another caption receives nothing.
        Window = CreateWindowA(SQLMonitorClass, SQLMonitorCaption, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(Window, nullptr);   // created hidden: never shown
    }
    void TearDown() override {
        // The window goes before its class, because a class cannot be unregistered while a window
        // of it exists.
        DestroyWindow(Window);
        UnregisterClassA(SQLMonitorClass, GetModuleHandleA(nullptr));
    }
    HWND Window = nullptr;
};

TEST_F(MonitorWindow, ReceivesKindTextAndZero) {
    const std::string Text(25, 'x');
    SendToSQLMonitor(0x1234, MonitorPacket(3, Text));
    ASSERT_EQ(Packets.size(), 1u);
    // Kind 3 becomes the two digits "03", so 2 + 25 + a closing NUL make 28 bytes; dwData is 99,
    // and the first argument arrives as wParam.
    EXPECT_EQ(Packets[0].Data, 99u);
    EXPECT_EQ(Packets[0].Size, 28u);
    EXPECT_EQ(Packets[0].Bytes, "03" + Text + std::string(1, '\0'));
    EXPECT_EQ(Packets[0].Sender, 0x1234u);
}

TEST_F(MonitorWindow, WithoutTheWindowNothingIsSentOrKept) {
    // With the window gone, neither call throws and nothing is held back: after the window is made
    // again, only "select 2" arrives, as 10 characters plus the NUL.
    DestroyWindow(Window);
    rtl::TComponent Owner(nullptr);
    EXPECT_NO_THROW(SendToSQLMonitor(0, MonitorPacket(3, "select 1")));
    EXPECT_NO_THROW(SendMonitorText(true, &Owner, 3, "select 1"));
    Window = CreateWindowA(SQLMonitorClass, SQLMonitorCaption, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(Window, nullptr);
    SendToSQLMonitor(0, MonitorPacket(3, "select 2"));
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_EQ(Packets[0].Bytes, std::string("03select 2", 11));
}

TEST_F(MonitorWindow, ComponentTraceNeedsMonitorAndOwner) {
    rtl::TComponent Owner(nullptr);
    // A trace needs both the monitor flag on and an owner; with either one missing, nothing is
    // sent.
    SendMonitorText(false, &Owner, 13, "Connected");
    SendMonitorText(true, nullptr, 13, "Connected");
    EXPECT_TRUE(Packets.empty());
    SendMonitorText(true, &Owner, 13, "Connected");
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_EQ(Packets[0].Bytes, std::string("13Connected", 12));
}

TEST_F(MonitorWindow, DatabaseTracesCarryTheFormsHandle) {
    // Runs after the dialog tests: their freed controls once stayed the
    // screen's active control and this form's destructor followed one.
    ui::TForm Form(nullptr);
    // The form owns the database and frees it; the database's traces carry the form's window
    // handle as sender.
    auto* Db = new TCTLibDatabase(&Form);
    Db->SetName("dbTrace");
    Db->SendMonitorText(13, "Connected");   // Monitor off: nothing
    EXPECT_TRUE(Packets.empty());
    Db->SetMonitor(true);
    Db->SendMonitorText(13, "Connected");
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_EQ(Packets[0].Bytes, std::string("13Connected", 12));
    EXPECT_EQ(reinterpret_cast<HWND>(Packets[0].Sender), Form.Handle());
}

TEST_F(MonitorWindow, OtherCaptionGetsNothing) {
    // With another caption, the window no longer counts as the monitor.
    SetWindowTextA(Window, "Some other window");
    SendToSQLMonitor(0, MonitorPacket(3, "select 1"));
    EXPECT_TRUE(Packets.empty());
}

} // namespace
