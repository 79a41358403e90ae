// app/about.h — the about box: the program's version, its home page and
// contact links, and what the system information component tells about the
// machine.
#pragma once
#include "app/image.h"
#include "app/sysinfo.h"
#include "ui/win/forms.h"
#include "ui/win/stdctrls.h"

namespace widgets {
class TOvcLabel;
class TOvcURL;
} // namespace widgets

namespace tarnix {

class TAboutBox : public ui::TForm {
public:
    explicit TAboutBox(rtl::TComponent* AOwner);

    TImage* img_logo;
    widgets::TOvcLabel* lab_program;
    ui::TLabel* lab_version;
    widgets::TOvcURL* url_home;
    widgets::TOvcURL* url_email;
    ui::TBevel* Bevel1;
    ui::TLabel* lab_sysinfo;
    ui::TLabel* lab_os;
    ui::TLabel* Label1;
    ui::TLabel* lab_total_mem;
    ui::TLabel* Label2;
    ui::TLabel* lab_avail_mem;
    ui::TLabel* Label3;
    ui::TLabel* lab_processor;
    ui::TLabel* Label4;
    ui::TLabel* lab_num_processors;
    ui::TLabel* lab_powered;
    ui::TButton* btn_ok;
    TSystemInfo* SystemInfo;

private:
    void FormCreate();
};

} // namespace tarnix
