// rtl/typename.h — the class name of a C++ type, the way ClassName shows it (internal to rtl).
#pragma once
#include <string>
#include <typeinfo>

namespace rtl {

// "TCTLibDatabase" for tarnix::TCTLibDatabase: demangled, without namespaces or template arguments.
const std::string& ClassNameOfType(const std::type_info& Type);

} // namespace rtl
