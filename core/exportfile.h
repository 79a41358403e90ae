// core/exportfile.h — the data-set export file (an HTML table, or one delimited
// line per record), the keyed stream scrambler of the save files, and the
// whole-or-nothing file write both use.
#pragma once
#include <string>

namespace db {
class TDataSet;
}
namespace rtl {
class TStream;
}

namespace tarnix {

// Export formats: 0 tab, 1 comma, 2 and 4 no separator, 5 an HTML page; any other an empty file.
inline constexpr int ExportTab = 0, ExportComma = 1, ExportNone = 2, ExportNone4 = 4, ExportHtml = 5;

// Writes the data set's records to FileName and comes back to the current record.
// Never raises: a failure is shown in a box "Error Accessing File '%s'" (caption the
// data set's name, error icon) and the file as it was stays.
void SaveDataSetToFile(db::TDataSet* DataSet, int Format, const std::string& FileName);

// Two lower-case hex digits per byte, each byte XORed with the key's characters in
// turn (an empty key leaves the bytes as they are).
std::string EncodeStr(const std::string& Key, const std::string& Text);
// The inverse; a pair that is not hexadecimal reads as a blank (32) before the key.
std::string DecodeStr(const std::string& Key, const std::string& Text);
// The same over a whole stream, written back from position 0 and rewound. The stream
// is not truncated: after decoding, the encoded tail follows the decoded bytes.
void EncodeStream(const std::string& Key, rtl::TStream* Stream);
void DecodeStream(const std::string& Key, rtl::TStream* Stream);

// Writes Size bytes as the file FileName, whole or not at all: into a temporary file
// beside it, renamed into place. A failure raises EFCreateError and leaves an old file untouched.
void SaveBytesToFile(const std::string& FileName, const void* Data, std::size_t Size);

} // namespace tarnix
