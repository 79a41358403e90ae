// app/sysinfo.cpp — processor facts and the system information component.
#include "app/sysinfo.h"

#include "ui/win/winapi.h"

#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace tarnix {

// Codes with no case leave the defaults: (0, 686) gives the Intel text with ProcessorType
// "Unknown", and any unlisted Architecture leaves Architecture empty.
TProcessorFacts DescribeProcessor(unsigned Architecture, unsigned ProcessorType, int Count) {
    TProcessorFacts F;
    F.NumberOfProcessors = Count;
    switch (Architecture) {
    case 0:
        F.Architecture = "Intel Processor Architecture";
        switch (ProcessorType) {
        case 386: F.ProcessorType = "80386"; break;
        case 486: F.ProcessorType = "80486"; break;
        case 586: F.ProcessorType = "Pentium"; break;
        default: break;
        }
        break;
    case 1: F.Architecture = "MIPS Processor Architecture"; break;
    case 2: F.Architecture = "DEC ALPHA Processor Architecture"; break;
    case 3: F.Architecture = "PPC Processor Architecture"; break;
    case 0xFFFF: F.Architecture = "Unknown Processor Architecture"; break;
    default: break;
    }
    return F;
}

const TProcessorFacts& ProcessorFacts() {
    // A function-local static, so GetSystemInfo runs on the first call only; later calls return
    // the same object.
    static const TProcessorFacts Facts = [] {
        SYSTEM_INFO Info{};
        GetSystemInfo(&Info);
        return DescribeProcessor(Info.wProcessorArchitecture, Info.dwProcessorType,
                                 static_cast<int>(Info.dwNumberOfProcessors));
    }();
    return Facts;
}

std::string PlatformText(unsigned PlatformId) {
    switch (PlatformId) {
    case 0: return "Win 32s under Windows 3.1";
    case 1: return "Windows 95";
    case 2: return "Windows NT";
    // Any id above 2 falls here; for example, 3 gives "Windows 98".
    default: return "Windows 98";
    }
}

namespace {

// Returns Default when the key cannot be opened, the value is missing, or it is not a string type
// (REG_SZ or REG_EXPAND_SZ).
std::string ReadUserInfo(const char* Value, const char* Default) {
    HKEY Key = nullptr;
    std::string Result = Default;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\MICROSOFT\\MS SETUP (ACME)\\USER INFO", 0, KEY_READ, &Key) !=
        ERROR_SUCCESS)
        return Result;
    char Buffer[1024];
    // One byte is held back so a terminator always fits: if the query reports Size 10, Buffer[10]
    // is set to '\0'; a stored terminator counted in Size just ends the string one byte sooner.
    DWORD Size = sizeof(Buffer) - 1;
    DWORD Type = 0;
    if (RegQueryValueExA(Key, Value, nullptr, &Type, reinterpret_cast<BYTE*>(Buffer), &Size) == ERROR_SUCCESS &&
        (Type == REG_SZ || Type == REG_EXPAND_SZ)) {
        Buffer[Size < sizeof(Buffer) ? Size : sizeof(Buffer) - 1] = '\0';
        Result = Buffer;
    }
    RegCloseKey(Key);
    return Result;
}

MEMORYSTATUS MemoryStatus() {
    MEMORYSTATUS Status{};
    Status.dwLength = sizeof(Status);
    GlobalMemoryStatus(&Status);
    return Status;
}

// Shifting by 10 divides by 1024, and the result is capped at the largest int: 8 GiB gives
// 8388608, while 4 TiB (4294967296 KB) is returned as 2147483647.
int Kilobytes(SIZE_T Bytes) {
    const unsigned long long Kb = static_cast<unsigned long long>(Bytes) >> 10;
    return Kb > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<int>(Kb);
}

std::string DirectoryFrom(UINT (*Get)(LPSTR, UINT)) {
    char Buffer[MAX_PATH + 1] = {};
    const UINT Length = Get(Buffer, MAX_PATH);
    // These calls return the length without the terminator when the path fits, or the needed size
    // when it does not, so 0 (failure) or anything above MAX_PATH gives an empty string.
    return Length > 0 && Length <= MAX_PATH ? std::string(Buffer, Length) : std::string();
}

} // namespace

TSystemInfo::TSystemInfo(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
    // The registry names, version numbers, platform and service pack text are read once here;
    // memory, names and directories are read again at each call.
    FRegUserName = ReadUserInfo("DefName", SDefaultRegUserName);
    FRegCompanyName = ReadUserInfo("DefCompany", SDefaultRegCompanyName);
    OSVERSIONINFOA Version{};
    Version.dwOSVersionInfoSize = sizeof(Version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&Version);
#pragma GCC diagnostic pop
    FMajorVersion = rtl::IntToStr(static_cast<int>(Version.dwMajorVersion));
    FMinorVersion = rtl::IntToStr(static_cast<int>(Version.dwMinorVersion));
    FBuildNumber = rtl::IntToStr(static_cast<int>(Version.dwBuildNumber));
    FPlatform = PlatformText(Version.dwPlatformId);
    // The last byte is forced to '\0' so the copy into FMaintenance stops inside the array even if
    // the system filled it completely.
    Version.szCSDVersion[sizeof(Version.szCSDVersion) - 1] = '\0';
    FMaintenance = Version.szCSDVersion;
}

int TSystemInfo::TotalPhysMemory() const { return Kilobytes(MemoryStatus().dwTotalPhys); }
int TSystemInfo::AvailPhysMemory() const { return Kilobytes(MemoryStatus().dwAvailPhys); }
int TSystemInfo::TotalSwapMemory() const { return Kilobytes(MemoryStatus().dwTotalPageFile); }
int TSystemInfo::AvailSwapMemory() const { return Kilobytes(MemoryStatus().dwAvailPageFile); }

std::string TSystemInfo::ComputerName() const {
    // A name longer than 15 characters makes GetComputerNameA fail here and gives "Unknown"; on
    // success Size holds the length without the terminator.
    char Buffer[16] = {};
    DWORD Size = sizeof(Buffer);
    if (!GetComputerNameA(Buffer, &Size)) return "Unknown";
    return std::string(Buffer, Size);
}

std::string TSystemInfo::NetworkUserName() const {
    DWORD Size = 0;
    // The first call, with no buffer, only reports the needed size, terminator included; the
    // second fills the buffer, and its Size also counts the terminator, which the resize drops.
    GetUserNameA(nullptr, &Size);
    if (Size == 0) return "Unknown";
    std::string Buffer(Size, '\0');
    if (!GetUserNameA(Buffer.data(), &Size)) return "Unknown";
    Buffer.resize(Size > 0 ? Size - 1 : 0);
    return Buffer;
}

std::string TSystemInfo::SystemDirectory() const { return DirectoryFrom(GetSystemDirectoryA); }
std::string TSystemInfo::WindowsDirectory() const { return DirectoryFrom(GetWindowsDirectoryA); }

std::string TSystemInfo::TempDirectory() const {
    char Buffer[MAX_PATH + 1] = {};
    const DWORD Length = GetTempPathA(MAX_PATH, Buffer);
    return Length > 0 && Length <= MAX_PATH ? std::string(Buffer, Length) : std::string();
}

namespace {
// Registers each getter under its name as a property of "TSystemInfo" with TComponent as the base,
// every one with a null setter; it is built once during static initialization.
const auto SystemInfoPublished = rtl::TPublished<TSystemInfo, rtl::TComponent>("TSystemInfo")
    .Int("NumberOfProcessors", &TSystemInfo::NumberOfProcessors, nullptr)
    .Str("Architecture", &TSystemInfo::Architecture, nullptr)
    .Str("ProcessorType", &TSystemInfo::ProcessorType, nullptr)
    .Int("TotalPhysMemory", &TSystemInfo::TotalPhysMemory, nullptr)
    .Int("AvailPhysMemory", &TSystemInfo::AvailPhysMemory, nullptr)
    .Int("TotalSwapMemory", &TSystemInfo::TotalSwapMemory, nullptr)
    .Int("AvailSwapMemory", &TSystemInfo::AvailSwapMemory, nullptr)
    .Str("RegUserName", &TSystemInfo::RegUserName, nullptr)
    .Str("RegCompanyName", &TSystemInfo::RegCompanyName, nullptr)
    .Str("ComputerName", &TSystemInfo::ComputerName, nullptr)
    .Str("NetworkUserName", &TSystemInfo::NetworkUserName, nullptr)
    .Str("SystemDirectory", &TSystemInfo::SystemDirectory, nullptr)
    .Str("WindowsDirectory", &TSystemInfo::WindowsDirectory, nullptr)
    .Str("TempDirectory", &TSystemInfo::TempDirectory, nullptr)
    .Str("MajorVersion", &TSystemInfo::MajorVersion, nullptr)
    .Str("MinorVersion", &TSystemInfo::MinorVersion, nullptr)
    .Str("BuildNumber", &TSystemInfo::BuildNumber, nullptr)
    .Str("Platform", &TSystemInfo::Platform, nullptr)
    .Str("Maintenance", &TSystemInfo::Maintenance, nullptr);
} // namespace

} // namespace tarnix
