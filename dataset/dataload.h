// dataset/dataload.h — the data load: a holder of field definitions, a client
// data set and an update object for loading rows into a table, with no
// behaviour of its own.
#pragma once
#include <memory>
#include <string>

#include "core/base.h"
#include "db/fielddefs.h"
#include "rtl/classes.h"

namespace tarnix {

class TCTClientDataSet;
class TCTCustomMemDataSet;
class TCTLibUpdateSQL;

class TCTDataLoad : public TCTLibBase {
public:
    explicit TCTDataLoad(rtl::TComponent* AOwner);
    ~TCTDataLoad() override;

    // ---- Published ----
    rtl::TNotifyEvent BeforeUpdate;
    db::TFieldDefs* FieldDefs() const;
    void SetFieldDefs(db::TFieldDefs* Value);   // copies the definitions
    bool StoreDefs() const { return FStoreDefs; }
    void SetStoreDefs(bool Value) { FStoreDefs = Value; }
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value) { FTableName = Value; }
    // Whether a form description would keep the field definitions.
    bool FieldDefsStored() const;

    // ---- Owned parts ----
    TCTClientDataSet* ClientDataSet() const { return FClientDataSet; }
    TCTLibUpdateSQL* UpdateSQL() const { return FUpdateSQL; }

private:
    std::unique_ptr<TCTCustomMemDataSet> FDefsHolder;   // keeps the field definitions
    TCTClientDataSet* FClientDataSet;                   // owned as a component of this one
    TCTLibUpdateSQL* FUpdateSQL;                        // owned as a component of this one
    bool FStoreDefs = false;
    std::string FTableName;
};

} // namespace tarnix
