// bench/bench_cache.cpp — cached updates at scale: a query data set (TCTQuery)
// with cached updates over every row of a table of (int, varchar(30), money),
// each row edited once (the edits made), then ApplyUpdates in one transaction
// (the edits applied), against the same UPDATE statements sent alone: one
// query with parameters, each row's values set and executed, in one
// transaction. Each runs in a process of its own; the open and fetch of the
// rows is not counted.
//   bench_cache [rows ...] (default: 10000 100000) [--dir folder] [--repeat n]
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
#include "dataset/updatesql.h"
#include "db/fields.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

// Both sides use this one UPDATE text: Cached as the update object's modify statement and
// Statements as the query's own SQL. Statements sets OLD_id itself to the row's id.
constexpr const char* kUpdate = "update d set name = :name, amount = :amount where id = :OLD_id";

// Fills table d once per size with ids 0 to Rows - 1, the range Statements walks, using the digits
// table. Each name is 'customer ' plus the id, and each amount is the id divided by 100 as money.
void Fill(const BenchServer& S, long Rows) {
    CS_CONTEXT* ctx = NewContext(S);
    CS_CONNECTION* con = Connect(ctx, false);
    Exec(con, "create table d (id int not null, name varchar(30) not null, amount money not null)");
    Exec(con, "create unique index d_id on d (id)");
    MakeDigits(con, Rows);
    const std::string id = kDigitsId;
    Exec(con, "insert d select " + id + ", 'customer ' + convert(varchar(12), " + id + "), convert(money, " + id +
                  ") / 100 from " + kDigitsFrom + " where " + id + " < " + std::to_string(Rows));
    Close(ctx, con);
}

// The child writes its two times here and Run reads them back.
fs::path TimesFile(const fs::path& Folder) { return Folder / "times.txt"; }

// The new values of row Id: another name and amount each run.
std::string NewName(long Id) { return "edited " + std::to_string(Id * 7 % 100003); }
// The new values come from the id alone, so both sides write the same data: id 3 gives "edited 21"
// and 0.75. Amounts move in quarters, which a double holds exactly.
double NewAmount(long Id) { return static_cast<double>(Id % 100000) / 4; }

// The data set's side: opens and fetches (not counted), edits every row,
// applies; writes "<make seconds> <apply seconds>" to TimesFile.
long Cached(const fs::path& Folder, long Rows) {
    long edited = 0;
    try {
        // Every component is created with form as its owner. The open and full fetch happen before
        // the clock starts, so they are not counted.
        auto form = std::make_unique<rtl::TComponent>(nullptr);
        auto* db = BenchDatabase(form.get(), Folder);
        auto* update = new tarnix::TCTLibUpdateSQL(form.get());
        update->SetName("uBench");
        update->GetSQL(db::ukModify)->SetText(kUpdate);
        auto* query = new tarnix::TCTQuery(form.get());
        query->SetName("qBench");
        query->SetDatabase(db);
        query->SQL()->SetText("select id, name, amount from d order by id");
        // Turns on cached updates with a live request and the update object. Post keeps each edit
        // in the data set's log, read here through Delta(), and ApplyUpdates sends them through
        // the update object; soUseTransactionOnCache asks for a transaction around that.
        query->SetSQLOptions(tarnix::TSQLOptions{tarnix::soUseTransactionOnCache});
        query->SetRequestLive(true);
        query->SetCachedUpdates(true);
        query->SetUpdateObject(update);
        query->Open();
        query->FetchAll();
        // A count other than Rows means the fetch is not what the timing assumes, so the run
        // stops.
        if (query->RecordCount() != Rows) Die("fetched " + std::to_string(query->RecordCount()) + " rows");
        db::TField* id = query->FieldByName("id");
        db::TField* name = query->FieldByName("name");
        db::TField* amount = query->FieldByName("amount");
        // made - start times the edit loop alone, and applied - made times ApplyUpdates alone.
        const double start = Now();
        for (query->First(); !query->Eof(); query->Next()) {
            const long Id = id->AsInteger();
            query->Edit();
            name->SetAsString(NewName(Id));
            amount->SetAsFloat(NewAmount(Id));
            query->Post();
            ++edited;
        }
        const double made = Now();
        query->ApplyUpdates();
        const double applied = Now();
        // Ends the run if the log still holds entries after ApplyUpdates.
        if (!query->Delta()->IsEmpty()) Die("the log kept entries after ApplyUpdates");
        std::ofstream(TimesFile(Folder)) << made - start << " " << applied - made << "\n";
    } catch (const std::exception& e) {
        Die(std::string("the cached edits failed: ") + e.what());
    }
    return edited;
}

// The statements alone: the same UPDATE with the same values, in one transaction.
long Statements(const fs::path& Folder, long Rows) {
    long sent = 0;
    try {
        auto form = std::make_unique<rtl::TComponent>(nullptr);
        auto* db = BenchDatabase(form.get(), Folder);
        // No data set is opened on this side, so the database is connected by hand. The
        // transaction starts inside the timed span, and the commit is timed too.
        db->SetConnected(true);
        auto* query = new tarnix::TCTQuery(form.get());
        query->SetName("qStatements");
        query->SetDatabase(db);
        query->SQL()->SetText(kUpdate);
        const double start = Now();
        db->StartTransaction();
        for (long Id = 0; Id < Rows; ++Id) {
            query->ParamByName("name")->SetAsString(NewName(Id));
            query->ParamByName("amount")->SetAsFloat(NewAmount(Id));
            query->ParamByName("OLD_id")->SetAsInteger(static_cast<rtl::Integer>(Id));
            query->ExecSQL();
            // Each execution must change exactly one row. That holds while d has every id from 0
            // to Rows - 1.
            if (query->RowsAffected() != 1) Die("row " + std::to_string(Id) + " was not updated");
            ++sent;
        }
        db->Commit();
        // Writes 0.0 in the make slot so Run reads two numbers from either side; the whole time
        // goes in Apply.
        std::ofstream(TimesFile(Folder)) << 0.0 << " " << Now() - start << "\n";
    } catch (const std::exception& e) {
        Die(std::string("the statements failed: ") + e.what());
    }
    return sent;
}

// Both times stay 0 when the times file is missing or unreadable.
struct Times {
    double Make = 0, Apply = 0;
};

// Deletes the times file first so a failed child cannot leave an old result behind. SpawnCopy
// passes Rows in the file slot, so the child gets "<mode> <folder> <rows>", which main's argc == 4
// branch expects. The Measure it returns is not used.
Times Run(const std::string& Mode, const fs::path& Folder, long Rows) {
    fs::remove(TimesFile(Folder));
    SpawnCopy(Mode, Folder, std::to_string(Rows));
    Times t;
    std::ifstream(TimesFile(Folder)) >> t.Make >> t.Apply;
    return t;
}

} // namespace

int main(int argc, char** argv) {
    // Child side: runs one mode, ends through Die unless every row was changed, and leaves its
    // peak memory for the parent.
    if (argc == 4 && (std::strcmp(argv[1], "--cached") == 0 || std::strcmp(argv[1], "--statements") == 0)) {
        const fs::path folder = argv[2];
        const long want = std::atol(argv[3]);
        const long done = std::strcmp(argv[1], "--cached") == 0 ? Cached(folder, want) : Statements(folder, want);
        if (done != want) Die("changed " + std::to_string(done) + " rows, not " + std::to_string(want));
        WriteOwnPeak(folder);
        return 0;
    }
    // Defaults of its own: the quadratic log took half a minute for 10,000 edits.
    std::vector<char*> args(argv, argv + argc);
    bool sized = false;
    // Any argument that is not --dir, --repeat or their value counts as a size. With none, 10000
    // and 100000 are appended so ParseSizeRun does not use its own larger defaults. The arrays are
    // static char because args holds non-const pointers.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0 || std::strcmp(argv[i], "--repeat") == 0) ++i;
        else sized = true;
    }
    static char small[] = "10000", large[] = "100000";
    if (!sized) {
        args.push_back(small);
        args.push_back(large);
    }
    SizeRun run = ParseSizeRun(static_cast<int>(args.size()), args.data(), "tarnix-bench-cache-");
    for (long n : run.Sizes) {
        fs::path folder = run.Base / ("rows-" + std::to_string(n));
        fs::remove_all(folder);
        fs::create_directories(folder);
        BenchServer server = CreateServer(folder);
        WriteComponentIni(folder, server.Directory);
        Fill(server, n);
        std::vector<double> make, apply, both, alone, ratio;
        for (int i = 0; i < run.Repeat; ++i) {
            // Each repeat runs the statements first, then the cached side, against the same table.
            // The ratio is taken per repeat and its median printed: 1.2 s cached against 0.8 s
            // alone is 1.5.
            const Times s = Run("--statements", folder, n);
            const Times c = Run("--cached", folder, n);
            make.push_back(c.Make);
            apply.push_back(c.Apply);
            both.push_back(c.Make + c.Apply);
            alone.push_back(s.Apply);
            ratio.push_back((c.Make + c.Apply) / s.Apply);
        }
        std::printf("%ld cached edits of (int, varchar(30), money)%s\n", n,
                    run.Repeat > 1 ? (", median of " + std::to_string(run.Repeat) + " runs").c_str() : "");
        std::printf("  %-40s %8.2f s\n", "edits made (Edit, two values, Post)", Median(make));
        std::printf("  %-40s %8.2f s\n", "edits applied (ApplyUpdates)", Median(apply));
        std::printf("  %-40s %8.2f s\n", "the same UPDATEs sent alone", Median(alone));
        std::printf("  %-40s %8.2f   (goal: at most 1.5)\n", "made + applied / statements alone", Median(ratio));
        std::printf("RESULT bench_cache rows=%ld runs=%d ratio=%.2f make_s=%.3f apply_s=%.3f statements_s=%.3f\n", n,
                    run.Repeat, Median(ratio), Median(make), Median(apply), Median(alone));
        std::fflush(stdout);
        if (!KeepSizeFolders) fs::remove_all(folder);
    }
    if (run.Owned) fs::remove_all(run.Base);
    return 0;
}
