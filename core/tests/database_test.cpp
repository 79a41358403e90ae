// The connection component's properties, parameter lines and registry.
#include <gtest/gtest.h>

#include <memory>

#include "core/base.h"
#include "core/context.h"
#include "core/database.h"
#include "core/exceptions.h"
#include "core/texts.h"
#include "rtl/typinfo.h"
#include "server_directory.h"

using namespace tarnix;

namespace {

// Fixture for databases with no server: the global database, context and base-component lists must
// be empty on entry and exit. Dir writes a directory file with three servers, and Form owns every
// database made here.
class Databases : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DatabaseList().empty());
        ASSERT_TRUE(ContextList().empty());
        Dir.WriteServers({"DSQUERY", "SALES", "TEST"});
        Form = std::make_unique<rtl::TComponent>(nullptr);
    }
    void TearDown() override {
        // Resetting Form frees the databases it owns, which must happen before the lists are
        // checked empty.
        Form.reset();
        EXPECT_TRUE(DatabaseList().empty());
        EXPECT_TRUE(ContextList().empty());
        EXPECT_TRUE(BaseComponentList().empty());
    }
    // Owned by Form, so tests delete a database only to check what freeing it does.
    TCTLibDatabase* NewDatabase(const std::string& Name) {
        auto* Database = new TCTLibDatabase(Form.get());
        Database->SetName(Name);
        return Database;
    }
    tarnix::testing::ServerDirectory Dir;
    std::unique_ptr<rtl::TComponent> Form;
};

// A new database starts in master on the default context; MaxConnect and TimeOut are that
// context's 25 and 60, and the ini file path is built from the directory root.
TEST_F(Databases, Defaults) {
    TCTLibDatabase* Db = NewDatabase("dbMain");
    EXPECT_EQ(Db->DbName(), "master");
    EXPECT_EQ(Db->ContextName(), "default");
    EXPECT_EQ(Db->ServerName(), "DSQUERY");
    EXPECT_EQ(Db->Rdbms(), "Sybase SQL Server");
    EXPECT_TRUE(Db->MsgDialogs().Empty());
    EXPECT_TRUE((Db->ShowDbMessages() == TShowDbMessages{smDbMsg, smDbErr}));
    EXPECT_TRUE(Db->LoginPrompt());
    EXPECT_TRUE(Db->ServerPrompt());
    EXPECT_TRUE(Db->ServerShow());
    EXPECT_TRUE(Db->RdbmsPrompt());
    EXPECT_TRUE(Db->RdbmsShow());
    EXPECT_TRUE(Db->ConnectError());
    EXPECT_FALSE(Db->Connected());
    EXPECT_FALSE(Db->EmulateASE());
    EXPECT_FALSE(Db->Monitor());
    EXPECT_FALSE(Db->Debug());
    EXPECT_FALSE(Db->ForceClose());
    EXPECT_FALSE(Db->AbortOnPwdExp());
    EXPECT_FALSE(Db->UseParams());
    EXPECT_EQ(Db->TransLevel(), tlLevel1);
    EXPECT_TRUE(Db->ConProps().Empty());
    EXPECT_TRUE(Db->ProcOptions().Empty());
    EXPECT_TRUE(Db->DebugOptions().Empty());
    EXPECT_EQ(Db->PacketSize(), 512);
    EXPECT_EQ(Db->TextSize(), 32768);
    EXPECT_EQ(Db->RowCount(), 0);
    EXPECT_EQ(Db->IdleTime(), 0);
    EXPECT_EQ(Db->LoopDelay(), 0);
    EXPECT_EQ(Db->RetryCount(), 0);
    EXPECT_EQ(Db->MaxConnect(), 25);
    EXPECT_EQ(Db->TimeOut(), 60);
    EXPECT_EQ(Db->IniFile(), Dir.Root.string() + "\\INI\\SQL.INI");
    EXPECT_EQ(Db->Params()->Count(), 0);
    EXPECT_FALSE(Db->RuntimeConfig()->UseConfigFile());
    EXPECT_FALSE(Db->RuntimeConfig()->ConfigByServerName());
    EXPECT_EQ(Db->RuntimeConfig()->ConfigFile(), "");
    EXPECT_EQ(Db->ConnectionHandle(), nullptr);
}

TEST_F(Databases, ServerListFromDirectoryFile) {
    TCTLibDatabase* Db = NewDatabase("dbMain");
    // The list is read from the directory file at creation, in the order the servers were written.
    ASSERT_EQ(Db->ServerList()->Count(), 3);
    EXPECT_EQ(Db->ServerList()->Strings(0), "DSQUERY");
    EXPECT_EQ(Db->ServerList()->Strings(1), "SALES");
    EXPECT_EQ(Db->ServerList()->Strings(2), "TEST");
    // A streamed list is replaced by the directory's servers when loading ends.
    Db->BeginLoading();
    rtl::TStringList Streamed;
    Streamed.Add("OLDSERVER");
    Db->SetServerList(&Streamed);
    EXPECT_EQ(Db->ServerList()->Text(), "OLDSERVER\r\n");
    Db->EndLoading();
    EXPECT_EQ(Db->ServerList()->Count(), 3);
}

TEST_F(Databases, UnreadableDirectoryLeavesEmptyList) {
    // With the directory file gone, creation raises nothing and the server list is left empty.
    std::filesystem::remove(Dir.IniFile());
    TCTLibDatabase* Db = nullptr;
    ASSERT_NO_THROW(Db = NewDatabase("dbMain"));   // used to stop the whole form
    EXPECT_EQ(Db->ServerList()->Count(), 0);
}

// The first database creates the default context with no owner; the second shares it, and it is
// freed only when the last database goes.
TEST_F(Databases, FirstDatabaseBringsDefaultContextLastFreesIt) {
    TCTLibDatabase* First = NewDatabase("db1");
    ASSERT_EQ(ContextList().size(), 1u);
    TCTLibContext* Default = FindContext("default");
    ASSERT_NE(Default, nullptr);
    EXPECT_EQ(Default->Owner(), nullptr);
    TCTLibDatabase* Second = NewDatabase("db2");
    EXPECT_EQ(ContextList().size(), 1u);
    delete First;
    EXPECT_EQ(FindContext("default"), Default);
    delete Second;
    EXPECT_TRUE(ContextList().empty());
}

// A context owned by the form takes context2 because the database's automatic default exists, and
// it stays allocated, with its limits, after the database is freed.
TEST_F(Databases, FormContextSurvivesLastDatabase) {
    TCTLibDatabase* Db = NewDatabase("db1");
    auto* FormContext = new TCTLibContext(Form.get());
    FormContext->SetName("ctxSecond");
    EXPECT_EQ(FormContext->ContextName(), "context2");
    delete Db;   // frees only the automatic "default" context
    ASSERT_EQ(ContextList().size(), 1u);
    EXPECT_EQ(ContextList()[0], FormContext);
    EXPECT_NE(FormContext->Handle(), nullptr);
    EXPECT_EQ(FormContext->MaxConnect(), 25);
}

// A form context made before any database takes the name default, so the database uses it instead
// of making its own and does not free it.
TEST_F(Databases, FormDefaultContextIsNotFreedByDatabase) {
    auto* FormContext = new TCTLibContext(Form.get());
    FormContext->SetName("ctxMain");
    TCTLibDatabase* Db = NewDatabase("db1");
    EXPECT_EQ(ContextList().size(), 1u);   // the form's context serves as "default"
    delete Db;
    ASSERT_EQ(ContextList().size(), 1u);
    EXPECT_EQ(FindContext("default"), FormContext);
}

TEST_F(Databases, FindDatabaseIsCaseSensitive) {
    TCTLibDatabase* Lower = NewDatabase("dbsales");
    // Names are unique per owner regardless of case: the second lives on another form.
    rtl::TComponent OtherForm(nullptr);
    auto* Upper = new TCTLibDatabase(&OtherForm);
    Upper->SetName("DBSALES");
    // Each name finds only its exact spelling; a mixed-case spelling finds nothing.
    EXPECT_EQ(FindDatabase("DBSALES"), Upper);
    EXPECT_EQ(FindDatabase("dbsales"), Lower);
    EXPECT_EQ(FindDatabase("DbSales"), nullptr);
}

// Renaming a database rewrites DbName only in registered components bound to the old name; others
// and unbound ones keep theirs, and the registry follows the new name.
TEST_F(Databases, RenameCarriedToBoundComponents) {
    TCTLibDatabase* Db = NewDatabase("dbOld");
    NewDatabase("dbOther");
    auto* Lister = new TCTLibBase(Form.get());
    Lister->SetDbName("dbOld");
    AddBaseComponent(Lister);
    auto* Other = new TCTLibBase(Form.get());
    Other->SetDbName("dbOther");
    AddBaseComponent(Other);
    auto* Unbound = new TCTLibBase(Form.get());
    AddBaseComponent(Unbound);
    Db->SetName("dbNew");
    EXPECT_EQ(Lister->DbName(), "dbNew");
    EXPECT_EQ(Other->DbName(), "dbOther");
    EXPECT_EQ(Unbound->DbName(), "");
    EXPECT_EQ(FindDatabase("dbNew"), Db);
    EXPECT_EQ(FindDatabase("dbOld"), nullptr);
}

TEST_F(Databases, BoundComponentForgetsFreedDatabase) {
    TCTLibDatabase* Db = NewDatabase("dbMain");
    auto* Component = new TCTLibBase(Form.get());
    Component->SetDbName("dbMain");
    // CheckDatabase resolves DbName to the database pointer, which freeing the database clears.
    Component->CheckDatabase();
    EXPECT_EQ(Component->Database(), Db);
    delete Db;
    EXPECT_EQ(Component->Database(), nullptr);
    delete Component;
    // Deleting the component leaves the base-component list empty.
    EXPECT_TRUE(BaseComponentList().empty());
}

// An explicit Database passes without a name; otherwise DbName is looked up. A blank name raises
// "Database or DbName required", prefixed with the component's name when a component is given, and
// an unknown name, including a case variant, raises the not-found text.
TEST_F(Databases, CheckDbNameAndCheckDatabase) {
    TCTLibDatabase* Db = NewDatabase("dbMain");
    rtl::TComponent Named(nullptr);
    Named.SetName("bulkFile");
    struct Case {
        TCTLibDatabase* Database;
        const char* DbName;
        rtl::TComponent* Component;
        const char* Error;   // null: passes
    };
    const Case Cases[] = {
        {Db, "", &Named, nullptr},
        {nullptr, "dbMain", &Named, nullptr},
        {nullptr, "  ", &Named, "bulkFile: Database or DbName required"},
        {nullptr, "", nullptr, "Database or DbName required"},
        {nullptr, "nosuch", &Named, "Could not find CTLibDatabase component named 'nosuch'"},
        {nullptr, "DBMAIN", nullptr, "Could not find CTLibDatabase component named 'DBMAIN'"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.DbName);
        try {
            CheckDbName(C.Database, C.DbName, C.Component);
            EXPECT_EQ(C.Error, nullptr);
        } catch (const ECTMissingException& E) {
            ASSERT_NE(C.Error, nullptr);
            EXPECT_EQ(E.Message(), C.Error);
        }
    }
    auto* Component = new TCTLibBase(Form.get());
    Component->SetName("lister");
    try {
        // The component has no Database and no DbName, so it raises with its own name as prefix.
        Component->CheckDatabase();
        FAIL() << "no raise";
    } catch (const ECTMissingException& E) {
        EXPECT_EQ(E.Message(), "lister: Database or DbName required");
    }
    // A DbName naming no connection used to leave Database nil for its caller.
    Component->SetDbName("nosuch");
    try {
        Component->CheckDatabase();
        FAIL() << "no raise";
    } catch (const ECTMissingException& E) {
        EXPECT_EQ(E.Message(), "Could not find CTLibDatabase component named 'nosuch'");
    }
    // After the failed lookup Database is still null.
    EXPECT_EQ(Component->Database(), nullptr);
}

// RdbmsKind is only recomputed by SetRdbmsKind; of the three names tried, only "Sybase SQL Server"
// gives 0, and the other two give 1.
TEST_F(Databases, RdbmsKind) {
    TCTLibDatabase* Db = NewDatabase("dbMain");
    auto* Component = new TCTLibBase(Form.get());
    Component->SetDatabase(Db);
    Db->SetRdbms("SQLAnywhere");
    Component->SetRdbmsKind();
    EXPECT_EQ(Component->RdbmsKind(), 1);
    Db->SetRdbms("Oracle");
    Component->SetRdbmsKind();
    EXPECT_EQ(Component->RdbmsKind(), 1);
    Db->SetRdbms("Sybase SQL Server");
    Component->SetRdbmsKind();
    EXPECT_EQ(Component->RdbmsKind(), 0);
}

// Keys match in any case and both key and value are trimmed, so "  dbname =  pubs2  " sets pubs2
// and " secret " becomes secret. Flags take 1 or 0, unknown keys are skipped, and OnChangeDbName
// fires once for the DbName line.
TEST_F(Databases, ApplyDbParamsLines) {
    TCTLibDatabase* Db = NewDatabase("dbMain");
    rtl::TStringList Lines;
    Lines.Add("  dbname =  pubs2  ");
    Lines.Add("UserName=sa");
    Lines.Add("PASSWORD= secret ");
    Lines.Add("ServerName=SALES");
    Lines.Add("Rdbms=SQLAnywhere");
    Lines.Add("AppName=Tarnix");
    Lines.Add("HostName=ws01");
    Lines.Add("DebugFile=c:\\ct.log");
    Lines.Add("IniFile=c:\\sql.ini");
    Lines.Add("Monitor=1");
    Lines.Add("LoginPrompt=0");
    Lines.Add("ServerPrompt=0");
    Lines.Add("ServerShow=0");
    Lines.Add("RdbmsPrompt=0");
    Lines.Add("RdbmsShow=0");
    Lines.Add("EmulateASE=1");
    Lines.Add("Debug=1");
    Lines.Add("ConnectError=0");
    Lines.Add("ForceClose=1");
    Lines.Add("AbortOnPwdExp=1");
    Lines.Add("MaxConnect=40");
    Lines.Add("TimeOut=90");
    Lines.Add("PacketSize=2048");
    Lines.Add("TextSize=65536");
    Lines.Add("CharSet=cp850");
    Lines.Add("Language=french");
    Lines.Add("SortOrder=nocase");
    Lines.Add("NoSuchKey=whatever");
    Lines.Add("servername");   // no "=": taken whole as the name, not upper-cased: ignored
    int Changes = 0;
    Db->OnChangeDbName = [&Changes](rtl::TObject*) { ++Changes; };
    ApplyDbParams(Db, &Lines);
    EXPECT_EQ(Db->DbName(), "pubs2");
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Db->UserName(), "sa");
    EXPECT_EQ(Db->Password(), "secret");
    EXPECT_EQ(Db->ServerName(), "SALES");
    EXPECT_EQ(Db->Rdbms(), "SQLAnywhere");
    EXPECT_EQ(Db->AppName(), "Tarnix");
    EXPECT_EQ(Db->HostName(), "ws01");
    EXPECT_EQ(Db->DebugFile(), "c:\\ct.log");
    EXPECT_EQ(Db->IniFile(), "c:\\sql.ini");
    EXPECT_TRUE(Db->Monitor());
    EXPECT_FALSE(Db->LoginPrompt());
    EXPECT_FALSE(Db->ServerPrompt());
    EXPECT_FALSE(Db->ServerShow());
    EXPECT_FALSE(Db->RdbmsPrompt());
    EXPECT_FALSE(Db->RdbmsShow());
    EXPECT_TRUE(Db->EmulateASE());
    EXPECT_TRUE(Db->Debug());
    EXPECT_FALSE(Db->ConnectError());
    EXPECT_TRUE(Db->ForceClose());
    EXPECT_TRUE(Db->AbortOnPwdExp());
    EXPECT_EQ(Db->MaxConnect(), 40);
    EXPECT_EQ(Db->TimeOut(), 90);
    EXPECT_EQ(Db->PacketSize(), 2048);
    EXPECT_EQ(Db->TextSize(), 65536);
    EXPECT_EQ(Db->CharSet(), "cp850");
    EXPECT_EQ(Db->Language(), "french");
    EXPECT_EQ(Db->SortOrder(), "nocase");
    // No line names a context, so the database stays on default while the context values above
    // apply to it.
    EXPECT_EQ(Db->ContextName(), "default");
}

// A missing line list raises "Missing DbParams" before the database is checked, so the row with
// both null gives that text.
TEST_F(Databases, ApplyDbParamsFailures) {
    TCTLibDatabase* Db = NewDatabase("dbMain");
    rtl::TStringList Lines;
    struct Case {
        TCTLibDatabase* Database;
        rtl::TStrings* Lines;
        const char* Error;
    };
    const Case Cases[] = {
        {Db, nullptr, "Missing DbParams"},
        {nullptr, &Lines, "Database name missing"},
        {nullptr, nullptr, "Missing DbParams"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Error);
        try {
            ApplyDbParams(C.Database, C.Lines);
            FAIL() << "no raise";
        } catch (const rtl::EDatabaseError& E) {
            EXPECT_EQ(E.Message(), C.Error);
        }
    }
    Lines.Add("MONITOR=yes");
    // A flag value other than a number raises a conversion error.
    EXPECT_THROW(ApplyDbParams(Db, &Lines), rtl::EConvertError);
    Lines.Clear();
    Lines.Add("TIMEOUT=0");
    try {
        // TIMEOUT=0 is handed to the context, which raises its own error and keeps 60.
        ApplyDbParams(Db, &Lines);
        FAIL() << "no raise";
    } catch (const ECTLibException& E) {
        EXPECT_EQ(E.Message(), "Invalid TimeOut value");
    }
    EXPECT_EQ(Db->TimeOut(), 60);
}

// With ContextName naming no context, the context values read as 0 or empty and their setters do
// nothing. Back on default, the checks apply again: a timeout of 0 raises and 60 stays.
TEST_F(Databases, ContextPropertiesWithoutContext) {
    TCTLibDatabase* Db = NewDatabase("dbMain");
    Db->SetContextName("nosuch");
    EXPECT_EQ(Db->MaxConnect(), 0);
    EXPECT_EQ(Db->TimeOut(), 0);
    EXPECT_EQ(Db->Language(), "");
    EXPECT_EQ(Db->CharSet(), "");
    EXPECT_NO_THROW(Db->SetTimeOut(0));   // no context: ignored
    EXPECT_NO_THROW(Db->SetMaxConnect(5));
    EXPECT_NO_THROW(Db->SetCharSet("bogus"));
    Db->SetContextName("default");
    EXPECT_EQ(Db->MaxConnect(), 25);
    EXPECT_THROW(Db->SetTimeOut(0), ECTLibException);
    EXPECT_EQ(Db->TimeOut(), 60);
}

// Negative values raise and keep the previous 5 and 3.
TEST_F(Databases, NegativeLoopDelayAndRetryCountRaise) {
    TCTLibDatabase* Db = NewDatabase("dbMain");
    Db->SetLoopDelay(5);
    Db->SetRetryCount(3);
    try {
        Db->SetLoopDelay(-1);
        FAIL() << "no raise";
    } catch (const ECTLibException& E) {
        EXPECT_EQ(E.Message(), "LoopDelay value may not be negative");
    }
    try {
        Db->SetRetryCount(-1);
        FAIL() << "no raise";
    } catch (const ECTLibException& E) {
        EXPECT_EQ(E.Message(), "RetryCount value may not be negative");
    }
    EXPECT_EQ(Db->LoopDelay(), 5);
    EXPECT_EQ(Db->RetryCount(), 3);
}

// SetMsgDialogs with mdEnhErr sets EnhErr only, and an empty ShowDbMessages leaves ShowMsg and
// ShowErr set.
TEST_F(Databases, MessageFlagsAreSetNeverCleared) {
    TCTLibDatabase* Db = NewDatabase("dbMain");
    EXPECT_TRUE(Db->Messages().ShowMsg);
    EXPECT_TRUE(Db->Messages().ShowErr);
    EXPECT_FALSE(Db->Messages().EnhErr);
    Db->SetMsgDialogs(TMsgDialogs{mdEnhErr});
    Db->SetShowDbMessages(TShowDbMessages{});
    EXPECT_TRUE(Db->Messages().EnhErr);
    EXPECT_FALSE(Db->Messages().EnhMsg);
    EXPECT_TRUE(Db->Messages().ShowMsg);
    EXPECT_TRUE(Db->Messages().ShowErr);
}

// Properties are found by name through run-time type information and set or read as text; sets use
// the bracketed list form, and a property that is not published gives a null lookup.
TEST_F(Databases, PublishedProperties) {
    TCTLibDatabase* Db = NewDatabase("db");
    // What the form's state saver stores and restores.
    for (const char* Name : {"Rdbms", "ServerName", "UserName"}) {
        const rtl::TPropInfo* P = rtl::GetPropInfo(Db, Name);
        ASSERT_NE(P, nullptr) << Name;
        rtl::SetStrProp(Db, P, std::string("x_") + Name);
    }
    EXPECT_EQ(Db->Rdbms(), "x_Rdbms");
    EXPECT_EQ(Db->UserName(), "x_UserName");
    EXPECT_EQ(rtl::GetStrProp(Db, rtl::GetPropInfo(Db, "ServerName")), "x_ServerName");
    rtl::SetSetProp(Db, rtl::GetPropInfo(Db, "ConProps"), "[cpBulk_Login,cpConnect_Only]");
    EXPECT_TRUE((Db->ConProps() == TConProps{cpBulk_Login, cpConnect_Only}));
    EXPECT_EQ(rtl::GetEnumProp(Db, rtl::GetPropInfo(Db, "TransLevel")), "tlLevel1");
    EXPECT_EQ(rtl::GetSetProp(Db, rtl::GetPropInfo(Db, "ShowDbMessages")), "[smDbMsg,smDbErr]");
    EXPECT_EQ(rtl::GetPropInfo(Db, "OnPwdExpired")->Kind, rtl::tkMethod);
    EXPECT_EQ(rtl::GetPropInfo(Db, "RuntimeConfig")->Kind, rtl::tkClass);
    EXPECT_FALSE(rtl::GetPropInfo(Db, "TranCount"));   // not published
    auto* Component = new TCTLibBase(Form.get());
    rtl::SetStrProp(Component, rtl::GetPropInfo(Component, "DbName"), "db");
    EXPECT_EQ(Component->DbName(), "db");
    EXPECT_EQ(rtl::GetOrdProp(Component, rtl::GetPropInfo(Component, "ExecCursor")), -17);
}

// Two names made from the same instant differ. The expected prefix joins 1, 12, 3, 4 and 5 without
// padding, so the second time below, with day 11 and hour 2, yields the same digits and must still
// give a different name.
TEST_F(Databases, GeneratedNamesDifferOnAFrozenClock) {
    const rtl::TDateTime Frozen = rtl::EncodeDate(2026, 12, 1) + rtl::EncodeTime(12, 3, 4, 5);
    const std::string A = GenerateDatabaseName(Frozen);
    const std::string B = GenerateDatabaseName(Frozen);
    EXPECT_NE(A, B);
    EXPECT_EQ(A.rfind("db_112345", 0), 0u) << A;
    // Day 11 hour 2 runs together like day 1 hour 12.
    const std::string C = GenerateDatabaseName(rtl::EncodeDate(2026, 12, 11) + rtl::EncodeTime(2, 3, 4, 5));
    EXPECT_NE(C, A);
    EXPECT_NE(C, B);
    // Without an argument the current time is used, and the result works as a component name that
    // the registry finds.
    TCTLibDatabase* Db = NewDatabase(GenerateDatabaseName());
    EXPECT_EQ(FindDatabase(Db->Name()), Db);
}

} // namespace
