// Data sources and data links: state and data notification, master/detail.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vector_dataset.h"

using namespace db;
using dbtest::TVectorDataSet;

namespace {

// A link that writes down what it is told.
class TLogLink : public TDataLink {
public:
    // Events are appended in the order the link is notified; Take hands back the log and empties
    // it, so each check sees only what happened since the previous Take.
    std::vector<std::string> Log;
    std::vector<std::string> Take() { return std::exchange(Log, {}); }

protected:
    // Active and Editing are read while the notification runs, so each entry shows the link's
    // state at that moment rather than a later one.
    void ActiveChanged() override { Log.push_back(Active() ? "active" : "inactive"); }
    void EditingChanged() override { Log.push_back(Editing() ? "editing" : "browsing"); }
    void DataSetChanged() override { Log.push_back("changed"); }
    void DataSetScrolled(int Distance) override { Log.push_back("scrolled " + std::to_string(Distance)); }
    // A null Field stands for a change to the whole record and is logged as "-".
    void RecordChanged(TField* Field) override { Log.push_back("record " + (Field ? Field->FieldName() : "-")); }
    void UpdateData() override { Log.push_back("update"); }
    void CheckBrowseMode() override { Log.push_back("browse"); }
};

// Three rows with ID 1, 2 and 3, left on the first; ID is the key that the detail's MASTER column
// matches.
std::unique_ptr<TVectorDataSet> Master() {
    auto DS = std::make_unique<TVectorDataSet>();
    DS->SetName("Master");
    DS->FieldDefs()->Add("ID", ftInteger);
    DS->FieldDefs()->Add("NAME", ftString, 10);
    DS->Open();
    DS->AppendRecord({rtl::Variant(1), rtl::Variant("one")});
    DS->AppendRecord({rtl::Variant(2), rtl::Variant("two")});
    DS->AppendRecord({rtl::Variant(3), rtl::Variant("three")});
    DS->First();
    return DS;
}

std::unique_ptr<TVectorDataSet> Detail() {
    auto DS = std::make_unique<TVectorDataSet>();
    DS->SetName("Detail");
    DS->FieldDefs()->Add("MASTER", ftInteger);
    DS->FieldDefs()->Add("LINE", ftInteger);
    DS->Open();
    const int Rows[][2] = {{1, 10}, {2, 20}, {1, 11}, {3, 30}, {2, 21}, {2, 22}};
    for (const auto& R : Rows) DS->AppendRecord({rtl::Variant(R[0]), rtl::Variant(R[1])});
    return DS;
}

// Walks from First to Eof, so it moves the cursor and leaves the data set at Eof; it collects only
// the rows the data set currently exposes.
std::vector<int> Lines(TDataSet& DS) {
    std::vector<int> Out;
    for (DS.First(); !DS.Eof(); DS.Next()) Out.push_back(DS.FieldByName("LINE")->AsInteger());
    return Out;
}

} // namespace

TEST(DataLink, HearsStateAndDataEvents) {
    auto DS = Master();
    // The link joins the source before the source has a data set, so it starts inactive and turns
    // active exactly once when the data set arrives.
    TDataSource Source(nullptr);
    TLogLink Link;
    Link.SetDataSource(&Source);
    EXPECT_FALSE(Link.Active());
    Source.SetDataSet(DS.get());
    EXPECT_TRUE(Link.Active());
    EXPECT_EQ(Link.Take(), (std::vector<std::string>{"active"}));

    DS->Next();
    EXPECT_EQ(Link.Take(), (std::vector<std::string>{"browse", "scrolled 1"}));   // the one-record window moved by one
    DS->Edit();
    EXPECT_TRUE(Link.Editing());
    DS->FieldByName("NAME")->SetAsString("deux");
    // Setting a field can log several entries; only the last one, the field-level change naming
    // NAME, is checked.
    std::vector<std::string> L = Link.Take();
    EXPECT_EQ(L.back(), "record NAME");
    DS->Post();
    L = Link.Take();
    EXPECT_EQ(L.front(), "update");   // Post asks the links for their pending values first
    EXPECT_FALSE(Link.Editing());
    DS->Close();
    EXPECT_FALSE(Link.Active());
    // The data set is detached only after Close, so the link has already heard it go inactive.
    Source.SetDataSet(nullptr);
}

TEST(DataLink, ReadOnlyLinkNeverEdits) {
    auto DS = Master();
    TDataSource Source(nullptr);
    Source.SetDataSet(DS.get());
    TLogLink Link;
    Link.SetReadOnly(true);
    Link.SetDataSource(&Source);
    // Edit on a read-only link returns false without putting the data set into edit mode, and the
    // link still reports not editing when the data set is edited directly.
    EXPECT_FALSE(Link.Edit());
    EXPECT_EQ(DS->State(), dsBrowse);
    DS->Edit();
    EXPECT_FALSE(Link.Editing());
}

TEST(DataSource, StateChangesAndAutoEdit) {
    auto DS = Master();
    TDataSource Source(nullptr);
    std::vector<TDataSetState> States;
    // Expected sequence: browse on attach, edit from Source.Edit, browse from Cancel, inactive
    // from disabling and browse from re-enabling; the Edit with AutoEdit off and the Next while
    // disabled add nothing.
    Source.OnStateChange = [&](TDataSource* S) { States.push_back(S->State()); };
    int DataChanges = 0;
    Source.OnDataChange = [&](TDataSource*, TField*) { ++DataChanges; };
    Source.SetDataSet(DS.get());
    EXPECT_EQ(Source.State(), dsBrowse);
    Source.Edit();
    EXPECT_EQ(DS->State(), dsEdit);
    DS->Cancel();
    Source.SetAutoEdit(false);
    Source.Edit();
    EXPECT_EQ(DS->State(), dsBrowse);
    Source.SetEnabled(false);
    EXPECT_EQ(Source.State(), dsInactive);
    DS->Next();
    Source.SetEnabled(true);
    EXPECT_EQ(States, (std::vector<TDataSetState>{dsBrowse, dsEdit, dsBrowse, dsInactive, dsBrowse}));
    EXPECT_GT(DataChanges, 0);
}

TEST(DataSource, FreedDataSetLeavesTheSource) {
    TDataSource Source(nullptr);
    auto DS = Master();
    Source.SetDataSet(DS.get());
    // The data set is destroyed while the source still points at it; the source is expected to
    // drop the pointer and fall back to inactive.
    DS.reset();
    EXPECT_EQ(Source.DataSet(), nullptr);
    EXPECT_EQ(Source.State(), dsInactive);
}

TEST(MasterDetail, DetailFollowsTheMastersScroll) {
    auto M = Master();
    auto D = Detail();
    TDataSource MasterSource(nullptr);
    MasterSource.SetDataSet(M.get());
    // The first name is the master's field and the second is the detail's own, as the reversed
    // call in the circular test shows.
    D->LinkToMaster(&MasterSource, "ID", "MASTER");
    EXPECT_EQ(Lines(*D), (std::vector<int>{10, 11}));
    // MasterChanges is expected to rise by one for each master scroll, not once for each detail
    // row.
    const int Before = D->MasterChanges;
    M->Next();
    EXPECT_EQ(D->MasterChanges, Before + 1);
    EXPECT_EQ(Lines(*D), (std::vector<int>{20, 21, 22}));
    M->Last();
    EXPECT_EQ(Lines(*D), (std::vector<int>{30}));
    // A change of the master's key field reaches the detail too; other fields do not.
    M->Edit();
    const int Mid = D->MasterChanges;
    M->FieldByName("NAME")->SetAsString("x");
    EXPECT_EQ(D->MasterChanges, Mid);
    // Changing ID inside an unposted edit already refilters the detail to master 1's lines; Cancel
    // then restores ID 3.
    M->FieldByName("ID")->SetAsInteger(1);
    EXPECT_EQ(D->MasterChanges, Mid + 1);
    EXPECT_EQ(Lines(*D), (std::vector<int>{10, 11}));
    M->Cancel();
    // The master closing disables the link: the detail shows everything again.
    M->Close();
    // All six detail rows.
    EXPECT_EQ(Lines(*D).size(), 6u);
}

TEST(MasterDetail, CircularLinksAreRefused) {
    auto A = Master();
    auto B = Detail();
    TDataSource SourceA(nullptr), SourceB(nullptr);
    SourceA.SetDataSet(A.get());
    SourceB.SetDataSet(B.get());
    B->LinkToMaster(&SourceA, "ID", "MASTER");
    // B follows SourceA, so SourceA leads to B; nothing leads from SourceB to A yet.
    EXPECT_TRUE(SourceA.IsLinkedTo(B.get()));    // B leads up to SourceA
    EXPECT_FALSE(SourceB.IsLinkedTo(A.get()));
    // A may not follow B, which follows A.
    try {
        A->LinkToMaster(&SourceB, "MASTER", "ID");
        FAIL() << "no exception";
    } catch (const rtl::EDatabaseError& E) {
        // The message is prefixed with the name of the data set whose link is refused.
        EXPECT_EQ(E.Message(), "Master: Circular datalinks are not allowed");
    }
    // Nor may a data set follow a source of its own.
    TDataSource Own(nullptr);
    Own.SetDataSet(B.get());
    // B following a source over B itself is a cycle of one step.
    EXPECT_THROW(B->LinkToMaster(&Own, "MASTER", "MASTER"), rtl::EDatabaseError);
}

namespace {
// Counts the parent-scroll events a nested data set receives.
class TNestedProbe : public TVectorDataSet {
public:
    int ParentScrolls = 0;
    void DataEvent(TDataEvent Event, std::intptr_t Info) override {
        // Counts the event, then passes every event on so the nested data set keeps its normal
        // handling.
        if (Event == deParentScroll) ++ParentScrolls;
        TVectorDataSet::DataEvent(Event, Info);
    }
};
} // namespace

TEST(NestedDataSet, FollowsItsParentsScrollAndForgetsAFreedParent) {
    auto Parent = std::make_unique<TVectorDataSet>();
    Parent->FieldDefs()->Add("ID", ftInteger);
    Parent->FieldDefs()->Add("LINES", ftDataSet);
    Parent->Open();
    // Only ID is given; the LINES column holds no value.
    Parent->AppendRecord({rtl::Variant(1)});
    Parent->AppendRecord({rtl::Variant(2)});
    auto* Field = dynamic_cast<TDataSetField*>(Parent->FieldByName("LINES"));
    ASSERT_NE(Field, nullptr);
    EXPECT_EQ(Field->DisplayText(), "(DataSet)");

    TNestedProbe Nested;
    Nested.FieldDefs()->Add("LINE", ftInteger);
    // The binding goes both ways: the field reports the nested data set back.
    Nested.SetDataSetField(Field);
    EXPECT_EQ(Field->NestedDataSet(), &Nested);
    Nested.Open();
    EXPECT_THROW(Nested.SetDataSetField(nullptr), rtl::EDatabaseError);   // not while open
    Parent->First();
    Parent->Next();
    // First and Next each send one parent scroll, for two in all; the appends happened before the
    // binding, and Open adds none.
    EXPECT_EQ(Nested.ParentScrolls, 2);
    // A source may not lead a nested data set back to its own parent.
    TDataSource NestedSource(nullptr);
    NestedSource.SetDataSet(&Nested);
    // The parent counts as linked to a source over its own nested data set, which is what stops a
    // link from closing that loop.
    EXPECT_TRUE(Parent->IsLinkedTo(&NestedSource));

    Parent.reset();   // the field goes with its data set
    // Nested lives on the stack and outlives the parent; it only loses its field pointer.
    EXPECT_EQ(Nested.DataSetField(), nullptr);
}
