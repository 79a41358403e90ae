// db/fields_extra.cpp — the fields of wide strings, GUIDs and variants.
#include "db/fields_extra.h"

#include <cstring>
#include <vector>

#include "db/dataset.h"
#include "db/dbconsts.h"
#include "db/varsupport.h"
#include "rtl/sysutils.h"

namespace db {

using namespace rtl;

namespace {

// Windows-1252's characters 0x80..0x9F in Unicode; the five it leaves undefined keep
// their own number, as the platform's conversion does.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes 0x80..0x9F go through the table; every other byte widens to the same code point, so 0xE9
// becomes U+00E9.
char16_t WideOf(unsigned char C) { return C >= 0x80 && C <= 0x9F ? kHigh1252[C - 0x80] : char16_t(C); }

// The reverse of WideOf. A code point is searched in the table only when it lies outside
// 0x00..0x7F and 0xA0..0xFF. A code point that is neither in those ranges nor in the table comes
// back as '?'. This includes a C1 control that the table does not list.
char AnsiOf(char16_t W) {
    if (W < 0x80 || (W >= 0xA0 && W <= 0xFF)) return static_cast<char>(W);
    for (int I = 0; I < 32; ++I)
        if (kHigh1252[I] == W) return static_cast<char>(0x80 + I);
    return '?';
}

bool IsHex(char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
bool IsGuidText(const std::string& S) {
    // The length check comes first, so front(), back() and the fixed dash positions are never read
    // on a short or empty string.
    if (S.size() != TGuidField::GuidSize || S.front() != '{' || S.back() != '}') return false;
    for (std::size_t I = 1; I + 1 < S.size(); ++I) {
        // Index 0 is '{' and index 37 is '}'. Dashes sit at 9, 14, 19 and 24, leaving hex runs of
        // 8, 4, 4, 4 and 12 characters.
        const bool Dash = I == 9 || I == 14 || I == 19 || I == 24;
        if (Dash ? S[I] != '-' : !IsHex(S[I])) return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// TWideStringField
// ---------------------------------------------------------------------------

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) { SetDataType(ftWideString); }

std::string TWideStringField::AsString() const {
    // The buffer holds Size + 1 wide characters, the same (Size + 1) * 2 bytes that GetDataSize
    // reports. A text filling all Size slots is still followed by a NUL.
    std::vector<char16_t> Buffer(static_cast<std::size_t>(Size()) + 1, u'\0');
    // A field that is null, or that has no data, reads as an empty string.
    if (!GetData(Buffer.data())) return std::string();
    std::string S;
    for (char16_t W : Buffer) {
        // Reading stops at the first NUL, so any characters after it are ignored.
        if (W == 0) break;
        S += AnsiOf(W);
    }
    return S;
}

void TWideStringField::SetAsString(const std::string& Value) {
    std::vector<char16_t> Buffer(static_cast<std::size_t>(Size()) + 1, u'\0');
    // Text longer than Size is cut. With Size 10, a 15-character value keeps its first 10
    // characters, and slot 10 stays NUL.
    const std::size_t N = std::min(Value.size(), static_cast<std::size_t>(Size()));
    for (std::size_t I = 0; I < N; ++I) Buffer[I] = WideOf(static_cast<unsigned char>(Value[I]));
    SetData(Buffer.data());
}

Variant TWideStringField::GetAsVariant() const { return IsNull() ? VNull() : VStr(AsString()); }

// ---------------------------------------------------------------------------
// TGuidField
// ---------------------------------------------------------------------------

TGuidField::TGuidField(TComponent* AOwner) : TStringField(AOwner) {
    SetDataType(ftGuid);
    // The size is fixed at 38 characters here. CheckTypeSize refuses any other size later.
    TStringField::SetSize(GuidSize);
}

void TGuidField::CheckTypeSize(int Value) const {
    if (Value != GuidSize) DatabaseError(SInvalidFieldSize);
}

std::string TGuidField::AsString() const {
    // The buffer is exactly GuidSize bytes, with no slot for a terminator.
    char Buffer[GuidSize] = {};
    if (!GetData(Buffer)) return std::string();
    // strnlen stops at GuidSize, so a full 38-character GUID with no NUL is still read within the
    // buffer.
    return std::string(Buffer, strnlen(Buffer, GuidSize));
}

void TGuidField::SetAsString(const std::string& Value) {
    // An empty string makes the field null rather than storing empty text.
    if (Value.empty()) {
        Clear();
        return;
    }
    // Validation runs before SetData, so malformed text never reaches the record buffer.
    if (!IsGuidText(Value)) DatabaseError(Format("'%s' is not a valid GUID value", {Value}));
    // IsGuidText has already proved the value is exactly GuidSize characters long.
    SetData(Value.data());
}

Variant TGuidField::GetAsVariant() const { return IsNull() ? VNull() : VStr(AsString()); }

// ---------------------------------------------------------------------------
// TVariantField
// ---------------------------------------------------------------------------

TVariantField::TVariantField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftVariant); }

// A type word, then by kind: an Int64 (integers, Boolean, Currency in ten-thousandths),
// a double (Single, Double, Date), or the characters (strings).
std::string TVariantField::Encode(const Variant& Value) {
    const TVarType Type = VarType(Value);
    // The first two bytes always carry the variant type word. An Integer 5 encodes to 2 + 8 = 10
    // bytes, and the string "ab" encodes to 2 + 2 = 4 bytes.
    std::string Bytes(2, '\0');
    std::memcpy(Bytes.data(), &Type, 2);
    auto Append = [&](const void* P, std::size_t N) { Bytes.append(static_cast<const char*>(P), N); };
    switch (Type) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: case varBoolean: {
        // Booleans are stored as 1 or 0 in the same 8-byte slot that the integer kinds use.
        const Int64 V = Type == varBoolean ? (Value.AsBoolean() ? 1 : 0) : Value.AsInt64();
        Append(&V, 8);
        break;
    }
    case varCurrency: {
        // The raw Currency count is stored, so 1.5 is stored as 15000.
        const Int64 V = Value.AsCurrency().Value;
        Append(&V, 8);
        break;
    }
    case varSingle: case varDouble: case varDate: {
        // A Single is widened to a double here. Decode converts it back to the recorded type.
        const double V = Type == varDate ? Value.AsDateTime() : Value.AsDouble();
        Append(&V, 8);
        break;
    }
    case varString: case varOleStr:
        Bytes += Value.AsString();
        break;
    default:
        // The empty result carries no type word, so Decode rejects it as fewer than 2 bytes.
        return std::string();   // Empty, Null, arrays: nothing to keep
    }
    return Bytes;
}

bool TVariantField::Decode(const std::string& Bytes, Variant& Value) {
    // Anything shorter than a type word is not an encoded value.
    if (Bytes.size() < 2) return false;
    TVarType Type;
    std::memcpy(&Type, Bytes.data(), 2);
    const std::string Rest = Bytes.substr(2);
    Int64 I = 0;
    double D = 0;
    switch (Type) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: case varBoolean: case varCurrency:
        // The fixed-width kinds need exactly 8 bytes after the type word: 10 bytes in all.
        if (Rest.size() != 8) return false;
        std::memcpy(&I, Rest.data(), 8);
        switch (Type) {
        case varBoolean: Value = Variant(I != 0); break;
        case varCurrency: Value = Variant(Currency::FromRaw(I)); break;
        case varInt64: Value = Variant(I); break;
        // Narrow integer kinds are converted back to their recorded type, so VarType after a round
        // trip matches VarType before it.
        default: Value = VarAsType(Variant(I), Type); break;
        }
        return true;
    case varSingle: case varDouble: case varDate:
        if (Rest.size() != 8) return false;
        std::memcpy(&D, Rest.data(), 8);
        Value = Type == varDate ? Variant::FromDateTime(D) : VarAsType(Variant(D), Type);
        return true;
    case varString: case varOleStr:
        // Strings take every byte after the type word, including none.
        Value = Variant(Rest);
        return true;
    default:
        return false;
    }
}

Variant TVariantField::GetAsVariant() const {
    // A null field is answered without opening a blob stream.
    if (IsNull()) return VNull();
    if (!DataSet()) DatabaseError(Format(SDataSetMissing, {DisplayName()}));
    // CreateBlobStream takes a non-const field, which is why constness is cast away for this
    // read-only stream.
    auto Stream = DataSet()->CreateBlobStream(const_cast<TVariantField*>(this), bmRead);
    std::string Bytes;
    if (Stream) {
        Bytes.resize(static_cast<std::size_t>(Stream->Size()));
        Stream->SetPosition(0);
        // The count actually read trims the buffer, so a short read leaves only the bytes
        // received.
        if (!Bytes.empty()) Bytes.resize(static_cast<std::size_t>(Stream->Read(Bytes.data(), Int64(Bytes.size()))));
    }
    Variant Value;
    // A missing stream leaves Bytes empty, which Decode rejects.
    if (!Decode(Bytes, Value)) AccessError("Variant");   // a value damaged outside the field
    return Value;
}

void TVariantField::SetVarValue(const Variant& Value) {
    // Checks run in this order: a data set must exist, then Empty and Null clear the field without
    // any state check, then arrays are refused, then the edit state is checked.
    if (!DataSet()) DatabaseError(Format(SDataSetMissing, {DisplayName()}));
    if (VarIsClear(Value) || VarIsNull(Value)) {
        Clear();
        return;
    }
    if (VarIsArray(Value)) AccessError("Array");
    const TDataSetState State = DataSet()->State();
    // The blob stream writes only while the record is edited: refuse here rather than lose it.
    if (State != dsEdit && State != dsInsert) DatabaseError(SNotEditing, DataSet());
    const std::string Bytes = Encode(Value);
    auto Stream = DataSet()->CreateBlobStream(this, bmWrite);
    // A missing stream raises an error rather than dropping the value silently.
    if (!Stream) AccessError("Variant");
    Stream->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
}

Variant TVariantField::Converted(const char* TypeName) const {
    Variant V = GetAsVariant();
    if (V.IsNull()) AccessError(TypeName);
    return V;
}

// A null field answers zero or false without reading the stream. Otherwise the decoded Variant
// performs the conversion.
Integer TVariantField::AsInteger() const { return IsNull() ? 0 : Converted("Integer").AsInteger(); }
Int64 TVariantField::AsLargeInt() const { return IsNull() ? 0 : Converted("Largeint").AsInt64(); }
double TVariantField::AsFloat() const { return IsNull() ? 0 : Converted("Float").AsDouble(); }
bool TVariantField::AsBoolean() const { return IsNull() ? false : Converted("Boolean").AsBoolean(); }
TDateTime TVariantField::AsDateTime() const { return IsNull() ? 0 : Converted("DateTime").AsDateTime(); }

} // namespace db
