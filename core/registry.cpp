// core/registry.cpp — the process-wide lists of connections and of the
// components that follow a connection's rename.
#include <algorithm>
#include <mutex>

#include "core/base.h"
#include "core/database.h"

namespace tarnix {

namespace {

// One process-wide lock over the global component lists.
std::mutex& ListLock() {
    // A function-local static is built on first use, so the lock and the two lists below exist
    // before any component registers, whatever order static objects start in.
    static std::mutex Lock;
    return Lock;
}

std::vector<TCTLibDatabase*>& Databases() {
    static std::vector<TCTLibDatabase*> List;
    return List;
}

std::vector<TCTLibBase*>& BaseComponents() {
    static std::vector<TCTLibBase*> List;
    return List;
}

} // namespace

// Hands out the live list itself; it changes as connections register and unregister.
const std::vector<TCTLibDatabase*>& DatabaseList() { return Databases(); }

const std::vector<TCTLibBase*>& BaseComponentList() { return BaseComponents(); }

void AddBaseComponent(TCTLibBase* Component) {
    std::lock_guard<std::mutex> Guard(ListLock());
    auto& List = BaseComponents();
    // A component added twice keeps one entry, so one RemoveBaseComponent takes it out again.
    if (std::find(List.begin(), List.end(), Component) == List.end()) List.push_back(Component);
}

void RemoveBaseComponent(TCTLibBase* Component) {
    std::lock_guard<std::mutex> Guard(ListLock());
    auto& List = BaseComponents();
    // Erase-remove drops every copy of the pointer; removing one that is not listed changes
    // nothing.
    List.erase(std::remove(List.begin(), List.end(), Component), List.end());
}

void RegisterDatabase(TCTLibDatabase* Database) {
    std::lock_guard<std::mutex> Guard(ListLock());
    auto& List = Databases();
    // Duplicates are refused here too, so FindDatabase never meets the same connection twice.
    if (std::find(List.begin(), List.end(), Database) == List.end()) List.push_back(Database);
}

void UnregisterDatabase(TCTLibDatabase* Database) {
    std::lock_guard<std::mutex> Guard(ListLock());
    auto& List = Databases();
    List.erase(std::remove(List.begin(), List.end(), Database), List.end());
}

// A linear search on the exact name: the first connection registered under it wins, and nullptr
// comes back when none matches.
TCTLibDatabase* FindDatabase(const std::string& Name) {
    for (TCTLibDatabase* Database : Databases())
        if (Database->Name() == Name) return Database;
    return nullptr;
}

} // namespace tarnix
