// Who reaches a database: its owner and sa as dbo, its users under their
// names, any other login only through a guest user; and what each may do
// there.
#include <gtest/gtest.h>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

// A server with the database shop (a table t of one row) and the logins
// stranger and visitor (no users of shop), clerk (its user "shopclerk") and
// owner (shop's owner); shop has no guest user until a case adds it.
class Access : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        for (const char* login : {"stranger", "clerk", "visitor", "owner"})
            ASSERT_TRUE(Ts.Srv->AddLogin(login, "secret1", "", err)) << err;
        Sa = Ts.Login();
        ASSERT_EQ(FirstError(Batch(*Sa, "create database shop\nuse shop\n"
                                        "create table t (id int not null, name varchar(10) null)\n"
                                        "insert t values (1, 'one')\n"
                                        "exec sp_adduser clerk, shopclerk\n"
                                        "exec sp_changedbowner owner\nuse master")),
                  0);
    }
    // The number of rows of shop..t, as sa sees them.
    std::string Rows() { return Batch(*Sa, "select count(*) from shop..t"); }

    TempServer Ts;
    std::unique_ptr<Session> Sa;
};

} // namespace

TEST_F(Access, EachLoginReachesWhatItsUserMayDo) {
    struct Case {
        const char* Login;
        const char* Sql;
        int Msg;              // the first error, 0 for none
        const char* Result;   // a text the output holds, or nullptr
    };
    const Case cases[] = {
        // a login that is no user of shop reaches nothing of it, in any way
        {"stranger", "use shop", 10351, "Server user id 2 is not a valid user in database 'shop'"},
        {"stranger", "select * from shop..t", 10351, nullptr},
        {"stranger", "update shop..t set name = 'x'", 10351, nullptr},
        {"stranger", "delete shop.dbo.t", 10351, nullptr},
        {"stranger", "truncate table shop..t", 10351, nullptr},
        {"stranger", "drop table shop..t", 10351, nullptr},
        {"stranger", "exec shop..sp_helpuser", 10351, nullptr},
        {"stranger", "select db_name(), user_name()", 0, "row master|guest\n"},
        // a user reads and changes the data, under its own name; the objects are the owner's
        {"clerk", "use shop\nselect user_name(), user_id()", 0, "row shopclerk|2\n"},
        {"clerk", "update shop..t set name = 'uno' where id = 1\nselect name from shop..t", 0, "row uno\n"},
        {"clerk", "insert shop..t values (2, 'two')\ndelete shop..t where id = 2", 0, nullptr},
        {"clerk", "use shop\ndrop table t", 10330, "DROP TABLE permission denied on object t, database shop, owner dbo"},
        {"clerk", "truncate table shop..t", 10330, nullptr},
        {"clerk", "use shop\nalter table t add x int null", 10330, nullptr},
        {"clerk", "use shop\ncreate index i on t (id)", 10330, nullptr},
        {"clerk", "create table shop..u (a int null)", 262, "CREATE TABLE permission denied, database shop, owner dbo"},
        {"clerk", "use shop\nselect * into u from t", 262, nullptr},
        {"clerk", "use shop\ncreate view v as select id from t", 262, nullptr},
        {"clerk", "use shop\ncreate procedure p as select 1", 262, nullptr},
        {"clerk", "use shop\nselect * into #mine from t\nselect count(*) from #mine", 0, "row 1\n"},
        {"clerk", "use shop\nexec sp_adduser stranger", 15247, nullptr},
        {"clerk", "use shop\nexec sp_addtype code, 'char(3)'", 15247, nullptr},
        // the owner and sa are dbo: everything
        {"owner", "use shop\nselect user_name(), user_id()", 0, "row dbo|1\n"},
        {"owner", "use shop\ncreate table u (a int null)\ndrop table u", 0, nullptr},
        {"owner", "use shop\nalter table t add b int null", 0, nullptr},
        {"owner", "use shop\ntruncate table t", 0, nullptr},
        {"owner", "use shop\nexec sp_adduser visitor", 0, "New user added."},
        {"owner", "use shop\nexec sp_dropuser visitor", 0, nullptr},
        {"sa", "use shop\nselect user_name()", 0, "row dbo\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Login) + ": " + c.Sql);
        auto s = std::string(c.Login) == "sa" ? Ts.Login() : Ts.Login(c.Login, "secret1");
        ASSERT_TRUE(s);
        std::string out = Batch(*s, c.Sql);
        EXPECT_EQ(FirstError(out), c.Msg) << out;
        if (c.Result) {
            EXPECT_NE(out.find(c.Result), std::string::npos) << out;
        }
        // the connection stays usable
        EXPECT_EQ(Batch(*s, "select 1"), "fmt :int\nrow 1\ndone 1\n");
    }
    // nothing the stranger or the clerk tried changed the table
    EXPECT_EQ(Rows(), "fmt :int\nrow 0\ndone 1\n");   // the owner's truncate did
}

TEST_F(Access, GuestAdmitsEveryLoginAndGoesAgain) {
    auto visitor = Ts.Login("visitor", "secret1");
    EXPECT_EQ(FirstError(Batch(*visitor, "use shop")), 10351);
    Batch(*Sa, "use shop\nexec sp_adduser guest\nuse master");
    // a new login, and the same one on its next use
    EXPECT_EQ(Batch(*visitor, "use shop\nselect user_name(), count(*) from t"),
              "msg 5701/10 Changed database context to 'shop'.\ndone\nfmt :varchar(30),:int\nrow guest|1\ndone 1\n");
    EXPECT_EQ(FirstError(Batch(*Ts.Login("stranger", "secret1"), "select count(*) from shop..t")), 0);
    Batch(*Sa, "use shop\nexec sp_dropuser guest\nuse master");
    EXPECT_EQ(FirstError(Batch(*Ts.Login("visitor", "secret1"), "use shop")), 10351);
    // master and tempdb always admit a login, as guest
    auto stranger = Ts.Login("stranger", "secret1");
    EXPECT_EQ(Batch(*stranger, "use tempdb\nselect user_name()"),
              "msg 5701/10 Changed database context to 'tempdb'.\ndone\nfmt :varchar(30)\nrow guest\ndone 1\n");
    EXPECT_EQ(FirstError(Batch(*Sa, "exec sp_dropuser guest")), 15117);
}

TEST_F(Access, ALoginWhoseDefaultDatabaseRefusesItStartsInMaster) {
    std::string err;
    ASSERT_TRUE(Ts.Srv->AddLogin("late", "secret1", "shop", err)) << err;
    LoginInfo li;
    li.UserName = "late";
    li.Password = "secret1";
    Messages msgs;
    auto s = Ts.Srv->Login(li, msgs);
    ASSERT_TRUE(s);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].Number, 10351);
    EXPECT_EQ(msgs[1].Text, "Changed database context to 'master'.");
    // once a user of it, the login starts there
    ASSERT_TRUE(Ts.Srv->AddUser("shop", "late", "", err)) << err;
    EXPECT_EQ(Batch(*Ts.Login("late", "secret1"), "select db_name(), user_name()"),
              "fmt :varchar(30),:varchar(30)\nrow shop|late\ndone 1\n");
}

TEST_F(Access, UsersAreListedAndKeptConsistent) {
    Batch(*Sa, "use shop");
    struct Case {
        const char* Sql;
        int Msg;
    };
    const Case refused[] = {
        {"exec sp_adduser nobody", 15007},                 // no such login
        {"exec sp_adduser clerk", 15023},                  // a user already, as shopclerk
        {"exec sp_adduser owner", 15023},                  // dbo already
        {"exec sp_adduser stranger, shopclerk", 15023},    // the name is taken
        {"exec sp_adduser stranger, s2, nogroup", 15012},
        {"exec sp_adduser", 201},
        {"exec sp_dropuser dbo", 15116},
        {"exec sp_dropuser nobody", 15008},
        {"exec sp_changedbowner clerk", 15110},            // a user of the database
        {"exec sp_droplogin clerk", 15129},                // still a user of shop
        {"exec sp_droplogin owner", 15128},                // still shop's owner
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Sql);
        EXPECT_EQ(FirstError(Batch(*Sa, c.Sql)), c.Msg);
    }
    std::string out = Batch(*Sa, "exec sp_helpuser");
    EXPECT_NE(out.find("fmt Users_name:varchar(255),ID_in_db:int,Group_name:varchar(255),Login_name:varchar(30),"
                       "Default_db:varchar(30)\n"
                       "row dbo|1|public|owner|master\nrow shopclerk|2|public|clerk|master\ndone 2\nstatus 0\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(Batch(*Sa, "select name, suid > 0 from sysusers where uid between 1 and 16383 order by uid"),
              "fmt name:varchar(255),:bit\nrow dbo|1\nrow shopclerk|1\ndone 2\n");
    EXPECT_EQ(FirstError(Batch(*Sa, "exec sp_dropuser shopclerk\nexec sp_droplogin clerk")), 0);
    EXPECT_FALSE(Ts.Login("clerk", "secret1"));
}
