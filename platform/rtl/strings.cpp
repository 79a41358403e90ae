// rtl/strings.cpp — TStrings and TStringList.
#include <algorithm>
#include <memory>

#include "rtl/classes.h"

namespace rtl {

// ---------------------------------------------------------------------------
// TStrings

void TStrings::Error(const char* Msg, Integer Data) { throw EStringListError(Format(Msg, {Data})); }

Integer TStrings::Add(const std::string& S) {
    Integer Result = Count();
    Insert(Result, S);
    return Result;
}

Integer TStrings::AddObject(const std::string& S, TObject* AObject) {
    Integer Result = Add(S);
    PutObject(Result, AObject);
    return Result;
}

// Copies each string of Strings together with its object, in order, through AddObject, so sorting
// and duplicate rules of a descendant apply to every item. A null source adds nothing.
void TStrings::AddStrings(TStrings* Strings) {
    if (!Strings) return;
    WithUpdate(this, [&] {
        for (Integer I = 0; I < Strings->Count(); ++I) AddObject(Strings->Get(I), Strings->GetObject(I));
    });
}

// Inserts the string first and then attaches the object at the same index. In this base PutObject
// discards the object, so only descendants that store objects keep it.
void TStrings::InsertObject(Integer Index, const std::string& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

// Base replacement deletes the line and reinserts the new text at the same index, carrying the old
// object across. Descendants with direct storage override it.
void TStrings::Put(Integer Index, const std::string& S) {
    TObject* Obj = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, Obj);
}

// The base class stores no objects: GetObject always yields null and PutObject ignores its
// argument. So, unless overridden, IndexOfObject(nullptr) returns 0 for any non-empty list.
TObject* TStrings::GetObject(Integer) const { return nullptr; }
void TStrings::PutObject(Integer, TObject*) {}

// The first string and object are saved before Index1 is overwritten, so each side ends up with
// the other's string and object.
void TStrings::Exchange(Integer Index1, Integer Index2) {
    WithUpdate(this, [&] {
        std::string S1 = Get(Index1);
        TObject* O1 = GetObject(Index1);
        Put(Index1, Get(Index2));
        PutObject(Index1, GetObject(Index2));
        Put(Index2, S1);
        PutObject(Index2, O1);
    });
}

// NewIndex is applied after the delete. For example, moving 0 to 2 in [a,b,c] deletes a, giving
// [b,c], and then inserts at 2, giving [b,c,a].
void TStrings::Move(Integer CurIndex, Integer NewIndex) {
    if (CurIndex == NewIndex) return;
    WithUpdate(this, [&] {
        std::string S = Get(CurIndex);
        TObject* Obj = GetObject(CurIndex);
        Delete(CurIndex);
        InsertObject(NewIndex, S, Obj);
    });
}

// Base comparison ignores case through AnsiCompareText. IndexOf, IndexOfName and a sorted
// TStringList's Find all go through this virtual method.
Integer TStrings::CompareStrings(const std::string& S1, const std::string& S2) const {
    return AnsiCompareText(S1, S2);
}

Integer TStrings::IndexOf(const std::string& S) const {
    for (Integer I = 0; I < Count(); ++I)
        if (CompareStrings(Get(I), S) == 0) return I;
    return -1;
}

Integer TStrings::IndexOfObject(TObject* AObject) const {
    for (Integer I = 0; I < Count(); ++I)
        if (GetObject(I) == AObject) return I;
    return -1;
}

// Strings are compared byte for byte with !=, so case matters here, unlike in IndexOf. Objects and
// delimiter settings are not compared.
bool TStrings::Equals(TStrings* Strings) const {
    if (!Strings || Strings->Count() != Count()) return false;
    for (Integer I = 0; I < Count(); ++I)
        if (Get(I) != Strings->Get(I)) return false;
    return true;
}

// Only the first separator splits a line, so "a=b=c" has the name "a". Lines without a separator
// never match.
Integer TStrings::IndexOfName(const std::string& Name) const {
    for (Integer I = 0; I < Count(); ++I) {
        std::string S = Get(I);
        auto P = S.find(FNameValueSeparator);
        if (P != std::string::npos && CompareStrings(S.substr(0, P), Name) == 0) return I;
    }
    return -1;
}

std::string TStrings::Names(Integer Index) const {
    std::string S = Get(Index);
    auto P = S.find(FNameValueSeparator);
    return P == std::string::npos ? std::string() : S.substr(0, P);
}

std::string TStrings::Values(const std::string& Name) const {
    Integer I = IndexOfName(Name);
    return I < 0 ? std::string() : ValueFromIndex(I);
}

// The value is everything after the first separator, e.g. "a=b=c" yields "b=c". A line without a
// separator yields an empty value.
std::string TStrings::ValueFromIndex(Integer Index) const {
    std::string S = Get(Index);
    auto P = S.find(FNameValueSeparator);
    return P == std::string::npos ? std::string() : S.substr(P + 1);
}

// A non-empty value replaces the matching line in place or appends a new one. An empty value
// deletes the line, so this call never stores an empty value. An empty value for a missing name
// does nothing.
void TStrings::SetValues(const std::string& Name, const std::string& Value) {
    Integer I = IndexOfName(Name);
    if (!Value.empty()) {
        std::string Line = Name + FNameValueSeparator + Value;
        if (I < 0) Add(Line);
        else Put(I, Line);
    } else if (I >= 0) {
        Delete(I);
    }
}

// Every line, including the last, is followed by sLineBreak, so an empty list gives an empty
// string.
std::string TStrings::GetTextStr() const {
    std::string R;
    for (Integer I = 0; I < Count(); ++I) {
        R += Get(I);
        R += sLineBreak;
    }
    return R;
}

// A line ends at CR, LF or CRLF, and CRLF is consumed as one break, while LF followed by CR counts
// as two. A final break adds no empty line, so "a\r\nb\r\n" gives two lines and round-trips with
// GetTextStr, while "a\n\nb" gives "a", "" and "b".
void TStrings::SetTextStr(const std::string& Value) {
    WithUpdate(this, [&] {
        Clear();
        std::size_t I = 0, N = Value.size();
        while (I < N) {
            std::size_t Start = I;
            while (I < N && Value[I] != '\r' && Value[I] != '\n') ++I;
            Add(Value.substr(Start, I - Start));
            if (I < N && Value[I] == '\r') ++I;
            if (I < N && Value[I] == '\n') ++I;
        }
    });
}

std::string TStrings::DelimitedText() const {
    // A lone empty string is written as two quote characters so that it is not read back as an
    // empty list.
    if (Count() == 1 && Get(0).empty()) return std::string(2, FQuoteChar);
    std::string R;
    for (Integer I = 0; I < Count(); ++I) {
        std::string S = Get(I);
        bool Quote = false;
        for (char C : S) {
            // An item is quoted when it contains a quote, the delimiter or a NUL, or, when not
            // strict, any byte up to space. Embedded quotes are doubled by AnsiQuotedStr. Other
            // empty items stay bare, e.g. ["", "x"] gives ",x", which SetDelimitedText reads back
            // as two items.
            if ((!FStrictDelimiter && static_cast<unsigned char>(C) <= ' ') || C == FQuoteChar || C == FDelimiter ||
                C == '\0') {
                Quote = true;
                break;
            }
        }
        if (I > 0) R += FDelimiter;
        R += Quote ? AnsiQuotedStr(S, FQuoteChar) : S;
    }
    return R;
}

void TStrings::SetDelimitedText(const std::string& Value) {
    // When not strict, bytes up to space other than NUL are skipped around items. In strict mode
    // nothing is skipped.
    auto Blank = [this](char C) { return !FStrictDelimiter && C != '\0' && static_cast<unsigned char>(C) <= ' '; };
    WithUpdate(this, [&] {
        Clear();
        const char* P = Value.c_str();
        while (Blank(*P)) ++P;
        while (*P) {
            std::string S;
            if (*P == FQuoteChar) {
                // AnsiExtractQuotedStr leaves P just past the closing quote. Text right after it
                // becomes a separate item, e.g. "\"a\"b" with comma settings gives "a" and "b".
                S = AnsiExtractQuotedStr(P, FQuoteChar);
            } else {
                const char* Start = P;
                while (*P && *P != FDelimiter && (FStrictDelimiter || static_cast<unsigned char>(*P) > ' ')) ++P;
                S.assign(Start, static_cast<std::size_t>(P - Start));
            }
            Add(S);
            while (Blank(*P)) ++P;
            if (*P == FDelimiter) {
                // A delimiter that ends the text adds a trailing empty item, so "a," gives "a" and
                // "". Only the very next byte is checked, so "a, " gives just "a". Two delimiters
                // in a row yield an empty item between them.
                if (P[1] == '\0') Add(std::string());
                do ++P; while (Blank(*P));
            }
        }
    });
}

// The work is done on a temporary copy, so this list's delimiter settings stay untouched and the
// method can be const. Assign copies the settings, which are then replaced by comma, double quote
// and non-strict.
std::string TStrings::CommaText() const {
    TStringList Copy;
    Copy.Assign(const_cast<TStrings*>(this));
    Copy.SetDelimiter(',');
    Copy.SetQuoteChar('"');
    Copy.SetStrictDelimiter(false);
    return Copy.DelimitedText();
}

// The list's own settings are switched for the parse and restored on both the normal path and the
// exception path.
void TStrings::SetCommaText(const std::string& Value) {
    char OldDelimiter = FDelimiter, OldQuote = FQuoteChar;
    bool OldStrict = FStrictDelimiter;
    FDelimiter = ',';
    FQuoteChar = '"';
    FStrictDelimiter = false;
    try {
        SetDelimitedText(Value);
    } catch (...) {
        FDelimiter = OldDelimiter;
        FQuoteChar = OldQuote;
        FStrictDelimiter = OldStrict;
        throw;
    }
    FDelimiter = OldDelimiter;
    FQuoteChar = OldQuote;
    FStrictDelimiter = OldStrict;
}

void TStrings::BeginUpdate() {
    // SetUpdateState(true) runs before the increment and SetUpdateState(false) runs after the
    // decrement. In both calls the count is zero, so TStringList's Changing and Changed guards let
    // the events through. Nested pairs fire nothing.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    // An unmatched EndUpdate is ignored, so the count never goes negative.
    if (FUpdateCount <= 0) return;
    --FUpdateCount;
    if (FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// Copies the delimiter, quote, name separator and strict flag, then the items with their objects.
// Sorted, case and duplicate settings are not copied here. Assigning a list to itself does
// nothing, and non-TStrings sources go to TPersistent::Assign.
void TStrings::Assign(TPersistent* Source) {
    if (auto* Src = dynamic_cast<TStrings*>(Source)) {
        if (Src == this) return;
        WithUpdate(this, [&] {
            Clear();
            FDelimiter = Src->FDelimiter;
            FQuoteChar = Src->FQuoteChar;
            FNameValueSeparator = Src->FNameValueSeparator;
            FStrictDelimiter = Src->FStrictDelimiter;
            AddStrings(Src);
        });
        return;
    }
    TPersistent::Assign(Source);
}

void TStrings::LoadFromStream(TStream* Stream) {
    // Reads everything from the current position to the end in one buffer. A negative remainder is
    // treated as zero, which still clears the list.
    Int64 Size = Stream->Size() - Stream->Position();
    std::string Data(static_cast<std::size_t>(Size > 0 ? Size : 0), '\0');
    if (!Data.empty()) Stream->ReadBuffer(Data.data(), static_cast<Int64>(Data.size()));
    SetTextStr(Data);
}

void TStrings::SaveToStream(TStream* Stream) {
    std::string Data = GetTextStr();
    // An empty list writes nothing to the stream.
    if (!Data.empty()) Stream->WriteBuffer(Data.data(), static_cast<Int64>(Data.size()));
}

void TStrings::LoadFromFile(const std::string& FileName) {
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&Stream);
}

void TStrings::SaveToFile(const std::string& FileName) {
    TFileStream Stream(FileName, fmCreate);
    SaveToStream(&Stream);
}

// ---------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
    // Owned objects are deleted directly, without Changing or Changed notifications.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (FOwnsObjects)
        for (auto& Item : FList) delete Item.FObject;
}

void TStringList::CheckIndex(Integer Index) const {
    // Valid indexes are 0 to Count-1. Error throws EStringListError with the index formatted into
    // the message.
    if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
}

void TStringList::Changed() {
    // Events are held back while an update is open; EndUpdate then delivers a single OnChange.
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
    if (Updating) Changing();
    else Changed();
}

Integer TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
    return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

Integer TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

// An unsorted list appends. A sorted list inserts at the position Find reports. On a duplicate,
// dupIgnore returns the existing index without attaching the object, dupError throws, and
// dupAccept inserts beside the equal items.
Integer TStringList::AddObject(const std::string& S, TObject* AObject) {
    Integer Result;
    if (!FSorted) {
        Result = Count();
    } else if (Find(S, Result)) {
        switch (FDuplicates) {
            case dupIgnore: return Result;
            case dupError: throw EStringListError("String list does not allow duplicates");
            case dupAccept: break;
        }
    }
    InsertItem(Result, S, AObject);
    return Result;
}

// Performs no bounds or sorted check; InsertObject and AddObject validate before calling it.
void TStringList::InsertItem(Integer Index, const std::string& S, TObject* AObject) {
    Changing();
    FList.insert(FList.begin() + Index, TStringItem{S, AObject});
    Changed();
}

void TStringList::Insert(Integer Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(Integer Index, const std::string& S, TObject* AObject) {
    if (FSorted) throw EStringListError("Operation not allowed on sorted list");
    // Index may equal Count, which appends.
    if (Index < 0 || Index > Count()) Error("List index out of bounds (%d)", Index);
    InsertItem(Index, S, AObject);
}

void TStringList::Clear() {
    if (FList.empty()) return;
    Changing();
    std::vector<TStringItem> Old;
    // The items are moved out first, so the list is already empty while owned objects are
    // destroyed. An empty list returns without events.
    Old.swap(FList);
    if (FOwnsObjects)
        for (auto& Item : Old) delete Item.FObject;
    Changed();
}

void TStringList::Delete(Integer Index) {
    CheckIndex(Index);
    Changing();
    // The pointer is read before the erase and deleted after it.
    TObject* Obj = FList[static_cast<std::size_t>(Index)].FObject;
    FList.erase(FList.begin() + Index);
    if (FOwnsObjects) delete Obj;
    Changed();
}

void TStringList::Exchange(Integer Index1, Integer Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
    Changed();
}

bool TStringList::Find(const std::string& S, Integer& Index) const {
    Integer L = 0, H = Count() - 1;
    bool Result = false;
    while (L <= H) {
        Integer I = (L + H) / 2;
        Integer C = CompareStrings(FList[static_cast<std::size_t>(I)].FString, S);
        if (C < 0) {
            L = I + 1;
        } else {
            H = I - 1;
            if (C == 0) {
                Result = true;
                if (FDuplicates != dupAccept) L = I;
            }
        }
    }
    Index = L;
    return Result;
}

// Unsorted lists scan linearly. Sorted lists use Find, which returns the first equal item only
// under dupAccept.
Integer TStringList::IndexOf(const std::string& S) const {
    if (!FSorted) return TStrings::IndexOf(S);
    Integer I;
    return Find(S, I) ? I : -1;
}

std::string TStringList::Get(Integer Index) const {
    CheckIndex(Index);
    return FList[static_cast<std::size_t>(Index)].FString;
}

void TStringList::Put(Integer Index, const std::string& S) {
    // Changing a string could break the order of a sorted list, so Put is refused there. PutObject
    // stays allowed.
    if (FSorted) throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(Index);
    Changing();
    FList[static_cast<std::size_t>(Index)].FString = S;
    Changed();
}

TObject* TStringList::GetObject(Integer Index) const {
    CheckIndex(Index);
    return FList[static_cast<std::size_t>(Index)].FObject;
}

void TStringList::PutObject(Integer Index, TObject* AObject) {
    CheckIndex(Index);
    Changing();
    FList[static_cast<std::size_t>(Index)].FObject = AObject;
    Changed();
}

void TStringList::Sort() {
    // Sort and CustomSort do nothing on a list that is already Sorted; CustomSort then ignores
    // Compare.
    if (!FSorted) SortItems(nullptr);
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
    if (!FSorted) SortItems(Compare);
}

void TStringList::SortItems(const TStringListSortCompare& Compare) {
    // Lists of zero or one item return without firing events.
    if (Count() <= 1) return;
    Changing();
    // A comparer sees indexes into the list, so sort a permutation and apply it.
    std::vector<Integer> Order(FList.size());
    for (std::size_t I = 0; I < Order.size(); ++I) Order[I] = static_cast<Integer>(I);
    // The stable sort keeps equal items in their current order. FList is untouched until the
    // permutation is applied, so a comparer may read the list by index.
    std::stable_sort(Order.begin(), Order.end(), [&](Integer A, Integer B) {
        if (Compare) return Compare(this, A, B) < 0;
        return CompareStrings(FList[static_cast<std::size_t>(A)].FString, FList[static_cast<std::size_t>(B)].FString) < 0;
    });
    std::vector<TStringItem> Sorted;
    Sorted.reserve(FList.size());
    // Items are moved into the new vector in sorted order and swapped in, and Changed fires once.
    for (Integer I : Order) Sorted.push_back(std::move(FList[static_cast<std::size_t>(I)]));
    FList.swap(Sorted);
    Changed();
}

void TStringList::SetSorted(bool Value) {
    if (FSorted == Value) return;
    // The list is sorted before the flag is set, and turning the flag off keeps the current order.
    if (Value) SortItems(nullptr);
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (FCaseSensitive == Value) return;
    FCaseSensitive = Value;
    // Find depends on CompareStrings order, so a sorted list is resorted under the new rule.
    if (FSorted) SortItems(nullptr);
}

} // namespace rtl
