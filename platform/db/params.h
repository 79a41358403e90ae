// db/params.h — statement parameters (TParam, TParams) and ParseSQL.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "db/dbtypes.h"
#include "rtl/classes.h"
#include "rtl/variants.h"

namespace db {

class TField;
class TParams;

// One statement parameter. Owned by its TParams.
class TParam : public rtl::TPersistent {
public:
    explicit TParam(TParams* AParams = nullptr, TParamType AParamType = ptUnknown);
    ~TParam() override;

    void Assign(rtl::TPersistent* Source) override;
    // Data type and value of a field (its current value; null when the field is null).
    void AssignField(TField* Field);
    void AssignFieldValue(TField* Field, const rtl::Variant& Value);

    TParams* Collection() const { return FParams; }
    int Index() const;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    std::string DisplayName() const { return FName.empty() ? std::string("TParam") : FName; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType Value);   // keeps the value, converted to the new type when possible
    TParamType ParamType() const { return FParamType; }
    void SetParamType(TParamType Value) { FParamType = Value; }
    int Size() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }
    int NumericScale() const { return FNumericScale; }
    void SetNumericScale(int Value) { FNumericScale = Value; }

    // Value: setting it binds the parameter; a parameter of unknown type takes
    // its type from the value's kind.
    const rtl::Variant& Value() const { return FData; }
    void SetValue(const rtl::Variant& Value);
    bool IsNull() const;
    // Bound: the parameter has been given a value (True after any value is set).
    bool Bound() const { return FBound; }
    void SetBound(bool Value);
    void Clear();   // null, keeps the type

    // Typed access: each setter also sets DataType to the type named.
    std::string AsString() const;
    void SetAsString(const std::string& Value);            // ftString
    rtl::Integer AsInteger() const;
    void SetAsInteger(rtl::Integer Value);                 // ftInteger
    rtl::SmallInt AsSmallInt() const { return static_cast<rtl::SmallInt>(AsInteger()); }
    void SetAsSmallInt(rtl::Integer Value);                // ftSmallint
    rtl::Word AsWord() const { return static_cast<rtl::Word>(AsInteger()); }
    void SetAsWord(rtl::Integer Value);                    // ftWord
    double AsFloat() const;
    void SetAsFloat(double Value);                         // ftFloat
    rtl::Currency AsCurrency() const;
    void SetAsCurrency(rtl::Currency Value);               // ftCurrency
    rtl::Currency AsBCD() const { return AsCurrency(); }
    void SetAsBCD(rtl::Currency Value);                    // ftBCD
    bool AsBoolean() const;
    void SetAsBoolean(bool Value);                         // ftBoolean
    rtl::TDateTime AsDateTime() const;
    void SetAsDateTime(rtl::TDateTime Value);              // ftDateTime
    rtl::TDateTime AsDate() const { return AsDateTime(); }
    void SetAsDate(rtl::TDateTime Value);                  // ftDate
    rtl::TDateTime AsTime() const { return AsDateTime(); }
    void SetAsTime(rtl::TDateTime Value);                  // ftTime
    std::string AsMemo() const { return AsString(); }
    void SetAsMemo(const std::string& Value);              // ftMemo
    // Blob bytes travel as a string of bytes.
    std::string AsBlob() const { return AsString(); }
    void SetAsBlob(const std::string& Value);              // ftBlob
    rtl::Variant AsVariant() const { return FData; }
    void SetAsVariant(const rtl::Variant& Value) { SetValue(Value); }

    // Bytes the value takes in its binding form: text length + 1 for strings
    // and memos, the byte count for blobs and bytes, the type's width otherwise.
    // Raises for ftUnknown.
    int GetDataSize() const;
    // Writes the value in the record byte form (db/dbtypes.h); strings NUL-terminated.
    void GetData(void* Buffer) const;

    bool IsEqual(const TParam* Other) const;

private:
    friend class TParams;
    TParams* FParams;
    std::string FName;
    TFieldType FDataType = ftUnknown;
    TParamType FParamType;
    rtl::Variant FData;
    bool FBound = false;
    int FSize = 0;
    int FPrecision = 0;
    int FNumericScale = 0;

    [[noreturn]] void Error(const std::string& Msg) const;
};

// The parameter list of a statement. Owns its parameters.
class TParams : public rtl::TPersistent {
public:
    // Owner: the component the list belongs to (named in its errors); may be nil.
    explicit TParams(rtl::TPersistent* AOwner = nullptr);
    ~TParams() override;
    TParams(const TParams&) = delete;
    TParams& operator=(const TParams&) = delete;

    // Copies every parameter of Source (a TParams).
    void Assign(rtl::TPersistent* Source) override;
    // For each parameter of Value, every parameter here of the same name
    // (letter case ignored) takes over its type and value.
    void AssignValues(const TParams& Value);

    TParam* CreateParam(TFieldType FldType, const std::string& ParamName, TParamType ParamType);
    TParam* Add();                      // a new unnamed parameter at the end
    void AddParam(TParam* Value);       // takes ownership (removes it from its old list)
    void RemoveParam(TParam* Value);    // gives up ownership; the caller frees it
    void Delete(int Index);
    void Clear();

    int Count() const { return static_cast<int>(FItems.size()); }
    TParam* Items(int Index) const;
    TParam* operator[](int Index) const { return Items(Index); }
    int IndexOf(const TParam* Value) const;

    // Letter case is ignored. FindParam answers nil, ParamByName raises
    // EDatabaseError "Parameter '%s' not found".
    TParam* FindParam(const std::string& Value) const;
    TParam* ParamByName(const std::string& Value) const;
    // Names separated by ";"; each must exist.
    void GetParamList(std::vector<TParam*>& List, const std::string& ParamNames) const;
    bool IsEqual(const TParams& Value) const;

    // Replaces every ":name" marker of SQL (outside literals and comments) by "?"
    // and "::" by ":" (see db/sqlmarkers.h). With DoCreate the list is cleared
    // and one parameter is created per marker, in order (ftUnknown, ptUnknown).
    std::string ParseSQL(const std::string& SQL, bool DoCreate);

    rtl::TPersistent* Owner() const { return FOwner; }

private:
    friend class TParam;
    rtl::TPersistent* FOwner;
    std::vector<std::unique_ptr<TParam>> FItems;
};

} // namespace db
