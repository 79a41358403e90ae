// Cached updates: the change log applied through the update object's statements
// and through stored procedures, OnUpdateRecord's answers on the last change,
// a failure part-way with and without the transaction, and nothing sent twice.
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/texts.h"
#include "dataset/tests/livequery.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace tarnix::testing;
using namespace db;

namespace {

// U is built in SetUp and owned by Form; the tests change its statements or detach it before
// opening.
class CacheTest : public LiveQueryTest {
protected:
    void SetUp() override {
        LiveQueryTest::SetUp();
        U = new TCTLibUpdateSQL(Form.get());
        U->ModifySQL()->SetText("update emp set name = :name, pay = :pay where id = :OLD_id");
        U->InsertSQL()->SetText("insert emp (id, name) values (:id, :name)");
        // "OLD_" in a DeleteSQL names the field as well.
        U->DeleteSQL()->SetText("delete emp where id = :OLD_id");
    }
    // With soUseTransactionOnCache, a failing ApplyUpdates undoes the changes already sent, as
    // AFailureMidwayRollsBackAndKeepsTheWholeLog checks. Without it, those changes stay applied.
    TCTQuery* OpenCached(bool Transaction = true) {
        TCTQuery* Q = OpenLive();
        Q->SetCachedUpdates(true);
        Q->SetUpdateObject(U);
        Q->SetSQLOptions(Transaction ? TSQLOptions{soAutoFetchAll, soUseTransactionOnCache}
                                     : TSQLOptions{soAutoFetchAll});
        return Q;
    }
    // Two changes in this order: row 1 renamed, row 4 inserted.
    void TwoChanges(TCTQuery* Q) {
        // An ASSERT in a void helper only returns from it, so callers wrap TwoChanges in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(Locate(Q, 1));
        Q->Edit();
        Q->FieldByName("name")->SetAsString("Anna");
        Q->Post();
        Q->Append();
        Q->FieldByName("id")->SetAsInteger(4);
        Q->FieldByName("name")->SetAsString("Dee");
        Q->Post();
    }
    // The two changes, then row 3 deleted.
    void ThreeChanges(TCTQuery* Q) {
        ASSERT_NO_FATAL_FAILURE(TwoChanges(Q));
        ASSERT_TRUE(Locate(Q, 3));
        Q->Delete();
    }
    // Walks the Delta data set in log order and reads each entry's "Delta" field. An edit, an
    // append and a delete in that order read as {0, 1, 2}.
    std::vector<int> LoggedKinds(TCTQuery* Q) {
        std::vector<int> Kinds;
        for (Q->Delta()->First(); !Q->Delta()->Eof(); Q->Delta()->Next())
            Kinds.push_back(Q->Delta()->FieldByName("Delta")->AsInteger());
        return Kinds;
    }

    TCTLibUpdateSQL* U = nullptr;
};

TEST_F(CacheTest, ChangesWaitInTheLogUntilApplied) {
    TCTQuery* Q = OpenCached();
    int Posted = 0, Inserted = 0, Deleted = 0;
    // Each handler counts its kind of change as it is applied; each must fire exactly once for the
    // three changes.
    Q->AfterCachedRecPost = [&](rtl::TObject*, int) { ++Posted; };
    Q->AfterCachedRecInsert = [&](rtl::TObject*, int) { ++Inserted; };
    Q->AfterCachedRecDelete = [&](rtl::TObject*, int) { ++Deleted; };
    ThreeChanges(Q);
    EXPECT_EQ(Row(1)[0], "Ann");   // nothing sent yet
    EXPECT_EQ(LoggedKinds(Q), (std::vector<int>{0, 1, 2}));

    Q->ApplyUpdates();
    EXPECT_EQ(Row(1)[0], "Anna");
    EXPECT_EQ(Row(4)[0], "Dee");
    EXPECT_EQ(CountRows("id = 3"), 0);
    EXPECT_EQ((std::vector<int>{Posted, Inserted, Deleted}), (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(Q->Delta()->IsEmpty());
    // A successful apply leaves no transaction open.
    EXPECT_FALSE(Db->InTransaction());

    // A second apply has nothing left to send.
    Q->ApplyUpdates();
    // Rows 1, 2 and 4 make three. A second insert of row 4 would make four rows or fail as a
    // duplicate.
    EXPECT_EQ(CountRows(), 3);
    EXPECT_EQ(Inserted, 1);
}

// An empty log succeeds with no update object at all. A logged change then raises SNoUpdateObject,
// and once cached updates are off, any ApplyUpdates raises.
TEST_F(CacheTest, AnEmptyLogAppliesNothingEvenWithoutAnUpdateObject) {
    TCTQuery* Q = OpenCached();
    Q->SetUpdateObject(nullptr);
    EXPECT_NO_THROW(Q->ApplyUpdates());
    Q->Edit();
    Q->FieldByName("name")->SetAsString("x");
    Q->Post();
    try {
        Q->ApplyUpdates();
        FAIL() << "applied without an update object";
    } catch (const ECTDataSetException& E) {
        EXPECT_NE(E.Message().find(SNoUpdateObject), std::string::npos);
    }
    Q->SetUpdateObject(U);
    Q->SetCachedUpdates(false);
    EXPECT_THROW(Q->ApplyUpdates(), ECTDataSetException);   // "Not in cached update mode"
}

TEST_F(CacheTest, AFailureMidwayRollsBackAndKeepsTheWholeLog) {
    TCTQuery* Q = OpenCached(true);
    ThreeChanges(Q);
    // Row 3 is removed behind the data set's back, so the third change's delete matches no row and
    // the apply fails with SRecordChanged.
    Srv.Sql("delete emp where id = 3");   // the third change now finds nothing
    try {
        Q->ApplyUpdates();
        FAIL() << "applied a delete of a row that was gone";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_NE(E.Message().find(SRecordChanged), std::string::npos);
    }
    // The rollback undoes the rename and the insert, and all three entries stay in the log.
    EXPECT_FALSE(Db->InTransaction());
    EXPECT_EQ(Row(1)[0], "Ann");
    EXPECT_EQ(CountRows("id = 4"), 0);
    EXPECT_EQ(LoggedKinds(Q), (std::vector<int>{0, 1, 2}));
}

TEST_F(CacheTest, WithoutTheTransactionTheAppliedChangesStayApplied) {
    TCTQuery* Q = OpenCached(false);
    ThreeChanges(Q);
    Srv.Sql("delete emp where id = 3");
    EXPECT_THROW(Q->ApplyUpdates(), rtl::EDatabaseError);
    EXPECT_EQ(Row(1)[0], "Anna");
    EXPECT_EQ(Row(4)[0], "Dee");
    // Without the transaction, the rename and the insert leave the log once applied; only the
    // failed delete (kind 2) remains.
    EXPECT_EQ(LoggedKinds(Q), std::vector<int>{2});
}

TEST_F(CacheTest, OnUpdateRecordAnswersOnTheLastChange) {
    // The first change is always retried through the update object; the last gets the answer.
    struct Case {
        // Last is the handler's answer for the insert, which is the second change; the modify is
        // always answered with uaRetry.
        TUpdateAction Last;
        bool Raises;
        const char* FirstOnServer;   // row 1's name afterwards
        std::vector<int> Left;       // kinds still logged
    };
    const Case Cases[] = {
        {uaFail, true, "Ann", {0, 1}},
        {uaAbort, true, "Ann", {0, 1}},
        // Before, a skipped or self-applied last change rolled the whole apply back.
        {uaSkip, false, "Anna", {1}},
        {uaApplied, false, "Anna", {}},
        {uaRetry, false, "Anna", {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Last));
        // Resets rows 1 and 4, so every case starts from the same server state.
        Srv.Sql("delete emp where id in (1, 4)\ninsert emp (id, name) values (1, 'Ann')");
        TCTQuery* Q = OpenCached(true);
        ASSERT_NO_FATAL_FAILURE(TwoChanges(Q));
        Q->OnUpdateRecord = [&](TDataSet*, TUpdateKind Kind, TUpdateAction& Action) {
            Action = Kind == ukModify ? uaRetry : C.Last;
        };
        // uaFail and uaAbort raise and keep both entries. uaSkip keeps only the insert, and
        // uaApplied and uaRetry empty the log.
        if (C.Raises) EXPECT_ANY_THROW(Q->ApplyUpdates());
        else EXPECT_NO_THROW(Q->ApplyUpdates());
        EXPECT_FALSE(Db->InTransaction());
        EXPECT_EQ(Row(1)[0], C.FirstOnServer);
        EXPECT_EQ(LoggedKinds(Q), C.Left);
        // Whatever was applied is not sent again.
        const int Rows = CountRows();
        // With uaSkip the handler skips the logged insert again, so the row count holds for each
        // answer.
        if (!C.Raises) {
            Q->ApplyUpdates();
            EXPECT_EQ(CountRows(), Rows);
        }
        Q->Close();
    }
}

TEST_F(CacheTest, AFailAnswerSaysTheTableIsReadOnly) {
    TCTQuery* Q = OpenCached();
    Q->Edit();
    Q->FieldByName("name")->SetAsString("Nope");
    Q->Post();
    // The handler leaves Action as it came. Nothing applies the change, and the apply raises
    // STableReadOnly.
    Q->OnUpdateRecord = [](TDataSet*, TUpdateKind, TUpdateAction&) {};
    try {
        Q->ApplyUpdates();
        FAIL() << "a change nobody applied passed";
    } catch (const ECTDataSetException& E) {
        EXPECT_NE(E.Message().find(STableReadOnly), std::string::npos);
    }
}

TEST_F(CacheTest, AnAppliedInsertReadsItsIdentity) {
    // The table starts with one identity row, so the next identity value is 2.
    Srv.Sql("create table idt (id numeric(10,0) identity, name varchar(20) null)\ninsert idt (name) values ('first')");
    U->InsertSQL()->SetText("insert idt (name) values (:name)");
    TCTQuery* Q = OpenLive("select id, name from idt");
    Q->SetCachedUpdates(true);
    Q->SetUpdateObject(U);
    Q->SetFetchIdentity(true);
    Q->Append();
    Q->FieldByName("name")->SetAsString("second");
    Q->Post();
    // Before the apply the new row has no id. After it, SetFetchIdentity fills the field with the
    // value the server assigned.
    EXPECT_TRUE(Q->FieldByName("id")->IsNull());
    Q->ApplyUpdates();
    EXPECT_TRUE(Q->Locate("name", rtl::Variant("second"), TLocateOptions{}));
    EXPECT_EQ(Q->FieldByName("id")->AsInteger(), 2);
    EXPECT_TRUE(Q->Delta()->IsEmpty());
}

TEST_F(CacheTest, AMissingStatementIsReported) {
    // Without an insert statement, the apply raises ECTBadSQLException and leaves the insert (kind
    // 1) logged.
    U->InsertSQL()->Clear();
    TCTQuery* Q = OpenCached();
    Q->Append();
    Q->FieldByName("id")->SetAsInteger(9);
    Q->Post();
    EXPECT_THROW(Q->ApplyUpdates(), ECTBadSQLException);   // "No SQL statement available"
    EXPECT_EQ(LoggedKinds(Q), std::vector<int>{1});
}

TEST_F(CacheTest, StoredProceduresApplyTheChangesByParameterName) {
    // Each procedure's parameters bear the field names, and upd_emp's @OLD_id takes the id from
    // before the edit.
    Srv.Sql("create procedure upd_emp @OLD_id int, @name varchar(30), @pay money as\n"
            "update emp set name = @name, pay = @pay where id = @OLD_id");
    Srv.Sql("create procedure ins_emp @id int, @name varchar(30) as\ninsert emp (id, name) values (@id, @name)");
    Srv.Sql("create procedure del_emp @id int as\ndelete emp where id = @id");
    int Calls = 0;
    for (const char* Name : {"spUpd", "spIns", "spDel"}) {
        const std::string Proc = std::string(Name) == "spUpd" ? "upd_emp" : std::string(Name) == "spIns" ? "ins_emp" : "del_emp";
        TCTStoredProc* P = NewProc(Name, Proc);
        // Calls counts the procedures run, one per change.
        P->AfterExec = [&](rtl::TObject*) { ++Calls; };
    }
    U->UpdateStoredProcs()->SetModifyStoredProc("spUpd");
    U->UpdateStoredProcs()->SetInsertStoredProc("spIns");
    U->UpdateStoredProcs()->SetDeleteStoredProc("spDel");
    U->UpdateStoredProcs()->SetUseStoredProcs(true);
    U->ModifySQL()->Clear();   // not needed with procedures
    TCTQuery* Q = OpenCached();
    ThreeChanges(Q);
    Q->ApplyUpdates();
    EXPECT_EQ(Calls, 3);
    EXPECT_EQ(Row(1)[0], "Anna");
    EXPECT_EQ(Row(4)[0], "Dee");
    EXPECT_EQ(CountRows("id = 3"), 0);
    EXPECT_TRUE(Q->Delta()->IsEmpty());

    // By position the first parameter takes the first field.
    U->UpdateStoredProcs()->SetParamsByName(false);
    // del_emp has one parameter, which by position takes id, the first field.
    ASSERT_TRUE(Locate(Q, 2));
    Q->Delete();
    Q->ApplyUpdates();
    EXPECT_EQ(CountRows("id = 2"), 0);

    // A name that no procedure component bears raises an ECTDataSetException naming it, and row 1
    // stays on the server.
    U->UpdateStoredProcs()->SetDeleteStoredProc("spNone");
    ASSERT_TRUE(Locate(Q, 1));
    Q->Delete();
    try {
        Q->ApplyUpdates();
        FAIL() << "applied through a procedure that is not there";
    } catch (const ECTDataSetException& E) {
        EXPECT_NE(E.Message().find("No 'TCTStoredProc' component named 'spNone' can be found"), std::string::npos);
    }
    EXPECT_EQ(CountRows("id = 1"), 1);
}

} // namespace

namespace {

TEST_F(CacheTest, TheProviderSlotRunsTheUpdateObjectsStatement) {
    // Old values by "OLD_", the others new ones; here the changed row is the delta.
    U->ModifySQL()->SetText("update emp set name = :name where id = :OLD_id");
    TCTQuery* Q = OpenCached();
    ASSERT_TRUE(Locate(Q, 1));
    Q->Edit();
    Q->FieldByName("name")->SetAsString("Viaprovider");
    Q->Post();
    // PSUpdateRecord runs ModifySQL with Q as the delta and gives true once the row is written.
    // After row 1 is gone, the same call raises.
    EXPECT_TRUE(Q->PSUpdateRecord(ukModify, Q));
    EXPECT_EQ(Row(1)[0], "Viaprovider");
    Srv.Sql("delete emp where id = 1");
    EXPECT_THROW(Q->PSUpdateRecord(ukModify, Q), rtl::EDatabaseError);   // "Record changed by another user"
    EXPECT_TRUE(Q->PSIsSQLSupported());
    EXPECT_EQ(Q->PSGetQuoteChar(), "");
    EXPECT_FALSE(Q->PSInTransaction());
    // PSStartTransaction opens a transaction and PSEndTransaction(false) ends it, each change seen
    // through PSInTransaction.
    Q->PSStartTransaction();
    EXPECT_TRUE(Q->PSInTransaction());
    Q->PSEndTransaction(false);
    EXPECT_FALSE(Q->PSInTransaction());
}

} // namespace
