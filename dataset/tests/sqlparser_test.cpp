// The keyword-position SQL parser: a table of statements and what each
// splits into, statement kinds, a second parse, parameters following the
// text, and adding a condition to the WHERE clause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset/sqlparser.h"

using namespace tarnix;

namespace {

// Copies the list's strings into a vector in index order, so the test can compare them directly
// with EXPECT_EQ.
std::vector<std::string> Items(rtl::TStrings* L) {
    std::vector<std::string> V;
    for (int I = 0; I < L->Count(); ++I) V.push_back(L->Strings(I));
    return V;
}

using Strs = std::vector<std::string>;

// One statement and what each part should hold after Parse. The list-valued parts are compared in
// full, and Expressions is the expected value of HasExpressions.
struct Case {
    const char* SQL;
    Strs Fields, Tables, Correlations;
    const char* Where;
    Strs Group;
    const char* Having;
    Strs Order;
    bool Expressions;
};

// Correlations line up with Tables, one entry per table and "" where there is none. For a join or
// a union, everything after the first table name up to the next clause goes into the correlation.
const Case Cases[] = {
    {"select a, b from t x where a = 1 order by b", {"a", "b"}, {"t"}, {"x"}, "a = 1", {}, "", {"b"}, false},
    {"SELECT *\r\n  FROM  customers\nWHERE\tid = :id", {"*"}, {"customers"}, {""}, "id = :id", {}, "", {}, false},
    {"select o.id, c.name from orders o join customers c on c.id = o.cust",
     {"o.id", "c.name"}, {"orders"}, {"o join customers c on c.id = o.cust"}, "", {}, "", {}, false},
    {"select a, b from t, u where t.k = u.k", {"a", "b"}, {"t", "u"}, {"", ""}, "t.k = u.k", {}, "", {}, false},
    {"select a from t union select a from u", {"a"}, {"t"}, {"union select a from u"}, "", {}, "", {}, false},
    {"select kind, count(*) from t where a > 0 group by kind having count(*) > 1 order by kind desc",
     {"kind", "count(*)"}, {"t"}, {""}, "a > 0", {"kind"}, "count(*) > 1", {"kind desc"}, true},
    {"select a + 1 from t", {"a + 1"}, {"t"}, {""}, "", {}, "", {}, true},
    {"select t.*, a from t", {"t.*", "a"}, {"t"}, {""}, "", {}, "", {}, true},
    // A keyword inside a name is not a keyword; a function call's comma splits the list.
    {"select selected, fromage, substring(n, 1, 2) from t", {"selected", "fromage", "substring(n", "1", "2)"},
     {"t"}, {""}, "", {}, "", {}, true},
    {"select a from t order by a, b", {"a"}, {"t"}, {""}, "", {}, "", {"a", "b"}, false},
};

} // namespace

TEST(SQLParser, SplitsEachStatementIntoItsClauses) {
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.SQL);
        TCTLibSQLParser P(nullptr);
        P.SQL()->SetText(C.SQL);
        // Each case uses a new parser, so no state from an earlier statement can affect the
        // result.
        P.Parse();
        EXPECT_EQ(Items(P.Fields()), C.Fields);
        EXPECT_EQ(Items(P.Tables()), C.Tables);
        EXPECT_EQ(Items(P.Correlations()), C.Correlations);
        EXPECT_EQ(P.Where(), C.Where);
        EXPECT_EQ(Items(P.Group()), C.Group);
        EXPECT_EQ(P.Having(), C.Having);
        EXPECT_EQ(Items(P.Order()), C.Order);
        EXPECT_EQ(P.HasExpressions(), C.Expressions);
    }
}

TEST(SQLParser, TargetsOfUpdateDeleteAndInsert) {
    TCTLibSQLParser P(nullptr);
    P.SQL()->SetText("update orders set qty = :qty, note = 'x' where id = :id");
    P.Parse();
    EXPECT_EQ(P.UpdateTable(), "orders");
    // For UPDATE, Fields holds the SET assignments split at commas, and Where holds the condition
    // without its keyword.
    EXPECT_EQ(Items(P.Fields()), (Strs{"qty = :qty", "note = 'x'"}));
    EXPECT_EQ(P.Where(), "id = :id");

    P.SQL()->SetText("delete from orders where id = 3");
    P.Parse();
    EXPECT_EQ(P.DeleteTable(), "orders");
    EXPECT_TRUE(Items(P.Tables()).empty());
    EXPECT_EQ(P.Where(), "id = 3");

    // DELETE without FROM still gives the table name.
    P.SQL()->SetText("delete orders where id = 3");
    P.Parse();
    EXPECT_EQ(P.DeleteTable(), "orders");

    P.SQL()->SetText("insert into orders(id, qty) values (:id, :qty)");
    P.Parse();
    EXPECT_EQ(P.InsertTable(), "orders");
    // For INSERT, Fields holds the column list from the parentheses after the table name.
    EXPECT_EQ(Items(P.Fields()), (Strs{"id", "qty"}));
}

TEST(SQLParser, StatementKindByFirstWordOrProcedureCall) {
    const struct {
        const char* SQL;
        int Kind;
    } Kinds[] = {
        {"select 1", 1}, {"UPDATE t set a = 1", 2}, {"delete t", 3}, {"insert t values (1)", 4},
        {"alter table t add c int null", 5}, {"create table t (a int)", 6}, {"exec sp_who", 7},
        {"declare @r int execute @r = p", 7}, {"\nselect 1", 0}, {"\nexec p", 7}, {"truncate table t", 0},
    };
    // Kinds 1 to 6 come only from the statement's first word: a leading newline gives 0 for
    // "\nselect 1" and for an unlisted word such as truncate. Kind 7 is given when exec or execute
    // appears anywhere, even after a declare or a newline.
    for (const auto& K : Kinds) {
        TCTLibSQLParser P(nullptr);
        P.SQL()->SetText(K.SQL);
        P.Parse();
        EXPECT_EQ(P.StatementKind(), K.Kind) << K.SQL;
    }
}

TEST(SQLParser, KeywordIsAWholeWordOnly) {
    // FindKeyword returns a 1-based position, or 0 when the word is not there. It ignores case and
    // matches whole words only.
    EXPECT_EQ(TCTLibSQLParser::FindKeyword("select selected from t", "select"), 1);
    EXPECT_EQ(TCTLibSQLParser::FindKeyword("selected from t", "select"), 0);
    EXPECT_EQ(TCTLibSQLParser::FindKeyword("select exists(select 1)", "exists"), 0);   // "(" follows
    // The third argument is a 1-based start position: starting at 3 finds "FROM" at 3, and
    // starting at 4 skips it and finds "from" at 10.
    EXPECT_EQ(TCTLibSQLParser::FindKeyword("a FROM b from c", "from", 3), 3);
    EXPECT_EQ(TCTLibSQLParser::FindKeyword("a FROM b from c", "from", 4), 10);
}

TEST(SQLParser, SecondParseLinesCorrelationsUpWithTables) {
    TCTLibSQLParser P(nullptr);
    P.SQL()->SetText("select a from t x, u y");
    P.Parse();
    EXPECT_EQ(Items(P.Correlations()), (Strs{"x", "y"}));
    P.SQL()->SetText("select a from v");
    P.Parse();
    EXPECT_EQ(Items(P.Tables()), Strs{"v"});
    // A second Parse rebuilds the correlation list, so the earlier "x" and "y" are gone and the
    // single table gets "".
    EXPECT_EQ(Items(P.Correlations()), Strs{""});
}

TEST(SQLParser, ParamsFollowTheTextAndKeepValues) {
    TCTLibSQLParser P(nullptr);
    P.SQL()->SetText("select a from t where a = :a and b = :b");
    ASSERT_EQ(P.Params()->Count(), 2);
    P.Params()->ParamByName("a")->SetAsInteger(5);
    // Setting new text rebuilds the parameters. A name that stays keeps its value, a name that is
    // gone is removed, and a new name is added as an input parameter.
    P.SQL()->SetText("select a from t where a = :a and c = :c");
    ASSERT_EQ(P.Params()->Count(), 2);
    EXPECT_EQ(P.Params()->ParamByName("a")->AsInteger(), 5);
    EXPECT_EQ(P.Params()->FindParam("b"), nullptr);
    EXPECT_EQ(P.Params()->ParamByName("c")->ParamType(), db::ptInput);
}

TEST(SQLParser, AddConditionGoesIntoTheWhereClauseInTheRightPlace) {
    const struct {
        const char* SQL;
        const char* Expected;
    } Adds[] = {
        {"select a from t", "select a from t WHERE (n > 2)"},
        {"select a from t where a = 1 or b = 2", "select a from t where (a = 1 or b = 2) AND (n > 2)"},
        {"select a from t where a = 1 order by a", "select a from t where (a = 1) AND (n > 2) order by a"},
        {"select k, count(*) from t group by k having count(*) > 1",
         "select k, count(*) from t WHERE (n > 2) group by k having count(*) > 1"},
        {"select a from t order by a", "select a from t WHERE (n > 2) order by a"},
        {"select a\nfrom t\nwhere a = 1 -- first\norder by a",
         "select a\nfrom t\nwhere (a = 1 -- first\n) AND (n > 2)\norder by a"},
        {"select a from t -- all", "select a from t -- all\nWHERE (n > 2)"},
        // A keyword inside a comment, a literal or a delimited name is no clause (before,
        // the condition went into the comment or the literal).
        {"select a from t /* no where here */", "select a from t /* no where here */ WHERE (n > 2)"},
        {"select a from t -- where not\norder by a", "select a from t -- where not\nWHERE (n > 2) order by a"},
        {"select a from t where b = 'x order by y' order by a",
         "select a from t where (b = 'x order by y') AND (n > 2) order by a"},
        {"select a from [group by] where a = 1", "select a from [group by] where (a = 1) AND (n > 2)"},
    };
    for (const auto& A : Adds) {
        TCTLibSQLParser P(nullptr);
        P.SQL()->SetText(A.SQL);
        // Line breaks as written ("\r\n" or "\n" by platform) do not matter here.
        std::string Got;
        // The condition is trimmed and wrapped in parentheses. An existing WHERE body is wrapped
        // as well and joined with AND, and the new part goes before GROUP BY, HAVING or ORDER BY.
        // When there is no WHERE, an uppercase one is added.
        for (char C : P.AddCondition(" n > 2 "))
            if (C != '\r') Got.push_back(C);
        while (!Got.empty() && Got.back() == '\n') Got.pop_back();
        EXPECT_EQ(Got, A.Expected) << A.SQL;
    }
}
