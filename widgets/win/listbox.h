// widgets/win/listbox.h — the list box: tab stops given in average characters, and a
// horizontal scroll extent that follows the widest item.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "rtl/classes.h"
#include "ui/win/stdctrls.h"
#include "widgets/win/base.h"

namespace widgets {

// The most tab stops the list converts; later ones are ignored.
inline constexpr int MaxListTabStops = 100;

class TOvcCustomListBox : public ui::TCustomListBox {
public:
    explicit TOvcCustomListBox(rtl::TComponent* AOwner);
    ~TOvcCustomListBox() override;

    std::string About() const { return "v4.01"; }
    void SetAbout(const std::string&) {}

    // Tab stops in average-character units, as integers in text. Every entry is converted
    // first: one that is no integer raises EConvertError and nothing changes. nil clears.
    rtl::TStrings* TabStops() { return FTabStops.get(); }
    void SetTabStops(rtl::TStrings* Value);
    bool HorizontalScroll() const { return FHorizontalScroll; }
    void SetHorizontalScroll(bool Value);   // re-creates the window

    // The width an item takes: its tabbed extent with tab stops, else its text width.
    int ItemWidth(const std::string& Item);
    // Sets the scroll extent to the widest item + 5 (only with HorizontalScroll).
    virtual void ResetHorizontalExtent();
    // The converted tab stops (valid entries: the first min(count, 100)).
    int TabStopPixels(int Index) const { return FTabStopPixels.at(static_cast<size_t>(Index)); }
    int TabStopDialogUnits(int Index) const { return FTabStopDlgUnits.at(static_cast<size_t>(Index)); }

    // The attached label above the list.
    TOvcLabelInfo* LabelInfo() { return FLabel.LabelInfo(); }
    TOvcAttachedLabel* AttachedLabel() const { return FLabel.AttachedLabel(); }
    // The list's own controller, or the program-wide default one.
    TOvcController* Controller() const;
    void SetController(TOvcController* Value);

    rtl::TNotifyEvent OnTabStopsChange;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void WndProc(ui::TMessage& Message) override;

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    void CreateParams(ui::TCreateParams& Params) override;
    void CreateWnd() override;
    void SetTabStopsInternal();
    int TabStopCount() const;

private:
    std::unique_ptr<rtl::TStringList> FTabStops;
    bool FHorizontalScroll = false;
    std::array<int, MaxListTabStops> FTabStopPixels{};
    std::array<int, MaxListTabStops> FTabStopDlgUnits{};
    TOvcController* FController = nullptr;
    TOvcLabelHost FLabel;
};

class TOvcListBox : public TOvcCustomListBox {
public:
    explicit TOvcListBox(rtl::TComponent* AOwner) : TOvcCustomListBox(AOwner) {}
};

} // namespace widgets
