// Database files written by earlier servers, opened by this one: numerics
// kept as scaled integers, their text past 64 bits, and REALs past that (the
// earliest form), or keys with those REALs left in them (a conversion that
// missed them). Opening brings every value over to the value the earlier
// server showed, once; a login that meets the conversion of another
// connection waits for it or is told so.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "server/convert.h"
#include "server/numeric.h"
#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

// sa's login with the earlier file "old" as its database.
std::unique_ptr<Session> LoginToOld(TempServer& Ts, Messages& Msgs) {
    LoginInfo li;
    li.UserName = "sa";
    li.Database = "old";
    return Ts.Srv->Login(li, Msgs);
}

// How an earlier server stored one numeric: as an integer scaled by
// 10^scale, as the text of that integer past 64 bits, or as a REAL where a
// value went past 64 bits on the way in (its literal, or arithmetic).
struct Stored {
    enum Kind { Null, Integer, Text, Real } K = Null;
    int64_t I = 0;
    std::string T;
    double R = 0;

    // The scaled integer the earlier server showed for it.
    Int128 Shown() const {
        if (K == Integer) return I;
        if (K == Real) return static_cast<Int128>(std::round(R));
        Numeric n;
        EXPECT_EQ(ParseNumeric(T, MaxNumericPrecision, 0, n), ConvError::None);
        return n.Unscaled;
    }
    void Bind(sqlite3_stmt* St, int Index) const {
        switch (K) {
        case Null: sqlite3_bind_null(St, Index); break;
        case Integer: sqlite3_bind_int64(St, Index, I); break;
        case Text: sqlite3_bind_text(St, Index, T.c_str(), -1, SQLITE_TRANSIENT); break;
        case Real: sqlite3_bind_double(St, Index, R); break;
        }
    }
};

Stored Int(int64_t V) { return {Stored::Integer, V, {}, 0}; }
Stored Txt(std::string V) { return {Stored::Text, 0, std::move(V), 0}; }
Stored Real(double V) { return {Stored::Real, 0, {}, V}; }

// A row of the table n (k int, a numeric(38,10), b decimal(20,0), c numeric(5,2)).
struct OldRow {
    int K;
    Stored A, B, C;
};

// 3,000 rows as the earlier server stored them: one in twenty of a holds a
// REAL (a value past 922,337,203), others the text of a scaled integer past
// 64 bits or a scaled integer, of both signs; b some REALs past 9.2e18, one
// past its precision (21 digits).
std::vector<OldRow> MixedRows() {
    std::vector<OldRow> rows;
    for (int k = 1; k <= 3000; ++k) {
        OldRow r;
        r.K = k;
        const int64_t sign = k % 3 == 0 ? -1 : 1;
        if (k == 20) r.A = Real(65616246155884716032.0);   // 6561624615.5884716032
        else if (k % 20 == 0) r.A = Real(sign * (65616246155884716032.0 + 1e17 * k));
        else if (k % 20 == 1) r.A = Txt((sign < 0 ? "-" : "") + std::to_string(k) + "2345678901234567890123");
        else if (k % 20 != 2) r.A = Int(sign * (static_cast<int64_t>(k) * 1000000007 + 12345));
        if (k % 50 == 0) r.B = Real(sign * (1e19 + 1e15 * k));
        else r.B = Int(sign * k);
        if (k == 777) r.B = Real(1e20);   // 21 digits in a decimal(20,0): the earlier server took it
        r.C = k % 2 ? Int(sign * (k % 99999)) : Txt(std::to_string(k % 99999));
        rows.push_back(r);
    }
    return rows;
}

// The file of database old.
std::string OldFile(TempServer& Ts) { return (std::filesystem::path(Ts.Dir) / "old.db").string(); }

// Writes Rows (k, then one value of each numeric column, of the scales
// Scales) into table Table of database old as an earlier server did, and
// marks the file with Version (0: the earliest form; 1 and 2: converted by
// servers that left REALs in it).
void WriteOldRows(TempServer& Ts, const std::string& Table, const std::vector<int>& Scales,
                  const std::vector<std::pair<int, std::vector<Stored>>>& Rows, int Version) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(OldFile(Ts).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string sql = "insert into " + Table + " values (?";
    for (size_t c = 0; c < Scales.size(); ++c) sql += ", ?";
    sqlite3_stmt* ins = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &ins, nullptr), SQLITE_OK);
    for (const auto& [k, values] : Rows) {
        sqlite3_bind_int(ins, 1, k);
        for (size_t c = 0; c < Scales.size(); ++c) {
            // the later forms keep every value but the REALs as a key
            if (Version >= 1 && values[c].K != Stored::Real && values[c].K != Stored::Null) {
                const std::string key = NumericKey(values[c].Shown(), Scales[c]);
                sqlite3_bind_blob(ins, 2 + static_cast<int>(c), key.data(), static_cast<int>(key.size()),
                                  SQLITE_TRANSIENT);
            } else {
                values[c].Bind(ins, 2 + static_cast<int>(c));
            }
        }
        ASSERT_EQ(sqlite3_step(ins), SQLITE_DONE);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    const std::string version = "commit; pragma user_version = " + std::to_string(Version) + ";";
    ASSERT_EQ(sqlite3_exec(db, version.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Creates database "old" through the server, running Ddl in it.
void CreateOld(TempServer& Ts, const std::string& Ddl) {
    auto s = Ts.Login();
    ASSERT_TRUE(s);
    Batch(*s, "create database old");
    EXPECT_EQ(FirstError(Batch(*s, "use old\n" + Ddl)), 0);
}

// Creates database "old" with table n and an index on a through the server,
// then writes Rows into it as the earlier server of storage Version did.
void MakeOldDatabase(TempServer& Ts, const std::vector<OldRow>& Rows, int Version) {
    CreateOld(Ts, "create table n (k int, a numeric(38,10) null, b decimal(20,0) null, c numeric(5,2) null)\n"
                  "create index na on n (a)");
    std::vector<std::pair<int, std::vector<Stored>>> rows;
    for (const OldRow& r : Rows) rows.push_back({r.K, {r.A, r.B, r.C}});
    WriteOldRows(Ts, "n", {10, 0, 2}, rows, Version);
}

std::string Shown(const Stored& S, int Scale) {
    return S.K == Stored::Null ? "NULL" : NumericToText(Num(S.Shown(), Scale));
}

// The rows as the earlier server showed them, in order of k.
std::string ExpectedRows(const std::vector<OldRow>& Rows) {
    std::string out = "fmt k:int,a:numeric(38,10),b:decimal(20,0),c:numeric(5,2)\n";
    for (const OldRow& r : Rows)
        out += "row " + std::to_string(r.K) + "|" + Shown(r.A, 10) + "|" + Shown(r.B, 0) + "|" + Shown(r.C, 2) + "\n";
    return out + "done " + std::to_string(Rows.size()) + "\n";
}

// The ks of the rows in order of a (NULL first), then of k.
std::string ExpectedOrderOfA(const std::vector<OldRow>& Rows) {
    std::vector<const OldRow*> order;
    for (const OldRow& r : Rows) order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const OldRow* x, const OldRow* y) {
        if (x->A.K == Stored::Null || y->A.K == Stored::Null) return x->A.K == Stored::Null && y->A.K != Stored::Null;
        return x->A.Shown() < y->A.Shown();
    });
    std::string out = "fmt k:int\n";
    for (const OldRow* r : order) out += "row " + std::to_string(r->K) + "\n";
    return out + "done " + std::to_string(Rows.size()) + "\n";
}

std::string ServerLog(TempServer& Ts) {
    std::ifstream in(std::filesystem::path(Ts.Dir) / "server.log", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The line of the server's log that counts what a conversion of old brought over.
std::string BroughtOver(int Count) {
    return "Database 'old': " + std::to_string(Count) + " numeric values stored by an earlier server were brought over";
}

int FileVersion(TempServer& Ts) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(OldFile(Ts).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "pragma user_version", -1, &st, nullptr);
    int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

// How many values of Rows the conversion from Version brings over.
int Converted(const std::vector<OldRow>& Rows, int Version) {
    int n = 0;
    for (const OldRow& r : Rows)
        for (const Stored* c : {&r.A, &r.B, &r.C})
            n += Version == 0 ? c->K != Stored::Null : c->K == Stored::Real;
    return n;
}

// Everything a session sees of the rows, against what the earlier server showed.
void ExpectTheEarlierValues(Session& S, const std::vector<OldRow>& Rows) {
    EXPECT_EQ(Batch(S, "select k, a, b, c from n order by k"), ExpectedRows(Rows));
    EXPECT_EQ(Batch(S, "select k from n order by a, k"), ExpectedOrderOfA(Rows));
    Int128 most = 0, least = 0;
    int above = 0;
    const Int128 bound = static_cast<Int128>(6000000000) * Pow10(10);
    const OldRow* real = nullptr;
    for (const OldRow& r : Rows) {
        if (r.A.K == Stored::Null) continue;
        const Int128 v = r.A.Shown();
        most = std::max(most, v);
        least = std::min(least, v);
        above += v > bound;
        if (r.A.K == Stored::Real && !real) real = &r;
    }
    EXPECT_EQ(Batch(S, "select max(a), min(a) from n"), "fmt :numeric(38,10),:numeric(38,10)\nrow " +
                                                            NumericToText(Num(most, 10)) + "|" +
                                                            NumericToText(Num(least, 10)) + "\ndone 1\n");
    // found by = and > through the index on a
    if (real) {
        EXPECT_EQ(Batch(S, "select k from n where a = " + Shown(real->A, 10)),
                  "fmt k:int\nrow " + std::to_string(real->K) + "\ndone 1\n");
    }
    EXPECT_EQ(Batch(S, "select count(*) from n where a > 6000000000"),
              "fmt :int\nrow " + std::to_string(above) + "\ndone 1\n");
}

} // namespace

// Before, the conversion on open changed the integers and the texts only: the
// REALs stayed and were read as unscaled numbers (6561624615.5884716032 as
// 65616246155884716032.0000000000, values near 10^28 as 0), sorted ahead of
// every key, and =, >, max and the index missed them; the file was marked
// converted, so no later open repaired it.
TEST(StorageUpgrade, AFileOfTheEarliestFormIsBroughtOverValueForValue) {
    TempServer ts;
    const std::vector<OldRow> rows = MixedRows();
    MakeOldDatabase(ts, rows, 0);
    auto s = ts.Login();
    ASSERT_TRUE(s);
    EXPECT_EQ(Batch(*s, "use old"), "msg 5701/10 Changed database context to 'old'.\ndone\n");
    EXPECT_EQ(Batch(*s, "select a from n where k = 20"), "fmt a:numeric(38,10)\nrow 6561624615.5884716032\ndone 1\n");
    ExpectTheEarlierValues(*s, rows);
    EXPECT_EQ(FileVersion(ts), 3);
    // the value past its column's precision is kept and named in the server's log
    EXPECT_EQ(Batch(*s, "select b from n where k = 777"), "fmt b:decimal(20,0)\nrow 100000000000000000000\ndone 1\n");
    const std::string log = ServerLog(ts);
    EXPECT_NE(log.find(BroughtOver(Converted(rows, 0))), std::string::npos) << log;
    EXPECT_NE(log.find("Database 'old', table 'n', column 'b', row 777: the value 100000000000000000000 has more digits than "
                       "the column's precision 20; it was kept."),
              std::string::npos)
        << log;
    // opened again, by a session of its own: nothing changes, nothing more is logged
    s.reset();
    auto again = ts.Login();
    ASSERT_TRUE(again);
    Batch(*again, "use old");
    ExpectTheEarlierValues(*again, rows);
    EXPECT_EQ(ServerLog(ts), log);
}

// Before, a file that an earlier conversion had marked done kept its REALs
// for good: no later open looked at it again.
TEST(StorageUpgrade, AFileMarkedConvertedThatStillHoldsRealsIsRepaired) {
    TempServer ts;
    const std::vector<OldRow> rows = MixedRows();
    MakeOldDatabase(ts, rows, 1);
    auto s = ts.Login();
    ASSERT_TRUE(s);
    Batch(*s, "use old");
    ExpectTheEarlierValues(*s, rows);
    EXPECT_EQ(FileVersion(ts), 3);
    const std::string log = ServerLog(ts);
    EXPECT_NE(log.find(BroughtOver(Converted(rows, 1))), std::string::npos) << log;
}

// The widest value of a numeric(38, s) as the earlier server kept it: 38
// nines, at any scale, were the REAL 1e38, which it showed by its exact
// value 99999999999999997748809823456034029568, 38 digits.
constexpr double kWidest = 1e38;

// A table w (k, s0 numeric(38,0) ... s38 numeric(38,38)) holding at every
// scale the widest REAL of both signs, the text of 38 nines, a small integer
// and a REAL of fewer digits: before, the REALs of 1e38 were left and read as 0 (and
// as their digits in arithmetic), sorted ahead of every key, and min, max
// and sum missed them; the file was marked converted all the same, and
// nothing told (the log named them as values past 38 digits).
TEST(StorageUpgrade, TheWidestValueOfEveryScaleIsBroughtOverAsShown) {
    const std::vector<std::pair<int, Stored>> column = {
        {1, Real(kWidest)}, {2, Real(-kWidest)}, {3, Int(12345)}, {4, Real(-1.5e21)},
        {5, Txt("-99999999999999999999999999999999999999")}};
    std::vector<std::pair<int, std::vector<Stored>>> rows;
    for (const auto& [k, v] : column) rows.push_back({k, std::vector<Stored>(39, v)});
    std::vector<int> scales;
    std::string ddl = "create table w (k int";
    for (int s = 0; s <= 38; ++s) {
        scales.push_back(s);
        ddl += ", s" + std::to_string(s) + " numeric(38," + std::to_string(s) + ") null";
    }
    ddl += ")\ncreate index w0 on w (s0)\ncreate index w38 on w (s38)";
    for (int version : {0, 2}) {
        SCOPED_TRACE(version);
        TempServer ts;
        CreateOld(ts, ddl);
        WriteOldRows(ts, "w", scales, rows, version);
        auto s = ts.Login();
        ASSERT_TRUE(s);
        EXPECT_EQ(Batch(*s, "use old"), "msg 5701/10 Changed database context to 'old'.\ndone\n");
        EXPECT_EQ(FileVersion(ts), 3);
        for (int scale = 0; scale <= 38; ++scale) {
            SCOPED_TRACE(scale);
            const std::string c = "s" + std::to_string(scale);
            const std::string fmt = "fmt " + c + ":numeric(38," + std::to_string(scale) + ")\n";
            auto text = [&](const Stored& v) { return NumericToText(Num(v.Shown(), scale)); };
            std::string byK, byValue;
            Int128 sum = 0;
            for (const auto& [k, v] : column) {
                byK += "row " + text(v) + "\n";
                if (k < 5) sum += v.Shown();   // a sum that no order of adding takes past 38 digits
            }
            // value by value, as the earlier server showed them
            EXPECT_EQ(Batch(*s, "select " + c + " from w order by k"), fmt + byK + "done 5\n");
            EXPECT_EQ(Batch(*s, "select k from w where " + c + " = " + text(column[0].second)),
                      "fmt k:int\nrow 1\ndone 1\n");
            // in their order: the text of 38 nines below the widest REAL below zero, and it below the smaller REAL
            EXPECT_EQ(Batch(*s, "select k from w order by " + c), "fmt k:int\nrow 5\nrow 2\nrow 4\nrow 3\nrow 1\ndone 5\n");
            EXPECT_EQ(Batch(*s, "select max(" + c + "), min(" + c + ") from w"),
                      "fmt :numeric(38," + std::to_string(scale) + "),:numeric(38," + std::to_string(scale) + ")\nrow " +
                          text(column[0].second) + "|" + text(column[4].second) + "\ndone 1\n");
            EXPECT_EQ(Batch(*s, "select sum(" + c + ") from w where k < 5"),
                      "fmt :numeric(38," + std::to_string(scale) + ")\nrow " + NumericToText(Num(sum, scale)) +
                          "\ndone 1\n");
            // one value, read one way: plain and in arithmetic alike
            EXPECT_EQ(Batch(*s, "select " + c + " - " + c + " from w where k = 1"),
                      "fmt :numeric(38," + std::to_string(scale) + ")\nrow " + NumericToText(Num(0, scale)) +
                          "\ndone 1\n");
        }
        const std::string log = ServerLog(ts);
        EXPECT_NE(log.find("Database 'old': " + std::to_string(version == 0 ? 5 * 39 : 3 * 39) +
                           " numeric values stored by an earlier server were brought over to this server's form."),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("38 digits"), std::string::npos) << log;
        EXPECT_EQ(log.find("precision"), std::string::npos) << log;
    }
}

// A REAL that no numeric holds (past 38 digits) refuses the conversion: the
// open fails with a message that names the table, the column and the row,
// and the server's log says so; the file stays as it was, for the server
// that wrote it. Before, it was left in a file marked converted, read as 0
// by a plain read and as its digits in arithmetic.
TEST(StorageUpgrade, AValueNoNumericHoldsRefusesTheConversion) {
    for (int version : {0, 2}) {
        SCOPED_TRACE(version);
        TempServer ts;
        std::vector<OldRow> rows;
        rows.push_back({1, Int(7), Int(5), Int(100)});
        rows.push_back({2, Real(1e45), Int(-5), Txt("-250")});
        MakeOldDatabase(ts, rows, version);
        const std::string why =
            "Database 'old', table 'n', column 'a', row 2: the stored value 1e+45 (in units of 10^-10) has more than 38 "
            "digits, which no numeric holds; the database was not converted. The file was left as it was: the server "
            "that wrote it still opens it. Change or delete that value there, then open the database here again.";
        auto s = ts.Login();
        ASSERT_TRUE(s);
        for (int open = 0; open < 2; ++open)
            EXPECT_EQ(Batch(*s, "use old"), "msg 926/14 Database 'old' cannot be opened by this server. " + why + "\ndone\n");
        EXPECT_EQ(Batch(*s, "select a from old..n"), "msg 926/14 Database 'old' cannot be opened by this server. " + why +
                                                         "\ndone\n");
        EXPECT_EQ(FileVersion(ts), version);
        const std::string log = ServerLog(ts);
        EXPECT_NE(log.find(why), std::string::npos) << log;
        EXPECT_EQ(log.find("brought over"), std::string::npos) << log;
    }
}

// An earlier server's INSERT kept 10000000000000000000 in a numeric(38,0) as
// a REAL, its bulk copy the same number as text, and its unique index took
// them for two values; converted they are one key. Before, every open failed
// with a bare 7200 and nothing in the log. Now the open is refused with a
// message (and a line of the log) that names the database, table, index and
// key, and the rows; the file stays as it was.
TEST(StorageUpgrade, OneNumberInTwoFormsUnderAUniqueIndexRefusesTheConversion) {
    TempServer ts;
    CreateOld(ts, "create table u (k int, b numeric(38,0) null)\ncreate unique index ub on u (b)");
    WriteOldRows(ts, "u", {0},
                 {{1, {Int(5)}}, {2, {Real(1e19)}}, {3, {Int(6)}}, {4, {Txt("10000000000000000000")}}, {5, {{}}}, {6, {{}}}},
                 0);
    const std::string why =
        "Database 'old': unique index 'ub' of table 'u' holds the key (10000000000000000000) twice: column 'b' keeps one "
        "value there in two forms that an earlier server stored, which are one value now (rows 2, 4); the database was "
        "not converted. The file was left as it was: the server that wrote it still opens it. Change or delete that "
        "value there, then open the database here again.";
    Messages msgs;
    auto s = LoginToOld(ts, msgs);
    ASSERT_TRUE(s);
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].Number, 926);
    EXPECT_EQ(msgs[0].Text, "Database 'old' cannot be opened by this server. " + why);
    EXPECT_EQ(Batch(*s, "use old"), "msg 926/14 Database 'old' cannot be opened by this server. " + why + "\ndone\n");
    EXPECT_EQ(FileVersion(ts), 0);
    const std::string log = ServerLog(ts);
    EXPECT_NE(log.find(why), std::string::npos) << log;
    // left as it was: the two forms are still there
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(OldFile(ts).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select group_concat(typeof(b)) from (select b from u order by k)", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "integer,real,integer,text,null,null");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// A value the conversion kept past its column's precision (1e20 in a
// decimal(20,0)) is refused (247) wherever it would be written into a column
// it does not fit, a column of its own type too; one that fits goes in.
// Before, INSERT ... SELECT, UPDATE and SELECT INTO between equal types
// copied it without a word.
TEST(StorageUpgrade, AValueKeptPastItsPrecisionGoesOnlyWhereItFits) {
    TempServer ts;
    std::vector<OldRow> rows;
    rows.push_back({1, Int(7), Int(5), Int(100)});
    rows.push_back({777, Int(8), Real(1e20), Int(200)});
    MakeOldDatabase(ts, rows, 0);
    auto s = ts.Login();
    ASSERT_TRUE(s);
    Batch(*s, "use old\ncreate table e (b decimal(20,0) null)\ncreate table w (b decimal(38,0) null)\n"
              "create table x (b numeric(31,10) null)\ncreate table y (b numeric(30,10) null)\ninsert e values (1)");
    const std::string refused =
        "msg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '100000000000000000000' to a DECIMAL "
        "field .\n";
    static const SqlCase kCases[] = {
        {"insert e select b from n where k = 777", ""},
        {"insert e select b from n where k = 1", "done 1\n"},
        {"update e set b = n.b from n where n.k = 777", ""},
        {"insert w select b from n where k = 777", "done 1\n"},
        {"insert x select b from n where k = 777", "done 1\n"},
        {"insert y select b from n where k = 777",
         "msg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '100000000000000000000' to a NUMERIC "
         "field .\ndone\n"},
        {"select b into e2 from n where k = 777", ""},
        {"select b from e order by b", "fmt b:decimal(20,0)\nrow 1\nrow 5\ndone 2\n"},
        {"select b from w", "fmt b:decimal(38,0)\nrow 100000000000000000000\ndone 1\n"},
        {"select b from x", "fmt b:numeric(31,10)\nrow 100000000000000000000.0000000000\ndone 1\n"},
    };
    for (const SqlCase& c : kCases) {
        SCOPED_TRACE(c.sql);
        const std::string got = Batch(*s, c.sql);
        if (*c.expect) EXPECT_EQ(got, c.expect);
        else EXPECT_EQ(got.substr(0, refused.size()), refused);
    }
}

// Before, a login that met the conversion of another connection waited the
// lock period and then failed with a bare 12205; now it is told that the
// database is being converted.
TEST(StorageUpgrade, ALoginThatMeetsAConversionIsToldSo) {
    TempServer ts;
    MakeOldDatabase(ts, MixedRows(), 0);
    ts.Srv->SetLockTimeout(300);
    // another connection holds the file's write lock, as a conversion does
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(OldFile(ts).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string told =
        "msg 921/14 Database 'old' is being converted to this server's storage form by another connection - please wait "
        "and try again.\n";
    Messages msgs;
    auto s = LoginToOld(ts, msgs);
    ASSERT_TRUE(s);
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].Number, 921);
    EXPECT_EQ(s->Database(), "master");
    EXPECT_EQ(Batch(*s, "use old"), told + "done\n");
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(Batch(*s, "use old"), "msg 5701/10 Changed database context to 'old'.\ndone\n");
    EXPECT_EQ(FileVersion(ts), 3);
}

// A login that finds the file's lock taken waits for it; when the lock comes
// free within the lock period it gets the database and its values.
TEST(StorageUpgrade, ALoginWaitsForTheLockAndGetsTheData) {
    TempServer ts;
    const std::vector<OldRow> rows = MixedRows();
    MakeOldDatabase(ts, rows, 0);
    ts.Srv->SetLockTimeout(600000);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(OldFile(ts).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    Messages msgs;
    std::unique_ptr<Session> s;
    std::thread login([&] {
        s = LoginToOld(ts, msgs);
    });
    // until the login waits for the lock (a generous bound: it fails, not hangs, if it never does)
    for (int i = 0; i < 20000 && ts.Srv->LockWaiters() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(ts.Srv->LockWaiters(), 0u);
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    login.join();
    ASSERT_TRUE(s);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Number, 5701);
    ExpectTheEarlierValues(*s, rows);
}

// Logins that open the file at the same time: one converts it, the others
// wait for it and find it converted; every one sees the earlier values.
TEST(StorageUpgrade, LoginsAtTheSameTimeConvertOnce) {
    TempServer ts;
    const std::vector<OldRow> rows = MixedRows();
    MakeOldDatabase(ts, rows, 0);
    ts.Srv->SetLockTimeout(600000);
    constexpr int kLogins = 4;
    std::vector<std::unique_ptr<Session>> sessions(kLogins);
    std::vector<Messages> msgs(kLogins);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kLogins; ++i)
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            sessions[i] = LoginToOld(ts, msgs[i]);
        });
    go = true;
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kLogins; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(sessions[i]);
        ASSERT_EQ(msgs[i].size(), 1u);
        EXPECT_EQ(msgs[i][0].Number, 5701);
        EXPECT_EQ(sessions[i]->Database(), "old");
    }
    ExpectTheEarlierValues(*sessions[kLogins - 1], rows);
    const std::string log = ServerLog(ts);
    EXPECT_EQ(log.find("were brought over"), log.rfind("were brought over")) << log;
}
