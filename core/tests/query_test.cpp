// The query component against the embedded server: language commands,
// cursors, prepared statements and procedure calls with parameters; rows,
// compute rows, return status and output parameters; describing; cancelling;
// messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/database.h"
#include "core/exceptions.h"
#include "core/msghandler.h"
#include "core/query.h"
#include "core/texts.h"
#include "component_test.h"
#include "server/server.h"
#include "ui/services.h"

using namespace tarnix;

namespace {

// The members that the published query keeps to itself (procedure calls).
class TProcQuery : public TCTLibCustomQuery {
public:
    using TCTLibCustomQuery::TCTLibCustomQuery;
    using TCTLibCustomQuery::Params;
    using TCTLibCustomQuery::ProcText;
    using TCTLibCustomQuery::SetCommandKind;
    using TCTLibCustomQuery::SetProcName;
    using TCTLibCustomQuery::SQL;
    using TCTLibCustomQuery::AfterCommand;
};

// An owner that takes the query's texts over and may ask it not to raise.
class TOwner : public rtl::TComponent, public ICTQueryOwner {
public:
    using rtl::TComponent::TComponent;
    // Returns the state the query copies its texts and last server record into;
    // MessagesThatEndTheLoopQuietly compares it with the query's own.
    TCTMessageState& QueryMessageState() override { return State; }
    // Answers the query's question whether to raise. Where a case sets NoRaise, the tests expect
    // the error in a box.
    bool QueryNoRaise() const override { return NoRaise; }
    TCTMessageState State;
    bool NoRaise = false;
};

class Queries : public tarnix::testing::ComponentTest {
protected:
    // Table t gets ids 1 to 5 named a to e before any database component exists. The expected
    // rows, counts and sums in these tests all come from these five rows.
    void SetUp() override {
        ComponentTestOn::SetUp();
        Srv.Sql("create table t (id int, name varchar(20))\n"
                "insert t values (1, 'a')\ninsert t values (2, 'b')\ninsert t values (3, 'c')\n"
                "insert t values (4, 'd')\ninsert t values (5, 'e')");
        // The database is not connected here; most tests rely on the query's AutoConnect to
        // connect on Open.
        Db = NewDatabase("dbMain");
    }
    // Hides the base helper so that the RDBMS is set as well; it is Sybase unless a test asks for
    // another.
    TCTLibDatabase* NewDatabase(const std::string& Name, const std::string& Rdbms = RdbmsSybase) {
        TCTLibDatabase* D = ComponentTestOn::NewDatabase(Name);
        D->SetRdbms(Rdbms);
        return D;
    }
    // Without an owner the query goes to the form. Tests delete a query themselves only where it
    // must go earlier. The database is found by the name dbMain, not by pointer.
    TCTLibEnhQuery* NewQuery(const std::string& SQL, rtl::TComponent* Owner = nullptr) {
        auto* Q = new TCTLibEnhQuery(Owner ? Owner : Form.get());
        Q->SetDbName("dbMain");
        Q->SQL()->SetText(SQL);
        return Q;
    }
    // Every row Next yields, each as its column texts.
    static std::vector<std::vector<std::string>> Rows(TCTLibCustomQuery& Q) {
        std::vector<std::vector<std::string>> Result;
        while (Q.Next()) {
            std::vector<std::string> Row;
            // ColumnCount is read for each row, so a row takes the width of its own result set
            // when a batch returns several. Columns are numbered from 1.
            for (int I = 1; I <= Q.ColumnCount(); ++I) Row.push_back(Q.FieldAsString(I));
            Result.push_back(Row);
        }
        return Result;
    }
    // Reads only the first column and, like Rows, leaves the query with no row left.
    static std::vector<std::string> Column1(TCTLibCustomQuery& Q) {
        std::vector<std::string> Result;
        while (Q.Next()) Result.push_back(Q.FieldAsString(1));
        return Result;
    }
    // Opens the running server through its directory on each call. A failure is reported with its
    // text and yields a null pointer.
    std::shared_ptr<srv::Server> Server() {
        std::string Error;
        auto S = srv::Server::Open(Srv.Server.ServerDir(), Error);
        EXPECT_TRUE(S) << Error;
        return S;
    }

    TCTLibDatabase* Db = nullptr;
};

using Strings = std::vector<std::string>;

// Builds a TDateTime as date plus time; EncodeDate and EncodeTime take Word arguments, hence the
// casts.
rtl::TDateTime At(int Y, int Mo, int D, int H, int Mi, int S, int MS) {
    return rtl::EncodeDate(static_cast<rtl::Word>(Y), static_cast<rtl::Word>(Mo), static_cast<rtl::Word>(D)) +
           rtl::EncodeTime(static_cast<rtl::Word>(H), static_cast<rtl::Word>(Mi), static_cast<rtl::Word>(S),
                           static_cast<rtl::Word>(MS));
}
using Table = std::vector<Strings>;

TEST_F(Queries, Defaults) {
    // A query with no owner and no database, so the defaults are read without running anything.
    TCTLibEnhQuery Q(nullptr);
    EXPECT_TRUE(Q.AutoConnect());
    EXPECT_TRUE(Q.UseExecCursor());
    EXPECT_EQ(Q.ExecCursor(), ui::crSQLWait);
    EXPECT_EQ(Q.CurFetchRows(), 10);
    EXPECT_FALSE(Q.IsCursor());
    EXPECT_FALSE(Q.ReadOnly());
    EXPECT_EQ(Q.MaxRows(), 0);
    EXPECT_TRUE((Q.ShowDbMessages() == TShowDbMessages{smDbMsg, smDbErr}));
    EXPECT_TRUE(Q.MsgDialogs().Empty());
    EXPECT_FALSE(Q.AutoDb());
    EXPECT_FALSE(Q.UseDbParams());
    // Turning AutoDb on also turns UseDbParams on.
    Q.SetAutoDb(true);
    EXPECT_TRUE(Q.UseDbParams());
    // The setters set flags and never clear one.
    Q.SetMsgDialogs(TMsgDialogs{mdEnhErr});
    Q.SetMsgDialogs(TMsgDialogs{});
    EXPECT_TRUE(Q.MessageState().EnhErr);
    EXPECT_FALSE(Q.MessageState().EnhMsg);
}

// A blank or whitespace DbName raises with the query's name as prefix. An unknown name raises a
// message without that prefix. Both come from Open as ECTMissingException.
TEST_F(Queries, MissingDatabase) {
    struct Case {
        const char* DbName;
        const char* Raised;
    };
    const Case Cases[] = {
        {"", "qry: Database or DbName required"},
        {"  ", "qry: Database or DbName required"},
        {"nosuch", "Could not find CTLibDatabase component named 'nosuch'"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.DbName);
        TCTLibEnhQuery Q(nullptr);
        Q.SetName("qry");
        Q.SetDbName(C.DbName);
        Q.SQL()->SetText("select 1");
        try {
            Q.Open();
            ADD_FAILURE() << "no exception";
        } catch (const ECTMissingException& E) {
            EXPECT_EQ(E.Message(), C.Raised);
        }
    }
}

TEST_F(Queries, RefusalsBeforeSending) {
    // Blanks and a line break alone count as no statement at all.
    TCTLibEnhQuery* Q = NewQuery("  \r\n");
    Q->SetName("qry");
    try {
        Q->Open();
        ADD_FAILURE();
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "qry: No SQL statement available");
    }
    // Without connect-on-demand a closed database is reported, not passed over.
    Db->Disconnect();
    Q->SQL()->SetText("select 1");
    Q->SetAutoConnect(false);
    int After = 0;
    // AfterExec counts finished runs: none for the refused Open, and one for the run that
    // connected.
    Q->AfterExec = [&](rtl::TObject*) { ++After; };
    try {
        Q->Open();
        ADD_FAILURE();
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "qry: Cannot perform this operation on a closed database");
    }
    EXPECT_EQ(After, 0);
    // With it, Open connects first.
    Q->SetAutoConnect(true);
    // Open returns 1 here; LoginFailureAtExecute shows 0 for a failed login that is not raised.
    EXPECT_EQ(Q->Open(), 1);
    EXPECT_TRUE(Db->Connected());
    EXPECT_EQ(Column1(*Q), Strings{"1"});
    EXPECT_EQ(After, 1);
}

TEST_F(Queries, LanguageCommandWithTwoResultSets) {
    // Two selects in one batch: ids 1 to 3, then one row with count 5 and max name e.
    TCTLibEnhQuery* Q = NewQuery("select id, name from t where id <= 3 order by id\n"
                                 "select count(*), max(name) from t");
    int Headers = 0, Commands = 0, ResultRows = 0;
    Q->OnHeader = [&](rtl::TObject*) { ++Headers; };
    Q->AfterCommand = [&](rtl::TObject*) { ++Commands; };
    Q->OnResultRow = [&](rtl::TObject*) { ++ResultRows; };
    EXPECT_EQ(Q->Open(), 1);
    // The first row of the second set is not lost between the two.
    EXPECT_EQ(Rows(*Q), (Table{{"1", "a"}, {"2", "b"}, {"3", "c"}, {"5", "e"}}));
    // OnHeader fires once per result set and OnResultRow for each of the four rows. AfterCommand
    // fires twice, and RowCount is the one row of the last set.
    EXPECT_EQ(Headers, 2);
    EXPECT_EQ(ResultRows, 4);
    EXPECT_EQ(Commands, 2);
    EXPECT_EQ(Q->RowCount(), 1);
    EXPECT_FALSE(Q->Next());
    // A second run starts afresh.
    Q->SQL()->SetText("select name from t where id = 4");
    Q->Open();
    EXPECT_EQ(Column1(*Q), Strings{"d"});
}

TEST_F(Queries, StatementsWithoutRows) {
    // An update yields no rows; RowCount is the two rows changed, ids 4 and 5, checked again on
    // the server.
    TCTLibEnhQuery* Q = NewQuery("update t set name = 'z' where id > 3");
    Q->Open();
    EXPECT_FALSE(Q->Next());
    EXPECT_EQ(Q->RowCount(), 2);
    EXPECT_EQ(Srv.Sql("select count(*) from t where name = 'z'"), (Table{{"2"}}));
}

// Fetch sizes of 1, 2, 5 and 10 are used against five rows: with 2 the cursor fetches 2, 2 and 1,
// and with 10 one fetch holds all. Each size runs for a RDBMS kind set on the existing database.
TEST_F(Queries, ReadOnlyCursor) {
    struct Case {
        int FetchRows;
        const char* Rdbms;
    };
    const Case Cases[] = {{1, RdbmsSybase}, {2, RdbmsSybase}, {5, RdbmsSybase}, {10, RdbmsSybase},
                          {2, RdbmsAnywhere}, {10, RdbmsAnywhere}};
    for (const auto& C : Cases) {
        const int N = C.FetchRows;
        SCOPED_TRACE(std::string(C.Rdbms) + " " + rtl::IntToStr(N));
        Db->SetRdbms(C.Rdbms);
        TCTLibEnhQuery* Q = NewQuery("select id, name from t order by id");
        Q->SetIsCursor(true);
        Q->SetReadOnly(true);
        Q->SetCurFetchRows(N);
        Q->Open();
        EXPECT_EQ(Rows(*Q), (Table{{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}}));
        EXPECT_EQ(Q->RowCount(), 5);
        // The cursor is closed with the query; nothing stays busy on the session.
        delete Q;
        TCTLibEnhQuery* Check = NewQuery("select 1");
        Check->Open();
        EXPECT_EQ(Column1(*Check), Strings{"1"});
        delete Check;
    }
}

TEST_F(Queries, CursorsAndPreparedStatementsOfTwoQueriesOnOneConnection) {
    // Two parameterised cursors, read in turns: names and statement ids differ.
    TCTLibEnhQuery* A = NewQuery("select id from t where id >= :lo order by id");
    TCTLibEnhQuery* B = NewQuery("select name from t where id <= :hi order by id");
    for (TCTLibEnhQuery* Q : {A, B}) {
        Q->SetIsCursor(true);
        Q->SetReadOnly(true);
        Q->SetCurFetchRows(2);
    }
    A->Params()->ParamByName("lo")->SetAsInteger(3);
    B->Params()->ParamByName("hi")->SetAsInteger(3);
    // Statement ids differ even before either query runs.
    EXPECT_NE(A->PrepId(), B->PrepId());
    A->Open();
    B->Open();
    EXPECT_NE(A->CursorName(), B->CursorName());
    Strings Seen;
    // Next is called on both queries in each turn, and the loop ends only when both say no, so a
    // finished cursor must keep answering false. A gives 3, 4, 5 and B gives a, b, c.
    for (;;) {
        const bool MoreA = A->Next();
        if (MoreA) Seen.push_back(A->FieldAsString(1));
        const bool MoreB = B->Next();
        if (MoreB) Seen.push_back(B->FieldAsString(1));
        if (!MoreA && !MoreB) break;
    }
    EXPECT_EQ(Seen, (Strings{"3", "a", "4", "b", "5", "c"}));
}

TEST_F(Queries, PreparedSelectYieldsItsRows) {
    TCTLibEnhQuery* Q = NewQuery("select id, name from t where id > :lo and id <= :hi order by id");
    ASSERT_EQ(Q->Params()->Count(), 2);
    // Named parameters become question marks in the text sent, which ends with a line break.
    EXPECT_EQ(Q->SendText(), "select id, name from t where id > ? and id <= ? order by id\r\n");
    Q->Params()->ParamByName("lo")->SetAsInteger(1);
    Q->Params()->ParamByName("hi")->SetAsInteger(4);
    Q->Open();
    EXPECT_TRUE(Q->Prepared());
    EXPECT_EQ(Rows(*Q), (Table{{"2", "b"}, {"3", "c"}, {"4", "d"}}));
    // Given back once its results are read.
    EXPECT_FALSE(Q->Prepared());
    EXPECT_EQ(Q->PrepareHandle(), nullptr);
    // Run again with other values.
    Q->Params()->ParamByName("hi")->SetAsInteger(2);
    // With hi = 2 only id 2 lies above lo = 1.
    Q->Open();
    EXPECT_EQ(Rows(*Q), (Table{{"2", "b"}}));
    // Left half read, the next run still prepares afresh.
    Q->Params()->ParamByName("hi")->SetAsInteger(5);
    Q->Open();
    ASSERT_TRUE(Q->Next());
    // The text changes while rows are still pending. The new statement has only lo, and the ids
    // above 2 count 3.
    Q->SQL()->SetText("select count(*) from t where id > :lo");
    Q->Params()->ParamByName("lo")->SetAsInteger(2);
    Q->Open();
    EXPECT_EQ(Column1(*Q), Strings{"3"});
}

// Each case inserts one row, with key K counted from 1, and a value in one column through the
// single parameter :p, then reads the column back on the server.
TEST_F(Queries, ParametersOfEveryType) {
    Srv.Sql("create table pv (k int, v_varchar varchar(20) null, v_smallint smallint null, v_int int null,\n"
            "  v_bit bit not null default 0, v_float float null, v_money money null, v_numeric numeric(12,4) null,\n"
            "  v_datetime datetime null, v_varbinary varbinary(8) null)");
    struct Case {
        const char* Name;
        const char* Column;
        std::function<void(db::TParam&)> Set;
        const char* Expect;   // the stored value as the server shows it
    };
    const Case Cases[] = {
        {"string", "v_varchar", [](db::TParam& P) { P.SetAsString("abc"); }, "abc"},
        // An empty text goes as one blank, never as a NUL byte.
        {"empty string", "v_varchar", [](db::TParam& P) { P.SetAsString(""); }, " "},
        {"smallint", "v_smallint", [](db::TParam& P) { P.SetAsSmallInt(-12); }, "-12"},
        {"integer", "v_int", [](db::TParam& P) { P.SetAsInteger(123456); }, "123456"},
        {"word", "v_int", [](db::TParam& P) { P.SetAsWord(65535); }, "65535"},
        {"boolean", "v_bit", [](db::TParam& P) { P.SetAsBoolean(true); }, "1"},
        {"float", "v_float", [](db::TParam& P) { P.SetAsFloat(2.5); }, "2.5"},
        {"currency", "v_money", [](db::TParam& P) { P.SetAsCurrency(rtl::FloatToCurr(12.25)); }, "12.2500"},
        {"bcd", "v_numeric", [](db::TParam& P) { P.SetAsBCD(rtl::FloatToCurr(1234.5678)); }, "1234.5678"},
        {"datetime", "v_datetime", [](db::TParam& P) { P.SetAsDateTime(At(2024, 2, 29, 13, 45, 30, 500)); },
         "2024-02-29 13:45:30.500"},
        {"date", "v_datetime", [](db::TParam& P) { P.SetAsDate(At(2024, 3, 1, 0, 0, 0, 0)); },
         "2024-03-01 00:00:00.000"},
        // 23:59:59.999 rounds into the next day instead of past the day's last tick.
        {"datetime carry", "v_datetime", [](db::TParam& P) { P.SetAsDateTime(At(1999, 12, 31, 23, 59, 59, 999)); },
         "2000-01-01 00:00:00.000"},
        {"bytes", "v_varbinary",
         [](db::TParam& P) {
             // The type is set before the value; the three-byte string comes back from the server
             // as 0102FF.
             P.SetDataType(db::ftBytes);
             P.SetValue(rtl::Variant(std::string("\x01\x02\xff", 3)));
         },
         "0102FF"},
        {"null string", "v_varchar", [](db::TParam& P) { P.SetDataType(db::ftString); P.Clear(); }, "NULL"},
        {"null integer", "v_int", [](db::TParam& P) { P.SetDataType(db::ftInteger); P.Clear(); }, "NULL"},
        {"null float", "v_float", [](db::TParam& P) { P.SetDataType(db::ftFloat); P.Clear(); }, "NULL"},
        {"null bcd", "v_numeric", [](db::TParam& P) { P.SetDataType(db::ftBCD); P.Clear(); }, "NULL"},
        {"null datetime", "v_datetime", [](db::TParam& P) { P.SetDataType(db::ftDateTime); P.Clear(); }, "NULL"},
    };
    int K = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        ++K;
        std::unique_ptr<TCTLibEnhQuery> Q(
            NewQuery("insert pv (k, " + std::string(C.Column) + ") values (" + rtl::IntToStr(K) + ", :p)"));
        ASSERT_EQ(Q->Params()->Count(), 1);
        // Items(0) is the only parameter, :p.
        C.Set(*Q->Params()->Items(0));
        try {
            Q->Open();
            // An insert gives no rows; RowCount 1 is the inserted row.
            EXPECT_FALSE(Q->Next());
            EXPECT_EQ(Q->RowCount(), 1);
        } catch (const rtl::Exception& E) {
            // A failed run is reported and the loop goes on, so the value check still runs for
            // that case.
            ADD_FAILURE() << E.Message();
        }
        // A datetime is read through the convert expression, so the expected text has the form
        // 2024-02-29 13:45:30.500. Other columns are read as they are.
        const std::string Show = std::string(C.Column) == "v_datetime"
                                     ? "convert(varchar(30), v_datetime, 23)"
                                     : std::string(C.Column);
        EXPECT_EQ(Srv.Sql("select " + Show + " from pv where k = " + rtl::IntToStr(K)), (Table{{C.Expect}}));
    }
}

// A parameter never given a type, a blob and a memo are each refused. After every refusal nothing
// stays prepared, and another query on the connection still runs.
TEST_F(Queries, ParameterTypesRefused) {
    struct Case {
        std::function<void(db::TParam&)> Set;
        const char* Raised;
    };
    const Case Cases[] = {
        {[](db::TParam&) {}, "Parameter \"p\" has an Unknown data type"},
        {[](db::TParam& P) { P.SetAsBlob("xy"); }, "Datatype of parameter \"p\" not supported!"},
        {[](db::TParam& P) { P.SetAsMemo("xy"); }, "Datatype of parameter \"p\" not supported!"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Raised);
        std::unique_ptr<TCTLibEnhQuery> Q(NewQuery("select :p"));
        C.Set(*Q->Params()->Items(0));
        try {
            Q->Open();
            ADD_FAILURE();
        } catch (const rtl::EDatabaseError& E) {
            EXPECT_EQ(E.Message(), C.Raised);
        }
        EXPECT_FALSE(Q->Prepared());
        // The connection is free for the next statement.
        std::unique_ptr<TCTLibEnhQuery> Check(NewQuery("select 2"));
        Check->Open();
        EXPECT_EQ(Column1(*Check), Strings{"2"});
    }
}

class Procedures : public Queries {
protected:
    // p_out selects ids up to @a, sets @b to twice @a and @c to x followed by @a, adds 100 to @io,
    // and returns -@a. With @a = 2 and @io = 5 that gives rows 1 and 2, then 4, x2, 105 and status
    // -2.
    void SetUp() override {
        Queries::SetUp();
        Srv.Sql("create procedure p_out @a int, @b int output, @c varchar(20) output, @io int output as\n"
                "begin\n"
                "  select id from t where id <= @a order by id\n"
                "  select @b = @a * 2, @c = 'x' + convert(varchar(10), @a), @io = @io + 100\n"
                "  return -@a\n"
                "end");
    }
};

TEST_F(Procedures, ByLanguage) {
    TCTLibEnhQuery* Q = NewQuery("declare @b int, @c varchar(20), @io int\n"
                                 "select @io = 5\n"
                                 "exec p_out 2, @b output, @c output, @io output");
    // Each event fires once for the single procedure call.
    int Statuses = 0, Returned = 0;
    Q->OnReturnStatus = [&](rtl::TObject*) { ++Statuses; };
    Q->OnReturnParams = [&](rtl::TObject*) { ++Returned; };
    Q->Open();
    // The rows come first; once the status is read Next reports no more.
    EXPECT_EQ(Column1(*Q), (Strings{"1", "2"}));
    EXPECT_FALSE(Q->Next());
    EXPECT_TRUE(Q->ReturnStatusRead());
    EXPECT_EQ(Q->ReturnStatus(), -2);
    EXPECT_EQ(Statuses, 1);
    EXPECT_EQ(Returned, 1);
    // Output values come in the order @b, @c, @io, counted from 1; the varchar output reports the
    // type name char.
    ASSERT_EQ(Q->ReturnParamCount(), 3);
    EXPECT_EQ(Q->ReturnParamAsString(1), "4");
    EXPECT_EQ(Q->ReturnParamAsString(2), "x2");
    EXPECT_EQ(Q->ReturnParamAsString(3), "105");
    EXPECT_EQ(Q->ReturnParamTypeName(1), "int");
    EXPECT_EQ(Q->ReturnParamTypeName(2), "char");
}

// RowCount after a procedure is the count of the last result Client-Library
// gives: a select's rows, or, at the procedure's end, the count of its last
// statement that changed rows after its last select (a nested procedure's
// statements included); an end without such a statement leaves it. Before, each change counted on its
// own and the procedure's end gave its last change: after an update of 3 rows
// and a select of 2, RowCount was 3.
TEST_F(Procedures, RowCountIsTheCountOfTheLastResult) {
    // p_update_select changes 3 rows and then selects 2. p_select_changes selects 2, then changes
    // 3 and 1. p_changes only changes 3 and 1, and p_nested selects 1 before running p_changes.
    Srv.Sql("create procedure p_update_select as\n"
            "update t set name = name where id > 2\n"
            "select id from t where id <= 2 order by id");
    Srv.Sql("create procedure p_select_changes as\n"
            "select id from t where id <= 2 order by id\n"
            "update t set name = name where id > 2\n"
            "update t set name = name where id = 5");
    Srv.Sql("create procedure p_changes as\n"
            "update t set name = name where id > 2\n"
            "update t set name = name where id = 5");
    Srv.Sql("create procedure p_nested as\n"
            "select id from t where id = 1\n"
            "exec p_changes");
    struct Case {
        const char* Proc;
        Strings Ids;
        std::vector<int> Counts;   // RowCount at each AfterCommand
        int RowCount;
    };
    // For p_select_changes, Counts is 2 after the select, then 1, the count of its last update,
    // which stays the final RowCount.
    const Case Cases[] = {
        {"p_update_select", {"1", "2"}, {2, 2}, 2},
        {"p_select_changes", {"1", "2"}, {2, 1, 1}, 1},
        {"p_changes", {}, {1, 1}, 1},
        {"p_nested", {"1"}, {1, 1, 1}, 1},
    };
    for (const Case& C : Cases) {
        // Each procedure runs once as an exec language command and once by RPC, and both must give
        // the same counts.
        for (bool Rpc : {false, true}) {
            SCOPED_TRACE(std::string(C.Proc) + (Rpc ? " by RPC" : " by EXEC"));
            // the procedure by name, or a language command of the query's own kind
            TProcQuery* Q = new TProcQuery(Form.get());
            Q->SetDbName("dbMain");
            if (Rpc) {
                Q->SetCommandKind(qkProcedure);
                Q->SetProcName(C.Proc);
            } else {
                Q->SQL()->SetText(std::string("exec ") + C.Proc);
            }
            std::vector<int> Counts;
            // RowCount is sampled at each AfterCommand, so Counts shows how it moves through the
            // results.
            Q->AfterCommand = [&](rtl::TObject*) { Counts.push_back(Q->RowCount()); };
            Q->Open();
            EXPECT_EQ(Column1(*Q), C.Ids);
            EXPECT_TRUE(Q->ReturnStatusRead());
            EXPECT_EQ(Counts, C.Counts);
            EXPECT_EQ(Q->RowCount(), C.RowCount);
            delete Q;
        }
    }
}

// The call runs by RPC with @a = 3 and @io = 7. It gives rows 1, 2, 3 and status -3 in both
// ReturnStatus and the result parameter. @b becomes 6, @c x3 and @io 107, while the input @a keeps
// 3.
TEST_F(Procedures, ByRemoteProcedureCall) {
    TProcQuery* Q = new TProcQuery(Form.get());
    Q->SetDbName("dbMain");
    Q->SetCommandKind(qkProcedure);
    // Blanks around the name are dropped: the SQL text becomes p_out with a line break.
    Q->SetProcName(" p_out ");
    db::TParams* P = Q->Params();
    P->CreateParam(db::ftInteger, "@status", db::ptResult);
    P->CreateParam(db::ftInteger, "@a", db::ptInput)->SetAsInteger(3);
    P->CreateParam(db::ftInteger, "@b", db::ptOutput);
    P->CreateParam(db::ftString, "@c", db::ptOutput);
    // An input-output parameter gets its new value back.
    P->CreateParam(db::ftInteger, "@io", db::ptInputOutput)->SetAsInteger(7);
    Q->Open();
    EXPECT_EQ(Q->SQL()->Text(), "p_out\r\n");
    EXPECT_EQ(Column1(*Q), (Strings{"1", "2", "3"}));
    EXPECT_EQ(Q->ReturnStatus(), -3);
    EXPECT_EQ(P->ParamByName("@status")->AsInteger(), -3);
    EXPECT_EQ(P->ParamByName("@b")->AsInteger(), 6);
    EXPECT_EQ(P->ParamByName("@c")->AsString(), "x3");
    EXPECT_EQ(P->ParamByName("@io")->AsInteger(), 107);
    EXPECT_EQ(P->ParamByName("@a")->AsInteger(), 3);
}

// With @a = 1 there is one row and status -1. Under AbortOnNegStatus, the Next after that row
// reads the status and throws a silent EAbort; later calls answer false.
TEST_F(Procedures, NegativeStatusAborts) {
    TCTLibEnhQuery* Q = NewQuery("declare @b int, @c varchar(20), @io int exec p_out 1, @b output, @c output, @io output");
    Q->SetAbortOnNegStatus(true);
    Q->Open();
    EXPECT_TRUE(Q->Next());
    EXPECT_THROW(Q->Next(), rtl::EAbort);
    EXPECT_EQ(Q->ReturnStatus(), -1);
    EXPECT_FALSE(Q->Next());
}

// Each compute item reads name/column id/operator/type=value. The sum of ids 1 to 5 is 15 and the
// max is 5. The operators come from the CS_OP_ constants rather than being written as numbers.
TEST_F(Queries, ComputeRows) {
    TCTLibEnhQuery* Q = NewQuery("select id, name from t order by id compute sum(id), max(id)");
    Q->SetTrimResults(true);
    std::vector<Strings> Computes;
    Q->OnComputeRow = [&](rtl::TObject*) {
        Strings Row;
        for (int I = 1; I <= Q->ComputeColumnCount(); ++I)
            Row.push_back(Q->ComputeColumnName(I) + "/" + rtl::IntToStr(Q->ComputeColumnId(I)) + "/" +
                          rtl::IntToStr(Q->ComputeColumnOperator(I)) + "/" + Q->ComputeColumnTypeName(I) + "=" +
                          Q->ComputeAsString(I));
        Computes.push_back(Row);
    };
    Q->Open();
    EXPECT_EQ(Column1(*Q), (Strings{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Computes, (std::vector<Strings>{{"id/1/" + rtl::IntToStr(CS_OP_SUM) + "/int=15",
                                               "id/1/" + rtl::IntToStr(CS_OP_MAX) + "/int=5"}}));
}

TEST_F(Queries, MaxRows) {
    TCTLibEnhQuery* Q = NewQuery("select id from t order by id");
    Q->SetMaxRows(2);
    int Limits = 0;
    Strings Seen;
    Q->OnMaxRows = [&](rtl::TObject*) { ++Limits; };
    Q->OnResultRow = [&](rtl::TObject*) { Seen.push_back(Q->FieldAsString(1)); };
    Q->Open();
    EXPECT_TRUE(Q->Next());
    EXPECT_TRUE(Q->Next());
    // The third row fires the limit, is counted and passed on, yet Next says no.
    EXPECT_FALSE(Q->Next());
    EXPECT_EQ(Limits, 1);
    // OnResultRow saw the third row too, before Next answered no.
    EXPECT_EQ(Seen, (Strings{"1", "2", "3"}));
    EXPECT_FALSE(Q->Next());
    EXPECT_EQ(Limits, 1);
    // The rest is cancelled by the next run.
    Q->SetMaxRows(0);
    Q->Open();
    EXPECT_EQ(Column1(*Q).size(), 5u);
}

TEST_F(Queries, DescribeColumnsOfEveryType) {
    // An empty select over one column of each type; the cases follow the column order.
    Srv.Sql("create table every (c_char char(10) not null, c_varchar varchar(20) null, c_binary binary(4) null,\n"
            "  c_varbinary varbinary(600) null, c_text text null, c_image image null, c_tinyint tinyint not null,\n"
            "  c_smallint smallint null, c_int int not null, c_real real null, c_float float null, c_bit bit not null,\n"
            "  c_datetime datetime null, c_smalldatetime smalldatetime null, c_money money null,\n"
            "  c_smallmoney smallmoney null, c_numeric numeric(10,2) null, c_decimal decimal(18,4) not null)");
    struct Case {
        const char* Name;
        CS_INT Type;
        const char* TypeName;
        CS_INT MaxLength;
        CS_INT Precision;
        CS_INT Scale;
        bool Nullable;
    };
    // varchar reports CS_CHAR_TYPE and varbinary CS_BINARY_TYPE, each with its declared width.
    // Text and image report 32768, and numeric and decimal 35 with their precision and scale.
    const Case Cases[] = {
        {"c_char", CS_CHAR_TYPE, "char", 10, 0, 0, false},
        {"c_varchar", CS_CHAR_TYPE, "char", 20, 0, 0, true},
        {"c_binary", CS_BINARY_TYPE, "binary", 4, 0, 0, true},
        {"c_varbinary", CS_BINARY_TYPE, "binary", 600, 0, 0, true},
        {"c_text", CS_TEXT_TYPE, "text", 32768, 0, 0, true},
        {"c_image", CS_IMAGE_TYPE, "image", 32768, 0, 0, true},
        {"c_tinyint", CS_TINYINT_TYPE, "tinyint", 1, 0, 0, false},
        {"c_smallint", CS_SMALLINT_TYPE, "smallint", 2, 0, 0, true},
        {"c_int", CS_INT_TYPE, "int", 4, 0, 0, false},
        {"c_real", CS_REAL_TYPE, "real", 4, 0, 0, true},
        {"c_float", CS_FLOAT_TYPE, "float", 8, 0, 0, true},
        {"c_bit", CS_BIT_TYPE, "bit", 1, 0, 0, false},
        {"c_datetime", CS_DATETIME_TYPE, "datetime", 8, 0, 0, true},
        {"c_smalldatetime", CS_DATETIME4_TYPE, "smalldatetime", 4, 0, 0, true},
        {"c_money", CS_MONEY_TYPE, "money", 8, 0, 0, true},
        {"c_smallmoney", CS_MONEY4_TYPE, "smallmoney", 4, 0, 0, true},
        {"c_numeric", CS_NUMERIC_TYPE, "numeric", 35, 10, 2, true},
        {"c_decimal", CS_DECIMAL_TYPE, "decimal", 35, 18, 4, false},
    };
    Db->Connect();
    std::unique_ptr<TCTLibEnhQuery> Q(NewQuery("SELECT * FROM every WHERE 1 = 2"));
    // There is no Open: the columns come from DescribeColumns alone, and WHERE 1 = 2 means the
    // statement has no row.
    Q->DescribeColumns();
    // Described through a read-only cursor, which stays the query's way.
    EXPECT_TRUE(Q->IsCursor());
    EXPECT_TRUE(Q->ReadOnly());
    EXPECT_EQ(Q->CommandHandle(), nullptr);
    ASSERT_EQ(Q->ColumnCount(), static_cast<int>(std::size(Cases)));
    for (int I = 1; I <= Q->ColumnCount(); ++I) {
        const Case& C = Cases[I - 1];
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Q->ColumnName(I), C.Name);
        EXPECT_EQ(Q->ColumnNameLen(I), static_cast<CS_INT>(std::string(C.Name).size()));
        EXPECT_EQ(Q->ColumnType(I), C.Type);
        EXPECT_EQ(Q->ColumnTypeName(I), C.TypeName);
        EXPECT_EQ(Q->ColumnMaxLength(I), C.MaxLength);
        EXPECT_EQ(Q->ColumnPrecision(I), C.Precision);
        EXPECT_EQ(Q->ColumnScale(I), C.Scale);
        // Nullability is the CS_CANBENULL bit of the column status.
        EXPECT_EQ((Q->ColumnStatus(I) & CS_CANBENULL) != 0, C.Nullable);
    }
    // No wrap at 256: an index past the columns raises.
    EXPECT_THROW(Q->ColumnName(0), rtl::EListError);
    // 0 and 19 lie outside the 18 columns counted from 1.
    EXPECT_THROW(Q->ColumnName(19), rtl::EListError);
    EXPECT_THROW(Q->ColumnName(19 + 256), rtl::EListError);
}

TEST_F(Queries, ManyColumns) {
    std::string SQL = "select ";
    // 260 columns named c1 to c260, each holding its own number.
    for (int I = 1; I <= 260; ++I) SQL += (I > 1 ? ", " : "") + rtl::IntToStr(I) + " c" + rtl::IntToStr(I);
    Db->Connect();
    std::unique_ptr<TCTLibEnhQuery> Q(NewQuery(SQL));
    // Before any run a column accessor describes the statement itself.
    EXPECT_EQ(Q->ColumnName(257), "c257");
    EXPECT_TRUE(Q->IsCursor());
    EXPECT_TRUE(Q->ReadOnly());
    EXPECT_EQ(Q->ColumnName(1), "c1");
    // The count passes 256 without wrapping.
    EXPECT_EQ(Q->ColumnCount(), 260);
    Q->Open();
    ASSERT_TRUE(Q->Next());
    // Column 257 holds 257 after a real run as well.
    EXPECT_EQ(Q->FieldAsString(257), "257");
}

// The batch gives two result sets: ids 1 to 5, then names e and d. Everything is cancelled after
// two rows, and only Anywhere without EmulateASE still yields the second set. Each case gets its
// own database, db1 to db4, so its RDBMS and EmulateASE settings start fresh.
TEST_F(Queries, CancelInTheMiddleOfAResult) {
    struct Case {
        const char* Rdbms;
        bool EmulateASE;
        int CancelMode;
        Strings After;   // what Next yields after the cancel
    };
    const Case Cases[] = {
        {RdbmsSybase, false, 0, {}},
        {RdbmsSybase, true, 0, {}},
        {RdbmsAnywhere, true, 1, {}},
        // Without the emulation only the current result is cancelled.
        {RdbmsAnywhere, false, 1, {"e", "d"}},
    };
    int N = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Rdbms) + (C.EmulateASE ? " emulating" : ""));
        const std::string Name = "db" + rtl::IntToStr(++N);
        TCTLibDatabase* D = NewDatabase(Name, C.Rdbms);
        D->SetEmulateASE(C.EmulateASE);
        std::unique_ptr<TCTLibEnhQuery> Q(NewQuery("select id from t order by id\n"
                                                    "select name from t where id > 3 order by id desc"));
        Q->SetDbName(Name);
        Q->Open();
        // CancelMode is 0 for Sybase and 1 for Anywhere, with or without EmulateASE.
        EXPECT_EQ(Q->CancelMode(), C.CancelMode);
        ASSERT_TRUE(Q->Next());
        ASSERT_TRUE(Q->Next());
        Q->Cancel(CS_CANCEL_ALL);
        EXPECT_EQ(Column1(*Q), C.After);
        // The connection serves the next statement, of this query and of another.
        Q->SQL()->SetText("select count(*) from t");
        Q->Open();
        EXPECT_EQ(Column1(*Q), Strings{"5"});
        std::unique_ptr<TCTLibEnhQuery> Other(NewQuery("select max(id) from t"));
        Other->SetDbName(Name);
        Other->Open();
        EXPECT_EQ(Column1(*Other), Strings{"5"});
    }
}

// The query is freed with rows pending, for both RDBMS kinds, and the next query on the connection
// must still count five rows.
TEST_F(Queries, QueryFreedInTheMiddleOfAResult) {
    for (const char* Rdbms : {RdbmsSybase, RdbmsAnywhere}) {
        SCOPED_TRACE(Rdbms);
        Db->SetRdbms(Rdbms);
        auto* Q = NewQuery("select id from t select name from t");
        Q->Open();
        ASSERT_TRUE(Q->Next());
        delete Q;
        std::unique_ptr<TCTLibEnhQuery> Check(NewQuery("select count(*) from t"));
        Check->Open();
        EXPECT_EQ(Column1(*Check), Strings{"5"});
    }
}

// A fault at the statement gives each case one server error of the given number, severity 16. 4022
// and 7742 with NoRaise end Next quietly, 2601 raises Command failed even then, and 4022 without
// NoRaise raises the handler's text. OnDbError fires once every time.
TEST_F(Queries, MessagesThatEndTheLoopQuietly) {
    struct Case {
        int Number;
        bool NoRaise;
        const char* Raised;   // null: Next is False without an exception
    };
    const Case Cases[] = {
        {4022, true, nullptr},
        {7742, true, nullptr},
        {2601, true, "Command failed"},
        {4022, false, "Server   : TESTSRV\r\nMessage  : 4022\r\nSeverity : 16\r\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Number);
        TOwner Owner(nullptr);
        Owner.NoRaise = C.NoRaise;
        std::unique_ptr<TCTLibEnhQuery> Q(NewQuery("update t set name = name where id = 1", &Owner));
        // The log is cleared per case; a box is expected only in the NoRaise cases.
        ui::MessageBoxLog().clear();
        Db->Connect();
        srv::Fault F;
        F.Point = srv::FaultPoint::Statement;
        F.Msg.Number = C.Number;
        F.Msg.Severity = 16;
        F.Msg.Text = "Injected failure";
        // The server is opened anew just to inject the fault and later to clear it.
        Server()->InjectFault(F);
        int Errors = 0;
        Q->OnDbError = [&](rtl::TObject*) { ++Errors; };
        try {
            Q->Open();
            EXPECT_FALSE(Q->Next());
            EXPECT_EQ(C.Raised, nullptr);
        } catch (const rtl::EAbort&) {
            ADD_FAILURE() << "silent abort";
        } catch (const rtl::Exception& E) {
            ASSERT_NE(C.Raised, nullptr) << E.Message();
            // Only the prefix is compared, so whatever follows the heading may differ.
            EXPECT_EQ(E.Message().substr(0, std::string(C.Raised).size()), C.Raised);
        }
        // The fault is cleared before the checks, so none remains for the next case.
        Server()->ClearFaults();
        EXPECT_EQ(Errors, 1);
        EXPECT_EQ(Q->LastServerMsg().msgnumber, C.Number);
        // The owner takes the texts over.
        EXPECT_EQ(Owner.State.LastServerMsg.msgnumber, C.Number);
        EXPECT_EQ(Owner.State.LastErrorText, Q->LastErrorText());
        // Not raised, the error is shown instead.
        ASSERT_EQ(ui::MessageBoxLog().size(), C.NoRaise ? 1u : 0u);
        if (C.NoRaise) {
            EXPECT_EQ(ui::MessageBoxLog()[0].Caption, "CT-Library error");
        }
    }
}

TEST_F(Queries, ServerErrorsAndMessages) {
    // An error raises the handler's text; a PRINT is information, stored and shown.
    auto* Q = NewQuery("select * from nosuch");
    Q->SetName("qry");
    try {
        Q->Open();
        // The error may surface in Open or in Next; either way the raised text holds the 208 line.
        Q->Next();
        ADD_FAILURE();
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_NE(E.Message().find("Message  : 208"), std::string::npos) << E.Message();
    }
    Q->SQL()->SetText("print 'hello'\nselect 1");
    Q->Open();
    EXPECT_EQ(Column1(*Q), Strings{"1"});
    // A print is stored with the heading, with no number or severity, and is shown in one box.
    EXPECT_EQ(Q->LastMessageText(), "Server   : TESTSRV\r\nhello");
    ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(ui::MessageBoxLog()[0].Caption, "CT-Library message");
    // A query owned by the connection hands the texts to it.
    auto* Owned = new TCTLibEnhQuery(Db);
    Owned->SetDatabase(Db);
    Owned->SQL()->SetText("select * from nosuch");
    EXPECT_THROW(
        {
            Owned->Open();
            Owned->Next();
        },
        rtl::EDatabaseError);
    EXPECT_EQ(Db->Messages().LastServerMsg.msgnumber, 208);
    EXPECT_EQ(Db->Messages().LastErrorText, Owned->LastErrorText());
}

// Each case first runs successfully with an empty password, then disconnects and logs in with a
// wrong one. Without NoRaise, Open raises the login text. With NoRaise, Open returns 0 and a third
// box shows that text.
TEST_F(Queries, LoginFailureAtExecute) {
    Db->SetConnectError(false);
    struct Case {
        bool NoRaise;
        const char* Raised;
        int Boxes;   // beyond the login's own two
    };
    const Case Cases[] = {
        {false, "Cannot login to server 'TESTSRV'", 0},
        {true, nullptr, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.NoRaise);
        TOwner Owner(nullptr);
        Owner.NoRaise = C.NoRaise;
        std::unique_ptr<TCTLibEnhQuery> Q(NewQuery("select 1", &Owner));
        // The raise switch a failed login obeys is the one of the run before.
        Db->SetPassword("");
        Q->Open();
        EXPECT_EQ(Column1(*Q), Strings{"1"});
        Db->Disconnect();
        Db->SetPassword("wrong");
        ui::MessageBoxLog().clear();
        try {
            EXPECT_EQ(Q->Open(), 0);
            EXPECT_EQ(C.Raised, nullptr);
        } catch (const rtl::EDatabaseError& E) {
            ASSERT_NE(C.Raised, nullptr) << E.Message();
            EXPECT_EQ(E.Message(), C.Raised);
        }
        // Two boxes come from the login itself in both cases.
        ASSERT_EQ(static_cast<int>(ui::MessageBoxLog().size()), 2 + C.Boxes);
        if (C.Boxes) {
            EXPECT_EQ(ui::MessageBoxLog().back().Text, "Cannot login to server 'TESTSRV'");
            EXPECT_EQ(ui::MessageBoxLog().back().Caption, "CT-Library error");
        }
    }
}

TEST_F(Queries, WideBinaryValuesAreNotCut) {
    // A 600-byte value of A and a one-byte B, sorted by the second column.
    TCTLibEnhQuery* Q = NewQuery("select convert(varbinary(600), replicate('A', 600)), 1\n"
                                 "union all select convert(varbinary(600), 'B'), 2 order by 2");
    Q->Open();
    const Table Got = Rows(*Q);
    ASSERT_EQ(Got.size(), 2u);
    // Two hexadecimal digits a byte: 1,200 characters, more than 1,024.
    std::string Hex;
    for (int I = 0; I < 600; ++I) Hex += "41";
    EXPECT_EQ(Got[0][0], Hex);
    EXPECT_EQ(Got[1], (Strings{"42", "2"}));
}

TEST_F(Queries, LongTextIsBoundWhole) {
    // 5000 characters come back whole, while the column reports 32768 as its maximum length.
    Srv.Sql("create table lt (x text null)\ninsert lt values (replicate('x', 5000))");
    TCTLibEnhQuery* Q = NewQuery("select x from lt");
    Q->Open();
    ASSERT_TRUE(Q->Next());
    EXPECT_EQ(Q->FieldAsString(1), std::string(5000, 'x'));
    EXPECT_EQ(Q->ColumnMaxLength(1), 32768);
}

TEST_F(Queries, PrepareRefusedByTheServer) {
    // The server refuses selec. Open raises and leaves no prepare, no command handle and no
    // prepare handle, and the next statement on the same query still runs.
    TCTLibEnhQuery* Q = NewQuery("selec id from t where id = :id");
    Q->Params()->Items(0)->SetAsInteger(1);
    EXPECT_THROW(Q->Open(), rtl::EDatabaseError);
    EXPECT_FALSE(Q->Prepared());
    EXPECT_EQ(Q->CommandHandle(), nullptr);
    EXPECT_EQ(Q->PrepareHandle(), nullptr);
    Q->SQL()->SetText("select name from t where id = :id");
    Q->Params()->Items(0)->SetAsInteger(1);
    Q->Open();
    EXPECT_EQ(Column1(*Q), Strings{"a"});
}

TEST_F(Queries, TrimmedResults) {
    Srv.Sql("create table ch (c char(8), v varchar(8))\ninsert ch values ('ab', ' cd ')");
    TCTLibEnhQuery* Q = NewQuery("select c, v from ch");
    Q->Open();
    // Untrimmed, the char(8) value keeps its padding to eight characters and the varchar comes
    // back as " cd". Trimmed, blanks go from both ends.
    EXPECT_EQ(Rows(*Q), (Table{{"ab      ", " cd"}}));
    Q->SetTrimResults(true);
    Q->Open();
    EXPECT_EQ(Rows(*Q), (Table{{"ab", "cd"}}));
}

TEST_F(Queries, BaseComponentOwnerTakesTheTexts) {
    // A TCTLibBase owner receives the query's texts as a database owner does: the 208 record and
    // the same error text.
    TCTLibBase Lister(nullptr);
    auto* Q = new TCTLibEnhQuery(&Lister);
    Q->SetDbName("dbMain");
    Q->SQL()->SetText("select * from nosuch");
    EXPECT_THROW(
        {
            Q->Open();
            Q->Next();
        },
        rtl::EDatabaseError);
    EXPECT_EQ(Lister.Messages().LastServerMsg.msgnumber, 208);
    EXPECT_EQ(Lister.Messages().LastErrorText, Q->LastErrorText());
}

TEST_F(Queries, History) {
    Srv.Sql("create table h (n int, d datetime)\n"
            "insert h values (12345, '2024-05-06 07:08:09')\ninsert h values (-2147483647, '1999-12-31 23:59:59')");
    // Rows come in n descending: 12345 first, then -2147483647.
    TCTLibEnhQuery* Q = NewQuery("select n, d from h order by n desc");
    Q->SetKeepHistory(true);
    Q->Open();
    const Table Fetched = Rows(*Q);
    ASSERT_EQ(Fetched.size(), 2u);
    // Each field is as wide as the column's text: nothing is cut.
    for (int Row : {1, 0}) {
        SCOPED_TRACE(Row);
        // History rows count from 0 and are read back in reverse order, each restoring that row's
        // field values.
        ASSERT_TRUE(Q->ReadHistory(Row));
        EXPECT_EQ((Strings{Q->FieldAsString(1), Q->FieldAsString(2)}), Fetched[static_cast<std::size_t>(Row)]);
    }
    EXPECT_EQ(Fetched[0][0], "12345");
    EXPECT_EQ(Fetched[1][0], "-2147483647");
    // 2 is past the two rows kept.
    EXPECT_FALSE(Q->ReadHistory(2));
    // Each run starts a new history.
    Q->Open();
    // A new run empties the history until Next reads a row; after that only row 0 exists.
    EXPECT_FALSE(Q->ReadHistory(0));
    ASSERT_TRUE(Q->Next());
    EXPECT_TRUE(Q->ReadHistory(0));
    EXPECT_FALSE(Q->ReadHistory(1));
}

TEST_F(Queries, TextImageAndDateFormat) {
    Srv.Sql("create table ti (n int, r float, d datetime, x text null, b varbinary(4) null)\n"
            "insert ti values (42, 1.5, '2024-05-06 07:08:09', 'some text', 0x0102)\n"
            "insert ti values (7, 0, '2000-01-01', null, null)");
    TCTLibEnhQuery* Q = NewQuery("select n, r, d, x, b from ti order by n desc");
    // With TextImage on, a text column comes as its text and a binary one as raw bytes, not the
    // hex of WideBinaryValuesAreNotCut. A null text reads as empty.
    Q->SetTextImage(true);
    Q->Open();
    ASSERT_TRUE(Q->Next());
    EXPECT_EQ(Q->FieldAsString(1), "42");
    EXPECT_EQ(Q->FieldAsString(2), "1.5");
    EXPECT_EQ(Q->FieldAsString(4), "some text");
    EXPECT_EQ(Q->FieldAsString(5), std::string("\x01\x02", 2));
    EXPECT_EQ(Q->ColumnName(4), "x");
    ASSERT_TRUE(Q->Next());
    EXPECT_EQ(Q->FieldAsString(4), "");
    EXPECT_FALSE(Q->Next());

    Q->SetTextImage(false);
    // With TextImage off and PellamDtFmt on, datetimes come as rtl::DateTimeToStr texts.
    Q->SetPellamDtFmt(true);
    // Key 1 sorts last under n descending, after 42 and 7.
    Srv.Sql("insert ti values (1, 0, '1899-12-29 06:00:00.500', null, null)");
    Q->SQL()->SetText("select d from ti order by n desc");
    Q->Open();
    // A time before 1900 was counted back from its day: 1899-12-30 18:00.
    const Strings Expect{rtl::DateTimeToStr(At(2024, 5, 6, 7, 8, 9, 0)), rtl::DateTimeToStr(At(2000, 1, 1, 0, 0, 0, 0)),
                         rtl::DateTimeToStr(-1.25)};
    EXPECT_EQ(Column1(*Q), Expect);
    EXPECT_NE(Expect[2], rtl::DateTimeToStr(-0.75));   // 1899-12-29 06:00, not 12-30 18:00
}

// The query builds its own database from the lines: server name, user sa and no login prompt. On
// Open it connects, takes that database's name as DbName, and reuses it on the next Open.
TEST_F(Queries, AutomaticDatabase) {
    auto* Q = new TCTLibEnhQuery(Form.get());
    Q->SetAutoDb(true);
    rtl::TStringList Lines;
    Lines.Add("SERVERNAME=" + Srv.Name());
    Lines.Add("USERNAME=sa");
    Lines.Add("LOGINPROMPT=0");
    Q->SetAutoDbParams(&Lines);
    Q->SQL()->SetText("select 3");
    Q->Open();
    TCTLibDatabase* Auto = Q->AutoDatabase();
    ASSERT_NE(Auto, nullptr);
    EXPECT_EQ(Q->Database(), Auto);
    EXPECT_EQ(Q->DbName(), Auto->Name());
    EXPECT_TRUE(Auto->Connected());
    EXPECT_EQ(Column1(*Q), Strings{"3"});
    Q->Open();
    EXPECT_EQ(Q->AutoDatabase(), Auto);
    EXPECT_EQ(Column1(*Q), Strings{"3"});
    // Another query gets a database of its own.
    auto* Q2 = new TCTLibEnhQuery(Form.get());
    Q2->SetAutoDb(true);
    Q2->SetAutoDbParams(&Lines);
    Q2->SQL()->SetText("select 4");
    Q2->Open();
    // A second query with the same lines gets a separate database with its own name.
    EXPECT_NE(Q2->AutoDatabase(), Auto);
    EXPECT_NE(Q2->DbName(), Q->DbName());
    EXPECT_EQ(Column1(*Q2), Strings{"4"});
    const std::string Name = Q->DbName();
    delete Q;
    // Deleting the query removes its database, so the name no longer resolves.
    EXPECT_EQ(FindDatabase(Name), nullptr);
}

// The database is deleted while a row is pending. The query lets go of it and of its command,
// answers false, and can still be deleted.
TEST_F(Queries, DatabaseFreedBeforeTheQuery) {
    TCTLibDatabase* Other = NewDatabase("dbOther");
    auto* Q = NewQuery("select id from t");
    Q->SetDbName("dbOther");
    Q->Open();
    ASSERT_TRUE(Q->Next());
    delete Other;
    EXPECT_EQ(Q->Database(), nullptr);
    EXPECT_EQ(Q->CommandHandle(), nullptr);
    EXPECT_FALSE(Q->Next());
    delete Q;
}

TEST_F(Queries, CommandsOfADroppedConnectionAreForgotten) {
    auto* Q = NewQuery("select id from t order by id");
    Q->Open();
    ASSERT_TRUE(Q->Next());
    ASSERT_NE(Q->CommandHandle(), nullptr);
    Db->Disconnect();
    Db->Connect();   // drops the closed connection handle and its commands
    // The query went on cancelling and dropping handles that went with the
    // old connection (or, with the memory taken again, another's command).
    EXPECT_FALSE(Q->Next());
    EXPECT_EQ(Q->CommandHandle(), nullptr);
    // After the reconnect the query holds no command, and a new Open runs on the new connection.
    Q->Open();
    EXPECT_EQ(Column1(*Q), (Strings{"1", "2", "3", "4", "5"}));
}

TEST_F(Queries, BatchOfManyStatements) {
    // Each statement's end, and each empty row result, started the results
    // loop again by a call of its own: the stack ran out.
    std::string Batch;
    // No row has id 0, so the 6000 selects give empty results and only select 7 yields a row.
    for (int I = 0; I < 6000; ++I) Batch += "select id from t where id = 0\n";
    Batch += "select 7";
    auto* Q = NewQuery(Batch);
    Q->Open();
    EXPECT_EQ(Column1(*Q), (Strings{"7"}));
}

} // namespace
