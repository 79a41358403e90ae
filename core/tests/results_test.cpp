// The results engine over a connection to the embedded server: which member
// of the visitor each result reaches, a loop stopped at a row result and
// taken up again, and the index-checked accessors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/results.h"
#include "openclient/tests/temp_server.h"
#include "rtl/sysutils.h"

using namespace tarnix;

namespace {

// Reads every result with the engine's steps and writes down what it met.
class Recorder : public ICTResultsVisitor {
public:
    // Each visitor call appends one short line here, in call order, so a test can compare the
    // whole sequence with one expected list.
    std::vector<std::string> Seen;
    // When set, RowResult records the column names and returns false without fetching, so Run
    // hands control back with the rows still pending and the caller fetches them.
    bool StopAtRows = false;
    // Declared before Results so it is initialised first, while still null. Results is given this
    // field and the fixture only sets it after construction, so the tests rely on Results seeing
    // later changes to it, as the null set in ACommandDroppedUnderTheVisitorEndsTheLoop also does.
    CS_COMMAND* Cmd = nullptr;
    TCTResults Results{Cmd, *this};

    // Binds all Count columns and records their names joined by commas, e.g. "rows id,name". It
    // then fetches until FetchRow stops returning CS_SUCCEED, recording one line per row such as
    // "1|one". Returning true lets the loop go on to the next result.
    bool RowResult(TCTResults& R, CS_INT Count) override {
        R.BindRow(Count, ColumnBindWidth);
        std::string Names;
        // Column indexes start at 1; the accessor test shows index 0 is refused.
        for (int I = 1; I <= Count; ++I) Names += (I > 1 ? "," : "") + R.Column(I).Name;
        Seen.push_back("rows " + Names);
        // Returning here leaves every row unread, and the rows are not recorded in Seen.
        if (StopAtRows) return false;
        while (R.FetchRow(true) == CS_SUCCEED) Seen.push_back(Row(R));
        return true;
    }
    // For "compute sum(id)" over ids 1 and 2 this records "compute sum of id = 3". It calls Drain
    // before the loop takes up the next result, which is "done 2".
    void ComputeResult(TCTResults& R) override {
        R.ReadComputeRow();
        Seen.push_back("compute " + ComputeOperatorText(R.ComputeColumn(1).Operator) + " of " +
                       R.ComputeColumnName(1, false) + " = " + R.ComputeAsString(1, true));
        R.Drain();
    }
    // For p_out, whose body ends in "return 3", this records "status 3".
    void StatusResult(TCTResults& R) override {
        R.ReadReturnStatus();
        Seen.push_back("status " + rtl::IntToStr(R.ReturnStatus()));
        R.Drain();
    }
    // ReadReturnParams gives the count of output parameters. For p_out it yields "params @v=8"
    // from its "select @v = 8".
    void ParamResult(TCTResults& R) override {
        const int Count = R.ReadReturnParams();
        std::string Text = "params";
        for (int I = 1; I <= Count; ++I) Text += " " + R.ReturnParam(I).Name + "=" + R.ReturnParamAsString(I);
        Seen.push_back(Text);
    }
    // Records the count the engine passes. It is 1 for an update of one row and -1 for the steps
    // of a procedure call.
    bool CommandSucceeded(TCTResults&, CS_INT Count) override {
        Seen.push_back("succeed " + rtl::IntToStr(Count));
        return true;
    }
    // The row count read at the done step, e.g. 2 after a two-row select and -1 after a failed
    // one.
    bool CommandDone(TCTResults& R) override {
        Seen.push_back("done " + rtl::IntToStr(R.ReadRowCount()));
        return true;
    }
    // Returning true keeps the loop going, so the failed select is still followed by "done -1".
    bool CommandFailed(TCTResults&) override {
        Seen.push_back("fail");
        return true;
    }

    // Holder indexes here start at 0, unlike the 1-based column accessors. Each value is trimmed
    // and the values are joined by '|'.
    static std::string Row(const TCSRecordDataManager& Records) {
        std::string Text;
        for (int I = 0; I < Records.Count(); ++I) Text += (I ? "|" : "") + rtl::Trim(Records.Items(I)->ValueText);
        return Text;
    }
    static std::string Row(TCTResults& R) { return Row(R.Records()); }
};

// Every test starts on a fresh server holding table t with rows (1,'one') and (2,'two'). There are
// two procedures: p_out sets its output @v to 8 and returns 3, and p_rows selects id 1 and returns
// -1.
class ResultsEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(C.Connect(Server), CS_SUCCEED);
        C.Run("create table t (id int, name varchar(10) null)\n"
              "insert t values (1, 'one')\ninsert t values (2, 'two')");
        C.Run("create procedure p_out @v int output as select @v = 8 return 3");
        C.Run("create procedure p_rows as select id from t where id = 1 return -1");
        // Set only once the connection exists, so the engine gets the connection's live command
        // handle.
        R.Cmd = C.Cmd;
    }
    // Sends the batch as one language command, then resets the engine so each loop starts anew on
    // the new batch.
    void Send(const std::string& Sql) {
        ASSERT_EQ(ct_command(C.Cmd, CS_LANG_CMD, Sql.c_str(), CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
        ASSERT_EQ(ct_send(C.Cmd), CS_SUCCEED);
        R.Results.Reset();
    }

    octest::TempServer Server;
    octest::Client C;
    Recorder R;
};

// Each batch must come out as exactly this sequence of visitor calls. A failing select reaches
// CommandFailed and then CommandDone, and Run still ends at CS_END_RESULTS.
TEST_F(ResultsEngine, EachResultReachesItsMember) {
    struct Case {
        const char* Sql;
        std::vector<std::string> Seen;
    };
    const Case Cases[] = {
        {"select id, name from t order by id", {"rows id,name", "1|one", "2|two", "done 2"}},
        {"update t set name = name where id = 2", {"succeed 1", "done 1"}},
        {"select id from t order by id compute sum(id)", {"rows id", "1", "2", "compute sum of id = 3", "done 2"}},
        {"declare @v int exec p_out @v output",
         {"succeed -1", "done -1", "status 3", "params @v=8", "succeed -1", "done -1"}},
        {"exec p_rows", {"rows id", "1", "done 1", "status -1", "succeed -1", "done -1"}},
        {"select nosuch from t", {"fail", "done -1"}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Sql);
        R.Seen.clear();
        Send(K.Sql);
        // Run returns false once the results ran out rather than being stopped by a visitor.
        EXPECT_FALSE(R.Results.Run());
        EXPECT_EQ(R.Results.LastReturn(), CS_END_RESULTS);
        EXPECT_EQ(R.Seen, K.Seen);
        C.ServerMessages();
    }
}

// Each time the visitor declines a row result, Run returns true there. The caller fetches the rows
// itself, and the next Run carries on with the rest: "done 1", then the second select.
TEST_F(ResultsEngine, StoppedAtARowResultTheCallerFetchesAndTheLoopGoesOn) {
    R.StopAtRows = true;
    Send("select id from t where id = 1\nselect name from t where id = 2");
    std::vector<std::string> Rows;
    while (R.Results.Run()) {
        EXPECT_EQ(R.Results.ResultType(), CS_ROW_RESULT);
        while (R.Results.FetchRow(true) == CS_SUCCEED) Rows.push_back(R.Results.FieldAsString(1, true));
    }
    EXPECT_EQ(Rows, (std::vector<std::string>{"1", "two"}));
    // No row lines appear because the visitor never fetched; the caller collected "1" and "two".
    EXPECT_EQ(R.Seen, (std::vector<std::string>{"rows id", "done 1", "rows name", "done 1"}));
}

// The first ct_results is called outside the engine. Resume takes that return code and type and
// passes the already read row result to the visitor before reading any more.
TEST_F(ResultsEngine, ResumedAtAResultTheCallerReadItHandsThatResultOnFirst) {
    Send("select id from t where id = 2\ndeclare @v int exec p_out @v output");
    CS_INT Type = 0;
    const CS_RETCODE First = ct_results(C.Cmd, &Type);
    ASSERT_EQ(Type, CS_ROW_RESULT);
    EXPECT_FALSE(R.Results.Resume(First, Type));
    EXPECT_EQ(R.Results.LastReturn(), CS_END_RESULTS);
    EXPECT_EQ(R.Seen, (std::vector<std::string>{"rows id", "2", "done 1", "succeed -1", "done -1", "status 3",
                                                "params @v=8", "succeed -1", "done -1"}));
    // A loop whose first ct_results ended the results reads nothing more.
    R.Seen.clear();
    // A loop handed CS_END_RESULTS as its first return calls no visitor member.
    EXPECT_FALSE(R.Results.Resume(CS_END_RESULTS, 0));
    EXPECT_TRUE(R.Seen.empty());
}

// After the visitor stops at the first row result, the pending results are cancelled and the
// handle is cleared. The next Run then ends with CS_FAIL instead of reading on.
TEST_F(ResultsEngine, ACommandDroppedUnderTheVisitorEndsTheLoop) {
    // Read before: the handle of a component whose connection went is set to null.
    R.StopAtRows = true;
    Send("select id from t\nselect name from t");
    ASSERT_TRUE(R.Results.Run());
    ASSERT_EQ(ct_cancel(nullptr, C.Cmd, CS_CANCEL_ALL), CS_SUCCEED);
    R.Cmd = nullptr;
    EXPECT_FALSE(R.Results.Run());
    EXPECT_EQ(R.Results.LastReturn(), CS_FAIL);
}

// Next moves one result at a time and calls no visitor member, so Seen stays empty while the test
// describes, binds and fetches by hand.
TEST_F(ResultsEngine, WalkedStepByStepEachResultReachesNoMemberButResultsRead) {
    Send("update t set name = name where id = 1\nselect id, name from t where id = 2");
    std::vector<CS_INT> Types;
    while (R.Results.Next()) {
        Types.push_back(R.Results.ResultType());
        if (R.Results.ResultType() != CS_ROW_RESULT) continue;
        // Described with the name column left out, then the id bound as an int.
        const CS_INT Count = R.Results.NumData();
        ASSERT_EQ(Count, 2);
        // The filter keeps only the column named "id". DescribeRow returns 1, and column 2 is left
        // with an empty name.
        EXPECT_EQ(R.Results.DescribeRow(Count, [](int, const CS_DATAFMT& Fmt) { return ColumnNameOf(Fmt) == "id"; }),
                  1);
        EXPECT_EQ(R.Results.Column(1).Name, "id");
        EXPECT_EQ(R.Results.Column(2).Name, "");
        // Binds only item 1, as a single CS_INT per fetch. The bound value is read from holder 0,
        // the holder for column 1.
        R.Results.NewRecords(Count);
        CS_DATAFMT Fmt{};
        Fmt.datatype = CS_INT_TYPE;
        Fmt.maxlength = sizeof(CS_INT);
        Fmt.count = 1;
        ASSERT_TRUE(R.Results.BindItem(1, Fmt));
        ASSERT_EQ(R.Results.FetchRow(false), CS_SUCCEED);
        CS_INT Id = 0;
        std::memcpy(&Id, R.Results.Records().Items(0)->BindBuffer(), sizeof(Id));
        EXPECT_EQ(Id, 2);
        // The second fetch finds no more rows because the select matched only id 2.
        EXPECT_EQ(R.Results.FetchRow(false), CS_END_DATA);
    }
    EXPECT_EQ(R.Results.LastReturn(), CS_END_RESULTS);
    EXPECT_EQ(Types, (std::vector<CS_INT>{CS_CMD_SUCCEED, CS_CMD_DONE, CS_ROW_RESULT, CS_CMD_DONE}));
    EXPECT_TRUE(R.Seen.empty());
}

// DrainResults reports each ct_results return code with its type, and the type is recorded only on
// CS_SUCCEED. The failing select shows up as CS_CMD_FAIL followed by CS_CMD_DONE, and the last
// step is CS_END_RESULTS.
TEST_F(ResultsEngine, TheDrainReadsEveryResultToTheEndAndTellsOfEachStep) {
    Send("update t set name = name where id = 1\ninsert t values (3, 'three')\nselect nosuch from t");
    std::vector<CS_INT> Types;
    std::vector<CS_RETCODE> Steps;
    const CS_RETCODE Last = DrainResults(C.Cmd, [&](CS_RETCODE Step, CS_INT Type) {
        Steps.push_back(Step);
        if (Step == CS_SUCCEED) Types.push_back(Type);
    });
    EXPECT_EQ(Last, CS_END_RESULTS);
    EXPECT_EQ(Steps.back(), CS_END_RESULTS);
    EXPECT_EQ(Types, (std::vector<CS_INT>{CS_CMD_SUCCEED, CS_CMD_DONE, CS_CMD_SUCCEED, CS_CMD_DONE, CS_CMD_FAIL,
                                          CS_CMD_DONE}));
    C.ServerMessages();
    // Nothing is left pending: the command takes the next batch at once.
    Send("select id from t where id = 3");
    EXPECT_FALSE(R.Results.Run());
    // Row 3 exists because the drained batch's insert was carried out.
    EXPECT_EQ(R.Seen, (std::vector<std::string>{"rows id", "3", "done 1"}));
}

// With the first select's rows unread, the drain ends with CS_FAIL. After ct_cancel with
// CS_CANCEL_ALL, a second drain reaches CS_END_RESULTS.
TEST_F(ResultsEngine, TheDrainStopsAtRowsNobodyReadAndSaysSo) {
    // The drain fetches nothing: rows are cancelled first, or the library
    // refuses the next step and the drain ends on that refusal.
    Send("select id from t\nupdate t set name = name");
    EXPECT_EQ(DrainResults(C.Cmd), CS_FAIL);
    ASSERT_EQ(ct_cancel(nullptr, C.Cmd, CS_CANCEL_ALL), CS_SUCCEED);
    EXPECT_EQ(DrainResults(C.Cmd), CS_END_RESULTS);
    C.ServerMessages();
}

// Run reads the whole batch, leaving two columns, one compute column and one output parameter in
// the engine. Each accessor must take index 1 and throw EListError for 0, 3 and -1, with the index
// in the message.
TEST_F(ResultsEngine, AccessorsRefuseAnIndexOutsideTheResult) {
    Send("select id, name from t where id = 1 compute count(id)\ndeclare @v int exec p_out @v output");
    R.Results.Run();
    const TCTResults& Res = R.Results;
    const std::vector<std::pair<const char*, std::function<void(int)>>> Accessors = {
        {"Column", [&](int I) { Res.Column(I); }},
        {"FieldAsString", [&](int I) { Res.FieldAsString(I, false); }},
        {"FieldIsNull", [&](int I) { Res.FieldIsNull(I); }},
        {"ComputeColumn", [&](int I) { Res.ComputeColumn(I); }},
        {"ComputeDescription", [&](int I) { Res.ComputeDescription(I); }},
        {"ComputeAsString", [&](int I) { Res.ComputeAsString(I, false); }},
        {"ComputeColumnName", [&](int I) { Res.ComputeColumnName(I, false); }},
        {"ReturnParam", [&](int I) { Res.ReturnParam(I); }},
        {"ReturnParamAsString", [&](int I) { Res.ReturnParamAsString(I); }},
    };
    // Two columns, one compute column, one parameter: 1 is within every one of them.
    for (const auto& [Name, Read] : Accessors) {
        SCOPED_TRACE(Name);
        EXPECT_NO_THROW(Read(1));
        for (int I : {0, 3, -1}) {
            try {
                Read(I);
                ADD_FAILURE() << "index " << I << " was taken";
            } catch (const rtl::EListError& E) {
                EXPECT_EQ(std::string(E.what()), "List index out of bounds (" + std::to_string(I) + ")");
            }
        }
    }
    // After the loop, the last fetched row, compute column and parameter can still be read: "one"
    // from row 1, "id" and "8".
    EXPECT_EQ(Res.FieldAsString(2, false), "one");
    EXPECT_EQ(Res.ComputeColumnName(1, false), "id");
    EXPECT_EQ(Res.ReturnParamAsString(1), "8");
}

} // namespace
