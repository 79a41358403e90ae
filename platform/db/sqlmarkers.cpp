// db/sqlmarkers.cpp — the parameter-marker scanner.
#include "db/sqlmarkers.h"

namespace db {

namespace {

bool IsNameChar(unsigned char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') ||
           C == '_' || C == '$' || C == '#' || C == '@' || C >= 0x80;
}

bool IsQuote(char C) { return C == '\'' || C == '"' || C == '`'; }

// Where a quoted literal or a bracketed name that opens at I ends (just past
// its closing character, or the end of the text): up to Close, a doubled Close
// standing for itself.
std::size_t PastDelimited(const std::string& S, std::size_t I, char Close) {
    const std::size_t N = S.size();
    std::size_t J = I + 1;
    while (J < N) {
        if (S[J] == Close) {
            if (J + 1 < N && S[J + 1] == Close) {
                J += 2;
                continue;
            }
            return J + 1;
        }
        ++J;
    }
    return N;
}

// Walks the text once; calls Marker for each marker and Colon for each "::".
template <typename OnMarker, typename OnDoubleColon>
void Scan(const std::string& S, OnMarker Marker, OnDoubleColon DoubleColon) {
    const std::size_t N = S.size();
    std::size_t I = 0;
    while (I < N) {
        const char C = S[I];
        if (IsQuote(C)) {
            I = PastDelimited(S, I, C);
        } else if (C == '[') {
            // A bracketed name ([x'y], [a--b]) is a name whatever it holds.
            I = PastDelimited(S, I, ']');
        } else if (C == '-' && I + 1 < N && S[I + 1] == '-') {
            std::size_t J = S.find_first_of("\r\n", I + 2);
            I = (J == std::string::npos) ? N : J;
        } else if (C == '/' && I + 1 < N && S[I + 1] == '*') {
            std::size_t J = S.find("*/", I + 2);
            I = (J == std::string::npos) ? N : J + 2;
        } else if (C == ':') {
            if (I + 1 < N && S[I + 1] == ':') {
                DoubleColon(I);
                I += 2;
            } else if (I + 1 < N && S[I + 1] == '"') {
                std::size_t J = S.find('"', I + 2);
                if (J == std::string::npos) {   // unterminated: not a marker
                    ++I;
                    continue;
                }
                TSQLMarker M{I, J + 1 - I, S.substr(I + 2, J - I - 2)};
                Marker(M);
                I = J + 1;
            } else if (I + 1 < N && IsNameChar(static_cast<unsigned char>(S[I + 1]))) {
                std::size_t J = I + 1;
                while (J < N && IsNameChar(static_cast<unsigned char>(S[J]))) ++J;
                TSQLMarker M{I, J - I, S.substr(I + 1, J - I - 1)};
                Marker(M);
                I = J;
            } else {
                ++I;
            }
        } else {
            ++I;
        }
    }
}

} // namespace

std::vector<TSQLMarker> FindSQLMarkers(const std::string& SQL) {
    std::vector<TSQLMarker> Result;
    Scan(SQL, [&](const TSQLMarker& M) { Result.push_back(M); }, [](std::size_t) {});
    return Result;
}

std::string ReplaceSQLMarkers(const std::string& SQL, const std::string& Replacement,
                              std::vector<std::string>* Names) {
    std::string Out;
    Out.reserve(SQL.size());
    std::size_t Done = 0;
    Scan(
        SQL,
        [&](const TSQLMarker& M) {
            Out.append(SQL, Done, M.Start - Done);
            Out += Replacement;
            Done = M.Start + M.Length;
            if (Names) Names->push_back(M.Name);
        },
        [&](std::size_t At) {
            Out.append(SQL, Done, At + 1 - Done);   // keep one colon
            Done = At + 2;
        });
    Out.append(SQL, Done, std::string::npos);
    return Out;
}

} // namespace db
