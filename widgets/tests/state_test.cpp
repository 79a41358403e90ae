// Component state through the INI store: what is written, what comes back, and failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/typinfo.h"
#include "testform.h"
#include "ui/services.h"
#include "widgets/messages.h"
#include "widgets/state.h"

using namespace widgets;
namespace fs = std::filesystem;

namespace {

// Two values whose published names, in this order, are "bdIn" and "bdOut"; the state stores and
// reads back these names rather than numbers.
enum TDirection { bdIn, bdOut };
// Members of the set type; a stored set is written as their names in brackets, such as
// "[opFirst,opThird]".
enum TOption { opFirst, opSecond, opThird };
using TOptions = rtl::TSet<TOption, 8>;

// A component with one property of each kind the state keeps.
class TSettings : public rtl::TComponent {
public:
    using rtl::TComponent::TComponent;
    const std::string& Text() const { return FText; }
    void SetText(const std::string& V) { FText = V; }
    rtl::Integer Count() const { return FCount; }
    void SetCount(rtl::Integer V) { FCount = V; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool V) { FChecked = V; }
    TDirection Direction() const { return FDirection; }
    void SetDirection(TDirection V) { FDirection = V; }
    TOptions Options() const { return FOptions; }
    void SetOptions(TOptions V) { FOptions = V; }
    double Ratio() const { return FRatio; }
    void SetRatio(double V) { FRatio = V; }
    char Mark() const { return FMark; }
    void SetMark(char V) { FMark = V; }
    // Hands out the list it owns, so tests fill and clear it in place, while the setter only
    // copies entries from another list through Assign.
    rtl::TStrings* Lines() { return &FLines; }
    void SetLines(rtl::TStrings* V) { FLines.Assign(V); }

private:
    std::string FText;
    rtl::Integer FCount = 0;
    bool FChecked = false;
    TDirection FDirection = bdIn;
    TOptions FOptions;
    double FRatio = 0;
    // Starts as 'x', the same value the round-trip test puts back before restoring '#'.
    char FMark = 'x';
    rtl::TStringList FLines;
};

// Registers each property under the name used after the dot in a stored entry, with its getter and
// setter; the state finds properties through this table, so "opts.Nothing" has no match here.
const auto SettingsPublished = rtl::TPublished<TSettings, rtl::TComponent>("TSettings")
    .Str("Text", &TSettings::Text, &TSettings::SetText)
    .Int("Count", &TSettings::Count, &TSettings::SetCount)
    .Bool("Checked", &TSettings::Checked, &TSettings::SetChecked)
    .Enum("Direction", &TSettings::Direction, &TSettings::SetDirection, {"bdIn", "bdOut"}, 0, "TDirection")
    .Set("Options", &TSettings::Options, &TSettings::SetOptions, {"opFirst", "opSecond", "opThird"}, "TOptions")
    .Float("Ratio", &TSettings::Ratio, &TSettings::SetRatio)
    .Char("Mark", &TSettings::Mark, &TSettings::SetMark)
    .Obj("Lines", &TSettings::Lines, &TSettings::SetLines);

// Binary mode keeps the "\r\n" line ends intact, so tests can check the exact bytes the INI store
// wrote.
std::string ReadFile(const fs::path& P) {
    std::ifstream In(P, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

// Each test gets a form that owns an INI store, a state writing to section "Main", and two
// components named "e_fieldterminator" and "opts" whose names start the stored entries.
class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random seed and the test name make the directory unique for each test, and removing
        // it first clears anything left over from an earlier run.
        Dir = fs::temp_directory_path() / ("widgets_state_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        Form = widgets::testing::NewTestForm();
        Store = new TOvcIniFileStore(Form);
        Store->SetIniFileName((Dir / "Tarnix.ini").string());
        State = new TOvcComponentState(Form);
        State->SetSection("Main");
        State->SetStorage(Store);
        State->SetActive(false);   // as the main window: every save writes
        Edit = new TSettings(Form);
        Edit->SetName("e_fieldterminator");
        Other = new TSettings(Form);
        Other->SetName("opts");
    }
    void TearDown() override {
        Form->Free();
        std::error_code Ec;
        // Gives back write permission so the read-only file from the unwritable-file test can be
        // deleted; the error_code overloads keep a missing file from throwing.
        fs::permissions(Dir / "Tarnix.ini", fs::perms::owner_all, Ec);
        fs::remove_all(Dir, Ec);
    }
    // Adds raw "Component.Property" strings exactly as given, blanks and bad forms included, so
    // tests can check how the state cleans them up.
    void Keep(std::initializer_list<const char*> Entries) {
        for (const char* E : Entries) State->StoredProperties()->Add(E);
    }
    fs::path Ini() const { return Dir / "Tarnix.ini"; }

    fs::path Dir;
    rtl::TComponent* Form = nullptr;
    TOvcIniFileStore* Store = nullptr;
    TOvcComponentState* State = nullptr;
    TSettings* Edit = nullptr;
    TSettings* Other = nullptr;
};

} // namespace

// Eleven entries go in and nine are left after saving; simple values land in [Main], while the
// list gets its own section, "Main.opts.Lines", holding a Count and Item0 to Item2.
TEST_F(StateTest, SavesAndRestoresEachKind) {
    Keep({"e_fieldterminator.Text", "opts.Count", "opts.Checked", "opts.Direction", "opts.Options", "opts.Ratio",
           "opts.Mark", "opts.Lines", "opts.Nothing", "nobody.Text", "no dot"});
    Edit->SetText(" | ");
    Other->SetCount(-42);
    Other->SetChecked(true);
    Other->SetDirection(bdOut);
    Other->SetOptions(TOptions{opFirst, opThird});
    Other->SetRatio(2.5);
    Other->SetMark('#');
    Other->Lines()->Add("first");
    Other->Lines()->Add(" second ");
    Other->Lines()->Add("third");
    State->SaveState();
    EXPECT_TRUE(State->Saved());
    EXPECT_EQ(State->StoredProperties()->Count(), 9);   // the entries that name nothing are gone

    const std::string Text = ReadFile(Ini());
    // Appending "\r\n" means each line must match in full, so for example "opts.Count=-42" cannot
    // match the start of a longer value.
    for (const char* Line : {"[Main]", "e_fieldterminator.Text=\" | \"", "opts.Count=-42", "opts.Checked=True",
                             "opts.Direction=bdOut", "opts.Options=[opFirst,opThird]", "opts.Ratio=2.5", "opts.Mark=#",
                             "[Main.opts.Lines]", "Count=3", "Item0=first", "Item1=\" second \"", "Item2=third"}) {
        EXPECT_NE(Text.find(std::string(Line) + "\r\n"), std::string::npos) << Line << "\n" << Text;
    }

    // Every property is changed away from its saved value, so each assertion below can only pass
    // if restoring really read it back.
    Edit->SetText("changed");
    Other->SetCount(1);
    Other->SetChecked(false);
    Other->SetDirection(bdIn);
    Other->SetOptions(TOptions{});
    Other->SetRatio(0);
    Other->SetMark('x');
    Other->Lines()->Clear();
    State->RestoreState();
    EXPECT_TRUE(State->Restored());
    EXPECT_EQ(Edit->Text(), " | ");
    EXPECT_EQ(Other->Count(), -42);
    EXPECT_TRUE(Other->Checked());
    EXPECT_EQ(Other->Direction(), bdOut);
    EXPECT_TRUE(Other->Options() == (TOptions{opFirst, opThird}));
    EXPECT_EQ(Other->Ratio(), 2.5);
    EXPECT_EQ(Other->Mark(), '#');
    ASSERT_EQ(Other->Lines()->Count(), 3);
    // " second " keeps its blanks because it was written in quotes and unquoted on reading.
    EXPECT_EQ(Other->Lines()->Strings(1), " second ");
}

TEST_F(StateTest, TerminatorsKeepTheirBlanks) {
    // Saved and restored trimmed, " " came back empty and " | " as "|".
    Keep({"e_fieldterminator.Text"});
    // Covers a lone blank, a bar padded with blanks, a lone quote character and a leading tab.
    for (const char* Terminator : {" ", " | ", "\"", "\tx"}) {
        SCOPED_TRACE(Terminator);
        Edit->SetText(Terminator);
        State->SaveState();
        Edit->SetText("?");
        State->RestoreState();
        EXPECT_EQ(Edit->Text(), Terminator);
        // A second program run reads the same file.
        auto* Again = new TOvcIniFileStore(nullptr);
        Again->SetIniFileName(Ini().string());
        EXPECT_EQ(Again->ReadString("Main", "e_fieldterminator.Text", "?"), Terminator);
        Again->Free();
    }
}

TEST_F(StateTest, SetAndEnumerationTexts) {
    Keep({"opts.Options", "opts.Direction"});
    // Set text is read with the names in any order and blanks around them; here it has no brackets
    // and still gives {opFirst, opThird}.
    Store->WriteString("Main", "opts.Options", "opThird , opFirst");
    // Because the name matches only in its exact case, Direction stays bdIn.
    Store->WriteString("Main", "opts.Direction", "BDOUT");   // another case: not taken
    State->RestoreState();
    EXPECT_TRUE(Other->Options() == (TOptions{opFirst, opThird}));
    EXPECT_EQ(Other->Direction(), bdIn);
    Other->SetOptions(TOptions{});
    State->SaveState();
    // An empty set is written as "[]" and not as an empty string.
    EXPECT_EQ(Store->ReadString("Main", "opts.Options", "?"), "[]");
    // The unknown name "bogus" is dropped, while opSecond is still taken.
    Store->WriteString("Main", "opts.Options", "[opSecond,bogus]");
    State->RestoreState();
    EXPECT_TRUE(Other->Options() == (TOptions{opSecond}));
}

// Ratio cannot parse "not a number" and keeps 1.25, and restoring still goes on to the next entry,
// so Count becomes 17.
TEST_F(StateTest, BadStoredValueLeavesThePropertyAndGoesOn) {
    Keep({"opts.Ratio", "opts.Count"});
    Other->SetRatio(1.25);
    Store->WriteString("Main", "opts.Ratio", "not a number");
    Store->WriteString("Main", "opts.Count", "17");
    State->RestoreState();
    EXPECT_EQ(Other->Ratio(), 1.25);
    EXPECT_EQ(Other->Count(), 17);
}

// Saving an empty list removes its whole section from the file, and restoring with no Count key
// leaves the list that is in memory unchanged.
TEST_F(StateTest, EmptyListErasesItsSection) {
    Keep({"opts.Lines"});
    Other->Lines()->Add("one");
    State->SaveState();
    EXPECT_EQ(Store->ReadString("Main.opts.Lines", "Count", ""), "1");
    Other->Lines()->Clear();
    State->SaveState();
    EXPECT_EQ(ReadFile(Ini()).find("Main.opts.Lines"), std::string::npos);
    Other->Lines()->Add("kept");
    State->RestoreState();   // no Count: the list stays as it is
    EXPECT_EQ(Other->Lines()->Count(), 1);
}

// An active state skips saving until it has restored once; OnSaveState fires only for a save that
// really writes, so the count goes from 0 to 1.
TEST_F(StateTest, AnActiveStateThatNeverRestoredWritesNothing) {
    Keep({"opts.Count"});
    State->SetActive(true);
    int Saves = 0;
    State->OnSaveState = [&](rtl::TObject*) { ++Saves; };
    State->SaveState();
    EXPECT_FALSE(fs::exists(Ini()));
    EXPECT_EQ(Saves, 0);
    State->RestoreState();
    State->SaveState();
    EXPECT_TRUE(fs::exists(Ini()));
    EXPECT_EQ(Saves, 1);
}

// Once the file is read-only, the save throws EIniFileException, the store's open count is back to
// 0 and the file still holds the bytes of the first save.
TEST_F(StateTest, UnwritableIniFileReportsAndKeepsTheOldFile) {
    Keep({"opts.Count", "e_fieldterminator.Text"});
    Other->SetCount(5);
    State->SaveState();
    const std::string Before = ReadFile(Ini());
    fs::permissions(Ini(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Other->SetCount(6);
    EXPECT_THROW(State->SaveState(), rtl::EIniFileException);
    EXPECT_EQ(Store->OpenCount(), 0);   // closed on the way out
    EXPECT_EQ(ReadFile(Ini()), Before);
}

// The entry with blanks around its name and dot is stored trimmed once it is saved, and renaming
// "opts" to "options" rewrites its entry and its key.
TEST_F(StateTest, EntriesFollowRenamesAndRemovals) {
    Keep({"opts.Count", " e_fieldterminator . Text "});
    State->RestoreState();   // the entries now know their components
    Other->SetCount(3);
    Other->SetName("options");
    State->SaveState();
    EXPECT_EQ(State->StoredProperties()->Strings(0), "options.Count");
    EXPECT_EQ(State->StoredProperties()->Strings(1), "e_fieldterminator.Text");
    EXPECT_EQ(Store->ReadString("Main", "options.Count", ""), "3");
    Other->Free();
    Other = nullptr;
    // Freeing the component drops its entry, which leaves only the Text entry.
    EXPECT_EQ(State->StoredProperties()->Count(), 1);
    Store->Free();   // the state stops and forgets its store
    EXPECT_EQ(State->Storage(), nullptr);
    EXPECT_FALSE(State->Active());
}

// Making a state with an owner that is not a form throws, and the owner is left with no
// components.
TEST_F(StateTest, OnlyFormsOwnAState) {
    auto* Plain = new rtl::TComponent(nullptr);
    try {
        new TOvcComponentState(Plain);
        FAIL();
    } catch (const EOvcException& E) {
        EXPECT_EQ(E.Message(), "This component can only be used on forms");
    }
    EXPECT_EQ(Plain->ComponentCount(), 0);
    Plain->Free();
    EXPECT_EQ(State->About(), "v4.01");
    // With an empty section name, the state uses the form's class name instead.
    State->SetSection("");
    EXPECT_EQ(State->Section(), Form->ClassName());
}

namespace {
// Counts calls to DoOpen and DoClose; its reads always return the default and its writes do
// nothing, so only open and close nesting is seen.
class TCountingStore : public TOvcAbstractStore {
public:
    using TOvcAbstractStore::TOvcAbstractStore;
    int Opens = 0, Closes = 0;
    std::string ReadString(const std::string&, const std::string&, const std::string& D) override { return D; }
    void WriteString(const std::string&, const std::string&, const std::string&) override {}

protected:
    void DoOpen() override { ++Opens; }
    void DoClose() override { ++Closes; }
};
} // namespace

TEST_F(StateTest, StoreOpensOnceAndNames) {
    TCountingStore S(nullptr);
    // Opens nest: only the first Open reaches DoOpen, and only the Close that balances it reaches
    // DoClose, which is why Closes is still 0 after one Close.
    S.Open();
    S.Open();
    S.Close();
    EXPECT_EQ(S.Closes, 0);
    S.Close();
    EXPECT_EQ(S.Opens, 1);
    EXPECT_EQ(S.Closes, 1);
    // ReadString returns the default, so ReadInteger gives back 7.
    EXPECT_EQ(S.ReadInteger("A", "B", 7), 7);

    TOvcIniFileStore I(nullptr);
    const std::string Exe = rtl::ExtractFileName(ui::Application->ExeName());
    // With no name set, the file name is the program's file name with its extension changed to
    // ".INI".
    EXPECT_EQ(I.IniFileName(), rtl::ChangeFileExt(Exe, ".INI"));
    I.SetIniFileName("settings");
    // A name with no extension gets ".INI" added, while "a.b" already has one and is kept as
    // given.
    EXPECT_EQ(I.IniFileName(), "settings.INI");
    I.SetIniFileName("a.b");
    EXPECT_EQ(I.IniFileName(), "a.b");
    I.SetIniFileName("sub\\x.ini");
    I.SetUseExeDir(true);
    // With UseExeDir on, the file sits in the program's directory; only the file part "x.ini" is
    // used, and "sub\\" is dropped.
    EXPECT_EQ(I.FilePath(), rtl::ExtractFilePath(ui::Application->ExeName()) + "x.ini");
}
