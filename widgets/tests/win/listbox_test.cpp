// widgets/tests/win/listbox_test.cpp — the list box under Wine: tab stops in characters,
// the horizontal scroll extent that follows the widest item.
#include "widgets/win/listbox.h"

#include "formtest.h"
#include "widgets/messages.h"
#include "widgets/win/controller.h"

using namespace widgets;
using namespace widgets::testing;

namespace {

// Every list test works on one 200x120 list box at (10, 10) on the shared widget form.
class ListBoxTest : public WidgetFormTest {
protected:
    void SetUp() override {
        WidgetFormTest::SetUp();
        List = Form->Make<TOvcListBox>(10, 10, 200, 120);
        List->SetName("lb_log");
    }
    // The extent is read from the window itself, so the tests check what the control handed to the
    // list box, not a field of its own.
    int Extent() { return static_cast<int>(SendMessageA(List->Handle(), LB_GETHORIZONTALEXTENT, 0, 0)); }
    // The width of a text in the list's font, measured apart from the list.
    int Measure(const std::string& S) {
        // The old object is selected back before the DC is released, so the list's font is not
        // left selected in the list's DC.
        HDC DC = GetDC(List->Handle());
        HGDIOBJ Old = SelectObject(DC, List->Font()->Handle());
        SIZE Size{};
        GetTextExtentPoint32A(DC, S.c_str(), static_cast<int>(S.size()), &Size);
        SelectObject(DC, Old);
        ReleaseDC(List->Handle(), DC);
        return Size.cx;
    }
    TOvcListBox* List = nullptr;
};

TEST_F(ListBoxTest, HorizontalExtentFollowsTheWidestItem) {
    List->SetHorizontalScroll(true);
    Form->Show();
    // Clearing first means the extent is built only from the items added here.
    List->Items()->Clear();
    const std::string Long = "Copy completed. 125000 rows copied from table authors into pubs2";
    List->Items()->Add("a");
    // The expected extent is the widest item's text width plus 5 pixels; adding Long widens it,
    // while inserting the narrower "b" at the front leaves it unchanged.
    EXPECT_EQ(Extent(), Measure("a") + 5);
    List->Items()->Add(Long);
    EXPECT_EQ(Extent(), Measure(Long) + 5);
    EXPECT_TRUE(GetWindowLongA(List->Handle(), GWL_STYLE) & WS_HSCROLL);   // the scroll bar shows
    List->Items()->Insert(0, "b");
    EXPECT_EQ(Extent(), Measure(Long) + 5);
    List->Items()->Clear();
    // After Clear the test resets the extent and expects 5, the padding alone.
    List->ResetHorizontalExtent();
    EXPECT_EQ(Extent(), 5);   // an empty list
}

TEST_F(ListBoxTest, WithoutHorizontalScrollTheExtentIsLeftAlone) {
    Form->Show();
    List->Items()->Add(std::string(200, 'w'));
    // Without SetHorizontalScroll even a 200-character item leaves the extent at 0 and no
    // WS_HSCROLL style.
    EXPECT_EQ(Extent(), 0);
    EXPECT_FALSE(GetWindowLongA(List->Handle(), GWL_STYLE) & WS_HSCROLL);
}

TEST_F(ListBoxTest, TabStopsInCharactersBecomeDialogUnitsAndPixels) {
    Form->Show();
    std::vector<std::vector<int>> Sent;
    // The window procedure is swapped to record each LB_SETTABSTOPS array (WParam holds the count,
    // LParam the ints) before passing the message on, then restored.
    ui::TWndMethod Old = List->WindowProc;
    List->WindowProc = [&](ui::TMessage& M) {
        if (M.Msg == LB_SETTABSTOPS) {
            auto* Stops = reinterpret_cast<const int*>(M.LParam);
            Sent.emplace_back(Stops, Stops + M.WParam);
        }
        Old(M);
    };
    int Changes = 0;
    List->OnTabStopsChange = [&](rtl::TObject*) { ++Changes; };
    rtl::TStringList Stops;
    Stops.Add("10");
    Stops.Add("25");
    List->SetTabStops(&Stops);
    List->WindowProc = Old;

    // Stops given in characters become Average pixels each and Average * 4 / Base dialog units,
    // with integer division; for example with Average 7 and Base 8, the stop of 10 is 70 pixels
    // and 10 * 7 * 4 / 8 = 35 units.
    int Average = Measure(GetMessageText(30281)) / 52;
    int Base = LOWORD(GetDialogBaseUnits());
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0], (std::vector<int>{10 * Average * 4 / Base, 25 * Average * 4 / Base}));
    EXPECT_EQ(List->TabStopPixels(0), 10 * Average);
    EXPECT_EQ(List->TabStopPixels(1), 25 * Average);
    EXPECT_EQ(Changes, 1);

    // Items are measured at the tab positions.
    EXPECT_EQ(List->ItemWidth("a\tb"), 10 * Average + Measure("b"));
}

TEST_F(ListBoxTest, ABadTabStopRaisesAndKeepsThePreviousOnes) {
    rtl::TStringList Good;
    Good.Add("8");
    List->SetTabStops(&Good);
    rtl::TStringList Bad;
    Bad.Add("10");
    Bad.Add("x");
    // The bad entry "x" raises EConvertError and the stops from the previous call stay as they
    // were, so every entry is converted before anything is stored.
    EXPECT_THROW(List->SetTabStops(&Bad), rtl::EConvertError);
    ASSERT_EQ(List->TabStops()->Count(), 1);
    EXPECT_EQ(List->TabStops()->Strings(0), "8");
}

TEST_F(ListBoxTest, WithoutTabStopsItemsMeasureAsPlainText) {
    Form->Show();
    EXPECT_EQ(List->ItemWidth("plain text"), Measure("plain text"));
    // A null list clears the stops to an empty list.
    List->SetTabStops(nullptr);
    EXPECT_EQ(List->TabStops()->Count(), 0);
}

// The stops are 2, 4, ... 240; the hundredth, 200 characters, must be exactly 100 times the first,
// 2 characters, in pixels.
TEST_F(ListBoxTest, MoreThanAHundredTabStopsUseTheFirstHundred) {
    rtl::TStringList Many;
    for (int I = 1; I <= 120; ++I) Many.Add(std::to_string(I * 2));
    Form->Show();
    List->SetTabStops(&Many);
    EXPECT_EQ(List->TabStopPixels(99), List->TabStopPixels(0) * 100);
}

TEST_F(ListBoxTest, Screenshot) {
    Form->SetCaption("List box");
    List->SetBounds(10, 10, 400, 160);
    List->SetColor(ui::clInfoBk);
    List->SetHorizontalScroll(true);
    rtl::TStringList Stops;
    Stops.Add("12");
    Stops.Add("30");
    List->SetTabStops(&Stops);
    List->Items()->Add("17:20:01\tconnect\tConnected to DSQUERY as sa");
    List->Items()->Add("17:20:05\tcopy in\tCopy completed. 1250 rows copied");
    List->Items()->Add("17:21:44\tcopy out\tCopy completed. 1250 rows copied into c:\\data\\authors.txt, with a long tail to scroll");
    Screenshot("listbox");
}

} // namespace

namespace {

TEST_F(ListBoxTest, AttachedLabelStandsAboveAndFollows) {
    // With no visible label, AttachedLabel throws; making LabelInfo visible creates a label
    // captioned with its own name, left-aligned with its bottom on the list's top. The label
    // follows SetBounds after a pump and hides with the list, and hiding LabelInfo detaches it
    // again.
    EXPECT_THROW(List->AttachedLabel(), rtl::Exception);   // "Label not attached"
    Form->Show();
    List->LabelInfo()->SetVisible(true);
    TOvcAttachedLabel* L = List->AttachedLabel();
    EXPECT_EQ(L->Caption(), L->Name());
    EXPECT_EQ(L->Left(), List->Left());
    EXPECT_EQ(L->Top() + L->Height(), List->Top());
    List->SetBounds(40, 60, 200, 120);
    PumpFor(50);
    EXPECT_EQ(L->Left(), 40);
    EXPECT_EQ(L->Top() + L->Height(), 60);
    List->Hide();
    EXPECT_FALSE(L->Visible());
    List->LabelInfo()->SetVisible(false);
    EXPECT_THROW(List->AttachedLabel(), rtl::Exception);
}

TEST_F(ListBoxTest, TheFormsControllerIsTakenElseTheDefault) {
    // With no TOvcController on the form the list uses DefaultController; a controller created on
    // the form is found by a later list box when its window is created.
    EXPECT_EQ(List->Controller(), DefaultController());
    auto* C = new TOvcController(Form);
    auto* Second = Form->Make<TOvcListBox>(220, 10, 100, 100);
    Second->Handle();   // the window's creation finds the form's controller
    EXPECT_EQ(Second->Controller(), C);
    // Deleting the form's controller sends the list back to DefaultController.
    delete C;
    EXPECT_EQ(Second->Controller(), DefaultController());
}

} // namespace
