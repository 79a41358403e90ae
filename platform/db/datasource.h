// db/datasource.h — TDataSource and the data links that follow a data set.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/dbtypes.h"
#include "rtl/classes.h"

namespace db {

class TDataSet;
class TDataLink;
class TField;
class TDataSource;

using TDataChangeEvent = std::function<void(TDataSource* Sender, TField* Field)>;
using TDataSourceNotifyEvent = std::function<void(TDataSource* Sender)>;

// Connects data links (controls, detail data sets) to a data set and passes
// its data events on to them.
class TDataSource : public rtl::TComponent {
public:
    explicit TDataSource(rtl::TComponent* AOwner);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);   // refuses a circular link ("Circular datalinks are not allowed")
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool Value) { FAutoEdit = Value; }
    TDataSetState State() const { return FState; }
    void Edit();   // puts the data set into edit mode when AutoEdit allows
    bool IsLinkedTo(TDataSet* ADataSet) const;
    int DataLinkCount() const { return static_cast<int>(FDataLinks.size()); }

    TDataSourceNotifyEvent OnStateChange;
    TDataChangeEvent OnDataChange;      // Field nil for record and data-set changes
    TDataSourceNotifyEvent OnUpdateData;

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    TDataSet* FDataSet = nullptr;
    std::vector<TDataLink*> FDataLinks;
    bool FEnabled = true;
    bool FAutoEdit = true;
    TDataSetState FState = dsInactive;

    void AddDataLink(TDataLink* DataLink);
    void RemoveDataLink(TDataLink* DataLink);
    void DataEvent(TDataEvent Event, std::intptr_t Info);
    void NotifyDataLinks(TDataEvent Event, std::intptr_t Info);
    void SetState(TDataSetState Value);
    void UpdateState();
};

// Follows one data source. A link with BufferCount n sees a window of n
// records of the data set's buffer ring (a grid); most links see one.
class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    TDataSet* DataSet() const;
    bool Active() const { return FActive; }
    bool Editing() const { return FEditing; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    // Index of the data set's active record inside this link's window.
    int ActiveRecord() const;
    void SetActiveRecord(int Value);
    int BufferCount() const { return FBufferCount; }
    void SetBufferCount(int Value);
    int RecordCount() const;
    bool Edit();
    void UpdateRecord();
    int FirstRecord() const { return FFirstRecord; }

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int Distance) { (void)Distance; DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField* Field) { (void)Field; }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* Field) { (void)Field; }
    virtual void UpdateData() {}
    virtual TDataSet* GetDetailDataSet() const { return nullptr; }

private:
    friend class TDataSource;
    friend class TDataSet;
    TDataSource* FDataSource = nullptr;
    int FFirstRecord = 0;
    int FBufferCount = 1;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FUpdating = false;

    void DataEvent(TDataEvent Event, std::intptr_t Info);
    void SetActive(bool Value);
    void SetEditing(bool Value);
    void UpdateState();
    void UpdateRange();
};

// A link whose owner is itself a data set (a detail), so circular links can be found.
class TDetailDataLink : public TDataLink {
public:
    TDataSet* DetailDataSet() const { return GetDetailDataSet(); }
};

using TMasterLinkEvent = std::function<void(TDataLink* Sender)>;

// The link of a detail data set to its master: reports master changes of the
// fields named in FieldNames (";"-separated) through OnMasterChange, and the
// master going inactive through OnMasterDisable.
class TMasterDataLink : public TDetailDataLink {
public:
    explicit TMasterDataLink(TDataSet* ADataSet);
    const std::string& FieldNames() const { return FFieldNames; }
    void SetFieldNames(const std::string& Value);
    const std::vector<TField*>& Fields() const { return FFields; }

    TMasterLinkEvent OnMasterChange;
    TMasterLinkEvent OnMasterDisable;

protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void LayoutChanged() override { ActiveChanged(); }
    void RecordChanged(TField* Field) override;
    TDataSet* GetDetailDataSet() const override { return FDataSet; }

private:
    TDataSet* FDataSet;
    std::string FFieldNames;
    std::vector<TField*> FFields;
};

} // namespace db
