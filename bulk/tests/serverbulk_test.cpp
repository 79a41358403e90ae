// The server-to-server bulk copy between two server directories (and two
// databases of one server): values of every kind, batches and events, the
// row window, the sameness rule, column counts, and rows the target refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bulk/serverbulk.h"
#include "bulk_fixture.h"
#include "core/texts.h"
#include "openclient/directory.h"
#include "rtl/sysutils.h"
#include "server/server.h"

using namespace tarnix;
using bulktest::ReadFile;
using bulktest::Rows;

namespace {

// Name under which the second server directory is created and registered; Dest passes it to Sql so
// that its statements run on that server and not on the base fixture's own.
const char* const kSecond = "TESTSRV2";

// Gives each test a source table "t" reached through "dbFile" on the base fixture's server and a
// target table "t" reached through "dbTarget" on the second server, with one server bulk copy
// component between them; tests fill both sides through Source and Dest, then call Run.
class ServerBulk : public bulktest::BulkTest {
protected:
    // The base SetUp runs first; every step below builds on its Server, Form and NewDatabase.
    void SetUp() override {
        BulkTest::SetUp();
        // A second server directory, named in the same server directory file.
        const std::string Dir = (std::filesystem::path(Server.Root()) / "server2").string();
        std::string Error;
        // An ASSERT here returns from SetUp, and gtest then skips the test body, so no test runs
        // against a half-built second server.
        ASSERT_TRUE(srv::Server::Create(Dir, kSecond, Error)) << Error;
        // The entry maps kSecond to Dir in the same server directory file the fixture's own server
        // uses, so a database component can name kSecond as its server. It is written only after
        // Create has succeeded.
        ASSERT_TRUE(oc::WriteLocalServer(Server.IniFile(), kSecond, Dir, Error)) << Error;
        // Kept so tests can move the target onto the source server or into another database with
        // SetServerName and SetDbName.
        Target = NewDatabase("dbTarget", kSecond);
        // Defaults shared by every test: table t from dbFile to table t in dbTarget, with refused
        // rows written to errors.txt. ErrorsBeforeAnyRowMoves restores these same properties
        // before each of its cases.
        Copy = new TCTLibServerBulk(Form.get());
        Copy->SetName("bulk_server");
        Copy->SetDbName("dbFile");
        Copy->SetTargetDbName("dbTarget");
        Copy->SetTableName("t");
        Copy->SetTargetTableName("t");
        Copy->SetErrorFile(File("errors.txt"));
    }
    Rows Source(const std::string& Text) { return Sql(Text); }
    Rows Dest(const std::string& Text) { return Sql(Text, kSecond); }
    // Yields "" when the copy ended without an error, otherwise the message text; tests compare or
    // search it.
    std::string Run() { return bulktest::RunCopy(*Copy); }
    // Both sides get the same layout, but only the source is filled. For example, N = 3 gives
    // (1,'n1'), (2,'n2') and (3,'n3'). All inserts go to the server as one batch of
    // newline-separated statements.
    void MakeNumbers(int N) {
        Source("create table t (id int not null, name varchar(10) null)");
        Dest("create table t (id int not null, name varchar(10) null)");
        std::string Insert;
        for (int I = 1; I <= N; ++I)
            Insert += "insert t values (" + std::to_string(I) + ", 'n" + std::to_string(I) + "')\n";
        Source(Insert);
    }

    TCTLibDatabase* Target = nullptr;
    TCTLibServerBulk* Copy = nullptr;
};

// Created the same way on both sides, so each column meets a target column of its own type. It
// covers fixed-length, variable-length and text columns.
const char* const kAllTypes =
    "create table t (i int not null, s smallint null, ti tinyint null, bt bit not null, r real null, "
    "f float null, m money null, sm smallmoney null, n numeric(12,2) null, d datetime null, "
    "sd smalldatetime null, c char(5) null, v varchar(30) null, b binary(4) null, vb varbinary(10) null, "
    "tx text null)";

// Both sides are read with the same query, and the expected rows come from the source itself, so
// the check does not rest on how the server formats values. isnull(..., 'NULL') makes NULLs
// visible as text.
TEST_F(ServerBulk, EveryKindOfValueArrivesIntact) {
    Source(kAllTypes);
    Dest(kAllTypes);
    // Rows 2 and 4 follow longer or non-null values: NULLs and short values
    // must not take the previous row's bytes.
    Source("insert t values (1, -32768, 0, 0, 1.5, -2.25, 922337203685477.5807, -214748.3648, 9999999999.99, "
           "'Dec 31 9999 11:59:59:996PM', 'Jan  1 1900 12:00AM', 'abc', 'some words', 0x01020304, 0x0102030405, "
           "'long text')\n"
           "insert t values (2, null, null, 1, null, null, null, null, null, null, null, null, null, null, null, "
           "null)\n"
           "insert t values (3, 32767, 255, 1, 0, 1e+100, -922337203685477.5808, 214748.3647, -9999999999.99, "
           "'Jan  1 1753 12:00:00:000AM', 'Jun  6 2079 11:59PM', 'abcde', 'a much longer text value', 0xff, "
           "0x0102030405060708, 'more text')\n"
           "insert t values (4, 1, 2, 0, 3, 4, 5, 6, 7, 'Jan  2 2000 1:02:03:000AM', 'Jan  2 2000 1:02AM', 'x', "
           "'y', 0x01, 0x0102, 'z')");
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(File("errors.txt")), "");
    EXPECT_EQ(Copy->RowsCopied(), 4);
    const std::string Select =
        "select i, isnull(convert(varchar(40), s), 'NULL'), isnull(convert(varchar(40), ti), 'NULL'), bt, "
        "isnull(convert(varchar(40), r), 'NULL'), isnull(convert(varchar(40), f), 'NULL'), "
        "isnull(convert(varchar(40), m), 'NULL'), isnull(convert(varchar(40), sm), 'NULL'), "
        "isnull(convert(varchar(40), n), 'NULL'), isnull(convert(varchar(40), d, 109), 'NULL'), "
        "isnull(convert(varchar(40), sd, 100), 'NULL'), isnull(c, 'NULL'), isnull(v, 'NULL'), "
        "isnull(convert(varchar(40), b), 'NULL'), isnull(convert(varchar(40), vb), 'NULL'), "
        "isnull(datalength(vb), -1), isnull(convert(varchar(40), tx), 'NULL') from t order by i";
    const Rows Expect = Source(Select);
    // Guards against an empty source, which would make an empty target compare equal.
    ASSERT_EQ(Expect.size(), 4u);
    EXPECT_EQ(Dest(Select), Expect);
    // Row 4 stores 0x0102 after row 3 stored eight bytes. A length of 2 shows that no bytes were
    // carried over from the earlier row.
    EXPECT_EQ(Dest("select datalength(vb) from t where i = 4"), (Rows{{"2"}}));
    EXPECT_EQ(Dest("select count(*) from t where i = 2 and s is null and v is null and vb is null and tx is null"),
              (Rows{{"1"}}));
}

TEST_F(ServerBulk, BatchesAndEventsFromBothSides) {
    MakeNumbers(250);
    // With 250 rows the boundaries fall after rows 100 and 200 only. Rows 201 to 250 end the copy
    // without a batch event, so the count is 4 and not 6.
    Copy->SetBatchSize(100);
    int Batches = 0, BeforeRows = 0, AfterRows = 0, BeforeCopy = 0, AfterCopy = 0;
    std::vector<int> CommittedAtBatch;
    Copy->OnBatch = [&](rtl::TObject*) {
        ++Batches;
        // RowsCopied read inside the handler is the count committed so far: both events at the
        // first boundary see 100.
        CommittedAtBatch.push_back(Copy->RowsCopied());
    };
    Copy->BeforeRow = [&](rtl::TObject*) { ++BeforeRows; };
    Copy->AfterRow = [&](rtl::TObject*) { ++AfterRows; };
    Copy->BeforeCopy = [&](rtl::TObject*) { ++BeforeCopy; };
    Copy->AfterCopy = [&](rtl::TObject*) { ++AfterCopy; };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Dest("select count(*), min(id), max(id) from t"), (Rows{{"250", "1", "250"}}));
    EXPECT_EQ(Copy->RowsCopied(), 250);
    EXPECT_EQ(Copy->RowsSent(), 250);
    // The target commits after rows 100 and 200; each boundary is seen from
    // both sides, and each row is handed on and then sent.
    EXPECT_EQ(Copy->BatchCount(), 4);
    EXPECT_EQ(Batches, 4);
    EXPECT_EQ(CommittedAtBatch, (std::vector<int>{100, 100, 200, 200}));
    // 250 rows, each reported twice, once when handed on and once when sent.
    EXPECT_EQ(BeforeRows, 500);
    EXPECT_EQ(AfterRows, 500);
    EXPECT_EQ(BeforeCopy, 1);
    EXPECT_EQ(AfterCopy, 1);
    EXPECT_FALSE(Copy->Copying());
}

// FirstRow and LastRow count from 1, and 0 leaves that end open. For example, {3, 10} copies rows
// 3 to 10, which is 8 rows, and {15, 0} copies rows 15 to 20, which is 6 rows. Ids equal row
// positions here, so min and max show the window.
TEST_F(ServerBulk, RowWindow) {
    struct WindowCase { unsigned First, Last; const char* Expect; };
    const WindowCase Cases[] = {
        {0, 0, "20,1,20"},
        {0, 10, "10,1,10"},
        {3, 10, "8,3,10"},
        {15, 0, "6,15,20"},
    };
    MakeNumbers(20);
    for (const WindowCase& C : Cases) {
        SCOPED_TRACE(C.Expect);
        // The target is emptied for each case because every case runs on the same tables and
        // component, and each case sets both window ends again.
        Dest("delete t");
        Copy->SetFirstRow(C.First);
        Copy->SetLastRow(C.Last);
        ASSERT_EQ(Run(), "");
        const Rows R = Dest("select count(*), min(id), max(id) from t");
        ASSERT_EQ(R.size(), 1u);
        EXPECT_EQ(R[0][0] + "," + R[0][1] + "," + R[0][2], C.Expect);
        // The component's count must agree with what the target actually holds.
        EXPECT_EQ(std::to_string(Copy->RowsCopied()), R[0][0]);
        // Before: a run that reached its last row counted as stopped.
        EXPECT_EQ(Copy->CopyEnd(), ceCompleted);
    }
}

TEST_F(ServerBulk, SameTableServerAndDatabaseIsRefused) {
    MakeNumbers(3);
    // Moving the target onto the source server makes source and target one table. That is refused
    // before any row moves, and the source keeps its 3 rows.
    Target->SetServerName(Server.Name());
    ASSERT_EQ(Run(), "bulk_server: Source and Target TableName may not be the same");
    EXPECT_EQ(Source("select count(*) from t"), (Rows{{"3"}}));
    // Letter case makes another name (the server then looks the table up).
    Copy->SetTargetTableName("T");
    // The names are compared with case, so "T" passes this check. The assertion only requires that
    // the run ends with some other result.
    EXPECT_NE(Run(), "bulk_server: Source and Target TableName may not be the same");
}

TEST_F(ServerBulk, SameTableNameInAnotherDatabaseOfTheSameServer) {
    MakeNumbers(5);
    Source("create database other");
    Source("use other\ncreate table t (id int not null, name varchar(10) null)");
    // The server and the table name are the same, but the database differs, so the copy is allowed
    // and the rows land in other..t.
    Target->SetServerName(Server.Name());
    Target->SetDbName("other");
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Source("select count(*) from other..t"), (Rows{{"5"}}));
}

// The target lacks the name column. The run ends with the column-count message, AfterCopy still
// fires, and no row is sent. A second run on the same component then succeeds once the table
// matches.
TEST_F(ServerBulk, TargetWithAColumnFewer) {
    MakeNumbers(3);
    Dest("drop table t");
    Dest("create table t (id int not null)");
    bool AfterCopy = false;
    Copy->AfterCopy = [&](rtl::TObject*) { AfterCopy = true; };
    EXPECT_EQ(Run(), std::string("bulk_server: ") + SColumnCountTables);
    EXPECT_TRUE(AfterCopy);
    EXPECT_EQ(Copy->RowsSent(), 0);
    EXPECT_EQ(Dest("select count(*) from t"), (Rows{{"0"}}));
    // Both connections are free again.
    Dest("drop table t");
    Dest("create table t (id int not null, name varchar(10) null)");
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Dest("select count(*) from t"), (Rows{{"3"}}));
}

// 'far too long' is 12 characters and the target column holds 5. With RaiseException off, row 2 is
// skipped, logged and reported to OnCopyError, while rows 1 and 3 are copied. rfind(..., 0) == 0
// means the file starts with that entry.
TEST_F(ServerBulk, ValueTooLongForTheTargetNamesTheRowThatFailed) {
    // Before: the entry named the next row, and the value would have been cut.
    Source("create table t (id int not null, name varchar(20) null)");
    Dest("create table t (id int not null, name varchar(5) null)");
    Source("insert t values (1, 'ok')\ninsert t values (2, 'far too long')\ninsert t values (3, 'fine')");
    Copy->SetRaiseException(false);
    std::vector<int> ErrorRows;
    Copy->OnCopyError = [&](rtl::TObject*, int, int, int Row, const std::string&) { ErrorRows.push_back(Row); };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ErrorRows, (std::vector<int>{2}));
    EXPECT_EQ(ReadFile(File("errors.txt")).rfind("Record 2 - Server Message : Msg 0, Level 0, State 0\r\n", 0), 0u)
        << ReadFile(File("errors.txt"));
    EXPECT_EQ(Dest("select id, name from t order by id"), (Rows{{"1", "ok"}, {"3", "fine"}}));
    EXPECT_EQ(Copy->RowsCopied(), 2);

    // With RaiseException (the application's setting here) it ends the run.
    Dest("delete t");
    Copy->SetRaiseException(true);
    const std::string Error = Run();
    // With RaiseException on, the returned message starts with the row 2 entry, and even row 1 is
    // not kept.
    EXPECT_EQ(Error.rfind("Record 2 - Server Message", 0), 0u) << Error;
    EXPECT_EQ(Dest("select count(*) from t"), (Rows{{"0"}}));
    EXPECT_EQ(Copy->RowsCopied(), 0);
}

// 6 rows in batches of 2, with id 4 already present under a unique index. Rows 1 and 2 commit. The
// batch holding 3 and 4 fails with error 2601, and even with RaiseException off the run stops
// there, so rows 5 and 6 never arrive.
TEST_F(ServerBulk, DuplicateKeyAtTheTargetEndsTheRun) {
    MakeNumbers(6);
    Dest("create unique index t_id on t (id)");
    Dest("insert t values (4, 'there')");
    Copy->SetBatchSize(2);
    Copy->SetRaiseException(false);
    const std::string Error = Run();
    EXPECT_NE(Error.find("Message  : 2601"), std::string::npos) << Error;
    // The batch of rows 3 and 4 is refused whole and not counted.
    EXPECT_EQ(Dest("select id from t order by id"), (Rows{{"1"}, {"2"}, {"4"}}));
    EXPECT_EQ(Copy->RowsCopied(), 2);
    // The error file names the refused row (it stayed empty before).
    EXPECT_EQ(ReadFile(File("errors.txt")).rfind("Record 4 - Server Message : Msg 2601, Level ", 0), 0u)
        << ReadFile(File("errors.txt"));
}

TEST_F(ServerBulk, CountersStartAgainAtEachRun) {
    // Before: a failing run after a good one still showed the good run's count.
    MakeNumbers(5);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Copy->RowsCopied(), 5);
    Dest("create unique index t_id on t (id)");
    // The unique index now meets ids 1 to 5 already in the target, so this run fails, and both
    // counters must read 0.
    EXPECT_NE(Run(), "");
    EXPECT_EQ(Copy->RowsCopied(), 0);
    EXPECT_EQ(Copy->RowsSent(), 0);
    // Also when the run fails before it opens anything.
    Dest("drop index t.t_id");
    Dest("delete t");
    ASSERT_EQ(Run(), "");
    ASSERT_EQ(Copy->RowsCopied(), 5);
    Copy->SetTargetTableName("");
    // An empty target table name fails before anything opens, and the count still starts again at
    // 0.
    EXPECT_NE(Run(), "");
    EXPECT_EQ(Copy->RowsCopied(), 0);
}

TEST_F(ServerBulk, StopFromAfterRow) {
    MakeNumbers(10);
    Copy->AfterRow = [&](rtl::TObject*) {
        // Stopping once the fourth row is sent leaves rows 1 to 4 committed, and the run returns
        // no error.
        if (Copy->RowsSent() == 4) Copy->Stop();
    };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Dest("select count(*) from t"), (Rows{{"4"}}));
    EXPECT_EQ(Copy->RowsCopied(), 4);
}

TEST_F(ServerBulk, StopFromBeforeCopyMovesNoRow) {
    // Before: copying was set again after BeforeCopy and every row was copied.
    MakeNumbers(5);
    // Stopping in BeforeCopy ends the run without an error and without moving a row.
    Copy->BeforeCopy = [&](rtl::TObject*) { Copy->Stop(); };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Dest("select count(*) from t"), (Rows{{"0"}}));
    EXPECT_EQ(Copy->RowsCopied(), 0);
}

TEST_F(ServerBulk, ARowAfterTheWindowIsNeverRead) {
    // Before: the row after LastRow was fetched; one the library could not
    // hand over failed the run and cancelled the rows of the window.
    Source("create table t (id int not null, x text null)");
    Dest("create table t (id int not null, x text null)");
    // Row 3 holds 40000 characters of text. With LastRow 2 the run succeeds and the error file
    // stays empty.
    Source("insert t values (1, 'a')\ninsert t values (2, 'b')\ninsert t values (3, '" + std::string(40000, 'z') + "')");
    Copy->SetLastRow(2);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Dest("select id, convert(varchar(5), x) from t order by id"), (Rows{{"1", "a"}, {"2", "b"}}));
    EXPECT_EQ(Copy->RowsCopied(), 2);
    EXPECT_EQ(ReadFile(File("errors.txt")), "");
}

TEST_F(ServerBulk, ErrorsBeforeAnyRowMoves) {
    MakeNumbers(2);
    struct ErrorCase { const char* Name; std::function<void()> Arrange; std::string Error; };
    const std::vector<ErrorCase> Cases = {
        {"no source table", [&] { Copy->SetTableName(""); }, "bulk_server: Missing TableName property"},
        {"no target table", [&] { Copy->SetTargetTableName(" "); }, "bulk_server: No target TableName specified"},
        {"no target connection", [&] { Copy->SetTargetDbName(""); }, "bulk_server: Database or DbName required"},
        {"unknown target connection", [&] { Copy->SetTargetDbName("nosuch"); },
         "bulk_server: Could not find CTLibDatabase component named 'nosuch'"},
        {"unknown target table", [&] { Copy->SetTargetTableName("nosuch"); }, "Message  : 208"},
        {"unwritable error file", [&] { Copy->SetErrorFile(File("nodir/e.txt")); },
         "Error Accessing File '" + File("nodir/e.txt") + "'"},
    };
    // Each case restores the five properties and then breaks one. The run must fail with that
    // case's message, leave the target empty and leave Running false. A blank target name counts
    // as missing, and an unknown target table surfaces server message 208.
    for (const ErrorCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Copy->SetTableName("t");
        Copy->SetTargetTableName("t");
        Copy->SetTargetDbName("dbTarget");
        Copy->SetErrorFile(File("errors.txt"));
        C.Arrange();
        const std::string Error = Run();
        EXPECT_NE(Error.find(C.Error), std::string::npos) << Error;
        EXPECT_EQ(Dest("select count(*) from t"), (Rows{{"0"}}));
        EXPECT_FALSE(Copy->Running());
    }
}

} // namespace

namespace {

// The target swaps the column types: int becomes varchar(12) and varchar becomes int. Row 2's 'x'
// cannot become an int, so it is logged with the value, the column and the type, then skipped. Row
// 3's NULL code stays NULL.
TEST_F(ServerBulk, ColumnsOfAnotherTypeAreConverted) {
    // Before: the int's bytes went into the varchar as they were; and the
    // entry of a value that does not convert named no value.
    Source("create table t (id int not null, amount int null, code varchar(10) null)");
    Dest("create table t (id int not null, amount varchar(12) null, code int null)");
    Source("insert t values (1, 42, '7')\ninsert t values (2, null, 'x')\ninsert t values (3, -5, null)");
    Copy->SetRaiseException(false);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Dest("select id, isnull(amount, 'NULL'), isnull(convert(varchar(12), code), 'NULL') from t order by id"),
              (Rows{{"1", "42", "7"}, {"3", "-5", "NULL"}}));
    EXPECT_EQ(ReadFile(File("errors.txt")),
              "Record 2 - Error converting \"x\", column \"code\", to type \"int\r\n\r\n");
}

} // namespace
