/*
 * Lists the node kinds' constant groups in one table, so that tests can loop over all of them or
 * fetch one by name. A row holds functions rather than values, and the module numbers that belong
 * to the group. Small helpers work out the numbers that repeat from slot to slot. Together the
 * rows cover modules 3 to 173, with no number in two rows, and a change to the numbering has to
 * keep it so.
 */
#pragma once

#include "constants/QXVDelayKeys.h"
#include "constants/QXVEffectKeys.h"
#include "constants/QXVEngineNodeKeys.h"
#include "constants/QXVEnvelopeKeys.h"
#include "constants/QXVModulatorKeys.h"
#include "constants/QXVSynthKeys.h"

#include <stdexcept>
#include <vector>

namespace tessaly::test
{
// One node kind's constant group as the tests walk them.
struct SharedGroup
{
    // Also the key for sharedGroup(), so renaming a row means changing the tests that ask for it.
    const char* name;
    const QXVNodeKindConstants& (*get)();
    int (*constructionCount)();
    QXVChannelLayout (*inputLayout)();
    QXVChannelLayout (*outputLayout)();
    // Module numbers whose channel lookups answer from this group.
    std::vector<int> modules;
};

// A macro because a namespace cannot be passed to a function or template. The module list goes
// through __VA_ARGS__ because braces do not stop the preprocessor from splitting {3, 4, 5, 6} at
// its commas.
#define TESSALY_TEST_GROUP(name, GroupNamespace, ...)                                                        \
    SharedGroup                                                                                              \
    {                                                                                                        \
        name, &GroupNamespace::get, &GroupNamespace::constructionCount, &GroupNamespace::inputLayout,        \
            &GroupNamespace::outputLayout, __VA_ARGS__                                                       \
    }

// An effect slot takes 13 consecutive modules, so the same stage recurs 13 numbers later. For
// firstModule 57 the nine results are 57, 70, 83 and so on up to 57 + 13 * 8 = 161.
inline std::vector<int> everySlot(int firstModule)
{
    std::vector<int> modules;
    for (int slot = 0; slot < 9; ++slot)
        modules.push_back(firstModule + 13 * slot);
    return modules;
}

// Module n of every modulation slot (n = 1 .. 9) at a position: 0 envelope,
// 1 morphing LFO, 2 drawn envelope, 3 follower.
inline std::vector<int> everyModulationSlot(int position)
{
    std::vector<int> modules;
    for (int n = 1; n <= 9; ++n)
        modules.push_back(4 * n + 4 + position);
    return modules;
}

// The bank input and output and each slot's input, empty and output stages.
inline std::vector<int> stereoSendModules()
{
    // 53 and 171 enclose the nine slots, which run from 54 to 66 + 13 * 8 = 170.
    std::vector<int> modules{53, 171};
    for (int first : {54, 55, 66})
        for (int module : everySlot(first))
            modules.push_back(module);
    return modules;
}

inline const std::vector<SharedGroup>& sharedGroups()
{
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid.
    static const std::vector<SharedGroup> groups{
        TESSALY_TEST_GROUP("envelope", QXVEnvelopeKeys, {7, 8, 12, 16, 20, 24, 28, 32, 36, 40}),
        TESSALY_TEST_GROUP("preview", QXVPreviewNodeKeys, {173}),
        TESSALY_TEST_GROUP("delay", QXVDelayKeys, everySlot(57)),
        TESSALY_TEST_GROUP("synth", QXVSynthKeys, {52}),
        TESSALY_TEST_GROUP("synth output", QXVSynthOutputKeys, {172}),
        TESSALY_TEST_GROUP("chorus", QXVChorusKeys, everySlot(56)),
        TESSALY_TEST_GROUP("compressor", QXVCompressorKeys, everySlot(63)),
        TESSALY_TEST_GROUP("filter", QXVFilterKeys, everySlot(58)),
        TESSALY_TEST_GROUP("macro", QXVMacroKeys, {3, 4, 5, 6}),
        TESSALY_TEST_GROUP("MIDI manipulator", QXVMidiManipulatorKeys, {51}),
        TESSALY_TEST_GROUP("glide pitch", QXVMidiModGlidePitchKeys, {46}),
        TESSALY_TEST_GROUP("key track", QXVMidiModKeyTrackKeys, {44}),
        TESSALY_TEST_GROUP("lift note-off", QXVMidiModLiftNoteOffKeys, {49}),
        TESSALY_TEST_GROUP("pressure aftertouch", QXVMidiModPressureAfterTouchKeys, {48}),
        TESSALY_TEST_GROUP("slide mod wheel", QXVMidiModSlideModWheelKeys, {47}),
        TESSALY_TEST_GROUP("strike velocity", QXVMidiModStrikeVelocityKeys, {45}),
        TESSALY_TEST_GROUP("EQ", QXVEQKeys, everySlot(59)),
        TESSALY_TEST_GROUP("distortion", QXVDistortionKeys, everySlot(60)),
        TESSALY_TEST_GROUP("flanger", QXVFlangerKeys, everySlot(65)),
        TESSALY_TEST_GROUP("phaser", QXVPhaserKeys, everySlot(61)),
        TESSALY_TEST_GROUP("keyboard state", QXVKeyboardStateKeys, {50}),
        TESSALY_TEST_GROUP("stereo send", QXVStereoSendKeys, stereoSendModules()),
        TESSALY_TEST_GROUP("reverb", QXVReverbKeys, everySlot(62)),
        TESSALY_TEST_GROUP("drawn envelope", QXVDrawnEnvelopeKeys, everyModulationSlot(2)),
        TESSALY_TEST_GROUP("follower", QXVFollowerKeys, everyModulationSlot(3)),
        TESSALY_TEST_GROUP("morphing LFO", QXVMorphingLfoKeys, everyModulationSlot(1)),
        TESSALY_TEST_GROUP("shifter", QXVShifterKeys, everySlot(64)),
    };
    return groups;
}

#undef TESSALY_TEST_GROUP

inline const SharedGroup& sharedGroup(const char* name)
{
    // Compared as juce::String, because == on two char pointers would compare addresses.
    for (const auto& group : sharedGroups())
        if (juce::String(group.name) == name)
            return group;
    // A misspelt name ends the calling test with an exception instead of yielding some other
    // group.
    throw std::out_of_range(name);
}

// Gives gtest messages a standard string that they can stream.
inline std::string text(const juce::String& s)
{
    return s.toStdString();
}
} // namespace tessaly::test
