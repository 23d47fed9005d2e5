#pragma once

#include "ui/effects/QXVEffectPanelBase.h"

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVTwoOptionRadioButton;
class QXVVelkorEQContainer;
class QXVVelkorEQComponent;

// The morphing EQ's view: the curve editor with its control bar, morph,
// shift, pinch, spread, scale, the routing switch, filter solo, adaptive Q
// and the gain scale option. connectToNode builds a new editor (and with it
// a new undo history) from the node's published curves; preset loads reload
// it in place. Message thread.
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
        void paint(juce::Graphics& g) override;
        // The dropdown's choice: its item index (0 to 2) to the editor, as a user change.
        void onScaleChosen();
        QXVDropdown& getDropdown() noexcept { return *dropdown; }

        QXVVelkorEQView* view;
        bool active = true;

    private:
        std::unique_ptr<QXVDropdown> dropdown;
        juce::Path outline;
    };

    QXVVelkorEQView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVVelkorEQView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;
    // The base's rule, then undo and redo from the editor's history and the
    // knobs from its filters.
    void updateBypassState() override;

    // Set by connectToNode once the editor exists: receives the gain range
    // index (0 to 2) with the user-change flag.
    std::function<void(int index, bool userChange)> setGainRange;

    // The editor of the present container (none before connectToNode).
    QXVVelkorEQComponent* getEditor() const noexcept;

    std::unique_ptr<QXVVelkorEQContainer> editorContainer; // made by connectToNode
    std::unique_ptr<QXVKnobContainer> morphKnob, shiftKnob, pinchKnob, spreadKnob, scaleKnob;
    std::unique_ptr<QXVTwoOptionRadioButton> routingModeSwitch;
    std::unique_ptr<QXVButton> filterSoloButton, adaptiveQButton;
    std::unique_ptr<QXVYScaleOption> gainScaleOption;

    JUCE_DECLARE_NON_COPYABLE(QXVVelkorEQView)
};
