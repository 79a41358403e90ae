// The update object: its statements by kind of change, its stored-procedure
// names, and the internal queries that follow its connection and message settings.
#include <gtest/gtest.h>

#include <memory>

#include "core/database.h"
#include "dataset/ctquery.h"
#include "dataset/updatesql.h"
#include "rtl/typinfo.h"

using namespace tarnix;
using namespace db;

namespace {

// Form owns U through the component tree, so destroying Form at the end of a test also frees U
// unless a test has deleted it first.
struct UpdateSQLTest : ::testing::Test {
    std::unique_ptr<rtl::TComponent> Form = std::make_unique<rtl::TComponent>(nullptr);
    TCTLibUpdateSQL* U = new TCTLibUpdateSQL(Form.get());
};

TEST_F(UpdateSQLTest, EachKindOfChangeHasItsStatementAndQuery) {
    rtl::TStringList Lines;
    Lines.SetText("update t set name = :name\nwhere id = :OLD_id");
    // The setters copy the lines into the object's own lists. Changing Lines afterwards, as below,
    // does not affect what is stored.
    U->SetModifySQL(&Lines);
    Lines.SetText("insert t (id, name) values (:id, :name)");
    U->SetInsertSQL(&Lines);
    Lines.SetText("delete t where id = :OLD_id");
    U->SetDeleteSQL(&Lines);
    Lines.SetText("changed after assigning");   // the object holds copies

    struct Case { TUpdateKind Kind; const char* First; };
    const Case Cases[] = {{ukModify, "update t set name = :name"},
                          {ukInsert, "insert t (id, name) values (:id, :name)"},
                          {ukDelete, "delete t where id = :OLD_id"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.First);
        ASSERT_NE(U->GetSQL(C.Kind), nullptr);
        // Only the first line of each statement is checked. The modify statement has two lines.
        EXPECT_EQ(U->GetSQL(C.Kind)->Strings(0), C.First);
        ASSERT_NE(U->Query(C.Kind), nullptr);
        // Each kind has its own query, owned by the update object.
        EXPECT_EQ(U->Query(C.Kind)->Owner(), U);
    }
    EXPECT_NE(U->Query(ukModify), U->Query(ukInsert));
    EXPECT_NE(U->Query(ukInsert), U->Query(ukDelete));
    // Any value other than the three kinds gives a null statement list.
    EXPECT_EQ(U->GetSQL(static_cast<TUpdateKind>(3)), nullptr);
    // Passing null empties the delete statement; the list object stays in place.
    U->SetDeleteSQL(nullptr);
    EXPECT_EQ(U->DeleteSQL()->Count(), 0);
}

TEST_F(UpdateSQLTest, SyncQueriesHandsOnConnectionAndMessageSettings) {
    auto* Db = new TCTLibDatabase(Form.get());
    Db->SetName("dbUpd");
    U->SetDatabase(Db);
    U->SetDbName("dbUpd");
    U->SetMonitor(true);
    U->SetShowDbMessages(TShowDbMessages{smDbErr});
    U->SetMsgDialogs(TMsgDialogs{mdEnhErr});
    // SyncQueries copies the connection, its name, the monitor flag and both message settings into
    // all three queries. The queries only take on those settings when it runs.
    U->SyncQueries();
    for (TUpdateKind K : {ukModify, ukInsert, ukDelete}) {
        TCTQuery* Q = U->Query(K);
        EXPECT_EQ(Q->Database(), Db);
        EXPECT_EQ(Q->DbName(), "dbUpd");
        EXPECT_TRUE(Q->Monitor());
        EXPECT_EQ(Q->ShowDbMessages(), TShowDbMessages{smDbErr});
        EXPECT_EQ(Q->MsgDialogs(), TMsgDialogs{mdEnhErr});
    }
    // The connection going clears it in the object and in its queries.
    delete Db;
    EXPECT_EQ(U->Database(), nullptr);
    EXPECT_EQ(U->Query(ukModify)->Database(), nullptr);
}

TEST_F(UpdateSQLTest, StoredProcedureNamesAndTheirDefaults) {
    TCTUpdateStoredProcs* P = U->UpdateStoredProcs();
    EXPECT_FALSE(P->UseStoredProcs());
    EXPECT_TRUE(P->ParamsByName());
    TCTUpdateStoredProcs Other;
    Other.SetModifyStoredProc("upd_t");
    Other.SetInsertStoredProc("ins_t");
    Other.SetDeleteStoredProc("del_t");
    Other.SetUseStoredProcs(true);
    // SetUpdateStoredProcs copies the values into the object it already holds, so the pointer P
    // taken earlier sees the new names.
    U->SetUpdateStoredProcs(&Other);
    EXPECT_EQ(P->ModifyStoredProc(), "upd_t");
    EXPECT_EQ(P->InsertStoredProc(), "ins_t");
    EXPECT_EQ(P->DeleteStoredProc(), "del_t");
    EXPECT_TRUE(P->UseStoredProcs());
}

TEST_F(UpdateSQLTest, AClientDataSetForgetsItsUpdateObjectWhenItGoes) {
    auto* DS = new TCTQueryDataSet(Form.get());
    DS->SetUpdateObject(U);
    EXPECT_EQ(DS->UpdateObject(), U);
    // Deleting the update object clears the data set's reference to it, so the data set is not
    // left holding a deleted object.
    delete U;
    EXPECT_EQ(DS->UpdateObject(), nullptr);
}

TEST_F(UpdateSQLTest, PublishedPropertiesAreListed) {
    // The class is found by its name, and each of the listed properties, including the nested
    // UseStoredProcs, is registered for lookup.
    EXPECT_NE(rtl::GetClass("TCTLibUpdateSQL"), nullptr);
    for (const char* Name : {"DeleteSQL", "InsertSQL", "ModifySQL", "UpdateStoredProcs", "DbName", "Database"}) {
        SCOPED_TRACE(Name);
        EXPECT_NE(rtl::GetPropInfo(U, Name), nullptr);
    }
    EXPECT_NE(rtl::GetPropInfo(U->UpdateStoredProcs(), "UseStoredProcs"), nullptr);
}

} // namespace
