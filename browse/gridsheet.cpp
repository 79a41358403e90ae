// browse/gridsheet.cpp — what a result grid writes into its cells: the header
// line, numbered rows, compute rows, rows-affected and return-status lines,
// the completion line, and the column widths they need. Main thread only.
#include <algorithm>

#include "browse/gridengine.h"
#include "browse/texts.h"
#include "rtl/sysutils.h"

namespace tarnix {

int TCTLibGridEngine::RememberedWidth(int C) const {
    if (C < 0 || C >= static_cast<int>(FWidths.size())) return 10;
    return FWidths[static_cast<std::size_t>(C)];
}

void TCTLibGridEngine::PrepareGrid() {
    // Fewer rows and columns drop their cells; the first rows are cleared.
    SetSheetRowCount(2);
    SetSheetColCount(2);
    for (int R = std::max(SheetFixedRows() - 1, 0); R < SheetRowCount(); ++R)
        for (int C = 0; C < SheetColCount(); ++C) SetSheetCell(C, R, "");
    FWidths.assign(2, 10);
    FWriteRow = SheetFixedRows();
    if (!FKeepHeader || !FShowHeader) {
        FHighColumns = 1;
        SetSheetRowCount(SheetFixedRows() + 1);
    } else {
        if (SheetFixedRows() == 0) SetSheetFixedRows(1);
        FWriteRow = SheetFixedRows() - 1;   // the header goes into the fixed row
    }
    FLineNumber = 1;
    FLineNumLength = 1;
    SetSheetColWidth(0, 13);
}

void TCTLibGridEngine::CellAt(int C, int R, const std::string& Value) {
    if (C >= SheetColCount()) SetSheetColCount(C + 1);
    if (R >= SheetRowCount()) SetSheetRowCount(R + 1);
    SetSheetCell(C, R, Value);
}

void TCTLibGridEngine::AddRow() {
    SetSheetRowCount(SheetRowCount() + 1);
    ++FWriteRow;
}

void TCTLibGridEngine::Widen(int C, int Width) {
    if (C >= SheetColCount()) SetSheetColCount(C + 1);
    if (SheetColWidth(C) < Width) SetSheetColWidth(C, Width);
    // The table of remembered widths grows with the columns.
    if (C >= static_cast<int>(FWidths.size())) FWidths.resize(static_cast<std::size_t>(C) + 1, 10);
    FWidths[static_cast<std::size_t>(C)] = SheetColWidth(C);
}

void TCTLibGridEngine::WriteHeader() {
    if (SheetColCount() < FHighColumns + 1) SetSheetColCount(FHighColumns + 1);
    if (FShowHeader) {
        CellAt(0, FWriteRow, " ");
        int Total = 0;
        const TCSColumnDataManager& Columns = FResults.Columns();
        for (int I = 1; I <= Columns.Count(); ++I) {
            const std::string& Name = Columns.Items(I - 1)->Name;
            CellAt(I, FWriteRow, Name);
            Widen(I, static_cast<int>(Name.size()) * CharWidth);
            Total += static_cast<int>(Name.size());
        }
        if (Total > 0) AddRow();
    }
    SetSheetColCount(FHighColumns + 1);
    FLineNumber = 1;
    FRowsResultSet = 0;
}

void TCTLibGridEngine::WriteRow() {
    const int Row = FWriteRow;
    if (FShowLineNum && Row > 0) {
        const std::string Number = rtl::IntToStr(FLineNumber);
        FLineNumLength = std::max(FLineNumLength, static_cast<int>(Number.size()));
        CellAt(0, Row, Number);
    } else {
        CellAt(0, Row, " ");
    }
    if (SheetColWidth(0) != FLineNumLength * CharWidth + 5) SetSheetColWidth(0, FLineNumLength * CharWidth + 5);
    const TCSRecordDataManager& Records = FResults.Records();
    for (int I = 1; I <= Records.Count(); ++I) {
        const TCSRecordData* Holder = Records.Items(I - 1);
        // A returned length below 2 (the terminator alone, or nothing) is a null or an empty value.
        const bool Null = Holder->DataLength < 2;
        std::string Value = Null ? std::string() : Holder->ValueText;
        if (FTrimResults) Value = rtl::Trim(Value);
        Widen(I, static_cast<int>(Value.size()) * CharWidth);
        std::string Cell = FUseNULLString && Null ? FNULLString : Value;
        if (Cell.empty()) Cell = " ";
        CellAt(I, Row, Cell);
    }
    AddRow();
    ++FLineNumber;
    SetSheetColCount(std::max(FHighColumns + 1, 2));
    for (int C = 0; C < SheetColCount() && C < static_cast<int>(FWidths.size()); ++C)
        if (SheetColWidth(C) < FWidths[static_cast<std::size_t>(C)]) SetSheetColWidth(C, FWidths[static_cast<std::size_t>(C)]);
}

void TCTLibGridEngine::WriteCompute() {
    if (!FShowComputes) return;
    // Each aggregate takes two lines in the column it is over: its operator's
    // name, then its value. Two aggregates of one column stay apart.
    for (int J = 1; J <= FResults.ComputeColumns().Count(); ++J) {
        const CS_INT Column = FResults.ComputeColumn(J).ColumnId;
        if (Column < 1) continue;
        const std::string Name = ComputeOperatorName(J);
        std::string Value = ComputeAsString(J);
        if (Value.empty()) Value = " ";
        CellAt(Column, FWriteRow, Name);
        AddRow();
        CellAt(Column, FWriteRow, Value);
        AddRow();
        Widen(Column, static_cast<int>(std::max(Name.size(), Value.size())) * CharWidth);
    }
}

void TCTLibGridEngine::WriteRowsAffected() {
    if (!FShowRowCount) return;
    const std::string Text = rtl::Format(SGridRowsAffected, {FRowsLastCommand});
    CellAt(1, FWriteRow, Text);
    Widen(1, static_cast<int>(Text.size()) * CharWidth);
    AddRow();
}

bool TCTLibGridEngine::RowIsBlank(int R) const {
    for (int C = 0; C < SheetColCount(); ++C)
        if (!SheetCell(C, R).empty()) return false;
    return true;
}

void TCTLibGridEngine::WriteReturnStatus() {
    // The status takes the blank line that closed the procedure's last result
    // (a change inside the procedure leaves none after its count).
    if (FWriteRow > SheetFixedRows() && FWriteRow == SheetRowCount() - 1 && RowIsBlank(FWriteRow - 1)) {
        SetSheetRowCount(SheetRowCount() - 1);
        --FWriteRow;
    }
    const std::string Text = rtl::Format(SGridReturnStatus, {static_cast<int>(FResults.ReturnStatus())});
    CellAt(1, FWriteRow, Text);
    Widen(1, static_cast<int>(Text.size()) * CharWidth);
    SetSheetRowCount(SheetRowCount() + 2);
    FWriteRow += 2;
}

void TCTLibGridEngine::WriteCompletion() {
    if (FShowCompleteMsg) {
        CellAt(1, FWriteRow, FCompleteMsg);
        Widen(1, static_cast<int>(FCompleteMsg.size()) * CharWidth);
    } else {
        SetSheetRowCount(std::max(SheetRowCount() - 2, SheetFixedRows() + 1));
    }
    if (FKeepHeader) SetSheetRowCount(std::max(SheetRowCount() - 1, SheetFixedRows() + 1));
}

} // namespace tarnix
