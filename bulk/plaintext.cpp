// bulk/plaintext.cpp — the plain texts a copy In passes to the Bulk-Library.
#include "bulk/plaintext.h"

#include <cstdint>
#include <cstring>

namespace tarnix {

namespace {

int DaysIn(int Year, int Month) {
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Month == 2 && Leap ? 29 : Days[Month - 1];
}

std::uint64_t Load8(const char* At) {
    std::uint64_t Word;
    std::memcpy(&Word, At, sizeof(Word));
    return Word;
}

// A word of eight bytes of a text, laid out from a picture of them: ' ',
// ':' stand for themselves, 'd' for a digit, 'p' for a digit or a blank
// (the blank read as a zero), '.' for a byte not looked at here. Each
// picture becomes the masks below once, at compile time.
struct TWordShape {
    std::uint64_t Pattern = 0;   // the separators, and '0' where a digit goes
    std::uint64_t Mask = 0;      // 0xFF at a separator, 0xF0 at a digit
    std::uint64_t Six = 0;       // 0x06 at a digit
    std::uint64_t Digits = 0;    // 0xF0 at a digit
    std::uint64_t Padded = 0;    // 0xFF at a place a blank may fill
    constexpr explicit TWordShape(const char (&Picture)[9]) {
        for (int I = 0; I < 8; ++I) {
            const int Shift = 8 * I;
            const char C = Picture[I];
            if (C == 'd' || C == 'p') {
                Pattern |= std::uint64_t{'0'} << Shift;
                Mask |= std::uint64_t{0xF0} << Shift;
                Six |= std::uint64_t{0x06} << Shift;
                Digits |= std::uint64_t{0xF0} << Shift;
                if (C == 'p') Padded |= std::uint64_t{0xFF} << Shift;
            } else if (C != '.') {
                Pattern |= std::uint64_t{static_cast<unsigned char>(C)} << Shift;
                Mask |= std::uint64_t{0xFF} << Shift;
            }
        }
    }
    // The word's bytes less the pattern (a digit's value where a digit
    // goes), or nothing when a byte is not what the picture says.
    bool Read(std::uint64_t Word, std::uint64_t& Values) const {
        // A blank in a padded place reads as a zero.
        const std::uint64_t Blanks = Word ^ (0x2020202020202020ULL & Padded);
        const std::uint64_t BlankBytes = ~(((Blanks & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | Blanks | 0x7F7F7F7F7F7F7F7FULL);
        Word |= (BlankBytes >> 7) * 0x10 & Padded;
        const std::uint64_t X = Word ^ Pattern;
        if ((X & Mask) != 0 || ((X + Six) & Digits) != 0) return false;
        Values = X;
        return true;
    }
};

// The digit of byte I of a word read by a shape.
constexpr int DigitAt(std::uint64_t Values, int I) { return static_cast<int>((Values >> (8 * I)) & 0xF); }

// The month of its three letters as the Out form writes them, 0 for none:
// the letters' key, multiplied, gives each month a place of its own.
int MonthOf(const char* T) {
    constexpr std::uint32_t Multiplier = 0xCF24CF6FU;
    static constexpr char Names[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    struct TPlaces {
        std::uint32_t Key[16] = {};
        unsigned char Month[16] = {};
        constexpr TPlaces() {
            for (int M = 0; M < 12; ++M) {
                const std::uint32_t Key = static_cast<std::uint32_t>(static_cast<unsigned char>(Names[3 * M])) |
                                          static_cast<std::uint32_t>(static_cast<unsigned char>(Names[3 * M + 1])) << 8 |
                                          static_cast<std::uint32_t>(static_cast<unsigned char>(Names[3 * M + 2])) << 16;
                const std::uint32_t Place = (Key * Multiplier) >> 28;
                this->Key[Place] = Key;
                Month[Place] = static_cast<unsigned char>(M + 1);
            }
        }
    };
    static constexpr TPlaces Places;
    const std::uint32_t Key = static_cast<std::uint32_t>(static_cast<unsigned char>(T[0])) |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(T[1])) << 8 |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(T[2])) << 16;
    const std::uint32_t Place = (Key * Multiplier) >> 28;
    return Places.Key[Place] == Key ? Places.Month[Place] : 0;
}

} // namespace

// Its places are read eight bytes at a time.
bool PlainDateTime(std::string_view Text, int FirstYear, int LastYear) {
    static constexpr TWordShape DayAndYear(" pd dddd");      // bytes 3 to 10
    static constexpr TWordShape Time(" pd:dd:d");            // 11 to 18, with the seconds
    static constexpr TWordShape ShortTime(" pd:dd..");       // 11 to 18, without
    static constexpr TWordShape Seconds("dd:ddd..");         // 18 to 25
    const std::size_t Size = Text.size();
    if (Size != 19 && Size != 26) return false;
    const char* T = Text.data();
    const int Month = MonthOf(T);
    if (Month == 0) return false;
    std::uint64_t Date = 0, Clock = 0, Rest = 0;
    if (!DayAndYear.Read(Load8(T + 3), Date)) return false;
    int Second = 0;
    const char* Half;
    if (Size == 26) {
        if (!Time.Read(Load8(T + 11), Clock) || !Seconds.Read(Load8(T + 18), Rest)) return false;
        Second = DigitAt(Rest, 0) * 10 + DigitAt(Rest, 1);
        Half = T + 24;
    } else {
        if (!ShortTime.Read(Load8(T + 11), Clock)) return false;
        Half = T + 17;
    }
    if ((Half[0] != 'A' && Half[0] != 'P') || Half[1] != 'M') return false;
    const int Day = DigitAt(Date, 1) * 10 + DigitAt(Date, 2);
    const int Year = DigitAt(Date, 4) * 1000 + DigitAt(Date, 5) * 100 + DigitAt(Date, 6) * 10 + DigitAt(Date, 7);
    const int Hour = DigitAt(Clock, 1) * 10 + DigitAt(Clock, 2);
    const int Minute = DigitAt(Clock, 4) * 10 + DigitAt(Clock, 5);
    return Year >= FirstYear && Year <= LastYear && Day >= 1 && (Day <= 28 || Day <= DaysIn(Year, Month)) && Hour >= 1 &&
           Hour <= 12 && Minute <= 59 && Second <= 59;
}

TPlainRule PlainRule(CS_INT DataType, CS_INT Precision, CS_INT Scale) {
    auto Number = [](int Whole, int Fraction, bool Signed, int MaxLength = 0) {
        TPlainRule R;
        R.Kind = TPlainRule::Number;
        R.Whole = static_cast<unsigned char>(Whole);
        R.Fraction = static_cast<unsigned char>(Fraction);
        R.Signed = Signed;
        R.MaxLength = static_cast<unsigned char>(MaxLength);
        return R;
    };
    auto Date = [](int FirstYear, int LastYear) {
        TPlainRule R;
        R.Kind = TPlainRule::DateTime;
        R.FirstYear = static_cast<short>(FirstYear);
        R.LastYear = static_cast<short>(LastYear);
        return R;
    };
    switch (DataType) {
    case CS_TINYINT_TYPE: return Number(2, 0, false);
    case CS_SMALLINT_TYPE: return Number(4, 0, true);
    case CS_INT_TYPE: return Number(9, 0, true);
    case CS_BIGINT_TYPE: return Number(18, 0, true);
    case CS_NUMERIC_TYPE:
    case CS_DECIMAL_TYPE:
        if (Precision < 1 || Precision > 38 || Scale < 0 || Scale > Precision || Precision == Scale) return {};
        return Number(Precision - Scale, Scale, true);
    case CS_MONEY_TYPE: return Number(14, 4, true);
    case CS_MONEY4_TYPE: return Number(5, 4, true);
    case CS_FLOAT_TYPE: return Number(15, 15, true, 17);
    // Clear of the ends of each range: a time rounded up never leaves it.
    case CS_DATETIME_TYPE: return Date(1753, 9998);
    case CS_DATETIME4_TYPE: return Date(1900, 2078);
    default: return {};
    }
}

bool PlainText(CS_INT DataType, CS_INT Precision, CS_INT Scale, std::string_view Text) {
    return PlainText(PlainRule(DataType, Precision, Scale), Text);
}

bool HasPlainText(CS_INT DataType, CS_INT Precision, CS_INT Scale) {
    return PlainText(DataType, Precision, Scale, "1") || PlainText(DataType, Precision, Scale, "Jan  1 1950 12:00AM");
}

} // namespace tarnix
