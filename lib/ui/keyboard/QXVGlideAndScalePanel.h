#pragma once

#include "parameters/QXVTextToValue.h"
#include "ui/keyboard/QXVScaleControlsComponentBase.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"

#include <memory>

class QXVKnobContainer;
class QXVValueReadoutSlider;

// The column beside the keyboard: scale controls that store the scale in the
// MIDI manipulator node, the global pitch knob, the glide slider, the voice
// count and the legato switch. Compact (the play view) it shows the scale
// controls alone, stacked; the four lower controls are visible exactly while
// the panel is not compact. Message thread.
class QXVGlideAndScalePanel : public QXVComponent
{
public:
    static constexpr int manipulatorModule = 51;
    static constexpr int synthModule = 52;
    static constexpr int globalPitchParameter = 295;
    static constexpr int glideTimeParameter = 296;

    class ScaleControls : public QXVScaleControlsComponentBase
    {
    public:
        ScaleControls(QXVProcessorInterface* processorInterface, QXVGlideAndScalePanel& owner);

        void resized() override;
        void applyScaleType(int type) override;
        void applyRootNote() override;
        void setScaleLocked(bool locked) override;
        bool isLimitedToSevenNoteScales() const override { return true; }
        juce::String getDisplayName(const juce::String& name) const override;

        bool compact = true;

    protected:
        void onPropertyValueChanged(const juce::Identifier& property) override;

    private:
        QXVGlideAndScalePanel& owner;
    };

    explicit QXVGlideAndScalePanel(QXVProcessorInterface* processorInterface);
    ~QXVGlideAndScalePanel() override;

    void setCompactMode(bool compact);
    bool isCompactMode() const noexcept { return compactMode; }

    // Publishes the shown root and type to the MIDI manipulator node, whose
    // audio side takes them at its next block only when they changed.
    void _applyScaleToNode();
    // The stored "ScaleType" into the scale controls.
    void _readScaleTypeFromNode();

    ScaleControls& getScaleControls() noexcept { return *scaleControls; }
    QXVKnobContainer& getGlobalPitchKnob() noexcept { return *globalPitchKnob; }
    QXVKnobContainer& getGlideSlider() noexcept { return *glideSlider; }
    QXVValueReadoutSlider& getVoicesReadout() noexcept { return *voicesReadout; }
    QXVButton& getLegatoButton() noexcept { return *legatoButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

private:
    void updateVoicesCaption();

    std::unique_ptr<ScaleControls> scaleControls;
    std::unique_ptr<QXVKnobContainer> globalPitchKnob;
    std::unique_ptr<QXVKnobContainer> glideSlider;
    std::unique_ptr<QXVValueReadoutSlider> voicesReadout;
    std::unique_ptr<QXVButton> legatoButton;
    bool compactMode = true;
    QXVDrawnSizeImage backplate; // the normal look's plate, resampled once per scale

    JUCE_DECLARE_NON_COPYABLE(QXVGlideAndScalePanel)
};
