// widgets/win/url.cpp — the link label.
#include "widgets/win/url.h"

#include "rtl/typinfo.h"
#include "ui/win/dialogs.h"

namespace widgets {

using namespace ui;

TOvcURL::TOvcURL(rtl::TComponent* AOwner) : TCustomLabel(AOwner) {
    SetCursor(crHandPoint);
}

TOvcURL::~TOvcURL() {
    // The timer is owned (and freed) as a component; it must not tick into a half-gone label.
    if (FHoverTimer) FHoverTimer->OnTimer = nullptr;
}

void TOvcURL::SetCaption(const std::string& Value) {
    FCaption = Value;
    SetText(FCaption.empty() ? FURL : FCaption);
}

void TOvcURL::SetURL(const std::string& Value) {
    FURL = Value;
    if (FCaption.empty()) SetText(FURL);
}

void TOvcURL::SetHighlightColor(TColor Value) {
    FHighlightColor = Value == clNone ? FFont.Color() : Value;
    FNormalColor = kNotCaptured;
}

void TOvcURL::SetVisitedColor(TColor Value) {
    FVisitedColor = Value == clNone ? FFont.Color() : Value;
    FNormalColor = kNotCaptured;
}

void TOvcURL::Loaded() {
    TCustomLabel::Loaded();
    FFont.SetStyle(FFont.Style() + fsUnderline);
    FNormalColor = kNotCaptured;
}

// A URL longer than MaxURLLength is cut to its first 1023 characters before the shell opens it.
// The base Click still runs after a failed open.
void TOvcURL::Click() {
    if (!FURL.empty()) {
        // A failed start only beeps: the label has nothing else to tell.
        if (!ShellOpen(FURL.substr(0, MaxURLLength))) ui::MessageBeep(0);
    }
    TCustomLabel::Click();
    // The visited colour becomes the colour that HoverTick restores, so the label shows it only
    // once the mouse has left.
    if (FUseVisitedColor) FNormalColor = FVisitedColor;
}

void TOvcURL::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomLabel::MouseMove(Shift, X, Y);
    // Moves outside the client area do nothing, and moves during a hover do nothing either.
    // Capturing the colour and starting the timer therefore happen once per hover.
    if (!ClientRect().Contains({X, Y}) || Hovering()) return;
    // The font's colour is captured before the highlight overwrites it. Capturing later would
    // record the highlight as the normal colour.
    if (FNormalColor == kNotCaptured) FNormalColor = FFont.Color();
    FFont.SetColor(FHighlightColor);
    if (!FHoverTimer) {
        // The timer is made on the first hover and owned by the label. It starts disabled so that
        // it cannot tick before its handler is set.
        FHoverTimer = new TTimer(this);
        FHoverTimer->SetEnabled(false);
        FHoverTimer->SetInterval(100);
        FHoverTimer->OnTimer = [this](rtl::TObject*) { HoverTick(); };
    }
    FHoverTimer->SetEnabled(true);
}

void TOvcURL::HoverTick() {
    POINT P;
    GetCursorPos(&P);
    TPoint C = ScreenToClient({P.x, P.y});
    // While the cursor is still inside, the timer keeps polling every 100 ms and nothing changes.
    if (ClientRect().Contains(C)) return;
    // Stopped, not freed: this runs inside the timer's own handler.
    FHoverTimer->SetEnabled(false);
    FFont.SetColor(FNormalColor);
    Repaint();
}

namespace {
// This registers the published properties under "TOvcURL". Writes to About are accepted and
// ignored.
const auto URLPublished = rtl::TPublished<TOvcURL, TCustomLabel>("TOvcURL")
    .Str("About", &TOvcURL::About, &TOvcURL::SetAbout)
    .Str("Caption", &TOvcURL::Caption, &TOvcURL::SetCaption)
    .Int("HighlightColor", &TOvcURL::HighlightColor, &TOvcURL::SetHighlightColor)
    .Str("URL", &TOvcURL::URL, &TOvcURL::SetURL)
    .Bool("UseVisitedColor", &TOvcURL::UseVisitedColor, &TOvcURL::SetUseVisitedColor)
    .Int("VisitedColor", &TOvcURL::VisitedColor, &TOvcURL::SetVisitedColor)
    .Creatable();
} // namespace

} // namespace widgets
