// browse/objselect.h — the "Open Object" dialog component: shows a modal
// browser of a server's catalog (databases, and the names of one kind of
// catalog object) and returns the object and the database the user chose.
#pragma once
#include <string>
#include <vector>

#include "core/base.h"
#include "rtl/classes.h"
#include "rtl/types.h"

namespace tarnix {

class TCTLibObjInfo;

enum TDlgObjectType {
    dotNone, dotDatabases, dotGroups, dotIndexes, dotLogins, dotSProcs, dotRules, dotSysTypes, dotSysTables,
    dotTriggers, dotUserTypes, dotUserTables, dotUsers, dotViews, dotSegments, dotTableIndexes, dotTableFields,
    dotProtections, dotParameters, dotPrimeFields, dotDevices, dotDatabaseDevices, dotDumpDevices
};
using TDlgObjectTypes = rtl::TSet<TDlgObjectType, 23>;

// The kinds the dialog has an entry for: dotDatabases to dotViews.
inline const TDlgObjectTypes AllDlgObjectTypes{
    dotDatabases, dotGroups, dotIndexes, dotLogins, dotSProcs, dotRules, dotSysTypes,
    dotSysTables, dotTriggers, dotUserTypes, dotUserTables, dotUsers, dotViews};

// One entry of the "Objects of type" box.
struct TDlgObjectTypeEntry {
    TDlgObjectType Kind;
    const char* Caption;
};
// The entries in their order, dotDatabases to dotViews.
const std::vector<TDlgObjectTypeEntry>& DlgObjectTypeEntries();
// The captions of the kinds in Types, in the entries' order.
std::vector<std::string> DlgObjectTypeCaptions(TDlgObjectTypes Types);
// Runs the listing of the entry whose caption is Caption; nullptr for an
// unknown caption (no type chosen), which lists nothing.
rtl::TStringList* RunDlgObjectListing(TCTLibObjInfo& Info, const std::string& Caption);

class TCTObjSelectDialog : public TCTLibBase {
public:
    explicit TCTObjSelectDialog(rtl::TComponent* AOwner);
    ~TCTObjSelectDialog() override;

    // Also enters the dialog among the components whose DbName follows a
    // rename of their connection.
    void SetName(const std::string& NewName) override;

    // ---- Published properties ----
    // Object names are listed as owner, a dot and the name.
    bool PrefixObjWithOwner() const { return FPrefixObjWithOwner; }
    void SetPrefixObjWithOwner(bool Value) { FPrefixObjWithOwner = Value; }
    // The database shown first (the first one when the server has none of that name).
    const std::string& SelectDb() const { return FSelectDb; }
    void SetSelectDb(const std::string& Value) { FSelectDb = Value; }
    // The form's caption.
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    // The type entry selected when the form opens (the first one when out of range).
    int ObjectTypeIndex() const { return FObjectTypeIndex; }
    void SetObjectTypeIndex(int Value) { FObjectTypeIndex = Value; }
    // Stored only.
    int DatabaseIndex() const { return FDatabaseIndex; }
    void SetDatabaseIndex(int Value) { FDatabaseIndex = Value; }
    // The kinds offered in the type box.
    TDlgObjectTypes ObjTypes() const { return FObjTypes; }
    void SetObjTypes(TDlgObjectTypes Value) { FObjTypes = Value; }

    // Shows the dialog modally. True when the user chose an object: then
    // ObjectName and DatabaseName hold it; with False both are empty.
    // (Win32 only: browse/win.)
    bool Execute();

    // ---- Results of Execute ----
    const std::string& ObjectName() const { return FObjectName; }
    const std::string& DatabaseName() const { return FDatabaseName; }

private:
    bool FPrefixObjWithOwner = false;
    std::string FSelectDb;
    std::string FTitle = "Open Object";
    int FObjectTypeIndex = 0;
    int FDatabaseIndex = 0;
    TDlgObjectTypes FObjTypes = AllDlgObjectTypes;
    std::string FObjectName;
    std::string FDatabaseName;
};

} // namespace tarnix
