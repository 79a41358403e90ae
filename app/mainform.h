// app/mainform.h — the main window: the "File" and "Server" copy pages chosen
// from the folder bar, the shared bottom panel with the batch and row fields
// and the run log, the connections and bulk copy components, and the settings
// kept in "Tarnix.ini" between runs.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "app/image.h"
#include "browse/objselect.h"
#include "bulk/filebulk.h"
#include "bulk/serverbulk.h"
#include "core/database.h"
#include "ui/win/actnlist.h"
#include "ui/win/comctrls.h"
#include "ui/win/dialogs.h"
#include "ui/win/forms.h"
#include "ui/win/menus.h"
#include "ui/win/stdctrls.h"
#include "widgets/win/combobox.h"
#include "widgets/win/flexedit.h"
#include "widgets/win/listbox.h"
#include "widgets/win/lookoutbar.h"
#include "widgets/win/notebook.h"
#include "widgets/win/numfield.h"
#include "widgets/state.h"
#include "widgets/win/statusbar.h"

namespace tarnix {

// The message of a message handler's text ("Server   : ...", "Message  : ...")
// or of a client message, on one line: what a log line or a heading says.
std::string MessageReason(const std::string& Text);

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
    ui::TImageList* il_lookout;   // folder bar item icons
    ui::TToolBar* tlb_main;
    ui::TToolButton* tb_exit;
    ui::TPanel* Panel4;
    ui::TLabel* lab_errorfile;
    widgets::TO32FlexEdit* e_errorfile;
    ui::TPanel* Panel1;
    widgets::TO32LookoutBar* lob_main;
    ui::TPanel* Panel2;
    widgets::TOvcNotebook* nb_main;
    widgets::TOvcTabPage* pg_file;
    widgets::TOvcTabPage* pg_server;
    ui::TPanel* Panel3;
    widgets::TO32StatusBar* sb_main;

    // ---- File page (Part of the File to Server copy) ----
    ui::TLabel* lab_datafile;
    widgets::TO32FlexEdit* e_datafile;
    ui::TLabel* lab_tablename;
    widgets::TO32FlexEdit* e_tablename;
    ui::TLabel* lab_direction;
    widgets::TOvcComboBox* cmb_direction;
    ui::TGroupBox* GroupBox1;
    ui::TLabel* lab_format;
    widgets::TOvcComboBox* cmb_format;
    ui::TLabel* lab_fieldterminator;
    widgets::TO32FlexEdit* e_fieldterminator;
    ui::TLabel* lab_rowterminator;
    widgets::TO32FlexEdit* e_rowterminator;
    ui::TBitBtn* btn_connect;
    ui::TBitBtn* btn_copy;
    ui::TLabel* lab_files_dbname;
    TImage* i_files_go;
    TImage* i_files_stop;

    // ---- Server page ----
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
    TImage* im_connect;
    TImage* im_disconnect;

    // ---- Bottom panel ----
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
    TCTLibDatabase* db;
    TCTLibDatabase* db_server1;
    TCTLibDatabase* db_server2;
    TCTLibBulk* bulk_file;
    TCTLibServerBulk* bulk_server;
    TCTObjSelectDialog* SelectDialog;
    widgets::TOvcIniFileStore* FileStore;
    widgets::TOvcComponentState* ComponentState;
    ui::TOpenDialog* OpenDialog;
    ui::TActionList* al_main;
    ui::TAction *a_exit, *a_files_start, *a_server_start, *a_log_clear, *a_help_about, *a_help_email,
        *a_help_home, *a_files_connect, *a_files_disconnect;

    // ---- Operations ----
    // Runs the login dialog for Database and connects it (when it is not connected).
    void LoginAndConnect(TCTLibDatabase* Database);
    // Appends "<date time>    <Message>" to the run log and selects it.
    void AddToLog(const std::string& Message);
    // True while the window is closing (connection events stay silent).
    bool Closing() const { return FClosing; }
    // True while a copy of either page runs.
    bool CopyRunning() const { return FFileCopying || FServerCopying; }
    // What the user knows a component of this window by: "source server
    // DSQUERY, database demo", "Copy of table t into C:\t.bcp"; "" for others.
    std::string About(const rtl::TComponent* Component) const;
    // Text with a leading "<component name>: " put in the user's terms.
    std::string UserMessage(const std::string& Text) const;

private:
    // Building, in the order of the window's parts.
    void CreateComponents();
    void CreateActions();
    void CreateMenus();
    void CreateFrame();
    void CreateFilePage();
    void CreateServerPage();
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

    // File page.
    void ConnectClick();
    void UpdateFileConnection();
    void DataFileButtonClick();
    void ErrorFileButtonClick();
    void FormatChange();
    void ShowCountClick();
    void FilesStartExecute();
    // The run log of a connection that is open, its database in use: the
    // File page logs "Connected to", both pages the database.
    void ConnectionOpened(TCTLibDatabase* Database);
    // A failed login: logged once, and shown unless the connection has.
    void ConnectionFailed(TCTLibDatabase* Database, const std::string& Text, bool Shown);

    // Server page.
    void ServerConnectClick(TCTLibDatabase* Database);
    void UpdateServerConnections();
    void ServerStartExecute();

    // Shared by both pages.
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
    // Connects Database through the login dialog, or disconnects it.
    void ToggleConnection(TCTLibDatabase* Database);
    // Shows "server / database:user" of Database in Label and logs the database.
    void ShowDbName(TCTLibDatabase* Database, ui::TLabel* Label);
    void DbDisconnected(TCTLibDatabase* Database, ui::TLabel* Label);
    // Lets the user pick a table of Database into Edit (and makes its database current).
    void PickTable(TCTLibDatabase* Database, widgets::TO32FlexEdit* Edit);
    // Stops Bulk when its page's copy runs (Copying); true when it did.
    bool StopCopy(bool Copying, TCTLibBaseBulk* Bulk, ui::TAction* StartAction, ui::TBitBtn* StartButton);
    // Runs Bulk with Copying set meanwhile, the start button as Stop, and the form restored after.
    void RunCopy(bool& Copying, TCTLibBaseBulk* Bulk, ui::TAction* StartAction, ui::TBitBtn* StartButton);
    void SetConnectButton(ui::TBitBtn* Button, bool Connected);
    // The three dots on a button edit's picker button.
    static void SetPickerGlyph(widgets::TO32FlexEdit* Edit);
    // Message box with the program's name as caption and the error icon.
    void InputError(const std::string& Message);
    // The three numeric fields hold 0..2147483647, and the first row is not
    // after a last row that is set; false after telling the user.
    bool CheckNumbers();
    // The numeric fields with the names the user reads beside them.
    std::vector<std::pair<widgets::TOvcNumericField*, const char*>> NumberFields() const;
    // An exception that reached the application, shown in the user's terms.
    void ShowError(const std::exception& E);
    // "ERROR : " and Text on one line of the run log.
    void LogError(const std::string& Text);
    // A failure of Component: Heading says what failed in the user's terms;
    // logged with the reason from Text, and with Show shown whole below it.
    void ReportFailure(const rtl::TComponent* Component, const std::string& Heading, const std::string& Text,
                       bool Show);
    void ChooseCountDisplay(TCTLibBaseBulk* Bulk, const std::function<void()>& Display);
    void WireBulkEvents(TCTLibBaseBulk* Bulk);
    void BeginCopy(ui::TAction* StartAction, ui::TBitBtn* StartButton);
    void ResetStart(ui::TAction* StartAction, ui::TBitBtn* StartButton);
    void EndCopy();
    // Enables what a running copy locks (Connect buttons, pickers, numeric fields).
    void UpdateLocks();

    bool FClosing = false;
    bool FFileCopying = false;
    bool FServerCopying = false;
    // A close was asked for while a copy ran: done once Execute has returned.
    bool FCloseRequested = false;
    // The connection LoginAndConnect is connecting: its events log nothing
    // until the login and the change of database have both succeeded.
    TCTLibDatabase* FConnecting = nullptr;
};

} // namespace tarnix
