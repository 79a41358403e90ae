// ui/win/grids.cpp — the string grid.
#include "rtl/typinfo.h"
#include "ui/win/grids.h"

#include <algorithm>

#include "rtl/sysutils.h"

namespace ui {

namespace {
// Every indexed accessor funnels its range failures here, so callers see one EInvalidOperation
// type for a bad column or row.
[[noreturn]] void GridError() { throw rtl::EInvalidOperation("Grid index out of range"); }
} // namespace

// The width and height vectors are sized to the starting column and row counts at once, so
// geometry code can index any valid column or row. The cell and object tables start empty and grow
// only when written.
TStringGrid::TStringGrid(rtl::TComponent* AOwner) : TCustomControl(AOwner) {
    FWidth = 320;
    FHeight = 120;
    FTabStop = true;
    FColor = clWindow;
    FBrush.SetColor(clWindow);
    FControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents};
    FColWidths.assign(static_cast<std::size_t>(FColCount), FDefaultColWidth);
    FRowHeights.assign(static_cast<std::size_t>(FRowCount), FDefaultRowHeight);
}

// The window is destroyed before the off-screen bitmap is deleted, so the bitmap is no longer
// needed by anything the handle still does.
TStringGrid::~TStringGrid() {
    DestroyHandle();
    if (FBuffer) DeleteObject(FBuffer);
}

void TStringGrid::CreateParams(TCreateParams& P) {
    TCustomControl::CreateParams(P);
    P.ExStyle |= WS_EX_CLIENTEDGE;
    // Scroll bars are window-creation styles, so they are chosen here from FScrollBars. Changing
    // them later needs a new window.
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) P.Style |= WS_VSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) P.Style |= WS_HSCROLL;
    // Clearing the class redraw styles means a resize does not repaint the whole window by itself.
    // The WM_SIZE case in WndProc clamps the view and invalidates.
    P.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TStringGrid::CreateWnd() {
    TCustomControl::CreateWnd();
    // Scroll bar ranges depend on the client size, which exists only once the window does, so they
    // are set after the base creates it.
    UpdateScrollBars();
}

// ---- Model -------------------------------------------------------------------------------------------------
void TStringGrid::ModelChanged() {
    // The current cell is kept inside the scrollable area, columns FFixedCols to FColCount-1. The
    // min/max bounds keep lo <= hi as std::clamp needs. With 1 column and 0 fixed columns, the
    // range is [0,0].
    FCol = std::clamp(FCol, std::min(FFixedCols, FColCount - 1), std::max(FColCount - 1, 0));
    FRow = std::clamp(FRow, std::min(FFixedRows, FRowCount - 1), std::max(FRowCount - 1, 0));
    FAnchorCol = std::clamp(FAnchorCol, 0, std::max(FColCount - 1, 0));
    FAnchorRow = std::clamp(FAnchorRow, 0, std::max(FRowCount - 1, 0));
    // The view's first scrolled row and column may never point into the fixed area. ClampTopLeft
    // then bounds them from above, but only when a window exists.
    FTopRow = std::max(FTopRow, FFixedRows);
    FLeftCol = std::max(FLeftCol, FFixedCols);
    ClampTopLeft();
    // Inside BeginUpdate/EndUpdate, repaint work is only recorded. EndUpdate does it once when the
    // count returns to zero.
    if (FUpdateCount > 0) {
        FUpdatePending = true;
        return;
    }
    UpdateScrollBars();
    Invalidate();
}

void TStringGrid::EndUpdate() {
    // Extra EndUpdate calls with no update open are ignored. Repainting happens only on the
    // outermost EndUpdate, and only if some change was recorded meanwhile.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount > 0 || !FUpdatePending) return;
    FUpdatePending = false;
    UpdateScrollBars();
    Invalidate();
}

void TStringGrid::SetColCount(int Value) {
    Value = std::max(Value, 1);
    if (Value == FColCount) return;
    FColCount = Value;
    // New columns get the default width. Cell rows are only shortened, never lengthened; short
    // rows read as empty strings in Cells.
    FColWidths.resize(static_cast<std::size_t>(Value), FDefaultColWidth);
    for (auto& R : FCells)
        if (static_cast<int>(R.size()) > Value) R.resize(static_cast<std::size_t>(Value));
    // At least one scrollable column must remain, so shrinking to Value columns lowers the fixed
    // count to Value-1. For example, 1 column leaves 0 fixed columns.
    if (FFixedCols >= Value) FFixedCols = Value - 1;
    ModelChanged();
}

void TStringGrid::SetRowCount(int Value) {
    Value = std::max(Value, 1);
    if (Value == FRowCount) return;
    FRowCount = Value;
    FRowHeights.resize(static_cast<std::size_t>(Value), FDefaultRowHeight);
    // Rows of cells and objects past the new count are discarded. Rows below the count that were
    // never written stay absent and read as empty or null.
    if (static_cast<int>(FCells.size()) > Value) FCells.resize(static_cast<std::size_t>(Value));
    if (static_cast<int>(FObjects.size()) > Value) FObjects.resize(static_cast<std::size_t>(Value));
    if (FFixedRows >= Value) FFixedRows = Value - 1;
    ModelChanged();
}

void TStringGrid::SetFixedCols(int Value) {
    // The fixed count must leave one scrollable column, so it must lie in 0..ColCount-1. Raising
    // it pushes the view and the current column out of the fixed area before ModelChanged clamps
    // the rest.
    if (Value < 0 || Value >= FColCount) throw rtl::EInvalidOperation("Fixed column count must be less than column count");
    FFixedCols = Value;
    FLeftCol = std::max(FLeftCol, Value);
    FCol = std::max(FCol, Value);
    ModelChanged();
}

void TStringGrid::SetFixedRows(int Value) {
    if (Value < 0 || Value >= FRowCount) throw rtl::EInvalidOperation("Fixed row count must be less than row count");
    FFixedRows = Value;
    FTopRow = std::max(FTopRow, Value);
    FRow = std::max(FRow, Value);
    ModelChanged();
}

void TStringGrid::SetDefaultColWidth(int Value) {
    FDefaultColWidth = Value;
    // All per-column widths are overwritten, including ones set with SetColWidths.
    FColWidths.assign(static_cast<std::size_t>(FColCount), Value);
    ModelChanged();
}

void TStringGrid::SetDefaultRowHeight(int Value) {
    FDefaultRowHeight = Value;
    FRowHeights.assign(static_cast<std::size_t>(FRowCount), Value);
    // All rows now share one height again, which lets RowTop, MaxTopRow and InvalidateCell use
    // arithmetic instead of walking the rows.
    FUniformRows = true;
    ModelChanged();
}

int TStringGrid::ColWidths(int Index) const {
    if (Index < 0 || Index >= FColCount) GridError();
    return FColWidths[static_cast<std::size_t>(Index)];
}

void TStringGrid::SetColWidths(int Index, int Value) {
    if (Index < 0 || Index >= FColCount) GridError();
    // Negative widths are stored as 0. A zero-width column is skipped by InvalidateCell's width
    // test.
    FColWidths[static_cast<std::size_t>(Index)] = std::max(Value, 0);
    ModelChanged();
}

int TStringGrid::RowHeights(int Index) const {
    if (Index < 0 || Index >= FRowCount) GridError();
    return FRowHeights[static_cast<std::size_t>(Index)];
}

void TStringGrid::SetRowHeights(int Index, int Value) {
    if (Index < 0 || Index >= FRowCount) GridError();
    FRowHeights[static_cast<std::size_t>(Index)] = std::max(Value, 0);
    // The test uses the value before clamping. Once turned off, the uniform-row shortcut comes
    // back only through SetDefaultRowHeight, even if every row is later set back to the default.
    if (Value != FDefaultRowHeight) FUniformRows = false;
    ModelChanged();
}

// The grid line width enters every position sum, so it needs the full model refresh. Options and
// fixed colour only change how cells look and just repaint.
void TStringGrid::SetGridLineWidth(int Value) { FGridLineWidth = std::max(Value, 0); ModelChanged(); }
void TStringGrid::SetOptions(TGridOptions Value) { FOptions = Value; Invalidate(); }
void TStringGrid::SetFixedColor(TColor Value) { FFixedColor = Value; Invalidate(); }

void TStringGrid::SetScrollBars(TScrollStyle Value) {
    if (FScrollBars == Value) return;
    FScrollBars = Value;
    // Scroll bars are fixed at window creation (see CreateParams), so the window is rebuilt to
    // apply the new choice.
    RecreateWnd();
}

std::string TStringGrid::Cells(int ACol, int ARow) const {
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) GridError();
    // The storage is sparse. A row never written, or a column past a short row's end, reads as an
    // empty string. Indices still have to be inside the grid.
    if (ARow >= static_cast<int>(FCells.size())) return "";
    auto& R = FCells[static_cast<std::size_t>(ARow)];
    return ACol < static_cast<int>(R.size()) ? R[static_cast<std::size_t>(ACol)] : std::string();
}

void TStringGrid::SetCells(int ACol, int ARow, const std::string& Value) {
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) GridError();
    // Writing a cell grows the table to this row and pads the row to the full column count, so
    // later reads of any column in it are direct.
    if (ARow >= static_cast<int>(FCells.size())) FCells.resize(static_cast<std::size_t>(ARow) + 1);
    auto& R = FCells[static_cast<std::size_t>(ARow)];
    if (ACol >= static_cast<int>(R.size())) R.resize(static_cast<std::size_t>(FColCount));
    R[static_cast<std::size_t>(ACol)] = Value;
    InvalidateCell(ACol, ARow);
}

void TStringGrid::SetRowCells(int ARow, const std::vector<std::string>& Values) {
    if (ARow < 0 || ARow >= FRowCount) GridError();
    if (ARow >= static_cast<int>(FCells.size())) FCells.resize(static_cast<std::size_t>(ARow) + 1);
    auto& R = FCells[static_cast<std::size_t>(ARow)];
    // At most FColCount values are copied and the row is then padded with empty strings. With 3
    // columns, 5 values keep the first 3 and 2 values leave column 2 empty.
    R.assign(Values.begin(), Values.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(Values.size()), FColCount));
    R.resize(static_cast<std::size_t>(FColCount));
    InvalidateRow(ARow);
}

rtl::TObject* TStringGrid::Objects(int ACol, int ARow) const {
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) GridError();
    // Objects use the same sparse layout as the strings: cells never set read as null.
    if (ARow >= static_cast<int>(FObjects.size())) return nullptr;
    auto& R = FObjects[static_cast<std::size_t>(ARow)];
    return ACol < static_cast<int>(R.size()) ? R[static_cast<std::size_t>(ACol)] : nullptr;
}

void TStringGrid::SetObjects(int ACol, int ARow, rtl::TObject* Value) {
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) GridError();
    if (ARow >= static_cast<int>(FObjects.size())) FObjects.resize(static_cast<std::size_t>(ARow) + 1);
    auto& R = FObjects[static_cast<std::size_t>(ARow)];
    if (ACol >= static_cast<int>(R.size())) R.resize(static_cast<std::size_t>(FColCount), nullptr);
    // Only the pointer is stored, and no repaint is requested.
    R[static_cast<std::size_t>(ACol)] = Value;
}

// ---- Geometry ------------------------------------------------------------------------------------------------
int TStringGrid::FixedWidth() const {
    // Each fixed column counts its width plus one grid line. Two fixed columns 64 wide with
    // 1-pixel lines give 130.
    int W = 0;
    for (int C = 0; C < FFixedCols; ++C) W += FColWidths[static_cast<std::size_t>(C)] + FGridLineWidth;
    return W;
}

int TStringGrid::FixedHeight() const {
    int H = 0;
    for (int R = 0; R < FFixedRows; ++R) H += FRowHeights[static_cast<std::size_t>(R)] + FGridLineWidth;
    return H;
}

int TStringGrid::ColLeft(int ACol) const {
    int X = 0;
    // Fixed columns are measured from the left edge and are never scrolled.
    if (ACol < FFixedCols) {
        for (int C = 0; C < ACol; ++C) X += FColWidths[static_cast<std::size_t>(C)] + FGridLineWidth;
        return X;
    }
    // -1 marks a column scrolled off to the left. Columns after FLeftCol start where the fixed
    // area ends.
    if (ACol < FLeftCol) return -1;
    X = FixedWidth();
    for (int C = FLeftCol; C < ACol; ++C) {
        X += FColWidths[static_cast<std::size_t>(C)] + FGridLineWidth;
        // The walk stops at 32000 pixels and reports -1, so far-off columns are treated as
        // off-screen and never give huge coordinates.
        if (X > 32000) return -1;
    }
    return X;
}

int TStringGrid::RowTop(int ARow) const {
    if (ARow < FFixedRows) {
        int Y = 0;
        for (int R = 0; R < ARow; ++R) Y += FRowHeights[static_cast<std::size_t>(R)] + FGridLineWidth;
        return Y;
    }
    if (ARow < FTopRow) return -1;
    if (FUniformRows) {
        // The product is computed in 64 bits so a large row count cannot overflow. With fixed
        // height 25, top row 10 and 24-pixel rows plus 1-pixel lines, row 14 starts at 25 + 4*25 =
        // 125.
        long long Y = FixedHeight() + static_cast<long long>(ARow - FTopRow) * (FDefaultRowHeight + FGridLineWidth);
        return Y > 32000 ? -1 : static_cast<int>(Y);
    }
    int Y = FixedHeight();
    for (int R = FTopRow; R < ARow; ++R) {
        Y += FRowHeights[static_cast<std::size_t>(R)] + FGridLineWidth;
        if (Y > 32000) return -1;
    }
    return Y;
}

TRect TStringGrid::CellRect(int ACol, int ARow) {
    // An empty rect means the cell is outside the grid or not on screen, since ColLeft or RowTop
    // gave -1.
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) return {};
    int X = ColLeft(ACol), Y = RowTop(ARow);
    if (X < 0 || Y < 0) return {};
    return {X, Y, X + FColWidths[static_cast<std::size_t>(ACol)], Y + FRowHeights[static_cast<std::size_t>(ARow)]};
}

void TStringGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) {
    ACol = ARow = -1;
    TRect Client = ClientRect();
    // The fixed columns are walked first, then the walk jumps to FLeftCol, mirroring the painted
    // layout. Each step includes the grid line, so a click on a line counts as the cell to its
    // left. Misses leave -1.
    for (int C = 0, Px = 0; C < FColCount && Px < Client.Right; ++C) {
        if (C == FFixedCols) C = std::max(C, FLeftCol);
        if (C >= FColCount) break;
        int W = FColWidths[static_cast<std::size_t>(C)] + FGridLineWidth;
        if (X >= Px && X < Px + W) { ACol = C; break; }
        Px += W;
    }
    for (int R = 0, Py = 0; R < FRowCount && Py < Client.Bottom; ++R) {
        if (R == FFixedRows) R = std::max(R, FTopRow);
        if (R >= FRowCount) break;
        int H = FRowHeights[static_cast<std::size_t>(R)] + FGridLineWidth;
        if (Y >= Py && Y < Py + H) { ARow = R; break; }
        Py += H;
    }
}

int TStringGrid::VisibleRowCount() {
    // Only rows that fit completely are counted. With 75 free pixels and 25 per row this gives 3;
    // a fourth row needing 1 more pixel is not counted.
    int Avail = ClientRect().Height() - FixedHeight(), N = 0;
    for (int R = FTopRow; R < FRowCount; ++R) {
        Avail -= FRowHeights[static_cast<std::size_t>(R)] + FGridLineWidth;
        if (Avail < 0) break;
        ++N;
    }
    return N;
}

int TStringGrid::VisibleColCount() {
    int Avail = ClientRect().Width() - FixedWidth(), N = 0;
    for (int C = FLeftCol; C < FColCount; ++C) {
        Avail -= FColWidths[static_cast<std::size_t>(C)] + FGridLineWidth;
        if (Avail < 0) break;
        ++N;
    }
    return N;
}

int TStringGrid::MaxTopRow() {
    int Avail = ClientRect().Height() - FixedHeight();
    int R = FRowCount - 1;
    if (FUniformRows) {
        // With uniform rows, the last top row is the row count minus the rows that fit, but never
        // inside the fixed area. 100 rows with 3 fitting gives 97.
        int Fit = std::max(1, Avail / (FDefaultRowHeight + FGridLineWidth));
        return std::max(FFixedRows, FRowCount - Fit);
    }
    // Otherwise the walk goes back from the last row while the row above it also still fits,
    // giving the highest top row whose page ends at the grid's last row.
    while (R > FFixedRows) {
        Avail -= FRowHeights[static_cast<std::size_t>(R)] + FGridLineWidth;
        if (Avail - FRowHeights[static_cast<std::size_t>(R - 1)] - FGridLineWidth < 0) break;
        --R;
    }
    return std::max(FFixedRows, R);
}

int TStringGrid::MaxLeftCol() {
    int Avail = ClientRect().Width() - FixedWidth();
    int C = FColCount - 1;
    while (C > FFixedCols) {
        Avail -= FColWidths[static_cast<std::size_t>(C)] + FGridLineWidth;
        if (Avail - FColWidths[static_cast<std::size_t>(C - 1)] - FGridLineWidth < 0) break;
        --C;
    }
    return std::max(FFixedCols, C);
}

void TStringGrid::ClampTopLeft() {
    // The limits depend on the client size, so without a window the view is left as is.
    if (!FHandle) return;
    FTopRow = std::clamp(FTopRow, FFixedRows, std::max(FFixedRows, MaxTopRow()));
    FLeftCol = std::clamp(FLeftCol, FFixedCols, std::max(FFixedCols, MaxLeftCol()));
}

void TStringGrid::InvalidateCell(int ACol, int ARow) {
    if (!FHandle) return;
    // Cells below or right of the window cost nothing (large fills).
    RECT Client;
    GetClientRect(FHandle, &Client);
    if (ARow >= FFixedRows && FUniformRows &&
        static_cast<long long>(ARow - FTopRow) * (FDefaultRowHeight + FGridLineWidth) > Client.bottom)
        return;
    // Cells left of the view or above it give an empty rect, which the width test below rejects.
    TRect R = CellRect(ACol, ARow);
    if (R.Top > Client.bottom || R.Left > Client.right) return;
    if (R.Width() <= 0) return;
    // The rectangle is widened by one grid line on the right and bottom so the cell's lines are
    // repainted too. FALSE skips erasing, since Paint fills everything itself.
    RECT WR{R.Left, R.Top, R.Right + FGridLineWidth, R.Bottom + FGridLineWidth};
    InvalidateRect(FHandle, &WR, FALSE);
}

void TStringGrid::InvalidateRow(int ARow) {
    if (!FHandle) return;
    int Y = RowTop(ARow);
    if (Y < 0) return;
    // The whole client width is invalidated, covering the fixed columns and every visible column
    // of the row in one rectangle.
    RECT WR{0, Y, ClientRect().Right, Y + FRowHeights[static_cast<std::size_t>(ARow)] + FGridLineWidth};
    InvalidateRect(FHandle, &WR, FALSE);
}

void TStringGrid::UpdateScrollBars() {
    if (!FHandle) return;
    SCROLLINFO SI{};
    SI.cbSize = sizeof SI;
    // SIF_DISABLENOSCROLL keeps a bar shown but disabled when everything fits, instead of hiding
    // it. The range runs from the first scrollable row or column to the last, with one page equal
    // to the fully visible count.
    SI.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
        SI.nMin = FFixedRows;
        SI.nMax = FRowCount - 1;
        SI.nPage = static_cast<UINT>(std::max(1, VisibleRowCount()));
        SI.nPos = FTopRow;
        SetScrollInfo(FHandle, SB_VERT, &SI, TRUE);
    }
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
        SI.nMin = FFixedCols;
        SI.nMax = FColCount - 1;
        SI.nPage = static_cast<UINT>(std::max(1, VisibleColCount()));
        SI.nPos = FLeftCol;
        SetScrollInfo(FHandle, SB_HORZ, &SI, TRUE);
    }
}

void TStringGrid::TopLeftMoved(int OldTop, int OldLeft) {
    // Nothing happens, including the event, unless the view really moved. OnTopLeftChanged
    // therefore fires only on actual scrolling.
    if (OldTop == FTopRow && OldLeft == FLeftCol) return;
    UpdateScrollBars();
    Invalidate();
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TStringGrid::SetTopRow(int Value) {
    int OldTop = FTopRow, OldLeft = FLeftCol;
    FTopRow = Value;
    FTopRow = std::max(FTopRow, FFixedRows);
    // With a window, the top row is capped so the last page stays full. Without one, the client
    // size is unknown, so the cap is the last row.
    if (FHandle) FTopRow = std::min(FTopRow, MaxTopRow());
    else FTopRow = std::min(FTopRow, FRowCount - 1);
    TopLeftMoved(OldTop, OldLeft);
}

void TStringGrid::SetLeftCol(int Value) {
    int OldTop = FTopRow, OldLeft = FLeftCol;
    FLeftCol = std::max(Value, FFixedCols);
    if (FHandle) FLeftCol = std::min(FLeftCol, MaxLeftCol());
    else FLeftCol = std::min(FLeftCol, FColCount - 1);
    TopLeftMoved(OldTop, OldLeft);
}

// ---- Current cell and selection -----------------------------------------------------------------------------------
bool TStringGrid::SelectCell(int ACol, int ARow) {
    bool Can = true;
    // OnSelectCell may veto the move by clearing Can. With no handler, every cell is accepted.
    if (OnSelectCell) OnSelectCell(this, ACol, ARow, Can);
    return Can;
}

void TStringGrid::FocusCell(int ACol, int ARow, bool MoveAnchor) {
    ACol = std::clamp(ACol, FFixedCols, FColCount - 1);
    ARow = std::clamp(ARow, FFixedRows, FRowCount - 1);
    // The veto is only asked when the current cell actually changes. Refocusing the same cell, for
    // example to move the anchor, always goes through.
    if ((ACol != FCol || ARow != FRow) && !SelectCell(ACol, ARow)) return;
    FCol = ACol;
    FRow = ARow;
    // Without goRangeSelect the anchor always follows, so the selection stays a single cell
    // whatever MoveAnchor says.
    if (MoveAnchor || !FOptions.Contains(goRangeSelect)) {
        FAnchorCol = ACol;
        FAnchorRow = ARow;
    }
    // Scroll the cell into view.
    if (FHandle) {
        int OldTop = FTopRow, OldLeft = FLeftCol;
        if (ARow < FTopRow) FTopRow = ARow;
        else {
            int Vis = std::max(1, VisibleRowCount());
            // A row below the last fully visible one becomes the bottom row of the page. With 3
            // visible rows, moving to row 20 sets the top row to 18, capped by MaxTopRow.
            if (ARow >= FTopRow + Vis) FTopRow = std::min(ARow - Vis + 1, MaxTopRow());
        }
        if (ACol < FLeftCol) FLeftCol = ACol;
        else {
            while (FLeftCol < ACol && ColLeft(ACol) + FColWidths[static_cast<std::size_t>(ACol)] > ClientRect().Width()) ++FLeftCol;
        }
        // If the view did not scroll, a plain Invalidate still repaints the old and new current
        // cell and the selection.
        if (OldTop != FTopRow || OldLeft != FLeftCol) TopLeftMoved(OldTop, OldLeft);
        else Invalidate();
    }
}

void TStringGrid::SetCol(int Value) { FocusCell(Value, FRow); }
void TStringGrid::SetRow(int Value) { FocusCell(FCol, Value); }

TGridRect TStringGrid::Selection() const {
    // The selection is the box spanned by the anchor and the current cell in any direction. Row
    // select widens it to every scrollable column.
    TGridRect R{std::min(FCol, FAnchorCol), std::min(FRow, FAnchorRow), std::max(FCol, FAnchorCol), std::max(FRow, FAnchorRow)};
    if (FOptions.Contains(goRowSelect)) {
        R.Left = FFixedCols;
        R.Right = FColCount - 1;
    }
    return R;
}

void TStringGrid::SetSelection(TGridRect Value) {
    FAnchorCol = Value.Left;
    FAnchorRow = Value.Top;
    // FocusCell moves the anchor onto the current cell when goRangeSelect is off. The anchor is
    // therefore set again afterwards so the requested rectangle holds either way, even if
    // OnSelectCell vetoed the move.
    FocusCell(Value.Right, Value.Bottom, false);
    FAnchorCol = Value.Left;
    FAnchorRow = Value.Top;
    Invalidate();
}

// ---- Painting -----------------------------------------------------------------------------------------------------
void TStringGrid::DrawCell(int ACol, int ARow, const TRect& Rect, TGridDrawState State) {
    if (OnDrawCell) {
        // With a handler and default drawing, the standard background and text are drawn first and
        // the handler paints over them. Without default drawing, the handler draws everything.
        if (FDefaultDrawing) {
            FCanvas->FillRect(Rect);
            FCanvas->TextRect(Rect, Rect.Left + 2, Rect.Top + 2, Cells(ACol, ARow));
        }
        OnDrawCell(this, ACol, ARow, Rect, State);
        return;
    }
    // Text is inset 2 pixels from the cell's top-left and clipped to the cell.
    FCanvas->TextRect(Rect, Rect.Left + 2, Rect.Top + 2, Cells(ACol, ARow));
}

void TStringGrid::Paint() {
    TRect Client = ClientRect();
    if (Client.Width() <= 0 || Client.Height() <= 0) return;
    HDC Target = FCanvas->Handle();
    // Draw off-screen, then copy: no flicker while scrolling.
    if (!FBuffer || FBufferW < Client.Width() || FBufferH < Client.Height()) {
        if (FBuffer) DeleteObject(FBuffer);
        FBufferW = Client.Width();
        FBufferH = Client.Height();
        FBuffer = CreateCompatibleBitmap(Target, FBufferW, FBufferH);
    }
    HDC Mem = CreateCompatibleDC(Target);
    HGDIOBJ Old = SelectObject(Mem, FBuffer);
    RECT Clip;
    // Only the dirty clip box is redrawn and copied back. Cells wholly outside it are skipped in
    // DrawOne.
    GetClipBox(Target, &Clip);
    // The canvas is pointed at the memory DC so every canvas call below draws into the buffer. It
    // is pointed back at the window DC at the end.
    FCanvas->SetHandle(Mem);
    FCanvas->Font()->Assign(&FFont);
    FCanvas->Brush()->SetColor(FColor);
    FCanvas->FillRect(Client);
    TGridRect Sel = Selection();
    bool Focused = this->Focused();
    auto DrawOne = [&](int C, int R, int X, int Y) {
        int W = FColWidths[static_cast<std::size_t>(C)], H = FRowHeights[static_cast<std::size_t>(R)];
        TRect CR{X, Y, X + W, Y + H};
        if (CR.Right < Clip.left || CR.Left > Clip.right || CR.Bottom < Clip.top || CR.Top > Clip.bottom) return;
        bool Fixed = C < FFixedCols || R < FFixedRows;
        TGridDrawState State;
        if (Fixed) State += gdFixed;
        bool InSel = !Fixed && C >= Sel.Left && C <= Sel.Right && R >= Sel.Top && R <= Sel.Bottom;
        bool IsCurrent = C == FCol && R == FRow;
        if (InSel) State += gdSelected;
        if (IsCurrent && Focused) State += gdFocused;
        // The current cell is not filled with the highlight colour unless goDrawFocusSelected or
        // goRowSelect asks for it. It still gets the focus rectangle when the grid has focus.
        bool Highlight = InSel && (!IsCurrent || FOptions.Contains(goDrawFocusSelected) || FOptions.Contains(goRowSelect));
        FCanvas->Brush()->SetStyle(bsSolid);
        FCanvas->Brush()->SetColor(Fixed ? FFixedColor : Highlight ? clHighlight : FColor);
        FCanvas->Font()->SetColor(Highlight ? clHighlightText : FFont.Color());
        DrawCell(C, R, CR, State);
        if (Fixed && FOptions.Contains(goFixedVertLine) && FOptions.Contains(goFixedHorzLine)) {
            RECT E{CR.Left, CR.Top, CR.Right, CR.Bottom};
            DrawEdge(Mem, &E, BDR_RAISEDINNER, BF_RECT);
        }
        if (IsCurrent && Focused && !FOptions.Contains(goRowSelect)) FCanvas->DrawFocusRect(CR);
    };
    // Right edges of the visible columns and bottom edges of the visible rows,
    // for the lines drawn after the cells (a few long lines, not one per cell).
    std::vector<std::pair<int, bool>> ColEdges, RowEdges;   // position, fixed
    auto Rows = [&](auto&& Body) {
        int Y = 0;
        for (int R = 0; R < FRowCount && Y < Client.Bottom; ++R) {
            // After the fixed rows, the walk jumps to the first scrolled row, exactly as
            // MouseToCell and RowTop measure.
            if (R == FFixedRows) R = FTopRow;
            if (R >= FRowCount) break;
            Body(R, Y);
            Y += FRowHeights[static_cast<std::size_t>(R)] + FGridLineWidth;
        }
    };
    Rows([&](int R, int Y) {
        int X = 0;
        // Column edges are collected only on the first painted row, since every row shares the
        // same column positions.
        bool FirstRow = RowEdges.empty();
        for (int C = 0; C < FColCount && X < Client.Right; ++C) {
            if (C == FFixedCols) C = FLeftCol;
            if (C >= FColCount) break;
            DrawOne(C, R, X, Y);
            X += FColWidths[static_cast<std::size_t>(C)] + FGridLineWidth;
            // The edge stored is the column's right side, just before its grid line.
            if (FirstRow) ColEdges.emplace_back(X - FGridLineWidth, C < FFixedCols);
        }
        Y += FRowHeights[static_cast<std::size_t>(R)];
        RowEdges.emplace_back(Y, R < FFixedRows);
    });
    if (FGridLineWidth > 0 && !ColEdges.empty() && !RowEdges.empty()) {
        // Lines run only as far as the last visible column and row, including that final line.
        int Right = ColEdges.back().first + FGridLineWidth, Bottom = RowEdges.back().first + FGridLineWidth;
        int FixedRight = FixedWidth(), FixedBottom = FixedHeight();
        FCanvas->Brush()->SetStyle(bsSolid);
        // Normal lines first, the fixed area's over them.
        FCanvas->Brush()->SetColor(clSilver);
        for (auto& [X, Fixed] : ColEdges)
            if (!Fixed && FOptions.Contains(goVertLine)) FCanvas->FillRect({X, FixedBottom, X + FGridLineWidth, Bottom});
        for (auto& [Y, Fixed] : RowEdges)
            if (!Fixed && FOptions.Contains(goHorzLine)) FCanvas->FillRect({FixedRight, Y, Right, Y + FGridLineWidth});
        FCanvas->Brush()->SetColor(clBlack);
        for (auto& [X, Fixed] : ColEdges)
            if (FOptions.Contains(goFixedVertLine)) FCanvas->FillRect({X, 0, X + FGridLineWidth, Fixed ? Bottom : FixedBottom});
        for (auto& [Y, Fixed] : RowEdges)
            if (FOptions.Contains(goFixedHorzLine)) FCanvas->FillRect({0, Y, Fixed ? Right : FixedRight, Y + FGridLineWidth});
    }
    FCanvas->SetHandle(nullptr);
    // Only the clip box is copied from the buffer. Buffer and window share coordinates, so source
    // and target offsets are the same.
    BitBlt(Target, Clip.left, Clip.top, Clip.right - Clip.left, Clip.bottom - Clip.top, Mem, Clip.left, Clip.top, SRCCOPY);
    SelectObject(Mem, Old);
    DeleteDC(Mem);
    FCanvas->SetHandle(Target);
}

// ---- Input ------------------------------------------------------------------------------------------------------------
int TStringGrid::ColumnBorderAt(int X, int Y) {
    // Column sizing is only offered in the fixed rows at the top, and only with goColSizing.
    if (!FOptions.Contains(goColSizing) || Y >= FixedHeight()) return -1;
    int Px = 0;
    for (int C = 0; C < FColCount; ++C) {
        if (C == FFixedCols) C = FLeftCol;
        if (C >= FColCount) break;
        Px += FColWidths[static_cast<std::size_t>(C)];
        // A hit is anything within 3 pixels of a column's right edge. For column 0 at 64 pixels, X
        // from 61 to 67 returns 0. The scan ends once it passes the pointer.
        if (std::abs(X - Px) <= 3) return C;
        Px += FGridLineWidth;
        if (Px > X + 4) break;
    }
    return -1;
}

void TStringGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (CanFocus() && !Focused()) SetFocus();
    if (Button == mbLeft) {
        int Border = ColumnBorderAt(X, Y);
        // A column border takes precedence over selecting. The mouse is captured so dragging keeps
        // resizing even outside the window.
        if (Border >= 0) {
            FSizingCol = Border;
            FSizingStart = X;
            FSizingWidth = FColWidths[static_cast<std::size_t>(Border)];
            SetCapture(FHandle);
        } else {
            int C, R;
            MouseToCell(X, Y, C, R);
            // Clicks on fixed cells do not select. Shift-click with range select keeps the anchor
            // and extends the selection.
            if (C >= FFixedCols && R >= FFixedRows) {
                FocusCell(C, R, !(Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect)));
                FSelecting = true;
                SetCapture(FHandle);
            }
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TStringGrid::MouseMove(TShiftState Shift, int X, int Y) {
    if (FSizingCol >= 0) {
        // The new width is the starting width plus the drag distance, at least 1. From 64 pixels,
        // a start at X=64 and a move to X=80 gives 80.
        SetColWidths(FSizingCol, std::max(1, FSizingWidth + X - FSizingStart));
    } else if (FSelecting && FOptions.Contains(goRangeSelect)) {
        int C, R;
        MouseToCell(X, Y, C, R);
        if (C >= FFixedCols && R >= FFixedRows && (C != FCol || R != FRow)) FocusCell(C, R, false);
    }
    ::SetCursor(LoadCursor(nullptr, (FSizingCol >= 0 || ColumnBorderAt(X, Y) >= 0) ? IDC_SIZEWE : IDC_ARROW));
    TCustomControl::MouseMove(Shift, X, Y);
}

void TStringGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Capture was taken only for sizing or selecting, so it is released only in those states.
    if (FSizingCol >= 0 || FSelecting) ReleaseCapture();
    FSizingCol = -1;
    FSelecting = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TStringGrid::KeyDown(rtl::Word& Key, TShiftState Shift) {
    // The base handler runs first and may consume the key by setting it to 0, which skips the
    // grid's own navigation.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0) return;
    bool Ctrl = Shift.Contains(ssCtrl);
    bool Extend = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
    int C = FCol, R = FRow;
    int Page = std::max(1, VisibleRowCount());
    switch (Key) {
    case VK_UP: --R; break;
    case VK_DOWN: ++R; break;
    case VK_LEFT: --C; break;
    case VK_RIGHT: ++C; break;
    case VK_PRIOR: R -= Page; break;
    case VK_NEXT: R += Page; break;
    // Home and End always go to the first or last scrollable column. With Ctrl they also go to the
    // first or last row.
    case VK_HOME: if (Ctrl) R = FFixedRows; C = FFixedCols; break;
    case VK_END: if (Ctrl) R = FRowCount - 1; C = FColCount - 1; break;
    case VK_TAB:
        if (!FOptions.Contains(goTabs)) return;
        // Tab moves one column without extending a selection. FocusCell's clamping stops it at the
        // edges; it does not wrap to the next row.
        C += Shift.Contains(ssShift) ? -1 : 1;
        Extend = false;
        break;
    default: return;
    }
    // Moves past the grid are clamped in FocusCell. Setting Key to 0 marks the key as handled.
    FocusCell(C, R, !Extend);
    Key = 0;
}

void TStringGrid::Scroll(int Bar, int Code) {
    SCROLLINFO SI{};
    SI.cbSize = sizeof SI;
    SI.fMask = SIF_ALL;
    GetScrollInfo(FHandle, Bar, &SI);
    int Pos = Bar == SB_VERT ? FTopRow : FLeftCol;
    int Page = std::max(1, Bar == SB_VERT ? VisibleRowCount() : VisibleColCount());
    switch (Code) {
    case SB_LINEUP: --Pos; break;
    case SB_LINEDOWN: ++Pos; break;
    case SB_PAGEUP: Pos -= Page; break;
    case SB_PAGEDOWN: Pos += Page; break;
    // The track position is read from GetScrollInfo because the message's own position field is
    // only 16 bits.
    case SB_THUMBTRACK: Pos = SI.nTrackPos; break;
    case SB_THUMBPOSITION: Pos = SI.nTrackPos; break;
    // Out-of-range targets rely on SetTopRow and SetLeftCol to clamp. 0 lands on the first
    // scrollable row or column, and the count lands on the last full page.
    case SB_TOP: Pos = 0; break;
    case SB_BOTTOM: Pos = Bar == SB_VERT ? FRowCount : FColCount; break;
    default: return;
    }
    if (Bar == SB_VERT) SetTopRow(Pos);
    else SetLeftCol(Pos);
}

void TStringGrid::WndProc(TMessage& M) {
    switch (M.Msg) {
    case WM_GETDLGCODE:
        // The grid asks the dialog manager for arrow keys, and for Tab too when goTabs is on, so
        // KeyDown receives them.
        M.Result = DLGC_WANTARROWS | (FOptions.Contains(goTabs) ? DLGC_WANTTAB : 0);
        return;
    case WM_ERASEBKGND:
        // Reporting the background as erased avoids a flash, since Paint fills the whole client
        // area itself.
        M.Result = 1;
        return;
    case WM_VSCROLL:
        Scroll(SB_VERT, LOWORD(M.WParam));
        return;
    case WM_HSCROLL:
        Scroll(SB_HORZ, LOWORD(M.WParam));
        return;
    case WM_MOUSEWHEEL:
        // One wheel notch (120) scrolls three rows: up for positive deltas, down for negative.
        // SetTopRow clamps the result.
        SetTopRow(FTopRow - 3 * static_cast<short>(HIWORD(M.WParam)) / WHEEL_DELTA);
        return;
    case WM_SIZE:
        // The base runs first so the client size is already updated when the view is clamped and
        // the scroll bars recomputed.
        TCustomControl::WndProc(M);
        ClampTopLeft();
        UpdateScrollBars();
        Invalidate();
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TCustomControl::WndProc(M);
        // Only the current cell changes with focus, through its focus state and rectangle, so only
        // it is repainted.
        InvalidateCell(FCol, FRow);
        return;
    case CM_FONTCHANGED:
        TCustomControl::WndProc(M);
        Invalidate();
        return;
    default:
        break;
    }
    TCustomControl::WndProc(M);
}

namespace {
// Publishes the six count and size properties by name with their getters and setters, with
// TWinControl named as the base, and marks the class as creatable.
const auto GridPublished = rtl::TPublished<TStringGrid, TWinControl>("TStringGrid")
    .Int("ColCount", &TStringGrid::ColCount, &TStringGrid::SetColCount)
    .Int("RowCount", &TStringGrid::RowCount, &TStringGrid::SetRowCount)
    .Int("FixedCols", &TStringGrid::FixedCols, &TStringGrid::SetFixedCols)
    .Int("FixedRows", &TStringGrid::FixedRows, &TStringGrid::SetFixedRows)
    .Int("DefaultColWidth", &TStringGrid::DefaultColWidth, &TStringGrid::SetDefaultColWidth)
    .Int("DefaultRowHeight", &TStringGrid::DefaultRowHeight, &TStringGrid::SetDefaultRowHeight)
    .Creatable();
} // namespace

} // namespace ui
