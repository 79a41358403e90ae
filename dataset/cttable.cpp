// dataset/cttable.cpp — the table data set: its statement, index discovery,
// master link, TableExists and provider support.
#include "dataset/cttable.h"

#include <algorithm>
#include <cstring>

#include "core/database.h"
#include "core/exceptions.h"
#include "core/execquery.h"
#include "core/results.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "db/fields.h"
#include "db/params.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace tarnix {

using namespace rtl;
using namespace db;

namespace {

// Trace kind passed with the start and end lines of DiscoverIndexes.
constexpr int tkColumnFlow = 6;   // trace kind of the discovery flow lines

// A Client-Library command of its own, dropped (and its cursor released) on every way out.
class TOwnCommand {
public:
    explicit TOwnCommand(CS_CONNECTION* Connection) {
        // No connection or a failed allocation leaves the handle null; every user checks Get()
        // before use.
        if (!Connection || ct_cmd_alloc(Connection, &FCmd) != CS_SUCCEED) FCmd = nullptr;
    }
    ~TOwnCommand() {
        if (!FCmd) return;
        // What a failed cancel leaves, the drain reads away.
        (void)ct_cancel(nullptr, FCmd, CS_CANCEL_ALL);
        // Cancel, drain, cursor close and drop run in this order, so the command is dropped with
        // no results or cursor left on it.
        DrainResults(FCmd);
        CloseCommandCursor(FCmd);
        CancelAndDrop(FCmd);
    }
    TOwnCommand(const TOwnCommand&) = delete;
    TOwnCommand& operator=(const TOwnCommand&) = delete;
    CS_COMMAND* Get() const { return FCmd; }

private:
    CS_COMMAND* FCmd = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------
// Creation and properties
// ---------------------------------------------------------------------------

TCTTable::TCTTable(TComponent* AOwner)
    : TCTUpdateDataSet(AOwner),
      FIndexNames(std::make_unique<TStringList>()),
      FIndexColumns(std::make_unique<TStringList>()) {
    // A table defaults to a Client-Library cursor, parameter checking, abort on no columns, no
    // cached updates, no identity fetch and 10 rows a fetch.
    SetUseCTLibCursor(true);
    SetParamCheck(true);
    SetAbortOnNoCols(true);
    SetCachedUpdates(false);
    SetFetchIdentity(false);
    SetFetchRows(10);
    SetStatementKind(skTable);
    // The master link calls MasterChanged when the master moves and MasterDisabled when it goes.
    FollowMaster([this] { MasterChanged(); }, [this] { MasterDisabled(); });
}

TCTTable::~TCTTable() { CloseDetail(); }

void TCTTable::SetTableName(const std::string& Value) { FTableName = Trim(Value); }

// The index columns are worked out again at once from the last discovered entries.
void TCTTable::SetIndexName(const std::string& Value) {
    FIndexName = Trim(Value);
    ApplyIndexName();
}

// The current index: the named one, else (with DefaultIndex) the first known;
// its columns in the order the catalog gave them.
void TCTTable::ApplyIndexName() {
    std::string Name = FIndexName;
    // For example, with IndexName blank, DefaultIndex on and known names {"pk_orders", "ix_date"},
    // the current index becomes "pk_orders".
    if (Name.empty() && FDefaultIndex && FIndexNames->Count() > 0) Name = FIndexNames->Strings(0);
    FIndexColumns->Clear();
    // Names are compared without regard to case; with no discovered entries the column list stays
    // empty.
    for (const TCTIndexEntry& E : FEntries)
        if (AnsiSameText(E.IndexName, Name)) FIndexColumns->Add(E.ColumnName);
    // The chosen default is stored back, so later calls keep the same index even if DefaultIndex
    // changes.
    FIndexName = Name;
}

std::string TCTTable::IndexColumnsText(const std::string& Separator) const {
    std::string Result;
    for (int I = 0; I < FIndexColumns->Count(); ++I) {
        // For example, columns {a, b} with ", " give "a, b"; no columns give an empty text.
        if (I) Result += Separator;
        Result += FIndexColumns->Strings(I);
    }
    return Result;
}

TDataSource* TCTTable::MasterSource() const { return MasterLink()->DataSource(); }

void TCTTable::SetMasterSource(TDataSource* Value) {
    // A source that would link back to this table is refused before the link changes.
    if (Value && IsLinkedTo(Value)) RaiseCTDataSetException(SCircularDataLink, this);
    MasterLink()->SetDataSource(Value);
}

const std::string& TCTTable::MasterFields() const { return MasterLink()->FieldNames(); }

void TCTTable::SetMasterFields(const std::string& Value) { MasterLink()->SetFieldNames(Value); }

TDataSource* TCTTable::GetDataSource() const { return MasterLink()->DataSource(); }

void TCTTable::SetFilterText(const std::string& Value) {
    // Only at design time and not while streaming do the filter's markers replace the parameters.
    if (ComponentState().Contains(csDesigning) && !ComponentState().Contains(csReading)) {
        // The filter's parameter markers become the parameters; values of same-named ones stay.
        TParams Fresh(this);
        Fresh.ParseSQL(Value, true);
        Fresh.AssignValues(*Params());
        for (int I = 0; I < Fresh.Count(); ++I) Fresh.Items(I)->SetParamType(ptInput);
        Params()->Assign(&Fresh);
        DataEvent(dePropertyChange, 0);
    }
    // The inherited setter runs in every state, after any parameter rebuild.
    TCTUpdateDataSet::SetFilterText(Value);
}

// ---------------------------------------------------------------------------
// Statement
// ---------------------------------------------------------------------------

std::string TCTTable::ColumnStatement() const {
    // The statement only supplies the column names; its comment marks it in traces.
    return "SELECT * FROM " + QualifiedName(FDatabaseName, FTableName) + " /* initial select to obtain columns */";
}

void TCTTable::RebuildFieldLists() {
    MasterFieldNames()->Clear();
    DetailFieldNames()->Clear();
    for (const std::string& N : SplitNames(MasterFields())) MasterFieldNames()->Add(N);
    for (const std::string& N : SplitNames(FIndexFieldNames)) DetailFieldNames()->Add(N);
}

std::string TCTTable::BuildMasterTerms() {
    std::string Result;
    // Fields are paired by position, and extra names on the longer list are ignored.
    const int N = std::min(MasterFieldNames()->Count(), DetailFieldNames()->Count());
    for (int I = 0; I < N; ++I)
        Result += (I == 0 ? " WHERE " : " AND ") + QuotedPart(DetailFieldNames()->Strings(I)) + " = :" +
                  MasterFieldNames()->Strings(I);
    FMasterWhere = Result;
    return Result;
}

std::string TCTTable::BuildSelect(bool WithMaster) {
    // No column list means every column is selected.
    const std::string Columns = ColumnNames().empty() ? std::string("*") : ColumnNames();
    std::string Text = "SELECT " + Columns + " FROM " + QualifiedName(FDatabaseName, FTableName);
    RebuildFieldLists();
    std::string Connector = " WHERE ";
    FMasterWhere.clear();
    // Master terms are added only when asked for, with a master source and non-blank MasterFields.
    if (WithMaster && MasterSource() && !Trim(MasterFields()).empty()) {
        const std::string Terms = BuildMasterTerms();
        if (!Terms.empty()) {
            Text += Terms;
            Connector = " AND ";
        }
    }
    // The filter is wrapped in brackets so that its own ORs cannot mix with the master terms: "
    // AND (" after them, " WHERE (" without.
    if (Filtered() && !IsBlankStr(Filter())) Text += Connector + "(" + Trim(Filter()) + ")";
    if (!FSelectOptions.GroupBy().empty()) Text += " GROUP BY " + FSelectOptions.GroupBy();
    if (!FSelectOptions.Having().empty()) Text += " HAVING " + FSelectOptions.Having();
    if (!FSelectOptions.OrderBy().empty()) {
        Text += " ORDER BY " + FSelectOptions.OrderBy();
    } else if (!(!FDefaultIndex && FIndexName.empty()) && FIndexColumns->Count() > 0) {
        // The sort word follows the data set's descending flag, which nothing here sets.
        std::string Order;
        for (int I = 0; I < FIndexColumns->Count(); ++I) Order += (I ? "," : "") + QuotedPart(FIndexColumns->Strings(I));
        Text += " ORDER BY " + Order + " ASC";
    }
    return Text;
}

void TCTTable::SetStatement(const std::string& Text) {
    StatementList()->SetText(Text);
    TParams Scratch(nullptr);
    // StatementList keeps the markers; the final statement is ParseSQL's result only when there
    // are parameters. The scratch list has no owner, so parsing it leaves Params alone.
    SetFinalStatement(Params()->Count() > 0 ? Scratch.ParseSQL(Text, true) : Text);
}

void TCTTable::CreateMasterParams(const std::string& Text) {
    TParams Fresh(this);
    Fresh.ParseSQL(Text, true);
    // Parameters that keep their names keep their values; each one is typed like the master field
    // of the same name.
    Fresh.AssignValues(*Params());
    TDataSet* Master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    for (int I = 0; I < Fresh.Count(); ++I) {
        TParam* P = Fresh.Items(I);
        if (Master)
            if (TField* F = Master->FindField(P->Name())) P->SetDataType(F->DataType());
        P->SetParamType(ptInput);
    }
    Params()->Assign(&Fresh);
}

// Parameters are named after master fields; a name missing on either side is skipped.
void TCTTable::CopyMasterValues() {
    TDataSet* Master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    if (!Master) return;
    for (int I = 0; I < MasterFieldNames()->Count(); ++I) {
        TParam* P = Params()->FindParam(MasterFieldNames()->Strings(I));
        TField* F = Master->FindField(MasterFieldNames()->Strings(I));
        if (P && F) P->AssignField(F);
    }
}

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

void TCTTable::InternalOpen() {
    ApplyAutoDb();
    TCTLibDatabase* Db = ResolveDatabase();
    // A prepared statement of an earlier open is dropped first, so the new text is the one
    // prepared.
    if (Prepared()) UnPrepare();
    ApplyIndexName();
    if (FTableName.empty()) DatabaseError(SMissingTableName, this);
    PrepareOpen();
    // Discovery needs the table name checked above; ApplyIndexName runs again because discovery
    // refills the entries.
    if (FDefaultIndex) {
        DiscoverIndexes();
        ApplyIndexName();
    }
    FDatabaseName = Db->DbName();
    SetUpdateTable(FDatabaseName, FTableName);
    // The column names are read through the column statement before BuildSelect, which uses them.
    StatementList()->SetText(ColumnStatement());
    SetFinalStatement(ColumnStatement());
    GetColumnNames();
    TDataSource* Source = MasterSource();
    // The master's state at open is kept so that MasterChanged can tell when the master becomes
    // active later.
    FMasterActive = Source && Source->DataSet() && Source->DataSet()->Active();
    const std::string Text = BuildSelect(FMasterActive);
    if (FMasterActive) {
        CreateMasterParams(Text);
        CopyMasterValues();
    }
    SetStatement(Text);
    TCTUpdateDataSet::InternalOpen();
}

void TCTTable::DoOnNewRecord() {
    // Master values go into the paired detail fields before the inherited handling runs, so that
    // handling already sees them.
    if (FetchMasterKeyValues() && MasterSource() && MasterSource()->DataSet()) {
        TDataSet* Master = MasterSource()->DataSet();
        const int N = std::min(MasterFieldNames()->Count(), DetailFieldNames()->Count());
        for (int I = 0; I < N; ++I) {
            TField* Detail = FindField(DetailFieldNames()->Strings(I));
            TField* Own = Master->FindField(MasterFieldNames()->Strings(I));
            if (Detail && Own) Detail->SetValue(Own->Value());
        }
    }
    TCTUpdateDataSet::DoOnNewRecord();
}

// ---------------------------------------------------------------------------
// Writing back
// ---------------------------------------------------------------------------

std::vector<std::string> TCTTable::UpdateKeyFields() const {
    std::vector<std::string> Keys;
    // The key columns are those of the current index; with no index the list is empty.
    for (int I = 0; I < FIndexColumns->Count(); ++I) Keys.push_back(FIndexColumns->Strings(I));
    return Keys;
}

void TCTTable::CheckRowOnServer() {
    // With CheckDups off, or on a closed or empty data set, nothing is checked.
    if (!FCheckDups || !Active() || IsEmpty()) return;
    // A row inserted in the cache is not on the server yet.
    if (UpdateStatus() == usInserted) return;
    CheckSingleRecord();
}

void TCTTable::LogEdit() {
    // The check comes before the inherited logging, so a row not on the server exactly once is
    // refused before it is changed.
    CheckRowOnServer();
    TCTUpdateDataSet::LogEdit();
}

void TCTTable::LogDelete() {
    CheckRowOnServer();
    TCTUpdateDataSet::LogDelete();
}

// ---------------------------------------------------------------------------
// Master link
// ---------------------------------------------------------------------------

void TCTTable::MasterChanged() {
    // A closed table ignores the master; CheckBrowseMode comes before the statement may be
    // rebuilt.
    if (!Active()) return;
    CheckBrowseMode();
    TDataSource* Source = MasterSource();
    const bool NowActive = Source && Source->DataSet() && Source->DataSet()->Active();
    // The master became active after this table opened, so the statement lacks the master terms.
    if (!FMasterActive && NowActive) {
        // The statement gains the master terms: closed and opened again with them.
        Close();
        Open();
        return;
    }
    bool Differ = false;
    TDataSet* Master = Source ? Source->DataSet() : nullptr;
    for (int I = 0; Master && I < MasterFieldNames()->Count(); ++I) {
        TParam* P = Params()->FindParam(MasterFieldNames()->Strings(I));
        TField* F = Master->FindField(MasterFieldNames()->Strings(I));
        if (!P || !F) continue;
        // A null on either side counts as different, so a null key always requeries; "7" against
        // "7" does not.
        if (F->IsNull() || P->IsNull() || F->AsString() != P->AsString()) Differ = true;
    }
    if (!Differ) return;
    CopyMasterValues();
    // Only a real change copies the new values and runs the statement again.
    Requery();
}

void TCTTable::MasterDisabled() {
    // A closed table needs no rebuild; it gets the right statement at its next open.
    if (!Active()) return;
    // Without the master the statement loses its terms.
    Close();
    Open();
}

// ---------------------------------------------------------------------------
// Index discovery
// ---------------------------------------------------------------------------

std::string TCTTable::IndexQuerySybase() const {
    const std::string D = QuotedName(FDatabaseName);
    const std::string Q = SQLStringLiteral(CatalogName(QualifiedName(FDatabaseName, FTableName)));
    // Rows are index name, index id, status and column name; ids 1 to 254 cover the indexes, and
    // only columns up to the key count with a non-blank INDEX_COL are listed.
    return "SELECT x.name, x.indid, x.status, INDEX_COL('" + Q + "', x.indid, c.colid) FROM " + D +
           ".dbo.sysindexes x, " + D + ".dbo.syscolumns c WHERE x.id = object_id ('" + Q +
           "') AND indid BETWEEN 1 AND 254 AND x.id = c.id  AND c.colid <= x.keycnt AND INDEX_COL('" + Q +
           "', x.indid, c.colid)<>'' ORDER BY x.name, x.indid, c.colid ASC";
}

// This query returns status 1 for every row, so the unique (2) and primary (16) bits are never set
// on this server.
std::string TCTTable::IndexQueryAnywhere() const {
    // Ordered by index and by column position, which the catalog does not promise otherwise.
    return "SELECT index_name, si.index_id, status = 1, column_name FROM SYSTABLE st, SYSIXCOL sic, SYSCOLUMN sc, "
           "SYSINDEX si WHERE st.table_id = sc.table_id AND si.table_id = sc.table_id AND si.index_id = "
           "sic.index_id AND sc.table_id = sic.table_id AND sc.column_id = sic.column_id AND st.table_name = '" +
           SQLStringLiteral(Trim(ObjectName(FTableName))) +
           "' ORDER BY si.index_id, sic.sequence";
}

void TCTTable::DiscoverIndexes() {
    if (FTableName.empty()) DatabaseError(SMissingTableName, this);
    Trace(tkColumnFlow, "Flow : ** Start of obtaining index **");
    if (Prepared()) UnPrepare();
    // Everything known about indexes is cleared first, so any early return leaves the table with
    // no indexes.
    FEntries.clear();
    FIndexNames->Clear();
    FIndexColumns->Clear();
    IndexDefs()->Clear();
    ApplyAutoDb();
    TCTLibDatabase* Db = ResolveDatabase();
    ConnectDatabase();
    SetSQLAnywhereFlag();
    // The database name is filled from the connection only if no earlier open set it.
    if (FDatabaseName.empty()) FDatabaseName = Db->DbName();
    const bool Anywhere = Db->Rdbms() == RdbmsAnywhere;
    const std::string Text = Anywhere ? IndexQueryAnywhere() : IndexQuerySybase();
    const std::string CursorName = NewCursorName("_dfcr");
    TCTLibDatabase::TBusy Busy(*Db);
    TOwnCommand Cmd(Db->ConnectionHandle());
    // A cursor that cannot be declared leaves the table without known indexes.
    if (!Cmd.Get() || ct_cursor(Cmd.Get(), CS_CURSOR_DECLARE, const_cast<char*>(CursorName.c_str()), CS_NULLTERM,
                                const_cast<char*>(Text.c_str()), CS_NULLTERM, CS_READ_ONLY) != CS_SUCCEED)
        return;
    // A refusal is reported by CheckMessages; a cursor never opened returns no rows.
    (void)ct_cursor(Cmd.Get(), CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED);
    CheckMessages();
    (void)ct_send(Cmd.Get());
    CheckMessages();
    // The current index name is kept so that its columns are collected while the rows are read.
    const std::string CurrentName = FIndexName;
    CS_COMMAND* const Command = Cmd.Get();
    TCTResultsSteps Steps([this](TCTResults&) { CheckMessages(); });
    TCTResults Walk(Command, Steps);
    while (Walk.Next()) {
        const CS_INT ResultType = Walk.ResultType();
        // A failed command raises the last server error, or a generic failure text when there is
        // none.
        if (ResultType == CS_CMD_FAIL) DatabaseError(LastErrorText().empty() ? SCommandFailed : LastErrorText(), this);
        if (ResultType != CS_CURSOR_RESULT && ResultType != CS_ROW_RESULT) continue;
        // Each of the four columns is bound as null-terminated text in a 256-byte buffer.
        char Values[4][256] = {};
        CS_INT Lengths[4] = {};
        CS_SMALLINT Nulls[4] = {};
        for (CS_INT I = 0; I < 4; ++I) {
            CS_DATAFMT Fmt{};
            Fmt.datatype = CS_CHAR_TYPE;
            Fmt.format = CS_FMT_NULLTERM;
            Fmt.maxlength = sizeof(Values[I]);
            Fmt.count = 1;
            // A column that cannot be bound reads as null; CheckMessages says why.
            if (ct_bind(Command, I + 1, &Fmt, Values[I], &Lengths[I], &Nulls[I]) != CS_SUCCEED) Nulls[I] = -1;
            CheckMessages();
        }
        while (Walk.FetchRow(false) == CS_SUCCEED) {
            TCTIndexEntry E;
            // A null index or column name reads as blank; names are capped at 255 characters.
            E.IndexName = Copy(Trim(Nulls[0] == -1 ? "" : Values[0]), 1, 255);
            E.IndexId = StrToIntDef(Trim(Values[1]), 0);
            E.Status = StrToIntDef(Trim(Values[2]), 0);
            E.ColumnName = Copy(Trim(Nulls[3] == -1 ? "" : Values[3]), 1, 255);
            FEntries.push_back(E);
            TIndexDef* Def = nullptr;
            // An index's first row adds its name and an empty index definition.
            if (FIndexNames->IndexOf(E.IndexName) < 0) {
                FIndexNames->Add(E.IndexName);
                IndexDefs()->Add(E.IndexName, "", TIndexOptions{});
            }
            // Each column goes to its own index, wherever its row came.
            Def = IndexDefs()->Items(IndexDefs()->IndexOf(E.IndexName));
            // Columns are added with ";" after each; for example "id;" then "id;line;", trimmed
            // after the loop to "id;line".
            Def->SetFields(Def->Fields() + E.ColumnName + ";");
            TIndexOptions Options = Def->Options();
            // For example, a status of 18 has bits 2 and 16 set, so the index is both unique and
            // primary.
            if (E.Status & 2) Options.Include(ixUnique);
            if (E.Status & 16) Options.Include(ixPrimary);
            Def->SetOptions(Options);
            if (!CurrentName.empty() && AnsiSameText(E.IndexName, CurrentName)) FIndexColumns->Add(E.ColumnName);
        }
        CheckMessages();
    }
    CheckMessages();
    for (int I = 0; I < IndexDefs()->Count(); ++I) {
        TIndexDef* Def = IndexDefs()->Items(I);
        std::string Fields = Def->Fields();
        // Only the last separator is removed; an index with no columns stays empty.
        if (!Fields.empty() && Fields.back() == ';') Fields.pop_back();
        Def->SetFields(Fields);
    }
    Trace(tkColumnFlow, "Flow : ** End of obtaining index **");
}

// ---------------------------------------------------------------------------
// TableExists
// ---------------------------------------------------------------------------

bool TCTTable::TableExists() {
    ApplyAutoDb();
    TCTLibDatabase* Db = ResolveDatabase();
    ConnectDatabase();
    TCTLibDatabase::TBusy Busy(*Db);
    // Only user tables ('U') count, and the name is matched without any owner prefix.
    const std::string Text = "SELECT COUNT(*) FROM sysobjects WHERE name = '" +
                             SQLStringLiteral(ObjectName(FTableName)) + "' AND type = 'U'";
    TOwnCommand Cmd(Db->ConnectionHandle());
    // Without a command the table cannot be looked up, so the database is reported closed.
    if (!Cmd.Get()) DatabaseError(SDatabaseClosed, this);
    // A refusal is reported by CheckMessages; a command never sent counts no table.
    (void)ct_command(Cmd.Get(), CS_LANG_CMD, const_cast<char*>(Text.c_str()), CS_NULLTERM, CS_UNUSED);
    CheckMessages();
    (void)ct_send(Cmd.Get());
    CheckMessages();
    CS_INT Count = 0;
    CS_COMMAND* const Command = Cmd.Get();
    TCTResultsSteps Steps([this](TCTResults&) { CheckMessages(); });
    TCTResults Walk(Command, Steps);
    while (Walk.Next()) {
        if (Walk.ResultType() != CS_ROW_RESULT) continue;
        CS_DATAFMT Fmt{};
        Fmt.datatype = CS_INT_TYPE;
        Fmt.maxlength = sizeof(CS_INT);
        Fmt.count = 1;
        CS_INT Rows = 0;
        // A count that cannot be read is no count: the table is not found.
        if (ct_bind(Cmd.Get(), 1, &Fmt, &Count, nullptr, nullptr) != CS_SUCCEED ||
            ct_fetch(Cmd.Get(), CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) != CS_SUCCEED)
            Count = 0;
        CheckMessages();
        // Only the first row result is read.
        break;
    }
    CheckMessages();
    return Count > 0;
}

// ---------------------------------------------------------------------------
// Master and detail fields, provider support
// ---------------------------------------------------------------------------

void TCTTable::GetDetailLinkFields(std::vector<TField*>& MasterList, std::vector<TField*>& DetailList) {
    MasterList.clear();
    DetailList.clear();
    TDataSet* Master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    // With no master or no MasterFields, both lists stay empty.
    if (!Master || MasterFields().empty()) return;
    Master->GetFieldList(MasterList, MasterFields());
    const TIndexDef* Index = nullptr;
    // The detail index is the named one, else the one for IndexFieldNames, else the first primary
    // index; none leaves DetailList empty.
    if (!FIndexName.empty() && IndexDefs()->IndexOf(FIndexName) >= 0)
        Index = IndexDefs()->Items(IndexDefs()->IndexOf(FIndexName));
    else if (!FIndexFieldNames.empty())
        Index = IndexDefs()->GetIndexForFields(FIndexFieldNames, false);
    else
        for (int I = 0; I < IndexDefs()->Count() && !Index; ++I)
            if (IndexDefs()->Items(I)->Options().Contains(ixPrimary)) Index = IndexDefs()->Items(I);
    if (Index) GetFieldList(DetailList, Index->Fields());
}

std::unique_ptr<TIndexDefs> TCTTable::PSGetIndexDefs(TIndexOptions IndexTypes) {
    return TCTUpdateDataSet::PSGetIndexDefs(IndexTypes);
}

void TCTTable::PSSetCommandText(const std::string& CommandText) {
    if (!CommandText.empty()) SetTableName(CommandText);
}

void TCTTable::PSSetParams(TParams* AParams) {
    // Parameters are taken only when some are given; the table is closed either way.
    if (AParams && AParams->Count() > 0) Params()->Assign(AParams);
    Close();
}

std::string TCTTable::PSGetKeyFields() {
    std::string Result = TCTUpdateDataSet::PSGetKeyFields();
    // The inherited key fields win; discovery runs only for an open table that exists on the
    // server.
    if (!Result.empty() || !Active() || !TableExists()) return Result;
    DiscoverIndexes();
    ApplyIndexName();
    for (int I = 0; I < IndexDefs()->Count(); ++I) {
        TIndexDef* Def = IndexDefs()->Items(I);
        if (!Def->Options().Contains(ixUnique)) continue;
        bool All = true;
        // For example, a unique index on "id;line" is returned only if this data set has both
        // fields "id" and "line".
        for (const std::string& N : SplitNames(Def->Fields()))
            if (!FindField(N)) All = false;
        if (All) return Def->Fields();
    }
    return Result;
}

namespace {
using T = TCTTable;
// Registers the published properties of TCTTable by name, on top of those of TCTUpdateDataSet.
const auto PublishedTable = TPublished<T, TCTUpdateDataSet>("TCTTable")
    .Str("TableName", &T::TableName, &T::SetTableName)
    .Str("IndexName", &T::IndexName, &T::SetIndexName)
    .Bool("DefaultIndex", &T::DefaultIndex, &T::SetDefaultIndex)
    .Str("IndexFieldNames", &T::IndexFieldNames, &T::SetIndexFieldNames)
    .Obj("MasterSource", &T::MasterSource, &T::SetMasterSource)
    .Str("MasterFields", &T::MasterFields, &T::SetMasterFields)
    .Str("Filter", &T::Filter, &T::SetFilterText)
    .Enum("SortDirection", &T::SortDirection, &T::SetSortDirection, {"sdASC", "sdDESC"}, 0, "TSortDirection")
    .Int("FetchRows", &T::FetchRows, &T::SetFetchRows)
    .Bool("FetchMasterKeyValues", &T::FetchMasterKeyValues, &T::SetFetchMasterKeyValues)
    .Bool("CheckDups", &T::CheckDups, &T::SetCheckDups);
} // namespace

} // namespace tarnix
