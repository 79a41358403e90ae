// dataset/tests/auditdataset_test.cpp — the audit data set and its change log.
#include "dataset/auditdataset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "core/exceptions.h"
#include "dataset/tests/memtest.h"

using namespace tarnix;
using namespace db;
using namespace dstest;
using rtl::Variant;

namespace {

// A people table whose loaded records are not in the log (as after loading a file).
std::unique_ptr<TCTAuditDataSet> MakeAudit() {
    // Logging is switched off while FillPeople loads the records and on again afterwards, so the
    // log starts empty and only the test's own changes reach it.
    auto DS = MakePeople<TCTAuditDataSet>(false);
    DS->SetLogChanges(false);
    FillPeople(DS.get());
    DS->SetLogChanges(true);
    return DS;
}

// The log as "bookmark:kind:NAME", in entry order.
std::vector<std::string> Log(TCTAuditDataSet* DS) {
    // Walks the Delta from First to Eof; an entry such as "1:0:Anna" reads as bookmark 1, kind 0
    // (edit; 1 is insert, 2 is delete), and NAME as it stood before the change.
    std::vector<std::string> Result;
    TCTCustomMemDataSet* D = DS->Delta();
    D->First();
    while (!D->Eof()) {
        Result.push_back(D->FieldByName("Bookmark")->AsString() + ":" + D->FieldByName("Delta")->AsString() + ":" +
                         D->FieldByName("NAME")->AsString());
        D->Next();
    }
    return Result;
}

// Leaves the data set in edit state; each caller decides whether to Post or Cancel.
void Rename(TDataSet* DS, const char* Name) {
    DS->Edit();
    DS->FieldByName("NAME")->SetAsString(Name);
}

} // namespace

TEST(AuditDataSet, TheLogHasTheColumnsAndThreeControlColumns) {
    auto DS = MakeAudit();
    // The log is a data set of its own, named "OLD_" plus the audited set's name; its columns are
    // the data columns followed by the three control columns.
    EXPECT_EQ(DS->Delta()->Name(), "OLD_People");
    EXPECT_TRUE(DS->Delta()->StoreDefs());
    std::vector<std::string> Names;
    for (int I = 0; I < DS->Delta()->FieldDefs()->Count(); ++I) Names.push_back(DS->Delta()->FieldDefs()->Items(I)->Name());
    EXPECT_EQ(Names, (std::vector<std::string>{"ID", "NAME", "CITY", "Delta", "Bookmark", "SavePoint"}));
    EXPECT_TRUE(Log(DS.get()).empty());
}

TEST(AuditDataSet, AColumnNamedLikeAControlColumnIsRefused) {
    // Each spelling differs in case from a control column, so the clash is found regardless of
    // case; Open throws naming the column in quotes and the set stays closed.
    for (const char* Name : {"delta", "BOOKMARK", "SavePoint"}) {
        SCOPED_TRACE(Name);
        TCTAuditDataSet DS(nullptr);
        DS.FieldDefs()->Add("ID", ftInteger);
        DS.FieldDefs()->Add(Name, ftInteger);
        try {
            DS.Open();
            FAIL();
        } catch (const ECTDataSetException& E) {
            EXPECT_NE(std::string(E.what()).find(std::string("'") + Name + "'"), std::string::npos);
        }
        EXPECT_FALSE(DS.Active());
    }
}

TEST(AuditDataSet, OneEntryPerRecordWithTheValuesBeforeTheFirstChange) {
    struct Case { const char* what; std::function<void(TCTAuditDataSet*)> steps; std::vector<std::string> log; };
    const Case Cases[] = {
        {"edit twice",
         [](TCTAuditDataSet* D) {
             // The second edit adds no entry: the one entry keeps Anna, the value before the first
             // change.
             Rename(D, "A1"); D->Post();
             Rename(D, "A2"); D->Post();
         },
         {"1:0:Anna"}},
        {"insert, then delete",
         [](TCTAuditDataSet* D) {
             // An insert removed again leaves nothing to log.
             D->AppendRecord({Variant(6), Variant("Emil")});
             D->Delete();
         },
         {}},
        {"insert, then edit",
         [](TCTAuditDataSet* D) {
             // A posted insert edited afterwards stays an insert entry (kind 1) with the empty
             // NAME it had when the insert began.
             D->AppendRecord({Variant(6), Variant("Emil")});
             Rename(D, "Emilia"); D->Post();
         },
         {"6:1:"}},
        {"edit, then delete",
         [](TCTAuditDataSet* D) {
             // The delete turns the edit entry into kind 2 but keeps Bert, the name before the
             // edit, not B1.
             D->SetRecNo(2);
             Rename(D, "B1"); D->Post();
             D->Delete();
         },
         {"2:2:Bert"}},
        {"delete",
         [](TCTAuditDataSet* D) { D->Last(); D->Delete(); },
         {"5:2:Dorothea"}},
        {"cancel an edit of an unlogged record",
         [](TCTAuditDataSet* D) { Rename(D, "x"); D->Cancel(); },
         {}},
        {"cancel a second edit of a logged record",
         [](TCTAuditDataSet* D) {
             // Cancelling the second edit keeps the entry made by the first.
             Rename(D, "A1"); D->Post();
             Rename(D, "A2"); D->Cancel();
         },
         {"1:0:Anna"}},
        {"cancel an insert",
         [](TCTAuditDataSet* D) { D->Append(); D->Cancel(); },
         {}},
        {"without logging",
         [](TCTAuditDataSet* D) {
             D->SetLogChanges(false);
             Rename(D, "A1"); D->Post();
             D->Last(); D->Delete();
         },
         {}},
        // Regressions: cancelling deleted whatever entry the log stood on.
        {"cancel while not logging keeps another record's entry",
         [](TCTAuditDataSet* D) {
             // Record 1's entry must survive a cancel on record 3 made while logging is off.
             Rename(D, "A1"); D->Post();
             D->SetLogChanges(false);
             D->SetRecNo(3);
             Rename(D, "c"); D->Cancel();
         },
         {"1:0:Anna"}},
        {"cancel after a posted edit of a logged record leaves no entry for the other",
         [](TCTAuditDataSet* D) {
             Rename(D, "A1"); D->Post();
             Rename(D, "A2"); D->Post();
             D->SetRecNo(2);
             Rename(D, "b"); D->Cancel();
         },
         {"1:0:Anna"}},
    };
    // Every case starts from a fresh data set, so no log carries over between cases.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.what);
        auto DS = MakeAudit();
        C.steps(DS.get());
        EXPECT_EQ(Log(DS.get()), C.log);
    }
}

TEST(AuditDataSet, BeforeEditRunsOncePerEdit) {
    auto DS = MakeAudit();
    int Calls = 0;
    DS->BeforeEdit = [&](TDataSet*) { ++Calls; };
    Rename(DS.get(), "A1");
    DS->Post();
    // One Edit and one Post run BeforeEdit exactly once.
    EXPECT_EQ(Calls, 1);
    DS->SetOptions(TDataSetOptions{opDisableEdits});
    // A refused Edit adds no log entry, and a refused Delete leaves all five records.
    EXPECT_THROW(DS->Edit(), ECTDisabledException);
    EXPECT_TRUE(Log(DS.get()).size() == 1);
    DS->SetOptions(TDataSetOptions{opDisableDeletes});
    EXPECT_THROW(DS->Delete(), ECTDisabledException);
    EXPECT_EQ(DS->RecordCount(), 5);
}

TEST(AuditDataSet, OldValuesAndUpdateStatusComeFromTheLog) {
    auto DS = MakeAudit();
    EXPECT_EQ(DS->UpdateStatus(), usUnmodified);
    Rename(DS.get(), "Annabel");
    // UpdateStatus already reports the change while the edit is still unposted.
    EXPECT_EQ(DS->UpdateStatus(), usModified);
    EXPECT_EQ(rtl::VarToStr(DS->FieldByName("NAME")->OldValue()), "Anna");
    EXPECT_EQ(rtl::VarToStr(DS->FieldByName("NAME")->NewValue()), "Annabel");
    DS->Post();
    EXPECT_EQ(DS->UpdateStatus(), usModified);
    EXPECT_EQ(rtl::VarToStr(DS->FieldByName("NAME")->OldValue()), "Anna");
    // After the post the record's Annabel differs from the logged Anna, so the record counts as
    // modified.
    DS->Edit();   // Annabel differs from the logged Anna
    EXPECT_EQ(DS->UpdateStatus(), usModified);
    // Writing the logged value back makes the record unmodified again: the status comes from
    // comparing the current values with the entry.
    DS->FieldByName("NAME")->SetAsString("Anna");
    EXPECT_EQ(DS->UpdateStatus(), usUnmodified);
    DS->Cancel();
    DS->AppendRecord({Variant(6), Variant("Emil")});
    EXPECT_EQ(DS->UpdateStatus(), usInserted);
    DS->SetRecNo(2);
    EXPECT_EQ(DS->UpdateStatus(), usUnmodified);
    // Record 2 has no entry, so its old value is simply its current value.
    EXPECT_EQ(rtl::VarToStr(DS->FieldByName("NAME")->OldValue()), "Bert");   // no entry: the record itself
}

// The log is found by an index of its entries; a change made to the Delta from
// outside (a program may edit it like any data set) is followed, never answered
// from what the index held before it.
TEST(AuditDataSet, TheLogIsFoundAsItStandsAfterChangesFromOutside) {
    struct Case {
        const char* What;
        void (*Change)(TCTCustomMemDataSet* Delta);
        const char* SecondStatus;   // of the second record after the change: "modified" or "unmodified"
        const char* SecondOld;      // its old NAME
    };
    const Case Cases[] = {
        {"its entry deleted", [](TCTCustomMemDataSet* D) {
             // With its entry deleted, record 2 reads as unmodified and its old NAME is its own
             // current Bobby.
             D->Locate("Bookmark", Variant(2), TLocateOptions{});
             D->Delete();
         }, "unmodified", "Bobby"},
        {"its entry given another record's id", [](TCTCustomMemDataSet* D) {
             // Moving the entry to bookmark 4 detaches it from record 2 just as deleting it would.
             D->Locate("Bookmark", Variant(2), TLocateOptions{});
             D->Edit();
             D->FieldByName("Bookmark")->SetAsInteger(4);
             D->Post();
         }, "unmodified", "Bobby"},
        {"the log emptied", [](TCTCustomMemDataSet* D) { D->EmptyTable(); }, "unmodified", "Bobby"},
        {"the entries exchanged", [](TCTCustomMemDataSet* D) { D->ExchangeRecords(0, 1); }, "modified", "Bert"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        auto DS = MakeAudit();
        Rename(DS.get(), "Annie");
        DS->Post();
        DS->Next();
        Rename(DS.get(), "Bobby");
        DS->Post();
        ASSERT_EQ(DS->UpdateStatus(), usModified);
        C.Change(DS->Delta());
        DS->SetRecNo(2);
        EXPECT_EQ(DS->UpdateStatus() == usModified ? "modified" : "unmodified", std::string(C.SecondStatus));
        EXPECT_EQ(rtl::VarToStr(DS->FieldByName("NAME")->OldValue()), C.SecondOld);
        // a further change of the record logs it once, whatever the log held
        Rename(DS.get(), "Robert");
        DS->Post();
        const auto Entries = Log(DS.get());
        // A change to record 2 adds an entry only when none is found for it, so exactly one entry
        // starting with "2:" remains.
        EXPECT_EQ(std::count_if(Entries.begin(), Entries.end(), [](const std::string& E) { return E.rfind("2:", 0) == 0; }),
                  1);
        // Where a new entry was made, it logged Bobby, the value before Robert; so the old value
        // matches SecondOld in every case.
        EXPECT_EQ(rtl::VarToStr(DS->FieldByName("NAME")->OldValue()), C.SecondOld);
    }
}

TEST(AuditDataSet, BlobValuesAreLoggedAndReadBackAsOldValues) {
    TCTAuditDataSet DS(nullptr);
    DS.FieldDefs()->Add("ID", ftInteger);
    DS.FieldDefs()->Add("NOTE", ftMemo);
    DS.Open();
    // The first text is loaded unlogged, so the only entry is the edit, and it holds the memo text
    // from before that edit.
    DS.SetLogChanges(false);
    DS.AppendRecord({Variant(1), Variant("first text")});
    DS.SetLogChanges(true);
    DS.Edit();
    DS.FieldByName("NOTE")->SetAsString("second text");
    DS.Post();
    EXPECT_EQ(DS.FieldByName("NOTE")->AsString(), "second text");
    EXPECT_EQ(rtl::VarToStr(DS.FieldByName("NOTE")->OldValue()), "first text");
    EXPECT_EQ(DS.Delta()->FieldByName("NOTE")->AsString(), "first text");
}

TEST(AuditDataSet, EmptyTableEmptiesTheLogToo) {
    auto DS = MakeAudit();
    Rename(DS.get(), "A1");
    DS->Post();
    // Emptying the table also empties its log, so no entries are left for records that no longer
    // exist.
    DS->EmptyTable();
    EXPECT_EQ(DS->RecordCount(), 0);
    EXPECT_TRUE(Log(DS.get()).empty());
}

namespace {

// Puts every logged record back as it was: what undoing all changes means.
void UndoAll(TCTAuditDataSet* DS) {
    // Entries are copied out first, and logging is off during the undo, so the undo's own appends,
    // deletes and edits add nothing to the log.
    TCTCustomMemDataSet* D = DS->Delta();
    std::vector<std::tuple<int, int, std::vector<Variant>>> Entries;
    D->First();
    while (!D->Eof()) {
        std::vector<Variant> Old;
        for (const char* F : {"ID", "NAME", "CITY"}) Old.push_back(D->FieldByName(F)->AsVariant());
        Entries.emplace_back(D->FieldByName("Bookmark")->AsInteger(), D->FieldByName("Delta")->AsInteger(), Old);
        D->Next();
    }
    DS->SetLogChanges(false);
    for (auto& [Bookmark, Kind, Old] : Entries) {
        // The logged integer is copied byte by byte into a four-byte bookmark, the form
        // GotoBookmark takes here.
        TBookmark B(4, '\0');
        std::memcpy(B.data(), &Bookmark, 4);
        // A deleted record cannot be reached by bookmark, so it comes back as a new record
        // appended with its old values; this is why the caller compares sorted rows.
        if (Kind == lkDeleted) {
            DS->AppendRecord(Old);
        } else {
            DS->GotoBookmark(B);
            if (Kind == lkInserted) {
                DS->Delete();
            } else {
                DS->Edit();
                DS->SetFields(Old);
                DS->Post();
            }
        }
    }
    // Clearing the log after the undo leaves no changes pending.
    DS->Delta()->EmptyTable();
    DS->SetLogChanges(true);
}

// Sends the changes to Target, a copy of the records as they were loaded, matched by ID.
void ApplyTo(TCTAuditDataSet* DS, TCTCustomMemDataSet* Target) {
    // Deletes and edits locate the target row by the logged old ID, which still matches the copy
    // even after the ID itself changed (40 was 5). Inserts and edits take their new values from
    // the live record reached by bookmark.
    TCTCustomMemDataSet* D = DS->Delta();
    D->First();
    while (!D->Eof()) {
        const int Kind = D->FieldByName("Delta")->AsInteger();
        const Variant OldId = D->FieldByName("ID")->AsVariant();
        TBookmark B(4, '\0');
        const int Bookmark = D->FieldByName("Bookmark")->AsInteger();
        std::memcpy(B.data(), &Bookmark, 4);
        if (Kind == lkDeleted) {
            ASSERT_TRUE(Target->Locate("ID", OldId, {}));
            Target->Delete();
        } else {
            DS->GotoBookmark(B);   // the new values are the record's own
            if (Kind == lkInserted) {
                Target->Append();
            } else {
                ASSERT_TRUE(Target->Locate("ID", OldId, {}));
                Target->Edit();
            }
            for (const char* F : {"ID", "NAME", "CITY"}) Target->FieldByName(F)->SetAsVariant(DS->FieldByName(F)->AsVariant());
            Target->Post();
        }
        D->Next();
    }
}

// After record 3 is deleted, record number 4 is the record with bookmark 5. Its ID becomes 40, as
// the entry "5:0:Dorothea" in the expected log shows.
void MakeSomeChanges(TCTAuditDataSet* DS) {
    Rename(DS, "Annabel");
    DS->Post();
    DS->SetRecNo(3);
    DS->Delete();
    DS->AppendRecord({Variant(6), Variant("Emil"), Variant("Thun")});
    DS->SetRecNo(4);
    DS->Edit();
    DS->FieldByName("ID")->SetAsInteger(40);
    DS->Post();
}

} // namespace

TEST(AuditDataSet, TheLogUndoesEveryChange) {
    auto DS = MakeAudit();
    const std::vector<std::string> Loaded = Rows(DS.get());
    MakeSomeChanges(DS.get());
    // Entries follow the order of the first change to each record.
    EXPECT_EQ(Log(DS.get()), (std::vector<std::string>{"1:0:Anna", "3:2:carla", "6:1:", "5:0:Dorothea"}));   // an insert is logged as it began
    UndoAll(DS.get());
    std::vector<std::string> Now = Rows(DS.get());
    // Both sides are sorted, because undoing a delete appends the record at the end.
    std::sort(Now.begin(), Now.end());
    std::vector<std::string> Was = Loaded;
    std::sort(Was.begin(), Was.end());
    EXPECT_EQ(Now, Was);
}

TEST(AuditDataSet, TheLogCarriesTheChangesToACopy) {
    auto DS = MakeAudit();
    TCTCustomMemDataSet Copy(nullptr);
    // The copy is taken before any change, matching the rows the log's old values describe.
    Copy.CopyFromDataSet(DS.get());
    MakeSomeChanges(DS.get());
    ApplyTo(DS.get(), &Copy);
    std::vector<std::string> A = Rows(DS.get()), B = Rows(&Copy);
    std::sort(A.begin(), A.end());
    std::sort(B.begin(), B.end());
    EXPECT_EQ(A, B);
}
