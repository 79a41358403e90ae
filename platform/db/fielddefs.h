// db/fielddefs.h — field definitions (TFieldDefs) and index definitions (TIndexDefs).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "db/dbtypes.h"
#include "rtl/classes.h"

namespace db {

class TDataSet;
class TField;
class TFieldDefs;
class TIndexDefs;

// The description of one column: what CreateField makes a field from.
class TFieldDef : public rtl::TPersistent {
public:
    explicit TFieldDef(TFieldDefs* Owner);
    void Assign(rtl::TPersistent* Source) override;

    // A field of the class for DataType, named Name, attached to the data set
    // of the list; owned by Owner (the data set when nil).
    TField* CreateField(rtl::TComponent* Owner);

    TFieldDefs* Collection() const { return FOwner; }
    int Index() const;
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    std::string DisplayName() const { return FName; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType Value) { FDataType = Value; }
    int Size() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    // 1-based position among the data set's columns; set when the definition is added.
    int FieldNo() const { return FFieldNo; }
    void SetFieldNo(int Value) { FFieldNo = Value; }
    bool InternalCalcField() const { return FInternalCalcField; }
    void SetInternalCalcField(bool Value) { FInternalCalcField = Value; }

private:
    TFieldDefs* FOwner;
    std::string FName;
    TFieldType FDataType = ftUnknown;
    int FSize = 0;
    int FPrecision = 0;
    bool FRequired = false;
    bool FReadOnly = false;
    bool FInternalCalcField = false;
    int FFieldNo = 0;
};

class TFieldDefs : public rtl::TPersistent {
public:
    explicit TFieldDefs(TDataSet* ADataSet);
    ~TFieldDefs() override;
    TFieldDefs(const TFieldDefs&) = delete;
    TFieldDefs& operator=(const TFieldDefs&) = delete;

    void Assign(rtl::TPersistent* Source) override;   // copies the definitions of another list
    TFieldDef* AddFieldDef();
    void Add(const std::string& Name, TFieldType DataType, int Size = 0, bool Required = false);
    void Delete(int Index);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TFieldDef* Items(int Index) const;
    TFieldDef* operator[](int Index) const { return Items(Index); }
    int IndexOf(const std::string& Name) const;   // letter case ignored; -1 when absent
    TFieldDef* Find(const std::string& Name) const;   // raises "Field '%s' not found"
    // Asks the data set to describe its columns (InitFieldDefs) unless up to date.
    void Update();
    bool Updated() const { return FUpdated; }
    void SetUpdated(bool Value) { FUpdated = Value; }
    TDataSet* DataSet() const { return FDataSet; }

private:
    TDataSet* FDataSet;
    std::vector<std::unique_ptr<TFieldDef>> FItems;
    bool FUpdated = false;
};

using TIndexOptions = rtl::TSet<TIndexOption, 6>;

class TIndexDef : public rtl::TPersistent {
public:
    explicit TIndexDef(TIndexDefs* Owner);
    void Assign(rtl::TPersistent* Source) override;

    TIndexDefs* Collection() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    // Field names separated by ";".
    const std::string& Fields() const { return FFields; }
    void SetFields(const std::string& Value) { FFields = Value; }
    TIndexOptions Options() const { return FOptions; }
    void SetOptions(TIndexOptions Value) { FOptions = Value; }
    const std::string& DescFields() const { return FDescFields; }
    void SetDescFields(const std::string& Value) { FDescFields = Value; }
    const std::string& CaseInsFields() const { return FCaseInsFields; }
    void SetCaseInsFields(const std::string& Value) { FCaseInsFields = Value; }
    const std::string& Expression() const { return FExpression; }
    void SetExpression(const std::string& Value) { FExpression = Value; }
    const std::string& Source() const { return FSource; }
    void SetSource(const std::string& Value) { FSource = Value; }

private:
    TIndexDefs* FOwner;
    std::string FName, FFields, FDescFields, FCaseInsFields, FExpression, FSource;
    TIndexOptions FOptions;
};

class TIndexDefs : public rtl::TPersistent {
public:
    explicit TIndexDefs(TDataSet* ADataSet);
    ~TIndexDefs() override;
    TIndexDefs(const TIndexDefs&) = delete;
    TIndexDefs& operator=(const TIndexDefs&) = delete;

    void Assign(rtl::TPersistent* Source) override;
    TIndexDef* AddIndexDef();
    void Add(const std::string& Name, const std::string& Fields, TIndexOptions Options);
    void Delete(int Index);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TIndexDef* Items(int Index) const;
    TIndexDef* operator[](int Index) const { return Items(Index); }
    int IndexOf(const std::string& Name) const;
    TIndexDef* Find(const std::string& Name) const;   // raises "Index '%s' not found"
    // The first index whose fields begin with Fields (letter case ignored); nil when none.
    TIndexDef* FindIndexForFields(const std::string& Fields) const;
    TIndexDef* GetIndexForFields(const std::string& Fields, bool CaseInsensitive) const;
    bool Updated() const { return FUpdated; }
    void SetUpdated(bool Value) { FUpdated = Value; }
    TDataSet* DataSet() const { return FDataSet; }

private:
    TDataSet* FDataSet;
    std::vector<std::unique_ptr<TIndexDef>> FItems;
    bool FUpdated = false;
};

} // namespace db
