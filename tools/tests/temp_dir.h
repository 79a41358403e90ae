// tools/tests/temp_dir.h — a temporary folder for one test, removed after it.
#pragma once
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tools::testing {

class TempDir {
public:
    // The name joins steady_clock ticks with a counter shared by every TempDir in the process, so
    // two folders made at the same tick still differ.
    TempDir() {
        static int counter = 0;
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        FPath = std::filesystem::temp_directory_path() /
                ("tarnix-tools-" + std::to_string(stamp) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(FPath);
    }
    // The error_code overload keeps the destructor from throwing when removal fails; the folder is
    // then left behind.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    // Copying is forbidden: each copy would remove the same folder when destroyed.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }

private:
    std::filesystem::path FPath;
};

// Binary mode keeps CR LF exactly as written; callers normalise line ends themselves.
inline std::string ReadFile(const std::string& Path) {
    std::ifstream in(std::filesystem::path(Path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& Path, const std::string& Text) {
    std::ofstream out(std::filesystem::path(Path), std::ios::binary | std::ios::trunc);
    out << Text;
}

// Replaces every occurrence of Key in Text with Value.
inline std::string Substitute(std::string Text, const std::string& Key, const std::string& Value) {
    // The search resumes after the inserted Value, so a Value containing Key is not replaced
    // again: Substitute("a", "a", "aa") gives "aa".
    for (size_t at = Text.find(Key); at != std::string::npos; at = Text.find(Key, at + Value.size()))
        Text.replace(at, Key.size(), Value);
    return Text;
}

} // namespace tools::testing
