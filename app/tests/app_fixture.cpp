// The program's test fixture.
#include "app_fixture.h"

#include <memory>

#include "ui/tests/win/screenshot.h"

namespace apptest {

// Reads the whole file byte for byte; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

// Binary mode writes line endings as they are, and trunc replaces any earlier content.
void WriteFile(const std::string& Path, const std::string& Text) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Text;
}

void Pump(unsigned Milliseconds) { ui::testing::PumpFor(Milliseconds); }

bool PumpUntil(const std::function<bool()>& Done, unsigned Milliseconds) {
    // The deadline is compared as a signed difference, so it still works when the tick counter
    // wraps; Done is checked before the deadline, so a true Done wins on the last pass.
    const DWORD End = GetTickCount() + Milliseconds;
    while (!Done()) {
        if (static_cast<int>(End - GetTickCount()) <= 0) return false;
        ui::Application->ProcessMessages();
        ::Sleep(10);
    }
    return true;
}

void MouseClickAt(int ScreenX, int ScreenY) {
    // Absolute mouse positions run from 0 to 65535 across the primary screen: on a 1920-pixel-wide
    // screen W is 1919, so x 1919 maps to 65535 and x 960 to 32784.
    const int W = GetSystemMetrics(SM_CXSCREEN) - 1, H = GetSystemMetrics(SM_CYSCREEN) - 1;
    INPUT In[3] = {};
    for (auto& I : In) {
        I.type = INPUT_MOUSE;
        I.mi.dx = ScreenX * 65535 / W;
        I.mi.dy = ScreenY * 65535 / H;
    }
    In[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    In[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    In[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    // Move, press and release go in one call, so no other input can come between them.
    SendInput(3, In, sizeof(INPUT));
}

void Click(ui::TControl* Control) {
    const ui::TPoint P = Control->ClientToScreen(ui::TPoint{Control->Width() / 2, Control->Height() / 2});
    MouseClickAt(P.X, P.Y);
}

void PressKey(WORD Vk) {
    INPUT In[2] = {};
    In[0].type = In[1].type = INPUT_KEYBOARD;
    In[0].ki.wVk = In[1].ki.wVk = Vk;
    In[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, In, sizeof(INPUT));
}

// Bit 0 of VkKeyScanA's high byte means Shift: "Secret1" gives 16 events, four for "S" (Shift
// down, S down, S up, Shift up) and two for each of the six other characters.
void TypeText(const std::string& Text) {
    std::vector<INPUT> In;
    for (char Ch : Text) {
        const SHORT Scan = VkKeyScanA(Ch);
        const WORD Vk = LOBYTE(Scan);
        const bool Shift = HIBYTE(Scan) & 1;
        INPUT I{};
        I.type = INPUT_KEYBOARD;
        if (Shift) {
            I.ki.wVk = VK_SHIFT;
            In.push_back(I);
        }
        I.ki.wVk = Vk;
        I.ki.dwFlags = 0;
        In.push_back(I);
        I.ki.dwFlags = KEYEVENTF_KEYUP;
        In.push_back(I);
        if (Shift) {
            I.ki.wVk = VK_SHIFT;
            In.push_back(I);
        }
    }
    SendInput(static_cast<UINT>(In.size()), In.data(), sizeof(INPUT));
}

void WhenActive(const std::function<bool()>& IsActive, std::function<void()> Action) {
    // The single static timer is replaced on each call, destroying the one before; it polls every
    // 100 ms and disables itself after running Action once.
    static std::unique_ptr<ui::TTimer> Timer;
    Timer = std::make_unique<ui::TTimer>(nullptr);
    Timer->SetInterval(100);
    auto* T = Timer.get();
    Timer->OnTimer = [T, IsActive, Action](rtl::TObject*) {
        if (!IsActive()) return;
        T->SetEnabled(false);
        Action();
    };
}

void Screenshot(HWND Window, const std::string& Name) {
    const auto Dir = std::filesystem::path(ui::Application->ExeName()).parent_path() / "screenshots";
    std::filesystem::create_directories(Dir);
    ui::testing::SaveWindowPng(Window, (Dir / (Name + ".png")).string());
}

void AppTest::SetUp() {
    // Keeps the caller's SYBASE, or notes it was unset, so TearDown can put it back.
    if (const char* Old = std::getenv("SYBASE")) OldSybase = Old;
    tarnix::testing::SetEnv("SYBASE", Server.Root());
    // Removing the ini file makes each test start from default settings.
    std::filesystem::remove(IniPath());
    ui::MessageBoxLog().clear();
    // Every message box is answered OK at once, so no modal box blocks a test; the logs start
    // empty so BoxTexts and MessageWindowTexts see only this test's messages.
    ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) { return ui::IDOK_; });
    tarnix::MessageWindowLog().clear();
    tarnix::SetMessageWindowHook([](const tarnix::TMessageWindowRecord&) {});
}

void AppTest::TearDown() {
    ui::SetMessageBoxHook(nullptr);
    tarnix::SetMessageWindowHook(nullptr);
    std::filesystem::remove(IniPath());
    // An unset SYBASE is unset again rather than left set to an empty value.
    if (OldSybase)
        tarnix::testing::SetEnv("SYBASE", *OldSybase);
    else
        tarnix::testing::UnsetEnv("SYBASE");
}

Rows AppTest::Sql(const std::string& Text) {
    octest::Client C;
    // A failed connection records a non-fatal failure and returns no rows, so the test goes on.
    if (C.Connect(Server, "sa", "") != CS_SUCCEED) {
        ADD_FAILURE() << "no connection for: " << Text;
        return {};
    }
    return C.Rows(Text);
}

std::string AppTest::File(const std::string& Name) const {
    return (std::filesystem::path(Server.Root()) / Name).string();
}

std::string AppTest::IniPath() {
    return (std::filesystem::path(ui::Application->ExeName()).parent_path() / "Tarnix.ini").string();
}

std::vector<std::string> AppTest::BoxTexts() const {
    std::vector<std::string> Texts;
    for (const auto& R : ui::MessageBoxLog()) Texts.push_back(R.Text);
    return Texts;
}

std::vector<std::string> AppTest::MessageWindowTexts() const {
    std::vector<std::string> Texts;
    for (const auto& R : tarnix::MessageWindowLog()) Texts.push_back(R.Text);
    return Texts;
}

} // namespace apptest
