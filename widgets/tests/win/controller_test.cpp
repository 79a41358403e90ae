// The controller, the visual base classes, attached labels and container lists under Wine.
#include <gtest/gtest.h>

#include <filesystem>

#include "screenshot.h"
#include "ui/services.h"
#include "ui/win/forms.h"
#include "ui/win/stdctrls.h"
#include "widgets/messages.h"
#include "widgets/win/base.h"
#include "widgets/win/containerlist.h"
#include "widgets/win/controller.h"

using namespace widgets;
using ui::testing::PumpFor;

namespace {

// A plain entry-style control: a white box with a frame.
class TBoxControl : public TOvcCustomControlEx {
public:
    // The tab stop lets the box take the focus through SetFocus and the tab order, which the focus
    // and label tests rely on.
    explicit TBoxControl(rtl::TComponent* AOwner) : TOvcCustomControlEx(AOwner) {
        SetTabStop(true);
        SetColor(ui::clWindow);
    }

protected:
    // Rectangle fills the whole client area with the window-colour brush and outlines it with the
    // black pen, so the box shows as a framed white field in screenshots.
    void Paint() override {
        Canvas()->Brush()->SetColor(ui::clWindow);
        Canvas()->Pen()->SetColor(ui::clBlack);
        Canvas()->Rectangle(0, 0, Width(), Height());
    }
};

class TBoxForm : public ui::TForm {
public:
    TBoxForm(rtl::TComponent* AOwner, bool WithController) : ui::TForm(AOwner) {
        SetCaption("Attached labels");
        SetPosition(ui::poScreenCenter);
        SetClientWidth(320);
        SetClientHeight(140);
        if (WithController) {
            // Owned by the form, this controller is what FindController finds; without it the
            // boxes fall back to DefaultController.
            Controller = new TOvcController(this);
            Controller->SetName("OvcController1");
        }
        First = Make("First", 20, 40);
        Second = Make("Second", 20, 90);
    }
    // The form is both owner and parent, so deleting the form frees the boxes, and the control's
    // name becomes the stem of its attached label's name.
    TBoxControl* Make(const std::string& Name, int X, int Y) {
        auto* C = new TBoxControl(this);
        C->SetName(Name);
        C->SetParent(this);
        C->SetBounds(X, Y, 140, 24);
        return C;
    }
    TOvcController* Controller = nullptr;
    TBoxControl* First;
    TBoxControl* Second;
};

class ControllerTest : public ::testing::Test {
protected:
    // Every message box is answered with IDOK_ through the hook, so no dialog blocks the test, and
    // the log starts empty so counts in each test begin at zero.
    void SetUp() override {
        ui::MessageBoxLog().clear();
        ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) { return ui::IDOK_; });
    }
    void TearDown() override {
        delete Form;
        ui::SetMessageBoxHook(nullptr);
    }
    // The pump lets the form create its window handles and handle its posted messages before any
    // check runs.
    void Open(bool WithController) {
        Form = new TBoxForm(nullptr, WithController);
        Form->Show();
        PumpFor(100);
    }
    TBoxForm* Form = nullptr;
};

} // namespace

// DefaultController hands back the same ownerless controller on each call. Its epoch is a whole
// century, the defaults are three entry options and three entry commands with insert mode on, and
// SetAbout leaves About at "v4.01".
TEST_F(ControllerTest, DefaultsEpochAndAbout) {
    TOvcController* C = DefaultController();
    ASSERT_EQ(C, DefaultController());
    EXPECT_EQ(C->Owner(), nullptr);
    EXPECT_EQ(C->Epoch() % 100, 0);
    EXPECT_TRUE(C->EntryOptions() == (TEntryOptions{efoAutoSelect, efoBeepOnError, efoInsertPushes}));
    EXPECT_EQ(C->EntryCommands()->Count(), 3);
    EXPECT_TRUE(C->InsertMode());
    C->SetAbout("v9");
    EXPECT_EQ(C->About(), "v4.01");

    auto* Own = new TOvcController(nullptr);
    Own->SetEpoch(1900);
    // The epoch range is 1600 to 3999: 1599 and 4000 are ignored and the earlier 1900 stays, while
    // both ends are taken as given.
    for (int Bad : {1599, 4000}) {
        Own->SetEpoch(Bad);
        EXPECT_EQ(Own->Epoch(), 1900);
    }
    for (int Good : {1600, 3999}) {
        Own->SetEpoch(Good);
        EXPECT_EQ(Own->Epoch(), Good);
    }
    // Once OnGetEpoch is set, the handler's value is what Epoch returns, over the stored 3999.
    Own->OnGetEpoch = [](rtl::TObject*, rtl::Integer& E) { E = 2000; };
    EXPECT_EQ(Own->Epoch(), 2000);
    // Own has no owner, so nothing else frees it.
    Own->Free();
}

// A control asks for its controller each time, so freeing the form's controller makes it fall back
// to the default, and a controller added later is picked up.
TEST_F(ControllerTest, ControlsFindTheFormsControllerOrTheDefault) {
    Open(true);
    EXPECT_EQ(FindController(Form), Form->Controller);
    EXPECT_EQ(FindParentForm(Form->First), Form);
    EXPECT_EQ(Form->First->Controller(), Form->Controller);
    Form->Controller->Free();   // the link is cleared
    Form->Controller = nullptr;
    EXPECT_EQ(Form->First->AssignedController(), nullptr);
    EXPECT_EQ(Form->First->Controller(), DefaultController());

    auto* Later = new TOvcController(Form);   // a controller put on the form is taken
    EXPECT_EQ(Form->Second->Controller(), Later);
}

// Without an OnError handler the error becomes one message box holding the text for its code; with
// a handler the code goes to it and the log stays at one entry.
TEST_F(ControllerTest, ErrorsGoToOnErrorOrAMessageBox) {
    Open(false);
    TOvcController* C = Form->First->Controller();
    ASSERT_EQ(C, DefaultController());
    C->DoOnError(Form->First, 30179, GetMessageText(30179));
    ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(ui::MessageBoxLog()[0].Text, "Value is not within required range");

    auto* Own = new TOvcController(Form);
    rtl::Word Code = 0;
    Own->OnError = [&](rtl::TObject*, rtl::Word E, const std::string&) { Code = E; };
    Own->DoOnError(Form->First, 30181, GetMessageText(30181));
    EXPECT_EQ(Code, 30181);
    EXPECT_EQ(ui::MessageBoxLog().size(), 1u);
}

TEST_F(ControllerTest, DeferredMessagesAndFocusEvents) {
    Open(true);
    TOvcController* C = Form->Controller;
    std::vector<std::pair<rtl::TObject*, rtl::Word>> Notified;
    std::vector<std::string> Edits;
    C->OnDelayNotify = [&](rtl::TObject* S, rtl::Word Code) { Notified.emplace_back(S, Code); };
    C->OnPreEdit = [&](rtl::TObject* S, ui::TWinControl* Losing) {
        Edits.push_back("pre " + static_cast<rtl::TComponent*>(S)->Name() + " " + (Losing ? Losing->Name() : "-"));
    };
    std::vector<std::string> Focus;
    Form->First->AfterEnter = [&](rtl::TObject*) { Focus.push_back("enter First"); };
    Form->First->AfterExit = [&](rtl::TObject*) { Focus.push_back("exit First"); };
    Form->Second->AfterEnter = [&](rtl::TObject*) { Focus.push_back("enter Second"); };
    Form->Second->SetFocus();
    PumpFor(50);
    Focus.clear();

    C->PostFocusControl(Form->Second);
    C->PostPreEdit(Form->Second, Form->First);
    C->DelayNotify(Form->Second, 7);
    // All three requests are posted, so none of their handlers runs until messages are pumped.
    EXPECT_TRUE(Notified.empty());   // deferred until the current message is done
    // The direct SetFocus to First is handled first and the posted focus request then moves the
    // focus to Second, which gives the enter, exit, enter order checked below.
    Form->First->SetFocus();
    PumpFor(100);
    EXPECT_EQ(Notified, (std::vector<std::pair<rtl::TObject*, rtl::Word>>{{Form->Second, 7}}));
    EXPECT_EQ(Edits, std::vector<std::string>{"pre Second First"});
    EXPECT_TRUE(Form->Second->Focused());
    EXPECT_EQ(Focus, (std::vector<std::string>{"enter First", "exit First", "enter Second"}));
}

// Focus, notify and pre-edit requests for Doomed plus a label message posted to its window are all
// pending when it is freed. Only First's notify may arrive, and nothing may run on the freed
// control.
TEST_F(ControllerTest, AControlFreedWithItsMessagesQueuedIsNotReached) {
    // The controller's messages carry the control's address; it was used after the free.
    Open(true);
    TOvcController* C = Form->Controller;
    std::vector<rtl::TObject*> Notified;
    C->OnDelayNotify = [&](rtl::TObject* S, rtl::Word) { Notified.push_back(S); };
    TBoxControl* Doomed = Form->Second;
    C->PostFocusControl(Doomed);
    C->DelayNotify(Doomed, 1);
    C->PostPreEdit(Doomed, Form->First);
    C->DelayNotify(Form->First, 2);
    Doomed->SetFocus();                                             // AfterEnter/AfterExit queued to itself
    PostMessageA(Doomed->Handle(), OM_POSITIONLABEL, 0, 0);
    bool EnteredFreed = false;
    // Set after SetFocus and before Free, so the flag turns true only if a queued exit reaches the
    // freed control.
    Doomed->AfterExit = [&](rtl::TObject*) { EnteredFreed = true; };
    Doomed->Free();
    // The form's pointer is cleared so nothing later in the test reaches the freed box.
    Form->Second = nullptr;
    PumpFor(100);
    EXPECT_EQ(Notified, std::vector<rtl::TObject*>{Form->First});
    EXPECT_FALSE(EnteredFreed);
}

TEST_F(ControllerTest, AttachedLabelFollowsItsControl) {
    Open(true);
    TBoxControl* Box = Form->First;
    // No label exists until LabelInfo is made visible.
    EXPECT_THROW(Box->AttachedLabel(), rtl::Exception);
    try {
        Box->AttachedLabel();
    } catch (const rtl::Exception& E) {
        EXPECT_EQ(E.Message(), "Label not attached");
    }
    Box->LabelInfo()->SetVisible(true);
    PumpFor(50);
    TOvcAttachedLabel* L = Box->AttachedLabel();
    // The label is named from the control's name with "Label1" appended, is owned by the form, and
    // sits with its bottom edge on the control's top.
    EXPECT_EQ(L->Name(), "FirstLabel1");
    EXPECT_EQ(L->Caption(), "FirstLabel1");
    EXPECT_EQ(L->Owner(), Form);
    EXPECT_EQ(L->Control(), Box);
    EXPECT_EQ(L->Left(), Box->Left());
    EXPECT_EQ(L->Top() + L->Height(), Box->Top());   // standing on the control

    Box->SetBounds(150, 60, 140, 24);   // the label follows once the posted message is handled
    PumpFor(50);
    EXPECT_EQ(L->Left(), 150);
    EXPECT_EQ(L->Top() + L->Height(), 60);

    // The box is at left 150, so moving the label to 170 gives an X offset of 170 - 150 = 20. The
    // top is unchanged, so the Y offset stays 0.
    L->SetLeft(170);   // moving the label sets the offsets
    EXPECT_EQ(Box->LabelInfo()->OffsetX(), 20);
    EXPECT_EQ(Box->LabelInfo()->OffsetY(), 0);

    Box->Hide();
    EXPECT_FALSE(L->Visible());
    Box->Show();
    EXPECT_TRUE(L->Visible());

    Form->Second->LabelInfo()->SetVisible(true);
    PumpFor(50);
    EXPECT_EQ(Form->Second->AttachedLabel()->Name(), "SecondLabel1");
    std::filesystem::create_directories("screenshots");
    PumpFor(200);
    ASSERT_TRUE(ui::testing::SaveWindowPng(Form->Handle(), "screenshots/attached_labels.png"));

    // Hiding the label info destroys the label, so the form no longer finds it by name.
    Box->LabelInfo()->SetVisible(false);   // frees the label
    EXPECT_EQ(Form->FindComponent("FirstLabel1"), nullptr);
    EXPECT_THROW(Box->AttachedLabel(), rtl::Exception);
}

// OnPositionChange fires only on a real change: setting X to its current 0 is silent, and
// SetOffsets(3, 4) counts once although both values change.
TEST_F(ControllerTest, LabelInfoCallbacksOnlyOnChange) {
    TOvcLabelInfo Info;
    int Moves = 0;
    Info.OnPositionChange = [&](rtl::TObject*) { ++Moves; };
    Info.SetOffsetX(0);
    EXPECT_EQ(Moves, 0);
    Info.SetOffsets(3, 4);
    EXPECT_EQ(Moves, 1);
    EXPECT_FALSE(Info.OffsetsStored());
}

TEST_F(ControllerTest, LabelOfAControlOnAnotherFormSendsNothing) {
    Open(true);
    auto* Other = new ui::TForm(nullptr);
    Other->Show();
    // The label is owned and parented by another form, so First never records it as its attached
    // label.
    auto* L = new TOvcAttachedLabel(Other, Form->First);
    L->SetParent(Other);
    L->SetBounds(5, 5, 50, 15);
    PumpFor(50);
    EXPECT_THROW(Form->First->AttachedLabel(), rtl::Exception);   // never recorded
    delete Other;
}

namespace {
// The destructor counts each free into a counter held by reference, which must outlive every
// TCounted.
struct TCounted : rtl::TObject {
    explicit TCounted(int& N) : Count(N) {}
    ~TCounted() override { ++Count; }
    int& Count;
};
} // namespace

TEST_F(ControllerTest, ContainerListSlotsAndNames) {
    int Freed = 0;
    {
        TO32ContainerList List(nullptr);
        // AddContainer returns the slot each container went into: 0, 1 and 2 here.
        for (int I = 0; I < 3; ++I) EXPECT_EQ(List.AddContainer(new TCounted(Freed)), I);
        // Removing a container used to shift the later ones: their holders addressed the wrong one.
        rtl::TObject* Third = List.Container(2);
        // Removing slot 1 frees its container and leaves an empty slot, so the container in slot 2
        // keeps its index.
        List.RemoveContainer(1);
        EXPECT_EQ(Freed, 1);
        EXPECT_EQ(List.Container(1), nullptr);
        EXPECT_EQ(List.Container(2), Third);
        EXPECT_EQ(List.AddContainer(new TCounted(Freed)), 3);   // slots are not reused
        // The live containers are in slots 0, 2 and 3, so the count is 3. Leaving the scope frees
        // those three, which with the earlier removal makes Freed 4.
        EXPECT_EQ(List.ContainerCount(), 3);
    }
    EXPECT_EQ(Freed, 4);

    auto* Owner = new rtl::TComponent(nullptr);
    auto* C1 = new rtl::TComponent(Owner);
    // NewContainerName picks the lowest "ContainerN" not yet used under Owner, so Container1
    // becomes free again once C1 is gone.
    C1->SetName(TO32ContainerList::NewContainerName(Owner));
    auto* C2 = new rtl::TComponent(Owner);
    C2->SetName(TO32ContainerList::NewContainerName(Owner));
    EXPECT_EQ(C1->Name(), "Container1");
    EXPECT_EQ(C2->Name(), "Container2");
    C1->Free();
    EXPECT_EQ(TO32ContainerList::NewContainerName(Owner), "Container1");   // free again, and unique
    Owner->Free();
}

namespace {
// Two unrelated collectible classes let the collection's type check be tried with a control of the
// wrong class.
class TPageControl : public TOvcCollectibleControl {
public:
    explicit TPageControl(rtl::TComponent* AOwner) : TOvcCollectibleControl(AOwner) {}
};
class TOtherControl : public TOvcCollectibleControl {
public:
    explicit TOtherControl(rtl::TComponent* AOwner) : TOvcCollectibleControl(AOwner) {}
};
} // namespace

TEST_F(ControllerTest, CollectionsOfControls) {
    auto* Plain = new rtl::TComponent(nullptr);
    try {
        // A collection refuses an owner that is a plain TComponent.
        TOvcCollection Bad(Plain, CollectibleClassOf<TPageControl>("TPageControl"));
        FAIL();
    } catch (const rtl::Exception& E) {
        EXPECT_EQ(E.Message(), "Owner must be a TOvcComponent or TOvcCustomComponent descendant");
    }
    Plain->Free();

    auto* Owner = new TBoxControl(nullptr);
    auto* Stray = new TOtherControl(Owner);
    try {
        // Owner has no collection yet, which gives a different message from the wrong-type case
        // further on.
        Stray->JoinOwnerCollection();
        FAIL();
    } catch (const rtl::Exception& E) {
        EXPECT_EQ(E.Message(), "No collection exists in the owner component");
    }
    {
        TOvcCollection Pages(Owner, CollectibleClassOf<TPageControl>("TPageControl"));
        int Changes = 0;
        auto Saved = Owner->WindowProc;
        // The wrapper counts OM_PROPCHANGE messages sent to the owner and hands every message on
        // to the saved procedure, so the owner behaves as before.
        Owner->WindowProc = [&](ui::TMessage& M) {
            if (M.Msg == OM_PROPCHANGE) ++Changes;
            Saved(M);
        };
        auto* P1 = Pages.Add();
        P1->SetName("Page1");
        auto* P2 = new TPageControl(Owner);
        P2->SetName("Page2");
        P2->JoinOwnerCollection();
        EXPECT_EQ(Pages.Count(), 2);
        EXPECT_EQ(Pages.ItemByName("Page2"), P2);
        // Name lookup is case-sensitive: "page2" finds nothing.
        EXPECT_EQ(Pages.ItemByName("page2"), nullptr);
        try {
            Stray->JoinOwnerCollection();
            FAIL();
        } catch (const rtl::Exception& E) {
            EXPECT_EQ(E.Message(), "No collection found for this type");
        }
        EXPECT_THROW(Pages.InsertItem(Stray), rtl::Exception);
        Pages.Delete(0);
        EXPECT_EQ(Pages.Count(), 1);
        EXPECT_EQ(Owner->FindComponent("Page1"), nullptr);
        EXPECT_EQ(Changes, 3);
        // The old procedure is put back before Changes and Saved, which the wrapper captures, go
        // out of scope.
        Owner->WindowProc = Saved;
    }
    // Freeing Owner also frees Stray and Page2, which it owns.
    Owner->Free();
}
