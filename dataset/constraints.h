// dataset/constraints.h — the published collections of the in-memory data sets:
// constraints tested before every post, and named aggregates.
#pragma once
#include <functional>
#include <string>

#include "db/dbtypes.h"
#include "rtl/classes.h"
#include "rtl/variants.h"

namespace db {
class TAggregateField;
class TDataSet;
}

namespace tarnix {

// FieldName Operator Value must hold, else the post is refused with ErrorMessage.
class TCTLibConstraintItem : public rtl::TCollectionItem {
public:
    explicit TCTLibConstraintItem(rtl::TCollection* Collection);
    void Assign(rtl::TPersistent* Source) override;

    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value) { FFieldName = Value; }
    const std::string& Operator() const { return FOperator; }
    // One of "=", "<", ">", "<=", ">=", "<>"; anything else is refused.
    void SetOperator(const std::string& Value);
    const rtl::Variant& Value() const { return FValue; }
    void SetValue(const rtl::Variant& Value) { FValue = Value; }
    const std::string& ErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(const std::string& Value) { FErrorMessage = Value; }
    // Whether a field value meets the constraint.
    bool Holds(const rtl::Variant& FieldValue) const;

private:
    std::string FFieldName, FOperator = "=", FErrorMessage;
    rtl::Variant FValue;
};

class TCTLibConstraints : public rtl::TOwnedCollection {
public:
    explicit TCTLibConstraints(db::TDataSet* DataSet);
    TCTLibConstraintItem* Items(rtl::Integer Index) const;
    TCTLibConstraintItem* Add();
    db::TDataSet* DataSet() const { return FDataSet; }
    // Raises ECTNotValidException with the first failing constraint's message.
    void CheckConstraints() const;

private:
    db::TDataSet* FDataSet;
};

class TCTLibAggregate;
using TCTLibAggUpdateEvent = std::function<void(TCTLibAggregate* Agg)>;

// A named aggregate with its aggregate field on the data set. Nothing evaluates it.
class TCTLibAggregate : public rtl::TCollectionItem {
public:
    explicit TCTLibAggregate(rtl::TCollection* Collection);
    ~TCTLibAggregate() override;
    void Assign(rtl::TPersistent* Source) override;
    std::string DisplayName() const override { return FAggregateName; }

    const std::string& AggregateName() const { return FAggregateName; }
    void SetAggregateName(const std::string& Value);
    const std::string& Expression() const { return FExpression; }
    void SetExpression(const std::string& Value);
    rtl::Integer GroupingLevel() const { return FGroupingLevel; }
    void SetGroupingLevel(rtl::Integer Value);
    const std::string& IndexName() const { return FIndexName; }
    void SetIndexName(const std::string& Value);
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    db::TFieldType DataType() const { return FDataType; }
    void SetDataType(db::TFieldType Value) { FDataType = Value; }
    bool Changed() const { return FChanged; }
    db::TAggregateField* Field() const { return FField; }

    TCTLibAggUpdateEvent OnUpdate;

private:
    void CheckInactive() const;
    db::TDataSet* DataSet() const;

    std::string FAggregateName, FExpression, FIndexName;
    rtl::Integer FGroupingLevel = 0;
    bool FActive = true;
    bool FVisible = true;
    bool FChanged = false;
    db::TFieldType FDataType = db::ftUnknown;
    db::TAggregateField* FField = nullptr;   // owned by the data set
};

class TCTLibAggregates : public rtl::TOwnedCollection {
public:
    explicit TCTLibAggregates(db::TDataSet* DataSet);
    ~TCTLibAggregates() override;
    TCTLibAggregate* Items(rtl::Integer Index) const;
    TCTLibAggregate* Add();
    db::TDataSet* DataSet() const { return FDataSet; }
    TCTLibAggregate* Find(const std::string& Name) const;

private:
    db::TDataSet* FDataSet;
};

} // namespace tarnix
