// widgets/win/base.cpp — the visual base classes, the attached label's control side
// and the collections.
#include "widgets/win/base.h"

#include <algorithm>

#include "rtl/typinfo.h"
#include "ui/win/forms.h"
#include "widgets/messages.h"
#include "widgets/misc.h"
#include "widgets/win/controller.h"

using namespace rtl;

namespace widgets {

// Removes this control's pending private messages so none is dispatched after its window or object
// is gone. The empty loop body is intentional: removal happens inside PeekMessageA.
void DrainPrivateMessages(ui::TWinControl* Control) {
    if (!Control || !Control->HandleAllocated()) return;
    MSG Msg;
    while (PeekMessageA(&Msg, Control->Handle(), OM_FIRST, OM_LAST, PM_REMOVE | PM_NOYIELD)) {
    }
}

// ---- TOvcLabelHost

TOvcLabelHost::TOvcLabelHost(ui::TWinControl* Control) : FControl(Control) {
    // The label info's callbacks drive the host. Offset changes reposition the label, and
    // visibility changes create or free it.
    FInfo.OnPositionChange = [this](TObject*) { PositionLabel(); };
    FInfo.OnVisibleChange = [this](TObject*, bool Visible) {
        if (Visible)
            CreateLabel();
        else
            FreeLabel();
    };
}

TOvcAttachedLabel* TOvcLabelHost::AttachedLabel() const {
    if (!FInfo.ALabel()) throw Exception(GetMessageText(30244));
    return FInfo.ALabel();
}

// The last control position is recorded even without a label, for the move test in
// OM_POSITIONLABEL. OffsetY places the label's bottom edge: with the control at (100,50), offsets
// (0,0) and a label height of 13, the label goes to (100,37). SetBounds is skipped when nothing
// moved, which keeps the label from notifying the control needlessly.
void TOvcLabelHost::PositionLabel() {
    TOvcAttachedLabel* L = FInfo.ALabel();
    FLastLeft = FControl->Left();
    FLastTop = FControl->Top();
    if (!L) return;
    const int X = FControl->Left() + FInfo.OffsetX();
    const int Y = FControl->Top() + FInfo.OffsetY() - L->Height();
    if (X != L->Left() || Y != L->Top()) L->SetBounds(X, Y, L->Width(), L->Height());
}

// Skipped while the control is loading or without a form. The form owns the label. Its name is the
// control's name plus "Label", made unique on the form, and the caption starts as that name.
void TOvcLabelHost::CreateLabel() {
    if (FControl->ComponentState().Contains(csLoading)) return;
    ui::TCustomForm* Form = FindParentForm(FControl);
    if (!Form) return;
    FreeLabel();
    auto* L = new TOvcAttachedLabel(Form, FControl);
    const std::string Name = GetUniqueName(Form, (FControl->Name().empty() ? std::string() : FControl->Name()) + "Label");
    L->SetName(Name);
    L->SetCaption(Name);
    L->SetParent(FControl->Parent());
    FControl->FreeNotification(L);
    FInfo.SetALabel(L);
    // The position callback is moved aside while the offsets are zeroed, so no reposition runs
    // before it is restored. The explicit PositionLabel then places the label once.
    const auto Saved = std::move(FInfo.OnPositionChange);
    FInfo.SetOffsets(0, 0);   // a new label starts at the control's corner
    FInfo.OnPositionChange = Saved;
    PositionLabel();
    L->Show();
}

// The pointer is cleared before Free, so the host no longer refers to the label while it is being
// destroyed.
void TOvcLabelHost::FreeLabel() {
    TOvcAttachedLabel* L = FInfo.ALabel();
    if (!L) return;
    FInfo.SetALabel(nullptr);
    L->Free();
}

// Returns true when the message is fully handled here.
bool TOvcLabelHost::HandleMessage(ui::TMessage& M) {
    switch (M.Msg) {
    case OM_POSITIONLABEL:
        // Repositions only when the control moved since the last positioning. A size change alone
        // leaves the label where it is.
        if (FInfo.ALabel() && (FControl->Left() != FLastLeft || FControl->Top() != FLastTop)) PositionLabel();
        return true;
    case OM_RECORDLABEL: {
        // The label passes itself in LParam from NotifyControl. A label already recorded is not
        // recorded again.
        auto* L = reinterpret_cast<TOvcAttachedLabel*>(M.LParam);
        if (L && L != FInfo.ALabel()) {
            FInfo.SetALabel(L);
            FControl->FreeNotification(L);
        }
        return true;
    }
    case OM_ASSIGNLABEL:
        if (TOvcAttachedLabel* L = FInfo.ALabel()) {
            // Marks the label visible without the visibility callback, which would otherwise
            // create a new label. The offsets come from where the label now is: a label at
            // (100,37) with height 13 and the control at (100,50) gives (0,0). The resulting
            // PositionLabel then finds the label already in place.
            FInfo.SetVisibleQuiet(true);
            FInfo.SetOffsets(L->Left() - FControl->Left(), L->Top() + L->Height() - FControl->Top());
        }
        return true;
    case ui::CM_VISIBLECHANGED:
        if (TOvcAttachedLabel* L = FInfo.ALabel()) L->SetVisible(FControl->Visible());
        // Returns false so the caller's handling of the message still runs.
        return false;
    default:
        return false;
    }
}

void TOvcLabelHost::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && FInfo.ALabel() && AComponent == FInfo.ALabel()) FInfo.SetALabel(nullptr);
}

// ---- Shared handling of the custom controls' messages

namespace {
// Returns true when the message needs no further handling. Focus messages get the default handling
// first, then post the after-event so it runs once the focus change has completed.
template <typename C>
bool HandleCommon(C* Self, TOvcLabelHost& Label, ui::TMessage& M) {
    switch (M.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Self->ui::TCustomControl::WndProc(M);
        PostMessageA(Self->Handle(), M.Msg == WM_SETFOCUS ? OM_AFTERENTER : OM_AFTEREXIT, 0, 0);
        return true;
    case WM_MOUSEWHEEL:
        // The wheel delta and cursor coordinates are read as signed 16-bit values. The message
        // then still goes to default handling.
        if (Self->OnMouseWheel)
            Self->OnMouseWheel(Self, ui::KeysToShiftState(LOWORD(M.WParam)), static_cast<short>(HIWORD(M.WParam)),
                               static_cast<short>(LOWORD(M.LParam)), static_cast<short>(HIWORD(M.LParam)));
        return false;
    case ui::CM_VISIBLECHANGED:
        // Default handling first, so the label copies the control's new Visible.
        Self->ui::TCustomControl::WndProc(M);
        Label.HandleMessage(M);
        return true;
    default:
        return Label.HandleMessage(M);
    }
}
} // namespace

// ---- TOvcGraphicControl

TOvcCollectionStreamer* TOvcGraphicControl::NeedCollectionStreamer() {
    // Created on first need. Loaded only forwards to a streamer that exists.
    if (!FCollectionStreamer) FCollectionStreamer = std::make_unique<TOvcCollectionStreamer>();
    return FCollectionStreamer.get();
}

// The streamer's Loaded runs after the base class has finished loading.
void TOvcGraphicControl::Loaded() {
    ui::TGraphicControl::Loaded();
    if (FCollectionStreamer) FCollectionStreamer->Loaded();
}

// ---- TOvcCustomControl

TOvcCustomControl::TOvcCustomControl(TComponent* AOwner) : ui::TCustomControl(AOwner), FLabel(this) {}

// Clears pending private messages so none reaches a destroyed control.
TOvcCustomControl::~TOvcCustomControl() { DrainPrivateMessages(this); }

TOvcCollectionStreamer* TOvcCustomControl::NeedCollectionStreamer() {
    if (!FCollectionStreamer) FCollectionStreamer = std::make_unique<TOvcCollectionStreamer>();
    return FCollectionStreamer.get();
}

void TOvcCustomControl::Loaded() {
    ui::TCustomControl::Loaded();
    if (FCollectionStreamer) FCollectionStreamer->Loaded();
}

void TOvcCustomControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ui::TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Posted rather than done at once, so the label follows when the queue reaches
    // OM_POSITIONLABEL, after the new bounds are in effect.
    if (HandleAllocated()) PostMessageA(Handle(), OM_POSITIONLABEL, 0, 0);
}

void TOvcCustomControl::WndProc(ui::TMessage& M) {
    // The after-events posted by HandleCommon arrive here and go to the virtual handlers.
    if (M.Msg == OM_AFTERENTER) return DoAfterEnter();
    if (M.Msg == OM_AFTEREXIT) return DoAfterExit();
    if (HandleCommon(this, FLabel, M)) return;
    ui::TCustomControl::WndProc(M);
}

void TOvcCustomControl::Notification(TComponent* AComponent, TOperation Operation) {
    ui::TCustomControl::Notification(AComponent, Operation);
    FLabel.Notification(AComponent, Operation);
}

// Drains while the handle still exists, before the base destroys the window.
void TOvcCustomControl::DestroyWnd() {
    DrainPrivateMessages(this);
    ui::TCustomControl::DestroyWnd();
}

// ---- TOvcCustomControlEx

TOvcController* TOvcCustomControlEx::Controller() const { return FController ? FController : DefaultController(); }

void TOvcCustomControlEx::SetController(TOvcController* Value) {
    if (Value == FController) return;
    FController = Value;
    // FreeNotification makes the controller's removal reach Notification, which clears the field.
    // Controller() then falls back to DefaultController.
    if (Value) Value->FreeNotification(this);
}

void TOvcCustomControlEx::CreateWnd() {
    TOvcCustomControl::CreateWnd();
    // Once the window exists, a control that has no controller and is not loading takes the one
    // found on its parent form, if any.
    if (!FController && !ComponentState().Contains(csLoading))
        if (TOvcController* C = FindController(FindParentForm(this))) SetController(C);
}

void TOvcCustomControlEx::Notification(TComponent* AComponent, TOperation Operation) {
    TOvcCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FController) FController = nullptr;
}

// ---- TO32CustomControl

TO32CustomControl::TO32CustomControl(TComponent* AOwner) : ui::TCustomControl(AOwner), FLabel(this) {}

// Clears pending private messages so none reaches a destroyed control.
TO32CustomControl::~TO32CustomControl() { DrainPrivateMessages(this); }

void TO32CustomControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ui::TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Posted, as in TOvcCustomControl, so the label follows once the new bounds are in effect.
    if (HandleAllocated()) PostMessageA(Handle(), OM_POSITIONLABEL, 0, 0);
}

// Here the after-events call the event properties directly instead of virtual handlers.
void TO32CustomControl::WndProc(ui::TMessage& M) {
    if (M.Msg == OM_AFTERENTER) {
        if (AfterEnter) AfterEnter(this);
        return;
    }
    if (M.Msg == OM_AFTEREXIT) {
        if (AfterExit) AfterExit(this);
        return;
    }
    if (HandleCommon(this, FLabel, M)) return;
    ui::TCustomControl::WndProc(M);
}

void TO32CustomControl::Notification(TComponent* AComponent, TOperation Operation) {
    ui::TCustomControl::Notification(AComponent, Operation);
    FLabel.Notification(AComponent, Operation);
}

// Drains while the handle still exists, before the base destroys the window.
void TO32CustomControl::DestroyWnd() {
    DrainPrivateMessages(this);
    ui::TCustomControl::DestroyWnd();
}

// ---- Collections

namespace {
// Only these two owner kinds carry a collection streamer. With Make set the streamer is created if
// missing; otherwise nullptr means none exists yet.
TOvcCollectionStreamer* StreamerOf(TComponent* Owner, bool Make) {
    if (auto* C = dynamic_cast<TOvcComponent*>(Owner)) return Make ? C->NeedCollectionStreamer() : C->CollectionStreamer();
    if (auto* C = dynamic_cast<TOvcCustomControl*>(Owner))
        return Make ? C->NeedCollectionStreamer() : C->CollectionStreamer();
    return nullptr;
}
} // namespace

// Leaving the collection on destruction keeps its item list free of freed controls.
TOvcCollectibleControl::~TOvcCollectibleControl() {
    if (FCollection) FCollection->RemoveItem(this);
}

// Joins the first collection of the owner's streamer whose item class accepts this control. It
// throws when the owner has no streamer or when no collection matches.
void TOvcCollectibleControl::JoinOwnerCollection() {
    TOvcCollectionStreamer* S = StreamerOf(Owner(), false);
    if (!S) throw Exception(GetMessageText(30241));
    for (int I = 0; I < S->Count(); ++I)
        if (auto* C = dynamic_cast<TOvcCollection*>(S->Collections(I)); C && C->ItemClass().IsInstance(this)) {
            C->InsertItem(this);
            return;
        }
    throw Exception(GetMessageText(30246));
}

// The collection registers itself with its owner's streamer, creating one if needed. An owner of
// another kind makes the constructor throw.
TOvcCollection::TOvcCollection(TComponent* AOwner, TOvcCollectibleClass ItemClass)
    : FOwner(AOwner), FItemClass(std::move(ItemClass)) {
    TOvcCollectionStreamer* S = StreamerOf(AOwner, true);
    if (!S) throw Exception(GetMessageText(30242));
    S->Add(this);
}

TOvcCollection::~TOvcCollection() {
    // Items are detached, not freed, then the collection leaves the streamer.
    for (auto* Item : FItems) Item->FCollection = nullptr;
    if (TOvcCollectionStreamer* S = StreamerOf(FOwner, false)) S->Remove(this);
}

TOvcCollectibleControl* TOvcCollection::Items(int Index) const {
    // Out-of-range indexes raise EListError with the index in the message.
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FItems[static_cast<std::size_t>(Index)];
}

// The new item is created with the collection's owner as its owner, then inserted.
TOvcCollectibleControl* TOvcCollection::Add() {
    if (!FItemClass.Create) throw Exception(GetMessageText(30245));
    TOvcCollectibleControl* Item = FItemClass.Create(FOwner);
    InsertItem(Item);
    return Item;
}

// An item of the wrong class throws. Inserting an item already in this collection does nothing. An
// item in another collection is moved, so it belongs to one collection at a time.
void TOvcCollection::InsertItem(TOvcCollectibleControl* Item) {
    if (!Item || !FItemClass.IsInstance || !FItemClass.IsInstance(Item)) throw Exception(GetMessageText(30243));
    if (Item->FCollection == this) return;
    if (Item->FCollection) Item->FCollection->RemoveItem(Item);
    FItems.push_back(Item);
    Item->FCollection = this;
    Changed();
}

// An item not in the list is ignored.
void TOvcCollection::RemoveItem(TOvcCollectibleControl* Item) {
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    if (It == FItems.end()) return;
    FItems.erase(It);
    Item->FCollection = nullptr;
    Changed();
}

// Freeing the item removes it through its destructor, so later items shift down one index.
void TOvcCollection::Delete(int Index) { Items(Index)->Free(); }

// Each Free removes the last item through its destructor and RemoveItem, shrinking FItems until
// the loop ends.
void TOvcCollection::Clear() {
    while (!FItems.empty()) FItems.back()->Free();
}

// Returns the first item whose name is exactly Name, or nullptr.
TOvcCollectibleControl* TOvcCollection::ItemByName(const std::string& Name) const {
    for (auto* Item : FItems)
        if (Item->Name() == Name) return Item;
    return nullptr;
}

// Each membership change reaches the owner control synchronously as OM_PROPCHANGE, except while
// the owner is being destroyed.
void TOvcCollection::Changed() {
    auto* C = dynamic_cast<ui::TControl*>(FOwner);
    if (C && !C->ComponentState().Contains(csDestroying)) C->Perform(OM_PROPCHANGE);
}

TO32CollectionItem* TO32Collection::ItemByName(const std::string& Name) const {
    for (Integer I = 0; I < Count(); ++I)
        if (auto* Item = dynamic_cast<TO32CollectionItem*>(Items(I)); Item && Item->Name() == Name) return Item;
    return nullptr;
}

// Forwards to TCollection::Update, then tells the owner as TOvcCollection::Changed does.
void TO32Collection::Update(TCollectionItem* Item) {
    TCollection::Update(Item);
    if (FOwner && !FOwner->ComponentState().Contains(csDestroying)) FOwner->Perform(OM_PROPCHANGE);
}

namespace {
const auto GraphicPublished = TPublished<TOvcGraphicControl, ui::TControl>("TOvcGraphicControl")
    .Str("About", &TOvcGraphicControl::About, &TOvcGraphicControl::SetAbout);
// LabelInfo is published without a setter: its object is edited in place.
const auto CustomPublished = TPublished<TOvcCustomControl, ui::TWinControl>("TOvcCustomControl")
    .Str("About", &TOvcCustomControl::About, &TOvcCustomControl::SetAbout)
    .Obj("LabelInfo", &TOvcCustomControl::LabelInfo, nullptr)
    .Event("AfterEnter")
    .Event("AfterExit")
    .Event("OnMouseWheel", "TMouseWheelEvent");
const auto CustomExPublished = TPublished<TOvcCustomControlEx, TOvcCustomControl>("TOvcCustomControlEx")
    .Obj("Controller", &TOvcCustomControlEx::AssignedController, &TOvcCustomControlEx::SetController);
const auto O32CustomPublished = TPublished<TO32CustomControl, ui::TWinControl>("TO32CustomControl")
    .Str("About", &TO32CustomControl::About, &TO32CustomControl::SetAbout)
    .Obj("LabelInfo", &TO32CustomControl::LabelInfo, nullptr)
    .Event("AfterEnter")
    .Event("AfterExit")
    .Event("OnMouseWheel", "TMouseWheelEvent");
const auto O32ItemPublished = TPublished<TO32CollectionItem, TCollectionItem>("TO32CollectionItem")
    .Str("Name", &TO32CollectionItem::Name, &TO32CollectionItem::SetName)
    .Str("About", &TO32CollectionItem::About, &TO32CollectionItem::SetAbout);
} // namespace

} // namespace widgets
