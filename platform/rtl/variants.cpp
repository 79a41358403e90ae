// rtl/variants.cpp — Variant storage, conversion, arrays and comparison.
#include "rtl/variants.h"

#include <cmath>
#include <limits>

namespace rtl {

// Holds the shape and the elements of an array. Bounds has one pair per dimension, in order. Items
// holds the product of the dimension sizes, with the last index running fastest.
struct Variant::TArrayData {
    std::vector<std::pair<Integer, Integer>> Bounds;   // low, high per dimension
    std::vector<Variant> Items;                        // row-major
};

// Copies deeply: the other array's bounds and elements go into a new TArrayData. The two variants
// never share elements, so writing through operator[] on one leaves the other as it was.
Variant::Variant(const Variant& Other)
    : FType(Other.FType), FInt(Other.FInt), FDouble(Other.FDouble), FString(Other.FString),
      FArray(Other.FArray ? std::make_shared<TArrayData>(*Other.FArray) : nullptr) {}

// Takes over the string and the array. The source is left reading as Empty and is no longer an
// array, since a moved shared_ptr is null.
Variant::Variant(Variant&& Other) noexcept
    : FType(Other.FType), FInt(Other.FInt), FDouble(Other.FDouble), FString(std::move(Other.FString)),
      FArray(std::move(Other.FArray)) {
    Other.FType = varEmpty;
}

// Builds the full copy first and then moves it in. If copying the array throws, this variant keeps
// its old value.
Variant& Variant::operator=(const Variant& Other) {
    if (this != &Other) {
        Variant Copy(Other);
        *this = std::move(Copy);
    }
    return *this;
}

// Every field is overwritten, so an array held before is released here. Afterwards the source
// reads as Empty.
Variant& Variant::operator=(Variant&& Other) noexcept {
    if (this != &Other) {
        FType = Other.FType;
        FInt = Other.FInt;
        FDouble = Other.FDouble;
        FString = std::move(Other.FString);
        FArray = std::move(Other.FArray);
        Other.FType = varEmpty;
    }
    return *this;
}

Variant::~Variant() = default;

// A date is stored as its TDateTime number in FDouble, tagged varDate. AsDouble therefore returns
// it unchanged.
Variant Variant::FromDateTime(TDateTime V) {
    Variant R;
    R.FType = varDate;
    R.FDouble = V;
    return R;
}

Variant Variant::NullValue() {
    Variant R;
    R.FType = varNull;
    return R;
}

Variant Null() { return Variant::NullValue(); }
Variant Unassigned() { return Variant(); }

// For an array, FType holds the element type given to VarArrayCreate, for example varVariant.
// VType then reports varArray | varVariant.
TVarType Variant::VType() const { return FArray ? static_cast<TVarType>(varArray | FType) : FType; }

// Resets to Empty and releases any array elements held.
void Variant::Clear() {
    FType = varEmpty;
    FInt = 0;
    FDouble = 0;
    FString.clear();
    FArray.reset();
}

// The array flag is masked off to name the base type and then added as a prefix. For example,
// varArray | varInteger gives "Array Integer".
std::string VarTypeAsText(TVarType VarType) {
    std::string Base;
    switch (VarType & varTypeMask) {
        case varEmpty: Base = "Empty"; break;
        case varNull: Base = "Null"; break;
        case varSmallint: Base = "Smallint"; break;
        case varInteger: Base = "Integer"; break;
        case varSingle: Base = "Single"; break;
        case varDouble: Base = "Double"; break;
        case varCurrency: Base = "Currency"; break;
        case varDate: Base = "Date"; break;
        case varOleStr: Base = "OleStr"; break;
        case varBoolean: Base = "Boolean"; break;
        case varVariant: Base = "Variant"; break;
        case varShortInt: Base = "ShortInt"; break;
        case varByte: Base = "Byte"; break;
        case varWord: Base = "Word"; break;
        case varLongWord: Base = "LongWord"; break;
        case varInt64: Base = "Int64"; break;
        case varString: Base = "String"; break;
        default: Base = "Unknown"; break;
    }
    if (VarType & varArray) Base = "Array " + Base;
    return Base;
}

// Declared noreturn. The As... conversions end with a call to it on their failing paths, so they
// need no return statement there.
void Variant::CastError(TVarType To) const {
    throw EVariantTypeCastError(Format("Could not convert variant of type (%s) into type (%s)",
                                       {VarTypeAsText(VType()), VarTypeAsText(To)}));
}

namespace {
bool IsIntegerKind(TVarType T) {
    switch (T) {
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
            return true;
        default:
            return false;
    }
}
// Date counts as a float kind because its value lives in FDouble.
bool IsFloatKind(TVarType T) { return T == varSingle || T == varDouble || T == varDate; }
} // namespace

// Arrays never convert. Integer kinds return FInt as it is. The other kinds convert as listed
// below, and anything left, such as Null, raises a cast error.
Int64 Variant::AsInt64() const {
    if (FArray) CastError(varInt64);
    if (IsIntegerKind(FType)) return FInt;
    switch (FType) {
        case varEmpty: return 0;
        // True converts to -1, not to the stored 1.
        case varBoolean: return FInt ? -1 : 0;
        // Currency keeps ten-thousandths in FInt. A raw value of 12345 reads as 1.2345, which
        // rounds to 1.
        case varCurrency: return Round(static_cast<Extended>(FInt) / Currency::Scale);
        case varSingle:
        case varDouble:
        case varDate:
            // Written as a negated test so that NaN fails it too. The limit keeps the rounded
            // value inside Int64.
            if (!(std::fabs(FDouble) < 9.2e18)) CastError(varInt64);
            return Round(FDouble);
        // A string is first read as an integer. Failing that, it is read as a float and rounded,
        // within the same range limit.
        case varString: {
            Int64 I;
            if (TryStrToInt64(FString, I)) return I;
            Extended F;
            if (TryStrToFloat(FString, F) && std::fabs(F) < 9.2e18L) return Round(F);
            break;
        }
        default: break;
    }
    CastError(varInt64);
}

Integer Variant::AsInteger() const {
    Int64 V = AsInt64();
    // Values outside the 32-bit range fail, except for LongWord. Its values up to 4294967295 are
    // reinterpreted, so 4294967295 becomes -1.
    if (V < std::numeric_limits<Integer>::min() || V > std::numeric_limits<Integer>::max()) {
        if (FType == varLongWord) return static_cast<Integer>(V);   // same bits, as the class library does
        CastError(varInteger);
    }
    return static_cast<Integer>(V);
}

// Follows AsInt64's mapping but keeps fractions. Boolean still gives -1 or 0, and a string must
// read as a float.
double Variant::AsDouble() const {
    if (FArray) CastError(varDouble);
    if (IsIntegerKind(FType)) return static_cast<double>(FInt);
    switch (FType) {
        case varEmpty: return 0;
        case varBoolean: return FInt ? -1 : 0;
        case varCurrency: return static_cast<double>(FInt) / Currency::Scale;
        case varSingle:
        case varDouble:
        case varDate: return FDouble;
        case varString: {
            Extended F;
            if (TryStrToFloat(FString, F)) return static_cast<double>(F);
            break;
        }
        default: break;
    }
    CastError(varDouble);
}

// Currency and integer kinds are built exactly from FInt, without passing through a double.
// Everything else goes through AsDouble.
Currency Variant::AsCurrency() const {
    if (FType == varCurrency && !FArray) return Currency::FromRaw(FInt);
    if (IsIntegerKind(FType) && !FArray) return Currency::FromInt(FInt);
    double D = AsDouble();
    // The scaled value must stay under the Int64 limit, and NaN fails here as well.
    if (!(std::fabs(D) * Currency::Scale < 9.2e18)) CastError(varCurrency);
    return Currency::FromDouble(D);
}

// Integer kinds, Boolean and Currency are true when nonzero. A string must be one that
// TryStrToBool accepts.
bool Variant::AsBoolean() const {
    if (FArray) CastError(varBoolean);
    if (FType == varBoolean || IsIntegerKind(FType) || FType == varCurrency) return FInt != 0;
    switch (FType) {
        case varEmpty: return false;
        case varSingle:
        case varDouble:
        case varDate: return FDouble != 0;
        case varString: {
            bool B;
            if (TryStrToBool(FString, B)) return B;
            break;
        }
        default: break;
    }
    CastError(varBoolean);
}

// Empty gives an empty string. Null and arrays raise a cast error.
std::string Variant::AsString() const {
    if (FArray) CastError(varString);
    if (IsIntegerKind(FType)) return IntToStr(FInt);
    switch (FType) {
        case varEmpty: return {};
        case varString: return FString;
        case varBoolean: return FInt ? "True" : "False";
        case varCurrency: return CurrToStr(Currency::FromRaw(FInt));
        // A Single is written with 7 significant digits, so values carried in the double do not
        // print digits a float does not hold.
        case varSingle: return FloatToStrF(FDouble, ffGeneral, 7, 0);
        case varDouble: return FloatToStr(FDouble);
        case varDate: return DateTimeToStr(FDouble);
        default: break;
    }
    CastError(varString);
}

// A string is tried as a date-time, then as a time alone, then as a plain number taken as the
// TDateTime value. Other types go through AsDouble, so the integer 2 gives date value 2.0.
TDateTime Variant::AsDateTime() const {
    if (FType == varString && !FArray) {
        TDateTime D;
        if (TryStrToDateTime(FString, D) || TryStrToTime(FString, D)) return D;
        Extended F;
        if (TryStrToFloat(FString, F)) return static_cast<double>(F);
        CastError(varDate);
    }
    // Refused even though AsDouble would give -1 or 0 for a Boolean.
    if (FType == varBoolean) CastError(varDate);
    return AsDouble();
}

// ---------------------------------------------------------------------------
// Arrays

Variant VarArrayCreate(std::initializer_list<Integer> Bounds, TVarType VarType) {
    // Bounds come in low, high pairs. An empty list or an odd count is rejected.
    if (Bounds.size() == 0 || Bounds.size() % 2 != 0) throw EVariantError("Invalid argument");
    Variant R;
    R.FType = static_cast<TVarType>(VarType & varTypeMask);
    R.FArray = std::make_shared<Variant::TArrayData>();
    // Counted in 64 bits: High - Low + 1 overflows an Integer for wide bounds. An array
    // holds at most MaxInt elements, so every count below fits an Integer.
    Int64 Total = 1;
    for (auto It = Bounds.begin(); It != Bounds.end(); It += 2) {
        Integer Low = It[0], High = It[1];
        // Computed in 64 bits. Low 1, High 0 gives a count of 0, which makes an empty dimension.
        // High two or more below Low is rejected.
        const Int64 Count = static_cast<Int64>(High) - Low + 1;
        if (Count < 0) throw EVariantError("Invalid argument");
        R.FArray->Bounds.emplace_back(Low, High);
        Total *= Count;
        // Checked after each dimension, so the product never grows past MaxInt before it is
        // caught. Once any count is zero, Total stays zero.
        if (Total > MaxInt) throw EVariantError("Error creating variant or safe array");
    }
    R.FArray->Items.resize(static_cast<std::size_t>(Total));
    return R;
}

Variant VarArrayOf(const std::vector<Variant>& Values) {
    // Element i is indexed from 0. An empty vector gives bounds {0, -1}, which is an empty array.
    Variant R = VarArrayCreate({0, static_cast<Integer>(Values.size()) - 1}, varVariant);
    for (std::size_t I = 0; I < Values.size(); ++I) R[static_cast<Integer>(I)] = Values[I];
    return R;
}

Variant VarArrayOf(std::initializer_list<Variant> Values) { return VarArrayOf(std::vector<Variant>(Values)); }

Integer Variant::DimCount() const { return FArray ? static_cast<Integer>(FArray->Bounds.size()) : 0; }

// Dimensions are numbered from 1. A non-array, or a Dim outside 1..DimCount, throws.
Integer Variant::LowBound(Integer Dim) const {
    if (!FArray || Dim < 1 || Dim > DimCount()) throw EVariantError("Variant or safe array index out of bounds");
    return FArray->Bounds[static_cast<std::size_t>(Dim - 1)].first;
}

Integer Variant::HighBound(Integer Dim) const {
    if (!FArray || Dim < 1 || Dim > DimCount()) throw EVariantError("Variant or safe array index out of bounds");
    return FArray->Bounds[static_cast<std::size_t>(Dim - 1)].second;
}

// Row-major offset, with each index checked against its bounds. For bounds {0,1, 0,2}, indices
// (1,2) give 1*3 + 2 = 5. The number of indices must equal the number of dimensions.
std::size_t Variant::Offset(const Integer* Indices, std::size_t Count) const {
    if (!FArray) throw EVariantError("Variant is not an array");
    if (Count != FArray->Bounds.size()) throw EVariantError("Variant or safe array index out of bounds");
    std::size_t Off = 0;
    for (std::size_t D = 0; D < Count; ++D) {
        auto [Low, High] = FArray->Bounds[D];
        if (Indices[D] < Low || Indices[D] > High) throw EVariantError("Variant or safe array index out of bounds");
        Off = Off * static_cast<std::size_t>(High - Low + 1) + static_cast<std::size_t>(Indices[D] - Low);
    }
    return Off;
}

// Works only on one-dimensional arrays, because Offset requires a single index to match a single
// dimension.
Variant& Variant::operator[](Integer Index) {
    std::size_t Off = Offset(&Index, 1);
    return FArray->Items[Off];
}

const Variant& Variant::operator[](Integer Index) const {
    std::size_t Off = Offset(&Index, 1);
    return FArray->Items[Off];
}

// Takes one index per dimension, in the order of the bounds.
Variant& Variant::Element(std::initializer_list<Integer> Indices) {
    std::size_t Off = Offset(Indices.begin(), Indices.size());
    return FArray->Items[Off];
}

const Variant& Variant::Element(std::initializer_list<Integer> Indices) const {
    std::size_t Off = Offset(Indices.begin(), Indices.size());
    return FArray->Items[Off];
}

Integer VarArrayDimCount(const Variant& V) { return V.DimCount(); }
Integer VarArrayLowBound(const Variant& V, Integer Dim) { return V.LowBound(Dim); }
Integer VarArrayHighBound(const Variant& V, Integer Dim) { return V.HighBound(Dim); }

// ---------------------------------------------------------------------------
// Queries

TVarType VarType(const Variant& V) { return V.VType(); }
bool VarIsNull(const Variant& V) { return V.IsNull(); }
bool VarIsEmpty(const Variant& V) { return V.IsEmpty(); }
bool VarIsClear(const Variant& V) { return V.IsEmpty(); }
bool VarIsArray(const Variant& V) { return V.IsArray(); }
// An array of strings is not a string: its VType carries the varArray bit.
bool VarIsStr(const Variant& V) { return !V.IsArray() && V.VType() == varString; }
bool VarIsOrdinal(const Variant& V) { return !V.IsArray() && (IsIntegerKind(V.VType()) || V.VType() == varBoolean); }
// Date is left out although it is stored as a double. An array never matches because of its
// varArray bit.
bool VarIsFloat(const Variant& V) {
    auto T = V.VType();
    return T == varSingle || T == varDouble || T == varCurrency;
}
bool VarIsNumeric(const Variant& V) { return VarIsOrdinal(V) || VarIsFloat(V); }

// Null gives an empty string. Empty also gives an empty string, through AsString.
std::string VarToStr(const Variant& V) { return V.IsNull() ? std::string() : V.AsString(); }
std::string VarToStrDef(const Variant& V, const std::string& Default) { return V.IsNull() ? Default : V.AsString(); }

// The array flag in VarType is masked off, so the result is always a scalar of the base type.
Variant VarAsType(const Variant& V, TVarType VarType) {
    switch (VarType & varTypeMask) {
        case varEmpty: return Variant();
        case varNull: return Null();
        case varSmallint: return static_cast<SmallInt>(V.AsInteger());
        case varInteger: return V.AsInteger();
        case varShortInt: return static_cast<ShortInt>(V.AsInteger());
        case varByte: return static_cast<Byte>(V.AsInteger());
        case varWord: return static_cast<Word>(V.AsInteger());
        case varLongWord: return static_cast<Cardinal>(V.AsInt64());
        case varInt64: return V.AsInt64();
        case varSingle: return static_cast<float>(V.AsDouble());
        case varDouble: return V.AsDouble();
        case varCurrency: return V.AsCurrency();
        case varDate: return Variant::FromDateTime(V.AsDateTime());
        case varBoolean: return V.AsBoolean();
        case varString:
        case varOleStr: return V.AsString();
        // varVariant returns the value unconverted, including an array.
        case varVariant: return V;
        default: throw EVariantError("Invalid variant type");
    }
}

// ---------------------------------------------------------------------------
// Comparison

namespace {

// Uses only operator<. Values for which neither side is less, NaN among them, report vrEqual.
TVariantRelationship Relate(auto A, auto B) { return A < B ? vrLessThan : B < A ? vrGreaterThan : vrEqual; }

bool IsNumberLike(TVarType T) { return IsIntegerKind(T) || IsFloatKind(T) || T == varBoolean || T == varCurrency; }

} // namespace

// Arrays are only tested for equality. Both must be one-dimensional with equal bounds and equal
// elements. Any other pairing involving an array is vrNotEqual.
TVariantRelationship VarCompareValue(const Variant& A, const Variant& B) {
    if (A.IsArray() || B.IsArray()) {
        if (!A.IsArray() || !B.IsArray() || A.DimCount() != 1 || B.DimCount() != 1 || A.LowBound() != B.LowBound() ||
            A.HighBound() != B.HighBound())
            return vrNotEqual;
        for (Integer I = A.LowBound(); I <= A.HighBound(); ++I)
            if (VarCompareValue(A[I], B[I]) != vrEqual) return vrNotEqual;
        return vrEqual;
    }
    TVarType TA = A.VType(), TB = B.VType();
    // Null and Empty sort first; Null after Empty.
    auto Rank = [](TVarType T) { return T == varEmpty ? 0 : T == varNull ? 1 : 2; };
    // Empty ranks 0, Null 1 and every other value 2. So Empty < Null < anything, and two Nulls are
    // equal.
    if (Rank(TA) < 2 || Rank(TB) < 2) return Relate(Rank(TA), Rank(TB));
    if (TA == varString && TB == varString) {
        Integer C = AnsiCompareStr(A.AsString(), B.AsString());
        return C < 0 ? vrLessThan : C > 0 ? vrGreaterThan : vrEqual;
    }
    if (IsNumberLike(TA) && IsNumberLike(TB)) {
        // Boolean compares as an integer, so True is -1 and sorts below 0 and below False.
        bool IntA = IsIntegerKind(TA) || TA == varBoolean, IntB = IsIntegerKind(TB) || TB == varBoolean;
        if (IntA && IntB) return Relate(A.AsInt64(), B.AsInt64());
        if (TA == varCurrency && TB == varCurrency) return Relate(A.AsCurrency().Value, B.AsCurrency().Value);
        return Relate(A.AsDouble(), B.AsDouble());
    }
    // A string against a number: as numbers when the string reads as one.
    const Variant& S = TA == varString ? A : B;
    // Only strings pair with numbers here. For "10" against 9, both are read as numbers and "10"
    // is greater; "abc" against 9 falls through to text.
    const Variant& N = TA == varString ? B : A;
    Extended F;
    if (IsNumberLike(N.VType()) && TryStrToFloat(S.AsString(), F)) {
        double SV = static_cast<double>(F), NV = N.AsDouble();
        return TA == varString ? Relate(SV, NV) : Relate(NV, SV);
    }
    // Compares the text forms of both values, for example "abc" against "9".
    Integer C = AnsiCompareStr(A.AsString(), B.AsString());
    return C < 0 ? vrLessThan : C > 0 ? vrGreaterThan : vrEqual;
}

// Only vrEqual counts as the same. An array pair that differs gives vrNotEqual, which is neither
// less nor greater.
bool VarSameValue(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrEqual; }

} // namespace rtl
