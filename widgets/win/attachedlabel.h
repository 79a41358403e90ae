// widgets/win/attachedlabel.h — the label side of the attached-label protocol:
// TOvcLabelInfo (offsets and visibility kept by a control) and TOvcAttachedLabel.
#pragma once
#include <functional>

#include "ui/win/stdctrls.h"

namespace widgets {

class TOvcAttachedLabel;

class TOvcLabelInfo : public rtl::TPersistent {
public:
    int OffsetX() const { return FOffsetX; }
    void SetOffsetX(int Value);
    int OffsetY() const { return FOffsetY; }
    void SetOffsetY(int Value);
    // Both at once: one position callback when either changed.
    void SetOffsets(int X, int Y);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // The offsets are written to a form only while the label is visible.
    bool OffsetsStored() const { return FVisible; }

    TOvcAttachedLabel* ALabel() const { return FLabel; }
    void SetALabel(TOvcAttachedLabel* Value) { FLabel = Value; }
    // Without a callback: the control records state it found, not a change it asks for.
    void SetVisibleQuiet(bool Value) { FVisible = Value; }

    // Set by the owning control.
    std::function<void(rtl::TObject* Sender)> OnPositionChange;
    std::function<void(rtl::TObject* Sender, bool Visible)> OnVisibleChange;

private:
    int FOffsetX = 0;
    int FOffsetY = 0;
    bool FVisible = false;
    TOvcAttachedLabel* FLabel = nullptr;
};

class TOvcAttachedLabel : public ui::TLabel {
public:
    // AutoSize, ParentFont, not transparent.
    explicit TOvcAttachedLabel(rtl::TComponent* AOwner);
    // The controls make their label this way, with the parent form as owner.
    TOvcAttachedLabel(rtl::TComponent* AOwner, ui::TWinControl* AControl);

    ui::TWinControl* Control() const { return FControl; }
    void SetControl(ui::TWinControl* Value);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    void Loaded() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

private:
    // Tells the control where the label now is; true when the control was told.
    bool NotifyControl();
    ui::TWinControl* FControl = nullptr;
};

} // namespace widgets
