// What a data set writes is what was edited: one table of values that bite
// (quotes, markers and comment starts inside text, bare line breaks, empty and
// blank texts, NULL, datetimes at their limits and changed only in their
// milliseconds, floats changed in their last digit, 1 MB of text and image),
// each inserted, edited and deleted through a live query, a table data set and
// cached updates, and read back byte for byte by a connection of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/texts.h"
#include "dataset/cttable.h"
#include "dataset/tests/livequery.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace tarnix::testing;
using namespace db;

namespace {

// A value of one column: NULL, bytes (texts and images), a date-time given as
// days since 1900-01-01 and 1/300 s ticks, a float, or an exact number's text.
struct Value {
    enum Kind { Null, Bytes, Date, Float, Exact } K = Null;
    std::string S;
    int Days = 0, Ticks = 0;
    double F = 0;
};
Value Nil() { return {}; }
Value Text(std::string S) { return {Value::Bytes, std::move(S)}; }
Value Stamp(int Days, int Ticks) { return {Value::Date, {}, Days, Ticks}; }
Value Real(double F) { return {Value::Float, {}, 0, 0, F}; }
Value Decimal(std::string S) { return {Value::Exact, std::move(S)}; }

// The column's value as the test compares it: bytes as they are, a date-time
// as "days:ticks", a float with all 17 digits; nullopt for NULL.
std::optional<std::string> Shown(const Value& V) {
    char Buf[64];
    switch (V.K) {
    case Value::Null: return std::nullopt;
    case Value::Bytes: case Value::Exact: return V.S;
    case Value::Date: std::snprintf(Buf, sizeof Buf, "%d:%d", V.Days, V.Ticks); return std::string(Buf);
    case Value::Float: std::snprintf(Buf, sizeof Buf, "%.17g", V.F); return std::string(Buf);
    }
    return std::nullopt;
}

std::string Megabyte(char Seed) {
    std::string S(1 << 20, '\0');
    for (std::size_t I = 0; I < S.size(); ++I) S[I] = static_cast<char>(Seed + I * 7 % 251);
    return S;
}
std::string MegabyteText(char Seed) {
    std::string S(1 << 20, ' ');
    for (std::size_t I = 0; I < S.size(); ++I) S[I] = I % 61 == 60 ? '\n' : static_cast<char>('a' + (Seed + I) % 26);
    return S;
}

// Days from 1900-01-01 to 1753-01-01 and to 9999-12-31; ticks of 23:59:59.997.
constexpr int kFirstDay = -53690, kLastDay = 2958463, kLastTick = 25919999;
// 2024-01-01 10:00:00.100 and .200.
constexpr int kDay2024 = 45290, kTenOClock = 10 * 3600 * 300;

struct BiteCase {
    const char* What;
    const char* Column;
    Value Inserted, Edited;
};

const std::vector<BiteCase>& Cases() {
    static const std::vector<BiteCase> Table = {
        {"quote", "vc", Text("it's"), Text("'' and '")},
        {"question mark and marker", "vc", Text("?"), Text(":name and :vc")},
        {"comment starts", "vc", Text("-- not a comment"), Text("/* nor this")},
        {"a double quote alone", "vc", Text("\""), Text("\"\"\"")},
        {"bare LF and CR", "vc", Text("a\nb"), Text("c\rd\n")},
        {"empty then blank", "vc", Text(""), Text("   ")},
        {"blank then empty", "vc", Text("  "), Text("")},
        {"NULL then text", "vc", Nil(), Text("x")},
        {"text then NULL", "vc", Text("x"), Nil()},
        {"blank in a NOT NULL column", "nb", Text(" "), Text("")},
        {"memo with an odd double quote", "memo", Text("a 5\" disk"), Text("line\nbreak\r")},
        {"memo with bare LF and CR", "memo", Text("one\ntwo\rthree"), Text("\n\r")},
        {"memo of 1 MB", "memo", Text(MegabyteText(0)), Text(MegabyteText(1))},
        {"image of one 0x22", "img", Text("\""), Text(Megabyte(3))},
        {"image of 1 MB", "img", Text(Megabyte(5)), Text("\"")},
        {"datetime limits", "dt", Stamp(kFirstDay, 0), Stamp(kLastDay, kLastTick)},
        {"datetime changed in its milliseconds", "dt", Stamp(kDay2024, kTenOClock + 30),
         Stamp(kDay2024, kTenOClock + 60)},
        {"float changed in its last digit", "f", Real(1.0), Real(std::nextafter(1.0, 2.0))},
        {"float changed in its 16th digit", "f", Real(0.1), Real(0.1 + 1e-16)},
        {"money at its upper limit", "m", Decimal("922337203685477.5807"), Decimal("922337203685477.5806")},
        {"money at its lower limit", "m", Decimal("-922337203685477.5808"), Decimal("-922337203685477.5801")},
        {"numeric(38,10) at its limits", "n38", Decimal("9999999999999999999999999999.9999999999"),
         Decimal("-9999999999999999999999999999.9999999999")},
        {"numeric(38,10) changed in its last digit", "n38", Decimal("1234567890123456789012345678.0123456789"),
         Decimal("1234567890123456789012345678.0123456788")},
        {"numeric(18,4) past a double's digits", "n18", Decimal("12345678901234.5678"),
         Decimal("12345678901234.5679")},
    };
    return Table;
}

class WritesTest : public LiveDatabaseTest {
protected:
    WritesTest() : LiveDatabaseTest("dbBite") {}
    void SetUp() override {
        Srv.Sql("create table bite (id int not null, vc varchar(255) null, nb varchar(20) not null, "
                "memo text null, img image null, dt datetime null, f float null, m money null, "
                "n18 numeric(18,4) null, n38 numeric(38,10) null)\n"
                "create unique index ix_bite on bite (id)");
        LiveDatabaseTest::SetUp();
        Db->SetTextSize(4 << 20);
    }

    // The column of row Id as a connection of its own reads it, in its own type.
    std::optional<std::string> OnServer(int Id, const std::string& Column) {
        octest::Client C;
        if (C.Connect(Srv.Server) != CS_SUCCEED) return "(no connection)";
        C.Run("set textsize 8000000");
        const std::string Sql = "select " + Column + " from bite where id = " + std::to_string(Id);
        if (ct_command(C.Cmd, CS_LANG_CMD, Sql.c_str(), CS_NULLTERM, CS_UNUSED) != CS_SUCCEED ||
            ct_send(C.Cmd) != CS_SUCCEED)
            return "(not sent)";
        std::optional<std::string> Result = "(no row)";
        CS_INT Type = 0;
        while (ct_results(C.Cmd, &Type) == CS_SUCCEED) {
            if (Type != CS_ROW_RESULT) continue;
            CS_DATAFMT Fmt{};
            ct_describe(C.Cmd, 1, &Fmt);
            std::vector<char> Buf(8 << 20);
            CS_DATAFMT Bind{};
            Bind.count = 1;
            const bool Date = Fmt.datatype == CS_DATETIME_TYPE, Float = Fmt.datatype == CS_FLOAT_TYPE;
            const bool Image = Fmt.datatype == CS_IMAGE_TYPE, Long = Fmt.datatype == CS_TEXT_TYPE;
            Bind.datatype = Date ? CS_DATETIME_TYPE : Float ? CS_FLOAT_TYPE : Image ? CS_IMAGE_TYPE
                            : Long ? CS_TEXT_TYPE : CS_CHAR_TYPE;
            Bind.maxlength = static_cast<CS_INT>(Buf.size());
            CS_INT Length = 0;
            CS_SMALLINT Indicator = 0;
            ct_bind(C.Cmd, 1, &Bind, Buf.data(), &Length, &Indicator);
            CS_INT Rows = 0;
            while (ct_fetch(C.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) {
                if (Indicator == -1) Result = std::nullopt;
                else if (Date) {
                    CS_DATETIME D;
                    std::memcpy(&D, Buf.data(), sizeof D);
                    Result = Shown(Stamp(D.dtdays, D.dttime));
                } else if (Float) {
                    double F;
                    std::memcpy(&F, Buf.data(), sizeof F);
                    Result = Shown(Real(F));
                } else {
                    Result = std::string(Buf.data(), static_cast<std::size_t>(Length));
                }
            }
        }
        return Result;
    }
    static void Put(TField* F, const Value& V) {
        switch (V.K) {
        case Value::Null: F->Clear(); break;
        case Value::Bytes: F->SetAsString(V.S); break;
        case Value::Date: F->SetAsDateTime(V.Days + 2 + V.Ticks / (300.0 * 86400)); break;
        case Value::Float: F->SetAsFloat(V.F); break;
        case Value::Exact: F->SetAsString(V.S); break;
        }
    }

    // What the server holds for V in Column: a varchar keeps no trailing blanks
    // (the server family's rule; they do not count when values compare either).
    static std::optional<std::string> Stored(const std::string& Column, const Value& V) {
        std::optional<std::string> S = Shown(V);
        if (S && (Column == "vc" || Column == "nb"))
            while (!S->empty() && S->back() == ' ') S->pop_back();
        return S;
    }

    // Each case inserted, edited and deleted through DS; Apply sends the change
    // (nothing for a live data set, ApplyUpdates for cached updates).
    void RunCases(TCTCustomDataSet* DS, const std::function<void()>& Apply) {
        int Id = 0;
        for (const BiteCase& C : Cases()) {
            SCOPED_TRACE(C.What);
            ++Id;
            InsertEditDelete(
                DS, "bite", Id,
                [&](bool Edited) {
                    if (!Edited && std::string(C.Column) != "nb") DS->FieldByName("nb")->SetAsString("n");
                    Put(DS->FieldByName(C.Column), Edited ? C.Edited : C.Inserted);
                },
                Apply,
                [&](bool Edited) {
                    EXPECT_EQ(OnServer(Id, C.Column), Stored(C.Column, Edited ? C.Edited : C.Inserted));
                });
            if (HasFatalFailure()) return;
        }
    }

    TCTQuery* NewQuery() {
        return NewLiveQuery("select id, vc, nb, memo, img, dt, f, m, n18, n38 from bite order by id");
    }
};

TEST_F(WritesTest, ALiveQueryWritesEachValueAsEdited) {
    TCTQuery* Q = NewQuery();
    Q->Open();
    RunCases(Q, [] {});
}

TEST_F(WritesTest, ATableDataSetWritesEachValueAsEdited) {
    TCTTable* T = NewTable("bite");
    T->Open();
    RunCases(T, [] {});
}

TEST_F(WritesTest, CachedUpdatesWriteEachValueAsEdited) {
    TCTLibUpdateSQL* U = NewUpdateObject(
        "insert bite (id, vc, nb, memo, img, dt, f, m, n18, n38) "
        "values (:id, :vc, :nb, :memo, :img, :dt, :f, :m, :n18, :n38)",
        "update bite set vc = :vc, nb = :nb, memo = :memo, img = :img, dt = :dt, f = :f, "
        "m = :m, n18 = :n18, n38 = :n38 where id = :OLD_id",
        "delete bite where id = :OLD_id");
    TCTQuery* Q = NewQuery();
    Q->Open();
    CacheUpdates(Q, U);
    RunCases(Q, [Q] { Q->ApplyUpdates(); });
}

TEST_F(WritesTest, AValueOverTheTextSizeIsRefusedAndNothingStored) {
    Db->SetTextSize(1000);
    TCTQuery* Q = NewQuery();
    Q->Open();
    Q->Append();
    Q->FieldByName("id")->SetAsInteger(1);
    Q->FieldByName("nb")->SetAsString("n");
    Q->FieldByName("memo")->SetAsString(std::string(1001, 'm'));
    try {
        Q->Post();
        FAIL() << "a memo over the text size was posted";
    } catch (const rtl::Exception& E) {
        EXPECT_NE(E.Message().find(SInvalidTextSize), std::string::npos) << E.Message();
    }
    EXPECT_EQ(RowsWithId("bite", 1), 0);
}

} // namespace
