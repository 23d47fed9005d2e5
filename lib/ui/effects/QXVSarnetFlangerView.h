#pragma once

#include "constants/QXVViewColours.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/keyboard/QXVScaleControlsComponentBase.h"

#include <memory>

class QXVButton;
class QXVCoreEffectLfoPanel;
class QXVDropdown;
class QXVKnobContainer;
class QXVSarnetFlangerDisplay;
class QXVSarnetFlangerKeyboard;
class QXVSarnetFlangerNode;
class QXVValueReadoutSlider;

// The flanger effect's view: the voice display over the keyboard strip, the
// LFO block, the voice count, voicing and style menus, Frequency or Pitch
// (one place, by the pitch mode), Tune, Span, Feedback, Stereo, Damping,
// Note Rate and the scale section (mode switch, root, scale type, lock and
// the link to the synthesizer's global scale).
//
// Free mode ("ScaleModeBypassed" true) shows Frequency and Tune and dims the
// scale section; scale mode shows Pitch and lights the scale's notes on the
// keyboard in the style's colour. Linked, the root and type controls follow
// the global scale (module 51's "ScaleRoot" and "ScaleType"); unlinked, the
// flanger's RootNote and its own "ScaleType". Message thread.
class QXVSarnetFlangerView : public QXVEffectPanelBase
{
public:
    // The scale section's root, type and lock, with the flanger's hooks.
    class ScaleControls : public QXVScaleControlsComponentBase
    {
    public:
        ScaleControls(QXVProcessorInterface* processorInterface, QXVSarnetFlangerView& owner);

        void applyScaleType(int type) override;
        void applyRootNote() override;
        void setScaleLocked(bool locked) override;
        // The flanger offers every scale, Chromatic included.
        bool isLimitedToSevenNoteScales() const override { return false; }
        void resized() override;

        // The binding of the type property (detached and attached by the view).
        QXVValueTreeControlBase& getTypeBinding() noexcept { return *this; }

    private:
        QXVSarnetFlangerView& view;
    };

    static constexpr juce::uint32 dimColour = QXVPalette::effectPanel::switchedOffCover;
    static constexpr juce::uint32 offTextColour = QXVPalette::flanger::captionOff;
    static constexpr juce::uint32 captionColour = QXVPalette::flanger::caption;
    static constexpr juce::uint32 dimmedCaptionColour = QXVPalette::flanger::captionDimmed;

    QXVSarnetFlangerView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVSarnetFlangerView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void updateBypassState() override;
    void handleMessage(const QXVMessage* message) override;
    void resized() override;
    void paintOverChildren(juce::Graphics& g) override;

    // The dimmed scale section (free mode): only its bottom corners rounded.
    static juce::Path dimOutline();
    bool isFreeMode() const;
    QXVSarnetFlangerNode* getNode() const noexcept { return node; }

    // Where the keyboard and scale controls read the global scale: the
    // module whose state holds it and the two property names there (the
    // factory sets them; -1 and empty until then).
    int scaleModuleNumber = -1;
    juce::Identifier scaleRootProperty, scaleTypeProperty;

    // Construction order.
    std::unique_ptr<QXVSarnetFlangerKeyboard> keyboard;
    std::unique_ptr<QXVSarnetFlangerDisplay> display;
    std::unique_ptr<QXVCoreEffectLfoPanel> lfoPanel;
    std::unique_ptr<QXVValueReadoutSlider> voicesReadout;
    std::unique_ptr<QXVDropdown> voicingDropdown;
    std::unique_ptr<QXVKnobContainer> frequencyKnob, pitchKnob;
    std::unique_ptr<QXVButton> tuneButton;
    std::unique_ptr<QXVKnobContainer> spanKnob, feedbackKnob;
    std::unique_ptr<QXVDropdown> styleDropdown;
    std::unique_ptr<QXVKnobContainer> stereoKnob, dampingKnob, noteRateKnob;
    std::unique_ptr<QXVButton> scaleModeButton;
    std::unique_ptr<ScaleControls> scaleControls;
    std::unique_ptr<QXVButton> scaleLinkButton;

private:
    void _attachScaleControls();
    void _updateKeyboard();
    void linkClicked();
    int readOwnInt(const juce::Identifier& property, int fallback) const;

    QXVSarnetFlangerNode* node = nullptr;
    int rootNoteIndex = -1;

    JUCE_DECLARE_NON_COPYABLE(QXVSarnetFlangerView)
};
