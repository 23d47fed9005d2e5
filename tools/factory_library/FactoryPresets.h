#pragma once

// The factory presets as recipes: each names its pack, its tags and the
// steps that shape the sound on a freshly initialised instrument through
// the product's own parameters, node settings, modulation routings, effect
// slots and content loaders.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class TessalyAudioProcessor;

namespace tessaly::factory
{
struct PresetPackInfo
{
    std::string name, tagline, description;
    juce::Colour from, to;
};

// Shapes the sound of the processor it is given; every value it sets goes
// through the product (parameters by their IDs, normalised 0 to 1).
class PresetBuilder
{
public:
    PresetBuilder(TessalyAudioProcessor& processor, const std::map<std::string, std::string>& contentUuids);

    // A synth parameter by its local name ("Filter1Cutoff"), normalised.
    PresetBuilder& synth(const std::string& localName, float value);
    // Any parameter by its whole ID, normalised.
    PresetBuilder& parameter(const std::string& id, float value);
    // A synth node setting ("Wavetable2Active").
    PresetBuilder& setting(const std::string& key, const juce::var& value);
    // A setting of another module's node.
    PresetBuilder& moduleSetting(int module, const std::string& key, const juce::var& value);
    // A modulation routing from source k (0-3 macros, 4 amp envelope, slot s:
    // envelope 4s+1, LFO 4s+2, curve 4s+3, follower 4s+4) onto a parameter.
    PresetBuilder& route(const std::string& id, int source, float amount, bool bipolar = false);
    PresetBuilder& routeSynth(const std::string& localName, int source, float amount, bool bipolar = false)
    {
        return route("QXVTessalyNode_Main_" + localName, source, amount, bipolar);
    }
    // Puts effect `kind` (0 chorus, 1 delay, 2 filter, 3 EQ, 4 distortion, 5
    // phaser, 6 reverb, 7 compressor, 8 shifter, 9 flanger) into slot 0-8
    // (A-I), switched on, with its parameters by local name.
    PresetBuilder& effect(int slot, int kind, const std::map<std::string, float>& values);
    // The ID of an effect parameter in a slot ("DryWet" of kind 6 in slot 1).
    static std::string effectParameter(int slot, int kind, const std::string& localName);
    // The modulator kind of a modulation slot 1-9 (0 envelope, 1 LFO, 2 curve, 3 follower).
    PresetBuilder& modSlot(int slot, int kind);
    PresetBuilder& macro(int index, const std::string& name, float value);
    // Loads a factory wavetable into oscillator 1 or 2, a sample into the
    // sampler or the granular oscillator, by the content's name.
    PresetBuilder& wavetable(int oscillator, const std::string& name);
    PresetBuilder& samplerSample(const std::string& name);
    PresetBuilder& granularSample(const std::string& name);

    TessalyAudioProcessor& processorRef() noexcept { return processor; }

    // What the preset uses, for its record.
    std::vector<std::string> usedWavetables, usedSamples;
    // Set when any step failed (its message printed).
    bool failed = false;

private:
    void fail(const std::string& what);
    TessalyAudioProcessor& processor;
    const std::map<std::string, std::string>& uuids;
};

struct PresetRecipe
{
    std::string name;
    int pack = 0;
    // Factory tag names: category, subcategory, feel and one more.
    std::vector<std::string> tags;
    std::function<void(PresetBuilder&)> build;
    // The engine's output gain in dB, which puts the preset's chord (with
    // any macro setting) a few dB under full scale.
    float gainDb = 0.0f;
};

std::vector<PresetPackInfo> presetPacks();
std::vector<PresetRecipe> presetRecipes();
} // namespace tessaly::factory
