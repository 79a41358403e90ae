// widgets/native/intl_native.cpp — without Windows the regional settings are the
// English defaults: no profile, no registry; the message texts still count.
#include "widgets/intl.h"

namespace widgets {

TIntlSource PlatformIntlSource() {
    TIntlSource S;
    S.Profile = [](const std::string&, const std::string& Default) { return Default; };
    S.RegistryShortDate = [](std::string&) { return false; };
    return S;
}

} // namespace widgets
