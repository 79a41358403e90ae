// app/filepage.cpp — the "File" page: its controls, its checks in their
// order, bulk_file set up from them, and its settings.
#include "app/filepage.h"

#include <algorithm>

#include "app/mainform.h"
#include "app/texts.h"
#include "rtl/sysutils.h"

namespace tarnix {

namespace {

// A stored item index of a two-item box, else the default.
int StoredIndex(widgets::TOvcIniFileStore& Store, const char* Key, int Default) {
    // Only 0 and 1 pass: a stored 5 or -1 falls back to Default, so an edited settings file cannot
    // select an item a two-item box lacks.
    const int Value = Store.ReadInteger(app::SOptions, Key, Default);
    return Value == 0 || Value == 1 ? Value : Default;
}

// In TPageItem order: tab name, tab caption, folder item caption, its hint, icon resource, Start
// action name and Start hint.
const TPageItem FileItem = {"pg_file",         "File", "File to Server", "Copies a data file to and from a server",
                            "LB_FILETOSERVER", "a_files_start", app::SStartHint};

} // namespace

// Builds the actions, the connection and bulk component, then the controls; Attach comes last
// because it needs btn_connect, e_tablename and btn_copy to exist.
TFilePage::TFilePage(TMainForm& AForm) : TCopyPage(AForm, FileItem) {
    a_files_start = StartAction();
    // Declared for the page's menu; the Connect button does their work.
    a_files_connect = Form.MakeAction("a_files_connect", app::SConnect, "", nullptr);
    // Made with no handler, so without this the action list would disable them.
    a_files_connect->SetDisableIfNoHandler(false);
    a_files_disconnect = Form.MakeAction("a_files_disconnect", app::SDisconnect, "", nullptr);
    a_files_disconnect->SetDisableIfNoHandler(false);

    db = Form.MakeConnection("db");
    db->SetMsgDialogs({mdEnhMsg, mdEnhErr});
    db->SetUserName("sa");
    // Direction In and format Character are only starting values; SetUpCopy sets both from the
    // boxes before every run.
    bulk_file = Form.MakeBulk<TCTLibBulk>("bulk_file", db);
    bulk_file->SetRaiseException(false);
    bulk_file->SetDirection(bdIn);
    bulk_file->SetFormat(bcCharacter);
    // The table picker browses this page's connection unless another page's asks.
    Form.SelectDialog->SetDatabase(db);

    widgets::TOvcTabPage* Page = Tab();
    lab_datafile = Form.MakeLabel(Page, "lab_datafile", "Data file:", 8, 6, 100);
    e_datafile = Form.Make<widgets::TO32FlexEdit>(Page, "e_datafile", 8, 22, 300, 21);
    e_datafile->SetShowButton(true);
    TMainForm::SetPickerGlyph(e_datafile);
    e_datafile->OnButtonClick = [this](auto*, ui::TPoint) { DataFileButtonClick(); };
    lab_datafile->SetFocusControl(e_datafile);

    lab_tablename = Form.MakeLabel(Page, "lab_tablename", "Table", 8, 50, 100);
    e_tablename = Form.Make<widgets::TO32FlexEdit>(Page, "e_tablename", 8, 66, 300, 21);
    lab_tablename->SetFocusControl(e_tablename);

    lab_direction = Form.MakeLabel(Page, "lab_direction", "Direction:", 8, 98, 100);
    cmb_direction = Form.Make<widgets::TOvcComboBox>(Page, "cmb_direction", 80, 94, 90, 21);
    cmb_direction->SetStyle(widgets::ocsDropDownList);
    // Item indexes are read as the direction: no recently-used section on top.
    cmb_direction->SetMRUListCount(0);
    cmb_direction->Items()->Add("In");
    cmb_direction->Items()->Add("Out");
    // Out (index 1) is the starting direction, the same default RestoreOptions uses when nothing
    // valid is stored.
    cmb_direction->SetItemIndex(1);
    lab_direction->SetFocusControl(cmb_direction);

    GroupBox1 = Form.Make<ui::TGroupBox>(Page, "GroupBox1", 8, 122, 300, 96);
    GroupBox1->SetCaption("");
    lab_format = Form.MakeLabel(GroupBox1, "lab_format", "Format:", 10, 18, 100);
    cmb_format = Form.Make<widgets::TOvcComboBox>(GroupBox1, "cmb_format", 120, 14, 110, 21);
    cmb_format->SetStyle(widgets::ocsDropDownList);
    cmb_format->SetMRUListCount(0);
    cmb_format->Items()->Add("Character");
    cmb_format->Items()->Add("None");
    // Character (index 0) leaves the terminator fields disabled, matching how they are created
    // below.
    cmb_format->SetItemIndex(0);
    // The change handler keeps the terminator fields in step with the chosen format.
    cmb_format->OnChange = [this](rtl::TObject*) { FormatChange(); };
    lab_format->SetFocusControl(cmb_format);
    lab_fieldterminator = Form.MakeLabel(GroupBox1, "lab_fieldterminator", "Field terminator:", 10, 44, 100);
    lab_fieldterminator->SetEnabled(false);
    e_fieldterminator = Form.Make<widgets::TO32FlexEdit>(GroupBox1, "e_fieldterminator", 120, 40, 60, 21);
    e_fieldterminator->SetEnabled(false);
    lab_fieldterminator->SetFocusControl(e_fieldterminator);
    lab_rowterminator = Form.MakeLabel(GroupBox1, "lab_rowterminator", "Row terminator", 10, 70, 100);
    lab_rowterminator->SetEnabled(false);
    e_rowterminator = Form.Make<widgets::TO32FlexEdit>(GroupBox1, "e_rowterminator", 120, 66, 60, 21);
    e_rowterminator->SetEnabled(false);
    lab_rowterminator->SetFocusControl(e_rowterminator);

    btn_connect = Form.Make<ui::TBitBtn>(Page, "btn_connect", 324, 22, 120, 28);
    lab_files_dbname = Form.Make<ui::TLabel>(Page, "lab_files_dbname", 324, 56, 130, 40);
    lab_files_dbname->SetAutoSize(false);
    lab_files_dbname->SetWordWrap(true);
    lab_files_dbname->SetCaption("");

    btn_copy = Form.Make<ui::TBitBtn>(Page, "btn_copy", 324, 140, 120, 70);
    btn_copy->SetLayout(ui::blGlyphTop);

    // A single connection with no Role, so About names it without "source " or "target "; its
    // opening is logged as "Connected to".
    TPageConnection Connection;
    Connection.Db = db;
    Connection.Button = btn_connect;
    Connection.DbName = lab_files_dbname;
    Connection.Table = e_tablename;
    Connection.LogConnected = true;
    Attach(bulk_file, btn_copy, {Connection});
}

// Adds the data file field to what a running copy locks.
void TFilePage::Lock(bool Free) {
    TCopyPage::Lock(Free);
    e_datafile->SetEnabled(Free);
}

// ---- Settings ------------------------------------------------------------------------------------

std::vector<const char*> TFilePage::StoredProperties() const {
    // Each entry is "component.property"; FormCreate resolves the component from the text before
    // the dot.
    return {"db.Rdbms",          "db.ServerName",          "db.UserName",          "e_datafile.Text",
            "e_fieldterminator.Text", "e_rowterminator.Text", "e_tablename.Text"};
}

void TFilePage::RestoreOptions(widgets::TOvcIniFileStore& Store) {
    cmb_format->SetItemIndex(StoredIndex(Store, app::SKeyFormat, 0));
    cmb_direction->SetItemIndex(StoredIndex(Store, app::SKeyDirection, 1));
    // With no stored database name the connection uses "master".
    db->SetDbName(Store.ReadString(app::SOptions, app::SKeyDatabase, "master"));
}

void TFilePage::SaveOptions(widgets::TOvcIniFileStore& Store) const {
    Store.WriteInteger(app::SOptions, app::SKeyFormat, cmb_format->ItemIndex());
    Store.WriteInteger(app::SOptions, app::SKeyDirection, cmb_direction->ItemIndex());
    Store.WriteString(app::SOptions, app::SKeyDatabase, db->DbName());
}

void TFilePage::Restored() {
    // Setting the format box's item index runs no change handler: the
    // terminators follow the restored format here, as they follow the user's.
    FormatChange();
}

// ---- Entries -------------------------------------------------------------------------------------

void TFilePage::DataFileButtonClick() {
    // Browsing is refused while a copy runs, like the other locked entries.
    if (Form.CopyRunning()) return;
    ui::TOpenDialog Dialog(nullptr);
    Dialog.SetTitle(app::SDataFileTitle);
    Dialog.SetFilter(app::SDataFileFilter);
    Dialog.SetDefaultExt("bcp");
    // The dialog opens on the current entry, so the user starts from the file already chosen.
    Dialog.SetFileName(e_datafile->Text());
    if (Dialog.Execute()) e_datafile->SetText(Dialog.FileName());
}

void TFilePage::FormatChange() {
    // Index 1 is "None", the only format whose terminators the user edits.
    const bool None = cmb_format->ItemIndex() == 1;
    for (ui::TControl* C : std::initializer_list<ui::TControl*>{lab_fieldterminator, e_fieldterminator,
                                                                 lab_rowterminator, e_rowterminator})
        C->SetEnabled(None);
}

// Checks run in the order the user sees the fields; the first failure tells the user, and
// InputError's result is returned.
bool TFilePage::CheckEntries() {
    if (e_datafile->Text().empty()) return Form.InputError(app::SEnterDataFile);
    if (Form.e_errorfile->Text().empty()) return Form.InputError(app::SEnterErrorFile);
    if (e_tablename->Text().empty()) return Form.InputError(app::SEnterTableName);
    // Terminators are checked in format None only; with Character they are ignored and may be
    // empty, and in None an empty row terminator is allowed.
    if (cmb_format->ItemIndex() == 1) {
        const std::string Field = e_fieldterminator->Text(), Row = e_rowterminator->Text();
        if (Field.empty()) return Form.InputError(app::SEnterFieldTerminator);
        // A file whose rows could end inside a field, or fields end inside
        // the row terminator, would not read back as it was written; nor one
        // where the end of one terminator and what follows it reads as the
        // other ("ab" and "bc": a field "c" after "ab" ends the row).
        const auto Overlap = [](const std::string& A, const std::string& B) {
            // Tests whether the last N characters of A equal the first N of B for each N up to the
            // shorter length: A "ab", B "bc" match at N = 1 ("b" equals "b").
            for (std::size_t N = 1; N <= std::min(A.size(), B.size()); ++N)
                if (A.compare(A.size() - N, N, B, 0, N) == 0) return true;
            return false;
        };
        // Containment either way is caught by find: Field "," and Row ",x" gives Row.find(",") =
        // 0, so they are rejected. Overlap is then tried in both orders.
        if (!Row.empty() && (Row.find(Field) != std::string::npos || Field.find(Row) != std::string::npos ||
                             Overlap(Field, Row) || Overlap(Row, Field)))
            return Form.InputError(app::STerminatorsOverlap);
    }
    // The shared numeric fields are checked last, after the page's own entries.
    return Form.CheckNumbers();
}

void TFilePage::SetUpCopy() {
    bulk_file->SetDataFile(e_datafile->Text());
    bulk_file->SetErrorFile(Form.e_errorfile->Text());
    bulk_file->SetTableName(e_tablename->Text());
    bulk_file->SetBatchSize(static_cast<rtl::Cardinal>(Form.e_batchsize->AsInteger()));
    bulk_file->SetFirstRow(static_cast<rtl::Cardinal>(Form.e_firstrow->AsInteger()));
    bulk_file->SetLastRow(static_cast<rtl::Cardinal>(Form.e_lastrow->AsInteger()));
    // Item 0 ("In") copies into the table; anything else copies out.
    bulk_file->SetDirection(cmb_direction->ItemIndex() == 0 ? bdIn : bdOut);
    bulk_file->SetFormat(cmb_format->ItemIndex() == 1 ? bcNone : bcCharacter);
    // The terminators are passed on even in format Character.
    bulk_file->SetFieldTerminator(e_fieldterminator->Text());
    bulk_file->SetRowTerminator(e_rowterminator->Text());
}

int TFilePage::ShownCount() const {
    // In counts a row before its events fire, Out after them.
    return bulk_file->RowsSent() + (bulk_file->Direction() == bdOut ? 1 : 0);
}

std::string TFilePage::AboutCopy() const {
    // The names are passed in the order the copy runs: file then table for In, table then file for
    // Out.
    return bulk_file->Direction() == bdIn
               ? rtl::Format(app::SAboutCopyIn, {bulk_file->DataFile(), bulk_file->TableName()})
               : rtl::Format(app::SAboutCopyOut, {bulk_file->TableName(), bulk_file->DataFile()});
}

} // namespace tarnix
