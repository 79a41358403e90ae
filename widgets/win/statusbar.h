// widgets/win/statusbar.h — the status bar: the system's status bar control
// ("msctls_statusbar32") with a collection of panels that show text, are drawn by the
// program, or host ordinary controls on a container panel.
//
// Panel texts reach the control lazily: a changed panel is marked and its part invalidated,
// and the next paint sends the marked panels' texts. The control has at most 128 parts, and
// no panel past the 128th is ever addressed.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "ui/win/controls.h"
#include "ui/win/stdctrls.h"
#include "widgets/win/containerlist.h"

namespace widgets {

class TO32CustomStatusBar;

enum TO32StatusPanelBevel { spbNone, spbLowered, spbRaised };
enum TO32StatusPanelStyle { spsText, spsContainer, spsOwnerDraw };

// The most parts the system's status bar control holds.
inline constexpr int MaxStatusParts = 128;

// A panel that hosts controls: owned and parented by the bar, placed on its panel's part.
class TO32SBContainer : public ui::TCustomPanel {
public:
    explicit TO32SBContainer(rtl::TComponent* AOwner);
    ~TO32SBContainer() override;
    std::string About() const { return "v4.01"; }
    void SetAbout(const std::string&) {}
    // The slot in the bar's container list.
    int ContainerIndex() const { return FIndex; }

    // The child controls as they are stored with the form: this container becomes the
    // parent of each control it lists.
    void GetChildren(const std::function<void(ui::TControl*)>& Proc);

private:
    int FIndex = -1;
};

class TO32StatusPanel : public rtl::TCollectionItem {
public:
    explicit TO32StatusPanel(rtl::TCollection* Collection);
    ~TO32StatusPanel() override;

    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    ui::TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(ui::TAlignment Value);
    TO32StatusPanelBevel Bevel() const { return FBevel; }
    void SetBevel(TO32StatusPanelBevel Value);
    ui::TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(ui::TBiDiMode Value);      // clears ParentBiDiMode
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool Value);         // True takes the bar's mode
    TO32StatusPanelStyle Style() const { return FStyle; }
    void SetStyle(TO32StatusPanelStyle Value);  // spsContainer makes a container, leaving frees it
    // -1 unless the panel is a container panel.
    int ContainerIndex() const { return FContainerIndex; }
    TO32SBContainer* Container() const;

    // Copies Text, Width, Alignment, Bevel and Style of another panel.
    void Assign(rtl::TPersistent* Source) override;
    // The text, or the default item name when the text is empty.
    std::string DisplayName() const override;
    // Follows the bar's mode when ParentBiDiMode.
    void ParentBiDiModeChanged();

    TO32CustomStatusBar* StatusBar() const;

private:
    friend class TO32CustomStatusBar;
    std::string FText;
    int FWidth = 50;
    ui::TAlignment FAlignment = ui::taLeftJustify;
    TO32StatusPanelBevel FBevel = spbLowered;
    ui::TBiDiMode FBiDiMode = ui::bdLeftToRight;
    bool FParentBiDiMode = true;
    TO32StatusPanelStyle FStyle = spsText;
    bool FUpdateNeeded = true;   // the text must be sent again
    int FContainerIndex = -1;
};

class TO32StatusPanels : public rtl::TCollection {
public:
    explicit TO32StatusPanels(TO32CustomStatusBar* StatusBar);
    TO32StatusPanel* Add() { return static_cast<TO32StatusPanel*>(rtl::TCollection::Add()); }
    TO32StatusPanel* GetItem(int Index) const { return static_cast<TO32StatusPanel*>(Items(Index)); }
    TO32StatusPanel* operator[](int Index) const { return GetItem(Index); }
    TPersistent* GetOwner() const override;
    TO32CustomStatusBar* StatusBar() const { return FStatusBar; }

protected:
    // One panel changed: update it; the whole collection: update all with their edges.
    void Update(rtl::TCollectionItem* Item) override;

private:
    TO32CustomStatusBar* FStatusBar;
};

using TO32DrawPanelEvent =
    std::function<void(TO32CustomStatusBar* StatusBar, TO32StatusPanel* Panel, const ui::TRect& Rect)>;

class TO32CustomStatusBar : public ui::TWinControl {
public:
    explicit TO32CustomStatusBar(rtl::TComponent* AOwner);
    ~TO32CustomStatusBar() override;

    std::string About() const { return "v4.01"; }
    void SetAbout(const std::string&) {}

    TO32StatusPanels* Panels() { return FPanels; }
    void SetPanels(TO32StatusPanels* Value) { FPanels->Assign(Value); }
    bool AutoHint() const { return FAutoHint; }
    void SetAutoHint(bool Value) { FAutoHint = Value; }
    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool Value);
    const std::string& SimpleText() const { return FSimpleText; }
    void SetSimpleText(const std::string& Value);
    bool SizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool Value);
    bool UseSystemFont() const { return FUseSystemFont; }
    void SetUseSystemFont(bool Value);

    // Bound to the item's device context while OnDrawPanel runs.
    ui::TCanvas* Canvas() { return FCanvas; }

    TO32DrawPanelEvent OnDrawPanel;
    rtl::TNotifyEvent OnHint;

    // Fires OnHint when assigned and answers whether it did.
    virtual bool DoHint();
    // The application's hint action reaching the bar. With AutoHint, unless OnHint takes
    // it, the hint goes to panel 0 (or to the simple text); answers whether it was handled.
    bool ExecuteHintAction(const std::string& Hint);
    // Right-to-left layout: reverses the panels (see the widths rule in the source).
    void FlipChildren(bool AllLevels);
    // Sends the panels' part edges (Rects) and/or their texts (Texts) to the control.
    void UpdatePanels(bool Rects, bool Texts);
    void UpdatePanel(int Index, bool Repaint);

    // The containers, by slot; a freed container leaves its slot empty (nil).
    TO32ContainerList* Containers() const { return FContainerList.get(); }

    void WndProc(ui::TMessage& Message) override;

protected:
    void CreateParams(ui::TCreateParams& Params) override;
    void CreateWnd() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    void Loaded() override;
    virtual void DrawPanel(TO32StatusPanel* Panel, const ui::TRect& Rect);
    void Resize() override;

private:
    friend class TO32SBContainer;
    friend class TO32StatusPanel;
    int AddContainer(TO32SBContainer* Container);
    void RemoveContainer(TO32SBContainer* Container);
    TO32SBContainer* MakeContainer();
    void FreeContainer(int Index);
    void FitContainer(TO32SBContainer* Container, bool Repaint);
    void SyncToSystemFont();
    void DrawItem(const DRAWITEMSTRUCT& DIS);
    void SendSimpleText();
    bool MirroredAlignment() const;
    int PartCount() const;

    TO32StatusPanels* FPanels;          // owned
    ui::TControlCanvas* FCanvas;        // owned; bound to an owner-draw item's DC
    std::unique_ptr<TO32ContainerList> FContainerList;   // owns the containers (which the bar also owns as components)
    bool FAutoHint = false;
    bool FSimplePanel = false;
    std::string FSimpleText;
    bool FSizeGrip = true;
    bool FUseSystemFont = true;
    bool FUpdatingFont = false;
};

class TO32StatusBar : public TO32CustomStatusBar {
public:
    explicit TO32StatusBar(rtl::TComponent* AOwner) : TO32CustomStatusBar(AOwner) {}
};

// The system's locale reads right to left (Middle-East versions of the system).
bool SysLocaleMiddleEast();

} // namespace widgets
