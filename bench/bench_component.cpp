// bench/bench_component.cpp — see bench_component.h.
#include "bench/bench_component.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include "bench/bench_common.h"
#include "core/msghandler.h"
#include "openclient/directory.h"
#include "ui/services.h"

namespace bench {

void WriteComponentIni(const std::filesystem::path& Folder, const std::filesystem::path& ServerDirectory) {
    std::string error;
    // WriteLocalServer reports its failure through error, which Die prints before ending the
    // process with status 1.
    if (!oc::WriteLocalServer((Folder / "INI" / "SQL.INI").string(), "BENCH", ServerDirectory.string(), error))
        Die(error);
}

tarnix::TCTLibDatabase* BenchDatabase(rtl::TComponent* Owner, const std::filesystem::path& Folder) {
    // The final 1 replaces any SYBASE already set, so the child reads the SQL.INI that
    // WriteComponentIni wrote under Folder.
    setenv("SYBASE", Folder.c_str(), 1);
    // Each message box is printed and answered with OK at once, so no copy waits on a dialog.
    ui::SetMessageBoxHook([](const ui::TMessageBoxRecord& R) {
        std::fprintf(stderr, "bench: message box: %s\n", R.Text.c_str());
        return ui::IDOK_;
    });
    tarnix::SetMessageWindowHook([](const tarnix::TMessageWindowRecord&) {});
    auto* db = new tarnix::TCTLibDatabase(Owner);
    db->SetName("dbBench");
    db->SetServerName("BENCH");
    db->SetUserName("sa");
    // Without a login prompt, the connection goes straight to sa with no dialog.
    db->SetLoginPrompt(false);
    db->SetDbName("bench");
    return db;
}

} // namespace bench
