// The directory-service lookup over the server directory file.
#include <gtest/gtest.h>

#include <memory>

#include "core/context.h"
#include "core/database.h"
#include "core/dirservice.h"
#include "core/exceptions.h"
#include "core/texts.h"
#include "openclient/tests/temp_server.h"
#include "server_directory.h"

using namespace tarnix;

namespace {

// Each test gets a fresh Dir, which it fills through WriteServers before a lookup, and a fresh
// library context that TearDown frees, so no context or server list carries over between tests.
class DirService : public ::testing::Test {
protected:
    void SetUp() override {
        Context = std::make_unique<TCTLibContext>(nullptr);
        Context->SetName("ctxDir");
    }
    void TearDown() override { Context.reset(); }
    // Copies a string list into a vector so that a whole list can be checked with one EXPECT_EQ; a
    // list with no items gives an empty vector.
    std::vector<std::string> Names(rtl::TStrings* List) {
        std::vector<std::string> Result;
        for (int I = 0; I < List->Count(); ++I) Result.push_back(List->Strings(I));
        return Result;
    }
    tarnix::testing::ServerDirectory Dir;
    std::unique_ptr<TCTLibContext> Context;
};

// Each case rewrites the directory and builds a new service, so the names must come back in the
// order they were written. LookedUp must become true and ObjectCount must match the number of
// names, including zero for an empty directory.
TEST_F(DirService, ServerNamesInFileOrder) {
    struct Case {
        std::vector<std::string> Servers;
    };
    const Case Cases[] = {
        {{"DSQUERY", "SALES", "TEST"}},
        {{}},   // an empty directory: an empty list and no error
        {{"ONLY"}},
    };
    for (const auto& C : Cases) {
        Dir.WriteServers(C.Servers);
        TCTLibDirService Service(nullptr);
        Service.SetContextName("default");
        EXPECT_EQ(Names(Service.GetServerList()), C.Servers);
        EXPECT_TRUE(Service.LookedUp());
        EXPECT_EQ(Service.ObjectCount(), static_cast<int>(C.Servers.size()));
    }
}

// Writes 300 names and expects only the first 256, in file order, to be kept. LiveDsObjects is
// compared with a baseline so that only the service's objects are counted.
TEST_F(DirService, KeepsAtMost256Objects) {
    std::vector<std::string> Servers;
    for (int I = 1; I <= 300; ++I) Servers.push_back("SRV" + std::to_string(I));
    Dir.WriteServers(Servers);
    // The baseline is taken after the directory is written and before the service exists, so the
    // difference inside the block is exactly what the service holds.
    const int Before = octest::LiveDsObjects();
    {
        TCTLibDirService Service(nullptr);
        Service.SetContextName("default");
        rtl::TStringList* List = Service.GetServerList();
        ASSERT_EQ(List->Count(), 256);
        EXPECT_EQ(Service.ObjectCount(), 256);
        EXPECT_EQ(List->Strings(0), "SRV1");
        EXPECT_EQ(List->Strings(255), "SRV256");
        // The 44 it could not keep were dropped from the connection at once.
        EXPECT_EQ(octest::LiveDsObjects() - Before, 256);
    }
    // Once the block ends the service is destroyed, and every object it held must be released
    // again.
    EXPECT_EQ(octest::LiveDsObjects(), Before);
}

// Without a ContextName or a DbName the lookup raises ECTMissingException and leaves LookedUp
// false.
TEST_F(DirService, NothingToLookUpWith) {
    TCTLibDirService Service(nullptr);
    try {
        Service.GetServerList();
        FAIL() << "no raise";
    } catch (const ECTMissingException& E) {
        EXPECT_EQ(E.Message(), "A DbName and/or ContextName must be supplied");
    }
    EXPECT_FALSE(Service.LookedUp());
}

// An unknown context name and a DbName that matches no component fail with different messages. The
// handler catches rtl::Exception so both cases share one check, and neither case may mark the
// service as looked up.
TEST_F(DirService, Failures) {
    Dir.WriteServers({"DSQUERY"});
    struct Case {
        const char* ContextName;
        const char* DbName;
        const char* Error;
    };
    const Case Cases[] = {
        {"nosuch", "", "Error allocating a Context"},
        {"", "nosuch", "Could not find CTLibDatabase component named 'nosuch'"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Error);
        TCTLibDirService Service(nullptr);
        Service.SetContextName(C.ContextName);
        Service.SetDbName(C.DbName);
        try {
            Service.GetServerList();
            FAIL() << "no raise";
        } catch (const rtl::Exception& E) {
            EXPECT_EQ(E.Message(), C.Error);
        }
        EXPECT_FALSE(Service.LookedUp());
    }
}

// Before anything is written through Dir the lookup raises EDatabaseError and LookedUp stays
// false. The same service then looks up again on its next call and sees the file written later.
TEST_F(DirService, UnreadableFileRaisesAndRetries) {
    TCTLibDirService Service(nullptr);
    Service.SetContextName("default");
    try {
        Service.GetServerList();
        FAIL() << "no raise";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "ct_ds_lookup Failed");
    }
    EXPECT_FALSE(Service.LookedUp());
    Dir.WriteServers({"LATER"});
    EXPECT_EQ(Names(Service.GetServerList()), std::vector<std::string>{"LATER"});
}

// Given only a DbName, the service finds the database component by that name, reports it through
// Database(), and the database ends up on the fixture's context handle.
TEST_F(DirService, ThroughADatabase) {
    Dir.WriteServers({"DSQUERY", "SALES"});
    rtl::TComponent Form(nullptr);
    // Form owns Db and frees it when Form goes out of scope, so it is not deleted here.
    auto* Db = new TCTLibDatabase(&Form);
    Db->SetName("dbMain");
    TCTLibDirService Service(nullptr);
    Service.SetDbName("dbMain");
    EXPECT_EQ(Names(Service.GetServerList()), (std::vector<std::string>{"DSQUERY", "SALES"}));
    EXPECT_EQ(Service.Database(), Db);
    EXPECT_EQ(Db->ContextHandle(), Context->Handle());
}

} // namespace
