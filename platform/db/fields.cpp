// db/fields.cpp — the field family.
#include "db/fields.h"
#include "db/fields_extra.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "db/bcd.h"
#include "db/dataset.h"
#include "db/dbconsts.h"
#include "db/varsupport.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace db {

using namespace rtl;

namespace {

// The number in Text as Parse reads it; text that Parse refuses raises BadValue with the
// text and the field's name.
template <typename T, typename F>
T ParseOrRaise(const TField* Field, const std::string& Text, const char* BadValue, F Parse) {
    // Zero-initialised, so a T with no default constructor of its own still starts from a defined
    // value before Parse writes it.
    T Value{};
    // Parse reports failure by returning false rather than throwing, and the error raised names
    // both the rejected text and the field so the message points at the column.
    if (!Parse(Text, Value)) DatabaseError(Format(BadValue, {Text, Field->DisplayName()}));
    return Value;
}

// Adapter giving TryStrToFloat the exact (text, out-value) shape that ParseOrRaise calls Parse
// with.
bool ReadFloat(const std::string& Text, Extended& Value) { return TryStrToFloat(Text, Value); }

// A whole number as text, through the field's display or edit picture when it has one.
std::string WholeNumberText(const TNumericField* Field, Int64 Value, bool DisplayText) {
    // An empty picture falls back to plain IntToStr; otherwise the integer goes through
    // FormatFloat so both kinds of number share one picture syntax.
    const std::string& Fmt = DisplayText ? Field->DisplayFormat() : Field->EditFormat();
    return Fmt.empty() ? IntToStr(Value) : FormatFloat(Fmt, static_cast<Extended>(Value));
}

} // namespace

// ---------------------------------------------------------------------------
// TField
// ---------------------------------------------------------------------------

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

// Destroying() runs before the field leaves its lists. The field is taken out of both the data and
// aggregate lists, so the data set keeps no pointer to a freed field whichever list held it.
TField::~TField() {
    Destroying();
    if (FDataSet) {
        FDataSet->FFields.Remove(this);
        FDataSet->FAggFields.Remove(this);
        FDataSet = nullptr;
    }
}

// Clearing FLookupDataSet when that component goes away stops CalcLookupValue and Bind from using
// a freed lookup set.
void TField::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FLookupDataSet) FLookupDataSet = nullptr;
}

// Moves the free notification from the old lookup set to the new one, so Notification can clear
// the pointer if the new set is freed first; the same value is a no-op.
void TField::SetLookupDataSet(TDataSet* Value) {
    if (Value == FLookupDataSet) return;
    if (FLookupDataSet) RemoveFreeNotification(FLookupDataSet);
    FLookupDataSet = Value;
    if (Value) FreeNotification(Value);
}

void TField::CheckInactive() const {
    if (FDataSet) FDataSet->CheckInactive();
}

void TField::SetDataSet(TDataSet* Value) {
    // Assigning the same data set returns early, so it never trips the duplicate-name check
    // against itself.
    if (Value == FDataSet) return;
    // Aggregates come and go with an open data set; other fields only while it is closed.
    const bool Aggregate = FFieldKind == fkAggregate;
    // Non-aggregate fields may only leave or join closed data sets; CheckInactive raises before
    // any list is touched, so a refused move leaves the field where it was.
    if (FDataSet && !Aggregate) FDataSet->CheckInactive();
    if (Value) {
        if (!Aggregate) Value->CheckInactive();
        TFields& List = Aggregate ? Value->FAggFields : Value->FFields;
        // An unnamed field skips the check, so any number of nameless fields may share one list.
        if (!FFieldName.empty() && List.FindField(FFieldName))
            DatabaseError(Format(SDuplicateFieldName, {FFieldName}), Value);
    }
    // Removes the field from both lists, so it does not matter which list it was filed in under
    // its earlier kind.
    if (FDataSet) {
        FDataSet->FFields.Remove(this);
        FDataSet->FAggFields.Remove(this);
    }
    // The pointer is cleared between removal and the new Add, so with a null Value the field ends
    // up detached.
    FDataSet = nullptr;
    // The field is filed in the aggregate or data list by its kind at this moment; FDataSet is set
    // only after the Add succeeds.
    if (Value) {
        (Aggregate ? Value->FAggFields : Value->FFields).Add(this);
        FDataSet = Value;
    }
}

void TField::SetFieldName(const std::string& Value) {
    if (Value == FFieldName) return;
    // Aggregate fields may be renamed while the set is open; all other kinds need a closed data
    // set.
    if (FFieldKind != fkAggregate) CheckInactive();
    // Empty names are never checked for clashes.
    if (FDataSet && !Value.empty()) {
        const TFields& List = FFieldKind == fkAggregate ? FDataSet->FAggFields : FDataSet->FFields;
        TField* Other = List.FindField(Value);
        // FindField ignores case, so renaming "Name" to "NAME" finds this same field; the Other !=
        // this test lets that rename through.
        if (Other && Other != this) DatabaseError(Format(SDuplicateFieldName, {Value}), FDataSet);
    }
    FFieldName = Value;
}

void TField::SetFieldKind(TFieldKind Value) {
    if (Value == FFieldKind) return;
    // Changing the kind needs a closed data set because the kind decides which list SetDataSet
    // files the field in.
    CheckInactive();
    FFieldKind = Value;
}

void TField::SetSize(int Value) {
    // Both checks run before FSize changes, so a refused size leaves the old one in place.
    CheckInactive();
    CheckTypeSize(Value);
    FSize = Value;
}

void TField::CheckTypeSize(int Value) const {
    // The base class accepts only zero; sized descendants override this with their own limits.
    if (Value != 0) DatabaseError(SInvalidFieldSize);
}

// Index is the position in the data list only, so an aggregate field or a detached field reports
// -1.
int TField::Index() const { return FDataSet ? FDataSet->FFields.IndexOf(this) : -1; }

void TField::SetIndex(int Value) {
    // Detached fields ignore the call; SetFieldIndex clamps the requested position.
    if (FDataSet) FDataSet->FFields.SetFieldIndex(this, Value);
}

bool TField::CanModify() const {
    // Read-only or detached fields can never be modified, whatever the data set says.
    if (FReadOnly || !FDataSet) return false;
    // Only stored data and internally calculated fields are writable; lookup, calculated and
    // aggregate kinds always report false.
    if (FFieldKind != fkData && FFieldKind != fkInternalCalc) return false;
    return FDataSet->CanModify();
}

void TField::FocusControl() {
    // The field's address travels as the event's integer argument so listeners can find the
    // control bound to this field; nothing is sent while the set is closed.
    if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(this));
}

// The base field accepts every character; Ch is unused.
bool TField::IsValidChar(char Ch) const { (void)Ch; return true; }

bool TField::GetData(void* Buffer, bool NativeFormat) const {
    // Reading needs a data set; a detached field raises rather than reporting null.
    if (!FDataSet) DatabaseError(Format(SDataSetMissing, {DisplayName()}));
    if (FValidating) {
        // OnValidate reads the value being written.
        if (FValueBuffer && Buffer) {
            // Native callers get the raw bytes copied as they are; others get them converted by
            // the data set into the display layout.
            if (NativeFormat)
                std::memcpy(Buffer, FValueBuffer, static_cast<std::size_t>(DataSize()));
            else
                FDataSet->DataConvert(const_cast<TField*>(this), FValueBuffer, Buffer, false);
        }
        // A null FValueBuffer means the value being written is null, so during OnValidate IsNull
        // reflects the incoming value, not the stored one.
        return FValueBuffer != nullptr;
    }
    // Outside validation the data set supplies the bytes and reports whether the record holds a
    // value for this field.
    return FDataSet->GetFieldData(const_cast<TField*>(this), Buffer, NativeFormat);
}

void TField::SetData(const void* Buffer, bool NativeFormat) {
    if (!FDataSet) DatabaseError(Format(SDataSetMissing, {DisplayName()}));
    const TDataSetState State = FDataSet->State();
    // ReadOnly is for the controls and the descendants' SetFieldData to honour, as in the class library.
    if (State == dsEdit || State == dsInsert) {
        // Validation runs only while editing or inserting, and only when a handler is assigned.
        if (OnValidate) {
            // Native bytes for OnValidate to read back.
            std::vector<char> Native;
            // A null Buffer, meaning a write of null, passes to Validate as null, so OnValidate
            // sees IsNull true.
            const void* P = Buffer;
            // Non-native input is converted to the stored layout first, because GetData during
            // validation copies FValueBuffer as native bytes.
            if (Buffer && !NativeFormat) {
                // The max with 1 keeps the vector non-empty, so data() is a usable pointer even
                // for a zero DataSize.
                Native.resize(static_cast<std::size_t>(std::max(DataSize(), 1)));
                FDataSet->DataConvert(this, Buffer, Native.data(), true);
                P = Native.data();
            }
            // Validate may throw; if it does, SetFieldData is never reached and the record keeps
            // its old value.
            Validate(P);
        }
    }
    // The Buffer as given, not the converted copy, goes to the data set, with the caller's
    // NativeFormat flag.
    FDataSet->SetFieldData(this, Buffer, NativeFormat);
}

void TField::Validate(const void* Buffer) {
    // Without a handler no buffer is published, so GetData keeps reading from the data set.
    if (!OnValidate) return;
    // FValueBuffer points at the caller's bytes for the length of the handler only; both members
    // are reset on both the normal and the throwing path so later reads go back to the data set.
    FValueBuffer = Buffer;
    FValidating = true;
    try {
        OnValidate(this);
    } catch (...) {
        FValidating = false;
        FValueBuffer = nullptr;
        throw;
    }
    FValidating = false;
    FValueBuffer = nullptr;
}

void TField::Change() {
    // Called with no handler, this does nothing.
    if (OnChange) OnChange(this);
}

// A null buffer asks only whether a value is present; in validation mode that is whether the
// incoming value is non-null.
bool TField::IsNull() const { return !GetData(nullptr); }

void TField::AccessError(const std::string& TypeName) const {
    DatabaseError(Format(SFieldAccessError, {DisplayName(), TypeName}));
}

void TField::RangeError(const std::string& Value, const std::string& Min, const std::string& Max) const {
    DatabaseError(Format(SFieldRangeError, {Value, DisplayName(), Min, Max}));
}

// The base text is just the type name in parentheses; typed fields override it.
std::string TField::AsString() const { return "(" + std::string(FieldTypeName(FDataType)) + ")"; }
void TField::SetAsString(const std::string&) { AccessError("String"); }
Integer TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(Integer) { AccessError("Integer"); }
Int64 TField::AsLargeInt() const { AccessError("LargeInt"); }
void TField::SetAsLargeInt(Int64) { AccessError("LargeInt"); }
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
// Currency in the base class goes through AsFloat, so a field with no float access raises the
// Float access error here.
Currency TField::AsCurrency() const { return FloatToCurr(AsFloat()); }
// Writing a Currency likewise becomes SetAsFloat, which the base class refuses.
void TField::SetAsCurrency(Currency Value) { SetAsFloat(Value.ToDouble()); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }

Variant TField::GetAsVariant() const { AccessError("Variant"); }
void TField::SetVarValue(const Variant&) { AccessError("Variant"); }

// Public entry points to the virtual GetAsVariant and SetVarValue; a null variant is turned into
// Clear here, so SetVarValue never has to handle null.
Variant TField::AsVariant() const { return GetAsVariant(); }

void TField::SetAsVariant(const Variant& Value) {
    if (VIsNull(Value))
        Clear();
    else
        SetVarValue(Value);
}

void TField::GetText(std::string& Text, bool DisplayText) const {
    (void)DisplayText;
    // A null value shows as empty text; DisplayText makes no difference at this level.
    Text = IsNull() ? std::string() : AsString();
}

// An OnGetText handler replaces GetText entirely; the true flag tells it the text is for display.
std::string TField::DisplayText() const {
    std::string S;
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), S, true);
    else
        GetText(S, true);
    return S;
}

// The same path as DisplayText, but with the false flag, so the handler and GetText produce edit
// text.
std::string TField::Text() const {
    std::string S;
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), S, false);
    else
        GetText(S, false);
    return S;
}

// An OnSetText handler takes over the parse; otherwise SetTextValue does it.
void TField::SetText(const std::string& Value) {
    if (OnSetText)
        OnSetText(this, Value);
    else
        SetTextValue(Value);
}

Variant TField::GetStateValue(TDataSetState State) const {
    // Reading another version of the record needs a data set to switch state.
    if (!FDataSet) DatabaseError(Format(SDataSetMissing, {DisplayName()}));
    // The temporary state clears Modified; reading a value leaves the edit as it was.
    const bool WasModified = FDataSet->FModified;
    // SetTempState returns the previous state, which is restored on both the normal and the
    // throwing path, together with the saved Modified flag, so a read never looks like an edit.
    TDataSetState Save = FDataSet->SetTempState(State);
    Variant Result;
    try {
        Result = AsVariant();
    } catch (...) {
        FDataSet->RestoreState(Save);
        FDataSet->FModified = WasModified;
        throw;
    }
    FDataSet->RestoreState(Save);
    FDataSet->FModified = WasModified;
    return Result;
}

// Old, new and current values differ only in the temporary state used to read them.
Variant TField::OldValue() const { return GetStateValue(dsOldValue); }
Variant TField::NewValue() const { return GetStateValue(dsNewValue); }
Variant TField::CurValue() const { return GetStateValue(dsCurValue); }

void TField::SetNewValue(const Variant& Value) {
    if (!FDataSet) DatabaseError(Format(SDataSetMissing, {DisplayName()}));
    // Modified survives the temporary state, and a value written there counts as a change.
    const bool WasModified = FDataSet->FModified;
    TDataSetState Save = FDataSet->SetTempState(dsNewValue);
    try {
        SetAsVariant(Value);
    } catch (...) {
        FDataSet->RestoreState(Save);
        FDataSet->FModified = WasModified;
        throw;
    }
    // Changed is read before RestoreState, which would otherwise lose whether this write marked
    // the record.
    const bool Changed = FDataSet->FModified;
    FDataSet->RestoreState(Save);
    // Example: an unmodified record given a new value ends with Modified true from Changed; a
    // record already modified stays modified even when the write changes nothing.
    FDataSet->FModified = WasModified || Changed;
}

void TField::Assign(TPersistent* Source) {
    // A null source clears the field rather than raising.
    if (!Source) {
        Clear();
        return;
    }
    if (auto* F = dynamic_cast<TField*>(Source)) {
        // Field-to-field copies pass through a variant, so a string field can take an integer
        // field's value and null stays null.
        SetAsVariant(F->AsVariant());
        return;
    }
    TComponent::Assign(Source);
}

void TField::Bind(bool Binding) {
    // Only lookup fields are checked, and only when binding; unbinding never raises.
    if (FFieldKind == fkLookup && Binding) {
        // All four parts are required: the lookup set, its key fields, its result field and this
        // set's key fields.
        if (!FLookupDataSet || FLookupKeyFields.empty() || FLookupResultField.empty() || FKeyFields.empty())
            DatabaseError(Format(SLookupInfoError, {DisplayName()}), FDataSet);
        // A field may not look itself up in its own data set.
        if (FLookupDataSet == FDataSet) DatabaseError(SCircularDataLink, FDataSet);
    }
}

void TField::CalcLookupValue() {
    // With no active lookup set or no owning set the field becomes null instead of raising.
    if (!FLookupDataSet || !FLookupDataSet->Active() || !FDataSet) {
        SetAsVariant(VNull());
        return;
    }
    // The key values are read from the current record of this data set and matched against the
    // lookup set's key fields; a miss is whatever Lookup returns.
    Variant Key = FDataSet->FieldValues(FKeyFields);
    SetAsVariant(FLookupDataSet->Lookup(FLookupKeyFields, Key, FLookupResultField));
}

// ---------------------------------------------------------------------------
// TStringField
// ---------------------------------------------------------------------------

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
    // A new string field defaults to 20 characters; TField::SetSize is named directly so the
    // base's inactive check and this class's size check both run.
    SetDataType(ftString);
    TField::SetSize(20);
}

void TStringField::CheckTypeSize(int Value) const {
    // Zero is allowed here; only negative sizes are refused.
    if (Value < 0) DatabaseError(SInvalidFieldSize);
}

bool TStringField::GetValue(std::string& Value) const {
    // One byte beyond Size, all zeros, so the text always ends in a terminator even when the
    // stored value fills every character.
    std::vector<char> Buffer(static_cast<std::size_t>(Size()) + 1, '\0');
    bool Result = GetData(Buffer.data());
    // strnlen stops at the first zero byte, so the value ends there; the buffer length caps it if
    // none is found.
    Value.assign(Buffer.data(), strnlen(Buffer.data(), Buffer.size()));
    // Fixed-width columns arrive padded; trimming turns "AB  " into "AB".
    if (FFixedChar) Value = TrimRight(Value);
    return Result;
}

std::string TStringField::AsString() const {
    std::string S;
    // A null value reads as empty text.
    if (!GetValue(S)) S.clear();
    return S;
}

void TStringField::SetAsString(const std::string& Value) {
    // Zero-filled so the stored text ends at the value's length and the remaining bytes stay zero.
    std::vector<char> Buffer(static_cast<std::size_t>(Size()) + 1, '\0');
    // Values longer than Size are cut: with Size 20, a 25-character string keeps its first 20
    // characters.
    std::size_t N = std::min(Value.size(), static_cast<std::size_t>(Size()));
    std::memcpy(Buffer.data(), Value.data(), N);
    SetData(Buffer.data());
}

Variant TStringField::GetAsVariant() const {
    std::string S;
    // Null stays null in the variant rather than becoming an empty string.
    return GetValue(S) ? VStr(S) : VNull();
}
void TStringField::SetVarValue(const Variant& Value) { SetAsString(VToStr(Value)); }

Integer TStringField::AsInteger() const {
    // The number conversions parse or format the stored text; text that does not parse raises the
    // invalid-value error with the field's name.
    return ParseOrRaise<Integer>(this, AsString(), SInvalidIntegerValue, TryStrToInt);
}
void TStringField::SetAsInteger(Integer Value) { SetAsString(IntToStr(Value)); }
Int64 TStringField::AsLargeInt() const {
    return ParseOrRaise<Int64>(this, AsString(), SInvalidIntegerValue, TryStrToInt64);
}
void TStringField::SetAsLargeInt(Int64 Value) { SetAsString(IntToStr(Value)); }
double TStringField::AsFloat() const {
    return static_cast<double>(ParseOrRaise<Extended>(this, AsString(), SInvalidFloatValue, ReadFloat));
}
void TStringField::SetAsFloat(double Value) { SetAsString(FloatToStr(Value)); }
Currency TStringField::AsCurrency() const {
    return ParseOrRaise<Currency>(this, AsString(), SInvalidFloatValue, TryStrToCurr);
}
void TStringField::SetAsCurrency(Currency Value) { SetAsString(CurrToStr(Value)); }
// Only the first character decides: "Yes", "true" and "T" read true; "No" and "false" read false.
bool TStringField::AsBoolean() const {
    std::string S = AsString();
    // Empty text, including a null value, reads false without error.
    if (S.empty()) return false;
    switch (S[0]) {
    case 'Y': case 'y': case 'T': case 't': return true;
    case 'N': case 'n': case 'F': case 'f': return false;
    default: DatabaseError(Format(SInvalidBoolValue, {S, DisplayName()}));
    }
}
// Booleans are stored as the single letters T and F.
void TStringField::SetAsBoolean(bool Value) { SetAsString(Value ? "T" : "F"); }
TDateTime TStringField::AsDateTime() const { return StrToDateTime(AsString()); }
void TStringField::SetAsDateTime(TDateTime Value) { SetAsString(DateTimeToStr(Value)); }

// ---------------------------------------------------------------------------
// Integer fields
// ---------------------------------------------------------------------------

TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftInteger); }

// Buf holds four bytes, the widest integer this class reads; a null value leaves Value untouched.
bool TIntegerField::GetValue(Integer& Value) const {
    const int N = DataSize();
    char Buf[4] = {};
    if (!GetData(Buf)) return false;
    // SmallInt widens with its sign and Word without, so the same two bytes 0xFFFF read as -1 and
    // 65535 respectively.
    if (DataType() == ftSmallint) {
        SmallInt V;
        std::memcpy(&V, Buf, 2);
        Value = V;
    } else if (DataType() == ftWord) {
        Word V;
        std::memcpy(&V, Buf, 2);
        Value = V;
    } else {
        std::memcpy(&Value, Buf, static_cast<std::size_t>(N));
    }
    return true;
}

Integer TIntegerField::AsInteger() const {
    Integer V = 0;
    // A null value reads as 0.
    return GetValue(V) ? V : 0;
}

void TIntegerField::CheckRange(Int64 Value) const {
    // The type's own range is the starting bound.
    Int64 Min = FMinRange, Max = FMaxRange;
    // MinValue and MaxValue both zero means no user limit; otherwise the user limits narrow the
    // type range. Example: a smallint field with MinValue 0 and MaxValue 100000 accepts 0..32767.
    if (FMinValue != 0 || FMaxValue != 0) {
        Min = std::max<Int64>(Min, FMinValue);
        Max = std::min<Int64>(Max, FMaxValue);
    }
    // An out-of-range value raises with the effective limits before anything is written.
    if (Value < Min || Value > Max) RangeError(IntToStr(Value), IntToStr(Min), IntToStr(Max));
}

// Every integer write funnels into SetAsLargeInt so the range check has one place to run.
void TIntegerField::SetAsInteger(Integer Value) { SetAsLargeInt(Value); }

void TIntegerField::SetAsLargeInt(Int64 Value) {
    // The check runs first, so the narrowing casts below never see a value outside the field's
    // range.
    CheckRange(Value);
    char Buf[4] = {};
    if (DataType() == ftSmallint) {
        SmallInt V = static_cast<SmallInt>(Value);
        std::memcpy(Buf, &V, 2);
    } else if (DataType() == ftWord) {
        Word V = static_cast<Word>(Value);
        std::memcpy(Buf, &V, 2);
    } else {
        Integer V = static_cast<Integer>(Value);
        std::memcpy(Buf, &V, 4);
    }
    // Buf is zero-filled, so a two-byte type leaves its upper two bytes zero.
    SetData(Buf);
}

void TIntegerField::SetAsFloat(double Value) {
    // The ±9.2e18 gate keeps Round inside Int64, and NaN or infinity fail isfinite; CheckRange
    // then applies the field's own narrower range.
    if (!std::isfinite(Value) || Value < -9.2e18 || Value > 9.2e18)
        RangeError(FloatToStr(Value), IntToStr(FMinRange), IntToStr(FMaxRange));
    // Example: 3.7 on an integer field reaches SetAsLargeInt as Round(3.7).
    SetAsLargeInt(Round(Value));
}

void TIntegerField::SetAsCurrency(Currency Value) { SetAsFloat(Value.ToDouble()); }

std::string TIntegerField::AsString() const {
    Integer V;
    // A null value gives empty text rather than "0".
    return GetValue(V) ? IntToStr(V) : std::string();
}

void TIntegerField::SetAsString(const std::string& Value) {
    // Empty text clears the field; anything else must parse as a whole number and then passes the
    // range check.
    if (Value.empty()) Clear();
    else SetAsLargeInt(ParseOrRaise<Int64>(this, Value, SInvalidIntegerValue, TryStrToInt64));
}

Variant TIntegerField::GetAsVariant() const {
    Integer V;
    return GetValue(V) ? VInt(V) : VNull();
}

void TIntegerField::SetVarValue(const Variant& Value) { SetAsLargeInt(VToInt64(Value)); }

void TIntegerField::GetText(std::string& Text, bool DisplayText) const {
    Integer V;
    // The edit or display picture, when set, shapes the number; a null value gives empty text.
    Text = GetValue(V) ? WholeNumberText(this, V, DisplayText) : std::string();
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
    SetDataType(ftSmallint);
    // A smallint field is limited to the signed 16-bit range.
    FMinRange = -32768;
    FMaxRange = 32767;
}

TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) {
    SetDataType(ftWord);
    // A word field is limited to the unsigned 16-bit range.
    FMinRange = 0;
    FMaxRange = 65535;
}

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftAutoInc); }

TLargeintField::TLargeintField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftLargeint); }

// Int64 values are copied whole as eight bytes.
bool TLargeintField::GetValue(Int64& Value) const {
    char Buf[8] = {};
    if (!GetData(Buf)) return false;
    std::memcpy(&Value, Buf, 8);
    return true;
}
Int64 TLargeintField::AsLargeInt() const {
    Int64 V = 0;
    return GetValue(V) ? V : 0;
}
Integer TLargeintField::AsInteger() const {
    Int64 V = AsLargeInt();
    // Narrowing to Integer raises rather than wrap: 3000000000 is refused with the 32-bit limits.
    if (V < INT32_MIN || V > INT32_MAX) RangeError(IntToStr(V), IntToStr(INT32_MIN), IntToStr(INT32_MAX));
    return static_cast<Integer>(V);
}
// The Int64 is written as it stands; this class keeps no range of its own.
void TLargeintField::SetAsLargeInt(Int64 Value) { SetData(&Value); }
void TLargeintField::SetAsFloat(double Value) {
    // Values past about 9.2e18, NaN and infinities raise before rounding.
    if (!std::isfinite(Value) || Value < -9.2e18 || Value > 9.2e18)
        RangeError(FloatToStr(Value), IntToStr(INT64_MIN), IntToStr(INT64_MAX));
    SetAsLargeInt(Round(Value));
}
std::string TLargeintField::AsString() const {
    Int64 V;
    return GetValue(V) ? IntToStr(V) : std::string();
}
void TLargeintField::SetAsString(const std::string& Value) {
    if (Value.empty()) Clear();
    else SetAsLargeInt(ParseOrRaise<Int64>(this, Value, SInvalidIntegerValue, TryStrToInt64));
}
Variant TLargeintField::GetAsVariant() const {
    Int64 V;
    return GetValue(V) ? VInt64(V) : VNull();
}
void TLargeintField::SetVarValue(const Variant& Value) { SetAsLargeInt(VToInt64(Value)); }
void TLargeintField::GetText(std::string& Text, bool DisplayText) const {
    Int64 V;
    Text = GetValue(V) ? WholeNumberText(this, V, DisplayText) : std::string();
}

// ---------------------------------------------------------------------------
// Float fields
// ---------------------------------------------------------------------------

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftFloat); }

double TFloatField::AsFloat() const {
    double V = 0;
    // A null value reads as 0.0.
    return GetData(&V) ? V : 0.0;
}

void TFloatField::SetAsFloat(double Value) {
    // As with integers, limits of zero and zero mean unbounded; otherwise the value must lie
    // within MinValue..MaxValue inclusive.
    if (FMinValue != 0 || FMaxValue != 0) {
        if (Value < FMinValue || Value > FMaxValue)
            RangeError(FloatToStr(Value), FloatToStr(FMinValue), FloatToStr(FMaxValue));
    }
    SetData(&Value);
}

Integer TFloatField::AsInteger() const {
    double V = AsFloat();
    // The half-unit margins let values round into range: 2147483647.4 passes, while 2147483647.5
    // would round past the maximum and is refused. NaN fails every comparison and so raises.
    if (!(V >= INT32_MIN - 0.5 && V < INT32_MAX + 0.5))
        RangeError(FloatToStr(V), IntToStr(INT32_MIN), IntToStr(INT32_MAX));
    return static_cast<Integer>(Round(V));
}

Int64 TFloatField::AsLargeInt() const {
    // The bounds test rejects NaN and anything that Round could not bring inside Int64.
    double V = AsFloat();
    // 2^63 bounds what an Int64 holds; NaN fails both tests.
    if (!(V >= -9.2233720368547758e18 && V < 9.2233720368547758e18))
        RangeError(FloatToStr(V), IntToStr(INT64_MIN), IntToStr(INT64_MAX));
    return Round(V);
}
Currency TFloatField::AsCurrency() const { return FloatToCurr(AsFloat()); }

std::string TFloatField::AsString() const {
    double V;
    // Plain FloatToStr, unaffected by the display or edit picture.
    return GetData(&V) ? FloatToStr(V) : std::string();
}

void TFloatField::SetAsString(const std::string& Value) {
    // Empty text clears; anything else parses as an Extended, then narrows to double and passes
    // the MinValue/MaxValue check.
    if (Value.empty()) Clear();
    else SetAsFloat(static_cast<double>(ParseOrRaise<Extended>(this, Value, SInvalidFloatValue, ReadFloat)));
}

Variant TFloatField::GetAsVariant() const {
    double V;
    return GetData(&V) ? VFloat(V) : VNull();
}
void TFloatField::SetVarValue(const Variant& Value) { SetAsFloat(VToFloat(Value)); }

void TFloatField::GetText(std::string& Text, bool DisplayText) const {
    double V;
    if (!GetData(&V)) {
        Text.clear();
        return;
    }
    const std::string& Fmt = DisplayText ? DisplayFormat() : EditFormat();
    // A picture wins over everything; without one, display text uses the currency style when
    // FCurrency is set, and edit text always uses the general style at FPrecision.
    if (!Fmt.empty())
        Text = FormatFloat(Fmt, V);
    else if (DisplayText && FCurrency)
        Text = FloatToStrF(V, ffCurrency, FPrecision, FormatSettings.CurrencyDecimals);
    else
        Text = FloatToStrF(V, ffGeneral, FPrecision, 0);
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
    SetDataType(ftCurrency);
    // FCurrency makes GetText use the currency style for display text when no display picture is
    // set.
    FCurrency = true;
}

// ---------------------------------------------------------------------------
// TBooleanField
// ---------------------------------------------------------------------------

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftBoolean);
    // Starts with the default true and false texts.
    SetDisplayValues(std::string());
}

void TBooleanField::SetDisplayValues(const std::string& Value) {
    FDisplayValues = Value;
    // An empty setting restores the default true and false texts.
    if (Value.empty()) {
        FTextValues[1] = STextTrue;
        FTextValues[0] = STextFalse;
        return;
    }
    // "Yes;No" gives "Yes" for true and "No" for false; everything after the first ';' is the
    // false text.
    std::size_t P = Value.find(';');
    // With no ';' the whole value is the true text and the false text becomes empty.
    if (P == std::string::npos) {
        FTextValues[1] = Value;
        FTextValues[0].clear();
    } else {
        FTextValues[1] = Value.substr(0, P);
        FTextValues[0] = Value.substr(P + 1);
    }
}

bool TBooleanField::AsBoolean() const {
    SmallInt V = 0;
    // Any nonzero stored value is true; null reads as false.
    return GetData(&V) && V != 0;
}

void TBooleanField::SetAsBoolean(bool Value) {
    // True is stored as -1 and false as 0.
    SmallInt V = Value ? -1 : 0;
    SetData(&V);
}

std::string TBooleanField::AsString() const {
    SmallInt V;
    if (!GetData(&V)) return std::string();
    // The stored value picks the true or false display text; null gave empty text above.
    return FTextValues[V != 0 ? 1 : 0];
}

void TBooleanField::SetAsString(const std::string& Value) {
    if (Value.empty()) {
        Clear();
        return;
    }
    // A leading part of either display value is enough, letter case ignored.
    auto Matches = [&](const std::string& Text) {
        // An empty display value never matches, so with no false text set, no string can set the
        // field false.
        return !Text.empty() && Value.size() <= Text.size() && AnsiSameText(Value, Text.substr(0, Value.size()));
    };
    // The false text is tried first, so text that begins both display values sets false.
    if (Matches(FTextValues[0]))
        SetAsBoolean(false);
    else if (Matches(FTextValues[1]))
        SetAsBoolean(true);
    else
        DatabaseError(Format(SInvalidBoolValue, {Value, DisplayName()}));
}

Variant TBooleanField::GetAsVariant() const {
    SmallInt V;
    return GetData(&V) ? VBool(V != 0) : VNull();
}
void TBooleanField::SetVarValue(const Variant& Value) { SetAsBoolean(VToBool(Value)); }

void TBooleanField::GetText(std::string& Text, bool DisplayText) const {
    (void)DisplayText;
    // Edit and display text are both the configured true or false text.
    Text = AsString();
}

// ---------------------------------------------------------------------------
// TBCDField
// ---------------------------------------------------------------------------

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftBCD);
    // Size is the scale here, the count of decimal places, with 4 as the default.
    TField::SetSize(4);
}

void TBCDField::CheckTypeSize(int Value) const {
    // Any scale a TBcd can carry (a server's numeric goes up to 38).
    if (Value < 0 || Value > MaxBcdPlaces) DatabaseError(SInvalidFieldSize);
}

// The native read gives the full BCD value, not its Currency form.
bool TBCDField::GetBcd(TBcd& Value) const { return GetData(&Value, true); }

void TBCDField::DigitsRangeError(const std::string& Value) const {
    // The limit has Precision minus Size whole digits, or MaxBcdDigits minus Size when Precision
    // is 0.
    const int Whole = (FPrecision > 0 ? FPrecision : MaxBcdDigits) - Size();
    // Example: precision 10 and scale 2 give the limit 99999999.99, reported as -99999999.99 to
    // 99999999.99.
    const std::string Limit = std::string(static_cast<std::size_t>(std::max(Whole, 0)), '9') +
                              (Size() > 0 ? "." + std::string(static_cast<std::size_t>(Size()), '9') : "");
    RangeError(Value, "-" + Limit, Limit);
}

void TBCDField::SetBcd(const TBcd& Value) {
    // The value is first rounded to the field's scale, so both checks see the stored value.
    const TBcd Rounded = BcdRound(Value, Size());
    // With a precision set, the integer digits left after rounding may not exceed precision minus
    // scale.
    if (FPrecision > 0 && BcdIntegerDigits(Rounded) > FPrecision - Size()) DigitsRangeError(BcdToStr(Rounded));
    // MinValue and MaxValue are Currency; raw values of zero for both mean no user limit.
    if (FMinValue.Value != 0 || FMaxValue.Value != 0) {
        if (BcdCompare(Rounded, CurrToBcd(FMinValue)) < 0 || BcdCompare(Rounded, CurrToBcd(FMaxValue)) > 0)
            RangeError(BcdToStr(Rounded), CurrToStr(FMinValue), CurrToStr(FMaxValue));
    }
    // The rounded BCD is written natively.
    SetData(&Rounded, true);
}

bool TBCDField::GetValue(rtl::Currency& Value) const {
    Int64 Raw = 0;
    // Non-native reads give the Currency raw Int64, which FromRaw turns back into a Currency.
    if (!GetData(&Raw, false)) return false;
    Value = rtl::Currency::FromRaw(Raw);
    return true;
}

// Each accessor reads the exact value and gives what its type holds of it: a
// double the nearest one, an integer the whole part, a Currency four decimals;
// a value past the type's range is a range error, never a silent cut.

Currency TBCDField::AsCurrency() const {
    TBcd B;
    // Null reads as a zero Currency.
    if (!GetBcd(B)) return rtl::Currency();
    rtl::Currency V;
    // A BCD beyond the Currency range raises with the Currency limits instead of cutting the
    // value.
    if (!TryBcdToCurr(B, V))
        RangeError(BcdToStr(B), CurrToStr(rtl::Currency::FromRaw(INT64_MIN)), CurrToStr(rtl::Currency::FromRaw(INT64_MAX)));
    return V;
}

void TBCDField::SetAsCurrency(rtl::Currency Value) { SetBcd(CurrToBcd(Value)); }

Int64 TBCDField::AsLargeInt() const {
    TBcd B;
    if (!GetBcd(B)) return 0;
    Int64 V = 0;
    if (!TryBcdToInt64(B, V)) RangeError(BcdToStr(B), IntToStr(INT64_MIN), IntToStr(INT64_MAX));
    return V;
}

void TBCDField::SetAsLargeInt(Int64 Value) { SetBcd(Int64ToBcd(Value)); }

Integer TBCDField::AsInteger() const {
    TBcd B;
    if (!GetBcd(B)) return 0;
    Int64 V = 0;
    // Values that are not whole Int64s, or are outside the 32-bit range, raise.
    if (!TryBcdToInt64(B, V) || V < INT32_MIN || V > INT32_MAX)
        RangeError(BcdToStr(B), IntToStr(INT32_MIN), IntToStr(INT32_MAX));
    return static_cast<Integer>(V);
}

double TBCDField::AsFloat() const {
    TBcd B;
    // Null reads as 0.0.
    return GetBcd(B) ? BcdToDouble(B) : 0.0;
}

void TBCDField::SetAsFloat(double Value) {
    TBcd B;
    // A double that cannot be carried at this scale raises with the field's digit limits before
    // SetBcd runs its own checks.
    if (!TryDoubleToBcd(Value, Size(), B)) DigitsRangeError(FloatToStr(Value));
    SetBcd(B);
}

namespace {

// The exact text of B with the decimal separator of the format settings.
std::string LocalBcdText(const TBcd& B) {
    std::string Text = BcdToStr(B);
    // Only '.' is swapped, so the exact digits of the BCD pass through unchanged in the local
    // notation.
    for (char& C : Text)
        if (C == '.') C = FormatSettings.DecimalSeparator;
    return Text;
}

} // namespace

std::string TBCDField::AsString() const {
    TBcd B;
    // Exact BCD text with the local separator; null gives empty text.
    return GetBcd(B) ? LocalBcdText(B) : std::string();
}

void TBCDField::SetAsString(const std::string& Value) {
    if (Value.empty()) {
        Clear();
        return;
    }
    // StrToBcd signals bad text with EConvertError; the lambda turns that into false so
    // ParseOrRaise raises the field's own invalid-value message.
    SetBcd(ParseOrRaise<TBcd>(this, Value, SInvalidFloatValue, [](const std::string& Text, TBcd& B) {
        try {
            B = StrToBcd(Text);
            return true;
        } catch (const EConvertError&) {
            return false;
        }
    }));
}

Variant TBCDField::GetAsVariant() const {
    TBcd B;
    if (!GetBcd(B)) return VNull();
    // A Currency holds four decimals exactly; a value with more, or beyond its range, goes as its text.
    rtl::Currency C;
    // The text comparison catches values that a Currency would round; those, and values too large
    // for it, travel as their exact text.
    if (TryBcdToCurr(B, C) && BcdToStr(CurrToBcd(C)) == BcdToStr(B)) return VCurr(C);
    return VStr(BcdToStr(B));
}

void TBCDField::SetVarValue(const Variant& Value) {
    // By the variant's own type, so that no value passes through four decimals on its way.
    switch (Value.VType()) {
    case varString: case varOleStr:
        SetAsString(Value.AsString());
        break;
    case varSingle: case varDouble:
        SetAsFloat(Value.AsDouble());
        break;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
        SetAsLargeInt(Value.AsInt64());
        break;
    default:
        SetAsCurrency(VToCurr(Value));
        break;
    }
}

void TBCDField::GetText(std::string& Text, bool DisplayText) const {
    TBcd B;
    if (!GetBcd(B)) {
        Text.clear();
        return;
    }
    rtl::Currency V;
    // Fits records whether a Currency carries the value, because the picture and currency paths
    // both need one.
    const bool Fits = TryBcdToCurr(B, V);
    const std::string& Fmt = DisplayText ? DisplayFormat() : EditFormat();
    // With a picture, a value too large for a Currency goes through the long double parsed from
    // its BCD text; the currency style is used only for display text that fits, and all other
    // cases show the exact local text.
    if (!Fmt.empty())
        Text = FormatFloat(Fmt, Fits ? V.ToExtended() : static_cast<Extended>(std::strtold(BcdToStr(B).c_str(), nullptr)));
    else if (DisplayText && FCurrency && Fits)
        Text = CurrToStrF(V, ffCurrency, FormatSettings.CurrencyDecimals);
    else
        Text = LocalBcdText(B);
}

// ---------------------------------------------------------------------------
// Date and time fields
// ---------------------------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }

TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftTime); }

bool TDateTimeField::GetValue(TDateTime& Value) const { return GetData(&Value); }

TDateTime TDateTimeField::AsDateTime() const {
    // Null reads as 0.
    TDateTime V = 0;
    return GetValue(V) ? V : 0.0;
}

void TDateTimeField::SetAsDateTime(TDateTime Value) {
    // A date keeps only its day, a time only its time of day.
    if (DataType() == ftDate) Value = static_cast<double>(Trunc(Value));
    else if (DataType() == ftTime) Value = std::fabs(static_cast<double>(Frac(Value)));
    // Each field type stores the TDateTime double as its native layout.
    SetData(&Value);
}

std::string TDateTimeField::AsString() const {
    std::string S;
    // AsString is the edit text, so the display format never shapes it.
    GetText(S, false);
    return S;
}

void TDateTimeField::SetAsString(const std::string& Value) {
    // Empty text clears; otherwise each type parses with its matching routine and SetAsDateTime
    // then trims the value.
    if (Value.empty()) {
        Clear();
        return;
    }
    TDateTime V;
    switch (DataType()) {
    case ftDate: V = StrToDate(Value); break;
    case ftTime: V = StrToTime(Value); break;
    default: V = StrToDateTime(Value); break;
    }
    SetAsDateTime(V);
}

Variant TDateTimeField::GetAsVariant() const {
    TDateTime V;
    return GetValue(V) ? VDate(V) : VNull();
}
void TDateTimeField::SetVarValue(const Variant& Value) { SetAsDateTime(VToDate(Value)); }

void TDateTimeField::GetText(std::string& Text, bool DisplayText) const {
    TDateTime V;
    if (!GetValue(V)) {
        Text.clear();
        return;
    }
    // FDisplayFormat applies to display text only; edit text always uses the standard routine for
    // the type.
    if (DisplayText && !FDisplayFormat.empty()) {
        Text = FormatDateTime(FDisplayFormat, V);
        return;
    }
    switch (DataType()) {
    case ftDate: Text = DateToStr(V); break;
    case ftTime: Text = TimeToStr(V); break;
    default: Text = DateTimeToStr(V); break;
    }
}

// ---------------------------------------------------------------------------
// Binary fields
// ---------------------------------------------------------------------------

void TBinaryField::CheckTypeSize(int Value) const {
    // Binary fields need a size of 1 to 65535 bytes.
    if (Value < 1 || Value > 65535) DatabaseError(SInvalidFieldSize);
}

std::string TBinaryField::AsString() const {
    // The max with 1 keeps the buffer non-empty for the read.
    std::vector<char> Buf(static_cast<std::size_t>(std::max(DataSize(), 1)), '\0');
    if (!GetData(Buf.data())) return std::string();
    // All DataSize bytes are returned, zeros included, since binary data has no terminator.
    return std::string(Buf.data(), static_cast<std::size_t>(DataSize()));
}

void TBinaryField::SetAsString(const std::string& Value) {
    std::vector<char> Buf(static_cast<std::size_t>(std::max(DataSize(), 1)), '\0');
    // Shorter input is padded with zeros and longer input is cut to the buffer size.
    std::memcpy(Buf.data(), Value.data(), std::min(Value.size(), Buf.size()));
    SetData(Buf.data());
}

// Binary data travels in a variant as a byte string.
Variant TBinaryField::GetAsVariant() const { return IsNull() ? VNull() : VStr(AsString()); }
void TBinaryField::SetVarValue(const Variant& Value) { SetAsString(VToStr(Value)); }

void TBinaryField::GetText(std::string& Text, bool DisplayText) const {
    (void)DisplayText;
    // Binary data never shows as text: a non-null value shows its type name in parentheses, and
    // null shows empty.
    Text = IsNull() ? std::string() : "(" + std::string(FieldTypeName(DataType())) + ")";
}

TBytesField::TBytesField(TComponent* AOwner) : TBinaryField(AOwner) {
    SetDataType(ftBytes);
    // Fixed and variable byte fields both start at 16 bytes.
    TField::SetSize(16);
}

TVarBytesField::TVarBytesField(TComponent* AOwner) : TBinaryField(AOwner) {
    SetDataType(ftVarBytes);
    TField::SetSize(16);
}

std::string TVarBytesField::AsString() const {
    // The stored layout is a two-byte length followed by the bytes, so DataSize must hold two
    // bytes more than Size.
    std::vector<char> Buf(static_cast<std::size_t>(DataSize()), '\0');
    if (!GetData(Buf.data())) return std::string();
    Word Len;
    std::memcpy(&Len, Buf.data(), 2);
    // The stored length is capped at Size, so a length prefix larger than the field cannot make
    // the read run past the data.
    if (Len > Size()) Len = static_cast<Word>(Size());
    return std::string(Buf.data() + 2, Len);
}

void TVarBytesField::SetAsString(const std::string& Value) {
    std::vector<char> Buf(static_cast<std::size_t>(DataSize()), '\0');
    // Bytes past Size are cut, and the prefix records the length actually kept.
    Word Len = static_cast<Word>(std::min(Value.size(), static_cast<std::size_t>(Size())));
    std::memcpy(Buf.data(), &Len, 2);
    std::memcpy(Buf.data() + 2, Value.data(), Len);
    SetData(Buf.data());
}

// ---------------------------------------------------------------------------
// Blob fields
// ---------------------------------------------------------------------------

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }

void TBlobField::SetBlobType(TFieldType Value) {
    // Types that are not blob types are ignored, and the field keeps its current type.
    if (IsBlobType(Value)) SetDataType(Value);
}

void TBlobField::CheckTypeSize(int Value) const {
    // Zero is allowed; only negative sizes are refused.
    if (Value < 0) DatabaseError(SInvalidFieldSize);
}

bool TBlobField::IsNull() const {
    // After a write in an open set, emptiness of the blob data decides null, so writing an empty
    // string counts as null.
    if (FModified && DataSet() && DataSet()->Active()) return BlobSize() == 0;
    return TField::IsNull();
}

int TBlobField::BlobSize() const {
    if (!DataSet()) return 0;
    // Opening a read stream is how the size is found; with no stream the size is 0.
    auto Stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
    return Stream ? static_cast<int>(Stream->Size()) : 0;
}

std::string TBlobField::AsString() const {
    if (!DataSet()) DatabaseError(Format(SDataSetMissing, {DisplayName()}));
    auto Stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
    if (!Stream) return std::string();
    // Sized from the stream, then cut to the bytes Read actually returns.
    std::string S(static_cast<std::size_t>(Stream->Size()), '\0');
    Stream->SetPosition(0);
    // Reading from position 0 gives the whole blob whatever the stream's starting position.
    if (!S.empty()) S.resize(static_cast<std::size_t>(Stream->Read(S.data(), static_cast<Int64>(S.size()))));
    return S;
}

void TBlobField::SetAsString(const std::string& Value) {
    if (!DataSet()) DatabaseError(Format(SDataSetMissing, {DisplayName()}));
    {
        // The inner block ends the stream's life before FModified is set; empty values open the
        // stream but write nothing.
        auto Stream = DataSet()->CreateBlobStream(this, bmWrite);
        if (Stream && !Value.empty()) Stream->WriteBuffer(Value.data(), static_cast<Int64>(Value.size()));
    }
    // Modified makes IsNull consult the blob size from now on.
    FModified = true;
}

void TBlobField::LoadFromStream(TStream* Stream) {
    // Reads from the stream's current position to its end, so a caller can skip a header by
    // positioning first.
    std::string S(static_cast<std::size_t>(Stream->Size() - Stream->Position()), '\0');
    if (!S.empty()) S.resize(static_cast<std::size_t>(Stream->Read(S.data(), static_cast<Int64>(S.size()))));
    SetAsString(S);
}

void TBlobField::SaveToStream(TStream* Stream) const {
    std::string S = AsString();
    if (!S.empty()) Stream->WriteBuffer(S.data(), static_cast<Int64>(S.size()));
}

void TBlobField::LoadFromFile(const std::string& FileName) {
    // The file is opened for reading while others may still read it but not write it.
    TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&F);
}

void TBlobField::SaveToFile(const std::string& FileName) const {
    // fmCreate makes a new file or replaces an existing one.
    TFileStream F(FileName, fmCreate);
    SaveToStream(&F);
}

Variant TBlobField::GetAsVariant() const { return IsNull() ? VNull() : VStr(AsString()); }
void TBlobField::SetVarValue(const Variant& Value) { SetAsString(VToStr(Value)); }

void TBlobField::GetText(std::string& Text, bool DisplayText) const {
    (void)DisplayText;
    std::string Name = FieldTypeName(DataType());
    // The type name shows in parentheses either way, upper-cased when the blob holds data, so a
    // grid can tell empty blobs from filled ones.
    Text = IsNull() ? "(" + Name + ")" : "(" + UpperCase(Name) + ")";
}

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }

void TMemoField::GetText(std::string& Text, bool DisplayText) const {
    // Display text is the blob's name placeholder, while edit text is the memo's full contents.
    if (DisplayText)
        TBlobField::GetText(Text, true);
    else
        Text = AsString();
}

TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftGraphic); }

// ---------------------------------------------------------------------------
// TDataSetField, TAggregateField
// ---------------------------------------------------------------------------

TDataSetField::TDataSetField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDataSet); }

TDataSetField::~TDataSetField() {
    // The nested set's pointer back to this field is cleared so it never refers to a freed field.
    if (FNestedDataSet) {
        FNestedDataSet->FDataSetField = nullptr;
        FNestedDataSet = nullptr;
    }
}

void TDataSetField::GetText(std::string& Text, bool DisplayText) const {
    (void)DisplayText;
    Text = "(DataSet)";
}

TAggregateField::TAggregateField(TComponent* AOwner) : TField(AOwner) {
    // The kind is set before the field joins any data set, so SetDataSet files it in the aggregate
    // list and lets it join an open set.
    SetFieldKind(fkAggregate);
    SetVisible(false);
    // An aggregate starts null until a value is computed.
    FValue = VNull();
}

std::string TAggregateField::AsString() const { return VIsNull(FValue) ? std::string() : VToStr(FValue); }
// Null comes from the held value, not from the data set's record buffer.
bool TAggregateField::IsNull() const { return VIsNull(FValue); }
// Aggregates cannot be written through the variant path; any attempt raises a read-only error.
void TAggregateField::SetVarValue(const Variant&) { DatabaseError(Format(SFieldReadOnly, {DisplayName()})); }

// ---------------------------------------------------------------------------
// Field classes by type
// ---------------------------------------------------------------------------

TField* NewFieldOfType(TFieldType Type, TComponent* AOwner) {
    switch (Type) {
    case ftString: return new TStringField(AOwner);
    // A fixed-width string is a string field with trailing padding trimmed on read.
    case ftFixedChar: {
        auto* F = new TStringField(AOwner);
        F->SetFixedChar(true);
        return F;
    }
    case ftSmallint: return new TSmallintField(AOwner);
    case ftInteger: return new TIntegerField(AOwner);
    case ftWord: return new TWordField(AOwner);
    case ftAutoInc: return new TAutoIncField(AOwner);
    case ftLargeint: return new TLargeintField(AOwner);
    case ftBoolean: return new TBooleanField(AOwner);
    case ftFloat: return new TFloatField(AOwner);
    case ftCurrency: return new TCurrencyField(AOwner);
    case ftBCD: return new TBCDField(AOwner);
    case ftDate: return new TDateField(AOwner);
    case ftTime: return new TTimeField(AOwner);
    case ftDateTime: return new TDateTimeField(AOwner);
    case ftBytes: return new TBytesField(AOwner);
    case ftVarBytes: return new TVarBytesField(AOwner);
    case ftBlob: return new TBlobField(AOwner);
    case ftMemo: return new TMemoField(AOwner);
    case ftGraphic: return new TGraphicField(AOwner);
    // These blob kinds share one class and differ only in the type set through SetBlobType.
    case ftFmtMemo: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftOraBlob: case ftOraClob: {
        auto* F = new TBlobField(AOwner);
        F->SetBlobType(Type);
        return F;
    }
    case ftDataSet: return new TDataSetField(AOwner);
    case ftWideString: return new TWideStringField(AOwner);
    case ftGuid: return new TGuidField(AOwner);
    case ftVariant: return new TVariantField(AOwner);
    // An unlisted type gives nullptr; the caller owns any field returned.
    default: return nullptr;
    }
}

std::unique_ptr<TField> CreateFieldOfType(TFieldType Type, TComponent* AOwner) {
    // A null result gives an empty pointer.
    return std::unique_ptr<TField>(NewFieldOfType(Type, AOwner));
}

// ---------------------------------------------------------------------------
// TFields
// ---------------------------------------------------------------------------

TField* TFields::Fields(int Index) const {
    // Out-of-range indexes raise rather than read past the list.
    if (Index < 0 || Index >= Count()) DatabaseError(SFieldIndexError, FDataSet);
    return FList[static_cast<std::size_t>(Index)];
}

TField* TFields::FindField(const std::string& FieldName) const {
    // Names match ignoring case, and the first match wins.
    for (TField* F : FList)
        if (AnsiSameText(F->FieldName(), FieldName)) return F;
    return nullptr;
}

TField* TFields::FieldByName(const std::string& FieldName) const {
    TField* F = FindField(FieldName);
    if (!F) DatabaseError(Format(SFieldNotFound, {FieldName}), FDataSet);
    return F;
}

TField* TFields::FieldByNumber(int FieldNo) const {
    // Gives nullptr when no field has that number; unlike FieldByName, nothing is raised.
    for (TField* F : FList)
        if (F->FieldNo() == FieldNo) return F;
    return nullptr;
}

int TFields::IndexOf(const TField* Field) const {
    auto It = std::find(FList.begin(), FList.end(), Field);
    // Linear search; -1 when the field is not in the list.
    return It == FList.end() ? -1 : static_cast<int>(It - FList.begin());
}

void TFields::Add(TField* Field) {
    // A field already present is not added twice, so a list never holds duplicates through Add.
    if (IndexOf(Field) < 0) FList.push_back(Field);
}

void TFields::Remove(TField* Field) {
    // Erase-remove takes out every occurrence; a field not in the list leaves it unchanged.
    FList.erase(std::remove(FList.begin(), FList.end(), Field), FList.end());
}

void TFields::SetFieldIndex(TField* Field, int Value) {
    int Cur = IndexOf(Field);
    // Fields not in this list are ignored.
    if (Cur < 0) return;
    // The position is clamped into the list. Example: with five fields, moving index 1 to 10
    // clamps to 4; the field is erased, then inserted at 4, ending last.
    if (Value < 0) Value = 0;
    if (Value >= Count()) Value = Count() - 1;
    if (Value == Cur) return;
    // Erasing first shifts later fields down, so the insert at Value lands the field at exactly
    // that final index.
    FList.erase(FList.begin() + Cur);
    FList.insert(FList.begin() + Value, Field);
}

} // namespace db
