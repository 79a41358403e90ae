// Several processes on one server directory: a database that a session of
// any process holds is not dropped (nothing it writes is lost), a login that
// is connected from another process is not dropped, a process that is killed
// holds nothing, and access taken away by one process reaches the open
// sessions, bulk copies and cursors of another at their next step. The other
// process is server_peer, run with the directory.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "temp_server.h"

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#endif

using namespace srv;
using namespace srvtest;
namespace fs = std::filesystem;

namespace {

// A session of another process: the batches it is given run there, each
// answered with its token stream (as Batch writes it).
class Peer {
public:
    Peer(const std::string& Dir, const std::string& Login, const std::string& Password) {
        std::random_device rd;
        FOut = Dir + "/peer-" + std::to_string(rd()) + ".out";
        const std::string cmd = std::string(TARNIX_SERVER_PEER) + " " + Dir + " " + FOut + " " + Login + " " + Password;
        FPipe = popen(cmd.c_str(), "w");
        FLogin = FPipe ? Wait() : "no process";
    }
    ~Peer() { End("!exit"); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    const std::string& LoginReply() const { return FLogin; }
    std::string Run(std::string Sql) {
        for (size_t at; (at = Sql.find('\n')) != std::string::npos;) Sql.replace(at, 1, "\\n");
        std::fputs((Sql + "\n").c_str(), FPipe);
        std::fflush(FPipe);
        return Wait();
    }
    // Ends the process at once: nothing of it is closed or cleaned up.
    void Kill() { End("!die"); }

private:
    void End(const char* How) {
        if (!FPipe) return;
        std::fputs((std::string(How) + "\n").c_str(), FPipe);
        std::fflush(FPipe);
        pclose(FPipe);   // waits for the process
        FPipe = nullptr;
    }
    // The next reply of the process.
    std::string Wait() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            std::ifstream in(FOut, std::ios::binary);
            std::stringstream all;
            all << in.rdbuf();
            const std::string text = all.str();
            const size_t end = text.find("#end\n", FSeen);
            if (end != std::string::npos) {
                std::string reply = text.substr(FSeen, end - FSeen);
                FSeen = end + 5;
                return reply;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "no reply";
    }
    std::string FOut;
    FILE* FPipe = nullptr;
    size_t FSeen = 0;
    std::string FLogin;
};

// Runs Sql on a file of the directory as another program would.
void WriteFile(const std::string& File, const std::string& Sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, Sql.c_str(), nullptr, nullptr, &err);
    const std::string e = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << e;
}

class SharedDirectory : public ShopTest {
protected:
    SharedDirectory() : ShopTest({"clerk", "owner", "visitor"}) {}
    std::string Count() { return Batch(*Sa, "select count(*) from shop..t"); }
};

} // namespace

// Before, a drop only looked at the dropping session's own database: the
// others went on writing into the dropped file, every row reported done.
TEST_F(SharedDirectory, ADatabaseHeldByAnySessionOfAnyProcessIsNotDropped) {
    Peer peer(Ts.Dir, "clerk", "secret1");
    ASSERT_EQ(peer.LoginReply(), "login\n");
    ASSERT_EQ(FirstError(peer.Run("use shop")), 0);
    std::string out = Batch(*Sa, "drop database shop");
    EXPECT_EQ(FirstError(out), 3702) << out;
    EXPECT_EQ(peer.Run("insert t values (2, 'two')"), "done 1\n");
    {
        // sessions of this process: one in shop, one that reached it by name
        auto in = Ts.Login("clerk", "secret1");
        auto byName = Ts.Login("clerk", "secret1");
        peer.Run("use master");
        ASSERT_EQ(FirstError(Batch(*in, "use shop")), 0);
        ASSERT_EQ(FirstError(Batch(*byName, "insert shop..t values (3, 'three')")), 0);
        out = Batch(*Sa, "drop database shop");
        EXPECT_EQ(FirstError(out), 3702) << out;
        in.reset();
        out = Batch(*Sa, "drop database shop");
        EXPECT_EQ(FirstError(out), 3702) << out;
    }
    // what every session wrote is there
    EXPECT_EQ(Count(), "fmt :int\nrow 3\ndone 1\n");
    out = Batch(*Sa, "drop database shop");
    EXPECT_EQ(FirstError(out), 3702) << "the other process still holds shop: " << out;
    peer.Run("insert shop..t values (4, 'four')");
    EXPECT_EQ(Count(), "fmt :int\nrow 4\ndone 1\n");
}

TEST_F(SharedDirectory, AProcessThatEndsOrIsKilledHoldsNothing) {
    {
        Peer peer(Ts.Dir, "clerk", "secret1");
        ASSERT_EQ(FirstError(peer.Run("use shop")), 0);
    }
    Peer visitor(Ts.Dir, "visitor", "secret1");
    ASSERT_EQ(visitor.LoginReply(), "login\n");
    Peer killed(Ts.Dir, "clerk", "secret1");
    ASSERT_EQ(FirstError(killed.Run("use shop")), 0);
    // a login connected from another process stays
    std::string out = Batch(*Sa, "exec sp_droplogin visitor");
    EXPECT_EQ(FirstError(out), 15434) << out;
    visitor.Kill();
    killed.Kill();
    out = Batch(*Sa, "exec sp_droplogin visitor");
    EXPECT_EQ(FirstError(out), 0) << out;
    out = Batch(*Sa, "drop database shop");
    EXPECT_EQ(FirstError(out), 0) << out;
    // made again, it is a new database: nothing of the old one
    ASSERT_EQ(FirstError(Batch(*Sa, "create database shop")), 0);
    EXPECT_EQ(FirstError(Count()), 208);
}

// Before, the users a session had read stayed until a change in its own
// process made it look again; a bulk copy was checked once, as it began,
// and a cursor as it opened.
TEST_F(SharedDirectory, AccessTakenAwayInAnotherProcessReachesEveryOpenSession) {
    auto statements = Ts.Login("clerk", "secret1");
    auto cursor = Ts.Login("clerk", "secret1");
    auto copier = Ts.Login("clerk", "secret1", true);
    ASSERT_EQ(Batch(*statements, "select count(*) from shop..t"), "fmt :int\nrow 1\ndone 1\n");
    cursor->CursorDeclare("c1", "select id from shop..t", false);
    ASSERT_EQ(Trace(*cursor), "done\n");
    cursor->CursorOpen("c1");
    ASSERT_EQ(FirstError(Trace(*cursor)), 0);
    Messages msgs;
    auto copy = copier->BulkInit("shop..t", true, msgs);
    ASSERT_TRUE(copy);
    Value id, name;
    ASSERT_EQ(TextToValue("10", TypeSpec{DataType::Int, 0, 0, 0}, id), ConvError::None);
    ASSERT_EQ(TextToValue("ten", TypeSpec{DataType::VarChar, 0, 0, 0}, name), ConvError::None);
    ASSERT_TRUE(copy->SendRow({id, name}, msgs));
    int64_t n = 0;
    ASSERT_TRUE(copy->Batch(n, msgs));
    ASSERT_EQ(n, 1);
    // a copy Out of shop..u (600 rows), one row read
    ASSERT_EQ(FirstError(Batch(*Sa, "create table shop..u (id int not null)\n"
                                    "declare @i int select @i = 0\n"
                                    "while @i < 600 begin insert shop..u values (@i) select @i = @i + 1 end")),
              0);
    auto reader = Ts.Login("clerk", "secret1", true);
    auto copyOut = reader->BulkInit("shop..u", false, msgs);
    ASSERT_TRUE(copyOut);
    Row row;
    ASSERT_TRUE(copyOut->FetchRow(row, msgs));

    Peer admin(Ts.Dir, "owner", "secret1");   // shop's dbo
    ASSERT_EQ(admin.LoginReply(), "login\n");
    std::string out = admin.Run("use shop\nexec sp_dropuser shopclerk\nuse master");
    ASSERT_EQ(FirstError(out), 0) << out;

    EXPECT_EQ(FirstError(Batch(*statements, "select count(*) from shop..t")), 10351);
    cursor->CursorFetch("c1");
    EXPECT_EQ(FirstError(Trace(*cursor)), 10351);
    // the copy's next batch
    msgs.clear();
    EXPECT_FALSE(copy->SendRow({id, name}, msgs));
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].Number, 10351);
    msgs.clear();
    EXPECT_FALSE(copy->Batch(n, msgs));
    EXPECT_EQ(n, 0);
    copy.reset();
    EXPECT_EQ(Count(), "fmt :int\nrow 2\ndone 1\n");
    // the copy Out stops within the rows between two looks (256)
    msgs.clear();
    int more = 0;
    while (copyOut->FetchRow(row, msgs)) ++more;
    EXPECT_LT(more, 256);
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].Number, 10351);
}

// A file in the way of a new database's is someone's: it is named, not taken.
TEST(SharedDirectoryFiles, CreateDatabaseNeverTakesAFileItFinds) {
    TempServer ts;
    auto sa = ts.Login();
    const std::string path = ts.Dir + "/kept.db";
    {
        std::ofstream f(path, std::ios::binary);
        f << "rows of someone";
    }
    std::string out = Batch(*sa, "create database kept");
    EXPECT_EQ(FirstError(out), 1802) << out;
    EXPECT_NE(out.find("kept.db"), std::string::npos) << out;
    std::ifstream f(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(text == "rows of someone") << "the file was replaced";
}

// A file that another program keeps open: where the system keeps open files
// (Windows) the drop fails, says so and leaves the database whole; where it
// does not, the drop removes it. Before, the failed removal went unnoticed:
// the drop reported success and the next create took the file.
TEST_F(SharedDirectory, ADropThatCannotRemoveItsFileFailsAndChangesNothing) {
    const std::string path = Ts.Dir + "/shop.db";
    FILE* held = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(held);
    const std::string out = Batch(*Sa, "drop database shop");
    std::fclose(held);
    std::error_code ec;
    if (FirstError(out) == 0) {
        EXPECT_FALSE(std::filesystem::exists(path, ec)) << "the drop reported success and left its file";
        return;
    }
    EXPECT_EQ(FirstError(out), 3702) << out;
    EXPECT_NE(out.find("shop.db"), std::string::npos) << out;
    EXPECT_EQ(Count(), "fmt :int\nrow 1\ndone 1\n");
    EXPECT_EQ(FirstError(Batch(*Sa, "drop database shop")), 0);
    EXPECT_FALSE(std::filesystem::exists(path, ec));
}

// Before, every process was told of an access change only after it had
// committed: a process killed between the two left the change unseen by the
// open sessions of every other process for as long as they lived. A change
// is now marked as under way before it commits; what such a process leaves
// behind (the change committed, its mark still there) is read here from the
// files themselves.
TEST_F(SharedDirectory, AnAccessChangeWhoseProcessDiedBeforeTellingIsSeenAllTheSame) {
    Peer clerk(Ts.Dir, "clerk", "secret1");
    ASSERT_EQ(clerk.LoginReply(), "login\n");
    ASSERT_EQ(FirstError(clerk.Run("insert shop..t values (20, 'twenty')")), 0);
    const std::string dir = Ts.Dir;
    WriteFile((fs::path(dir) / "server-sessions.db").string(),
              "CREATE TABLE IF NOT EXISTS changing (proc TEXT NOT NULL, spid INTEGER NOT NULL);"
              "INSERT INTO changing VALUES ('0123456789abcdef', 7)");
    WriteFile((fs::path(dir) / "shop.db").string(), "DELETE FROM sysusers WHERE name = 'shopclerk'");
    const std::string out = clerk.Run("insert shop..t values (21, 'twenty-one')");
    EXPECT_EQ(FirstError(out), 10351) << out;
    EXPECT_EQ(Batch(*Sa, "select count(*) from shop..t where id = 21"), "fmt :int\nrow 0\ndone 1\n");
}
