// widgets/tests/win/formtest.h — a shown form to put widgets on, with real input: keys
// and characters posted to the focused window, mouse moves sent to a window, and the
// messages handled before the check.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screenshot.h"
#include "ui/services.h"
#include "ui/win/forms.h"

namespace widgets::testing {

using ui::testing::PumpFor;

class TTestForm : public ui::TForm {
public:
    explicit TTestForm(rtl::TComponent* AOwner) : ui::TForm(AOwner) {
        SetCaption("Widgets");
        SetPosition(ui::poScreenCenter);
        SetClientWidth(420);
        SetClientHeight(260);
    }
    template <class T> T* Make(int L, int T_, int W, int H, ui::TWinControl* Parent = nullptr) {
        auto* C = new T(this);
        C->SetParent(Parent ? Parent : this);
        C->SetBounds(L, T_, W, H);
        return C;
    }
};

class WidgetFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::MessageBoxLog().clear();
        ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) { return ui::IDOK_; });
        Form = new TTestForm(nullptr);
    }
    void TearDown() override {
        delete Form;
        ui::SetMessageBoxHook(nullptr);
        ui::Application->OnException = nullptr;
        ui::Application->OnHint = nullptr;
    }
    void ShowAndFocus(ui::TWinControl* C) {
        Form->Show();
        PumpFor(100);
        C->SetFocus();
        ui::Application->ProcessMessages();
    }
    // A key pressed on the keyboard (with Ctrl held when asked), into the focused window.
    void Key(WORD VK, bool Ctrl = false) {
        SetForegroundWindow(Form->Handle());
        std::vector<INPUT> In;
        auto Add = [&](WORD K, DWORD Flags) {
            INPUT I{};
            I.type = INPUT_KEYBOARD;
            I.ki.wVk = K;
            I.ki.dwFlags = Flags;
            In.push_back(I);
        };
        if (Ctrl) Add(VK_CONTROL, 0);
        Add(VK, 0);
        Add(VK, KEYEVENTF_KEYUP);
        if (Ctrl) Add(VK_CONTROL, KEYEVENTF_KEYUP);
        SendInput(static_cast<UINT>(In.size()), In.data(), sizeof(INPUT));
        PumpFor(30);
    }
    // Characters typed on the keyboard (the system's own key input, Shift included), into
    // the focused window of the form, which is brought to the front for it.
    void Type(const std::string& Text) {
        SetForegroundWindow(Form->Handle());
        for (char Ch : Text) {
            SHORT Scan = VkKeyScanA(Ch);
            WORD VK = LOBYTE(Scan);
            bool Shift = HIBYTE(Scan) & 1;
            std::vector<INPUT> In;
            auto Add = [&](WORD K, DWORD Flags) {
                INPUT I{};
                I.type = INPUT_KEYBOARD;
                I.ki.wVk = K;
                I.ki.dwFlags = Flags;
                In.push_back(I);
            };
            if (Shift) Add(VK_SHIFT, 0);
            Add(VK, 0);
            Add(VK, KEYEVENTF_KEYUP);
            if (Shift) Add(VK_SHIFT, KEYEVENTF_KEYUP);
            SendInput(static_cast<UINT>(In.size()), In.data(), sizeof(INPUT));
            PumpFor(10);
        }
        PumpFor(20);
    }
    void Screenshot(const std::string& Name) {
        Form->Show();
        PumpFor(300);
        std::filesystem::create_directories("screenshots");
        std::string File = "screenshots/" + Name + ".png";
        ASSERT_TRUE(ui::testing::SaveWindowPng(Form->Handle(), File));
        EXPECT_GT(std::filesystem::file_size(File), 1000u);
    }
    TTestForm* Form = nullptr;
};

} // namespace widgets::testing
