// widgets/state.cpp — the INI store, the property lists, the filer and the state components.
#include "widgets/state.h"

#include <algorithm>

#include "ui/services.h"
#include "widgets/messages.h"
#include "widgets/misc.h"
#include "widgets/sysdeps.h"

using namespace rtl;

namespace widgets {

// ---- TOvcAbstractStore

void TOvcAbstractStore::Open() {
    // Only the call that takes the count from 0 to 1 opens the store; nested Opens just count.
    // Callers can therefore bracket many reads or writes in one Open/Close.
    if (++FOpenCount == 1) DoOpen();
}

// The count never drops below 0. A Close while the count is already 0 still calls DoClose.
void TOvcAbstractStore::Close() {
    if (FOpenCount > 0) --FOpenCount;
    if (FOpenCount == 0) DoClose();
}

// The default goes in as text and the stored text is parsed back. Stored text that does not parse
// as an integer, such as "12x", yields Default.
Integer TOvcAbstractStore::ReadInteger(const std::string& Section, const std::string& Item, Integer Default) {
    return StrToIntDef(ReadString(Section, Item, IntToStr(Default)), Default);
}

void TOvcAbstractStore::WriteInteger(const std::string& Section, const std::string& Item, Integer Value) {
    WriteString(Section, Item, IntToStr(Value));
}

// ---- TOvcIniFileStore

TOvcIniFileStore::~TOvcIniFileStore() = default;

// At design time the raw field is returned unchanged. At run time, for example, an exe at
// "C:\App\Tool.exe" gives "Tool.INI", "settings" becomes "settings.INI", and "a.cfg" stays as it
// is. Any '.' in the name, even one in a directory part, stops ".INI" from being added.
std::string TOvcIniFileStore::IniFileName() const {
    if (ComponentState().Contains(csDesigning)) return FIniFileName;
    std::string Name = FIniFileName;
    if (Name.empty() && ui::Application) Name = ExtractFileName(ChangeFileExt(ui::Application->ExeName(), ".INI"));
    if (Name.find('.') == std::string::npos) Name += ".INI";
    return Name;
}

// With UseExeDir, any directory in the name is dropped and the file goes beside the executable.
// With no Application object, that directory is empty. Without UseExeDir, a name that has its own
// directory is used as is.
std::string TOvcIniFileStore::FilePath() const {
    const std::string Name = IniFileName();
    if (FUseExeDir) {
        const std::string Dir = ui::Application ? ExtractFilePath(ui::Application->ExeName()) : std::string();
        return Dir + ExtractFileName(Name);
    }
    // A bare name is where the profile functions put it.
    if (ExtractFilePath(Name).empty()) return sys::ProfileDirectory() + Name;
    return Name;
}

// The path is computed again on each first Open, so a new name or UseExeDir setting takes effect
// at the next open.
void TOvcIniFileStore::DoOpen() { FIniFile = std::make_unique<TIniFile>(FilePath()); }

void TOvcIniFileStore::DoClose() { FIniFile.reset(); }

// Open and Close wrap the access so a lone call works, while an outer bracket keeps one TIniFile
// for many calls. On an exception, Close runs before the rethrow so the open count stays balanced.
// The write and erase below follow the same pattern.
std::string TOvcIniFileStore::ReadString(const std::string& Section, const std::string& Item, const std::string& Default) {
    Open();
    std::string Result;
    try {
        Result = FIniFile->ReadString(Section, Item, Default);
    } catch (...) {
        Close();
        throw;
    }
    Close();
    return Result;
}

void TOvcIniFileStore::WriteString(const std::string& Section, const std::string& Item, const std::string& Value) {
    Open();
    try {
        FIniFile->WriteString(Section, Item, Value);
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

void TOvcIniFileStore::EraseSection(const std::string& Section) {
    Open();
    try {
        FIniFile->EraseSection(Section);
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

// ---- Property text

namespace {
// Wide characters count as strings here. For these kinds, an empty value is still written and
// still read back.
bool IsStringKind(TTypeKind K) { return K == tkString || K == tkWChar || K == tkLString; }

// Significant digits used when a float is turned into text. Any type not listed falls back to 15.
Integer FloatPrecision(TFloatType T) {
    switch (T) {
    case ftSingle: return 7;
    case ftDouble: return 15;
    case ftExtended: return 18;
    case ftComp: return 18;
    case ftCurr: return 19;
    }
    return 15;
}
} // namespace

// Unreadable properties, class properties and unlisted kinds give "". Character kinds give one
// byte. A set lists the enum name of each set bit from 0 to 31. For example, bits 0 and 2 give
// "[Name0,Name2]" and an empty set gives "[]".
std::string PropertyText(TObject* Instance, const TPropInfo* P) {
    if (!P->IsReadable()) return std::string();
    switch (P->Kind) {
    case tkInteger: return IntToStr(GetOrdProp(Instance, P));
    case tkChar:
    case tkWChar: return std::string(1, static_cast<char>(GetOrdProp(Instance, P)));
    case tkEnumeration: return GetEnumName(P->Enum, static_cast<Integer>(GetOrdProp(Instance, P)));
    case tkFloat: return FloatToStrF(GetFloatProp(Instance, P), ffGeneral, FloatPrecision(P->FloatType), 0);
    case tkString:
    case tkLString: return GetStrProp(Instance, P);
    case tkSet: {
        const Cardinal Bits = static_cast<Cardinal>(GetOrdProp(Instance, P));
        std::string S = "[";
        bool First = true;
        for (Integer I = 0; I < 32; ++I) {
            if (!(Bits & (1u << I))) continue;
            if (!First) S += ",";
            S += GetEnumName(P->Enum, I);
            First = false;
        }
        return S + "]";
    }
    case tkVariant: return VarToStr(GetVariantProp(Instance, P));
    default: return std::string();
    }
}

// Read-only properties are ignored. Integer text that does not parse becomes 0, and empty
// character text becomes 0. Any exception from a conversion reaches the caller; RestoreProperty
// swallows it.
void SetPropertyText(TObject* Instance, const TPropInfo* P, const std::string& Text) {
    if (!P->IsWritable()) return;
    switch (P->Kind) {
    case tkInteger: SetOrdProp(Instance, P, StrToIntDef(Text, 0)); break;
    case tkChar:
    case tkWChar: SetOrdProp(Instance, P, Text.empty() ? 0 : static_cast<unsigned char>(Text[0])); break;
    case tkEnumeration:
        // Names are compared with their case; no match leaves the value.
        if (P->Enum)
            for (Integer V = P->Enum->MinValue; V <= P->Enum->MaxValue(); ++V)
                if (GetEnumName(P->Enum, V) == Text) {
                    SetOrdProp(Instance, P, V);
                    break;
                }
        break;
    case tkFloat: SetFloatProp(Instance, P, StrToFloat(Text)); break;
    case tkString:
    case tkLString: SetStrProp(Instance, P, Text); break;
    case tkSet: {
        Cardinal Bits = 0;
        const TCharSet Delims = CharSetOf(" ,[]");
        // Set text is split on blanks, commas and brackets, so both "[a,c]" and "a c" work. A name
        // GetEnumValue does not find (a negative result) or a value above 31 is skipped, and bits
        // not named end up cleared.
        for (int I = 1, N = WordCount(Text, Delims); I <= N; ++I) {
            const Integer V = GetEnumValue(P->Enum, ExtractWord(I, Text, Delims));
            if (V >= 0 && V <= 31) Bits |= 1u << V;
        }
        SetOrdProp(Instance, P, Bits);
        break;
    }
    case tkVariant: SetVariantProp(Instance, P, Variant(Text)); break;
    default: break;
    }
}

// ---- TOvcPropertyList

TOvcPropertyList::TOvcPropertyList(TObject* Object, const std::string& Prefix, TTypeKinds Kinds) {
    // A null object gives an empty list. Top-level names are "Prefix.Name", or just the name with
    // no prefix, and are cut to 255 characters.
    if (!Object) return;
    for (const TPropInfo* P : GetPropList(Object, Kinds)) {
        std::string Name = Prefix.empty() ? P->Name : Prefix + "." + P->Name;
        if (Name.size() > 255) Name.resize(255);
        // An owned collection of controls is replaced by its items' properties.
        if (P->Kind == tkClass && P->GetObj)
            if (auto* Coll = dynamic_cast<TOvcCollectionBase*>(GetObjectProp(Object, P))) {
                for (int I = 0; I < Coll->ItemCount(); ++I) {
                    // The nested prefix is built from the bare property name, not from Name. Items
                    // come in as "Items[0].Caption" whatever the outer Prefix is.
                    TOvcPropertyList Nested(Coll->ItemObject(I), P->Name + "[" + IntToStr(I) + "]", Kinds);
                    FEntries.insert(FEntries.end(), Nested.FEntries.begin(), Nested.FEntries.end());
                }
                continue;
            }
        FEntries.push_back(TEntry{P, Name, Object});
    }
}

// Linear scan, so with duplicate names the earliest entry wins.
const TOvcPropertyList::TEntry* TOvcPropertyList::Find(const std::string& Name) const {
    for (const auto& E : FEntries)
        if (E.Name == Name) return &E;
    return nullptr;
}

// ---- TOvcDataFiler

std::unique_ptr<TOvcDataFiler> TOvcDataFiler::CreateFiler() const { return std::make_unique<TOvcDataFiler>(); }

// With no Storage, erases and writes do nothing and reads return "" rather than Default.
void TOvcDataFiler::EraseSection(const std::string& ASection) {
    if (Storage) Storage->EraseSection(ASection);
}

std::string TOvcDataFiler::GetItemName(const std::string& PropName) const { return Prefix + PropName; }

std::string TOvcDataFiler::ReadString(const std::string& ASection, const std::string& Item, const std::string& Default) {
    return Storage ? Storage->ReadString(ASection, Item, Default) : std::string();
}

void TOvcDataFiler::WriteString(const std::string& ASection, const std::string& Item, const std::string& Value) {
    if (Storage) Storage->WriteString(ASection, Item, Value);
}

// An empty value of a non-string kind is not written. Class properties always have empty text, so
// they write no item of their own and only go through SaveObject.
void TOvcDataFiler::SaveProperty(const TOvcPropertyList::TEntry& E) {
    const std::string Text = PropertyText(E.Instance, E.Info);
    const std::string Item = GetItemName(E.Name);
    // Strings go as they are: blanks at either end are part of the value.
    if (!Text.empty() || IsStringKind(E.Info->Kind)) WriteString(Section, Item, Text);
    if (E.Info->Kind == tkClass && E.Info->GetObj) SaveObject(GetObjectProp(E.Instance, E.Info), Item, E.Name);
}

// The current value is the read default, so a missing item leaves the property unchanged. A
// non-string whose current text is empty skips the read and is set from empty text.
void TOvcDataFiler::RestoreProperty(const TOvcPropertyList::TEntry& E) {
    try {
        std::string Text = PropertyText(E.Instance, E.Info);
        const std::string Item = GetItemName(E.Name);
        if (!Text.empty() || IsStringKind(E.Info->Kind))
            Text = ReadString(Section, Item, Text);
        else
            Text.clear();
        if (E.Info->Kind == tkClass) {
            if (E.Info->GetObj) RestoreObject(GetObjectProp(E.Instance, E.Info), Item, E.Name);
        } else {
            SetPropertyText(E.Instance, E.Info, Text);
        }
    } catch (...) {
        // A stored value that does not fit leaves the property as it was.
    }
}

// Objects already on FPath are skipped, which ends reference cycles. For a string list, its own
// section "Section.ItemName" is erased first, then Count and Item0..ItemN-1 are written. An empty
// list therefore leaves only an erased section.
void TOvcDataFiler::SaveObject(TObject* Object, const std::string& ItemName, const std::string& PropName) {
    if (!Object || std::find(FPath.begin(), FPath.end(), Object) != FPath.end()) return;
    if (auto* Strings = dynamic_cast<TStrings*>(Object)) {
        const std::string Own = Format("%s.%s", {Section, ItemName});
        EraseSection(Own);
        if (Strings->Count() > 0) {
            WriteString(Own, "Count", IntToStr(Strings->Count()));
            for (Integer I = 0; I < Strings->Count(); ++I) WriteString(Own, Format("Item%d", {I}), Strings->Strings(I));
        }
    }
    auto Child = CreateFiler();
    // GetItemName adds no separator. For example, prefix "Edit1." and property "Font" give the
    // child prefix "Edit1.Font", and the child's property "Size" is stored as "Edit1.FontSize".
    Child->Prefix = Prefix + PropName;
    Child->Section = Section;
    Child->Storage = Storage;
    Child->FPath = FPath;
    Child->FPath.push_back(Object);
    TOvcPropertyList List(Object, std::string(), tkProperties);
    for (int I = 0; I < List.Count(); ++I) Child->SaveProperty(List.Items(I));
}

// Count is trimmed and parsed, with 0 on failure. For zero or less the list keeps its lines.
// Otherwise the whole list is replaced, and a missing ItemN reads as "". The child walk then
// mirrors SaveObject.
void TOvcDataFiler::RestoreObject(TObject* Object, const std::string& ItemName, const std::string& PropName) {
    if (!Object || std::find(FPath.begin(), FPath.end(), Object) != FPath.end()) return;
    if (auto* Strings = dynamic_cast<TStrings*>(Object)) {
        const std::string Own = Format("%s.%s", {Section, ItemName});
        const Integer Count = StrToIntDef(Trim(ReadString(Own, "Count", "0")), 0);
        if (Count > 0) {
            TStringList Read;
            for (Integer I = 0; I < Count; ++I) Read.Add(ReadString(Own, Format("Item%d", {I}), std::string()));
            Strings->Assign(&Read);
        }
    }
    auto Child = CreateFiler();
    Child->Prefix = Prefix + PropName;
    Child->Section = Section;
    Child->Storage = Storage;
    Child->FPath = FPath;
    Child->FPath.push_back(Object);
    TOvcPropertyList List(Object, std::string(), tkProperties);
    for (int I = 0; I < List.Count(); ++I) Child->RestoreProperty(List.Items(I));
}

// ---- TOvcAbstractState

TOvcAbstractState::TOvcAbstractState(TComponent* AOwner) : TOvcComponent(AOwner) {
    // Construction fails with message 30337 unless the owner is a form or a frame.
    if (!sys::IsForm(AOwner) && !sys::IsFrame(AOwner)) throw EOvcException(GetMessageText(30337));
}

TOvcAbstractState::~TOvcAbstractState() = default;

// The free notification lets Notification clear the pointer when the store is destroyed.
void TOvcAbstractState::SetStorage(TOvcAbstractStore* Value) {
    if (Value == FStorage) return;
    FStorage = Value;
    if (Value) Value->FreeNotification(this);
}

// Order of choice: the explicit section; with no owner, the empty field; a form's class name; a
// frame owner's class name; a control's name path; for a component owned by a form or frame,
// "OwnerClass.Name". In every other case the empty field is returned.
std::string TOvcAbstractState::Section() const {
    if (!FSection.empty()) return FSection;
    TComponent* O = Owner();
    if (!O) return FSection;
    if (sys::IsForm(O)) return O->ClassName();
    if (sys::IsFrame(O)) return O->Owner() ? O->Owner()->ClassName() : FSection;
    bool IsControl = false;
    const std::string Path = sys::ControlNamePath(O, IsControl);
    if (IsControl) return Path.empty() ? FSection : Path;
    if (O->Owner() && (sys::IsForm(O->Owner()) || sys::IsFrame(O->Owner())))
        return Format("%s.%s", {O->Owner()->ClassName(), O->Name()});
    return FSection;
}

// FRestored is set only after DoRestoreState returns, so a restore that throws leaves it
// unchanged. The event fires last.
void TOvcAbstractState::RestoreState() {
    FSaved = false;
    DoRestoreState();
    FRestored = true;
    if (OnRestoreState) OnRestoreState(this);
}

// An inactive state always saves. If DoSaveState or the handler throws, FSaved stays false.
void TOvcAbstractState::SaveState() {
    if (FActive && !FRestored) return;
    DoSaveState();
    if (OnSaveState) OnSaveState(this);
    FSaved = true;
}

// Losing the store also switches the state off; SetActive(true) is needed to turn it on again.
void TOvcAbstractState::Notification(TComponent* AComponent, TOperation Operation) {
    TOvcComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && AComponent == FStorage) {
        FActive = false;
        FStorage = nullptr;
    }
}

// ---- TOvcComponentState

TOvcComponentState::TOvcComponentState(TComponent* AOwner) : TOvcAbstractState(AOwner) {}

TOvcComponentState::~TOvcComponentState() = default;

// Every object in the new list that is a TComponent gets a free notification. Names are resolved
// again in Loaded and on each Transfer.
void TOvcComponentState::SetStoredProperties(TStrings* Value) {
    FStoredProperties.Assign(Value);
    for (Integer I = 0; I < FStoredProperties.Count(); ++I)
        if (auto* C = dynamic_cast<TComponent*>(FStoredProperties.Objects(I))) C->FreeNotification(this);
}

// After streaming, the entries hold only text, so each one is bound to the owner's component of
// that name.
void TOvcComponentState::Loaded() {
    TOvcAbstractState::Loaded();
    CheckStoredProperties(true);
}

// Skipped while this state itself is being destroyed. The loop runs backwards so that deleting an
// entry does not move those not yet visited.
void TOvcComponentState::Notification(TComponent* AComponent, TOperation Operation) {
    TOvcAbstractState::Notification(AComponent, Operation);
    if (Operation != opRemove || ComponentState().Contains(csDestroying)) return;
    for (Integer I = FStoredProperties.Count() - 1; I >= 0; --I)
        if (FStoredProperties.Objects(I) == AComponent) FStoredProperties.Delete(I);
}

namespace {
// "comp . prop" → ("comp", "prop"); false unless both parts are there.
bool SplitEntry(const std::string& Entry, std::string& Comp, std::string& Prop) {
    // Splits at the first dot, so "Edit1.Font.Size" gives ("Edit1", "Font.Size"). Both parts are
    // trimmed.
    const auto Dot = Entry.find('.');
    if (Dot == std::string::npos) return false;
    Comp = Trim(Entry.substr(0, Dot));
    Prop = Trim(Entry.substr(Dot + 1));
    return !Comp.empty() && !Prop.empty();
}
} // namespace

// The loop runs backwards because entries may be deleted. Resolving with no owner leaves the list
// as it is. When refreshing, an entry " Edit1 . Text" whose component is now named "NameEdit"
// becomes "NameEdit.Text", so renames keep their entries.
void TOvcComponentState::CheckStoredProperties(bool Resolve) {
    TComponent* O = Owner();
    if (Resolve && !O) return;
    for (Integer I = FStoredProperties.Count() - 1; I >= 0; --I) {
        std::string Comp, Prop;
        if (!SplitEntry(FStoredProperties[I], Comp, Prop)) {
            FStoredProperties.Delete(I);
            continue;
        }
        auto* C = dynamic_cast<TComponent*>(FStoredProperties.Objects(I));
        // Entries added after loading have no component yet: look it up rather than drop it.
        if ((Resolve || !C) && O) {
            C = O->FindComponent(Comp);
            FStoredProperties.SetObjects(I, C);
            if (C) C->FreeNotification(this);
        }
        if (!C) {
            FStoredProperties.Delete(I);
            continue;
        }
        if (!Resolve) FStoredProperties.SetStrings(I, C->Name() + "." + Prop);
    }
}

// The store stays open for the whole pass, so the INI store keeps one file object across all
// items. The first loop builds one property list per distinct component name; Lists owns them and
// the sorted Components list maps each name to its list. The second loop looks each property up by
// exact name. Entries whose component or property is not found are skipped.
void TOvcComponentState::Transfer(bool Save) {
    TOvcAbstractStore* Store = Storage();
    if (!Store) return;
    TOvcDataFiler Filer;
    Filer.Section = StoredSection();   // the raw field: an empty one is an empty section name
    Filer.Storage = Store;
    Store->Open();
    std::vector<std::unique_ptr<TOvcPropertyList>> Lists;
    try {
        CheckStoredProperties(false);
        TStringList Components;
        Components.SetSorted(true);
        for (Integer I = 0; I < FStoredProperties.Count(); ++I) {
            auto* C = dynamic_cast<TComponent*>(FStoredProperties.Objects(I));
            Integer Index;
            if (!C || Components.Find(C->Name(), Index)) continue;
            Lists.push_back(std::make_unique<TOvcPropertyList>(C, std::string(), tkProperties));
            Components.AddObject(C->Name(), Lists.back().get());
        }
        for (Integer I = 0; I < FStoredProperties.Count(); ++I) {
            std::string Comp, Prop;
            auto* C = dynamic_cast<TComponent*>(FStoredProperties.Objects(I));
            if (!C || !SplitEntry(FStoredProperties[I], Comp, Prop)) continue;
            Filer.Prefix = C->Name();
            Integer Index;
            if (!Components.Find(Filer.Prefix, Index)) continue;
            Filer.Prefix += ".";
            // The object stored by AddObject above is always the matching TOvcPropertyList.
            const auto* List = static_cast<TOvcPropertyList*>(Components.Objects(Index));
            const TOvcPropertyList::TEntry* Entry = List->Find(Prop);
            if (!Entry) continue;
            if (Save)
                Filer.SaveProperty(*Entry);
            else
                Filer.RestoreProperty(*Entry);
        }
    } catch (...) {
        // The store is closed before leaving so its open count stays balanced.
        Store->Close();
        if (Save) throw;   // a failed save reaches the caller; a failed restore leaves the rest as it is
        return;
    }
    Store->Close();
}

void TOvcComponentState::DoRestoreState() { Transfer(false); }

void TOvcComponentState::DoSaveState() { Transfer(true); }

namespace {
const auto StorePublished = TPublished<TOvcAbstractStore, TOvcComponent>("TOvcAbstractStore");
const auto IniStorePublished = TPublished<TOvcIniFileStore, TOvcAbstractStore>("TOvcIniFileStore")
    .Str("IniFileName", &TOvcIniFileStore::IniFileName, &TOvcIniFileStore::SetIniFileName)
    .Bool("UseExeDir", &TOvcIniFileStore::UseExeDir, &TOvcIniFileStore::SetUseExeDir)
    .Creatable();
const auto StatePublished = TPublished<TOvcAbstractState, TOvcComponent>("TOvcAbstractState")
    .Bool("Active", &TOvcAbstractState::Active, &TOvcAbstractState::SetActive)
    .Str("Section", &TOvcAbstractState::Section, &TOvcAbstractState::SetSection)
    .Obj("Storage", &TOvcAbstractState::Storage, &TOvcAbstractState::SetStorage)
    .Event("OnSaveState")
    .Event("OnRestoreState");
const auto ComponentStatePublished = TPublished<TOvcComponentState, TOvcAbstractState>("TOvcComponentState")
    .Obj("StoredProperties", &TOvcComponentState::StoredProperties, &TOvcComponentState::SetStoredProperties)
    .Creatable();
} // namespace

} // namespace widgets
