// widgets/native/intl_native.cpp — without Windows the regional settings are the
// English defaults: no profile, no registry; the message texts still count.
#include "widgets/intl.h"
#include "widgets/messages.h"

namespace widgets {

TIntlSource PlatformIntlSource() {
    TIntlSource S;
    S.Profile = [](const std::string&, const std::string& Default) { return Default; };
    S.RegistryShortDate = [](std::string&) { return false; };
    S.Message = [](int Number) { return GetMessageText(static_cast<rtl::Cardinal>(Number)); };
    return S;
}

} // namespace widgets
