// server/lexer.cpp — the Transact-SQL tokenizer.
#include "server/lexer.h"

#include <cctype>

namespace srv {

std::string Upper(std::string_view S) {
    std::string r(S);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string Lower(std::string_view S) {
    std::string r(S);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool EqualNoCase(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i]))) return false;
    return true;
}

bool SqlToken::Is(const char* Keyword) const {
    return Kind == Tk::Ident && !Quoted && EqualNoCase(Text, Keyword);
}

namespace {
bool IsNameStart(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalpha(u) || c == '_' || c == '#' || u >= 0x80;
}
bool IsNameChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '#' || c == '$' || c == '@' || u >= 0x80;
}
} // namespace

// Scans the batch once, left to right, and on success always ends Out with one End token; on
// failure Out keeps the tokens read so far, and ErrLine holds the line where the unterminated
// string, identifier or comment opened. ErrLine is left untouched on success.
bool Tokenize(std::string_view s, bool QuotedIdentifier, std::vector<SqlToken>& Out, int& ErrLine) {
    Out.clear();
    size_t i = 0;
    int line = 1;
    auto push = [&](Tk k, std::string text, size_t start, bool quoted = false) {
        SqlToken t;
        t.Kind = k;
        t.Text = std::move(text);
        t.Line = line;
        t.Pos = start;
        // The lambda is called only after i has moved past the token, so EndPos is one past its
        // last character.
        t.EndPos = i;
        t.Quoted = quoted;
        Out.push_back(std::move(t));
    };
    while (i < s.size()) {
        char c = s[i];
        // Newlines are tested before isspace so that each one still advances the line count.
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // Stops at the newline without consuming it, so the branch above still counts that line.
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            int startLine = line;
            i += 2;
            int depth = 1;
            while (i < s.size() && depth > 0) {
                if (s[i] == '\n') ++line;
                if (s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/') {
                    --depth;
                    i += 2;
                } else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
                    ++depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            if (depth > 0) {
                ErrLine = startLine;
                return false;
            }
            continue;
        }
        size_t start = i;
        int startLine = line;
        // With QuotedIdentifier off, a double quote opens a string just as a single quote does. A
        // doubled closing quote stands for one quote, so 'it''s' gives the text it's.
        if (c == '\'' || (c == '"' && !QuotedIdentifier)) {
            char q = c;
            std::string text;
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == q) {
                    if (i + 1 < s.size() && s[i + 1] == q) {
                        text += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (s[i] == '\n') ++line;
                text += s[i++];
            }
            if (!closed) {
                ErrLine = startLine;
                return false;
            }
            // The token is built here instead of through push because a string spanning lines has
            // already advanced line, and the token must carry startLine.
            SqlToken t;
            t.Kind = Tk::String;
            t.Text = std::move(text);
            t.Line = startLine;
            t.Pos = start;
            t.EndPos = i;
            Out.push_back(std::move(t));
            continue;
        }
        // Only a doubled double quote collapses to one character; inside brackets the first "]"
        // ends the name.
        if (c == '"' || c == '[') {
            char close = c == '"' ? '"' : ']';
            std::string text;
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == close) {
                    if (close == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                        text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text += s[i++];
            }
            if (!closed) {
                ErrLine = startLine;
                return false;
            }
            // Quoted is set so that Is never takes a bracketed or double-quoted name such as
            // [select] for a keyword.
            push(Tk::Ident, std::move(text), start, true);
            continue;
        }
        // The "0x" prefix is left out of Text: "0x1F" gives "1F", and a bare "0x" gives an empty
        // Hex token.
        if (c == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            i += 2;
            while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) ++i;
            push(Tk::Hex, std::string(s.substr(start + 2, i - start - 2)), start);
            continue;
        }
        // A leading "." counts when a digit follows, so ".5" is one number. The exponent is taken
        // only when a digit follows "e" or its sign, so "1e" gives Number "1" and then Ident "e".
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            if (i < s.size() && s[i] == '.') {
                ++i;
                while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            }
            if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
                size_t j = i + 1;
                if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
                if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
                    i = j;
                    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
                }
            }
            push(Tk::Number, std::string(s.substr(start, i - start)), start);
            continue;
        }
        // The @ signs stay in Text: "@@rowcount" keeps both, and a lone "@" gives the Variable
        // "@".
        if (c == '@') {
            ++i;
            if (i < s.size() && s[i] == '@') ++i;
            while (i < s.size() && IsNameChar(s[i])) ++i;
            push(Tk::Variable, std::string(s.substr(start, i - start)), start);
            continue;
        }
        // Any byte from 0x80 up counts as a name character, so multibyte names lex as one
        // identifier. Text keeps the original case, and keyword tests compare without case.
        if (IsNameStart(c)) {
            while (i < s.size() && IsNameChar(s[i])) ++i;
            push(Tk::Ident, std::string(s.substr(start, i - start)), start);
            continue;
        }
        // operators
        static const char* const kTwo[] = {"<>", "!=", "<=", ">=", "!<", "!>", "*=", "=*", "||"};
        bool matched = false;
        // Two-character operators are tried first so "<>" is one token, not "<" and ">". Any other
        // byte falls through to a one-character Op, so unknown characters never fail tokenizing.
        if (i + 1 < s.size()) {
            for (const char* op : kTwo) {
                if (s[i] == op[0] && s[i + 1] == op[1]) {
                    i += 2;
                    push(Tk::Op, op, start);
                    matched = true;
                    break;
                }
            }
        }
        if (matched) continue;
        ++i;
        push(Tk::Op, std::string(1, c), start);
    }
    // The End token sits at the final line with Pos and EndPos equal to the text's length; At()
    // returns it for any index past the end.
    SqlToken end;
    end.Kind = Tk::End;
    end.Line = line;
    end.Pos = end.EndPos = s.size();
    Out.push_back(end);
    return true;
}

} // namespace srv
