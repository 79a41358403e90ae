// Key-command tables and the processor: key sequences in, commands out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "widgets/commands.h"
#include "widgets/messages.h"

using namespace widgets;
using rtl::Byte;
using rtl::Word;

namespace {
// Key codes fed to TranslateKey. Letter and digit keys go through K, which passes the character's
// upper-case code on unchanged, so K('Q') is 81.
constexpr Byte VkShift = 16, VkHome = 36, VkLeft = 37, VkRight = 39, VkF2 = 113;
// Shift-state bytes. A case combines them by adding, so S + C stands for Shift and Ctrl held
// together.
constexpr Byte C = ss_Ctrl, S = ss_Shift;
Byte K(char Ch) { return static_cast<Byte>(Ch); }

// One key press, and the command TranslateKey must return for it.
struct KeyStep {
    Byte Key;
    Byte Shift;
    Word Expect;
};
// The steps of a case run in order on one processor. A partial two-key sequence left by one step
// is therefore still pending at the next.
struct SequenceCase {
    const char* Name;
    bool WordStar;   // "WordStar" active besides "Default"
    std::vector<KeyStep> Steps;
};

// ccPartial marks the first key of a two-key WordStar command; the command itself comes only with
// the second key. In "literal pending", the key after ccCtrlChar yields ccNoCmd, and only the next
// one is translated again.
const SequenceCase kSequences[] = {
    {"single keys", false, {{VkLeft, 0, ccLeft}, {VkLeft, C, ccWordLeft}, {VkLeft, S + C, ccExtWordLeft}, {K('Z'), S + C, ccRedo}}},
    {"plain letter is input", false, {{K('A'), 0, ccNoCmd}}},
    {"inactive grid table", false, {{VkF2, 0, ccNoCmd}}},
    {"markers", false, {{K('3'), C, ccGotoMarker3}, {K('9'), S + C, ccSetMarker9}}},
    {"two keys", true, {{K('Q'), C, ccPartial}, {K('S'), 0, ccHome}}},
    {"second key with Ctrl (Shift2 128)", true, {{K('Q'), C, ccPartial}, {K('S'), C, ccHome}}},
    {"second key with Shift", true, {{K('Q'), C, ccPartial}, {K('S'), S, ccDiscard}, {K('S'), C, ccLeft}}},
    {"Shift alone keeps the sequence", true, {{K('K'), C, ccPartial}, {VkShift, S, ccPartial}, {K('4'), 0, ccSetMarker4}}},
    {"modifier alone when idle", true, {{VkShift, S, ccNoCmd}, {K('D'), C, ccRight}}},
    {"literal pending", true, {{K('P'), C, ccCtrlChar}, {VkLeft, 0, ccNoCmd}, {VkLeft, 0, ccLeft}}},
    {"Default wins over WordStar", true, {{K('X'), C, ccCut}, {K('V'), C, ccPaste}, {K('Z'), C, ccUndo}}},
};
} // namespace

// Each case gets a fresh processor, so no pending sequence or table state leaks from one case into
// the next.
TEST(CommandProcessor, KeySequences) {
    for (const auto& Case : kSequences) {
        SCOPED_TRACE(Case.Name);
        TOvcCommandProcessor P;
        // The lookup "wordstar" finds the table named "WordStar", so table names are matched
        // without regard to case.
        P.GetCommandTable("wordstar")->SetIsActive(Case.WordStar);
        for (const auto& Step : Case.Steps) EXPECT_EQ(P.TranslateKey(Step.Key, Step.Shift), Step.Expect) << int(Step.Key);
    }
}

// The processor starts with three built-in tables in this order. Only Default is active.
TEST(CommandProcessor, BuiltInTables) {
    TOvcCommandProcessor P;
    ASSERT_EQ(P.Count(), 3);
    struct {
        const char* Name;
        int Count;
        bool Active;
    } const Expect[] = {{"Default", 64, true}, {"WordStar", 40, false}, {"Grid", 38, false}};
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(P.Table(I)->TableName(), Expect[I].Name);
        EXPECT_EQ(P.Table(I)->Count(), Expect[I].Count);
        EXPECT_EQ(P.Table(I)->IsActive(), Expect[I].Active);
    }
    // Every two-key WordStar record carries ss_Wordstar as its second shift, whatever the second
    // key is.
    for (int I = 0; I < P.Table(1)->Count(); ++I)
        if (P.Table(1)->Commands(I).Key2 != 0) {
            EXPECT_EQ(P.Table(1)->Commands(I).Shift2, ss_Wordstar);
        }
    // Translate takes a shift-state set instead of a byte. Shift+Ctrl+Home gives ccExtFirstPage.
    EXPECT_EQ(P.Translate(VkHome, ui::TShiftState{ui::ssShift, ui::ssCtrl}), ccExtFirstPage);
}

TEST(CommandProcessor, UserTablesAndErrors) {
    TOvcCommandProcessor P;
    auto* User = new TOvcCommandTable;
    User->SetTableName("Mine");
    // The processor takes the table allocated with new; the test never deletes it.
    P.Add(User);
    // "MINE" reaches the table added as "Mine".
    P.AddCommand("MINE", K('A'), 0, 0, 0, ccUserFirst + 3);
    P.AddCommand("Mine", K('B'), C, K('B'), 0, ccDelLine);
    EXPECT_EQ(P.TranslateKey(K('A'), 0), ccUserFirst + 3);
    // A user command's name is "ccUser" followed by its offset from ccUserFirst. Offset 0 gets no
    // number.
    EXPECT_EQ(CommandName(ccUserFirst + 3), "ccUser3");
    EXPECT_EQ(CommandName(ccUserFirst), "ccUser");
    EXPECT_EQ(CommandName(ccWordRight), "ccWordRight");
    // With the two-key record above, Ctrl+B alone is only partial, and a plain B completes it as
    // ccDelLine.
    EXPECT_EQ(P.TranslateKey(K('B'), C), ccPartial);
    EXPECT_EQ(P.TranslateKey(K('B'), 0), ccDelLine);

    try {
        // The keys of this record equal the record added for "MINE", so the add throws
        // EDuplicateCommand instead of replacing it.
        P.AddCommand("Mine", K('A'), 0, 0, 0, ccLeft);
        FAIL() << "duplicate keys accepted";
    } catch (const EDuplicateCommand& E) {
        EXPECT_STREQ(E.what(), "Duplicate command found while adding a new command to the table");
    }
    try {
        P.AddCommand("Nowhere", K('A'), 0, 0, 0, ccLeft);
        FAIL() << "unknown table accepted";
    } catch (const ETableNotFound& E) {
        EXPECT_STREQ(E.what(), "Command table not found or command table index out of range");
    }
    // An index past the tables throws the same ETableNotFound as an unknown name.
    EXPECT_THROW(P.Table(9), ETableNotFound);
}

// A table added under a name already present is renamed with the lowest free number: three
// "Default" tables become Default1, Default2 and Default3.
TEST(CommandProcessor, AddedNamesStayUnique) {
    TOvcCommandProcessor P;
    for (const char* Expect : {"Default1", "Default2", "Default3"}) {
        auto* CT = new TOvcCommandTable;
        CT->SetTableName("Default");
        P.Add(CT);
        EXPECT_EQ(CT->TableName(), Expect);
    }
    auto* CT = new TOvcCommandTable;
    // Trailing digits are dropped to find the base name. Because "Grid" exists, the table is
    // numbered afresh from 1, not kept as 7.
    CT->SetTableName("Grid7");   // base "Grid" exists
    P.Add(CT);
    EXPECT_EQ(CT->TableName(), "Grid1");
    auto* Digits = new TOvcCommandTable;
    Digits->SetTableName("42");   // the base keeps one character: "4", which no table has
    P.Add(Digits);
    EXPECT_EQ(Digits->TableName(), "42");
    EXPECT_EQ(P.GetCommandTable("nothing"), nullptr);
    // Index lookup ignores case as well. Grid is the third built-in table, at index 2.
    EXPECT_EQ(P.GetCommandTableIndex("grid"), 2);
}

TEST(CommandProcessor, SaveAndLoadTableFile) {
    const auto File = std::filesystem::temp_directory_path() / "widgets_cmdtable_test.txt";
    TOvcCommandProcessor P;
    // The file holds the table name on its first line, then one line per record of five
    // right-aligned numbers: key, shift, second key, second shift, command.
    P.SaveCommandTable("WordStar", File.string());
    std::ifstream In(File);
    std::string Name, First;
    std::getline(In, Name);
    std::getline(In, First);
    EXPECT_EQ(Name.substr(0, 8), "WordStar");
    EXPECT_EQ(First.substr(0, 22), "  83   4   0   0    46");   // Ctrl+S ccLeft
    In.close();

    const int Index = P.LoadCommandTable(File.string());
    // The loaded table is appended after the three built-in ones. Its name clashes with
    // "WordStar", so it becomes WordStar1.
    EXPECT_EQ(Index, 3);
    EXPECT_EQ(P.Table(Index)->TableName(), "WordStar1");
    ASSERT_EQ(P.Table(Index)->Count(), 40);
    for (int I = 0; I < 40; ++I) EXPECT_EQ(P.Table(Index)->Commands(I), P.Table(1)->Commands(I));

    // Saving a table that does not exist creates no file and throws nothing.
    P.SaveCommandTable("NoSuchTable", (File.string() + ".none"));
    EXPECT_FALSE(std::filesystem::exists(File.string() + ".none"));
    std::filesystem::remove(File);
    // Loading a missing file throws rtl::Exception.
    EXPECT_THROW(P.LoadCommandTable(File.string()), rtl::Exception);   // missing file
}

// A corrupt table file: one bad record on its third line, after a good one. Numbers that
// did not fit used to be cut to their low byte (key 300 became key 44) and loaded.
TEST(CommandProcessor, LoadRefusesACorruptTableFileWhole) {
    struct Case { const char* what; const char* line; };
    static const Case kCases[] = {
        {"key past a byte", " 300   0   0   0    46"},
        {"negative key", "  -1   0   0   0    46"},
        {"shift past a byte", "  37 256   0   0    46"},
        {"second key past a byte", "  37   4 999   0    46"},
        {"second shift past a byte", "  37   4  83 1000    46"},
        {"command past a word", "  37   0   0   0 65536"},
        {"number past an Integer", "  37   0   0   0 99999999999"},
        {"not a number", "  37   0   x   0    46"},
        {"four numbers", "  37   0   0   0"},
        {"six numbers", "  37   0   0   0    46   1"},
    };
    const auto File = std::filesystem::temp_directory_path() / "widgets_cmdtable_corrupt.txt";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        {
            // Binary mode writes the CR LF endings exactly as given.
            std::ofstream Out(File, std::ios::binary);
            Out << "Mine\r\n  39   0   0   0    55\r\n" << c.line << "\r\n\r\n";
        }
        TOvcCommandProcessor P;
        try {
            P.LoadCommandTable(File.string());
            ADD_FAILURE() << "loaded";
        } catch (const rtl::EInOutError& E) {
            EXPECT_EQ(E.Message(), "Invalid command record in " + File.string() + ", line 3");
        }
        // After the failure the processor still has only its three built-in tables, so nothing
        // from the file was added.
        EXPECT_EQ(P.Count(), 3);
        EXPECT_EQ(P.GetCommandTable("Mine"), nullptr);
    }
    // The same file with good records and blank lines loads whole.
    {
        std::ofstream Out(File, std::ios::binary);
        // The blank line between records is skipped. The second record holds the largest values
        // each field accepts: 255 for the four byte fields and 65535 for the command.
        Out << "Mine\r\n  39   0   0   0    55\r\n\r\n 255 255 255 255 65535\r\n";
    }
    TOvcCommandProcessor P;
    ASSERT_EQ(P.LoadCommandTable(File.string()), 3);
    ASSERT_EQ(P.Table(3)->Count(), 2);
    EXPECT_EQ(P.Table(3)->Commands(1), (TOvcCmdRec{255, 255, 255, 255, 65535}));
    std::filesystem::remove(File);
}

TEST(CommandProcessor, StreamsOnlyDifferencesOfBuiltInTables) {
    TOvcCommandProcessor P;
    TOvcCommandTable* Def = P.GetCommandTable("Default");
    // PutRec overwrites record 0 of Default. StreamPairs then holds just this one change as a key
    // and command pair.
    Def->PutRec(0, TOvcCmdRec{VkLeft, 0, 0, 0, ccWordLeft});   // one changed key
    const auto Pairs = Def->StreamPairs();
    ASSERT_EQ(Pairs.size(), 1u);
    EXPECT_EQ(Pairs[0].first, VkLeft);
    EXPECT_EQ(Pairs[0].second, ccWordLeft);

    // IndexOf finds the plain Right-arrow record from these fields. After the delete no plain
    // Right key is left in Default.
    Def->Delete(Def->IndexOf(TOvcCmdRec{VkRight, 0, 0, 0, 0}));
    rtl::TMemoryStream Stream;
    P.WriteTableList(&Stream);
    Stream.SetPosition(0);
    TOvcCommandProcessor Q;
    Q.ReadTableList(&Stream);
    ASSERT_EQ(Q.Count(), 3);
    const TOvcCommandTable* Read = Q.GetCommandTable("Default");
    ASSERT_EQ(Read->Count(), Def->Count());
    // Each record of the changed table is looked up by IndexOf, so the test checks membership, not
    // order.
    for (int I = 0; I < Read->Count(); ++I) EXPECT_GE(Read->IndexOf(Def->Commands(I)), 0);
    // The changed key and the deleted one both come back through WriteTableList and ReadTableList.
    EXPECT_EQ(Q.TranslateKey(VkLeft, 0), ccWordLeft);
    EXPECT_EQ(Q.TranslateKey(VkRight, 0), ccNoCmd);
}
