// app/mainform_file.cpp — the "File" page: a data file into a table or a
// table into a data file with bulk_file over the connection db, and the
// login routine both pages share.
#include <memory>

#include "app/login.h"
#include "app/mainform.h"
#include "app/texts.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

// Builds the File page's controls on pg_file at fixed pixel bounds; each label's focus control is
// the field placed just below or beside it.
void TMainForm::CreateFilePage() {
    lab_datafile = MakeLabel(pg_file, "lab_datafile", "Data file:", 8, 6, 100);
    e_datafile = Make<widgets::TO32FlexEdit>(pg_file, "e_datafile", 8, 22, 300, 21);
    e_datafile->SetShowButton(true);
    SetPickerGlyph(e_datafile);
    // The data file picker goes through DataFileButtonClick, which does nothing while a copy runs.
    e_datafile->OnButtonClick = [this](auto*, ui::TPoint) { DataFileButtonClick(); };
    lab_datafile->SetFocusControl(e_datafile);

    lab_tablename = MakeLabel(pg_file, "lab_tablename", "Table", 8, 50, 100);
    e_tablename = Make<widgets::TO32FlexEdit>(pg_file, "e_tablename", 8, 66, 300, 21);
    e_tablename->SetShowButton(true);
    SetPickerGlyph(e_tablename);
    e_tablename->SetEnabled(false);
    // The table picker always browses the File page's connection db.
    e_tablename->OnButtonClick = [this](auto*, ui::TPoint) { PickTable(db, e_tablename); };
    lab_tablename->SetFocusControl(e_tablename);

    lab_direction = MakeLabel(pg_file, "lab_direction", "Direction:", 8, 98, 100);
    cmb_direction = Make<widgets::TOvcComboBox>(pg_file, "cmb_direction", 80, 94, 90, 21);
    cmb_direction->SetStyle(widgets::ocsDropDownList);
    // Item indexes are read as the direction: no recently-used section on top.
    cmb_direction->SetMRUListCount(0);
    cmb_direction->Items()->Add("In");
    cmb_direction->Items()->Add("Out");
    // Index 1 is "Out", so a new page copies a table into a file unless the user picks "In".
    cmb_direction->SetItemIndex(1);
    lab_direction->SetFocusControl(cmb_direction);

    GroupBox1 = Make<ui::TGroupBox>(pg_file, "GroupBox1", 8, 122, 300, 96);
    GroupBox1->SetCaption("");
    lab_format = MakeLabel(GroupBox1, "lab_format", "Format:", 10, 18, 100);
    cmb_format = Make<widgets::TOvcComboBox>(GroupBox1, "cmb_format", 120, 14, 110, 21);
    cmb_format->SetStyle(widgets::ocsDropDownList);
    cmb_format->SetMRUListCount(0);
    cmb_format->Items()->Add("Character");
    cmb_format->Items()->Add("None");
    // Index 0 is "Character"; FormatChange is told only of later changes, so the terminator
    // controls below start disabled to match it.
    cmb_format->SetItemIndex(0);
    cmb_format->OnChange = [this](rtl::TObject*) { FormatChange(); };
    lab_format->SetFocusControl(cmb_format);
    lab_fieldterminator = MakeLabel(GroupBox1, "lab_fieldterminator", "Field terminator:", 10, 44, 100);
    lab_fieldterminator->SetEnabled(false);
    e_fieldterminator = Make<widgets::TO32FlexEdit>(GroupBox1, "e_fieldterminator", 120, 40, 60, 21);
    e_fieldterminator->SetEnabled(false);
    lab_fieldterminator->SetFocusControl(e_fieldterminator);
    lab_rowterminator = MakeLabel(GroupBox1, "lab_rowterminator", "Row terminator", 10, 70, 100);
    lab_rowterminator->SetEnabled(false);
    e_rowterminator = Make<widgets::TO32FlexEdit>(GroupBox1, "e_rowterminator", 120, 66, 60, 21);
    e_rowterminator->SetEnabled(false);
    lab_rowterminator->SetFocusControl(e_rowterminator);

    btn_connect = Make<ui::TBitBtn>(pg_file, "btn_connect", 324, 22, 120, 28);
    btn_connect->SetCaption(app::SConnect);
    btn_connect->OnClick = [this](rtl::TObject*) { ConnectClick(); };
    lab_files_dbname = Make<ui::TLabel>(pg_file, "lab_files_dbname", 324, 56, 130, 40);
    lab_files_dbname->SetAutoSize(false);
    lab_files_dbname->SetWordWrap(true);
    lab_files_dbname->SetCaption("");

    // The button takes its click and enabled state from a_files_start; the Start glyph is copied
    // from i_files_go.
    btn_copy = Make<ui::TBitBtn>(pg_file, "btn_copy", 324, 140, 120, 70);
    btn_copy->SetAction(a_files_start);
    btn_copy->SetLayout(ui::blGlyphTop);
    btn_copy->SetShowHint(true);
    btn_copy->Glyph()->Assign(i_files_go->Picture());
}

// ---- Login --------------------------------------------------------------------------------------

void TMainForm::LoginAndConnect(TCTLibDatabase* Database) {
    // A connection that is already open is left as it is, with no dialog.
    if (Database->Connected()) return;
    std::unique_ptr<TLoginForm> Form(new TLoginForm(nullptr));
    Form->cmb_server_name->Items()->Assign(Database->ServerList());
    Form->cmb_server_name->SetText(Database->ServerName());
    Form->cmb_db_type->SetItemIndex(Database->Rdbms() == "Sybase SQL Server" ? 0 : 1);
    Form->e_login_id->SetText(Database->UserName());
    if (Form->ShowModal() != ui::mrOk) return;
    Database->SetServerName(Form->cmb_server_name->Text());
    Database->SetUserName(Form->e_login_id->Text());
    Database->SetPassword(Form->e_password->Text());
    Database->SetRdbms(Form->cmb_db_type->ItemIndex() != 0 ? "SQLAnywhere" : "Sybase SQL Server");
    // Everything the connection needs has been copied out of the form, so it is freed before the
    // connect attempt begins.
    Form.reset();
    // While this is set, DbDisconnected logs nothing for Database, so a login that fails at its
    // database is reported only once, as failed.
    FConnecting = Database;
    std::string Failure;
    bool Shown = false;
    try {
        Database->Connect();
    } catch (const rtl::EAbort&) {
        // The connection has shown its message already.
        Shown = true;
    } catch (const std::exception& E) {
        // A connection that shows no message box of its own (the Server page's),
        // or a failure before the server answered.
        Failure = E.what();
    }
    // Cleared on every path, since both exception types are caught above.
    FConnecting = nullptr;
    if (Database->Connected()) {
        ConnectionOpened(Database);
        return;
    }
    // When the exception carried no text (always so after EAbort), the connection's last error
    // text becomes the reason. Example: EAbort leaves Failure empty and Shown true, so
    // ReportFailure gets LastErrorText and Show false, and the failure is logged but not shown a
    // second time.
    if (Failure.empty()) Failure = Database->Messages().LastErrorText;
    ConnectionFailed(Database, Failure, Shown);
    // An unknown database: the next login goes to master.
    if (Database->Messages().LastServerMsg.msgnumber == 911) Database->SetDbName("master");
}

void TMainForm::ConnectionOpened(TCTLibDatabase* Database) {
    // Only the File page's connection logs "connected to"; ShowDbName then logs the current
    // database for all three.
    if (Database == db) AddToLog(app::SLogConnectedTo + db->DbName());
    // Any database that is neither db nor db_server1 is shown in lab_server2_dbname.
    ShowDbName(Database, Database == db ? lab_files_dbname : Database == db_server1 ? lab_server1_dbname
                                                                                   : lab_server2_dbname);
}

void TMainForm::ConnectionFailed(TCTLibDatabase* Database, const std::string& Text, bool Shown) {
    std::string Heading = rtl::Format(app::SCannotConnect, {About(Database)});
    // The login part is added only when the user name is not blank after trimming, so a blank
    // login gives the bare "Cannot connect to ..." heading.
    if (!rtl::Trim(Database->UserName()).empty()) Heading += rtl::Format(app::SAsLogin, {Database->UserName()});
    ReportFailure(Database, Heading, Text, !Shown);
}

// ---- Connection ---------------------------------------------------------------------------------

void TMainForm::SetConnectButton(ui::TBitBtn* Button, bool Connected) {
    // The glyph and caption name what a click will do next: an open connection shows Disconnect.
    Button->Glyph()->Assign((Connected ? im_disconnect : im_connect)->Picture());
    Button->SetCaption(Connected ? app::SDisconnect : app::SConnect);
}

void TMainForm::SetPickerGlyph(widgets::TO32FlexEdit* Edit) {
    ui::TBitmap Dots;
    // The bitmap is read from the executable's own resources.
    Dots.LoadFromResourceName(GetModuleHandleA(nullptr), "GL_ELLIPSIS");
    Edit->SetButtonGlyph(&Dots);
}

void TMainForm::ToggleConnection(TCTLibDatabase* Database) {
    if (Database->Connected())
        Database->Disconnect();
    else
        LoginAndConnect(Database);
}

void TMainForm::ConnectClick() {
    // Connecting or disconnecting is refused while any page's copy runs.
    if (CopyRunning()) return;
    ToggleConnection(db);
    // Refreshed after either outcome, including a cancelled or failed login.
    UpdateFileConnection();
}

void TMainForm::UpdateFileConnection() {
    SetConnectButton(btn_connect, db->Connected());
    // Start stays enabled while this page's copy runs, even if the connection has closed, because
    // the same action is how that copy is stopped.
    a_files_start->SetEnabled(db->Connected() || FFileCopying);
    UpdateLocks();
}

void TMainForm::ShowDbName(TCTLibDatabase* Database, ui::TLabel* Label) {
    // Cleared first, so a closed connection leaves the label empty. Example caption when open:
    // "SRV / pubs:sa".
    Label->SetCaption("");
    if (Database->Connected()) {
        Label->SetCaption(Database->ServerName() + " / " + Database->DbName() + ":" + Database->UserName());
        AddToLog(app::SLogChangeDatabase + Database->DbName());
    }
}

void TMainForm::DbDisconnected(TCTLibDatabase* Database, ui::TLabel* Label) {
    // A login that fails at its database closes the connection it opened:
    // that attempt is logged once, as failed.
    if (FClosing || FConnecting == Database) return;
    // A disconnect during closing, or during this connection's own login, is neither logged nor
    // cleared from the label.
    AddToLog(app::SLogDisconnectedFrom + Database->DbName());
    Label->SetCaption("");
}

// ---- Pickers ------------------------------------------------------------------------------------

void TMainForm::DataFileButtonClick() {
    if (CopyRunning()) return;
    // A dialog made for this click, opening at the file name already typed.
    ui::TOpenDialog Dialog(nullptr);
    Dialog.SetTitle(app::SDataFileTitle);
    Dialog.SetFilter(app::SDataFileFilter);
    Dialog.SetDefaultExt("bcp");
    Dialog.SetFileName(e_datafile->Text());
    if (Dialog.Execute()) e_datafile->SetText(Dialog.FileName());
}

void TMainForm::PickTable(TCTLibDatabase* Database, widgets::TO32FlexEdit* Edit) {
    // Without an open connection there is nothing to browse, so the click does nothing.
    if (CopyRunning() || !Database->Connected()) return;
    SelectDialog->SetDatabase(Database);
    SelectDialog->SetSelectDb(Database->DbName());
    const bool Chosen = SelectDialog->Execute();
    if (Chosen) {
        Edit->SetText(SelectDialog->ObjectName());
        // Picking a table in another database also makes that database the connection's current
        // one.
        Database->SetDbName(SelectDialog->DatabaseName());
    }
    // The File page's picker browses db again.
    SelectDialog->SetDatabase(db);
}

void TMainForm::ErrorFileButtonClick() {
    if (CopyRunning()) return;
    OpenDialog->SetTitle(app::SErrorFileTitle);
    OpenDialog->SetFilter(app::SErrorFileFilter);
    OpenDialog->SetDefaultExt("err");
    // A cancelled dialog leaves the error file name unchanged.
    if (OpenDialog->Execute()) e_errorfile->SetText(OpenDialog->FileName());
}

void TMainForm::FormatChange() {
    // Item 1 is "None"; the terminators can be typed only for that format.
    const bool None = cmb_format->ItemIndex() == 1;
    for (ui::TControl* C : std::initializer_list<ui::TControl*>{lab_fieldterminator, e_fieldterminator,
                                                                 lab_rowterminator, e_rowterminator})
        C->SetEnabled(None);
}

void TMainForm::ShowCountClick() {
    // The row and batch choices are usable only while the count is to be shown.
    rb_file_rowcount->SetEnabled(chk_file_showcount->Checked());
    rb_file_batchcount->SetEnabled(chk_file_showcount->Checked());
}

// ---- Start ----------------------------------------------------------------------------------------

void TMainForm::FilesStartExecute() {
    // A true result from StopCopy ends the click here, so one action both starts and stops this
    // page's copy; nothing starts either while the Server page's copy runs.
    if (StopCopy(FFileCopying, bulk_file, a_files_start, btn_copy) || FServerCopying) return;
    // The checks run in screen order and stop at the first empty field; the field terminator is
    // required only with format "None".
    if (e_datafile->Text().empty()) return InputError(app::SEnterDataFile);
    if (e_errorfile->Text().empty()) return InputError(app::SEnterErrorFile);
    if (e_tablename->Text().empty()) return InputError(app::SEnterTableName);
    if (cmb_format->ItemIndex() == 1 && e_fieldterminator->Text().empty())
        return InputError(app::SEnterFieldTerminator);
    if (!CheckNumbers()) return;

    bulk_file->SetDataFile(e_datafile->Text());
    bulk_file->SetErrorFile(e_errorfile->Text());
    bulk_file->SetTableName(e_tablename->Text());
    // CheckNumbers has limited the fields to 0..2147483647, so these casts never see a negative
    // value.
    bulk_file->SetBatchSize(static_cast<rtl::Cardinal>(e_batchsize->AsInteger()));
    bulk_file->SetFirstRow(static_cast<rtl::Cardinal>(e_firstrow->AsInteger()));
    bulk_file->SetLastRow(static_cast<rtl::Cardinal>(e_lastrow->AsInteger()));
    // Index 0 is "In"; any other index copies out.
    bulk_file->SetDirection(cmb_direction->ItemIndex() == 0 ? bdIn : bdOut);
    bulk_file->SetFormat(cmb_format->ItemIndex() == 1 ? bcNone : bcCharacter);
    bulk_file->SetFieldTerminator(e_fieldterminator->Text());
    bulk_file->SetRowTerminator(e_rowterminator->Text());

    // In counts a row before its events fire, Out after them.
    ChooseCountDisplay(bulk_file, [this] {
        // The count is read through bulk_file's events. Example: with direction Out and RowsSent()
        // at 9, the label shows 10.
        lab_file_count->SetCaption(
            rtl::IntToStr(bulk_file->RowsSent() + (bulk_file->Direction() == bdOut ? 1 : 0)));
    });
    // RunCopy gets the same flag, component, action and button as StopCopy above, so both work on
    // this page's copy.
    RunCopy(FFileCopying, bulk_file, a_files_start, btn_copy);
}

} // namespace tarnix
