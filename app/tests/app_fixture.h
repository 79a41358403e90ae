// The program's test fixture: an embedded server named DSQUERY that SYBASE
// points at (as the program finds its servers), "Tarnix.ini" beside the test
// program removed before and after, message boxes and the message window
// recorded, and real mouse and keyboard input for the windows under test.
#pragma once
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/msghandler.h"
#include "core/tests/server_directory.h"
#include "openclient/tests/temp_server.h"
#include "ui/services.h"
#include "ui/win/controls.h"

namespace apptest {

using Rows = std::vector<std::vector<std::string>>;

std::string ReadFile(const std::string& Path);
void WriteFile(const std::string& Path, const std::string& Text);

// Handles messages for about Milliseconds.
void Pump(unsigned Milliseconds);
// Pumps until Done() or Milliseconds have passed; returns Done().
bool PumpUntil(const std::function<bool()>& Done, unsigned Milliseconds = 5000);

// Real input through the system's input queue.
void MouseClickAt(int ScreenX, int ScreenY);
// Clicks the middle of a control (a window or a graphic control).
void Click(ui::TControl* Control);
// Types ASCII text into whatever has the focus.
void TypeText(const std::string& Text);
void PressKey(WORD Vk);

// Drops a combo box's list with a click and clicks entry Index in it.
template <class Box> void ChooseItem(Box* Combo, int Index) {
    Click(Combo);
    Pump(300);
    const ui::TPoint Below = Combo->ClientToScreen(ui::TPoint{20, Combo->Height()});
    MouseClickAt(Below.X, Below.Y + Combo->ItemHeight() * Index + Combo->ItemHeight() / 2 + 1);
    Pump(300);
}

// Runs Action from a timer once a form of type F is the active form (inside
// its modal loop), at most once.
void WhenActive(const std::function<bool()>& IsActive, std::function<void()> Action);

// Saves a window as PNG under the test results' screenshot folder.
void Screenshot(HWND Window, const std::string& Name);

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs SQL as sa on a connection of its own.
    Rows Sql(const std::string& Text);
    // A file in the temporary folder.
    std::string File(const std::string& Name) const;
    // "Tarnix.ini" beside the test program.
    static std::string IniPath();
    // The texts of the message boxes shown since the test began.
    std::vector<std::string> BoxTexts() const;
    std::vector<std::string> MessageWindowTexts() const;

    octest::TempServer Server{"DSQUERY"};
    std::optional<std::string> OldSybase;
};

} // namespace apptest
