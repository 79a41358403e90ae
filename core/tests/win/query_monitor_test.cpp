// The query component's traces under Wine: a hidden "tf_main" window titled
// "Open Client SQL Monitor" receives them, each with its two-digit kind.
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/monitor.h"
#include "core/query.h"
#include "../component_test.h"
#include "ui/services.h"

using namespace tarnix;

namespace {

// Trace texts as received, without their closing NUL.
std::vector<std::string> Traces;

LRESULT CALLBACK MonitorProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    if (Msg == WM_COPYDATA) {
        const auto* Cds = reinterpret_cast<const COPYDATASTRUCT*>(L);
        // Only packets tagged SQLMonitorData are kept; an empty packet is skipped so cbData - 1
        // cannot wrap around.
        if (Cds->dwData == SQLMonitorData && Cds->cbData > 0)
            Traces.emplace_back(static_cast<const char*>(Cds->lpData), Cds->cbData - 1);
        return TRUE;
    }
    return DefWindowProcA(Wnd, Msg, W, L);
}

class QueryTraces : public tarnix::testing::ComponentTest {
protected:
    void SetUp() override {
        ComponentTestOn::SetUp();
        // Two rows in t, and a procedure p that sets @b to @a + 1 and returns status 3, which the
        // traces below show.
        Srv.Sql("create table t (id int, name varchar(20))\ninsert t values (1, 'a')\ninsert t values (2, 'b')");
        Srv.Sql("create procedure p @a int, @b int output as select @b = @a + 1 return 3");
        Traces.clear();
        WNDCLASSA Class{};
        Class.lpfnWndProc = MonitorProc;
        Class.hInstance = GetModuleHandleA(nullptr);
        Class.lpszClassName = SQLMonitorClass;
        RegisterClassA(&Class);
        Window = CreateWindowA(SQLMonitorClass, SQLMonitorCaption, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(Window, nullptr);
        Db = NewDatabase("dbMain");
    }
    void TearDown() override {
        ComponentTestOn::TearDown();
        DestroyWindow(Window);
        UnregisterClassA(SQLMonitorClass, GetModuleHandleA(nullptr));
    }
    bool Seen(const std::string& Trace) const {
        // True when any received trace equals the given text exactly.
        return std::find(Traces.begin(), Traces.end(), Trace) != Traces.end();
    }

    TCTLibDatabase* Db = nullptr;
    HWND Window = nullptr;
};

TEST_F(QueryTraces, CursorRowsAndColumns) {
    auto* Q = new TCTLibEnhQuery(Form.get());
    Q->SetDbName("dbMain");
    Q->SetMonitor(true);
    Q->SetIsCursor(true);
    Q->SetReadOnly(true);
    Q->SQL()->SetText("select id, name from t order by id");
    Q->Open();
    while (Q->Next()) {
    }
    // The first traces in order: cursor declare and rows (02), execute (03), column count and
    // fetches (08), binds (00) and column data (09). Each fetch is followed by one 09 trace per
    // column.
    const std::vector<std::string> Expected = {
        "02Open-Client: ct_cursor(CS_CURSOR_DECLARE)",
        "02Open-Client: ct_cursor(CS_CURSOR_ROWS)",
        "03SQL Execute: select id, name from t order by id\r\n",
        "03Flow : ** End of SQLExec **",
        "08Open-Client: ct_res_info(CS_NUMDATA) - Number of columns : 2",
        "00Open-Client: ct_bind - Column Name : id",
        "00Open-Client: ct_bind - Column Name : name",
        "08Open-Client: ct_fetch",
        "09Column = 1, Name = id, Type = int, Precision = 0, Scale = 0, Data = 1",
        "09Column = 2, Name = name, Type = char, Precision = 0, Scale = 0, Data = a",
        "08Open-Client: ct_fetch",
        "09Column = 1, Name = id, Type = int, Precision = 0, Scale = 0, Data = 2",
    };
    // Checked first so the slice below cannot run past the end; traces after this prefix are not
    // compared.
    ASSERT_GE(Traces.size(), Expected.size());
    EXPECT_EQ(std::vector<std::string>(Traces.begin(), Traces.begin() + static_cast<long>(Expected.size())),
              Expected);
}

TEST_F(QueryTraces, PreparedStatementAndReturnedValues) {
    auto* Q = new TCTLibEnhQuery(Form.get());
    Q->SetDbName("dbMain");
    Q->SetMonitor(true);
    Q->SQL()->SetText("select name from t where id = :id");
    // The :id marker creates the first parameter, which is set to 2.
    Q->Params()->Items(0)->SetAsInteger(2);
    Q->Open();
    while (Q->Next()) {
    }
    // A parameterised select is prepared and later unprepared, traced with kind 16.
    for (const char* T : {"16Flow : ** Start of Prepare **", "16Open-Client: ct_dynamic(CS_PREPARE)",
                          "16Flow : ** End of Prepare **", "16Flow : ** Start of UnPrepare **",
                          "16Flow : ** End of UnPrepare **"})
        EXPECT_TRUE(Seen(T)) << T;

    // Cleared so the next checks see only the traces of the procedure call.
    Traces.clear();
    Q->SQL()->SetText("declare @b int exec p 4, @b output");
    Q->Open();
    while (Q->Next()) {
    }
    // exec p 4 gives @b = 4 + 1 = 5 and return status 3, both traced with kind 17.
    for (const char* T : {"17Flow : ** Start of obtaining Return Status **", "17Open-Client: Return Status = 3",
                          "17Flow : ** Start of obtaining Return parameters **",
                          "17SQL Parameter Data Out: Column = 1, Parameter Name= @b, Type = int, Precision = 0, "
                          "Scale = 0, Data = 5"})
        EXPECT_TRUE(Seen(T)) << T;
}

TEST_F(QueryTraces, NothingWithoutMonitorOrOwner) {
    auto* Q = new TCTLibEnhQuery(Form.get());
    Q->SetDbName("dbMain");
    Q->SQL()->SetText("select id from t");
    Q->Open();
    while (Q->Next()) {
    }
    // An ownerless query with Monitor on sends nothing, just like the owned query with Monitor
    // off.
    TCTLibEnhQuery Orphan(nullptr);
    Orphan.SetDbName("dbMain");
    Orphan.SetMonitor(true);
    Orphan.SQL()->SetText("select id from t");
    Orphan.Open();
    while (Orphan.Next()) {
    }
    EXPECT_TRUE(Traces.empty());
}

} // namespace
