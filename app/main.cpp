// app/main.cpp — the program: title "Tarnix", the main window (which
// restores the saved settings), the about box made hidden, the message loop.
#include "ui/win/winapi.h"

#include "app/about.h"
#include "app/mainform.h"
#include "app/sysinfo.h"
#include "ui/services.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Read before any window exists.
    tarnix::ProcessorFacts();
    ui::Application->Initialize();
    ui::Application->SetTitle("Tarnix");
    tarnix::TMainForm* MainForm = nullptr;
    tarnix::TAboutBox* AboutBox = nullptr;
    ui::Application->Guard(ui::Application, [&] {
        ui::Application->CreateForm(MainForm);
        ui::Application->CreateForm(AboutBox);
    });
    if (!MainForm) return 1;
    MainForm->Show();
    ui::Application->Run();
    return 0;
}
