// bulk/serverbulk.cpp — the server-to-server bulk copy.
#include "bulk/serverbulk.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "core/database.h"
#include "core/execquery.h"
#include "core/exceptions.h"
#include "core/texts.h"
#include "rtl/sysutils.h"

namespace tarnix {

// Source rows are read through the inherited managers; the target's own record and column managers
// start empty and are filled when CopyTables opens the In descriptor.
TCTLibServerBulk::TCTLibServerBulk(rtl::TComponent* AOwner)
    : TCTLibBaseBulk(AOwner),
      FTargetRecords(std::make_unique<TCSRecordDataManager>(0)),
      FTargetColumns(std::make_unique<TCSColumnDataManager>(0)) {
    FDirection = bdOut;
    // Rows are counted when the target takes them.
    FFetchIncrement = 0;
}

TCTLibServerBulk::~TCTLibServerBulk() {
    if (FTargetDatabase) FTargetDatabase->RemoveFreeNotification(this);
}

void TCTLibServerBulk::SetTargetDatabase(TCTLibDatabase* Value) { LinkDatabase(FTargetDatabase, Value, this); }

void TCTLibServerBulk::SetTargetTableName(const std::string& Value) { FTargetTableName = rtl::Trim(Value); }

void TCTLibServerBulk::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TCTLibBaseBulk::Notification(AComponent, Operation);
    // Only removals matter: both target pointers are cleared so that neither the destructor nor a
    // later run touches a freed database.
    if (Operation != rtl::opRemove) return;
    if (IsRemoved(FTargetDatabase, AComponent)) FTargetDatabase = nullptr;
    if (IsRemoved(FResolvedTargetDb, AComponent)) FResolvedTargetDb = nullptr;
}

// Both connections must be resolved before this is called; CopyTables does this just before.
void TCTLibServerBulk::Login() {
    TCTLibBaseBulk::Login();
    LoginDatabase(FResolvedTargetDb);
}

// Only the very same table is refused: same name, same server and same database; a same-named
// table in another database is allowed.
void TCTLibServerBulk::CheckTableNames() {
    if (TableName() == FTargetTableName && FResolvedDb->ServerName() == FResolvedTargetDb->ServerName() &&
        FResolvedDb->DbName() == FResolvedTargetDb->DbName())
        rtl::DatabaseError(SSameSourceAndTarget, this);
}

void TCTLibServerBulk::Execute() {
    // KeepFirstFailure runs both steps, so the error file is closed even when the copy throws;
    // when both fail, the copy's failure is the one raised.
    RunCopy([this] {
        std::exception_ptr Failure;
        KeepFirstFailure(Failure, [this] { CopyTables(); });
        KeepFirstFailure(Failure, [this] { CloseErrorFile(); });
        if (Failure) std::rethrow_exception(Failure);
    });
}

// Order matters: the error file is opened before any check so that checks can report, and both
// databases are resolved and watched for removal before Login uses them.
void TCTLibServerBulk::CopyTables() {
    OpenErrorFile();
    if (rtl::Trim(TableName()).empty()) rtl::DatabaseError(SMissingTableName, this);
    if (rtl::Trim(FTargetTableName).empty()) rtl::DatabaseError(SNoTargetTableName, this);
    FResolvedDb = ResolveDatabase(Database(), DbName());
    if (FResolvedDb) FResolvedDb->FreeNotification(this);
    FResolvedTargetDb = ResolveDatabase(FTargetDatabase, FTargetDbName);
    if (FResolvedTargetDb) FResolvedTargetDb->FreeNotification(this);
    Login();
    CheckTableNames();
    FMessages.ClearServerMsg();
    SetShowDbMessages(ShowDbMessages());
    // Copying before BeforeCopy, so that a Stop there ends the copy before its first row.
    FCopying = true;
    if (BeforeCopy) BeforeCopy(this);
    // Any failure is caught here so that both descriptors are always closed and FinishCopy learns
    // how the run ended.
    std::exception_ptr Failure;
    try {
        OpenBulk(FSourceDesc, FSourceConnection, FSourceContext, 0, bdOut, *FRecordManager, *FColumnManager,
                 TableName(), FResolvedDb);
        // The target binds at least the width of each source buffer.
        FMinBindLength.clear();
        for (int I = 0; I < FRecordManager->Count(); ++I)
            FMinBindLength.push_back(FRecordManager->Items(I)->BufferSize());
        OpenBulk(FTargetDesc, FTargetConnection, FTargetContext, FRecordManager->Count(), bdIn, *FTargetRecords,
                 *FTargetColumns, FTargetTableName, FResolvedTargetDb);
        CopyOut();
    } catch (...) {
        Failure = std::current_exception();
    }
    FCopying = false;
    // The target is closed before the source it was reading from.
    CloseBulk(FTargetDesc, FTargetConnection, *FTargetRecords, *FTargetColumns, FResolvedTargetDb);
    CloseBulk(FSourceDesc, FSourceConnection, *FRecordManager, *FColumnManager, FResolvedDb);
    FMinBindLength.clear();
    FinishCopy(true, Failure);
}

std::string TCTLibServerBulk::ValueText(const CS_DATAFMT& Format, char* Value) {
    // The buffer is the larger of the display width and two characters per source byte plus two,
    // with one more for the terminator; for example, a maxlength of 4 with a smaller display width
    // gives 11.
    std::vector<char> Text(static_cast<std::size_t>(std::max(DisplayWidth(Format), 2 * Format.maxlength + 2)) + 1);
    CS_DATAFMT TextFmt;
    std::memset(&TextFmt, 0, sizeof(TextFmt));
    TextFmt.datatype = CS_CHAR_TYPE;
    TextFmt.format = CS_FMT_NULLTERM;
    TextFmt.maxlength = static_cast<CS_INT>(Text.size());
    CS_INT Length = 0;
    CS_DATAFMT From = Format;
    // A failed conversion yields "" so the error entry still gets written.
    if (cs_convert(FSourceContext, &From, Value, &TextFmt, Text.data(), &Length) != CS_SUCCEED) return "";
    return std::string(Text.data(), strnlen(Text.data(), Text.size()));
}

void TCTLibServerBulk::WriteRow() {
    // Columns are paired by position, and only as many as both sides have.
    const int Count = std::min(FTargetRecords->Count(), FRecordManager->Count());
    for (int I = 0; I < Count; ++I) {
        const TCSRecordData* Src = FRecordManager->Items(I);
        TCSRecordData* Dst = FTargetRecords->Items(I);
        // Each row's own length and NULL mark; never past the target buffer.
        if (Src->Indicator == -1) {
            Dst->Indicator = -1;
            Dst->DataLength = 0;
            continue;
        }
        Dst->Indicator = 0;
        const TCSColumnData* SrcCol = FColumnManager->Items(I);
        const TCSColumnData* DstCol = FTargetColumns->Items(I);
        // For example, a DataLength of 12 with a 10-byte source buffer and an 8-byte target buffer
        // sends 8 bytes; a negative length sends 0.
        const CS_INT Len = std::clamp<CS_INT>(Src->DataLength, 0, std::min(Src->BufferSize(), Dst->BufferSize()));
        if (SrcCol->DataType == DstCol->DataType) {
            if (Len > 0) std::memcpy(Dst->BindBuffer(), Src->BindBuffer(), static_cast<std::size_t>(Len));
            Dst->DataLength = Len;
            continue;
        }
        // Columns of different types: the bytes of one are no value of the
        // other, so the value is converted.
        CS_DATAFMT From;
        std::memset(&From, 0, sizeof(From));
        From.datatype = SrcCol->DataType;
        // Only character data is marked null-terminated; the other types have fixed layouts.
        From.format = SrcCol->DataType == CS_CHAR_TYPE ? CS_FMT_NULLTERM : CS_FMT_UNUSED;
        From.maxlength = Len;
        From.precision = SrcCol->Precision;
        From.scale = SrcCol->Scale;
        CS_DATAFMT To;
        std::memset(&To, 0, sizeof(To));
        To.datatype = DstCol->DataType;
        To.format = CS_FMT_UNUSED;
        To.maxlength = Dst->BufferSize();
        To.precision = DstCol->Precision;
        To.scale = DstCol->Scale;
        CS_INT OutLen = 0;
        // Conversion uses the source connection's context.
        if (cs_convert(FSourceContext, &From, Src->BindBuffer(), &To, Dst->BindBuffer(), &OutLen) != CS_SUCCEED) {
            ReportConvertError(I, ValueText(From, Src->BindBuffer()), *DstCol);
            // Columns before this one already hold this row's values in the target buffers, but
            // nothing is sent until SendRow; the next row overwrites them.
            return;   // the row is not sent
        }
        // The converted length is capped at the target buffer's size.
        Dst->DataLength = std::min(OutLen, Dst->BufferSize());
    }
    SendRow(FTargetDesc, false);
}

} // namespace tarnix
