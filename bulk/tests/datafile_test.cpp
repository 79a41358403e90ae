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
