/*
 * Turns a table of recipes into presets by driving a live TessalyAudioProcessor through a
 * PresetBuilder. A recipe's closure calls one of four preset functions, for wavetables, grains,
 * samples or the sub; each switches the sources, installs content, sets the filter and envelopes,
 * then adds modulation, macros and up to two effects. Content is found by name through the uuid
 * map, so its records must be in the database first. A failing step sets a shared flag and the
 * chain goes on. The recipes write only what they need and reset little else, so they expect a
 * fresh instrument.
 */
#include "FactoryPresets.h"

#include "TessalyAudioProcessor.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVNodeClassNames.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"

#include <algorithm>
#include <iostream>

namespace tessaly::factory
{
namespace
{
// The class name of the effect at a slot position, as module IDs spell it.
std::string effectNodeName(int position)
{
    // The index is not range-checked, so it must lie inside effectNodeTypes. effectParameter()
    // passes the effect kind here, which means that the kind numbers must follow the order of that
    // table.
    return std::string(QXVNodeClassNames::byType[QXVModuleIds::effectNodeTypes[position]]);
}
// The same number finds the instrument's state in setting() and its graph node in synthNode(), so
// both must change together.
constexpr int synthModule = 52;

// Modulation sources by slot (slot 1-9).
constexpr int macro(int index)
{
    // Macros count from 1 but sources from 0: macro(1) is source 0 and macro(4) is source 3.
    // Inside PresetBuilder the name means the member function instead; the preset functions below
    // use both, as in b.macro(1, ...) and macro(1).
    return index - 1;
}
constexpr int envelope(int slot)
{
    // Each slot takes four source numbers: envelope(1) is 5, envelope(2) is 9 and envelope(9) is
    // 37. The numbers start above the macros' own.
    return 4 * slot + 1;
}
constexpr int lfo(int slot)
{
    // One above the envelope of the same slot: lfo(1) is 6 and lfo(3) is 14. The number alone
    // doesn't make the slot run an LFO; modSlot() has to select that first.
    return 4 * slot + 2;
}
constexpr int ampEnvelope = 4;
} // namespace

PresetBuilder::PresetBuilder(TessalyAudioProcessor& p, const std::map<std::string, std::string>& contentUuids)
    : processor(p), uuids(contentUuids)
{
}

// Records the failure and returns, with no exception, so that one run can report several broken
// steps. The flag is only ever set here, never cleared, so one failure marks the whole build.
void PresetBuilder::fail(const std::string& what)
{
    std::cerr << "factory preset step failed: " << what << "\n";
    failed = true;
}

// Takes a normalised value and clamps it to 0-1, so 1.2 is stored as 1. Plain units such as
// seconds or octaves must go through plain() first, or they would be cut to 1. An unknown id is
// reported and changes nothing.
PresetBuilder& PresetBuilder::parameter(const std::string& id, float value)
{
    auto* parameter = processor.getParameterManager()->getParameter(juce::String(id));
    if (parameter == nullptr)
        fail("no parameter " + id);
    else
        parameter->setValue(juce::jlimit(0.0f, 1.0f, value));
    return *this;
}

// Adds the prefix of the instrument's main parameters: "Filter1Cutoff" becomes
// "QXVTessalyNode_Main_Filter1Cutoff". The value is normalised, as in parameter().
PresetBuilder& PresetBuilder::synth(const std::string& localName, float value)
{
    return parameter("QXVTessalyNode_Main_" + localName, value);
}

// For switches and modes kept as properties of the instrument's state rather than as parameters,
// such as "GranularActive". Nothing is clamped or checked here, so a misspelt key adds a new
// property without any failure.
PresetBuilder& PresetBuilder::setting(const std::string& key, const juce::var& value)
{
    return moduleSetting(synthModule, key, value);
}

// The state is a handle on shared data, so writing through the local copy changes the module's own
// state. The null argument means that no undo manager records the change.
PresetBuilder& PresetBuilder::moduleSetting(int module, const std::string& key, const juce::var& value)
{
    auto state = processor.getParameterManager()->getNodeState(module);
    if (!state.isValid())
        fail("no node state of module " + std::to_string(module));
    else
        state.setProperty(juce::Identifier(key), value, nullptr);
    return *this;
}

// Adds source as a modulator of the parameter and sets its depth. A negative amount makes the
// source pull the parameter down. The target is named by its full parameter id but registered by
// its global index, so the lookup comes first.
PresetBuilder& PresetBuilder::route(const std::string& id, int source, float amount, bool bipolar)
{
    auto* parameter = processor.getParameterManager()->getParameter(juce::String(id));
    auto* modulation = processor.getModulationManager();
    if (parameter == nullptr || modulation == nullptr)
    {
        fail("no routing target " + id);
        return *this;
    }
    const int index = parameter->getGlobalIndex();
    // Ask before adding: a refused pair must not reach the amount and polarity calls below, which
    // expect the connection to exist.
    if (!modulation->canAddModulation(index, source))
    {
        fail("routing refused " + id + " from " + std::to_string(source));
        return *this;
    }
    // The connection has to be made first; the next two calls set the depth and polarity of this
    // same index and source pair.
    modulation->addModulation(index, source, false);
    modulation->setModAmount(index, source, amount);
    modulation->setModBiPolar(index, source, bipolar);
    return *this;
}

// Slots count from 0 and are spelt as letters, so slot 0 with "DryWet" ends in "_SlotA_DryWet" and
// slot 1 in "_SlotB_DryWet". The first part depends on the kind, so a slot has a separate
// parameter for each kind it can hold.
std::string PresetBuilder::effectParameter(int slot, int kind, const std::string& localName)
{
    return effectNodeName(kind) + "_Slot" + static_cast<char>('A' + slot) + "_" + localName;
}

// Puts an effect of the given kind in a slot, switches it on and writes the values, whose keys are
// local parameter names. The slot's member is found by module number: slots lie 13 apart, so kind
// 6 is module 62 in slot 0 and 75 in slot 1. If the group or member is missing, nothing is
// switched or written.
PresetBuilder& PresetBuilder::effect(int slot, int kind, const std::map<std::string, float>& values)
{
    auto* graph = processor.getAudioGraphManager();
    auto* group =
        graph != nullptr ? graph->getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot + slot) : nullptr;
    if (group == nullptr)
    {
        fail("no effect slot " + std::to_string(slot));
        return *this;
    }
    // The member whose node carries the kind's parameters.
    const int wantedModule = 54 + 13 * slot + 2 + kind;
    // A member's place in the group is searched for rather than taken from the kind, since
    // setActiveSlot() wants the place and the kind only gives the module number. -1 means not
    // found.
    int position = -1;
    // Stops at the first match, because the condition also tests position. Empty places return
    // null and are passed over.
    for (int p = 0; p < 16 && position < 0; ++p)
        if (auto* member = group->getMember(p); member != nullptr && member->moduleNumber == wantedModule)
            position = p;
    if (position < 0)
    {
        fail("no effect kind " + std::to_string(kind) + " in slot " + std::to_string(slot));
        return *this;
    }
    // Selecting the member is not enough to hear it; the group may still be bypassed, so the
    // bypass is lifted as well.
    group->setActiveSlot(position);
    group->setBypassed(false);
    for (const auto& [name, value] : values)
        parameter(effectParameter(slot, kind, name), value);
    return *this;
}

// Chooses what a modulation slot runs: modEnv() passes 0 for an envelope and lfoRate() passes 1
// for an LFO. Slots count from 1 but their groups from 0, so slot 3 is group 2. A slot has one
// active member, so one preset can't use the same slot for both.
PresetBuilder& PresetBuilder::modSlot(int slot, int kind)
{
    auto* graph = processor.getAudioGraphManager();
    auto* group = graph != nullptr ? graph->getProcessorGroup(slot - 1) : nullptr;
    if (group == nullptr)
        fail("no modulation slot " + std::to_string(slot));
    else
        group->setActiveSlot(kind);
    return *this;
}

// Names a macro and stores its position. The name is a property of module 2 + index, so macro 1 is
// module 3, while the position is an ordinary normalised parameter. Routings are added separately
// with the source number macro(index).
PresetBuilder& PresetBuilder::macro(int index, const std::string& name, float value)
{
    moduleSetting(2 + index, "MacroName", juce::String(name));
    return parameter("QXVMacroNode_Macro_" + std::to_string(index) + "_Macro", value);
}

namespace
{
// Gives null when there is no graph, no such node or a node of another type, so callers have one
// check to make.
QXVTessalyNode* synthNode(TessalyAudioProcessor& processor)
{
    auto* graph = processor.getAudioGraphManager();
    return graph != nullptr ? dynamic_cast<QXVTessalyNode*>(graph->getNode(synthModule)) : nullptr;
}
} // namespace

namespace
{
// Finds the content's record by name and hands it to the install; its uuid
// joins `used` when the install took it.
template <typename Record, typename Install>
bool installContent(TessalyAudioProcessor& processor, const std::map<std::string, std::string>& uuids,
                    const std::string& name, std::vector<std::string>& used, Install install)
{
    // Content goes from name to uuid to database record to the instrument's content handler.
    // Record selects the type that is read, and install decides which oscillator or player takes
    // it.
    const auto found = uuids.find(name);
    Record record;
    auto* node = synthNode(processor);
    // The order matters: the uuid and the node are checked before they are used, and the record is
    // filled before install sees it. The first failing test stops the rest, and the caller reports
    // the content's name.
    if (found == uuids.end() || node == nullptr ||
        !processor.getDatabaseManager()->getRecords()->getRecord(found->second, record) ||
        !install(node->getContentHandler(), record))
        return false;
    // Only reached after a successful install, so the list holds the content the preset really
    // loaded. Repeats are not removed: loading one name twice lists its uuid twice.
    used.push_back(found->second);
    return true;
}
} // namespace

// The oscillator counts from 1, like the "Wavetable1" and "Wavetable2" parameter names. A failed
// install leaves usedWavetables unchanged.
PresetBuilder& PresetBuilder::wavetable(int oscillator, const std::string& name)
{
    if (!installContent<QXVDBWavetable>(
            processor, uuids, name, usedWavetables,
            [oscillator](QXVTessalyNode_ContentHandler& handler, const QXVDBWavetable& record)
            { return handler.setDBWavetable(record, oscillator, true); }))
        fail("wavetable " + name);
    return *this;
}

// Shares usedSamples with granularSample(), so the list tells which samples a preset needs but not
// which player uses them.
PresetBuilder& PresetBuilder::samplerSample(const std::string& name)
{
    if (!installContent<QXVDBSample>(processor, uuids, name, usedSamples,
                                     [](QXVTessalyNode_ContentHandler& handler, const QXVDBSample& record)
                                     { return handler.setDBSamplerSample(record, true); }))
        fail("sampler sample " + name);
    return *this;
}

PresetBuilder& PresetBuilder::granularSample(const std::string& name)
{
    if (!installContent<QXVDBSample>(processor, uuids, name, usedSamples,
                                     [](QXVTessalyNode_ContentHandler& handler, const QXVDBSample& record)
                                     { return handler.setDBGranularSample(record, true); }))
        fail("granular sample " + name);
    return *this;
}

//==============================================================================
std::vector<PresetPackInfo> presetPacks()
{
    // The order is part of the data: the recipes below refer to their pack by its place here, 0
    // for wavetables, 1 for grains, 2 for the sampler and 3 for the sub. Reordering the list would
    // move presets to another pack.
    return {
        {"Tessaly Tables", "Wavetable Voices",
         "Eight presets in motion: two wavetable oscillators with warps, unison and both filters, for "
         "pads, leads, "
         "basses and keys. Each macro is wired to the sound's main gesture.",
         juce::Colour(0xff1f3b73), juce::Colour(0xff47c1bf)},
        {"Grain Fields", "Granular Textures",
         "Clouds, drones and shimmering beds from the granular oscillator over the factory samples, moved by "
         "LFOs and "
         "envelopes, with spaces and echoes behind them.",
         juce::Colour(0xff3d1f5c), juce::Colour(0xffd9788c)},
        {"Sampled Keys", "Sampler Instruments",
         "Keys, plucks, loops and phrases from the sampler, pitched across the keyboard, shaped by its "
         "filter and the "
         "effect rack.",
         juce::Colour(0xff5c3b1f), juce::Colour(0xffe8c25a)},
        {"Sub Foundations", "Smart Sub Basses",
         "Deep and punchy low ends from the smart sub-oscillator: knock, drive and spectra under your "
         "fingers, ready "
         "for any mix.",
         juce::Colour(0xff10261c), juce::Colour(0xff6fd66b)},
    };
}

namespace
{
// Plain seconds for an envelope stage, through the parameter's own mapping.
float plain(TessalyAudioProcessor& processor, const std::string& id, float value)
{
    // Works for any parameter with a plain range, not only for times; tune() passes octaves and
    // the unison code passes a voice count. For an unknown id the 0 is harmless to the report: the
    // parameter() call that takes the result looks up the same id and fails there.
    auto* parameter = processor.getParameterManager()->getParameter(juce::String(id));
    if (parameter == nullptr)
        return 0.0f;
    return static_cast<float>(parameter->getAudioRange().range.convertTo0to1(static_cast<double>(value)));
}

// A parameter's normalised value as the instrument holds it (on a fresh one, its default).
float currentValue(TessalyAudioProcessor& processor, const std::string& id)
{
    // Reads the live value, so it must run before the preset writes that parameter. An unknown id
    // gives 0, the same as a parameter that stands at 0.
    auto* parameter = processor.getParameterManager()->getParameter(juce::String(id));
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

// The three times are in seconds and go through plain(), but sustain is already a normalised level
// and is written as it is.
struct Env
{
    float attack, decay, sustain, release; // seconds, seconds, 0-1, seconds
};

// The amplitude envelope has its own node and needs no slot, unlike modEnv(), which must select
// its envelope first.
void ampEnv(PresetBuilder& b, TessalyAudioProcessor& p, Env e)
{
    const std::string base = "QXVADSRNode_Amp_Adsr_";
    b.parameter(base + "Attack", plain(p, base + "Attack", e.attack));
    b.parameter(base + "Decay", plain(p, base + "Decay", e.decay));
    b.parameter(base + "Sustain", e.sustain);
    b.parameter(base + "Release", plain(p, base + "Release", e.release));
}

// Selects the envelope in the slot before setting it. It moves nothing by itself: the caller must
// also route envelope(slot) with the same slot number.
void modEnv(PresetBuilder& b, TessalyAudioProcessor& p, int slot, Env e)
{
    const std::string base = "QXVADSRNode_Mod_Slot_" + std::to_string(slot) + "_";
    b.modSlot(slot, 0);
    b.parameter(base + "Attack", plain(p, base + "Attack", e.attack));
    b.parameter(base + "Decay", plain(p, base + "Decay", e.decay));
    b.parameter(base + "Sustain", e.sustain);
    b.parameter(base + "Release", plain(p, base + "Release", e.release));
}

// Rate and shape are normalised values, not hertz, and are written without plain(). As with
// modEnv(), the caller routes lfo(slot) to make it heard.
void lfoRate(PresetBuilder& b, int slot, float rate, float shape)
{
    b.modSlot(slot, 1);
    const std::string base = "QXVSynthMorphingLFONode_Mod_Slot_" + std::to_string(slot) + "_";
    b.parameter(base + "Rate", rate);
    b.parameter(base + "Shape", shape);
}

// Only the named sources play.
void sources(PresetBuilder& b, bool wt1, bool wt2, bool granular, bool sampler, bool sub)
{
    // Writes all five switches, the zeros too, so that a source which was on before doesn't sound
    // in the preset.
    b.setting("Wavetable1Active", wt1 ? 1 : 0)
        .setting("Wavetable2Active", wt2 ? 1 : 0)
        .setting("GranularActive", granular ? 1 : 0)
        .setting("SamplerActive", sampler ? 1 : 0)
        .setting("SmartSubActive", sub ? 1 : 0);
}

// Filter 1 (and 2) over the sources that play; cutoff normalised (20 Hz .. 20 kHz, logarithmic).
void filter(PresetBuilder& b, int which, float cutoff, float resonance, float morph, bool wt1, bool wt2,
            bool granular, bool sampler, bool sub)
{
    // Writes a switch for each source, so the flags should match those given to sources(); a
    // source that plays but is not named here has its filter switch turned off.
    const std::string f = "Filter" + std::to_string(which);
    b.setting(f + "Active", 1)
        .setting(f + "_ProcessTable1", wt1 ? 1 : 0)
        .setting(f + "_ProcessTable2", wt2 ? 1 : 0)
        .setting(f + "_ProcessGrain", granular ? 1 : 0)
        .setting(f + "_ProcessSampler", sampler ? 1 : 0)
        .setting(f + "_ProcessSmartSub", sub ? 1 : 0);
    // These three are normalised parameters, while the switches above are state properties. The
    // cutoff set here is the base that envelope 1 and the Tone macro then move.
    b.synth(f + "Cutoff", cutoff).synth(f + "NormResonance", resonance).synth(f + "Morph", morph);
}

// Octaves and semitones of a source through its own tuning mapping.
void tune(PresetBuilder& b, TessalyAudioProcessor& p, const std::string& source, int octave, int semitone = 0)
{
    // The source name must be the parameters' own prefix, as "Wavetable1", "Granular", "Sampler"
    // or "SmartOsc". Negative octaves are fine, since plain() maps them into the 0-1 range. The
    // semitones are always written, so leaving them out sets 0.
    const std::string base = "QXVTessalyNode_Main_" + source;
    b.parameter(base + "OctaveTune", plain(p, base + "OctaveTune", static_cast<float>(octave)));
    b.parameter(base + "SemitoneTune", plain(p, base + "SemitoneTune", static_cast<float>(semitone)));
}

// Filled by position in the recipes, so a new field in the middle would shift the values after it.
// With table2 null, pos2, warp2 and octave2 are not read.
struct Wt
{
    const char* table1;
    const char* table2; // nullptr: one oscillator
    float pos1, pos2, warp1, warp2;
    int octave1, octave2, unison;
    float cutoff, resonance;
    Env amp;
    int fx1, fx2; // effect kinds, -1 none
    float brightMacro;
};

// Builds a voice of one or two wavetables. Table 2, its tuning, its filter switch and its routing
// are all left out together when there is no second table. Position, warp and unison modulation
// act on oscillator 1.
void wavetablePreset(PresetBuilder& b, TessalyAudioProcessor& p, const Wt& w)
{
    const bool two = w.table2 != nullptr;
    sources(b, true, two, false, false, false);
    b.wavetable(1, w.table1);
    if (two)
        b.wavetable(2, w.table2);
    b.synth("Wavetable1Pos", w.pos1).synth("Wavetable1SpectralWarp", w.warp1);
    tune(b, p, "Wavetable1", w.octave1);
    if (two)
    {
        b.synth("Wavetable2Pos", w.pos2)
            .synth("Wavetable2SpectralWarp", w.warp2)
            .synth("Wavetable2Level", 0.7f);
        tune(b, p, "Wavetable2", w.octave2);
    }
    // A count of 1 leaves unison as the instrument holds it. Above that, the count is a plain
    // number, such as 4, and goes through plain(), while detune and spread are normalised.
    if (w.unison > 1)
    {
        b.parameter("QXVTessalyNode_Main_Wavetable1UnisonCount",
                    plain(p, "QXVTessalyNode_Main_Wavetable1UnisonCount", static_cast<float>(w.unison)));
        b.synth("Wavetable1UnisonDetune", 0.35f).synth("Wavetable1UnisonSpread", 0.8f);
    }
    filter(b, 1, w.cutoff, w.resonance, 0.0f, true, two, false, false, false);
    ampEnv(b, p, w.amp);
    // Slot 1's envelope sweeps the filter; slot 3's LFO moves the table position.
    modEnv(b, p, 1, {0.005f, 0.6f, 0.3f, 0.4f});
    // Needs the modEnv() call for slot 1 above, which makes source 5 an envelope. The Tone macro
    // also moves this cutoff, as a second source.
    b.routeSynth("Filter1Cutoff", envelope(1), 0.2f);
    lfoRate(b, 3, 0.25f, 0.0f);
    b.routeSynth("Wavetable1Pos", lfo(3), 0.2f, true);
    // Macros: tone, movement, table, space.
    b.macro(1, "Tone", 0.5f).routeSynth("Filter1Cutoff", macro(1), w.brightMacro, true);
    // The LFO on slot 3 and this macro both move the position of table 1, so a turn of Motion
    // shifts the point around which the LFO swings.
    b.macro(2, "Motion", 0.3f).routeSynth("Wavetable1Pos", macro(2), 0.6f);
    if (two)
        b.routeSynth("Wavetable2Level", macro(2), -0.4f);
    b.macro(3, "Warp", 0.2f).routeSynth("Wavetable1SpectralWarp", macro(3), 0.45f);
    b.macro(4, "Space", 0.3f);
    // Counts the effects placed, not the entries read: an entry of -1 is passed over without using
    // up a slot, so the effects stay packed from slot A.
    int slot = 0;
    for (int kind : {w.fx1, w.fx2})
    {
        if (kind < 0)
            continue;
        // Kinds with no branch below keep an empty map. effect() then only selects and enables
        // them, and their settings stay as the instrument holds them.
        std::map<std::string, float> values;
        if (kind == 6)
            values = {{"DryWet", 0.3f}, {"Size", 0.6f}, {"Decay", 0.55f}};
        else if (kind == 1)
            values = {{"DryWet", 0.25f}, {"Feedback", 0.4f}};
        else if (kind == 0)
            values = {{"DryWet", 0.45f}};
        else if (kind == 4)
            values = {{"DryWet", 0.6f}, {"DriveGain", 0.6f}};
        else if (kind == 5)
            values = {{"DryWet", 0.5f}};
        else if (kind == 9)
            values = {{"DryWet", 0.4f}};
        b.effect(slot, kind, values);
        // Macro 4 raises the mix of each effect, so one control opens both. Kind 3 spells its mix
        // "WetDry", so the id depends on the kind. This comes after effect() because it refers to
        // the slot just filled.
        b.route(PresetBuilder::effectParameter(slot, kind, kind == 3 ? "WetDry" : "DryWet"), macro(4), 0.5f);
        ++slot;
    }
}
} // namespace

namespace
{
// Filled by position. Rate, size, spray, position and speed are normalised; size is the recipe's
// figure, from which granularPreset() works out the stored one.
struct Grain
{
    const char* sample;
    float rate, size, spray, position, speed;
    int octave;
    float cutoff;
    Env amp;
    int fx1, fx2;
};

// Fills the effect slots for the granular, sampler and sub presets and ties their mixes to macro
// 4. The caller must have set up that macro itself, as its name and position differ between
// presets.
void effects(PresetBuilder& b, int fx1, int fx2)
{
    int slot = 0;
    for (int kind : {fx1, fx2})
    {
        if (kind < 0)
            continue;
        // The default suits kinds that need only a mix. The branches replace the whole map rather
        // than add to it, so kind 3 gets "WetDry" alone and is not sent a "DryWet".
        std::map<std::string, float> values{{"DryWet", 0.35f}};
        if (kind == 6)
            values = {{"DryWet", 0.35f}, {"Size", 0.7f}, {"Decay", 0.6f}};
        else if (kind == 4)
            values = {{"DryWet", 0.5f}, {"DriveGain", 0.55f}};
        else if (kind == 3)
            values = {{"WetDry", 1.0f}};
        else if (kind == 7)
            values = {{"DryWet", 1.0f}};
        b.effect(slot, kind, values);
        // Kinds 3 and 7 start fully wet, so the macro can only take them down, hence the negative
        // depth. The others start between 0.35 and 0.5 and have room to rise.
        b.route(PresetBuilder::effectParameter(slot, kind, kind == 3 ? "WetDry" : "DryWet"), macro(4),
                kind == 3 || kind == 7 ? -0.5f : 0.5f);
        ++slot;
    }
}

// Builds a voice from the granular oscillator alone. The LFO drifts the position in the sample, an
// envelope in slot 2 widens the grains as a note develops, and the macros act on the same
// parameters on top of that.
void granularPreset(PresetBuilder& b, TessalyAudioProcessor& p, const Grain& g)
{
    sources(b, false, false, true, false, false);
    b.granularSample(g.sample);
    b.synth("GranularLevel", 1.0f);
    // Density (macro 2, stored at 0.4) raises the grain rate and the grains' overlap. The rate
    // travel ends at the top of the rate's range instead of running past it; the size travel
    // is wide, so that the overlap (the size is a multiple of the interval) and with it the
    // level rise audibly; at the stored setting the size is the recipe's.
    constexpr float density = 0.4f, sizeTravel = 0.45f;
    // With a rate of 0.7 the travel is 0.3, so a full turn ends at 1.0; with 0.6 it is the full
    // 0.35 and ends at 0.95.
    const float rateTravel = std::min(0.35f, 1.0f - g.rate);
    // The stored size is 0.08 under g.size, because 0.4 * (0.45 - 0.25) = 0.08. The macro at 0.4
    // then adds 0.4 * 0.45 = 0.18, which gives g.size + 0.10, the same as a travel of 0.25
    // starting from g.size. If density or sizeTravel changes, this offset follows.
    b.synth("GranularRate", g.rate).synth("GranularSize", g.size - density * (sizeTravel - 0.25f));
    b.synth("GranularSpray", g.spray);
    b.synth("GranularPosition", g.position).synth("GranularSpeed", g.speed).synth("GranularPanRandom", 0.5f);
    tune(b, p, "Granular", g.octave);
    filter(b, 1, g.cutoff, 0.2f, 0.0f, false, false, true, false, false);
    ampEnv(b, p, g.amp);
    lfoRate(b, 3, 0.2f, 0.3f);
    b.routeSynth("GranularPosition", lfo(3), 0.15f, true);
    modEnv(b, p, 2, {0.8f, 1.5f, 0.6f, 1.0f});
    // The envelope and the Density macro both raise the size, so their depths add up: a larger
    // value here leaves the macro less room before the top of the range.
    b.routeSynth("GranularSize", envelope(2), 0.2f);
    b.macro(1, "Tone", 0.5f).routeSynth("Filter1Cutoff", macro(1), 0.5f, true);
    b.macro(2, "Density", density)
        .routeSynth("GranularRate", macro(2), rateTravel)
        .routeSynth("GranularSize", macro(2), sizeTravel);
    b.macro(3, "Scatter", 0.2f)
        .routeSynth("GranularSpray", macro(3), 0.8f)
        .routeSynth("GranularPitchRandom", macro(3), 0.5f);
    b.macro(4, "Space", 0.3f);
    effects(b, g.fx1, g.fx2);
}

// Filled by position. The sample name is also compared with the list of loops in samplerPreset(),
// so it decides the playback mode as well as the content.
struct Sampler
{
    const char* sample;
    int octave;
    float cutoff, resonance;
    int unison;
    Env amp;
    int fx1, fx2;
};

// Builds a voice from the sampler alone. Looping depends on a fixed list of sample names: a sample
// that is not on it keeps the playback mode the instrument holds, so a new loop has to be added
// there too.
void samplerPreset(PresetBuilder& b, TessalyAudioProcessor& p, const Sampler& s)
{
    sources(b, false, false, false, true, false);
    b.samplerSample(s.sample);
    // Loops play on as long as the key is held.
    for (const char* loop :
         {"Warm Pad Loop", "Choir Phrase", "Steady Beat", "Pluck Arp Loop", "Wind Texture", "Shaker Groove"})
        if (std::string(s.sample) == loop)
            b.setting("SamplerPlaybackMode", 1);
    tune(b, p, "Sampler", s.octave);
    // Works as in wavetablePreset(): a count of 1 writes nothing, and a higher one is converted
    // from a plain count by plain().
    if (s.unison > 1)
    {
        b.parameter("QXVTessalyNode_Main_SamplerUnisonCount",
                    plain(p, "QXVTessalyNode_Main_SamplerUnisonCount", static_cast<float>(s.unison)));
        b.synth("SamplerUnisonDetune", 0.3f).synth("SamplerUnisonWidth", 0.8f);
    }
    filter(b, 1, s.cutoff, s.resonance, 0.0f, false, false, false, true, false);
    ampEnv(b, p, s.amp);
    modEnv(b, p, 1, {0.002f, 0.4f, 0.2f, 0.3f});
    b.routeSynth("Filter1Cutoff", envelope(1), 0.25f);
    lfoRate(b, 3, 0.3f, 0.0f);
    b.routeSynth("SamplerPan", lfo(3), 0.2f, true);
    b.macro(1, "Tone", 0.5f).routeSynth("Filter1Cutoff", macro(1), 0.5f, true);
    b.macro(2, "Body", 0.3f)
        .routeSynth("Filter1NormResonance", macro(2), 0.5f)
        .routeSynth("SamplerLevel", macro(2), -0.2f);
    // Detune is stored at 0, where it moves nothing: the preset plays at its keys, and
    // turning it raises the fine tune by up to 60 cents. The level starts 0.03 under the
    // control's default (the level the preset is voiced at) and the macro takes it to 0.15
    // under it.
    constexpr float detuneLevelBase = -0.03f, detuneLevelTravel = -0.12f;
    // Reads the level and writes it back lower, so a second run on the same instrument would take
    // off another 0.03. Two macros lower the level further: Body, stored at 0.3, by 0.3 * 0.2 =
    // 0.06, and Detune by up to 0.12.
    b.synth("SamplerLevel", currentValue(p, "QXVTessalyNode_Main_SamplerLevel") + detuneLevelBase);
    b.macro(3, "Detune", 0.0f)
        .routeSynth("SamplerFineTune", macro(3), 0.3f)
        .routeSynth("SamplerCutoff", macro(3), -0.4f)
        .routeSynth("SamplerLevel", macro(3), detuneLevelTravel);
    b.macro(4, "Space", 0.3f);
    effects(b, s.fx1, s.fx2);
}

// Filled by position. The values from partials to cutoff are normalised, while octave is a plain
// number and layer may be null.
struct Sub
{
    int octave;
    float partials, spectrum, drive, knock, knockDecay, width, detune;
    float cutoff;
    Env amp;
    int fx1, fx2;
    const char* layer; // a wavetable under the sub, or nullptr
};

// Builds a bass from the sub-oscillator, with an optional wavetable layer. The layer's source
// switch and its filter switch both follow the same flag, so an unlayered preset doesn't leave
// oscillator 1 playing.
void subPreset(PresetBuilder& b, TessalyAudioProcessor& p, const Sub& s)
{
    const bool layered = s.layer != nullptr;
    sources(b, layered, false, false, false, true);
    if (layered)
    {
        b.wavetable(1, s.layer);
        b.synth("Wavetable1Level", 0.55f);
        // The layer sits one octave above the sub: a sub at -2 has its layer at -1, and one at -1
        // has it at 0.
        tune(b, p, "Wavetable1", s.octave + 1);
    }
    tune(b, p, "SmartOsc", s.octave);
    b.synth("SmartOscNumPartials", s.partials)
        .synth("SmartOscSpectrum", s.spectrum)
        .synth("SmartOscDrive", s.drive);
    b.synth("SmartOscPunchAmount", s.knock).synth("SmartOscPunchDecay", s.knockDecay);
    b.synth("SmartOscWidth", s.width).synth("SmartOscDetuneAmount", s.detune);
    filter(b, 1, s.cutoff, 0.3f, 0.0f, layered, false, false, false, true);
    ampEnv(b, p, s.amp);
    modEnv(b, p, 1, {0.001f, 0.25f, 0.2f, 0.2f});
    b.routeSynth("Filter1Cutoff", envelope(1), 0.3f);
    lfoRate(b, 3, 0.35f, 0.5f);
    b.routeSynth("SmartOscSpectrum", lfo(3), 0.1f, true);
    b.macro(1, "Tone", 0.5f).routeSynth("Filter1Cutoff", macro(1), 0.5f, true);
    b.macro(2, "Drive", 0.2f).routeSynth("SmartOscDrive", macro(2), 0.6f);
    // Turning this macro also lowers the gain a little while it moves the spectrum, which the LFO
    // on slot 3 moves as well.
    b.macro(3, "Spectra", 0.3f)
        .routeSynth("SmartOscSpectrum", macro(3), 0.5f, true)
        .routeSynth("SmartOscGain", macro(3), -0.2f);
    // effects() ties the effect mixes to macro 4 too, so in these presets the knob changes both
    // the punch and the effects: it raises most mixes, but lowers that of a compressor or an eq.
    b.macro(4, "Knock", 0.3f).routeSynth("SmartOscPunchAmount", macro(4), 0.5f);
    effects(b, s.fx1, s.fx2);
}

// Effect kinds.
constexpr int chorus = 0, delay = 1, eq = 3, distortion = 4, phaser = 5, reverb = 6, compressor = 7,
              shifter = 8, flanger = 9, none = -1;
} // namespace

// Returns the recipes without touching any instrument; the work is done when a recipe's closure is
// called with a builder. The order of the calls below matters, because the gains at the end are
// matched by position.
std::vector<PresetRecipe> presetRecipes()
{
    std::vector<PresetRecipe> r;
    // Captures r by reference, which holds because this helper is only used while the function
    // runs. The four helpers differ in the pack number and the preset function they bind.
    const auto wt = [&r](const std::string& name, std::vector<std::string> tags, Wt w)
    {
        // The closure copies w, as it outlives this call. The names inside are pointers to string
        // literals, which stay valid for the whole program, so copying the struct is enough; a
        // pointer to a temporary string would not do.
        r.push_back(
            {name, 0, std::move(tags), [w](PresetBuilder& b) { wavetablePreset(b, b.processorRef(), w); }});
    };
    const auto gr = [&r](const std::string& name, std::vector<std::string> tags, Grain g)
    {
        r.push_back(
            {name, 1, std::move(tags), [g](PresetBuilder& b) { granularPreset(b, b.processorRef(), g); }});
    };
    const auto sa = [&r](const std::string& name, std::vector<std::string> tags, Sampler s)
    {
        r.push_back(
            {name, 2, std::move(tags), [s](PresetBuilder& b) { samplerPreset(b, b.processorRef(), s); }});
    };
    const auto sb = [&r](const std::string& name, std::vector<std::string> tags, Sub s) {
        r.push_back({name, 3, std::move(tags), [s](PresetBuilder& b) { subPreset(b, b.processorRef(), s); }});
    };

    // Wavetable voices.
    wt("Glass Horizon", {"Pad", "Ambient Pad", "Lush", "Evolving"},
       {"Odd Glass",
        "Vowel A to E",
        0.3f,
        0.5f,
        0.5f,
        0.5f,
        0,
        1,
        4,
        0.75f,
        0.2f,
        {0.6f, 1.0f, 0.8f, 1.5f},
        reverb,
        chorus,
        0.4f});
    wt("Sync Cutter", {"Lead", "Analog Lead", "Bright", "Melodic"},
       {"Sync Saw",
        nullptr,
        0.5f,
        0.0f,
        0.5f,
        0.5f,
        0,
        0,
        1,
        0.85f,
        0.4f,
        {0.005f, 0.3f, 0.9f, 0.2f},
        distortion,
        delay,
        0.35f});
    wt("Folded Floor", {"Bass", "Gritty Bass", "Heavy", "Growl"},
       {"Sine Fold",
        "Warm Drive",
        0.4f,
        0.6f,
        0.5f,
        0.6f,
        -1,
        -1,
        1,
        0.55f,
        0.3f,
        {0.002f, 0.4f, 0.7f, 0.1f},
        distortion,
        compressor,
        0.45f});
    wt("Vowel Choir", {"Pad", "Vocal Pad", "Ethereal", "Formant"},
       {"Choir Drift",
        "Vowel O to U",
        0.2f,
        0.4f,
        0.5f,
        0.5f,
        0,
        0,
        3,
        0.7f,
        0.15f,
        {0.4f, 1.0f, 0.9f, 1.2f},
        chorus,
        reverb,
        0.4f});
    wt("Pulse Keys", {"Instrument", "Keys", "Warm", "Retro"},
       {"Pulse Sweep",
        "Drawbar Organ",
        0.3f,
        0.5f,
        0.5f,
        0.5f,
        0,
        1,
        1,
        0.65f,
        0.2f,
        {0.003f, 0.8f, 0.4f, 0.5f},
        phaser,
        delay,
        0.4f});
    wt("Harmonic Drift", {"Pad", "Evolving Pad", "Hypnotic", "Wide"},
       {"Harmonic Climb",
        "Bright Comb",
        0.5f,
        0.3f,
        0.5f,
        0.5f,
        -1,
        0,
        2,
        0.8f,
        0.1f,
        {1.0f, 1.5f, 0.8f, 2.0f},
        flanger,
        reverb,
        0.35f});
    wt("Narrow Stab", {"Instrument", "Stab", "Intense", "Punchy"},
       {"Narrow Pulse",
        "Double Pulse",
        0.4f,
        0.5f,
        0.5f,
        0.5f,
        0,
        1,
        1,
        0.6f,
        0.5f,
        {0.001f, 0.25f, 0.2f, 0.3f},
        delay,
        reverb,
        0.45f});
    wt("Folded Pluck", {"Instrument", "Pluck", "Lively", "Snappy"},
       {"Triangle Fold",
        "Sync Sine",
        0.5f,
        0.3f,
        0.5f,
        0.5f,
        1,
        1,
        1,
        0.6f,
        0.3f,
        {0.001f, 0.5f, 0.0f, 0.4f},
        chorus,
        delay,
        0.45f});

    // Granular textures.
    gr("Cloud Choir", {"Atmosphere", "Granular Pad", "Ethereal", "Granular"},
       {"Choir Phrase", 0.6f, 0.55f, 0.2f, 0.2f, 0.5f, 0, 0.7f, {0.8f, 1.0f, 0.9f, 2.0f}, reverb, chorus});
    gr("Frozen Pad", {"Pad", "Texture Pad", "Spacious", "Granular"},
       {"Warm Pad Loop", 0.7f, 0.6f, 0.1f, 0.4f, 0.3f, 1, 0.75f, {1.0f, 1.0f, 0.9f, 2.5f}, reverb, none});
    gr("Wind Bed", {"Atmosphere", "Texture", "Eerie", "Noisy"},
       {"Wind Texture", 0.65f, 0.5f, 0.4f, 0.3f, 0.5f, 0, 0.6f, {0.5f, 1.0f, 0.9f, 1.5f}, phaser, reverb});
    gr("Bell Dust", {"Atmosphere", "Bell Pad", "Shimmer", "Granular"},
       {"Glass Bell", 0.6f, 0.4f, 0.3f, 0.05f, 0.4f, 0, 0.85f, {0.05f, 1.0f, 0.8f, 1.5f}, delay, reverb});
    gr("Key Scatter", {"Instrument", "Keys", "Mellow", "Granular"},
       {"Soft Keys", 0.55f, 0.45f, 0.15f, 0.1f, 0.5f, 1, 0.65f, {0.01f, 1.0f, 0.7f, 1.0f}, chorus, delay});
    gr("Arp Grains", {"Atmosphere", "Granular Lead", "Hypnotic", "Rhythmic"},
       {"Pluck Arp Loop", 0.5f, 0.35f, 0.1f, 0.3f, 0.6f, 1, 0.8f, {0.01f, 1.0f, 0.8f, 0.8f}, flanger, none});
    gr("Stab Swarm", {"Atmosphere", "Hybrid Pad", "Dark", "Dissonant"},
       {"Minor Stab",
        0.7f,
        0.5f,
        0.35f,
        0.05f,
        0.3f,
        -1,
        0.5f,
        {0.3f, 1.0f, 0.9f, 1.5f},
        distortion,
        reverb});
    gr("Shaker Rain", {"Atmosphere", "Percussion", "Lively", "Glitch"},
       {"Shaker Groove", 0.6f, 0.3f, 0.5f, 0.5f, 0.5f, 0, 0.9f, {0.01f, 1.0f, 0.9f, 0.6f}, shifter, reverb});

    // Sampler instruments.
    sa("Felt Keys", {"Instrument", "Keys", "Soft", "Organic"},
       {"Soft Keys", 0, 0.8f, 0.1f, 1, {0.003f, 2.0f, 0.5f, 0.6f}, chorus, reverb});
    sa("Nylon Strings", {"Instrument", "Pluck", "Warm", "Organic"},
       {"Nylon Pluck", 0, 0.85f, 0.1f, 1, {0.001f, 1.5f, 0.3f, 0.5f}, delay, reverb});
    sa("Crystal Bell", {"Instrument", "Bell", "Bright", "Shimmer"},
       {"Glass Bell", -1, 0.9f, 0.1f, 1, {0.001f, 2.5f, 0.4f, 1.5f}, reverb, none});
    sa("Minor Chords", {"Instrument", "Stab", "Dark", "Minor Key"},
       {"Minor Stab", 0, 0.7f, 0.3f, 1, {0.001f, 0.6f, 0.2f, 0.4f}, delay, eq});
    sa("Plucked Bass", {"Bass", "Pluck Bass", "Deep", "Punchy"},
       {"Sub Pluck", 0, 0.6f, 0.3f, 1, {0.001f, 0.8f, 0.4f, 0.2f}, compressor, distortion});
    sa("Wide Pad Loop", {"Pad", "Analog Pad", "Lush", "Wide"},
       {"Warm Pad Loop", 0, 0.7f, 0.2f, 2, {0.5f, 1.0f, 0.9f, 1.5f}, chorus, reverb});
    sa("Choir Keys", {"Vocal", "Vocal Chop", "Emotive", "Formant"},
       {"Choir Phrase", 0, 0.75f, 0.2f, 1, {0.05f, 1.0f, 0.9f, 0.8f}, flanger, reverb});
    sa("Beat Keys", {"Drum", "Beat", "Lively", "Rhythmic"},
       {"Steady Beat", 0, 0.95f, 0.1f, 1, {0.001f, 1.0f, 1.0f, 0.1f}, compressor, reverb});

    // Smart sub basses.
    sb("Classic Sub", {"Bass", "Classic Sub", "Deep", "Low Freq"},
       {-2,
        0.2f,
        0.5f,
        0.0f,
        0.0f,
        0.3f,
        0.0f,
        0.0f,
        0.5f,
        {0.002f, 0.5f, 0.9f, 0.1f},
        compressor,
        none,
        nullptr});
    sb("Knock Sub", {"Bass", "Punchy Sub", "Punchy", "Snappy"},
       {-2,
        0.3f,
        0.5f,
        0.1f,
        0.8f,
        0.4f,
        0.0f,
        0.0f,
        0.6f,
        {0.001f, 0.4f, 0.6f, 0.1f},
        compressor,
        eq,
        nullptr});
    sb("Gritty Sub", {"Bass", "Gritty Sub", "Gritty", "Distorted"},
       {-1,
        0.5f,
        0.6f,
        0.6f,
        0.3f,
        0.3f,
        0.2f,
        0.1f,
        0.65f,
        {0.002f, 0.5f, 0.8f, 0.15f},
        distortion,
        compressor,
        nullptr});
    sb("Wide Sub", {"Bass", "Future Sub", "Wide", "Detuned"},
       {-1,
        0.4f,
        0.4f,
        0.1f,
        0.2f,
        0.3f,
        0.9f,
        0.5f,
        0.6f,
        {0.005f, 0.6f, 0.8f, 0.3f},
        chorus,
        none,
        nullptr});
    sb("Harmonic Sub", {"Bass", "Harmonic Bass", "Warm", "Harmonic Major"},
       {-1,
        0.9f,
        0.7f,
        0.2f,
        0.1f,
        0.3f,
        0.3f,
        0.1f,
        0.75f,
        {0.002f, 0.7f, 0.7f, 0.2f},
        phaser,
        none,
        nullptr});
    sb("Layered Reese", {"Bass", "Reese Bass", "Heavy", "Growl"},
       {-1,
        0.3f,
        0.5f,
        0.3f,
        0.2f,
        0.3f,
        0.4f,
        0.6f,
        0.55f,
        {0.003f, 0.6f, 0.8f, 0.2f},
        flanger,
        distortion,
        "Sync Saw"});
    sb("Folded Sub", {"Bass", "Pitched Sub", "Intense", "Metal"},
       {-2,
        0.6f,
        0.3f,
        0.4f,
        0.5f,
        0.5f,
        0.1f,
        0.0f,
        0.7f,
        {0.001f, 0.3f, 0.5f, 0.1f},
        shifter,
        compressor,
        "Sine Fold"});
    sb("Vowel Sub", {"Bass", "Filtered Sub", "Eerie", "Formant"},
       {-1,
        0.5f,
        0.5f,
        0.2f,
        0.3f,
        0.4f,
        0.2f,
        0.2f,
        0.5f,
        {0.002f, 0.5f, 0.8f, 0.2f},
        reverb,
        none,
        "Vowel E to I"});

    // Output gains, in recipe order (measured with the generator's --measure), with room
    // for the loudest take with a macro up: the grains' randomness differs in each instance.
    const float gains[] = {-4, -1, 4,  1, 2, 2, 5, 2, -28, -26, -21, -30, -28, -22, -17, -15,
                           -3, 9,  -3, 1, 4, 7, 6, 7, -2,  -1,  -1,  -10, -4,  -5,  -4,  -2};
    // Gain 0 belongs to "Glass Horizon", gain 8 (-28) to "Cloud Choir" and gain 31 (-2) to "Vowel
    // Sub". Adding, removing or moving a recipe shifts the gains of those after it, so the table
    // must change along with it. If the lengths differ, the loop ends at the shorter one, and
    // recipes past the table keep their default gain.
    for (size_t i = 0; i < r.size() && i < std::size(gains); ++i)
        r[i].gainDb = gains[i];
    return r;
}
} // namespace tessaly::factory
