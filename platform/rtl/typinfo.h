// rtl/typinfo.h — the published-property registry: what a class publishes (name, kind,
// enumeration names, getter and setter), chained to its base class, listed in sorted order.
//
// A class registers its published properties once, in its own source file:
//
//   static const auto Published = rtl::TPublished<TCTLibBulk, TCTLibBaseBulk>("TCTLibBulk")
//       .Str("DataFile", &TCTLibBulk::DataFile, &TCTLibBulk::SetDataFile)
//       .Enum("Direction", &TCTLibBulk::Direction, &TCTLibBulk::SetDirection, {"bdIn", "bdOut"})
//       .Int("BatchSize", &TCTLibBulk::BatchSize, &TCTLibBulk::SetBatchSize)
//       .Event("AfterCopy");
//
// The registration belongs in the class's own source file: a static library only links
// the object files that something uses, and a registration in a file of its own is lost.
//
// Getters and setters are member functions (or anything std::invoke takes with the object);
// nullptr as setter makes a read-only property.
#pragma once
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "rtl/classes.h"
#include "rtl/typename.h"
#include "rtl/variants.h"

namespace rtl {

enum TTypeKind {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod,
    tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray
};
using TTypeKinds = TSet<TTypeKind, 32>;
inline constexpr TTypeKinds tkAny = [] {
    TTypeKinds K;
    for (int I = tkUnknown; I <= tkDynArray; ++I) K.Include(static_cast<TTypeKind>(I));
    return K;
}();
// Every kind but method and the kindless one: what the component-state saver asks for.
inline constexpr TTypeKinds tkProperties = tkAny - TTypeKinds{tkMethod, tkUnknown};

enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// The value names of an enumeration (and of a set's element type), from MinValue upward.
struct TEnumNames {
    std::string TypeName;
    std::vector<std::string> Names;
    Integer MinValue = 0;
    Integer MaxValue() const { return MinValue + static_cast<Integer>(Names.size()) - 1; }
};

struct TPropInfo {
    std::string Name;
    TTypeKind Kind = tkUnknown;
    std::string TypeName;                 // "Integer", "Boolean", "TBulkDirection", "TStrings", ...
    TFloatType FloatType = ftDouble;
    const TEnumNames* Enum = nullptr;     // enumeration values, or a set's element names
    std::string ClassTypeName;            // tkClass: the declared class

    // Ordinal kinds (integer, char, enumeration, Boolean) and sets (elements 0..31 as bits).
    std::function<Int64(TObject*)> GetOrd;
    std::function<void(TObject*, Int64)> SetOrd;
    std::function<Extended(TObject*)> GetFloat;
    std::function<void(TObject*, Extended)> SetFloat;
    std::function<std::string(TObject*)> GetStr;
    std::function<void(TObject*, const std::string&)> SetStr;
    std::function<TObject*(TObject*)> GetObj;
    std::function<void(TObject*, TObject*)> SetObj;
    std::function<Variant(TObject*)> GetVar;
    std::function<void(TObject*, const Variant&)> SetVar;

    bool IsReadable() const { return GetOrd || GetFloat || GetStr || GetObj || GetVar; }
    bool IsWritable() const { return SetOrd || SetFloat || SetStr || SetObj || SetVar; }
};

using TPropList = std::vector<const TPropInfo*>;

struct TClassInfo {
    std::string ClassName;
    std::type_index Type = std::type_index(typeid(void));
    std::type_index ParentType = std::type_index(typeid(void));
    std::function<bool(const TObject*)> IsInstance;
    std::function<TComponent*(TComponent* Owner)> Create;   // set by RegisterClass/Creatable(); nil otherwise
    std::deque<TPropInfo> Props;                             // this class's own, in registration order

    const TClassInfo* Parent() const;
    bool InheritsFrom(const std::string& Name) const;
};

namespace typinfo_detail {
TClassInfo& Register(std::type_index Type, std::type_index ParentType, const std::string& ClassName,
                     std::function<bool(const TObject*)> IsInstance);
const TEnumNames* KeepEnumNames(TEnumNames Names);
void Unregister(const std::string& ClassName);
extern const TEnumNames BooleanNames;

template <typename F, typename C>
using Result = std::decay_t<std::invoke_result_t<F, C*>>;

template <typename T>
struct IsTSet : std::false_type {};
template <typename E, std::size_t N>
struct IsTSet<TSet<E, N>> : std::true_type {
    using Element = E;
};
} // namespace typinfo_detail

// Registration of the published properties of C, whose base class is Base (void for none).
template <typename C, typename Base = void>
class TPublished {
public:
    explicit TPublished(const std::string& ClassName)
        : FInfo(&typinfo_detail::Register(std::type_index(typeid(C)), std::type_index(typeid(Base)), ClassName,
                                          [](const TObject* O) { return dynamic_cast<const C*>(O) != nullptr; })) {}

    template <typename G, typename S>
    TPublished& Int(const std::string& Name, G Get, S Set) {
        using R = typinfo_detail::Result<G, C>;
        static_assert(std::is_integral_v<R>, "Int: the getter must return an integer");
        TPropInfo& P = Add(Name, sizeof(R) > 4 ? tkInt64 : tkInteger, sizeof(R) > 4 ? "Int64" : "Integer");
        P.GetOrd = [Get](TObject* O) { return static_cast<Int64>(std::invoke(Get, Self(O))); };
        if constexpr (!std::is_null_pointer_v<S>)
            P.SetOrd = [Set](TObject* O, Int64 V) { std::invoke(Set, Self(O), static_cast<R>(V)); };
        return *this;
    }

    template <typename G, typename S>
    TPublished& Char(const std::string& Name, G Get, S Set) {
        TPropInfo& P = Add(Name, tkChar, "Char");
        P.GetOrd = [Get](TObject* O) { return static_cast<Int64>(static_cast<unsigned char>(std::invoke(Get, Self(O)))); };
        if constexpr (!std::is_null_pointer_v<S>)
            P.SetOrd = [Set](TObject* O, Int64 V) { std::invoke(Set, Self(O), static_cast<char>(V)); };
        return *this;
    }

    template <typename G, typename S>
    TPublished& Bool(const std::string& Name, G Get, S Set) {
        TPropInfo& P = Add(Name, tkEnumeration, "Boolean");
        P.Enum = &typinfo_detail::BooleanNames;
        P.GetOrd = [Get](TObject* O) { return static_cast<Int64>(std::invoke(Get, Self(O)) ? 1 : 0); };
        if constexpr (!std::is_null_pointer_v<S>)
            P.SetOrd = [Set](TObject* O, Int64 V) { std::invoke(Set, Self(O), V != 0); };
        return *this;
    }

    // Names lists the values from MinValue upward; TypeName defaults to the C++ enum's name.
    template <typename G, typename S>
    TPublished& Enum(const std::string& Name, G Get, S Set, std::initializer_list<const char*> Names,
                     Integer MinValue = 0, const std::string& TypeName = std::string()) {
        using E = typinfo_detail::Result<G, C>;
        TPropInfo& P = Add(Name, tkEnumeration, TypeName.empty() ? ClassNameOfType(typeid(E)) : TypeName);
        P.Enum = typinfo_detail::KeepEnumNames(TEnumNames{P.TypeName, {Names.begin(), Names.end()}, MinValue});
        P.GetOrd = [Get](TObject* O) { return static_cast<Int64>(std::invoke(Get, Self(O))); };
        if constexpr (!std::is_null_pointer_v<S>)
            P.SetOrd = [Set](TObject* O, Int64 V) { std::invoke(Set, Self(O), static_cast<E>(V)); };
        return *this;
    }

    // A TSet<E> property; ElementNames name the element values from 0 upward.
    template <typename G, typename S>
    TPublished& Set(const std::string& Name, G Get, S Setter, std::initializer_list<const char*> ElementNames,
                    const std::string& TypeName = std::string()) {
        using T = typinfo_detail::Result<G, C>;
        static_assert(typinfo_detail::IsTSet<T>::value, "Set: the getter must return a TSet");
        using E = typename typinfo_detail::IsTSet<T>::Element;
        TPropInfo& P = Add(Name, tkSet, TypeName.empty() ? ClassNameOfType(typeid(T)) : TypeName);
        P.Enum = typinfo_detail::KeepEnumNames(TEnumNames{ClassNameOfType(typeid(E)), {ElementNames.begin(), ElementNames.end()}, 0});
        P.GetOrd = [Get](TObject* O) { return static_cast<Int64>(std::invoke(Get, Self(O)).ToInt()); };
        if constexpr (!std::is_null_pointer_v<S>)
            P.SetOrd = [Setter](TObject* O, Int64 V) { std::invoke(Setter, Self(O), T::FromInt(static_cast<Cardinal>(V))); };
        return *this;
    }

    // Single, Double, Extended, Currency or TDateTime (give TypeName "TDateTime" for dates).
    template <typename G, typename S>
    TPublished& Float(const std::string& Name, G Get, S Set, const std::string& TypeName = std::string()) {
        using R = typinfo_detail::Result<G, C>;
        TFloatType FT = std::is_same_v<R, float> ? ftSingle : std::is_same_v<R, long double> ? ftExtended
                       : std::is_same_v<R, Currency> ? ftCurr : ftDouble;
        static const char* const FloatNames[] = {"Single", "Double", "Extended", "Comp", "Currency"};
        TPropInfo& P = Add(Name, tkFloat, TypeName.empty() ? FloatNames[FT] : TypeName);
        P.FloatType = FT;
        P.GetFloat = [Get](TObject* O) -> Extended {
            if constexpr (std::is_same_v<R, Currency>) return std::invoke(Get, Self(O)).ToExtended();
            else return static_cast<Extended>(std::invoke(Get, Self(O)));
        };
        if constexpr (!std::is_null_pointer_v<S>)
            P.SetFloat = [Set](TObject* O, Extended V) {
                if constexpr (std::is_same_v<R, Currency>) std::invoke(Set, Self(O), Currency::FromDouble(V));
                else std::invoke(Set, Self(O), static_cast<R>(V));
            };
        return *this;
    }

    template <typename G, typename S>
    TPublished& Str(const std::string& Name, G Get, S Set) {
        TPropInfo& P = Add(Name, tkLString, "string");
        P.GetStr = [Get](TObject* O) { return std::string(std::invoke(Get, Self(O))); };
        if constexpr (!std::is_null_pointer_v<S>)
            P.SetStr = [Set](TObject* O, const std::string& V) { std::invoke(Set, Self(O), V); };
        return *this;
    }

    // An object property; the getter returns a pointer to a TObject descendant.
    template <typename G, typename S>
    TPublished& Obj(const std::string& Name, G Get, S Set) {
        using R = typinfo_detail::Result<G, C>;
        using T = std::remove_cv_t<std::remove_pointer_t<R>>;
        static_assert(std::is_base_of_v<TObject, T>, "Obj: the getter must return a TObject descendant");
        TPropInfo& P = Add(Name, tkClass, ClassNameOfType(typeid(T)));
        P.ClassTypeName = P.TypeName;
        P.GetObj = [Get](TObject* O) -> TObject* { return const_cast<T*>(std::invoke(Get, Self(O))); };
        if constexpr (!std::is_null_pointer_v<S>)
            P.SetObj = [Set](TObject* O, TObject* V) {
                T* Typed = dynamic_cast<T*>(V);
                if (V && !Typed) throw EPropertyError("Invalid property value");
                std::invoke(Set, Self(O), Typed);
            };
        return *this;
    }

    template <typename G, typename S>
    TPublished& Var(const std::string& Name, G Get, S Set) {
        TPropInfo& P = Add(Name, tkVariant, "Variant");
        P.GetVar = [Get](TObject* O) { return Variant(std::invoke(Get, Self(O))); };
        if constexpr (!std::is_null_pointer_v<S>)
            P.SetVar = [Set](TObject* O, const Variant& V) { std::invoke(Set, Self(O), V); };
        return *this;
    }

    // An event: listed with kind method, never read or written through the registry.
    TPublished& Event(const std::string& Name, const std::string& TypeName = "TNotifyEvent") {
        Add(Name, tkMethod, TypeName);
        return *this;
    }

    // Lets GetClass/FindClass make instances: C must be constructible from an owner.
    TPublished& Creatable() {
        FInfo->Create = [](TComponent* Owner) -> TComponent* { return new C(Owner); };
        return *this;
    }

    const TClassInfo* Info() const { return FInfo; }

private:
    static C* Self(TObject* O) { return static_cast<C*>(O); }

    TPropInfo& Add(const std::string& Name, TTypeKind Kind, const std::string& TypeName) {
        for (auto& P : FInfo->Props)
            if (SameText(P.Name, Name)) {   // registered twice (a second static): replace
                P = TPropInfo{};
                P.Name = Name;
                P.Kind = Kind;
                P.TypeName = TypeName;
                return P;
            }
        TPropInfo& P = FInfo->Props.emplace_back();
        P.Name = Name;
        P.Kind = Kind;
        P.TypeName = TypeName;
        return P;
    }

    TClassInfo* FInfo;
};

// The class registry (the class library's RegisterClass/GetClass): classes made by name.
template <typename C, typename Base = void>
const TClassInfo* RegisterClass(const std::string& ClassName) {
    return TPublished<C, Base>(ClassName).Creatable().Info();
}
// GetClass no longer finds it; its published properties stay listed. (Inline, like
// RegisterClass, so that Win32's macros of the same names rename both sides alike.)
inline void UnregisterClass(const std::string& ClassName) { typinfo_detail::Unregister(ClassName); }

// The registered class of Obj: its own class, or the nearest registered ancestor.
const TClassInfo* ClassInfoOf(const TObject* Obj);
const TClassInfo* ClassInfoOf(const std::type_info& Type);
// A class registered with RegisterClass (or Creatable), by name without regard to case;
// GetClass gives nil for an unknown name, FindClass raises EClassNotFound.
const TClassInfo* GetClass(const std::string& ClassName);
const TClassInfo* FindClass(const std::string& ClassName);

// Published properties of the given kinds, the class's and its ancestors' (a derived class's
// property hides an ancestor's of the same name), sorted by name.
TPropList GetPropList(const TObject* Obj, TTypeKinds Kinds = tkAny);
TPropList GetPropList(const TClassInfo* Info, TTypeKinds Kinds = tkAny);
// Case-insensitive; nil when there is none.
const TPropInfo* GetPropInfo(const TObject* Obj, const std::string& PropName, TTypeKinds Kinds = tkAny);
bool IsPublishedProp(const TObject* Obj, const std::string& PropName);

Int64 GetOrdProp(TObject* Obj, const TPropInfo* PropInfo);
void SetOrdProp(TObject* Obj, const TPropInfo* PropInfo, Int64 Value);
std::string GetEnumProp(TObject* Obj, const TPropInfo* PropInfo);
void SetEnumProp(TObject* Obj, const TPropInfo* PropInfo, const std::string& Value);
std::string GetSetProp(TObject* Obj, const TPropInfo* PropInfo, bool Brackets = true);
void SetSetProp(TObject* Obj, const TPropInfo* PropInfo, const std::string& Value);
Extended GetFloatProp(TObject* Obj, const TPropInfo* PropInfo);
void SetFloatProp(TObject* Obj, const TPropInfo* PropInfo, Extended Value);
std::string GetStrProp(TObject* Obj, const TPropInfo* PropInfo);
void SetStrProp(TObject* Obj, const TPropInfo* PropInfo, const std::string& Value);
TObject* GetObjectProp(TObject* Obj, const TPropInfo* PropInfo);
void SetObjectProp(TObject* Obj, const TPropInfo* PropInfo, TObject* Value);
Variant GetVariantProp(TObject* Obj, const TPropInfo* PropInfo);
void SetVariantProp(TObject* Obj, const TPropInfo* PropInfo, const Variant& Value);
// Any readable kind as a Variant (enumerations and sets as their names); raises
// EPropertyError "Property X does not exist" for an unknown name.
Variant GetPropValue(TObject* Obj, const std::string& PropName);
void SetPropValue(TObject* Obj, const std::string& PropName, const Variant& Value);

// "" for a value outside the names.
std::string GetEnumName(const TEnumNames* Names, Integer Value);
// Case-insensitive; -1 when no name matches.
Integer GetEnumValue(const TEnumNames* Names, const std::string& Name);
// Elements 0..31 by name, joined by ","; in brackets when Brackets.
std::string SetToString(const TPropInfo* PropInfo, Cardinal Value, bool Brackets = false);
// Names separated by "," (blanks and brackets allowed); raises EPropertyError for an unknown name.
Cardinal StringToSet(const TPropInfo* PropInfo, const std::string& Value);

} // namespace rtl
