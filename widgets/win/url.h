// widgets/win/url.h — TOvcURL: a label that opens its URL with the shell's "open" when
// clicked, lights up while the mouse is over it and can show a visited colour.
#pragma once
#include <memory>
#include <string>

#include "ui/win/stdctrls.h"
#include "widgets/component.h"

namespace widgets {

class TOvcURL : public ui::TCustomLabel {
public:
    explicit TOvcURL(rtl::TComponent* AOwner);
    ~TOvcURL() override;

    std::string About() const { return kOvcVersion; }
    void SetAbout(const std::string&) {}

    // The label shows Caption, or URL while Caption is empty.
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    const std::string& URL() const { return FURL; }
    void SetURL(const std::string& Value);
    // clNone stands for the font's colour at the time of writing.
    ui::TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(ui::TColor Value);
    ui::TColor VisitedColor() const { return FVisitedColor; }
    void SetVisitedColor(ui::TColor Value);
    bool UseVisitedColor() const { return FUseVisitedColor; }
    void SetUseVisitedColor(bool Value) { FUseVisitedColor = Value; }

    void Click() override;
    // True while the hover timer runs (the mouse is, or was until its last tick, over the label).
    bool Hovering() const { return FHoverTimer && FHoverTimer->Enabled(); }

    // The longest target passed to the shell.
    static constexpr std::size_t MaxURLLength = 1023;

protected:
    void Loaded() override;
    void MouseMove(ui::TShiftState Shift, int X, int Y) override;

private:
    // The normal colour has not been taken from the font yet.
    static constexpr ui::TColor kNotCaptured = 0x2000000;
    void HoverTick();

    std::string FCaption;
    std::string FURL;
    ui::TColor FHighlightColor = 0x0000FF;
    ui::TColor FVisitedColor = 0;
    bool FUseVisitedColor = false;
    ui::TTimer* FHoverTimer = nullptr;   // owned by the label; made at the first hover
    ui::TColor FNormalColor = kNotCaptured;
};

} // namespace widgets
