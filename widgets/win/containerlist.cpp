// widgets/win/containerlist.cpp — TO32ContainerList.
#include "widgets/win/containerlist.h"

#include "widgets/misc.h"

using namespace rtl;

namespace widgets {

// Each slot is emptied before its container is freed, so the list never holds a freed pointer;
// empty slots are skipped.
TO32ContainerList::~TO32ContainerList() {
    for (Integer I = 0; I < Count(); ++I)
        if (auto* C = static_cast<TObject*>(Items(I))) {
            SetItems(I, nullptr);
            C->Free();
        }
    Clear();
}

Integer TO32ContainerList::AddContainer(TObject* Container) { return Add(Container); }

TObject* TO32ContainerList::Container(Integer Slot) const {
    // Out-of-range slots also give nil.
    return Slot >= 0 && Slot < Count() ? static_cast<TObject*>(Items(Slot)) : nullptr;
}

void TO32ContainerList::RemoveContainer(Integer Slot) {
    TObject* C = Container(Slot);
    if (!C) return;
    // Emptied rather than deleted, so the slots after it keep their numbers.
    SetItems(Slot, nullptr);
    C->Free();
}

Integer TO32ContainerList::ContainerCount() const {
    Integer N = 0;
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I)) ++N;
    return N;
}

std::string TO32ContainerList::NewContainerName(TComponent* Form) { return GetUniqueName(Form, "Container"); }

} // namespace widgets
