// rtl/classes.h — TPersistent, TComponent, the lists (TList, TObjectList, TStrings,
// TStringList) and collections (TCollection, TCollectionItem).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "rtl/object.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "rtl/types.h"

namespace rtl {

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Runs Body between Target->BeginUpdate() and Target->EndUpdate() (lists, collections);
// EndUpdate runs when Body raises too, and the exception goes on.
template <typename T, typename F>
void WithUpdate(T* Target, F&& Body) {
    Target->BeginUpdate();
    try {
        Body();
    } catch (...) {
        Target->EndUpdate();
        throw;
    }
    Target->EndUpdate();
}

// ---------------------------------------------------------------------------
// TPersistent: objects that can copy one another's content.
// ---------------------------------------------------------------------------

class TPersistent : public TObject {
public:
    // Copies Source into this object. The base asks Source->AssignTo(this) and
    // raises EConvertError "Cannot assign a X to a Y" when neither side knows how.
    virtual void Assign(TPersistent* Source);
    virtual std::string GetNamePath() const;
    // The object this one belongs to, for name paths (component owner, collection, ...).
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);
};

// ---------------------------------------------------------------------------
// TComponent: ownership, names and notification.
// ---------------------------------------------------------------------------

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag {
    csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor,
    csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance
};
using TComponentState = TSet<TComponentStateFlag, 16>;

// A component is created with its owner (new TX(Owner)); the owner frees it. Its
// destructor tells everyone who asked for FreeNotification, and the owner and its
// other components, so that no reference to it survives. Those told receive the
// component's address while it is being destroyed: they compare it, nothing more.
// An owner marks its components csDestroying before it frees them; a component without
// owner is freed with Free() (or FreeAndNil) to be marked before its destructor runs.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    Integer ComponentCount() const { return static_cast<Integer>(FComponents.size()); }
    TComponent* Components(Integer Index) const;   // raises EListError out of range
    Integer ComponentIndex() const;
    void SetComponentIndex(Integer Value);

    const std::string& Name() const { return FName; }
    // Empty, or an identifier unique (case-insensitively) among the owner's components;
    // otherwise EComponentError.
    virtual void SetName(const std::string& NewName);

    NativeInt Tag() const { return FTag; }
    void SetTag(NativeInt Value) { FTag = Value; }

    TComponentState ComponentState() const { return FComponentState; }

    // Case-insensitive search among the owned components; nil for an empty name.
    TComponent* FindComponent(const std::string& AName) const;

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Frees every owned component now. A derived class whose components refer to it
    // (controls to their parent) calls this first thing in its own destructor.
    void DestroyComponents();
    // Marks this component and its owned components csDestroying.
    void Destroying();
    void BeforeDestruction() override { Destroying(); }

    // AComponent gets Notification(this, opRemove) when this component is freed, and
    // this component gets it when AComponent is freed. Both sides forget each other on removal.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Called for the removal or insertion of AComponent in this component's neighbourhood:
    // its own components, owner changes, and free notifications. The base forgets a removed
    // component's free notification and passes the call on to the owned components.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

    // Forms are built in code: a constructor brackets its property settings with
    // BeginLoading/EndLoading. Components inserted meanwhile are loading too; EndLoading
    // calls Loaded on this component and then on each loading component it owns.
    void BeginLoading();
    void EndLoading();
    // Called when loading ends; the base clears csLoading.
    virtual void Loaded();

    // Design-time state; never set at run time by this program.
    void SetDesigning(bool Value, bool SetChildren = true);

    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }

    TPersistent* GetOwner() const override { return FOwner; }
    std::string GetNamePath() const override { return FName; }

protected:
    virtual void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName);
    virtual void ValidateInsert(TComponent* AComponent);
    void ChangeName(const std::string& NewName) { FName = NewName; }
    void Updating() { FComponentState.Include(csUpdating); }
    void Updated() { FComponentState.Exclude(csUpdating); }
    void SetComponentStateFlag(TComponentStateFlag Flag, bool On) {
        if (On) FComponentState.Include(Flag); else FComponentState.Exclude(Flag);
    }

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);
    void CollectLoading(std::vector<TComponent*>& Into);

    TComponent* FOwner = nullptr;
    std::string FName;
    NativeInt FTag = 0;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    TComponentState FComponentState;
};

// ---------------------------------------------------------------------------
// TList: a list of untyped pointers; TObjectList owns its objects.
// ---------------------------------------------------------------------------

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
using TListSortCompare = std::function<Integer(Pointer Item1, Pointer Item2)>;

class TList : public TObject {
public:
    ~TList() override;

    Integer Add(Pointer Item);
    void Insert(Integer Index, Pointer Item);
    void Delete(Integer Index);
    Integer Remove(Pointer Item);     // index it had, or -1
    Pointer Extract(Pointer Item);    // removes without lnDeleted; nil when absent
    Integer IndexOf(Pointer Item) const;
    void Clear();
    void Exchange(Integer Index1, Integer Index2);
    void Move(Integer CurIndex, Integer NewIndex);
    Pointer First() const { return Get(0); }
    Pointer Last() const { return Get(Count() - 1); }
    void Pack();                       // drops nil items
    void Sort(const TListSortCompare& Compare);
    TList* Expand() { return this; }

    Pointer Items(Integer Index) const { return Get(Index); }
    void SetItems(Integer Index, Pointer Item);
    Pointer operator[](Integer Index) const { return Get(Index); }
    Integer Count() const { return static_cast<Integer>(FList.size()); }
    void SetCount(Integer NewCount);
    Integer Capacity() const { return static_cast<Integer>(FList.capacity()); }
    void SetCapacity(Integer NewCapacity);

    std::vector<Pointer>::const_iterator begin() const { return FList.begin(); }
    std::vector<Pointer>::const_iterator end() const { return FList.end(); }

protected:
    Pointer Get(Integer Index) const;
    virtual void Notify(Pointer Ptr, TListNotification Action);
    [[noreturn]] static void Error(const char* Msg, Integer Data);

private:
    std::vector<Pointer> FList;
};

class TObjectList : public TList {
public:
    explicit TObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
    ~TObjectList() override;

    Integer Add(TObject* AObject) { return TList::Add(AObject); }
    void Insert(Integer Index, TObject* AObject) { TList::Insert(Index, AObject); }
    Integer Remove(TObject* AObject) { return TList::Remove(AObject); }
    TObject* Extract(TObject* Item) { return static_cast<TObject*>(TList::Extract(Item)); }
    Integer IndexOf(TObject* AObject) const { return TList::IndexOf(AObject); }
    TObject* Items(Integer Index) const { return static_cast<TObject*>(Get(Index)); }
    void SetItems(Integer Index, TObject* AObject) { TList::SetItems(Index, AObject); }
    TObject* operator[](Integer Index) const { return Items(Index); }
    TObject* First() const { return Items(0); }
    TObject* Last() const { return Items(Count() - 1); }

    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

protected:
    void Notify(Pointer Ptr, TListNotification Action) override;

private:
    bool FOwnsObjects;
};

// ---------------------------------------------------------------------------
// TStrings and TStringList
// ---------------------------------------------------------------------------

enum TDuplicates { dupIgnore, dupAccept, dupError };

// An abstract list of strings, each with an associated object (not owned).
// Text is joined and split with CR LF; Values are "Name=Value" lines.
class TStrings : public TPersistent {
public:
    Integer Count() const { return GetCount(); }
    std::string Strings(Integer Index) const { return Get(Index); }
    void SetStrings(Integer Index, const std::string& S) { Put(Index, S); }
    std::string operator[](Integer Index) const { return Get(Index); }
    TObject* Objects(Integer Index) const { return GetObject(Index); }
    void SetObjects(Integer Index, TObject* AObject) { PutObject(Index, AObject); }

    virtual Integer Add(const std::string& S);
    virtual Integer AddObject(const std::string& S, TObject* AObject);
    void Append(const std::string& S) { Add(S); }
    virtual void AddStrings(TStrings* Strings);
    virtual void Insert(Integer Index, const std::string& S) = 0;
    virtual void InsertObject(Integer Index, const std::string& S, TObject* AObject);
    virtual void Delete(Integer Index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(Integer Index1, Integer Index2);
    virtual void Move(Integer CurIndex, Integer NewIndex);
    virtual Integer IndexOf(const std::string& S) const;
    Integer IndexOfObject(TObject* AObject) const;
    bool Equals(TStrings* Strings) const;

    Integer IndexOfName(const std::string& Name) const;
    std::string Names(Integer Index) const;
    std::string Values(const std::string& Name) const;
    // An empty Value deletes the line.
    void SetValues(const std::string& Name, const std::string& Value);
    std::string ValueFromIndex(Integer Index) const;
    char NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(char Value) { FNameValueSeparator = Value; }

    std::string Text() const { return GetTextStr(); }
    void SetText(const std::string& Value) { SetTextStr(Value); }
    std::string CommaText() const;
    void SetCommaText(const std::string& Value);
    std::string DelimitedText() const;
    void SetDelimitedText(const std::string& Value);
    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(char Value) { FDelimiter = Value; }
    char QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char Value) { FQuoteChar = Value; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }

    virtual Integer Capacity() const { return Count(); }
    virtual void SetCapacity(Integer) {}

    void BeginUpdate();
    void EndUpdate();
    Integer UpdateCount() const { return FUpdateCount; }

    void Assign(TPersistent* Source) override;

    virtual void LoadFromFile(const std::string& FileName);
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToFile(const std::string& FileName);
    virtual void SaveToStream(TStream* Stream);

protected:
    virtual Integer GetCount() const = 0;
    virtual std::string Get(Integer Index) const = 0;
    virtual void Put(Integer Index, const std::string& S);
    virtual TObject* GetObject(Integer Index) const;
    virtual void PutObject(Integer Index, TObject* AObject);
    virtual std::string GetTextStr() const;
    virtual void SetTextStr(const std::string& Value);
    // Called with True when the first BeginUpdate starts and False when the last EndUpdate ends.
    virtual void SetUpdateState(bool Updating);
    virtual Integer CompareStrings(const std::string& S1, const std::string& S2) const;
    [[noreturn]] static void Error(const char* Msg, Integer Data);

private:
    Integer FUpdateCount = 0;
    char FDelimiter = ',';
    char FQuoteChar = '"';
    char FNameValueSeparator = '=';
    bool FStrictDelimiter = false;
};

class TStringList;
using TStringListSortCompare = std::function<Integer(TStringList* List, Integer Index1, Integer Index2)>;

class TStringList : public TStrings {
public:
    TStringList() = default;
    explicit TStringList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
    ~TStringList() override;

    // On a sorted list: the sorted position, with Duplicates deciding about an equal string
    // (dupIgnore: the existing index; dupError: EStringListError).
    Integer Add(const std::string& S) override;
    Integer AddObject(const std::string& S, TObject* AObject) override;
    void Clear() override;
    void Delete(Integer Index) override;
    void Exchange(Integer Index1, Integer Index2) override;
    // Binary search of a sorted list; Index is the match or the place to insert.
    virtual bool Find(const std::string& S, Integer& Index) const;
    Integer IndexOf(const std::string& S) const override;
    void Insert(Integer Index, const std::string& S) override;   // not on a sorted list
    void InsertObject(Integer Index, const std::string& S, TObject* AObject) override;
    virtual void Sort();   // nothing to do on a Sorted list
    virtual void CustomSort(const TStringListSortCompare& Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    Integer GetCount() const override { return static_cast<Integer>(FList.size()); }
    std::string Get(Integer Index) const override;
    void Put(Integer Index, const std::string& S) override;
    TObject* GetObject(Integer Index) const override;
    void PutObject(Integer Index, TObject* AObject) override;
    void SetUpdateState(bool Updating) override;
    Integer CompareStrings(const std::string& S1, const std::string& S2) const override;
    virtual void InsertItem(Integer Index, const std::string& S, TObject* AObject);

private:
    struct TStringItem {
        std::string FString;
        TObject* FObject = nullptr;
    };
    void CheckIndex(Integer Index) const;
    void SortItems(const TStringListSortCompare& Compare);   // nil: by CompareStrings

    std::vector<TStringItem> FList;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
};

// ---------------------------------------------------------------------------
// TCollection and TCollectionItem
// ---------------------------------------------------------------------------

class TCollection;

// An item belongs to at most one collection; deleting it takes it out of the collection.
class TCollectionItem : public TPersistent {
public:
    explicit TCollectionItem(TCollection* Collection);
    ~TCollectionItem() override;

    TCollection* Collection() const { return FCollection; }
    virtual void SetCollection(TCollection* Value);
    Integer ID() const { return FID; }
    Integer Index() const;
    // Moves the item to position Value in its collection.
    virtual void SetIndex(Integer Value);
    virtual std::string DisplayName() const;
    virtual void SetDisplayName(const std::string& Value);

    TPersistent* GetOwner() const override;
    std::string GetNamePath() const override;

protected:
    // Tells the collection: Update(this), or Update(nil) when AllItems.
    void Changed(bool AllItems);
    // A property setter's body: stores Value and tells the collection, only when it differs.
    template <typename T, typename V>
    void ChangeValue(T& Field, const V& Value, bool AllItems = false) {
        if (Field == Value) return;
        Field = Value;
        Changed(AllItems);
    }

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    Integer FID = 0;
};

// Makes a new item in the given collection (the class library's item class reference).
using TCollectionItemClass = std::function<TCollectionItem*(TCollection* Collection)>;
template <typename T>
TCollectionItemClass CollectionItemClassOf() {
    return [](TCollection* Collection) -> TCollectionItem* { return new T(Collection); };
}

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

// Owns its items; they are made by ItemClass. Changes end in Update(Item) (Item nil
// when more than one item changed), held back between BeginUpdate and EndUpdate.
// Add and Insert call Notify(cnAdded) once the new item is fully constructed; an item
// made directly with new TItem(Collection) is announced from its base constructor.
class TCollection : public TPersistent {
public:
    explicit TCollection(TCollectionItemClass ItemClass);
    ~TCollection() override;

    TCollectionItem* Add();
    TCollectionItem* Insert(Integer Index);
    void Delete(Integer Index);
    void Clear();
    void Move(Integer CurIndex, Integer NewIndex);
    void Exchange(Integer Index1, Integer Index2);
    Integer Count() const { return static_cast<Integer>(FItems.size()); }
    TCollectionItem* Items(Integer Index) const;
    void SetItems(Integer Index, TCollectionItem* Value);   // assigns Value to the item
    TCollectionItem* FindItemID(Integer ID) const;

    void BeginUpdate() { ++FUpdateCount; }
    virtual void EndUpdate();
    Integer UpdateCount() const { return FUpdateCount; }

    const TCollectionItemClass& ItemClass() const { return FItemClass; }
    TPersistent* Owner() const { return GetOwner(); }
    void Assign(TPersistent* Source) override;
    std::string GetNamePath() const override;

protected:
    virtual void Update(TCollectionItem* Item);
    virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);
    virtual void SetItemName(TCollectionItem* Item);
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);

    std::vector<TCollectionItem*> FItems;
    TCollectionItemClass FItemClass;
    Integer FUpdateCount = 0;
    Integer FNextID = 0;
    Integer FAdding = 0;
};

// A collection that names an owner (a component or another persistent) for its name path.
class TOwnedCollection : public TCollection {
public:
    TOwnedCollection(TPersistent* AOwner, TCollectionItemClass ItemClass)
        : TCollection(std::move(ItemClass)), FOwner(AOwner) {}
    TPersistent* GetOwner() const override { return FOwner; }

private:
    TPersistent* FOwner;
};

} // namespace rtl
