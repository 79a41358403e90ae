// Component state of a real form's standard controls under Wine.
#include <gtest/gtest.h>

#include <filesystem>

#include "ui/win/forms.h"
#include "ui/win/stdctrls.h"
#include "widgets/state.h"

using namespace widgets;
namespace fs = std::filesystem;

namespace {
// Builds a component state that writes four properties of its own controls into an ini-file store
// under section "Main"; the test below makes two instances of it, one that saves and one that
// restores.
class TOptionsForm : public ui::TForm {
public:
    explicit TOptionsForm(rtl::TComponent* AOwner) : ui::TForm(AOwner) {
        // The stored names refer to controls that are created further down, so they can be matched
        // to those controls only when EndLoading runs; the check after construction in the test
        // relies on this.
        BeginLoading();
        Store = new TOvcIniFileStore(this);
        State = new TOvcComponentState(this);
        State->SetSection("Main");
        State->SetStorage(Store);
        State->SetActive(false);
        Terminator = Make<ui::TEdit>("e_fieldterminator");
        ShowCount = Make<ui::TCheckBox>("chk_showcount");
        Log = Make<ui::TMemo>("lb_log");
        // Each entry has the form component name, dot, property, so the names must match the names
        // given in Make.
        for (const char* E : {"e_fieldterminator.Text", "chk_showcount.Checked", "lb_log.Lines", "lb_log.ScrollBars"})
            State->StoredProperties()->Add(E);
        EndLoading();
    }
    // Creates a control owned by the form, gives it a name and puts it on the form, so the stored
    // property entries can find it by name.
    template <typename T>
    T* Make(const std::string& Name) {
        auto* C = new T(this);
        C->SetName(Name);
        C->SetParent(this);
        return C;
    }
    TOvcIniFileStore* Store;
    TOvcComponentState* State;
    ui::TEdit* Terminator;
    ui::TCheckBox* ShowCount;
    ui::TMemo* Log;
};
} // namespace

TEST(StateWin, StandardControlsComeBack) {
    // Deletes any file left by an earlier run, so the restore can only read what this run saved.
    const fs::path Ini = fs::temp_directory_path() / "widgets_state_win.ini";
    fs::remove(Ini);
    auto* F = new TOptionsForm(nullptr);
    F->Store->SetIniFileName(Ini.string());
    EXPECT_EQ(F->State->StoredProperties()->Objects(0), F->Terminator);   // resolved when loading ended
    // A single space as the text checks that whitespace survives being written and read back.
    F->Terminator->SetText(" ");
    F->ShowCount->SetChecked(true);
    F->Log->SetScrollBars(ui::ssVertical);
    F->Log->Lines()->Add("12/12/2026 17:00:00    Copy completed.");
    F->State->SaveState();
    // The second form starts with default controls, so every expectation below can only pass if
    // the value came back from the file.
    delete F;

    F = new TOptionsForm(nullptr);
    F->Store->SetIniFileName(Ini.string());
    F->State->RestoreState();
    EXPECT_EQ(F->Terminator->Text(), " ");
    EXPECT_TRUE(F->ShowCount->Checked());
    EXPECT_EQ(F->Log->ScrollBars(), ui::ssVertical);
    // ASSERT rather than EXPECT, so Strings(0) is never read when the line is missing.
    ASSERT_EQ(F->Log->Lines()->Count(), 1);
    EXPECT_EQ(F->Log->Lines()->Strings(0), "12/12/2026 17:00:00    Copy completed.");
    delete F;
    fs::remove(Ini);
}
