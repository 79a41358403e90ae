// dataset/nestedfields.cpp — the nested field list.
#include "dataset/nestedfields.h"

#include "core/exceptions.h"
#include "core/texts.h"
#include "dataset/ctdataset.h"
#include "rtl/sysutils.h"

namespace tarnix {

using namespace rtl;

TCTNestedFieldItem::TCTNestedFieldItem(TCollection* Collection) : TCollectionItem(Collection) {}

// Keeps the new data set even when it is nil, but registers for free notification only when Value,
// the owning list and that list's data set all exist; a nil Value just clears the link.
void TCTNestedFieldItem::SetDataSet(TCTCustomDataSet* Value) {
    FDataSet = Value;
    // The owning data set hears of the nested one going, and clears it here.
    auto* List = dynamic_cast<TCTNestedFieldList*>(Collection());
    if (Value && List && List->DataSet()) Value->FreeNotification(List->DataSet());
}

void TCTNestedFieldItem::SetActive(bool Value) {
    // Trim makes a name of only blanks count as none. The exception is raised before FActive is
    // assigned, so a rejected call leaves Active as it was.
    if (Value && Trim(FFieldName).empty()) RaiseCTDataSetException(SNoFieldName);
    FActive = Value;
}

TCTNestedFieldList::TCTNestedFieldList(TCTBaseClientDataSet* AOwner)
    : TCollection(CollectionItemClassOf<TCTNestedFieldItem>()), FOwner(AOwner) {}

TPersistent* TCTNestedFieldList::GetOwner() const { return FOwner; }

// Compares component pointers and clears every item that names DataSet, not just the first one, so
// one data set used by several items is released from all of them.
void TCTNestedFieldList::RemoveDataSet(TComponent* DataSet) {
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I)->DataSet() && static_cast<TComponent*>(Items(I)->DataSet()) == DataSet)
            Items(I)->SetDataSet(nullptr);
}

} // namespace tarnix
