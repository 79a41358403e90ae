// dataset/memdataset_files.cpp — save files and streams of the in-memory data set.
//
// Format 0 (records): "Vorantexil0" NUL, int32 N, int64 N * RecordSize, int32
// RecordSize, the records, int32 blob count B, and when B > 0 int32 L and the blob
// block of L bytes. Format 1: "Vorantexil1" NUL, int32 D, D field definitions of 43
// bytes (int32 type ordinal, 31-byte NUL-terminated name, int32 precision, int32
// size), then a format-0 block. All integers little-endian.
//
// A block is read and checked whole before the data set changes: a damaged, foreign
// or wrongly keyed file is refused with "Source is not valid" and loses nothing.
#include <cstring>

#include "core/exceptions.h"
#include "core/exportfile.h"
#include "core/texts.h"
#include "dataset/dstexts.h"
#include "dataset/memdataset.h"
#include "db/fields.h"

namespace tarnix {

using namespace rtl;
using namespace db;

namespace {

// Twelve bytes is each marker string with its terminating NUL, so the marker write and the marker
// check both cover the whole string.
constexpr int MarkerSize = 12;
// One stored definition is 4 bytes of type ordinal, 31 name bytes, 4 bytes of precision and 4 of
// size: 4 + 31 + 4 + 4 = 43.
constexpr int DefSize = 43;
constexpr int NameSize = 31;

// Writes the raw 4 bytes of V as they lie in memory, with no conversion.
void PutInt(TStream* S, Integer V) { S->WriteBuffer(&V, 4); }
void PutInt64(TStream* S, Int64 V) { S->WriteBuffer(&V, 8); }

// Reads what is left of a stream, never past its end.
class TReader {
public:
    // FLeft is fixed here from the stream's size and position, so every later read is bounded by
    // what remained when the reader was made.
    explicit TReader(TStream* S) : FStream(S), FLeft(S->Size() - S->Position()) {}
    Int64 Left() const { return FLeft; }
    // A negative count or one beyond FLeft fails without touching the stream; only counts that fit
    // are read, so the stream is never read past its end.
    bool Bytes(void* Buffer, Int64 Count) {
        if (Count < 0 || Count > FLeft) return false;
        if (Count > 0) FStream->ReadBuffer(Buffer, Count);
        FLeft -= Count;
        return true;
    }
    bool Int(Integer& V) { return Bytes(&V, 4); }
    bool Int64V(Int64& V) { return Bytes(&V, 8); }
    // strnlen caps the length at 12, so a marker with no NUL is still compared safely and simply
    // fails to match.
    bool Marker(const char* Expect) {
        char M[MarkerSize];
        if (!Bytes(M, MarkerSize)) return false;
        return std::string(M, strnlen(M, MarkerSize)) == Expect;
    }

private:
    TStream* FStream;
    Int64 FLeft;
};

} // namespace

struct TCTBaseMemDataSet::TDataBlock {
    Integer Count = 0;
    Integer RecordSize = 0;
    std::string Records;
    std::unique_ptr<TCTLibBlobList> Blobs;
};

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void TCTBaseMemDataSet::SaveDataToStream(TStream* Stream, bool Append) {
    // Without Append the stream is truncated first; SaveToStream passes true so the definitions it
    // wrote ahead of this block are kept.
    if (!Append) {
        Stream->SetSize(0);
        Stream->SetPosition(0);
    }
    Stream->WriteBuffer(MarkerData, MarkerSize);
    PutInt(Stream, FRecordCount);
    PutInt64(Stream, static_cast<Int64>(FRecordCount) * FRecordSize);
    PutInt(Stream, FRecordSize);
    std::string Record(static_cast<std::size_t>(FRecordSize), '\0');
    for (int I = 0; I < FRecordCount; ++I) {
        FRecords->ReadRecord(Record.data(), I);
        std::memset(Record.data(), 0, 4);   // the id lives in the list, not in the record
        Stream->WriteBuffer(Record.data(), FRecordSize);
    }
    // The blob count is written even when it is zero, but the length and the block follow only for
    // a non-empty list.
    PutInt(Stream, FBlobList->Count());
    if (FBlobList->Count() > 0) {
        TMemoryStream Block;
        FBlobList->SaveToStream(&Block);
        PutInt(Stream, static_cast<Integer>(Block.Size()));
        Stream->WriteBuffer(Block.Memory(), Block.Size());
    }
    // Rewinds to the very start of the stream, even in append mode, so a caller can read the
    // result back at once.
    Stream->SetPosition(0);
    if (Active() && State() == dsBrowse) Refresh();
}

void TCTBaseMemDataSet::WriteFieldDefs(TStream* Stream) {
    for (int I = 0; I < FieldDefs()->Count(); ++I) {
        TFieldDef* D = FieldDefs()->Items(I);
        char Name[NameSize] = {};
        // SaveToStream has already refused names longer than 30 bytes, so at least one zero byte
        // from the initialiser stays as the terminator.
        std::memcpy(Name, D->Name().data(), D->Name().size());
        PutInt(Stream, static_cast<Integer>(D->DataType()));
        Stream->WriteBuffer(Name, NameSize);
        PutInt(Stream, D->Precision());
        PutInt(Stream, D->Size());
    }
}

void TCTBaseMemDataSet::SaveToStream(TStream* Stream) {
    // A name that does not fit its 31 bytes would come back as another name.
    for (int I = 0; I < FieldDefs()->Count(); ++I)
        if (FieldDefs()->Items(I)->Name().size() > NameSize - 1)
            RaiseCTNotSupportedException(Format(SFieldNameTooLong, {FieldDefs()->Items(I)->Name()}), this);
    Stream->SetSize(0);
    Stream->SetPosition(0);
    Stream->WriteBuffer(MarkerDefs, MarkerSize);
    PutInt(Stream, FieldDefs()->Count());
    WriteFieldDefs(Stream);
    SaveDataToStream(Stream, true);
    Stream->SetPosition(0);
}

std::string TCTBaseMemDataSet::ResolveFileName(const std::string& FileName) const {
    // An explicit argument wins over FFileName; when both are empty the call raises before
    // anything is read or written.
    std::string Name = FileName.empty() ? FFileName : FileName;
    if (Name.empty()) RaiseCTFileException(SNoFileName, this);
    return Name;
}

void TCTBaseMemDataSet::WriteFileEncoded(const std::string& FileName, TMemoryStream* Stream) {
    // Encoding changes the bytes inside Stream itself, so the buffer cannot be reused as plain
    // data after this call.
    if (FFileOptions.UseEncode()) EncodeStream(FFileOptions.EncodeKey(), Stream);
    SaveBytesToFile(FileName, Stream->Memory(), static_cast<std::size_t>(Stream->Size()));
}

void TCTBaseMemDataSet::SaveDataToFile(const std::string& FileName) {
    // The name is resolved before CheckActive, so a missing file name is reported ahead of an
    // inactive data set.
    std::string Name = ResolveFileName(FileName);
    CheckActive();
    TMemoryStream Stream;
    SaveDataToStream(&Stream);
    WriteFileEncoded(Name, &Stream);
}

void TCTBaseMemDataSet::SaveToFile(const std::string& FileName) {
    std::string Name = ResolveFileName(FileName);
    CheckActive();
    TMemoryStream Stream;
    SaveToStream(&Stream);
    WriteFileEncoded(Name, &Stream);
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

bool TCTBaseMemDataSet::ReadDataBlock(TStream* Stream, int ExpectedRecordSize, TDataBlock& Block) {
    // Everything goes into Block and nothing touches the data set, so a false return leaves the
    // current records as they were.
    TReader R(Stream);
    Int64 DataLength = 0;
    if (!R.Marker(MarkerData) || !R.Int(Block.Count) || !R.Int64V(DataLength) || !R.Int(Block.RecordSize))
        return false;
    if (Block.Count < 0 || Block.RecordSize < 4 || Block.RecordSize > MaxRecordSize) return false;
    if (ExpectedRecordSize >= 0 && Block.RecordSize != ExpectedRecordSize) return false;
    // The length must equal the count times the record size and fit in what is left: 3 records of
    // 20 bytes need exactly 60, with at least 60 bytes remaining.
    if (DataLength != static_cast<Int64>(Block.Count) * Block.RecordSize || DataLength > R.Left()) return false;
    Block.Records.resize(static_cast<std::size_t>(DataLength));
    if (!R.Bytes(Block.Records.data(), DataLength)) return false;
    // No blob section is read for zero records, and Blobs stays null, which InstallDataBlock
    // treats as having no blob list to take over.
    if (Block.Count == 0) return true;   // an empty block carries nothing more
    Integer BlobCount = 0;
    if (!R.Int(BlobCount) || BlobCount < 0) return false;
    Block.Blobs = std::make_unique<TCTLibBlobList>();
    if (BlobCount == 0) return true;
    Integer Length = 0;
    // A length under 4 or beyond the remaining bytes is refused before any memory is sized for it.
    if (!R.Int(Length) || Length < 4 || Length > R.Left()) return false;
    TMemoryStream Data;
    Data.SetSize(Length);
    if (!R.Bytes(Data.Memory(), Length)) return false;
    return Block.Blobs->LoadFromStream(&Data, BlobCount);
}

void TCTBaseMemDataSet::InstallDataBlock(TDataBlock& Block) {
    // Controls stay disabled for the whole swap and are re-enabled on both the exception path and
    // the normal path.
    DisableControls();
    try {
        EmptyTable();
        FRecordSize = Block.RecordSize;
        FRecords->SetRecordSize(FRecordSize);
        FRecords->SetGrowBy(FRecordSize);
        // The store is sized to the raw bytes and filled by one copy; the Add calls then register
        // each record and Renumber gives them their ids.
        FRecords->Store()->SetSize(static_cast<Int64>(Block.Records.size()));
        if (!Block.Records.empty()) std::memcpy(FRecords->Store()->Memory(), Block.Records.data(), Block.Records.size());
        for (Integer I = 0; I < Block.Count; ++I) FRecords->Add();
        FRecords->Renumber();
        FRecordCount = Block.Count;
        // The ids run from 1, so 5 loaded records make the next id 6.
        FNextId = Block.Count + 1;
        // The loaded blob list is swapped in rather than copied, and the old list moves into Block
        // and is freed with it.
        if (Block.Count > 0 && Block.Blobs) FBlobList.swap(Block.Blobs);
    } catch (...) {
        EnableControls();
        throw;
    }
    if (Active()) {
        CursorPosChanged();
        First();
    }
    EnableControls();
}

void TCTBaseMemDataSet::LoadDataFromStream(TStream* Stream) {
    // Expected stays -1 (any record size) only when the set is inactive and has no definitions.
    int Expected = -1;
    if (Active())
        Expected = FRecordSize;
    else if (FieldDefs()->Count() > 0 && (Expected = RecordSizeOfDefs(FieldDefs())) < 0)
        RaiseCTNotValidException(SSourceNotValid, this);
    TDataBlock Block;
    if (!ReadDataBlock(Stream, Expected, Block)) RaiseCTNotValidException(SSourceNotValid, this);
    InstallDataBlock(Block);
}

void TCTBaseMemDataSet::LoadFromStream(TStream* Stream) {
    // An empty stream is a silent no-op here, while LoadDataFromStream raises on one because its
    // marker read fails.
    if (Stream->Size() == 0) return;
    Stream->SetPosition(0);
    TReader R(Stream);
    Integer Count = 0;
    // Capping Count at the remaining bytes divided by 43 lets the unchecked reads below always
    // succeed: 100 bytes left allow at most 2 definitions.
    if (!R.Marker(MarkerDefs) || !R.Int(Count) || Count < 0 || Count > R.Left() / DefSize)
        RaiseCTNotValidException(SSourceNotValid, this);
    TFieldDefs Defs(nullptr);
    for (Integer I = 0; I < Count; ++I) {
        Integer Type = 0, Precision = 0, Size = 0;
        char Name[NameSize];
        R.Int(Type);
        R.Bytes(Name, NameSize);
        R.Int(Precision);
        R.Int(Size);
        const std::size_t Len = strnlen(Name, NameSize);
        // A length of 31 means no NUL within the name bytes; empty and duplicate names are refused
        // as well.
        if (!IsValidFieldType(Type) || Len == 0 || Len == NameSize || Precision < 0 || Size < 0 ||
            RecordDataSize(static_cast<TFieldType>(Type), Size) < 0 || Defs.IndexOf(std::string(Name, Len)) >= 0)
            RaiseCTNotValidException(SSourceNotValid, this);
        TFieldDef* D = Defs.AddFieldDef();
        D->SetName(std::string(Name, Len));
        D->SetDataType(static_cast<TFieldType>(Type));
        D->SetPrecision(Precision);
        D->SetSize(Size);
    }
    // Every definition must make its field (a size its type refuses raises there), or the
    // data set would be left half changed.
    for (int I = 0; I < Defs.Count(); ++I) {
        try {
            // The field is built only to test the definition and is freed at once.
            std::unique_ptr<TField> Field(Defs.Items(I)->CreateField(nullptr));
        } catch (const Exception&) {
            RaiseCTNotValidException(SSourceNotValid, this);
        }
    }
    // An open data set keeps its fields: the file must describe the same columns.
    if (Active()) {
        bool Same = Defs.Count() == FieldDefs()->Count();
        for (int I = 0; Same && I < Defs.Count(); ++I) {
            TFieldDef* A = Defs.Items(I);
            TFieldDef* B = FieldDefs()->Items(I);
            // Names compare without regard to case, and precision is not compared.
            Same = AnsiSameText(A->Name(), B->Name()) && A->DataType() == B->DataType() && A->Size() == B->Size();
        }
        if (!Same) RaiseCTNotValidException(SSourceNotValid, this);
    }
    const int RecordSize = RecordSizeOfDefs(&Defs);
    TDataBlock Block;
    if (RecordSize < 0 || !ReadDataBlock(Stream, RecordSize, Block)) RaiseCTNotValidException(SSourceNotValid, this);
    // Fields are rebuilt only after the data block has passed its checks, so a bad file leaves the
    // old fields in place.
    if (!Active()) {
        DestroyFields();
        FieldDefs()->Assign(&Defs);
        CreateFields();
        BindFields(true);
        ComputeRecordLayout();
    }
    InstallDataBlock(Block);
}

std::unique_ptr<TMemoryStream> TCTBaseMemDataSet::ReadFileDecoded(const std::string& FileName) {
    auto Stream = std::make_unique<TMemoryStream>();
    Stream->LoadFromFile(FileName);
    if (FFileOptions.UseEncode()) {
        const Int64 Encoded = Stream->Size();
        DecodeStream(FFileOptions.EncodeKey(), Stream.get());
        // Only the decoded bytes are the block: the encoded tail is not read as data.
        Stream->SetSize(Encoded / 2);
    }
    Stream->SetPosition(0);
    return Stream;
}

void TCTBaseMemDataSet::LoadDataFromFile(const std::string& FileName) {
    // BeforeFileOpen fires before the name is resolved; AfterFileOpen is reached only when loading
    // succeeds.
    if (BeforeFileOpen) BeforeFileOpen(this);
    std::string Name = ResolveFileName(FileName);
    auto Stream = ReadFileDecoded(Name);
    LoadDataFromStream(Stream.get());
    if (Active()) First();
    if (AfterFileOpen) AfterFileOpen(this);
}

// Unlike LoadDataFromFile, this path fires neither file event.
void TCTBaseMemDataSet::LoadFromFile(const std::string& FileName) {
    std::string Name = ResolveFileName(FileName);
    auto Stream = ReadFileDecoded(Name);
    LoadFromStream(Stream.get());
}

void TCTBaseMemDataSet::LoadDataFromString(const std::string& S) {
    TMemoryStream Stream;
    // An empty string gives an empty stream, which fails the marker check and raises "Source is
    // not valid"; LoadFromString instead returns without change.
    if (!S.empty()) Stream.WriteBuffer(S.data(), static_cast<Int64>(S.size()));
    Stream.SetPosition(0);
    LoadDataFromStream(&Stream);
}

void TCTBaseMemDataSet::LoadFromString(const std::string& S) {
    TMemoryStream Stream;
    if (!S.empty()) Stream.WriteBuffer(S.data(), static_cast<Int64>(S.size()));
    Stream.SetPosition(0);
    LoadFromStream(&Stream);
}

} // namespace tarnix
