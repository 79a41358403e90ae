// db/fields.h — TField and its family, and the TFields list of a data set.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/bcd.h"
#include "db/dbtypes.h"
#include "rtl/classes.h"
#include "rtl/variants.h"

namespace db {

class TDataSet;
class TField;

using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TFieldGetTextEvent = std::function<void(TField* Sender, std::string& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField* Sender, const std::string& Text)>;
using TProviderFlags = rtl::TSet<TProviderFlag, 4>;

// A column of a data set. Reads and writes its value in the data set's active
// record through GetData/SetData (the record byte form of db/dbtypes.h).
// A field is a component: made with an owner (usually the data set, or a form
// for persistent fields) and attached to a data set with SetDataSet.
class TField : public rtl::TComponent {
public:
    explicit TField(rtl::TComponent* AOwner);
    ~TField() override;

    void Assign(rtl::TPersistent* Source) override;   // the value of a field or parameter
    void AssignValue(const rtl::Variant& Value) { SetAsVariant(Value); }
    void Clear() { SetData(nullptr); }
    void FocusControl();
    // Copies the value into Buffer (DataSize bytes); false when null. A nil Buffer only asks for null.
    bool GetData(void* Buffer, bool NativeFormat = true) const;
    // Writes Buffer (nil: null) into the active record through the data set's
    // SetFieldData; in dsEdit and dsInsert OnValidate runs first and may refuse.
    void SetData(const void* Buffer, bool NativeFormat = true);
    void Validate(const void* Buffer);
    virtual bool IsValidChar(char Ch) const;

    // Properties
    TDataSet* DataSet() const { return FDataSet; }
    virtual void SetDataSet(TDataSet* Value);
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value);
    int FieldNo() const { return FFieldNo; }
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind Value);
    bool Calculated() const { return FFieldKind == fkCalculated; }
    void SetCalculated(bool Value) { SetFieldKind(Value ? fkCalculated : fkData); }
    bool Lookup() const { return FFieldKind == fkLookup; }
    void SetLookup(bool Value) { SetFieldKind(Value ? fkLookup : fkData); }
    TFieldType DataType() const { return FDataType; }
    int DataSize() const { return GetDataSize(); }
    int Size() const { return FSize; }
    void SetSize(int Value);
    // Position of a calculated or lookup field in the calculated-field area of a record buffer.
    int Offset() const { return FOffset; }
    int Index() const;
    void SetIndex(int Value);
    virtual bool IsNull() const;
    virtual bool IsBlob() const { return false; }
    bool CanModify() const;
    bool Required() const { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    std::string DisplayLabel() const { return FDisplayLabel.empty() ? DisplayName() : FDisplayLabel; }
    void SetDisplayLabel(const std::string& Value) { FDisplayLabel = Value; }
    std::string DisplayName() const { return !FDisplayLabel.empty() ? FDisplayLabel : FFieldName; }
    int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : DefaultDisplayWidth(); }
    void SetDisplayWidth(int Value) { FDisplayWidth = Value; }
    const std::string& Origin() const { return FOrigin; }
    void SetOrigin(const std::string& Value) { FOrigin = Value; }
    TProviderFlags ProviderFlags() const { return FProviderFlags; }
    void SetProviderFlags(TProviderFlags Value) { FProviderFlags = Value; }

    // Text as a person sees it (OnGetText, else the type's display form) and as edited.
    std::string DisplayText() const;
    std::string Text() const;
    void SetText(const std::string& Value);   // OnSetText, else the type's conversion

    // Typed access. A type a field cannot give raises "Cannot access field '%s' as type %s".
    virtual std::string AsString() const;
    virtual void SetAsString(const std::string& Value);
    virtual rtl::Integer AsInteger() const;
    virtual void SetAsInteger(rtl::Integer Value);
    virtual rtl::Int64 AsLargeInt() const;
    virtual void SetAsLargeInt(rtl::Int64 Value);
    virtual double AsFloat() const;
    virtual void SetAsFloat(double Value);
    virtual rtl::Currency AsCurrency() const;
    virtual void SetAsCurrency(rtl::Currency Value);
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool Value);
    virtual rtl::TDateTime AsDateTime() const;
    virtual void SetAsDateTime(rtl::TDateTime Value);
    rtl::Variant AsVariant() const;   // Null when null
    void SetAsVariant(const rtl::Variant& Value);   // Null or Empty clears
    rtl::Variant Value() const { return AsVariant(); }
    void SetValue(const rtl::Variant& Value) { SetAsVariant(Value); }
    // The value before the edit (dsOldValue), the value being posted (dsNewValue).
    rtl::Variant OldValue() const;
    rtl::Variant NewValue() const;
    void SetNewValue(const rtl::Variant& Value);
    rtl::Variant CurValue() const;

    // Lookup fields: KeyFields of this data set matched with LookupKeyFields of
    // LookupDataSet; the value is LookupResultField of the record found.
    TDataSet* LookupDataSet() const { return FLookupDataSet; }
    void SetLookupDataSet(TDataSet* Value);   // forgotten when that data set is freed
    const std::string& KeyFields() const { return FKeyFields; }
    void SetKeyFields(const std::string& Value) { FKeyFields = Value; }
    const std::string& LookupKeyFields() const { return FLookupKeyFields; }
    void SetLookupKeyFields(const std::string& Value) { FLookupKeyFields = Value; }
    const std::string& LookupResultField() const { return FLookupResultField; }
    void SetLookupResultField(const std::string& Value) { FLookupResultField = Value; }

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

protected:
    virtual int GetDataSize() const { return 0; }
    virtual int DefaultDisplayWidth() const { return 10; }
    virtual rtl::Variant GetAsVariant() const;
    virtual void SetVarValue(const rtl::Variant& Value);
    virtual void GetText(std::string& Text, bool DisplayText) const;
    virtual void SetTextValue(const std::string& Value) { SetAsString(Value); }
    virtual void CheckTypeSize(int Value) const;
    virtual void Bind(bool Binding);
    virtual void CalcLookupValue();
    virtual void Change();
    void SetDataType(TFieldType Value) { FDataType = Value; }
    void SetFieldNo(int Value) { FFieldNo = Value; }
    [[noreturn]] void AccessError(const std::string& TypeName) const;
    [[noreturn]] void RangeError(const std::string& Value, const std::string& Min, const std::string& Max) const;
    void CheckInactive() const;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

private:
    friend class TDataSet;
    friend class TFields;
    TDataSet* FDataSet = nullptr;
    std::string FFieldName;
    int FFieldNo = 0;
    TFieldKind FFieldKind = fkData;
    TFieldType FDataType = ftUnknown;
    int FSize = 0;
    int FOffset = 0;
    bool FRequired = false;
    bool FReadOnly = false;
    bool FVisible = true;
    std::string FDisplayLabel;
    int FDisplayWidth = 0;
    std::string FOrigin;
    TProviderFlags FProviderFlags{pfInUpdate, pfInWhere};
    TDataSet* FLookupDataSet = nullptr;
    std::string FKeyFields, FLookupKeyFields, FLookupResultField;
    // While OnValidate runs, the field reads the value being written.
    const void* FValueBuffer = nullptr;
    bool FValidating = false;

    rtl::Variant GetStateValue(TDataSetState State) const;
};

// Text of Size characters (NUL-terminated in the record).
class TStringField : public TField {
public:
    explicit TStringField(rtl::TComponent* AOwner);
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    rtl::Integer AsInteger() const override;
    void SetAsInteger(rtl::Integer Value) override;
    rtl::Int64 AsLargeInt() const override;
    void SetAsLargeInt(rtl::Int64 Value) override;
    double AsFloat() const override;
    void SetAsFloat(double Value) override;
    rtl::Currency AsCurrency() const override;
    void SetAsCurrency(rtl::Currency Value) override;
    bool AsBoolean() const override;
    void SetAsBoolean(bool Value) override;
    rtl::TDateTime AsDateTime() const override;
    void SetAsDateTime(rtl::TDateTime Value) override;
    bool FixedChar() const { return FFixedChar; }
    void SetFixedChar(bool Value) {
        FFixedChar = Value;
        SetDataType(Value ? ftFixedChar : ftString);
    }
    bool GetValue(std::string& Value) const;

protected:
    int GetDataSize() const override { return Size() + 1; }
    int DefaultDisplayWidth() const override { return Size(); }
    rtl::Variant GetAsVariant() const override;
    void SetVarValue(const rtl::Variant& Value) override;
    void CheckTypeSize(int Value) const override;

private:
    bool FFixedChar = false;
};

// Base of the number fields: display and edit formats (FormatFloat pictures).
class TNumericField : public TField {
public:
    using TField::TField;
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& Value) { FDisplayFormat = Value; }
    const std::string& EditFormat() const { return FEditFormat; }
    void SetEditFormat(const std::string& Value) { FEditFormat = Value; }

private:
    std::string FDisplayFormat, FEditFormat;
};

// 32-bit integer; MinValue/MaxValue limit it when either is set.
class TIntegerField : public TNumericField {
public:
    explicit TIntegerField(rtl::TComponent* AOwner);
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    rtl::Integer AsInteger() const override;
    void SetAsInteger(rtl::Integer Value) override;
    rtl::Int64 AsLargeInt() const override { return AsInteger(); }
    void SetAsLargeInt(rtl::Int64 Value) override;
    double AsFloat() const override { return AsInteger(); }
    void SetAsFloat(double Value) override;
    rtl::Currency AsCurrency() const override { return rtl::Currency::FromInt(AsInteger()); }
    void SetAsCurrency(rtl::Currency Value) override;
    rtl::Integer MinValue() const { return FMinValue; }
    void SetMinValue(rtl::Integer Value) { FMinValue = Value; }
    rtl::Integer MaxValue() const { return FMaxValue; }
    void SetMaxValue(rtl::Integer Value) { FMaxValue = Value; }
    bool GetValue(rtl::Integer& Value) const;

protected:
    int GetDataSize() const override { return 4; }
    rtl::Variant GetAsVariant() const override;
    void SetVarValue(const rtl::Variant& Value) override;
    void GetText(std::string& Text, bool DisplayText) const override;
    void CheckRange(rtl::Int64 Value) const;
    rtl::Integer FMinValue = 0, FMaxValue = 0;
    rtl::Int64 FMinRange = INT32_MIN, FMaxRange = INT32_MAX;
};

class TSmallintField : public TIntegerField {
public:
    explicit TSmallintField(rtl::TComponent* AOwner);
protected:
    int GetDataSize() const override { return 2; }
};

class TWordField : public TIntegerField {
public:
    explicit TWordField(rtl::TComponent* AOwner);
protected:
    int GetDataSize() const override { return 2; }
};

class TAutoIncField : public TIntegerField {
public:
    explicit TAutoIncField(rtl::TComponent* AOwner);
};

class TLargeintField : public TNumericField {
public:
    explicit TLargeintField(rtl::TComponent* AOwner);
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    rtl::Integer AsInteger() const override;
    void SetAsInteger(rtl::Integer Value) override { SetAsLargeInt(Value); }
    rtl::Int64 AsLargeInt() const override;
    void SetAsLargeInt(rtl::Int64 Value) override;
    double AsFloat() const override { return static_cast<double>(AsLargeInt()); }
    void SetAsFloat(double Value) override;
    bool GetValue(rtl::Int64& Value) const;

protected:
    int GetDataSize() const override { return 8; }
    rtl::Variant GetAsVariant() const override;
    void SetVarValue(const rtl::Variant& Value) override;
    void GetText(std::string& Text, bool DisplayText) const override;
};

// Double; Currency switches the display to money.
class TFloatField : public TNumericField {
public:
    explicit TFloatField(rtl::TComponent* AOwner);
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    rtl::Integer AsInteger() const override;
    void SetAsInteger(rtl::Integer Value) override { SetAsFloat(Value); }
    rtl::Int64 AsLargeInt() const override;
    void SetAsLargeInt(rtl::Int64 Value) override { SetAsFloat(static_cast<double>(Value)); }
    double AsFloat() const override;
    void SetAsFloat(double Value) override;
    rtl::Currency AsCurrency() const override;
    void SetAsCurrency(rtl::Currency Value) override { SetAsFloat(Value.ToDouble()); }
    bool Currency() const { return FCurrency; }
    void SetCurrency(bool Value) { FCurrency = Value; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value < 2 ? 2 : (Value > 15 ? 15 : Value); }
    double MinValue() const { return FMinValue; }
    void SetMinValue(double Value) { FMinValue = Value; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double Value) { FMaxValue = Value; }

protected:
    int GetDataSize() const override { return 8; }
    rtl::Variant GetAsVariant() const override;
    void SetVarValue(const rtl::Variant& Value) override;
    void GetText(std::string& Text, bool DisplayText) const override;
    bool FCurrency = false;
    int FPrecision = 15;
    double FMinValue = 0, FMaxValue = 0;
};

class TCurrencyField : public TFloatField {
public:
    explicit TCurrencyField(rtl::TComponent* AOwner);
};

// Stored as a 16-bit value (-1 true, 0 false). DisplayValues "True;False" by default.
class TBooleanField : public TField {
public:
    explicit TBooleanField(rtl::TComponent* AOwner);
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    bool AsBoolean() const override;
    void SetAsBoolean(bool Value) override;
    const std::string& DisplayValues() const { return FDisplayValues; }
    void SetDisplayValues(const std::string& Value);

protected:
    int GetDataSize() const override { return 2; }
    rtl::Variant GetAsVariant() const override;
    void SetVarValue(const rtl::Variant& Value) override;
    void GetText(std::string& Text, bool DisplayText) const override;

private:
    std::string FDisplayValues;
    std::string FTextValues[2];   // [0] false, [1] true
};

// Binary-coded decimal of Precision digits with Size decimals (up to
// MaxBcdPlaces). The record holds a TBcd and the field keeps every digit of it:
// its text is exact, and its variant is a Currency when the value is one
// exactly, else the exact text ("-123.4567890123" with "."). The other
// accessors give and take what their type holds: AsFloat the nearest double,
// AsInteger and AsLargeInt the whole part, AsCurrency four decimals, and a
// range error for a value their type cannot hold; SetAsFloat stores the
// shortest decimal that reads back as the double.
class TBCDField : public TNumericField {
public:
    explicit TBCDField(rtl::TComponent* AOwner);
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    rtl::Integer AsInteger() const override;
    void SetAsInteger(rtl::Integer Value) override { SetAsLargeInt(Value); }
    rtl::Int64 AsLargeInt() const override;
    void SetAsLargeInt(rtl::Int64 Value) override;
    double AsFloat() const override;
    void SetAsFloat(double Value) override;
    rtl::Currency AsCurrency() const override;
    void SetAsCurrency(rtl::Currency Value) override;
    bool Currency() const { return FCurrency; }
    void SetCurrency(bool Value) { FCurrency = Value; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }
    rtl::Currency MinValue() const { return FMinValue; }
    void SetMinValue(rtl::Currency Value) { FMinValue = Value; }
    rtl::Currency MaxValue() const { return FMaxValue; }
    void SetMaxValue(rtl::Currency Value) { FMaxValue = Value; }
    bool GetValue(rtl::Currency& Value) const;
    // The exact value; False when null.
    bool GetBcd(TBcd& Value) const;
    // Stores Value rounded half away from zero to Size decimals; more integer
    // digits than Precision - Size (when Precision is set), or a value outside
    // MinValue..MaxValue (when either is set), raise a range error.
    void SetBcd(const TBcd& Value);

protected:
    int GetDataSize() const override { return 34; }
    rtl::Variant GetAsVariant() const override;
    void SetVarValue(const rtl::Variant& Value) override;
    void GetText(std::string& Text, bool DisplayText) const override;
    void CheckTypeSize(int Value) const override;

private:
    // Value is past the digits of Precision and Size (or of a TBcd when Precision is not set).
    [[noreturn]] void DigitsRangeError(const std::string& Value) const;
    bool FCurrency = false;
    int FPrecision = 0;
    rtl::Currency FMinValue, FMaxValue;
};

// TDateTime as a double (db/dbtypes.h); a date field keeps no time, a time field no date.
class TDateTimeField : public TField {
public:
    explicit TDateTimeField(rtl::TComponent* AOwner);
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    double AsFloat() const override { return AsDateTime(); }
    void SetAsFloat(double Value) override { SetAsDateTime(Value); }
    rtl::TDateTime AsDateTime() const override;
    void SetAsDateTime(rtl::TDateTime Value) override;
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& Value) { FDisplayFormat = Value; }
    bool GetValue(rtl::TDateTime& Value) const;

protected:
    int GetDataSize() const override { return 8; }
    int DefaultDisplayWidth() const override { return 18; }
    rtl::Variant GetAsVariant() const override;
    void SetVarValue(const rtl::Variant& Value) override;
    void GetText(std::string& Text, bool DisplayText) const override;

private:
    std::string FDisplayFormat;
};

class TDateField : public TDateTimeField {
public:
    explicit TDateField(rtl::TComponent* AOwner);
};

class TTimeField : public TDateTimeField {
public:
    explicit TTimeField(rtl::TComponent* AOwner);
};

// Raw bytes; AsString and AsVariant carry them as a string of bytes.
class TBinaryField : public TField {
public:
    using TField::TField;
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;

protected:
    rtl::Variant GetAsVariant() const override;
    void SetVarValue(const rtl::Variant& Value) override;
    void GetText(std::string& Text, bool DisplayText) const override;
    void CheckTypeSize(int Value) const override;
};

// Exactly Size bytes (shorter values are padded with zeros).
class TBytesField : public TBinaryField {
public:
    explicit TBytesField(rtl::TComponent* AOwner);
protected:
    int GetDataSize() const override { return Size(); }
};

// Up to Size bytes: a 16-bit length, then the bytes.
class TVarBytesField : public TBinaryField {
public:
    explicit TVarBytesField(rtl::TComponent* AOwner);
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
protected:
    int GetDataSize() const override { return Size() + 2; }
};

// Values kept outside the record and read through the data set's blob stream.
class TBlobField : public TField {
public:
    explicit TBlobField(rtl::TComponent* AOwner);
    bool IsBlob() const override { return true; }
    bool IsNull() const override;
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    int BlobSize() const;
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    TFieldType BlobType() const { return DataType(); }
    void SetBlobType(TFieldType Value);
    void LoadFromStream(rtl::TStream* Stream);
    void SaveToStream(rtl::TStream* Stream) const;
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;

protected:
    rtl::Variant GetAsVariant() const override;
    void SetVarValue(const rtl::Variant& Value) override;
    void GetText(std::string& Text, bool DisplayText) const override;
    void CheckTypeSize(int Value) const override;

private:
    bool FModified = false;
};

class TMemoField : public TBlobField {
public:
    explicit TMemoField(rtl::TComponent* AOwner);
protected:
    void GetText(std::string& Text, bool DisplayText) const override;
};

class TGraphicField : public TBlobField {
public:
    explicit TGraphicField(rtl::TComponent* AOwner);
};

// A field whose value is a whole nested data set.
class TDataSetField : public TField {
public:
    explicit TDataSetField(rtl::TComponent* AOwner);
    ~TDataSetField() override;
    TDataSet* NestedDataSet() const { return FNestedDataSet; }

protected:
    void GetText(std::string& Text, bool DisplayText) const override;
    void CheckTypeSize(int) const override {}

private:
    friend class TDataSet;
    TDataSet* FNestedDataSet = nullptr;
};

// A named aggregate; lives in the data set's AggFields. The value is whatever
// its owner sets (nothing here evaluates the expression).
class TAggregateField : public TField {
public:
    explicit TAggregateField(rtl::TComponent* AOwner);
    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    const std::string& Expression() const { return FExpression; }
    void SetExpression(const std::string& Value) { FExpression = Value; }
    int GroupingLevel() const { return FGroupingLevel; }
    void SetGroupingLevel(int Value) { FGroupingLevel = Value; }
    const std::string& IndexName() const { return FIndexName; }
    void SetIndexName(const std::string& Value) { FIndexName = Value; }
    void SetAggregateValue(const rtl::Variant& Value) { FValue = Value; }
    std::string AsString() const override;
    bool IsNull() const override;

protected:
    rtl::Variant GetAsVariant() const override { return FValue; }
    void SetVarValue(const rtl::Variant&) override;

private:
    bool FActive = false;
    std::string FExpression, FIndexName;
    int FGroupingLevel = 0;
    rtl::Variant FValue;
};

// The class that holds values of a field type (nullptr for types without one).
std::unique_ptr<TField> CreateFieldOfType(TFieldType Type, rtl::TComponent* AOwner);
TField* NewFieldOfType(TFieldType Type, rtl::TComponent* AOwner);   // owned by AOwner when given

// The fields of a data set, in order. Does not own them.
class TFields {
public:
    explicit TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}
    int Count() const { return static_cast<int>(FList.size()); }
    TField* Fields(int Index) const;
    TField* operator[](int Index) const { return Fields(Index); }
    TField* FindField(const std::string& FieldName) const;   // letter case ignored
    TField* FieldByName(const std::string& FieldName) const; // raises "Field '%s' not found"
    TField* FieldByNumber(int FieldNo) const;
    int IndexOf(const TField* Field) const;
    void Add(TField* Field);
    void Remove(TField* Field);
    void Clear() { FList.clear(); }
    void SetFieldIndex(TField* Field, int Value);
    TDataSet* DataSet() const { return FDataSet; }
    std::vector<TField*>::const_iterator begin() const { return FList.begin(); }
    std::vector<TField*>::const_iterator end() const { return FList.end(); }

private:
    TDataSet* FDataSet;
    std::vector<TField*> FList;
};

} // namespace db
