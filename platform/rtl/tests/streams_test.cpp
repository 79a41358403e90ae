// Tests of the streams and of text files read and written by lines.
#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/classes.h"
#include "rtl/streams.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {

// A temporary directory removed at the end of the test.
class TempDir : public ::testing::Test {
protected:
    // Each test gets a directory named after itself, emptied first so that files left by an
    // earlier run cannot change its results.
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("rtl_streams_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string PathOf(const char* Name) const { return (Dir / Name).string(); }
    std::string ReadAll(const char* Name) const {
        std::ifstream In(Dir / Name, std::ios::binary);
        std::stringstream S;
        S << In.rdbuf();
        return S.str();
    }
    void WriteAll(const char* Name, const std::string& Data) const {
        std::ofstream Out(Dir / Name, std::ios::binary);
        Out << Data;
    }
    fs::path Dir;
};

} // namespace

TEST(MemoryStream, ReadWriteSeek) {
    TMemoryStream M;
    M.WriteBuffer("hello", 5);
    EXPECT_EQ(M.Size(), 5);
    EXPECT_EQ(M.Position(), 5);
    // Seek(-3, soEnd) on five bytes lands at position 2, so Read asked for ten bytes returns the
    // three that remain.
    M.Seek(-3, soEnd);
    char Buf[8] = {};
    EXPECT_EQ(M.Read(Buf, 10), 3);   // only what is there
    EXPECT_STREQ(Buf, "llo");
    M.SetPosition(0);
    M.WriteBuffer("J", 1);
    EXPECT_EQ(std::string(static_cast<const char*>(M.Memory()), 5), "Jello");
    M.SetPosition(4);
    // ReadBuffer, unlike Read, raises when too few bytes remain: at position 4 of 5 only one of
    // the two requested bytes exists.
    EXPECT_THROW(M.ReadBuffer(Buf, 2), EReadError);
    // Shrinking the stream below the current position pulls the position back to the new end.
    M.SetSize(2);
    EXPECT_EQ(M.Position(), 2);

    TMemoryStream Copy;
    EXPECT_EQ(Copy.CopyFrom(&M, 0), 2);   // 0 copies the whole source
    EXPECT_EQ(Copy.Size(), 2);
    M.Clear();
    EXPECT_EQ(M.Size(), 0);
}

TEST(MemoryStream, NewBytesReadAsZeroAndGrowingKeepsTheOld) {
    TMemoryStream M;
    M.WriteBuffer("abcdef", 6);
    M.SetSize(2);
    M.SetSize(4);   // the bytes cut off come back as zeros
    M.Seek(8, soBeginning);
    M.WriteBuffer("z", 1);   // a write past the end fills the gap with zeros
    // The nine bytes are "ab", then two zeros from growing back to 4, then four zeros filling
    // offsets 4 to 7, then "z" at offset 8.
    EXPECT_EQ(std::string(static_cast<const char*>(M.Memory()), 9), std::string("ab\0\0\0\0\0\0z", 9));
    // Grown eight bytes at a time, as a data set's record store grows.
    TMemoryStream Store;
    // Memory() is fetched afresh on each round, and the spot checks across the whole range show
    // that every growth kept the earlier slots.
    for (Integer I = 0; I < 100000; ++I) {
        Store.SetSize(Store.Size() + 8);
        std::memcpy(static_cast<char*>(Store.Memory()) + 8 * I, &I, sizeof I);
    }
    for (Integer I : {0, 1, 4095, 65536, 99999}) {
        Integer Back = -1;
        std::memcpy(&Back, static_cast<const char*>(Store.Memory()) + 8 * I, sizeof Back);
        EXPECT_EQ(Back, I);
    }
}

TEST(StringStream, DataString) {
    TStringStream S("abc");
    // ReadString leaves the position at 2, so WriteString overwrites "c" and extends the data;
    // ReadString(100) later returns only the five bytes present.
    EXPECT_EQ(S.ReadString(2), "ab");
    S.WriteString("XYZ");
    EXPECT_EQ(S.DataString(), "abXYZ");
    S.SetPosition(0);
    EXPECT_EQ(S.ReadString(100), "abXYZ");
}

TEST_F(TempDir, FileStreamCreateOpenAndErrors) {
    {
        // Each inner scope closes its file stream through the destructor before ReadAll checks the
        // bytes on disk; SetSize(6) truncates the file itself.
        TFileStream F(PathOf("data.bin"), fmCreate);
        F.WriteBuffer("0123456789", 10);
        F.SetSize(6);
        EXPECT_EQ(F.Size(), 6);
    }
    EXPECT_EQ(ReadAll("data.bin"), "012345");
    {
        // fmOpenReadWrite keeps the old contents; after "ab" is written at 2 the position is 4, so
        // the read gets "45".
        TFileStream F(PathOf("data.bin"), fmOpenReadWrite);
        F.Seek(2, soBeginning);
        F.WriteBuffer("ab", 2);
        char Buf[3] = {};
        F.ReadBuffer(Buf, 2);
        EXPECT_STREQ(Buf, "45");
        TMemoryStream M;
        // F is already at its end, yet M receives all six bytes, so LoadFromStream reads the
        // source from its beginning.
        M.LoadFromStream(&F);
        EXPECT_EQ(M.Size(), 6);
    }
    EXPECT_EQ(ReadAll("data.bin"), "01ab45");
    try {
        TFileStream F(PathOf("missing.bin"), fmOpenRead);
        ADD_FAILURE();
    } catch (const EFOpenError& E) {
        // rfind from position 0 finds a match only at the start, so this checks that the message
        // begins with the prefix.
        EXPECT_EQ(E.Message().rfind("Cannot open file \"", 0), 0u) << E.Message();
    }
    // A missing directory makes creation fail with EFCreateError, which is a different error from
    // the EFOpenError of a missing file.
    EXPECT_THROW(TFileStream(PathOf("no/such/dir/x.bin"), fmCreate), EFCreateError);
}

TEST(FileStream, WriteToAFullDeviceRaises) {
    // Buffered writes failed only when the destructor closed the file, so saving looked successful.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no full device here";
    TFileStream F("/dev/full", fmOpenWrite);
    // /dev/full refuses every write, so WriteBuffer itself must raise, and SaveToFile must raise
    // as well instead of appearing to succeed.
    EXPECT_THROW(F.WriteBuffer("0123456789", 10), EWriteError);
    TStringList L;
    L.Add("a line");
    EXPECT_THROW(L.SaveToFile("/dev/full"), EWriteError);
}

TEST_F(TempDir, TextFileLineEnds) {
    // CR LF, LF and a lone CR all end a line; the last line needs no line end.
    WriteAll("in.txt", "one\r\ntwo\nthree\rfour\r\n\r\nsix");
    TTextFile F(PathOf("in.txt"));
    F.Reset();
    std::vector<std::string> Lines;
    while (!F.Eof()) Lines.push_back(F.ReadLn());
    F.CloseFile();
    // "four\r\n\r\nsix" gives "four", then an empty line, then the unterminated "six".
    EXPECT_EQ(Lines, (std::vector<std::string>{"one", "two", "three", "four", "", "six"}));

    WriteAll("empty.txt", "");
    TTextFile E(PathOf("empty.txt"));
    E.Reset();
    // An empty file reports Eof straight after Reset, so the read loop above would add no lines.
    EXPECT_TRUE(E.Eof());
}

TEST_F(TempDir, TextFileWriting) {
    TTextFile F;
    F.AssignFile(PathOf("out.txt"));
    F.Rewrite();
    F.Write("a\tb");
    F.WriteLn();
    F.WriteLn("c");
    // WriteLn ends each line with CR LF, and Flush writes the buffered text out so ReadAll sees it
    // while F is still open.
    F.Flush();
    EXPECT_EQ(ReadAll("out.txt"), "a\tb\r\nc\r\n");
    // A file opened by Rewrite is for output only, so ReadLn raises EInOutError.
    EXPECT_THROW(F.ReadLn(), EInOutError);
    F.CloseFile();
    // Append reopens the closed file and writes after its existing lines.
    F.Append();
    F.WriteLn("d");
    F.CloseFile();
    EXPECT_EQ(ReadAll("out.txt"), "a\tb\r\nc\r\nd\r\n");

    TTextFile Missing(PathOf("missing.txt"));
    try {
        Missing.Reset();
        ADD_FAILURE();
    } catch (const EInOutError& E) {
        EXPECT_EQ(E.ErrorCode, 2);
        EXPECT_EQ(E.Message(), "File not found");
    }
}
