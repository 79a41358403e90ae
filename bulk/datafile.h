// bulk/datafile.h — the data file of a file bulk copy, read by lines.
// A line ends at LF or CR LF (the CR is never part of the last field); a
// lone CR is data. A last line without an end is still a line.
// With a row terminator of the user's own, a line (a record) ends at that
// terminator instead, and a line end (LF or CR LF) right after it belongs to
// it: a file with one record a line reads the same as one without line
// ends. No value written to such a file holds a CR or a LF.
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
    // What ends a line: empty or CR LF for the line ends above, else the
    // user's own row terminator. Set before the first line is read.
    void SetRowTerminator(const std::string& Terminator);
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
    // The same up to the user's row terminator.
    bool GatherRecord(std::string& Line);
    // Passes over a LF or CR LF at the reading position.
    void SkipLineEnd();

    std::string FTerminator;   // empty: the line ends above
    bool FAfterTerminator = false;   // the last record read ended at FTerminator

    std::FILE* FFile = nullptr;
    std::vector<char> FBuffer = std::vector<char>(1 << 16);
    std::size_t FPos = 0;
    std::size_t FEnd = 0;
};

} // namespace tarnix
