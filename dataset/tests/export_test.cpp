// dataset/tests/export_test.cpp — the export file of a data set in each format.
#include "core/exportfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/texts.h"
#include "dataset/memdataset.h"
#include "dataset/tests/memtest.h"
#include "ui/services.h"

using namespace tarnix;
using namespace db;
using namespace dstest;
using rtl::Variant;
namespace fs = std::filesystem;

namespace {

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("tarnix_export_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(Dir);
        // The log is cleared before each test, so counting its entries sees only the boxes this
        // test raised; the hook answers OK at once, so an error box never waits for a user.
        ui::MessageBoxLog().clear();
        ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) { return ui::IDOK_; });
    }
    void TearDown() override {
        // The hook is reset before the directory is removed, so no later test inherits the
        // OK-answering hook.
        ui::SetMessageBoxHook(nullptr);
        fs::remove_all(Dir);
    }
    std::string Path(const char* Name) const { return (Dir / Name).string(); }
    // Reads the whole file in binary mode, so the "\r\n" line ends reach the comparison unchanged
    // rather than being translated.
    static std::string Read(const std::string& File) {
        std::ifstream In(File, std::ios::binary);
        std::stringstream S;
        S << In.rdbuf();
        return S.str();
    }
    fs::path Dir;
};

// The first record has an empty NOTE. The second holds characters that are special in HTML, plus a
// comma in NOTE, so each format shows how it treats them.
std::unique_ptr<TCTCustomMemDataSet> TwoRows() {
    auto DS = std::make_unique<TCTCustomMemDataSet>(nullptr);
    DS->SetName("Sales");
    DS->FieldDefs()->Add("ID", ftInteger);
    DS->FieldDefs()->Add("ITEM", ftString, 20);
    DS->FieldDefs()->Add("NOTE", ftString, 40);
    DS->Open();
    DS->AppendRecord({Variant(1), Variant("Tea"), Variant("")});
    DS->AppendRecord({Variant(2), Variant("A<B & \"C\""), Variant("x,y")});
    return DS;
}

} // namespace

// Every format writes over the same file, so each case sees only its own output. The unknown
// numbers 3 and 9 are expected to leave an empty file and raise no box.
TEST_F(ExportTest, DelimitedFormatsWriteOneLinePerRecord) {
    auto DS = TwoRows();
    struct Case { int format; const char* text; };
    const Case Cases[] = {
        {ExportTab, "1\tTea\t\r\n2\tA<B & \"C\"\tx,y\r\n"},
        {ExportComma, "1,Tea,\r\n2,A<B & \"C\",x,y\r\n"},   // no quoting in the delimited formats
        {ExportNone, "1Tea\r\n2A<B & \"C\"x,y\r\n"},
        {ExportNone4, "1Tea\r\n2A<B & \"C\"x,y\r\n"},
        {3, ""},
        {9, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.format);
        DS->ExportToFile(C.format, Path("out.txt"));
        EXPECT_EQ(Read(Path("out.txt")), C.text);
    }
    EXPECT_TRUE(ui::MessageBoxLog().empty());
}

TEST_F(ExportTest, HtmlFormatWritesATableWithEscapedText) {
    auto DS = TwoRows();
    DS->Last();
    // Starting from the last record lets the test confirm at the end that the export puts the
    // cursor back.
    DS->ExportToFile(ExportHtml, Path("out.html"));
    const std::string Page = Read(Path("out.html"));
    // The header ends in a date that changes on every run, so only the text before it is checked.
    // An rfind starting at position 0 succeeds only when that text is a prefix of the page.
    EXPECT_EQ(Page.rfind("<HTML>\r\n<P>\r\n<TABLE WIDTH=100% CELLPADDING=1 BORDER=2>\r\n<TR>\r\n"
                         "<TD BGCOLOR=#ccccff><FONTFACE=\"ARIAL\" SIZE=3><BR>Date : ", 0),
              0u);
    // Everything from the first closing font tag after the date onward is compared whole.
    const std::string Rest = Page.substr(Page.find("</FONT></TD>\r\n"));
    EXPECT_EQ(Rest,
              "</FONT></TD>\r\n</TR>\r\n</TABLE>\r\n\r\n"
              "<TABLE CELLPADDING=2 WIDTH=100% BORDER=2>\r\n<TR>\r\n"
              "<TD BGCOLOR=#ccccff ALIGN=LEFT VALIGN=top><FONT FACE=\"ARIAL\" SIZE=2>ID</FONT></TD>\r\n"
              "<TD BGCOLOR=#ccccff ALIGN=LEFT VALIGN=top><FONT FACE=\"ARIAL\" SIZE=2>ITEM</FONT></TD>\r\n"
              "<TD BGCOLOR=#ccccff ALIGN=LEFT VALIGN=top><FONT FACE=\"ARIAL\" SIZE=2>NOTE</FONT></TD>\r\n"
              "</TR>\r\n"
              "<TR>\r\n"
              "<TD ALIGN=LEFT VALIGN=top><FONT FACE=\"ARIAL\" SIZE=2>1</FONT></TD>\r\n"
              "<TD ALIGN=LEFT VALIGN=top><FONT FACE=\"ARIAL\" SIZE=2>Tea</FONT></TD>\r\n"
              "<TD ALIGN=LEFT VALIGN=top><FONT FACE=\"ARIAL\" SIZE=2><BR></FONT></TD>\r\n"
              "</TR>\r\n"
              "<TR>\r\n"
              "<TD ALIGN=LEFT VALIGN=top><FONT FACE=\"ARIAL\" SIZE=2>2</FONT></TD>\r\n"
              // Mark-up in the data is text on the page, not mark-up.
              "<TD ALIGN=LEFT VALIGN=top><FONT FACE=\"ARIAL\" SIZE=2>A&lt;B &amp; &quot;C&quot;</FONT></TD>\r\n"
              "<TD ALIGN=LEFT VALIGN=top><FONT FACE=\"ARIAL\" SIZE=2>x,y</FONT></TD>\r\n"
              "</TR>\r\n"
              "</TABLE>\r\n</HTML>\r\n");
    EXPECT_EQ(CurrentId(DS.get()), 2);   // back on the record it was on
}

// With no records, the delimited file is expected to be empty. The HTML page still has its row of
// field names, followed directly by the closing table tag.
TEST_F(ExportTest, ADataSetWithoutRecords) {
    auto DS = TwoRows();
    DS->EmptyTable();
    DS->ExportToFile(ExportComma, Path("empty.txt"));
    EXPECT_EQ(Read(Path("empty.txt")), "");
    DS->ExportToFile(ExportHtml, Path("empty.html"));
    const std::string Page = Read(Path("empty.html"));
    EXPECT_NE(Page.find("SIZE=2>NOTE</FONT></TD>\r\n</TR>\r\n</TABLE>\r\n</HTML>\r\n"), std::string::npos);
}

// A directory stands at the target path, so the file cannot be opened for writing. The export must
// not throw. It must show exactly one error box, captioned with the data set's name, and leave the
// directory and its contents in place.
TEST_F(ExportTest, AFileThatCannotBeWrittenIsReportedInABoxAndTheOldFileStays) {
    auto DS = TwoRows();
    fs::create_directories(Dir / "locked" / "inside");
    const std::string Target = (Dir / "locked").string();
    // Moving to record 2 first lets the test check that a failed write still restores the cursor;
    // the last line checks that controls are left enabled after the failure.
    DS->SetRecNo(2);
    EXPECT_NO_THROW(DS->ExportToFile(ExportTab, Target));
    ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(ui::MessageBoxLog()[0].Text, "Error Accessing File '" + Target + "'");
    EXPECT_EQ(ui::MessageBoxLog()[0].Caption, "Sales");
    EXPECT_EQ(ui::MessageBoxLog()[0].Flags & ui::MB_ICONERROR_, ui::MB_ICONERROR_);
    EXPECT_TRUE(fs::is_directory(Dir / "locked" / "inside"));
    EXPECT_EQ(CurrentId(DS.get()), 2);
    EXPECT_FALSE(DS->ControlsDisabled());
}

// Before, a BCD value went through a Currency and lost every digit past the
// fourth decimal and beyond 15 integer digits; a save file and an export now
// carry all 38.
TEST_F(ExportTest, ExactDecimalsKeepEveryDigitThroughASaveFileAndAnExport) {
    // The values use up to 28 integer digits and 10 decimals, 38 digits in all, matching the
    // precision set on the field.
    auto DS = std::make_unique<TCTCustomMemDataSet>(nullptr);
    DS->SetName("Amounts");
    DS->FieldDefs()->Add("N", ftBCD, 10);
    DS->FieldDefs()->Find("N")->SetPrecision(38);
    DS->Open();
    const char* const Values[] = {"1234567890123456789012345678.0123456789", "-0.0000000001",
                                  "922337203685477.5807"};
    for (const char* V : Values) DS->AppendRecord({Variant(V)});
    // A round trip through a save file into a fresh data set, then compared as strings, so a
    // single lost or rounded digit shows as a mismatch.
    DS->SaveToFile(Path("amounts.bin"));
    auto Loaded = std::make_unique<TCTCustomMemDataSet>(nullptr);
    Loaded->SetName("Loaded");
    Loaded->LoadFromFile(Path("amounts.bin"));
    Loaded->Open();
    std::vector<std::string> Got;
    for (Loaded->First(); !Loaded->Eof(); Loaded->Next()) Got.push_back(Loaded->FieldByName("N")->AsString());
    EXPECT_EQ(Got, std::vector<std::string>(std::begin(Values), std::end(Values)));
    // The tab export of the loaded set must write exactly the same strings, one per line.
    Loaded->ExportToFile(ExportTab, Path("amounts.txt"));
    EXPECT_EQ(Read(Path("amounts.txt")), std::string(Values[0]) + "\r\n" + Values[1] + "\r\n" + Values[2] + "\r\n");
}
