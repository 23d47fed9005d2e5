// The shifter in slot A of the running engine, its shift frequency-modulated
// at 100 % by its own output or by the plug-in input (the side-chain), the
// feedback at its strongest short of saturation, for ten seconds of a held
// chord, with and without noise at the plug-in input: what comes out stays
// finite and below +24 dBFS.

#include "engine/EffectSlotRig.h"

#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVGraddoShifterNode.h"
#include "support/AudioMeasure.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;
using tessaly::test::engine::EffectSlotRig;
using Row = QXVGraddoShifterNode::Row;

namespace
{
constexpr int shifterPosition = 9;

void setRow(QXVEngineNode& node, int row, float plain)
{
    auto* parameter = node.parameterHandler->parameters[static_cast<size_t>(row)];
    parameter->setValueNotifyingHost(QXVParameter::toNormalised(parameter->getActiveRange(), plain));
}
} // namespace

TEST(ShifterModulationRender, OutputAndSideChainModulationStayBounded)
{
    const struct
    {
        const char* name;
        int source; // "FMSource": 5 the output, 6 the side-chain ("Extern")
        int shiftMode;
        bool noiseIn;
    } cases[] = {
        {"Output, shift, chord", 5, 0, false},         {"Output, shift, chord and noise", 5, 0, true},
        {"Output, amplitude, chord", 5, 2, false},     {"Extern, shift, chord and noise", 6, 0, true},
        {"Extern, ring, chord and noise", 6, 1, true}, {"Extern, amplitude, chord and noise", 6, 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EffectSlotRig rig(shifterPosition);
        ASSERT_NE(dynamic_cast<QXVGraddoShifterNode*>(rig.effect), nullptr);
        auto& node = *rig.effect;
        node.nodeState.setProperty("FMSource", c.source, nullptr);
        node.nodeState.setProperty("ShiftMode", c.shiftMode, nullptr);
        setRow(node, Row::fmAmount, 2.0f); // shown as 100 %
        setRow(node, Row::feedback, 1.0f);
        setRow(node, Row::frequency, 250.0f);
        setRow(node, Row::dryWet, 1.0f);
        juce::Random random(7);
        if (c.noiseIn)
            rig.host.input = [&random](int, juce::int64) { return random.nextFloat() - 0.5f; };
        runMessageLoopFor(20);

        std::vector<juce::MidiMessage> chord;
        for (const int note : {48, 55, 60, 64, 67})
            chord.push_back(juce::MidiMessage::noteOn(1, note, 0.8f));
        rig.block(chord);
        const int blocks = 10 * static_cast<int>(EffectSlotRig::rate) / EffectSlotRig::blockSize;
        for (int b = 1; b < blocks; ++b)
            rig.block();

        for (const auto& channel : rig.output)
        {
            ASSERT_TRUE(
                std::all_of(channel.begin(), channel.end(), [](float v) { return std::isfinite(v); }));
            EXPECT_LT(measure::peak(channel), std::pow(10.0f, 24.0f / 20.0f));
            EXPECT_GT(measure::rms(channel, channel.size() / 2, channel.size()), 1.0e-3) << "it sounds";
        }
    }
}
