// bench/bench_bulk.cpp — bulk copy In (blk_bind/blk_rowxfer, batches of
// 10,000) and Out of a five-column table, against the sqlite3 shell's
// ".import" into the same schema and ".mode tabs" export of the same file.
// Each copy runs in a process of its own, so its peak memory is its own.
//   bench_bulk [rows ...] (default: 100000 1000000) [--dir folder] [--repeat n]
#include <cstring>
#include <string>
#include "bench/bench_common.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

// The child's side: "--in <folder> <file>" or "--out <folder> <file>".
int Child(const std::string& Mode, const fs::path& Folder, const fs::path& File) {
    BenchServer s{Folder / "server", Folder / "SQL.INI"};
    CS_CONTEXT* ctx = NewContext(s);
    CS_CONNECTION* con = Connect(ctx, true);
    long rows = Mode == "--in" ? BulkIn(con, File, 10000) : BulkOut(con, File);
    Close(ctx, con);
    if (rows < 0) Die("the Bulk-Library refused blk_init");
    WriteOwnPeak(Folder);
    return 0;
}

BulkResult RunSize(const fs::path& Base, long Rows, bool Shell) {
    BulkResult r;
    r.Rows = Rows;
    r.Shell = Shell;
    SizeFolder size = PrepareSize(Base, Rows);
    const fs::path &folder = size.Folder, &data = size.Data, &ours = size.Ours;
    r.OurIn = SpawnCopy("--in", folder, data);
    r.OurOut = SpawnCopy("--out", folder, ours);
    r.SameOut = SameFile(data, ours);
    RunAnchors(size, r);
    if (!KeepSizeFolders) fs::remove_all(folder);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    return BulkBenchMain(argc, argv, {"bench_bulk", "tarnix-bench-bulk-", "Bulk-Library", {"0.95", "0.95", "1.0"}, Child, RunSize});
}
