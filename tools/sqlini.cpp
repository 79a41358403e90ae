// tools/sqlini.cpp — reading and updating the server directory file.
#include "tools/sqlini.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace tools {

namespace {

// An all-blank string gives an empty one; the unsigned char cast keeps isspace defined for bytes
// above 127.
std::string Trim(const std::string& S) {
    size_t b = 0, e = S.size();
    while (b < e && std::isspace(static_cast<unsigned char>(S[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(S[e - 1]))) --e;
    return S.substr(b, e - b);
}

// Compares byte by byte without regard to ASCII case, so "Query" equals "QUERY"; strings of
// different lengths never match.
bool SameText(const std::string& A, const std::string& B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Lines of the file without their line ends (CR LF or LF).
bool ReadLines(const std::string& File, std::vector<std::string>& Lines, std::string& Error) {
    // Binary mode keeps the CR of a CR LF end in the text on every platform, so the loop strips it
    // the same way everywhere.
    std::ifstream in(fs::path(File), std::ios::binary);
    if (!in) {
        Error = "Cannot open the server directory file '" + File + "'";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Lines.push_back(line);
    }
    return true;
}

bool WriteLines(const std::string& File, const std::vector<std::string>& Lines, std::string& Error) {
    std::error_code ec;
    fs::path path(File);
    // An error creating the folder only lands in ec; it then surfaces as the stream failure
    // checked below.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    // Text mode: CR LF on Windows, where the file is read by Windows programs.
    std::ofstream out(path, std::ios::trunc);
    for (const auto& l : Lines) out << l << '\n';
    // Flushing first makes a failed open or write show in the stream state before the check.
    out.flush();
    if (!out) {
        Error = "Cannot write the server directory file '" + File + "'";
        return false;
    }
    return true;
}

// "[name]" → name; empty when the line is not a section header.
std::string SectionName(const std::string& Line) {
    std::string t = Trim(Line);
    // "[ Sales ]" gives "Sales"; "[]" gives an empty name, which callers treat the same as a line
    // that is no header.
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return {};
    return Trim(t.substr(1, t.size() - 2));
}

bool IsQueryLine(const std::string& Line, std::string& Value) {
    std::string t = Trim(Line);
    size_t eq = t.find('=');
    // The key left of the first '=' must be "query" in any case and spacing; " Query = tcp, host
    // 5000 " yields Value "tcp, host 5000".
    if (eq == std::string::npos || !SameText(Trim(t.substr(0, eq)), "query")) return false;
    Value = Trim(t.substr(eq + 1));
    return true;
}

} // namespace

std::string DefaultIniFile() {
    // An unset or empty SYBASE gives an empty path, which callers must treat as no default file.
    const char* sybase = std::getenv("SYBASE");
    if (!sybase || !*sybase) return {};
    return (fs::path(sybase) / "INI" / "SQL.INI").string();
}

bool ReadServerEntries(const std::string& File, std::vector<ServerEntry>& Entries, std::string& Error) {
    std::vector<std::string> lines;
    if (!ReadLines(File, lines, Error)) return false;
    for (const auto& line : lines) {
        std::string name = SectionName(line);
        if (!name.empty()) {
            // Each header opens an entry with no protocol yet; lines before the first header are
            // skipped because Entries is still empty then.
            Entries.push_back(ServerEntry{name, {}, {}});
            continue;
        }
        std::string value;
        // The first query line of a section names the server's address.
        if (!Entries.empty() && Entries.back().Protocol.empty() && IsQueryLine(line, value)) {
            // "local,C:\srv" gives Protocol "local" and Address "C:\srv"; without a comma the
            // whole value is the protocol and the address is empty. Once Protocol is non-empty,
            // later query lines of the section are ignored.
            size_t comma = value.find(',');
            Entries.back().Protocol = Trim(value.substr(0, comma));
            Entries.back().Address = comma == std::string::npos ? std::string() : Trim(value.substr(comma + 1));
        }
    }
    return true;
}

bool FindServerEntry(const std::string& File, const std::string& Name, ServerEntry& Entry, std::string& Error) {
    std::vector<ServerEntry> entries;
    if (!ReadServerEntries(File, entries, Error)) return false;
    for (const auto& e : entries) {
        // The first section whose name matches wins, even when it has no query line and a later
        // one with the same name does.
        if (!SameText(e.Name, Name)) continue;
        if (e.Protocol.empty()) {
            Error = "Server '" + Name + "' has no query line in '" + File + "'";
            return false;
        }
        Entry = e;
        return true;
    }
    Error = "Server '" + Name + "' is not in the server directory file '" + File + "'";
    return false;
}

bool SetLocalServerEntry(const std::string& File, const std::string& Name, const std::string& Directory,
                         std::string& Error) {
    std::vector<std::string> lines;
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, starts from no lines and is
    // created by the write; an existing unreadable file stops here.
    if (fs::exists(fs::path(File), ec) && !ReadLines(File, lines, Error)) return false;
    const std::string query = "query=local," + Directory;

    // start equal to lines.size() means the section was not found.
    size_t start = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (SameText(SectionName(lines[i]), Name)) {
            start = i;
            break;
        }
    if (start == lines.size()) {
        // A blank line separates the new section from a non-blank last line.
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
        lines.push_back("[" + Name + "]");
        lines.push_back(query);
        return WriteLines(File, lines, Error);
    }
    // The section runs until the next header or the end of the file.
    size_t end = start + 1;
    while (end < lines.size() && SectionName(lines[end]).empty()) ++end;
    std::string value;
    bool replaced = false;
    // The first query line is overwritten in place; each later one is erased, with i stepped back
    // and end reduced so the next line is not skipped and the loop stays inside the section.
    for (size_t i = start + 1; i < end; ++i)
        if (IsQueryLine(lines[i], value)) {
            if (!replaced) lines[i] = query;
            else lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i--)), --end;
            replaced = true;
        }
    // With no query line, one is inserted right after the header.
    if (!replaced) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(start + 1), query);
    return WriteLines(File, lines, Error);
}

bool RemoveServerEntry(const std::string& File, const std::string& Name, std::string& Error) {
    std::vector<std::string> lines;
    if (!ReadLines(File, lines, Error)) return false;
    size_t start = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (SameText(SectionName(lines[i]), Name)) {
            start = i;
            break;
        }
    // A missing section counts as success and leaves the file unwritten.
    if (start == lines.size()) return true;
    size_t end = start + 1;
    while (end < lines.size() && SectionName(lines[end]).empty()) ++end;
    // Erases the header and every line up to the next header, comments and blank lines included.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(start), lines.begin() + static_cast<std::ptrdiff_t>(end));
    return WriteLines(File, lines, Error);
}

} // namespace tools
