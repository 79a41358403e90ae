// core/sqlutils.cpp — parameter markers, quoting, string, stream and field-type
// helpers, and the text to CS_NUMERIC conversion.
#include "core/sqlutils.h"

#include "core/sysdeps.h"
#include "core/texts.h"
#include "db/params.h"
#include "rtl/classes.h"
#include "rtl/sysutils.h"

namespace tarnix {

namespace {

bool IsQuote(char C) { return C == '"' || C == '\'' || C == '`'; }

// Characters that end a parameter name outside a literal.
bool EndsName(char C) {
    return C == '\n' || C == '\r' || C == ' ' || C == ')' || C == ',' || C == ';';
}

} // namespace

std::string ParseSQLParams(const std::string& Text) {
    std::string Result;
    Result.reserve(Text.size());
    const std::size_t N = Text.size();
    char Quote = 0;   // what closes the current literal or bracketed name, 0 outside one
    std::size_t I = 0;

    // Copies the character at I (both bytes of a double-byte one); returns
    // false when it was a quote, so the caller can track literals.
    auto CopyOne = [&]() {
        if (sys::IsLeadByte(static_cast<unsigned char>(Text[I])) && I + 1 < N) {
            Result.append(Text, I, 2);
            I += 2;
            return;
        }
        char C = Text[I++];
        if (Quote) {
            if (C == Quote && Quote == ']' && I < N && Text[I] == ']') {
                // "]]" stands for a bracket inside the name.
                Result += C;
                C = Text[I++];
            } else if (C == Quote) {
                Quote = 0;
            }
        } else if (IsQuote(C) || C == '[') {
            Quote = C == '[' ? ']' : C;   // a bracketed name ([x'y]) is skipped like a literal
        }
        Result += C;
    };

    while (I < N) {
        if (Quote || Text[I] != ':') {
            CopyOne();
            continue;
        }
        if (I + 1 < N && Text[I + 1] == ':') {
            Result += ':';
            I += 2;
            continue;
        }
        // A parameter: the colon becomes an at-sign, the name is copied as it
        // is; a quoted name runs to its closing quote.
        Result += '@';
        ++I;
        while (I < N && (Quote || !EndsName(Text[I]))) CopyOne();
    }
    return Result;
}

std::string ParseSQLIntoParams(const std::string& SQL, db::TParams& Params, rtl::TPersistent* Owner, bool Replace,
                               bool AllInput) {
    db::TParams Found(Owner);
    std::string Parsed = Found.ParseSQL(SQL, true);
    Found.AssignValues(Params);
    if (Replace) {
        Params.Clear();
        Params.Assign(&Found);
    }
    if (AllInput)
        for (int I = 0; I < Params.Count(); ++I) Params.Items(I)->SetParamType(db::ptInput);
    return Parsed;
}

void AssignSQL(rtl::TStrings& SQL, rtl::TStrings* Value) {
    // Assign makes the copy one change: OnChange fires once, at its end.
    if (Value && Value->Text() != SQL.Text()) SQL.Assign(Value);
}

std::string StripQuotes(const std::string& Name) {
    std::string Result = Name;
    if (!Result.empty() && IsQuote(Result.front())) Result.erase(0, 1);
    if (!Result.empty() && IsQuote(Result.back())) Result.pop_back();
    return Result;
}

std::string ExtractAfterDot(const std::string& Text) {
    std::size_t Dot = Text.find('.');
    return Dot == std::string::npos ? Text : Text.substr(Dot + 1);
}

bool IsBlankStr(const std::string& Text) {
    for (char C : Text)
        if (static_cast<unsigned char>(C) > 32) return false;
    return true;
}

int CountChar(const std::string& Text, char C) {
    int Count = 0;
    for (char Ch : Text)
        if (Ch == C) ++Count;
    return Count;
}

void StringToStream(const std::string& Text, rtl::TStream& Stream) {
    if (!Text.empty()) Stream.WriteBuffer(Text.data(), static_cast<rtl::Integer>(Text.size()));
    Stream.SetPosition(0);
}

std::string StreamToString(rtl::TStream& Stream) {
    Stream.SetPosition(0);
    std::string Result(static_cast<std::size_t>(Stream.Size()), '\0');
    if (!Result.empty()) Stream.ReadBuffer(Result.data(), static_cast<rtl::Integer>(Result.size()));
    return Result;
}

bool IsBlobField(db::TFieldType Type) {
    return Type == db::ftBlob || Type == db::ftMemo || Type == db::ftGraphic;
}

bool IsBinaryBlobField(db::TFieldType Type) { return Type == db::ftBlob || Type == db::ftGraphic; }

bool IsBufferedField(db::TFieldType Type) {
    switch (Type) {
    case db::ftBytes: case db::ftVarBytes: case db::ftBlob: case db::ftMemo: case db::ftGraphic:
    case db::ftFmtMemo: case db::ftParadoxOle: case db::ftDBaseOle: case db::ftTypedBinary:
    case db::ftCursor: case db::ftADT: case db::ftArray: case db::ftReference: case db::ftDataSet:
        return true;
    default:
        return false;
    }
}

void CheckParamTextSize(const db::TParams& Params, int MaxSize) {
    for (int I = 0; I < Params.Count(); ++I) {
        const db::TParam* Param = Params.Items(I);
        if (!IsBufferedField(Param->DataType()) || Param->IsNull()) continue;
        // The value's own length: a memo's data size counts a closing NUL that is never sent.
        if (static_cast<rtl::Int64>(Param->AsString().size()) > MaxSize) rtl::DatabaseError(SInvalidTextSize);
    }
}

void ConvertStrToCSNumeric(CS_CONTEXT* Context, const std::string& Text, int Precision, CS_NUMERIC& Dest,
                           int Scale) {
    std::string Value = Text;
    const char Sep = rtl::FormatSettings.DecimalSeparator;
    if (Sep != '.')
        for (char& C : Value)
            if (C == Sep) C = '.';

    CS_DATAFMT SrcFmt{};
    SrcFmt.datatype = CS_CHAR_TYPE;
    SrcFmt.maxlength = static_cast<CS_INT>(Value.size());
    CS_DATAFMT DestFmt{};
    DestFmt.datatype = CS_NUMERIC_TYPE;
    DestFmt.precision = Precision;
    DestFmt.scale = Scale;
    DestFmt.maxlength = sizeof(CS_NUMERIC);
    CS_INT OutLen = 0;
    if (cs_convert(Context, &SrcFmt, Value.data(), &DestFmt, &Dest, &OutLen) != CS_SUCCEED)
        rtl::DatabaseError(rtl::Format(SCSNumericError, {Value}));
}

void StrToCSNumeric(CS_CONTEXT* Context, const std::string& Text, int Precision, CS_NUMERIC& Dest, int Scale) {
    ConvertStrToCSNumeric(Context, Text, Precision, Dest, Scale);
}

void StrToCSNumericSrc(CS_CONTEXT* Context, const std::string& Text, CS_NUMERIC& Dest) {
    ConvertStrToCSNumeric(Context, Text, CS_SRC_VALUE, Dest, CS_SRC_VALUE);
}

} // namespace tarnix
