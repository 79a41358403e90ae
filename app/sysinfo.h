// app/sysinfo.h — the machine facts of the about box: processor facts read
// once at program start, and the TSystemInfo component with its read-only
// published properties (memory, names, directories, the OS version).
#pragma once
#include <string>

#include "rtl/classes.h"

namespace tarnix {

// What GetSystemInfo said at start, in the about box's words.
struct TProcessorFacts {
    int NumberOfProcessors = 0;
    std::string Architecture;
    std::string ProcessorType = "Unknown";
};

// The texts for one architecture code and processor type code.
TProcessorFacts DescribeProcessor(unsigned Architecture, unsigned ProcessorType, int Count);
// Read from the system on the first call (the program's start), kept after.
const TProcessorFacts& ProcessorFacts();

// The texts for one platform id of the version information.
std::string PlatformText(unsigned PlatformId);

// Registry defaults of the setup user information.
inline constexpr const char SDefaultRegUserName[] = "Jules Tenwick";
inline constexpr const char SDefaultRegCompanyName[] = "A Valued Tenwick Customer";

class TSystemInfo : public rtl::TComponent {
public:
    explicit TSystemInfo(rtl::TComponent* AOwner);

    int NumberOfProcessors() const { return ProcessorFacts().NumberOfProcessors; }
    std::string Architecture() const { return ProcessorFacts().Architecture; }
    std::string ProcessorType() const { return ProcessorFacts().ProcessorType; }
    // In KB, read at each call.
    int TotalPhysMemory() const;
    int AvailPhysMemory() const;
    int TotalSwapMemory() const;
    int AvailSwapMemory() const;
    const std::string& RegUserName() const { return FRegUserName; }
    const std::string& RegCompanyName() const { return FRegCompanyName; }
    std::string ComputerName() const;
    std::string NetworkUserName() const;
    std::string SystemDirectory() const;
    std::string WindowsDirectory() const;
    std::string TempDirectory() const;
    const std::string& MajorVersion() const { return FMajorVersion; }
    const std::string& MinorVersion() const { return FMinorVersion; }
    const std::string& BuildNumber() const { return FBuildNumber; }
    const std::string& Platform() const { return FPlatform; }
    const std::string& Maintenance() const { return FMaintenance; }

private:
    std::string FRegUserName;
    std::string FRegCompanyName;
    std::string FMajorVersion;
    std::string FMinorVersion;
    std::string FBuildNumber;
    std::string FPlatform;
    std::string FMaintenance;
};

} // namespace tarnix
