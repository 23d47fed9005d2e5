// The idle processor's message-thread duties: with nothing playing and no
// editor open they are served at the shared ticker's slow poll, and the work
// each is there for still gets done: at that poll when it comes from the audio
// thread, at once when it comes from another thread.
#include "TessalyAudioProcessor.h"
#include "core/LogTestSupport.h"
#include "core/QXVRealtime.h"
#include "core/QXVServiceTicker.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVMessageManager.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace
{
using tessaly::test::ScopedTestFolders;

// The ticker's clock: the real one plus a jump the test makes, so a second of
// idling takes no second.
std::atomic<double> clockJump{0.0};
double jumpingClock()
{
    return juce::Time::getMillisecondCounterHiRes() + clockJump.load();
}

template <typename Work> void onAnAudioThread(Work work)
{
    std::thread audio(
        [&]
        {
            const QXVRealtimeScope scope;
            work();
        });
    audio.join();
}

template <typename Work> void onAWorkerThread(Work work)
{
    std::thread worker(work);
    worker.join();
}

struct Received : QXVMessageListener
{
    explicit Received(QXVProcessorInterface* p) : QXVMessageListener(p) {}
    void handleMessage(const QXVMessage*) override { ++count; }
    int count = 0;
};

struct ValueHeard : QXVParameter::Listener
{
    void parameterValueChanged(const juce::String&) override { ++calls; }
    int calls = 0;
};

const char idleTestMessage[] = "IDLE_SERVICE_TEST_MESSAGE";
// Well above the level the processor counts as sounding (-100 dB).
constexpr float PeakOfSound = 1.0e-3f;

QXVMessageManager& realtimeBus(TessalyAudioProcessor& processor)
{
    return *dynamic_cast<QXVMessageManager*>(processor.getMessageManager());
}

class ProcessorIdleService : public ::testing::Test
{
protected:
    ProcessorIdleService()
    {
        QXVServiceTicker::setClockForTesting(jumpingClock);
        processor = std::make_unique<TessalyAudioProcessor>();
        processor->setRateAndBufferSizeDetails(48000.0, 480);
        processor->prepareToPlay(48000.0, 480);
        tessaly::test::runMessageLoopFor(50);
    }
    ~ProcessorIdleService() override
    {
        processor->releaseResources();
        processor.reset();
        QXVServiceTicker::setClockForTesting(nullptr);
    }

    // Past the second in which the start-up's work keeps every duty on its own cadence.
    void settle()
    {
        for (int i = 0; i < 3 || (i < 60 && QXVServiceTicker::getCurrentIntervalMs() !=
                                                QXVServiceTicker::idleIntervalMs);
             ++i)
        {
            clockJump = clockJump.load() + QXVServiceTicker::lingerMs;
            QXVServiceTicker::tickNowForTesting();
        }
    }
    // The next idle poll.
    static void nextPoll()
    {
        clockJump = clockJump.load() + QXVServiceTicker::idleIntervalMs + 5.0;
        QXVServiceTicker::tickNowForTesting();
    }

    ScopedTestFolders folders;
    std::unique_ptr<TessalyAudioProcessor> processor;
};

TEST_F(ProcessorIdleService, AnIdleProcessorIsPolledSlowlyAndItsWorkStillGetsDone)
{
    Received received(processor.get());
    received.listenForMessage(idleTestMessage);
    ValueHeard heard;
    auto* parameter = processor->getParameterManager()->getParameter(0);
    ASSERT_NE(parameter, nullptr);
    parameter->addListener(&heard);
    auto* graph = processor->getGraph();

    struct Case
    {
        const char* what;
        bool atOnce; // asked off the audio thread: served without waiting for the poll
        std::function<void()> give;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"a log record from the audio thread is written", false,
         [&]
         {
             onAnAudioThread(
                 [&]
                 {
                     static_cast<QXVProcessorInterface&>(*processor)
                         .logRealtime(QXVLogLevel::WARN, "idle poll record", 1, 7.0);
                 });
         },
         [&]
         {
             for (const auto& line : tessaly::test::readLogLines())
                 if (line.text == "idle poll record 7")
                     return true;
             return false;
         }},
        {"a bus message from the audio thread is delivered", false,
         [&] { onAnAudioThread([&] { realtimeBus(*processor).postMessageRealtime(idleTestMessage, 1); }); },
         [&] { return received.count == 1; }},
        {"a parameter change from the audio thread reaches its listeners", false,
         [&] { onAnAudioThread([&] { parameter->setValue(parameter->getValue() > 0.5f ? 0.25f : 0.75f); }); },
         [&] { return heard.calls > 0; }},
        {"a rebuild asked for off the message thread is served", true,
         [&]
         {
             graph->sequenceRebuilt = false;
             onAWorkerThread([&] { graph->triggerRebuild(); });
         },
         [&] { return graph->sequenceRebuilt.load(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        settle();
        EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs);
        heard.calls = 0;
        c.give();
        if (c.atOnce)
        {
            EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), 1) << "woken, not left for the poll";
            QXVServiceTicker::tickNowForTesting();
        }
        else
        {
            EXPECT_FALSE(c.done()) << "the audio thread hands the work over, it does not do it";
            nextPoll();
        }
        EXPECT_TRUE(c.done());
    }
    parameter->removeListener(&heard);
}

// Over half a second of the real message loop an idle processor's duties wake
// it a handful of times; with each on its own 10-100 ms timer it woke dozens.
TEST_F(ProcessorIdleService, NoDutyRunsAtItsOwnCadenceWhileIdle)
{
    EXPECT_GE(QXVServiceTicker::getNumDuties(), 6);
    settle();
    const auto before = QXVServiceTicker::getTickCount();
    tessaly::test::runMessageLoopFor(500);
    EXPECT_LE(QXVServiceTicker::getTickCount() - before, 8u);
    EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs);

    // Something played: from the next poll every duty is back on its cadence.
    onAnAudioThread([] { QXVServiceTicker::noteActivity(); });
    nextPoll();
    EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVRealtimeQueue<int>::drainIntervalMs);
}

// A patch whose modulators are routed keeps the graph from resting with no
// note. What needs the message-thread duties on their cadence is activity (a
// note, MIDI, a host's parameter change, sounding output, the transport
// playing); modulators running on silence are not, and leave the ticker at its
// idle poll.
TEST_F(ProcessorIdleService, OnlyWhatNeedsTheCadenceCountsAsActivity)
{
    auto* modulation = processor->getModulationManager();
    auto* parameters = processor->getParameterManager();
    int routed = 0, next = 0;
    for (int k = 0; k < 9; ++k)
        for (; next < QXVParameterManager::numParameters; ++next)
            if (parameters->getParameter(next)->isModulatable() && modulation->canAddModulation(next, k))
            {
                modulation->addModulation(next, k, true);
                modulation->setModAmount(next, k, 0.25f);
                ++routed;
                ++next;
                break;
            }
    ASSERT_GT(routed, 0);
    tessaly::test::FakePlayHead playHead;
    processor->setPlayHead(&playHead);

    // Blocks as a host renders them, on a thread of its own; the output's peak.
    const int n = 480;
    juce::AudioBuffer<float> buffer(juce::jmax(2, processor->getTotalNumOutputChannels()), n);
    auto render = [&](int blocks, std::function<void(juce::MidiBuffer&, int)> midiFor = {})
    {
        float peak = 0.0f;
        onAWorkerThread(
            [&]
            {
                for (int b = 0; b < blocks; ++b)
                {
                    juce::MidiBuffer midi;
                    if (midiFor)
                        midiFor(midi, b);
                    buffer.clear();
                    processor->processBlock(buffer, midi);
                    peak = 0.0f;
                    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                        peak = juce::jmax(peak, buffer.getMagnitude(ch, 0, n));
                }
            });
        return peak;
    };
    auto busyAfterTheNextTick = [&]
    {
        clockJump = clockJump.load() + 1.0;
        QXVServiceTicker::tickNowForTesting();
        return QXVServiceTicker::getCurrentIntervalMs() != QXVServiceTicker::idleIntervalMs;
    };
    render(20);
    tessaly::test::runMessageLoopFor(50);

    // Modulators running, no note: the graph never rests, nothing is activity.
    settle();
    ASSERT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs);
    const auto restedBefore = processor->getGraph()->restedBlocks.load();
    EXPECT_EQ(render(50), 0.0f);
    EXPECT_EQ(processor->getGraph()->restedBlocks.load(), restedBefore)
        << "the routed modulators keep it awake";
    EXPECT_FALSE(busyAfterTheNextTick());

    auto* parameter = parameters->getParameter(0);
    struct Case
    {
        const char* what;
        std::function<void()> play;
    };
    const Case cases[] = {
        {"a controller in",
         [&]
         {
             render(1, [](juce::MidiBuffer& m, int)
                    { m.addEvent(juce::MidiMessage::controllerEvent(1, 7, 90), 0); });
         }},
        {"the host changes a parameter on its own thread", [&]
         { onAWorkerThread([&] { parameter->setValue(parameter->getValue() > 0.5f ? 0.25f : 0.75f); }); }},
        {"the transport plays",
         [&]
         {
             playHead.setPlaying(true);
             render(2);
             playHead.setPlaying(false);
         }},
        {"a note is played",
         [&] {
             render(1,
                    [](juce::MidiBuffer& m, int) { m.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0); });
         }},
        // The note above still sounds: blocks without MIDI, an editor showing.
        {"the output sounds with an editor showing",
         [&]
         {
             processor->editorOpen = true;
             EXPECT_GT(render(3), PeakOfSound);
             processor->editorOpen = false;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        settle();
        ASSERT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs);
        c.play();
        EXPECT_TRUE(busyAfterTheNextTick());
        EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVRealtimeQueue<int>::drainIntervalMs);
    }
    render(1, [](juce::MidiBuffer& m, int) { m.addEvent(juce::MidiMessage::allNotesOff(1), 0); });
    processor->setPlayHead(nullptr);
}

// Notes held with no editor: once their MIDI is past, the sound itself needs
// nothing of the message thread, so every duty stays at the idle poll however
// long they sound; a record the audio thread hands over meanwhile still
// arrives with the next poll.
TEST_F(ProcessorIdleService, HeldNotesWithNoEditorLeaveEveryDutyAtTheIdlePoll)
{
    ASSERT_FALSE(processor->editorOpen.load());
    Received received(processor.get());
    received.listenForMessage(idleTestMessage);
    const int n = 480;
    juce::AudioBuffer<float> buffer(juce::jmax(2, processor->getTotalNumOutputChannels()), n);
    auto render = [&](int blocks, bool notesOn)
    {
        float peak = 0.0f;
        onAWorkerThread(
            [&]
            {
                const QXVRealtimeScope scope;
                for (int b = 0; b < blocks; ++b)
                {
                    juce::MidiBuffer midi;
                    if (notesOn && b == 0)
                        for (int k = 0; k < 8; ++k)
                            midi.addEvent(juce::MidiMessage::noteOn(1, 48 + k, 0.8f), 0);
                    buffer.clear();
                    processor->processBlock(buffer, midi);
                    peak = 0.0f;
                    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                        peak = juce::jmax(peak, buffer.getMagnitude(ch, 0, n));
                }
            });
        return peak;
    };
    render(2, true);
    settle();
    ASSERT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs);
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_GT(render(10, false), PeakOfSound) << "the eight notes still sound";
        clockJump = clockJump.load() + 1.0;
        QXVServiceTicker::tickNowForTesting();
        EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs);
    }

    onAnAudioThread([&] { realtimeBus(*processor).postMessageRealtime(idleTestMessage, 1); });
    EXPECT_EQ(received.count, 0);
    nextPoll();
    EXPECT_EQ(received.count, 1) << "handed over with the next idle poll";

    onAWorkerThread(
        [&]
        {
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
            buffer.clear();
            processor->processBlock(buffer, midi);
        });
}
} // namespace

// Processors made and deleted at once with work queued for their duties:
// nothing of theirs is served afterwards (their duties are gone with them).
TEST(ProcessorIdleServiceTeardown, WorkPendingAtDeletionIsNeverServedOnTheDeletedProcessor)
{
    ScopedTestFolders folders;
    const int dutiesBefore = QXVServiceTicker::getNumDuties();
    for (int round = 0; round < 3; ++round)
    {
        auto processor = std::make_unique<TessalyAudioProcessor>();
        processor->setRateAndBufferSizeDetails(48000.0, 480);
        processor->prepareToPlay(48000.0, 480);
        auto* bus = &realtimeBus(*processor);
        onAnAudioThread(
            [&]
            {
                static_cast<QXVProcessorInterface&>(*processor)
                    .logRealtime(QXVLogLevel::WARN, "pending at deletion");
                bus->postMessageRealtime(idleTestMessage, round);
            });
        onAWorkerThread([&] { processor->getGraph()->triggerRebuild(); });
        processor->releaseResources();
        processor.reset();
        EXPECT_EQ(QXVServiceTicker::getNumDuties(), dutiesBefore);
        QXVServiceTicker::tickNowForTesting();
        tessaly::test::runMessageLoopFor(30);
    }
}
