// widgets/strutils.h — the text routines of the entry fields: number texts, character
// and substring edits, trimming and text to 32-bit integer.
//
// They work on std::string in place and count positions from 0, as the edit buffers
// of the entry fields do.
#pragma once
#include <string>

#include "rtl/types.h"

namespace widgets {

std::string BinaryText(rtl::Cardinal Value);   // 32 digits "0"/"1", most significant first
std::string HexWordText(rtl::Word Value);      // 4 upper-case hex digits
std::string HexLongText(rtl::Cardinal Value);  // 8 upper-case hex digits
std::string OctalText(rtl::Cardinal Value);    // 12 digits, zero-padded
std::string FillText(char Ch, int Count);      // Count copies of Ch

char LowerChar(char Ch);   // the platform's lower and upper case of one character
char UpperChar(char Ch);

// Single characters and substrings, positions from 0.
void DeleteCharAt(std::string& S, int Pos);                   // nothing past the end
void InsertCharAt(std::string& S, char Ch, int Pos);          // past the end appends
bool FindChar(const std::string& S, char Ch, int& Pos);       // first occurrence
void InsertTextAt(std::string& S, const std::string& Text, int Pos);
void InsertChars(std::string& S, char Ch, int Count, int Pos);
std::string CopyText(const std::string& S, int Pos, int Count);   // "" when Pos is past the end
void DeleteChars(std::string& S, int Pos, int Count);
bool FindText(const std::string& S, const std::string& Sub, int& Pos);

void TrimTrailingBlanks(std::string& S);
void TrimBlanks(std::string& S);
// Removes the superfluous characters around the exponent of a real-number text
// ("1.5E+0005" becomes "1.5E+5", "2.0E+0000" becomes "2.0").
void TrimExponent(std::string& S);

// Text to a signed 32-bit integer: blanks around it are ignored, a sign may lead, and
// "$" or "0x" read up to 8 hexadecimal digits as a 32-bit pattern. Texts longer than
// 255 characters, bad characters and values outside -2147483648..2147483647 fail;
// ErrorPos is then the 1-based position of the offending character (0 on success).
bool TextToLong(const std::string& S, rtl::Integer& Value, int& ErrorPos);

} // namespace widgets
