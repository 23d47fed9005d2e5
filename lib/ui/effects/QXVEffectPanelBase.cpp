#include "ui/effects/QXVEffectPanelBase.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVModuleIds.h"
#include "managers/QXVParameter.h"
#include "managers/QXVParameterManager.h"
#include "constants/QXVTopBarConstants.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVDropdownStyles.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <algorithm>

//==============================================================================
QXVEffectLevelMeter::QXVEffectLevelMeter(QXVProcessorInterface* processorInterface)
    : QXVInstrumentTabMeter(processorInterface)
{
}

void QXVEffectLevelMeter::bind(int module, bool output)
{
    moduleNumber = module;
    isOutput = output;
    const auto& keys = levelKeys();
    leftKey = output ? keys.outputLeft : keys.inputLeft;
    rightKey = output ? keys.outputRight : keys.inputRight;
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    setMeterSources(graph != nullptr ? graph->getNode(module) : nullptr, leftKey, rightKey);
    setCallVBlankCallback(true);
    resized();
}

void QXVEffectLevelMeter::resized()
{
    repaint();
}

//==============================================================================
QXVEffectPanelBase::QXVEffectPanelBase(QXVProcessorInterface* processorInterface, const void* backplateData,
                                       int backplateSize, juce::uint16 word)
    : QXVComponent(processorInterface), optionWord(word)
{
    if (backplateData != nullptr && backplateSize > 0)
        backplate = juce::ImageCache::getFromMemory(backplateData, backplateSize);
    drawnBackplate.setSource(backplate);

    inputMeter = std::make_unique<QXVEffectLevelMeter>(processorInterface);
    outputMeter = std::make_unique<QXVEffectLevelMeter>(processorInterface);
    addAndMakeVisible(*inputMeter);
    addAndMakeVisible(*outputMeter);

    const auto& footer = QXVEffectHelpTexts::effectFooter();
    const auto makeFooterKnob = [&](std::unique_ptr<QXVKnobContainer>& slot, const juce::String& tooltip)
    {
        slot = std::make_unique<QXVKnobContainer>(processorInterface);
        slot->setStyle(4);
        setControlTooltip(*slot, tooltip);
        addAndMakeVisible(*slot);
    };
    makeFooterKnob(inputGainKnob, footer.inputGain);
    makeFooterKnob(outputGainKnob, footer.outputGain);
    makeFooterKnob(mixKnob, footer.dryWet);
}

QXVEffectPanelBase::~QXVEffectPanelBase()
{
    unlistenAll();
    subPresetBar.reset();
}

void QXVEffectPanelBase::connectToNode() {}

juce::String QXVEffectPanelBase::getEffectName() const
{
    return {};
}

void QXVEffectPanelBase::updateBypassState()
{
    for (auto* control : controls)
        control->setEnabled(!bypassState);
}

void QXVEffectPanelBase::setSubPresetBar(std::unique_ptr<juce::Component> bar)
{
    if (subPresetBar != nullptr)
        removeChildComponent(subPresetBar.get());
    subPresetBar = std::move(bar);
    if (subPresetBar != nullptr)
    {
        addAndMakeVisible(*subPresetBar, -1);
        resized();
    }
}

void QXVEffectPanelBase::listenForPresetLoads()
{
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
}

std::unique_ptr<QXVKnobContainer> QXVEffectPanelBase::makeKnob(int style) const
{
    auto knob = std::make_unique<QXVKnobContainer>(getProcessorInterface());
    knob->setStyle(style);
    return knob;
}

std::unique_ptr<QXVButton> QXVEffectPanelBase::makeButton(int style) const
{
    auto button = std::make_unique<QXVButton>(getProcessorInterface());
    button->setStyle(style);
    return button;
}

std::unique_ptr<QXVButton> QXVEffectPanelBase::makeTextToggle(const juce::String& caption) const
{
    auto button = makeButton(0);
    button->setButtonText(caption);
    button->setClickingTogglesState(true);
    if (button->style != nullptr && button->style->shadow != nullptr)
        button->style->shadow->setStyle(19);
    return button;
}

std::unique_ptr<QXVButton> QXVEffectPanelBase::makeIconButton() const
{
    return createIconButton(getProcessorInterface());
}

std::unique_ptr<QXVDropdown> QXVEffectPanelBase::makeFlatTextDropdown(bool dropArrow) const
{
    auto dropdown = createFlatTextDropdown(getProcessorInterface());
    dropdown->getStyle().drawDropArrow = dropArrow;
    dropdown->getStyle().font = QXVFonts::inter10();
    dropdown->_updateLookAndFeel();
    return dropdown;
}

namespace
{
QXVParameterControlBase* parameterBindingOf(juce::Component& control)
{
    if (auto* dropdown = dynamic_cast<QXVDropdown*>(&control))
        return &dropdown->getDropdownBase();
    return dynamic_cast<QXVParameterControlBase*>(&control);
}

QXVValueTreeControlBase* propertyBindingOf(juce::Component& control)
{
    if (auto* dropdown = dynamic_cast<QXVDropdown*>(&control))
        return &dropdown->getDropdownBase();
    return dynamic_cast<QXVValueTreeControlBase*>(&control);
}
} // namespace

bool QXVEffectPanelBase::bindParameter(juce::Component& control, const juce::String& name) const
{
    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    auto* binding = parameterBindingOf(control);
    const auto moduleId = QXVModuleIds::moduleIdForNumber(moduleNumber);
    if (parameters == nullptr || binding == nullptr || moduleId.isEmpty())
        return false;
    auto* parameter = parameters->getParameter(moduleId + "_" + name);
    if (parameter == nullptr)
        return false;
    binding->attachToParameter(parameter->getGlobalIndex());
    return true;
}

bool QXVEffectPanelBase::bindProperty(juce::Component& control, const juce::Identifier& property) const
{
    auto* binding = propertyBindingOf(control);
    if (binding == nullptr || moduleNumber < 0)
        return false;
    binding->attachToProperty(moduleNumber, property);
    return true;
}

void QXVEffectPanelBase::bindAll(std::initializer_list<Binding> bindings) const
{
    for (const auto& binding : bindings)
        if (binding.control != nullptr)
        {
            if (binding.isProperty)
                bindProperty(*binding.control, binding.name);
            else
                bindParameter(*binding.control, binding.name);
        }
}

void QXVEffectPanelBase::bindFooter(const juce::String& mixName)
{
    bindParameter(*inputGainKnob, "InputGain");
    bindParameter(*outputGainKnob, "OutputGain");
    bindParameter(*mixKnob, mixName);
}

const juce::Font& QXVEffectPanelBase::readoutFont()
{
    return QXVFonts::inter10();
}

void QXVEffectPanelBase::forgetControl(juce::Component* control)
{
    if (control != nullptr)
        controls.erase(std::remove(controls.begin(), controls.end(), control), controls.end());
}

void QXVEffectPanelBase::setControlTooltip(juce::Component& control, const juce::String& tooltip)
{
    if (auto* knob = dynamic_cast<QXVKnobContainer*>(&control))
        knob->getKnob().setTooltip(tooltip);
    else if (auto* dropdown = dynamic_cast<QXVDropdown*>(&control))
        dropdown->getDropdownBase().setTooltip(tooltip);
    else if (auto* readout = dynamic_cast<QXVValueReadoutSlider*>(&control))
        readout->getLabel().setTooltip(tooltip);
    else if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(&control))
        client->setTooltip(tooltip);
}

juce::String getControlTooltip(juce::Component& control)
{
    if (auto* knob = dynamic_cast<QXVKnobContainer*>(&control))
        return knob->getKnob().getTooltip();
    if (auto* dropdown = dynamic_cast<QXVDropdown*>(&control))
        return dropdown->getDropdownBase().getTooltip();
    if (auto* readout = dynamic_cast<QXVValueReadoutSlider*>(&control))
        return readout->getLabel().getTooltip();
    if (auto* client = dynamic_cast<juce::TooltipClient*>(&control))
        return client->getTooltip();
    return {};
}

//==============================================================================
void QXVEffectPanelBase::paint(juce::Graphics& g)
{
    if (backplate.isValid())
        drawnBackplate.draw(g, getLocalBounds().toFloat());
    else
        g.fillAll(juce::Colour(0xff22262cu));
}

juce::Rectangle<int> QXVEffectPanelBase::getControlArea() const
{
    return getLocalBounds().withTrimmedTop(barHeight).withTrimmedBottom(footerHeight).reduced(meterWidth + 12, 8);
}

void QXVEffectPanelBase::resized()
{
    auto area = getLocalBounds();
    if (subPresetBar != nullptr)
        subPresetBar->setBounds(area.getX(), area.getY(), area.getWidth(), barHeight);
    const auto middle = area.withTrimmedTop(barHeight).reduced(0, 8);
    inputMeter->setBounds(middle.getX() + 6, middle.getY(), meterWidth, middle.getHeight());
    outputMeter->setBounds(middle.getRight() - 6 - meterWidth, middle.getY(), meterWidth, middle.getHeight());
    auto footer = area.removeFromBottom(footerHeight).reduced(meterWidth + 24, 4);
    const int knobWidth = 64;
    inputGainKnob->setBounds(footer.removeFromLeft(knobWidth));
    outputGainKnob->setBounds(footer.removeFromRight(knobWidth));
    mixKnob->setBounds(footer.withSizeKeepingCentre(knobWidth, footer.getHeight()));
}

namespace
{
// A control's size inside a grid cell: knobs and displays fill it, the
// smaller controls keep a size of their own, centred.
juce::Rectangle<int> fitInCell(juce::Component& c, juce::Rectangle<int> cell)
{
    int w = cell.getWidth(), h = cell.getHeight();
    if (auto* button = dynamic_cast<QXVButton*>(&c))
    {
        const bool captioned = button->getButtonText().isNotEmpty();
        w = captioned ? 84 : 30;
        h = captioned ? 26 : 30;
    }
    else if (auto* radio = dynamic_cast<QXVTwoOptionRadioButton*>(&c))
    {
        const bool vertical = radio->styleNumber == QXVTwoOptionRadioButton::Vertical;
        w = vertical ? 72 : 112;
        h = vertical ? 56 : 26;
    }
    else if (dynamic_cast<QXVDropdown*>(&c) != nullptr || dynamic_cast<QXVValueReadoutSlider*>(&c) != nullptr)
        h = 26;
    else if (dynamic_cast<juce::SettableTooltipClient*>(&c) != nullptr && dynamic_cast<QXVKnobContainer*>(&c) == nullptr)
        h = 26; // a small option such as the EQ's gain scale
    return cell.withSizeKeepingCentre(std::min(w, cell.getWidth()), std::min(h, cell.getHeight()));
}
} // namespace

void QXVEffectPanelBase::layoutInGrid(const std::vector<juce::Component*>& items, juce::Rectangle<int> area,
                                      int columns)
{
    if (items.empty() || columns <= 0)
        return;
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    const int cellWidth = area.getWidth() / columns;
    const int cellHeight = area.getHeight() / std::max(1, rows);
    for (size_t i = 0; i < items.size(); ++i)
    {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        const juce::Rectangle<int> cell(area.getX() + column * cellWidth, area.getY() + row * cellHeight, cellWidth,
                                        cellHeight);
        items[i]->setBounds(fitInCell(*items[i], cell.reduced(4)));
    }
}
