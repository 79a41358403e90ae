// browse/win/ctlibgrid.cpp — the result grid over the string grid.
#include "browse/win/ctlibgrid.h"

#include "ui/win/winapi.h"

#include "rtl/typinfo.h"

namespace tarnix {

// The grid starts with two columns, one fixed header row and one data row. The engine later
// resizes it through SetSheetColCount, SetSheetRowCount and SetSheetFixedRows.
TCTLibGrid::TCTLibGrid(rtl::TComponent* AOwner) : ui::TStringGrid(AOwner) {
    SetDefaultRowHeight(20);
    SetRowCount(2);
    SetColCount(2);
    SetFixedRows(1);
    Font()->SetName("Courier");
    Font()->SetSize(9);
    SetOptions(ui::TGridOptions{ui::goFixedVertLine, ui::goFixedHorzLine, ui::goVertLine, ui::goHorzLine,
                                ui::goRangeSelect, ui::goDrawFocusSelected, ui::goColSizing, ui::goTabs,
                                ui::goThumbTracking});
}

// Shutdown has to run in this body. Once it returns, virtual calls no longer reach this class's
// Sheet overrides, and the string grid's cells are destroyed after it.
TCTLibGrid::~TCTLibGrid() { Shutdown(); }

// The string grid finishes its own loading first, so the engine's hook runs on a fully loaded
// grid.
void TCTLibGrid::Loaded() {
    ui::TStringGrid::Loaded();
    GridLoaded();
}

// Both bases get every notification, the grid's handler first and then the engine's.
void TCTLibGrid::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    ui::TStringGrid::Notification(AComponent, Operation);
    GridNotification(AComponent, Operation);
}

void TCTLibGrid::SheetBeginUpdate() {
    BeginUpdate();
    // Starting the clock here makes the first SheetRefresh of a run wait a full 100 ms before it
    // repaints.
    FLastShown = GetTickCount();
}

void TCTLibGrid::SheetRefresh() {
    // The rows a worker has written show ten times a second: scroll bars and
    // a whole repaint at every row would cost more than the rows themselves.
    const unsigned Now = GetTickCount();
    // Outside an update there is nothing held back to show. The unsigned subtraction stays right
    // when the tick count wraps: with FLastShown 4294967290 and Now 50, the difference is 56.
    if (!Updating() || Now - FLastShown < 100) return;
    // Ending and at once restarting the update lets the rows written so far paint. The grid then
    // stays in update mode, so the later SheetEndUpdate still has a BeginUpdate to balance.
    EndUpdate();
    BeginUpdate();
    FLastShown = Now;
}

namespace {

using G = TCTLibGrid;
// The constant is built at static initialisation and lists the published events by name. Each
// property entry pairs its name with the engine's getter and setter, and the Set entries also give
// the names of their elements and their set type.
const auto PublishedGrid = rtl::TPublished<G, ui::TStringGrid>("TCTLibGrid")
    .Event("OnThreadTerminate").Event("OnDbError").Event("AfterDbError").Event("OnDbMessage")
    .Event("AfterDbMessage").Event("OnMaxRows").Event("OnComputeRow").Event("OnResultRow").Event("OnHeader")
    .Event("BeforeExec").Event("AfterExec").Event("OnReturnStatus").Event("OnReturnParams")
    .Event("AfterCommand").Event("BeforeCommand")
    .Bool("Active", &G::Active, &G::SetActive)
    .Str("About", &G::About, &G::SetAbout)
    .Set("MsgDialogs", &G::MsgDialogs, &G::SetMsgDialogs, {"mdEnhMsg", "mdEnhErr"}, "TMsgDialogs")
    .Set("ShowDbMessages", &G::ShowDbMessages, &G::SetShowDbMessages, {"smDbMsg", "smDbErr"}, "TShowDbMessages")
    .Bool("TrimResults", &G::TrimResults, &G::SetTrimResults)
    .Bool("Monitor", &G::Monitor, &G::SetMonitor)
    .Bool("PellamDtFmt", &G::PellamDtFmt, &G::SetPellamDtFmt)
    .Str("SQL", &G::SQL, &G::SetSQL)
    .Bool("AbortOnNegStatus", &G::AbortOnNegStatus, &G::SetAbortOnNegStatus)
    .Bool("AutoConnect", &G::AutoConnect, &G::SetAutoConnect)
    .Str("DbName", &G::DbName, &G::SetDbName)
    .Int("CurFetchRows", &G::CurFetchRows, &G::SetCurFetchRows)
    .Int("MaxRows", &G::MaxRows, &G::SetMaxRows)
    .Bool("SelectOnly", &G::SelectOnly, &G::SetSelectOnly)
    .Bool("DisConnectAtEnd", &G::DisConnectAtEnd, &G::SetDisConnectAtEnd)
    .Str("CodeTerminator", &G::CodeTerminator, &G::SetCodeTerminator)
    .Bool("UseNULLString", &G::UseNULLString, &G::SetUseNULLString)
    .Str("NULLString", &G::NULLString, &G::SetNULLString)
    .Bool("ShowComputes", &G::ShowComputes, &G::SetShowComputes)
    .Bool("ShowReturnStatus", &G::ShowReturnStatus, &G::SetShowReturnStatus)
    .Bool("ShowLineNum", &G::ShowLineNum, &G::SetShowLineNum)
    .Bool("ShowHeader", &G::ShowHeader, &G::SetShowHeader)
    .Bool("ShowHeaderOnNoRows", &G::ShowHeaderOnNoRows, &G::SetShowHeaderOnNoRows)
    .Bool("ShowRowCount", &G::ShowRowCount, &G::SetShowRowCount)
    .Str("CompleteMsg", &G::CompleteMsg, &G::SetCompleteMsg)
    .Bool("ShowCompleteMsg", &G::ShowCompleteMsg, &G::SetShowCompleteMsg)
    .Bool("Background", &G::Background, &G::SetBackground)
    .Bool("KeepHeader", &G::KeepHeader, &G::SetKeepHeader)
    .Bool("UseExecCursor", &G::UseExecCursor, &G::SetUseExecCursor)
    .Int("ExecCursor", &G::ExecCursor, &G::SetExecCursor)
    .Bool("AutoDb", &G::AutoDb, &G::SetAutoDb)
    .Bool("UseDbParams", &G::UseDbParams, &G::SetUseDbParams)
    .Bool("RaiseOnError", &G::RaiseOnError, &G::SetRaiseOnError);

} // namespace

} // namespace tarnix
