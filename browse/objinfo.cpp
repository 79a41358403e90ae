// browse/objinfo.cpp — the catalog lister.
#include "browse/objinfo.h"

#include "core/database.h"
#include "core/query.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/services.h"

namespace tarnix {

// The inner query is set up once as a read-only cursor that trims its values and fetches 50 rows
// at a time; the message settings copied here are copied again before every listing.
TCTLibObjInfo::TCTLibObjInfo(rtl::TComponent* AOwner)
    : TCTLibBase(AOwner), FResults(std::make_unique<rtl::TStringList>()),
      FSecondList(std::make_unique<rtl::TStringList>()) {
    FQuery = new TCTLibEnhQuery(this);
    FQuery->SetIsCursor(true);
    FQuery->SetReadOnly(true);
    FQuery->SetTrimResults(true);
    FQuery->SetCurFetchRows(50);
    FQuery->SetMsgDialogs(MsgDialogs());
    FQuery->SetShowDbMessages(ShowDbMessages());
}

TCTLibObjInfo::~TCTLibObjInfo() = default;

void TCTLibObjInfo::SetName(const std::string& NewName) {
    TCTLibBase::SetName(NewName);
    AddBaseComponent(this);
}

void TCTLibObjInfo::SetSelectDb(const std::string& Value) {
    FSelectDb = Value;
    // Pos gives 0 when no dot is found, so "pubs" becomes "pubs.." while "pubs.dbo" becomes
    // "pubs.dbo.".
    FSelectDbPrefix = Value + (rtl::Pos(".", Value) == 0 ? ".." : ".");
}

// ---- SQL of the listings ---------------------------------------------------------------

std::string TCTLibObjInfo::DatabasesSQL(const std::string& Rdbms) {
    // That kind of server lists only the current database, as one row from db_name().
    if (Rdbms == RdbmsAnywhere) return "select name = db_name()";
    return "SELECT name FROM master.dbo.sysdatabases ORDER BY name";
}

std::string TCTLibObjInfo::ObjectsSQL(const std::string& Db, const std::string& Code, bool WithOwner) {
    // A type code is at most two characters; a quote in it stays inside the literal.
    std::string Type = rtl::Trim(rtl::UpperCase(rtl::Copy(Code, 1, 2)));
    std::string Quoted;
    for (char C : Type) Quoted += C == '\'' ? std::string("''") : std::string(1, C);
    // The *= is the old-style outer join, so objects of the type are kept even where no sysusers
    // row has their uid.
    if (WithOwner)
        return "SELECT su.name + '.' + so.name FROM " + Db + ".dbo.sysobjects so, " + Db +
               ".dbo.sysusers su WHERE so.uid *= su.uid AND so.type = '" + Quoted + "' ORDER BY so.name";
    return "SELECT name FROM " + Db + ".dbo.sysobjects WHERE type = '" + Quoted + "' ORDER BY name";
}

std::string TCTLibObjInfo::UsersSQL(const std::string& Db) {
    // Users are the sysusers rows whose gid differs from their uid; GroupsSQL takes the rows where
    // the two are equal.
    return "SELECT name FROM " + Db + ".dbo.sysusers WHERE gid<>uid ORDER BY name";
}

std::string TCTLibObjInfo::GroupsSQL(const std::string& Db) {
    return "SELECT name FROM " + Db + ".dbo.sysusers WHERE gid=uid ORDER BY name";
}

std::string TCTLibObjInfo::LoginsSQL() { return "SELECT name FROM master.dbo.syslogins ORDER BY name"; }

std::string TCTLibObjInfo::SystemTypesSQL(const std::string& Db) {
    return "SELECT name FROM " + Db + ".dbo.systypes WHERE usertype < 100 ORDER BY name";
}

std::string TCTLibObjInfo::UserTypesSQL(const std::string& Db) {
    // The server numbers user datatypes from 100 on.
    return "SELECT name FROM " + Db + ".dbo.systypes WHERE usertype >= 100 ORDER BY name";
}

std::string TCTLibObjInfo::IndexesSQL(const std::string& Db, const std::string& Rdbms) {
    // On that kind of server Db is not used: its own SYSINDEX and SYSTABLE give "table.index",
    // ordered by index id.
    if (Rdbms == RdbmsAnywhere)
        return "SELECT trim(st.table_name + '.' + si.index_name) FROM SYSINDEX si, SYSTABLE st WHERE st.table_id = "
               "si.table_id ORDER BY si.index_id";
    // An indid of 0 is the table's own row rather than an index, so it is left out; only user and
    // system tables are searched.
    return "SELECT so.name + '.' + si.name FROM " + Db + ".dbo.sysobjects so," + Db +
           ".dbo.sysindexes si WHERE so.id = si.id  AND si.indid<> 0 AND so.type IN ('U','S') ORDER BY "
           "so.name,si.indid";
}

// ---- Listings --------------------------------------------------------------------------

void TCTLibObjInfo::Prepare() {
    // An empty SelectDb takes the connection's database name here; from then on it is no longer
    // empty and stays until it is set again.
    CheckDatabase();
    if (rtl::Trim(FSelectDb).empty()) SetSelectDb(Database()->DbName());
}

const std::string& TCTLibObjInfo::Rdbms() const { return Database()->Rdbms(); }

rtl::TStringList* TCTLibObjInfo::List(const std::string& SQL) {
    FResults->Clear();
    FSavedCursor = ui::Screen->Cursor();
    if (UseExecCursor()) ui::Screen->SetCursor(ExecCursor());
    // The wait cursor goes back however the listing ends.
    struct CursorRestore {
        ui::TCursor Saved;
        ~CursorRestore() { ui::Screen->SetCursor(Saved); }
    } Restore{FSavedCursor};
    // The message settings are the lister's at the time of the listing (a
    // dialog hands its own over just before).
    FQuery->SetMsgDialogs(MsgDialogs());
    FQuery->SetShowDbMessages(ShowDbMessages());
    // The lister's handlers are handed to the query so that errors of the catalog query reach
    // whoever listens on the lister.
    FQuery->OnDbError = OnDbError;
    FQuery->AfterDbError = AfterDbError;
    FQuery->OnDbMessage = OnDbMessage;
    FQuery->AfterDbMessage = AfterDbMessage;
    FQuery->SetMonitor(Monitor());
    FQuery->SetDbName(DbName());
    FQuery->SetDatabase(Database());
    FQuery->SQL()->SetText(SQL);
    FQuery->Open();
    while (FQuery->Next()) FResults->Add(FQuery->FieldAsString(1));
    // Canceling all results after the last row leaves the command free for the next listing.
    FQuery->Cancel(CS_CANCEL_ALL);
    return FResults.get();
}

rtl::TStringList* TCTLibObjInfo::GetDatabases() {
    // Prepare checks the connection even though this listing does not read SelectDb.
    Prepare();
    return List(DatabasesSQL(Rdbms()));
}

rtl::TStringList* TCTLibObjInfo::GetObjects(const std::string& Code) {
    Prepare();
    return List(ObjectsSQL(FSelectDb, Code, FPrefixObjWithOwner));
}

rtl::TStringList* TCTLibObjInfo::GetUsers() {
    Prepare();
    return List(UsersSQL(FSelectDb));
}

rtl::TStringList* TCTLibObjInfo::GetGroups() {
    Prepare();
    return List(GroupsSQL(FSelectDb));
}

rtl::TStringList* TCTLibObjInfo::GetLogins() {
    Prepare();
    return List(LoginsSQL());
}

rtl::TStringList* TCTLibObjInfo::GetSystemTypes() {
    Prepare();
    return List(SystemTypesSQL(FSelectDb));
}

rtl::TStringList* TCTLibObjInfo::GetUserTypes() {
    Prepare();
    return List(UserTypesSQL(FSelectDb));
}

rtl::TStringList* TCTLibObjInfo::GetIndexes() {
    Prepare();
    return List(IndexesSQL(FSelectDb, Rdbms()));
}

namespace {

using O = TCTLibObjInfo;
// Registers the four properties by name with their getters and setters, so they can be stored and
// loaded with the component.
const auto PublishedObjInfo = rtl::TPublished<O, TCTLibBase>("TCTLibObjInfo")
    .Str("SelectDb", &O::SelectDb, &O::SetSelectDb)
    .Bool("PrefixObjWithOwner", &O::PrefixObjWithOwner, &O::SetPrefixObjWithOwner)
    .Bool("PrefixWithDbName", &O::PrefixWithDbName, &O::SetPrefixWithDbName)
    .Str("PrefixDbName", &O::PrefixDbName, &O::SetPrefixDbName);

} // namespace

} // namespace tarnix
