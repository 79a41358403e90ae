// bench/bench_bulk.cpp — bulk copy In (blk_bind/blk_rowxfer, batches of
// 10,000) and Out of a five-column table, against the sqlite3 shell's
// ".import" into the same schema and ".mode tabs" export of the same file.
// Each copy runs in a process of its own, so its peak memory is its own.
//   bench_bulk [rows ...] (default: 100000 1000000) [--dir folder]
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "bench/bench_common.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

struct Measure {
    double Seconds = 0;
    long PeakKb = 0;
};

// Runs Argv (with standard input from StdinFile when given) and measures
// its wall time and peak resident memory.
Measure Spawn(const std::vector<std::string>& Argv, const std::string& StdinFile = {}) {
    std::vector<char*> args;
    for (const auto& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    double start = Now();
    pid_t pid = fork();
    if (pid < 0) Die("fork failed");
    if (pid == 0) {
        if (!StdinFile.empty()) {
            int fd = open(StdinFile.c_str(), O_RDONLY);
            if (fd < 0 || dup2(fd, 0) < 0) _exit(126);
            close(fd);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) Die("wait4 failed");
    Measure m;
    m.Seconds = Now() - start;
    m.PeakKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Die(Argv[0] + " " + (Argv.size() > 1 ? Argv[1] : "") + " failed (status " + std::to_string(status) + ")");
    return m;
}

// A forked child's ru_maxrss also counts the pages it shared with this
// process at the fork, so each copy reports its own peak: the VmHWM line of
// its /proc status (which starts afresh at exec), written to a peak file.
long ReadVmHwmKb(std::istream& In) {
    std::string word;
    while (In >> word)
        if (word == "VmHWM:") {
            long kb = 0;
            if (In >> kb) return kb;
        }
    return 0;
}

// The peak a copy left in PeakFile (removed after), or Fallback when none.
long TakePeak(const fs::path& PeakFile, long Fallback) {
    long kb = 0;
    {
        std::ifstream in(PeakFile);
        kb = ReadVmHwmKb(in);
    }
    fs::remove(PeakFile);
    return kb > 0 ? kb : Fallback;
}

std::string SelfPath() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) Die("cannot find the program's own path");
    path[n] = '\0';
    return path;
}

bool HaveSqliteShell() { return std::system("sqlite3 -version >/dev/null 2>&1") == 0; }

bool SameFile(const fs::path& A, const fs::path& B) {
    std::ifstream a(A, std::ios::binary), b(B, std::ios::binary);
    std::vector<char> x(1 << 16), y(1 << 16);
    for (;;) {
        a.read(x.data(), static_cast<std::streamsize>(x.size()));
        b.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (a.gcount() != b.gcount()) return false;
        if (a.gcount() == 0) return true;
        if (std::memcmp(x.data(), y.data(), static_cast<size_t>(a.gcount())) != 0) return false;
    }
}

// The child's side: "--in <folder> <file>" or "--out <folder> <file>".
int Child(const std::string& Mode, const fs::path& Folder, const fs::path& File) {
    BenchServer s{Folder / "server", Folder / "SQL.INI"};
    CS_CONTEXT* ctx = NewContext(s);
    CS_CONNECTION* con = Connect(ctx, true);
    long rows = Mode == "--in" ? BulkIn(con, File, 10000) : BulkOut(con, File);
    Close(ctx, con);
    if (rows < 0) Die("the Bulk-Library refused blk_init");
    std::ifstream status("/proc/self/status");
    std::ofstream(Folder / "peak.txt") << "VmHWM: " << ReadVmHwmKb(status) << " kB\n";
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
    std::string self = SelfPath();
    fs::path peak = folder / "peak.txt";
    r.OurIn = Spawn({self, "--in", folder.string(), data.string()});
    r.OurIn.PeakKb = TakePeak(peak, r.OurIn.PeakKb);
    r.OurOut = Spawn({self, "--out", folder.string(), ours.string()});
    r.OurOut.PeakKb = TakePeak(peak, r.OurOut.PeakKb);
    r.SameOut = SameFile(data, ours);
    if (Shell) {
        fs::path db = folder / "shell.db", shellOut = folder / "shell-out.dat";
        fs::path load = folder / "import.cmd", dump = folder / "export.cmd";
        // The shell's own peak, from the status of the shell (the parent of .shell's sh).
        std::string report = ".shell grep VmHWM /proc/$PPID/status > '" + peak.string() + "'\n";
        std::ofstream(load) << "create table t (id int not null, name varchar(30) not null, amount numeric(12,2) not "
                               "null, stamp datetime not null, note varchar(100) null);\n"
                            << ".mode tabs\n.import " << data.string() << " t\n" << report;
        std::ofstream(dump) << ".mode tabs\n.headers off\n.output " << shellOut.string() << "\nselect * from t;\n"
                            << ".output stdout\n" << report;
        r.ShellIn = Spawn({"sqlite3", db.string()}, load.string());
        r.ShellIn.PeakKb = TakePeak(peak, r.ShellIn.PeakKb);
        r.ShellOut = Spawn({"sqlite3", db.string()}, dump.string());
        r.ShellOut.PeakKb = TakePeak(peak, r.ShellOut.PeakKb);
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
    std::vector<long> sizes;
    fs::path base;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) base = argv[++i];
        else sizes.push_back(std::atol(argv[i]));
    }
    if (sizes.empty()) sizes = {100000, 1000000};
    bool own = base.empty();
    if (own) base = fs::temp_directory_path() / ("tarnix-bench-bulk-" + std::to_string(getpid()));
    fs::create_directories(base);
    bool shell = HaveSqliteShell();
    for (long n : sizes) {
        Print(RunSize(base, n, shell));
        std::fflush(stdout);
    }
    if (own) fs::remove_all(base);
    return 0;
}
