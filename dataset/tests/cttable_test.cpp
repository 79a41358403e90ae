// The table data set against the embedded server: its statement, index discovery
// through either server family's catalog, index order, a master and a detail
// table, a missing table and names with quotes in them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/exceptions.h"
#include "core/texts.h"
#include "dataset/cttable.h"
#include "dataset/tests/livedatabase.h"
#include "db/datasource.h"
#include "db/fields.h"
#include "db/params.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace db;
using namespace tarnix::testing;

namespace {

class Tables : public LiveDatabaseTest {
protected:
    Tables() : LiveDatabaseTest("dbMain") {}
    void SetUp() override {
        Srv.Sql("create table people (id int, last varchar(20), first varchar(20), city varchar(20))\n"
                "create unique clustered index ix_name on people (last, first)\n"
                "create index ix_city on people (city, last)\n"
                "insert people values (1, 'Berg', 'Anna', 'Chur')\n"
                "insert people values (2, 'Amsel', 'Bert', 'Bern')\n"
                "insert people values (3, 'Berg', 'Aldo', 'Bern')\n"
                "insert people values (4, 'Ceder', 'Cleo', 'Aarau')");
        LiveDatabaseTest::SetUp();
    }
    TCTTable* NewTable(const std::string& Name, const std::string& TableName) {
        auto* T = new TCTTable(Form.get());
        T->SetName(Name);
        T->SetDatabase(Db);
        T->SetTableName(TableName);
        return T;
    }
    // Whether a plain SELECT on the connection still returns rows.
    std::vector<std::string> SelectIds() {
        auto* Q = new TCTQueryDataSet(Form.get());
        Q->SetDatabase(Db);
        Q->SQL()->SetText("select id from people order by id");
        Q->Open();
        std::vector<std::string> Ids = Column(*Q, "id");
        Q->Free();
        return Ids;
    }
};

TEST_F(Tables, DefaultsAndTheStatement) {
    TCTTable* T = NewTable("tPeople", "  people ");
    EXPECT_EQ(T->TableName(), "people");
    EXPECT_TRUE(T->UseCTLibCursor());
    EXPECT_TRUE(T->AbortOnNoCols());
    EXPECT_FALSE(T->CachedUpdates());
    EXPECT_TRUE(T->DefaultIndex());
    EXPECT_EQ(T->FetchRows(), 10);
    EXPECT_EQ(T->StatementKind(), skTable);
    T->Open();
    EXPECT_EQ(T->DatabaseName(), "master");
    EXPECT_EQ(T->Separator(), "..");
    EXPECT_EQ(rtl::Trim(T->StatementText()), "SELECT id, last, first, city FROM master..people ORDER BY city,last ASC");
    EXPECT_EQ(Column(*T, "id"), (std::vector<std::string>{"4", "2", "3", "1"}));
    T->Close();
    // An owner prefix takes one dot; the ORDER BY option replaces the index order.
    T->SetTableName("dbo.people");
    T->SelectOptions()->SetOrderBy("id DESC");
    T->SetFilter("id > 1");
    T->SetFiltered(true);
    T->Open();
    EXPECT_EQ(T->Separator(), ".");
    EXPECT_EQ(rtl::Trim(T->StatementText()),
              "SELECT id, last, first, city FROM master.dbo.people WHERE (id > 1) ORDER BY id DESC");
    EXPECT_EQ(Column(*T, "id"), (std::vector<std::string>{"4", "3", "2"}));
}

TEST_F(Tables, MissingTableNameIsRefused) {
    TCTTable* T = NewTable("tNone", "   ");
    try {
        T->Open();
        FAIL() << "opened without a table name";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "tNone: " + std::string(SMissingTableName));
    }
}

// Both server families' catalogs give the same two indexes, each column under
// its own index in key order.
TEST_F(Tables, IndexDiscoveryInBothFamilies) {
    struct Case {
        const char* Rdbms;
        const char* FirstIndex;
        TIndexOptions NameOptions;
    };
    const Case Cases[] = {
        {RdbmsSybase, "ix_city", TIndexOptions{ixUnique, ixPrimary}},   // ordered by name
        {RdbmsAnywhere, "ix_name", TIndexOptions{}},                     // ordered by index id; no status
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Rdbms);
        Db->SetConnected(false);
        Db->SetRdbms(C.Rdbms);
        TCTTable* T = NewTable("tIdx", "people");
        T->Open();
        ASSERT_EQ(T->IndexDefs()->Count(), 2);
        EXPECT_EQ(T->IndexNames()->Strings(0), C.FirstIndex);
        EXPECT_EQ(T->IndexName(), C.FirstIndex);
        const TIndexDef* Name = T->IndexDefs()->Find("ix_name");
        const TIndexDef* City = T->IndexDefs()->Find("ix_city");
        EXPECT_EQ(Name->Fields(), "last;first");
        EXPECT_EQ(City->Fields(), "city;last");
        EXPECT_TRUE(Name->Options() == C.NameOptions);
        EXPECT_TRUE(City->Options() == TIndexOptions{});
        EXPECT_FALSE(T->IndexDefsStored());
        T->SetStoreDefs(true);
        EXPECT_TRUE(T->IndexDefsStored());
        EXPECT_TRUE(T->FieldDefsStored());
        T->Free();
    }
}

TEST_F(Tables, IndexNameOrdersTheRows) {
    struct Case {
        const char* Index;
        std::vector<std::string> Ids;
    };
    const Case Cases[] = {
        {"ix_name", {"2", "3", "1", "4"}},
        {"ix_city", {"4", "2", "3", "1"}},
        {"", {"4", "2", "3", "1"}},   // blank: the first index
    };
    TCTTable* T = NewTable("tOrder", "people");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Index);
        T->SetIndexName(C.Index);
        T->Open();
        EXPECT_EQ(Column(*T, "id"), C.Ids);
        T->Close();
    }
    // Without the default index and no name, the rows come in no index order.
    T->SetDefaultIndex(false);
    T->SetIndexName("");
    T->Open();
    EXPECT_EQ(rtl::Trim(T->StatementText()), "SELECT id, last, first, city FROM master..people");
}

TEST_F(Tables, DetailTableFollowsItsMaster) {
    Srv.Sql("create table orders (order_id int, who varchar(10))\n"
            "insert orders values (1, 'ann')\ninsert orders values (2, 'bob')\ninsert orders values (3, 'cy')\n"
            "create table lines (order_id int, item varchar(10))\n"
            "create index ix_lines on lines (order_id, item)\n"
            "insert lines values (1, 'pen')\ninsert lines values (1, 'ink')\ninsert lines values (2, 'pad')");
    TCTTable* Orders = NewTable("tOrders", "orders");
    auto* Source = new TDataSource(Form.get());
    Source->SetDataSet(Orders);
    TCTTable* Lines = NewTable("tLines", "lines");
    Lines->SetMasterSource(Source);
    Lines->SetMasterFields("order_id");
    Lines->SetIndexFieldNames("order_id");
    EXPECT_EQ(Lines->DataSource(), Source);

    Lines->Open();   // the master is closed: every line
    EXPECT_FALSE(Lines->MasterActive());
    EXPECT_EQ(Column(*Lines, "item"), (std::vector<std::string>{"ink", "pen", "pad"}));
    Orders->Open();   // the master opens: the detail reopens with the master's terms
    EXPECT_TRUE(Lines->MasterActive());
    EXPECT_EQ(Lines->MasterWhere(), " WHERE order_id = :order_id");
    EXPECT_EQ(Column(*Lines, "item"), (std::vector<std::string>{"ink", "pen"}));
    Orders->Next();
    EXPECT_EQ(Column(*Lines, "item"), std::vector<std::string>{"pad"});
    Orders->Next();
    EXPECT_TRUE(Lines->IsEmpty());
    Orders->First();
    EXPECT_EQ(Column(*Lines, "item"), (std::vector<std::string>{"ink", "pen"}));
    std::vector<TField*> MasterList, DetailList;
    Lines->GetDetailLinkFields(MasterList, DetailList);
    ASSERT_EQ(MasterList.size(), 1u);
    EXPECT_EQ(MasterList[0]->FieldName(), "order_id");
    ASSERT_EQ(DetailList.size(), 2u);   // the fields of the detail's index
    EXPECT_EQ(DetailList[0]->FieldName(), "order_id");

    // A new detail record takes the master's key when asked to.
    Lines->SetFetchMasterKeyValues(true);
    Lines->SetCachedUpdates(true);   // kept in the store here
    Lines->Append();
    EXPECT_EQ(Lines->FieldByName("order_id")->AsInteger(), 1);
    Lines->Cancel();

    Orders->Close();   // the master goes: the detail shows every line again
    EXPECT_TRUE(Lines->Active());
    EXPECT_FALSE(Lines->MasterActive());
    EXPECT_EQ(Column(*Lines, "item").size(), 3u);
}

// A mistyped table name used to leave the connection in format-only mode, where
// every later statement returned no rows.
TEST_F(Tables, AMissingTableLeavesTheConnectionWorking) {
    TCTTable* T = NewTable("tMissing", "no_such_table");
    EXPECT_FALSE(T->TableExists());
    EXPECT_THROW(T->Open(), rtl::Exception);
    EXPECT_FALSE(T->Active());
    EXPECT_FALSE(Db->ProcOptions().Contains(poFormatOnly));
    EXPECT_EQ(SelectIds(), (std::vector<std::string>{"1", "2", "3", "4"}));
    T->SetTableName("people");
    EXPECT_TRUE(T->TableExists());
    T->Open();
    EXPECT_EQ(Column(*T, "id").size(), 4u);
}

// Names reach the catalog SQL as literals with their quotes doubled: a quote in a
// name neither breaks the statement nor runs as SQL.
TEST_F(Tables, QuotesInNamesStayInsideTheLiterals) {
    Srv.Sql("create table [it's] (id int, label varchar(10))\n"
            "create index [ix_it's] on [it's] (label, id)\n"
            "insert [it's] values (1, 'b')\ninsert [it's] values (2, 'a')");
    EXPECT_EQ(CatalogName("dbo.[it's]"), "dbo.it's");
    EXPECT_EQ(CatalogName("\"a\"\"b\""), "a\"b");
    EXPECT_EQ(SQLStringLiteral("it's"), "it''s");
    for (const char* Rdbms : {RdbmsSybase, RdbmsAnywhere}) {
        SCOPED_TRACE(Rdbms);
        Db->SetConnected(false);
        Db->SetRdbms(Rdbms);
        TCTTable* T = NewTable("tQuote", "[it's]");
        EXPECT_TRUE(T->TableExists());
        T->Open();
        ASSERT_EQ(T->IndexDefs()->Count(), 1);
        EXPECT_EQ(T->IndexDefs()->Items(0)->Name(), "ix_it's");
        EXPECT_EQ(T->IndexDefs()->Items(0)->Fields(), "label;id");
        EXPECT_EQ(Column(*T, "id"), (std::vector<std::string>{"2", "1"}));
        T->Free();
    }
    // A name written to reach past its literal is only a name.
    TCTTable* T = NewTable("tInject", "x' or name like '%");
    EXPECT_FALSE(T->TableExists());
    EXPECT_NO_THROW(T->DiscoverIndexes());
    EXPECT_EQ(T->IndexDefs()->Count(), 0);
}

// Before, the name went into the SELECT, the index lookup and the write-back as
// written: a table whose name holds a blank could not even be opened.
TEST_F(Tables, ANameThatNeedsDelimitersOpensEditsInsertsAndDeletes) {
    Srv.Sql("create table [Order Lines] (id int not null, [Unit Price] money null, qty int null)\n"
            "create unique index [ix lines] on [Order Lines] (id)\n"
            "insert [Order Lines] values (1, 2.5, 3)\ninsert [Order Lines] values (2, 4, 5)");
    EXPECT_EQ(QuotedName("dbo.Order Lines"), "dbo.[Order Lines]");
    EXPECT_EQ(QuotedName("\"a b\".t"), "[a b].t");
    EXPECT_EQ(QuotedName("db..[x]"), "db..x");
    int Id = 10;
    for (const char* Name : {"Order Lines", "\"Order Lines\"", "[Order Lines]", "dbo.[Order Lines]"}) {
        SCOPED_TRACE(Name);
        TCTTable* T = NewTable("tLines", Name);
        T->Open();
        ASSERT_EQ(T->IndexDefs()->Count(), 1);
        EXPECT_EQ(Column(*T, "id"), (std::vector<std::string>{"1", "2"}));
        ASSERT_TRUE(T->Locate("id", rtl::Variant(1), TLocateOptions{}));
        T->Edit();
        T->FieldByName("Unit Price")->SetAsFloat(Id);
        T->Post();
        T->Append();
        T->FieldByName("id")->SetAsInteger(Id);
        T->FieldByName("Unit Price")->SetAsFloat(1);
        T->Post();
        EXPECT_EQ(Srv.Sql("select qty from [Order Lines] where id = " + std::to_string(Id)),
                  (std::vector<std::vector<std::string>>{{"NULL"}}));
        ASSERT_TRUE(T->Locate("id", rtl::Variant(Id), TLocateOptions{}));
        T->Delete();
        EXPECT_EQ(Srv.Sql("select id, [Unit Price] from [Order Lines] order by id"),
                  (std::vector<std::vector<std::string>>{{"1", std::to_string(Id) + ".0000"}, {"2", "4.0000"}}));
        T->Free();
        ++Id;
    }
}

// Without cached updates every post and delete reaches the table at once.
TEST_F(Tables, EditsAreWrittenBackUnlessCachedUpdates) {
    TCTTable* T = NewTable("tLive", "people");
    T->SetIndexName("ix_name");
    T->Open();
    T->FetchAll();   // Locate looks only at the rows fetched so far
    ASSERT_TRUE(T->Locate("id", rtl::Variant(1), TLocateOptions{}));
    T->Edit();
    T->FieldByName("city")->SetAsString("Zug");
    T->Post();
    T->Append();
    T->FieldByName("id")->SetAsInteger(5);
    T->FieldByName("last")->SetAsString("Dahl");
    T->FieldByName("first")->SetAsString("Dan");
    T->FieldByName("city")->SetAsString("Sion");
    T->Post();
    ASSERT_TRUE(T->Locate("id", rtl::Variant(4), TLocateOptions{}));
    T->Delete();
    EXPECT_EQ(Srv.Sql("select id, city from people order by id"),
              (std::vector<std::vector<std::string>>{{"1", "Zug"}, {"2", "Bern"}, {"3", "Bern"}, {"5", "Sion"}}));

    // With cached updates the table waits.
    T->SetCachedUpdates(true);
    ASSERT_TRUE(T->Locate("id", rtl::Variant(2), TLocateOptions{}));
    T->Edit();
    T->FieldByName("city")->SetAsString("Thun");
    T->Post();
    EXPECT_EQ(Srv.Sql("select city from people where id = 2"), (std::vector<std::vector<std::string>>{{"Bern"}}));
}

// The row to change must still be on the server: one changed meanwhile by
// someone else is not edited over.
TEST_F(Tables, CheckDupsRefusesARowChangedOnTheServer) {
    TCTTable* T = NewTable("tDups", "people");
    T->SetIndexName("ix_name");
    T->Open();
    T->FetchAll();
    ASSERT_TRUE(T->Locate("id", rtl::Variant(3), TLocateOptions{}));
    Srv.Sql("update people set first = 'Alma' where id = 3");
    try {
        T->Edit();
        FAIL() << "edited a row that is no longer on the server";
    } catch (const ECTDataSetException& E) {
        EXPECT_EQ(E.Message(), "tDups: " + std::string(SNoRecordFound));
    }
    EXPECT_EQ(T->State(), dsBrowse);
    EXPECT_THROW(T->Delete(), ECTDataSetException);
    EXPECT_EQ(Srv.Sql("select count(*) from people"), (std::vector<std::vector<std::string>>{{"4"}}));
    // Without the check the update finds no row by its old values, and says so.
    T->SetCheckDups(false);
    T->Edit();
    T->FieldByName("city")->SetAsString("Olten");
    EXPECT_THROW(T->Post(), rtl::Exception);
    EXPECT_EQ(Srv.Sql("select city from people where id = 3"), (std::vector<std::vector<std::string>>{{"Bern"}}));
}

TEST_F(Tables, ProviderSupport) {
    TCTTable* T = NewTable("tProv", "");
    T->PSSetCommandText("");
    EXPECT_EQ(T->PSGetTableName(), "");
    T->PSSetCommandText("people");
    EXPECT_EQ(T->PSGetTableName(), "people");
    EXPECT_EQ(T->PSGetDefaultOrder(), nullptr);
    T->Open();
    // No field is flagged as a key: the first unique index whose fields the data set has.
    EXPECT_EQ(T->PSGetKeyFields(), "last;first");
    EXPECT_EQ(T->PSGetIndexDefs(TIndexOptions{ixUnique})->Count(), 1);
    TParams Given(nullptr);
    Given.CreateParam(ftInteger, "lo", ptInput);
    T->PSSetParams(&Given);
    EXPECT_FALSE(T->Active());
    EXPECT_EQ(T->Params()->Count(), 1);
}

TEST_F(Tables, AnInsertReadsBackItsIdentity) {
    Srv.Sql("create table tags (tag_id numeric(10,0) identity, label varchar(10))\ninsert tags (label) values ('old')");
    TCTTable* T = NewTable("tTags", "tags");
    T->SetFetchIdentity(true);
    T->Open();
    T->Append();
    T->FieldByName("label")->SetAsString("new");
    T->Post();
    EXPECT_EQ(T->FieldByName("tag_id")->AsInteger(), 2);
    EXPECT_EQ(Srv.Sql("select tag_id from tags where label = 'new'"), (std::vector<std::vector<std::string>>{{"2"}}));
}

} // namespace
