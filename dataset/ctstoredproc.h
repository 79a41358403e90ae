// dataset/ctstoredproc.h — the stored-procedure data set: calls a procedure by
// name (a remote procedure call, or the SQL text in its place), reads its rows
// into memory with its return status and output parameters, and finds the
// procedure's parameters in the server's catalog when the name is set.
#pragma once
#include <memory>
#include <string>

#include "dataset/ctdataset.h"

namespace tarnix {

class TCTStoredProc : public TCTCustomDataSet {
public:
    explicit TCTStoredProc(rtl::TComponent* AOwner);
    ~TCTStoredProc() override;

    // ---- Published ----
    const std::string& StoredProcName() const { return FName; }
    // Refused while open; with AutoGetParams on a connected database a new name
    // brings the procedure's parameters from the catalog.
    void SetStoredProcName(const std::string& Value);
    bool AutoGetParams() const { return FAutoGetParams; }
    void SetAutoGetParams(bool Value) { FAutoGetParams = Value; }
    rtl::TStringList* SQL() const { return FSQL.get(); }
    void SetSQL(rtl::TStrings* Value);

    // ---- Public ----
    // Runs the procedure for its return status and output parameters.
    void ExecProc();
    // Reads the parameters of StoredProcName from the catalog into Params (after
    // them the ptResult parameter "Result").
    void GetProcParams();
    // The catalog statement that lists the parameters of procedure Name (without
    // an owner prefix) on a "SQLAnywhere" server or else a Sybase one.
    static std::string ParamQuery(const std::string& Name, bool SQLAnywhere);

    // ---- Provider support ----
    void PSExecute() override { ExecProc(); }
    std::string PSGetTableName() override { return std::string(); }
    db::TParams* PSGetParams() override { return Params(); }
    void PSSetCommandText(const std::string& CommandText) override;
    void PSSetParams(db::TParams* AParams) override;

protected:
    void BuildStatement() override;
    rtl::TStrings* SQLText() const override { return FSQL.get(); }

private:
    // The prepared statement and the cursor of an earlier call go.
    void ReleaseStatement();

    std::string FName;
    bool FAutoGetParams = true;
    std::unique_ptr<rtl::TStringList> FSQL;
    CS_COMMAND* FCallCmd = nullptr;   // ExecProc and the catalog query
};

} // namespace tarnix
