/*
 * Checks weighted drawing at two levels: a reward pool that hands out each row once, and the tree
 * of random pools whose leaves hold the rows. Most tests seed the shared generator, repeat a draw
 * many times and compare the hits with the expected share through one tolerance helper. Draws from
 * the reward pool use it up, so those loops build a new pool for each trial, while the tree tests
 * draw repeatedly from one pool, which changes only when a reward is removed. Exact weights and
 * empty results are checked directly.
 */
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "game/reward/GunRewardPool.h"
#include "game/reward/RandomPool.h"

namespace {

// Rows made here differ only in their value, which is why the tests can tell draws apart by value
// alone.
typeRewardInfo Row(const std::string& value) {
    return typeRewardInfo{"2", value, false};
}

// Without weights a row takes an equal part of what the weighted rows leave over; with them, the
// entry for the current draw is its probability.
typeRewardPoolInfo Entry(const std::string& value, std::optional<std::vector<float>> weights = std::nullopt) {
    return typeRewardPoolInfo{RandomPool::Leaf(Row(value)), std::move(weights)};
}

// The draws are repeatable (fixed seed), and the bound is six standard deviations of a binomial
// count, so a correct pool passes with any seed and a wrong probability of a few percent fails.
void ExpectShare(int hits, int trials, double p, const std::string& what) {
    // For 20000 trials at p = 1/3 this is about 66.7, so the count may miss 6667 by about 401, or
    // 2% of the trials. The extra 1 below keeps some room when the deviation is close to zero.
    const double sd = std::sqrt(trials * p * (1 - p));
    EXPECT_NEAR(hits, trials * p, 6 * sd + 1) << what;
}

constexpr int kTrials = 20000;

}  // namespace

TEST(GunRewardPoolTest, RowsWithoutWeightsAreEquallyLikelyAtEveryDraw) {
    RandomPool::Seed(7);
    std::map<std::string, int> first, second, third;
    for (int t = 0; t < kTrials; ++t) {
        GunRewardPool pool({Entry("a"), Entry("b"), Entry("c")});
        first[pool.GetReward()->value]++;
        second[pool.GetReward()->value]++;
        third[pool.GetReward()->value]++;
        // Three rows allow three draws; the fourth gives an empty optional rather than repeating a
        // row.
        EXPECT_FALSE(pool.GetReward().has_value());
    }
    for (const char* v : {"a", "b", "c"}) ExpectShare(first[v], kTrials, 1.0 / 3, std::string("first ") + v);
    // Each row is drawn exactly once per pool, so the later draws share out evenly too.
    for (const char* v : {"a", "b", "c"}) {
        ExpectShare(second[v], kTrials, 1.0 / 3, std::string("second ") + v);
        EXPECT_EQ(first[v] + second[v] + third[v], kTrials) << v;
    }
}

TEST(GunRewardPoolTest, TheSecondDrawChoosesEvenlyBetweenTheTwoLeft) {
    RandomPool::Seed(11);
    int aFirst = 0, bAfterA = 0;
    for (int t = 0; t < kTrials; ++t) {
        GunRewardPool pool({Entry("a"), Entry("b"), Entry("c")});
        // Trials that start with another row are dropped, so the share is measured against aFirst,
        // roughly a third of kTrials, and not against all the trials.
        if (pool.GetReward()->value != "a") continue;
        ++aFirst;
        bAfterA += pool.GetReward()->value == "b";
    }
    ExpectShare(bAfterA, aFirst, 0.5, "b after a");
}

TEST(GunRewardPoolTest, AWeightListIsIndexedByTheNumberOfDrawsMade) {
    GunRewardPool fresh({Entry("w", std::vector<float>{0.5f, 0.1f}), Entry("x"), Entry("y")});
    EXPECT_FLOAT_EQ(fresh.weightOf(0), 0.5f);
    // The weighted row takes 0.5 and the other two split the remaining 0.5, giving 0.25 each.
    EXPECT_FLOAT_EQ(fresh.weightOf(1), 0.25f);
    EXPECT_FLOAT_EQ(fresh.weightOf(2), 0.25f);

    RandomPool::Seed(3);
    int weightedFirst = 0, unweightedFirst = 0, weightedSecond = 0;
    for (int t = 0; t < kTrials; ++t) {
        GunRewardPool pool({Entry("w", std::vector<float>{0.5f, 0.1f}), Entry("x"), Entry("y")});
        if (pool.GetReward()->value == "w") {
            ++weightedFirst;
            continue;
        }
        ++unweightedFirst;
        // One of the unweighted rows has just left, so "w" is still at index 0 but now reads its
        // second entry. The one unweighted row left takes the whole remainder, 1 - 0.1 = 0.9.
        ASSERT_FLOAT_EQ(pool.weightOf(0), 0.1f);
        ASSERT_FLOAT_EQ(pool.weightOf(1), 0.9f);
        weightedSecond += pool.GetReward()->value == "w";
    }
    ExpectShare(weightedFirst, kTrials, 0.5, "weighted row on the first draw");
    ExpectShare(weightedSecond, unweightedFirst, 0.1, "weighted row on the second draw");
}

TEST(GunRewardPoolTest, AWeightListShorterThanTheDrawsStopsSteeringInsteadOfReadingPastItsEnd) {
    RandomPool::Seed(5);
    // The single entry covers the first draw; the second and third have none to read. Three
    // different values at the end mean that "w" still comes out, although its entry is zero.
    GunRewardPool pool({Entry("w", std::vector<float>{0.0f}), Entry("x"), Entry("y")});
    std::map<std::string, int> seen;
    for (int i = 0; i < 3; ++i) {
        auto drawn = pool.GetReward();
        ASSERT_TRUE(drawn.has_value());
        seen[drawn->value]++;
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST(RandomPoolTest, AnInnerNodeKeepsItsOtherChildrensWeightsAfterARemoval) {
    auto a = RandomPool::Leaf(Row("a"));
    auto b = RandomPool::Leaf(Row("b"));
    auto c = RandomPool::Leaf(Row("c"));
    RandomPool pool(std::nullopt, {3.0f, 1.0f, 0.0f}, {a, b, c});
    ASSERT_TRUE(pool.RemoveReward(Row("a")));
    // The row is matched by its content, since each call builds a new one; a second removal finds
    // nothing and returns false.
    EXPECT_FALSE(pool.RemoveReward(Row("a")));
    RandomPool::Seed(1);
    // "c" has no weight; it must never come up because "a" left a gap in front of it.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(pool.Random()->value, "b");
    ASSERT_TRUE(pool.RemoveReward(Row("b")));
    ASSERT_TRUE(pool.RemoveReward(Row("c")));
    // With its last child removed the pool counts as destroyed, and a draw from it is empty
    // instead of failing.
    EXPECT_TRUE(pool.IsDestroy());
    EXPECT_FALSE(pool.Random().has_value());
}

TEST(RandomPoolTest, NestedPoolsMultiplyTheirChoices) {
    auto inner = std::make_shared<RandomPool>(
        std::nullopt, std::vector<float>{1, 1},
        std::vector<std::shared_ptr<RandomPool>>{RandomPool::Leaf(Row("a")), RandomPool::Leaf(Row("b"))});
    RandomPool root(std::nullopt, {1, 3}, {inner, RandomPool::Leaf(Row("c"))});
    RandomPool::Seed(9);
    int a = 0;
    for (int i = 0; i < kTrials; ++i) a += root.Random()->value == "a";
    // The inner pool has 1 of 4 parts at the root and "a" has 1 of 2 inside it, so "a" is due in
    // 0.125 of the draws, about 2500 of 20000.
    ExpectShare(a, kTrials, 0.25 * 0.5, "a through the inner pool");
}
