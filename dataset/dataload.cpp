// dataset/dataload.cpp — the data load.
#include "dataset/dataload.h"

#include "dataset/clientdataset.h"
#include "dataset/memdataset.h"
#include "dataset/updatesql.h"
#include "rtl/typinfo.h"

namespace tarnix {

using namespace rtl;
using namespace db;

// The definitions holder is an ownerless memory data set freed with this object. The client data
// set and the update object are made with this object as their owner, so their lifetime follows
// component ownership, not these members.
TCTDataLoad::TCTDataLoad(TComponent* AOwner)
    : TCTLibBase(AOwner),
      FDefsHolder(std::make_unique<TCTCustomMemDataSet>(nullptr)),
      FClientDataSet(new TCTClientDataSet(this)),
      FUpdateSQL(new TCTLibUpdateSQL(this)) {
    // Every close of the client data set drops its records, so each load starts empty.
    FClientDataSet->SetEmptyOnClose(true);
}

TCTDataLoad::~TCTDataLoad() = default;

TFieldDefs* TCTDataLoad::FieldDefs() const { return FDefsHolder->FieldDefs(); }

// A null value clears the held definitions instead of copying from nothing.
void TCTDataLoad::SetFieldDefs(TFieldDefs* Value) {
    if (Value) FDefsHolder->FieldDefs()->Assign(Value);
    else FDefsHolder->FieldDefs()->Clear();
}

bool TCTDataLoad::FieldDefsStored() const { return FStoreDefs && FieldDefs()->Count() > 0; }

namespace {
using L = TCTDataLoad;
// Registers BeforeUpdate, FieldDefs, StoreDefs and TableName by name for the property system,
// beside those registered for TCTLibBase.
const auto PublishedDataLoad = TPublished<L, TCTLibBase>("TCTDataLoad")
    .Event("BeforeUpdate")
    .Obj("FieldDefs", &L::FieldDefs, &L::SetFieldDefs)
    .Bool("StoreDefs", &L::StoreDefs, &L::SetStoreDefs)
    .Str("TableName", &L::TableName, &L::SetTableName);
} // namespace

} // namespace tarnix
