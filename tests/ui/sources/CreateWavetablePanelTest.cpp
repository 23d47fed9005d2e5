// The create-wavetable panel and its slicing and pitch jobs on a real
// processor prepared at 48 kHz: layout and states, the note entry, the
// suggestion, slicing a recording into a wavetable that the oscillator then
// plays, the notices of every failure, existing wavetable imports, and the
// jobs' behaviour when the panel closes, the pool stops or the processor goes.

#include "ui/UiTestSupport.h"

#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "dsp/wavetables/QXVWaveSlicer.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/AudioMeasure.h"
#include "support/MessageLoop.h"
#include "support/TestJobs.h"
#include "ui/FileChooserHook.h"
#include "ui/sources/QXVCreateWavetablePanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVLoadingAnimation.h"
#include "ui/toolkit/QXVTextEditor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::waitUntilNoJobs;
using Slicer = QXVWaveSlicer_Tessaly;

namespace
{
// The node whose state tree holds Wavetable1UUID, which the tests compare with the database
// records to see what the oscillator has loaded.
constexpr int synthModule = 52;
constexpr double piValue = 3.14159265358979323846;

// Returns false when the stream or the writer cannot be made. An old file is deleted first,
// because a JUCE file stream opened on an existing file starts at its end and would append.
bool writeMono(const juce::File& file, const std::vector<float>& samples, double rate = 44100.0)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream once it has been created, and a failed creation leaves it with
    // the caller. Releasing only after the null check avoids both a leak and a double delete.
    stream.release();
    juce::AudioBuffer<float> audio(1, static_cast<int>(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i)
        audio.setSample(0, static_cast<int>(i), samples[i]);
    return writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

std::vector<float> sine(double hz, double seconds, double rate = 44100.0, float level = 0.8f)
{
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = level * static_cast<float>(std::sin(2.0 * piValue * hz * static_cast<double>(i) / rate));
    return out;
}

// A header of a 16-bit mono WAV whose data chunk claims `dataBytes`, the rest
// of the file sparse: a large file that costs no disk.
void writeLargeWav(const juce::File& file, std::uint32_t dataBytes)
{
    file.getParentDirectory().createDirectory();
    juce::MemoryOutputStream header;
    header.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: the 44-byte header less 8 is 36, plus the
    // data. For 100 MB that is 104857636, which still fits an int.
    header.writeInt(static_cast<int>(dataBytes + 36));
    header.write("WAVEfmt ", 8);
    header.writeInt(16);
    header.writeShort(1);
    header.writeShort(1);
    header.writeInt(44100);
    // Bytes per second: 44100 frames of 2 bytes. It has to agree with the block size of 2 and the
    // 16 bits written next.
    header.writeInt(88200);
    header.writeShort(2);
    header.writeShort(16);
    header.write("data", 4);
    header.writeInt(static_cast<int>(dataBytes));
    file.replaceWithData(header.getData(), header.getDataSize());
    // Grows the file to the length its header claims, so that size and header agree; the added
    // part reads as zeros.
    std::filesystem::resize_file(file.getFullPathName().toStdString(),
                                 44 + static_cast<std::uintmax_t>(dataBytes));
}

// Keeps a copy of each message it listens for, in order of arrival, so a test can count them and
// look at their values after the sender is done.
struct Recorder : QXVMessageListener
{
    Recorder(QXVProcessorInterface* p, std::initializer_list<juce::String> names) : QXVMessageListener(p)
    {
        for (const auto& name : names)
            listenForMessage(name);
    }
    void handleMessage(const QXVMessage* m) override { messages.push_back(*m); }
    int count(const juce::String& name) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m.name == name ? 1 : 0;
        return n;
    }
    // Searches from the back for the newest match and returns null if there is none. The pointer
    // leads into the vector, so it holds only until another message arrives or the list is
    // cleared.
    const QXVMessage* last(const juce::String& name) const
    {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    std::vector<QXVMessage> messages;
};

class CreateWavetablePanelTest : public ::testing::Test
{
protected:
    CreateWavetablePanelTest()
    {
        instance.processor->prepareToPlay(48000.0, 512);
        // The start-up jobs end first, so that the pools hold only ours.
        waitUntilNoJobs(*pools(), 10000);
        // Lets anything the start-up jobs posted arrive now, so that notices it raises are cleared
        // below and not counted by a test.
        runMessageLoopFor(10);
        clearIssues();
        panel = std::make_unique<QXVCreateWavetablePanel>(pi());
        // Must match the index in the message names given to the recorder, or the recorder and the
        // panel would follow different oscillators.
        panel->setOscillatorIndex(1);
        panel->setBounds(0, 0, QXVCreateWavetablePanel::panelWidth, QXVCreateWavetablePanel::panelHeight);
        panel->setVisible(true);
        // Made last, when start-up is over, so its list begins empty for the test.
        recorder = std::make_unique<Recorder>(
            pi(), std::initializer_list<juce::String>{QXVMessageNames::newWavetableLoaded(1),
                                                      QXVMessageNames::createWavetablePanelExitView(1),
                                                      QXVMessageNames::wavesliceSuggestedPitchComputed(1),
                                                      QXVMessageNames::REFRESH_CONTENT_POPUP});
    }
    ~CreateWavetablePanelTest() override
    {
        // The test that closes the processor itself has also dropped the panel and the recorder,
        // so nothing is left to end here.
        if (instance.processor == nullptr)
            return;
        // Jobs end and deliver while the panel, the recorder and the processor all still exist;
        // only then are they taken down, users before the processor they point to.
        settle();
        panel.reset();
        recorder.reset();
        instance.processor->releaseResources();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVThreadPoolManager* pools() { return pi()->getThreadPoolManager(); }
    juce::ValueTree synthState() { return pi()->getAudioGraphManager()->getNodeStateTree(synthModule); }
    juce::File fixture(const juce::String& name)
    {
        return folders.root().getChildFile("fixtures").getChildFile(name);
    }
    // Written on first use and then reused, so that slicing it twice in one test reads the same
    // bytes.
    juce::File tone()
    {
        const auto file = fixture("tone.wav");
        if (!file.existsAsFile())
        {
            EXPECT_TRUE(writeMono(file, sine(220.0, 1.0)));
        }
        return file;
    }
    juce::File silence()
    {
        const auto file = fixture("silence.wav");
        EXPECT_TRUE(writeMono(file, std::vector<float>(44100, 0.0f)));
        return file;
    }
    // Jobs ended and what they handed to the message thread delivered.
    void settle()
    {
        // The order counts: jobs may post up to their end, so the loop has to run once more after
        // the last of them.
        waitUntilNoJobs(*pools(), 20000);
        runMessageLoopFor(30);
    }
    // No result from the query becomes an empty list here. A test that must tell the two apart
    // asks for has_value() itself, as the one for the stopping pool does.
    std::vector<QXVDBWavetable> userRecords()
    {
        auto records =
            pi()->getDatabaseManager()->getRecords()->getRecordsInPack<QXVDBWavetable>("USER", false);
        return records ? *records : std::vector<QXVDBWavetable>{};
    }
    std::shared_ptr<QXVIssues::IssueBase> lastIssue()
    {
        auto issues = pi()->getActionableIssueManager()->getIssues();
        return issues.empty() ? nullptr : issues.back();
    }
    int issueCount() { return pi()->getActionableIssueManager()->getNumIssues(); }
    // The queue keeps one notice per title and text: emptied between cases.
    void clearIssues()
    {
        auto* issues = pi()->getActionableIssueManager();
        for (const auto& issue : issues->getIssues())
            issues->removeIssue(issue);
    }
    // Compares the newest notice word for word, including its single button. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    void expectNotice(const juce::String& title, const juce::String& text, const juce::String& prompt)
    {
        auto issue = lastIssue();
        ASSERT_NE(issue, nullptr) << title;
        EXPECT_EQ(issue->getTitle(), title);
        EXPECT_EQ(issue->getDescription(), text);
        EXPECT_EQ(issue->getQuestion(), prompt);
        const auto buttons = issue->getButtonDescriptions();
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0].label, "Dismiss");
        EXPECT_TRUE(issue->shouldShowAsPopup()) << "queued as a warning";
    }
    // The folder carries the name of the source file, so only what was sliced from tone() is found
    // through this helper.
    juce::File importedFile(const juce::String& name)
    {
        return getImportedWavetablesFolder().getChildFile("Import - tone").getChildFile(name);
    }
    // Hands the file straight to the panel without a dialog. A finished run has hidden the panel,
    // so it is shown again first; otherwise a later check that it closed would prove nothing.
    void slice(const juce::File& file, int mode)
    {
        panel->setVisible(true);
        panel->_onFilesChosen({file}, mode);
    }

    // Members go in reverse order: recorder, panel, processor, folders. The first two hold a
    // pointer to the processor, so they must stay declared after the instance.
    ScopedTestFolders folders;
    Instance instance;
    std::unique_ptr<QXVCreateWavetablePanel> panel;
    std::unique_ptr<Recorder> recorder;
};

// Renders note 57 for a second and returns the left channel.
std::vector<float> renderNote(TessalyAudioProcessor& processor)
{
    // Collects 120 blocks of 512, which is 61440 samples or 1.28 s at the 48 kHz the fixture
    // prepares.
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 57, 0.8f), 0);
    for (int block = 0; block < 120; ++block)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        // The note-on belongs to the first block only; left in the buffer it would start the note
        // again in each block.
        midi.clear();
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            out.push_back(buffer.getSample(0, i));
    }
    juce::MidiBuffer off;
    off.addEvent(juce::MidiMessage::noteOff(1, 57), 0);
    // Plays 20480 samples, about 0.43 s, after the note-off and throws them away, so that the
    // release does not sound into the next rendering.
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        processor.processBlock(buffer, off);
        off.clear();
    }
    return out;
}

struct Tone
{
    double frequency, fundamental, second, third;
};

// The strongest component near 220 Hz (0.005 Hz steps) and the levels of the
// second and third harmonics, over the held part of the note.
Tone measureTone(const std::vector<float>& signal)
{
    using tessaly::test::measure::toneAmplitude;
    // Skips the first 0.25 s, where the note starts, and leaves about 1.03 s of steady sound to
    // measure.
    const size_t begin = 12000, end = signal.size();
    Tone t{0.0, 0.0, 0.0, 0.0};
    // A coarse pass in steps of 0.05 Hz finds the neighbourhood of the peak, and the pass below
    // refines it. A fine grid over all 4 Hz would cost far more evaluations for the same answer.
    for (double f = 218.0; f <= 222.0; f += 0.05)
        if (const double a = toneAmplitude(signal, begin, end, f, 48000.0); a > t.fundamental)
            t = {f, a, 0.0, 0.0};
    // Starts 0.05 Hz under the coarse peak in steps of 0.002 Hz. The upper bound is read again at
    // each step, so it moves along when a stronger frequency replaces the peak.
    for (double f = t.frequency - 0.05; f <= t.frequency + 0.05; f += 0.002)
        if (const double a = toneAmplitude(signal, begin, end, f, 48000.0); a > t.fundamental)
            t = {f, a, 0.0, 0.0};
    // The harmonics are looked for at multiples of the frequency found, not of 220, so a slight
    // detuning does not make them seem weaker.
    t.second = toneAmplitude(signal, begin, end, 2.0 * t.frequency, 48000.0);
    t.third = toneAmplitude(signal, begin, end, 3.0 * t.frequency, 48000.0);
    return t;
}
} // namespace

TEST_F(CreateWavetablePanelTest, ChildrenSitWhereTheLayoutSaysAndEachStateShowsItsOwn)
{
    const std::pair<juce::Component*, juce::Rectangle<int>> table[] = {
        {panel->importExistingCell.get(), {6, 36, 154, 45}},
        {panel->sliceInstrumentCell.get(), {168, 36, 154, 45}},
        {panel->sliceSynthCell.get(), {6, 87, 154, 45}},
        {panel->sliceWithPitchCell.get(), {168, 87, 154, 45}},
        {panel->noteEntry.get(), {62, 72, 100, 25}},
        {panel->importButton.get(), {168, 72, 100, 25}},
        {panel->exitButton.get(), {295, 1, 30, 30}},
        {panel->processingAnimation.get(), {139, 60, 50, 50}}};
    for (const auto& [child, bounds] : table)
        EXPECT_EQ(child->getBounds(), bounds);
    EXPECT_EQ(panel->importButton->getButtonText(), "Import");
    EXPECT_EQ(panel->processingAnimation->framesPerSecond, 30);
    EXPECT_EQ(panel->processingAnimation->numFrames, 32);
    EXPECT_EQ(panel->processingAnimation->downscale, 12);

    // The drop modes of the cells and the point outside them.
    const std::pair<juce::Point<int>, int> drops[] = {
        {{200, 50}, Slicer::Instrument}, {{20, 100}, Slicer::Synth}, {{20, 50}, Slicer::ExistingWavetable},
        {{200, 100}, Slicer::WithPitch}, {{300, 10}, Slicer::None},  {{163, 50}, Slicer::None}};
    // The last two points miss the cells: (300, 10) lies on the exit button and (163, 50) in the
    // gap between the columns, from x 160 to 168.
    for (const auto& [point, mode] : drops)
        EXPECT_EQ(panel->modeAt(point), mode) << point.toString();

    // The point (75, 84) is inside the note field, which spans y 72 to 97, but in the gap between
    // the two rows of cells, y 81 to 87. So no cell covers it in state 0, and the animation, from
    // x 139 on, does not reach it in state 2.
    const auto wellPixel = [this]
    {
        const auto image = panel->createComponentSnapshot(panel->getLocalBounds(), true, 1.0f);
        return juce::Colour(pixelAt(image, 75, 84));
    };
    // Negative means not yet measured, as a brightness is never below 0. The first pass, in state
    // 0, sets the reference for the others.
    float plateBrightness = -1.0f;
    // State 0 comes again at the end to show that leaving state 2 hides the animation and brings
    // the cells back.
    for (int state : {0, 1, 2, 0})
    {
        SCOPED_TRACE(state);
        panel->state = state;
        panel->_updateVisibleComponents();
        for (auto* cell : panel->getOptionCells())
            EXPECT_EQ(cell->isVisible(), state == 0);
        EXPECT_EQ(panel->noteEntry->isVisible(), state == 1);
        EXPECT_EQ(panel->importButton->isVisible(), state == 1);
        EXPECT_EQ(panel->processingAnimation->isVisible(), state == 2);
        EXPECT_TRUE(panel->exitButton->isVisible());
        EXPECT_EQ(panel->isAnimating(), state == 2);
        EXPECT_EQ(panel->processingAnimation->frameIndex, 0);
        // The note plate's dark well lies under the (frameless) note field.
        const auto pixel = wellPixel();
        if (plateBrightness < 0.0f)
            plateBrightness = pixel.getBrightness();
        if (state == 1)
        {
            EXPECT_LT(pixel.getBrightness() + 0.02f, plateBrightness) << pixel.toDisplayString(true);
        }
        else
            EXPECT_NEAR(pixel.getBrightness(), plateBrightness, 0.01f) << pixel.toDisplayString(true);
    }
    // The exit button hides the panel from any state.
    panel->state = 2;
    panel->_updateVisibleComponents();
    // triggerClick() only posts the click, so the loop has to run before its effect can be seen.
    panel->exitButton->triggerClick();
    runMessageLoopFor(10);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->state, 0);
    EXPECT_FALSE(panel->isAnimating());
}

TEST_F(CreateWavetablePanelTest, TheCellsAndTheNoteFieldShowTheCataloguesImportTexts)
{
    const auto& texts = QXVHelpTexts::wavetableImport();
    // The note field's text is read from its inner editor, not from the entry component around it.
    const std::pair<juce::SettableTooltipClient*, const juce::String*> table[] = {
        {panel->sliceInstrumentCell.get(), &texts.sliceInstrument},
        {panel->sliceSynthCell.get(), &texts.sliceSynth},
        {panel->importExistingCell.get(), &texts.importExistingWavetable},
        {panel->sliceWithPitchCell.get(), &texts.sliceWithPitch},
        {&panel->noteEntry->editor, &texts.enterMidiNote}};
    // A failure prints just the first line of the text to name the control.
    for (const auto& [control, text] : table)
        EXPECT_EQ(control->getTooltip(), *text) << text->upToFirstOccurrenceOf("\n", false, false);
    // The wording the panel shows.
    EXPECT_EQ(texts.sliceInstrument.fromFirstOccurrenceOf("\n\n", false, false)
                  .upToFirstOccurrenceOf("\n\n", false, false),
              "Auto-detects source material's pitch and slices it into a wavetable.");
    EXPECT_TRUE(texts.sliceWithPitch.contains("the pitch of the source material. \n\nIf you know"));
}

TEST_F(CreateWavetablePanelTest, SliceSynthWritesOneUserWavetableThatTheOscillatorPlays)
{
    // Measured before the import for contrast: a saw's second harmonic is about half its
    // fundamental, so the low harmonics found later can only come from a changed table.
    const auto before = measureTone(renderNote(*instance.processor));
    EXPECT_GT(before.second / before.fundamental, 0.2) << "the default table is a saw";

    slice(tone(), Slicer::Synth);
    // Checked before any message loop runs: the panel enters the processing state within the call,
    // not when the job starts.
    EXPECT_EQ(panel->state, 2);
    EXPECT_TRUE(panel->isAnimating());
    settle();

    const auto written = importedFile("tone - Synth.rz_table");
    EXPECT_TRUE(written.existsAsFile());
    const auto records = userRecords();
    ASSERT_EQ(records.size(), 1u);
    // Ties the two ends together: the one record added is also the table that oscillator 1 now
    // names in its state.
    EXPECT_EQ(juce::String(records[0].uuid), synthState()["Wavetable1UUID"].toString());
    EXPECT_EQ(recorder->count(QXVMessageNames::REFRESH_CONTENT_POPUP), 1);
    if (const auto* refresh = recorder->last(QXVMessageNames::REFRESH_CONTENT_POPUP))
    {
        EXPECT_TRUE(refresh->value1.isBool() && static_cast<bool>(refresh->value1));
        EXPECT_EQ(static_cast<int>(refresh->value2), 1);
    }
    EXPECT_EQ(recorder->count(QXVMessageNames::createWavetablePanelExitView(1)), 0);
    EXPECT_EQ(recorder->count(QXVMessageNames::newWavetableLoaded(1)), 1);
    EXPECT_FALSE(panel->isVisible()) << "closed by the oscillator's loaded message";
    EXPECT_EQ(panel->state, 0);
    EXPECT_EQ(issueCount(), 0);
    EXPECT_FALSE(panel->slicingJob->hasSlicer()) << "the run's slicer is gone";

    // The sine recording is heard: 220 Hz, its harmonics far below.
    const auto after = measureTone(renderNote(*instance.processor));
    // The deviation in cents, 1200 to the octave. MIDI note 57 is 220 Hz, where one cent is about
    // 0.127 Hz, so the 0.002 Hz search steps are fine enough for this limit.
    EXPECT_NEAR(1200.0 * std::log2(after.frequency / 220.0), 0.0, 1.0);
    // A level of -30 dB is a ratio of about 0.032, well under the 0.2 that the default table had
    // to exceed.
    EXPECT_LT(tessaly::test::measure::toDecibels(after.second / after.fundamental), -30.0);
    EXPECT_LT(tessaly::test::measure::toDecibels(after.third / after.fundamental), -30.0);

    // The same file again takes the next free name.
    slice(tone(), Slicer::Synth);
    settle();
    EXPECT_TRUE(importedFile("tone - Synth_1.rz_table").existsAsFile());
    // The same bytes: the content uuid, and so the record, is the same.
    EXPECT_EQ(userRecords().size(), 1u);
}

TEST_F(CreateWavetablePanelTest, NoteEntryRefusesWhatIsNoNoteAndSlicesAtTheTypedPitch)
{
    slice(tone(), Slicer::WithPitch);
    EXPECT_EQ(panel->state, 1);
    EXPECT_TRUE(panel->noteEntry->isVisible());
    // The suggested note comes from a job and fills an empty field: let it come
    // first, so that it cannot land in the field between a typed text and its check.
    ASSERT_TRUE(dispatchUntil(
        [this] { return recorder->count(QXVMessageNames::wavesliceSuggestedPitchComputed(1)) >= 1; }, 10000));
    // Each text is replaced by its error. With C3 as MIDI note 60, G8 is 60 + 5 * 12 + 7 = 127,
    // the highest note, so G#8 would be 128 and is refused. The last case types an error text
    // itself, which is read like any other text and is no note.
    const struct
    {
        const char* typed;
        const char* shown;
    } refused[] = {{"a", "Octave missing."}, {"C#", "Octave missing."}, {"H3", "Invalid note."},
                   {"G#8", "Invalid note."}, {"", "Invalid note."},     {"Octave missing.", "Invalid note."}};
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.typed);
        panel->noteEntry->editor.setText(c.typed, true);
        panel->importButton->triggerClick();
        runMessageLoopFor(5);
        EXPECT_EQ(panel->noteEntry->editor.getText(), c.shown);
        EXPECT_EQ(panel->state, 1);
        // A refused text leaves the job untouched: -1 stands for no pitch set, and nothing is
        // queued.
        EXPECT_EQ(panel->slicingJob->getPitch(), -1.0f);
        EXPECT_FALSE(panel->isSlicingJobQueued());
    }
    // A second Import of the shown error reads it as a note, and fails.
    panel->importButton->triggerClick();
    runMessageLoopFor(5);
    EXPECT_EQ(panel->noteEntry->editor.getText(), "Invalid note.");

    // Blanks around the note and a small letter are accepted. A2 is MIDI note 57, hence 220 Hz,
    // and the file name below carries the tidy form A2 and not the typed one.
    panel->noteEntry->editor.setText(" a2 ", true);
    panel->importButton->triggerClick();
    runMessageLoopFor(5);
    EXPECT_EQ(panel->state, 2);
    EXPECT_FLOAT_EQ(panel->slicingJob->getPitch(), 220.0f);
    settle();
    EXPECT_TRUE(importedFile("tone - With Pitch_A2.rz_table").existsAsFile());
    const auto report = panel->slicingJob->getLastReport();
    EXPECT_TRUE(report.sliced);
    // The period counts samples of the recording at 44100 Hz. Taken at the processor's 48000 Hz it
    // would come out as 218.
    EXPECT_EQ(report.period, 200) << "round(44100 / 220)";
    EXPECT_EQ(userRecords().size(), 1u);
    EXPECT_FALSE(panel->isVisible());

    // A3 is 440 Hz and C3 is middle C.
    for (const auto& [typed, hz] : {std::pair<const char*, float>{" a3 ", 440.0f}, {"C3", 261.625565f}})
    {
        // There is no wait for the suggestion in this loop: the field is filled before messages
        // are dispatched again, and a suggestion goes only into an empty field.
        slice(tone(), Slicer::WithPitch);
        panel->noteEntry->editor.setText(typed, true);
        panel->importButton->triggerClick();
        runMessageLoopFor(5);
        // C3 lies nine semitones under A3, so it is 440 * 2^(-9/12) = 261.6256 Hz.
        EXPECT_NEAR(panel->slicingJob->getPitch(), hz, 1.0e-3f) << typed;
        settle();
    }
}

TEST_F(CreateWavetablePanelTest, ThePitchJobSuggestsANoteOnlyWhereThereIsOne)
{
    const struct
    {
        const char* name;
        std::function<juce::File()> file;
        double pitch;
    } cases[] = {{"tone", [this] { return tone(); }, 220.0}, {"silence", [this] { return silence(); }, -1.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The messages and the field are emptied for each case, so that a count of 1 means this
        // file's answer and the suggestion has an empty field to land in.
        recorder->messages.clear();
        panel->noteEntry->editor.setText("", true);
        slice(c.file(), Slicer::WithPitch);
        ASSERT_TRUE(dispatchUntil(
            [this] { return recorder->count(QXVMessageNames::wavesliceSuggestedPitchComputed(1)) == 1; },
            10000));
        const double posted = recorder->last(QXVMessageNames::wavesliceSuggestedPitchComputed(1))->value1;
        if (c.pitch > 0.0)
        {
            EXPECT_NEAR(posted, c.pitch, 1.0);
            EXPECT_EQ(panel->suggestedNoteName, "A2");
            EXPECT_EQ(panel->noteEntry->editor.getText(), "A2") << "an empty field takes the suggestion";
        }
        else
        {
            // Silence is answered too, with the marker -1 in place of a pitch, so the wait above
            // ends in both cases. A marker is compared exactly, a measured pitch within 1 Hz.
            EXPECT_EQ(posted, -1.0);
            EXPECT_LE(panel->suggestedPitch, 0.0f);
            EXPECT_EQ(panel->noteEntry->editor.getText(), "") << "the field stays as it was";
        }
        EXPECT_EQ(panel->state, 1);
        // Puts the panel back to its start before the next file, then lets the job finish so that
        // no late message falls into the next case.
        panel->exitView();
        settle();
    }

    // The suggestion line: drawn only in state 1 with a suggestion; a typed
    // note is never overwritten.
    const auto brightIn = [this](juce::Rectangle<int> area)
    {
        const auto image = panel->createComponentSnapshot(panel->getLocalBounds(), true, 1.0f);
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += juce::Colour(pixelAt(image, x, y)).getBrightness() > 0.7f ? 1 : 0;
        return n;
    };
    panel->setVisible(true);
    panel->state = 1;
    panel->_updateVisibleComponents();
    panel->suggestedPitch = -1.0f;
    // Taken in state 1 with no suggestion, so the bright pixels counted later can only come from
    // the suggestion line.
    const int without = brightIn(QXVCreateWavetablePanel::suggestionArea());
    panel->noteEntry->editor.setText("", true);
    // Posted from the message thread and checked with no loop run between: the panel has handled
    // the message by the time the call returns.
    pi()->getMessageManager()->postMessage(QXVMessageNames::wavesliceSuggestedPitchComputed(1), 261.63, {},
                                           {}, {});
    EXPECT_EQ(panel->suggestedNoteName, "C3");
    EXPECT_EQ(panel->noteEntry->editor.getText(), "C3");
    EXPECT_EQ(without, 0);
    EXPECT_GT(brightIn(QXVCreateWavetablePanel::suggestionArea()), 20);
    // The strip from y 122 down to the panel's lower edge at 141, over its full width of 328.
    EXPECT_EQ(brightIn({0, 122, 328, 19}), 0) << "nothing below the line's area";
    // With a typed note in the field a newer pitch still changes the suggested name, to A3, but
    // not the field.
    panel->noteEntry->editor.setText("D3", true);
    pi()->getMessageManager()->postMessage(QXVMessageNames::wavesliceSuggestedPitchComputed(1), 440.0, {}, {},
                                           {});
    EXPECT_EQ(panel->suggestedNoteName, "A3");
    EXPECT_EQ(panel->noteEntry->editor.getText(), "D3");
    // Another oscillator's message is not this panel's.
    pi()->getMessageManager()->postMessage(QXVMessageNames::wavesliceSuggestedPitchComputed(2), 100.0, {}, {},
                                           {});
    EXPECT_EQ(panel->suggestedNoteName, "A3");
    // Clearing empties the field as well, even though it holds the typed D3 and not a suggestion.
    panel->clearSuggestion();
    EXPECT_EQ(panel->suggestedPitch, -1.0f);
    EXPECT_EQ(panel->noteEntry->editor.getText(), "");
}

TEST_F(CreateWavetablePanelTest, EveryFailureGivesItsNoticeClosesThePanelAndAddsNothing)
{
    // Single clicks of random sign, 200 to 1099 samples apart, have no steady period for the
    // detection to find. The fixed seed makes the same file on each run.
    std::vector<float> clicks(44100, 0.0f);
    juce::Random random(7);
    for (size_t i = 0; i < clicks.size(); i += static_cast<size_t>(200 + random.nextInt(900)))
        clicks[i] = random.nextBool() ? 0.9f : -0.9f;
    ASSERT_TRUE(writeMono(fixture("clicks.wav"), clicks));
    // Twenty seconds of audio, over the limit of 15 that the notice names.
    ASSERT_TRUE(writeMono(fixture("long.wav"), std::vector<float>(44100 * 20, 0.1f)));
    // The extension fits but the content does not, so the failure comes from reading the file and
    // not from its name.
    fixture("notes.wav").replaceWithText("this is no audio file, whatever its name says");
    ASSERT_TRUE(fixture("folder").createDirectory());

    const struct
    {
        const char* name;
        juce::Array<juce::File> files;
        int mode;
        // The texts are compared exactly, including capitals: a slicing mode says "Unable To
        // Process File", the import of an existing wavetable "Unable to process file".
        const char *title, *text, *prompt;
        // Whether the failure also posts the exit message. In this table it does for a single file
        // given to a slicing mode, and does not for a refused batch or for an existing wavetable.
        bool exitMessage;
    } cases[] = {
        {"no pitch",
         {fixture("clicks.wav")},
         Slicer::Synth,
         "Unable To Detect Pitch",
         "\"clicks.wav\"",
         "Try using the \"With Pitch\" mode.",
         true},
        {"two files",
         {tone(), fixture("clicks.wav")},
         Slicer::Synth,
         "Batch slicing not supported",
         "Only individual audio files can be sliced.",
         "Please try again.",
         false},
        {"a folder",
         {fixture("folder")},
         Slicer::Instrument,
         "Batch slicing not supported",
         "Only individual audio files can be sliced.",
         "Please try again.",
         false},
        {"20 s",
         {fixture("long.wav")},
         Slicer::Synth,
         "Audio File Too Long",
         "\"long.wav\"",
         "Audio files longer than 15 seconds can't be used to create wavetables.",
         true},
        {"no audio",
         {fixture("notes.wav")},
         Slicer::Instrument,
         "Unable To Process File",
         "\"notes.wav\"",
         "Please check your file type.",
         true},
        {"no audio, pitch mode",
         {fixture("notes.wav")},
         Slicer::WithPitch,
         "Unable To Process File",
         "\"notes.wav\"",
         "Please check your file type.",
         true},
        {"no wavetable",
         {fixture("notes.wav")},
         Slicer::ExistingWavetable,
         "Unable to process file",
         "\"notes.wav\"",
         "Please check your file type.",
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Needed between cases: the two "no audio" slicing cases raise the same title and text, so
        // with the first notice still queued the count would not rise and the wait below would
        // time out.
        clearIssues();
        recorder->messages.clear();
        const int issuesBefore = issueCount();
        panel->setVisible(true);
        panel->_onFilesChosen(c.files, c.mode);
        ASSERT_TRUE(dispatchUntil([&] { return issueCount() > issuesBefore; }, 15000));
        // The notice may come before the job's last messages, so those are let in before anything
        // is counted.
        settle();
        expectNotice(c.title, c.text, c.prompt);
        EXPECT_EQ(recorder->count(QXVMessageNames::createWavetablePanelExitView(1)), c.exitMessage ? 1 : 0);
        EXPECT_EQ(recorder->count(QXVMessageNames::REFRESH_CONTENT_POPUP), 0);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(panel->state, 0);
        EXPECT_TRUE(userRecords().empty());
        EXPECT_EQ(panel->slicingJob->getNumHandOversQueued(), 0);
    }
}

TEST_F(CreateWavetablePanelTest, AnImportRejectedAfterAGoodSliceHandsNothingOver)
{
    // Stage 1 lies between the written file and its import and passes the file's path. Deleting
    // the file there makes the slice succeed and the import after it fail.
    panel->slicingJob->onStageForTesting = [](int stage, const juce::String& path)
    {
        if (stage == 1)
            juce::File(path).deleteFile();
    };
    const auto uuidBefore = synthState()["Wavetable1UUID"].toString();
    slice(tone(), Slicer::Synth);
    ASSERT_TRUE(dispatchUntil([this] { return issueCount() > 0; }, 15000));
    settle();
    expectNotice("Import error", "Wavetable was not added to the database.", "Please try again.");
    EXPECT_EQ(recorder->count(QXVMessageNames::createWavetablePanelExitView(1)), 1);
    EXPECT_EQ(recorder->count(QXVMessageNames::REFRESH_CONTENT_POPUP), 0);
    EXPECT_EQ(panel->slicingJob->getNumHandOversQueued(), 0);
    // The oscillator keeps the table it had, as a rejected import never reaches the hand-over.
    EXPECT_EQ(synthState()["Wavetable1UUID"].toString(), uuidBefore);
    EXPECT_TRUE(userRecords().empty());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(CreateWavetablePanelTest, ExistingWavetablesAreImportedAloneOrInABatch)
{
    // A two-frame table: a saw frame then a sine frame.
    std::vector<float> frames(4096);
    // Fills 2 * 2048 samples in one loop. The saw runs from -0.8 at i = 0 through 0 at i = 1024 to
    // just under 0.8, and the sine makes exactly one cycle, so both frames can repeat.
    for (int i = 0; i < 2048; ++i)
    {
        frames[static_cast<size_t>(i)] = 0.8f * (2.0f * static_cast<float>(i) / 2048.0f - 1.0f);
        frames[static_cast<size_t>(2048 + i)] =
            0.8f * static_cast<float>(std::sin(2.0 * piValue * i / 2048.0));
    }
    ASSERT_TRUE(writeMono(fixture("two frames.wav"), frames));
    slice(fixture("two frames.wav"), Slicer::ExistingWavetable);
    EXPECT_FALSE(panel->isVisible()) << "closes at once";
    EXPECT_EQ(panel->state, 0);
    // The panel has closed before the import is done, so the end of the job is recognised by the
    // refresh message.
    ASSERT_TRUE(dispatchUntil([this] { return recorder->count(QXVMessageNames::REFRESH_CONTENT_POPUP) == 1; },
                              10000));
    settle();
    const auto records = userRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(juce::String(records[0].uuid), synthState()["Wavetable1UUID"].toString());
    EXPECT_EQ(recorder->count(QXVMessageNames::newWavetableLoaded(1)), 1);
    EXPECT_EQ(static_cast<int>(recorder->last(QXVMessageNames::REFRESH_CONTENT_POPUP)->value2), 1);

    // A folder goes to the batch import.
    ASSERT_TRUE(writeMono(fixture("pack").getChildFile("a.wav"), frames));
    slice(fixture("pack"), Slicer::ExistingWavetable);
    // The job list is read straight after the call, since settle() waits until no job is left and
    // the name would be gone.
    bool batchQueued = false;
    for (const auto& job : pools()->getJobInfos())
        batchQueued = batchQueued || job.name == "AddUserContentBatchToDBJob";
    EXPECT_TRUE(batchQueued);
    EXPECT_FALSE(panel->isVisible());
    settle();
}

TEST_F(CreateWavetablePanelTest, ACancelledDialogClosesThePanel)
{
    // Takes the place of the file dialog: the request is recorded and the test answers it later.
    FileChooserHook chooser;
    panel->state = 0;
    panel->_updateVisibleComponents();
    ASSERT_TRUE(panel->sliceSynthCell->onClick);
    // The handler takes a mouse event, so one is made by hand with the cell as both its component
    // and its origin.
    panel->sliceSynthCell->onClick(juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        panel->sliceSynthCell.get(), panel->sliceSynthCell.get(), juce::Time(), {}, juce::Time(), 1, false));
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].title, "Select Wavetable");
    EXPECT_TRUE(chooser.requests[0].patterns.contains("*.wav"));
    // The flags must be equal as a whole, so the dialog offers neither folders nor several files.
    EXPECT_EQ(chooser.requests[0].flags,
              juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    // An empty File is what a JUCE chooser gives back when it is cancelled.
    chooser.answer(juce::File());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->state, 0);
    EXPECT_EQ(issueCount(), 0);
}

TEST_F(CreateWavetablePanelTest, ASecondFileWaitsForNothingAndAnExitedRunStillArrives)
{
    // Shared between the test and the pool thread that runs the hook, hence atomic. The hook holds
    // references to them, so settle() has to end the run before they go out of scope.
    std::atomic<bool> release{false}, reached{false};
    panel->slicingJob->onStageForTesting = [&release, &reached](int stage, const juce::String&)
    {
        reached = reached || stage == 0;
        // Holds the run at stage 0 until the test lets go. The check of shouldStop() lets a
        // stopping pool get its thread back; without it a release that never came would keep the
        // thread for good.
        while (stage == 0 && !release.load() && !Slicer::shouldStop())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    slice(tone(), Slicer::Synth);
    ASSERT_TRUE(panel->isSlicingJobQueued());
    ASSERT_TRUE(dispatchUntil([&reached] { return reached.load(); }, 10000));
    // A second file meanwhile is ignored.
    panel->_onFilesChosen({silence()}, Slicer::Instrument);
    // The mode still belongs to the first file, so the second call changed nothing in the run
    // under way.
    EXPECT_EQ(panel->slicingJob->getMode(), Slicer::Synth);
    EXPECT_EQ(panel->state, 2);
    // Exit while it runs: the panel hides, the wavetable still arrives.
    panel->exitButton->triggerClick();
    runMessageLoopFor(5);
    EXPECT_FALSE(panel->isVisible());
    // Released only after the exit, so the slicing and the hand-over surely happen with the panel
    // hidden.
    release = true;
    settle();
    EXPECT_EQ(userRecords().size(), 1u);
    EXPECT_EQ(recorder->count(QXVMessageNames::newWavetableLoaded(1)), 1);
    EXPECT_EQ(panel->slicingJob->getNumHandOversDelivered(), 1);
    EXPECT_TRUE(importedFile("tone - Synth.rz_table").existsAsFile());
}

TEST_F(CreateWavetablePanelTest, AJobNotStartedNeverRuns)
{
    // Every thread of pool 0 kept busy, so the slicing job waits in its queue.
    std::atomic<bool> release{false};
    const int threads = 8;
    for (int i = 0; i < threads; ++i)
        pools()->addJob(std::make_shared<QXVThreadPoolJobLambda>(
                            "Busy",
                            [&release]
                            {
                                // Leaves on either the flag or a stop request, so a pool shutting
                                // down does not hang on these jobs.
                                while (!release.load() && !Slicer::shouldStop())
                                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                            },
                            0),
                        {}, {});
    // Counts the stages reached by the slicing job; zero at the end means that its work never
    // began.
    std::atomic<int> stages{0};
    panel->slicingJob->onStageForTesting = [&stages](int, const juce::String&) { ++stages; };
    slice(tone(), Slicer::Synth);
    runMessageLoopFor(20);
    // The run is still queued, so leaving drops it. A run already started goes on instead, as the
    // test before this one shows.
    panel->exitView();
    EXPECT_FALSE(panel->slicingJob->hasSlicer()) << "the waiting run's slicer is dropped";
    // Only now do the threads come free. A run that was still in the queue would start here and
    // show up in the stage count.
    release = true;
    settle();
    EXPECT_EQ(stages.load(), 0);
    EXPECT_EQ(issueCount(), 0);
    EXPECT_TRUE(userRecords().empty());
    EXPECT_FALSE(importedFile("tone - Synth.rz_table").exists());
}

TEST_F(CreateWavetablePanelTest, AStoppingPoolThreadEndsTheRunWithoutATrace)
{
    // Stage 0: told to stop before the slicer returns; stage 2: between the
    // import and the hand-over, where the record stays but is not handed over.
    for (int stopAt : {0, 2})
    {
        SCOPED_TRACE(stopAt);
        // Each pass has its own folders and processor, so the record left by one pass cannot be
        // counted in the next.
        ScopedTestFolders caseFolders;
        Instance fresh;
        fresh.processor->prepareToPlay(48000.0, 512);
        auto* processor = static_cast<QXVProcessorInterface*>(fresh.processor.get());
        waitUntilNoJobs(*processor->getThreadPoolManager(), 10000);
        runMessageLoopFor(10);
        for (const auto& issue : processor->getActionableIssueManager()->getIssues())
            processor->getActionableIssueManager()->removeIssue(issue);
        Recorder messages(processor, {QXVMessageNames::newWavetableLoaded(1),
                                      QXVMessageNames::createWavetablePanelExitView(1),
                                      QXVMessageNames::REFRESH_CONTENT_POPUP});
        QXVCreateWavetablePanel local(processor);
        local.setOscillatorIndex(1);
        local.setBounds(0, 0, 328, 141);
        std::atomic<bool> reached{false};
        local.slicingJob->onStageForTesting = [&reached, stopAt](int stage, const juce::String&)
        {
            if (stage != stopAt)
                return;
            // Reports the stage and then stays in it until the stop arrives, which makes sure that
            // the stop falls exactly there and not a little before or after.
            reached = true;
            while (!Slicer::shouldStop())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        const auto uuidBefore =
            processor->getAudioGraphManager()->getNodeStateTree(synthModule)["Wavetable1UUID"].toString();
        ASSERT_TRUE(writeMono(caseFolders.root().getChildFile("tone.wav"), sine(220.0, 1.0)));
        local._onFilesChosen({caseFolders.root().getChildFile("tone.wav")}, Slicer::Synth);
        ASSERT_TRUE(dispatchUntil([&reached] { return reached.load(); }, 15000));
        // True means that the jobs all ended within 3000 ms, so the held run noticed the stop.
        EXPECT_TRUE(processor->getThreadPoolManager()->stopAllJobs(3000));
        // Gives a hand-over posted by mistake the chance to arrive; without this the empty list
        // below would prove nothing.
        runMessageLoopFor(30);
        EXPECT_EQ(processor->getActionableIssueManager()->getNumIssues(), 0);
        EXPECT_TRUE(messages.messages.empty());
        EXPECT_EQ(local.slicingJob->getNumHandOversQueued(), 0);
        EXPECT_EQ(
            processor->getAudioGraphManager()->getNodeStateTree(synthModule)["Wavetable1UUID"].toString(),
            uuidBefore);
        auto records =
            processor->getDatabaseManager()->getRecords()->getRecordsInPack<QXVDBWavetable>("USER", false);
        // Asked for directly, so that a missing result does not pass for zero records.
        ASSERT_TRUE(records.has_value());
        EXPECT_EQ(records->size(), stopAt == 2 ? 1u : 0u);
        fresh.processor->releaseResources();
    }
}

TEST_F(CreateWavetablePanelTest, ClosingTheEditorAndTheProcessorDuringARunNeitherHangsNorHandsOverLate)
{
    std::atomic<bool> reached{false};
    panel->slicingJob->onStageForTesting = [&reached](int stage, const juce::String&)
    {
        if (stage != 1)
            return;
        reached = true;
        // The hook gives up after 3000 ms so the test cannot hang. Closing must take under 2000
        // ms, so a run that ends by this limit and not by the stop request still fails the test.
        const auto end = juce::Time::getMillisecondCounter() + 3000;
        while (!Slicer::shouldStop() && juce::Time::getMillisecondCounter() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // A second owner keeps the job alive after the panel is gone, so its counters can still be
    // read at the end.
    auto job = panel->slicingJob;
    slice(tone(), Slicer::Synth);
    ASSERT_TRUE(dispatchUntil([&reached] { return reached.load(); }, 15000));
    const auto start = std::chrono::steady_clock::now();
    // The panel and the recorder go first because they point to the processor. The time taken
    // covers the whole closing, including any wait for the held run.
    panel.reset();
    recorder.reset();
    instance.processor->releaseResources();
    instance.processor.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000);
    // Dispatches whatever is still waiting for the message thread, so a late hand-over would show
    // in the counters.
    runMessageLoopFor(50);
    EXPECT_EQ(job->getNumHandOversQueued(), 0);
    EXPECT_EQ(job->getNumHandOversDelivered(), 0);
    EXPECT_FALSE(job->hasSlicer());
}

TEST_F(CreateWavetablePanelTest, ALargeFileIsRefusedWithoutHoldingTheMessageThread)
{
    // 100 MB of 16-bit mono audio: about 19 minutes.
    const auto large = fixture("large.wav");
    // At 88200 bytes a second this claims about 1188 s, far over the 15 s limit for slicing.
    writeLargeWav(large, 100u * 1024u * 1024u);
    ASSERT_EQ(large.getSize(), 44 + 100 * 1024 * 1024);
    for (const int mode : {Slicer::Synth, Slicer::WithPitch, Slicer::ExistingWavetable})
    {
        SCOPED_TRACE(mode);
        // The modes can raise equal notices, and an equal one still queued would keep the count
        // from rising.
        clearIssues();
        const int issuesBefore = issueCount();
        {
            // Every thread of the slicing and import pools is held: the file
            // is looked at only once they are let go.
            tessaly::test::PoolGate gate(*pools(), {0, QXVDatabaseUserContent::importPoolType});
            ASSERT_TRUE(gate.isHolding());
            slice(large, mode);
            EXPECT_EQ(issueCount(), issuesBefore) << "refused on the message thread";
            bool answered = false;
            // A posted call is reached only if the message thread goes on dispatching, so its
            // answer shows that the waiting file does not block it.
            juce::MessageManager::callAsync([&answered] { answered = true; });
            EXPECT_TRUE(dispatchUntil([&answered] { return answered; }, 20000))
                << "the message thread answers while the file waits";
            // Asked again after the loop has run: a refusal posted to the message thread, and not
            // made within the call, would show here.
            EXPECT_EQ(issueCount(), issuesBefore);
        }
        // The gate has left its scope, so the pools can now look at the file and refuse it.
        ASSERT_TRUE(dispatchUntil([&] { return issueCount() > issuesBefore; }, 20000));
        EXPECT_TRUE(lastIssue()->getDescription() == "\"large.wav\"");
        settle();
        EXPECT_TRUE(userRecords().empty());
    }
}
