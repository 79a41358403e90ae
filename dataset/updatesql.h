// dataset/updatesql.h — the update object: the statements, or the names of the
// stored procedures, with which a client data set writes its changes to a
// server, and the three internal query data sets that run the statements.
#pragma once
#include <memory>
#include <string>

#include "core/base.h"
#include "db/dbtypes.h"
#include "rtl/classes.h"

namespace tarnix {

class TCTQuery;
class TCTQueryDataSet;

// The stored procedures used in place of the update object's statements.
class TCTUpdateStoredProcs : public rtl::TPersistent {
public:
    TCTUpdateStoredProcs() = default;

    const std::string& DeleteStoredProc() const { return FDeleteStoredProc; }
    void SetDeleteStoredProc(const std::string& Value) { FDeleteStoredProc = Value; }
    const std::string& InsertStoredProc() const { return FInsertStoredProc; }
    void SetInsertStoredProc(const std::string& Value) { FInsertStoredProc = Value; }
    const std::string& ModifyStoredProc() const { return FModifyStoredProc; }
    void SetModifyStoredProc(const std::string& Value) { FModifyStoredProc = Value; }
    bool UseStoredProcs() const { return FUseStoredProcs; }
    void SetUseStoredProcs(bool Value) { FUseStoredProcs = Value; }
    // The procedures' parameters take the fields of their own names (else by position).
    bool ParamsByName() const { return FParamsByName; }
    void SetParamsByName(bool Value) { FParamsByName = Value; }

    void Assign(rtl::TPersistent* Source) override;

private:
    std::string FDeleteStoredProc;
    std::string FInsertStoredProc;
    std::string FModifyStoredProc;
    bool FUseStoredProcs = false;
    bool FParamsByName = true;
};

class TCTLibUpdateSQL : public TCTLibBase {
public:
    explicit TCTLibUpdateSQL(rtl::TComponent* AOwner);
    ~TCTLibUpdateSQL() override;

    // ---- Published ----
    rtl::TStringList* DeleteSQL() const { return FDeleteSQL.get(); }
    void SetDeleteSQL(rtl::TStrings* Value);
    rtl::TStringList* InsertSQL() const { return FInsertSQL.get(); }
    void SetInsertSQL(rtl::TStrings* Value);
    rtl::TStringList* ModifySQL() const { return FModifySQL.get(); }
    void SetModifySQL(rtl::TStrings* Value);
    TCTUpdateStoredProcs* UpdateStoredProcs() const { return FUpdateStoredProcs.get(); }
    void SetUpdateStoredProcs(TCTUpdateStoredProcs* Value);

    // The statement for a kind of change: ModifySQL, InsertSQL or DeleteSQL (nil for another kind).
    rtl::TStringList* GetSQL(db::TUpdateKind UpdateKind) const;
    // The internal query that runs the statement of a kind (nil for another kind).
    TCTQuery* Query(db::TUpdateKind UpdateKind) const;
    // The same query as the query data set it is, for the data sets that
    // apply their cached changes through it without knowing the query class.
    TCTQueryDataSet* StatementQuery(db::TUpdateKind UpdateKind) const;
    // Gives the internal queries this object's connection and message settings.
    void SyncQueries();

private:
    std::unique_ptr<rtl::TStringList> FDeleteSQL;
    std::unique_ptr<rtl::TStringList> FInsertSQL;
    std::unique_ptr<rtl::TStringList> FModifySQL;
    std::unique_ptr<TCTUpdateStoredProcs> FUpdateStoredProcs;
    // Owned as components of this object.
    TCTQuery* FModifyQuery = nullptr;
    TCTQuery* FInsertQuery = nullptr;
    TCTQuery* FDeleteQuery = nullptr;
};

} // namespace tarnix
