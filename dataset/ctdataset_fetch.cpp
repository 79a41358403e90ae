// dataset/ctdataset_fetch.cpp — the Open Client data set's describing and
// binding of a row format, field definitions from the columns, and fetching
// rows (with their text, image and binary columns) into the in-memory store,
// lazily as navigation needs them or all at once.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/database.h"
#include "core/exceptions.h"
#include "core/execquery.h"
#include "core/results.h"
#include "core/texts.h"
#include "dataset/ctdataset.h"
#include "dataset/dstexts.h"
#include "db/bcd.h"
#include "db/dbconsts.h"
#include "db/fields.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

using namespace rtl;
using namespace db;

namespace {

enum : int { tkDescribe = 7, tkFetch = 8, tkRowData = 9, tkLongData = 15 };

constexpr CS_INT CS_CANBENULL_BIT = 32;
constexpr CS_INT CS_IDENTITY_BIT = 0x8000;
// The significant digits that every double keeps exactly through text and back.
constexpr int kExactDoubleDigits = 15;

// A column read with ct_get_data; every other column is bound, so that its
// indicator tells a null from an empty value.
bool IsLongType(CS_INT T) { return T == CS_TEXT_TYPE || T == CS_IMAGE_TYPE; }

TFieldType FieldTypeOfName(const std::string& Name) {
    static const struct {
        const char* Name;
        TFieldType Type;
    } Map[] = {
        {"char", ftString},       {"varchar", ftString},     {"smallint", ftSmallint}, {"tinyint", ftSmallint},
        {"int", ftInteger},       {"real", ftFloat},         {"float", ftFloat},       {"numeric", ftFloat},
        {"decimal", ftFloat},     {"money", ftCurrency},     {"smallmoney", ftCurrency},
        {"datetime", ftDateTime}, {"smalldatetime", ftDateTime},
        {"binary", ftBytes},      {"varbinary", ftVarBytes}, {"text", ftMemo},         {"image", ftBlob},
        {"bit", ftBoolean},
    };
    for (const auto& M : Map)
        if (Name == M.Name) return M.Type;
    return ftUnknown;
}

} // namespace

TFieldType FieldTypeOfServerType(const std::string& Name) { return FieldTypeOfName(Name); }

// The server type name of a described column. Client-Library describes a
// varbinary column as binary; its user type tells the two apart: varbinary 4,
// timestamp 80 (a varbinary(8)), or a user type of the database over
// varbinary, as the catalog of the database the column comes from says. A
// user type the catalog read before the open did not list is taken as
// variable (a value is then sent as it is, never padded) and the catalog is
// read again: a select is then sent again (InternalOpen), anything else keeps
// the guess until the next open. Where the column's database cannot be told,
// every user type over binary is taken as variable.
std::string TCTCustomDataSet::ColumnTypeName(CS_INT DataType, CS_INT UserType) const {
    if (DataType != CS_BINARY_TYPE) return SybTypeName(DataType);
    if (UserType == 4 || UserType == 80) return "varbinary";
    if (UserType < 100 || !FEffDb) return SybTypeName(DataType);
    if (!FTypesKnown) return "varbinary";
    TCTLibDatabase::TUserTypes& Types = FEffDb->UserTypes(FTypesDb);
    if (Types.Variable.count(UserType)) return "varbinary";
    if (Types.Stale || !Types.Known.count(UserType)) {
        Types.Stale = true;
        FUserTypeMiss = true;
        return "varbinary";
    }
    return SybTypeName(DataType);
}

namespace {

bool IsSupported(TFieldType T) {
    switch (T) {
    case ftString: case ftSmallint: case ftInteger: case ftBoolean: case ftFloat: case ftCurrency: case ftDate:
    case ftTime: case ftDateTime: case ftBytes: case ftVarBytes: case ftBlob: case ftMemo: case ftGraphic:
    case ftDataSet:
        return true;
    default:
        return false;
    }
}

// The size a field definition gets from its column.
bool SizedByLength(const std::string& TypeName) {
    return TypeName == "char" || TypeName == "varchar" || TypeName == "text" || TypeName == "varbinary" ||
           TypeName == "binary";
}

template <class T> T ReadAs(const char* P) {
    T V{};
    std::memcpy(&V, P, sizeof(T));
    return V;
}

// Shows the wait cursor while rows are fetched.
class TFetchCursor {
public:
    TFetchCursor(bool Use, ui::TCursor Cursor) : FSaved(ui::Screen ? ui::Screen->Cursor() : ui::crDefault) {
        if (Use && ui::Screen) ui::Screen->SetCursor(Cursor);
    }
    ~TFetchCursor() {
        if (ui::Screen) ui::Screen->SetCursor(FSaved);
    }
    TFetchCursor(const TFetchCursor&) = delete;
    TFetchCursor& operator=(const TFetchCursor&) = delete;

private:
    ui::TCursor FSaved;
};

} // namespace

// ---------------------------------------------------------------------------
// Describing and binding
// ---------------------------------------------------------------------------

void TCTCustomDataSet::DescribeAndBind(CS_COMMAND* Command, int& Count) {
    TCTResults& Results = RowResults(Command);
    if ((FResultType == CS_PARAM_RESULT || FResultType == CS_STATUS_RESULT) && FKind != skTable) {
        GetReturnStatus(Command, true);
        GetReturnParams(Command);
        // The rows (if any) come after the status and the parameters.
        RowResults(Command);
        while (FLastResults == CS_SUCCEED && FResultType != CS_ROW_RESULT && FResultType != CS_CURSOR_RESULT)
            Results.Next();
    }
    const int N = FLastResults == CS_SUCCEED ? Results.NumData() : 0;
    CheckMessages();
    if (FAbortOnNoCols && N == 0) DatabaseError(SNoResultColumns, this);
    Trace(tkDescribe, "Open-Client: ct_res_info(CS_NUMDATA) - Number of columnss : " + IntToStr(N));
    FLongData = false;
    Results.NewRecords(N);
    FLongValues.assign(static_cast<std::size_t>(N), std::string());
    FLongNull.assign(static_cast<std::size_t>(N), true);
    FFieldOfColumn.assign(static_cast<std::size_t>(N), 0);
    FBindFormats.assign(static_cast<std::size_t>(N), CS_DATAFMT{});
    std::vector<CS_DATAFMT> Formats(static_cast<std::size_t>(N));
    Count = 0;
    // The columns the store takes: a type it cannot hold is refused, or
    // passed over with a warning.
    Results.DescribeRow(N, [&](int I, const CS_DATAFMT& Fmt) {
        const TFieldType T = FieldTypeOfName(ColumnTypeName(Fmt.datatype, Fmt.usertype));
        if (!IsSupported(T)) {
            const std::string Text = Format(SUnsupportedFieldType, {ColumnNameOf(Fmt)});
            if (!FTypeErrCont) RaiseCTNotSupportedException(Text, this);
            if (FTypeErrShow) ui::MessageBox(Text, "Warning", ui::MB_OK_ | ui::MB_ICONWARNING_);
            return false;
        }
        Formats[static_cast<std::size_t>(I - 1)] = Fmt;
        FFieldOfColumn[static_cast<std::size_t>(I - 1)] = ++Count;
        if (IsLongType(Fmt.datatype)) FLongData = true;
        return true;
    });
    for (int I = 1; I <= N; ++I) {
        if (FFieldOfColumn[static_cast<std::size_t>(I - 1)] == 0) continue;
        const CS_DATAFMT& Fmt = Formats[static_cast<std::size_t>(I - 1)];
        CS_DATAFMT Bind = Fmt;
        Bind.maxlength = DisplayWidth(Fmt) + 1;
        Bind.count = 1;
        Bind.format = CS_FMT_UNUSED;
        if (Fmt.datatype == CS_CHAR_TYPE || Fmt.datatype == CS_TEXT_TYPE || Fmt.datatype == CS_VARCHAR_TYPE)
            Bind.format = CS_FMT_NULLTERM;
        if (IsLongType(Fmt.datatype)) {
            Results.Records().Items(I - 1)->AllocBindBuffer(Bind.maxlength);
            continue;
        }
        Trace(tkDescribe, "Open-Client: ct_bind - Column Name : " + ColumnNameOf(Fmt));
        // A column that cannot be bound has no buffer (it reads as empty);
        // CheckMessages reports the refusal.
        if (Results.BindItem(I, Bind)) FBindFormats[static_cast<std::size_t>(I - 1)] = Bind;
        CheckMessages();
    }
    FColumnCount = N;
    CreateFieldDefsFromColumns();
}

void TCTCustomDataSet::DescribeAsText(CS_COMMAND* Command, int& Count) {
    TCTResults& Results = RowResults(Command);
    const int N = Results.NumData();
    Trace(tkDescribe, "Open-Client: ct_res_info(CS_NUMDATA) - Number of columns : " + IntToStr(N));
    Results.NewRecords(N);
    std::vector<CS_DATAFMT> Formats(static_cast<std::size_t>(N));
    std::vector<bool> Kept(static_cast<std::size_t>(N), false);
    Count = Results.DescribeRow(N, [&](int I, const CS_DATAFMT& Fmt) {
        if (!IsSupported(FieldTypeOfName(SybTypeName(Fmt.datatype)))) return false;
        Formats[static_cast<std::size_t>(I - 1)] = Fmt;
        Kept[static_cast<std::size_t>(I - 1)] = true;
        return true;
    });
    for (int I = 1; I <= N; ++I) {
        if (!Kept[static_cast<std::size_t>(I - 1)]) continue;
        Trace(tkDescribe, "Open-Client: ct_bind - Column Name : " + Results.Columns().Items(I - 1)->Name);
        const CS_DATAFMT& Fmt = Formats[static_cast<std::size_t>(I - 1)];
        BindAsText(Command, I, Fmt, *Results.Records().Items(I - 1), DisplayWidth(Fmt));
    }
    CheckMessages();
}

void TCTCustomDataSet::CreateFieldDefsFromColumns() {
    FieldDefs()->Clear();
    FIdentityColumn = false;
    FIdentityName.clear();
    int Described = 0;
    for (int I = 0; I < FResults.Columns().Count(); ++I)
        if (FFieldOfColumn[static_cast<std::size_t>(I)] > 0) ++Described;
    if ((FResultType == CS_STATUS_RESULT || FResultType == CS_PARAM_RESULT) && Described == 0) {
        CancelCommand(FMainCmd, CS_CANCEL_ALL);
        CloseCTCursor(FMainCmd, true);
        DatabaseError(SNoResultColumns, this);
    }
    // Whether a column of the result bears Name, so that a made name never takes one's.
    auto ColumnNamed = [&](const std::string& Name) {
        for (int K = 0; K < FResults.Columns().Count(); ++K)
            if (AnsiSameText(Trim(FResults.Columns().Items(K)->Name), Name)) return true;
        return false;
    };
    for (int I = 0; I < FResults.Columns().Count(); ++I) {
        const int FieldNo = FFieldOfColumn[static_cast<std::size_t>(I)];
        if (FieldNo == 0) continue;
        const TCSColumnData* C = FResults.Columns().Items(I);
        const std::string TypeName = ColumnTypeName(C->DataType, C->UserType);
        const int Size = SizedByLength(TypeName) ? C->MaxLength : 0;
        std::string Name = Trim(C->Name);
        if (Name.empty()) Name = "COLUMN" + IntToStr(I + 1);
        // Two columns of one name (a join's two ids, or names alike in their
        // first 30 characters) would make one field: the second gets a name of
        // its own, and is read-only since no column of the server bears it.
        const bool Repeated = FieldDefs()->IndexOf(Name) >= 0;
        if (Repeated) {
            const std::string Base = Name;
            for (int K = 1; FieldDefs()->IndexOf(Name) >= 0 || ColumnNamed(Name); ++K) Name = Base + "_" + IntToStr(K);
        }
        const bool Required = SQLOptions().Contains(soCheckFieldRequired) && !(C->Status & CS_CANBENULL_BIT);
        if (C->Status & CS_IDENTITY_BIT) {
            FIdentityColumn = true;
            FIdentityName = Name;
        }
        TFieldType T = FieldTypeOfName(TypeName);
        TFieldDef* D = FieldDefs()->AddFieldDef();
        D->SetName(Name);
        // A double holds 15 digits exactly: a wider numeric or decimal, and
        // money (19 digits at its limits), keep every digit in an exact decimal
        // field; soUseBCD asks for one for every numeric.
        const bool Numeric = (TypeName == "numeric" || TypeName == "decimal") && C->Precision > 0;
        if (Numeric && (SQLOptions().Contains(soUseBCD) || C->Precision > kExactDoubleDigits)) {
            D->SetDataType(ftBCD);
            D->SetSize(C->Scale);
            D->SetPrecision(C->Precision);
        } else if (TypeName == "money") {
            D->SetDataType(ftBCD);
            D->SetSize(4);
            D->SetPrecision(19);
        } else {
            D->SetDataType(T);
            D->SetSize(T == ftString || T == ftBytes || T == ftVarBytes ? Size : 0);
        }
        D->SetRequired(Required);
        if (Repeated) D->SetReadOnly(true);
    }
    // The nested data sets stored in each row, after the server's columns.
    FServerColumns = FResults.Columns().Count();
    int Next = 0;
    for (int I = 0; I < FResults.Columns().Count(); ++I) Next = std::max(Next, FFieldOfColumn[static_cast<std::size_t>(I)]);
    for (int K = 0; K < NestedFields()->Count(); ++K) {
        TCTNestedFieldItem* Item = NestedFields()->Items(K);
        if (!Item->Active()) continue;
        FResults.Columns().Grow(1);
        FResults.Records().Grow(1);
        TCSColumnData* C = FResults.Columns().Items(FResults.Columns().Count() - 1);
        C->Name = Item->FieldName().substr(0, TCSColumnData::MaxNameLength);
        C->DataType = CS_TEXT_TYPE;
        FFieldOfColumn.push_back(++Next);
        FLongValues.emplace_back();
        FLongNull.push_back(true);
        // a nested field named like a column would be hidden behind it
        if (FieldDefs()->IndexOf(C->Name) >= 0) DatabaseError(Format(SDuplicateFieldName, {C->Name}), this);
        TFieldDef* D = FieldDefs()->AddFieldDef();
        D->SetName(C->Name);
        D->SetDataType(ftDataSet);
        D->SetSize(0);
        D->SetRequired(false);
    }
}

// ---------------------------------------------------------------------------
// Fetching
// ---------------------------------------------------------------------------

void TCTCustomDataSet::FinishResults() {
    const bool Was = FResultsPending;
    FResultsPending = false;
    FMoreRows = false;
    if (Was || FCursorOpen) {
        CancelCommand(FMainCmd, CS_CANCEL_ALL);
        if (FUseCTLibCursor) CloseCTCursor(FMainCmd, true);
    }
    if (FPreparedByOpen && FPrepared) {
        try {
            UnPrepare();
        } catch (...) {
            FPrepared = false;
        }
    }
}

CS_RETCODE TCTCustomDataSet::FetchRow(CS_COMMAND* Command, int Mode) {
    if (!Command || (!FResultsPending && Mode == 1) || (FMaxRows >= 1 && FMaxRows <= FStoredRows)) {
        FinishResults();
        // The rows end here by the data set's own choice, not cut.
        FLastFetch = CS_END_DATA;
        return 0;
    }
    if (SQLOptions().Contains(soProcessMessages) && ui::Application) ui::Application->ProcessMessages();
    // The values land in the bound holders (the monitor's line comes from the engine).
    FLastFetch = RowResults(Command).FetchRow(false);
    CheckMessages();
    if (FLastFetch == CS_END_DATA && Mode == 1 && FKind != skTable && !FUseCTLibCursor)
        FLastFetch = NextRowsOfSelect(Command, FLastFetch);
    if (FLastFetch != CS_SUCCEED && Mode == 1) {
        FMoreRows = false;
    } else if (FLastFetch == CS_SUCCEED && FLongData && Mode == 1) {
        Trace(tkLongData, "Flow : ** Fetch Blob Data **");
        for (int I = 1; I <= FServerColumns; ++I) {
            const bool Kept = FFieldOfColumn[static_cast<std::size_t>(I - 1)] > 0;
            if (Kept && IsLongType(FResults.Columns().Items(I - 1)->DataType)) ReadColumn(Command, I);
        }
    }
    return FLastFetch;
}

CS_RETCODE TCTCustomDataSet::NextRowsOfSelect(CS_COMMAND* Command, CS_RETCODE End) {
    TCTResults& Results = RowResults(Command);
    bool Computed = false;
    while (Results.Next()) {
        if (FResultType == CS_COMPUTE_RESULT) {
            Results.Drain();
            Computed = true;
            continue;
        }
        if (FResultType == CS_ROW_RESULT && Computed && FLastResults == CS_SUCCEED &&
            Results.NumData() == static_cast<CS_INT>(FBindFormats.size())) {
            // The same select goes on after its compute row: its rows come bound as before.
            for (int I = 1; I <= static_cast<int>(FBindFormats.size()); ++I) {
                const CS_DATAFMT& Bind = FBindFormats[static_cast<std::size_t>(I - 1)];
                if (Bind.maxlength > 0) Results.BindItem(I, Bind);
            }
            CheckMessages();
            const CS_RETCODE R = Results.FetchRow(false);
            CheckMessages();
            if (R == CS_SUCCEED) return R;
            Computed = false;
            continue;
        }
        // Anything else ends the rows: a procedure's status and output
        // parameters, another statement's results, an error between them.
        ReadProcedureResumed(Command);
        break;
    }
    return End;
}

void TCTCustomDataSet::ReadColumn(CS_COMMAND* Command, int Column) {
    // The whole value, however long the server's text size lets it be; the
    // descriptor is what a later write of the value goes by.
    const std::size_t I = static_cast<std::size_t>(Column - 1);
    CS_IODESC* Desc = FResults.Records().Items(Column - 1)->IODesc();
    FLongNull[I] = !RowResults(Command).ReadLongItem(Column, FLongValues[I], Desc);
}

bool TCTCustomDataSet::ConvertColumn(int Column, CS_INT DestType, CS_INT DestMaxLength, void* Dest,
                                     const void* Src, CS_INT SrcLength) {
    const TCSColumnData* C = FResults.Columns().Items(Column - 1);
    CS_DATAFMT SrcFmt{};
    SrcFmt.datatype = C->DataType;
    SrcFmt.maxlength = SrcLength;
    SrcFmt.precision = C->Precision;
    SrcFmt.scale = C->Scale;
    CS_DATAFMT DestFmt{};
    DestFmt.datatype = DestType;
    DestFmt.maxlength = DestMaxLength;
    if (DestType == CS_CHAR_TYPE) DestFmt.format = CS_FMT_NULLTERM;
    CS_INT Length = 0;
    return cs_convert(FContext, &SrcFmt, const_cast<void*>(Src), &DestFmt, Dest, &Length) == CS_SUCCEED;
}

void TCTCustomDataSet::StoreRow() {
    ++FRowCounter;
    // What the monitor shows of each value is made only while it listens.
    const bool Tracing = Monitor();
    // One row image, used again for every row.
    FRowImage.assign(static_cast<std::size_t>(RecordSize()), 0);
    char* Row = FRowImage.data();
    for (int I = 0; I < FServerColumns; ++I) {
        const int FieldNo = FFieldOfColumn[static_cast<std::size_t>(I)];
        if (FieldNo == 0) continue;
        const TCSColumnData* C = FResults.Columns().Items(I);
        TFieldDef* D = FieldDefs()->Items(FieldNo - 1);
        const int Offset = FieldDataOffset(FieldNo);
        const int Slot = RecordDataSize(D->DataType(), D->Size());
        char* P = Row + Offset;
        // The value as the column gave it.
        const char* Src;
        CS_INT Len;
        bool Null;
        if (IsLongType(C->DataType)) {
            const std::string& V = FLongValues[static_cast<std::size_t>(I)];
            Src = V.data();
            Len = static_cast<CS_INT>(V.size());
            Null = FLongNull[static_cast<std::size_t>(I)];
        } else {
            TCSRecordData* R = FResults.Records().Items(I);
            Src = R->BindBuffer();
            Len = R->DataLength;
            Null = R->Indicator == -1 || !Src;
        }
        std::string Shown;
        if (!Null) {
            switch (D->DataType()) {
            case ftString: {
                std::string_view Text(Src, strnlen(Src, static_cast<std::size_t>(std::max<CS_INT>(Len, 0))));
                if (TrimResults()) Text = TrimmedView(Text);
                const std::size_t N = std::min<std::size_t>(Text.size(), static_cast<std::size_t>(D->Size()));
                std::memcpy(P, Text.data(), N);
                if (Tracing) Shown = Text;
                break;
            }
            case ftBytes: {
                const std::size_t N = std::min<std::size_t>(static_cast<std::size_t>(std::max<CS_INT>(Len, 0)),
                                                            static_cast<std::size_t>(D->Size()));
                std::memcpy(P, Src, N);
                Shown = "(BYTES)";
                break;
            }
            case ftSmallint: {
                const SmallInt V = C->DataType == CS_TINYINT_TYPE
                                       ? static_cast<SmallInt>(static_cast<unsigned char>(Src[0]))
                                       : ReadAs<CS_SMALLINT>(Src);
                std::memcpy(P, &V, 2);
                if (Tracing) Shown = IntToStr(V);
                break;
            }
            case ftInteger: {
                const CS_INT V = ReadAs<CS_INT>(Src);
                std::memcpy(P, &V, 4);
                if (Tracing) Shown = IntToStr(V);
                break;
            }
            case ftBoolean: {
                const SmallInt V = Src[0] ? -1 : 0;
                std::memcpy(P, &V, 2);
                Shown = V ? "True" : "False";
                break;
            }
            case ftFloat: {
                double V = 0;
                if (C->DataType == CS_FLOAT_TYPE) V = ReadAs<CS_FLOAT>(Src);
                else if (C->DataType == CS_REAL_TYPE) V = ReadAs<CS_REAL>(Src);
                else {
                    CS_FLOAT F = 0;
                    if (!ConvertColumn(I + 1, CS_FLOAT_TYPE, sizeof(F), &F, Src, Len)) Null = true;
                    V = F;
                }
                std::memcpy(P, &V, 8);
                if (Tracing) Shown = FloatToStr(V);
                break;
            }
            case ftCurrency: {
                double V = 0;
                if (C->DataType == CS_MONEY4_TYPE) {
                    V = static_cast<double>(ReadAs<CS_INT>(Src)) / 10000.0;
                } else {
                    CS_FLOAT F = 0;
                    if (!ConvertColumn(I + 1, CS_FLOAT_TYPE, sizeof(F), &F, Src, Len)) Null = true;
                    V = F;
                }
                std::memcpy(P, &V, 8);
                if (Tracing) Shown = FloatToStr(V);
                break;
            }
            case ftBCD: {
                char Text[96] = {};
                if (C->DataType == CS_MONEY_TYPE) {
                    // The ten-thousandths as they stand: the digits and four places its text gives.
                    const CS_MONEY M = ReadAs<CS_MONEY>(Src);
                    const auto Raw = static_cast<Int64>(
                        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(M.mnyhigh)) << 32) | M.mnylow);
                    const TBcd B = CurrToBcd(Currency::FromRaw(Raw));
                    std::memcpy(P, &B, BcdSize);
                    if (Tracing && ConvertColumn(I + 1, CS_CHAR_TYPE, sizeof(Text), Text, Src, Len)) Shown = Text;
                    break;
                }
                if (ConvertColumn(I + 1, CS_CHAR_TYPE, sizeof(Text), Text, Src, Len)) {
                    const TBcd B = StrToBcd(Trim(Text));
                    std::memcpy(P, &B, BcdSize);
                    Shown = Text;
                } else {
                    Null = true;
                }
                break;
            }
            case ftDateTime: {
                double V;
                if (C->DataType == CS_DATETIME4_TYPE) {
                    V = CSDateTime4ToDateTime(ReadAs<CS_DATETIME4>(Src));
                    Shown = "<SmallDateTime>";
                } else {
                    V = CSDateTimeToDateTime(ReadAs<CS_DATETIME>(Src));
                    Shown = "<DateTime>";
                }
                std::memcpy(P, &V, 8);
                break;
            }
            case ftVarBytes:
            case ftBlob:
            case ftMemo:
            case ftGraphic:
            case ftFmtMemo: {
                // The value lives in the blob list, keyed from this row.
                TMemoryStream S;
                if (Len > 0) S.Write(Src, Len);
                const Integer Key = BlobList()->AddBlob(&S, FieldNo);
                std::memcpy(P, &Key, 4);
                Shown = "(BLOB)";
                break;
            }
            default:
                Null = true;
                break;
            }
        }
        P[Slot] = Null ? 1 : 0;
        if (Null) std::memset(P, 0, static_cast<std::size_t>(Slot));
        if (Tracing)
            Trace(tkRowData, "Column = " + IntToStr(I + 1) + ", Name = " + C->Name + ", Type = " +
                                 SybTypeName(C->DataType) + ", Precision = " + IntToStr(C->Precision) +
                                 ", Scale = " + IntToStr(C->Scale) + ", Data = " + (Null ? "NULL" : Shown));
    }
    if (NestedFields()->Count() > 0) StoreNestedFields(Row);
    AppendRecordSlot(Row);
    ++FStoredRows;
    FProvisional = FStoredRows;
}

void TCTCustomDataSet::StoreNestedFields(char* Row) {
    // The value of a row's field by name, from the row image (null when absent or null).
    auto RowValue = [&](const std::string& Name, TFieldType& Type) -> Variant {
        for (int I = 0; I < FServerColumns; ++I) {
            const int FieldNo = FFieldOfColumn[static_cast<std::size_t>(I)];
            if (FieldNo == 0) continue;
            TFieldDef* D = FieldDefs()->Items(FieldNo - 1);
            if (!SameText(D->Name(), Name)) continue;
            const char* P = Row + FieldDataOffset(FieldNo);
            Type = D->DataType();
            if (P[RecordDataSize(D->DataType(), D->Size())]) return Variant();
            switch (D->DataType()) {
            case ftString: return Variant(std::string(P, strnlen(P, static_cast<std::size_t>(D->Size()))));
            case ftSmallint: return Variant(static_cast<Integer>(ReadAs<SmallInt>(P)));
            case ftInteger: return Variant(ReadAs<Integer>(P));
            case ftBoolean: return Variant(ReadAs<SmallInt>(P) != 0);
            case ftFloat: case ftCurrency: case ftDateTime: return Variant(ReadAs<double>(P));
            default: return Variant();
            }
        }
        Type = ftUnknown;
        return Variant();
    };
    for (int I = FServerColumns; I < FResults.Columns().Count(); ++I) {
        const int FieldNo = FFieldOfColumn[static_cast<std::size_t>(I)];
        TCTNestedFieldItem* Item = nullptr;
        for (int K = 0; K < NestedFields()->Count(); ++K) {
            TCTNestedFieldItem* It = NestedFields()->Items(K);
            if (It->Active() && It->FieldName().substr(0, TCSColumnData::MaxNameLength) == FResults.Columns().Items(I)->Name)
                Item = It;
        }
        char* P = Row + FieldDataOffset(FieldNo);
        const int Slot = RecordDataSize(ftDataSet, 0);
        P[Slot] = 1;
        if (!Item || !Item->DataSet()) continue;
        TCTCustomDataSet* Nested = Item->DataSet();
        for (int K = 0; K < Nested->Params()->Count(); ++K) {
            TParam* Par = Nested->Params()->Items(K);
            if (Par->ParamType() != ptInput && Par->ParamType() != ptUnknown) continue;
            TFieldType Type = ftUnknown;
            const Variant V = RowValue(Par->Name(), Type);
            if (Type == ftUnknown) continue;
            if (Type == ftDateTime) Par->SetAsDateTime(V.IsNull() ? 0 : V.AsDouble());
            else Par->SetValue(V);
            if (V.IsNull()) Par->Clear();
            Par->SetDataType(Type == ftSmallint ? ftInteger : Type);
        }
        Nested->Close();
        Nested->Open();
        Nested->FetchAll();
        TMemoryStream S;
        Nested->SaveToStream(&S);
        const Integer Key = BlobList()->AddBlob(&S, FieldNo);
        std::memcpy(P, &Key, 4);
        P[Slot] = 0;
    }
}

CS_RETCODE TCTCustomDataSet::FetchTo(int Index) {
    if (Index < TCTBaseClientDataSet::GetRecordCount()) return CS_SUCCEED;
    if (!FResultsPending) return FEndOfData ? CS_END_DATA : 0;
    TFetchCursor Wait(FUseExecCursor, FExecCursor);
    std::unique_ptr<TCTLibDatabase::TBusy> Busy;
    if (FEffDb) Busy = std::make_unique<TCTLibDatabase::TBusy>(*FEffDb);
    CS_RETCODE R = CS_SUCCEED;
    // However the rows end, the result is ended with them: an error that
    // came between results leaves nothing pending on the connection.
    auto End = [&] {
        FEndOfData = true;
        FinishResults();
        FProvisional = FStoredRows;
    };
    while (Index >= TCTBaseClientDataSet::GetRecordCount()) {
        try {
            R = FetchRow(FMainCmd, 1);
        } catch (...) {
            End();
            throw;
        }
        if (R != CS_SUCCEED) {
            // Rows that stopped before their end (an attention, a failed
            // fetch) are said to be cut, once, where the user asked for more.
            const bool Cut = FLastFetch == CS_CANCELED || FLastFetch == CS_FAIL;
            End();
            if (Cut) {
                FRowsCut = true;
                RaiseCTResultsPendingException(Format(SRowsCut, {IntToStr(FStoredRows)}), this);
            }
            return R == CS_END_DATA ? CS_END_DATA : 0;
        }
        StoreRow();
    }
    return R;
}

int TCTCustomDataSet::FetchCount(int N) {
    if (!Active()) RaiseCTNotOpenException(SDataSetClosed, this);
    int Got = 0;
    while (Got < N && FResultsPending) {
        if (FetchTo(TCTBaseClientDataSet::GetRecordCount()) != CS_SUCCEED) break;
        ++Got;
    }
    return Got;
}

void TCTCustomDataSet::FetchAll() {
    if (!Active()) RaiseCTNotOpenException(SDataSetClosed, this);
    FetchRest();
    Resync(TResyncMode{});
}

void TCTCustomDataSet::FetchRest() {
    FetchTo(INT_MAX);
    FProvisional = FStoredRows;
    FinishResults();
}

// ---------------------------------------------------------------------------
// Navigation over rows that may still be on the server
// ---------------------------------------------------------------------------

int TCTCustomDataSet::GetRecordCount() const {
    // Until the first row has come, the count is a guess.
    if (FResultsPending && FStoredRows == 0 && FOpenMethod == omServer) return FProvisional;
    return TCTBaseClientDataSet::GetRecordCount();
}

TGetResult TCTCustomDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
    if (FResultsPending && TCTBaseClientDataSet::GetRecordCount() == 0 && GetMode != gmPrior) FetchTo(0);
    return TCTBaseClientDataSet::GetRecord(Buffer, GetMode, DoCheck);
}

TGetResult TCTCustomDataSet::MoveToNextRecord() {
    if (FResultsPending && CurRec() + 1 >= TCTBaseClientDataSet::GetRecordCount()) FetchTo(CurRec() + 1);
    return TCTBaseClientDataSet::MoveToNextRecord();
}

TGetResult TCTCustomDataSet::MoveToPriorRecord() {
    if (FUniDirectional && CurRec() <= FProvisional - BufferCount())
        RaiseCTUniDirException(SUniDirectional, this);
    return TCTBaseClientDataSet::MoveToPriorRecord();
}

void TCTCustomDataSet::InternalLast() {
    if (FResultsPending) FetchRest();
    TCTBaseClientDataSet::InternalLast();
}

void TCTCustomDataSet::InternalDelete() {
    // Every row is present before the store changes under the fetch.
    if (FResultsPending) FetchTo(INT_MAX);
    TCTBaseClientDataSet::InternalDelete();
}

bool TCTCustomDataSet::Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    TFetchCursor Wait(FUseExecCursor, FExecCursor);
    return TCTBaseClientDataSet::Locate(KeyFields, KeyValues, Options);
}

bool TCTCustomDataSet::LocateRecord(const std::string& KeyFields, const Variant& KeyValues, bool FromFirst,
                                    TLocateOptions Options) {
    if (TCTBaseClientDataSet::LocateRecord(KeyFields, KeyValues, FromFirst, Options)) return true;
    if (!FResultsPending) return false;
    // The row may not have been fetched yet: bring in the rest and look again,
    // so a search answers for the whole result, not for what was read so far.
    FetchRest();
    return TCTBaseClientDataSet::LocateRecord(KeyFields, KeyValues, FromFirst, Options);
}

Variant TCTCustomDataSet::Lookup(const std::string& KeyFields, const Variant& KeyValues,
                                 const std::string& ResultFields) {
    Variant Result = TCTBaseClientDataSet::Lookup(KeyFields, KeyValues, ResultFields);
    if (!Result.IsNull() || !FResultsPending) return Result;
    FetchRest();
    return TCTBaseClientDataSet::Lookup(KeyFields, KeyValues, ResultFields);
}

void TCTCustomDataSet::SetBlockReadSize(int Value) {
    if (Value == BlockReadSize()) return;
    if (Value < 1) {
        TCTBaseClientDataSet::SetBlockReadSize(0);
        return;
    }
    CheckBrowseMode();
    // "As many as fit": what 64 KB of records holds.
    if (Value == INT_MAX) Value = std::max(1, 65536 / std::max(1, RecordSize()));
    TCTBaseClientDataSet::SetBlockReadSize(Value);
}

void TCTCustomDataSet::BlockReadNext() {
    // At the end of the rows fetched so far the next block comes in one go.
    if (FResultsPending && CurRec() + 1 >= TCTBaseClientDataSet::GetRecordCount()) {
        // Nothing came: the block read ends at the last row.
        if (FetchCount(BlockReadSize()) == 0) TCTBaseClientDataSet::SetBlockReadSize(0);
    }
    TCTBaseClientDataSet::BlockReadNext();
}

void TCTCustomDataSet::Requery() {
    CheckActive();
    DisableControls();
    try {
        if (FResultsPending) FinishResults();
        if (EmptyOnClose()) Delta()->EmptyTable();
        TCTBaseClientDataSet::EmptyTable();
        TFetchCursor Wait(FUseExecCursor, FExecCursor);
        FStoredRows = 0;
        FProvisional = 0;
        FEndOfData = false;
        FMoreRows = true;
        FResultsPending = true;
        FRowsCut = false;
        FWork->Clear();
        if (!ComponentState().Contains(csDesigning)) FreeRowHolders();
        if (FUseCTLibCursor) CloseCTCursor(FMainCmd, true);
        try {
            if (!FMainCmd) NewCommand(FMainCmd);
            OpenResults(true);
        } catch (...) {
            FResultsPending = false;
            throw;
        }
        FProvisional = FOpenMethod == omServer ? 1000 : 0;
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
    First();
}

void TCTCustomDataSet::EmptyTable() {
    // Rows still on the server would otherwise keep the connection busy.
    if (FResultsPending) FinishResults();
    TCTBaseClientDataSet::EmptyTable();
    FEndOfData = false;
    FResultsPending = false;
    FMoreRows = false;
    if (Active()) FMessages.ClearServerMsg();
}

} // namespace tarnix
