// core/rowdata.h — holders for result columns and fetched values in Open
// Client form, and the owning lists of them that the query, bulk, grid and
// data-set components share.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "openclient/cspublic.h"
#include "rtl/object.h"
#include "rtl/types.h"

namespace tarnix {

// One result column as Client-Library described it.
struct TCSColumnData {
    static constexpr std::size_t MaxNameLength = 30;

    std::string Name;          // at most 30 characters
    CS_INT NameLen = 0;        // as Client-Library reported it
    CS_INT MaxLength = 0;
    CS_INT Scale = 0;
    CS_INT Precision = 0;
    CS_INT DataType = 0;
    CS_INT Format = 0;
    CS_INT UserType = 0;
    CS_INT Status = 0;
    bool CharColumn = false;   // set by the bulk copy when it describes a table
};

// One value holder that Client-Library binds to. Owns its bind buffer, its
// raw value, its IO descriptor and its owned object.
class TCSRecordData {
public:
    TCSRecordData() = default;
    ~TCSRecordData();
    TCSRecordData(const TCSRecordData&) = delete;
    TCSRecordData& operator=(const TCSRecordData&) = delete;

    // The text or image descriptor, made zero-filled on first request.
    CS_IODESC* IODesc();
    bool HasIODesc() const { return FIODesc != nullptr; }

    CS_SMALLINT Indicator = 0;
    std::string ValueText;
    CS_INT DataLength = 0;     // bytes in the raw value

    // The buffer handed to ct_bind: Size bytes, zero-filled; BufferSize() is Size - 1.
    char* AllocBindBuffer(CS_INT Size);
    char* BindBuffer() const { return FBindBuffer; }
    CS_INT BufferSize() const { return FBufferSize; }
    void FreeBindBuffer();
    // The bind buffer's text ("" when there is no buffer: an unbound column).
    std::string BindText() const;

    // The raw value: Size bytes, zero-filled.
    void* AllocRawValue(CS_INT Size);
    void* RawValue() const { return FRawValue; }
    void FreeRawValue();

    rtl::TObject* OwnedObject() const { return FOwnedObject.get(); }
    void SetOwnedObject(rtl::TObject* Value);   // takes ownership, frees the old one

    // Frees the bind buffer, the raw value and the owned object.
    void FreeBuffers();

    // Typed readers of the raw value (a missing value reads as zero).
    bool AsBoolean() const;
    rtl::Byte AsByte() const;
    rtl::SmallInt AsSmallint() const;
    rtl::Integer AsInteger() const;
    double AsReal() const;
    double AsFloat() const;
    rtl::TDateTime AsDateTime() const;
    rtl::TDateTime AsSmallDateTime() const;
    // A new block of N bytes holding a copy of the raw value; free it with std::free.
    void* CopyValue(CS_INT N) const;

private:
    template <class T> T Read() const;

    CS_IODESC* FIODesc = nullptr;
    char* FBindBuffer = nullptr;
    CS_INT FBufferSize = 0;
    void* FRawValue = nullptr;
    CS_INT FRawSize = 0;
    std::unique_ptr<rtl::TObject> FOwnedObject;
};

// One column of a compute row: the aggregate operator and the select-list column.
struct TCSComputeColumnData {
    CS_INT Operator = 0;
    CS_INT ColumnId = 0;
};

CS_DATETIME DateTimeToCSDateTime(rtl::TDateTime Value);
rtl::TDateTime CSDateTimeToDateTime(const CS_DATETIME& Value);
rtl::TDateTime CSDateTime4ToDateTime(const CS_DATETIME4& Value);

// An owning list of items of one holder class.
template <class T>
class TCSDataManager {
public:
    explicit TCSDataManager(int Count = 0) { Grow(Count); }
    virtual ~TCSDataManager() = default;
    TCSDataManager(const TCSDataManager&) = delete;
    TCSDataManager& operator=(const TCSDataManager&) = delete;

    T* Items(int I) const { return FItems.at(static_cast<std::size_t>(I)).get(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    void Grow(int N) {
        for (int I = 0; I < N; ++I) FItems.push_back(std::make_unique<T>());
    }
    void Clear() { FItems.clear(); }

protected:
    std::vector<std::unique_ptr<T>> FItems;
};

class TCSColumnDataManager : public TCSDataManager<TCSColumnData> {
public:
    using TCSDataManager::TCSDataManager;
    // Copies a column description into item I (the name cut to 30 characters).
    void FillColumn(int I, const CS_DATAFMT& DataFmt);
};

class TCSRecordDataManager : public TCSDataManager<TCSRecordData> {
public:
    using TCSDataManager::TCSDataManager;
    ~TCSRecordDataManager() override { FreeBuffers(); }
    // Frees every holder's buffers and owned object, then every holder.
    void FreeBuffers();
    // Frees only the bind buffers, keeping the holders.
    void FreeBindBuffers();
    // Every holder's value text := its bind buffer's text ("" when unbound).
    void ReadBindTexts();
};

class TCSComputeColumnDataManager : public TCSDataManager<TCSComputeColumnData> {
public:
    using TCSDataManager::TCSDataManager;
};

} // namespace tarnix
