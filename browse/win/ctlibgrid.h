// browse/win/ctlibgrid.h — the result grid: a string grid that runs a script
// of SQL batches on a TCTLibDatabase and shows what the server returns, the
// way an interactive SQL window does. Its machinery is TCTLibGridEngine
// (browse/gridengine.h); this class gives it the string grid's cells.
#pragma once
#include <string>

#include "browse/gridengine.h"
#include "ui/win/grids.h"

namespace tarnix {

class TCTLibGrid : public ui::TStringGrid, public TCTLibGridEngine {
public:
    explicit TCTLibGrid(rtl::TComponent* AOwner);
    // Stops and joins a background run before anything of the grid goes.
    ~TCTLibGrid() override;

    // The string grid's own SQL-free members keep their names; the engine's
    // properties (SQL, Active, MaxRows, ...) are reached directly.
    using TCTLibGridEngine::Execute;

protected:
    void Loaded() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

    rtl::TComponent& GridComponent() override { return *this; }
    int SheetColCount() const override { return ColCount(); }
    void SetSheetColCount(int Value) override { SetColCount(Value); }
    int SheetRowCount() const override { return RowCount(); }
    void SetSheetRowCount(int Value) override { SetRowCount(Value); }
    int SheetFixedRows() const override { return FixedRows(); }
    void SetSheetFixedRows(int Value) override { SetFixedRows(Value); }
    std::string SheetCell(int C, int R) const override { return Cells(C, R); }
    void SetSheetCell(int C, int R, const std::string& Value) override { SetCells(C, R, Value); }
    int SheetColWidth(int C) const override { return ColWidths(C); }
    void SetSheetColWidth(int C, int Value) override { SetColWidths(C, Value); }
    void SheetBeginUpdate() override;
    void SheetEndUpdate() override { EndUpdate(); }
    void SheetRefresh() override;

private:
    unsigned FLastShown = 0;   // tick count of the last repaint a background run allowed
};

} // namespace tarnix
