#pragma once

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
// For now a plain row: the buttons side by side, no drawing of its own; it
// refreshes the name on preset and sub-preset loads and saves. Message thread.
class QXVEffectPanelPresetBar : public QXVComponent
{
public:
    // The view must have its module number set.
    QXVEffectPanelPresetBar(QXVProcessorInterface* processorInterface, QXVEffectPanelBase* view);
    ~QXVEffectPanelPresetBar() override;

    QXVTopBarSaveButton& getSaveButton() noexcept { return *saveButton; }
    QXVButton& getNameButton() noexcept { return *nameButton; }
    QXVTopBarRandomPresetButton& getRandomButton() noexcept { return *randomButton; }
    QXVButton& getPreviousButton() noexcept { return *previousButton; }
    QXVButton& getNextButton() noexcept { return *nextButton; }

    // The name of the sub-preset that the view's module holds ("SubPresetName"), empty when none.
    juce::String lookUpSubPresetName() const;
    // Sets the name button's text when it differs.
    void refreshName();

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

private:
    void loadAdjacent(int step);

    QXVEffectPanelBase* view;
    std::unique_ptr<QXVTopBarSaveButton> saveButton;
    std::unique_ptr<QXVButton> nameButton;
    std::unique_ptr<QXVTopBarRandomPresetButton> randomButton;
    std::unique_ptr<QXVButton> previousButton;
    std::unique_ptr<QXVButton> nextButton;

    JUCE_DECLARE_NON_COPYABLE(QXVEffectPanelPresetBar)
};
