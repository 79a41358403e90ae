// widgets/component.h — the non-visual base classes of the widget library:
// TOvcComponent (with the streamer of the collections it owns) and TO32Component.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"

namespace widgets {

// Every widget component answers this as About and ignores writes to it.
inline constexpr const char* kOvcVersion = "v4.01";

// What the component-state saver and the collection streamer need of a collection of
// controls (TOvcCollection, on Win32): its items, and word that loading has finished.
class TOvcCollectionBase : public rtl::TPersistent {
public:
    virtual int ItemCount() const = 0;
    virtual rtl::TObject* ItemObject(int Index) const = 0;
    virtual void LoadingFinished() {}
};

// The collections a component or control owns, told when their owner has loaded.
class TOvcCollectionStreamer {
public:
    void Add(TOvcCollectionBase* Collection) { FCollections.push_back(Collection); }
    void Remove(TOvcCollectionBase* Collection);
    int Count() const { return static_cast<int>(FCollections.size()); }
    TOvcCollectionBase* Collections(int Index) const { return FCollections.at(static_cast<std::size_t>(Index)); }
    void Loaded();

private:
    std::vector<TOvcCollectionBase*> FCollections;   // not owned
};

class TOvcComponent : public rtl::TComponent {
public:
    explicit TOvcComponent(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

    std::string About() const { return kOvcVersion; }
    void SetAbout(const std::string&) {}

    // Made on demand by the first collection that registers.
    TOvcCollectionStreamer* CollectionStreamer() const { return FCollectionStreamer.get(); }
    TOvcCollectionStreamer* NeedCollectionStreamer();

protected:
    void Loaded() override;

private:
    std::unique_ptr<TOvcCollectionStreamer> FCollectionStreamer;
};

// Base of the validators: a component with About and nothing else.
class TO32Component : public rtl::TComponent {
public:
    explicit TO32Component(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}
    std::string About() const { return kOvcVersion; }
    void SetAbout(const std::string&) {}
};

} // namespace widgets
