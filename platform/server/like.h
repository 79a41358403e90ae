// server/like.h — the pattern matcher of LIKE and patindex.
#pragma once
#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

#include "server/workmeter.h"

namespace srv {

// A LIKE pattern, compiled once: "%" any run of characters, "_" one
// character, "[abc]" / "[a-z]" one character of the set ("]" first in the set
// stands for itself), "[^...]" one character outside it, and the escape
// character makes the character after it literal (not inside brackets). An
// unclosed "[" matches nothing. Trailing blanks of the value do not matter.
//
// Matching takes time bounded by the product of the pattern's and the value's
// lengths and memory of the value's length, whatever the pattern: no
// backtracking that grows with the number of "%". That time is counted on
// Meter, when one is given, which may stop the match by throwing.
class LikePattern {
public:
    // Escape: the escape character, or -1 for none.
    LikePattern(std::string_view Pattern, int Escape);

    bool Matches(std::string_view Value, WorkMeter* Meter = nullptr) const;
    // The position (from 1) of the first place in Value from which the
    // pattern matches the rest of it, or 0 when there is none.
    int32_t FirstMatch(std::string_view Value, WorkMeter* Meter = nullptr) const;

private:
    enum class Kind : uint8_t { Any, Char, One, Set, None };
    struct Elem {
        Kind K;
        uint8_t Ch;        // Char
        uint32_t SetNo;    // Set: index into FSets
    };
    bool Accepts(const Elem& E, unsigned char C) const;

    std::vector<Elem> FElems;   // runs of "%" kept as one Any
    std::vector<std::bitset<256>> FSets;
};

// patindex(pattern, value): the pattern's leading "%" is dropped and a
// trailing one supplied, so the result is where the rest first matches.
int32_t PatIndex(std::string_view Pattern, std::string_view Value, WorkMeter* Meter = nullptr);

} // namespace srv
