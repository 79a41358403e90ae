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

// A function SQLite refuses to register raises; before, the refusal was
// dropped and the session ran on without the function.
TEST_F(SmallStore, ARefusedFunctionRegistrationRaises) {
    using Scalar = void (*)(sqlite3_context*, int, sqlite3_value**);
    const Scalar Seven = [](sqlite3_context* C, int, sqlite3_value**) { sqlite3_result_int(C, 7); };
    const Scalar Step = [](sqlite3_context*, int, sqlite3_value**) {};
    void (*const Final)(sqlite3_context*) = [](sqlite3_context* C) { sqlite3_result_int(C, 0); };
    struct Case {
        const char* What;
        std::string Name;
        int Args;
        bool Aggregate;   // a step and a final besides the scalar function
        bool Refused;
    };
    const Case Cases[] = {
        {"a name longer than SQLite takes", std::string(256, 'f'), 1, false, true},
        {"more arguments than SQLite takes", "f", 1000, false, true},
        {"a scalar and an aggregate at once", "f", 1, true, true},
        {"a scalar function SQLite takes", "seven", 1, false, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        try {
            CheckSetup(Db, sqlite3_create_function(Db, C.Name.c_str(), C.Args, SQLITE_UTF8, nullptr, Seven,
                                                   C.Aggregate ? Step : nullptr, C.Aggregate ? Final : nullptr));
            EXPECT_FALSE(C.Refused) << "the registration was refused unseen";
        } catch (const SqlError& E) {
            EXPECT_TRUE(C.Refused) << E.Msg.Text;
            EXPECT_EQ(E.Msg.Number, 7200);
        }
    }
    SqlStmt St(Db, "select seven(1)");
    ASSERT_TRUE(St.Step());
    EXPECT_EQ(sqlite3_column_int(St.P, 0), 7);
}

} // namespace
