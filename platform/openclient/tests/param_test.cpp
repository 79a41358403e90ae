// Parameters of language commands, remote procedure calls and prepared
// statements, named and unnamed, as ct_param sends them.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "openclient/ctpublic.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;

namespace {

// Selects how Run starts the command: a language batch through ct_command, a procedure call by
// RPC, or an execution of the statement that SetUp prepares through ct_dynamic.
enum class Kind { Language, Rpc, Prepared };

// One parameter as Run passes it to ct_param; Value is always text, and Run turns it into an int
// when Type is CS_INT_TYPE.
struct Arg {
    const char* Name;   // null: unnamed
    CS_INT Type;        // CS_INT_TYPE or CS_CHAR_TYPE
    const char* Value;
};

// One case of the test below: the command, its parameters in the order they go to ct_param, and
// the string Run must return.
struct ParamCase {
    const char* Note;
    Kind K;
    const char* Text;   // the batch, the procedure's name or the prepared statement's id
    std::vector<Arg> Args;
    const char* Expect;   // rows as "a|b;c|d", or "msg N" for a server message
};

class Parameters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every later step needs the connection, so a failure here stops the test at once.
        ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
        Cl.Run("create table pr (id int, name varchar(10))");
        // Three rows with ids 1 to 3, so a prepared case can match one row by id and another by
        // name.
        Cl.Run("insert pr values (1, 'one') insert pr values (2, 'two') insert pr values (3, 'three')");
        // The procedure selects its parameters in the reverse of their declared order, so a case's
        // result shows which value reached which parameter.
        Cl.Run("create procedure pp @id int, @name varchar(10) as select @name, @id");
        // Prepares "dq" with two question marks, an int compared with id and a string compared
        // with name; the prepared cases execute it by that id.
        ASSERT_EQ(ct_dynamic(Cl.Cmd, CS_PREPARE, "dq", CS_NULLTERM,
                             "select name from pr where id = ? or name = ? order by id", CS_NULLTERM),
                  CS_SUCCEED);
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        // Drains the prepare's results and the messages it left, so the first case starts on an
        // idle command with an empty message queue.
        octest::ReadAll(Cl.Cmd);
        Cl.ServerMessages();
    }
    // Sends the case's command with its arguments; its rows or its first message.
    std::string Run(const ParamCase& C)
    {
        switch (C.K) {
        case Kind::Language: EXPECT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, C.Text, CS_NULLTERM, CS_UNUSED), CS_SUCCEED); break;
        case Kind::Rpc: EXPECT_EQ(ct_command(Cl.Cmd, CS_RPC_CMD, C.Text, CS_NULLTERM, CS_UNUSED), CS_SUCCEED); break;
        case Kind::Prepared:
            EXPECT_EQ(ct_dynamic(Cl.Cmd, CS_EXECUTE, C.Text, CS_NULLTERM, nullptr, CS_UNUSED), CS_SUCCEED);
            break;
        }
        // Sized before any parameter is added and never grown, so the address of each int handed
        // to ct_param stays the same through ct_send.
        std::vector<CS_INT> Ints(C.Args.size());
        for (size_t I = 0; I < C.Args.size(); ++I) {
            const Arg& A = C.Args[I];
            CS_DATAFMT F;
            // Zeroed so that, for an unnamed argument, name stays empty and namelen stays 0.
            std::memset(&F, 0, sizeof(F));
            F.datatype = A.Type;
            F.status = CS_INPUTVALUE;
            if (A.Name) {
                // The name must fit in F.name; every name in the cases is a few characters long.
                std::strcpy(F.name, A.Name);
                F.namelen = CS_NULLTERM;
            }
            if (A.Type == CS_INT_TYPE) {
                Ints[I] = std::atoi(A.Value);
                F.maxlength = 4;
                EXPECT_EQ(ct_param(Cl.Cmd, &F, &Ints[I], 4, 0), CS_SUCCEED);
            } else {
                // A character value goes without its terminator, because its length is strlen:
                // "three" is sent as 5 bytes.
                F.maxlength = static_cast<CS_INT>(std::strlen(A.Value));
                EXPECT_EQ(ct_param(Cl.Cmd, &F, const_cast<char*>(A.Value), F.maxlength, 0), CS_SUCCEED);
            }
        }
        EXPECT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        std::vector<std::vector<std::string>> Rows;
        octest::ReadAll(Cl.Cmd, &Rows);
        // A case that ends in a server message returns only the first message's number, whatever
        // rows came before it; "too few unnamed" gives "msg 137".
        const auto Msgs = Cl.ServerMessages();
        if (!Msgs.empty()) return "msg " + std::to_string(Msgs[0].msgnumber);
        std::string Out;
        // Rows are joined by ";" and columns by "|": the prepared case with 1 and "three" gets the
        // rows "one" and "three", so "one;three".
        for (const auto& Row : Rows) {
            if (!Out.empty()) Out += ";";
            for (size_t I = 0; I < Row.size(); ++I) Out += (I ? "|" : "") + Row[I];
        }
        return Out;
    }
    TempServer Server;
    Client Cl;
};

// Unnamed parameters of a language command take the variables the batch uses
// without declaring them, in the order they first appear. Before, they
// answered "?" markers only, and a batch of variables failed with 137.
TEST_F(Parameters, NamedAndUnnamedOnEveryCommandKind)
{
    // The cases run one after another on the same connection and command, with nothing reset
    // between them.
    const ParamCase Cases[] = {
        {"language, named", Kind::Language, "select name from pr where id = @id and name <> @skip",
         {{"@id", CS_INT_TYPE, "2"}, {"@skip", CS_CHAR_TYPE, "x"}}, "two"},
        {"language, unnamed in the order the variables first appear", Kind::Language, "select @second, @first",
         {{nullptr, CS_CHAR_TYPE, "b"}, {nullptr, CS_INT_TYPE, "1"}}, "b|1"},
        {"language, unnamed beside the batch's own variable", Kind::Language,
         "declare @twice int select @twice = @n * 2 select @twice, @label",
         {{nullptr, CS_INT_TYPE, "21"}, {nullptr, CS_CHAR_TYPE, "z"}}, "42|z"},
        {"language, a named one and an unnamed one", Kind::Language, "select @a, @b",
         {{"@b", CS_INT_TYPE, "2"}, {nullptr, CS_INT_TYPE, "1"}}, "1|2"},
        {"language, unnamed beside the parameter names of an exec", Kind::Language, "exec pp @name = @n, @id = @i",
         {{nullptr, CS_CHAR_TYPE, "x"}, {nullptr, CS_INT_TYPE, "5"}}, "x|5"},
        {"language, unnamed for question marks", Kind::Language, "select name from pr where id = ?",
         {{nullptr, CS_INT_TYPE, "3"}}, "three"},
        {"language, too few unnamed", Kind::Language, "select @a, @b", {{nullptr, CS_INT_TYPE, "1"}}, "msg 137"},
        {"procedure call, named", Kind::Rpc, "pp", {{"@id", CS_INT_TYPE, "1"}, {"@name", CS_CHAR_TYPE, "n"}}, "n|1"},
        {"procedure call, named out of order", Kind::Rpc, "pp",
         {{"@name", CS_CHAR_TYPE, "n"}, {"@id", CS_INT_TYPE, "1"}}, "n|1"},
        {"procedure call, unnamed", Kind::Rpc, "pp", {{nullptr, CS_INT_TYPE, "1"}, {nullptr, CS_CHAR_TYPE, "n"}},
         "n|1"},
        {"prepared, unnamed", Kind::Prepared, "dq", {{nullptr, CS_INT_TYPE, "1"}, {nullptr, CS_CHAR_TYPE, "three"}},
         "one;three"},
        {"prepared, named: by position all the same", Kind::Prepared, "dq",
         {{"@p1", CS_INT_TYPE, "1"}, {"@p2", CS_CHAR_TYPE, "three"}}, "one;three"},
    };
    for (const ParamCase& C : Cases) {
        // Names the failing case in the output, since every case goes through the same EXPECT.
        SCOPED_TRACE(C.Note);
        EXPECT_EQ(Run(C), C.Expect);
    }
}

} // namespace
