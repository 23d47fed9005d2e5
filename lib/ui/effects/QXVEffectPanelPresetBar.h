#pragma once

#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

class QXVButton;
class QXVEffectPanelBase;
class QXVTopBarRandomPresetButton;
class QXVTopBarSaveButton;

// The sub-preset strip across the top of an effect view: save, name, random,
// previous and next, in that order. The save and random buttons are the top
// bar's in sub-preset mode for the view's module and effect; the name button
// shows the sub-preset name that the module holds and opens the effect's
// sub-preset menu; previous and next load the adjacent sub-preset.
//
// Laid out around the bar's middle: random, previous, name and next in a
// row, save after them, with a thin separator on each side of the random and
// save buttons. The name is renewed on sub-preset loads, preset loads and
// sub-preset saves only. Menus and the save chooser are asynchronous and
// guarded, so the bar may go while one is open. Message thread.
class QXVEffectPanelPresetBar : public QXVComponent
{
public:
    // The view must have its node number set. The options are kept, not used.
    QXVEffectPanelPresetBar(QXVProcessorInterface* processorInterface, QXVEffectPanelBase* view,
                            QXVFXGlobalOptionsConfig options = {});
    ~QXVEffectPanelPresetBar() override;

    QXVTopBarSaveButton& getSaveButton() noexcept { return *saveButton; }
    QXVButton& getNameButton() noexcept { return *nameButton; }
    QXVTopBarRandomPresetButton& getRandomButton() noexcept { return *randomButton; }
    QXVButton& getPreviousButton() noexcept { return *previousButton; }
    QXVButton& getNextButton() noexcept { return *nextButton; }

    // The title-cased "SubPresetName" of the view's node, empty when none.
    juce::String getSubPresetName() const;
    // Sets the name button's text (and repaints it) when it differs.
    void refreshName();
    // Loads the sub-preset `step` places from the shown name (wrapping).
    void _stepSubPreset(int step);
    // Opens the kind's sub-preset menu at the name button.
    void showSubPresetMenu();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    static constexpr juce::uint32 separatorColour = 0xff4e5765;
    const QXVFXGlobalOptionsConfig optionsConfig;

private:
    QXVEffectPanelBase* view;
    std::unique_ptr<QXVTopBarSaveButton> saveButton;
    std::unique_ptr<QXVButton> nameButton;
    std::unique_ptr<QXVTopBarRandomPresetButton> randomButton;
    std::unique_ptr<QXVButton> previousButton;
    std::unique_ptr<QXVButton> nextButton;

    JUCE_DECLARE_NON_COPYABLE(QXVEffectPanelPresetBar)
};
