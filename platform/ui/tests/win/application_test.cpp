// The application's whole life, in a program of its own (it ends the message
// loop for good): CreateForm, Run until the main form closes, and the forms
// that are still there freed at program exit.
#include <gtest/gtest.h>

#include "ui/services.h"
#include "ui/win/forms.h"
#include "ui/win/stdctrls.h"

using namespace ui;

namespace {

class TMainForm : public TForm {
public:
    explicit TMainForm(rtl::TComponent* AOwner) : TForm(AOwner) {
        SetCaption("Tarnix");
        SetPosition(poScreenCenter);
        SetBounds(0, 0, 600, 550);
        Constraints()->SetMinWidth(600);
        Constraints()->SetMaxWidth(600);
        Constraints()->SetMinHeight(550);
        Constraints()->SetMaxHeight(550);
        auto* Log = new TListBox(this);
        Log->SetParent(this);
        Log->SetAlign(alBottom);
        Log->SetHeight(100);
        Log->Items()->Add("Started");
        Closer = new TTimer(this);
        Closer->SetInterval(200);
        Closer->OnTimer = [this](rtl::TObject*) { Close(); };
        OnCreate = [this](rtl::TObject*) { ++Created; };
        OnShow = [this](rtl::TObject*) { ++Shown; };
        OnClose = [this](rtl::TObject*, TCloseAction&) { ++Closed; };
    }
    TTimer* Closer;
    int Created = 0, Shown = 0, Closed = 0;
};

class TAboutBox : public TForm {
public:
    explicit TAboutBox(rtl::TComponent* AOwner) : TForm(AOwner) { SetCaption("About"); }
};

TEST(Application, RunsUntilTheMainFormClosesAndFreesFormsAtExit) {
    Application->Initialize();
    Application->SetTitle("Tarnix");
    TMainForm* Main = nullptr;
    TAboutBox* About = nullptr;
    Application->CreateForm(Main);
    Application->CreateForm(About);
    EXPECT_EQ(Application->MainForm(), Main);
    EXPECT_EQ(Main->Owner(), Application);
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Main->Created, 1);
    EXPECT_EQ(Main->Shown, 1);
    EXPECT_EQ(Main->Closed, 1);
    EXPECT_EQ(Main->Width(), 600);   // the constraints hold the size
    EXPECT_FALSE(About->Visible());
    EXPECT_TRUE(Application->ExeName().find("ui_app_tests") != std::string::npos);
    // Both forms stay alive here: the application frees them at exit.
}

} // namespace
