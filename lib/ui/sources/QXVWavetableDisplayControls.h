#pragma once

#include "ui/sources/QXVCreateWavetablePanel.h"
#include "ui/sources/QXVWavetableDisplay.h"
#include "ui/toolkit/QXVComponent.h"

#include <array>
#include <memory>

class QXVButton;
class QXVDropdown;
class QXVValueReadoutSlider;

// The framed area of a wavetable oscillator's panel: the display between the
// tuning row (octave, one of four tuning readouts, tuning mode, frame blend)
// and the phase row (start phase, randomness, fade window, fundamental), and
// the create-wavetable view over all of it. Audio files dragged onto it go to
// that view with the processing option of the cell they are dropped on.
// Message thread.
class QXVWavetableDisplayControls : public QXVComponent, public juce::FileDragAndDropTarget
{
public:
    // The tuning modes, in the dropdown's order.
    enum TuningMode
    {
        semitoneMode = 0,
        freeNoteMode = 1,
        ratioMode = 2,
        scaleOffsetMode = 3
    };

    explicit QXVWavetableDisplayControls(QXVProcessorInterface* processorInterface);
    ~QXVWavetableDisplayControls() override;

    // Binds the eleven controls to oscillator 1 or 2 (its parameters and the
    // synth node's properties); any other number binds nothing.
    void bindControls(int n);
    // Adds the controls and the display as visible children and the
    // create-wavetable panel as a hidden one, then shows the tuning readout
    // of the stored mode.
    void addChildViews();
    // Shows the one tuning readout that the tuning mode selects.
    void updateTuningControls();
    // The tuning readout of the dropdown's selection, the two switches' texts, a repaint.
    void _refreshControls();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // The create-wavetable view's four option cells, in processing-option
    // order (Instrument, Synth, Import Existing, With Pitch).
    static const std::array<juce::Rectangle<int>, 4>& optionCells();
    // The processing option of a drop point: the first cell holding it, else 4 (none).
    static int optionAt(int x, int y);
    // The last drop handed to the create-wavetable view (tests).
    const juce::File& getLastDroppedFile() const noexcept { return lastDroppedFile; }
    int getLastDropOption() const noexcept { return lastDropOption; }

    int oscillatorIndex = -1;
    bool oscillatorOff = false;
    // Whether the create-wavetable panel was shown by a file dragged over it.
    bool panelShownByDrag = false;

    QXVWavetableDisplay& getDisplay() noexcept { return *display; }
    QXVCreateWavetablePanel& getCreateWavetablePanel() noexcept { return *createPanel; }
    QXVValueReadoutSlider& getOctaveReadout() noexcept { return *octaveReadout; }
    QXVValueReadoutSlider& getSemitoneReadout() noexcept { return *semitoneReadout; }
    QXVValueReadoutSlider& getFreeNoteReadout() noexcept { return *freeNoteReadout; }
    QXVValueReadoutSlider& getRatioReadout() noexcept { return *ratioReadout; }
    QXVValueReadoutSlider& getScaleOffsetReadout() noexcept { return *scaleOffsetReadout; }
    QXVDropdown& getTuningModeDropdown() noexcept { return *tuningModeDropdown; }
    QXVValueReadoutSlider& getStartPhaseReadout() noexcept { return *startPhaseReadout; }
    QXVValueReadoutSlider& getPhaseRandomReadout() noexcept { return *phaseRandomReadout; }
    QXVValueReadoutSlider& getWindowShapeReadout() noexcept { return *windowShapeReadout; }
    QXVButton& getInterpolateFramesButton() noexcept { return *interpolateFramesButton; }
    QXVButton& getFundamentalButton() noexcept { return *fundamentalButton; }

    // The eleven controls in the order of binding.
    std::array<juce::Component*, 11> getControls() noexcept;
    // The stored tuning mode, 0 .. 3 (0 while unbound or out of range).
    int getTuningMode() const;

private:
    class TuningFollower;
    void setDragOverlay(bool& flag, bool on);
    void handDropToCreatePanel(const juce::File& file, int option);
    // The create-wavetable view's four option cells take clicks or not.
    void setOptionCellsClickable(bool clickable);

    juce::File lastDroppedFile;
    int lastDropOption = -1;

    std::unique_ptr<QXVWavetableDisplay> display;
    std::unique_ptr<QXVValueReadoutSlider> octaveReadout, semitoneReadout, freeNoteReadout, ratioReadout,
        scaleOffsetReadout;
    std::unique_ptr<QXVDropdown> tuningModeDropdown;
    std::unique_ptr<QXVValueReadoutSlider> startPhaseReadout, phaseRandomReadout, windowShapeReadout;
    std::unique_ptr<QXVButton> interpolateFramesButton, fundamentalButton;
    std::unique_ptr<QXVCreateWavetablePanel> createPanel;
    std::unique_ptr<TuningFollower> tuningFollower;

    JUCE_DECLARE_NON_COPYABLE(QXVWavetableDisplayControls)
};
