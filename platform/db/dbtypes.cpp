// db/dbtypes.cpp — names and sizes of the field types.
#include "db/dbtypes.h"

#include "rtl/sysutils.h"

namespace db {

namespace {
// Indexed directly by the TFieldType ordinal, so the 38 entries must stay in enum order;
// FieldTypeName checks the ordinal with IsValidFieldType before indexing.
const char* const kFieldTypeNames[FieldTypeCount] = {
    "Unknown", "String", "SmallInt", "Integer", "Word",
    "Boolean", "Float", "Currency", "BCD", "Date",
    "Time", "DateTime", "Bytes", "VarBytes", "AutoInc",
    "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle",
    "dBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
    "Largeint", "ADT", "Array", "Reference", "DataSet",
    "OraBlob", "OraClob", "Variant", "Interface", "IDispatch",
    "Guid", "TimeStamp", "FMTBcd"};
}

// Splits on every ';'. Because the loop runs while Pos <= size, the segment after a trailing ';'
// is still examined, and Pos = End + 1 then ends the loop. Example: "A; B;;C;" yields segments
// "A", " B", "", "C", "", giving {"A", "B", "C"}. An empty input yields one empty segment and so
// an empty result.
std::vector<std::string> SplitNames(const std::string& Names) {
    std::vector<std::string> Result;
    std::size_t Pos = 0;
    while (Pos <= Names.size()) {
        std::size_t End = Names.find(';', Pos);
        if (End == std::string::npos) End = Names.size();
        std::string Name = rtl::Trim(Names.substr(Pos, End - Pos));
        if (!Name.empty()) Result.push_back(Name);
        Pos = End + 1;
    }
    return Result;
}

const char* FieldTypeName(TFieldType Type) {
    return IsValidFieldType(Type) ? kFieldTypeNames[Type] : "Unknown";
}

bool IsValidFieldType(int Ordinal) { return Ordinal >= 0 && Ordinal < FieldTypeCount; }

bool IsBlobType(TFieldType Type) {
    // The range ftBlob..ftTypedBinary is ordinals 15..21: Blob, Memo, Graphic, FmtMemo,
    // ParadoxOle, dBaseOle, TypedBinary. ftCursor (22) is not a blob type.
    return (Type >= ftBlob && Type <= ftTypedBinary) || Type == ftOraBlob || Type == ftOraClob;
}

bool IsBufferedType(TFieldType Type) {
    // ftADT..ftDataSet is ordinals 26..29: ADT, Array, Reference, DataSet.
    return Type == ftBytes || Type == ftVarBytes || IsBlobType(Type) || Type == ftCursor ||
           (Type >= ftADT && Type <= ftDataSet);
}

int RecordDataSize(TFieldType Type, int Size) {
    switch (Type) {
    case ftString: case ftBytes: case ftVarBytes: case ftWideString:
        // Checked before any arithmetic: the size may come from a damaged save file.
        if (Size < 0 || Size > MaxFieldSize) return -1;
        break;
    default:
        break;
    }
    switch (Type) {
    case ftString: case ftBytes:
        // One byte more than Size for the terminator; for example, a string of Size 20 takes 21
        // bytes.
        return Size + 1;
    case ftWideString:
        // Size + 1 UTF-16 units of two bytes each; for example, Size 10 gives 22.
        return (Size + 1) * 2;
    case ftVarBytes:
        // The store keeps var-bytes values in its blob list and their 4-byte key here.
        return Size + 1 < 4 ? 4 : Size + 1;
    case ftSmallint: case ftWord: case ftBoolean:
        return 2;
    case ftInteger: case ftAutoInc: case ftVariant:
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftDataSet:
        return 4;
    case ftFloat: case ftCurrency: case ftDate: case ftTime: case ftDateTime: case ftLargeint:
        return 8;
    case ftBCD:
        return 34;
    case ftGuid:
        return 38;
    // Any type not listed above gives -1, meaning the store cannot hold it.
    default:
        return -1;
    }
}

} // namespace db
