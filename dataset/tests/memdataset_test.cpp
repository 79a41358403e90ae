// dataset/tests/memdataset_test.cpp — the in-memory data set: layout, navigation,
// editing, bookmarks, filters, locate and lookup, options and copying.
#include "dataset/memdataset.h"

#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/texts.h"
#include "dataset/tests/memtest.h"
#include "db/datasource.h"
#include "rtl/typinfo.h"

using namespace tarnix;
using namespace db;
using namespace dstest;
using rtl::Variant;

// Tests two layers of the in-memory store: the record list, which hands each record a byte offset
// and an id and finds records by id, and the data set built on it, checked through its field
// layout, navigation, editing, bookmarks, filters, locate and lookup, calculated and lookup
// fields, options, copying and published properties. Most data-set tests start from MakePeople,
// five people opened and positioned on the first, and read results back through Rows, which
// restores the position, and CurrentId, which reads the ID field. Each test builds its own data
// sets, so nothing carries over from one test to the next.
TEST(DataList, OffsetsGrowPastEveryRecordAndAreNeverReused) {
    TCTDataList L;
    L.SetRecordSize(8);
    L.SetGrowBy(8);
    L.AddWithId(1);
    L.AddWithId(2);
    L.InsertWithId(0, 3);   // before the first
    EXPECT_EQ(L.GetRecordId(0), 3);
    // Offsets follow the order in which records were added, not their position: ids 1 and 2 took
    // bytes 0 and 8, so id 3 gets 16 although it now stands first.
    EXPECT_EQ(L.Items(0)->Offset(), 16);
    EXPECT_EQ(L.GetRecordId(5), 0);   // past the end
    // The order is now 3, 1, 2, so this takes out id 1; id 4 then comes after 3 and 2 at index 2,
    // with offset 24 rather than the freed 8.
    L.Delete(1);
    L.AddWithId(4);
    EXPECT_EQ(L.Items(2)->Offset(), 24);   // the freed record's bytes stay unused
    EXPECT_EQ(L.IndexOfId(4), 2);
    EXPECT_EQ(L.IndexOfId(99), -1);
    // After renumbering, each id equals its position counted from 1, so index 2 holds id 3.
    L.Renumber();
    EXPECT_EQ(L.GetRecordId(2), 3);
    char Rec[8] = {1, 2, 3, 4, 5, 6, 7, 8}, Back[8] = {};
    L.WriteRecord(Rec, 2);
    L.ReadRecord(Back, 2);
    EXPECT_EQ(std::string(Back, 8), std::string(Rec, 8));
    // Two bytes from the start of record 2, the 1 and the 2 written above, read low byte first,
    // give 0x0201.
    EXPECT_EQ(L.ReadValue(2, 0, 2), 0x0201);
    // Only indexes 0 to 2 exist, so reading at 3 throws.
    EXPECT_THROW(L.ReadRecord(Back, 3), ECTNotValidException);
}

// A record is found by its id however the ids lie (appended in rising order,
// inserted within, exchanged, after items were taken out), as a walk from the
// first finds it, through every way the search takes: the hint, by halves,
// the walk and the sorted copy.
TEST(DataList, EveryIdIsFoundWhereAWalkFindsIt) {
    TCTDataList L;
    L.SetRecordSize(4);
    L.SetGrowBy(4);
    // The reference answer: a plain scan from the first item, giving -1 when the id is absent.
    auto Walk = [&L](rtl::Integer Id) {
        for (rtl::Integer I = 0; I < L.Count(); ++I)
            if (L.GetRecordId(I) == Id) return I;
        return rtl::Integer(-1);
    };
    // Ids 0 to 60 include ids that are absent, such as 0 and any never added, and the hints -1, 0
    // and 7 start the search in different places.
    auto Check = [&](const char* What) {
        SCOPED_TRACE(What);
        for (int Round = 0; Round < 3; ++Round)   // the second search after a move sorts; the third uses it
            for (rtl::Integer Id = 0; Id <= 60; ++Id)
                for (rtl::Integer Hint : {-1, 0, 7})
                    ASSERT_EQ(L.IndexOfId(Id, Hint), Walk(Id)) << "id " << Id << " hint " << Hint;
    };
    // Forty ids in rising order, the layout a search by halves can use directly.
    for (rtl::Integer Id = 1; Id <= 40; ++Id) L.AddWithId(Id);
    Check("appended");
    // Ids 50, 45 and 55 land within and at the head of the list, breaking the rising order.
    L.InsertWithId(3, 50);
    L.InsertWithId(20, 45);
    L.InsertWithId(0, 55);
    Check("inserted within");
    // Takes out the head, an item in the middle and the tail, leaving gaps in the ids.
    L.Delete(0);
    L.Delete(10);
    L.Delete(L.Count() - 1);
    Check("taken out");
    // Swaps two whole items, so two ids trade places without any list method knowing.
    std::swap(*L.Items(2), *L.Items(30));
    Check("exchanged");
}

TEST(MemDataSet, RecordLayoutFollowsTheFieldDefinitions) {
    struct Case { TFieldType type; int size; int bytes; };
    const Case Cases[] = {
        {ftString, 10, 11}, {ftSmallint, 0, 2}, {ftWord, 0, 2}, {ftBoolean, 0, 2}, {ftInteger, 0, 4},
        {ftAutoInc, 0, 4}, {ftFloat, 0, 8}, {ftCurrency, 0, 8}, {ftDate, 0, 8}, {ftTime, 0, 8},
        {ftDateTime, 0, 8}, {ftLargeint, 0, 8}, {ftBCD, 4, 34}, {ftBytes, 6, 7}, {ftVarBytes, 6, 7},
        {ftBlob, 0, 4}, {ftMemo, 0, 4}, {ftGraphic, 0, 4}, {ftFmtMemo, 0, 4}, {ftDataSet, 0, 4},
        {ftWideString, 6, 14}, {ftGuid, 0, 38}, {ftVariant, 0, 4},
    };
    // Each field needs its data bytes plus one more, and the first starts at 4: F0, a
    // ten-character string, takes 11 + 1 bytes at offset 4, so F1 starts at 16.
    TCTCustomMemDataSet DS(nullptr);
    int Expect = 4;
    std::vector<int> Offsets;
    for (std::size_t I = 0; I < std::size(Cases); ++I) {
        DS.FieldDefs()->Add("F" + rtl::IntToStr(static_cast<rtl::Int64>(I)), Cases[I].type, Cases[I].size);
        Offsets.push_back(Expect);
        Expect += Cases[I].bytes + 1;
    }
    DS.Open();
    // The record size is the offset just past the last field.
    EXPECT_EQ(DS.RecordSize(), Expect);
    for (std::size_t I = 0; I < Offsets.size(); ++I) {
        SCOPED_TRACE(FieldTypeName(Cases[I].type));
        // Field numbers given to FieldDataOffset count from 1.
        EXPECT_EQ(DS.FieldDataOffset(static_cast<int>(I) + 1), Offsets[I]);
    }
    // Five of these definitions count as blob fields, and a bookmark takes four bytes.
    EXPECT_EQ(DS.BlobFieldCount(), 5);
    EXPECT_EQ(DS.BookmarkSize(), 4);
}

TEST(MemDataSet, TypesTheStoreCannotHoldAreRefusedAtOpen) {
    // Each of these types is refused by Open with the data set's and field's names in the message,
    // and the data set stays closed.
    for (TFieldType T : {ftTimeStamp, ftFMTBcd, ftFixedChar}) {
        SCOPED_TRACE(FieldTypeName(T));
        TCTCustomMemDataSet DS(nullptr);
        DS.SetName("Mem");
        DS.FieldDefs()->Add("ID", ftInteger);
        DS.FieldDefs()->Add("STAMP", T, 8);
        try {
            DS.Open();
            FAIL() << "opened";
        } catch (const ECTNotSupportedException& E) {
            EXPECT_STREQ(E.what(), "Mem: Field 'STAMP' is of an unsupported type");
        }
        EXPECT_FALSE(DS.Active());
    }
    // With no field definitions at all, Open fails with a data-set error.
    TCTCustomMemDataSet NoDefs(nullptr);
    EXPECT_THROW(NoDefs.Open(), ECTDataSetException);
}

// Wide strings, GUIDs and variants: such a definition used to fail to open.
TEST(MemDataSet, WideStringGuidAndVariantFieldsStoreCompareSaveAndLoad) {
    const std::string Guid1 = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    const std::string Guid2 = "{FFFFFFFF-0000-1111-2222-333344445555}";
    const std::string Wide = "Gr\xFC\xDF" "e \x80\x9F";   // Windows-1252: umlaut, sharp s, euro, Y diaeresis
    struct Row { int id; std::string wide; std::string guid; Variant value; };
    // Row 3 leaves both the wide string and the GUID empty, and row 6 holds a null variant, so
    // each kind of value is also checked as null.
    const Row Rows[] = {
        {1, Wide, Guid1, Variant(42)},
        {2, "short", Guid2, Variant("text")},
        {3, "", "", Variant(2.5)},
        {4, "x", "", Variant(true)},
        {5, "y", "", Variant::FromDateTime(rtl::EncodeDate(2024, 2, 29))},
        {6, "z", "", rtl::Null()},
    };
    TCTCustomMemDataSet DS(nullptr);
    DS.SetName("Mem");
    DS.FieldDefs()->Add("ID", ftInteger);
    DS.FieldDefs()->Add("W", ftWideString, 8);
    DS.FieldDefs()->Add("G", ftGuid);
    DS.FieldDefs()->Add("V", ftVariant);
    DS.Open();
    for (const Row& R : Rows) {
        DS.Append();
        DS.FieldByName("ID")->SetAsInteger(R.id);
        // An empty wide string is never written, so the field stays null; an empty GUID text is
        // written and must read back as null too.
        if (!R.wide.empty()) DS.FieldByName("W")->SetAsString(R.wide);
        DS.FieldByName("G")->SetAsString(R.guid);
        DS.FieldByName("V")->SetValue(R.value);
        DS.Post();
    }
    // Checks each row's wide string, GUID and variant, comparing the variant's type as well as its
    // text, then searches by every new kind of field; it runs on the filled set and on a copy
    // loaded from a stream.
    auto Check = [&](TCTBaseMemDataSet& D) {
        ASSERT_EQ(D.RecordCount(), static_cast<int>(std::size(Rows)));
        D.First();
        for (const Row& R : Rows) {
            SCOPED_TRACE(R.id);
            EXPECT_EQ(D.FieldByName("W")->AsString(), R.wide);
            EXPECT_EQ(D.FieldByName("W")->IsNull(), R.wide.empty());
            EXPECT_EQ(D.FieldByName("G")->AsString(), R.guid);
            EXPECT_EQ(D.FieldByName("G")->IsNull(), R.guid.empty());
            const Variant V = D.FieldByName("V")->Value();
            EXPECT_EQ(rtl::VarType(V), rtl::VarType(R.value));
            EXPECT_EQ(rtl::VarToStr(V), rtl::VarToStr(R.value));
            D.Next();
        }
        // Keys: a GUID by its text (case counts unless told otherwise), the others by value.
        EXPECT_TRUE(D.Locate("G", Variant(Guid2), {}));
        EXPECT_EQ(D.FieldByName("ID")->AsInteger(), 2);
        EXPECT_FALSE(D.Locate("G", Variant(rtl::LowerCase(Guid2)), {}));
        EXPECT_TRUE(D.Locate("G", Variant(rtl::LowerCase(Guid1)), {loCaseInsensitive}));
        EXPECT_EQ(D.FieldByName("ID")->AsInteger(), 1);
        EXPECT_TRUE(D.Locate("G", Variant("{FFFF"), {loPartialKey}));
        EXPECT_EQ(D.FieldByName("ID")->AsInteger(), 2);
        EXPECT_TRUE(D.Locate("V", Variant("text"), {}));
        EXPECT_EQ(D.FieldByName("ID")->AsInteger(), 2);
        EXPECT_TRUE(D.Locate("V", Variant(2.5), {}));
        EXPECT_EQ(D.FieldByName("ID")->AsInteger(), 3);
        EXPECT_TRUE(D.Locate("W", Variant(Wide), {}));
        EXPECT_EQ(D.FieldByName("ID")->AsInteger(), 1);
    };
    Check(DS);

    rtl::TMemoryStream Saved;
    DS.SaveToStream(&Saved);
    // No definitions are added to Loaded, so its fields and rows come only from what
    // LoadFromStream reads.
    TCTCustomMemDataSet Loaded(nullptr);
    Loaded.LoadFromStream(&Saved);
    Loaded.Open();
    Check(Loaded);

    // A wide string is cut to its size; a GUID must be one; a variant is written only in an edit.
    DS.First();
    DS.Edit();
    // W was defined with size 8, so ten characters keep the first eight.
    DS.FieldByName("W")->SetAsString("0123456789");
    EXPECT_EQ(DS.FieldByName("W")->AsString(), "01234567");
    // The GUID text lacks one digit, so it is refused and G keeps Guid1, as checked after the
    // post.
    EXPECT_THROW(DS.FieldByName("G")->SetAsString("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}"), rtl::EDatabaseError);
    DS.FieldByName("V")->Clear();
    DS.Post();
    EXPECT_TRUE(DS.FieldByName("V")->IsNull());
    EXPECT_EQ(DS.FieldByName("G")->AsString(), Guid1);
    // After Post the data set is browsing again, so setting the variant throws.
    EXPECT_THROW(DS.FieldByName("V")->SetValue(Variant(1)), rtl::EDatabaseError);
}

TEST(MemDataSet, AnEmptyDataSetHasNoRecordsAndFindsNothing) {
    // Open but never filled: both Bof and Eof hold, no key is found, and with no current record
    // the record id is 0.
    auto DS = MakePeople(false);
    EXPECT_EQ(DS->RecordCount(), 0);
    EXPECT_TRUE(DS->Eof());
    EXPECT_TRUE(DS->Bof());
    EXPECT_TRUE(DS->IsEmpty());
    EXPECT_FALSE(DS->Locate("ID", Variant(1), {}));
    EXPECT_TRUE(DS->Lookup("ID", Variant(1), "NAME").IsNull());
    EXPECT_EQ(DS->GetRecordId(), 0);
    DS->Next();
    EXPECT_TRUE(DS->Eof());
}

TEST(MemDataSet, Navigation) {
    auto DS = MakePeople();
    struct Step { const char* what; int id; int recNo; bool bof; bool eof; };
    // RecNo 9 lies past the five records and leaves the position at 3; MoveBy(9) stops at the last
    // with Eof set; Prior on the first sets Bof.
    const Step Steps[] = {
        {"First", 1, 1, true, false},   {"Next", 2, 2, false, false},  {"Next", 3, 3, false, false},
        {"Last", 5, 5, false, true},    {"Prior", 4, 4, false, false}, {"MoveBy-2", 2, 2, false, false},
        {"MoveBy+9", 5, 5, false, true}, {"RecNo=3", 3, 3, false, false}, {"RecNo=9", 3, 3, false, false},
        {"Prior", 2, 2, false, false},  {"Prior", 1, 1, false, false}, {"Prior", 1, 1, true, false},
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.what);
        std::string W = S.what;
        if (W == "First") DS->First();
        else if (W == "Last") DS->Last();
        else if (W == "Next") DS->Next();
        else if (W == "Prior") DS->Prior();
        else if (W == "MoveBy-2") DS->MoveBy(-2);
        else if (W == "MoveBy+9") DS->MoveBy(9);
        else if (W == "RecNo=3") DS->SetRecNo(3);
        else if (W == "RecNo=9") DS->SetRecNo(9);
        EXPECT_EQ(CurrentId(DS.get()), S.id);
        EXPECT_EQ(DS->RecNo(), S.recNo);
        EXPECT_EQ(DS->Bof(), S.bof);
        EXPECT_EQ(DS->Eof(), S.eof);
    }
    EXPECT_TRUE(DS->MoveToRecNo(4));
    EXPECT_EQ(CurrentId(DS.get()), 4);
    // Once closed, moving by record number throws instead of doing nothing.
    DS->Close();
    EXPECT_THROW(DS->MoveToRecNo(1), ECTNotOpenException);
}

TEST(MemDataSet, EditingInsertsAppendsPostsCancelsAndDeletes) {
    auto DS = MakePeople();
    // Record 3 is carla; the inserted row takes her place and pushes her to 4.
    DS->SetRecNo(3);
    DS->Insert();   // before the current record
    DS->FieldByName("ID")->SetAsInteger(30);
    DS->FieldByName("NAME")->SetAsString("Inserted");
    EXPECT_EQ(DS->UpdateStatus(), usInserted);
    DS->Post();
    EXPECT_EQ(DS->RecNo(), 3);
    // Record ids 1 to 5 are taken, so the insert gets 6 whatever its ID field says.
    EXPECT_EQ(DS->GetRecordId(), 6);   // the next id
    DS->Last();
    DS->Edit();
    DS->FieldByName("CITY")->SetAsString("Sion");
    DS->Post();
    DS->First();
    DS->Edit();
    DS->FieldByName("NAME")->SetAsString("Changed");
    // Cancel drops the changed name, so the delete that follows removes Anna as she was.
    DS->Cancel();
    DS->Delete();   // Anna goes
    EXPECT_EQ(DS->RecordCount(), 5);
    EXPECT_EQ(Rows(DS.get()), (std::vector<std::string>{"2|Bert|Genf", "30|Inserted|<null>", "3|carla|Basel",
                                                         "4|Dora |Bern", "5|Dorothea|Sion"}));
    // Ids grow from 1, and a deleted record leaves a gap.
    DS->Append();
    DS->FieldByName("ID")->SetAsInteger(7);
    DS->Post();
    // Record ids 1 to 6 were used and 1 is not given out again, so the append gets 7.
    EXPECT_EQ(DS->GetRecordId(), 7);
    EXPECT_FALSE(DS->Locate("ID", Variant(1), {}));
    EXPECT_EQ(DS->Records()->IndexOfId(1), -1);
    // Deleting the last record leaves the one before it current.
    DS->Last();
    // The last record is the one just appended; Dorothea becomes current.
    DS->Delete();
    EXPECT_EQ(CurrentId(DS.get()), 5);
}

TEST(MemDataSet, ClearingAFieldInEditMakesItNull) {
    // Clearing passed a nil buffer that was copied from.
    auto DS = MakePeople();
    // MakePeople leaves Anna current; only the two cleared fields become null.
    DS->Edit();
    DS->FieldByName("NAME")->Clear();
    DS->FieldByName("ID")->Clear();
    DS->Post();
    EXPECT_TRUE(DS->FieldByName("NAME")->IsNull());
    EXPECT_TRUE(DS->FieldByName("ID")->IsNull());
    EXPECT_EQ(DS->FieldByName("CITY")->AsString(), "Bern");
}

TEST(MemDataSet, WritingOutsideEditModeIsRefused) {
    auto DS = MakePeople();
    try {
        // MakePeople leaves the data set browsing, so the write throws, names the data set in its
        // message and leaves the value unchanged.
        DS->FieldByName("NAME")->SetAsString("x");
        FAIL();
    } catch (const ECTNoModeException& E) {
        EXPECT_STREQ(E.what(), "People: DataSet is not in edit or insert mode");
    }
    EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Anna");
}

TEST(MemDataSet, Bookmarks) {
    auto DS = MakePeople();
    DS->SetRecNo(2);
    TBookmark Bert = DS->Bookmark();
    DS->SetRecNo(4);
    TBookmark Dora = DS->Bookmark();
    DS->First();
    // The insert before Anna moves every position by one; GotoBookmark still reaches Bert, so a
    // bookmark follows its record, not its position.
    DS->Insert();
    DS->FieldByName("ID")->SetAsInteger(0);
    DS->Post();
    DS->GotoBookmark(Bert);
    EXPECT_EQ(CurrentId(DS.get()), 2);
    EXPECT_TRUE(DS->BookmarkValid(Dora));
    EXPECT_FALSE(DS->BookmarkValid(TBookmark()));
    EXPECT_EQ(DS->CompareBookmarks(Bert, Dora), -1);
    EXPECT_EQ(DS->CompareBookmarks(Dora, Bert), 1);
    EXPECT_EQ(DS->CompareBookmarks(Bert, Bert), 0);
    // An empty bookmark sorts after every other, and two empty ones are equal.
    EXPECT_EQ(DS->CompareBookmarks(TBookmark(), Bert), 1);
    EXPECT_EQ(DS->CompareBookmarks(Bert, TBookmark()), -1);
    EXPECT_EQ(DS->CompareBookmarks(TBookmark(), TBookmark()), 0);
    DS->GotoBookmark(Dora);
    // Dora's bookmark becomes invalid once her record is gone, and going to it throws with the
    // bookmark named in the message.
    DS->Delete();
    EXPECT_FALSE(DS->BookmarkValid(Dora));
    try {
        DS->GotoBookmark(Dora);
        FAIL();
    } catch (const ECTBookmarkException& E) {
        EXPECT_STREQ(E.what(), "People: Bookmark '4' not found");
    }
}

TEST(MemDataSet, ExchangeRecordsSwapsPositionsAndIds) {
    auto DS = MakePeople();
    // Anna and Dorothea swap places, and the record id moves with each record, so index 0 now
    // holds id 5.
    DS->ExchangeRecords(0, 4);
    EXPECT_EQ(Rows(DS.get()).front(), "5|Dorothea|Chur");
    EXPECT_EQ(Rows(DS.get()).back(), "1|Anna|Bern");
    EXPECT_EQ(DS->Records()->GetRecordId(0), 5);
    try {
        // Indexes 0 to 4 exist, so 5 is refused.
        DS->ExchangeRecords(0, 5);
        FAIL();
    } catch (const ECTNotValidException& E) {
        EXPECT_STREQ(E.what(), SInvalidRecordIndex);
    }
}

TEST(MemDataSet, FiltersHideRecordsFromNavigationAndSearch) {
    auto DS = MakePeople();
    // Only the two Bern rows pass; RecNo counts visible records, so Dora is record 2.
    DS->OnFilterRecord = [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("CITY")->AsString() == "Bern"; };
    DS->SetFiltered(true);
    EXPECT_EQ(Rows(DS.get()), (std::vector<std::string>{"1|Anna|Bern", "4|Dora |Bern"}));
    DS->Last();
    EXPECT_EQ(CurrentId(DS.get()), 4);
    EXPECT_EQ(DS->RecNo(), 2);
    DS->SetRecNo(1);
    EXPECT_EQ(CurrentId(DS.get()), 1);
    DS->SetRecNo(3);   // past the filtered records: the position stays
    EXPECT_EQ(CurrentId(DS.get()), 1);
    // A hidden record is never found by Locate, even though it still exists.
    EXPECT_FALSE(DS->Locate("ID", Variant(2), {}));
    EXPECT_TRUE(DS->Locate("ID", Variant(4), {}));
    EXPECT_TRUE(DS->FindFirst());
    EXPECT_EQ(CurrentId(DS.get()), 1);
    EXPECT_TRUE(DS->FindNext());
    EXPECT_EQ(CurrentId(DS.get()), 4);
    // At the last accepted record FindNext fails and leaves Dora current.
    EXPECT_FALSE(DS->FindNext());
    EXPECT_EQ(CurrentId(DS.get()), 4);
    DS->SetFiltered(false);
    EXPECT_EQ(Rows(DS.get()).size(), 5u);
}

TEST(MemDataSet, LocateMatchesKeysByTheOptions) {
    auto DS = MakePeople();
    struct Case { const char* fields; Variant key; TLocateOptions options; int id; };
    const Case Cases[] = {
        {"NAME", Variant("Bert"), {}, 2},
        {"NAME", Variant("bert"), {}, 0},
        {"NAME", Variant("bert"), {loCaseInsensitive}, 2},
        {"NAME", Variant("Dora"), {}, 4},                    // the field's trailing blank is not compared
        {"NAME", Variant("Dor"), {loPartialKey}, 4},         // the first that begins with the key
        {"NAME", Variant("Dor  "), {loPartialKey}, 4},       // the key's trailing blanks are dropped
        {"NAME", Variant("ora"), {loPartialKey}, 0},         // the key must stand at the start
        {"NAME", Variant("CAR"), {loPartialKey}, 0},
        {"NAME", Variant("CAR"), {loPartialKey, loCaseInsensitive}, 3},
        {"ID", Variant(5), {}, 5},
        {"ID", Variant("5"), {}, 5},
        {"ID", Variant(6), {}, 0},
        {"CITY;NAME", rtl::VarArrayOf({Variant("Bern"), Variant("Dora")}), {}, 4},
        {"CITY;NAME", rtl::VarArrayOf({Variant("Genf"), Variant("Dora")}), {}, 0},
    };
    for (const Case& C : Cases) {
        // A compound key is named in the trace by its first value.
        SCOPED_TRACE(std::string(C.fields) + " = " + rtl::VarToStr(C.key.IsArray() ? C.key[0] : C.key));
        // Every case starts on Bert; a success must scroll exactly once and a miss must neither
        // move nor scroll.
        DS->SetRecNo(2);
        int Scrolls = 0;
        DS->AfterScroll = [&](TDataSet*) { ++Scrolls; };
        bool Found = DS->Locate(C.fields, C.key, C.options);
        DS->AfterScroll = nullptr;
        EXPECT_EQ(Found, C.id != 0);
        EXPECT_EQ(CurrentId(DS.get()), C.id != 0 ? C.id : 2);   // not found: the position stays
        EXPECT_EQ(Scrolls, C.id != 0 ? 1 : 0);
    }
}

TEST(MemDataSet, LocateNextStartsAfterTheCurrentRecord) {
    auto DS = MakePeople();
    DS->First();
    // The search starts after Anna, so the first Bern found is Dora; a second call finds no later
    // Bern and stays on Dora.
    EXPECT_TRUE(DS->LocateNext("CITY", Variant("Bern"), {}));
    EXPECT_EQ(CurrentId(DS.get()), 4);
    EXPECT_FALSE(DS->LocateNext("CITY", Variant("Bern"), {}));
    EXPECT_EQ(CurrentId(DS.get()), 4);
}

TEST(MemDataSet, LookupReadsValuesWithoutMoving) {
    auto DS = MakePeople();
    DS->SetRecNo(2);
    // Lookup returns one value for one result field, an array for several and null when no key
    // matches, and the current record stays Bert.
    EXPECT_EQ(rtl::VarToStr(DS->Lookup("ID", Variant(5), "NAME")), "Dorothea");
    Variant Two = DS->Lookup("CITY", Variant("Basel"), "ID;NAME");
    ASSERT_TRUE(Two.IsArray());
    EXPECT_EQ(Two[0].AsInteger(), 3);
    EXPECT_EQ(Two[1].AsString(), "carla");
    EXPECT_TRUE(DS->Lookup("ID", Variant(9), "NAME").IsNull());
    EXPECT_EQ(CurrentId(DS.get()), 2);
}

TEST(MemDataSet, CalculatedAndLookupFields) {
    auto Cities = std::make_unique<TCTCustomMemDataSet>(nullptr);
    Cities->FieldDefs()->Add("CODE", ftString, 12);
    Cities->FieldDefs()->Add("CANTON", ftString, 2);
    Cities->Open();
    Cities->AppendRecord({Variant("Bern"), Variant("BE")});
    Cities->AppendRecord({Variant("Chur"), Variant("GR")});

    TCTCustomMemDataSet DS(nullptr);
    DefinePeople(&DS);
    DS.FieldDefs()->Update();
    // The data fields are made from the definitions first, so the calculated and lookup fields
    // follow them: Rows shows ID, NAME, CITY, TWICE, CANTON.
    for (int I = 0; I < DS.FieldDefs()->Count(); ++I) DS.FieldDefs()->Items(I)->CreateField(&DS);
    auto* Twice = new TIntegerField(&DS);
    Twice->SetFieldName("TWICE");
    Twice->SetFieldKind(fkCalculated);
    Twice->SetDataSet(&DS);
    auto* Canton = new TStringField(&DS);
    Canton->SetFieldName("CANTON");
    Canton->SetSize(2);
    Canton->SetFieldKind(fkLookup);
    // CITY is matched against the cities' CODE; Genf and Basel have no entry and give null.
    Canton->SetKeyFields("CITY");
    Canton->SetLookupDataSet(Cities.get());
    Canton->SetLookupKeyFields("CODE");
    Canton->SetLookupResultField("CANTON");
    Canton->SetDataSet(&DS);
    DS.OnCalcFields = [](TDataSet* D) {
        D->FieldByName("TWICE")->SetAsInteger(D->FieldByName("ID")->AsInteger() * 2);
    };
    DS.Open();
    FillPeople(&DS);
    EXPECT_EQ(Rows(&DS), (std::vector<std::string>{"1|Anna|Bern|2|BE", "2|Bert|Genf|4|<null>",
                                                  "3|carla|Basel|6|<null>", "4|Dora |Bern|8|BE",
                                                  "5|Dorothea|Chur|10|GR"}));
    DS.Edit();
    // The calculated field follows the edit at once, 21 giving 42, and Cancel brings back Anna's
    // 2.
    DS.FieldByName("ID")->SetAsInteger(21);
    EXPECT_EQ(DS.FieldByName("TWICE")->AsInteger(), 42);
    DS.Cancel();
    EXPECT_EQ(DS.FieldByName("TWICE")->AsInteger(), 2);
}

TEST(MemDataSet, OptionsAndReadOnlyRefuseChanges) {
    auto DS = MakePeople();
    struct Case { TDataSetOption option; void (TDataSet::*op)(); const char* text; };
    const Case Cases[] = {
        {opDisableInserts, &TDataSet::Insert, "People: Insert is not allowed"},
        {opDisableInserts, &TDataSet::Append, "People: Insert is not allowed"},
        {opDisableEdits, &TDataSet::Edit, "People: Edit is not allowed"},
        {opDisableDeletes, &TDataSet::Delete, "People: Delete is not allowed"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.text);
        // Each option refuses its operation with the data set's name in the message and leaves the
        // state browsing; opDisableInserts stops both Insert and Append.
        DS->SetOptions(TDataSetOptions{C.option});
        try {
            (DS.get()->*C.op)();
            FAIL();
        } catch (const ECTDisabledException& E) {
            EXPECT_STREQ(E.what(), C.text);
        }
        EXPECT_EQ(DS->State(), dsBrowse);
    }
    DS->SetOptions({});
    EXPECT_EQ(DS->RecordCount(), 5);
    // Read-only can only be set while closed; after reopening nothing can be changed.
    EXPECT_THROW(DS->SetReadOnly(true), rtl::EDatabaseError);   // only while closed
    DS->Close();
    DS->SetReadOnly(true);
    DS->Open();
    EXPECT_FALSE(DS->CanModify());
    EXPECT_THROW(DS->Append(), rtl::EDatabaseError);
}

TEST(MemDataSet, EmptyTableRestartsTheIds) {
    auto DS = MakePeople();
    // Emptying also resets the id counter, so the next append gets record id 1 again.
    DS->EmptyTable();
    EXPECT_EQ(DS->RecordCount(), 0);
    EXPECT_TRUE(DS->IsEmpty());
    // Only the first value is given; the other fields stay unset.
    DS->AppendRecord({Variant(9)});
    EXPECT_EQ(DS->GetRecordId(), 1);
}

TEST(MemDataSet, CopyFromDataSetTakesDefinitionsAndRecords) {
    auto Source = MakePeople();
    Source->SetRecNo(3);
    TCTCustomMemDataSet Copy(nullptr);
    // Takes the definitions and every record; the source keeps its position and the copy starts on
    // its first record.
    Copy.CopyFromDataSet(Source.get());
    EXPECT_EQ(Rows(&Copy), Rows(Source.get()));
    EXPECT_EQ(CurrentId(Source.get()), 3);   // the source keeps its position
    EXPECT_EQ(CurrentId(&Copy), 1);
}

TEST(MemDataSet, CreateFieldDefsFromKeepsOnlyAnExactMatch) {
    auto Source = MakePeople();
    TCTCustomMemDataSet Same(nullptr);
    DefinePeople(&Same);
    Same.Open();
    // Names, types and sizes all match, so the definitions stay and the data set stays open.
    Same.CreateFieldDefsFrom(Source.get(), true);
    EXPECT_TRUE(Same.Active());   // nothing to do

    // Same names and types but a shorter NAME: values would be cut, so the definitions are redone.
    TCTCustomMemDataSet Narrow(nullptr);
    Narrow.FieldDefs()->Add("ID", ftInteger);
    Narrow.FieldDefs()->Add("NAME", ftString, 3);
    Narrow.FieldDefs()->Add("CITY", ftString, 12);
    Narrow.Open();
    // NAME is 3 here against 20 in the source, so the definitions are taken anew from the source
    // and the data set is left closed.
    Narrow.CreateFieldDefsFrom(Source.get(), true);
    EXPECT_FALSE(Narrow.Active());
    EXPECT_EQ(Narrow.FieldDefs()->Find("NAME")->Size(), 20);
    Narrow.CopyFromDataSet(Source.get());
    EXPECT_EQ(Rows(&Narrow), Rows(Source.get()));
}

TEST(MemDataSet, PublishesItsProperties) {
    TCTCustomMemDataSet DS(nullptr);
    for (const char* Name : {"About", "FieldDefs", "StoreDefs", "ReadOnly", "FileName", "Aggregates", "Constraints",
                             "Options", "FileOptions", "BeforeFileOpen", "AfterFileOpen", "Active",
                             "AutoCalcFields", "ObjectView", "Filtered", "OnFilterRecord", "OnPostError"}) {
        SCOPED_TRACE(Name);
        EXPECT_TRUE(rtl::IsPublishedProp(&DS, Name));
    }
    const rtl::TPropInfo* Options = rtl::GetPropInfo(&DS, "Options");
    // Sets the option through the property's text form.
    rtl::SetSetProp(&DS, Options, "[opDisableEdits]");
    EXPECT_TRUE(DS.Options().Contains(opDisableEdits));
}
