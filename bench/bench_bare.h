// bench/bench_bare.h — the bare SQLite programs the bulk copies are
// measured against (see bench_bare.cpp).
#pragma once
#include <filesystem>

namespace bench {

// Loads the data file into table t of a new SQLite database Db, committing
// every BatchRows rows. Returns the rows loaded.
long BareIn(const std::filesystem::path& Db, const std::filesystem::path& File, long BatchRows);
// Writes table t of Db to File in the data file's format. Returns the rows.
long BareOut(const std::filesystem::path& Db, const std::filesystem::path& File);

} // namespace bench
