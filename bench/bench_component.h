// bench/bench_component.h — what the benchmarks of our components share: the
// database component a child process reaches the server BENCH with.
#pragma once
#include <filesystem>
#include "core/database.h"

namespace bench {

// Writes Folder/INI/SQL.INI naming the server BENCH in ServerDirectory, so
// that a child given Folder finds it the way the program does.
void WriteComponentIni(const std::filesystem::path& Folder, const std::filesystem::path& ServerDirectory);

// The child's side: SYBASE names Folder, message boxes are printed to
// stderr and the message window is kept quiet. Returns a database component
// owned by Owner, set to log in as sa to the database "bench" of BENCH.
tarnix::TCTLibDatabase* BenchDatabase(rtl::TComponent* Owner, const std::filesystem::path& Folder);

} // namespace bench
