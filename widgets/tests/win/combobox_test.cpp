// widgets/tests/win/combobox_test.cpp — the combo box under Wine, driven by keys: the MRU
// section, item indexes of a drop-down list without one, incremental search after a typing
// pause and the key-delay triggers of two boxes in one timer pool.
#include "widgets/win/combobox.h"

#include "formtest.h"

using namespace widgets;
using namespace widgets::testing;

namespace {

class ComboBoxTest : public WidgetFormTest {
protected:
    TOvcComboBox* MakeCombo(int Top, TOvcComboStyle Style, std::initializer_list<const char*> Entries) {
        auto* C = Form->Make<TOvcComboBox>(10, Top, 180, 21);
        C->SetStyle(Style);
        for (const char* E : Entries) C->Items()->Add(E);
        return C;
    }
    // Chooses an entry the way a person does: F4 opens the list, the arrow keys walk to the
    // entry, Return closes the list on it.
    void Choose(TOvcComboBox* C, int Index) {
        C->SetFocus();
        ui::Application->ProcessMessages();
        Key(VK_F4);
        ASSERT_TRUE(C->DroppedDown());
        for (int Guard = 0; Guard < 50; ++Guard) {
            int Cur = static_cast<int>(SendMessageA(C->Handle(), CB_GETCURSEL, 0, 0));
            if (Cur == Index) break;
            Key(Cur < Index ? VK_DOWN : VK_UP);
        }
        ASSERT_EQ(SendMessageA(C->Handle(), CB_GETCURSEL, 0, 0), Index);
        Key(VK_RETURN);
        EXPECT_FALSE(C->DroppedDown());
    }
    std::vector<std::string> ItemsOf(TOvcComboBox* C) {
        std::vector<std::string> R;
        for (int I = 0; I < C->Items()->Count(); ++I) R.push_back(C->Items()->Strings(I));
        return R;
    }
    int IndexOfEntry(TOvcComboBox* C, const std::string& S) {
        for (int I = C->MRUSectionCount(); I < C->Items()->Count(); ++I)
            if (C->Items()->Strings(I) == S) return I;
        return -1;
    }
};

TEST_F(ComboBoxTest, TheLastThreeChosenEntriesStandAtTheTopNewestFirst) {
    auto* C = MakeCombo(10, ocsDropDown, {"Alpha", "Bravo", "Charlie", "Delta", "Echo"});
    C->SetAutoSearch(false);
    Form->Show();
    PumpFor(50);
    for (const char* E : {"Bravo", "Charlie", "Delta", "Echo"}) Choose(C, IndexOfEntry(C, E));
    EXPECT_EQ(ItemsOf(C), (std::vector<std::string>{"Echo", "Delta", "Charlie", "Alpha", "Bravo", "Charlie",
                                                   "Delta", "Echo"}));
    EXPECT_EQ(C->MRUSectionCount(), 3);
    EXPECT_EQ(C->Text(), "Echo");
    EXPECT_EQ(C->ItemIndex(), 7);   // the entry itself, not its copy in the section
    // The last item of the section is taller: it carries the separator.
    EXPECT_EQ(SendMessageA(C->Handle(), CB_GETITEMHEIGHT, 2, 0), C->ItemHeight() + 3);
    EXPECT_EQ(SendMessageA(C->Handle(), CB_GETITEMHEIGHT, 3, 0), C->ItemHeight());

    // Choosing an entry already in the section moves it to the front, once.
    Choose(C, IndexOfEntry(C, "Charlie"));
    EXPECT_EQ(ItemsOf(C), (std::vector<std::string>{"Charlie", "Echo", "Delta", "Alpha", "Bravo", "Charlie",
                                                   "Delta", "Echo"}));
    // Choosing a copy in the section does the same.
    Choose(C, 2);
    EXPECT_EQ(ItemsOf(C)[0], "Delta");
    EXPECT_EQ(C->Items()->Count(), 8);
    EXPECT_EQ(C->Text(), "Delta");
}

TEST_F(ComboBoxTest, ADropDownListWithoutMRUGivesEachEntryItsOwnPosition) {
    auto* C = MakeCombo(10, ocsDropDownList, {"In", "Out"});
    C->SetMRUListCount(0);
    int Selections = 0;
    C->OnSelectionChange = [&](rtl::TObject*) { ++Selections; };
    Form->Show();
    PumpFor(50);
    for (int I : {1, 0, 1}) {
        SCOPED_TRACE(I);
        Choose(C, I);
        EXPECT_EQ(C->ItemIndex(), I);
        EXPECT_EQ(C->Items()->Count(), 2);
    }
    EXPECT_EQ(Selections, 3);
    // With an MRU section the positions shift (which the program's lists must avoid).
    auto* Shifted = MakeCombo(40, ocsDropDownList, {"In", "Out"});
    Choose(Shifted, 1);
    EXPECT_EQ(Shifted->Text(), "Out");
    EXPECT_EQ(Shifted->ItemIndex(), 2);
}

TEST_F(ComboBoxTest, TypingSearchesAfterThePause) {
    auto* C = MakeCombo(10, ocsDropDown, {"Austin", "Boston", "Bozeman", "Chicago"});
    C->SetKeyDelay(400);   // well above the time between two keys, even on a busy machine
    ShowAndFocus(C);
    Type("Bo");
    EXPECT_NE(C->KeyDelayTrigger(), -1);
    EXPECT_EQ(C->Text(), "Bo");   // nothing yet: the pause has not passed
    PumpFor(800);
    EXPECT_EQ(C->KeyDelayTrigger(), -1);   // the one-shot fired and left the pool
    EXPECT_EQ(C->Text(), "Boston");
    EXPECT_EQ(C->ItemIndex(), 1);
    EXPECT_EQ(C->SelStart(), 2);     // the completed part is selected: typing replaces it
    EXPECT_EQ(C->SelLength(), 4);
    Type("z");
    PumpFor(800);
    EXPECT_EQ(C->Text(), "Bozeman");

    // Backspace: the next pause searches nothing.
    C->SetText("");
    Type("Chi");
    Key(VK_BACK);
    PumpFor(800);
    EXPECT_EQ(C->Text(), "Ch");

    // Return searches at once.
    C->SetText("");
    Type("Au");
    Key(VK_RETURN);
    EXPECT_EQ(C->Text(), "Austin");
    EXPECT_EQ(C->KeyDelayTrigger(), -1);
}

// A box kept the handle of its fired one-shot and removed it at its next key, which could
// take away another box's pending trigger.
TEST_F(ComboBoxTest, TwoBoxesTypedIntoAlternatelyShareOneTimerPool) {
    auto* A = MakeCombo(10, ocsDropDown, {"Apple", "Apricot", "Banana"});
    auto* B = MakeCombo(40, ocsDropDown, {"Cherry", "Date", "Damson"});
    A->SetKeyDelay(400);
    B->SetKeyDelay(1500);
    int PoolBefore = ProgramTimerPool()->Count();
    ShowAndFocus(A);
    Type("Apr");
    PumpFor(800);
    EXPECT_EQ(A->Text(), "Apricot");
    EXPECT_EQ(A->KeyDelayTrigger(), -1);
    B->SetFocus();
    Type("Dam");
    int Pending = B->KeyDelayTrigger();
    ASSERT_NE(Pending, -1);
    A->SetFocus();
    Type("x");   // A's next key must not touch B's trigger
    EXPECT_TRUE(ProgramTimerPool()->HasTrigger(Pending));
    PumpFor(2000);
    EXPECT_EQ(B->Text(), "Damson");
    EXPECT_EQ(A->KeyDelayTrigger(), -1);
    EXPECT_EQ(B->KeyDelayTrigger(), -1);
    EXPECT_EQ(ProgramTimerPool()->Count(), PoolBefore);
}

TEST_F(ComboBoxTest, PropertiesAndFocusEvents) {
    auto* C = MakeCombo(10, ocsDropDown, {"one", "two"});
    C->SetKeyDelay(-5);
    EXPECT_EQ(C->KeyDelay(), 500);
    std::vector<WPARAM> Widths;
    ui::TWndMethod Old = C->WindowProc;
    C->WindowProc = [&](ui::TMessage& M) {
        if (M.Msg == CB_SETDROPPEDWIDTH) Widths.push_back(M.WParam);
        Old(M);
    };
    Form->Show();
    C->SetDroppedWidth(250);
    C->SetDroppedWidth(-1);
    C->WindowProc = Old;
    EXPECT_EQ(Widths, (std::vector<WPARAM>{250, 0}));
    EXPECT_EQ(C->About(), "v4.01");

    auto* Other = MakeCombo(40, ocsDropDownList, {"x"});
    std::vector<std::string> Seen;
    C->AfterEnter = [&](rtl::TObject*) { Seen.push_back("enter"); };
    C->AfterExit = [&](rtl::TObject*) { Seen.push_back("exit"); };
    C->SetFocus();
    PumpFor(50);
    EXPECT_TRUE(C->HasFocus());
    Other->SetFocus();
    PumpFor(50);
    EXPECT_FALSE(C->HasFocus());
    EXPECT_EQ(Seen, (std::vector<std::string>{"enter", "exit"}));
}

TEST_F(ComboBoxTest, AttachedLabelStandsAboveAndFollows) {
    auto* C = MakeCombo(60, ocsDropDownList, {"In", "Out"});
    C->SetName("cmb_direction");
    Form->Show();
    C->LabelInfo()->SetVisible(true);
    TOvcAttachedLabel* L = C->AttachedLabel();
    EXPECT_EQ(L->Caption(), L->Name());
    EXPECT_EQ(L->Top() + L->Height(), C->Top());
    C->SetBounds(100, 120, 180, 21);
    PumpFor(50);
    EXPECT_EQ(L->Left(), 100);
    EXPECT_EQ(L->Top() + L->Height(), 120);
}

TEST_F(ComboBoxTest, BordersTurnHotTrackingOnAndDrawTheirLines) {
    auto* C = MakeCombo(60, ocsDropDownList, {"In", "Out"});
    EXPECT_FALSE(C->HotTrack());
    EXPECT_TRUE(C->HotTrackBorder());
    Form->Show();
    TOvcBorder* Left = C->Borders()->LeftBorder();
    Left->SetPenColor(ui::clRed);
    Left->SetEnabled(true);
    EXPECT_TRUE(C->HotTrack());
    EXPECT_FALSE(C->HotTrackBorder());
    EXPECT_FALSE(C->Ctl3D());
    PumpFor(100);
    HDC DC = GetWindowDC(C->Handle());
    COLORREF Px = GetPixel(DC, 0, C->Height() / 2);
    ReleaseDC(C->Handle(), DC);
    EXPECT_EQ(Px, RGB(255, 0, 0));
    Left->SetEnabled(false);
    EXPECT_FALSE(C->HotTrack());
    EXPECT_TRUE(C->Ctl3D());
    // A lit frame instead: the lines go.
    Left->SetEnabled(true);
    C->SetHotTrackBorder(true);
    EXPECT_FALSE(Left->Enabled());
    EXPECT_TRUE(C->HotTrack());
}

TEST_F(ComboBoxTest, Screenshot) {
    Form->SetCaption("Combo box");
    auto* C = MakeCombo(10, ocsDropDown, {"DSQUERY", "PRODUCTION", "REPORTS", "TEST_SERVER"});
    C->SetName("cmb_server");
    C->SetMRUListColor(ui::clInfoBk);
    C->SetAutoSearch(false);
    auto* L = MakeCombo(10, ocsDropDownList, {"In", "Out"});
    L->SetLeft(220);
    L->SetMRUListCount(0);
    L->SetItemIndex(0);
    auto* Hot = MakeCombo(200, ocsDropDownList, {"Character", "None"});
    Hot->SetHotTrack(true);
    Hot->SetMRUListCount(0);
    Hot->SetItemIndex(1);
    Form->Show();
    PumpFor(50);
    Choose(C, 2);
    Choose(C, 4);
    C->SetFocus();
    Key(VK_F4);
    ASSERT_TRUE(C->DroppedDown());
    PumpFor(300);
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(ui::testing::SaveWindowPng(Form->Handle(), "screenshots/combobox.png"));
    Key(VK_ESCAPE);
}

} // namespace
