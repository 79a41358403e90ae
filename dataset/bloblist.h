// dataset/bloblist.h — the blob list of the in-memory data sets (values of blob
// fields kept beside the fixed-size records).
#pragma once
#include <map>
#include <memory>
#include <utility>

#include "rtl/classes.h"
#include "rtl/streams.h"

namespace tarnix {

// One value, addressed by (Key1 = the blob key stored in the record, Key2 = the field number).
class TCTLibBlobListItem : public rtl::TCollectionItem {
public:
    explicit TCTLibBlobListItem(rtl::TCollection* Collection);

    rtl::Integer Key1() const { return FKey1; }
    rtl::Integer Key2() const { return FKey2; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    rtl::TMemoryStream* Stream() const { return FStream.get(); }

private:
    friend class TCTLibBlobList;
    rtl::Integer FKey1 = -1;
    rtl::Integer FKey2 = -1;
    bool FModified = false;
    std::unique_ptr<rtl::TMemoryStream> FStream;
};

class TCTLibBlobList : public rtl::TCollection {
public:
    TCTLibBlobList();

    TCTLibBlobListItem* Items(rtl::Integer Index) const;
    // A new entry for FieldNo with a copy of Source (whole, from its start), or empty; returns its key.
    rtl::Integer AddBlob(rtl::TStream* Source, rtl::Integer FieldNo);
    // LastKey + 1, raised further past every key in use.
    rtl::Integer NextKey();
    rtl::TMemoryStream* GetBlobStream(rtl::Integer Key1, rtl::Integer Key2) const;   // nil when absent
    TCTLibBlobListItem* FindBlob(rtl::Integer Key1, rtl::Integer Key2) const;
    // Replaces the content (from Source's start) and marks the entry modified.
    void SetBlobStream(rtl::Integer Key1, rtl::Integer Key2, rtl::TStream* Source);
    void SetModified(rtl::Integer Key1, rtl::Integer Key2, bool Value);
    bool IsModified(rtl::Integer Key1, rtl::Integer Key2) const;
    void SetAllModified(bool Value);
    void DeleteBlob(rtl::Integer Key1, rtl::Integer Key2);
    rtl::Integer IndexOfKeys(rtl::Integer Key1, rtl::Integer Key2) const;
    void ResetKeys() { FLastKey = 0; }
    void ClearBlobs();
    rtl::Integer LastKey() const { return FLastKey; }

    // Per entry: int32 length, int32 Key2, int32 Key1, the bytes; then int32 LastKey.
    // The target is emptied first and rewound at the end.
    void SaveToStream(rtl::TMemoryStream* Stream) const;
    // Reads a block written by SaveToStream (the whole of Stream). Returns false, with
    // the list untouched, when the block is damaged or holds other than Expected entries.
    bool LoadFromStream(rtl::TStream* Stream, rtl::Integer Expected);

protected:
    void Notify(rtl::TCollectionItem* Item, rtl::TCollectionNotification Action) override;

private:
    TCTLibBlobListItem* NewItem(rtl::Integer Key1, rtl::Integer Key2);
    void Unindex(TCTLibBlobListItem* Item);

    rtl::Integer FLastKey = 0;
    std::map<std::pair<rtl::Integer, rtl::Integer>, TCTLibBlobListItem*> FIndex;
    std::map<rtl::Integer, rtl::Integer> FKeyUse;   // Key1 -> entries using it
};

} // namespace tarnix
