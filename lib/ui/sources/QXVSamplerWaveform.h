#pragma once

#include "dsp/QXVUnison.h"
#include "ui/sources/QXVSampleDropTarget.h"
#include "ui/toolkit/QXVAudioThumbnail.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVStartEndMarkerGroup.h"
#include "ui/toolkit/QXVSvg.h"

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
class QXVSamplerWaveform : public QXVComponent, public QXVSampleDropTarget
{
public:
    static constexpr juce::uint32 regionBottomColour = 0x408d7aff;
    static constexpr juce::uint32 regionTopColour = 0x003676d4;
    static constexpr juce::uint32 slopeColour = 0xff0dcbe0;
    static constexpr juce::uint32 gridColour = 0xff6f788a;
    static constexpr juce::uint32 randomWindowColour = 0x290dcbe0;
    static constexpr juce::uint32 playHeadColour = 0xfff2f2f5;
    static constexpr juce::uint32 dropIconColour = 0xff8d7aff;
    static constexpr juce::uint32 dropIconOverColour = 0xffa68bfa;

    explicit QXVSamplerWaveform(QXVProcessorInterface* processorInterface);
    ~QXVSamplerWaveform() override;

    // The component's processor (the drop target holds the same one).
    QXVProcessorInterface* getProcessorInterface() const
    {
        return static_cast<const QXVComponent*>(this)->getProcessorInterface();
    }

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics&) override {}
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;
    void handleMessage(const QXVMessage* message) override;

    // Takes the sampler's present sample into the thumbnail and the markers.
    void takeSample();
    // Hands the shown sample to a pool thread to be let go of.
    void letGoOfShownSample();
    // Whether the sampler holds a sample with data.
    bool hasSample() const;
    // The sample the view shows (null when none).
    const std::shared_ptr<QXVInMemorySample>& getShownSample() const noexcept { return shownSample; }

    // Opens the browse menu ("Import Sample", "Import Pack").
    void showBrowseMenu();
    // The import of chosen files (also the drop's): one file is installed.
    void importChosenAudioFiles(const juce::Array<juce::File>& files);

    QXVStartEndMarkerGroup& getMarkerGroup() noexcept { return *markerGroup; }
    QXVCachedAudioThumbnail& getThumbnail() noexcept { return *thumbnail; }
    QXVButton& getBrowseButton() noexcept { return *browseButton; }
    QXVSvg& getDropIcon() noexcept { return dropIcon; }
    juce::Rectangle<float> getDrawnRegion() const noexcept { return drawnRegion; }
    int getPaintCount() const noexcept { return paintCount; }
    int getFrameRepaints() const noexcept { return frameRepaints; }
    QXVTessalyNode* getSynthNode() const noexcept { return synthNode; }

    bool inactive = false;
    bool randomStartPreview = false;
    bool unisonPreview = false;

private:
    class PropertyFollower;
    void onPropertyChanged(const juce::Identifier& property);
    void updateBrowseButtonVisibility();
    bool isMouseOverViewOrChildren() const;
    void drawPlayHeads(juce::Graphics& g, int w, int h);

    QXVTessalyNode* synthNode = nullptr;
    std::unique_ptr<QXVCachedAudioThumbnail> thumbnail;
    std::unique_ptr<QXVStartEndMarkerGroup> markerGroup;
    std::unique_ptr<QXVButton> browseButton;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<PropertyFollower> bpmFollower, playbackFollower, warpFollower, syncFollower;
    std::shared_ptr<QXVInMemorySample> shownSample;
    QXVSvg dropIcon;
    QXVUnison unisonPainter;
    juce::Rectangle<float> drawnRegion;
    int paintCount = 0;
    int frameRepaints = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVSamplerWaveform)
};

// The strip around the sampler's waveform: root note, octave, the tuning
// readout of the tuning mode, the tuning mode, playback mode, reverse, random
// start and gain. 328 x 141 in the panel. Message thread.
class QXVSamplerWaveformControls : public QXVComponent
{
public:
    static constexpr float inactiveChildAlpha = 77.0f / 255.0f;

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
