// widgets/tests/win/formtest.h — a shown form to put widgets on, with real input: keys
// and characters posted to the focused window, mouse moves sent to a window, and the
// messages handled before the check.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
    // A key as the keyboard delivers it to the focused window (the character too, if any).
    static void Key(WORD VK, char Ch = 0, bool Ctrl = false) {
        HWND W = GetFocus();
        BYTE State[256]{};
        if (Ctrl) {
            GetKeyboardState(State);
            State[VK_CONTROL] = 0x80;
            SetKeyboardState(State);
        }
        PostMessageA(W, WM_KEYDOWN, VK, 1);
        if (Ch) PostMessageA(W, WM_CHAR, static_cast<unsigned char>(Ch), 1);
        PostMessageA(W, WM_KEYUP, VK, 0xC0000001);
        ui::Application->ProcessMessages();
        if (Ctrl) {
            State[VK_CONTROL] = 0;
            SetKeyboardState(State);
        }
    }
    static void Type(const std::string& Text) {
        for (char Ch : Text) {
            HWND W = GetFocus();
            PostMessageA(W, WM_KEYDOWN, static_cast<WPARAM>(VkKeyScanA(Ch) & 0xFF), 1);
            PostMessageA(W, WM_CHAR, static_cast<unsigned char>(Ch), 1);
            PostMessageA(W, WM_KEYUP, static_cast<WPARAM>(VkKeyScanA(Ch) & 0xFF), 0xC0000001);
            ui::Application->ProcessMessages();
        }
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
