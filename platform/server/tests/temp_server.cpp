// platform/server/tests/temp_server.cpp — the server layer's test fixture.
#include "temp_server.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "server/convert.h"

namespace srvtest {

// Creates a server named TESTSRV in a fresh directory under the system temp path, named from a
// random number, then opens it. A failure in either step throws std::runtime_error carrying the
// server's own error text.
TempServer::TempServer() {
    std::random_device rd;
    Dir = (std::filesystem::temp_directory_path() / ("tarnix_srv_" + std::to_string(rd()))).string();
    std::string err;
    if (!srv::Server::Create(Dir, "TESTSRV", err)) throw std::runtime_error(err);
    Srv = srv::Server::Open(Dir, err);
    if (!Srv) throw std::runtime_error(err);
}

// Srv is let go before its directory is removed. The error_code overload keeps remove_all from
// throwing out of the destructor.
TempServer::~TempServer() {
    Srv.reset();
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
}

// Any messages the login produces are dropped. Callers that need them, such as a login straight
// into a database, call Srv->Login themselves.
std::unique_ptr<srv::Session> TempServer::Login(const std::string& User, const std::string& Password, bool Bulk) {
    srv::LoginInfo li;
    li.UserName = User;
    li.Password = Password;
    li.BulkLogin = Bulk;
    srv::Messages msgs;
    return Srv->Login(li, msgs);
}

// Drains the session's tokens until Token::None and writes one text line per token. For example, a
// one-row select of a numeric column gives "fmt a:numeric(38,10)\nrow 1.5000000000\ndone 1\n".
std::string Trace(srv::Session& S, bool WithDoneFlags) {
    using namespace srv;
    std::string out;
    for (Token t = S.Next(); t != Token::None; t = S.Next()) {
        switch (t) {
        case Token::RowFormat:
        case Token::ParamFormat:
        case Token::DescribeFormat: {
            out += t == Token::RowFormat ? "fmt " : t == Token::ParamFormat ? "pfmt " : "desc ";
            bool first = true;
            for (const Column& c : S.Columns()) {
                if (!first) out += ",";
                first = false;
                out += c.Name + ":" + TypeName(c.Type);
                // Only the character and binary types carry a length, and only numeric types carry
                // (precision,scale). Every other type prints its bare name.
                if (c.Type == DataType::VarChar || c.Type == DataType::Char || c.Type == DataType::VarBinary ||
                    c.Type == DataType::Binary)
                    out += "(" + std::to_string(c.MaxLength) + ")";
                if (IsNumericType(c.Type)) out += "(" + std::to_string(c.Precision) + "," + std::to_string(c.Scale) + ")";
            }
            out += "\n";
            break;
        }
        case Token::Row:
        case Token::ComputeRow:
        case Token::Params: {
            out += t == Token::Row ? "row " : t == Token::ComputeRow ? "compute " : "params ";
            bool first = true;
            for (const Value& v : S.CurrentRow()) {
                if (!first) out += "|";
                first = false;
                out += v.IsNull ? "NULL" : ValueToText(v);
            }
            out += "\n";
            break;
        }
        // Compute formats add no line; the compute rows that follow are still written as "compute
        // ...".
        case Token::ComputeFormat: break;
        case Token::ReturnStatus: out += "status " + std::to_string(S.ReturnStatus()) + "\n"; break;
        case Token::Message: {
            const Message& m = S.CurrentMessage();
            out += "msg " + std::to_string(m.Number) + "/" + std::to_string(m.Severity) + " " + m.Text + "\n";
            break;
        }
        case Token::Done: {
            const DoneInfo& d = S.CurrentDone();
            out += "done";
            // The count appears only when the server flagged it, so "done" alone means no row
            // count was reported, not zero rows.
            if (d.Status & DoneCount) out += " " + std::to_string(d.Count);
            if (WithDoneFlags) {
                if (d.Status & DoneMore) out += " more";
                if (d.Status & DoneError) out += " error";
                if (d.Status & DoneProc) out += " proc";
                if (d.Status & DoneInProc) out += " inproc";
                if (d.Status & DoneAttn) out += " attn";
            }
            out += "\n";
            break;
        }
        case Token::None: break;
        }
    }
    return out;
}

// Runs Sql as one language batch and returns its whole token trace as text.
std::string Batch(srv::Session& S, const std::string& Sql, bool WithDoneFlags) {
    S.ExecuteLanguage(Sql);
    return Trace(S, WithDoneFlags);
}

// Returns the number of the first message whose severity is above 10, or 0 if there is none.
// Informational lines such as "msg 5701/10" are skipped, while "msg 926/14" returns 926.
int FirstError(const std::string& Trace) {
    for (size_t p = Trace.find("msg "); p != std::string::npos; p = Trace.find("\nmsg ", p + 1)) {
        // A match at the very start of the trace has no leading newline, so the number begins four
        // characters in rather than five.
        size_t at = Trace[p] == '\n' ? p + 5 : p + 4;
        int number = std::atoi(Trace.c_str() + at);
        int severity = std::atoi(Trace.c_str() + Trace.find('/', at) + 1);
        if (severity > 10) return number;
    }
    return 0;
}

// One server and one session serve the whole list, so each case sees every effect of the setup and
// of the cases before it.
void RunInOrder(const std::string& Setup, const SqlCase* Cases, size_t N) {
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    Batch(*s, Setup);
    for (size_t k = 0; k < N; ++k) {
        SCOPED_TRACE(Cases[k].sql);
        EXPECT_EQ(Batch(*s, Cases[k].sql), Cases[k].expect);
    }
}

// Each case gets its own fresh database t1: it is created, set up, run, and then dropped from
// master. Nothing carries over between cases.
void RunEach(const char* Setup, const SqlCase* Cases, size_t N) {
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    for (size_t k = 0; k < N; ++k) {
        const SqlCase& c = Cases[k];
        SCOPED_TRACE(c.sql);
        Batch(*s, "create database t1");
        Batch(*s, "use t1");
        if (Setup) Batch(*s, Setup);
        EXPECT_EQ(Batch(*s, c.sql), c.expect);
        Batch(*s, "use master");
        Batch(*s, "drop database t1");
    }
}

void AddLogins(TempServer& Ts, const std::vector<const char*>& Logins) {
    for (const char* login : Logins) {
        std::string err;
        ASSERT_TRUE(Ts.Srv->AddLogin(login, "secret1", "", err)) << login << ": " << err;
    }
}

// Builds database shop with table t holding one row, user clerk, and an owner change, then returns
// to master. Any message above severity 10 fails the setup.
void ShopTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(AddLogins(Ts, FLogins));
    Sa = Ts.Login();
    ASSERT_TRUE(Sa);
    ASSERT_EQ(FirstError(Batch(*Sa, "create database shop\nuse shop\n"
                                    "create table t (id int not null, name varchar(10) null)\n"
                                    "insert t values (1, 'one')\n"
                                    "exec sp_adduser clerk, shopclerk\n"
                                    "exec sp_changedbowner owner\nuse master")),
              0);
}

// Precision is always the maximum, whatever the scale, so any Int128 value can be rendered as text
// at the given scale.
srv::Numeric Num(srv::Int128 Unscaled, int Scale) {
    srv::Numeric n;
    n.Unscaled = Unscaled;
    n.Scale = static_cast<uint8_t>(Scale);
    n.Precision = srv::MaxNumericPrecision;
    return n;
}

} // namespace srvtest
