#pragma once

#include "ui/toolkit/QXVBypassOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVCPUMeter;
class QXVDropdown;
class QXVCachedAudioThumbnail;
class QXVInMemorySample;
class QXVAnimatedSpriteSheet;
class QXVLoadingAnimation;
class QXVLoadingButton;
class QXVProcessorInterface;
class QXVThreeStateButton;
class QXVTwoOptionRadioButton;
class QXVValueReadoutSlider;

namespace tessaly::gallery
{
// A blend line along a gentle curve, drawn from violet to yellow at its own
// blend, or below 0 at the value of the parameter it follows.
struct CurveBlendLine : QXVBlendLines
{
    using QXVBlendLines::QXVBlendLines;
    float blend = 0.0f;
    void paint(juce::Graphics& g) override;
};

// The dropdown in its six styles (rows) with a selection, unbound and bound
// to a locked property, and the popup list of a dropdown with sub-menus as
// its items stand, drawn with the editor's look-and-feel.
class DropdownSheet : public juce::Component
{
public:
    explicit DropdownSheet(QXVProcessorInterface* processor);
    ~DropdownSheet() override;
    void paint(juce::Graphics& g) override;

    int getNumDropdowns() const noexcept { return static_cast<int>(dropdowns.size()); }

private:
    QXVProcessorInterface* processor = nullptr;
    std::vector<std::unique_ptr<QXVDropdown>> dropdowns;
};

// The two-option switch in its four looks, off and on, and the three-state
// button in its three states as a circle and as an icon, and value readouts
// (plain, captioned, value first, on a background, locked).
class SwitchSheet : public juce::Component
{
public:
    explicit SwitchSheet(QXVProcessorInterface* processor);
    ~SwitchSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVTwoOptionRadioButton>> switches;
    std::vector<std::unique_ptr<QXVThreeStateButton>> buttons;
    std::vector<std::unique_ptr<QXVValueReadoutSlider>> readouts;
    QXVProcessorInterface* processor = nullptr;
};
// The small displays: the CPU meter at loads 0.3, 0.875 and 1.0 with its
// menu, the bypass overlay over a panel, blend lines at 0, 0.5 and 1, the
// spinner at four phases, the sweeping light, a loading button while loading
// and a frame of a sprite strip the sheet makes, and a thumbnail in outline
// and bar style with a highlight.
class DisplaySheet : public juce::Component
{
public:
    explicit DisplaySheet(QXVProcessorInterface* processor);
    ~DisplaySheet() override;
    void paint(juce::Graphics& g) override;

private:
    struct Meter;
    std::vector<std::unique_ptr<Meter>> meters;
    std::unique_ptr<juce::Component> panel;
    std::unique_ptr<QXVBypassOverlay> overlay;
    std::vector<std::unique_ptr<QXVBlendLines>> lines;
    std::vector<juce::String> menuTexts;
    std::vector<std::unique_ptr<QXVLoadingAnimation>> animations;
    std::unique_ptr<QXVLoadingButton> loadingButton;
    juce::MemoryBlock strip;
    std::unique_ptr<QXVAnimatedSpriteSheet> sprite;
    std::shared_ptr<QXVInMemorySample> sample;
    std::vector<std::unique_ptr<QXVCachedAudioThumbnail>> thumbnails;
};
} // namespace tessaly::gallery
