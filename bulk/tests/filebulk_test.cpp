// The file bulk copy against the embedded server: In and Out of every column
// type, the row window and batches, bad lines, refused rows and batches,
// Stop, line ends, and the run's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bulk/filebulk.h"
#include "bulk_fixture.h"
#include "core/exceptions.h"
#include "core/texts.h"
#include "openclient/messages.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using bulktest::ReadFile;
using bulktest::Rows;
using bulktest::WriteFile;

namespace {

class FileBulk : public bulktest::BulkTest {
protected:
    void SetUp() override {
        BulkTest::SetUp();
        Sql("create table k (id int not null, name varchar(10) null)");
        Sql("create unique index k_id on k (id)");
        Bulk = new TCTLibBulk(Form.get());
        Bulk->SetName("bulk_file");
        Bulk->SetDbName("dbFile");
        Bulk->SetTableName("k");
        Bulk->SetErrorFile(File("errors.txt"));
        Bulk->SetDataFile(File("data.txt"));
        Bulk->SetDirection(bdIn);
        Bulk->SetRaiseException(false);
    }
    Rows Table() { return Sql("select id, isnull(name, 'NULL') from k order by id"); }
    std::string ErrorFileText() { return ReadFile(File("errors.txt")); }
    std::string Run() { return bulktest::RunCopy(*Bulk); }
    // Copies Table out to the data file, empties it and copies the file back
    // in; returns what the file held.
    std::string OutAndBackIn(const std::string& Table) {
        Bulk->SetTableName(Table);
        Bulk->SetDirection(bdOut);
        EXPECT_EQ(Run(), "");
        Sql("delete " + Table);
        Bulk->SetDirection(bdIn);
        EXPECT_EQ(Run(), "");
        return ReadFile(File("data.txt"));
    }
    // The next batch commit is refused with an error.
    void RefuseNextCommit() {
        srv::Fault F;
        F.Point = srv::FaultPoint::Commit;
        F.Msg.Number = 1105;
        F.Msg.Severity = 17;
        F.Msg.Text = "Can't allocate space for the batch.";
        Embedded()->InjectFault(F);
    }
    // Ids 1..N, one line each.
    static std::string Lines(int N) {
        std::string S;
        for (int I = 1; I <= N; ++I) S += std::to_string(I) + "\tn" + std::to_string(I) + "\r\n";
        return S;
    }

    // Copies table W out with the format and terminator; the rows reported
    // as holding a separator (their number less one: the table's ids from 0).
    std::vector<int> OutOfW(TFormat Format, const char* Terminator) {
        Bulk->SetTableName("w");
        Bulk->SetDirection(bdOut);
        Bulk->SetFormat(Format);
        Bulk->SetFieldTerminator(Terminator);
        std::vector<int> Reported;
        Bulk->OnConvertError = [&](rtl::TObject*, int, int, int, const std::string&, const std::string& Msg) {
            Reported.push_back(std::stoi(Msg.substr(7)) - 1);
        };
        EXPECT_EQ(Run(), "");
        Bulk->OnConvertError = nullptr;
        return Reported;
    }

    TCTLibBulk* Bulk = nullptr;
};

// A format, its terminator, and the bytes a value written with them may not hold.
struct OutTerminators {
    TFormat Format;
    const char* Terminator;
    const char* Separators;
};

// ---- Every column type --------------------------------------------------------------

const char* const kAllTypes =
    "create table %s (i int not null, s smallint null, t tinyint null, bt bit not null, r real null, "
    "f float null, m money null, sm smallmoney null, n numeric(12,2) null, d datetime null, "
    "sd smalldatetime null, c char(5) null, v varchar(30) null, b binary(4) null, vb varbinary(10) null, "
    "tx text null, bg bigint null)";

std::string AllTypes(const char* Name) { return rtl::Format(kAllTypes, {std::string(Name)}); }

// Rows of every type at its limits; row 3: every nullable column NULL (empty fields).
const char* const kAllTypesLines =
    "1\t-32768\t0\t0\t1.5\t-2.25\t922337203685477.5807\t-214748.3648\t9999999999.99\t"
    "Dec 31 9999 11:59:59:996PM\tJan  1 1900 12:00AM\tabc\tsome words\t0x01020304\t0x0102030405\tlong text\t"
    "-9223372036854775808\r\n"
    "2\t32767\t255\t1\t0\t1e+100\t-922337203685477.5808\t214748.3647\t-9999999999.99\t"
    "Jan  1 1753 12:00:00:000AM\tJun  6 2079 11:59PM\tabcde\tx\t0xff\t0x0102\t\t9223372036854775807\r\n"
    "3\t\t\t1\t\t\t\t\t\t\t\t\t\t\t\t\t\r\n";

TEST_F(FileBulk, EveryColumnTypeGoesOutAndBackInUnchanged) {
    Sql(AllTypes("a"));
    Sql(AllTypes("a2"));
    // Row 3: every nullable column NULL (empty fields).
    WriteFile(File("data.txt"), kAllTypesLines);
    Bulk->SetTableName("a");
    ASSERT_EQ(Run(), "");
    ASSERT_EQ(ErrorFileText(), "");
    EXPECT_EQ(Bulk->RowsCopied(), 3);
    EXPECT_EQ(Sql("select count(*) from a where s is null and t is null and r is null and f is null and m is null "
                  "and sm is null and n is null and d is null and sd is null and c is null and v is null "
                  "and b is null and vb is null and tx is null and bg is null"),
              (Rows{{"1"}}));

    Bulk->SetDirection(bdOut);
    Bulk->SetDataFile(File("out1.txt"));
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Bulk->RowsCopied(), 3);
    const std::string Out1 = ReadFile(File("out1.txt"));
    const std::string Expect =
        "1\t-32768\t0\t0\t1.5\t-2.25\t922337203685477.5807\t-214748.3648\t9999999999.99\t"
        "Dec 31 9999 11:59:59:997PM\tJan  1 1900 12:00AM\tabc  \tsome words\t01020304\t0102030405\tlong text\t"
        "-9223372036854775808\r\n"
        "2\t32767\t255\t1\t0\t1e+100\t-922337203685477.5808\t214748.3647\t-9999999999.99\t"
        "Jan  1 1753 12:00:00:000AM\tJun  6 2079 11:59PM\tabcde\tx\tFF000000\t0102\t\t9223372036854775807\r\n"
        "3\t\t\t1\t\t\t\t\t\t\t\t\t\t\t\t\t\r\n";
    EXPECT_EQ(Out1, Expect);

    // What went out comes back in the same, and out again identical.
    Bulk->SetDirection(bdIn);
    Bulk->SetTableName("a2");
    Bulk->SetDataFile(File("out1.txt"));
    ASSERT_EQ(Run(), "");
    ASSERT_EQ(ErrorFileText(), "");
    Bulk->SetDirection(bdOut);
    Bulk->SetDataFile(File("out2.txt"));
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(File("out2.txt")), Out1);
}

TEST_F(FileBulk, NullAndEmptyStringInBothDirections) {
    // Out writes NULL as an empty field; In sends an empty field as NULL. In
    // character mode an empty string cannot be told from NULL (the server
    // keeps '' and ' ' alike), so it too comes back as NULL; blanks inside or
    // before a value are data and stay.
    Sql("insert k values (1, null)\ninsert k values (2, '')\ninsert k values (3, ' a')\ninsert k values (4, 'x')");
    EXPECT_EQ(OutAndBackIn("k"), "1\t\r\n2\t\r\n3\t a\r\n4\tx\r\n");
    EXPECT_EQ(Table(), (Rows{{"1", "NULL"}, {"2", "NULL"}, {"3", " a"}, {"4", "x"}}));
}

TEST_F(FileBulk, ShortVarbinaryAfterALongOneKeepsItsLength) {
    // Before: the short value went out with the tail of the long one behind it.
    Sql("create table vb (id int not null, v varbinary(10) null)");
    Sql("insert vb values (1, 0x0102030405)\ninsert vb values (2, 0x0102)\ninsert vb values (3, null)");
    EXPECT_EQ(OutAndBackIn("vb"), "1\t0102030405\r\n2\t0102\r\n3\t\r\n");
    EXPECT_EQ(Sql("select id, datalength(v) from vb where v is not null order by id"), (Rows{{"1", "5"}, {"2", "2"}}));
    EXPECT_EQ(Sql("select count(*) from vb where id = 2 and v = 0x0102"), (Rows{{"1"}}));
    EXPECT_EQ(Sql("select count(*) from vb where v is null"), (Rows{{"1"}}));
}

TEST_F(FileBulk, LongValuesGoOutWholeAndTooLongOnesAreReported) {
    // Wider than the old 1024-byte conversion buffer.
    Sql("create table w (id int not null, c varchar(1500) null, b varbinary(600) null)");
    const std::string Long(1500, 'q');
    Sql("insert w values (1, '" + Long + "', 0x" + std::string(1200, 'a') + ")");
    Bulk->SetTableName("w");
    Bulk->SetDirection(bdOut);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(File("data.txt")), "1\t" + Long + "\t" + std::string(1200, 'A') + "\r\n");
    EXPECT_EQ(Bulk->RowsCopied(), 1);

    // In: a value longer than its column is never cut: the row is reported.
    Bulk->SetTableName("k");
    Bulk->SetDirection(bdIn);
    WriteFile(File("data.txt"), "1\tfits\r\n2\televen char\r\n3\tok\r\n");
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Table(), (Rows{{"1", "fits"}, {"3", "ok"}}));
    EXPECT_EQ(ErrorFileText(),
              "Record 2 - Error converting \"eleven char\", column \"name\", to type \"char\r\n\r\n");
}

// ---- Row window and batches ------------------------------------------------------------------

struct WindowCase {
    unsigned First, Last, Batch;
    std::vector<std::string> Ids;   // in the table afterwards
    int Batches;                    // OnBatch calls
    int Commits;                    // rows committed when each OnBatch fired, joined
};

TEST_F(FileBulk, RowWindowAndBatches) {
    const WindowCase Cases[] = {
        {0, 0, 0, {"1", "2", "3", "4", "5"}, 0, 0},
        {5, 0, 0, {"5"}, 0, 0},
        {2, 4, 0, {"2", "3", "4"}, 0, 0},
        {0, 3, 0, {"1", "2", "3"}, 0, 0},          // row 4 ends the copy, nothing sent for it
        {0, 0, 2, {"1", "2", "3", "4", "5"}, 2, 24},   // commits after rows 2 and 4
        {2, 0, 2, {"2", "3", "4", "5"}, 2, 24},
        {0, 4, 3, {"1", "2", "3", "4"}, 1, 3},
        {6, 0, 1, {}, 0, 0},
    };
    WriteFile(File("data.txt"), Lines(5));
    for (const WindowCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.First) + "/" + std::to_string(C.Last) + "/" + std::to_string(C.Batch));
        Sql("delete k");
        Bulk->SetFirstRow(C.First);
        Bulk->SetLastRow(C.Last);
        Bulk->SetBatchSize(C.Batch);
        int Batches = 0;
        std::string Commits;
        Bulk->OnBatch = [&](rtl::TObject*) {
            ++Batches;
            Commits += std::to_string(Bulk->RowsCopied());
        };
        const int BatchCountBefore = Bulk->BatchCount();
        ASSERT_EQ(Run(), "");
        Rows Expect;
        for (const auto& Id : C.Ids) Expect.push_back({Id});
        EXPECT_EQ(Sql("select id from k order by id"), Expect);
        EXPECT_EQ(Bulk->RowsCopied(), static_cast<int>(C.Ids.size()));
        EXPECT_EQ(Bulk->RowsSent(), static_cast<int>(C.Ids.size()));
        EXPECT_EQ(Batches, C.Batches);
        EXPECT_EQ(Commits, C.Commits ? std::to_string(C.Commits) : "");
        // The batch count runs on over runs.
        EXPECT_EQ(Bulk->BatchCount(), BatchCountBefore + C.Batches);
    }
}

TEST_F(FileBulk, ACopyThatReachesItsLastRowHasCompletedEitherWay) {
    // Before: Out ended its window by stopping itself, and the run counted as
    // stopped ("Copy stopped. 3 rows copied") though nobody pressed Stop.
    struct EndCase {
        TBulkDirection Direction;
        unsigned Last;
        int Copied;
    };
    const EndCase Cases[] = {{bdIn, 3, 3}, {bdOut, 3, 3}, {bdIn, 0, 5}, {bdOut, 0, 5}, {bdOut, 5, 5}, {bdOut, 9, 5}};
    TCopyEnd AtAfterCopy = ceNone;
    Bulk->AfterCopy = [&](rtl::TObject*) { AtAfterCopy = Bulk->CopyEnd(); };
    for (const EndCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Direction) + "/" + std::to_string(C.Last));
        Sql("delete k");
        WriteFile(File("data.txt"), Lines(5));
        if (C.Direction == bdOut)
            for (int I = 1; I <= 5; ++I) Sql("insert k values (" + std::to_string(I) + ", 'n" + std::to_string(I) + "')");
        Bulk->SetDirection(C.Direction);
        Bulk->SetLastRow(C.Last);
        AtAfterCopy = ceNone;
        ASSERT_EQ(Run(), "");
        EXPECT_EQ(AtAfterCopy, ceCompleted);
        EXPECT_EQ(Bulk->RowsCopied(), C.Copied);
        if (C.Direction == bdOut) EXPECT_EQ(ReadFile(File("data.txt")), Lines(C.Copied));
    }
    // The user's Stop is still a stop.
    Bulk->SetLastRow(3);
    Bulk->AfterRow = [&](rtl::TObject*) {
        if (Bulk->RowsSent() == 1) Bulk->Stop();
    };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(AtAfterCopy, ceStopped);
}

TEST_F(FileBulk, NothingAfterTheWindowIsReadOrReported) {
    // Before: the trailer line after LastRow was split, reported, and with
    // RaiseException failed the run and cancelled the rows of the window.
    WriteFile(File("data.txt"), "1\ta\r\n2\tb\r\nEND\r\n");
    Bulk->SetLastRow(2);
    Bulk->SetRaiseException(true);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Table(), (Rows{{"1", "a"}, {"2", "b"}}));
    EXPECT_EQ(Bulk->RowsCopied(), 2);
    EXPECT_EQ(Bulk->LinesRead(), 2);
    EXPECT_EQ(ErrorFileText(), "");
}

TEST_F(FileBulk, EmptyLinesCountAsRowsBadLinesDoNot) {
    // Line 2 is empty (row 2), line 3 does not split (no row), line 4 is row 3.
    WriteFile(File("data.txt"), "1\ta\r\n\r\n2\r\n3\tc\r\n4\td\r\n");
    Bulk->SetFirstRow(3);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Table(), (Rows{{"3", "c"}, {"4", "d"}}));
    EXPECT_EQ(Bulk->LinesRead(), 5);
    EXPECT_EQ(Bulk->RowNumber(), 5);
}

// ---- Bad lines ----------------------------------------------------------------------------------

struct SplitCase {
    TFormat Format;
    const char* Terminator;
    const char* Line;
    std::vector<std::string> Fields;   // empty: a mismatch
};

TEST_F(FileBulk, SplittingByFormat) {
    Sql("create table three (a varchar(5) null, b varchar(5) null, c varchar(5) null)");
    const SplitCase Cases[] = {
        {bcCharacter, "|", "x\ty\tz", {"x", "y", "z"}},          // Character always splits on TAB
        {bcCharacter, "|", "x|y|z", {}},
        {bcNone, "||", "x||y||z", {"x", "y", "z"}},
        {bcNone, "||", "x||y", {}},
        {bcNone, "||", "x||y||z||w", {}},
        {bcNone, "||", "||||", {"", "", ""}},
        {bcNone, "", "x", {}},                                    // an empty terminator is never found
    };
    Bulk->SetTableName("three");
    for (const SplitCase& C : Cases) {
        SCOPED_TRACE(C.Line);
        Sql("delete three");
        WriteFile(File("data.txt"), std::string(C.Line) + "\r\n");
        Bulk->SetFormat(C.Format);
        Bulk->SetFieldTerminator(C.Terminator);
        std::vector<std::string> Mismatch;
        Bulk->OnColumnMisMatch = [&](rtl::TObject*, int Row, const std::string& Msg) {
            Mismatch.push_back(std::to_string(Row) + ":" + Msg);
        };
        ASSERT_EQ(Run(), "");
        if (C.Fields.empty()) {
            EXPECT_EQ(Mismatch, (std::vector<std::string>{
                                    "1:Record 1 - Number of columns in target and source table/file does not match"}));
            EXPECT_EQ(Sql("select count(*) from three"), (Rows{{"0"}}));
        } else {
            EXPECT_TRUE(Mismatch.empty());
            Rows Expect{{}};
            for (const auto& F : C.Fields) Expect[0].push_back(F.empty() ? "NULL" : F);
            EXPECT_EQ(Sql("select isnull(a, 'NULL'), isnull(b, 'NULL'), isnull(c, 'NULL') from three"), Expect);
        }
    }
}

TEST_F(FileBulk, RowTerminatorOfFormatNoneBothWays) {
    // Before: None always wrote and read CR LF; Out with "|" wrote CR LF, and
    // In of a "|"-ended file refused record 1 and copied nothing.
    struct TermCase {
        TFormat Format;
        const char* Field;
        const char* Row;
        const char* File;   // what Out writes, and In reads back
    };
    const TermCase Cases[] = {
        {bcNone, ",", "|", "1,a|2,b c|3,|"},
        {bcNone, ",", "", "1,a\r\n2,b c\r\n3,\r\n"},   // none typed: CR LF
        {bcNone, "::", "#|", "1::a#|2::b c#|3::#|"},
        {bcNone, "|", "\r\n", "1|a\r\n2|b c\r\n3|\r\n"},
        {bcCharacter, "|", "|", "1\ta\r\n2\tb c\r\n3\t\r\n"},   // Character keeps TAB and CR LF
    };
    const Rows Original{{"1", "a"}, {"2", "b c"}, {"3", "NULL"}};
    for (const TermCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Field) + " " + C.Row);
        Sql("delete k");
        Sql("insert k values (1, 'a')\ninsert k values (2, 'b c')\ninsert k values (3, null)");
        Bulk->SetFormat(C.Format);
        Bulk->SetFieldTerminator(C.Field);
        Bulk->SetRowTerminator(C.Row);
        EXPECT_EQ(OutAndBackIn("k"), C.File);
        EXPECT_EQ(Table(), Original);
        EXPECT_EQ(Bulk->RowsCopied(), 3);
        EXPECT_EQ(ErrorFileText(), "");
    }

    // A file kept by hand with one record a line reads the same.
    Sql("delete k");
    WriteFile(File("data.txt"), "1,a|\r\n2,b c|\r\n3,|\r\n");
    Bulk->SetFormat(bcNone);
    Bulk->SetFieldTerminator(",");
    Bulk->SetRowTerminator("|");
    Bulk->SetDirection(bdIn);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Table(), Original);

    // Out: a value holding the row terminator would read back as two rows:
    // it is reported and its row neither written nor counted.
    Sql("insert k values (4, 'x|y')");
    std::vector<std::string> Reported;
    Bulk->OnConvertError = [&](rtl::TObject*, int, int, int, const std::string&, const std::string& Msg) {
        Reported.push_back(Msg);
    };
    Bulk->SetDirection(bdOut);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(File("data.txt")), "1,a|2,b c|3,|");
    EXPECT_EQ(Bulk->RowsCopied(), 3);
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_EQ(Reported[0].rfind("Record 4 - ", 0), 0u) << Reported[0];
}

TEST_F(FileBulk, LinesWithTooFewOrTooManyFields) {
    WriteFile(File("data.txt"), "1\ta\r\n2\r\n3\tc\textra\r\n4\td\r\n");
    std::vector<std::string> CopyErrors;
    Bulk->OnCopyError = [&](rtl::TObject*, int Batch, int Column, int Row, const std::string& Value) {
        CopyErrors.push_back(std::to_string(Batch) + "," + std::to_string(Column) + "," + std::to_string(Row) + ":" +
                             Value);
    };
    // Without RaiseException each bad line costs only itself.
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Table(), (Rows{{"1", "a"}, {"4", "d"}}));
    EXPECT_EQ(Bulk->RowsCopied(), 2);
    const std::string Msg = SColumnCountTableFile;
    EXPECT_EQ(ErrorFileText(), "Record 2 - " + Msg + "\r\n\r\nRecord 3 - " + Msg + "\r\n\r\n");
    EXPECT_EQ(CopyErrors, (std::vector<std::string>{"1,-1,2:Record 2 - " + Msg, "1,-1,3:Record 3 - " + Msg}));

    // With it the first bad line ends the run; the open batch is cancelled
    // and nothing of it is counted.
    Sql("delete k");
    Bulk->SetRaiseException(true);
    bool AfterCopy = false;
    Bulk->AfterCopy = [&](rtl::TObject*) { AfterCopy = true; };
    EXPECT_EQ(Run(), "Record 2 - " + Msg);
    EXPECT_TRUE(AfterCopy);
    EXPECT_EQ(Sql("select count(*) from k"), (Rows{{"0"}}));
    EXPECT_EQ(Bulk->RowsCopied(), 0);
    EXPECT_EQ(ErrorFileText(), "Record 2 - " + Msg + "\r\n\r\n");
    EXPECT_FALSE(Bulk->Copying());
    EXPECT_FALSE(Bulk->Running());
}

TEST_F(FileBulk, ValuesThatDoNotConvert) {
    WriteFile(File("data.txt"), "1\ta\r\nx\tb\r\n3\tc\r\n");
    std::vector<std::string> Errors;
    Bulk->OnConvertError = [&](rtl::TObject*, int Batch, int Column, int Row, const std::string& Value,
                               const std::string& ErrMsg) {
        Errors.push_back(std::to_string(Batch) + "," + std::to_string(Column) + "," + std::to_string(Row) + "," +
                         Value + "," + ErrMsg);
    };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Table(), (Rows{{"1", "a"}, {"3", "c"}}));
    const std::string Msg = "Error converting \"x\", column \"id\", to type \"int";
    EXPECT_EQ(ErrorFileText(), "Record 2 - " + Msg + "\r\n\r\n");
    EXPECT_EQ(Errors, (std::vector<std::string>{"0,0,1,,Record 2 - " + Msg}));
}

TEST_F(FileBulk, PlainAndOtherValuesOfOneColumnMixedRowByRow) {
    // Plain numbers and dates reach the library as text, others through the
    // component's conversion; a column switches between the two from row to
    // row and every value lands as the conversion would have made it.
    Sql("create table p (i int null, n numeric(8,2) null, m money null, f float null, d datetime null, "
        "sd smalldatetime null)");
    WriteFile(File("data.txt"),
              "1\t1.25\t2.5\t0.5\tJan  5 2015  7:05:03:120PM\tJan  5 2015  7:05PM\r\n"
              " 2 \t 3.5\t1e2\t1e2\t2015-01-06 10:00:00.003\t2015-01-06 10:00:29\r\n"
              "3\t4.125\t3.14159\t-7\tJan  7 2015 12:00AM\tJan  7 2015 12:00:31:000PM\r\n"
              "x4\t5\t6\t7\tJan  8 2015 12:00AM\tJan  8 2015 12:00AM\r\n"
              "5\t-0.01\t0\t1.5e-3\tJan 9 2015 1:02PM\t\r\n");
    Bulk->SetTableName("p");
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Bulk->RowsCopied(), 4);
    EXPECT_EQ(ErrorFileText(), "Record 4 - Error converting \"x4\", column \"i\", to type \"int\r\n\r\n");
    EXPECT_EQ(Sql("select i, convert(varchar(20), n), convert(varchar(30), m), str(f, 12, 4), "
                  "convert(varchar(30), d, 109), isnull(convert(varchar(30), sd, 109), 'NULL') from p order by i"),
              (Rows{{"1", "1.25", "2.5000", "      0.5000", "Jan  5 2015  7:05:03:120PM", "Jan  5 2015  7:05PM"},
                    {"2", "3.50", "100.0000", "    100.0000", "Jan  6 2015 10:00:00:003AM", "Jan  6 2015 10:00AM"},
                    {"3", "4.13", "3.1416", "     -7.0000", "Jan  7 2015 12:00:00:000AM", "Jan  7 2015 12:01PM"},
                    {"5", "-0.01", "0.0000", "      0.0015", "Jan  9 2015  1:02:00:000PM", "NULL"}}));
}

// The text of a number or date column goes to the library as it is, and the
// library reads it; the copy looks at a value itself only when the library
// refuses its row. The general way is the one every value took before: a
// plain text handed on, any other converted by the copy into its column's
// own form first, the first that does not convert reported and its row left
// out. Here that way is taken by hand over the Open Client API, into a table
// of its own, for texts of every such type: plain, other forms that read
// (blanks, signs, exponents, other date forms), and texts that do not read
// (letters, too many digits, values past a limit, dates that are no dates),
// one bad value and two in a row, before and after a value the copy
// converts itself. Both tables hold the same rows, and the error file names
// the same values in the same words.
TEST_F(FileBulk, ValuesTheLibraryReadsGoInAndAreRefusedAsTheirConversionWouldHaveIt) {
    const std::string Columns = "ti tinyint null, si smallint null, i int null, bi bigint null, n numeric(10,3) null, "
                                "d decimal(38,10) null, m money null, sm smallmoney null, f float null, "
                                "dt datetime null, sd smalldatetime null, c varchar(3) null";
    Sql("create table v (k int not null, " + Columns + ")");
    Sql("create table w (k int not null, " + Columns + ")");
    const std::vector<std::vector<std::string>> Texts = {
        // ti
        {"0", "255", " 7 ", "+5", "007", "256", "-1", "x", "1.5", "1e1"},
        // si
        {"-32768", "32767", " -12", "32768", "1 2", "--1"},
        // i
        {"2147483647", "-2147483648", "2147483648", "12345678901234567890", "+0", " 42 ", "4e2", "0x1F", "."},
        // bi
        {"9223372036854775807", "-9223372036854775808", "9223372036854775808", "1234567890123456789", " 1"},
        // n numeric(10,3)
        {"1234567.123", "-0.001", "12345678", "1234567.1234", ".5", "5.", "+1.25", "1e3", "1.2.3", "-", "00000001.5"},
        // d decimal(38,10)
        {"9999999999999999999999999999.9999999999", "-1", "1e-5", "12345678901234567890123456789", "0.00000000001"},
        // m money
        {"922337203685477.5807", "-922337203685477.5808", "922337203685477.5808", "1.23456", "$1", "1e2", " 3 "},
        // sm smallmoney
        {"214748.3647", "-214748.3648", "214748.3648", "0.5", "1e5"},
        // f float
        {"1.5", "-0", "1e308", "1e309", "3.14159265358979323", "nan", "0x1p3", " 2.5 "},
        // dt datetime
        {"Jan  5 2015  7:05:03:120PM", "Dec 31 9999 11:59:59:996PM", "Jan  1 1753 12:00:00:000AM",
         "2015-01-06 10:00:00.003", "Feb 29 2001", "Feb 29 2000", "Jan  1 1752 12:00AM", "12:30", "20151231",
         "jan  5 2015  7:05:03:120pm", "Jan 35 2015  7:05PM", "x"},
        // sd smalldatetime
        {"Jan  5 2015  7:05PM", "Jun  6 2079 11:59PM", "Jun  7 2079 12:00AM", "Dec 31 1899", "2015-01-06 10:00:29",
         "Jan  5 2015  7:05:31:000PM"},
        // c varchar(3): text, and one too long, which the copy converts
        {"abc", "abcd"},
    };
    std::vector<std::vector<std::string>> Lines;   // k and one field a column
    for (size_t C = 0; C < Texts.size(); ++C)
        for (const std::string& T : Texts[C]) {
            std::vector<std::string> L(Texts.size() + 1);
            L[0] = std::to_string(Lines.size() + 1);
            L[C + 1] = T;
            Lines.push_back(L);
        }
    // two bad values: the first is reported; a value that reads by the
    // conversion only, before and after a bad one
    Lines.push_back({std::to_string(Lines.size() + 1), "x", "y"});
    Lines.push_back({std::to_string(Lines.size() + 1), " 7 ", "", "z"});
    Lines.push_back({std::to_string(Lines.size() + 1), "300", "", " 9 "});
    // a value that reads by the conversion only before one the copy
    // converts and refuses, and a bad one before it: the first that does not
    // convert is the one reported
    std::vector<std::string> Again(Texts.size() + 1), Before(Texts.size() + 1);
    Again[0] = std::to_string(Lines.size() + 1);
    Again[1] = " 7 ";
    Again.back() = "abcd";
    Lines.push_back(Again);
    Before[0] = std::to_string(Lines.size() + 1);
    Before[3] = "x";
    Before.back() = "wxyz";
    Lines.push_back(Before);
    for (auto& L : Lines) L.resize(Texts.size() + 1);
    std::string File;
    for (const auto& L : Lines) {
        for (size_t C = 0; C < L.size(); ++C) File += (C ? "\t" : "") + L[C];
        File += "\r\n";
    }
    WriteFile(this->File("data.txt"), File);
    Bulk->SetTableName("v");
    ASSERT_EQ(Run(), "");

    // The general way, by hand: each value as the copy took it before.
    octest::Client Cl;
    ASSERT_EQ(Cl.Connect(Server, "sa", "", true), CS_SUCCEED);
    CS_BLKDESC* Desc = nullptr;
    ASSERT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
    ASSERT_EQ(blk_init(Desc, CS_BLK_IN, const_cast<char*>("w"), CS_NULLTERM), CS_SUCCEED);
    const size_t Count = Texts.size() + 1;
    std::vector<CS_DATAFMT> Own(Count);
    std::vector<std::string> Names(Count);
    for (size_t C = 0; C < Count; ++C) {
        ASSERT_EQ(blk_describe(Desc, static_cast<CS_INT>(C + 1), &Own[C]), CS_SUCCEED);
        Names[C] = Own[C].name;
    }
    std::vector<std::array<char, 64>> Buf(Count);
    std::vector<CS_INT> Len(Count);
    std::vector<CS_SMALLINT> Ind(Count);
    std::string Errors;
    int Record = 0;
    for (const auto& L : Lines) {
        ++Record;
        bool Refused = false;
        for (size_t C = 0; C < Count && !Refused; ++C) {
            CS_DATAFMT F = Own[C];
            F.count = 1;
            F.format = CS_FMT_UNUSED;
            const std::string& V = L[C];
            Ind[C] = V.empty() ? -1 : 0;
            Len[C] = 0;
            if (!V.empty() && Own[C].datatype == CS_CHAR_TYPE && V.size() <= static_cast<size_t>(Own[C].maxlength)) {
                // text of a character column that fits it, handed on
                F.maxlength = static_cast<CS_INT>(Buf[C].size());
                std::memcpy(Buf[C].data(), V.data(), V.size());
                Len[C] = static_cast<CS_INT>(V.size());
            } else if (!V.empty() && PlainText(Own[C].datatype, Own[C].precision, Own[C].scale, V)) {
                F.datatype = CS_CHAR_TYPE;
                F.maxlength = static_cast<CS_INT>(Buf[C].size());
                std::memcpy(Buf[C].data(), V.data(), V.size());
                Len[C] = static_cast<CS_INT>(V.size());
            } else if (!V.empty()) {
                CS_DATAFMT From{};
                From.datatype = CS_CHAR_TYPE;
                From.maxlength = static_cast<CS_INT>(V.size());
                From.count = 1;
                CS_DATAFMT To = F;
                To.maxlength = Own[C].datatype == CS_CHAR_TYPE ? Own[C].maxlength : static_cast<CS_INT>(Buf[C].size());
                if (cs_convert(Cl.Ctx, &From, const_cast<char*>(V.data()), &To, Buf[C].data(), &Len[C]) != CS_SUCCEED) {
                    Errors += "Record " + std::to_string(Record) + " - Error converting \"" + V + "\", column \"" +
                              Names[C] + "\", to type \"" + SybTypeName(Own[C].datatype) + "\r\n\r\n";
                    Refused = true;
                }
            }
            ASSERT_EQ(blk_bind(Desc, static_cast<CS_INT>(C + 1), &F, Buf[C].data(), &Len[C], &Ind[C]), CS_SUCCEED);
        }
        if (!Refused) {
            EXPECT_EQ(blk_rowxfer(Desc), CS_SUCCEED) << "record " << Record;
        }
    }
    CS_INT Done = 0;
    ASSERT_EQ(blk_done(Desc, CS_BLK_ALL, &Done), CS_SUCCEED);
    blk_drop(Desc);
    Cl.ClientMessages();

    const std::string Select = "convert(varchar(60), ti), convert(varchar(60), si), convert(varchar(60), i), "
                               "convert(varchar(60), bi), convert(varchar(60), n), convert(varchar(60), d), "
                               "convert(varchar(60), m), convert(varchar(60), sm), str(f, 40, 17), "
                               "convert(varchar(40), dt, 109), convert(varchar(40), sd, 109), c";
    const Rows Stored = Sql("select k, " + Select + " from v order by k");
    EXPECT_EQ(Stored, Sql("select k, " + Select + " from w order by k"));
    EXPECT_EQ(Stored.size(), static_cast<size_t>(Done));
    EXPECT_GT(Done, 20);
    EXPECT_LT(static_cast<size_t>(Done), Lines.size() - 20);
    EXPECT_EQ(ErrorFileText(), Errors);
}

TEST_F(FileBulk, AFieldWithANulByteIsReportedNotCut) {
    // Before: the text ended at the NUL and "ab" went in without a word (a
    // file saved in a two-byte encoding lost most of every value so).
    WriteFile(File("data.txt"), std::string("1\tab\0cd\r\n2\tok\r\n", 15));
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Table(), (Rows{{"2", "ok"}}));
    EXPECT_EQ(ErrorFileText(),
              std::string("Record 1 - Error converting \"ab\0cd\", column \"name\", to type \"char\r\n\r\n", 69));
}

// ---- Rows and batches the server refuses ---------------------------------------------------

TEST_F(FileBulk, DuplicateKeyInTheMiddleOfABatchEndsTheRun) {
    // Batches of 3; line 5 repeats id 1.
    WriteFile(File("data.txt"), "1\ta\r\n2\tb\r\n3\tc\r\n4\td\r\n1\te\r\n6\tf\r\n");
    Bulk->SetBatchSize(3);
    int DbErrors = 0;
    bool AfterCopy = false;
    Bulk->OnDbError = [&](rtl::TObject*) { ++DbErrors; };
    Bulk->AfterCopy = [&](rtl::TObject*) { AfterCopy = true; };
    // Even without RaiseException: the server's error ends the run.
    const std::string Error = Run();
    EXPECT_NE(Error.find("bulk_file: Server   : TESTSRV\r\nMessage  : 2601\r\n"), std::string::npos) << Error;
    EXPECT_EQ(DbErrors, 1);
    EXPECT_TRUE(AfterCopy);
    EXPECT_EQ(Bulk->LastServerMsg().msgnumber, 2601);
    // The refused batch is gone whole and is not counted.
    EXPECT_EQ(Table(), (Rows{{"1", "a"}, {"2", "b"}, {"3", "c"}}));
    EXPECT_EQ(Bulk->RowsCopied(), 3);
}

// A row the server refuses ends the run; before, the error file stayed
// empty and nothing named the row. Now the row's entry (its number, the
// server's message number, severity and text) is written and OnCopyError
// fires first; the refused batch is not counted.
struct RefusedCase {
    const char* Note;
    const char* Data;
    unsigned Batch;
    int Row;                 // the row refused
    int MsgNumber;           // the server's message
    Rows Table;              // in the table afterwards
    int Copied;
};

TEST_F(FileBulk, RowRefusedByTheServerIsNamedInTheErrorFile) {
    const RefusedCase Cases[] = {
        {"NULL into a NOT NULL column, mid-batch", "1\ta\r\n2\tb\r\n3\tc\r\n\td\r\n5\te\r\n", 2, 4, 515,
         {{"1", "a"}, {"2", "b"}}, 2},
        {"duplicate key, first batch", "1\ta\r\n1\tb\r\n3\tc\r\n", 0, 2, 2601, {}, 0},
        {"duplicate key after an empty line", "1\ta\r\n\r\n2\tb\r\n1\tc\r\n", 1, 4, 2601, {{"1", "a"}, {"2", "b"}}, 2},
    };
    for (const RefusedCase& C : Cases) {
        SCOPED_TRACE(C.Note);
        Sql("delete k");
        WriteFile(File("data.txt"), C.Data);
        Bulk->SetBatchSize(C.Batch);
        std::vector<std::string> CopyErrors;
        Bulk->OnCopyError = [&](rtl::TObject*, int, int Column, int Row, const std::string& Value) {
            CopyErrors.push_back(std::to_string(Column) + "," + std::to_string(Row) + ":" + Value);
        };
        const std::string Error = Run();
        EXPECT_NE(Error.find("Message  : " + std::to_string(C.MsgNumber)), std::string::npos) << Error;
        const CS_SERVERMSG& M = Bulk->LastServerMsg();
        ASSERT_EQ(M.msgnumber, C.MsgNumber);
        const std::string Entry = "Record " + std::to_string(C.Row) + " - Server Message : Msg " +
                                  std::to_string(C.MsgNumber) + ", Level " + std::to_string(M.severity) +
                                  ", State " + std::to_string(M.state) + "\r\n" + std::string(M.text, M.textlen);
        EXPECT_EQ(ErrorFileText(), Entry + "\r\n\r\n");
        EXPECT_EQ(CopyErrors, std::vector<std::string>{"-1," + std::to_string(C.Row) + ":" + Entry});
        EXPECT_EQ(Table(), C.Table);
        EXPECT_EQ(Bulk->RowsCopied(), C.Copied);
    }
}

TEST_F(FileBulk, StopFromOnDbErrorEndsTheRunOnce) {
    // Before: Stop's message check met the same error again and fired
    // OnDbError again, and so on until the stack ran out.
    WriteFile(File("data.txt"), "1\ta\r\n2\tb\r\n1\tc\r\n3\td\r\n");
    Bulk->SetBatchSize(1);
    int DbErrors = 0;
    Bulk->OnDbError = [&](rtl::TObject*) {
        ++DbErrors;
        Bulk->Stop();
    };
    EXPECT_NE(Run(), "");
    EXPECT_EQ(DbErrors, 1);
    EXPECT_EQ(Bulk->LastServerMsg().msgnumber, 2601);
    EXPECT_EQ(Table(), (Rows{{"1", "a"}, {"2", "b"}}));
    EXPECT_EQ(Bulk->RowsCopied(), 2);
    EXPECT_FALSE(Bulk->Running());
}

TEST_F(FileBulk, ServerErrorsShownByTheMessageSettings) {
    WriteFile(File("data.txt"), "1\ta\r\n1\tb\r\n");
    // The enhanced window shows the error; the run ends silently.
    Bulk->SetMsgDialogs({mdEnhErr});
    EXPECT_EQ(Run(), "<abort>");
    ASSERT_EQ(MessageWindowLog().size(), 1u);
    EXPECT_EQ(MessageWindowLog()[0].Caption, "CT-Library error");
    EXPECT_NE(MessageWindowLog()[0].Text.find("Message  : 2601"), std::string::npos);
    // Removing mdEnhErr later keeps the window.
    Sql("delete k");
    Bulk->SetMsgDialogs({});
    EXPECT_EQ(Run(), "<abort>");
    EXPECT_EQ(MessageWindowLog().size(), 2u);
    EXPECT_TRUE(ui::MessageBoxLog().empty());
}

TEST_F(FileBulk, BatchRefusedAtCommitEndsTheRunAndIsNotCounted) {
    // Before: the refusal was swallowed, the run went on and counted the lost rows.
    WriteFile(File("data.txt"), Lines(6));
    Bulk->SetBatchSize(2);
    int Batches = 0;
    Bulk->OnBatch = [&](rtl::TObject*) {
        if (++Batches == 1) RefuseNextCommit();
    };
    const std::string Error = Run();
    EXPECT_NE(Error.find("1105"), std::string::npos) << Error;
    EXPECT_EQ(Batches, 1);
    EXPECT_EQ(Bulk->RowsCopied(), 2);
    EXPECT_EQ(Table(), (Rows{{"1", "n1"}, {"2", "n2"}}));
}

TEST_F(FileBulk, LastBatchRefusedAtTheEnd) {
    WriteFile(File("data.txt"), Lines(3));
    Bulk->SetBatchSize(2);
    Bulk->OnBatch = [&](rtl::TObject*) { RefuseNextCommit(); };
    EXPECT_NE(Run().find("1105"), std::string::npos);
    EXPECT_EQ(Bulk->RowsCopied(), 2);
    EXPECT_EQ(Table(), (Rows{{"1", "n1"}, {"2", "n2"}}));
    // The end step's entry names the last row handled.
    EXPECT_NE(ErrorFileText().find("Record 3 - Server Message : Msg 1105, Level 17, State 1\r\n"), std::string::npos)
        << ErrorFileText();
}

TEST_F(FileBulk, ServerRefusingARowWithoutAnErrorLevelMessage) {
    // The third row is refused with an informational message only: the row
    // is reported and the run goes on; the open batch it spoilt cannot be
    // committed, which ends the run without counting it.
    WriteFile(File("data.txt"), Lines(4));
    Bulk->SetBatchSize(1);
    srv::Fault F;
    F.Point = srv::FaultPoint::BulkRow;
    F.Nth = 3;
    F.Msg.Number = 7788;
    F.Msg.Severity = 10;
    F.Msg.Text = "Row not taken.";
    Embedded()->InjectFault(F);
    std::vector<std::string> CopyErrors;
    int AfterRows = 0;
    Bulk->OnCopyError = [&](rtl::TObject*, int Batch, int Column, int Row, const std::string&) {
        CopyErrors.push_back(std::to_string(Batch) + "," + std::to_string(Column) + "," + std::to_string(Row));
    };
    Bulk->AfterRow = [&](rtl::TObject*) { ++AfterRows; };
    EXPECT_EQ(Run(), "bulk_file: blk_done Failed");
    EXPECT_EQ(AfterRows, 2);
    EXPECT_EQ(Sql("select id from k order by id"), (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(Bulk->RowsCopied(), 2);
    ASSERT_GE(CopyErrors.size(), 1u);
    EXPECT_EQ(CopyErrors[0], "3,-1,3");
    // The entry carries the zeros of "no server error" and what the library said.
    const std::string Errors = ErrorFileText();
    EXPECT_EQ(Errors.rfind("Record 3 - Server Message : Msg 0, Level 0, State 0\r\n", 0), 0u) << Errors;
    EXPECT_NE(Errors.find("Row 3 was refused by the server"), std::string::npos) << Errors;
    EXPECT_NE(Errors.find("\r\n\r\n"), std::string::npos);
    // The informational message was shown as such.
    ASSERT_FALSE(ui::MessageBoxLog().empty());
    EXPECT_EQ(ui::MessageBoxLog()[0].Caption, "CT-Library message");
}

// ---- Stop -----------------------------------------------------------------------------------------------

TEST_F(FileBulk, StopFromAfterRowKeepsWhatWasSent) {
    WriteFile(File("data.txt"), Lines(10));
    Bulk->SetBatchSize(2);
    Bulk->AfterRow = [&](rtl::TObject*) {
        if (Bulk->RowsSent() == 3) Bulk->Stop();
    };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Sql("select count(*) from k"), (Rows{{"3"}}));
    EXPECT_EQ(Bulk->RowsCopied(), 3);
    EXPECT_FALSE(Bulk->Copying());
}

TEST_F(FileBulk, StopFromAPumpedMessage) {
    // Like the Start button pressed again: a timer handled while the copy
    // pumps messages stops it.
    WriteFile(File("data.txt"), Lines(10));
    ui::SetManualClock(true);
    auto* Timer = new ui::TTimer(Form.get());
    Timer->SetInterval(10);
    Timer->OnTimer = [&](rtl::TObject*) {
        Timer->SetEnabled(false);
        Bulk->Stop();
    };
    Bulk->SetOptions({boProcessMessages});
    Bulk->AfterRow = [&](rtl::TObject*) {
        if (Bulk->RowsSent() == 4) ui::AdvanceClock(10);
    };
    const std::string Error = Run();
    ui::SetManualClock(false);
    ASSERT_EQ(Error, "");
    EXPECT_EQ(Sql("select count(*) from k"), (Rows{{"4"}}));
    EXPECT_EQ(Bulk->RowsCopied(), 4);

    // Out stops the same way.
    Bulk->SetDirection(bdOut);
    Bulk->SetDataFile(File("out.txt"));
    Bulk->AfterRow = [&](rtl::TObject*) {
        if (Bulk->RowsSent() == 1) Bulk->Stop();
    };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(File("out.txt")), "1\tn1\r\n2\tn2\r\n");
}

TEST_F(FileBulk, AfterCopyKnowsHowTheRunEnded) {
    // The application's log line tells a completed, a stopped and a failed run apart.
    WriteFile(File("data.txt"), Lines(5));
    std::vector<TCopyEnd> Ends;
    Bulk->AfterCopy = [&](rtl::TObject*) { Ends.push_back(Bulk->CopyEnd()); };
    ASSERT_EQ(Run(), "");
    Sql("delete k");
    Bulk->AfterRow = [&](rtl::TObject*) {
        if (Bulk->RowsSent() == 2) Bulk->Stop();
    };
    ASSERT_EQ(Run(), "");
    Bulk->AfterRow = nullptr;
    // Every id again: the server refuses the batch and the run fails.
    EXPECT_NE(Run(), "");
    EXPECT_EQ(Ends, (std::vector<TCopyEnd>{ceCompleted, ceStopped, ceFailed}));
    EXPECT_EQ(Bulk->CopyEnd(), ceFailed);
}

// An attention on the copy's connection (ct_cancel(CS_CANCEL_ATTN), as a
// signal handler or another thread sends it) ends the run as stopped: the
// open batch is rolled back, the committed batches stay and are counted,
// and the error file says why. Before, the attention changed nothing and
// the run went on to commit every row.
TEST_F(FileBulk, AnAttentionOnTheConnectionStopsTheCopy) {
    WriteFile(File("data.txt"), Lines(10));
    Bulk->SetBatchSize(2);
    std::vector<TCopyEnd> Ends;
    Bulk->AfterCopy = [&](rtl::TObject*) { Ends.push_back(Bulk->CopyEnd()); };
    Bulk->AfterRow = [&](rtl::TObject*) {
        if (Bulk->RowsSent() == 5) EXPECT_EQ(ct_cancel(Db->ConnectionHandle(), nullptr, CS_CANCEL_ATTN), CS_SUCCEED);
    };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Table(), (Rows{{"1", "n1"}, {"2", "n2"}, {"3", "n3"}, {"4", "n4"}}));
    EXPECT_EQ(Bulk->RowsCopied(), 4);
    EXPECT_NE(ErrorFileText().find(oc::kTextBulkCanceled), std::string::npos) << ErrorFileText();

    // Out stops the same way, after the rows written.
    Bulk->SetDirection(bdOut);
    Bulk->SetDataFile(File("out.txt"));
    Bulk->AfterRow = [&](rtl::TObject*) {
        if (Bulk->RowsSent() == 1) ct_cancel(Db->ConnectionHandle(), nullptr, CS_CANCEL_ATTN);
    };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(File("out.txt")), "1\tn1\r\n2\tn2\r\n");
    EXPECT_EQ(Ends, (std::vector<TCopyEnd>{ceStopped, ceStopped}));
    // The connection copies again.
    Bulk->AfterRow = nullptr;
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Bulk->RowsCopied(), 4);
    EXPECT_EQ(Ends.back(), ceCompleted);
}

// An attention from another thread at any moment of a copy In ends the run
// as stopped, as one sent between rows does: the open batch is rolled back
// with the row under way, the committed batches stay and are counted, no
// row is reported, and no row begun after the attention is sent.
TEST_F(FileBulk, AnAttentionFromAnotherThreadStopsTheCopyIn) {
    WriteFile(File("data.txt"), Lines(100000));
    Bulk->SetBatchSize(10);
    for (int Round = 0; Round < 3; ++Round) {
        SCOPED_TRACE("round " + std::to_string(Round));
        Sql("truncate table k");
        std::atomic<int> Sent{0};
        std::atomic<bool> Marked{false};
        bool MarkedBefore = false, RowAfterTheMark = false;
        Bulk->BeforeRow = [&](rtl::TObject*) { MarkedBefore = Marked.load(); };
        Bulk->AfterRow = [&](rtl::TObject*) {
            // a row begun after the attention never gets here
            RowAfterTheMark = RowAfterTheMark || MarkedBefore;
            Sent.store(Bulk->RowsSent());
            // the canceller is not waited for before then, so that its
            // attention may come at any point of a row
            if (Bulk->RowsSent() >= 2000 + 100 * Round)
                while (!Marked.load()) std::this_thread::yield();
        };
        const int From = 50 + 37 * Round;
        std::thread Canceller([&] {
            while (Sent.load() < From) std::this_thread::yield();
            EXPECT_EQ(ct_cancel(Db->ConnectionHandle(), nullptr, CS_CANCEL_ATTN), CS_SUCCEED);
            Marked.store(true);
        });
        const std::string Failure = Run();
        Sent.store(100000);   // a run that failed early lets the canceller go
        Canceller.join();
        ASSERT_EQ(Failure, "");
        EXPECT_EQ(Bulk->CopyEnd(), ceStopped);
        EXPECT_FALSE(RowAfterTheMark);
        const int Copied = Bulk->RowsCopied();
        EXPECT_GE(Copied, From - 10);
        EXPECT_EQ(Copied % 10, 0);
        EXPECT_EQ(Sql("select count(*), isnull(max(id), 0) from k"),
                  (Rows{{std::to_string(Copied), std::to_string(Copied)}}));
        const std::string Errors = ErrorFileText();
        EXPECT_NE(Errors.find(oc::kTextBulkCanceled), std::string::npos) << Errors;
        EXPECT_EQ(Errors.find("Record "), std::string::npos) << Errors;
    }
    Bulk->BeforeRow = nullptr;
    Bulk->AfterRow = nullptr;
}

TEST_F(FileBulk, StopFromBeforeCopyEndsTheRunBeforeItsFirstRow) {
    // Before: the run set copying again after BeforeCopy; In then sent on an
    // ended copy and reported every line as a failed row.
    WriteFile(File("data.txt"), Lines(3));
    Bulk->BeforeCopy = [&](rtl::TObject*) { Bulk->Stop(); };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Sql("select count(*) from k"), (Rows{{"0"}}));
    EXPECT_EQ(ErrorFileText(), "");
    EXPECT_FALSE(Bulk->Copying());

    Sql("insert k values (1, 'a')");
    Bulk->SetDirection(bdOut);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(File("data.txt")), "");
    EXPECT_EQ(Bulk->RowsCopied(), 0);
    EXPECT_EQ(ErrorFileText(), "");
}

TEST_F(FileBulk, ExecuteCannotBeReenteredWhileItRuns) {
    WriteFile(File("data.txt"), Lines(3));
    std::string Inner;
    Bulk->AfterRow = [&](rtl::TObject*) {
        if (Bulk->RowsSent() != 1) return;
        try {
            Bulk->Execute();
        } catch (const std::exception& E) {
            Inner = E.what();
        }
    };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Inner, "bulk_file: A bulk copy is already running");
    EXPECT_EQ(Sql("select count(*) from k"), (Rows{{"3"}}));
}

TEST_F(FileBulk, IdleTimerHeldOffDuringACopy) {
    // Before: the idle expiry closed the connection under the open copy.
    WriteFile(File("data.txt"), Lines(4));
    ui::SetManualClock(true);
    Db->SetIdleTime(1);
    Bulk->SetOptions({boProcessMessages});
    Bulk->AfterRow = [&](rtl::TObject*) { ui::AdvanceClock(61000); };
    const std::string Error = Run();
    EXPECT_EQ(Error, "");
    EXPECT_TRUE(Db->Connected());
    EXPECT_EQ(Sql("select count(*) from k"), (Rows{{"4"}}));
    // Outside a copy the expiry acts again.
    ui::AdvanceClock(61000);
    ui::Application->ProcessMessages();
    EXPECT_FALSE(Db->Connected());
    ui::SetManualClock(false);
}

TEST_F(FileBulk, LoginOutsideACopyLeavesTheIdleTimerAlone) {
    // Before: Login marked the connection busy until the next run ended.
    ui::SetManualClock(true);
    Db->SetIdleTime(1);
    Bulk->Login();
    EXPECT_TRUE(Db->Connected());
    ui::AdvanceClock(61000);
    ui::Application->ProcessMessages();
    EXPECT_FALSE(Db->Connected());
    ui::SetManualClock(false);
}

// ---- Line ends ----------------------------------------------------------------------------------------

TEST_F(FileBulk, LinesEndingInCrLfLfOrNothing) {
    const std::pair<const char*, const char*> Cases[] = {
        {"crlf", "1\ta\r\n2\tb\r\n"},
        {"lf", "1\ta\n2\tb\n"},
        {"no end", "1\ta\n2\tb"},
        {"mixed", "1\ta\r\n2\tb"},
    };
    for (const auto& [Name, Content] : Cases) {
        SCOPED_TRACE(Name);
        Sql("delete k");
        WriteFile(File("data.txt"), Content);
        ASSERT_EQ(Run(), "");
        EXPECT_EQ(Table(), (Rows{{"1", "a"}, {"2", "b"}}));
        EXPECT_EQ(Sql("select count(*) from k where name like '%' + char(13) + '%'"), (Rows{{"0"}}));
    }
}

// ---- Out ------------------------------------------------------------------------------------------------

// Terminators of more than one character: a value that ends in a terminator's
// first characters moves where the reader finds it, so its row is reported
// on Out; one that only looks like a terminator's end or start, but that the
// reader still splits where it was written, goes out and comes back as it was.
struct TouchCase {
    const char* Field;
    const char* Row;
    std::vector<std::string> RefusedFirst;   // values refused as the first column
    std::vector<std::string> RefusedLast;    // ... and as the last
};

TEST_F(FileBulk, OutRefusesValuesRunningIntoATerminatorAndTheRestReadsBackEqual) {
    const std::vector<std::string> Values{"ends|", "|starts", "y|", "x;", ";y", "ab", "ba", "a",
                                          "b", "c", "bc", "aba", "abab", "plain"};
    const TouchCase Cases[] = {
        {";", "||", {"x;", ";y"}, {"ends|", "y|", "x;", ";y"}},
        {";;", "", {"x;"}, {}},
        // "a" and "ba" end as "aba" begins, yet "aaba" and "baaba" hold it first where written.
        {"aba", "||", {"ab", "aba", "abab"}, {"ends|", "y|", "aba", "abab"}},
        // Terminators that overlap at their ends: "ab" + "c" reads as a row end.
        {"ab", "bc", {"ab", "aba", "abab", "bc"}, {"ab", "aba", "abab", "c", "bc"}},
    };
    // Each value once first and once last: rows 2k+1 and 2k+2.
    Sql("create table t (a varchar(10) null, id int not null, b varchar(10) null)");
    std::string Insert;
    for (std::size_t K = 0; K < Values.size(); ++K) {
        Insert += "insert t values ('" + Values[K] + "', " + std::to_string(2 * K + 1) + ", 'm')\n";
        Insert += "insert t values ('m', " + std::to_string(2 * K + 2) + ", '" + Values[K] + "')\n";
    }
    Sql(Insert);
    Sql("create table back (a varchar(10) null, id int not null, b varchar(10) null)");
    for (const TouchCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Field) + " " + C.Row);
        std::vector<std::string> Expect;
        std::string Kept = "0";
        for (std::size_t K = 0; K < Values.size(); ++K) {
            const auto In = [&](const std::vector<std::string>& L) { return std::count(L.begin(), L.end(), Values[K]) > 0; };
            if (In(C.RefusedFirst)) Expect.push_back("Record " + std::to_string(2 * K + 1) + " column 0");
            else Kept += ", " + std::to_string(2 * K + 1);
            if (In(C.RefusedLast)) Expect.push_back("Record " + std::to_string(2 * K + 2) + " column 2");
            else Kept += ", " + std::to_string(2 * K + 2);
        }
        Bulk->SetTableName("t");
        Bulk->SetDirection(bdOut);
        Bulk->SetFormat(bcNone);
        Bulk->SetFieldTerminator(C.Field);
        Bulk->SetRowTerminator(C.Row);
        std::vector<std::string> Reported;
        Bulk->OnConvertError = [&](rtl::TObject*, int, int Column, int, const std::string&, const std::string& Msg) {
            Reported.push_back(Msg.substr(0, Msg.find(" - ")) + " column " + std::to_string(Column));
        };
        ASSERT_EQ(Run(), "");
        Bulk->OnConvertError = nullptr;
        EXPECT_EQ(Reported, Expect);
        EXPECT_EQ(Bulk->RowsCopied(), static_cast<int>(2 * Values.size() - Expect.size()));
        const std::string Errors = ErrorFileText();
        for (const std::string& R : Expect)
            EXPECT_NE(Errors.find(R.substr(0, R.find(" column")) + " - Error converting"), std::string::npos) << Errors;
        // What was written reads back as the rows it came from, every one.
        Sql("delete back");
        Bulk->SetTableName("back");
        Bulk->SetDirection(bdIn);
        ASSERT_EQ(Run(), "");
        EXPECT_EQ(ErrorFileText(), "");
        EXPECT_EQ(Sql("select a, id, b from back order by id"),
                  Sql("select a, id, b from t where id in (" + Kept + ") order by id"));
    }
}

// A row of one empty value is a blank line, which In passes over: Out
// reports it rather than write a row that does not come back.
TEST_F(FileBulk, OutRefusesARowThatWouldBeABlankLine) {
    Sql("create table one (name varchar(10) null)\ninsert one values ('a')\ninsert one values (null)\n"
        "insert one values ('b')");
    for (const char* Row : {"", "|"}) {
        SCOPED_TRACE(Row);
        Bulk->SetTableName("one");
        Bulk->SetDirection(bdOut);
        Bulk->SetFormat(bcNone);
        Bulk->SetFieldTerminator(",");
        Bulk->SetRowTerminator(Row);
        ASSERT_EQ(Run(), "");
        EXPECT_EQ(Bulk->RowsCopied(), 2);
        EXPECT_NE(ErrorFileText().find("Record 2 - Error converting"), std::string::npos) << ErrorFileText();
        EXPECT_EQ(ReadFile(File("data.txt")), *Row ? "a|b|" : "a\r\nb\r\n");
    }
}


TEST_F(FileBulk, OutOfAnEmptyTableWritesAnEmptyFile) {
    WriteFile(File("data.txt"), "old content");
    Bulk->SetDirection(bdOut);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(File("data.txt")), "");
    EXPECT_EQ(Bulk->RowsCopied(), 0);
}

TEST_F(FileBulk, OutThatCannotStartLeavesTheDataFileAsItWas) {
    // Before: the file was emptied before the table was looked up.
    WriteFile(File("data.txt"), "old content");
    Bulk->SetDirection(bdOut);
    Bulk->SetTableName("nosuch");
    EXPECT_NE(Run().find("Message  : 208"), std::string::npos);
    EXPECT_EQ(ReadFile(File("data.txt")), "old content");
    // An unwritable data file is still said.
    Bulk->SetTableName("k");
    Bulk->SetDataFile(File("nodir/out.txt"));
    EXPECT_EQ(Run(), "Error Accessing File '" + File("nodir/out.txt") + "'");
}

TEST_F(FileBulk, OutReportsOnlyRowsOfTheWindow) {
    // Before: rows before FirstRow and the row after LastRow were converted
    // and reported too; with RaiseException that failed the run.
    Sql("create table tx (id int not null, t text null)");
    const std::string TooLong(40000, 'z');   // longer than the text size the copy binds
    Sql("insert tx values (1, '" + TooLong + "')\ninsert tx values (2, 'two')\ninsert tx values (3, '" + TooLong +
        "')");
    Bulk->SetTableName("tx");
    Bulk->SetDirection(bdOut);
    Bulk->SetRaiseException(true);
    Bulk->SetFirstRow(2);
    Bulk->SetLastRow(2);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(File("data.txt")), "2\ttwo\r\n");
    EXPECT_EQ(Bulk->RowsCopied(), 1);
    EXPECT_EQ(ErrorFileText(), "");

    // Inside the window such a row is reported and left out, never written cut.
    Bulk->SetFirstRow(0);
    Bulk->SetLastRow(0);
    Bulk->SetRaiseException(false);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(File("data.txt")), "2\ttwo\r\n");
    EXPECT_EQ(Bulk->RowsCopied(), 1);
    const std::string Errors = ErrorFileText();
    EXPECT_EQ(Errors.rfind("Record 1 - Server Message : Msg 0, Level 0, State 0\r\n", 0), 0u) << Errors;
    EXPECT_NE(Errors.find("Record 3 - "), std::string::npos) << Errors;
}

// The file is not quoted: a value holding the field terminator, a CR or a
// LF would read back as other rows or columns. Before, it was written as it
// stood and the run said nothing; now it fails its column's conversion: the
// row is neither written nor counted and is reported.
struct SeparatorCase {
    TFormat Format;
    const char* Terminator;
    std::vector<int> Reported;   // ids of the rows reported
    std::string File;            // what the data file holds
};

TEST_F(FileBulk, OutReportsValuesHoldingASeparator) {
    Sql("insert k values (1, 'plain')\ninsert k values (2, 'a' + char(9) + 'b')\n"
        "insert k values (3, 'c' + char(13) + 'd')\ninsert k values (4, 'e' + char(10) + 'f')\n"
        "insert k values (5, 'g||h')\ninsert k values (6, 'last')");
    const SeparatorCase Cases[] = {
        {bcCharacter, "", {2, 3, 4}, "1\tplain\r\n5\tg||h\r\n6\tlast\r\n"},
        {bcNone, "||", {3, 4, 5}, "1||plain\r\n2||a\tb\r\n6||last\r\n"},
    };
    for (const SeparatorCase& C : Cases) {
        SCOPED_TRACE(C.Terminator);
        Bulk->SetDirection(bdOut);
        Bulk->SetFormat(C.Format);
        Bulk->SetFieldTerminator(C.Terminator);
        std::vector<std::string> Converts;
        Bulk->OnConvertError = [&](rtl::TObject*, int, int Column, int, const std::string&, const std::string& Msg) {
            Converts.push_back(std::to_string(Column) + ":" + Msg.substr(0, Msg.find(" - ")));
        };
        ASSERT_EQ(Run(), "");
        EXPECT_EQ(ReadFile(File("data.txt")), C.File);
        EXPECT_EQ(Bulk->RowsCopied(), 3);
        std::vector<std::string> Expect;
        for (int Id : C.Reported) Expect.push_back("1:Record " + std::to_string(Id));
        EXPECT_EQ(Converts, Expect);
        const std::string Errors = ErrorFileText();
        for (int Id : C.Reported)
            EXPECT_NE(Errors.find("Record " + std::to_string(Id) + " - Error converting \""), std::string::npos)
                << Errors;
        // What was written reads back as the rows it came from.
        Sql("create table back (id int not null, name varchar(10) null)");
        Bulk->SetTableName("back");
        Bulk->SetDirection(bdIn);
        ASSERT_EQ(Run(), "");
        EXPECT_EQ(Sql("select id, name from back order by id"),
                  Sql("select id, name from k where id in (select id from back) order by id"));
        EXPECT_EQ(Sql("select count(*) from back"), (Rows{{"3"}}));
        Sql("drop table back");
        Bulk->SetTableName("k");
    }
}

// Each value is looked at several bytes at a time: a separator is found at
// every place of a value, in its first bytes, its last and between, exactly
// where a search of each byte finds one.
TEST_F(FileBulk, OutFindsASeparatorAtEveryPlaceOfAValue) {
    Sql("create table w (id int not null, name varchar(30) null)");
    const char Bytes[] = {'\t', '\n', '\r', '|'};
    std::vector<std::string> Values;
    for (const int Length : {1, 7, 8, 9, 16, 20}) {
        Values.push_back(std::string(static_cast<std::size_t>(Length), 'x'));
        for (int At = 0; At < Length; ++At)
            for (const char B : Bytes) {
                std::string V(static_cast<std::size_t>(Length), 'x');
                V[static_cast<std::size_t>(At)] = B;
                Values.push_back(V);
            }
    }
    std::string Insert;
    for (std::size_t I = 0; I < Values.size(); ++I) {
        std::string Expr = "''";
        for (const char C : Values[I]) Expr += " + char(" + std::to_string(static_cast<int>(C)) + ")";
        Insert += "insert w values (" + std::to_string(I) + ", " + Expr + ")\n";
    }
    Sql(Insert);
    for (const OutTerminators& C : {OutTerminators{bcCharacter, "|", "\t\r\n"}, OutTerminators{bcNone, "|", "|\r\n"}}) {
        SCOPED_TRACE(C.Separators);
        const std::vector<int> Reported = OutOfW(C.Format, C.Terminator);
        std::vector<int> Expect;
        std::string Written;
        const std::string Term = C.Format == bcCharacter ? "\t" : C.Terminator;
        for (std::size_t I = 0; I < Values.size(); ++I) {
            if (Values[I].find_first_of(C.Separators) != std::string::npos) Expect.push_back(static_cast<int>(I));
            else Written += std::to_string(I) + Term + Values[I] + "\r\n";
        }
        EXPECT_EQ(Reported, Expect);
        EXPECT_EQ(ReadFile(File("data.txt")), Written);
    }
}

// Each value and terminator is moved into the row as it is, whatever its
// length (short ones are moved as words that may overlap).
TEST_F(FileBulk, OutWritesValuesOfEveryLengthWhole) {
    Sql("create table w (id int not null, name varchar(40) null)");
    std::string Insert;
    std::vector<std::string> Values;
    for (int Length = 1; Length <= 40; ++Length) {
        std::string V;
        for (int I = 0; I < Length; ++I) V += static_cast<char>('a' + (I * 7 + Length) % 26);
        Values.push_back(V);
        Insert += "insert w values (" + std::to_string(Length) + ", '" + V + "')\n";
    }
    Insert += "insert w values (41, null)\n";
    Sql(Insert);
    for (const char* Term : {"|", "||", "<->", "~~~~~~~~~~~~~~~~~~", ""}) {
        SCOPED_TRACE(std::string("terminator '") + Term + "'");
        Bulk->SetTableName("w");
        Bulk->SetDirection(bdOut);
        Bulk->SetFormat(*Term ? bcNone : bcCharacter);
        Bulk->SetFieldTerminator(Term);
        ASSERT_EQ(Run(), "");
        const std::string T = *Term ? Term : "\t";
        std::string Expect;
        for (std::size_t I = 0; I < Values.size(); ++I) Expect += std::to_string(I + 1) + T + Values[I] + "\r\n";
        Expect += "41" + T + "\r\n";
        EXPECT_EQ(ReadFile(File("data.txt")), Expect);
    }
}

// While its block has room for the longest row, a row is put together in it
// as each text is found; near the block's end it is written after the
// events as before. Rows of many lengths fill the block several times over:
// every row, wherever it falls, is the line its texts make, and a row
// holding a separator is reported and leaves nothing of itself behind.
TEST_F(FileBulk, OutRowsAreTheSameWhereverTheBlockFills) {
    Sql("create table w (id int not null, name varchar(30) null, amount numeric(12,2) null, note varchar(255) null)");
    struct Row {
        std::string Name, Amount, Note;   // "" is NULL
    };
    std::vector<Row> Values;
    std::string Insert;
    const char Separators[] = {'\t', '\r', '\n', '|'};
    for (int I = 0; I < 1500; ++I) {
        Row R;
        R.Name = "n" + std::to_string(I);
        if (I % 13 == 5) R.Name.clear();
        R.Amount = I % 11 == 3 ? "" : std::to_string(I * 7) + "." + std::to_string(10 + I % 90);
        R.Note.assign(static_cast<std::size_t>(I * 37 % 256), static_cast<char>('a' + I % 26));
        // A separator at some place of the name or the note now and then.
        std::string* Holder = I % 2 ? &R.Note : &R.Name;
        if (I % 97 == 7 && !Holder->empty()) (*Holder)[static_cast<std::size_t>(I) % Holder->size()] = Separators[I % 4];
        auto Expr = [](const std::string& V) {
            if (V.empty()) return std::string("null");
            std::string E = "''";
            for (const char C : V) E += C == '\'' || static_cast<unsigned char>(C) < 32 || C == '|'
                                            ? " + char(" + std::to_string(static_cast<int>(C)) + ")"
                                            : std::string(" + '") + C + "'";
            return E;
        };
        Insert += "insert w values (" + std::to_string(I) + ", " + Expr(R.Name) + ", " +
                  (R.Amount.empty() ? "null" : R.Amount) + ", " + Expr(R.Note) + ")\n";
        Values.push_back(R);
        if (I % 100 == 99) {
            Sql(Insert);
            Insert.clear();
        }
    }
    for (const OutTerminators& C : {OutTerminators{bcCharacter, "", "\t\r\n"}, OutTerminators{bcNone, "|", "|\r\n"},
                                    OutTerminators{bcNone, "<>", "\r\n"}}) {
        SCOPED_TRACE(std::string("terminator '") + C.Terminator + "'");
        const std::vector<int> Reported = OutOfW(C.Format, C.Terminator);
        const std::string T = C.Format == bcCharacter ? "\t" : C.Terminator;
        std::string Written;
        std::vector<int> Expect;
        for (std::size_t I = 0; I < Values.size(); ++I) {
            const Row& R = Values[I];
            if (R.Name.find_first_of(C.Separators) != std::string::npos ||
                R.Note.find_first_of(C.Separators) != std::string::npos) {
                Expect.push_back(static_cast<int>(I));
                continue;
            }
            Written += std::to_string(I) + T + R.Name + T + R.Amount + T + R.Note + "\r\n";
        }
        EXPECT_EQ(Reported, Expect);
        EXPECT_EQ(Bulk->RowsCopied(), static_cast<int>(Values.size() - Expect.size()));
        const std::string File = ReadFile(this->File("data.txt"));
        ASSERT_GT(File.size(), 3u * (1u << 16));
        EXPECT_TRUE(File == Written) << "the first difference at byte "
                                     << std::mismatch(File.begin(), File.end(), Written.begin(), Written.end()).first -
                                            File.begin();
    }
}

// An integer's digits are written from its bound value: every column of the
// three integer types, at its limits and at every count of digits with
// either sign, is the text the integer has.
TEST_F(FileBulk, OutWritesEveryIntegerAsItsDigits) {
    Sql("create table w (id int not null, i int null, s smallint null, t tinyint null)");
    struct Limits {
        std::int64_t Low, High;
    };
    const Limits Types[] = {{INT32_MIN, INT32_MAX}, {-32768, 32767}, {0, 255}};
    std::vector<std::array<std::string, 3>> Rows;
    auto Add = [&](int Type, std::int64_t V) {
        if (V < Types[Type].Low || V > Types[Type].High) return;
        std::array<std::string, 3> Row;
        Row[static_cast<std::size_t>(Type)] = std::to_string(V);
        Rows.push_back(Row);
    };
    for (int Type = 0; Type < 3; ++Type) {
        Add(Type, Types[Type].Low);
        Add(Type, Types[Type].High);
        std::int64_t Power = 1;
        for (int Digits = 1; Digits <= 10; ++Digits, Power *= 10)
            for (const std::int64_t V : {Power - 1, Power, Power + 7, 2 * Power - 1, 9 * Power + Power - 1})
                for (const std::int64_t Signed : {V, -V}) Add(Type, Signed);
    }
    std::string Insert;
    for (std::size_t N = 0; N < Rows.size(); ++N) {
        Insert += "insert w values (" + std::to_string(N);
        for (const std::string& V : Rows[N]) Insert += ", " + (V.empty() ? std::string("null") : V);
        Insert += ")\n";
    }
    Sql(Insert);
    EXPECT_EQ(OutOfW(bcCharacter, ""), std::vector<int>{});
    std::string Expect;
    for (std::size_t N = 0; N < Rows.size(); ++N)
        Expect += std::to_string(N) + "\t" + Rows[N][0] + "\t" + Rows[N][1] + "\t" + Rows[N][2] + "\r\n";
    EXPECT_EQ(ReadFile(File("data.txt")), Expect);
}

// A number's or a date's text is not searched for separators when none of
// them can be in it: whatever the field terminator, every column of every
// type reports and writes what a search of each value finds, the texts of
// the tab-separated copy joined by the terminator.
TEST_F(FileBulk, OutSkipsTheSearchOnlyWhereNoSeparatorCanBe) {
    Sql(AllTypes("a"));
    WriteFile(File("data.txt"),
              std::string(kAllTypesLines) +
              "4\t7\t8\t0\t-0.125\t3.25e-05\t-1.5\t2.0001\t0.5\tAug 15 2024  1:02:03:004AM\tFeb 28 2000  9:59PM\t,|;:.\t"
              "a~~b 5+e-AM\t0xabcdef\t0x00\tx,y|z\t42\r\n");
    Bulk->SetTableName("a");
    ASSERT_EQ(Run(), "");
    ASSERT_EQ(Bulk->RowsCopied(), 4);
    // Every row's texts, as the tab-separated copy writes them.
    Bulk->SetDirection(bdOut);
    Bulk->SetFormat(bcCharacter);
    ASSERT_EQ(Run(), "");
    std::vector<std::vector<std::string>> Texts;
    {
        const std::string Tabbed = ReadFile(File("data.txt"));
        std::size_t From = 0;
        for (std::size_t End; (End = Tabbed.find("\r\n", From)) != std::string::npos; From = End + 2) {
            std::vector<std::string> Fields;
            const std::string Line = Tabbed.substr(From, End - From);
            std::size_t F = 0;
            for (std::size_t T; (T = Line.find('\t', F)) != std::string::npos; F = T + 1) Fields.push_back(Line.substr(F, T - F));
            Fields.push_back(Line.substr(F));
            Texts.push_back(Fields);
        }
    }
    ASSERT_EQ(Texts.size(), 4u);
    for (const char* Term : {",", "|", ";", "~~", "0", "5", "9", ":", ".", "-", "+", " ", "e", "A", "M", "x", "AM", "1.", "  "}) {
        SCOPED_TRACE(std::string("terminator '") + Term + "'");
        Bulk->SetFormat(bcNone);
        Bulk->SetFieldTerminator(Term);
        std::vector<std::string> Reported;
        Bulk->OnConvertError = [&](rtl::TObject*, int, int Column, int, const std::string&, const std::string& Msg) {
            Reported.push_back(std::to_string(Column) + ":" + Msg.substr(0, Msg.find(" - ")));
        };
        ASSERT_EQ(Run(), "");
        // What a search of each value finds.
        const std::string T = Term;
        std::string Written;
        std::vector<std::string> Expect;
        for (const std::vector<std::string>& Row : Texts) {
            int Holding = -1;
            for (std::size_t C = 0; C < Row.size() && Holding < 0; ++C) {
                const bool Found = T.size() == 1 ? Row[C].find_first_of(T + "\r\n") != std::string::npos
                                                 : Row[C].find_first_of("\r\n") != std::string::npos ||
                                                       Row[C].find(T) != std::string::npos;
                if (Found) Holding = static_cast<int>(C);
            }
            if (Holding >= 0) {
                Expect.push_back(std::to_string(Holding) + ":Record " + Row[0]);
                continue;
            }
            for (std::size_t C = 0; C < Row.size(); ++C) Written += Row[C] + (C + 1 < Row.size() ? T : "\r\n");
        }
        EXPECT_EQ(Reported, Expect);
        EXPECT_EQ(ReadFile(File("data.txt")), Written);
        Bulk->OnConvertError = nullptr;
    }
}

TEST_F(FileBulk, NativeOutIsRefusedAndLeavesTheFilesAsTheyWere) {
    // Before: each value was written up to its first zero byte, without
    // separators, and the run reported success.
    Sql("insert k values (1, 'a')");
    WriteFile(File("data.txt"), "old content");
    WriteFile(File("errors.txt"), "old errors");
    Bulk->SetDirection(bdOut);
    Bulk->SetFormat(bcNative);
    EXPECT_EQ(Run(), "bulk_file: Native format cannot be written; use Character or None");
    EXPECT_EQ(ReadFile(File("data.txt")), "old content");
    EXPECT_EQ(ReadFile(File("errors.txt")), "old errors");
    EXPECT_FALSE(Bulk->Running());
}

// Text over 32,768 bytes: the Bulk-Library describes text with the
// connection's text size and the copy sizes its buffers from it, so a 1 MB
// value goes In and Out whole once TextSize allows it; with the default it
// is reported, never cut. Before, text was always bound at 32,768 bytes.
TEST_F(FileBulk, TextAsLongAsTheTextSizeGoesInAndOutWhole) {
    Sql("create table tx (id int not null, t text null)");
    std::string Big(1048576, ' ');
    for (std::size_t I = 0; I < Big.size(); ++I) Big[I] = static_cast<char>('a' + I % 26);
    const std::string Data = "1\t" + Big + "\r\n2\tshort\r\n";
    Bulk->SetTableName("tx");

    // The default text size: the long value is reported by its first 100 characters.
    WriteFile(File("data.txt"), Data);
    Bulk->SetDirection(bdIn);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Sql("select id, datalength(t) from tx"), (Rows{{"2", "5"}}));
    EXPECT_EQ(ErrorFileText(),
              "Record 1 - Error converting \"" + Big.substr(0, 100) + "\", column \"t\", to type \"text\r\n\r\n");

    // Raised: whole, both ways.
    Sql("delete tx");
    Db->SetTextSize(1048576);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Sql("select id, datalength(t) from tx order by id"), (Rows{{"1", "1048576"}, {"2", "5"}}));
    EXPECT_EQ(ErrorFileText(), "");
    WriteFile(File("data.txt"), "");
    Bulk->SetDirection(bdOut);
    ASSERT_EQ(Run(), "");
    EXPECT_TRUE(ReadFile(File("data.txt")) == Data) << "the file differs";
    EXPECT_EQ(Bulk->RowsCopied(), 2);

    // Out with the default again: the long row is reported and left out.
    Db->SetTextSize(32768);
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(File("data.txt")), "2\tshort\r\n");
    EXPECT_EQ(Bulk->RowsCopied(), 1);
    EXPECT_EQ(ErrorFileText().rfind("Record 1 - ", 0), 0u);
}

TEST_F(FileBulk, OutWithTerminatorsWindowAndBatches) {
    Sql("insert k values (1, 'a')\ninsert k values (2, null)\ninsert k values (3, 'c')\ninsert k values (4, 'd')");
    Bulk->SetDirection(bdOut);
    Bulk->SetFormat(bcNone);
    Bulk->SetFieldTerminator("||");
    Bulk->SetFirstRow(2);
    Bulk->SetLastRow(3);
    Bulk->SetBatchSize(1);
    int Batches = 0;
    Bulk->OnBatch = [&](rtl::TObject*) { ++Batches; };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(File("data.txt")), "2||\r\n3||c\r\n");
    EXPECT_EQ(Bulk->RowsCopied(), 2);
    EXPECT_EQ(Batches, 2);
}

TEST_F(FileBulk, OutBatchEventsComeBeforeEachBatchOfRows) {
    // The Out loop tests the count before the row is added: OnBatch follows
    // rows 1, 3 and 5 with batches of 2.
    Sql("insert k values (1, 'a')\ninsert k values (2, 'b')\ninsert k values (3, 'c')\ninsert k values (4, 'd')\n"
        "insert k values (5, 'e')");
    Bulk->SetDirection(bdOut);
    Bulk->SetBatchSize(2);
    std::vector<int> SentAtBatch;
    std::vector<int> SentAtAfterRow;
    Bulk->OnBatch = [&](rtl::TObject*) { SentAtBatch.push_back(Bulk->RowNumber()); };
    Bulk->AfterRow = [&](rtl::TObject*) { SentAtAfterRow.push_back(Bulk->RowsSent()); };
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(SentAtBatch, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(SentAtAfterRow, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Bulk->RowsCopied(), 5);
}

TEST_F(FileBulk, OutWithTheLocalDateTimeText) {
    Sql("create table dt (id int not null, d datetime null)");
    // Before: a time before 1900 was counted back from its day and came out
    // as 6 PM of the next day.
    Sql("insert dt values (1, 'Dec 12 2026 10:30:15:123PM')\ninsert dt values (2, 'Jan  1 1800 6:00:00:000AM')");
    Bulk->SetTableName("dt");
    Bulk->SetDirection(bdOut);
    Bulk->SetPellamDtFmt(true);
    ASSERT_EQ(Run(), "");
    const rtl::TDateTime Expect = rtl::EncodeDate(2026, 12, 12) + rtl::EncodeTime(22, 30, 15, 0);
    rtl::TTimeStamp Old = rtl::DateTimeToTimeStamp(rtl::EncodeDate(1800, 1, 1));
    Old.Time = 6 * 3600 * 1000;
    EXPECT_EQ(ReadFile(File("data.txt")), "1\t" + rtl::DateTimeToStr(Expect) + "\r\n2\t" +
                                              rtl::DateTimeToStr(rtl::TimeStampToDateTime(Old)) + "\r\n");
    // (The day and the time summed name another moment.)
    EXPECT_NE(rtl::DateTimeToStr(rtl::TimeStampToDateTime(Old)),
              rtl::DateTimeToStr(rtl::EncodeDate(1800, 1, 1) + rtl::EncodeTime(6, 0, 0, 0)));
}

// ---- Errors of the run ----------------------------------------------------------------------------------

TEST_F(FileBulk, ErrorsBeforeAnyRowMoves) {
    struct ErrorCase {
        const char* Name;
        std::function<void()> Arrange;
        std::string Error;
    };
    const std::vector<ErrorCase> Cases = {
        {"no table", [&] { Bulk->SetTableName("  "); }, "bulk_file: Missing TableName property"},
        {"no connection", [&] { Bulk->SetDbName(""); }, "bulk_file: Database or DbName required"},
        {"unknown connection", [&] { Bulk->SetDbName("nosuch"); },
         "bulk_file: Could not find CTLibDatabase component named 'nosuch'"},
        {"no data file", [&] { Bulk->SetDataFile(File("missing.txt")); },
         "Error Accessing File '" + File("missing.txt") + "'"},
        {"blank data file", [&] { Bulk->SetDataFile(""); }, "Error Accessing File ''"},
        // Before: with RaiseException off the run silently did nothing.
        {"unwritable error file", [&] { Bulk->SetErrorFile(File("nodir/errors.txt")); },
         "Error Accessing File '" + File("nodir/errors.txt") + "'"},
        {"unknown table", [&] { Bulk->SetTableName("nosuch"); }, "Message  : 208"},
        {"no bulk login",
         [&] {
             Db->SetConnected(false);
             auto P = Db->ConProps();
             P.Exclude(cpBulk_Login);
             Db->SetConProps(P);
         },
         "cpBulk_Login must be selected for database component 'dbFile'"},
    };
    for (const ErrorCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteFile(File("data.txt"), Lines(2));
        Bulk->SetTableName("k");
        Bulk->SetDbName("dbFile");
        Bulk->SetDataFile(File("data.txt"));
        Bulk->SetErrorFile(File("errors.txt"));
        C.Arrange();
        const std::string Error = Run();
        EXPECT_NE(Error.find(C.Error), std::string::npos) << Error;
        EXPECT_EQ(Sql("select count(*) from k"), (Rows{{"0"}}));
        EXPECT_FALSE(Bulk->Running());
    }
}

// A Bulk-Library call that fails (with a client message, no server error)
// ends the run with the call's name.
TEST_F(FileBulk, FailingBulkLibraryCallsEndTheRunWithTheirName) {
    struct CallCase { srv::FaultPoint Point; const char* Error; };
    const CallCase Cases[] = {
        {srv::FaultPoint::BlkInit, "bulk_file: blk_init Failed"},
        {srv::FaultPoint::BlkDescribe, "bulk_file: blk_describe Failed"},
        {srv::FaultPoint::BlkBind, "bulk_file: blk_bind Failed"},
    };
    WriteFile(File("data.txt"), Lines(2));
    for (TBulkDirection Dir : {bdIn, bdOut}) {
        for (const CallCase& C : Cases) {
            SCOPED_TRACE(C.Error);
            srv::Fault F;
            F.Point = C.Point;
            F.Msg.Text = "Injected.";
            Embedded()->InjectFault(F);
            Bulk->SetDirection(Dir);
            EXPECT_EQ(Run(), C.Error);
            EXPECT_FALSE(Bulk->Running());
            // The connection is fine for the next run.
            EXPECT_EQ(Sql("select count(*) from k"), (Rows{{"0"}}));
        }
    }
    Bulk->SetDirection(bdIn);
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(Bulk->RowsCopied(), 2);
}

TEST_F(FileBulk, AnErrorFileThatIsTheDataFileIsRefused) {
    // Before: the error file was opened first and emptied the data file; the
    // run then copied nothing and said nothing.
    WriteFile(File("data.txt"), Lines(2));
    for (const std::string& Name : {File("data.txt"), File("sub/../data.txt")}) {
        SCOPED_TRACE(Name);
        Bulk->SetErrorFile(Name);
        EXPECT_EQ(Run(), "Error Accessing File '" + Name + "'");
        EXPECT_EQ(ReadFile(File("data.txt")), Lines(2));
    }
    EXPECT_EQ(Sql("select count(*) from k"), (Rows{{"0"}}));
}

TEST_F(FileBulk, BlankErrorFileRunsWithoutOne) {
    WriteFile(File("data.txt"), "1\ta\r\nbad\r\n");
    Bulk->SetErrorFile("");
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Table(), (Rows{{"1", "a"}}));
}

TEST_F(FileBulk, CountersStartAgainAtEachRun) {
    WriteFile(File("data.txt"), Lines(5));
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Bulk->RowsCopied(), 5);
    // The second run fails on its first row (all keys exist).
    EXPECT_NE(Run(), "");
    EXPECT_EQ(Bulk->RowsCopied(), 0);
    EXPECT_EQ(Bulk->RowsSent(), 0);
}

TEST_F(FileBulk, ColumnKinds) {
    Sql(AllTypes("a"));
    Bulk->SetTableName("a");
    Bulk->AfterCopy = [&](rtl::TObject*) {};
    std::vector<std::string> Names;
    std::vector<db::TFieldType> Kinds;
    Bulk->BeforeCopy = [&](rtl::TObject*) {
        for (int N = 1; N <= Bulk->Columns().Count(); ++N) {
            Names.push_back(Bulk->ColumnTypeName(N));
            Kinds.push_back(Bulk->ColumnFieldType(N));
        }
    };
    WriteFile(File("data.txt"), "");
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Names, (std::vector<std::string>{"int", "smallint", "tinyint", "bit", "real", "float", "money",
                                               "smallmoney", "numeric", "datetime", "smalldatetime", "char", "char",
                                               "binary", "binary", "text", "unknown"}));
    EXPECT_EQ(Kinds, (std::vector<db::TFieldType>{db::ftInteger, db::ftSmallint, db::ftSmallint, db::ftBoolean,
                                                  db::ftFloat, db::ftFloat, db::ftCurrency, db::ftCurrency,
                                                  db::ftFloat, db::ftDateTime, db::ftDateTime, db::ftString,
                                                  db::ftString, db::ftVarBytes, db::ftVarBytes, db::ftMemo,
                                                  db::ftUnknown}));
    EXPECT_EQ(Bulk->ColumnTypeName(99), "illegal");
}

} // namespace

// ---- Exact numerics -------------------------------------------------------------------

// Each column's limits, negative values, the smallest scale steps and leading
// zeros; a value that does not fit its column is a Record entry.
TEST_F(FileBulk, NumericsAtTheirLimitsGoInAndOutAsTheServerPrintsThem) {
    Sql("create table nk (id int not null, a numeric(38,10) null, b decimal(20,0) null, c numeric(38,38) null, "
        "d numeric(5,2) null)");
    // already in the server's text: these come out as they went in
    const std::string Limits =
        "1\t9999999999999999999999999999.9999999999\t99999999999999999999\t"
        "0.99999999999999999999999999999999999999\t999.99\r\n"
        "2\t-9999999999999999999999999999.9999999999\t-99999999999999999999\t"
        "-0.99999999999999999999999999999999999999\t-999.99\r\n"
        "3\t0.0000000001\t1\t0.00000000000000000000000000000000000001\t0.01\r\n"
        "4\t-0.0000000001\t-1\t-0.00000000000000000000000000000000000001\t-0.01\r\n";
    WriteFile(File("data.txt"),
              Limits +
              "5\t000012345678901234567890.12\t00000000000000000000000000000042\t.5\t+1.5\r\n"
              "6\t10000000000000000000000000000\t1\t0\t0\r\n"
              "7\t1\t123456789012345678901\t0\t0\r\n"
              "8\t1\t1\t1\t0\r\n"
              "9\t0\t0\t0\t1000\r\n"
              "10\t9223372036854775808\t9223372036854775808\t0\t-0\r\n");
    Bulk->SetTableName("nk");
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(Bulk->RowsCopied(), 6);
    const std::string Error = ErrorFileText();
    for (const char* Entry :
         {"Record 6 - Error converting \"10000000000000000000000000000\", column \"a\", to type \"numeric",
          "Record 7 - Error converting \"123456789012345678901\", column \"b\", to type \"decimal",
          "Record 8 - Error converting \"1\", column \"c\", to type \"numeric",
          "Record 9 - Error converting \"1000\", column \"d\", to type \"numeric"})
        EXPECT_NE(Error.find(Entry), std::string::npos) << Entry << "\n" << Error;

    Bulk->SetDirection(bdOut);
    Bulk->SetDataFile(File("out.txt"));
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(ReadFile(File("out.txt")),
              Limits +
              "5\t12345678901234567890.1200000000\t42\t0.50000000000000000000000000000000000000\t1.50\r\n"
              "10\t9223372036854775808.0000000000\t9223372036854775808\t0.00000000000000000000000000000000000000\t0.00\r\n");
}

// 10,000 random numeric(38,s) values in their canonical text go In and come
// Out byte for byte.
TEST_F(FileBulk, TenThousandRandomNumericsComeOutAsTheyWentIn) {
    const int Scales[] = {0, 10, 19, 38};
    Sql("create table rn (id int not null, s0 numeric(38,0) null, s10 numeric(38,10) null, s19 numeric(38,19) null, "
        "s38 numeric(38,38) null)");
    std::mt19937_64 Random(20261213);
    auto Digits = [&](int N, bool Lead) {
        std::string S;
        for (int K = 0; K < N; ++K) S += static_cast<char>('0' + (Lead && K == 0 ? 1 + Random() % 9 : Random() % 10));
        return S;
    };
    std::string Data;
    for (int Row = 1; Row <= 2500; ++Row) {
        Data += std::to_string(Row);
        for (int Scale : Scales) {
            // a whole part of 0 to 38 - scale digits (0 written alone), every decimal of the scale
            const int Whole = static_cast<int>(Random() % static_cast<unsigned>(38 - Scale + 1));
            std::string V = Random() % 2 ? "-" : "";
            V += Whole == 0 ? "0" : Digits(Whole, true);
            if (Scale > 0) V += "." + Digits(Scale, false);
            if (V.find_first_not_of("-0.") == std::string::npos) V = V.substr(V[0] == '-' ? 1 : 0);   // no "-0"
            Data += "\t" + V;
        }
        Data += "\r\n";
    }
    WriteFile(File("data.txt"), Data);
    Bulk->SetTableName("rn");
    ASSERT_EQ(Run(), "");
    ASSERT_EQ(ErrorFileText(), "");
    EXPECT_EQ(Bulk->RowsCopied(), 2500);
    Bulk->SetDirection(bdOut);
    Bulk->SetDataFile(File("out.txt"));
    ASSERT_EQ(Run(), "");
    EXPECT_TRUE(ReadFile(File("out.txt")) == Data);
}
