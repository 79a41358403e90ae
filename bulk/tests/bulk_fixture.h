// A temporary embedded server that the bulk components reach the way the
// program does (SYBASE points at a folder whose INI/SQL.INI names it), a
// form owning the connections, and small files in a temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bulk/basebulk.h"
#include "core/database.h"
#include "core/msghandler.h"
#include "core/tests/server_directory.h"
#include "openclient/directory.h"
#include "openclient/tests/temp_server.h"
#include "server/server.h"
#include "ui/services.h"

namespace bulktest {

using Rows = std::vector<std::vector<std::string>>;


inline std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

inline void WriteFile(const std::string& Path, const std::string& Text) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Text;
}

// Runs a copy and returns the text of the exception it raised: "" when
// none, "<abort>" for a silent abort.
inline std::string RunCopy(tarnix::TCTLibBaseBulk& Copy) {
    try {
        Copy.Execute();
    } catch (const rtl::EAbort&) {
        return "<abort>";
    } catch (const std::exception& E) {
        return E.what();
    }
    return "";
}

class BulkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sybase.emplace("SYBASE", Server.Root());
        ui::MessageBoxLog().clear();
        ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) { return ui::IDOK_; });
        tarnix::MessageWindowLog().clear();
        tarnix::SetMessageWindowHook([](const tarnix::TMessageWindowRecord&) {});
        Form = std::make_unique<rtl::TComponent>(nullptr);
        Db = NewDatabase("dbFile", Server.Name());
    }
    void TearDown() override {
        Form.reset();
        FEmbedded.reset();
        ui::SetMessageBoxHook(nullptr);
        tarnix::SetMessageWindowHook(nullptr);
        ui::SetProcessMessagesHook(nullptr);
        Sybase.reset();
    }

    // A connection on the form, logging in as sa for bulk copy.
    tarnix::TCTLibDatabase* NewDatabase(const std::string& Name, const std::string& ServerName,
                                        const std::string& DbName = "master") {
        auto* D = new tarnix::TCTLibDatabase(Form.get());
        D->SetName(Name);
        D->SetServerName(ServerName);
        D->SetUserName("sa");
        D->SetLoginPrompt(false);
        D->SetDbName(DbName);
        auto Props = D->ConProps();
        Props.Include(tarnix::cpBulk_Login);
        D->SetConProps(Props);
        return D;
    }

    // Runs SQL as sa on a connection of its own, in the given database.
    Rows Sql(const std::string& Text, const std::string& ServerName = "") {
        octest::Client C;
        if (C.Connect(Server, "sa", "", false, ServerName) != CS_SUCCEED) {
            ADD_FAILURE() << "no connection for: " << Text;
            return {};
        }
        return C.Rows(Text);
    }

    std::string File(const std::string& Name) const { return (std::filesystem::path(Server.Root()) / Name).string(); }

    // The embedded server behind the fixture's server directory.
    // Held by the fixture, so that faults injected before a login stay.
    std::shared_ptr<srv::Server> Embedded() {
        if (!FEmbedded) {
            std::string Error;
            FEmbedded = srv::Server::Open(Server.ServerDir(), Error);
            EXPECT_TRUE(FEmbedded) << Error;
        }
        return FEmbedded;
    }

    octest::TempServer Server;
    std::shared_ptr<srv::Server> FEmbedded;
    std::optional<tarnix::testing::ScopedEnv> Sybase;
    std::unique_ptr<rtl::TComponent> Form;
    tarnix::TCTLibDatabase* Db = nullptr;
};

} // namespace bulktest
