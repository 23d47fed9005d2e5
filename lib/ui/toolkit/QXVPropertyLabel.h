#pragma once

#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

// A label that shows one property of a state tree as text in a text case
// (applyTextCase; 0 leaves it as it is) and stores what the user types into
// it, in that case, as a string. Message thread.
class QXVPropertyLabel : public QXVLabel, public QXVValueTreeControlBase
{
public:
    explicit QXVPropertyLabel(QXVProcessorInterface* processorInterface);
    ~QXVPropertyLabel() override;

    // Switches to case 4 (title case with the special words) and shows the
    // property again; a label in case 4 already changes nothing.
    void setTextCase();

    int textCase = 0;

    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

protected:
    void textWasChanged() override;
    void editorShown(juce::TextEditor* editor) override;
    void onPropertyValueChanged(const juce::Identifier& property) override;

private:
    // The property as text; empty for a property the tree lacks.
    juce::String propertyText() const;
};
