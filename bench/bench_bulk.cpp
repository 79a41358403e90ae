// bench/bench_bulk.cpp — bulk copy In (blk_bind/blk_rowxfer, batches of
// 10,000) and Out of a five-column table, against the sqlite3 shell's
// ".import" into the same schema and ".mode tabs" export of the same file.
// Each copy runs in a process of its own, so its peak memory is its own.
//   bench_bulk [rows ...] (default: 100000 1000000) [--dir folder]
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

struct Result {
    long Rows;
    Measure OurIn, OurOut, ShellIn, ShellOut;
    bool SameOut = false;
    bool Shell = false;
};

Result RunSize(const fs::path& Base, long Rows, bool Shell) {
    Result r{};
    r.Rows = Rows;
    r.Shell = Shell;
    fs::path folder = Base / ("rows-" + std::to_string(Rows));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::path data = folder / "in.dat", ours = folder / "out.dat";
    WriteDataFile(data, Rows);
    {
        BenchServer s = CreateServer(folder);
        CS_CONTEXT* ctx = NewContext(s);
        CS_CONNECTION* con = Connect(ctx, false);
        Exec(con, kCreateTable);
        Close(ctx, con);
    }
    r.OurIn = SpawnCopy("--in", folder, data);
    r.OurOut = SpawnCopy("--out", folder, ours);
    r.SameOut = SameFile(data, ours);
    if (Shell) {
        ShellMeasures m = RunShell(folder, data);
        r.ShellIn = m.In;
        r.ShellOut = m.Out;
    }
    fs::remove_all(folder);
    return r;
}

void Print(const Result& R) {
    auto rate = [&](const Measure& M) { return R.Rows / M.Seconds; };
    std::printf("%ld rows of (int, varchar(30), numeric(12,2), datetime, varchar(100))\n", R.Rows);
    std::printf("  %-34s %8.2f s %11.0f rows/s  peak %7.1f MB\n", "Bulk-Library In (batches of 10,000)",
                R.OurIn.Seconds, rate(R.OurIn), R.OurIn.PeakKb / 1024.0);
    std::printf("  %-34s %8.2f s %11.0f rows/s  peak %7.1f MB\n", "Bulk-Library Out", R.OurOut.Seconds,
                rate(R.OurOut), R.OurOut.PeakKb / 1024.0);
    std::printf("  %-34s %s\n", "Out file equals the In file", R.SameOut ? "yes" : "NO");
    if (!R.Shell) {
        std::printf("  (no sqlite3 shell on the PATH: no comparison)\n");
        return;
    }
    std::printf("  %-34s %8.2f s %11.0f rows/s  peak %7.1f MB\n", "sqlite3 shell .import", R.ShellIn.Seconds,
                rate(R.ShellIn), R.ShellIn.PeakKb / 1024.0);
    std::printf("  %-34s %8.2f s %11.0f rows/s  peak %7.1f MB\n", "sqlite3 shell .mode tabs export",
                R.ShellOut.Seconds, rate(R.ShellOut), R.ShellOut.PeakKb / 1024.0);
    std::printf("  ratio In  (Bulk-Library / shell)   %6.2f   (goal: at least 0.50)\n",
                rate(R.OurIn) / rate(R.ShellIn));
    std::printf("  ratio Out (Bulk-Library / shell)   %6.2f   (goal: at least 0.50)\n",
                rate(R.OurOut) / rate(R.ShellOut));
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && (std::strcmp(argv[1], "--in") == 0 || std::strcmp(argv[1], "--out") == 0))
        return Child(argv[1], argv[2], argv[3]);
    SizeRun run = ParseSizeRun(argc, argv, "tarnix-bench-bulk-");
    bool shell = HaveSqliteShell();
    for (long n : run.Sizes) {
        Print(RunSize(run.Base, n, shell));
        std::fflush(stdout);
    }
    if (run.Owned) fs::remove_all(run.Base);
    return 0;
}
