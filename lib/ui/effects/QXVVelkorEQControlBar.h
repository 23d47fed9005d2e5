#pragma once

#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVButton;
class QXVDropdown;
class QXVValueReadoutSlider;
class QXVVelkorEQComponent;
class QXVVelkorEQ_UIPath;
class QXVVelkorEQ_UIPointBase;

// The strip under the EQ editor: the filter selector, type, frequency, Q,
// gain and routing of the shown point, and undo, redo and delete. Editing a
// readout moves the point; moving a point refreshes the readouts. Message thread.
class QXVVelkorEQ_UIControlBar : public QXVComponent, private juce::Slider::Listener
{
public:
    QXVVelkorEQ_UIControlBar(QXVProcessorInterface* processorInterface, QXVVelkorEQComponent& editor);
    ~QXVVelkorEQ_UIControlBar() override;

    void showSelection(QXVVelkorEQ_UIPath* path, QXVVelkorEQ_UIPointBase* point);
    void refreshFilterList();
    void applyControls();

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    void undo();
    void redo();
    void deleteSelection();

    int shownFilterCount = -1;
    int gap = 10;
    std::unique_ptr<QXVDropdown> filterSelector, typeMenu, routingMenu;
    std::unique_ptr<QXVValueReadoutSlider> freqReadout, qReadout, gainReadout;
    std::unique_ptr<QXVButton> deleteButton, undoButton, redoButton;
    QXVVelkorEQ_UIPath* shownPath = nullptr;
    QXVVelkorEQ_UIPointBase* shownPoint = nullptr;
    QXVVelkorEQComponent* editor = nullptr;
    juce::Path outline;

    // The x positions of the separators (right edges of the sections).
    juce::Array<int> getSeparatorXs() const;

private:
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void typeChanged();
    void selectorChanged();
    bool showing = false; // while showSelection sets the controls

    JUCE_DECLARE_NON_COPYABLE(QXVVelkorEQ_UIControlBar)
};
