/*
 * Checks the parameter manager on its own, with a fake processor and a subclass in which the tests
 * choose the locks and the node offsets. The fixture creates the parameters before each test; a
 * test then writes values, captures or builds a value tree, applies it and reads the values back.
 * Two kinds of listener separate the routes of a change: the framework's listener counts what goes
 * to the host, the parameter's own listener hears changes at once on the message thread and later
 * for changes made elsewhere. Tests that write from another thread must therefore run the message
 * loop before they look at their listeners.
 */
#include "constants/QXVConverterNames.h"
#include "constants/QXVModuleIds.h"
#include "core/QXVRealtime.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVSyncRates.h"
#include "parameters/QXVValueConversions.h"
#include "support/AllocationCounter.h"
#include "support/FakeProcessorInterface.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <vector>

using tessaly::test::FakeProcessorInterface;
using tessaly::test::ScopedTestFolders;

namespace
{
// Indices run from 0 to 1532, so this number is also the first invalid index and serves as the
// upper out-of-range probe.
constexpr int numParameters = 1533;

// A manager whose locks and node offsets the tests decide.
class TestManager : public QXVParameterManager
{
public:
    using QXVParameterManager::QXVParameterManager;

    // Holds full parameter IDs, not indices. It starts empty, so nothing is locked until a test
    // inserts an ID.
    std::set<juce::String> locked;
    // Keyed by global index and added to the normalised value. An index without an entry has an
    // offset of 0.
    std::map<int, float> offsets;

protected:
    bool isParameterLocked(const QXVParameter& p) const override
    {
        return locked.count(p.getParameterID()) > 0;
    }
    float getNodeModulationOffset(const QXVParameter& p) const override
    {
        // A find instead of operator[] keeps this lookup const and adds no entry for an index that
        // was merely asked about.
        const auto found = offsets.find(p.getGlobalIndex());
        return found != offsets.end() ? found->second : 0.0f;
    }
};

// Counts what reaches the host: the framework's listeners hear only values sent to the host.
struct HostListener : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float) override { ++told; }
    // Gestures must be overridden but are left uncounted, so told rises for values alone.
    void parameterGestureChanged(int, bool) override {}
    int told = 0;
};

// Records what a parameter's own listener sees. The callback passes only a string, so the value is
// read from the parameter during the call: lastSeen is the value at delivery, which may be newer
// than the change that caused it.
struct ValueListener : QXVParameter::Listener
{
    explicit ValueListener(QXVParameter& p) : parameter(p) {}
    void parameterValueChanged(const juce::String&) override
    {
        ++calls;
        lastSeen = parameter.getValue();
        // Once false it stays false: a single call off the message thread is remembered whatever
        // the later calls do.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
    QXVParameter& parameter;
    int calls = 0;
    // Lies outside the normalised range of 0 to 1, so it cannot be confused with a delivered
    // value.
    float lastSeen = -1.0f;
    bool onMessageThread = true;
};

class ParameterManager : public ::testing::Test
{
protected:
    void SetUp() override { manager.createParameters(); }

    // Dereferences without a check. The manager gives null outside 0 to numParameters - 1, so the
    // index must be in that range and the parameters already created.
    QXVParameter& at(int index) { return *manager.getParameter(index); }

    // Members are built in this order and destroyed in reverse: the folders are there before the
    // processor and the manager and outlast them, and the manager's pointer to the processor stays
    // valid for the manager's whole life.
    ScopedTestFolders folders;
    FakeProcessorInterface processor;
    TestManager manager{&processor};
};

// Builds a state by hand, under the root type that setState accepts. The children keep the order
// given, and an empty list gives a bare root to append to.
juce::ValueTree parametersTree(std::initializer_list<juce::ValueTree> children)
{
    juce::ValueTree tree("Parameters");
    for (const auto& child : children)
        tree.appendChild(child, nullptr);
    return tree;
}

// Makes one entry of a state. The tree's type names the parameter, by full ID for setState and by
// local name for setModuleState. Only mapped_value is set, so applying the entry rests on that
// value alone, and the var lets a case pass text, NaN or infinity as well as a plain number.
juce::ValueTree child(const juce::String& type, const juce::var& mapped)
{
    juce::ValueTree tree(type);
    tree.setProperty("mapped_value", mapped, nullptr);
    return tree;
}
} // namespace

TEST_F(ParameterManager, FindsParametersByIndexAndId)
{
    EXPECT_EQ(manager.getNumParameters(), numParameters);
    EXPECT_EQ(manager.getParameter(-1), nullptr);
    EXPECT_EQ(manager.getParameter(numParameters), nullptr);
    // The two lookups must lead to the same object, so that index, global index and ID are three
    // names for one parameter.
    const auto& ids = QXVModuleIds::parameterIds();
    for (int i = 0; i < numParameters; ++i)
    {
        auto* byIndex = manager.getParameter(i);
        ASSERT_NE(byIndex, nullptr) << i;
        EXPECT_EQ(byIndex->getGlobalIndex(), i);
        EXPECT_EQ(manager.getParameter(ids[i]), byIndex) << ids[i];
    }
    // Unknown and empty IDs give null, as the invalid indices do.
    EXPECT_EQ(manager.getParameter(juce::String("QXVNoSuchNode_Main_Level")), nullptr);
    EXPECT_EQ(manager.getParameter(juce::String()), nullptr);
}

TEST_F(ParameterManager, ModulesListTheirParametersInNodeOrder)
{
    const auto& synth = manager.getModuleParameters(52);
    ASSERT_EQ(synth.size(), 125u);
    // The local index is the position within the module's own list, here 0 to 124, while the
    // global index counts through the whole table.
    for (size_t i = 0; i < synth.size(); ++i)
        EXPECT_EQ(synth[i]->getLocalIndex(), static_cast<int>(i));
    EXPECT_EQ(synth.back()->getGlobalIndex(), 1208);
    // A number with no parameters gives an empty list, even one as high as 500, so a caller can
    // loop over the result without checking the number first.
    EXPECT_TRUE(manager.getModuleParameters(53).empty());
    EXPECT_TRUE(manager.getModuleParameters(0).empty());
    EXPECT_TRUE(manager.getModuleParameters(500).empty());
}

TEST_F(ParameterManager, StateRoundTrips)
{
    // The state restores the values in their mappings' units (stepped
    // parameters snap what the host gave them).
    std::vector<float> held;
    for (int i = 0; i < numParameters; ++i)
    {
        // 37 and 101 share no factor, so 101 neighbouring parameters get 101 different values from
        // 0.00 to 1.00. Index 3, for example, gives 111 % 101 = 10 and so 0.10. Values mixed up
        // between neighbours would show.
        at(i).setValue(static_cast<float>((i * 37) % 101) / 100.0f);
        held.push_back(at(i).getPlainValue());
    }
    const auto state = manager.getState();

    ASSERT_TRUE(state.hasType("Parameters"));
    ASSERT_EQ(state.getNumChildren(), numParameters);
    for (int i = 0; i < numParameters; ++i)
    {
        const auto c = state.getChild(i);
        EXPECT_EQ(c.getType().toString(), QXVModuleIds::parameterIds()[i]);
        // A float survives the way to double and back unchanged, so exact equality can be demanded
        // of the stored numbers.
        EXPECT_EQ(static_cast<float>(static_cast<double>(c["unmapped_value"])), at(i).getValue());
        EXPECT_EQ(static_cast<float>(static_cast<double>(c["mapped_value"])), at(i).getPlainValue());
    }

    // Moves the values away first; otherwise a restore that did nothing would pass.
    for (int i = 0; i < numParameters; ++i)
        at(i).setValue(0.0f);
    manager.setState(state, false);
    // The value itself is normalised: a plain value on a frequency curve,
    // computed in single precision both ways, comes back within a few steps
    // of its last float digit.
    for (int i = 0; i < numParameters; ++i)
    {
        const float expected = held[static_cast<size_t>(i)];
        // The tolerance is absolute up to 1 and relative above it: a plain value of 0.5 may be off
        // by 0.000001, one of 2000 by 0.002.
        EXPECT_NEAR(at(i).getPlainValue(), expected, 1.0e-6f * std::max(1.0f, std::abs(expected))) << i;
    }
}

TEST_F(ParameterManager, AStateReadsBackExactly)
{
    // Written, then read into parameters elsewhere, and written again: the
    // same normalised and plain values, though plain values go through text.
    for (int i = 0; i < numParameters; ++i)
        at(i).setValue(static_cast<float>((i * 53) % 97) / 96.0f + 1.0e-4f * static_cast<float>(i % 7));
    const auto state = manager.getState();
    for (int i = 0; i < numParameters; ++i)
        at(i).setValue(0.0f);
    manager.setState(state, false);
    // The comparison goes through types, properties and children in depth, so one value that came
    // back different in its last digit is enough to fail.
    EXPECT_TRUE(manager.getState().isEquivalentTo(state));
}

TEST_F(ParameterManager, LockedParametersKeepTheirValueUnlessOverridden)
{
    // For these two parameters a mapped 0.7 is also a normalised 0.7, so the expectations need no
    // conversion.
    auto& locked = at(0);
    auto& free = at(1);
    manager.locked.insert(locked.getParameterID());
    locked.setValue(0.2f);
    free.setValue(0.2f);
    const auto state =
        parametersTree({child(locked.getParameterID(), 0.7), child(free.getParameterID(), 0.7)});

    // With false, the locked parameter passes over its 0.7 and stays at 0.2 while its neighbour
    // takes the new value. The same tree applied with true then reaches the locked one too.
    manager.setState(state, false);
    EXPECT_FLOAT_EQ(locked.getValue(), 0.2f);
    EXPECT_FLOAT_EQ(free.getValue(), 0.7f);

    HostListener host;
    locked.addListener(&host);
    manager.setState(state, true);
    EXPECT_FLOAT_EQ(locked.getValue(), 0.7f);
    EXPECT_EQ(host.told, 0); // overriding locks applies without telling the host
    locked.removeListener(&host);
}

TEST_F(ParameterManager, OnlyChangedValuesAreSentToTheHost)
{
    auto& p = at(0);
    // Written before the listeners are attached, so this change is in neither count.
    p.setValue(0.5f);
    HostListener host;
    ValueListener own(p);
    p.addListener(&host);
    p.addListener(&own);

    // The state holds the value the parameter already has. The host hears nothing, yet the
    // parameter's own listener is still called once.
    manager.setState(parametersTree({child(p.getParameterID(), 0.5)}), false);
    EXPECT_EQ(host.told, 0);
    EXPECT_EQ(own.calls, 1);

    // A real change, from 0.5 to 0.25, goes both ways and brings the counts to 1 and 2.
    manager.setState(parametersTree({child(p.getParameterID(), 0.25)}), false);
    EXPECT_EQ(host.told, 1);
    EXPECT_EQ(own.calls, 2);
    EXPECT_FLOAT_EQ(p.getValue(), 0.25f);

    p.removeListener(&own);
    p.removeListener(&host);
}

TEST_F(ParameterManager, ModuleTreesFitEveryModuleOfTheKind)
{
    // The envelopes of modulation slots 1 (module 8) and 2 (module 12).
    const auto& slot1 = manager.getModuleParameters(8);
    const auto& slot2 = manager.getModuleParameters(12);
    ASSERT_EQ(slot1.size(), 9u);
    ASSERT_EQ(slot2.size(), 9u);
    // Gives 0.1 to 0.9, a different value at each position, so that entries applied to the wrong
    // place would be noticed.
    for (size_t i = 0; i < slot1.size(); ++i)
        slot1[i]->setValue(0.1f * static_cast<float>(i + 1));

    // A module's tree names its children by local name, such as Attack, and not by full ID. That
    // is what lets the tree of module 8 be applied to module 12.
    const auto tree = manager.getModuleState(8);
    ASSERT_EQ(tree.getNumChildren(), 9);
    EXPECT_EQ(tree.getChild(0).getType().toString(), "Attack");
    EXPECT_EQ(tree.getChild(8).getType().toString(), "EnvLevel");

    manager.setModuleState(tree, 12);
    for (size_t i = 0; i < slot2.size(); ++i)
        EXPECT_FLOAT_EQ(slot2[i]->getValue(), slot1[i]->getValue()) << i;

    // The lock is asked of the parameter written to, not of the one the tree came from: slot 2
    // keeps its 0.1 although the tree now carries 0.95.
    manager.locked.insert(slot2[0]->getParameterID());
    slot1[0]->setValue(0.95f);
    manager.setModuleState(manager.getModuleState(8), 12);
    EXPECT_FLOAT_EQ(slot2[0]->getValue(), 0.1f);
}

TEST_F(ParameterManager, ModulatedValueAddsTheNodeOffset)
{
    at(3).setValue(0.9f);
    EXPECT_FLOAT_EQ(manager.getModulatedValue(3), 0.9f);
    // The sum is limited to 0 to 1: 0.9 + 0.3 gives 1.0, not 1.2. The offset is added only on
    // reading, so the next one starts from 0.9 again and -0.4 gives 0.5.
    manager.offsets[3] = 0.3f;
    EXPECT_FLOAT_EQ(manager.getModulatedValue(3), 1.0f);
    manager.offsets[3] = -0.4f;
    EXPECT_FLOAT_EQ(manager.getModulatedValue(3), 0.5f);
    EXPECT_FLOAT_EQ(manager.getModulatedPlainValue(3), 0.5f);
    // An invalid index reads as 0 here, where getParameter would return null.
    EXPECT_EQ(manager.getModulatedValue(-1), 0.0f);
    EXPECT_EQ(manager.getModulatedValue(numParameters), 0.0f);
}

TEST_F(ParameterManager, WithoutAGraphNoNodeStateIsHandedOut)
{
    // Module 52 has parameters, but its node state comes from the audio graph. Without one the
    // caller gets an invalid tree and has to test it with isValid.
    EXPECT_FALSE(manager.getNodeState(52).isValid());
}

TEST_F(ParameterManager, MalformedStatesAreValidated)
{
    auto& p = at(24);
    const auto id = p.getParameterID();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* label;
        juce::ValueTree state;
        float expected; // the value after applying, from 0.6
    } cases[] = {
        {"no mapped value applies 0", parametersTree({juce::ValueTree(id)}), 0.0f},
        {"values are limited to the range", parametersTree({child(id, 5.0)}), 1.0f},
        {"text values are read as numbers", parametersTree({child(id, "0.25")}), 0.25f},
        {"no number is skipped", parametersTree({child(id, nan)}), 0.6f},
        {"infinity is skipped", parametersTree({child(id, inf)}), 0.6f},
        {"text infinity is skipped", parametersTree({child(id, "inf")}), 0.6f},
        {"unknown children change nothing", parametersTree({child("QXVNoSuchNode_Main_X", 0.1)}), 0.6f},
        {"an invalid tree changes nothing", juce::ValueTree(), 0.6f},
        {"another tree type changes nothing", juce::ValueTree("Presets", {}, {child(id, 0.1)}), 0.6f},
    };
    for (const auto& c : cases)
    {
        // Starting from 0.6 makes the outcomes distinct: the cases that apply something end at 0,
        // 1 or 0.25, so 0.6 afterwards means the parameter was left alone.
        p.setValue(0.6f);
        manager.setState(c.state, false);
        EXPECT_FLOAT_EQ(p.getValue(), c.expected) << c.label;
    }
    // These states hold one bad value at a time, hence the singular wording with a count of 1.
    EXPECT_TRUE(
        folders.readLog().contains("1 value with no finite mapped_value skipped (first: " + id + ")"));
    EXPECT_TRUE(folders.readLog().contains("WARN"));

    p.setValue(0.6f);
    // Module trees follow the same rules: neither an invalid tree nor a NaN under the local name
    // touches the value.
    manager.setModuleState(juce::ValueTree(), p.getModuleNumber());
    manager.setModuleState(parametersTree({child(p.getLocalName(), nan)}), p.getModuleNumber());
    EXPECT_FLOAT_EQ(p.getValue(), 0.6f);
}

// However many values a state cannot take as stored, its restore says so in
// one line: each kind with its count and the first parameter of it.
TEST_F(ParameterManager, OneRestoreGivesOneSummaryLineByKind)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<juce::ValueTree> children;
    // Parameters 0 to 19 get NaN and 20 to 29 get 1.0e308. The latter is finite as a double but
    // far above the largest float, about 3.4e38, so it has to be judged before it is narrowed, or
    // it would count as not finite.
    for (int i = 0; i < 30; ++i)
        children.push_back(child(at(i).getParameterID(), i < 20 ? nan : 1.0e308));
    children.push_back(child("QXVNoSuchNode_Main_X", 0.1));
    children.push_back(child("QXVNoSuchNode_Main_Y", 0.1));
    // A value the parameter already holds, so it belongs to none of the three counts.
    children.push_back(child(at(40).getParameterID(), at(40).getPlainValue()));
    juce::ValueTree state = parametersTree({});
    for (const auto& c : children)
        state.appendChild(c, nullptr);
    const auto linesOfLog = [this]
    {
        auto all = juce::StringArray::fromLines(folders.readLog());
        all.removeEmptyStrings();
        return all;
    };
    // Lines may have been logged before the restore; cutting off this many leaves only what the
    // restore wrote.
    const auto before = linesOfLog().size();
    manager.setState(state, true);
    auto lines = linesOfLog();
    lines.removeRange(0, before);
    ASSERT_EQ(lines.size(), 1) << lines.joinIntoString("\n");
    EXPECT_TRUE(lines[0].contains("WARN"));
    // Only the end is compared, which leaves the start of the line free. The named parameters, 20
    // and 0, are the first of their kind in the order of the tree, and unknown children are
    // counted without a name.
    EXPECT_TRUE(lines[0].endsWith(
        "Parameter state: 10 values out of range clamped (first: " + at(20).getParameterID() +
        "), 20 values with no finite mapped_value skipped (first: " + at(0).getParameterID() +
        "), 2 children that name no parameter skipped"))
        << lines[0];

    // A state read as stored says nothing.
    manager.setState(parametersTree({child(at(40).getParameterID(), at(40).getPlainValue())}), true);
    EXPECT_EQ(linesOfLog().size(), before + 1);
}

TEST_F(ParameterManager, ChangesFromOtherThreadsAreDeliveredOnTheMessageThread)
{
    auto& p = at(100);
    ValueListener listener(p);
    p.addListener(&listener);

    // The join makes sure that the 1000 writes are over. Still no listener has been called,
    // because this thread has not run its message loop since.
    std::thread(
        [&p]
        {
            for (int i = 1; i <= 1000; ++i)
                p.setValue(static_cast<float>(i) / 1000.0f);
        })
        .join();
    EXPECT_EQ(listener.calls, 0);
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return listener.calls > 0; }, 2000));
    // Runs on for three more delivery intervals, so that a second delivery from the same burst is
    // in before the last value is checked.
    tessaly::test::runMessageLoopFor(3 * QXVParameterManager::changeDeliveryIntervalMs);
    EXPECT_TRUE(listener.onMessageThread);
    EXPECT_EQ(listener.lastSeen, 1.0f); // at least once per burst, with the last value
    p.removeListener(&listener);
}

TEST_F(ParameterManager, AHostsBurstOfChangesReachesTheListenersAtABoundedRate)
{
    auto& p = at(100);
    struct TimedListener : QXVParameter::Listener
    {
        explicit TimedListener(QXVParameter& q) : parameter(q) {}
        void parameterValueChanged(const juce::String&) override
        {
            // Taken inside the callback, so the gaps measured below are those between deliveries
            // and not between the writes.
            times.push_back(juce::Time::getMillisecondCounterHiRes());
            lastSeen = parameter.getValue();
        }
        QXVParameter& parameter;
        std::vector<double> times;
        float lastSeen = -1.0f;
    } listener(p);
    p.addListener(&listener);

    // A host's worker sets the value every 2 ms for a while, as automation does.
    std::atomic<bool> stop{false};
    std::thread host(
        [&]
        {
            for (int i = 1; !stop.load(); ++i)
            {
                p.setValue(static_cast<float>(i % 1000) / 1000.0f);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Marks the end of the burst. The loop itself would write 0.25 only at i = 250, after
            // 249 pauses of at least 2 ms, which is later than the 400 ms the message loop is run
            // for.
            p.setValue(0.25f);
        });
    tessaly::test::runMessageLoopFor(400);
    // Has to come before the join, as the worker loops until it sees this flag.
    stop = true;
    host.join();
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return listener.lastSeen == 0.25f; }, 2000))
        << "the burst's last value arrives";
    ASSERT_GE(listener.times.size(), 3u);
    // Load only widens the gaps: none is shorter than the burst interval less
    // the half tick of slack the delivery allows for the timer's jitter.
    const double shortest =
        QXVParameterManager::burstDeliveryIntervalMs - QXVParameterManager::changeDeliveryIntervalMs / 2.0;
    // Starts at 1 because a gap needs a delivery before it.
    for (size_t i = 1; i < listener.times.size(); ++i)
        EXPECT_GE(listener.times[i] - listener.times[i - 1], shortest - 0.5) << "delivery " << i;

    // A change on the message thread (a user's drag) reaches them at once.
    const auto before = listener.times.size();
    // No message loop runs between this write and the checks, so the listener must be called from
    // within setValue.
    p.setValue(0.75f);
    EXPECT_EQ(listener.times.size(), before + 1);
    EXPECT_EQ(listener.lastSeen, 0.75f);
    p.removeListener(&listener);
}

TEST_F(ParameterManager, AudioThreadCallsNeitherAllocateNorBreakRealTime)
{
    auto& percent = at(0);
    auto& other = at(1200);
    ValueListener a(percent), b(percent), c(percent);
    for (auto* l : {&a, &b, &c})
        percent.addListener(l);
    // Looked up before the measured part, so that only the conversions themselves are counted.
    const auto syncRate = QXVConverterNames::identifierOf(QXVConverterKind::SyncRate);
    const auto hz = QXVConverterNames::identifierOf(QXVConverterKind::Hz);
    percent.setRampLength(32);

    // The starting values are ones the expectations reject, so a thread that never stored its
    // results could not pass.
    std::size_t allocations = 1, frees = 1;
    int violations = -1;
    std::thread(
        [&]
        {
            // The reset comes before the real-time scope opens, so violations from earlier work
            // are not charged to this run.
            QXVRealtimeScope::resetViolationCount();
            const QXVRealtimeScope audio;
            const tessaly::test::ScopedAllocationCount count;
            double sink = 0.0;
            for (int i = 0; i < 200; ++i)
            {
                // i % 10 differs from one pass to the next, so the value keeps changing off the
                // message thread while three listeners are attached.
                percent.setValue(static_cast<float>(i % 10) / 10.0f);
                sink += percent.getNextSmoothedValue(64);
                sink += percent.getValue();
                other.setPlainValue(static_cast<float>(i) / 200.0f);
                sink += other.getNextSmoothedValue(0);
                // Over 200 passes the indices run through 0 to 30 six times and 0 to 56 three
                // times, so no index in either range is left out.
                sink +=
                    syncRateToSeconds(1.0, i % 31, 120.0) + bipolarSyncRateToSeconds(44100.0, i % 57, 90.0);
                sink += nearestSyncRateIndex(0.25f, syncRate, 120.0f);
                sink += mappedValueToSeconds(i, syncRate, 128.0) + mappedValueToSeconds(i, hz, 128.0);
            }
            // Read while the thread is still inside both scopes, before its own teardown can add
            // anything to the counts.
            allocations = count.count();
            frees = count.frees();
            violations = QXVRealtimeScope::getViolationCount();
            juce::ignoreUnused(sink);
        })
        .join();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    EXPECT_EQ(violations, 0);

    // The flagged changes still reach the listeners.
    ASSERT_TRUE(
        tessaly::test::dispatchUntil([&] { return a.calls > 0 && b.calls > 0 && c.calls > 0; }, 2000));
    for (auto* l : {&a, &b, &c})
        percent.removeListener(l);
}
