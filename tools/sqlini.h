// tools/sqlini.h — the server directory file (SQL.INI): sections named by
// server, each with a "query=<protocol>,<address>" line; "local" entries
// point at an embedded server's directory.
#pragma once
#include <string>
#include <vector>

namespace tools {

// One server entry of the file.
struct ServerEntry {
    std::string Name;       // section name
    std::string Protocol;   // "local", "tcp", ...; empty when there is no query line
    std::string Address;    // for "local": the server directory
};

// The default file: %SYBASE%\INI\SQL.INI; empty when SYBASE is not set.
std::string DefaultIniFile();

// Reads the entries of File in order. A missing file gives no entries and
// false with Error set.
bool ReadServerEntries(const std::string& File, std::vector<ServerEntry>& Entries, std::string& Error);

// Finds the server Name (section names compare without regard to case, as
// Windows reads INI files). False with Error when the file, the entry or its
// query line is missing.
bool FindServerEntry(const std::string& File, const std::string& Name, ServerEntry& Entry, std::string& Error);

// Adds or replaces the server Name's entry with "query=local,<Directory>",
// keeping every other line of the file. Creates the file (and its folder)
// when missing.
bool SetLocalServerEntry(const std::string& File, const std::string& Name, const std::string& Directory,
                         std::string& Error);

// Removes the section of server Name (with all its lines). False with Error
// when the file cannot be read or written; true when there was no such entry.
bool RemoveServerEntry(const std::string& File, const std::string& Name, std::string& Error);

} // namespace tools
