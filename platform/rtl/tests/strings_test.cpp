// Tests of TStrings and TStringList.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/classes.h"

using namespace rtl;

namespace {
// Copies the strings in index order into a vector, so whole lists compare with a single EXPECT_EQ.
std::vector<std::string> Items(const TStrings& L) {
    std::vector<std::string> R;
    for (Integer I = 0; I < L.Count(); ++I) R.push_back(L[I]);
    return R;
}
using V = std::vector<std::string>;

// Counts its own destructions in the caller's int, so a test can see when an owning list frees its
// objects.
class TCounted : public TObject {
public:
    explicit TCounted(int& Freed) : FFreed(Freed) {}
    ~TCounted() override { ++FFreed; }
private:
    int& FFreed;
};
} // namespace

TEST(StringList, SortedAddFollowsDuplicates) {
    struct Case { TDuplicates dup; V expect; bool raises; };
    const Case kCases[] = {
        {dupIgnore, {"a", "b", "c"}, false},
        {dupAccept, {"a", "B", "b", "c"}, false},   // before the equal one
        {dupError, {"a", "b", "c"}, true},
    };
    // Each list sorts "c", "a", "b" into a, b, c; adding "B", which equals "b" when case is
    // ignored, then shows what each duplicates mode does with an equal string.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.dup);
        TStringList L;
        L.SetDuplicates(c.dup);
        L.SetSorted(true);
        L.Add("c");
        L.Add("a");
        L.Add("b");
        if (c.raises) {
            EXPECT_THROW(L.Add("B"), EStringListError);
        } else {
            Integer At = L.Add("B");
            // Under dupAccept the new "B" also lands at 1, ahead of the equal "b".
            EXPECT_EQ(At, 1);   // dupIgnore: the index of the string already there
        }
        EXPECT_EQ(Items(L), c.expect);
    }
}

TEST(StringList, FindAndIndexOf) {
    TStringList L;
    L.SetSorted(true);
    for (const char* S : {"delta", "alpha", "Charlie", "bravo"}) L.Add(S);
    EXPECT_EQ(Items(L), (V{"alpha", "bravo", "Charlie", "delta"}));   // case-insensitive order
    Integer I;
    EXPECT_TRUE(L.Find("CHARLIE", I));
    EXPECT_EQ(I, 2);
    EXPECT_FALSE(L.Find("c", I));
    EXPECT_EQ(I, 2);                       // where it would go
    EXPECT_FALSE(L.Find("zulu", I));
    EXPECT_EQ(I, 4);
    EXPECT_EQ(L.IndexOf("Bravo"), 1);
    EXPECT_EQ(L.IndexOf("echo"), -1);
    EXPECT_THROW(L.Insert(0, "x"), EStringListError);   // no places on a sorted list

    // Turning on case sensitivity re-sorts by byte order, which puts the capital "Charlie" first,
    // and IndexOf then needs the exact case.
    L.SetCaseSensitive(true);
    EXPECT_EQ(Items(L), (V{"Charlie", "alpha", "bravo", "delta"}));
    EXPECT_EQ(L.IndexOf("CHARLIE"), -1);

    TStringList U;
    U.Add("One");
    U.Add("two");
    // An unsorted list still ignores case in IndexOf by default.
    EXPECT_EQ(U.IndexOf("ONE"), 0);
    EXPECT_EQ(U.IndexOf("three"), -1);
}

TEST(StringList, SortAndMoves) {
    TStringList L;
    L.SetCommaText("c,a,b");
    L.Sort();
    EXPECT_EQ(Items(L), (V{"a", "b", "c"}));
    // The comparer receives the list and two indexes; negating CompareText reverses the order.
    L.CustomSort([](TStringList* List, Integer A, Integer B) { return -CompareText((*List)[A], (*List)[B]); });
    EXPECT_EQ(Items(L), (V{"c", "b", "a"}));
    L.Exchange(0, 2);
    EXPECT_EQ(Items(L), (V{"a", "b", "c"}));
    // Move(0, 2) takes "a" out and reinserts it at index 2, so the other items shift down by one.
    L.Move(0, 2);
    EXPECT_EQ(Items(L), (V{"b", "c", "a"}));
    L.Delete(1);
    EXPECT_EQ(Items(L), (V{"b", "a"}));
    L.SetStrings(0, "x");
    EXPECT_EQ(L.Strings(0), "x");
    try {
        L.Delete(5);
        ADD_FAILURE();
    } catch (const EStringListError& E) {
        // The error message carries the index that was out of range.
        EXPECT_EQ(E.Message(), "List index out of bounds (5)");
    }
    EXPECT_THROW(L.Strings(-1), EStringListError);
}

TEST(StringList, NamesAndValues) {
    TStringList L;
    // A line splits at its first "=", so "c=x=y" has the value "x=y"; Values matches names
    // ignoring case, and a line without "=" has an empty name.
    L.SetText("a=1\r\nb=2\r\nnovalue\r\nc=x=y");
    EXPECT_EQ(L.Values("B"), "2");
    EXPECT_EQ(L.Values("c"), "x=y");
    EXPECT_EQ(L.Values("novalue"), "");
    EXPECT_EQ(L.Names(0), "a");
    EXPECT_EQ(L.Names(2), "");
    EXPECT_EQ(L.ValueFromIndex(3), "x=y");
    EXPECT_EQ(L.IndexOfName("C"), 3);
    // SetValues appends an unknown name at the end, replaces an existing value in place, and
    // deletes the line when the new value is empty.
    L.SetValues("d", "4");
    L.SetValues("a", "one");
    L.SetValues("b", "");   // an empty value deletes the line
    EXPECT_EQ(Items(L), (V{"a=one", "novalue", "c=x=y", "d=4"}));
}

TEST(StringList, CommaAndDelimitedText) {
    TStringList L;
    for (const char* S : {"a", "b c", "d\"e", "", "f,g"}) L.Add(S);
    // CommaText quotes items that contain a blank, a quote or a comma, and doubles the embedded
    // quotes; an empty item leaves nothing between two commas.
    EXPECT_EQ(L.CommaText(), "a,\"b c\",\"d\"\"e\",,\"f,g\"");

    struct Case { const char* text; V expect; };
    // Blanks outside quotes split items, a trailing comma yields a final empty item, text of
    // blanks alone yields no items, and a bare "" yields one empty item.
    const Case kCases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a, \"b c\",d e", {"a", "b c", "d", "e"}},   // blanks separate unquoted items
        {"\"x\"\"y\",z", {"x\"y", "z"}},
        {"a,", {"a", ""}},
        {"a,,b", {"a", "", "b"}},
        {"  ", {}},
        {"\"\"", {""}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        L.SetCommaText(c.text);
        EXPECT_EQ(Items(L), c.expect);
    }
    L.Clear();
    L.Add("");
    // A list whose only item is empty writes it as "", so that reading it back gives one item and
    // not none.
    EXPECT_EQ(L.CommaText(), "\"\"");

    L.SetDelimiter(';');
    L.SetQuoteChar('\'');
    // StrictDelimiter stops blanks from splitting items, so "a b" stays whole, and the quote
    // character keeps the ";" inside 'c;d' from splitting.
    L.SetStrictDelimiter(true);
    L.SetDelimitedText("a b;'c;d';e");
    EXPECT_EQ(Items(L), (V{"a b", "c;d", "e"}));
    EXPECT_EQ(L.DelimitedText(), "a b;'c;d';e");
}

TEST(StringList, TextSplitsOnEveryLineEnd) {
    struct Case { const char* text; V expect; };
    const Case kCases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\n", {"a"}},              // a final line end adds no empty line
        {"a\n\n", {"a", ""}},
        {"", {}},
        {"\r\n", {""}},
    };
    TStringList L;
    for (const auto& c : kCases) {
        L.SetText(c.text);
        EXPECT_EQ(Items(L), c.expect);
    }
    L.SetText("x\ny");
    // Text always joins lines with CR LF and ends the last line with one too.
    EXPECT_EQ(L.Text(), "x\r\ny\r\n");
}

TEST(StringList, OnChangeOncePerUpdate) {
    TStringList L;
    int Changes = 0, Changings = 0;
    L.OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &L);
        ++Changes;
    };
    L.OnChanging = [&](TObject*) { ++Changings; };
    L.Add("a");
    EXPECT_EQ(Changes, 1);
    // Inside nested BeginUpdate calls no OnChange fires; only the outermost EndUpdate fires it,
    // once for the whole batch. OnChanging follows the same rule, giving 2: one for the first Add
    // and one for the batch.
    L.BeginUpdate();
    L.Add("b");
    L.Add("c");
    L.BeginUpdate();
    L.Delete(0);
    L.EndUpdate();
    EXPECT_EQ(Changes, 1);
    L.EndUpdate();
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(Changings, 2);
    L.SetText("x\ny\nz");   // one change for the whole text
    EXPECT_EQ(Changes, 3);
}

TEST(StringList, ObjectsAndAssign) {
    int Freed = 0;
    {
        // Owner(true) owns its objects, so Delete frees one at once and destruction frees the
        // other; Freed ending at 2 shows that destroying Copy freed none of the shared objects.
        TStringList Owner(true);
        Owner.AddObject("one", new TCounted(Freed));
        Owner.AddObject("two", new TCounted(Freed));
        TObject* Two = Owner.Objects(1);
        EXPECT_EQ(Owner.IndexOfObject(Two), 1);

        TStringList Copy;
        Copy.Add("old");
        // Assign replaces Copy's "old" line with Owner's strings and object pointers.
        Copy.Assign(&Owner);
        EXPECT_EQ(Items(Copy), (V{"one", "two"}));
        EXPECT_EQ(Copy.Objects(1), Two);   // objects are shared, not copied
        EXPECT_TRUE(Copy.Equals(&Owner));

        Owner.Delete(0);
        EXPECT_EQ(Freed, 1);
    }
    EXPECT_EQ(Freed, 2);

    TStringList L;
    try {
        // Assigning a null source raises EConvertError instead of clearing the list.
        L.Assign(nullptr);
        ADD_FAILURE();
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "Cannot assign a nil to a TStringList");
    }
}

TEST(StringList, FilesUseCrLf) {
    auto Path = std::filesystem::temp_directory_path() / "rtl_strings_test.txt";
    {
        std::ofstream Out(Path, std::ios::binary);
        Out << "one\ntwo\r\nthree\rfour";
    }
    TStringList L;
    // LoadFromFile accepts LF, CR LF and a lone CR; SaveToFile ends every line with CR LF,
    // including the last.
    L.LoadFromFile(Path.string());
    EXPECT_EQ(Items(L), (V{"one", "two", "three", "four"}));
    L.Add("five");
    L.SaveToFile(Path.string());
    std::ifstream In(Path, std::ios::binary);
    std::stringstream Content;
    Content << In.rdbuf();
    EXPECT_EQ(Content.str(), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
    In.close();
    std::filesystem::remove(Path);
    // The file was removed just above, so loading it now raises EFOpenError.
    EXPECT_THROW(L.LoadFromFile(Path.string()), EFOpenError);
}
