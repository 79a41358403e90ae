// app/mainform.cpp — the main window's frame, components, actions and menus,
// its list of pages, what it does for all of them when it opens and closes,
// and the settings saved in "Tarnix.ini" between runs.
#include "app/mainform.h"

#include <memory>

#include "app/about.h"
#include "app/filepage.h"
#include "app/serverpage.h"
#include "app/texts.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

namespace {

// The window's properties kept in section "Main" by the state saver, besides the pages'.
const char* const StoredProperties[] = {
    "chk_file_showcount.Checked", "rb_file_batchcount.Checked", "rb_file_rowcount.Checked",
    "nb_main.PageIndex",          "e_errorfile.Text",
};

// A stored number of the numeric fields: 0..2147483647, else the default.
int StoredCount(widgets::TOvcIniFileStore* Store, const char* Key) {
    // Only negatives are replaced: -5 becomes 0, and a missing key reads as the default 0.
    const int Value = Store->ReadInteger(app::SOptions, Key, 0);
    return Value < 0 ? 0 : Value;
}

} // namespace

// The window has a fixed 600 by 550 size, because the minimum and maximum constraints are equal.
// The build order matters: the image lists precede the actions that use them, the actions precede
// the menus, and the notebook, folder bar and glyphs exist before the pages use them.
TMainForm::TMainForm(rtl::TComponent* AOwner) : ui::TForm(AOwner) {
    SetName("MainForm");
    SetCaption(app::SProgramName);
    SetBorderStyle(ui::bsSingle);
    SetPosition(ui::poScreenCenter);
    SetBounds(0, 0, 600, 550);
    Constraints()->SetMinWidth(600);
    Constraints()->SetMaxWidth(600);
    Constraints()->SetMinHeight(550);
    Constraints()->SetMaxHeight(550);

    CreateComponents();
    CreateActions();
    CreateMenus();
    CreateFrame();
    // The pages, in the folder bar's order.
    FPages.push_back(std::make_unique<TFilePage>(*this));
    FPages.push_back(std::make_unique<TServerPage>(*this));
    nb_main->SetPageIndex(0);
    CreateBottomPanel();

    OnCreate = [this](rtl::TObject*) { FormCreate(); };
    OnShow = [this](rtl::TObject*) { FormShow(); };
    OnCloseQuery = [this](rtl::TObject*, bool& CanClose) { FormCloseQuery(CanClose); };
    OnClose = [this](rtl::TObject*, ui::TCloseAction& Action) { FormClose(Action); };
    AfterConstruction();
}

TMainForm::~TMainForm() {
    // Hints and exceptions may arrive while the controls go away.
    if (ui::Application) {
        // Both handlers capture this window, so they are cleared before it goes.
        ui::Application->OnHint = nullptr;
        ui::Application->OnException = nullptr;
    }
    SetMessagePresenter(nullptr);
    FClosing = true;
}

// ---- Building -------------------------------------------------------------------------------------

ui::TLabel* TMainForm::MakeLabel(ui::TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top,
                                 int Width) {
    auto* Label = Make<ui::TLabel>(Parent, Name, Left, Top, Width, 13);
    Label->SetCaption(Caption);
    return Label;
}

void TMainForm::CreateComponents() {
    SelectDialog = MakeComponent<TCTObjSelectDialog>("SelectDialog");
    SelectDialog->SetTitle("Open Object");
    // The picker offers system and user tables and starts on the second type (index 1), listing
    // names without their owner.
    SelectDialog->SetObjTypes({dotSysTables, dotUserTables});
    SelectDialog->SetObjectTypeIndex(1);
    SelectDialog->SetDatabaseIndex(0);
    SelectDialog->SetPrefixObjWithOwner(false);

    FileStore = MakeComponent<widgets::TOvcIniFileStore>("FileStore");
    FileStore->SetIniFileName(app::SIniFileName);
    FileStore->SetUseExeDir(true);
    ComponentState = MakeComponent<widgets::TOvcComponentState>("ComponentState");
    // Kept inactive until FormCreate has given it the stored entries, and deactivated again in
    // FormClose before saving.
    ComponentState->SetActive(false);
    ComponentState->SetSection("Main");
    ComponentState->SetStorage(FileStore);
    // Saving and restoring the state also run SaveOptions and RestoreOptions, so section "Options"
    // moves with section "Main".
    ComponentState->OnSaveState = [this](rtl::TObject*) { SaveOptions(); };
    ComponentState->OnRestoreState = [this](rtl::TObject*) { RestoreOptions(); };

    OpenDialog = MakeComponent<ui::TOpenDialog>("OpenDialog");

    il_main = MakeComponent<ui::TImageList>("il_main");
    {
        ui::TBitmap Exit;
        Exit.LoadFromResourceName(GetModuleHandleA(nullptr), "TB_EXIT");
        // Fuchsia is the transparent colour. This first image is index 0, the index a_exit uses.
        il_main->AddMasked(&Exit, ui::clFuchsia);
    }
    il_lookout = MakeComponent<ui::TImageList>("il_lookout");
    il_lookout->SetWidth(32);
    il_lookout->SetHeight(32);
}

void TMainForm::CreateActions() {
    al_main = MakeComponent<ui::TActionList>("al_main");
    al_main->SetImages(il_main);
    a_exit = MakeAction("a_exit", "E&xit", "Exit Tarnix", [this] { ExitExecute(); });
    a_exit->SetImageIndex(0);
    a_log_clear = MakeAction("a_log_clear", "Clear Log", "", [this] { LogClearExecute(); });
    a_help_about = MakeAction("a_help_about", "About...", "", [this] { AboutExecute(); });
    a_help_email = MakeAction("a_help_email", "E-Mail Author", "", [this] { EmailExecute(); });
    a_help_home = MakeAction("a_help_home", "Tarnix Home Page", "", [this] { HomeExecute(); });
}

ui::TAction* TMainForm::MakeAction(const char* Name, const char* Caption, const char* Hint,
                                  std::function<void()> Execute) {
    auto* A = MakeComponent<ui::TAction>(Name);
    A->SetActionList(al_main);
    A->SetCaption(Caption);
    A->SetHint(Hint);
    // Given no Execute, the action gets no OnExecute handler at all.
    if (Execute) A->OnExecute = [Execute](rtl::TObject*) { Execute(); };
    return A;
}

void TMainForm::CreateMenus() {
    MainMenu1 = MakeComponent<ui::TMainMenu>("MainMenu1");
    // With an action, the item takes its caption from it and Caption is ignored; without one,
    // Caption is used, and "-" makes the separator.
    const auto Item = [this](ui::TMenuItem* Parent, const char* Name, const char* Caption, ui::TAction* A) {
        auto* I = MakeComponent<ui::TMenuItem>(Name);
        if (A)
            I->SetAction(A);
        else
            I->SetCaption(Caption);
        Parent->Add(I);
        return I;
    };
    mi_file = Item(MainMenu1->Items(), "mi_file", "&File", nullptr);
    mi_file_exit = Item(mi_file, "mi_file_exit", "", a_exit);
    mi_log = Item(MainMenu1->Items(), "mi_log", "&Log", nullptr);
    mi_log_clear = Item(mi_log, "mi_log_clear", "", a_log_clear);
    mi_help = Item(MainMenu1->Items(), "mi_help", "&Help", nullptr);
    mi_help_email = Item(mi_help, "mi_help_email", "", a_help_email);
    mi_help_home = Item(mi_help, "mi_help_home", "", a_help_home);
    mi_help_sep = Item(mi_help, "mi_help_sep", "-", nullptr);
    mi_help_about = Item(mi_help, "mi_help_about", "", a_help_about);
    SetMenu(MainMenu1);

    pm_log = MakeComponent<ui::TPopupMenu>("pm_log");
    pm_log_clear = Item(pm_log->Items(), "pm_log_clear", "", a_log_clear);
}

void TMainForm::CreateFrame() {
    tlb_main = Make<ui::TToolBar>(this, "tlb_main", 0, 0, 600, 28);
    tlb_main->SetAlign(ui::alTop);
    tlb_main->SetFlat(true);
    tlb_main->SetImages(il_main);
    tlb_main->SetShowHint(true);
    tb_exit = Make<ui::TToolButton>(tlb_main, "tb_exit", 0, 0, 23, 22);
    tb_exit->SetAction(a_exit);

    Panel4 = Make<ui::TPanel>(this, "Panel4", 0, 28, 600, 34);
    Panel4->SetAlign(ui::alTop);
    Panel4->SetBevelOuter(ui::bvNone);
    Panel4->SetCaption("");
    lab_errorfile = Make<ui::TLabel>(Panel4, "lab_errorfile", 8, 10, 60, 13);
    lab_errorfile->SetCaption("Error file:");
    e_errorfile = Make<widgets::TO32FlexEdit>(Panel4, "e_errorfile", 72, 6, 508, 21);
    e_errorfile->SetShowButton(true);
    SetPickerGlyph(e_errorfile);
    e_errorfile->OnButtonClick = [this](auto*, ui::TPoint) { ErrorFileButtonClick(); };
    lab_errorfile->SetFocusControl(e_errorfile);

    sb_main = Make<widgets::TO32StatusBar>(this, "sb_main", 0, 500, 600, 19);
    sb_main->SetAlign(ui::alBottom);
    // Panel 0 shows the hints, as ShowHint does; panel 1 is 50 wide.
    for (int Width : {250, 50}) sb_main->Panels()->Add()->SetWidth(Width);

    Panel3 = Make<ui::TPanel>(this, "Panel3", 0, 330, 600, 160);
    Panel3->SetAlign(ui::alBottom);
    Panel3->SetBevelOuter(ui::bvNone);
    Panel3->SetCaption("");

    Panel1 = Make<ui::TPanel>(this, "Panel1", 0, 62, 120, 268);
    Panel1->SetAlign(ui::alLeft);
    Panel1->SetBevelOuter(ui::bvNone);
    Panel1->SetCaption("");
    lob_main = Make<widgets::TO32LookoutBar>(Panel1, "lob_main", 0, 0, 120, 268);
    lob_main->SetAlign(ui::alClient);
    lob_main->SetImages(il_lookout);
    lob_main->SetShowHint(true);
    // Each page adds its item.
    lob_main->AddFolder("Copy Type");
    lob_main->OnItemClick = [this](rtl::TObject*, ui::TMouseButton, ui::TShiftState, int Index) {
        nb_main->SetPageIndex(Index);
    };
    lob_main->OnMouseOverItem = [this](rtl::TObject*, widgets::TO32LookOutBtnItem* Item) {
        // Leaving every item gives a null Item and clears the hint.
        lob_main->SetHint(Item ? Item->Description() : std::string());
    };

    Panel2 = Make<ui::TPanel>(this, "Panel2", 120, 62, 480, 268);
    Panel2->SetAlign(ui::alClient);
    Panel2->SetBevelOuter(ui::bvNone);
    Panel2->SetCaption("");
    nb_main = Make<widgets::TOvcNotebook>(Panel2, "nb_main", 0, 0, 472, 268);
    nb_main->SetAlign(ui::alClient);

    // These images stay hidden; their pictures are copied into the Start and Connect buttons'
    // glyphs.
    const auto Glyph = [this](const char* Name, const char* Res) {
        auto* I = Make<TImage>(this, Name, 0, 0, 16, 16);
        I->LoadFromResource(Res);
        I->SetVisible(false);
        return I;
    };
    i_files_go = Glyph("i_files_go", "GL_GO");
    i_files_stop = Glyph("i_files_stop", "GL_STOP");
    im_connect = Glyph("im_connect", "GL_CONNECT");
    im_disconnect = Glyph("im_disconnect", "GL_DISCONNECT");
}

// ---- Window events -----------------------------------------------------------------------------------

void TMainForm::FormCreate() {
    ui::Application->OnHint = [this](rtl::TObject*) { ShowHint(); };
    ui::Application->OnException = [this](rtl::TObject*, const std::exception& E) { ShowError(E); };
    // The components' message windows and boxes speak the program's terms.
    SetMessagePresenter([this](const rtl::TObject* Sender, TMessageWindowRecord& Record) {
        PresentMessage(Sender, Record);
    });
    lab_file_count->SetCaption("");
    lab_file_copied->SetCaption("");
    {
        // The entries with their components, as a stored form would resolve them.
        rtl::TStringList Entries;
        const auto Add = [&](const std::string& Entry) {
            // "db.ServerName" is stored with FindComponent("db"); an entry with no dot makes find
            // return npos, and substr then takes the whole entry.
            Entries.AddObject(Entry, FindComponent(Entry.substr(0, Entry.find('.'))));
        };
        for (const auto& P : FPages)
            for (const char* Entry : P->StoredProperties()) Add(Entry);
        for (const char* Entry : StoredProperties) Add(Entry);
        ComponentState->SetStoredProperties(&Entries);
    }
    ComponentState->SetActive(true);
    // RestoreState calls RestoreOptions through OnRestoreState. After it, each page adjusts to its
    // restored values and updates its Connect buttons and Start.
    ComponentState->RestoreState();
    for (const auto& P : FPages) {
        P->Restored();
        P->UpdateConnections();
    }
}

void TMainForm::ShowHint() {
    if (sb_main->Panels()->Count() > 0) sb_main->Panels()->GetItem(0)->SetText(ui::Application->Hint());
}

void TMainForm::RestoreOptions() {
    // The store is closed on every path, and a failure is rethrown after closing.
    FileStore->Open();
    try {
        // Each count field gets its stored value, or 0 when the stored value is missing or
        // negative.
        e_batchsize->SetAsInteger(StoredCount(FileStore, app::SKeyBatchSize));
        e_firstrow->SetAsInteger(StoredCount(FileStore, app::SKeyFirstRow));
        e_lastrow->SetAsInteger(StoredCount(FileStore, app::SKeyLastRow));
        for (const auto& P : FPages) P->RestoreOptions(*FileStore);
    } catch (...) {
        FileStore->Close();
        throw;
    }
    FileStore->Close();
}

void TMainForm::SaveOptions() {
    // Opened and closed around all writes, the same way RestoreOptions does it.
    FileStore->Open();
    try {
        FileStore->WriteInteger(app::SOptions, app::SKeyBatchSize, e_batchsize->AsInteger());
        FileStore->WriteInteger(app::SOptions, app::SKeyFirstRow, e_firstrow->AsInteger());
        FileStore->WriteInteger(app::SOptions, app::SKeyLastRow, e_lastrow->AsInteger());
        for (const auto& P : FPages) P->SaveOptions(*FileStore);
    } catch (...) {
        FileStore->Close();
        throw;
    }
    FileStore->Close();
}

void TMainForm::FormShow() { FClosing = false; }

void TMainForm::FormCloseQuery(bool& CanClose) {
    if (CopyRunning()) {
        // The copy's Execute is below us on the stack: stop it and close once
        // it has returned (EndCopy).
        FCloseRequested = true;
        for (const auto& P : FPages)
            if (P->Bulk()->Running()) P->Bulk()->Stop();
        CanClose = false;
        return;
    }
    FClosing = true;
    CanClose = true;
}

void TMainForm::FormClose(ui::TCloseAction&) {
    // Deactivated before saving, so the state saver is inactive once the window closes.
    ComponentState->SetActive(false);
    try {
        ComponentState->SaveState();
    } catch (const std::exception& E) {
        // An unwritable settings file must not keep the window open.
        ui::Application->MessageBox(E.what(), app::SProgramName, ui::MB_OK_ | ui::MB_ICONERROR_);
    }
}

// ---- Actions -------------------------------------------------------------------------------------------

void TMainForm::ExitExecute() {
    // Running copies are asked to stop first; Close still passes through FormCloseQuery, which
    // defers the close while a copy runs.
    for (const auto& P : FPages)
        if (P->Bulk()->Running()) P->Bulk()->Stop();
    Close();
}

bool TMainForm::CopyRunning() const {
    // True while any page copies; each page's Copying flag stays set until its Execute returns.
    for (const auto& P : FPages)
        if (P->Copying()) return true;
    return false;
}

void TMainForm::LogClearExecute() { lb_log->Items()->Clear(); }

void TMainForm::AboutExecute() {
    // Made with no owner and freed by unique_ptr when ShowModal returns, so each About shows a new
    // box with fresh system facts.
    std::unique_ptr<TAboutBox> Box(new TAboutBox(nullptr));
    Box->ShowModal();
}

void TMainForm::EmailExecute() { ui::ShellOpen(app::SContactAddress, Handle()); }

void TMainForm::HomeExecute() { ui::ShellOpen(app::SHomePage, Handle()); }

} // namespace tarnix
