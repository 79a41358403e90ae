// db/fielddefs.cpp — field and index definitions.
#include "db/fielddefs.h"

#include "db/dataset.h"
#include "db/dbconsts.h"
#include "db/fields.h"
#include "rtl/sysutils.h"

namespace db {

using namespace rtl;

// ---------------------------------------------------------------------------
// TFieldDef
// ---------------------------------------------------------------------------

TFieldDef::TFieldDef(TFieldDefs* Owner) : FOwner(Owner) {}

// Finds its own position by a linear pointer comparison over the owning list; -1 when it has no
// owner or is not in the list.
int TFieldDef::Index() const {
    if (!FOwner) return -1;
    for (int I = 0; I < FOwner->Count(); ++I)
        if (FOwner->Items(I) == this) return I;
    return -1;
}

// Copies only the definition's values. FOwner and FFieldNo stay as they are, so a copy keeps the
// position it has in its own list.
void TFieldDef::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TFieldDef*>(Source)) {
        FName = S->FName;
        FDataType = S->FDataType;
        FSize = S->FSize;
        FPrecision = S->FPrecision;
        FRequired = S->FRequired;
        FReadOnly = S->FReadOnly;
        FInternalCalcField = S->FInternalCalcField;
        return;
    }
    TPersistent::Assign(Source);
}

// A nil Owner falls back to the list's data set. Any exception while the field is being set up
// deletes the new field before rethrowing, so a half-configured field is never returned.
TField* TFieldDef::CreateField(TComponent* Owner) {
    TDataSet* DS = FOwner ? FOwner->DataSet() : nullptr;
    if (!Owner) Owner = DS;
    TField* F = NewFieldOfType(FDataType, Owner);
    if (!F) DatabaseError(Format(SUnknownFieldType, {FName}), DS);
    try {
        // Size is applied only to sized types (strings, bytes, BCD, blobs); for the other types
        // FSize is ignored.
        if (FDataType == ftString || FDataType == ftFixedChar || FDataType == ftWideString || FDataType == ftBytes ||
            FDataType == ftVarBytes || FDataType == ftBCD || IsBlobType(FDataType))
            F->SetSize(FSize);
        if (auto* B = dynamic_cast<TBCDField*>(F)) B->SetPrecision(FPrecision);
        if (auto* Fl = dynamic_cast<TFloatField*>(F)) {
            // Only a precision of 2 or more is passed on, so the default of 0 leaves the float
            // field's own precision unchanged.
            if (FPrecision >= 2) Fl->SetPrecision(FPrecision);
        }
        F->SetFieldName(FName);
        F->SetRequired(FRequired);
        F->SetReadOnly(FReadOnly);
        if (FInternalCalcField) F->SetFieldKind(fkInternalCalc);
        // The data set is attached last, after the name, flags and kind are set.
        F->SetDataSet(DS);
    } catch (...) {
        delete F;
        throw;
    }
    return F;
}

// ---------------------------------------------------------------------------
// TFieldDefs
// ---------------------------------------------------------------------------

TFieldDefs::TFieldDefs(TDataSet* ADataSet) : FDataSet(ADataSet) {}
TFieldDefs::~TFieldDefs() = default;

void TFieldDefs::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TFieldDefs*>(Source)) {
        // Without this check, Clear would destroy the source's items before they are copied.
        if (S == this) return;
        Clear();
        // Each copy goes through AddFieldDef, so its FieldNo is its new position (1..n), not the
        // source's number.
        for (const auto& D : S->FItems) AddFieldDef()->Assign(D.get());
        return;
    }
    TPersistent::Assign(Source);
}

TFieldDef* TFieldDefs::AddFieldDef() {
    FItems.push_back(std::make_unique<TFieldDef>(this));
    // Count() already includes the new item, so FieldNo is 1-based: the first definition gets 1.
    // Clearing FUpdated makes the next Update ask the data set again.
    FItems.back()->SetFieldNo(Count());
    FUpdated = false;
    return FItems.back().get();
}

void TFieldDefs::Add(const std::string& Name, TFieldType DataType, int Size, bool Required) {
    // The checks run before anything is added. An empty name is rejected first, then any
    // case-insensitive duplicate.
    if (Name.empty()) DatabaseError(SFieldNameMissing, FDataSet);
    if (IndexOf(Name) >= 0) DatabaseError(Format(SDuplicateFieldName, {Name}), FDataSet);
    TFieldDef* D = AddFieldDef();
    D->SetName(Name);
    D->SetDataType(DataType);
    D->SetSize(Size);
    D->SetRequired(Required);
}

void TFieldDefs::Delete(int Index) {
    if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, {Index}));
    FItems.erase(FItems.begin() + Index);
    // Renumbers the definitions after the removed one. For example, deleting index 1 of three
    // moves the old FieldNo 3 to index 1 and sets its FieldNo to 2.
    for (int I = Index; I < Count(); ++I) FItems[I]->SetFieldNo(I + 1);
}

void TFieldDefs::Clear() {
    FItems.clear();
    FUpdated = false;
}

TFieldDef* TFieldDefs::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, {Index}));
    return FItems[static_cast<std::size_t>(Index)].get();
}

int TFieldDefs::IndexOf(const std::string& Name) const {
    for (int I = 0; I < Count(); ++I)
        if (AnsiSameText(FItems[I]->Name(), Name)) return I;
    return -1;
}

TFieldDef* TFieldDefs::Find(const std::string& Name) const {
    int I = IndexOf(Name);
    if (I < 0) DatabaseError(Format(SFieldNotFound, {Name}), FDataSet);
    return FItems[static_cast<std::size_t>(I)].get();
}

void TFieldDefs::Update() {
    // InitFieldDefs is called only when the list is stale and has a data set. FUpdated is set
    // either way, so a list without a data set also counts as up to date.
    if (!FUpdated && FDataSet) FDataSet->InitFieldDefs();
    FUpdated = true;
}

// ---------------------------------------------------------------------------
// TIndexDef, TIndexDefs
// ---------------------------------------------------------------------------

TIndexDef::TIndexDef(TIndexDefs* Owner) : FOwner(Owner) {}

void TIndexDef::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TIndexDef*>(Source)) {
        FName = S->FName;
        FFields = S->FFields;
        FDescFields = S->FDescFields;
        FCaseInsFields = S->FCaseInsFields;
        FExpression = S->FExpression;
        FSource = S->FSource;
        FOptions = S->FOptions;
        return;
    }
    TPersistent::Assign(Source);
}

TIndexDefs::TIndexDefs(TDataSet* ADataSet) : FDataSet(ADataSet) {}
TIndexDefs::~TIndexDefs() = default;

void TIndexDefs::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TIndexDefs*>(Source)) {
        if (S == this) return;
        Clear();
        for (const auto& D : S->FItems) AddIndexDef()->Assign(D.get());
        return;
    }
    TPersistent::Assign(Source);
}

// Unlike AddFieldDef, this neither numbers the definition nor clears FUpdated. Add performs no
// name checks, so duplicate index names are possible, and IndexOf returns the first one.
TIndexDef* TIndexDefs::AddIndexDef() {
    FItems.push_back(std::make_unique<TIndexDef>(this));
    return FItems.back().get();
}

void TIndexDefs::Add(const std::string& Name, const std::string& Fields, TIndexOptions Options) {
    TIndexDef* D = AddIndexDef();
    D->SetName(Name);
    D->SetFields(Fields);
    D->SetOptions(Options);
}

void TIndexDefs::Delete(int Index) {
    if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, {Index}));
    FItems.erase(FItems.begin() + Index);
}

void TIndexDefs::Clear() { FItems.clear(); }

TIndexDef* TIndexDefs::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, {Index}));
    return FItems[static_cast<std::size_t>(Index)].get();
}

int TIndexDefs::IndexOf(const std::string& Name) const {
    for (int I = 0; I < Count(); ++I)
        if (AnsiSameText(FItems[I]->Name(), Name)) return I;
    return -1;
}

TIndexDef* TIndexDefs::Find(const std::string& Name) const {
    int I = IndexOf(Name);
    if (I < 0) DatabaseError(Format(SIndexNotFound, {Name}), FDataSet);
    return FItems[static_cast<std::size_t>(I)].get();
}

TIndexDef* TIndexDefs::FindIndexForFields(const std::string& Fields) const {
    return GetIndexForFields(Fields, false);
}

// Prefix match: each wanted name must equal the index's field at the same position, ignoring case.
// "Name;City" matches an index on "name; city; zip" but not one on "City;Name" or "Name". The
// first match in list order wins, and an empty Fields gives nil.
TIndexDef* TIndexDefs::GetIndexForFields(const std::string& Fields, bool CaseInsensitive) const {
    std::vector<std::string> Want = SplitNames(Fields);
    if (Want.empty()) return nullptr;
    for (const auto& D : FItems) {
        // With CaseInsensitive set, only indexes flagged ixCaseInsensitive are considered;
        // FindIndexForFields passes false, so every index qualifies there.
        if (CaseInsensitive && !D->Options().Contains(ixCaseInsensitive)) continue;
        std::vector<std::string> Have = SplitNames(D->Fields());
        if (Have.size() < Want.size()) continue;
        bool Match = true;
        for (std::size_t I = 0; I < Want.size(); ++I)
            if (!AnsiSameText(Want[I], Have[I])) {
                Match = false;
                break;
            }
        if (Match) return D.get();
    }
    return nullptr;
}

} // namespace db
