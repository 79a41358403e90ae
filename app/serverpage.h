// app/serverpage.h — the "Server" page: a table of the source connection
// db_server1 copied into a table of the target connection db_server2 (another
// database or server) with bulk_server.
#pragma once
#include "app/copypage.h"
#include "bulk/serverbulk.h"

namespace tarnix {

class TServerPage : public TCopyPage {
public:
    explicit TServerPage(TMainForm& AForm);

    ui::TGroupBox* gb_source;
    ui::TBitBtn* btn_connect1;
    ui::TLabel* lab_server_tab1;
    widgets::TO32FlexEdit* e_server_tab1;
    ui::TLabel* lab_server1_dbname;
    ui::TGroupBox* gb_target;
    ui::TBitBtn* btn_connect2;
    ui::TLabel* lab_server_tab2;
    widgets::TO32FlexEdit* e_server_tab2;
    ui::TLabel* lab_server2_dbname;
    ui::TBitBtn* btn_copy_server;
    TCTLibDatabase* db_server1;
    TCTLibDatabase* db_server2;
    TCTLibServerBulk* bulk_server;
    ui::TAction* a_server_start;   // StartAction()

    std::vector<const char*> StoredProperties() const override;
    void RestoreOptions(widgets::TOvcIniFileStore& Store) override;
    void SaveOptions(widgets::TOvcIniFileStore& Store) const override;

protected:
    bool CheckEntries() override;
    void SetUpCopy() override;
    int ShownCount() const override;
    std::string AboutCopy() const override;
};

} // namespace tarnix
