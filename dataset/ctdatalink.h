// dataset/ctdatalink.h — the data link through which an Open Client data set
// follows its master: its parameters come from the master's current record.
#pragma once
#include "db/datasource.h"

namespace tarnix {

class TCTCustomDataSet;

// The link of a query data set to the data set its parameters come from.
class TCTDataLink : public db::TDetailDataLink {
public:
    explicit TCTDataLink(TCTCustomDataSet* ADataSet);
    ~TCTDataLink() override;
    // The data set that follows the master (DataSet() is the master).
    TCTCustomDataSet* ClientDataSet() const { return FDataSet; }
    // Called when the data set goes first, so the link does not reach back.
    void DetachDataSet() { FDataSet = nullptr; }

    // True when some parameter's master field is null, the parameter is null,
    // or their values differ.
    bool ParamsChanged();
    void RefreshFromMaster();

protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void RecordChanged(db::TField* Field) override;
    db::TDataSet* GetDetailDataSet() const override;

private:
    TCTCustomDataSet* FDataSet;
};

} // namespace tarnix
