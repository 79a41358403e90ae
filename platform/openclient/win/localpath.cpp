// openclient/win/localpath.cpp — Windows takes a server directory path as it
// stands: "\" is its separator and its file names ignore letter case.
#include "openclient/directory.h"

namespace oc {

std::string LocalPath(const std::string& Path) { return Path; }

} // namespace oc
