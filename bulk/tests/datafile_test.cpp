// The data file reader: line ends and the last line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bulk/datafile.h"

using tarnix::TDataFileReader;

namespace {

struct LineCase {
    const char* Name;
    std::string Content;
    std::vector<std::string> Lines;
};

TEST(DataFile, LinesEndAtLfOrCrLfAndTheLastNeedsNoEnd) {
    const LineCase Cases[] = {
        {"crlf", "a\tb\r\nc\td\r\n", {"a\tb", "c\td"}},
        {"lf", "a\tb\nc\td\n", {"a\tb", "c\td"}},
        {"no end", "a\tb\nc\td", {"a\tb", "c\td"}},
        {"cr at the very end", "a\tb\r\nc\td\r", {"a\tb", "c\td"}},
        {"lone cr is data", "a\rb\n", {"a\rb"}},
        {"empty line kept", "a\n\nb\n", {"a", "", "b"}},
        {"empty file", "", {}},
        {"only a line end", "\r\n", {""}},
    };
    const std::string Path = (std::filesystem::temp_directory_path() / "tarnix_bulk_datafile.txt").string();
    for (const LineCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        {
            std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
            Out << C.Content;
        }
        TDataFileReader R;
        ASSERT_TRUE(R.Open(Path));
        std::vector<std::string> Got;
        std::string Line;
        while (R.ReadLine(Line)) Got.push_back(Line);
        R.Close();
        EXPECT_EQ(Got, C.Lines);
    }
    std::filesystem::remove(Path);
}

TEST(DataFile, RecordsEndAtTheUsersRowTerminator) {
    struct RecordCase {
        const char* Name;
        const char* Terminator;
        std::string Content;
        std::vector<std::string> Records;
    };
    // A block of the reader is 64 KB: these put a terminator, and a line end
    // after one, across two blocks.
    const std::string Block(65535, 'x');
    const RecordCase Cases[] = {
        {"one byte", "|", "a,1|b,2|", {"a,1", "b,2"}},
        {"last without one", "|", "a|b", {"a", "b"}},
        {"last before a line end", "|", "a|b\r\n", {"a", "b"}},
        {"a line end after each", "|", "a|\r\nb|\r\n", {"a", "b"}},
        {"a LF after each", "|", "a|\nb|\n", {"a", "b"}},
        {"empty record kept", "|", "a||b|", {"a", "", "b"}},
        {"line ends within are data", "|", "a\rb\nc|", {"a\rb\nc"}},
        {"a line end before the first is data", "|", "\na|", {"\na"}},
        {"two bytes", "#|", "a#b|#|c#|", {"a#b|", "c"}},
        {"CR LF is the ordinary rule", "\r\n", "a\r\nb\nc", {"a", "b", "c"}},
        {"split by a block", "#|", Block + "#|y#|", {Block, "y"}},
        {"CR LF after it split by a block", "|", std::string(65534, 'x') + "|\r\nz|", {std::string(65534, 'x'), "z"}},
        {"longer than a block", "|", std::string(200000, 'w') + "|v", {std::string(200000, 'w'), "v"}},
    };
    const std::string Path = (std::filesystem::temp_directory_path() / "tarnix_bulk_datafile_records.txt").string();
    for (const RecordCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        {
            std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
            Out << C.Content;
        }
        // Both ways of reading give the same records.
        for (const bool AsViews : {false, true}) {
            TDataFileReader R;
            R.SetRowTerminator(C.Terminator);
            ASSERT_TRUE(R.Open(Path));
            std::vector<std::string> Got;
            std::string Line;
            std::string_view View;
            while (AsViews ? R.ReadLine(View, Line) : R.ReadLine(Line)) Got.push_back(AsViews ? std::string(View) : Line);
            EXPECT_EQ(Got, C.Records) << (AsViews ? "views" : "strings");
        }
    }
    std::filesystem::remove(Path);
}

TEST(DataFile, LongLinesCrossTheBuffer) {
    const std::string Path = (std::filesystem::temp_directory_path() / "tarnix_bulk_datafile_long.txt").string();
    const std::string Long(200000, 'x');
    {
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        Out << Long << "\r\n" << "end";
    }
    TDataFileReader R;
    ASSERT_TRUE(R.Open(Path));
    std::string Line;
    ASSERT_TRUE(R.ReadLine(Line));
    EXPECT_EQ(Line, Long);
    ASSERT_TRUE(R.ReadLine(Line));
    EXPECT_EQ(Line, "end");
    EXPECT_FALSE(R.ReadLine(Line));
    R.Close();
    std::filesystem::remove(Path);
    EXPECT_FALSE(R.Open(Path));
}

// Lines read as views are the lines read as strings: in the buffer or across
// its refills, a CR LF split by a refill included, whatever the length.
TEST(DataFile, LinesReadAsViewsWhereverTheyLie) {
    const std::string Path = (std::filesystem::temp_directory_path() / "tarnix_bulk_datafile_views.txt").string();
    // The first line's CR is the last byte of the first 64 KB read, its LF
    // the first of the next.
    std::vector<std::string> Lines{std::string(65535, 'y')};
    std::string Content = Lines[0] + "\r\n";
    // Lengths that put every line end, CR and LF apart or together, at the
    // buffer's end sooner or later.
    for (int I = 0; Content.size() < 300000; ++I) {
        std::string L(static_cast<std::size_t>((I * 37) % 301), static_cast<char>('a' + I % 26));
        if (I % 5 == 0) L += "\rx";   // a lone CR is data
        Lines.push_back(L);
        Content += L + (I % 3 == 0 ? "\n" : "\r\n");
    }
    Lines.push_back("last");
    Content += "last\r";
    {
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        Out << Content;
    }
    TDataFileReader Views, Strings;
    ASSERT_TRUE(Views.Open(Path));
    ASSERT_TRUE(Strings.Open(Path));
    std::vector<std::string> Got, GotStrings;
    std::string_view View;
    std::string Spill, Line;
    while (Views.ReadLine(View, Spill)) Got.emplace_back(View);
    while (Strings.ReadLine(Line)) GotStrings.push_back(Line);
    EXPECT_EQ(Got, Lines);
    EXPECT_EQ(GotStrings, Lines);
    Views.Close();
    Strings.Close();
    std::filesystem::remove(Path);
}

} // namespace
