#pragma once

#include "ui/sources/QXVSampleDisplay.h"
#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVButton;
class QXVDropdown;
class QXVGranulatorPanel;
class QXVGranularWaveformDisplay;
class QXVGrainLayerPatternDisplay;
class QXVValueReadoutSlider;

// The strip at the top of the granulator panel: grain layers, the layer
// pattern strip and its choice on the left; root note, octave, the tuning
// readout of the tuning mode, the tuning mode and Punch above the waveform;
// playback mode, Reverse, grain direction and gain below it. 675 x 129 in
// the panel. Greyed out while the engine is off. Message thread.
class QXVGranularWaveformControls : public QXVComponent
{
public:
    static constexpr float inactiveChildAlpha = QXVSampleStrip::inactiveChildAlpha;

    QXVGranularWaveformControls(QXVProcessorInterface* processorInterface, QXVGranulatorPanel* owner);
    ~QXVGranularWaveformControls() override;

    void resized() override;

    // Dims the strip and makes its waveform display inactive (true), or the reverse.
    void setInactive(bool isInactive);
    bool isInactive() const noexcept { return inactive; }
    // The tuning readout of the tuning mode, the Punch and Reverse texts, the
    // thumbnail's visibility and the display's playback-mode view.
    void updateTuningControls();

    QXVValueReadoutSlider& getLayersReadout() noexcept { return *layers; }
    QXVGrainLayerPatternDisplay& getPatternDisplay() noexcept { return *pattern; }
    QXVDropdown& getPatternDropdown() noexcept { return *patternMode; }
    QXVGranularWaveformDisplay& getDisplay() noexcept { return *display; }
    QXVValueReadoutSlider& getRootNoteReadout() noexcept { return *rootNote; }
    QXVValueReadoutSlider& getOctaveReadout() noexcept { return *octave; }
    QXVValueReadoutSlider& getSemitoneReadout() noexcept { return *semitone; }
    QXVValueReadoutSlider& getFixedNoteReadout() noexcept { return *fixedNote; }
    QXVValueReadoutSlider& getRatioReadout() noexcept { return *ratio; }
    QXVValueReadoutSlider& getScaleNoteReadout() noexcept { return *scaleNote; }
    QXVDropdown& getTuningModeDropdown() noexcept { return *tuningMode; }
    QXVButton& getPunchButton() noexcept { return *punch; }
    QXVDropdown& getDirectionDropdown() noexcept { return *direction; }
    QXVDropdown& getPlaybackModeDropdown() noexcept { return *playbackMode; }
    QXVValueReadoutSlider& getGainReadout() noexcept { return *gain; }
    QXVButton& getReverseButton() noexcept { return *reverse; }

private:
    void punchClicked();
    void reverseClicked();
    void playbackChanged();

    bool inactive = false;
    std::unique_ptr<QXVValueReadoutSlider> layers;
    std::unique_ptr<QXVGrainLayerPatternDisplay> pattern;
    std::unique_ptr<QXVDropdown> patternMode;
    std::unique_ptr<QXVGranularWaveformDisplay> display;
    std::unique_ptr<QXVValueReadoutSlider> rootNote, octave, semitone, fixedNote, ratio, scaleNote;
    std::unique_ptr<QXVDropdown> tuningMode;
    std::unique_ptr<QXVButton> punch;
    std::unique_ptr<QXVDropdown> direction, playbackMode;
    std::unique_ptr<QXVValueReadoutSlider> gain;
    std::unique_ptr<QXVButton> reverse;
    QXVGranulatorPanel* const panel;

    JUCE_DECLARE_NON_COPYABLE(QXVGranularWaveformControls)
};
