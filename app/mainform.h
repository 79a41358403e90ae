// app/mainform.h — the main window: the copy pages chosen from the folder bar
// (copypage.h; File to Server and Server to Server), the bottom panel they
// share with the batch and row fields, the count and the run log, and the
// settings kept in "Tarnix.ini" between runs.
#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/copypage.h"
#include "app/image.h"
#include "browse/objselect.h"
#include "core/database.h"
#include "core/msghandler.h"
#include "ui/win/actnlist.h"
#include "ui/win/comctrls.h"
#include "ui/win/dialogs.h"
#include "ui/win/forms.h"
#include "ui/win/menus.h"
#include "ui/win/stdctrls.h"
#include "widgets/win/flexedit.h"
#include "widgets/win/listbox.h"
#include "widgets/win/lookoutbar.h"
#include "widgets/win/notebook.h"
#include "widgets/win/numfield.h"
#include "widgets/state.h"
#include "widgets/win/statusbar.h"

namespace tarnix {

// Text with every word narrower than half the screen in the message box's
// font: a longer one is broken over lines, after a part of a name where it can.
std::string FitToScreen(const std::string& Text);

class TMainForm : public ui::TForm {
public:
    explicit TMainForm(rtl::TComponent* AOwner);
    ~TMainForm() override;

    // ---- Frame ----
    ui::TMainMenu* MainMenu1;
    ui::TMenuItem *mi_file, *mi_file_exit, *mi_log, *mi_log_clear, *mi_help, *mi_help_email, *mi_help_home,
        *mi_help_sep, *mi_help_about;
    ui::TPopupMenu* pm_log;
    ui::TMenuItem* pm_log_clear;
    ui::TImageList* il_main;      // tool bar and action images
    ui::TImageList* il_lookout;   // folder bar item icons, one per page
    ui::TToolBar* tlb_main;
    ui::TToolButton* tb_exit;
    ui::TPanel* Panel4;
    ui::TLabel* lab_errorfile;
    widgets::TO32FlexEdit* e_errorfile;
    ui::TPanel* Panel1;
    widgets::TO32LookoutBar* lob_main;
    ui::TPanel* Panel2;
    widgets::TOvcNotebook* nb_main;
    ui::TPanel* Panel3;
    widgets::TO32StatusBar* sb_main;
    // The Start and Stop glyphs of the pages' Start buttons, the Connect and
    // Disconnect glyphs of their Connect buttons.
    TImage* i_files_go;
    TImage* i_files_stop;
    TImage* im_connect;
    TImage* im_disconnect;

    // ---- Bottom panel, shared by the pages ----
    ui::TLabel* lab_batchsize;
    widgets::TOvcNumericField* e_batchsize;
    ui::TLabel* lab_firstrow;
    widgets::TOvcNumericField* e_firstrow;
    ui::TLabel* lab_lastrow;
    widgets::TOvcNumericField* e_lastrow;
    ui::TCheckBox* chk_file_showcount;
    ui::TGroupBox* gb_showcount;
    ui::TRadioButton* rb_file_rowcount;
    ui::TRadioButton* rb_file_batchcount;
    ui::TLabel* lab_file_copied;
    ui::TLabel* lab_file_count;
    widgets::TOvcListBox* lb_log;

    // ---- Components ----
    TCTObjSelectDialog* SelectDialog;
    widgets::TOvcIniFileStore* FileStore;
    widgets::TOvcComponentState* ComponentState;
    ui::TOpenDialog* OpenDialog;
    ui::TActionList* al_main;
    ui::TAction *a_exit, *a_log_clear, *a_help_about, *a_help_email, *a_help_home;

    // ---- Pages ----
    // In the folder bar's order.
    const std::vector<std::unique_ptr<TCopyPage>>& Pages() const { return FPages; }
    // The page of class T.
    template <class T> T& Page() const {
        for (const auto& P : FPages)
            if (auto* Found = dynamic_cast<T*>(P.get())) return *Found;
        throw std::logic_error("no such page");
    }

    // ---- Operations ----
    // Runs the login dialog for Database and connects it (when it is not connected).
    void LoginAndConnect(TCTLibDatabase* Database);
    // Appends "<date time>    <Message>" to the run log and selects it.
    void AddToLog(const std::string& Message);
    // True while the window is closing (connection events stay silent).
    bool Closing() const { return FClosing; }
    // True while a copy of any page runs.
    bool CopyRunning() const;
    // What the user knows a component of this window by: "source server
    // DSQUERY, database demo", "Copy of table t into C:\t.bcp"; "" for others.
    std::string About(const rtl::TComponent* Component) const;
    // Text with a leading "<component name>: " put in the user's terms, and
    // a handler's message as its reason.
    std::string UserMessage(const std::string& Text) const;
    // What a failure of Component is to the user: "Cannot connect to server
    // X, database master as sa" while it logs in, "Copy of ... failed" for a
    // page's copy, else what the user knows it by; "" for none.
    std::string FailureHeading(const rtl::TComponent* Component) const;
    // "Cannot connect to server X, database master as sa".
    std::string ConnectHeading(const TCTLibDatabase* Database) const;
    // A message of the components' handlers in the program's terms: its
    // caption, an error's heading and reason, the rest as details.
    void PresentMessage(const rtl::TObject* Sender, TMessageWindowRecord& Record) const;
    // A message box with the program's name as caption and the error icon,
    // within the screen's width.
    static void ShowBox(const std::string& Text);

    // ---- What the pages build with and share (mainform_shared.cpp) ----
    // A control of this form named Name on Parent, at the bounds given.
    template <class T> T* Make(ui::TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
        auto* Control = new T(this);
        Control->SetName(Name);
        Control->SetParent(Parent);
        Control->SetBounds(Left, Top, Width, Height);
        return Control;
    }
    ui::TLabel* MakeLabel(ui::TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top,
                          int Width);
    // A component of this form named Name.
    template <class T> T* MakeComponent(const char* Name) {
        auto* Component = new T(this);
        Component->SetName(Name);
        return Component;
    }
    // A connection set up as the program's connections are (bulk login, no
    // login prompt, server DSQUERY, database master).
    TCTLibDatabase* MakeConnection(const char* Name);
    // A bulk copy component that shows and logs its messages as the window's do.
    template <class T> T* MakeBulk(const char* Name, TCTLibDatabase* Database) {
        auto* Bulk = MakeComponent<T>(Name);
        Bulk->SetDatabase(Database);
        Bulk->SetMsgDialogs({mdEnhMsg, mdEnhErr});
        Bulk->SetShowDbMessages({smDbMsg, smDbErr});
        Bulk->SetOptions({boProcessMessages});
        return Bulk;
    }
    // An action of al_main that runs Execute.
    ui::TAction* MakeAction(const char* Name, const char* Caption, const char* Hint, std::function<void()> Execute);
    // Adds a page's item, with the bitmap resource Icon, to the folder bar.
    void AddFolderItem(const char* Caption, const char* Icon, const char* Description);
    // The three dots on a button edit's picker button.
    static void SetPickerGlyph(widgets::TO32FlexEdit* Edit);
    void SetConnectButton(ui::TBitBtn* Button, bool Connected);
    // The connection of a page's events: logged, shown in its label.
    void WireConnection(const TPageConnection& Connection);
    void WireBulkEvents(TCTLibBaseBulk* Bulk);
    // Connects Database through the login dialog, or disconnects it.
    void ToggleConnection(TCTLibDatabase* Database);
    // Lets the user pick a table of Database into Edit (and makes its database current).
    void PickTable(TCTLibDatabase* Database, widgets::TO32FlexEdit* Edit);
    // Message box with the program's name as caption and the error icon;
    // false, for the input check that ends there.
    bool InputError(const std::string& Message);
    // The three numeric fields hold 0..2147483647, and the first row is not
    // after a last row that is set; false after telling the user.
    bool CheckNumbers();
    // Shows Count through Bulk's events as the bottom panel asks (each row, at
    // most every 40 ms; each batch; or not at all).
    void ChooseCountDisplay(TCTLibBaseBulk* Bulk, const std::function<int()>& Count);
    // Empties the count and its caption.
    void ClearCount();
    // Enables what a running copy locks (Connect buttons, pickers, numeric
    // fields, the other pages' Start).
    void UpdateLocks();
    // After a page's copy ended: the folder bar, the connections, a close asked for meanwhile.
    void EndCopy();
    // A failure of Component: Heading says what failed in the user's terms;
    // logged with the reason from Text, and with Show shown whole below it.
    void ReportFailure(const rtl::TComponent* Component, const std::string& Heading, const std::string& Text,
                       bool Show);

private:
    // Building, in the order of the window's parts.
    void CreateComponents();
    void CreateActions();
    void CreateMenus();
    void CreateFrame();
    void CreateBottomPanel();

    // Window events.
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    void FormClose(ui::TCloseAction& Action);
    void ShowHint();
    void RestoreOptions();
    void SaveOptions();

    // Actions.
    void ExitExecute();
    void LogClearExecute();
    void AboutExecute();
    void EmailExecute();
    void HomeExecute();

    // Shared by the pages.
    void ErrorFileButtonClick();
    void ShowCountClick();
    // The page connection showing Database; null for none of the pages'.
    const TPageConnection* ConnectionOf(const TCTLibDatabase* Database) const;
    // The run log of a connection that is open, its database in use.
    void ConnectionOpened(TCTLibDatabase* Database);
    // A failed login: logged once, and shown unless the connection has.
    void ConnectionFailed(TCTLibDatabase* Database, const std::string& Text, bool Shown);
    // Shows "server / database:user" of Database in Label and logs the database.
    void ShowDbName(TCTLibDatabase* Database, ui::TLabel* Label);
    void DbDisconnected(TCTLibDatabase* Database, ui::TLabel* Label);
    // The numeric fields with the names the user reads beside them.
    std::vector<std::pair<widgets::TOvcNumericField*, const char*>> NumberFields() const;
    // An exception that reached the application, shown in the user's terms.
    void ShowError(const std::exception& E);
    // "ERROR : " and Text on one line of the run log.
    void LogError(const std::string& Text);

    std::vector<std::unique_ptr<TCopyPage>> FPages;
    bool FClosing = false;
    // A close was asked for while a copy ran: done once Execute has returned.
    bool FCloseRequested = false;
    // The connection LoginAndConnect is connecting: its events log nothing
    // until the login and the change of database have both succeeded.
    TCTLibDatabase* FConnecting = nullptr;
};

} // namespace tarnix
