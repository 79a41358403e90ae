// dataset/ctquery.cpp — the query data set.
#include "dataset/ctquery.h"

#include <cctype>
#include <cstdio>

#include "core/exceptions.h"
#include "core/texts.h"
#include "db/bcd.h"
#include "db/datasource.h"
#include "db/fields.h"
#include "db/sqlmarkers.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace tarnix {

using namespace rtl;
using namespace db;

namespace {

bool BeginsWithSelect(const std::string& Text) {
    const std::string T = Trim(Text);
    return T.size() >= 6 && SameText(T.substr(0, 6), "SELECT");
}

std::string DateTimeLiteral(TDateTime Value, bool WithDate) {
    Word Y, Mo, D, H, Mi, S, Ms;
    DecodeDate(Value, Y, Mo, D);
    DecodeTime(Value, H, Mi, S, Ms);
    char Buf[96];
    if (WithDate)
        std::snprintf(Buf, sizeof Buf, "'%04u%02u%02u %02u:%02u:%02u.%03u'", unsigned(Y), unsigned(Mo), unsigned(D),
                      unsigned(H), unsigned(Mi), unsigned(S), unsigned(Ms));
    else
        std::snprintf(Buf, sizeof Buf, "'%02u:%02u:%02u.%03u'", unsigned(H), unsigned(Mi), unsigned(S), unsigned(Ms));
    return Buf;
}

} // namespace

// The constructor turns the Client-Library cursor on, so it is switched off again here; a query
// made for one statement runs it directly instead of through a cursor.
TCTQueryDataSet* CreateStatementQuery(TComponent* AOwner) {
    auto* Query = new TCTQuery(AOwner);
    Query->SetUseCTLibCursor(false);
    return Query;
}

// Defaults: read-only, ten rows per fetch, a Client-Library cursor, parameter markers parsed, and
// an abort when a statement returns no columns.
TCTQuery::TCTQuery(TComponent* AOwner)
    : TCTQueryDataSet(AOwner), FPrimeFields(std::make_unique<TStringList>()) {
    SetReadOnly(true);
    SetFetchRows(10);
    SetUseCTLibCursor(true);
    SetParamCheck(true);
    SetAbortOnNoCols(true);
}

// Destroying() comes before Close, and any error from Close is swallowed so that it never leaves
// the destructor.
TCTQuery::~TCTQuery() {
    Destroying();
    try {
        Close();
    } catch (...) {
    }
}

// A null list clears the prime fields rather than keeping the old ones.
void TCTQuery::SetPrimeFields(TStrings* Value) {
    if (Value) FPrimeFields->Assign(Value);
    else FPrimeFields->Clear();
}

// ---------------------------------------------------------------------------
// The statement
// ---------------------------------------------------------------------------

std::string TCTQuery::FilteredText(const std::string& Text) const {
    // Unfiltered, or with a blank filter, the text is returned unchanged; otherwise the parser
    // adds the filter to the statement as one more condition.
    if (!Filtered() || Trim(Filter()).empty()) return Text;
    TCTLibSQLParser Parser(nullptr);
    Parser.SQL()->SetText(Text);
    return Parser.AddCondition(Filter());
}

// FRebuild is set so that BuildStatement regenerates the text. FLive and the update table are
// reset so that a table chosen by an earlier open is never written to, unless DecideLive chooses
// it again.
void TCTQuery::InternalOpen() {
    FRebuild = true;
    StatementList()->Assign(SQL());
    // Only a SELECT can be read through a Client-Library cursor.
    bool Switched = false;
    // A text that does not begin with SELECT turns the cursor off. If the open succeeds, the
    // cursor stays off; it is switched back on only when the open fails.
    if (!BeginsWithSelect(SQL()->Text()) && UseCTLibCursor()) {
        SetUseCTLibCursor(false);
        Switched = true;
    }
    try {
        StatementList()->SetText(FilteredText(SQL()->Text()));
        FLive = false;
        SetUpdateTable("", "");
        if (RequestLive()) DecideLive();
        TCTQueryDataSet::InternalOpen();
    } catch (...) {
        if (Switched) SetUseCTLibCursor(true);
        throw;
    }
}

// When FRebuild is false, the text that SubstituteParams or DecideLive left in place is kept. With
// ParamCheck on, "where a = :a" becomes "where a = ?".
void TCTQuery::BuildStatement() {
    if (!FRebuild) return;
    const std::string Text = FilteredText(SQL()->Text());
    StatementList()->SetText(Text);
    // A prepared statement is the same text with its markers as "?".
    SetFinalStatement(ParamCheck() ? ReplaceSQLMarkers(Text, "?") : Text);
}

// Statement kind 7 only clears FRebuild and leaves the query not live. Any expression in the
// select list raises an error naming the first table. Only a single table with a simple
// correlation becomes the update table, with no prefix.
void TCTQuery::DecideLive() {
    TCTLibSQLParser Parser(nullptr);
    Parser.SQL()->Assign(SQL());
    Parser.Parse();
    if (Parser.StatementKind() == 7) {
        FRebuild = false;
        return;
    }
    TStrings* Tables = Parser.Tables();
    if (Tables->Count() == 0) return;
    if (Parser.HasExpressions()) DatabaseError(Format(STableNamedReadOnly, {Tables->Strings(0)}), this);
    // A join or a UNION is never written back through its first table.
    if (Tables->Count() != 1 || !SimpleCorrelation(Parser.Correlations()->Strings(0))) return;
    FLive = true;
    SetUpdateTable("", Tables->Strings(0));
}

// A query that DecideLive made live can be modified whatever the base class answers.
bool TCTQuery::GetCanModify() const { return FLive || TCTQueryDataSet::GetCanModify(); }

// Each prime field is trimmed and blank ones are skipped, so "  id " becomes "id". An empty result
// makes a key-only WHERE raise SNoKeyForUpdate, and makes CheckSingleRecord compare every
// comparable field instead.
std::vector<std::string> TCTQuery::UpdateKeyFields() const {
    std::vector<std::string> Keys;
    for (int I = 0; I < FPrimeFields->Count(); ++I)
        if (!Trim(FPrimeFields->Strings(I)).empty()) Keys.push_back(Trim(FPrimeFields->Strings(I)));
    return Keys;
}

// On a live cursor query with CheckDups, the rows matching the old values are counted before
// logging; none or several raise an error, so the edit stops before the log is written.
void TCTQuery::LogEdit() {
    if (FLive && UseCTLibCursor() && FCheckDups) CheckSingleRecord();
    TCTQueryDataSet::LogEdit();
}

void TCTQuery::LogDelete() {
    if (FLive && UseCTLibCursor() && FCheckDups) CheckSingleRecord();
    TCTQueryDataSet::LogDelete();
}

// ---------------------------------------------------------------------------
// Parameters as literals
// ---------------------------------------------------------------------------

std::string TCTQuery::ParamLiteral(const TParam& P) {
    // A null parameter gives NULL whatever its type. A float uses '.' and no thousands separator,
    // so the locale never changes the literal: 1234.5 becomes "1234.5", not "1.234,5".
    if (P.IsNull()) return "NULL";
    switch (P.DataType()) {
    case ftString: case ftFixedChar: case ftWideString: case ftMemo: case ftFmtMemo:
        return QuotedStr(P.AsString());
    case ftDate: case ftDateTime: case ftTimeStamp:
        return DateTimeLiteral(P.AsDateTime(), true);
    case ftTime:
        return DateTimeLiteral(P.AsDateTime(), false);
    // The text is parsed into a decimal and written back, which keeps every digit exactly.
    case ftCurrency: case ftBCD: case ftFMTBcd:
        // Exact: every digit, "." as the decimal point.
        return BcdToStr(StrToBcd(P.AsString()));
    case ftFloat: {
        TFormatSettings Settings = FormatSettings;
        Settings.DecimalSeparator = '.';
        Settings.ThousandSeparator = '\0';
        return FloatToStr(P.AsFloat(), Settings);
    }
    case ftBoolean:
        return P.AsBoolean() ? "1" : "0";
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: {
        const std::string Bytes = P.AsString();
        // Empty bytes are sent as NULL rather than as an empty hex literal.
        return Bytes.empty() ? std::string("NULL") : HexLiteral(Bytes);
    }
    default:
        return P.AsString();
    }
}

// The markers are found again after each replacement, because a literal shifts every position
// after it. Each parameter replaces only the first marker of its name, so two parameters with one
// name fill two markers in turn; a parameter with no marker leaves the text unchanged.
std::string TCTQuery::SubstituteInto(const std::string& Text, const TParams& Params) {
    std::string Result = Text;
    for (int I = 0; I < Params.Count(); ++I) {
        const TParam* P = Params.Items(I);
        // The first whole marker of this name outside literals and comments.
        for (const TSQLMarker& M : FindSQLMarkers(Result)) {
            if (!SameText(M.Name, P->Name())) continue;
            Result.replace(M.Start, M.Length, ParamLiteral(*P));
            break;
        }
    }
    return Result;
}

// Clearing FRebuild keeps BuildStatement from overwriting the substituted text; BeforeExecSQL sets
// it again.
void TCTQuery::SubstituteParams() {
    StatementList()->SetText(SubstituteInto(StatementList()->Text(), *Params()));
    FRebuild = false;
}

void TCTQuery::BeforeExecSQL() { FRebuild = true; }

// ---------------------------------------------------------------------------
// New records and the provider
// ---------------------------------------------------------------------------

void TCTQuery::DoOnNewRecord() {
    // Each parameter name that matches both a field here and one in the master copies the master's
    // value. This runs before the base handler, so OnNewRecord already sees the copied values.
    TDataSource* Source = DataSource();
    if (FetchMasterKeyValues() && Source && Source->DataSet()) {
        TDataSet* Master = Source->DataSet();
        for (int I = 0; I < Params()->Count(); ++I) {
            const std::string Name = Params()->Items(I)->Name();
            TField* Mine = FindField(Name);
            TField* Theirs = Master->FindField(Name);
            if (Mine && Theirs) Mine->SetValue(Theirs->Value());
        }
    }
    TCTQueryDataSet::DoOnNewRecord();
}

void TCTQuery::PSExecute() { ExecSQL(); }

TParams* TCTQuery::PSGetParams() { return Params(); }

// The base keys come first, then the prime fields as they stand (untrimmed), all joined by ';'.
std::string TCTQuery::PSGetKeyFields() {
    std::string Result = TCTQueryDataSet::PSGetKeyFields();
    for (int I = 0; I < FPrimeFields->Count(); ++I) {
        if (!Result.empty()) Result += ';';
        Result += FPrimeFields->Strings(I);
    }
    return Result;
}

std::string TCTQuery::PSGetTableName() {
    TCTLibSQLParser Parser(nullptr);
    Parser.SQL()->Assign(SQL());
    Parser.Parse();
    // The first parsed table, or empty when the statement names none.
    return Parser.Tables()->Count() > 0 ? Parser.Tables()->Strings(0) : std::string();
}

void TCTQuery::PSSetCommandText(const std::string& CommandText) {
    // Empty text keeps the current SQL.
    if (!CommandText.empty()) SQL()->SetText(CommandText);
}

void TCTQuery::PSSetParams(TParams* AParams) {
    // Parameters are replaced only when some are given, and each becomes an input. Close always
    // runs, so the next open uses the new values.
    if (AParams && AParams->Count() > 0) {
        Params()->Assign(AParams);
        for (int I = 0; I < Params()->Count(); ++I) Params()->Items(I)->SetParamType(ptInput);
    }
    Close();
}

namespace {
using Q = TCTQuery;
// These properties are published under the name "TCTQuery", on top of those of TCTQueryDataSet.
const auto PublishedQuery = TPublished<Q, TCTQueryDataSet>("TCTQuery")
    .Bool("RequestLive", &Q::RequestLive, &Q::SetRequestLive)
    .Obj("PrimeFields", &Q::PrimeFields, &Q::SetPrimeFields)
    .Bool("FetchMasterKeyValues", &Q::FetchMasterKeyValues, &Q::SetFetchMasterKeyValues)
    .Bool("CheckDups", &Q::CheckDups, &Q::SetCheckDups)
    .Bool("UseCTLibCursor", &Q::UseCTLibCursor, &Q::SetUseCTLibCursor)
    .Bool("ParamCheck", &Q::ParamCheck, &Q::SetParamCheck)
    .Bool("AbortOnNoCols", &Q::AbortOnNoCols, &Q::SetAbortOnNoCols)
    .Bool("UniDirectional", &Q::UniDirectional, &Q::SetUniDirectional)
    .Int("FetchRows", &Q::FetchRows, &Q::SetFetchRows)
    .Event("AfterExec");
} // namespace

} // namespace tarnix
