// The folder bar: folders and items, the open folder changed by the real mouse, the
// scroll arrows from the program's resources, item clicks and hovers, rename in place,
// item rearranging, containers, and a form with the bar, a notebook and labels.
#include <gtest/gtest.h>

#include "input.h"
#include "ui/win/imglist.h"
#include "ui/win/stdctrls.h"
#include "widgets/win/label.h"
#include "widgets/win/lookoutbar.h"
#include "widgets/win/notebook.h"

using namespace ui;
using namespace widgets;
using namespace widgets::testing;

namespace {

// Icons of Size pixels: a coloured disc with a dark ring on the fuchsia mask colour.
void AddIcons(TImageList* List, int Size, std::initializer_list<TColor> Colors) {
    // For each colour one bitmap is drawn and added to the list, so an empty Colors list adds
    // nothing. The whole cell is first filled with fuchsia, which AddMasked then takes as the
    // transparent colour, so only the disc shows.
    for (TColor C : Colors) {
        TBitmap B;
        B.SetSize(Size, Size);
        B.Canvas()->Brush()->SetColor(clFuchsia);
        B.Canvas()->FillRect(Rect(0, 0, Size, Size));
        B.Canvas()->Brush()->SetColor(C);
        B.Canvas()->Pen()->SetColor(0x404040);
        // The disc is inset two pixels on every side: with Size 32 it spans 2 to 30.
        B.Canvas()->Ellipse(2, 2, Size - 2, Size - 2);
        B.Canvas()->Brush()->SetColor(clWhite);
        B.Canvas()->Pen()->SetColor(clWhite);
        // A small white highlight in the upper left of the disc: with Size 32 its box is (10,8) to
        // (16,15).
        B.Canvas()->Ellipse(Size / 3, Size / 4, Size / 2, Size / 2 - 1);
        List->AddMasked(&B, clFuchsia);
    }
}

// Each test gets a fresh form and bar. Every bar event is appended to Log in the order it fires,
// so a test can compare whole sequences.
class LookoutBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TTestForm(360, 360, "Folder bar");
        Bar = new TO32LookoutBar(Form);
        Bar->SetParent(Form);
        Bar->SetBounds(10, 10, 130, 300);
        // This handler both logs and decides: Allow is set from AllowChange, so a test sets
        // AllowChange to false to see a change refused.
        Bar->OnFolderChange = [this](rtl::TObject*, int I, bool& Allow, bool) {
            Log.push_back("change " + std::to_string(I));
            Allow = AllowChange;
        };
        Bar->OnFolderChanged = [this](rtl::TObject*, int I) { Log.push_back("changed " + std::to_string(I)); };
        Bar->OnFolderClick = [this](rtl::TObject*, TMouseButton, TShiftState, int I) {
            Log.push_back("folder click " + std::to_string(I));
        };
        Bar->OnItemClick = [this](rtl::TObject*, TMouseButton, TShiftState, int I) {
            Log.push_back("item click " + std::to_string(I));
        };
        // The hover handler also copies the item's description into the bar's hint, which
        // HoverAndClickReportTheItem reads back.
        Bar->OnMouseOverItem = [this](rtl::TObject*, TO32LookOutBtnItem* Item) {
            Log.push_back("over " + Item->Caption());
            Bar->SetHint(Item->Description());
        };
    }
    // The bar, the image lists and the list box are all created with Form as their owner, and only
    // the form is deleted here.
    void TearDown() override { delete Form; }
    // Two folders: two items in the first and one in the second, with the first opened. Log is
    // cleared last, so the events fired while the folders are built never reach a test's
    // expectations.
    void TwoFolders() {
        auto* Copy = Bar->AddFolder("Copy Type");
        Copy->AddItem("File to Server", 0, "Copies a data file to and from a server");
        Copy->AddItem("Server to Server", 1, "Copies data between databases and servers");
        auto* Tools = Bar->AddFolder("Tools");
        Tools->AddItem("Options", 2);
        Bar->SetActiveFolder(0);
        Log.clear();
    }
    // The icon rectangle is read at call time, so the click follows scrolling and folder changes.
    void ClickItem(int I) {
        TRect R = Bar->OpenFolder()->Items(I)->IconRect();
        ClickAt(Bar, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    }
    TTestForm* Form = nullptr;
    TO32LookoutBar* Bar = nullptr;
    std::vector<std::string> Log;
    bool AllowChange = true;
};

TEST_F(LookoutBarTest, ABarWithoutFoldersShowsOnlyItsBackground) {
    Form->ShowOnTop();
    EXPECT_EQ(Bar->ActiveFolder(), -1);
    EXPECT_FALSE(Bar->UpArrow()->Visible());
    EXPECT_FALSE(Bar->DownArrow()->Visible());
    // With no folder nothing is drawn over the face. The colour goes through ColorToRGB because
    // clInactiveCaption is a system colour and not a plain RGB value.
    EXPECT_EQ(ScreenPixel(Bar, 60, 150), ColorToRGB(clInactiveCaption));
}

TEST_F(LookoutBarTest, NewFoldersOpenAndRemovedOnesHandTheOpenFolderOn) {
    Bar->AddFolder("A");
    // Each new folder becomes the open one: A gives 0, and B then gives 1.
    EXPECT_EQ(Bar->ActiveFolder(), 0);
    Bar->AddFolder("B");
    EXPECT_EQ(Bar->ActiveFolder(), 1);
    // Folder names are built from the folder's index, so the second folder is LookoutFolder1.
    EXPECT_EQ(Bar->Folders(1)->Name(), "LookoutFolder1");
    // Deleting folder 0 while folder 1 is open moves B to index 0, and the open index follows it.
    // Deleting the last folder returns to -1, as with no folders.
    Bar->FolderCollection()->Delete(0);
    EXPECT_EQ(Bar->ActiveFolder(), 0);
    Bar->FolderCollection()->Delete(0);
    EXPECT_EQ(Bar->ActiveFolder(), -1);
}

TEST_F(LookoutBarTest, PropertyLimits) {
    // The style is set first because the test expects the cool-tab style to raise a button height
    // of 12 to 17.
    Bar->SetDrawingStyle(dsCoolTab);
    Bar->SetButtonHeight(12);
    EXPECT_EQ(Bar->ButtonHeight(), 17);
    // A scroll delta of 0 is raised to 1. An item spacing of 0 is ignored, and the earlier value
    // stays.
    Bar->SetScrollDelta(0);
    EXPECT_EQ(Bar->ScrollDelta(), 1);
    rtl::Word Spacing = Bar->ItemSpacing();
    Bar->SetItemSpacing(0);
    EXPECT_EQ(Bar->ItemSpacing(), Spacing);
    // Switching to the etched style also removes the border and turns the item font white.
    Bar->SetDrawingStyle(dsEtchedButton);
    EXPECT_EQ(Bar->BorderStyle(), bsNone);
    EXPECT_EQ(Bar->ItemFont()->Color(), clWhite);
    auto* F = Bar->AddFolder("F");
    // Item names join the folder index and the item index: Item0-0 and then Item0-1.
    EXPECT_EQ(F->AddItem("x")->Name(), "Item0-0");
    EXPECT_EQ(F->AddItem("y")->Name(), "Item0-1");
}

TEST_F(LookoutBarTest, AClickOnAFolderButtonOpensIt) {
    TwoFolders();
    Form->ShowOnTop();
    TRect B = Bar->Folders(1)->ButtonRect();
    // x = 40 lies well inside the 130-pixel bar, and y is the middle of folder 1's button.
    ClickAt(Bar, 40, (B.Top + B.Bottom) / 2);
    EXPECT_EQ(Bar->ActiveFolder(), 1);
    // The folder click is reported before OnFolderChange is asked, and changed follows only after
    // the change was allowed.
    EXPECT_EQ(Log, (std::vector<std::string>{"folder click 1", "change 1", "changed 1"}));
    // The second folder's button now sits right under the first one.
    EXPECT_EQ(Bar->Folders(1)->ButtonRect().Top, Bar->ButtonHeight());
    Log.clear();
    // The refusing handler now blocks the change. The click in the top half of folder 0's button
    // is logged, and so is the change query, but no changed event fires and folder 1 stays open.
    AllowChange = false;
    ClickAt(Bar, 40, Bar->ButtonHeight() / 2);
    EXPECT_EQ(Bar->ActiveFolder(), 1);   // refused
    EXPECT_EQ(Log, (std::vector<std::string>{"folder click 0", "change 0"}));
}

TEST_F(LookoutBarTest, HoverAndClickReportTheItem) {
    // These are 32-pixel images for the large-icon folders. The list's owner is Form, so TearDown
    // frees it.
    auto* Images = new TImageList(Form);
    Images->SetWidth(32);
    Images->SetHeight(32);
    AddIcons(Images, 32, {0x3080E0, 0x40B040, 0xC06020});
    Bar->SetImages(Images);
    TwoFolders();
    Form->ShowOnTop();
    TRect R = Bar->OpenFolder()->Items(1)->IconRect();
    // The two moves are one pixel apart and both land over item 1. Log must hold exactly one hover
    // entry, so staying over the same item does not fire OnMouseOverItem again.
    MouseTo(Bar, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    MouseTo(Bar, (R.Left + R.Right) / 2 + 1, (R.Top + R.Bottom) / 2);
    EXPECT_EQ(Log, (std::vector<std::string>{"over Server to Server"}));
    EXPECT_EQ(Bar->HotItem(), 1);
    EXPECT_EQ(Bar->Hint(), "Copies data between databases and servers");
    Screenshot(Form, "lookoutbar_hot_item");
    // A press and release at the hovered point select item 1, and OnItemClick is the last event
    // logged.
    MouseButton(true);
    MouseButton(false);
    EXPECT_EQ(Bar->SelectedItem(), 1);
    EXPECT_EQ(Log.back(), "item click 1");
}

TEST_F(LookoutBarTest, TheScrollArrowsComeFromTheResourcesAndScrollALongFolder) {
    // Twelve items, with two folder buttons taking room, overflow the 300-pixel bar. So the down
    // arrow is expected and the up arrow stays hidden while the list starts at item 0.
    auto* F = Bar->AddFolder("Many");
    for (int I = 0; I < 12; ++I) F->AddItem("Item " + std::to_string(I));
    Bar->AddFolder("Other");
    Bar->SetActiveFolder(0);
    Form->ShowOnTop();
    // ASSERT stops the test here, so the width check and the clicks below never run on an empty
    // glyph.
    ASSERT_FALSE(Bar->DownArrow()->Glyph()->Empty());   // ORDOWNARROW from the program's resources
    EXPECT_EQ(Bar->DownArrow()->Glyph()->Width(), 17);
    ASSERT_TRUE(Bar->DownArrow()->Visible());
    EXPECT_FALSE(Bar->UpArrow()->Visible());
    Screenshot(Form, "lookoutbar_arrows");
    TOvcSpeedButton* Down = Bar->DownArrow();
    // The point (8,7) lies inside the arrow button. One click scrolls by a single item: TopItem
    // goes from 0 to 1.
    ClickAt(Bar, Down->Left() + 8, Down->Top() + 7);
    EXPECT_EQ(Bar->TopItem(), 1);
    // Pumping lets the bar show the up arrow now that the list no longer starts at item 0.
    PumpFor(50);
    ASSERT_TRUE(Bar->UpArrow()->Visible());
    // Held down, the arrow repeats.
    MouseTo(Bar, Down->Left() + 8, Down->Top() + 7);
    // Holding the button for 800 ms lets the repeat carry TopItem past 2.
    MouseButton(true);
    PumpFor(800);
    MouseButton(false);
    int Top = Bar->TopItem();
    EXPECT_GT(Top, 2);
    TOvcSpeedButton* Up = Bar->UpArrow();
    // A single click on the up arrow moves back exactly one item, to Top - 1.
    ClickAt(Bar, Up->Left() + 8, Up->Top() + 7);
    EXPECT_EQ(Bar->TopItem(), Top - 1);
    // Another folder starts at the top again.
    Bar->SetActiveFolder(1);
    // TopItem belongs to the open folder's view, so opening folder 1 starts it at 0.
    EXPECT_EQ(Bar->TopItem(), 0);
}

TEST_F(LookoutBarTest, RenameInPlaceIsTakenWithEnterAndDroppedWithEscape) {
    TwoFolders();
    Form->ShowOnTop();
    // RenameItem takes a folder and an item: the edit opens over item 1 of folder 0, holding its
    // current caption.
    Bar->RenameItem(0, 1);
    ASSERT_TRUE(Bar->RenameEdit()->Visible());
    EXPECT_EQ(Bar->RenameEdit()->Text(), "Server to Server");
    Screenshot(Form, "lookoutbar_rename");
    // The caption ends up as just "Servers", so the typed text replaces the edit's whole starting
    // text. Enter closes the edit and takes the text.
    TypeText("Servers");
    PressKey(VK_RETURN);
    EXPECT_FALSE(Bar->RenameEdit()->Visible());
    EXPECT_EQ(Bar->Folders(0)->Items(1)->Caption(), "Servers");

    Bar->RenameItem(0, 0);
    TypeText("Nothing");
    // Escape closes the edit and drops the typed text, so the caption is unchanged.
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(Bar->RenameEdit()->Visible());
    EXPECT_EQ(Bar->Folders(0)->Items(0)->Caption(), "File to Server");

    // RenameFolder edits folder 1's caption. Here no key ends the edit: the press on the bar below
    // does.
    Bar->RenameFolder(1);
    TypeText("Extras");
    ClickAt(Bar, 60, 120);   // a press on the bar ends the rename, taking the text
    EXPECT_EQ(Bar->Folders(1)->Caption(), "Extras");
}

TEST_F(LookoutBarTest, SmallIconsWithoutImagesOrIndexPaint) {
    // The small-icon paint used to draw image -1 of a missing list.
    auto* F = Bar->AddFolder("Small");
    // Small icons are set before any image list exists. Item 0 has no image index, and item 1 has
    // index 5, which no list holds yet.
    F->SetIconSize(isSmall);
    F->AddItem("No index");
    F->AddItem("Index 5", 5);
    Form->ShowOnTop();
    // Small-icon items still stack from top to bottom: item 1's label lies below item 0's.
    EXPECT_GT(F->Items(1)->LabelRect().Top, F->Items(0)->LabelRect().Top);
    // Then a one-image 16-pixel list is set, and an item with the valid index 0 is added and
    // painted.
    auto* Images = new TImageList(Form);
    AddIcons(Images, 16, {0x3080E0});
    Bar->SetImages(Images);
    F->AddItem("Good", 0);
    Bar->Repaint();
    PumpFor(50);
    // The test expects a small icon's left edge at x = 8 in the bar.
    EXPECT_EQ(F->Items(2)->IconRect().Left, 8);
}

TEST_F(LookoutBarTest, CaptionsAreFittedToTheBar) {
    // The bar is narrowed to 90 pixels before the folder is added, so every caption has to be
    // fitted.
    Bar->SetWidth(90);
    auto* F = Bar->AddFolder("A folder caption far too long for the bar");
    F->AddItem("Supercalifragilistic expialidocious");
    F->AddItem("Antidisestablishmentarianism");
    Form->ShowOnTop();
    std::string D = F->DisplayCaption();
    // The folder caption is cut and ends in three dots.
    EXPECT_EQ(D.substr(D.size() - 3), "...");
    // Two words: the first word is too wide, so it is cut with dots, and the second word follows
    // after a blank.
    std::string Two = F->Items(0)->DisplayText();
    EXPECT_NE(Two.find("... "), std::string::npos);   // the first word cut, a blank, then the rest
    std::string One = F->Items(1)->DisplayText();
    // A single overlong word: it is cut, ends in dots, and no blank is added.
    EXPECT_EQ(One.substr(One.size() - 3), "...");
    EXPECT_EQ(One.find(' '), std::string::npos);
}

TEST_F(LookoutBarTest, AnItemDraggedDownKeepsItsName) {
    auto* F = Bar->AddFolder("Folder");
    F->AddItem("First");
    F->AddItem("Second");
    F->AddItem("Third");
    // Counts OnArrange calls. The drop below must fire it exactly once.
    int Arranged = 0;
    Bar->OnArrange = [&](rtl::TObject*) { ++Arranged; };
    Form->ShowOnTop();
    // The name is kept so the moved item can be recognised after the reorder.
    std::string Name = F->Items(0)->Name();
    TRect First = F->Items(0)->IconRect();
    TRect Third = F->Items(2)->IconRect();
    // The press is on the centre of First's icon.
    MouseTo(Bar, (First.Left + First.Right) / 2, (First.Top + First.Bottom) / 2);
    MouseButton(true);
    MouseTo(Bar, 10, Third.Top - 4);   // the gap above the third item
    // The second move, one pixel lower, has the bar place the insertion mark. MarkPosition is -1
    // when no place is marked, and 0 or more while one is.
    MouseTo(Bar, 10, Third.Top - 3);
    EXPECT_GE(Bar->MarkPosition(), 0);
    // Releasing drops First into the gap above Third. The order becomes Second, First, Third, and
    // First keeps its Name.
    MouseButton(false);
    EXPECT_EQ(Arranged, 1);
    EXPECT_EQ(F->Items(0)->Caption(), "Second");
    EXPECT_EQ(F->Items(1)->Caption(), "First");
    EXPECT_EQ(F->Items(1)->Name(), Name);
    EXPECT_EQ(F->Items(2)->Caption(), "Third");
}

// A list box's item dragged onto the bar with the mouse: the bar asks OnDragOver where it
// may go, marks the place between items, opens a folder whose button the drag passes, and
// hands OnDragDrop the open folder and the drop index.
class LookoutDropTest : public LookoutBarTest {
protected:
    // The base SetUp runs first, so Form and Bar exist before the list box and the folders are
    // attached.
    void SetUp() override {
        LookoutBarTest::SetUp();
        List = new TListBox(Form);
        List->SetParent(Form);
        List->SetBounds(180, 10, 150, 120);
        for (const char* S : {"alpha", "beta", "gamma"}) List->Items()->Add(S);
        // BeginDrag(false) starts the drag only after the mouse has moved past the drag threshold,
        // so a press alone is still a list-box click.
        List->OnMouseDown = [this](rtl::TObject*, TMouseButton Button, TShiftState, int, int) {
            if (Button == mbLeft) List->BeginDrag(false);
        };
        // Records the drag's target: the bar on an accepted drop, and nullptr when the drop is
        // refused or cancelled.
        List->OnEndDrag = [this](rtl::TObject*, rtl::TObject* Target, int, int) { Ends.push_back(Target); };
        auto* F = Bar->AddFolder("Folder");
        for (const char* S : {"One", "Two", "Three"}) F->AddItem(S);
        Bar->AddFolder("Other")->AddItem("Four");
        Bar->SetActiveFolder(0);
        // Two answers come back: Folder allows a drop in a gap between items (shown by the mark),
        // and Item allows a drop onto an item. The source is checked to be the list box on every
        // call.
        Bar->OnDragOver = [this](rtl::TObject*, rtl::TObject* Source, int, int, TDragState, bool& Folder, bool& Item) {
            EXPECT_EQ(Source, List);
            Folder = AcceptFolder;
            Item = AcceptItem;
        };
        // Each drop records its source, the open folder's index and the drop index.
        Bar->OnDragDrop = [this](rtl::TObject*, rtl::TObject* Source, int, int, int FolderIndex, int ItemIndex) {
            Drops.push_back({Source, FolderIndex, ItemIndex});
        };
        // The form is shown here, so every drop test drives real windows from the start.
        Form->ShowOnTop();
    }
public:
    // Gives an item of the open folder. It is public because the case lambdas in the tests call
    // it.
    TO32LookOutBtnItem* Item(int I) { return Bar->OpenFolder()->Items(I); }

protected:
    // Presses the left button on list item I and moves the mouse past the drag threshold.
    void PickUp(int I) {
        RECT R{};
        // LB_GETITEMRECT fills R with list item I's rectangle in the list box's client
        // coordinates.
        SendMessageA(List->Handle(), LB_GETITEMRECT, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&R));
        MouseTo(List, R.left + 20, (R.top + R.bottom) / 2);
        MouseButton(true);
        // The move is 8 pixels right and 6 down from the press, which takes the mouse past the
        // drag threshold.
        MouseTo(List, R.left + 28, (R.top + R.bottom) / 2 + 6);
    }
    struct TDrop { rtl::TObject* Source; int Folder, Index; };
    TListBox* List = nullptr;
    // By default a drop into a gap is accepted and a drop onto an item is refused.
    bool AcceptFolder = true, AcceptItem = false;
    std::vector<TDrop> Drops;
    std::vector<rtl::TObject*> Ends;
};

TEST_F(LookoutDropTest, AListItemDroppedBetweenItemsBelowThemOrOnOne) {
    struct Case {
        const char* Where;
        bool AcceptFolder, AcceptItem;
        std::function<TPoint(LookoutDropTest&)> At;   // a point of the bar
        int DropIndex;                                 // -1: refused
        bool Mark;
    };
    // Each case gives a point on the bar, the expected drop index, and whether an insertion mark
    // should show.
    const Case kCases[] = {
        {"the gap above Two", true, false, [](LookoutDropTest& T) { return TPoint{60, T.Item(1)->IconRect().Top - 3}; }, 1, true},
        {"below the last item", true, false, [](LookoutDropTest& T) { return TPoint{60, T.Item(2)->LabelRect().Bottom + 8}; }, 3, true},
        {"on Three", true, true, [](LookoutDropTest& T) {
             // The drop on Three aims at the centre of its icon, which is accepted only when
             // AcceptItem is true.
             TRect R = T.Item(2)->IconRect();
             return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
         }, 2, false},
        {"refused", false, false, [](LookoutDropTest& T) { return TPoint{60, T.Item(1)->IconRect().Top - 3}; }, -1, false},
    };
    // Each case starts fresh: the answers are set, both logs are cleared, and list item 1 is
    // picked up again.
    for (const auto& C : kCases) {
        SCOPED_TRACE(C.Where);
        AcceptFolder = C.AcceptFolder;
        AcceptItem = C.AcceptItem;
        Drops.clear();
        Ends.clear();
        PickUp(1);
        EXPECT_TRUE(List->Dragging());
        EXPECT_EQ(List->ItemIndex(), 1);   // the list box took its press
        TPoint P = C.At(*this);
        // The first move enters the bar. The second, two pixels on, has OnDragOver answered at the
        // exact point.
        MouseTo(Bar, P.X - 2, P.Y);
        MouseTo(Bar, P.X, P.Y);
        // The cursor shows the answer: crDrag when the drop would be accepted, crNoDrop when it is
        // refused.
        EXPECT_EQ(GetCursor(), CursorHandle(C.DropIndex >= 0 ? crDrag : crNoDrop));
        if (C.Mark) {
            // Midway in a gap of under six pixels, else three below its top.
            int Top = C.DropIndex < 3 ? Item(C.DropIndex - 1)->LabelRect().Bottom + 1 : Item(2)->LabelRect().Bottom + 1;
            int Bottom = C.DropIndex < 3 ? Item(C.DropIndex)->IconRect().Top - 1 : Bar->ItemsRect().Bottom - 1;
            EXPECT_EQ(Bar->MarkPosition(), Bottom - Top < 6 ? Top + (Bottom - Top) / 2 : Top + 3);
            if (C.DropIndex == 1) Screenshot(Form, "lookout_drop_mark");
        }
        // The release ends the drag and clears the mark, whatever the case.
        MouseButton(false);
        EXPECT_FALSE(List->Dragging());
        EXPECT_EQ(Bar->MarkPosition(), -1);
        if (C.DropIndex >= 0) {
            ASSERT_EQ(Drops.size(), 1u);
            EXPECT_EQ(Drops[0].Source, List);
            EXPECT_EQ(Drops[0].Folder, 0);
            EXPECT_EQ(Drops[0].Index, C.DropIndex);
            EXPECT_EQ(Ends, (std::vector<rtl::TObject*>{Bar}));
        } else {
            EXPECT_TRUE(Drops.empty());
            EXPECT_EQ(Ends, (std::vector<rtl::TObject*>{nullptr}));
        }
        EXPECT_EQ(Bar->OpenFolder()->ItemCount(), 3);   // the bar's own items stay
    }
}

TEST_F(LookoutDropTest, PassingAFolderButtonOpensItForTheDrop) {
    PickUp(0);
    TRect Other = Bar->Folders(1)->ButtonRect();
    // The drag passes folder 1's button. The second move makes the bar see the drag over it, and
    // the bar opens that folder.
    MouseTo(Bar, 40, (Other.Top + Other.Bottom) / 2);
    MouseTo(Bar, 42, (Other.Top + Other.Bottom) / 2);
    EXPECT_EQ(Bar->ActiveFolder(), 1);
    // The point lies below Four, the only item of folder 1, so the drop index is 1.
    MouseTo(Bar, 60, Item(0)->LabelRect().Bottom + 8);
    EXPECT_GE(Bar->MarkPosition(), 0);
    MouseButton(false);
    ASSERT_EQ(Drops.size(), 1u);
    EXPECT_EQ(Drops[0].Folder, 1);
    EXPECT_EQ(Drops[0].Index, 1);
}

TEST_F(LookoutDropTest, EscapeCancelsAndAShortMoveIsNoDrag) {
    PickUp(2);
    MouseTo(Bar, 60, Item(1)->IconRect().Top - 3);
    EXPECT_GE(Bar->MarkPosition(), 0);
    // Escape ends the drag while the button is still held: the mark goes, and the drag cursor with
    // it.
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(List->Dragging());
    EXPECT_EQ(Bar->MarkPosition(), -1);
    EXPECT_NE(GetCursor(), CursorHandle(crDrag));
    // The release after the cancel drops nothing, and OnEndDrag reports a nullptr target.
    MouseButton(false);
    EXPECT_TRUE(Drops.empty());
    EXPECT_EQ(Ends, (std::vector<rtl::TObject*>{nullptr}));

    // Pressed and released within the threshold: a click, not a drag.
    Ends.clear();
    RECT R{};
    SendMessageA(List->Handle(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&R));
    MouseTo(List, R.left + 20, (R.top + R.bottom) / 2);
    MouseButton(true);
    // A move of only two pixels each way stays within the threshold: no drag starts, and the
    // release selects item 0 as a click.
    MouseTo(List, R.left + 22, (R.top + R.bottom) / 2 + 2);
    EXPECT_EQ(Bar->MarkPosition(), -1);
    MouseButton(false);
    EXPECT_FALSE(List->Dragging());
    EXPECT_EQ(List->ItemIndex(), 0);
    EXPECT_TRUE(Drops.empty());
    EXPECT_EQ(Ends, (std::vector<rtl::TObject*>{nullptr}));
}

TEST_F(LookoutDropTest, AnAutomaticDragStartsAtThePress) {
    // With the mouse-down handler cleared, any drag comes only from the automatic drag mode.
    List->OnMouseDown = nullptr;
    List->SetDragMode(dmAutomatic);
    RECT R{};
    SendMessageA(List->Handle(), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&R));
    MouseTo(List, R.left + 20, (R.top + R.bottom) / 2);
    MouseButton(true);
    // In automatic mode the drag begins at the press itself, with no threshold to pass.
    EXPECT_TRUE(List->Dragging());
    EXPECT_EQ(List->ItemIndex(), -1);   // the press went to the drag, not to the list box
    // The gap above item 0 gives drop index 0.
    MouseTo(Bar, 60, Item(0)->IconRect().Top - 3);
    MouseButton(false);
    ASSERT_EQ(Drops.size(), 1u);
    EXPECT_EQ(Drops[0].Index, 0);
}

TEST_F(LookoutBarTest, ContainerSlotsSurviveARemovedContainer) {
    auto* A = Bar->AddFolder("A");
    Bar->AddFolder("B");
    auto* C = Bar->AddFolder("C");
    // Both A and C become containers, and each gets its own panel with its own name.
    A->SetFolderType(ftContainer);
    C->SetFolderType(ftContainer);
    TO32FolderContainer* PanelC = Bar->FolderContainer(2);
    ASSERT_NE(PanelC, nullptr);
    EXPECT_NE(Bar->FolderContainer(0)->Name(), PanelC->Name());
    // A goes back to the default type and loses its container index. C's panel pointer does not
    // change, so dropping A's panel does not renumber C's.
    A->SetFolderType(ftDefault);
    EXPECT_EQ(A->ContainerIndex(), -1);
    EXPECT_EQ(Bar->FolderContainer(2), PanelC);   // C still finds its own panel
    Form->ShowOnTop();
    // Opening C, the last of three folders, shows its panel under all three buttons, at 3 ×
    // ButtonHeight.
    Bar->SetActiveFolder(2);
    PumpFor(50);
    EXPECT_TRUE(PanelC->Visible());
    EXPECT_EQ(PanelC->Top(), Bar->ButtonHeight() * 3);
}

TEST(LookoutBarStyles, EveryDrawingStyle) {
    auto* Form = new TTestForm(580, 300, "Drawing styles");
    const TO32FolderDrawingStyle Styles[] = {dsDefButton, dsEtchedButton, dsCoolTab, dsStandardTab};
    std::vector<TO32LookoutBar*> Bars;
    // Four bars sit 142 pixels apart. Each has an open folder, a closed one and a disabled one.
    for (int I = 0; I < 4; ++I) {
        auto* Bar = new TO32LookoutBar(Form);
        Bar->SetParent(Form);
        Bar->SetBounds(8 + I * 142, 8, 134, 250);
        Bar->SetDrawingStyle(Styles[I]);
        auto* A = Bar->AddFolder("Copy Type");
        A->AddItem("File to Server");
        Bar->AddFolder("Tools")->AddItem("Options");
        auto* Off = Bar->AddFolder("Disabled");
        Off->SetEnabled(false);
        Bar->SetActiveFolder(0);
        Bars.push_back(Bar);
    }
    Form->ShowOnTop();
    // Hot tracking on the second folder of the first two bars.
    for (int I = 0; I < 2; ++I) {
        TRect B = Bars[static_cast<std::size_t>(I)]->Folders(1)->ButtonRect();
        MouseTo(Bars[static_cast<std::size_t>(I)], 50, (B.Top + B.Bottom) / 2);
    }
    Screenshot(Form, "lookoutbar_styles");
    // The test expects the cool-tab bar (index 2) to have a button height of 20.
    EXPECT_EQ(Bars[2]->ButtonHeight(), 20);
    delete Form;
}

// The navigation of the program's window: the bar on the left, a notebook whose page
// the bar's items choose, and labels.
TEST(LookoutBarForm, ABarANotebookAndLabels) {
    auto* Form = new TTestForm(600, 420, "Tarnix");
    auto* Images = new TImageList(Form);
    Images->SetWidth(32);
    Images->SetHeight(32);
    AddIcons(Images, 32, {0x3080E0, 0x40B040});
    auto* Bar = new TO32LookoutBar(Form);
    Bar->SetParent(Form);
    Bar->SetBounds(4, 4, 130, 380);
    Bar->SetImages(Images);
    auto* Copy = Bar->AddFolder("Copy Type");
    Copy->AddItem("File to Server", 0, "Copies a data file to and from a server");
    Copy->AddItem("Server to Server", 1, "Copies data between databases and servers");
    auto* Small = Bar->AddFolder("Small icons");
    Small->SetIconSize(isSmall);
    Small->AddItem("One", 0);
    Small->AddItem("Two", 1);
    Bar->SetActiveFolder(0);
    auto* Book = new TOvcNotebook(Form);
    Book->SetParent(Form);
    Book->SetBounds(140, 4, 452, 380);
    Book->AddPage("File");
    Book->AddPage("Server");
    // The item index picks the page: item 1 chooses page 1. Book is captured by reference; the
    // local lives until the form is deleted at the end.
    Bar->OnItemClick = [&](rtl::TObject*, TMouseButton, TShiftState, int I) { Book->SetPageIndex(I); };
    const char* Names[] = {"Custom", "Text", "Windows", "Embossed", "Gold", "Steel"};
    // Each of the two pages gets one label for every scheme from csText to csSteel. Names is
    // indexed by the scheme's value.
    for (int P = 0; P < 2; ++P)
        for (int S = csText; S <= csSteel; ++S) {
            auto* L = new TOvcLabel(Form);
            L->SetParent(Book->Pages(P));
            // Label tops step by 52 pixels per scheme, and each label is 44 pixels high, so they
            // do not overlap.
            L->SetBounds(12, 10 + (S - 1) * 52, 420, 44);
            L->SetCaption(std::string(P == 0 ? "File: " : "Server: ") + Names[S]);
            L->SetColorScheme(static_cast<TOvcColorScheme>(S));
            // Raised and shadowed appearances alternate with the parity of the scheme value.
            L->SetAppearance(S % 2 ? apRaised : apShadow);
        }
    Form->ShowOnTop();
    Screenshot(Form, "navigation_file");
    TRect R = Copy->Items(1)->IconRect();
    ClickAt(Bar, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    EXPECT_EQ(Book->PageIndex(), 1);
    Screenshot(Form, "navigation_server");
    TRect B = Small->ButtonRect();
    // The click on Small's button opens folder 1.
    ClickAt(Bar, 40, (B.Top + B.Bottom) / 2);
    EXPECT_EQ(Bar->ActiveFolder(), 1);
    // The mouse is moved off the bar, so no hover highlight shows in the screenshot.
    MouseTo(Form, 300, 400);
    Screenshot(Form, "navigation_small_icons");
    delete Form;
}

} // namespace
