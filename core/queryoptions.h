// core/queryoptions.h — the option blocks the query components share under
// their published names: the run options of every query (the query
// component, the older query, the result grid) and the automatic database
// and wait cursor of those that run on their own (the query component, the
// result grid, the Open Client data set).
#pragma once
#include <memory>
#include <string>

#include "rtl/classes.h"
#include "ui/uitypes.h"

namespace tarnix {

// Held as a base, so the properties stand on the component itself.
class TCTQueryOptions {
public:
    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string& Value) { FAbout = Value; }
    bool TrimResults() const { return FTrimResults; }
    void SetTrimResults(bool Value) { FTrimResults = Value; }
    bool Monitor() const { return FMonitor; }
    void SetMonitor(bool Value) { FMonitor = Value; }
    bool PellamDtFmt() const { return FPellamDtFmt; }
    void SetPellamDtFmt(bool Value) { FPellamDtFmt = Value; }
    bool AutoConnect() const { return FAutoConnect; }
    void SetAutoConnect(bool Value) { FAutoConnect = Value; }
    bool AbortOnNegStatus() const { return FAbortOnNegStatus; }
    void SetAbortOnNegStatus(bool Value) { FAbortOnNegStatus = Value; }
    int CurFetchRows() const { return FCurFetchRows; }
    void SetCurFetchRows(int Value) { FCurFetchRows = Value; }
    // Rows fetched by one run (the grid's: all batches and result sets
    // together); 0: no limit.
    int MaxRows() const { return FMaxRows; }
    void SetMaxRows(int Value) { FMaxRows = Value; }

protected:
    TCTQueryOptions() = default;
    ~TCTQueryOptions() = default;

    std::string FAbout;
    bool FTrimResults = false;
    bool FMonitor = false;
    bool FPellamDtFmt = false;
    bool FAutoConnect = true;
    bool FAbortOnNegStatus = false;
    int FCurFetchRows = 10;
    int FMaxRows = 0;
};

// A component's own connection (AutoDb, made from the AutoDbParams lines)
// and the cursor shown while it waits for the server. Held as a base.
class TCTAutoDbOptions {
public:
    bool UseExecCursor() const { return FUseExecCursor; }
    void SetUseExecCursor(bool Value) { FUseExecCursor = Value; }
    ui::TCursor ExecCursor() const { return FExecCursor; }
    void SetExecCursor(ui::TCursor Value) { FExecCursor = Value; }
    bool AutoDb() const { return FAutoDb; }
    // True also sets UseDbParams.
    void SetAutoDb(bool Value) {
        FAutoDb = Value;
        if (Value) FUseDbParams = true;
    }
    rtl::TStringList* AutoDbParams() const { return FAutoDbParams.get(); }
    // Copies the lines (none for null).
    void SetAutoDbParams(rtl::TStrings* Value) {
        if (Value) FAutoDbParams->Assign(Value);
        else FAutoDbParams->Clear();
    }
    bool UseDbParams() const { return FUseDbParams; }
    void SetUseDbParams(bool Value) { FUseDbParams = Value; }

protected:
    TCTAutoDbOptions() : FAutoDbParams(std::make_unique<rtl::TStringList>()) {}
    ~TCTAutoDbOptions() = default;

    bool FUseExecCursor = true;
    ui::TCursor FExecCursor = ui::crSQLWait;
    bool FAutoDb = false;
    std::unique_ptr<rtl::TStringList> FAutoDbParams;
    bool FUseDbParams = false;
};

} // namespace tarnix
