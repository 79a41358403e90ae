// widgets/win/colors.h — the colour pairs and borders that entry controls publish.
#pragma once
#include "ui/win/graphics.h"

namespace widgets {

// A background and text colour with defaults to fall back on.
class TOvcColors : public rtl::TPersistent {
public:
    TOvcColors(ui::TColor DefaultBack, ui::TColor DefaultText);
    ui::TColor BackColor() const { return FBackColor; }
    void SetBackColor(ui::TColor Value);
    ui::TColor TextColor() const { return FTextColor; }
    void SetTextColor(ui::TColor Value);
    // True while both colours are the defaults; setting True puts the defaults back.
    bool UseDefault() const { return FBackColor == FDefBack && FTextColor == FDefText; }
    void SetUseDefault(bool Value);
    void Assign(rtl::TPersistent* Source) override;
    rtl::TNotifyEvent OnColorChange;

private:
    void Changed() { if (OnColorChange) OnColorChange(this); }
    ui::TColor FBackColor, FTextColor, FDefBack, FDefText;
};

enum TOvcBorderStyle { bpsSolid };

class TOvcBorder : public rtl::TPersistent {
public:
    TOvcBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TOvcBorderStyle Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    ui::TColor PenColor() const { return FPenColor; }
    void SetPenColor(ui::TColor Value);
    ui::TPenStyle PenStyle() const { return FPenStyle; }
    void SetPenStyle(ui::TPenStyle Value);
    int PenWidth() const { return FPenWidth; }
    void SetPenWidth(int Value);
    void Assign(rtl::TPersistent* Source) override;
    rtl::TNotifyEvent OnChange;

private:
    void Changed() { if (OnChange) OnChange(this); }
    TOvcBorderStyle FBorderStyle = bpsSolid;
    bool FEnabled = false;
    ui::TColor FPenColor = 0;
    ui::TPenStyle FPenStyle = ui::psSolid;
    int FPenWidth = 2;
};

// The four borders of a control; a change of any calls OnChange (the control's handler).
class TOvcBorders : public rtl::TPersistent {
public:
    TOvcBorders();
    TOvcBorder* LeftBorder() { return &FLeft; }
    TOvcBorder* RightBorder() { return &FRight; }
    TOvcBorder* TopBorder() { return &FTop; }
    TOvcBorder* BottomBorder() { return &FBottom; }
    void SetLeftBorder(TOvcBorder* Value) { FLeft.Assign(Value); }
    void SetRightBorder(TOvcBorder* Value) { FRight.Assign(Value); }
    void SetTopBorder(TOvcBorder* Value) { FTop.Assign(Value); }
    void SetBottomBorder(TOvcBorder* Value) { FBottom.Assign(Value); }
    rtl::TNotifyEvent OnChange;

private:
    TOvcBorder FLeft, FRight, FTop, FBottom;
};

} // namespace widgets
