// rtl/typinfo.cpp — the registry of published properties and access through it.
#include "rtl/typinfo.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace rtl {

namespace {

// Class infos are owned through unique_ptr, so a TClassInfo never moves when the map grows.
// Enumeration names live in a deque, so pointers handed out by KeepEnumNames stay valid as more
// are added. The lock is recursive because ClassInfoOf holds it while Depth calls Parent, which
// locks it again.
struct TRegistry {
    std::recursive_mutex Lock;
    std::map<std::type_index, std::unique_ptr<TClassInfo>> Classes;
    std::deque<TEnumNames> EnumNames;
    std::map<std::type_index, const TClassInfo*> Resolved;   // dynamic type -> nearest registered class
};

// A function-local static is built on first use, so TPublished statics in other source files can
// register whatever order static initialisation runs in.
TRegistry& Registry() {
    static TRegistry R;
    return R;
}

// Counts the class itself and each ancestor that Parent can find. A class under TComponent, which
// has no parent, gives 2. An unregistered base ends the chain early.
int Depth(const TClassInfo* Info) {
    int D = 0;
    for (; Info; Info = Info->Parent()) ++D;
    return D;
}

[[noreturn]] void PropertyError(const std::string& Msg) { throw EPropertyError(Msg); }

// Guards each accessor function before a TPropInfo is dereferenced.
const TPropInfo* Need(const TPropInfo* PropInfo) {
    if (!PropInfo) PropertyError("Property does not exist");
    return PropInfo;
}

// Every set-function reports a missing setter with this message, whichever accessor it was.
constexpr const char* SReadOnly = "Property %s is read-only";

// Calls PropInfo's accessor Member with Obj and Args; raises Missing ("Property %s ...")
// when the property has no such accessor.
template <auto Member, typename... A>
decltype(auto) Access(const TPropInfo* PropInfo, const char* Missing, TObject* Obj, A&&... Args) {
    // Member points at one of the std::function fields of TPropInfo. Need throws before it is
    // dereferenced, and an empty function throws with the property's name in the message.
    const auto& Accessor = Need(PropInfo)->*Member;
    if (!Accessor) PropertyError(Format(Missing, {PropInfo->Name}));
    return Accessor(Obj, std::forward<A>(Args)...);
}

} // namespace

namespace typinfo_detail {

const TEnumNames BooleanNames{"Boolean", {"False", "True"}, 0};

// Registering the same type again reuses its slot. Props and Create are kept, and only the name,
// types and instance test are overwritten. Resolved is cleared because the new class may be a
// nearer match for a dynamic type already cached.
TClassInfo& Register(std::type_index Type, std::type_index ParentType, const std::string& ClassName,
                     std::function<bool(const TObject*)> IsInstance) {
    TRegistry& R = Registry();
    std::lock_guard<std::recursive_mutex> Guard(R.Lock);
    auto& Slot = R.Classes[Type];
    if (!Slot) Slot = std::make_unique<TClassInfo>();
    Slot->ClassName = ClassName;
    Slot->Type = Type;
    Slot->ParentType = ParentType;
    Slot->IsInstance = std::move(IsInstance);
    R.Resolved.clear();
    return *Slot;
}

// Appending to a deque leaves existing elements in place, so the returned pointer stays valid for
// as long as the registry lives.
const TEnumNames* KeepEnumNames(TEnumNames Names) {
    TRegistry& R = Registry();
    std::lock_guard<std::recursive_mutex> Guard(R.Lock);
    R.EnumNames.push_back(std::move(Names));
    return &R.EnumNames.back();
}

} // namespace typinfo_detail

// TComponent publishes Name and Tag.
static const auto ComponentPublished = TPublished<TComponent>("TComponent")
    .Str("Name", &TComponent::Name, &TComponent::SetName)
    .Int("Tag", &TComponent::Tag, &TComponent::SetTag);

// A void ParentType means there is no base. The lookup runs on every call, so a base registered
// after this class is still found.
const TClassInfo* TClassInfo::Parent() const {
    if (ParentType == std::type_index(typeid(void))) return nullptr;
    TRegistry& R = Registry();
    std::lock_guard<std::recursive_mutex> Guard(R.Lock);
    auto It = R.Classes.find(ParentType);
    return It == R.Classes.end() ? nullptr : It->second.get();
}

// Case-insensitive, and the class itself counts as inheriting from its own name.
bool TClassInfo::InheritsFrom(const std::string& Name) const {
    for (const TClassInfo* I = this; I; I = I->Parent())
        if (SameText(I->ClassName, Name)) return true;
    return false;
}

const TClassInfo* ClassInfoOf(const std::type_info& Type) {
    TRegistry& R = Registry();
    std::lock_guard<std::recursive_mutex> Guard(R.Lock);
    auto It = R.Classes.find(std::type_index(Type));
    return It == R.Classes.end() ? nullptr : It->second.get();
}

// The answer is cached per dynamic type, and "no match" is cached as nullptr. Example: B is
// unregistered and derives from A, and A derives from TComponent. Both IsInstance tests pass, A
// has depth 2 against TComponent's 1, so A wins. Because the test is strict, a tie keeps the first
// match in map order.
const TClassInfo* ClassInfoOf(const TObject* Obj) {
    if (!Obj) return nullptr;
    TRegistry& R = Registry();
    std::lock_guard<std::recursive_mutex> Guard(R.Lock);
    std::type_index Type(typeid(*Obj));
    if (auto It = R.Resolved.find(Type); It != R.Resolved.end()) return It->second;
    const TClassInfo* Best = nullptr;
    if (auto It = R.Classes.find(Type); It != R.Classes.end()) {
        Best = It->second.get();
    } else {
        // An unregistered class: the deepest registered class it derives from.
        int BestDepth = 0;
        for (auto& [Key, Info] : R.Classes) {
            if (Info->IsInstance && Info->IsInstance(Obj)) {
                int D = Depth(Info.get());
                if (D > BestDepth) { Best = Info.get(); BestDepth = D; }
            }
        }
    }
    R.Resolved[Type] = Best;
    return Best;
}

// Only classes with a Create function are found, so UnregisterClass hides a class here while
// ClassInfoOf still finds it. If two names match case-insensitively, map order decides.
const TClassInfo* GetClass(const std::string& ClassName) {
    TRegistry& R = Registry();
    std::lock_guard<std::recursive_mutex> Guard(R.Lock);
    for (auto& [Key, Info] : R.Classes)
        if (Info->Create && SameText(Info->ClassName, ClassName)) return Info.get();
    return nullptr;
}

// Clears Create on every class with a matching name. The TClassInfo itself stays, with its
// properties.
void typinfo_detail::Unregister(const std::string& ClassName) {
    TRegistry& R = Registry();
    std::lock_guard<std::recursive_mutex> Guard(R.Lock);
    for (auto& [Key, Info] : R.Classes)
        if (SameText(Info->ClassName, ClassName)) Info->Create = nullptr;
}

const TClassInfo* FindClass(const std::string& ClassName) {
    const TClassInfo* Info = GetClass(ClassName);
    if (!Info) throw EClassNotFound(Format("Class %s not found", {ClassName}));
    return Info;
}

// The walk starts at the class and moves to its ancestors, so the first property with a given name
// is the most derived one and hides any later one of that name. The kind filter runs only after
// hiding, so a derived property of an excluded kind still hides an ancestor's of the same name. A
// null Info gives an empty list. The pointers refer into the registry's Props deques.
TPropList GetPropList(const TClassInfo* Info, TTypeKinds Kinds) {
    TPropList List;
    for (const TClassInfo* I = Info; I; I = I->Parent()) {
        for (const TPropInfo& P : I->Props) {
            bool Hidden = std::any_of(List.begin(), List.end(), [&](const TPropInfo* Q) { return SameText(Q->Name, P.Name); });
            if (!Hidden) List.push_back(&P);
        }
    }
    // The sort is stable and ignores case.
    List.erase(std::remove_if(List.begin(), List.end(), [&](const TPropInfo* P) { return !Kinds.Contains(P->Kind); }),
               List.end());
    std::stable_sort(List.begin(), List.end(),
                     [](const TPropInfo* A, const TPropInfo* B) { return CompareText(A->Name, B->Name) < 0; });
    return List;
}

TPropList GetPropList(const TObject* Obj, TTypeKinds Kinds) { return GetPropList(ClassInfoOf(Obj), Kinds); }

// The nearest class that declares the name decides the result. If that property's kind is not in
// Kinds, the answer is nullptr rather than an ancestor's property, which matches the hiding in
// GetPropList.
const TPropInfo* GetPropInfo(const TObject* Obj, const std::string& PropName, TTypeKinds Kinds) {
    for (const TClassInfo* I = ClassInfoOf(Obj); I; I = I->Parent())
        for (const TPropInfo& P : I->Props)
            if (SameText(P.Name, PropName)) return Kinds.Contains(P.Kind) ? &P : nullptr;
    return nullptr;
}

bool IsPublishedProp(const TObject* Obj, const std::string& PropName) { return GetPropInfo(Obj, PropName) != nullptr; }

// ---------------------------------------------------------------------------
// Access

Int64 GetOrdProp(TObject* Obj, const TPropInfo* PropInfo) {
    return Access<&TPropInfo::GetOrd>(PropInfo, "Property %s is not of an ordinal type", Obj);
}

void SetOrdProp(TObject* Obj, const TPropInfo* PropInfo, Int64 Value) {
    Access<&TPropInfo::SetOrd>(PropInfo, SReadOnly, Obj, Value);
}

// Example: MinValue -1 with names {"a","b","c"} gives MaxValue 1. Value 0 maps to index 1, "b".
std::string GetEnumName(const TEnumNames* Names, Integer Value) {
    if (!Names || Value < Names->MinValue || Value > Names->MaxValue()) return {};
    return Names->Names[static_cast<std::size_t>(Value - Names->MinValue)];
}

// -1 doubles as "not found", which is also a real value when MinValue is below zero; SetEnumProp
// tells the two apart.
Integer GetEnumValue(const TEnumNames* Names, const std::string& Name) {
    if (!Names) return -1;
    for (std::size_t I = 0; I < Names->Names.size(); ++I)
        if (SameText(Names->Names[I], Name)) return Names->MinValue + static_cast<Integer>(I);
    return -1;
}

std::string GetEnumProp(TObject* Obj, const TPropInfo* PropInfo) {
    return GetEnumName(Need(PropInfo)->Enum, static_cast<Integer>(GetOrdProp(Obj, PropInfo)));
}

void SetEnumProp(TObject* Obj, const TPropInfo* PropInfo, const std::string& Value) {
    Integer V = GetEnumValue(Need(PropInfo)->Enum, Value);
    // A -1 result is accepted only when the enumeration covers -1 and its name for -1 equals Value
    // exactly. With names {"x","y"} and MinValue -1, "x" gives -1, GetEnumName(-1) is "x", and it
    // is stored.
    if (V < 0 && !(PropInfo->Enum && PropInfo->Enum->MinValue < 0 && GetEnumName(PropInfo->Enum, V) == Value))
        PropertyError(Format("Invalid property value %s", {Value}));
    SetOrdProp(Obj, PropInfo, V);
}

std::string SetToString(const TPropInfo* PropInfo, Cardinal Value, bool Brackets) {
    std::string R;
    for (Integer I = 0; I < 32; ++I) {
        if (!(Value & (Cardinal{1} << I))) continue;
        if (!R.empty()) R += ',';
        std::string Name = GetEnumName(Need(PropInfo)->Enum, I);
        R += Name.empty() ? IntToStr(I) : Name;
    }
    return Brackets ? "[" + R + "]" : R;
}

// Commas, brackets and every character up to space end a word, and empty words are skipped. So
// "[a, c]" sets bits 0 and 2, giving 5. A name whose value falls outside 0..31, or no name at all,
// raises.
Cardinal StringToSet(const TPropInfo* PropInfo, const std::string& Value) {
    Cardinal R = 0;
    std::string Word;
    auto Flush = [&] {
        if (Word.empty()) return;
        Integer V = GetEnumValue(Need(PropInfo)->Enum, Word);
        if (V < 0 || V > 31) PropertyError(Format("Invalid property element: %s", {Word}));
        R |= Cardinal{1} << V;
        Word.clear();
    };
    for (char C : Value) {
        if (C == ',' || C == '[' || C == ']' || static_cast<unsigned char>(C) <= ' ') Flush();
        else Word += C;
    }
    Flush();
    return R;
}

// The set is read through the ordinal getter, and the cast keeps its low 32 bits.
std::string GetSetProp(TObject* Obj, const TPropInfo* PropInfo, bool Brackets) {
    return SetToString(PropInfo, static_cast<Cardinal>(GetOrdProp(Obj, PropInfo)), Brackets);
}

void SetSetProp(TObject* Obj, const TPropInfo* PropInfo, const std::string& Value) {
    SetOrdProp(Obj, PropInfo, StringToSet(PropInfo, Value));
}

Extended GetFloatProp(TObject* Obj, const TPropInfo* PropInfo) {
    return Access<&TPropInfo::GetFloat>(PropInfo, "Property %s is not of a float type", Obj);
}

void SetFloatProp(TObject* Obj, const TPropInfo* PropInfo, Extended Value) {
    Access<&TPropInfo::SetFloat>(PropInfo, SReadOnly, Obj, Value);
}

std::string GetStrProp(TObject* Obj, const TPropInfo* PropInfo) {
    return Access<&TPropInfo::GetStr>(PropInfo, "Property %s is not of a string type", Obj);
}

void SetStrProp(TObject* Obj, const TPropInfo* PropInfo, const std::string& Value) {
    Access<&TPropInfo::SetStr>(PropInfo, SReadOnly, Obj, Value);
}

TObject* GetObjectProp(TObject* Obj, const TPropInfo* PropInfo) {
    return Access<&TPropInfo::GetObj>(PropInfo, "Property %s is not of a class type", Obj);
}

void SetObjectProp(TObject* Obj, const TPropInfo* PropInfo, TObject* Value) {
    Access<&TPropInfo::SetObj>(PropInfo, SReadOnly, Obj, Value);
}

Variant GetVariantProp(TObject* Obj, const TPropInfo* PropInfo) {
    return Access<&TPropInfo::GetVar>(PropInfo, "Property %s is not of a variant type", Obj);
}

void SetVariantProp(TObject* Obj, const TPropInfo* PropInfo, const Variant& Value) {
    Access<&TPropInfo::SetVar>(PropInfo, SReadOnly, Obj, Value);
}

// A Boolean enumeration comes back as bool and any other enumeration as its name. A char comes
// back as a one-character string. A float becomes a date when its TypeName is "TDateTime". Class,
// method and the remaining kinds raise.
Variant GetPropValue(TObject* Obj, const std::string& PropName) {
    const TPropInfo* P = GetPropInfo(Obj, PropName);
    if (!P) PropertyError(Format("Property %s does not exist", {PropName}));
    switch (P->Kind) {
        case tkInteger: return static_cast<Integer>(GetOrdProp(Obj, P));
        case tkInt64: return GetOrdProp(Obj, P);
        case tkChar: return std::string(1, static_cast<char>(GetOrdProp(Obj, P)));
        case tkEnumeration:
            if (P->Enum == &typinfo_detail::BooleanNames) return GetOrdProp(Obj, P) != 0;
            return GetEnumProp(Obj, P);
        case tkSet: return GetSetProp(Obj, P, false);
        case tkFloat:
            if (P->TypeName == "TDateTime") return Variant::FromDateTime(static_cast<double>(GetFloatProp(Obj, P)));
            if (P->FloatType == ftCurr) return Currency::FromDouble(GetFloatProp(Obj, P));
            return static_cast<double>(GetFloatProp(Obj, P));
        case tkString:
        case tkLString:
        case tkWString: return GetStrProp(Obj, P);
        case tkVariant: return GetVariantProp(Obj, P);
        // PropertyError never returns, so control cannot fall off the end of this function.
        default: PropertyError(Format("Invalid property type: %s", {P->TypeName}));
    }
}

// A char takes the first byte of the string, or 0 for an empty one. A string goes through the
// names for an enumeration other than Boolean. Boolean goes through AsBoolean. Numbers are stored
// as they come, with no range check. A set takes either element names or a raw bit mask.
void SetPropValue(TObject* Obj, const std::string& PropName, const Variant& Value) {
    const TPropInfo* P = GetPropInfo(Obj, PropName);
    if (!P) PropertyError(Format("Property %s does not exist", {PropName}));
    switch (P->Kind) {
        case tkInteger:
        case tkInt64: SetOrdProp(Obj, P, Value.AsInt64()); break;
        case tkChar: {
            std::string S = Value.AsString();
            SetOrdProp(Obj, P, S.empty() ? 0 : static_cast<unsigned char>(S[0]));
            break;
        }
        case tkEnumeration:
            if (VarIsStr(Value) && P->Enum != &typinfo_detail::BooleanNames) SetEnumProp(Obj, P, Value.AsString());
            else if (P->Enum == &typinfo_detail::BooleanNames) SetOrdProp(Obj, P, Value.AsBoolean() ? 1 : 0);
            else SetOrdProp(Obj, P, Value.AsInt64());
            break;
        case tkSet:
            if (VarIsStr(Value)) SetSetProp(Obj, P, Value.AsString());
            else SetOrdProp(Obj, P, Value.AsInt64());
            break;
        case tkFloat: SetFloatProp(Obj, P, Value.AsDouble()); break;
        case tkString:
        case tkLString:
        case tkWString: SetStrProp(Obj, P, Value.AsString()); break;
        case tkVariant: SetVariantProp(Obj, P, Value); break;
        default: PropertyError(Format("Invalid property type: %s", {P->TypeName}));
    }
}

} // namespace rtl
