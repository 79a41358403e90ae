// The data load: what it holds and owns.
#include <gtest/gtest.h>

#include <memory>

#include "dataset/clientdataset.h"
#include "dataset/dataload.h"
#include "dataset/updatesql.h"
#include "db/fielddefs.h"
#include "rtl/typinfo.h"

using namespace tarnix;
using namespace db;

namespace {

TEST(DataLoad, HoldsFieldDefsAClientDataSetAndAnUpdateObject) {
    rtl::TComponent Form(nullptr);
    auto* Load = new TCTDataLoad(&Form);
    ASSERT_NE(Load->ClientDataSet(), nullptr);
    ASSERT_NE(Load->UpdateSQL(), nullptr);
    EXPECT_EQ(Load->ClientDataSet()->Owner(), Load);
    EXPECT_EQ(Load->UpdateSQL()->Owner(), Load);
    EXPECT_TRUE(Load->ClientDataSet()->EmptyOnClose());
    EXPECT_FALSE(Load->StoreDefs());

    // The definitions are copied, not shared.
    TFieldDefs Source(nullptr);
    Source.Add("ID", ftInteger);
    Source.Add("NAME", ftString, 20);
    Load->SetFieldDefs(&Source);
    Source.Clear();
    ASSERT_EQ(Load->FieldDefs()->Count(), 2);
    EXPECT_EQ(Load->FieldDefs()->Items(1)->Name(), "NAME");
    EXPECT_EQ(Load->FieldDefs()->Items(1)->Size(), 20);
    // Kept in a form description only when asked and not empty.
    EXPECT_FALSE(Load->FieldDefsStored());
    Load->SetStoreDefs(true);
    EXPECT_TRUE(Load->FieldDefsStored());
    Load->FieldDefs()->Clear();
    EXPECT_FALSE(Load->FieldDefsStored());

    Load->SetTableName("people");
    EXPECT_EQ(rtl::GetPropValue(Load, "TableName").AsString(), "people");
}

} // namespace
