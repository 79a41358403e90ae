// app/mainform_shared.cpp — what the copy pages share on the main window: the
// bottom panel (batch size, first and last row, the count), the run log, the
// program's connections and their login, the table picker, the input checks
// and what a running copy locks.
#include "app/mainform.h"

#include <memory>

#include "app/login.h"
#include "app/texts.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

namespace {
// The highest count CheckNumbers accepts, the same value the numeric fields get as RangeHi, which
// is also the largest value an int can hold.
constexpr int MaxCount = 2147483647;
// AfterRow uses this as its repaint gap, which caps the count at about 25 repaints a second.
constexpr DWORD CountInterval = 40;   // ms between two shown counts while rows go by
} // namespace

// ---- Building -------------------------------------------------------------------------------------

void TMainForm::CreateBottomPanel() {
    // Number places a label at Left and its numeric field 62 px further right, on the same row,
    // and binds them so the label's accelerator focuses the field.
    const auto Number = [this](const char* LabelName, const char* Caption, const char* Name, int Left,
                               ui::TLabel*& Label, widgets::TOvcNumericField*& Field) {
        Label = MakeLabel(Panel3, LabelName, Caption, Left, 10, 60);
        Field = Make<widgets::TOvcNumericField>(Panel3, Name, Left + 62, 6, 100, 21);
        // Batch size and rows are counts: never negative.
        Field->SetRangeLo("0");
        Field->SetRangeHi("2147483647");
        // All three start at 0; for Last row, CheckNumbers reads 0 as the end of the data.
        Field->SetAsInteger(0);
        Label->SetFocusControl(Field);
    };
    Number("lab_batchsize", "Batch size:", "e_batchsize", 8, lab_batchsize, e_batchsize);
    Number("lab_firstrow", "First row:", "e_firstrow", 196, lab_firstrow, e_firstrow);
    Number("lab_lastrow", "Last row:", "e_lastrow", 384, lab_lastrow, e_lastrow);
    // A value the field refuses, whatever the reason, is told with the range it takes.
    for (const auto& [Field, Name] : NumberFields()) {
        const std::string Label = Name;
        // The handler ignores the field's own error code and text, and always shows the same
        // message with this field's name.
        Field->OnError = [this, Label](rtl::TObject*, rtl::Word, const std::string&) {
            InputError(rtl::Format(app::SEnterWholeNumber, {Label}));
        };
    }

    // ShowCountClick enables the On Row and On Batch choices only while this box is checked. On
    // Row starts as the choice.
    chk_file_showcount = Make<ui::TCheckBox>(Panel3, "chk_file_showcount", 8, 44, 90, 17);
    chk_file_showcount->SetCaption("Show count");
    chk_file_showcount->OnClick = [this](rtl::TObject*) { ShowCountClick(); };
    gb_showcount = Make<ui::TGroupBox>(Panel3, "gb_showcount", 104, 32, 190, 38);
    gb_showcount->SetCaption(" Show Count ");
    rb_file_rowcount = Make<ui::TRadioButton>(gb_showcount, "rb_file_rowcount", 10, 15, 70, 17);
    rb_file_rowcount->SetCaption("On Row");
    rb_file_rowcount->SetChecked(true);
    rb_file_rowcount->SetEnabled(false);
    rb_file_batchcount = Make<ui::TRadioButton>(gb_showcount, "rb_file_batchcount", 96, 15, 80, 17);
    rb_file_batchcount->SetCaption("On Batch");
    rb_file_batchcount->SetEnabled(false);
    lab_file_copied = Make<ui::TLabel>(Panel3, "lab_file_copied", 316, 46, 50, 13);
    lab_file_copied->SetCaption(app::SCopied);
    lab_file_count = Make<ui::TLabel>(Panel3, "lab_file_count", 370, 46, 120, 13);
    lab_file_count->SetAutoSize(false);
    lab_file_count->SetCaption("0");

    // The log is docked along the bottom of the panel and scrolls sideways, because long server
    // messages stay on one line.
    lb_log = Make<widgets::TOvcListBox>(Panel3, "lb_log", 0, 76, 592, 84);
    lb_log->SetAlign(ui::alBottom);
    lb_log->SetColor(ui::clInfoBk);
    lb_log->SetHorizontalScroll(true);
    lb_log->SetPopupMenu(pm_log);
}

// The bitmap is added to the image list before the item is created, so Count() - 1 is the index of
// the bitmap just added. Fuchsia pixels become transparent.
void TMainForm::AddFolderItem(const char* Caption, const char* Icon, const char* Description) {
    ui::TBitmap Bitmap;
    Bitmap.LoadFromResourceName(GetModuleHandleA(nullptr), Icon);
    il_lookout->AddMasked(&Bitmap, ui::clFuchsia);
    lob_main->Folders(0)->AddItem(Caption, il_lookout->Count() - 1, Description);
}

// Every connection starts with these settings; LoginAndConnect later replaces the server name,
// user, password and rdbms from its form.
TCTLibDatabase* TMainForm::MakeConnection(const char* Name) {
    auto* D = MakeComponent<TCTLibDatabase>(Name);
    D->SetShowDbMessages({smDbMsg, smDbErr});
    D->SetLanguage("us_english");
    D->SetSortOrder("binary");
    D->SetCharSet("iso_1");
    D->SetRdbms("Sybase SQL Server");
    D->SetDbName("master");
    D->SetContextName("default");
    D->SetServerName("DSQUERY");
    // The login prompt is off because LoginAndConnect shows its own login form.
    D->SetLoginPrompt(false);
    D->SetConProps({cpBulk_Login});
    D->SetTransLevel(tlLevel1);
    D->SetIdleTime(0);
    return D;
}

void TMainForm::SetPickerGlyph(widgets::TO32FlexEdit* Edit) {
    ui::TBitmap Dots;
    Dots.LoadFromResourceName(GetModuleHandleA(nullptr), "GL_ELLIPSIS");
    Edit->SetButtonGlyph(&Dots);
}

void TMainForm::SetConnectButton(ui::TBitBtn* Button, bool Connected) {
    // A connected database shows the disconnect glyph and caption: the button always offers the
    // opposite of the current state.
    Button->Glyph()->Assign((Connected ? im_disconnect : im_connect)->Picture());
    Button->SetCaption(Connected ? app::SDisconnect : app::SConnect);
}

// ---- Run log -----------------------------------------------------------------------------------------

void TMainForm::AddToLog(const std::string& Message) {
    // Each entry is the current date and time, four blanks, then the message; selecting it keeps
    // the newest entry in view.
    lb_log->Items()->Add(rtl::DateTimeToStr(rtl::Now()) + "    " + Message);
    lb_log->SetItemIndex(lb_log->Items()->Count() - 1);
}

void TMainForm::WireBulkEvents(TCTLibBaseBulk* Bulk) {
    Bulk->BeforeCopy = [this](rtl::TObject*) { AddToLog(app::SLogCopyStarted); };
    Bulk->AfterCopy = [this, Bulk](rtl::TObject*) {
        // The log head depends on how the copy ended: stopped, failed, or otherwise completed. For
        // example, a completed copy of 1200 rows logs SLogCopyCompleted, "1200", then
        // SLogRowsCopied.
        const char* Head = Bulk->CopyEnd() == ceStopped  ? app::SLogCopyStoppedEnd
                           : Bulk->CopyEnd() == ceFailed ? app::SLogCopyFailed
                                                         : app::SLogCopyCompleted;
        AddToLog(Head + rtl::IntToStr(Bulk->RowsCopied()) + app::SLogRowsCopied);
    };
    Bulk->OnDbError = [this, Bulk](rtl::TObject*) {
        // The server's text is trimmed of surrounding blanks and line ends before it is logged.
        AddToLog(app::SLogError + rtl::Trim(std::string(Bulk->LastServerMsg().text)));
    };
    Bulk->OnConvertError = [this](rtl::TObject*, int, int, int, const std::string&, const std::string& ErrMsg) {
        AddToLog(app::SLogError + ErrMsg);
    };
    Bulk->OnColumnMisMatch = [this](rtl::TObject*, int, const std::string& ErrMsg) {
        AddToLog(app::SLogError + ErrMsg);
    };
}

// ---- Connections --------------------------------------------------------------------------------

void TMainForm::WireConnection(const TPageConnection& Connection) {
    TCTLibDatabase* Db = Connection.Db;
    ui::TLabel* Label = Connection.DbName;
    // Connected when the database is in use too: LoginAndConnect logs it then.
    Db->AfterConnect = [this, Db](rtl::TObject*) {
        // While LoginAndConnect has FConnecting set to this database, the event is skipped;
        // LoginAndConnect calls ConnectionOpened itself after Connect returns.
        if (FConnecting != Db) ConnectionOpened(Db);
    };
    Db->OnChangeDbName = [this, Db, Label](rtl::TObject*) { ShowDbName(Db, Label); };
    Db->AfterDisConnect = [this, Db, Label](rtl::TObject*) { DbDisconnected(Db, Label); };
}

// Each page's connections are searched in turn. A database that no page lists gives null, and
// ConnectionOpened then does nothing for it.
const TPageConnection* TMainForm::ConnectionOf(const TCTLibDatabase* Database) const {
    for (const auto& P : FPages)
        for (const TPageConnection& C : P->Connections())
            if (C.Db == Database) return &C;
    return nullptr;
}

void TMainForm::LoginAndConnect(TCTLibDatabase* Database) {
    // An open connection is left as it is, and no login form is shown.
    if (Database->Connected()) return;
    std::unique_ptr<TLoginForm> Form(new TLoginForm(nullptr));
    Form->cmb_server_name->Items()->Assign(Database->ServerList());
    Form->cmb_server_name->SetText(Database->ServerName());
    // The form's index 0 is "Sybase SQL Server" and 1 covers any other rdbms. After OK, any index
    // other than 0 is set back as "SQLAnywhere".
    Form->cmb_db_type->SetItemIndex(Database->Rdbms() == "Sybase SQL Server" ? 0 : 1);
    Form->e_login_id->SetText(Database->UserName());
    // A cancelled form leaves the database's settings untouched.
    if (Form->ShowModal() != ui::mrOk) return;
    Database->SetServerName(Form->cmb_server_name->Text());
    Database->SetUserName(Form->e_login_id->Text());
    Database->SetPassword(Form->e_password->Text());
    Database->SetRdbms(Form->cmb_db_type->ItemIndex() != 0 ? "SQLAnywhere" : "Sybase SQL Server");
    // The login form is destroyed before Connect, so it is gone while the connection shows its
    // messages.
    Form.reset();
    // While FConnecting is set, AfterConnect and DbDisconnected skip this database, and
    // FailureHeading gives its messages the login heading.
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
    // FConnecting is cleared before the result is handled, so later connect and disconnect events
    // behave normally again.
    FConnecting = nullptr;
    if (Database->Connected()) {
        ConnectionOpened(Database);
        return;
    }
    // If no exception text was caught, the connection's last recorded error is used as the reason.
    if (Failure.empty()) Failure = Database->Messages().LastErrorText;
    // The failure is always logged, but a box is shown only if the connection has not already
    // shown one.
    ConnectionFailed(Database, Failure, Shown);
    // An unknown database: the next login goes to master.
    if (Database->Messages().LastServerMsg.msgnumber == 911) Database->SetDbName("master");
}

void TMainForm::ConnectionOpened(TCTLibDatabase* Database) {
    const TPageConnection* Connection = ConnectionOf(Database);
    if (!Connection) return;
    // The connect line is logged only for connections whose LogConnected is set; ShowDbName still
    // logs the database change.
    if (Connection->LogConnected) AddToLog(app::SLogConnectedTo + Database->DbName());
    ShowDbName(Database, Connection->DbName);
}

void TMainForm::ConnectionFailed(TCTLibDatabase* Database, const std::string& Text, bool Shown) {
    ReportFailure(Database, ConnectHeading(Database), Text, !Shown);
}

void TMainForm::ToggleConnection(TCTLibDatabase* Database) {
    if (Database->Connected())
        Database->Disconnect();
    else
        LoginAndConnect(Database);
}

// For example, server SRV, database pubs and user sa give the caption "SRV / pubs:sa". A
// disconnected database leaves the label empty.
void TMainForm::ShowDbName(TCTLibDatabase* Database, ui::TLabel* Label) {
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
    // While the form closes, or during a login attempt, nothing is logged and the label keeps its
    // caption.
    AddToLog(app::SLogDisconnectedFrom + Database->DbName());
    Label->SetCaption("");
}

// ---- Pickers ------------------------------------------------------------------------------------

void TMainForm::PickTable(TCTLibDatabase* Database, widgets::TO32FlexEdit* Edit) {
    // Nothing happens during a copy or without a connection.
    if (CopyRunning() || !Database->Connected()) return;
    // The picker browses its own connection again afterwards (the File page's).
    TCTLibDatabase* Browsed = SelectDialog->Database();
    // The picker is pointed at this database and set back to its previous one afterwards, whether
    // or not a table was chosen.
    SelectDialog->SetDatabase(Database);
    SelectDialog->SetSelectDb(Database->DbName());
    const bool Chosen = SelectDialog->Execute();
    if (Chosen) {
        Edit->SetText(SelectDialog->ObjectName());
        // The connection switches to the database the table was picked from.
        Database->SetDbName(SelectDialog->DatabaseName());
    }
    SelectDialog->SetDatabase(Browsed);
}

void TMainForm::ErrorFileButtonClick() {
    if (CopyRunning()) return;
    OpenDialog->SetTitle(app::SErrorFileTitle);
    OpenDialog->SetFilter(app::SErrorFileFilter);
    OpenDialog->SetDefaultExt("err");
    // A cancelled dialog leaves the error file as it was.
    if (OpenDialog->Execute()) e_errorfile->SetText(OpenDialog->FileName());
}

// ---- Input checks -------------------------------------------------------------------------------

bool TMainForm::InputError(const std::string& Message) {
    // InputError shows the box and returns false, so bool checks can end with return
    // InputError(...).
    ShowBox(Message);
    return false;
}

bool TMainForm::CheckNumbers() {
    for (const auto& [Field, Name] : NumberFields()) {
        int Value = -1;
        // Validate(false) returning 0 means the field accepts its text. Value stays -1 otherwise,
        // so the range test fails too. Example: First 500 and Last 100 gives SFirstAfterLast; Last
        // 0 accepts any First.
        const bool Valid = Field->Validate(false) == 0;
        if (Valid) Value = Field->AsInteger();
        if (!Valid || Value < 0 || Value > MaxCount) return InputError(rtl::Format(app::SEnterWholeNumber, {Name}));
    }
    // A last row of 0 is the end of the data.
    const int First = e_firstrow->AsInteger(), Last = e_lastrow->AsInteger();
    if (Last != 0 && First > Last)
        return InputError(rtl::Format(app::SFirstAfterLast, {rtl::IntToStr(First), rtl::IntToStr(Last)}));
    return true;
}

std::vector<std::pair<widgets::TOvcNumericField*, const char*>> TMainForm::NumberFields() const {
    // The order here decides which field is reported first.
    return {{e_batchsize, "Batch size"}, {e_firstrow, "First row"}, {e_lastrow, "Last row"}};
}

// ---- Count --------------------------------------------------------------------------------------

void TMainForm::ShowCountClick() {
    // Both choices follow the box, so they cannot be changed while counting is off.
    rb_file_rowcount->SetEnabled(chk_file_showcount->Checked());
    rb_file_batchcount->SetEnabled(chk_file_showcount->Checked());
}

void TMainForm::ChooseCountDisplay(TCTLibBaseBulk* Bulk, const std::function<int()>& Count) {
    // Both handlers are cleared first, so an earlier run's choice cannot stay active. Display is
    // built once and reads Count() each time it runs.
    Bulk->AfterRow = nullptr;
    Bulk->OnBatch = nullptr;
    const auto Display = [this, Count] { lab_file_count->SetCaption(rtl::IntToStr(Count())); };
    if (chk_file_showcount->Checked()) {
        if (rb_file_rowcount->Checked()) {
            // Repainting the count for every row would cost more than the copy:
            // the first row shows at once, the others at most every 40 ms.
            auto Shown = std::make_shared<DWORD>(0);
            auto First = std::make_shared<bool>(true);
            Bulk->AfterRow = [Display, Shown, First](rtl::TObject*) {
                const DWORD Now = GetTickCount();
                if (!*First && Now - *Shown < CountInterval) return;
                *First = false;
                *Shown = Now;
                Display();
            };
            lab_file_copied->SetCaption(app::SCopied);
        } else if (rb_file_batchcount->Checked()) {
            // With On Batch, the count is repainted once per finished batch.
            Bulk->OnBatch = [Display](rtl::TObject*) { Display(); };
            lab_file_copied->SetCaption(app::SCopied);
        }
    } else {
        lab_file_copied->SetCaption("");
    }
}

// ClearCount clears both the "copied" caption and the number.
void TMainForm::ClearCount() {
    lab_file_copied->SetCaption("");
    lab_file_count->SetCaption("");
}

// ---- A running copy -----------------------------------------------------------------------------

void TMainForm::UpdateLocks() {
    const bool Free = !CopyRunning();
    // Each control is tested for null, so this can run before every one of them exists.
    for (ui::TControl* C : std::initializer_list<ui::TControl*>{e_errorfile, e_batchsize, e_firstrow, e_lastrow})
        if (C) C->SetEnabled(Free);
    for (const auto& P : FPages) {
        // Each page locks or unlocks its own connect buttons and table edits.
        P->Lock(Free);
        // Only the running page's Start (now Stop) stays usable.
        if (!Free && !P->Copying()) P->StartAction()->SetEnabled(false);
    }
}

void TMainForm::EndCopy() {
    lob_main->SetEnabled(true);
    // Each page's UpdateConnections refreshes its buttons and Start now that no copy runs.
    for (const auto& P : FPages) P->UpdateConnections();
    if (FCloseRequested) {
        // Closed once this handler has returned, never from inside it.
        FCloseRequested = false;
        // PostMessageA queues WM_CLOSE, so the close happens only after the copy's handlers have
        // unwound.
        PostMessageA(Handle(), WM_CLOSE, 0, 0);
    }
}

} // namespace tarnix
