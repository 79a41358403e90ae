// Reading and updating the server directory file.
#include "tools/sqlini.h"
#include <gtest/gtest.h>
#include "tools/tests/temp_dir.h"

using namespace tools;
using tools::testing::ReadFile;
using tools::testing::TempDir;
using tools::testing::WriteFile;

namespace {

// The file as lines ended by LF (it is written in text mode: CR LF on Windows).
std::string ReadLines(const std::string& File) { return tools::testing::Substitute(ReadFile(File), "\r\n", "\n"); }

struct SetCase {
    const char* before;   // file content; null: no file
    const char* name;
    const char* after;
};

const SetCase kSetCases[] = {
    // a new file
    {nullptr, "DSQUERY", "[DSQUERY]\nquery=local,/srv/demo\n"},
    // appended after the other entries, with a blank line between
    {"[OTHER]\nquery=tcp,host,5000\n", "DSQUERY",
     "[OTHER]\nquery=tcp,host,5000\n\n[DSQUERY]\nquery=local,/srv/demo\n"},
    // an existing entry (named in another case) gets its query line replaced; other lines stay
    {"[dsquery]\nmaster=tcp,old,4100\nquery=tcp,old,4100\n[B]\nquery=local,/b\n", "DSQUERY",
     "[dsquery]\nmaster=tcp,old,4100\nquery=local,/srv/demo\n[B]\nquery=local,/b\n"},
    // an entry without a query line gets one
    {"[DSQUERY]\n; no address yet\n", "DSQUERY", "[DSQUERY]\nquery=local,/srv/demo\n; no address yet\n"},
    // CR LF files are read as well
    {"[A]\r\nquery=local,/a\r\n", "DSQUERY", "[A]\nquery=local,/a\n\n[DSQUERY]\nquery=local,/srv/demo\n"},
};

} // namespace

TEST(SqlIni, SetLocalServerEntry) {
    for (const auto& c : kSetCases) {
        SCOPED_TRACE(c.before ? c.before : "(no file)");
        TempDir dir;
        std::string file = dir / "INI/SQL.INI", error;
        if (c.before) {
            std::filesystem::create_directories(dir.Path() / "INI");
            WriteFile(file, c.before);
        }
        ASSERT_TRUE(SetLocalServerEntry(file, c.name, "/srv/demo", error)) << error;
        EXPECT_EQ(ReadLines(file), c.after);
    }
}

TEST(SqlIni, FindsEntriesByName) {
    TempDir dir;
    std::string file = dir / "SQL.INI", error;
    WriteFile(file, "[ALPHA]\nquery=local, /data/alpha \n[REMOTE]\nquery=tcp,host,5000\n[EMPTY]\n");
    ServerEntry e;
    ASSERT_TRUE(FindServerEntry(file, "alpha", e, error)) << error;
    EXPECT_EQ(e.Name, "ALPHA");
    EXPECT_EQ(e.Protocol, "local");
    EXPECT_EQ(e.Address, "/data/alpha");
    ASSERT_TRUE(FindServerEntry(file, "REMOTE", e, error));
    EXPECT_EQ(e.Protocol, "tcp");
    EXPECT_EQ(e.Address, "host,5000");
    EXPECT_FALSE(FindServerEntry(file, "EMPTY", e, error));
    EXPECT_EQ(error, "Server 'EMPTY' has no query line in '" + file + "'");
    EXPECT_FALSE(FindServerEntry(file, "NOPE", e, error));
    EXPECT_EQ(error, "Server 'NOPE' is not in the server directory file '" + file + "'");
    EXPECT_FALSE(FindServerEntry(dir / "missing.ini", "ALPHA", e, error));
}

TEST(SqlIni, RemoveServerEntryKeepsTheOthers) {
    TempDir dir;
    std::string file = dir / "SQL.INI", error;
    WriteFile(file, "[A]\nquery=local,/a\n[B]\nquery=local,/b\nmaster=local,/b\n[C]\nquery=local,/c\n");
    ASSERT_TRUE(RemoveServerEntry(file, "b", error)) << error;
    EXPECT_EQ(ReadLines(file), "[A]\nquery=local,/a\n[C]\nquery=local,/c\n");
    ASSERT_TRUE(RemoveServerEntry(file, "NONE", error));
    std::vector<ServerEntry> entries;
    ASSERT_TRUE(ReadServerEntries(file, entries, error));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].Address, "/c");
}
