// The tabbed notebook: the PageIndex rules, the tab layout in rows, and page changes
// by the real mouse and keyboard.
#include <gtest/gtest.h>

#include "input.h"
#include "ui/win/stdctrls.h"
#include "widgets/messages.h"
#include "widgets/win/notebook.h"

using namespace ui;
using namespace widgets;
using namespace widgets::testing;

namespace {

// Each test gets a fresh form and notebook. The change, changed and tab-click events are logged in
// order in Events.
class NotebookTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TTestForm(420, 300, "Notebook");
        Book = new TOvcNotebook(Form);
        Book->SetParent(Form);
        Book->SetBounds(10, 10, 390, 240);
        // The handler both logs and decides: Allow comes from AllowChange, so a test can refuse a
        // change.
        Book->OnPageChange = [this](rtl::TObject*, int I, bool& Allow) {
            Events.push_back("change " + std::to_string(I));
            Allow = AllowChange;
        };
        Book->OnPageChanged = [this](rtl::TObject*, int I) { Events.push_back("changed " + std::to_string(I)); };
        Book->OnTabClick = [this](rtl::TObject*, int I) { Events.push_back("click " + std::to_string(I)); };
    }
    void TearDown() override { delete Form; }
    void AddPages(std::initializer_list<const char*> Captions) {
        for (const char* C : Captions) Book->AddPage(C);
    }
    // A click in the middle of page I's tab.
    void ClickTab(int I) {
        // TabRect is taken relative to the notebook, which is the control ClickAt is given.
        TRect R = Book->Pages(I)->TabRect();
        ClickAt(Book, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    }
    TTestForm* Form = nullptr;
    TOvcNotebook* Book = nullptr;
    std::vector<std::string> Events;
    bool AllowChange = true;
};

TEST_F(NotebookTest, PageIndexTakesOnlySelectablePages) {
    AddPages({"File", "Server"});
    EXPECT_EQ(Book->PageIndex(), 0);   // the first page added became current, quietly
    EXPECT_TRUE(Events.empty());
    // An index past either end throws EInvalidPageIndex.
    EXPECT_THROW(Book->SetPageIndex(5), EInvalidPageIndex);
    EXPECT_THROW(Book->SetPageIndex(-1), EInvalidPageIndex);
    Book->SetPageIndex(0);   // the current page: nothing happens
    EXPECT_TRUE(Events.empty());
    Book->Pages(1)->SetEnabled(false);
    // A disabled page is refused in the same way as an index out of range.
    EXPECT_THROW(Book->SetPageIndex(1), EInvalidPageIndex);
    Book->Pages(1)->SetEnabled(true);
    Book->SetPageIndex(1);
    EXPECT_EQ(Book->PageIndex(), 1);
    // A change that goes through fires change and then changed. It shows the new page and hides
    // the old one.
    EXPECT_EQ(Events, (std::vector<std::string>{"change 1", "changed 1"}));
    EXPECT_TRUE(Book->Pages(1)->Visible());
    EXPECT_FALSE(Book->Pages(0)->Visible());
    try {
        Book->SetPageIndex(7);
    } catch (const EInvalidPageIndex& E) {
        // Checks the exception's message text.
        EXPECT_STREQ(E.what(), "Invalid page index value");
    }
}

TEST_F(NotebookTest, ARefusedChangeLeavesEverythingAsItWas) {
    AddPages({"One", "Two"});
    AllowChange = false;
    // The refused change fires no changed event, and page 0 stays current and visible.
    Book->SetPageIndex(1);
    EXPECT_EQ(Book->PageIndex(), 0);
    EXPECT_TRUE(Book->Pages(0)->Visible());
    EXPECT_EQ(Events, (std::vector<std::string>{"change 1"}));
}

TEST_F(NotebookTest, AfterLoadingTheDefaultPageIsShownWithoutEvents) {
    auto* F = new TTestForm(300, 200);
    // While the new form is loading, AddPage and SetDefaultPageIndex fire nothing. EndLoading then
    // shows default page 2, still without events.
    F->BeginLoading();
    auto* B = new TOvcNotebook(F);
    B->SetParent(F);
    int Fired = 0;
    B->OnPageChange = [&](rtl::TObject*, int, bool&) { ++Fired; };
    B->OnPageChanged = [&](rtl::TObject*, int) { ++Fired; };
    B->AddPage("a");
    B->AddPage("b");
    B->AddPage("c");
    B->SetDefaultPageIndex(2);
    F->EndLoading();
    EXPECT_EQ(B->PageIndex(), 2);
    EXPECT_EQ(Fired, 0);
    EXPECT_FALSE(B->Pages(0)->Visible());
    EXPECT_TRUE(B->Pages(2)->Visible());
    delete F;
}

TEST_F(NotebookTest, GivenRowCountsFillRowsByQuotaAndSpreadTheRest) {
    // Five pages in two rows give a quota of two per row: p0 and p1 go to row 0, p2 and p3 to row
    // 1, and the leftover p4 goes back to row 0.
    AddPages({"p0", "p1", "p2", "p3", "p4"});
    Book->SetTabRowCount(2);
    Book->Relayout();
    const int Rows[] = {0, 0, 1, 1, 0};
    for (int I = 0; I < 5; ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(Book->Pages(I)->TabRow(), Rows[I]);
    }
    EXPECT_EQ(Book->RowCount(), 2);
    // Six rows for five pages is refused, and the row count stays 2.
    Book->SetTabRowCount(6);   // more rows than pages: refused
    EXPECT_EQ(Book->TabRowCount(), 2);
}

TEST_F(NotebookTest, OldStyleTabsAreEqualAndStretchedToTheRow) {
    AddPages({"Wide caption", "b", "c"});
    Book->SetOldStyle(true);
    Book->Relayout();
    // L is the row length the test expects the stretched tabs to fill: the width minus 4.
    int L = Book->Width() - 4;
    int W0 = Book->Pages(0)->TabWidth();
    int Sum = 0;
    for (int I = 0; I < 3; ++I) {
        // The widths may differ by one pixel, since L need not divide evenly by three.
        EXPECT_NEAR(Book->Pages(I)->TabWidth(), W0, 1);
        Sum += Book->Pages(I)->TabWidth();
    }
    EXPECT_EQ(Sum, L);
}

TEST_F(NotebookTest, OldStyleDropsRowsWithoutShownPagesBeforeStretching) {
    // Three rows asked for, the last one holding only a hidden page: it used to be divided by zero.
    AddPages({"one", "two", "three"});
    // Page 2 is hidden, and three rows are asked for. After the relayout only two rows remain: the
    // hidden page has width 0, and page 0 fills its row alone.
    Book->Pages(2)->SetPageVisible(false);
    Book->SetOldStyle(true);
    Book->SetTabRowCount(3);
    Book->Relayout();
    EXPECT_EQ(Book->RowCount(), 2);
    EXPECT_EQ(Book->Pages(2)->TabWidth(), 0);
    EXPECT_EQ(Book->Pages(0)->TabWidth(), Book->Width() - 4);
}

TEST_F(NotebookTest, AccelMarksAreNotMeasured) {
    // The accelerator marks must not add to a tab's measured width; all three are expected equal
    // to the plain caption's.
    AddPages({"Files", "&Files", "Fi&&les"});
    Book->Relayout();
    EXPECT_EQ(Book->Pages(1)->TabWidth(), Book->Pages(0)->TabWidth());
    EXPECT_EQ(Book->Pages(2)->TabWidth(), Book->Pages(0)->TabWidth());
}

TEST_F(NotebookTest, NarrowTabsWrapIntoSeveralRowsAndAClickBringsTheRowToThePage) {
    // A notebook 200 pixels wide forces the six tabs into more than one row.
    Book->SetWidth(200);
    AddPages({"General", "Connection", "Options", "Advanced", "Logging", "About"});
    Form->ShowOnTop();
    ASSERT_GT(Book->RowCount(), 1);
    Screenshot(Form, "notebook_rows");
    // Page 5 is used because its tab is on a row other than the active one, as the next line
    // asserts.
    int Far = 5;
    ASSERT_NE(Book->Pages(Far)->TabRow(), Book->ActiveRow());
    ClickTab(Far);
    EXPECT_EQ(Book->PageIndex(), Far);
    EXPECT_EQ(Book->ActiveRow(), Book->Pages(Far)->TabRow());
    // The active row is drawn last, next to the page.
    int Bottom = 0;
    // Bottom is the lowest tab edge of all. The clicked tab's row must reach it, which places that
    // row next to the page.
    for (int I = 0; I < Book->PageCount(); ++I) Bottom = std::max(Bottom, Book->Pages(I)->TabRect().Bottom);
    EXPECT_EQ(Book->Pages(Far)->TabRect().Bottom, Bottom);
    // The tab-click event comes after the change has gone through.
    EXPECT_EQ(Events, (std::vector<std::string>{"change 5", "changed 5", "click 5"}));
    Screenshot(Form, "notebook_rows_clicked");
}

TEST_F(NotebookTest, ClicksKeysAndCtrlTabChangeThePage) {
    AddPages({"&File", "&Server", "&Log"});
    auto* Edit = new TEdit(Form);
    Edit->SetParent(Book->Pages(1));
    Edit->SetBounds(10, 10, 120, 21);
    Form->ShowOnTop();
    Screenshot(Form, "notebook_one_row");

    ClickTab(1);
    EXPECT_EQ(Book->PageIndex(), 1);
    EXPECT_TRUE(Edit->Focused());   // the first control of the new page has the focus

    // Ctrl+Tab goes to the next page and Ctrl+Shift+Tab to the previous one, both wrapping at the
    // ends.
    PressKey(VK_TAB, {VK_CONTROL});
    EXPECT_EQ(Book->PageIndex(), 2);
    PressKey(VK_TAB, {VK_CONTROL});
    EXPECT_EQ(Book->PageIndex(), 0);   // wraps
    PressKey(VK_TAB, {VK_CONTROL, VK_SHIFT});
    EXPECT_EQ(Book->PageIndex(), 2);

    ClickTab(2);   // the current tab: focuses the notebook
    EXPECT_TRUE(Book->Focused());
    // With the notebook focused, Left, Home and End move between pages, and Right from the last
    // page wraps to 0.
    PressKey(VK_LEFT);
    EXPECT_EQ(Book->PageIndex(), 1);
    PressKey(VK_HOME);
    EXPECT_EQ(Book->PageIndex(), 0);
    PressKey(VK_END);
    EXPECT_EQ(Book->PageIndex(), 2);
    PressKey(VK_RIGHT);
    EXPECT_EQ(Book->PageIndex(), 0);

    Book->SetPageIndex(1);
    EXPECT_EQ(Book->PageIndex(), 1);
    EXPECT_TRUE(Book->Pages(1)->Visible());
}

TEST_F(NotebookTest, HomeWithEveryOtherPageDisabledStays) {
    AddPages({"a", "b", "c"});
    Book->SetPageIndex(1);
    // Only page 1 stays enabled, so Home and Right find no other page to select and the index
    // stays 1.
    Book->Pages(0)->SetEnabled(false);
    Book->Pages(2)->SetEnabled(false);
    Form->ShowOnTop();
    // Pumping after SetFocus lets the focus arrive before the keys are sent.
    Book->SetFocus();
    PumpFor(50);
    PressKey(VK_HOME);
    EXPECT_EQ(Book->PageIndex(), 1);
    PressKey(VK_RIGHT);
    EXPECT_EQ(Book->PageIndex(), 1);
}

TEST_F(NotebookTest, AnAcceleratorSelectsItsPage) {
    AddPages({"&File", "&Server"});
    Form->ShowOnTop();
    Book->SetFocus();
    PumpFor(50);
    // Alt+S matches the marked S of "&Server".
    PressKey('S', {VK_MENU});
    EXPECT_EQ(Book->PageIndex(), 1);
}

TEST_F(NotebookTest, ARemovedCurrentPageHandsOverToItsNeighbour) {
    AddPages({"a", "b", "c"});
    Book->SetPageIndex(2);
    // Deleting the current last page hands over to its neighbour at index 1, which is shown.
    Book->PageCollection()->Delete(2);
    EXPECT_EQ(Book->PageCount(), 2);
    EXPECT_EQ(Book->PageIndex(), 1);
    EXPECT_TRUE(Book->Pages(1)->Visible());
}

TEST_F(NotebookTest, TabsOnEverySide) {
    Form->SetClientHeight(520);
    Form->SetClientWidth(520);
    Book->SetBounds(10, 10, 240, 240);
    Book->Font()->SetName("Tahoma");
    Book->ActiveTabFont()->SetName("Tahoma");
    Book->ActiveTabFont()->SetStyle(TFontStyles{fsBold});
    AddPages({"Alpha", "Beta", "Gamma"});
    struct Side { TOvcTabOrientation O; int L, T; };
    // Three more notebooks, one for each other side, fill a two-by-two grid with the fixture's
    // notebook at the top left.
    const Side Sides[] = {{toRight, 270, 10}, {toBottom, 10, 270}, {toLeft, 270, 270}};
    for (const auto& S : Sides) {
        auto* B = new TOvcNotebook(Form);
        B->SetParent(Form);
        B->SetBounds(S.L, S.T, 240, 240);
        B->Font()->SetName("Tahoma");
        B->ActiveTabFont()->SetName("Tahoma");
        B->ActiveTabFont()->SetStyle(TFontStyles{fsBold});
        B->AddPage("Alpha");
        B->AddPage("Beta");
        B->AddPage("Gamma");
        B->SetTabOrientation(S.O);
        B->SetPageIndex(1);
        // Page 1 is current and gets its own tab colour, so the active tab is drawn on every side.
        B->Pages(1)->SetTabColor(0xE0F0FF);
    }
    Form->ShowOnTop();
    Screenshot(Form, "notebook_sides");
}

// A raster font of this system, or "" when it has none.
std::string RasterFont() {
    // The names are tried in order, and the first whose selected font is not TrueType is returned.
    for (const char* Name : {"System", "Fixedsys", "Terminal", "Courier", "MS Sans Serif", "Small Fonts"}) {
        TFont F;
        F.SetName(Name);
        HDC DC = GetDC(nullptr);
        // The font is selected into a screen DC to read its metrics, and the old object is
        // restored before the DC is released.
        HGDIOBJ Old = SelectObject(DC, F.Handle());
        TEXTMETRICA TM{};
        char Face[64] = {};
        GetTextMetricsA(DC, &TM);
        GetTextFaceA(DC, sizeof Face, Face);
        SelectObject(DC, Old);
        ReleaseDC(nullptr, DC);
        // The TMPF_TRUETYPE bit is clear for a font that is not TrueType.
        if (!(TM.tmPitchAndFamily & TMPF_TRUETYPE)) return Name;
    }
    return "";
}

TEST_F(NotebookTest, SideTabsNeedTrueTypeFonts) {
    AddPages({"a"});
    std::string Raster = RasterFont();
    if (Raster.empty()) GTEST_SKIP() << "no raster font on this system";
    Book->Font()->SetName(Raster);
    // A side orientation with a non-TrueType font throws EInvalidTabFont, and the orientation
    // stays toTop.
    EXPECT_THROW(Book->SetTabOrientation(toLeft), EInvalidTabFont);
    EXPECT_EQ(Book->TabOrientation(), toTop);
}

} // namespace
