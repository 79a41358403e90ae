// The system catalogs answer the catalog queries the application sends,
// word for word, with the objects created through SQL.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

class Catalogs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(Ts.Srv->AddLogin("mary", "pw", "shop", err)) << err;
        S = Ts.Login();
        // The expected text checks both messages, and the ASSERT stops the test if it fails, so
        // that every later batch runs in shop and the objects below land in its catalogs.
        ASSERT_EQ(Batch(*S, "create database shop\nuse shop"),
                  "msg 0/10 CREATE DATABASE: allocating 1024 logical pages (2.0 megabytes) on disk 'master'.\ndone\n"
                  "msg 5701/10 Changed database context to 'shop'.\ndone\n");
        // The output is not checked. zipcode allows null and phone does not; the group clerks and
        // the user mary give the two sysusers listings below: gid<>uid lists dbo and mary, and
        // gid=uid lists clerks and public.
        Batch(*S, "exec sp_addtype zipcode, 'char(5)', 'null'\ncreate type phone from varchar(20) not null\nexec sp_addgroup clerks\nexec sp_adduser mary, mary, clerks");
        // The primary key makes customer_pk with indid 1, and customer_name becomes indid 2. Both
        // the sysindexes and SYSINDEX listings expect exactly that order.
        Batch(*S, "create table customer (id int not null, name varchar(40) not null, zip zipcode,\n"
                  "  constraint customer_pk primary key (id))\n"
                  "create index customer_name on customer (name, zip)\n"
                  "create view big_customer as select id, name from customer where id > 100");
        // @new_id is declared output, so the parameter listings show Y for it in parm_mode_out and
        // "output" in sp_help. The other two parameters show N and "in".
        Batch(*S, "create procedure add_customer @id int, @name varchar(40), @new_id int output as\n"
                  "insert customer (id, name) values (@id, @name)\nselect @new_id = @id\n");
    }
    TempServer Ts;
    // Every batch in a test goes through this one session, which SetUp opens after the login
    // exists.
    std::unique_ptr<Session> S;
};

TEST_F(Catalogs, ListingsOfTheObjectDialog) {
    struct Case {
        const char* sql;
        const char* expect;
    };
    // Each case is a query and the exact text it must return. In that text, fmt lists the column
    // names and types, row joins the values with |, and done carries the row count. For the *=
    // join, the unnamed column is varchar(511): 255 for the owner name, 1 for the dot and 255 for
    // the object name.
    const Case cases[] = {
        {"SELECT name FROM master.dbo.sysdatabases ORDER BY name", "fmt name:varchar(255)\nrow master\nrow shop\nrow tempdb\ndone 3\n"},
        {"select name = db_name()", "fmt name:varchar(30)\nrow shop\ndone 1\n"},
        {"SELECT name FROM shop.dbo.sysobjects WHERE type = 'U' ORDER BY name", "fmt name:varchar(255)\nrow customer\ndone 1\n"},
        // the catalog views of the other server kind are system objects, not the user's views
        {"SELECT name FROM shop.dbo.sysobjects WHERE type = 'V' ORDER BY name", "fmt name:varchar(255)\nrow big_customer\ndone 1\n"},
        {"SELECT name FROM shop.dbo.sysobjects WHERE type = 'S' AND name LIKE 'SYS%' ORDER BY name",
         "fmt name:varchar(255)\nrow SYSCOLUMN\nrow SYSINDEX\nrow SYSIXCOL\nrow SYSPROCEDURE\nrow SYSPROCPARM\nrow SYSTABLE\ndone 6\n"},
        {"SELECT name FROM shop.dbo.sysobjects WHERE type = 'P' ORDER BY name", "fmt name:varchar(255)\nrow add_customer\ndone 1\n"},
        {"SELECT su.name + '.' + so.name FROM shop.dbo.sysobjects so, shop.dbo.sysusers su WHERE so.uid *= su.uid AND so.type = 'U' ORDER BY so.name",
         "fmt :varchar(511)\nrow dbo.customer\ndone 1\n"},
        {"SELECT name FROM shop.dbo.sysusers WHERE gid<>uid ORDER BY name", "fmt name:varchar(255)\nrow dbo\nrow mary\ndone 2\n"},
        {"SELECT name FROM shop.dbo.sysusers WHERE gid=uid ORDER BY name", "fmt name:varchar(255)\nrow clerks\nrow public\ndone 2\n"},
        {"SELECT name FROM master.dbo.syslogins ORDER BY name", "fmt name:varchar(30)\nrow mary\nrow sa\ndone 2\n"},
        // the first user type has usertype 100, which this listing's "> 100" leaves out
        {"SELECT name FROM shop.dbo.systypes WHERE usertype > 100 ORDER BY name", "fmt name:varchar(255)\nrow phone\ndone 1\n"},
        {"SELECT name FROM shop.dbo.systypes WHERE usertype >= 100 ORDER BY name", "fmt name:varchar(255)\nrow phone\nrow zipcode\ndone 2\n"},
        {"SELECT count(*) FROM shop.dbo.systypes WHERE usertype < 100", "fmt :int\nrow 25\ndone 1\n"},
        {"SELECT so.name + '.' + si.name FROM shop.dbo.sysobjects so,shop.dbo.sysindexes si WHERE so.id = si.id  AND si.indid<> 0 AND so.type IN ('U','S') ORDER BY so.name,si.indid",
         "fmt :varchar(511)\nrow customer.customer_pk\nrow customer.customer_name\ndone 2\n"},
        {"SELECT trim(st.table_name + '.' + si.index_name) FROM SYSINDEX si, SYSTABLE st WHERE st.table_id = si.table_id ORDER BY si.index_id",
         "fmt :varchar(511)\nrow customer.customer_pk\nrow customer.customer_name\ndone 2\n"},
        {"SELECT COUNT(*) FROM sysobjects WHERE name = 'customer' AND type = 'U'", "fmt :int\nrow 1\ndone 1\n"},
    };
    // SCOPED_TRACE tags any failure with its query. EXPECT_EQ, unlike ASSERT, lets the remaining
    // cases still run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Batch(*S, c.sql), c.expect);
    }
}

TEST_F(Catalogs, ParametersAndIndexColumns) {
    struct Case {
        const char* sql;
        const char* expect;
    };
    // c.number = 1 picks the procedure's parameters out of syscolumns. The sysindexes case sorts
    // by index name, so customer_name's two columns come before customer_pk's id, even though
    // customer_pk has the lower indid. The zip column reports usertype 100, the same number
    // zipcode has in systypes.
    const Case cases[] = {
        {"SELECT c.name, t.name, c.length FROM syscolumns c, systypes t WHERE c.usertype = t.usertype AND c.id = object_id (\"add_customer\") AND c.number = 1 ORDER BY colid ASC",
         "fmt name:varchar(255),name:varchar(255),length:int\nrow @id|int|4\nrow @name|varchar|40\nrow @new_id|int|4\ndone 3\n"},
        {"select distinct a.parm_name, a.parm_id, a.width, a.parm_mode_out from SYSPROCPARM a, SYSPROCEDURE c where a.parm_type = 0 and a.proc_id = c.proc_id and c.proc_name = 'add_customer' order by a.parm_id",
         "fmt parm_name:varchar(255),parm_id:int,width:int,parm_mode_out:char(1)\nrow @id|1|4|N\nrow @name|2|40|N\nrow @new_id|3|4|Y\ndone 3\n"},
        {"SELECT x.name, x.indid, x.status, INDEX_COL('shop.dbo.customer', x.indid, c.colid) FROM shop.dbo.sysindexes x, shop.dbo.syscolumns c WHERE x.id = object_id ('shop.dbo.customer') AND indid BETWEEN 1 AND 254 AND x.id = c.id  AND c.colid <= x.keycnt AND INDEX_COL('shop.dbo.customer', x.indid, c.colid)<>'' ORDER BY x.name, x.indid, c.colid ASC",
         "fmt name:varchar(255),indid:smallint,status:smallint,:varchar(255)\nrow customer_name|2|0|name\nrow customer_name|2|0|zip\n"
         "row customer_pk|1|2066|id\ndone 3\n"},
        {"SELECT index_name, si.index_id, status = 1, column_name FROM SYSTABLE st, SYSIXCOL sic, SYSCOLUMN sc, SYSINDEX si WHERE st.table_id = sc.table_id AND si.table_id = sc.table_id AND si.index_id = sic.index_id AND sc.table_id = sic.table_id AND sc.column_id = sic.column_id AND st.table_name = 'customer'",
         "fmt index_name:varchar(255),index_id:int,status:int,column_name:varchar(255)\nrow customer_pk|1|1|id\nrow customer_name|2|1|name\nrow customer_name|2|1|zip\ndone 3\n"},
        {"select c.name, c.usertype from syscolumns c where c.id = object_id('customer') and c.name = 'zip'",
         "fmt name:varchar(255),usertype:smallint\nrow zip|100\ndone 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Batch(*S, c.sql), c.expect);
    }
    // dropping objects takes them out of the catalogs at once
    Batch(*S, "drop index customer.customer_name\ndrop view big_customer\ndrop procedure add_customer");
    EXPECT_EQ(Batch(*S, "select count(*) from sysobjects where name in ('big_customer', 'add_customer')"), "fmt :int\nrow 0\ndone 1\n");
    EXPECT_EQ(Batch(*S, "select count(*) from SYSIXCOL"), "fmt :int\nrow 1\ndone 1\n");
}

TEST_F(Catalogs, ResultColumnsKnowTheirTableAndKey) {
    // Next must return RowFormat before Columns() describes the result. Key comes from the primary
    // key on id, MaxLength 40 from varchar(40), and Nullable false from "not null" on name.
    S->ExecuteLanguage("select name, id from customer");
    ASSERT_EQ(S->Next(), Token::RowFormat);
    ASSERT_EQ(S->Columns().size(), 2u);
    EXPECT_FALSE(S->Columns()[0].Key);
    EXPECT_TRUE(S->Columns()[1].Key);
    EXPECT_EQ(S->Columns()[1].TableName, "customer");
    EXPECT_EQ(S->Columns()[0].MaxLength, 40);
    EXPECT_FALSE(S->Columns()[0].Nullable);
    // The rows are never read, so the pending result is cancelled.
    S->Cancel();
}

TEST_F(Catalogs, LoginsThroughSystemProcedures) {
    // The third argument gives bob shop as his default database. The new login is checked at once
    // by opening a session with it.
    EXPECT_EQ(Batch(*S, "exec sp_addlogin 'bob', 'pw2', 'shop'"), "msg 0/10 Password correctly set.\nstatus 0\ndone\n");
    EXPECT_TRUE(Ts.Login("bob", "pw2"));
    // Adding the same login a second time must fail. Only the message number and severity are
    // compared, not the text.
    EXPECT_EQ(Batch(*S, "exec sp_addlogin 'bob', 'x'").substr(0, 12), "msg 15025/16");
    EXPECT_EQ(Batch(*S, "exec sp_droplogin 'bob'"), "status 0\ndone\n");
    EXPECT_FALSE(Ts.Login("bob", "pw2"));
    // sp_adduser refuses a name that has no login.
    EXPECT_EQ(Batch(*S, "exec sp_adduser nobody").substr(0, 12), "msg 15007/16");
}

// The messages for an object that is not there advise sp_help: it lists the
// objects, and an object's columns or parameters.
TEST_F(Catalogs, SpHelpListsObjectsAndTheirColumns) {
    // Only the presence of each row is checked, not their order or the other objects listed, so a
    // system table is enough to cover that kind.
    const std::string all = Batch(*S, "exec sp_help");
    for (const char* row : {"row customer|dbo|user table\n", "row big_customer|dbo|view\n",
                            "row add_customer|dbo|stored procedure\n", "row sysobjects|dbo|system table\n"})
        EXPECT_NE(all.find(row), std::string::npos) << all;
    std::string table = Batch(*S, "exec sp_help 'dbo.customer'");
    EXPECT_NE(table.find("row customer|dbo|user table|"), std::string::npos) << table;
    // The column listing shows Nulls as 1 only for zip, whose type zipcode was declared 'null'.
    // Its Length of 5 comes from char(5).
    EXPECT_NE(table.find("fmt Column_name:varchar(255),Type:varchar(255),Length:int,Prec:tinyint,Scale:tinyint,Nulls:bit,"
                         "Identity:bit\nrow id|int|4|0|0|0|0\nrow name|varchar|40|0|0|0|0\nrow zip|zipcode|5|0|0|1|0\n"
                         "done 3\nstatus 0\n"),
              std::string::npos)
        << table;
    std::string proc = Batch(*S, "exec sp_help add_customer");
    // Each parameter row carries its position, 1 to 3, and its direction.
    EXPECT_NE(proc.find("row @id|int|4|0|0|1|in\nrow @name|varchar|40|0|0|2|in\nrow @new_id|int|4|0|0|3|output\n"),
              std::string::npos)
        << proc;
    // "exec @r =" captures the return status. The leading done belongs to the declare; a missing
    // object gives message 17461 and status 1, which the final select reads back.
    EXPECT_EQ(Batch(*S, "declare @r int\nexec @r = sp_help nosuch\nselect @r"),
              "done\nmsg 17461/16 Object does not exist in this database.\ndone\nstatus 1\ndone\nfmt :int\nrow 1\ndone 1\n");
    // as a remote procedure call
    Params name(1);
    name[0].Val.SetBytes(DataType::VarChar, "big_customer");
    S->ExecuteRpc("sp_help", name);
    std::string rpc = Trace(*S);
    // The view's columns are listed with Nulls 1, while the table listing above shows 0 for id and
    // name.
    EXPECT_NE(rpc.find("row id|int|4|0|0|1|0\nrow name|varchar|40|0|0|1|0\ndone 2\nstatus 0\n"), std::string::npos) << rpc;
}

TEST_F(Catalogs, RulesDefaultsAndTriggersAreListed) {
    // A rule is accepted with this message, which is checked word for word.
    EXPECT_EQ(Batch(*S, "create rule positive as @v > 0"),
              "msg 0/10 The rule 'positive' is kept in the catalogs; this server does not enforce it.\ndone\n");
    Batch(*S, "create default zero as 0");
    Batch(*S, "create trigger customer_ins on customer for insert as print 'added'");
    // Each pair is a sysobjects type code and the one object expected under it.
    const char* const codes[][2] = {{"R", "positive"}, {"D", "zero"}, {"TR", "customer_ins"}};
    for (const auto& c : codes) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(Batch(*S, std::string("SELECT name FROM shop.dbo.sysobjects WHERE type = '") + c[0] + "' ORDER BY name"),
                  std::string("fmt name:varchar(255)\nrow ") + c[1] + "\ndone 1\n");
    }
    // The three drops each answer done, and afterwards no rule, default or trigger remains.
    EXPECT_EQ(Batch(*S, "drop rule positive\ndrop default zero\ndrop trigger customer_ins\n"
                        "select count(*) from sysobjects where type in ('R', 'D', 'TR')"),
              "done\ndone\ndone\nfmt :int\nrow 0\ndone 1\n");
    // A trigger on a missing table fails with message 208 and severity 16.
    EXPECT_EQ(Batch(*S, "create trigger t2 on nosuch for insert as print 'x'").substr(0, 11), "msg 208/16 ");
}

// A catalog row the database refuses (here a trigger of the file's own
// stands for a full disk or an I/O error) fails the statement: no view or
// procedure is left without its column or parameter rows.
TEST_F(Catalogs, ARefusedColumnRowFailsTheCreation) {
    // A separate connection to the server's shop database file plants a trigger that aborts any
    // syscolumns insert whose name ends in "refused". That covers the view's column refused and
    // the procedure's parameter @refused alike.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // attached by its name, as the server attaches it: its views name it
    std::string sql = "ATTACH DATABASE '" + Ts.Dir + "/shop.db' AS shop;"
                      "CREATE TRIGGER shop.refuse BEFORE INSERT ON syscolumns WHEN NEW.name LIKE '%refused' "
                      "BEGIN SELECT RAISE(ABORT, 'no room for the row'); END";
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    // The error text is copied before sqlite3_close, which ends the connection it belongs to.
    std::string err = sqlite3_errmsg(db);
    sqlite3_close(db);
    // The connection is closed before it is checked, so it is never left open; only then do the
    // batches run.
    ASSERT_EQ(rc, SQLITE_OK) << err;
    const char* const cases[][2] = {{"create view refusing as select 1 as refused", "refusing"},
                                    {"create procedure refusing @refused int as select @refused", "refusing"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        // The RAISE text must reach the client as a message.
        std::string out = Batch(*S, c[0]);
        EXPECT_NE(out.find("no room for the row"), std::string::npos) << out;
        EXPECT_NE(out.find("msg "), std::string::npos) << out;
        // No sysobjects row is left for the object whose column or parameter row was refused.
        EXPECT_EQ(Batch(*S, std::string("select count(*) from sysobjects where name = '") + c[1] + "'"),
                  "fmt :int\nrow 0\ndone 1\n");
    }
}
