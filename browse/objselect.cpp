// browse/objselect.cpp — the "Open Object" dialog component: its properties
// and the type entries with their listings (the form is in browse/win).
#include "browse/objselect.h"

#include <functional>

#include "browse/objinfo.h"
#include "core/database.h"
#include "rtl/typinfo.h"

namespace tarnix {

namespace {

// Each row pairs a dialog entry with the call on the object-info reader that lists that kind. The
// table is the one source for both the entries and the listings, so an entry's caption is also the
// key RunDlgObjectListing looks it up by.
struct TypeListing {
    TDlgObjectTypeEntry Entry;
    std::function<rtl::TStringList*(TCTLibObjInfo&)> Run;
};

// Built once, on the first call. The row order is the entries' order: 13 rows, dotDatabases to
// dotViews. Kinds listed through GetObjects pass it a type code, and the other kinds have calls of
// their own.
const std::vector<TypeListing>& TypeListings() {
    using I = TCTLibObjInfo;
    static const std::vector<TypeListing> Table = {
        {{dotDatabases, "Databases"}, [](I& L) { return L.GetDatabases(); }},
        {{dotGroups, "Groups"}, [](I& L) { return L.GetGroups(); }},
        {{dotIndexes, "Indexes"}, [](I& L) { return L.GetIndexes(); }},
        {{dotLogins, "Logins"}, [](I& L) { return L.GetLogins(); }},
        {{dotSProcs, "Stored Procedures"}, [](I& L) { return L.GetObjects("P"); }},
        {{dotRules, "Rules"}, [](I& L) { return L.GetObjects("R"); }},
        {{dotSysTypes, "System Datatypes"}, [](I& L) { return L.GetSystemTypes(); }},
        {{dotSysTables, "System Tables"}, [](I& L) { return L.GetObjects("S"); }},
        {{dotTriggers, "Triggers"}, [](I& L) { return L.GetObjects("TR"); }},
        {{dotUserTypes, "User Datatypes"}, [](I& L) { return L.GetUserTypes(); }},
        {{dotUserTables, "User Tables"}, [](I& L) { return L.GetObjects("U"); }},
        {{dotUsers, "Users"}, [](I& L) { return L.GetUsers(); }},
        {{dotViews, "Views"}, [](I& L) { return L.GetObjects("V"); }},
    };
    return Table;
}

} // namespace

// Copies each row's Entry once, in table order, so the entries and the listings cannot drift
// apart.
const std::vector<TDlgObjectTypeEntry>& DlgObjectTypeEntries() {
    static const std::vector<TDlgObjectTypeEntry> Entries = [] {
        std::vector<TDlgObjectTypeEntry> List;
        for (const auto& T : TypeListings()) List.push_back(T.Entry);
        return List;
    }();
    return Entries;
}

// The captions follow table order, not the order of the set. For example, {dotViews, dotDatabases}
// gives "Databases", "Views". A kind with no row, such as dotSegments, gives no caption.
std::vector<std::string> DlgObjectTypeCaptions(TDlgObjectTypes Types) {
    std::vector<std::string> Captions;
    for (const auto& E : DlgObjectTypeEntries())
        if (Types.Contains(E.Kind)) Captions.emplace_back(E.Caption);
    return Captions;
}

// Linear search by exact, case-sensitive caption, taking the first match. An empty or unknown
// caption matches no row and gives nullptr.
rtl::TStringList* RunDlgObjectListing(TCTLibObjInfo& Info, const std::string& Caption) {
    for (const auto& T : TypeListings())
        if (Caption == T.Entry.Caption) return T.Run(Info);
    return nullptr;
}

TCTObjSelectDialog::TCTObjSelectDialog(rtl::TComponent* AOwner) : TCTLibBase(AOwner) {}

TCTObjSelectDialog::~TCTObjSelectDialog() = default;

void TCTObjSelectDialog::SetName(const std::string& NewName) {
    // The base rename comes first, and the dialog is entered among the base components only after
    // it.
    TCTLibBase::SetName(NewName);
    AddBaseComponent(this);
}

namespace {

using D = TCTObjSelectDialog;
// Registers the published properties at static initialisation. The ObjTypes name list gives all 23
// enumerators in declaration order, so the i-th name stands for value i. It must change together
// with TDlgObjectType.
const auto PublishedObjSelect = rtl::TPublished<D, TCTLibBase>("TCTObjSelectDialog")
    .Bool("PrefixObjWithOwner", &D::PrefixObjWithOwner, &D::SetPrefixObjWithOwner)
    .Str("SelectDb", &D::SelectDb, &D::SetSelectDb)
    .Str("Title", &D::Title, &D::SetTitle)
    .Int("ObjectTypeIndex", &D::ObjectTypeIndex, &D::SetObjectTypeIndex)
    .Int("DatabaseIndex", &D::DatabaseIndex, &D::SetDatabaseIndex)
    .Set("ObjTypes", &D::ObjTypes, &D::SetObjTypes,
         {"dotNone", "dotDatabases", "dotGroups", "dotIndexes", "dotLogins", "dotSProcs", "dotRules", "dotSysTypes",
          "dotSysTables", "dotTriggers", "dotUserTypes", "dotUserTables", "dotUsers", "dotViews", "dotSegments",
          "dotTableIndexes", "dotTableFields", "dotProtections", "dotParameters", "dotPrimeFields", "dotDevices",
          "dotDatabaseDevices", "dotDumpDevices"},
         "TDlgObjectTypes");

} // namespace

} // namespace tarnix
