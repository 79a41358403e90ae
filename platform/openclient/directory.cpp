// openclient/directory.cpp — reading and writing the server directory file.
#include "openclient/directory.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "openclient/handles.h"

namespace fs = std::filesystem;

namespace oc {

// Reads and rewrites the server directory file. ReadDirectoryFile turns each bracketed section
// into a ServerEntry, taking the protocol and address from its first query line, or from a master
// line when there is none, and makes a local address absolute against the file's folder.
// WriteLocalServer rewrites the whole file without Name's old section and appends a new local one.
// Both pass the path through LocalPath first, and DefaultDirectoryFile builds the default path
// from the SYBASE environment variable.
std::string DefaultDirectoryFile()
{
    const char* Root = std::getenv("SYBASE");
    return std::string(Root ? Root : "") + "\\INI\\SQL.INI";
}

bool ReadDirectoryFile(const std::string& Path, std::vector<ServerEntry>& Entries, std::string& Error)
{
    Entries.clear();
    const std::string File = LocalPath(Path);
    std::ifstream In(File, std::ios::binary);
    if (!In) {
        Error = "The server directory file '" + Path + "' cannot be opened.";
        return false;
    }
    std::error_code Ec;
    // When absolute fails, Folder is empty, so a relative local address stays relative.
    const fs::path Folder = fs::absolute(fs::path(File), Ec).parent_path();
    std::string Line;
    ServerEntry* Current = nullptr;
    bool HaveQuery = false;
    while (std::getline(In, Line)) {
        Line = TrimText(Line);
        if (Line.empty() || Line[0] == ';' || Line[0] == '#') continue;
        if (Line.front() == '[') {
            const size_t Close = Line.find(']');
            // A header without ']' takes the rest of the line as its name, so "[ DEV ]" gives
            // "DEV". Duplicate names give separate entries.
            Entries.push_back(ServerEntry{TrimText(Line.substr(1, Close == std::string::npos ? std::string::npos : Close - 1)),
                                          "", ""});
            Current = &Entries.back();
            HaveQuery = false;
            continue;
        }
        const size_t Eq = Line.find('=');
        // Key lines before the first header, or without '=', are ignored.
        if (!Current || Eq == std::string::npos) continue;
        const std::string Key = TrimText(Line.substr(0, Eq));
        const std::string Value = TrimText(Line.substr(Eq + 1));
        // The first query line decides; a master line stands in when there is none.
        const bool Query = SameText(Key, "query") || SameText(Key, "win3_query");
        if (!(Query || SameText(Key, "master")) || HaveQuery) continue;
        // With master=TCP,a then query=TCP,b then query=TCP,c, the master sets a, b replaces it,
        // and HaveQuery then blocks c.
        if (!Query && !Current->Protocol.empty()) continue;
        HaveQuery = Query;
        const size_t Comma = Value.find(',');
        Current->Protocol = TrimText(Value.substr(0, Comma));
        // A value without a comma, such as "local", leaves the address empty.
        Current->Address = Comma == std::string::npos ? "" : TrimText(Value.substr(Comma + 1));
        if (SameText(Current->Protocol, "local") && !Current->Address.empty()) {
            fs::path Dir(LocalPath(Current->Address));
            if (Dir.is_relative()) Dir = Folder / Dir;
            // In a file in /srv/ini, "local,../data" becomes /srv/data.
            Current->Address = Dir.lexically_normal().string();
        }
    }
    return true;
}

bool WriteLocalServer(const std::string& Path, const std::string& Name, const std::string& Directory,
                      std::string& Error)
{
    const std::string File = LocalPath(Path);
    std::vector<std::string> Lines;
    {
        std::ifstream In(File, std::ios::binary);
        std::string Line;
        // A missing file reads as no lines, so the file is created with only the new section.
        while (In && std::getline(In, Line)) {
            // The CR of a CRLF line is stripped so that each line is written back with exactly one
            // "\r\n".
            if (!Line.empty() && Line.back() == '\r') Line.pop_back();
            Lines.push_back(Line);
        }
    }
    // Drop the old section of Name.
    std::vector<std::string> Out;
    bool Skip = false;
    for (const std::string& L : Lines) {
        const std::string T = TrimText(L);
        if (!T.empty() && T.front() == '[') {
            const size_t Close = T.find(']');
            // Skip holds until the next header, so every section named Name, in any letter case,
            // is dropped with all its lines.
            Skip = SameText(TrimText(T.substr(1, Close == std::string::npos ? std::string::npos : Close - 1)), Name);
        }
        if (!Skip) Out.push_back(L);
    }
    while (!Out.empty() && TrimText(Out.back()).empty()) Out.pop_back();
    if (!Out.empty()) Out.push_back("");
    Out.push_back("[" + Name + "]");
    Out.push_back("query=local," + Directory);
    std::error_code Ec;
    const fs::path Parent = fs::path(File).parent_path();
    // A failure here is only recorded in Ec; opening the file below then reports it.
    if (!Parent.empty()) fs::create_directories(Parent, Ec);
    std::ofstream O(File, std::ios::binary | std::ios::trunc);
    if (!O) {
        Error = "The server directory file '" + Path + "' cannot be written.";
        return false;
    }
    for (const std::string& L : Out) O << L << "\r\n";
    O.close();
    // close flushes the stream, so this second check catches a write that failed.
    if (!O) {
        Error = "The server directory file '" + Path + "' cannot be written.";
        return false;
    }
    return true;
}

} // namespace oc
