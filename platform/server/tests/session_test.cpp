// Sessions: logins, batches, result streams, messages, transactions.
#include <gtest/gtest.h>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

TEST(Session, Smoke) {
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Database(), "master");
    std::cout << Batch(*s, "create table t (a int not null, b varchar(10) null, m money null, d datetime null)\n"
                         "insert into t values (1, 'x', 12.5, '2026-12-12 22:30:15.123')\n"
                         "insert t (a, b) values (2, 'yy')\n"
                         "select * from t\n"
                         "select a + 1, m * 2, b + '!' from t where m > 10\n"
                         "print 'hello'", true);
}
