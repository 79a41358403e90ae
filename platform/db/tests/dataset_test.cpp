// The data-set base: navigation, the buffer ring, editing with its events,
// bookmarks, filters, Locate/Lookup and calculated fields, over an in-test data set.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/dbconsts.h"
#include "vector_dataset.h"

using namespace db;
using dbtest::TVectorDataSet;

namespace {

// ID integer (required), NAME string(20), AMOUNT float.
std::unique_ptr<TVectorDataSet> MakeDataSet(int Rows, rtl::TComponent* Owner = nullptr) {
    // Field definitions are added before Open, because Open builds the default fields from them.
    auto DS = std::make_unique<TVectorDataSet>(Owner);
    DS->SetName("People");
    DS->FieldDefs()->Add("ID", ftInteger, 0, true);
    DS->FieldDefs()->Add("NAME", ftString, 20);
    DS->FieldDefs()->Add("AMOUNT", ftFloat);
    DS->Open();
    static const char* const Names[] = {"Alice", "bob", "Carol", "dave", "Eve", "Frank", "grace", "Heidi"};
    for (int I = 1; I <= Rows; ++I)
        DS->AppendRecord({rtl::Variant(I), rtl::Variant(std::string(Names[(I - 1) % 8])), rtl::Variant(I * 1.5)});
    // First puts every caller's data set on record 1, whatever record AppendRecord left current.
    DS->First();
    return DS;
}

std::vector<int> ForwardIds(TDataSet& DS) {
    std::vector<int> Ids;
    // Eof turns true only once Next fails at the last record, so each record is visited once. On
    // an empty set Eof already holds after First, and the loop body never runs.
    for (DS.First(); !DS.Eof(); DS.Next()) Ids.push_back(DS.FieldByName("ID")->AsInteger());
    return Ids;
}

std::vector<int> BackwardIds(TDataSet& DS) {
    std::vector<int> Ids;
    // This is the mirror image of ForwardIds: Bof turns true only when Prior fails at the first
    // record.
    for (DS.Last(); !DS.Bof(); DS.Prior()) Ids.push_back(DS.FieldByName("ID")->AsInteger());
    return Ids;
}

// Records the events of a data set in the order they fire.
struct EventLog {
    std::vector<std::string> Events;
    void Attach(TDataSet& DS) {
        // The outer lambda binds one event name into each handler it returns. The names are string
        // literals, so the stored pointers stay valid.
        auto Log = [this](const char* Name) { return [this, Name](TDataSet*) { Events.push_back(Name); }; };
        DS.BeforeOpen = Log("BeforeOpen");
        DS.AfterOpen = Log("AfterOpen");
        DS.BeforeClose = Log("BeforeClose");
        DS.AfterClose = Log("AfterClose");
        DS.BeforeInsert = Log("BeforeInsert");
        DS.AfterInsert = Log("AfterInsert");
        DS.BeforeEdit = Log("BeforeEdit");
        DS.AfterEdit = Log("AfterEdit");
        DS.BeforePost = Log("BeforePost");
        DS.AfterPost = Log("AfterPost");
        DS.BeforeCancel = Log("BeforeCancel");
        DS.AfterCancel = Log("AfterCancel");
        DS.BeforeDelete = Log("BeforeDelete");
        DS.AfterDelete = Log("AfterDelete");
        DS.BeforeScroll = Log("BeforeScroll");
        DS.AfterScroll = Log("AfterScroll");
        DS.OnNewRecord = Log("OnNewRecord");
    }
    // Take hands back the events logged so far and empties the log, so each check sees only the
    // steps just before it.
    std::vector<std::string> Take() { return std::exchange(Events, {}); }
};

using Strings = std::vector<std::string>;

} // namespace

TEST(DataSetNavigation, ZeroOneAndManyRecords) {
    for (int Rows : {0, 1, 2, 7}) {
        SCOPED_TRACE(Rows);
        auto DS = MakeDataSet(Rows);
        EXPECT_EQ(DS->RecordCount(), Rows);
        EXPECT_EQ(DS->IsEmpty(), Rows == 0);
        // Bof holds right after opening even when records exist, while Eof holds at this point
        // only for an empty set.
        EXPECT_TRUE(DS->Bof());
        EXPECT_EQ(DS->Eof(), Rows == 0);
        std::vector<int> Expect;
        for (int I = 1; I <= Rows; ++I) Expect.push_back(I);
        EXPECT_EQ(ForwardIds(*DS), Expect);
        std::vector<int> Back(Expect.rbegin(), Expect.rend());
        EXPECT_EQ(BackwardIds(*DS), Back);
        // Next at the end stays on the last record and sets Eof.
        DS->Last();
        EXPECT_TRUE(DS->Eof());
        DS->Next();
        EXPECT_TRUE(DS->Eof());
        if (Rows > 0) {
            EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), Rows);
        }
        DS->First();
        // MoveBy returns the number of records actually moved, so stepping back from the first
        // record returns 0 and sets Bof.
        EXPECT_EQ(DS->MoveBy(-3), 0);
        EXPECT_TRUE(DS->Bof());
    }
}

TEST(DataSetNavigation, MoveByCountsTheRecordsMoved) {
    auto DS = MakeDataSet(7);
    // From record 1, three steps reach ID 4. Only three records follow 4, so MoveBy(10) returns 3
    // and sets Eof, and -2 from 7 lands on 5.
    EXPECT_EQ(DS->MoveBy(3), 3);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 4);
    EXPECT_EQ(DS->RecNo(), 4);
    EXPECT_EQ(DS->MoveBy(10), 3);
    EXPECT_TRUE(DS->Eof());
    EXPECT_EQ(DS->MoveBy(-2), -2);
    EXPECT_FALSE(DS->Eof());
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 5);
    // SetRecNo counts from 1, so 2 selects the second record, bob.
    DS->SetRecNo(2);
    EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "bob");
}

TEST(DataSetNavigation, ClosedDataSetRefusesNavigation) {
    TVectorDataSet DS;
    DS.SetName("Closed");
    DS.FieldDefs()->Add("ID", ftInteger);
    try {
        DS.First();
        FAIL() << "no exception";
    } catch (const rtl::EDatabaseError& E) {
        // The message of a data-set error starts with the data set's name.
        EXPECT_EQ(E.Message(), "Closed: Cannot perform this operation on a closed dataset");
    }
    EXPECT_THROW(DS.Edit(), rtl::EDatabaseError);
    DS.Open();
    EXPECT_THROW(DS.FieldDefs()->Add("ID", ftInteger), rtl::EDatabaseError);   // duplicate name
}

TEST(DataSetNavigation, DefaultFieldsComeAndGoWithOpen) {
    auto DS = MakeDataSet(2);
    // With no persistent fields, Open creates one field per definition, numbered from 1 in
    // definition order. FieldByName matches names without regard to case ("name").
    EXPECT_TRUE(DS->DefaultFields());
    EXPECT_EQ(DS->FieldCount(), 3);
    EXPECT_EQ(DS->FieldByName("name")->FieldNo(), 2);
    EXPECT_NE(dynamic_cast<TStringField*>(DS->FieldByName("NAME")), nullptr);
    EXPECT_EQ(DS->FieldByName("NAME")->Size(), 20);
    EXPECT_TRUE(DS->FieldByName("ID")->Required());
    // Close frees the default fields, so afterwards FindField returns null where FieldByName
    // throws.
    DS->Close();
    EXPECT_EQ(DS->FieldCount(), 0);
    EXPECT_EQ(DS->FindField("ID"), nullptr);
    try {
        DS->FieldByName("NOPE");
        FAIL() << "no exception";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "People: Field 'NOPE' not found");
    }
}

TEST(DataSetBuffers, RingFollowsTheWidestLink) {
    auto DS = MakeDataSet(10);
    TDataSource Source(nullptr);
    Source.SetDataSet(DS.get());
    TDataLink Grid;
    Grid.SetBufferCount(4);
    // Attaching a link with four buffers widens the data set's ring to four, and it fills once
    // positioned.
    Grid.SetDataSource(&Source);
    EXPECT_EQ(DS->BufferCount(), 4);
    DS->First();
    EXPECT_EQ(DS->BufferedRecordCount(), 4);
    EXPECT_EQ(Grid.RecordCount(), 4);
    EXPECT_EQ(Grid.ActiveRecord(), 0);
    // Walk down: the active record stays inside the link's window of four.
    for (int I = 1; I <= 10; ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), I);
        EXPECT_GE(Grid.ActiveRecord(), 0);
        EXPECT_LT(Grid.ActiveRecord(), 4);
        DS->Next();
    }
    // The tenth Next fails at the end, leaving record 10 current in the last slot.
    EXPECT_EQ(Grid.ActiveRecord(), 3);
    DS->Last();
    EXPECT_EQ(Grid.ActiveRecord(), 3);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 10);
    // Walk up to the top again.
    for (int I = 10; I >= 1; --I) {
        EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), I);
        DS->Prior();
    }
    EXPECT_EQ(Grid.ActiveRecord(), 0);
    // The ring shrinks back when the link goes.
    Grid.SetDataSource(nullptr);
    EXPECT_EQ(DS->BufferCount(), 1);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
}

TEST(DataSetBuffers, ShrinkingKeepsTheActiveRecord) {
    auto DS = MakeDataSet(10);
    TDataSource Source(nullptr);
    Source.SetDataSet(DS.get());
    auto Grid = std::make_unique<TDataLink>();
    Grid->SetBufferCount(5);
    Grid->SetDataSource(&Source);
    DS->MoveBy(4);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 5);
    // Freeing the link while the cursor is on 5 shrinks the ring to one buffer. The active record
    // must remain 5, and navigation must continue from it.
    Grid.reset();
    EXPECT_EQ(DS->BufferCount(), 1);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 5);
    DS->Next();
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 6);
}

TEST(DataSetEditing, EventsInOrder) {
    auto DS = MakeDataSet(3);
    EventLog Log;
    Log.Attach(*DS);

    DS->Close();
    DS->Open();
    // Open fires AfterScroll after AfterOpen as it settles on the first record.
    EXPECT_EQ(Log.Take(), (Strings{"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen", "AfterScroll"}));

    DS->Edit();
    EXPECT_EQ(DS->State(), dsEdit);
    DS->FieldByName("NAME")->SetAsString("Zed");
    DS->Post();
    // Posting an edit fires no scroll events, because the cursor does not move.
    EXPECT_EQ(Log.Take(), (Strings{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
    EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Zed");

    DS->Edit();
    DS->FieldByName("NAME")->SetAsString("Nobody");
    DS->Cancel();
    // Cancel restores the value that was in place before the edit.
    EXPECT_EQ(Log.Take(), (Strings{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));
    EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Zed");

    DS->Insert();
    EXPECT_EQ(DS->State(), dsInsert);
    // Insert moves to a fresh buffer, so BeforeScroll fires before OnNewRecord and AfterScroll
    // after AfterInsert. Cancelling the insert scrolls back in the same way.
    EXPECT_EQ(Log.Take(), (Strings{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
    DS->Cancel();
    EXPECT_EQ(Log.Take(), (Strings{"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}));
    EXPECT_EQ(DS->RecordCount(), 3);

    DS->Append();
    DS->FieldByName("ID")->SetAsInteger(4);
    DS->Post();
    EXPECT_EQ(Log.Take(), (Strings{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                   "BeforePost", "AfterPost"}));
    // The record count grows only when Post stores the appended record.
    EXPECT_EQ(DS->RecordCount(), 4);

    DS->Delete();
    // Delete scrolls as well, because another record becomes current.
    EXPECT_EQ(Log.Take(), (Strings{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(DS->RecordCount(), 3);

    // Scrolling posts a pending edit first.
    DS->First();
    DS->Edit();
    DS->FieldByName("AMOUNT")->SetAsFloat(9);
    Log.Take();
    // Moving away from a modified record posts it first, so BeforePost and AfterPost come ahead of
    // the scroll events.
    DS->Next();
    EXPECT_EQ(Log.Take(), (Strings{"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}));
    DS->First();
    EXPECT_DOUBLE_EQ(DS->FieldByName("AMOUNT")->AsFloat(), 9);
}

TEST(DataSetEditing, InsertGoesBeforeTheCurrentAppendToTheEnd) {
    auto DS = MakeDataSet(3);
    // Insert places the new record before the current one, and Post leaves it current. Append adds
    // at the end wherever the cursor stands.
    DS->MoveBy(1);   // on 2
    DS->Insert();
    DS->FieldByName("ID")->SetAsInteger(20);
    DS->Post();
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 20);
    EXPECT_EQ(ForwardIds(*DS), (std::vector<int>{1, 20, 2, 3}));
    DS->First();
    DS->Append();
    DS->FieldByName("ID")->SetAsInteger(30);
    DS->Post();
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 30);
    EXPECT_EQ(ForwardIds(*DS), (std::vector<int>{1, 20, 2, 3, 30}));
    // Insert into an empty data set.
    auto Empty = MakeDataSet(0);
    Empty->Insert();
    Empty->FieldByName("ID")->SetAsInteger(1);
    Empty->Post();
    EXPECT_EQ(ForwardIds(*Empty), (std::vector<int>{1}));
    // Edit of an empty data set inserts.
    auto Empty2 = MakeDataSet(0);
    // Edit on an empty data set switches to insert state instead of failing.
    Empty2->Edit();
    EXPECT_EQ(Empty2->State(), dsInsert);
}

TEST(DataSetEditing, DeleteLeavesTheFollowingRecordCurrent) {
    auto DS = MakeDataSet(4);
    DS->MoveBy(1);
    // After a delete the following record becomes current. Deleting the last record makes the new
    // last record current, here 3 after deleting 4.
    DS->Delete();
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 3);
    DS->Last();
    DS->Delete();
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(ForwardIds(*DS), (std::vector<int>{1, 3}));
    DS->Delete();
    DS->Delete();
    EXPECT_TRUE(DS->IsEmpty());
    try {
        // Deleting from an empty set throws instead of doing nothing.
        DS->Delete();
        FAIL() << "no exception";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "People: Cannot perform this operation on an empty dataset");
    }
}

TEST(DataSetEditing, RequiredFieldsAreChecked) {
    auto DS = MakeDataSet(1);
    DS->Append();
    DS->FieldByName("NAME")->SetAsString("no id");
    try {
        // Post checks Required fields and names the first one found empty. The record stays in
        // insert state with its values, so it can be completed and posted again.
        DS->Post();
        FAIL() << "no exception";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "People: Field 'ID' must have a value");
    }
    EXPECT_EQ(DS->State(), dsInsert);
    EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "no id");
    DS->FieldByName("ID")->SetAsInteger(2);
    DS->Post();
    EXPECT_EQ(DS->RecordCount(), 2);
}

TEST(DataSetEditing, PostErrorHandlerRetriesOrAborts) {
    auto DS = MakeDataSet(1);
    int Calls = 0;
    // The first Post fails on the empty required ID. The handler fills in the ID and answers
    // daRetry, so the second attempt succeeds and the handler runs once.
    DS->OnPostError = [&](TDataSet* D, rtl::EDatabaseError&, TDataAction& Action) {
        ++Calls;
        D->FieldByName("ID")->SetAsInteger(7);   // mend the record and try again
        Action = daRetry;
    };
    DS->Append();
    DS->Post();
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 7);
    // daAbort turns the failure into EAbort, and the record stays in insert state.
    DS->OnPostError = [](TDataSet*, rtl::EDatabaseError&, TDataAction& Action) { Action = daAbort; };
    DS->Append();
    EXPECT_THROW(DS->Post(), rtl::EAbort);
    EXPECT_EQ(DS->State(), dsInsert);
}

TEST(DataSetEditing, ReadOnlyDataSetRefusesChanges) {
    auto DS = MakeDataSet(2);
    DS->ReadOnly = true;
    EXPECT_FALSE(DS->CanModify());
    // Edit, Insert and Append must each throw the same message and leave the state at dsBrowse.
    for (auto Op : {&TDataSet::Edit, &TDataSet::Insert, &TDataSet::Append}) {
        try {
            ((*DS).*Op)();
            FAIL() << "no exception";
        } catch (const rtl::EDatabaseError& E) {
            EXPECT_EQ(E.Message(), "People: Cannot modify a read-only dataset");
        }
        EXPECT_EQ(DS->State(), dsBrowse);
    }
    // Writing a field outside edit mode is refused too.
    EXPECT_THROW(DS->FieldByName("NAME")->SetAsString("x"), rtl::EDatabaseError);
}

TEST(DataSetEditing, ClearInEditMakesTheFieldNull) {
    auto DS = MakeDataSet(1);
    DS->Edit();
    // Clear in edit mode makes the field null and marks the record Modified. After Post, the null
    // string field reads as "".
    DS->FieldByName("NAME")->Clear();
    EXPECT_TRUE(DS->FieldByName("NAME")->IsNull());
    EXPECT_TRUE(DS->Modified());
    DS->Post();
    EXPECT_TRUE(DS->FieldByName("NAME")->IsNull());
    EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "");
}

TEST(DataSetEditing, ValidateSeesTheNewValueAndCanRefuse) {
    auto DS = MakeDataSet(1);
    TField* Amount = DS->FieldByName("AMOUNT");
    double Seen = 0;
    // OnValidate already sees the new value through the field. When it throws, the field keeps
    // 4.5, and OnChange fires only for the accepted value.
    Amount->OnValidate = [&](TField* F) {
        Seen = F->AsFloat();
        if (Seen < 0) rtl::DatabaseError("negative");
    };
    std::vector<std::string> Changes;
    Amount->OnChange = [&](TField* F) { Changes.push_back(F->AsString()); };
    DS->Edit();
    Amount->SetAsFloat(4.5);
    EXPECT_DOUBLE_EQ(Seen, 4.5);
    EXPECT_THROW(Amount->SetAsFloat(-1), rtl::EDatabaseError);
    EXPECT_DOUBLE_EQ(Amount->AsFloat(), 4.5);
    EXPECT_EQ(Changes, (Strings{"4.5"}));
}

TEST(DataSetEditing, ReadingOldValueKeepsTheEditModified) {
    // Reading OldValue cleared Modified, so moving on cancelled the edit instead of posting it.
    auto DS = MakeDataSet(3);
    TField* Name = DS->FieldByName("NAME");
    DS->Edit();
    Name->SetAsString("changed");
    ASSERT_TRUE(DS->Modified());
    (void)Name->OldValue();
    (void)Name->NewValue();
    (void)Name->CurValue();
    // Modified must still be true after reading the three value forms, so that Next posts the
    // change and First finds "changed".
    EXPECT_TRUE(DS->Modified());
    DS->Next();
    DS->First();
    EXPECT_EQ(Name->AsString(), "changed");
}

TEST(DataSetEditing, InsertAndAppendRecordWithValues) {
    auto DS = MakeDataSet(2);
    // InsertRecord inserts before the current record 1 and leaves the new record current.
    DS->InsertRecord({rtl::Variant(10), rtl::Variant("ten"), rtl::Variant()});
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 10);
    EXPECT_TRUE(DS->FieldByName("AMOUNT")->IsNull());   // Empty leaves a field alone
    EXPECT_EQ(ForwardIds(*DS), (std::vector<int>{10, 1, 2}));
    // FieldValues with a semicolon list returns an array in list order, so index 1 is NAME.
    EXPECT_EQ(DS->FieldValues("ID;NAME")[1].AsString(), "bob");
}

// A bookmark stays tied to its record while other records are inserted and deleted around it.
TEST(DataSetBookmarks, SurviveInsertsAndDeletes) {
    auto DS = MakeDataSet(5);
    DS->MoveBy(2);   // on 3
    TBookmark Three = DS->Bookmark();
    DS->Last();
    TBookmark Five = DS->Bookmark();
    // A bookmark of this data set is four bytes.
    ASSERT_EQ(Three.size(), 4u);
    EXPECT_TRUE(DS->BookmarkValid(Three));
    // CompareBookmarks is negative when the first bookmark's record lies before the second's.
    EXPECT_LT(DS->CompareBookmarks(Three, Five), 0);

    DS->First();
    DS->Insert();
    DS->FieldByName("ID")->SetAsInteger(99);
    DS->Post();
    DS->MoveBy(1);
    // After 99 is inserted at the top, one step forward lands on record 1, which is then deleted.
    DS->Delete();   // deletes 1
    DS->GotoBookmark(Three);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 3);
    DS->SetBookmark(Five);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 5);

    DS->GotoBookmark(Three);
    DS->Delete();
    // Once its record is deleted, the bookmark is invalid and GotoBookmark throws. The position
    // stays on 4, which followed the deleted 3.
    EXPECT_FALSE(DS->BookmarkValid(Three));
    EXPECT_THROW(DS->GotoBookmark(Three), rtl::EDatabaseError);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 4);
    DS->GotoBookmark(TBookmark());   // an empty bookmark goes nowhere
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 4);
}

TEST(DataSetBookmarks, NoBookmarkOnAnInsertedRecordOrEmptySet) {
    auto DS = MakeDataSet(1);
    DS->Append();
    // A record still in insert state has no bookmark. After Cancel, the stored record current
    // again has one, while an empty set never does.
    EXPECT_TRUE(DS->Bookmark().empty());
    DS->Cancel();
    EXPECT_FALSE(DS->Bookmark().empty());
    auto Empty = MakeDataSet(0);
    EXPECT_TRUE(Empty->Bookmark().empty());
}

TEST(DataSetFilter, OnFilterRecordDecides) {
    auto DS = MakeDataSet(8);
    // Setting the handler alone filters nothing; SetFiltered(true) applies it and moves to the
    // first accepted record, 2.
    DS->OnFilterRecord = [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("ID")->AsInteger() % 2 == 0; };
    EXPECT_EQ(ForwardIds(*DS), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));   // not yet filtered
    DS->SetFiltered(true);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
    EXPECT_EQ(ForwardIds(*DS), (std::vector<int>{2, 4, 6, 8}));
    EXPECT_EQ(BackwardIds(*DS), (std::vector<int>{8, 6, 4, 2}));
    // RecordCount counts only the accepted records.
    EXPECT_EQ(DS->RecordCount(), 4);
    EXPECT_TRUE(DS->FindFirst());
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
    EXPECT_TRUE(DS->FindNext());
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 4);
    EXPECT_TRUE(DS->FindLast());
    // FindNext past the last accepted record returns false and stays on 8.
    EXPECT_FALSE(DS->FindNext());
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 8);
    DS->SetFiltered(false);
    EXPECT_EQ(DS->RecordCount(), 8);
}

TEST(DataSetFilter, FilterRejectingEverythingLeavesAnEmptyView) {
    auto DS = MakeDataSet(3);
    DS->OnFilterRecord = [](TDataSet*, bool& Accept) { Accept = false; };
    // With every record rejected, the view is empty, and both Bof and Eof hold.
    DS->SetFiltered(true);
    EXPECT_TRUE(DS->IsEmpty());
    EXPECT_TRUE(DS->Bof());
    EXPECT_TRUE(DS->Eof());
    EXPECT_FALSE(DS->FindFirst());
}

TEST(DataSetLocate, KeysAndOptions) {
    struct Case {
        const char* name;
        TLocateOptions options;
        bool found;
        int id;
    };
    // Matches must start at the beginning of the value, case matters unless asked otherwise, and
    // trailing blanks in the key are ignored. An empty partial key matches the first record,
    // Alice.
    const Case Cases[] = {
        {"Carol", {}, true, 3},
        {"carol", {}, false, 0},
        {"carol", {loCaseInsensitive}, true, 3},
        {"Car", {}, false, 0},
        {"Car", {loPartialKey}, true, 3},
        {"car", {loPartialKey}, false, 0},
        {"car", {loPartialKey, loCaseInsensitive}, true, 3},
        {"arol", {loPartialKey}, false, 0},   // the key must stand at the start
        {"Carol ", {}, true, 3},              // trailing blanks do not count
        {"", {loPartialKey}, true, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.name);
        auto DS = MakeDataSet(8);
        DS->MoveBy(5);   // on 6
        int Scrolls = 0;
        DS->AfterScroll = [&](TDataSet*) { ++Scrolls; };
        // Each search starts on record 6. A miss must stay there and fire no AfterScroll, and a
        // hit fires exactly one.
        EXPECT_EQ(DS->Locate("NAME", rtl::Variant(std::string(C.name)), C.options), C.found);
        EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), C.found ? C.id : 6);
        EXPECT_EQ(Scrolls, C.found ? 1 : 0);
    }
}

TEST(DataSetLocate, SeveralFieldsAndLookup) {
    auto DS = MakeDataSet(8);
    DS->Last();
    // With several fields, the key is a variant array in field order, and every field must match.
    // Eve has ID 5, so the pair Eve and 6 fails and the position stays at 5.
    EXPECT_TRUE(DS->Locate("NAME;ID", rtl::VarArrayOf({rtl::Variant("Eve"), rtl::Variant(5)}), {}));
    EXPECT_EQ(DS->RecNo(), 5);
    EXPECT_FALSE(DS->Locate("NAME;ID", rtl::VarArrayOf({rtl::Variant("Eve"), rtl::Variant(6)}), {}));
    EXPECT_EQ(DS->RecNo(), 5);
    // A float key finds AMOUNT 3.0, which is 2 * 1.5 on record 2.
    EXPECT_TRUE(DS->Locate("AMOUNT", rtl::Variant(3.0), {}));
    EXPECT_EQ(DS->RecNo(), 2);

    DS->Last();
    rtl::Variant V = DS->Lookup("ID", rtl::Variant(3), "NAME");
    EXPECT_EQ(V.AsString(), "Carol");
    EXPECT_EQ(DS->RecNo(), 8);   // Lookup keeps the position
    EXPECT_TRUE(DS->Lookup("ID", rtl::Variant(42), "NAME").IsNull());
    // With several result fields Lookup returns an array in the order named, so index 1 is record
    // 4's AMOUNT, 4 * 1.5 = 6.0.
    rtl::Variant Two = DS->Lookup("ID", rtl::Variant(4), "NAME;AMOUNT");
    ASSERT_TRUE(Two.IsArray());
    EXPECT_EQ(Two[1].AsDouble(), 6.0);

    auto Empty = MakeDataSet(0);
    EXPECT_FALSE(Empty->Locate("ID", rtl::Variant(1), {}));
}

TEST(DataSetCalcFields, ComputedOnScrollAndOnChange) {
    TVectorDataSet DS;
    DS.FieldDefs()->Add("ID", ftInteger);
    DS.FieldDefs()->Add("PRICE", ftFloat);
    DS.FieldDefs()->Add("QTY", ftInteger);
    // Persistent fields: the data fields and one calculated total.
    auto* Id = new TIntegerField(&DS);
    Id->SetFieldName("ID");
    Id->SetDataSet(&DS);
    auto* Price = new TFloatField(&DS);
    Price->SetFieldName("PRICE");
    Price->SetDataSet(&DS);
    auto* Qty = new TIntegerField(&DS);
    Qty->SetFieldName("QTY");
    Qty->SetDataSet(&DS);
    auto* Total = new TFloatField(&DS);
    Total->SetFieldName("TOTAL");
    Total->SetFieldKind(fkCalculated);
    Total->SetDataSet(&DS);
    int Calcs = 0;
    DS.OnCalcFields = [&](TDataSet* D) {
        ++Calcs;
        EXPECT_EQ(D->State(), dsCalcFields);
        // The handler runs in the dsCalcFields state and sets TOTAL from the current record's
        // PRICE and QTY.
        Total->SetAsFloat(Price->AsFloat() * Qty->AsInteger());
    };
    DS.Open();
    EXPECT_FALSE(DS.DefaultFields());
    EXPECT_EQ(DS.CalcFieldsSize(), 9);
    // A calculated field gets a negative field number, since no definition backs it.
    EXPECT_LT(Total->FieldNo(), 0);
    DS.AppendRecord({rtl::Variant(1), rtl::Variant(2.5), rtl::Variant(4)});
    DS.AppendRecord({rtl::Variant(2), rtl::Variant(1.0), rtl::Variant(3)});
    DS.First();
    // The totals are 2.5 * 4 = 10 for the first record and 1.0 * 3 = 3 for the second.
    EXPECT_DOUBLE_EQ(Total->AsFloat(), 10.0);
    DS.Next();
    EXPECT_DOUBLE_EQ(Total->AsFloat(), 3.0);
    DS.Edit();
    Qty->SetAsInteger(5);
    // Changing QTY in edit mode recomputes TOTAL at once (1.0 * 5), and Cancel brings back 3.
    EXPECT_DOUBLE_EQ(Total->AsFloat(), 5.0);   // AutoCalcFields recomputes on change
    DS.Cancel();
    EXPECT_DOUBLE_EQ(Total->AsFloat(), 3.0);
    EXPECT_GT(Calcs, 0);
    EXPECT_THROW(Total->SetFieldName("X"), rtl::EDatabaseError);   // not while open
    DS.Close();
    // Close keeps the persistent fields, unlike default ones, so all four remain.
    EXPECT_EQ(DS.FieldCount(), 4);   // persistent fields stay
}

TEST(DataSetCalcFields, LookupFieldTakesTheOtherSetsValue) {
    auto Names = MakeDataSet(4);
    TVectorDataSet Orders;
    Orders.FieldDefs()->Add("PERSON", ftInteger);
    auto* Person = new TIntegerField(&Orders);
    Person->SetFieldName("PERSON");
    Person->SetDataSet(&Orders);
    auto* Who = new TStringField(&Orders);
    Who->SetFieldName("WHO");
    Who->SetFieldKind(fkLookup);
    Who->SetLookupDataSet(Names.get());
    Who->SetKeyFields("PERSON");
    Who->SetLookupKeyFields("ID");
    Who->SetLookupResultField("NAME");
    // WHO reads PERSON and finds the Names record whose ID equals it. PERSON 3 yields Carol, and 9
    // matches nothing, which leaves WHO null.
    Who->SetDataSet(&Orders);
    Orders.Open();
    Orders.AppendRecord({rtl::Variant(3)});
    Orders.AppendRecord({rtl::Variant(9)});
    Orders.First();
    EXPECT_EQ(Who->AsString(), "Carol");
    Orders.Next();
    EXPECT_TRUE(Who->IsNull());
}

TEST(DataSetControls, DisabledControlsHearOneChangeAtTheEnd) {
    auto DS = MakeDataSet(5);
    TDataSource Source(nullptr);
    Source.SetDataSet(DS.get());
    int Changes = 0;
    Source.OnDataChange = [&](TDataSource*, TField*) { ++Changes; };
    // While controls are disabled, moves send no data-change events. EnableControls sends a single
    // one for all of them, and later moves notify again.
    DS->DisableControls();
    EXPECT_TRUE(DS->ControlsDisabled());
    DS->Next();
    DS->Next();
    DS->Last();
    EXPECT_EQ(Changes, 0);
    DS->EnableControls();
    EXPECT_EQ(Changes, 1);
    DS->Prior();
    EXPECT_EQ(Changes, 2);
}

TEST(DataSetState, TempStateAndRestore) {
    // Probe makes the protected state helpers callable from the test.
    struct Probe : TVectorDataSet {
        using TDataSet::RestoreState;
        using TDataSet::SetTempState;
    };
    Probe P;
    P.FieldDefs()->Add("ID", ftInteger);
    P.Open();
    // SetTempState returns the state it replaced and disables controls until RestoreState restores
    // it.
    TDataSetState Old = P.SetTempState(dsCalcFields);
    EXPECT_EQ(Old, dsBrowse);
    EXPECT_EQ(P.State(), dsCalcFields);
    EXPECT_TRUE(P.ControlsDisabled());
    P.RestoreState(Old);
    EXPECT_EQ(P.State(), dsBrowse);
    EXPECT_FALSE(P.ControlsDisabled());
    // These checks fix the numeric values of the two states.
    EXPECT_EQ(dsOpening, 12);
    EXPECT_EQ(dsInternalCalc, 11);
}

TEST(DataSetState, OwnerFreesTheFieldsAndSetsFreeEachOther) {
    rtl::TComponent Form(nullptr);
    auto* DS = new TVectorDataSet(&Form);
    DS->FieldDefs()->Add("ID", ftInteger);
    auto* Kept = new TIntegerField(&Form);   // a persistent field owned by the form
    Kept->SetFieldName("ID");
    Kept->SetDataSet(DS);
    DS->Open();
    DS->AppendRecord({rtl::Variant(1)});
    EXPECT_EQ(Kept->AsInteger(), 1);
    // Deleting the data set detaches the form-owned field instead of freeing it, and reading the
    // field afterwards throws.
    delete DS;   // the field outlives its data set, detached
    EXPECT_EQ(Kept->DataSet(), nullptr);
    EXPECT_THROW(Kept->AsInteger(), rtl::EDatabaseError);
}

TEST(DataSetProvider, DefaultsAnswerNothing) {
    auto DS = MakeDataSet(1);
    // PSGetKeyFields joins the names of fields flagged pfInKey with semicolons, in field order.
    DS->FieldByName("ID")->SetProviderFlags({pfInKey, pfInWhere});
    DS->FieldByName("NAME")->SetProviderFlags({pfInKey});
    EXPECT_EQ(DS->PSGetKeyFields(), "ID;NAME");
    EXPECT_EQ(DS->PSGetTableName(), "");
    EXPECT_EQ(DS->PSGetParams(), nullptr);
    // The base data set has no table, no parameters and no SQL, and it cannot update or execute.
    // PSGetUpdateException keeps the original message.
    EXPECT_FALSE(DS->PSUpdateRecord(ukModify, nullptr));
    EXPECT_FALSE(DS->PSIsSQLBased());
    EXPECT_THROW(DS->PSExecute(), rtl::EDatabaseError);
    auto E = DS->PSGetUpdateException(rtl::Exception("boom"), nullptr);
    EXPECT_EQ(E->Message(), "boom");
}

TEST(DataSetState, FailedOpenLeavesNoDefaultFields) {
    TVectorDataSet DS;
    DS.FieldDefs()->Add("ID", ftInteger);
    DS.FieldDefs()->Add("WHEN", ftTimeStamp);   // a type the records cannot hold
    int Opened = 0;
    DS.AfterOpen = [&](TDataSet*) { ++Opened; };
    // A failed Open must leave the data set inactive, with no fields and without firing AfterOpen.
    EXPECT_THROW(DS.Open(), rtl::EDatabaseError);
    EXPECT_FALSE(DS.Active());
    EXPECT_EQ(DS.State(), dsInactive);
    EXPECT_EQ(DS.FieldCount(), 0);
    EXPECT_EQ(Opened, 0);
    // Removing the second definition, WHEN, lets the next Open succeed with one field.
    DS.FieldDefs()->Delete(1);
    DS.Open();
    EXPECT_EQ(DS.FieldCount(), 1);
}

TEST(DataSetBuffers, EditingInsideAWideRing) {
    auto DS = MakeDataSet(10);
    TDataSource Source(nullptr);
    Source.SetDataSet(DS.get());
    TDataLink Grid;
    Grid.SetBufferCount(4);
    Grid.SetDataSource(&Source);
    DS->MoveBy(5);   // on 6, the ring holds 3..6
    DS->Insert();
    // A newly inserted record starts with null fields.
    EXPECT_EQ(DS->FieldByName("ID")->IsNull(), true);
    DS->FieldByName("ID")->SetAsInteger(60);
    DS->Post();
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 60);
    // Next after posting 60 reaches 6, because 60 was inserted before it.
    DS->Next();
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 6);
    DS->Append();
    DS->FieldByName("ID")->SetAsInteger(70);
    DS->Post();
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 70);
    // The appended 70 is current in the bottom slot of the four-buffer window.
    EXPECT_EQ(Grid.ActiveRecord(), 3);
    // From 70, seven steps back pass 10, 9, 8, 7, 6 and 60 and land on 5, which is then deleted.
    DS->MoveBy(-7);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 5);
    DS->Delete();
    EXPECT_EQ(ForwardIds(*DS), (std::vector<int>{1, 2, 3, 4, 60, 6, 7, 8, 9, 10, 70}));
    DS->First();
    DS->Insert();
    // Cancelling an insert at the top returns to record 1 with all four buffers filled again.
    DS->Cancel();
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(DS->BufferedRecordCount(), 4);
    // The ring grows while open, filling from the current record on.
    Grid.SetBufferCount(6);
    EXPECT_EQ(DS->BufferCount(), 6);
    EXPECT_EQ(DS->BufferedRecordCount(), 6);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
}

TEST(DataSetBuffers, BlockReadWalksWithoutTellingTheLinks) {
    auto DS = MakeDataSet(6);
    TDataSource Source(nullptr);
    Source.SetDataSet(DS.get());
    int Changes = 0;
    Source.OnDataChange = [&](TDataSource*, TField*) { ++Changes; };
    // A nonzero block-read size switches to dsBlockRead. The entry itself may notify, so the count
    // is taken afterwards.
    DS->SetBlockReadSize(100);
    EXPECT_EQ(DS->State(), dsBlockRead);
    const int StateChanges = Changes;
    int Sum = 0;
    while (!DS->Eof()) {
        Sum += DS->FieldByName("ID")->AsInteger();
        DS->Next();
    }
    // The IDs 1 to 6 add up to 21, and Next in block read sent no data-change events.
    EXPECT_EQ(Sum, 21);
    EXPECT_EQ(Changes, StateChanges);
    // Leaving block read returns to browse on the last record read, 6.
    DS->SetBlockReadSize(0);
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 6);
}

TEST(DataSetState, ActiveSetWhileLoadingOpensWhenLoaded) {
    rtl::TComponent Form(nullptr);
    Form.BeginLoading();
    auto* DS = new TVectorDataSet(&Form);
    DS->FieldDefs()->Add("ID", ftInteger);
    // SetActive while the owner is loading only takes note of the request; EndLoading performs the
    // open.
    DS->SetActive(true);
    EXPECT_FALSE(DS->Active());
    Form.EndLoading();
    EXPECT_TRUE(DS->Active());
}
