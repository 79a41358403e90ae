// rtl/inifiles.cpp — TIniFile reader and writer.
#include "rtl/inifiles.h"

#include "rtl/filelock.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace rtl {

namespace {

// The helpers below look at a line through a view: a line may be megabytes long, and
// each lookup passes over every line before the one it wants.
std::string_view TrimView(std::string_view S) {
    std::size_t B = 0, E = S.size();
    while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
    return S.substr(B, E - B);
}

bool IsSectionHeader(std::string_view Line, std::string& Name) {
    std::string_view T = TrimView(Line);
    if (T.size() < 2 || T[0] != '[') return false;
    auto Close = T.find(']');
    if (Close == std::string_view::npos) return false;
    Name = std::string(TrimView(T.substr(1, Close - 1)));
    return true;
}

bool IsComment(std::string_view Line) {
    std::string_view T = TrimView(Line);
    return T.empty() || T[0] == ';';
}

// Splits a "Key=Value" line; false for lines without "=".
bool SplitEntry(std::string_view Line, std::string_view& Key, std::string_view& Value) {
    if (IsComment(Line)) return false;
    auto Eq = Line.find('=');
    if (Eq == std::string_view::npos) return false;
    Key = TrimView(Line.substr(0, Eq));
    Value = TrimView(Line.substr(Eq + 1));
    return true;
}

std::string Unquote(const std::string& Value) {
    if (Value.size() >= 2 && (Value[0] == '"' || Value[0] == '\'') && Value.back() == Value[0])
        return Value.substr(1, Value.size() - 2);
    return Value;
}

std::string Quote(const std::string& Value) {
    if (Value.empty()) return Value;
    auto Special = [](char C) { return static_cast<unsigned char>(C) <= ' ' || C == '"' || C == '\''; };
    if (Special(Value.front()) || Special(Value.back())) return "\"" + Value + "\"";
    return Value;
}

// Line range [Begin, End) of the entries of the first section named Section; Begin is the header.
bool FindSection(const std::vector<std::string>& Lines, const std::string& Section, std::size_t& Begin,
                 std::size_t& End) {
    std::string Name;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
        if (IsSectionHeader(Lines[I], Name) && SameText(Name, Section)) {
            Begin = I;
            End = I + 1;
            while (End < Lines.size() && !IsSectionHeader(Lines[End], Name)) ++End;
            return true;
        }
    }
    return false;
}

constexpr std::size_t NoLine = static_cast<std::size_t>(-1);

// The line of the entry Ident in the section [Begin, End) (Begin is the header), or NoLine;
// Value receives its value as it stands in the file.
std::size_t FindEntry(const std::vector<std::string>& Lines, std::size_t Begin, std::size_t End,
                      const std::string& Ident, std::string* Value = nullptr) {
    std::string_view Key, Text;
    for (std::size_t I = Begin + 1; I < End; ++I) {
        if (SplitEntry(Lines[I], Key, Text) && Key.size() == Ident.size() && SameText(std::string(Key), Ident)) {
            if (Value) *Value = std::string(Text);
            return I;
        }
    }
    return NoLine;
}

// The line of the entry Ident in the first section named Section, or NoLine.
std::size_t FindEntry(const std::vector<std::string>& Lines, const std::string& Section, const std::string& Ident,
                      std::string* Value = nullptr) {
    std::size_t Begin, End;
    if (!FindSection(Lines, Section, Begin, End)) return NoLine;
    return FindEntry(Lines, Begin, End, Ident, Value);
}

// Calls Each(Key, Value) for the entries of the first section named Section, in file order.
template <typename F>
void ForEachEntry(const std::vector<std::string>& Lines, const std::string& Section, F Each) {
    std::size_t Begin, End;
    if (!FindSection(Lines, Section, Begin, End)) return;
    std::string_view Key, Value;
    for (std::size_t I = Begin + 1; I < End; ++I)
        if (SplitEntry(Lines[I], Key, Value)) Each(std::string(Key), std::string(Value));
}

void CheckText(const std::string& Text, const std::string& FileName) {
    if (Text.find_first_of("\r\n") != std::string::npos)
        throw EIniFileException(Format("Unable to write to %s", {FileName}) + ": line break in the text");
}

// A section or key name must read back as it was written: a read trims blanks round a
// name, ends a key at its first "=" and a section name at its first "]", and takes a line
// that starts with ";" for a comment and one that starts with "[" for a section.
void CheckNames(const std::string& Section, const std::string& Ident, const std::string& FileName) {
    auto Blanks = [](const std::string& S) {
        return !S.empty() && (static_cast<unsigned char>(S.front()) <= ' ' || static_cast<unsigned char>(S.back()) <= ' ');
    };
    if (Blanks(Section) || Section.find(']') != std::string::npos || Blanks(Ident) ||
        Ident.find('=') != std::string::npos || (!Ident.empty() && (Ident[0] == ';' || Ident[0] == '[')))
        throw EIniFileException(Format("Unable to write to %s", {FileName}) + ": a name the file cannot give back");
}

// Reads the file's lines; a missing file has none. False when the file is there but
// could not be read (Lines then holds what was read, if anything).
bool ReadLines(const std::string& FileName, std::vector<std::string>& Lines) {
    std::FILE* F = std::fopen(FileName.c_str(), "rb");
    if (!F) {
        std::error_code Ec;
        return !fs::exists(fs::path(FileName), Ec) && !Ec;
    }
    std::string Data;
    char Buf[8192];
    std::size_t N;
    while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0) Data.append(Buf, N);
    const bool Ok = !std::ferror(F);
    std::fclose(F);
    std::size_t I = 0;
    while (I < Data.size()) {
        std::size_t Start = I;
        while (I < Data.size() && Data[I] != '\r' && Data[I] != '\n') ++I;
        Lines.push_back(Data.substr(Start, I - Start));
        if (I < Data.size() && Data[I] == '\r') ++I;
        if (I < Data.size() && Data[I] == '\n') ++I;
    }
    return Ok;
}

} // namespace

// What identifies one state of the file on disk: whether it is there, its size and the
// time of its last write.
struct TIniFile::TDiskState {
    bool Exists = false;
    std::uintmax_t Size = 0;
    fs::file_time_type Time{};
    bool operator==(const TDiskState&) const = default;
};

namespace {

bool DiskStateOf(const std::string& FileName, TIniFile::TDiskState& State) {
    std::error_code Ec;
    fs::path Path(FileName);
    auto Status = fs::status(Path, Ec);
    if (Ec && Ec != std::errc::no_such_file_or_directory) return false;
    State = {};
    if (!fs::exists(Status)) return true;
    State.Exists = true;
    State.Size = fs::file_size(Path, Ec);
    if (Ec) return false;
    State.Time = fs::last_write_time(Path, Ec);
    return !Ec;
}

// Held by a write from its read of the file to the replacing of it: another
// program's write in between would be lost when this one replaces the file.
class TWriteLock {
public:
    explicit TWriteLock(const std::string& FileName) : FLock(FileName) {
        // Long enough for any writer that is still alive; the lock of one that
        // died went with it.
        if (!FLock.Acquire(10000))
            throw EIniFileException(Format("Unable to write to %s", {FileName}) + ": the file is held by another writer");
    }

private:
    TFileLock FLock;
};

} // namespace

TIniFile::TIniFile(const std::string& FileName) : FFileName(FileName) {}
TIniFile::~TIniFile() = default;

// Brings the lines up to date with the file: it is read again only when it changed on
// disk since it was last read or written here (restoring a form's state asks for many
// keys of one file). False when the file is there but could not be read.
bool TIniFile::Refresh() const {
    TDiskState Now;
    const bool Known = DiskStateOf(FFileName, Now);
    if (Known && FCacheValid && Now == *FCacheState) return true;
    FCacheValid = false;
    FLines.clear();
    if (!ReadLines(FFileName, FLines)) return false;
    // The lines stand for this state of the file only if it did not change while read.
    TDiskState After;
    if (Known && DiskStateOf(FFileName, After) && After == Now) {
        FCacheState = std::make_unique<TDiskState>(Now);
        FCacheValid = true;
    }
    return true;
}

// Reads answer from what could be read: a file that cannot be read gives the defaults.
const std::vector<std::string>& TIniFile::Load() const {
    Refresh();
    return FLines;
}

// The lines a write starts from: the file as it is now, read again whatever the kept
// lines say. Another writer's rewrite of the same size within the file system's time
// resolution looks like the file already read, and writing the kept lines back would
// drop that writer's entries. A file that is there but cannot be read raises: writing
// back only the new entry would throw away everything else in it.
std::vector<std::string> TIniFile::LinesToUpdate() const {
    FCacheValid = false;
    if (!Refresh()) throw EIniFileException(Format("Unable to write to %s", {FFileName}));
    return FLines;
}

void TIniFile::Save(const std::vector<std::string>& Lines) const {
    const std::string Failed = Format("Unable to write to %s", {FFileName});
    fs::path Target(FFileName);
    std::error_code Ec;
    auto Status = fs::status(Target, Ec);
    bool Exists = !Ec && fs::exists(Status);
    if (Exists && (Status.permissions() & fs::perms::owner_write) == fs::perms::none) throw EIniFileException(Failed);

    std::string Data;
    for (const auto& Line : Lines) {
        Data += Line;
        Data += "\r\n";
    }

    std::random_device Rd;
    fs::path Temp = Target;
    Temp += ".tmp" + IntToHex(Rd(), 8);
    std::FILE* F = std::fopen(Temp.string().c_str(), "wb");
    if (!F) throw EIniFileException(Failed);
    bool Ok = std::fwrite(Data.data(), 1, Data.size(), F) == Data.size();
    Ok = std::fflush(F) == 0 && Ok;
    Ok = std::fclose(F) == 0 && Ok;
    if (Ok && Exists) fs::permissions(Temp, Status.permissions(), Ec);
    if (Ok) {
        fs::rename(Temp, Target, Ec);
        Ok = !Ec;
    }
    if (!Ok) {
        fs::remove(Temp, Ec);
        throw EIniFileException(Failed);
    }
    // What was written is what the next read would find.
    FCacheValid = false;
    FLines = Lines;
    TDiskState Now;
    if (DiskStateOf(FFileName, Now) && Now.Exists && Now.Size == Data.size()) {
        FCacheState = std::make_unique<TDiskState>(Now);
        FCacheValid = true;
    }
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
    std::string Value;
    return FindEntry(Load(), Section, Ident, &Value) == NoLine ? Default : Unquote(Value);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    CheckText(Section + Ident + Value, FFileName);
    CheckNames(Section, Ident, FFileName);
    const TWriteLock Lock(FFileName);
    auto Lines = LinesToUpdate();
    std::string Line = Ident + "=" + Quote(Value);
    std::size_t Begin, End;
    if (!FindSection(Lines, Section, Begin, End)) {
        Lines.push_back("[" + Section + "]");
        Lines.push_back(Line);
    } else if (std::size_t At = FindEntry(Lines, Begin, End, Ident); At != NoLine) {
        Lines[At] = Line;
    } else {
        // After the section's last non-blank line, so blank separators stay below it.
        At = End;
        while (At > Begin + 1 && Trim(Lines[At - 1]).empty()) --At;
        Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(At), Line);
    }
    Save(Lines);
}

Integer TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, Integer Default) const {
    std::string S = ReadString(Section, Ident, "");
    if (S.size() > 2 && S[0] == '0' && (S[1] == 'x' || S[1] == 'X')) S = "$" + S.substr(2);
    return StrToIntDef(S, Default);
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, Integer Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

double TIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default) const {
    std::string S = ReadString(Section, Ident, "");
    double V;
    return TryStrToFloat(S, V) ? V : Default;
}

void TIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value) {
    WriteString(Section, Ident, FloatToStr(Value));
}

bool TIniFile::SectionExists(const std::string& Section) const {
    const auto& Lines = Load();
    std::size_t Begin, End;
    return FindSection(Lines, Section, Begin, End);
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
    return FindEntry(Load(), Section, Ident) != NoLine;
}

void TIniFile::ReadSection(const std::string& Section, TStrings* Strings) const {
    WithUpdate(Strings, [&] {
        Strings->Clear();
        ForEachEntry(Load(), Section, [&](const std::string& Key, const std::string&) { Strings->Add(Key); });
    });
}

void TIniFile::ReadSections(TStrings* Strings) const {
    WithUpdate(Strings, [&] {
        Strings->Clear();
        std::string Name;
        for (const auto& Line : Load())
            if (IsSectionHeader(Line, Name)) Strings->Add(Name);
    });
}

void TIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) const {
    WithUpdate(Strings, [&] {
        Strings->Clear();
        ForEachEntry(Load(), Section, [&](const std::string& Key, const std::string& Value) {
            Strings->Add(Key + "=" + Unquote(Value));
        });
    });
}

void TIniFile::EraseSection(const std::string& Section) {
    const TWriteLock Lock(FFileName);
    auto Lines = LinesToUpdate();
    std::size_t Begin, End;
    bool Any = false;
    while (FindSection(Lines, Section, Begin, End)) {
        Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(Begin), Lines.begin() + static_cast<std::ptrdiff_t>(End));
        Any = true;
    }
    if (Any) Save(Lines);
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
    const TWriteLock Lock(FFileName);
    auto Lines = LinesToUpdate();
    std::size_t At = FindEntry(Lines, Section, Ident);
    if (At == NoLine) return;
    Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(At));
    Save(Lines);
}

} // namespace rtl
