#pragma once

#include "managers/jobs/QXVThreadPoolManager.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class QXVAnimatedSpriteSheet;
class QXVButton;
class QXVTessalyNode;
class QXVTextEditor;
class QXVWaveSlicer_Tessaly;

// One of the four choices of the create-wavetable panel: a plate that lights
// while the pointer is over it, with its label. A press calls onClick.
class QXVWaveSlicerOptionCell : public juce::Component, public juce::SettableTooltipClient
{
public:
    QXVWaveSlicerOptionCell(juce::String labelText, int processingMode);
    ~QXVWaveSlicerOptionCell() override;

    void mouseEnter(const juce::MouseEvent&) override { repaint(); }
    void mouseExit(const juce::MouseEvent&) override { repaint(); }
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // Whether the main pointer lies inside the cell now (the lit plate).
    bool isPointerInside() const;

    std::function<void(const juce::MouseEvent&)> onClick;
    juce::String label;
    int mode = 0;
    // Draws the lit plate whatever the pointer does (pictures of the look).
    bool forceLitForTesting = false;

private:
    // The plates kept at their drawn pixel size (no resampling per paint).
    QXVDrawnSizeImage litPlate, plainPlate;
};

// The overlay over a wavetable oscillator's display that turns one of the
// user's audio files into a wavetable: four option cells (slice as an
// instrument, as a synth, import an existing wavetable file, slice at a typed
// pitch), a note field for the typed pitch and an animation while slicing.
//
// States: 0 the cells, 1 the note field with its Import button (pitch mode),
// 2 the animation while the slicing job works. The exit button shows in every
// state. Files reach it through a cell's file dialog or through a drop on the
// display controls (`_onFilesChosen`).
//
// Every file read runs off the message thread: the slicing job loads and
// slices, the pitch job loads and analyses, an existing wavetable is checked
// and imported on the import pool. The slicing job hands the new record to
// the oscillator on the message thread, asynchronously and only while the
// synth node lives, so nothing on a pool thread ever waits for the message
// thread. Message thread.
class QXVCreateWavetablePanel : public QXVComponent
{
public:
    static constexpr int panelWidth = 328;
    static constexpr int panelHeight = 141;
    static constexpr int animationFramesPerSecond = 30;

    // What both slicer jobs share: the slicer and the file of the next run,
    // and the hand-shake between a run that starts and a cancel. A run not
    // started yet never will (the pool drops it and the slicer is let go of);
    // one that runs completes. Configured on the message thread while the job
    // is in no pool; the slicer is released outside the lock.
    class SlicerJob : public QXVThreadPoolJobBase, public QXVProcessorAccess
    {
    public:
        SlicerJob(const juce::String& jobName, QXVProcessorInterface* processorInterface);
        ~SlicerJob() override;

        // Cancels a run that has not started; returns whether the job had started.
        bool cancelIfNotStarted();
        bool hasSlicer() const;

    protected:
        // What a run works on, taken as it starts.
        struct Source
        {
            std::shared_ptr<QXVWaveSlicer_Tessaly> slicer;
            int oscillatorIndex = 0;
            juce::String name;
            juce::File file;
        };
        // A new source for the next run (not started, not cancelled);
        // `alsoLocked` sets the derived job's own settings under the same lock.
        void setSource(Source source, const std::function<void()>& alsoLocked);
        // Marks the run started and copies its source, unless it was
        // cancelled or has no slicer (false: the run ends at once).
        bool beginRun(Source& source, const std::function<void()>& alsoLocked);
        // Lets go of the slicer as a run ends (the run still holds its copy).
        void endRun(const std::function<void()>& alsoLocked);

        mutable std::mutex configLock;

    private:
        Source next;
        bool started = false;
        bool cancelled = false;
    };

    // The job that loads the chosen file into its slicer (unless the pitch
    // job did), slices it, imports the written file as user content into the
    // pack "USER" and hands the record to the oscillator. Failures become
    // notices followed by the exit message; a pool thread told to stop ends
    // the run without either. Reused for every run; configured on the
    // message thread while it is in no pool.
    class SlicingJob : public SlicerJob
    {
    public:
        explicit SlicingJob(QXVProcessorInterface* processorInterface);
        ~SlicingJob() override;

        void configure(std::shared_ptr<QXVWaveSlicer_Tessaly> slicer, int mode, QXVTessalyNode* synthNode,
                       int oscillatorIndex, juce::String sourceName, juce::File sourceFile);
        // The typed pitch in Hz (-1: none).
        void setPitch(float hz);
        float getPitch() const;
        int getMode() const;

        JobStatus runJob() override;

        // What the last run cut (period, frames) and wrote.
        struct RunReport
        {
            bool sliced = false;
            int period = 0;
            int frames = 0;
            juce::String outputPath;
        };
        RunReport getLastReport() const;
        // Hand-overs queued to the message thread, and of those, delivered.
        int getNumHandOversQueued() const noexcept { return handOversQueued.load(); }
        int getNumHandOversDelivered() const noexcept { return handOversDelivered->load(); }

        // Called on the pool thread with the stage reached (0 slicer held,
        // before slicing; 1 sliced, before the import; 2 imported, before the
        // hand-over) and the written file's path (tests).
        std::function<void(int stage, const juce::String& outputPath)> onStageForTesting;

    private:
        int mode = 0;
        QXVTessalyNode* synthNode = nullptr;
        float pitch = -1.0f;
        RunReport lastReport;
        std::atomic<int> handOversQueued{0};
        // Shared with the queued hand-overs, which may run after the job is gone.
        std::shared_ptr<std::atomic<int>> handOversDelivered = std::make_shared<std::atomic<int>>(0);
    };

    // The job that loads the chosen file into its slicer and posts the pitch
    // it suggests for the pitch mode (`wavesliceSuggestedPitchComputed(n)`,
    // -1 for silence or no period). A file that cannot be loaded gives the
    // slicer's notice and the exit message instead.
    class SuggestedPitchJob : public SlicerJob
    {
    public:
        explicit SuggestedPitchJob(QXVProcessorInterface* processorInterface);
        ~SuggestedPitchJob() override;

        void configure(std::shared_ptr<QXVWaveSlicer_Tessaly> slicer, int oscillatorIndex,
                       juce::String sourceName, juce::File sourceFile);

        JobStatus runJob() override;
    };

    explicit QXVCreateWavetablePanel(QXVProcessorInterface* processorInterface);
    ~QXVCreateWavetablePanel() override;

    // Names the oscillator (1 or 2) and listens to its three messages; any
    // other number, or a second call, changes nothing.
    void setOscillatorIndex(int n);
    int getOscillatorIndex() const noexcept { return oscillatorIndex; }
    const juce::StringArray& getMessageNames() const noexcept { return messageNames; }

    // Stops the jobs that have not started, returns to state 0 and hides.
    // A running slicing job completes: its wavetable still arrives.
    void exitView();
    int getExitCount() const noexcept { return exitCount; }

    // The entry point of a chosen or dropped file with the processing mode
    // (QXVWaveSlicer_Tessaly::ProcessingMode; None or no file closes the
    // panel). Ignored while the slicing job is still in a pool.
    void _onFilesChosen(const juce::Array<juce::File>& files, int mode);
    // Shows the cells, the note field or the animation for the state.
    void _updateVisibleComponents();

    // Whether the thread-pool manager still holds the slicing job (queued or
    // running): the display controls refuse drags meanwhile.
    bool isSlicingJobQueued() const;
    // Forgets the suggestion and empties the note field (a drop does this
    // before handing its file over).
    void clearSuggestion();
    // The cells in the order Slice Instrument, Slice Synth, Import Existing
    // Wavetable, Slice With Pitch (the drop modes 0 to 3).
    std::array<QXVWaveSlicerOptionCell*, 4> getOptionCells() const noexcept;
    // The cell's mode under a point of the panel, None (4) outside them.
    int modeAt(juce::Point<int> point) const;
    bool isAnimating() const noexcept { return animating; }

    // The note field's Import: a valid note queues the slicing job at its pitch.
    void importTypedNote();

    void handleMessage(const QXVMessage* message) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // 0 cells, 1 note entry, 2 processing.
    int state = 0;
    std::unique_ptr<QXVWaveSlicerOptionCell> sliceInstrumentCell, sliceSynthCell, importExistingCell,
        sliceWithPitchCell;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<QXVButton> importButton;
    std::unique_ptr<juce::LookAndFeel_V4> noteEntryLookAndFeel;
    std::unique_ptr<QXVTextEditor> noteEntry;
    std::unique_ptr<QXVButton> exitButton;
    std::unique_ptr<QXVAnimatedSpriteSheet> processingAnimation;
    // Hz; 0 or less: none.
    float suggestedPitch = -1.0f;
    juce::String suggestedNoteName;
    juce::String newWavetableLoadedMessage, suggestedPitchMessage, exitViewMessage;
    QXVTessalyNode* synthNode = nullptr;
    std::shared_ptr<SlicingJob> slicingJob;
    std::shared_ptr<SuggestedPitchJob> suggestedPitchJob;

    // Where the suggestion line is drawn in state 1.
    static juce::Rectangle<int> suggestionArea() { return {50, 105, 124, 14}; }

private:
    void openFileChooser(int mode);
    void importExistingFile(const juce::File& file);

    int oscillatorIndex = -1;
    juce::StringArray messageNames;
    int exitCount = 0;
    bool animating = false;
    QXVDrawnSizeImage optionsPlate, noteEntryPlate;

    JUCE_DECLARE_NON_COPYABLE(QXVCreateWavetablePanel)
};

// The notices of the create-wavetable panel and its jobs: a warning notice
// with the single button "Dismiss", queued with the popup (any thread).
namespace QXVCreateWavetableNotices
{
void raise(QXVProcessorInterface* processorInterface, const juce::String& title, const juce::String& text,
           const juce::String& prompt);
// The slicer's error for the file, its name in double quotes.
void raiseSlicerError(QXVProcessorInterface* processorInterface,
                      const std::pair<std::string, std::string>& error, const juce::String& sourceName);
} // namespace QXVCreateWavetableNotices
