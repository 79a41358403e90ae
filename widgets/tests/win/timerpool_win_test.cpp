// The timer pool on a real Win32 timer, fired from the message loop.
#include <gtest/gtest.h>

#include "screenshot.h"
#include "widgets/timerpool.h"

using namespace widgets;

TEST(TimerPoolWin, TriggersFireFromTheMessageLoop) {
    auto* Pool = new TOvcTimerPool(nullptr);
    int Periodic = 0, OneShot = 0;
    Pool->Add(60, [&](rtl::TObject*, rtl::Integer, rtl::Cardinal, rtl::Integer) { ++Periodic; });
    const rtl::Integer Once = Pool->AddOneShot(100, [&](rtl::TObject*, rtl::Integer, rtl::Cardinal, rtl::Integer) { ++OneShot; });
    EXPECT_EQ(Pool->PlatformInterval(), 55u);
    ui::testing::PumpFor(700);
    EXPECT_GE(Periodic, 3);
    EXPECT_EQ(OneShot, 1);
    EXPECT_FALSE(Pool->HasTrigger(Once));
    Pool->Free();
    ui::testing::PumpFor(100);   // no message reaches the freed pool
}
