/*
 * Shows one parameter as text (its name, value, modulated value or randomisation amount) and takes
 * a typed value back. updateText settles the mode and textForMode composes the text; the
 * parameter's broadcasts run the same path again in the mode last used. Typed text goes the other
 * way: the parameter parses it, it is written as one host gesture, and the label is composed anew.
 */
#include "QXVParameterLabel.h"

#include "managers/modulation/QXVModulationManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVLooks.h"

QXVParameterLabel::QXVParameterLabel(QXVProcessorInterface* processorInterface)
    : QXVLabel(processorInterface), QXVParameterControlBase(processorInterface)
{
    // A single click opens the editor, a double click does not, and losing focus does not discard
    // what was typed.
    setEditable(true, false, false);
    setJustificationType(juce::Justification::centred);
    setWantsKeyboardFocus(false);
}

QXVParameterLabel::~QXVParameterLabel() = default;

float QXVParameterLabel::modulationAmountFor(int modulator) const
{
    const auto* p = getBoundParameter();
    auto* processor = getParameterProcessor();
    if (p == nullptr || processor == nullptr)
        return 0.0f;
    auto* modulation = processor->getModulationManager();
    if (modulation == nullptr)
        return 0.0f;
    auto* graph = processor->getAudioGraphManager();
    // The depth inputs follow the direct modulation inputs, in the same source order. With a first
    // channel of 10 and N sources, source 2 has its depth input at 10 + N + 2; once that is
    // connected, the depth range replaces the plain amount.
    const bool depthModulated =
        p->isModulatable() && graph != nullptr &&
        graph->isInputConnected(p->getModuleNumber(),
                                p->getModInputChannel() + QXVParameter::numModulationSources + modulator);
    return depthModulated ? modulation->getDepthModRange(getParameterIndex(), modulator)
                          : modulation->getModAmount(getParameterIndex(), modulator);
}

bool QXVParameterLabel::isLocked() const
{
    auto* processor = getParameterProcessor();
    auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
    return session != nullptr && isParameterLocked(*session, getOwnParameterId());
}

juce::String QXVParameterLabel::textForMode(int mode, int modulator, float factor, bool& changeText) const
{
    const auto* p = getBoundParameter();
    switch (mode)
    {
    case QXVLabelMode::Value:
        if (p != nullptr)
            return p->getText(p->getValue(), 1);
        break;
    case QXVLabelMode::ModulationAmount:
    case QXVLabelMode::ScaledModulationAmount:
        if (modulator >= 0 && p != nullptr)
        {
            const float scale = mode == QXVLabelMode::ScaledModulationAmount ? factor : 1.0f;
            const float amount = modulationAmountFor(modulator) * scale;
            // The sum can leave the normalised range, so it is clamped: value 0.8 with amount 0.5
            // and factor 0.5 gives 1.05, shown as the text for 1.0.
            return p->getText(juce::jlimit(0.0f, 1.0f, p->getValue() + amount), 1);
        }
        break;
    case QXVLabelMode::RandomisationAmount:
        if (randomisationSource == nullptr)
        {
            // Tells updateText to leave the present text alone, which an empty string by itself
            // would not.
            changeText = false;
            return {};
        }
        return juce::String(juce::roundToIntAccurate(randomisationSource->getAmount() * 100.0f)) + "% Random";
    default:
        break;
    }
    // Also reached by the value and modulation modes when they lack a parameter or a modulator.
    if (customText.isNotEmpty())
        return customText;
    return p != nullptr ? p->getShortName() : juce::String();
}

void QXVParameterLabel::updateText(int mode, int modulator, float factor)
{
    if (useFixedMode)
        mode = fixedMode;
    // Stored before the early return below, so later broadcasts use this mode even if no text was
    // set now.
    displayMode = mode;
    bool changeText = true;
    auto text = textForMode(mode, modulator, factor, changeText);
    if (!changeText)
        return;
    // Modes 2 to 4 show no lock; in the others a locked "Cutoff" reads "[Cutoff]".
    const bool bracketed = mode < 2 || mode > 4;
    if (bracketed && isLocked())
        text = "[" + text + "]";
    setText(text.trim(), juce::dontSendNotification);
}

void QXVParameterLabel::onParameterValueChanged(float, float)
{
    // The values passed in are not needed, since textForMode reads the parameter itself.
    updateText(displayMode);
}

void QXVParameterLabel::onParameterMappingChanged()
{
    updateText(displayMode);
}

void QXVParameterLabel::onLockStateChanged()
{
    updateText(displayMode);
}

void QXVParameterLabel::textEditorReturnKeyPressed(juce::TextEditor&)
{
    textWasChanged();
}

void QXVParameterLabel::textWasChanged()
{
    auto* editor = getCurrentTextEditor();
    // JUCE also calls this from setText, after closing the editor; returning here keeps
    // updateText's own setText from recursing.
    if (editor == nullptr)
        return;
    // Copied now, because the write below can close the editor and leave the pointer dangling.
    const auto typed = editor->getText();
    // The in-place editor covers the label, so the pointer is over one of the
    // two; asked now, before the write closes the editor.
    const bool pointerOver = isMouseOver(true);
    if (auto* p = getBoundParameter())
    {
        const float value = p->getValueForText(typed);
        // The gesture lets the host record the typed value as one complete edit.
        p->beginChangeGesture();
        p->setValueNotifyingHost(value);
        p->endChangeGesture();
    }
    updateText(pointerOver ? QXVLabelMode::Value : QXVLabelMode::Name);
}

void QXVParameterLabel::editorShown(juce::TextEditor* editor)
{
    if (editor != nullptr)
    {
        editor->setJustification(juce::Justification::centred);
        editor->applyFontToAllText(getFont());
        // Passing false sends no change message, so tidying the text does not count as typing.
        editor->setText(normaliseAccidentals(editor->getText()), false);
    }
    QXVLabel::editorShown(editor);
}
