// Rows added and removed while a result is still being fetched: appends before
// and after every row is read, inserts between read rows, deletes of appended
// rows, through a live query, a table data set and cached updates. After each
// sequence the server holds exactly the rows the data set shows, read by a
// connection of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dataset/cttable.h"
#include "dataset/tests/livequery.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace tarnix::testing;
using namespace db;

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Step = std::function<void(TCTCustomDataSet*)>;

// Append adds the row at the end and Insert puts it before the current row. Under cached updates,
// Post only logs the row until ApplyUpdates. In the live tests the steps are checked against the
// server with nothing sent afterwards.
void Add(TCTCustomDataSet* DS, bool Append, int Id, const std::string& Name) {
    if (Append) DS->Append();
    else DS->Insert();
    DS->FieldByName("id")->SetAsInteger(Id);
    DS->FieldByName("name")->SetAsString(Name);
    DS->Post();
}
// Id and Name are captured by value, so the step can run long after the call that built it, from
// the static sequence table.
Step Appended(int Id, const std::string& Name) {
    return [=](TCTCustomDataSet* DS) { Add(DS, true, Id, Name); };
}
Step Inserted(int Id, const std::string& Name) {
    return [=](TCTCustomDataSet* DS) { Add(DS, false, Id, Name); };
}
// An ASSERT_TRUE inside a lambda returns only from that lambda; RunSequences checks
// HasFatalFailure after each step so a failed Locate stops the sequence.
Step Renamed(int Id, const std::string& Name) {
    return [=](TCTCustomDataSet* DS) {
        ASSERT_TRUE(DS->Locate("id", rtl::Variant(Id), TLocateOptions{}));
        DS->Edit();
        DS->FieldByName("name")->SetAsString(Name);
        DS->Post();
    };
}
Step Deleted(int Id) {
    return [=](TCTCustomDataSet* DS) {
        ASSERT_TRUE(DS->Locate("id", rtl::Variant(Id), TLocateOptions{}));
        DS->Delete();
    };
}
// Moves to the first row and then Count rows on: reads no further than that.
Step At(int Count) {
    // Moving on may fetch rows that are still pending. At(2) leaves row 3 current, so a following
    // Insert places its row before row 3, among rows already read.
    return [=](TCTCustomDataSet* DS) {
        DS->First();
        for (int I = 0; I < Count; ++I) DS->Next();
    };
}
// Last fetches every pending row, ending the result.
const Step ReadAll = [](TCTCustomDataSet* DS) { DS->Last(); };

// One scenario: its steps run in order on a freshly filled table, and Expected must match both the
// server and the data set.
struct Sequence {
    const char* What;
    std::vector<Step> Steps;
    Rows Expected;   // id and name, by id
};

// The table holds rows 1..5 named row1..row5; only the first is read at open.
const std::vector<Sequence>& Sequences() {
    // Built once, on the first call, and shared by every test.
    static const std::vector<Sequence> Table = {
        {"two appends before the rest is read",
         {Appended(100, "a"), Appended(101, "b")},
         {{"1", "row1"}, {"2", "row2"}, {"3", "row3"}, {"4", "row4"}, {"5", "row5"}, {"100", "a"}, {"101", "b"}}},
        {"two appends after every row is read",
         {ReadAll, Appended(100, "a"), Appended(101, "b")},
         {{"1", "row1"}, {"2", "row2"}, {"3", "row3"}, {"4", "row4"}, {"5", "row5"}, {"100", "a"}, {"101", "b"}}},
        {"an insert before the first row, then the rest read",
         {Inserted(100, "a"), ReadAll},
         {{"1", "row1"}, {"2", "row2"}, {"3", "row3"}, {"4", "row4"}, {"5", "row5"}, {"100", "a"}}},
        {"inserts between read rows",
         {At(2), Inserted(100, "a"), At(1), Inserted(101, "b")},
         {{"1", "row1"}, {"2", "row2"}, {"3", "row3"}, {"4", "row4"}, {"5", "row5"}, {"100", "a"}, {"101", "b"}}},
        {"an appended row deleted again",
         {Appended(100, "a"), Appended(101, "b"), Deleted(100)},
         {{"1", "row1"}, {"2", "row2"}, {"3", "row3"}, {"4", "row4"}, {"5", "row5"}, {"101", "b"}}},
        {"an appended row edited after the rest is read",
         {Appended(100, "a"), ReadAll, Renamed(100, "a2")},
         {{"1", "row1"}, {"2", "row2"}, {"3", "row3"}, {"4", "row4"}, {"5", "row5"}, {"100", "a2"}}},
        {"a read row edited and another deleted around an append",
         {Renamed(2, "two"), Appended(100, "a"), Deleted(4), Renamed(5, "five")},
         {{"1", "row1"}, {"2", "two"}, {"3", "row3"}, {"5", "five"}, {"100", "a"}}},
        {"an append cancelled, then another",
         {[](TCTCustomDataSet* DS) {
              // Row 99 is never posted, so neither the server nor the data set may hold it
              // afterwards.
              DS->Append();
              DS->FieldByName("id")->SetAsInteger(99);
              DS->Cancel();
          },
          Appended(100, "a"), ReadAll},
         {{"1", "row1"}, {"2", "row2"}, {"3", "row3"}, {"4", "row4"}, {"5", "row5"}, {"100", "a"}}},
    };
    return Table;
}

class SequencesTest : public LiveDatabaseTest {
protected:
    SequencesTest() : LiveDatabaseTest("dbSeq") {}
    void SetUp() override {
        LiveDatabaseTest::SetUp();
        Db->SetConnected(true);
    }
    // Run before every sequence, so each one starts from the same five rows. The unique index
    // makes the server refuse a second row with the same id.
    void Fill() {
        Srv.Sql("if object_id('seq') is not null drop table seq");
        Srv.Sql("create table seq (id int not null, name varchar(20) null)\n"
                "create unique index ix_seq on seq (id)\n"
                "insert seq values (1, 'row1')\ninsert seq values (2, 'row2')\ninsert seq values (3, 'row3')\n"
                "insert seq values (4, 'row4')\ninsert seq values (5, 'row5')");
    }
    // Ordered by the int column, so the order is numeric like Expected.
    Rows OnServer() { return Srv.Sql("select id, name from seq order by id"); }
    // The data set's rows, by id.
    static Rows Shown(TCTCustomDataSet* DS) {
        Rows R;
        // Walking from First to Eof also fetches any rows still pending.
        for (DS->First(); !DS->Eof(); DS->Next())
            R.push_back({DS->FieldByName("id")->AsString(), DS->FieldByName("name")->AsString()});
        // The ids are compared as numbers, since text order would put "100" before "2".
        std::sort(R.begin(), R.end(), [](const auto& A, const auto& B) { return std::stoi(A[0]) < std::stoi(B[0]); });
        return R;
    }

    // Count gives each new component a distinct name. RequestLive makes the query's rows editable.
    TCTQuery* NewQuery() {
        auto* Q = new TCTQuery(Form.get());
        Q->SetName("qSeq" + std::to_string(++Count));
        Q->SetDatabase(Db);
        Q->SQL()->SetText("select id, name from seq order by id");
        Q->SetRequestLive(true);
        return Q;
    }
    TCTTable* NewTable() {
        auto* T = new TCTTable(Form.get());
        T->SetName("tSeq" + std::to_string(++Count));
        T->SetDatabase(Db);
        T->SetTableName("seq");
        return T;
    }
    // Modify and delete find the row by OLD_id, the id it was read with, so an edit that changes
    // id still reaches the server's row.
    TCTLibUpdateSQL* NewUpdateObject() {
        auto* U = new TCTLibUpdateSQL(Form.get());
        U->InsertSQL()->SetText("insert seq (id, name) values (:id, :name)");
        U->ModifySQL()->SetText("update seq set id = :id, name = :name where id = :OLD_id");
        U->DeleteSQL()->SetText("delete seq where id = :OLD_id");
        return U;
    }

    // Every sequence on a fresh table through a data set that Make opens;
    // Apply sends what is cached (nothing for a live data set).
    void RunSequences(const std::function<TCTCustomDataSet*()>& Make,
                      const std::function<void(TCTCustomDataSet*)>& Apply) {
        for (const Sequence& S : Sequences()) {
            SCOPED_TRACE(S.What);
            Fill();
            TCTCustomDataSet* DS = Make();
            try {
                // Only one stored row shows results are still pending, which is the state every
                // sequence is meant to run in.
                ASSERT_EQ(DS->StoredRows(), 1) << "the open reads more than its first row";
                for (const Step& Do : S.Steps) {
                    Do(DS);
                    // This return also skips DS->Close and the remaining sequences.
                    if (::testing::Test::HasFatalFailure()) return;
                }
                // Apply runs before the server is read, so cached changes are compared only after
                // they are sent.
                Apply(DS);
                EXPECT_EQ(OnServer(), S.Expected);
                EXPECT_EQ(Shown(DS), S.Expected);
            } catch (const std::exception& E) {
                // An exception from any step or check becomes a failure of this sequence, and the
                // data set is still closed below.
                ADD_FAILURE() << E.what();
            }
            DS->Close();
        }
    }
};

TEST_F(SequencesTest, CachedUpdatesApplyExactlyTheLoggedRowsOfAQuery) {
    // One update object serves the query of every sequence in this test.
    TCTLibUpdateSQL* U = NewUpdateObject();
    RunSequences(
        [&] {
            TCTQuery* Q = NewQuery();
            Q->SetCachedUpdates(true);
            Q->SetUpdateObject(U);
            Q->Open();
            return Q;
        },
        [](TCTCustomDataSet* DS) {
            DS->ApplyUpdates();
            // An empty Delta after ApplyUpdates means every logged change was applied and none is
            // left to send twice.
            EXPECT_TRUE(DS->Delta()->IsEmpty());
        });
}

TEST_F(SequencesTest, CachedUpdatesApplyExactlyTheLoggedRowsOfATable) {
    TCTLibUpdateSQL* U = NewUpdateObject();
    RunSequences(
        [&] {
            TCTTable* T = NewTable();
            T->SetCachedUpdates(true);
            T->SetUpdateObject(U);
            T->Open();
            return T;
        },
        [](TCTCustomDataSet* DS) {
            DS->ApplyUpdates();
            EXPECT_TRUE(DS->Delta()->IsEmpty());
        });
}

TEST_F(SequencesTest, ALiveQueryWritesEachStepAsItIsPosted) {
    RunSequences(
        [&] {
            TCTQuery* Q = NewQuery();
            // The live query is given id as its PrimeFields before it opens.
            Q->PrimeFields()->SetText("id");
            Q->Open();
            return Q;
        },
        [](TCTCustomDataSet*) {});
}

TEST_F(SequencesTest, ATableDataSetWritesEachStepAsItIsPosted) {
    RunSequences(
        [&] {
            TCTTable* T = NewTable();
            // No index field names or update mode are set here.
            T->Open();
            return T;
        },
        [](TCTCustomDataSet*) {});
}

} // namespace
