// widgets/tests/win/statusbar_test.cpp — the status bar under Wine: parts and texts as the
// system control holds them, container panels, owner-drawn panels and hints.
#include "widgets/win/statusbar.h"

#include <algorithm>
#include <vector>

#include "formtest.h"

using namespace widgets;
using namespace widgets::testing;

namespace {

// Each test gets a status bar named sb_main on the fixture's form; the helpers read the native
// control through status bar messages, so they check what the system holds and not the wrapper's
// own fields.
class StatusBarTest : public WidgetFormTest {
protected:
    void SetUp() override {
        WidgetFormTest::SetUp();
        Bar = new TO32StatusBar(Form);
        Bar->SetParent(Form);
        Bar->SetName("sb_main");
    }
    std::vector<int> Parts() {
        int Edges[256]{};
        // SB_GETPARTS fills up to 256 right edges and returns the number of parts; an edge of -1
        // means the part runs to the right end.
        int N = static_cast<int>(SendMessageA(Bar->Handle(), SB_GETPARTS, 256, reinterpret_cast<LPARAM>(Edges)));
        return std::vector<int>(Edges, Edges + N);
    }
    std::string PartText(int Part) {
        char Buf[512]{};
        // SB_GETTEXTA copies the part's text into Buf, so it reflects only texts the bar has
        // already sent.
        SendMessageA(Bar->Handle(), SB_GETTEXTA, static_cast<WPARAM>(Part), reinterpret_cast<LPARAM>(Buf));
        return Buf;
    }
    // Lets the bar paint, which sends the texts of changed panels.
    void Paint() {
        // Invalidate plus UpdateWindow forces the paint to happen now instead of at some later
        // idle time, and ProcessMessages then handles whatever that paint posted.
        Bar->Invalidate();
        UpdateWindow(Bar->Handle());
        ui::Application->ProcessMessages();
    }
    TO32StatusBar* Bar = nullptr;
};

TEST_F(StatusBarTest, TwoTextPanelsLikeTheMainWindow) {
    auto* P0 = Bar->Panels()->Add();
    P0->SetWidth(250);
    auto* P1 = Bar->Panels()->Add();
    P1->SetWidth(50);
    P0->SetText("Ready");
    P1->SetText("42");
    Form->Show();
    PumpFor(100);
    // The first edge, 250, is P0's width; P1's width of 50 does not appear because the last part
    // is sent as -1.
    EXPECT_EQ(Parts(), (std::vector<int>{250, -1}));   // the last panel runs to the end
    EXPECT_EQ(PartText(0), "Ready");
    EXPECT_EQ(PartText(1), "42");
    EXPECT_EQ(Bar->Height(), 19);
    EXPECT_EQ(Bar->Top() + Bar->Height(), Form->ClientHeight());   // aligned to the bottom
    // The new text reaches the control only through a paint, which is why Paint comes before
    // reading it back.
    P0->SetText("Copying");
    Paint();
    EXPECT_EQ(PartText(0), "Copying");
    EXPECT_EQ(P0->DisplayName(), "Copying");
}

TEST_F(StatusBarTest, NoPanelsShowOneEmptyPart) {
    Form->Show();
    PumpFor(50);
    // Even a bar with no panels has one part across its whole width.
    EXPECT_EQ(Parts(), (std::vector<int>{-1}));
    EXPECT_EQ(PartText(0), "");
}

TEST_F(StatusBarTest, AlignmentAndBevelTravelWithTheText) {
    // Sent is the text as read back, with one leading tab for centred and two for right-aligned
    // text; Flags is the drawing type the bar reports: 0 for lowered, SBT_NOBORDERS for none,
    // SBT_POPOUT for raised.
    struct Case { ui::TAlignment Align; TO32StatusPanelBevel Bevel; const char* Sent; int Flags; };
    const Case Cases[] = {
        {ui::taLeftJustify, spbLowered, "abc", 0},
        {ui::taCenter, spbNone, "\tabc", SBT_NOBORDERS},
        {ui::taRightJustify, spbRaised, "\t\tabc", SBT_POPOUT},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Sent);
        // Clearing the panels gives each case a fresh panel at part 0.
        Bar->Panels()->Clear();
        auto* P = Bar->Panels()->Add();
        P->SetText("abc");
        P->SetAlignment(C.Align);
        P->SetBevel(C.Bevel);
        Form->Show();
        Paint();
        EXPECT_EQ(PartText(0), C.Sent);
        LRESULT R = SendMessageA(Bar->Handle(), SB_GETTEXTLENGTHA, 0, 0);
        // The high word of the SB_GETTEXTLENGTHA result holds the part's drawing type.
        EXPECT_EQ(static_cast<int>(HIWORD(R)), C.Flags);
    }
}

TEST_F(StatusBarTest, SettingTheSameTextSendsNothing) {
    auto* P = Bar->Panels()->Add();
    P->SetText("same");
    Form->Show();
    Paint();
    int Sent = 0;
    // Wrapping WindowProc lets the test count messages while still passing each one on; the old
    // handler is put back at the end so later paints are not counted.
    ui::TWndMethod Old = Bar->WindowProc;
    Bar->WindowProc = [&](ui::TMessage& M) {
        if (M.Msg == SB_SETTEXTA) ++Sent;
        Old(M);
    };
    P->SetText("same");
    Paint();
    // Setting an unchanged text must not lead to an SB_SETTEXTA; the change to "other" then has to
    // lead to exactly one.
    EXPECT_EQ(Sent, 0);
    P->SetText("other");
    Paint();
    EXPECT_EQ(Sent, 1);
    Bar->WindowProc = Old;
}

// Panels past the 128th were asked for rectangles and, from the 256th on, sent texts whose
// part number ran into the drawing flags.
TEST_F(StatusBarTest, OnlyTheFirst128PanelsAreAddressed) {
    // The 300 panels are added inside BeginUpdate and EndUpdate, so they are applied as one
    // update.
    Bar->Panels()->BeginUpdate();
    for (int I = 0; I < 300; ++I) {
        auto* P = Bar->Panels()->Add();
        P->SetWidth(3);
        P->SetText("p" + std::to_string(I));
    }
    Bar->Panels()->EndUpdate();
    int Highest = -1;
    int Bad = 0;
    ui::TWndMethod Old = Bar->WindowProc;
    Bar->WindowProc = [&](ui::TMessage& M) {
        if (M.Msg == SB_SETTEXTA || M.Msg == SB_GETRECT) {
            // The low byte is the part number; any higher bit in WParam would be read by the
            // control as drawing flags.
            int Part = static_cast<int>(M.WParam & 0xFF);
            if (M.WParam & ~static_cast<WPARAM>(0xFF)) ++Bad;   // no flags were asked for
            Highest = std::max(Highest, Part);
        }
        Old(M);
    };
    Form->Show();
    // Both UpdatePanels calls, a text change on panel 200 and a bevel change on panel 299 are all
    // made while the hook listens, so every path that sends part messages is covered.
    Bar->UpdatePanels(true, false);
    Bar->UpdatePanels(false, true);
    Bar->Panels()->GetItem(200)->SetText("changed");
    Bar->Panels()->GetItem(299)->SetBevel(spbRaised);
    Paint();
    Bar->WindowProc = Old;
    // 128 parts with indices 0 to 127, so the highest number seen must be 127 even though 300
    // panels exist.
    EXPECT_EQ(Parts().size(), 128u);
    EXPECT_EQ(Highest, 127);
    EXPECT_EQ(Bad, 0);
    EXPECT_EQ(PartText(127), "p127");
}

TEST_F(StatusBarTest, SimplePanelShowsTheSimpleText) {
    Bar->Panels()->Add()->SetText("panel");
    Bar->SetSimpleText("Working...");
    Bar->SetSimplePanel(true);
    Form->Show();
    PumpFor(50);
    // SB_ISSIMPLE returns nonzero while the bar shows a single simple part.
    EXPECT_TRUE(SendMessageA(Bar->Handle(), SB_ISSIMPLE, 0, 0));
    EXPECT_EQ(PartText(0), "Working...");   // in simple mode every part reads the simple text
    // 10 is the length of "Working...": seven letters and three dots.
    EXPECT_EQ(GetWindowTextLengthA(Bar->Handle()), 10);
    Bar->SetSimplePanel(false);
    EXPECT_FALSE(SendMessageA(Bar->Handle(), SB_ISSIMPLE, 0, 0));
}

TEST_F(StatusBarTest, ContainerPanelHoldsAControlOnItsPart) {
    auto* P0 = Bar->Panels()->Add();
    P0->SetWidth(120);
    P0->SetText("Rows");
    auto* P1 = Bar->Panels()->Add();
    P1->SetWidth(150);
    P1->SetStyle(spsContainer);
    auto* P2 = Bar->Panels()->Add();
    P2->SetText("end");
    // Setting the spsContainer style gives the panel a container owned by the bar; it shares the
    // panel's ContainerIndex.
    TO32SBContainer* Box = P1->Container();
    ASSERT_NE(Box, nullptr);
    EXPECT_EQ(P1->ContainerIndex(), Box->ContainerIndex());
    EXPECT_EQ(Box->Owner(), Bar);
    // rfind with position 0 returns 0 only when the name starts with "Container".
    EXPECT_EQ(Box->Name().rfind("Container", 0), 0u);
    auto* Edit = Form->Make<ui::TEdit>(4, 5, 80, 21, Box);
    Edit->SetText("in the bar");
    Form->Show();
    Bar->UpdatePanels(true, true);
    PumpFor(50);
    RECT R{};
    SendMessageA(Bar->Handle(), SB_GETRECT, 1, reinterpret_cast<LPARAM>(&R));
    // Each side is inset by one pixel, so width and height shrink by 2: a part rect 150 wide gives
    // a box 148 wide.
    EXPECT_EQ(Box->Left(), R.left + 1);   // inset by one pixel inside the lowered bevel
    EXPECT_EQ(Box->Top(), R.top + 1);
    EXPECT_EQ(Box->Width(), R.right - R.left - 2);
    EXPECT_EQ(Box->Height(), R.bottom - R.top - 2);
    EXPECT_TRUE(Box->Visible());
    // The edit is placed at the top of the box, stretched to its height and loses its border,
    // whatever top and height it was created with.
    EXPECT_EQ(Edit->Top(), 0);
    EXPECT_EQ(Edit->Height(), Box->Height());
    EXPECT_EQ(Edit->BorderStyle(), ui::bsNone);

    // A second container, then the first one goes: the second keeps its slot and its part.
    P2->SetStyle(spsContainer);
    TO32SBContainer* Second = P2->Container();
    ASSERT_NE(Second, nullptr);
    P1->SetStyle(spsText);
    EXPECT_EQ(P1->ContainerIndex(), -1);
    EXPECT_EQ(P2->Container(), Second);
    // Removing the first container empties slot 0 without moving the second one into it, so the
    // count drops to 1 while the second keeps index and part.
    EXPECT_EQ(Bar->Containers()->Container(0), nullptr);
    EXPECT_EQ(Bar->Containers()->ContainerCount(), 1);
    // A new container never repeats a name.
    P0->SetStyle(spsContainer);
    EXPECT_NE(P0->Container()->Name(), Second->Name());
    Bar->UpdatePanels(true, true);
    SendMessageA(Bar->Handle(), SB_GETRECT, 2, reinterpret_cast<LPARAM>(&R));
    // After the update the second container sits on part 2, the part of P2.
    EXPECT_EQ(Second->Left(), R.left + 1);
}

TEST_F(StatusBarTest, OwnerDrawnPanelIsDrawnByTheEvent) {
    auto* P0 = Bar->Panels()->Add();
    P0->SetWidth(100);
    auto* P1 = Bar->Panels()->Add();
    P1->SetStyle(spsOwnerDraw);
    std::vector<int> Drawn;
    // Panel 0 is 100 wide, so the owner-drawn panel's rect must start at or after x = 100.
    Bar->OnDrawPanel = [&](TO32CustomStatusBar* Sender, TO32StatusPanel* Panel, const ui::TRect& Rect) {
        EXPECT_EQ(Sender, Bar);
        Drawn.push_back(Panel->Index());
        EXPECT_GE(Rect.Left, 100);
        Sender->Canvas()->FillRect(Rect);
    };
    Form->Show();
    Paint();
    PumpFor(50);
    ASSERT_FALSE(Drawn.empty());
    // The first draw call must be for panel 1, the only owner-drawn one.
    EXPECT_EQ(Drawn[0], 1);
}

TEST_F(StatusBarTest, TheHintOfTheControlUnderTheMouseGoesToPanelZero) {
    Bar->Panels()->Add()->SetWidth(250);
    Bar->Panels()->Add()->SetWidth(50);
    auto* Edit = Form->Make<ui::TEdit>(10, 10, 150, 21);
    Edit->SetHint("Name|The login name");
    // Application->Hint holds the part after the bar, so panel 0 should show "The login name" and
    // not "Name".
    ui::Application->OnHint = [&](rtl::TObject*) { Bar->Panels()->GetItem(0)->SetText(ui::Application->Hint()); };
    Form->Show();
    PumpFor(50);
    // The mouse itself goes over the edit and away again.
    SetForegroundWindow(Form->Handle());
    // Real mouse moves over the edit and away make the application change its hint; Paint then
    // makes the bar send the new text.
    MouseTo(Edit, 5, 5, 150);
    Paint();
    EXPECT_EQ(PartText(0), "The login name");
    MouseTo(Form, 300, 120, 150);
    Paint();
    // Leaving the edit for bare form area leaves the hint empty, and the empty hint clears panel
    // 0.
    EXPECT_EQ(PartText(0), "");
}

TEST_F(StatusBarTest, AutoHintPutsTheHintIntoPanelZeroOrTheSimpleText) {
    EXPECT_FALSE(Bar->ExecuteHintAction("ignored"));   // AutoHint off: not handled
    Bar->SetAutoHint(true);
    // With AutoHint on and no panels, the hint goes into SimpleText.
    EXPECT_TRUE(Bar->ExecuteHintAction("no panels"));
    EXPECT_EQ(Bar->SimpleText(), "no panels");
    Bar->Panels()->Add();
    EXPECT_TRUE(Bar->ExecuteHintAction("first panel"));
    EXPECT_EQ(Bar->Panels()->GetItem(0)->Text(), "first panel");
    int Hints = 0;
    Bar->OnHint = [&](rtl::TObject*) { ++Hints; };
    // Once OnHint is assigned, it takes the hint instead: the handler runs once and panel 0 keeps
    // its old text.
    EXPECT_TRUE(Bar->ExecuteHintAction("taken by OnHint"));
    EXPECT_EQ(Hints, 1);
    EXPECT_EQ(Bar->Panels()->GetItem(0)->Text(), "first panel");
}

TEST_F(StatusBarTest, FlippingReversesThePanelsForRightToLeft) {
    const char* Texts[] = {"a", "b", "c"};
    const int Widths[] = {50, 60, 70};
    for (int I = 0; I < 3; ++I) {
        auto* P = Bar->Panels()->Add();
        P->SetText(Texts[I]);
        P->SetWidth(Widths[I]);
    }
    Form->Show();
    PumpFor(50);
    // FlipChildren(true) reverses the order of the panels, texts and widths both.
    Bar->FlipChildren(true);
    EXPECT_EQ(Bar->Panels()->GetItem(0)->Text(), "c");
    EXPECT_EQ(Bar->Panels()->GetItem(2)->Text(), "a");
    EXPECT_EQ(Bar->Panels()->GetItem(2)->Width(), 50);                      // the old first width
    // "c" was last and ran to the end; now first, it gets what "b" and "a" leave: 60 + 50 = 110
    // pixels less than the client width.
    EXPECT_EQ(Bar->Panels()->GetItem(0)->Width(), Bar->ClientWidth() - 110);   // what the others leave
    Paint();
    EXPECT_EQ(PartText(0), "c");
}

TEST_F(StatusBarTest, AssignCopiesThePanelsProperties) {
    auto* A = Bar->Panels()->Add();
    A->SetText("a");
    A->SetWidth(77);
    A->SetAlignment(ui::taCenter);
    A->SetBevel(spbRaised);
    auto* B = Bar->Panels()->Add();
    B->Assign(A);
    EXPECT_EQ(B->Text(), "a");
    EXPECT_EQ(B->Width(), 77);
    EXPECT_EQ(B->Alignment(), ui::taCenter);
    EXPECT_EQ(B->Bevel(), spbRaised);
    EXPECT_EQ(Bar->About(), "v4.01");
}

TEST_F(StatusBarTest, Screenshot) {
    Form->SetCaption("Status bar");
    auto* Label = Form->Make<ui::TLabel>(10, 10, 200, 17);
    Label->SetCaption("A status bar with text, container and owner-drawn panels");
    auto* P0 = Bar->Panels()->Add();
    P0->SetWidth(150);
    P0->SetText("Copying table authors");
    auto* P1 = Bar->Panels()->Add();
    P1->SetWidth(60);
    P1->SetText("1250");
    P1->SetAlignment(ui::taRightJustify);
    auto* P2 = Bar->Panels()->Add();
    P2->SetWidth(110);
    P2->SetStyle(spsContainer);
    auto* Edit = Form->Make<ui::TEdit>(2, 0, 100, 17, P2->Container());
    Edit->SetText("batch 100");
    auto* P3 = Bar->Panels()->Add();
    P3->SetStyle(spsOwnerDraw);
    // A progress bar two thirds full.
    Bar->OnDrawPanel = [&](TO32CustomStatusBar* Sender, TO32StatusPanel*, const ui::TRect& R) {
        ui::TCanvas* C = Sender->Canvas();
        C->FillRect(R);
        C->Brush()->SetColor(ui::clGreen);
        // The bar is inset by 2 pixels on each side and two thirds of the inner width wide; for a
        // 100-pixel rect the inner width is 96 and the bar is 64 wide, with the product taken
        // before the division.
        C->FillRect(ui::TRect{R.Left + 2, R.Top + 2, R.Left + 2 + (R.Right - R.Left - 4) * 2 / 3, R.Bottom - 2});
    };
    Screenshot("statusbar");
}

} // namespace
