// The sampler's panel, waveform strip, drop target and pickers on a real
// processor prepared at 48 kHz: layout, import of dropped and browsed files
// (single install, batch, failures), the panel's states and couplings, the
// pickers' keys and actions, and a result that outlives its view.

#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/FileChooserHook.h"
#include "ui/MenuHook.h"
#include "ui/sources/QXVSampleDropTarget.h"
#include "ui/sources/QXVSamplePickers.h"
#include "ui/sources/QXVSamplerPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// The node id synthState() passes to the graph manager to get the state tree that holds the
// Sampler properties these tests read and write.
constexpr int synthModule = 52;

// Writes a 16-bit WAV with the same half-scale sine in each channel and returns false when the
// stream or the writer can't be made. The default rate of 44100 differs on purpose from the 48000
// the fixture prepares, so an import of such a file has to convert it.
bool writeWav(const juce::File& file, int channels, int frames, double rate = 44100.0)
{
    file.getParentDirectory().createDirectory();
    // A JUCE file output stream opens an existing file at its end, so a file left from before
    // would be appended to instead of replaced.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), rate, static_cast<unsigned>(channels), 16, {}, 0));
    // On failure the unique_ptr still owns the stream and frees it here, because createWriterFor
    // takes ownership only when it returns a writer.
    if (writer == nullptr)
        return false;
    // From here the writer owns the stream. Without the release both would delete it. The writer
    // is destroyed when this function returns, which completes the WAV header before a caller
    // opens the file.
    stream.release();
    juce::AudioBuffer<float> audio(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample(c, i, 0.5f * std::sin(0.05f * static_cast<float>(i)));
    return writer->writeFromAudioSampleBuffer(audio, 0, frames);
}

// Keeps the messages it is registered for in order of arrival, as "name|value1|value2". An empty
// value leaves nothing between or after the bars, so a message with value1 2 and no value2 reads
// "SHOW_VIEW|2|".
struct Recorder : QXVMessageListener
{
    Recorder(QXVProcessorInterface* p, std::initializer_list<const char*> names) : QXVMessageListener(p)
    {
        for (auto* name : names)
            listenForMessage(name);
    }
    void handleMessage(const QXVMessage* m) override
    {
        lines.add(m->name + "|" + m->value1.toString() + "|" + m->value2.toString());
    }
    int count(const juce::String& name) const
    {
        // Compares the whole text before the first bar, so a name that merely begins with the one
        // asked for is not counted.
        int n = 0;
        for (const auto& line : lines)
            n += line.upToFirstOccurrenceOf("|", false, false) == name ? 1 : 0;
        return n;
    }
    juce::StringArray lines;
};

// Holds a lock on a thread of its own until release() (or, so that a message
// thread that waits for it shows as a failure and not as a hung test, until
// ten seconds have passed). wasReleased() tells whether it let go already.
class HeldLock
{
public:
    // Returns only once the other thread owns the lock, so code after the declaration can rely on
    // it being held. A juce::CriticalSection is re-entrant, so holding it on the test's own thread
    // would block nothing there. That is why a second thread is needed.
    explicit HeldLock(juce::CriticalSection& lock)
    {
        std::promise<void> taken;
        auto takenFuture = taken.get_future();
        auto letGoFuture = letGo.get_future();
        // The future of letGo is fetched before the thread starts and moved into it, so the thread
        // waits on its own object and release() touches only the promise.
        thread = std::thread(
            [this, &lock, &taken, future = std::move(letGoFuture)]
            {
                const juce::ScopedLock held(lock);
                taken.set_value();
                future.wait_for(std::chrono::seconds(10));
                // Set while the lock is still held, since the ScopedLock ends after this line. A
                // thread that had to wait for the lock therefore finds wasReleased() true as soon
                // as it gets it, whether release() or the ten seconds ended the hold.
                released.store(true);
            });
        takenFuture.wait();
    }
    // Lets go on every way out of the scope, including the early return of a failed ASSERT, so a
    // failing test does not leave the thread running.
    ~HeldLock() { release(); }
    bool wasReleased() const noexcept { return released.load(); }
    void release()
    {
        // Makes a second call do nothing: after join() the thread is no longer joinable, and
        // setting the promise twice would throw. After a timeout the thread has ended but is still
        // joinable, so it is joined here as usual.
        if (!thread.joinable())
            return;
        letGo.set_value();
        thread.join();
    }

private:
    std::promise<void> letGo;
    std::atomic<bool> released{false};
    std::thread thread;
};

// Gives each test its own processor, prepared at 48 kHz with blocks of 64, and its own folders.
// The helpers reach the synth node, its content handler and its state tree anew on each call
// instead of keeping pointers to them.
class SamplerTest : public ::testing::Test
{
protected:
    SamplerTest() { instance.processor->prepareToPlay(48000.0, 64); }
    ~SamplerTest() override
    {
        // Imports and installs still running finish before the processor goes.
        dispatchUntil(
            [this]
            { return QXVSampleImport::getNumImportsRunning() == 0 && handler().getNumQueuedInstalls() == 0; },
            5000);
        instance.processor->releaseResources();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    // A ValueTree is a handle to shared data, so setting a property on the returned temporary
    // changes the tree it refers to, not a copy.
    juce::ValueTree synthState() { return pi()->getAudioGraphManager()->getNodeStateTree(synthModule); }
    // Needs the synth node to be in the graph, since the result of the look-up is dereferenced
    // directly.
    QXVTessalyNode& node() { return *QXVSampleImport::findSynthNode(pi()); }
    QXVTessalyNode_ContentHandler& handler() { return node().getContentHandler(); }
    // Only builds the path; nothing is created. A name with a slash, such as "batch/a.wav", lands
    // in a subfolder, which writeWav() makes.
    juce::File fixture(const juce::String& name)
    {
        return folders.root().getChildFile("fixtures").getChildFile(name);
    }
    int issueCount() { return pi()->getActionableIssueManager()->getNumIssues(); }
    // The newest issue is taken from the back of the list; the result is null when there is none.
    std::shared_ptr<QXVIssues::IssueBase> lastIssue()
    {
        auto issues = pi()->getActionableIssueManager()->getIssues();
        return issues.empty() ? nullptr : issues.back();
    }
    // Runs the message loop until no import is running and no install is queued, both seen in the
    // same look, because one count alone says nothing about the other stage. Returns false after
    // ten seconds, so callers assert on it.
    bool waitForImports()
    {
        return dispatchUntil(
            [this]
            { return QXVSampleImport::getNumImportsRunning() == 0 && handler().getNumQueuedInstalls() == 0; },
            10000);
    }
    // Setting the bounds lays out the children, so the layout tests can read their positions at
    // once. The caller owns the panel and may destroy it early, as the test of the late import
    // does.
    std::unique_ptr<QXVSamplerPanel> makePanel()
    {
        auto panel = std::make_unique<QXVSamplerPanel>(pi());
        panel->setBounds(0, 0, QXVSamplerPanel::panelWidth, QXVSamplerPanel::panelHeight);
        panel->setVisible(true);
        return panel;
    }
    // Writes without an undo manager, then runs the message loop briefly so that listeners which
    // react through messages have had their turn before the caller checks anything.
    void setProperty(const char* name, const juce::var& value)
    {
        synthState().setProperty(name, value, nullptr);
        runMessageLoopFor(5);
    }

    // Members are built in this order and destroyed in reverse, so the test folders are in place
    // before the processor starts and remain until it has gone.
    ScopedTestFolders folders;
    Instance instance;
};

// Checks the strip's geometry, then that the playback choices reach the state tree, the gain's
// range and reset, and which readout each tuning mode shows.
TEST_F(SamplerTest, TheStripIsLaidOutAndItsControlsReadAsTheyShould)
{
    auto panel = makePanel();
    auto& strip = panel->getWaveformControls();
    EXPECT_EQ(strip.getBounds(), juce::Rectangle<int>(6, 26, 328, 141));
    // Positions are relative to the strip, which is 328 wide. In each row the controls are one
    // pixel apart: the top row runs 1 + 76 = 77, next at 78; 78 + 73 = 151, next at 152; 152 + 81
    // = 233, next at 234; and 234 + 93 = 327 leaves one pixel at the right edge.
    const std::pair<juce::Component*, juce::Rectangle<int>> table[] = {
        {&strip.getWaveform(), {1, 16, 326, 109}},
        {&strip.getRootNoteReadout(), {1, 1, 76, 15}},
        {&strip.getOctaveReadout(), {78, 1, 73, 15}},
        {&strip.getSemitoneReadout(), {152, 1, 81, 15}},
        {&strip.getTuningModeDropdown(), {234, 1, 93, 15}},
        {&strip.getPlaybackModeDropdown(), {1, 125, 69, 15}},
        {&strip.getReverseButton(), {71, 125, 82, 15}},
        {&strip.getRandomStartReadout(), {154, 125, 89, 15}},
        {&strip.getGainReadout(), {244, 125, 83, 15}}};
    for (const auto& [child, bounds] : table)
        EXPECT_EQ(child->getBounds(), bounds);

    auto& playback = strip.getPlaybackModeDropdown().getDropdownBase();
    ASSERT_EQ(playback.getNumItems(), 3);
    EXPECT_EQ(playback.getItemText(0), "One-Shot");
    EXPECT_EQ(playback.getItemText(1), juce::String::fromUTF8("Loop \xe2\x86\x92"));
    EXPECT_EQ(playback.getItemText(2), juce::String::fromUTF8("Loop \xe2\x86\x92 \xe2\x86\x90"));
    for (int i = 0; i < 3; ++i)
    {
        // The synchronous notification runs the dropdown's handler inside this call; the short
        // loop after it leaves time for the choice to reach the state. The stored value is the
        // zero-based item index, not the dropdown's item id.
        playback.setSelectedItemIndex(i, juce::sendNotificationSync);
        runMessageLoopFor(5);
        EXPECT_EQ(static_cast<int>(synthState().getProperty("SamplerPlaybackMode")), i);
    }
    // The range is symmetrical around 0, yet a reset goes to 6, so the reset value can't be
    // derived from the range.
    auto& gain = strip.getGainReadout();
    EXPECT_EQ(gain.getSlider().getMinimum(), -36.0);
    EXPECT_EQ(gain.getSlider().getMaximum(), 36.0);
    EXPECT_TRUE(gain.resetEnabled);
    EXPECT_EQ(gain.resetValue, 6.0f);

    // The tuning slot shows the one readout of the mode.
    for (int mode = 0; mode < 4; ++mode)
    {
        // Each pass compares all four readouts with the mode, so one left visible from the
        // previous mode fails as surely as one that does not appear. The update is called directly
        // and does not depend on a timer.
        setProperty("SamplerTuningMode", mode);
        strip.updateTuningControls();
        EXPECT_EQ(strip.getSemitoneReadout().isVisible(), mode == 0);
        EXPECT_EQ(strip.getFixedNoteReadout().isVisible(), mode == 1);
        EXPECT_EQ(strip.getRatioReadout().isVisible(), mode == 2);
        EXPECT_EQ(strip.getScaleOffsetReadout().isVisible(), mode == 3);
    }
}

TEST_F(SamplerTest, RootNoteTextsReadAsPitchClasses)
{
    // Case and a trailing space are ignored, and accidentals wrap within the octave: C is 0, so C
    // flat is -1 and becomes 11, while B sharp is 12 and becomes 0. An unknown letter and an empty
    // text also give 0, the same value as C.
    const std::pair<const char*, float> texts[] = {{"db", 1.0f}, {"Db ", 1.0f}, {"DB", 1.0f}, {"CB", 11.0f},
                                                   {"B#", 0.0f}, {"H", 0.0f},   {"A", 9.0f},  {"", 0.0f}};
    for (const auto& [text, value] : texts)
        EXPECT_EQ(QXVSamplerWaveformControls::rootNoteValue(text), value) << text;
    // Only the pitch class is shown: 13 is one octave and one semitone, so it reads as C sharp.
    // Values just outside 0 to 127 give an empty text instead of wrapping.
    EXPECT_EQ(QXVSamplerWaveformControls::rootNoteText(13.0f), juce::String::fromUTF8("C\xe2\x99\xaf"));
    EXPECT_EQ(QXVSamplerWaveformControls::rootNoteText(-1.0f), "");
    EXPECT_EQ(QXVSamplerWaveformControls::rootNoteText(128.0f), "");
}

// Runs the same checks for both ways in, one after the other on the same processor. The checks on
// the record, the state and the waveform are shared; only the refresh message differs between the
// two.
TEST_F(SamplerTest, OneDroppedOrBrowsedFileIsImportedAndInstalled)
{
    for (const bool dropped : {true, false})
    {
        SCOPED_TRACE(dropped ? "dropped" : "browsed");
        const auto file = fixture(dropped ? "drop.wav" : "browse.wav");
        // The lengths differ so that the two files differ in content. User records are found by a
        // uuid made from the file's hash, so identical files would let the second pass succeed on
        // the first one's record.
        ASSERT_TRUE(writeWav(file, 2, dropped ? 9600 : 4800));
        // Switched off first, so that finding it on at the end shows the import did it.
        setProperty("SamplerActive", false);
        auto panel = makePanel();
        Recorder recorder(
            pi(), {QXVMessageNames::SAMPLER_NEW_SAMPLE_LOADED, QXVMessageNames::REFRESH_CONTENT_POPUP});
        auto& waveform = panel->getWaveformControls().getWaveform();
        if (dropped)
            waveform.filesDropped({file.getFullPathName()}, 10, 10);
        else
        {
            // Both hooks have to exist before the menu opens, as they stand in for the menu and
            // the file chooser and let the test answer them. Answer 1 picks the first entry,
            // Import Sample.
            MenuHook menus;
            MultiFileChooserHook choosers;
            waveform.showBrowseMenu();
            ASSERT_TRUE(menus.hasMenu());
            EXPECT_EQ(menus.topLevel(), "Import Sample, Import Pack");
            menus.answer(1);
            ASSERT_EQ(choosers.requests.size(), 1u);
            EXPECT_EQ(choosers.requests[0].title, "Select Audio File(s)");
            EXPECT_EQ(choosers.requests[0].flags, 21);
            EXPECT_TRUE(choosers.requests[0].patterns.contains("*.wav"));
            choosers.answer({file});
        }
        ASSERT_TRUE(waitForImports());
        runMessageLoopFor(20);
        EXPECT_TRUE(static_cast<bool>(synthState().getProperty("SamplerActive")));
        const auto record = handler().getRecords().samplerSample;
        EXPECT_EQ(juce::String(record.path), file.getFullPathName());
        EXPECT_EQ(record.pack_id, "USER");
        EXPECT_EQ(synthState().getProperty("SamplerSampleUUID").toString(), juce::String(record.uuid));
        ASSERT_TRUE(waveform.hasSample());
        EXPECT_EQ(waveform.getShownSample()->getSampleRate(), 48000.0f) << "converted to the node's rate";
        EXPECT_EQ(handler()
                      .getOriginalSample(QXVTessalyNode_ContentHandler::SampleTarget::sampler)
                      ->getSampleRate(),
                  44100.0f)
            << "the file-rate original is kept";
        EXPECT_GE(recorder.count(QXVMessageNames::SAMPLER_NEW_SAMPLE_LOADED), 1);
        // Comparing with the flag checks both directions: a drop has to send this message with 1
        // and 0, and a browsed file must not.
        EXPECT_EQ(recorder.lines.contains("REFRESH_CONTENT_POPUP|1|0"), dropped);
        EXPECT_FALSE(waveform.isDragHovering);
    }
}

// A cleared or replaced sample may hold hundreds of megabytes: neither the
// node's original nor the waveform's copy is freed on the message thread.
TEST_F(SamplerTest, ClearingTheSamplerFreesNothingOnTheMessageThread)
{
    const auto file = fixture("first.wav");
    // Written at 44100 for a node at 48000, so the handler's original and the converted sample on
    // show are two objects, and the fate of each can be followed separately.
    ASSERT_TRUE(writeWav(file, 2, 48000));
    auto panel = makePanel();
    auto& waveform = panel->getWaveformControls().getWaveform();
    waveform.filesDropped({file.getFullPathName()}, 10, 10);
    ASSERT_TRUE(waitForImports());
    runMessageLoopFor(20);
    juce::AudioBuffer<float> audio(2, 64);
    juce::MidiBuffer midi;
    instance.processor->processBlock(audio, midi);
    ASSERT_TRUE(waveform.hasSample());
    // Weak pointers, so that the test watches the samples without keeping them alive itself.
    std::weak_ptr<QXVInMemorySample> shown = waveform.getShownSample();
    std::weak_ptr<QXVInMemorySample> original =
        handler().getOriginalSample(QXVTessalyNode_ContentHandler::SampleTarget::sampler);
    ASSERT_FALSE(original.expired());
    ASSERT_NE(original.lock(), shown.lock()) << "the file's rate differs from the node's";

    // Every thread of the pool busy: whatever is queued there waits.
    auto& pools = *pi()->getThreadPoolManager();
    // Manual reset: the one signal below has to wake every blocker, and an auto-reset event would
    // wake only one.
    juce::WaitableEvent go(true);
    const auto block = [&]
    {
        // Each job occupies one thread of the pool. Its wait ends after ten seconds at the latest,
        // so a test that returns early does not block the pool for good.
        pools.addJob(std::make_shared<QXVThreadPoolJobLambda>(
                         "Blocker", [&go] { go.wait(10000); }, QXVThreadPoolType(5)),
                     juce::String(), juce::String());
    };
    block(); // the pool is made on its first job
    // The number of threads is read after the first job, and the loop starts at 1 because that job
    // already holds one of them. With four threads, three more are queued.
    const int threads = pools.getNumThreadsOfPool(QXVThreadPoolType(5));
    ASSERT_GT(threads, 0);
    for (int i = 1; i < threads; ++i)
        block();

    handler().clearSamplerSample(true);
    EXPECT_FALSE(waveform.hasSample());
    // Three rounds give the audio side and the retired list several chances to drop their
    // references. With the pool blocked, a pointer that has expired after them was freed by this
    // thread, which also runs the message loop.
    for (int i = 0; i < 3; ++i)
    {
        instance.processor->processBlock(audio, midi);
        handler().releaseRetiredSamples();
        runMessageLoopFor(5);
    }
    EXPECT_FALSE(original.expired()) << "the original was freed on the message thread";
    EXPECT_FALSE(shown.expired()) << "the shown sample was freed on the message thread";
    go.signal();
    // With the pool working again both samples have to go. This shows that they were handed on and
    // not simply kept. The loop goes on rendering and releasing, so references given up late are
    // passed on too.
    EXPECT_TRUE(dispatchUntil(
        [&]
        {
            instance.processor->processBlock(audio, midi);
            handler().releaseRetiredSamples();
            return original.expired() && shown.expired();
        },
        5000));
    // The blockers refer to the event on this stack frame, so they have to be finished before the
    // function returns.
    EXPECT_TRUE(dispatchUntil([&] { return pools.getNumJobs() == 0; }, 5000));
}

// Sends the same two files by three routes: a drop of both, a drop of their folder, and the folder
// chooser. The sampler's own sample must stay as it was throughout.
TEST_F(SamplerTest, SeveralFilesOrAFolderGoToTheBatchImportAndInstallNothing)
{
    const auto a = fixture("batch/a.wav"), b = fixture("batch/b.wav");
    ASSERT_TRUE(writeWav(a, 1, 2000));
    ASSERT_TRUE(writeWav(b, 1, 3000));
    auto panel = makePanel();
    auto& waveform = panel->getWaveformControls().getWaveform();
    const auto before = handler().getRecords().samplerSample.uuid;
    waveform.filesDropped({a.getFullPathName(), b.getFullPathName()}, 0, 0);
    waveform.filesDropped({a.getParentDirectory().getFullPathName()}, 0, 0);
    {
        MenuHook menus;
        MultiFileChooserHook choosers;
        waveform.showBrowseMenu();
        // Answer 2 is Import Pack, which opens a chooser for folders instead of files.
        menus.answer(2);
        ASSERT_EQ(choosers.requests.size(), 1u);
        EXPECT_EQ(choosers.requests[0].title, "Select Folder(s)");
        EXPECT_EQ(choosers.requests[0].flags, 25);
        choosers.answer({a.getParentDirectory()});
    }
    EXPECT_EQ(QXVSampleImport::getNumImportsRunning(), 0) << "no single import was started";
    auto* records = pi()->getDatabaseManager()->getRecords();
    QXVDBSample found;
    // The uuid comes from the file's content, so the record can be looked up without knowing which
    // of the three requests added it.
    EXPECT_TRUE(dispatchUntil([&] { return records->getRecord(uuidFromFileHash(b), found); }, 10000))
        << "the batch job adds the files";
    EXPECT_EQ(handler().getRecords().samplerSample.uuid, before);
    // The files are requested more than once, and a repeated file must not be reported as one that
    // can't be processed.
    for (const auto& issue : pi()->getActionableIssueManager()->getIssues())
        EXPECT_NE(issue->getTitle(), "Unable to process file") << issue->getDescription();
}

TEST_F(SamplerTest, AFileThatCannotBeUsedRaisesTheNoticeAndChangesNothing)
{
    const auto text = fixture("notes.txt");
    text.getParentDirectory().createDirectory();
    text.replaceWithText("hello");
    const auto broken = fixture("broken.wav");
    // Starts like a WAV, but what follows the type is not a valid chunk, so recognising the first
    // bytes is not enough to read it.
    broken.replaceWithText("RIFF....WAVEnot really");
    // A header that claims 2^32 frames of audio the file does not hold.
    const auto claims = fixture("claims.wav");
    ASSERT_TRUE(writeWav(claims, 1, 100));
    {
        juce::MemoryBlock bytes;
        claims.loadFileAsData(bytes);
        auto* data = static_cast<juce::uint8*>(bytes.getData());
        // Finds the chunk name "data" and sets the four size bytes after it to 0xff, the largest
        // value a 32-bit size can hold. The bound of eight keeps name and size inside the block.
        // The audio itself is still 100 mono 16-bit frames, 200 bytes.
        for (size_t i = 0; i + 8 <= bytes.getSize(); ++i)
            if (std::memcmp(data + i, "data", 4) == 0)
                data[i + 4] = data[i + 5] = data[i + 6] = data[i + 7] = 0xff;
        claims.replaceWithData(bytes.getData(), bytes.getSize());
    }
    // A FLAC file cut short.
    const auto flac = fixture("cut.flac");
    {
        const auto wavSource = fixture("flacsource.wav");
        ASSERT_TRUE(writeWav(wavSource, 1, 20000));
        juce::FlacAudioFormat format;
        std::unique_ptr<juce::OutputStream> out = flac.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(out.get(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        out.release();
        juce::AudioBuffer<float> audio(1, 20000);
        audio.clear();
        writer->writeFromAudioSampleBuffer(audio, 0, 20000);
        // Destroying the writer finishes the encoding and closes the stream; read before that, the
        // file could still lack part of its data.
        writer.reset();
        juce::MemoryBlock bytes;
        flac.loadFileAsData(bytes);
        // FLAC begins with a 4-byte marker and a first metadata block of 4 + 34 bytes, 42
        // together, so 40 bytes end inside the block that describes the stream. jmin keeps the
        // size within what was read.
        flac.replaceWithData(bytes.getData(), juce::jmin<size_t>(bytes.getSize(), 40));
    }

    auto panel = makePanel();
    auto& waveform = panel->getWaveformControls().getWaveform();
    // A text file and a broken WAV must raise the notice; the two hostile
    // files may also come through as a clean install of what they hold.
    const std::pair<juce::File, bool> cases[] = {
        {text, true}, {broken, true}, {claims, false}, {flac, false}};
    for (const auto& [file, mustFail] : cases)
    {
        SCOPED_TRACE(file.getFileName().toStdString());
        // Count and uuid are read anew for each file, because an earlier one may have been
        // installed and changed them.
        const int issues = issueCount();
        const auto before = handler().getRecords().samplerSample.uuid;
        waveform.filesDropped({file.getFullPathName()}, 0, 0);
        ASSERT_TRUE(waitForImports());
        runMessageLoopFor(10);
        const bool installed =
            juce::String(handler().getRecords().samplerSample.path) == file.getFullPathName();
        // There are two permitted outcomes: a notice with the old sample kept, or an install
        // without a notice. A mixture, such as an install that also raises an issue, fails in
        // either branch.
        if (mustFail || !installed)
        {
            ASSERT_EQ(issueCount(), issues + 1);
            auto issue = lastIssue();
            EXPECT_EQ(issue->getTitle(), "Unable to process file");
            EXPECT_EQ(issue->getDescription(), "\"" + file.getFileName() + "\"");
            EXPECT_EQ(issue->getQuestion(), "Please check file integrity and try again.");
            EXPECT_EQ(issue->getIcon().svg, QXVIssues::warningTriangleIcon().svg);
            EXPECT_EQ(handler().getRecords().samplerSample.uuid, before) << "the sampler keeps its sample";
            // Puts the list back as it was, so the next file starts without this notice.
            pi()->getActionableIssueManager()->removeIssue(issue);
        }
        else
        {
            EXPECT_EQ(issueCount(), issues);
            ASSERT_NE(waveform.getShownSample(), nullptr);
            // Converted to 48 kHz, 100 frames become about 109 and the FLAC's 20000 about 21769.
            // The limit leaves room for both, yet catches a length taken from the false header.
            EXPECT_LE(waveform.getShownSample()->getLength(), 48000) << "no more frames than the file holds";
        }
    }
}

TEST_F(SamplerTest, ADismissedMenuOpensNoChooserAndADragOnlyHighlights)
{
    auto panel = makePanel();
    auto& waveform = panel->getWaveformControls().getWaveform();
    {
        MenuHook menus;
        MultiFileChooserHook choosers;
        waveform.showBrowseMenu();
        // Answer 0 stands for a menu closed without a choice.
        menus.answer(0);
        EXPECT_TRUE(choosers.requests.empty());
    }
    // Interest is shown even for a name without an extension, so the decision on whether a file
    // can be used falls later, in the import.
    EXPECT_TRUE(waveform.isInterestedInFileDrag({"x"}));
    waveform.fileDragEnter({"/tmp/a.wav"}, 1, 1);
    EXPECT_TRUE(waveform.isDragHovering);
    waveform.fileDragMove({"/tmp/a.wav"}, 2, 2);
    EXPECT_TRUE(waveform.isDragHovering);
    // The highlight: the top colour at the top centre, clear at the bottom.
    juce::Image image(juce::Image::ARGB, waveform.getWidth(), waveform.getHeight(), true);
    {
        // The inner scope ends the Graphics before the pixels are read, so its drawing has reached
        // the image by then.
        juce::Graphics g(image);
        QXVSampleDropTarget::drawDragHighlight(g, waveform.getLocalBounds());
    }
    // The image starts fully transparent, so the alpha read is that of the highlight alone: 0x40,
    // 64 of 255, at the top, fading to almost nothing in the last row.
    EXPECT_NEAR(image.getPixelAt(waveform.getWidth() / 2, 0).getAlpha(), 0x40, 2);
    EXPECT_LE(image.getPixelAt(waveform.getWidth() / 2, waveform.getHeight() - 1).getAlpha(), 2);
    waveform.fileDragExit({});
    EXPECT_FALSE(waveform.isDragHovering);
    waveform.fileDragEnter({"/tmp/a.wav"}, 1, 1);
    // A drop ends the hover state by itself, as no fileDragExit is sent here. With an empty list
    // it does this too, and starts no import.
    waveform.filesDropped({}, 0, 0);
    EXPECT_FALSE(waveform.isDragHovering);
    EXPECT_EQ(QXVSampleImport::getNumImportsRunning(), 0);
}

// The import has to reach the handler without the view that started it, and a menu answered after
// the view's end must not touch it.
TEST_F(SamplerTest, AnImportThatOutlivesItsViewStillInstalls)
{
    const auto file = fixture("late.wav");
    ASSERT_TRUE(writeWav(file, 1, 48000));
    {
        auto panel = makePanel();
        panel->getWaveformControls().getWaveform().filesDropped({file.getFullPathName()}, 0, 0);
        MenuHook menus;
        panel->getWaveformControls().getWaveform().showBrowseMenu();
        // Destroys the panel with the import under way and the menu still open, so both callbacks
        // outlive the component they came from.
        panel.reset();
        menus.answer(1); // answered after the view went: nothing runs
    }
    ASSERT_TRUE(waitForImports());
    EXPECT_EQ(juce::String(handler().getRecords().samplerSample.path), file.getFullPathName());
}

// Both installs are queued back to back without running the message loop in between. The first
// sample is 96 times as long as the second, so an order decided by loading time alone would tend
// to let the older one land last.
TEST_F(SamplerTest, ANewerQueuedInstallOvertakesAnOlderOne)
{
    const auto first = fixture("first.wav"), second = fixture("second.wav");
    ASSERT_TRUE(writeWav(first, 1, 96000));
    ASSERT_TRUE(writeWav(second, 1, 1000));
    auto* content = pi()->getDatabaseManager()->getUserContent();
    QXVDBSample a, b;
    ASSERT_TRUE(content->addUserContentToDatabase(first, a, "USER"));
    ASSERT_TRUE(content->addUserContentToDatabase(second, b, "USER"));
    int finished = 0, installed = 0;
    // Counts every answer and, separately, the successful ones. An overtaken install has to report
    // false instead of staying silent, or finished would not reach 2. The counters are captured by
    // reference, so the test waits for both answers before it leaves.
    const auto done = [&](bool ok)
    {
        ++finished;
        installed += ok ? 1 : 0;
    };
    handler().installSampleQueued(QXVTessalyNode_ContentHandler::SampleTarget::sampler, a, true, done);
    handler().installSampleQueued(QXVTessalyNode_ContentHandler::SampleTarget::sampler, b, true, done);
    ASSERT_TRUE(dispatchUntil([&] { return finished == 2; }, 10000));
    EXPECT_EQ(installed, 1);
    EXPECT_EQ(handler().getRecords().samplerSample.uuid, b.uuid);
    EXPECT_EQ(synthState().getProperty("SamplerSampleUUID").toString(), juce::String(b.uuid));
}

// Plays three held notes and compares the column and opacity of each play head with the position
// and gain its voice publishes.
TEST_F(SamplerTest, EachSoundingVoiceDrawsItsPlayHeadAtItsPublishedGain)
{
    // 96000 frames at the node's own rate are two seconds. The 150 blocks rendered below are 150 x
    // 64 = 9600 samples, 0.2 seconds, so the notes are still early in the sample when the heads
    // are read.
    juce::AudioBuffer<float> audio(1, 96000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample(0, i, 0.5f * std::sin(0.03f * static_cast<float>(i)));
    auto sample = std::make_shared<QXVInMemorySample>(pi()->getAudioFormatManager());
    sample->setAudio(std::move(audio), 48000.0f);
    setProperty("SamplerActive", true);
    handler().installSample(QXVTessalyNode_ContentHandler::SampleTarget::sampler, sample);
    auto panel = makePanel();
    auto& waveform = panel->getWaveformControls().getWaveform();
    // Asks the waveform directly to pick up the installed sample, since no message loop has run
    // since the install.
    waveform.takeSample();
    ASSERT_TRUE(waveform.hasSample());

    const auto paintHeads = [&]
    {
        // Only the layer above the children is painted, onto a transparent image, so the alpha
        // found at a column comes from the play head and not from the waveform below it.
        juce::Image image(juce::Image::ARGB, waveform.getWidth(), waveform.getHeight(), true);
        juce::Graphics g(image);
        waveform.paintOverChildren(g);
        return image;
    };
    const auto render = [&](juce::MidiBuffer midi, int blocks)
    {
        juce::AudioBuffer<float> buffer(2, 64);
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            instance.processor->processBlock(buffer, midi);
            // The notes go into the first block only; left in the buffer, they would start again
            // with each block.
            midi.clear();
        }
    };
    juce::MidiBuffer notes;
    for (int n : {0, 1, 2})
        notes.addEvent(juce::MidiMessage::noteOn(2 + n, 60 + 4 * n, 0.9f), 0);
    render(notes, 150);

    std::vector<QXVSamplerHeadReading> heads;
    for (auto* voice : node().getVoiceHandler().voices)
        if (const auto head = voice->getSamplerHead(); head.position >= 0.0)
            heads.push_back(head);
    ASSERT_EQ(heads.size(), 3u) << "three notes held";
    const auto image = paintHeads();
    const double n = waveform.getShownSample()->getLength();
    for (const auto& head : heads)
    {
        // Maps the frame to a pixel column and rounds down. With the strip's 326 pixels and 96000
        // frames, a head at frame 9600 is at 32.6 and is drawn in column 32.
        const int x = static_cast<int>(std::floor(head.position * waveform.getWidth() / n));
        const auto pixel = image.getPixelAt(x, 2);
        // Gain becomes alpha, limited at full opacity: 0.8 gives 204, and 1.0 or more gives 255.
        const int expected = head.gain >= 1.0f ? 255 : static_cast<int>(std::nearbyint(head.gain * 255.0f));
        EXPECT_NEAR(pixel.getAlpha(), expected, 3) << "x " << x;
        EXPECT_GT(pixel.getBrightness(), 0.85f) << "x " << x;
    }
}

// Checks the positions at the normal size, then how the row of fades gives way as the panel gets
// narrower.
TEST_F(SamplerTest, ThePanelIsLaidOutAsItsTableSays)
{
    auto panel = makePanel();
    const std::pair<juce::Component*, juce::Rectangle<int>> table[] = {
        {&panel->getPowerButton(), {1, 1, 79, 21}},
        {&panel->getWaveformControls(), {6, 26, 328, 141}},
        {&panel->getFadeInReadout(), {7, 177, 94, 13}},
        {&panel->getFadeOutReadout(), {101, 177, 108, 13}},
        {&panel->getCrossfadeReadout(), {209, 177, 124, 13}},
        {&panel->getStartLinkButton(), {18, 197, 20, 20}},
        {&panel->getStartReadout(), {55, 193, 66, 13}},
        {&panel->getEndReadout(), {134, 193, 55, 13}},
        {&panel->getLoopStartReadout(), {85, 208, 95, 13}},
        {&panel->getWarpDropdown(), {210, 196, 122, 22}},
        {&panel->getVoicesReadout(), {229, 242, 64, 17}},
        {&panel->getMaterialDropdown(), {115, 262, 110, 10}},
        {&panel->getBpmReadout(), {132, 279, 76, 17}}};
    for (const auto& [child, bounds] : table)
        EXPECT_EQ(child->getBounds(), bounds);
    // Unison Width and Flex Speed share one position. They don't collide, because the warp mode
    // decides which of the two is visible.
    const std::pair<juce::Component*, juce::Point<int>> knobs[] = {
        {&panel->getCutoffKnob(), {35, 258}},       {&panel->getUnisonDetuneKnob(), {126, 258}},
        {&panel->getUnisonWidthKnob(), {217, 258}}, {&panel->getFlexSpeedKnob(), {217, 258}},
        {&panel->getPitchKnob(), {13, 337}},        {&panel->getFineTuneKnob(), {89, 337}},
        {&panel->getPanKnob(), {163, 337}},         {&panel->getLevelKnob(), {239, 337}}};
    for (const auto& [child, at] : knobs)
        EXPECT_EQ(child->getPosition(), at);
    // The dropdown is 72 wide and centred on the cutoff knob, hence the knob's centre minus 36.
    const auto cutoff = panel->getCutoffKnob().getBounds();
    EXPECT_EQ(panel->getFilterModeDropdown().getBounds(),
              juce::Rectangle<int>(cutoff.getX() + cutoff.getWidth() / 2 - 36, 242, 72, 17));
    EXPECT_EQ(panel->getBypassOverlay().getButton().getBounds(), juce::Rectangle<int>(0, 0, 340, 23));

    // 300 wide: Crossfade shrinks first, then Fade Out.
    panel->setSize(300, 406);
    EXPECT_EQ(panel->getFadeInReadout().getWidth(), 94);
    EXPECT_EQ(panel->getFadeOutReadout().getWidth(), 108);
    // The row has a margin of 7 on each side. At 340 wide, 340 - 14 - 94 - 108 leaves the 124 of
    // the table; at 300 it leaves 84.
    EXPECT_EQ(panel->getCrossfadeReadout().getWidth(), 300 - 14 - 94 - 108);
    panel->setSize(150, 406);
    // At 150 the remaining 150 - 14 - 94 = 42 all goes to Fade Out, and Crossfade stops at 0
    // instead of getting a negative width.
    EXPECT_EQ(panel->getFadeOutReadout().getWidth(), 150 - 14 - 94);
    EXPECT_EQ(panel->getCrossfadeReadout().getWidth(), 0);
}

TEST_F(SamplerTest, ThePanelFollowsPowerFilterPlaybackAndWarp)
{
    setProperty("SamplerActive", false);
    auto panel = makePanel();
    EXPECT_TRUE(panel->getBypassOverlay().isVisible());
    EXPECT_TRUE(panel->getPowerButton().isEnabled());
    EXPECT_FALSE(panel->getPitchKnob().isEnabled());
    EXPECT_FALSE(panel->getSamplePicker().isBrowserOpen());
    EXPECT_EQ(panel->getSamplePicker().selectorButton->getButtonText(), "Inactive");
    EXPECT_NEAR(panel->getWaveformControls().getRootNoteReadout().getAlpha(), 77.0f / 255.0f, 1e-6);
    EXPECT_EQ(panel->getPanelIcon().getColour(), juce::Colour(QXVSamplerPanel::iconOffColour));

    // A click on the header strip outside the power button switches it on.
    panel->getBypassOverlay().getButton().triggerClick();
    runMessageLoopFor(10);
    EXPECT_TRUE(static_cast<bool>(synthState().getProperty("SamplerActive")));
    EXPECT_FALSE(panel->getBypassOverlay().isVisible());
    EXPECT_TRUE(panel->getPitchKnob().isEnabled());
    EXPECT_EQ(panel->getPanelIcon().getColour(), juce::Colour(QXVSamplerPanel::iconOnColour));

    // Mode 0 is the one without a cutoff; the other four enable the knob.
    for (int filter = 0; filter < 5; ++filter)
    {
        setProperty("SamplerFilterMode", filter);
        panel->_refreshControls();
        EXPECT_EQ(panel->getCutoffKnob().isEnabled(), filter > 0) << filter;
    }
    // Fade Out belongs to one-shot playback, while the loop start, link and crossfade belong to
    // both loop modes, so the two groups are never enabled together.
    for (int playback = 0; playback < 3; ++playback)
    {
        setProperty("SamplerPlaybackMode", playback);
        panel->_refreshControls();
        const bool loop = playback > 0;
        EXPECT_EQ(panel->getFadeOutReadout().isEnabled(), !loop);
        EXPECT_EQ(panel->getLoopStartReadout().isEnabled(), loop);
        EXPECT_EQ(panel->getStartLinkButton().isEnabled(), loop);
        EXPECT_EQ(panel->getCrossfadeReadout().isEnabled(), loop);
    }
    Recorder recorder(pi(), {QXVMessageNames::SAMPLER_WARP_MODE_CHANGED});
    // -1 stands for no selection, which a JUCE combo box expresses as id 0, since there is no
    // index for it. In that state both sets of warp controls are hidden, snapping is off and the
    // backplate is reported as -1.
    for (int warp : {0, 1, -1})
    {
        SCOPED_TRACE(warp);
        if (warp >= 0)
            panel->getWarpDropdown().getDropdownBase().setSelectedItemIndex(warp, juce::sendNotificationSync);
        else
            panel->getWarpDropdown().getDropdownBase().setSelectedId(0, juce::sendNotificationSync);
        runMessageLoopFor(10);
        panel->_refreshControls();
        EXPECT_EQ(panel->getUnisonDetuneKnob().isVisible(), warp == 0);
        EXPECT_EQ(panel->getVoicesReadout().isVisible(), warp == 0);
        EXPECT_EQ(panel->getFlexSpeedKnob().isVisible(), warp == 1);
        EXPECT_EQ(panel->getSpeedModeDropdown().isVisible(), warp == 1);
        EXPECT_EQ(panel->getBpmReadout().isVisible(), warp == 1);
        EXPECT_EQ(panel->getWaveformControls().getWaveform().getMarkerGroup().snapEnabled, warp == 1);
        // The backplate is recorded while painting, so the panel has to be painted after each
        // change before it can be asked.
        juce::Image image(juce::Image::ARGB, 340, 406, true);
        juce::Graphics g(image);
        panel->paint(g);
        EXPECT_EQ(panel->getDrawnBackplate(), warp);
    }
    // At least two, not three: choosing the mode that is already set need not count as a change.
    EXPECT_GE(recorder.lines.size(), 2);

    // The colour moves from yellow to red in proportion to the value, so 1 is pure red and 1/16 is
    // one sixteenth of the way.
    EXPECT_EQ(QXVSamplerPanel::voicesColourFor(1.0f), juce::Colour(0xffff4647));
    EXPECT_EQ(QXVSamplerPanel::voicesColourFor(1.0f / 16.0f),
              juce::Colour(0xfffbcb15).interpolatedWith(juce::Colour(0xffff4647), 1.0f / 16.0f));

    // The picker covers the icon.
    panel->getSamplePicker().setBrowserOpen(true);
    {
        juce::Image image(juce::Image::ARGB, 340, 406, true);
        juce::Graphics g(image);
        panel->paint(g);
    }
    EXPECT_FALSE(panel->wasIconDrawn());
    panel->getSamplePicker().setBrowserOpen(false);
}

TEST_F(SamplerTest, ADispatchSwitchesTheSamplerOnAndReadoutsPushEachOther)
{
    setProperty("SamplerActive", false);
    auto panel = makePanel();
    // The message carries no values at all; its arrival alone has to switch the sampler on, both
    // in the panel and in the state.
    pi()->getMessageManager()->postMessage(QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER, {}, {}, {},
                                           {});
    runMessageLoopFor(20);
    EXPECT_TRUE(panel->isSamplerOn());
    EXPECT_TRUE(static_cast<bool>(synthState().getProperty("SamplerActive")));

    auto& start = panel->getStartReadout().getSlider();
    auto& end = panel->getEndReadout().getSlider();
    auto& loop = panel->getLoopStartReadout().getSlider();
    // End and Loop Start are set first, so that Start at 0.7 passes an End at 0.5 and has to push
    // it.
    end.setValue(0.5, juce::sendNotificationSync);
    loop.setValue(0.2, juce::sendNotificationSync);
    start.setValue(0.7, juce::sendNotificationSync);
    runMessageLoopFor(10);
    // The markers keep their minimum distance and sit on whole pixels.
    const double pixel = 1.0 / panel->getWaveformControls().getWaveform().getWidth();
    EXPECT_GE(end.getValue(), 0.7 - pixel) << "Start above End raises End";
    EXPECT_LE(end.getValue(), 0.7 + 16.0 * pixel);
    // Now the push goes the other way: End drops below both Start and Loop Start, and both have to
    // follow it down.
    end.setValue(0.1, juce::sendNotificationSync);
    runMessageLoopFor(10);
    EXPECT_NEAR(start.getValue(), 0.1, pixel) << "End below Start lowers Start";
    EXPECT_NEAR(loop.getValue(), 0.1, pixel) << "and Loop Start";

    // BPM moves in whole steps only while dragged; pitch only in whole semitones.
    auto& bpm = panel->getBpmReadout().getSlider();
    EXPECT_DOUBLE_EQ(bpm.getInterval(), 0.01);
    // The drag callbacks are called by hand, so the interval is checked before, during and after a
    // drag without mouse events. The fine step has to come back afterwards, or hundredths would be
    // lost for typed values as well.
    bpm.onDragStart();
    EXPECT_DOUBLE_EQ(bpm.getInterval(), 1.0);
    bpm.onDragEnd();
    EXPECT_DOUBLE_EQ(bpm.getInterval(), 0.01);
    EXPECT_TRUE(panel->getPitchKnob().getKnob().useIntervalOverride);
    EXPECT_EQ(panel->getPitchKnob().getKnob().intervalOverride, 1.0f);
}

// Another thread holds the database's lock for the whole test (a rebuild
// job). Ten clicks on the power button and the refreshes they cause finish on
// the message thread before it lets go, for the sample the picker knows, for
// one just installed (the refresh of its message runs under the held lock),
// and for a uuid a preset load wrote that nothing installed (its stored name
// stands in until the lock is free).
TEST_F(SamplerTest, PowerClicksNeverWaitForTheHeldDatabaseLock)
{
    auto* content = pi()->getDatabaseManager()->getUserContent();
    const auto fileA = fixture("held-a.wav"), fileB = fixture("held-b.wav");
    ASSERT_TRUE(writeWav(fileA, 1, 4800));
    ASSERT_TRUE(writeWav(fileB, 1, 2400));
    QXVDBSample a, b;
    ASSERT_TRUE(content->addUserContentToDatabase(fileA, a, "USER"));
    ASSERT_TRUE(content->addUserContentToDatabase(fileB, b, "USER"));
    // The button's text is how the test tells the two samples apart, so equal names would prove
    // nothing.
    ASSERT_NE(a.display_name, b.display_name);
    ASSERT_TRUE(handler().setDBSamplerSample(a, true));
    setProperty("SamplerActive", true);
    auto panel = makePanel();
    auto& picker = panel->getSamplePicker();
    runMessageLoopFor(10);
    EXPECT_EQ(picker.selectorButton->getButtonText(), juce::String(a.display_name));
    auto& lock = pi()->getDatabaseManager()->getAccess().getLock();

    enum class Before
    {
        nothing,
        installed,
        presetUuid
    };
    // The order matters: the first pass expects sample a, which was installed before the loop, and
    // the second replaces it with b.
    for (const auto before : {Before::nothing, Before::installed, Before::presetUuid})
    {
        SCOPED_TRACE(static_cast<int>(before));
        juce::String shown = juce::String(a.display_name);
        if (before == Before::installed)
        {
            // Installed just before the lock is taken: its message is still queued.
            ASSERT_TRUE(handler().setDBSamplerSample(b, true));
            shown = juce::String(b.display_name);
        }
        // Taken only after the install above, so that the install does not itself run into the
        // held lock.
        HeldLock held(lock);
        if (before == Before::presetUuid)
        {
            // Written under the held lock, so the picker can't look the uuid up and has only the
            // stored name to show.
            synthState().setProperty("SamplerSampleUUID", "00000000-0000-0000-0000-0000000f00d5", nullptr);
            synthState().setProperty("SamplerSampleName", "Stored Name", nullptr);
            shown = "Stored Name";
        }
        for (int click = 0; click < 10; ++click)
        {
            const bool wasOn = panel->isSamplerOn();
            panel->getPowerButton().triggerClick();
            // The twelve seconds outlast the ten for which the lock is held at most. A message
            // thread stuck on the lock therefore gets through in the end, and the check of
            // wasReleased() names the cause instead of a bare timeout here. All ten clicks have to
            // fit into that one hold.
            ASSERT_TRUE(dispatchUntil([&] { return panel->isSamplerOn() != wasOn; }, 12000))
                << "click " << click;
            runMessageLoopFor(2);
            ASSERT_FALSE(held.wasReleased()) << "click " << click << " waited for the database lock";
            // wasOn is the state before the click: a click that switched the sampler off shows
            // "Inactive", one that switched it on shows the sample's name again.
            EXPECT_EQ(picker.selectorButton->getButtonText(), wasOn ? juce::String("Inactive") : shown)
                << "click " << click;
            EXPECT_EQ(panel->getBypassOverlay().isVisible(), wasOn);
        }
        held.release();
        EXPECT_TRUE(panel->isSamplerOn()) << "ten clicks from on end on";
        if (before == Before::presetUuid)
        {
            // Once the lock is free the picker asks again by itself; the database holds no such record.
            EXPECT_TRUE(
                dispatchUntil([&] { return picker.selectorButton->getButtonText() == "Load Sample"; }, 3000))
                << picker.selectorButton->getButtonText();
        }
    }
}

TEST_F(SamplerTest, ThePickersNameThemselvesAndKnowTheirKeysAndActions)
{
    QXVSamplerContentPopup sampler(pi());
    QXVGranularSamplerContentPopup granular(pi());
    EXPECT_EQ(sampler.getName(), "SAMPLER_SAMPLE_POPUP");
    EXPECT_EQ(granular.getName(), "GRANULAR_SAMPLE_POPUP");
    // The casts give both pickers their common base type, which the list needs to have a single
    // element type.
    for (auto* picker : {static_cast<QXVContentPopupBase<QXVDBSample>*>(&sampler),
                         static_cast<QXVContentPopupBase<QXVDBSample>*>(&granular)})
    {
        auto* next = picker->nextButton->style.get();
        auto* previous = picker->previousButton->style.get();
        EXPECT_EQ(next->colourOff, juce::Colour(0xff6f788a));
        EXPECT_EQ(next->colourOffOver, juce::Colour(0xfff2f2f5));
        EXPECT_EQ(previous->colourOn, next->colourOn);
        EXPECT_EQ(previous->colourOnOver, next->colourOnOver);
    }
    using Keys = std::vector<std::string>;
    EXPECT_EQ(sampler.getTagCategoryTypes(0), Keys{"Brenvikaudio::Content::Tag::SampleInstrumentCategory"});
    EXPECT_EQ(sampler.getTagCategoryTypes(1),
              Keys{"Brenvikaudio::Content::Tag::SampleInstrumentSubcategory"});
    const Keys rest{"Brenvikaudio::Content::Tag::SampleArticulation",
                    "Brenvikaudio::Content::Tag::SampleFeel",
                    "Brenvikaudio::Content::Tag::SampleSourceCategory"};
    // From index 2 on the answer no longer depends on the index: 2 and 7 both give the same three
    // categories.
    EXPECT_EQ(granular.getTagCategoryTypes(2), rest);
    EXPECT_EQ(granular.getTagCategoryTypes(7), rest);

    // A record the database does not hold loads nothing.
    QXVDBSample missing;
    missing.uuid = "00000000-0000-0000-0000-00000000beef";
    EXPECT_FALSE(sampler.loadContent(missing));

    // Picking a stored record installs it with its state; the look-up is cached by uuid.
    const auto file = fixture("pick.wav");
    ASSERT_TRUE(writeWav(file, 1, 500));
    QXVDBSample stored;
    ASSERT_TRUE(pi()->getDatabaseManager()->getUserContent()->addUserContentToDatabase(file, stored, "USER"));
    EXPECT_TRUE(sampler.loadContent(stored));
    EXPECT_EQ(synthState().getProperty("SamplerSampleUUID").toString(), juce::String(stored.uuid));
    // The eleven calls that follow may add one look-up at most; a picker that asked the database
    // each time would add eleven.
    const int before = sampler.getLoadedContentLookups();
    EXPECT_EQ(sampler.getLoadedContent().uuid, stored.uuid);
    for (int i = 0; i < 10; ++i)
        sampler.getLoadedContent();
    EXPECT_LE(sampler.getLoadedContentLookups(), before + 1);
    sampler.clearLoadedContent();
    EXPECT_EQ(synthState().getProperty("SamplerSampleUUID").toString(), "");

    Recorder recorder(pi(), {QXVMessageNames::SHOW_VIEW, QXVMessageNames::BROWSER_VIEW_TAB_CLICKED});
    sampler.setBrowserOpen(true);
    // The button has to send both messages in this order and close the browser. The trailing bars
    // in the expected text are the empty second values.
    sampler.getMoreButton->onClick();
    runMessageLoopFor(10);
    EXPECT_EQ(recorder.lines.joinIntoString(","), "SHOW_VIEW|2|,BROWSER_VIEW_TAB_CLICKED|0|");
    EXPECT_FALSE(sampler.isBrowserOpen());

    // The granular picker's open area; a narrow one closes on every press.
    granular.openBounds = {0, 0, 687, 406};
    granular.closedBounds = {0, 0, 687, 21};
    granular.setBounds(granular.closedBounds);
    granular.setBrowserOpen(true);
    // 173 is kept free on each side, 346 in all, so 687 leaves an area 341 wide. The selector is
    // centred in it with integer division: 173 + 170 - 101 = 242.
    EXPECT_EQ(granular.browserArea, juce::Rectangle<int>(173, 0, 687 - 346, 406));
    EXPECT_EQ(granular.selectorButton->getBounds(), juce::Rectangle<int>(173 + 341 / 2 - 101, 1, 202, 21));
    // At exactly 346 the two side strips use up the whole width and the browser area shrinks to 0,
    // so there is no inside left for a press to hit.
    granular.setBounds(0, 0, 346, 406);
    EXPECT_EQ(granular.browserArea.getWidth(), 0);
    granular.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f},
                                        juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &granular,
                                        &granular, juce::Time::getCurrentTime(), {10.0f, 10.0f},
                                        juce::Time::getCurrentTime(), 1, false));
    EXPECT_FALSE(granular.isBrowserOpen()) << "a press on a narrow open picker closes it";
}
} // namespace
