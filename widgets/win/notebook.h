// widgets/win/notebook.h — TOvcNotebook: a tabbed page container. Its TOvcTabPage child
// windows are shown one at a time; the tabs sit on any side, in one or more rows.
// Pages change by mouse, keys (through the controller's command tables), accelerators,
// Ctrl+Tab and PageIndex.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/win/controls.h"
#include "ui/win/forms.h"
#include "widgets/win/base.h"

namespace widgets {

enum TOvcTabOrientation { toTop, toRight, toBottom, toLeft };
enum TTabTextOrientation { ttoHorizontal, ttoVerticalRight, ttoVerticalLeft };

class TOvcNotebook;

class TOvcTabPage : public TOvcCollectibleControl {
public:
    // AOwner must be the notebook, which becomes the page's parent too; the page joins
    // the notebook's page collection.
    explicit TOvcTabPage(rtl::TComponent* AOwner);

    TOvcNotebook* Notebook() const { return FNotebook; }
    int PageIndex() const;

    bool PageVisible() const { return FPageVisible; }
    void SetPageVisible(bool Value);
    ui::TColor TabColor() const { return FTabColor; }
    void SetTabColor(ui::TColor Value);
    ui::TColor TextColor() const { return FTextColor; }
    void SetTextColor(ui::TColor Value);
    void SetEnabled(bool Value) override;
    // Enabled and PageVisible (and in range).
    bool Selectable() const;

    // Set by the notebook's layout and painting.
    const ui::TRect& TabRect() const { return FTabRect; }
    int TabWidth() const { return FTabWidth; }
    int TabRow() const { return FTabRow; }
    // "TOvcTabPage: " and the caption, or the name when the caption is empty.
    std::string DisplayName();

    void WndProc(ui::TMessage& Message) override;

protected:
    void Paint() override;

private:
    friend class TOvcNotebook;
    TOvcNotebook* FNotebook = nullptr;
    bool FPageVisible = true;
    ui::TColor FTabColor = ui::clBtnFace;
    ui::TColor FTextColor = ui::clBtnText;
    ui::TRect FTabRect{};
    ui::TRect FLogicalTab{};   // the same in tab space (along the strip, away from the page)
    int FTabWidth = 65;
    int FTabRow = 0;
};

using TTabChangeEvent = std::function<void(rtl::TObject* Sender, int Index, bool& AllowChange)>;
using TTabIndexEvent = std::function<void(rtl::TObject* Sender, int Index)>;
using TTabCommandEvent = std::function<void(rtl::TObject* Sender, rtl::Word Command)>;
using TDrawTabEvent = std::function<void(rtl::TObject* Sender, int Index, const std::string& Title, ui::TRect R,
                                         bool Enabled, bool Active)>;

class TOvcNotebook : public TOvcCustomControlEx {
public:
    explicit TOvcNotebook(rtl::TComponent* AOwner);
    ~TOvcNotebook() override;

    // ---- Pages
    TOvcCollection* PageCollection() const { return FPageCollection.get(); }
    int PageCount() const { return static_cast<int>(FPages.size()); }
    TOvcTabPage* Pages(int Index) const { return FPages.at(static_cast<std::size_t>(Index)); }
    // A new page at the end (owned by the notebook).
    TOvcTabPage* AddPage(const std::string& Caption);
    TOvcTabPage* ActivePage() const;
    int PageIndex() const { return FPageIndex; }
    void SetPageIndex(int Value);
    bool IsValidPageIndex(int Index) const;   // in range, enabled and visible
    // The next and previous selectable page after/before Index, wrapping; -1 when none but Index.
    int NextValidIndex(int Index) const;
    int PrevValidIndex(int Index) const;

    // ---- Properties
    ui::TFont* ActiveTabFont() { return &FActiveTabFont; }
    void SetActiveTabFont(ui::TFont* Value) { FActiveTabFont.Assign(Value); }
    bool ConserveResources() const { return FConserveResources; }
    void SetConserveResources(bool Value);
    int DefaultPageIndex() const { return FDefaultPageIndex; }
    void SetDefaultPageIndex(int Value) { FDefaultPageIndex = Value; }
    ui::TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(ui::TColor Value);
    bool OldStyle() const { return FOldStyle; }
    void SetOldStyle(bool Value);
    bool PageUsesTabColor() const { return FPageUsesTabColor; }
    void SetPageUsesTabColor(bool Value);
    ui::TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(ui::TColor Value);
    bool ShadowedText() const { return FShadowedText; }
    void SetShadowedText(bool Value);
    bool TabAutoHeight() const { return FTabAutoHeight; }
    void SetTabAutoHeight(bool Value);
    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int Value);
    TOvcTabOrientation TabOrientation() const { return FTabOrientation; }
    void SetTabOrientation(TOvcTabOrientation Value);
    TTabTextOrientation TabTextOrientation() const { return FTabTextOrientation; }
    void SetTabTextOrientation(TTabTextOrientation Value);
    // The number of rows asked for (0: the layout chooses); RowCount is what the layout made.
    int TabRowCount() const { return FTabRowCount; }
    void SetTabRowCount(int Value);
    int RowCount() const { return FRowCount; }
    int ActiveRow() const { return FActiveRow; }
    bool TabUseDefaultColor() const { return FTabUseDefaultColor; }
    void SetTabUseDefaultColor(bool Value);
    ui::TColor TextShadowColor() const { return FTextShadowColor; }
    void SetTextShadowColor(ui::TColor Value);
    bool UseActiveTabFont() const { return FUseActiveTabFont; }
    void SetUseActiveTabFont(bool Value);

    // The tab under a client point (the first in page order), or -1.
    int TabAt(int X, int Y) const;
    void InvalidateTab(int Index);
    // Runs the tab layout and places the pages (painting does this too).
    void Relayout();

    TDrawTabEvent OnDrawTab;
    TTabIndexEvent OnMouseOverTab;
    TTabChangeEvent OnPageChange;
    TTabIndexEvent OnPageChanged;
    TTabIndexEvent OnTabClick;
    TTabCommandEvent OnUserCommand;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void WndProc(ui::TMessage& Message) override;

protected:
    void Loaded() override;
    void CreateParams(ui::TCreateParams& Params) override;
    void CreateWnd() override;
    void Paint() override;
    void MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void MouseMove(ui::TShiftState Shift, int X, int Y) override;
    // The page-change query, the page-changed notice, tab click and mouse-over-tab.
    virtual bool DoPageChange(int Index);
    virtual void DoPageChanged(int Index);
    virtual void DoTabClick(int Index);
    virtual void DoMouseOverTab(int Index);
    virtual void DoUserCommand(rtl::Word Command);
    // The command for a key-down, from the controller's command tables.
    virtual rtl::Word TranslateKey(rtl::Word Key, ui::TShiftState Shift);

private:
    friend class TOvcTabPage;
    // The page collection changed: pages came or went.
    void PagesChanged();
    void PageFontChanged(TOvcTabPage* Page);
    void CheckTabFonts(bool Raise);
    void LayoutTabs();
    void PlacePages();
    void DrawTabs(ui::TCanvas* C);
    void DrawTab(ui::TCanvas* C, TOvcTabPage* Page, int Index, bool Active);
    bool HandleKey(rtl::Word Key);
    bool HandleDialogChar(char Ch);
    void SelectPageByUser(int Index);
    void FocusFirstControl(TOvcTabPage* Page);
    void RowChange();
    void SetColorQuietly(ui::TColor Value);
    // Logical tab-space (along, away from the page) to client coordinates.
    ui::TPoint Map(int Along, int Away) const;
    ui::TRect MapRect(const ui::TRect& Logical) const;
    int AlongLength() const;
    int AcrossLength() const;

    std::unique_ptr<TOvcCollection> FPageCollection;
    std::vector<TOvcTabPage*> FPages;   // the collection's pages as last seen, in order
    int FPageIndex = -1;
    ui::TFont FActiveTabFont;
    bool FConserveResources = false;
    int FDefaultPageIndex = 0;
    ui::TColor FHighlightColor = ui::clBtnHighlight;
    bool FOldStyle = false;
    bool FPageUsesTabColor = true;
    ui::TColor FShadowColor = ui::clBtnShadow;
    bool FShadowedText = false;
    bool FTabAutoHeight = true;
    int FTabHeight = 20;
    TOvcTabOrientation FTabOrientation = toTop;
    TTabTextOrientation FTabTextOrientation = ttoHorizontal;
    int FTabRowCount = 0;
    bool FTabUseDefaultColor = true;
    ui::TColor FTextShadowColor = ui::clBtnShadow;
    bool FUseActiveTabFont = true;

    int FRowCount = 0;
    int FLastRow = -1;
    int FActiveRow = 0;
    bool FChanging = false;        // the PageIndex setter is running
    bool FSettingColor = false;    // the notebook sets its own colour: no propagation
    bool FHadFocus = false;        // had the focus at the last mouse press
    int FLastOverTab = -1;
    std::unique_ptr<ui::TBitmap> FWork;
};

} // namespace widgets
