// widgets/win/label.h — TOvcLabel: a label whose text is drawn with a highlight and a
// shadow copy offset in chosen directions (raised, sunken, flying, shadowed text).
// Two presets drive the look, Appearance (the offsets) and ColorScheme (the three
// colours); every detail lives in CustomSettings, and a detail changed by hand
// turns the presets to their custom values.
#pragma once
#include <functional>
#include <string>

#include "ui/win/stdctrls.h"
#include "widgets/component.h"

namespace widgets {

enum TOvcGraduateStyle { gsNone, gsHorizontal, gsVertical };
enum TOvcShadeDirection { sdNone, sdUp, sdUpRight, sdRight, sdDownRight, sdDown, sdDownLeft, sdLeft, sdUpLeft };
enum TOvcShadeStyle { ssPlain, ssExtrude, ssGraduated };
enum TOvcAppearance { apNone, apCustom, apFlying, apRaised, apSunken, apShadow };
enum TOvcColorScheme { csCustom, csText, csWindows, csEmbossed, csGold, csSteel };
using TOvcDepth = int;

// One step of a direction (dx, dy).
ui::TPoint ShadeOffset(TOvcShadeDirection Direction);

class TOvcCustomSettings : public rtl::TPersistent {
public:
    TOvcCustomSettings();
    void Assign(rtl::TPersistent* Source) override;

    ui::TColor GraduateFromColor() const { return FGraduateFromColor; }
    void SetGraduateFromColor(ui::TColor Value);
    TOvcGraduateStyle GraduateStyle() const { return FGraduateStyle; }
    void SetGraduateStyle(TOvcGraduateStyle Value);
    ui::TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(ui::TColor Value);
    TOvcDepth HighlightDepth() const { return FHighlightDepth; }
    void SetHighlightDepth(TOvcDepth Value);
    TOvcShadeDirection HighlightDirection() const { return FHighlightDirection; }
    void SetHighlightDirection(TOvcShadeDirection Value);
    TOvcShadeStyle HighlightStyle() const { return FHighlightStyle; }
    void SetHighlightStyle(TOvcShadeStyle Value);
    ui::TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(ui::TColor Value);
    TOvcDepth ShadowDepth() const { return FShadowDepth; }
    void SetShadowDepth(TOvcDepth Value);
    TOvcShadeDirection ShadowDirection() const { return FShadowDirection; }
    void SetShadowDirection(TOvcShadeDirection Value);
    TOvcShadeStyle ShadowStyle() const { return FShadowStyle; }
    void SetShadowStyle(TOvcShadeStyle Value);

    // Changes between the two are told once, at EndUpdate (both callbacks).
    void BeginUpdate() { FUpdating = true; }
    void EndUpdate();

    // Fired after a colour or graduation change, and after a depth, direction or style change.
    std::function<void()> OnColorChange;
    std::function<void()> OnStyleChange;

private:
    void ColorChanged() { if (!FUpdating && OnColorChange) OnColorChange(); }
    void StyleChanged() { if (!FUpdating && OnStyleChange) OnStyleChange(); }

    ui::TColor FGraduateFromColor = 0x808080;
    TOvcGraduateStyle FGraduateStyle = gsNone;
    ui::TColor FHighlightColor = 0xFFFFFF;
    TOvcDepth FHighlightDepth = 1;
    TOvcShadeDirection FHighlightDirection = sdUpLeft;
    TOvcShadeStyle FHighlightStyle = ssPlain;
    ui::TColor FShadowColor = 0;
    TOvcDepth FShadowDepth = 1;
    TOvcShadeDirection FShadowDirection = sdDownRight;
    TOvcShadeStyle FShadowStyle = ssPlain;
    bool FUpdating = false;
};

class TOvcCustomLabel : public ui::TCustomLabel {
public:
    explicit TOvcCustomLabel(rtl::TComponent* AOwner);
    ~TOvcCustomLabel() override;

    std::string About() const { return kOvcVersion; }
    void SetAbout(const std::string&) {}

    TOvcAppearance Appearance() const { return FAppearance; }
    void SetAppearance(TOvcAppearance Value);
    TOvcColorScheme ColorScheme() const { return FColorScheme; }
    void SetColorScheme(TOvcColorScheme Value);
    TOvcCustomSettings* CustomSettings() { return &FCustomSettings; }
    void SetCustomSettings(TOvcCustomSettings* Value) { FCustomSettings.Assign(Value); }

    // The scheme's colours (the csCustom row follows the last scheme chosen).
    struct TSchemeColors { ui::TColor Highlight, Shadow, Face; };
    const TSchemeColors& SchemeColors(TOvcColorScheme Scheme) const { return FSchemes[Scheme]; }

protected:
    void Paint() override;

private:
    void SettingsColorChanged();
    void SettingsStyleChanged();
    void PaintCopies(ui::TCanvas* C, ui::TRect Base, unsigned Flags, const std::string& Text);
    void PaintFace(ui::TCanvas* C, ui::TRect R, unsigned Flags, const std::string& Text);

    TSchemeColors FSchemes[6];
    TOvcAppearance FAppearance = apRaised;
    TOvcColorScheme FColorScheme = csWindows;
    TOvcCustomSettings FCustomSettings;
    bool FSchemeUpdating = false;
    bool FAppearanceUpdating = false;
};

class TOvcLabel : public TOvcCustomLabel {
public:
    explicit TOvcLabel(rtl::TComponent* AOwner) : TOvcCustomLabel(AOwner) {}
};

} // namespace widgets
