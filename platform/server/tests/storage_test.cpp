// Values going into the storage: one that SQLite does not take is the
// statement's error, never a NULL stored in its place.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "server/catalog.h"
#include "server/internal.h"

using namespace srv;

namespace {

// An in-memory database whose values may be at most 16 bytes long.
class SmallStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &Db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(Db, "create table t (v)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_limit(Db, SQLITE_LIMIT_LENGTH, 16);
    }
    void TearDown() override { sqlite3_close(Db); }

    // What t holds, a row a line (NULL as "NULL").
    std::vector<std::string> Rows() {
        std::vector<std::string> Out;
        SqlStmt St(Db, "select v from t");
        while (St.Step()) Out.push_back(sqlite3_column_type(St.P, 0) == SQLITE_NULL ? "NULL" : St.ColText(0));
        return Out;
    }

    sqlite3* Db = nullptr;
};

TEST_F(SmallStore, AValueTooLongForTheStorageFailsWith511) {
    struct Case {
        const char* What;
        DataType Type;
        SType Column;
    };
    const Case Cases[] = {
        {"varchar into varchar", DataType::VarChar, TypeOf(DataType::VarChar, 255)},
        {"text into text", DataType::Text, TypeOf(DataType::Text)},
        {"varbinary into varchar", DataType::VarBinary, TypeOf(DataType::VarChar, 255)},
        {"varchar into varbinary", DataType::VarChar, TypeOf(DataType::VarBinary, 255)},
        {"char converted into varchar", DataType::Char, TypeOf(DataType::VarChar, 255)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Value V;
        V.SetBytes(C.Type, std::string(40, 'x'));
        SqlStmt St(Db, "insert into t values (?)");
        try {
            BindValue(St.P, 1, V, C.Column, true);
            St.Run();
            ADD_FAILURE() << "the value was taken";
        } catch (const SqlError& E) {
            EXPECT_EQ(E.Msg.Number, 511);
        }
    }
    // Before, each bind failed unseen and the row went in with a NULL.
    EXPECT_EQ(Rows(), std::vector<std::string>{});
    // One that fits goes in.
    Value Short;
    Short.SetBytes(DataType::VarChar, "short");
    SqlStmt St(Db, "insert into t values (?)");
    BindValue(St.P, 1, Short, TypeOf(DataType::VarChar, 255), true);
    St.Run();
    EXPECT_EQ(Rows(), std::vector<std::string>{"short"});
}

TEST_F(SmallStore, TheStatementWrapperRefusesTooLongAValueAsWell) {
    try {
        SqlStmt(Db, "insert into t values (?)").Text(1, std::string(40, 'x')).Run();
        ADD_FAILURE() << "the value was taken";
    } catch (const SqlError& E) {
        EXPECT_EQ(E.Msg.Number, 511);
    }
    EXPECT_EQ(Rows(), std::vector<std::string>{});
}

} // namespace
