// widgets/win/base.h — the visual base classes of the widget library: graphic and custom
// controls with About, the collection streamer and the attached label; the controller
// link; collections of controls (TOvcCollection) and of items (TO32Collection).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "ui/win/controls.h"
#include "widgets/component.h"
#include "widgets/win/attachedlabel.h"
#include "widgets/win/privmsgs.h"

namespace widgets {

class TOvcController;

using TMouseWheelEvent = std::function<void(rtl::TObject* Sender, ui::TShiftState Shift, int Delta, int XPos, int YPos)>;

// The control side of the attached label: the label information, the label itself
// and the private messages that keep the two together. Every labelled control holds one.
class TOvcLabelHost {
public:
    explicit TOvcLabelHost(ui::TWinControl* Control);
    TOvcLabelInfo* LabelInfo() { return &FInfo; }
    // Raises Exception "Label not attached" when there is none.
    TOvcAttachedLabel* AttachedLabel() const;
    bool HasLabel() const { return FInfo.ALabel() != nullptr; }
    // Label Left := control Left + OffsetX; label Top := control Top + OffsetY - label Height.
    void PositionLabel();
    // Answers OM_POSITIONLABEL, OM_ASSIGNLABEL, OM_RECORDLABEL and CM_VISIBLECHANGED;
    // true when the message was one of the private ones (nothing more to do with it).
    bool HandleMessage(ui::TMessage& Message);
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation);

private:
    void CreateLabel();
    void FreeLabel();
    ui::TWinControl* FControl;
    TOvcLabelInfo FInfo;
    int FLastLeft = 0, FLastTop = 0;
};

class TOvcGraphicControl : public ui::TGraphicControl {
public:
    explicit TOvcGraphicControl(rtl::TComponent* AOwner) : ui::TGraphicControl(AOwner) {}
    std::string About() const { return kOvcVersion; }
    void SetAbout(const std::string&) {}
    TOvcCollectionStreamer* CollectionStreamer() const { return FCollectionStreamer.get(); }
    TOvcCollectionStreamer* NeedCollectionStreamer();

protected:
    void Loaded() override;

private:
    std::unique_ptr<TOvcCollectionStreamer> FCollectionStreamer;
};

class TOvcCustomControl : public ui::TCustomControl {
public:
    explicit TOvcCustomControl(rtl::TComponent* AOwner);
    ~TOvcCustomControl() override;

    std::string About() const { return kOvcVersion; }
    void SetAbout(const std::string&) {}
    TOvcCollectionStreamer* CollectionStreamer() const { return FCollectionStreamer.get(); }
    TOvcCollectionStreamer* NeedCollectionStreamer();

    TOvcLabelInfo* LabelInfo() { return FLabel.LabelInfo(); }
    TOvcAttachedLabel* AttachedLabel() const { return FLabel.AttachedLabel(); }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void WndProc(ui::TMessage& Message) override;

    rtl::TNotifyEvent AfterEnter;
    rtl::TNotifyEvent AfterExit;
    TMouseWheelEvent OnMouseWheel;

protected:
    void Loaded() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    void DestroyWnd() override;
    virtual void DoAfterEnter() { if (AfterEnter) AfterEnter(this); }
    virtual void DoAfterExit() { if (AfterExit) AfterExit(this); }

private:
    std::unique_ptr<TOvcCollectionStreamer> FCollectionStreamer;
    TOvcLabelHost FLabel;
};

// A custom control with a link to its entry controller.
class TOvcCustomControlEx : public TOvcCustomControl {
public:
    explicit TOvcCustomControlEx(rtl::TComponent* AOwner) : TOvcCustomControl(AOwner) {}
    // The control's own controller, or the program-wide default one.
    TOvcController* Controller() const;
    void SetController(TOvcController* Value);
    // The controller set on the control (or taken from its form), nil for the default.
    TOvcController* AssignedController() const { return FController; }
    // A controller was put on the control's form: taken when the control has none.
    void ControllerInserted(TOvcController* Value) {
        if (!FController) SetController(Value);
    }

protected:
    void CreateWnd() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

private:
    TOvcController* FController = nullptr;
};

// A custom control with an attached label but without collections.
class TO32CustomControl : public ui::TCustomControl {
public:
    explicit TO32CustomControl(rtl::TComponent* AOwner);
    ~TO32CustomControl() override;

    std::string About() const { return kOvcVersion; }
    void SetAbout(const std::string&) {}
    TOvcLabelInfo* LabelInfo() { return FLabel.LabelInfo(); }
    TOvcAttachedLabel* AttachedLabel() const { return FLabel.AttachedLabel(); }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void WndProc(ui::TMessage& Message) override;

    rtl::TNotifyEvent AfterEnter;
    rtl::TNotifyEvent AfterExit;
    TMouseWheelEvent OnMouseWheel;

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    void DestroyWnd() override;

private:
    TOvcLabelHost FLabel;
};

// ---- Collections of controls

class TOvcCollection;
class TOvcCollectibleControl;

// The item class of a collection of controls: its name, how to make one, and which
// objects belong to it.
struct TOvcCollectibleClass {
    std::string ClassName;
    std::function<TOvcCollectibleControl*(rtl::TComponent* Owner)> Create;
    std::function<bool(const rtl::TObject*)> IsInstance;
};
template <typename T>
TOvcCollectibleClass CollectibleClassOf(const std::string& ClassName) {
    return {ClassName, [](rtl::TComponent* Owner) -> TOvcCollectibleControl* { return new T(Owner); },
            [](const rtl::TObject* O) { return dynamic_cast<const T*>(O) != nullptr; }};
}

class TOvcCollectibleControl : public TOvcCustomControl {
public:
    explicit TOvcCollectibleControl(rtl::TComponent* AOwner) : TOvcCustomControl(AOwner) {}
    ~TOvcCollectibleControl() override;
    TOvcCollection* Collection() const { return FCollection; }
    // Joins the owner's collection whose item class takes this control:
    // "No collection exists in the owner component" without any, "No collection found
    // for this type" when none takes it.
    void JoinOwnerCollection();

private:
    friend class TOvcCollection;
    TOvcCollection* FCollection = nullptr;
};

// Controls of one class belonging to a component or control; the owner hears of every
// change (OM_PROPCHANGE, sent).
class TOvcCollection : public TOvcCollectionBase {
public:
    // The owner must be a TOvcComponent or a TOvcCustomControl.
    TOvcCollection(rtl::TComponent* AOwner, TOvcCollectibleClass ItemClass);
    ~TOvcCollection() override;

    rtl::TComponent* Owner() const { return FOwner; }
    const TOvcCollectibleClass& ItemClass() const { return FItemClass; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TOvcCollectibleControl* Items(int Index) const;
    // Makes a new item (owned by the collection's owner) and adds it.
    TOvcCollectibleControl* Add();
    // "Item incompatible with collection" for a control of another class.
    void InsertItem(TOvcCollectibleControl* Item);
    void Delete(int Index);   // frees the item
    void Clear();
    // The first item whose Name equals Name (case-sensitive), or nil.
    TOvcCollectibleControl* ItemByName(const std::string& Name) const;

    int ItemCount() const override { return Count(); }
    rtl::TObject* ItemObject(int Index) const override { return Items(Index); }
    rtl::TPersistent* GetOwner() const override { return FOwner; }

private:
    friend class TOvcCollectibleControl;
    void RemoveItem(TOvcCollectibleControl* Item);
    void Changed();
    rtl::TComponent* FOwner;
    TOvcCollectibleClass FItemClass;
    std::vector<TOvcCollectibleControl*> FItems;   // owned by FOwner as components
};

// A collection item with a name.
class TO32CollectionItem : public rtl::TCollectionItem {
public:
    explicit TO32CollectionItem(rtl::TCollection* Collection) : rtl::TCollectionItem(Collection) {}
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    std::string About() const { return kOvcVersion; }
    void SetAbout(const std::string&) {}
    std::string DisplayName() const override { return FName.empty() ? rtl::TCollectionItem::DisplayName() : FName; }

private:
    std::string FName;
};

// A collection of items belonging to a control, which hears of every change (OM_PROPCHANGE).
class TO32Collection : public rtl::TCollection {
public:
    TO32Collection(ui::TControl* AOwner, rtl::TCollectionItemClass ItemClass)
        : rtl::TCollection(std::move(ItemClass)), FOwner(AOwner) {}
    ui::TControl* OwnerControl() const { return FOwner; }
    rtl::TPersistent* GetOwner() const override { return FOwner; }
    // The first item whose Name equals Name (case-sensitive), or nil.
    TO32CollectionItem* ItemByName(const std::string& Name) const;

protected:
    void Update(rtl::TCollectionItem* Item) override;

private:
    ui::TControl* FOwner;
};

// Removes the private messages still queued for a control's window (it is going away).
void DrainPrivateMessages(ui::TWinControl* Control);

} // namespace widgets
