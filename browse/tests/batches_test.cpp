// Splitting a result grid's script into batches at its terminator lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/batches.h"

using tarnix::SplitBatches;

namespace {

struct SplitCase {
    const char* Name;
    std::string Script;
    std::string Terminator;
    std::vector<std::string> Batches;
};

const SplitCase kCases[] = {
    {"two statements, CR LF", "select 1\r\ngo\r\nselect 2", "go", {"select 1", "select 2"}},
    // Before, a blank-and-terminator anywhere later won over the first terminator line.
    {"indented terminator later", "select 1\r\ngo\r\nselect 2\r\n  go\r\n", "go", {"select 1", "select 2"}},
    // Before, LF line ends never split.
    {"LF only", "select 1\ngo\nselect 2\ngo\n", "go", {"select 1", "select 2"}},
    {"no terminator", "select 1\r\nselect 2\r\n", "go", {"select 1\r\nselect 2\r\n"}},
    {"capitals", "select 1\r\nGO\r\nselect 2", "go", {"select 1", "select 2"}},
    {"terminator in capitals", "select 1\ngo\nselect 2", "GO", {"select 1", "select 2"}},
    {"blanks and tabs round it", "select 1\n \tgo  \nselect 2", "go", {"select 1", "select 2"}},
    // Before, a "go" at the end of a comment or a name ended a batch mid-statement.
    {"go closing a comment", "select 1 -- let it go\nselect 2\ngo\n", "go", {"select 1 -- let it go\nselect 2"}},
    {"go in a name", "select cargo\nfrom ships go\ngo", "go", {"select cargo\nfrom ships go"}},
    {"go as a prefix", "select 1\ngone\ngo", "go", {"select 1\ngone"}},
    {"several lines kept whole", "insert t values (1)\r\ninsert t values (2)\r\ngo\r\n", "go",
     {"insert t values (1)\r\ninsert t values (2)"}},
    {"blank rest dropped", "select 1\ngo\n  \n\t\n", "go", {"select 1"}},
    {"blank batches dropped", "go\n\ngo\nselect 1\ngo\ngo", "go", {"select 1"}},
    {"other terminator", "select 1\n;;\nselect 2", ";;", {"select 1", "select 2"}},
    {"empty terminator: one batch", "select 1\n\nselect 2", "", {"select 1\n\nselect 2"}},
    {"empty script", "", "go", {}},
};

TEST(SplitBatches, ScriptsSplitAtTerminatorLines) {
    for (const auto& C : kCases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(SplitBatches(C.Script, C.Terminator), C.Batches);
    }
}

} // namespace
