// The state bindings of the eight effect classes with settings of their own,
// transcribed from their tables: keys in order with kinds, defaults and the
// variant each writes; rebinding, notification and removal; presets from
// elsewhere read within the effects' rules; and the control-rate refresh of
// every row of each class.

#include "constants/QXVDelayKeys.h"
#include "constants/QXVEffectKeys.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/QXVParameter.h"
#include "nodes/EngineNodeRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessaly::test;

namespace
{
// Slot A's module of each class.
constexpr int chorusModule = 56, delayModule = 57, filterModule = 58, eqModule = 59, distortionModule = 60,
              phaserModule = 61, compressorModule = 63, flangerModule = 65;

enum class Kind
{
    Int,
    Bool,
    Float
};

struct Setting
{
    juce::String key;
    Kind kind;
    double value; // the default
    int row;      // the setting's name in the code
};

using Table = std::vector<Setting>;

Table delayTable()
{
    namespace K = QXVDelayKeys;
    return {{"NumberOfTaps", Kind::Int, 1, K::numberOfTaps},
            {"EffectType", Kind::Int, 0, K::effectType},
            {"EffectWidth", Kind::Float, 1.0, K::effectWidth},
            {"EffectsRouting", Kind::Int, 2, K::effectsRouting},
            {"EffectsBypassed", Kind::Bool, 1, K::effectsBypassed},
            {"AnalogFeedbackActive", Kind::Bool, 0, K::analogFeedbackActive},
            {"TapSpacingSnapActive", Kind::Bool, 0, K::tapSpacingSnapActive},
            {"DuckAmount", Kind::Float, 0.0, K::duckAmount},
            {"DuckTime", Kind::Float, 0.5, K::duckTime},
            {"MidSideMode", Kind::Bool, 0, K::midSideMode},
            {"InputSendMode", Kind::Bool, 0, K::inputSendMode},
            {"OutputLimiterMode", Kind::Int, 0, K::outputLimiterMode}};
}

Table chorusTable()
{
    namespace K = QXVChorusKeys;
    return {{"VoiceCountOption", Kind::Int, 1, K::voiceCountOption},
            {"SmoothModeActive", Kind::Bool, 1, K::smoothModeActive},
            {"FilterBypass", Kind::Bool, 1, K::filterBypass},
            {"CrossoverModeActive", Kind::Bool, 1, K::crossoverModeActive},
            {"ModBypass", Kind::Bool, 0, K::modBypass},
            {"InputSendMode", Kind::Bool, 0, K::inputSendMode},
            {"OutputLimiterMode", Kind::Int, 0, K::outputLimiterMode}};
}

Table compressorTable()
{
    namespace K = QXVCompressorKeys;
    Table t{{"NumberOfCrossovers", Kind::Int, 2, K::numberOfCrossovers},
            {"OutputLimiterMode", Kind::Int, 0, K::outputLimiterMode},
            {"InputSendMode", Kind::Bool, 0, K::inputSendMode},
            {"MidSideActive", Kind::Bool, 0, K::midSideActive},
            {"AdaptiveTimeAmount", Kind::Float, 0.5, K::adaptiveTimeAmount}};
    const double crossovers[] = {100, 2500, 5000, 10000, 20000};
    for (int k = 0; k < 5; ++k)
        t.push_back({"CrossoverFreq_" + juce::String(k), Kind::Float, crossovers[k], K::crossoverFreq + k});
    const std::tuple<const char*, Kind, double, int> families[] = {
        {"OutputGain_", Kind::Float, 3.0, K::outputGain},
        {"TopThreshold_", Kind::Float, -18.0, K::topThreshold},
        {"BottomThreshold_", Kind::Float, -40.0, K::bottomThreshold},
        {"TopRatio_", Kind::Float, 4.0, K::topRatio},
        {"BottomRatio_", Kind::Float, 4.0, K::bottomRatio},
        {"BandBypass_", Kind::Bool, 0, K::bandBypass},
        {"BandSolo_", Kind::Bool, 0, K::bandSolo}};
    for (const auto& [stem, kind, value, first] : families)
        for (int k = 0; k < 6; ++k)
            t.push_back({juce::String(stem) + juce::String(k), kind, value, first + k});
    return t;
}

Table filterTable()
{
    namespace K = QXVFilterKeys;
    return {{"FilterMode", Kind::Int, 18, K::filterMode},
            {"FollowAttack", Kind::Float, 0.005, K::followAttack},
            {"FollowRelease", Kind::Float, 0.25, K::followRelease},
            {"LowBandBypass", Kind::Bool, 1, K::lowBandBypass},
            {"MonoLowBandActive", Kind::Bool, 0, K::monoLowBandActive},
            {"InputSendMode", Kind::Bool, 0, K::inputSendMode},
            {"OutputLimiterMode", Kind::Int, 0, K::outputLimiterMode}};
}

Table eqTable()
{
    namespace K = QXVEQKeys;
    return {{"ParallelMode", Kind::Bool, 0, K::parallelMode},
            {"SoloFilterDifference", Kind::Bool, 0, K::soloFilterDifference},
            {"AdaptiveQMode", Kind::Bool, 1, K::adaptiveQMode},
            {"InputSendMode", Kind::Bool, 0, K::inputSendMode},
            {"LimitingOption", Kind::Int, 0, K::limitingOption}};
}

Table distortionTable()
{
    namespace K = QXVDistortionKeys;
    return {{"PositiveDistType", Kind::Int, 0, K::positiveDistType},
            {"NegativeDistType", Kind::Int, 0, K::negativeDistType},
            {"LinkDistShapes", Kind::Bool, 0, K::linkDistShapes},
            {"NumberOfStages", Kind::Int, 0, K::numberOfStages},
            {"SmoothBlendModeActive", Kind::Bool, 0, K::smoothBlendModeActive},
            {"AutoGainCompActive", Kind::Bool, 1, K::autoGainCompActive},
            {"FiltersBypass", Kind::Bool, 1, K::filtersBypass},
            {"InputSendMode", Kind::Bool, 0, K::inputSendMode},
            {"OutputLimiterMode", Kind::Int, 0, K::outputLimiterMode},
            {"MultiBandActive", Kind::Bool, 0, K::multiBandActive},
            {"RefilterActive", Kind::Bool, 0, K::refilterActive},
            {"BandSoloActive", Kind::Bool, 0, K::bandSoloActive},
            {"MultibandCrossover1", Kind::Float, 160.0, K::multibandCrossover1},
            {"MultibandCrossover2", Kind::Float, 2500.0, K::multibandCrossover2},
            {"MultibandGain1", Kind::Float, 0.0, K::multibandGain1},
            {"MultibandGain2", Kind::Float, 0.0, K::multibandGain2},
            {"MultibandGain3", Kind::Float, 0.0, K::multibandGain3}};
}

Table flangerTable()
{
    namespace K = QXVFlangerKeys;
    return {{"FlangerMode", Kind::Int, 0, K::flangerMode},
            {"ScaleModeBypassed", Kind::Bool, 1, K::scaleModeBypassed},
            {"ScaleType", Kind::Int, 0, K::scaleType},
            {"VoicingMode", Kind::Int, 1, K::voicingMode},
            {"ModBypass", Kind::Bool, 0, K::modBypass},
            {"StereoRandomizeActive", Kind::Bool, 0, K::stereoRandomizeActive},
            {"InputSendMode", Kind::Bool, 0, K::inputSendMode},
            {"OutputLimiterMode", Kind::Int, 0, K::outputLimiterMode}};
}

Table phaserTable()
{
    namespace K = QXVPhaserKeys;
    return {{"StereoRandomizeActive", Kind::Bool, 0, K::stereoRandomizeActive},
            {"NumberOfNotches", Kind::Int, 6, K::numberOfNotches},
            {"PhaserMode", Kind::Int, 0, K::phaserMode},
            {"CrossFeedbackActive", Kind::Bool, 0, K::crossFeedbackActive},
            {"ModBypass", Kind::Bool, 0, K::modBypass},
            {"InputSendMode", Kind::Bool, 0, K::inputSendMode},
            {"OutputLimiterMode", Kind::Int, 0, K::outputLimiterMode}};
}

struct ClassTables
{
    int module;
    const char* className;
    int rows;
    Table settings;
};

std::vector<ClassTables> allClasses()
{
    return {{delayModule, "QXVNimbrelDelayNode", 14, delayTable()},
            {chorusModule, "QXVTarvoChorusNode", 11, chorusTable()},
            {compressorModule, "QXVQuillaneCompressorNode", 13, compressorTable()},
            {filterModule, "QXVDorrelFilterNode", 11, filterTable()},
            {eqModule, "QXVVelkorEQNode", 8, eqTable()},
            {distortionModule, "QXVMultiJorvinDistortionNode", 12, distortionTable()},
            {flangerModule, "QXVSarnetFlangerNode", 17, flangerTable()},
            {phaserModule, "QXVPardunePhaserNode", 14, phaserTable()}};
}

using Engine = EngineNodeRig;

// What the node's audio code reads for a key, as a number.
double cachedNumber(const QXVEngineNode& node, const juce::String& key)
{
    const auto value = cachedStateValue(node, key);
    return value.isVoid() ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(value);
}

struct PropertyCounter : juce::ValueTree::Listener
{
    explicit PropertyCounter(juce::Identifier watched) : key(std::move(watched)) {}
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        changes += property == key ? 1 : 0;
    }
    juce::Identifier key;
    int changes = 0;
};
} // namespace

TEST(EffectBinding, EachClassBindsItsTableInOrderWithItsDefaultsAndVariants)
{
    Engine e;
    for (const auto& c : allClasses())
    {
        SCOPED_TRACE(c.className);
        auto& node = e.node(c.module);
        const auto& set = node.getCachedState();
        ASSERT_EQ(set.size(), static_cast<int>(c.settings.size()));
        EXPECT_EQ(node.parameterHandler->getNumRows(), c.rows);
        for (size_t i = 0; i < c.settings.size(); ++i)
        {
            const auto& s = c.settings[i];
            SCOPED_TRACE(s.key);
            EXPECT_EQ(s.row, static_cast<int>(i)) << "the setting's name in the code names its row";
            EXPECT_EQ(set.getKeys()[i].id.toString(), s.key);
            const auto& stored = node.nodeState.getProperty(juce::Identifier(s.key));
            switch (s.kind)
            {
            case Kind::Int:
                // The delay's routing is the one int written as a double.
                if (s.key == "EffectsRouting")
                    EXPECT_TRUE(stored.isDouble());
                else
                    EXPECT_TRUE(stored.isInt());
                EXPECT_NE(set.intValue(static_cast<int>(i)), nullptr);
                break;
            case Kind::Bool:
                EXPECT_TRUE(stored.isBool());
                EXPECT_NE(set.boolValue(static_cast<int>(i)), nullptr);
                break;
            case Kind::Float:
                EXPECT_TRUE(stored.isDouble());
                EXPECT_NE(set.floatValue(static_cast<int>(i)), nullptr);
                break;
            }
            EXPECT_EQ(static_cast<double>(stored), s.value);
            EXPECT_EQ(cachedNumber(node, s.key),
                      s.kind == Kind::Float ? static_cast<float>(s.value) : s.value);
        }
    }

    auto& delay = e.node(delayModule);
    EXPECT_EQ(delay.getCachedState().getInt(QXVDelayKeys::effectsRouting), 2);
    auto& filter = e.node(filterModule);
    EXPECT_EQ(static_cast<double>(filter.nodeState.getProperty("FollowAttack")), 0.005);
    EXPECT_EQ(filter.getCachedState().getFloat(QXVFilterKeys::followAttack), 0.005f);
}

TEST(EffectBinding, BindingAgainResetsWithoutASecondHoldOnTheTree)
{
    Engine e;
    for (const auto& c : allClasses())
    {
        SCOPED_TRACE(c.className);
        auto& node = e.node(c.module);
        const int references = node.nodeState.getReferenceCount();
        node.nodeState.setProperty(juce::Identifier(c.settings[0].key), 1, nullptr);
        node.bindCachedState();
        node.bindCachedState();
        EXPECT_EQ(node.nodeState.getReferenceCount(), references) << "one hold per cached value";
        EXPECT_EQ(cachedNumber(node, c.settings[0].key), c.settings[0].value);
    }

    auto& delay = e.node(delayModule);
    delay.nodeState.setProperty("DuckTime", 0.8, nullptr);
    EXPECT_EQ(delay.getCachedState().getFloat(QXVDelayKeys::duckTime), 0.8f);
    delay.nodeState.removeProperty("DuckTime", nullptr);
    EXPECT_EQ(delay.getCachedState().getFloat(QXVDelayKeys::duckTime), 0.5f);
}

// A property holding its default in the written variant stays silent; text
// that reads as the same number is replaced by the default and announced.
TEST(EffectBinding, BindingNotifiesOnlyWhatItChanges)
{
    Engine e;
    auto& delay = e.node(delayModule);
    juce::ValueTree parent("Parent");
    parent.appendChild(delay.nodeState, nullptr);
    PropertyCounter routing("EffectsRouting"), taps("NumberOfTaps");
    parent.addListener(&routing);
    delay.nodeState.addListener(&taps);

    delay.bindCachedState();
    EXPECT_EQ(routing.changes, 0);
    EXPECT_EQ(taps.changes, 0);

    delay.nodeState.setProperty("EffectsRouting", "2", nullptr);
    routing.changes = 0;
    delay.bindCachedState();
    EXPECT_EQ(routing.changes, 1) << "the parent hears it too";
    const auto& stored = delay.nodeState.getProperty("EffectsRouting");
    EXPECT_TRUE(stored.isDouble());
    EXPECT_EQ(static_cast<double>(stored), 2.0);

    delay.nodeState.setProperty("NumberOfTaps", 4, nullptr);
    EXPECT_EQ(delay.getCachedState().getInt(QXVDelayKeys::numberOfTaps), 4);
    taps.changes = 0;
    delay.bindCachedState();
    EXPECT_EQ(taps.changes, 1);
    EXPECT_EQ(delay.getCachedState().getInt(QXVDelayKeys::numberOfTaps), 1);
    parent.removeListener(&routing);
    delay.nodeState.removeListener(&taps);
    parent.removeChild(delay.nodeState, nullptr);
}

// Values from presets and states made elsewhere read within the effects' own
// rules: clamped counts and choices, a negative notch count as all 24, and a
// float that is no number as its default.
TEST(EffectBinding, OutsideValuesReadWithinTheEffectsRules)
{
    Engine e;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::tuple<int, const char*, juce::var, double> cases[] = {
        {compressorModule, "NumberOfCrossovers", 99, 5},
        {compressorModule, "NumberOfCrossovers", -3, 0},
        {compressorModule, "NumberOfCrossovers", "abc", 2},
        {delayModule, "EffectsRouting", 5, 2},
        {delayModule, "EffectsRouting", -1.5, 0},
        {delayModule, "EffectType", 9, 5},
        {delayModule, "NumberOfTaps", 40, 7},
        {delayModule, "NumberOfTaps", -2, 0},
        {delayModule, "DuckAmount", 3.0, 1.0},
        {chorusModule, "VoiceCountOption", 7, 5},
        {chorusModule, "VoiceCountOption", -1, 0},
        {phaserModule, "NumberOfNotches", -4, 24},
        {phaserModule, "NumberOfNotches", 0, 0},
        {phaserModule, "NumberOfNotches", 30, 24},
        {phaserModule, "PhaserMode", -2, 0},
        {phaserModule, "PhaserMode", 9, 6},
        {filterModule, "FilterMode", 200, 58},
        {filterModule, "FilterMode", -5, 0},
        {distortionModule, "PositiveDistType", 31, 29},
        {distortionModule, "NegativeDistType", -1, 0},
        {distortionModule, "NumberOfStages", 3, 1},
        {delayModule, "EffectWidth", nan, 1.0},
        {compressorModule, "AdaptiveTimeAmount", inf, 0.5},
        {compressorModule, "TopThreshold_3", nan, -18.0},
        {filterModule, "FollowRelease", -inf, 0.25},
        {distortionModule, "MultibandCrossover2", nan, 2500.0},
        {chorusModule, "OutputLimiterMode", nan, 0},
        {chorusModule, "OutputLimiterMode", 1.0e300, std::numeric_limits<int>::max()},
        {flangerModule, "VoicingMode", 4.7, 4},
    };
    for (const auto& [module, key, stored, expected] : cases)
    {
        auto& node = e.node(module);
        node.nodeState.setProperty(juce::Identifier(key), stored, nullptr);
        EXPECT_EQ(cachedNumber(node, key), expected) << key << " " << stored.toString();
        node.bindCachedState();
    }
}

// The control-rate refresh writes every row of each class once from its
// parameter and nothing past the last row.
TEST(EffectBinding, TheRefreshWritesEachRowOfTheClass)
{
    Engine e;
    for (const auto& c : allClasses())
    {
        SCOPED_TRACE(c.className);
        auto& node = e.node(c.module);
        auto& handler = *node.parameterHandler;
        ASSERT_EQ(handler.getNumRows(), c.rows);
        for (int r = 0; r < c.rows; ++r)
        {
            auto* p = handler.parameters[static_cast<size_t>(r)];
            ASSERT_NE(p, nullptr);
            p->setValue(0.05f + 0.9f * static_cast<float>(r) / static_cast<float>(c.rows));
            p->jumpSmootherToValue();
        }
        node.refreshParameterValues();
        for (int r = 0; r < c.rows; ++r)
        {
            const auto* p = handler.parameters[static_cast<size_t>(r)];
            const auto& range = p->getActiveRange().range;
            const double expected = range.snapToLegalValue(range.convertFrom0to1(p->getValue()));
            EXPECT_NEAR(node.getParameterValueArrayEntry(r), expected, 1.0e-4 * (range.end - range.start))
                << r;
        }
        EXPECT_EQ(node.getParameterValueArrayEntry(c.rows), 0.0f);
    }
}
