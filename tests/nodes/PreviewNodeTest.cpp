// The browser preview in a prepared processor: a request by uuid read and
// converted in the background, played at the session's level with its meter
// pair, its start and end told on the bus (also after a failure), stops,
// replacements and seeks through the fade, a new rate, and an audio thread
// that neither allocates nor waits.

#include "managers/content/ContentTestSupport.h"

#include "TessalyAudioProcessor.h"
#include "constants/QXVDspUnitConstants.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVAudioPreviewNode.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"
#include "support/SpectrumMeasure.h"
#include "support/TestJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace tessaly::test;
namespace Names = QXVMessageNames;

namespace
{
// Four fixed ids, one for each role, all in the 8-4-4-4-12 hex form. Every test builds a fresh
// Rig, so otherUuid can be a user sample in one test, an unknown record in another and a second
// request in a third.
const std::string sampleUuid = "3d4e5f6a-7b8c-4d9e-8f0a-1b2c3d4e5f6a";
const std::string otherUuid = "4e5f6a7b-8c9d-4e0f-9a1b-2c3d4e5f6a7b";
const std::string wavetableUuid = "5f6a7b8c-9d0e-4f1a-8b2c-3d4e5f6a7b8c";
const std::string presetUuid = "6a7b8c9d-0e1f-4a2b-9c3d-4e5f6a7b8c9d";

// A sine of `frequency` Hz at `amplitude` on every channel.
juce::AudioBuffer<float> sine(int channels, double seconds, double rate, double frequency, float amplitude)
{
    // The sample count is cut to a whole number: 0.5 s at 48000 Hz gives 24000 samples. The tests
    // compare getSampleLength with such products, so a new duration should come out whole at its
    // rate.
    juce::AudioBuffer<float> audio(channels, static_cast<int>(seconds * rate));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(c, i,
                            amplitude * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi *
                                                                    frequency * i / rate)));
    return audio;
}

// The largest sample-to-sample step of a signal over [begin, end).
float largestStep(const std::vector<float>& signal, size_t begin, size_t end)
{
    float largest = 0.0f;
    // Index 0 has no predecessor, so the scan starts at 1 at the earliest, and an end past the
    // signal is cut to its size. An empty range gives 0.
    for (size_t i = juce::jmax<size_t>(begin, 1); i < juce::jmin(end, signal.size()); ++i)
        largest = juce::jmax(largest, std::abs(signal[i] - signal[i - 1]));
    return largest;
}

// Counts the lines that hold both the warning tag and the text, so a line at another log level
// that mentions the text adds nothing.
int warningsIn(const juce::String& log, const juce::String& text)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines(log))
        count += line.contains("[WARN") && line.contains(text) ? 1 : 0;
    return count;
}

// A fresh processor with its host, folders and message recorder. Members are built in the order
// they are declared: the folders before the processor, the processor before the host and the
// recorder that refer to it. Destruction runs the other way, so reordering the fields would break
// both.
struct Rig
{
    explicit Rig(double r = 48000.0, int b = 512) : rate(r), blockSize(b), host(*processor, r, b)
    {
        // The message loop gets 20 ms before the host prepares the processor, so messages still
        // queued from its construction can be delivered first.
        runMessageLoopFor(20);
        host.prepare();
    }

    QXVAudioPreviewNode& node()
    {
        // The cast result is dereferenced without a check, so slot 173 of the graph must hold the
        // preview node.
        return *dynamic_cast<QXVAudioPreviewNode*>(processor->getGraph()->getNode(173));
    }
    QXVDatabaseRecords& records() { return *processor->getDatabaseManager()->getRecords(); }
    QXVBackendContentManager& content()
    {
        return *dynamic_cast<QXVBackendContentManager*>(processor->getBackendContentManager());
    }

    // Writes a factory sample's file of the asset type (0 content, 1 preview) and its record.
    void factorySample(const std::string& uuid, const juce::AudioBuffer<float>& audio, double fileRate,
                       int assetType = 0)
    {
        // The ASSERTs below leave only this helper: a failed write is reported, but the calling
        // test goes on without its record.
        const auto file = content().getSampleContentFile(uuid, assetType);
        ASSERT_TRUE(writeBytes(file, wavBytes(audio, fileRate), true));
        // value_or(false) makes an upsert that returned no value fail the same way as one that
        // returned false.
        ASSERT_TRUE(records().upsertRecord(sampleRecord(uuid, "Preview", true)).value_or(false));
    }

    // The uuid travels as the first value of the message and the kind as the second. The kind is a
    // var so that a test can also send one that is no number.
    void post(const std::string& uuid, juce::var kind)
    {
        processor->getMessageManager()->postMessage(Names::AUDIO_PREVIEW_NODE_PLAY_CONTENT,
                                                    juce::String(uuid), kind, {}, {});
    }

    // One host block, kept in the capture.
    void block(int n = 0)
    {
        // The default 0 stands for the rig's own block size.
        host.runBlock(n > 0 ? n : blockSize);
        const auto& last = host.lastBlock();
        // Both channels are appended in full after every block, so left.size() is the count of
        // samples captured so far. The tests take it as a time mark before an action.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < last.getNumSamples(); ++i)
                (c == 0 ? left : right).push_back(last.getSample(c, i));
    }

    // Blocks and messages in turn until the condition holds.
    template <typename Condition> bool playUntil(Condition condition, int timeoutMs = 5000)
    {
        // The limit is wall-clock time, not rendered audio. The condition is tested first, so one
        // that already holds returns true without a block. Otherwise messages are dispatched
        // before each block, which lets a request or a finished load reach the node before the
        // audio moves on.
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
        while (!condition())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
            block();
        }
        return true;
    }

    // Counts what the recorder has seen since the rig was built. started() and finished()
    // therefore stay true once a notice has come; the present state is node().isPlaying().
    size_t count(const char* name) const { return bus.named(name).size(); }
    bool started() const { return count(Names::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK) > 0; }
    bool finished() const { return count(Names::AUDIO_PREVIEW_NODE_FINISHED) > 0; }

    double rate;
    int blockSize;
    ScopedTestFolders folders;
    // The initializer runs after the folders member is built and creates the factory folder before
    // the processor's constructor runs.
    std::unique_ptr<TessalyAudioProcessor> processor = []
    {
        QXVBackendContentManager::getDefaultFactoryFolder().createDirectory();
        return std::make_unique<TessalyAudioProcessor>();
    }();
    HostSimulator host;
    // Only these two names are recorded, so count() of another message would be 0 even if it was
    // sent.
    MessageRecorder bus{processor.get(),
                        {Names::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK, Names::AUDIO_PREVIEW_NODE_FINISHED}};
    std::vector<float> left, right;
};

// The first index is the kind number sent with the request: 0 samples, 1 wavetables, 2 presets.
const char* const levelKeys[3][2] = {{"PREVIEW_SOUNDS_LEFT", "PREVIEW_SOUNDS_RIGHT"},
                                     {"PREVIEW_WAVETABLES_LEFT", "PREVIEW_WAVETABLES_RIGHT"},
                                     {"PREVIEW_PRESETS_LEFT", "PREVIEW_PRESETS_RIGHT"}};
} // namespace

//==============================================================================
TEST(PreviewNode, EachKindPlaysItsRecordsFileAtTheSessionLevelOnItsOwnMeterPairAndEnds)
{
    struct Case
    {
        const char* what;
        int kind;
        // Puts the file and its record in place and returns the uuid to request, so one loop body
        // can serve every kind.
        std::function<std::string(Rig&, const juce::AudioBuffer<float>&)> install;
    };
    const Case cases[] = {
        {"factory sample, content file", 0,
         [](Rig& r, const juce::AudioBuffer<float>& a)
         {
             r.factorySample(sampleUuid, a, 48000.0, 0);
             return sampleUuid;
         }},
        {"factory sample, only its preview", 0,
         [](Rig& r, const juce::AudioBuffer<float>& a)
         {
             r.factorySample(sampleUuid, a, 48000.0, 1);
             return sampleUuid;
         }},
        {"user sample", 0,
         [](Rig& r, const juce::AudioBuffer<float>& a)
         {
             const auto file = r.folders.root().getChildFile("User").getChildFile("mine.wav");
             EXPECT_TRUE(writeBytes(file, wavBytes(a, 48000.0), false));
             EXPECT_TRUE(r.records()
                             .upsertRecord(
                                 sampleRecord(otherUuid, "Mine", false, file.getFullPathName().toStdString()))
                             .value_or(false));
             return otherUuid;
         }},
        {"factory wavetable preview", 1,
         [](Rig& r, const juce::AudioBuffer<float>& a)
         {
             EXPECT_TRUE(writeBytes(r.content().getWavetableContentFile(wavetableUuid, 1),
                                    wavBytes(a, 48000.0), true));
             EXPECT_TRUE(
                 r.records().upsertRecord(wavetableRecord(wavetableUuid, "Table", true)).value_or(false));
             return wavetableUuid;
         }},
        {"factory preset preview", 2,
         [](Rig& r, const juce::AudioBuffer<float>& a)
         {
             EXPECT_TRUE(
                 writeBytes(r.content().getPresetAssetFile(presetUuid, 1), wavBytes(a, 48000.0), true));
             EXPECT_TRUE(
                 r.records()
                     .upsertRecord(contentRecord<QXVDBPreset>(presetUuid, "Preset", true, "content_folder"))
                     .value_or(false));
             return presetUuid;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig r;
        const float amplitude = 0.5f;
        // The tone is mono, yet both output channels are measured below, so the test also covers
        // one channel being played on both sides.
        const auto uuid = c.install(r, sine(1, 0.5, 48000.0, 1000.0, amplitude));
        auto& analytics = *r.processor->getAnalyticsManager();
        r.post(uuid, c.kind);
        ASSERT_TRUE(r.playUntil([&] { return r.started(); }));
        EXPECT_EQ(r.bus.named(Names::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK)[0].values[0].toString(),
                  juce::String(uuid));
        EXPECT_TRUE(r.node().isPlaying());
        EXPECT_EQ(r.node().getContentId(), juce::String(uuid));
        EXPECT_EQ(r.node().getSampleLength(), 24000);
        EXPECT_TRUE(analytics.isAudioPreviewing());

        // Taken once the start notice has arrived, so the measured window lies after the start of
        // playback.
        const size_t from = r.left.size();
        // 20 blocks of 512 are 10240 samples, less than half of the 24000 in the file, so the
        // meters are read while the tone still sounds.
        for (int b = 0; b < 20; ++b)
            r.block();
        for (int k = 0; k < 3; ++k)
            for (const char* key : levelKeys[k])
            {
                const float level = r.node().getAmplitude(key);
                if (k == c.kind)
                {
                    // 0.501187 is 10^(-6/20), so the meter has to show 0.5 * 0.501187 = 0.2506,
                    // the level after the gain. The pairs of the other kinds must be exactly 0.
                    EXPECT_NEAR(level, amplitude * 0.501187f, 2.0e-3f) << key;
                }
                else
                    EXPECT_EQ(level, 0.0f) << key;
            }
        // -6 dB of the fixture's known level, over whole cycles of the tone.
        for (const auto* channel : {&r.left, &r.right})
        {
            // One cycle of 1000 Hz at 48000 Hz is 48 samples. The window skips one cycle and spans
            // 180 whole ones, 8640 samples, so no partial cycle bends the RMS. It ends at 8688,
            // inside the 10240 just rendered.
            const auto measured = measure::rms(*channel, from + 48, from + 48 + 48 * 180);
            EXPECT_NEAR(measure::toDecibels(measured / (amplitude / std::sqrt(2.0))), -6.0, 0.1);
        }

        ASSERT_TRUE(r.playUntil([&] { return r.finished(); }));
        EXPECT_FALSE(r.node().isPlaying());
        EXPECT_FALSE(analytics.isAudioPreviewing());
        EXPECT_EQ(r.count(Names::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK), 1u);
        EXPECT_EQ(r.count(Names::AUDIO_PREVIEW_NODE_FINISHED), 1u);
        // The meters are read only after two further blocks, since they are brought down by blocks
        // rendered after the end.
        r.block();
        r.block();
        for (const char* key : levelKeys[c.kind])
            EXPECT_EQ(r.node().getAmplitude(key), 0.0f) << "the meter falls once the preview ended";
        EXPECT_EQ(measure::peak(r.left, r.left.size() - 512), 0.0f);
    }
}

TEST(PreviewNode, TheHandlerReturnsAtOnceWhileALongFileIsReadInTheBackground)
{
    Rig r;
    // Thirty seconds of stereo at a rate other than the host's makes both the read and the
    // conversion long.
    r.factorySample(sampleUuid, sine(2, 30.0, 44100.0, 440.0, 0.3f), 44100.0);
    QXVMessage message{Names::AUDIO_PREVIEW_NODE_PLAY_CONTENT, juce::String(sampleUuid), 0, {}, {}};
    {
        // The handler returns while the pool that reads is held: the file is
        // read and converted there, not on the message thread.
        auto& pools = *r.processor->getThreadPoolManager();
        // While the gate stands, pool 0 runs no other job. It is released at the closing brace,
        // and only then can the load go on, so the wait for the start must stay outside this
        // scope.
        tessaly::test::PoolGate gate(pools, {0});
        ASSERT_TRUE(gate.isHolding());
        // Called directly instead of posted, so whatever the handler does on this thread is done
        // before the next line checks it.
        r.node().handleMessage(&message);
        EXPECT_EQ(r.node().getSampleLength(), 0) << "no read or conversion on the message thread";
        bool queued = false;
        for (const auto& job : pools.getJobInfos())
            queued = queued || job.name == "Preview Load";
        EXPECT_TRUE(queued) << "the read waits on the pool";
    }
    ASSERT_TRUE(r.playUntil([&] { return r.started(); }, 20000));
    // The 30 * 44100 = 1323000 samples of the file have become 1440000 at the host's rate, so the
    // length is counted after the conversion.
    EXPECT_EQ(r.node().getSampleLength(), 30 * 48000);
}

TEST(PreviewNode, AnUnplayableRequestEndsWithOneWarningAndAFinishNotice)
{
    struct Case
    {
        const char* what;
        std::string uuid;
        juce::var kind;
        std::function<void(Rig&)> install;
    };
    // Each row breaks one step of the way from request to sound: the record, the file, its format,
    // the form of the uuid, the kind.
    const Case cases[] = {
        {"record the library does not know", otherUuid, 0, {}},
        {"missing file", sampleUuid, 0,
         [](Rig& r)
         { EXPECT_TRUE(r.records().upsertRecord(sampleRecord(sampleUuid, "Gone", true)).value_or(false)); }},
        {"file no format reads", sampleUuid, 0,
         [](Rig& r)
         {
             juce::MemoryBlock junk;
             junk.setSize(4096, true);
             for (size_t i = 0; i < junk.getSize(); ++i)
                 junk[i] = static_cast<char>(i * 7 + 3);
             EXPECT_TRUE(writeBytes(r.content().getSampleContentFile(sampleUuid, 0), junk, true));
             EXPECT_TRUE(r.records().upsertRecord(sampleRecord(sampleUuid, "Junk", true)).value_or(false));
         }},
        {"uuid not of the content form", "../../etc/passwd", 0, {}},
        {"no kind number", sampleUuid, juce::var(), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig r;
        // A row without preparation carries an empty std::function, and calling that would throw.
        if (c.install)
            c.install(r);
        // The log may already hold lines from the rig's construction; only text past this length
        // belongs to the request.
        const auto before = ScopedTestFolders::readLog().length();
        r.post(c.uuid, c.kind);
        ASSERT_TRUE(r.playUntil([&] { return r.finished(); }));
        // Ten more blocks and 30 ms of messages give a second notice, a late start or another
        // warning the time to show up before the counts are checked.
        for (int b = 0; b < 10; ++b)
            r.block();
        runMessageLoopFor(30);
        EXPECT_EQ(r.count(Names::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK), 0u);
        EXPECT_EQ(r.count(Names::AUDIO_PREVIEW_NODE_FINISHED), 1u);
        EXPECT_FALSE(r.node().isPlaying());
        EXPECT_EQ(measure::peak(r.left), 0.0f);
        const auto added = ScopedTestFolders::readLog().substring(before);
        EXPECT_EQ(warningsIn(added, "Preview"), 1) << added;
        // The id of the refused request must not be copied into the log.
        EXPECT_FALSE(added.contains("passwd"));
    }
}

TEST(PreviewNode, TheLevelIsTheSessionsWithStoredValuesCheckedAndTheSettingIgnored)
{
    const auto& key = playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB;
    struct Case
    {
        const char* what;
        juce::var stored;
        double expectedDb;
    };
    // Text that reads as a number is accepted. A value out of range is not clamped to the nearest
    // limit: +40 and -90 both fall back to -6, as do NaN and other text.
    const Case cases[] = {
        {"-12", -12.0, -12.0}, {"-12 as text", "-12", -12.0}, {"+40", 40.0, -6.0},
        {"-90", -90.0, -6.0},  {"NaN", std::nan(""), -6.0},   {"a text", "loud", -6.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig r;
        // A restored project's session, and a setting that no longer counts.
        auto stored = r.processor->getSessionInfo()->tree.createCopy();
        stored.setProperty(key, c.stored, nullptr);
        restoreSession(*r.processor->getSessionInfo(), stored);
        // The same key with a different value in the global settings; if the node still read it,
        // the level would be -24 in every row.
        r.processor->getGlobalInfo()->setProperty(key, -24.0);
        EXPECT_FLOAT_EQ(r.node().getLevelDb(), static_cast<float>(c.expectedDb));

        r.node().play(sine(2, 1.0, 48000.0, 1000.0, 0.5f), "level", QXVAudioPreviewNode::ContentKind::sample);
        for (int b = 0; b < 30; ++b)
            r.block();
        // The window starts 4800 samples (100 ms) in, past the fade at the start, and spans 200
        // whole cycles up to 14400. The 30 blocks supply 15360 samples.
        const auto measured = measure::toneAmplitude(r.left, 4800, 4800 + 48 * 200, 1000.0, 48000.0);
        EXPECT_NEAR(measure::toDecibels(measured / 0.5), c.expectedDb, 0.1);
    }
}

TEST(PreviewNode, StopFadesOutWithinFiftyMillisecondsWithoutAStep)
{
    // Blocks of 64 samples place the stop finely in time: the fade's 50 ms are 2400 samples, or
    // 37.5 blocks.
    Rig r(48000.0, 64);
    r.node().play(sine(2, 2.0, 48000.0, 1000.0, 0.5f), "stop", QXVAudioPreviewNode::ContentKind::sample);
    for (int b = 0; b < 40; ++b)
        r.block();
    const size_t at = r.left.size();
    // The tone's own largest step is the yardstick, about 0.033 for 1000 Hz at an amplitude of
    // 0.25. A jump at the stop would exceed it.
    const float natural = largestStep(r.left, 0, at);
    r.processor->getMessageManager()->postMessage(Names::AUDIO_PREVIEW_NODE_STOP, {}, {}, {}, {});
    // isPlaying turns false when the stop is handled, before the fade has been rendered. No block
    // is captured in this wait, so `at` still marks where the fade begins.
    ASSERT_TRUE(dispatchUntil([&] { return !r.node().isPlaying(); }, 2000));
    for (int b = 0; b < 60; ++b)
        r.block();
    // The range starts one block before the stop so that the join between tone and fade is
    // included.
    EXPECT_LE(largestStep(r.left, at - 64, r.left.size()), natural + 1.0e-3f) << "no step above -60 dB";
    EXPECT_GT(measure::peak(r.left, at, at + 64), 0.1f) << "the fade starts where the tone was";
    // 2400 samples are 50 ms, plus one block of tolerance. The 60 blocks above give 3840 samples,
    // so there is a silent stretch left to check.
    EXPECT_EQ(measure::peak(r.left, at + 2400 + 64), 0.0f) << "silent within 50 ms";
    ASSERT_TRUE(dispatchUntil([&] { return r.finished(); }, 2000));
    EXPECT_FALSE(r.processor->getAnalyticsManager()->isAudioPreviewing());
}

TEST(PreviewNode, ASecondRequestWhileTheFirstIsReadPlaysOnlyTheSecond)
{
    Rig r;
    // The first file is 20 s long and needs converting, the second 0.5 s at the host's rate, so
    // the later request would easily be ready first.
    r.factorySample(sampleUuid, sine(2, 20.0, 44100.0, 300.0, 0.3f), 44100.0);
    const auto file = r.content().getSampleContentFile(otherUuid, 0);
    ASSERT_TRUE(writeBytes(file, wavBytes(sine(1, 0.5, 48000.0, 1000.0, 0.3f), 48000.0), true));
    ASSERT_TRUE(r.records().upsertRecord(sampleRecord(otherUuid, "Second", true)).value_or(false));

    // Both are posted before the message loop runs again, so the second is handled with no block
    // rendered in between.
    r.post(sampleUuid, 0);
    r.post(otherUuid, 0);
    ASSERT_TRUE(r.playUntil([&] { return r.finished(); }, 20000));
    // A load of the first file that was not dropped could finish late; these blocks and 100 ms let
    // it show itself as a second start.
    for (int b = 0; b < 40; ++b)
        r.block();
    runMessageLoopFor(100);
    const auto starts = r.bus.named(Names::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].values[0].toString(), juce::String(otherUuid));
    EXPECT_FALSE(r.node().isPlaying());
}

TEST(PreviewNode, SeekingMovesThePositionWithinOneBlockClampedAndWithoutAStep)
{
    Rig r(48000.0, 64);
    const int length = 480000;
    r.node().play(sine(2, 10.0, 48000.0, 1000.0, 0.5f), "seek", QXVAudioPreviewNode::ContentKind::sample);
    for (int b = 0; b < 20; ++b)
        r.block();
    ASSERT_EQ(r.node().getSampleLength(), length);
    const float natural = largestStep(r.left, 0, r.left.size());

    const size_t at = r.left.size();
    r.node().seekToFraction(0.5);
    r.block();
    // The block after the seek begins at the target and moves on by its own 64 samples: 240000 +
    // 64.
    EXPECT_EQ(r.node().getPlayPosition(), length / 2 + 64);
    for (int b = 0; b < 60; ++b)
        r.block();
    EXPECT_LE(largestStep(r.left, at - 64, r.left.size()), natural + 1.0e-3f);

    // The rows run in order on one playing sample. -3 is clamped to 0 and reads 64 after a block,
    // and 0.25 reads 120064. NaN is ignored, so the position just runs on to 120128, which holds
    // only directly after the 0.25 row. 0.999999 lands less than one sample before the end, so
    // that block finishes the preview.
    const struct
    {
        double fraction;
        int expected;
    } seeks[] = {{-3.0, 64}, {0.25, length / 4 + 64}, {std::nan(""), length / 4 + 128}, {0.999999, length}};
    for (const auto& s : seeks)
    {
        SCOPED_TRACE(s.fraction);
        r.node().seekToFraction(s.fraction);
        r.block();
        if (s.expected == length)
        {
            EXPECT_FALSE(r.node().isPlaying()) << "a seek to the end ends the preview";
        }
        else
            EXPECT_EQ(r.node().getPlayPosition(), s.expected);
    }
}

TEST(PreviewNode, TheMessageThreadNeverWaitsOnTheNodesLock)
{
    Rig r;
    r.factorySample(sampleUuid, sine(1, 1.0, 48000.0, 1000.0, 0.5f), 48000.0);
    r.node().play(sine(2, 5.0, 48000.0, 1000.0, 0.5f), "held", QXVAudioPreviewNode::ContentKind::sample);
    r.block();
    ASSERT_TRUE(r.node().isPlaying());

    // Another thread holds the node's lock as a block in progress would.
    std::atomic<bool> done{false}, holding{false}, timedOut{false};
    // The holder gives up after 3 s, so a call that did wait on the lock ends in a failed check
    // and not in a hang. Up to the join only EXPECTs may be used: an ASSERT would leave the test
    // with the thread still joinable, which terminates the program.
    std::thread holder(
        [&]
        {
            const juce::ScopedLock lock(r.node().getCallbackLock());
            holding = true;
            const auto end = juce::Time::getMillisecondCounter() + 3000;
            while (!done && juce::Time::getMillisecondCounter() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            timedOut = !done;
        });
    // Without this wait the calls below could run before the lock is taken and prove nothing.
    while (!holding)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    r.node().seekToFraction(0.5);
    EXPECT_TRUE(r.node().isPlaying());
    EXPECT_EQ(r.node().getSampleLength(), 240000);
    juce::ignoreUnused(r.node().getPlayPosition(), r.node().getContentId());
    // Changing the level in the session is timed as well, since the node takes its level from
    // there.
    r.processor->getSessionInfo()->tree.setProperty(playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB,
                                                    -9.0, nullptr);
    QXVMessage play{Names::AUDIO_PREVIEW_NODE_PLAY_CONTENT, juce::String(sampleUuid), 0, {}, {}};
    r.node().handleMessage(&play);
    QXVMessage stop{Names::AUDIO_PREVIEW_NODE_STOP, {}, {}, {}, {}};
    r.node().handleMessage(&stop);
    r.node().play(sine(2, 1.0, 48000.0, 1000.0, 0.5f), "again", QXVAudioPreviewNode::ContentKind::sample);
    // Read before the holder is released, so it covers just the calls made under the held lock.
    const auto took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    done = true;
    holder.join();
    EXPECT_FALSE(timedOut);
    EXPECT_LT(took, 100.0);

    // With a render thread playing, the same actions cost it no block.
    const auto before = r.node().getFailedLockTries();
    // Now the roles are reversed: the render thread must get the lock at each try while 50 seeks,
    // from 0 to 0.98, arrive from here.
    r.host.startThread(false);
    for (int i = 0; i < 50; ++i)
    {
        r.node().seekToFraction(i / 50.0);
        runMessageLoopFor(1);
    }
    r.host.stopThread();
    EXPECT_EQ(r.node().getFailedLockTries(), before);
}

TEST(PreviewNode, AFileAtAnotherRatePlaysAtItsPitchAndANewRateStopsThePreview)
{
    Rig r;
    r.factorySample(sampleUuid, sine(1, 2.0, 44100.0, 1000.0, 0.5f), 44100.0);
    r.post(sampleUuid, 0);
    ASSERT_TRUE(r.playUntil([&] { return r.started(); }));
    const size_t from = r.left.size();
    for (int b = 0; b < 40; ++b)
        r.block();
    // 16384 samples, starting one block after the start notice; the 40 blocks hold 20480, enough
    // for 512 + 16384.
    std::vector<double> segment(r.left.begin() + static_cast<long>(from) + 512,
                                r.left.begin() + static_cast<long>(from) + 512 + 16384);
    const auto m = spectrum::magnitudes(segment, true, 4);
    // The bins lie 48000 / 65536 = 0.73 Hz apart. Played without conversion the tone would sound
    // at 1000 * 48000 / 44100 = 1088 Hz, still within the searched band but far outside the 1 Hz
    // tolerance.
    EXPECT_NEAR(spectrum::peakBetween(m, 48000.0 / (16384 * 4), 900.0, 1100.0), 1000.0, 1.0);
    EXPECT_EQ(r.node().getSampleLength(), 96000);

    // The preview has to be over as soon as prepareToPlay returns; the finish notice follows
    // through the message loop.
    r.processor->prepareToPlay(44100.0, 512);
    EXPECT_FALSE(r.node().isPlaying());
    ASSERT_TRUE(dispatchUntil([&] { return r.finished(); }, 2000));
    EXPECT_FALSE(r.processor->getAnalyticsManager()->isAudioPreviewing());
}

TEST(PreviewNode, TheAudioThreadAllocatesNothingThroughLoadsSwapsSeeksStopsAndEnds)
{
    for (const int blockSize : {64, 512})
    {
        SCOPED_TRACE(blockSize);
        Rig r(48000.0, blockSize);
        std::size_t allocations = 0, frees = 0;
        // Renders on a thread of its own, with the counter created inside it so that starting the
        // thread is not counted. The totals need no atomics because they are read only after the
        // join. The 15 ms of messages afterwards let the message thread do its share before the
        // next action.
        const auto audioBlocks = [&](int count)
        {
            std::thread audio(
                [&]
                {
                    const ScopedAllocationCount counter;
                    for (int b = 0; b < count; ++b)
                        r.host.runBlock(blockSize);
                    allocations += counter.count();
                    frees += counter.frees();
                });
            audio.join();
            runMessageLoopFor(15);
        };
        // Both baselines are taken after the rig is built, so only what happens from the first
        // play on can change them.
        const auto failedBefore = r.node().getFailedLockTries();
        const int violationsBefore = QXVRealtimeScope::getViolationCount();
        r.node().play(sine(2, 1.0, 48000.0, 500.0, 0.5f), "a", QXVAudioPreviewNode::ContentKind::sample);
        audioBlocks(8); // load
        EXPECT_TRUE(r.node().isPlaying());
        r.node().play(sine(2, 1.0, 48000.0, 700.0, 0.5f), "b", QXVAudioPreviewNode::ContentKind::wavetable);
        audioBlocks(8); // swap
        // 0.7 of 48000 is 33600. Eight blocks of at most 512 samples reach 37696, so the stop
        // below still meets a playing sample.
        r.node().seekToFraction(0.7);
        audioBlocks(8); // seek
        r.node().stop();
        audioBlocks(8); // stop
        r.node().play(sine(2, 0.05, 48000.0, 700.0, 0.5f), "c", QXVAudioPreviewNode::ContentKind::preset);
        // "c" has 0.05 * 48000 = 2400 samples. Even at 64 samples a block, 96 blocks give 6144 and
        // pass its end.
        audioBlocks(96); // to its end and beyond
        EXPECT_FALSE(r.node().isPlaying());
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(frees, 0u) << "replaced samples are freed on the message thread";
        EXPECT_EQ(r.node().getFailedLockTries(), failedBefore);
        EXPECT_EQ(QXVRealtimeScope::getViolationCount(), violationsBefore)
            << "nothing posted or logged there";

        ASSERT_TRUE(
            dispatchUntil([&] { return r.count(Names::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK) == 3; }, 2000));
        const auto starts = r.bus.named(Names::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK);
        EXPECT_EQ(starts[0].values[0].toString(), "a");
        EXPECT_EQ(starts[1].values[0].toString(), "b");
        EXPECT_EQ(starts[2].values[0].toString(), "c");
        // Three starts but two finishes: "a" was replaced by "b" and gets no finish notice of its
        // own, while the stop of "b" and the end of "c" give one each.
        ASSERT_TRUE(dispatchUntil([&] { return r.count(Names::AUDIO_PREVIEW_NODE_FINISHED) == 2; }, 2000));
    }
}
