// Live queries over one table and stored procedures for the posting and
// cached-update tests, against a small table on a temporary embedded server.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/ctdataset.h"
#include "dataset/ctquery.h"
#include "dataset/ctstoredproc.h"
#include "dataset/tests/livedatabase.h"
#include "dataset/updatesql.h"
#include "db/fields.h"

namespace tarnix::testing {

// emp: id 1 has a memo longer than 30 characters and a time 1/300 s after the
// second (a tick that milliseconds do not show exactly); id 2 has a quote in its
// name and nulls; id 3 is plain.
class LiveQueryTest : public LiveDatabaseTest {
protected:
    LiveQueryTest() : LiveDatabaseTest("dbPost") {}
    void SetUp() override {
        Srv.Sql("create table emp (id int not null, name varchar(30) null, note text null, "
                "hired datetime null, pay money null)\n"
                "insert emp values (1, 'Ann', 'a note that is longer than thirty characters', "
                "'20240101 10:00:00.003', 100)\n"
                "insert emp values (2, 'O''Hara', null, null, null)\n"
                "insert emp values (3, 'Cy', 'short', '20240102 11:30:00', 300)");
        LiveDatabaseTest::SetUp();
    }

    // A query that writes its rows back to the one table it reads (RequestLive).
    TCTQuery* OpenLive(const std::string& SQL = "select id, name, note, hired, pay from emp order by id",
                       bool Live = true) {
        auto* Q = new TCTQuery(Form.get());
        Q->SetName("qLive" + std::to_string(++Count));
        Q->SetDbName("dbPost");
        Q->SQL()->SetText(SQL);
        Q->SetRequestLive(Live);
        Q->SetSQLOptions(TSQLOptions{soAutoFetchAll, soUseTransactionOnCache});
        Q->Open();
        return Q;
    }
    // A procedure data set whose parameters come from the catalog.
    TCTStoredProc* NewProc(const std::string& Name, const std::string& Proc) {
        Db->SetConnected(true);
        auto* P = new TCTStoredProc(Form.get());
        P->SetName(Name);
        P->SetDatabase(Db);
        P->SetStoredProcName(Proc);
        return P;
    }
    static void SetKeys(TCTQuery* Q, const std::string& Keys) { Q->PrimeFields()->SetText(Keys); }
    // One row of the table as the server has it: the columns' texts.
    std::vector<std::string> Row(int Id, const std::string& Columns = "name, pay") {
        auto Rows = Srv.Sql("select " + Columns + " from emp where id = " + std::to_string(Id));
        return Rows.empty() ? std::vector<std::string>{} : Rows[0];
    }
    int CountRows(const std::string& Where = "1=1") {
        auto Rows = Srv.Sql("select count(*) from emp where " + Where);
        return Rows.empty() ? -1 : std::stoi(Rows[0][0]);
    }
    static bool Locate(TCTCustomDataSet* Q, int Id) {
        return Q->Locate("id", rtl::Variant(Id), db::TLocateOptions{});
    }
};

} // namespace tarnix::testing
