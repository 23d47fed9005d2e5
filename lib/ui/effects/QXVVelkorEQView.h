#pragma once

#include "ui/effects/QXVEffectPanelBase.h"

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVTwoOptionRadioButton;

// The morphing EQ's view: morph, shift, pinch, spread, scale, the routing
// switch, filter solo, adaptive Q and the gain scale option. The EQ editor
// comes with connectToNode; until then a gain scale choice goes nowhere.
class QXVVelkorEQView : public QXVEffectPanelBase
{
public:
    // The gain scale choice over the EQ editor: 6, 18 or 36 dB, handed on as
    // the item's index (0 to 2).
    class QXVYScaleOption : public QXVComponent, public juce::SettableTooltipClient
    {
    public:
        explicit QXVYScaleOption(QXVVelkorEQView& view);
        ~QXVYScaleOption() override;

        void resized() override;
        QXVDropdown& getDropdown() noexcept { return *dropdown; }

        QXVVelkorEQView* view;
        bool active = true;

    private:
        std::unique_ptr<QXVDropdown> dropdown;
    };

    QXVVelkorEQView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVVelkorEQView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Set by connectToNode once the editor exists: receives the gain range
    // index (0 to 2) with the notification flag.
    std::function<void(int index, bool notify)> setGainRange;

    std::unique_ptr<juce::Component> editorContainer; // made by connectToNode
    std::unique_ptr<QXVKnobContainer> morphKnob, shiftKnob, pinchKnob, spreadKnob, scaleKnob;
    std::unique_ptr<QXVTwoOptionRadioButton> routingSwitch;
    std::unique_ptr<QXVButton> filterSoloButton, adaptiveQButton;
    std::unique_ptr<QXVYScaleOption> gainScaleOption;

    JUCE_DECLARE_NON_COPYABLE(QXVVelkorEQView)
};
