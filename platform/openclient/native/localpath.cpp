// openclient/native/localpath.cpp — server directory paths on a POSIX file
// system: the file names "\" paths of Windows, and a case-sensitive system
// must find the name whatever its letter case.
#include <filesystem>

#include "openclient/directory.h"
#include "openclient/handles.h"

namespace fs = std::filesystem;

namespace oc {

std::string LocalPath(const std::string& Path)
{
    std::string P = Path;
    for (char& C : P)
        if (C == '\\') C = '/';
    // Collapse doubled separators that a "\" after a trailing "/" leaves.
    std::string Clean;
    for (char C : P)
        if (!(C == '/' && !Clean.empty() && Clean.back() == '/')) Clean += C;
    P = Clean;
    std::error_code Ec;
    if (P.empty() || fs::exists(P, Ec)) return P;
    // Walk the path and match each missing part without regard to case.
    fs::path In(P), Out;
    for (const fs::path& Part : In) {
        fs::path Next = Out / Part;
        if (Out.empty()) Next = Part;
        if (!fs::exists(Next, Ec) && !Out.empty() && fs::is_directory(Out, Ec)) {
            for (const auto& E : fs::directory_iterator(Out, Ec)) {
                if (SameText(E.path().filename().string(), Part.string())) {
                    Next = E.path();
                    break;
                }
            }
        }
        Out = Next;
    }
    return Out.string();
}

} // namespace oc
