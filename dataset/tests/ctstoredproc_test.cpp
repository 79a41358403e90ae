// The stored-procedure data set against the embedded server: parameters from
// the catalog of both server kinds, a call with input, output and
// input-output parameters and a return status, rows of a procedure, names
// with quotes, and the rules of setting the name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/database.h"
#include "dataset/ctstoredproc.h"
#include "dataset/tests/livedatabase.h"
#include "db/fields.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace db;
using namespace tarnix::testing;

namespace {

using Strs = std::vector<std::string>;

// Before the base SetUp, dbProc gets table t with three rows and three procedures. calc doubles @a
// into @b, appends ! to @c and returns 5. rows_above selects the rows with id over @lo and returns
// 7. noparams only returns 0.
class CTStoredProcs : public LiveDatabaseTest {
protected:
    CTStoredProcs() : LiveDatabaseTest("dbProc") {}
    void SetUp() override {
        Srv.Sql("create table t (id int, name varchar(20))\n"
                "insert t values (1, 'a')\ninsert t values (2, 'b')\ninsert t values (3, 'c')");
        Srv.Sql("create procedure calc @a int, @b int output, @c varchar(10) output as\n"
                "begin select @b = @a * 2 select @c = @c + '!' return 5 end");
        Srv.Sql("create procedure rows_above @lo int as\n"
                "begin select id, name from t where id > @lo order by id return 7 end");
        Srv.Sql("create procedure noparams as return 0");
        LiveDatabaseTest::SetUp();
    }
    // With ByDbName, the procedure reaches the database only through the name dbProc instead of
    // the Db object, so its name can be set before any connection exists.
    TCTStoredProc* NewProc(bool ByDbName = false) {
        auto* P = new TCTStoredProc(Form.get());
        P->SetName("sp" + std::to_string(++Count));
        if (ByDbName) P->SetDbName("dbProc");
        else P->SetDatabase(Db);
        return P;
    }
    // Each parameter as "name type-number param-type-number".
    static Strs Describe(const TParams& Ps) {
        Strs V;
        for (int I = 0; I < Ps.Count(); ++I) {
            const TParam* P = Ps.Items(I);
            V.push_back(P->Name() + " " + std::to_string(int(P->DataType())) + " " +
                        std::to_string(int(P->ParamType())));
        }
        return V;
    }
    // Builds one expected line in the same format Describe produces, so expectations can name the
    // enum values instead of their numbers.
    static std::string Entry(const std::string& Name, TFieldType T, TParamType K) {
        return Name + " " + std::to_string(int(T)) + " " + std::to_string(int(K));
    }
};

// The catalog marks @b and @c as output. Discovery appends an integer Result parameter for the
// return status, last in the list.
TEST_F(CTStoredProcs, ParametersComeFromTheSybaseCatalogWithTheirDirection) {
    Db->Connect();
    TCTStoredProc* P = NewProc();
    P->SetStoredProcName("calc");
    EXPECT_EQ(Describe(*P->Params()),
              (Strs{Entry("@a", ftInteger, ptInput), Entry("@b", ftInteger, ptOutput),
                    Entry("@c", ftString, ptOutput), Entry("Result", ftInteger, ptResult)}));
    // An owner prefix is looked up without it; a procedure without parameters still has its Result.
    P->SetStoredProcName("dbo.noparams");
    EXPECT_EQ(Describe(*P->Params()), Strs{Entry("Result", ftInteger, ptResult)});
}

TEST_F(CTStoredProcs, ParametersComeFromTheSQLAnywhereCatalog) {
    // Against the SQL Anywhere catalog, all three of calc's parameters come back as strings, the
    // int ones included. Directions and the trailing integer Result are the same as for the other
    // kind, and the owner prefix is dropped for the lookup here too.
    Db->SetRdbms(RdbmsAnywhere);
    Db->Connect();
    TCTStoredProc* P = NewProc();
    P->SetStoredProcName("owner.calc");
    EXPECT_EQ(Describe(*P->Params()),
              (Strs{Entry("@a", ftString, ptInput), Entry("@b", ftString, ptOutput),
                    Entry("@c", ftString, ptOutput), Entry("Result", ftInteger, ptResult)}));
}

TEST_F(CTStoredProcs, CallReturnsOutputInputOutputAndStatus) {
    Db->Connect();
    // Both bind modes must give the same answers: @b = 21 * 2 = 42, @c = 'hi' + '!' = 'hi!', and
    // status 5. Each of the three events fires exactly once per call, and the data set is not left
    // active.
    for (TParamBindMode Mode : {pbByNumber, pbByName}) {
        SCOPED_TRACE(Mode == pbByName ? "by name" : "by number");
        TCTStoredProc* P = NewProc();
        P->SetParamBindMode(Mode);
        P->SetStoredProcName("calc");
        int Statuses = 0, Returns = 0, Execs = 0;
        P->OnReturnStatus = [&](rtl::TObject*) { ++Statuses; };
        P->OnReturnParams = [&](rtl::TObject*) { ++Returns; };
        P->AfterExec = [&](rtl::TObject*) { ++Execs; };
        P->Params()->ParamByName("@a")->SetAsInteger(21);
        TParam* C = P->Params()->ParamByName("@c");
        // The catalog gives @c as output only, so it is made input-output before 'hi' is set;
        // otherwise no value would go in.
        C->SetParamType(ptInputOutput);
        C->SetAsString("hi");
        P->ExecProc();
        EXPECT_EQ(P->Params()->ParamByName("@b")->AsInteger(), 42);
        EXPECT_EQ(C->AsString(), "hi!");
        EXPECT_EQ(P->Params()->ParamByName("Result")->AsInteger(), 5);
        EXPECT_EQ(Statuses, 1);
        EXPECT_EQ(Returns, 1);
        EXPECT_EQ(Execs, 1);
        EXPECT_FALSE(P->Active());
    }
    // The connection is free again.
    EXPECT_EQ(Srv.Sql("select count(*) from t"), (std::vector<Strs>{{"3"}}));
}

TEST_F(CTStoredProcs, ExecProcReadsPastRowsAndComputeRowsToTheStatus) {
    // The procedure summed follows its rows with a compute row. ExecProc must read past both
    // results to reach the return status 9.
    Srv.Sql("create procedure summed as begin select id from t order by id compute sum(id) return 9 end");
    Db->Connect();
    // With @lo = 1, rows_above yields ids 2 and 3, which ExecProc reads past before taking status
    // 7.
    TCTStoredProc* Rows = NewProc();
    Rows->SetStoredProcName("rows_above");
    Rows->Params()->ParamByName("@lo")->SetAsInteger(1);
    Rows->ExecProc();
    EXPECT_EQ(Rows->Params()->ParamByName("Result")->AsInteger(), 7);
    TCTStoredProc* Summed = NewProc();
    Summed->SetStoredProcName("summed");
    Summed->ExecProc();
    EXPECT_EQ(Summed->Params()->ParamByName("Result")->AsInteger(), 9);
    EXPECT_FALSE(Summed->Active());
    // Nothing of either is left on the connection.
    EXPECT_EQ(Srv.Sql("select count(*) from t"), (std::vector<Strs>{{"3"}}));
}

// Open keeps the rows with ids above 1 (names b and c) as the data set. Once they are browsed,
// Result holds 7, and the data set cannot be modified.
TEST_F(CTStoredProcs, OpenReadsTheRowsThenTheStatus) {
    Db->Connect();
    TCTStoredProc* P = NewProc();
    P->SetStoredProcName("rows_above");
    P->Params()->ParamByName("@lo")->SetAsInteger(1);
    P->Open();
    Strs Names;
    for (P->First(); !P->Eof(); P->Next()) Names.push_back(P->FieldByName("name")->AsString());
    EXPECT_EQ(Names, (Strs{"b", "c"}));
    EXPECT_EQ(P->Params()->ParamByName("Result")->AsInteger(), 7);
    EXPECT_FALSE(P->CanModify());
    P->Close();
    // SQL text in place of the name.
    P->SQL()->SetText("exec rows_above 2");
    P->Open();
    // The SQL text passes 2 as @lo, so only id 3 comes back and it is the current row.
    EXPECT_EQ(P->FieldByName("id")->AsInteger(), 3);
}

TEST_F(CTStoredProcs, OpenReadsPastASecondSelectToTheOutputParameter) {
    // The procedure gives ids 1 and 2, then a second select of names, then sets @n to 11 and
    // returns 4. Open must keep only the first result and read past the second to reach the output
    // value and the status, firing OnReturnParams once.
    Srv.Sql("create procedure two_selects @n int output as\n"
            "begin select id from t where id < 3 order by id select name from t select @n = 11 return 4 end");
    Db->Connect();
    TCTStoredProc* P = NewProc();
    P->SetStoredProcName("two_selects");
    int Returns = 0;
    P->OnReturnParams = [&](rtl::TObject*) { ++Returns; };
    P->Open();
    Strs Ids;
    for (P->First(); !P->Eof(); P->Next()) Ids.push_back(P->FieldByName("id")->AsString());
    EXPECT_EQ(Ids, (Strs{"1", "2"}));
    EXPECT_EQ(P->Params()->ParamByName("Result")->AsInteger(), 4);
    EXPECT_EQ(P->Params()->ParamByName("@n")->AsInteger(), 11);
    EXPECT_EQ(Returns, 1);
    P->Close();
    EXPECT_EQ(Srv.Sql("select count(*) from t"), (std::vector<Strs>{{"3"}}));
}

TEST_F(CTStoredProcs, NamesWithQuotesAreQuotedInTheCatalogStatement) {
    // The two expected catalog statements show the quoting for each kind. With true, the SQL
    // Anywhere statement puts the name in single quotes and doubles the inner one (it''s). With
    // false, the Sybase statement puts it in double quotes and doubles the inner double quote.
    EXPECT_EQ(TCTStoredProc::ParamQuery("it's", true),
              "select distinct a.parm_name, a.parm_id, a.width, a.parm_mode_out from SYSPROCPARM a, SYSPROCEDURE c "
              "where a.parm_type = 0 and a.proc_id = c.proc_id and c.proc_name = 'it''s' order by a.parm_id");
    EXPECT_EQ(TCTStoredProc::ParamQuery("say\"hi", false),
              "SELECT c.name, t.name, c.length, c.status FROM syscolumns c, systypes t WHERE c.usertype = t.usertype "
              "AND c.id = object_id (\"say\"\"hi\") AND c.number = 1 ORDER BY colid ASC");
    Srv.Sql("create procedure [it's] @x int output as begin select @x = @x + 1 return 1 end");
    Srv.Sql("create procedure [say\"hi] @y int as return @y");
    // Under each server kind, both procedures must be found by their quoted names. Each has one
    // declared parameter plus Result, which makes the count 2.
    for (const char* Kind : {RdbmsSybase, RdbmsAnywhere}) {
        Db->Disconnect();
        Db->SetRdbms(Kind);
        Db->Connect();
        TCTStoredProc* P = NewProc();
        P->SetStoredProcName("it's");
        ASSERT_EQ(P->Params()->Count(), 2);
        EXPECT_EQ(P->Params()->Items(0)->Name(), "@x");
        EXPECT_EQ(P->Params()->Items(0)->ParamType(), ptOutput);
        P->SetStoredProcName("say\"hi");
        ASSERT_EQ(P->Params()->Count(), 2);
        EXPECT_EQ(P->Params()->Items(0)->Name(), "@y");
    }
    // And the call goes by the name as it stands.
    Db->Disconnect();
    Db->SetRdbms(RdbmsSybase);
    Db->Connect();
    TCTStoredProc* P = NewProc();
    P->SetStoredProcName("it's");
    // @x goes in as 9 and comes back as 9 + 1 = 10, with status 1.
    P->Params()->ParamByName("@x")->SetParamType(ptInputOutput);
    P->Params()->ParamByName("@x")->SetAsInteger(9);
    P->ExecProc();
    EXPECT_EQ(P->Params()->ParamByName("@x")->AsInteger(), 10);
    EXPECT_EQ(P->Params()->ParamByName("Result")->AsInteger(), 1);
}

TEST_F(CTStoredProcs, NameOfAnOpenDataSetIsRefusedAndTheDataSetStaysWhole) {
    Db->Connect();
    TCTStoredProc* P = NewProc();
    P->SetStoredProcName("rows_above");
    P->Params()->ParamByName("@lo")->SetAsInteger(0);
    // With @lo at 0 and FetchRows at 1, the rename is refused while the result is open. The old
    // name stays, and all three rows remain reachable afterwards.
    P->SetFetchRows(1);
    P->Open();
    EXPECT_THROW(P->SetStoredProcName("calc"), rtl::EDatabaseError);
    EXPECT_EQ(P->StoredProcName(), "rows_above");
    Strs Names;
    for (P->First(); !P->Eof(); P->Next()) Names.push_back(P->FieldByName("name")->AsString());
    EXPECT_EQ(Names, (Strs{"a", "b", "c"}));
}

TEST_F(CTStoredProcs, NameIsStoredWithDbNameAloneAndFoundOnceConnected) {
    // Not yet connected, the data set still stores each name. Running noparams needs no binding,
    // and nothing was discovered for rows_above either.
    TCTStoredProc* P = NewProc(true);
    P->SetStoredProcName("rows_above");   // not connected: nothing discovered
    EXPECT_EQ(P->Params()->Count(), 0);
    P->SetStoredProcName("noparams");
    EXPECT_EQ(P->StoredProcName(), "noparams");
    P->ExecProc();   // runs the new name; nothing to bind
    Db->Connect();
    P->SetStoredProcName("calc");
    EXPECT_EQ(P->Params()->Count(), 4);
    // Once connected, calc brings its four parameters. With AutoGetParams off, a new name leaves
    // that list of four in place.
    P->SetAutoGetParams(false);
    P->SetStoredProcName("rows_above");
    EXPECT_EQ(P->Params()->Count(), 4);   // kept without AutoGetParams
}

TEST_F(CTStoredProcs, DiscoveryWithoutANameIsRefused) {
    Db->Connect();
    TCTStoredProc* P = NewProc();
    try {
        // With no StoredProcName set, discovery must raise EDatabaseError with the missing-name
        // message.
        P->GetProcParams();
        FAIL() << "no error";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_NE(std::string(E.Message()).find("Missing StoredProcName property"), std::string::npos);
    }
}

TEST_F(CTStoredProcs, ProviderAndLookup) {
    Db->Connect();
    TCTStoredProc* P = NewProc();
    // PSSetCommandText sets the procedure name, and a procedure reports no table name. The static
    // lookup finds a data set by its component name and returns nullptr for an unknown one.
    // PSExecute runs calc, so @b = 1 * 2 = 2.
    P->PSSetCommandText("calc");
    EXPECT_EQ(P->StoredProcName(), "calc");
    EXPECT_EQ(P->PSGetTableName(), "");
    EXPECT_EQ(P->PSGetParams(), P->Params());
    EXPECT_EQ(TCTStoredProc::FindStoredProcDataSet(P->Name()), P);
    EXPECT_EQ(TCTStoredProc::FindStoredProcDataSet("nobody"), nullptr);
    P->Params()->ParamByName("@a")->SetAsInteger(1);
    P->PSExecute();
    EXPECT_EQ(P->Params()->ParamByName("@b")->AsInteger(), 2);
}

} // namespace
