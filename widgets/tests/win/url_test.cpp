// The link label: shown text, opening through the shell (a stand-in answers), hover
// and visited colours, driven by the real mouse.
#include <gtest/gtest.h>

#include "input.h"
#include "ui/win/dialogs.h"
#include "widgets/win/url.h"

using namespace ui;
using namespace widgets;
using namespace widgets::testing;

namespace {

// Each test gets a link on a 300 by 160 form; the shell-open hook records every target it is given
// and answers with ShellAnswer, so no program is started.
class URLTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TTestForm(300, 160, "Links");
        // The link's properties are set between BeginLoading and EndLoading; the later tests
        // expect underline, hand cursor and autosize to be in place once loading has ended.
        Form->BeginLoading();
        Link = new TOvcURL(Form);
        Link->SetParent(Form);
        // The 10 by 10 bounds are only a start: AutoSize grows the link to fit its text.
        Link->SetBounds(20, 20, 10, 10);
        Link->Font()->SetColor(clBlue);
        Link->SetURL("https://tarnix.example/");
        Link->SetCaption("Tarnix home page");
        Link->OnClick = [this](rtl::TObject*) { ++Clicks; };
        Form->EndLoading();
        SetShellOpenHook([this](const std::string& Target) {
            Opened.push_back(Target);
            return ShellAnswer;
        });
    }
    void TearDown() override {
        // The hook is cleared before the form goes, so no later call records into a finished
        // fixture.
        SetShellOpenHook(nullptr);
        delete Form;
    }
    void ShowAndPark() {
        Form->ShowOnTop();
        MouseTo(Form, 250, 130);   // away from the link
    }
    TTestForm* Form = nullptr;
    TOvcURL* Link = nullptr;
    std::vector<std::string> Opened;
    bool ShellAnswer = true;
    int Clicks = 0;
};

TEST_F(URLTest, ShowsTheCaptionOrElseTheURL) {
    EXPECT_EQ(Link->Text(), "Tarnix home page");
    Link->SetCaption("");
    // With an empty caption the URL itself is shown.
    EXPECT_EQ(Link->Text(), "https://tarnix.example/");
    Link->SetURL("mailto:support@tarnix.example");
    EXPECT_EQ(Link->Text(), "mailto:support@tarnix.example");
    Link->SetCaption("Write to us");
    Link->SetURL("mailto:sales@tarnix.example");
    // A non-empty caption is shown no matter how the URL changes.
    EXPECT_EQ(Link->Text(), "Write to us");
}

TEST_F(URLTest, IsAnUnderlinedHandPointerLinkAfterLoading) {
    EXPECT_TRUE(Link->Font()->Style().Contains(fsUnderline));
    EXPECT_EQ(Link->Cursor(), crHandPoint);
    EXPECT_EQ(Link->HighlightColor(), 0x0000FF);
    EXPECT_TRUE(Link->AutoSize());
    EXPECT_GT(Link->Width(), 20);   // sized to its text
}

TEST_F(URLTest, AClickOpensTheTargetThroughTheShellAndShowsTheVisitedColourOnceLeft) {
    Link->SetVisitedColor(clPurple);
    Link->SetUseVisitedColor(true);
    ShowAndPark();
    ClickAt(Link, 5, 5);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], "https://tarnix.example/");
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Link->Font()->Color(), 0x0000FF);   // still under the mouse: lit
    MouseTo(Form, 250, 130);
    // Pumping lets the link handle the mouse leaving before its colour is checked.
    PumpFor(300);
    EXPECT_FALSE(Link->Hovering());
    EXPECT_EQ(Link->Font()->Color(), clPurple);
    Screenshot(Form, "url_visited");
}

TEST_F(URLTest, WithoutVisitedColourTheTextReturnsToItsColourAfterHoverAndClick) {
    ShowAndPark();
    // Two moves inside the link, so it registers the mouse as hovering.
    MouseTo(Link, 4, 4);
    MouseTo(Link, 6, 5);
    EXPECT_TRUE(Link->Hovering());
    EXPECT_EQ(Link->Font()->Color(), 0x0000FF);
    Screenshot(Form, "url_hover");
    // Pressing and releasing at the current position is a click on the link.
    MouseButton(true);
    MouseButton(false);
    EXPECT_EQ(Opened.size(), 1u);
    MouseTo(Form, 250, 130);
    PumpFor(300);
    // Without a visited colour the text goes back to the blue set in SetUp.
    EXPECT_EQ(Link->Font()->Color(), clBlue);
}

TEST_F(URLTest, AnEmptyURLOnlyFiresOnClickAndAFailedShellOnlyBeeps) {
    // With an empty URL a click reaches OnClick but never the shell.
    Link->SetURL("");
    ShowAndPark();
    ClickAt(Link, 5, 5);
    EXPECT_TRUE(Opened.empty());
    EXPECT_EQ(Clicks, 1);

    Link->SetURL("nowhere:at-all");
    ShellAnswer = false;
    MessageBoxLog().clear();
    ClickAt(Link, 5, 5);
    EXPECT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Clicks, 2);
    // A target the shell refuses is still handed over once, but no message box is shown.
    EXPECT_TRUE(MessageBoxLog().empty());
}

TEST_F(URLTest, OnlyTheFirst1023CharactersGoToTheShell) {
    // The target is 23 plus 2000 characters long, and the shell receives only its first 1023.
    Link->SetURL("https://tarnix.example/" + std::string(2000, 'x'));
    Link->Click();
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0].size(), 1023u);
}

} // namespace
