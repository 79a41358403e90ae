// rtl/object.h — TObject, the root of the class library's classes.
#pragma once
#include <string>

#include "rtl/types.h"

namespace rtl {

// Objects live at their address: they are created with new (or as members) and
// referred to by pointer, so they are neither copied nor moved. TPersistent::Assign copies content.
class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    // The dynamic class's name without namespace: "TStringList", "TCTLibDatabase".
    std::string ClassName() const;
    bool ClassNameIs(const std::string& Name) const;

    // Deletes the object after BeforeDestruction, so that its own destructor already sees
    // it is going (a component is csDestroying then). Deleting with delete skips that step.
    void Free();
    virtual void BeforeDestruction() {}
};

// Deletes the object and leaves the pointer nil first, as the class library's FreeAndNil.
template <typename T>
void FreeAndNil(T*& Obj) {
    T* Temp = Obj;
    Obj = nullptr;
    if (Temp) Temp->Free();
}

} // namespace rtl
