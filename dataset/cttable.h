// dataset/cttable.h — the table data set: one server table read by name. It
// builds its own SELECT from TableName, an index order, a filter, select
// options and, for a detail table, the master's key values; it finds the
// table's indexes in the server catalog (either server family).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/database.h"
#include "dataset/ctdataset.h"
#include "dataset/sqlnames.h"
#include "db/datasource.h"
#include "rtl/classes.h"

namespace tarnix {

enum TSortDirection { sdASC, sdDESC };

// One catalog row of the index discovery: a column of an index.
struct TCTIndexEntry {
    std::string IndexName;
    int IndexId = 0;
    int Status = 0;
    std::string ColumnName;
};

class TCTTable : public TCTUpdateDataSet {
public:
    explicit TCTTable(rtl::TComponent* AOwner);
    ~TCTTable() override;

    // ---- Published ----
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value);   // stored trimmed
    const std::string& IndexName() const { return FIndexName; }
    void SetIndexName(const std::string& Value);
    bool DefaultIndex() const { return FDefaultIndex; }
    void SetDefaultIndex(bool Value) { FDefaultIndex = Value; }
    const std::string& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const std::string& Value) { FIndexFieldNames = Value; }
    db::TDataSource* MasterSource() const;
    void SetMasterSource(db::TDataSource* Value);
    const std::string& MasterFields() const;
    void SetMasterFields(const std::string& Value);
    void SetFilterText(const std::string& Value) override;
    TSortDirection SortDirection() const { return FSortDirection; }
    void SetSortDirection(TSortDirection Value) { FSortDirection = Value; }
    TCTSelectOptions* SelectOptions() { return &FSelectOptions; }
    void SetSelectOptions(TCTSelectOptions* Value) { FSelectOptions.Assign(Value); }
    bool CheckDups() const { return FCheckDups; }
    void SetCheckDups(bool Value) { FCheckDups = Value; }
    // Whether a form description keeps the definitions: with StoreDefs, when there are any.
    bool FieldDefsStored() { return StoreDefs() && FieldDefs()->Count() > 0; }
    bool IndexDefsStored() { return StoreDefs() && IndexDefs()->Count() > 0; }

    // ---- Operations ----
    // Whether the server's catalog holds a user table of this name.
    bool TableExists();
    // Reads the table's indexes into IndexDefs, the index names and the entries.
    void DiscoverIndexes();
    // The row statement; WithMaster adds the equality terms of the master link.
    std::string BuildSelect(bool WithMaster);
    void GetDetailLinkFields(std::vector<db::TField*>& MasterFields, std::vector<db::TField*>& DetailFields);

    // ---- Run-time state ----
    const std::vector<TCTIndexEntry>& IndexEntries() const { return FEntries; }
    rtl::TStringList* IndexNames() const { return FIndexNames.get(); }
    rtl::TStringList* IndexColumns() const { return FIndexColumns.get(); }
    std::string IndexColumnsText(const std::string& Separator) const;
    int IndexColumnCount() const { return FIndexColumns->Count(); }
    // Between the database name and the table name: "." when the table names its owner.
    std::string Separator() const { return NameParts(FTableName).size() > 1 ? "." : ".."; }
    const std::string& DatabaseName() const { return FDatabaseName; }
    bool MasterActive() const { return FMasterActive; }
    const std::string& MasterWhere() const { return FMasterWhere; }

    // ---- Provider support ----
    std::string PSGetTableName() override { return FTableName; }
    const db::TIndexDef* PSGetDefaultOrder() override { return nullptr; }
    std::unique_ptr<db::TIndexDefs> PSGetIndexDefs(db::TIndexOptions IndexTypes) override;
    void PSSetCommandText(const std::string& CommandText) override;
    void PSSetParams(db::TParams* AParams) override;
    std::string PSGetKeyFields() override;

protected:
    void InternalOpen() override;
    db::TDataSource* GetDataSource() const override;
    void DoOnNewRecord() override;
    // Edits, inserts and deletes go to the table first, unless CachedUpdates is on.
    bool LiveUpdates() const override { return true; }
    // The columns of the current index.
    std::vector<std::string> UpdateKeyFields() const override;
    // With CheckDups the row must still be on the server, once, before it is changed.
    void LogEdit() override;
    void LogDelete() override;

private:
    // The catalog queries of the two server families.
    std::string IndexQuerySybase() const;
    std::string IndexQueryAnywhere() const;
    void ApplyIndexName();
    void RebuildFieldLists();
    std::string BuildMasterTerms();
    // Parameters named after the master fields, typed like them.
    void CreateMasterParams(const std::string& Text);
    void CopyMasterValues();
    // Statement text and its "?" form for a prepared statement.
    void SetStatement(const std::string& Text);
    void MasterChanged();
    void MasterDisabled();
    std::string ColumnStatement() const;
    void CheckRowOnServer();

    std::string FTableName;
    std::string FIndexName;
    bool FDefaultIndex = true;
    std::string FIndexFieldNames;
    TSortDirection FSortDirection = sdASC;
    TCTSelectOptions FSelectOptions;
    bool FCheckDups = true;

    std::vector<TCTIndexEntry> FEntries;
    std::unique_ptr<rtl::TStringList> FIndexNames;
    std::unique_ptr<rtl::TStringList> FIndexColumns;
    std::string FDatabaseName;
    bool FMasterActive = false;
    std::string FMasterWhere;
};

} // namespace tarnix
