// browse/queryoptions.h — the run options the query component and the result
// grid share, under their published names.
#pragma once
#include <string>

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
    // The grid's script holds the last batch sent after a run.
    const std::string& SQL() const { return FSQL; }
    void SetSQL(const std::string& Value) { FSQL = Value; }
    bool AutoConnect() const { return FAutoConnect; }
    void SetAutoConnect(bool Value) { FAutoConnect = Value; }
    bool AbortOnNegStatus() const { return FAbortOnNegStatus; }
    void SetAbortOnNegStatus(bool Value) { FAbortOnNegStatus = Value; }
    int CurFetchRows() const { return FCurFetchRows; }
    void SetCurFetchRows(int Value) { FCurFetchRows = Value; }
    // Rows fetched by one Execute (the grid's: all batches and result sets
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
    std::string FSQL;
    bool FAutoConnect = true;
    bool FAbortOnNegStatus = false;
    int FCurFetchRows = 10;
    int FMaxRows = 0;
};

} // namespace tarnix
