// dataset/nestedfields.h — the nested field list of an Open Client data set:
// detail data sets stored as values of its rows, one item a field.
#pragma once
#include <string>

#include "rtl/classes.h"

namespace tarnix {

class TCTCustomDataSet;
class TCTBaseClientDataSet;

// One detail data set stored as a value of the rows of its owner.
class TCTNestedFieldItem : public rtl::TCollectionItem {
public:
    explicit TCTNestedFieldItem(rtl::TCollection* Collection);

    TCTCustomDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TCTCustomDataSet* Value);
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value) { FFieldName = Value; }
    bool Active() const { return FActive; }
    // True with a blank FieldName raises "No FieldName assigned".
    void SetActive(bool Value);

private:
    TCTCustomDataSet* FDataSet = nullptr;
    std::string FFieldName;
    bool FActive = false;
};

class TCTNestedFieldList : public rtl::TCollection {
public:
    explicit TCTNestedFieldList(TCTBaseClientDataSet* AOwner);
    TCTNestedFieldItem* Add() { return static_cast<TCTNestedFieldItem*>(rtl::TCollection::Add()); }
    TCTNestedFieldItem* Items(rtl::Integer Index) const {
        return static_cast<TCTNestedFieldItem*>(rtl::TCollection::Items(Index));
    }
    // Clears DataSet in every item that names it (the component is going).
    void RemoveDataSet(rtl::TComponent* DataSet);
    TCTBaseClientDataSet* DataSet() const { return FOwner; }

protected:
    rtl::TPersistent* GetOwner() const override;

private:
    TCTBaseClientDataSet* FOwner;
};

} // namespace tarnix
