// The catalog lister against the embedded server: every listing on both
// server kinds, with and without the owner prefix, and the SQL each sends.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browse/objinfo.h"
#include "browse/objselect.h"
#include "../../core/tests/component_test.h"
#include "catalog_server.h"
#include "core/database.h"
#include "core/exceptions.h"
#include "core/msghandler.h"
#include "core/query.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/services.h"

using namespace tarnix;

namespace {

using Strings = std::vector<std::string>;

// Copies the list into a std::vector in index order, using only Count() and Strings(I), so that
// whole listings can be compared with EXPECT_EQ and printed on failure.
Strings ToVector(rtl::TStrings* List) {
    Strings Out;
    for (int I = 0; I < List->Count(); ++I) Out.push_back(List->Strings(I));
    return Out;
}

// Exact, case-sensitive linear search. It is used where a listing holds more rows than the test
// pins down, such as the system tables and types.
bool Has(const Strings& List, const std::string& Name) {
    for (const auto& S : List)
        if (S == Name) return true;
    return false;
}

// Each listing by the name the tables below use.
const std::map<std::string, std::function<rtl::TStringList*(TCTLibObjInfo&)>>& Listings() {
    // Built once on the first call as a function-local static. The six one- and two-letter keys
    // are passed to GetObjects exactly as written, and they end up in its type = '...' filter (see
    // TheSQLOfEachListing). The other keys name their own Get method.
    static const std::map<std::string, std::function<rtl::TStringList*(TCTLibObjInfo&)>> Map = {
        {"Databases", [](TCTLibObjInfo& L) { return L.GetDatabases(); }},
        {"P", [](TCTLibObjInfo& L) { return L.GetObjects("P"); }},
        {"R", [](TCTLibObjInfo& L) { return L.GetObjects("R"); }},
        {"S", [](TCTLibObjInfo& L) { return L.GetObjects("S"); }},
        {"TR", [](TCTLibObjInfo& L) { return L.GetObjects("TR"); }},
        {"U", [](TCTLibObjInfo& L) { return L.GetObjects("U"); }},
        {"V", [](TCTLibObjInfo& L) { return L.GetObjects("V"); }},
        {"Users", [](TCTLibObjInfo& L) { return L.GetUsers(); }},
        {"Groups", [](TCTLibObjInfo& L) { return L.GetGroups(); }},
        {"Logins", [](TCTLibObjInfo& L) { return L.GetLogins(); }},
        {"SystemTypes", [](TCTLibObjInfo& L) { return L.GetSystemTypes(); }},
        {"UserTypes", [](TCTLibObjInfo& L) { return L.GetUserTypes(); }},
        {"Indexes", [](TCTLibObjInfo& L) { return L.GetIndexes(); }},
    };
    return Map;
}

// The core's component set-up over the catalog server; a connection here
// also names its server kind and opens salesdb.
class Lister : public tarnix::testing::ComponentTestOn<tarnix::testing::CatalogServer> {
protected:
    // Takes the connection from the base fixture, then sets its server kind (Sybase unless told
    // otherwise) and the salesdb database. Without salesdb, an empty SelectDb would have no
    // database to fall back on.
    TCTLibDatabase* NewDatabase(const std::string& Name, const std::string& Rdbms = RdbmsSybase) {
        TCTLibDatabase* D = ComponentTestOn::NewDatabase(Name);
        D->SetRdbms(Rdbms);
        D->SetDbName("salesdb");
        return D;
    }
    // Creates the lister with the fixture's Form as owner, and the tests never delete it. The name
    // "info" is the prefix that MissingConnectionRaises expects in the "DbName required" message.
    // The connection is found by its component name, not by a pointer.
    TCTLibObjInfo* NewLister(const std::string& DbName) {
        auto* L = new TCTLibObjInfo(Form.get());
        L->SetName("info");
        L->SetDbName(DbName);
        return L;
    }
};

// Each case builds its own owner, connection and lister, so the server kind, SelectDb and owner
// prefix of one case cannot carry over to the next.
TEST_F(Lister, EveryListingOnBothServerKinds) {
    struct Case {
        const char* Listing;
        const char* Rdbms;
        bool Owner;
        const char* SelectDb;   // "" lists the connection's database (salesdb)
        Strings Rows;
    };
    const char* Syb = RdbmsSybase;
    const char* Any = RdbmsAnywhere;
    // Rows are compared in order, and the listings sort them by name (ORDER BY name in
    // TheSQLOfEachListing). On the Anywhere kind, Databases returns db_name() only, so SelectDb
    // "hrdb" still yields salesdb. With the owner prefix, each name becomes owner + '.' + name.
    const Case Cases[] = {
        {"Databases", Syb, false, "", {"hrdb", "master", "salesdb", "tempdb"}},
        {"Databases", Any, false, "", {"salesdb"}},   // the current database only
        {"Databases", Any, false, "hrdb", {"salesdb"}},
        {"U", Syb, false, "", {"orders"}},
        {"U", Syb, true, "", {"dbo.orders"}},
        {"U", Any, false, "hrdb", {"depts", "staff"}},
        {"U", Any, true, "hrdb", {"dbo.depts", "dbo.staff"}},
        {"V", Syb, false, "", {"big_orders"}},   // the catalog views are system objects
        {"V", Syb, true, "hrdb", {"dbo.staff_names"}},
        {"V", Any, false, "", {"big_orders"}},
        {"P", Syb, false, "", {"list_orders"}},
        {"P", Any, true, "hrdb", {"dbo.add_staff"}},
        {"TR", Syb, false, "", {"orders_ins"}},
        {"TR", Syb, true, "hrdb", {"dbo.staff_del"}},
        {"R", Syb, false, "", {"positive"}},
        {"R", Any, false, "hrdb", {"short_name"}},
        {"Users", Syb, false, "", {"clerk", "dbo"}},
        {"Users", Any, false, "hrdb", {"dbo", "hrclerk"}},
        {"Groups", Syb, false, "", {"clerks", "public"}},
        {"Groups", Any, false, "hrdb", {"hr", "public"}},
        {"Logins", Syb, false, "", {"clerk", "sa"}},
        {"Logins", Any, false, "hrdb", {"clerk", "sa"}},
        {"UserTypes", Syb, false, "", {"amount_t"}},   // usertype 100: the first user type
        {"UserTypes", Any, false, "hrdb", {"name_t"}},
        {"Indexes", Syb, false, "", {"orders.ix_orders_amount"}},
        {"Indexes", Syb, false, "hrdb", {"depts.depts_pk", "staff.ix_staff_name"}},
        {"Indexes", Any, false, "", {"orders.ix_orders_amount"}},
    };
    for (const auto& C : Cases) {
        // Labels any failure with the case's listing, server kind, owner flag and SelectDb,
        // because all cases share one loop.
        SCOPED_TRACE(std::string(C.Listing) + " / " + C.Rdbms + (C.Owner ? " / owner" : "") + " / " + C.SelectDb);
        // The owner goes out of scope at the end of each iteration. The database and lister are
        // created under it, so the next case can reuse the name dbList.
        std::unique_ptr<rtl::TComponent> Owner(new rtl::TComponent(nullptr));
        auto* Db = new TCTLibDatabase(Owner.get());
        Db->SetName("dbList");
        Db->SetServerName(Srv.Name());
        Db->SetUserName("sa");
        Db->SetLoginPrompt(false);
        Db->SetRdbms(C.Rdbms);
        Db->SetDbName("salesdb");
        auto* L = new TCTLibObjInfo(Owner.get());
        // The lister looks up the connection named dbList among the components.
        L->SetDbName("dbList");
        L->SetSelectDb(C.SelectDb);
        L->SetPrefixObjWithOwner(C.Owner);
        // at() throws std::out_of_range for a key missing from Listings(), so a misspelt listing
        // in the table fails the test instead of comparing against nothing.
        EXPECT_EQ(ToVector(Listings().at(C.Listing)(*L)), C.Rows);
    }
}

// Runs on the default Sybase kind. It expects both the lower-case sys* names and the upper-case
// SYSTABLE/SYSINDEX names in the S listing, and no user table or view.
TEST_F(Lister, SystemListingsHoldTheServersOwnNamesOnly) {
    NewDatabase("dbMain");
    TCTLibObjInfo* L = NewLister("dbMain");
    const Strings Tables = ToVector(L->GetObjects("S"));
    for (const char* Name : {"sysobjects", "syscolumns", "systypes", "sysindexes", "sysusers", "SYSTABLE", "SYSINDEX"})
        EXPECT_TRUE(Has(Tables, Name)) << Name;
    EXPECT_FALSE(Has(Tables, "orders"));
    EXPECT_FALSE(Has(Tables, "big_orders"));
    const Strings Types = ToVector(L->GetSystemTypes());
    for (const char* Name : {"char", "varchar", "int", "money", "datetime", "text", "image"})
        EXPECT_TRUE(Has(Types, Name)) << Name;
    // amount_t is left out because SystemTypes keeps usertype < 100, and the query below shows
    // that amount_t has usertype 100. So 100 is the first value that UserTypes (usertype >= 100)
    // takes.
    EXPECT_FALSE(Has(Types, "amount_t"));
    // The user type of salesdb is the server's first one.
    EXPECT_EQ(Srv.Sql("select usertype from salesdb.dbo.systypes where name = 'amount_t'"),
              (std::vector<Strings>{{"100"}}));
}

// Checks the statement each listing leaves in its query. SelectDb "hrdb" qualifies the catalog
// tables as hrdb.dbo.*, while Databases (Sybase) and Logins read master.dbo.* whatever SelectDb
// says.
TEST_F(Lister, TheSQLOfEachListing) {
    struct Case {
        const char* Listing;
        const char* Rdbms;
        bool Owner;
        const char* SQL;
    };
    const char* Syb = RdbmsSybase;
    const char* Any = RdbmsAnywhere;
    // Users and Groups read the same table and are split by gid<>uid versus gid=uid. The owner
    // form joins sysusers with *= so that an object keeps its row even without a matching user.
    // Anywhere Indexes reads SYSINDEX/SYSTABLE unqualified and trims the joined name.
    const Case Cases[] = {
        {"Databases", Syb, false, "SELECT name FROM master.dbo.sysdatabases ORDER BY name"},
        {"Databases", Any, false, "select name = db_name()"},
        {"U", Syb, false, "SELECT name FROM hrdb.dbo.sysobjects WHERE type = 'U' ORDER BY name"},
        {"TR", Any, true,
         "SELECT su.name + '.' + so.name FROM hrdb.dbo.sysobjects so, hrdb.dbo.sysusers su WHERE so.uid *= su.uid AND "
         "so.type = 'TR' ORDER BY so.name"},
        {"Users", Syb, false, "SELECT name FROM hrdb.dbo.sysusers WHERE gid<>uid ORDER BY name"},
        {"Groups", Syb, false, "SELECT name FROM hrdb.dbo.sysusers WHERE gid=uid ORDER BY name"},
        {"Logins", Any, false, "SELECT name FROM master.dbo.syslogins ORDER BY name"},
        {"SystemTypes", Syb, false, "SELECT name FROM hrdb.dbo.systypes WHERE usertype < 100 ORDER BY name"},
        {"UserTypes", Syb, false, "SELECT name FROM hrdb.dbo.systypes WHERE usertype >= 100 ORDER BY name"},
        {"Indexes", Syb, false,
         "SELECT so.name + '.' + si.name FROM hrdb.dbo.sysobjects so,hrdb.dbo.sysindexes si WHERE so.id = si.id  AND "
         "si.indid<> 0 AND so.type IN ('U','S') ORDER BY so.name,si.indid"},
        {"Indexes", Any, false,
         "SELECT trim(st.table_name + '.' + si.index_name) FROM SYSINDEX si, SYSTABLE st WHERE st.table_id = "
         "si.table_id ORDER BY si.index_id"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Listing) + " / " + C.Rdbms);
        std::unique_ptr<rtl::TComponent> Owner(new rtl::TComponent(nullptr));
        auto* Db = new TCTLibDatabase(Owner.get());
        Db->SetName("dbSql");
        Db->SetServerName(Srv.Name());
        Db->SetUserName("sa");
        Db->SetLoginPrompt(false);
        // No DbName is set on the connection here, because only the generated SQL is compared.
        Db->SetRdbms(C.Rdbms);
        auto* L = new TCTLibObjInfo(Owner.get());
        L->SetDbName("dbSql");
        L->SetSelectDb("hrdb");
        L->SetPrefixObjWithOwner(C.Owner);
        // The returned list is not used; only the SQL text left in Query() matters.
        Listings().at(C.Listing)(*L);
        // Trim removes surrounding whitespace so that only the statement is compared.
        EXPECT_EQ(rtl::Trim(L->Query()->SQL()->Text()), C.SQL);
    }
}

// The code is trimmed and upper-cased before it reaches the SQL: " u" becomes 'U' and "tr" becomes
// 'TR'.
TEST_F(Lister, TypeCodeIsUpperCasedAndTrimmed) {
    NewDatabase("dbMain");
    TCTLibObjInfo* L = NewLister("dbMain");
    EXPECT_EQ(ToVector(L->GetObjects(" u")), Strings{"orders"});
    EXPECT_EQ(ToVector(L->GetObjects("tr")), Strings{"orders_ins"});
    // A quote stays inside the literal: nothing of that type, no SQL error.
    EXPECT_EQ(ToVector(L->GetObjects("'")), Strings{});
}

// An empty SelectDb is filled from the connection at the first listing and then kept.
TEST_F(Lister, EmptySelectDbTakesTheConnectionsDatabaseAndKeepsIt) {
    TCTLibDatabase* Db = NewDatabase("dbMain");
    TCTLibObjInfo* L = NewLister("dbMain");
    EXPECT_EQ(ToVector(L->GetObjects("U")), Strings{"orders"});
    // The first listing has written salesdb back into SelectDb, which is why the later change of
    // Db's database has no effect.
    EXPECT_EQ(L->SelectDb(), "salesdb");
    // A later change of the connection's database leaves the chosen one.
    Db->SetDbName("hrdb");
    EXPECT_EQ(ToVector(L->GetObjects("U")), Strings{"orders"});
    // Whitespace only counts as empty, so the next listing reads the connection's database again,
    // now hrdb.
    L->SetSelectDb("  ");
    EXPECT_EQ(ToVector(L->GetObjects("U")), (Strings{"depts", "staff"}));
    EXPECT_EQ(L->SelectDb(), "hrdb");
}

// Both ways of failing to reach a connection throw ECTMissingException before any query runs. Only
// the empty DbName case carries the lister's name as a prefix.
TEST_F(Lister, MissingConnectionRaises) {
    struct Case {
        const char* DbName;
        const char* Raised;
    };
    const Case Cases[] = {
        {"", "info: Database or DbName required"},
        {"nosuch", "Could not find CTLibDatabase component named 'nosuch'"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.DbName);
        // Created on the stack with no owner, so it is destroyed at the end of each iteration.
        TCTLibObjInfo L(nullptr);
        L.SetName("info");
        L.SetDbName(C.DbName);
        try {
            L.GetDatabases();
            ADD_FAILURE() << "no exception";
        } catch (const ECTMissingException& E) {
            EXPECT_EQ(E.Message(), C.Raised);
        }
        // A failed lookup leaves Database() null; it does not keep a half-found connection.
        EXPECT_EQ(L.Database(), nullptr);
    }
}

// Settings given after construction must be copied into the query at every listing, not only once.
TEST_F(Lister, MessageSettingsAndEventsAreTheListersAtEachListing) {
    NewDatabase("dbMain");
    TCTLibObjInfo* L = NewLister("dbMain");
    // This first listing uses the construction-time settings, so the check below shows that later
    // changes still take effect.
    L->GetObjects("U");   // a first listing with the settings of construction
    // Handed over later, as the dialog does: they must reach the query. An
    // error then goes to the message window and the listing ends silently.
    int Errors = 0;
    L->OnDbError = [&](rtl::TObject*) { ++Errors; };
    // mdEnhErr sends the error to the message window. The test expects it there and an empty
    // message box log.
    L->SetMsgDialogs(TMsgDialogs{mdEnhErr});
    L->SetSelectDb("nodb");
    // After the error is reported and OnDbError has run, the listing ends with EAbort rather than
    // returning a list.
    EXPECT_THROW(L->GetObjects("U"), rtl::EAbort);
    EXPECT_EQ(Errors, 1);
    ASSERT_EQ(MessageWindowLog().size(), 1u);
    // Exact spacing of the message window's line for the server's error number.
    EXPECT_NE(MessageWindowLog()[0].Text.find("Message  : 911"), std::string::npos);
    EXPECT_TRUE(ui::MessageBoxLog().empty());
    // The query hands its texts to the lister.
    EXPECT_NE(L->Messages().LastErrorText.find("nodb"), std::string::npos);
    // The failed listing leaves the lister's Results empty.
    EXPECT_EQ(L->Results()->Count(), 0);
}

// With UseExecCursor, the screen cursor is crSQLWait while the query runs, and it goes back to the
// earlier cursor after the listing, also when the listing throws.
TEST_F(Lister, ScreenCursorIsRestoredAfterEveryListing) {
    NewDatabase("dbMain");
    TCTLibObjInfo* L = NewLister("dbMain");
    L->SetUseExecCursor(true);
    ui::TCursor During = ui::crDefault;
    // AfterExec fires while the query is still the running listing, so it records the cursor shown
    // during the run.
    L->Query()->AfterExec = [&](rtl::TObject*) { During = ui::Screen->Cursor(); };
    ui::Screen->SetCursor(ui::crDefault);
    L->GetLogins();
    EXPECT_EQ(During, ui::crSQLWait);
    EXPECT_EQ(ui::Screen->Cursor(), ui::crDefault);
    L->SetSelectDb("nodb");
    // A database that does not exist makes GetUsers throw. The cursor check after it covers the
    // failure path.
    EXPECT_THROW(L->GetUsers(), rtl::Exception);
    EXPECT_EQ(ui::Screen->Cursor(), ui::crDefault);
}

// Renaming the connection component updates the DbName of both the lister and the dialog that
// refer to it by name, and the next listing still finds it.
TEST_F(Lister, FollowsARenameOfItsConnection) {
    TCTLibDatabase* Db = NewDatabase("dbMain");
    TCTLibObjInfo* L = NewLister("dbMain");
    auto* Dialog = new TCTObjSelectDialog(Form.get());
    Dialog->SetName("SelectDialog");
    Dialog->SetDbName("dbMain");
    Db->SetName("dbRenamed");
    EXPECT_EQ(L->DbName(), "dbRenamed");
    EXPECT_EQ(Dialog->DbName(), "dbRenamed");
    EXPECT_EQ(ToVector(L->GetObjects("U")), Strings{"orders"});
}

// The names below must be published so that property-based code (GetPropInfo, GetSetProp) can
// reach them.
TEST_F(Lister, PublishedProperties) {
    TCTLibObjInfo L(nullptr);
    for (const char* Name : {"SelectDb", "PrefixObjWithOwner", "PrefixWithDbName", "PrefixDbName", "DbName",
                             "Database", "MsgDialogs", "ShowDbMessages", "ExecCursor", "UseExecCursor"})
        EXPECT_TRUE(rtl::IsPublishedProp(&L, Name)) << Name;
    TCTObjSelectDialog D(nullptr);
    EXPECT_EQ(D.Title(), "Open Object");
    // A new dialog offers all 13 object types by default, written in set notation.
    EXPECT_EQ(rtl::GetSetProp(&D, rtl::GetPropInfo(&D, "ObjTypes")),
              "[dotDatabases,dotGroups,dotIndexes,dotLogins,dotSProcs,dotRules,dotSysTypes,dotSysTables,dotTriggers,"
              "dotUserTypes,dotUserTables,dotUsers,dotViews]");
    // Setting the set from its text form; the captions come back in set order.
    rtl::SetSetProp(&D, rtl::GetPropInfo(&D, "ObjTypes"), "[dotSysTables,dotUserTables]");
    EXPECT_EQ(DlgObjectTypeCaptions(D.ObjTypes()), (Strings{"System Tables", "User Tables"}));
    for (const char* Name : {"PrefixObjWithOwner", "SelectDb", "Title", "ObjectTypeIndex", "DatabaseIndex"})
        EXPECT_TRUE(rtl::IsPublishedProp(&D, Name)) << Name;
}

// Each entry of the dialog's type box runs its own listing.
TEST_F(Lister, TypeEntriesRunTheirListings) {
    NewDatabase("dbMain");
    TCTLibObjInfo* L = NewLister("dbMain");
    struct Case {
        const char* Caption;
        Strings Rows;
    };
    // Each caption maps to one listing on the default Sybase connection. The two system entries
    // are checked below by membership only, because their lists are long.
    const Case Cases[] = {
        {"Databases", {"hrdb", "master", "salesdb", "tempdb"}},
        {"Groups", {"clerks", "public"}},
        {"Indexes", {"orders.ix_orders_amount"}},
        {"Logins", {"clerk", "sa"}},
        {"Stored Procedures", {"list_orders"}},
        {"Rules", {"positive"}},
        {"Triggers", {"orders_ins"}},
        {"User Datatypes", {"amount_t"}},
        {"User Tables", {"orders"}},
        {"Users", {"clerk", "dbo"}},
        {"Views", {"big_orders"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Caption);
        EXPECT_EQ(ToVector(RunDlgObjectListing(*L, C.Caption)), C.Rows);
    }
    EXPECT_TRUE(Has(ToVector(RunDlgObjectListing(*L, "System Tables")), "sysobjects"));
    EXPECT_TRUE(Has(ToVector(RunDlgObjectListing(*L, "System Datatypes")), "int"));
    // AllDlgObjectTypes gives 13 captions, one per entry.
    EXPECT_EQ(DlgObjectTypeCaptions(AllDlgObjectTypes).size(), 13u);
    // An empty caption matches no type and returns nullptr, not an empty list.
    EXPECT_EQ(RunDlgObjectListing(*L, ""), nullptr);   // no type chosen
}

} // namespace
