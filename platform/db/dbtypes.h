// db/dbtypes.h — enumerations of the data-set layer and the byte form of field values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace db {

// Field types with the class library's ordinals: the save files store the
// ordinal, so the order below must never change.
enum TFieldType : int {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord,                    // 0..4
    ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,                        // 5..9
    ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc,                    // 10..14
    ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle,                    // 15..19
    ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,        // 20..24
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet,                    // 25..29
    ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch,             // 30..34
    ftGuid, ftTimeStamp, ftFMTBcd                                          // 35..37
};
constexpr int FieldTypeCount = 38;

// "String", "Integer", ...: the class library's names without the "ft".
const char* FieldTypeName(TFieldType Type);
bool IsValidFieldType(int Ordinal);

// Types whose values are kept outside the record (read through a blob stream).
bool IsBlobType(TFieldType Type);   // ftBlob..ftTypedBinary, ftOraBlob, ftOraClob
// Types the class library treats as "buffered" (bytes, var bytes, blobs, object types).
bool IsBufferedType(TFieldType Type);

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter,
    dsNewValue, dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

enum TDataEvent {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
    deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange,
    deFieldListChange, deFocusControl, deParentScroll, deConnectChange,
    deReconcileError, deDisabledStateChange
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TResyncModeItem { rmExact, rmCenter };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };
enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };
enum TDataAction { daFail, daAbort, daRetry };
enum TLocateOption { loCaseInsensitive, loPartialKey };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
enum TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
enum TProviderFlag { pfInUpdate, pfInWhere, pfInKey, pfHidden };
enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
enum TParamBindMode { pbByName, pbByNumber };

// A record buffer as the data set hands it to its descendants' hooks.
using TRecordBuffer = char*;
// A bookmark is the bookmark bytes of a record (BookmarkSize of them); empty = none.
using TBookmark = std::string;

// ---------------------------------------------------------------------------
// Byte form of a field value in a record buffer. One definition, used by the
// fields, the in-memory store, the fetch into it and the save files:
//   ftString, ftFixedChar: ANSI characters, NUL-terminated, Size + 1 bytes
//   ftWideString: UTF-16 characters, NUL-terminated, (Size + 1) * 2 bytes
//   ftGuid: the 38 characters "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", no terminator
//   ftVariant: nothing in the field layer (the store keeps a 4-byte blob key; the
//     value goes through a blob stream, see db/fields_extra.h)
//   ftSmallint int16; ftWord uint16; ftBoolean int16 (-1 true, 0 false)
//   ftInteger, ftAutoInc int32; ftLargeint int64
//   ftFloat, ftCurrency: IEEE double (a currency field holds its value as a double)
//   ftDate, ftTime, ftDateTime: TDateTime as an IEEE double (days since 1899-12-30;
//     a date has no fraction, a time no whole part)
//   ftBCD: TBcd, 34 bytes (see db/bcd.h)
//   ftBytes: Size raw bytes; ftVarBytes: uint16 length then Size bytes (Size + 2:
//     one byte more than the in-memory store's slot, which is why that store
//     keeps var-bytes values in its blob list; its slot of Size + 1 bytes, at
//     least 4, holds the blob key)
//   blob types: nothing in the field layer (the store keeps a 4-byte blob key)
// All integers little-endian as the machine lays them out.
// ---------------------------------------------------------------------------

// The largest Size of a string, wide-string or bytes field the in-memory store
// takes (characters or bytes), and the largest record it lays out.
constexpr int MaxFieldSize = 0x00FFFFFF;
constexpr int MaxRecordSize = 0x04000000;

// Bytes a field of this type occupies in a record of the in-memory store
// (the store's table: strings and byte types Size + 1, wide strings Size + 1
// wide characters, small types 2, 4-byte types and blob keys 4, 8-byte types 8,
// BCD 34, GUID 38); -1 for a type the store cannot hold, and for a Size below 0
// or above MaxFieldSize.
int RecordDataSize(TFieldType Type, int Size);

// The names of a ";"-separated list of field or parameter names ("A; B;C"), trimmed,
// empty ones left out.
std::vector<std::string> SplitNames(const std::string& Names);

} // namespace db
