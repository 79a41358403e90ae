// A temporary Open Client set-up for the core's tests: a folder that SYBASE
// points at, with INI/SQL.INI naming the servers a test asks for. Removed,
// and SYBASE restored, at the end.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tarnix::testing {

inline void SetEnv(const char* Name, const std::string& Value) {
#ifdef _WIN32
    _putenv_s(Name, Value.c_str());
#else
    setenv(Name, Value.c_str(), 1);
#endif
}

inline void UnsetEnv(const char* Name) {
#ifdef _WIN32
    _putenv_s(Name, "");
#else
    unsetenv(Name);
#endif
}

// Sets an environment variable for its own lifetime; the old value, or its
// absence, comes back at the end.
class ScopedEnv {
public:
    ScopedEnv(const char* Name, const std::string& Value) : FName(Name) {
        if (const char* Old = std::getenv(Name)) FOld = Old;
        SetEnv(Name, Value);
    }
    ~ScopedEnv() {
        if (FOld) SetEnv(FName.c_str(), *FOld);
        else UnsetEnv(FName.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};

class ServerDirectory {
public:
    ServerDirectory() {
        static int Serial = 0;
        Root = std::filesystem::temp_directory_path() /
               ("tarnix_core_" + std::to_string(std::rand()) + "_" + std::to_string(++Serial));
        std::filesystem::create_directories(Root / "INI");
        Sybase.emplace("SYBASE", Root.string());
    }
    ~ServerDirectory() {
        Sybase.reset();
        std::error_code Ignored;
        std::filesystem::remove_all(Root, Ignored);
    }
    ServerDirectory(const ServerDirectory&) = delete;
    ServerDirectory& operator=(const ServerDirectory&) = delete;

    // Writes INI/SQL.INI with one section per name (embedded servers in
    // folders of their own name below Root).
    void WriteServers(const std::vector<std::string>& Names) const {
        std::ofstream Out(IniFile(), std::ios::binary | std::ios::trunc);
        for (const auto& Name : Names) {
            Out << "[" << Name << "]\r\n";
            Out << "query=local," << (Root / Name).string() << "\r\n\r\n";
        }
    }
    std::string IniFile() const { return (Root / "INI" / "SQL.INI").string(); }

    std::filesystem::path Root;
    std::optional<ScopedEnv> Sybase;
};

} // namespace tarnix::testing
