// The state bindings of the eight effect classes with settings of their own,
// transcribed from their tables: keys in order with kinds, defaults and the
// variant each writes; rebinding, notification and removal; presets from
// elsewhere read within the effects' rules; and the control-rate refresh of
// every row of each class.

#include "constants/QXVDelayKeys.h"
#include "constants/QXVEffectKeys.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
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

// Decides two checks per setting: which variant the tree must hold and which typed accessor of the
// cached set must answer with a pointer. Int expects an int variant except for EffectsRouting,
// Bool a bool, and Float a double.
enum class Kind
{
    Int,
    Bool,
    Float
};

// One expected row of a class's binding. The default is kept as a double for every kind, so a bool
// is written as 0 or 1 and a float setting is narrowed to single precision before it is compared.
struct Setting
{
    juce::String key;
    Kind kind;
    double value; // the default
    int row;      // the setting's name in the code
};

using Table = std::vector<Setting>;

// The order of the entries is part of the expectation: entry i must be key i of the cached set,
// and its K constant must equal i. A setting inserted in the middle therefore shifts every later
// row, and the table and the constants have to move together.
Table delayTable()
{
    namespace K = QXVDelayKeys;
    // EffectsRouting is Int here because it is read through the int accessor, although its tree
    // value is a double. The binding test makes an exception for it by key name.
    return {{"NumberOfTaps", Kind::Int, 1, K::NumberOfTaps},
            {"EffectType", Kind::Int, 0, K::EffectType},
            {"EffectWidth", Kind::Float, 1.0, K::EffectWidth},
            {"EffectsRouting", Kind::Int, 2, K::EffectsRouting},
            {"EffectsBypassed", Kind::Bool, 1, K::EffectsBypassed},
            {"AnalogFeedbackActive", Kind::Bool, 0, K::AnalogFeedbackActive},
            {"TapSpacingSnapActive", Kind::Bool, 0, K::TapSpacingSnapActive},
            {"DuckAmount", Kind::Float, 0.0, K::DuckAmount},
            {"DuckTime", Kind::Float, 0.5, K::DuckTime},
            {"MidSideMode", Kind::Bool, 0, K::MidSideMode},
            {"InputSendMode", Kind::Bool, 0, K::InputSendMode},
            {"OutputLimiterMode", Kind::Int, 0, K::OutputLimiterMode}};
}

// Some keys recur in several classes at different rows: InputSendMode is row 5 here, row 10 in the
// delay and row 2 in the compressor. The local alias K keeps each table on its own class's
// constants.
Table chorusTable()
{
    namespace K = QXVChorusKeys;
    return {{"VoiceCountOption", Kind::Int, 1, K::VoiceCountOption},
            {"SmoothModeActive", Kind::Bool, 1, K::SmoothModeActive},
            {"FilterBypass", Kind::Bool, 1, K::FilterBypass},
            {"CrossoverModeActive", Kind::Bool, 1, K::CrossoverModeActive},
            {"ModBypass", Kind::Bool, 0, K::ModBypass},
            {"InputSendMode", Kind::Bool, 0, K::InputSendMode},
            {"OutputLimiterMode", Kind::Int, 0, K::OutputLimiterMode}};
}

// Builds 52 rows: 5 single settings at 0 to 4, 5 crossover frequencies at 5 to 9, then 7 families
// of 6 values at 10 to 51.
Table compressorTable()
{
    namespace K = QXVCompressorKeys;
    Table t{{"NumberOfCrossovers", Kind::Int, 2, K::NumberOfCrossovers},
            {"OutputLimiterMode", Kind::Int, 0, K::OutputLimiterMode},
            {"InputSendMode", Kind::Bool, 0, K::InputSendMode},
            {"MidSideActive", Kind::Bool, 0, K::MidSideActive},
            {"AdaptiveTimeAmount", Kind::Float, 0.5, K::AdaptiveTimeAmount}};
    // Five crossover frequencies go with six values in each family below, which is why the two
    // loops have different limits.
    const double crossovers[] = {100, 2500, 5000, 10000, 20000};
    for (int k = 0; k < 5; ++k)
        t.push_back({"CrossoverFreq_" + juce::String(k), Kind::Float, crossovers[k], K::CrossoverFreq_0 + k});
    // Each family gives its key stem, kind, shared default and the constant of its first member.
    // The other five members are reached by adding the index, so the constants of a family must be
    // consecutive.
    const std::tuple<const char*, Kind, double, int> families[] = {
        {"OutputGain_", Kind::Float, 3.0, K::OutputGain_0},
        {"TopThreshold_", Kind::Float, -18.0, K::TopThreshold_0},
        {"BottomThreshold_", Kind::Float, -40.0, K::BottomThreshold_0},
        {"TopRatio_", Kind::Float, 4.0, K::TopRatio_0},
        {"BottomRatio_", Kind::Float, 4.0, K::BottomRatio_0},
        {"BandBypass_", Kind::Bool, 0, K::BandBypass_0},
        {"BandSolo_", Kind::Bool, 0, K::BandSolo_0}};
    // The family is the outer loop, so all six values of one stem come before the next stem.
    // TopThreshold_3, for example, lands at 10 + 6 + 3 = 19, and its constant must be 19 as well.
    for (const auto& [stem, kind, value, first] : families)
        for (int k = 0; k < 6; ++k)
            t.push_back({juce::String(stem) + juce::String(k), kind, value, first + k});
    return t;
}

// FollowAttack is the default here that single precision cannot hold exactly. It makes the
// difference between the written 0.005 and the widened float visible; 0.25 passes through a float
// unchanged.
Table filterTable()
{
    namespace K = QXVFilterKeys;
    return {{"FilterMode", Kind::Int, 18, K::FilterMode},
            {"FollowAttack", Kind::Float, 0.005, K::FollowAttack},
            {"FollowRelease", Kind::Float, 0.25, K::FollowRelease},
            {"LowBandBypass", Kind::Bool, 1, K::LowBandBypass},
            {"MonoLowBandActive", Kind::Bool, 0, K::MonoLowBandActive},
            {"InputSendMode", Kind::Bool, 0, K::InputSendMode},
            {"OutputLimiterMode", Kind::Int, 0, K::OutputLimiterMode}};
}

// This class has LimitingOption where the other seven tables have OutputLimiterMode, so code that
// looks the setting up by key needs the right name for the class.
Table eqTable()
{
    namespace K = QXVEQKeys;
    return {{"ParallelMode", Kind::Bool, 0, K::ParallelMode},
            {"SoloFilterDifference", Kind::Bool, 0, K::SoloFilterDifference},
            {"AdaptiveQMode", Kind::Bool, 1, K::AdaptiveQMode},
            {"InputSendMode", Kind::Bool, 0, K::InputSendMode},
            {"LimitingOption", Kind::Int, 0, K::LimitingOption}};
}

// Has 17 settings against 12 parameter rows. The two counts are independent: settings live in the
// node state and parameters in the handler, and the tests check each against its own number.
Table distortionTable()
{
    namespace K = QXVDistortionKeys;
    return {{"PositiveDistType", Kind::Int, 0, K::PositiveDistType},
            {"NegativeDistType", Kind::Int, 0, K::NegativeDistType},
            {"LinkDistShapes", Kind::Bool, 0, K::LinkDistShapes},
            {"NumberOfStages", Kind::Int, 0, K::NumberOfStages},
            {"SmoothBlendModeActive", Kind::Bool, 0, K::SmoothBlendModeActive},
            {"AutoGainCompActive", Kind::Bool, 1, K::AutoGainCompActive},
            {"FiltersBypass", Kind::Bool, 1, K::FiltersBypass},
            {"InputSendMode", Kind::Bool, 0, K::InputSendMode},
            {"OutputLimiterMode", Kind::Int, 0, K::OutputLimiterMode},
            {"MultiBandActive", Kind::Bool, 0, K::MultiBandActive},
            {"RefilterActive", Kind::Bool, 0, K::RefilterActive},
            {"BandSoloActive", Kind::Bool, 0, K::BandSoloActive},
            {"MultibandCrossover1", Kind::Float, 160.0, K::MultibandCrossover1},
            {"MultibandCrossover2", Kind::Float, 2500.0, K::MultibandCrossover2},
            {"MultibandGain1", Kind::Float, 0.0, K::MultibandGain1},
            {"MultibandGain2", Kind::Float, 0.0, K::MultibandGain2},
            {"MultibandGain3", Kind::Float, 0.0, K::MultibandGain3}};
}

// StereoRandomizeActive is row 5 here and row 0 in the phaser, so a constant taken from the other
// class would read a different setting.
Table flangerTable()
{
    namespace K = QXVFlangerKeys;
    return {{"FlangerMode", Kind::Int, 0, K::FlangerMode},
            {"ScaleModeBypassed", Kind::Bool, 1, K::ScaleModeBypassed},
            {"ScaleType", Kind::Int, 0, K::ScaleType},
            {"VoicingMode", Kind::Int, 1, K::VoicingMode},
            {"ModBypass", Kind::Bool, 0, K::ModBypass},
            {"StereoRandomizeActive", Kind::Bool, 0, K::StereoRandomizeActive},
            {"InputSendMode", Kind::Bool, 0, K::InputSendMode},
            {"OutputLimiterMode", Kind::Int, 0, K::OutputLimiterMode}};
}

Table phaserTable()
{
    namespace K = QXVPhaserKeys;
    return {{"StereoRandomizeActive", Kind::Bool, 0, K::StereoRandomizeActive},
            {"NumberOfNotches", Kind::Int, 6, K::NumberOfNotches},
            {"PhaserMode", Kind::Int, 0, K::PhaserMode},
            {"CrossFeedbackActive", Kind::Bool, 0, K::CrossFeedbackActive},
            {"ModBypass", Kind::Bool, 0, K::ModBypass},
            {"InputSendMode", Kind::Bool, 0, K::InputSendMode},
            {"OutputLimiterMode", Kind::Int, 0, K::OutputLimiterMode}};
}

// Ties a module number to what its node must bind. The field rows counts the handler's parameters,
// not the settings; the filter, for instance, has 11 rows and 7 settings. The class name only
// labels failures.
struct ClassTables
{
    int module;
    const char* className;
    int rows;
    Table settings;
};

// The tables are built anew at each call and returned by value, so a test may loop over the
// temporary vector: the range-for keeps it alive until the loop ends.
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
    // A void value becomes NaN, which compares unequal to every number including itself. A key
    // that has no cached value thus fails any EXPECT_EQ instead of passing as 0.
    const auto value = cachedStateValue(node, key);
    return value.isVoid() ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(value);
}

// Counts changes of one key. On a parent tree it also hears the children, and since the tree
// argument is ignored, the same key changed anywhere below the parent counts.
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
        // An assertion rather than an expectation, because the loop below indexes the keys by the
        // table's size.
        ASSERT_EQ(set.size(), static_cast<int>(c.settings.size()));
        EXPECT_EQ(node.parameterHandler->getNumRows(), c.rows);
        for (size_t i = 0; i < c.settings.size(); ++i)
        {
            const auto& s = c.settings[i];
            SCOPED_TRACE(s.key);
            EXPECT_EQ(s.row, static_cast<int>(i)) << "the setting's name in the code names its row";
            EXPECT_EQ(set.getKeys()[i].id.toString(), s.key);
            // The reference points into the tree, so nothing in this loop may write or remove the
            // property while it is in use. A missing key yields a void value, which fails each of
            // the variant checks.
            const auto& stored = node.nodeState.getProperty(juce::Identifier(s.key));
            // The variant is checked apart from the number, since an int 2 and a double 2.0
            // convert to the same value and the comparison further down would not tell them apart.
            switch (s.kind)
            {
            case Kind::Int:
                // The delay's routing is the one int written as a double.
                if (s.key == "EffectsRouting")
                {
                    EXPECT_TRUE(stored.isDouble());
                }
                else
                    EXPECT_TRUE(stored.isInt());
                // The pointer shows that the row was bound as an int, which the tree's variant
                // alone does not prove.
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
            // A float setting's tree default is its single-precision value
            // widened (0.005 is written as 0.004999999888241291).
            const double written =
                s.kind == Kind::Float ? static_cast<double>(static_cast<float>(s.value)) : s.value;
            // Exact equality is intended: both sides come from the same float widened to double,
            // so no rounding is left between them.
            EXPECT_EQ(static_cast<double>(stored), written);
            EXPECT_EQ(cachedNumber(node, s.key),
                      s.kind == Kind::Float ? static_cast<float>(s.value) : s.value);
        }
    }

    auto& delay = e.node(delayModule);
    // The tree holds the double 2.0 for this key, yet the cache hands it out as the int 2.
    EXPECT_EQ(delay.getCachedState().getInt(QXVDelayKeys::EffectsRouting), 2);
    auto& filter = e.node(filterModule);
    EXPECT_EQ(static_cast<double>(filter.nodeState.getProperty("FollowAttack")), 0.004999999888241291);
    EXPECT_EQ(filter.getCachedState().getFloat(QXVFilterKeys::FollowAttack), 0.005f);
}

TEST(EffectBinding, BindingAgainResetsWithoutASecondHoldOnTheTree)
{
    Engine e;
    for (const auto& c : allClasses())
    {
        SCOPED_TRACE(c.className);
        auto& node = e.node(c.module);
        // Taken while the node is already bound, so the count includes the holds of its cached
        // values. A rebind that added holds instead of replacing them would raise it.
        const int references = node.nodeState.getReferenceCount();
        // Moves the first setting so that the rebind has something to undo: FilterMode goes from
        // 18 to 1 and must come back as 18.
        node.nodeState.setProperty(juce::Identifier(c.settings[0].key), 1, nullptr);
        node.bindCachedState();
        // The second call checks that repeated binding does not pile up holds either.
        node.bindCachedState();
        EXPECT_EQ(node.nodeState.getReferenceCount(), references) << "one hold per cached value";
        EXPECT_EQ(cachedNumber(node, c.settings[0].key), c.settings[0].value);
    }

    auto& delay = e.node(delayModule);
    // No rebind between these steps: the cached value follows the tree by itself, to 0.8 on the
    // write and back to its default 0.5 once the property is gone.
    delay.nodeState.setProperty("DuckTime", 0.8, nullptr);
    EXPECT_EQ(delay.getCachedState().getFloat(QXVDelayKeys::DuckTime), 0.8f);
    delay.nodeState.removeProperty("DuckTime", nullptr);
    EXPECT_EQ(delay.getCachedState().getFloat(QXVDelayKeys::DuckTime), 0.5f);
}

// A property holding its default in the written variant stays silent; text
// that reads as the same number is replaced by the default and announced.
TEST(EffectBinding, BindingNotifiesOnlyWhatItChanges)
{
    Engine e;
    auto& delay = e.node(delayModule);
    juce::ValueTree parent("Parent");
    // One counter listens on this parent and one on the node's own tree, so both routes of a
    // notification are covered.
    parent.appendChild(delay.nodeState, nullptr);
    PropertyCounter routing("EffectsRouting"), taps("NumberOfTaps");
    parent.addListener(&routing);
    delay.nodeState.addListener(&taps);

    delay.bindCachedState();
    EXPECT_EQ(routing.changes, 0);
    EXPECT_EQ(taps.changes, 0);

    delay.nodeState.setProperty("EffectsRouting", "2", nullptr);
    // The write of the text above was itself counted, so the counter starts again to measure the
    // rebind alone.
    routing.changes = 0;
    delay.bindCachedState();
    // Exactly one change means the default is written over the text in a single step. Removing the
    // property and then setting it would announce two.
    EXPECT_EQ(routing.changes, 1) << "the parent hears it too";
    const auto& stored = delay.nodeState.getProperty("EffectsRouting");
    EXPECT_TRUE(stored.isDouble());
    EXPECT_EQ(static_cast<double>(stored), 2.0);

    delay.nodeState.setProperty("NumberOfTaps", 4, nullptr);
    EXPECT_EQ(delay.getCachedState().getInt(QXVDelayKeys::NumberOfTaps), 4);
    taps.changes = 0;
    delay.bindCachedState();
    EXPECT_EQ(taps.changes, 1);
    EXPECT_EQ(delay.getCachedState().getInt(QXVDelayKeys::NumberOfTaps), 1);
    // The counters are locals declared after the engine, so they are destroyed before the node's
    // tree. They must be taken off first, or the tree would keep pointers to dead listeners.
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
    // Each case gives a module, a key, the value put into the tree and the number the cache must
    // return. The text "abc" must give the default 2 and not 0, 4.7 loses its fraction, and
    // 1.0e300 stops at the largest int because this setting has no upper limit of its own. The
    // expected floats are exact in single precision, so they can be compared with EXPECT_EQ.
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
        // Restores the defaults, so the next case on the same node does not start from this one's
        // value.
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
            // Gives each row its own normalised value inside 0..1, so a value written to the wrong
            // row shows up. With 11 rows, row 0 gets 0.05 and row 10 about 0.87.
            p->setValue(0.05f + 0.9f * static_cast<float>(r) / static_cast<float>(c.rows));
            // Without the jump the smoother could still be on its way to the new value, and the
            // refresh would be compared with a target not yet reached.
            p->jumpSmootherToValue();
        }
        node.refreshParameterValues();
        for (int r = 0; r < c.rows; ++r)
        {
            const auto* p = handler.parameters[static_cast<size_t>(r)];
            const auto& range = p->getActiveRange().range;
            // The expectation is rebuilt from the parameter's active range, including its skew and
            // step, because the array holds plain values and not normalised ones.
            const double expected = range.snapToLegalValue(range.convertFrom0to1(p->getValue()));
            // The tolerance scales with the width of the range: a range 20000 wide allows 2, one
            // of width 1 allows 0.0001.
            EXPECT_NEAR(node.getParameterValueArrayEntry(r), expected, 1.0e-4 * (range.end - range.start))
                << r;
        }
        // Reads the entry just past the class's last row, which must still be 0; a refresh that
        // ran one row too far would show here.
        EXPECT_EQ(node.getParameterValueArrayEntry(c.rows), 0.0f);
    }
}
