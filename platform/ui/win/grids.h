// ui/win/grids.h — the string grid: a custom control that draws its own cells,
// fixed rows and columns, lines, selection and scroll bars. Only the visible
// cells are drawn, into an off-screen bitmap, so large grids scroll smoothly.
#pragma once
#include <vector>

#include "ui/win/stdctrls.h"

namespace ui {

enum TGridOption { goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
                   goDrawFocusSelected, goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing,
                   goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking };
using TGridOptions = rtl::TSet<TGridOption, 16>;
enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = rtl::TSet<TGridDrawStateItem, 4>;

struct TGridCoord {
    int X = 0, Y = 0;
    bool operator==(const TGridCoord&) const = default;
};
// Left/Right are columns, Top/Bottom rows, inclusive.
struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

using TDrawCellEvent = std::function<void(rtl::TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(rtl::TObject* Sender, int ACol, int ARow, bool& CanSelect)>;

class TStringGrid : public TCustomControl {
public:
    explicit TStringGrid(rtl::TComponent* AOwner);
    ~TStringGrid() override;

    int ColCount() const { return FColCount; }
    void SetColCount(int Value);
    int RowCount() const { return FRowCount; }
    void SetRowCount(int Value);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int Value);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int Value);
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int Value);   // resets every column width
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int Value);  // resets every row height
    int ColWidths(int Index) const;
    void SetColWidths(int Index, int Value);
    int RowHeights(int Index) const;
    void SetRowHeights(int Index, int Value);
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int Value);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor Value);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value) { FDefaultDrawing = Value; }

    // Cells by column, row.
    std::string Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const std::string& Value);
    rtl::TObject* Objects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, rtl::TObject* Value);
    // Fills a whole row at once (faster than cell by cell for large fills).
    void SetRowCells(int ARow, const std::vector<std::string>& Values);
    // Between these the scroll bars and the whole-grid repaint wait for the
    // last EndUpdate (a grid grown row by row would otherwise redraw its
    // scroll bars at every row).
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

    int Col() const { return FCol; }
    void SetCol(int Value);
    int Row() const { return FRow; }
    void SetRow(int Value);
    // Moves the current cell (and selection), scrolling it into view.
    void FocusCell(int ACol, int ARow, bool MoveAnchor = true);
    TGridRect Selection() const;
    void SetSelection(TGridRect Value);
    int TopRow() const { return FTopRow; }
    void SetTopRow(int Value);
    int LeftCol() const { return FLeftCol; }
    void SetLeftCol(int Value);
    int VisibleRowCount();
    int VisibleColCount();

    TRect CellRect(int ACol, int ARow);
    void MouseToCell(int X, int Y, int& ACol, int& ARow);
    void InvalidateCell(int ACol, int ARow);
    void InvalidateRow(int ARow);

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    rtl::TNotifyEvent OnTopLeftChanged;

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Paint() override;
    virtual void DrawCell(int ACol, int ARow, const TRect& Rect, TGridDrawState State);
    virtual bool SelectCell(int ACol, int ARow);
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(rtl::Word& Key, TShiftState Shift) override;

private:
    void UpdateScrollBars();
    void ModelChanged();
    void Scroll(int Bar, int Code);
    int ColLeft(int ACol) const;   // x of a column's left edge in the window, -1 when hidden
    int RowTop(int ARow) const;
    int FixedWidth() const;
    int FixedHeight() const;
    int MaxTopRow();
    int MaxLeftCol();
    void ClampTopLeft();
    void TopLeftMoved(int OldTop, int OldLeft);
    int ColumnBorderAt(int X, int Y);   // column whose right edge is at X in the fixed rows, or -1

    int FColCount = 5, FRowCount = 5, FFixedCols = 1, FFixedRows = 1;
    int FDefaultColWidth = 64, FDefaultRowHeight = 24, FGridLineWidth = 1;
    TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    TScrollStyle FScrollBars = ssBoth;
    TColor FFixedColor = clBtnFace;
    bool FDefaultDrawing = true;
    std::vector<int> FColWidths, FRowHeights;
    bool FUniformRows = true;   // every row has the default height
    std::vector<std::vector<std::string>> FCells;            // [row][col], rows grown on demand
    std::vector<std::vector<rtl::TObject*>> FObjects;
    int FCol = 1, FRow = 1, FAnchorCol = 1, FAnchorRow = 1;
    int FTopRow = 1, FLeftCol = 1;
    int FSizingCol = -1, FSizingStart = 0, FSizingWidth = 0;
    bool FSelecting = false;
    int FUpdateCount = 0;
    bool FUpdatePending = false;   // a change waits for EndUpdate
    HBITMAP FBuffer = nullptr;
    int FBufferW = 0, FBufferH = 0;
};

} // namespace ui
