/*
 * Hands out the state property identifiers as references to function-local statics, each built on
 * its first call, so they can be used even while other static objects are still being initialised.
 * The module names sit in one table indexed by module number, which the first lookup fills in a
 * fixed order. A name inserted or removed there renumbers the names after it.
 */
#include "QXVNodeStateIds.h"

namespace QXVNodeStateIds
{
const juce::Identifier& bypassed()
{
    static const juce::Identifier id("Bypassed");
    return id;
}

const juce::Identifier& subPresetName()
{
    static const juce::Identifier id("SubPresetName");
    return id;
}

const std::vector<juce::Identifier>& nodeStatePropertyNames()
{
    static const std::vector<juce::Identifier> names{bypassed(), subPresetName()};
    return names;
}

const juce::Identifier& legacyVoiceModeKey()
{
    static const juce::Identifier id("MonophonicModeActive");
    return id;
}

const juce::Identifier& legacyGlideKey()
{
    static const juce::Identifier id("AlwaysGlide");
    return id;
}
} // namespace QXVNodeStateIds

namespace
{
juce::StringArray makeModuleDisplayNames()
{
    static const char* const midiModulators[] = {"Keytrack",           "Velocity / Strike",
                                                 "Pitch Bend / Glide", "Mod Wheel / Slide",
                                                 "Aftertouch / Press", "Note Off / Lift"};
    static const char* const slotModulators[] = {"Env ", "LFO ", "Curve ", "Follow "};
    static const char* const effects[] = {
        "Tarvo Chorus ",   "Nimbrel Delay ", "Dorrel Filter ",       "Velkor EQ ",      "Jorvin Distortion ",
        "Pardune Phaser ", "Plenth Reverb ", "Quillane Compressor ", "Graddo Shifter ", "Sarnet Flanger "};

    juce::StringArray names;
    names.add({}); // module numbers count from 1
    names.add("AudioInputNode");
    names.add("MidiInputNode");
    for (int n = 1; n <= 4; ++n)
        names.add("Macro " + juce::String(n));
    names.add("Amp Env");
    // Four names per slot, starting at number 8: "Env 1" is 8, "LFO 2" is 8 + 4 + 1 = 13 and
    // "Follow 9" is 43.
    for (int slot = 1; slot <= 9; ++slot)
        for (const char* prefix : slotModulators)
            names.add(prefix + juce::String(slot));
    for (const char* name : midiModulators)
        names.add(name);
    names.add("Keyboard");
    names.add({}); // MIDI manipulator
    names.add({}); // synth engine node
    names.add({}); // effect rack input
    // Thirteen names per slot, starting at number 54: "Input A" is 54, "Empty A" 55, the effects
    // 56 to 65, "Output A" 66, then "Input B" 67.
    for (int slot = 0; slot < 9; ++slot)
    {
        const auto letter = juce::String::charToString(static_cast<juce::juce_wchar>('A' + slot));
        names.add("Input " + letter);
        names.add("Empty " + letter);
        for (const char* effect : effects)
            names.add(effect + letter);
        names.add("Output " + letter);
    }
    names.add({}); // effect rack output
    names.add({}); // output stage
    names.add({}); // preview player
    names.add("AudioOutputNode");
    names.add("MidiOutputNode");
    jassert(names.size() == 176);
    return names;
}
} // namespace

juce::String moduleDisplayNameForNumber(int moduleNumber)
{
    static const juce::StringArray names = makeModuleDisplayNames();
    // Without this check, number 0 or one past the end would give an empty text, the same as a
    // module that has no display name.
    if (moduleNumber < 1 || moduleNumber > 175)
        return "ERROR";
    return names[moduleNumber];
}
