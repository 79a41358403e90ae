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

} // namespace
