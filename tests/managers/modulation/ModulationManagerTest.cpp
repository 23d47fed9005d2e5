// The modulation manager on the product's engine: routings as graph
// connections with their settings in the node state, depth routings, the
// checks before a routing is made, the colours, and the highlight, matrix and
// quick-view states it owns.

#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVJuceCompat.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVMessageManager.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessaly::test;

namespace
{
constexpr int delayTime = 321; // slot A's delay "DelayTime": module 57, first modulation input 284

bool approximately(float a, float b)
{
    return qxv::compat::approximatelyEqual(a, b);
}

// Counts calls that arrive off the message thread separately. The counters are atomic because such
// a call would come from another thread than the one reading them.
struct HighlightListener final : QXVModulationHighlightState::Listener
{
    using QXVModulationHighlightState::Listener::Listener;
    ~HighlightListener() = default;
    void modulationHighlightChanged() override
    {
        ++calls;
        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }
    std::atomic<int> calls{0}, offMessageThread{0};
};

// Logs every callback by name in one list, so tests can compare the exact order and number of
// notifications, including the ones caused by clearing something else.
struct MatrixListener : QXVModulationMatrixState::Listener
{
    using QXVModulationMatrixState::Listener::Listener;
    void selectedModulatorChanged() override { events.add("modulator"); }
    void selectedParameterChanged() override { events.add("parameter"); }
    void modulatorIDFilterChanged() override { events.add("modulator filter"); }
    void parameterIDFilterChanged() override { events.add("parameter filter"); }
    juce::StringArray events;
};

struct BypassListener : QXVModulationManager::Listener
{
    using QXVModulationManager::Listener::Listener;
    void connectionBypassChanged(int p, int k) override
    {
        calls.push_back({p, k});
        // Holds the thread check of the latest call only.
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    }
    std::vector<std::pair<int, int>> calls;
    bool onMessageThread = false;
};

class Modulation : public ::testing::Test
{
protected:
    QXVModulationManager& manager() { return *processor.getModulationManager(); }
    QXVAudioGraphManager& graph() { return *processor.getGraph(); }
    QXVParameter& parameter(int index) { return *processor.getParameterManager()->getParameter(index); }
    QXVModulationHighlightState& highlight() { return manager().getHighlightState(); }
    QXVModulationMatrixState& matrix() { return manager().getMatrixState(); }
    // Reads the raw property from the node state of the parameter's module, past the manager's
    // getters, so clamping and storage can be checked directly. A property that is absent comes
    // back void. Kind 0 is the amount and kind 3 the remap skew.
    juce::var setting(int p, int kind, int k)
    {
        return graph()
            .getNode(parameter(p).getModuleNumber())
            ->nodeState[parameter(p).getModulationPropertyId(kind, k)];
    }
    // The log grows through a test, so a caller either compares with an earlier count or expects a
    // total.
    size_t warnings(const juce::String& text)
    {
        return linesContaining(ScopedTestFolders::readLog(), text).size();
    }

    // Declared before the processor, so the folders exist before it is constructed and are removed
    // after it is destroyed.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
};
} // namespace

TEST_F(Modulation, ARoutingIsAConnectionIntoTheParametersModulationInput)
{
    // The connection checks use these numbers literally, so the test stops here if the parameter's
    // layout changes.
    ASSERT_EQ(parameter(delayTime).getModuleNumber(), 57);
    ASSERT_EQ(parameter(delayTime).getModInputChannel(), 284);
    auto& counters = processor.getAnalyticsManager()->getSessionCounters();
    const int made = counters.modulationCreatedCount.load();

    manager().addModulation(delayTime, 0, true);
    // Source 0 is node 3, and source k enters at channel 284 + k.
    EXPECT_TRUE(graph().isConnected(3, 0, 57, 284));
    EXPECT_EQ(manager().getConnectedModulators(delayTime), std::vector<int>{0});
    EXPECT_EQ(highlight().getSelectedModulator(), 0);
    EXPECT_EQ(counters.modulationCreatedCount.load(), made + 1);

    const auto record = manager().getModulation(delayTime, 0);
    EXPECT_TRUE(record.valid);
    EXPECT_EQ(record.modulatorIndex, 0);
    EXPECT_EQ(record.parameterIndex, delayTime);
    EXPECT_TRUE(approximately(record.amount, 0.25f));
    EXPECT_FALSE(record.depth.hasDepth);
    // Asking for a routing that does not exist gives a record marked invalid.
    EXPECT_FALSE(manager().getModulation(delayTime, 1).valid);
}

TEST_F(Modulation, ANewRoutingsAmountNeverReachesPastTheTop)
{
    // The starting amount is 0.25 or the room left above the value, whichever is smaller: a value
    // of 0.9 leaves 0.1, and a value of 1 leaves 0.
    const struct
    {
        float value, amount;
    } cases[] = {{0.9f, 1.0f - 0.9f}, {0.75f, 0.25f}, {0.5f, 0.25f}, {1.0f, 0.0f}, {0.0f, 0.25f}};
    // Each case takes a new source, because a routing that exists already cannot be added again.
    int k = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        parameter(delayTime).setValue(c.value);
        manager().addModulation(delayTime, k, false);
        EXPECT_TRUE(approximately(manager().getModAmount(delayTime, k), c.amount))
            << manager().getModAmount(delayTime, k);
        ++k;
    }
}

TEST_F(Modulation, DepthRoutingsFeedTheRoutingsDepthInput)
{
    auto& counters = processor.getAnalyticsManager()->getSessionCounters();
    const int made = counters.depthModulationCreatedCount.load();
    manager().addModulation(delayTime, 0, false);
    // Set before the depth routing is added, so that there is a distinct amount to move: 0.6
    // differs from the 0.25 a new routing starts with.
    manager().setModAmount(delayTime, 0, 0.6f);
    manager().addDepthModulation(delayTime, 1, 0, true, false);
    // The depth inputs follow the 47 modulation inputs: 284 + 47 + 0 = 331. Depth modulator 1 is
    // node 4.
    EXPECT_TRUE(graph().isConnected(4, 0, 57, 331));
    EXPECT_EQ(counters.depthModulationCreatedCount.load(), made + 1);
    EXPECT_TRUE(approximately(manager().getDepthModRange(delayTime, 0), 0.6f))
        << "the amount moved to the range";
    EXPECT_TRUE(approximately(manager().getModAmount(delayTime, 0), 0.0f));

    const auto record = manager().getModulation(delayTime, 0);
    EXPECT_TRUE(record.depth.hasDepth);
    EXPECT_EQ(record.depth.depthModulatorIndex, 1);
    EXPECT_TRUE(approximately(record.depth.depthRange, 0.6f));
}

TEST_F(Modulation, RemovingADepthRoutingFoldsItsRangeIntoTheAmount)
{
    // Amount and range are added unless their signs differ, and the sum is limited to -1 to 1: 0.8
    // + 0.4 ends at 1, and -0.5 - 0.7 at -1. With -0.3 and 0.4 the range is dropped and the amount
    // stays.
    const struct
    {
        float amount, range, result;
    } cases[] = {{0.3f, 0.4f, 0.7f},
                 {-0.3f, 0.4f, -0.3f},
                 {0.0f, 0.4f, 0.4f},
                 {0.8f, 0.4f, 1.0f},
                 {-0.5f, -0.7f, -1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.amount) + " " + juce::String(c.range));
        manager().addModulation(delayTime, 2, false);
        manager().addDepthModulation(delayTime, 5, 2, false, false);
        // Amount and range are written after both routings exist, so neither the starting amount
        // nor the result of the previous case plays a part.
        manager().setModAmount(delayTime, 2, c.amount);
        manager().setDepthModRange(delayTime, 2, c.range);

        const auto record = manager().removeDepthModulation(delayTime, 5, 2);
        EXPECT_TRUE(record.valid);
        EXPECT_EQ(record.depthModulatorIndex, 5);
        // The record returned holds the range as it was before the removal; the stored one is 0 by
        // then.
        EXPECT_TRUE(approximately(record.depthRange, c.range));
        EXPECT_TRUE(approximately(manager().getModAmount(delayTime, 2), c.result))
            << manager().getModAmount(delayTime, 2);
        EXPECT_TRUE(approximately(manager().getDepthModRange(delayTime, 2), 0.0f));
        // Source 2 has its depth input at 284 + 47 + 2 = 333, and depth modulator 5 is node 8.
        EXPECT_FALSE(graph().isConnected(8, 0, 57, 284 + 47 + 2));
        EXPECT_TRUE(graph().isConnected(5, 0, 57, 284 + 2)) << "the routing itself stays";
    }
}

TEST_F(Modulation, RemovingARoutingTakesItsDepthAndResetsEverySetting)
{
    manager().addModulation(delayTime, 0, false);
    manager().addDepthModulation(delayTime, 1, 0, false, false);
    // Every setting gets a value other than its default, so that a reset that misses one shows
    // below.
    manager().setModAmount(delayTime, 0, 0.5f);
    manager().setModBypass(delayTime, 0, true);
    manager().setModBiPolar(delayTime, 0, true);
    manager().setModRemapSkew(delayTime, 0, -0.5f);
    manager().setDepthModRange(delayTime, 0, 0.2f);

    // The record is a snapshot from before the removal, with the depth routing included, while the
    // manager already reports defaults for the same pair.
    const auto record = manager().removeModulation(delayTime, 0);
    EXPECT_TRUE(record.valid);
    EXPECT_TRUE(approximately(record.amount, 0.5f));
    EXPECT_TRUE(record.bypass);
    EXPECT_TRUE(record.biPolar);
    EXPECT_TRUE(approximately(record.remapSkew, -0.5f));
    EXPECT_TRUE(record.depth.hasDepth);
    EXPECT_EQ(record.depth.depthModulatorIndex, 1);
    EXPECT_TRUE(approximately(record.depth.depthRange, 0.2f));

    EXPECT_FALSE(graph().isConnected(3, 0, 57, 284));
    // Nobody removed the depth routing explicitly; it goes together with the routing it fed.
    EXPECT_FALSE(graph().isConnected(4, 0, 57, 331));
    EXPECT_TRUE(approximately(manager().getModAmount(delayTime, 0), 0.0f));
    EXPECT_FALSE(manager().getModBypass(delayTime, 0));
    EXPECT_FALSE(manager().getModBiPolar(delayTime, 0));
    EXPECT_TRUE(approximately(manager().getModRemapSkew(delayTime, 0), 0.0f));
    EXPECT_TRUE(approximately(manager().getDepthModRange(delayTime, 0), 0.0f));
}

TEST_F(Modulation, SettingsAreStoredUnderTheParametersKeys)
{
    // The skew is limited to -1 to 1 when it is set, so the stored property already holds the
    // limited value: 2.5 becomes 1 and -7 becomes -1.
    manager().setModRemapSkew(delayTime, 4, 2.5f);
    EXPECT_EQ(static_cast<double>(setting(delayTime, 3, 4)), 1.0);
    manager().setModRemapSkew(delayTime, 4, -7.0f);
    EXPECT_EQ(static_cast<double>(setting(delayTime, 3, 4)), -1.0);
    manager().setModAmount(delayTime, 4, -0.5f);
    EXPECT_EQ(parameter(delayTime).getModulationPropertyId(0, 4), juce::Identifier("DelayTimeModAmount4"));
    EXPECT_EQ(static_cast<double>(setting(delayTime, 0, 4)), -0.5);

    // Damaged settings from a preset read as 0 and false.
    auto state = graph().getNode(57)->nodeState;
    // Copies of a ValueTree share their data, so writing through this local changes the node
    // itself, and goes round the setters and their limits.
    state.setProperty("DelayTimeModAmount5", "not a number", nullptr);
    state.setProperty("DelayTimeModBypass5", "x", nullptr);
    EXPECT_EQ(manager().getModAmount(delayTime, 5), 0.0f);
    EXPECT_FALSE(manager().getModBypass(delayTime, 5));
}

TEST_F(Modulation, RoutingsThatWouldLoopOrPickAnInactiveSourceAreRefusedBeforehand)
{
    // The slot-1 LFO's own rate (module 9) from the LFO itself.
    ASSERT_EQ(parameter(22).getModuleNumber(), 9);
    ASSERT_TRUE(parameter(22).isModulatable());
    // Source 6 is the LFO of module 9, so this routing would feed the module's output back into
    // its own input.
    EXPECT_FALSE(manager().canAddModulation(22, 6));

    EXPECT_TRUE(manager().canAddModulation(delayTime, 0));
    manager().addModulation(delayTime, 0, false);
    EXPECT_FALSE(manager().canAddModulation(delayTime, 0)) << "already routed";

    // Slot 1 (group 0) selects its LFO: its envelope (module 8, source 5) cannot be routed.
    EXPECT_TRUE(manager().canAddModulation(delayTime, 5));
    // The sources of this group start at 5 with slot 0, so slot 1 makes 6 the active one and slot
    // 3 makes 8 active.
    graph().getProcessorGroup(0)->setActiveSlot(1);
    EXPECT_FALSE(manager().canAddModulation(delayTime, 5));
    EXPECT_TRUE(manager().canAddModulation(delayTime, 6)) << "its LFO can";

    // The delay feeds the slot-1 follower (module 11, source 8) directly.
    graph().getProcessorGroup(0)->setActiveSlot(3);
    // Accepted before the connection below is made, which shows that the later refusal comes from
    // the loop and not from the slot.
    EXPECT_TRUE(manager().canAddModulation(delayTime, 8));
    // With 57 feeding 11, a routing from 11 back into 57 would close a cycle.
    graph().addConnection(57, 0, 11, 0, false);
    ASSERT_TRUE(graph().isConnected(57, 0, 11, 0));
    EXPECT_FALSE(manager().canAddModulation(delayTime, 8));

    // One past each end of the valid sources 0 to 46.
    EXPECT_FALSE(manager().canAddModulation(delayTime, 47));
    EXPECT_FALSE(manager().canAddModulation(delayTime, -1));
}

TEST_F(Modulation, OnlyModulatableParametersAndSourcesZeroTo46AreRouted)
{
    ASSERT_FALSE(parameter(183).isModulatable());
    // Compared at the end, so that a refused call which still left a connection behind would be
    // noticed.
    const auto connections = graph().getConnections().size();
    const auto before = warnings("Refused a depth routing");
    // The arguments are the parameter, the depth modulator and the source whose depth is
    // modulated. The five calls break one of them at a time: the parameter once, then each index
    // above and below its range.
    manager().addDepthModulation(183, 1, 0, false, false);
    manager().addDepthModulation(delayTime, 47, 0, false, false);
    manager().addDepthModulation(delayTime, -1, 0, false, false);
    manager().addDepthModulation(delayTime, 1, 47, false, false);
    manager().addDepthModulation(delayTime, 1, -1, false, false);
    EXPECT_EQ(warnings("Refused a depth routing"), before + 5);
    manager().addModulation(183, 0, false);
    manager().addModulation(delayTime, 47, false);
    // No earlier step of this test asks for a plain routing, so the total is expected here, not a
    // difference.
    EXPECT_EQ(warnings("Refused a modulation routing"), 2u);
    EXPECT_EQ(graph().getConnections().size(), connections);
    EXPECT_TRUE(manager().getConnectedModulators(183).empty());
}

TEST_F(Modulation, ARoutingOntoTheSynthsMidiChannelIsRefused)
{
    const int detune = 253;
    ASSERT_EQ(parameter(detune).getParameterID(), "QXVTessalyNode_Main_Wavetable2UnisonDetune");
    // Its 94 channels start at 4042: ModDepthIn 7 is 4042 + 47 + 7 = 4096.
    ASSERT_EQ(parameter(detune).getModInputChannel(), 4042);
    // JUCE's graph uses channel index 4096 for MIDI, so an audio connection to that number would
    // not reach an audio input.
    const auto line = juce::String("Refused modulation routing onto MIDI channel 4096: "
                                   "QXVTessalyNode_Main_Wavetable2UnisonDetune depth slot 7");

    // The nearest permitted depth slot: 4042 + 47 + 6 = 4095. Source 46 below lands on 4042 + 46 =
    // 4088. Neither may be refused.
    manager().addDepthModulation(detune, 5, 6, false, false);
    manager().addModulation(detune, 46, false);
    EXPECT_EQ(warnings("Refused modulation routing onto MIDI channel"), 0u);
    EXPECT_TRUE(graph().isConnected(8, 0, 52, 4042 + 47 + 6));

    manager().addDepthModulation(detune, 2, 7, false, false);
    EXPECT_EQ(warnings(line), 1u);
    // The refusal must also keep the connection out of the graph, not just log the line.
    EXPECT_FALSE(graph().isConnected(5, 0, 52, 4096));
}

TEST_F(Modulation, ColoursTellDisplayedOtherAndBypassedRoutings)
{
    const auto displayed = std::make_pair(juce::Colour(0xfffbcb15), juce::Colour(0xffa78500));
    const auto other = std::make_pair(juce::Colour(0xff8d7aff), juce::Colour(0xff665cea));
    const auto bypassed = std::make_pair(juce::Colour(0xffa6aec0), juce::Colour(0xff6f788a));
    manager().addModulation(delayTime, 0, false);
    manager().addModulation(delayTime, 1, false); // selects 1
    EXPECT_EQ(manager().getModulationColours(delayTime, 1), displayed);
    EXPECT_EQ(manager().getModulationColours(delayTime, 0), other);
    EXPECT_EQ(manager().getModulationColoursFor(delayTime, 0, 1), displayed);
    // Source 1 is still the displayed one at this point, so the result shows that bypass takes
    // precedence.
    manager().setModBypass(delayTime, 1, true);
    EXPECT_EQ(manager().getModulationColours(delayTime, 1), bypassed) << "even when displayed";
}

TEST_F(Modulation, BypassListenersAreToldOnTheMessageThread)
{
    BypassListener listener(&processor);
    // Only the worker's call is made here; the test thread dispatches no messages until
    // dispatchUntil, so a listener called before that was called directly.
    std::thread worker([this] { manager().sendConnectionBypassChangedMessage(delayTime, 3); });
    worker.join();
    EXPECT_TRUE(listener.calls.empty()) << "posted";
    ASSERT_TRUE(dispatchUntil([&] { return !listener.calls.empty(); }, 2000));
    EXPECT_EQ(listener.calls.front(), std::make_pair(delayTime, 3));
    EXPECT_TRUE(listener.onMessageThread);
}

//==============================================================================
TEST_F(Modulation, HighlightingNeedsAModulatorWithConnections)
{
    HighlightListener listener(&processor);
    // 50 lies beyond the 47 sources, while 7 is valid but has no connection yet. Both are ignored
    // without a notification.
    highlight().setHighlightedModulator(50);
    highlight().setHighlightedModulator(7);
    EXPECT_EQ(listener.calls.load(), 0);
    EXPECT_EQ(highlight().getHighlightedModulator(), -1);

    manager().addModulation(delayTime, 7, false); // selects and highlights 7
    // Clears what addModulation selected and highlighted, so the calls counted from here on come
    // from the steps below alone.
    highlight().unhighlightModulator(7);
    highlight().resetSelectedModulator();
    const int afterAdd = listener.calls.load();
    highlight().setHighlightedModulator(7);
    // Repeating the current highlight is silent, which is why two calls add one notification.
    highlight().setHighlightedModulator(7);
    EXPECT_EQ(listener.calls.load(), afterAdd + 1);
    highlight().unhighlightModulator(7);
    EXPECT_EQ(highlight().getHighlightedModulator(), -1);
    // The last highlighted modulator outlives the highlight itself.
    EXPECT_EQ(highlight().getLastHighlightedModulator(), 7);
    EXPECT_EQ(listener.calls.load(), afterAdd + 2);
}

TEST_F(Modulation, TheDisplayedModulatorOfAParameter)
{
    // Added with the higher source first, so that the lowest connected one and the first one added
    // are different.
    manager().addModulation(delayTime, 12, false);
    manager().addModulation(delayTime, 9, false);
    // Takes away the selection and highlight left by the additions. The default 4 is not connected
    // to this parameter, so it cannot be displayed and the lowest connected source is used.
    highlight().resetSelectedModulator();
    highlight().setDefaultModToHighlight(4);
    highlight().resetToDefaultHighlight();
    EXPECT_EQ(highlight().getDisplayedModulator(delayTime), 9) << "the lowest connected one";
    // A selected modulator that is connected wins over the lowest one.
    highlight().setSelectedModulator(12);
    EXPECT_EQ(highlight().getDisplayedModulator(delayTime), 12);
    EXPECT_EQ(highlight().getDisplayedModulator(183), -1) << "not modulatable";
}

TEST_F(Modulation, RemovingTheLastRoutingForgetsTheModulatorsHighlight)
{
    manager().addModulation(delayTime, 7, false);
    highlight().setHighlightedModulator(7);
    manager().removeModulation(delayTime, 7);
    EXPECT_EQ(highlight().getHighlightedModulator(), -1);
    // Unlike a plain unhighlight, removing the modulator's last connection clears the remembered
    // one too.
    EXPECT_EQ(highlight().getLastHighlightedModulator(), -1);
}

TEST_F(Modulation, APresetLoadFallsBackToTheDefaultHighlight)
{
    highlight().setDefaultModToHighlight(4);
    manager().addModulation(delayTime, 7, false);
    highlight().setHighlightedModulator(7);
    processor.getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, false, {}, {}, {});
    // The message was posted, so the highlight changes only once the loop has run.
    runMessageLoopFor(20);
    EXPECT_EQ(highlight().getHighlightedModulator(), -1);
    // The default is taken over as the last highlighted modulator; nothing is highlighted at that
    // moment.
    EXPECT_EQ(highlight().getLastHighlightedModulator(), 4);
}

TEST_F(Modulation, HighlightChangesFromAWorkerReachListenersOnTheMessageThread)
{
    HighlightListener listener(&processor);
    std::thread worker([this] { highlight().setDefaultModToHighlight(6); });
    worker.join();
    // -1 is the value from before the call: the worker has returned, yet the change waits until
    // messages are dispatched.
    EXPECT_EQ(highlight().getDefaultModulator(), -1) << "carried out on the message thread";
    ASSERT_TRUE(dispatchUntil([&] { return listener.calls.load() > 0; }, 2000));
    EXPECT_EQ(highlight().getDefaultModulator(), 6);
    EXPECT_EQ(listener.offMessageThread.load(), 0);
}

TEST_F(Modulation, MatrixSelectionsAndFilters)
{
    MatrixListener listener(&processor);
    const juce::Rectangle<float> area(0, 0, 10, 10);

    matrix().setSelectedParameter(10, area, {});
    matrix().setSelectedParameter(10, area, {});
    EXPECT_EQ(listener.events, juce::StringArray("parameter")) << "a repeated selection notifies once";
    matrix().setSelectedModulator(3, area, {});
    // Selecting a modulator first clears the selected parameter, which sends a second parameter
    // event ahead of the modulator event.
    EXPECT_EQ(listener.events, juce::StringArray({"parameter", "parameter", "modulator"}));
    EXPECT_EQ(matrix().getSelectedParameter(), -1);

    listener.events.clear();
    // Five events come from four calls. Setting 10 sends one; modulator 2 clears the parameter
    // filter and sets its own, two; parameter 11 does the reverse, two; repeating 11 sends none.
    matrix().setParameterIDFilter(10);
    matrix().setModulatorIDFilter(2);
    EXPECT_EQ(matrix().getParameterIDFilter(), -1) << "one filter clears the other";
    EXPECT_EQ(matrix().getModulatorIDFilter(), 2);
    matrix().setParameterIDFilter(11);
    EXPECT_EQ(matrix().getModulatorIDFilter(), -1);
    matrix().setParameterIDFilter(11);
    EXPECT_EQ(listener.events, juce::StringArray({"parameter filter", "parameter filter", "modulator filter",
                                                  "modulator filter", "parameter filter"}));

    listener.events.clear();
    // Moving a modulator onto itself must leave everything untouched.
    matrix().migrateModulator(5, 5);
    EXPECT_TRUE(listener.events.isEmpty());
    // The selected modulator 3 becomes 4, so the selection follows the move.
    matrix().migrateModulator(3, 4);
    EXPECT_EQ(matrix().getSelectedModulator(), 4);
    EXPECT_EQ(listener.events, juce::StringArray("modulator"));
}

TEST_F(Modulation, MovingAModulatorClosesTheMatrixOfItsOwnParameter)
{
    // Counts the close messages. It registers on construction, so it has to exist before the
    // modulator is moved.
    struct Closed : QXVMessageListener
    {
        explicit Closed(QXVProcessorInterface* p) : QXVMessageListener(p)
        {
            listenForMessage(QXVMessageNames::CLOSE_MOD_MATRIX);
        }
        void handleMessage(const QXVMessage*) override { ++count; }
        int count = 0;
    } closed(&processor);
    // Parameter 22 belongs to module 9, modulator 6.
    matrix().setSelectedParameter(22, {0, 0, 5, 5}, {});
    // The selected parameter sits on the module being moved, so its selection is dropped and the
    // matrix is told to close.
    matrix().migrateModulator(6, 7);
    // Gives the close message time to arrive before it is counted.
    runMessageLoopFor(20);
    EXPECT_EQ(matrix().getSelectedParameter(), -1);
    EXPECT_EQ(closed.count, 1);
}

TEST_F(Modulation, TheQuickViewFollowsANewRouting)
{
    struct Shown : QXVMessageListener
    {
        explicit Shown(QXVProcessorInterface* p) : QXVMessageListener(p)
        {
            listenForMessage(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW);
        }
        // value1 carries the modulator to show.
        void handleMessage(const QXVMessage* m) override { values.push_back(static_cast<int>(m->value1)); }
        std::vector<int> values;
    } shown(&processor);
    auto& quickView = manager().getQuickViewState();
    // Lists sources 4 to 46, which include 5, 6 and 7, so none of the calls below can fail for
    // want of an entry.
    for (int k = 4; k < 47; ++k)
        quickView.quickViewModulators.push_back(k);
    manager().addModulation(delayTime, 6, false);

    quickView.showModulatorQuickView(delayTime, 6); // no view is open
    // Stands for a view that is open on another modulator; without it the same request for 6 above
    // sends nothing.
    quickView.shownModulator = 5;
    quickView.showModulatorQuickView(delayTime, 7); // not connected
    quickView.showModulatorQuickView(delayTime, 6);
    runMessageLoopFor(20);
    // Of the three requests only the last has both an open view and a connected modulator, so one
    // message is expected.
    EXPECT_EQ(shown.values, std::vector<int>{6});
}

TEST_F(Modulation, AddingAndRemovingRoutingsLeavesTheSavedStateNoLarger)
{
    // Measures the state as the host would save it, so anything a removed routing leaves behind
    // counts towards the size.
    const auto savedSize = [this]
    {
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        return state.getSize();
    };
    const auto before = savedSize();

    // 1,000 routings of distinct parameters and sources, each with every setting changed.
    std::vector<std::pair<int, int>> routings;
    // Rebuilding is off during each bulk change and on again before the state is measured.
    graph().setRebuildEnabled(false);
    // At most four sources are taken per parameter, so at least 250 modulatable parameters are
    // needed to reach 1,000 routings.
    for (int p = 0; p < 1533 && routings.size() < 1000; ++p)
    {
        auto* candidate = processor.getParameterManager()->getParameter(p);
        if (candidate == nullptr || !candidate->isModulatable())
            continue;
        for (int k = 0; k < 4 && routings.size() < 1000; ++k)
            if (manager().canAddModulation(p, k))
            {
                manager().addModulation(p, k, false);
                // The depth source is the next of the four, wrapping from 3 to 0, so it is never
                // the routing's own source.
                manager().addDepthModulation(p, (k + 1) % 4, k, true, false);
                manager().setModBypass(p, k, true);
                manager().setModBiPolar(p, k, true);
                manager().setModRemapSkew(p, k, 0.5f);
                routings.emplace_back(p, k);
            }
    }
    graph().setRebuildEnabled(true);
    // Falling short would mean that the loop ran out of parameters, and the size comparison would
    // then cover less than intended.
    ASSERT_EQ(routings.size(), 1000u);
    EXPECT_GT(savedSize(), before) << "the routings are saved while they exist";

    graph().setRebuildEnabled(false);
    // Also takes away the depth routing, so no separate call is needed for it.
    for (const auto& [p, k] : routings)
        manager().removeModulation(p, k);
    graph().setRebuildEnabled(true);
    // Every kind of setting must be absent, not merely back at its default: a stored 0 would read
    // the same through the getters but still take room in the saved state.
    for (const auto& [p, k] : routings)
        for (int kind = 0; kind < 5; ++kind)
            ASSERT_TRUE(setting(p, kind, k).isVoid()) << p << " " << k << " " << kind;
    EXPECT_LE(savedSize(), before);
}
