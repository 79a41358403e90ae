// The public headers compile as C (headers_c.c) and the C program's calls
// reach the library.
#include <gtest/gtest.h>
#include "openclient/ctpublic.h"

extern "C" CS_RETCODE HeadersFromC(void);

namespace {

TEST(PublicHeaders, UsableFromACTranslationUnit)
{
    EXPECT_EQ(HeadersFromC(), CS_SUCCEED);
}

} // namespace
