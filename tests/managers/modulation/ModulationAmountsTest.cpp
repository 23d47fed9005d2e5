/*
 * Checks how halveModulationAmounts rewrites stored modulation amounts and depth ranges. A fake
 * processor hands out a manager that keeps both in maps and counts every setter call, so a test
 * can fill the maps, run the function, and then see the new values as well as which entries were
 * written at all.
 */
#include "managers/modulation/QXVModulationAmounts.h"
#include "managers/modulation/QXVModulationManager.h"
#include "support/FakeProcessorInterface.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace
{
// Keeps amounts and ranges by (parameter, source) and counts the writes.
class StoredModulations : public QXVModulationManager
{
public:
    using QXVModulationManager::QXVModulationManager;
    using Key = std::pair<int, int>;

    // Reading a pair that was not stored inserts it as 0. The write count is left alone, as only
    // the setters raise it.
    float getModAmount(int parameter, int source) override { return amounts[{parameter, source}]; }
    float getDepthModRange(int parameter, int source) override { return ranges[{parameter, source}]; }
    void setModAmount(int parameter, int source, float amount) override
    {
        amounts[{parameter, source}] = amount;
        ++writes;
    }
    void setDepthModRange(int parameter, int source, float range) override
    {
        ranges[{parameter, source}] = range;
        ++writes;
    }

    float amount(int parameter, int source) { return amounts[{parameter, source}]; }
    float range(int parameter, int source) { return ranges[{parameter, source}]; }

    std::map<Key, float> amounts, ranges;
    int writes = 0;
};

class Processor : public tessaly::test::FakeProcessorInterface
{
public:
    QXVModulationManager* getModulationManager() override { return &modulations; }
    StoredModulations modulations{this};
};
} // namespace

TEST(ModulationAmounts, HalvingMapsAmountsAndRangesInSinglePrecisionAndLeavesZeroAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float before;
        float after;
    } cases[] = {{1.0f, 0.5f}, {-0.4f, -0.19999999f}, {-1.0f, -0.5f},
                 {0.0f, 0.0f}, {nan, 0.0f},           {-inf, 0.0f}};

    Processor processor;
    auto& stored = processor.modulations;
    // The six cases lie on sources 0, 8, up to 40 for amounts and 46 down to 41 for ranges, so
    // both ends of the source range are covered.
    for (int source = 0; source < 6; ++source)
    {
        stored.amounts[{300, source * 8}] = cases[source].before;
        stored.ranges[{301, 46 - source}] = cases[source].before;
    }
    stored.amounts[{302, 3}] = 1.0f; // not listed

    halveModulationAmounts({300u, 301u}, &processor);
    for (int source = 0; source < 6; ++source)
    {
        SCOPED_TRACE(source);
        EXPECT_EQ(stored.amount(300, source * 8), cases[source].after);
        EXPECT_EQ(stored.range(301, 46 - source), cases[source].after);
    }
    // Multiplying -0.4f by 0.5f would give exactly -0.2f, so this tells the expected mapping from
    // a plain halving.
    EXPECT_NE(stored.amount(300, 8), -0.2f);
    EXPECT_EQ(stored.amount(302, 3), 1.0f);
    // Five of the six cases are not 0, and each is stored once as an amount and once as a range:
    // 10 writes. NaN and infinity count, being replaced by 0.
    EXPECT_EQ(stored.writes, 10) << "a 0 is not written";

    // A null processor only has to be tolerated; an empty list must write nothing.
    halveModulationAmounts({300u}, nullptr);
    Processor none;
    halveModulationAmounts({}, &none);
    EXPECT_EQ(none.modulations.writes, 0);
}
