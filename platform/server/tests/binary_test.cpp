// A binary(n) column holds n bytes however its value arrives: a shorter one is
// padded with zeros when it is stored, as it is when it is read, so that a
// WHERE on the value read finds its row. A varbinary keeps its own length.
#include <gtest/gtest.h>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

TEST(Binary, AShortValueIsStoredPaddedByEveryWayIn) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    ASSERT_EQ(FirstError(Batch(*s, "create table bin (id int not null, b4 binary(4) null, b4n binary(4) not null, "
                                   "vb varbinary(4) null)")),
              0);
    struct Way {
        const char* What;
        const char* Sql;   // stores row 1..4 with the one-byte value 0x0a
    };
    const Way Ways[] = {
        {"a literal", "insert bin values (1, 0x0a, 0x0a, 0x0a)"},
        {"a variable", "declare @v varbinary(4) select @v = 0x0a insert bin values (2, @v, @v, @v)"},
        {"an update", "insert bin values (3, 0x0102030405, 0x01020304, 0x01) update bin set b4 = 0x0a, b4n = 0x0a, "
                      "vb = 0x0a where id = 3"},
        {"a select", "insert bin select 4, vb, vb, vb from bin where id = 1"},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.What);
        EXPECT_EQ(FirstError(Batch(*s, W.Sql)), 0);
    }
    // And a copy In.
    Messages msgs;
    auto in = s->BulkInit("bin", true, msgs);
    ASSERT_TRUE(in);
    Row r(4);
    r[0].SetInt(DataType::Int, 5);
    for (int k = 1; k < 4; ++k) r[k].SetBytes(k == 3 ? DataType::VarBinary : DataType::Binary, "\x0a");
    ASSERT_TRUE(in->SendRow(r, msgs));
    int64_t count = 0;
    ASSERT_TRUE(in->Done(count, msgs));
    in.reset();

    const std::string Rows =
        Batch(*s, "select id, datalength(b4), datalength(b4n), datalength(vb) from bin "
                  "where b4 = 0x0a000000 and b4n = 0x0a000000 and vb = 0x0a order by id");
    EXPECT_NE(Rows.find("row 1|4|4|1\nrow 2|4|4|1\nrow 3|4|4|1\nrow 4|4|4|1\nrow 5|4|4|1\n"), std::string::npos) << Rows;
}

} // namespace
