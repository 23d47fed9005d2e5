#include "QXVValueReadoutSlider.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "core/QXVMenus.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVEditorFrame.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVParameterContextMenu.h"

#include <cmath>

namespace
{
juce::Colour dimmed(juce::Colour c)
{
    const auto f = QXVLabel::hoverDimming;
    return juce::Colour(static_cast<juce::uint8>(c.getRed() * f), static_cast<juce::uint8>(c.getGreen() * f),
                        static_cast<juce::uint8>(c.getBlue() * f), c.getAlpha());
}

QXVModulationManager* modulationOf(QXVProcessorInterface* processor)
{
    return processor != nullptr ? processor->getModulationManager() : nullptr;
}

void postOpenModMatrix(QXVProcessorInterface* processor)
{
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::OPEN_MOD_MATRIX, {}, {}, {}, {});
}

bool isModulationSource(const juce::var& description)
{
    return description.isArray() && description.size() >= 2 &&
           description[0].toString() == "modulation source";
}
} // namespace

//==============================================================================
QXVModulationContainer::QXVModulationContainer(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setInterceptsMouseClicks(false, true);
}

QXVModulationContainer::~QXVModulationContainer() = default;

bool QXVModulationContainer::hitTest(int x, int y)
{
    if (juce::ModifierKeys::getCurrentModifiersRealtime().isCtrlDown())
        return true;
    if (auto* drag = juce::DragAndDropContainer::findParentDragContainerFor(this))
        if (drag->isDragAndDropActive())
            return true;
    return juce::Component::hitTest(x, y);
}

void QXVModulationContainer::openInModMatrix()
{
    auto* modulation = modulationOf(getProcessorInterface());
    if (parameter == nullptr || modulation == nullptr)
        return;
    juce::Rectangle<float> area;
    if (auto* editor = findParentComponentOfClass<QXVEditorFrame>())
    {
        const auto s = static_cast<float>(editor->getScaleFactor());
        const auto origin = editor->getLocalPoint(this, juce::Point<int>()).toFloat();
        area = {origin.x, origin.y, getWidth() * s, getHeight() * s};
    }
    modulation->getMatrixState().setSelectedParameter(parameter->getParameterIndex(), area, area);
    postOpenModMatrix(getProcessorInterface());
}

void QXVModulationContainer::mouseDown(const juce::MouseEvent&)
{
    openInModMatrix();
}

bool QXVModulationContainer::isInterestedInDragSource(const SourceDetails& details)
{
    auto* modulation = modulationOf(getProcessorInterface());
    return parameter != nullptr && modulation != nullptr && isModulationSource(details.description) &&
           modulation->canAddModulation(parameter->getParameterIndex(),
                                        static_cast<int>(details.description[1]));
}

void QXVModulationContainer::itemDropped(const SourceDetails& details)
{
    if (!isInterestedInDragSource(details))
        return;
    auto* modulation = modulationOf(getProcessorInterface());
    const int index = parameter->getParameterIndex();
    const int k = static_cast<int>(details.description[1]);
    modulation->addModulation(index, k, true);
    modulation->getQuickViewState().showModulatorQuickView(index, k);
    const auto mods = juce::ModifierKeys::currentModifiers;
    if (mods.isShiftDown() && mods.isAltDown() && !mods.isRightButtonDown())
        modulation->setModBiPolar(index, k, true);
    if (openModMatrixOnDrop)
        openInModMatrix();
}

//==============================================================================
QXVValueReadoutSlider::QXVLookAndFeel::QXVLookAndFeel(QXVValueReadoutSlider* o)
    : font(QXVFonts::inter10()), owner(o), valueToText([](float v, bool) { return juce::String(v); }),
      textToValue([](const juce::String& t) { return static_cast<float>(t.getDoubleValue()); })
{
}

QXVValueReadoutSlider::QXVLookAndFeel::~QXVLookAndFeel() = default;

juce::AttributedString QXVValueReadoutSlider::QXVLookAndFeel::makeText(float value) const
{
    auto text = valueToText ? valueToText(value, true) : juce::String();
    const bool locked = showLockBrackets && owner != nullptr && owner->isBindingLocked();
    const auto captionTint = captionColour == normalTextColour ? textColour : captionColour;
    juce::AttributedString result;
    if (caption.isEmpty())
    {
        result = makeTextWithAccidentals(locked ? "[" + text + "]" : text, font, textColour);
    }
    else
    {
        const auto shownCaption = locked ? "[" + caption + "]" : caption;
        const auto valueRun = makeTextWithAccidentals(text, font, textColour);
        const auto captionRun = makeTextWithAccidentals(shownCaption, font, captionTint);
        result.append(valueFirst ? valueRun : captionRun);
        result.append(separator);
        result.append(valueFirst ? captionRun : valueRun);
    }
    result.setJustification(justification);
    return result;
}

void QXVValueReadoutSlider::QXVLookAndFeel::drawRotarySlider(juce::Graphics& g, int, int, int, int, float,
                                                             float, float, juce::Slider& s)
{
    makeText(static_cast<float>(s.getValue()))
        .draw(g, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(s.getWidth()),
                                        static_cast<float>(s.getHeight())));
}

//==============================================================================
class QXVValueReadoutSlider::ReadoutLabel : public QXVLabel
{
public:
    ReadoutLabel(QXVProcessorInterface* processorInterface, QXVValueReadoutSlider& o)
        : QXVLabel(processorInterface), owner(o)
    {
    }
    juce::String getTooltip() override { return owner.getTooltip(); }
    void setTooltip(const juce::String& newTooltip) override { owner.setTooltip(newTooltip); }

private:
    QXVValueReadoutSlider& owner;
};

std::atomic<int> QXVValueReadoutSlider::numInstances{0};

QXVValueReadoutSlider::QXVValueReadoutSlider(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVParameterControlBase(processorInterface),
      QXVValueTreeControlBase(processorInterface), slider(*this), sliderLookAndFeel(this)
{
    ++numInstances;
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    slider.setLookAndFeel(&sliderLookAndFeel);
    slider.addListener(this);
    slider.setDoubleClickReturnValue(false, 0.0, juce::ModifierKeys::altModifier);
    slider.setVelocityModeParameters(1.0, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    addAndMakeVisible(slider);

    label = std::make_unique<ReadoutLabel>(processorInterface, *this);
    label->setJustificationType(juce::Justification::centred);
    if (label->getFont() != QXVFonts::inter10())
        label->setFont(QXVFonts::inter10());
    label->addListener(this);
    label->labelLookAndFeel.drawEditorBackground = false;
    addChildComponent(*label);

    modulationContainer = std::make_unique<QXVModulationContainer>(processorInterface);
    modulationContainer->openModMatrixOnDrop = true;

    addMouseListener(this, true);
    setWantsKeyboardFocus(false);
    propertyLockable = true;
    lockable = true;
    setCachedImageEnabled(*this, true);
}

QXVValueReadoutSlider::~QXVValueReadoutSlider()
{
    removeMouseListener(this);
    slider.setLookAndFeel(nullptr);
    slider.removeListener(this);
    label->removeListener(this);
    modulationContainer.reset();
    --numInstances;
}

void QXVValueReadoutSlider::setTextConverters(std::function<juce::String(float, bool)> toText,
                                              std::function<float(const juce::String&)> toValue)
{
    sliderLookAndFeel.valueToText = std::move(toText);
    sliderLookAndFeel.textToValue = std::move(toValue);
}

void QXVValueReadoutSlider::setFont(const juce::Font& font)
{
    sliderLookAndFeel.font = font;
    if (label->getFont() != font)
        label->setFont(font);
}

bool QXVValueReadoutSlider::isBindingLocked() const
{
    return isBindingLockedWith(*this);
}

void QXVValueReadoutSlider::onParameterValueChanged(float, float plainValue)
{
    slider.setValue(plainValue, juce::dontSendNotification);
}

void QXVValueReadoutSlider::onParameterMappingChanged()
{
    auto* p = getBoundParameter();
    if (p == nullptr)
        return;
    setName(p->getName(100));
    auto range = p->getActiveRange().range;
    if (useIntervalOverride)
        range.interval = intervalOverride;
    slider.setNormalisableRange(range);
    sliderLookAndFeel.textToValue = p->getActiveRange().textToValue;
    sliderLookAndFeel.valueToText = p->getActiveRange().valueToText;
    if (p->isModulatable())
    {
        modulationContainer->setParameter(p);
        addAndMakeVisible(*modulationContainer);
        modulationContainer->setBounds(getLocalBounds());
    }
    else
    {
        modulationContainer->setParameter(nullptr);
        removeChildComponent(modulationContainer.get());
    }
}

void QXVValueReadoutSlider::onPropertyValueChanged(const juce::Identifier&)
{
    slider.setValue(static_cast<double>(getPropertyValue()), juce::dontSendNotification);
    repaint();
}

void QXVValueReadoutSlider::sliderValueChanged(juce::Slider*)
{
    const auto value = slider.getValue();
    if (!getBoundProperty().isNull())
        setPropertyValue(value);
    else if (auto* p = isListening() ? getBoundParameter() : nullptr)
        p->setValueNotifyingHost(QXVParameter::toNormalised(p->getActiveRange(), static_cast<float>(value)));
}

void QXVValueReadoutSlider::sliderDragStarted(juce::Slider*)
{
    if (auto* p = isListening() ? getBoundParameter() : nullptr)
        p->beginChangeGesture();
}

void QXVValueReadoutSlider::sliderDragEnded(juce::Slider*)
{
    if (auto* p = isListening() ? getBoundParameter() : nullptr)
        p->endChangeGesture();
}

void QXVValueReadoutSlider::labelTextChanged(juce::Label*)
{
    if (!sliderLookAndFeel.textToValue)
        return;
    const auto typed = sliderLookAndFeel.textToValue(label->getText());
    // "inf", "nan" or "1e999" leave the value as it is.
    if (!std::isfinite(typed))
        return;
    const auto start = slider.getMinimum();
    const auto end = juce::jmax(start, slider.getMaximum());
    // A typed value reaches a bound parameter as one gesture, as a drag does,
    // so that a host records it.
    auto* p = getBoundProperty().isNull() && isListening() ? getBoundParameter() : nullptr;
    if (p == nullptr)
    {
        slider.setValue(juce::jlimit(start, end, static_cast<double>(typed)), juce::sendNotificationAsync);
        return;
    }
    p->beginChangeGesture();
    slider.setValue(juce::jlimit(start, end, static_cast<double>(typed)), juce::sendNotificationSync);
    p->endChangeGesture();
}

void QXVValueReadoutSlider::editorShown(juce::Label*, juce::TextEditor& editor)
{
    editor.setJustification(juce::Justification::centred);
    const auto text = sliderLookAndFeel.valueToText
                          ? sliderLookAndFeel.valueToText(static_cast<float>(slider.getValue()), true)
                          : juce::String();
    editor.setText(normaliseAccidentals(text), false);
    editor.moveCaretToEnd();
}

void QXVValueReadoutSlider::editorHidden(juce::Label*, juce::TextEditor&)
{
    label->giveAwayKeyboardFocus();
    label->setVisible(false);
    slider.setVisible(true);
}

void QXVValueReadoutSlider::resetToDefault(bool fromDoubleClick)
{
    auto* p = isListening() ? getBoundParameter() : nullptr;
    if (!getBoundProperty().isNull())
    {
        if (!resetEnabled)
            return;
        juce::NormalisableRange<double> range;
        if (p != nullptr)
        {
            range = p->getActiveRange().range;
        }
        else
        {
            range = juce::NormalisableRange<double>(slider.getMinimum(),
                                                    juce::jmax(slider.getMinimum(), slider.getMaximum()),
                                                    slider.getInterval(), slider.getSkewFactor());
        }
        juce::Component::SafePointer<QXVValueReadoutSlider> self(this);
        setPropertyValue(range.snapToLegalValue(resetValue));
        if (self != nullptr && slider.onValueChange)
            slider.onValueChange();
        if (self != nullptr && onAfterReset)
        {
            const auto callback = onAfterReset;
            callback();
        }
        return;
    }
    if (fromDoubleClick && p != nullptr)
    {
        auto* processor = getParameterProcessor();
        auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
        if (auto* node = graph != nullptr ? graph->getNode(p->getModuleNumber()) : nullptr)
            node->resetParameter(p, false);
    }
}

void QXVValueReadoutSlider::mouseEnter(const juce::MouseEvent&)
{
    if (!isEnabled())
    {
        slider.setMouseCursor(juce::MouseCursor::NormalCursor);
        return;
    }
    sliderLookAndFeel.textColour = dimmed(sliderLookAndFeel.normalTextColour);
    slider.setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    slider.repaint();
}

void QXVValueReadoutSlider::mouseExit(const juce::MouseEvent&)
{
    sliderLookAndFeel.textColour = sliderLookAndFeel.normalTextColour;
    slider.repaint();
}

void QXVValueReadoutSlider::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    sliderLookAndFeel.textColour = sliderLookAndFeel.normalTextColour;
    if (!e.mods.isRightButtonDown())
        return;
    if (!getBoundProperty().isNull())
    {
        auto* processor = getTreeProcessor();
        auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
        if (!propertyLockable || session == nullptr)
            return;
        juce::PopupMenu menu;
        if (resetEnabled)
            menu.addItem(resetId, "Reset");
        const int treeId = firstTreeId();
        const auto property = getBoundProperty();
        const bool locked = isNodePropertyLocked(*session, treeId, property);
        menu.addItem(lockId, locked ? "Unlock" : "Lock");
        QXVMenus::showAsyncAt(menu, juce::PopupMenu::Options(), *this,
                              e.getEventRelativeTo(this).getPosition(),
                              [this, processor, treeId, property, locked](int chosen)
                              {
                                  if (chosen == lockId)
                                  {
                                      if (auto* s = processor->getSessionInfo())
                                          setNodePropertyLocked(*s, treeId, property, !locked);
                                  }
                                  else if (chosen == resetId)
                                  {
                                      resetToDefault(false);
                                  }
                                  repaint();
                                  slider.repaint();
                              });
    }
    else if (isListening())
    {
        QXVParameterContextMenu menu(*this, true);
        menu.showAndApply(*this, e);
    }
    repaint();
}

void QXVValueReadoutSlider::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled() || e.mouseWasDraggedSinceMouseDown() || e.mods.isRightButtonDown())
        return;
    if (e.mods.isCtrlDown() && isListening() && getBoundParameter() != nullptr &&
        getBoundParameter()->isModulatable())
        return;
    if (e.getNumberOfClicks() == 1)
    {
        if (label->isVisible())
            return;
        slider.setVisible(false);
        label->setVisible(true);
        label->grabKeyboardFocus();
        label->showEditor();
    }
    else if (e.getNumberOfClicks() == 2)
    {
        if (label->isVisible())
        {
            slider.setVisible(true);
            label->setVisible(false);
            label->giveAwayKeyboardFocus();
            label->hideEditor(true);
        }
        resetToDefault(true);
    }
}

void QXVValueReadoutSlider::paint(juce::Graphics& g)
{
    if (!drawBackground)
        return;
    g.setColour(isEnabled() ? QXVPalette::grey9 : QXVPalette::grey9.withAlpha(juce::uint8(0xbf)));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 4.0f);
}

void QXVValueReadoutSlider::resized()
{
    slider.setBounds(getLocalBounds());
    label->setBounds(getLocalBounds());
    modulationContainer->setBounds(getLocalBounds());
}
