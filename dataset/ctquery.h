// dataset/ctquery.h — the query data set: runs the statement in SQL through
// the Open Client data set and holds the result in memory. It decides whether
// a result can be updated (RequestLive, through the SQL parser), adds the
// filter to the statement's WHERE clause, writes parameter values into the
// text when it sends the statement as plain text, gives new records the
// master's key values, and answers a provider.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "dataset/ctdataset.h"
#include "dataset/sqlparser.h"

namespace tarnix {

class TCTQuery : public TCTQueryDataSet {
public:
    explicit TCTQuery(rtl::TComponent* AOwner);
    ~TCTQuery() override;

    // ---- Published ----
    rtl::TStringList* PrimeFields() const { return FPrimeFields.get(); }
    void SetPrimeFields(rtl::TStrings* Value);
    bool CheckDups() const { return FCheckDups; }
    void SetCheckDups(bool Value) { FCheckDups = Value; }

    // ---- Run-time state ----
    // The open result is written back to UpdateTableName as it is posted.
    bool Live() const { return FLive; }
    bool RebuildPending() const { return FRebuild; }

    // The statement text with the filter added to its WHERE clause (the text as
    // it stands when Filtered is off or the filter is blank).
    std::string FilteredText(const std::string& Text) const;
    // Text with each parameter's first whole marker (outside literals) replaced
    // by the parameter's value as an SQL literal.
    static std::string SubstituteInto(const std::string& Text, const db::TParams& Params);
    // One parameter value as an SQL literal: NULL, a quoted text with its quotes
    // doubled, a date as 'yyyymmdd hh:nn:ss.zzz', a number with ".".
    static std::string ParamLiteral(const db::TParam& Param);

    // ---- Provider support ----
    void PSExecute() override;
    db::TParams* PSGetParams() override;
    std::string PSGetKeyFields() override;
    std::string PSGetTableName() override;
    void PSSetCommandText(const std::string& CommandText) override;
    void PSSetParams(db::TParams* AParams) override;

protected:
    void InternalOpen() override;
    void BuildStatement() override;
    void SubstituteParams() override;
    void BeforeExecSQL() override;
    void DoOnNewRecord() override;
    bool GetCanModify() const override;
    bool LiveUpdates() const override { return FLive; }
    std::vector<std::string> UpdateKeyFields() const override;
    // With CheckDups a live row must be on the server exactly once before it is changed.
    void LogEdit() override;
    void LogDelete() override;

private:
    // With RequestLive: decides Live and the update table from the parsed SQL.
    void DecideLive();

    std::unique_ptr<rtl::TStringList> FPrimeFields;
    bool FCheckDups = false;
    bool FLive = false;
    bool FRebuild = false;
};

} // namespace tarnix
