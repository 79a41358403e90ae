// widgets/win/label.cpp — the shaded label: settings, presets and painting.
#include "widgets/win/label.h"

#include <algorithm>
#include <vector>

#include "rtl/typinfo.h"

namespace widgets {

using namespace ui;

namespace {

// Indexed by TOvcShadeDirection in its published order: sdNone, sdUp, sdUpRight, sdRight and so on
// round to sdUpLeft. Negative Y is up, so sdDownRight gives (1, 1).
const TPoint kDirections[] = {{0, 0}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

// Key colour of the masked face bitmap: a colour no gradient is expected to hit.
constexpr COLORREF kFaceKey = 0xFE09F1;

// kPresets is indexed by TOvcAppearance. The apCustom row is never read, because SetAppearance
// skips presets for it.
struct TPreset {
    TOvcShadeDirection HighlightDirection, ShadowDirection;
    int HighlightDepth, ShadowDepth;
};
// apNone, apCustom (unused), apFlying, apRaised, apSunken, apShadow.
const TPreset kPresets[] = {
    {sdNone, sdNone, 0, 0},
    {sdNone, sdNone, 0, 0},
    {sdDownRight, sdDownRight, 1, 5},
    {sdUpLeft, sdDownRight, 1, 1},
    {sdDownRight, sdUpLeft, 1, 1},
    {sdNone, sdDownRight, 0, 2},
};

int Channel(COLORREF C, int Shift) { return static_cast<int>((C >> Shift) & 0xFF); }

// The colour Step/Steps of the way from A to B, by equal steps on each channel.
COLORREF Blend(COLORREF A, COLORREF B, int Step, int Steps) {
    if (Steps <= 0) return A;
    auto Mix = [&](int Shift) {
        int From = Channel(A, Shift), To = Channel(B, Shift);
        return static_cast<COLORREF>(From + (To - From) * Step / Steps) << Shift;
    };
    return Mix(0) | Mix(8) | Mix(16);
}

// A 32-bit top-down DIB section whose pixels can be read and written directly.
struct TDib {
    HDC DC = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
    std::uint32_t* Bits = nullptr;
    int W = 0, H = 0;
    // The negative height makes the DIB top-down, so row Y starts at Bits[Y*W].
    TDib(int AW, int AH) : W(AW), H(AH) {
        BITMAPINFO BI{};
        BI.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        BI.bmiHeader.biWidth = W;
        BI.bmiHeader.biHeight = -H;
        BI.bmiHeader.biPlanes = 1;
        BI.bmiHeader.biBitCount = 32;
        BI.bmiHeader.biCompression = BI_RGB;
        void* P = nullptr;
        DC = CreateCompatibleDC(nullptr);
        Bitmap = CreateDIBSection(DC, &BI, DIB_RGB_COLORS, &P, nullptr, 0);
        Bits = static_cast<std::uint32_t*>(P);
        Old = SelectObject(DC, Bitmap);
    }
    ~TDib() {
        // The old object is selected back before deletion, since a bitmap still selected into a DC
        // cannot be deleted.
        SelectObject(DC, Old);
        DeleteObject(Bitmap);
        DeleteDC(DC);
    }
    // DIB pixels are 0x00RRGGBB; COLORREF is 0x00BBGGRR.
    static std::uint32_t FromRef(COLORREF C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }
};

} // namespace

// One step's offset; a copy at depth K is moved by K times it.
TPoint ShadeOffset(TOvcShadeDirection Direction) { return kDirections[Direction]; }

// ---- TOvcCustomSettings ----------------------------------------------------------------------------------------

TOvcCustomSettings::TOvcCustomSettings() = default;

// Fields are copied directly between BeginUpdate and EndUpdate, so notifications come from
// EndUpdate instead of ten setters.
void TOvcCustomSettings::Assign(rtl::TPersistent* Source) {
    auto* S = dynamic_cast<TOvcCustomSettings*>(Source);
    if (!S) {
        rtl::TPersistent::Assign(Source);
        return;
    }
    BeginUpdate();
    FGraduateFromColor = S->FGraduateFromColor;
    FGraduateStyle = S->FGraduateStyle;
    FHighlightColor = S->FHighlightColor;
    FHighlightDepth = S->FHighlightDepth;
    FHighlightDirection = S->FHighlightDirection;
    FHighlightStyle = S->FHighlightStyle;
    FShadowColor = S->FShadowColor;
    FShadowDepth = S->FShadowDepth;
    FShadowDirection = S->FShadowDirection;
    FShadowStyle = S->FShadowStyle;
    EndUpdate();
}

// EndUpdate always fires both notifications, whatever changed, and clears FUpdating rather than
// counting down.
void TOvcCustomSettings::EndUpdate() {
    FUpdating = false;
    ColorChanged();
    StyleChanged();
}

// Colours and GraduateStyle notify ColorChanged; depths, directions and shade styles notify
// StyleChanged.
#define OVC_SETTER(Name, Type, Notify)                   \
    void TOvcCustomSettings::Set##Name(Type Value) {     \
        if (F##Name == Value) return;                    \
        F##Name = Value;                                 \
        Notify();                                        \
    }
OVC_SETTER(GraduateFromColor, TColor, ColorChanged)
OVC_SETTER(GraduateStyle, TOvcGraduateStyle, ColorChanged)
OVC_SETTER(HighlightColor, TColor, ColorChanged)
OVC_SETTER(HighlightDepth, TOvcDepth, StyleChanged)
OVC_SETTER(HighlightDirection, TOvcShadeDirection, StyleChanged)
OVC_SETTER(HighlightStyle, TOvcShadeStyle, StyleChanged)
OVC_SETTER(ShadowColor, TColor, ColorChanged)
OVC_SETTER(ShadowDepth, TOvcDepth, StyleChanged)
OVC_SETTER(ShadowDirection, TOvcShadeDirection, StyleChanged)
OVC_SETTER(ShadowStyle, TOvcShadeStyle, StyleChanged)
#undef OVC_SETTER

// ---- TOvcCustomLabel -------------------------------------------------------------------------------------------

TOvcCustomLabel::TOvcCustomLabel(rtl::TComponent* AOwner) : TCustomLabel(AOwner) {
    // csCustom starts equal to csWindows. SetColorScheme later overwrites it with each scheme
    // chosen.
    FSchemes[csCustom] = {0xFFFFFF, 0x000000, 0x808080};
    FSchemes[csText] = {0xFFFFFF, 0x808080, 0x000000};
    FSchemes[csWindows] = {0xFFFFFF, 0x000000, 0x808080};
    FSchemes[csEmbossed] = {0xFFFFFF, 0x000000, 0xC0C0C0};
    FSchemes[csGold] = {0x00FFFF, 0x000000, 0x008080};
    FSchemes[csSteel] = {0xFFFF00, 0x800000, 0x808000};
    // The callbacks capture this, which is why the destructor clears them.
    FCustomSettings.OnColorChange = [this] { SettingsColorChanged(); };
    FCustomSettings.OnStyleChange = [this] { SettingsStyleChanged(); };
    FAutoSize = false;   // before the font changes, which would size the label to its text
    FColor = clWindow;
    FWordWrap = true;
    SetBounds(FLeft, FTop, 150, 35);
    SetTransparent(true);
    FFont.SetName("Times New Roman");
    FFont.SetSize(20);
    FFont.SetColor(FSchemes[csWindows].Face);
}

TOvcCustomLabel::~TOvcCustomLabel() {
    FCustomSettings.OnColorChange = nullptr;
    FCustomSettings.OnStyleChange = nullptr;
}

// FAppearanceUpdating keeps SettingsStyleChanged from turning the appearance back to apCustom
// while the preset is applied. apCustom only resets the highlight colour, keeping directions and
// depths. apFlying paints its highlight in the scheme's shadow colour.
void TOvcCustomLabel::SetAppearance(TOvcAppearance Value) {
    if (FAppearance == Value) return;
    FAppearanceUpdating = true;
    FAppearance = Value;
    FCustomSettings.BeginUpdate();
    FCustomSettings.SetHighlightColor(FSchemes[FColorScheme].Highlight);
    if (Value != apCustom) {
        const TPreset& P = kPresets[Value];
        FCustomSettings.SetHighlightDirection(P.HighlightDirection);
        FCustomSettings.SetShadowDirection(P.ShadowDirection);
        FCustomSettings.SetHighlightDepth(P.HighlightDepth);
        FCustomSettings.SetShadowDepth(P.ShadowDepth);
        if (Value == apFlying) FCustomSettings.SetHighlightColor(FSchemes[FColorScheme].Shadow);
    }
    FCustomSettings.EndUpdate();
    FAppearanceUpdating = false;
    Perform(CM_TEXTCHANGED);
}

// FSchemeUpdating keeps SettingsColorChanged from marking the scheme custom. Copying into csCustom
// means choosing csGold, then csCustom, keeps the gold colours.
void TOvcCustomLabel::SetColorScheme(TOvcColorScheme Value) {
    if (FColorScheme == Value) return;
    FSchemeUpdating = true;
    FColorScheme = Value;
    FCustomSettings.BeginUpdate();
    FCustomSettings.SetHighlightColor(FSchemes[Value].Highlight);
    FFont.SetColor(FSchemes[Value].Face);
    FCustomSettings.SetShadowColor(FSchemes[Value].Shadow);
    if (Value != csCustom) FSchemes[csCustom] = FSchemes[Value];
    FCustomSettings.EndUpdate();
    FSchemeUpdating = false;
    Perform(CM_TEXTCHANGED);
}

// A colour changed by hand makes the scheme custom. The field is set, not the
// property: choosing csCustom through the setter would put the scheme's colours
// back over the one just changed.
void TOvcCustomLabel::SettingsColorChanged() {
    // While streaming, nothing is repainted or reset, so streamed colours do not override the
    // streamed ColorScheme.
    if (ComponentState().Contains(rtl::csLoading)) return;
    Invalidate();
    if (!FSchemeUpdating) {
        FColorScheme = csCustom;
        Perform(CM_COLORCHANGED);
    }
}

void TOvcCustomLabel::SettingsStyleChanged() {
    if (ComponentState().Contains(rtl::csLoading)) return;
    Invalidate();
    if (!FAppearanceUpdating) {
        FAppearance = apCustom;
        Perform(CM_TEXTCHANGED);
    }
}

void TOvcCustomLabel::PaintCopies(TCanvas* C, TRect Base, unsigned Flags, const std::string& Text) {
    struct TSide { TOvcShadeDirection Dir; int Depth; TOvcShadeStyle Style; TColor Color; };
    const TOvcCustomSettings& S = FCustomSettings;
    // Shadow first, then highlight: the highlight lies over the shadow, the face over both.
    const TSide Sides[] = {{S.ShadowDirection(), S.ShadowDepth(), S.ShadowStyle(), S.ShadowColor()},
                           {S.HighlightDirection(), S.HighlightDepth(), S.HighlightStyle(), S.HighlightColor()}};
    COLORREF Face = ColorToRGB(FFont.Color());
    for (const TSide& Side : Sides) {
        if (Side.Depth <= 0 || Side.Dir == sdNone) continue;
        TPoint D = ShadeOffset(Side.Dir);
        COLORREF First = ColorToRGB(Side.Color);
        // ssPlain draws only the copy at full depth. Other styles draw every copy from Depth down
        // to 1, giving an extrusion.
        int Nearest = Side.Style == ssPlain ? Side.Depth : 1;
        // Farther copies first, so nearer ones lie over them.
        for (int K = Side.Depth; K >= Nearest; --K) {
            // ssGraduated fades from the side colour toward the face colour. With Depth 4, the
            // copy at K 4 is pure side colour and K 1 is three quarters of the way to the face.
            COLORREF Col = Side.Style == ssGraduated ? Blend(First, Face, Side.Depth - K, Side.Depth) : First;
            C->Font()->SetColor(static_cast<TColor>(Col));
            TRect R{Base.Left + D.X * K, Base.Top + D.Y * K, Base.Right + D.X * K, Base.Bottom + D.Y * K};
            C->DrawText(Text, R, Flags);
        }
    }
}

void TOvcCustomLabel::PaintFace(TCanvas* C, TRect R, unsigned Flags, const std::string& Text) {
    if (FCustomSettings.GraduateStyle() == gsNone) {
        C->Font()->SetColor(FFont.Color());
        C->DrawText(Text, R, Flags);
        return;
    }
    // The text is drawn in black on the key colour; its pixels then take the gradient's
    // colour at their place and the rest stays key, which the final copy leaves out.
    int W = std::max(1, FWidth), H = std::max(1, FHeight);
    TDib Mask(W, H);
    std::uint32_t Key = TDib::FromRef(kFaceKey);
    std::fill(Mask.Bits, Mask.Bits + W * H, Key);
    HGDIOBJ OldFont = SelectObject(Mask.DC, FFont.Handle());
    SetBkMode(Mask.DC, TRANSPARENT);
    SetTextColor(Mask.DC, 0);
    RECT RR{R.Left, R.Top, R.Right, R.Bottom};
    DrawTextA(Mask.DC, Text.c_str(), static_cast<int>(Text.size()), &RR, Flags);
    SelectObject(Mask.DC, OldFont);
    // Flushes pending GDI text drawing into the DIB before its bits are read directly.
    GdiFlush();
    COLORREF From = ColorToRGB(FCustomSettings.GraduateFromColor()), To = ColorToRGB(FFont.Color());
    bool Horizontal = FCustomSettings.GraduateStyle() == gsHorizontal;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            std::uint32_t& P = Mask.Bits[Y * W + X];
            if (P == Key) continue;
            // Horizontal blends by column, from From at X 0 to the font colour at X W-1; vertical
            // blends by row. A result equal to the key gets one bit flipped, so TransparentBlt
            // does not drop that pixel.
            P = TDib::FromRef(Horizontal ? Blend(From, To, X, W - 1) : Blend(From, To, Y, H - 1));
            if (P == Key) P ^= 1;
        }
    TransparentBlt(C->Handle(), 0, 0, W, H, Mask.DC, 0, 0, W, H, kFaceKey);
}

void TOvcCustomLabel::Paint() {
    // Indexed by TAlignment: left, right, centre. DT_NOPREFIX shows ampersands literally when
    // accelerators are off.
    static const unsigned Aligns[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    unsigned Flags = DT_EXPANDTABS | Aligns[FAlignment] | (FWordWrap ? DT_WORDBREAK : 0) |
                     (FShowAccelChar ? 0 : DT_NOPREFIX);
    std::string Text = GetText();
    TRect Client = ClientRect();
    const TOvcCustomSettings& S = FCustomSettings;
    // Every copy must stay inside: the text's place is pulled in by the outermost offsets.
    TPoint H = ShadeOffset(S.HighlightDirection()), Sh = ShadeOffset(S.ShadowDirection());
    int HX = H.X * S.HighlightDepth(), HY = H.Y * S.HighlightDepth();
    int SX = Sh.X * S.ShadowDepth(), SY = Sh.Y * S.ShadowDepth();
    TRect Base = Client;
    // With highlight sdUpLeft depth 1 (-1,-1) and shadow sdDownRight depth 1 (1,1), the text
    // rectangle shrinks by one pixel on each side.
    Base.Left -= std::min({0, HX, SX});
    Base.Top -= std::min({0, HY, SY});
    Base.Right -= std::max({0, HX, SX});
    Base.Bottom -= std::max({0, HY, SY});

    auto DrawAll = [&](TCanvas* C) {
        C->Font()->Assign(&FFont);
        C->Brush()->SetStyle(bsClear);
        PaintCopies(C, Base, Flags, Text);
        PaintFace(C, Base, Flags, Text);
    };
    // A transparent label draws over what lies behind. Otherwise the image is built on a bitmap
    // filled with FColor and copied in one BitBlt.
    if (FTransparent) {
        DrawAll(FCanvas);
        return;
    }
    TBitmap Off;
    Off.SetSize(std::max(1, Client.Width()), std::max(1, Client.Height()));
    TCanvas* OC = Off.Canvas();
    OC->Brush()->SetColor(FColor);
    OC->Brush()->SetStyle(bsSolid);
    OC->FillRect(Client);
    DrawAll(OC);
    BitBlt(FCanvas->Handle(), 0, 0, Client.Width(), Client.Height(), OC->Handle(), 0, 0, SRCCOPY);
}

// ---- Published properties ----------------------------------------------------------------------------------------
namespace {
// The enum name lists give the order that kDirections and kPresets index by.
const auto SettingsPublished = rtl::TPublished<TOvcCustomSettings, rtl::TPersistent>("TOvcCustomSettings")
    .Int("GraduateFromColor", &TOvcCustomSettings::GraduateFromColor, &TOvcCustomSettings::SetGraduateFromColor)
    .Enum("GraduateStyle", &TOvcCustomSettings::GraduateStyle, &TOvcCustomSettings::SetGraduateStyle,
          {"gsNone", "gsHorizontal", "gsVertical"}, 0, "TOvcGraduateStyle")
    .Int("HighlightColor", &TOvcCustomSettings::HighlightColor, &TOvcCustomSettings::SetHighlightColor)
    .Int("HighlightDepth", &TOvcCustomSettings::HighlightDepth, &TOvcCustomSettings::SetHighlightDepth)
    .Enum("HighlightDirection", &TOvcCustomSettings::HighlightDirection, &TOvcCustomSettings::SetHighlightDirection,
          {"sdNone", "sdUp", "sdUpRight", "sdRight", "sdDownRight", "sdDown", "sdDownLeft", "sdLeft", "sdUpLeft"}, 0,
          "TOvcShadeDirection")
    .Enum("HighlightStyle", &TOvcCustomSettings::HighlightStyle, &TOvcCustomSettings::SetHighlightStyle,
          {"ssPlain", "ssExtrude", "ssGraduated"}, 0, "TOvcShadeStyle")
    .Int("ShadowColor", &TOvcCustomSettings::ShadowColor, &TOvcCustomSettings::SetShadowColor)
    .Int("ShadowDepth", &TOvcCustomSettings::ShadowDepth, &TOvcCustomSettings::SetShadowDepth)
    .Enum("ShadowDirection", &TOvcCustomSettings::ShadowDirection, &TOvcCustomSettings::SetShadowDirection,
          {"sdNone", "sdUp", "sdUpRight", "sdRight", "sdDownRight", "sdDown", "sdDownLeft", "sdLeft", "sdUpLeft"}, 0,
          "TOvcShadeDirection")
    .Enum("ShadowStyle", &TOvcCustomSettings::ShadowStyle, &TOvcCustomSettings::SetShadowStyle,
          {"ssPlain", "ssExtrude", "ssGraduated"}, 0, "TOvcShadeStyle");
const auto LabelPublished = rtl::TPublished<TOvcCustomLabel, TCustomLabel>("TOvcCustomLabel")
    .Str("About", &TOvcCustomLabel::About, &TOvcCustomLabel::SetAbout)
    .Enum("Appearance", &TOvcCustomLabel::Appearance, &TOvcCustomLabel::SetAppearance,
          {"apNone", "apCustom", "apFlying", "apRaised", "apSunken", "apShadow"}, 0, "TOvcAppearance")
    .Enum("ColorScheme", &TOvcCustomLabel::ColorScheme, &TOvcCustomLabel::SetColorScheme,
          {"csCustom", "csText", "csWindows", "csEmbossed", "csGold", "csSteel"}, 0, "TOvcColorScheme")
    .Obj("CustomSettings", &TOvcCustomLabel::CustomSettings, &TOvcCustomLabel::SetCustomSettings);
const auto TLabelPublished = rtl::TPublished<TOvcLabel, TOvcCustomLabel>("TOvcLabel").Creatable();
} // namespace

} // namespace widgets
