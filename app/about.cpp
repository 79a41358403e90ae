// app/about.cpp — the about box.
#include "app/about.h"

#include "app/texts.h"
#include "rtl/sysutils.h"
#include "widgets/win/label.h"
#include "widgets/win/url.h"

namespace tarnix {

namespace {
// Creates a control of type T owned by Form, so the form frees it, parents it to Form so it shows
// there, and places it; the caller sets everything else.
template <class T> T* Make(ui::TForm* Form, const char* Name, int Left, int Top, int Width, int Height) {
    auto* Control = new T(Form);
    Control->SetName(Name);
    Control->SetParent(Form);
    Control->SetBounds(Left, Top, Width, Height);
    return Control;
}

// Every label made here is 13 pixels high; auto-size is turned off so a long caption keeps the
// given width instead of growing the label across the dialog.
ui::TLabel* MakeLabel(ui::TForm* Form, const char* Name, const char* Caption, int Left, int Top, int Width = 160) {
    auto* Label = Make<ui::TLabel>(Form, Name, Left, Top, Width, 13);
    Label->SetAutoSize(false);
    Label->SetCaption(Caption);
    return Label;
}

// Left edge of the value column for the memory and processor facts: their caption labels start at
// 12 and are 130 wide, so values begin 8 pixels past where the captions end (12 + 130 = 142, then
// 150).
constexpr int FactLeft = 150;
} // namespace

TAboutBox::TAboutBox(rtl::TComponent* AOwner) : ui::TForm(AOwner) {
    SetName("AboutBox");
    SetCaption("About Tarnix");
    SetBorderStyle(ui::bsDialog);
    SetPosition(ui::poScreenCenter);
    SetClientWidth(325);
    SetClientHeight(333);

    // Owned by the box, so it lives and goes with it; FormCreate reads every fact from it.
    SystemInfo = new TSystemInfo(this);
    SystemInfo->SetName("SystemInfo");

    // The 64 by 64 size holds only until LoadFromResource, which resizes the image to the bitmap
    // it loads.
    img_logo = Make<TImage>(this, "img_logo", 12, 12, 64, 64);
    img_logo->LoadFromResource("ABOUT_LOGO");
    lab_program = Make<widgets::TOvcLabel>(this, "lab_program", 90, 10, 220, 36);
    lab_program->SetCaption(app::SProgramName);
    lab_version = MakeLabel(this, "lab_version", app::SVersion, 92, 50);
    url_home = Make<widgets::TOvcURL>(this, "url_home", 92, 68, 200, 13);
    url_home->SetURL(app::SHomePage);
    url_email = Make<widgets::TOvcURL>(this, "url_email", 92, 86, 200, 13);
    url_email->SetCaption(app::SContactCaption);
    url_email->SetURL(app::SContactAddress);
    // Links look like links: underlined, in the link colour.
    for (widgets::TOvcURL* Url : {url_home, url_email}) {
        Url->Font()->SetStyle(ui::TFontStyles{ui::fsUnderline});
        Url->Font()->SetColor(ui::clBlue);
    }

    Bevel1 = Make<ui::TBevel>(this, "Bevel1", 8, 110, 309, 2);
    Bevel1->SetShape(ui::bsTopLine);
    lab_sysinfo = MakeLabel(this, "lab_sysinfo", " System Information ", 12, 120);
    lab_sysinfo->Font()->SetStyle(ui::TFontStyles{ui::fsBold});
    lab_os = MakeLabel(this, "lab_os", "", 12, 142, 300);
    Label1 = MakeLabel(this, "Label1", "Total Memory:", 12, 166, 130);
    lab_total_mem = MakeLabel(this, "lab_total_mem", "", FactLeft, 166);
    Label2 = MakeLabel(this, "Label2", "Available Memory:", 12, 186, 130);
    lab_avail_mem = MakeLabel(this, "lab_avail_mem", "", FactLeft, 186);
    Label3 = MakeLabel(this, "Label3", "Processor:", 12, 206, 130);
    lab_processor = MakeLabel(this, "lab_processor", "", FactLeft, 206);
    Label4 = MakeLabel(this, "Label4", "Number of Processors:", 12, 226, 130);
    lab_num_processors = MakeLabel(this, "lab_num_processors", "", FactLeft, 226);
    lab_powered = MakeLabel(this, "lab_powered", app::SPoweredBy, 12, 262, 300);

    btn_ok = Make<ui::TButton>(this, "btn_ok", 125, 296, 75, 25);
    btn_ok->SetCaption("OK");
    // With both Default and Cancel set on OK, Enter and Escape each close the dialog with mrOk.
    btn_ok->SetDefault(true);
    btn_ok->SetCancel(true);
    btn_ok->SetModalResult(ui::mrOk);

    // OnCreate fires from AfterConstruction, so this handler must be set before that call or the
    // system facts would stay blank.
    OnCreate = [this](rtl::TObject*) { FormCreate(); };
    AfterConstruction();
}

void TAboutBox::FormCreate() {
    // Joins the pieces with fixed punctuation: a platform "P", versions 5 and 1, build 2600 and
    // maintenance "M" give "P 5.1 (Build 2600: M)".
    lab_os->SetCaption(SystemInfo->Platform() + " " + SystemInfo->MajorVersion() + "." +
                       SystemInfo->MinorVersion() + " (Build " + SystemInfo->BuildNumber() + ": " +
                       SystemInfo->Maintenance() + ")");
    // The number is shown as it comes with " KB" appended and no scaling, e.g. 524288 becomes
    // "524288 KB".
    lab_total_mem->SetCaption(rtl::IntToStr(SystemInfo->TotalPhysMemory()) + " KB");
    lab_avail_mem->SetCaption(rtl::IntToStr(SystemInfo->AvailPhysMemory()) + " KB");
    lab_processor->SetCaption(SystemInfo->ProcessorType());
    lab_num_processors->SetCaption(rtl::IntToStr(SystemInfo->NumberOfProcessors()));
}

} // namespace tarnix
