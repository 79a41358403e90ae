// ui/win/actnlist.h — actions and action lists; controls and menu items linked
// to an action follow its caption, hint, enabled, checked, visible state and
// image, and run it when clicked.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "rtl/classes.h"

namespace ui {

class TBasicAction;
class TActionList;
class TCustomImageList;
using TShortCut = rtl::Word;

// The tie between a client (control, menu item, tool button) and its action.
class TActionLink : public rtl::TObject {
public:
    // OnChange is called with the action whenever it changes.
    explicit TActionLink(rtl::TObject* Client, std::function<void(TBasicAction*)> OnChange = nullptr);
    ~TActionLink() override;
    TBasicAction* Action() const { return FAction; }
    void SetAction(TBasicAction* Value);
    rtl::TObject* Client() const { return FClient; }
    bool Execute(rtl::TComponent* Target = nullptr);
    void Change();
    void SetOnChange(std::function<void(TBasicAction*)> Value) { FOnChange = std::move(Value); }

private:
    friend class TBasicAction;
    rtl::TObject* FClient;
    TBasicAction* FAction = nullptr;
    std::function<void(TBasicAction*)> FOnChange;
};

class TBasicAction : public rtl::TComponent {
public:
    explicit TBasicAction(rtl::TComponent* AOwner);
    ~TBasicAction() override;

    // Runs OnExecute (true when there was one).
    virtual bool Execute();
    // Runs OnUpdate (true when there was one).
    virtual bool Update();
    rtl::TComponent* ActionComponent() const { return FActionComponent; }
    void SetActionComponent(rtl::TComponent* Value) { FActionComponent = Value; }

    rtl::TNotifyEvent OnExecute;
    rtl::TNotifyEvent OnUpdate;

    void RegisterChanges(TActionLink* Link);
    void UnRegisterChanges(TActionLink* Link);

protected:
    void Change();   // tells the linked clients

private:
    std::vector<TActionLink*> FClients;
    rtl::TComponent* FActionComponent = nullptr;
};

class TContainedAction : public TBasicAction {
public:
    explicit TContainedAction(rtl::TComponent* AOwner) : TBasicAction(AOwner) {}
    ~TContainedAction() override;
    TActionList* ActionList() const { return FActionList; }
    void SetActionList(TActionList* Value);
    const std::string& Category() const { return FCategory; }
    void SetCategory(const std::string& Value) { FCategory = Value; }
    bool Execute() override;   // the list's OnExecute may handle it first

private:
    TActionList* FActionList = nullptr;
    std::string FCategory;
};

class TCustomAction : public TContainedAction {
public:
    explicit TCustomAction(rtl::TComponent* AOwner) : TContainedAction(AOwner) {}

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    // Disabled when it has no OnExecute (and the list does not handle it).
    bool DisableIfNoHandler() const { return FDisableIfNoHandler; }
    void SetDisableIfNoHandler(bool Value) { FDisableIfNoHandler = Value; }
    bool Execute() override;   // nothing happens while disabled

private:
    std::string FCaption;
    std::string FHint;
    bool FEnabled = true;
    bool FChecked = false;
    bool FVisible = true;
    int FImageIndex = -1;
    TShortCut FShortCut = 0;
    int FHelpContext = 0;
    bool FDisableIfNoHandler = true;
};

class TAction : public TCustomAction {
public:
    explicit TAction(rtl::TComponent* AOwner) : TCustomAction(AOwner) {}
};

using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

class TActionList : public rtl::TComponent {
public:
    explicit TActionList(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}
    ~TActionList() override;
    int ActionCount() const { return static_cast<int>(FActions.size()); }
    TContainedAction* Actions(int Index) const { return FActions.at(static_cast<std::size_t>(Index)); }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    // Runs the enabled action with this shortcut; true when one ran.
    bool IsShortCut(TShortCut ShortCut);
    // Runs every action's OnUpdate (done when the application is idle).
    void UpdateActions();

    TActionEvent OnExecute;
    TActionEvent OnUpdate;

    void AddAction(TContainedAction* Action);
    void RemoveAction(TContainedAction* Action);

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

private:
    std::vector<TContainedAction*> FActions;
    TCustomImageList* FImages = nullptr;
};

// Runs OnUpdate of every action list's actions (called when the message queue
// runs dry).
void UpdateAllActions();

} // namespace ui
