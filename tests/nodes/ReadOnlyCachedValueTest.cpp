// Cached state values: a property of a node state tree mirrored for lock-free
// reads, following the property on the thread that changes it.

#include "nodes/QXVCachedStateSet.h"
#include "nodes/QXVReadOnlyCachedValue.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Each test binds cached values to juce::ValueTree properties, changes the trees directly, then
// compares what the caches return. Two property names let one tree hold both a bound and an
// unrelated property. A type with a counting converter reveals how often a single change is
// converted, and the last test drives a whole set of cached rows described by a key table.
const juce::Identifier key("Setting");
const juce::Identifier otherKey("Other");

// An int whose conversions from a tree property are counted.
struct CountedInt
{
    int value = 0;
    // Shared by all instances, so a test must reset it just before the change it measures.
    static inline int conversions = 0;
    bool operator!=(const CountedInt& other) const { return value != other.value; }
};
} // namespace

namespace juce
{
// Must stand in namespace juce and ahead of the first use with CountedInt, because the conversion
// from var is looked up through this template.
template <> struct VariantConverter<CountedInt>
{
    static CountedInt fromVar(const var& v)
    {
        ++CountedInt::conversions;
        return {static_cast<int>(v)};
    }
    static var toVar(const CountedInt& t) { return t.value; }
};
} // namespace juce

TEST(CachedValue, UnboundValuesReadZeroFalseAndEmpty)
{
    QXVCachedInt i;
    QXVCachedBool b;
    QXVCachedFloat f;
    QXVCachedText t;
    EXPECT_EQ(i.get(), 0);
    EXPECT_FALSE(b.get());
    EXPECT_EQ(f.get(), 0.0f);
    EXPECT_EQ(t.get(), "");
    EXPECT_FALSE(i.getPropertyID().isValid());
}

TEST(CachedValue, AMissingPropertyReadsTheDefaultUntilSetAndAgainOnceRemoved)
{
    juce::ValueTree tree("Node");
    QXVCachedInt value;
    value.referTo(tree, key, 42);
    EXPECT_EQ(value.get(), 42);

    // Set on another thread, seen on that thread as soon as setProperty returns.
    int seenOnSettingThread = 0;
    std::thread setter(
        [&]
        {
            tree.setProperty(key, 7, nullptr);
            seenOnSettingThread = value.get();
        });
    // The join orders the setter's write before the check below, so a plain int is enough to carry
    // the result across threads.
    setter.join();
    EXPECT_EQ(seenOnSettingThread, 7);

    tree.removeProperty(key, nullptr);
    EXPECT_EQ(value.get(), 42);
}

TEST(CachedValue, AnotherPropertyOrTheSameNameInAnotherTreeChangesNothing)
{
    juce::ValueTree tree("Node"), otherTree("Node");
    tree.setProperty(key, 1, nullptr);
    QXVCachedInt value;
    value.referTo(tree, key, 0);
    tree.setProperty(otherKey, 5, nullptr);
    // Same node type and same property name as the bound tree: what tells them apart is the node
    // itself, so the 9 must not arrive.
    otherTree.setProperty(key, 9, nullptr);
    EXPECT_EQ(value.get(), 1);
}

TEST(CachedValue, ConvertsTheStoredTypeToItsOwn)
{
    juce::ValueTree tree("Node");
    QXVCachedFloat real;
    QXVCachedBool flag;
    QXVCachedText text;
    real.referTo(tree, key, 0.0f);
    flag.referTo(tree, otherKey, true);
    text.referTo(tree, "Name", "DEFAULT");

    // This double is exactly the value of 0.01f, so narrowing it loses nothing and the comparison
    // can be exact.
    tree.setProperty(key, 0.009999999776482582, nullptr);
    EXPECT_EQ(real.get(), 0.01f) << "a double property narrows to float";

    // The default bound above is true, so starting with 0 shows that a stored value wins over it.
    // 7 and -3 show that any nonzero integer counts as true, not just 1.
    for (const auto& [stored, expected] : {std::pair{0, false}, {7, true}, {1, true}, {-3, true}})
    {
        tree.setProperty(otherKey, stored, nullptr);
        EXPECT_EQ(flag.get(), expected) << stored;
    }

    tree.setProperty("Name", 12, nullptr);
    EXPECT_EQ(text.get(), "12");
}

TEST(CachedValue, BindingAnotherTreeStopsUpdatesFromTheFirst)
{
    juce::ValueTree first("Node"), second("Node");
    QXVCachedInt value;
    value.referTo(first, key, 0);
    first.setProperty(key, 3, nullptr);
    // The second tree has no such property yet, so the value must drop the 3 and show the new
    // default, 10.
    value.referTo(second, key, 10);
    EXPECT_EQ(value.get(), 10);
    first.setProperty(key, 4, nullptr);
    EXPECT_EQ(value.get(), 10);
    second.setProperty(key, 5, nullptr);
    EXPECT_EQ(value.get(), 5);
}

TEST(CachedValue, BindingTheSameTreeTwiceLeavesOneListener)
{
    juce::ValueTree tree("Node");
    QXVReadOnlyCachedValue<CountedInt> value;
    value.referTo(tree, key, {});
    value.referTo(tree, key, {});
    // Reset after both bindings, so conversions made while binding don't count. A listener left
    // over from the first binding would make the total 2.
    CountedInt::conversions = 0;
    tree.setProperty(key, 8, nullptr);
    EXPECT_EQ(CountedInt::conversions, 1) << "one change, one update";
    EXPECT_EQ(value.get().value, 8);
}

TEST(CachedStateSet, BindingWritesEveryDefaultOverStoredValuesAndCachesTheReadType)
{
    // A row's position here is its index in every call below: Mode 0, Active 1, Start 2, Time 3,
    // Name 4.
    const QXVStateKeyTable table{intStateKey("Mode", 1), boolStateKey("Active", true),
                                 makeStateKey("Start", QXVValueType::Int, 0, QXVValueType::Real),
                                 realStateKey("Time", 0.009999999776482582), textStateKey("Name", "DEFAULT")};
    QXVCachedStateSet set(table);
    EXPECT_EQ(set.getInt(0), 0) << "unbound";

    juce::ValueTree tree("Node");
    // Both stored values differ from their defaults, otherwise the overwriting done by bind would
    // not show.
    tree.setProperty("Mode", 2, nullptr);
    tree.setProperty("Name", "Mine", nullptr);
    set.bind(tree);

    EXPECT_EQ(static_cast<int>(tree.getProperty("Mode")), 1) << "a stored value is replaced";
    EXPECT_EQ(tree.getProperty("Name").toString(), "DEFAULT");
    EXPECT_TRUE(tree.getProperty("Start").isInt()) << "written as its written type";
    EXPECT_TRUE(tree.getProperty("Time").isDouble());
    EXPECT_EQ(set.getInt(0), 1);
    EXPECT_TRUE(set.getBool(1));
    ASSERT_NE(set.floatValue(2), nullptr) << "read as a real";
    EXPECT_EQ(set.getFloat(2), 0.0f);
    EXPECT_EQ(set.getFloat(3), 0.01f);
    EXPECT_EQ(set.getText(4), "DEFAULT");

    // Start is stored as an integer but cached as a float, so a later change to 1 has to arrive as
    // 1.0f.
    tree.setProperty("Start", 1, nullptr);
    EXPECT_EQ(set.getFloat(2), 1.0f);
    // Row 1 is boolean and holds true, yet getInt gives 0 rather than converting it to 1.
    EXPECT_EQ(set.getInt(1), 0) << "a row of another type reads 0";
    EXPECT_EQ(set.indexOf("Time"), 3);
    EXPECT_EQ(set.indexOf("Missing"), -1);
}
