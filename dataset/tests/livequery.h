// A live query data set over one table for the posting and cached-update tests:
// it names its table and key fields the way the query and table data sets do,
// against a small table on a temporary embedded server.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/msghandler.h"
#include "core/tests/live_server.h"
#include "dataset/ctdataset.h"
#include "dataset/updatesql.h"
#include "db/fields.h"
#include "ui/services.h"

namespace tarnix::testing {

class TLiveQuery : public TCTQueryDataSet {
public:
    TLiveQuery(rtl::TComponent* AOwner, const std::string& Table) : TCTQueryDataSet(AOwner) {
        SetUpdateTable("", Table);
    }
    std::vector<std::string> Keys;
    bool Live = true;

protected:
    bool LiveUpdates() const override { return Live; }
    std::vector<std::string> UpdateKeyFields() const override { return Keys; }
};

// A data set that calls a stored procedure with its parameters by name.
class TProcCall : public TCTCustomDataSet {
public:
    TProcCall(rtl::TComponent* AOwner, const std::string& Name, const std::string& Proc,
              const std::vector<std::string>& ParamNames)
        : TCTCustomDataSet(AOwner) {
        SetName(Name);
        SetDbName("dbPost");
        SetStatementKind(skStoredProc);
        SetStoredProcName(Proc);
        std::string Call = "exec " + Proc;
        for (std::size_t I = 0; I < ParamNames.size(); ++I) {
            Params()->CreateParam(db::ftUnknown, ParamNames[I], db::ptInput);
            Call += (I ? ", @" : " @") + ParamNames[I] + " = :" + ParamNames[I];
        }
        Text.SetText(Call);
    }
    void PSExecute() override {
        ++Calls;
        ExecSQL();
    }
    rtl::TStringList Text;
    int Calls = 0;

protected:
    rtl::TStrings* SQLText() const override { return const_cast<rtl::TStringList*>(&Text); }
};

// emp: id 1 has a memo longer than 30 characters and a time 1/300 s after the
// second (a tick that milliseconds do not show exactly); id 2 has a quote in its
// name and nulls; id 3 is plain.
class LiveQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Srv.Sql("create table emp (id int not null, name varchar(30) null, note text null, "
                "hired datetime null, pay money null)\n"
                "insert emp values (1, 'Ann', 'a note that is longer than thirty characters', "
                "'20240101 10:00:00.003', 100)\n"
                "insert emp values (2, 'O''Hara', null, null, null)\n"
                "insert emp values (3, 'Cy', 'short', '20240102 11:30:00', 300)");
        ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) { return ui::IDOK_; });
        SetMessageWindowHook([](const TMessageWindowRecord&) {});
        Form = std::make_unique<rtl::TComponent>(nullptr);
        Db = new TCTLibDatabase(Form.get());
        Db->SetName("dbPost");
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

    TLiveQuery* OpenLive(const std::string& SQL = "select id, name, note, hired, pay from emp order by id",
                         const std::string& Table = "emp") {
        auto* Q = new TLiveQuery(Form.get(), Table);
        Q->SetName("qLive" + std::to_string(++Count));
        Q->SetDbName("dbPost");
        Q->SQL()->SetText(SQL);
        Q->SetSQLOptions(TSQLOptions{soAutoFetchAll, soUseTransactionOnCache});
        Q->Open();
        return Q;
    }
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

    LiveServer Srv;
    std::unique_ptr<rtl::TComponent> Form;
    TCTLibDatabase* Db = nullptr;
    int Count = 0;
};

} // namespace tarnix::testing
