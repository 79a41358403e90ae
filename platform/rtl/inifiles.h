// rtl/inifiles.h — TIniFile: sections of Name=Value lines in a text file.
//
// Our own reader and writer, the same on both builds. Section and key names compare
// without regard to case; values are trimmed, and a value that begins or ends with a
// blank or a quote is written inside double quotes so that it reads back as written.
// Every write replaces the file whole (a new file renamed over the old one), so a
// failing write raises EIniFileException and leaves the file as it was; so does a write of
// a name the file cannot give back (blanks round a name, "=" in a key or "]" in a section
// name, a key that starts with ";" or "["). The lines are
// kept between reads and the file is read again only when it is no longer the one they
// came from (another size or time of last write), so many reads of one file read it once.
// A write always starts from the file as it is on disk, so that it keeps every entry
// another writer put there, even one that the kept lines cannot tell from their own.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"

namespace rtl {

class TIniFile : public TObject {
public:
    // The name is used as given; a bare name is relative to the current directory.
    explicit TIniFile(const std::string& FileName);
    ~TIniFile() override;

    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    // "0x" hex is accepted; text that is not a number gives Default.
    Integer ReadInteger(const std::string& Section, const std::string& Ident, Integer Default) const;
    void WriteInteger(const std::string& Section, const std::string& Ident, Integer Value);
    // Any number but 0 is True; written as 1 or 0.
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
    double ReadFloat(const std::string& Section, const std::string& Ident, double Default) const;
    void WriteFloat(const std::string& Section, const std::string& Ident, double Value);

    bool SectionExists(const std::string& Section) const;
    bool ValueExists(const std::string& Section, const std::string& Ident) const;
    void ReadSection(const std::string& Section, TStrings* Strings) const;         // the key names
    void ReadSections(TStrings* Strings) const;
    void ReadSectionValues(const std::string& Section, TStrings* Strings) const;   // Name=Value lines
    void EraseSection(const std::string& Section);
    void DeleteKey(const std::string& Section, const std::string& Ident);
    // Writes go to disk at once; nothing is held back.
    void UpdateFile() {}

    struct TDiskState;

private:
    bool Refresh() const;
    const std::vector<std::string>& Load() const;
    std::vector<std::string> LinesToUpdate() const;
    void Save(const std::vector<std::string>& Lines) const;

    std::string FFileName;
    // The file's lines as last read or written; FCacheValid when FCacheState tells which
    // state of the file on disk they are.
    mutable std::vector<std::string> FLines;
    mutable bool FCacheValid = false;
    mutable std::unique_ptr<TDiskState> FCacheState;
};

} // namespace rtl
