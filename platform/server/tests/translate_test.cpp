// The Transact-SQL subset: each batch against a fresh database with a few
// tables, and the token stream it gives.
#include <gtest/gtest.h>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

const char* const kSetup =
    "create table emp (id int not null, name varchar(20) not null, dept char(4) null, salary money null,\n"
    "  rate numeric(12,2) null, hired datetime null, active bit not null)\n"
    "insert emp values (1, 'Ann', 'DEV', 5000.50, 12.25, '2020-01-15 09:00', 1)\n"
    "insert emp values (2, 'Bob', 'DEV', 4200, 10.10, 'Mar  3 2021 10:30:15:500AM', 1)\n"
    "insert emp values (3, 'Cid', 'OPS', 3900.1234, null, '20190701 08:15', 0)\n"
    "insert emp (id, name, active) values (4, 'Dee', 1)\n";

// One batch and the exact token stream it must give, declared in this file's unnamed namespace
// with the same two fields as srvtest::SqlCase.
struct SqlCase {
    // A batch run in this case's own t1 after kSetup. It may hold several statements separated by
    // newlines, each adding its own lines to the stream.
    const char* sql;
    // The whole expected Trace text, compared for equality. It has a fmt line of name:type
    // columns, row lines with values joined by '|' and null written as NULL, and done with a count
    // of rows or changed rows (bare when there is none). Messages appear as msg number/severity
    // text. Char columns keep their padding, as in 'DEV ' for char(4).
    const char* expect;
};

const SqlCase kCases[] = {
    // selects, types and exact values
    {"select id, name, dept from emp where id = 1",
     "fmt id:int,name:varchar(20),dept:char(4)\nrow 1|Ann|DEV \ndone 1\n"},
    {"select salary, rate, hired from emp where id = 2",
     "fmt salary:money,rate:numeric(12,2),hired:datetime\nrow 4200.0000|10.10|Mar  3 2021 10:30:15:500AM\ndone 1\n"},
    {"select sum(salary), sum(rate), count(*), count(rate) from emp",
     "fmt :money,:numeric(38,2),:int,:int\nrow 13100.6234|22.35|4|2\ndone 1\n"},
    {"select name from emp where salary > 4000 order by name desc",
     "fmt name:varchar(20)\nrow Bob\nrow Ann\ndone 2\n"},
    {"select name from emp where salary = 3900.1234", "fmt name:varchar(20)\nrow Cid\ndone 1\n"},
    {"select name from emp where rate < 11", "fmt name:varchar(20)\nrow Bob\ndone 1\n"},
    {"select name from emp where hired >= 'Jan 1 2020' and hired < '2021-03-03 10:30:16'",
     "fmt name:varchar(20)\nrow Ann\nrow Bob\ndone 2\n"},
    {"select salary * 2, salary + 1, rate * 2, rate / 2 from emp where id = 1",
     "fmt :money,:money,:numeric(23,2),:numeric(33,13)\nrow 10001.0000|5001.5000|24.50|6.1250000000000\ndone 1\n"},
    {"select 'x' + name + '!' from emp where id = 3", "fmt :varchar(22)\nrow xCid!\ndone 1\n"},
    {"select dept, count(*) n from emp group by dept having count(*) > 1",
     "fmt dept:char(4),n:int\nrow DEV |2\ndone 1\n"},
    {"select name = upper(name), len = char_length(name) from emp where id = 4",
     "fmt name:varchar(20),len:int\nrow DEE|3\ndone 1\n"},
    {"select isnull(dept, 'none') from emp where id = 4", "fmt :char(4)\nrow none\ndone 1\n"},
    {"select convert(varchar(30), salary), convert(int, 12.7), convert(money, '1.23456') from emp where id = 1",
     "fmt :varchar(30),:int,:money\nrow 5000.5000|12|1.2346\ndone 1\n"},
    {"select convert(char(10), hired, 109) from emp where id = 1", "fmt :char(10)\nrow Jan 15 202\ndone 1\n"},
    {"select datepart(yy, hired), datediff(dd, '2020-01-01', hired) from emp where id = 1",
     "fmt :int,:int\nrow 2020|14\ndone 1\n"},
    {"select substring(name, 2, 2), ltrim('  a'), rtrim('b  ') + 'c', datalength(name) from emp where id = 1",
     "fmt :varchar(20),:varchar(3),:varchar(4),:int\nrow nn|a|bc|3\ndone 1\n"},
    {"select name from emp where name like 'A%' or name like '[BC]_d'", "fmt name:varchar(20)\nrow Ann\nrow Cid\ndone 2\n"},
    {"select name from emp where dept in ('OPS') union select name from emp where id = 4",
     "fmt name:varchar(20)\nrow Cid\nrow Dee\ndone 2\n"},
    {"select e.name, f.name from emp e, emp f where e.id = f.id + 1 and f.id = 1",
     "fmt name:varchar(20),name:varchar(20)\nrow Bob|Ann\ndone 1\n"},
    {"select e.name from emp e join emp f on f.id = e.id where f.dept = 'OPS'", "fmt name:varchar(20)\nrow Cid\ndone 1\n"},
    {"select top 2 id from emp order by id desc", "fmt id:int\nrow 4\nrow 3\ndone 2\n"},
    {"select case when salary > 4500 then 'high' else 'low' end from emp where id < 3",
     "fmt :varchar(4)\nrow high\nrow low\ndone 2\n"},
    {"select count(*) from emp where exists (select 1 from emp x where x.id = emp.id + 1)",
     "fmt :int\nrow 3\ndone 1\n"},
    {"select name from emp where id = (select max(id) from emp)", "fmt name:varchar(20)\nrow Dee\ndone 1\n"},
    {"select @@rowcount, @@trancount, @@servername", "fmt :int,:int,:varchar(30)\nrow 1|0|TESTSRV\ndone 1\n"},
    {"select db_name(), user_name(), object_id('emp') > 0, object_name(object_id('emp'))",
     "fmt :varchar(30),:varchar(30),:bit,:varchar(255)\nrow t1|dbo|1|emp\ndone 1\n"},
    // changes
    {"update emp set salary = salary * 1.1 where dept = 'DEV'\nselect salary from emp where id < 3",
     "done 2\nfmt salary:money\nrow 5500.5500\nrow 4620.0000\ndone 2\n"},
    {"delete from emp where active = 0\nselect count(*) from emp", "done 1\nfmt :int\nrow 3\ndone 1\n"},
    {"insert emp (id, name, active) select id + 10, name, active from emp where id < 3\nselect max(id) from emp",
     "done 2\nfmt :int\nrow 12\ndone 1\n"},
    {"select id, name into #t from emp where id < 3\nselect * from #t order by id",
     "done 2\nfmt id:int,name:varchar(20)\nrow 1|Ann\nrow 2|Bob\ndone 2\n"},
    {"create table idt (k int identity, v varchar(5) null)\ninsert idt (v) values ('a')\ninsert idt (v) values ('b')\n"
     "select @@identity\nselect * from idt",
     "done\ndone 1\ndone 1\nfmt :numeric(38,0)\nrow 2\ndone 1\nfmt k:int,v:varchar(5)\nrow 1|a\nrow 2|b\ndone 2\n"},
    {"create table c (a char(5) not null, b varchar(5) null)\ninsert c values ('ab', 'cd   ')\nselect a + '!', b + '!' from c",
     "done\ndone 1\nfmt :varchar(6),:varchar(6)\nrow ab!|cd!\ndone 1\n"},
    // trailing blanks do not count in a comparison, a variable's no more than a literal's
    // (before, a variable of ' ' missed a column holding '' and 'Ann ' missed 'Ann')
    {"declare @e varchar(5), @b char(3), @n varchar(9)\nselect @e = '', @b = ' ', @n = 'Ann '\n"
     "select id from emp where name = @n\nselect count(*) from emp where @e = @b",
     "done\ndone 1\nfmt id:int\nrow 1\ndone 1\nfmt :int\nrow 4\ndone 1\n"},
    // variables and control flow
    {"declare @n int, @s varchar(10)\nselect @n = count(*) from emp\nset @s = 'n=' + convert(varchar, @n)\nselect @s",
     "done\ndone 1\ndone\nfmt :varchar(10)\nrow n=4\ndone 1\n"},
    {"declare @i int\nselect @i = 0\nwhile @i < 3 begin select @i = @i + 1 end\nif @i = 3 print 'three' else print 'other'",
     "done\ndone 1\ndone 1\ndone 1\ndone 1\nmsg 0/10 three\ndone\n"},
    // scripts and idioms
    {"if exists (select * from sysobjects where name = 'emp' and type = 'U') drop table emp\n"
     "select count(*) from sysobjects where name = 'emp'",
     "done\nfmt :int\nrow 0\ndone 1\n"},
    {"create table d (id numeric(10,0) identity, at datetime default getdate() not null, n int default 5 null)\n"
     "insert d (n) values (1)\ninsert d (n) values (null)\n"
     "select id, n, datediff(mi, at, getdate()) from d order by id",
     "done\ndone 1\ndone 1\nfmt id:numeric(10,0),n:int,:int\nrow 1|1|0\nrow 2|NULL|0\ndone 2\n"},
    {"create view dev as select id, name, salary from emp where dept = 'DEV'\n"
     "select name, salary from dev where salary < 5000",
     "done\nfmt name:varchar(20),salary:money\nrow Bob|4200.0000\ndone 1\n"},
    {"select name from emp where dept = 'DEV ' and name <> 'Ann  '", "fmt name:varchar(20)\nrow Bob\ndone 1\n"},
    {"select 'it''s', \"dq\", 0x0aff, -12.50, 1e2", "fmt :varchar(4),:varchar(2),:varbinary(2),:numeric(4,2),:float\nrow it's|dq|0AFF|-12.50|100\ndone 1\n"},
    {"update emp set rate = r.rate from emp, emp r where r.id = 1 and emp.id = 2\nselect rate from emp where id = 2",
     "done 1\nfmt rate:numeric(12,2)\nrow 12.25\ndone 1\n"},
    {"delete emp from emp, emp x where emp.id = x.id + 3\nselect count(*) from emp", "done 1\nfmt :int\nrow 3\ndone 1\n"},
    {"select convert(varchar(30), hired, 109), convert(varchar(10), hired, 23), convert(datetime, '20200115') from emp where id = 1",
     "fmt :varchar(30),:varchar(10),:datetime\nrow Jan 15 2020  9:00:00:000AM|2020-01-15|Jan 15 2020 12:00:00:000AM\ndone 1\n"},
    {"select dateadd(dd, 1, hired), dateadd(mm, 1, '2020-01-31') from emp where id = 1",
     "fmt :datetime,:datetime\nrow Jan 16 2020  9:00:00:000AM|Feb 29 2020 12:00:00:000AM\ndone 1\n"},
    {"select str(123.456, 8, 2), replicate('ab', 3), right('hello', 3), charindex('l', 'hello'), abs(-2), round(salary, 0) from emp where id = 1",
     "fmt :varchar(255),:varchar(255),:varchar(5),:int,:int,:money\nrow   123.46|ababab|llo|3|2|5001.0000\ndone 1\n"},
    {"select e.name, x.name from emp e left join emp x on x.id = e.id + 10 where e.id = 1",
     "fmt name:varchar(20),name:varchar(20)\nrow Ann|NULL\ndone 1\n"},
    {"select name from emp where id between 2 and 3 and hired between '2019-01-01' and '2021-12-31' order by 1",
     "fmt name:varchar(20)\nrow Bob\nrow Cid\ndone 2\n"},
    {"select dept, sum(salary), avg(rate), min(hired) from emp where dept is not null group by dept order by dept",
     "fmt dept:char(4),:money,:numeric(12,2),:datetime\nrow DEV |9200.5000|11.18|Jan 15 2020  9:00:00:000AM\n"
     "row OPS |3900.1234|NULL|Jul  1 2019  8:15:00:000AM\ndone 2\n"},
    {"create table #tmp (k int)\ninsert #tmp values (1)\nselect k from #tmp\ndrop table #tmp\nselect k from #tmp",
     "done\ndone 1\nfmt k:int\nrow 1\ndone 1\ndone\nmsg 208/16 #tmp not found. Specify owner.objectname or use sp_help to check whether the object exists (sp_help may produce lots of output).\ndone\n"},
    {"select 'a' + null, null + null, dept + '/' + name from emp where id > 2 order by id",
     "fmt :varchar(2),:int,:varchar(25)\nrow a|NULL|OPS/Cid\nrow a|NULL|/Dee\ndone 2\n"},
    {"create table boss (dept char(4) null, boss varchar(10) null)\ninsert boss values ('DEV', 'Zed')\n"
     "select e.name, b.boss from emp e, boss b where e.dept *= b.dept order by e.id",
     "done\ndone 1\nfmt name:varchar(20),boss:varchar(10)\nrow Ann|Zed\nrow Bob|Zed\nrow Cid|NULL\nrow Dee|NULL\ndone 4\n"},
    {"create table boss (dept char(4) null, boss varchar(10) null)\ninsert boss values ('DEV', 'Zed')\n"
     "select e.name from emp e, boss b where e.dept *= b.dept or e.id = 99 order by e.id",
     "done\ndone 1\nfmt name:varchar(20)\nrow Ann\nrow Bob\ndone 2\n"},
    {"select @@version like '%Tarnix%', @@error, @@spid > 0", "fmt :bit,:int,:bit\nrow 1|0|1\ndone 1\n"},
    // errors
    {"select * from nosuch", "msg 208/16 nosuch not found. Specify owner.objectname or use sp_help to check whether the object exists (sp_help may produce lots of output).\ndone\n"},
    {"select nocol from emp", "msg 207/16 Invalid column name 'nocol'.\ndone\n"},
    {"select from where", "msg 156/15 Incorrect syntax near the keyword 'from'.\ndone\n"},
    {"insert emp (id, active) values (9, 1)",
     "msg 515/16 Attempt to insert NULL value into column 'name', table 't1.dbo.emp'; column does not allow nulls. Update fails.\ndone\n"},
    {"create unique index ix on emp (id)\ninsert emp (id, name, active) values (1, 'Dup', 1)",
     "done\nmsg 2601/14 Attempt to insert duplicate key row in object 'emp' with unique index 'ix'\ndone\n"},
    {"select convert(int, 'abc')", "msg 249/16 Syntax error during explicit conversion of VARCHAR value 'abc' to a INT field.\ndone\n"},
    {"select 1/0", "fmt :int\nmsg 3607/16 Divide by zero occurred.\ndone\n"},
    {"set arithignore on\nselect 7 % 0, 7 / 2, 7.0 / 0", "done\nfmt :int,:int,:numeric(23,12)\nrow NULL|3|NULL\ndone 1\n"},
    {"create table ti (t tinyint null, s smallint null)\ninsert ti values (200, 1)\nupdate ti set t = t + 100\n"
     "select @@error\nupdate ti set s = s * 40000",
     "done\ndone 1\nmsg 220/16 Arithmetic overflow error for type tinyint, value = 300.\ndone\nfmt :int\nrow 220\ndone 1\n"
     "msg 220/16 Arithmetic overflow error for type smallint, value = 40000.\ndone\n"},
    {"create table nr (n numeric(5,2) null)\ninsert nr values (999.99)\nupdate nr set n = n * 10\nselect n from nr",
     "done\ndone 1\nmsg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '9999.90' to a NUMERIC field .\n"
     "done\nfmt n:numeric(5,2)\nrow 999.99\ndone 1\n"},
    {"alter table emp add bonus money null, code char(3) default 'X' not null\n"
     "alter table emp drop dept\nalter table emp add constraint emp_pk primary key (id)\n"
     "update emp set bonus = 10 where id = 1\nselect id, bonus, code from emp where id < 3 order by id",
     "done\ndone\ndone\ndone 1\nfmt id:int,bonus:money,code:char(3)\nrow 1|10.0000|X  \nrow 2|NULL|X  \ndone 2\n"},
    {"alter table emp add z int not null", "msg 4997/16 ALTER TABLE 'emp' failed. Default clause or null must be specified for column 'z'.\ndone\n"},
    {"create table dt (d date null, t time null)\ninsert dt values ('2026-12-12', '22:30:15.123')\nselect d, t from dt",
     "done\ndone 1\nfmt d:date,t:time\nrow Dec 12 2026|10:30:15:123PM\ndone 1\n"},
    {"commit tran", "msg 3902/16 The commit transaction request has no corresponding BEGIN TRANSACTION.\ndone\n"},
    {"create table emp (x int)", "msg 2714/16 There is already an object named 'emp' in the database.\ndone\n"},
    {"drop table nosuch", "msg 3701/11 Cannot drop the table 'nosuch', because it doesn't exist in the system catalogs.\ndone\n"},
    {"select 1 'a' 'b'", "msg 102/15 Incorrect syntax near 'b'.\ndone\n"},
    // unary minus before a negative operand (before, "--" began an SQL comment)
    {"select -convert(int, -5), -convert(float, -2.5), -convert(money, -1), - -4",
     "fmt :int,:float,:money,:int\nrow 5|2.5|1.0000|4\ndone 1\n"},
    // declared lengths: added without overflow, within the longest a type takes
    {"create table tt (a text null, b varchar(10) null)\ninsert tt values ('x', 'y')\nselect a + b + a, b + b from tt",
     "done\ndone 1\nfmt :varchar(16384),:varchar(20)\nrow xyx|yy\ndone 1\n"},
    {"select convert(varchar(99999999999), 'a') + 'b'",
     "msg 131/15 The size (99999999999) given to the type 'varchar' exceeds the maximum allowed for any data type (16384).\n"
     "done\n"},
    {"declare @v varbinary(16385)",
     "msg 131/15 The size (16385) given to the type 'varbinary' exceeds the maximum allowed for any data type (16384).\n"
     "done\n"},
    {"select case when id = 1 then 'a' else 'abcdef' end from emp where id < 3",
     "fmt :varchar(6)\nrow a\nrow abcdef\ndone 2\n"},
    // the server's messages, never its storage's or its own work tables'
    {"alter table emp add name int null",
     "msg 2705/16 Column names in each table must be unique. Column name 'name' in table 'emp' is specified more than once.\n"
     "done\n"},
    {"select count(count(*)) from emp",
     "msg 130/16 Cannot perform an aggregate function on an expression containing an aggregate or a subquery.\ndone\n"},
    {"select name from emp where count(*) > 1",
     "msg 147/15 An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING clause or "
     "a select list, and the column being aggregated is an outer reference.\ndone\n"},
    {"select sum(id) from emp group by sum(id)",
     "msg 144/15 Cannot use an aggregate or a subquery in an expression used for the group by list of a GROUP BY clause.\n"
     "done\n"},
    {"update emp set id = count(*)", "msg 157/15 An aggregate may not appear in the set list of an UPDATE statement.\ndone\n"},
    {"select name from emp where id in (select id, name from emp)",
     "msg 116/16 Only one expression can be specified in the select list when the subquery is not introduced with EXISTS.\n"
     "done\n"},
    {"select name from emp order by sum(id)",
     "msg 8121/16 An aggregate may appear in a HAVING or ORDER BY clause only when the query groups its rows (GROUP BY) or "
     "its select list holds an aggregate.\ndone\n"},
    {"create index i on emp ()", "msg 102/15 Incorrect syntax near ')'.\ndone\n"},
    // a procedure called without EXEC after the first statement (before, USE passed over it)
    {"use t1\nsp_adduser 'bob'", "msg 102/15 Incorrect syntax near 'sp_adduser'.\ndone\n"},
    {"select name from emp order by 99999999999",
     "msg 108/16 The ORDER BY position number 99999999999 is out of range of the number of items in the select list.\n"
     "done\n"},
    {"select name from emp where id >= all (select id from emp)", "fmt name:varchar(20)\nrow Dee\ndone 1\n"},
    {"select name from emp where id < 3 having id > 1", "fmt name:varchar(20)\nrow Bob\ndone 1\n"},
};

} // namespace

// One server for the whole table, with a database made, filled and dropped around each case, so
// the expected text may name t1, as db_name() and the 515 message about 't1.dbo.emp' do. Only the
// case's own batch is checked. The setup batches' output is never compared, so a failing setup
// shows up only as the case's output differing.
TEST(Translate, CasesAgainstARealServer) {
    // Built once for every case and removed at the end of the test, together with its directory.
    TempServer ts;
    // Cases run in table order. A failed EXPECT_EQ does not stop the loop, so one run reports
    // every case that differs.
    for (const auto& c : kCases) {
        // Puts the case's SQL into every failure message raised within this iteration, which is
        // how a failing case is told apart from the many others.
        SCOPED_TRACE(c.sql);
        // A new sa session for each case, with Login's defaults. Anything a case leaves on its
        // session, such as set arithignore on or a declared variable, goes with it when s goes out
        // of scope at the end of the iteration.
        auto s = ts.Login();
        // ASSERT ends the whole test if a login fails, since every later step dereferences the
        // session.
        ASSERT_TRUE(s);
        // Made anew for each case, so cases that create tables such as boss, c or idt do not find
        // them already there from an earlier case.
        Batch(*s, "create database t1");
        // The session then works in t1, so kSetup's emp and any table a case creates land there.
        Batch(*s, "use t1");
        // Fills emp with the four rows the expectations are traced from. Its output is not
        // compared.
        Batch(*s, kSetup);
        // The one check per case: the whole trace must match. Even a changed type in a fmt line
        // fails it, e.g. numeric(38,2) for sum(rate) or money for salary * 2.
        EXPECT_EQ(Batch(*s, c.sql), c.expect);
        // Leaves t1 before it is dropped, so the drop is not of the session's current database.
        Batch(*s, "use master");
        // Removes everything the case made or changed in t1, including tables it created and rows
        // it updated, before the next case's create database.
        Batch(*s, "drop database t1");
    }
}
