// bulk/datafile.cpp — the data file reader.
#include "bulk/datafile.h"

#include <cerrno>
#include <cstring>

#include "rtl/sysutils.h"

namespace tarnix {

bool TDataFileReader::Open(const std::string& FileName) {
    Close();
    FFile = std::fopen(FileName.c_str(), "rb");
    FPos = FEnd = 0;
    return FFile != nullptr;
}

void TDataFileReader::Close() {
    if (FFile) std::fclose(FFile);
    FFile = nullptr;
    FPos = FEnd = 0;
}

bool TDataFileReader::Fill() {
    if (!FFile) return false;
    FPos = 0;
    FEnd = std::fread(FBuffer.data(), 1, FBuffer.size(), FFile);
    if (FEnd == 0 && std::ferror(FFile)) throw rtl::EInOutError(std::strerror(errno), errno);
    return FEnd > 0;
}

bool TDataFileReader::ReadLine(std::string& Line) {
    std::string_view View;
    if (!ReadLine(View, Line)) return false;
    if (View.data() != Line.data()) Line.assign(View);
    return true;
}

bool TDataFileReader::ReadLine(std::string_view& Line, std::string& Spill) {
    if (FPos < FEnd) {
        // Nearly every line ends in the buffer: it is read where it lies.
        const char* Start = FBuffer.data() + FPos;
        if (const void* Nl = std::memchr(Start, '\n', FEnd - FPos)) {
            std::size_t N = static_cast<std::size_t>(static_cast<const char*>(Nl) - Start);
            FPos += N + 1;
            if (N > 0 && Start[N - 1] == '\r') --N;
            Line = std::string_view(Start, N);
            return true;
        }
    }
    if (!GatherLine(Spill)) return false;
    Line = Spill;
    return true;
}

bool TDataFileReader::GatherLine(std::string& Line) {
    Line.clear();
    bool Any = false;
    for (;;) {
        if (FPos >= FEnd && !Fill()) break;
        Any = true;
        const char* Start = FBuffer.data() + FPos;
        const void* Nl = std::memchr(Start, '\n', FEnd - FPos);
        if (Nl) {
            const std::size_t N = static_cast<std::size_t>(static_cast<const char*>(Nl) - Start);
            Line.append(Start, N);
            FPos += N + 1;
            if (!Line.empty() && Line.back() == '\r') Line.pop_back();
            return true;
        }
        Line.append(Start, FEnd - FPos);
        FPos = FEnd;
    }
    // A last line cut off after its CR still ends there.
    if (Any && !Line.empty() && Line.back() == '\r') Line.pop_back();
    return Any;
}

} // namespace tarnix
