// server/convert.cpp — value conversions and the server's text forms.
#include "server/convert.h"

#include "server/numeric.h"

#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>

namespace srv {

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view kMonthNames[12] = {"january", "february", "march", "april", "may", "june",
                                              "july", "august", "september", "october", "november", "december"};

// The classes of the C locale, by hand: <cctype> calls through the locale's
// table for every character, and a copy In parses every number and date.
constexpr uint64_t kPow10[19] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL,
                                  100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL,
                                  10000000000000ULL, 100000000000000ULL, 1000000000000000ULL,
                                  10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL};

inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAlpha(char c) { return (static_cast<unsigned char>(c) | 0x20u) - 'a' < 26u; }
inline char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

const int64_t kDays1900 = DaysFromCivil(1900, 1, 1);
const int32_t kMinDays = static_cast<int32_t>(DaysFromCivil(1753, 1, 1) - DaysFromCivil(1900, 1, 1));
const int32_t kMaxDays = static_cast<int32_t>(DaysFromCivil(9999, 12, 31) - DaysFromCivil(1900, 1, 1));

int DaysInMonth(int y, int m) {
    static const int k[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return k[m - 1];
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The decimal digits of V (not negative) into Buf, which holds 40; their count.
int Int128Digits(char* Buf, Int128 v) {
    // Most values fit 64 bits, and their division is many times cheaper.
    if (v <= static_cast<Int128>(std::numeric_limits<uint64_t>::max()))
        return static_cast<int>(std::to_chars(Buf, Buf + 40, static_cast<uint64_t>(v)).ptr - Buf);
    char rev[40];
    int n = 0;
    do {
        rev[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v > 0);
    for (int i = 0; i < n; ++i) Buf[i] = rev[n - 1 - i];
    return n;
}

// Exact form of a number: Unscaled / 10^Scale. False for non-exact types.
bool ExactOf(const Value& v, Int128& unscaled, int& scale) {
    switch (v.Type) {
    case DataType::TinyInt: case DataType::SmallInt: case DataType::Int: case DataType::BigInt:
    case DataType::Bit: case DataType::UShort: case DataType::Long:
        unscaled = v.Int;
        scale = 0;
        return true;
    case DataType::Money: case DataType::Money4:
        unscaled = v.Int;
        scale = 4;
        return true;
    case DataType::Numeric: case DataType::Decimal:
        unscaled = v.Num.Unscaled;
        scale = v.Num.Scale;
        return true;
    default:
        return false;
    }
}

// Rescales with rounding half away from zero.
// A result past 128 bits saturates, which every range check then refuses.
Int128 Rescale(Int128 v, int from, int to) {
    if (to >= from) {
        if (v == 0) return 0;
        const Int128 max = ~(static_cast<Int128>(1) << 127);
        Int128 r = 0;
        if (to - from > 38 || __builtin_mul_overflow(v, Pow10(to - from), &r)) return v < 0 ? -max : max;
        return r;
    }
    if (from - to > 38) return 0;
    Int128 d = Pow10(from - to);
    Int128 q = v / d, r = v % d;
    if (r < 0) r = -r;
    // r >= d / 2 without doubling r: 2r passes 128 bits when d is 10^38
    if (r >= d - r) q += v < 0 ? -1 : 1;
    return q;
}

// Truncates toward zero.
Int128 Truncate(Int128 v, int from) {
    return from <= 0 ? v : v / Pow10(from);
}

bool IntRange(DataType t, Int128 v) {
    switch (t) {
    case DataType::TinyInt: return v >= 0 && v <= 255;
    case DataType::SmallInt: return v >= -32768 && v <= 32767;
    case DataType::UShort: return v >= 0 && v <= 65535;
    case DataType::Int: case DataType::Long: return v >= INT32_MIN && v <= INT32_MAX;
    case DataType::BigInt: return v >= INT64_MIN && v <= INT64_MAX;
    case DataType::Bit: return true;
    default: return false;
    }
}

bool MoneyRange(DataType t, Int128 v) {
    if (t == DataType::Money4) return v >= INT32_MIN && v <= INT32_MAX;
    return v >= INT64_MIN && v <= INT64_MAX;
}

bool IsMoneyType(DataType t) { return t == DataType::Money || t == DataType::Money4; }
bool IsFloatType(DataType t) { return t == DataType::Real || t == DataType::Float; }

// Takes a leading sign and the blanks after it off a trimmed number text,
// the one rule of every numeric type: "- 12" is -12 whatever it becomes.
// True for a minus.
bool TakeSign(std::string_view& s) {
    if (s.empty() || (s[0] != '+' && s[0] != '-')) return false;
    const bool neg = s[0] == '-';
    s.remove_prefix(1);
    s = Trim(s);
    return neg;
}

// Parses an exact decimal text: sign, digits, optional point and digits,
// optional exponent. Unscaled at Scale digits after the point (rounded).
ConvError ParseDecimal(std::string_view s, int scale, Int128& out, int maxIntDigits) {
    s = Trim(s);
    if (s.empty()) return ConvError::Syntax;
    const bool neg = TakeSign(s);
    if (!s.empty() && s[0] == '$') s.remove_prefix(1);
    if (s.size() <= 19 && scale <= 18) {
        // The common text: digits, then a point and no more digits than the
        // scale keeps, at most 18 of them before the point; worked in 64 bits
        // (what the loops below make of it, without rounding).
        uint64_t whole = 0, frac = 0;
        size_t k = 0;
        while (k < s.size() && IsDigit(s[k])) whole = whole * 10 + static_cast<uint64_t>(s[k++] - '0');
        const size_t wholeEnd = k;
        bool plain = wholeEnd > 0 && wholeEnd <= 18;
        int fracDigits = 0;
        if (plain && k < s.size()) {
            plain = s[k++] == '.';
            while (plain && k < s.size() && IsDigit(s[k])) {
                frac = frac * 10 + static_cast<uint64_t>(s[k++] - '0');
                ++fracDigits;
            }
            plain = plain && k == s.size() && fracDigits <= scale;
        }
        if (plain) {
            size_t lead = 0;
            while (lead < wholeEnd && s[lead] == '0') ++lead;
            if (static_cast<int>(wholeEnd - lead) > maxIntDigits) return ConvError::Overflow;
            const Int128 v = static_cast<Int128>(whole) * static_cast<Int128>(kPow10[scale]) +
                             static_cast<Int128>(frac * kPow10[scale - fracDigits]);
            out = neg ? -v : v;
            return ConvError::None;
        }
    }
    Int128 intPart = 0;
    int intDigits = 0;   // past 38 only counted: an exponent may yet move the point
    size_t i = 0;
    bool any = false;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        any = true;
        if (intPart == 0 && s[i] == '0') continue;
        if (++intDigits > 38) continue;
        intPart = intPart * 10 + (s[i] - '0');
    }
    if (i < s.size() && s[i] == ',') return ConvError::Syntax;
    Int128 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && IsDigit(s[i]); ++i) {
            any = true;
            if (fracDigits < scale) {
                frac = frac * 10 + (s[i] - '0');
                ++fracDigits;
            } else if (fracDigits == scale) {
                roundUp = s[i] >= '5';
                ++fracDigits;   // only the first dropped digit decides
            }
        }
    }
    if (!any) return ConvError::Syntax;
    int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // exponent form: go through the exact digits again by shifting
        ++i;
        bool eneg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
        if (i >= s.size()) return ConvError::Syntax;
        // past a billion the exponent places any text's digits beyond every numeric all the same
        for (; i < s.size() && IsDigit(s[i]); ++i)
            if (exponent < 1000000000) exponent = exponent * 10 + (s[i] - '0');
        if (eneg) exponent = -exponent;
    }
    if (i != s.size()) return ConvError::Syntax;
    if (exponent != 0) {
        // rare path: rebuild the digits and apply the exponent exactly
        std::string digits;
        std::string_view body = s.substr(0, s.find_first_of("eE"));
        int64_t pointPos = -1;
        for (char c : body) {
            if (c == '.') pointPos = static_cast<int64_t>(digits.size());
            else if (IsDigit(c)) digits += c;
        }
        if (pointPos < 0) pointPos = static_cast<int64_t>(digits.size());
        pointPos += exponent;
        // the value is 0.digits x 10^pointPos: without its leading zeros, its
        // whole part has pointPos digits, and its first digit lies at
        // 10^(pointPos - 1)
        const size_t lead = digits.find_first_not_of('0');
        if (lead == std::string::npos) {
            out = 0;
            return ConvError::None;
        }
        digits.erase(0, lead);
        pointPos -= static_cast<int64_t>(lead);
        if (pointPos > 38) return ConvError::Overflow;
        if (pointPos < -scale) {   // below half the last place kept: zero
            out = 0;
            return ConvError::None;
        }
        std::string rebuilt;
        if (pointPos <= 0) rebuilt = "0." + std::string(static_cast<size_t>(-pointPos), '0') + digits;
        else if (pointPos >= static_cast<int>(digits.size()))
            rebuilt = digits + std::string(static_cast<size_t>(pointPos) - digits.size(), '0');
        else rebuilt = digits.substr(0, static_cast<size_t>(pointPos)) + "." + digits.substr(static_cast<size_t>(pointPos));
        if (neg) rebuilt = "-" + rebuilt;
        return ParseDecimal(rebuilt, scale, out, maxIntDigits);
    }
    if (intDigits > maxIntDigits || intDigits > 38) return ConvError::Overflow;
    while (fracDigits < scale) {
        frac *= 10;
        ++fracDigits;
    }
    Int128 v = intPart * Pow10(scale) + frac;
    if (roundUp) v += 1;
    if (maxIntDigits + scale <= 38 && v >= Pow10(maxIntDigits + scale)) return ConvError::Overflow;
    out = neg ? -v : v;
    return ConvError::None;
}

// ---- date-time text ---------------------------------------------------------

struct Cursor {
    std::string_view s;
    size_t i = 0;
    void SkipSpaces() {
        while (i < s.size() && IsSpace(s[i])) ++i;
    }
    bool AtEnd() const { return i >= s.size(); }
    char Peek() const { return i < s.size() ? s[i] : '\0'; }
    int Digits(int& value, int maxDigits = 9) {
        int n = 0;
        value = 0;
        while (i < s.size() && n < maxDigits && IsDigit(s[i])) {
            value = value * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        return n;
    }
};

int MonthFromName(std::string_view w) {
    // a month's name or its beginning, at least three letters, in any case
    if (w.size() < 3) return 0;
    for (int m = 0; m < 12; ++m) {
        std::string_view full = kMonthNames[m];
        if (w.size() > full.size()) continue;
        size_t k = 0;
        while (k < w.size() && ToLower(w[k]) == full[k]) ++k;
        if (k == w.size()) return m + 1;
    }
    return 0;
}

// MonthFromName of the three letters S starts with (a month's first three
// letters are its own), compared at once rather than letter by letter.
constexpr uint32_t Key3(char A, char B, char C) {
    return static_cast<uint32_t>(static_cast<unsigned char>(A)) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(B)) << 8 | static_cast<unsigned char>(C);
}

inline int MonthOf3(std::string_view S) {
    // a byte with bit 5 set is a given lower-case letter only when it is
    // that letter in either case; the key, multiplied, gives each month a
    // place of its own among 16, where its key is kept to compare
    constexpr uint32_t kMultiplier = 0x2C4A3699u;
    struct Places {
        uint32_t Key[16] = {};
        unsigned char Month[16] = {};
        constexpr Places() {
            constexpr char kNames[] = "janfebmaraprmayjunjulaugsepoctnovdec";
            for (int m = 0; m < 12; ++m) {
                const uint32_t key = Key3(kNames[3 * m], kNames[3 * m + 1], kNames[3 * m + 2]);
                Key[(key * kMultiplier) >> 28] = key;
                Month[(key * kMultiplier) >> 28] = static_cast<unsigned char>(m + 1);
            }
        }
    };
    static constexpr Places kPlaces;
    const uint32_t key = Key3(static_cast<char>(S[0] | 0x20), static_cast<char>(S[1] | 0x20), static_cast<char>(S[2] | 0x20));
    const uint32_t at = (key * kMultiplier) >> 28;
    return kPlaces.Key[at] == key ? kPlaces.Month[at] : 0;
}

// hh[:mi[:ss[(:|.)fff]]][ ][AM|PM] → ticks since midnight
bool ParseTime(Cursor& c, int32_t& ticks, bool& dayCarry) {
    int h = 0, mi = 0, sec = 0;
    int64_t fracTicks = 0;
    if (c.Digits(h, 2) == 0) return false;
    if (c.Peek() == ':') {
        ++c.i;
        if (c.Digits(mi, 2) == 0) return false;
        if (c.Peek() == ':') {
            ++c.i;
            if (c.Digits(sec, 2) == 0) return false;
            if (c.Peek() == ':' || c.Peek() == '.') {
                bool decimal = c.Peek() == '.';
                ++c.i;
                int64_t num = 0, den = 1;
                int n = 0;
                while (c.i < c.s.size() && IsDigit(c.s[c.i])) {
                    if (n < 9) {
                        num = num * 10 + (c.s[c.i] - '0');
                        den *= 10;
                    }
                    ++n;
                    ++c.i;
                }
                if (n == 0 && !decimal) return false;
                if (!decimal) {
                    // "ss:mmm": milliseconds as a number
                    if (n > 3) return false;
                    den = 1000;
                }
                fracTicks = (num * 300 * 2 + den) / (2 * den);
            }
        }
    }
    c.SkipSpaces();
    if (c.i + 1 < c.s.size() + 1 && c.i < c.s.size()) {
        char a = ToUpper(c.Peek());
        if ((a == 'A' || a == 'P') && c.i + 1 < c.s.size() &&
            ToUpper(c.s[c.i + 1]) == 'M') {
            if (h < 1 || h > 12) return false;
            if (a == 'A' && h == 12) h = 0;
            if (a == 'P' && h != 12) h += 12;
            c.i += 2;
        }
    }
    if (h > 23 || mi > 59 || sec > 59) return false;
    int64_t t = (static_cast<int64_t>(h) * 3600 + mi * 60 + sec) * 300 + fracTicks;
    dayCarry = t >= TicksPerDay;
    ticks = static_cast<int32_t>(dayCarry ? t - TicksPerDay : t);
    return true;
}

bool ValidDate(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

int ExpandYear(int y, int digits) {
    if (digits > 2) return y;
    return y < 50 ? 2000 + y : 1900 + y;
}

// The date and time writers fill a buffer (a date and time take at most
// 40 bytes, within kValueTextMax): every date and time of a result or a
// copy Out passes here.

// "00" to "99", two characters a number.
constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// 0 <= v < 100
inline char* PutPair(char* p, unsigned v) {
    std::memcpy(p, kDigitPairs + 2 * v, 2);
    return p + 2;
}

// 0 <= v < 100: padded on the left with Pad
inline char* PutPad2(char* p, int v, char pad) {
    p = PutPair(p, static_cast<unsigned>(v));
    if (v < 10) p[-2] = pad;
    return p;
}

// V with at least Width characters, zeros after a minus sign ("%0<Width>d").
inline char* PutZeroPadded(char* p, int v, int width) {
    // the years, milliseconds and fields of every date, without a digit count
    if (v >= 0 && v < 100 && width == 2) return PutPair(p, static_cast<unsigned>(v));
    if (v >= 0 && v < 1000 && width == 3) {
        *p++ = static_cast<char>('0' + v / 100);
        return PutPair(p, static_cast<unsigned>(v % 100));
    }
    if (v >= 0 && v < 10000 && width == 4) {
        p = PutPair(p, static_cast<unsigned>(v / 100));
        return PutPair(p, static_cast<unsigned>(v % 100));
    }
    unsigned mag = static_cast<unsigned>(v);
    if (v < 0) {
        *p++ = '-';
        mag = 0u - mag;
        --width;
    }
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, mag);
    const int n = static_cast<int>(r.ptr - digits);
    for (int k = n; k < width; ++k) *p++ = '0';
    std::memcpy(p, digits, static_cast<size_t>(n));
    return p + n;
}

char* PutDatePart(char* p, int y, int m, int d, DateStyle style) {
    if (style == DateStyle::Iso) {
        p = PutZeroPadded(p, y, 4);
        *p++ = '-';
        p = PutZeroPadded(p, m, 2);
        *p++ = '-';
        return PutZeroPadded(p, d, 2);
    }
    std::memcpy(p, kMonths[m - 1], 3);
    p += 3;
    *p++ = ' ';
    p = PutPad2(p, d, ' ');
    *p++ = ' ';
    return PutZeroPadded(p, y, 4);
}

char* PutTimeFields(char* p, int h, int mi, int s, int ms, bool withSeconds, DateStyle style) {
    if (style == DateStyle::Iso) {
        p = PutZeroPadded(p, h, 2);
        *p++ = ':';
        p = PutZeroPadded(p, mi, 2);
        if (withSeconds) {
            *p++ = ':';
            p = PutZeroPadded(p, s, 2);
            *p++ = '.';
            p = PutZeroPadded(p, ms, 3);
        }
        return p;
    }
    int h12 = h % 12 == 0 ? 12 : h % 12;
    p = PutPad2(p, h12, ' ');
    *p++ = ':';
    p = PutPad2(p, mi, '0');
    if (withSeconds && style == DateStyle::Full) {
        *p++ = ':';
        p = PutPad2(p, s, '0');
        *p++ = ':';
        p = PutZeroPadded(p, ms, 3);
    }
    *p++ = h < 12 ? 'A' : 'P';
    *p++ = 'M';
    return p;
}

char* PutTimePart(char* p, int32_t ticks, bool withSeconds, DateStyle style) {
    const int secs = ticks / 300;
    return PutTimeFields(p, secs / 3600, secs / 60 % 60, secs % 60, TicksToMilliseconds(ticks % 300), withSeconds,
                         style);
}

// A date, a space and its time.
char* PutDateAndTime(char* p, DateTime dt, bool withSeconds, DateStyle style) {
    int y, m, d, h, mi, s, ms;
    SplitDateTime(dt, y, m, d, h, mi, s, ms);
    p = PutDatePart(p, y, m, d, style);
    *p++ = ' ';
    return PutTimeFields(p, h, mi, s, ms, withSeconds, style);
}

// A datetime in the Full style with seconds, "Mmm dd yyyy hh:mi:ss:mmmAM":
// every field at its place, what PutDateAndTime writes of it.
// The year, month and day of a day of the type's range (1753 to 9999,
// counted from Jan 1 1970) in 32-bit steps of multiplications and shifts:
// the same as CivilFromDays, which also takes any other day.
inline void CivilFromDaysInRange(int32_t Days, unsigned& Year, unsigned& Month, unsigned& Day) {
    // days from Mar 1 of year 0, in centuries, then years of the century,
    // then the day of the year counted from March
    const uint32_t n1 = 4 * static_cast<uint32_t>(Days + 719468) + 3;
    const uint32_t century = n1 / 146097;
    const uint32_t n2 = (n1 % 146097) | 3;
    const uint64_t p2 = uint64_t{2939745} * n2;
    const uint32_t yearOfCentury = static_cast<uint32_t>(p2 >> 32);
    const uint32_t dayOfYear = static_cast<uint32_t>(p2) / 2939745 / 4;
    const uint32_t n3 = 2141 * dayOfYear + 197913;
    const uint32_t month = n3 >> 16;   // 3 .. 14
    const bool nextYear = dayOfYear >= 306;   // January and February
    Year = 100 * century + yearOfCentury + (nextYear ? 1 : 0);
    Month = nextYear ? month - 12 : month;
    Day = (n3 & 0xFFFF) / 2141 + 1;
}

char* PutFullDateTime(char* p, DateTime dt) {
    if (DateTimeInRange(dt)) {
        // the type's range, the common case: every field at its place
        unsigned y, m, d;
        CivilFromDaysInRange(static_cast<int32_t>(dt.Days + kDays1900), y, m, d);
        const unsigned ticks = static_cast<unsigned>(dt.Ticks);
        const unsigned secs = ticks / 300;
        const unsigned h = secs / 3600;
        const unsigned minsecs = secs - h * 3600;
        const unsigned mi = minsecs / 60;
        const unsigned ms = ((ticks - secs * 300) * 10 + 1) / 3;
        std::memcpy(p, kMonths[m - 1], 3);
        p[3] = ' ';
        PutPad2(p + 4, static_cast<int>(d), ' ');
        p[6] = ' ';
        PutPair(p + 7, y / 100);
        PutPair(p + 9, y % 100);
        p[11] = ' ';
        const unsigned h12 = h >= 12 ? h - 12 : h;
        PutPad2(p + 12, h12 == 0 ? 12 : static_cast<int>(h12), ' ');
        p[14] = ':';
        PutPair(p + 15, mi);
        p[17] = ':';
        PutPair(p + 18, minsecs - mi * 60);
        p[20] = ':';
        p[21] = static_cast<char>('0' + ms / 100);
        PutPair(p + 22, ms % 100);
        p[24] = h < 12 ? 'A' : 'P';
        p[25] = 'M';
        return p + 26;
    }
    int y, m, d, h, mi, s, ms;
    SplitDateTime(dt, y, m, d, h, mi, s, ms);
    if (y < 0 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || s < 0 || ms < 0 ||
        ms > 999)
        return PutDateAndTime(p, dt, true, DateStyle::Full);
    std::memcpy(p, kMonths[m - 1], 3);
    p[3] = ' ';
    PutPad2(p + 4, d, ' ');
    p[6] = ' ';
    PutPair(p + 7, static_cast<unsigned>(y / 100));
    PutPair(p + 9, static_cast<unsigned>(y % 100));
    p[11] = ' ';
    PutPad2(p + 12, h % 12 == 0 ? 12 : h % 12, ' ');
    p[14] = ':';
    PutPair(p + 15, static_cast<unsigned>(mi));
    p[17] = ':';
    PutPair(p + 18, static_cast<unsigned>(s));
    p[20] = ':';
    p[21] = static_cast<char>('0' + ms / 100);
    PutPair(p + 22, static_cast<unsigned>(ms % 100));
    p[24] = h < 12 ? 'A' : 'P';
    p[25] = 'M';
    return p + 26;
}

// Money's ten-thousandths as the numeric its text is written from.
Numeric MoneyAsNumeric(int64_t TenThousandths) {
    Numeric n;
    n.Unscaled = TenThousandths;
    n.Precision = 19;
    n.Scale = 4;
    return n;
}

char* PutNumericText(char* p, const Numeric& V) {
    Int128 v = V.Unscaled;
    if (v < 0) {
        *p++ = '-';
        v = -v;
    }
    // All the digits, then the point Scale digits from their end (a whole
    // part of none is 0, a short fraction is padded with zeros in front).
    char digits[40];
    const size_t n = static_cast<size_t>(Int128Digits(digits, v));
    const size_t scale = V.Scale;
    if (n > scale) {
        std::memcpy(p, digits, n - scale);
        p += n - scale;
    } else {
        *p++ = '0';
    }
    if (scale > 0) {
        *p++ = '.';
        if (n < scale) {
            std::memset(p, '0', scale - n);
            p += scale - n;
        }
        const size_t frac = n < scale ? n : scale;
        std::memcpy(p, digits + (n - frac), frac);
        p += frac;
    }
    return p;
}

} // namespace

const char* ConvErrorText(ConvError E) {
    switch (E) {
    case ConvError::None: return "";
    case ConvError::Syntax: return "syntax error in the source data";
    case ConvError::Overflow: return "arithmetic overflow";
    case ConvError::Truncated: return "truncation";
    case ConvError::Unsupported: return "conversion between these datatypes is not supported";
    case ConvError::Precision: return "precision or scale out of range";
    }
    return "";
}

// ---- date helpers -----------------------------------------------------------

int32_t MillisecondsToTicks(int Milliseconds) { return (Milliseconds * 3 + 5) / 10; }

int TicksToMilliseconds(int32_t Ticks) { return (Ticks * 10 + 1) / 3; }

DateTime MakeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int Millisecond) {
    DateTime r;
    r.Days = static_cast<int32_t>(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) - kDays1900);
    int64_t t = (static_cast<int64_t>(Hour) * 3600 + Minute * 60 + Second) * 300 + MillisecondsToTicks(Millisecond);
    if (t >= TicksPerDay) {
        t -= TicksPerDay;
        ++r.Days;
    }
    r.Ticks = static_cast<int32_t>(t);
    return r;
}

void SplitDateTime(DateTime V, int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second, int& Millisecond) {
    CivilFromDays(V.Days + kDays1900, Year, Month, Day);
    int secs = V.Ticks / 300;
    Hour = secs / 3600;
    Minute = secs / 60 % 60;
    Second = secs % 60;
    Millisecond = TicksToMilliseconds(V.Ticks % 300);
}

bool DateTimeInRange(DateTime V) {
    return V.Days >= kMinDays && V.Days <= kMaxDays && V.Ticks >= 0 && V.Ticks < TicksPerDay;
}

DateTime SmallToDateTime(SmallDateTime V) { return DateTime{V.Days, V.Minutes * 60 * 300}; }

ConvError DateTimeToSmall(DateTime V, SmallDateTime& Out) {
    int32_t days = V.Days;
    int32_t minutes = V.Ticks / (60 * 300);
    if (V.Ticks % (60 * 300) >= 30 * 300) ++minutes;   // 30 seconds and more round up
    if (minutes >= 1440) {
        minutes -= 1440;
        ++days;
    }
    if (days < 0 || days > 65535) return ConvError::Overflow;
    Out.Days = days;
    Out.Minutes = minutes;
    return ConvError::None;
}

DateTime Now() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    // Sessions run on several threads, and localtime's result is shared.
    static std::mutex LocalTimeLock;
    std::tm tmv{};
    {
        std::lock_guard<std::mutex> Lock(LocalTimeLock);
        tmv = *std::localtime(&t);
    }
    return MakeDateTime(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec, ms);
}

// ---- value to text ----------------------------------------------------------

std::string DateTimeToText(DateTime V, DateStyle Style) {
    char buf[kValueTextMax];
    return std::string(buf, PutDateAndTime(buf, V, true, Style));
}

std::string SmallDateTimeToText(SmallDateTime V, DateStyle Style) {
    char buf[kValueTextMax];
    return std::string(buf, PutDateAndTime(buf, SmallToDateTime(V), Style == DateStyle::Iso, Style));
}

std::string MoneyToText(int64_t TenThousandths) { return NumericToText(MoneyAsNumeric(TenThousandths)); }

std::string NumericToText(const Numeric& V) {
    char buf[kValueTextMax];
    return std::string(buf, PutNumericText(buf, V));
}

std::string BinaryToHex(std::string_view Bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.resize(Bytes.size() * 2);
    for (size_t i = 0; i < Bytes.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(Bytes[i]);
        out[2 * i] = kHex[b >> 4];
        out[2 * i + 1] = kHex[b & 15];
    }
    return out;
}

char* PutValueText(char* P, const Value& V, DateStyle Style) {
    switch (V.Type) {
    case DataType::Real: return std::to_chars(P, P + kValueTextMax, static_cast<float>(V.Float)).ptr;
    case DataType::Float: return std::to_chars(P, P + kValueTextMax, V.Float).ptr;
    case DataType::Money: case DataType::Money4: return PutNumericText(P, MoneyAsNumeric(V.Int));
    case DataType::Numeric: case DataType::Decimal: return PutNumericText(P, V.Num);
    case DataType::DateTime:
        return Style == DateStyle::Full ? PutFullDateTime(P, V.Dt) : PutDateAndTime(P, V.Dt, true, Style);
    case DataType::DateTime4: return PutDateAndTime(P, SmallToDateTime(V.Sdt), Style == DateStyle::Iso, Style);
    case DataType::Date: {
        int y, m, d;
        CivilFromDays(V.Dt.Days + kDays1900, y, m, d);
        return PutDatePart(P, y, m, d, Style);
    }
    case DataType::Time: return PutTimePart(P, V.Dt.Ticks, true, Style == DateStyle::Default ? DateStyle::Full : Style);
    default: return std::to_chars(P, P + kValueTextMax, V.Int).ptr;   // the integers
    }
}

char* PutDateTimeText(char* P, DateTime V) { return PutFullDateTime(P, V); }

char* PutNumericKeyText(char* P, const unsigned char* Key, int Len, int Scale) {
    if (Len < 1 || Scale < 0 || Scale > MaxNumericPrecision) return nullptr;
    char* p = P;
    if (Key[0] == 0x80) {   // zero
        if (Len != 1) return nullptr;
        *p++ = '0';
        if (Scale > 0) {
            *p++ = '.';
            std::memset(p, '0', static_cast<size_t>(Scale));
            p += Scale;
        }
        return p;
    }
    NumericKeyHead h;
    if (!ReadNumericKeyHead(Key, Len, h)) return nullptr;
    const int e = h.Exp;
    const int pairs = h.Pairs;
    const int first = NumericKeyPair(Key, h, 0), last = NumericKeyPair(Key, h, pairs - 1);
    if (first < 0 || last < 0) return nullptr;
    const int n = 2 * pairs - (last % 10 == 0 ? 1 : 0);   // digits d1 .. dn
    // digits after the point, and in all, as the column's scale has them
    if (first < 10 || n - e > Scale || e + Scale > MaxNumericPrecision) return nullptr;
    // The digits in place around a point at kPoint, zeros all around them:
    // the whole part ends before it, the fraction starts at it.
    constexpr int kPoint = 48;   // past the most whole digits (38)
    char z[128];                 // the point, and the most digits before (37) and after it (38)
    std::memset(z, '0', sizeof z);
    char* d = z + kPoint - e;
    for (int i = 0; i < pairs; ++i) {
        const int pair = NumericKeyPair(Key, h, i);
        if (pair < 0) return nullptr;
        std::memcpy(d + 2 * i, kDigitPairs + 2 * pair, 2);
    }
    // P has room for kValueTextMax bytes: the short parts are copied whole
    // in one piece of a fixed size, what lies past their end written over.
    if (h.Neg) *p++ = '-';
    if (e <= 0) {
        *p++ = '0';
    } else {
        if (e <= 24) std::memcpy(p, z + kPoint - e, 24);
        else std::memcpy(p, z + kPoint - e, static_cast<size_t>(e));
        p += e;
    }
    if (Scale > 0) {
        *p++ = '.';
        if (Scale <= 16) std::memcpy(p, z + kPoint, 16);
        else std::memcpy(p, z + kPoint, static_cast<size_t>(Scale));
        p += Scale;
    }
    return p;
}

bool ValueToText(const Value& V, std::string& Out, DateStyle Style) {
    if (V.IsNull) return false;
    switch (V.Type) {
    case DataType::TinyInt: case DataType::SmallInt: case DataType::Int: case DataType::BigInt:
    case DataType::Bit: case DataType::UShort: case DataType::Long:
    case DataType::Real: case DataType::Float: case DataType::Money: case DataType::Money4:
    case DataType::Numeric: case DataType::Decimal:
    case DataType::DateTime: case DataType::DateTime4: case DataType::Date: case DataType::Time: {
        char buf[kValueTextMax];
        Out.append(buf, PutValueText(buf, V, Style));
        return true;
    }
    default:
        if (IsBinaryType(V.Type)) Out += BinaryToHex(V.Bytes);
        else Out += V.Bytes;
        return true;
    }
}

std::string ValueToText(const Value& V, DateStyle Style) {
    std::string s;
    ValueToText(V, s, Style);
    return s;
}

// ---- text to value ----------------------------------------------------------

namespace {

// Eight bytes from P, the first at the lowest place.
inline uint64_t Load8(const char* P) {
    uint64_t w;
    std::memcpy(&w, P, sizeof w);
    return w;
}

// Whether the bytes of W that Mask selects are all digits; Values gets each
// of them as its digit's value, every other byte zero. (A byte whose high
// half is 3 is a digit when adding 6 leaves that half, and never carries.)
inline bool DigitBytes(uint64_t W, uint64_t Mask, uint64_t& Values) {
    constexpr uint64_t kZeros = 0x3030303030303030u, kHigh = 0xF0F0F0F0F0F0F0F0u, kSix = 0x0606060606060606u;
    const uint64_t x = (W & Mask) | (kZeros & ~Mask);
    Values = x - kZeros;
    return ((x & kHigh) == kZeros) & (((x + kSix) & kHigh) == kZeros);
}

// A byte's value at place I of W.
inline unsigned ByteAt(uint64_t W, int I) { return static_cast<unsigned>(W >> (8 * I)) & 0xFF; }

// The form every date and time of a copy Out is written in, its digits and
// separators read eight bytes at a time: "Mmm dd yyyy hh:mi:ss:mmmAM", the day and the hour padded with a
// space. False when the text is not in that form or its value is not valid:
// the general reading then decides, with its own error. What it reads is
// what the general reading makes of the same text.
[[gnu::always_inline]] inline bool ParseOutForm(std::string_view s, DateTime& Out) {
    static_assert(std::endian::native == std::endian::little, "the words below are read with their first byte lowest");
    if (s.size() != 26 || s[3] != ' ') return false;
    const char* p = s.data();
    // "dd yyyy ", "hh:mi:ss" and "ss:mmmAM" (bytes 4, 12 and 18 on), read a word at a time
    uint64_t a = Load8(p + 4), b = Load8(p + 12);
    const uint64_t c = Load8(p + 18);
    if ((a & 0xFF00000000FF0000u) != 0x2000000000200000u || (b & 0xFF0000FF0000u) != 0x3A00003A0000u ||
        (c & 0xFF0000u) != 0x3A0000u)
        return false;
    // the day and the hour: " d" or "dd"
    if ((a & 0xFF) == ' ') a |= 0x10;
    if ((b & 0xFF) == ' ') b |= 0x10;
    uint64_t da, db, dc;
    if (!(DigitBytes(a, 0x00FFFFFFFF00FFFFu, da) & DigitBytes(b, 0xFFFF00FFFF00FFFFu, db) &
          DigitBytes(c, 0x0000FFFFFF000000u, dc)))
        return false;
    // each byte with the one after it, as a number of two digits (at most 99: nothing carries)
    const uint64_t pa = da * 10 + (da >> 8), pb = db * 10 + (db >> 8), pc = dc * 10 + (dc >> 8);
    const unsigned m = static_cast<unsigned>(MonthOf3(s));
    const unsigned d = ByteAt(pa, 0), y = ByteAt(pa, 3) * 100 + ByteAt(pa, 5), h12 = ByteAt(pb, 0),
                   mi = ByteAt(pb, 3), sec = ByteAt(pb, 6), ms = ByteAt(pc, 3) * 10 + ByteAt(dc, 5);
    const char half = static_cast<char>(ByteAt(c, 6) | 0x20);   // as MonthOf3 takes a letter in either case
    // each month's days (none for month 0, which is no month), and its first
    // day's place in a year that starts in March
    static constexpr unsigned char kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static constexpr uint16_t kFromMarch[13] = {0, 306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
    // only the 29th of February asks whether its year is a leap year
    const auto leapDay = [y, m, d] { return m == 2 && d == 29 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0); };
    if (y == 0 || (d - 1 >= kMonthDays[m] && !leapDay()) || h12 - 1 > 11 || mi > 59 || sec > 59 ||
        (half != 'a' && half != 'p') || (ByteAt(c, 7) | 0x20) != 'm')
        return false;
    const unsigned h = (h12 == 12 ? 0 : h12) + (half == 'p' ? 12 : 0);
    // ms * 600 + 1000 over 2000, the nearest tick
    const unsigned t = (h * 3600 + mi * 60 + sec) * 300 + (ms * 3 + 5) / 10;
    const bool carry = t >= static_cast<unsigned>(TicksPerDay);
    // days since March 1st of the year 0 (a year that starts in March has
    // its leap day last), then since 1970 as DaysFromCivil counts them
    const unsigned yy = y - (m <= 2 ? 1 : 0);
    const unsigned fromYear0 = yy * 365 + yy / 4 - yy / 100 + yy / 400 + kFromMarch[m] + d - 1;
    const int64_t days = static_cast<int64_t>(fromYear0) - 719468 - kDays1900 + (carry ? 1 : 0);
    if (days < kMinDays || days > kMaxDays) return false;
    Out.Days = static_cast<int32_t>(days);
    Out.Ticks = static_cast<int32_t>(carry ? t - static_cast<unsigned>(TicksPerDay) : t);
    return true;
}

// The plain texts a copy In mostly reads, taken without the general
// reading's trimming, signs and exponents: what they read is what the
// general reading makes of them, and every other text is left to it (false).

// A minus at most, then 1 to 18 digits (64 bits hold any of them).
bool PlainInteger(std::string_view s, int64_t& Out) {
    const size_t from = !s.empty() && s[0] == '-' ? 1 : 0;
    if (s.size() == from || s.size() - from > 18) return false;
    uint64_t v = 0;
    for (size_t k = from; k < s.size(); ++k) {
        const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(s[k])) - '0';
        if (d > 9) return false;
        v = v * 10 + d;
    }
    Out = from ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
}

// A minus at most, 1 to 18 digits, then a point and at most Scale digits
// (Scale at most 18): the value at Scale digits after the point, or
// Overflow (E) when more than MaxIntDigits digits but leading zeros stand
// before the point.
[[gnu::always_inline]] inline bool PlainDecimal(std::string_view s, int Scale, int MaxIntDigits, Int128& Out, ConvError& E) {
    if (Scale < 0 || Scale > 18) return false;
    const size_t from = !s.empty() && s[0] == '-' ? 1 : 0;
    size_t k = from;
    uint64_t whole = 0;
    unsigned d;
    while (k < s.size() && (d = static_cast<unsigned>(static_cast<unsigned char>(s[k])) - '0') <= 9) {
        whole = whole * 10 + d;
        ++k;
    }
    const size_t wholeEnd = k;
    if (wholeEnd == from || wholeEnd - from > 18) return false;
    uint64_t frac = 0;
    int fracDigits = 0;
    if (k < s.size()) {
        if (s[k++] != '.') return false;
        while (k < s.size() && (d = static_cast<unsigned>(static_cast<unsigned char>(s[k])) - '0') <= 9) {
            frac = frac * 10 + d;
            ++k;
            ++fracDigits;
        }
        if (k != s.size() || fracDigits > Scale) return false;
    }
    // the digits but leading zeros are whole's own (none for 0), at most 18
    E = MaxIntDigits < 0 || (MaxIntDigits < 18 && whole >= kPow10[MaxIntDigits]) ? ConvError::Overflow
                                                                                  : ConvError::None;
    const Int128 v = static_cast<Int128>(whole) * static_cast<Int128>(kPow10[Scale]) +
                     static_cast<Int128>(frac * kPow10[Scale - fracDigits]);
    Out = from ? -v : v;
    return true;
}

} // namespace

ConvError NumberTextKey(std::string_view Text, std::string& Key) {
    Key.clear();
    std::string_view s = Trim(Text);
    if (s.empty()) return ConvError::None;
    const bool neg = TakeSign(s);
    if (!s.empty() && s[0] == '$') s.remove_prefix(1);
    // the digits with the point taken out, and how many stood before it
    size_t i = 0;
    while (i < s.size() && IsDigit(s[i])) ++i;
    const size_t intEnd = i;
    std::string_view frac;
    if (i < s.size() && s[i] == '.') {
        const size_t from = ++i;
        while (i < s.size() && IsDigit(s[i])) ++i;
        frac = s.substr(from, i - from);
    }
    if (intEnd == 0 && frac.empty()) return ConvError::Syntax;
    int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        bool eneg = false;
        if (++i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
        const size_t from = i;
        // past a million the exponent places the value beyond every numeric all the same
        for (; i < s.size() && IsDigit(s[i]); ++i)
            if (exponent < 1000000) exponent = exponent * 10 + (s[i] - '0');
        if (i == from) return ConvError::Syntax;
        if (eneg) exponent = -exponent;
    }
    if (i != s.size()) return ConvError::Syntax;
    std::string digits;
    digits.reserve(intEnd + frac.size());
    digits.append(s.substr(0, intEnd)).append(frac);
    const size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        Key.assign(1, static_cast<char>(0x80));   // zero
        return ConvError::None;
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    digits.erase(0, lead);
    // the value is 0.digits x 10^e; a numeric's e lies between -37 (10^-38)
    // and 38, so one past them on either side keeps a value's place
    // against every numeric, whatever its digits
    int64_t e = static_cast<int64_t>(intEnd) - static_cast<int64_t>(lead) + exponent;
    if (e > 39 || e < -38) {
        digits = "1";
        e = e > 39 ? 39 : -38;
    }
    Key = DigitsKey(neg, digits, static_cast<int>(e));
    return ConvError::None;
}

ConvError ParseDateTime(std::string_view Text, DateTime& Out) {
    Cursor c{Trim(Text)};
    if (c.s.empty()) return ConvError::Syntax;
    if (ParseOutForm(c.s, Out)) return ConvError::None;
    int y = 1900, m = 1, d = 1;
    bool haveDate = false;
    if (IsAlpha(c.Peek())) {
        // mon dd yyyy
        size_t start = c.i;
        while (c.i < c.s.size() && IsAlpha(c.s[c.i])) ++c.i;
        m = MonthFromName(c.s.substr(start, c.i - start));
        if (m == 0) return ConvError::Syntax;
        c.SkipSpaces();
        if (c.Digits(d, 2) == 0) return ConvError::Syntax;
        if (c.Peek() == ',') ++c.i;
        c.SkipSpaces();
        int n = c.Digits(y, 4);
        if (n == 0) return ConvError::Syntax;
        y = ExpandYear(y, n);
        haveDate = true;
    } else {
        size_t start = c.i;
        int first = 0;
        int n = c.Digits(first, 8);
        if (n == 0) return ConvError::Syntax;
        char sep = c.Peek();
        if (n == 8 && sep != ':') {
            y = first / 10000;
            m = first / 100 % 100;
            d = first % 100;
            haveDate = true;
        } else if (n == 6 && sep != ':' && sep != '-' && sep != '/' && sep != '.') {
            y = ExpandYear(first / 10000, 2);
            m = first / 100 % 100;
            d = first % 100;
            haveDate = true;
        } else if (n == 4 && (sep == '-' || sep == '/' || sep == '.')) {
            // yyyy-mm-dd
            y = first;
            ++c.i;
            if (c.Digits(m, 2) == 0 || c.Peek() != sep) return ConvError::Syntax;
            ++c.i;
            if (c.Digits(d, 2) == 0) return ConvError::Syntax;
            haveDate = true;
        } else if (n <= 2 && (sep == '/' || sep == '-' || sep == '.')) {
            // mm/dd/yyyy
            m = first;
            ++c.i;
            if (c.Digits(d, 2) == 0 || c.Peek() != sep) return ConvError::Syntax;
            ++c.i;
            int yn = c.Digits(y, 4);
            if (yn == 0) return ConvError::Syntax;
            y = ExpandYear(y, yn);
            haveDate = true;
        } else {
            c.i = start;   // a time alone
        }
    }
    if (haveDate && !ValidDate(y, m, d)) return ConvError::Syntax;
    int32_t ticks = 0;
    bool carry = false;
    if (haveDate) {
        if (c.Peek() == 'T' || c.Peek() == 't') ++c.i;
        c.SkipSpaces();
    }
    if (!c.AtEnd()) {
        if (!ParseTime(c, ticks, carry)) return ConvError::Syntax;
        c.SkipSpaces();
        if (!c.AtEnd()) return ConvError::Syntax;
    }
    int64_t days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - kDays1900 + (carry ? 1 : 0);
    if (days < kMinDays || days > kMaxDays) return ConvError::Overflow;
    Out.Days = static_cast<int32_t>(days);
    Out.Ticks = ticks;
    return ConvError::None;
}

ConvError ParseMoney(std::string_view Text, int64_t& TenThousandths) {
    Int128 v;
    ConvError e = ParseDecimal(Text, 4, v, 34);
    if (e != ConvError::None) return e;
    if (!MoneyRange(DataType::Money, v)) return ConvError::Overflow;
    TenThousandths = static_cast<int64_t>(v);
    return ConvError::None;
}

ConvError ParseNumeric(std::string_view Text, int Precision, int Scale, Numeric& Out) {
    if (Precision < 1 || Precision > MaxNumericPrecision || Scale < 0 || Scale > Precision) return ConvError::Precision;
    Int128 v;
    ConvError e = ParseDecimal(Text, Scale, v, Precision - Scale);
    if (e != ConvError::None) return e;
    Out.Unscaled = v;
    Out.Precision = static_cast<uint8_t>(Precision);
    Out.Scale = static_cast<uint8_t>(Scale);
    return ConvError::None;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

ConvError ParseHex(std::string_view s, std::string& out) {
    s = Trim(s);
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    out.clear();
    size_t i = 0;
    if (s.size() % 2 == 1) {
        int v = HexDigit(s[0]);
        if (v < 0) return ConvError::Syntax;
        out += static_cast<char>(v);
        i = 1;
    }
    for (; i < s.size(); i += 2) {
        int a = HexDigit(s[i]), b = HexDigit(s[i + 1]);
        if (a < 0 || b < 0) return ConvError::Syntax;
        out += static_cast<char>(a * 16 + b);
    }
    return ConvError::None;
}

ConvError ParseInteger(std::string_view s, Int128& out) {
    s = Trim(s);
    const bool neg = TakeSign(s);
    if (s.empty()) return ConvError::Syntax;
    if (s.size() <= 18) {
        // fits 64 bits, whatever the digits
        int64_t v = 0;
        for (char ch : s) {
            if (!IsDigit(ch)) return ConvError::Syntax;
            v = v * 10 + (ch - '0');
        }
        out = neg ? -v : v;
        return ConvError::None;
    }
    Int128 v = 0;
    for (char ch : s) {
        if (!IsDigit(ch)) return ConvError::Syntax;
        v = v * 10 + (ch - '0');
        if (v > (static_cast<Int128>(1) << 70)) return ConvError::Overflow;
    }
    out = neg ? -v : v;
    return ConvError::None;
}

ConvError ParseFloat(std::string_view s, double& out) {
    s = Trim(s);
    const bool neg = TakeSign(s);
    // the sign is taken: a second one is no number
    if (s.empty() || s[0] == '-') return ConvError::Syntax;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    if (r.ec == std::errc::result_out_of_range) return ConvError::Overflow;
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return ConvError::Syntax;
    if (!std::isfinite(out)) return ConvError::Overflow;
    if (neg) out = -out;
    return ConvError::None;
}

ConvError FromExact(Int128 unscaled, int scale, const TypeSpec& t, Value& out) {
    DataType tt = t.Type;
    if (IsIntegerType(tt)) {
        Int128 v = Truncate(unscaled, scale);
        if (tt == DataType::Bit) v = v != 0 ? 1 : 0;
        if (!IntRange(tt, v)) return ConvError::Overflow;
        out.SetInt(tt, static_cast<int64_t>(v));
        return ConvError::None;
    }
    if (IsMoneyType(tt)) {
        Int128 v = Rescale(unscaled, scale, 4);
        if (!MoneyRange(tt, v)) return ConvError::Overflow;
        out.SetMoney(tt, static_cast<int64_t>(v));
        return ConvError::None;
    }
    if (IsNumericType(tt)) {
        Numeric n;
        n.Unscaled = unscaled;
        n.Scale = static_cast<uint8_t>(scale);
        n.Precision = 38;
        Numeric r;
        ConvError e = RescaleNumeric(n, t.Precision, t.Scale, r);
        if (e != ConvError::None) return e;
        out.SetNumeric(tt, r);
        return ConvError::None;
    }
    if (IsFloatType(tt)) {
        // a real straight from the digits: rounded once, as a float is (38 digits lie well inside a real's range)
        out.SetFloat(tt, tt == DataType::Real ? static_cast<double>(NumericToFloat(unscaled, scale))
                                              : NumericToDouble(unscaled, scale));
        return ConvError::None;
    }
    return ConvError::Unsupported;
}

// A finite double as a real or float column keeps it (a real rounded to
// single precision); Overflow past a real's range.
ConvError FloatOf(DataType tt, double& v) {
    if (!std::isfinite(v)) return ConvError::Overflow;
    if (tt == DataType::Real) {
        if (std::fabs(v) > std::numeric_limits<float>::max()) return ConvError::Overflow;
        v = static_cast<double>(static_cast<float>(v));
    }
    return ConvError::None;
}

// A float as an exact number at Scale digits after the point: the decimal
// it shows as, its shortest text (the fewest digits that read back as the
// same value; a real's of single precision), rounded half away from zero at
// Scale. So 2.675e0, which is 2.67499999999999982236431605997495353221893310546875
// in binary, is 2.68 at scale 2 as its text "2.675" is, and 0.1e0 is 0.1 at
// any scale. Every finite value converts, however small (to zero where its
// digits lie past Scale), and one past Precision digits is Overflow. The
// shortest text is taken in exponent form: left to choose, to_chars writes a
// large double in fixed digits, all of its binary value's
// (1152921504606846976 for 1152921504606847e3).
ConvError FloatToExact(double v, bool real, int precision, int scale, Numeric& out) {
    if (!std::isfinite(v)) return ConvError::Overflow;
    char buf[32];   // "-1.2345678901234567e-308" at most
    constexpr auto shortest = std::chars_format::scientific;
    const auto r = real ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), shortest)
                        : std::to_chars(buf, buf + sizeof buf, v, shortest);
    if (r.ec != std::errc()) return ConvError::Overflow;
    return ParseNumeric(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), precision, scale, out);
}

// Real is whether v is a real's value (its text is a real's).
ConvError FromFloat(double v, const TypeSpec& t, Value& out, bool real = false) {
    DataType tt = t.Type;
    if (!std::isfinite(v)) return ConvError::Overflow;
    if (IsFloatType(tt)) {
        ConvError e = FloatOf(tt, v);
        if (e != ConvError::None) return e;
        out.SetFloat(tt, v);
        return ConvError::None;
    }
    if (IsIntegerType(tt)) {
        double tv = std::trunc(v);
        if (std::fabs(tv) > 9.3e18) return ConvError::Overflow;
        Int128 iv = static_cast<Int128>(static_cast<long double>(tv));
        return FromExact(iv, 0, t, out);
    }
    if (IsMoneyType(tt)) {
        Numeric n;
        const ConvError e = FloatToExact(v, real, MaxNumericPrecision, 4, n);
        if (e != ConvError::None) return e;
        return FromExact(n.Unscaled, 4, t, out);
    }
    if (IsNumericType(tt)) {
        Numeric n;
        const ConvError e = FloatToExact(v, real, t.Precision, t.Scale, n);
        if (e != ConvError::None) return e;
        out.SetNumeric(tt, n);
        return ConvError::None;
    }
    return ConvError::Unsupported;
}

ConvError FromDate(DateTime dt, const TypeSpec& t, Value& out) {
    switch (t.Type) {
    case DataType::DateTime: out.SetDateTime(dt); return ConvError::None;
    case DataType::DateTime4: {
        SmallDateTime s;
        ConvError e = DateTimeToSmall(dt, s);
        if (e != ConvError::None) return e;
        out.SetSmallDateTime(s);
        return ConvError::None;
    }
    case DataType::Date:
        out.Type = DataType::Date;
        out.IsNull = false;
        out.Dt = DateTime{dt.Days, 0};
        return ConvError::None;
    case DataType::Time:
        out.Type = DataType::Time;
        out.IsNull = false;
        out.Dt = DateTime{0, dt.Ticks};
        return ConvError::None;
    default: return ConvError::Unsupported;
    }
}

ConvError CheckLength(const TypeSpec& t, size_t n) {
    if (t.MaxLength > 0 && n > static_cast<size_t>(t.MaxLength)) return ConvError::Truncated;
    return ConvError::None;
}

} // namespace

ConvError RescaleNumeric(const Numeric& In, int Precision, int Scale, Numeric& Out) {
    if (Precision < 1 || Precision > MaxNumericPrecision || Scale < 0 || Scale > Precision) return ConvError::Precision;
    Int128 v = Rescale(In.Unscaled, In.Scale, Scale);
    Int128 lim = Pow10(Precision);
    if (v >= lim || v <= -lim) return ConvError::Overflow;
    Out.Unscaled = v;
    Out.Precision = static_cast<uint8_t>(Precision);
    Out.Scale = static_cast<uint8_t>(Scale);
    return ConvError::None;
}

namespace {

// The readings of a trimmed, non-blank text that TextToValue and
// TextToStored share.
ConvError TextToInteger(std::string_view s, DataType tt, int64_t& out) {
    Int128 v;
    ConvError e = ParseInteger(s, v);
    if (e != ConvError::None) return e;
    if (tt == DataType::Bit) v = v != 0 ? 1 : 0;
    if (!IntRange(tt, v)) return ConvError::Overflow;
    out = static_cast<int64_t>(v);
    return ConvError::None;
}

ConvError TextToMoney(std::string_view s, DataType tt, int64_t& out) {
    ConvError e = ParseMoney(s, out);
    if (e != ConvError::None) return e;
    return MoneyRange(tt, out) ? ConvError::None : ConvError::Overflow;
}

} // namespace

ConvError TextToValue(std::string_view Text, const TypeSpec& Target, Value& Out) {
    DataType tt = Target.Type;
    if (IsCharType(tt)) {
        ConvError e = CheckLength(Target, Text.size());
        if (e != ConvError::None) return e;
        Out.SetBytes(tt, Text);
        return ConvError::None;
    }
    if (IsBinaryType(tt)) {
        Out.Type = tt;
        Out.IsNull = false;
        ConvError e = ParseHex(Text, Out.Bytes);
        if (e != ConvError::None) return e;
        return CheckLength(Target, Out.Bytes.size());
    }
    std::string_view s = Trim(Text);
    if (s.empty()) {
        Out.SetNull(tt);
        return ConvError::None;
    }
    if (IsIntegerType(tt)) {
        int64_t v;
        ConvError e = TextToInteger(s, tt, v);
        if (e != ConvError::None) return e;
        Out.SetInt(tt, v);
        return ConvError::None;
    }
    if (IsMoneyType(tt)) {
        int64_t v;
        ConvError e = TextToMoney(s, tt, v);
        if (e != ConvError::None) return e;
        Out.SetMoney(tt, v);
        return ConvError::None;
    }
    if (IsNumericType(tt)) {
        Numeric n;
        ConvError e = ParseNumeric(s, Target.Precision, Target.Scale, n);
        if (e != ConvError::None) return e;
        Out.SetNumeric(tt, n);
        return ConvError::None;
    }
    if (IsFloatType(tt)) {
        double v;
        ConvError e = ParseFloat(s, v);
        if (e != ConvError::None) return e;
        return FromFloat(v, Target, Out);
    }
    if (IsDateType(tt)) {
        DateTime dt;
        ConvError e = ParseDateTime(s, dt);
        if (e != ConvError::None) return e;
        return FromDate(dt, Target, Out);
    }
    return ConvError::Unsupported;
}

namespace {

// A date read for a column of type Tt, as it stores it.
ConvError StoredDate(DataType Tt, DateTime& Dt) {
    switch (Tt) {
    case DataType::DateTime: return ConvError::None;
    case DataType::DateTime4: {
        SmallDateTime small;
        const ConvError e = DateTimeToSmall(Dt, small);
        if (e != ConvError::None) return e;
        Dt = SmallToDateTime(small);
        return ConvError::None;
    }
    case DataType::Date: Dt.Ticks = 0; return ConvError::None;
    default: Dt.Days = 0; return ConvError::None;   // time
    }
}

} // namespace

namespace {

// TextToStored's general way: the text trimmed, read by the general readings.
[[gnu::noinline]] ConvError TextToStoredGenerally(std::string_view Text, const TypeSpec& Target, StoredValue& Out) {
    const DataType tt = Target.Type;
    const std::string_view s = Trim(Text);
    Out.IsNull = s.empty();
    if (Out.IsNull) return ConvError::None;
    switch (tt) {
    case DataType::TinyInt: case DataType::SmallInt: case DataType::Int: case DataType::BigInt: case DataType::Bit:
    case DataType::UShort: case DataType::Long:
        return TextToInteger(s, tt, Out.Int);
    case DataType::Money: case DataType::Money4: return TextToMoney(s, tt, Out.Int);
    case DataType::Numeric: case DataType::Decimal: return ParseNumeric(s, Target.Precision, Target.Scale, Out.Num);
    case DataType::Real: case DataType::Float: {
        ConvError e = ParseFloat(s, Out.Float);
        if (e != ConvError::None) return e;
        return FloatOf(tt, Out.Float);
    }
    default: break;
    }
    ConvError e = ParseDateTime(s, Out.Dt);
    if (e != ConvError::None) return e;
    return StoredDate(tt, Out.Dt);
}

} // namespace

ConvError TextToStoredInteger(std::string_view Text, DataType Type, StoredValue& Out) {
    int64_t v;
    if (!PlainInteger(Text, v)) return TextToStoredGenerally(Text, TypeSpec{Type}, Out);
    Out.IsNull = false;
    if (Type == DataType::Bit) v = v != 0 ? 1 : 0;
    if (!IntRange(Type, v)) return ConvError::Overflow;
    Out.Int = v;
    return ConvError::None;
}

ConvError TextToStoredMoney(std::string_view Text, DataType Type, StoredValue& Out) {
    Int128 v;
    ConvError e;
    if (!PlainDecimal(Text, 4, 34, v, e)) return TextToStoredGenerally(Text, TypeSpec{Type}, Out);
    Out.IsNull = false;
    if (e != ConvError::None) return e;
    if (!MoneyRange(DataType::Money, v) || !MoneyRange(Type, v)) return ConvError::Overflow;
    Out.Int = static_cast<int64_t>(v);
    return ConvError::None;
}

ConvError TextToStoredExact(std::string_view Text, const TypeSpec& Target, StoredValue& Out) {
    const int prec = Target.Precision, scale = Target.Scale;
    Int128 v;
    ConvError e;
    if (prec < 1 || prec > MaxNumericPrecision || scale < 0 || scale > prec ||
        !PlainDecimal(Text, scale, prec - scale, v, e))
        return TextToStoredGenerally(Text, Target, Out);
    Out.IsNull = false;
    if (e != ConvError::None) return e;
    Out.Num.Unscaled = v;
    Out.Num.Precision = static_cast<uint8_t>(prec);
    Out.Num.Scale = static_cast<uint8_t>(scale);
    return ConvError::None;
}

ConvError TextToStoredDate(std::string_view Text, DataType Type, StoredValue& Out) {
    if (!ParseOutForm(Text, Out.Dt)) return TextToStoredGenerally(Text, TypeSpec{Type}, Out);
    Out.IsNull = false;
    return StoredDate(Type, Out.Dt);
}

ConvError TextToStored(std::string_view Text, const TypeSpec& Target, StoredValue& Out) {
    // one switch instead of asking each family in turn; the plain texts of
    // each family first, the rest by the general way
    const DataType tt = Target.Type;
    switch (tt) {
    case DataType::TinyInt: case DataType::SmallInt: case DataType::Int: case DataType::BigInt: case DataType::Bit:
    case DataType::UShort: case DataType::Long:
        return TextToStoredInteger(Text, tt, Out);
    case DataType::Money: case DataType::Money4: return TextToStoredMoney(Text, tt, Out);
    case DataType::Numeric: case DataType::Decimal: return TextToStoredExact(Text, Target, Out);
    case DataType::Real: case DataType::Float: return TextToStoredGenerally(Text, Target, Out);
    case DataType::DateTime: case DataType::DateTime4: case DataType::Date: case DataType::Time:
        return TextToStoredDate(Text, tt, Out);
    default: return ConvError::Unsupported;
    }
}

ConvError ConvertValue(const Value& In, const TypeSpec& Target, Value& Out, DateStyle Style) {
    DataType tt = Target.Type;
    if (In.IsNull) {
        Out.SetNull(tt);
        return ConvError::None;
    }
    DataType st = In.Type;
    if (IsCharType(st)) {
        if (IsBinaryType(tt)) {
            Out.Type = tt;
            Out.IsNull = false;
            ConvError e = ParseHex(In.Bytes, Out.Bytes);
            if (e != ConvError::None) return e;
            return CheckLength(Target, Out.Bytes.size());
        }
        if (&In == &Out) {
            Value copy = In;
            return TextToValue(copy.Bytes, Target, Out);
        }
        return TextToValue(In.Bytes, Target, Out);
    }
    if (IsCharType(tt)) {
        std::string text;
        ValueToText(In, text, Style);
        ConvError e = CheckLength(Target, text.size());
        if (e != ConvError::None) return e;
        Out.Type = tt;
        Out.IsNull = false;
        Out.Bytes = std::move(text);
        return ConvError::None;
    }
    if (IsBinaryType(st)) {
        if (IsBinaryType(tt)) {
            ConvError e = CheckLength(Target, In.Bytes.size());
            if (e != ConvError::None) return e;
            if (&In != &Out) Out.Bytes = In.Bytes;
            Out.Type = tt;
            Out.IsNull = false;
            return ConvError::None;
        }
        if (IsIntegerType(tt)) {
            // big-endian bytes as an integer
            if (In.Bytes.size() > 8) return ConvError::Overflow;
            uint64_t v = 0;
            for (unsigned char b : In.Bytes) v = v << 8 | b;
            return FromExact(static_cast<Int128>(static_cast<int64_t>(v)), 0, Target, Out);
        }
        return ConvError::Unsupported;
    }
    if (IsBinaryType(tt)) {
        if (IsIntegerType(st)) {
            int n = FixedLength(st);
            std::string bytes;
            for (int i = n - 1; i >= 0; --i) bytes += static_cast<char>((static_cast<uint64_t>(In.Int) >> (8 * i)) & 0xFF);
            ConvError e = CheckLength(Target, bytes.size());
            if (e != ConvError::None) return e;
            Out.Type = tt;
            Out.IsNull = false;
            Out.Bytes = std::move(bytes);
            return ConvError::None;
        }
        return ConvError::Unsupported;
    }
    Int128 unscaled;
    int scale;
    if (ExactOf(In, unscaled, scale)) {
        if (IsDateType(tt)) return ConvError::Unsupported;
        Value tmp;
        ConvError e = FromExact(unscaled, scale, Target, tmp);
        if (e == ConvError::None) {
            Out.Type = tmp.Type;
            Out.IsNull = false;
            Out.Int = tmp.Int;
            Out.Float = tmp.Float;
            Out.Num = tmp.Num;
        }
        return e;
    }
    if (IsFloatType(st)) {
        if (IsDateType(tt)) return ConvError::Unsupported;
        double v = In.Float;
        return FromFloat(v, Target, Out, st == DataType::Real);
    }
    if (IsDateType(st)) {
        DateTime dt = st == DataType::DateTime4 ? SmallToDateTime(In.Sdt) : In.Dt;
        if (st == DataType::Date) dt.Ticks = 0;
        if (st == DataType::Time) dt.Days = 0;
        return FromDate(dt, Target, Out);
    }
    return ConvError::Unsupported;
}

int CompareValues(const Value& A, const Value& B) {
    if (A.IsNull || B.IsNull) return (A.IsNull ? 0 : 1) - (B.IsNull ? 0 : 1);
    if (IsByteType(A.Type) && IsByteType(B.Type)) {
        std::string_view a = A.Bytes, b = B.Bytes;
        if (IsCharType(A.Type)) {
            while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
            while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
        }
        int c = a.compare(b);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (IsDateType(A.Type) && IsDateType(B.Type)) {
        DateTime a = A.Type == DataType::DateTime4 ? SmallToDateTime(A.Sdt) : A.Dt;
        DateTime b = B.Type == DataType::DateTime4 ? SmallToDateTime(B.Sdt) : B.Dt;
        if (a.Days != b.Days) return a.Days < b.Days ? -1 : 1;
        return a.Ticks < b.Ticks ? -1 : a.Ticks > b.Ticks ? 1 : 0;
    }
    Int128 ua, ub;
    int sa, sb;
    if (ExactOf(A, ua, sa) && ExactOf(B, ub, sb)) {
        if (sa == sb) return ua < ub ? -1 : ua > ub ? 1 : 0;
        // the keys order as the values do, whatever their scales
        unsigned char ka[MaxNumericKey], kb[MaxNumericKey];
        const int na = NumericKey(ua, sa, ka), nb = NumericKey(ub, sb, kb);
        int c = std::memcmp(ka, kb, static_cast<size_t>(na < nb ? na : nb));
        if (c == 0) c = na - nb;
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    auto toDouble = [](const Value& v) {
        Int128 u;
        int s;
        if (ExactOf(v, u, s)) return NumericToDouble(u, s);
        return v.Float;
    };
    double a = toDouble(A), b = toDouble(B);
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace srv
