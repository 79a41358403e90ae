// Posting a live data set's rows to the server: the generated INSERT, UPDATE and
// DELETE in each update mode, a row changed by another connection, the
// single-record check, the identity of an insert, and the update object's
// statements and procedures used in place of the generated ones.
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/texts.h"
#include "dataset/tests/livequery.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace tarnix::testing;
using namespace db;

namespace {

using PostTest = LiveQueryTest;

std::string LastStatement(TCTCustomDataSet* Q) { return rtl::Trim(Q->PostQuery()->SQL()->Text()); }

TEST_F(PostTest, EditInsertAndDeleteReachTheServerInEachUpdateMode) {
    struct Case {
        TUpdateMode Mode;
        const char* Update;   // the statement that changes row 1's name
    };
    const Case Cases[] = {
        // The memo is never compared: its old value is longer than a converted VARCHAR.
        {upWhereAll,
         "UPDATE emp SET name=:s1_name WHERE 1=1 AND id=:w0_id AND name=:w1_name AND hired=:w3_hired AND pay=:w4_pay"},
        {upWhereChanged, "UPDATE emp SET name=:s1_name WHERE 1=1 AND id=:w0_id AND name=:w1_name"},
        {upWhereKeyOnly, "UPDATE emp SET name=:s1_name WHERE 1=1 AND id=:w0_id"},
    };
    int NextId = 10;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Update);
        TCTQuery* Q = OpenLive();
        SetKeys(Q, "id");
        Q->SetUpdateMode(C.Mode);
        const std::string Name = "Name" + std::to_string(NextId);

        ASSERT_TRUE(Locate(Q, 1));
        Q->Edit();
        Q->FieldByName("name")->SetAsString(Name);
        Q->Post();
        EXPECT_EQ(LastStatement(Q), C.Update);
        EXPECT_EQ(Row(1)[0], Name);
        EXPECT_EQ(Q->RowsAffected(), 1);
        EXPECT_TRUE(Q->Delta()->IsEmpty());   // without cached updates nothing stays logged

        Q->Append();
        Q->FieldByName("id")->SetAsInteger(NextId);
        Q->FieldByName("name")->SetAsString("D'Arcy");
        Q->FieldByName("note")->SetAsString("it's a memo with a quote");
        Q->Post();
        EXPECT_EQ(LastStatement(Q), "INSERT emp(id, name, note) VALUES (:p0_id, :p1_name, :p2_note)");
        EXPECT_EQ(Row(NextId, "name, note"), (std::vector<std::string>{"D'Arcy", "it's a memo with a quote"}));

        ASSERT_TRUE(Locate(Q, NextId));
        Q->Delete();
        EXPECT_EQ(CountRows("id = " + std::to_string(NextId)), 0);
        EXPECT_FALSE(Locate(Q, NextId));
        Q->Close();
        ++NextId;
    }
}

TEST_F(PostTest, AChangedOnlyDeleteWithoutKeysRemovesOnlyItsRow) {
    // Before, a delete changed no field, so its WHERE clause had no condition and emptied the table.
    TCTQuery* Q = OpenLive();
    Q->SetUpdateMode(upWhereChanged);
    ASSERT_TRUE(Locate(Q, 3));
    Q->Delete();
    EXPECT_EQ(LastStatement(Q), "DELETE emp WHERE 1=1 AND id=:w0_id AND name=:w1_name AND hired=:w3_hired AND pay=:w4_pay");
    EXPECT_EQ(CountRows(), 2);
    // Likewise an update of the memo alone.
    ASSERT_TRUE(Locate(Q, 1));
    Q->Edit();
    Q->FieldByName("note")->SetAsString("new note");
    Q->Post();
    EXPECT_EQ(CountRows("note like 'new note'"), 1);
}

TEST_F(PostTest, NullOldValuesAreComparedWithIsNullAndQuotesAreBound) {
    TCTQuery* Q = OpenLive();
    ASSERT_TRUE(Locate(Q, 2));
    Q->Edit();
    Q->FieldByName("pay")->SetAsFloat(12.5);
    Q->Post();
    EXPECT_EQ(LastStatement(Q),
              "UPDATE emp SET pay=:s4_pay WHERE 1=1 AND id=:w0_id AND name=:w1_name AND hired IS NULL AND pay IS NULL");
    EXPECT_EQ(Row(2), (std::vector<std::string>{"O'Hara", "12.5000"}));
}

TEST_F(PostTest, ATimeBetweenMillisecondsStillMatchesItsRow) {
    // Row 1's time is one tick (1/300 s) past the second; read as 3 ms, it must go back as that tick.
    TCTQuery* Q = OpenLive();
    ASSERT_TRUE(Locate(Q, 1));
    Q->Edit();
    Q->FieldByName("pay")->SetAsFloat(101);
    Q->Post();
    EXPECT_EQ(Row(1, "pay")[0], "101.0000");
}

TEST_F(PostTest, AnUnchangedRowSendsNothing) {
    TCTQuery* Q = OpenLive();
    ASSERT_TRUE(Locate(Q, 3));
    Srv.Sql("update emp set name = 'Changed' where id = 3");
    Q->Edit();
    Q->FieldByName("name")->SetAsString("Cy");
    Q->Post();   // nothing to send, so nothing can miss
    EXPECT_EQ(Row(3)[0], "Changed");
}

TEST_F(PostTest, ARowChangedByAnotherConnectionIsRefusedAndTheStoreKept) {
    // Before, a generated UPDATE or DELETE that matched nothing passed as done.
    TCTQuery* Q = OpenLive();
    Srv.Sql("update emp set name = 'Other' where id = 1\ndelete emp where id = 3");

    ASSERT_TRUE(Locate(Q, 1));
    Q->Edit();
    Q->FieldByName("name")->SetAsString("Mine");
    try {
        Q->Post();
        FAIL() << "posted over another user's change";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_NE(E.Message().find(SRecordChanged), std::string::npos);
    }
    Q->Cancel();
    EXPECT_EQ(Q->FieldByName("name")->AsString(), "Ann");
    EXPECT_EQ(Row(1)[0], "Other");
    EXPECT_TRUE(Q->Delta()->IsEmpty());

    ASSERT_TRUE(Locate(Q, 3));
    const int Before = Q->RecordCount();
    EXPECT_THROW(Q->Delete(), rtl::EDatabaseError);
    EXPECT_EQ(Q->RecordCount(), Before);
    EXPECT_TRUE(Locate(Q, 3));
}

TEST_F(PostTest, KeyOnlyWithoutKeysIsRefused) {
    TCTQuery* Q = OpenLive();
    Q->SetUpdateMode(upWhereKeyOnly);
    ASSERT_TRUE(Locate(Q, 1));
    Q->Edit();
    Q->FieldByName("name")->SetAsString("Keyless");
    try {
        Q->Post();
        FAIL() << "posted without a key";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_NE(E.Message().find(SNoKeyForUpdate), std::string::npos);
    }
    Q->Cancel();
    EXPECT_EQ(Row(1)[0], "Ann");
}

TEST_F(PostTest, SingleRecordCheckCountsTheRowByItsOldValues) {
    Srv.Sql("create table dup (k int null, v varchar(10) null)\n"
            "insert dup values (1, 'x')\ninsert dup values (1, 'x')\ninsert dup values (2, null)");
    TCTQuery* Q = OpenLive("select k, v from dup order by k, v");
    Q->First();   // one of the two equal rows
    try {
        Q->CheckSingleRecord();
        FAIL() << "two rows passed as one";
    } catch (const ECTDataSetException& E) {
        EXPECT_NE(E.Message().find(SMultipleRecords), std::string::npos);
    }
    Q->Last();   // k 2 with a null v: compared with IS NULL
    EXPECT_NO_THROW(Q->CheckSingleRecord());
    Srv.Sql("delete dup where k = 2");
    try {
        Q->CheckSingleRecord();
        FAIL() << "a missing row passed";
    } catch (const ECTDataSetException& E) {
        EXPECT_NE(E.Message().find(SNoRecordFound), std::string::npos);
    }
    // With keys only the key counts.
    SetKeys(Q, "k");
    Q->First();
    EXPECT_THROW(Q->CheckSingleRecord(), ECTDataSetException);

    TCTQuery* NoTable = OpenLive("select k from dup", false);   // not live: no table to write
    EXPECT_THROW(NoTable->CheckSingleRecord(), ECTBadSQLException);
}

TEST_F(PostTest, AnInsertReadsItsIdentity) {
    Srv.Sql("create table idt (id numeric(10,0) identity, name varchar(20) null)\ninsert idt (name) values ('first')");
    TCTQuery* Q = OpenLive("select id, name from idt");
    Q->SetFetchIdentity(true);
    Q->Append();
    Q->FieldByName("name")->SetAsString("second");
    Q->Post();
    EXPECT_EQ(Q->FieldByName("id")->AsInteger(), 2);
    EXPECT_EQ(Q->IdentityValue(), 2);
    EXPECT_EQ(Q->GetIdentity(), 2);
}

TEST_F(PostTest, TheUpdateObjectsStatementsReplaceTheGeneratedOnes) {
    auto* U = new TCTLibUpdateSQL(Form.get());
    U->ModifySQL()->SetText("update emp set name = :name + '!' where id = :OLD_id");
    U->DeleteSQL()->SetText("delete emp where id = :OLD_id and name = :name");
    TCTQuery* Q = OpenLive();
    Q->SetSQLOptions(TSQLOptions{soAutoFetchAll, soAlwaysUseUpdateObject});
    ASSERT_TRUE(Locate(Q, 1));
    Q->Edit();
    Q->FieldByName("id")->SetAsInteger(1);
    Q->FieldByName("name")->SetAsString("Bea");
    EXPECT_THROW(Q->Post(), ECTDataSetException);   // no update object yet
    Q->SetUpdateObject(U);
    Q->Post();
    EXPECT_EQ(Row(1)[0], "Bea!");
    ASSERT_TRUE(Locate(Q, 3));
    Q->Delete();
    EXPECT_EQ(CountRows("id = 3"), 0);
    // A delete that finds nothing is refused like the generated one.
    Srv.Sql("delete emp where id = 2");
    ASSERT_TRUE(Locate(Q, 2));
    EXPECT_THROW(Q->Delete(), rtl::EDatabaseError);
}

TEST_F(PostTest, TheUpdateObjectsProcedureReplacesTheGeneratedStatement) {
    Srv.Sql("create procedure ren_emp @OLD_id int, @name varchar(30) as\n"
            "update emp set name = @name where id = @OLD_id");
    int Calls = 0;
    NewProc("spRename", "ren_emp")->AfterExec = [&](rtl::TObject*) { ++Calls; };
    auto* U = new TCTLibUpdateSQL(Form.get());
    U->UpdateStoredProcs()->SetModifyStoredProc("spRename");
    TCTQuery* Q = OpenLive();
    Q->SetUpdateObject(U);
    Q->SetSQLOptions(TSQLOptions{soAutoFetchAll, soUseStoredProcsForUpdates});
    ASSERT_TRUE(Locate(Q, 3));
    Q->Edit();
    Q->FieldByName("name")->SetAsString("ByProc");
    Q->Post();
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Row(3)[0], "ByProc");
}

TEST_F(PostTest, ATransactionAroundTheStatementRollsBackWhatFailed) {
    TCTQuery* Q = OpenLive();
    Q->SetSQLOptions(TSQLOptions{soAutoFetchAll, soUseTransaction});
    ASSERT_TRUE(Locate(Q, 3));
    Q->Edit();
    Q->FieldByName("name")->SetAsString("InTx");
    Q->Post();
    EXPECT_FALSE(Db->InTransaction());
    EXPECT_EQ(Row(3)[0], "InTx");
    Srv.Sql("update emp set pay = 1 where id = 1");
    ASSERT_TRUE(Locate(Q, 1));
    Q->Edit();
    Q->FieldByName("name")->SetAsString("Lost");
    EXPECT_THROW(Q->Post(), rtl::EDatabaseError);
    EXPECT_FALSE(Db->InTransaction());
    Q->Cancel();
    EXPECT_EQ(Row(1)[0], "Ann");
}

// Before, the parser split "[Order Lines]" at its blank, and the query wrote
// back to a table named "[Order" with the correlation name "Lines]".
TEST_F(PostTest, ALiveQueryOverADelimitedNameWritesBack) {
    Srv.Sql("create table [Order Lines] (id int not null, [Unit Price] money null)\n"
            "insert [Order Lines] values (1, 2.5)");
    TCTQuery* Q = OpenLive("select id, [Unit Price] from [Order Lines] ol");
    EXPECT_EQ(Q->UpdateTableName(), "[Order Lines]");
    Q->Edit();
    Q->FieldByName("Unit Price")->SetAsString("7.25");
    Q->Post();
    Q->Append();
    Q->FieldByName("id")->SetAsInteger(2);
    Q->Post();
    EXPECT_EQ(Srv.Sql("select id, [Unit Price] from [Order Lines] order by id"),
              (std::vector<std::vector<std::string>>{{"1", "7.2500"}, {"2", "NULL"}}));
}

} // namespace
