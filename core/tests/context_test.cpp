// The Open Client context component: naming, limits, locale, release.
#include <gtest/gtest.h>

#include <memory>

#include "core/context.h"
#include "core/exceptions.h"
#include "core/texts.h"
#include "openclient/ctpublic.h"

using namespace tarnix;

namespace {

// Names and frees contexts; every test leaves the context list as it found it.
class Contexts : public ::testing::Test {
protected:
    // The context list is global, so a leftover from another test would shift the generated names;
    // the list must start empty.
    void SetUp() override { ASSERT_TRUE(ContextList().empty()); }
    void TearDown() override {
        // Contexts are deleted in reverse creation order, and the list must be empty afterwards.
        for (auto It = Made.rbegin(); It != Made.rend(); ++It) delete *It;
        EXPECT_TRUE(ContextList().empty());
    }
    // Records each context so TearDown can free it; an empty name leaves the context unnamed, and
    // unnamed contexts are not listed.
    TCTLibContext* Make(const std::string& Name) {
        auto* Context = new TCTLibContext(nullptr);
        Made.push_back(Context);
        if (!Name.empty()) Context->SetName(Name);
        return Context;
    }
    // Takes the context out of Made before deleting it so TearDown does not delete it a second
    // time.
    void Free(TCTLibContext* Context) {
        Made.erase(std::find(Made.begin(), Made.end(), Context));
        delete Context;
    }
    std::vector<TCTLibContext*> Made;
};

// The first named context is listed as default, gets the handle and locale at creation, and starts
// with 25 connections and a 60-second timeout.
TEST_F(Contexts, CreatedAllocatedWithDefaults) {
    TCTLibContext* Context = Make("ctxMain");
    EXPECT_NE(Context->Handle(), nullptr);
    EXPECT_NE(Context->Locale(), nullptr);
    EXPECT_EQ(Context->ContextName(), "default");
    EXPECT_EQ(Context->MaxConnect(), 25);
    EXPECT_EQ(Context->TimeOut(), 60);
    EXPECT_FALSE(Context->CharSet().empty());
    EXPECT_FALSE(Context->CTLibVersion().empty());
    EXPECT_EQ(Context->IniFile(), DefaultIniFile());
    EXPECT_EQ(FindContextHandle("default"), Context->Handle());
    EXPECT_EQ(FindContext("default"), Context);
}

// An unnamed context still allocates its handle but cannot be found by name.
TEST_F(Contexts, UnnamedIsNotListed) {
    TCTLibContext* Context = Make("");
    EXPECT_TRUE(ContextList().empty());
    EXPECT_EQ(FindContextHandle("default"), nullptr);
    EXPECT_NE(Context->Handle(), nullptr);
}

// Context names are handed out as default, then context2, context3 and so on; renaming the
// component leaves the context name alone. After default is freed, the next context takes default
// again, and the one after gets context3 because context2 is still in use.
TEST_F(Contexts, NamesStayUnique) {
    TCTLibContext* First = Make("ctx1");
    TCTLibContext* Second = Make("ctx2");
    EXPECT_EQ(First->ContextName(), "default");
    EXPECT_EQ(Second->ContextName(), "context2");
    // Renaming the first after the second exists used to make two "context2".
    First->SetName("ctxRenamed");
    EXPECT_EQ(First->ContextName(), "default");
    EXPECT_EQ(FindContext("default"), First);
    EXPECT_EQ(FindContext("context2"), Second);
    // Freeing "default" and making another used to give a second "context2".
    Free(First);
    TCTLibContext* Third = Make("ctx3");
    EXPECT_EQ(Third->ContextName(), "default");
    TCTLibContext* Fourth = Make("ctx4");
    EXPECT_EQ(Fourth->ContextName(), "context3");
    EXPECT_EQ(FindContext("context2"), Second);
}

// Lookups compare names exactly: Default and DEFAULT find nothing.
TEST_F(Contexts, FindIsCaseSensitive) {
    Make("ctx1");
    EXPECT_EQ(FindContextHandle("Default"), nullptr);
    EXPECT_EQ(FindContext("DEFAULT"), nullptr);
    EXPECT_EQ(FindContextHandle("nosuch"), nullptr);
}

// Rows run in order on one context, and a rejected value leaves the previous one, so the -1 row
// expects the 30 set by the row before it. Values of 0 or less are rejected for both limits, each
// with its own message.
TEST_F(Contexts, Limits) {
    TCTLibContext* Context = Make("ctx1");
    struct Case {
        bool MaxConnect;
        int Value;
        const char* Error;   // null: accepted
        int Expect;
    };
    const Case Cases[] = {
        {true, 0, SInvalidMaxConnect, 25},  {true, -5, SInvalidMaxConnect, 25}, {true, 10, nullptr, 10},
        {false, 0, SInvalidTimeOut, 60},    {false, 30, nullptr, 30},         {false, -1, SInvalidTimeOut, 30},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Value);
        try {
            if (C.MaxConnect) Context->SetMaxConnect(C.Value);
            else Context->SetTimeOut(C.Value);
            EXPECT_EQ(C.Error, nullptr);
        } catch (const ECTLibException& E) {
            ASSERT_NE(C.Error, nullptr);
            EXPECT_EQ(E.Message(), C.Error);
        }
        EXPECT_EQ(C.MaxConnect ? Context->MaxConnect() : Context->TimeOut(), C.Expect);
    }
    // The live value is what Client-Library holds.
    CS_INT Live = 0;
    // Reading CS_TIMEOUT back with ct_config shows the accepted value reached Client-Library, not
    // only the property.
    ASSERT_EQ(ct_config(Context->Handle(), CS_GET, CS_TIMEOUT, &Live, CS_UNUSED, nullptr), CS_SUCCEED);
    EXPECT_EQ(Live, 30);
}

// Each locale setter raises its own message for an unknown name, and afterwards all three values
// are still the ones read before the loop.
TEST_F(Contexts, LocaleSettersKeepOldValueOnFailure) {
    TCTLibContext* Context = Make("ctx1");
    const std::string CharSet = Context->CharSet();
    const std::string Language = Context->Language();
    const std::string SortOrder = Context->SortOrder();
    struct Case {
        void (TCTLibContext::*Set)(const std::string&);
        const char* Error;
    };
    const Case Cases[] = {
        {&TCTLibContext::SetCharSet, SCSLocaleCharSetFailed},
        {&TCTLibContext::SetLanguage, SCSLocaleLangFailed},
        {&TCTLibContext::SetSortOrder, SCSLocaleSortOrderFailed},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Error);
        try {
            (Context->*C.Set)("no_such_locale");
            FAIL() << "no raise";
        } catch (const ECTLibException& E) {
            EXPECT_EQ(E.Message(), C.Error);
        }
    }
    EXPECT_EQ(Context->CharSet(), CharSet);
    EXPECT_EQ(Context->Language(), Language);
    EXPECT_EQ(Context->SortOrder(), SortOrder);
}

TEST_F(Contexts, LocaleSettersApply) {
    TCTLibContext* Context = Make("ctx1");
    Context->SetCharSet("cp850");
    EXPECT_EQ(Context->CharSet(), "cp850");
    char Buffer[32] = {};
    CS_INT Length = 0;
    // Reads the character set from the context's locale with cs_locale CS_GET, showing the setter
    // wrote it there.
    ASSERT_EQ(cs_locale(Context->Handle(), CS_GET, Context->Locale(), CS_SYB_CHARSET, Buffer, 32, &Length),
              CS_SUCCEED);
    EXPECT_STREQ(Buffer, "cp850");
    Context->SetLanguage("us_english");
    EXPECT_EQ(Context->Language(), "us_english");
}

TEST_F(Contexts, IniFileBlankChangesNothing) {
    TCTLibContext* Context = Make("ctx1");
    Context->SetIniFile("C:\\sybase\\ini\\sql.ini");
    // A name of only blanks is ignored, both by the property and in Client-Library's CS_IFILE
    // setting.
    Context->SetIniFile("   ");
    EXPECT_EQ(Context->IniFile(), "C:\\sybase\\ini\\sql.ini");
    // The buffer is zeroed and one byte larger than the 1024 passed, so the text read back always
    // ends in a NUL.
    char Buffer[1025] = {};
    CS_INT Length = 0;
    ASSERT_EQ(ct_config(Context->Handle(), CS_GET, CS_IFILE, Buffer, 1024, &Length), CS_SUCCEED);
    EXPECT_STREQ(Buffer, "C:\\sybase\\ini\\sql.ini");
}

} // namespace
