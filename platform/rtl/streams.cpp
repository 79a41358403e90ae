// rtl/streams.cpp — memory, file and string streams; line-oriented text files.
#define _FILE_OFFSET_BITS 64
#include "rtl/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <filesystem>
#include <sys/types.h>

namespace rtl {

namespace {

// Turns an errno value into the system's message text, which the file stream puts into its open
// and create error messages.
std::string SysErrorText(int Err) { return std::strerror(Err); }

// Clamps a seek result to the range a stream of Size bytes accepts (0..; beyond the end is allowed).
Int64 SeekTarget(Int64 Offset, TSeekOrigin Origin, Int64 Position, Int64 Size) {
    // Works out the absolute target and returns -1 when it falls before the start, so callers
    // leave the position as it was. For example, soCurrent with Position 10 and Offset -4 gives 6,
    // while soEnd with Size 100 and Offset -200 gives -1.
    Int64 Target = Origin == soBeginning ? Offset : Origin == soCurrent ? Position + Offset : Size + Offset;
    return Target < 0 ? -1 : Target;
}

// Read and Write of a stream whose bytes are a container (the string stream).
template <typename Bytes>
Int64 ReadBytes(const Bytes& Data, Int64& Position, void* Buffer, Int64 Count) {
    // Copies as much as remains past Position. With Size 10, Position 7 and Count 5, N is 3 and
    // Position ends at 10; a Position at or past the end reads 0.
    const auto Size = static_cast<Int64>(Data.size());
    if (Count <= 0 || Position >= Size) return 0;
    Int64 N = std::min(Count, Size - Position);
    std::memcpy(Buffer, Data.data() + Position, static_cast<std::size_t>(N));
    Position += N;
    return N;
}

// Overwrites from Position and grows the container when the write runs past its end; resize
// value-initialises any new bytes before the copy fills them.
template <typename Bytes>
Int64 WriteBytes(Bytes& Data, Int64& Position, const void* Buffer, Int64 Count) {
    if (Count <= 0) return 0;
    Int64 End = Position + Count;
    if (End > static_cast<Int64>(Data.size())) Data.resize(static_cast<std::size_t>(End));
    std::memcpy(Data.data() + Position, Buffer, static_cast<std::size_t>(Count));
    Position = End;
    return Count;
}

} // namespace

// ---------------------------------------------------------------------------
// TStream

void TStream::ReadBuffer(void* Buffer, Int64 Count) {
    // A zero Count never calls Read, so an empty or exhausted stream does not raise for it.
    if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
    if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

// With Count 0, Source is rewound and all of it is copied. Otherwise copying starts at Source's
// current position. The buffer holds min(Count, 0xF000)+1 bytes, so Count 100000 copies in chunks
// of 61441 and 38559. Short reads raise through ReadBuffer, so the returned Count is always what
// was copied.
Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    Int64 Result = Count;
    std::vector<char> Buf(static_cast<std::size_t>(std::min<Int64>(Count, 0xF000)) + 1);
    while (Count > 0) {
        Int64 N = std::min<Int64>(Count, static_cast<Int64>(Buf.size()));
        Source->ReadBuffer(Buf.data(), N);
        WriteBuffer(Buf.data(), N);
        Count -= N;
    }
    return Result;
}

// Learns the size by seeking to the end and then restores the old position. The memory and string
// streams override this; the file stream uses it.
Int64 TStream::Size() {
    Int64 Pos = Seek(0, soCurrent);
    Int64 Result = Seek(0, soEnd);
    Seek(Pos, soBeginning);
    return Result;
}

// A stream that cannot be resized ignores the request.
void TStream::SetSize(Int64) {}

// ---------------------------------------------------------------------------
// TMemoryStream

TMemoryStream::~TMemoryStream() { std::free(FMemory); }

// Seek allows a position past the end, and reading there returns 0.
Int64 TMemoryStream::Read(void* Buffer, Int64 Count) {
    if (Count <= 0 || FPosition >= Size()) return 0;
    const Int64 N = std::min(Count, Size() - FPosition);
    std::memcpy(Buffer, FMemory + FPosition, static_cast<std::size_t>(N));
    FPosition += N;
    return N;
}

// A write that starts past the end grows the block through SetSize, which zeroes the gap between
// the old end and Position.
Int64 TMemoryStream::Write(const void* Buffer, Int64 Count) {
    if (Count <= 0) return 0;
    const Int64 End = FPosition + Count;
    if (End > Size()) SetSize(End);
    std::memcpy(FMemory + FPosition, Buffer, static_cast<std::size_t>(Count));
    FPosition = End;
    return Count;
}

// Unlike the string stream, this stream keeps a target beyond the end as the position; a negative
// target changes nothing.
Int64 TMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
    Int64 Target = SeekTarget(Offset, Origin, FPosition, Size());
    if (Target >= 0) FPosition = Target;
    return FPosition;
}

// Growth is at least half the current capacity: capacity 100 asked for 120 becomes 150. Shrinking
// keeps the block and only lowers FSize. A negative size counts as 0, and the position is pulled
// back to the new end.
void TMemoryStream::SetSize(Int64 NewSize) {
    const auto Size = static_cast<std::size_t>(std::max<Int64>(NewSize, 0));
    if (Size > FCapacity) {
        const std::size_t Capacity = std::max(Size, FCapacity + FCapacity / 2);
        auto* Grown = static_cast<char*>(std::realloc(FMemory, Capacity));
        if (!Grown) throw std::bad_alloc();
        FMemory = Grown;
        FCapacity = Capacity;
    }
    if (Size > FSize) std::memset(FMemory + FSize, 0, Size - FSize);
    FSize = Size;
    if (FPosition > NewSize) FPosition = std::max<Int64>(NewSize, 0);
}

// Unlike SetSize(0), this also releases the block.
void TMemoryStream::Clear() {
    std::free(FMemory);
    FMemory = nullptr;
    FSize = FCapacity = 0;
    FPosition = 0;
}

// Always reads the whole source from its start, whatever its position was, and leaves this stream
// at 0.
void TMemoryStream::LoadFromStream(TStream* Stream) {
    Stream->SetPosition(0);
    Int64 Count = Stream->Size();
    SetSize(Count);
    if (Count) Stream->ReadBuffer(FMemory, Count);
    FPosition = 0;
}

// Writes every byte, whatever the current position is.
void TMemoryStream::SaveToStream(TStream* Stream) {
    if (FSize > 0) Stream->WriteBuffer(FMemory, Size());
}

// The share flag has no effect in the constructor; only the read access bits choose "rb".
void TMemoryStream::LoadFromFile(const std::string& FileName) {
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&Stream);
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
    TFileStream Stream(FileName, fmCreate);
    SaveToStream(&Stream);
}

// ---------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::string& FileName, Word Mode) : FFileName(FileName) {
    // The high byte decides creation, so fmCreate | fmShareExclusive (0xFF10) still creates.
    // Otherwise the low two bits choose the mode: 0 is read-only ("rb"), and 1 or 2 is "r+b".
    // Share bits are ignored.
    if (Mode == fmCreate || (Mode & 0xFF00) == fmCreate) {
        FFile = std::fopen(FileName.c_str(), "w+b");
        if (!FFile)
            throw EFCreateError(Format("Cannot create file \"%s\". %s", {ExpandFileName(FileName), SysErrorText(errno)}));
    } else {
        const char* OpenMode = (Mode & 3) == fmOpenRead ? "rb" : "r+b";
        FFile = std::fopen(FileName.c_str(), OpenMode);
        if (!FFile)
            throw EFOpenError(Format("Cannot open file \"%s\". %s", {ExpandFileName(FileName), SysErrorText(errno)}));
    }
    // Unbuffered, so that Write reaches the system at once and a failing write shows in its
    // count (and WriteBuffer raises) instead of being lost when the destructor closes the file.
    std::setvbuf(FFile, nullptr, _IONBF, 0);
}

TFileStream::~TFileStream() {
    if (FFile) std::fclose(FFile);
}

// FLastWrite records which direction the last operation went. The zero-length fseek is the
// positioning call the C library requires before switching from output to input.
Int64 TFileStream::Read(void* Buffer, Int64 Count) {
    if (Count <= 0) return 0;
    // C streams need a positioning call between writing and reading.
    if (FLastWrite) std::fseek(FFile, 0, SEEK_CUR);
    FLastWrite = false;
    return static_cast<Int64>(std::fread(Buffer, 1, static_cast<std::size_t>(Count), FFile));
}

// This is the same positioning call, made when switching from input to output.
Int64 TFileStream::Write(const void* Buffer, Int64 Count) {
    if (Count <= 0) return 0;
    if (!FLastWrite) std::fseek(FFile, 0, SEEK_CUR);
    FLastWrite = true;
    return static_cast<Int64>(std::fwrite(Buffer, 1, static_cast<std::size_t>(Count), FFile));
}

// Returns -1 when fseeko fails, for example with a negative target. Otherwise it returns the new
// offset reported by ftello.
Int64 TFileStream::Seek(Int64 Offset, TSeekOrigin Origin) {
    int Whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    if (fseeko(FFile, static_cast<off_t>(Offset), Whence) != 0) return -1;
    return static_cast<Int64>(ftello(FFile));
}

// Flushes first so that the resize, done through the file's name rather than the open handle, sees
// every written byte. Afterwards the position is clamped: position 500 with NewSize 200 ends at
// 200.
void TFileStream::SetSize(Int64 NewSize) {
    Int64 Pos = Position();
    std::fflush(FFile);
    std::error_code Ec;
    std::filesystem::resize_file(std::filesystem::path(FFileName), static_cast<std::uintmax_t>(NewSize), Ec);
    if (Ec) throw EStreamError("Stream write error");
    Seek(std::min(Pos, NewSize), soBeginning);
}

void TFileStream::Flush() { std::fflush(FFile); }

// ---------------------------------------------------------------------------
// TStringStream

Int64 TStringStream::Read(void* Buffer, Int64 Count) { return ReadBytes(FData, FPosition, Buffer, Count); }

Int64 TStringStream::Write(const void* Buffer, Int64 Count) { return WriteBytes(FData, FPosition, Buffer, Count); }

// A target past the end is clamped to the end: with Size 10, soEnd and +5, the position becomes
// 10. WriteBytes therefore never needs to fill a gap.
Int64 TStringStream::Seek(Int64 Offset, TSeekOrigin Origin) {
    Int64 Target = SeekTarget(Offset, Origin, FPosition, Size());
    if (Target >= 0) FPosition = std::min(Target, Size());
    return FPosition;
}

// Shrinking pulls the position back so that it never lies past the data.
void TStringStream::SetSize(Int64 NewSize) {
    FData.resize(static_cast<std::size_t>(std::max<Int64>(NewSize, 0)));
    if (FPosition > Size()) FPosition = Size();
}

// Count is cut to what remains and never goes below 0. With Size 10, position 8 and Count 5, two
// bytes are returned and the position ends at 10.
std::string TStringStream::ReadString(Int64 Count) {
    Int64 N = std::max<Int64>(0, std::min(Count, Size() - FPosition));
    std::string R = FData.substr(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(N));
    FPosition += N;
    return R;
}

void TStringStream::WriteString(const std::string& AString) {
    Write(AString.data(), static_cast<Int64>(AString.size()));
}

// ---------------------------------------------------------------------------
// TTextFile

namespace {
// Maps errno to the class library's I/O codes: ENOENT is 2, EACCES and EPERM are 5, and any other
// value keeps its errno as the code.
[[noreturn]] void InOutError(int Err) {
    switch (Err) {
        case ENOENT: throw EInOutError("File not found", 2);
        case EACCES:
        case EPERM: throw EInOutError("Access denied", 5);
        default: throw EInOutError(Format("I/O error %d", {Err}), Err);
    }
}
} // namespace

TTextFile::~TTextFile() {
    if (FFile) std::fclose(FFile);
}

// Renaming an open file is refused with code 5; call CloseFile first.
void TTextFile::AssignFile(const std::string& FileName) {
    if (FFile) throw EInOutError("File access denied", 5);
    FFileName = FileName;
}

// Any file already open is closed first. When fopen fails, FFile stays null, so the object is left
// closed.
void TTextFile::Open(const char* Mode, bool Reading) {
    if (FFile) CloseFile();
    FFile = std::fopen(FFileName.c_str(), Mode);
    if (!FFile) InOutError(errno);
    FReading = Reading;
}

// The binary modes pass CR bytes through untouched so that ReadLn can recognise each kind of line
// end itself.
void TTextFile::Reset() { Open("rb", true); }
void TTextFile::Rewrite() { Open("wb", false); }
void TTextFile::Append() { Open("ab", false); }

// FFile is cleared before fclose, so the object is closed even when the call raises. A failed
// close is reported only after writing, where it can mean lost data.
void TTextFile::CloseFile() {
    if (!FFile) return;
    std::FILE* F = FFile;
    FFile = nullptr;
    if (std::fclose(F) != 0 && !FReading) InOutError(errno);
}

int TTextFile::Peek() {
    int C = std::getc(FFile);
    if (C != EOF) std::ungetc(C, FFile);
    return C;
}

// Reports end of file by peeking one byte ahead. After "a\r\n" has been read by ReadLn, Eof is
// true because ReadLn consumed both bytes.
bool TTextFile::Eof() {
    if (!FFile || !FReading) throw EInOutError("File not open for input", 104);
    return Peek() == EOF;
}

// "a\r\nb\rc" reads as "a", "b" and "c". After a lone CR the next byte is pushed back so that it
// begins the next line.
std::string TTextFile::ReadLn() {
    if (!FFile || !FReading) throw EInOutError("File not open for input", 104);
    std::string Line;
    int C;
    while ((C = std::getc(FFile)) != EOF) {
        if (C == '\n') break;
        if (C == '\r') {
            int Next = std::getc(FFile);
            if (Next != '\n' && Next != EOF) std::ungetc(Next, FFile);
            break;
        }
        Line += static_cast<char>(C);
    }
    // ferror separates a read failure from an ordinary end of file, which returns the partial
    // line.
    if (std::ferror(FFile)) InOutError(errno);
    return Line;
}

// Empty text skips fwrite altogether; a short fwrite raises with errno.
void TTextFile::Write(const std::string& Text) {
    if (!FFile || FReading) throw EInOutError("File not open for output", 105);
    if (!Text.empty() && std::fwrite(Text.data(), 1, Text.size(), FFile) != Text.size()) InOutError(errno);
}

void TTextFile::WriteLn(const std::string& Text) {
    Write(Text);
    Write(sLineBreak);
}

// Has no effect when the file is closed or open for reading.
void TTextFile::Flush() {
    if (FFile && !FReading && std::fflush(FFile) != 0) InOutError(errno);
}

} // namespace rtl
