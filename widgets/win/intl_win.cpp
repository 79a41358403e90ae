// widgets/win/intl_win.cpp — the regional settings of Windows: WIN.INI's [intl]
// section through the profile functions, and the short date mask of the registry.
#include "ui/win/winapi.h"
#include "widgets/intl.h"
#include "widgets/messages.h"

namespace widgets {

// GetProfileStringA returns the count of characters copied without the terminator, so the string
// takes exactly the value. Values beyond 255 characters are cut.
TIntlSource PlatformIntlSource() {
    TIntlSource S;
    S.Profile = [](const std::string& Key, const std::string& Default) {
        char Buf[256];
        DWORD N = GetProfileStringA("intl", Key.c_str(), Default.c_str(), Buf, sizeof Buf);
        return std::string(Buf, N);
    };
    S.RegistryShortDate = [](std::string& Value) {
        HKEY Key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_READ, &Key) != ERROR_SUCCESS)
            return false;
        char Buf[256];
        DWORD Size = sizeof Buf - 1, Type = 0;
        bool Found = RegQueryValueExA(Key, "sShortDate", nullptr, &Type, reinterpret_cast<BYTE*>(Buf), &Size) ==
                         ERROR_SUCCESS &&
                     Type == REG_SZ;
        RegCloseKey(Key);
        if (!Found) return false;
        Buf[Size < sizeof Buf ? Size : sizeof Buf - 1] = 0;
        Value = Buf;
        return true;
    };
    S.Message = [](int Number) { return GetMessageText(static_cast<rtl::Cardinal>(Number)); };
    return S;
}

} // namespace widgets
