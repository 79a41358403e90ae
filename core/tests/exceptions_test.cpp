// Exceptions, raise routines, the numbered set-up texts and the type names.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <typeinfo>

#include "core/exceptions.h"
#include "core/texts.h"
#include "rtl/classes.h"

using namespace tarnix;

namespace {

// Pairs a message passed to the ECTLibException constructor with the Message() it must report.
struct NumberedCase {
    const char* Msg;
    const char* Expect;
};
// A message that is a plain decimal number within the table (0 to 24) is replaced by that numbered
// text, so "22" gives entry 22, "ct_command Failed". Signs, spaces, an empty string or a number of
// 25 or more are kept unchanged.
const NumberedCase kNumbered[] = {
    {"0", "ctx_alloc Failed"},
    {"3", "ct_callback Failed for CS_SERVERMSG_CB"},
    {"4", "ct_callback Failed for CS_CLIENTMSG_CB"},
    {"22", "ct_command Failed"},
    {"24", "cs_locale Failed"},
    {"ct_init Failed", "ct_init Failed"},
    {" 3", " 3"},     // not a whole decimal number
    {"3 ", "3 "},
    {"-1", "-1"},
    {"25", "25"},     // past the table: kept as it stands rather than read past it
    {"", ""},
};

TEST(ECTLibException, NumberOrText) {
    for (const auto& C : kNumbered) {
        SCOPED_TRACE(C.Msg);
        ECTLibException E(C.Msg);
        EXPECT_EQ(E.Message(), C.Expect);
    }
}

// Pins the count at 25, so 0 to 24 are the valid numbers. The spot checks make any reordering of
// the table fail.
TEST(ECTLibException, NumberedTableInOrder) {
    ASSERT_EQ(CTLibErrorCount, 25);
    EXPECT_STREQ(CTLibErrors[1], "ct_init Failed");
    EXPECT_STREQ(CTLibErrors[6], "Invalid MaxConnect value");
    EXPECT_STREQ(CTLibErrors[9], "ct_con_props CS_ASYNC_NOTIFS Failed");
    EXPECT_STREQ(CTLibErrors[17], "ct_con_props CS_PACKETSIZE Failed");
    EXPECT_STREQ(CTLibErrors[23], "ct_send Failed");
}

// Binds a raise routine to a predicate that checks the dynamic class of what it throws.
struct RaiseCase {
    const char* Name;
    std::function<void(const std::string&, const rtl::TComponent*)> Raise;
    std::function<bool(const std::exception&)> IsClass;
};

// The predicate uses dynamic_cast, so a class derived from E matches as well as E itself.
template <class E>
std::function<bool(const std::exception&)> Is() {
    return [](const std::exception& X) { return dynamic_cast<const E*>(&X) != nullptr; };
}

// One row for each raise routine. A routine without a row here is not covered by
// PrefixByComponentName.
const RaiseCase kRaises[] = {
    {"Missing", RaiseCTMissingException, Is<ECTMissingException>()},
    {"Cursor", RaiseCTCursorException, Is<ECTCursorException>()},
    {"ResultsPending", RaiseCTResultsPendingException, Is<ECTResultsPendingException>()},
    {"BadSQL", RaiseCTBadSQLException, Is<ECTBadSQLException>()},
    {"DataSet", RaiseCTDataSetException, Is<ECTDataSetException>()},
    {"UniDir", RaiseCTUniDirException, Is<ECTUniDirException>()},
    {"NotOpen", RaiseCTNotOpenException, Is<ECTNotOpenException>()},
    {"NotValid", RaiseCTNotValidException, Is<ECTNotValidException>()},
    {"NotSupported", RaiseCTNotSupportedException, Is<ECTNotSupportedException>()},
    {"File", RaiseCTFileException, Is<ECTFileException>()},
    {"Bookmark", RaiseCTBookmarkException, Is<ECTBookmarkException>()},
    {"NoMode", RaiseCTNoModeException, Is<ECTNoModeException>()},
    {"Disabled", RaiseCTDisabledException, Is<ECTDisabledException>()},
};

// Raises through R and returns what was caught.
std::string Caught(const RaiseCase& R, const std::string& Msg, const rtl::TComponent* Component, bool& RightClass,
                   bool& Sibling) {
    // RightClass and Sibling are written only when an rtl::Exception is caught. If nothing is
    // thrown the test fails and "" is returned, and other exception types pass straight through.
    try {
        R.Raise(Msg, Component);
    } catch (const rtl::Exception& E) {
        RightClass = R.IsClass(E);
        Sibling = dynamic_cast<const ECTLibException*>(&E) != nullptr;
        return E.Message();
    }
    ADD_FAILURE() << "did not raise";
    return "";
}

// With a named component the message gets a "name: " prefix. An unnamed component or nullptr
// leaves the message unchanged, and each exception must be of its own class without deriving from
// ECTLibException.
TEST(RaiseRoutines, PrefixByComponentName) {
    rtl::TComponent Named(nullptr);
    Named.SetName("qryOrders");
    rtl::TComponent Unnamed(nullptr);
    for (const auto& R : kRaises) {
        SCOPED_TRACE(R.Name);
        // The flags start at the opposite of the expected values, so a catch that never assigns
        // them fails the checks.
        bool RightClass = false, Sibling = true;
        EXPECT_EQ(Caught(R, SDatabaseOrDbName, &Named, RightClass, Sibling),
                  "qryOrders: Database or DbName required");
        EXPECT_TRUE(RightClass);
        EXPECT_FALSE(Sibling);   // siblings, not descendants of ECTLibException
        EXPECT_EQ(Caught(R, SDatabaseOrDbName, &Unnamed, RightClass, Sibling), SDatabaseOrDbName);
        EXPECT_EQ(Caught(R, SDatabaseOrDbName, nullptr, RightClass, Sibling), SDatabaseOrDbName);
    }
}

// The ECTDataSetException handler comes first; if ECTNotOpenException derived from it, that
// handler would catch and the test would fail.
TEST(RaiseRoutines, NoneCatchesAnother) {
    try {
        RaiseCTNotOpenException(SDataSetClosed);
    } catch (const ECTDataSetException&) {
        FAIL() << "a sibling caught it";
    } catch (const ECTNotOpenException& E) {
        EXPECT_EQ(E.Message(), SDataSetClosed);
    }
}

// Checks that there are 92 texts and that none repeats; a duplicate makes insert report false, and
// its index is streamed out. The two long texts are compared verbatim, spelling and CRLF pairs
// included.
TEST(Texts, CompleteListOfDistinctTexts) {
    EXPECT_EQ(ComponentTextCount, 92);
    std::set<std::string> Seen;
    for (int I = 0; I < ComponentTextCount; ++I) EXPECT_TRUE(Seen.insert(ComponentTexts[I]).second) << I;
    EXPECT_STREQ(SCursorProcParamCount,
                 "The cursor and stored procedure does not have the same number of parameters. Check the stored "
                 "procedure and paramaters");
    EXPECT_EQ(std::string(SNonCursorOpenTwice),
              "A non-cursor dataset '%s' is already open on this connection.\r\n\r\nOnly one non-cursor dataset "
              "is allowed to be open at any one time on a single connection");
}

struct TypeCase {
    int Code;
    const char* Name;
};
// Codes 0 to 22 map to names, and several codes share a name: 0 and 2 give char, 1 and 3 give
// binary, 8 and 20 give int. -1 gives "illegal", and any other code, such as 23, 30 or -2, gives
// "unknown".
const TypeCase kTypes[] = {
    {-1, "illegal"}, {0, "char"}, {1, "binary"}, {2, "char"}, {3, "binary"}, {4, "text"}, {5, "image"},
    {6, "tinyint"}, {7, "smallint"}, {8, "int"}, {9, "real"}, {10, "float"}, {11, "bit"}, {12, "datetime"},
    {13, "smalldatetime"}, {14, "money"}, {15, "smallmoney"}, {16, "numeric"}, {17, "decimal"},
    {18, "varchar"}, {19, "varbinary"}, {20, "int"}, {21, "sensitivity"}, {22, "sensitivity_boundry"},
    {23, "unknown"}, {30, "unknown"}, {-2, "unknown"},
};

TEST(SybType, NamesByCode) {
    for (const auto& C : kTypes) {
        SCOPED_TRACE(C.Code);
        EXPECT_EQ(SybTypeName(C.Code), C.Name);
    }
}

} // namespace
