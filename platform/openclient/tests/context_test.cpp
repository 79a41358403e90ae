// Contexts, locales, ct_config, callbacks, ct_debug and the directory
// service over the server directory file.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "openclient/ctpublic.h"
#include "openclient/directory.h"
#include "openclient/messages.h"
#include "temp_server.h"

using octest::TempServer;

namespace {

// Allocates and initialises one context per test. The destructor exits with CS_FORCE_EXIT, so
// tests that leave connections allocated still tear the context down.
struct Context {
    CS_CONTEXT* Ctx = nullptr;
    Context()
    {
        EXPECT_EQ(cs_ctx_alloc(CS_VERSION_110, &Ctx), CS_SUCCEED);
        EXPECT_EQ(ct_init(Ctx, CS_VERSION_110), CS_SUCCEED);
    }
    ~Context()
    {
        ct_exit(Ctx, CS_FORCE_EXIT);
        cs_ctx_drop(Ctx);
    }
};

// cs_ctx_alloc refuses version 999 and leaves Ctx null, and refuses a null output pointer.
// Dropping is refused until ct_exit. Once dropped, the pointer is refused by drop, ct_init and
// ct_con_alloc alike.
TEST(CsContext, AllocDropAndMisuse)
{
    CS_CONTEXT* Ctx = nullptr;
    EXPECT_EQ(cs_ctx_alloc(999, &Ctx), CS_FAIL);
    EXPECT_EQ(Ctx, nullptr);
    EXPECT_EQ(cs_ctx_alloc(CS_VERSION_110, nullptr), CS_FAIL);
    ASSERT_EQ(cs_ctx_alloc(CS_VERSION_110, &Ctx), CS_SUCCEED);
    ASSERT_EQ(ct_init(Ctx, CS_VERSION_110), CS_SUCCEED);
    EXPECT_EQ(cs_ctx_drop(Ctx), CS_FAIL);          // ct_exit first
    EXPECT_EQ(ct_exit(Ctx, CS_UNUSED), CS_SUCCEED);
    EXPECT_EQ(cs_ctx_drop(Ctx), CS_SUCCEED);
    // A dropped context is refused, not touched.
    EXPECT_EQ(cs_ctx_drop(Ctx), CS_FAIL);
    EXPECT_EQ(ct_init(Ctx, CS_VERSION_110), CS_FAIL);
    CS_CONNECTION* Con = nullptr;
    EXPECT_EQ(ct_con_alloc(Ctx, &Con), CS_FAIL);
}

// A locale trial: the setting type, the name to set, and whether it must be accepted.
struct LocaleCase {
    CS_INT Type;
    const char* Name;
    CS_RETCODE Rc;
};

// One locale object serves every row. A refused name must leave the name that was there before,
// and the reported length must match the text read back.
TEST(CsLocale, AcceptsTheServerNamesOnly)
{
    const LocaleCase Cases[] = {
        {CS_SYB_LANG, "us_english", CS_SUCCEED}, {CS_SYB_LANG, "french", CS_SUCCEED},
        {CS_SYB_LANG, "klingon", CS_FAIL},       {CS_SYB_CHARSET, "iso_1", CS_SUCCEED},
        {CS_SYB_CHARSET, "cp850", CS_SUCCEED},   {CS_SYB_CHARSET, "nosuchset", CS_FAIL},
        {CS_SYB_SORTORDER, "binary", CS_SUCCEED}, {CS_SYB_SORTORDER, "nocase", CS_SUCCEED},
        {CS_SYB_SORTORDER, "random", CS_FAIL},
    };
    Context C;
    CS_LOCALE* Loc = nullptr;
    ASSERT_EQ(cs_loc_alloc(C.Ctx, &Loc), CS_SUCCEED);
    for (const LocaleCase& L : Cases) {
        SCOPED_TRACE(L.Name);
        // Before is read fresh for each row, so a refused name is compared with the last accepted
        // name of that type; klingon, for example, must leave french.
        char Before[32] = {};
        ASSERT_EQ(cs_locale(C.Ctx, CS_GET, Loc, L.Type, Before, sizeof(Before), nullptr), CS_SUCCEED);
        EXPECT_EQ(cs_locale(C.Ctx, CS_SET, Loc, L.Type, const_cast<char*>(L.Name), CS_NULLTERM, nullptr), L.Rc);
        char After[32] = {};
        CS_INT Len = 0;
        ASSERT_EQ(cs_locale(C.Ctx, CS_GET, Loc, L.Type, After, sizeof(After), &Len), CS_SUCCEED);
        // A refused name leaves the old one.
        EXPECT_STREQ(After, L.Rc == CS_SUCCEED ? L.Name : Before);
        EXPECT_EQ(Len, static_cast<CS_INT>(std::strlen(After)));
    }
    EXPECT_EQ(cs_loc_drop(C.Ctx, Loc), CS_SUCCEED);
    // Dropping the same locale a second time fails.
    EXPECT_EQ(cs_loc_drop(C.Ctx, Loc), CS_FAIL);
}

TEST(CsLocale, DefaultCharsetFitsA32ByteBuffer)
{
    Context C;
    CS_LOCALE* Loc = nullptr;
    ASSERT_EQ(cs_loc_alloc(C.Ctx, &Loc), CS_SUCCEED);
    char Buf[32];
    CS_INT Len = 0;
    // The default charset must fit the 32-byte buffer and read back as iso_1.
    ASSERT_EQ(cs_locale(C.Ctx, CS_GET, Loc, CS_SYB_CHARSET, Buf, 32, &Len), CS_SUCCEED);
    EXPECT_STREQ(Buf, "iso_1");
    cs_loc_drop(C.Ctx, Loc);
}

// A config trial: the property, the value to set, the expected result of the set, and what a get
// then returns.
struct ConfigCase {
    CS_INT Property;
    CS_INT Value;
    CS_RETCODE SetRc;
    CS_INT Read;   // what CS_GET gives afterwards
};

TEST(CtConfig, IntegerProperties)
{
    // The rows for each property run in order, so a refused set is checked against the row before
    // it. CS_MAX_CONNECT 0 fails and 25 stays; CS_NOINTERRUPT 5 fails and CS_FALSE stays.
    const ConfigCase Cases[] = {
        {CS_MAX_CONNECT, 25, CS_SUCCEED, 25},
        {CS_MAX_CONNECT, 0, CS_FAIL, 25},            // refused: the old value stays
        {CS_TIMEOUT, 60, CS_SUCCEED, 60},
        {CS_TIMEOUT, CS_NO_LIMIT, CS_SUCCEED, CS_NO_LIMIT},
        {CS_NOINTERRUPT, CS_FALSE, CS_SUCCEED, CS_FALSE},
        {CS_NOINTERRUPT, 5, CS_FAIL, CS_FALSE},
        {CS_LOGIN_TIMEOUT, 30, CS_SUCCEED, 30},
    };
    Context C;
    for (const ConfigCase& K : Cases) {
        SCOPED_TRACE(K.Property);
        CS_INT V = K.Value;
        EXPECT_EQ(ct_config(C.Ctx, CS_SET, K.Property, &V, CS_UNUSED, nullptr), K.SetRc);
        CS_INT Got = -1;
        EXPECT_EQ(ct_config(C.Ctx, CS_GET, K.Property, &Got, CS_UNUSED, nullptr), CS_SUCCEED);
        EXPECT_EQ(Got, K.Read);
    }
}

TEST(CtConfig, TextPropertiesAndUnknownGetter)
{
    Context C;
    // 1025 bytes leave room for a 1024-byte text plus its terminator.
    char Buf[1025] = {};
    CS_INT Len = 0;
    // The length reported for the version string leaves out the terminator and matches strlen.
    ASSERT_EQ(ct_config(C.Ctx, CS_GET, CS_VER_STRING, Buf, sizeof(Buf), &Len), CS_SUCCEED);
    EXPECT_GT(Len, 0);
    EXPECT_EQ(std::strlen(Buf), static_cast<size_t>(Len));
    // A buffer longer than the text: the text ends at its terminator.
    char Path[1024] = "/tmp/some/INI/SQL.INI";
    ASSERT_EQ(ct_config(C.Ctx, CS_SET, CS_IFILE, Path, 1024, nullptr), CS_SUCCEED);
    ASSERT_EQ(ct_config(C.Ctx, CS_GET, CS_IFILE, Buf, sizeof(Buf), &Len), CS_SUCCEED);
    EXPECT_STREQ(Buf, Path);
    // An unknown property never returns garbage.
    CS_INT Junk = 12345;
    EXPECT_EQ(ct_config(C.Ctx, CS_GET, 4711, &Junk, CS_UNUSED, nullptr), CS_FAIL);
    EXPECT_EQ(Junk, 12345);
    EXPECT_EQ(ct_config(C.Ctx, CS_SET, CS_VER_STRING, Buf, CS_NULLTERM, nullptr), CS_FAIL);
}

// Always succeeds; the test only stores its address and compares it.
CS_RETCODE Completion(CS_CONNECTION*, CS_COMMAND*, CS_INT, CS_RETCODE) { return CS_SUCCEED; }

// CS_USERDATA in the four property routines: bytes of a given length, or a
// text with CS_NULLTERM (kept with its terminator). CS_NULLTERM was refused
// everywhere, and cs_config failed without a message.
int ContextMessages = 0;
// Counts the client messages sent to the context callback, which is how ct_config refusals are
// seen.
CS_RETCODE CountContextMessage(CS_CONTEXT*, CS_CONNECTION*, CS_CLIENTMSG*)
{
    ++ContextMessages;
    return CS_SUCCEED;
}

// Four routines get the same cases. A CS_NULLTERM text is kept with its terminator, 8 bytes for
// "my data". Bytes with a length are kept as given, inner NUL included, and an empty value reads
// back empty. A length of -7 is refused with one message on that routine's queue.
TEST(UserData, BytesOrATextInAllFourRoutines)
{
    TempServer Server;
    octest::Client Cl;
    ASSERT_TRUE(Cl.Init(Server));
    ASSERT_EQ(ct_cmd_alloc(Cl.Con, &Cl.Cmd), CS_SUCCEED);
    // CS_INIT makes cs_config messages wait on the context queue, so the cs_config row can count
    // them with cs_diag.
    ASSERT_EQ(cs_diag(Cl.Ctx, CS_INIT, CS_UNUSED, CS_UNUSED, nullptr), CS_SUCCEED);
    // ct_config messages reach this callback, while ct_con_props and ct_cmd_props messages are
    // counted on the connection queue.
    ASSERT_EQ(ct_callback(Cl.Ctx, nullptr, CS_SET, CS_CLIENTMSG_CB, reinterpret_cast<CS_VOID*>(&CountContextMessage)),
              CS_SUCCEED);
    using Prop = CS_RETCODE (*)(octest::Client&, CS_INT, CS_VOID*, CS_INT, CS_INT*);
    using Count = CS_INT (*)(octest::Client&);   // the routine's messages, cleared
    // Counts the connection's client messages, then clears them, so each count covers only the
    // calls made since the previous one.
    auto OnConnection = [](octest::Client& C) {
        CS_INT N = 0;
        ct_diag(C.Con, CS_STATUS, CS_CLIENTMSG_TYPE, CS_UNUSED, &N);
        ct_diag(C.Con, CS_CLEAR, CS_CLIENTMSG_TYPE, CS_UNUSED, nullptr);
        return N;
    };
    struct Routine { const char* Name; Prop Call; Count Messages; };
    const Routine Routines[] = {
        {"cs_config",
         [](octest::Client& C, CS_INT A, CS_VOID* B, CS_INT L, CS_INT* O) { return cs_config(C.Ctx, A, CS_USERDATA, B, L, O); },
         [](octest::Client& C) {
             CS_INT N = 0;
             cs_diag(C.Ctx, CS_STATUS, CS_CLIENTMSG_TYPE, CS_UNUSED, &N);
             cs_diag(C.Ctx, CS_CLEAR, CS_CLIENTMSG_TYPE, CS_UNUSED, nullptr);
             return N;
         }},
        {"ct_config",
         [](octest::Client& C, CS_INT A, CS_VOID* B, CS_INT L, CS_INT* O) { return ct_config(C.Ctx, A, CS_USERDATA, B, L, O); },
         [](octest::Client&) {
             const CS_INT N = ContextMessages;
             ContextMessages = 0;
             return N;
         }},
        {"ct_con_props",
         [](octest::Client& C, CS_INT A, CS_VOID* B, CS_INT L, CS_INT* O) { return ct_con_props(C.Con, A, CS_USERDATA, B, L, O); },
         OnConnection},
        {"ct_cmd_props",
         [](octest::Client& C, CS_INT A, CS_VOID* B, CS_INT L, CS_INT* O) { return ct_cmd_props(C.Cmd, A, CS_USERDATA, B, L, O); },
         OnConnection},
    };
    struct Case { const char* Data; CS_INT Len; CS_RETCODE Rc; std::string Back; };
    const Case Cases[] = {
        {"my data", CS_NULLTERM, CS_SUCCEED, std::string("my data", 8)},   // with its terminator
        {"a\0b", 3, CS_SUCCEED, std::string("a\0b", 3)},
        {"", 0, CS_SUCCEED, ""},
        {"x", -7, CS_FAIL, ""},
    };
    char Small[3];
    for (const Routine& R : Routines) {
        for (const Case& C : Cases) {
            SCOPED_TRACE(std::string(R.Name) + " " + std::to_string(C.Len));
            // CS_CLEAR resets the user data, and the Messages call after it discards anything it
            // queued, so each case starts from nothing.
            R.Call(Cl, CS_CLEAR, nullptr, CS_UNUSED, nullptr);
            R.Messages(Cl);
            EXPECT_EQ(R.Call(Cl, CS_SET, const_cast<char*>(C.Data), C.Len, nullptr), C.Rc);
            // A refusal says why, on the routine's own queue.
            EXPECT_EQ(R.Messages(Cl), C.Rc == CS_FAIL ? 1 : 0);
            char Buf[32];
            std::memset(Buf, '#', sizeof(Buf));
            // Len returns the size that was kept, and exactly that many bytes of Buf are compared.
            // The '#' fill means stray bytes cannot pass as a match.
            CS_INT Len = -1;
            ASSERT_EQ(R.Call(Cl, CS_GET, Buf, sizeof(Buf), &Len), CS_SUCCEED);
            EXPECT_EQ(std::string(Buf, static_cast<size_t>(Len)), C.Back);
        }
        // A buffer too small for what is kept is refused, with a message.
        SCOPED_TRACE(R.Name);
        // "longer" with CS_NULLTERM is kept as 7 bytes, which the 3-byte Small cannot hold.
        ASSERT_EQ(R.Call(Cl, CS_SET, const_cast<char*>("longer"), CS_NULLTERM, nullptr), CS_SUCCEED);
        EXPECT_EQ(R.Call(Cl, CS_GET, Small, sizeof(Small), nullptr), CS_FAIL);
        EXPECT_EQ(R.Messages(Cl), 1);
    }
}

// A completion routine set on the context is what a connection without its own routine reports.
// Callback type 999 and a get with no output are both refused.
TEST(CtCallback, SetAndGetOnContextAndConnection)
{
    Context C;
    ASSERT_EQ(ct_callback(C.Ctx, nullptr, CS_SET, CS_COMPLETION_CB, reinterpret_cast<CS_VOID*>(&Completion)), CS_SUCCEED);
    CS_COMPLETION_FUNC Got = nullptr;
    ASSERT_EQ(ct_callback(C.Ctx, nullptr, CS_GET, CS_COMPLETION_CB, &Got), CS_SUCCEED);
    EXPECT_EQ(Got, &Completion);
    CS_CONNECTION* Con = nullptr;
    ASSERT_EQ(ct_con_alloc(C.Ctx, &Con), CS_SUCCEED);
    // A connection without its own routine reports the context's.
    Got = nullptr;
    ASSERT_EQ(ct_callback(nullptr, Con, CS_GET, CS_COMPLETION_CB, &Got), CS_SUCCEED);
    EXPECT_EQ(Got, &Completion);
    EXPECT_EQ(ct_callback(C.Ctx, nullptr, CS_SET, 999, nullptr), CS_FAIL);
    EXPECT_EQ(ct_callback(C.Ctx, nullptr, CS_GET, CS_COMPLETION_CB, nullptr), CS_FAIL);
}

TEST(CtDebug, WritesTheFileItIsGiven)
{
    TempServer Server;
    Context C;
    const std::string File = Server.Root() + "/ctlib.dbg";
    char Name[1025] = {};
    std::strncpy(Name, File.c_str(), sizeof(Name) - 1);
    // The length 1025 covers the whole zero-padded array, and the name ends at its terminator.
    ASSERT_EQ(ct_debug(C.Ctx, nullptr, CS_SET_DBG_FILE, CS_UNUSED, Name, 1025), CS_SUCCEED);
    ASSERT_EQ(ct_debug(C.Ctx, nullptr, CS_SET_FLAG, CS_DBG_ERROR, nullptr, CS_UNUSED), CS_SUCCEED);
    // CS_DBG_ERROR is accepted as a flag; 0x4000 is refused.
    EXPECT_EQ(ct_debug(C.Ctx, nullptr, CS_SET_FLAG, 0x4000, nullptr, CS_UNUSED), CS_FAIL);
    // An error now lands in the file.
    CS_INT Junk = 0;
    // Property 4711 makes ct_config fail, and that error must show up in the debug file under the
    // routine's name.
    ct_config(C.Ctx, CS_GET, 4711, &Junk, CS_UNUSED, nullptr);
    std::ifstream In(File);
    std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_NE(Text.find("ct_config"), std::string::npos) << Text;
    // A file in a directory that does not exist is refused.
    EXPECT_EQ(ct_debug(C.Ctx, nullptr, CS_SET_DBG_FILE, CS_UNUSED, "/no/such/dir/x.dbg", CS_NULLTERM), CS_FAIL);
}

// ---- Directory service -------------------------------------------------------------

struct Found {
    // Objects are held in callback order. Calls counts every callback, and Limit is the count at
    // which Collect ends the lookup.
    std::vector<CS_DS_OBJECT*> Objects;
    int Calls = 0;
    int Limit = 256;
};

// A lookup callback. It keeps an object only for a successful call that has entries. It answers
// CS_CONTINUE until Limit objects are held, then CS_SUCCEED to stop; with Limit 256, the 256th
// object ends the lookup.
CS_RETCODE Collect(CS_CONNECTION*, CS_INT, CS_RETCODE Status, CS_INT Entries, CS_DS_OBJECT* Object, CS_VOID* User)
{
    Found& F = *static_cast<Found*>(User);
    ++F.Calls;
    if (Status == CS_SUCCEED && Entries > 0 && Object) F.Objects.push_back(Object);
    return static_cast<int>(F.Objects.size()) < F.Limit ? CS_CONTINUE : CS_SUCCEED;
}

// Installs Collect on the connection and looks up every object of the server class. It then reads
// each collected object's common name into a string. Rc carries the lookup's own return code.
std::vector<std::string> Lookup(CS_CONNECTION* Con, Found& F, CS_RETCODE& Rc)
{
    ct_callback(nullptr, Con, CS_SET, CS_DS_LOOKUP_CB, reinterpret_cast<CS_VOID*>(&Collect));
    CS_OID Oid;
    std::memset(&Oid, 0, sizeof(Oid));
    std::strcpy(Oid.oid_buffer, CS_OID_OBJSERVER);
    Oid.oid_length = 21;
    CS_DS_LOOKUP_INFO Info;
    std::memset(&Info, 0, sizeof(Info));
    Info.objclass = &Oid;
    CS_INT Req = 0;
    Rc = ct_ds_lookup(Con, CS_SET, &Req, &Info, &F);
    std::vector<std::string> Names;
    for (CS_DS_OBJECT* O : F.Objects) {
        char Buf[512] = {};
        CS_INT Len = 0;
        EXPECT_EQ(ct_ds_objinfo(O, CS_GET, CS_DS_COMMONNAME, CS_UNUSED, Buf, 511, &Len), CS_SUCCEED);
        Names.push_back(Buf);
    }
    return Names;
}

// Both entries come back, local and TCP alike, as ALPHA then BRAVO. The caller drops the objects,
// and asking for a dropped object's info is refused.
TEST(CtDirectory, ListsTheServersOfTheFile)
{
    TempServer Server("ALPHA");
    Server.AddRemoteEntry("BRAVO", "TCP", "host.example,5000");
    Context C;
    ct_config(C.Ctx, CS_SET, CS_IFILE, const_cast<char*>(Server.IniFile().c_str()), CS_NULLTERM, nullptr);
    CS_CONNECTION* Con = nullptr;
    ASSERT_EQ(ct_con_alloc(C.Ctx, &Con), CS_SUCCEED);
    Found F;
    CS_RETCODE Rc = CS_FAIL;
    EXPECT_EQ(Lookup(Con, F, Rc), (std::vector<std::string>{"ALPHA", "BRAVO"}));
    EXPECT_EQ(Rc, CS_SUCCEED);
    for (CS_DS_OBJECT* O : F.Objects) EXPECT_EQ(ct_ds_dropobj(Con, O), CS_SUCCEED);
    // A dropped object is refused.
    char Buf[512];
    EXPECT_EQ(ct_ds_objinfo(F.Objects[0], CS_GET, CS_DS_COMMONNAME, CS_UNUSED, Buf, 511, nullptr), CS_FAIL);
}

TEST(CtDirectory, EmptyFileAndStopAndMissingFile)
{
    TempServer Server;
    Context C;
    CS_CONNECTION* Con = nullptr;
    ASSERT_EQ(ct_con_alloc(C.Ctx, &Con), CS_SUCCEED);
    // 300 servers, a routine that stops at 256: 256 objects, no more made.
    {
        std::ofstream Out(Server.IniFile(), std::ios::binary | std::ios::trunc);
        // Each of the 300 entries is an [S<n>] section with a local query line, written with CRLF
        // endings.
        for (int I = 0; I < 300; ++I) Out << "[S" << I << "]\r\nquery=local,dir" << I << "\r\n";
    }
    ct_config(C.Ctx, CS_SET, CS_IFILE, const_cast<char*>(Server.IniFile().c_str()), CS_NULLTERM, nullptr);
    Found Many;
    CS_RETCODE Rc = CS_FAIL;
    // Collect stops at its Limit of 256, so 256 objects come back from 256 callbacks, and none are
    // made for the other 44 entries.
    EXPECT_EQ(Lookup(Con, Many, Rc).size(), 256u);
    EXPECT_EQ(Many.Calls, 256);
    {
        // Closing the scope closes the stream, and the file is left empty.
        std::ofstream Out(Server.IniFile(), std::ios::binary | std::ios::trunc);
    }
    Found None;
    EXPECT_TRUE(Lookup(Con, None, Rc).empty());
    EXPECT_EQ(Rc, CS_SUCCEED);
    EXPECT_EQ(None.Calls, 1);    // told once, with no object
    const std::string Missing = Server.Root() + "/nothing/SQL.INI";
    ct_config(C.Ctx, CS_SET, CS_IFILE, const_cast<char*>(Missing.c_str()), CS_NULLTERM, nullptr);
    Found Gone;
    Lookup(Con, Gone, Rc);
    // A directory file that does not exist makes the lookup fail.
    EXPECT_EQ(Rc, CS_FAIL);
}

// The reader takes a path written with backslashes and in lower case. The one entry's address must
// name the same directory as the server's, and filesystem::equivalent compares them despite the
// different spelling.
TEST(DirectoryFile, PathsWithBackslashesAndOtherCase)
{
    TempServer Server("CASED");
    // %SYBASE%\INI\SQL.INI written with backslashes and in lower case.
    std::string Path = Server.Root() + "\\ini\\sql.ini";
    std::vector<oc::ServerEntry> Entries;
    std::string Error;
    ASSERT_TRUE(oc::ReadDirectoryFile(Path, Entries, Error)) << Error;
    ASSERT_EQ(Entries.size(), 1u);
    EXPECT_EQ(Entries[0].Name, "CASED");
    EXPECT_EQ(Entries[0].Protocol, "local");
    EXPECT_TRUE(std::filesystem::equivalent(Entries[0].Address, Server.ServerDir()));
}

} // namespace
