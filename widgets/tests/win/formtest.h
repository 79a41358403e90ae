// widgets/tests/win/formtest.h — a fixture for the tests of the list box, combo box, status
// bar and flexible edit: a form to put controls on, and real keys (input.h) for its focused
// window.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "input.h"

namespace widgets::testing {

class TWidgetForm : public ui::TForm {
public:
    explicit TWidgetForm(rtl::TComponent* AOwner) : ui::TForm(AOwner) {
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
        Form = new TWidgetForm(nullptr);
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
        if (Ctrl) PressKey(VK, {VK_CONTROL});
        else PressKey(VK);
    }
    // Characters typed on the keyboard, Shift included.
    void Type(const std::string& Text) {
        SetForegroundWindow(Form->Handle());
        TypeText(Text);
    }
    void Screenshot(const std::string& Name) {
        Form->Show();
        PumpFor(300);
        std::filesystem::create_directories("screenshots");
        std::string File = "screenshots/" + Name + ".png";
        ASSERT_TRUE(ui::testing::SaveWindowPng(Form->Handle(), File));
        EXPECT_GT(std::filesystem::file_size(File), 1000u);
    }
    TWidgetForm* Form = nullptr;
};

} // namespace widgets::testing
