// bench/bench_fetch.cpp — fetches the rows of a five-column table through
// ct_bind/ct_fetch and, in the same run, the same rows from the same SQLite
// file through SQLite's own API, the file opened as the server opens its
// files; prints rows/s of both and their ratio.
//   bench_fetch [rows (default 1000000)] [work folder (default: a temporary one)]
//   bench_fetch --ct|--sqlite <work folder>   one fetch of the rows a kept
//                                             work folder holds (for a profiler)
#include <sqlite3.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>
#include "bench/bench_common.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

// Best of a few rounds: the first round also warms the file cache.
constexpr int kRounds = 3;

// One fetch's result; main keeps the fastest Run of kRounds, and Rows is checked against the
// number filled.
struct Run {
    long Rows = 0;
    long long Checksum = 0;   // keeps the values used
    double Seconds = 0;
};

// The time covers allocating the command, sending it and fetching every row, but not connecting,
// since the caller passes an open connection.
Run FetchCt(CS_CONNECTION* Con) {
    Run r;
    double start = Now();
    CS_COMMAND* cmd = nullptr;
    Check(ct_cmd_alloc(Con, &cmd), "ct_cmd_alloc");
    // The column order here must match the bind positions 1 to 5 below.
    const char* sql = "select id, name, amount, stamp, note from t";
    Check(ct_command(cmd, CS_LANG_CMD, sql, CS_NULLTERM, CS_UNUSED), "ct_command");
    Check(ct_send(cmd), "ct_send");
    CS_INT id = 0;
    // Each holds its varchar column's width plus the terminator of a CS_FMT_NULLTERM bind.
    char name[31], note[101];
    CS_NUMERIC amount{};
    CS_DATETIME stamp{};
    CS_INT lengths[5];
    CS_SMALLINT indicators[5];
    CS_INT type;
    CS_RETCODE rc;
    while ((rc = ct_results(cmd, &type)) == CS_SUCCEED) {
        if (type != CS_ROW_RESULT) continue;
        // One CS_DATAFMT is reused for all five binds, so every field a bind changes has to be
        // reset for the binds that follow.
        CS_DATAFMT f{};
        f.count = 1;
        f.datatype = CS_INT_TYPE;
        f.maxlength = sizeof id;
        Check(ct_bind(cmd, 1, &f, &id, &lengths[0], &indicators[0]), "ct_bind(id)");
        f.datatype = CS_CHAR_TYPE;
        f.format = CS_FMT_NULLTERM;
        f.maxlength = sizeof name;
        Check(ct_bind(cmd, 2, &f, name, &lengths[1], &indicators[1]), "ct_bind(name)");
        f.datatype = CS_NUMERIC_TYPE;
        // Without this reset the numeric bind would keep the NULLTERM format set for name.
        f.format = CS_FMT_UNUSED;
        f.maxlength = sizeof amount;
        // Precision 12 and scale 2 match the numeric(12,2) column named in main's report.
        f.precision = 12;
        f.scale = 2;
        Check(ct_bind(cmd, 3, &f, &amount, &lengths[2], &indicators[2]), "ct_bind(amount)");
        f.datatype = CS_DATETIME_TYPE;
        f.maxlength = sizeof stamp;
        // Cleared so the datetime and note binds do not keep the numeric's precision and scale.
        f.precision = f.scale = 0;
        Check(ct_bind(cmd, 4, &f, &stamp, &lengths[3], &indicators[3]), "ct_bind(stamp)");
        f.datatype = CS_CHAR_TYPE;
        f.format = CS_FMT_NULLTERM;
        f.maxlength = sizeof note;
        Check(ct_bind(cmd, 5, &f, note, &lengths[4], &indicators[4]), "ct_bind(note)");
        CS_INT read = 0;
        while ((rc = ct_fetch(cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &read)) == CS_SUCCEED) {
            // Only the first row is checked: a positive id, a name starting with "customer " and a
            // positive day count.
            if (++r.Rows == 1 && (id <= 0 || std::strncmp(name, "customer ", 9) != 0 || stamp.dtdays <= 0))
                Die("ct_fetch gave a wrong first row");
            // One byte of the numeric's digits is summed, index 1 when precision is positive and 0
            // otherwise, together with both string lengths.
            r.Checksum += id + lengths[1] + amount.array[amount.precision > 0 ? 1 : 0] + stamp.dttime % 7 + lengths[4];
        }
        // A fetch loop that ends with anything but CS_END_DATA counts as a failure, not as the end
        // of the rows.
        if (rc != CS_END_DATA) Die("ct_fetch failed");
    }
    // ct_results likewise has to end with CS_END_RESULTS.
    if (rc != CS_END_RESULTS) Die("ct_results failed");
    ct_cmd_drop(cmd);
    r.Seconds = Now() - start;
    return r;
}

// Copies what a client gets of a value: numbers as they are, text into a buffer.
void TakeValue(sqlite3_stmt* S, int Col, char* Buffer, size_t Size, long long& Checksum) {
    // Integers and floats add their value mod 7; text and blobs are copied and add their length,
    // and NULL adds nothing.
    switch (sqlite3_column_type(S, Col)) {
    case SQLITE_INTEGER:
        Checksum += sqlite3_column_int64(S, Col) % 7;
        break;
    case SQLITE_FLOAT:
        Checksum += static_cast<long long>(sqlite3_column_double(S, Col)) % 7;
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(S, Col);
        size_t n = static_cast<size_t>(sqlite3_column_bytes(S, Col));
        // The copy is cut to Size - 1 bytes, so with Size 31 a 40-byte value copies 30 bytes plus
        // the terminator.
        if (n >= Size) n = Size - 1;
        // p can be null for an empty value, so the copy is skipped but the buffer is still
        // terminated.
        if (p) std::memcpy(Buffer, p, n);
        Buffer[n] = '\0';
        Checksum += static_cast<long long>(n);
        break;
    }
    default:
        break;
    }
}

// Unlike FetchCt, this time includes opening the file, preparing the statement and closing again.
Run FetchSqlite(const fs::path& DbFile) {
    Run r;
    double start = Now();
    sqlite3* db = nullptr;
    // As the server opens its files (srv::OpenDb): one connection to a
    // thread, so without SQLite's own locks.
    if (sqlite3_open_v2(DbFile.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        Die("sqlite3_open_v2 " + DbFile.string());
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id, name, amount, stamp, note FROM t", -1, &s, nullptr) != SQLITE_OK)
        Die(std::string("sqlite3_prepare_v2: ") + sqlite3_errmsg(db));
    char name[31], amount[64], stamp[64], note[101];
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ++r.Rows;
        // The id is read as an int directly; the other four columns go through TakeValue.
        r.Checksum += sqlite3_column_int(s, 0);
        TakeValue(s, 1, name, sizeof name, r.Checksum);
        TakeValue(s, 2, amount, sizeof amount, r.Checksum);
        TakeValue(s, 3, stamp, sizeof stamp, r.Checksum);
        TakeValue(s, 4, note, sizeof note, r.Checksum);
    }
    // Any step result other than SQLITE_DONE stops the run with SQLite's message.
    if (rc != SQLITE_DONE) Die(std::string("sqlite3_step: ") + sqlite3_errmsg(db));
    sqlite3_finalize(s);
    sqlite3_close(db);
    r.Seconds = Now() - start;
    return r;
}

void Fill(CS_CONNECTION* Con, const fs::path& Folder, long Rows) {
    fs::path file = Folder / "rows.dat";
    WriteDataFile(file, Rows);
    // A result equal to Rows ends here; a smaller non-negative count is fatal; only a negative
    // result falls through to the inserts.
    long copied = BulkIn(Con, file, 10000);
    // The data file is removed before any fallback, since the inserts rebuild each line from
    // DataLine.
    fs::remove(file);
    if (copied == Rows) return;
    if (copied >= 0) Die("bulk copy In copied " + std::to_string(copied) + " rows");
    // No Bulk-Library yet: language inserts, 1,000 to a transaction.
    std::fprintf(stderr, "bench: bulk copy not available, filling with inserts\n");
    std::string batch;
    for (long i = 1; i <= Rows; ++i) {
        std::string line = DataLine(i);
        // The last two characters of each line are dropped before it is split on tabs.
        line.resize(line.size() - 2);
        std::vector<std::string> f;
        size_t p = 0;
        // The line splits into five fields, f[0] to f[4]; the second, fourth and fifth are quoted
        // as text in the insert.
        for (size_t tab; (tab = line.find('\t', p)) != std::string::npos; p = tab + 1) f.push_back(line.substr(p, tab - p));
        f.push_back(line.substr(p));
        batch += "insert t values (" + f[0] + ", '" + f[1] + "', " + f[2] + ", '" + f[3] + "', '" + f[4] + "')\n";
        // Rows 2500, for example, commit after rows 1000, 2000 and 2500.
        if (i % 1000 == 0 || i == Rows) {
            Exec(Con, "begin tran\n" + batch + "commit tran");
            batch.clear();
        }
    }
}

// One fetch of one side from a work folder that a run kept.
int FetchOnce(const std::string& Side, const fs::path& Folder) {
    BenchServer server;
    // No server is created here; the folder must hold the server and SQL.INI from an earlier run
    // that kept it.
    server.Directory = fs::absolute(Folder / "server");
    server.IniFile = fs::absolute(Folder / "SQL.INI");
    Run r;
    if (Side == "--sqlite") {
        r = FetchSqlite(server.Directory / "bench.db");
    } else {
        CS_CONTEXT* ctx = NewContext(server);
        CS_CONNECTION* con = Connect(ctx, false);
        r = FetchCt(con);
        Close(ctx, con);
    }
    // Side.c_str() + 2 skips the leading "--", so the line starts with "ct" or "sqlite".
    std::printf("%s fetched %ld rows in %.3f s (checksum %lld)\n", Side.c_str() + 2, r.Rows, r.Seconds, r.Checksum);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && (std::strcmp(argv[1], "--ct") == 0 || std::strcmp(argv[1], "--sqlite") == 0))
        return FetchOnce(argv[1], argv[2]);
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    // Without a folder argument the run uses a temporary folder named by the process id and
    // removes it at the end.
    bool own = argc <= 2;
    fs::path folder = own ? fs::temp_directory_path() / ("tarnix-bench-fetch-" + std::to_string(::getpid()))
                          : fs::path(argv[2]);
    fs::create_directories(folder);
    BenchServer server = CreateServer(folder);
    CS_CONTEXT* ctx = NewContext(server);
    CS_CONNECTION* con = Connect(ctx, true);
    Exec(con, kCreateTable);
    double start = Now();
    Fill(con, folder, rows);
    std::printf("filled %ld rows in %.1f s\n", rows, Now() - start);

    Run ct, lite;
    // Each round runs both sides in turn; round 0 seeds ct and lite, and later rounds keep a run
    // only if it was faster.
    for (int round = 0; round < kRounds; ++round) {
        Run a = FetchCt(con), b = FetchSqlite(server.Directory / "bench.db");
        if (a.Rows != rows || b.Rows != rows)
            Die("fetched " + std::to_string(a.Rows) + " and " + std::to_string(b.Rows) + " rows");
        if (round == 0 || a.Seconds < ct.Seconds) ct = a;
        if (round == 0 || b.Seconds < lite.Seconds) lite = b;
    }
    Close(ctx, con);

    // The ratio is above 1 when ct_fetch is faster: 1000000 rows in 2 s against 1 s gives 500000 /
    // 1000000 = 0.50.
    double ctRate = rows / ct.Seconds, liteRate = rows / lite.Seconds;
    std::printf("fetch %ld rows of (int, varchar(30), numeric(12,2), datetime, varchar(100)), best of %d\n", rows,
                kRounds);
    std::printf("  ct_bind/ct_fetch        %8.3f s  %12.0f rows/s\n", ct.Seconds, ctRate);
    std::printf("  SQLite sqlite3_step     %8.3f s  %12.0f rows/s\n", lite.Seconds, liteRate);
    std::printf("  ratio ct / SQLite       %8.2f     (goal: 0.75 of SQLite's instructions, README)\n", ctRate / liteRate);
    std::printf("RESULT bench_fetch rows=%ld rounds=%d ratio=%.2f ct_rows_per_s=%.0f sqlite_rows_per_s=%.0f\n", rows,
                kRounds, ctRate / liteRate, ctRate, liteRate);
    if (own) fs::remove_all(folder);
    return 0;
}
