// bulk/filebulk.cpp — the file bulk copy.
#include "bulk/filebulk.h"

#include <algorithm>
#include <cstdint>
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

constexpr std::uint64_t Ones = 0x0101010101010101ULL;

std::uint64_t EveryByte(unsigned char Byte) { return Ones * Byte; }

// Some byte of Word equals the byte that fills Pattern: the word of their
// difference has a zero byte.
bool HoldsByte(std::uint64_t Word, std::uint64_t Pattern) {
    const std::uint64_t X = Word ^ Pattern;
    return ((X - Ones) & ~X & (Ones << 7)) != 0;
}

// A character of the text a number or a date is written as.
bool NumberOrDateChar(char C) {
    const unsigned char U = static_cast<unsigned char>(C);
    return (U >= '0' && U <= '9') || ((U | 0x20) >= 'a' && (U | 0x20) <= 'z') || U == ' ' || U == '.' || U == ':' ||
           U == '+' || U == '-';
}

// The types whose text, as the copy writes it, is a number or a date: the
// library's text of a number or date bound as text, an integer's digits.
bool NumberOrDateText(CS_INT DataType) {
    switch (DataType) {
    case CS_TINYINT_TYPE: case CS_SMALLINT_TYPE: case CS_INT_TYPE: case CS_BIGINT_TYPE: case CS_BIT_TYPE:
    case CS_NUMERIC_TYPE: case CS_DECIMAL_TYPE: case CS_MONEY_TYPE: case CS_MONEY4_TYPE: case CS_FLOAT_TYPE:
    case CS_REAL_TYPE: case CS_DATETIME_TYPE: case CS_DATETIME4_TYPE:
        return true;
    default:
        return false;
    }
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
        // The user's row terminator, as the page's box promises; none is CR LF.
        FFieldTerm = FFieldTerminator;
        FRowTerm = FRowTerminator.empty() ? std::string("\r\n") : FRowTerminator;
        break;
    }
    FOwnRowTerm = FRowTerm != "\r\n" && !FRowTerm.empty();
}

void TCTLibBulk::SetUnwritable() {
    std::fill(std::begin(FUnwritable), std::end(FUnwritable), false);
    FUnwritable[static_cast<unsigned char>('\r')] = FUnwritable[static_cast<unsigned char>('\n')] = true;
    if (FFieldTerm.size() == 1) FUnwritable[static_cast<unsigned char>(FFieldTerm[0])] = true;
    const unsigned char Third = FFieldTerm.size() == 1 ? static_cast<unsigned char>(FFieldTerm[0]) : '\r';
    FUnwritableWords[0] = EveryByte('\r');
    FUnwritableWords[1] = EveryByte('\n');
    FUnwritableWords[2] = EveryByte(Third);
    FUnwritableSet[0] = '\r';
    FUnwritableSet[1] = '\n';
    FUnwritableSet[2] = static_cast<char>(Third);
    FUnwritableSet[3] = '\0';
    // CR and LF are never in a number's or a date's text; the field
    // terminator may be.
    const bool TermFree = std::none_of(FFieldTerm.begin(), FFieldTerm.end(), NumberOrDateChar) &&
                          std::none_of(FRowTerm.begin(), FRowTerm.end(), NumberOrDateChar);
    const int Count = FColumnManager->Count();
    FSeparatorFree.assign(static_cast<std::size_t>(Count), 0);
    for (int I = 0; I < Count && TermFree; ++I) {
        const CS_INT Type = FColumnManager->Items(I)->DataType;
        // A date written in the local form may hold anything.
        const bool LocalDate = FPellamDtFmt && (Type == CS_DATETIME_TYPE || Type == CS_DATETIME4_TYPE);
        FSeparatorFree[static_cast<std::size_t>(I)] = NumberOrDateText(Type) && !LocalDate;
    }
    // A value that holds no terminator may still end in the first characters
    // of a longer one and so move where the reader finds it; a row of one
    // empty value is a blank line, which the reader passes over.
    FCheckRows = FFieldTerm.size() > 1 || FOwnRowTerm || Count == 1;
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
        FLineUsed = 0;
        return;
    }
    std::exception_ptr Failure;
    KeepFirstFailure(Failure, [this] { FlushRows(); });
    FLine.clear();
    FLineUsed = 0;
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
        FFields.assign(static_cast<std::size_t>(FRecordManager->Count()), std::string_view());
        FTexts.assign(static_cast<std::size_t>(FRecordManager->Count()), std::string_view());
        FRowNumber = 1;
        Started = true;
        // Copying before BeforeCopy, so that a Stop there ends the copy before its first row.
        FCopying = true;
        if (BeforeCopy) BeforeCopy(this);
        SetTerminators();
        SetUnwritable();
        if (FDirection == bdOut) SetLongestRow();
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

bool TCTLibBulk::SplitFields(const std::string& Terminator, std::string_view Line) {
    const std::size_t Count = FFields.size();
    const std::string_view Text(Line);
    std::string_view* const Fields = FFields.data();
    std::size_t Index = 0;
    std::size_t From = 0;
    bool Mismatch = false;
    if (Terminator.size() == 1) {
        const char Term = Terminator[0];
        const char* const Begin = Text.data();
        const char* const End = Begin + Text.size();
        const char* Field = Begin;
        for (const char* At; (At = static_cast<const char*>(std::memchr(Field, Term, static_cast<std::size_t>(End - Field))));
             Field = At + 1) {
            if (Index >= Count) {
                Mismatch = true;
                break;
            }
            Fields[Index++] = std::string_view(Field, static_cast<std::size_t>(At - Field));
        }
        From = static_cast<std::size_t>(Field - Begin);
    } else if (!Terminator.empty()) {
        for (std::size_t P; (P = Text.find(Terminator, From)) != std::string::npos; From = P + Terminator.size()) {
            if (Index >= Count) {
                Mismatch = true;
                break;
            }
            Fields[Index++] = Text.substr(From, P - From);
        }
    }
    if (!Mismatch) {
        ++Index;
        if (Index == Count) {
            Fields[Index - 1] = Text.substr(From);
            return true;
        }
    }
    const std::string Msg = SColumnCountTableFile;
    if (OnColumnMisMatch) OnColumnMisMatch(this, FLinesRead, "Record " + rtl::IntToStr(FLinesRead) + " - " + Msg);
    ReportCopyError(1, FLinesRead, Msg, RaiseException());
    return false;
}

bool TCTLibBulk::PrepareRow() {
    const int Count = FRecordManager->Count();
    if (Count == 0) return true;
    // Made at the first row, the same for every row after it.
    const TColumnPlan* const Plans = &Plan(0);
    const std::string_view* const Fields = FFields.data();
    const bool MayHoldNul = FLineHoldsNul;
    FUnchecked.clear();
    for (int I = 0; I < Count; ++I) {
        const TColumnPlan& P = Plans[I];
        TCSRecordData* Rec = P.Rec;
        const std::string_view Field = Fields[I];
        // An empty field is NULL, as character-mode copies take it.
        if (Field.empty()) {
            Rec->Indicator = -1;
            Rec->DataLength = 0;
            continue;
        }
        Rec->Indicator = 0;
        if (!MayHoldNul) {
            // The text of a number or date column goes to the library as it
            // is, which reads and checks it (each value is checked once);
            // ValuesRefused looks at it only when the library refuses the row.
            if (P.TextCapable && Field.size() <= P.Room && FSourceDesc) {
                CopyText(P.Buffer, Field);
                Rec->DataLength = static_cast<CS_INT>(Field.size());
                BoundAsText(I);
                FUnchecked.push_back(I);
                continue;
            }
            if (HandOnInPlace(P, I, Field)) continue;
            // This value is converted here: the values before it are looked
            // at first, so that the first one that fails is the one reported.
            bool Converted = false;
            if (!FUnchecked.empty() && !CheckHandedOn(Converted)) return false;
        }
        if (!ConvertValue(FSourceContext, I, Field, MayHoldNul)) return false;
    }
    return true;
}

bool TCTLibBulk::CheckHandedOn(bool& Converted) {
    Converted = false;
    for (const int I : FUnchecked) {
        const std::string_view Field = FFields[static_cast<std::size_t>(I)];
        if (PlainText(Plan(I).Plain, Field)) continue;
        Converted = true;
        if (!ConvertValue(FSourceContext, I, Field, false)) {
            FUnchecked.clear();
            return false;
        }
    }
    FUnchecked.clear();
    return true;
}

bool TCTLibBulk::ValuesRefused(CS_BLKDESC* Desc, CS_RETCODE& Result) {
    if (FUnchecked.empty()) return false;
    // A plain value is one the library always takes: the refusal was for
    // another one, which is looked at as it was before the library read it.
    bool Converted = false;
    if (!CheckHandedOn(Converted)) return true;
    if (!Converted) return false;
    // Every value as it was handed on before: the row goes again.
    Result = blk_rowxfer(Desc);
    // an attention is the caller's to meet, its message with it
    if (Result != CS_CANCELED) NameRefusedRow([this] { CheckMessages(); });
    return false;
}

void TCTLibBulk::CopyIn() {
    FGoOn = true;
    FLinesRead = 0;
    FReader.SetRowTerminator(FRowTerm);
    std::string_view Line;
    for (;;) {
        ProcessMessages();
        if (!FCopying) break;
        // Past the window nothing more is read, so a line after it can
        // neither be reported nor fail the run; the end step commits.
        if (PastLastRow()) break;
        if (!FReader.ReadLine(Line, FInLine)) break;
        ++FLinesRead;
        if (!Line.empty()) {
            // A line that does not split keeps the row number.
            if (!SplitFields(FFieldTerm, Line)) continue;
            // Looked for once a line: a line without a NUL has no value with one.
            FLineHoldsNul = std::memchr(Line.data(), '\0', Line.size()) != nullptr;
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

bool TCTLibBulk::Splittable(std::string_view Value) const {
    // Every value written passes here. One that ends in a NUL, as a bound
    // text does, is searched in one call for the first byte of the set (or
    // the NUL, when it holds one of its own: the rest is searched below).
    const char* P = Value.data();
    const std::size_t N = Value.size();
    std::size_t At = 0;
    if (P[N] == '\0') {
        At = std::strcspn(P, FUnwritableSet);
        if (At < N && P[At] != '\0') return false;
    }
    for (; At + 8 <= N; At += 8) {
        std::uint64_t Word;
        std::memcpy(&Word, P + At, sizeof(Word));
        if (HoldsByte(Word, FUnwritableWords[0]) | HoldsByte(Word, FUnwritableWords[1]) |
            HoldsByte(Word, FUnwritableWords[2]))
            return false;
    }
    for (; At < N; ++At)
        if (FUnwritable[static_cast<unsigned char>(P[At])]) return false;
    return (FFieldTerm.size() <= 1 || Value.find(FFieldTerm) == std::string_view::npos) &&
           (!FOwnRowTerm || Value.find(FRowTerm) == std::string_view::npos);
}

int TCTLibBulk::UnreadableColumn(std::string_view Row, const std::string_view* Texts) const {
    constexpr std::size_t None = std::string_view::npos;
    const std::size_t Count = FTexts.size();
    // Where the reader ends the row (None: at its terminator) and the line it reads.
    std::size_t Bad = None;
    std::string_view Line;
    if (FOwnRowTerm) {
        // A line end right after a row terminator is passed over.
        if (Row.starts_with('\n') || Row.starts_with("\r\n")) Bad = 0;
        else if (const std::size_t At = Row.find(FRowTerm); At != Row.size() - FRowTerm.size()) Bad = At;
        Line = Row.substr(0, Row.size() - FRowTerm.size());
    } else {
        // Up to the first LF, the CR before it dropped.
        if (const std::size_t At = Row.find('\n'); At != Row.size() - 1) Bad = At;
        Line = Row.substr(0, Row.size() - 2);
    }
    if (Bad == None && Line.empty()) Bad = 0;
    // Each field ends at the first field terminator after its start; the last
    // one at the line's end.
    for (std::size_t I = 0, From = 0; Bad == None && I < Count; ++I) {
        const std::size_t End = From + Texts[I].size();
        const std::size_t At = FFieldTerm.empty() ? None : Line.find(FFieldTerm, From);
        if (I + 1 < Count ? At != End : At != None) Bad = std::min(At, End);
        From = End + FFieldTerm.size();
    }
    if (Bad == None) return -1;
    // The first value that reaches past where the reader goes wrong.
    std::size_t End = 0;
    for (std::size_t I = 0; I < Count; ++I) {
        End += Texts[I].size();
        if (End > Bad) return static_cast<int>(I);
        End += FFieldTerm.size();
    }
    return static_cast<int>(Count) - 1;
}

std::string_view TCTLibBulk::RowOfTexts() {
    FRowCheck.clear();
    for (std::size_t I = 0; I < FTexts.size(); ++I) {
        if (I > 0) FRowCheck += FFieldTerm;
        FRowCheck += FTexts[I];
    }
    FRowCheck += FRowTerm;
    return FRowCheck;
}

void TCTLibBulk::SetLongestRow() {
    // A text found in its bound buffer is at most the buffer, and one that
    // is not goes through the conversion's buffer; an integer's digits are
    // at most 20. A date in the local form is not bounded here, so those
    // rows are never put together early.
    const int Count = FRecordManager->Count();
    std::size_t Longest = FRowTerm.size() + static_cast<std::size_t>(std::max(Count - 1, 0)) * FFieldTerm.size();
    for (int I = 0; I < Count; ++I) {
        const TColumnPlan& P = Plan(I);
        const std::size_t Room = static_cast<std::size_t>(std::max(P.Rec->BufferSize(), 0));
        Longest += P.Kind == okInteger ? 20 : P.Kind == okText ? std::max(Room, FConvBuffer.size()) : FConvBuffer.size();
    }
    FLongestRow = FPellamDtFmt ? SIZE_MAX : Longest;
    FStaged = false;
    if (FLine.size() < WriteBlock) FLine.resize(WriteBlock);
}

void TCTLibBulk::RowFetched() {
    const int Count = FRecordManager->Count();
    // Made at the first row, the same for every row after it.
    TColumnPlan* const Plans = Count > 0 ? &Plan(0) : nullptr;
    FStaged = false;
    // With room for any row, each text goes into the block as it is found.
    const bool Stage = FLine.size() - FLineUsed >= FLongestRow;
    char* Out = FLine.data() + FLineUsed;
    // A value of one search: a one-character terminator, no local dates.
    const bool OneSearch = FFieldTerm.size() <= 1 && !FPellamDtFmt && !FOwnRowTerm;
    for (int I = 0; I < Count; ++I) {
        TColumnPlan& P = Plans[I];
        TCSRecordData* Rec = P.Rec;
        std::string_view Text;
        // NULL is written as an empty field.
        if (Rec->Indicator != -1) {
            bool Searched = false;
            if (P.Kind == okText && !FSeparatorFree[static_cast<std::size_t>(I)] && OneSearch) {
                // A character value bound as text: one search finds where it
                // ends (its NUL, within the length the fetch said) and whether
                // a separator comes first. The byte after the bound buffer is
                // always a NUL, so the search ends within it.
                const char* Buffer = Rec->BindBuffer();
                const CS_INT ValueLength = std::min(Rec->DataLength, Rec->BufferSize());
                if (ValueLength >= 0) {
                    const std::size_t Limit = static_cast<std::size_t>(ValueLength);
                    const std::size_t At = std::strcspn(Buffer, FUnwritableSet);
                    const std::size_t Length = std::min(At, Limit);
                    if ((Buffer[At] == '\0' || At >= Limit) && (Length < FConvBuffer.size() || P.OutText)) {
                        Text = std::string_view(Buffer, Length);
                        Searched = true;
                    }
                }
            }
            if (!Searched) {
                if (!ColumnText(FSourceContext, P, I, Text)) {
                    // Neither written nor counted; the error entry has been made.
                    FRowFailed = true;
                    break;
                }
                if (FPellamDtFmt) {
                    const CS_INT Type = P.Col->DataType;
                    if (Type == CS_DATETIME_TYPE || Type == CS_DATETIME4_TYPE) {
                        Rec->ValueText = rtl::DateTimeToStr(DateTimeOfColumn(I + 1, std::string(Text)));
                        Text = Rec->ValueText;
                    }
                }
                // The file is not quoted: a value holding a separator would read back
                // as other rows or columns, so it fails its column's conversion.
                if (!FSeparatorFree[static_cast<std::size_t>(I)] && !Splittable(Text)) {
                    ReportConvertError(I, Text, *P.Col);
                    FRowFailed = true;
                    break;
                }
            }
        }
        FTexts[static_cast<std::size_t>(I)] = Text;
        if (!Stage) continue;
        Out = CopyText(Out, Text);
        if (I + 1 == Count) break;
        if (FFieldTerm.size() == 1) *Out++ = FFieldTerm[0];
        else Out = CopyText(Out, FFieldTerm);
    }
    if (Stage && !FRowFailed) {
        FStagedEnd = static_cast<std::size_t>(CopyText(Out, FRowTerm) - FLine.data());
        FStaged = true;
    }
    if (FCheckRows && !FRowFailed) {
        const std::string_view Row =
            FStaged ? std::string_view(FLine.data() + FLineUsed, FStagedEnd - FLineUsed) : RowOfTexts();
        if (const int Column = UnreadableColumn(Row, FTexts.data()); Column >= 0) {
            // Refused as a value holding a terminator is.
            FStaged = false;
            FRowFailed = true;
            ReportConvertError(Column, FTexts[static_cast<std::size_t>(Column)], *Plans[Column].Col);
        }
    }
    CheckMessages();
}

void TCTLibBulk::WriteRow() {
    if (FStaged) {
        // Put together by RowFetched, in the block already.
        FStaged = false;
        FLineUsed = FStagedEnd;
        return;
    }
    const std::size_t Count = FTexts.size();
    const std::string_view* const Texts = FTexts.data();
    std::size_t Size = FRowTerm.size() + (Count > 0 ? (Count - 1) * FFieldTerm.size() : 0);
    for (std::size_t I = 0; I < Count; ++I) Size += Texts[I].size();
    // Rows go to the file in blocks; the rest when the file is closed.
    if (FLineUsed + Size > FLine.size()) {
        if (FLineUsed > 0) FlushRows();
        if (Size > FLine.size()) FLine.resize(std::max(WriteBlock, Size));
    }
    char* Out = FLine.data() + FLineUsed;
    const bool OneChar = FFieldTerm.size() == 1;
    const char Term = OneChar ? FFieldTerm[0] : '\0';
    for (std::size_t I = 0; I < Count; ++I) {
        Out = CopyText(Out, Texts[I]);
        if (I + 1 == Count) break;
        if (OneChar) *Out++ = Term;
        else Out = CopyText(Out, FFieldTerm);
    }
    Out = CopyText(Out, FRowTerm);
    FLineUsed = static_cast<std::size_t>(Out - FLine.data());
}

void TCTLibBulk::FlushRows() {
    if (FLineUsed == 0) return;
    // Emptied first: a failed write is reported once, never written twice.
    const std::size_t Room = FLine.size();
    FLine.resize(FLineUsed);
    FLineUsed = 0;
    FWriter.Write(FLine);
    FLine.resize(Room);
}

} // namespace tarnix
