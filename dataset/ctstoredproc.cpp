// dataset/ctstoredproc.cpp — the stored-procedure data set.
#include "dataset/ctstoredproc.h"

#include "core/database.h"
#include "core/execquery.h"
#include "core/rowdata.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/services.h"

namespace tarnix {

using namespace rtl;
using namespace db;

namespace {

// The catalog marks an output parameter of a Sybase procedure with this status bit.
constexpr int StatusOutput = 0x40;

// Text between Quote characters, each Quote inside doubled.
std::string QuotedAs(const std::string& Text, char Quote) {
    // Each Quote inside the text is doubled, so QuotedAs("a'b", '\'') gives 'a''b' and the text
    // cannot end the literal early.
    std::string S(1, Quote);
    for (char C : Text) {
        if (C == Quote) S.push_back(Quote);
        S.push_back(C);
    }
    S.push_back(Quote);
    return S;
}

} // namespace

// A stored-procedure data set starts read-only, is marked as a stored-procedure statement and
// fetches 10 rows at a time.
TCTStoredProc::TCTStoredProc(TComponent* AOwner) : TCTCustomDataSet(AOwner), FSQL(std::make_unique<TStringList>()) {
    SetReadOnly(true);
    SetStatementKind(skStoredProc);
    SetFetchRows(10);
}

TCTStoredProc::~TCTStoredProc() {
    // Close errors are swallowed because a destructor must not throw; the call command is dropped
    // after Close, whatever Close did.
    Destroying();
    try {
        Close();
    } catch (...) {
    }
    DropCommand(FCallCmd);
}

void TCTStoredProc::SetSQL(TStrings* Value) {
    if (Value) FSQL->Assign(Value);
    else FSQL->Clear();
}

void TCTStoredProc::ReleaseStatement() {
    if (Prepared()) UnPrepare();
}

void TCTStoredProc::SetStoredProcName(const std::string& Value) {
    // While the component is being streamed in, the name is only stored: there is no inactive
    // check, no release and no catalog lookup.
    const bool Reading = ComponentState().Contains(csReading) || ComponentState().Contains(csLoading);
    if (!Reading) {
        // Refused before anything is released: an open data set stays whole.
        CheckInactive();
        if (FAutoGetParams) ReleaseStatement();
    }
    // Changed is taken before FName is overwritten; setting the same name again brings no catalog
    // lookup.
    const bool Changed = Value != FName;
    // Always stored: the call is made with the name the command carries.
    FName = Value;
    TCTCustomDataSet::SetStoredProcName(Trim(Value));
    StatementList()->SetText(Trim(Value));
    // The lookup needs a changed name, AutoGetParams and a connected database; a missing or
    // unconnected database leaves Params as they were.
    if (Reading || !Changed || !FAutoGetParams) return;
    TCTLibDatabase* Db = Database();
    if (!Db && !Trim(DbName()).empty()) Db = FindDatabase(DbName());
    if (!Db || !Db->Connected()) return;
    // A blank name empties Params instead of querying the catalog for nothing.
    if (Trim(Value).empty()) {
        Params()->Clear();
        return;
    }
    GetProcParams();
}

void TCTStoredProc::BuildStatement() {
    const std::string Text = FSQL->Text();
    // Non-blank SQL text takes the place of the procedure name; blank SQL falls back to the
    // trimmed name.
    StatementList()->SetText(IsBlankStr(Text) ? Trim(FName) : Trim(Text));
}

// ---------------------------------------------------------------------------
// Calling
// ---------------------------------------------------------------------------

void TCTStoredProc::ExecProc() {
    ReleaseStatement();
    // ExecProc calls by name only: the statement is reset to the trimmed name, so the SQL property
    // plays no part here.
    StatementList()->SetText(Trim(FName));
    ApplyAutoDb();
    TCTLibDatabase* Db = ResolveDatabase();
    SetSQLAnywhereFlag();
    ConnectDatabase();
    TCTLibDatabase::TBusy Busy(*Db);
    // A call for its status and parameters is no cursor.
    const bool Cursor = UseCTLibCursor() && !Active();
    if (Cursor) SetUseCTLibCursor(false);
    const ui::TCursor Saved = ui::Screen ? ui::Screen->Cursor() : ui::crDefault;
    if (UseExecCursor() && ui::Screen) ui::Screen->SetCursor(ExecCursor());
    // Finish runs on both the normal and the exception path: it restores the screen cursor,
    // cancels all pending results, drops the command and restores the cursor setting.
    auto Finish = [&] {
        if (ui::Screen) ui::Screen->SetCursor(Saved);
        CancelCommand(FCallCmd, CS_CANCEL_ALL);
        DropCommand(FCallCmd);
        if (Cursor) SetUseCTLibCursor(true);
    };
    try {
        NewCommand(FCallCmd);
        ExecuteCommand(FCallCmd, NewCursorName("_rcr"), StatementList()->Text());
        if (AfterExec) AfterExec(this);
        // AfterExec sees the busy cursor still shown; the normal cursor is back before the results
        // are read.
        if (ui::Screen) ui::Screen->SetCursor(Saved);
        ReadProcedureResults(FCallCmd);
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
}

// ---------------------------------------------------------------------------
// Parameters from the catalog
// ---------------------------------------------------------------------------

std::string TCTStoredProc::ParamQuery(const std::string& Name, bool SQLAnywhere) {
    // Both queries return four columns in parameter order: name, type (the SQLAnywhere one returns
    // the id there instead), width, and an output marker or status.
    if (SQLAnywhere)
        return "select distinct a.parm_name, a.parm_id, a.width, a.parm_mode_out from SYSPROCPARM a, SYSPROCEDURE c "
               "where a.parm_type = 0 and a.proc_id = c.proc_id and c.proc_name = " +
               QuotedAs(Name, '\'') + " order by a.parm_id";
    return "SELECT c.name, t.name, c.length, c.status FROM syscolumns c, systypes t WHERE c.usertype = t.usertype "
           "AND c.id = object_id (" +
           QuotedAs(Name, '"') + ") AND c.number = 1 ORDER BY colid ASC";
}

void TCTStoredProc::GetProcParams() {
    std::string Name = Trim(FName);
    if (Name.empty()) DatabaseError(SMissingStoredProcName, this);
    // A qualified name is cut to its part after the dot, because both catalog queries match the
    // bare procedure name.
    if (Name.find('.') != std::string::npos) Name = ExtractAfterDot(Name);
    ApplyAutoDb();
    TCTLibDatabase* Db = ResolveDatabase();
    ConnectDatabase();
    SetSQLAnywhereFlag();
    const bool Anywhere = Db->Rdbms() == RdbmsAnywhere;
    ReleaseStatement();
    Params()->Clear();
    TCTLibDatabase::TBusy Busy(*Db);
    // The catalog query runs through a cursor whatever the setting; Finish closes that cursor and
    // restores the saved setting.
    const bool SavedCursor = UseCTLibCursor();
    SetUseCTLibCursor(true);
    auto Finish = [&] {
        CancelCommand(FCallCmd, CS_CANCEL_ALL);
        CloseCTCursor(FCallCmd, true);
        DropCommand(FCallCmd);
        SetUseCTLibCursor(SavedCursor);
    };
    try {
        NewCommand(FCallCmd);
        ExecuteCommand(FCallCmd, NewCursorName("_defcur"), ParamQuery(Name, Anywhere));
        CS_INT N = 0;
        // A failed column-count request counts as zero columns, which skips the fetch loop and
        // leaves only "Result".
        if (ct_res_info(FCallCmd, CS_NUMDATA, &N, CS_UNUSED, nullptr) != CS_SUCCEED) N = 0;
        CheckMessages();
        TCSColumnDataManager Columns(0);
        TCSRecordDataManager Records(0);
        BindResultColumns(FCallCmd, N, Columns, Records, DisplayWidth);
        CheckMessages();
        CS_INT Rows = 0;
        // At least four columns are needed because items 0 to 3 are read from each row.
        while (N >= 4 && ct_fetch(FCallCmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) {
            Records.ReadBindTexts();
            const std::string ParamName = Trim(Records.Items(0)->ValueText);
            const std::string Fourth = Trim(Records.Items(3)->ValueText);
            TFieldType Type;
            bool Output;
            if (Anywhere) {
                // That catalog query names no type; a text converts to every type the server takes.
                Type = ftString;
                Output = Fourth == "Y";
            } else {
                Type = FieldTypeOfServerType(Trim(Records.Items(1)->ValueText));
                // A Sybase status of 0x48 has the 0x40 bit set, so that parameter becomes
                // ptOutput; a status of 8 gives ptInput.
                Output = (StrToIntDef(Fourth, 0) & StatusOutput) != 0;
            }
            Params()->CreateParam(Type, ParamName, Output ? ptOutput : ptInput);
        }
        CheckMessages();
        // "Result" is always added last, after every catalog parameter.
        Params()->CreateParam(ftInteger, "Result", ptResult);
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
    // Only on success is the trimmed name put back as the command text.
    TCTCustomDataSet::SetStoredProcName(Trim(FName));
    StatementList()->SetText(Trim(FName));
}

// ---------------------------------------------------------------------------
// Provider support and lookup
// ---------------------------------------------------------------------------

void TCTStoredProc::PSSetCommandText(const std::string& CommandText) {
    // An empty command text keeps the current procedure name.
    if (!CommandText.empty()) SetStoredProcName(CommandText);
}

void TCTStoredProc::PSSetParams(TParams* AParams) {
    if (AParams && AParams->Count() > 0) Params()->Assign(AParams);
    // The data set is closed even when no parameters were given, so the next open starts afresh.
    Close();
}

namespace {
using P = TCTStoredProc;
// Registers the published properties and events of TCTStoredProc by name, on top of those of
// TCTCustomDataSet.
const auto PublishedStoredProc = TPublished<P, TCTCustomDataSet>("TCTStoredProc")
    .Str("StoredProcName", &P::StoredProcName, &P::SetStoredProcName)
    .Bool("AutoGetParams", &P::AutoGetParams, &P::SetAutoGetParams)
    .Enum("ParamBindMode", &P::ParamBindMode, &P::SetParamBindMode, {"pbByName", "pbByNumber"}, 0,
          "TParamBindMode")
    .Obj("SQL", &P::SQL, &P::SetSQL)
    .Event("OnReturnParams").Event("OnReturnStatus").Event("AfterExec")
    .Int("FetchRows", &P::FetchRows, &P::SetFetchRows)
    .Bool("UseCTLibCursor", &P::UseCTLibCursor, &P::SetUseCTLibCursor)
    .Bool("AbortOnNoCols", &P::AbortOnNoCols, &P::SetAbortOnNoCols);
} // namespace

} // namespace tarnix
