// dataset/nesteddataset.h — the nested data set: a detail data set whose
// records live inside a dataset-typed field of a parent client data set, kept
// there as a save stream with field definitions (the "Vorantexil1" form).
#pragma once
#include "dataset/clientdataset.h"
#include "db/fields.h"

namespace tarnix {

class TCTNestedDataSet : public TCTBaseClientDataSet {
public:
    explicit TCTNestedDataSet(rtl::TComponent* AOwner);
    ~TCTNestedDataSet() override;

    // ---- Published ----
    void SetDataSetField(db::TDataSetField* Value) override;   // leaves the old parent first

    // Sets DataSetField from a TDataSetField.
    void Assign(rtl::TPersistent* Source) override;

    // The data set that holds DataSetField, as a client data set (nil when it is none).
    TCTBaseClientDataSet* Parent() const;
    // Reads the records of the parent's current record (empties this data set when it holds none).
    void LoadFromParent();
    // Writes the records into the parent's current record; only while the parent edits or inserts.
    void SaveToParent();

    void DataEvent(db::TDataEvent Event, std::intptr_t Info) override;
    // Before the parent posts, a pending change here is posted into it.
    void RefreshNested() override;

protected:
    void OpenCursor(bool InfoQuery) override;
    bool IsCursorOpen() const override { return FieldCount() > 0; }
    void DoAfterOpen() override;
    void DoAfterScroll() override;
    void DoBeforeClose() override;
    void DoBeforeEdit() override;
    void DoBeforeInsert() override;
    void DoBeforeDelete() override;
    void DoAfterPost() override;
    void DoAfterDelete() override;

private:
    // A change here must reach the parent: a browsing parent is put into edit first.
    void EditParent();
    void LeaveParent();
    bool FLoading = false;
};

} // namespace tarnix
