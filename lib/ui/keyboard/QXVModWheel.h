#pragma once

#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVParameterControlBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVValueReadoutSlider;

// A vertical performance wheel whose thumb follows one host parameter of the
// keyboard-state node (plain range 0..1, 1 at the top). Every press and drag
// event is one complete host gesture; a wheel that springs back sends its
// parameter's default as one more gesture on release. Buffered. Message thread.
class QXVModWheel : public QXVComponent, public QXVParameterControlBase
{
public:
    explicit QXVModWheel(QXVProcessorInterface* processorInterface);
    ~QXVModWheel() override;

    // The value shown, 0 (bottom) to 1 (top).
    float displayedValue = 0.5f;
    bool springsBack = false;
    // Flat drawing instead of the background image; the panel sets it from the view shown.
    bool flatStyle = true;

    // The thumb's top edge for the present value and size.
    float getThumbTop() const noexcept;
    const juce::Path& getTrack() const noexcept { return track; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

protected:
    void onParameterValueChanged(float normalisedValue, float plainValue) override;

private:
    // Shows the value and sends it to the host as one gesture.
    void sendValue(float value);

    juce::Path track;
    QXVDrawnSizeImage background; // the image style's body

    JUCE_DECLARE_NON_COPYABLE(QXVModWheel)
};

// The bottom panel's left end: the pitch-bend wheel (parameter 175, springs
// back), the mod wheel (176) and the pitch-bend range readout (1 to 48
// semitones, "PitchBendRangeSemitone" of module 46), over a backplate, or flat
// with a separator in the play view.
class QXVModWheelPanel : public QXVComponent
{
public:
    static constexpr int pitchBendParameter = 175;
    static constexpr int modWheelParameter = 176;
    static constexpr int pitchBendModule = 46;
    static constexpr int playView = QXVMainPage::Play;

    explicit QXVModWheelPanel(QXVProcessorInterface* processorInterface);
    ~QXVModWheelPanel() override;

    QXVModWheel& getPitchBendWheel() noexcept { return *pitchBendWheel; }
    QXVModWheel& getModWheel() noexcept { return *modWheel; }
    QXVValueReadoutSlider& getPitchBendRangeReadout() noexcept { return *pitchBendRangeReadout; }
    // Where the caption "Mod" is centred.
    juce::Rectangle<int> getCaptionArea() const noexcept;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    int half() const noexcept;

    std::unique_ptr<QXVModWheel> pitchBendWheel;
    std::unique_ptr<QXVModWheel> modWheel;
    std::unique_ptr<QXVValueReadoutSlider> pitchBendRangeReadout;
    QXVDrawnSizeImage backplate;

    JUCE_DECLARE_NON_COPYABLE(QXVModWheelPanel)
};
