// bulk/datafile.cpp — the data file reader.
#include "bulk/datafile.h"

#include <cerrno>
#include <cstring>

#include "rtl/sysutils.h"

namespace tarnix {

// Any earlier file is closed first. Emptying the buffer makes the first ReadLine fill it, and
// clearing FAfterTerminator keeps the first record from skipping a line end.
bool TDataFileReader::Open(const std::string& FileName) {
    Close();
    FFile = std::fopen(FileName.c_str(), "rb");
    FPos = FEnd = 0;
    FAfterTerminator = false;
    return FFile != nullptr;
}

void TDataFileReader::SetRowTerminator(const std::string& Terminator) {
    // A CR LF terminator is stored as empty, so it reads like the default line ends, where a lone
    // CR stays data.
    FTerminator = Terminator == "\r\n" ? std::string() : Terminator;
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
    // An end of file gives false. A failed read that delivered nothing raises with errno's text,
    // while a short read still returns its bytes.
    if (FEnd == 0 && std::ferror(FFile)) throw rtl::EInOutError(std::strerror(errno), errno);
    return FEnd > 0;
}

bool TDataFileReader::ReadLine(std::string& Line) {
    std::string_view View;
    if (!ReadLine(View, Line)) return false;
    // When the view already lies in Line (the Spill), no copy is needed; a view into the reader's
    // buffer is copied out.
    if (View.data() != Line.data()) Line.assign(View);
    return true;
}

bool TDataFileReader::ReadLine(std::string_view& Line, std::string& Spill) {
    const bool Records = !FTerminator.empty();
    if (Records) {
        // In record mode, a LF or CR LF right after the previous terminator belongs to that record
        // and is passed over before this one starts.
        if (FAfterTerminator) SkipLineEnd();
        FAfterTerminator = true;
    }
    if (FPos < FEnd) {
        // Nearly every line ends in the buffer: it is read where it lies.
        const char* Start = FBuffer.data() + FPos;
        const std::size_t Left = FEnd - FPos;
        if (!Records) {
            if (const void* Nl = std::memchr(Start, '\n', Left)) {
                std::size_t N = static_cast<std::size_t>(static_cast<const char*>(Nl) - Start);
                FPos += N + 1;
                // The CR of a CR LF is dropped, so "ab\r\n" gives N = 3, then 2.
                if (N > 0 && Start[N - 1] == '\r') --N;
                Line = std::string_view(Start, N);
                return true;
            }
        } else if (const std::size_t N = std::string_view(Start, Left).find(FTerminator); N != std::string_view::npos) {
            FPos += N + FTerminator.size();
            Line = std::string_view(Start, N);
            return true;
        }
    }
    // The line runs past the end of the block, so it is gathered into Spill from FPos across
    // refills.
    if (!(Records ? GatherRecord(Spill) : GatherLine(Spill))) return false;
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
            // The CR of a CR LF split across two blocks was appended with the first block, so it
            // is removed here, after the LF is found.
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

bool TDataFileReader::GatherRecord(std::string& Line) {
    Line.clear();
    bool Any = false;
    const std::size_t Overlap = FTerminator.size() - 1;
    for (;;) {
        if (FPos >= FEnd && !Fill()) break;
        Any = true;
        // A terminator may begin in what was gathered before this block.
        const std::size_t Before = Line.size();
        Line.append(FBuffer.data() + FPos, FEnd - FPos);
        // The search starts Overlap bytes before the new block so that a terminator split across
        // blocks is found. For example, with "|~|" (Overlap 2) and 10 bytes gathered, the search
        // starts at 8.
        const std::size_t At = Line.find(FTerminator, Before > Overlap ? Before - Overlap : 0);
        if (At != std::string::npos) {
            // At - Before is where the terminator starts relative to this block. With Before 10,
            // At 12 and a 3-byte terminator, FPos advances 5.
            FPos += At + FTerminator.size() - Before;
            Line.resize(At);
            return true;
        }
        FPos = FEnd;
    }
    // A last record without its terminator ends before a line end.
    FAfterTerminator = false;
    if (Any && !Line.empty() && Line.back() == '\n') Line.pop_back();
    if (Any && !Line.empty() && Line.back() == '\r') Line.pop_back();
    return Any;
}

void TDataFileReader::SkipLineEnd() {
    if (FPos >= FEnd && !Fill()) return;
    if (FBuffer[FPos] == '\n') {
        ++FPos;
        return;
    }
    if (FBuffer[FPos] != '\r') return;
    if (FPos + 1 >= FEnd) {
        // The CR ends the block: it goes to the block's start, what follows it after.
        FBuffer[0] = '\r';
        FPos = 0;
        // The refill lets the byte after the CR be seen. At the end of the file FEnd stays 1, and
        // the CR is left as data.
        FEnd = 1 + std::fread(FBuffer.data() + 1, 1, FBuffer.size() - 1, FFile);
        if (FEnd == 1 && std::ferror(FFile)) throw rtl::EInOutError(std::strerror(errno), errno);
    }
    // A lone CR is data.
    if (FPos + 1 < FEnd && FBuffer[FPos + 1] == '\n') FPos += 2;
}

} // namespace tarnix
