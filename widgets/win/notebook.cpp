// widgets/win/notebook.cpp — the tabbed notebook: pages, the PageIndex rules, tab layout
// in rows, painting for the four sides, mouse and keys.
#include "widgets/win/notebook.h"

#include <algorithm>

#include "rtl/typinfo.h"
#include "widgets/commands.h"
#include "widgets/messages.h"
#include "widgets/win/controller.h"

namespace widgets {

using namespace ui;
using rtl::Word;

namespace {

// Measures text in a font without a window: a screen-compatible DC.
class TMeasure {
public:
    // Gets the screen's device context and attaches the canvas to it, so text can be measured
    // before the notebook has a window of its own.
    TMeasure() : FDC(GetDC(nullptr)) { FCanvas.SetHandle(FDC); }
    // The canvas lets go of the handle before the context is released, so it never holds a
    // released DC.
    ~TMeasure() {
        FCanvas.SetHandle(nullptr);
        ReleaseDC(nullptr, FDC);
    }
    // Assigns the font on every call, so one TMeasure can measure in several fonts in turn; X is
    // the text's width and Y its height.
    TPoint Extent(TFont* Font, const std::string& Text) {
        FCanvas.Font()->Assign(Font);
        return FCanvas.TextExtent(Text);
    }

private:
    HDC FDC;
    TCanvas FCanvas;
};

// Selects the font into a screen DC, reads its text metrics and puts the old object back before
// releasing the DC. The answer is the TMPF_TRUETYPE bit of tmPitchAndFamily. CheckTabFonts and
// PageFontChanged rely on it, because side tabs need rotated captions.
bool IsTrueType(TFont* Font) {
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, Font->Handle());
    TEXTMETRICA TM{};
    GetTextMetricsA(DC, &TM);
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    return (TM.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
}

// The sample text whose height sets the tab height in LayoutTabs and the caption height in
// DrawTab.
std::string TabHeightSample() { return GetMessageText(30282); }   // "Wy"

} // namespace

// ---- TOvcTabPage --------------------------------------------------------------------------------------------------

TOvcTabPage::TOvcTabPage(rtl::TComponent* AOwner) : TOvcCollectibleControl(AOwner) {
    // Throws unless the owner is a notebook. The page starts hidden, so only the page that
    // SetPageIndex shows becomes visible, and it takes its colour from its tab colour.
    FNotebook = dynamic_cast<TOvcNotebook*>(AOwner);
    if (!FNotebook) throw EOvcException("A notebook page must be owned by its notebook");
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks};
    FTabStop = false;
    FParentFont = true;
    FParentShowHint = true;
    FColor = FTabColor;
    FVisible = false;
    // The page is parented to the notebook's window and then joins the notebook's page collection.
    SetParent(FNotebook);
    JoinOwnerCollection();
}

// Linear search in the notebook's FPages. The result is -1 when the page is not in it, for
// instance before PagesChanged has copied the collection.
int TOvcTabPage::PageIndex() const {
    if (!FNotebook) return -1;
    auto It = std::find(FNotebook->FPages.begin(), FNotebook->FPages.end(), this);
    return It == FNotebook->FPages.end() ? -1 : static_cast<int>(It - FNotebook->FPages.begin());
}

bool TOvcTabPage::Selectable() const { return FNotebook && FNotebook->IsValidPageIndex(PageIndex()); }

// Only the flag and a full repaint: hiding a tab changes the tab layout but never the current
// page.
void TOvcTabPage::SetPageVisible(bool Value) {
    if (FPageVisible == Value) return;
    FPageVisible = Value;
    if (FNotebook) FNotebook->Invalidate();
}

void TOvcTabPage::SetTabColor(TColor Value) {
    if (FTabColor == Value) return;
    FTabColor = Value;
    FColor = Value;   // the page shows the colour of its tab
    Invalidate();
    // The tab's area needs repainting as well as the page, because the tab is drawn by the
    // notebook.
    if (FNotebook) FNotebook->InvalidateTab(PageIndex());
}

void TOvcTabPage::SetTextColor(TColor Value) {
    if (FTextColor == Value) return;
    FTextColor = Value;
    if (FNotebook) FNotebook->InvalidateTab(PageIndex());
}

void TOvcTabPage::SetEnabled(bool Value) {
    // Taken before the base call, because the base call updates FEnabled.
    bool Changed = Value != FEnabled;
    TOvcCollectibleControl::SetEnabled(Value);
    if (Changed && FNotebook) FNotebook->Invalidate();
}

// The caption behind the class name, or the component Name when the caption is empty.
std::string TOvcTabPage::DisplayName() {
    std::string C = GetText();
    return C.empty() ? Name() : "TOvcTabPage: " + C;
}

// Fills the whole client area with the tab colour; with WM_ERASEBKGND answered below, this is the
// page's only background drawing.
void TOvcTabPage::Paint() {
    FCanvas->Brush()->SetColor(FTabColor);
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->FillRect(ClientRect());
}

void TOvcTabPage::WndProc(TMessage& M) {
    switch (M.Msg) {
    case WM_NCHITTEST:
        // Presses on the page's empty area belong to the notebook.
        if (!ComponentState().Contains(rtl::csDesigning)) {
            // The notebook receives the press instead of the page. At design time the message
            // falls through to the base class, so the page itself can be picked.
            M.Result = HTTRANSPARENT;
            return;
        }
        break;
    // Erasing is skipped because Paint fills every pixel.
    case WM_ERASEBKGND:
        M.Result = 1;
        return;
    case CM_TEXTCHANGED:
        TOvcCollectibleControl::WndProc(M);
        // Captions are drawn on the tabs by the notebook, so it must repaint.
        if (FNotebook) FNotebook->Invalidate();
        return;
    case CM_FONTCHANGED:
        TOvcCollectibleControl::WndProc(M);
        // May throw EInvalidTabFont when the tabs are on a side and the new font is not TrueType.
        if (FNotebook) FNotebook->PageFontChanged(this);
        return;
    default:
        break;
    }
    TOvcCollectibleControl::WndProc(M);
}

// ---- TOvcNotebook: pages and the current page ---------------------------------------------------------------------

TOvcNotebook::TOvcNotebook(rtl::TComponent* AOwner)
    : TOvcCustomControlEx(AOwner), FWork(std::make_unique<TBitmap>()) {
    // Pages live in this collection as TOvcTabPage items. FPages mirrors their order, and
    // PagesChanged refreshes it.
    FPageCollection = std::make_unique<TOvcCollection>(this, CollectibleClassOf<TOvcTabPage>("TOvcTabPage"));
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks};
    // Default size of 220 by 185 at the current position.
    SetBounds(FLeft, FTop, 220, 185);
    FColor = clBtnFace;
    FBrush.SetColor(clBtnFace);
    FParentColor = false;
    FTabStop = true;
    // The active tab font starts with the notebook font's name. Any later change to it comes back
    // as CM_FONTCHANGED, so the fonts are checked again and the tabs laid out again.
    FActiveTabFont.SetName(FFont.Name());
    FActiveTabFont.OnChange = [this](rtl::TObject*) { Perform(CM_FONTCHANGED); };
}

TOvcNotebook::~TOvcNotebook() {
    // Detached first, so changes to the font during teardown no longer reach Perform.
    FActiveTabFont.OnChange = nullptr;
    // The pages (owned components) go while the notebook and its collection are whole.
    Destroying();
    DestroyComponents();
    // FPages holds raw pointers to pages that DestroyComponents has just freed.
    FPages.clear();
}

// The page constructor parents the page and adds it to the collection; only the caption is left to
// set.
TOvcTabPage* TOvcNotebook::AddPage(const std::string& Caption) {
    auto* P = new TOvcTabPage(this);
    P->SetCaption(Caption);
    return P;
}

TOvcTabPage* TOvcNotebook::ActivePage() const {
    return FPageIndex >= 0 && FPageIndex < PageCount() ? Pages(FPageIndex) : nullptr;
}

// Rebuilds FPages from the collection's order and keeps the current page when it survives.
// Example: pages A, B and C with B current; deleting B gives A and C, Current is gone, OldIndex 1
// clamps to 1, and C becomes current if it is selectable. Otherwise the next valid page after it
// is chosen.
void TOvcNotebook::PagesChanged() {
    if (IsDestroying()) return;
    std::vector<TOvcTabPage*> Now;
    for (int I = 0; I < FPageCollection->Count(); ++I) Now.push_back(static_cast<TOvcTabPage*>(FPageCollection->Items(I)));
    TOvcTabPage* Current = FPageIndex >= 0 && FPageIndex < PageCount() ? FPages[static_cast<std::size_t>(FPageIndex)] : nullptr;
    bool CurrentGone = Current && std::find(Now.begin(), Now.end(), Current) == Now.end();
    std::vector<TOvcTabPage*> Added;
    for (TOvcTabPage* P : Now)
        if (std::find(FPages.begin(), FPages.end(), P) == FPages.end()) Added.push_back(P);
    int OldIndex = FPageIndex;
    FPages = std::move(Now);
    for (TOvcTabPage* P : Added)
        if (FTabUseDefaultColor) P->SetTabColor(FColor);
    // While loading the streamed FPageIndex stands, and Loaded picks the first page later.
    if (ComponentState().Contains(rtl::csLoading)) {
        Invalidate();
        return;
    }
    if (Current && !CurrentGone) {
        // The surviving current page may have moved, so its index is its new position: a current
        // page moved from 0 to 2 gives FPageIndex 2.
        FPageIndex = static_cast<int>(std::find(FPages.begin(), FPages.end(), Current) - FPages.begin());
    } else {
        // The current page went (or there was none): the nearest selectable page is shown,
        // coming from -1 so that no change events fire.
        FPageIndex = -1;
        int Next = PageCount() == 0 ? -1 : std::clamp(OldIndex, 0, PageCount() - 1);
        if (Next >= 0 && !IsValidPageIndex(Next)) Next = NextValidIndex(Next);
        if (Next >= 0) SetPageIndex(Next);
    }
    Relayout();
    Invalidate();
}

// At design time every page in range is valid; at run time the page must be enabled and have
// PageVisible set.
bool TOvcNotebook::IsValidPageIndex(int Index) const {
    if (Index < 0 || Index >= PageCount()) return false;
    if (ComponentState().Contains(rtl::csDesigning)) return true;
    const TOvcTabPage* P = Pages(Index);
    return P->FEnabled && P->FPageVisible;
}

// Walks forward and wraps, starting after Index. An out-of-range Index counts as N-1, so the walk
// starts at page 0. Index itself is never returned: with N = 3 and Index 2, pages 0 and 1 are
// tried, then the walk meets Index and gives -1.
int TOvcNotebook::NextValidIndex(int Index) const {
    int N = PageCount();
    if (N == 0) return -1;
    if (Index < 0 || Index >= N) Index = N - 1;
    for (int I = (Index + 1) % N, K = 0; K < N; I = (I + 1) % N, ++K) {
        if (I == Index) return -1;
        if (IsValidPageIndex(I)) return I;
    }
    return -1;
}

// The mirror image: it walks backwards and wraps. An out-of-range Index counts as 0, so the walk
// starts at the last page; Index itself is never returned.
int TOvcNotebook::PrevValidIndex(int Index) const {
    int N = PageCount();
    if (N == 0) return -1;
    if (Index < 0 || Index >= N) Index = 0;
    for (int I = (Index - 1 + N) % N, K = 0; K < N; I = (I - 1 + N) % N, ++K) {
        if (I == Index) return -1;
        if (IsValidPageIndex(I)) return I;
    }
    return -1;
}

void TOvcNotebook::SetPageIndex(int Value) {
    // While loading the value is only stored; Loaded decides the real page.
    if (ComponentState().Contains(rtl::csLoading)) {
        FPageIndex = Value;
        return;
    }
    bool Designing = ComponentState().Contains(rtl::csDesigning);
    if (Value != FPageIndex && IsValidPageIndex(Value)) {
        // Guards against OnPageChange or a focus change calling back into SetPageIndex while a
        // change is under way.
        if (FChanging) return;
        FChanging = true;
        int Old = FPageIndex;
        // No OnPageChange veto when there is no old page or at design time. A veto returns without
        // the check at the end.
        if (!Designing && Old != -1 && !DoPageChange(Value)) {
            FChanging = false;
            return;
        }
        // The focus must not stay on a page that is about to be hidden.
        if (TCustomForm* F = ParentForm()) {
            if (F->ActiveControl() && ContainsControl(F->ActiveControl())) {
                F->SetActiveControl(nullptr);
                // After the form's active control is cleared, the window focus is pulled onto the
                // notebook when it believes it is focused but Windows has the focus elsewhere.
                if (HandleAllocated() && Focused() && GetFocus() != Handle()) ::SetFocus(Handle());
            }
        }
        TOvcTabPage* NewPage = Pages(Value);
        // The new page is brought to the front and shown before the old page is hidden.
        NewPage->BringToFront();
        NewPage->Show();
        if (Old >= 0 && Old < PageCount() && IsValidPageIndex(Old)) {
            TOvcTabPage* OldPage = Pages(Old);
            OldPage->Hide();
            // With ConserveResources set, a hidden page gives up its window handle and recreates
            // it when it is shown again.
            if (FConserveResources && !Designing) OldPage->DestroyHandle();
        }
        FPageIndex = Value;
        // The active row follows the new page, so DrawTabs puts that row next to the page.
        FActiveRow = NewPage->FTabRow;
        SetHelpContext(NewPage->HelpContext());
        SetHint(NewPage->Hint());
        Invalidate();
        FChanging = false;
        // OnPageChanged fires only when an old page existed and no handler moved the index again
        // meanwhile.
        if (!Designing && Old != -1 && FPageIndex == Value) DoPageChanged(Value);
    } else if (Value != FPageIndex) {
        // A different value that is out of range, disabled or hidden throws. An equal value also
        // throws when the current index is not valid, for example SetPageIndex(-1) while there is
        // no page.
        throw EInvalidPageIndex();
    }
    if (!IsValidPageIndex(FPageIndex)) throw EInvalidPageIndex();
}

// The handler may clear Allow to veto the change to Index.
bool TOvcNotebook::DoPageChange(int Index) {
    bool Allow = true;
    if (OnPageChange) OnPageChange(this, Index, Allow);
    return Allow;
}
void TOvcNotebook::DoPageChanged(int Index) { if (OnPageChanged) OnPageChanged(this, Index); }
void TOvcNotebook::DoTabClick(int Index) { if (OnTabClick) OnTabClick(this, Index); }
void TOvcNotebook::DoMouseOverTab(int Index) { if (OnMouseOverTab) OnMouseOverTab(this, Index); }
void TOvcNotebook::DoUserCommand(Word Command) { if (OnUserCommand) OnUserCommand(this, Command); }

// Hides every page except DefaultPageIndex and then selects a first page starting from -1, so no
// change events fire. Example: with three pages and a disabled default page 1, NextValidIndex(1)
// tries page 2 and then page 0.
void TOvcNotebook::Loaded() {
    TOvcCustomControlEx::Loaded();
    if (PageCount() == 0) {
        FPageIndex = -1;
        return;
    }
    bool Designing = ComponentState().Contains(rtl::csDesigning);
    for (int I = 0; I < PageCount(); ++I) {
        if (I == FDefaultPageIndex) continue;
        Pages(I)->Hide();
        if (FConserveResources && !Designing) Pages(I)->DestroyHandle();
    }
    FPageIndex = -1;
    int Start = IsValidPageIndex(FDefaultPageIndex) ? FDefaultPageIndex : NextValidIndex(FDefaultPageIndex);
    if (Start >= 0) SetPageIndex(Start);
    Relayout();
}

// ---- Properties -----------------------------------------------------------------------------------------------

#define NB_SETTER(Name, Type, Field)                    \
    void TOvcNotebook::Set##Name(Type Value) {          \
        if (Field == Value) return;                     \
        Field = Value;                                  \
        Relayout();                                     \
        Invalidate();                                   \
    }
// Each setter below ignores an unchanged value; otherwise it lays out the tabs again and repaints.
NB_SETTER(HighlightColor, TColor, FHighlightColor)
NB_SETTER(OldStyle, bool, FOldStyle)
NB_SETTER(PageUsesTabColor, bool, FPageUsesTabColor)
NB_SETTER(ShadowColor, TColor, FShadowColor)
NB_SETTER(ShadowedText, bool, FShadowedText)
NB_SETTER(TabTextOrientation, TTabTextOrientation, FTabTextOrientation)
NB_SETTER(TextShadowColor, TColor, FTextShadowColor)
NB_SETTER(UseActiveTabFont, bool, FUseActiveTabFont)
NB_SETTER(TabAutoHeight, bool, FTabAutoHeight)
#undef NB_SETTER

void TOvcNotebook::SetTabHeight(int Value) {
    // Negative values are ignored. A height set at run time turns auto height off, since
    // LayoutTabs would overwrite it. While loading, the streamed TabAutoHeight is kept.
    if (Value < 0 || Value == FTabHeight) return;
    FTabHeight = Value;
    if (!ComponentState().Contains(rtl::csLoading)) FTabAutoHeight = false;
    Relayout();
    Invalidate();
}

void TOvcNotebook::SetTabRowCount(int Value) {
    // The row count is limited to 0 through PageCount; 0 lets LayoutTabs break rows by width.
    if (Value < 0 || Value > PageCount() || Value == FTabRowCount) return;
    FTabRowCount = Value;
    Relayout();
    Invalidate();
}

void TOvcNotebook::SetTabUseDefaultColor(bool Value) {
    if (FTabUseDefaultColor == Value) return;
    FTabUseDefaultColor = Value;
    // Turning the option on recolours every tab to the notebook's colour, except while loading.
    if (Value && !ComponentState().Contains(rtl::csLoading))
        for (TOvcTabPage* P : FPages) P->SetTabColor(FColor);
    Invalidate();
}

void TOvcNotebook::SetConserveResources(bool Value) {
    if (FConserveResources == Value) return;
    FConserveResources = Value;
    // Turning the option on frees the handles of all non-current pages at run time. Turning it off
    // recreates nothing.
    if (Value && !ComponentState().Contains(rtl::csDesigning))
        for (int I = 0; I < PageCount(); ++I)
            if (I != FPageIndex) Pages(I)->DestroyHandle();
}

void TOvcNotebook::SetTabOrientation(TOvcTabOrientation Value) {
    if (FTabOrientation == Value) return;
    TOvcTabOrientation Old = FTabOrientation;
    FTabOrientation = Value;
    // Side tabs need TrueType fonts. If CheckTabFonts throws, the old orientation is put back
    // before the exception goes on.
    if ((Value == toRight || Value == toLeft) && !ComponentState().Contains(rtl::csLoading)) {
        try {
            CheckTabFonts(false);
        } catch (...) {
            FTabOrientation = Old;
            throw;
        }
    }
    // Applies the minimum size along the new axis and lays out the tabs again.
    SetBounds(FLeft, FTop, FWidth, FHeight);
    Invalidate();
}

// Side tabs draw rotated captions, which only TrueType fonts can.
void TOvcNotebook::CheckTabFonts(bool OnFontChange) {
    // At design time an orientation change quietly switches a non-TrueType font to Arial. A font
    // change switches it and still throws. A run-time orientation change throws and leaves the
    // font as it is.
    bool Designing = ComponentState().Contains(rtl::csDesigning);
    auto Check = [&](TFont* F) {
        if (IsTrueType(F)) return;
        if (Designing && !OnFontChange) {
            F->SetName("Arial");
            return;
        }
        if (OnFontChange) F->SetName("Arial");
        throw EInvalidTabFont();
    };
    Check(&FFont);
    if (FUseActiveTabFont) Check(&FActiveTabFont);
    // Page fonts are checked only on an orientation change; a page font change has its own check
    // in PageFontChanged.
    if (!OnFontChange)
        for (TOvcTabPage* P : FPages) Check(P->Font());
}

void TOvcNotebook::PageFontChanged(TOvcTabPage* Page) {
    if (ComponentState().Contains(rtl::csLoading)) return;
    // With side tabs a non-TrueType page font is replaced by Arial, and the exception still
    // reports it.
    if ((FTabOrientation == toRight || FTabOrientation == toLeft) && !IsTrueType(Page->Font())) {
        Page->Font()->SetName("Arial");
        throw EInvalidTabFont();
    }
    Relayout();
    Invalidate();
}

void TOvcNotebook::SetColorQuietly(TColor Value) {
    // Raised so that the CM_COLORCHANGED branch of WndProc, should it run, leaves
    // FPageUsesTabColor and the tab colours alone.
    FSettingColor = true;
    FColor = Value;
    FBrush.SetColor(Value);
    FSettingColor = false;
}

// ---- Layout ---------------------------------------------------------------------------------------------------

int TOvcNotebook::AlongLength() const { return FTabOrientation == toTop || FTabOrientation == toBottom ? FWidth : FHeight; }
// Along runs the edge the tabs sit on; across runs from that edge towards the page.
int TOvcNotebook::AcrossLength() const { return FTabOrientation == toTop || FTabOrientation == toBottom ? FHeight : FWidth; }

// Maps tab space, with a position along the strip and a distance from the outer edge, to client
// coordinates. With toBottom and a height of 185, Away 2 becomes y 182; with toLeft, Along 0 is
// the bottom row, so left tabs run upwards.
TPoint TOvcNotebook::Map(int Along, int Away) const {
    switch (FTabOrientation) {
    case toTop: return {Along, Away};
    case toBottom: return {Along, FHeight - 1 - Away};
    case toRight: return {FWidth - 1 - Away, Along};
    case toLeft: return {Away, FHeight - 1 - Along};
    }
    return {Along, Away};
}

// Maps the two inclusive corners and orders them. With toRight and a width of 220, the rectangle
// (2,2)-(50,22) maps corners (217,2) and (198,49) to the rectangle (198,2,218,50).
TRect TOvcNotebook::MapRect(const TRect& L) const {
    TPoint A = Map(L.Left, L.Top), B = Map(L.Right - 1, L.Bottom - 1);
    return {std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X) + 1, std::max(A.Y, B.Y) + 1};
}

void TOvcNotebook::Relayout() {
    // Tabs first, because PlacePages uses the FRowCount and FTabHeight that LayoutTabs sets.
    LayoutTabs();
    PlacePages();
}

void TOvcNotebook::LayoutTabs() {
    // While the notebook is invisible the previous layout stays.
    if (!FVisible) return;
    bool Designing = ComponentState().Contains(rtl::csDesigning);
    TMeasure M;
    const std::string Wy = TabHeightSample();
    if (FTabAutoHeight) {
        // Auto height is the tallest sample extent plus 4 across the active tab font, the notebook
        // font and every page font.
        int H = 0;
        if (FUseActiveTabFont) H = std::max(H, M.Extent(&FActiveTabFont, Wy).Y + 4);
        H = std::max(H, M.Extent(&FFont, Wy).Y + 4);
        for (TOvcTabPage* P : FPages) H = std::max(H, M.Extent(P->Font(), Wy).Y + 4);
        FTabHeight = H;
    } else if (FTabHeight == 0) {
        // A fixed height of 0 means no tab strip, and PlacePages gives the pages the whole client
        // area.
        FRowCount = 0;
        FLastRow = -1;
        return;
    }
    // Usable strip length, leaving 2 pixels at each end.
    int L = AlongLength() - 4;
    int N = PageCount();
    if (N == 0) {
        FRowCount = 0;
        FLastRow = -1;
        return;
    }
    // At design time hidden pages get tabs too.
    auto Shown = [&](const TOvcTabPage* P) { return Designing || P->FPageVisible; };
    // Captions are measured with every "&" taken out ("&&" too).
    auto CaptionWidth = [&](TOvcTabPage* P, TFont* F) {
        std::string T = P->GetText();
        T.erase(std::remove(T.begin(), T.end(), '&'), T.end());
        return M.Extent(F, T).X;
    };
    // Widths.
    if (FOldStyle) {
        // W grows with every shown page. Captions 30 and 40 give max(20,30)+12 = 42, then
        // max(42,40)+12 = 54, and every shown tab gets 54 before the rows are stretched below.
        int W = 20;
        for (TOvcTabPage* P : FPages)
            if (Shown(P)) {
                int Cw = CaptionWidth(P, P->Font());
                if (FUseActiveTabFont) Cw = std::max(Cw, CaptionWidth(P, &FActiveTabFont));
                W = std::max(W, Cw) + 12;
            }
        for (TOvcTabPage* P : FPages) P->FTabWidth = Shown(P) ? W : 0;
    } else {
        for (TOvcTabPage* P : FPages) {
            if (!Shown(P)) {
                P->FTabWidth = 0;
                continue;
            }
            int Cw = FUseActiveTabFont ? CaptionWidth(P, &FActiveTabFont) : 0;
            // Caption plus 12, at least 20. Using the wider of the two fonts keeps a tab's width
            // when it becomes current.
            P->FTabWidth = std::max(std::max(Cw, CaptionWidth(P, P->Font())) + 12, 20);
        }
    }
    // Rows.
    int Rows = 0;
    if (FTabRowCount > 0) {
        // Q counts hidden pages too. Example: 7 pages and 3 rows give Q = 2, so shown pages fill
        // rows 0,0,1,1,2,2 and the seventh goes round-robin to row 0. Hidden pages take the
        // current row.
        int Q = std::max(1, N / FTabRowCount);
        int Row = 0, InRow = 0;
        bool Full = false;
        int Extra = 0;
        for (TOvcTabPage* P : FPages) {
            if (!Shown(P)) {
                P->FTabRow = std::min(Row, FTabRowCount - 1);
                continue;
            }
            if (!Full) {
                P->FTabRow = Row;
                if (++InRow == Q) {
                    InRow = 0;
                    if (++Row == FTabRowCount) Full = true;
                }
            } else {
                P->FTabRow = Extra++ % FTabRowCount;
            }
        }
        Rows = FTabRowCount;
    } else {
        // A new row starts when the next tab would pass L. The first tab always stays in row 0
        // even when it is wider; hidden pages have width 0 and never break a row.
        int Row = 0, Sum = 0;
        bool First = true;
        for (TOvcTabPage* P : FPages) {
            if (!First && Sum + P->FTabWidth > L) {
                ++Row;
                Sum = 0;
            }
            P->FTabRow = Row;
            Sum += P->FTabWidth;
            First = false;
        }
        Rows = Row + 1;
    }
    // Rows without a shown page are dropped (before any stretching divides by their count).
    std::vector<int> NewRow(static_cast<std::size_t>(Rows), -1);
    // Renumbering example: with rows 0 and 2 used and row 1 empty, NewRow is {0,-1,1}, so row-2
    // tabs move to row 1. Pages in an empty row go to the last kept row, and with no row kept
    // there is still one row.
    for (TOvcTabPage* P : FPages)
        if (Shown(P)) NewRow[static_cast<std::size_t>(P->FTabRow)] = 0;
    int Kept = 0;
    for (int& R : NewRow)
        if (R == 0) R = Kept++;
    for (TOvcTabPage* P : FPages) {
        int R = NewRow[static_cast<std::size_t>(P->FTabRow)];
        P->FTabRow = R < 0 ? std::max(0, Kept - 1) : R;
    }
    Rows = std::max(Kept, 1);
    if (FOldStyle) {
        for (int R = 0; R < Kept; ++R) {
            int Sum = 0, Count = 0;
            for (TOvcTabPage* P : FPages)
                if (P->FTabRow == R && Shown(P)) {
                    Sum += P->FTabWidth;
                    ++Count;
                }
            if (Count == 0) continue;
            // Old-style rows are stretched or squeezed to fill L. The first Rest tabs take one
            // extra pixel: L = 216 with two 54-pixel tabs gives D = 108, and each tab grows by 54
            // to 108.
            int D = L - Sum;
            int Each = std::abs(D) / Count, Rest = std::abs(D) % Count;
            for (TOvcTabPage* P : FPages)
                if (P->FTabRow == R && Shown(P)) {
                    int Add = Each + (Rest > 0 ? 1 : 0);
                    if (Rest > 0) --Rest;
                    P->FTabWidth += D > 0 ? Add : -Add;
                }
        }
    }
    FRowCount = Rows;
    FLastRow = Rows - 1;
    if (TOvcTabPage* A = ActivePage()) FActiveRow = A->FTabRow;
    // The active row follows the current page and is clamped into the new row range.
    FActiveRow = std::clamp(FActiveRow, 0, FLastRow);
}

void TOvcNotebook::PlacePages() {
    // K is the depth of the tab strip. Example: toTop, a tab height of 20 and 2 rows give K = 40,
    // and the pages sit at (1,43) with width FWidth-3 and height FHeight-45.
    int K = FTabHeight * FRowCount;
    TRect B;
    if (FTabHeight <= 0 || FRowCount == 0) {
        B = Rect(0, 0, FWidth, FHeight);
    } else {
        switch (FTabOrientation) {
        case toTop: B = Bounds(1, K + 3, FWidth - 3, FHeight - K - 5); break;
        case toRight: B = Bounds(1, 1, FWidth - K - 4, FHeight - 3); break;
        case toBottom: B = Bounds(1, 1, FWidth - 3, FHeight - K - 5); break;
        case toLeft: B = Bounds(K + 3, 1, FWidth - K - 5, FHeight - 3); break;
        }
    }
    for (TOvcTabPage* P : FPages)
        if (P->BoundsRect() != B) P->SetBounds(B.Left, B.Top, std::max(0, B.Width()), std::max(0, B.Height()));
}

void TOvcNotebook::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (!ComponentState().Contains(rtl::csLoading)) {
        // Outside loading the size across the tabs is at least 20: the height for top and bottom
        // tabs, the width for side tabs. Loading also skips the relayout.
        if (FTabOrientation == toTop || FTabOrientation == toBottom) AHeight = std::max(AHeight, 20);
        else AWidth = std::max(AWidth, 20);
    }
    TOvcCustomControlEx::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (!ComponentState().Contains(rtl::csLoading)) Relayout();
}

void TOvcNotebook::InvalidateTab(int Index) {
    if (Index < 0 || Index >= PageCount() || !HandleAllocated()) return;
    // FTabRect comes from the last DrawTabs. It is widened 5 towards the page, for the join line,
    // and 2 on every side.
    TRect R = Pages(Index)->FTabRect;
    switch (FTabOrientation) {
    case toTop: R.Bottom += 5; break;
    case toRight: R.Left -= 5; break;
    case toBottom: R.Top -= 5; break;
    case toLeft: R.Right += 5; break;
    }
    // The current tab is drawn larger than its rectangle.
    R = Rect(R.Left - 2, R.Top - 2, R.Right + 2, R.Bottom + 2);
    RECT RR{R.Left, R.Top, R.Right, R.Bottom};
    // FALSE: the background is not erased, because Paint covers every pixel.
    InvalidateRect(Handle(), &RR, FALSE);
}

int TOvcNotebook::TabAt(int X, int Y) const {
    if (FTabHeight <= 0) return -1;
    bool Designing = ComponentState().Contains(rtl::csDesigning);
    for (int I = 0; I < PageCount(); ++I) {
        const TOvcTabPage* P = Pages(I);
        if (!Designing && !P->FPageVisible) continue;
        // Uses the rectangles from the last paint. DrawTabs clears the rectangles of undrawn tabs,
        // so they are skipped, and the first page in order wins.
        if (P->FTabRect.Width() > 0 && P->FTabRect.Contains({X, Y})) return I;
    }
    return -1;
}

// ---- Window ---------------------------------------------------------------------------------------------------

void TOvcNotebook::CreateParams(TCreateParams& Params) {
    TOvcCustomControlEx::CreateParams(Params);
    // Keeps the notebook's painting off the child pages.
    Params.Style |= WS_CLIPCHILDREN;
    // At run time the window gets no double-click messages, so quick clicks on tabs arrive as
    // separate presses.
    if (!ComponentState().Contains(rtl::csDesigning)) Params.WindowClass.style &= ~CS_DBLCLKS;
}

void TOvcNotebook::CreateWnd() {
    TOvcCustomControlEx::CreateWnd();
    // After the handle is recreated the current page is shown and raised again.
    if (TOvcTabPage* P = ActivePage(); P && IsValidPageIndex(FPageIndex)) {
        P->Show();
        P->BringToFront();
    }
}

// ---- Painting -------------------------------------------------------------------------------------------------

void TOvcNotebook::Paint() {
    int W = std::max(1, FWidth), H = std::max(1, FHeight);
    // Painting goes into the off-screen bitmap, sized to the client area with at least 1 pixel,
    // and is then copied in one BitBlt.
    if (FWork->Width() != W || FWork->Height() != H) FWork->SetSize(W, H);
    TCanvas* C = FWork->Canvas();
    if (PageCount() == 0) {
        C->Brush()->SetColor(FColor);
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(Rect(0, 0, W, H));
        if (ComponentState().Contains(rtl::csDesigning)) C->TextOut(5, 5, GetMessageText(30333));
    } else {
        // Tabs are laid out on every paint. With PageUsesTabColor the notebook's colour quietly
        // follows the current tab.
        Relayout();
        if (FPageUsesTabColor)
            if (TOvcTabPage* A = ActivePage()) SetColorQuietly(A->FTabColor);
        if (FTabHeight > 0 && FRowCount > 0) {
            DrawTabs(C);
        } else {
            C->Brush()->SetColor(FColor);
            C->Brush()->SetStyle(bsSolid);
            C->FillRect(Rect(0, 0, W, H));
        }
    }
    BitBlt(FCanvas->Handle(), 0, 0, W, H, C->Handle(), 0, 0, SRCCOPY);
}

void TOvcNotebook::DrawTabs(TCanvas* C) {
    bool Designing = ComponentState().Contains(rtl::csDesigning);
    int K = FTabHeight * FRowCount;
    int Along = AlongLength(), Across = AcrossLength();
    // The strip behind the tabs shows the parent's colour; the page area the notebook's.
    C->Brush()->SetStyle(bsSolid);
    // The whole client area first gets the parent's colour, which stays visible around the tabs;
    // the frame then covers the page area from K+2 to the far edge.
    C->Brush()->SetColor(FParent ? FParent->Color() : FColor);
    C->FillRect(Rect(0, 0, FWidth, FHeight));
    TRect Frame = MapRect(Rect(0, K + 2, Along, Across));
    C->Brush()->SetColor(FColor);
    C->FillRect(Frame);
    // The page frame: light left and top, black outer bottom and right, shadow inside.
    auto Line = [&](int X1, int Y1, int X2, int Y2, TColor Col) {
        C->Pen()->SetColor(Col);
        C->MoveTo(X1, Y1);
        C->LineTo(X2, Y2);
    };
    Line(Frame.Left, Frame.Bottom - 1, Frame.Left, Frame.Top, FHighlightColor);
    Line(Frame.Left, Frame.Top, Frame.Right - 1, Frame.Top, FHighlightColor);
    Line(Frame.Right - 1, Frame.Top, Frame.Right - 1, Frame.Bottom - 1, clBlack);
    Line(Frame.Right - 1, Frame.Bottom - 1, Frame.Left - 1, Frame.Bottom - 1, clBlack);
    Line(Frame.Right - 2, Frame.Top + 1, Frame.Right - 2, Frame.Bottom - 2, FShadowColor);
    Line(Frame.Right - 2, Frame.Bottom - 2, Frame.Left, Frame.Bottom - 2, FShadowColor);

    // Rows from the one after the active row, so the active row comes last, next to the page.
    for (TOvcTabPage* P : FPages) P->FTabRect = TRect{};
    for (int D = 0; D < FRowCount; ++D) {
        // Example with 3 rows and active row 1: row 2 is drawn outermost at Away 2, then row 0,
        // then row 1 at 2 + 2×TabHeight, touching the frame at K+2.
        int Row = (FActiveRow + 1 + D) % FRowCount;
        int Away = 2 + D * FTabHeight;
        int X = 2;
        for (int I = 0; I < PageCount(); ++I) {
            TOvcTabPage* P = Pages(I);
            if (P->FTabRow != Row || (!P->FPageVisible && !Designing)) continue;
            TRect Logical = Rect(X, Away, X + P->FTabWidth, Away + FTabHeight);
            P->FLogicalTab = Logical;
            P->FTabRect = MapRect(Logical);
            X = Logical.Right;
            // The current tab is skipped here and drawn last, so its larger shape covers its
            // neighbours.
            if (I != FPageIndex) DrawTab(C, P, I, false);
        }
    }
    if (TOvcTabPage* A = ActivePage(); A && (A->FPageVisible || Designing)) DrawTab(C, A, FPageIndex, true);
}

void TOvcNotebook::DrawTab(TCanvas* C, TOvcTabPage* Page, int Index, bool Active) {
    // In tab space: Left/Right along the strip, Top at the outer side.
    int K = FTabHeight * FRowCount;
    int Along = AlongLength();
    TRect L = Page->FLogicalTab;
    // The current tab grows 2 pixels at both ends along the strip and 2 pixels outwards; its
    // bottom stays on the frame.
    if (Active) L = Rect(L.Left - 2, L.Top - 2, L.Right + 2, L.Bottom);
    auto P = [&](int A, int W) {
        TPoint Pt = Map(A, W);
        return Pt;
    };
    // The tab's outline in tab space, with cut corners, filled in the tab colour.
    std::vector<TPoint> Poly = {P(L.Left, L.Bottom), P(L.Left, L.Top + 2), P(L.Left + 2, L.Top),
                                P(L.Right - 4, L.Top), P(L.Right - 2, L.Top + 2), P(L.Right - 2, L.Bottom)};
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Page->FTabColor);
    C->Pen()->SetColor(Page->FTabColor);
    C->Polygon(Poly);
    // Which logical edges face the light: the left, outer and right edge for each side.
    static const bool Light[4][3] = {{true, true, false},     // toTop
                                     {true, false, false},    // toRight
                                     {true, false, false},    // toBottom
                                     {false, true, true}};    // toLeft
    // Rows follow the enum's order, which is the published order toTop, toRight, toBottom, toLeft.
    const bool* Lit = Light[FTabOrientation];
    // A lit edge gets one highlight line. A dark edge gets a black line and then a shadow line
    // moved inwards by InA and InW.
    auto Edge = [&](std::vector<TPoint> Pts, bool IsLight, int InA, int InW) {
        C->Pen()->SetColor(IsLight ? FHighlightColor : clBlack);
        std::vector<TPoint> Dev;
        for (TPoint Q : Pts) Dev.push_back(P(Q.X, Q.Y));
        C->Polyline(Dev);
        if (!IsLight) {
            C->Pen()->SetColor(FShadowColor);
            Dev.clear();
            for (TPoint Q : Pts) Dev.push_back(P(Q.X + InA, Q.Y + InW));
            C->Polyline(Dev);
        }
    };
    // Inactive tab edges stop one pixel short of the frame; the current tab's edges reach it.
    int Bottom = L.Bottom - (Active ? 0 : 1);
    Edge({{L.Left, Bottom}, {L.Left, L.Top + 2}, {L.Left + 2, L.Top}}, Lit[0], 1, 0);
    Edge({{L.Left + 2, L.Top}, {L.Right - 4, L.Top}}, Lit[1], 0, 1);
    Edge({{L.Right - 4, L.Top}, {L.Right - 2, L.Top + 2}, {L.Right - 2, Bottom + 1}}, Lit[2], -1, 0);
    if (Active) {
        // The line between the current tab and its page is taken away.
        C->Pen()->SetColor(FColor);
        TPoint A = P(L.Left + 1, K + 2), B = P(L.Right - 3, K + 2);
        C->MoveTo(A.X, A.Y);
        C->LineTo(B.X, B.Y);
    }

    // The caption.
    TFont* Font = Active && FUseActiveTabFont ? &FActiveTabFont : Page->Font();
    C->Font()->Assign(Font);
    // The page's text colour applies unless the active tab font is in use for the current tab.
    if (!(Active && FUseActiveTabFont)) C->Font()->SetColor(Page->FTextColor);
    bool Side = FTabOrientation == toRight || FTabOrientation == toLeft;
    if (Side) C->Font()->SetOrientation(FTabOrientation == toRight ? 900 : 2700);
    int TH = C->TextHeight(TabHeightSample());
    if (Side) {
        C->Font()->SetOrientation(0);
        // The height is measured with the font unrotated and the rotation set again afterwards, so
        // side tabs centre on the same height as top tabs.
        TH = C->TextHeight(TabHeightSample());
        C->Font()->SetOrientation(FTabOrientation == toRight ? 900 : 2700);
    }
    // Centring across the tab, with 2 more for the grown current tab. A tab height of 20 and TH of
    // 14 give an offset of 3, or 4 for the current tab.
    int Off = Active ? (FTabHeight - TH + 2) / 2 : (FTabHeight - TH) / 2;
    TRect TL = Rect(L.Left + 6, L.Top + Off, L.Right - 6, L.Bottom - Off);
    // Pulls in a caption rectangle that would pass the strip's end.
    if (TL.Right > Along - 2) TL.Right = Along - 14;
    TRect TR = MapRect(TL);
    std::string Title = Page->GetText();
    bool Enabled = FEnabled && Page->FEnabled;
    C->Brush()->SetStyle(bsClear);
    // OnDrawTab replaces only the caption; the shape is already drawn. Without it the caption
    // appears only when it fits (TH at most TabHeight-4) or on the current tab.
    if (OnDrawTab) {
        OnDrawTab(this, Index, Title, TR, Enabled, Active);
    } else if (TH <= FTabHeight - 4 || Active) {
        auto Put = [&](int Dx, int Dy, TColor Col) {
            C->Font()->SetColor(Col);
            TRect R = Rect(TR.Left + Dx, TR.Top + Dy, TR.Right + Dx, TR.Bottom + Dy);
            if (!Side) {
                C->DrawText(Title, R, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
                return;
            }
            // Rotated captions are placed by hand: centred on the rectangle.
            std::string T = StripHotkey(Title);
            int Len = C->TextWidth(T);
            int Cx = (R.Left + R.Right) / 2, Cy = (R.Top + R.Bottom) / 2;
            // Right tabs use an escapement of 900, so the text runs bottom to top and starts below
            // the centre; left tabs (2700) start above it.
            if (FTabOrientation == toRight) C->TextOut(Cx - TH / 2, Cy + Len / 2, T);
            else C->TextOut(Cx + TH / 2, Cy - Len / 2, T);
        };
        TColor Face = C->Font()->Color();
        // Disabled captions are embossed: highlight at the spot, shadow moved by (-2,-1). Shadowed
        // text puts the shadow at the spot and the face moved.
        if (!Enabled) {
            Put(0, 0, FHighlightColor);
            Put(-2, -1, FShadowColor);
        } else if (FShadowedText) {
            Put(0, 0, FTextShadowColor);
            Put(-2, -1, Face);
        } else {
            Put(0, 0, Face);
        }
    }
    C->Font()->SetOrientation(0);
    // The focus rectangle appears only on the current tab, and only while the notebook window
    // itself has the focus.
    if (Active && HandleAllocated() && GetFocus() == FHandle) {
        TRect F = TR;
        if (Side) F = Rect(F.Left - 2, F.Top - 2, F.Right - 2, F.Bottom + 2);
        else F = Rect(F.Left - 2, F.Top - 2, F.Right + 2, F.Bottom - 2);
        C->Brush()->SetStyle(bsSolid);
        C->DrawFocusRect(F);
    }
}

// ---- Mouse ----------------------------------------------------------------------------------------------------

void TOvcNotebook::FocusFirstControl(TOvcTabPage* Page) {
    // The first tab-stop control on the page, else the page's first child if it is windowed, else
    // the notebook itself.
    TWinControl* First = Page->FindNextControl(nullptr, true, true, false);
    if (!First && Page->ControlCount() > 0) First = dynamic_cast<TWinControl*>(Page->Controls(0));
    if (First && First != Page && First->CanFocus()) {
        if (TCustomForm* F = ParentForm()) F->SetActiveControl(First);
        First->SetFocus();
    } else if (CanFocus()) {
        SetFocus();
    }
}

void TOvcNotebook::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TOvcCustomControlEx::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    bool Designing = ComponentState().Contains(rtl::csDesigning);
    // Only left presses on a drawn tab go on.
    int Tab = TabAt(X, Y);
    if (Tab < 0) return;
    // A press on an enabled tab focuses the notebook first (mouse activation).
    if (!Designing && FEnabled && Pages(Tab)->FEnabled && CanFocus() && !Focused()) SetFocus();
    // Taken after the attempt to focus: if the focus did not move to the notebook, a run-time
    // press on another tab changes nothing.
    FHadFocus = HandleAllocated() && GetFocus() == FHandle;
    if (Tab == FPageIndex) {
        // A press on the current tab only refocuses and reports the click.
        if (CanFocus()) SetFocus();
        DoTabClick(Tab);
        return;
    }
    // A disabled or hidden page's tab reports the click but never becomes current.
    if (!IsValidPageIndex(Tab)) {
        DoTabClick(Tab);
        return;
    }
    if (!Designing && !FHadFocus) {
        // The focus stayed where it was (a field kept it): nothing changes.
        Perform(WM_CANCELMODE);
        return;
    }
    SetPageIndex(Tab);
    // OnPageChange may have vetoed the change, so focus and the click event follow only an actual
    // change.
    if (FPageIndex == Tab) {
        if (!Designing) FocusFirstControl(Pages(Tab));
        DoTabClick(Tab);
    }
}

void TOvcNotebook::MouseMove(TShiftState Shift, int X, int Y) {
    TOvcCustomControlEx::MouseMove(Shift, X, Y);
    int Tab = TabAt(X, Y);
    // Fires on every move over a tab, not only on entering it.
    if (Tab >= 0) DoMouseOverTab(Tab);
}

// ---- Keys -----------------------------------------------------------------------------------------------------

Word TOvcNotebook::TranslateKey(Word Key, TShiftState Shift) {
    // Keys become commands through the controller's entry command table.
    return Controller()->EntryCommands()->Translate(Key, Shift);
}

void TOvcNotebook::RowChange() {
    // Needs two rows and a current page. It fakes a left press half a tab height beyond the
    // current tab's outer edge; since the active row is innermost, that press lands in the next
    // row out.
    if (FRowCount < 2) return;
    TOvcTabPage* A = ActivePage();
    if (!A) return;
    TRect R = A->FTabRect;
    int Half = FTabHeight / 2;
    int X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
    switch (FTabOrientation) {
    case toTop: Y = R.Top - 2 - Half; break;
    case toBottom: Y = R.Bottom + 2 + Half; break;
    case toRight: X = R.Right + 2 + Half; break;
    case toLeft: X = R.Left - 2 - Half; break;
    }
    MouseDown(mbLeft, TShiftState{ssLeft}, X, Y);
}

bool TOvcNotebook::HandleKey(Word Key) {
    Word Cmd = TranslateKey(Key, KeyboardStateToShiftState());
    // Commands from ccUserFirst up go to OnUserCommand and count as handled.
    if (Cmd >= ccUserFirst) {
        DoUserCommand(Cmd);
        return true;
    }
    enum { None, Prev, Next, Row, First, Last };
    int Action = None;
    switch (Cmd) {
    // Arrows along the strip go to the previous or next page, the arrow pointing outwards changes
    // row, and the arrow pointing at the page does nothing. With toTop: Left previous, Right next,
    // Up row, Down none; with toRight: Up previous, Down next, Right row.
    case ccLeft: Action = FTabOrientation == toRight ? None : FTabOrientation == toLeft ? Row : Prev; break;
    case ccRight: Action = FTabOrientation == toRight ? Row : FTabOrientation == toLeft ? None : Next; break;
    case ccUp:
        Action = FTabOrientation == toTop ? Row : FTabOrientation == toBottom ? None
                 : FTabOrientation == toRight ? Prev : Next;
        break;
    case ccDown:
        Action = FTabOrientation == toTop ? None : FTabOrientation == toBottom ? Row
                 : FTabOrientation == toRight ? Next : Prev;
        break;
    case ccHome: Action = First; break;
    case ccEnd: Action = Last; break;
    default: return false;
    }
    FHadFocus = true;
    int Found = -1;
    switch (Action) {
    case Prev: Found = PrevValidIndex(FPageIndex); break;
    case Next: Found = NextValidIndex(FPageIndex); break;
    // NextValidIndex(PageCount()) starts its walk at page 0, and PrevValidIndex(0) at the last
    // page.
    case First: Found = NextValidIndex(PageCount()); break;
    case Last: Found = PrevValidIndex(0); break;
    case Row: RowChange(); break;
    default: break;
    }
    if (Found >= 0) {
        SetPageIndex(Found);
        if (CanFocus()) SetFocus();
    }
    // A recognised command is consumed even when no page was found.
    return true;
}

void TOvcNotebook::SelectPageByUser(int Index) {
    // The follow-up runs only if the change took place, since OnPageChange may refuse it.
    SetPageIndex(Index);
    if (FPageIndex != Index) return;
    FocusFirstControl(Pages(Index));
    DoTabClick(Index);
}

bool TOvcNotebook::HandleDialogChar(char Ch) {
    if (!CanFocus() || PageCount() == 0) return false;
    int N = PageCount();
    // The search begins after the current page and wraps, so pressing the same accelerator again
    // moves through the tabs sharing it.
    int Start = FPageIndex < 0 ? 0 : FPageIndex;
    for (int K = 1; K <= N; ++K) {
        int I = (Start + K) % N;
        if (!IsAccel(Ch, Pages(I)->GetText())) continue;
        // The accelerator of the current page only focuses the notebook.
        if (I == FPageIndex) {
            SetFocus();
            return true;
        }
        if (IsValidPageIndex(I)) {
            SelectPageByUser(I);
            return true;
        }
    }
    return false;
}

void TOvcNotebook::WndProc(TMessage& M) {
    switch (M.Msg) {
    case OM_PROPCHANGE:
        // Notice that the page collection changed; FPages and the current page are brought up to
        // date.
        PagesChanged();
        return;
    case WM_ERASEBKGND:
        M.Result = 1;
        return;
    case WM_GETDLGCODE:
        // DLGC_WANTARROWS keeps arrow keys out of dialog navigation so HandleKey receives them.
        M.Result = ComponentState().Contains(rtl::csDesigning) ? DLGC_STATIC : DLGC_WANTARROWS;
        return;
    case WM_KEYDOWN:
        if (HandleKey(static_cast<Word>(M.WParam))) return;
        break;
    case CM_DIALOGCHAR:
        if (HandleDialogChar(static_cast<char>(M.WParam))) {
            M.Result = 1;
            return;
        }
        break;
    case CM_DIALOGKEY:
        // Ctrl+Tab and Ctrl+Shift+Tab turn the pages while the focus is in the notebook.
        if (M.WParam == VK_TAB && HandleAllocated() && KeyboardStateToShiftState().Contains(ssCtrl)) {
            HWND F = GetFocus();
            // Applies when the focus is on the notebook or on any control inside it.
            if (F == FHandle || IsChild(FHandle, F)) {
                bool Back = KeyboardStateToShiftState().Contains(ssShift);
                int I = Back ? PrevValidIndex(FPageIndex) : NextValidIndex(FPageIndex);
                if (I >= 0) SelectPageByUser(I);
                M.Result = 1;
                return;
            }
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TOvcCustomControlEx::WndProc(M);
        // The current tab is repainted so its focus rectangle follows the focus; losing the focus
        // also releases mouse capture.
        InvalidateTab(FPageIndex);
        if (M.Msg == WM_KILLFOCUS && GetCapture() == FHandle) ReleaseCapture();
        return;
    case CM_COLORCHANGED:
        TOvcCustomControlEx::WndProc(M);
        // A colour set from outside ends PageUsesTabColor and, with TabUseDefaultColor, recolours
        // every tab. SetColorQuietly and loading skip this.
        if (!FSettingColor && !ComponentState().Contains(rtl::csLoading)) {
            FPageUsesTabColor = false;
            if (FTabUseDefaultColor)
                for (TOvcTabPage* P : FPages) P->SetTabColor(FColor);
        }
        Invalidate();
        return;
    case CM_PARENTCOLORCHANGED:
        TOvcCustomControlEx::WndProc(M);
        Invalidate();
        return;
    case CM_FONTCHANGED:
        TOvcCustomControlEx::WndProc(M);
        if (HandleAllocated() && !ComponentState().Contains(rtl::csLoading) &&
            (FTabOrientation == toRight || FTabOrientation == toLeft))
            CheckTabFonts(true);
        Relayout();
        Invalidate();
        return;
    default:
        break;
    }
    TOvcCustomControlEx::WndProc(M);
}

// ---- Published properties ---------------------------------------------------------------------------------------
namespace {
// The notebook's streamable properties and events with their accessors; enum names follow
// declaration order, with 0 as the default.
const auto NotebookPublished = rtl::TPublished<TOvcNotebook, TOvcCustomControlEx>("TOvcNotebook")
    .Obj("ActiveTabFont", &TOvcNotebook::ActiveTabFont, &TOvcNotebook::SetActiveTabFont)
    .Bool("ConserveResources", &TOvcNotebook::ConserveResources, &TOvcNotebook::SetConserveResources)
    .Int("DefaultPageIndex", &TOvcNotebook::DefaultPageIndex, &TOvcNotebook::SetDefaultPageIndex)
    .Int("HighlightColor", &TOvcNotebook::HighlightColor, &TOvcNotebook::SetHighlightColor)
    .Bool("OldStyle", &TOvcNotebook::OldStyle, &TOvcNotebook::SetOldStyle)
    .Int("PageIndex", &TOvcNotebook::PageIndex, &TOvcNotebook::SetPageIndex)
    .Bool("PageUsesTabColor", &TOvcNotebook::PageUsesTabColor, &TOvcNotebook::SetPageUsesTabColor)
    .Int("ShadowColor", &TOvcNotebook::ShadowColor, &TOvcNotebook::SetShadowColor)
    .Bool("ShadowedText", &TOvcNotebook::ShadowedText, &TOvcNotebook::SetShadowedText)
    .Bool("TabAutoHeight", &TOvcNotebook::TabAutoHeight, &TOvcNotebook::SetTabAutoHeight)
    .Int("TabHeight", &TOvcNotebook::TabHeight, &TOvcNotebook::SetTabHeight)
    .Enum("TabOrientation", &TOvcNotebook::TabOrientation, &TOvcNotebook::SetTabOrientation,
          {"toTop", "toRight", "toBottom", "toLeft"}, 0, "TOvcTabOrientation")
    .Enum("TabTextOrientation", &TOvcNotebook::TabTextOrientation, &TOvcNotebook::SetTabTextOrientation,
          {"ttoHorizontal", "ttoVerticalRight", "ttoVerticalLeft"}, 0, "TTabTextOrientation")
    .Int("TabRowCount", &TOvcNotebook::TabRowCount, &TOvcNotebook::SetTabRowCount)
    .Bool("TabUseDefaultColor", &TOvcNotebook::TabUseDefaultColor, &TOvcNotebook::SetTabUseDefaultColor)
    .Int("TextShadowColor", &TOvcNotebook::TextShadowColor, &TOvcNotebook::SetTextShadowColor)
    .Bool("UseActiveTabFont", &TOvcNotebook::UseActiveTabFont, &TOvcNotebook::SetUseActiveTabFont)
    .Event("OnDrawTab").Event("OnMouseOverTab").Event("OnPageChange").Event("OnPageChanged")
    .Event("OnTabClick").Event("OnUserCommand")
    .Creatable();
// Page properties stored with each tab page.
const auto PagePublished = rtl::TPublished<TOvcTabPage, TOvcCustomControl>("TOvcTabPage")
    .Str("Caption", &TOvcTabPage::Caption, &TOvcTabPage::SetCaption)
    .Bool("PageVisible", &TOvcTabPage::PageVisible, &TOvcTabPage::SetPageVisible)
    .Int("TabColor", &TOvcTabPage::TabColor, &TOvcTabPage::SetTabColor)
    .Int("TextColor", &TOvcTabPage::TextColor, &TOvcTabPage::SetTextColor);
} // namespace

} // namespace widgets
