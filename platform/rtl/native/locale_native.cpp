// rtl/native/locale_native.cpp — the native build has no regional settings of its own.
#include "rtl/locale.h"

namespace rtl {

TFormatSettings GetLocaleFormatSettings() { return TFormatSettings(); }

} // namespace rtl
