// The rtl headers after <windows.h> and its macros (RegisterClass, UnregisterClass,
// INFINITE, ...): they compile, link and behave alike. GetObject names a virtual member
// of TStrings, so code that includes <windows.h> takes that macro away first, as the
// ui layer's Win32 header does.
#include <windows.h>
#undef GetObject

#include <gtest/gtest.h>

#include "rtl/inifiles.h"
#include "rtl/threads.h"
#include "rtl/typinfo.h"
#include "rtl/variants.h"

using namespace rtl;

namespace {
class TMacroProof : public TComponent {
public:
    using TComponent::TComponent;
};
} // namespace

TEST(WindowsHeaders, RtlNamesSurviveWin32Macros) {
    TStringList L;
    TComponent Owner(nullptr);
    L.AddObject("x", &Owner);
    EXPECT_EQ(L.Objects(0), &Owner);

    RegisterClass<TMacroProof, TComponent>("TMacroProof");
    ASSERT_NE(GetClass("TMacroProof"), nullptr);
    UnregisterClass("TMacroProof");
    EXPECT_EQ(GetClass("TMacroProof"), nullptr);

    TEvent E(true, true);
    EXPECT_EQ(E.WaitFor(WaitForever), wrSignaled);
    EXPECT_EQ(INFINITE, WaitForever);
}
