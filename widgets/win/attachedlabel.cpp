// widgets/win/attachedlabel.cpp — TOvcLabelInfo and TOvcAttachedLabel.
#include "widgets/win/attachedlabel.h"

#include "rtl/typinfo.h"
#include "ui/win/forms.h"
#include "widgets/win/privmsgs.h"

using namespace rtl;

namespace widgets {

// ---- TOvcLabelInfo

void TOvcLabelInfo::SetOffsetX(int Value) { SetOffsets(Value, FOffsetY); }
// Both single setters go through SetOffsets, so a change produces at most one position callback.
void TOvcLabelInfo::SetOffsetY(int Value) { SetOffsets(FOffsetX, Value); }

// Nothing fires when the offsets are unchanged. Both fields are stored before the callback, so the
// handler sees the new pair together.
void TOvcLabelInfo::SetOffsets(int X, int Y) {
    if (X == FOffsetX && Y == FOffsetY) return;
    FOffsetX = X;
    FOffsetY = Y;
    if (OnPositionChange) OnPositionChange(this);
}

// The visibility callback fires only on an actual change.
void TOvcLabelInfo::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    if (OnVisibleChange) OnVisibleChange(this, Value);
}

// ---- TOvcAttachedLabel

TOvcAttachedLabel::TOvcAttachedLabel(TComponent* AOwner) : ui::TLabel(AOwner) {
    SetAutoSize(true);
    SetParentFont(true);
    SetTransparent(false);
}

// Delegates first for the defaults, then makes the control both the attached control and the focus
// target.
TOvcAttachedLabel::TOvcAttachedLabel(TComponent* AOwner, ui::TWinControl* AControl) : TOvcAttachedLabel(AOwner) {
    SetControl(AControl);
    SetFocusControl(AControl);
}

// FreeNotification makes the control's destruction reach Notification, which clears FControl.
void TOvcAttachedLabel::SetControl(ui::TWinControl* Value) {
    if (Value == FControl) return;
    FControl = Value;
    if (Value) Value->FreeNotification(this);
}

void TOvcAttachedLabel::Notification(TComponent* AComponent, TOperation Operation) {
    ui::TLabel::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FControl) FControl = nullptr;
}

// During loading NotifyControl declines, so the control is told once streaming has finished.
void TOvcAttachedLabel::Loaded() {
    ui::TLabel::Loaded();
    NotifyControl();
}

// The ProcessMessages call lets the OM_ASSIGNLABEL posted by NotifyControl be handled now, so the
// control's offsets match the new bounds.
void TOvcAttachedLabel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ui::TLabel::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Let the posted notice reach the control before the caller goes on.
    if (NotifyControl() && ui::Application) ui::Application->ProcessMessages();
}

// The label is reported only when it is not loading or being destroyed, has a parent form, and its
// control has a window handle and is a component of that form. OM_RECORDLABEL is sent
// synchronously so the control knows the label before the posted OM_ASSIGNLABEL makes it recompute
// the offsets.
bool TOvcAttachedLabel::NotifyControl() {
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying) || IsDestroying()) return false;
    ui::TCustomForm* Form = ui::GetParentForm(this);
    if (!Form || !FControl || !FControl->HandleAllocated()) return false;
    bool OnForm = false;
    for (Integer I = 0; I < Form->ComponentCount() && !OnForm; ++I) OnForm = Form->Components(I) == FControl;
    if (!OnForm) return false;
    SendMessageA(FControl->Handle(), OM_RECORDLABEL, 0, reinterpret_cast<LPARAM>(this));
    PostMessageA(FControl->Handle(), OM_ASSIGNLABEL, 0, 0);
    return true;
}

namespace {
const auto LabelInfoPublished = TPublished<TOvcLabelInfo, TPersistent>("TOvcLabelInfo")
    .Int("OffsetX", &TOvcLabelInfo::OffsetX, &TOvcLabelInfo::SetOffsetX)
    .Int("OffsetY", &TOvcLabelInfo::OffsetY, &TOvcLabelInfo::SetOffsetY)
    .Bool("Visible", &TOvcLabelInfo::Visible, &TOvcLabelInfo::SetVisible);
const auto AttachedLabelPublished = TPublished<TOvcAttachedLabel, ui::TLabel>("TOvcAttachedLabel")
    .Obj("Control", &TOvcAttachedLabel::Control, &TOvcAttachedLabel::SetControl);
} // namespace

} // namespace widgets
