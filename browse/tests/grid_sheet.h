// A result grid over a plain table of cells, for the tests of its machinery
// on the native build (the Windows build's string grid is tested under Wine).
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "browse/gridengine.h"
#include "rtl/classes.h"

namespace tarnix::testing {

// The grid engine runs over an in-memory table of cells. The component's Loaded and Notification
// calls are passed on to the engine's hooks.
class TSheetGrid : public rtl::TComponent, public TCTLibGridEngine {
public:
    explicit TSheetGrid(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}
    // Shutdown runs here, while these overrides and the cells still exist. Calls made from a base
    // destructor would not reach them.
    ~TSheetGrid() override { Shutdown(); }

    // Row R as "c0|c1|..." over the columns there are.
    std::string Line(int R) const {
        // Row 0 is the fixed row. For example, with 3 columns holding "1", "1" and "a", the result
        // is "1|1|a".
        std::string Out;
        for (int C = 0; C < FCols; ++C) {
            if (C > 0) Out += "|";
            Out += SheetCell(C, R);
        }
        return Out;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> Out;
        for (int R = 0; R < FRows; ++R) Out.push_back(Line(R));
        return Out;
    }
    int Rows() const { return FRows; }
    int Cols() const { return FCols; }
    int Fixed() const { return FFixed; }
    int Width(int C) const { return SheetColWidth(C); }
    std::string Cell(int C, int R) const { return SheetCell(C, R); }
    void SetFixed(int Value) { SetSheetFixedRows(Value); }

protected:
    rtl::TComponent& GridComponent() override { return *this; }
    void Loaded() override {
        rtl::TComponent::Loaded();
        // The base Loaded runs first, so the engine's loading sees a loaded component.
        GridLoaded();
    }
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override {
        rtl::TComponent::Notification(AComponent, Operation);
        GridNotification(AComponent, Operation);
    }
    int SheetColCount() const override { return FCols; }
    void SetSheetColCount(int Value) override {
        // The count never drops below 1. New columns start 64 wide and empty, and shrinking drops
        // trailing cells.
        FCols = std::max(Value, 1);
        FWidthsPx.resize(static_cast<std::size_t>(FCols), 64);
        for (auto& R : FCells) R.resize(static_cast<std::size_t>(FCols));
    }
    int SheetRowCount() const override { return FRows; }
    void SetSheetRowCount(int Value) override {
        FRows = std::max(Value, 1);
        // New rows get FCols empty cells. FFixed is kept below the row count: with FFixed 1, a
        // count of 1 makes it 0.
        FCells.resize(static_cast<std::size_t>(FRows), std::vector<std::string>(static_cast<std::size_t>(FCols)));
        if (FFixed >= FRows) FFixed = FRows - 1;
    }
    int SheetFixedRows() const override { return FFixed; }
    void SetSheetFixedRows(int Value) override { FFixed = Value; }
    std::string SheetCell(int C, int R) const override {
        // Any index out of range throws rtl::Exception. The width accessors use at(), which throws
        // std::out_of_range.
        if (C < 0 || C >= FCols || R < 0 || R >= FRows) throw rtl::Exception("Grid index out of range");
        return FCells[static_cast<std::size_t>(R)][static_cast<std::size_t>(C)];
    }
    void SetSheetCell(int C, int R, const std::string& Value) override {
        if (C < 0 || C >= FCols || R < 0 || R >= FRows) throw rtl::Exception("Grid index out of range");
        FCells[static_cast<std::size_t>(R)][static_cast<std::size_t>(C)] = Value;
    }
    int SheetColWidth(int C) const override { return FWidthsPx.at(static_cast<std::size_t>(C)); }
    void SetSheetColWidth(int C, int Value) override { FWidthsPx.at(static_cast<std::size_t>(C)) = Value; }

private:
    // The grid starts at 2 by 2 with one fixed row. FCells and FWidthsPx are sized to match, and
    // all three must change together.
    int FCols = 2, FRows = 2, FFixed = 1;
    std::vector<std::vector<std::string>> FCells{2, std::vector<std::string>(2)};
    std::vector<int> FWidthsPx{64, 64};
};

} // namespace tarnix::testing
