// bench/win/bench_app_copy.cpp — the main window's File to Server copy against the
// file bulk copy component alone, under Wine (windows build only).
//
// Both copy the same character data file In (batches of 10,000) into the same
// table and Out again; the component alone runs with the window's options
// (boProcessMessages) and no events, the window through its Start action with
// its log and, in a second round, its row count shown. Prints rows/s of each
// and the window's share of the component's speed.
//   bench_app_copy [rows]        (default 200000)
#include "ui/win/winapi.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/filepage.h"
#include "app/mainform.h"
#include "core/execquery.h"
#include "openclient/directory.h"
#include "server/server.h"
#include "ui/services.h"

using namespace tarnix;
namespace fs = std::filesystem;

namespace {

// Runs Body once and returns its wall time in seconds, read on the steady clock so a change of the
// system clock during a run cannot skew it.
double Seconds(const std::function<void()>& Body) {
    const auto Start = std::chrono::steady_clock::now();
    Body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Runs one statement through a short-lived exec query on Db; used to create table t and to empty
// it before each In run.
void Sql(TCTLibDatabase* Db, const std::string& Text) {
    auto* Q = new TCTLibExecQuery(Db);
    Q->SetDatabase(Db);
    Q->SQL()->SetText(Text);
    Q->ExecSQL();
    delete Q;
}

// Prints rows per second for the component alone and for the window, then Alone / Window, the
// window's speed as a share of the component's; e.g. 2.0 s alone and 2.5 s in the window gives
// 0.80.
void Report(const char* What, long Rows, double Alone, double Window) {
    std::printf("%-34s %10.0f rows/s %10.0f rows/s   %5.2f\n", What, Rows / Alone, Rows / Window, Alone / Window);
}

} // namespace

int main(int argc, char** argv) {
    // Without an argument 200000 rows are copied; atol turns a non-numeric argument into 0.
    const long Rows = argc > 1 ? std::atol(argv[1]) : 200000;
    // The process id keeps two runs from sharing a folder; anything left from an earlier run with
    // the same id is removed first.
    const fs::path Folder = fs::temp_directory_path() / ("tarnix-bench-app-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(Folder);
    fs::create_directories(Folder / "INI");
    std::string Error;
    if (!srv::Server::Create((Folder / "server").string(), "DSQUERY", Error) ||
        !oc::WriteLocalServer((Folder / "INI" / "SQL.INI").string(), "DSQUERY", (Folder / "server").string(), Error)) {
        std::fprintf(stderr, "no server: %s\n", Error.c_str());
        return 1;
    }
    // Set before the window is created, so its connection finds DSQUERY through INI/SQL.INI in
    // this folder.
    _putenv_s("SYBASE", Folder.string().c_str());
    const std::string Data = (Folder / "data.bcp").string();
    {
        std::ofstream Out(Data, std::ios::binary);
        // Four tab-separated fields ending in CR LF, one per column of t; e.g. row 1234 is "1234,
        // customer 1234, 234.25, Seattle" with tabs between.
        for (long I = 1; I <= Rows; ++I)
            Out << I << "\tcustomer " << I << "\t" << (I % 1000) << ".25\tSeattle\r\n";
    }
    ui::Application->Initialize();
    // Answers every message box with OK and echoes its text to stderr, so a dialog never halts a
    // timed run.
    ui::SetMessageBoxHook([](const ui::TMessageBoxRecord& R) {
        std::fprintf(stderr, "box: %s\n", R.Text.c_str());
        return ui::IDOK_;
    });

    std::unique_ptr<TMainForm> Form(new TMainForm(nullptr));
    Form->Show();
    TCTLibDatabase* Db = Form->Page<TFilePage>().db;
    // The window's own database is connected here, and the component alone is given the same one,
    // so both copy over one connection.
    Db->Connect();
    // Logged in without the dialog: Start as after Connect.
    Form->Page<TFilePage>().a_files_start->SetEnabled(true);
    Sql(Db, "create table t (id int not null, name varchar(40) null, amount money null, city varchar(30) null)");

    // Each In run starts from an empty table, so each of them loads exactly Rows rows.
    const auto Truncate = [&] { Sql(Db, "truncate table t"); };
    // Owned by the form, so it is destroyed with it at Form.reset().
    auto* Alone = new TCTLibBulk(Form.get());
    Alone->SetDatabase(Db);
    // The window's options, with no events attached; errors go to alone.err instead of raising,
    // and the first lines of that file are printed at the end.
    Alone->SetOptions({boProcessMessages});
    Alone->SetRaiseException(false);
    Alone->SetBatchSize(10000);
    Alone->SetTableName("t");
    Alone->SetErrorFile((Folder / "alone.err").string());
    const auto RunAlone = [&](TBulkDirection Dir, const std::string& File) {
        Alone->SetDirection(Dir);
        Alone->SetDataFile(File);
        return Seconds([&] { Alone->Execute(); });
    };

    Form->e_errorfile->SetText((Folder / "window.err").string());
    Form->Page<TFilePage>().e_tablename->SetText("t");
    Form->e_batchsize->SetAsInteger(10000);
    // Direction is the combo's item index, 0 for In and 1 for Out as used below; the row count
    // radio is checked on every run, and ShowCount decides whether that count is shown.
    const auto RunWindow = [&](int Direction, const std::string& File, bool ShowCount) {
        Form->Page<TFilePage>().cmb_direction->SetItemIndex(Direction);
        Form->Page<TFilePage>().e_datafile->SetText(File);
        Form->chk_file_showcount->SetChecked(ShowCount);
        Form->rb_file_rowcount->SetChecked(true);
        // Timed through the Start action as a click would run it, so the window's log and count
        // display are part of the measured time.
        return Seconds([&] { Form->Page<TFilePage>().a_files_start->Execute(); });
    };

    std::printf("%ld rows                           component alone       window   share\n", Rows);
    Truncate();
    const double AloneIn = RunAlone(bdIn, Data);
    Truncate();
    const double WindowIn = RunWindow(0, Data, false);
    Report("In", Rows, AloneIn, WindowIn);
    Truncate();
    const double WindowInCount = RunWindow(0, Data, true);
    Report("In, count shown on each row", Rows, AloneIn, WindowInCount);

    // Out runs need no truncate: they read the rows the last In run loaded.
    const double AloneOut = RunAlone(bdOut, (Folder / "alone.out").string());
    const double WindowOut = RunWindow(1, (Folder / "window.out").string(), false);
    Report("Out", Rows, AloneOut, WindowOut);
    const double WindowOutCount = RunWindow(1, (Folder / "window.out").string(), true);
    Report("Out, count shown on each row", Rows, AloneOut, WindowOutCount);
    std::printf("rows copied: component %d, window %d\n", Alone->RowsCopied(), Form->Page<TFilePage>().bulk_file->RowsCopied());
    {
        std::ifstream Errors(Folder / "alone.err");
        std::string Line;
        for (int I = 0; I < 3 && std::getline(Errors, Line); ++I) std::printf("error file: %s\n", Line.c_str());
    }

    // The form, its connection and the component go before the folder is removed; errors from
    // removal are discarded through the error_code overload.
    Form.reset();
    std::error_code Ignored;
    fs::remove_all(Folder, Ignored);
    return 0;
}
