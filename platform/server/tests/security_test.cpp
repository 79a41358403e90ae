// What a login may reach: system tables are read-only to SQL, logins and
// passwords change only through the system procedures with sa's rights,
// password hashes are sa's alone, and a database is a file of its own server
// directory and nothing else.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;
namespace fs = std::filesystem;

namespace {

std::string LoginsAndDatabases(Session& S) {
    return Batch(S, "select name, dbname from master..syslogins order by suid\n"
                    "select name from master..sysdatabases order by dbid");
}

// Writes to a server's master.db behind the server's back, as a damaged or
// tampered file would hold it.
void Tamper(const std::string& Dir, const std::string& Sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((fs::path(Dir) / "master.db").string().c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, Sql.c_str(), nullptr, nullptr, &err);
    std::string e = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << e;
}

} // namespace

TEST(Security, HostileStatementsAreRefusedForEveryLogin) {
    TempServer ts;
    std::string err;
    ASSERT_TRUE(ts.Srv->AddLogin("joe", "secret1", "master", err)) << err;
    auto sa = ts.Login();
    auto joe = ts.Login("joe", "secret1");
    ASSERT_TRUE(sa && joe);
    Batch(*sa, "create database sales\nuse sales\nexec sp_adduser joe\nuse master");
    const std::string before = LoginsAndDatabases(*sa);
    struct Case {
        bool AsSa;
        const char* Sql;
        int Msg;
    };
    const Case cases[] = {
        // system tables are read-only to SQL, whoever asks
        {false, "update master..syslogins set password = null where name = 'sa'", 270},
        {false, "update master..syslogins set name = 'sa2' where name = 'sa'", 270},
        {false, "delete master..syslogins where name = 'sa'", 270},
        {false, "insert master..syslogins (suid, name) values (99, 'evil')", 270},
        {true, "insert master..sysdatabases (name, dbid, suid) values ('../outside', 9, 1)", 270},
        {true, "insert master..sysdatabases (name, dbid, suid) values ('/tmp/abs', 9, 1)", 270},
        {true, "update master..sysdatabases set name = 'x' where name = 'sales'", 270},
        {true, "delete from sysobjects", 270},
        {false, "delete sales..sysobjects where type = 'U'", 270},
        {true, "insert sysusers (suid, uid, gid, name) select 1, 7, 0, 'x'", 270},
        {true, "truncate table master..syslogins", 270},
        {false, "truncate table syslogins", 270},
        {true, "drop table sysobjects", 270},
        {true, "drop view SYSTABLE", 270},
        {true, "alter table sysusers add x int null", 270},
        {true, "create index i on syslogins (name)", 270},
        {true, "select * into #l from master..syslogins\ninsert master..syslogins select * from #l", 270},
        // logins, users and databases are sa's to change
        {false, "exec sp_addlogin 'evil', 'pw'", 15247},
        {false, "exec sp_droplogin 'sa'", 15247},
        {false, "exec sp_adduser 'joe', 'joe2'", 15247},
        {false, "exec sp_dropuser 'dbo'", 15247},
        {false, "create database evil", 262},
        {false, "drop database sales", 262},
        {true, "exec sp_droplogin 'sa'", 15247},
        // sp_password proves the caller; only sa names another login
        {false, "exec sp_password 'wrong', 'new'", 10316},
        {false, "exec sp_password 'secret1', 'new', 'sa'", 15247},
        {true, "exec sp_password 'wrong', 'new', 'joe'", 10316},
        // a new password must be given (before, a missing one set none); none at all is sa's to set, by NULL
        {false, "exec sp_password 'secret1'", 201},
        {false, "exec sp_password 'secret1', ''", 10315},
        {false, "exec sp_password 'secret1', null", 10317},
        {true, "exec sp_password '', '', 'joe'", 10315},
        // names and passwords the client could never send
        {true, "exec sp_addlogin 'abcdefghijklmnopqrstuvwxyz12345', 'pw'", 15006},
        {true, "exec sp_addlogin 'bob', 'abcdefghijklmnopqrstuvwxyz12345'", 10315},
        {true, "exec sp_password '', 'abcdefghijklmnopqrstuvwxyz12345', 'joe'", 10315},
        // a database name is an identifier, never a path
        {true, "create database [../outside]", 102},
        {true, "create database [/tmp/abs]", 102},
        {true, "use [../outside]", 911},
        {true, "select * from [../outside]..sysobjects", 911},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.AsSa ? "sa: " : "joe: ") + c.Sql);
        Session& s = c.AsSa ? *sa : *joe;
        EXPECT_EQ(FirstError(Batch(s, c.Sql)), c.Msg);
        EXPECT_EQ(Batch(s, "select 1"), "fmt :int\nrow 1\ndone 1\n");
    }
    EXPECT_EQ(LoginsAndDatabases(*sa), before);
    // nothing was created beside the server directory
    EXPECT_FALSE(fs::exists(fs::path(ts.Dir).parent_path() / "outside.db"));
    EXPECT_FALSE(fs::exists("/tmp/abs.db"));
    // sa and joe still log in with their passwords
    EXPECT_TRUE(ts.Login());
    EXPECT_TRUE(ts.Login("joe", "secret1"));
}

TEST(Security, PasswordHashesAreVisibleToSaAlone) {
    TempServer ts;
    std::string err;
    ASSERT_TRUE(ts.Srv->AddLogin("joe", "secret1", "master", err)) << err;
    auto sa = ts.Login();
    auto joe = ts.Login("joe", "secret1");
    const char* const sql = "select count(password) from master..syslogins";
    EXPECT_EQ(Batch(*sa, sql), "fmt :int\nrow 2\ndone 1\n");
    EXPECT_EQ(Batch(*joe, sql), "fmt :int\nrow 0\ndone 1\n");
    // a view or a copy does not carry them out either
    EXPECT_EQ(Batch(*joe, "select * into #l from master..syslogins\nselect count(password), count(name) from #l"),
              "done 2\nfmt :int,:int\nrow 0|2\ndone 1\n");
}

TEST(Security, SpPasswordChangesThePassword) {
    TempServer ts;
    std::string err;
    ASSERT_TRUE(ts.Srv->AddLogin("joe", "secret1", "master", err)) << err;
    auto joe = ts.Login("joe", "secret1");
    EXPECT_EQ(Batch(*joe, "exec sp_password 'secret1', 'secret2'"), "msg 0/10 Password correctly set.\nstatus 0\ndone\n");
    EXPECT_FALSE(ts.Login("joe", "secret1"));
    EXPECT_TRUE(ts.Login("joe", "secret2"));
    // sa sets another login's password with its own, and none by NULL
    auto sa = ts.Login();
    EXPECT_EQ(FirstError(Batch(*sa, "exec sp_password '', null, 'joe'")), 0);
    EXPECT_TRUE(ts.Login("joe", ""));
    EXPECT_EQ(FirstError(Batch(*sa, "exec sp_password '', 'secret3', 'joe'")), 0);
    EXPECT_TRUE(ts.Login("joe", "secret3"));
    // the admin tool's way
    ASSERT_TRUE(ts.Srv->SetPassword("joe", "secret4", err)) << err;
    EXPECT_TRUE(ts.Login("joe", "secret4"));
    EXPECT_FALSE(ts.Srv->SetPassword("nobody", "x", err));
}

TEST(Security, LoginTextsAreCheckedWhereTheyAreMade) {
    TempServer ts;
    std::string err;
    const std::string nul("pass\0word", 9);
    struct Case {
        std::string Name, Password;
        bool Ok;
    };
    const Case cases[] = {
        {"bob", "", true},
        {std::string(30, 'n'), std::string(30, 'p'), true},
        {std::string(31, 'n'), "pw", false},
        {"carl", std::string(31, 'p'), false},
        {"dave", nul, false},
        {"", "pw", false},
        {std::string("e\0ve", 4), "pw", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ts.Srv->AddLogin(c.Name, c.Password, "master", err), c.Ok) << err;
    }
    EXPECT_FALSE(ts.Srv->SetPassword("bob", nul, err));
    EXPECT_FALSE(ts.Srv->AddLogin("frank", "pw", "../x", err));
    EXPECT_FALSE(ts.Srv->DropLogin("sa", err));
    EXPECT_TRUE(ts.Login("bob", ""));
}

TEST(Security, TwoServerDirectoriesSideBySideNeverReachEachOther) {
    TempServer a, b;
    auto sb = b.Login();
    Batch(*sb, "create database secret\nuse secret\ncreate table t (v int)\ninsert t values (42)");
    const std::string other = fs::path(b.Dir).filename().string();
    // a tampered master.db of A names B's files by a relative and an absolute path
    Tamper(a.Dir, "INSERT INTO sysdatabases (name, dbid, suid) VALUES ('../" + other + "/secret', 7, 1), ('" +
                      (fs::path(b.Dir) / "master").string() + "', 8, 1)");
    auto sa = a.Login();
    const std::string rel = "[../" + other + "/secret]", abs = "[" + (fs::path(b.Dir) / "master").string() + "]";
    for (const std::string& sql : {"use " + rel, "select v from " + rel + "..t", "delete " + rel + "..t",
                                   "select count(*) from " + abs + "..syslogins", "drop database " + rel}) {
        SCOPED_TRACE(sql);
        int msg = FirstError(Batch(*sa, sql));
        // a name past 30 characters cannot even be written (103); one that can is refused as no database of A's
        const bool Writable = sql.find(rel) != std::string::npos ? rel.size() - 2 <= 30 : abs.size() - 2 <= 30;
        if (Writable) EXPECT_TRUE(msg == 911 || msg == 3701) << msg;
        else EXPECT_EQ(msg, 103);
    }
    EXPECT_EQ(Batch(*sb, "select v from secret..t"), "fmt v:int\nrow 42\ndone 1\n");
    EXPECT_TRUE(fs::exists(fs::path(b.Dir) / "secret.db"));
}

TEST(Security, AMissingDatabaseFileIsReportedNeverRecreated) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create database gone");
    const fs::path file = fs::path(ts.Dir) / "gone.db";
    ASSERT_TRUE(fs::exists(file));
    fs::remove(file);
    auto t = ts.Login();
    std::string out = Batch(*t, "use gone");
    EXPECT_EQ(FirstError(out), 926) << out;
    EXPECT_NE(out.find("gone.db is missing"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(file));
}
