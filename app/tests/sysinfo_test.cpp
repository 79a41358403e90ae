// The system information component and the about box under Wine: the facts
// are those the Win32 API reports.
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/about.h"
#include "app/sysinfo.h"
#include "app/texts.h"
#include "app_fixture.h"
#include "widgets/win/url.h"

using namespace tarnix;

// Each row passes an architecture code and a processor type code to DescribeProcessor and checks
// both texts. A processor name appears only for architecture 0 with types 386, 486 or 586; any
// other type leaves "Unknown". Architecture 0xFFFF gives the unknown-architecture text, while
// architecture 9 gives an empty one.
TEST(SystemInfo, ProcessorTexts) {
    struct Case {
        unsigned Arch, Type;
        const char* Architecture;
        const char* Processor;
    };
    const Case Cases[] = {
        {0, 386, "Intel Processor Architecture", "80386"},
        {0, 486, "Intel Processor Architecture", "80486"},
        {0, 586, "Intel Processor Architecture", "Pentium"},
        {0, 8664, "Intel Processor Architecture", "Unknown"},   // any other code keeps "Unknown"
        {1, 4000, "MIPS Processor Architecture", "Unknown"},
        {2, 21064, "DEC ALPHA Processor Architecture", "Unknown"},
        {3, 601, "PPC Processor Architecture", "Unknown"},
        {0xFFFF, 0, "Unknown Processor Architecture", "Unknown"},
        {9, 8664, "", "Unknown"},
    };
    for (const auto& C : Cases) {
        // Tags any failure with the row's codes, for example "0/586", so the failing row can be
        // told apart in the loop.
        SCOPED_TRACE(std::to_string(C.Arch) + "/" + std::to_string(C.Type));
        // The processor count 3 is not looked up; it should come back unchanged in
        // NumberOfProcessors.
        const TProcessorFacts F = DescribeProcessor(C.Arch, C.Type, 3);
        EXPECT_EQ(F.Architecture, C.Architecture);
        EXPECT_EQ(F.ProcessorType, C.Processor);
        EXPECT_EQ(F.NumberOfProcessors, 3);
    }
}

// Only platform ids 0 to 3 are covered, each mapped to a fixed text.
TEST(SystemInfo, PlatformTexts) {
    EXPECT_EQ(PlatformText(0), "Win 32s under Windows 3.1");
    EXPECT_EQ(PlatformText(1), "Windows 95");
    EXPECT_EQ(PlatformText(2), "Windows NT");
    EXPECT_EQ(PlatformText(3), "Windows 98");
}

// Asks Win32 for the same facts the component reports and compares them. Memory sizes arrive in
// bytes and are shifted right by 10 to get kilobytes, so 2147483648 bytes become 2097152.
TEST(SystemInfo, FactsComeFromTheSystem) {
    SYSTEM_INFO S{};
    GetSystemInfo(&S);
    MEMORYSTATUS M{};
    M.dwLength = sizeof(M);
    GlobalMemoryStatus(&M);
    TSystemInfo Info(nullptr);
    EXPECT_EQ(Info.NumberOfProcessors(), static_cast<int>(S.dwNumberOfProcessors));
    EXPECT_EQ(Info.TotalPhysMemory(), static_cast<int>(M.dwTotalPhys >> 10));
    EXPECT_EQ(Info.TotalSwapMemory(), static_cast<int>(M.dwTotalPageFile >> 10));
    // Available memory can change between two reads, so only its bounds are checked.
    EXPECT_GT(Info.AvailPhysMemory(), 0);
    EXPECT_LE(Info.AvailPhysMemory(), Info.TotalPhysMemory());

    OSVERSIONINFOA V{};
    V.dwOSVersionInfoSize = sizeof(V);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // GetVersionExA is deprecated, so the warning is silenced around this one call only.
    GetVersionExA(&V);
#pragma GCC diagnostic pop
    EXPECT_EQ(Info.MajorVersion(), std::to_string(V.dwMajorVersion));
    EXPECT_EQ(Info.MinorVersion(), std::to_string(V.dwMinorVersion));
    EXPECT_EQ(Info.BuildNumber(), std::to_string(V.dwBuildNumber));
    EXPECT_EQ(Info.Platform(), PlatformText(V.dwPlatformId));
    EXPECT_EQ(Info.Maintenance(), V.szCSDVersion);

    char Name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD Size = sizeof(Name);
    ASSERT_TRUE(GetComputerNameA(Name, &Size));
    // Only the first 15 characters of the computer name are expected; a longer name is cut before
    // comparing.
    EXPECT_EQ(Info.ComputerName(), std::string(Name).substr(0, 15));
    EXPECT_FALSE(Info.NetworkUserName().empty());
    EXPECT_NE(Info.NetworkUserName(), "Unknown");
    char Dir[MAX_PATH] = {};
    GetWindowsDirectoryA(Dir, MAX_PATH);
    EXPECT_EQ(Info.WindowsDirectory(), Dir);
    GetSystemDirectoryA(Dir, MAX_PATH);
    EXPECT_EQ(Info.SystemDirectory(), Dir);
    // The temporary directory depends on the environment, so the test only requires that it is not
    // empty.
    EXPECT_FALSE(Info.TempDirectory().empty());
}

// Deleting the key first makes both values fall back to their defaults. Writing DefName alone then
// changes only the user name, which shows that each value falls back separately.
TEST(SystemInfo, SetupUserInformationFromTheRegistry) {
    const char* Key = "SOFTWARE\\MICROSOFT\\MS SETUP (ACME)\\USER INFO";
    RegDeleteKeyA(HKEY_CURRENT_USER, Key);
    {
        TSystemInfo Info(nullptr);
        EXPECT_EQ(Info.RegUserName(), "Jules Tenwick");
        EXPECT_EQ(Info.RegCompanyName(), "A Valued Tenwick Customer");
    }
    HKEY H = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, Key, 0, nullptr, 0, KEY_WRITE, nullptr, &H, nullptr), ERROR_SUCCESS);
    // The length 4 includes the terminating null of the three-letter string.
    RegSetValueExA(H, "DefName", 0, REG_SZ, reinterpret_cast<const BYTE*>("Ada"), 4);
    RegCloseKey(H);
    {
        TSystemInfo Info(nullptr);
        EXPECT_EQ(Info.RegUserName(), "Ada");
        EXPECT_EQ(Info.RegCompanyName(), "A Valued Tenwick Customer");
    }
    // Removes the key again so later runs start from the defaults.
    RegDeleteKeyA(HKEY_CURRENT_USER, Key);
}

TEST(AboutBox, ShowsTheMachineFacts) {
    std::unique_ptr<TAboutBox> Box(new TAboutBox(nullptr));
    EXPECT_EQ(Box->Caption(), "About Tarnix");
    EXPECT_EQ(Box->ClientWidth(), 325);
    EXPECT_EQ(Box->ClientHeight(), 333);
    TSystemInfo& I = *Box->SystemInfo;
    // The operating system line joins platform, major.minor version, build number and service pack
    // text in this fixed format.
    EXPECT_EQ(Box->lab_os->Caption(), I.Platform() + " " + I.MajorVersion() + "." + I.MinorVersion() + " (Build " +
                                          I.BuildNumber() + ": " + I.Maintenance() + ")");
    EXPECT_NE(Box->lab_os->Caption().find("Windows"), std::string::npos);
    // Memory is read again at each look: compare the total, which stays.
    EXPECT_EQ(Box->lab_total_mem->Caption(), std::to_string(I.TotalPhysMemory()) + " KB");
    // Taking the last three characters checks only the unit suffix, because the number itself can
    // change between reads.
    EXPECT_EQ(Box->lab_avail_mem->Caption().substr(Box->lab_avail_mem->Caption().size() - 3), " KB");
    EXPECT_EQ(Box->lab_processor->Caption(), I.ProcessorType());
    EXPECT_EQ(Box->lab_num_processors->Caption(), std::to_string(I.NumberOfProcessors()));
    EXPECT_EQ(Box->lab_version->Caption(), "Version 2.0");
    EXPECT_EQ(Box->lab_powered->Caption(), "Powered by Vorantexil");
    // The project's own addresses.
    EXPECT_EQ(Box->url_home->URL(), app::SHomePage);
    EXPECT_EQ(Box->url_email->URL(), app::SContactAddress);
    EXPECT_EQ(Box->url_email->Caption(), app::SContactCaption);
    // The box is shown, brought to the front and given time to process messages so it is painted
    // before the screenshot.
    Box->Show();
    SetForegroundWindow(Box->Handle());
    apptest::Pump(300);
    apptest::Screenshot(Box->Handle(), "about_box");
}

TEST(AboutBox, OkClosesTheModalBox) {
    std::unique_ptr<TAboutBox> Box(new TAboutBox(nullptr));
    // The click is arranged before ShowModal is called; it fires once the box is the active form,
    // and ShowModal should then return the OK result.
    apptest::WhenActive([&] { return ui::Screen->ActiveForm() == Box.get(); },
                        [&] { apptest::Click(Box->btn_ok); });
    EXPECT_EQ(Box->ShowModal(), ui::mrOk);
}
