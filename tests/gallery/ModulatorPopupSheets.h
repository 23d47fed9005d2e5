#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;

namespace tessaly::gallery
{
// The product's modulator popup (994 x 142) on one source: slot 1's envelope,
// LFO, drawn curve or follower, or the key-modulation sources.
class ModulatorPopupSheet : public juce::Component
{
public:
    enum class Content
    {
        envelope,
        lfo,
        curve,
        follower,
        keyMods
    };

    ModulatorPopupSheet(QXVProcessorInterface* processorInterface, Content content);
    ~ModulatorPopupSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<juce::Component> popup;
};

// The key-modulation popup in MPE or standard mode while two notes sound
// (velocities 32 and 100), so the strike curve shows two voices; with a
// bent key-track curve and a falling, bent pressure curve.
class KeyModPopupSheet : public juce::Component
{
public:
    KeyModPopupSheet(QXVProcessorInterface* processorInterface, bool mpe);
    ~KeyModPopupSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<juce::Component> popup;
};

// One key-modulation view on a dark plate: a falling curve with a bend.
class FallingKeyModCurveSheet : public juce::Component
{
public:
    explicit FallingKeyModCurveSheet(QXVProcessorInterface* processorInterface);
    ~FallingKeyModCurveSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<juce::Component> view;
};
} // namespace tessaly::gallery
