// app/copypage.h — a copy page of the main window: its tab and folder-bar
// item, its controls, its connections and bulk copy component, its Start and
// whether it copies. The window keeps its pages in a list and walks it (the
// locks of a running copy, the connections, closing, the settings, the
// user's terms); a page's own class adds its controls, its input checks and
// how it sets up its copy. Adding a page to the window is adding one such
// object to the list in TMainForm's constructor.
#pragma once
#include <string>
#include <vector>

#include "bulk/basebulk.h"
#include "core/database.h"
#include "ui/win/actnlist.h"
#include "ui/win/stdctrls.h"
#include "widgets/state.h"
#include "widgets/win/flexedit.h"
#include "widgets/win/notebook.h"

namespace tarnix {

class TMainForm;

// One connection of a page and the controls that show it.
struct TPageConnection {
    TCTLibDatabase* Db = nullptr;
    ui::TBitBtn* Button = nullptr;            // Connect, or Disconnect while connected
    ui::TLabel* DbName = nullptr;             // "server / database:user" while connected
    widgets::TO32FlexEdit* Table = nullptr;   // its table, picked while connected
    const char* Role = "";                    // in the user's terms: "", "source ", "target "
    bool LogConnected = false;                // its opening is logged as "Connected to <database>"
};

// What a page shows of itself outside its tab, and the names it is made with.
struct TPageItem {
    const char* TabName;       // the notebook page ("pg_file")
    const char* TabCaption;
    const char* Caption;       // the folder bar's item
    const char* Description;   // the item's hint
    const char* Icon;          // the item's icon, a bitmap resource
    const char* StartName;     // the Start action ("a_files_start")
    const char* StartHint;     // Start's hint until a copy ran
};

class TCopyPage {
public:
    virtual ~TCopyPage() = default;
    TCopyPage(const TCopyPage&) = delete;
    TCopyPage& operator=(const TCopyPage&) = delete;

    widgets::TOvcTabPage* Tab() const { return FTab; }
    ui::TAction* StartAction() const { return FStart; }
    TCTLibBaseBulk* Bulk() const { return FBulk; }
    const std::vector<TPageConnection>& Connections() const { return FConnections; }
    bool Copying() const { return FCopying; }

    // Start: while this page copies, stops the copy; else (and no other page
    // copies) checks the entries and runs the copy.
    void StartExecute();
    // The Connect buttons and Start after a connection changed or a copy ended.
    void UpdateConnections();
    // What a running copy locks (Free is false while any page copies): the
    // Connect buttons, the pickers.
    virtual void Lock(bool Free);
    // What the user knows Component by; "" when it is none of this page's.
    std::string About(const rtl::TComponent* Component) const;

    // Settings: the page's entries for the state saver (section "Main"), its
    // values in section "Options", and what follows from them once restored.
    virtual std::vector<const char*> StoredProperties() const = 0;
    virtual void RestoreOptions(widgets::TOvcIniFileStore& Store) = 0;
    virtual void SaveOptions(widgets::TOvcIniFileStore& Store) const = 0;
    virtual void Restored() {}

protected:
    // Makes the tab, the folder bar's item and the Start action.
    TCopyPage(TMainForm& AForm, const TPageItem& Item);
    // Called by the page's constructor once its controls and components exist:
    // wires the Connect buttons, the table pickers, Start and the events.
    void Attach(TCTLibBaseBulk* Bulk, ui::TBitBtn* StartButton, std::vector<TPageConnection> Connections);

    // The page's entries in the order it checks them; false after telling the user.
    virtual bool CheckEntries() = 0;
    // The component set up from the entries.
    virtual void SetUpCopy() = 0;
    // The count shown while rows go by.
    virtual int ShownCount() const = 0;
    // The copy in the user's terms ("Copy of table t into table t2").
    virtual std::string AboutCopy() const = 0;

    TMainForm& Form;

private:
    void ConnectClick(TCTLibDatabase* Db);
    void RunCopy();
    // Start becomes Stop for the run, and Start again after it.
    void BeginCopy();
    void ResetStart();

    widgets::TOvcTabPage* FTab = nullptr;
    ui::TAction* FStart = nullptr;
    ui::TBitBtn* FStartButton = nullptr;
    TCTLibBaseBulk* FBulk = nullptr;
    std::vector<TPageConnection> FConnections;
    bool FCopying = false;
};

} // namespace tarnix
