#pragma once

#include "constants/QXVViewColours.h"
#include "dsp/blocks/QXVUnison.h"
#include "ui/sources/QXVSampleDisplay.h"
#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVButton;
class QXVDropdown;
class QXVSamplerPanel;
class QXVTessalyNode;
class QXVValueReadoutSlider;
class QXVInMemorySample;

// The sampler's waveform view: the sample through a cached thumbnail, the
// start, end and loop markers, the play region, fade and crossfade slopes,
// the tempo grid (Flex), the random-start window, a play head per sounding
// voice, or the unison spread. Audio files are browsed to (its folder
// button) or dropped on it; one file is imported and installed as the
// sampler's sample in the background. Reads the synth node's display voice
// and the heads the pool voices publish. Message thread.
class QXVSamplerWaveform : public QXVSampleDisplay
{
public:
    static constexpr juce::uint32 regionBottomColour = QXVPalette::samplerWaveform::regionBottom;
    static constexpr juce::uint32 regionTopColour = QXVPalette::samplerWaveform::regionTop;
    static constexpr juce::uint32 slopeColour = QXVPalette::samplerWaveform::slope;
    static constexpr juce::uint32 gridColour = QXVPalette::samplerWaveform::grid;
    static constexpr juce::uint32 randomWindowColour = QXVPalette::samplerWaveform::randomWindow;
    static constexpr juce::uint32 playHeadColour = QXVPalette::samplerWaveform::playHead;

    explicit QXVSamplerWaveform(QXVProcessorInterface* processorInterface);
    ~QXVSamplerWaveform() override;

    void paint(juce::Graphics&) override {}
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;
    void handleMessage(const QXVMessage* message) override;

    // Takes the sampler's present sample into the thumbnail and the markers.
    void takeSample();

    juce::Rectangle<float> getDrawnRegion() const noexcept { return drawnRegion; }

    bool randomStartPreview = false;
    bool unisonPreview = false;

private:
    class PropertyFollower;
    void onPropertyChanged(const juce::Identifier& property);
    void drawPlayHeads(juce::Graphics& g, int w, int h);

    std::unique_ptr<PropertyFollower> bpmFollower, playbackFollower, warpFollower, syncFollower;
    QXVUnison unisonPainter;
    juce::Rectangle<float> drawnRegion;

    JUCE_DECLARE_NON_COPYABLE(QXVSamplerWaveform)
};

// The strip around the sampler's waveform: root note, octave, the tuning
// readout of the tuning mode, the tuning mode, playback mode, reverse, random
// start and gain. 328 x 141 in the panel. Message thread.
class QXVSamplerWaveformControls : public QXVComponent
{
public:
    static constexpr float inactiveChildAlpha = QXVSampleStrip::inactiveChildAlpha;

    QXVSamplerWaveformControls(QXVProcessorInterface* processorInterface, QXVSamplerPanel* panel);
    ~QXVSamplerWaveformControls() override;

    void resized() override;

    // Shows the one tuning readout of the tuning mode (0 .. 3; none for another).
    void updateTuningControls();
    // Dims and disables the strip while the sampler is off.
    void setInactive(bool isInactive);
    bool isInactive() const noexcept { return inactive; }

    QXVSamplerWaveform& getWaveform() noexcept { return *waveform; }
    QXVValueReadoutSlider& getRootNoteReadout() noexcept { return *rootNote; }
    QXVValueReadoutSlider& getOctaveReadout() noexcept { return *octave; }
    QXVValueReadoutSlider& getSemitoneReadout() noexcept { return *semitone; }
    QXVValueReadoutSlider& getFixedNoteReadout() noexcept { return *fixedNote; }
    QXVValueReadoutSlider& getRatioReadout() noexcept { return *ratio; }
    QXVValueReadoutSlider& getScaleOffsetReadout() noexcept { return *scaleOffset; }
    QXVDropdown& getTuningModeDropdown() noexcept { return *tuningMode; }
    QXVDropdown& getPlaybackModeDropdown() noexcept { return *playbackMode; }
    QXVButton& getReverseButton() noexcept { return *reverse; }
    QXVValueReadoutSlider& getRandomStartReadout() noexcept { return *randomStart; }
    QXVValueReadoutSlider& getGainReadout() noexcept { return *gain; }

    // The root-note converters: a pitch class name with glyphs, and back.
    static juce::String rootNoteText(float value);
    static float rootNoteValue(const juce::String& text);

private:
    void reverseClicked();

    QXVSamplerPanel* const panel;
    bool inactive = false;
    std::unique_ptr<QXVValueReadoutSlider> octave;
    std::unique_ptr<QXVDropdown> tuningMode;
    std::unique_ptr<QXVValueReadoutSlider> semitone, fixedNote, ratio, scaleOffset, rootNote;
    std::unique_ptr<QXVDropdown> playbackMode;
    std::unique_ptr<QXVSamplerWaveform> waveform;
    std::unique_ptr<QXVButton> reverse;
    std::unique_ptr<QXVValueReadoutSlider> randomStart, gain;

    JUCE_DECLARE_NON_COPYABLE(QXVSamplerWaveformControls)
};
