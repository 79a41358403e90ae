// db/fields_extra.h — the fields of wide strings, GUIDs and variants.
#pragma once
#include "db/fields.h"

namespace db {

// Text of Size characters held as UTF-16 (Size + 1 wide characters, the last a NUL).
// The text a program reads and writes is ANSI (Windows-1252): a character that code
// page has no place for reads as '?'.
class TWideStringField : public TStringField {
public:
    explicit TWideStringField(rtl::TComponent* AOwner);
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;

protected:
    int GetDataSize() const override { return (Size() + 1) * 2; }
    rtl::Variant GetAsVariant() const override;
};

// A GUID as its 38 characters "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (Size 38).
// Setting any other non-empty text raises EDatabaseError; setting "" clears it.
class TGuidField : public TStringField {
public:
    static constexpr int GuidSize = 38;
    explicit TGuidField(rtl::TComponent* AOwner);
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;

protected:
    int GetDataSize() const override { return GuidSize; }
    rtl::Variant GetAsVariant() const override;
    void CheckTypeSize(int Value) const override;
};

// Any single value a Variant holds (not an array). The record keeps only a key: the
// value goes through the data set's blob stream, as a type word and its bytes.
class TVariantField : public TField {
public:
    explicit TVariantField(rtl::TComponent* AOwner);
    std::string AsString() const override { return rtl::VarToStr(GetAsVariant()); }
    void SetAsString(const std::string& Value) override { SetVarValue(rtl::Variant(Value)); }
    rtl::Integer AsInteger() const override;
    void SetAsInteger(rtl::Integer Value) override { SetVarValue(rtl::Variant(Value)); }
    rtl::Int64 AsLargeInt() const override;
    void SetAsLargeInt(rtl::Int64 Value) override { SetVarValue(rtl::Variant(Value)); }
    double AsFloat() const override;
    void SetAsFloat(double Value) override { SetVarValue(rtl::Variant(Value)); }
    bool AsBoolean() const override;
    void SetAsBoolean(bool Value) override { SetVarValue(rtl::Variant(Value)); }
    rtl::TDateTime AsDateTime() const override;
    void SetAsDateTime(rtl::TDateTime Value) override { SetVarValue(rtl::Variant::FromDateTime(Value)); }

    // The byte form of a value, and back; false for bytes that are no such form.
    static std::string Encode(const rtl::Variant& Value);
    static bool Decode(const std::string& Bytes, rtl::Variant& Value);

protected:
    rtl::Variant GetAsVariant() const override;
    void SetVarValue(const rtl::Variant& Value) override;
    void CheckTypeSize(int) const override {}

private:
    rtl::Variant Converted(const char* TypeName) const;
};

} // namespace db
