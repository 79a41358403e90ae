// browse/objinfo.h — the catalog lister: names of databases, logins, users,
// groups, datatypes, indexes and objects of one kind, each listing one fixed
// catalog query run through an internal read-only query.
#pragma once
#include <memory>
#include <string>

#include "core/base.h"
#include "rtl/classes.h"
#include "ui/uitypes.h"

namespace tarnix {

class TCTLibEnhQuery;

class TCTLibObjInfo : public TCTLibBase {
public:
    explicit TCTLibObjInfo(rtl::TComponent* AOwner);
    ~TCTLibObjInfo() override;

    // Also enters the lister among the components whose DbName follows a
    // rename of their connection.
    void SetName(const std::string& NewName) override;

    // ---- Published properties ----
    // The database whose catalog is listed; empty: the connection's database
    // (taken over at the next listing).
    const std::string& SelectDb() const { return FSelectDb; }
    void SetSelectDb(const std::string& Value);
    // Object listings give "owner.name".
    bool PrefixObjWithOwner() const { return FPrefixObjWithOwner; }
    void SetPrefixObjWithOwner(bool Value) { FPrefixObjWithOwner = Value; }
    // Stored only.
    bool PrefixWithDbName() const { return FPrefixWithDbName; }
    void SetPrefixWithDbName(bool Value) { FPrefixWithDbName = Value; }
    const std::string& PrefixDbName() const { return FPrefixDbName; }
    void SetPrefixDbName(const std::string& Value) { FPrefixDbName = Value; }

    // ---- Listings ----
    // Each returns the lister's own result list, refilled by the next listing:
    // a caller that keeps the names copies them.
    rtl::TStringList* GetDatabases();
    // Code: "P" procedures, "R" rules, "S" system tables, "TR" triggers,
    // "U" user tables, "V" views (case and surrounding blanks do not matter).
    rtl::TStringList* GetObjects(const std::string& Code);
    rtl::TStringList* GetUsers();
    rtl::TStringList* GetGroups();
    rtl::TStringList* GetLogins();
    rtl::TStringList* GetSystemTypes();
    rtl::TStringList* GetUserTypes();
    rtl::TStringList* GetIndexes();

    // The SQL text each listing sends for database Db (SelectDb) on a
    // connection of server kind Rdbms.
    static std::string DatabasesSQL(const std::string& Rdbms);
    static std::string ObjectsSQL(const std::string& Db, const std::string& Code, bool WithOwner);
    static std::string UsersSQL(const std::string& Db);
    static std::string GroupsSQL(const std::string& Db);
    static std::string LoginsSQL();
    static std::string SystemTypesSQL(const std::string& Db);
    static std::string UserTypesSQL(const std::string& Db);
    static std::string IndexesSQL(const std::string& Db, const std::string& Rdbms);

    rtl::TStringList* Results() const { return FResults.get(); }
    TCTLibEnhQuery* Query() const { return FQuery; }

private:
    // Resolves the connection and SelectDb; the SQL is made from both.
    void Prepare();
    rtl::TStringList* List(const std::string& SQL);
    const std::string& Rdbms() const;

    std::string FSelectDb;
    std::string FSelectDbPrefix;   // "db.." or "db.": formed by the writer, read by no listing
    bool FPrefixObjWithOwner = false;
    bool FPrefixWithDbName = false;
    std::string FPrefixDbName;

    std::unique_ptr<rtl::TStringList> FResults;
    std::unique_ptr<rtl::TStringList> FSecondList;   // filled by no listing
    ui::TCursor FSavedCursor = ui::crDefault;
    TCTLibEnhQuery* FQuery = nullptr;   // owned as a component
};

} // namespace tarnix
