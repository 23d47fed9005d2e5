// The node parameter handler: modulated values per block, control tick and
// voice, what it publishes, its smoothing, random spreads, the routings'
// settings as the node state holds them, and range selections.

#include "graph/GraphServices.h"
#include "parameters/ParameterTestSupport.h"
#include "parameters/QXVParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace tessaly::test;

namespace
{
constexpr float tolerance = 1.0e-5f;
constexpr int attackBase = 2; // first ModIn of the amp envelope's Attack (row 0 of module 7)
// ModIn and ModDepthIn are two runs of numModulationSources (47) channels, so a row spans 94. Row
// 0 takes channels 2 to 95 here and row 1 starts at 96.
constexpr int depthOffset = QXVNodeHandler_Parameters::numModulationSources;

// The amp envelope (module 7) with the four macros (sources 0 to 3) and the
// synth node beside it in a graph, their parameters registered.
struct HandlerRig
{
    // The order counts: nodes first, since parameters register with their node's handler, and
    // prepare last, since new routings read their settings from the tree there. Module 52 plays no
    // part in the envelope; it is there for the range tests.
    HandlerRig()
    {
        for (int module : {3, 4, 5, 6, 7, 52})
        {
            const auto shape = engineModuleShape(module);
            graph.addNode(std::make_unique<TestNode>(module, shape.nodeType, shape.shape, &services),
                          static_cast<juce::uint32>(module));
        }
        QXVModulationIdCache cache;
        for (int module : {3, 4, 5, 6, 7, 52})
            for (auto* p : services.parameters.getModuleParameters(module))
                graph.getNode(module)->parameterHandler->registerParameter(p->getLocalIndex(), p, cache);
        // The attack starts at its lowest, so that a block's value is that of its modulation alone.
        attack().setValueNotifyingHost(0.0f);
        target().parameterHandler->prepare();
    }

    TestNode& target() { return *testNode(graph, 7); }
    QXVNodeHandler_Parameters& handler() { return *target().parameterHandler; }
    QXVParameter& attack() { return services.parameterOf(7, 0); }

    // The kinds are 0 amount, 1 bypass, 2 bipolar, 3 skew and 4 depth range, each for source k
    // into Attack. The value goes into the node's state tree, not into the routing, so each test
    // that uses it also runs the handler's reading of the tree.
    void set(int kind, int k, const juce::var& value)
    {
        target().nodeState.setProperty(attack().getModulationPropertyId(kind, k), value, nullptr);
    }
    // The macros are modules 3 to 6, so k runs from 0 to 3 here.
    void connect(int k) { graph.addConnection(k + 3, 0, 7, attackBase + k, false); }
    void connectDepth(int k, int depthSource)
    {
        graph.addConnection(depthSource + 3, 0, 7, attackBase + depthOffset + k, false);
    }

    // Attack's normalised value after a block whose ModIn k carries x and ModDepthIn k carries depth.
    float block(int k, float x, float depth = 0.0f, int numSamples = 16)
    {
        // Just wide enough for row 0: 2 + 94 = 96 channels. Only sample 0 carries x and depth and
        // the rest stay 0, so the expected sums hold because a block is judged by its first
        // sample, whatever its length.
        juce::AudioBuffer<float> buffer(attackBase + 2 * depthOffset, numSamples);
        buffer.clear();
        buffer.setSample(attackBase + k, 0, x);
        buffer.setSample(attackBase + depthOffset + k, 0, depth);
        return normalised(handler().getParameterValueForBlock(0, buffer));
    }

    float normalised(float plain) { return QXVParameter::toNormalised(attack().getActiveRange(), plain); }

    GraphServices services;
    QXVAudioGraphManager& graph = *services.graph;
};

struct ValueCase
{
    const char* label;
    bool biPolar;
    float amount;
    // Bends the input before the amount is applied: above 0 it lifts low inputs, below 0 it holds
    // them down. At x 0.5 a skew of 0.5 gives 0.99807 and one of -0.5 gives 0.00193; the two
    // curves mirror each other, so such pairs add up to 1.
    float skew;
    float x;
    float base;
    bool bypass;
    float depthRange; // the depth input is connected when not 0
    float depthValue;
    // Before clamping and without the base. Unipolar is x times the amount, 0.5 x 0.25 = 0.125.
    // Bipolar measures x from its middle: (0.75 - 0.5) x 0.5 = 0.125, and an x of 0.25 gives
    // -0.125.
    float expectedSum;
    // The amount with the depth's share added: 0.25 + 0.5 x 0.5 = 0.5 for a depth input of one
    // half. A bipolar routing publishes twice its amount, 0.25 as 0.5, and a bypass does not
    // change what is published.
    float expectedAmount; // published effective amount
};

class HandlerValue : public ::testing::TestWithParam<ValueCase>
{
};
} // namespace

TEST_P(HandlerValue, PublishesSumAmountAndTheValueClampedAfterTheSum)
{
    const auto& c = GetParam();
    HandlerRig rig;
    rig.attack().setValueNotifyingHost(c.base);
    rig.set(0, 0, c.amount);
    rig.set(1, 0, c.bypass);
    rig.set(2, 0, c.biPolar);
    rig.set(3, 0, c.skew);
    rig.set(4, 0, c.depthRange);
    rig.connect(0);
    // When the depth is connected, source 1 drives it, so that its value can differ from the one
    // source 0 puts on the ModIn.
    if (c.depthRange != 0.0f)
        rig.connectDepth(0, 1);

    const float value = rig.block(0, c.x, c.depthValue);
    auto& h = rig.handler();
    EXPECT_NEAR(h.getModulationSum(0), c.expectedSum, tolerance);
    EXPECT_NEAR(h.getEffectiveAmount(0, 0), c.expectedAmount, tolerance);
    // The base joins only here. With base 0.9 and sum 0.3 the value stops at 1 while the published
    // sum stays 0.3.
    const float expected = juce::jlimit(0.0f, 1.0f, c.base + c.expectedSum);
    EXPECT_NEAR(h.getModulatedValue(0), expected, tolerance);
    EXPECT_NEAR(value, expected, tolerance);
}

// Expected curve values are (e^(x g) - 1) / (e^g - 1) with g = -30 (s + s|s|) / 3 ... worked out by hand.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandlerValue,
    ::testing::Values(
        ValueCase{"unipolar half input adds half the amount", false, 0.25f, 0.0f, 0.5f, 0.2f, false, 0, 0,
                  0.125f, 0.25f},
        ValueCase{"base 0.9 plus 0.3 clamps after the sum", false, 0.3f, 0.0f, 1.0f, 0.9f, false, 0, 0, 0.3f,
                  0.3f},
        ValueCase{"negative amount moves down", false, -0.25f, 0.0f, 1.0f, 0.5f, false, 0, 0, -0.25f, -0.25f},
        ValueCase{"unipolar input above 1 is clamped", false, 0.25f, 0.0f, 1.5f, 0.0f, false, 0, 0, 0.25f,
                  0.25f},
        ValueCase{"bipolar three quarters", true, 0.25f, 0.0f, 0.75f, 0.5f, false, 0, 0, 0.125f, 0.5f},
        ValueCase{"bipolar one quarter", true, 0.25f, 0.0f, 0.25f, 0.5f, false, 0, 0, -0.125f, 0.5f},
        ValueCase{"depth 1 adds the depth range", false, 0.25f, 0.0f, 1.0f, 0.0f, false, 0.5f, 1.0f, 0.75f,
                  0.75f},
        ValueCase{"depth half adds half the range", false, 0.25f, 0.0f, 1.0f, 0.0f, false, 0.5f, 0.5f, 0.5f,
                  0.5f},
        ValueCase{"skew 1 at 0.1", false, 1.0f, 1.0f, 0.1f, 0.0f, false, 0, 0, 0.95021f, 1.0f},
        ValueCase{"skew 0.5 at 0.5", false, 1.0f, 0.5f, 0.5f, 0.0f, false, 0, 0, 0.99807f, 1.0f},
        ValueCase{"skew minus 0.5 at 0.5", false, 1.0f, -0.5f, 0.5f, 0.0f, false, 0, 0, 0.00193f, 1.0f},
        ValueCase{"skew minus 1 at 0.9", false, 1.0f, -1.0f, 0.9f, 0.0f, false, 0, 0, 0.04979f, 1.0f},
        ValueCase{"skew beyond 1 acts as 1", false, 1.0f, 5.0f, 0.1f, 0.0f, false, 0, 0, 0.95021f, 1.0f},
        ValueCase{"bypassed adds nothing and publishes its amount", false, 0.25f, 0.0f, 1.0f, 0.3f, true, 0,
                  0, 0.0f, 0.25f},
        ValueCase{"bypassed bipolar publishes twice its amount", true, 0.25f, 0.0f, 1.0f, 0.3f, true, 0, 0,
                  0.0f, 0.5f}),
    NameFromLabel());

TEST(HandlerValue, AnUnconnectedModInPublishesItsRawAmountEvenWithItsDepthConnected)
{
    HandlerRig rig;
    rig.set(0, 0, 0.25f);
    rig.connect(0);
    // Source 3 has an amount, a depth range and a connected depth, but no ModIn connection, so
    // only source 0 adds to the sum: 0.25 x 1.
    rig.set(0, 3, 0.4f);
    rig.set(4, 3, 0.5f);
    rig.connectDepth(3, 1);
    rig.block(0, 1.0f, 0.0f);
    EXPECT_NEAR(rig.handler().getEffectiveAmount(0, 3), 0.4f, tolerance);
    EXPECT_NEAR(rig.handler().getModulationSum(0), 0.25f, tolerance) << "source 3 adds nothing";
}

TEST(HandlerValue, OutsideValuesInTheTreeCountAsZero)
{
    HandlerRig rig;
    rig.connect(0);
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    for (const auto& amount :
         {juce::var(nan), juce::var(inf), juce::var(-inf), juce::var("abc"), juce::var()})
    {
        rig.set(0, 0, amount);
        // Damaged along with the amount. A bypass read as true would also give a sum of 0 and hide
        // a badly read amount, so the flag is checked by itself below.
        rig.set(1, 0, nan);
        rig.set(3, 0, inf);
        rig.block(0, 1.0f);
        EXPECT_EQ(rig.handler().getModulationSum(0), 0.0f) << amount.toString();
        EXPECT_EQ(rig.handler().getEffectiveAmount(0, 0), 0.0f) << amount.toString();
        const auto& routing = *rig.handler().getRouting(0, 0);
        EXPECT_FALSE(routing.bypass.load()) << "NaN is no true";
        EXPECT_EQ(routing.remapSkew.load(), 0.0f) << "inf counts as 0, not as the limit";
    }
    // The NaN bypass from the loop is still in the tree, so this sum of 0.5 x 1 also shows that it
    // does not mute the routing.
    rig.set(0, 0, "0.5");
    rig.block(0, 1.0f);
    EXPECT_NEAR(rig.handler().getModulationSum(0), 0.5f, tolerance) << "a number stored as text (XML) reads";
    rig.set(0, 0, 0.5f);
    EXPECT_NEAR(rig.block(0, std::numeric_limits<float>::quiet_NaN()), 0.0f, tolerance)
        << "a NaN input sample counts as 0";
}

TEST(HandlerValue, ControlRateReadsTheSourcesLatestOutputAndNothingBeyondIt)
{
    HandlerRig rig;
    rig.set(0, 0, 0.25f);
    rig.connect(0);
    // No block is involved: a control read takes the source node's last output for the connected
    // channel, here 0.5 x 0.25 = 0.125.
    testNode(rig.graph, 3)->outputValues = {0.5f};
    rig.handler().getParameterValue(0);
    EXPECT_NEAR(rig.handler().getModulationSum(0), 0.125f, tolerance);

    testNode(rig.graph, 3)->outputValues.clear(); // channel 0 lies beyond the list
    rig.handler().getParameterValue(0);
    EXPECT_EQ(rig.handler().getModulationSum(0), 0.0f);
}

TEST(HandlerValue, VoiceReadsUseTheSourcesPerVoiceEntriesAndPublishNothing)
{
    HandlerRig rig;
    rig.attack().setValueNotifyingHost(0.2f);
    rig.set(0, 0, 0.25f);
    rig.connect(0);
    rig.set(0, 1, 0.5f);
    rig.connect(1);
    for (int module : {3, 4})
    {
        auto& voices = *rig.graph.getNode(module)->voicedModsHandler;
        voices.voiceValues.assign(41, 0.0f);
        voices.voiceStartValues.assign(41, 0.0f);
    }
    rig.graph.getNode(3)->voicedModsHandler->voiceValues[40] = 0.8f; // the display voice
    rig.graph.getNode(4)->voicedModsHandler->voiceValues[40] = 0.2f;
    rig.graph.getNode(3)->voicedModsHandler->voiceStartValues[40] = 0.4f;
    // Publishes a sum of 0, which the voice reads below would overwrite with 0.3 if they
    // published.
    rig.block(0, 0.0f);
    const float publishedBefore = rig.handler().getModulationSum(0);

    // 0.25 x 0.8 from source 0 and 0.5 x 0.2 from source 1 come on top of the base 0.2. The voice
    // start reads its own list, where only source 0 has a value: 0.25 x 0.4 = 0.1. Voice 39 has
    // zeros in both and stays at the base.
    EXPECT_NEAR(rig.normalised(rig.handler().getParameterValueForVoice(0, 40)), 0.2f + 0.2f + 0.1f,
                tolerance);
    EXPECT_NEAR(rig.normalised(rig.handler().getParameterValueForVoiceStart(0, 40)), 0.2f + 0.1f, tolerance);
    EXPECT_NEAR(rig.normalised(rig.handler().getParameterValueForVoice(0, 39)), 0.2f, tolerance);
    EXPECT_EQ(rig.handler().getModulationSum(0), publishedBefore);
}

TEST(HandlerValue, AfterTheLastModulationGoesTheNextRefreshPublishesSumZeroAndThePlainValue)
{
    HandlerRig rig;
    rig.attack().setValueNotifyingHost(0.3f);
    rig.set(0, 0, 0.25f);
    rig.connect(0);
    rig.block(0, 1.0f);
    ASSERT_TRUE(rig.handler().isRowModulated(0));
    ASSERT_NEAR(rig.handler().getModulatedValue(0), 0.55f, tolerance);

    rig.services.modulation.removeModulation(rig.attack().getGlobalIndex(), 0);
    EXPECT_FALSE(rig.handler().isRowModulated(0));
    // The channel still carries 1, so a sum of 0 shows that the connection decides and not the
    // signal. The old sum of 0.25 must not stay published.
    rig.block(0, 1.0f);
    EXPECT_EQ(rig.handler().getModulationSum(0), 0.0f);
    EXPECT_NEAR(rig.handler().getModulatedValue(0), 0.3f, tolerance);
}

// What the parameter manager reports: the value plus the offset the node
// published at its last block, limited to 0..1, and its plain value snapped.
TEST(HandlerValue, TheParameterManagerAddsTheOffsetTheNodePublished)
{
    const struct
    {
        const char* label;
        float amount; // 0: no routing
        float expected;
    } cases[] = {{"adds 0.3", 0.3f, 1.0f}, {"subtracts 0.5", -0.5f, 0.4f}, {"no routing", 0.0f, 0.9f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        HandlerRig rig;
        auto& manager = rig.services.parameters;
        const int index = rig.attack().getGlobalIndex();
        rig.attack().setValueNotifyingHost(0.9f);
        if (c.amount != 0.0f)
        {
            rig.set(0, 0, c.amount);
            rig.connect(0);
        }
        rig.block(0, 1.0f);
        // The block above has to come first, since the manager adds the offset published there.
        // 0.9 + 0.3 is held at 1, and 0.9 - 0.5 gives 0.4.
        EXPECT_NEAR(manager.getModulatedValue(index), c.expected, tolerance);
        const auto& range = rig.attack().getActiveRange().range;
        const float plain = manager.getModulatedPlainValue(index);
        // The plain value has been snapped and is in the range's own unit, so the allowance is a
        // ten-thousandth of the range's width.
        EXPECT_NEAR(plain, static_cast<float>(range.convertFrom0to1(c.expected)),
                    1.0e-4f * static_cast<float>(range.end - range.start));
        // Snapping a value that is already legal gives it back unchanged, so exact equality is the
        // test.
        EXPECT_EQ(plain, static_cast<float>(range.snapToLegalValue(plain))) << "a legal value";
        EXPECT_FLOAT_EQ(rig.attack().getValue(), 0.9f) << "the parameter's own value stays";
        if (c.amount == 0.0f)
            continue;
        // A removed routing adds nothing from then on, before the node's next block.
        rig.services.modulation.removeModulation(index, 0);
        // The node has not run a block since the removal, so the manager cannot wait for it to
        // publish a new offset.
        EXPECT_NEAR(manager.getModulatedValue(index), 0.9f, tolerance);
    }
}

TEST(HandlerValue, AnEmptyRowOrOneOutsideTheNodeGivesZero)
{
    HandlerRig rig;
    juce::AudioBuffer<float> buffer(2, 8);
    buffer.clear();
    EXPECT_EQ(rig.handler().getParameterValueForBlock(-1, buffer), 0.0f);
    EXPECT_EQ(rig.handler().getParameterValue(9), 0.0f);
    EXPECT_EQ(rig.handler().getParameterValueForVoice(100, 0), 0.0f);
}

//==============================================================================
TEST(HandlerRamp, AValueChangeGlidesOverOneProcessorBlockOfNodeSamples)
{
    // The processor runs 512-sample blocks at 48 kHz; the node B x r / R samples.
    for (const auto& [nodeRate, steps] : {std::pair{96000.0, 1024}, {48000.0, 512}, {44100.0, 470}})
    {
        // 512 x 96000 / 48000 = 1024 samples; at 44100 it is 470.4, cut to 470. The glide thus
        // lasts about as long as a processor block in seconds, whatever the node's rate.
        HandlerRig rig;
        rig.target().setRateAndBufferSizeDetails(nodeRate, 256);
        rig.handler().prepare();
        // Puts the ramp at the present value, 0, as the next test shows for 0.8. The change to 1
        // that follows then has somewhere to glide from.
        rig.handler().getParameterValue(0);
        rig.attack().setValueNotifyingHost(1.0f);
        // Nothing modulates the row, so only the ramp moves the value: half the samples bring half
        // the way, 512 of 1024.
        const float half = rig.block(0, 0.0f, 0.0f, steps / 2);
        EXPECT_NEAR(half, 0.5f * static_cast<float>(steps / 2) / (0.5f * static_cast<float>(steps)), 1.0e-4f)
            << nodeRate;
        // Stops one sample short, at 1023 of 1024. The last sample then has to land on 1 exactly,
        // with no rounding left over.
        EXPECT_LT(rig.block(0, 0.0f, 0.0f, steps - steps / 2 - 1), 1.0f) << nodeRate;
        EXPECT_EQ(rig.block(0, 0.0f, 0.0f, 1), 1.0f) << "the target after " << steps << " samples";
    }
}

TEST(HandlerRamp, TheControlRateValueNeverGlides)
{
    HandlerRig rig;
    rig.target().setRateAndBufferSizeDetails(48000.0, 256);
    rig.handler().prepare();
    rig.attack().setValueNotifyingHost(0.8f);
    // A control read jumps to the value and takes the block ramp with it: the one-sample block
    // below gives 0.8 and not the first step of a glide.
    EXPECT_NEAR(rig.normalised(rig.handler().getParameterValue(0)), 0.8f, tolerance);
    EXPECT_NEAR(rig.block(0, 0.0f, 0.0f, 1), 0.8f, tolerance) << "and the block ramp stands at it";
}

//==============================================================================
TEST(HandlerRandomOffset, NoAmountChangesNothingAndDrawsNothing)
{
    HandlerRig rig;
    auto& h = rig.handler();
    // The seed moves with each draw, so an unchanged seed shows that the generator was not used.
    // NaN compares false with everything, so a plain test for an amount of 0 or less would let it
    // through.
    const auto seed = h.random.getSeed();
    for (const float amount : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(h.applyRandomOffset(0, 0.4f, amount), 0.4f);
    EXPECT_EQ(h.random.getSeed(), seed);
}

TEST(HandlerRandomOffset, AmountOneSpreadsWithinHalfTheRangeEitherWay)
{
    HandlerRig rig;
    auto& h = rig.handler();
    const auto& range = rig.attack().getActiveRange().range;
    const double centre = range.convertFrom0to1(0.5);
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        // The offset works on plain values, so each result goes back to 0..1, where half the range
        // is 0.5.
        const auto n =
            static_cast<float>(range.convertTo0to1(h.applyRandomOffset(0, static_cast<float>(centre), 1.0f)));
        lowest = std::min(lowest, n);
        highest = std::max(highest, n);
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LE(highest, 1.0f);
    // With 2000 draws, missing the outer twentieth at either end by chance is next to impossible.
    EXPECT_LT(lowest, 0.05f) << "the spread reaches down to -0.5";
    EXPECT_GT(highest, 0.95f) << "and up to +0.5";

    // From 0.9 the offset could reach 0.9 + 0.5 = 1.4.
    const auto top = static_cast<float>(range.convertFrom0to1(0.9));
    for (int i = 0; i < 200; ++i)
        EXPECT_LE(range.convertTo0to1(h.applyRandomOffset(0, top, 1.0f)), 1.0) << "clamped at the top";
}

TEST(HandlerRandomOffset, AnotherCallersGeneratorLeavesTheAudioThreadsAlone)
{
    HandlerRig rig;
    auto& h = rig.handler();
    const auto seed = h.random.getSeed();
    // A juce::Random is changed by each draw and is not meant to be shared between threads, so a
    // caller on another thread brings its own.
    juce::Random display(5);
    h.applyRandomOffset(0, 0.5f, 1.0f, display);
    EXPECT_EQ(h.random.getSeed(), seed);
    EXPECT_NE(display.getSeed(), 5);
}

//==============================================================================
TEST(HandlerSettings, NewRoutingsReadTheTreeAtPrepareAndFollowItFromThen)
{
    HandlerRig rig;
    auto& p = rig.services.parameterOf(7, 1);
    rig.target().nodeState.setProperty(p.getModulationPropertyId(0, 3), 0.75f, nullptr);
    rig.target().nodeState.setProperty(p.getModulationPropertyId(1, 3), true, nullptr);
    QXVModulationIdCache cache;
    // Registering drops whatever the two writes above set up for the row, so the amount reads 0
    // although the tree holds 0.75.
    rig.handler().registerParameter(1, &p, cache);
    const auto& r = *rig.handler().getRouting(1, 3);
    EXPECT_EQ(r.amount.load(), 0.0f) << "unbound until prepare";

    rig.handler().prepare();
    // Row 1 starts at 2 + 2 x 47 = 96; its depth inputs follow 47 further on.
    EXPECT_EQ(r.modInChannel, 96 + 3);
    EXPECT_EQ(r.depthInChannel, 96 + 47 + 3);
    EXPECT_FLOAT_EQ(r.amount.load(), 0.75f);
    EXPECT_TRUE(r.bypass.load());
    rig.target().nodeState.setProperty(p.getModulationPropertyId(2, 3), true, nullptr);
    EXPECT_TRUE(r.biPolar.load()) << "each later change is followed at once";
    rig.target().nodeState.removeProperty(p.getModulationPropertyId(0, 3), nullptr);
    EXPECT_EQ(r.amount.load(), 0.0f) << "a removed property reads its default";
    rig.target().nodeState.setProperty(p.getModulationPropertyId(3, 3), -7.0f, nullptr);
    EXPECT_EQ(r.remapSkew.load(), -1.0f) << "skew is limited to -1..1";
}

// A row's routings take memory only once they can differ from unconnected
// defaults, and a row made late behaves as one made at registration.
TEST(HandlerSettings, RoutingsAreMadeByAConnectionASettingOrARereadAndOnlyThen)
{
    HandlerRig rig;
    auto& handler = rig.handler();
    const auto rows = static_cast<size_t>(handler.getNumRows());
    // made() gives null until a row's routings exist, so looking does not create them.
    for (size_t row = 0; row < rows; ++row)
        EXPECT_EQ(handler.routings[row].made(), nullptr) << row;
    const auto unmadeBytes = handler.getRoutingMemoryBytes();

    // Removing a connection that was never there makes nothing.
    rig.graph.removeConnection(3, 0, 7, attackBase + 2, false);
    EXPECT_EQ(handler.routings[0].made(), nullptr);

    // A connection (from macro 3) makes its row's routings, connected, and the row modulated.
    rig.set(0, 2, 0.5f);
    rig.connect(2);
    ASSERT_NE(handler.routings[0].made(), nullptr);
    EXPECT_TRUE(handler.isRowModulated(0));
    // Routings are made a whole row at a time: number 1 exists beside number 2, but unconnected.
    EXPECT_TRUE(handler.routings[0].made()[2].modInSource.isConnected());
    EXPECT_FALSE(handler.routings[0].made()[1].modInSource.isConnected());
    EXPECT_NEAR(rig.block(2, 1.0f), 0.5f, 1e-5f);
    EXPECT_GT(handler.getRoutingMemoryBytes(), unmadeBytes);

    // Settings written at their defaults (as a preset writes them) make nothing.
    auto& decay = rig.services.parameterOf(7, 1);
    // Taking the count also clears it, so the 0 below speaks for the five writes alone.
    handler.takeDamagedSettingCount();
    for (int kind = 0; kind < 5; ++kind)
        rig.target().nodeState.setProperty(decay.getModulationPropertyId(kind, 9),
                                           kind == 1 || kind == 2 ? juce::var(false) : juce::var(0.0f),
                                           nullptr);
    EXPECT_EQ(handler.routings[1].made(), nullptr);
    EXPECT_EQ(handler.takeDamagedSettingCount(), 0);

    // A setting written into the tree makes its row's routings with it.
    rig.target().nodeState.setProperty(decay.getModulationPropertyId(0, 9), 0.25f, nullptr);
    ASSERT_NE(handler.routings[1].made(), nullptr);
    EXPECT_FLOAT_EQ(handler.routings[1].made()[9].amount.load(), 0.25f);
    // A setting alone does not make the row modulated; that takes a connection.
    EXPECT_FALSE(handler.isRowModulated(1));

    // Registered again, the row's routings go; the next prepare finds the
    // setting still in the tree and makes them with it.
    QXVModulationIdCache cache;
    handler.registerParameter(1, &decay, cache);
    EXPECT_EQ(handler.routings[1].made(), nullptr);
    handler.prepare();
    ASSERT_NE(handler.routings[1].made(), nullptr);
    EXPECT_FLOAT_EQ(handler.routings[1].made()[9].amount.load(), 0.25f);
    EXPECT_EQ(handler.routings[1].made()[9].modInChannel, decay.getModInputChannel() + 9);
    for (size_t row = 2; row < rows; ++row)
        EXPECT_EQ(handler.routings[row].made(), nullptr) << row;

    // A damaged setting is read (and counted) whether or not the routings were made.
    auto& third = rig.services.parameterOf(7, 2);
    handler.takeDamagedSettingCount();
    rig.target().nodeState.setProperty(third.getModulationPropertyId(0, 4), "loud", nullptr);
    // The text reads as 0 like a default, but unlike one it makes the row's routings, and it is
    // counted.
    EXPECT_EQ(handler.takeDamagedSettingCount(), 1);
    ASSERT_NE(handler.routings[2].made(), nullptr);
    EXPECT_EQ(handler.routings[2].made()[4].amount.load(), 0.0f);

    // Registered again while connected, the row's routings are made at once with the connection.
    handler.registerParameter(0, &rig.attack(), cache);
    ASSERT_NE(handler.routings[0].made(), nullptr);
    EXPECT_TRUE(handler.routings[0].made()[2].modInSource.isConnected());
}

TEST(HandlerSettings, AChildTreesPropertyOfTheSameNameChangesNothing)
{
    HandlerRig rig;
    juce::ValueTree child("Child");
    rig.target().nodeState.appendChild(child, nullptr);
    // A juce::ValueTree listener also hears changes in the children of its tree, so the handler
    // has to look at which tree changed. The child is attached first, since otherwise nothing
    // would be heard.
    child.setProperty(rig.attack().getModulationPropertyId(0, 0), 0.9f, nullptr);
    EXPECT_EQ(rig.handler().getRouting(0, 0)->amount.load(), 0.0f);
}

//==============================================================================
namespace
{
// Tells whether another thread could take a lock at the moment of the call.
bool isFreeForOtherThreads(const juce::CriticalSection& lock)
{
    // juce::CriticalSection lets the thread that holds it enter again, so a try on this thread
    // would succeed even with the lock held. A thread of its own gives the true answer, and join
    // makes sure that taken is written before it is read.
    bool taken = false;
    std::thread(
        [&]
        {
            taken = lock.tryEnter();
            if (taken)
                lock.exit();
        })
        .join();
    return taken;
}

// Listens in both ways a parameter can tell of a change, to its own listeners and to juce's. Both
// bases declare parameterValueChanged, with different arguments, and both kinds of notice get the
// same check of the lock.
struct RangeNoticeProbe : QXVParameter::Listener, juce::AudioProcessorParameter::Listener
{
    explicit RangeNoticeProbe(const juce::CriticalSection& l) : lock(l) {}

    void parameterValueChanged(const juce::String&) override {}
    void parameterMappingChanged(const juce::String&) override
    {
        ++mappingNotices;
        // Stays false once one notice has come with the lock held. A listener called under the
        // node's lock could deadlock if it waited for another thread that needs the lock.
        lockFreeAtEveryNotice = lockFreeAtEveryNotice && isFreeForOtherThreads(lock);
    }
    void parameterValueChanged(int, float) override
    {
        ++hostNotices;
        lockFreeAtEveryNotice = lockFreeAtEveryNotice && isFreeForOtherThreads(lock);
    }
    void parameterGestureChanged(int, bool) override {}

    const juce::CriticalSection& lock;
    int mappingNotices = 0, hostNotices = 0;
    bool lockFreeAtEveryNotice = true;
};
} // namespace

TEST(HandlerRanges, ASelectionInTheTreeSwitchesTheRangeAndTellsEveryoneAfterTheNodeLock)
{
    HandlerRig rig;
    auto& node = *testNode(rig.graph, 52);
    auto& rate = rig.services.parameterOf(52, 11); // GranularRate, three ranges
    ASSERT_EQ(rate.getRanges().size(), 3);
    RangeNoticeProbe probe(node.getCallbackLock());
    // The probe has two listener bases, so the casts say which one is meant; the second call names
    // the juce base to reach that base's listener list.
    rate.addListener(static_cast<QXVParameter::Listener*>(&probe));
    rate.juce::AudioProcessorParameter::addListener(
        static_cast<juce::AudioProcessorParameter::Listener*>(&probe));

    // The notices arrive before setProperty returns, so they can be counted right after it.
    node.nodeState.setProperty("GranularRateTessalyMapping", 2, nullptr);
    EXPECT_EQ(rate.getActiveRangeIndex(), 2);
    EXPECT_EQ(probe.mappingNotices, 1);
    EXPECT_EQ(probe.hostNotices, 1) << "the value moved with the range";
    EXPECT_TRUE(probe.lockFreeAtEveryNotice);

    node.nodeState.setProperty("OtherProperty", 1, nullptr);
    node.nodeState.setProperty("GranularRateTessalyMapping", 9, nullptr);
    EXPECT_EQ(rate.getActiveRangeIndex(), 2) << "limited to the ranges there are";
    node.nodeState.setProperty("GranularRateTessalyMapping", std::numeric_limits<double>::quiet_NaN(),
                               nullptr);
    EXPECT_EQ(rate.getActiveRangeIndex(), 0) << "no number selects range 0";
    // Too large for an int, so it has to be limited before it is converted: C++ leaves such a
    // conversion undefined.
    node.nodeState.setProperty("GranularRateTessalyMapping", 1.0e10, nullptr);
    EXPECT_EQ(rate.getActiveRangeIndex(), 2);
    // The probe is destroyed before the rig and its parameter, so it must not stay on either list.
    rate.removeListener(static_cast<QXVParameter::Listener*>(&probe));
    rate.juce::AudioProcessorParameter::removeListener(
        static_cast<juce::AudioProcessorParameter::Listener*>(&probe));
}

TEST(HandlerRanges, ASwitchWaitsForNoBlockAndTheAudioThreadTakesItWithItsValue)
{
    HandlerRig rig;
    auto& node = *testNode(rig.graph, 52);
    auto& rate = rig.services.parameterOf(52, 11); // GranularRate, three ranges
    ASSERT_EQ(rate.getRanges().size(), 3);
    // Makes the value move with the range, so the audio side has two things to take over together,
    // the range and the value.
    rate.convertValueOnMappingChange = true;
    (void)rate.getNextSmoothedValue(0);
    const int before = rate.getAudioRangeIndex();
    ASSERT_NE(before, 2);

    // A block in hand (the node's lock held elsewhere) does not hold the switch up.
    juce::WaitableEvent locked, release;
    std::thread holder(
        [&]
        {
            const juce::ScopedLock sl(node.getCallbackLock());
            locked.signal();
            // The limit of 5 seconds ends the wait even if release never comes. It has to be
            // longer than the 500 x 2 ms, about a second, that the loop below waits for the
            // writer.
            release.wait(5000);
        });
    // The writer may only start once the lock is held; it could otherwise finish first and prove
    // nothing.
    locked.wait();
    std::atomic<bool> switched{false};
    std::thread writer(
        [&]
        {
            node.nodeState.setProperty("GranularRateTessalyMapping", 2, nullptr);
            switched = true;
        });
    for (int i = 0; i < 500 && !switched; ++i)
        juce::Thread::sleep(2);
    // Read before release, as a writer that had been waiting could finish afterwards too. The
    // checks come after both joins, since a std::thread destroyed while still joinable ends the
    // program.
    const bool withoutWaiting = switched.load();
    release.signal();
    writer.join();
    holder.join();
    EXPECT_TRUE(withoutWaiting) << "the switch waited for the node's lock";
    EXPECT_EQ(rate.getActiveRangeIndex(), 2);

    // The audio side keeps its range until it reads the next value, then has
    // both: the plain value it gets is the new normalised value in the new range.
    EXPECT_EQ(rate.getAudioRangeIndex(), before);
    const float plain = rate.getNextSmoothedValue(0);
    EXPECT_EQ(rate.getAudioRangeIndex(), 2);
    EXPECT_FLOAT_EQ(plain, QXVParameter::toPlain(rate.getRanges().getReference(2), rate.getValue()));
}
