// The client data set (field definitions, a master link as a record filter that
// keeps the user's own filter) and the nested data set (records kept inside a
// dataset-typed field of the parent's record, and how they reach that record).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/texts.h"
#include "dataset/clientdataset.h"
#include "dataset/nesteddataset.h"
#include "dataset/tests/memtest.h"
#include "db/datasource.h"
#include "db/fields.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace db;
using dstest::Rows;

namespace {

TEST(ClientDataSet, CannotOpenWithoutFieldDefs) {
    TCTClientDataSet DS(nullptr);
    DS.SetName("cdsEmpty");
    EXPECT_TRUE(DS.CachedUpdates());
    EXPECT_TRUE(DS.StoreDefs());
    try {
        DS.Open();
        FAIL() << "opened without field definitions";
    } catch (const ECTDataSetException& E) {
        EXPECT_EQ(E.Message(), "cdsEmpty: " + std::string(SNoFieldDefs));
    }
    EXPECT_FALSE(DS.Active());
}

TEST(ClientDataSet, EmptyOnCloseDecidesWhetherRecordsOutliveAClose) {
    for (bool Empty : {false, true}) {
        SCOPED_TRACE(Empty);
        TCTClientDataSet DS(nullptr);
        dstest::DefinePeople(&DS);
        DS.SetEmptyOnClose(Empty);
        DS.Open();
        dstest::FillPeople(&DS);
        DS.Close();
        DS.Open();
        EXPECT_EQ(DS.RecordCount(), Empty ? 0 : 5);
    }
}

// A city master over the people: the people follow the master's current city.
class MasterFilter : public ::testing::Test {
protected:
    void SetUp() override {
        Cities.SetName("cdsCities");
        Cities.FieldDefs()->Add("CITY", ftString, 12);
        Source.SetDataSet(&Cities);
        People.SetName("cdsPeople");
        dstest::DefinePeople(&People);
        People.Open();
        dstest::FillPeople(&People);
        People.Close();
        People.SetIndexFieldNames("CITY");
        People.SetMasterFields("CITY");
        People.SetMasterSource(&Source);
        People.SetFiltered(true);
        // The user's own filter: everybody but Dora.
        People.OnFilterRecord = [](TDataSet* DS, bool& Accept) { Accept = DS->FieldByName("ID")->AsInteger() != 4; };
    }
    void OpenCities() {
        Cities.Open();
        for (const char* City : {"Bern", "Basel", "Chur"}) Cities.AppendRecord({rtl::Variant(City)});
        Cities.First();
    }
    std::vector<std::string> Names() {
        std::vector<std::string> Result;
        for (People.First(); !People.Eof(); People.Next()) Result.push_back(People.FieldByName("NAME")->AsString());
        return Result;
    }

    TCTClientDataSet Cities{nullptr};
    TDataSource Source{nullptr};
    TCTClientDataSet People{nullptr};
};

TEST_F(MasterFilter, DetailFollowsTheMastersRecordAndTheUsersFilterComesBack) {
    People.Open();
    EXPECT_FALSE(People.MasterActive());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Bert", "carla", "Dorothea"}));

    OpenCities();   // the master becomes active: its filter stands in for the user's
    EXPECT_TRUE(People.MasterActive());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Dora "}));
    Cities.Next();
    EXPECT_EQ(Names(), std::vector<std::string>{"carla"});
    Cities.Next();
    EXPECT_EQ(Names(), std::vector<std::string>{"Dorothea"});
    Cities.Append();
    Cities.FieldByName("CITY")->SetAsString("Genf");
    Cities.Post();
    EXPECT_EQ(Names(), std::vector<std::string>{"Bert"});

    // Closed and opened again while the master is active, twice: each open saves the
    // user's handler, never the master filter, and each close puts it back.
    for (int Round = 0; Round < 2; ++Round) {
        SCOPED_TRACE(Round);
        People.Close();
        EXPECT_FALSE(People.SavedFilterRecord());
        People.Open();
        EXPECT_TRUE(People.MasterActive());
        EXPECT_TRUE(People.SavedFilterRecord());
        Cities.First();
        EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Dora "}));
    }
    Cities.Close();   // the master goes: the user's filter is back in force
    EXPECT_FALSE(People.MasterActive());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Bert", "carla", "Dorothea"}));
    People.Close();
    People.Open();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Bert", "carla", "Dorothea"}));
}

TEST_F(MasterFilter, ASourceLeadingBackIsRefused) {
    TDataSource Back(nullptr);
    Back.SetDataSet(&People);   // People follow Cities: Cities cannot follow People
    try {
        Cities.SetMasterSource(&Back);
        FAIL() << "circular link accepted";
    } catch (const ECTDataSetException& E) {
        EXPECT_EQ(E.Message(), "cdsCities: " + std::string(SCircularDataLink));
    }
    EXPECT_EQ(Cities.MasterSource(), nullptr);
}

// ---- Nested data set ------------------------------------------------------------------

class Nested : public ::testing::Test {
protected:
    void SetUp() override {
        Orders.SetName("cdsOrders");
        Orders.FieldDefs()->Add("ID", ftInteger);
        Orders.FieldDefs()->Add("ITEMS", ftDataSet);
        Items.SetName("ndsItems");
        Items.FieldDefs()->Add("ITEM", ftString, 10);
    }
    void OpenBoth() {
        Orders.Open();
        for (int Id : {1, 2}) Orders.AppendRecord({rtl::Variant(Id)});
        Orders.First();
        Items.SetDataSetField(static_cast<TDataSetField*>(Orders.FieldByName("ITEMS")));
        Items.Open();
    }
    std::vector<std::string> ItemsOf(int Id) {
        EXPECT_TRUE(Orders.Locate("ID", rtl::Variant(Id), TLocateOptions{}));
        std::vector<std::string> Result;
        for (Items.First(); !Items.Eof(); Items.Next()) Result.push_back(Items.FieldByName("ITEM")->AsString());
        return Result;
    }
    void Add(const char* Item) {
        Items.Append();
        Items.FieldByName("ITEM")->SetAsString(Item);
        Items.Post();
    }

    TCTClientDataSet Orders{nullptr};
    TCTNestedDataSet Items{nullptr};
};

TEST_F(Nested, NeedsADataSetField) {
    try {
        Items.Open();
        FAIL() << "opened without a field";
    } catch (const ECTDataSetException& E) {
        EXPECT_EQ(E.Message(), "ndsItems: " + std::string(SDataSetFieldUndefined));
    }
    EXPECT_TRUE(Items.StoreDefs());
    EXPECT_TRUE(Items.EmptyOnClose());
}

TEST_F(Nested, RecordsPostedAndCancelledInsideAnEditedParent) {
    OpenBoth();
    Orders.Edit();
    Add("pen");
    Items.Append();
    Items.FieldByName("ITEM")->SetAsString("ink");
    Items.Cancel();   // a cancelled nested record never reaches the parent
    Add("pad");
    Orders.Post();
    EXPECT_EQ(ItemsOf(2), std::vector<std::string>{});
    EXPECT_EQ(ItemsOf(1), (std::vector<std::string>{"pen", "pad"}));

    // The parent's cancel drops what was posted into its record meanwhile.
    Orders.Edit();
    Add("cup");
    EXPECT_EQ(Rows(&Items), (std::vector<std::string>{"pen", "pad", "cup"}));
    Orders.Cancel();
    EXPECT_EQ(Rows(&Items), (std::vector<std::string>{"pen", "pad"}));
    EXPECT_EQ(ItemsOf(2), std::vector<std::string>{});
    EXPECT_EQ(ItemsOf(1), (std::vector<std::string>{"pen", "pad"}));
}

// Posting a nested record while the parent browsed used to succeed and vanish at
// the parent's next scroll; the parent is now put into edit first.
TEST_F(Nested, APostWhileTheParentBrowsesPutsTheParentIntoEdit) {
    OpenBoth();
    ASSERT_EQ(Orders.State(), dsBrowse);
    Add("mug");
    EXPECT_EQ(Orders.State(), dsEdit);
    Orders.Post();
    Items.First();
    Items.Edit();   // an edit of an existing nested record does the same
    EXPECT_EQ(Orders.State(), dsEdit);
    Items.FieldByName("ITEM")->SetAsString("jug");
    Items.Post();
    EXPECT_EQ(ItemsOf(2), std::vector<std::string>{});   // the scroll posts the parent
    EXPECT_EQ(ItemsOf(1), std::vector<std::string>{"jug"});
    Items.Delete();
    EXPECT_EQ(Orders.State(), dsEdit);
    Orders.Post();
    EXPECT_EQ(ItemsOf(2), std::vector<std::string>{});
    EXPECT_EQ(ItemsOf(1), std::vector<std::string>{});
}

TEST_F(Nested, ARefusingParentRefusesTheNestedChange) {
    OpenBoth();
    Orders.SetOptions(TDataSetOptions{opDisableEdits});
    EXPECT_THROW(Add("mug"), rtl::Exception);
    EXPECT_EQ(Items.State(), dsBrowse);
    EXPECT_TRUE(Items.IsEmpty());
}

// Opened before its parent, a nested data set waits, and refuses to be used meanwhile
// rather than spinning on the message queue until the parent opens.
TEST_F(Nested, OpenedBeforeItsParentItWaitsAndIsClosedUntilThen) {
    rtl::TComponent Form(nullptr);
    for (int I = 0; I < Orders.FieldDefs()->Count(); ++I) Orders.FieldDefs()->Items(I)->CreateField(&Form);
    Items.SetDataSetField(static_cast<TDataSetField*>(Orders.FieldByName("ITEMS")));
    Items.Open();
    EXPECT_EQ(Items.State(), dsOpening);
    EXPECT_FALSE(Items.Active());
    try {
        Items.First();
        FAIL() << "used before the parent opened";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "ndsItems: " + std::string(SDataSetClosed));
    }
    Orders.Open();
    EXPECT_TRUE(Items.Active());
    Orders.AppendRecord({rtl::Variant(7)});
    Add("box");
    Orders.Post();
    Orders.Close();
    Items.Close();
    Orders.Open();
    Items.Open();
    EXPECT_EQ(ItemsOf(7), std::vector<std::string>{"box"});
    Items.Close();
    Orders.Close();
}

} // namespace
