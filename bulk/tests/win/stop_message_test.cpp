// Under Wine: a real window message, posted while the copy runs and
// dispatched by the copy's own message pumping, stops the copy.
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../bulk_fixture.h"
#include "bulk/filebulk.h"

using namespace tarnix;
using bulktest::Rows;

namespace {

// The value falls in the WM_APP range, which Windows leaves to the application, so no system
// message shares it.
constexpr UINT WM_STOPCOPY = WM_APP + 7;
// A global, because the window procedure is a plain function and has no other way to reach the
// Bulk object that the test creates.
std::function<void()> OnStopMessage;

LRESULT CALLBACK StopWndProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    if (Msg == WM_STOPCOPY) {
        if (OnStopMessage) OnStopMessage();
        return 0;
    }
    return DefWindowProcA(Wnd, Msg, W, L);
}

class StopByMessage : public bulktest::BulkTest {};

TEST_F(StopByMessage, APostedMessageStopsTheCopy) {
    Sql("create table k (id int not null, name varchar(10) null)");
    std::string Data;
    for (int I = 1; I <= 10; ++I) Data += std::to_string(I) + "\tn\r\n";
    bulktest::WriteFile(File("data.txt"), Data);

    WNDCLASSA Class{};
    Class.lpfnWndProc = StopWndProc;
    Class.hInstance = GetModuleHandleA(nullptr);
    Class.lpszClassName = "TarnixBulkStopTest";
    RegisterClassA(&Class);
    // HWND_MESSAGE makes a message-only window: it is never shown and exists only to receive the
    // posted stop message.
    HWND Wnd = CreateWindowA("TarnixBulkStopTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Class.hInstance, nullptr);
    ASSERT_NE(Wnd, nullptr);

    // Form is passed as the owner, and the test never deletes Bulk.
    auto* Bulk = new TCTLibBulk(Form.get());
    Bulk->SetDbName("dbFile");
    Bulk->SetTableName("k");
    Bulk->SetDirection(bdIn);
    Bulk->SetDataFile(File("data.txt"));
    Bulk->SetErrorFile(File("errors.txt"));
    Bulk->SetOptions({boProcessMessages});
    OnStopMessage = [Bulk] { Bulk->Stop(); };
    Bulk->AfterRow = [&](rtl::TObject*) {
        // Posting only queues the message. The copy stops when its message pumping dispatches it,
        // and the test expects that to happen before a seventh row is copied.
        if (Bulk->RowsSent() == 6) PostMessageA(Wnd, WM_STOPCOPY, 0, 0);
    };
    Bulk->Execute();
    // This is cleared before the window is destroyed, so any later dispatch of the message cannot
    // call Stop on a finished copy.
    OnStopMessage = nullptr;
    DestroyWindow(Wnd);
    EXPECT_EQ(Sql("select count(*) from k"), (Rows{{"6"}}));
    EXPECT_EQ(Bulk->RowsCopied(), 6);
    EXPECT_FALSE(Bulk->Copying());
}

} // namespace
