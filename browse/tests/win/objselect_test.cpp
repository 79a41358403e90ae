// The "Open Object" dialog under Wine, driven with real window messages
// (clicks, keys, the close box) against the embedded server.
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../catalog_server.h"
#include "browse/objinfo.h"
#include "browse/objselect.h"
#include "browse/win/objselectform.h"
#include "core/database.h"
#include "core/msghandler.h"
#include "ui/services.h"
#include "ui/tests/win/screenshot.h"
#include "ui/win/forms.h"

using namespace tarnix;

namespace {

using Strings = std::vector<std::string>;

// Posted messages take effect only once they are dispatched, so every helper below pumps after
// posting.
void Pump(unsigned Milliseconds) { ui::testing::PumpFor(Milliseconds); }

// Both halves queued, as the mouse delivers them.
void ClickAt(HWND W, int X, int Y) {
    // Both messages use client coordinates packed by MAKELPARAM. The 30 ms pump lets the control
    // handle them before the step checks the result.
    PostMessageA(W, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
    PostMessageA(W, WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
    Pump(30);
}

// Clicks the centre of the control's client area.
void Click(ui::TWinControl* Control) { ClickAt(Control->Handle(), Control->Width() / 2, Control->Height() / 2); }

// The click goes to the toolbar's window at the button's centre, using the button's Left and Top
// within the bar.
void ClickToolButton(ui::TToolBar* Bar, ui::TToolButton* B) {
    ClickAt(Bar->Handle(), B->Left() + B->Width() / 2, B->Top() + B->Height() / 2);
}

// Setting left to LVIR_LABEL before LVM_GETITEMRECT asks for the label's rectangle. The click
// point is 10 px into the label, halfway down.
POINT ItemCentre(ui::TListView* List, int Index) {
    RECT R{LVIR_LABEL, 0, 0, 0};
    SendMessageA(List->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&R));
    return {R.left + 10, (R.top + R.bottom) / 2};
}

void ClickItem(ui::TListView* List, int Index) {
    POINT P = ItemCentre(List, Index);
    ClickAt(List->Handle(), P.x, P.y);
}

// Posts the sequence Windows sends for a double click: the second press arrives as
// WM_LBUTTONDBLCLK.
void DoubleClickItem(ui::TListView* List, int Index) {
    POINT P = ItemCentre(List, Index);
    const LPARAM At = MAKELPARAM(P.x, P.y);
    HWND W = List->Handle();
    PostMessageA(W, WM_LBUTTONDOWN, MK_LBUTTON, At);
    PostMessageA(W, WM_LBUTTONUP, 0, At);
    PostMessageA(W, WM_LBUTTONDBLCLK, MK_LBUTTON, At);
    PostMessageA(W, WM_LBUTTONUP, 0, At);
    Pump(30);
}

// lParam 1 is a repeat count of one. 0xC0000001 also sets the previous-state and transition bits
// that a key-up carries.
void Key(HWND W, WPARAM VK) {
    PostMessageA(W, WM_KEYDOWN, VK, 1);
    PostMessageA(W, WM_KEYUP, VK, 0xC0000001);
    Pump(30);
}

Strings Items(ui::TListView* List) {
    Strings Out;
    for (int I = 0; I < List->Items()->Count(); ++I) Out.push_back(List->Items()->Item(I)->Caption());
    return Out;
}

Strings ComboItems(ui::TComboBox* Box) {
    Strings Out;
    for (int I = 0; I < Box->Items()->Count(); ++I) Out.push_back(Box->Items()->Strings(I));
    return Out;
}

// Runs Step on the dialog's form from inside its modal loop. A step that
// leaves the form open fails the test and the form is cancelled.
class WhileOpen {
public:
    // Must be constructed before Execute. The dialog's modal loop then dispatches the timer, which
    // checks every 50 ms whether the active form is the shown dialog.
    explicit WhileOpen(std::function<void(TCTLibF_Open&)> Step) : FStep(std::move(Step)) {
        FTimer = std::make_unique<ui::TTimer>(nullptr);
        FTimer->SetInterval(50);
        FTimer->OnTimer = [this](rtl::TObject*) {
            // Any other active form, or none, means the dialog is not up yet, so the timer waits
            // for its next tick.
            auto* Form = dynamic_cast<TCTLibF_Open*>(ui::Screen->ActiveForm());
            if (!Form || !Form->Showing()) return;
            // Disabled first so that the step runs once, even though the step's own pumping lets
            // further timer messages through. The 100 ms pump lets the form finish its first
            // listing.
            FTimer->SetEnabled(false);
            Pump(100);
            FStep(*Form);
            Ran = true;
            // mrNone after the step means nothing closed the dialog. Cancelling it lets Execute
            // return instead of hanging.
            if (Form->ModalResult() == ui::mrNone) {
                ADD_FAILURE() << "the step left the dialog open";
                Form->SetModalResult(ui::mrCancel);
            }
        };
    }
    bool Ran = false;

private:
    std::function<void(TCTLibF_Open&)> FStep;
    std::unique_ptr<ui::TTimer> FTimer;
};

// Every test starts with a connected salesdb, a dialog offering System Tables and User Tables,
// User Tables chosen, and hooks that log message boxes and swallow message window output.
class ObjSelect : public ::testing::Test {
protected:
    void SetUp() override {
        ui::MessageBoxLog().clear();
        ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) { return ui::IDOK_; });
        SetMessageWindowHook([](const TMessageWindowRecord&) {});
        Owner = std::make_unique<rtl::TComponent>(nullptr);
        Db = new TCTLibDatabase(Owner.get());
        Db->SetName("db");
        Db->SetServerName(Srv.Name());
        Db->SetUserName("sa");
        Db->SetLoginPrompt(false);
        Db->SetDbName("salesdb");
        Db->Connect();
        // As the main window sets it up.
        SelectDialog = new TCTObjSelectDialog(Owner.get());
        SelectDialog->SetName("SelectDialog");
        SelectDialog->SetDatabase(Db);
        SelectDialog->SetTitle("Open Object");
        SelectDialog->SetObjTypes(TDlgObjectTypes{dotSysTables, dotUserTables});
        SelectDialog->SetObjectTypeIndex(1);
        SelectDialog->SetDatabaseIndex(0);
        // SelectDb decides the database shown (salesdb), even though DatabaseIndex is 0.
        SelectDialog->SetSelectDb(Db->DbName());
    }
    void TearDown() override {
        // The components are freed while the hooks are still in place.
        Owner.reset();
        ui::SetMessageBoxHook(nullptr);
        SetMessageWindowHook(nullptr);
    }

    tarnix::testing::CatalogServer Srv;
    std::unique_ptr<rtl::TComponent> Owner;
    TCTLibDatabase* Db = nullptr;
    TCTObjSelectDialog* SelectDialog = nullptr;
};

TEST_F(ObjSelect, OpensOnUserTablesOfTheChosenDatabase) {
    WhileOpen Drive([](TCTLibF_Open& F) {
        EXPECT_EQ(F.Caption(), "Open Object");
        EXPECT_EQ(F.ClientWidth(), 414);
        EXPECT_EQ(F.ClientHeight(), 290);
        EXPECT_EQ(ComboItems(F.cb_types), (Strings{"System Tables", "User Tables"}));
        EXPECT_EQ(F.cb_types->Text(), "User Tables");
        EXPECT_EQ(ComboItems(F.cb_databases), (Strings{"hrdb", "master", "salesdb", "tempdb"}));
        EXPECT_EQ(F.cb_databases->Text(), "salesdb");
        EXPECT_EQ(Items(F.lv_objects), Strings{"orders"});
        EXPECT_EQ(F.lv_objects->ViewStyle(), ui::vsReport);
        EXPECT_EQ(F.lv_objects->Columns()->Items(0)->Caption(), "Object Name");
        // The single column fills the list's client width.
        EXPECT_EQ(F.lv_objects->Columns()->Items(0)->Width(), F.lv_objects->ClientWidth());
        EXPECT_EQ(F.e_object_name->Text(), "");
        // A click on an item copies its caption into the name box.
        ClickItem(F.lv_objects, 0);
        EXPECT_EQ(F.e_object_name->Text(), "orders");
        SetForegroundWindow(F.Handle());
        Pump(200);
        std::filesystem::create_directories("screenshots");
        EXPECT_TRUE(ui::testing::SaveWindowPng(F.Handle(), "screenshots/open_object_user_tables.png"));
        Click(F.btn_ok);
    });
    EXPECT_TRUE(SelectDialog->Execute());
    EXPECT_TRUE(Drive.Ran);
    EXPECT_EQ(SelectDialog->ObjectName(), "orders");
    EXPECT_EQ(SelectDialog->DatabaseName(), "salesdb");
}

// Index 2 is past the two entries, so the first type opens. nodb is not among the databases, so
// the first one (hrdb) is used, and no message box appears.
TEST_F(ObjSelect, OutOfRangeTypeIndexAndUnknownDatabaseOpenOnTheFirstEntries) {
    SelectDialog->SetObjectTypeIndex(2);   // two entries: 0 and 1
    SelectDialog->SetSelectDb("nodb");
    WhileOpen Drive([](TCTLibF_Open& F) {
        EXPECT_EQ(F.cb_types->Text(), "System Tables");
        EXPECT_EQ(F.cb_databases->Text(), "hrdb");
        const Strings Names = Items(F.lv_objects);
        EXPECT_NE(std::find(Names.begin(), Names.end(), "sysobjects"), Names.end());
        EXPECT_EQ(std::find(Names.begin(), Names.end(), "staff"), Names.end());
        Click(F.btn_cancel);
    });
    EXPECT_FALSE(SelectDialog->Execute());
    EXPECT_TRUE(Drive.Ran);
    EXPECT_TRUE(ui::MessageBoxLog().empty());
}

// VK_HOME picks the first database and reloads the list. Moving the type away and back (VK_END is
// User Tables) keeps hrdb, and the double click both chooses and closes.
TEST_F(ObjSelect, ChoosingADatabaseReloadsAndADoubleClickReturnsTheObject) {
    WhileOpen Drive([](TCTLibF_Open& F) {
        F.cb_databases->SetFocus();
        Key(F.cb_databases->Handle(), VK_HOME);
        EXPECT_EQ(F.cb_databases->Text(), "hrdb");
        EXPECT_EQ(Items(F.lv_objects), (Strings{"depts", "staff"}));
        // Another kind lists the same database.
        F.cb_types->SetFocus();
        Key(F.cb_types->Handle(), VK_HOME);
        EXPECT_EQ(F.cb_types->Text(), "System Tables");
        Key(F.cb_types->Handle(), VK_END);
        EXPECT_EQ(Items(F.lv_objects), (Strings{"depts", "staff"}));
        DoubleClickItem(F.lv_objects, 1);
    });
    EXPECT_TRUE(SelectDialog->Execute());
    EXPECT_EQ(SelectDialog->ObjectName(), "staff");
    EXPECT_EQ(SelectDialog->DatabaseName(), "hrdb");
}

// OK, whether clicked or reached through Enter on the default button, does nothing until an object
// is selected.
TEST_F(ObjSelect, OkWithNothingSelectedKeepsTheFormOpen) {
    WhileOpen Drive([](TCTLibF_Open& F) {
        Click(F.btn_ok);
        EXPECT_EQ(F.ModalResult(), ui::mrNone);
        EXPECT_TRUE(F.Showing());
        Key(F.Handle(), VK_RETURN);   // the default button, by key
        EXPECT_EQ(F.ModalResult(), ui::mrNone);
        ClickItem(F.lv_objects, 0);
        Click(F.btn_ok);
        EXPECT_EQ(F.ModalResult(), ui::mrOk);
    });
    EXPECT_TRUE(SelectDialog->Execute());
    EXPECT_EQ(SelectDialog->ObjectName(), "orders");
    EXPECT_EQ(SelectDialog->DatabaseName(), "salesdb");
}

// Closes the message box that a step shows over the dialog.
VOID CALLBACK CloseMessageBox(HWND, UINT, UINT_PTR Id, DWORD) {
    // "#32770" is the window class of a standard dialog box. The timer is killed only once the box
    // is found, so it keeps trying every 200 ms until then.
    HWND Box = FindWindowA("#32770", "Tarnix");
    if (!Box) return;
    KillTimer(nullptr, Id);
    PostMessageA(Box, WM_COMMAND, IDOK, 0);
}

// MessageBoxA runs its own modal loop over the dialog. The dialog is reactivated afterwards, and
// it must keep the chosen database, list and selection.
TEST_F(ObjSelect, AMessageBoxOverTheDialogKeepsTheUsersChoice) {
    int Activations = 0;
    WhileOpen Drive([&](TCTLibF_Open& F) {
        F.cb_databases->SetFocus();
        Key(F.cb_databases->Handle(), VK_HOME);
        ASSERT_EQ(F.cb_databases->Text(), "hrdb");
        ClickItem(F.lv_objects, 1);
        ASSERT_EQ(F.e_object_name->Text(), "staff");
        // The old handler is captured by value and still called, so the dialog's own activation
        // code runs as well as the count.
        auto Previous = F.OnActivate;
        F.OnActivate = [&, Previous](rtl::TObject* Sender) {
            ++Activations;
            Previous(Sender);
        };
        // A timer with no window gets an id from SetTimer, and CloseMessageBox receives that id to
        // kill it.
        SetTimer(nullptr, 0, 200, CloseMessageBox);
        MessageBoxA(F.Handle(), "Look elsewhere for a moment.", "Tarnix", MB_OK);
        Pump(200);
        EXPECT_GE(Activations, 1);   // the dialog was activated again
        EXPECT_EQ(F.cb_databases->Text(), "hrdb");
        EXPECT_EQ(Items(F.lv_objects), (Strings{"depts", "staff"}));
        ASSERT_NE(F.lv_objects->Selected(), nullptr);
        EXPECT_EQ(F.lv_objects->Selected()->Caption(), "staff");
        Click(F.btn_ok);
    });
    EXPECT_TRUE(SelectDialog->Execute());
    EXPECT_EQ(SelectDialog->ObjectName(), "staff");
    EXPECT_EQ(SelectDialog->DatabaseName(), "hrdb");
}

// A successful run first sets ObjectName, then each way of leaving must clear both results.
TEST_F(ObjSelect, CancelAndTheCloseBoxReturnFalseWithEmptyResults) {
    // A choice made before stays no longer than the next run.
    WhileOpen First([](TCTLibF_Open& F) { DoubleClickItem(F.lv_objects, 0); });
    ASSERT_TRUE(SelectDialog->Execute());
    ASSERT_EQ(SelectDialog->ObjectName(), "orders");
    struct Case {
        const char* Name;
        std::function<void(TCTLibF_Open&)> Close;
    };
    const Case Cases[] = {
        {"Cancel", [](TCTLibF_Open& F) { Click(F.btn_cancel); }},
        {"Escape", [](TCTLibF_Open& F) { Key(F.Handle(), VK_ESCAPE); }},
        {"close box", [](TCTLibF_Open& F) {
             PostMessageA(F.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
             Pump(30);
         }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        WhileOpen Drive([&](TCTLibF_Open& F) {
            // An object is chosen inside the form before closing, so the empty results show that
            // leaving discards it.
            ClickItem(F.lv_objects, 0);   // an object clicked, then the dialog left
            ASSERT_EQ(F.ChosenObject(), "orders");
            C.Close(F);
        });
        EXPECT_FALSE(SelectDialog->Execute());
        EXPECT_TRUE(Drive.Ran);
        EXPECT_EQ(SelectDialog->ObjectName(), "");
        EXPECT_EQ(SelectDialog->DatabaseName(), "");
    }
}

TEST_F(ObjSelect, ListAndDetailsButtonsSwitchTheViewStyle) {
    // Type 0 is System Tables.
    SelectDialog->SetObjectTypeIndex(0);   // enough names to fill columns
    WhileOpen Drive([](TCTLibF_Open& F) {
        // The dialog opens in the details (report) view with that button down.
        EXPECT_TRUE(F.btn_details->Down());
        EXPECT_FALSE(F.btn_list->Down());
        ClickToolButton(F.ToolBar1, F.btn_list);
        EXPECT_EQ(F.lv_objects->ViewStyle(), ui::vsList);
        std::filesystem::create_directories("screenshots");
        EXPECT_TRUE(ui::testing::SaveWindowPng(F.Handle(), "screenshots/open_object_list_style.png"));
        EXPECT_TRUE(F.btn_list->Down());
        EXPECT_FALSE(F.btn_details->Down());
        ClickToolButton(F.ToolBar1, F.btn_details);
        EXPECT_EQ(F.lv_objects->ViewStyle(), ui::vsReport);   // back to the report
        EXPECT_TRUE(F.btn_details->Down());
        EXPECT_FALSE(F.btn_list->Down());
        Click(F.btn_cancel);
    });
    EXPECT_FALSE(SelectDialog->Execute());
}

TEST_F(ObjSelect, EveryKindAndTheOwnerPrefix) {
    SelectDialog->SetObjTypes(AllDlgObjectTypes);
    // In AllDlgObjectTypes, entry 10 is User Tables, and VK_END below moves to the last entry,
    // Views.
    SelectDialog->SetObjectTypeIndex(10);   // "User Tables"
    SelectDialog->SetPrefixObjWithOwner(true);
    WhileOpen Drive([](TCTLibF_Open& F) {
        EXPECT_EQ(F.cb_types->Items()->Count(), 13);
        EXPECT_EQ(F.cb_types->Text(), "User Tables");
        EXPECT_EQ(Items(F.lv_objects), Strings{"dbo.orders"});
        F.cb_types->SetFocus();
        Key(F.cb_types->Handle(), VK_END);
        EXPECT_EQ(F.cb_types->Text(), "Views");
        EXPECT_EQ(Items(F.lv_objects), Strings{"dbo.big_orders"});
        DoubleClickItem(F.lv_objects, 0);
    });
    EXPECT_TRUE(SelectDialog->Execute());
    EXPECT_EQ(SelectDialog->ObjectName(), "dbo.big_orders");
}

// With no types, no listing runs, so the list stays empty and OK cannot close the dialog.
TEST_F(ObjSelect, NoKindsOfferedListsNothing) {
    SelectDialog->SetObjTypes(TDlgObjectTypes{});
    WhileOpen Drive([](TCTLibF_Open& F) {
        EXPECT_EQ(F.cb_types->Items()->Count(), 0);
        EXPECT_EQ(F.cb_databases->Text(), "salesdb");
        EXPECT_EQ(F.lv_objects->Items()->Count(), 0);   // not the database names of the first listing
        Click(F.btn_ok);
        EXPECT_EQ(F.ModalResult(), ui::mrNone);
        Click(F.btn_cancel);
    });
    EXPECT_FALSE(SelectDialog->Execute());
}

// Without a database and with an unknown name, the lookup error is shown in a message box, caught
// here by the hook's log.
TEST_F(ObjSelect, AConnectionThatIsNotThereIsReported) {
    SelectDialog->SetDatabase(nullptr);
    SelectDialog->SetDbName("nosuch");
    WhileOpen Drive([](TCTLibF_Open& F) {
        EXPECT_EQ(F.lv_objects->Items()->Count(), 0);
        Click(F.btn_cancel);
    });
    EXPECT_FALSE(SelectDialog->Execute());
    ASSERT_FALSE(ui::MessageBoxLog().empty());
    EXPECT_NE(ui::MessageBoxLog()[0].Text.find("Could not find CTLibDatabase component named 'nosuch'"),
              std::string::npos);
}

} // namespace
