// bulk/datafile.h — the data file of a file bulk copy, read by lines.
// A line ends at LF or CR LF (the CR is never part of the last field); a
// lone CR is data. A last line without an end is still a line.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

class TDataFileReader {
public:
    TDataFileReader() = default;
    ~TDataFileReader() { Close(); }
    TDataFileReader(const TDataFileReader&) = delete;
    TDataFileReader& operator=(const TDataFileReader&) = delete;

    // False when the file cannot be opened for reading.
    bool Open(const std::string& FileName);
    void Close();
    bool IsOpen() const { return FFile != nullptr; }
    // The next line without its end; false at the end of the file. A read
    // failure raises EInOutError.
    bool ReadLine(std::string& Line);
    // The same as a view: into the reader's buffer when the line lies whole
    // in it (valid until the next read), else into Spill, which gathers it.
    bool ReadLine(std::string_view& Line, std::string& Spill);

private:
    bool Fill();
    // ReadLine(Line) from wherever the buffer stands, across refills.
    bool GatherLine(std::string& Line);

    std::FILE* FFile = nullptr;
    std::vector<char> FBuffer = std::vector<char>(1 << 16);
    std::size_t FPos = 0;
    std::size_t FEnd = 0;
};

} // namespace tarnix
