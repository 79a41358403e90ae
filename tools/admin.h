// tools/admin.h — the server administration command (srvadmin): creates
// embedded server directories and enters them in the server directory file,
// creates and drops databases, adds and drops logins.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace tools {

// Runs one administration command. Args are the command line without the
// program name; Out gets what the command reports, Err its errors and the
// usage. Returns the process exit code (0 success, 1 failure, 2 bad usage).
int RunAdmin(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

// The usage text.
const char* AdminUsage();

} // namespace tools
