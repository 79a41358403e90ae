// The timer pool's triggers, platform period and firing, on a tick count the test sets.
#include <gtest/gtest.h>

#include <vector>

#include "widgets/timerpool.h"

using namespace widgets;
using rtl::Cardinal;
using rtl::Integer;

namespace {

struct PoolFixture : ::testing::Test {
    Cardinal Now = 1000;
    TOvcTimerPool* Pool = nullptr;
    std::vector<Integer> Fired;

    void SetUp() override {
        Pool = new TOvcTimerPool(nullptr);
        Pool->TickCount = [this] { return Now; };
    }
    void TearDown() override { Pool->Free(); }

    TTriggerEvent Record() {
        return [this](rtl::TObject*, Integer Handle, Cardinal, Integer) { Fired.push_back(Handle); };
    }
};

} // namespace

TEST_F(PoolFixture, IntervalsAndPeriod) {
    const Integer H = Pool->Add(10, Record());
    EXPECT_EQ(Pool->TriggerInterval(H), 55u);   // below the floor
    EXPECT_EQ(Pool->PlatformInterval(), 55u);
    Pool->Remove(H);
    EXPECT_EQ(Pool->PlatformInterval(), 0u);    // the last trigger stops the timer

    Pool->Add(100, Record());
    Pool->Add(150, Record());
    EXPECT_EQ(Pool->PlatformInterval(), 55u);   // 150 mod 100 reduces 100 to 50, below the floor
}

TEST_F(PoolFixture, PeriodDividesTheRemainingTime) {
    const Integer H = Pool->Add(1000, Record());
    EXPECT_EQ(Pool->PlatformInterval(), 1000u);
    Now += 300;
    Pool->Remove(Pool->Add(5000, Record()));   // recomputes: 700 -> 400 -> 200
    EXPECT_EQ(Pool->PlatformInterval(), 200u);
    EXPECT_TRUE(Pool->HasTrigger(H));
}

TEST_F(PoolFixture, FiresWithToleranceAndOneShotLeaves) {
    const Integer P = Pool->Add(100, Record());
    const Integer O = Pool->AddOneShot(200, Record());
    Now += 72;   // 100 - 27 = 73 not reached yet
    Pool->DoTimer();
    EXPECT_TRUE(Fired.empty());
    Now += 1;
    Pool->DoTimer();
    EXPECT_EQ(Fired, (std::vector<Integer>{P}));
    Now += 130;   // 203 since the one-shot was made
    Pool->DoTimer();
    EXPECT_EQ(Fired, (std::vector<Integer>{P, P, O}));
    EXPECT_FALSE(Pool->HasTrigger(O));
    EXPECT_EQ(Pool->Count(), 1);
}

TEST_F(PoolFixture, HandlesNeverRepeat) {
    // A removed trigger's handle came back at the next Add, so a stale handle removed a stranger.
    const Integer A = Pool->Add(100, Record());
    const Integer B = Pool->Add(100, Record());
    Pool->Remove(B);
    const Integer C = Pool->Add(100, Record());
    EXPECT_NE(C, B);
    Pool->Remove(B);   // stale: ignored
    EXPECT_TRUE(Pool->HasTrigger(A));
    EXPECT_TRUE(Pool->HasTrigger(C));
}

TEST_F(PoolFixture, HandlerThatRemovesItselfAndOneThatAdds) {
    // The walk went on by position after handlers changed the list: it skipped or freed twice.
    Integer Self = -1, Added = -1;
    const Integer First = Pool->Add(100, [&](rtl::TObject*, Integer H, Cardinal, Integer) {
        Fired.push_back(H);
        Pool->Remove(H);
    });
    Self = First;
    const Integer Second = Pool->Add(100, [&](rtl::TObject*, Integer H, Cardinal, Integer) {
        Fired.push_back(H);
        if (Added < 0) Added = Pool->Add(55, Record());
    });
    const Integer Third = Pool->AddOneShot(100, [&](rtl::TObject*, Integer H, Cardinal, Integer) {
        Fired.push_back(H);
        Pool->Remove(H);   // a one-shot removing itself is not removed twice
    });
    Now += 100;
    Pool->DoTimer();
    EXPECT_EQ(Fired, (std::vector<Integer>{Self, Second, Third}));   // the new trigger waits for its own time
    EXPECT_FALSE(Pool->HasTrigger(First));
    EXPECT_FALSE(Pool->HasTrigger(Third));
    EXPECT_TRUE(Pool->HasTrigger(Added));
    Now += 55;
    Fired.clear();
    Pool->DoTimer();
    EXPECT_EQ(Fired, (std::vector<Integer>{Added}));
}

TEST_F(PoolFixture, TickWrapNearTheTop) {
    // Signed or 64-bit arithmetic made the elapsed time negative after the wrap: no more firing.
    Now = 0xFFFFFFF0u;
    std::vector<Integer> Elapsed;
    Pool->Add(100, [&](rtl::TObject*, Integer, Cardinal, Integer E) { Elapsed.push_back(E); });
    Now = 0xFFFFFFF0u + 100;   // wraps to 84
    ASSERT_LT(Now, 100u);
    Pool->DoTimer();
    EXPECT_EQ(Elapsed, (std::vector<Integer>{100}));
    Now += 100;
    Pool->DoTimer();
    EXPECT_EQ(Elapsed, (std::vector<Integer>{100, 200}));
}

TEST_F(PoolFixture, ElapsedTimeSaturates) {
    std::vector<Integer> Elapsed;
    Pool->Add(55, [&](rtl::TObject*, Integer, Cardinal, Integer E) { Elapsed.push_back(E); });
    for (int I = 0; I < 3; ++I) {
        Now += 0x7FFFFFF0u;
        Pool->DoTimer();
    }
    EXPECT_EQ(Elapsed.back(), 2147483647);
}

TEST_F(PoolFixture, AllTriggersEventFollowsEachTrigger) {
    std::vector<std::pair<Integer, Cardinal>> All;
    Pool->OnAllTriggers = [&](rtl::TObject* Sender, Integer H, Cardinal I, Integer) {
        EXPECT_EQ(Sender, Pool);
        All.emplace_back(H, I);
    };
    const Integer A = Pool->Add(100, Record());
    const Integer B = Pool->Add(55, nullptr);
    Now += 100;
    Pool->DoTimer();
    EXPECT_EQ(All, (std::vector<std::pair<Integer, Cardinal>>{{B, 55}, {A, 100}}));   // by interval
}
