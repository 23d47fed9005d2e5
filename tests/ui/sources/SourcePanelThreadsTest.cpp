// The sampler and smart sub oscillator panels beside a render thread: the
// audio thread renders 64-sample blocks with notes held (holding the callback
// lock, as the plug-in wrappers do) while the panels animate, a sample is
// dropped, and the editor is closed with work under way. Meant to run in the
// thread and address sanitizer builds too.

#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/FileChooserHook.h"
#include "ui/MenuHook.h"
#include "ui/sources/QXVEngineArea.h"
#include "ui/sources/QXVSampleDropTarget.h"
#include "ui/sources/QXVSamplerPanel.h"
#include "ui/sources/QXVSmartOscDisplay.h"
#include "ui/sources/QXVSmartOscDisplayControls.h"
#include "ui/sources/QXVSmartOscPanel.h"
#include "ui/toolkit/QXVComponent.h"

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
// Puts the panels' animation, painting, drops and editor teardown in contention with processBlock.
// RenderThread plays the host: it loops over blocks under the processor's callback lock, and
// waitForBlocks lets a test prove that rendering moved on. The fixture prepares the processor,
// switches both oscillators on and installs a first sample, so each test starts with something
// sounding. The tests drive frames by hand on the message thread through frameAll and run the
// message loop in short slices in between. Teardown waits for imports before it closes the editor
// and releases the processor.
constexpr int synthModule = 52;

// Writes a quiet 16-bit sine, the same in each channel, and returns false when the stream or the
// writer can't be made. At the default rate 44100 frames last one second.
bool writeWav(const juce::File& file, int channels, int frames, double rate = 44100.0)
{
    file.getParentDirectory().createDirectory();
    // JUCE's output stream appends to a file that exists, so an old fixture has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), rate, static_cast<unsigned>(channels), 16, {}, 0));
    if (writer == nullptr)
        return false;
    // A writer that was created owns the stream from here on. Releasing it earlier would leak it
    // on the failure path above, and not releasing it would delete it twice.
    stream.release();
    juce::AudioBuffer<float> audio(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample(c, i, 0.5f * std::sin(0.02f * static_cast<float>(i)));
    return writer->writeFromAudioSampleBuffer(audio, 0, frames);
}

// Renders 64-sample blocks on a thread of its own, about as fast as a host
// at 48 kHz would, with three notes held from the first block on.
class RenderThread
{
public:
    explicit RenderThread(juce::AudioProcessor& p) : processor(p)
    {
        thread = std::thread(
            [this]
            {
                // Same channel count and block size as the fixture's prepareToPlay call: 64
                // samples.
                juce::AudioBuffer<float> buffer(2, 64);
                juce::MidiBuffer midi;
                while (running.load())
                {
                    buffer.clear();
                    midi.clear();
                    // Just the first block carries the note-ons: notes 60, 64 and 68 on channels
                    // 2, 3 and 4. No note-off follows, so the three voices stay held for the life
                    // of the thread.
                    if (blocks.load() == 0)
                        for (int n : {0, 1, 2})
                            midi.addEvent(juce::MidiMessage::noteOn(2 + n, 60 + 4 * n, 0.9f), 0);
                    {
                        // The inner scope frees the lock before the sleep, which leaves the
                        // message thread a gap to take it between blocks.
                        const juce::ScopedLock host(processor.getCallbackLock());
                        processor.processBlock(buffer, midi);
                    }
                    blocks.fetch_add(1);
                    // 64 samples at 48 kHz last 1333 microseconds, so this sleep plus the render
                    // time comes close to real time.
                    std::this_thread::sleep_for(std::chrono::microseconds(1300));
                }
            });
    }
    ~RenderThread() { stop(); }
    // May run twice, once by hand and once from the destructor: after the first join the thread is
    // no longer joinable. A std::thread destroyed while joinable would end the process.
    void stop()
    {
        running.store(false);
        if (thread.joinable())
            thread.join();
    }
    int getBlocks() const noexcept { return blocks.load(); }
    bool waitForBlocks(int more)
    {
        // The target is counted from the moment of the call, so blocks rendered earlier don't
        // satisfy it. Messages are dispatched during the wait, and the result is false if the
        // limit runs out.
        const int target = blocks.load() + more;
        return dispatchUntil([&] { return blocks.load() >= target; }, 20000);
    }

private:
    juce::AudioProcessor& processor;
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread thread;
};

// Depth-first search that tests the root itself before its children and returns the first match,
// or nullptr. Visibility plays no part, so hidden panels are found too.
template <typename T> T* findIn(juce::Component& root)
{
    if (auto* found = dynamic_cast<T*>(&root))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findIn<T>(*child))
            return found;
    return nullptr;
}

// One frame at 60 Hz for every component under the root that animates.
void frameAll(juce::Component& root)
{
    // The time is each component's own last frame time plus 1/60 s, so the step stays even however
    // long the loop really takes between calls.
    if (auto* animating = dynamic_cast<QXVComponent*>(&root))
        if (animating->isCallingVBlankCallback())
            animating->handleFrame(animating->getLastVBlankTime() + 1.0 / 60.0);
    for (auto* child : root.getChildren())
        frameAll(*child);
}

// Builds a left-button event at p for a press that began at down. The last argument marks it as
// dragged when the two differ: equal points give a plain press, a 30-pixel offset gives a drag.
juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> p, juce::Point<float> down)
{
    const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, now, down, now, 1, p != down);
}

// Shared setup for both tests. The constructor leaves the processor prepared at 48 kHz with
// 64-sample blocks, and the destructor undoes things in an order that matters: pending imports,
// editor, then resources.
class SourcePanelThreads : public ::testing::Test
{
protected:
    SourcePanelThreads()
    {
        instance.processor->prepareToPlay(48000.0, 64);
        synthState().setProperty("SamplerActive", true, nullptr);
        synthState().setProperty("SmartSubActive", true, nullptr);
        // Looping, so that held notes sound however slowly the blocks come.
        synthState().setProperty("SamplerPlaybackMode", 1, nullptr);
        // A 2-second sample already playing, so that a drop replaces one.
        juce::AudioBuffer<float> audio(1, 96000);
        // 96000 frames at 48000 Hz are the two seconds, already at the prepared rate.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(0, i, 0.5f * std::sin(0.03f * static_cast<float>(i)));
        auto sample = std::make_shared<QXVInMemorySample>(pi()->getAudioFormatManager());
        sample->setAudio(std::move(audio), 48000.0f);
        handler().installSample(QXVTessalyNode_ContentHandler::SampleTarget::sampler, sample);
        runMessageLoopFor(5);
    }
    ~SourcePanelThreads() override
    {
        waitForImports();
        instance.closeEditor();
        instance.processor->releaseResources();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    juce::ValueTree synthState() { return pi()->getAudioGraphManager()->getNodeStateTree(synthModule); }
    QXVTessalyNode& node() { return *QXVSampleImport::findSynthNode(pi()); }
    QXVTessalyNode_ContentHandler& handler() { return node().getContentHandler(); }
    juce::File fixture(const juce::String& name)
    {
        return folders.root().getChildFile("fixtures").getChildFile(name);
    }
    // A drop counts as finished once no import is running and the content handler has no install
    // queued. Checking one count alone could return between the two stages.
    bool waitForImports()
    {
        return dispatchUntil(
            [this]
            { return QXVSampleImport::getNumImportsRunning() == 0 && handler().getNumQueuedInstalls() == 0; },
            20000);
    }
    // Counts voices whose sampler head has a position of zero or more; a negative position counts
    // as silent.
    int soundingHeads()
    {
        int n = 0;
        for (auto* voice : node().getVoiceHandler().voices)
            n += voice->getSamplerHead().position >= 0.0 ? 1 : 0;
        return n;
    }

    // Declared before the instance, so the folders are created first and removed last, after the
    // processor that uses them is gone.
    ScopedTestFolders folders;
    Instance instance;
};
} // namespace

// Both panels on the desktop take frames at 60 Hz (the sampler's play heads,
// the smart display's partials) and paint while the audio thread renders and
// a dropped sample is imported and replaces the one playing.
TEST_F(SourcePanelThreads, BothPanelsAnimateWhileBlocksRenderAndASampleIsDroppedOnScreen)
{
    const auto file = fixture("dropped.wav");
    ASSERT_TRUE(writeWav(file, 2, 44100));
    QXVEngineArea area(pi());
    area.setBounds(0, 0, 696, 420);
    // A component counts as showing when its topmost parent has a desktop window, which the
    // isShowing check below relies on.
    area.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    area.setVisible(true);
    pi()->getMessageManager()->postMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 2, {}, {}, {});
    runMessageLoopFor(10);
    auto& sampler = area.getSamplerPanel();
    auto& waveform = sampler.getWaveformControls().getWaveform();
    auto& display = area.getSmartOscPanel().getDisplayControls().getDisplay();
    ASSERT_TRUE(sampler.isShowing());
    waveform.takeSample();

    // Declared after the area, so if an assertion leaves the test early the thread is joined
    // before the panels are destroyed.
    RenderThread render(*instance.processor);
    ASSERT_TRUE(render.waitForBlocks(20));
    const int readsBefore = display.getFrameReads();
    const int repaintsBefore = waveform.getFrameRepaints();
    bool dropped = false;
    int frames = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    // Runs for at least 60 frames and then until the import and its install are through. The
    // deadline turns a stuck import into a failure instead of an endless loop.
    while (frames < 60 || !dropped || QXVSampleImport::getNumImportsRunning() > 0 ||
           handler().getNumQueuedInstalls() > 0)
    {
        ASSERT_LT(juce::Time::getMillisecondCounter(), deadline) << "the import never finished";
        frameAll(area);
        // Painting on every tenth frame mixes full paints with the frame callbacks; the image
        // itself is of no interest.
        if (frames % 10 == 0)
            (void)snapshotOf(area);
        // Twenty frames pass with the first sample before the drop, so the replacement happens in
        // mid-animation.
        if (frames == 20)
        {
            waveform.filesDropped({file.getFullPathName()}, 10, 10);
            dropped = true;
        }
        runMessageLoopFor(2);
        ++frames;
    }
    // Twenty more frames after the install give the waveform time to pick up the new sample before
    // it is inspected.
    for (int i = 0; i < 20; ++i)
    {
        frameAll(area);
        runMessageLoopFor(2);
    }
    // At least 80 frames were driven by hand, so a floor of 60 leaves room for some that read or
    // repaint nothing.
    EXPECT_GE(display.getFrameReads() - readsBefore, 60);
    EXPECT_GE(waveform.getFrameRepaints() - repaintsBefore, 60);
    EXPECT_EQ(juce::String(handler().getRecords().samplerSample.path), file.getFullPathName());
    ASSERT_TRUE(waveform.hasSample());
    // 44100 frames at 44.1 kHz are one second, which is 48000 samples at the prepared rate.
    EXPECT_EQ(waveform.getShownSample()->getLength(), 48000) << "the dropped second, at the node's rate";
    ASSERT_TRUE(render.waitForBlocks(20));
    EXPECT_EQ(soundingHeads(), 3) << "the held notes play the new sample";
    render.stop();
    area.removeFromDesktop();
}

// The editor is closed while the audio thread renders, with the browse menu
// open, with the file chooser open, during a handle drag, and with a dropped
// file still importing. Late answers touch no component; an import that
// outlives the editor still installs its sample.
TEST_F(SourcePanelThreads, ClosingTheEditorWhileItRendersLeavesNothingBehind)
{
    enum class Open
    {
        browseMenu,
        fileChooser,
        handleDrag,
        importing
    };
    const auto file = fixture("late.wav");
    ASSERT_TRUE(writeWav(file, 1, 22050));
    // Each round starts its own render thread, so its block count begins at zero and the three
    // notes are sent again.
    for (const auto open : {Open::browseMenu, Open::fileChooser, Open::handleDrag, Open::importing})
    {
        SCOPED_TRACE(static_cast<int>(open));
        const auto recordBefore = juce::String(handler().getRecords().samplerSample.uuid);
        RenderThread render(*instance.processor);
        ASSERT_TRUE(render.waitForBlocks(10));
        auto& editor = instance.openEditor();
        editor.setVisible(true);
        // The sub and sampler tab's panels, built (hidden) as that tab would build them.
        auto& area = editor.getMainView()->getInstrumentView().getEngineArea();
        // The getters are called for their side effect: without them the searches below would find
        // no panel.
        area.getSamplerPanel();
        area.getSmartOscPanel();
        auto* sampler = findIn<QXVSamplerPanel>(editor);
        auto* smart = findIn<QXVSmartOscPanel>(editor);
        ASSERT_NE(sampler, nullptr);
        ASSERT_NE(smart, nullptr);
        auto& waveform = sampler->getWaveformControls().getWaveform();
        auto& display = smart->getDisplayControls().getDisplay();
        // Both hooks outlive the editor within a round, which is what allows a menu or chooser to
        // be answered after the close.
        MenuHook menus;
        MultiFileChooserHook choosers;
        for (int i = 0; i < 5; ++i)
        {
            display.step(true);
            runMessageLoopFor(2);
        }
        double draggedTo = 0.0;
        switch (open)
        {
        case Open::browseMenu:
            waveform.showBrowseMenu();
            ASSERT_TRUE(menus.hasMenu());
            break;
        case Open::fileChooser:
            // Choice 1 opens the file chooser, which then stays pending until after the close.
            waveform.showBrowseMenu();
            menus.answer(1);
            ASSERT_EQ(choosers.pending.size(), 1u);
            break;
        case Open::handleDrag:
        {
            auto& sub = display.getSubHandle();
            // The press lands at mid-height and the drag goes 30 pixels down, which lowers the
            // gain below 0 dB. No mouse-up follows, so the handle is still held when the editor
            // closes.
            const juce::Point<float> down(1.0f, static_cast<float>(sub.getHeight() / 2));
            sub.mouseDown(mouseAt(sub, down, down));
            sub.mouseDrag(mouseAt(sub, down + juce::Point<float>(0.0f, 30.0f), down));
            ASSERT_TRUE(sub.isHeld());
            draggedTo = static_cast<double>(synthState().getProperty("SmartOscSubGainDB"));
            break;
        }
        case Open::importing:
            waveform.filesDropped({file.getFullPathName()}, 0, 0);
            // The sum covers both stages, since the import may already have moved from running to
            // queued.
            EXPECT_GT(QXVSampleImport::getNumImportsRunning() + handler().getNumQueuedInstalls(), 0);
            break;
        }

        // From here on the references to the panels, the waveform and the display dangle. The code
        // below uses the hooks, the handler and the state tree instead.
        instance.closeEditor();
        // The late answers: the menu's choice, the chooser's files.
        if (open == Open::browseMenu)
        {
            menus.answer(1);
            EXPECT_TRUE(choosers.requests.empty()) << "no chooser for a closed editor";
        }
        // The answer names a real, readable file, so an import started by mistake would change the
        // record's uuid and be noticed below.
        if (open == Open::fileChooser)
            choosers.answer({file});
        ASSERT_TRUE(waitForImports());
        runMessageLoopFor(20);
        ASSERT_TRUE(render.waitForBlocks(10)) << "the audio thread goes on";
        render.stop();

        const auto record = handler().getRecords().samplerSample;
        if (open == Open::importing)
        {
            EXPECT_EQ(juce::String(record.path), file.getFullPathName())
                << "installed after the editor closed";
            // The state tree has to name the same sample as the handler's record, although no
            // panel was left to write it.
            EXPECT_EQ(synthState().getProperty("SamplerSampleUUID").toString(), juce::String(record.uuid));
        }
        else
        {
            EXPECT_EQ(juce::String(record.uuid), recordBefore) << "nothing imported";
        }
        if (open == Open::handleDrag)
        {
            EXPECT_LT(draggedTo, 0.0) << "the drag wrote its gain";
            // Closing in mid-drag keeps the last value written; it is neither rolled back nor
            // changed.
            EXPECT_EQ(static_cast<double>(synthState().getProperty("SmartOscSubGainDB")), draggedTo);
        }
    }
}
