#pragma once

#include "ui/sources/QXVSampleDropTarget.h"
#include "ui/toolkit/QXVAudioThumbnail.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVStartEndMarkerGroup.h"
#include "ui/toolkit/QXVSvg.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <memory>

class QXVButton;
class QXVInMemorySample;
class QXVTessalyNode;

// What the waveform views of the sampler and the granular engine share: the
// sample they show through a cached thumbnail, the start, end and loop
// markers, the drop icon of an empty view, the folder button that shows
// while the mouse is over the view and opens the browse menu, the click on
// an empty view that opens the panel's picker, and the import of one
// browsed or dropped file into the engine (its power switched on).
// A derived view adds its own children, then calls addBrowseButton() so the
// button lies above them. Message thread.
class QXVSampleDisplay : public QXVComponent, public QXVSampleDropTarget
{
public:
    static constexpr juce::uint32 dropIconColour = 0xff8d7aff;
    static constexpr juce::uint32 dropIconOverColour = 0xffa68bfa;

    // The engine the view installs into and its marker parameters (local to
    // the synth node).
    struct Engine
    {
        bool granular = false;
        const char* activeProperty = "";
        int startLocal = 0, endLocal = 0, loopStartLocal = 0;
        juce::Identifier syncProperty;
    };

    QXVSampleDisplay(QXVProcessorInterface* processorInterface, const Engine& engine);
    ~QXVSampleDisplay() override;

    // The component's processor (the drop target holds the same one).
    QXVProcessorInterface* getProcessorInterface() const
    {
        return static_cast<const QXVComponent*>(this)->getProcessorInterface();
    }

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;

    // Whether the view shows a sample with data.
    bool hasSample() const;
    // The sample the view shows (null when none).
    const std::shared_ptr<QXVInMemorySample>& getShownSample() const noexcept { return shownSample; }
    // Hands the shown sample to a pool thread to be let go of.
    void letGoOfShownSample();

    // Opens the browse menu ("Import Sample", "Import Pack").
    void showBrowseMenu();
    // The import of chosen files (also the drop's): one file is installed.
    void importChosenAudioFiles(const juce::Array<juce::File>& files);

    // Dims the view while the engine is off: disabled, children hidden, the
    // thumbnail shown only with a sample and the button only under the mouse.
    void applyInactive(bool isInactive);
    // Shows the sample reversed or not (the thumbnail redraws on a change).
    void setReversed(bool reversed);

    QXVStartEndMarkerGroup& getMarkerGroup() noexcept { return *markerGroup; }
    QXVCachedAudioThumbnail& getThumbnail() noexcept { return *thumbnail; }
    QXVButton& getBrowseButton() noexcept { return *browseButton; }
    QXVSvg& getDropIcon() noexcept { return dropIcon; }
    QXVTessalyNode* getSynthNode() const noexcept { return synthNode; }
    int getPaintCount() const noexcept { return paintCount; }
    int getFrameRepaints() const noexcept { return frameRepaints; }

    bool inactive = false;

protected:
    // Adds the folder button above every child so far and follows the mouse
    // over all of them.
    void addBrowseButton();
    // Shows `sample` (or nothing, without data) in the thumbnail; the sample
    // shown until now goes to a pool thread, since freeing a large one that
    // has no other owner left would hold the message thread.
    void showSample(std::shared_ptr<QXVInMemorySample> sample);
    // The button, thumbnail and markers in the view's bounds.
    void layOutSampleChildren();

    QXVTessalyNode* synthNode = nullptr;
    std::unique_ptr<QXVCachedAudioThumbnail> thumbnail;
    std::unique_ptr<QXVStartEndMarkerGroup> markerGroup;
    std::unique_ptr<QXVButton> browseButton;
    std::shared_ptr<QXVInMemorySample> shownSample;
    QXVSvg dropIcon;
    int paintCount = 0;
    int frameRepaints = 0;

private:
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE(QXVSampleDisplay)
};

// The pieces of the strips around both waveform views.
namespace QXVSampleStrip
{
inline constexpr juce::uint32 captionColour = 0xffa6aec0;
// A 10 pt readout with a caption (grey unless told otherwise).
std::unique_ptr<QXVValueReadoutSlider> makeReadout(QXVProcessorInterface* processorInterface,
                                                   const juce::String& caption,
                                                   juce::uint32 colour = captionColour);
// A text toggle with a grey label whose text says "On" or "Off".
std::unique_ptr<QXVButton> makeTextToggle(QXVProcessorInterface* processorInterface,
                                          const juce::String& label);
// Sets a text toggle's "On" or "Off" from its state (a repaint only on a change).
void showToggleText(QXVButton& toggle);
// Shows only the readout of the tuning mode (0 .. 3; none for another):
// semitone, fixed note, ratio and scale note, in that order.
void showTuningReadout(int mode, std::initializer_list<juce::Component*> readouts);
// The strip's children at the dimmed alpha while the engine is off.
void dimChildren(juce::Component& strip, bool inactive);
inline constexpr float inactiveChildAlpha = 77.0f / 255.0f;

// Text converters of type Converter over the readout's range.
template <typename Converter> void useConverters(QXVValueReadoutSlider& readout)
{
    const auto& slider = readout.getSlider();
    const Converter converter(
        juce::NormalisableRange<double>(slider.getMinimum(), slider.getMaximum(), slider.getInterval()));
    readout.setTextConverters([converter](float value, bool unit) { return converter(value, unit); },
                              [converter](const juce::String& text) { return converter(text); });
}
} // namespace QXVSampleStrip
