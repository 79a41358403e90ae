// bench/bench_tarnix_bulk.cpp — the file bulk copy component (TCTLibBulk) In
// (batches of 10,000) and Out of the five-column table, with its events
// attached but empty, against the sqlite3 shell's ".import" into the same
// schema and ".mode tabs" export of the same file, in the same run. Each
// copy runs in a process of its own, so its peak memory is its own.
//   bench_tarnix_bulk [rows ...] (default: 100000 1000000) [--dir folder] [--repeat n]
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "bench/bench_common.h"
#include "bench/bench_component.h"
#include "bulk/filebulk.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr long kBatchRows = 10000;

// The child's side: "--in <folder> <file>" or "--out <folder> <file>". The
// component reaches the server the way the program does: SYBASE names a
// folder whose INI/SQL.INI lists the server BENCH.
int Child(const std::string& Mode, const fs::path& Folder, const fs::path& File) {
    long rows = 0;
    try {
        auto form = std::make_unique<rtl::TComponent>(nullptr);
        auto* db = BenchDatabase(form.get(), Folder);
        auto props = db->ConProps();
        props.Include(tarnix::cpBulk_Login);
        db->SetConProps(props);

        auto* bulk = new tarnix::TCTLibBulk(form.get());
        bulk->SetName("bulkBench");
        bulk->SetDatabase(db);
        bulk->SetTableName("t");
        bulk->SetDataFile(File.string());
        bulk->SetErrorFile((Folder / (Mode == "--in" ? "in.err" : "out.err")).string());
        bulk->SetDirection(Mode == "--in" ? tarnix::bdIn : tarnix::bdOut);
        bulk->SetFormat(tarnix::bcCharacter);
        bulk->SetBatchSize(kBatchRows);
        // Attached but empty: what calling the events costs.
        auto none = [](rtl::TObject*) {};
        bulk->BeforeCopy = none;
        bulk->AfterCopy = none;
        bulk->BeforeRow = none;
        bulk->AfterRow = none;
        bulk->OnBatch = none;
        bulk->Execute();
        rows = bulk->RowsCopied();
    } catch (const std::exception& e) {
        Die(std::string("the copy failed: ") + e.what());
    }
    if (rows <= 0) Die("the copy moved no rows");
    WriteOwnPeak(Folder);
    return 0;
}

// Rows of table t, counted on a connection of its own.
long CountRows(const fs::path& Folder) {
    BenchServer s{Folder / "server", Folder / "SQL.INI"};
    CS_CONTEXT* ctx = NewContext(s);
    CS_CONNECTION* con = Connect(ctx, false);
    CS_COMMAND* cmd = nullptr;
    Check(ct_cmd_alloc(con, &cmd), "ct_cmd_alloc");
    const char sql[] = "select count(*) from t";
    Check(ct_command(cmd, CS_LANG_CMD, sql, CS_NULLTERM, CS_UNUSED), "ct_command");
    Check(ct_send(cmd), "ct_send");
    CS_INT type, count = -1, got = 0;
    while (ct_results(cmd, &type) == CS_SUCCEED) {
        if (type != CS_ROW_RESULT) continue;
        CS_DATAFMT f{};
        f.datatype = CS_INT_TYPE;
        f.maxlength = sizeof count;
        f.count = 1;
        Check(ct_bind(cmd, 1, &f, &count, nullptr, nullptr), "ct_bind");
        while (ct_fetch(cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &got) == CS_SUCCEED) {}
    }
    ct_cmd_drop(cmd);
    Close(ctx, con);
    return count;
}

BulkResult RunSize(const fs::path& Base, long Rows, bool Shell) {
    BulkResult r;
    r.Rows = Rows;
    r.Shell = Shell;
    SizeFolder size = PrepareSize(Base, Rows);
    const fs::path &folder = size.Folder, &data = size.Data, &ours = size.Ours;
    WriteComponentIni(folder, size.Server.Directory);   // the folder SYBASE names for the component
    r.OurIn = SpawnCopy("--in", folder, data);
    r.CountIn = CountRows(folder);
    r.OurOut = SpawnCopy("--out", folder, ours);
    r.SameOut = SameFile(data, ours);
    if (!r.SameOut) {
        std::ifstream a(data, std::ios::binary), b(ours, std::ios::binary);
        std::string x, y;
        std::getline(a, x);
        std::getline(b, y);
        std::fprintf(stderr, "first line in : %s\nfirst line out: %s\nsizes %ju / %ju bytes\n", x.c_str(), y.c_str(),
                     static_cast<uintmax_t>(fs::file_size(data)), static_cast<uintmax_t>(fs::file_size(ours)));
    }
    RunAnchors(size, r);
    if (!KeepSizeFolders) fs::remove_all(folder);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    return BulkBenchMain(argc, argv, {"bench_tarnix_bulk", "tarnix-bench-tarnix-bulk-", "TCTLibBulk", {"0.85", "0.9", "0.8"}, Child, RunSize});
}
