// dataset/tests/bloblist_test.cpp — blob values of the in-memory data set,
// constraints and aggregates.
#include "dataset/bloblist.h"

#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/texts.h"
#include "dataset/memdataset.h"
#include "dataset/tests/memtest.h"
#include "db/fields.h"

using namespace tarnix;
using namespace db;
using namespace dstest;
using rtl::Variant;

namespace {

// ID, NOTE memo, PIC blob, RAW var-bytes(6).
std::unique_ptr<TCTCustomMemDataSet> MakeNotes() {
    // One column of each blob-like kind; RAW holds at most 6 bytes.
    auto DS = std::make_unique<TCTCustomMemDataSet>(nullptr);
    DS->SetName("Notes");
    DS->FieldDefs()->Add("ID", ftInteger);
    DS->FieldDefs()->Add("NOTE", ftMemo);
    DS->FieldDefs()->Add("PIC", ftBlob);
    DS->FieldDefs()->Add("RAW", ftVarBytes, 6);
    DS->Open();
    return DS;
}

void AddNote(TCTCustomMemDataSet* DS, int Id, const std::string& Note) {
    DS->Append();
    DS->FieldByName("ID")->SetAsInteger(Id);
    DS->FieldByName("NOTE")->SetAsString(Note);
    DS->Post();
}

std::string Note(TDataSet* DS) { return DS->FieldByName("NOTE")->AsString(); }

} // namespace

TEST(BlobList, KeysAddressValuesAndTheBlockRoundTrips) {
    TCTLibBlobList L;
    rtl::TMemoryStream Src;
    Src.WriteBuffer("hello", 5);
    // Keys are issued one after another, and a null stream still gets one (2). The second argument
    // is the field number, which together with the key forms the address.
    EXPECT_EQ(L.AddBlob(&Src, 2), 1);
    EXPECT_EQ(L.AddBlob(nullptr, 3), 2);
    ASSERT_NE(L.GetBlobStream(1, 2), nullptr);
    EXPECT_EQ(L.GetBlobStream(1, 2)->Size(), 5);
    EXPECT_EQ(L.GetBlobStream(1, 3), nullptr);   // the field number is part of the address
    L.SetBlobStream(2, 3, &Src);
    EXPECT_TRUE(L.IsModified(2, 3));
    rtl::TMemoryStream Block;
    L.SaveToStream(&Block);
    // The block grows with its entries: 12 + 5 for each of the two five-byte values, plus 4.
    EXPECT_EQ(Block.Size(), 12 + 5 + 12 + 5 + 4);
    TCTLibBlobList Back;
    // Loading brings the keys back: the last key is 2, and the next one issued would be 3.
    ASSERT_TRUE(Back.LoadFromStream(&Block, 2));
    EXPECT_EQ(Back.LastKey(), 2);
    EXPECT_EQ(Back.IndexOfKeys(2, 3), 1);
    EXPECT_EQ(Back.NextKey(), 3);
    // A damaged block is refused and the list stays as it was.
    Block.SetSize(Block.Size() - 3);
    EXPECT_FALSE(Back.LoadFromStream(&Block, 2));
    EXPECT_EQ(Back.Count(), 2);
    L.DeleteBlob(1, 2);
    EXPECT_EQ(L.Count(), 1);
}

TEST(BlobFields, ValuesLiveInTheBlobListAndAnEmptyValueIsNull) {
    auto DS = MakeNotes();
    AddNote(DS.get(), 1, "first note");
    AddNote(DS.get(), 2, "");
    // Writing an empty string stores no blob, so the field reads as null and the list holds only
    // the first note.
    EXPECT_TRUE(DS->FieldByName("NOTE")->IsNull());   // written empty: null
    DS->First();
    EXPECT_EQ(Note(DS.get()), "first note");
    EXPECT_FALSE(DS->FieldByName("NOTE")->IsNull());
    EXPECT_TRUE(DS->FieldByName("PIC")->IsNull());
    EXPECT_EQ(DS->BlobList()->Count(), 1);
    DS->Edit();
    DS->FieldByName("NOTE")->SetAsString("changed");
    DS->Post();
    EXPECT_EQ(Note(DS.get()), "changed");
    // Replacing a value frees the old blob instead of adding a second one; deleting the record
    // frees its blob as well.
    EXPECT_EQ(DS->BlobList()->Count(), 1);   // the replaced value is gone
    DS->Delete();
    EXPECT_EQ(DS->BlobList()->Count(), 0);
}

TEST(BlobFields, CancelKeepsTheOldValue) {
    // A blob written during an edit went straight into the list, so Cancel kept it.
    auto DS = MakeNotes();
    AddNote(DS.get(), 1, "kept");
    DS->Edit();
    DS->FieldByName("NOTE")->SetAsString("dropped");
    // Until Cancel, the edited value is what the field reads.
    EXPECT_EQ(Note(DS.get()), "dropped");   // the edit sees its own value
    DS->Cancel();
    EXPECT_EQ(Note(DS.get()), "kept");
    DS->Edit();
    DS->FieldByName("NOTE")->Clear();
    DS->Cancel();
    EXPECT_EQ(Note(DS.get()), "kept");
    DS->Append();
    DS->FieldByName("NOTE")->SetAsString("never posted");
    DS->Cancel();
    // Neither the cancelled edits nor the cancelled append leave a blob behind, so only "kept"
    // remains.
    EXPECT_EQ(DS->BlobList()->Count(), 1);
    EXPECT_EQ(DS->RecordCount(), 1);
}

TEST(BlobFields, StreamsWriteAndReadTheValue) {
    auto DS = MakeNotes();
    DS->Append();
    DS->FieldByName("ID")->SetAsInteger(1);
    {
        auto S = DS->CreateBlobStream(DS->FieldByName("PIC"), bmWrite);
        S->WriteBuffer("\x01\x02\x00\x03", 4);
        S->WriteBuffer("\x04", 1);
    }
    DS->Post();
    auto R = DS->CreateBlobStream(DS->FieldByName("PIC"), bmRead);
    ASSERT_EQ(R->Size(), 5);
    char Buf[5];
    R->ReadBuffer(Buf, 5);
    EXPECT_EQ(std::string(Buf, 5), std::string("\x01\x02\x00\x03\x04", 5));
    rtl::TMemoryStream* Direct = DS->GetBlobStream(DS->FieldByName("PIC"));
    ASSERT_NE(Direct, nullptr);
    EXPECT_EQ(Direct->Size(), 5);
    // The current record has no note, so there is no stream for NOTE.
    EXPECT_EQ(DS->GetBlobStream(DS->FieldByName("NOTE")), nullptr);
}

TEST(BlobFields, VarBytesKeepTheirLength) {
    auto DS = MakeNotes();
    struct Case { std::string value; std::string back; };
    // Var-bytes keep embedded zeros and cut longer values to 6 bytes. Unlike a memo, an empty
    // value is not null.
    const Case Cases[] = {{"", ""}, {std::string("a\0b", 3), std::string("a\0b", 3)}, {"123456", "123456"},
                          {"12345678", "123456"}};
    for (const Case& C : Cases) {
        DS->Append();
        DS->FieldByName("RAW")->SetAsString(C.value);
        DS->Post();
        EXPECT_EQ(DS->FieldByName("RAW")->AsString(), C.back);
        EXPECT_FALSE(DS->FieldByName("RAW")->IsNull());
    }
    DS->Append();
    DS->Post();
    // Only a RAW that was never written reads as null.
    EXPECT_TRUE(DS->FieldByName("RAW")->IsNull());
}

TEST(BlobFields, KeysRestartAfterEmptyTable) {
    auto DS = MakeNotes();
    AddNote(DS.get(), 1, "a");
    AddNote(DS.get(), 2, "b");
    EXPECT_EQ(DS->BlobList()->LastKey(), 2);
    DS->EmptyTable();
    EXPECT_EQ(DS->BlobList()->Count(), 0);
    AddNote(DS.get(), 3, "c");
    // After EmptyTable the keys start again at 1.
    EXPECT_EQ(DS->BlobList()->Items(0)->Key1(), 1);
}

TEST(Constraints, ArePostConditions) {
    struct Case { const char* op; int value; int id; bool holds; };
    // Each operator is tried once where it holds and once where it fails, with 3 as the bound.
    const Case Cases[] = {
        {"=", 3, 3, true},   {"=", 3, 4, false}, {"<", 3, 2, true},   {"<", 3, 3, false},
        {">", 3, 4, true},   {">", 3, 3, false}, {"<=", 3, 3, true},  {"<=", 3, 4, false},
        {">=", 3, 3, true},  {">=", 3, 2, false}, {"<>", 3, 2, true}, {"<>", 3, 3, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.op) + " " + std::to_string(C.value) + " with " + std::to_string(C.id));
        auto DS = MakePeople(false);
        TCTLibConstraintItem* K = DS->Constraints()->Add();
        K->SetFieldName("ID");
        K->SetOperator(C.op);
        K->SetValue(Variant(C.value));
        K->SetErrorMessage("ID out of range");
        DS->Append();
        DS->FieldByName("ID")->SetAsInteger(C.id);
        if (C.holds) {
            DS->Post();
            EXPECT_EQ(DS->RecordCount(), 1);
        } else {
            try {
                DS->Post();
                FAIL();
            } catch (const ECTNotValidException& E) {
                // The failed post throws with exactly the configured message, stays in insert
                // state and adds no record.
                EXPECT_STREQ(E.what(), "ID out of range");   // no component prefix
            }
            EXPECT_EQ(DS->State(), dsInsert);
            EXPECT_EQ(DS->RecordCount(), 0);
        }
    }
}

TEST(Constraints, EveryConstraintIsTestedAndTheFirstFailureSpeaks) {
    auto DS = MakePeople();
    auto Add = [&](const char* Op, int V, const char* Msg) {
        TCTLibConstraintItem* K = DS->Constraints()->Add();
        K->SetFieldName("ID");
        K->SetOperator(Op);
        K->SetValue(Variant(V));
        K->SetErrorMessage(Msg);
    };
    Add(">", 0, "must be positive");
    Add("<", 100, "must be below 100");
    DS->Edit();
    // 150 passes "> 0" but fails "< 100", so the message comes from the second constraint. -1 then
    // fails the first, and 50 passes both.
    DS->FieldByName("ID")->SetAsInteger(150);
    try {
        DS->Post();
        FAIL();
    } catch (const ECTNotValidException& E) {
        EXPECT_STREQ(E.what(), "must be below 100");
    }
    DS->FieldByName("ID")->SetAsInteger(-1);
    EXPECT_THROW(DS->Post(), ECTNotValidException);
    DS->FieldByName("ID")->SetAsInteger(50);
    DS->Post();
    EXPECT_EQ(CurrentId(DS.get()), 50);
}

TEST(Constraints, AnOperatorOutsideTheSixIsRefused) {
    auto DS = MakePeople(false);
    TCTLibConstraintItem* K = DS->Constraints()->Add();
    // Only the six exact spellings are accepted, with no spaces. A refused operator is quoted in
    // the message, and the operator stays "=".
    for (const char* Op : {" = ", "==", "", "!="}) {
        SCOPED_TRACE(Op);
        try {
            K->SetOperator(Op);
            FAIL();
        } catch (const ECTNotValidException& E) {
            EXPECT_NE(std::string(E.what()).find(std::string("'") + Op + "'"), std::string::npos);
        }
    }
    EXPECT_EQ(K->Operator(), "=");
}

TEST(Aggregates, AreNamedFieldsOfTheDataSet) {
    auto DS = MakePeople();
    TCTLibAggregate* A = DS->Aggregates()->Add();
    // A new aggregate is named from a count, Aggregate0 then Aggregate1, and appears as a field of
    // kind fkAggregate.
    EXPECT_EQ(A->AggregateName(), "Aggregate0");
    EXPECT_EQ(A->DisplayName(), "Aggregate0");
    ASSERT_NE(DS->FindField("Aggregate0"), nullptr);
    EXPECT_EQ(DS->FindField("Aggregate0")->FieldKind(), fkAggregate);
    TCTLibAggregate* B = DS->Aggregates()->Add();
    EXPECT_EQ(B->AggregateName(), "Aggregate1");
    // Renaming moves the field: Total exists and Aggregate0 is gone. Only the expression change
    // sets Changed.
    A->SetAggregateName("Total");
    EXPECT_NE(DS->FindField("Total"), nullptr);
    EXPECT_EQ(DS->FindField("Aggregate0"), nullptr);
    EXPECT_FALSE(A->Changed());
    A->SetExpression("SUM(ID)");
    EXPECT_TRUE(A->Changed());
    // Grouping level and index stay while the aggregate is active.
    try {
        // The error text carries the data set's name as a prefix.
        A->SetGroupingLevel(1);
        FAIL();
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_STREQ(E.what(), "People: Property may not be modified while aggregate is active");
    }
    EXPECT_THROW(A->SetIndexName("ByCity"), rtl::EDatabaseError);
    A->SetActive(false);
    A->SetGroupingLevel(1);
    A->SetIndexName("ByCity");
    EXPECT_EQ(A->GroupingLevel(), 1);
    auto Other = MakePeople(false);
    TCTLibAggregate* C = Other->Aggregates()->Add();
    // Assign copies the name, expression and index, adds a Total field to the other data set, and
    // leaves C inactive.
    C->Assign(A);
    EXPECT_EQ(C->AggregateName(), "Total");
    EXPECT_EQ(C->Expression(), "SUM(ID)");
    EXPECT_EQ(C->IndexName(), "ByCity");
    EXPECT_FALSE(C->Active());
    EXPECT_NE(Other->FindField("Total"), nullptr);
    // Deleting the aggregate removes its field and its place in the collection.
    delete A;
    EXPECT_EQ(DS->FindField("Total"), nullptr);
    EXPECT_EQ(DS->Aggregates()->Count(), 1);
}
