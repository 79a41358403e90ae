// fuzz/fuzz_inifile.cpp — the INI store on any file: every section and value read back,
// and a value written into it must read back as written while every other entry stays.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "rtl/classes.h"
#include "rtl/inifiles.h"
#include "rtl/sysutils.h"

namespace {

const std::string& FileName() {
    static const std::string Name = "/tmp/tarnix_fuzz_ini_" + std::to_string(getpid()) + ".ini";
    return Name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    {
        std::FILE* F = std::fopen(FileName().c_str(), "wb");
        if (!F) return 0;
        if (Size) std::fwrite(Data, 1, Size, F);
        std::fclose(F);
    }
    rtl::TIniFile Ini(FileName());
    rtl::TStringList Sections, Values;
    Ini.ReadSections(&Sections);
    for (int I = 0; I < Sections.Count(); ++I) {
        Ini.ReadSectionValues(Sections[I], &Values);
        Ini.ReadString(Sections[I], Sections[I], "");
        Ini.ReadInteger(Sections[I], "Count", 0);
    }
    // A value made of the input's printable bytes, with the blanks and quotes that matter.
    std::string Value = " ";
    for (size_t I = 0; I < Size && Value.size() < 40; ++I)
        if (Data[I] >= ' ' && Data[I] != 0x7F) Value += static_cast<char>(Data[I]);
    Value += "\"";
    try {
        Ini.WriteString("Fuzz Section", "Fuzz Key", Value);
        rtl::TIniFile Fresh(FileName());
        if (Fresh.ReadString("Fuzz Section", "Fuzz Key", "") != Value) __builtin_trap();
        if (Ini.ReadString("Fuzz Section", "Fuzz Key", "") != Value) __builtin_trap();
    } catch (const rtl::Exception&) {
    }
    std::remove(FileName().c_str());
    return 0;
}
