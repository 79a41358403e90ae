// db/params.cpp — statement parameters.
#include "db/params.h"

#include <cstring>

#include "db/bcd.h"
#include "db/dbconsts.h"
#include "db/fields.h"
#include "db/sqlmarkers.h"
#include "db/varsupport.h"
#include "rtl/sysutils.h"

namespace db {

using namespace rtl;

// ---------------------------------------------------------------------------
// TParam
// ---------------------------------------------------------------------------

TParam::TParam(TParams* AParams, TParamType AParamType) : FParams(nullptr), FParamType(AParamType) {
    // FParams starts null before AddParam runs. AddParam ignores a parameter already in its list
    // and removes it from any other list first, so it must see null here. Once attached, the list
    // owns the parameter.
    FData = VNull();
    if (AParams) AParams->AddParam(this);
}

TParam::~TParam() = default;

// This is a linear search through the list. A parameter with no list answers -1.
int TParam::Index() const { return FParams ? FParams->IndexOf(this) : -1; }

void TParam::Error(const std::string& Msg) const {
    TComponent* Component = nullptr;
    // Errors are attributed to the list's owner only when that owner is a component; otherwise no
    // component is passed.
    if (FParams) Component = dynamic_cast<TComponent*>(FParams->Owner());
    DatabaseError(Msg, Component);
}

void TParam::Assign(TPersistent* Source) {
    if (auto* P = dynamic_cast<TParam*>(Source)) {
        if (P == this) return;
        FDataType = P->FDataType;
        FBound = P->FBound;
        FName = P->FName;
        // The receiving parameter keeps its own parameter type unless that type is ptUnknown.
        // Name, value, binding and sizes are all copied.
        if (FParamType == ptUnknown) FParamType = P->FParamType;
        FData = P->FData;
        FSize = P->FSize;
        FPrecision = P->FPrecision;
        FNumericScale = P->FNumericScale;
        return;
    }
    // A field source copies the field's type and current value instead.
    if (auto* F = dynamic_cast<TField*>(Source)) {
        AssignField(F);
        return;
    }
    TPersistent::Assign(Source);
}

void TParam::AssignField(TField* Field) {
    if (!Field) return;
    // The field name is used only when this parameter has no name yet.
    if (FName.empty()) FName = Field->FieldName();
    AssignFieldValue(Field, Field->AsVariant());
    FSize = Field->Size();
}

void TParam::AssignFieldValue(TField* Field, const Variant& Value) {
    if (!Field) return;
    TFieldType T = Field->DataType();
    // An AutoInc field is bound as ftInteger.
    if (T == ftAutoInc) T = ftInteger;
    FDataType = T;
    FBound = true;
    // A null field value is stored as null while the parameter still counts as bound.
    FData = VIsNull(Value) ? VNull() : Value;
}

void TParam::SetDataType(TFieldType Value) {
    // Setting the same type does nothing, so the value is not re-converted.
    if (FDataType == Value) return;
    FDataType = Value;
    // A null value just takes the new type; there is nothing to convert.
    if (IsNull()) return;
    // Keep the value in the new type when it converts; drop it otherwise.
    try {
        switch (Value) {
        case ftString: case ftFixedChar: case ftMemo: case ftFmtMemo: case ftWideString:
        case ftBlob: case ftGraphic:
            // For example, changing from ftString to ftInteger turns "42" into 42. Text such as
            // "abc" raises a conversion error, is caught below and becomes null, while the new
            // type stays.
            FData = VStr(VToStr(FData)); break;
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
            FData = VInt(VToInt(FData)); break;
        case ftLargeint:
            FData = VInt64(VToInt64(FData)); break;
        case ftFloat:
            FData = VFloat(VToFloat(FData)); break;
        case ftCurrency:
            FData = VCurr(VToCurr(FData)); break;
        case ftBCD: case ftFMTBcd:
            // An exact decimal's text keeps every digit; anything else becomes a Currency.
            FData = FData.VType() == varString ? VStr(BcdToStr(StrToBcd(VToStr(FData)))) : VCurr(VToCurr(FData));
            break;
        case ftBoolean:
            FData = VBool(VToBool(FData)); break;
        case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
            FData = VDate(VToDate(FData)); break;
        default:
            // Types not listed here, such as ftBytes, keep the value unchanged.
            break;
        }
    } catch (const EConvertError&) {
        FData = VNull();
    } catch (const EVariantError&) {
        FData = VNull();
    }
}

void TParam::SetValue(const Variant& Value) {
    // An Empty value unbinds the parameter, while Null binds it as an explicit null.
    FBound = !VIsEmpty(Value);
    // The type is inferred only while it is still ftUnknown. Typed setters assign FDataType before
    // calling here, so their type is never overridden.
    if (FDataType == ftUnknown) FDataType = FieldTypeOfVariant(Value);
    FData = VIsEmpty(Value) ? VNull() : Value;
}

bool TParam::IsNull() const { return VIsNull(FData); }

void TParam::SetBound(bool Value) {
    FBound = Value;
    // Binding keeps the current value; unbinding drops it to null.
    if (!Value) FData = VNull();
}

// Bound and DataType are left as they are.
void TParam::Clear() { FData = VNull(); }

// A null value reads as the type's zero: an empty string, 0, 0.0, a default Currency or false.
std::string TParam::AsString() const { return IsNull() ? std::string() : VToStr(FData); }
Integer TParam::AsInteger() const { return IsNull() ? 0 : VToInt(FData); }
double TParam::AsFloat() const { return IsNull() ? 0.0 : VToFloat(FData); }
Currency TParam::AsCurrency() const { return IsNull() ? Currency() : VToCurr(FData); }
bool TParam::AsBoolean() const { return IsNull() ? false : VToBool(FData); }
TDateTime TParam::AsDateTime() const { return IsNull() ? 0.0 : VToDate(FData); }

void TParam::SetAsString(const std::string& Value) { FDataType = ftString; SetValue(VStr(Value)); }
// No range check is made on store. SetAsWord(70000) keeps 70000, and only AsWord or GetData narrow
// it to 16 bits, which gives 4464.
void TParam::SetAsInteger(Integer Value) { FDataType = ftInteger; SetValue(VInt(Value)); }
void TParam::SetAsSmallInt(Integer Value) { FDataType = ftSmallint; SetValue(VInt(Value)); }
void TParam::SetAsWord(Integer Value) { FDataType = ftWord; SetValue(VInt(Value)); }
void TParam::SetAsFloat(double Value) { FDataType = ftFloat; SetValue(VFloat(Value)); }
void TParam::SetAsCurrency(Currency Value) { FDataType = ftCurrency; SetValue(VCurr(Value)); }
void TParam::SetAsBCD(Currency Value) { FDataType = ftBCD; SetValue(VCurr(Value)); }
void TParam::SetAsBoolean(bool Value) { FDataType = ftBoolean; SetValue(VBool(Value)); }
void TParam::SetAsDateTime(TDateTime Value) { FDataType = ftDateTime; SetValue(VDate(Value)); }
void TParam::SetAsDate(TDateTime Value) { FDataType = ftDate; SetValue(VDate(Value)); }
void TParam::SetAsTime(TDateTime Value) { FDataType = ftTime; SetValue(VDate(Value)); }
void TParam::SetAsMemo(const std::string& Value) { FDataType = ftMemo; SetValue(VStr(Value)); }
void TParam::SetAsBlob(const std::string& Value) { FDataType = ftBlob; SetValue(VStr(Value)); }

int TParam::GetDataSize() const {
    switch (FDataType) {
    case ftUnknown:
        // Error never returns, so there is no fall-through into the string case.
        Error(Format(SUnknownFieldType, {FName}));
    case ftString: case ftFixedChar: case ftMemo: case ftFmtMemo: case ftWideString:
        // The size counts the terminating NUL: "abc" needs 4 bytes, while a blob "abc" below needs
        // 3.
        return static_cast<int>(AsString().size()) + 1;
    case ftBoolean: case ftSmallint: case ftWord:
        return 2;
    case ftInteger: case ftAutoInc:
        return 4;
    case ftFloat: case ftCurrency: case ftDate: case ftTime: case ftDateTime: case ftLargeint:
        return 8;
    case ftBCD:
        return BcdSize;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftOraBlob: case ftOraClob:
        return static_cast<int>(AsString().size());
    default:
        // Types not listed here, including ftFMTBcd and ftTimeStamp, report 0, and GetData writes
        // nothing for them.
        return 0;
    }
}

void TParam::GetData(void* Buffer) const {
    // The caller must supply at least GetDataSize() bytes. Each case writes exactly that many.
    auto* P = static_cast<char*>(Buffer);
    switch (FDataType) {
    case ftString: case ftFixedChar: case ftMemo: case ftFmtMemo: case ftWideString: {
        std::string S = AsString();
        std::memcpy(P, S.c_str(), S.size() + 1);
        break;
    }
    case ftSmallint: { SmallInt V = static_cast<SmallInt>(AsInteger()); std::memcpy(P, &V, 2); break; }
    case ftWord: { Word V = static_cast<Word>(AsInteger()); std::memcpy(P, &V, 2); break; }
    // True is written as -1 in a 2-byte integer, not as 1.
    case ftBoolean: { SmallInt V = AsBoolean() ? -1 : 0; std::memcpy(P, &V, 2); break; }
    case ftInteger: case ftAutoInc: { Integer V = AsInteger(); std::memcpy(P, &V, 4); break; }
    case ftLargeint: { Int64 V = IsNull() ? 0 : VToInt64(FData); std::memcpy(P, &V, 8); break; }
    // A Currency value is written as a double, not as its raw count.
    case ftFloat: case ftCurrency: { double V = AsFloat(); std::memcpy(P, &V, 8); break; }
    case ftDate: case ftTime: case ftDateTime: { double V = AsDateTime(); std::memcpy(P, &V, 8); break; }
    case ftBCD: {
        // Decimal text is parsed with all its digits. Any other value goes through Currency, which
        // keeps four decimal places.
        const TBcd B = FData.VType() == varString ? StrToBcd(VToStr(FData)) : CurrToBcd(AsCurrency());
        std::memcpy(P, &B, BcdSize);
        break;
    }
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftOraBlob: case ftOraClob: {
        std::string S = AsString();
        std::memcpy(P, S.data(), S.size());
        break;
    }
    default:
        break;
    }
}

bool TParam::IsEqual(const TParam* Other) const {
    if (!Other) return false;
    // The names are compared ignoring case. Size, precision and scale are not compared.
    if (FDataType != Other->FDataType || FParamType != Other->FParamType || FBound != Other->FBound ||
        !SameText(FName, Other->FName))
        return false;
    // Two nulls are equal, and a null is never equal to a non-null value.
    if (IsNull() || Other->IsNull()) return IsNull() == Other->IsNull();
    return VSame(FData, Other->FData);
}

// ---------------------------------------------------------------------------
// TParams
// ---------------------------------------------------------------------------

TParams::TParams(TPersistent* AOwner) : FOwner(AOwner) {}

TParams::~TParams() {
    // Each parameter's back-pointer is cleared before the vector frees the parameters.
    for (auto& P : FItems) P->FParams = nullptr;
}

void TParams::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TParams*>(Source)) {
        if (S == this) return;
        // Clear frees every current parameter, so pointers to them obtained earlier must not be
        // used afterwards.
        Clear();
        for (const auto& P : S->FItems) {
            TParam* N = Add();
            N->Assign(P.get());
            // Add creates parameters as ptUnknown. Assign therefore already copied the type; it is
            // set again here explicitly.
            N->FParamType = P->FParamType;
        }
        return;
    }
    TPersistent::Assign(Source);
}

void TParams::AssignValues(const TParams& Value) {
    // Every pair is compared, so every same-named target receives the value. When the source holds
    // duplicate names, the last one wins. The pointer check skips self-pairs when both lists are
    // the same.
    for (const auto& Src : Value.FItems)
        for (auto& P : FItems)
            if (P.get() != Src.get() && SameText(P->FName, Src->FName)) P->Assign(Src.get());
}

TParam* TParams::CreateParam(TFieldType FldType, const std::string& ParamName, TParamType ParamType) {
    TParam* P = Add();
    P->FName = ParamName;
    // The type is set directly, with no conversion and without marking the parameter bound.
    P->FDataType = FldType;
    P->FParamType = ParamType;
    return P;
}

TParam* TParams::Add() {
    // The parameter is made without a list and then attached directly, so AddParam's removal logic
    // is not involved.
    auto P = std::make_unique<TParam>(nullptr);
    P->FParams = this;
    FItems.push_back(std::move(P));
    return FItems.back().get();
}

void TParams::AddParam(TParam* Value) {
    if (!Value || Value->FParams == this) return;
    // Ownership is released in the old list first, so the parameter is never owned by two lists at
    // once.
    if (Value->FParams) Value->FParams->RemoveParam(Value);
    Value->FParams = this;
    FItems.emplace_back(Value);
}

void TParams::RemoveParam(TParam* Value) {
    for (auto It = FItems.begin(); It != FItems.end(); ++It)
        if (It->get() == Value) {
            // release() comes before erase(), so erasing does not delete the parameter; the caller
            // now owns it. An unknown pointer is ignored.
            It->release();
            FItems.erase(It);
            Value->FParams = nullptr;
            return;
        }
}

void TParams::Delete(int Index) {
    if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, {Index}));
    // Erasing frees the parameter.
    FItems.erase(FItems.begin() + Index);
}

void TParams::Clear() { FItems.clear(); }

TParam* TParams::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, {Index}));
    return FItems[Index].get();
}

int TParams::IndexOf(const TParam* Value) const {
    for (int I = 0; I < Count(); ++I)
        if (FItems[I].get() == Value) return I;
    return -1;
}

TParam* TParams::FindParam(const std::string& Value) const {
    for (const auto& P : FItems)
        if (AnsiSameText(P->FName, Value)) return P.get();
    return nullptr;
}

TParam* TParams::ParamByName(const std::string& Value) const {
    TParam* P = FindParam(Value);
    // A missing name raises an error naming the list's owner when that owner is a component.
    if (!P) DatabaseError(Format(SParameterNotFound, {Value}), dynamic_cast<TComponent*>(FOwner));
    return P;
}

void TParams::GetParamList(std::vector<TParam*>& List, const std::string& ParamNames) const {
    // Parameters are appended to List without clearing it. A missing name raises an error after
    // the earlier names have already been appended.
    for (const std::string& Name : SplitNames(ParamNames)) List.push_back(ParamByName(Name));
}

bool TParams::IsEqual(const TParams& Value) const {
    if (Count() != Value.Count()) return false;
    // Order matters: the same parameters in another order are not equal.
    for (int I = 0; I < Count(); ++I)
        if (!FItems[I]->IsEqual(Value.FItems[I].get())) return false;
    return true;
}

std::string TParams::ParseSQL(const std::string& SQL, bool DoCreate) {
    std::vector<std::string> Names;
    // For example, "where a = :a and b = :b" becomes "where a = ? and b = ?", with Names holding a
    // and b.
    std::string Result = ReplaceSQLMarkers(SQL, "?", &Names);
    if (DoCreate) {
        Clear();
        // A repeated marker creates a second parameter with the same name. Clear frees the old
        // parameters, so their values are lost.
        for (const auto& Name : Names) CreateParam(ftUnknown, Name, ptUnknown);
    }
    return Result;
}

} // namespace db
