// The form of the Open Client data set tests: a database component named by
// the test, on a temporary embedded server, with message boxes and the message
// window answered silently and everything the form owns freed after each test.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/msghandler.h"
#include "core/tests/live_server.h"
#include "db/dataset.h"
#include "db/fields.h"
#include "ui/services.h"

namespace tarnix::testing {

class LiveDatabaseTest : public ::testing::Test {
protected:
    explicit LiveDatabaseTest(std::string DbName) : FDbName(std::move(DbName)) {}

    // A test's own SetUp fills the server first, then calls this.
    void SetUp() override {
        ui::MessageBoxLog().clear();
        ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) { return ui::IDOK_; });
        SetMessageWindowHook([](const TMessageWindowRecord&) {});
        Form = std::make_unique<rtl::TComponent>(nullptr);
        Db = new TCTLibDatabase(Form.get());
        Db->SetName(FDbName);
        Db->SetServerName(Srv.Name());
        Db->SetUserName("sa");
        Db->SetLoginPrompt(false);
        Db->SetRdbms(RdbmsSybase);
    }
    void TearDown() override {
        Form.reset();
        ui::SetMessageBoxHook(nullptr);
        SetMessageWindowHook(nullptr);
    }

    // The values of one field, row by row from the first.
    static std::vector<std::string> Column(db::TDataSet& DS, const std::string& Field) {
        std::vector<std::string> Values;
        for (DS.First(); !DS.Eof(); DS.Next()) Values.push_back(DS.FieldByName(Field)->AsString());
        return Values;
    }

    LiveServer Srv;
    std::unique_ptr<rtl::TComponent> Form;   // owns the database and the data sets
    TCTLibDatabase* Db = nullptr;
    int Count = 0;                           // for the names of the data sets a test makes

private:
    std::string FDbName;
};

} // namespace tarnix::testing
