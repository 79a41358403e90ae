// bench/bench_bare.cpp — the bare programs the bulk copies are measured
// against: the same rows into and out of SQLite through its C API alone,
// with the server's settings (WAL, its default synchronous FULL, a commit
// every batch, one prepared statement) and its stored forms (id and stamp
// INTEGER, stamp in 1/300 s since 1900; amount the numeric key BLOB; name
// and note TEXT). The parsing and formatting know the data file's one
// format and nothing else: what a hand-written loader would do.
#include "bench/bench_bare.h"
#include <sqlite3.h>
#include <cstring>
#include <string>
#include <vector>
#include "bench/bench_common.h"
#include "server/convert.h"
#include "server/numeric.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

// Runs one statement whose rows are not wanted. On failure, the message is built from the
// statement and SQLite's error text ("?" when SQLite gave none) before sqlite3_free releases that
// text, and it goes to Die.
void Sql(sqlite3* Db, const char* Text) {
    char* error = nullptr;
    if (sqlite3_exec(Db, Text, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string what = std::string(Text) + ": " + (error ? error : "?");
        sqlite3_free(error);
        Die(what);
    }
}

// Opens Db for reading and writing, creating the file when absent, without SQLite's per-connection
// mutex. The journal is set to WAL on every open, and both BareIn and BareOut open through here.
sqlite3* OpenBare(const fs::path& Db) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Db.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        Die("cannot open " + Db.string());
    Sql(db, "PRAGMA journal_mode=WAL");
    return db;
}

// An unsigned decimal of the file; P moves past it.
int64_t ReadDigits(const char*& P) {
    // Stops at the first non-digit and leaves P on it: "123\t" gives 123 with P on the tab. With
    // no digit at all it gives 0 and P does not move.
    int64_t v = 0;
    while (*P >= '0' && *P <= '9') v = v * 10 + (*P++ - '0');
    return v;
}

void SkipSpaces(const char*& P) {
    while (*P == ' ') ++P;
}

// "Jan 17 2015  7:05:03:120PM" (the server's full date-time text) to ticks.
int64_t ParseStamp(const char* P) {
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // The month is the slot whose three letters match. An unknown name leaves month 0, which is
    // checked only after the whole text is read. Tracing "Jan 17 2015  7:05:03:120PM": both spaces
    // before the 7 are skipped, each ++P steps over one ':', and P ends on 'P'.
    int month = 0;
    for (int m = 0; m < 12; ++m)
        if (std::memcmp(P, kMonths + 3 * m, 3) == 0) month = m + 1;
    P += 3;
    SkipSpaces(P);
    int day = static_cast<int>(ReadDigits(P));
    SkipSpaces(P);
    int year = static_cast<int>(ReadDigits(P));
    SkipSpaces(P);
    int hour = static_cast<int>(ReadDigits(P));
    ++P;
    int minute = static_cast<int>(ReadDigits(P));
    ++P;
    int second = static_cast<int>(ReadDigits(P));
    ++P;
    int ms = static_cast<int>(ReadDigits(P));
    // Converts to a 24-hour clock: 12AM becomes 0, 12PM becomes 0 + 12 = 12, and 7PM becomes 19.
    if (hour == 12) hour = 0;
    if (*P == 'P') hour += 12;
    if (month == 0) Die("a stamp the bare program cannot read");
    srv::DateTime d = srv::MakeDateTime(year, month, day, hour, minute, second, ms);
    // Packs the stamp into one int64, whole days times the ticks of a day plus the ticks into the
    // day; PutStamp splits it back with / and %.
    return static_cast<int64_t>(d.Days) * srv::TicksPerDay + d.Ticks;
}

// "12345.67" to its unscaled value at scale 2.
int64_t ParseAmount(const char* P) {
    // Reads at most two fraction digits: "12345.67" gives 1234500 + 60 + 7 = 1234567, "12" gives
    // 1200 and "-0.5" gives -50. A third decimal is never read.
    bool negative = *P == '-';
    if (negative) ++P;
    int64_t v = ReadDigits(P) * 100;
    if (*P == '.') {
        ++P;
        if (*P >= '0' && *P <= '9') v += (*P++ - '0') * 10;
        if (*P >= '0' && *P <= '9') v += *P - '0';
    }
    return negative ? -v : v;
}

// Appends V in decimal.
char* PutInt(char* Out, int64_t V) {
    char digits[24];
    int n = 0;
    // Takes the magnitude in unsigned arithmetic, so the most negative int64 is negated without
    // overflow. Digits are gathered lowest first and written back reversed, and the do-while
    // writes "0" for zero: -405 gives "504", then "-405".
    uint64_t u = V < 0 ? 0 - static_cast<uint64_t>(V) : static_cast<uint64_t>(V);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (V < 0) *Out++ = '-';
    while (n) *Out++ = digits[--n];
    return Out;
}

// Writes V from 0 to 99 as two characters, with Fill before a single digit: 7 with ' ' is " 7", 7
// with '0' is "07".
char* Put2(char* Out, int V, char Fill) {
    *Out++ = V < 10 ? Fill : static_cast<char>('0' + V / 10);
    *Out++ = static_cast<char>('0' + V % 10);
    return Out;
}

// Writes the layout ParseStamp reads, so a stamp survives the round trip. Milliseconds are written
// as three digits, so 120 becomes '1' followed by "20".
char* PutStamp(char* Out, int64_t Ticks) {
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    srv::DateTime d{static_cast<int32_t>(Ticks / srv::TicksPerDay), static_cast<int32_t>(Ticks % srv::TicksPerDay)};
    int y, m, day, h, mi, s, ms;
    srv::SplitDateTime(d, y, m, day, h, mi, s, ms);
    std::memcpy(Out, kMonths + 3 * (m - 1), 3);
    Out += 3;
    *Out++ = ' ';
    Out = Put2(Out, day, ' ');
    *Out++ = ' ';
    Out = PutInt(Out, y);
    *Out++ = ' ';
    // Hour 0 prints as 12 with 'A', and hour 19 as " 7" with 'P'. The letter is chosen from the
    // 24-hour h.
    Out = Put2(Out, h % 12 == 0 ? 12 : h % 12, ' ');
    *Out++ = ':';
    Out = Put2(Out, mi, '0');
    *Out++ = ':';
    Out = Put2(Out, s, '0');
    *Out++ = ':';
    *Out++ = static_cast<char>('0' + ms / 100);
    Out = Put2(Out, ms % 100, '0');
    *Out++ = h < 12 ? 'A' : 'P';
    *Out++ = 'M';
    return Out;
}

} // namespace

// Table t has no declared key or index. BareIn creates it, so the file must not already hold a t;
// RunAnchors removes bare.db first.
const char* const kBareCreateTable =
    "CREATE TABLE t (\"id\" INTEGER NOT NULL, \"name\" TEXT NOT NULL, \"amount\" BLOB NOT NULL, "
    "\"stamp\" INTEGER NOT NULL, \"note\" TEXT)";

// Inserts through one prepared statement inside explicit transactions, with COMMIT then BEGIN
// every BatchRows rows. A BatchRows of 0 or less never equals the count, so every row goes into
// one transaction.
long BareIn(const fs::path& Db, const fs::path& File, long BatchRows) {
    sqlite3* db = OpenBare(Db);
    Sql(db, kBareCreateTable);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db, "INSERT INTO t (\"id\", \"name\", \"amount\", \"stamp\", \"note\") VALUES (?, ?, ?, ?, ?)",
                           -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        Die("prepare failed");
    DataReader reader(File);
    long rows = 0, inBatch = 0;
    size_t len = 0;
    Sql(db, "BEGIN");
    while (char* line = reader.Next(len)) {
        char* field[5];
        field[0] = line;
        // Each tab is overwritten with '\0', so the five fields become C strings inside the
        // reader's line. A line with fewer than four tabs ends the program, and any later tab
        // stays in the note.
        for (int c = 1; c < 5; ++c) {
            char* tab = std::strchr(field[c - 1], '\t');
            if (!tab) Die("short line in " + File.string());
            *tab = '\0';
            field[c] = tab + 1;
        }
        const char* p = field[0];
        sqlite3_bind_int64(st, 1, ReadDigits(p));
        // The name's length is its distance to the '\0' that replaced its tab. With SQLITE_STATIC,
        // SQLite does not copy, so line and key must stay untouched until sqlite3_step, which runs
        // before the next reader.Next.
        sqlite3_bind_text(st, 2, field[1], static_cast<int>(field[2] - field[1] - 1), SQLITE_STATIC);
        unsigned char key[srv::MaxNumericKey];
        sqlite3_bind_blob(st, 3, key, srv::NumericKey(ParseAmount(field[2]), 2, key), SQLITE_STATIC);
        sqlite3_bind_int64(st, 4, ParseStamp(field[3]));
        // An empty note is stored as NULL; a non-empty one runs to line + len, the end of the
        // trimmed line.
        if (*field[4]) sqlite3_bind_text(st, 5, field[4], static_cast<int>(line + len - field[4]), SQLITE_STATIC);
        else sqlite3_bind_null(st, 5);
        if (sqlite3_step(st) != SQLITE_DONE) Die(std::string("insert failed: ") + sqlite3_errmsg(db));
        sqlite3_reset(st);
        ++rows;
        if (++inBatch == BatchRows) {
            Sql(db, "COMMIT");
            Sql(db, "BEGIN");
            inBatch = 0;
        }
    }
    Sql(db, "COMMIT");
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Formats every row as the data file lays it out, so SameFile can compare the two files. Rows are
// built in a 64 KB block, which is written out only when under 256 bytes remain.
long BareOut(const fs::path& Db, const fs::path& File) {
    sqlite3* db = OpenBare(Db);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT \"id\", \"name\", \"amount\", \"stamp\", \"note\" FROM t", -1, &st, nullptr) !=
        SQLITE_OK)
        Die("prepare failed");
    std::FILE* out = std::fopen(File.c_str(), "wb");
    if (!out) Die("cannot write " + File.string());
    std::vector<char> block(1 << 16);
    size_t used = 0;
    long rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // A row's text is at most 8 + 30 + 24 + 26 + 100 bytes and five separators.
        if (block.size() - used < 256) {
            std::fwrite(block.data(), 1, used, out);
            used = 0;
        }
        char* p = block.data() + used;
        p = PutInt(p, sqlite3_column_int64(st, 0));
        *p++ = '\t';
        auto text = [&p](sqlite3_stmt* S, int Column) {
            const int n = sqlite3_column_bytes(S, Column);
            std::memcpy(p, sqlite3_column_text(S, Column), static_cast<size_t>(n));
            p += n;
        };
        text(st, 1);
        *p++ = '\t';
        srv::Int128 unscaled = 0;
        int scale = 0;
        // Decodes the blob to its unscaled value and scale; a blob that is not a key ends the
        // program.
        if (!srv::ReadNumericKey(static_cast<const unsigned char*>(sqlite3_column_blob(st, 2)),
                                 sqlite3_column_bytes(st, 2), unscaled, scale))
            Die("not a numeric key");
        int64_t cents = static_cast<int64_t>(unscaled);
        // Rescales to two decimals: 12 at scale 0 becomes 1200, and 125 at scale 1 becomes 1250.
        for (; scale < 2; ++scale) cents *= 10;
        int64_t whole = cents / 100, fraction = cents % 100;
        // Division truncates toward zero, so -50 cents gives whole 0 and fraction -50. PutInt(0)
        // writes no sign, so the '-' is added here to give "-0.50"; -1234 gives "-12" and "34".
        if (cents < 0 && whole == 0) *p++ = '-';
        p = PutInt(p, whole);
        *p++ = '.';
        p = Put2(p, static_cast<int>(fraction < 0 ? -fraction : fraction), '0');
        *p++ = '\t';
        p = PutStamp(p, sqlite3_column_int64(st, 3));
        *p++ = '\t';
        // A NULL note leaves an empty field, which is how BareIn reads an empty note.
        if (sqlite3_column_type(st, 4) != SQLITE_NULL) text(st, 4);
        *p++ = '\r';
        *p++ = '\n';
        used = static_cast<size_t>(p - block.data());
        ++rows;
    }
    if (rc != SQLITE_DONE) Die(std::string("select failed: ") + sqlite3_errmsg(db));
    std::fwrite(block.data(), 1, used, out);
    // Writes the last partial block here and checks fclose, because errors writing buffered data
    // may only show there.
    if (std::fclose(out) != 0) Die("cannot write " + File.string());
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

} // namespace bench
