// bulk/filebulk.cpp — the file bulk copy.
#include "bulk/filebulk.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/database.h"
#include "core/exceptions.h"
#include "core/texts.h"
#include "rtl/sysutils.h"

namespace tarnix {

namespace {

// A and B name one file (the same existing file, or the same path).
bool SameFile(const std::string& A, const std::string& B) {
    namespace fs = std::filesystem;
    if (rtl::Trim(A).empty() || rtl::Trim(B).empty()) return false;
    std::error_code Ec;
    if (fs::equivalent(A, B, Ec)) return true;
    std::error_code EcA, EcB;
    const fs::path PathA = fs::absolute(A, EcA).lexically_normal();
    const fs::path PathB = fs::absolute(B, EcB).lexically_normal();
    return !EcA && !EcB && PathA == PathB;
}

} // namespace

void TCTLibBulk::SetTerminators() {
    switch (FFormat) {
    case bcNative:
        FFieldTerm.clear();
        FRowTerm.clear();
        break;
    case bcCharacter:
        FFieldTerm = "\t";
        FRowTerm = "\r\n";
        break;
    case bcNone:
        FFieldTerm = FFieldTerminator;
        FRowTerm = "\r\n";
        break;
    }
}

void TCTLibBulk::OpenDataFile() {
    bool Opened = false;
    if (!rtl::Trim(FDataFileName).empty()) {
        if (FDirection == bdIn) {
            Opened = FReader.Open(FDataFileName);
        } else {
            try {
                FWriter.AssignFile(FDataFileName);
                FWriter.Rewrite();
                Opened = true;
            } catch (const rtl::EInOutError&) {
            }
        }
    }
    if (!Opened) rtl::DatabaseError(rtl::Format(SErrorAccessingFile, {FDataFileName}));
}

void TCTLibBulk::CloseDataFile() {
    FReader.Close();
    if (!FWriter.IsOpen()) {
        FLine.clear();
        return;
    }
    std::exception_ptr Failure;
    KeepFirstFailure(Failure, [this] { FlushRows(); });
    FLine.clear();
    KeepFirstFailure(Failure, [this] { FWriter.CloseFile(); });
    if (Failure) std::rethrow_exception(Failure);
}

void TCTLibBulk::Execute() {
    RunCopy([this] {
        if (rtl::Trim(TableName()).empty()) rtl::DatabaseError(SMissingTableName, this);
        // Native values have no separators a file could be read back by:
        // refused before any file is touched.
        if (FFormat == bcNative && FDirection == bdOut) rtl::DatabaseError(SNativeCannotBeWritten, this);
        FResolvedDb = ResolveDatabase(Database(), DbName());
        if (FResolvedDb) FResolvedDb->FreeNotification(this);
        FMessages.ClearServerMsg();
        SetShowDbMessages(ShowDbMessages());
        Login();
        // Opening the error file empties it: never the data file.
        if (SameFile(ErrorFile(), FDataFileName))
            rtl::DatabaseError(rtl::Format(SErrorAccessingFile, {ErrorFile()}));
        OpenErrorFile();
        std::exception_ptr Failure;
        KeepFirstFailure(Failure, [this] { CopyData(); });
        KeepFirstFailure(Failure, [this] { CloseDataFile(); });
        KeepFirstFailure(Failure, [this] { CloseErrorFile(); });
        if (Failure) std::rethrow_exception(Failure);
    });
}

void TCTLibBulk::CopyData() {
    if (FDirection == bdIn) OpenDataFile();
    std::exception_ptr Failure;
    bool Started = false;
    try {
        OpenBulk(FSourceDesc, FSourceConnection, FSourceContext, 0, FDirection, *FRecordManager, *FColumnManager,
                 TableName(), FResolvedDb);
        // Out empties its file only once the table is bound: a run that
        // cannot start leaves the file as it was.
        if (FDirection == bdOut) OpenDataFile();
        FFields.assign(static_cast<std::size_t>(FRecordManager->Count()), std::string());
        FRowNumber = 1;
        Started = true;
        // Copying before BeforeCopy, so that a Stop there ends the copy before its first row.
        FCopying = true;
        if (BeforeCopy) BeforeCopy(this);
        SetTerminators();
        if (FDirection == bdIn) CopyIn();
        else CopyOut();
    } catch (...) {
        Failure = std::current_exception();
    }
    FCopying = false;
    // The rows written are in the file before AfterCopy.
    if (FWriter.IsOpen()) KeepFirstFailure(Failure, [this] { FlushRows(); });
    CloseBulk(FSourceDesc, FSourceConnection, *FRecordManager, *FColumnManager, nullptr);
    FinishCopy(Started, Failure);
}

// ---- In -----------------------------------------------------------------------------------

bool TCTLibBulk::SplitFields(const std::string& Terminator, const std::string& Line) {
    const std::size_t Count = FFields.size();
    std::size_t Index = 0;
    std::size_t From = 0;
    bool Mismatch = false;
    for (;;) {
        const std::size_t P = Terminator.empty() ? std::string::npos : Line.find(Terminator, From);
        if (P == std::string::npos) break;
        if (Index >= Count) {
            Mismatch = true;
            break;
        }
        FFields[Index].assign(Line, From, P - From);
        ++Index;
        From = P + Terminator.size();
    }
    if (!Mismatch) {
        ++Index;
        if (Index == Count) {
            FFields[Index - 1].assign(Line, From, std::string::npos);
            return true;
        }
    }
    const std::string Msg = SColumnCountTableFile;
    if (OnColumnMisMatch) OnColumnMisMatch(this, FLinesRead, "Record " + rtl::IntToStr(FLinesRead) + " - " + Msg);
    ReportCopyError(1, FLinesRead, Msg, RaiseException());
    return false;
}

bool TCTLibBulk::PrepareRow() {
    for (int I = 0; I < FRecordManager->Count(); ++I) {
        TCSRecordData* Rec = FRecordManager->Items(I);
        const std::string& Field = FFields[static_cast<std::size_t>(I)];
        // An empty field is NULL, as character-mode copies take it.
        if (Field.empty()) {
            Rec->Indicator = -1;
            Rec->DataLength = 0;
            continue;
        }
        Rec->Indicator = 0;
        if (!ConvertColumn(FSourceContext, I, Field)) return false;
    }
    return true;
}

void TCTLibBulk::CopyIn() {
    FGoOn = true;
    FLinesRead = 0;
    std::string Line;
    for (;;) {
        ProcessMessages();
        if (!FCopying) break;
        // Past the window nothing more is read, so a line after it can
        // neither be reported nor fail the run; the end step commits.
        if (PastLastRow()) break;
        if (!FReader.ReadLine(Line)) break;
        ++FLinesRead;
        if (!Line.empty()) {
            // A line that does not split keeps the row number.
            if (!SplitFields(FFieldTerm, Line)) continue;
            SendRow(FSourceDesc, true);
            if (!FGoOn) break;
        }
        ++FRowNumber;
    }
    // End: what is left of the last batch is committed.
    try {
        CommitBatch(FSourceDesc);
        CommitBatch(FSourceDesc, CS_BLK_ALL);
    } catch (...) {
        FRowsInBatch = 0;
        CancelBulk(FSourceDesc);
        ClearBulkDiag(FSourceConnection);
        ReportCopyError(1, FRowNumber - 1, "", false);
        // A refused last batch ends the run as a failure, never as copied rows.
        throw;
    }
}

// ---- Out ----------------------------------------------------------------------------------

rtl::TDateTime TCTLibBulk::DateTimeOfColumn(int N, const std::string& Text) {
    (void)N;
    CS_DATAFMT Src;
    std::memset(&Src, 0, sizeof(Src));
    Src.datatype = CS_CHAR_TYPE;
    Src.maxlength = static_cast<CS_INT>(Text.size());
    CS_DATAFMT Dest;
    std::memset(&Dest, 0, sizeof(Dest));
    Dest.datatype = CS_DATETIME_TYPE;
    Dest.maxlength = static_cast<CS_INT>(sizeof(CS_DATETIME));
    CS_DATETIME Value{};
    CS_INT Length = 0;
    if (cs_convert(FSourceContext, &Src, const_cast<char*>(Text.data()), &Dest, &Value, &Length) != CS_SUCCEED)
        rtl::DatabaseError("Error converting \"" + Text + "\" to a date and time", this);
    // To the second; the core's conversion also places a time before 1900
    // right (a day and a time summed would count it back from the day).
    Value.dttime = Value.dttime / 300 * 300;
    return CSDateTimeToDateTime(Value);
}

void TCTLibBulk::RowFetched() {
    for (int I = 0; I < FRecordManager->Count(); ++I) {
        TCSRecordData* Rec = FRecordManager->Items(I);
        // NULL is written as an empty field.
        if (Rec->Indicator == -1) {
            Rec->ValueText.clear();
            continue;
        }
        if (!ConvertColumn(FSourceContext, I, std::string())) {
            // Neither written nor counted; the error entry has been made.
            FRowFailed = true;
            break;
        }
        if (FPellamDtFmt) {
            const CS_INT Type = FColumnManager->Items(I)->DataType;
            if (Type == CS_DATETIME_TYPE || Type == CS_DATETIME4_TYPE)
                Rec->ValueText = rtl::DateTimeToStr(DateTimeOfColumn(I + 1, Rec->ValueText));
        }
        // The file is not quoted: a value holding a separator would read back
        // as other rows or columns, so it fails its column's conversion.
        if (!Splittable(Rec->ValueText)) {
            ReportConvertError(I, Rec->ValueText, *FColumnManager->Items(I));
            FRowFailed = true;
            break;
        }
    }
    CheckMessages();
}

bool TCTLibBulk::Splittable(const std::string& Value) const {
    // Every value written passes here: searched a character at a time, not
    // with find_first_of (which looks up each byte in the set).
    const std::size_t N = Value.size();
    if (std::memchr(Value.data(), '\n', N) || std::memchr(Value.data(), '\r', N)) return false;
    if (FFieldTerm.size() == 1) return !std::memchr(Value.data(), FFieldTerm[0], N);
    return FFieldTerm.empty() || Value.find(FFieldTerm) == std::string::npos;
}

void TCTLibBulk::WriteRow() {
    const int Count = FRecordManager->Count();
    for (int I = 0; I < Count; ++I) {
        const TCSRecordData* Rec = FRecordManager->Items(I);
        FLine += Rec->ValueText;
        FLine += I + 1 < Count ? FFieldTerm : FRowTerm;
    }
    // Rows go to the file in blocks; the rest when the file is closed.
    if (FLine.size() >= WriteBlock) FlushRows();
}

void TCTLibBulk::FlushRows() {
    if (FLine.empty()) return;
    // Emptied first: a failed write is reported once, never written twice.
    std::string Rows;
    Rows.swap(FLine);
    FWriter.Write(Rows);
    Rows.clear();
    FLine.swap(Rows);
}

} // namespace tarnix
