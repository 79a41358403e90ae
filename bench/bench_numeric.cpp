// bench/bench_numeric.cpp — sum, avg, min, max and a sort of a numeric(18,4)
// column as the server keeps it (the order-preserving key), against the
// earlier storage's way in the same run: the same values as integers scaled
// by 10^4 in a column without affinity, summed, averaged, compared and sorted
// by SQLite's own functions. Both run on one SQLite connection, the server's
// own session's: ours through the session (what a client gets), the earlier
// way as the SQL the earlier server sent; the sort also runs ours as the SQL
// the server sends, each row read as the server reads it, so that the two
// sorts pay for the same things. Prints the processor time of each (best of
// the rounds) and the ratio ours / earlier.
//   bench_numeric [rows (default 1000000)] [--rounds N] [--dir folder]
// For instruction counts (valgrind --tool=callgrind), one query at a time on
// a prepared folder:
//   bench_numeric --prepare <folder> [rows]
//   bench_numeric --query <name> <folder>     (name: none, or a query below
//                                              with "-ours" or "-earlier")
#include <sqlite3.h>
#include <sys/resource.h>
#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "bench/bench_common.h"
#include "server/internal.h"
#include "server/server.h"
#include "server/session.h"
#include "server/session_impl.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr int kScale = 4;

double CpuNow() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Sql(sqlite3* Db, const std::string& Text) {
    char* error = nullptr;
    if (sqlite3_exec(Db, Text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string what = Text + ": " + (error ? error : "?");
        sqlite3_free(error);
        Die(what);
    }
}

// Row I's value, unscaled at scale 4: spread over ±10^12 (so a million of
// them sum within 64 bits), every fourth one negative, some with trailing
// zeros (keys of fewer digits).
int64_t RowValue(long I) {
    uint64_t x = static_cast<uint64_t>(I) * 0x9E3779B97F4A7C15ULL;
    x ^= x >> 29;
    int64_t v = static_cast<int64_t>(x % 1000000000000ULL);
    if (I % 7 == 0) v -= v % 10000;   // whole numbers
    return I % 4 == 0 ? -v : v;
}

struct Bench {
    std::shared_ptr<srv::Server> Srv;
    std::unique_ptr<srv::Session> S;
    sqlite3* Db = nullptr;   // the session's own connection
};

void Open(Bench& B, const fs::path& Folder) {
    std::string error;
    B.Srv = srv::Server::Open(Folder.string(), error);
    if (!B.Srv) Die("cannot open the server: " + error);
    srv::LoginInfo li;
    li.UserName = "sa";
    li.Database = "bench";
    srv::Messages msgs;
    B.S = B.Srv->Login(li, msgs);
    if (!B.S) Die("cannot log in");
    B.Db = B.S->Impl().Db;
    Sql(B.Db, "ATTACH DATABASE '" + (Folder / "earlier.db").string() + "' AS earlier");
}

// Runs a batch through the session; the values of its last row.
srv::Row Run(Bench& B, const std::string& Batch, long* Rows = nullptr) {
    B.S->ExecuteLanguage(Batch);
    srv::Row last;
    long rows = 0;
    for (srv::Token t = B.S->Next(); t != srv::Token::None; t = B.S->Next()) {
        if (t == srv::Token::Row) {
            ++rows;
            last = B.S->CurrentRow();
        } else if (t == srv::Token::Message && B.S->CurrentMessage().Severity > 10) {
            Die(Batch + ": " + B.S->CurrentMessage().Text);
        }
    }
    if (Rows) *Rows = rows;
    return last;
}

void Prepare(const fs::path& Folder, long Rows) {
    fs::create_directories(Folder);
    std::string error;
    if (!srv::Server::Create(Folder.string(), "BENCH", error)) Die("cannot create the server: " + error);
    {
        auto srvr = srv::Server::Open(Folder.string(), error);
        if (!srvr) Die(error);
        srv::LoginInfo li;
        li.UserName = "sa";
        srv::Messages msgs;
        auto s = srvr->Login(li, msgs);
        Bench b;
        b.Srv = srvr;
        b.S = std::move(s);
        Run(b, "create database bench");
        Run(b, "use bench\ncreate table t (k int not null, n numeric(18,4) not null, m numeric(18,4) not null)\n"
               "create index tn on t (n)");
    }
    Bench b;
    Open(b, Folder);
    // the earlier storage: no affinity, integers scaled by 10^4
    Sql(b.Db, "PRAGMA earlier.journal_mode=WAL");
    Sql(b.Db, "CREATE TABLE earlier.e (k INTEGER NOT NULL, n BLOB NOT NULL, m BLOB NOT NULL)");
    Sql(b.Db, "CREATE INDEX earlier.en ON e (n)");
    Sql(b.Db, "BEGIN");
    sqlite3_stmt* ours = nullptr;
    sqlite3_stmt* earlier = nullptr;
    sqlite3_prepare_v2(b.Db, "INSERT INTO bench.t VALUES (?, ?, ?)", -1, &ours, nullptr);
    sqlite3_prepare_v2(b.Db, "INSERT INTO earlier.e VALUES (?, ?, ?)", -1, &earlier, nullptr);
    if (!ours || !earlier) Die("cannot prepare the inserts");
    for (long i = 1; i <= Rows; ++i) {
        const int64_t v = RowValue(i), w = RowValue(i + Rows);
        unsigned char key[srv::MaxNumericKey], key2[srv::MaxNumericKey];
        sqlite3_bind_int64(ours, 1, i);
        sqlite3_bind_blob(ours, 2, key, srv::NumericKey(v, kScale, key), SQLITE_STATIC);
        sqlite3_bind_blob(ours, 3, key2, srv::NumericKey(w, kScale, key2), SQLITE_STATIC);
        sqlite3_bind_int64(earlier, 1, i);
        sqlite3_bind_int64(earlier, 2, v);
        sqlite3_bind_int64(earlier, 3, w);
        if (sqlite3_step(ours) != SQLITE_DONE || sqlite3_step(earlier) != SQLITE_DONE) Die("insert failed");
        sqlite3_reset(ours);
        sqlite3_reset(earlier);
    }
    sqlite3_finalize(ours);
    sqlite3_finalize(earlier);
    Sql(b.Db, "COMMIT");
}

// What one query gave, to check that both ways agree.
struct Outcome {
    std::string Text;
    double Cpu = 0;
};

std::string Scaled(int64_t V) {
    srv::Numeric n;
    n.Unscaled = V;
    n.Scale = kScale;
    n.Precision = 38;
    return srv::NumericToText(n);
}

// The earlier server's aggregate: one row of integers (a double for avg,
// which it rounded to a scaled integer).
std::string EarlierRow(sqlite3* Db, const char* Sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Db, Sql, -1, &st, nullptr) != SQLITE_OK) Die(Sql);
    if (sqlite3_step(st) != SQLITE_ROW) Die(Sql);
    std::string text;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
        if (c) text += "|";
        if (sqlite3_column_type(st, c) == SQLITE_FLOAT) {
            const double d = sqlite3_column_double(st, c);
            text += Scaled(static_cast<int64_t>(d < 0 ? d - 0.5 : d + 0.5));
        } else {
            text += Scaled(sqlite3_column_int64(st, c));
        }
    }
    sqlite3_finalize(st);
    return text;
}

std::string OursRow(Bench& B, const std::string& Batch) {
    srv::Row r = Run(B, Batch);
    std::string text;
    for (size_t c = 0; c < r.size(); ++c) text += (c ? "|" : "") + srv::ValueToText(r[c]);
    return text;
}

// A sort: every row read as its server reads it (the numeric first, then
// an int when there is one); the text gives the count, a sum of the values
// and whether they came in order.
std::string SortRows(sqlite3* Db, const std::string& Sql, const std::vector<srv::SType>* Types) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Db, Sql.c_str(), -1, &st, nullptr) != SQLITE_OK) Die(Sql);
    const bool Keys = Types != nullptr;
    const bool two = sqlite3_column_count(st) > 1;
    srv::Value v, k;
    long rows = 0;
    srv::Int128 sum = 0, last = 0;
    int64_t keys = 0;
    bool ordered = true;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (Keys) {
            srv::ReadValue(st, 0, (*Types)[0], v);
            if (two) srv::ReadValue(st, 1, (*Types)[1], k);
        } else {
            // as the earlier server read its scaled integers
            if (sqlite3_column_type(st, 0) == SQLITE_NULL) Die("a NULL in the earlier table");
            v.IsNull = false;
            v.Type = srv::DataType::Numeric;
            v.Num.Precision = 18;
            v.Num.Scale = kScale;
            v.Num.Unscaled = sqlite3_column_int64(st, 0);
            if (two) {
                if (sqlite3_column_type(st, 1) == SQLITE_NULL) Die("a NULL in the earlier table");
                k.Int = sqlite3_column_int64(st, 1);
            }
        }
        if (rows++ && v.Num.Unscaled < last) ordered = false;
        last = v.Num.Unscaled;
        sum += v.Num.Unscaled;
        if (two) keys += k.Int;
    }
    sqlite3_finalize(st);
    return std::to_string(rows) + " rows, sum " + Scaled(static_cast<int64_t>(sum)) +
           (two ? ", keys " + std::to_string(keys) : "") + (ordered ? "" : ", NOT IN ORDER");
}

// A query as the server translates it: the SQL it runs and how it reads
// each result column.
struct ServerQuery {
    std::string Sql;
    std::vector<srv::SType> Types;
};

ServerQuery Translate(Bench& B, const std::string& Query) {
    auto program = srv::ParseBatch(Query, false);
    const srv::Stmt& st = *program->Stmts.at(0);
    auto t = srv::TranslateStatement(B.S->Impl(), *program, st.B, st.E);
    return {t->Sql, t->Types};
}

std::string SessionSort(Bench& B) {
    long rows = 0;
    Run(B, "select n from t order by n", &rows);
    return std::to_string(rows) + " rows";
}

// kLookups rows found by their value through the index, one statement
// stepped again for each: ours binds the value's key as the server binds a
// numeric value for "where n = <value>", the earlier way its scaled integer.
constexpr long kLookups = 100000;

std::string Lookups(Bench& B, bool Ours) {
    // the server's SQL for a literal, its key made the parameter
    std::string sql = "SELECT \"e\".\"k\" FROM \"earlier\".\"e\" AS \"e\" WHERE (\"e\".\"n\" = ?)";
    if (Ours) {
        sql = Translate(B, "select k from t where n = 1.2345").Sql;
        const size_t at = sql.find("X'");
        if (at == std::string::npos) Die(sql + ": no key");
        sql.replace(at, sql.find('\'', at + 2) + 1 - at, "?");
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(B.Db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) Die(sql);
    if (sqlite3_bind_parameter_count(st) != 1) Die(sql + ": not one parameter");
    long found = 0;
    int64_t keys = 0;
    unsigned char key[srv::MaxNumericKey];
    for (long i = 1; i <= kLookups; ++i) {
        const int64_t v = RowValue(i * 7 + 3);
        if (Ours) sqlite3_bind_blob(st, 1, key, srv::NumericKey(v, kScale, key), SQLITE_STATIC);
        else sqlite3_bind_int64(st, 1, v);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++found;
            keys += sqlite3_column_int64(st, 0);
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return std::to_string(found) + " found, keys " + std::to_string(keys);
}

// A bulk copy In's storage of N rows of (int, numeric(18,4)) into a new
// table with an index on the numeric, a commit every 10,000 rows: each value
// written as text and read by the server's reader for the column's family;
// ours stores the key as the server's bulk copy binds it, the earlier way
// the scaled integer.
std::string CopyIn(Bench& B, bool Ours) {
    const std::string table = Ours ? "bench.tin" : "earlier.ein";
    Sql(B.Db, "DROP TABLE IF EXISTS " + table);
    Sql(B.Db, "CREATE TABLE " + table + " (\"k\" INTEGER NOT NULL, \"n\" BLOB NOT NULL)");
    Sql(B.Db, "CREATE INDEX " + table + "n ON " + table.substr(table.find('.') + 1) + " (\"n\")");
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(B.Db, "SELECT count(*) FROM earlier.e", -1, &count, nullptr);
    if (!count || sqlite3_step(count) != SQLITE_ROW) Die("no row count");
    const long rows = static_cast<long>(sqlite3_column_int64(count, 0));
    sqlite3_finalize(count);
    sqlite3_stmt* ins = nullptr;
    if (sqlite3_prepare_v2(B.Db, ("INSERT INTO " + table + " VALUES (?, ?)").c_str(), -1, &ins, nullptr) != SQLITE_OK)
        Die("cannot prepare the copy's insert");
    const srv::TypeSpec spec{srv::DataType::Numeric, 0, 18, kScale};
    srv::Value v;
    v.SetNumeric(srv::DataType::Numeric, srv::Numeric{});
    v.Num.Precision = 18;
    v.Num.Scale = kScale;
    char text[64];
    unsigned char key[srv::MaxNumericKey];
    srv::StoredValue sv;
    Sql(B.Db, "BEGIN");
    for (long i = 1; i <= rows; ++i) {
        v.Num.Unscaled = RowValue(i);
        const char* end = srv::PutValueText(text, v);
        if (srv::TextToStoredExact(std::string_view(text, static_cast<size_t>(end - text)), spec, sv) !=
            srv::ConvError::None)
            Die("cannot read " + std::string(text, static_cast<size_t>(end - text)));
        sqlite3_bind_int64(ins, 1, i);
        const int rc = Ours ? srv::TryBindStored(ins, 2, sv, srv::Store::Dec, key)
                            : sqlite3_bind_int64(ins, 2, static_cast<int64_t>(sv.Num.Unscaled));
        if (rc != SQLITE_OK || sqlite3_step(ins) != SQLITE_DONE) Die("the copy's insert failed");
        sqlite3_reset(ins);
        if (i % 10000 == 0) {
            Sql(B.Db, "COMMIT");
            Sql(B.Db, "BEGIN");
        }
    }
    Sql(B.Db, "COMMIT");
    sqlite3_finalize(ins);
    return std::to_string(rows) + " rows";
}

// A bulk copy Out's reading of every row of the table as text (the int, a
// tab, the numeric, a newline) into 64 KB blocks: ours from the key as the
// server's bulk copy Out writes it, the earlier way from the scaled integer.
std::string CopyOut(Bench& B, bool Ours) {
    sqlite3_stmt* st = nullptr;
    const char* sql = Ours ? "SELECT \"k\", \"n\" FROM \"bench\".\"t\"" : "SELECT \"k\", \"n\" FROM \"earlier\".\"e\"";
    if (sqlite3_prepare_v2(B.Db, sql, -1, &st, nullptr) != SQLITE_OK) Die(sql);
    std::vector<char> block(65536);
    size_t used = 0, bytes = 0;
    long rows = 0;
    srv::Value v;
    v.SetNumeric(srv::DataType::Numeric, srv::Numeric{});
    v.Num.Precision = 18;
    v.Num.Scale = kScale;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (block.size() - used < 128) {
            bytes += used;
            used = 0;
        }
        char* p = block.data() + used;
        p = std::to_chars(p, p + 24, sqlite3_column_int64(st, 0)).ptr;
        *p++ = '\t';
        if (Ours) {
            sqlite3_value* n = sqlite3_column_value(st, 1);
            p = srv::PutNumericKeyText(p, static_cast<const unsigned char*>(sqlite3_value_blob(n)), sqlite3_value_bytes(n),
                                       kScale);
        } else {
            v.Num.Unscaled = sqlite3_column_int64(st, 1);
            p = srv::PutValueText(p, v);
        }
        *p++ = '\n';
        used = static_cast<size_t>(p - block.data());
        ++rows;
    }
    sqlite3_finalize(st);
    return std::to_string(rows) + " rows, " + std::to_string(bytes + used) + " bytes";
}

// One comparison: our way and the earlier one.
struct Query {
    const char* Name;
    std::string (*Ours)(Bench&);
    std::string (*Earlier)(Bench&);
};

const Query kQueries[] = {
    {"sum", [](Bench& B) { return OursRow(B, "select sum(n) from t"); },
     [](Bench& B) { return EarlierRow(B.Db, "SELECT sum(n) FROM earlier.e"); }},
    {"avg", [](Bench& B) { return OursRow(B, "select avg(n) from t"); },
     [](Bench& B) { return EarlierRow(B.Db, "SELECT avg(n) FROM earlier.e"); }},
    {"sum+avg", [](Bench& B) { return OursRow(B, "select sum(n), avg(n) from t"); },
     [](Bench& B) { return EarlierRow(B.Db, "SELECT sum(n), avg(n) FROM earlier.e"); }},
    {"min+max", [](Bench& B) { return OursRow(B, "select min(n), max(n) from t"); },
     [](Bench& B) { return EarlierRow(B.Db, "SELECT min(n), max(n) FROM earlier.e"); }},
    {"min", [](Bench& B) { return OursRow(B, "select min(n) from t"); },
     [](Bench& B) { return EarlierRow(B.Db, "SELECT min(n) FROM earlier.e"); }},
    {"max", [](Bench& B) { return OursRow(B, "select max(n) from t"); },
     [](Bench& B) { return EarlierRow(B.Db, "SELECT max(n) FROM earlier.e"); }},
    {"order",
     [](Bench& B) {
         const ServerQuery q = Translate(B, "select n from t order by n");
         return SortRows(B.Db, q.Sql, &q.Types);
     },
     [](Bench& B) { return SortRows(B.Db, "SELECT \"e\".\"n\" FROM \"earlier\".\"e\" AS \"e\" ORDER BY \"e\".\"n\"", nullptr); }},
    {"sort",
     [](Bench& B) {
         const ServerQuery q = Translate(B, "select m from t order by m");
         return SortRows(B.Db, q.Sql, &q.Types);
     },
     [](Bench& B) { return SortRows(B.Db, "SELECT \"e\".\"m\" FROM \"earlier\".\"e\" AS \"e\" ORDER BY \"e\".\"m\"", nullptr); }},
    {"sort2",
     [](Bench& B) {
         const ServerQuery q = Translate(B, "select m, k from t order by m");
         return SortRows(B.Db, q.Sql, &q.Types);
     },
     [](Bench& B) {
         return SortRows(B.Db, "SELECT \"e\".\"m\", \"e\".\"k\" FROM \"earlier\".\"e\" AS \"e\" ORDER BY \"e\".\"m\"",
                         nullptr);
     }},
    {"lookup", [](Bench& B) { return Lookups(B, true); }, [](Bench& B) { return Lookups(B, false); }},
    {"in", [](Bench& B) { return CopyIn(B, true); }, [](Bench& B) { return CopyIn(B, false); }},
    {"out", [](Bench& B) { return CopyOut(B, true); }, [](Bench& B) { return CopyOut(B, false); }},
};

Outcome Time(Bench& B, std::string (*Fn)(Bench&)) {
    Outcome o;
    const double start = CpuNow();
    o.Text = Fn(B);
    o.Cpu = CpuNow() - start;
    return o;
}

int RunOne(const std::string& Name, const fs::path& Folder) {
    Bench b;
    Open(b, Folder);
    if (Name == "none") return 0;
    for (const Query& q : kQueries) {
        if (Name == std::string(q.Name) + "-ours") {
            std::printf("%s\n", q.Ours(b).c_str());
            return 0;
        }
        if (Name == std::string(q.Name) + "-earlier") {
            std::printf("%s\n", q.Earlier(b).c_str());
            return 0;
        }
    }
    Die("no query " + Name);
}

} // namespace

int main(int Argc, char** Argv) {
    long rows = 1000000;
    int rounds = 5;
    fs::path dir;
    std::vector<std::string> args(Argv + 1, Argv + Argc);
    if (!args.empty() && args[0] == "--prepare") {
        if (args.size() < 2) Die("--prepare <folder> [rows]");
        Prepare(args[1], args.size() > 2 ? std::stol(args[2]) : rows);
        return 0;
    }
    if (!args.empty() && args[0] == "--query") {
        if (args.size() < 3) Die("--query <name> <folder>");
        return RunOne(args[1], args[2]);
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--rounds" && i + 1 < args.size()) rounds = std::stoi(args[++i]);
        else if (args[i] == "--dir" && i + 1 < args.size()) dir = args[++i];
        else rows = std::stol(args[i]);
    }
    const bool owned = dir.empty();
    if (owned) dir = fs::temp_directory_path() / ("tarnix_bench_numeric_" + std::to_string(getpid()));
    fs::remove_all(dir);
    Prepare(dir, rows);
    {
        Bench b;
        Open(b, dir);
        std::printf("%ld rows of numeric(18,4), processor time, best of %d rounds (ours and the earlier way "
                    "alternated)\n\n",
                    rows, rounds);
        std::printf("%-8s %12s %12s %7s  %s\n", "query", "ours (s)", "earlier (s)", "ratio", "results");
        std::string results;
        for (const Query& q : kQueries) {
            double ours = 1e9, earlier = 1e9;
            std::string oursText, earlierText;
            for (int r = 0; r < rounds; ++r) {
                Outcome o = Time(b, q.Ours), e = Time(b, q.Earlier);
                ours = std::min(ours, o.Cpu);
                earlier = std::min(earlier, e.Cpu);
                oursText = o.Text;
                earlierText = e.Text;
            }
            // avg: the earlier server's mean went through a double, so it may
            // differ in its last places; everything else must agree exactly
            const bool same = oursText == earlierText;
            std::printf("%-8s %12.4f %12.4f %7.2f  %s%s\n", q.Name, ours, earlier, ours / earlier, oursText.c_str(),
                        same ? "" : ("  (earlier: " + earlierText + ")").c_str());
            char line[96];
            std::snprintf(line, sizeof line, " %s=%.2f", q.Name, ours / earlier);
            results += line;
        }
        // the sort as a client gets it, through the session (no yardstick)
        Outcome s = Time(b, SessionSort);
        std::printf("\nsort through the session, every row as a client gets it: %.4f s (%s)\n", s.Cpu, s.Text.c_str());
        for (const char* query : {"select sum(n), avg(n) from t", "select min(n), max(n) from t", "select max(n) from t",
                                  "select n from t order by n", "select m from t order by m",
                                  "select k from t where n = 1.2345"})
            std::printf("%s: the server runs %s\n", query, Translate(b, query).Sql.c_str());
        std::printf("RESULT bench_numeric rows=%ld rounds=%d%s\n", rows, rounds, results.c_str());
    }
    if (owned) fs::remove_all(dir);
    return 0;
}
