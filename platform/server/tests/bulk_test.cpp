// Bulk copy In and Out through the server's bulk interface.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

const char* const kTable =
    "create table allt (i int null, si smallint null, ti tinyint null, bi bigint null, b bit not null,\n"
    "  r real null, f float null, m money null, sm smallmoney null, n numeric(38,10) null, d decimal(5,2) null,\n"
    "  dt datetime null, sdt smalldatetime null, c char(4) null, vc varchar(20) null, t text null,\n"
    "  bn binary(3) null, vb varbinary(10) null, im image null)";

Value Text(DataType T, const std::string& S, int32_t Prec = 0, int32_t Scale = 0) {
    Value v;
    EXPECT_EQ(TextToValue(S, TypeSpec{T, 0, Prec, Scale}, v), ConvError::None) << S;
    return v;
}

std::string RowText(const Row& R) {
    std::string out;
    for (size_t i = 0; i < R.size(); ++i) out += (i ? "|" : "") + (R[i].IsNull ? std::string("NULL") : ValueToText(R[i]));
    return out;
}

// Every row of Table, read by a copy Out with FetchRow.
std::vector<Row> FetchAll(Session& S, const char* Table, Messages& Msgs) {
    std::vector<Row> rows;
    auto out = S.BulkInit(Table, false, Msgs);
    if (!out) return rows;
    Row r;
    while (out->FetchRow(r, Msgs)) rows.push_back(r);
    int64_t count = 0;
    EXPECT_TRUE(out->Done(count, Msgs));
    return rows;
}

// RowTexts of the row Out stands on, into places of every room (a room past
// every text, each text's own length, one byte less, none, no place; and a
// place past the columns): the texts of Row where they fit, nothing written
// past a text or, where it does not fit, past the place's room.
void ExpectRowTexts(BulkCopy& Out, const Row& Row, const std::string& Where) {
    const size_t ncols = Row.size();
    for (int room = 0; room < 5; ++room) {
        std::vector<std::string> buffers(ncols + 1, std::string(kValueTextMax + 8, '#'));
        std::vector<BulkTextPlace> places(ncols + 1);
        std::vector<std::string> wants(ncols);
        for (size_t k = 0; k <= ncols; ++k) {
            if (k < ncols && !Row[k].IsNull) wants[k] = ValueToText(Row[k]);
            const size_t size = k < ncols ? wants[k].size() : 0;
            places[k].Dest = room == 4 ? nullptr : buffers[k].data();
            places[k].Room = room == 0 ? kValueTextMax : room == 1 ? size : room == 2 && size > 0 ? size - 1 : 0;
            places[k].Len = 77;
        }
        Out.RowTexts(places.data(), places.size());
        EXPECT_EQ(places[ncols].Len, BulkTextNotWritten) << Where;
        for (size_t k = 0; k < ncols; ++k) {
            const std::string column = Where + ", column " + std::to_string(k + 1) + ", room " + std::to_string(room);
            const bool fits = places[k].Dest && wants[k].size() <= places[k].Room;
            if (!places[k].Dest) {
                EXPECT_EQ(places[k].Len, BulkTextNotWritten) << column;
            } else if (Row[k].IsNull) {
                EXPECT_EQ(places[k].Len, BulkTextNull) << column;
            } else if (fits) {
                ASSERT_EQ(places[k].Len, static_cast<int32_t>(wants[k].size())) << column;
                EXPECT_EQ(buffers[k].substr(0, wants[k].size()), wants[k]) << column;
            } else {
                EXPECT_EQ(places[k].Len, BulkTextNotWritten) << column;
            }
            // nothing written past the text, or past the room when it did not fit
            const size_t end = places[k].Len >= 0 ? static_cast<size_t>(places[k].Len) : places[k].Room;
            EXPECT_EQ(buffers[k].find_first_not_of('#', end), std::string::npos) << column;
        }
    }
}

// A copy Out of Table a column at a time gives General (what FetchRow read):
// each column's value, and as text the value's text, also a row at a time
// into places (RowTexts); nothing before the first row or after the last.
void ExpectColumnsAsFetched(Session& S, const char* Table, const std::vector<Row>& General) {
    Messages msgs;
    auto out = S.BulkInit(Table, false, msgs);
    ASSERT_TRUE(out);
    std::string_view text;
    EXPECT_FALSE(out->ColumnText(0, text));   // before the first row
    char buffer[8];
    BulkTextPlace place{buffer, sizeof(buffer), 77};
    out->RowTexts(&place, 1);
    EXPECT_EQ(place.Len, BulkTextNotWritten);
    size_t n = 0;
    Value v;
    for (; out->NextRow(msgs); ++n) {
        ASSERT_LT(n, General.size());
        ExpectRowTexts(*out, General[n], "row " + std::to_string(n + 1));
        for (size_t k = 0; k < General[n].size(); ++k) {
            const Value& want = General[n][k];
            const std::string column = out->Columns()[k].Name + " of row " + std::to_string(n + 1);
            ASSERT_EQ(out->ColumnText(k, text), !want.IsNull) << column;
            if (!want.IsNull) {
                EXPECT_EQ(std::string(text), ValueToText(want)) << column;
            }
            out->ColumnValue(k, v);
            EXPECT_EQ(v.IsNull, want.IsNull) << column;
            EXPECT_EQ(v.Type, want.Type) << column;
            EXPECT_EQ(ValueToText(v), ValueToText(want)) << column;
        }
    }
    EXPECT_EQ(n, General.size());
    EXPECT_TRUE(msgs.empty());
    EXPECT_FALSE(out->ColumnText(0, text));   // after the last row
    place.Len = 77;
    out->RowTexts(&place, 1);
    EXPECT_EQ(place.Len, BulkTextNotWritten);
    int64_t count = 0;
    EXPECT_TRUE(out->Done(count, msgs));
}

// Every stored value of a table, in the order of its rows: SQLite's own type
// and literal of each column, so that two tables compare byte for byte.
std::vector<std::string> StoredRows(const std::string& Dir, const char* Table, int Columns) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((std::filesystem::path(Dir) / "master.db").string().c_str(), &db), SQLITE_OK);
    std::string sql = "select ";
    for (int c = 0; c < Columns; ++c) sql += std::string(c ? ", " : "") + "typeof(c" + std::to_string(c) + ") || ':' || quote(c" + std::to_string(c) + ")";
    sql += std::string(" from ") + Table + " order by rowid";
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    std::vector<std::string> rows;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < Columns; ++c) row += std::string(c ? " | " : "") + reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

} // namespace

TEST(Bulk, InAndOutRoundTripEveryType) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    ASSERT_TRUE(s);
    Batch(*s, kTable);
    using D = DataType;
    std::vector<Row> rows = {
        {Text(D::Int, "2147483647"), Text(D::SmallInt, "-32768"), Text(D::TinyInt, "255"),
         Text(D::BigInt, "-9223372036854775808"), Text(D::Bit, "1"), Text(D::Real, "1.5"), Text(D::Float, "0.1"),
         Text(D::Money, "922337203685477.5807"), Text(D::Money4, "-214748.3648"),
         Text(D::Numeric, "1234567890123456789012345678.0123456789", 38, 10), Text(D::Decimal, "-999.99", 5, 2),
         Text(D::DateTime, "Dec 31 9999 11:59:59:997PM"), Text(D::DateTime4, "Jun  6 2079 11:59PM"),
         Text(D::Char, "ab"), Text(D::VarChar, ""), Text(D::Text, std::string(100000, 'x')),
         Text(D::Binary, "010203"), Text(D::VarBinary, "00"), Text(D::Image, "DEADBEEF")},
        {Value{}, Value{}, Value{}, Value{}, Text(D::Bit, "0"), Value{}, Value{}, Value{}, Value{}, Value{}, Value{},
         Text(D::DateTime, "Jan  1 1753 12:00:00:003AM"), Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}},
    };
    Messages msgs;
    auto in = s->BulkInit("master..allt", true, msgs);
    ASSERT_TRUE(in) << (msgs.empty() ? "" : msgs[0].Text);
    EXPECT_EQ(in->Columns().size(), 19u);
    EXPECT_EQ(in->Columns()[9].Precision, 38);
    EXPECT_EQ(in->Columns()[9].Scale, 10);
    EXPECT_EQ(in->Columns()[14].MaxLength, 20);
    EXPECT_FALSE(in->Columns()[4].Nullable);
    for (const Row& r : rows) ASSERT_TRUE(in->SendRow(r, msgs)) << msgs.back().Text;
    int64_t count = 0;
    ASSERT_TRUE(in->Done(count, msgs));
    EXPECT_EQ(count, 2);
    in.reset();

    auto out = s->BulkInit("allt", false, msgs);
    ASSERT_TRUE(out);
    Row r;
    std::vector<std::string> got;
    while (out->FetchRow(r, msgs)) got.push_back(RowText(r));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "2147483647|-32768|255|-9223372036854775808|1|1.5|0.1|922337203685477.5807|-214748.3648|"
                      "1234567890123456789012345678.0123456789|-999.99|Dec 31 9999 11:59:59:997PM|Jun  6 2079 11:59PM|"
                      "ab  ||" + std::string(100000, 'x') + "|010203|00|DEADBEEF");
    EXPECT_EQ(got[1], "NULL|NULL|NULL|NULL|0|NULL|NULL|NULL|NULL|NULL|NULL|Jan  1 1753 12:00:00:003AM|NULL|NULL|NULL|NULL|NULL|NULL|NULL");
}

TEST(Bulk, ARefusedBatchKeepsTheEarlierBatches) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    Batch(*s, "create table k (id int not null, v varchar(3) null)\ncreate unique index k_id on k (id)");
    Messages msgs;
    auto in = s->BulkInit("k", true, msgs);
    ASSERT_TRUE(in);
    auto row = [](int id, const char* v) {
        Row r(2);
        r[0].SetInt(DataType::Int, id);
        if (v) r[1].SetBytes(DataType::VarChar, v);
        return r;
    };
    int64_t count = 0;
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(in->SendRow(row(i, "a"), msgs));
    ASSERT_TRUE(in->Batch(count, msgs));
    EXPECT_EQ(count, 3);
    // second batch: row 5 of the copy is a duplicate key
    EXPECT_TRUE(in->SendRow(row(4, "b"), msgs));
    EXPECT_FALSE(in->SendRow(row(1, "c"), msgs));
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back().Number, 2601);
    EXPECT_EQ(msgs.back().Line, 5);
    EXPECT_FALSE(in->Batch(count, msgs));
    EXPECT_EQ(count, 0);
    // a value too long and a NULL into NOT NULL are refused as well
    msgs.clear();
    EXPECT_FALSE(in->SendRow(row(6, "long"), msgs));
    EXPECT_EQ(msgs.back().Number, 7701);
    in->CancelBatch();
    Row nul(2);
    EXPECT_FALSE(in->SendRow(nul, msgs));
    EXPECT_EQ(msgs.back().Number, 515);
    in->CancelBatch();
    EXPECT_TRUE(in->SendRow(row(7, "d"), msgs));
    ASSERT_TRUE(in->Done(count, msgs));
    EXPECT_EQ(count, 1);
    in.reset();
    EXPECT_EQ(Batch(*s, "select id from k order by id"), "fmt id:int\nrow 1\nrow 2\nrow 3\nrow 7\ndone 4\n");
    // an injected failure at the batch commit rolls that batch back
    Fault f;
    f.Point = FaultPoint::Commit;
    f.Msg.Number = 1105;
    f.Msg.Text = "Can't allocate space.";
    ts.Srv->InjectFault(f);
    in = s->BulkInit("k", true, msgs);
    in->SendRow(row(8, "e"), msgs);
    msgs.clear();
    EXPECT_FALSE(in->Batch(count, msgs));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Number, 1105);
    in.reset();
    EXPECT_EQ(Batch(*s, "select count(*) from k"), "fmt :int\nrow 4\ndone 1\n");
}

TEST(Bulk, OnlyABulkLoginMayCopy) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create table t (a int)");
    Messages msgs;
    EXPECT_FALSE(s->BulkInit("t", true, msgs));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Number, 4801);
    auto b = ts.Login("sa", "", true);
    msgs.clear();
    EXPECT_FALSE(b->BulkInit("nosuch", true, msgs));
    EXPECT_EQ(msgs[0].Number, 208);
}

TEST(Bulk, OutOfAnEmptyTable) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    Batch(*s, "create table e (a int, b varchar(5))");
    Messages msgs;
    auto out = s->BulkInit("e", false, msgs);
    ASSERT_TRUE(out);
    Row r;
    EXPECT_FALSE(out->FetchRow(r, msgs));
    EXPECT_TRUE(msgs.empty());
    int64_t count = -1;
    EXPECT_TRUE(out->Done(count, msgs));
    EXPECT_EQ(count, 0);
}

TEST(Bulk, ACopyOutlivingItsSessionFailsCleanly) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    Batch(*s, "create table t (a int)");
    Messages msgs;
    auto in = s->BulkInit("t", true, msgs);
    ASSERT_TRUE(in);
    s.reset();
    Row r(1);
    r[0].SetInt(DataType::Int, 1);
    EXPECT_FALSE(in->SendRow(r, msgs));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Number, 4803);
}

TEST(Bulk, OtherCommandsWaitForTheCopy) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    Batch(*s, "create table t (a int)");
    Messages msgs;
    auto in = s->BulkInit("t", true, msgs);
    ASSERT_TRUE(in);
    Row r(1);
    r[0].SetInt(DataType::Int, 1);
    ASSERT_TRUE(in->SendRow(r, msgs));
    EXPECT_EQ(Batch(*s, "select count(*) from t"),
              "msg 4804/16 A bulk copy is in progress on this connection; end it before other commands.\ndone\n");
    int64_t count = 0;
    EXPECT_TRUE(in->Done(count, msgs));
    in.reset();
    EXPECT_EQ(Batch(*s, "select count(*) from t"), "fmt :int\nrow 1\ndone 1\n");
}

// A column's text handed to the server is read and stored as the value the
// client would have read from it: the same stored bytes, the same refusal
// of a text that does not read (the row not sent, the batch kept).
TEST(Bulk, TextOfEveryColumnTypeGoesInAsItsValueWould) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    ASSERT_TRUE(s);
    const char* const columns =
        " (c0 int null, c1 smallint null, c2 tinyint null, c3 bigint null, c4 bit null, c5 real null, c6 float null,"
        " c7 money null, c8 smallmoney null, c9 numeric(38,10) null, c10 decimal(5,2) null, c11 datetime null,"
        " c12 smalldatetime null, c13 char(4) null, c14 varchar(20) null, c15 text null, c16 varbinary(4) null,"
        " c17 numeric(20,0) null, c18 decimal(18,0) null)";
    Batch(*s, std::string("create table viaval") + columns + "\ncreate table viatext" + columns);
    const int ncols = 19;
    struct Case {
        int Col;
        const char* Text;
    };
    const std::string x20(20, 'x'), x21(21, 'x');
    const std::vector<Case> cases = {
        // integers: limits, past them, signs, blanks, digits past 64 bits, not numbers
        {0, "2147483647"}, {0, "-2147483648"}, {0, "2147483648"}, {0, "-2147483649"}, {0, " 42 "}, {0, "+7"},
        {0, "- 7"}, {0, "--7"}, {0, "12a"}, {0, ""}, {0, "   "}, {0, "1.5"}, {0, "007"}, {0, "-0"}, {0, "\t9\r\n"},
        {0, "99999999999999999999999"}, {0, "000000000000000000000001"},
        {1, "32767"}, {1, "32768"}, {1, "-32768"}, {1, "-32769"},
        {2, "255"}, {2, "256"}, {2, "0"}, {2, "-1"},
        {3, "9223372036854775807"}, {3, "9223372036854775808"}, {3, "-9223372036854775808"},
        {3, "-9223372036854775809"}, {3, "123456789012345678"}, {3, "-123456789012345678"}, {3, "1234567890123456789"},
        {4, "0"}, {4, "1"}, {4, "2"}, {4, "-1"}, {4, "x"},
        // floats
        {5, "1.5"}, {5, "3.4e38"}, {5, "3.5e38"}, {5, "-1e-50"}, {5, "abc"}, {5, "1e400"}, {5, " 2.25 "}, {5, "nan"},
        {5, "inf"}, {6, "0.1"}, {6, "1.7976931348623157e308"}, {6, "1e309"}, {6, "-"}, {6, "-1e-320"}, {6, "+.5"},
        // money: limits, rounding past four places, the currency sign, separators, exponents
        {7, "922337203685477.5807"}, {7, "922337203685477.5808"}, {7, "-922337203685477.5808"},
        {7, "-922337203685477.5809"}, {7, "$12.34"}, {7, "-$12.34"}, {7, "12.34567"}, {7, "12.34565"}, {7, "12.3456"},
        {7, "1,000"}, {7, ".5"}, {7, "5."}, {7, "."}, {7, "1e3"}, {7, "123456789012345678"}, {7, "12345678901234567.8"},
        {7, "0000000000000000012.5"}, {7, "- 3.25"},
        {8, "214748.3647"}, {8, "214748.3648"}, {8, "-214748.3648"}, {8, "-214748.3649"}, {8, "1.00005"},
        // numerics: at and past their precision, rounding, 64-bit edges of the digits
        {9, "1234567890123456789012345678.0123456789"}, {9, "12345678901234567890123456789.0"},
        {9, "-9999999999999999999999999999.9999999999"}, {9, "0.00000000005"}, {9, "-0.00000000004"}, {9, "1e10"},
        {9, "123456789012345678.1234567891"}, {9, "999999999999999999.9999999999"}, {9, "1.23456789012"},
        {9, " -12.5 "}, {9, "12.5.1"},
        {10, "999.99"}, {10, "-999.99"}, {10, "999.995"}, {10, "999.994"}, {10, "1000"}, {10, "99.999"}, {10, "12.3"},
        {10, "0"}, {10, "-0.00"}, {10, "1234.5"}, {10, "12."}, {10, "0001.5"}, {10, "1e-2"}, {10, "12,5"}, {10, "e2"},
        {17, "99999999999999999999"}, {17, "100000000000000000000"}, {17, "-18446744073709551616"}, {17, "0.5"},
        {18, "999999999999999999"}, {18, "1000000000000000000"}, {18, "-999999999999999999.4"},
        // date-times: the copy's own form at its limits and past them, other forms, invalid dates and times
        {11, "Dec 31 9999 11:59:59:997PM"}, {11, "Dec 31 9999 11:59:59:999PM"}, {11, "Jan  1 1753 12:00:00:000AM"},
        {11, "Dec 31 1752 11:59:59:999PM"}, {11, "Jan  1 2015 11:59:59:999PM"}, {11, "Feb 29 2015 12:00:00:000AM"},
        {11, "Feb 29 2016 12:00:00:000AM"}, {11, "feb 28 2015  1:02:03:004pm"}, {11, "Jan 17 2015 13:05:03:120PM"},
        {11, "Jan 17 2015  0:05:03:120AM"}, {11, "Jan 17 2015  7:05:60:120PM"}, {11, "Jan 32 2015  7:05:03:120PM"},
        {11, "Xyz 17 2015  7:05:03:120PM"}, {11, "January 17 2015"}, {11, "2015-01-17 19:05:03.120"}, {11, "20150117"},
        {11, "Jan 17 2015"}, {11, "13:00"}, {11, "garbage"}, {11, " Jan 17 2015  7:05:03:120PM  "},
        {12, "Jun  6 2079 11:59PM"}, {12, "Jun  6 2079 11:59:30PM"}, {12, "Jan  1 1900 12:00AM"},
        {12, "Dec 31 1899 11:59PM"}, {12, "Jun  7 2079"}, {12, "Jan  1 2000 10:30:29:999AM"},
        {12, "Jan  1 2000 10:30:30:000AM"},
        // characters: at and past the length, trailing and leading blanks, empty
        {13, "ab"}, {13, "abcd"}, {13, "abcde"}, {13, "ab  "}, {13, ""}, {13, "    "},
        {14, "hello  "}, {14, ""}, {14, "  lead"}, {14, x20.c_str()}, {14, x21.c_str()},
        {15, "a text"}, {15, ""}, {16, "0x0102"}, {16, "zz"}, {16, "0102030405"},
    };
    // first every text as text, then the value each reads as, on the same rows
    Messages msgs;
    auto viaText = s->BulkInit("viatext", true, msgs);
    ASSERT_TRUE(viaText);
    std::vector<Messages> textMsgs(cases.size());
    std::vector<bool> textOk(cases.size()), reads(cases.size());
    std::vector<Row> values(cases.size(), Row(ncols));
    int sent = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("column " + std::to_string(c.Col) + " text '" + c.Text + "'");
        const Column& col = viaText->Columns()[static_cast<size_t>(c.Col)];
        const ConvError expected = TextToValue(c.Text, TypeSpec{col.Type, col.MaxLength, col.Precision, col.Scale},
                                               values[i][static_cast<size_t>(c.Col)]);
        std::vector<BulkText> texts(ncols);
        texts[static_cast<size_t>(c.Col)] = BulkText{true, c.Text};
        size_t badColumn = 99;
        ConvError bad = ConvError::None;
        textOk[i] = viaText->SendRow(Row(ncols), texts, badColumn, bad, textMsgs[i]);
        EXPECT_EQ(bad, expected);
        reads[i] = expected == ConvError::None;
        if (!reads[i]) {
            EXPECT_FALSE(textOk[i]);
            EXPECT_EQ(badColumn, static_cast<size_t>(c.Col));
            EXPECT_TRUE(textMsgs[i].empty());
        } else {
            EXPECT_TRUE(textOk[i]) << (textMsgs[i].empty() ? "" : textMsgs[i][0].Text);
            ++sent;
        }
    }
    int64_t textCount = 0;
    ASSERT_TRUE(viaText->Done(textCount, msgs));
    viaText.reset();
    auto viaValue = s->BulkInit("viaval", true, msgs);
    ASSERT_TRUE(viaValue);
    for (size_t i = 0; i < cases.size(); ++i) {
        if (!reads[i]) continue;
        SCOPED_TRACE("column " + std::to_string(cases[i].Col) + " text '" + cases[i].Text + "'");
        Messages valueMsgs;
        EXPECT_EQ(viaValue->SendRow(values[i], valueMsgs), textOk[i]);
        ASSERT_EQ(valueMsgs.size(), textMsgs[i].size());
        for (size_t m = 0; m < valueMsgs.size(); ++m) EXPECT_EQ(valueMsgs[m].Text, textMsgs[i][m].Text);
    }
    int64_t count = 0;
    ASSERT_TRUE(viaValue->Done(count, msgs));
    viaValue.reset();
    EXPECT_EQ(count, sent);
    EXPECT_EQ(textCount, sent);
    const std::vector<std::string> stored = StoredRows(ts.Dir, "viaval", ncols);
    EXPECT_EQ(stored.size(), static_cast<size_t>(sent));
    EXPECT_EQ(StoredRows(ts.Dir, "viatext", ncols), stored);
}

// A row whose text does not read is not sent: the open batch and the row
// numbers go on as if it had not been tried; a row the server refuses rolls
// the batch back as a row of values does.
TEST(Bulk, ARowOfTextThatDoesNotReadLeavesTheBatch) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    Batch(*s, "create table k (id int not null, v varchar(3) null)");
    Messages msgs;
    auto in = s->BulkInit("k", true, msgs);
    ASSERT_TRUE(in);
    auto send = [&](const char* Id, const char* V, size_t& BadColumn, ConvError& Bad) {
        std::vector<BulkText> texts{BulkText{true, Id}, BulkText{true, V}};
        return in->SendRow(Row(2), texts, BadColumn, Bad, msgs);
    };
    size_t badColumn = 0;
    ConvError bad = ConvError::None;
    EXPECT_TRUE(send("1", "a", badColumn, bad));
    EXPECT_FALSE(send("x", "b", badColumn, bad));
    EXPECT_EQ(bad, ConvError::Syntax);
    EXPECT_EQ(badColumn, 0u);
    EXPECT_FALSE(send("2", "long", badColumn, bad));
    EXPECT_EQ(bad, ConvError::Truncated);
    EXPECT_EQ(badColumn, 1u);
    EXPECT_TRUE(msgs.empty());
    EXPECT_TRUE(send("2", "b  ", badColumn, bad));
    int64_t count = 0;
    ASSERT_TRUE(in->Batch(count, msgs));
    EXPECT_EQ(count, 2);
    // empty text is NULL: refused by the column, as the third row sent, and the batch with it
    EXPECT_TRUE(send("3", "c", badColumn, bad));
    EXPECT_FALSE(send(" ", "d", badColumn, bad));
    EXPECT_EQ(bad, ConvError::None);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Number, 515);
    EXPECT_EQ(msgs[0].Line, 4);
    EXPECT_FALSE(in->Batch(count, msgs));
    ASSERT_TRUE(in->Done(count, msgs));
    in.reset();
    EXPECT_EQ(Batch(*s, "select id, v, datalength(v) from k order by id"),
              "fmt id:int,v:varchar(3),:int\nrow 1|a|1\nrow 2|b|1\ndone 2\n");
}

// Text that reads is bound as it is read, unless the row cannot go in
// anyway: after a refused row the batch's next rows are refused as before
// until the batch ends, the rows after it go in, a row whose later column
// does not read leaves nothing behind, and a column given as a value beside
// texts goes in as that value.
TEST(Bulk, RowsAroundARefusedRowAndBadTextGoInAsBefore) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    Batch(*s, "create table k (id int not null, v varchar(3) null, n numeric(5,2) null)");
    Messages msgs;
    auto in = s->BulkInit("k", true, msgs);
    ASSERT_TRUE(in);
    size_t badColumn = 0;
    ConvError bad = ConvError::None;
    auto send = [&](const char* Id, const char* V, const char* N) {
        std::vector<BulkText> texts{BulkText{true, Id}, BulkText{V != nullptr, V ? V : ""}, BulkText{true, N}};
        Row values(3);
        values[1].SetBytes(DataType::VarChar, "val");
        bad = ConvError::None;
        return in->SendRow(values, texts, badColumn, bad, msgs);
    };
    int64_t count = 0;
    EXPECT_TRUE(send("1", "a", "1.5"));
    EXPECT_FALSE(send(" ", "b", "2"));   // NULL into id: the server refuses the row and the batch
    EXPECT_EQ(bad, ConvError::None);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Number, 515);
    EXPECT_FALSE(send("2", "c", "2"));   // the batch is refused until it ends
    EXPECT_EQ(bad, ConvError::None);
    EXPECT_EQ(msgs.size(), 2u);
    EXPECT_FALSE(send("2", "c", "x"));   // text that does not read is named first
    EXPECT_EQ(bad, ConvError::Syntax);
    EXPECT_EQ(badColumn, 2u);
    EXPECT_FALSE(in->Batch(count, msgs));
    msgs.clear();
    EXPECT_TRUE(send("3", "d  ", "-3.25"));
    EXPECT_FALSE(send("4", "e", "1000"));   // bound 4 and e, then the numeric overflows: nothing goes in
    EXPECT_EQ(bad, ConvError::Overflow);
    EXPECT_EQ(badColumn, 2u);
    EXPECT_TRUE(send("5", nullptr, ""));    // v as the row's value, n empty: NULL
    EXPECT_TRUE(msgs.empty());
    ASSERT_TRUE(in->Batch(count, msgs));
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(in->Done(count, msgs));
    in.reset();
    EXPECT_EQ(Batch(*s, "select id, v, datalength(v), n from k order by id"),
              "fmt id:int,v:varchar(3),:int,n:numeric(5,2)\nrow 3|d|1|-3.25\nrow 5|val|3|NULL\ndone 2\n");
}

// Out a column at a time gives what FetchRow gives: each column's value, and
// as text the value's text (character data as stored, binary data in hex),
// for every type at its limits, NULLs, empty strings and trailing blanks.
TEST(Bulk, ColumnTextAndValueAreWhatFetchRowReads) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    Batch(*s,
          "create table lim (i int null, si smallint null, ti tinyint null, bi bigint null, b bit not null,\n"
          "  r real null, f float null, m money null, sm smallmoney null, n numeric(38,10) null,\n"
          "  n0 numeric(38,0) null, nf numeric(38,38) null, d decimal(5,2) null, dt datetime null,\n"
          "  sdt smalldatetime null, da date null, tm time null, c char(4) null, vc varchar(20) null,\n"
          "  t text null, sn sysname null, bn binary(3) null, vb varbinary(10) null, im image null)\n"
          "insert lim values (2147483647, 32767, 255, 9223372036854775807, 1, 3.4e38, 1.7976931348623157e308,\n"
          "  922337203685477.5807, 214748.3647, 9999999999999999999999999999.9999999999,\n"
          "  99999999999999999999999999999999999999, 0.99999999999999999999999999999999999999, 999.99,\n"
          "  'Dec 31 9999 11:59:59:997PM', 'Jun  6 2079 11:59PM', 'Dec 31 9999', '23:59:59.997', 'abcd',\n"
          "  'trailing  ', 'long text', 'name', 0x010203, 0x00, 0xDEADBEEF)\n"
          "insert lim values (-2147483648, -32768, 0, -9223372036854775808, 0, -1.17549435e-38, 4.9e-324,\n"
          "  -922337203685477.5808, -214748.3648, -9999999999999999999999999999.9999999999,\n"
          "  -99999999999999999999999999999999999999, -0.00000000000000000000000000000000000001, -0.01,\n"
          "  'Jan  1 1753 12:00:00:000AM', 'Jan  1 1900 12:00AM', 'Jan  1 1753', '00:00:00', 'a',\n"
          "  '', '', ' ', 0x01, 0x, 0x)\n"
          "insert lim values (0, 0, 1, 0, 1, 0, 0.1, 0, -0.0001, 0, 0, 0, 0,\n"
          "  'Dec 12 2026 12:00:00:003PM', 'Dec 12 2026 12:00PM', 'Feb 29 2000', '12:00:00.003', '',\n"
          "  '  ', ' x  ', 'x', 0x000000, 0x0000, 0x00)\n"
          "insert lim (b) values (0)");
    Messages msgs;
    const std::vector<Row> general = FetchAll(*s, "lim", msgs);
    ASSERT_EQ(general.size(), 4u) << (msgs.empty() ? "" : msgs[0].Text);
    EXPECT_EQ(RowText(general[2]),
              "0|0|1|0|1|0|0.1|0.0000|-0.0001|0.0000000000|0|0.00000000000000000000000000000000000000|0.00|"
              "Dec 12 2026 12:00:00:003PM|Dec 12 2026 12:00PM|Feb 29 2000|12:00:00:003PM|    || x  |x|000000|0000|00");

    ExpectColumnsAsFetched(*s, "lim", general);
}

// The common columns' texts are written by shorter ways (integers, numerics
// from their stored keys): every value of them, trailing zeros, whole
// numbers, fractions below a tenth, an identity, gives what FetchRow reads.
TEST(Bulk, NumericAndIntegerTextsAreWhatFetchRowReads) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    Batch(*s,
          "create table nums (id numeric(10,0) identity, a numeric(12,2) null, b decimal(38,10) null,\n"
          "  c numeric(5,0) null, d numeric(38,38) null, e numeric(20,4) null, i int null, ti tinyint null)\n"
          "insert nums (a, b, c, d, e, i, ti) values (3.70, 1200, 12345, 0.05, -0.0001, -2147483648, 0)\n"
          "insert nums (a, b, c, d, e, i, ti) values (-3.7, -0.0000000001, -99999, -0.1, 1000000000000000.0000,\n"
          "  2147483647, 255)\n"
          "insert nums (a, b, c, d, e, i, ti) values (0, 0, 0, 0, 0, 0, 1)\n"
          "insert nums (a, b, c, d, e, i, ti) values (9999999999.99, 9999999999999999999999999999.9999999999,\n"
          "  100, 0.99999999999999999999999999999999999999, 0.1, 10, 100)\n"
          "insert nums (a) values (0.01)");
    Messages msgs;
    const std::vector<Row> general = FetchAll(*s, "nums", msgs);
    ASSERT_EQ(general.size(), 5u) << (msgs.empty() ? "" : msgs[0].Text);
    EXPECT_EQ(RowText(general[0]), "1|3.70|1200.0000000000|12345|0.05000000000000000000000000000000000000|-0.0001|"
                                   "-2147483648|0");
    ExpectColumnsAsFetched(*s, "nums", general);
}
