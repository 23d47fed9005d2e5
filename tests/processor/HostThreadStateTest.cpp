// A host's state calls from a thread of its own, as a Linux host makes them
// while no editor is open: the state is applied before the call returns, what
// the host does right after it stands, and a state that cannot reach the
// message thread is applied there later without undoing the host's values.

#include "TessalyAudioProcessor.h"
#include "core/QXVStateBlob.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorNodeBase.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "processor/QXVStateSnapshot.h"
#include "support/AudioMeasure.h"
#include "support/HostRender.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <utility>

using namespace tessaly::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

juce::MemoryBlock stateOf(juce::AudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}

void restore(juce::AudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

// Runs `call` on a host thread while this (the message) thread dispatches, as
// the plug-in's own message thread does inside a host.
void onHostThread(const std::function<void()>& call)
{
    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            call();
            done = true;
        });
    dispatchUntil([&] { return done.load(); }, 30000);
    host.join();
}

// Runs `call` on a host thread while the message thread is busy elsewhere
// (here: waiting for that very thread, as a deadlocked host's would).
void onHostThreadWhileTheMessageThreadWaits(const std::function<void()>& call)
{
    std::thread(call).join();
}

std::vector<float> valuesOf(juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

juce::AudioProcessorParameter* parameterNamed(juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName(100) == name)
            return parameter;
    return nullptr;
}

// Every 7th parameter moved away from its default, as a host restoring a project would find them.
void moveParameters(juce::AudioProcessor& processor, float offset)
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); i += 7)
        parameters[i]->setValue(std::fmod(parameters[i]->getDefaultValue() + offset, 1.0f));
}

juce::MidiBuffer chord()
{
    juce::MidiBuffer midi;
    for (const int note : {48, 52, 55, 59, 60, 64, 67, 71})
        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
    return midi;
}

// The left output of `blocks` blocks with `midi` in the first.
std::vector<float> play(HostSimulator& host, const juce::MidiBuffer& midi, int blocks)
{
    return playLeft(host, midi, blocks, block);
}

class HostThreadState : public ::testing::Test
{
protected:
    ~HostThreadState() override
    {
        QXVProcessorBase::setStateLockTimeoutMsForTesting(QXVProcessorBase::defaultStateLockTimeoutMs);
    }

    ScopedTestFolders folders;
};
} // namespace

TEST_F(HostThreadState, TheStateHoldsWhenTheCallReturnsAndWhatTheHostSetsNextStands)
{
    TessalyAudioProcessor first;
    moveParameters(first, 0.37f);
    const auto saved = valuesOf(first);
    const auto blob = stateOf(first);

    TessalyAudioProcessor second;
    std::vector<float> readAtOnce;
    juce::MemoryBlock savedAfterwards;
    auto* octave = parameterNamed(second, "Osc A Octave");
    ASSERT_NE(octave, nullptr);
    onHostThread(
        [&]
        {
            restore(second, blob);
            readAtOnce = valuesOf(second);
            octave->setValue(5.0f / 8.0f); // +1
        });
    int differing = 0;
    for (size_t i = 0; i < saved.size(); ++i)
        differing += std::abs(readAtOnce[i] - saved[i]) > 1.0e-6f ? 1 : 0;
    EXPECT_EQ(differing, 0) << "of " << saved.size()
                            << " parameters, read on the host thread right after the call";

    // Nothing lands later to undo the host's edit, and the next save holds it.
    runMessageLoopFor(300);
    EXPECT_FLOAT_EQ(octave->getValue(), 5.0f / 8.0f);
    onHostThread([&] { savedAfterwards = stateOf(second); });
    TessalyAudioProcessor third;
    restore(third, savedAfterwards);
    EXPECT_EQ(
        parameterNamed(third, "Osc A Octave")->getText(parameterNamed(third, "Osc A Octave")->getValue(), 20),
        "+1");
}

// The reset after a restore ends the notes that sounded before it, never the
// ones that start in the first block after it, whichever thread restored.
TEST_F(HostThreadState, AChordRightAfterARestoreSoundsFromItsFirstBlock)
{
    juce::MemoryBlock defaults;
    std::vector<float> expected;
    {
        // Osc A starts every note at the same phase: two renders compare block by block.
        TessalyAudioProcessor fresh;
        parameterNamed(fresh, "Osc A Random Phase")->setValue(0.0f);
        defaults = stateOf(fresh);
        HostSimulator host(fresh, rate, block);
        host.prepare();
        expected = play(host, chord(), 24);
    }
    const double reference = measure::rms(expected, 0, block);
    ASSERT_GT(reference, 1.0e-3);

    for (const bool fromHostThread : {true, false})
    {
        SCOPED_TRACE(fromHostThread ? "restored on a host thread" : "restored on the message thread");
        TessalyAudioProcessor processor;
        HostSimulator host(processor, rate, block);
        host.prepare();
        // The host has been running (silently) before it restores.
        play(host, {}, 8);
        if (fromHostThread)
            onHostThread([&] { restore(processor, defaults); });
        else
            restore(processor, defaults);
        const auto out = play(host, chord(), 24);

        // A fade-in over the first block would take some 17 dB.
        EXPECT_LT(std::abs(decibelsBetween(measure::rms(out, 0, block), reference)), 1.0)
            << "the first block";
        for (size_t begin = 0; begin + 2048 <= out.size(); begin += 2048)
            EXPECT_LT(std::abs(decibelsBetween(measure::rms(out, begin, begin + 2048),
                                               measure::rms(expected, begin, begin + 2048))),
                      1.0)
                << "at sample " << begin;
    }
}

// A host whose message thread waits for the calling thread: the call returns
// after the bounded wait, a save meanwhile returns the state the host set, and
// the message thread applies only the latest one, keeping what the host set
// after its call.
TEST_F(HostThreadState, AStateTheMessageThreadCannotTakeIsAppliedThereLaterAndKeepsTheHostsLaterValues)
{
    QXVProcessorBase::setStateLockTimeoutMsForTesting(100);
    TessalyAudioProcessor source;
    auto* attack = parameterNamed(source, "Amp Env Attack");
    auto* octave = parameterNamed(source, "Osc A Octave");
    ASSERT_TRUE(attack != nullptr && octave != nullptr);
    attack->setValue(0.6f);
    const auto older = stateOf(source);
    attack->setValue(0.7f);
    octave->setValue(6.0f / 8.0f);
    const auto newer = stateOf(source);

    TessalyAudioProcessor processor;
    auto* ownAttack = parameterNamed(processor, "Amp Env Attack");
    auto* ownOctave = parameterNamed(processor, "Osc A Octave");
    const float defaultAttack = ownAttack->getValue();
    juce::MemoryBlock savedBeforeTheHostsEdit, savedMeanwhile;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    onHostThreadWhileTheMessageThreadWaits(
        [&]
        {
            restore(processor, older);
            restore(processor, newer);
            savedBeforeTheHostsEdit = stateOf(processor);
            // The host moves Osc A after its call; the state's value must not undo that.
            ownOctave->setValue(2.0f / 8.0f);
            savedMeanwhile = stateOf(processor);
        });
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 2000.0) << "two bounded waits, no hang";
    EXPECT_EQ(savedBeforeTheHostsEdit, newer) << "a save returns the state waiting to be applied";
    {
        // A project saved meanwhile holds the state and the host's later value,
        // as the instance will once the state lands.
        TessalyAudioProcessor reader;
        restore(reader, savedMeanwhile);
        EXPECT_NEAR(parameterNamed(reader, "Amp Env Attack")->getValue(), 0.7f, 1.0e-6f);
        EXPECT_NEAR(parameterNamed(reader, "Osc A Octave")->getValue(), 2.0f / 8.0f, 1.0e-6f)
            << "the host's value set after its call is saved";
    }
    EXPECT_FLOAT_EQ(ownAttack->getValue(), defaultAttack) << "not applied yet";

    runMessageLoopFor(200);
    EXPECT_NEAR(ownAttack->getValue(), 0.7f, 1.0e-6f) << "the latest state applied";
    EXPECT_NEAR(ownOctave->getValue(), 2.0f / 8.0f, 1.0e-6f) << "the host's later value kept";
    EXPECT_NE(stateOf(processor), newer) << "saves are written from the engine again";
}

// Two states set quickly from two host threads: the second, kept for the
// message thread while the first is being applied, lands whole. The values the
// first restore set after the second call are the first state's, not the
// host's, and must not stand over the second state.
TEST_F(HostThreadState, AStateSetWhileAnotherIsBeingAppliedLandsWhole)
{
    QXVProcessorBase::setStateLockTimeoutMsForTesting(50);
    juce::MemoryBlock first, second;
    std::vector<float> secondValues;
    {
        TessalyAudioProcessor source;
        moveParameters(source, 0.37f);
        source.getGraph()->getNodeStateTree(52).setProperty("StateUnderWay", 1, nullptr);
        first = stateOf(source);
    }
    {
        TessalyAudioProcessor source;
        moveParameters(source, 0.61f);
        second = stateOf(source);
        secondValues = valuesOf(source);
    }

    TessalyAudioProcessor processor;
    // The second call comes while the first restore is loading the synth's state
    // (before its parameter values), on another host thread.
    struct SecondCall final : juce::ValueTree::Listener
    {
        std::function<void()> call;
        bool made = false;
        void madeOnce()
        {
            if (!std::exchange(made, true))
                std::thread(call).join();
        }
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { madeOnce(); }
        void valueTreeRedirected(juce::ValueTree&) override { madeOnce(); }
    } secondCall;
    secondCall.call = [&] { restore(processor, second); };
    auto synth = processor.getGraph()->getNodeStateTree(52);
    synth.addListener(&secondCall);
    restore(processor, first);
    synth.removeListener(&secondCall);
    ASSERT_TRUE(secondCall.made);

    // The second state lands on the message thread (it has no such property).
    EXPECT_TRUE(dispatchUntil(
        [&] { return !processor.getGraph()->getNodeStateTree(52).hasProperty("StateUnderWay"); }, 20000));
    const auto values = valuesOf(processor);
    int differing = 0;
    juce::String firstDiffering;
    for (size_t i = 0; i < values.size(); ++i)
        if (std::abs(values[i] - secondValues[i]) > 1.0e-6f && differing++ == 0)
            firstDiffering = processor.getParameters()[static_cast<int>(i)]->getName(100);
    EXPECT_EQ(differing, 0) << "of " << values.size()
                            << " parameters differ from the second state (first: " << firstDiffering << ")";
}

// A blob the instance cannot take (another plug-in's, or damaged), set while
// the message thread does not answer, is refused at once: a save meanwhile is
// the instance's own state, never the blob it will not apply.
TEST_F(HostThreadState, ABlobThatCannotBeAppliedIsNeverKeptAsTheStateWhileTheMessageThreadWaits)
{
    QXVProcessorBase::setStateLockTimeoutMsForTesting(50);
    TessalyAudioProcessor processor;
    moveParameters(processor, 0.29f);
    processor.getGraph()->getNodeStateTree(52).setProperty("OwnStateMarker", "kept", nullptr);
    const auto own = stateOf(processor);
    juce::MemoryBlock otherXml;
    juce::AudioProcessor::copyXmlToBinary(
        *juce::parseXML("<PARAMETERS><PARAM id=\"gain\" value=\"0.5\"/></PARAMETERS>"), otherXml);
    juce::MemoryBlock otherBytes(300);
    juce::Random(11).fillBitsRandomly(otherBytes.getData(), otherBytes.getSize());
    const struct
    {
        const char* name;
        juce::MemoryBlock blob;
    } cases[] = {
        {"another plug-in's XML", otherXml},
        {"another plug-in's bytes", otherBytes},
        {"the instance's own state cut short", juce::MemoryBlock(own.getData(), own.getSize() / 2)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::MemoryBlock savedMeanwhile;
        onHostThreadWhileTheMessageThreadWaits(
            [&]
            {
                restore(processor, c.blob);
                savedMeanwhile = stateOf(processor);
            });
        runMessageLoopFor(20);
        TessalyAudioProcessor reader;
        restore(reader, savedMeanwhile);
        EXPECT_EQ(valuesOf(reader), valuesOf(processor)) << "the save meanwhile is the instance's state";
        EXPECT_EQ(reader.getGraph()->getNodeStateTree(52)["OwnStateMarker"].toString(), "kept");
        EXPECT_EQ(processor.getGraph()->getNodeStateTree(52)["OwnStateMarker"].toString(), "kept")
            << "nothing applied";
    }
}

TEST_F(HostThreadState, ADeletedProcessorDropsAStateStillWaiting)
{
    QXVProcessorBase::setStateLockTimeoutMsForTesting(50);
    juce::MemoryBlock blob;
    {
        TessalyAudioProcessor source;
        blob = stateOf(source);
    }
    {
        auto processor = std::make_unique<TessalyAudioProcessor>();
        onHostThreadWhileTheMessageThreadWaits([&] { restore(*processor, blob); });
        processor.reset();
    }
    runMessageLoopFor(100); // the queued call finds nothing to apply
    SUCCEED();
}

// A save from a host thread while the message thread waits for that thread
// (pluginval's case): it returns within the bounded wait with the state as the
// message thread last changed it, from the instance's first request on: a
// change of a node's tree once the message loop ran, a restore at once, and the
// host's own values always.
TEST_F(HostThreadState, ASaveWhileTheMessageThreadWaitsGetsTheLatestState)
{
    TessalyAudioProcessor processor;
    const auto contains = [](const juce::MemoryBlock& blob, const juce::String& text)
    {
        auto xml = QXVStateBlob::toXml(blob);
        return xml != nullptr && xml->toString().contains(text);
    };
    const auto savedWhileWaiting = [&]
    {
        juce::MemoryBlock blob;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        onHostThreadWhileTheMessageThreadWaits([&] { blob = stateOf(processor); });
        // The bounded wait is 250 ms; the margin is for a loaded machine. An
        // unbounded wait would end only with the message loop (never, here).
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 1500.0)
            << "the bounded wait and the snapshot";
        return blob;
    };

    // The first request of the instance's life restores to the same values.
    const auto first = savedWhileWaiting();
    ASSERT_GT(first.getSize(), 0u);
    {
        TessalyAudioProcessor reader;
        moveParameters(reader, 0.21f);
        restore(reader, first);
        EXPECT_EQ(valuesOf(reader), valuesOf(processor));
    }

    // A change the message thread made to a node's tree, once its loop ran.
    auto synth = processor.getGraph()->getNodeStateTree(52);
    synth.setProperty("SnapshotTestEdit", 7, nullptr);
    runMessageLoopFor(QXVProcessorBase::snapshotIntervalMs + 250);
    auto* octave = parameterNamed(processor, "Osc A Octave");
    octave->setValue(6.0f / 8.0f); // the host's value, set right before its save
    const auto later = savedWhileWaiting();
    EXPECT_TRUE(contains(later, "SnapshotTestEdit=\"7\""));
    {
        TessalyAudioProcessor reader;
        restore(reader, later);
        EXPECT_NEAR(parameterNamed(reader, "Osc A Octave")->getValue(), 6.0f / 8.0f, 1.0e-6f);
    }

    // A drawn curve's points live outside the trees until a state is written.
    QXVSynthClickableEnvelopeNode* curveNode = nullptr;
    for (auto* node : processor.getGraph()->getAllNodes())
        if (curveNode == nullptr)
            curveNode = dynamic_cast<QXVSynthClickableEnvelopeNode*>(node);
    ASSERT_NE(curveNode, nullptr);
    auto points = curveNode->getCurve().getPoints();
    points.getReference(1).endY = 0.3125f;
    curveNode->getCurve().setPoints(points);
    runMessageLoopFor(QXVProcessorBase::snapshotIntervalMs + 250);
    EXPECT_TRUE(contains(savedWhileWaiting(), "END_POINT_Y_1=\"0.3125\""));

    // Nothing changes: the snapshot is not written again.
    const int writes = processor.getStateSnapshot().getNumWrites();
    runMessageLoopFor(400);
    EXPECT_LE(processor.getStateSnapshot().getNumWrites() - writes, 1)
        << "an idle instance keeps its snapshot";

    // A restore is the snapshot at once, before the message loop runs again.
    synth.setProperty("SnapshotTestEdit", 8, nullptr);
    const auto withEight = stateOf(processor);
    synth.setProperty("SnapshotTestEdit", 9, nullptr);
    restore(processor, withEight);
    const auto afterRestore = savedWhileWaiting();
    EXPECT_TRUE(contains(afterRestore, "SnapshotTestEdit=\"8\""));
    synth.removeProperty("SnapshotTestEdit", nullptr);
}

// A state kept for the message thread (busy, say, with an instance's start-up
// when the host set it), saved from a host thread at each moment of its way:
// while it waits, while the message thread applies it (the save cannot reach
// that thread then) and once it landed. The host gets back the state it set
// each time, byte for byte when it moved nothing since its call.
TEST_F(HostThreadState, AStateSavedWhileTheMessageThreadAppliesItIsTheStateTheHostSet)
{
    QXVProcessorBase::setStateLockTimeoutMsForTesting(50);
    juce::MemoryBlock blob;
    {
        TessalyAudioProcessor source;
        moveParameters(source, 0.37f);
        source.getGraph()->getNodeStateTree(52).setProperty("StateUnderWay", 1, nullptr);
        blob = stateOf(source);
    }
    for (const bool hostMovesAParameter : {false, true})
    {
        SCOPED_TRACE(hostMovesAParameter ? "the host moves Osc A after its call" : "the host moves nothing");
        TessalyAudioProcessor processor;
        auto* octave = parameterNamed(processor, "Osc A Octave");
        ASSERT_NE(octave, nullptr);
        juce::MemoryBlock whileWaiting;
        onHostThreadWhileTheMessageThreadWaits(
            [&]
            {
                restore(processor, blob);
                if (hostMovesAParameter)
                    octave->setValue(2.0f / 8.0f);
                whileWaiting = stateOf(processor);
            });

        // The save comes once the restore on the message thread has reached the
        // synth's state (the session before it, the parameter values after it).
        struct SaveDuringRestore final : juce::ValueTree::Listener
        {
            juce::ValueTree synth;
            std::function<void()> save;
            bool made = false;
            void saveOnce()
            {
                if (synth.hasProperty("StateUnderWay") && !std::exchange(made, true))
                    std::thread(save).join();
            }
            void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { saveOnce(); }
            void valueTreeRedirected(juce::ValueTree&) override { saveOnce(); }
        } during;
        juce::MemoryBlock whileApplying;
        during.synth = processor.getGraph()->getNodeStateTree(52);
        during.save = [&] { whileApplying = stateOf(processor); };
        during.synth.addListener(&during);
        // The restore's message is handled whole before the condition is read again.
        const bool applied = dispatchUntil([&] { return during.made; }, 20000);
        during.synth.removeListener(&during);
        ASSERT_TRUE(applied);
        juce::MemoryBlock onceLanded;
        onHostThreadWhileTheMessageThreadWaits([&] { onceLanded = stateOf(processor); });

        if (!hostMovesAParameter)
        {
            EXPECT_EQ(whileWaiting, blob) << "while it waits";
            EXPECT_EQ(whileApplying, blob) << "while the message thread applies it";
            EXPECT_EQ(onceLanded, blob) << "once it landed";
            EXPECT_EQ(stateOf(processor), blob) << "written from the engine";
            continue;
        }
        for (const auto* saved : {&whileWaiting, &whileApplying, &onceLanded})
        {
            TessalyAudioProcessor reader;
            restore(reader, *saved);
            EXPECT_EQ(reader.getGraph()->getNodeStateTree(52)["StateUnderWay"].toString(), "1");
            EXPECT_NEAR(parameterNamed(reader, "Osc A Octave")->getValue(), 2.0f / 8.0f, 1.0e-6f)
                << "the host's value set after its call, in the save "
                << (saved == &whileWaiting    ? "while it waits"
                    : saved == &whileApplying ? "while it is applied"
                                              : "once it landed");
        }
    }
}
