// widgets/tests/win/input.h — real mouse and keyboard input for the control tests
// (SendInput, as a person's hand would give it), a shown test form, and screenshots.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ui/tests/win/screenshot.h"
#include "ui/services.h"
#include "ui/win/forms.h"

namespace widgets::testing {

using ui::testing::PumpFor;

// The screen point of a control's client point.
inline POINT ScreenPoint(ui::TControl* C, int X, int Y) {
    ui::TPoint P = C->ClientToScreen({X, Y});
    return POINT{P.X, P.Y};
}

// Pumps at least Settle ms and then until the input sent has been handled (at most a second):
// on a busy machine input reaches the queue late.
inline void SettleInput(unsigned Settle) {
    PumpFor(Settle);
    for (int I = 0; I < 100 && (GetQueueStatus(QS_INPUT) >> 16) != 0; ++I) PumpFor(10);
    PumpFor(10);
}

inline void MouseTo(ui::TControl* C, int X, int Y, unsigned Settle = 30) {
    POINT P = ScreenPoint(C, X, Y);
    INPUT I{};
    I.type = INPUT_MOUSE;
    I.mi.dx = static_cast<LONG>(P.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
    I.mi.dy = static_cast<LONG>(P.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
    I.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &I, sizeof I);
    for (int K = 0; K < 100; ++K) {
        POINT Now;
        GetCursorPos(&Now);
        if (Now.x == P.x && Now.y == P.y) break;
        PumpFor(10);
    }
    SettleInput(Settle);
}

inline void MouseButton(bool Down, bool Right = false) {
    INPUT I{};
    I.type = INPUT_MOUSE;
    I.mi.dwFlags = Right ? (Down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                         : (Down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    SendInput(1, &I, sizeof I);
    SettleInput(30);
}

inline void ClickAt(ui::TControl* C, int X, int Y) {
    MouseTo(C, X, Y);
    MouseButton(true);
    MouseButton(false);
}

// Presses and releases a key with the given modifiers (VK_CONTROL, VK_SHIFT, ...) held.
inline void PressKey(WORD VK, std::vector<WORD> Modifiers = {}) {
    std::vector<INPUT> In;
    auto Add = [&](WORD K, bool Up) {
        INPUT I{};
        I.type = INPUT_KEYBOARD;
        I.ki.wVk = K;
        I.ki.dwFlags = Up ? KEYEVENTF_KEYUP : 0;
        In.push_back(I);
    };
    for (WORD M : Modifiers) Add(M, false);
    Add(VK, false);
    Add(VK, true);
    for (auto It = Modifiers.rbegin(); It != Modifiers.rend(); ++It) Add(*It, true);
    SendInput(static_cast<UINT>(In.size()), In.data(), sizeof(INPUT));
    SettleInput(60);
}

inline void TypeText(const std::string& Text) {
    for (char Ch : Text) {
        SHORT V = VkKeyScanA(Ch);
        std::vector<WORD> Mods;
        if (V & 0x100) Mods.push_back(VK_SHIFT);
        PressKey(static_cast<WORD>(V & 0xFF), Mods);
    }
}

// A form shown on top, for controls to live on.
class TTestForm : public ui::TForm {
public:
    TTestForm(int W, int H, const std::string& Caption = "Test") : ui::TForm(nullptr) {
        SetCaption(Caption);
        SetBounds(40, 40, W, H);
    }
    void ShowOnTop() {
        Show();
        SetForegroundWindow(Handle());
        PumpFor(150);
    }
};

// Saves the window under build/.../screenshots/<Name>.png.
inline void Screenshot(ui::TWinControl* W, const std::string& Name) {
    std::filesystem::create_directories("screenshots");
    PumpFor(150);
    EXPECT_TRUE(ui::testing::SaveWindowPng(W->Handle(), "screenshots/" + Name + ".png"));
}

// The colour shown on screen at a control's client point.
inline COLORREF ScreenPixel(ui::TControl* C, int X, int Y) {
    POINT P = ScreenPoint(C, X, Y);
    HDC DC = GetDC(nullptr);
    COLORREF R = GetPixel(DC, P.x, P.y);
    ReleaseDC(nullptr, DC);
    return R;
}

} // namespace widgets::testing
