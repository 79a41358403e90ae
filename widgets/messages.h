// widgets/messages.h — the widget library's numbered message texts, its exception
// family and the alphabetic character set of picture masks.
//
// Every text the library shows or raises is looked up by a 16-bit number; a number
// that is not in the table gives "Unknown".
#pragma once
#include <bitset>
#include <functional>
#include <string>

#include "rtl/sysutils.h"

namespace widgets {

// The text of message Number (only its low 16 bits count), or "Unknown".
std::string GetMessageText(rtl::Cardinal Number);
// The text of message Number (low 16 bits), or "" when the table has no such number.
std::string LookupMessageNumber(rtl::Cardinal Number);
// Number of entries in the table, and the number of the entry at Index (sorted ascending).
int MessageCount();
rtl::Word MessageNumberAt(int Index);

// ---- Exceptions: each carries only its message text.
class EOvcException : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

class ENoTimersAvailable : public EOvcException {
public:
    ENoTimersAvailable();   // 30189
};

class ECmdProcessorError : public EOvcException {
public:
    using EOvcException::EOvcException;
};
class EDuplicateCommand : public ECmdProcessorError {
public:
    EDuplicateCommand();   // 30169
};
class ETableNotFound : public ECmdProcessorError {
public:
    ETableNotFound();   // 30170
};

class EEntryFieldError : public EOvcException {
public:
    using EOvcException::EOvcException;
};
class EInvalidDataType : public EEntryFieldError {
public:
    EInvalidDataType();   // 30194
};
class EInvalidPictureMask : public EEntryFieldError {
public:
    explicit EInvalidPictureMask(const std::string& Mask);   // 30202 with the mask
};
class EInvalidRangeValue : public EEntryFieldError {
public:
    // DataType is a field's data type byte; only its code (the low 6 bits) chooses the text.
    explicit EInvalidRangeValue(rtl::Byte DataType);
};

class ENotebookError : public EOvcException {
public:
    using EOvcException::EOvcException;
};
class EInvalidPageIndex : public ENotebookError {
public:
    EInvalidPageIndex();   // 30193
};
class EInvalidTabFont : public ENotebookError {
public:
    EInvalidTabFont();   // 30195
};

// The date and time masks that EInvalidRangeValue puts into its texts for the Date
// and Time types. The international settings replace them with their own masks; until
// then they come from the class library's short date and long time formats.
extern std::function<std::string()> RangeDateMask;
extern std::function<std::string()> RangeTimeMask;

// ---- Picture masks: the characters that a, A and l accept (blank , - . A..Z a..z and
// the platform's alphabetic characters from 128 to 255), made once on first use.
using TCharSet = std::bitset<256>;
const TCharSet& AlphaCharSet();

} // namespace widgets
