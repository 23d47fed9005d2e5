// The synth's content handler on the product's engine: wavetables and samples
// read from fixture files and records, handed to the voices at the next
// block, the state it writes, the messages and issues of each outcome, rate
// conversion at every prepare, the audio thread's part of an install, and the
// root notes of restored states.

#include "managers/content/ContentTestSupport.h"

#include "TessalyAudioProcessor.h"
#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSynthKeys.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/content/QXVContentLoadFailures.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "nodes/QXVTessalyNode.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"
#include "support/SpectrumMeasure.h"

#include <gtest/gtest.h>

#include <soxr.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace tessaly::test;
using Target = QXVTessalyNode_ContentHandler::SampleTarget;

namespace
{
// Distinct and well-formed, so a test can tell from the uuid alone which record ended up
// installed.
const std::string userUuid = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const std::string otherUuid = "1b2c3d4e-5f6a-4b7c-8d9e-0f1a2b3c4d5e";
const std::string factoryUuid = "2c3d4e5f-6a7b-4c8d-9e0f-1a2b3c4d5e6f";

// A wavetable of `frames` frames, frame f a sine of f + 1 cycles.
juce::AudioBuffer<float> tableAudio(int frames)
{
    // Frames lie end to end in one channel: three frames make 6144 samples, and sample 5 of frame
    // 2 is at 2 * 2048 + 5 = 4101.
    juce::AudioBuffer<float> audio(1, frames * 2048);
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < 2048; ++i)
            audio.setSample(0, f * 2048 + i,
                            static_cast<float>(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi *
                                                              (f + 1) * i / 2048.0)));
    return audio;
}

// A complete processor on scratch folders, with short ways to its parts. Tests install content
// through content(), run blocks with render() or play(), and compare voices, records and state
// afterwards. The test thread plays both the message thread and the audio thread, so the moment
// between an install and the next block can be examined.
struct Rig
{
    Rig()
    {
        // The record of redownloads is reached through a static call and outlives a processor, so
        // it is cleared before and after each rig to keep tests independent.
        QXVContentLoadFailures::forgetRedownloadsForTesting();
        runMessageLoopFor(20);
    }
    ~Rig() { QXVContentLoadFailures::forgetRedownloadsForTesting(); }

    // Looked up at every call instead of being stored, so it stays right when a test replaces the
    // processor. A missing node or one of another type would be a null dereference here.
    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(processor->getGraph()->getNode(52)); }
    QXVTessalyNode_ContentHandler& content() { return synth().getContentHandler(); }
    QXVTessalyNode_VoiceHandler& voices() { return synth().getVoiceHandler(); }
    QXVDatabaseRecords& records() { return *processor->getDatabaseManager()->getRecords(); }
    std::deque<std::shared_ptr<QXVIssues::IssueBase>> issues()
    {
        return processor->getActionableIssueManager()->getIssues();
    }

    // Prepares the modules before the synth. Not every ID from 3 to 49 needs to have a node, so
    // gaps are skipped.
    void prepare(double rate, int block = 256)
    {
        for (int module = 3; module <= 49; ++module)
            if (auto* node = processor->getGraph()->getNode(module))
                node->prepareToPlay(rate, block);
        synth().prepareToPlay(rate, block);
    }

    void render(int blocks, int block = 256)
    {
        juce::AudioBuffer<float> buffer(synth().getTotalNumOutputChannels(), block);
        for (int b = 0; b < blocks; ++b)
        {
            // Events waiting in midi go into the first block only; they are cleared after it, so a
            // note-on is not repeated in later blocks.
            buffer.clear();
            synth().processBlock(buffer, midi);
            midi.clear();
        }
    }

    juce::File userFile(const juce::String& name) const
    {
        return folders.root().getChildFile("User").getChildFile(name);
    }

    // Writes the file and returns a matching record, but neither installs it nor stores it in the
    // database. A test that needs a lookup by uuid has to upsert the record itself.
    QXVDBWavetable userTable(const juce::String& name, int frames, const std::string& uuid = userUuid)
    {
        const auto file = userFile(name);
        EXPECT_TRUE(writeBytes(file, wavBytes(tableAudio(frames), 44100.0), true));
        return wavetableRecord(uuid, name.toStdString(), false, file.getFullPathName().toStdString());
    }

    QXVDBSample userSample(const juce::String& name, int length, double rate,
                           const std::string& uuid = userUuid)
    {
        const auto file = userFile(name);
        // The last argument of sineAudio is the number of cycles over the whole buffer, so the
        // pitch depends on length and rate.
        EXPECT_TRUE(writeBytes(file, wavBytes(sineAudio(2, length, 50.0), rate), true));
        return sampleRecord(uuid, name.toStdString(), false, file.getFullPathName().toStdString());
    }

    // A factory sample in the factory folder, its record in the database.
    QXVDBSample factorySample(int keyRoot, int bpm,
                              const juce::AudioBuffer<float>& audio = sineAudio(1, 4000, 20.0))
    {
        // Factory content carries no path of its own: the file is written where the content
        // manager looks for this uuid, and the upsert below lets a restore find the record.
        auto record = sampleRecord(factoryUuid, "Factory Loop", true, "content_folder");
        record.key_root = keyRoot;
        record.bpm = bpm;
        const auto file = processor->getBackendContentManager()->getSampleContentFile(factoryUuid, 0);
        EXPECT_TRUE(writeBytes(file, wavBytes(audio, 44100.0), true));
        EXPECT_TRUE(records().upsertRecord(record).value_or(false));
        return record;
    }

    // The synth's first output channel over `length` samples, the note held from the start.
    std::vector<double> play(int note, int length, int block = 256)
    {
        midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
        std::vector<double> out;
        juce::AudioBuffer<float> buffer(synth().getTotalNumOutputChannels(), block);
        // Whole blocks are rendered, so the result can be longer than asked for: a length of 1000
        // with blocks of 256 returns 1024 samples.
        while (static_cast<int>(out.size()) < length)
        {
            buffer.clear();
            synth().processBlock(buffer, midi);
            midi.clear();
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
        }
        // The note is released and eight more blocks are run and discarded, which gives it time to
        // fade before another call starts a note.
        midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        render(8, block);
        return out;
    }

    juce::var state(const char* key) { return synth().nodeState.getProperty(key); }

    // Declared before the processor, so the folders exist when it is built and are removed after
    // it is destroyed.
    ScopedTestFolders folders;
    // The factory folder has to be there before the processor's constructor runs, which is why
    // both steps share one initialiser.
    std::unique_ptr<TessalyAudioProcessor> processor = []
    {
        QXVBackendContentManager::getDefaultFactoryFolder().createDirectory();
        return std::make_unique<TessalyAudioProcessor>();
    }();
    juce::MidiBuffer midi;
};

std::vector<juce::String> names(const MessageRecorder& recorder)
{
    std::vector<juce::String> list;
    for (const auto& entry : recorder.entries)
        list.push_back(entry.name);
    return list;
}
} // namespace

TEST(ContentHandover, FreesOnlyWhatTheAudioSideNoLongerHolds)
{
    std::shared_ptr<int> audio = std::make_shared<int>(0);
    QXVContentHandover<int> handover(audio);
    // Weak pointers watch the values without keeping them alive, so expired() tells exactly when
    // the last owner let go.
    std::weak_ptr<int> first = audio;

    auto one = std::make_shared<int>(1);
    std::weak_ptr<int> oneSeen = one;
    handover.post(std::move(one));
    handover.post(std::make_shared<int>(2)); // overtakes 1 before the audio side took it
    // release() returns how many values are still waiting. Value 1 has been freed by now and value
    // 2 has not been taken yet, which leaves one.
    EXPECT_EQ(handover.release(), 1) << "the overtaken parcel goes at once";
    EXPECT_TRUE(oneSeen.expired());

    EXPECT_TRUE(handover.take());
    EXPECT_EQ(*audio, 2);
    EXPECT_FALSE(handover.take()) << "one value, taken once";
    EXPECT_FALSE(first.expired()) << "the replaced value is not freed on the taking thread";

    // Stands for a voice that still plays the replaced value. While this copy lives the use count
    // stays above the handover's own share and release() must keep the value.
    auto voiceCopy = first.lock();
    EXPECT_EQ(handover.release(), 1) << "a voice still holds the replaced value";
    voiceCopy.reset();
    EXPECT_EQ(handover.release(), 0);
    EXPECT_TRUE(first.expired());

    handover.post(std::make_shared<int>(3));
    // Installs without waiting for take(). Value 3 must not arrive later and overwrite the newer
    // 4, so the waiting parcel is dropped as well.
    handover.setDirectly(std::make_shared<int>(4));
    EXPECT_FALSE(handover.take()) << "a direct install drops the waiting parcel";
    EXPECT_EQ(*audio, 4);
    EXPECT_EQ(handover.release(), 0);
}

TEST(ContentHandover, HandsWhatItFreesToItsDisposer)
{
    std::shared_ptr<int> audio = std::make_shared<int>(0);
    QXVContentHandover<int> handover(audio);
    std::weak_ptr<int> first = audio;
    handover.post(std::make_shared<int>(1));
    ASSERT_TRUE(handover.take());

    std::vector<std::shared_ptr<int>> disposed;
    // Takes over ownership of the pointers, so the values live on in disposed until that list is
    // cleared.
    const auto keep = [&disposed](std::vector<std::shared_ptr<int>> values)
    {
        for (auto& value : values)
            disposed.push_back(std::move(value));
    };
    // Zero, because a value given to the disposer no longer counts as waiting even though it has
    // not been destroyed yet.
    EXPECT_EQ(handover.release(keep), 0);
    ASSERT_EQ(disposed.size(), 1u);
    EXPECT_EQ(disposed.front(), first.lock())
        << "the replaced value reaches the disposer, not freed by the handover";
    disposed.clear();
    EXPECT_TRUE(first.expired());

    int calls = 0;
    EXPECT_EQ(handover.release([&calls](auto) { ++calls; }), 0);
    EXPECT_EQ(calls, 0) << "nothing freed, no call";
}

TEST(ContentHandler, AReplacedSampleIsFreedOnAPoolThread)
{
    Rig rig;
    rig.prepare(44100.0);
    ASSERT_TRUE(rig.content().setDBSamplerSample(rig.userSample("Old.rz_wav", 44100, 44100.0), true));
    rig.render(1);
    // Watched weakly after the block that installed it; a strong pointer here would itself keep
    // the sample from being freed.
    std::weak_ptr<QXVInMemorySample> old = rig.content().samplerSample;
    ASSERT_FALSE(old.expired());

    ASSERT_TRUE(
        rig.content().setDBSamplerSample(rig.userSample("New.rz_wav", 2000, 44100.0, otherUuid), true));
    rig.render(1); // the voices and the audio side let go of the old sample
    auto& pools = *rig.processor->getThreadPoolManager();
    // Jobs left over from loading are finished first, so the wait after the release covers the job
    // that frees the sample.
    ASSERT_TRUE(waitUntilNoJobs(pools, 5000));
    rig.content().releaseRetiredSamples();
    // Handed to a pool job rather than freed on the message thread.
    EXPECT_TRUE(waitUntilNoJobs(pools, 5000));
    EXPECT_TRUE(dispatchUntil([&old] { return old.expired(); }, 5000));
    EXPECT_EQ(rig.content().getNumRetiredSamples(), 0);
}

TEST(ContentHandler, AnOscillatorOtherThanOneOrTwoChangesNothing)
{
    Rig rig;
    rig.prepare(48000.0);
    const auto record = rig.userTable("Pad.rz_table", 4);
    MessageRecorder posted(rig.processor.get(), {"NEW_WAVETABLE_LOADED_1", "NEW_WAVETABLE_LOADED_2"});
    // Voice frames, state and record are noted beforehand, since a refused oscillator number must
    // leave all three alone.
    const auto frames = rig.voices().voices[0]->wavetable1Module.oscillator.getFrames();
    const auto uuid = rig.state("Wavetable1UUID");
    const auto before = rig.content().getRecords().wavetable1.uuid;
    for (int oscillator : {0, 3, -1})
        EXPECT_FALSE(rig.content().setDBWavetable(record, oscillator, true)) << oscillator;
    // A parcel posted by mistake would reach the voices only in a block, so one is rendered before
    // comparing.
    rig.render(1);
    EXPECT_EQ(rig.voices().voices[0]->wavetable1Module.oscillator.getFrames(), frames);
    EXPECT_EQ(rig.state("Wavetable1UUID"), uuid);
    EXPECT_EQ(rig.content().getRecords().wavetable1.uuid, before);
    EXPECT_TRUE(posted.entries.empty());
    EXPECT_TRUE(rig.issues().empty());
}

TEST(ContentHandler, AWavetableReachesEveryVoiceAtTheNextBlock)
{
    // The second round installs without writing state: voices and records change in both rounds,
    // the stored uuid and name only in the first.
    for (const bool writeState : {true, false})
    {
        SCOPED_TRACE(writeState);
        Rig rig;
        rig.prepare(48000.0);
        const auto record = rig.userTable("Pad.rz_table", 5);
        MessageRecorder posted(rig.processor.get(), {"NEW_WAVETABLE_LOADED_1", "NEW_WAVETABLE_LOADED_2"});
        const auto oldFrames = rig.voices().voices[0]->wavetable1Module.oscillator.getFrames();
        const auto oldFrames2 = rig.voices().voices[0]->wavetable2Module.oscillator.getFrames();
        const auto oldUuid = rig.state("Wavetable1UUID");

        ASSERT_TRUE(rig.content().setDBWavetable(record, 1, writeState));
        const auto frames = rig.content().getInstalledFrames(1);
        ASSERT_NE(frames, nullptr);
        EXPECT_EQ(frames->getNumFrames(), 5);
        // The display voice is updated within the install call, whereas the pool voices keep their
        // old frames until the audio side takes the new ones at the start of a block.
        EXPECT_EQ(rig.voices().displayVoice->wavetable1Module.oscillator.getFrames(), frames)
            << "the display voice has them at once";
        EXPECT_EQ(rig.voices().voices[7]->wavetable1Module.oscillator.getFrames(), oldFrames)
            << "the pool voices wait for the block";
        EXPECT_EQ(names(posted), std::vector<juce::String>{"NEW_WAVETABLE_LOADED_1"});

        rig.render(1);
        for (auto* voice : rig.voices().voices)
        {
            EXPECT_EQ(voice->wavetable1Module.oscillator.getFrames(), frames);
            EXPECT_EQ(voice->wavetable2Module.oscillator.getFrames(), oldFrames2) << "oscillator 2 untouched";
        }
        EXPECT_EQ(rig.content().getRecords().wavetable1.uuid, userUuid);
        if (writeState)
        {
            EXPECT_EQ(rig.state("Wavetable1UUID").toString(), juce::String(userUuid));
            EXPECT_EQ(rig.state("Wavetable1Name").toString(), "Pad.rz_table");
        }
        else
            EXPECT_EQ(rig.state("Wavetable1UUID"), oldUuid);
    }
}

TEST(ContentHandler, AMissingUserWavetableRaisesItsIssueAndThePreviousOnePlaysOn)
{
    Rig rig;
    rig.prepare(48000.0);
    // A different table is installed first, so that keeping the previous one can be told from
    // falling back to the default.
    ASSERT_TRUE(rig.content().setDBWavetable(rig.userTable("Keep.rz_table", 2, otherUuid), 1, true));
    rig.render(1);
    const auto kept = rig.content().getInstalledFrames(1);

    const auto gone = rig.userTable("Gone.rz_table", 3);
    // The record stays valid while its file is gone, which is the case that has to raise an issue.
    ASSERT_TRUE(rig.userFile("Gone.rz_table").deleteFile());
    MessageRecorder posted(rig.processor.get(), {"NEW_WAVETABLE_LOADED_1"});
    EXPECT_FALSE(rig.content().setDBWavetable(gone, 1, true));
    rig.render(1);

    const auto queued = rig.issues();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued.front()->getTitle(), "Missing user wavetable");
    // The message names oscillator 1, so a replacement picked by the user goes to the oscillator
    // whose wavetable was missing.
    EXPECT_EQ(queued.front()->dispatchMessage, "BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1");
    for (auto* voice : rig.voices().voices)
        EXPECT_EQ(voice->wavetable1Module.oscillator.getFrames(), kept);
    EXPECT_EQ(rig.state("Wavetable1UUID").toString(), juce::String(otherUuid));
    EXPECT_EQ(rig.content().getRecords().wavetable1.uuid, otherUuid);
    EXPECT_TRUE(posted.entries.empty());
}

TEST(ContentHandler, UuidsThatAreNoContentUuidsBuildNoPath)
{
    Rig rig;
    // A readable file sits behind the record's path, so a refusal can only come from the uuid and
    // not from a missing file.
    const auto bait = rig.userFile("bait.rz_wav");
    ASSERT_TRUE(writeBytes(bait, wavBytes(sineAudio(1, 100, 1.0), 44100.0), true));
    const juce::String longText = juce::String::repeatedString("a", 10 * 1024 * 1024);
    for (const auto& uuid :
         {juce::String("../../etc"), juce::String("/abs"), juce::String("a/b"), juce::String(), longText})
    {
        for (const bool factory : {true, false})
        {
            auto table =
                wavetableRecord(uuid.toStdString(), "x", factory, bait.getFullPathName().toStdString());
            auto sample =
                sampleRecord(uuid.toStdString(), "x", factory, bait.getFullPathName().toStdString());
            // The log grows through all rounds, so only the text added after this position is
            // searched.
            const auto before = ScopedTestFolders::readLog().length();
            EXPECT_FALSE(rig.content().setDBWavetable(table, 1, true));
            EXPECT_FALSE(rig.content().setDBSamplerSample(sample, true));
            const auto added = ScopedTestFolders::readLog().substring(before);
            int warnings = 0;
            for (const auto& line : juce::StringArray::fromLines(added))
                warnings += line.contains("[WARN") && line.contains("no content uuid") ? 1 : 0;
            // One warning for the wavetable and one for the sample. The failure text is cut, as a
            // round's log could be very long.
            EXPECT_EQ(warnings, 2) << factory << added.substring(0, 2000);
        }
    }
    EXPECT_TRUE(bait.existsAsFile());
    EXPECT_TRUE(rig.issues().empty());
}

TEST(ContentHandler, ASampleReachesEverySoundingVoiceAtTheNextBlock)
{
    Rig rig;
    rig.prepare(44100.0);
    // Notes 40 to 47 make eight sounding voices, the number expected again after the install.
    for (int note = 40; note < 48; ++note)
        rig.midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
    rig.render(2);
    MessageRecorder posted(rig.processor.get(), {"GRANULAR_NEW_SAMPLE_LOADED", "SAMPLER_NEW_SAMPLE_LOADED"});

    ASSERT_TRUE(rig.content().setDBGranularSample(rig.userSample("Grain.rz_wav", 3000, 44100.0), true));
    ASSERT_TRUE(
        rig.content().setDBSamplerSample(rig.userSample("Loop.rz_wav", 2000, 44100.0, otherUuid), true));
    EXPECT_EQ(names(posted),
              (std::vector<juce::String>{"GRANULAR_NEW_SAMPLE_LOADED", "SAMPLER_NEW_SAMPLE_LOADED"}));
    const auto grains = rig.content().getOriginalSample(Target::granular);
    const auto loop = rig.content().getOriginalSample(Target::sampler);
    ASSERT_TRUE(grains->isLoaded());
    EXPECT_EQ(rig.voices().displayVoice->granularModule.oscillator.settings.sample, grains);

    rig.render(1);
    EXPECT_EQ(rig.content().granularSample, grains);
    EXPECT_EQ(rig.content().samplerSample, loop);
    int sounding = 0;
    for (auto* voice : rig.voices().voices)
    {
        // Idle voices are checked along with the sounding ones, because a note started later must
        // find the new sample too.
        EXPECT_EQ(voice->granularModule.oscillator.settings.sample, grains);
        EXPECT_EQ(voice->samplerModule.oscillator.settings.sample, loop);
        sounding += voice->isActive() ? 1 : 0;
    }
    // Still eight active voices: exchanging the samples must not end the notes that were being
    // held.
    EXPECT_EQ(sounding, 8);
    EXPECT_EQ(rig.state("GranularSampleUUID").toString(), juce::String(userUuid));
    EXPECT_EQ(rig.state("SamplerSampleName").toString(), "Loop.rz_wav");
}

// The record's key is a pitch class, 1 (C) to 12 (B); the root note stays
// within its control's 0 to 11 (a key that is no pitch class gives C).
TEST(ContentHandler, AFactorySampleWritesItsRootNoteAndAUserSampleLeavesIt)
{
    // Root is the key minus one, so 5 gives 4 and 12 gives 11. The keys -1, 0, 13 and 61 are
    // outside 1 to 12 and give 0.
    const struct
    {
        int keyRoot, root;
    } cases[] = {{1, 0}, {-1, 0}, {0, 0}, {5, 4}, {12, 11}, {13, 0}, {61, 0}};
    for (const auto& c : cases)
    {
        Rig rig;
        // 33 cannot come out of the conversion, so an install that left the root note alone would
        // show up even where 0 is expected.
        rig.synth().nodeState.setProperty("SamplerSampleRootNote", 33, nullptr);
        ASSERT_TRUE(rig.content().setDBSamplerSample(rig.factorySample(c.keyRoot, 96), true));
        EXPECT_EQ(static_cast<int>(rig.state("SamplerSampleRootNote")), c.root) << c.keyRoot;
        EXPECT_EQ(static_cast<int>(rig.state("SamplerFlexSourceBPM")), 96);
        EXPECT_TRUE(rig.state("SamplerFlexSourceBPM").isInt());
    }
    Rig rig;
    rig.synth().nodeState.setProperty("GranularSampleRootNote", 33, nullptr);
    ASSERT_TRUE(rig.content().setDBGranularSample(rig.userSample("Mine.rz_wav", 500, 44100.0), true));
    EXPECT_EQ(static_cast<int>(rig.state("GranularSampleRootNote")), 33);
}

TEST(ContentHandler, ClearingTheSamplerStopsItAndKeepsItsFlexSettings)
{
    Rig rig;
    rig.prepare(44100.0);
    ASSERT_TRUE(rig.content().setDBSamplerSample(rig.userSample("Loop.rz_wav", 44100, 44100.0), true));
    rig.synth().nodeState.setProperty("SamplerFlexSourceBPM", 123, nullptr);
    rig.synth().nodeState.setProperty("SamplerFlexProcessingMode", 2, nullptr);
    rig.synth().nodeState.setProperty("SamplerSampleRootNote", 7, nullptr);
    rig.midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    rig.render(2);
    auto* voice = rig.voices().noteOrder.back();
    // Set by hand so that the check after the next block has something to see being switched off.
    voice->samplerModule.oscillator.playing = true; // as a sounding sampler is

    MessageRecorder posted(rig.processor.get(), {"SAMPLER_NEW_SAMPLE_LOADED"});
    rig.content().clearSamplerSample(true);
    EXPECT_EQ(posted.entries.size(), 1u);
    EXPECT_TRUE(rig.content().getRecords().samplerSample.uuid.empty());
    EXPECT_EQ(rig.state("SamplerSampleUUID").toString(), "");
    EXPECT_EQ(rig.state("SamplerSampleName").toString(), "");
    // The root note belongs to the sample and falls back from 7 to 0. The source tempo and
    // processing mode are the user's settings and stay.
    EXPECT_EQ(static_cast<int>(rig.state("SamplerSampleRootNote")), 0);
    EXPECT_EQ(static_cast<int>(rig.state("SamplerFlexSourceBPM")), 123);
    EXPECT_EQ(static_cast<int>(rig.state("SamplerFlexProcessingMode")), 2);

    rig.render(1);
    EXPECT_FALSE(voice->samplerModule.oscillator.playing);
    // After clearing there is still an object to point to, one that holds no audio, so the pointer
    // can be used without a null check.
    EXPECT_FALSE(rig.content().samplerSample->isLoaded());
}

TEST(ContentHandler, EveryPrepareConvertsFromTheFileRateData)
{
    Rig rig;
    const int length = 9600;
    ASSERT_TRUE(rig.content().setDBSamplerSample(rig.userSample("Rate.rz_wav", length, 32000.0), true));
    EXPECT_EQ(rig.content().samplerSample->getSampleRate(), 32000.0f) << "the file's rate until a prepare";

    // Returning to 48000 after 44100 matters: converting the 44100 version again would add its
    // losses, while converting from the file's data gives the same audio as the first time.
    for (const double rate : {48000.0, 44100.0, 48000.0})
    {
        rig.prepare(rate);
        rig.render(1);
        EXPECT_EQ(rig.content().samplerSample->getSampleRate(), static_cast<float>(rate));
    }
    EXPECT_EQ(rig.content().getOriginalSample(Target::sampler)->getSampleRate(), 32000.0f);

    // One direct conversion of the file's audio.
    const auto& original = rig.content().getOriginalSample(Target::sampler)->getBuffer();
    const auto& converted = rig.content().samplerSample->getBuffer();
    // 9600 samples at 32000 Hz become 9600 * 1.5 = 14400 at 48000 Hz. Rounding up keeps a last
    // partial sample when the ratio does not divide evenly.
    const size_t outLength = static_cast<size_t>(std::ceil(length * 48000.0 / 32000.0));
    ASSERT_EQ(converted.getNumSamples(), static_cast<int>(outLength));
    double error = 0.0, power = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        // The same conversion made once, straight from the file's audio.
        std::vector<float> reference(outLength);
        size_t done = 0;
        // Each channel is converted as a mono stream of its own, so the interleaved format fits
        // the separate channel buffers.
        const auto io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const auto spec = soxr_quality_spec(SOXR_24_BITQ, 0);
        ASSERT_EQ(soxr_oneshot(32000.0, 48000.0, 1, original.getReadPointer(c), static_cast<size_t>(length),
                               nullptr, reference.data(), reference.size(), &done, &io, &spec, nullptr),
                  nullptr);
        // A conversion that delivered little or nothing would leave hardly any samples to compare,
        // and the error would then look small for no good reason.
        ASSERT_GT(done, outLength / 2);
        for (size_t i = 0; i < outLength && i < done; ++i)
        {
            const double d = converted.getSample(c, static_cast<int>(i)) - reference[i];
            error += d * d;
            power += static_cast<double>(reference[i]) * reference[i];
        }
    }
    // The limit of -120 dB is an error power of 10^-12 of the signal's. The tiny addend keeps the
    // logarithm finite: no error at all gives -300 dB.
    EXPECT_LT(10.0 * std::log10(error / power + 1.0e-30), -120.0);
}

TEST(ContentHandler, InstallsWhilePlayingNeitherAllocateOnTheAudioThreadNorSilenceABlock)
{
    Rig rig;
    rig.prepare(48000.0);
    rig.synth().nodeState.setProperty("MaxNumVoices", 32, nullptr);
    std::vector<QXVDBWavetable> tables{rig.userTable("A.rz_table", 2),
                                       rig.userTable("B.rz_table", 3, otherUuid)};
    std::vector<QXVDBSample> samples{rig.userSample("C.rz_wav", 4000, 44100.0),
                                     rig.userSample("D.rz_wav", 3000, 48000.0, otherUuid)};
    // 32 notes, 30 to 61, to fill the 32 voices allowed above. The channel runs from 1 to 15, so
    // note 30 is on channel 1 and note 44 on channel 15.
    for (int note = 30; note < 62; ++note)
        rig.midi.addEvent(juce::MidiMessage::noteOn(1 + note % 15, note, 0.8f), 0);
    rig.render(4);

    // The fixed seed repeats the same block sizes in every run.
    juce::Random random(28);
    juce::AudioBuffer<float> buffer(rig.synth().getTotalNumOutputChannels(), 512);
    juce::MidiBuffer noMidi;
    int silent = 0;
    size_t allocations = 0, frees = 0;
    for (int install = 0; install < 100; ++install)
    {
        // Kinds 0 and 1 are oscillators 1 and 2, kind 2 is the granular sample and kind 3 the
        // sampler. The item changes every four installs: number 5 puts the second table into
        // oscillator 2. Each target thus switches back and forth between its two items.
        const int kind = install % 4;
        if (kind < 2)
        {
            ASSERT_TRUE(
                rig.content().setDBWavetable(tables[static_cast<size_t>(install / 4 % 2)], 1 + kind, false));
        }
        else if (kind == 2)
        {
            ASSERT_TRUE(
                rig.content().setDBGranularSample(samples[static_cast<size_t>(install / 4 % 2)], false));
        }
        else
            ASSERT_TRUE(
                rig.content().setDBSamplerSample(samples[static_cast<size_t>(install / 4 % 2)], false));
        // The first half uses a constant 256, the second half any size from 1 to 512, which stays
        // within the buffer allocated before the loop.
        const int n = install < 50 ? 256 : 1 + random.nextInt(512);
        buffer.setSize(buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        {
            // The scope covers processBlock alone. The install before it may allocate, and so may
            // the release after it.
            ScopedAllocationCount count;
            rig.synth().processBlock(buffer, noMidi);
            allocations += count.count();
            frees += count.frees();
        }
        // Only a block that is exactly zero counts as silent, which is what a dropout during an
        // exchange would leave while 32 notes are held.
        silent += buffer.getMagnitude(0, 0, n) == 0.0f ? 1 : 0;
        // Released just once in eight installs, so replaced content piles up and the audio side
        // works with several retired items around.
        if (install % 8 == 7)
            rig.content().releaseRetiredSamples();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    EXPECT_EQ(silent, 0);
    // Lets pending messages run before counting, so that cleanup driven by the message loop has
    // had its turn.
    runMessageLoopFor(300);
    EXPECT_LE(rig.content().getNumRetiredSamples(), 4) << "replaced content is freed off the audio thread";
}

// A saved project plays the wavetable it was saved with: the restore installs
// what the state names, and a state naming the default wavetable gets it back
// without fetching anything.
TEST(ContentHandler, ARestoredStateInstallsTheWavetableItNames)
{
    Rig rig;
    rig.prepare(48000.0);
    const auto defaultFrames = rig.content().getInstalledFrames(1);
    ASSERT_NE(defaultFrames, nullptr);
    const auto record = rig.userTable("Pad.rz_table", 5);
    // The state holds the uuid, so the restore needs the record in the database to find the file.
    ASSERT_TRUE(rig.records().upsertRecord(record).value_or(false));
    ASSERT_TRUE(rig.content().setDBWavetable(record, 1, true));
    juce::MemoryBlock withPad;
    rig.processor->getStateInformation(withPad);

    // Without a uuid the oscillator goes back to the default wavetable. Its state is saved second,
    // so the two restores below each have to change what is installed.
    rig.content().setWavetableByUuid(1, true);
    ASSERT_EQ(rig.state("Wavetable1UUID").toString(), QXVDefaultContent::defaultWavetableUuid());
    juce::MemoryBlock withDefault;
    rig.processor->getStateInformation(withDefault);

    rig.processor->setStateInformation(withPad.getData(), static_cast<int>(withPad.getSize()));
    auto frames = rig.content().getInstalledFrames(1);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->getNumFrames(), 5) << "the restore plays the saved wavetable";
    EXPECT_EQ(rig.content().getRecords().wavetable1.uuid, userUuid);
    rig.render(1);
    EXPECT_EQ(rig.voices().voices[0]->wavetable1Module.oscillator.getFrames(), frames);

    rig.processor->setStateInformation(withDefault.getData(), static_cast<int>(withDefault.getSize()));
    frames = rig.content().getInstalledFrames(1);
    ASSERT_NE(frames, nullptr);
    // Frame counts are compared, not pointers, since a restore may build the default table anew.
    EXPECT_EQ(frames->getNumFrames(), defaultFrames->getNumFrames());
    EXPECT_EQ(rig.content().getRecords().wavetable1.uuid,
              QXVDefaultContent::defaultWavetableUuid().toStdString());
    EXPECT_EQ(rig.state("Wavetable1UUID").toString(), QXVDefaultContent::defaultWavetableUuid());
}

namespace
{
// Note 60 in equal temperament: 440 * 2^(-9/12).
constexpr double middleC = 261.6255653005986;

// A factory sample that sounds middle C, two seconds at 44.1 kHz.
juce::AudioBuffer<float> middleCTone()
{
    constexpr int length = 88200;
    // sineAudio takes cycles per buffer, so two seconds of middle C are about 523.25 cycles.
    return sineAudio(1, length, middleC * length / 44100.0);
}

// The strongest partial of a steady tone: its pitch.
double pitchOf(const std::vector<double>& signal, double rate)
{
    const auto m = spectrum::magnitudes(signal, false, 4);
    // A real spectrum of N points has N / 2 + 1 bins, so N is twice the bin count minus 2. With
    // 16385 bins at 44100 Hz that is 32768 points and about 1.35 Hz per bin.
    const double binHz = rate / static_cast<double>(m.size() * 2 - 2);
    return spectrum::peakBetween(m, binHz, 20.0, rate / 2.0 - 100.0);
}

double frequencyOfNote(int note)
{
    // Equal temperament around note 69 at 440 Hz; note 67 comes out at about 392 Hz.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// The log's lines since `from` that name the key, its old and its new value.
int rootNoteLines(int from, const char* key, const juce::String& old, int now)
{
    int lines = 0;
    // The quotes keep an old value of 60 from matching inside a longer number, and the line's end
    // fixes the new value, so 1 is not mistaken for the start of 11.
    for (const auto& line : juce::StringArray::fromLines(ScopedTestFolders::readLog().substring(from)))
        lines +=
            line.contains(key) && line.contains(old.quoted()) && line.endsWith("now " + juce::String(now))
                ? 1
                : 0;
    return lines;
}
} // namespace

// Earlier builds stored a factory sample's MIDI note as its root note (60 for
// one rendered at middle C, 72 for one an octave higher, since moved to the
// middle octave). A project saved so and opened by a new instance plays each
// sample at its key again, and the editor's Root control shows what plays.
TEST(ContentHandler, AProjectHoldingASamplesMidiNoteAsItsRootPlaysItAtItsKey)
{
    Rig rig;
    rig.prepare(44100.0);
    const auto record = rig.factorySample(1, 0, middleCTone());
    ASSERT_TRUE(rig.content().setDBSamplerSample(record, true));
    ASSERT_TRUE(rig.content().setDBGranularSample(record, true));
    auto* state = &rig.synth().nodeState;
    // The wavetable oscillator is switched off so that the pitch measured later comes from the
    // sample alone.
    state->setProperty("Wavetable1Active", false, nullptr);
    // Written over the root notes the installs have just set, which puts the old values 60 and 72
    // into the saved project.
    state->setProperty("SamplerSampleRootNote", 60, nullptr);
    state->setProperty("GranularSampleRootNote", 72, nullptr);
    juce::MemoryBlock project;
    rig.processor->getStateInformation(project);

    // Destroyed before the new one is built, as a plain assignment would have both alive for a
    // moment. The folders belong to the rig and stay, with the factory file still in them.
    rig.processor.reset();
    rig.processor = std::make_unique<TessalyAudioProcessor>();
    runMessageLoopFor(20);
    const int logged = ScopedTestFolders::readLog().length();
    rig.processor->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    // The samples may arrive through messages after the restore has returned, so the loop runs
    // until both records name the factory sample.
    ASSERT_TRUE(dispatchUntil(
        [&rig]
        {
            const auto records = rig.content().getRecords();
            return records.samplerSample.uuid == factoryUuid && records.granularSample.uuid == factoryUuid;
        },
        5000));

    // The earlier pointer went into the destroyed processor's node and has to be fetched again.
    state = &rig.synth().nodeState;
    // The type counts too: a converted root note is stored as an int, so the text "0" would fail
    // here.
    EXPECT_TRUE(state->getProperty("SamplerSampleRootNote").equalsWithSameType(0));
    EXPECT_TRUE(state->getProperty("GranularSampleRootNote").equalsWithSameType(0));
    EXPECT_EQ(rootNoteLines(logged, "SamplerSampleRootNote", "60", 0), 1);
    EXPECT_EQ(rootNoteLines(logged, "GranularSampleRootNote", "72", 0), 1);

    // The Root moved in the editor, then the host's undo: the project applied again in place.
    state->setProperty("SamplerSampleRootNote", 5, nullptr);
    const int again = ScopedTestFolders::readLog().length();
    rig.processor->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    EXPECT_TRUE(state->getProperty("SamplerSampleRootNote").equalsWithSameType(0));
    EXPECT_TRUE(state->getProperty("GranularSampleRootNote").equalsWithSameType(0));
    // Counted from the second position: applying the project again converts the stored 60 again
    // and logs it once more.
    EXPECT_EQ(rootNoteLines(again, "SamplerSampleRootNote", "60", 0), 1);

    // The new processor has not been prepared yet, and it needs a sample rate before it can play.
    rig.prepare(44100.0);
    constexpr int note = 67;
    for (const char* source : {"SamplerActive", "GranularActive"})
    {
        // One source at a time, so a wrong pitch can be traced to the sampler or to the granular
        // oscillator.
        state->setProperty("SamplerActive", juce::String(source) == "SamplerActive", nullptr);
        state->setProperty("GranularActive", juce::String(source) == "GranularActive", nullptr);
        const auto played = rig.play(note, 4096 + 32768);
        // The first 4096 samples are left out so the start of the note does not disturb the
        // measurement; 32768 remain.
        const std::vector<double> held(played.begin() + 4096, played.end());
        const double found = pitchOf(held, 44100.0);
        // Half a semitone of tolerance. A root note that is off by one would shift the pitch by
        // 100 cents and fail.
        EXPECT_NEAR(spectrum::cents(found, frequencyOfNote(note)), 0.0, 50.0)
            << source << ": note " << note << " sounds " << found << " Hz";
    }
}

// A stored root note is outside input: a whole number of 0 to 11 stays as
// stored (a restored project holds it as text), any other number becomes its
// pitch class, and what is no number becomes C; each change is logged.
TEST(ContentHandler, APresetsRootNoteOutsideTheOctaveLoadsAsItsPitchClass)
{
    // -1 wraps upwards to 11, 127 is 10 * 12 + 7 and gives 7, and 4.5 loses its fraction. The text
    // "7" is a valid whole number and keeps its type, while "C#" and NaN are no numbers and give
    // 0.
    const struct
    {
        juce::var stored;
        int root;
        bool kept;
    } cases[] = {{-1, 11, false},  {0, 0, true},
                 {11, 11, true},   {12, 0, false},
                 {60, 0, false},   {127, 7, false},
                 {"7", 7, true},   {4.5, 4, false},
                 {"C#", 0, false}, {std::numeric_limits<double>::quiet_NaN(), 0, false}};
    Rig rig;
    // The record's own key is C, so an 11 or a 7 after loading shows that the root came from the
    // preset and was not overwritten from the record.
    const auto record = rig.factorySample(1, 0);
    ASSERT_TRUE(rig.content().setDBSamplerSample(record, true));
    ASSERT_TRUE(rig.content().setDBGranularSample(record, true));
    auto& actions = rig.processor->getPresetManager()->getPresetActions();
    auto& state = rig.synth().nodeState;
    for (const auto& c : cases)
    {
        const auto stored = c.stored.toString();
        SCOPED_TRACE(stored.toStdString());
        juce::ValueTree preset;
        actions.createPresetState(preset, false);
        auto section = preset.getChildWithName("App_State")
                           .getChildWithName("Node_Properties")
                           .getChildWithName(state.getType());
        ASSERT_TRUE(section.isValid());
        // The values are planted in the finished preset tree, past any conversion that the running
        // synth would apply to its own state.
        section.setProperty("SamplerSampleRootNote", c.stored, nullptr);
        section.setProperty("GranularSampleRootNote", c.stored, nullptr);
        const int logged = ScopedTestFolders::readLog().length();
        actions.applyPresetState(preset, false, {}, "Earlier", "NA", "User");

        for (const char* key : {"SamplerSampleRootNote", "GranularSampleRootNote"})
        {
            const auto now = state.getProperty(key);
            EXPECT_EQ(static_cast<int>(now), c.root) << key;
            if (c.kept)
                EXPECT_TRUE(now.equalsWithSameType(c.stored)) << key << " is kept as stored";
            else
                EXPECT_TRUE(now.isInt()) << key;
            // A kept value leaves no line in the log, a changed one exactly one for each key.
            EXPECT_EQ(rootNoteLines(logged, key, stored, c.root), c.kept ? 0 : 1) << key;
        }
        // getStateInt has to return a number even where the state still holds text, as in the case
        // of "7".
        EXPECT_EQ(rig.synth().getStateInt(QXVSynthKeys::SamplerSampleRootNote), c.root);
        EXPECT_EQ(rig.synth().getStateInt(QXVSynthKeys::GranularSampleRootNote), c.root);
    }
}
