// Access taken away or given while sessions are open: a dropped user, a
// dropped guest and a new database owner reach every open session at its next
// statement that names the database (the current one, a three-part name,
// `use`, a statement prepared before); a login that is connected, and a user
// that is in use in its database, cannot be dropped; a dropped login's suid
// is never given to another.
#include <gtest/gtest.h>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

// A server with the database shop (a table t of one row) and the logins
// clerk (shop's user "shopclerk"), owner (shop's owner), heir and visitor
// (nothing in shop); shop has no guest user until a case adds it.
class AccessChange : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        for (const char* login : {"clerk", "owner", "heir", "visitor"})
            ASSERT_TRUE(Ts.Srv->AddLogin(login, "secret1", "", err)) << err;
        Sa = Ts.Login();
        ASSERT_EQ(FirstError(Batch(*Sa, "create database shop\nuse shop\n"
                                        "create table t (id int not null, name varchar(10) null)\n"
                                        "insert t values (1, 'one')\n"
                                        "exec sp_adduser clerk, shopclerk\n"
                                        "exec sp_changedbowner owner\nuse master")),
                  0);
    }
    std::unique_ptr<Session> As(const char* Login) {
        auto s = Ts.Login(Login, "secret1");
        EXPECT_TRUE(s) << Login;
        return s;
    }
    // What sa sees of shop..t.
    std::string Rows() { return Batch(*Sa, "select id, name from shop..t order by id"); }
    std::string SuidOf(const std::string& Login) {
        return Batch(*Sa, "select suid from master..syslogins where name = '" + Login + "'");
    }

    TempServer Ts;
    std::unique_ptr<Session> Sa;
};

// Statements that name shop in every way a session can, each in a batch of
// its own; before, a session that had opened shop went on reading and
// changing it after its user was dropped.
const char* const kNamingShop[] = {
    "select count(*) from shop..t",
    "update shop..t set name = 'x'",
    "delete shop.dbo.t",
    "insert shop..t values (9, 'nine')",
    "use shop",
    "exec shop..sp_helpuser",
};

} // namespace

TEST_F(AccessChange, ADroppedUserLosesTheDatabaseAtItsNextStatement) {
    auto fromMaster = As("clerk");   // reaches shop by three-part names
    auto inShop = As("clerk");
    ASSERT_EQ(Batch(*fromMaster, "select count(*) from shop..t"), "fmt :int\nrow 1\ndone 1\n");
    ASSERT_EQ(FirstError(Batch(*inShop, "use shop\nselect count(*) from t")), 0);
    // a statement prepared and a cursor declared while the user was there
    fromMaster->DynamicPrepare("d1", "update shop..t set name = 'dyn'");
    ASSERT_EQ(Trace(*fromMaster), "done\n");
    fromMaster->CursorDeclare("c1", "select id from shop..t", false);
    ASSERT_EQ(Trace(*fromMaster), "done\n");

    // the user is in use in shop: it stays
    std::string out = Batch(*Sa, "use shop\nexec sp_dropuser shopclerk\nuse master");
    EXPECT_EQ(FirstError(out), 15435) << out;
    EXPECT_NE(out.find("Could not drop user 'shopclerk' as the user is currently using database 'shop'."),
              std::string::npos)
        << out;
    std::string err;
    EXPECT_FALSE(Ts.Srv->DropUser("shop", "shopclerk", err));
    EXPECT_EQ(err, "Could not drop user 'shopclerk' as the user is currently using database 'shop'.");

    // once the session has left shop, the user goes, and every open session of
    // the login finds shop closed at its next statement
    ASSERT_EQ(FirstError(Batch(*inShop, "use master")), 0);
    ASSERT_EQ(FirstError(Batch(*Sa, "use shop\nexec sp_dropuser shopclerk\nuse master")), 0);
    for (Session* s : {fromMaster.get(), inShop.get()}) {
        for (const char* sql : kNamingShop) {
            SCOPED_TRACE(sql);
            out = Batch(*s, sql);
            EXPECT_EQ(FirstError(out), 10351) << out;
            EXPECT_NE(out.find("is not a valid user in database 'shop'"), std::string::npos) << out;
        }
        // a catalog function answers NULL for a database the login may not use
        EXPECT_EQ(Batch(*s, "select db_name(), object_id('shop..t')"),
                  "fmt :varchar(30),:int\nrow master|NULL\ndone 1\n");
    }
    fromMaster->DynamicExecute("d1", {});
    EXPECT_EQ(FirstError(Trace(*fromMaster)), 10351);
    fromMaster->CursorOpen("c1");
    EXPECT_EQ(FirstError(Trace(*fromMaster)), 10351);
    EXPECT_EQ(Rows(), "fmt id:int,name:varchar(10)\nrow 1|one\ndone 1\n");

    // given back, the user reaches shop again without a new login
    ASSERT_EQ(FirstError(Batch(*Sa, "use shop\nexec sp_adduser clerk, shopclerk\nuse master")), 0);
    EXPECT_EQ(Batch(*fromMaster, "update shop..t set name = 'uno'"), "done 1\n");
    EXPECT_EQ(Batch(*inShop, "use shop\nselect user_name(), name from t"),
              "msg 5701/10 Changed database context to 'shop'.\ndone\nfmt :varchar(30),name:varchar(10)\n"
              "row shopclerk|uno\ndone 1\n");
}

TEST_F(AccessChange, AUserDroppedThroughTheAdministrationReachesOpenSessions) {
    auto clerk = As("clerk");
    ASSERT_EQ(Batch(*clerk, "select count(*) from shop..t"), "fmt :int\nrow 1\ndone 1\n");
    std::string err;
    ASSERT_TRUE(Ts.Srv->DropUser("shop", "shopclerk", err)) << err;
    EXPECT_EQ(FirstError(Batch(*clerk, "delete shop..t")), 10351);
    ASSERT_TRUE(Ts.Srv->AddUser("shop", "clerk", "", err)) << err;
    EXPECT_EQ(Batch(*clerk, "use shop\nselect user_name() from t"),
              "msg 5701/10 Changed database context to 'shop'.\ndone\nfmt :varchar(30)\nrow clerk\ndone 1\n");
}

TEST_F(AccessChange, AChangeInsideATransactionReachesOthersOnceItIsCommitted) {
    auto clerk = As("clerk");
    ASSERT_EQ(Batch(*clerk, "select count(*) from shop..t"), "fmt :int\nrow 1\ndone 1\n");
    ASSERT_EQ(FirstError(Batch(*Sa, "use shop\nbegin tran\nexec sp_dropuser shopclerk")), 0);
    EXPECT_EQ(Batch(*clerk, "select count(*) from shop..t"), "fmt :int\nrow 1\ndone 1\n");
    ASSERT_EQ(FirstError(Batch(*Sa, "rollback tran")), 0);
    EXPECT_EQ(Batch(*clerk, "select count(*) from shop..t"), "fmt :int\nrow 1\ndone 1\n");
    ASSERT_EQ(FirstError(Batch(*Sa, "begin tran\nexec sp_dropuser shopclerk\ncommit tran\nuse master")), 0);
    EXPECT_EQ(FirstError(Batch(*clerk, "select count(*) from shop..t")), 10351);
}

TEST_F(AccessChange, GuestTakenAwayAndGivenBackReachesOpenSessions) {
    ASSERT_EQ(FirstError(Batch(*Sa, "use shop\nexec sp_adduser guest\nuse master")), 0);
    auto inShop = As("visitor");
    auto fromMaster = As("visitor");
    ASSERT_EQ(Batch(*inShop, "use shop\nselect user_name(), count(*) from t"),
              "msg 5701/10 Changed database context to 'shop'.\ndone\nfmt :varchar(30),:int\nrow guest|1\ndone 1\n");
    ASSERT_EQ(Batch(*fromMaster, "select count(*) from shop..t"), "fmt :int\nrow 1\ndone 1\n");

    // guest is nobody's login: dropping it waits for no session
    ASSERT_EQ(FirstError(Batch(*Sa, "use shop\nexec sp_dropuser guest\nuse master")), 0);
    for (const char* sql : {"select count(*) from t", "update t set name = 'x'", "insert t values (5, 'five')"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(FirstError(Batch(*inShop, sql)), 10351);
    }
    for (const char* sql : kNamingShop) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(FirstError(Batch(*fromMaster, sql)), 10351);
    }
    // a session left in a database it may no longer use can always leave it
    EXPECT_EQ(Batch(*inShop, "use master\nselect db_name(), user_name()"),
              "msg 5701/10 Changed database context to 'master'.\ndone\nfmt :varchar(30),:varchar(30)\n"
              "row master|guest\ndone 1\n");
    EXPECT_EQ(Rows(), "fmt id:int,name:varchar(10)\nrow 1|one\ndone 1\n");

    ASSERT_EQ(FirstError(Batch(*Sa, "use shop\nexec sp_adduser guest\nuse master")), 0);
    EXPECT_EQ(Batch(*fromMaster, "update shop..t set name = 'again'"), "done 1\n");
    EXPECT_EQ(FirstError(Batch(*inShop, "use shop")), 0);
}

TEST_F(AccessChange, ANewOwnerIsDboAtOnceAndTheOldOneIsNot) {
    auto owner = As("owner");
    auto heir = As("heir");
    auto ownerFromMaster = As("owner");
    ASSERT_EQ(FirstError(Batch(*owner, "use shop\ncreate table mine (a int null)")), 0);
    ASSERT_EQ(FirstError(Batch(*ownerFromMaster, "select count(*) from shop..t")), 0);
    EXPECT_EQ(FirstError(Batch(*heir, "use shop")), 10351);

    ASSERT_EQ(FirstError(Batch(*Sa, "use shop\nexec sp_changedbowner heir\nuse master")), 0);
    // the old owner reaches nothing of shop now, in any way
    for (const char* sql : {"create table gone (a int null)", "drop table mine", "select count(*) from t",
                            "select user_name() from t"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(FirstError(Batch(*owner, sql)), 10351);
    }
    EXPECT_EQ(FirstError(Batch(*owner, "exec sp_adduser visitor")), 15247);
    EXPECT_EQ(FirstError(Batch(*ownerFromMaster, "insert shop..t values (2, 'two')")), 10351);
    // the new one is dbo at its next statement
    EXPECT_EQ(Batch(*heir, "use shop\nselect user_name(), user_id()"),
              "msg 5701/10 Changed database context to 'shop'.\ndone\nfmt :varchar(30),:int\nrow dbo|1\ndone 1\n");
    EXPECT_EQ(FirstError(Batch(*heir, "create table heirs (a int null)\ndrop table mine")), 0);

    // with a guest user the old owner is a guest there: no longer the objects' owner
    ASSERT_EQ(FirstError(Batch(*heir, "exec sp_adduser guest")), 0);
    EXPECT_EQ(Batch(*owner, "select user_name(), count(*) from t"), "fmt :varchar(30),:int\nrow guest|1\ndone 1\n");
    EXPECT_EQ(FirstError(Batch(*owner, "create table gone (a int null)")), 262);
    EXPECT_EQ(FirstError(Batch(*owner, "drop table heirs")), 10330);
    EXPECT_EQ(FirstError(Batch(*owner, "exec sp_dropuser guest")), 15247);
}

TEST_F(AccessChange, AConnectedLoginCannotBeDropped) {
    auto visitor = As("visitor");
    std::string out = Batch(*Sa, "exec sp_droplogin visitor");
    EXPECT_EQ(out, "msg 15434/16 Could not drop login 'visitor' as the user is currently logged in.\ndone\n");
    std::string err;
    EXPECT_FALSE(Ts.Srv->DropLogin("visitor", err));
    EXPECT_EQ(err, "Could not drop login 'visitor' as the user is currently logged in.");
    EXPECT_EQ(Batch(*visitor, "select suser_name()"), "fmt :varchar(30)\nrow visitor\ndone 1\n");
    // the last session gone, it can
    auto second = As("visitor");
    visitor.reset();
    EXPECT_EQ(FirstError(Batch(*Sa, "exec sp_droplogin visitor")), 15434);
    second.reset();
    EXPECT_EQ(Batch(*Sa, "exec sp_droplogin visitor"), "status 0\ndone\n");
    EXPECT_FALSE(Ts.Login("visitor", "secret1"));
}

TEST_F(AccessChange, AFailedDropSaysWhyByItsOwnNumber) {
    struct Case {
        const char* Sql;
        int Msg;
    };
    const Case cases[] = {
        {"exec sp_droplogin nobody", 15007},
        {"exec sp_droplogin clerk", 15129},   // a user of shop
        {"exec sp_droplogin owner", 15128},   // shop's owner
        {"exec sp_droplogin sa", 15247},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        EXPECT_EQ(FirstError(Batch(*Sa, c.Sql)), c.Msg);
    }
}

// Before, a new login took max(suid) + 1: a dropped login's suid went to the
// next one, with whatever still named that suid.
TEST_F(AccessChange, ADroppedLoginsSuidIsNeverGivenAgain) {
    std::string err;
    ASSERT_TRUE(Ts.Srv->AddLogin("last", "secret1", "", err)) << err;
    const std::string last = SuidOf("last");
    ASSERT_EQ(last, "fmt suid:int\nrow 6\ndone 1\n");
    ASSERT_EQ(Batch(*Sa, "exec sp_droplogin last"), "status 0\ndone\n");
    ASSERT_EQ(FirstError(Batch(*Sa, "exec sp_addlogin newcomer, 'secret2'")), 0);
    EXPECT_EQ(SuidOf("newcomer"), "fmt suid:int\nrow 7\ndone 1\n");
    ASSERT_TRUE(Ts.Srv->DropLogin("newcomer", err)) << err;
    ASSERT_TRUE(Ts.Srv->AddLogin("third", "secret1", "", err)) << err;
    EXPECT_EQ(SuidOf("third"), "fmt suid:int\nrow 8\ndone 1\n");
    // the count is kept in master, out of SQL's reach
    EXPECT_EQ(FirstError(Batch(*Sa, "delete master..tx_lastsuid")), 208);
    auto visitor = As("visitor");
    EXPECT_EQ(FirstError(Batch(*visitor, "update master..tx_lastsuid set suid = 0")), 208);
}
