// The statement runner against the embedded server.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/database.h"
#include "core/execquery.h"
#include "core/texts.h"
#include "component_test.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

using namespace tarnix;

namespace {

TEST(DisplayWidth, ByTypeAndName) {
    struct Case {
        CS_INT Type, MaxLength;
        const char* Name;
        CS_INT Width;
    };
    const Case Cases[] = {
        {CS_VARCHAR_TYPE, 30, "n", 30},   {CS_TEXT_TYPE, 32768, "t", 32768},
        {CS_BINARY_TYPE, 600, "b", 1202},   // used to be cut at 1024: the row then failed
        {CS_TINYINT_TYPE, 1, "x", 3},     {CS_BIT_TYPE, 1, "x", 3},      {CS_SMALLINT_TYPE, 2, "x", 6},
        {CS_INT_TYPE, 4, "x", 11},        {CS_MONEY_TYPE, 8, "x", 24},   {CS_DATETIME_TYPE, 8, "x", 30},
        {CS_BIGINT_TYPE, 8, "x", 20},     {CS_TIME_TYPE, 4, "x", 30},
        {CS_NUMERIC_TYPE, 35, "x", 79},   {CS_DATE_TYPE, 4, "x", 12},
        {CS_INT_TYPE, 4, "a_rather_long_column_name", 25},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Type);
        CS_DATAFMT Fmt{};
        Fmt.datatype = C.Type;
        Fmt.maxlength = C.MaxLength;
        std::strcpy(Fmt.name, C.Name);
        EXPECT_EQ(DisplayWidth(Fmt), C.Width);
    }
}

class Runner : public tarnix::testing::ComponentTest {
protected:
    void SetUp() override {
        ComponentTestOn::SetUp();
        Srv.Sql("create database pubs");
        Srv.Sql("use pubs\ncreate table t (id int, idx int null, name varchar(20) null, stamp datetime null)\n"
                "insert t values (1, 10, 'a', null)\ninsert t values (2, 20, ':id', null)");
        Srv.Sql("use pubs\ncreate procedure p_status as return 7");
        Srv.Sql("use pubs\ncreate procedure p_out @v int output as select @v = 8");
        Db = NewDatabase("dbMain");
        Db->SetDbName("pubs");
        Db->Connect();
        Query = new TCTLibExecQuery(Form.get());
        Query->SetName("qryExec");
        Query->SetDbName("dbMain");
    }
    std::string Run(const std::string& SQL) {
        Query->SQL()->SetText(SQL);
        Query->ExecSQL();
        return Query->Records().Count() ? Query->Records().Items(0)->ValueText : std::string("<none>");
    }
    std::string One(const std::string& SQL) {
        auto Rows = Srv.Sql("use pubs\n" + SQL);
        return Rows.empty() || Rows[0].empty() ? "<none>" : Rows[0][0];
    }

    TCTLibDatabase* Db = nullptr;
    TCTLibExecQuery* Query = nullptr;
};

TEST_F(Runner, SelectOneAndEvents) {
    std::vector<std::string> Events;
    Query->BeforeExec = [&](rtl::TObject*) { Events.push_back("Before"); };
    Query->AfterExec = [&](rtl::TObject*) { Events.push_back("After"); };
    EXPECT_EQ(Run("SELECT 1"), "1");
    EXPECT_EQ(Events, (std::vector<std::string>{"Before", "After"}));
    EXPECT_EQ(Query->Database(), Db);
    EXPECT_EQ(Run("select id, name from t order by id"), "2");
    EXPECT_EQ(Query->Records().Items(1)->ValueText, ":id");
    EXPECT_EQ(Query->Columns().Items(1)->Name, "name");
}

TEST_F(Runner, Failures) {
    struct Case {
        const char* SQL;
        const char* DbName;
        bool Connected;
        const char* Error;
    };
    const Case Cases[] = {
        {"  \r\n", "dbMain", true, "No SQL statement available"},
        {"select 1", "nosuch", true, "Could not find CTLibDatabase component named 'nosuch'"},
        // Used to send nothing and report success on a closed database.
        {"select 1", "dbMain", false, "qryExec: Cannot perform this operation on a closed database"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.SQL);
        Query->SetDatabase(nullptr);
        Query->SetDbName(C.DbName);
        if (!C.Connected) Db->Disconnect();
        bool After = false;
        Query->AfterExec = [&](rtl::TObject*) { After = true; };
        Query->SQL()->SetText(C.SQL);
        const std::string Before = Query->SQL()->Text();
        try {
            Query->ExecSQL();
            FAIL() << "no raise";
        } catch (const rtl::Exception& E) {
            EXPECT_EQ(E.Message(), C.Error);
        }
        EXPECT_FALSE(After);
        EXPECT_EQ(Query->SQL()->Text(), Before);   // the lines as they were
    }
}

TEST_F(Runner, ServerErrorRaisesAndKeepsTheLines) {
    Query->SQL()->SetText("select * from nosuch");
    EXPECT_THROW(Query->ExecSQL(), rtl::EDatabaseError);
    EXPECT_EQ(Query->SQL()->Text(), "select * from nosuch\r\n");
    EXPECT_EQ(Query->Messages().LastServerMsg.msgnumber, 208);
    EXPECT_EQ(Run("select 2"), "2");   // nothing left pending
}

TEST_F(Runner, NullParametersBecomeNullWholeMarkersOnly) {
    Query->SQL()->SetText("insert t (id, idx, name) values (:idx, :id, ':id')\nupdate t set idx = :id where id = :idx");
    ASSERT_EQ(Query->Params()->Count(), 4);   // idx, id, id, idx
    Query->Params()->Items(0)->SetAsInteger(9);
    Query->Params()->Items(1)->SetDataType(db::ftInteger);   // null
    Query->Params()->Items(2)->SetDataType(db::ftInteger);   // null, the second use of :id
    Query->Params()->Items(3)->SetAsInteger(9);
    Query->SetAutoGetParams(false);
    const std::string Lines = Query->SQL()->Text();
    for (int Pass = 0; Pass < 2; ++Pass) {
        SCOPED_TRACE(Pass);
        Query->ExecSQL();
        EXPECT_EQ(Query->Params()->Count(), 4);   // Params as the caller left them
        EXPECT_EQ(Query->SQL()->Text(), Lines);
    }
    // ":idx" beside a null ":id" stays a parameter, the literal stays text.
    EXPECT_EQ(One("select count(*) from t where id = 9 and idx is null and name = ':id'"), "2");
}

// Sent without names (the default) the parameters reach the server one for
// each marker name in the order the markers first appear, whatever order
// Params holds them in; the server binds them to its variables in that
// order, through a cursor too. Before, they were sent by name only: without
// names every statement failed with 137.
TEST_F(Runner, ParametersByPositionAndByName) {
    struct Case {
        bool Positional;
        bool Cursor;
        bool Reversed;   // Params kept in another order than the markers'
    };
    const Case Cases[] = {{true, false, false}, {true, true, false}, {true, false, true},
                          {false, false, false}, {false, true, true}};
    EXPECT_TRUE(Query->PositionalParams());
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Positional ? "positional" : "named") + (C.Cursor ? ", cursor" : "") +
                     (C.Reversed ? ", reversed" : ""));
        Query->SetPositionalParams(C.Positional);
        Query->SetCursorSwitch(C.Cursor);
        Query->SetAutoGetParams(true);
        Query->SQL()->SetText("select name from t where idx = :idx and id = :id and id >= :id");
        ASSERT_EQ(Query->Params()->Count(), 3);   // idx, id, id
        if (C.Reversed) {
            Query->SetAutoGetParams(false);
            Query->Params()->Clear();
            Query->Params()->CreateParam(db::ftInteger, "id", db::ptInput)->SetAsInteger(2);
            Query->Params()->CreateParam(db::ftInteger, "idx", db::ptInput)->SetAsInteger(20);
        } else {
            Query->Params()->Items(0)->SetAsInteger(20);
            Query->Params()->Items(1)->SetAsInteger(2);
            Query->Params()->Items(2)->SetAsInteger(2);
        }
        Query->ExecSQL();
        ASSERT_EQ(Query->Records().Count(), 1);
        EXPECT_EQ(Query->Records().Items(0)->ValueText, ":id");
    }
}

TEST_F(Runner, TypedParameters) {
    Query->SQL()->SetText("insert t (id, idx, name, stamp) values (:id, :idx, :name, :stamp)");
    Query->Params()->ParamByName("id")->SetAsInteger(3);
    Query->Params()->ParamByName("idx")->SetAsSmallInt(30);
    Query->Params()->ParamByName("name")->SetAsString("");
    Query->Params()->ParamByName("stamp")->SetAsDateTime(rtl::EncodeDate(2026, 12, 31) +
                                                         rtl::EncodeTime(23, 59, 59, 999));
    Query->ExecSQL();
    EXPECT_EQ(One("select idx from t where id = 3"), "30");
    // 23:59:59.999 is carried into the next day instead of past the day's last tick.
    EXPECT_EQ(One("select convert(varchar(30), stamp) from t where id = 3").substr(0, 11), "Jan  1 2027");
}

TEST_F(Runner, StatusParameterAndComputeResultsDoNotStopTheBatch) {
    // Such a result used to end the loop and lose the select after it.
    for (const char* Batch : {"exec p_status\nselect 42", "declare @v int\nexec p_out @v output\nselect 42",
                              "select id from t compute sum(id)\nselect 42"}) {
        SCOPED_TRACE(Batch);
        EXPECT_EQ(Run(Batch), "42");
    }
}

TEST_F(Runner, CursorSwitch) {
    Query->SetCursorSwitch(true);
    EXPECT_EQ(Run("select id from t where id = 2"), "2");
    EXPECT_NE(Query->CursorName().find("cur1"), std::string::npos);
    const std::string First = Query->CursorName();
    EXPECT_EQ(Run("select id from t where id = 1"), "1");   // the earlier cursor was closed
    // Names of the time alone repeated within a millisecond (and 1:23:45.6 is 12:3:45.6).
    EXPECT_NE(Query->CursorName(), First);
}

TEST_F(Runner, WideBinaryValuesAreReadWhole) {
    const std::string Hex(1200, 'a');
    Run("create table bin (k int, b varbinary(600))\ninsert bin values (1, 0x" + Hex + ")\ninsert bin values (2, 0x" +
        std::string(1200, 'b') + ")");
    // The last row, whole (as the server writes binary as text: hexadecimal digits).
    const std::string Value = rtl::UpperCase(Run("select b, k from bin order by k"));
    EXPECT_GE(Value.size(), 1200u);
    EXPECT_EQ(Value.substr(Value.size() - 1200), std::string(1200, 'B'));
    EXPECT_EQ(Query->Records().Items(1)->ValueText, "2");
}

TEST_F(Runner, BigintAndTimeValuesReadWhole) {
    // Both had the default width of 12: the row failed and read back empty.
    EXPECT_EQ(Run("select convert(bigint, -9223372036854775807)"), "-9223372036854775807");
    EXPECT_EQ(Run("select convert(time, '23:59:58')"), "11:59:58:000PM");
}

TEST_F(Runner, TextAsLongAsItsColumnIsReadWhole) {
    Run("create table txt (t text null)\ninsert txt values ('" + std::string(40000, 'x') + "')");
    // The server cuts the value to the text size, the column's described
    // length; a bind of that length left no room for the terminator and the
    // row failed, reading back empty.
    EXPECT_EQ(Run("select t from txt"), std::string(32768, 'x'));
}

TEST_F(Runner, DatabaseFreedBeforeTheRunner) {
    auto* Other = new TCTLibDatabase(nullptr);
    Other->SetName("dbOther");
    Other->SetServerName(Srv.Name());
    Other->SetUserName("sa");
    Other->SetLoginPrompt(false);
    Other->Connect();
    Query->SetDbName("dbOther");
    EXPECT_EQ(Run("select 5"), "5");
    ASSERT_NE(Query->CommandHandle(), nullptr);
    delete Other;
    // The runner kept the command its connection had dropped, and cancelled
    // and dropped it again on its next run or when it was freed.
    EXPECT_EQ(Query->Database(), nullptr);
    EXPECT_EQ(Query->CommandHandle(), nullptr);
}

TEST_F(Runner, CommandOfADroppedConnectionIsForgotten) {
    EXPECT_EQ(Run("select 5"), "5");
    ASSERT_NE(Query->CommandHandle(), nullptr);
    Db->Disconnect();
    Db->Connect();   // drops the closed connection handle and its commands
    // The runner cancelled and dropped a handle that went with the old connection.
    Query->CancelAll();
    EXPECT_EQ(Query->CommandHandle(), nullptr);
    EXPECT_EQ(Run("select 6"), "6");
}

TEST_F(Runner, UnsupportedParameterTypes) {
    Query->SQL()->SetText("select :b");
    Query->Params()->Items(0)->SetAsBlob("xyz");
    try {
        Query->ExecSQL();
        FAIL() << "no raise";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Datatype of parameter \"b\" not supported!");
    }
}

} // namespace
