// core/rowdata.cpp — column descriptions, value holders and their lists.
#include "core/rowdata.h"

#include <cstdlib>
#include <cstring>

#include "rtl/sysutils.h"

namespace tarnix {

namespace {

// Days from 0001-01-01 (day 1) to 1900-01-01, the base of Open Client dates.
constexpr rtl::Integer CSDateBase = 693596;
// One day in ticks of 1/300 s: 86400 * 300 = 25,920,000. DateTimeToCSDateTime checks its tick
// count against this value to carry into the next day.
constexpr CS_INT TicksPerDay = 24 * 60 * 60 * 300;
// 9999-12-31, the last day a datetime holds, in days from 1900-01-01.
constexpr CS_INT CSLastDay = 2958463;

void* ZeroBlock(CS_INT Size) {
    // For a size of zero or less this still asks calloc for one zeroed byte, so the callers always
    // get a block they can pass to std::free.
    return std::calloc(static_cast<std::size_t>(Size > 0 ? Size : 1), 1);
}

rtl::TDateTime FromDaysAndMSecs(rtl::Integer Days, rtl::Integer MSecs) {
    rtl::TTimeStamp Stamp;
    // Open Client days count from 1900-01-01, and the shift moves them onto the timestamp's day
    // numbering. For example, day 0 becomes 693596, which is 1900-01-01.
    Stamp.Date = Days + CSDateBase;
    Stamp.Time = MSecs;
    return rtl::TimeStampToDateTime(Stamp);
}

} // namespace

// ---- TCSRecordData -----------------------------------------------------------

TCSRecordData::~TCSRecordData() {
    FreeBuffers();
    std::free(FIODesc);
}

CS_IODESC* TCSRecordData::IODesc() {
    // Created lazily, and only the destructor frees it. FreeBuffers keeps it.
    if (!FIODesc) FIODesc = static_cast<CS_IODESC*>(ZeroBlock(sizeof(CS_IODESC)));
    return FIODesc;
}

char* TCSRecordData::AllocBindBuffer(CS_INT Size) {
    FreeBindBuffer();
    FBindBuffer = static_cast<char*>(ZeroBlock(Size));
    // The stored size is one byte less than the block, which leaves room for a closing zero. For
    // example, a Size of 31 gives a BufferSize of 30.
    FBufferSize = Size > 0 ? Size - 1 : 0;
    return FBindBuffer;
}

void TCSRecordData::FreeBindBuffer() {
    std::free(FBindBuffer);
    FBindBuffer = nullptr;
    FBufferSize = 0;
}

std::string TCSRecordData::BindText() const {
    if (!FBindBuffer) return "";
    // The scan is bounded by the whole block (FBufferSize + 1 bytes), so a buffer filled to the
    // end with no zero byte still stops inside the allocation.
    return std::string(FBindBuffer, strnlen(FBindBuffer, static_cast<std::size_t>(FBufferSize) + 1));
}

void* TCSRecordData::AllocRawValue(CS_INT Size) {
    FreeRawValue();
    FRawValue = ZeroBlock(Size);
    // A size of zero or less still allocates one byte but records 0. Read and CopyValue then copy
    // nothing from it.
    FRawSize = Size > 0 ? Size : 0;
    return FRawValue;
}

void TCSRecordData::FreeRawValue() {
    std::free(FRawValue);
    FRawValue = nullptr;
    FRawSize = 0;
}

void TCSRecordData::SetOwnedObject(rtl::TObject* Value) {
    // Without this check, setting the object already held would delete that object through reset.
    if (Value == FOwnedObject.get()) return;
    FOwnedObject.reset(Value);
}

void TCSRecordData::FreeBuffers() {
    FreeBindBuffer();
    FreeRawValue();
    SetOwnedObject(nullptr);
}

template <class T>
T TCSRecordData::Read() const {
    T Value{};
    // A raw value shorter than T reads as zero. For example, a 2-byte value read by AsInteger
    // gives 0.
    if (FRawValue && FRawSize >= static_cast<CS_INT>(sizeof(T))) std::memcpy(&Value, FRawValue, sizeof(T));
    return Value;
}

bool TCSRecordData::AsBoolean() const { return Read<CS_BIT>() != 0; }
rtl::Byte TCSRecordData::AsByte() const { return Read<CS_TINYINT>(); }
rtl::SmallInt TCSRecordData::AsSmallint() const { return Read<CS_SMALLINT>(); }
rtl::Integer TCSRecordData::AsInteger() const { return Read<CS_INT>(); }
double TCSRecordData::AsReal() const { return Read<CS_REAL>(); }
double TCSRecordData::AsFloat() const { return Read<CS_FLOAT>(); }
rtl::TDateTime TCSRecordData::AsDateTime() const { return CSDateTimeToDateTime(Read<CS_DATETIME>()); }
rtl::TDateTime TCSRecordData::AsSmallDateTime() const { return CSDateTime4ToDateTime(Read<CS_DATETIME4>()); }

void* TCSRecordData::CopyValue(CS_INT N) const {
    void* Copy = ZeroBlock(N);
    // Copies min(N, FRawSize) bytes and leaves the rest of the block zero. When N is 0 or less, a
    // zeroed one-byte block is returned.
    if (FRawValue && N > 0) std::memcpy(Copy, FRawValue, static_cast<std::size_t>(N < FRawSize ? N : FRawSize));
    return Copy;
}

// ---- Date conversions ------------------------------------------------------------

rtl::TDateTime CSDateTimeToDateTime(const CS_DATETIME& Value) {
    // Ticks are 1/300 s; 10/3 ms each, rounded half to even.
    const rtl::Int64 MSecs = rtl::Round(static_cast<rtl::Extended>(Value.dttime) * 10 / 3);
    // For example, dttime 300 gives 1000 ms, and dttime 1 gives 3.33, which rounds to 3 ms.
    return FromDaysAndMSecs(Value.dtdays, static_cast<rtl::Integer>(MSecs));
}

rtl::TDateTime CSDateTime4ToDateTime(const CS_DATETIME4& Value) {
    // A smalldatetime keeps whole minutes, so the minutes are turned into milliseconds.
    return FromDaysAndMSecs(Value.days, static_cast<rtl::Integer>(Value.minutes) * 60000);
}

CS_DATETIME DateTimeToCSDateTime(rtl::TDateTime Value) {
    const rtl::TTimeStamp Stamp = rtl::DateTimeToTimeStamp(Value);
    CS_DATETIME Result{};
    Result.dtdays = Stamp.Date - CSDateBase;
    const rtl::Integer Secs = Stamp.Time / 1000;
    const rtl::Integer MSecs = Stamp.Time % 1000;
    // There are 0.3 ticks per millisecond. For 23:59:59.999 this gives 86399 * 300 + round(299.7)
    // = 25,920,000 ticks, exactly one full day, so the time carries into the next day.
    rtl::Int64 Ticks = static_cast<rtl::Int64>(Secs) * 300 + rtl::Round(static_cast<rtl::Extended>(MSecs) * 0.3L);
    // 23:59:59.999 rounds to the first tick of the next day; on the last day
    // the type holds it stays at that day's last tick, not past the range.
    if (Ticks >= TicksPerDay) {
        if (Result.dtdays >= CSLastDay) {
            // On the last representable day, the time is clamped to that day's final tick instead
            // of moving past the range.
            Ticks = TicksPerDay - 1;
        } else {
            Ticks -= TicksPerDay;
            ++Result.dtdays;
        }
    }
    Result.dttime = static_cast<CS_INT>(Ticks);
    return Result;
}

// ---- Managers ------------------------------------------------------------------------

void TCSColumnDataManager::FillColumn(int I, const CS_DATAFMT& DataFmt) {
    TCSColumnData* Column = Items(I);
    Column->MaxLength = DataFmt.maxlength;
    Column->DataType = DataFmt.datatype;
    // strnlen is bounded by the array size, so a name that fills the array without a zero byte is
    // still read safely.
    Column->Name = std::string(DataFmt.name, strnlen(DataFmt.name, sizeof(DataFmt.name)))
                       .substr(0, TCSColumnData::MaxNameLength);
    // This is kept exactly as reported, so it can differ from Name's length after the cut to 30
    // characters.
    Column->NameLen = DataFmt.namelen;
    Column->Scale = DataFmt.scale;
    Column->Precision = DataFmt.precision;
    Column->Format = DataFmt.format;
    Column->UserType = DataFmt.usertype;
    Column->Status = DataFmt.status;
}

void TCSRecordDataManager::FreeBuffers() {
    for (auto& Item : FItems) Item->FreeBuffers();
    // Clearing the list destroys the holders. Each holder's destructor then calls FreeBuffers
    // again, which finds nothing left to free.
    FItems.clear();
}

void TCSRecordDataManager::FreeBindBuffers() {
    for (auto& Item : FItems) Item->FreeBindBuffer();
}

void TCSRecordDataManager::ReadBindTexts() {
    // Call this before FreeBindBuffers, because afterwards every BindText returns "".
    for (auto& Item : FItems) Item->ValueText = Item->BindText();
}

} // namespace tarnix
