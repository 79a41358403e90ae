// app/serverpage.cpp — the "Server" page: its source and target sections,
// its checks in their order, bulk_server set up from them, and its settings.
#include "app/serverpage.h"

#include "app/mainform.h"
#include "app/texts.h"
#include "rtl/sysutils.h"

namespace tarnix {

namespace {

// Its Start has no hint until a copy ran.
const TPageItem ServerItem = {"pg_server",         "Server",         "Server to Server",
                              "Copies data between databases and servers", "LB_SERVERTOSERVER", "a_server_start",
                              ""};

} // namespace

// The Start action is fetched before any control exists; the two connections must exist before the
// bulk is made with db_server1 and given db_server2 as its target database.
TServerPage::TServerPage(TMainForm& AForm) : TCopyPage(AForm, ServerItem) {
    a_server_start = StartAction();
    db_server1 = Form.MakeConnection("db_server1");
    db_server2 = Form.MakeConnection("db_server2");
    bulk_server = Form.MakeBulk<TCTLibServerBulk>("bulk_server", db_server1);
    bulk_server->SetTargetDatabase(db_server2);
    bulk_server->SetRaiseException(true);

    // A connection's section: its Connect button, its table, its server and database.
    const auto Section = [this](const char* Group, const char* Caption, int Top, const char* Button,
                                const char* TabLabel, const char* Tab, const char* DbLabel, ui::TGroupBox*& Box,
                                ui::TBitBtn*& Connect, ui::TLabel*& TabCaption, widgets::TO32FlexEdit*& TabEdit,
                                ui::TLabel*& DbName) {
        // Each section is a 440 by 84 box on the page's tab: the source at Top 4 ends at 88, the
        // target at Top 94 ends at 178, and the copy button below them starts at 184.
        Box = Form.Make<ui::TGroupBox>(this->Tab(), Group, 8, Top, 440, 84);
        Box->SetCaption(Caption);
        Connect = Form.Make<ui::TBitBtn>(Box, Button, 10, 22, 110, 28);
        TabCaption = Form.MakeLabel(Box, TabLabel, "Table", 132, 16, 80);
        TabEdit = Form.Make<widgets::TO32FlexEdit>(Box, Tab, 132, 31, 296, 21);
        // Ties the label's accelerator key to the table edit, so the accelerator moves the focus
        // to the edit.
        TabCaption->SetFocusControl(TabEdit);
        DbName = Form.Make<ui::TLabel>(Box, DbLabel, 132, 60, 296, 13);
        // With auto size off, the empty caption keeps its 296 by 13 area; the label goes to Attach
        // as the section's DbName below.
        DbName->SetAutoSize(false);
        DbName->SetCaption("");
    };
    Section("gb_source", "Source", 4, "btn_connect1", "lab_server_tab1", "e_server_tab1", "lab_server1_dbname",
            gb_source, btn_connect1, lab_server_tab1, e_server_tab1, lab_server1_dbname);
    Section("gb_target", "Target", 94, "btn_connect2", "lab_server_tab2", "e_server_tab2", "lab_server2_dbname",
            gb_target, btn_connect2, lab_server_tab2, e_server_tab2, lab_server2_dbname);
    btn_copy_server = Form.Make<ui::TBitBtn>(Tab(), "btn_copy_server", 328, 184, 120, 44);

    // Attach takes the connections in this order, source first, each carrying its database,
    // Connect button, name label, table edit and role.
    TPageConnection Source, Target;
    Source.Db = db_server1;
    Source.Button = btn_connect1;
    Source.DbName = lab_server1_dbname;
    Source.Table = e_server_tab1;
    Source.Role = app::SSource;
    Target.Db = db_server2;
    Target.Button = btn_connect2;
    Target.DbName = lab_server2_dbname;
    Target.Table = e_server_tab2;
    Target.Role = app::STarget;
    Attach(bulk_server, btn_copy_server, {Source, Target});
}

// ---- Settings ------------------------------------------------------------------------------------

std::vector<const char*> TServerPage::StoredProperties() const {
    // Entries are "component.Property" paths; the two database names are not among them, since
    // RestoreOptions and SaveOptions store those under their own keys.
    return {"db_server1.Rdbms",    "db_server1.ServerName", "db_server1.UserName", "db_server2.Rdbms",
            "db_server2.ServerName", "db_server2.UserName",  "e_server_tab1.Text",  "e_server_tab2.Text"};
}

void TServerPage::RestoreOptions(widgets::TOvcIniFileStore& Store) {
    // A missing key gives "master" for either connection.
    db_server1->SetDbName(Store.ReadString(app::SOptions, app::SKeySourceDatabase, "master"));
    db_server2->SetDbName(Store.ReadString(app::SOptions, app::SKeyTargetDatabase, "master"));
}

void TServerPage::SaveOptions(widgets::TOvcIniFileStore& Store) const {
    Store.WriteString(app::SOptions, app::SKeySourceDatabase, db_server1->DbName());
    Store.WriteString(app::SOptions, app::SKeyTargetDatabase, db_server2->DbName());
}

// ---- Entries -------------------------------------------------------------------------------------

bool TServerPage::CheckEntries() {
    // Checks stop at the first empty field and return InputError's result for it: the error file
    // first, then the source table, then the target table; CheckNumbers runs only when all three
    // are filled.
    if (Form.e_errorfile->Text().empty()) return Form.InputError(app::SEnterErrorFile);
    if (e_server_tab1->Text().empty()) return Form.InputError(app::SEnterSourceTable);
    if (e_server_tab2->Text().empty()) return Form.InputError(app::SEnterTargetTable);
    return Form.CheckNumbers();
}

void TServerPage::SetUpCopy() {
    // The error file and the three numbers come from the main form's shared fields; only the two
    // table names come from this page.
    bulk_server->SetErrorFile(Form.e_errorfile->Text());
    bulk_server->SetTableName(e_server_tab1->Text());
    bulk_server->SetTargetTableName(e_server_tab2->Text());
    bulk_server->SetBatchSize(static_cast<rtl::Cardinal>(Form.e_batchsize->AsInteger()));
    bulk_server->SetFirstRow(static_cast<rtl::Cardinal>(Form.e_firstrow->AsInteger()));
    bulk_server->SetLastRow(static_cast<rtl::Cardinal>(Form.e_lastrow->AsInteger()));
}

int TServerPage::ShownCount() const {
    // The target counts a row when it accepts it, before the events fire.
    return bulk_server->RowsSent();
}

std::string TServerPage::AboutCopy() const {
    // The two arguments are read back from bulk_server, source table first, so the text shows what
    // SetUpCopy last set, not what the edits hold now.
    return rtl::Format(app::SAboutServerCopy, {bulk_server->TableName(), bulk_server->TargetTableName()});
}

} // namespace tarnix
