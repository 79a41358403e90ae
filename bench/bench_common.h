// bench/bench_common.h — what the benchmarks share: a temporary embedded
// server with the table of five columns, connections, the data file, clocks.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "openclient/bkpublic.h"
#include "openclient/ctpublic.h"

namespace bench {

// The benchmark table, as the server and the sqlite3 shell create it.
constexpr const char* kCreateTable =
    "create table t (id int not null, name varchar(30) not null, amount numeric(12,2) not null, "
    "stamp datetime not null, note varchar(100) null)";

inline double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] inline void Die(const std::string& What) {
    std::fprintf(stderr, "bench: %s\n", What.c_str());
    std::exit(1);
}

inline void Check(CS_RETCODE Rc, const char* What) {
    if (Rc != CS_SUCCEED) Die(std::string(What) + " failed");
}

// Row i of the data file: id, name, amount, stamp, note, in the character
// format (tab between fields, CR LF after the row). Datetime in the server's
// own text, so a copy Out writes the same line back.
std::string DataLine(long I);

// Writes rows 1..Rows to File.
void WriteDataFile(const std::filesystem::path& File, long Rows);

// A server directory with the database "bench" and its SQL.INI (server BENCH).
struct BenchServer {
    std::filesystem::path Directory;
    std::filesystem::path IniFile;
};
BenchServer CreateServer(const std::filesystem::path& Folder);

// Context with message callbacks that print to stderr.
CS_CONTEXT* NewContext(const BenchServer& S);
// Connects as sa to BENCH and switches to the database "bench".
CS_CONNECTION* Connect(CS_CONTEXT* Ctx, bool BulkLogin);
// Runs a language batch and drains its results; dies on a failed statement.
void Exec(CS_CONNECTION* Con, const std::string& Sql);
void Close(CS_CONTEXT* Ctx, CS_CONNECTION* Con);

// Bulk copy In of a data file through blk_bind/blk_rowxfer with character
// binds, a batch every BatchRows rows. Returns the rows copied, -1 when the
// Bulk-Library refuses (blk_init fails).
long BulkIn(CS_CONNECTION* Con, const std::filesystem::path& File, long BatchRows);
// Bulk copy Out of table t into a data file. Returns the rows copied.
long BulkOut(CS_CONNECTION* Con, const std::filesystem::path& File);

} // namespace bench
