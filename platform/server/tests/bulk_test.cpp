// Bulk copy In and Out through the server's bulk interface.
#include <gtest/gtest.h>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

const char* const kTable =
    "create table allt (i int null, si smallint null, ti tinyint null, bi bigint null, b bit not null,\n"
    "  r real null, f float null, m money null, sm smallmoney null, n numeric(38,10) null, d decimal(5,2) null,\n"
    "  dt datetime null, sdt smalldatetime null, c char(4) null, vc varchar(20) null, t text null,\n"
    "  bn binary(3) null, vb varbinary(10) null, im image null)";

Value Text(DataType T, const std::string& S, int32_t Prec = 0, int32_t Scale = 0) {
    Value v;
    EXPECT_EQ(TextToValue(S, TypeSpec{T, 0, Prec, Scale}, v), ConvError::None) << S;
    return v;
}

std::string RowText(const Row& R) {
    std::string out;
    for (size_t i = 0; i < R.size(); ++i) out += (i ? "|" : "") + (R[i].IsNull ? std::string("NULL") : ValueToText(R[i]));
    return out;
}

} // namespace

TEST(Bulk, InAndOutRoundTripEveryType) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    ASSERT_TRUE(s);
    Batch(*s, kTable);
    using D = DataType;
    std::vector<Row> rows = {
        {Text(D::Int, "2147483647"), Text(D::SmallInt, "-32768"), Text(D::TinyInt, "255"),
         Text(D::BigInt, "-9223372036854775808"), Text(D::Bit, "1"), Text(D::Real, "1.5"), Text(D::Float, "0.1"),
         Text(D::Money, "922337203685477.5807"), Text(D::Money4, "-214748.3648"),
         Text(D::Numeric, "1234567890123456789012345678.0123456789", 38, 10), Text(D::Decimal, "-999.99", 5, 2),
         Text(D::DateTime, "Dec 31 9999 11:59:59:997PM"), Text(D::DateTime4, "Jun  6 2079 11:59PM"),
         Text(D::Char, "ab"), Text(D::VarChar, ""), Text(D::Text, std::string(100000, 'x')),
         Text(D::Binary, "010203"), Text(D::VarBinary, "00"), Text(D::Image, "DEADBEEF")},
        {Value{}, Value{}, Value{}, Value{}, Text(D::Bit, "0"), Value{}, Value{}, Value{}, Value{}, Value{}, Value{},
         Text(D::DateTime, "Jan  1 1753 12:00:00:003AM"), Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}},
    };
    Messages msgs;
    auto in = s->BulkInit("master..allt", true, msgs);
    ASSERT_TRUE(in) << (msgs.empty() ? "" : msgs[0].Text);
    EXPECT_EQ(in->Columns().size(), 19u);
    EXPECT_EQ(in->Columns()[9].Precision, 38);
    EXPECT_EQ(in->Columns()[9].Scale, 10);
    EXPECT_EQ(in->Columns()[14].MaxLength, 20);
    EXPECT_FALSE(in->Columns()[4].Nullable);
    for (const Row& r : rows) ASSERT_TRUE(in->SendRow(r, msgs)) << msgs.back().Text;
    int64_t count = 0;
    ASSERT_TRUE(in->Done(count, msgs));
    EXPECT_EQ(count, 2);
    in.reset();

    auto out = s->BulkInit("allt", false, msgs);
    ASSERT_TRUE(out);
    Row r;
    std::vector<std::string> got;
    while (out->FetchRow(r, msgs)) got.push_back(RowText(r));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "2147483647|-32768|255|-9223372036854775808|1|1.5|0.1|922337203685477.5807|-214748.3648|"
                      "1234567890123456789012345678.0123456789|-999.99|Dec 31 9999 11:59:59:997PM|Jun  6 2079 11:59PM|"
                      "ab  ||" + std::string(100000, 'x') + "|010203|00|DEADBEEF");
    EXPECT_EQ(got[1], "NULL|NULL|NULL|NULL|0|NULL|NULL|NULL|NULL|NULL|NULL|Jan  1 1753 12:00:00:003AM|NULL|NULL|NULL|NULL|NULL|NULL|NULL");
}

TEST(Bulk, ARefusedBatchKeepsTheEarlierBatches) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    Batch(*s, "create table k (id int not null, v varchar(3) null)\ncreate unique index k_id on k (id)");
    Messages msgs;
    auto in = s->BulkInit("k", true, msgs);
    ASSERT_TRUE(in);
    auto row = [](int id, const char* v) {
        Row r(2);
        r[0].SetInt(DataType::Int, id);
        if (v) r[1].SetBytes(DataType::VarChar, v);
        return r;
    };
    int64_t count = 0;
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(in->SendRow(row(i, "a"), msgs));
    ASSERT_TRUE(in->Batch(count, msgs));
    EXPECT_EQ(count, 3);
    // second batch: row 5 of the copy is a duplicate key
    EXPECT_TRUE(in->SendRow(row(4, "b"), msgs));
    EXPECT_FALSE(in->SendRow(row(1, "c"), msgs));
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back().Number, 2601);
    EXPECT_EQ(msgs.back().Line, 5);
    EXPECT_FALSE(in->Batch(count, msgs));
    EXPECT_EQ(count, 0);
    // a value too long and a NULL into NOT NULL are refused as well
    msgs.clear();
    EXPECT_FALSE(in->SendRow(row(6, "long"), msgs));
    EXPECT_EQ(msgs.back().Number, 7701);
    in->CancelBatch();
    Row nul(2);
    EXPECT_FALSE(in->SendRow(nul, msgs));
    EXPECT_EQ(msgs.back().Number, 515);
    in->CancelBatch();
    EXPECT_TRUE(in->SendRow(row(7, "d"), msgs));
    ASSERT_TRUE(in->Done(count, msgs));
    EXPECT_EQ(count, 1);
    in.reset();
    EXPECT_EQ(Batch(*s, "select id from k order by id"), "fmt id:int\nrow 1\nrow 2\nrow 3\nrow 7\ndone 4\n");
    // an injected failure at the batch commit rolls that batch back
    Fault f;
    f.Point = FaultPoint::Commit;
    f.Msg.Number = 1105;
    f.Msg.Text = "Can't allocate space.";
    ts.Srv->InjectFault(f);
    in = s->BulkInit("k", true, msgs);
    in->SendRow(row(8, "e"), msgs);
    msgs.clear();
    EXPECT_FALSE(in->Batch(count, msgs));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Number, 1105);
    in.reset();
    EXPECT_EQ(Batch(*s, "select count(*) from k"), "fmt :int\nrow 4\ndone 1\n");
}

TEST(Bulk, OnlyABulkLoginMayCopy) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create table t (a int)");
    Messages msgs;
    EXPECT_FALSE(s->BulkInit("t", true, msgs));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Number, 4801);
    auto b = ts.Login("sa", "", true);
    msgs.clear();
    EXPECT_FALSE(b->BulkInit("nosuch", true, msgs));
    EXPECT_EQ(msgs[0].Number, 208);
}

TEST(Bulk, OutOfAnEmptyTable) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    Batch(*s, "create table e (a int, b varchar(5))");
    Messages msgs;
    auto out = s->BulkInit("e", false, msgs);
    ASSERT_TRUE(out);
    Row r;
    EXPECT_FALSE(out->FetchRow(r, msgs));
    EXPECT_TRUE(msgs.empty());
    int64_t count = -1;
    EXPECT_TRUE(out->Done(count, msgs));
    EXPECT_EQ(count, 0);
}

TEST(Bulk, ACopyOutlivingItsSessionFailsCleanly) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    Batch(*s, "create table t (a int)");
    Messages msgs;
    auto in = s->BulkInit("t", true, msgs);
    ASSERT_TRUE(in);
    s.reset();
    Row r(1);
    r[0].SetInt(DataType::Int, 1);
    EXPECT_FALSE(in->SendRow(r, msgs));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Number, 4803);
}

TEST(Bulk, OtherCommandsWaitForTheCopy) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    Batch(*s, "create table t (a int)");
    Messages msgs;
    auto in = s->BulkInit("t", true, msgs);
    ASSERT_TRUE(in);
    Row r(1);
    r[0].SetInt(DataType::Int, 1);
    ASSERT_TRUE(in->SendRow(r, msgs));
    EXPECT_EQ(Batch(*s, "select count(*) from t"),
              "msg 4804/16 A bulk copy is in progress on this connection; end it before other commands.\ndone\n");
    int64_t count = 0;
    EXPECT_TRUE(in->Done(count, msgs));
    in.reset();
    EXPECT_EQ(Batch(*s, "select count(*) from t"), "fmt :int\nrow 1\ndone 1\n");
}
