// openclient/directory.h — the server directory file (SQL.INI): sections
// named by server, each with a "query=<protocol>,<address>" line. The
// protocol "local" names an embedded server's directory.
#pragma once
#include <string>
#include <vector>

namespace oc {

struct ServerEntry {
    std::string Name;        // the section's name
    std::string Protocol;    // "local", "TCP", "NLWNSCK", ...
    std::string Address;     // local: the server directory (made absolute); else host,port
};

// %SYBASE%\INI\SQL.INI, or \INI\SQL.INI when SYBASE is unset.
std::string DefaultDirectoryFile();

// A path as this machine's file system takes it: on the native build "\"
// becomes "/", and a name that differs only in letter case from an
// existing file or folder is found.
std::string LocalPath(const std::string& Path);

// Reads the entries in file order. False with Error when the file cannot be
// read; an empty file gives no entries.
bool ReadDirectoryFile(const std::string& Path, std::vector<ServerEntry>& Entries, std::string& Error);

// Adds or replaces the section of Name with "query=local,<Directory>",
// creating the file (and its folder) when missing.
bool WriteLocalServer(const std::string& Path, const std::string& Name, const std::string& Directory,
                      std::string& Error);

} // namespace oc
