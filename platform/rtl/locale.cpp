// rtl/locale.cpp — translation of the system's date and time pictures.
#include "rtl/locale.h"

namespace rtl {

std::string TranslateLocaleFormat(const std::string& F, bool IsTime) {
    std::string R;
    for (std::size_t I = 0; I < F.size(); ++I) {
        char C = F[I];
        if (C == '\'') {   // quoted text stays quoted
            std::size_t End = F.find('\'', I + 1);
            if (End == std::string::npos) End = F.size() - 1;
            R += F.substr(I, End - I + 1);
            I = End;
        } else if (IsTime && C == 'm') {
            R += 'n';      // in a time picture m is minutes
        } else if (C == 'H') {
            R += 'h';
        } else if (C == 'M' && !IsTime) {
            R += 'm';
        } else if (C == 't') {
            while (I + 1 < F.size() && F[I + 1] == 't') ++I;
            R += "AMPM";
        } else if (C == 'g') {
            while (I + 1 < F.size() && F[I + 1] == 'g') ++I;   // eras: not shown
        } else {
            R += C;
        }
    }
    return Trim(R);
}

} // namespace rtl
