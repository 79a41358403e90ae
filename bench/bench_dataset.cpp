// bench/bench_dataset.cpp — a query data set (TCTQuery) opened and every row
// fetched, against a bare ct_bind/ct_fetch loop that keeps the same rows in
// memory (each row's five values in a vector of fixed records), for rows of
// (int, varchar(30), money, datetime, float). Each runs in a process of its
// own, so its peak memory is its own.
//   bench_dataset [rows ...] (default: 100000 1000000) [--dir folder] [--repeat n]
#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "bench/bench_common.h"
#include "bench/bench_component.h"
#include "dataset/ctquery.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr const char* kSelect = "select id, name, amount, stamp, ratio from d";

// The table d of Rows rows, filled by the server itself in batches.
void Fill(const BenchServer& S, long Rows) {
    // The context and connection opened here are used only to create and fill the table; Close
    // releases both before either side fetches.
    CS_CONTEXT* ctx = NewContext(S);
    CS_CONNECTION* con = Connect(ctx, false);
    // These column types must stay in step with the binds in BareFetch and with BareRow's fields,
    // which hold exactly these five values.
    Exec(con, "create table d (id int not null, name varchar(30) not null, amount money not null, "
              "stamp datetime not null, ratio float not null)");
    // MakeDigits runs before the insert, which reads its ids from kDigitsFrom and kDigitsId; the
    // where clause then keeps only ids below Rows.
    MakeDigits(con, Rows);
    const std::string from = kDigitsFrom, id = kDigitsId;
    // For id 3 this gives name 'customer 21', amount 111 / 100 = 1.11, a stamp 23757 seconds into
    // the day 3 days after Jan 1 2015, and ratio 3 / 7.0.
    Exec(con, "insert d select " + id + ", 'customer ' + convert(varchar(12), (" + id + ") * 7 % 1000003), "
              "convert(money, (" + id + ") * 37 % 100000000) / 100, dateadd(ss, (" + id + ") % 10000 * 7919 % 86400, "
              "dateadd(dd, (" + id + ") % 3650, 'Jan 1 2015')), (" + id + ") / 7.0 from " + from +
              " where " + id + " < " + std::to_string(Rows));
    Close(ctx, con);
}

// One kept row of the bare loop: the five values as bound.
struct BareRow {
    CS_INT Id;
    // Thirty characters of varchar(30) plus the terminator that the CS_FMT_NULLTERM bind writes.
    char Name[31];
    // Receives the length ct_fetch copied for Name.
    CS_INT NameLength;
    CS_MONEY Amount;
    CS_DATETIME Stamp;
    CS_FLOAT Ratio;
};

// Returns how many rows were kept. One buffer, row, is bound once per row result; each ct_fetch
// overwrites it and push_back copies it, so the vector's growth is part of this side's peak
// memory.
long BareFetch(const BenchServer& S) {
    CS_CONTEXT* ctx = NewContext(S);
    CS_CONNECTION* con = Connect(ctx, false);
    CS_COMMAND* cmd = nullptr;
    Check(ct_cmd_alloc(con, &cmd), "ct_cmd_alloc");
    Check(ct_command(cmd, CS_LANG_CMD, kSelect, CS_NULLTERM, CS_UNUSED), "ct_command");
    Check(ct_send(cmd), "ct_send");
    std::vector<BareRow> rows;
    // Zero-filled so columns not bound on a result still hold known values.
    BareRow row{};
    CS_INT type;
    while (ct_results(cmd, &type) == CS_SUCCEED) {
        // Other result types, such as the command's done result, carry no rows and get no binds.
        if (type != CS_ROW_RESULT) continue;
        auto bind = [&](int Column, CS_INT Type, CS_INT Length, void* Buffer, CS_INT* Copied) {
            CS_DATAFMT f{};
            f.datatype = Type;
            f.maxlength = Length;
            f.count = 1;
            // Only the char column asks for a terminated string; the other types take no format.
            f.format = Type == CS_CHAR_TYPE ? CS_FMT_NULLTERM : CS_FMT_UNUSED;
            // No indicator is bound, since every column of d is not null.
            Check(ct_bind(cmd, Column, &f, Buffer, Copied, nullptr), "ct_bind");
        };
        bind(1, CS_INT_TYPE, sizeof row.Id, &row.Id, nullptr);
        bind(2, CS_CHAR_TYPE, sizeof row.Name, row.Name, &row.NameLength);
        bind(3, CS_MONEY_TYPE, sizeof row.Amount, &row.Amount, nullptr);
        bind(4, CS_DATETIME_TYPE, sizeof row.Stamp, &row.Stamp, nullptr);
        bind(5, CS_FLOAT_TYPE, sizeof row.Ratio, &row.Ratio, nullptr);
        // With count 1 in each bind, each successful ct_fetch fills one row.
        CS_INT got = 0;
        while (ct_fetch(cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &got) == CS_SUCCEED) rows.push_back(row);
    }
    ct_cmd_drop(cmd);
    Close(ctx, con);
    // The count of kept rows is what main compares with the wanted number.
    return static_cast<long>(rows.size());
}

// The query's rows; with Empty a query of the same columns and no rows (its
// peak is what the process needs before the first row). Writes the record
// size of the data set's layout to RecordSizeFile(Folder).
fs::path RecordSizeFile(const fs::path& Folder) { return Folder / "record-size.txt"; }

long QueryFetch(const fs::path& Folder, bool Empty) {
    long rows = 0;
    try {
        // The database and the query both get form as their owner, and form is released when the
        // try block ends.
        auto form = std::make_unique<rtl::TComponent>(nullptr);
        auto* db = BenchDatabase(form.get(), Folder);
        auto* query = new tarnix::TCTQuery(form.get());
        query->SetName("qBench");
        query->SetDatabase(db);
        // main passes want 0 for the empty run, so this text selects the same columns and no rows.
        query->SQL()->SetText(std::string(kSelect) + (Empty ? " where id < 0" : ""));
        query->Open();
        // RecordCount is read only after FetchAll, so it counts every row of the data set.
        query->FetchAll();
        rows = query->RecordCount();
        // Every call writes the file; main reads it once, after the empty run has written it.
        std::ofstream(RecordSizeFile(Folder)) << query->RecordSize() << "\n";
    } catch (const std::exception& e) {
        // Any std::exception from opening or fetching ends the process with its message.
        Die(std::string("the query failed: ") + e.what());
    }
    return rows;
}

} // namespace

// With "--bare" or "--query", a folder and a row count, the program is a child that fetches once;
// otherwise it drives the runs.
int main(int argc, char** argv) {
    if (argc == 4 && (std::strcmp(argv[1], "--bare") == 0 || std::strcmp(argv[1], "--query") == 0)) {
        const fs::path folder = argv[2];
        // atol gives 0 for a count of 0 or an unreadable one, and 0 selects the empty query.
        const long want = std::atol(argv[3]);
        long rows = std::strcmp(argv[1], "--bare") == 0 ? BareFetch({folder / "server", folder / "SQL.INI"})
                                                        : QueryFetch(folder, want == 0);
        // A child that fetched a different number of rows fails before it writes its peak.
        if (rows != want) Die("fetched " + std::to_string(rows) + " rows, not " + std::to_string(want));
        WriteOwnPeak(folder);
        return 0;
    }
    SizeRun run = ParseSizeRun(argc, argv, "tarnix-bench-dataset-");
    for (long n : run.Sizes) {
        fs::path folder = run.Base / ("rows-" + std::to_string(n));
        // Removing the folder first keeps a table from an earlier run from being filled twice.
        fs::remove_all(folder);
        fs::create_directories(folder);
        BenchServer server = CreateServer(folder);
        WriteComponentIni(folder, server.Directory);
        Fill(server, n);
        // What the query's process holds before its first row.
        const long emptyPeak = SpawnCopy("--query", folder, "0").PeakKb;
        long recordSize = 0;
        // If the file is missing or unreadable, recordSize stays 0.
        std::ifstream(RecordSizeFile(folder)) >> recordSize;
        std::vector<double> bare, query, bareCpu, queryCpu;
        long barePeak = 0, queryPeak = 0;
        // Bare and query alternate within each repeat; times are taken as medians and peaks as the
        // largest seen.
        for (int i = 0; i < run.Repeat; ++i) {
            Measure b = SpawnCopy("--bare", folder, std::to_string(n));
            Measure q = SpawnCopy("--query", folder, std::to_string(n));
            bare.push_back(b.Seconds);
            query.push_back(q.Seconds);
            bareCpu.push_back(b.CpuSeconds);
            queryCpu.push_back(q.CpuSeconds);
            barePeak = std::max(barePeak, b.PeakKb);
            queryPeak = std::max(queryPeak, q.PeakKb);
        }
        const double b = Median(bare), q = Median(query), bc = Median(bareCpu), qc = Median(queryCpu);
        std::printf("%ld rows of (int, varchar(30), money, datetime, float)%s\n", n,
                    run.Repeat > 1 ? (", median of " + std::to_string(run.Repeat) + " runs").c_str() : "");
        std::printf("  %-34s %8.2f s  cpu %6.2f s  peak %7.1f MB\n", "TCTQuery open + fetch all", q, qc,
                    queryPeak / 1024.0);
        std::printf("  %-34s %8.2f s  cpu %6.2f s  peak %7.1f MB\n", "bare ct_fetch loop keeping rows", b, bc,
                    barePeak / 1024.0);
        std::printf("  %-34s %6.2f   (goal: at most 2.5)\n", "cost (TCTQuery / bare)", q / b);
        // For example, queryPeak 200000 KB, emptyPeak 100000 KB and n 1000000 give 102400000 /
        // 1000000 = 102.4 bytes a row.
        const double perRow = (queryPeak - emptyPeak) * 1024.0 / n;
        std::printf("  %-34s %6.1f bytes a row\n", "memory above the bare loop", (queryPeak - barePeak) * 1024.0 / n);
        std::printf("  %-34s %6.1f bytes a row (record size %ld, goal: at most %ld)\n",
                    "memory above the empty query", perRow, recordSize, recordSize + 24);
        std::printf("RESULT bench_dataset rows=%ld runs=%d cost_ratio=%.2f cpu_cost_ratio=%.2f query_s=%.3f "
                    "bare_s=%.3f query_peak_mb=%.1f bare_peak_mb=%.1f empty_peak_mb=%.1f query_bytes_per_row=%.1f "
                    "record_size=%ld\n",
                    n, run.Repeat, q / b, qc / bc, q, b, queryPeak / 1024.0, barePeak / 1024.0, emptyPeak / 1024.0,
                    perRow, recordSize);
        std::fflush(stdout);
        // The folder, with its server and table, is kept only when KeepSizeFolders is set.
        if (!KeepSizeFolders) fs::remove_all(folder);
    }
    // The base folder is removed only when ParseSizeRun made it itself.
    if (run.Owned) fs::remove_all(run.Base);
    return 0;
}
