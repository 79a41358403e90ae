// app/mainform_server.cpp — the "Server" page (a table copied into a table
// over db_server1 and db_server2 with bulk_server), the bottom panel both
// pages share, the run log and what a running copy locks.
#include "app/mainform.h"

#include <memory>

#include "app/texts.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

namespace {
// The highest count CheckNumbers accepts, the same value the numeric fields get as RangeHi, which
// is also the largest value an int can hold.
constexpr int MaxCount = 2147483647;
// AfterRow uses this as its repaint gap. At 40 ms the count is repainted about 25 times a second
// at most, however fast rows arrive.
constexpr DWORD CountInterval = 40;   // ms between two shown counts while rows go by
} // namespace

void TMainForm::CreateServerPage() {
    // Section takes references to the form's member pointers, so one body creates and stores both
    // the Source and the Target set: a group box, a connect button, a table edit with a picker
    // button, and a label for the database name.
    const auto Section = [this](const char* Group, const char* Caption, int Top, const char* Button,
                                const char* TabLabel, const char* Tab, const char* DbLabel, ui::TGroupBox*& Box,
                                ui::TBitBtn*& Connect, ui::TLabel*& TabCaption, widgets::TO32FlexEdit*& TabEdit,
                                ui::TLabel*& DbName) {
        // Each box is 84 high. Source starts at 4 and Target at 94, so Target begins 6 px below
        // Source's bottom edge (4 + 84 = 88).
        Box = Make<ui::TGroupBox>(pg_server, Group, 8, Top, 440, 84);
        Box->SetCaption(Caption);
        Connect = Make<ui::TBitBtn>(Box, Button, 10, 22, 110, 28);
        Connect->SetCaption(app::SConnect);
        TabCaption = MakeLabel(Box, TabLabel, "Table", 132, 16, 80);
        TabEdit = Make<widgets::TO32FlexEdit>(Box, Tab, 132, 31, 296, 21);
        TabEdit->SetShowButton(true);
        SetPickerGlyph(TabEdit);
        // The table edit stays disabled until UpdateLocks finds its database connected and no copy
        // running.
        TabEdit->SetEnabled(false);
        TabCaption->SetFocusControl(TabEdit);
        // AutoSize is off, so a long "server / database:user" caption from ShowDbName is cut off
        // at 296 px instead of widening the box.
        DbName = Make<ui::TLabel>(Box, DbLabel, 132, 60, 296, 13);
        DbName->SetAutoSize(false);
        DbName->SetCaption("");
    };
    Section("gb_source", "Source", 4, "btn_connect1", "lab_server_tab1", "e_server_tab1", "lab_server1_dbname",
            gb_source, btn_connect1, lab_server_tab1, e_server_tab1, lab_server1_dbname);
    Section("gb_target", "Target", 94, "btn_connect2", "lab_server_tab2", "e_server_tab2", "lab_server2_dbname",
            gb_target, btn_connect2, lab_server_tab2, e_server_tab2, lab_server2_dbname);
    // Each handler passes its own database, so ServerConnectClick and PickTable serve both boxes
    // with one body.
    btn_connect1->OnClick = [this](rtl::TObject*) { ServerConnectClick(db_server1); };
    btn_connect2->OnClick = [this](rtl::TObject*) { ServerConnectClick(db_server2); };
    e_server_tab1->OnButtonClick = [this](auto*, ui::TPoint) { PickTable(db_server1, e_server_tab1); };
    e_server_tab2->OnButtonClick = [this](auto*, ui::TPoint) { PickTable(db_server2, e_server_tab2); };

    // The button follows a_server_start, so its enabled state, caption and hint change whenever
    // UpdateServerConnections, BeginCopy or ResetStart change the action. BeginCopy swaps the go
    // glyph for the stop glyph.
    btn_copy_server = Make<ui::TBitBtn>(pg_server, "btn_copy_server", 328, 184, 120, 44);
    btn_copy_server->SetAction(a_server_start);
    btn_copy_server->SetShowHint(true);
    btn_copy_server->Glyph()->Assign(i_files_go->Picture());

    // Connection and copy events of both pages.
    for (auto [D, L] : {std::pair{db, &lab_files_dbname}, std::pair{db_server1, &lab_server1_dbname},
                        std::pair{db_server2, &lab_server2_dbname}}) {
        // These are named copies of the loop's pair, which the lambdas below capture by value.
        TCTLibDatabase* Db = D;
        // The lambdas keep a pointer to the member that holds the label and read it with *Label
        // only when the event fires.
        ui::TLabel** Label = L;
        // Connected when the database is in use too: LoginAndConnect logs it then.
        Db->AfterConnect = [this, Db](rtl::TObject*) {
            // While LoginAndConnect has FConnecting set to this database, the event is skipped.
            // LoginAndConnect calls ConnectionOpened itself after Connect returns, so each opening
            // is logged once.
            if (FConnecting != Db) ConnectionOpened(Db);
        };
        Db->OnChangeDbName = [this, Db, Label](rtl::TObject*) { ShowDbName(Db, *Label); };
        // DbDisconnected logs the disconnection and clears the label.
        Db->AfterDisConnect = [this, Db, Label](rtl::TObject*) { DbDisconnected(Db, *Label); };
    }
    // Both copy components share one set of log handlers.
    WireBulkEvents(bulk_file);
    WireBulkEvents(bulk_server);
}

void TMainForm::CreateBottomPanel() {
    const auto Number = [this](const char* LabelName, const char* Caption, const char* Name, int Left,
                               ui::TLabel*& Label, widgets::TOvcNumericField*& Field) {
        Label = MakeLabel(Panel3, LabelName, Caption, Left, 10, 60);
        // The field sits 62 px right of its label. For example, First row at 196 puts its field at
        // 258, ending at 358, before the Last row label at 384.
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
        // The name is copied into a std::string that the handler owns, so the handler does not
        // depend on the char pointer.
        const std::string Label = Name;
        // The handler ignores the field's error code and text, and always shows the same "whole
        // number" message with this field's name.
        Field->OnError = [this, Label](rtl::TObject*, rtl::Word, const std::string&) {
            InputError(rtl::Format(app::SEnterWholeNumber, {Label}));
        };
    }

    chk_file_showcount = Make<ui::TCheckBox>(Panel3, "chk_file_showcount", 8, 44, 90, 17);
    chk_file_showcount->SetCaption("Show count");
    chk_file_showcount->OnClick = [this](rtl::TObject*) { ShowCountClick(); };
    gb_showcount = Make<ui::TGroupBox>(Panel3, "gb_showcount", 104, 32, 190, 38);
    gb_showcount->SetCaption(" Show Count ");
    rb_file_rowcount = Make<ui::TRadioButton>(gb_showcount, "rb_file_rowcount", 10, 15, 70, 17);
    rb_file_rowcount->SetCaption("On Row");
    rb_file_rowcount->SetChecked(true);
    // Both radio buttons start disabled; ShowCountClick enables them only while Show count is
    // checked. On Row is the default choice.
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

// ---- Run log -----------------------------------------------------------------------------------------

void TMainForm::AddToLog(const std::string& Message) {
    // Each entry is the current date and time, four blanks, then the message.
    lb_log->Items()->Add(rtl::DateTimeToStr(rtl::Now()) + "    " + Message);
    // Selecting the last entry scrolls the list so the newest entry is in view.
    lb_log->SetItemIndex(lb_log->Items()->Count() - 1);
}

void TMainForm::WireBulkEvents(TCTLibBaseBulk* Bulk) {
    Bulk->BeforeCopy = [this](rtl::TObject*) { AddToLog(app::SLogCopyStarted); };
    Bulk->AfterCopy = [this, Bulk](rtl::TObject*) {
        // The log head depends on how the copy ended: stopped, failed, or otherwise completed. The
        // head is followed by the row count; for example, a completed copy of 1200 rows logs
        // SLogCopyCompleted, "1200", then SLogRowsCopied.
        const char* Head = Bulk->CopyEnd() == ceStopped  ? app::SLogCopyStoppedEnd
                           : Bulk->CopyEnd() == ceFailed ? app::SLogCopyFailed
                                                         : app::SLogCopyCompleted;
        AddToLog(Head + rtl::IntToStr(Bulk->RowsCopied()) + app::SLogRowsCopied);
    };
    Bulk->OnDbError = [this, Bulk](rtl::TObject*) {
        // The server's text is trimmed of surrounding blanks and line ends before it is logged.
        AddToLog(app::SLogError + rtl::Trim(std::string(Bulk->LastServerMsg().text)));
    };
    // For conversion errors and column mismatches, only the message text is logged; the row and
    // column numbers are ignored.
    Bulk->OnConvertError = [this](rtl::TObject*, int, int, int, const std::string&, const std::string& ErrMsg) {
        AddToLog(app::SLogError + ErrMsg);
    };
    Bulk->OnColumnMisMatch = [this](rtl::TObject*, int, const std::string& ErrMsg) {
        AddToLog(app::SLogError + ErrMsg);
    };
}

// ---- Server page -------------------------------------------------------------------------------------

void TMainForm::ServerConnectClick(TCTLibDatabase* Database) {
    // While either copy runs, connect clicks are ignored, so no connection changes under a running
    // copy.
    if (CopyRunning()) return;
    ToggleConnection(Database);
    // The buttons and Start are refreshed whether the toggle succeeded, failed or was cancelled at
    // the login form.
    UpdateServerConnections();
}

void TMainForm::UpdateServerConnections() {
    SetConnectButton(btn_connect1, db_server1->Connected());
    SetConnectButton(btn_connect2, db_server2->Connected());
    // Start needs both connections, but it also stays enabled while this page's copy runs, because
    // during the copy it acts as Stop.
    a_server_start->SetEnabled((db_server1->Connected() && db_server2->Connected()) || FServerCopying);
    UpdateLocks();
}

void TMainForm::ServerStartExecute() {
    // If this page's copy is running, the click stops it. If the File page's copy is running, the
    // click does nothing. The stop check comes before the input checks so that Stop works even if
    // the inputs have since become invalid.
    if (StopCopy(FServerCopying, bulk_server, a_server_start, btn_copy_server) || FFileCopying) return;
    // The inputs are checked in this order; only the first problem is shown, and the copy does not
    // start.
    if (e_errorfile->Text().empty()) return InputError(app::SEnterErrorFile);
    if (e_server_tab1->Text().empty()) return InputError(app::SEnterSourceTable);
    if (e_server_tab2->Text().empty()) return InputError(app::SEnterTargetTable);
    if (!CheckNumbers()) return;

    bulk_server->SetErrorFile(e_errorfile->Text());
    bulk_server->SetTableName(e_server_tab1->Text());
    bulk_server->SetTargetTableName(e_server_tab2->Text());
    // CheckNumbers has already ensured each value is between 0 and MaxCount, so the cast to
    // Cardinal keeps it unchanged.
    bulk_server->SetBatchSize(static_cast<rtl::Cardinal>(e_batchsize->AsInteger()));
    bulk_server->SetFirstRow(static_cast<rtl::Cardinal>(e_firstrow->AsInteger()));
    bulk_server->SetLastRow(static_cast<rtl::Cardinal>(e_lastrow->AsInteger()));
    // The target counts a row when it accepts it, before the events fire.
    ChooseCountDisplay(bulk_server, [this] { lab_file_count->SetCaption(rtl::IntToStr(bulk_server->RowsSent())); });
    // RunCopy returns only after Execute has finished, by completing, stopping or failing.
    RunCopy(FServerCopying, bulk_server, a_server_start, btn_copy_server);
}

// ---- Shared by both pages ----------------------------------------------------------------------------

void TMainForm::InputError(const std::string& Message) {
    ui::MessageBox(Message, app::SProgramName, ui::MB_OK_ | ui::MB_ICONERROR_);
}

// Each field must pass its own Validate and lie within 0..MaxCount. Value starts at -1, so a field
// that fails Validate also fails the range test. For example, First 500 and Last 100 gives
// SFirstAfterLast with "500" and "100", while Last 0 accepts any First.
bool TMainForm::CheckNumbers() {
    for (const auto& [Field, Name] : NumberFields()) {
        int Value = -1;
        const bool Valid = Field->Validate(false) == 0;
        if (Valid) Value = Field->AsInteger();
        if (!Valid || Value < 0 || Value > MaxCount) {
            InputError(rtl::Format(app::SEnterWholeNumber, {Name}));
            return false;
        }
    }
    // A last row of 0 is the end of the data.
    const int First = e_firstrow->AsInteger(), Last = e_lastrow->AsInteger();
    if (Last != 0 && First > Last) {
        InputError(rtl::Format(app::SFirstAfterLast, {rtl::IntToStr(First), rtl::IntToStr(Last)}));
        return false;
    }
    return true;
}

std::vector<std::pair<widgets::TOvcNumericField*, const char*>> TMainForm::NumberFields() const {
    // The order here decides which field is reported first when several are wrong.
    return {{e_batchsize, "Batch size"}, {e_firstrow, "First row"}, {e_lastrow, "Last row"}};
}

void TMainForm::ChooseCountDisplay(TCTLibBaseBulk* Bulk, const std::function<void()>& Display) {
    // Both handlers are cleared first, so a count choice from an earlier run cannot stay active.
    Bulk->AfterRow = nullptr;
    Bulk->OnBatch = nullptr;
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
        // With the count hidden, only the "copied" caption is cleared here; ResetStart clears the
        // count itself after the run.
        lab_file_copied->SetCaption("");
    }
}

// StopCopy leaves the Copying flag set; RunCopy's Finish clears it once Execute returns.
bool TMainForm::StopCopy(bool Copying, TCTLibBaseBulk* Bulk, ui::TAction* StartAction, ui::TBitBtn* StartButton) {
    if (!Copying) return false;
    Bulk->Stop();
    AddToLog(app::SLogCopyStopped);
    ResetStart(StartAction, StartButton);
    return true;
}

// Copying refers to the page's member flag, so CopyRunning and UpdateLocks see the copy as
// running. The flag is set before BeginCopy so that its UpdateLocks call already locks the window.
void TMainForm::RunCopy(bool& Copying, TCTLibBaseBulk* Bulk, ui::TAction* StartAction, ui::TBitBtn* StartButton) {
    Copying = true;
    BeginCopy(StartAction, StartButton);
    // Finish runs on every exit path before any rethrow or report, so the window is unlocked
    // before any message box appears.
    const auto Finish = [&] {
        Copying = false;
        ResetStart(StartAction, StartButton);
        EndCopy();
    };
    try {
        Bulk->Execute();
    } catch (const rtl::EAbort&) {
        // Shown, and logged through OnDbError, already.
        Finish();
        throw;
    } catch (const std::exception& E) {
        // Shown here rather than by the application, under what was copied;
        // the log keeps it too.
        Finish();
        // The failure is logged and shown in a box, with a heading that names what was being
        // copied.
        ReportFailure(Bulk, rtl::Format(app::SCopyFailed, {About(Bulk)}), E.what(), true);
        return;
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
}

// The page bar is disabled so the other page cannot be reached. Start stays enabled because it now
// means Stop, and UpdateLocks disables the other page's Start.
void TMainForm::BeginCopy(ui::TAction* StartAction, ui::TBitBtn* StartButton) {
    StartButton->Glyph()->Assign(i_files_stop->Picture());
    StartAction->SetHint(app::SStopHint);
    lob_main->SetEnabled(false);
    StartAction->SetCaption(app::SStop);
    StartAction->SetEnabled(true);
    UpdateLocks();
    ui::Screen->SetCursor(ui::crAppStart);
}

// ResetStart restores only the Start button, the cursor and the count. The page bar and locks are
// released by EndCopy, which StopCopy does not call.
void TMainForm::ResetStart(ui::TAction* StartAction, ui::TBitBtn* StartButton) {
    StartAction->SetHint(app::SStartHint);
    StartAction->SetCaption(app::SStart);
    ui::Screen->SetCursor(ui::crDefault);
    lab_file_copied->SetCaption("");
    lab_file_count->SetCaption("");
    StartButton->Glyph()->Assign(i_files_go->Picture());
}

void TMainForm::EndCopy() {
    lob_main->SetEnabled(true);
    // Both refresh calls end in UpdateLocks, which re-enables the controls now that CopyRunning is
    // false.
    UpdateFileConnection();
    UpdateServerConnections();
    if (FCloseRequested) {
        // Closed once this handler has returned, never from inside it.
        FCloseRequested = false;
        PostMessageA(Handle(), WM_CLOSE, 0, 0);
    }
}

void TMainForm::UpdateLocks() {
    // Each control is tested for null, so this can run before every one of them has been created.
    const bool Free = !CopyRunning();
    for (ui::TControl* C : std::initializer_list<ui::TControl*>{btn_connect, btn_connect1, btn_connect2, e_datafile,
                                                                 e_errorfile, e_batchsize, e_firstrow, e_lastrow})
        if (C) C->SetEnabled(Free);
    // A table edit opens only when no copy runs and its own database is connected.
    if (e_tablename) e_tablename->SetEnabled(Free && db->Connected());
    if (e_server_tab1) e_server_tab1->SetEnabled(Free && db_server1->Connected());
    if (e_server_tab2) e_server_tab2->SetEnabled(Free && db_server2->Connected());
    // Only the running page's Start (now Stop) stays usable.
    if (FFileCopying) a_server_start->SetEnabled(false);
    if (FServerCopying) a_files_start->SetEnabled(false);
}

} // namespace tarnix
