// server/like.cpp — the pattern matcher of LIKE and patindex.
#include "server/like.h"

#include <string>

namespace srv {

LikePattern::LikePattern(std::string_view Pattern, int Escape) {
    const char* p = Pattern.data();
    const char* pe = p + Pattern.size();
    auto push = [&](Kind K, uint8_t Ch = 0, uint32_t SetNo = 0) { FElems.push_back(Elem{K, Ch, SetNo}); };
    while (p < pe) {
        const char c = *p;
        if (Escape >= 0 && c == static_cast<char>(Escape) && p + 1 < pe) {
            push(Kind::Char, static_cast<uint8_t>(p[1]));
            p += 2;
            continue;
        }
        if (c == '%') {
            if (FElems.empty() || FElems.back().K != Kind::Any) push(Kind::Any);
            ++p;
            continue;
        }
        if (c == '_') {
            push(Kind::One);
            ++p;
            continue;
        }
        if (c == '[') {
            const char* q = p + 1;
            const bool neg = q < pe && *q == '^';
            if (neg) ++q;
            std::bitset<256> set;
            const char* start = q;
            // a "]" right after the opening bracket belongs to the set
            while (q < pe && (*q != ']' || q == start)) {
                if (q + 2 < pe && q[1] == '-' && q[2] != ']') {
                    for (unsigned ch = static_cast<unsigned char>(q[0]); ch <= static_cast<unsigned char>(q[2]); ++ch)
                        set.set(ch);
                    q += 3;
                } else {
                    set.set(static_cast<unsigned char>(*q));
                    ++q;
                }
            }
            if (q >= pe) {
                // unclosed: nothing can match it, nor the rest of the pattern
                push(Kind::None);
                return;
            }
            if (neg) set.flip();
            FSets.push_back(set);
            push(Kind::Set, 0, static_cast<uint32_t>(FSets.size() - 1));
            p = q + 1;
            continue;
        }
        push(Kind::Char, static_cast<uint8_t>(c));
        ++p;
    }
}

bool LikePattern::Accepts(const Elem& E, unsigned char C) const {
    switch (E.K) {
    case Kind::Char: return E.Ch == C;
    case Kind::One: return true;
    case Kind::Set: return FSets[E.SetNo].test(C);
    default: return false;
    }
}

namespace {

// Where the value's trailing blanks begin: a match may end anywhere from there.
size_t BlankTail(std::string_view V) {
    size_t t = V.size();
    while (t > 0 && V[t - 1] == ' ') --t;
    return t;
}

} // namespace

// Every element but "%" takes exactly one character, so a failed attempt
// needs to move only the latest "%" on by one: the earlier ones already took
// as little as they could. Each "%" moves at most once per value character,
// so the time is bounded by pattern length × value length.
bool LikePattern::Matches(std::string_view Value, WorkMeter* Meter) const {
    const size_t m = FElems.size(), n = Value.size(), tail = BlankTail(Value);
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t pi = 0, si = 0, starP = kNone, starS = 0;
    WorkMeter none;
    WorkMeter& meter = Meter ? *Meter : none;
    for (;;) {
        meter.Tick();
        if (pi < m) {
            if (FElems[pi].K == Kind::Any) {
                starP = pi++;
                starS = si;
                if (pi == m) return true;   // a final "%" takes the rest
                continue;
            }
            if (si < n && Accepts(FElems[pi], static_cast<unsigned char>(Value[si]))) {
                ++pi;
                ++si;
                continue;
            }
        } else if (si >= tail) {
            return true;
        }
        if (starP == kNone || starS >= n) return false;
        pi = starP + 1;
        si = ++starS;
    }
}

// For every start at once: Ok[i] says whether the pattern's elements from j
// on match Value from i on, computed for j from the last element back to the
// first, in one array of the value's length.
int32_t LikePattern::FirstMatch(std::string_view Value, WorkMeter* Meter) const {
    const size_t n = Value.size(), tail = BlankTail(Value);
    std::vector<uint8_t> ok(n + 1);
    for (size_t i = 0; i <= n; ++i) ok[i] = i >= tail;
    for (size_t j = FElems.size(); j-- > 0;) {
        // one pass over the value per element
        if (Meter) Meter->Tick(static_cast<int64_t>(n) + 1);
        const Elem& e = FElems[j];
        if (e.K == Kind::Any) {
            uint8_t any = 0;
            for (size_t i = n + 1; i-- > 0;) ok[i] = any |= ok[i];
        } else {
            for (size_t i = 0; i < n; ++i) ok[i] = ok[i + 1] && Accepts(e, static_cast<unsigned char>(Value[i]));
            ok[n] = 0;
        }
    }
    for (size_t i = 0; i <= n; ++i)
        if (ok[i]) return static_cast<int32_t>(i) + 1;
    return 0;
}

int32_t PatIndex(std::string_view Pattern, std::string_view Value, WorkMeter* Meter) {
    std::string open(Pattern);
    if (!open.empty() && open.front() == '%') open.erase(0, 1);
    if (!open.empty() && open.back() != '%') open += '%';
    return LikePattern(open, -1).FirstMatch(Value, Meter);
}

} // namespace srv
