// Tests of TIniFile: round trips, missing keys, layout kept, and failing writes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <thread>
#include <vector>

#include "rtl/inifiles.h"
#include "second_program.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("rtl_ini_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        Name = (Dir / "Tarnix.ini").string();
    }
    void TearDown() override {
        std::error_code Ec;
        fs::permissions(Name, fs::perms::owner_read | fs::perms::owner_write, Ec);
        fs::remove_all(Dir, Ec);
    }
    std::string Content() const {
        std::ifstream In(Name, std::ios::binary);
        std::stringstream S;
        S << In.rdbuf();
        return S.str();
    }
    void SetContent(const std::string& Data) const {
        std::ofstream Out(Name, std::ios::binary);
        Out << Data;
    }
    fs::path Dir;
    std::string Name;
};

} // namespace

TEST_F(IniFileTest, ValuesComeBackAsWritten) {
    static const char* const kValues[] = {
        "plain", " leading blank", "trailing blank ", "  ", "\"quoted\"", "'single'", "a\"b", "\"", "'",
        "x=y=z", "semi;colon", "", "\tTab", "[not a section]", "\"mixed'",
    };
    {
        TIniFile Ini(Name);
        int I = 0;
        for (const char* V : kValues) Ini.WriteString("Values", "Key" + IntToStr(I++), V);
    }
    TIniFile Ini(Name);   // a fresh object reads the file
    int I = 0;
    for (const char* V : kValues) {
        SCOPED_TRACE(V);
        EXPECT_EQ(Ini.ReadString("Values", "Key" + IntToStr(I++), "default"), V);
    }
}

TEST_F(IniFileTest, MissingKeysAndTypes) {
    TIniFile Ini(Name);
    EXPECT_EQ(Ini.ReadString("Main", "Missing", "dflt"), "dflt");   // no file yet
    EXPECT_FALSE(fs::exists(Name));
    Ini.WriteString("Main", "Text", "abc");
    Ini.WriteInteger("Options", "BatchSize", 100);
    Ini.WriteBool("Options", "ShowCount", true);
    Ini.WriteFloat("Options", "Ratio", 0.25);

    EXPECT_EQ(Ini.ReadString("MAIN", "text", ""), "abc");   // names ignore case
    EXPECT_EQ(Ini.ReadString("Main", "Missing", "dflt"), "dflt");
    EXPECT_EQ(Ini.ReadString("Nowhere", "Text", "dflt"), "dflt");
    EXPECT_EQ(Ini.ReadInteger("Options", "BatchSize", 0), 100);
    EXPECT_EQ(Ini.ReadInteger("Main", "Text", -1), -1);      // not a number: the default
    EXPECT_TRUE(Ini.ReadBool("Options", "ShowCount", false));
    EXPECT_FALSE(Ini.ReadBool("Options", "Missing", false));
    EXPECT_DOUBLE_EQ(Ini.ReadFloat("Options", "Ratio", 0), 0.25);
    EXPECT_EQ(Content(), "[Main]\r\nText=abc\r\n[Options]\r\nBatchSize=100\r\nShowCount=1\r\nRatio=0.25\r\n");

    SetContent("[Options]\nHex = 0x1F \nFlag=2\nFlagOff=0\n");
    EXPECT_EQ(Ini.ReadInteger("Options", "Hex", 0), 31);
    EXPECT_TRUE(Ini.ReadBool("Options", "Flag", false));
    EXPECT_FALSE(Ini.ReadBool("Options", "FlagOff", true));
}

TEST_F(IniFileTest, SectionsKeysAndLayout) {
    SetContent("; settings\r\n[Main]\r\ndb.ServerName=SYB1\r\n\r\n[Other]\r\nA=1\r\nB=2\r\n[main]\r\nignored=1\r\n");
    TIniFile Ini(Name);
    EXPECT_TRUE(Ini.SectionExists("main"));
    EXPECT_FALSE(Ini.SectionExists("Options"));
    EXPECT_TRUE(Ini.ValueExists("Other", "b"));
    EXPECT_FALSE(Ini.ValueExists("Other", "C"));
    EXPECT_EQ(Ini.ReadString("Main", "ignored", "first section wins"), "first section wins");

    TStringList Keys;
    Ini.ReadSection("Other", &Keys);
    EXPECT_EQ(Keys.CommaText(), "A,B");
    Ini.ReadSections(&Keys);
    EXPECT_EQ(Keys.CommaText(), "Main,Other,main");
    Ini.ReadSectionValues("Other", &Keys);
    EXPECT_EQ(Keys.Values("B"), "2");

    // A new key goes after the section's last entry, before its blank line; the rest stays.
    Ini.WriteString("Main", "db.UserName", "sa");
    Ini.WriteString("Other", "A", "one");
    EXPECT_EQ(Content(),
              "; settings\r\n[Main]\r\ndb.ServerName=SYB1\r\ndb.UserName=sa\r\n\r\n[Other]\r\nA=one\r\nB=2\r\n"
              "[main]\r\nignored=1\r\n");

    Ini.DeleteKey("Other", "a");
    EXPECT_FALSE(Ini.ValueExists("Other", "A"));
    Ini.EraseSection("MAIN");   // every section of that name
    EXPECT_EQ(Content(), "; settings\r\n[Other]\r\nB=2\r\n");
    Ini.EraseSection("Absent");
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsNotReplaced) {
    // A failed read looked like an empty file, so a write replaced it by the one new entry.
    SetContent("[Main]\r\nKey=old\r\n");
    fs::permissions(Name, fs::perms::owner_write);
    if (std::ifstream(Name).good()) GTEST_SKIP() << "this user reads files without read rights";
    TIniFile Ini(Name);
    EXPECT_EQ(Ini.ReadString("Main", "Key", "default"), "default");
    EXPECT_THROW(Ini.WriteString("Main", "Other", "new"), EIniFileException);
    EXPECT_THROW(Ini.DeleteKey("Main", "Key"), EIniFileException);
    fs::permissions(Name, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Content(), "[Main]\r\nKey=old\r\n");
}

TEST_F(IniFileTest, FailingWriteRaisesAndKeepsTheFile) {
    SetContent("[Main]\r\nKey=old\r\n");
    fs::permissions(Name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    TIniFile Ini(Name);
    try {
        Ini.WriteString("Main", "Key", "new");
        ADD_FAILURE() << "a read-only file was written";
    } catch (const EIniFileException& E) {
        EXPECT_EQ(E.Message(), "Unable to write to " + Name);
    }
    EXPECT_THROW(Ini.EraseSection("Main"), EIniFileException);
    EXPECT_EQ(Ini.ReadString("Main", "Key", ""), "old");
    fs::permissions(Name, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Content(), "[Main]\r\nKey=old\r\n");

    TIniFile Nowhere((Dir / "missing" / "x.ini").string());
    EXPECT_THROW(Nowhere.WriteString("S", "K", "V"), EIniFileException);
    // A line break would start a new key in the file: refused.
    EXPECT_THROW(Ini.WriteString("Main", "Key", "a\r\nInjected=1"), EIniFileException);
    EXPECT_FALSE(Ini.ValueExists("Main", "Injected"));
    // No temporary file is left behind.
    int Files = 0;
    for (auto& Entry : fs::directory_iterator(Dir)) Files += Entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(Files, 1);
}

// A section or key name that the file cannot give back is refused, and the file is left
// as it was. Such a write used to succeed and add a line at every write that no read
// found: a key with "=" in it or blanks round it, one that starts a comment or looks like
// a section header, a section name with "]" in it or blanks round it.
TEST_F(IniFileTest, NamesThatCannotBeReadBackAreRefused) {
    SetContent("[S]\r\nKey=old\r\n");
    TIniFile Ini(Name);
    struct Case { const char* Section; const char* Ident; };
    static const Case kRefused[] = {
        {"S", "a=b"}, {"S", " key"}, {"S", "key "}, {"S", "key\t"}, {"S", ";key"}, {"S", "[T]"},
        {"a]b", "key"}, {" S", "key"}, {"S ", "key"},
    };
    for (const auto& C : kRefused) {
        SCOPED_TRACE(std::string(C.Section) + "/" + C.Ident);
        try {
            Ini.WriteString(C.Section, C.Ident, "new");
            ADD_FAILURE() << "written";
        } catch (const EIniFileException& E) {
            EXPECT_EQ(E.Message().rfind("Unable to write to " + Name, 0), 0u);
        }
    }
    EXPECT_EQ(Content(), "[S]\r\nKey=old\r\n");
    // Names with those characters inside, or a section named with an opening bracket, are
    // names like any other.
    static const Case kTaken[] = {{"S", "a b"}, {"S", "x[1]"}, {"S", "#k"}, {"[S", "key"}, {"a b", "k;1"}};
    for (const auto& C : kTaken) Ini.WriteString(C.Section, C.Ident, C.Ident);
    TIniFile Fresh(Name);
    for (const auto& C : kTaken) EXPECT_EQ(Fresh.ReadString(C.Section, C.Ident, "default"), C.Ident);
    EXPECT_EQ(Fresh.ReadString("S", "Key", ""), "old");
}

// Reads used to read the whole file each time: restoring a form's state read it once per
// property. One object now reads it once, and again only when it changed on disk.
TEST_F(IniFileTest, ReadsTheFileAgainOnlyWhenItChanged) {
    SetContent("[S]\r\nKey=first\r\n");
    TIniFile Ini(Name);
    EXPECT_EQ(Ini.ReadString("S", "Key", ""), "first");
    const auto Time = fs::last_write_time(Name);

    // The same size and time of last write: the same file as far as anyone can tell, so
    // the lines already read serve.
    SetContent("[S]\r\nKey=other\r\n");
    fs::last_write_time(Name, Time);
    EXPECT_EQ(Ini.ReadString("S", "Key", ""), "first");

    // Any change that shows is read: another time, another size, the file gone or back.
    fs::last_write_time(Name, Time + std::chrono::seconds(2));
    EXPECT_EQ(Ini.ReadString("S", "Key", ""), "other");
    SetContent("[S]\r\nKey=longer value\r\n");
    fs::last_write_time(Name, Time + std::chrono::seconds(2));
    EXPECT_EQ(Ini.ReadString("S", "Key", ""), "longer value");
    fs::remove(Name);
    EXPECT_EQ(Ini.ReadString("S", "Key", "gone"), "gone");
    EXPECT_FALSE(Ini.SectionExists("S"));
    SetContent("[T]\r\nKey=back\r\n");
    EXPECT_EQ(Ini.ReadString("T", "Key", ""), "back");

    // Its own writes, and another object's, are seen; a write starts from the file as it is.
    Ini.WriteString("T", "Mine", "1");
    EXPECT_EQ(Ini.ReadString("T", "Mine", ""), "1");
    TIniFile Other(Name);
    Other.WriteString("T", "Theirs", "2");
    fs::last_write_time(Name, Time + std::chrono::seconds(4));
    EXPECT_EQ(Ini.ReadString("T", "Theirs", ""), "2");
    Ini.WriteString("T", "Mine", "3");
    EXPECT_EQ(Content(), "[T]\r\nKey=back\r\nMine=3\r\nTheirs=2\r\n");
}

// Two stores held open on one file, as the program holds its own while it saves its
// options, with the file's time of last write held still after every write (a file
// system that keeps whole seconds, or two writes within one tick). A rewrite of the same
// size then looked like the file already read, and the next write put the lines read
// before back, dropping the other store's setting.
TEST_F(IniFileTest, TwoWritersLoseNoSettingWhileTheTimeStandsStill) {
    SetContent("[Options]\r\nA=0\r\nB=0\r\n");
    const auto Time = fs::last_write_time(Name);
    TIniFile First(Name), Second(Name);
    // After each write the time is put back, and both stores read as a program would.
    auto Still = [&] {
        fs::last_write_time(Name, Time);
        First.ReadString("Options", "A", "");
        Second.ReadString("Options", "B", "");
    };
    Still();
    First.WriteString("Options", "A", "1");
    Still();
    Second.WriteString("Options", "B", "2");   // the same size as First's file
    Still();
    First.WriteString("Options", "A", "3");
    Still();
    Second.WriteString("Options", "C", "4");
    Still();
    First.EraseSection("Old");
    First.DeleteKey("Options", "None");
    First.WriteInteger("Options", "D", 5);
    EXPECT_EQ(Content(), "[Options]\r\nA=3\r\nB=2\r\nC=4\r\nD=5\r\n");
    TIniFile Fresh(Name);
    EXPECT_EQ(Fresh.ReadString("Options", "A", ""), "3");
    EXPECT_EQ(Fresh.ReadString("Options", "B", ""), "2");
    EXPECT_EQ(Fresh.ReadString("Options", "C", ""), "4");
}

// Two programs writing one file at once: each write reads the file and
// replaces it, and the other's write between the two was lost (a third to
// two thirds of each program's keys). Each holds the file from its read to
// its replace now.
TEST_F(IniFileTest, TwoProgramsWritingAtOnceKeepEveryKey) {
    constexpr int Keys = 300;
    SetContent("[Keys]\r\nFirst=kept\r\n");
    const std::string Go = (Dir / "go").string();
    std::vector<std::unique_ptr<TSecondProgram>> Writers;
    for (const char* Prefix : {"A", "B"})
        Writers.push_back(std::make_unique<TSecondProgram>(TARNIX_INI_WRITER, std::vector<std::string>{
            "write", Name, Prefix, std::to_string(Keys), (Dir / (std::string(Prefix) + ".ready")).string(), Go}));
    for (auto& W : Writers) ASSERT_TRUE(W->Started);
    // Both started and waiting: they begin together (a minute for a start under load).
    const auto Ready = [&] { return fs::exists(Dir / "A.ready") && fs::exists(Dir / "B.ready"); };
    for (int Waits = 0; !Ready() && Waits < 12000; ++Waits) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(Ready());
    std::ofstream(Go) << "go";
    for (auto& W : Writers) EXPECT_EQ(W->Wait(), 0);

    TIniFile Ini(Name);
    EXPECT_EQ(Ini.ReadString("Keys", "First", ""), "kept");
    int Lost = 0;
    for (const char* Prefix : {"A", "B"})
        for (int I = 0; I < Keys; ++I) Lost += Ini.ReadInteger("Keys", Prefix + std::to_string(I), -1) != I;
    EXPECT_EQ(Lost, 0);
    // The lock's companion file goes with the lock.
    EXPECT_FALSE(fs::exists(Name + ".lock"));
}

// A program that died holding the file leaves nothing that holds off the next writer.
TEST_F(IniFileTest, AWriterThatDiedHoldingTheFileHoldsNoOneOff) {
    SetContent("[Main]\r\nKey=old\r\n");
    TSecondProgram Holder(TARNIX_INI_WRITER, {"hold", Name});
    ASSERT_TRUE(Holder.Started);
    ASSERT_EQ(Holder.Wait(), 0);
    TIniFile Ini(Name);
    Ini.WriteString("Main", "Key", "new");
    EXPECT_EQ(Content(), "[Main]\r\nKey=new\r\n");
    EXPECT_FALSE(fs::exists(Name + ".lock"));
}
