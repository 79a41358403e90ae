// widgets/win/containerlist.h — TO32ContainerList: the container panels of a bar (the
// folder bar's folders, the status bar's panels), owned by the list.
//
// A container keeps its slot for life: removing one frees it and leaves its slot empty,
// so the slots other holders keep stay right; slots are never reused.
#pragma once
#include <string>

#include "rtl/classes.h"
#include "ui/win/controls.h"

namespace widgets {

class TO32ContainerList : public rtl::TList {
public:
    explicit TO32ContainerList(ui::TWinControl* AOwner) : FOwner(AOwner) {}
    // Frees every listed container from slot 0 up.
    ~TO32ContainerList() override;

    ui::TWinControl* OwnerControl() const { return FOwner; }
    // Takes ownership; returns the container's slot.
    rtl::Integer AddContainer(rtl::TObject* Container);
    // The container in Slot, or nil for an emptied slot.
    rtl::TObject* Container(rtl::Integer Slot) const;
    // Frees the container and empties its slot (an empty or unknown slot is ignored).
    void RemoveContainer(rtl::Integer Slot);
    // The slot of Container, or -1.
    rtl::Integer SlotOf(rtl::TObject* Container) const { return IndexOf(Container); }
    // Containers still listed.
    rtl::Integer ContainerCount() const;
    // A name for a new container that no component of Form has: "Container1", "Container2", ...
    static std::string NewContainerName(rtl::TComponent* Form);

private:
    ui::TWinControl* FOwner;
};

} // namespace widgets
