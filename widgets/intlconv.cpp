// widgets/intlconv.cpp — date and time pictures, and dates and times to text and
// back under a picture (position for position: a text has its picture's length).
#include <algorithm>
#include <cctype>

#include "rtl/sysutils.h"
#include "widgets/intl.h"

using namespace rtl;

namespace widgets {

namespace {

// Every picture and text is cut to this many characters before use.
constexpr std::size_t MaxPicture = 255;
// A number is padded to this width before WriteField copies it from the right. Positions of a
// wider run keep their picture letters.
constexpr std::size_t MaxField = 40;      // widest field that is written
// ReadField keeps at most this many characters of a month name, and TimeTextToHMS compares at most
// this many of a designator.
constexpr std::size_t MaxRead = 20;       // most characters read of a name or a designator
// PackResult's result is cut to this length.
constexpr std::size_t MaxPacked = 80;

// Upper-cases through the runtime's locale-aware conversion, so field letters match in either
// case.
char UpCh(char C) { return AnsiUpperCase(std::string(1, C))[0]; }
bool IsLowerLetter(char C) { return C >= 'a' && C <= 'z'; }
std::string Cut(const std::string& S) { return S.substr(0, MaxPicture); }

// Length of the run of equal characters that starts at I.
std::size_t RunLength(const std::string& S, std::size_t I) {
    std::size_t J = I;
    while (J < S.size() && S[J] == S[I]) ++J;
    return J - I;
}

// The run of Letter (either case) around position I of S.
void RunAround(const std::string& S, std::size_t I, char Letter, std::size_t& Start, std::size_t& End) {
    // The run widens both ways over characters equal to Letter in either case, so "Hh" of a time
    // picture counts as one run. End is one past the run's last position.
    char U = UpCh(Letter);
    Start = I;
    while (Start > 0 && UpCh(S[Start - 1]) == U) --Start;
    End = I;
    while (End < S.size() && UpCh(S[End]) == U) ++End;
}

void BlankLetter(std::string& S, char Letter) {
    // Every occurrence of Letter in either case is blanked, across the whole string.
    char U = UpCh(Letter);
    for (char& C : S)
        if (UpCh(C) == U) C = ' ';
}

// Writes a number or a name into the run of Letter in Text (the text being built):
// the run around its first lower-case occurrence, else around its first upper-case one.
void WriteField(std::string& Text, char Letter, const std::string& Value, bool IsName) {
    // The run is searched in the text being built, so letters a name wrote earlier could be taken
    // as a field; this is why callers must order their writes.
    std::size_t At = Text.find(static_cast<char>(std::tolower(static_cast<unsigned char>(Letter))));
    if (At == std::string::npos) At = Text.find(static_cast<char>(std::toupper(static_cast<unsigned char>(Letter))));
    if (At == std::string::npos) return;
    std::size_t Start, End;
    RunAround(Text, At, Letter, Start, End);
    std::string V;
    if (IsName) {
        // A name is cut or blank-padded to the run width and so starts at the run's left:
        // "January" in "nnn" gives "Jan".
        V = Value.substr(0, End - Start);
        V.resize(End - Start, ' ');
    } else {
        // A number is right-aligned: it is blank-padded on the left to MaxField, then copied from
        // its last digit leftward. A run narrower than the number keeps its low digits, so 2024 in
        // "yy" gives "24".
        V = std::string(MaxField - std::min(MaxField, Value.size()), ' ') + Value.substr(0, MaxField);
    }
    std::size_t P = End, Q = V.size();
    while (P > Start && Q > 0) {
        --P;
        --Q;
        char Pic = Text[P];
        char C = V[Q];
        if (IsName) {
            // Upper-case N and W pictures show the name in capitals: "NNN" gives "JAN".
            if (Pic == 'N' || Pic == 'W') C = UpCh(C);
        } else if (C == ' ' && IsLowerLetter(Pic)) {
            // Blanks under a lower-case letter become zeros, while upper-case letters keep them
            // blank: 5 shows as "05" in "dd" and " 5" in "DD".
            C = '0';
        }
        Text[P] = C;
    }
}

void WriteNumber(std::string& Text, char Letter, Integer Value) {
    WriteField(Text, Letter, IntToStr(Value), false);
}

} // namespace

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

std::string TOvcIntlSup::ShortDatePicture(bool ForceCentury) const {
    std::string P = Cut(ShortDate);
    struct Adjust { char Letter; std::size_t Width; bool FixCase; };
    // Day and month get at least two positions and the year two, or four with ForceCentury. A
    // wider run is never shortened.
    const Adjust Fields[3] = {{'d', 2, true}, {'m', 2, true}, {'y', ForceCentury ? 4u : 2u, false}};
    for (const auto& F : Fields) {
        char Lower = F.Letter, Upper = static_cast<char>(std::toupper(static_cast<unsigned char>(F.Letter)));
        // The lower-case letter is sought first. A mask such as "M/d/yyyy" has only an upper-case
        // M, which is then found instead.
        std::size_t At = P.find(Lower);
        char Found = Lower;
        if (At == std::string::npos) {
            At = P.find(Upper);
            Found = Upper;
        }
        if (At == std::string::npos) continue;
        std::size_t L = RunLength(P, At);
        // Copies are inserted at the run's start. L stays the length read from the mask, before
        // widening.
        if (L < F.Width) P.insert(At, F.Width - L, Found);
        // A one-letter run (no leading zero) becomes upper case and so blank-filled, while a
        // two-letter upper-case run becomes lower case and so zero-filled. Example: "M/d/yyyy"
        // gives "MM/DD/yyyy" and "MM/dd/yy" gives "mm/dd/yy". The replace covers the whole
        // picture.
        if (F.FixCase) {
            if (L == 1 && Found == Lower) std::replace(P.begin(), P.end(), Lower, Upper);
            else if (L == 2 && Found == Upper) std::replace(P.begin(), P.end(), Upper, Lower);
        }
    }
    return Cut(P);
}

std::string TOvcIntlSup::TimePicture(bool ShowSeconds) const {
    std::string P = ShowSeconds ? "hh:mm:ss" : "hh:mm";
    // Without a leading zero only the first hour position turns upper case. "Hh" is still one run,
    // so 5 shows as " 5" and 10 as "10".
    if (!TLZero) P[0] = 'H';
    std::size_t L = std::max(AMString.size(), PMString.size());
    // For twelve-hour time a designator run is added, as wide as the longer of the AM and PM
    // strings, giving for example "hh:mm tt".
    if (TwelveHour && L > 0) P += " " + std::string(L, 't');
    return P;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

Integer TOvcIntlSup::ReadField(const std::string& Picture, const std::string& Text, char Letter,
                               Integer Default, bool DigitsOnly) const {
    // A text that does not line up with its picture reads as Default, as does a picture without
    // the letter. A field that is present but blank reads as -1.
    if (Text.size() != Picture.size()) return Default;
    std::size_t Lo = Picture.find(static_cast<char>(std::tolower(static_cast<unsigned char>(Letter))));
    std::size_t Up = Picture.find(static_cast<char>(std::toupper(static_cast<unsigned char>(Letter))));
    // npos is the largest size_t, so min picks whichever case occurs first in the picture, or
    // stays npos when neither does.
    std::size_t Start = std::min(Lo, Up);
    if (Start == std::string::npos) return Default;
    char U = UpCh(Letter);
    std::string Collected;
    std::size_t Width = 0;
    // A name is read from its first characters; a number whole, however wide its field,
    // so that its leading zeros do not hide its last digits.
    const std::size_t Most = U == 'N' ? MaxRead : Picture.size();
    // Blanks within the field are skipped, so " 5" reads 5. Width counts the whole run even past
    // Most.
    for (std::size_t I = Start; I < Picture.size() && UpCh(Picture[I]) == U; ++I, ++Width)
        if (Text[I] != ' ' && Collected.size() < Most) Collected += Text[I];
    if (Collected.empty()) return -1;
    if (DigitsOnly && Collected.find_first_not_of("0123456789") != std::string::npos) return -1;
    if (U == 'N') {
        // Width lets a short field match a name by its first letters.
        Integer M = MonthNameToMonth(Collected, static_cast<Integer>(Width));
        return M == 0 ? -1 : M;
    }
    Integer V;
    // Any text TryStrToInt rejects also gives -1.
    return TryStrToInt(Collected, V) ? V : -1;
}

Integer TOvcIntlSup::MonthNameToMonth(const std::string& Text, Integer Width) const {
    // Both sides are upper-cased and cut or padded to the field width, and the first match wins.
    // In a field of 3, "jan" gives 1; in a field of 1, "J" gives January, never June or July.
    auto Treat = [Width](const std::string& S) {
        std::string T = AnsiUpperCase(S).substr(0, MaxField);
        T.resize(static_cast<std::size_t>(std::max(Width, 0)), ' ');
        return T;
    };
    std::string Want = Treat(Text);
    for (int M = 0; M < 12; ++M)
        if (Treat(MonthNames[M]) == Want) return M + 1;
    return 0;
}

bool TOvcIntlSup::DateTextToDMY(const std::string& Picture, const std::string& Text, Integer Epoch,
                                Integer& Year, Integer& Month, Integer& Day) const {
    std::string P = Cut(Picture), T = Cut(Text);
    if (P.size() != T.size()) return false;
    // The number fields of a date are digits: no sign, no hexadecimal.
    Month = ReadField(P, T, 'n', 0);
    if (Month == 0) Month = ReadField(P, T, 'm', CurrentMonth, true);
    // Absent fields take day 1, the current month and the current year. A blank field gives -1,
    // which ValidDate refuses.
    Day = ReadField(P, T, 'd', 1, true);
    Year = ReadField(P, T, 'y', CurrentYear, true);
    return ValidDate(Day, Month, Year, Epoch);
}

Integer TOvcIntlSup::DateTextToDayNumber(const std::string& Picture, const std::string& Text,
                                         Integer Epoch) const {
    Integer Y, M, D;
    if (!DateTextToDMY(Picture, Text, Epoch, Y, M, D)) return BadDate;
    return DMYtoDayNumber(D, M, Y, Epoch);
}

bool TOvcIntlSup::TimeTextToHMS(const std::string& Picture, const std::string& Text,
                                Integer& Hours, Integer& Minutes, Integer& Seconds) const {
    std::string P = Cut(Picture), T = Cut(Text);
    if (P.size() != T.size()) return false;
    // The number fields of a time are digits, as those of a date.
    Hours = ReadField(P, T, 'h', 0, true);
    Minutes = ReadField(P, T, 'm', 0, true);
    Seconds = ReadField(P, T, 's', 0, true);
    if (Hours == -1 || Minutes == -1 || Seconds == -1) return false;
    std::size_t TPos = P.find('t');
    // The designator is read only when both designator strings are set; otherwise the hours stand
    // as 24-hour values.
    if (TPos != std::string::npos && !AMString.empty() && !PMString.empty()) {
        // Only the first run of t is read, at most MaxRead characters of it. Trailing blanks and
        // control characters are dropped, and the rest is compared case-insensitively over W
        // characters.
        std::size_t W = std::min(RunLength(P, TPos), MaxRead);
        std::string D = T.substr(TPos, W);
        while (!D.empty() && static_cast<unsigned char>(D.back()) < '!') D.pop_back();
        auto Same = [W](const std::string& A, const std::string& B) {
            return SameText(A.substr(0, W), B.substr(0, W));
        };
        if (D.empty()) {
            Hours = -1;
        } else if (Same(D, PMString)) {
            if (Hours < 12) Hours += 12;
            else if (Hours != 12) Hours = -1;
        } else if (Same(D, AMString)) {
            if (Hours == 12) Hours = 0;
            else if (Hours < 1 || Hours > 12) Hours = -1;
        } else {
            Hours = -1;
        }
    }
    // ValidTime also refuses each -1 set above.
    return ValidTime(Hours, Minutes, Seconds);
}

Cardinal TOvcIntlSup::TimeTextToSeconds(const std::string& Picture, const std::string& Text) const {
    Integer H, M, S;
    if (!TimeTextToHMS(Picture, Text, H, M, S)) return BadTime;
    return HMStoTime(H, M, S);
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

std::string TOvcIntlSup::DMYtoDateText(const std::string& Picture, Integer Day, Integer Month, Integer Year,
                                       bool Pack, Integer Epoch) const {
    std::string P = Cut(Picture);
    // The year is resolved once here. The later calls get a four-digit year, which their own
    // resolving leaves unchanged.
    Year = ResolveEpoch(Year, Epoch);
    // Only a date of the calendar is written: a year such as 65,600 or 99,999 would show
    // its low digits, and month 13 as 13.
    if (!ValidDate(Day, Month, Year, Epoch)) return BlankDateText(P);
    std::string T = P;
    Integer DoW = DayOfWeekDMY(Day, Month, Year, Epoch);
    // Numbers go in before names. A name written first could leave a letter, such as the y of
    // "May", that a later number field would take as its run.
    WriteNumber(T, 'm', Month);
    WriteNumber(T, 'd', Day);
    WriteNumber(T, 'y', Year);
    WriteField(T, 'n', Month >= 1 && Month <= 12 ? MonthNames[Month - 1] : std::string(), true);
    WriteField(T, 'w', DoW >= 0 && DoW <= 6 ? DayNames[DoW] : std::string(), true);
    // Separators become SlashChar before the literals go in, so a '/' inside a quoted literal
    // stays as written.
    for (char& C : T)
        if (C == '/') C = SlashChar;
    static const char Literals[3] = {'f', 'g', 'h'};
    // Each literal fills only the first run of its letter in the picture, cut to the run's width
    // or padded with blanks.
    for (int L = 0; L < 3; ++L) {
        std::size_t At = P.find(Literals[L]);
        if (At == std::string::npos) continue;
        std::size_t N = RunLength(P, At);
        for (std::size_t K = 0; K < N; ++K)
            T[At + K] = K < LongDateLiterals[L].size() ? LongDateLiterals[L][K] : ' ';
    }
    if (Pack) T = PackResult(P, T);
    return T;
}

// The blank date: the picture without its fields, its literals and separators filled in;
// never packed.
std::string TOvcIntlSup::BlankDateText(const std::string& Picture) const {
    std::string P = Cut(Picture);
    // Fields of either case become blanks. Here the literals go in before the separators are
    // converted.
    std::string T = P;
    for (char L : {'m', 'n', 'd', 'y', 'w'}) BlankLetter(T, L);
    static const char Literals[3] = {'f', 'g', 'h'};
    for (int L = 0; L < 3; ++L) {
        std::size_t At = P.find(Literals[L]);
        if (At == std::string::npos) continue;
        std::size_t N = RunLength(P, At);
        for (std::size_t K = 0; K < N; ++K) T[At + K] = K < LongDateLiterals[L].size() ? LongDateLiterals[L][K] : ' ';
    }
    for (char& C : T)
        if (C == '/') C = SlashChar;
    return T;
}

std::string TOvcIntlSup::DayNumberToDateText(const std::string& Picture, Integer DayNumber, bool Pack) const {
    if (!ValidDayNumber(DayNumber)) return BlankDateText(Picture);
    Integer D, M, Y;
    DayNumberToDMY(DayNumber, D, M, Y);
    // Epoch 0 is enough, because DayNumberToDMY gives years of 1600 and above, which ResolveEpoch
    // leaves unchanged.
    return DMYtoDateText(Picture, D, M, Y, Pack, 0);
}

std::string TOvcIntlSup::SecondsToTimeText(const std::string& Picture, Cardinal Seconds, bool Pack) const {
    std::string P = Cut(Picture);
    std::string T = P;
    Integer H, M, S;
    // Out-of-range seconds give 0, 0, 0 here; Blank below keeps them from showing as midnight.
    TimeToHMS(Seconds, H, M, S);
    bool HasT = P.find('t') != std::string::npos;
    std::string Designator;
    if (HasT) {
        // The designator is chosen from the 24-hour value before the hours are folded, so hours
        // 0..11 take AMString.
        Designator = H < 12 ? AMString : PMString;
        if (!AMString.empty() && !PMString.empty()) {
            // Hours are folded only when both strings are set: 0 shows as 12 and 13..23 as 1..11,
            // so 13:05 shows as 1:05 PM.
            if (H == 0) H = 12;
            else if (H > 12) H -= 12;
        }
    }
    // Past the day's last second is no time: blank like BadTime, not midnight.
    bool Blank = Seconds >= SecondsInDay;
    if (Blank) {
        for (char L : {'h', 'm', 's'}) BlankLetter(T, L);
    } else {
        WriteNumber(T, 'h', H);
        WriteNumber(T, 'm', M);
        WriteNumber(T, 's', S);
    }
    for (char& C : T)
        if (C == ':') C = ColonChar;
    if (HasT) {
        std::size_t First = P.find('t');
        // With no AM string, and either no PM string or no time to show, every t of the picture is
        // blanked.
        if (AMString.empty() && (PMString.empty() || Blank)) {
            for (std::size_t I = First; I < P.size(); ++I)
                if (P[I] == 't') T[I] = ' ';
        } else {
            // Positions past a shorter designator show blanks.
            std::size_t N = RunLength(P, First);
            for (std::size_t K = 0; K < N; ++K) T[First + K] = K < Designator.size() ? Designator[K] : ' ';
        }
    }
    // A blank time is never packed, just as a blank date is not.
    if (Pack && !Blank) T = PackResult(P, T);
    return T;
}

std::string TOvcIntlSup::PackResult(const std::string& Picture, const std::string& Text) const {
    std::string R;
    for (std::size_t I = 0; I < Picture.size() && I < Text.size(); ++I) {
        char Pic = Picture[I], C = Text[I];
        // Positions of blank-filled or name fields drop their blanks, so " 5" packs to "5".
        // Zero-filled lower-case digits and literals are kept whole.
        switch (Pic) {
        case 'D': case 'H': case 'M': case 'N': case 'S': case 'W': case 'n': case 'w':
            if (C != ' ') R += C;
            break;
        case 't':
            if (C != ' ') R += C;
            else if (I > 0 && Picture[I - 1] == ' ' && !R.empty()) R.pop_back();
            break;
        default:
            R += C;
        }
    }
    return R.substr(0, MaxPacked);
}

} // namespace widgets
