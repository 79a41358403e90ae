// core/tests/exportfile_test.cpp — the keyed stream scrambler and whole-file writes.
#include "core/exportfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rtl/streams.h"

using namespace tarnix;

// Each text byte is XORed with the key byte at its position, the key repeating, and written as two
// lower-case hex digits; an empty key leaves the bytes unchanged. With "ab": 'a'^'a'=00,
// 'b'^'b'=00, 'c'^'a'=02, giving "000002".
TEST(Scrambler, EncodesEachByteAsTwoLowerCaseHexDigits) {
    struct Case { const char* key; std::string text; const char* encoded; };
    const Case Cases[] = {
        {"", "abc", "616263"},
        {"", std::string("\0\xff", 2), "00ff"},
        {"k", "abc", "0a0908"},        // 'a' ^ 'k' = 0x0a ...
        {"ab", "abc", "000002"},       // the key repeats
        {"key", "", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.encoded);
        EXPECT_EQ(EncodeStr(C.key, C.text), C.encoded);
        EXPECT_EQ(DecodeStr(C.key, C.encoded), C.text);
    }
}

// A wrong key raises no error: it still yields one byte for each hex pair, only different bytes.
// The encoded form is always twice the text's length.
TEST(Scrambler, DecodingWithAnotherKeyGivesOtherBytesOfTheSameCount) {
    const std::string Text = "Vorantexil1 and some data";
    const std::string Encoded = EncodeStr("secret", Text);
    EXPECT_EQ(Encoded.size(), Text.size() * 2);
    const std::string Wrong = DecodeStr("secreT", Encoded);
    EXPECT_EQ(Wrong.size(), Text.size());
    EXPECT_NE(Wrong, Text);
    EXPECT_EQ(DecodeStr("secret", Encoded), Text);
}

// A pair that is not hex reads as 0x20 before the key is applied, so "zz" with an empty key gives
// a space and "g0" with key "a" gives 32^'a'.
TEST(Scrambler, APairThatIsNotHexReadsAsABlank) {
    EXPECT_EQ(DecodeStr("", "zz41"), " A");
    EXPECT_EQ(DecodeStr("a", "g0"), std::string(1, static_cast<char>(32 ^ 'a')));
    EXPECT_EQ(DecodeStr("", "414"), "A");   // a final odd character is ignored
}

// EncodeStream replaces the content with its hex form and rewinds to 0. DecodeStream writes the
// decoded bytes over the start but keeps the size, so "616263" becomes "abc" followed by the
// leftover "263".
TEST(Scrambler, StreamsAreScrambledInPlaceAndNotTruncated) {
    rtl::TMemoryStream S;
    S.WriteBuffer("abc", 3);
    EncodeStream("", &S);
    EXPECT_EQ(S.Size(), 6);
    EXPECT_EQ(S.Position(), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(S.Memory()), 6), "616263");
    DecodeStream("", &S);
    EXPECT_EQ(S.Size(), 6);   // the decoded bytes, then the rest of the encoded text
    EXPECT_EQ(std::string(static_cast<const char*>(S.Memory()), 6), "abc263");
}

// The folder name includes gtest's random seed, so runs with different seeds do not share a
// folder. The second write must replace the first entirely (6 bytes, not 11), and a failed write
// must raise EFCreateError without harming an existing folder.
TEST(WholeFileWrite, ReplacesTheFileOrLeavesItAsItWas) {
    namespace fs = std::filesystem;
    fs::path Dir = fs::temp_directory_path() / ("tarnix_whole_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(Dir);
    const std::string File = (Dir / "out.bin").string();
    SaveBytesToFile(File, "first", 5);
    SaveBytesToFile(File, "second", 6);
    EXPECT_EQ(fs::file_size(File), 6u);
    // A target that cannot be replaced (a folder) raises, and no temporary file stays behind.
    fs::create_directories(Dir / "folder" / "inside");
    EXPECT_THROW(SaveBytesToFile((Dir / "folder").string(), "x", 1), rtl::EFCreateError);
    EXPECT_TRUE(fs::is_directory(Dir / "folder" / "inside"));
    EXPECT_THROW(SaveBytesToFile((Dir / "missing" / "x.bin").string(), "x", 1), rtl::EFCreateError);
    int Entries = 0;
    // Only out.bin and the folder may remain, which shows that neither failed write left a
    // temporary file behind.
    for (auto& E : fs::directory_iterator(Dir)) (void)E, ++Entries;
    EXPECT_EQ(Entries, 2);   // out.bin and the folder
    fs::remove_all(Dir);
}
