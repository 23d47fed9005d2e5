#include "ExportSequence.h"

#include "HostState.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVNodeClassNames.h"
#include "core/QXVStateBlob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace tessaly::host
{
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 1024;
// The host's latency preroll gives the first playing block as two pieces at time 0.
constexpr int prerollPieces[] = {975, 49};
// The last note's window; the export goes on until the sound has died away
// (an export range with silence at its end, as a project's usually has).
constexpr double phraseSeconds = 3.0;
constexpr double silenceSeconds = 0.5, longestExportSeconds = 20.0;

struct Note
{
    double start, length;
    int key, velocity;
};
// Four notes over three octaves, a gap before each.
constexpr Note phrase[] = {{0.25, 0.4, 48, 100}, {0.9, 0.5, 64, 90}, {1.6, 0.6, 81, 110}, {2.3, 0.3, 57, 80}};

// The host's transport: playing or stopped at a time. Set between blocks on the
// audio thread that processes them, read by the plug-in there.
class ExportPlayHead : public juce::AudioPlayHead
{
public:
    std::atomic<bool> playing{false};
    std::atomic<juce::int64> time{0};

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto samples = time.load();
        const double seconds = static_cast<double>(samples) / rate;
        info.setBpm(120.0);
        info.setTimeSignature(TimeSignature{4, 4});
        info.setTimeInSamples(samples);
        info.setTimeInSeconds(seconds);
        info.setPpqPosition(seconds * 2.0);
        info.setPpqPositionOfLastBarStart(std::floor(seconds * 2.0 / 4.0) * 4.0);
        info.setIsPlaying(playing.load());
        return info;
    }
};

// What one pass sounded like: the phrase's level and each note's (from its
// start to the next note's), in dBFS of the two channels' power, and how
// long the phrase and each note sounded (10 ms frames whose peak is above
// the floor).
struct PassMeasure
{
    double levelDb = -400.0;
    double soundingSeconds = 0.0;
    std::vector<double> noteDb, noteSounding;
};

struct Take
{
    std::vector<float> left, right;

    float peak() const
    {
        float p = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            p = std::max({p, std::abs(left[i]), std::abs(right[i])});
        return p;
    }
};

size_t sampleAt(double seconds)
{
    return static_cast<size_t>(seconds * rate);
}

double powerDb(const Take& take, size_t begin, size_t end)
{
    double sum = 1e-20;
    end = std::min(end, take.left.size());
    for (size_t i = begin; i < end; ++i)
        sum += static_cast<double>(take.left[i]) * take.left[i] +
               static_cast<double>(take.right[i]) * take.right[i];
    return 10.0 * std::log10(sum / static_cast<double>(2 * std::max<size_t>(1, end - begin)));
}

double soundingSeconds(const Take& take, size_t begin, size_t end, float floorGain)
{
    const size_t frame = sampleAt(0.01);
    double seconds = 0.0;
    for (size_t start = begin; start + frame <= std::min(end, take.left.size()); start += frame)
    {
        float peak = 0.0f;
        for (size_t i = start; i < start + frame; ++i)
            peak = std::max({peak, std::abs(take.left[i]), std::abs(take.right[i])});
        seconds += peak > floorGain ? 0.01 : 0.0;
    }
    return seconds;
}

PassMeasure measure(const Take& take, double floorDb)
{
    const float floorGain = static_cast<float>(std::pow(10.0, floorDb / 20.0));
    PassMeasure result;
    result.levelDb = powerDb(take, 0, take.left.size());
    result.soundingSeconds = soundingSeconds(take, 0, take.left.size(), floorGain);
    for (size_t k = 0; k < std::size(phrase); ++k)
    {
        const auto begin = sampleAt(phrase[k].start);
        const auto end = sampleAt(k + 1 < std::size(phrase) ? phrase[k + 1].start : phraseSeconds);
        result.noteDb.push_back(powerDb(take, begin, end));
        result.noteSounding.push_back(soundingSeconds(take, begin, end, floorGain));
    }
    return result;
}

// The largest difference of a level, and of a sounding time, between two passes.
struct Difference
{
    double phraseDb = 0.0, noteDb = 0.0, phraseSounding = 0.0, noteSeconds = 0.0;
};

Difference differenceOf(const PassMeasure& a, const PassMeasure& b)
{
    Difference d;
    d.phraseDb = std::abs(a.levelDb - b.levelDb);
    d.phraseSounding = std::abs(a.soundingSeconds - b.soundingSeconds);
    for (size_t n = 0; n < a.noteDb.size() && n < b.noteDb.size(); ++n)
    {
        d.noteDb = std::max(d.noteDb, std::abs(a.noteDb[n] - b.noteDb[n]));
        d.noteSeconds = std::max(d.noteSeconds, std::abs(a.noteSounding[n] - b.noteSounding[n]));
    }
    return d;
}

// Exports as the host does, over one instance. Message thread; each export's
// blocks run on an audio thread of their own, the release and prepare between
// exports on the message thread.
class ExportHost
{
public:
    ExportHost(juce::AudioPluginInstance& p, bool isVst3) : plugin(p), vst3(isVst3)
    {
        plugin.setPlayHead(&playHead);
        buffer.setSize(std::max({2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()}),
                       block);
    }
    ~ExportHost() { plugin.setPlayHead(nullptr); }

    // One export: both channels from the first sample of the range. The
    // first export's range ends once the sound has been silent for half a
    // second; later ones take the same range.
    Take exportOnce()
    {
        Take take;
        // Ardour's VST3 layer marks the export offline; its VST2 layer leaves the process level as it is.
        if (vst3)
            plugin.setNonRealtime(true);
        runOnAudioThread(
            [&]
            {
                stopped(vst3 ? 10 : 3);
                playHead.playing = true;
                for (const int piece : prerollPieces)
                    process(piece, 0, nullptr);
                const auto least = static_cast<juce::int64>(phraseSeconds * rate);
                const auto most = static_cast<juce::int64>(longestExportSeconds * rate);
                juce::int64 silentSince = 0;
                for (juce::int64 t = 0; rangeEnd > 0 ? t < rangeEnd : t < most; t += block)
                {
                    const int n =
                        static_cast<int>(std::min<juce::int64>(block, (rangeEnd > 0 ? rangeEnd : most) - t));
                    process(n, t, &take);
                    for (int i = 0; i < n; ++i)
                        if (std::abs(take.left[take.left.size() - n + i]) > 1.0e-5f ||
                            std::abs(take.right[take.right.size() - n + i]) > 1.0e-5f)
                            silentSince = t + i + 1;
                    if (rangeEnd <= 0 && t + n >= least &&
                        t + n - silentSince >= static_cast<juce::int64>(silenceSeconds * rate))
                        rangeEnd = t + n;
                }
                if (rangeEnd <= 0)
                    rangeEnd = most;
            });
        // After the export, the VST3 layer deactivates and activates the plug-in, then leaves offline.
        if (vst3)
        {
            plugin.releaseResources();
            plugin.prepareToPlay(rate, block);
            plugin.setNonRealtime(false);
        }
        runOnAudioThread([&] { stopped(4); });
        return take;
    }

private:
    void stopped(int blocks)
    {
        playHead.playing = false;
        for (int b = 0; b < blocks; ++b)
            process(block, 0, nullptr);
    }

    // A block at transport time t (the phrase's notes that fall in it), kept when asked.
    void process(int n, juce::int64 t, Take* take)
    {
        playHead.time = t;
        midi.clear();
        if (take != nullptr)
            for (const auto& note : phrase)
            {
                const auto on = static_cast<juce::int64>(note.start * rate);
                const auto off = static_cast<juce::int64>((note.start + note.length) * rate);
                if (on >= t && on < t + n)
                    midi.addEvent(
                        juce::MidiMessage::noteOn(1, note.key, static_cast<juce::uint8>(note.velocity)),
                        static_cast<int>(on - t));
                if (off >= t && off < t + n)
                    midi.addEvent(juce::MidiMessage::noteOff(1, note.key), static_cast<int>(off - t));
            }
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        view.clear();
        plugin.processBlock(view, midi);
        if (take == nullptr)
            return;
        for (int i = 0; i < n; ++i)
        {
            const float l = view.getSample(0, i), r = view.getSample(1, i);
            take->left.push_back(std::isfinite(l) ? l : 1.0f);
            take->right.push_back(std::isfinite(r) ? r : 1.0f);
        }
    }

    juce::AudioPluginInstance& plugin;
    const bool vst3;
    juce::int64 rangeEnd = 0;
    ExportPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

struct Case
{
    juce::String name;
    // Edits the instance's own state (false when it cannot).
    std::function<bool(juce::AudioPluginInstance&, juce::MemoryBlock&)> state;
};

using namespace QXVModuleIds;

// Each effect kind by its position in a slot; slot A's choice counts from 1 (0 is none).
struct EffectInSlot
{
    const char* label;
    EffectPosition position;

    int slotChoice() const { return position + 1; }
    juce::String nodeTag() const
    {
        const auto name = QXVNodeClassNames::byType[effectNodeTypes[position]];
        return juce::String(name.data(), name.size()) + "_SlotA";
    }
};
constexpr EffectInSlot effects[] = {
    {"chorus", chorusPosition},   {"delay", delayPosition},           {"filter", filterPosition},
    {"EQ", eqPosition},           {"distortion", distortionPosition}, {"phaser", phaserPosition},
    {"reverb", reverbPosition},   {"compressor", compressorPosition}, {"shifter", shifterPosition},
    {"flanger", flangerPosition},
};
static_assert(std::size(effects) == numEffectPositions, "every effect kind");

} // namespace

int runExportSequence(const juce::File& plugin, const juce::File& factoryLibrary, const juce::File& support,
                      ExportCases which, int passes, const juce::String& only)
{
    const bool vst3 = plugin.hasFileExtension("vst3");
    juce::AudioPluginFormatManager formats;
    if (vst3)
        formats.addFormat(new juce::VST3PluginFormat());
    else
        formats.addFormat(new juce::VSTPluginFormat());
    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat(0)->findAllTypesForFile(types, plugin.getFullPathName());
    if (types.isEmpty())
        return 2;

    std::vector<Case> cases;
    if (which != ExportCases::presets)
    {
        cases.push_back(
            {"default sound", [](juce::AudioPluginInstance&, juce::MemoryBlock&) { return true; }});
        for (const auto& effect : effects)
            cases.push_back({juce::String("default sound, ") + effect.label + " in slot A",
                             [vst3, effect](juce::AudioPluginInstance& instance, juce::MemoryBlock& state)
                             {
                                 auto xml = QXVStateBlob::toXml(pluginState(instance, vst3));
                                 if (xml == nullptr || findElement(*xml, effect.nodeTag()) == nullptr ||
                                     !selectInSlotA(*xml, effect.slotChoice(), effect.nodeTag()))
                                     return false;
                                 juce::MemoryBlock edited;
                                 QXVStateBlob::write(*xml, edited);
                                 state = asHostState(instance, vst3, edited);
                                 return true;
                             }});
    }
    const auto logFile = support.getChildFile("Logs").getChildFile("Tessaly.log");
    if (which != ExportCases::effects)
    {
        const auto records = factoryLibrary.getChildFile("factory_library.json");
        if (!records.existsAsFile() || !linkTree(factoryLibrary, support.getChildFile("Factory")))
        {
            std::fprintf(stderr, "no factory library at %s, or it could not be installed\n",
                         factoryLibrary.getFullPathName().toRawUTF8());
            return 2;
        }
        const auto document = juce::JSON::parse(records);
        if (auto* presets = document["presets"].getArray())
            for (const auto& preset : *presets)
            {
                const auto file = factoryLibrary.getChildFile("Presets")
                                      .getChildFile(preset["id"].toString())
                                      .getChildFile("preset.xml");
                cases.push_back({"\"" + preset["name"].toString() + "\"",
                                 [vst3, file](juce::AudioPluginInstance& instance, juce::MemoryBlock& state)
                                 {
                                     const auto xml = juce::parseXML(file);
                                     if (xml == nullptr)
                                         return false;
                                     juce::MemoryBlock blob;
                                     juce::AudioProcessor::copyXmlToBinary(*xml, blob);
                                     state = asHostState(instance, vst3, blob);
                                     return true;
                                 }});
            }
    }

    if (only.isNotEmpty())
        cases.erase(std::remove_if(cases.begin(), cases.end(),
                                   [&only](const Case& c) { return !c.name.containsIgnoreCase(only); }),
                    cases.end());

    // The case's passes in a new instance, as a host opens a project: the
    // library indexed, prepared as the host does, the state given. Empty when
    // the case has no state.
    const auto exportsOf = [&](const Case& c, int count, float& peak)
    {
        std::vector<PassMeasure> measures;
        const int indexedBefore = countIndexings(logFile);
        juce::String error;
        auto instance = formats.createPluginInstance(*types[0], rate, block, error);
        if (instance == nullptr)
            return measures;
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (which != ExportCases::effects && countIndexings(logFile) == indexedBefore &&
               juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        instance->prepareToPlay(rate, block);
        instance->releaseResources();
        instance->prepareToPlay(rate, block);
        juce::MemoryBlock state;
        if (!c.state(*instance, state))
            return measures;
        instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        // What the restore leaves to the message thread (content loads) runs too.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        ExportHost host(*instance, vst3);
        for (int pass = 0; pass < count; ++pass)
        {
            const auto take = host.exportOnce();
            if (peak <= 0.0f)
                peak = std::max(take.peak(), 1.0e-9f);
            measures.push_back(measure(take, std::max(-80.0, 20.0 * std::log10(peak) - 40.0)));
        }
        return measures;
    };

    int failures = 0;
    Difference worst;
    for (const auto& c : cases)
    {
        float peak = 0.0f;
        const auto measures = exportsOf(c, passes, peak);
        // Two more projects' first exports: how far the sound's own randomness
        // (phases, grains, noise) takes two exports apart.
        std::vector<PassMeasure> others;
        for (int project = 0; project < 2 && !measures.empty(); ++project)
            for (const auto& m : exportsOf(c, 1, peak))
                others.push_back(m);
        if (measures.size() != static_cast<size_t>(passes) || others.size() != 2)
        {
            std::printf("FAIL  %s: no instance or no state for the case\n", c.name.toRawUTF8());
            ++failures;
            continue;
        }
        const auto& first = measures.front();
        Difference spread;
        for (const auto& d : {differenceOf(first, others[0]), differenceOf(first, others[1]),
                              differenceOf(others[0], others[1])})
        {
            spread.phraseDb = std::max(spread.phraseDb, d.phraseDb);
            spread.noteDb = std::max(spread.noteDb, d.noteDb);
            spread.phraseSounding = std::max(spread.phraseSounding, d.phraseSounding);
            spread.noteSeconds = std::max(spread.noteSeconds, d.noteSeconds);
        }
        // A sound that repeats (the other projects' exports give the same
        // levels) is held to 0.5 dB in the phrase and 1 dB in a note (a
        // modulation's phase may fall differently); one randomised by design
        // (phases, grains, noise) to what a lost or silenced note changes:
        // no note 10 dB quieter, beyond twice the projects' spread.
        const bool repeats = spread.phraseDb <= 0.02 && spread.noteDb <= 0.1 && spread.noteSeconds <= 0.01;
        bool pass = first.levelDb > -60.0;
        juce::String detail = juce::String::formatted(
            "pass 1 %.2f dBFS, sounding %.2f s; %s: other projects' first exports differ by %.2f dB, "
            "%.2f dB in a note, %.2f s sounding in a note",
            first.levelDb, first.soundingSeconds, repeats ? "repeats" : "random", spread.phraseDb,
            spread.noteDb, spread.noteSeconds);
        for (size_t k = 1; k < measures.size(); ++k)
        {
            const auto& m = measures[k];
            const auto d = differenceOf(first, m);
            worst.phraseDb = std::max(worst.phraseDb, d.phraseDb);
            worst.noteDb = std::max(worst.noteDb, d.noteDb);
            worst.phraseSounding = std::max(worst.phraseSounding, d.phraseSounding);
            worst.noteSeconds = std::max(worst.noteSeconds, d.noteSeconds);
            double quieter = 0.0;
            for (size_t n = 0; n < m.noteDb.size(); ++n)
                quieter = std::max(quieter, first.noteDb[n] - m.noteDb[n]);
            // As long: each note within 30 ms (0.2 s when random: sparse grains
            // fall in or out of a frame; a note lost is silent for 0.3 s and more
            // of its window); where the sound repeats, the phrase with its tail
            // within 5 % too (a random sound's echoes may meet and end it sooner).
            const double margin = repeats ? 0.0 : 2.0;
            const bool level =
                repeats ? d.phraseDb <= 0.5 && d.noteDb <= 1.0 : quieter <= 10.0 + margin * spread.noteDb;
            const bool length = d.noteSeconds <= (repeats ? 0.03 : 0.2) + margin * spread.noteSeconds &&
                                (!repeats || d.phraseSounding <= 0.05 * first.soundingSeconds);
            pass = pass && level && length;
            detail << juce::String::formatted(
                "; pass %d: %+.2f dB, %.2f dB in a note, sounding %.2f s (%.2f s "
                "in a note)",
                static_cast<int>(k + 1), m.levelDb - first.levelDb, d.noteDb, m.soundingSeconds,
                d.noteSeconds);
        }
        failures += pass ? 0 : 1;
        std::printf("%s  %s: %s\n", pass ? "PASS" : "FAIL", c.name.toRawUTF8(), detail.toRawUTF8());
        std::fflush(stdout);
    }
    std::printf("export sequence: %d case%s, %d passes each; largest difference from the first pass: "
                "%.2f dB in the phrase, %.2f dB in a note, %.2f s sounding in a note; %d problem%s\n",
                static_cast<int>(cases.size()), cases.size() == 1 ? "" : "s", passes, worst.phraseDb,
                worst.noteDb, worst.noteSeconds, failures, failures == 1 ? "" : "s");
    return failures == 0 ? 0 : 1;
}
} // namespace tessaly::host
