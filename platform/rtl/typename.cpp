// rtl/typename.cpp — class names from the compiler's type information.
#include "rtl/typename.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace rtl {

namespace {

// If demangling fails, the mangled name is kept; the buffer comes from malloc and is released with
// std::free.
std::string ShortName(const char* Mangled) {
    int Status = 0;
    std::unique_ptr<char, void (*)(void*)> Demangled(abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status),
                                                      std::free);
    std::string Full = (Status == 0 && Demangled) ? Demangled.get() : Mangled;
    // Cut template arguments, then keep what follows the last "::".
    if (auto Angle = Full.find('<'); Angle != std::string::npos) Full.erase(Angle);
    // Template arguments are cut first, because they may contain "::" themselves. For example,
    // "rtl::TSet<rtl::Byte, 8ul>" becomes "rtl::TSet" and then "TSet".
    if (auto Colon = Full.rfind("::"); Colon != std::string::npos) Full.erase(0, Colon + 2);
    return Full;
}

} // namespace

// Each type is demangled once and cached under the lock. The returned reference stays valid,
// because std::map never moves its elements when others are inserted.
const std::string& ClassNameOfType(const std::type_info& Type) {
    static std::mutex Lock;
    static std::map<std::type_index, std::string> Names;
    std::lock_guard<std::mutex> Guard(Lock);
    auto It = Names.find(std::type_index(Type));
    if (It == Names.end()) It = Names.emplace(std::type_index(Type), ShortName(Type.name())).first;
    return It->second;
}

} // namespace rtl
