// bulk/datafile.h — the data file of a file bulk copy, read by lines.
// A line ends at LF or CR LF (the CR is never part of the last field); a
// lone CR is data. A last line without an end is still a line.
#pragma once
#include <cstdio>
#include <string>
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

private:
    bool Fill();

    std::FILE* FFile = nullptr;
    std::vector<char> FBuffer = std::vector<char>(1 << 16);
    std::size_t FPos = 0;
    std::size_t FEnd = 0;
};

} // namespace tarnix
