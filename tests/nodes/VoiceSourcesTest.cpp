// The granular, sampler and smart sub sources in the voices of the product's
// engine: pitch and level measured on the output, silence without a sample,
// the grains' randomised settings, the sampler's published head, samples
// swapped while voices play them (never freed on the audio thread), and the
// audio thread's allocations with every source at work.

#include "nodes/VoiceRenderRig.h"

#include "dsp/samples/QXVInMemorySample.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

using namespace tessaly::test;
using namespace tessaly::test::spectrum;
using namespace tessaly::test::voice;

namespace
{
constexpr double pi = 3.14159265358979323846;
using Target = QXVTessalyNode_ContentHandler::SampleTarget;

// A stereo sample written to a WAV file and loaded whole, as content is.
class SampleFiles
{
public:
    SampleFiles() { formats.registerBasicFormats(); }

    std::shared_ptr<QXVInMemorySample> sine(double frequency, int length, double rate = 48000.0)
    {
        juce::AudioBuffer<float> audio(2, length);
        for (int i = 0; i < length; ++i)
        {
            const auto v = static_cast<float>(0.5 * std::sin(2.0 * pi * frequency * i / rate));
            audio.setSample(0, i, v);
            audio.setSample(1, i, v);
        }
        return load(audio, rate);
    }

    std::shared_ptr<QXVInMemorySample> load(const juce::AudioBuffer<float>& audio, double rate)
    {
        const auto file = folders.root().getChildFile("sample" + juce::String(++count) + ".wav");
        file.deleteFile();
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer(
                wav.createWriterFor(file.createOutputStream().release(), rate,
                                    static_cast<unsigned>(audio.getNumChannels()), 32, {}, 0));
            EXPECT_NE(writer, nullptr);
            writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
        }
        auto sample = std::make_shared<QXVInMemorySample>(&formats);
        EXPECT_EQ(sample->loadFromFile(file.getFullPathName()), QXVInMemorySample::loadedOk);
        return sample;
    }

private:
    ScopedTestFolders folders;
    juce::AudioFormatManager formats;
    int count = 0;
};

// A rig whose only source is the one named, the others switched off.
void playOnly(Rig& rig, const char* activeKey)
{
    for (const char* key :
         {"Wavetable1Active", "Wavetable2Active", "GranularActive", "SmartSubActive", "SamplerActive"})
        rig.set(key, juce::String(key) == activeKey);
}

double rms(const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
}
} // namespace

//==============================================================================
struct SamplerPitchCase
{
    int note;
    int rootNote;
    double expectedHz;
};

class SamplerPitch : public ::testing::TestWithParam<SamplerPitchCase>
{
};

// A 1 kHz sine sample sounds at the note's distance from note 60 plus the root.
TEST_P(SamplerPitch, FollowsTheNoteAgainstTheRoot)
{
    const auto c = GetParam();
    Rig rig;
    SampleFiles files;
    playOnly(rig, "SamplerActive");
    rig.set("SamplerSampleRootNote", c.rootNote);
    rig.set("SamplerPlaybackMode", 1);
    rig.synth().getContentHandler().installSample(Target::sampler, files.sine(1000.0, 96000));
    rig.noteOn(c.note);
    rig.render(2048);
    EXPECT_NEAR(cents(rig.measuredPitch(), c.expectedHz), 0.0, 0.1);
    EXPECT_GT(rms(rig.out[0], 0, rig.out[0].size()), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Cases, SamplerPitch,
                         ::testing::Values(SamplerPitchCase{60, 0, 1000.0}, SamplerPitchCase{72, 0, 2000.0},
                                           SamplerPitchCase{55, 7, 500.0}));

// The sampler's level: a one-shot sine at 0 dB through the pan law, the
// sampler gain and the amp envelope's headroom, constant while it plays, then
// silence once the sample has run out, with the voice still held.
TEST(SamplerLevel, PlaysTheSampleOnceAtItsLevel)
{
    Rig rig;
    SampleFiles files;
    playOnly(rig, "SamplerActive");
    rig.set("SamplerGain", 0.0);
    rig.set("SamplerFilterMode", 0);
    rig.setParameter("SamplerStartPhaseSpray", 0.0f);
    rig.synth().getContentHandler().installSample(Target::sampler, files.sine(1000.0, 24000));
    rig.noteOn(60);
    rig.render(36000);
    // 0.5 x cos(pi / 4) x headroom at sustain 1 (0 dB).
    const double expected = 0.5 * std::sqrt(0.5) * 0.23570226039551584 / std::sqrt(2.0);
    EXPECT_NEAR(rms(rig.out[0], 4800, 19200), expected, expected * 0.01);
    EXPECT_NEAR(rms(rig.out[1], 4800, 19200), expected, expected * 0.01);
    EXPECT_EQ(rig.maxAbs(0, 24100, 36000), 0.0f);
    EXPECT_EQ(rig.activeVoices(), 1);
    EXPECT_FALSE(rig.handler().voices[0]->samplerModule.oscillator.playing);
}

// No sample, or an empty one: the sampler and the granular oscillator stay silent.
TEST(SamplerLevel, NoSampleMeansSilence)
{
    Rig rig;
    playOnly(rig, "SamplerActive");
    rig.set("GranularActive", true);
    auto& content = rig.synth().getContentHandler();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        if (round == 1)
        {
            content.installSample(Target::sampler, nullptr);
            content.installSample(Target::granular, std::make_shared<QXVInMemorySample>(nullptr));
        }
        rig.clearOutput();
        rig.noteOn(60 + round);
        rig.render(9600);
        EXPECT_EQ(rig.maxAbs(0, 0, 9600), 0.0f);
        EXPECT_EQ(rig.maxAbs(1, 0, 9600), 0.0f);
        int playing = 0;
        for (auto* voice : rig.handler().voices)
            playing += voice->samplerModule.oscillator.playing ? 1 : 0;
        EXPECT_EQ(playing, 0);
    }
}

//==============================================================================
// The smart sub's fundamental at the note's pitch.
TEST(SmartSubSource, PlaysTheNotesFundamental)
{
    for (const int note : {45, 57})
    {
        SCOPED_TRACE(note);
        Rig rig;
        playOnly(rig, "SmartSubActive");
        rig.set("SmartOscSubRangeActive", false);
        rig.setParameter("SmartOscNumPartials", 1.0f);
        rig.noteOn(note);
        rig.render(4096);
        EXPECT_NEAR(cents(rig.measuredPitch(), noteHz(note)), 0.0, 0.1);
        EXPECT_GT(rms(rig.out[0], 0, rig.out[0].size()), 0.01);
    }
}

// More partials add the note's harmonics: with 8 of table 1 the spectrum
// holds peaks at the first harmonics, and left equals right without width.
TEST(SmartSubSource, PartialsAddHarmonicsAndWidthZeroIsMono)
{
    Rig rig;
    playOnly(rig, "SmartSubActive");
    rig.set("SmartOscSubRangeActive", false);
    rig.set("SmartOscDriveType", 0);
    rig.set("SmartOscConfigType", 1);
    rig.setParameter("SmartOscNumPartials", 8.0f);
    rig.setParameter("SmartOscWidth", 0.0f);
    rig.noteOn(45);
    rig.render(4096);
    rig.clearOutput();
    rig.render(1 << 15);
    EXPECT_EQ(rig.out[0], rig.out[1]);
    std::vector<double> signal(rig.out[0].begin(), rig.out[0].end());
    const auto m = magnitudes(signal, true, 4);
    const double binHz = 48000.0 / static_cast<double>(m.size() * 2 - 2);
    const auto at = [&](double hz) { return m[static_cast<size_t>(std::lround(hz / binHz))]; };
    const double noise = at(110.0 * 1.5);
    int harmonics = 0;
    for (int k = 1; k <= 8; ++k)
        harmonics += at(110.0 * k) > 100.0 * noise ? 1 : 0;
    EXPECT_GE(harmonics, 4);
}

//==============================================================================
// Grains of a 1 kHz sine sample at note 60 and root 0 sound at 1 kHz.
TEST(GranularSource, PlaysGrainsOfTheSampleAtTheNotesPitch)
{
    Rig rig;
    SampleFiles files;
    playOnly(rig, "GranularActive");
    rig.set("GranularFilterMode", 0);
    rig.set("GranularPlaybackMode", 0);
    rig.synth().getContentHandler().installSample(Target::granular, files.sine(1000.0, 96000));
    rig.noteOn(60);
    rig.render(4096);
    EXPECT_NEAR(cents(rig.measuredPitch(), 1000.0), 0.0, 1.0);
    EXPECT_GT(rms(rig.out[0], 0, rig.out[0].size()), 0.01);
    const auto& oscillator = rig.handler().voices[0]->granularModule.oscillator;
    EXPECT_GT(oscillator.activeGrainCount(), 0);
}

// The grains' pitch spread comes from the node's parameter handler: with an
// amount the grains' rates vary (distributed both ways around the note's),
// without one they are all the same.
TEST(GranularSource, RandomAmountsSpreadTheGrainsSettings)
{
    for (const float amount : {0.0f, 0.5f})
    {
        SCOPED_TRACE(amount);
        Rig rig;
        SampleFiles files;
        playOnly(rig, "GranularActive");
        rig.selectRange("GranularRate", 0); // in seconds: a grain every 25 ms
        rig.setParameter("GranularRate", 0.025f);
        rig.setParameter("GranularPerTickLayers", 8.0f);
        rig.setParameter("GranularPitchRandom", amount);
        rig.synth().getContentHandler().installSample(Target::granular, files.sine(1000.0, 96000));
        rig.noteOn(60);
        std::set<double> rates;
        int above = 0, below = 0;
        for (int block = 0; block < 40; ++block)
        {
            rig.render(480);
            const auto& oscillator = rig.handler().voices[0]->granularModule.oscillator;
            for (int i = 0; i < QXVGranularOscillator::numGrains; ++i)
            {
                const auto& grain = oscillator.grain(i);
                if (!grain.inUse || !grain.started || rates.count(grain.rate) > 0)
                    continue;
                rates.insert(grain.rate);
                above += grain.rate > 1.0 ? 1 : 0;
                below += grain.rate < 1.0 ? 1 : 0;
            }
        }
        if (amount == 0.0f)
        {
            EXPECT_EQ(rates.size(), 1u);
        }
        else
        {
            EXPECT_GT(rates.size(), 20u);
            EXPECT_GT(above, 5);
            EXPECT_GT(below, 5);
        }
    }
}

//==============================================================================
// The records from the node's values: the pitch offset as a ratio, the
// modulation amounts behind the FM switch, the layer mode, the tempo-synced
// speed table and the flex ratio from the tempos (120 BPM without a host).
TEST(SourceRecords, FollowTheNodesParametersAndState)
{
    Rig rig;
    auto& handler = rig.handler();
    auto& parameters = rig.synth().parameterHandler->parameters;
    rig.setParameter("SamplerOctaveTune", 1.0f);
    rig.setParameter("SamplerSemitoneTune", 3.0f);
    rig.setParameter("SamplerFineTune", 50.0f);
    rig.setParameter("SamplerModAmount", 0.7f);
    rig.setParameter("GranularModAmount", 0.7f);
    rig.setParameter("GranularPerTickLayers", 4.0f);
    rig.set("GranularLayerMode", 3);
    rig.set("GranularPlaybackMode", 4);
    rig.set("FMActive", false);
    rig.set("SamplerFlexSourceBPM", 60);
    ASSERT_TRUE(parameters[static_cast<size_t>(synthRow("GranularSpeed"))]->selectRange(1));
    rig.setParameter("GranularSpeed", 8.0f);
    rig.noteOn(60);
    rig.render(1024);

    auto sampler = handler.makeSamplerSettings();
    auto granular = handler.makeGranularSettings();
    EXPECT_NEAR(sampler.pitchRatio, 2.4481071f, 1e-6f);
    EXPECT_EQ(sampler.modAmount, 0.0f);
    EXPECT_EQ(granular.modAmount, 0.0f);
    EXPECT_EQ(granular.layersPerTick, 4);
    EXPECT_EQ(granular.layerMode, 2);
    EXPECT_FALSE(granular.freeRunning);
    EXPECT_EQ(granular.speed, 1.5f);
    EXPECT_EQ(granular.tempo, 120.0);
    EXPECT_EQ(sampler.flexRatio, 2.0f);
    EXPECT_EQ(sampler.sample, rig.synth().getContentHandler().samplerSample);
    EXPECT_EQ(granular.sample, rig.synth().getContentHandler().granularSample);

    rig.set("SamplerTuningMode", 1);
    rig.set("FMActive", true);
    rig.set("SamplerFlexSourceBPM", 0);
    rig.render(1024);
    sampler = handler.makeSamplerSettings();
    EXPECT_NEAR(sampler.pitchRatio, std::exp2(12.5f / 12.0f), 1e-6f);
    EXPECT_NEAR(sampler.modAmount, 0.7f, 1e-6f);
    EXPECT_EQ(sampler.flexRatio, 1.0f) << "a source tempo of 0 stretches nothing";
}

// Flex through the voice: a second-long burst at note 72 with the source at
// twice the tempo plays for two seconds an octave up.
TEST(SamplerFlexVoice, StretchesToTheTempoAndFollowsTheNote)
{
    Rig rig;
    SampleFiles files;
    playOnly(rig, "SamplerActive");
    rig.set("SamplerWarpMode", 1);
    rig.set("SamplerFlexSourceBPM", 240);
    rig.set("SamplerFilterMode", 0);
    rig.setParameter("SamplerStartPhaseSpray", 0.0f);
    juce::AudioBuffer<float> audio(2, 48000 * 3);
    audio.clear();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 48000; ++i)
            audio.setSample(c, 4800 + i, static_cast<float>(0.5 * std::sin(2.0 * pi * 1000.0 * i / 48000.0)));
    rig.synth().getContentHandler().installSample(Target::sampler, files.load(audio, 48000.0));
    rig.noteOn(72);
    rig.render(48000 * 3);
    const auto& x = rig.out[0];
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::abs(v));
    long first = -1, last = -1;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i]) > 0.5f * peak)
        {
            if (first < 0)
                first = static_cast<long>(i);
            last = static_cast<long>(i);
        }
    EXPECT_NEAR(static_cast<double>(last - first) / 48000.0, 2.0, 0.02);
    std::vector<double> middle(x.begin() + first + 24000, x.begin() + first + 24000 + 32768);
    const auto m = magnitudes(middle, true, 4);
    const double binHz = 48000.0 / static_cast<double>(m.size() * 2 - 2);
    EXPECT_NEAR(cents(peakBetween(m, binHz, 100.0, 20000.0), 2000.0), 0.0, 1.0);
}

//==============================================================================
// The sampler view's reading of a voice: the head moves with the note's
// ratio while the sample plays, and none once the voice has ended.
TEST(SamplerHead, IsPublishedWhileTheSamplerPlays)
{
    Rig rig;
    SampleFiles files;
    playOnly(rig, "SamplerActive");
    rig.set("SamplerPlaybackMode", 0);
    rig.setParameter("SamplerFadeIn", 0.0f);
    rig.setParameter("SamplerStartPhaseSpray", 0.0f);
    rig.synth().getContentHandler().installSample(Target::sampler, files.sine(1000.0, 48000));
    auto& voice = *rig.handler().voices[0];
    EXPECT_LT(voice.getSamplerHead().position, 0.0);
    rig.noteOn(72);
    rig.render(4800);
    const auto first = voice.getSamplerHead();
    EXPECT_NEAR(first.position, 2.0 * 4800.0, 4.0);
    EXPECT_NEAR(first.gain, 1.0f, 1e-6f);
    EXPECT_LT(first.partnerPosition, 0.0);
    rig.render(4800);
    EXPECT_NEAR(voice.getSamplerHead().position, 2.0 * 9600.0, 4.0);
    rig.noteOff(72);
    rig.render(48000);
    EXPECT_FALSE(voice.isActive());
    EXPECT_LT(voice.getSamplerHead().position, 0.0);
}

//==============================================================================
// A sample swapped out while voices, grains and captured records still hold
// it stays in the retire list: the blocks that drop the voices' references
// free nothing, and the message thread frees it once nothing else holds it.
TEST(SampleRetireList, TheAudioThreadNeverFreesASwappedSample)
{
    Rig rig;
    SampleFiles files;
    playOnly(rig, "SamplerActive");
    rig.set("GranularActive", true);
    auto& content = rig.synth().getContentHandler();
    std::weak_ptr<QXVInMemorySample> oldSampler, oldGrains;
    {
        auto sampler = files.sine(1000.0, 48000);
        auto grains = files.sine(500.0, 48000);
        oldSampler = sampler;
        oldGrains = grains;
        content.installSample(Target::sampler, std::move(sampler));
        content.installSample(Target::granular, std::move(grains));
    }
    for (int note : {60, 64, 67})
        rig.noteOn(note);
    rig.render(4800);
    // The originals the first installs replaced are freed by a pool job; until
    // it has run, the parcels that handed them over may not go.
    ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*rig.processor.getThreadPoolManager(), 5000));

    // The last reference outside the voices is the test's own; then it is dropped.
    content.installSample(Target::sampler, files.sine(2000.0, 48000));
    content.installSample(Target::granular, files.sine(2000.0, 48000));
    EXPECT_FALSE(oldSampler.expired());
    EXPECT_FALSE(oldGrains.expired());
    EXPECT_EQ(content.getNumRetiredSamples(), 2);

    std::size_t frees = 0;
    juce::AudioBuffer<float> buffer(rig.synth().getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 200; ++block)
    {
        if (block == 10)
            for (int note : {60, 64, 67})
                midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        buffer.clear();
        const ScopedAllocationCount count;
        rig.synth().processBlock(buffer, midi);
        frees += count.frees();
        midi.clear();
    }
    EXPECT_EQ(rig.activeVoices(), 0);
    EXPECT_EQ(frees, 0u);
    EXPECT_FALSE(oldSampler.expired());

    // Captured records and grains of idle voices may still hold the old
    // sampler sample until their next note; new notes let them go (and the
    // pool job that held the replaced originals has run).
    ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*rig.processor.getThreadPoolManager(), 5000));
    for (int round = 0; round < 3 && content.releaseRetiredSamples() > 0; ++round)
    {
        for (int note = 40; note < 80; ++note)
            rig.noteOn(note);
        rig.render(2048);
        for (int note = 40; note < 80; ++note)
            rig.noteOff(note);
        rig.render(48000);
    }
    EXPECT_EQ(content.releaseRetiredSamples(), 0);
    // A released original with no other owner is freed on a pool thread: wait for it.
    const auto freed = [](const std::weak_ptr<QXVInMemorySample>& sample)
    {
        for (int i = 0; i < 2000 && !sample.expired(); ++i)
            juce::Thread::sleep(1);
        return sample.expired();
    };
    EXPECT_TRUE(freed(oldSampler));
    EXPECT_TRUE(freed(oldGrains));
}

//==============================================================================
// Every source at work on 32 voices: granular at its fastest rate with 8
// layers of long grains and a random window shape, samplers in unison and
// with warp switched on and its processing mode changed every block, smart
// subs with punch and drive, legato hand-overs every 50 ms in mono play;
// ten seconds in all, in blocks of fixed and of random length. Nothing allocates.
TEST(VoiceSourcesAudioThread, EverySourceAtWorkAllocatesNothing)
{
    Rig rig(48000.0, 4096);
    SampleFiles files;
    for (const char* key : {"Wavetable1Active", "GranularActive", "SmartSubActive", "SamplerActive"})
        rig.set(key, true);
    rig.set("MaxNumVoices", 32);
    rig.set("SamplerPlaybackMode", 1);
    rig.setParameter("SamplerCrossfade", 0.2f);
    rig.setParameter("SamplerUnisonCount", 4.0f);
    rig.selectRange("GranularRate", 0); // in seconds, its shortest: 25 ms
    rig.setParameter("GranularRate", 0.025f);
    rig.setParameter("GranularPerTickLayers", 8.0f);
    rig.setParameter("GranularSize", 8.0f);
    rig.setParameter("GranularWindowShapeRandom", 1.0f);
    rig.setParameter("GranularPitchRandom", 0.3f);
    rig.setParameter("SmartOscPunchAmount", 0.5f);
    rig.setParameter("SmartOscNumPartials", 8.0f);
    rig.set("SmartOscDriveType", 3);
    auto& content = rig.synth().getContentHandler();
    content.installSample(Target::sampler, files.sine(440.0, 48000));
    content.installSample(Target::granular, files.sine(220.0, 48000));

    juce::Random random(20261219);
    juce::AudioBuffer<float> buffer(rig.synth().getTotalNumOutputChannels(), 4096);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);
    std::size_t allocations = 0;
    int lastNote = -1;
    for (int phase = 0; phase < 4; ++phase)
    {
        const bool mono = phase % 2 == 1;
        const bool randomBlocks = phase >= 2;
        rig.set("MaxNumVoices", mono ? 1 : 32);
        rig.set("LegatoModeActive", mono);
        int sinceNote = 0;
        for (int done = 0; done < 120000;)
        {
            const int length = randomBlocks ? 1 + random.nextInt(4096) : 512;
            rig.set("SamplerWarpMode", random.nextInt(2));
            rig.set("SamplerFlexProcessingMode", random.nextInt(3));
            midi.clear();
            if (!mono && rig.activeVoices() < 32)
                midi.addEvent(
                    juce::MidiMessage::noteOn(1 + random.nextInt(16), 36 + random.nextInt(48), 0.8f),
                    random.nextInt(length));
            if (mono && sinceNote >= 2400)
            {
                // The new key first, then the old one up: a legato hand-over.
                const int note = 48 + random.nextInt(24);
                midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
                if (lastNote >= 0)
                    midi.addEvent(juce::MidiMessage::noteOff(1, lastNote), 1);
                lastNote = note;
                sinceNote = 0;
            }
            buffer.setSize(buffer.getNumChannels(), length, false, false, true);
            buffer.clear();
            const ScopedAllocationCount count;
            rig.synth().processBlock(buffer, midi);
            allocations += count.count();
            done += length;
            sinceNote += length;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE(std::isfinite(buffer.getSample(c, i)));
        }
        midi.clear();
        for (int channel = 1; channel <= 16; ++channel)
            midi.addEvent(juce::MidiMessage::allNotesOff(channel), 0);
        buffer.setSize(buffer.getNumChannels(), 64, false, false, true);
        rig.synth().processBlock(buffer, midi);
        lastNote = -1;
    }
    EXPECT_EQ(allocations, 0u);
}

// The display voice's sampler takes the node's sampler settings at level, pan
// and sampler gain 0 dB with the content handler's sample, only when polled.
TEST(DisplayVoiceSampler, TakesTheSettingsAndTheSampleAtThePoll)
{
    Rig rig;
    SampleFiles files;
    rig.set("SamplerPlaybackMode", 2);
    rig.set("SamplerSampleRootNote", 7);
    rig.set("SamplerGain", -6.0);
    rig.setParameter("SamplerLevel", -12.0f);
    rig.setParameter("SamplerPan", 0.5f);
    rig.setParameter("SamplerStartPhase", 0.25f);
    rig.synth().getContentHandler().installSample(Target::sampler, files.sine(1000.0, 24000));
    auto& handler = rig.handler();
    rig.render(4096);
    const auto& before = handler.displayVoice->samplerModule.oscillator.settings;
    EXPECT_NE(before.playbackMode, 2) << "applied before the poll";
    ASSERT_TRUE(handler.pollDisplayVoice());
    const auto& s = handler.displayVoice->samplerModule.oscillator.settings;
    EXPECT_EQ(s.playbackMode, 2);
    EXPECT_EQ(s.sampleRootNote, 7);
    EXPECT_NEAR(s.startPhase, 0.25f, 1e-6f);
    EXPECT_EQ(s.level, 0.0f);
    EXPECT_EQ(s.pan, 0.0f);
    EXPECT_EQ(s.samplerGain, 0.0f);
    EXPECT_EQ(s.sample, rig.synth().getContentHandler().getHandedOverSamplerSample());
    EXPECT_EQ(s.sample, rig.synth().getContentHandler().samplerSample);
    EXPECT_NE(s.sample, nullptr);
}

// Memory follows use: no voice holds a grain pool while the granular source is
// off; switched on while a note plays, the pools are made on the switching
// thread, and the blocks after it play grains without allocating.
TEST(GranularSource, GrainPoolsAreMadeOnlyWhenTheSourceIsSwitchedOn)
{
    Rig rig;
    SampleFiles files;
    rig.synth().getContentHandler().installSample(Target::granular, files.sine(1000.0, 96000));
    const auto pools = [&rig]
    {
        int count = 0;
        rig.handler().forEachVoice([&count](QXVTessalySynthVoice& voice)
                                   { count += voice.granularModule.oscillator.hasGrainPool() ? 1 : 0; });
        return count;
    };
    rig.noteOn(60);
    rig.render(4800);
    EXPECT_EQ(pools(), 0);

    rig.set("GranularActive", true);
    EXPECT_EQ(pools(), QXVTessalyNode_VoiceHandler::numPoolVoices + 1);
    rig.noteOn(64);
    rig.render(512);
    juce::AudioBuffer<float> buffer(rig.synth().getTotalNumOutputChannels(), 512);
    bool finite = true;
    float loudest = 0.0f;
    std::size_t allocations = 0;
    {
        const ScopedAllocationCount counter;
        for (int block = 0; block < 20; ++block)
        {
            buffer.clear();
            rig.synth().processBlock(buffer, rig.midi);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                finite = finite && std::isfinite(buffer.getSample(0, i));
                loudest = std::max(loudest, std::abs(buffer.getSample(0, i)));
            }
        }
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(finite);
    EXPECT_GT(loudest, 0.01f);
    int grains = 0;
    for (auto* voice : rig.handler().voices)
        grains += voice->granularModule.oscillator.activeGrainCount();
    EXPECT_GT(grains, 0);
}

// Memory follows use: the sampler's flex vocoders stay unprepared (no memory)
// while warp is off; switched on while a note plays, the switching thread
// prepares them and the audio thread takes them up without allocating, and
// the warped note sounds.
TEST(SamplerFlexVoice, VocodersArePreparedOnlyWhenWarpIsSwitchedOn)
{
    Rig rig;
    SampleFiles files;
    playOnly(rig, "SamplerActive");
    rig.set("SamplerFilterMode", 0);
    rig.setParameter("SamplerStartPhaseSpray", 0.0f);
    rig.synth().getContentHandler().installSample(Target::sampler, files.sine(1000.0, 96000));
    const auto prepared = [&rig]
    {
        int count = 0;
        for (auto* voice : rig.handler().voices)
            count += voice->samplerModule.oscillator.flexProcessor->isPrepared() ? 1 : 0;
        return count;
    };
    rig.noteOn(60);
    rig.render(4800);
    EXPECT_EQ(prepared(), 0);

    rig.set("SamplerWarpMode", 1);
    juce::AudioBuffer<float> buffer(rig.synth().getTotalNumOutputChannels(), 512);
    float loudest = 0.0f;
    std::size_t allocations = 0, frees = 0;
    {
        const ScopedAllocationCount counter;
        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            rig.synth().processBlock(buffer, rig.midi);
            loudest = std::max(loudest, buffer.getMagnitude(0, 0, buffer.getNumSamples()));
        }
        allocations = counter.count();
        frees = counter.frees();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    EXPECT_EQ(prepared(), QXVTessalyNode_VoiceHandler::numPoolVoices);
    EXPECT_GT(loudest, 0.01f);
}
