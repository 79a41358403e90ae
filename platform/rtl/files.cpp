// rtl/files.cpp — file-name helpers and simple file-system queries.
#include <filesystem>
#include <system_error>

#include "rtl/sysutils.h"

namespace fs = std::filesystem;

namespace rtl {

// The separator IncludeTrailingPathDelimiter adds is the platform's own, while the helpers below
// accept either slash when they inspect a name.
const char PathDelim = static_cast<char>(fs::path::preferred_separator);

namespace {
// Backslash, slash and colon all end a directory part on every platform, so
// ExtractFileName("C:name") gives "name".
const std::string DirDelimiters = "\\/:";
}

// LastDelimiter gives a 1-based position, 0 when no separator occurs (the indexing FileName[I - 1]
// relies on this), so a bare name yields an empty path and the result keeps its trailing
// separator.
std::string ExtractFilePath(const std::string& FileName) {
    return Copy(FileName, 1, LastDelimiter(DirDelimiters, FileName));
}

std::string ExtractFileDir(const std::string& FileName) {
    // Example: in "C:\dir\file" the last separator is at 7 and the character at 6 is no separator,
    // so the result is "C:\dir"; in "C:\file" the colon precedes it and "C:\" stays.
    Integer I = LastDelimiter(DirDelimiters, FileName);
    // Keep the separator of a root ("C:\", "/") and after a drive.
    if (I > 1 && (FileName[static_cast<std::size_t>(I - 1)] == '\\' || FileName[static_cast<std::size_t>(I - 1)] == '/') &&
        !IsDelimiter(DirDelimiters, FileName, I - 1))
        --I;
    return Copy(FileName, 1, I);
}

std::string ExtractFileName(const std::string& FileName) {
    return Copy(FileName, LastDelimiter(DirDelimiters, FileName) + 1);
}

std::string ExtractFileExt(const std::string& FileName) {
    // The dot competes with the directory separators, so a dot inside a directory name ("a.b/c")
    // is not taken for an extension; "a.txt" gives ".txt", dot included.
    Integer I = LastDelimiter(".\\/:", FileName);
    if (I > 0 && FileName[static_cast<std::size_t>(I - 1)] == '.') return Copy(FileName, I);
    return {};
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension) {
    Integer I = LastDelimiter(".\\/:", FileName);
    // Without an extension the whole name is kept and Extension appended: "a" with ".bak" gives
    // "a.bak".
    if (I == 0 || FileName[static_cast<std::size_t>(I - 1)] != '.') I = Length(FileName) + 1;
    return Copy(FileName, 1, I - 1) + Extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& S) {
    if (!S.empty() && (S.back() == '\\' || S.back() == '/')) return S;
    return S + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& S) {
    if (!S.empty() && (S.back() == '\\' || S.back() == '/')) return S.substr(0, S.size() - 1);
    return S;
}

std::string ExpandFileName(const std::string& FileName) {
    std::error_code Ec;
    fs::path P = fs::absolute(fs::path(FileName), Ec);
    if (Ec) return FileName;
    return P.lexically_normal().string();
}

bool FileExists(const std::string& FileName) {
    std::error_code Ec;
    return fs::is_regular_file(fs::path(FileName), Ec);
}

bool DirectoryExists(const std::string& Directory) {
    std::error_code Ec;
    return fs::is_directory(fs::path(Directory), Ec);
}

bool ForceDirectories(const std::string& Dir) {
    if (Dir.empty()) return false;
    std::error_code Ec;
    fs::create_directories(fs::path(ExcludeTrailingPathDelimiter(Dir)), Ec);
    // Errors from create_directories are ignored; the answer comes from checking afterwards, so a
    // directory that already existed gives true.
    return DirectoryExists(Dir);
}

bool RemoveFile(const std::string& FileName) {
    std::error_code Ec;
    return fs::remove(fs::path(FileName), Ec) && !Ec;
}

std::string GetCurrentDir() {
    std::error_code Ec;
    return fs::current_path(Ec).string();
}

} // namespace rtl
