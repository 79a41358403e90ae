// widgets/component.cpp — TOvcComponent, TO32Component and the collection streamer.
#include "widgets/component.h"

#include <algorithm>

#include "rtl/typinfo.h"

using namespace rtl;

namespace widgets {

// Every copy of the pointer is erased, so a collection added twice is fully dropped, and one that
// was never added leaves the list unchanged.
void TOvcCollectionStreamer::Remove(TOvcCollectionBase* Collection) {
    FCollections.erase(std::remove(FCollections.begin(), FCollections.end(), Collection), FCollections.end());
}

// Each registered collection is told in registration order; the streamer does not own them.
void TOvcCollectionStreamer::Loaded() {
    for (auto* C : FCollections) C->LoadingFinished();
}

TOvcCollectionStreamer* TOvcComponent::NeedCollectionStreamer() {
    if (!FCollectionStreamer) FCollectionStreamer = std::make_unique<TOvcCollectionStreamer>();
    return FCollectionStreamer.get();
}

// The base class finishes loading first, and the collections are told only after that; a component
// that no collection registered with has no streamer.
void TOvcComponent::Loaded() {
    TComponent::Loaded();
    if (FCollectionStreamer) FCollectionStreamer->Loaded();
}

namespace {
// About is published as a string property whose setter ignores writes, so it always reads back the
// version text.
const auto OvcComponentPublished = TPublished<TOvcComponent, TComponent>("TOvcComponent")
    .Str("About", &TOvcComponent::About, &TOvcComponent::SetAbout);
const auto O32ComponentPublished = TPublished<TO32Component, TComponent>("TO32Component")
    .Str("About", &TO32Component::About, &TO32Component::SetAbout);
} // namespace

} // namespace widgets
