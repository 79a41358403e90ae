// bench/bench_common.cpp — the benchmarks' shared setup.
#include "bench/bench_common.h"
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>
#include "bench/bench_bare.h"
#include "server/convert.h"
#include "server/server.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

// Prints only messages above severity 10, so informational messages stay quiet.
CS_RETCODE OnServerMessage(CS_CONTEXT*, CS_CONNECTION*, CS_SERVERMSG* M) {
    if (M->severity > 10) std::fprintf(stderr, "Msg %d, Level %d: %.*s\n", M->msgnumber, M->severity, M->textlen, M->text);
    return CS_SUCCEED;
}

// Prints every client-library message. Neither handler changes the result of the call that raised
// the message.
CS_RETCODE OnClientMessage(CS_CONTEXT*, CS_CONNECTION*, CS_CLIENTMSG* M) {
    std::fprintf(stderr, "Client message %d: %.*s\n", M->msgnumber, M->msgstringlen, M->msgstring);
    return CS_SUCCEED;
}

// The five columns of table t bound as character data, for a copy either way.
constexpr int kColumns = 5;
// Every column travels as character data of up to kSize bytes, so the library converts between
// text and each column's type in both directions. Values are not terminated; Lengths gives each
// field's size, and an Indicator of -1 marks a NULL on Out.
constexpr CS_INT kSize = 256;
struct CharRow {
    char Values[kColumns][kSize];
    CS_INT Lengths[kColumns] = {};
    CS_SMALLINT Indicators[kColumns] = {};

    // Binds the same buffers once for the whole copy, with columns numbered from 1. Each
    // blk_rowxfer then reads them on In and fills them on Out, so this must run after blk_init and
    // before the first transfer.
    void Bind(CS_BLKDESC* Blk) {
        for (int c = 0; c < kColumns; ++c) {
            CS_DATAFMT f{};
            f.datatype = CS_CHAR_TYPE;
            f.format = CS_FMT_UNUSED;
            f.maxlength = kSize;
            f.count = 1;
            Check(blk_bind(Blk, c + 1, &f, Values[c], &Lengths[c], &Indicators[c]), "blk_bind");
        }
    }
};

} // namespace

std::string DataLine(long I) {
    srv::DateTime stamp = srv::MakeDateTime(2015, 1, 1);
    stamp.Days += static_cast<int32_t>(I % 3650);
    stamp.Ticks = static_cast<int32_t>((I * 7919) % 86400 * 300 + (I % 100) * 3);   // whole 10 ms
    long cents = I * 37 % 100000000;
    static const char kText[] = "the quick brown fox jumps over the lazy dog while the bench counts rows ";
    std::string line = std::to_string(I);
    line += "\tcustomer ";
    line += std::to_string(I * 7 % 1000003);
    line += '\t';
    line += std::to_string(cents / 100);
    // Writes the cents as two digits, so 5 cents reads "0.05", not "0.5".
    line += '.';
    line += static_cast<char>('0' + cents % 100 / 10);
    line += static_cast<char>('0' + cents % 10);
    line += '\t';
    // Uses the full style, the layout ParseStamp reads and PutStamp writes.
    line += srv::DateTimeToText(stamp, srv::DateStyle::Full);
    line += "\tnote ";
    line.append(kText, static_cast<size_t>(15 + I % 55));
    line += std::to_string(I);
    line += "\r\n";
    return line;
}

// Writes rows 1 to Rows through a 1 MB buffer. The vector outlives the fclose that flushes it, as
// setvbuf requires.
void WriteDataFile(const fs::path& File, long Rows) {
    std::FILE* f = std::fopen(File.c_str(), "wb");
    if (!f) Die("cannot write " + File.string());
    std::vector<char> buffer(1 << 20);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    for (long i = 1; i <= Rows; ++i) {
        std::string line = DataLine(i);
        std::fwrite(line.data(), 1, line.size(), f);
    }
    if (std::fclose(f) != 0) Die("cannot write " + File.string());
}

BenchServer CreateServer(const fs::path& Folder) {
    BenchServer s;
    // The directory file names the server by its whole path: a relative one
    // would be read against the folder a client runs in.
    s.Directory = fs::absolute(Folder / "server");
    s.IniFile = fs::absolute(Folder / "SQL.INI");
    std::string error;
    // Creates the server directory under the name BENCH and its database bench. The server object
    // is released at the end of the inner block, before the ini file that names it is written.
    if (!srv::Server::Create(s.Directory.string(), "BENCH", error)) Die("server: " + error);
    {
        auto server = srv::Server::Open(s.Directory.string(), error);
        if (!server || !server->CreateDatabase("bench", error)) Die("server: " + error);
    }
    // The section name is the server name that Connect asks for.
    std::ofstream ini(s.IniFile);
    ini << "[BENCH]\nquery=local," << s.Directory.string() << "\n";
    if (!ini.flush()) Die("cannot write " + s.IniFile.string());
    return s;
}

// Points each context at this server's ini file so ct_connect can find BENCH. The path is copied
// to a local string because ct_config takes a non-const buffer.
CS_CONTEXT* NewContext(const BenchServer& S) {
    CS_CONTEXT* ctx = nullptr;
    Check(cs_ctx_alloc(CS_VERSION_100, &ctx), "cs_ctx_alloc");
    Check(ct_init(ctx, CS_VERSION_100), "ct_init");
    Check(ct_callback(ctx, nullptr, CS_SET, CS_SERVERMSG_CB, reinterpret_cast<CS_VOID*>(&OnServerMessage)),
          "ct_callback");
    Check(ct_callback(ctx, nullptr, CS_SET, CS_CLIENTMSG_CB, reinterpret_cast<CS_VOID*>(&OnClientMessage)),
          "ct_callback");
    std::string ini = S.IniFile.string();
    Check(ct_config(ctx, CS_SET, CS_IFILE, ini.data(), CS_NULLTERM, nullptr), "ct_config(CS_IFILE)");
    return ctx;
}

// Logs in as sa with an empty password and switches to database bench. BulkLogin is true for the
// connections that run blk copies (Child) and false for setup.
CS_CONNECTION* Connect(CS_CONTEXT* Ctx, bool BulkLogin) {
    CS_CONNECTION* con = nullptr;
    Check(ct_con_alloc(Ctx, &con), "ct_con_alloc");
    char user[] = "sa", password[] = "";
    Check(ct_con_props(con, CS_SET, CS_USERNAME, user, CS_NULLTERM, nullptr), "ct_con_props(CS_USERNAME)");
    Check(ct_con_props(con, CS_SET, CS_PASSWORD, password, CS_NULLTERM, nullptr), "ct_con_props(CS_PASSWORD)");
    CS_BOOL bulk = BulkLogin ? CS_TRUE : CS_FALSE;
    Check(ct_con_props(con, CS_SET, CS_BULK_LOGIN, &bulk, CS_UNUSED, nullptr), "ct_con_props(CS_BULK_LOGIN)");
    Check(ct_connect(con, "BENCH", CS_NULLTERM), "ct_connect");
    Exec(con, "use bench");
    return con;
}

// Sends one language batch and drains every result. Row, status, parameter and compute results are
// cancelled unread, and a CS_CMD_FAIL anywhere is remembered. The batch counts as failed unless
// ct_results ends with CS_END_RESULTS; the command is dropped before Die.
void Exec(CS_CONNECTION* Con, const std::string& Sql) {
    CS_COMMAND* cmd = nullptr;
    Check(ct_cmd_alloc(Con, &cmd), "ct_cmd_alloc");
    Check(ct_command(cmd, CS_LANG_CMD, Sql.c_str(), static_cast<CS_INT>(Sql.size()), CS_UNUSED), "ct_command");
    Check(ct_send(cmd), "ct_send");
    CS_INT type;
    CS_RETCODE rc;
    bool failed = false;
    while ((rc = ct_results(cmd, &type)) == CS_SUCCEED) {
        if (type == CS_CMD_FAIL) failed = true;
        if (type == CS_ROW_RESULT || type == CS_STATUS_RESULT || type == CS_PARAM_RESULT ||
            type == CS_COMPUTE_RESULT)
            Check(ct_cancel(nullptr, cmd, CS_CANCEL_CURRENT), "ct_cancel");
    }
    ct_cmd_drop(cmd);
    if (rc != CS_END_RESULTS || failed) Die("statement failed: " + Sql.substr(0, 200));
}

// Either handle may be null. The connection is closed and dropped before its context exits.
void Close(CS_CONTEXT* Ctx, CS_CONNECTION* Con) {
    if (Con) {
        ct_close(Con, CS_UNUSED);
        ct_con_drop(Con);
    }
    if (Ctx) {
        ct_exit(Ctx, CS_UNUSED);
        cs_ctx_drop(Ctx);
    }
}

// Sets a 1 MB stdio buffer before the first read.
DataReader::DataReader(const fs::path& File) : FFile(std::fopen(File.c_str(), "rb")), FBuffer(1 << 20) {
    if (!FFile) Die("cannot read " + File.string());
    std::setvbuf(FFile, FBuffer.data(), _IOFBF, FBuffer.size());
}

DataReader::~DataReader() { std::fclose(FFile); }

// Returns the next non-empty line with its trailing CR and LF removed, or null at end of file. The
// pointer is into FLine, which the next call overwrites.
char* DataReader::Next(size_t& Length) {
    while (std::fgets(FLine, sizeof FLine, FFile)) {
        size_t len = std::strlen(FLine);
        while (len > 0 && (FLine[len - 1] == '\n' || FLine[len - 1] == '\r')) FLine[--len] = '\0';
        if (len == 0) continue;
        Length = len;
        return FLine;
    }
    return nullptr;
}

// Returns -1 when blk_init refuses table t, so the caller can name the cause. Otherwise each line
// becomes one row, a batch is closed every BatchRows rows, and CS_BLK_ALL ends the copy; the count
// of rows sent is returned.
long BulkIn(CS_CONNECTION* Con, const fs::path& File, long BatchRows) {
    CS_BLKDESC* blk = nullptr;
    Check(blk_alloc(Con, BLK_VERSION_100, &blk), "blk_alloc");
    if (blk_init(blk, CS_BLK_IN, "t", CS_NULLTERM) != CS_SUCCEED) {
        blk_drop(blk);
        return -1;
    }
    CharRow row;
    row.Bind(blk);
    auto& values = row.Values;
    auto& lengths = row.Lengths;
    DataReader reader(File);
    long rows = 0, inBatch = 0;
    size_t len = 0;
    while (char* line = reader.Next(len)) {
        const char* p = line;
        const char* end = line + len;
        for (int c = 0; c < kColumns; ++c) {
            // The first four fields end at a tab, searched only up to the trimmed line's end; the
            // fifth runs to that end, so extra tabs stay in the note. A field of kSize bytes or
            // more ends the program.
            const char* tab = c + 1 < kColumns ? static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(end - p))) : end;
            if (!tab) Die("short line in " + File.string());
            size_t n = static_cast<size_t>(tab - p);
            if (n >= kSize) Die("field too long in " + File.string());
            std::memcpy(values[c], p, n);
            lengths[c] = static_cast<CS_INT>(n);
            p = tab + 1;
        }
        Check(blk_rowxfer(blk), "blk_rowxfer");
        ++rows;
        if (++inBatch == BatchRows) {
            CS_INT done = 0;
            Check(blk_done(blk, CS_BLK_BATCH, &done), "blk_done(CS_BLK_BATCH)");
            inBatch = 0;
        }
    }
    CS_INT done = 0;
    Check(blk_done(blk, CS_BLK_ALL, &done), "blk_done(CS_BLK_ALL)");
    blk_drop(blk);
    return rows;
}

// Reads t with blk_rowxfer until CS_END_DATA and writes each row with tabs between fields and CRLF
// at the end. A NULL column becomes an empty field.
long BulkOut(CS_CONNECTION* Con, const fs::path& File) {
    CS_BLKDESC* blk = nullptr;
    Check(blk_alloc(Con, BLK_VERSION_100, &blk), "blk_alloc");
    Check(blk_init(blk, CS_BLK_OUT, "t", CS_NULLTERM), "blk_init(CS_BLK_OUT)");
    CharRow row;
    row.Bind(blk);
    auto& values = row.Values;
    auto& lengths = row.Lengths;
    auto& indicators = row.Indicators;
    std::FILE* out = std::fopen(File.c_str(), "wb");
    if (!out) Die("cannot write " + File.string());
    // Rows are written as the bare loop writes them: into a 64 KB block,
    // handed to the file when the next row might not fit.
    std::vector<char> block(1 << 16);
    size_t used = 0;
    long rows = 0;
    CS_RETCODE rc;
    while ((rc = blk_rowxfer(blk)) == CS_SUCCEED) {
        // Flushes the block when less than the largest possible row remains: five fields of kSize
        // bytes plus at most two separator bytes each, 5 * 258 = 1290.
        if (block.size() - used < kColumns * (kSize + 2)) {
            std::fwrite(block.data(), 1, used, out);
            used = 0;
        }
        char* p = block.data() + used;
        for (int c = 0; c < kColumns; ++c) {
            if (indicators[c] != -1) {
                std::memcpy(p, values[c], static_cast<size_t>(lengths[c]));
                p += lengths[c];
            }
            if (c + 1 < kColumns) {
                *p++ = '\t';
            } else {
                *p++ = '\r';
                *p++ = '\n';
            }
        }
        used = static_cast<size_t>(p - block.data());
        ++rows;
    }
    if (rc != CS_END_DATA) Die("blk_rowxfer (Out) failed");
    CS_INT done = 0;
    Check(blk_done(blk, CS_BLK_ALL, &done), "blk_done(CS_BLK_ALL)");
    blk_drop(blk);
    // Writes the last block after the copy ends and checks fclose for write errors.
    std::fwrite(block.data(), 1, used, out);
    if (std::fclose(out) != 0) Die("cannot write " + File.string());
    return rows;
}

// Runs Argv[0], found on the PATH, as a child process, with stdin from StdinFile when one is
// given, and waits for it. Wall time includes fork and exec, CPU time is the child's user plus
// system time, and ru_maxrss is its peak. A non-zero exit ends the program; 126 and 127 mark a
// failed redirection or exec.
Measure Spawn(const std::vector<std::string>& Argv, const std::string& StdinFile) {
    std::vector<char*> args;
    // These pointers point into Argv's strings, which live until the wait returns. execvp needs
    // the null pointer at the end.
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
    auto seconds = [](const timeval& T) { return static_cast<double>(T.tv_sec) + T.tv_usec / 1e6; };
    m.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    m.PeakKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Die(Argv[0] + " " + (Argv.size() > 1 ? Argv[1] : "") + " failed (status " + std::to_string(status) + ")");
    return m;
}

// Finds the word "VmHWM:" and reads the number after it, giving 0 when it is absent. The same
// reader handles /proc status and the peak files from WriteOwnPeak and from the shell's grep.
long ReadVmHwmKb(std::istream& In) {
    std::string word;
    while (In >> word)
        if (word == "VmHWM:") {
            long kb = 0;
            if (In >> kb) return kb;
        }
    return 0;
}

long OwnVmHwmKb() {
    std::ifstream status("/proc/self/status");
    return ReadVmHwmKb(status);
}

fs::path PeakFile(const fs::path& Folder) { return Folder / "peak.txt"; }

// Writes this process's own high-water mark in the form ReadVmHwmKb reads.
void WriteOwnPeak(const fs::path& Folder) {
    std::ofstream(PeakFile(Folder)) << "VmHWM: " << OwnVmHwmKb() << " kB\n";
}

// Reads the peak file, closes it, then removes it so a later run in the same folder cannot read an
// old value. When the file holds no number, Fallback is used, which is the peak wait4 reported.
long TakePeak(const fs::path& PeakFile, long Fallback) {
    long kb = 0;
    {
        std::ifstream in(PeakFile);
        kb = ReadVmHwmKb(in);
    }
    fs::remove(PeakFile);
    return kb > 0 ? kb : Fallback;
}

// Runs this same program with Mode, Folder and File as its three arguments and prefers the peak
// file the child wrote.
Measure SpawnCopy(const std::string& Mode, const fs::path& Folder, const fs::path& File) {
    Measure m = Spawn({SelfPath(), Mode, Folder.string(), File.string()});
    m.PeakKb = TakePeak(PeakFile(Folder), m.PeakKb);
    return m;
}

// Feeds the sqlite3 shell two command scripts on stdin against shell.db. One creates t and imports
// Data with tab separators; the other exports t the same way to shell-out.dat. Each script ends by
// recording the shell's peak.
ShellMeasures RunShell(const fs::path& Folder, const fs::path& Data) {
    fs::path db = Folder / "shell.db", shellOut = Folder / "shell-out.dat";
    fs::path load = Folder / "import.cmd", dump = Folder / "export.cmd";
    fs::path peak = PeakFile(Folder);
    // The shell's own peak, from the status of the shell (the parent of .shell's sh).
    std::string report = ".shell grep VmHWM /proc/$PPID/status > '" + peak.string() + "'\n";
    std::ofstream(load) << kCreateTable << ";\n.mode tabs\n.import " << Data.string() << " t\n" << report;
    std::ofstream(dump) << ".mode tabs\n.headers off\n.output " << shellOut.string() << "\nselect * from t;\n"
                        << ".output stdout\n" << report;
    ShellMeasures r;
    r.In = Spawn({"sqlite3", db.string()}, load.string());
    r.In.PeakKb = TakePeak(peak, r.In.PeakKb);
    r.Out = Spawn({"sqlite3", db.string()}, dump.string());
    r.Out.PeakKb = TakePeak(peak, r.Out.PeakKb);
    return r;
}

// readlink does not terminate the path, so one byte is kept back for the '\0' written after it.
std::string SelfPath() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) Die("cannot find the program's own path");
    path[n] = '\0';
    return path;
}

// Checks that the shell is on the PATH by running its version command with the output thrown away.
bool HaveSqliteShell() { return std::system("sqlite3 -version >/dev/null 2>&1") == 0; }

// Compares the files in 64 KB chunks. If one round's two reads return different counts, the
// lengths differ; two empty reads together mean both ended with equal content.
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

// Set by ParseSizeRun: true when --dir was given, so per-size folders are kept; false under the
// program's own temporary base, which is removed.
bool KeepSizeFolders = false;

// --dir and --repeat each take the next argument; any other argument must be a positive row count
// or the program ends. With no count, the sizes are 100000 and 1000000. With no --dir, the base is
// a new temp-directory folder named Prefix plus the process id.
SizeRun ParseSizeRun(int Argc, char** Argv, const std::string& Prefix) {
    SizeRun r;
    for (int i = 1; i < Argc; ++i) {
        if (std::strcmp(Argv[i], "--dir") == 0 && i + 1 < Argc) r.Base = fs::absolute(Argv[++i]);
        else if (std::strcmp(Argv[i], "--repeat") == 0 && i + 1 < Argc) r.Repeat = std::atoi(Argv[++i]);
        else if (std::atol(Argv[i]) > 0) r.Sizes.push_back(std::atol(Argv[i]));
        else Die(std::string("unknown argument ") + Argv[i] + " (usage: [rows ...] [--dir folder] [--repeat n])");
    }
    if (r.Repeat < 1) Die("--repeat needs a count of at least 1");
    if (r.Sizes.empty()) r.Sizes = {100000, 1000000};
    r.Owned = r.Base.empty();
    KeepSizeFolders = !r.Owned;
    if (r.Owned) r.Base = fs::temp_directory_path() / (Prefix + std::to_string(getpid()));
    fs::create_directories(r.Base);
    return r;
}

// Starts each size in an empty folder. It writes the data file in.dat, creates the server and
// creates table t over a non-bulk connection; out.dat is where the Out copy writes.
SizeFolder PrepareSize(const fs::path& Base, long Rows) {
    SizeFolder f;
    f.Folder = Base / ("rows-" + std::to_string(Rows));
    fs::remove_all(f.Folder);
    fs::create_directories(f.Folder);
    f.Data = f.Folder / "in.dat";
    f.Ours = f.Folder / "out.dat";
    WriteDataFile(f.Data, Rows);
    f.Server = CreateServer(f.Folder);
    CS_CONTEXT* ctx = NewContext(f.Server);
    CS_CONNECTION* con = Connect(ctx, false);
    Exec(con, kCreateTable);
    Close(ctx, con);
    return f;
}

// Takes V by value and sorts the copy. An even count averages the middle two, so {3, 1, 4, 2}
// gives 2.5; an empty vector gives 0.
double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    const size_t n = V.size();
    if (n == 0) return 0;
    return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

// Creates table n holding the digits 0 to 9, inserted in one batch. Counts above 1,000,000 are
// refused.
void MakeDigits(CS_CONNECTION* Con, long Rows) {
    if (Rows > 1000000) Die("at most 1,000,000 rows");
    Exec(Con, "create table n (k int not null)");
    std::string digits = "insert n values (0)";
    for (int k = 1; k < 10; ++k) digits += "\ninsert n values (" + std::to_string(k) + ")";
    Exec(Con, digits);
}

// Starts from the first run, so Rows, Shell and the other fields carry over. Each Measure's
// seconds and processor time become medians over the runs, while its peak is the largest of any
// run.
BulkSummary Summarize(const std::vector<BulkResult>& Runs) {
    BulkSummary s;
    s.Runs = static_cast<int>(Runs.size());
    if (Runs.empty()) return s;
    s.Median = Runs.front();
    auto median = [&](auto Field) {
        std::vector<double> v;
        for (const BulkResult& r : Runs) v.push_back(Field(r));
        return Median(v);
    };
    for (Measure BulkResult::*m : {&BulkResult::OurIn, &BulkResult::OurOut, &BulkResult::BareIn, &BulkResult::BareOut,
                                   &BulkResult::ShellIn, &BulkResult::ShellOut}) {
        Measure& into = s.Median.*m;
        into.Seconds = median([m](const BulkResult& r) { return (r.*m).Seconds; });
        into.CpuSeconds = median([m](const BulkResult& r) { return (r.*m).CpuSeconds; });
        into.PeakKb = 0;
        for (const BulkResult& r : Runs) into.PeakKb = std::max(into.PeakKb, (r.*m).PeakKb);
    }
    // A file match counts only if every run matched. CountIn stays empty when the first run has
    // none.
    for (const BulkResult& r : Runs) {
        s.Median.SameOut = s.Median.SameOut && r.SameOut;
        s.Median.BareSameOut = s.Median.BareSameOut && r.BareSameOut;
        // A count that differs between runs is shown as the smallest.
        if (r.CountIn && s.Median.CountIn) s.Median.CountIn = std::min(*s.Median.CountIn, *r.CountIn);
    }
    // Each run's ratio compares copies made seconds apart, not a whole series.
    auto ratio = [&](Measure BulkResult::*Ours, Measure BulkResult::*Theirs, bool Cpu) {
        return median([=](const BulkResult& r) {
            return Cpu ? (r.*Theirs).CpuSeconds / (r.*Ours).CpuSeconds : (r.*Theirs).Seconds / (r.*Ours).Seconds;
        });
    };
    // Each ratio is theirs over ours, taken per run and then reduced to the median: ours 2 s
    // against bare 3 s gives 1.5, so above 1 means ours was faster.
    s.BareRatioIn = ratio(&BulkResult::OurIn, &BulkResult::BareIn, false);
    s.BareRatioOut = ratio(&BulkResult::OurOut, &BulkResult::BareOut, false);
    s.BareCpuRatioIn = ratio(&BulkResult::OurIn, &BulkResult::BareIn, true);
    s.BareCpuRatioOut = ratio(&BulkResult::OurOut, &BulkResult::BareOut, true);
    if (s.Median.Shell) {
        s.RatioIn = ratio(&BulkResult::OurIn, &BulkResult::ShellIn, false);
        s.RatioOut = ratio(&BulkResult::OurOut, &BulkResult::ShellOut, false);
        s.CpuRatioIn = ratio(&BulkResult::OurIn, &BulkResult::ShellIn, true);
        s.CpuRatioOut = ratio(&BulkResult::OurOut, &BulkResult::ShellOut, true);
        s.ShellBareIn = ratio(&BulkResult::ShellIn, &BulkResult::BareIn, false);
        s.ShellBareOut = ratio(&BulkResult::ShellOut, &BulkResult::BareOut, false);
    }
    return s;
}

// Prints the median figures as a table, then one RESULT line. Rates are rows divided by median
// seconds, and peaks are shown in MB.
void PrintBulkResult(const BulkSummary& S, const std::string& Program, const std::string& Name, const BulkGoals& Goals) {
    const BulkResult& R = S.Median;
    auto rate = [&](const Measure& M) { return R.Rows / M.Seconds; };
    std::printf("%ld rows of (int, varchar(30), numeric(12,2), datetime, varchar(100))", R.Rows);
    if (S.Runs > 1) std::printf(", median of %d runs", S.Runs);
    std::printf("\n");
    auto line = [&](const std::string& What, const Measure& M) {
        std::printf("  %-34s %8.2f s %11.0f rows/s  cpu %6.2f s  peak %7.1f MB\n", What.c_str(), M.Seconds, rate(M),
                    M.CpuSeconds, M.PeakKb / 1024.0);
    };
    auto fixed = [](double V) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", V);
        return std::string(text);
    };
    line(Name + " In (batches of 10,000)", R.OurIn);
    line(Name + " Out", R.OurOut);
    line("bare SQLite program In", R.BareIn);
    line("bare SQLite read-and-format Out", R.BareOut);
    if (R.CountIn) std::printf("  %-34s %ld\n", "rows in the table after In", *R.CountIn);
    std::printf("  %-34s %s (bare program: %s)\n", "Out file equals the In file", R.SameOut ? "yes" : "NO",
                R.BareSameOut ? "yes" : "NO");
    std::printf("  %-34s %6.2f   (goal: at least %s)\n", ("ratio In  (" + Name + " / bare)").c_str(), S.BareRatioIn,
                Goals.BareIn);
    std::printf("  %-34s %6.2f   (goal: at least %s)\n", ("ratio Out (" + Name + " / bare)").c_str(), S.BareRatioOut,
                Goals.BareOut);
    std::printf("  %-34s %6.2f In, %.2f Out\n", "against bare, by processor time", S.BareCpuRatioIn,
                S.BareCpuRatioOut);
    // Shell figures stay "na" when there is no shell, so the RESULT line still carries every key.
    std::string ratioIn = "na", ratioOut = "na", cpuIn = "na", cpuOut = "na", shellIn = "na", shellOut = "na";
    if (!R.Shell) {
        std::printf("  (no sqlite3 shell on the PATH: no comparison with it)\n");
    } else {
        ratioIn = fixed(S.RatioIn);
        ratioOut = fixed(S.RatioOut);
        cpuIn = fixed(S.CpuRatioIn);
        cpuOut = fixed(S.CpuRatioOut);
        shellIn = fixed(S.ShellBareIn);
        shellOut = fixed(S.ShellBareOut);
        line("sqlite3 shell .import", R.ShellIn);
        line("sqlite3 shell .mode tabs export", R.ShellOut);
        std::printf("  %-34s %6s   (earlier goal: at least %s)\n", ("ratio In  (" + Name + " / shell)").c_str(),
                    ratioIn.c_str(), Goals.Shell);
        std::printf("  %-34s %6s   (earlier goal: at least %s)\n", ("ratio Out (" + Name + " / shell)").c_str(),
                    ratioOut.c_str(), Goals.Shell);
        std::printf("  %-34s %6s In, %s Out\n", "against shell, by processor time", cpuIn.c_str(), cpuOut.c_str());
        std::printf("  %-34s %6s In, %s Out\n", "shell / bare", shellIn.c_str(), shellOut.c_str());
    }
    std::printf("RESULT %s rows=%ld runs=%d bare_ratio_in=%.2f bare_ratio_out=%.2f bare_cpu_ratio_in=%.2f "
                "bare_cpu_ratio_out=%.2f ratio_in=%s ratio_out=%s cpu_ratio_in=%s cpu_ratio_out=%s shell_bare_in=%s "
                "shell_bare_out=%s in_rows_per_s=%.0f out_rows_per_s=%.0f bare_in_rows_per_s=%.0f "
                "bare_out_rows_per_s=%.0f in_peak_mb=%.1f out_peak_mb=%.1f same_out=%s bare_same_out=%s\n",
                Program.c_str(), R.Rows, S.Runs, S.BareRatioIn, S.BareRatioOut, S.BareCpuRatioIn, S.BareCpuRatioOut,
                ratioIn.c_str(), ratioOut.c_str(), cpuIn.c_str(), cpuOut.c_str(), shellIn.c_str(), shellOut.c_str(),
                rate(R.OurIn), rate(R.OurOut), rate(R.BareIn), rate(R.BareOut), R.OurIn.PeakKb / 1024.0,
                R.OurOut.PeakKb / 1024.0, R.SameOut ? "yes" : "no", R.BareSameOut ? "yes" : "no");
}

// Runs the bare program In and Out as children against bare.db. The file is removed first because
// BareIn creates table t. The bare Out file is compared with the data file, and the shell runs
// only when present.
void RunAnchors(const SizeFolder& Size, BulkResult& R) {
    fs::path bareOut = Size.Folder / "bare-out.dat";
    fs::remove(Size.Folder / "bare.db");
    R.BareIn = SpawnCopy("--bare-in", Size.Folder, Size.Data);
    R.BareOut = SpawnCopy("--bare-out", Size.Folder, bareOut);
    R.BareSameOut = SameFile(Size.Data, bareOut);
    if (R.Shell) {
        ShellMeasures m = RunShell(Size.Folder, Size.Data);
        R.ShellIn = m.In;
        R.ShellOut = m.Out;
    }
}

// Checks the child modes first: "--in"/"--out" go to the program's own Child, and
// "--bare-in"/"--bare-out" go to the bare program with batches of 10,000. Otherwise each size runs
// Repeat times and its summary is printed.
int BulkBenchMain(int Argc, char** Argv, const BulkBench& B) {
    if (Argc == 4 && (std::strcmp(Argv[1], "--in") == 0 || std::strcmp(Argv[1], "--out") == 0))
        return B.Child(Argv[1], Argv[2], Argv[3]);
    if (Argc == 4 && (std::strcmp(Argv[1], "--bare-in") == 0 || std::strcmp(Argv[1], "--bare-out") == 0)) {
        const fs::path folder = Argv[2];
        long rows = std::strcmp(Argv[1], "--bare-in") == 0 ? BareIn(folder / "bare.db", Argv[3], 10000)
                                                           : BareOut(folder / "bare.db", Argv[3]);
        // A bare run that moves no rows ends the child through Die.
        if (rows <= 0) Die("the bare program moved no rows");
        WriteOwnPeak(folder);
        return 0;
    }
    SizeRun run = ParseSizeRun(Argc, Argv, B.Prefix);
    bool shell = HaveSqliteShell();
    for (long n : run.Sizes) {
        std::vector<BulkResult> runs;
        for (int i = 0; i < run.Repeat; ++i) {
            runs.push_back(B.RunSize(run.Base, n, shell));
            if (run.Repeat > 1) {
                std::fprintf(stderr, "  run %d of %d: %ld rows\n", i + 1, run.Repeat, n);
            }
        }
        PrintBulkResult(Summarize(runs), B.Program, B.Name, B.Goals);
        std::fflush(stdout);
    }
    if (run.Owned) fs::remove_all(run.Base);
    return 0;
}

} // namespace bench
