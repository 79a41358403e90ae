// rtl/streams.h — TStream and its memory, file and string streams; text files read and written by lines.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace rtl {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position. Read and Write move as far as they can and
// return the count; ReadBuffer and WriteBuffer raise EReadError/EWriteError when short.
class TStream : public TObject {
public:
    virtual Int64 Read(void* Buffer, Int64 Count) = 0;
    virtual Int64 Write(const void* Buffer, Int64 Count) = 0;
    virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;

    void ReadBuffer(void* Buffer, Int64 Count);
    void WriteBuffer(const void* Buffer, Int64 Count);
    // Copies Count bytes from Source's position; Count 0 copies the whole of Source from its start.
    Int64 CopyFrom(TStream* Source, Int64 Count);

    Int64 Position() { return Seek(0, soCurrent); }
    void SetPosition(Int64 Value) { Seek(Value, soBeginning); }
    virtual Int64 Size();
    virtual void SetSize(Int64 NewSize);
};

// Bytes in memory; the stream owns them.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;

    Int64 Read(void* Buffer, Int64 Count) override;
    Int64 Write(const void* Buffer, Int64 Count) override;
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
    Int64 Size() override { return static_cast<Int64>(FSize); }
    // New bytes read as zero.
    void SetSize(Int64 NewSize) override;

    void* Memory() { return FMemory; }
    const void* Memory() const { return FMemory; }
    void Clear();
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

private:
    // The bytes are one block of the C heap grown with realloc, by at least
    // half its size at a time: a large block then grows where it lies (the
    // system moves its pages) instead of being copied with the old copy
    // still held, so a stream of many megabytes does not need twice its size
    // while it grows.
    char* FMemory = nullptr;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
    Int64 FPosition = 0;
};

// The class library's file-mode constants; fmCreate creates or empties the file.
inline constexpr Word fmCreate = 0xFF00;
inline constexpr Word fmOpenRead = 0x0000;
inline constexpr Word fmOpenWrite = 0x0001;
inline constexpr Word fmOpenReadWrite = 0x0002;
inline constexpr Word fmShareCompat = 0x0000;
inline constexpr Word fmShareExclusive = 0x0010;
inline constexpr Word fmShareDenyWrite = 0x0020;
inline constexpr Word fmShareDenyRead = 0x0030;
inline constexpr Word fmShareDenyNone = 0x0040;

// A file opened for the stream's life. Failing to open raises EFOpenError
// ("Cannot open file "%s". ...") or, with fmCreate, EFCreateError.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& FileName, Word Mode);
    ~TFileStream() override;

    Int64 Read(void* Buffer, Int64 Count) override;
    Int64 Write(const void* Buffer, Int64 Count) override;
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
    void SetSize(Int64 NewSize) override;
    const std::string& FileName() const { return FFileName; }
    // Pushes written bytes to the operating system (not part of the class library's stream).
    void Flush();

private:
    std::string FFileName;
    std::FILE* FFile = nullptr;
    bool FLastWrite = false;
};

// A stream over a string of bytes.
class TStringStream : public TStream {
public:
    explicit TStringStream(const std::string& AString = std::string()) : FData(AString) {}

    Int64 Read(void* Buffer, Int64 Count) override;
    Int64 Write(const void* Buffer, Int64 Count) override;
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
    Int64 Size() override { return static_cast<Int64>(FData.size()); }
    void SetSize(Int64 NewSize) override;

    const std::string& DataString() const { return FData; }
    std::string ReadString(Int64 Count);
    void WriteString(const std::string& AString);

private:
    std::string FData;
    Int64 FPosition = 0;
};

// A text file read or written by lines (the class library's TextFile with Reset,
// Rewrite, Append, ReadLn, Write, WriteLn, Eof, Flush and CloseFile). A line ends at
// CR LF, LF or a lone CR; the last line needs no line end. WriteLn ends lines with CR LF.
// I/O failures raise EInOutError.
class TTextFile {
public:
    TTextFile() = default;
    explicit TTextFile(const std::string& FileName) : FFileName(FileName) {}
    ~TTextFile();
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    void AssignFile(const std::string& FileName);
    void Reset();     // open for reading
    void Rewrite();   // create or empty, for writing
    void Append();    // open for writing at the end (created when missing)
    void CloseFile();

    bool Eof();
    std::string ReadLn();
    void Write(const std::string& Text);
    void WriteLn(const std::string& Text = std::string());
    void Flush();

    bool IsOpen() const { return FFile != nullptr; }
    const std::string& FileName() const { return FFileName; }

private:
    void Open(const char* Mode, bool Reading);
    int Peek();

    std::string FFileName;
    std::FILE* FFile = nullptr;
    bool FReading = false;
};

} // namespace rtl
