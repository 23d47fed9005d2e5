// The granular displays against a render thread: painting at the frame rate
// never takes (or waits on) a lock the audio thread takes, notes started and
// ended at a high rate while the display paints, and the grains drawn always
// coming from one whole published record; closing the panel in the middle
// of a drag.

#include "ui/UiTestSupport.h"

#include "ui/EditorAttachments.h"

#include "dsp/samples/QXVInMemorySample.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/sources/QXVGrainShapeDisplay.h"
#include "ui/sources/QXVGranularWaveformControls.h"
#include "ui/sources/QXVGranularWaveformDisplay.h"
#include "ui/sources/QXVGranulatorPanel.h"
#include "ui/sources/QXVSampleDropTarget.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr int synthModule = 52;
constexpr int layersRow = 191, rateRow = 194;

// Fixture around one real processor at 48 kHz in blocks of 64 samples, with a granular sample
// installed. The tests advance the sound through processBlock and the picture through frame(), so
// they decide which thread does what and when.
class GranulatorThreadsTest : public ::testing::Test
{
protected:
    GranulatorThreadsTest()
    {
        instance.processor->prepareToPlay(48000.0, 64);
        setProperty("GranularActive", true);
        setProperty("GranularPlaybackMode", 0);
        installSample();
        setPlain(layersRow, 8.0f);
        setPlain(rateRow, 0.005f);
    }
    // Waits up to 5 s for running imports and queued installs to reach zero before the processor
    // is released. Work still in flight would otherwise meet a processor that is being torn down.
    ~GranulatorThreadsTest() override
    {
        dispatchUntil(
            [this]
            { return QXVSampleImport::getNumImportsRunning() == 0 && handler().getNumQueuedInstalls() == 0; },
            5000);
        instance.processor->releaseResources();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVTessalyNode& node() { return *QXVSampleImport::findSynthNode(pi()); }
    QXVTessalyNode_ContentHandler& handler() { return node().getContentHandler(); }
    // Takes the value in the parameter's own units and converts it with the range active now,
    // because setValueNotifyingHost expects 0 to 1. A setting that changes the active range has to
    // be made before this call. The row must exist.
    void setPlain(int row, float plain)
    {
        auto& p = *pi()->getParameterManager()->getParameter(row);
        p.setValueNotifyingHost(QXVParameter::toNormalised(p.getActiveRange(), plain));
        runMessageLoopFor(2);
    }
    void setProperty(const char* name, const juce::var& value)
    {
        pi()->getAudioGraphManager()->getNodeStateTree(synthModule).setProperty(name, value, nullptr);
        runMessageLoopFor(5);
    }
    // Two seconds of audio (96000 frames at 48 kHz), the same sine on both channels. A step of
    // 0.02 radians per frame is 0.02 * 48000 / 2 pi, about 153 Hz, with a peak of 0.5.
    void installSample()
    {
        const int frames = 96000;
        juce::AudioBuffer<float> audio(2, frames);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample(c, i, 0.5f * std::sin(0.02f * static_cast<float>(i)));
        auto sample = std::make_shared<QXVInMemorySample>(pi()->getAudioFormatManager());
        sample->setAudio(std::move(audio), 48000.0f);
        handler().installSample(QXVTessalyNode_ContentHandler::SampleTarget::granular, sample);
    }
    // Builds the panel visible and at full size, with the sample fetched and grain following on,
    // but does not put it on the desktop. Without a window to drive its frame callbacks, frame()
    // has to be called for each picture. The caller owns the panel.
    std::unique_ptr<QXVGranulatorPanel> makePanel()
    {
        auto panel = std::make_unique<QXVGranulatorPanel>(pi());
        panel->setBounds(0, 0, QXVGranulatorPanel::panelWidth, QXVGranulatorPanel::panelHeight);
        panel->setVisible(true);
        auto& display = panel->getWaveformControls().getDisplay();
        display.refreshSample();
        // What the display's frame callback does while it shows on a window.
        display.setFollowingGrains(true);
        return panel;
    }
    // Renders on the calling thread. A note is sent once, on channel 2 at the first sample of the
    // first block, since the MIDI buffer is emptied after each block. No note-off follows, so the
    // note is still held when the call returns. 40 blocks are 2560 samples, about 53 ms.
    void renderOnThisThread(int blocks, int note = -1)
    {
        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;
        if (note >= 0)
            midi.addEvent(juce::MidiMessage::noteOn(2, note, 0.9f), 0);
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            instance.processor->processBlock(buffer, midi);
            midi.clear();
        }
    }
    // One frame by hand: every frame callback of the panel (the waveform
    // display's as it runs while shown: take the newest record), then a full
    // paint of the panel. True when the display took a new record.
    bool frame(QXVGranulatorPanel& panel, double t)
    {
        auto& display = panel.getWaveformControls().getDisplay();
        // A std::function rather than auto, because the lambda calls itself for the children. The
        // display is left out here and asked for its record further down, where the return value
        // tells whether a new one came. Its children are still visited.
        std::function<void(juce::Component&)> visit = [&](juce::Component& c)
        {
            if (auto* q = dynamic_cast<QXVComponent*>(&c); q != nullptr && q != &display)
                q->handleFrame(t);
            for (auto* child : c.getChildren())
                visit(*child);
        };
        visit(panel);
        panel.getShapeDisplay().updateShownValues();
        const bool moved = display.takeGrainRecord();
        juce::Image image(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g(image);
        panel.paintEntireComponent(g, true);
        return moved;
    }
    // A record as the publisher writes it: never half of one and half of another.
    static bool isWhole(const QXVGranularGrainRecord& r)
    {
        if (r.numGrains < 0 || r.numGrains > QXVGranularGrainRecord::maxGrains)
            return false;
        // A record with no voice must be blank in the other fields tested here. Leftover grains or
        // a read position beside voice -1 would mean that two records were mixed.
        if (r.voice < 0)
            return r.active == 0 && r.hasSample == 0 && r.numGrains == 0 && r.readPosition == 0.0;
        // Written as a negated range so that NaN fails too: a comparison with NaN is false, and
        // the negation turns that into a rejection. 0.0 passes and 1.0 does not.
        if (!(r.readPosition >= 0.0 && r.readPosition < 1.0))
            return false;
        for (int i = 0; i < r.numGrains; ++i)
        {
            const auto& g = r.grains[static_cast<size_t>(i)];
            if (!std::isfinite(g.start) || !std::isfinite(g.end) || g.layer < 0 || g.layer >= 8 ||
                !(g.size >= 0.0f) || g.size > 1.0f)
                return false;
        }
        return true;
    }

    // Declared before the instance, so the folders exist when the processor is created and outlive
    // it.
    ScopedTestFolders folders;
    Instance instance;
};

// Host gestures still open on the processor's parameters.
struct GestureCount : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override
    {
        ++open;
        ++begun;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { --open; }
    // open returns to 0 when each begin has had its end. begun only grows and shows that the drag
    // opened a gesture at all; without it an open count of 0 would prove nothing.
    int open = 0, begun = 0;
};

// Makes a left-button event in the component's own coordinates. p is where the pointer is now and
// down is where the button was pressed, so a drag passes the same down at each step. For the press
// itself both are the same point.
juce::MouseEvent leftAt(juce::Component& c, juce::Point<float> p, juce::Point<float> down)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, now, down, now, 1, false);
}

// Runs the drag twice, once on the position pad and once on the start marker. Each round destroys
// the panel after the last mouseDrag and sends no mouseUp, so closing the gesture and removing the
// listeners rests on the destruction of the panel alone.
TEST_F(GranulatorThreadsTest, ClosingThePanelDuringAPadOrMarkerDragLeavesNothingBehind)
{
    auto& processor = *instance.processor;
    renderOnThisThread(4);
    runMessageLoopFor(5);
    // Taken after a few blocks and a turn of the message loop, so that what the processor attaches
    // while starting up is in the baseline. Both rounds are compared with it.
    const auto before = Attachments::of(processor);
    for (const bool pad : {true, false})
    {
        SCOPED_TRACE(pad ? "pad in Free" : "start marker in One-Shot");
        setProperty("GranularPlaybackMode", pad ? 0 : 1);
        setPlain(207, 0.5f); // the pad's handle in the middle
        // Lives outside the inner block so that it outlasts the panel and hears the gesture ends
        // sent during its destruction.
        GestureCount gestures;
        processor.addListener(&gestures);
        {
            auto panel = makePanel();
            auto& display = panel->getWaveformControls().getDisplay();
            display.updatePlaybackModeView();
            renderOnThisThread(20, 60);
            juce::Component* target = nullptr;
            juce::Point<float> from, to;
            if (pad)
            {
                auto& padView = display.getPositionPad();
                ASSERT_TRUE(padView.isVisible());
                target = &padView;
                from = {padView.getWidth() * 0.5f, padView.getHeight() * 0.5f};
                to = from + juce::Point<float>(60.0f, 0.0f);
            }
            else
            {
                auto& marker = display.getMarkerGroup().getStartMarker();
                ASSERT_TRUE(display.getMarkerGroup().isVisible());
                target = &marker;
                from = {marker.getWidth() * 0.5f, marker.getHeight() * 0.5f};
                to = from + juce::Point<float>(80.0f, 0.0f);
            }
            const int xBefore = pad ? 0 : target->getX();
            target->mouseDown(leftAt(*target, from, from));
            for (int step = 1; step <= 4; ++step)
            {
                // Four equal steps: for the pad 15, 30, 45 and 60 pixels to the right of the
                // press. A frame is painted after each, so updates and painting run while the
                // gesture is open.
                target->mouseDrag(leftAt(*target, from + (to - from) * (step / 4.0f), from));
                frame(*panel, 1.0 + step / 60.0);
            }
            if (pad)
            {
                EXPECT_GT(pi()->getParameterManager()->getParameter(207)->getValue(), 0.55f)
                    << "the pad moved";
            }
            else
                EXPECT_GT(target->getX(), xBefore) << "the marker moved";
            EXPECT_GT(gestures.begun, 0);
            // The panel goes mid-drag: no release ever reaches it.
            panel.reset();
        }
        EXPECT_EQ(gestures.open, 0) << "every gesture the drag opened is closed";
        // makePanel switched grain following on. With the panel gone, its request for the record
        // must be gone too.
        EXPECT_FALSE(node().getGrainRecord().isRequested());
        // The processor holds a plain pointer to gestures, which goes out of scope at the end of
        // this round.
        processor.removeListener(&gestures);
        renderOnThisThread(10);
        runMessageLoopFor(10);
        EXPECT_TRUE(Attachments::of(processor) == before) << "no listener, timer or frame callback left";
    }
}

// Two phases. First the render thread keeps its locks held while 60 frames are painted, which
// shows that a frame needs none of them. Then it takes the callback lock block by block, which
// shows that painting does not make the audio side lose a lock try.
TEST_F(GranulatorThreadsTest, PaintingAtTheFrameRateTakesNoLockTheRenderThreadTakes)
{
    auto panel = makePanel();
    auto& display = panel->getWaveformControls().getDisplay();
    renderOnThisThread(40, 60);
    ASSERT_TRUE(display.takeGrainRecord());
    ASSERT_GT(display.getGrainRecord().numGrains, 0);

    // A render thread that holds every lock a block takes (the host's callback
    // lock, the graph's and the synth node's) for as long as the frames run,
    // rendering on under them. A frame that waited on one of them would stall
    // until the thread gives up.
    auto& processor = *instance.processor;
    auto& graph = *processor.getGraph();
    auto& synth = node();
    std::atomic<bool> holding{false}, done{false}, timedOut{false};
    std::atomic<int> blocks{0};
    std::thread render(
        [&]
        {
            // processBlock can take these locks again on this thread, because a
            // juce::CriticalSection is re-entrant. Another thread that wants one has to wait.
            const juce::ScopedLock host(processor.getCallbackLock());
            const juce::ScopedLock graphLock(graph.getCallbackLock());
            const juce::ScopedLock nodeLock(synth.getCallbackLock());
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer midi;
            // Turns a deadlock into a failure: after 20 s the loop ends, the locks are released as
            // the lambda returns, a blocked frame goes on and timedOut fails the test.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!done.load())
            {
                if (std::chrono::steady_clock::now() > deadline)
                {
                    timedOut = true;
                    break;
                }
                buffer.clear();
                processor.processBlock(buffer, midi);
                blocks.fetch_add(1);
                holding = true;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    while (!holding.load())
        std::this_thread::yield();
    const auto failedBefore = synth.getFailedLockTries();
    int moved = 0, grainFrames = 0;
    for (int f = 0; f < 60; ++f)
    {
        // Waits until one more block is finished before each frame, so that there is something
        // newer to take: with 12 blocks counted, the frame starts at 13. The timedOut test keeps
        // this loop from spinning once the render thread has left.
        const int atLeast = blocks.load() + 1;
        while (blocks.load() < atLeast && !timedOut.load())
            std::this_thread::yield();
        moved += frame(*panel, 1.0 + f / 60.0) ? 1 : 0;
        grainFrames += display.wereGrainsDrawn() ? 1 : 0;
    }
    done = true;
    render.join();
    EXPECT_FALSE(timedOut.load()) << "a frame waited on a lock the render thread held";
    EXPECT_GT(moved, 50) << "each frame drew a newer record";
    EXPECT_GT(grainFrames, 50);
    EXPECT_EQ(synth.getFailedLockTries(), failedBefore);

    // A render thread taking its locks block by block, as a host does: the
    // frames and the message loop between them never cost it a block.
    done = false;
    blocks = 0;
    std::thread host(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer midi;
            while (!done.load())
            {
                buffer.clear();
                {
                    // Held for one block only, so the lock is free during the sleep and the
                    // message thread could get it if it tried.
                    const juce::ScopedLock hostLock(processor.getCallbackLock());
                    processor.processBlock(buffer, midi);
                }
                blocks.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    for (int f = 0; f < 60; ++f)
    {
        frame(*panel, 3.0 + f / 60.0);
        runMessageLoopFor(1);
    }
    done = true;
    host.join();
    EXPECT_GT(blocks.load(), 60);
    EXPECT_EQ(synth.getFailedLockTries(), failedBefore);
}

// The render thread plays the notes while this thread paints and checks each record it holds with
// isWhole. A record put together from two writes could show there as torn.
TEST_F(GranulatorThreadsTest, ManyNotesASecondWhileTheDisplayPaintsDrawWholeRecords)
{
    auto panel = makePanel();
    auto& display = panel->getWaveformControls().getDisplay();
    auto& processor = *instance.processor;
    // 100 notes a second of audio (one every 480 samples), each held for
    // 20 ms to 60 ms, over two seconds of audio.
    constexpr int blockSize = 64, totalBlocks = 1500;
    std::atomic<bool> finished{false};
    std::atomic<int> started{0}, ended{0};
    std::thread render(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            // For each note number, the absolute sample at which it ends, or -1 while it is not
            // held.
            std::array<int, 128> offAt{};
            offAt.fill(-1);
            // A fixed seed gives the same notes and lengths on each run; only the interleaving
            // with the painting differs.
            juce::Random random(5);
            for (int b = 0; b < totalBlocks; ++b)
            {
                buffer.clear();
                midi.clear();
                const int from = b * blockSize, to = from + blockSize;
                for (int n = 0; n < 128; ++n)
                    if (offAt[static_cast<size_t>(n)] >= from && offAt[static_cast<size_t>(n)] < to)
                    {
                        midi.addEvent(juce::MidiMessage::noteOff(2, n), offAt[static_cast<size_t>(n)] - from);
                        offAt[static_cast<size_t>(n)] = -1;
                        ended.fetch_add(1);
                    }
                // Rounds from up to the next multiple of 480. Block 7 runs from 448 to 512: (448 +
                // 479) / 480 * 480 is 480, so its note-on sits at offset 32. Block 1 (64 to 128)
                // also gets 480, which lies outside it, so it starts no note.
                for (int at = (from + 479) / 480 * 480; at < to; at += 480)
                {
                    const int note = 36 + random.nextInt(48);
                    // A note still held is not started twice. So started may stay below the 200
                    // slots (96000 / 480), and the check further down asks for 180.
                    if (offAt[static_cast<size_t>(note)] >= 0)
                        continue;
                    midi.addEvent(juce::MidiMessage::noteOn(2, note, 0.8f), at - from);
                    // 960 to 2879 samples after the start. An end beyond the last block is not
                    // sent, so ended may be a little lower than started.
                    offAt[static_cast<size_t>(note)] = at + 960 + random.nextInt(1920);
                    started.fetch_add(1);
                }
                {
                    const juce::ScopedLock hostLock(processor.getCallbackLock());
                    processor.processBlock(buffer, midi);
                }
                if (b % 8 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            finished = true;
        });
    int frames = 0, torn = 0, moved = 0, withVoice = 0, withoutVoice = 0;
    double t = 1.0;
    while (!finished.load() || frames < 10)
    {
        moved += frame(*panel, t += 1.0 / 60.0) ? 1 : 0;
        const auto& r = display.getGrainRecord();
        torn += isWhole(r) ? 0 : 1;
        (r.voice >= 0 ? withVoice : withoutVoice) += 1;
        ++frames;
    }
    render.join();
    EXPECT_GE(started.load(), 180);
    EXPECT_GE(ended.load(), 170);
    EXPECT_EQ(torn, 0);
    EXPECT_GT(moved, 0);
    EXPECT_GT(withVoice, 0);
    // Afterwards the record still matches the voices as they stand.
    renderOnThisThread(2);
    QXVGranularGrainRecord last;
    ASSERT_GT(node().getGrainRecord().read(last), 0u);
    EXPECT_TRUE(isWhole(last));
    // Works out the followed voice afresh from the voices and compares it with the record. The
    // render thread is joined by now, so the voices stand still. With no voice to follow, the
    // record must say -1.
    const auto* followed = QXVGranularGrainPublisher::followedVoice(node().getVoiceHandler());
    EXPECT_EQ(last.voice, followed != nullptr ? followed->voiceIndex : -1);
}
} // namespace
