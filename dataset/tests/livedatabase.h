// The form of the Open Client data set tests: a database component named by
// the test, on a temporary embedded server, with message boxes and the message
// window answered silently and everything the form owns freed after each test;
// and the data sets that write one table of it back.
#pragma once
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/msghandler.h"
#include "core/tests/live_server.h"
#include "dataset/ctquery.h"
#include "dataset/cttable.h"
#include "dataset/updatesql.h"
#include "db/dataset.h"
#include "db/fields.h"
#include "ui/services.h"

namespace tarnix::testing {

class LiveDatabaseTest : public ::testing::Test {
protected:
    explicit LiveDatabaseTest(std::string DbName) : FDbName(std::move(DbName)) {}

    // A test's own SetUp fills the server first, then calls this.
    void SetUp() override {
        ui::MessageBoxLog().clear();
        ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) { return ui::IDOK_; });
        SetMessageWindowHook([](const TMessageWindowRecord&) {});
        Form = std::make_unique<rtl::TComponent>(nullptr);
        Db = new TCTLibDatabase(Form.get());
        Db->SetName(FDbName);
        Db->SetServerName(Srv.Name());
        Db->SetUserName("sa");
        Db->SetLoginPrompt(false);
        Db->SetRdbms(RdbmsSybase);
    }
    void TearDown() override {
        Form.reset();
        ui::SetMessageBoxHook(nullptr);
        SetMessageWindowHook(nullptr);
    }

    // The values of one field, row by row from the first.
    static std::vector<std::string> Column(db::TDataSet& DS, const std::string& Field) {
        std::vector<std::string> Values;
        for (DS.First(); !DS.Eof(); DS.Next()) Values.push_back(DS.FieldByName(Field)->AsString());
        return Values;
    }

    // Over one table of the test's database, named by the test's count, not
    // yet open: a query that writes its rows back, a table data set, and the
    // statements an update object gives cached updates.
    TCTQuery* NewLiveQuery(const std::string& SQL) {
        auto* Q = new TCTQuery(Form.get());
        Q->SetName("q" + std::to_string(++Count));
        Q->SetDatabase(Db);
        Q->SQL()->SetText(SQL);
        Q->SetRequestLive(true);
        return Q;
    }
    TCTTable* NewTable(const std::string& Table) {
        auto* T = new TCTTable(Form.get());
        T->SetName("t" + std::to_string(++Count));
        T->SetDatabase(Db);
        T->SetTableName(Table);
        return T;
    }
    TCTLibUpdateSQL* NewUpdateObject(const std::string& Insert, const std::string& Modify, const std::string& Delete) {
        auto* U = new TCTLibUpdateSQL(Form.get());
        U->InsertSQL()->SetText(Insert);
        U->ModifySQL()->SetText(Modify);
        U->DeleteSQL()->SetText(Delete);
        return U;
    }
    // DS keeps its changes until ApplyUpdates sends them through U.
    static void CacheUpdates(TCTCustomDataSet* DS, TCTLibUpdateSQL* U) {
        DS->SetCachedUpdates(true);
        DS->SetUpdateObject(U);
    }

    // How many rows of Table have the id Id, as the server counts them.
    int RowsWithId(const std::string& Table, int Id) {
        auto R = Srv.Sql("select count(*) from " + Table + " where id = " + std::to_string(Id));
        return R.empty() ? -1 : std::stoi(R[0][0]);
    }

    // Row Id of Table through DS from its insert to its delete: appended with
    // Put(false) after its id, located and edited with Put(true), located and
    // deleted. Apply sends each change (nothing for a live data set,
    // ApplyUpdates for cached updates); Check(Edited) then looks at the server
    // after the insert and the edit, and no row may be left after the delete.
    // A change that throws fails the test with its step's name and leaves DS
    // browsing.
    void InsertEditDelete(TCTCustomDataSet* DS, const std::string& Table, int Id,
                          const std::function<void(bool Edited)>& Put, const std::function<void()>& Apply,
                          const std::function<void(bool Edited)>& Check) {
        const char* Step = "insert";
        try {
            DS->Append();
            DS->FieldByName("id")->SetAsInteger(Id);
            for (bool Edited : {false, true}) {
                if (Edited) {
                    Step = "edit";
                    ASSERT_TRUE(DS->Locate("id", rtl::Variant(Id), db::TLocateOptions{}));
                    DS->Edit();
                }
                Put(Edited);
                DS->Post();
                Apply();
                SCOPED_TRACE(Edited ? "edited" : "inserted");
                Check(Edited);
            }
            Step = "delete";
            ASSERT_TRUE(DS->Locate("id", rtl::Variant(Id), db::TLocateOptions{}));
            DS->Delete();
            Apply();
            EXPECT_EQ(RowsWithId(Table, Id), 0) << "deleted";
        } catch (const std::exception& E) {
            ADD_FAILURE() << Step << ": " << E.what();
            if (DS->State() != db::dsBrowse) DS->Cancel();
        }
    }

    LiveServer Srv;
    std::unique_ptr<rtl::TComponent> Form;   // owns the database and the data sets
    TCTLibDatabase* Db = nullptr;
    int Count = 0;                           // for the names of the data sets a test makes

private:
    std::string FDbName;
};

} // namespace tarnix::testing
