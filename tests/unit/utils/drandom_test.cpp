/*
 * Holds DRandom and SeededRandom against a second generator written here, so a change in the
 * number sequence shows up as a failure. Reference gives the raw and scaled values, and
 * ReferenceShuffle builds the expected order from them. DRandom's own draws share one state, which
 * tests that need a repeatable sequence set with SetSeed, while Shuffle and SeededRandom are
 * handed their seed. The other tests cover bounds, weights, empty input and DCollection::Swap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <numeric>
#include <vector>

#include "framework/core/Utils/DCollection.h"
#include "framework/core/Utils/DRandom.h"

using Utils::DRandom;
using Utils::SeededRandom;

namespace {

// The generator written again from its description, in 64-bit arithmetic; each state cell
// holds a signed 32-bit value, so every store keeps the low 32 bits.
class Reference {
public:
    // Fills the cells in steps of 21 modulo 55: i = 1, 2, 3 go to cells 21, 42, 8. As 21 and 55
    // share no factor, i = 1..54 reaches each of the cells 1..54 once; cell 55 is set beforehand
    // and cell 0 is not used.
    explicit Reference(int64_t seed) {
        const int64_t MBIG = 2147483647, MSEED = 161803398;
        // Seeds 1 and -1 give the same sequence, as only the size counts. The lowest 32-bit value
        // has no positive counterpart in 32 bits and is taken as 2147483647.
        int64_t t = seed == -2147483648LL ? 2147483647 : (seed < 0 ? -seed : seed);
        // Goes negative for large seeds: 2000000000 gives -1838196602. It is stored that way,
        // without adding MBIG, and subtracting it later can pass 32 bits, which is why Cell is
        // applied to each difference.
        int64_t mj = Cell(MSEED - t);
        s_[55] = mj;
        int64_t mk = 1;
        for (int i = 1; i <= 54; ++i) {
            int ii = (21 * i) % 55;
            s_[ii] = mk;
            mk = Cell(mj - mk);
            if (mk < 0) mk = Cell(mk + MBIG);
            mj = s_[ii];
        }
        for (int round = 0; round < 4; ++round)
            for (int i = 1; i <= 55; ++i) {
                // Works in place, so the order of i matters: i = 1 reads cell 32 before its update
                // in this round, while i = 25 reads cell 1 after it.
                s_[i] = Cell(s_[i] - s_[1 + (i + 30) % 55]);
                if (s_[i] < 0) s_[i] = Cell(s_[i] + MBIG);
            }
    }
    // Two cursors walk the ring 1..55, starting at cells 1 and 22 on the first call. The
    // difference replaces the cell under the first cursor, so each result feeds later ones.
    int64_t Raw() {
        const int64_t MBIG = 2147483647;
        if (++inext_ == 56) inext_ = 1;
        if (++inextp_ == 56) inextp_ = 1;
        int64_t v = Cell(s_[inext_] - s_[inextp_]);
        // Keeps the result below MBIG, so that the factor in Next stays below 1.
        if (v == MBIG) v -= 1;
        if (v < 0) v = Cell(v + MBIG);
        s_[inext_] = v;
        return v;
    }
    // Scales to 0..1 first, then multiplies by n and drops the fraction. Seed 0 gives 1559595546
    // first, about 0.726 of the range, so n = 100 yields 72.
    int64_t Next(int64_t n) {
        return static_cast<int64_t>(static_cast<double>(Raw()) * (1.0 / 2147483647) * n);
    }

private:
    // Wraps as a 32-bit store would: 2147483648 becomes -2147483648, and -1 stays -1.
    static int64_t Cell(int64_t v) {
        v &= 0xFFFFFFFF;
        return v >= 0x80000000LL ? v - 0x100000000LL : v;
    }
    std::array<int64_t, 56> s_{};
    int inext_ = 0, inextp_ = 21;
};

// Works from the end: k is drawn while m still counts the last open place, so an element may stay
// where it is. n elements use n - 1 draws, and none for n below 2.
std::vector<int> ReferenceShuffle(std::vector<int> a, int seed) {
    Reference r(seed);
    for (int64_t m = static_cast<int64_t>(a.size()); m > 1;) {
        int64_t k = r.Next(m);
        --m;
        std::swap(a[static_cast<size_t>(k)], a[static_cast<size_t>(m)]);
    }
    return a;
}

// Seeds whose first steps overflow 32 bits are in the table on purpose.
class SeedTable : public ::testing::TestWithParam<int32_t> {};

TEST_P(SeedTable, MatchesTheReferenceGenerator) {
    SeededRandom g(GetParam());
    Reference ref(GetParam());
    // 2000 draws go round the 55 cells more than 36 times, so values built from overwritten cells
    // are compared too.
    for (int i = 0; i < 2000; ++i) {
        int32_t v = g.NextRaw();
        ASSERT_EQ(v, ref.Raw()) << "value " << i;
        ASSERT_GE(v, 0);
        ASSERT_LT(v, SeededRandom::MBIG);
    }
}

// 161803398 makes the starting value 0, and 161803399 makes it -1.
INSTANTIATE_TEST_SUITE_P(Seeds, SeedTable,
                         ::testing::Values(1997, 0, 1, -1, 42, 161803398, 161803399, INT32_MAX,
                                           INT32_MIN, -2000000000, 2000000000));

TEST(DRandom, ShuffleOfOneToTenWithSeed1997) {
    std::vector<int> a(10);
    std::iota(a.begin(), a.end(), 1);
    std::vector<int> expected = ReferenceShuffle(a, 1997);
    DRandom::Shuffle(a, 1997);
    EXPECT_EQ(a, expected);
    // The same on every run and machine: pinned, so a change to either copy shows.
    EXPECT_EQ(a, (std::vector<int>{2, 9, 10, 3, 4, 5, 8, 6, 7, 1}));
    std::array<int, 10> b{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    DRandom::Shuffle(b, 1997);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), a.begin()));
}

// Pinned values: a seed gives the same sequence on every device and run.
TEST(DRandom, KnownFirstValues) {
    SeededRandom zero(0);
    EXPECT_EQ(zero.NextRaw(), 1559595546);
    EXPECT_EQ(zero.NextRaw(), 1755192844);
    EXPECT_EQ(zero.NextRaw(), 1649316166);
    EXPECT_EQ(SeededRandom(42).NextRaw(), 1434747710);
}

TEST(DRandom, ShuffleKeepsEveryElement) {
    // 57 elements need 56 draws, one more than the generator has cells, so the cursor wraps.
    for (int n : {0, 1, 2, 57}) {
        std::vector<int> a(static_cast<size_t>(n));
        std::iota(a.begin(), a.end(), 0);
        DRandom::Shuffle(a, -77);
        std::vector<int> sorted = a;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < n; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
        // The sorted copy equals the input before the shuffle, 0 to n - 1, so it can serve as the
        // reference's input.
        EXPECT_EQ(a, ReferenceShuffle(sorted, -77));
    }
}

TEST(DRandom, SetSeedMakesRunsRepeat) {
    auto draw = [] {
        std::vector<int> v;
        for (int i = 0; i < 50; ++i) v.push_back(DRandom::Range(-1000, 1000));
        return v;
    };
    DRandom::SetSeed(5);
    auto first = draw();
    DRandom::SetSeed(5);
    EXPECT_EQ(draw(), first);
    Reference ref(5);
    DRandom::SetSeed(5);
    EXPECT_EQ(DRandom::Index(100), ref.Next(100));
}

TEST(DRandom, RangeBounds) {
    DRandom::SetSeed(3);
    EXPECT_EQ(DRandom::Range(3, 3), 3);
    EXPECT_EQ(DRandom::Range(9, 2), 9);  // empty range: the lower bound
    EXPECT_EQ(DRandom::Range(DRandom::Domain<int>{-4, -3}), -4);
    for (int i = 0; i < 5000; ++i) {
        int v = DRandom::Range(-5, 5);
        ASSERT_GE(v, -5);
        ASSERT_LT(v, 5);
        // The lower bound needs no check, as no int lies below INT32_MIN.
        int wide = DRandom::Range(INT32_MIN, INT32_MAX);  // range above 2^31 - 1
        ASSERT_LT(wide, INT32_MAX);
        int index = DRandom::Index(7);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 7);
    }
}

struct WeightCase {
    std::vector<int> weights;
    int only;  // the one result every draw must give
};

class WeightedIndex : public ::testing::TestWithParam<WeightCase> {};

TEST_P(WeightedIndex, AlwaysGivesTheOnlyPossibleResult) {
    DRandom::SetSeed(11);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(DRandom::Index(GetParam().weights), GetParam().only);
}

// The cases that expect -1 have weights that add up to zero or less; {-3, 1} adds up to -2.
INSTANTIATE_TEST_SUITE_P(Cases, WeightedIndex,
                         ::testing::Values(WeightCase{{0, 0, 5}, 2}, WeightCase{{0, 0}, -1},
                                           WeightCase{{}, -1}, WeightCase{{-3, 1}, -1},
                                           WeightCase{{0, 7, 0}, 1}, WeightCase{{4}, 0}));

TEST(DRandom, WeightedIndexFollowsTheWeights) {
    DRandom::SetSeed(12);
    std::array<int, 3> hits{};
    for (int i = 0; i < 4000; ++i)
        ++hits[static_cast<size_t>(DRandom::Index(std::vector<int>{1, 0, 3}))];
    EXPECT_EQ(hits[1], 0);
    // Weights 1 and 3 should give about 1000 and 3000 hits; asking only for more than double
    // leaves room for chance.
    EXPECT_GT(hits[2], hits[0] * 2);
}

TEST(DRandom, RandomElement) {
    std::vector<int> empty;
    EXPECT_EQ(DRandom::Random(empty), nullptr);
    std::vector<int> items{4, 8, 15};
    for (int i = 0; i < 100; ++i) {
        const int* pick = DRandom::Random(items);
        ASSERT_NE(pick, nullptr);
        EXPECT_TRUE(*pick == 4 || *pick == 8 || *pick == 15);
    }
}

TEST(DCollection, SwapInsideAndOutside) {
    std::vector<int> a{1, 2, 3};
    EXPECT_TRUE(Utils::DCollection::Swap(a, 0, 2));
    EXPECT_EQ(a, (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(Utils::DCollection::Swap(a, -1, 1));
    // Index 3 is one past the end of three elements.
    EXPECT_FALSE(Utils::DCollection::Swap(a, 1, 3));
    EXPECT_EQ(a, (std::vector<int>{3, 2, 1}));
}

}  // namespace
