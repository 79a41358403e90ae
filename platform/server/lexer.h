// server/lexer.h — the Transact-SQL tokenizer.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace srv {

enum class Tk {
    Ident,      // name, [name], "name" (quoted identifiers), #temp
    Variable,   // @name, @@name
    String,     // 'text' (and "text" without quoted identifiers); Text holds the unquoted value
    Number,     // 12, 12.5, 1e3
    Hex,        // 0x0102
    Op,         // punctuation and operators: ( ) , . ; = <> != <= >= !< !> + - * / % & | ^ ~
    End,
};

struct SqlToken {
    Tk Kind = Tk::End;
    std::string Text;     // identifier without brackets, string value, operator, number text
    int Line = 1;
    size_t Pos = 0;       // offset in the batch text
    size_t EndPos = 0;
    bool Quoted = false;  // [name] or "name": never a keyword

    bool Is(const char* Keyword) const;     // identifier equal ignoring case (not quoted)
    bool IsOp(const char* O) const { return Kind == Tk::Op && Text == O; }
};

// The token at I, or the closing End token past the end: statements read
// ahead without checking every step.
inline const SqlToken& At(const std::vector<SqlToken>& T, size_t I) { return T[I < T.size() ? I : T.size() - 1]; }

// Splits Text into tokens; comments (--, /* */) and blanks are dropped.
// On an unterminated string or comment returns false with the line in ErrLine.
bool Tokenize(std::string_view Text, bool QuotedIdentifier, std::vector<SqlToken>& Out, int& ErrLine);

std::string Upper(std::string_view S);
std::string Lower(std::string_view S);
bool EqualNoCase(std::string_view A, std::string_view B);

} // namespace srv
