// dataset/tests/savefile_test.cpp — save files and streams of the in-memory data set.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/exceptions.h"
#include "core/exportfile.h"
#include "core/texts.h"
#include "dataset/auditdataset.h"
#include "dataset/memdataset.h"
#include "dataset/tests/memtest.h"
#include "db/bcd.h"

using namespace tarnix;
using namespace db;
using namespace dstest;
using rtl::Variant;
namespace fs = std::filesystem;

namespace {

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the directory after the fixture object's address gives each test instance its own
        // folder under the system temp path, and TearDown removes the whole tree afterwards.
        Dir = fs::temp_directory_path() / ("tarnix_save_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string Path(const char* Name) const { return (Dir / Name).string(); }
    // Reads the whole file as raw bytes; a missing file gives an empty string because the stream
    // simply fails.
    static std::string Read(const std::string& File) {
        std::ifstream In(File, std::ios::binary);
        std::stringstream S;
        S << In.rdbuf();
        return S.str();
    }
    static void Write(const std::string& File, const std::string& Data) {
        std::ofstream Out(File, std::ios::binary);
        Out << Data;
    }
    fs::path Dir;
};

// Copies Size bytes starting at Memory, whatever the stream's current Position is.
std::string Bytes(rtl::TMemoryStream& S) { return std::string(static_cast<const char*>(S.Memory()), S.Size()); }

// Reads a value of T from the byte string at Offset in host byte order; memcpy avoids an unaligned
// read. Offset plus sizeof(T) must lie inside S, because nothing checks it.
template <typename T>
T At(const std::string& S, std::size_t Offset) {
    T V;
    std::memcpy(&V, S.data() + Offset, sizeof V);
    return V;
}

// Overwrites sizeof(T) bytes at Offset in place; it never grows the string, so the offset must
// already lie inside it.
template <typename T>
void Put(std::string& S, std::size_t Offset, T V) {
    std::memcpy(S.data() + Offset, &V, sizeof V);
}

// One field of every type the store and the field layer both hold.
struct TypeCase { const char* name; TFieldType type; int size; const char* value; };
// The size column is passed straight to FieldDefs()->Add and is 0 where the type's size is fixed.
// Rows with an empty value, and the blob row, get their values in MakeAllTypes' switch instead. As
// a C string, the blob literal would stop at its NUL byte.
const TypeCase kTypes[] = {
    {"S", ftString, 10, "text"},          {"SI", ftSmallint, 0, "-1234"},    {"I", ftInteger, 0, "2147483647"},
    {"W", ftWord, 0, "65535"},            {"B", ftBoolean, 0, "True"},       {"F", ftFloat, 0, "3.25"},
    {"C", ftCurrency, 0, "12.5"},         {"BC", ftBCD, 4, "-98765.4321"},   {"D", ftDate, 0, ""},
    {"T", ftTime, 0, ""},                 {"DT", ftDateTime, 0, ""},         {"BY", ftBytes, 4, "ab\x01z"},
    {"VB", ftVarBytes, 8, "var"},         {"AI", ftAutoInc, 0, "7"},         {"BL", ftBlob, 0, "blob\x00value"},
    {"M", ftMemo, 0, "a memo"},           {"G", ftGraphic, 0, "GIF89a"},     {"FM", ftFmtMemo, 0, "{\\rtf1}"},
    {"L", ftLargeint, 0, "-9000000000"},  {"NS", ftDataSet, 0, ""},
};

std::unique_ptr<TCTCustomMemDataSet> MakeAllTypes() {
    auto DS = std::make_unique<TCTCustomMemDataSet>(nullptr);
    DS->SetName("All");
    for (const TypeCase& C : kTypes) DS->FieldDefs()->Add(C.name, C.type, C.size);
    // The BC definition gets precision 18 before Open, and the round-trip test checks that a
    // loaded file brings it back.
    DS->FieldDefs()->Find("BC")->SetPrecision(18);
    DS->Open();
    // A record with a value in every field, and one that is null throughout.
    DS->Append();
    for (const TypeCase& C : kTypes) {
        TField* F = DS->FieldByName(C.name);
        switch (C.type) {
        case ftDate: F->SetAsDateTime(rtl::EncodeDate(2024, 2, 29)); break;
        case ftTime: F->SetAsDateTime(rtl::EncodeTime(23, 59, 58, 0)); break;
        case ftDateTime: F->SetAsDateTime(rtl::EncodeDate(1999, 12, 31) + rtl::EncodeTime(12, 0, 1, 0)); break;
        // The explicit length 10 keeps the embedded NUL, which the kTypes literal would lose.
        case ftBlob: F->SetAsString(std::string("blob\0value", 10)); break;
        case ftDataSet: {
            rtl::TMemoryStream Nested;
            // The 18 is the length of the literal, so the nested field holds exactly those bytes
            // with no terminator.
            Nested.WriteBuffer("nested save stream", 18);
            DS->SetBlobFromStream(F, &Nested);
            break;
        }
        default: F->SetAsString(C.value); break;
        }
    }
    DS->Post();
    DS->Append();
    DS->Post();
    return DS;
}

// What the records hold, field by field (the nested field by its blob value).
std::vector<std::string> Values(TCTBaseMemDataSet* DS) {
    std::vector<std::string> Result;
    DS->First();
    while (!DS->Eof()) {
        for (TField* F : *DS->Fields()) {
            if (F->DataType() == ftDataSet) {
                rtl::TMemoryStream* S = DS->GetBlobStream(F);
                Result.push_back(F->FieldName() + "=" + (S ? Bytes(*S) : std::string("<none>")));
            } else {
                Result.push_back(F->FieldName() + "=" + (F->IsNull() ? std::string("<null>") : F->AsString()));
            }
        }
        DS->Next();
    }
    return Result;
}

} // namespace

TEST_F(SaveFileTest, AnEmptyDataSetWritesA32ByteBlock) {
    auto DS = MakePeople(false);
    rtl::TMemoryStream S;
    DS->SaveDataToStream(&S);
    const std::string B = Bytes(S);
    // An empty format-0 block is 32 bytes: a 12-byte marker, int32 record count, int64 data
    // length, int32 record size and int32 blob count.
    ASSERT_EQ(B.size(), 32u);
    EXPECT_EQ(std::string(B.data(), 12), std::string("Vorantexil0\0", 12));
    EXPECT_EQ(At<int32_t>(B, 12), 0);
    EXPECT_EQ(At<int64_t>(B, 16), 0);
    EXPECT_EQ(At<int32_t>(B, 24), DS->RecordSize());
    EXPECT_EQ(At<int32_t>(B, 28), 0);
    DS->SaveToFile(Path("people.dat"));
    // A full file is a 16-byte format-1 header (marker and definition count), then one 43-byte
    // entry for each of the 3 fields, then the 32-byte records block.
    EXPECT_EQ(fs::file_size(Path("people.dat")), 16u + 43u * 3u + 32u);
}

TEST_F(SaveFileTest, TheFormatOneHeaderDescribesTheFields) {
    auto DS = MakePeople();
    rtl::TMemoryStream S;
    DS->SaveToStream(&S);
    const std::string B = Bytes(S);
    EXPECT_EQ(std::string(B.data(), 12), std::string("Vorantexil1\0", 12));
    EXPECT_EQ(At<int32_t>(B, 12), 3);
    // Each 43-byte definition entry holds int32 type, a 31-byte NUL-padded name, int32 precision
    // and int32 size. The second entry (offset 16 + 43) is NAME, a string of size 20.
    EXPECT_EQ(At<int32_t>(B, 16 + 43), static_cast<int32_t>(ftString));
    EXPECT_EQ(std::string(B.data() + 16 + 43 + 4, 5), std::string("NAME\0", 5));
    EXPECT_EQ(At<int32_t>(B, 16 + 43 + 4 + 31 + 4), 20);
    // The records block starts right after the definitions: 16 + 43 * 3 = 145.
    const std::size_t Block = 16 + 43 * 3;
    EXPECT_EQ(std::string(B.data() + Block, 12), std::string("Vorantexil0\0", 12));
    EXPECT_EQ(At<int32_t>(B, Block + 12), 5);
    EXPECT_EQ(At<int64_t>(B, Block + 16), 5 * DS->RecordSize());
}

TEST_F(SaveFileTest, EveryFieldTypeSurvivesASaveAndALoad) {
    auto DS = MakeAllTypes();
    const std::vector<std::string> Expect = Values(DS.get());
    ASSERT_EQ(Expect.size(), 2 * std::size(kTypes));
    EXPECT_EQ(Expect[1], "SI=-1234");
    EXPECT_EQ(Expect[7], "BC=-98765.4321");
    struct Case { bool encode; const char* key; };
    // Three file-option cases are covered: plain, scrambled with a key, and scrambled with an
    // empty key. The loading set copies the options with Assign, so it reads the file the same way
    // it was written.
    for (const Case& C : {Case{false, ""}, Case{true, "k3y"}, Case{true, ""}}) {
        SCOPED_TRACE(C.key);
        DS->FileOptions()->SetUseEncode(C.encode);
        DS->FileOptions()->SetEncodeKey(C.key);
        DS->SaveToFile(Path("all.dat"));
        TCTCustomMemDataSet Back(nullptr);
        Back.FileOptions()->Assign(DS->FileOptions());
        // Because Back is closed, LoadFromFile also creates the field definitions from the file's
        // header. Open then builds the fields from them.
        Back.LoadFromFile(Path("all.dat"));   // into a closed data set: definitions and all
        Back.Open();
        EXPECT_EQ(Values(&Back), Expect);
        EXPECT_EQ(Back.FieldDefs()->Find("BC")->Precision(), 18);
        EXPECT_EQ(Back.NextRecordId(), 3);
    }
}

TEST_F(SaveFileTest, AScrambledFileHoldsTheEncodedBlock) {
    auto DS = MakePeople();
    DS->FileOptions()->SetUseEncode(true);
    DS->FileOptions()->SetEncodeKey("pw");
    DS->SaveDataToFile(Path("people.dat"));
    rtl::TMemoryStream Plain;
    DS->SaveDataToStream(&Plain);
    // The scrambled file holds exactly EncodeStr of the plain records block, using the same key.
    EXPECT_EQ(Read(Path("people.dat")), EncodeStr("pw", Bytes(Plain)));
    // Read without the scrambler, the marker does not match.
    auto Other = MakePeople(false);
    // Other holds one row whose ID is 42. After each refused load that row must still be there
    // unchanged.
    Other->AppendRecord({Variant(42)});
    try {
        Other->LoadDataFromFile(Path("people.dat"));
        FAIL();
    } catch (const ECTNotValidException& E) {
        // The message has the form "<data set name>: Source is not valid".
        EXPECT_STREQ(E.what(), "People: Source is not valid");
    }
    EXPECT_EQ(Rows(Other.get()), std::vector<std::string>{"42|<null>|<null>"});
    // With the wrong key: refused, and nothing loaded is lost.
    Other->FileOptions()->SetUseEncode(true);
    Other->FileOptions()->SetEncodeKey("px");
    // With a wrong key the decoded marker does not match, so the load is refused before any row is
    // replaced.
    EXPECT_THROW(Other->LoadDataFromFile(Path("people.dat")), ECTNotValidException);
    EXPECT_EQ(Rows(Other.get()), std::vector<std::string>{"42|<null>|<null>"});
    Other->FileOptions()->SetEncodeKey("pw");
    Other->LoadDataFromFile(Path("people.dat"));
    EXPECT_EQ(Rows(Other.get()), Rows(DS.get()));
}

TEST_F(SaveFileTest, LoadingRecordsIntoAnOpenDataSetRenumbersThemAndFiresTheFileEvents) {
    auto DS = MakePeople();
    DS->First();
    // Deleting the first of the five people leaves ID values 2 to 5. Loading them back assigns
    // record ids 1 to 4 again.
    DS->Delete();   // ids 2..5 remain
    DS->SetFileName(Path("people.dat"));
    DS->SaveDataToFile();
    auto Other = MakePeople(false);
    std::vector<std::string> Events;
    Other->BeforeFileOpen = [&](rtl::TObject*) { Events.push_back("before"); };
    Other->AfterFileOpen = [&](rtl::TObject*) { Events.push_back("after " + std::to_string(CurrentId(Other.get()))); };
    Other->LoadDataFromFile(Path("people.dat"));
    // BeforeFileOpen fires before any data is read. AfterFileOpen already sees the loaded rows,
    // because CurrentId reports 2, the ID value of the first surviving row.
    EXPECT_EQ(Events, (std::vector<std::string>{"before", "after 2"}));
    EXPECT_EQ(Rows(Other.get()), Rows(DS.get()));
    EXPECT_EQ(Other->GetRecordId(), 1);
    Other->Last();
    EXPECT_EQ(Other->GetRecordId(), 4);
    Other->AppendRecord({Variant(9)});
    // After the load the id counter continues from the last loaded record, 4, so the next append
    // gets 5.
    EXPECT_EQ(Other->GetRecordId(), 5);
}

TEST_F(SaveFileTest, AFileOfTheOtherFormatIsRefused) {
    auto DS = MakePeople();
    rtl::TMemoryStream Data, Defs;
    DS->SaveDataToStream(&Data);
    DS->SaveToStream(&Defs);
    auto Other = MakePeople(false);
    Other->AppendRecord({Variant(1)});
    // LoadFromStream expects the format-1 marker and LoadDataFromStream expects the format-0
    // marker, so each refuses the other's stream.
    EXPECT_THROW(Other->LoadFromStream(&Data), ECTNotValidException);
    // SaveToStream leaves the position at the end, so the stream is rewound before it is read.
    Defs.SetPosition(0);
    EXPECT_THROW(Other->LoadDataFromStream(&Defs), ECTNotValidException);
    EXPECT_EQ(Other->RecordCount(), 1);
    rtl::TMemoryStream Empty;
    // A zero-length stream is not an error: it is ignored, unlike a stream that holds a wrong
    // marker.
    Other->LoadFromStream(&Empty);   // an empty stream changes nothing
    EXPECT_EQ(Other->RecordCount(), 1);
}

TEST_F(SaveFileTest, ATruncatedFileIsRefusedAndLosesNothing) {
    auto DS = MakeAllTypes();
    rtl::TMemoryStream Whole;
    DS->SaveToStream(&Whole);
    const std::string Full = Bytes(Whole);
    auto Target = MakePeople();
    const std::vector<std::string> Before = Rows(Target.get());
    TCTCustomMemDataSet Closed(nullptr);
    // Every prefix from 1 byte to one short of the whole file must be refused, both by a closed
    // set and by an open one. The loop does two loads per byte of the file.
    for (std::size_t Cut = 1; Cut < Full.size(); ++Cut) {
        SCOPED_TRACE(Cut);
        Write(Path("cut.dat"), Full.substr(0, Cut));
        EXPECT_THROW(Closed.LoadFromFile(Path("cut.dat")), ECTNotValidException);
        EXPECT_THROW(Target->LoadFromFile(Path("cut.dat")), ECTNotValidException);
    }
    EXPECT_EQ(Rows(Target.get()), Before);
    // No failed load may leave partial definitions in the closed set.
    EXPECT_EQ(Closed.FieldDefs()->Count(), 0);
    // The records block alone, cut anywhere, likewise.
    rtl::TMemoryStream People;
    Target->SaveDataToStream(&People);
    const std::string Block = Bytes(People);
    for (std::size_t Cut = 1; Cut < Block.size(); ++Cut) {
        SCOPED_TRACE(Cut);
        // Records-only loads are cut the same way, byte by byte, from a block saved out of Target
        // itself.
        EXPECT_THROW(Target->LoadDataFromString(Block.substr(0, Cut)), ECTNotValidException);
    }
    EXPECT_EQ(Rows(Target.get()), Before);
}

TEST_F(SaveFileTest, DamagedHeadersAreRefused) {
    auto DS = MakeAllTypes();
    rtl::TMemoryStream S;
    DS->SaveToStream(&S);
    const std::string Good = Bytes(S);
    const int D = std::size(kTypes);
    // Block is the offset of the records block: the 16-byte header plus one 43-byte entry for each
    // of the 20 fields.
    const std::size_t Block = 16 + 43 * D;
    const int RecordSize = DS->RecordSize();
    struct Case { const char* what; std::function<void(std::string&)> damage; };
    const Case Cases[] = {
        {"negative definition count", [](std::string& B) { Put<int32_t>(B, 12, -1); }},
        {"more definitions than bytes", [](std::string& B) { Put<int32_t>(B, 12, 1000000); }},
        {"type ordinal past the last", [](std::string& B) { Put<int32_t>(B, 16, 38); }},
        {"type the store cannot hold", [](std::string& B) { Put<int32_t>(B, 16, static_cast<int32_t>(ftTimeStamp)); }},
        {"name without its NUL", [](std::string& B) { std::memset(B.data() + 20, 'x', 31); }},
        {"empty name", [](std::string& B) { B[20] = 0; }},
        {"two fields of one name", [](std::string& B) { std::memcpy(B.data() + 20 + 43, "S\0", 2); }},
        {"negative size", [](std::string& B) { Put<int32_t>(B, 16 + 4 + 31 + 4, -5); }},
        // The same four bytes in the record, but a size no var-bytes field takes: the
        // load used to fail while making the fields, with the definitions already taken.
        {"size its field refuses", [](std::string& B) {
             // The type of the third entry sits at 16 + 2 * 43, and its size sits 39 bytes further
             // on.
             Put<int32_t>(B, 16 + 2 * 43, static_cast<int32_t>(ftVarBytes));
             Put<int32_t>(B, 16 + 2 * 43 + 39, 0);
         }},
        {"negative record count", [=](std::string& B) { Put<int32_t>(B, Block + 12, -2); }},
        {"data length that is not N records", [=](std::string& B) { Put<int64_t>(B, Block + 16, 2 * RecordSize - 1); }},
        {"record size of other fields", [=](std::string& B) {
             // Changing the record size and the data length together keeps the data length a whole
             // number of records, so only the record-size check can reject it.
             Put<int32_t>(B, Block + 24, RecordSize + 1);
             Put<int64_t>(B, Block + 16, 2 * (RecordSize + 1));
         }},
        {"negative blob count", [=](std::string& B) { Put<int32_t>(B, Block + 28 + 2 * RecordSize, -1); }},
        {"blob count above the entries", [=](std::string& B) {
             Put<int32_t>(B, Block + 28 + 2 * RecordSize, At<int32_t>(B, Block + 28 + 2 * RecordSize) + 1);
         }},
        {"blob block longer than the file", [=](std::string& B) { Put<int32_t>(B, Block + 32 + 2 * RecordSize, 1 << 30); }},
        {"blob longer than its block", [=](std::string& B) { Put<int32_t>(B, Block + 36 + 2 * RecordSize, 1 << 20); }},
        {"wrong marker", [](std::string& B) { B[10] = '2'; }},
    };
    auto Target = MakePeople();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.what);
        std::string Bad = Good;
        C.damage(Bad);
        TCTCustomMemDataSet Closed(nullptr);
        // Each damaged copy is loaded into a fresh closed set, so nothing carries over from one
        // case to the next.
        EXPECT_THROW(Closed.LoadFromString(Bad), ECTNotValidException);
        EXPECT_EQ(Closed.FieldDefs()->Count(), 0);
    }
    TCTCustomMemDataSet Closed(nullptr);
    // The undamaged copy loads into a fresh closed set with all D definitions, so each refusal
    // above comes from its damage alone.
    Closed.LoadFromString(Good);
    EXPECT_EQ(Closed.FieldDefs()->Count(), D);
}

// Every size and count of the file set to 0, to 0x7fffffff and to one past the file's
// end. A field size of 0x7fffffff used to overflow the record layout's Size + 1.
TEST_F(SaveFileTest, SizesAndCountsAtTheirLimitsAreCheckedBeforeUse) {
    auto DS = MakeAllTypes();
    rtl::TMemoryStream S;
    DS->SaveToStream(&S);
    const std::string Good = Bytes(S);
    const std::size_t Block = 16 + 43 * std::size(kTypes);
    const std::size_t Records = Block + 28 + 2 * DS->RecordSize();
    // Which of the three values still make a sound file: 1 for 0, 2 for 0x7fffffff, 4 for
    // past the end.
    struct Field { const char* what; std::size_t at; bool wide; int harmless; };
    const Field Fields[] = {
        {"definition count", 12, false, 0},
        {"precision of the first field", 16 + 4 + 31, false, 7},   // a string field has none
        {"size of the first field", 16 + 4 + 31 + 4, false, 0},
        {"record count", Block + 12, false, 0},
        {"data length", Block + 16, true, 0},
        {"record size", Block + 24, false, 0},
        {"blob count", Records, false, 1},     // records without blobs; the rest is not read
        {"blob block length", Records + 4, false, 0},
        {"first blob's length", Records + 8, false, 0},
    };
    auto Target = MakePeople();
    const std::vector<std::string> Before = Rows(Target.get());
    for (const Field& F : Fields) {
        // The third value is one past the number of bytes in the file, so any length or count that
        // trusts it runs past the end.
        const int64_t Tries[3] = {0, 0x7fffffff, int64_t(Good.size()) + 1};
        for (int K = 0; K < 3; ++K) {
            const int64_t Value = Tries[K];
            SCOPED_TRACE(testing::Message() << F.what << " = " << Value);
            std::string Bad = Good;
            if (F.wide) Put<int64_t>(Bad, F.at, Value);
            else Put<int32_t>(Bad, F.at, static_cast<int32_t>(Value));
            TCTCustomMemDataSet Closed(nullptr);
            // When this try is marked harmless, the file must load completely and give all 20
            // definitions.
            if (F.harmless & (1 << K)) {
                Closed.LoadFromString(Bad);
                EXPECT_EQ(Closed.FieldDefs()->Count(), static_cast<int>(std::size(kTypes)));
                continue;
            }
            try {
                Closed.LoadFromString(Bad);
                ADD_FAILURE() << "loaded";
            } catch (const ECTNotValidException& E) {
                EXPECT_NE(std::string(E.what()).find("Source is not valid"), std::string::npos);
            }
            EXPECT_EQ(Closed.FieldDefs()->Count(), 0);
            // A refused file must also leave an open data set's rows as they were.
            EXPECT_THROW(Target->LoadFromString(Bad), ECTNotValidException);
            EXPECT_EQ(Rows(Target.get()), Before);
        }
    }
}

TEST_F(SaveFileTest, AnOpenDataSetTakesOnlyBlocksOfItsOwnLayout) {
    auto DS = MakeAllTypes();
    rtl::TMemoryStream Data, Defs;
    DS->SaveDataToStream(&Data);
    DS->SaveToStream(&Defs);
    auto People = MakePeople();
    EXPECT_THROW(People->LoadDataFromStream(&Data), ECTNotValidException);
    // A block written by the 20-field set is refused by the 3-field People set, whether it is
    // data-only or comes with definitions, and People keeps its 5 records.
    EXPECT_THROW(People->LoadFromStream(&Defs), ECTNotValidException);
    EXPECT_EQ(People->RecordCount(), 5);
    // The same layout under another field name is another layout too.
    TCTCustomMemDataSet Renamed(nullptr);
    Renamed.FieldDefs()->Add("ID", ftInteger);
    Renamed.FieldDefs()->Add("FIRST", ftString, 20);
    Renamed.FieldDefs()->Add("CITY", ftString, 12);
    Renamed.Open();
    rtl::TMemoryStream PeopleDefs;
    People->SaveToStream(&PeopleDefs);
    // The types and sizes match People, but the names differ, so the full file with definitions is
    // refused.
    EXPECT_THROW(Renamed.LoadFromStream(&PeopleDefs), ECTNotValidException);
    // Skipping the 16-byte header and the three 43-byte entries puts the stream at the records
    // block. Those records are accepted, because only the names differed.
    PeopleDefs.SetPosition(16 + 43 * 3);
    Renamed.LoadDataFromStream(&PeopleDefs);   // the records alone fit
    EXPECT_EQ(Renamed.RecordCount(), 5);
}

TEST_F(SaveFileTest, ABlockWithoutRecordsLeavesTheDataSetEmpty) {
    auto DS = MakePeople(false);
    rtl::TMemoryStream S;
    DS->SaveDataToStream(&S);
    std::string B = Bytes(S);
    // Announce blobs after zero records: they are not read.
    Put<int32_t>(B, 28, 1);
    B += std::string("\x10\0\0\0", 4) + std::string(16, 'x');
    auto Target = MakePeople();
    Target->LoadDataFromString(B);
    // Loading a block with no records replaces Target's five records, leaving it empty with no
    // blobs.
    EXPECT_EQ(Target->RecordCount(), 0);
    EXPECT_EQ(Target->BlobList()->Count(), 0);
}

TEST_F(SaveFileTest, FileNamesAndFailedWrites) {
    auto DS = MakePeople();
    try {
        // SaveToFile with no argument uses the FileName property. While that is empty, it raises a
        // file exception naming the data set.
        DS->SaveToFile();
        FAIL();
    } catch (const ECTFileException& E) {
        EXPECT_STREQ(E.what(), "People: No FileName specified");
    }
    EXPECT_THROW(DS->LoadDataFromFile(), ECTFileException);
    DS->SetFileName(Path("people.dat"));
    DS->SaveToFile();
    const std::string Saved = Read(Path("people.dat"));
    // A failed save raises and leaves the file as it was.
    DS->FieldDefs()->Items(1)->SetName("A_NAME_OF_MORE_THAN_THIRTY_CHARS");
    EXPECT_THROW(DS->SaveToFile(), ECTNotSupportedException);
    EXPECT_EQ(Read(Path("people.dat")), Saved);
    DS->FieldDefs()->Items(1)->SetName("NAME");
    fs::create_directories(Dir / "folder" / "inside");
    // The path names an existing directory, so the file cannot be created.
    EXPECT_THROW(DS->SaveToFile(Path("folder")), rtl::EFCreateError);
    EXPECT_THROW(DS->LoadFromFile(Path("missing.dat")), rtl::EFOpenError);
    EXPECT_EQ(DS->RecordCount(), 5);
    DS->Close();
    // Saving needs an open data set; once it is closed the save raises a database error.
    EXPECT_THROW(DS->SaveToFile(), rtl::EDatabaseError);   // only an open data set is saved
}

TEST_F(SaveFileTest, GetDataStreamCopiesTheStore) {
    auto DS = MakePeople();
    auto S = DS->GetDataStream();
    const std::string B = Bytes(*S);
    // The returned stream is already rewound to 0, so it can be read without setting the position.
    EXPECT_EQ(S->Position(), 0);
    EXPECT_EQ(std::string(B.data(), 12), std::string("Vorantexil0\0", 12));
    EXPECT_EQ(At<int32_t>(B, 12), 5);
    // The stream is the 12-byte marker and the int32 record count, followed by the record store's
    // bytes as they are.
    EXPECT_EQ(B.size(), 16u + static_cast<std::size_t>(DS->Records()->Store()->Size()));
}

TEST_F(SaveFileTest, ARefusedLoadKeepsTheChangeLog) {
    // An audit data set emptied its log before finding the file was foreign.
    auto DS = MakePeople<TCTAuditDataSet>();
    DS->Edit();
    DS->FieldByName("NAME")->SetAsString("Changed");
    DS->Post();
    const int Logged = DS->Delta()->RecordCount();
    ASSERT_GT(Logged, 0);
    // The file starts with a valid format-0 marker, so it gets past the marker check and fails
    // only on what follows it.
    Write(Path("foreign.dat"), "Vorantexil0\0 but nothing that follows fits");
    EXPECT_THROW(DS->LoadDataFromFile(Path("foreign.dat")), ECTNotValidException);
    // After the refused load, both the change log and the edited value are still there.
    EXPECT_EQ(DS->Delta()->RecordCount(), Logged);
    EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Changed");
}
