/*
 * Keeps a label and one state-tree property in step. A change of the property arrives in
 * onPropertyValueChanged and is shown in the current text case; typed text goes through
 * textWasChanged, which shows it in that case and then stores it. Label updates send no
 * notification, so showing a value does not count as an edit.
 */
#include "QXVPropertyLabel.h"

#include "constants/QXVFonts.h"
#include "core/QXVTextCase.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

QXVPropertyLabel::QXVPropertyLabel(QXVProcessorInterface* processorInterface)
    : QXVLabel(processorInterface), QXVValueTreeControlBase(processorInterface)
{
    setEditable(true, false, false);
    setJustificationType(juce::Justification::centred);
    setWantsKeyboardFocus(false);
}

QXVPropertyLabel::~QXVPropertyLabel()
{
    detachFromProperty();
}

juce::String QXVPropertyLabel::propertyText() const
{
    return getPropertyValueOr({}).toString();
}

void QXVPropertyLabel::setTextCase()
{
    if (textCase == 4)
        return;
    textCase = 4;
    // An unbound label has no property to show again, so the text in an open editor, if there is
    // one, is converted instead.
    if (!getBoundProperty().isNull())
        setText(applyTextCase(propertyText(), textCase), juce::dontSendNotification);
    else
        textWasChanged();
}

void QXVPropertyLabel::onPropertyValueChanged(const juce::Identifier&)
{
    setText(applyTextCase(propertyText(), textCase), juce::dontSendNotification);
}

void QXVPropertyLabel::textEditorReturnKeyPressed(juce::TextEditor&)
{
    textWasChanged();
}

void QXVPropertyLabel::textWasChanged()
{
    // Without an open editor there is no typed text, so nothing is stored.
    auto* editor = getCurrentTextEditor();
    if (editor == nullptr)
        return;
    // The label takes the converted text first, because the property is then written from
    // getText().
    setText(applyTextCase(editor->getText(), textCase), juce::dontSendNotification);
    setPropertyValue(juce::var(getText()));
}

void QXVPropertyLabel::editorShown(juce::TextEditor* editor)
{
    if (editor != nullptr)
    {
        editor->setJustification(getJustificationType());
        editor->setFont(QXVFonts::inter10());
        editor->setText(normaliseAccidentals(editor->getText()), false);
    }
    QXVLabel::editorShown(editor);
}
