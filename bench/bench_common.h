// bench/bench_common.h — what the benchmarks share: a temporary embedded
// server with the table of five columns, connections, the data file, clocks.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>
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

// The table n of the ten digits, from which the server makes up to 1,000,000
// rows itself: "select <kDigitsId> ... from <kDigitsFrom> where <kDigitsId> < Rows"
// numbers them 0..Rows-1. Dies past 1,000,000 rows.
void MakeDigits(CS_CONNECTION* Con, long Rows);
inline constexpr const char kDigitsFrom[] = "n a, n b, n c, n e, n f, n g";
inline constexpr const char kDigitsId[] = "a.k + 10*b.k + 100*c.k + 1000*e.k + 10000*f.k + 100000*g.k";

// The middle of the values (the mean of the two middle ones); 0 for none.
double Median(std::vector<double> V);

// Reads a data file row by row through a 1 MB buffer. Next gives the next
// line that is not empty, its line end cut off (the text ends with a NUL in
// place, so it may be split there), or null at the end of the file.
class DataReader {
public:
    explicit DataReader(const std::filesystem::path& File);
    ~DataReader();
    DataReader(const DataReader&) = delete;
    DataReader& operator=(const DataReader&) = delete;
    char* Next(size_t& Length);

private:
    std::FILE* FFile;
    std::vector<char> FBuffer;
    char FLine[4096];
};

// Bulk copy In of a data file through blk_bind/blk_rowxfer with character
// binds, a batch every BatchRows rows. Returns the rows copied, -1 when the
// Bulk-Library refuses (blk_init fails).
long BulkIn(CS_CONNECTION* Con, const std::filesystem::path& File, long BatchRows);
// Bulk copy Out of table t into a data file. Returns the rows copied.
long BulkOut(CS_CONNECTION* Con, const std::filesystem::path& File);

// Wall time, processor time (user and system) and peak resident memory of
// one copy. On a shared machine the wall time also counts the waits for a
// processor; the processor time does not.
struct Measure {
    double Seconds = 0;
    double CpuSeconds = 0;
    long PeakKb = 0;
};

// Runs Argv (with standard input from StdinFile when given) and measures
// its wall time and peak resident memory; dies when it fails.
Measure Spawn(const std::vector<std::string>& Argv, const std::string& StdinFile = {});

// A forked child's ru_maxrss also counts the pages it shared with this
// process at the fork, so each copy reports its own peak instead: the VmHWM
// line of its /proc status (which starts afresh at exec), written to the
// peak file of its folder.
long ReadVmHwmKb(std::istream& In);
long OwnVmHwmKb();
std::filesystem::path PeakFile(const std::filesystem::path& Folder);
// The child's side: writes its own peak to PeakFile(Folder).
void WriteOwnPeak(const std::filesystem::path& Folder);
// The peak a copy left in PeakFile (removed after), or Fallback when none.
long TakePeak(const std::filesystem::path& PeakFile, long Fallback);

// Runs this program again as "<self> <Mode> <Folder> <File>" and measures
// it, with the peak the child wrote to PeakFile(Folder).
Measure SpawnCopy(const std::string& Mode, const std::filesystem::path& Folder, const std::filesystem::path& File);

// The sqlite3 shell's ".import" of Data into table t of a database in
// Folder, and its ".mode tabs" export of the same table, each measured.
struct ShellMeasures {
    Measure In, Out;
};
ShellMeasures RunShell(const std::filesystem::path& Folder, const std::filesystem::path& Data);

std::string SelfPath();
bool HaveSqliteShell();
// True when both files hold the same bytes.
bool SameFile(const std::filesystem::path& A, const std::filesystem::path& B);

// What one size of a bulk benchmark measured: our copy In and Out, the bare
// SQLite program's (bench_bare.h), the shell's (when Shell), whether each
// Out gave back the In file byte for byte, and the rows in the table after
// In when the benchmark counts them.
struct BulkResult {
    long Rows = 0;
    Measure OurIn, OurOut, BareIn, BareOut, ShellIn, ShellOut;
    std::optional<long> CountIn;
    bool SameOut = false;
    bool BareSameOut = false;
    bool Shell = false;
};

// The work folder of one size below Base, made afresh: the data file of
// Rows rows (Data), the name of our Out file (Ours), a server with table t.
struct SizeFolder {
    std::filesystem::path Folder, Data, Ours;
    BenchServer Server;
};
SizeFolder PrepareSize(const std::filesystem::path& Base, long Rows);

// The yardsticks of one size, after our copies: the bare program In (into
// a database of its own in the folder) and Out, each in a process of its
// own, then the sqlite3 shell's when R.Shell.
void RunAnchors(const SizeFolder& Size, BulkResult& R);

// The runs of one size taken together: the median of each time (and the
// highest peak), and the median of the ratios of each run, so that a run
// slowed by the shared machine decides nothing.
struct BulkSummary {
    BulkResult Median;
    int Runs = 0;
    double RatioIn = 0, RatioOut = 0;   // ours / the shell's rows per second
    double CpuRatioIn = 0, CpuRatioOut = 0;   // the same by processor time
    double BareRatioIn = 0, BareRatioOut = 0;   // ours / the bare program's rows per second
    double BareCpuRatioIn = 0, BareCpuRatioOut = 0;
    double ShellBareIn = 0, ShellBareOut = 0;   // the shell's / the bare program's
};
BulkSummary Summarize(const std::vector<BulkResult>& Runs);

// The ratios our copies are to reach, against the bare program and
// (kept for comparison with earlier figures) against the shell.
struct BulkGoals {
    const char* BareIn;
    const char* BareOut;
    const char* Shell;
};

// Prints S, our copies labelled Name, with the goals, and then one line for
// scripts:
//   RESULT <program> rows=<n> runs=<n> bare_ratio_in=<r> bare_ratio_out=<r>
//     bare_cpu_ratio_in=<r> bare_cpu_ratio_out=<r> ratio_in=<r> ratio_out=<r>
//     cpu_ratio_in=<r> cpu_ratio_out=<r> shell_bare_in=<r> shell_bare_out=<r>
//     in_rows_per_s=<n> out_rows_per_s=<n> bare_in_rows_per_s=<n>
//     bare_out_rows_per_s=<n> in_peak_mb=<m> out_peak_mb=<m> same_out=yes|no
//     bare_same_out=yes|no
// (on one line; ratio_* are against the shell, shell_bare_* the shell's
// against the bare program; those read "na" without the sqlite3 shell).
void PrintBulkResult(const BulkSummary& S, const std::string& Program, const std::string& Name, const BulkGoals& Goals);

// The command line of the bulk benchmarks: "[rows ...] [--dir folder]
// [--repeat n]". Without sizes, 100000 and 1000000; without a folder, a
// fresh one under the temporary folder named Prefix plus the process id,
// which Owned marks for removal at the end; each size runs Repeat times.
// Set by ParseSizeRun when a folder was given: the work folders of the
// sizes stay (to run a copy again by hand, or under a profiler).
extern bool KeepSizeFolders;

struct SizeRun {
    std::vector<long> Sizes;
    std::filesystem::path Base;
    bool Owned = false;
    int Repeat = 1;
};
SizeRun ParseSizeRun(int Argc, char** Argv, const std::string& Prefix);

// The main program of a bulk benchmark: "--in|--out <folder> <file>" runs
// Child (one copy, in the process SpawnCopy started), "--bare-in|--bare-out
// <folder> <file>" the bare program; otherwise each size of the command
// line goes through RunSize and is printed.
struct BulkBench {
    std::string Program;  // its name in the RESULT line
    std::string Prefix;   // of the temporary folder
    std::string Name;     // of our copies in the printout
    BulkGoals Goals;
    int (*Child)(const std::string& Mode, const std::filesystem::path& Folder, const std::filesystem::path& File);
    BulkResult (*RunSize)(const std::filesystem::path& Base, long Rows, bool Shell);
};
int BulkBenchMain(int Argc, char** Argv, const BulkBench& B);

} // namespace bench
