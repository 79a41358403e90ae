// app/copypage.cpp — what every copy page does: its tab and folder-bar item,
// Connect, Start and Stop, the run of its copy, its locks and its name for
// things in the user's terms.
#include "app/copypage.h"

#include "app/mainform.h"
#include "app/texts.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

// Makes only the tab, the folder bar item and the Start action. Start stays disabled until
// UpdateConnections finds every connection open, and Attach must follow once the derived page has
// built its controls.
TCopyPage::TCopyPage(TMainForm& AForm, const TPageItem& Item) : Form(AForm) {
    FTab = Form.nb_main->AddPage(Item.TabCaption);
    FTab->SetName(Item.TabName);
    Form.AddFolderItem(Item.Caption, Item.Icon, Item.Description);
    FStart = Form.MakeAction(Item.StartName, app::SStart, Item.StartHint, [this] { StartExecute(); });
    FStart->SetEnabled(false);
}

// Each Connect button's handler captures its own Db, so it does not depend on the vector
// afterwards. Pickers start disabled because nothing is connected yet; Lock later enables each one
// with its connection.
void TCopyPage::Attach(TCTLibBaseBulk* Bulk, ui::TBitBtn* StartButton, std::vector<TPageConnection> Connections) {
    FBulk = Bulk;
    FStartButton = StartButton;
    FConnections = std::move(Connections);
    FStartButton->SetAction(FStart);
    FStartButton->SetShowHint(true);
    FStartButton->Glyph()->Assign(Form.i_files_go->Picture());
    for (const TPageConnection& C : FConnections) {
        C.Button->SetCaption(app::SConnect);
        C.Button->OnClick = [this, Db = C.Db](rtl::TObject*) { ConnectClick(Db); };
        if (C.Table) {
            C.Table->SetShowButton(true);
            TMainForm::SetPickerGlyph(C.Table);
            C.Table->SetEnabled(false);
            C.Table->OnButtonClick = [this, Db = C.Db, Table = C.Table](auto*, ui::TPoint) {
                Form.PickTable(Db, Table);
            };
        }
        Form.WireConnection(C);
    }
    Form.WireBulkEvents(FBulk);
}

void TCopyPage::ConnectClick(TCTLibDatabase* Db) {
    // While any page copies, no connection can be opened or closed.
    if (Form.CopyRunning()) return;
    Form.ToggleConnection(Db);
    UpdateConnections();
}

void TCopyPage::UpdateConnections() {
    bool All = true;
    for (const TPageConnection& C : FConnections) {
        Form.SetConnectButton(C.Button, C.Db->Connected());
        All = All && C.Db->Connected();
    }
    // Start is enabled when every connection is open, or during a copy so it can serve as Stop; a
    // page with no connections leaves All true.
    FStart->SetEnabled(All || FCopying);
    Form.UpdateLocks();
}

void TCopyPage::Lock(bool Free) {
    for (const TPageConnection& C : FConnections) {
        C.Button->SetEnabled(Free);
        // A picker needs both a free window and an open connection; the Connect button itself only
        // needs the window free.
        if (C.Table) C.Table->SetEnabled(Free && C.Db->Connected());
    }
}

std::string TCopyPage::About(const rtl::TComponent* Component) const {
    for (const TPageConnection& C : FConnections)
        if (Component == C.Db)
            return rtl::Format(app::SAboutConnection, {C.Role, C.Db->ServerName(), C.Db->DbName()});
    // Anything that is neither one of this page's connections nor its bulk component gives "".
    return Component == FBulk ? AboutCopy() : std::string();
}

// ---- Start and Stop ---------------------------------------------------------------------------

void TCopyPage::StartExecute() {
    // Here Start acts as Stop. FCopying stays true after ResetStart until Execute returns and
    // RunCopy's Finish clears it.
    if (FCopying) {
        FBulk->Stop();
        Form.AddToLog(app::SLogCopyStopped);
        ResetStart();
        return;
    }
    if (Form.CopyRunning() || !CheckEntries()) return;
    SetUpCopy();
    // The count callback is handed over after SetUpCopy, so ShownCount sees the direction just
    // set.
    Form.ChooseCountDisplay(FBulk, [this] { return ShownCount(); });
    RunCopy();
}

void TCopyPage::RunCopy() {
    FCopying = true;
    BeginCopy();
    // Runs once on every way out of Execute: clears FCopying first, so UpdateLocks and EndCopy see
    // no copy running, then restores Start and lets the form end the copy.
    const auto Finish = [&] {
        FCopying = false;
        ResetStart();
        Form.EndCopy();
    };
    try {
        FBulk->Execute();
    } catch (const rtl::EAbort&) {
        // Shown, and logged through OnDbError, already.
        Finish();
        throw;
    } catch (const std::exception& E) {
        // Shown here rather than by the application, under what was copied;
        // the log keeps it too.
        Finish();
        // Any other failure is reported here after Finish has unlocked the window, and is not
        // rethrown.
        Form.ReportFailure(FBulk, rtl::Format(app::SCopyFailed, {About(FBulk)}), E.what(), true);
        return;
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
}

void TCopyPage::BeginCopy() {
    FStartButton->Glyph()->Assign(Form.i_files_stop->Picture());
    FStart->SetHint(app::SStopHint);
    // The folder bar is disabled, so the user cannot switch pages during the run.
    Form.lob_main->SetEnabled(false);
    FStart->SetCaption(app::SStop);
    FStart->SetEnabled(true);
    Form.UpdateLocks();
    ui::Screen->SetCursor(ui::crAppStart);
}

void TCopyPage::ResetStart() {
    FStart->SetHint(app::SStartHint);
    FStart->SetCaption(app::SStart);
    ui::Screen->SetCursor(ui::crDefault);
    Form.ClearCount();
    FStartButton->Glyph()->Assign(Form.i_files_go->Picture());
}

} // namespace tarnix
