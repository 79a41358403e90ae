// The set-up of a test of the core's components: the embedded server they
// reach the way the program does, a form that owns them, and message boxes
// and message windows answered instead of shown (and logged).
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/database.h"
#include "core/msghandler.h"
#include "live_server.h"
#include "ui/services.h"

namespace tarnix::testing {

// Server is LiveServer or a server made ready for a family of tests.
template <class Server>
class ComponentTestOn : public ::testing::Test {
protected:
    void SetUp() override {
        ui::MessageBoxLog().clear();
        ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) { return ui::IDOK_; });
        MessageWindowLog().clear();
        SetMessageWindowHook([](const TMessageWindowRecord&) {});
        Form = std::make_unique<rtl::TComponent>(nullptr);
    }
    void TearDown() override {
        Form.reset();
        ui::SetMessageBoxHook(nullptr);
        SetMessageWindowHook(nullptr);
    }

    // A connection on the form to the test server, logging in as sa without
    // a prompt (not yet connected).
    TCTLibDatabase* NewDatabase(const std::string& Name) {
        auto* D = new TCTLibDatabase(Form.get());
        D->SetName(Name);
        D->SetServerName(Srv.Name());
        D->SetUserName("sa");
        D->SetLoginPrompt(false);
        return D;
    }

    Server Srv;
    std::unique_ptr<rtl::TComponent> Form;
};

using ComponentTest = ComponentTestOn<LiveServer>;

} // namespace tarnix::testing
