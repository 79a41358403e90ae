// Binary and varbinary columns through a live query, a table data set and
// cached updates: each value inserted, edited (the only change of its row) and
// deleted, and what the server then holds read by a connection of its own, in
// hex with its length. A varbinary keeps its length both ways.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/texts.h"
#include "dataset/cttable.h"
#include "dataset/tests/livequery.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace tarnix::testing;
using namespace db;

namespace {

using Bytes = std::optional<std::string>;   // nullopt: NULL

// Writes each byte as two uppercase hex digits, high nibble first, so the text is twice the
// input's length; the bytes 0x0A and 0x0B give "0A0B". Expected builds its text with this, and it
// is compared with what OnServer reads back.
std::string Hex(const std::string& B) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string H;
    for (unsigned char C : B) {
        H += Digits[C >> 4];
        H += Digits[C & 15];
    }
    return H;
}

// Makes N bytes from From upward in steps of 37, each kept to its low eight bits. Run(3, 0xF0)
// gives F0, 15, 3A, and Run(8, 3) ends in 3 + 7*37 = 262, which is 0x06. The case "changed in its
// last byte" therefore swaps 06 for 7F and keeps the first seven bytes.
std::string Run(int N, int From) {
    std::string S;
    for (int I = 0; I < N; ++I) S += static_cast<char>((From + I * 37) & 0xFF);
    return S;
}

// One table row per case. Inserted is posted by an Append and Edited replaces it by an Edit;
// nullopt in either writes NULL through Put.
struct BytesCase {
    const char* What;
    const char* Column;
    int Fixed;   // the length of a binary column, 0 for a varbinary one
    Bytes Inserted, Edited;
};

// RunCases gives each case the id one more than its position here, so the cases never share a row.
const std::vector<BytesCase>& Cases() {
    using namespace std::string_literals;
    // Built once on first call. The s-suffixed literals keep their embedded zero bytes, so "\0"s
    // has length 1 and "\x0a\0\0"s has length 3, where a plain char pointer would stop at the
    // first zero.
    static const std::vector<BytesCase> Table = {
        {"varbinary grows", "vb8", 0, "\x0a\x0b"s, "\x0a\x0b\x0c"s},
        {"varbinary of eight bytes shrinks to one zero byte", "vb8", 0, Run(8, 0xF0), "\0"s},
        {"varbinary keeps its trailing zeros", "vb8", 0, "\x0a\0"s, "\x0a\0\0"s},
        {"varbinary of a quote, a colon and a question mark", "vb8", 0, "'"s, ":?"s},
        {"varbinary NULL then bytes", "vb8", 0, std::nullopt, "\x01"s},
        {"varbinary bytes then NULL", "vb8", 0, "\x01"s, std::nullopt},
        {"varbinary of 255 bytes", "vb255", 0, Run(255, 1), Run(200, 2)},
        {"binary shorter than its length", "b8", 8, "\x0a\x0b"s, "\x0a\x0c"s},
        {"binary of its whole length, changed in its last byte", "b8", 8, Run(8, 3), Run(7, 3) + "\x7f"s},
        {"binary of one byte", "b1", 1, "\0"s, "\xff"s},
        {"binary NULL then bytes", "b8", 8, std::nullopt, "\x01"s},
    };
    return Table;
}

class BytesTest : public LiveDatabaseTest {
protected:
    BytesTest() : LiveDatabaseTest("dbBytes") {}
    void SetUp() override {
        Srv.Sql("create table bin (id int not null, name varchar(10) null, b1 binary(1) null, b8 binary(8) null, "
                "vb8 varbinary(8) null, vb255 varbinary(255) null)\n"
                "create unique index ix_bin on bin (id)");
        LiveDatabaseTest::SetUp();
    }

    // Column of row Id as the server holds it: hex and length, or "NULL".
    std::string OnServer(int Id, const std::string& Column) {
        // Reads the value and its datalength in one query, and joins them as "value/length", e.g.
        // "0A0B/2". A NULL value is reported as "NULL" without its length, and no row at all as
        // "(no row)".
        auto R = Srv.Sql("select " + Column + ", datalength(" + Column + ") from bin where id = " + std::to_string(Id));
        if (R.empty()) return "(no row)";
        return R[0][0] == "NULL" ? "NULL" : R[0][0] + "/" + R[0][1];
    }
    // What the server should hold for B in a column of that length (0: varbinary).
    static std::string Expected(const Bytes& B, int Fixed) {
        if (!B) return "NULL";
        std::string V = *B;
        // A binary column pads to its declared length with zero bytes, so "\x0a\x0b" in b8 is
        // expected as "0A0B000000000000/8". A varbinary (Fixed 0) keeps its own size.
        if (Fixed > 0) V.resize(static_cast<std::size_t>(Fixed), '\0');
        return Hex(V) + "/" + std::to_string(V.size());
    }
    // Gives -1 when no result comes back, so a failed query never reads as the expected count of
    // 0.
    int Rows(int Id) {
        auto R = Srv.Sql("select count(*) from bin where id = " + std::to_string(Id));
        return R.empty() ? -1 : std::stoi(R[0][0]);
    }
    // nullopt clears the field to NULL; any other value, including an empty or all-zero one, is
    // set as bytes.
    static void Put(TField* F, const Bytes& B) {
        if (B) F->SetAsString(*B);
        else F->Clear();
    }

    // Each case inserts, edits and deletes its own row, calling Apply after every Post and Delete.
    // The live query and the table pass a no-op, since Post and Delete reach the server by
    // themselves; cached updates pass ApplyUpdates.
    void RunCases(TCTCustomDataSet* DS, const std::function<void()>& Apply) {
        int Id = 0;
        for (const BytesCase& C : Cases()) {
            SCOPED_TRACE(C.What);
            ++Id;
            // Step names the phase reached, so an exception is reported as a failure of that
            // phase.
            std::string Step = "insert";
            try {
                DS->Append();
                DS->FieldByName("id")->SetAsInteger(Id);
                DS->FieldByName("name")->SetAsString("n");
                Put(DS->FieldByName(C.Column), C.Inserted);
                DS->Post();
                Apply();
                EXPECT_EQ(OnServer(Id, C.Column), Expected(C.Inserted, C.Fixed)) << "inserted";

                Step = "edit";
                // Locate makes the case's row current again before the edit. A failing ASSERT
                // returns from RunCases, so the remaining cases do not run.
                ASSERT_TRUE(DS->Locate("id", rtl::Variant(Id), TLocateOptions{}));
                DS->Edit();
                Put(DS->FieldByName(C.Column), C.Edited);
                DS->Post();
                Apply();
                EXPECT_EQ(OnServer(Id, C.Column), Expected(C.Edited, C.Fixed)) << "edited";

                Step = "delete";
                ASSERT_TRUE(DS->Locate("id", rtl::Variant(Id), TLocateOptions{}));
                DS->Delete();
                Apply();
                EXPECT_EQ(Rows(Id), 0) << "deleted";
            } catch (const std::exception& E) {
                ADD_FAILURE() << Step << ": " << E.what();
                // A failed Post leaves the data set in insert or edit state. Cancelling returns it
                // to browse so the next case's Append starts from there.
                if (DS->State() != dsBrowse) DS->Cancel();
            }
        }
    }

    // Each data set is owned by Form. Count numbers the names so that several data sets in one
    // test get distinct ones.
    TCTQuery* NewQuery() {
        auto* Q = new TCTQuery(Form.get());
        Q->SetName("qBytes" + std::to_string(++Count));
        Q->SetDatabase(Db);
        Q->SQL()->SetText("select id, name, b1, b8, vb8, vb255 from bin order by id");
        Q->SetRequestLive(true);
        return Q;
    }
    TCTTable* NewTable() {
        auto* T = new TCTTable(Form.get());
        T->SetName("tBytes" + std::to_string(++Count));
        T->SetDatabase(Db);
        T->SetTableName("bin");
        return T;
    }
    // Each statement writes every binary column, so an edit also writes back the unchanged ones.
    // OLD_id takes the key as it was before the edit.
    TCTLibUpdateSQL* NewUpdateObject() {
        auto* U = new TCTLibUpdateSQL(Form.get());
        U->InsertSQL()->SetText("insert bin (id, name, b1, b8, vb8, vb255) values (:id, :name, :b1, :b8, :vb8, :vb255)");
        U->ModifySQL()->SetText("update bin set name = :name, b1 = :b1, b8 = :b8, vb8 = :vb8, vb255 = :vb255 "
                                "where id = :OLD_id");
        U->DeleteSQL()->SetText("delete bin where id = :OLD_id");
        return U;
    }
};

TEST_F(BytesTest, ALiveQueryWritesEachValueAsEdited) {
    TCTQuery* Q = NewQuery();
    Q->Open();
    // No Apply is needed, because Post and Delete already send each change.
    RunCases(Q, [] {});
}

TEST_F(BytesTest, ATableDataSetWritesEachValueAsEdited) {
    TCTTable* T = NewTable();
    T->Open();
    RunCases(T, [] {});
}

TEST_F(BytesTest, CachedUpdatesWriteEachValueAsEdited) {
    TCTQuery* Q = NewQuery();
    Q->Open();
    // Cached updates are turned on after Open here. Every change waits in the log until the
    // lambda's ApplyUpdates.
    Q->SetCachedUpdates(true);
    Q->SetUpdateObject(NewUpdateObject());
    RunCases(Q, [Q] { Q->ApplyUpdates(); });
}

// A varbinary of 2 bytes in a column of 8 was read as 8 bytes padded with
// zeros and written back so; the WHERE clause of an edit compares it too.
TEST_F(BytesTest, AVarbinaryIsReadAndWrittenBackWithItsLength) {
    // vb8 holds 2 bytes in a column of 8 and vb255 holds one zero byte, while b8's 2 bytes are
    // padded to 8 by the server.
    Srv.Sql("insert bin (id, name, b1, b8, vb8, vb255) values (1, 'a', 0x00, 0x0a0b, 0x0a0b, 0x00)");
    TCTLibUpdateSQL* U = NewUpdateObject();
    struct Way {
        const char* What;
        std::function<TCTCustomDataSet*()> Open;
    };
    // The cached-updates way sets its update object before Open, unlike
    // CachedUpdatesWriteEachValueAsEdited.
    const Way Ways[] = {
        {"live query", [&] { TCTQuery* Q = NewQuery(); Q->Open(); return Q; }},
        {"table", [&] { TCTTable* T = NewTable(); T->Open(); return T; }},
        {"cached updates", [&] {
             TCTQuery* Q = NewQuery();
             Q->SetCachedUpdates(true);
             Q->SetUpdateObject(U);
             Q->Open();
             return Q;
         }},
    };
    // N gives each pass a distinct name, so the name check proves that this pass's edit reached
    // the server.
    int N = 0;
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.What);
        TCTCustomDataSet* DS = W.Open();
        ASSERT_TRUE(DS->Locate("id", rtl::Variant(1), TLocateOptions{}));
        EXPECT_EQ(DS->FieldByName("vb8")->DataType(), ftVarBytes);
        EXPECT_EQ(DS->FieldByName("vb255")->DataType(), ftVarBytes);
        EXPECT_EQ(DS->FieldByName("b8")->DataType(), ftBytes);
        EXPECT_EQ(Hex(DS->FieldByName("vb8")->AsString()), "0A0B");
        EXPECT_EQ(Hex(DS->FieldByName("vb255")->AsString()), "00");
        // Another column changes; every column is compared, and the update object writes them all.
        DS->Edit();
        DS->FieldByName("name")->SetAsString("n" + std::to_string(++N));
        DS->Post();
        // Only the cached data set needs ApplyUpdates to send the edit.
        if (DS->CachedUpdates()) DS->ApplyUpdates();
        EXPECT_EQ(Srv.Sql("select name from bin where id = 1")[0][0], "n" + std::to_string(N));
        // After an edit of name alone, vb8 must still hold 2 bytes and vb255 one, although the
        // update object wrote both back.
        EXPECT_EQ(OnServer(1, "vb8"), "0A0B/2");
        EXPECT_EQ(OnServer(1, "vb255"), "00/1");
        // A binary column reads as its full 8 bytes, both in the field and on the server.
        EXPECT_EQ(Hex(DS->FieldByName("b8")->AsString()), "0A0B000000000000");
        EXPECT_EQ(OnServer(1, "b8"), "0A0B000000000000/8");
        EXPECT_EQ(OnServer(1, "b1"), "00/1");
        // Closed before the next way opens another data set over the same row.
        DS->Close();
    }
}

// A memo of exactly the connection's text size was refused (its closing NUL
// counted) while an image of that size went; one byte more is refused for both.
TEST_F(BytesTest, AMemoOfExactlyTheTextSizeIsPostedAsAnImageIs) {
    Srv.Sql("create table lob (id int not null, memo text null, img image null)");
    // A text size of 1000 makes the boundary: 1000 bytes must be taken for both memo and image,
    // and 1001 refused for both.
    Db->SetTextSize(1000);
    auto* Q = new TCTQuery(Form.get());
    Q->SetName("qLob");
    Q->SetDatabase(Db);
    Q->SQL()->SetText("select id, memo, img from lob");
    Q->SetRequestLive(true);
    Q->Open();
    struct Case {
        const char* Column;
        int Length;
        bool Taken;
    };
    const Case Cases[] = {{"memo", 1000, true}, {"img", 1000, true}, {"memo", 1001, false}, {"img", 1001, false}};
    int Id = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Column) + " of " + std::to_string(C.Length));
        ++Id;
        Q->Append();
        Q->FieldByName("id")->SetAsInteger(Id);
        Q->FieldByName(C.Column)->SetAsString(std::string(static_cast<std::size_t>(C.Length), 'v'));
        try {
            Q->Post();
            EXPECT_TRUE(C.Taken) << "posted";
        } catch (const rtl::Exception& E) {
            EXPECT_FALSE(C.Taken) << E.Message();
            EXPECT_NE(E.Message().find(SInvalidTextSize), std::string::npos) << E.Message();
            Q->Cancel();
        }
        // A taken value must have a datalength equal to its length on the server, while a refused
        // one leaves no row.
        const std::string Expect = C.Taken ? std::to_string(C.Length) : "(no row)";
        auto R = Srv.Sql("select datalength(" + std::string(C.Column) + ") from lob where id = " + std::to_string(Id));
        EXPECT_EQ(R.empty() ? "(no row)" : R[0][0], Expect);
    }
}

} // namespace
