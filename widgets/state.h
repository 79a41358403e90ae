// widgets/state.h — saving and restoring chosen published properties of a form's
// components through a section/item store, and the store the program uses: an INI file.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "rtl/inifiles.h"
#include "rtl/typinfo.h"
#include "widgets/component.h"

namespace widgets {

// ---- Stores

class TOvcAbstractStore : public TOvcComponent {
public:
    explicit TOvcAbstractStore(rtl::TComponent* AOwner) : TOvcComponent(AOwner) {}

    // The first Open opens the store; the Close that brings the count back to 0 closes it.
    void Open();
    void Close();
    rtl::Integer OpenCount() const { return FOpenCount; }

    virtual std::string ReadString(const std::string& Section, const std::string& Item, const std::string& Default) = 0;
    virtual void WriteString(const std::string& Section, const std::string& Item, const std::string& Value) = 0;
    virtual void EraseSection(const std::string&) {}
    rtl::Integer ReadInteger(const std::string& Section, const std::string& Item, rtl::Integer Default);
    void WriteInteger(const std::string& Section, const std::string& Item, rtl::Integer Value);

protected:
    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;

private:
    rtl::Integer FOpenCount = 0;
};

// Sections of Name=Value lines in an INI file. Every write replaces the file whole: a
// write that fails raises EIniFileException and leaves the file as it was. Strings keep
// their blanks (one beginning or ending with a blank or a quote is written in quotes).
class TOvcIniFileStore : public TOvcAbstractStore {
public:
    explicit TOvcIniFileStore(rtl::TComponent* AOwner) : TOvcAbstractStore(AOwner) {}
    ~TOvcIniFileStore() override;

    // Empty: the program's name with the extension ".INI"; a name without "." gets ".INI".
    std::string IniFileName() const;
    void SetIniFileName(const std::string& Value) { FIniFileName = Value; }
    // Put the file in the program's directory.
    bool UseExeDir() const { return FUseExeDir; }
    void SetUseExeDir(bool Value) { FUseExeDir = Value; }
    // The file that opening uses.
    std::string FilePath() const;

    // Outside an Open/Close bracket each call opens and closes the store for itself.
    std::string ReadString(const std::string& Section, const std::string& Item, const std::string& Default) override;
    void WriteString(const std::string& Section, const std::string& Item, const std::string& Value) override;
    void EraseSection(const std::string& Section) override;

protected:
    void DoOpen() override;
    void DoClose() override;

private:
    std::string FIniFileName;
    bool FUseExeDir = false;
    std::unique_ptr<rtl::TIniFile> FIniFile;   // only between DoOpen and DoClose
};

// ---- Property lists and the filer

// The published properties of one object, flattened; the items of an owned collection of
// controls come in as "Name[i].Property".
class TOvcPropertyList : public rtl::TObject {
public:
    struct TEntry {
        const rtl::TPropInfo* Info;
        std::string Name;          // with the prefix, at most 255 characters
        rtl::TObject* Instance;    // the object that has the property
    };
    TOvcPropertyList(rtl::TObject* Object, const std::string& Prefix, rtl::TTypeKinds Kinds);
    int Count() const { return static_cast<int>(FEntries.size()); }
    const TEntry& Items(int Index) const { return FEntries.at(static_cast<std::size_t>(Index)); }
    // Exact, case-sensitive; the first match, or nil.
    const TEntry* Find(const std::string& Name) const;

private:
    std::vector<TEntry> FEntries;
};

class TOvcDataFiler : public rtl::TObject {
public:
    std::string Prefix;
    std::string Section;
    class TOvcAbstractStore* Storage = nullptr;   // not owned

    virtual std::unique_ptr<TOvcDataFiler> CreateFiler() const;
    virtual void EraseSection(const std::string& ASection);
    // Prefix followed directly by PropName.
    virtual std::string GetItemName(const std::string& PropName) const;
    virtual std::string ReadString(const std::string& ASection, const std::string& Item, const std::string& Default);
    virtual void WriteString(const std::string& ASection, const std::string& Item, const std::string& Value);

    // One property through the store. Restoring leaves a property whose stored value does
    // not convert as it was; saving lets the store's failures through.
    void SaveProperty(const TOvcPropertyList::TEntry& Entry);
    void RestoreProperty(const TOvcPropertyList::TEntry& Entry);

private:
    void SaveObject(rtl::TObject* Object, const std::string& ItemName, const std::string& PropName);
    void RestoreObject(rtl::TObject* Object, const std::string& ItemName, const std::string& PropName);
    std::vector<const rtl::TObject*> FPath;   // objects being walked, so that a cycle ends
};

// The property's current value as the store keeps it ("" for objects and kinds not kept).
std::string PropertyText(rtl::TObject* Instance, const rtl::TPropInfo* Info);
// Sets the property from stored text as the restore does.
void SetPropertyText(rtl::TObject* Instance, const rtl::TPropInfo* Info, const std::string& Text);

// ---- State components

class TOvcAbstractState : public TOvcComponent {
public:
    // The owner must be a form or a frame ("This component can only be used on forms").
    explicit TOvcAbstractState(rtl::TComponent* AOwner);
    ~TOvcAbstractState() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    TOvcAbstractStore* Storage() const { return FStorage; }
    void SetStorage(TOvcAbstractStore* Value);
    // Empty: the owner's name path.
    std::string Section() const;
    void SetSection(const std::string& Value) { FSection = Value; }

    void RestoreState();
    // Does nothing for an active state that never restored: its stored values stay.
    void SaveState();
    bool Restored() const { return FRestored; }
    bool Saved() const { return FSaved; }

    rtl::TNotifyEvent OnSaveState;
    rtl::TNotifyEvent OnRestoreState;

protected:
    virtual void DoRestoreState() = 0;
    virtual void DoSaveState() = 0;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    const std::string& StoredSection() const { return FSection; }

private:
    bool FActive = true;
    TOvcAbstractStore* FStorage = nullptr;
    std::string FSection;
    bool FRestored = false;
    bool FSaved = false;
};

class TOvcComponentState : public TOvcAbstractState {
public:
    explicit TOvcComponentState(rtl::TComponent* AOwner);
    ~TOvcComponentState() override;

    // "component.property" entries; each entry's object is the named component.
    rtl::TStrings* StoredProperties() { return &FStoredProperties; }
    void SetStoredProperties(rtl::TStrings* Value);

protected:
    void Loaded() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    void DoRestoreState() override;
    void DoSaveState() override;

private:
    // Resolve: find each entry's component. Refresh: rebuild each text from its
    // component's current name. Entries that name nothing are dropped.
    void CheckStoredProperties(bool Resolve);
    void Transfer(bool Save);

    rtl::TStringList FStoredProperties;
};

} // namespace widgets
