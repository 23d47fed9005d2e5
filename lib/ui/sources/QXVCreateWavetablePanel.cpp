/*
 * Lets a user turn audio files into wavetables for one oscillator, from choosing a slicing mode to
 * handing the result to the synth node. The panel moves through three states: option cells, note
 * entry for a typed pitch, and a processing animation. Slow work runs in pool jobs that share one
 * slicer per chosen file, guarded by the slicer's own lock, while a second lock in each job guards
 * its settings. Jobs report back through messages named for the oscillator and through callbacks
 * queued on the message thread, not through a pointer to the panel. The oscillator index must be
 * set before the panel hears those messages.
 */
#include "ui/sources/QXVCreateWavetablePanel.h"
#include "constants/QXVViewColours.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVLog.h"
#include "dsp/wavetables/QXVWaveSlicer.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/QXVTessalyNode.h"
#include "parameters/QXVNoteNames.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVLoadingAnimation.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVSvg.h"
#include "ui/toolkit/QXVTextEditor.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <QXVBinaryData.h>

#include <cmath>

namespace
{
using Mode = QXVWaveSlicer_Tessaly::ProcessingMode;

constexpr int synthModule = 52;
constexpr juce::uint32 labelColour = QXVPalette::createWavetablePanel::label;
constexpr juce::uint32 noteTextColour = QXVPalette::createWavetablePanel::noteText;
constexpr juce::uint32 noteHighlightColour = QXVPalette::createWavetablePanel::noteHighlight;
// Used when the slicer fails without giving texts of its own. The message below is also the prompt
// for a failed import of an existing wavetable.
constexpr const char* processTitle = "Unable To Process File";
constexpr const char* typeMessage = "Please check your file type.";

// The note field draws no background and no frame: the backplate shows through.
struct NoteEntryEditorLF : juce::LookAndFeel_V4
{
    void fillTextEditorBackground(juce::Graphics&, int, int, juce::TextEditor&) override {}
    void drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) override {}
};

juce::Image imageOf(const void* data, int size)
{
    return QXVEmbeddedImages::get(data, size);
}

// Does nothing when the processor or its message manager is missing, so callers need no check of
// their own. Jobs call this from their pool threads, the queued callbacks from the message thread.
void post(QXVProcessorInterface* processor, const juce::String& name, juce::var v1 = {}, juce::var v2 = {})
{
    if (processor == nullptr)
        return;
    if (auto* bus = processor->getMessageManager())
        bus->postMessage(name, std::move(v1), std::move(v2), {}, {});
}

// The cast gives null when the node under this id has another type, just as a missing processor or
// graph does. Callers must cope with null: slicing then skips the hand-over, and importing an
// existing file raises a notice.
QXVTessalyNode* findSynthNode(QXVProcessorInterface* processor)
{
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr ? dynamic_cast<QXVTessalyNode*>(graph->getNode(synthModule)) : nullptr;
}

// existsAsFile is false for a folder, so a chosen directory fails here just as an empty list or
// two files do.
bool isSingleExistingFile(const juce::Array<juce::File>& files)
{
    return files.size() == 1 && files[0].getFullPathName().isNotEmpty() && files[0].existsAsFile();
}

// A note letter with an optional sharp or flat and no octave (upper-cased text).
bool isNoteWithoutOctave(const juce::String& text)
{
    // A flat arrives as a capital B after upper-casing: "Db" comes in as "DB" and passes, while
    // "C4" fails on its second character and "H" on its first. Empty text fails by its length.
    if (text.length() < 1 || text.length() > 2)
        return false;
    const auto letter = text[0];
    if (letter < 'A' || letter > 'G')
        return false;
    return text.length() == 1 || text[1] == '#' || text[1] == 'B';
}

// Replaces the pair when both halves are empty; a pair with one text filled in passes through as
// it is.
std::pair<std::string, std::string> orFallback(std::pair<std::string, std::string> error)
{
    if (error.first.empty() && error.second.empty())
        return {processTitle, typeMessage};
    return error;
}
} // namespace

//==============================================================================
namespace QXVCreateWavetableNotices
{
void raise(QXVProcessorInterface* processorInterface, const juce::String& title, const juce::String& text,
           const juce::String& prompt)
{
    auto* issues = processorInterface != nullptr ? processorInterface->getActionableIssueManager() : nullptr;
    if (issues == nullptr)
        return;
    issues->addIssue(std::make_shared<QXVIssues::Notification>(processorInterface, title, text, prompt,
                                                               QXVIssues::warningTriangleIcon()),
                     true, true);
}

// The first text becomes the title and the second the prompt, with the quoted file name between
// them. For kick.wav and an empty pair the user sees the fallback title, "kick.wav" and the file
// type message.
void raiseSlicerError(QXVProcessorInterface* processorInterface,
                      const std::pair<std::string, std::string>& error, const juce::String& sourceName)
{
    const auto texts = orFallback(error);
    raise(processorInterface, juce::String(texts.first), "\"" + sourceName + "\"",
          juce::String(texts.second));
}
} // namespace QXVCreateWavetableNotices

//==============================================================================
QXVWaveSlicerOptionCell::QXVWaveSlicerOptionCell(juce::String labelText, int processingMode)
    : label(std::move(labelText)), mode(processingMode)
{
}

QXVWaveSlicerOptionCell::~QXVWaveSlicerOptionCell() = default;

// Acts on the press rather than the release, and for whichever mouse button was used, since the
// event is not filtered here.
void QXVWaveSlicerOptionCell::mouseDown(const juce::MouseEvent& e)
{
    if (onClick)
        onClick(e);
}

// Asks the desktop for the pointer position at the moment of the call instead of tracking enter
// and exit. The right and bottom edges are excluded: in a cell 154 wide, x = 153.5 is inside and x
// = 154 is not.
bool QXVWaveSlicerOptionCell::isPointerInside() const
{
    const auto screen = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    const auto local = getLocalPoint(nullptr, screen);
    return local.x >= 0.0f && local.y >= 0.0f && local.x < static_cast<float>(getWidth()) &&
           local.y < static_cast<float>(getHeight());
}

void QXVWaveSlicerOptionCell::paint(juce::Graphics& g)
{
    const bool lit = forceLitForTesting || isPointerInside();
    auto& plate = lit ? litPlate : plainPlate;
    // The image is fetched on the first paint in this look and kept for later ones, so a cell that
    // has not been drawn lit has not loaded its lit image.
    if (!plate.getSource().isValid())
        plate.setSource(lit ? imageOf(QXVBinaryData::create_wavetable_option_on_png,
                                      QXVBinaryData::create_wavetable_option_on_pngSize)
                            : imageOf(QXVBinaryData::create_wavetable_option_off_png,
                                      QXVBinaryData::create_wavetable_option_off_pngSize));
    plate.draw(g, getLocalBounds().toFloat(), this);
    g.setColour(juce::Colour(labelColour));
    g.setFont(QXVFonts::inter10());
    g.drawText(label, getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
QXVCreateWavetablePanel::SlicerJob::SlicerJob(const juce::String& jobName,
                                              QXVProcessorInterface* processorInterface)
    : QXVThreadPoolJobBase(jobName, 0), QXVProcessorAccess(processorInterface)
{
}

QXVCreateWavetablePanel::SlicerJob::~SlicerJob() = default;

// Prepares the job for a fresh run and must come before the job is added to a pool. The source,
// the subclass settings written by alsoLocked and the two flags change under one lock, so beginRun
// cannot see a mixture of old and new.
void QXVCreateWavetablePanel::SlicerJob::setSource(Source source, const std::function<void()>& alsoLocked)
{
    // Declared before the guard and therefore destroyed after it: if this is the last reference,
    // the old slicer is torn down without configLock being held.
    std::shared_ptr<QXVWaveSlicer_Tessaly> previous;
    const std::lock_guard<std::mutex> guard(configLock);
    previous = std::move(next.slicer);
    next = std::move(source);
    if (alsoLocked)
        alsoLocked();
    started = false;
    cancelled = false;
}

// Decides under the lock whether the run goes ahead. An earlier cancel or a missing slicer gives
// false and the job ends at once. Otherwise the run counts as started, and cancelIfNotStarted no
// longer takes the slicer away.
bool QXVCreateWavetablePanel::SlicerJob::beginRun(Source& source, const std::function<void()>& alsoLocked)
{
    const std::lock_guard<std::mutex> guard(configLock);
    if (cancelled || next.slicer == nullptr)
        return false;
    started = true;
    // Copied rather than moved, so hasSlicer stays true during the run until endRun clears the
    // job's own reference.
    source = next;
    if (alsoLocked)
        alsoLocked();
    return true;
}

// After this hasSlicer reports false, and the job needs a new setSource before it can run again.
// The running method still holds its own reference, so the slicer is not destroyed under
// configLock.
void QXVCreateWavetablePanel::SlicerJob::endRun(const std::function<void()>& alsoLocked)
{
    const std::lock_guard<std::mutex> guard(configLock);
    if (alsoLocked)
        alsoLocked();
    next.slicer.reset();
}

// Returns true once the run has begun, and also after it has ended, because started stays set
// until the next setSource. Otherwise the job is marked cancelled, so beginRun refuses even if a
// pool thread picks it up just afterwards.
bool QXVCreateWavetablePanel::SlicerJob::cancelIfNotStarted()
{
    // Outlives the guard, as in setSource, so the slicer is let go after configLock.
    std::shared_ptr<QXVWaveSlicer_Tessaly> dropped;
    const std::lock_guard<std::mutex> guard(configLock);
    if (started)
        return true;
    cancelled = true;
    dropped = std::move(next.slicer);
    // A job still waiting in its pool is taken out without running.
    signalJobShouldExit();
    return false;
}

bool QXVCreateWavetablePanel::SlicerJob::hasSlicer() const
{
    const std::lock_guard<std::mutex> guard(configLock);
    return next.slicer != nullptr;
}

//==============================================================================
QXVCreateWavetablePanel::SlicingJob::SlicingJob(QXVProcessorInterface* processorInterface)
    : SlicerJob("WaveslicerSlicingJob", processorInterface)
{
}

QXVCreateWavetablePanel::SlicingJob::~SlicingJob() = default;

// The pitch is not part of this call: in the pitch mode the panel configures the job when the file
// is chosen and calls setPitch once a valid note has been typed.
void QXVCreateWavetablePanel::SlicingJob::configure(std::shared_ptr<QXVWaveSlicer_Tessaly> newSlicer,
                                                    int newMode, QXVTessalyNode* node, int oscillator,
                                                    juce::String name, juce::File file)
{
    setSource({std::move(newSlicer), oscillator, std::move(name), std::move(file)},
              [&]
              {
                  mode = newMode;
                  synthNode = node;
              });
}

// Takes effect for a run that has not begun, as runJob copies the pitch once, inside beginRun. A
// value of -1 stands for no pitch.
void QXVCreateWavetablePanel::SlicingJob::setPitch(float hz)
{
    const std::lock_guard<std::mutex> guard(configLock);
    pitch = hz;
}

float QXVCreateWavetablePanel::SlicingJob::getPitch() const
{
    const std::lock_guard<std::mutex> guard(configLock);
    return pitch;
}

int QXVCreateWavetablePanel::SlicingJob::getMode() const
{
    const std::lock_guard<std::mutex> guard(configLock);
    return mode;
}

// Returns a copy made under the lock that endRun writes under, so its fields belong to one and the
// same run.
QXVCreateWavetablePanel::SlicingJob::RunReport QXVCreateWavetablePanel::SlicingJob::getLastReport() const
{
    const std::lock_guard<std::mutex> guard(configLock);
    return lastReport;
}

// Loads the file if needed, slices it, imports the written wavetable into the database and queues
// the hand-over to the synth node. A failed step raises a notice and posts the exit message that
// closes the panel. A missing synth node does not count as a failure: the wavetable is still added
// to the database.
juce::ThreadPoolJob::JobStatus QXVCreateWavetablePanel::SlicingJob::runJob()
{
    Source source;
    int runMode = 0;
    QXVTessalyNode* node = nullptr;
    float hz = -1.0f;
    // Takes one snapshot of the settings under configLock. The rest of the run works on these
    // locals, so later changes to the job do not affect it.
    if (!beginRun(source,
                  [&]
                  {
                      runMode = mode;
                      node = synthNode;
                      hz = pitch;
                  }))
        return jobHasFinished;
    // The lock taken below lives inside the slicer, so this reference must outlast it.
    auto held = std::move(source.slicer);
    const int oscillator = source.oscillatorIndex;

    auto* processor = getProcessorInterface();
    // Reports progress to the hook when one is set: 0 once the slicer's lock is held, 1 after
    // slicing, 2 after the database import.
    const auto stage = [this](int reached, const juce::String& path)
    {
        if (onStageForTesting)
            onStageForTesting(reached, path);
    };
    RunReport report;
    {
        // Waits here while the panel sets the run up or the pitch job analyses.
        const juce::ScopedLock sl(held->getLock());
        stage(0, {});
        std::pair<std::string, std::string> error;
        juce::String outputPath;
        // In the pitch mode both jobs share this slicer, so if the pitch job has already read the
        // file, it is not read a second time.
        bool ok = held->isFileLoaded() || held->loadAudioFile(source.file);
        if (!ok)
            error = held->getErrorTexts();
        else
        {
            // An exception from the slicer becomes the same pair of texts as an ordinary failure,
            // so both reach the user through the one notice further down.
            try
            {
                ok = held->sliceToWavetable(runMode, outputPath, hz);
                if (!ok)
                    error = held->getErrorTexts();
            }
            catch (const QXVWaveSlicerException& e)
            {
                writeLogLineDirect(juce::String("Exception caught: ") + e.what(), QXVLogLevel::WARN);
                error = {e.getTitle(), e.getMessage()};
                ok = false;
            }
        }
        // Filled in before the stop check, so failed and stopped runs leave a report too.
        report.sliced = ok;
        report.period = held->getSliceReport().period;
        report.frames = held->getSliceReport().frames;
        report.outputPath = outputPath;

        // A pool thread told to stop (the processor is closing) ends the run
        // without notices, messages or database changes.
        if (!QXVWaveSlicer_Tessaly::shouldStop())
        {
            if (!ok)
            {
                QXVCreateWavetableNotices::raiseSlicerError(processor, error, source.name);
                post(processor, QXVMessageNames::createWavetablePanelExitView(oscillator));
            }
            else
            {
                stage(1, outputPath);
                auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
                auto* userContent = database != nullptr ? database->getUserContent() : nullptr;
                QXVDBWavetable record;
                // The stop flag is read before the import and again after it. A stop that arrives
                // during the import holds back both the notice and the hand-over, whether or not
                // the record was added.
                const bool imported = !QXVWaveSlicer_Tessaly::shouldStop() && userContent != nullptr &&
                                      userContent->addUserContentToDatabase(juce::File(outputPath), record,
                                                                            juce::String("USER"));
                const bool stopping = QXVWaveSlicer_Tessaly::shouldStop();
                if (!stopping && !imported)
                {
                    QXVCreateWavetableNotices::raise(processor, "Import error",
                                                     "Wavetable was not added to the database.",
                                                     "Please try again.");
                    post(processor, QXVMessageNames::createWavetablePanelExitView(oscillator));
                }
                else if (!stopping)
                {
                    stage(2, outputPath);
                    if (!QXVWaveSlicer_Tessaly::shouldStop() && node != nullptr)
                    {
                        // Handed over on the message thread, later, and only
                        // while the synth node lives: nothing here waits for
                        // the message thread.
                        const auto token = node->getContentHandler().getLifetimeToken();
                        ++handOversQueued;
                        // Captured on its own rather than through this, because the job may be
                        // gone by the time the callback runs.
                        auto delivered = handOversDelivered;
                        juce::MessageManager::callAsync(
                            [token, node, oscillator, record, processor, delivered]
                            {
                                // The node is a raw pointer here and must not be touched once the
                                // token has expired, so this check has to stay first.
                                if (token.expired())
                                    return;
                                ++*delivered;
                                node->getContentHandler().setDBWavetable(record, oscillator, true);
                                post(processor, QXVMessageNames::REFRESH_CONTENT_POPUP, true, 1);
                            });
                    }
                }
            }
        }
    }
    // Must stay outside the slicer's lock. The panel takes the slicer's lock first and configLock
    // second, in configure; holding configLock here while waiting for the slicer, or mixing the
    // two orders in some other way, could deadlock.
    endRun([&] { lastReport = report; });
    // The last reference may be this one: dropped after the slicer's lock.
    held.reset();
    return jobHasFinished;
}

//==============================================================================
QXVCreateWavetablePanel::SuggestedPitchJob::SuggestedPitchJob(QXVProcessorInterface* processorInterface)
    : SlicerJob("SuggestedPitchJob", processorInterface)
{
}

QXVCreateWavetablePanel::SuggestedPitchJob::~SuggestedPitchJob() = default;

// Keeps no mode or node, since this job neither slices nor hands anything over.
void QXVCreateWavetablePanel::SuggestedPitchJob::configure(std::shared_ptr<QXVWaveSlicer_Tessaly> newSlicer,
                                                           int oscillator, juce::String name, juce::File file)
{
    setSource({std::move(newSlicer), oscillator, std::move(name), std::move(file)}, {});
}

// Estimates the pitch of the source and posts it in hertz, or -1 when there is none. A failed load
// closes the panel, but a pitch that cannot be found leaves the note entry open for the user to
// type one.
juce::ThreadPoolJob::JobStatus QXVCreateWavetablePanel::SuggestedPitchJob::runJob()
{
    Source source;
    if (!beginRun(source, {}))
        return jobHasFinished;
    auto held = std::move(source.slicer);
    const int oscillator = source.oscillatorIndex;
    auto* processor = getProcessorInterface();
    {
        const juce::ScopedLock sl(held->getLock());
        if (!held->isFileLoaded() && !held->loadAudioFile(source.file))
        {
            if (!QXVWaveSlicer_Tessaly::shouldStop())
            {
                QXVCreateWavetableNotices::raiseSlicerError(processor, held->getErrorTexts(), source.name);
                // The panel answers this with exitView, which also cancels the slicing job that is
                // waiting with the same slicer.
                post(processor, QXVMessageNames::createWavetablePanelExitView(oscillator));
            }
        }
        else
        {
            float suggested = -1.0f;
            try
            {
                held->_analyseLevels(QXVWaveSlicer_Tessaly::defaultLevelSettings);
                const int period = held->_detectPitch();
                // The period is counted in samples, and this test also keeps zero out of the
                // division. At 44100 Hz a period of 100 gives a suggestion of 441 Hz.
                if (period >= 1)
                    suggested = static_cast<float>(held->getSourceSampleRate() / static_cast<double>(period));
            }
            catch (const QXVWaveSlicerSilenceException&)
            {
                // Silence gives no suggestion and no log line; other slicer exceptions give the
                // same value but are logged.
                suggested = -1.0f;
            }
            catch (const QXVWaveSlicerException& e)
            {
                writeLogLineDirect(juce::String("Exception caught: ") + e.what(), QXVLogLevel::WARN);
                suggested = -1.0f;
            }
            // A value of -1 is posted as well, so the panel drops a suggestion left from an
            // earlier file.
            if (!QXVWaveSlicer_Tessaly::shouldStop())
                post(processor, QXVMessageNames::wavesliceSuggestedPitchComputed(oscillator),
                     static_cast<double>(suggested));
        }
    }
    endRun({});
    held.reset();
    return jobHasFinished;
}

//==============================================================================
QXVCreateWavetablePanel::QXVCreateWavetablePanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    // Looked up once here and kept; the panel does not search the graph again.
    synthNode = findSynthNode(processorInterface);
    slicingJob = std::make_shared<SlicingJob>(processorInterface);
    suggestedPitchJob = std::make_shared<SuggestedPitchJob>(processorInterface);

    // Builds a cell into the member passed by reference and ties its click to the file chooser
    // with that cell's mode.
    const auto makeCell = [this](std::unique_ptr<QXVWaveSlicerOptionCell>& cell, const char* label, int mode,
                                 const juce::String& help)
    {
        cell = std::make_unique<QXVWaveSlicerOptionCell>(label, mode);
        cell->setTooltip(help);
        juce::Component::SafePointer<QXVCreateWavetablePanel> safe(this);
        cell->onClick = [safe, mode](const juce::MouseEvent&)
        {
            if (safe != nullptr)
                safe->openFileChooser(mode);
        };
        addAndMakeVisible(*cell);
    };
    const auto& help = QXVHelpTexts::wavetableImport();
    makeCell(sliceInstrumentCell, "Slice Instrument", Mode::Instrument, help.sliceInstrument);
    makeCell(sliceSynthCell, "Slice Synth", Mode::Synth, help.sliceSynth);
    makeCell(importExistingCell, "Import Existing Wavetable", Mode::ExistingWavetable,
             help.importExistingWavetable);
    makeCell(sliceWithPitchCell, "Slice With Pitch", Mode::WithPitch, help.sliceWithPitch);

    importButton = std::make_unique<QXVButton>(processorInterface);
    importButton->setStyle(QXVButtonLook::TextOne);
    importButton->setClickingTogglesState(false);
    importButton->setToggleable(false);
    if (auto* style = importButton->style.get())
        style->font = QXVFonts::inter10();
    importButton->setButtonText("Import");
    importButton->onClick = [this] { importTypedNote(); };
    addAndMakeVisible(*importButton);

    // The editor uses this object without owning it, so it is kept as a member and detached again
    // in the destructor.
    noteEntryLookAndFeel = std::make_unique<NoteEntryEditorLF>();
    noteEntry = std::make_unique<QXVTextEditor>(processorInterface);
    noteEntry->getShadow().setDrawingEnabled(false, true);
    auto& field = noteEntry->editor;
    field.applyFontToAllText(QXVFonts::inter10());
    field.setColour(juce::TextEditor::textColourId, juce::Colour(noteTextColour));
    field.setColour(juce::TextEditor::highlightColourId, juce::Colour(noteHighlightColour));
    field.setTextToShowWhenEmpty({}, juce::Colour(noteTextColour));
    field.setLookAndFeel(noteEntryLookAndFeel.get());
    field.setCaretVisible(false);
    field.setTooltip(QXVHelpTexts::wavetableImport().enterMidiNote);
    addAndMakeVisible(*noteEntry);

    exitButton = std::make_unique<QXVButton>(processorInterface);
    exitButton->setStyle(QXVButtonLook::FlatSVG);
    exitButton->setClickingTogglesState(false);
    exitButton->setToggleable(false);
    if (auto* style = exitButton->style.get())
        style->icon = QXVSvg(QXVBinaryData::bottom_close_icon_svg,
                             static_cast<size_t>(QXVBinaryData::bottom_close_icon_svgSize));
    exitButton->onClick = [this] { exitView(); };
    addAndMakeVisible(*exitButton);

    processingAnimation = std::make_unique<QXVAnimatedSpriteSheet>();
    processingAnimation->imageData = QXVBinaryData::play_load_animation_png;
    processingAnimation->imageDataSize = QXVBinaryData::play_load_animation_pngSize;
    processingAnimation->numFrames = 32;
    processingAnimation->downscale = 12;
    processingAnimation->framesPerSecond = animationFramesPerSecond;
    // Added without being shown; _updateVisibleComponents shows and starts it when the state
    // becomes 2.
    addChildComponent(*processingAnimation);

    _updateVisibleComponents();
}

QXVCreateWavetablePanel::~QXVCreateWavetablePanel()
{
    // The jobs may outlive the panel in their pools; they hold nothing of it.
    slicingJob.reset();
    suggestedPitchJob.reset();
    // The editor must let go of the look and feel before that object is destroyed along with the
    // panel's members.
    if (noteEntry != nullptr)
        noteEntry->editor.setLookAndFeel(nullptr);
}

// Accepts 1 or 2, and the first valid call binds the panel for good; later calls are ignored, so
// the listeners are registered once. Until then handleMessage drops whatever comes in.
void QXVCreateWavetablePanel::setOscillatorIndex(int n)
{
    if ((n != 1 && n != 2) || oscillatorIndex != -1)
        return;
    oscillatorIndex = n;
    newWavetableLoadedMessage = QXVMessageNames::newWavetableLoaded(n);
    suggestedPitchMessage = QXVMessageNames::wavesliceSuggestedPitchComputed(n);
    exitViewMessage = QXVMessageNames::createWavetablePanelExitView(n);
    messageNames = {newWavetableLoadedMessage, suggestedPitchMessage, exitViewMessage};
    for (const auto& name : messageNames)
        listenForMessage(name);
}

std::array<QXVWaveSlicerOptionCell*, 4> QXVCreateWavetablePanel::getOptionCells() const noexcept
{
    return {sliceInstrumentCell.get(), sliceSynthCell.get(), importExistingCell.get(),
            sliceWithPitchCell.get()};
}

// Takes a point in panel coordinates and tests it against the bounds set in resized, whether or
// not the cells are visible. Right and bottom edges are excluded: the left cells cover x from 6 to
// 159, so x = 160 misses them. A point in a gap gives Mode::None.
int QXVCreateWavetablePanel::modeAt(juce::Point<int> point) const
{
    for (auto* cell : getOptionCells())
    {
        const auto b = cell->getBounds();
        if (b.getX() <= point.x && point.x < b.getRight() && b.getY() <= point.y && point.y < b.getBottom())
            return cell->mode;
    }
    return Mode::None;
}

// Also false when there is no processor or pool manager, so a caller must still check the pools
// before adding a job.
bool QXVCreateWavetablePanel::isSlicingJobQueued() const
{
    auto* pools =
        getProcessorInterface() != nullptr ? getProcessorInterface()->getThreadPoolManager() : nullptr;
    if (pools == nullptr || slicingJob == nullptr)
        return false;
    return pools->containsJob(slicingJob);
}

// Restores the condition without a suggestion: -1 keeps paint from drawing the text, and the
// emptied field lets the next suggestion fill it, as handleMessage writes into an empty field but
// not over existing text.
void QXVCreateWavetablePanel::clearSuggestion()
{
    suggestedPitch = -1.0f;
    suggestedNoteName = {};
    noteEntry->editor.setText({}, true);
    repaint();
}

// Returns without waiting for the user; the choice arrives later in _onFilesChosen. With no format
// manager, or no patterns from it, the dialog falls back to "*".
void QXVCreateWavetablePanel::openFileChooser(int mode)
{
    auto* processor = getProcessorInterface();
    juce::String patterns;
    if (auto* formats = processor != nullptr ? processor->getAudioFormatManager() : nullptr)
        patterns = formats->getWildcardForAllFormats();
    QXVFileChoosers::Request request;
    request.title = "Select Wavetable";
    request.start = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    request.patterns = patterns.isEmpty() ? juce::String("*") : patterns;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<QXVCreateWavetablePanel> safe(this);
    QXVFileChoosers::launchAsync(fileChooser, request, this,
                                 [safe, mode](const juce::File& chosen)
                                 {
                                     if (safe == nullptr)
                                         return;
                                     // A dialog closed without a choice arrives as an empty File
                                     // and becomes an empty list, which _onFilesChosen treats as
                                     // leaving the view.
                                     juce::Array<juce::File> files;
                                     if (chosen != juce::File())
                                         files.add(chosen);
                                     safe->_onFilesChosen(files, mode);
                                 });
}

// Routes the choice by mode: existing wavetables go towards the database, the pitch mode starts an
// estimate and waits for a note, and the remaining modes start slicing at once. Mode::None marks
// the upper end of the valid range, so it and values beyond it close the view.
void QXVCreateWavetablePanel::_onFilesChosen(const juce::Array<juce::File>& files, int mode)
{
    if (mode == Mode::None || files.isEmpty() || mode < 0 || mode > Mode::None)
    {
        exitView();
        return;
    }
    // One slicing run at a time.
    if (isSlicingJobQueued())
    {
        // The state is left as it is, so the run in progress keeps its display and the new choice
        // is dropped.
        _updateVisibleComponents();
        return;
    }
    auto* processor = getProcessorInterface();
    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    const auto sourceName = files[0].getFileName();

    if (mode == Mode::ExistingWavetable)
    {
        if (isSingleExistingFile(files))
            importExistingFile(files[0]);
        else if (auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr)
        {
            if (auto* userContent = database->getUserContent())
                userContent->addBatchOfUserContentToDatabase<QXVDBWavetable>(files);
        }
        // The view closes at once while a single file's import goes on in its pool; the outcome
        // arrives later through the queued callback.
        exitView();
        _updateVisibleComponents();
        return;
    }

    if (!isSingleExistingFile(files))
    {
        QXVCreateWavetableNotices::raise(processor, "Batch slicing not supported",
                                         "Only individual audio files can be sliced.", "Please try again.");
        exitView();
        return;
    }
    if (pools == nullptr)
    {
        exitView();
        return;
    }

    const auto file = files[0];
    {
        // One new slicer for this file, shared by the jobs that work on it. It is declared before
        // the lock so that the lock is released before this reference goes.
        auto slicer = std::make_shared<QXVWaveSlicer_Tessaly>(processor);
        // Held while the run is set up, so a job that starts at once waits.
        const juce::ScopedLock sl(slicer->getLock());
        if (mode == Mode::WithPitch)
        {
            state = 1;
            // A pitch run of an earlier file may still end in its pool.
            if (pools->containsJob(suggestedPitchJob))
                suggestedPitchJob = std::make_shared<SuggestedPitchJob>(processor);
            // Both jobs get the same slicer, but just the pitch job is queued now. The slicing job
            // stays configured and idle until importTypedNote adds it with a pitch.
            suggestedPitchJob->configure(slicer, oscillatorIndex, sourceName, file);
            slicingJob->configure(slicer, Mode::WithPitch, synthNode, oscillatorIndex, sourceName, file);
            pools->addJob(suggestedPitchJob, {}, {});
        }
        else
        {
            state = 2;
            // Configured before it is added, since a pool thread may begin it immediately and
            // beginRun refuses a job without a slicer.
            slicingJob->configure(slicer, mode, synthNode, oscillatorIndex, sourceName, file);
            pools->addJob(slicingJob, {}, {});
        }
    }
    _updateVisibleComponents();
}

// Unlike slicing, this route does not start without a synth node and a set oscillator; it raises a
// notice instead. The file goes in as it is, without passing through a slicer.
void QXVCreateWavetablePanel::importExistingFile(const juce::File& file)
{
    auto* processor = getProcessorInterface();
    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* userContent = database != nullptr ? database->getUserContent() : nullptr;
    const auto quoted = "\"" + file.getFileName() + "\"";
    if (pools == nullptr || userContent == nullptr || synthNode == nullptr || oscillatorIndex < 1)
    {
        QXVCreateWavetableNotices::raise(processor, "Unable to process file", quoted, typeMessage);
        return;
    }
    // Checked, hashed and read on the import pool; installed on the message
    // thread while the synth node lives, whether or not the panel does.
    auto* node = synthNode;
    const int oscillator = oscillatorIndex;
    const auto token = node->getContentHandler().getLifetimeToken();
    // Captures by value and leaves the panel out, so deleting the panel does not disturb the
    // import.
    auto work = [processor, database, userContent, file, token, node, oscillator, quoted]
    {
        QXVDBWavetable record;
        bool added = false;
        const auto size = file.getSize();
        // An empty file, or one above the size limit, is not passed on to the database. It is
        // reported like a failed import because added stays false.
        if (size > 0 && size <= QXVWaveSlicer_Tessaly::maxFileBytes && !QXVWaveSlicer_Tessaly::shouldStop())
        {
            const juce::String pack =
                database->getRecords() != nullptr
                    ? juce::String(database->getRecords()->getUserPackUuid<QXVDBWavetable>(file))
                    : juce::String("USER");
            added = userContent->addUserContentToDatabase(file, record, pack);
        }
        if (QXVWaveSlicer_Tessaly::shouldStop())
            return;
        juce::MessageManager::callAsync(
            [processor, token, node, oscillator, quoted, added, record]
            {
                // Stands before the notice as well: once the node is gone, neither failure nor
                // success is reported.
                if (token.expired())
                    return;
                if (!added)
                {
                    QXVCreateWavetableNotices::raise(processor, "Unable to process file", quoted,
                                                     typeMessage);
                    return;
                }
                node->getContentHandler().setDBWavetable(record, oscillator, true);
                post(processor, QXVMessageNames::REFRESH_CONTENT_POPUP, true, 1);
            });
    };
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>("AddUserContentToDBJob", std::move(work),
                                                           QXVDatabaseUserContent::importPoolType),
                  {}, {});
}

// Turns the typed note into a pitch and starts the slicing job that _onFilesChosen left
// configured. A bad note keeps the panel on the note entry, with the reason written into the field
// in place of the typed text.
void QXVCreateWavetablePanel::importTypedNote()
{
    if (state != 1)
        return;
    const auto text = noteEntry->editor.getText().trim();
    if (noteNameToMidiNoteInRange(text, 0, 127))
    {
        const int note = noteNameToMidiNote(text);
        // Equal temperament with note 69 at 440 Hz: note 57 gives 440 * 2^(-12/12) = 220 Hz. The
        // division must be in floating point, or notes 69 to 80 would share one pitch.
        const float pitch = 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f);
        auto* processor = getProcessorInterface();
        auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
        // hasSlicer is false after the run has ended or been cancelled, and then nothing is left
        // to slice.
        if (pools == nullptr || !slicingJob->hasSlicer())
        {
            exitView();
            return;
        }
        if (pools->containsJob(slicingJob))
            return;
        // Set before the job is added, because runJob reads the pitch at its very start.
        slicingJob->setPitch(pitch);
        pools->addJob(slicingJob, {}, {});
        state = 2;
        _updateVisibleComponents();
        return;
    }
    // Picks the more helpful message: "c#" gives "Octave missing.", while "h4" and an empty field
    // give "Invalid note."
    const auto upper = text.toUpperCase();
    noteEntry->editor.setText(isNoteWithoutOctave(upper) ? "Octave missing." : "Invalid note.", true);
    slicingJob->setPitch(-1.0f);
}

// May be called in any state and more than once. A slicing run that has begun goes on and can
// still deliver its wavetable, since the hand-over does not depend on the panel.
void QXVCreateWavetablePanel::exitView()
{
    ++exitCount;
    // Jobs not started never run (and drop their slicer); a running one completes.
    if (slicingJob != nullptr)
        slicingJob->cancelIfNotStarted();
    if (suggestedPitchJob != nullptr)
        suggestedPitchJob->cancelIfNotStarted();
    // Reset before hiding, so the panel offers its option cells when it is next made visible.
    state = 0;
    _updateVisibleComponents();
    setVisible(false);
}

// Derives the display from state: 0 shows the option cells, 1 the note field and import button, 2
// the animation. It has to be called after a change of state; the exit button stays visible
// throughout.
void QXVCreateWavetablePanel::_updateVisibleComponents()
{
    for (auto* cell : getOptionCells())
        cell->setVisible(state == 0);
    noteEntry->setVisible(state == 1);
    importButton->setVisible(state == 1);
    processingAnimation->setVisible(state == 2);
    exitButton->setVisible(true);
    if (state == 2)
    {
        // This method can run several times while the state is 2; the flag keeps the animation
        // from being started again and pairs each start with one stop.
        if (!animating)
        {
            processingAnimation->start();
            animating = true;
        }
    }
    else if (animating)
    {
        processingAnimation->stop();
        animating = false;
    }
    repaint();
}

// Compares against the names built from this panel's own oscillator number; other names fall
// through. A loaded wavetable and an exit request both close the view.
void QXVCreateWavetablePanel::handleMessage(const QXVMessage* message)
{
    if (message == nullptr || oscillatorIndex < 1)
        return;
    if (message->name == newWavetableLoadedMessage || message->name == exitViewMessage)
    {
        exitView();
        return;
    }
    if (message->name != suggestedPitchMessage)
        return;

    suggestedPitch = static_cast<float>(static_cast<double>(message->value1));
    // Written as a negated comparison so that NaN is caught too, because NaN > 0 is false.
    // Infinity passes that test and is stopped by isfinite, before the logarithm below is rounded
    // to an integer.
    if (!(suggestedPitch > 0.0f) || !std::isfinite(suggestedPitch))
    {
        suggestedPitch = -1.0f;
        suggestedNoteName = {};
        return;
    }
    // The inverse of the formula in importTypedNote, rounded to the nearest semitone: 441 Hz gives
    // about 69.04 and so note 69, and 220 Hz gives 57.
    const int note = static_cast<int>(std::lround(std::log2(suggestedPitch / 440.0f) * 12.0f + 69.0f));
    juce::String name;
    midiNoteToNoteName(name, note);
    suggestedNoteName = name;
    // Text already in the field is left alone, so a late suggestion does not overwrite what the
    // user has typed.
    if (noteEntry->editor.isEmpty())
        noteEntry->editor.setText(normaliseAccidentals(suggestedNoteName), true);
    repaint();
}

void QXVCreateWavetablePanel::paint(juce::Graphics& g)
{
    // States 0 and 2 share the options backplate. As in the option cells, an image is fetched the
    // first time its plate is drawn.
    auto& plate = state == 1 ? noteEntryPlate : optionsPlate;
    if (!plate.getSource().isValid())
        plate.setSource(state == 1 ? imageOf(QXVBinaryData::wavetable_note_entry_backplate_png,
                                             QXVBinaryData::wavetable_note_entry_backplate_pngSize)
                                   : imageOf(QXVBinaryData::create_wavetable_backplate_dark_png,
                                             QXVBinaryData::create_wavetable_backplate_dark_pngSize));
    plate.draw(g, getLocalBounds().toFloat(), this);
    // The suggestion stays at -1 until a usable pitch arrives, so the note entry can be painted
    // before the pitch job has finished.
    if (state == 1 && suggestedPitch > 0.0f)
    {
        auto text = buildLetterSpacedText("Suggested Note: " + suggestedNoteName, QXVFonts::inter10(),
                                          juce::Colour(labelColour));
        text.setJustification(juce::Justification::centred);
        text.draw(g, suggestionArea().toFloat());
    }
}

// The right cells start at w - 160 and are 154 wide, which mirrors the 6-pixel margin on the left:
// for w = 330 they run from 170 up to 324. The note field, import button and animation may overlap
// the cells, because they are shown in other states.
void QXVCreateWavetablePanel::resized()
{
    const int w = getWidth(), h = getHeight();
    importExistingCell->setBounds(6, 36, 154, 45);
    sliceInstrumentCell->setBounds(w - 160, 36, 154, 45);
    sliceSynthCell->setBounds(6, 87, 154, 45);
    sliceWithPitchCell->setBounds(w - 160, 87, 154, 45);
    noteEntry->setBounds(62, 72, 100, 25);
    importButton->setBounds(168, 72, 100, 25);
    exitButton->setBounds(295, 1, 30, 30);
    // Centres the 50-pixel animation in the area below the top 30 pixels: for h = 140 it starts at
    // 110 / 2 + 5 = 60, so its middle is at 85, halfway between 30 and 140.
    processingAnimation->setBounds(w / 2 - 25, (h - 30) / 2 + 5, 50, 50);
}
