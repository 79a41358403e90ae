// dataset/constraints.cpp — constraints and aggregates of the in-memory data sets.
#include "dataset/constraints.h"

#include "core/exceptions.h"
#include "core/texts.h"
#include "dataset/dstexts.h"
#include "db/dataset.h"
#include "db/fields.h"
#include "rtl/typinfo.h"

namespace tarnix {

using namespace rtl;

// ---------------------------------------------------------------------------
// Constraints
// ---------------------------------------------------------------------------

namespace {
// These are the only operators SetOperator accepts, and the only ones Holds tells apart.
const char* const kOperators[] = {"=", "<", ">", "<=", ">=", "<>"};
}

TCTLibConstraintItem::TCTLibConstraintItem(TCollection* Collection) : TCollectionItem(Collection) {}

void TCTLibConstraintItem::Assign(TPersistent* Source) {
    // Only the four properties are copied from another constraint; any other source goes to the
    // base Assign.
    if (auto* S = dynamic_cast<TCTLibConstraintItem*>(Source)) {
        FFieldName = S->FFieldName;
        FOperator = S->FOperator;
        FValue = S->FValue;
        FErrorMessage = S->FErrorMessage;
        return;
    }
    TCollectionItem::Assign(Source);
}

void TCTLibConstraintItem::SetOperator(const std::string& Value) {
    // A constraint nobody can evaluate would pass or fail by accident: refuse it here.
    for (const char* Op : kOperators)
        if (Value == Op) {
            FOperator = Value;
            return;
        }
    // An unknown operator raises an error and leaves the previous operator in place.
    RaiseCTNotValidException(Format(SBadConstraintOperator, {Value}));
}

bool TCTLibConstraintItem::Holds(const Variant& FieldValue) const {
    // The field value is compared with the stored value once, and the operator then picks which
    // relationships count as a pass.
    const TVariantRelationship R = VarCompareValue(FieldValue, FValue);
    if (FOperator == "=") return R == vrEqual;
    if (FOperator == "<") return R == vrLessThan;
    if (FOperator == ">") return R == vrGreaterThan;
    if (FOperator == "<=") return R == vrLessThan || R == vrEqual;
    if (FOperator == ">=") return R == vrGreaterThan || R == vrEqual;
    // Any operator not matched above is read as "<>".
    return R != vrEqual;   // "<>"
}

TCTLibConstraints::TCTLibConstraints(db::TDataSet* DataSet)
    : TOwnedCollection(DataSet, CollectionItemClassOf<TCTLibConstraintItem>()), FDataSet(DataSet) {}

TCTLibConstraintItem* TCTLibConstraints::Items(Integer Index) const {
    return static_cast<TCTLibConstraintItem*>(TCollection::Items(Index));
}

TCTLibConstraintItem* TCTLibConstraints::Add() { return static_cast<TCTLibConstraintItem*>(TCollection::Add()); }

void TCTLibConstraints::CheckConstraints() const {
    // Constraints are checked in collection order, and the first one that fails raises its own
    // error message.
    for (Integer I = 0; I < Count(); ++I) {
        TCTLibConstraintItem* C = Items(I);
        // The field is looked up by name on every check, so a constraint follows renamed or
        // recreated fields only by name.
        db::TField* F = FDataSet->FieldByName(C->FieldName());
        if (!C->Holds(F->AsVariant())) throw ECTNotValidException(C->ErrorMessage());
    }
}

// ---------------------------------------------------------------------------
// Aggregates
// ---------------------------------------------------------------------------

TCTLibAggregate::TCTLibAggregate(TCollection* Collection) : TCollectionItem(Collection) {
    db::TDataSet* DS = DataSet();
    if (!DS) return;
    // The numbering starts at the count of aggregate fields and climbs past names already taken.
    // For example, with Aggregate0 and Aggregate2 present, N starts at 2, finds it taken, and the
    // name becomes Aggregate3.
    Integer N = DS->AggFields()->Count();
    while (DS->AggFields()->FindField("Aggregate" + IntToStr(N))) ++N;
    FAggregateName = "Aggregate" + IntToStr(N);
    auto* F = new db::TAggregateField(DS);
    // If configuring the field fails, it is freed and the error is rethrown, so FField is never
    // set to a half-built field.
    try {
        F->SetFieldName(FAggregateName);
        F->SetActive(true);
        F->SetGroupingLevel(0);
        F->SetExpression(std::string());
        F->SetDataSet(DS);
    } catch (...) {
        delete F;
        throw;
    }
    FField = F;
}

TCTLibAggregate::~TCTLibAggregate() {
    db::TDataSet* DS = DataSet();
    // The field is deleted only while the data set still lists it among its aggregate fields.
    if (FField && DS && DS->AggFields()->IndexOf(FField) >= 0) delete FField;
    FField = nullptr;
}

db::TDataSet* TCTLibAggregate::DataSet() const {
    auto* List = dynamic_cast<TCTLibAggregates*>(Collection());
    return List ? List->DataSet() : nullptr;
}

void TCTLibAggregate::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TCTLibAggregate*>(Source)) {
        SetAggregateName(S->FAggregateName);
        FVisible = S->FVisible;
        // FActive is cleared first so that CheckInactive lets the guarded setters through. The
        // source's Active flag is applied last.
        FActive = false;   // the guarded properties are copied as of an inactive aggregate
        SetExpression(S->FExpression);
        SetIndexName(S->FIndexName);
        SetGroupingLevel(S->FGroupingLevel);
        SetActive(S->FActive);
        return;
    }
    TCollectionItem::Assign(Source);
}

void TCTLibAggregate::CheckInactive() const {
    db::TDataSet* DS = DataSet();
    // An active aggregate refuses changes, except while its data set is loading.
    if (FActive && DS && !DS->ComponentState().Contains(csLoading)) DatabaseError(SAggregateActive, DS);
}

void TCTLibAggregate::SetAggregateName(const std::string& Value) {
    if (Value == FAggregateName) return;
    // Renaming the aggregate renames its field too.
    if (FField) FField->SetFieldName(Value);
    FAggregateName = Value;
}

// Unlike grouping level and index name, the expression may change while the aggregate is active.
void TCTLibAggregate::SetExpression(const std::string& Value) {
    if (Value == FExpression) return;
    FExpression = Value;
    if (FField) FField->SetExpression(Value);
    // FChanged is set only when the value actually differs.
    FChanged = true;
}

void TCTLibAggregate::SetGroupingLevel(Integer Value) {
    if (Value == FGroupingLevel) return;
    CheckInactive();
    FGroupingLevel = Value;
    if (FField) FField->SetGroupingLevel(Value);
    FChanged = true;
}

void TCTLibAggregate::SetIndexName(const std::string& Value) {
    if (Value == FIndexName) return;
    CheckInactive();
    FIndexName = Value;
    if (FField) FField->SetIndexName(Value);
}

void TCTLibAggregate::SetActive(bool Value) {
    FActive = Value;
    if (FField) FField->SetActive(Value);
}

TCTLibAggregates::TCTLibAggregates(db::TDataSet* DataSet)
    : TOwnedCollection(DataSet, CollectionItemClassOf<TCTLibAggregate>()), FDataSet(DataSet) {}

TCTLibAggregates::~TCTLibAggregates() { Clear(); }

TCTLibAggregate* TCTLibAggregates::Items(Integer Index) const {
    return static_cast<TCTLibAggregate*>(TCollection::Items(Index));
}

TCTLibAggregate* TCTLibAggregates::Add() { return static_cast<TCTLibAggregate*>(TCollection::Add()); }

TCTLibAggregate* TCTLibAggregates::Find(const std::string& Name) const {
    for (Integer I = 0; I < Count(); ++I)
        if (AnsiSameText(Items(I)->AggregateName(), Name)) return Items(I);
    return nullptr;
}

namespace {
using C = TCTLibConstraintItem;
const auto PublishedConstraint = TPublished<C, TPersistent>("TCTLibConstraintItem")
    .Str("FieldName", &C::FieldName, &C::SetFieldName)
    .Str("Operator", &C::Operator, &C::SetOperator)
    .Var("Value", &C::Value, &C::SetValue)
    .Str("ErrorMessage", &C::ErrorMessage, &C::SetErrorMessage);
using A = TCTLibAggregate;
// The aggregate's properties are registered, with DataType listed by its TFieldType names in
// declaration order.
const auto PublishedAggregate = TPublished<A, TPersistent>("TCTLibAggregate")
    .Str("AggregateName", &A::AggregateName, &A::SetAggregateName)
    .Str("Expression", &A::Expression, &A::SetExpression)
    .Int("GroupingLevel", &A::GroupingLevel, &A::SetGroupingLevel)
    .Str("IndexName", &A::IndexName, &A::SetIndexName)
    .Bool("Active", &A::Active, &A::SetActive)
    .Bool("Visible", &A::Visible, &A::SetVisible)
    .Enum("DataType", &A::DataType, &A::SetDataType,
          {"ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency",
           "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo",
           "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar",
           "ftWideString", "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob",
           "ftVariant", "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd"},
          0, "TFieldType")
    .Event("OnUpdate", "TCTLibAggUpdateEvent");
} // namespace

} // namespace tarnix
