// Tests of component ownership, names, notification and loading; TList, TObjectList; collections.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "rtl/classes.h"

using namespace rtl;

namespace {

// Labels by address: a component told about another sees it half built or half destroyed,
// so it may only compare the pointer.
std::map<const TComponent*, std::string>& Labels() {
    // Shared by every test and never cleared here, so a later component allocated at a freed
    // address simply gets its label overwritten by Labelled.
    static std::map<const TComponent*, std::string> L;
    return L;
}

// Gives "?" for any address never labelled, such as a plain TComponent, so a log line can still be
// built without touching the component itself.
std::string LabelOf(const TComponent* C) {
    auto It = Labels().find(C);
    return It == Labels().end() ? std::string("?") : It->second;
}

// Runs in TWatcher's base-initializer argument, before the TComponent constructor adds the new
// component to its owner. Storing the tag first means the owner's insert notification can already
// find it, which is how "form insert a" appears. It returns Owner unchanged so it can stand in as
// the constructor argument.
TComponent* Labelled(TComponent* Owner, const TComponent* Self, const std::string& Tag) {
    Labels()[Self] = Tag;   // before the base constructor tells the owner
    return Owner;
}

// Records what happens to it in a shared log; holds a reference that free notification must clear.
class TWatcher : public TComponent {
public:
    // This constructor uses `this` only as a map key here; the object is not built yet.
    TWatcher(TComponent* AOwner, std::vector<std::string>& Log, const std::string& Tag)
        : TComponent(Labelled(AOwner, this, Tag)), FLog(Log), FTagText(Tag) {}
    // The suffix shows whether the base had already put the component in csDestroying by the time
    // this body ran, as it has when the component goes through Free or is freed by its owner.
    ~TWatcher() override {
        FLog.push_back(FTagText + " destroyed" + (ComponentState().Contains(csDestroying) ? " (destroying)" : ""));
    }

    // Stores the reference and asks Other to notify this component on removal. A null Other clears
    // the reference without registering anything.
    void Watch(TComponent* Other) {
        FWatched = Other;
        if (Other) Other->FreeNotification(this);
    }
    TComponent* Watched() const { return FWatched; }

    // The base runs first so its own bookkeeping happens. Only a removal of the watched component
    // clears FWatched; removals of others are just logged.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        const char* Op = Operation == opInsert ? " insert " : " remove ";
        FLog.push_back(FTagText + Op + LabelOf(AComponent));
        if (Operation == opRemove && AComponent == FWatched) FWatched = nullptr;
    }
    // The log line comes after the base Loaded, so a test sees the component once the base work is
    // done.
    void Loaded() override {
        TComponent::Loaded();
        FLog.push_back(FTagText + " loaded");
    }

private:
    // Refers to a vector the test owns. Each test declares Log before its watchers, so stack
    // watchers are destroyed while the log still exists.
    std::vector<std::string>& FLog;
    std::string FTagText;
    TComponent* FWatched = nullptr;
};

// Checks membership only, for notifications whose order relative to other lines is not fixed.
bool Has(const std::vector<std::string>& Log, const std::string& Line) {
    return std::find(Log.begin(), Log.end(), Line) != Log.end();
}

} // namespace

TEST(Component, OwnerFreesItsComponents) {
    std::vector<std::string> Log;
    auto* Form = new TWatcher(nullptr, Log, "form");
    auto* A = new TWatcher(Form, Log, "a");
    auto* B = new TWatcher(Form, Log, "b");
    EXPECT_EQ(Form->ComponentCount(), 2);
    EXPECT_EQ(Form->Components(0), A);
    EXPECT_EQ(B->Owner(), Form);
    EXPECT_EQ(B->ComponentIndex(), 1);
    EXPECT_TRUE(Has(Log, "form insert a"));
    // Two components occupy indexes 0 and 1, so index 2 raises.
    EXPECT_THROW(Form->Components(2), EListError);

    delete A;   // a freed component leaves its owner, which tells the others
    EXPECT_EQ(Form->ComponentCount(), 1);
    EXPECT_TRUE(Has(Log, "form remove a"));
    EXPECT_TRUE(Has(Log, "b remove a"));

    Log.clear();
    Form->Free();
    // The exact list shows form's own destructor body logging before b's, since a derived
    // destructor runs before the base one that frees b. It also shows that no remove line is
    // logged for b while the owner is going away.
    EXPECT_EQ(Log, (std::vector<std::string>{"form destroyed (destroying)", "b destroyed (destroying)"}));
}

// The two components have different owners, so only free notification, not ownership, links them.
TEST(Component, FreeNotificationClearsReferences) {
    std::vector<std::string> Log;
    TWatcher FormA(nullptr, Log, "formA");
    TWatcher FormB(nullptr, Log, "formB");
    auto* Database = new TWatcher(&FormA, Log, "db");
    auto* Query = new TWatcher(&FormB, Log, "query");   // owned elsewhere, watches the database
    Query->Watch(Database);
    EXPECT_TRUE(Database->ComponentState().Contains(csFreeNotification));

    delete Database;
    EXPECT_EQ(Query->Watched(), nullptr);
    EXPECT_TRUE(Has(Log, "query remove db"));
    EXPECT_EQ(FormA.ComponentCount(), 0);

    // A watcher freed first is forgotten: freeing the watched one later tells nobody stale.
    auto* Db2 = new TWatcher(&FormA, Log, "db2");
    auto* Q2 = new TWatcher(&FormB, Log, "q2");
    Q2->Watch(Db2);
    // Deleting Q2 then logs "db2 remove q2", so Db2 is told when a component it notifies goes
    // away.
    Db2->FreeNotification(Q2);   // both ways
    delete Q2;
    EXPECT_TRUE(Has(Log, "db2 remove q2"));
    Log.clear();
    delete Db2;
    // After Q2 is gone, freeing Db2 must not notify it, so no such line may appear.
    EXPECT_FALSE(Has(Log, "q2 remove db2"));

    // RemoveFreeNotification ends it.
    auto* Db3 = new TWatcher(&FormA, Log, "db3");
    auto* Q3 = new TWatcher(&FormB, Log, "q3");
    Q3->Watch(Db3);
    Db3->RemoveFreeNotification(Q3);
    delete Db3;
    // Db3 is freed here, so the stale pointer is only compared as an address, never dereferenced.
    EXPECT_EQ(Q3->Watched(), Db3);   // not told
}

TEST(Component, OwnedWatchersHearWhenTheOwnerIsFreed) {
    std::vector<std::string> Log;
    auto* Form = new TWatcher(nullptr, Log, "form");
    auto* Database = new TWatcher(Form, Log, "db");
    auto* Query = new TWatcher(Form, Log, "query");
    Query->Watch(Database);
    delete Form;   // whatever the order, no component is told about one already freed (ASan checks)
    EXPECT_TRUE(Has(Log, "db destroyed (destroying)"));
    EXPECT_TRUE(Has(Log, "query destroyed (destroying)"));
}

TEST(Component, Names) {
    TComponent Form(nullptr);
    auto* A = new TComponent(&Form);
    auto* B = new TComponent(&Form);
    A->SetName("Edit1");
    // Lookup ignores case: "EDIT1" finds the component named "Edit1".
    EXPECT_EQ(Form.FindComponent("EDIT1"), A);
    // B is still nameless, yet an empty name finds nothing.
    EXPECT_EQ(Form.FindComponent(""), nullptr);
    EXPECT_EQ(Form.FindComponent("Edit2"), nullptr);

    struct Case { const char* name; const char* error; };
    static const Case kCases[] = {
        {"1abc", "''1abc'' is not a valid component name"},
        {"a b", "''a b'' is not a valid component name"},
        {"edit1", "A component named edit1 already exists"},   // unique without regard to case
    };
    for (const auto& c : kCases) {
        try {
            B->SetName(c.name);
            ADD_FAILURE() << c.name;
        } catch (const EComponentError& E) {
            EXPECT_EQ(E.Message(), c.error);
        }
        // Each rejected SetName leaves the name as it was, which is empty.
        EXPECT_EQ(B->Name(), "");
    }
    A->SetName("EDIT1");   // its own name in other letters is fine
    EXPECT_EQ(A->Name(), "EDIT1");
    B->SetName("");
    auto* C = new TComponent(&Form);
    EXPECT_EQ(C->Name(), "");   // several components may be nameless
    C->SetTag(7);
    EXPECT_EQ(C->Tag(), 7);
    EXPECT_EQ(C->ClassName(), "TComponent");
    EXPECT_EQ(C->GetOwner(), &Form);

    // Moving a component to an owner that has its name fails.
    TComponent Other(nullptr);
    auto* D = new TComponent(&Other);
    D->SetName("Edit1");
    // InsertComponent checks the name against the new owner before the move, so on failure D stays
    // with Other.
    EXPECT_THROW(Form.InsertComponent(D), EComponentError);
    EXPECT_EQ(D->Owner(), &Other);
}

TEST(Component, LoadingEndsWithLoaded) {
    std::vector<std::string> Log;
    TWatcher Form(nullptr, Log, "form");
    Form.BeginLoading();
    auto* A = new TWatcher(&Form, Log, "a");
    // A component created while its owner is loading starts with both csLoading and csReading.
    EXPECT_TRUE(A->ComponentState().Contains(csLoading));
    EXPECT_TRUE(A->ComponentState().Contains(csReading));
    Log.clear();
    Form.EndLoading();
    // EndLoading calls Loaded on the owner first, then on its components.
    EXPECT_EQ(Log, (std::vector<std::string>{"form loaded", "a loaded"}));
    EXPECT_FALSE(A->ComponentState().Contains(csLoading));
    EXPECT_FALSE(Form.ComponentState().Contains(csReading));
    auto* B = new TWatcher(&Form, Log, "b");
    // Once loading has ended, a new component does not start in csLoading.
    EXPECT_FALSE(B->ComponentState().Contains(csLoading));
}

TEST(Persistent, AssignWithoutSupportRaises) {
    TComponent C(nullptr);
    TStringList L;
    try {
        C.Assign(&L);
        ADD_FAILURE();
    } catch (const EConvertError& E) {
        // The message names the source class first and then the destination.
        EXPECT_EQ(E.Message(), "Cannot assign a TStringList to a TComponent");
    }
}

// Trace: Add gives [x0,x1,x2,x3]. Move(0,3) gives [x1,x2,x3,x0]. Exchange(0,1) gives
// [x2,x1,x3,x0]. Remove(x2) returns 0 and leaves [x1,x3,x0]; a second Remove returns -1.
// Insert(0,nullptr) then Pack brings the count back to 3, and sorting by address leaves x3 last,
// since array elements lie at rising addresses.
TEST(List, PointersAndErrors) {
    int X[4] = {};
    TList L;
    for (int& P : X) L.Add(&P);
    EXPECT_EQ(L.Count(), 4);
    EXPECT_EQ(L.IndexOf(&X[2]), 2);
    L.Move(0, 3);
    EXPECT_EQ(L[3], &X[0]);
    L.Exchange(0, 1);
    EXPECT_EQ(L.First(), &X[2]);
    EXPECT_EQ(L.Remove(&X[2]), 0);
    EXPECT_EQ(L.Remove(&X[2]), -1);
    L.Insert(0, nullptr);
    L.Pack();
    EXPECT_EQ(L.Count(), 3);
    L.Sort([](Pointer A, Pointer B) { return A < B ? -1 : A > B ? 1 : 0; });
    EXPECT_EQ(L.Last(), &X[3]);
    try {
        L.Delete(3);
        ADD_FAILURE();
    } catch (const EListError& E) {
        EXPECT_EQ(E.Message(), "List index out of bounds (3)");
    }
    // Growing the count pads the new slots with nullptr.
    L.SetCount(5);
    EXPECT_EQ(L[4], nullptr);
}

TEST(List, ObjectListOwns) {
    // The counter is static so the local class's destructor can reach it without any capture.
    static int Freed = 0;
    struct TItem : TObject {
        ~TItem() override { ++Freed; }
    };
    Freed = 0;
    {
        TObjectList L;
        auto* A = new TItem;
        L.Add(A);
        L.Add(new TItem);
        L.Add(new TItem);
        // Extract removes A without freeing it. Delete(0) then frees the first remaining item
        // (Freed 1), and the list frees the last one when it goes out of scope (Freed 3).
        EXPECT_EQ(L.Extract(A), A);   // extracted: no longer owned
        L.Delete(0);
        EXPECT_EQ(Freed, 1);
        delete A;
        EXPECT_EQ(Freed, 2);
    }
    EXPECT_EQ(Freed, 3);
    // A list built with false frees nothing on Clear, so Freed stays at 3.
    TObjectList NotOwning(false);
    TItem Kept;
    NotOwning.Add(&Kept);
    NotOwning.Clear();
    EXPECT_EQ(Freed, 3);
}

namespace {

class TColumn : public TCollectionItem {
public:
    explicit TColumn(TCollection* Collection) : TCollectionItem(Collection), FTitle("new") {}
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) {
        FTitle = Value;
        // false reports a change to this item alone; the collection's Update then receives this
        // item, as the test's "a" entry shows.
        Changed(false);
    }
    void Assign(TPersistent* Source) override {
        if (auto* C = dynamic_cast<TColumn*>(Source)) {
            SetTitle(C->FTitle);
            return;
        }
        // Any source that is not a TColumn goes to the base Assign.
        TCollectionItem::Assign(Source);
    }
    std::string DisplayName() const override { return FTitle; }

private:
    std::string FTitle;
};

class TColumns : public TOwnedCollection {
public:
    explicit TColumns(TPersistent* Owner) : TOwnedCollection(Owner, CollectionItemClassOf<TColumn>()) {}
    TColumn* Items(Integer Index) const { return static_cast<TColumn*>(TCollection::Items(Index)); }
    TColumn* Add() { return static_cast<TColumn*>(TCollection::Add()); }
    std::vector<std::string> Updates;

protected:
    void Update(TCollectionItem* Item) override {
        // A null Item stands for the whole collection and is logged as "*".
        Updates.push_back(Item ? Item->DisplayName() : std::string("*"));
    }
    // Only deleting and added actions are recorded; any other notification is ignored.
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
        if (Action == cnDeleting) Updates.push_back("deleting " + Item->DisplayName());
        if (Action == cnAdded) Updates.push_back("added " + Item->DisplayName());   // a whole item
    }
};

std::vector<std::string> Titles(const TColumns& C) {
    std::vector<std::string> R;
    for (Integer I = 0; I < C.Count(); ++I) R.push_back(C.Items(I)->Title());
    return R;
}

} // namespace

TEST(Collection, ItemsUpdatesAndMoves) {
    TComponent Grid(nullptr);
    Grid.SetName("Grid1");
    TColumns Cols(&Grid);
    TColumn* A = Cols.Add();
    TColumn* B = Cols.Add();
    TColumn* C = Cols.Add();
    EXPECT_EQ(B->ID(), 1);
    // Each Add logs the item as added under its default title, then one whole-collection update.
    EXPECT_EQ(Cols.Updates, (std::vector<std::string>{"added new", "*", "added new", "*", "added new", "*"}));
    Cols.Updates.clear();

    A->SetTitle("a");
    EXPECT_EQ(Cols.Updates, (std::vector<std::string>{"a"}));   // one item changed
    Cols.BeginUpdate();
    B->SetTitle("b");
    C->SetTitle("c");
    Cols.EndUpdate();
    // Between BeginUpdate and EndUpdate the per-item updates are held back, and EndUpdate gives a
    // single null update.
    EXPECT_EQ(Cols.Updates, (std::vector<std::string>{"a", "*"}));   // held back, then one for all

    // Moving C from index 2 to 0 shifts A and B up by one.
    C->SetIndex(0);
    EXPECT_EQ(Titles(Cols), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(C->Index(), 0);
    static_cast<TColumn*>(Cols.Insert(1))->SetTitle("x");
    EXPECT_EQ(Titles(Cols), (std::vector<std::string>{"c", "x", "a", "b"}));
    // IDs stay with their items across moves: B keeps ID 1 even though it now sits at index 3.
    EXPECT_EQ(Cols.FindItemID(1), B);
    // The path is the owner's name followed by the item's current index, here 3.
    EXPECT_EQ(B->GetNamePath(), "Grid1[3]");

    Cols.Updates.clear();
    Cols.Delete(0);
    // The deleting notification comes before the item goes, so its title can still be read; a
    // whole-collection update follows.
    EXPECT_EQ(Cols.Updates, (std::vector<std::string>{"deleting c", "*"}));
    delete A;   // an item freed directly leaves its collection
    EXPECT_EQ(Titles(Cols), (std::vector<std::string>{"x", "b"}));

    TColumns Copy(nullptr);
    Copy.Add()->SetTitle("old");
    // Assign replaces the target's items: "old" is gone and the titles match the source.
    Copy.Assign(&Cols);
    Copy.Updates.clear();
    EXPECT_EQ(Titles(Copy), (std::vector<std::string>{"x", "b"}));
    Cols.Clear();
    EXPECT_EQ(Cols.Count(), 0);
    EXPECT_THROW(Cols.Items(0), EListError);
}

TEST(Set, Operations) {
    enum TColour { clRed, clGreen, clBlue };
    using TColours = TSet<TColour>;
    TColours S{clRed, clBlue};
    EXPECT_TRUE(S.Contains(clBlue));
    EXPECT_FALSE(S.Contains(clGreen));
    EXPECT_EQ(S + TColours{clGreen}, (TColours{clRed, clGreen, clBlue}));
    EXPECT_EQ(S - TColours{clRed}, TColours{clBlue});
    EXPECT_EQ(S * (TColours{clRed, clGreen}), TColours{clRed});
    EXPECT_TRUE(TColours{clRed} <= S);
    EXPECT_FALSE(S <= TColours{clRed});
    // clRed and clBlue are bits 0 and 2, so 1 + 4 = 5; FromInt(2) sets bit 1 alone, which is
    // clGreen.
    EXPECT_EQ(S.ToInt(), 5u);
    EXPECT_EQ(TColours::FromInt(2), TColours{clGreen});
    EXPECT_TRUE(TColours().Empty());
    S -= clRed;
    S += clGreen;
    EXPECT_EQ(S, (TColours{clGreen, clBlue}));
}
