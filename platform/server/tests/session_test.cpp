// Sessions: logins, databases, the result stream, transactions, options,
// several sessions and injected faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

// Checks that a new server directory holds master.db and tempdb.db and lists exactly those two
// databases, in that order. It also checks that a second Create there fails and that Open returns
// the same Server object.
TEST(Session, CreatingAServerMakesMasterTempdbAndSa) {
    TempServer ts;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ts.Dir) / "master.db"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ts.Dir) / "tempdb.db"));
    EXPECT_EQ(ts.Srv->Databases(), (std::vector<std::string>{"master", "tempdb"}));
    std::string err;
    EXPECT_FALSE(Server::Create(ts.Dir, "", err));   // already there
    // every open of the same directory shares one server
    EXPECT_EQ(Server::Open(ts.Dir, err).get(), ts.Srv.get());
}

TEST(Session, Logins) {
    TempServer ts;
    std::string err;
    // joe gets master as his default database. The assert ends the test and prints err if this
    // fails, because every joe case below depends on it.
    ASSERT_TRUE(ts.Srv->AddLogin("joe", "secret", "master", err)) << err;
    struct Case {
        const char* user;
        const char* password;
        bool ok;
    };
    // sa logs in with an empty password. Passwords compare by case, so secret passes and Secret
    // fails. An unknown user fails just as a wrong password does.
    const Case cases[] = {
        {"sa", "", true}, {"sa", "x", false}, {"joe", "secret", true}, {"joe", "Secret", false}, {"nobody", "", false},
    };
    for (const auto& c : cases) {
        // Each failure is labelled with user/password, so the failing case can be told apart in
        // the output.
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        LoginInfo li;
        li.UserName = c.user;
        li.Password = c.password;
        Messages msgs;
        auto s = ts.Srv->Login(li, msgs);
        EXPECT_EQ(static_cast<bool>(s), c.ok);
        // Only the last message is checked: 5701 on success, 4002 at severity 14 on failure. The
        // assert returns before back() could run on an empty vector.
        ASSERT_FALSE(msgs.empty());
        if (c.ok) {
            EXPECT_EQ(msgs.back().Number, 5701);
            EXPECT_EQ(msgs.back().Text, "Changed database context to 'master'.");
        } else {
            EXPECT_EQ(msgs.back().Number, 4002);
            EXPECT_EQ(msgs.back().Severity, 14);
            EXPECT_EQ(msgs.back().Text, "Login failed.");
            EXPECT_EQ(msgs.back().ServerName, "TESTSRV");
        }
    }
    // the stored password is a salted hash, never the text
    auto s = ts.Login();
    // The like pattern matches any stored value that contains the plain text, so a count of 0
    // shows the password text is not kept. The expected string is name:type per column (empty for
    // count(*)), one row line, then done with its count.
    EXPECT_EQ(Batch(*s, "select count(*) from master..syslogins where password like '%secret%'"),
              "fmt :int\nrow 0\ndone 1\n");
}

TEST(Session, UseSwitchesAndUnknownDatabaseFails) {
    TempServer ts;
    auto s = ts.Login();
    // Creating a database gives a severity 10 message 0, then a done with no count.
    EXPECT_EQ(Batch(*s, "create database sales"),
              "msg 0/10 CREATE DATABASE: allocating 1024 logical pages (2.0 megabytes) on disk 'master'.\ndone\n");
    EXPECT_EQ(Batch(*s, "use sales"), "msg 5701/10 Changed database context to 'sales'.\ndone\n");
    EXPECT_EQ(s->Database(), "sales");
    // A failed use reports 911 at severity 11, and the current database stays sales, as the next
    // line checks.
    EXPECT_EQ(Batch(*s, "use nosuch"),
              "msg 911/11 Attempt to locate entry in sysdatabases for database 'nosuch' by name failed - no entry found "
              "under that name. Make sure that the name is entered properly.\ndone\n");
    EXPECT_EQ(s->Database(), "sales");
    // names qualified with the database reach other databases
    Batch(*s, "create table t (a int)\ninsert t values (7)");
    Batch(*s, "use master");
    // The db..table and db.owner.table forms both resolve from master. Union all keeps duplicates,
    // so 7 comes twice and done counts 2.
    EXPECT_EQ(Batch(*s, "select a from sales..t union all select a from sales.dbo.t"), "fmt a:int\nrow 7\nrow 7\ndone 2\n");
}

TEST(Session, BatchGivesResultsCountsAndMessagesInOrder) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create table t (a int, b varchar(5))\ninsert t values (1, 'one')\ninsert t values (2, 'two')");
    // With the true argument each done also shows its status: "more" marks every done that has
    // results after it. The update's done has no fmt, and print puts 'batch' in place of %1! as a
    // severity 10 message.
    EXPECT_EQ(Batch(*s, "select a from t where a = 1\nupdate t set b = 'uno' where a = 1\n"
                        "select b from t order by a\nprint 'end of %1!', 'batch'",
                    true),
              "fmt a:int\nrow 1\ndone 1 more\n"
              "done 1 more\n"
              "fmt b:varchar(5)\nrow uno\nrow two\ndone 2 more\n"
              "msg 0/10 end of batch\ndone\n");
    // Once Batch has read the stream to its end, nothing is left pending on the session.
    EXPECT_FALSE(s->Pending());
    // statement numbers count the statements of the command
    s->ExecuteLanguage("select 1\nselect 2");
    // Tokens are read by hand until None. StatementNumber counts within the command, so the two
    // selects give 1 and 2.
    std::vector<int32_t> numbers;
    for (Token t = s->Next(); t != Token::None; t = s->Next())
        if (t == Token::Done) numbers.push_back(s->CurrentDone().StatementNumber);
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2}));
}

TEST(Session, RowsStreamAndCancelStopsTheCommand) {
    TempServer ts;
    auto s = ts.Login();
    // The loop inserts 500 rows, far more than are read before Cancel below.
    Batch(*s, "create table n (i int)\ndeclare @i int select @i = 0\nwhile @i < 500 begin insert n values (@i) select @i = @i + 1 end");
    s->ExecuteLanguage("select i from n order by i\nselect 'after'");
    EXPECT_EQ(s->Next(), Token::RowFormat);
    EXPECT_EQ(s->Next(), Token::Row);
    EXPECT_EQ(s->CurrentRow()[0].Int, 0);
    EXPECT_EQ(s->Next(), Token::Row);
    // Cancel comes after only two rows and drops the rest of the result and the second select.
    // Next then gives None, and the later count shows the table untouched.
    s->Cancel();
    EXPECT_FALSE(s->Pending());
    EXPECT_EQ(s->Next(), Token::None);
    EXPECT_EQ(Batch(*s, "select count(*) from n"), "fmt :int\nrow 500\ndone 1\n");
}

TEST(Session, Transactions) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create table t (a int)");
    // Traced token by token: begin tran gives a bare done, insert done 1, and @@trancount reads 1
    // inside. After rollback both count and @@trancount are 0, shown as 0|0, one row with two
    // columns.
    EXPECT_EQ(Batch(*s, "begin tran\ninsert t values (1)\nselect @@trancount\nrollback tran\nselect count(*), @@trancount from t"),
              "done\ndone 1\nfmt :int\nrow 1\ndone 1\ndone\nfmt :int,:int\nrow 0|0\ndone 1\n");
    // The inner commit only lowers @@trancount to 1, and the outer commit ends the transaction and
    // keeps the row.
    EXPECT_EQ(Batch(*s, "begin tran\nbegin tran\ninsert t values (1)\ncommit\nselect @@trancount\ncommit\nselect count(*) from t"),
              "done\ndone\ndone 1\ndone\nfmt :int\nrow 1\ndone 1\ndone\nfmt :int\nrow 1\ndone 1\n");
    // rollback tran p undoes only the work after the savepoint. Value 3 goes, value 2 stays, and
    // commit keeps rows 1 and 2.
    EXPECT_EQ(Batch(*s, "begin tran\ninsert t values (2)\nsave tran p\ninsert t values (3)\nrollback tran p\ncommit tran\n"
                        "select a from t order by a"),
              "done\ndone 1\ndone\ndone 1\ndone\ndone\nfmt a:int\nrow 1\nrow 2\ndone 2\n");
    // the open transaction shows in the Done status
    s->ExecuteLanguage("begin tran");
    ASSERT_EQ(s->Next(), Token::Done);
    // The done of begin tran already carries the DoneInXact bit. The Next that follows reads on
    // before TranCount is checked.
    EXPECT_TRUE(s->CurrentDone().Status & DoneInXact);
    s->Next();
    EXPECT_EQ(s->TranCount(), 1);
    Batch(*s, "rollback");
    EXPECT_EQ(s->TranCount(), 0);
}

TEST(Session, Options) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create table t (a int, x text null)\ninsert t values (1, 'abcdefghij')\ninsert t values (2, 'k')\ninsert t values (3, 'l')");
    // A row count of 2 set through the API caps the select at two rows. 0 lifts the cap, and set
    // rowcount in SQL does the same per batch.
    s->SetOption(Option::RowCount, 2);
    EXPECT_EQ(Batch(*s, "select a from t order by a"), "fmt a:int\nrow 1\nrow 2\ndone 2\n");
    s->SetOption(Option::RowCount, 0);
    EXPECT_EQ(Batch(*s, "set rowcount 1\nselect a from t order by a\nset rowcount 0"), "done\nfmt a:int\nrow 1\ndone 1\ndone\n");
    // A text size of 4 cuts the stored 'abcdefghij' to 'abcd' on output.
    s->SetOption(Option::TextSize, 4);
    EXPECT_EQ(Batch(*s, "select x from t where a = 1"), "fmt x:text\nrow abcd\ndone 1\n");
    s->SetOption(Option::TextSize, 0);
    // NoCount keeps every done token but drops its count. The row itself still comes.
    s->SetOption(Option::NoCount, 1);
    EXPECT_EQ(Batch(*s, "select a from t where a = 1\nupdate t set a = a"), "fmt a:int\nrow 1\ndone\ndone\n");
    s->SetOption(Option::NoCount, 0);
    // FormatOnly sends the column formats but no rows, and the delete does not run: the count
    // below is still 3.
    s->SetOption(Option::FormatOnly, 1);
    EXPECT_EQ(Batch(*s, "select a, x from t\ndelete t"), "fmt a:int,x:text\ndone\ndone\n");
    s->SetOption(Option::FormatOnly, 0);
    EXPECT_EQ(Batch(*s, "select count(*) from t"), "fmt :int\nrow 3\ndone 1\n");
    // set nocount on changes only the select between it and set nocount off, so the option reads 0
    // afterwards.
    EXPECT_EQ(Batch(*s, "set nocount on\nselect 1\nset nocount off"), "done\nfmt :int\nrow 1\ndone\ndone\n");
    EXPECT_EQ(s->GetOption(Option::NoCount), 0);
    // Each set statement gives a bare done, and its value can then be read back through GetOption.
    EXPECT_EQ(Batch(*s, "set transaction isolation level 3\nset chained on\nset quoted_identifier on\nset arithabort on"),
              "done\ndone\ndone\ndone\n");
    EXPECT_EQ(s->GetOption(Option::Isolation), 3);
    EXPECT_EQ(s->GetOption(Option::Chained), 1);
    EXPECT_EQ(s->GetOption(Option::QuotedIdentifier), 1);
    // chained mode opens a transaction with the first change
    Batch(*s, "insert t values (4, null)");
    EXPECT_EQ(s->TranCount(), 1);
    Batch(*s, "commit");
    // With quoted_identifier on, "a" names the column rather than a string, so the row inserted
    // under chained mode comes back after the commit.
    EXPECT_EQ(Batch(*s, "select \"a\" from t where a = 4"), "fmt a:int\nrow 4\ndone 1\n");
}

TEST(Session, SeveralSessionsAndALockTimeout) {
    TempServer ts;
    // The 200 ms lock timeout makes b's blocked insert fail quickly instead of waiting on a's open
    // transaction.
    ts.Srv->SetLockTimeout(200);
    auto a = ts.Login();
    auto b = ts.Login();
    Batch(*a, "create table t (a int)\ninsert t values (1)");
    EXPECT_EQ(Batch(*b, "select a from t"), "fmt a:int\nrow 1\ndone 1\n");
    Batch(*a, "begin tran\ninsert t values (2)");
    // b still reads the committed state, and waits in vain to write
    EXPECT_EQ(Batch(*b, "select count(*) from t"), "fmt :int\nrow 1\ndone 1\n");
    std::string t = Batch(*b, "insert t values (3)");
    // Only the message number 12205 is compared. Its severity and text are not.
    EXPECT_EQ(t.substr(0, 10), "msg 12205/");
    Batch(*a, "commit");
    // Once a commits row 2, b's insert goes through, and the count is 3.
    EXPECT_EQ(Batch(*b, "insert t values (3)\nselect count(*) from t"), "done 1\nfmt :int\nrow 3\ndone 1\n");
}

TEST(Session, InjectedFaultsReachTheClient) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create table t (a int)\ninsert t values (1)\ninsert t values (2)\ninsert t values (3)");
    // A fault fires at its point with the given message. Nth picks the occurrence, so with 2 the
    // row fault comes after row 1.
    Fault f;
    f.Point = FaultPoint::Commit;
    f.Msg.Number = 1105;
    f.Msg.Severity = 17;
    f.Msg.Text = "Can't allocate space for object 't'.";
    ts.Srv->InjectFault(f);
    // The commit fault undoes the insert, and the batch goes on: the count that follows is still
    // 3.
    EXPECT_EQ(Batch(*s, "insert t values (4)\nselect count(*) from t"),
              "msg 1105/17 Can't allocate space for object 't'.\ndone\nfmt :int\nrow 3\ndone 1\n");
    f.Point = FaultPoint::Row;
    f.Nth = 2;
    f.Msg.Number = 605;
    f.Msg.Severity = 21;
    f.Msg.Text = "An attempt was made to fetch a page.";
    ts.Srv->InjectFault(f);
    // The severity 21 message ends the result at once: rows 2 and 3 never arrive, and a bare done
    // follows.
    EXPECT_EQ(Batch(*s, "select a from t order by a"),
              "fmt a:int\nrow 1\nmsg 605/21 An attempt was made to fetch a page.\ndone\n");
    f.Point = FaultPoint::Login;
    f.Nth = 1;
    f.Msg.Number = 4022;
    f.Msg.Severity = 14;
    f.Msg.Text = "Your password has expired.";
    ts.Srv->InjectFault(f);
    LoginInfo li;
    li.UserName = "sa";
    Messages msgs;
    EXPECT_FALSE(ts.Srv->Login(li, msgs));
    // The failed login carries exactly one message, the injected one.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Number, 4022);
    // The next login succeeds, so the login fault fired only once.
    EXPECT_TRUE(ts.Login());   // fired once
}

TEST(Session, ASessionKeepsItsServerAlive) {
    TempServer ts;
    std::string err;
    auto srv = Server::Open(ts.Dir, err);
    LoginInfo li;
    li.UserName = "sa";
    Messages msgs;
    // Both outside handles to the server are dropped below. The session still reaches its server's
    // name and runs a batch, so it keeps the server alive itself.
    auto s = srv->Login(li, msgs);
    srv.reset();
    ts.Srv.reset();
    EXPECT_EQ(s->Owner().Name(), "TESTSRV");
    EXPECT_EQ(Batch(*s, "select @@servername"), "fmt :varchar(30)\nrow TESTSRV\ndone 1\n");
}

TEST(Session, MessagesCarryLineServerAndProcedure) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create proc boom as\nselect 1\nselect * from nosuch\n");
    struct Case {
        const char* sql;
        int32_t number;
        int32_t line;
        const char* proc;
    };
    const Case cases[] = {
        {"select 1\n\nselect * from nosuch", 208, 3, ""},
        {"print 'x'\nprint 'y'", 0, 1, ""},
        {"exec boom", 208, 3, "boom"},
        {"\n\nraiserror 50001 'oops'", 50001, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        s->ExecuteLanguage(c.sql);
        bool seen = false;
        for (Token t = s->Next(); t != Token::None; t = s->Next()) {
            // Only the first message of each batch is checked. The rest of the stream is still
            // read to None, so the session is idle for the next case.
            if (t != Token::Message || seen) continue;
            seen = true;
            const Message& m = s->CurrentMessage();
            EXPECT_EQ(m.Number, c.number);
            EXPECT_EQ(m.Line, c.line);
            EXPECT_EQ(m.ServerName, "TESTSRV");
            EXPECT_EQ(m.ProcName, c.proc);
        }
        EXPECT_TRUE(seen);
    }
    // a misused session answers with messages, never a crash
    EXPECT_EQ(s->Next(), Token::None);
    s->CursorFetch("nope");
    EXPECT_EQ(Trace(*s).substr(0, 11), "msg 557/16 ");
    s->CursorUpdate("nope", "t", "update t set a = 1");
    EXPECT_EQ(Trace(*s).substr(0, 11), "msg 557/16 ");
    s->DynamicDescribeInput("nope");
    EXPECT_EQ(Trace(*s).substr(0, 13), "msg 16824/16 ");
    // Cancel twice with nothing running still leaves the session answering None.
    s->Cancel();
    s->Cancel();
    EXPECT_EQ(s->Next(), Token::None);
}

TEST(Session, InterruptStopsAnEndlessLoopFromAnotherThread) {
    TempServer ts;
    auto s = ts.Login();
    s->ExecuteLanguage("create proc spin as\ndeclare @i int\nselect @i = 0\nwhile 1 = 1 select @i = @i + 1\n");
    // Trace reads out the create proc's results so the session is idle before the exec.
    Trace(*s);
    // The stopper waits 300 ms so the endless loop is already running. Interrupt then comes from
    // that thread while this one is blocked in Trace.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        s->Interrupt();
    });
    s->ExecuteLanguage("exec spin");
    std::string t = Trace(*s, true);
    stopper.join();
    EXPECT_EQ(t, "done attn\n");
    // After the interrupt the session takes a new batch as usual.
    EXPECT_EQ(Batch(*s, "select 1"), "fmt :int\nrow 1\ndone 1\n");
}

TEST(Session, LanguageParametersByNameAndByPosition) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create table t (a int, b varchar(10) null)");
    // The first parameter is matched by its name @a, used twice. The unnamed second one fills the
    // ? by position.
    Params ps(2);
    ps[0].Name = "@a";
    ps[0].Val.SetInt(DataType::Int, 5);
    ps[0].Format.Type = DataType::Int;
    ps[0].Format.MaxLength = 4;
    ps[1].Val.SetBytes(DataType::VarChar, "five");
    s->ExecuteLanguage("insert t values (@a, ?)\nselect b from t where a = @a", ps);
    EXPECT_EQ(Trace(*s), "done 1\nfmt b:varchar(10)\nrow five\ndone 1\n");
}

TEST(Session, OnlyTheAdministratorCreatesDatabasesAndLogins) {
    TempServer ts;
    std::string err;
    ASSERT_TRUE(ts.Srv->AddLogin("joe", "pw", "master", err));
    auto s = ts.Login("joe", "pw");
    ASSERT_TRUE(s);
    // A login other than the administrator gets 262 at severity 14 for create and drop database,
    // and 15247 for sp_addlogin.
    EXPECT_EQ(Batch(*s, "create database x"), "msg 262/14 CREATE DATABASE permission denied, database master, owner dbo\ndone\n");
    EXPECT_EQ(Batch(*s, "drop database tempdb"), "msg 262/14 DROP DATABASE permission denied, database master, owner dbo\ndone\n");
    EXPECT_EQ(Batch(*s, "exec sp_addlogin 'eve', 'pw'"), "msg 15247/16 Only the System Administrator (SA) may execute this procedure.\ndone\n");
}
