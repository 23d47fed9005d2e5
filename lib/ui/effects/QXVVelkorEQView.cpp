#include "ui/effects/QXVVelkorEQView.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVDropdownStyles.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"

#include <QXVBinaryData.h>

//==============================================================================
QXVVelkorEQView::QXVYScaleOption::QXVYScaleOption(QXVVelkorEQView& owner)
    : QXVComponent(owner.getProcessorInterface()), view(&owner)
{
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(19);
    dropdown = createFlatTextDropdown(owner.getProcessorInterface());
    auto& style = dropdown->getStyle();
    style.font = QXVFonts::inter10();
    style.textColour = juce::Colour(0xffe4e4ebu);
    style.arrowColour = juce::Colour(0xffa6aec0u);
    dropdown->_updateLookAndFeel();
    auto& box = dropdown->getDropdownBase();
    box.addItem("6 dB", 1);
    box.addItem("18 dB", 2);
    box.addItem("36 dB", 3);
    addAndMakeVisible(*dropdown);
    box.onChange = [this]
    {
        const int id = dropdown->getDropdownBase().getSelectedId();
        if (id >= 1 && view != nullptr && view->setGainRange)
            view->setGainRange(id - 1, true);
    };
}

QXVVelkorEQView::QXVYScaleOption::~QXVYScaleOption() = default;

void QXVVelkorEQView::QXVYScaleOption::resized()
{
    dropdown->setBounds(getLocalBounds());
}

//==============================================================================
QXVVelkorEQView::QXVVelkorEQView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Velkor_EQ_Backplate_png, QXVBinaryData::Velkor_EQ_Backplate_pngSize,
                         0x0000)
{
    const auto& texts = QXVEffectHelpTexts::eq();
    addControl(morphKnob, makeKnob(3), texts.morph);
    addControl(shiftKnob, makeKnob(3), texts.shift);
    addControl(pinchKnob, makeKnob(3), texts.pinch);
    addControl(spreadKnob, makeKnob(3), texts.spread);
    addControl(scaleKnob, makeKnob(3), texts.scale);

    auto& routing = addControl(routingSwitch, std::make_unique<QXVTwoOptionRadioButton>(p), texts.routingMode);
    routing.setStyle(QXVTwoOptionRadioButton::Vertical);
    routing.setOptionTexts("Series", "Parallel");

    const auto makeOptionButton = [this](std::unique_ptr<QXVButton>& slot, const juce::String& tooltip,
                                         const char* icon, int iconSize)
    {
        auto& button = addControl(slot, makeButton(10), tooltip);
        button.setClickingTogglesState(true);
        setButtonIcon(button, icon, static_cast<size_t>(iconSize));
    };
    makeOptionButton(filterSoloButton, texts.filterSolo, QXVBinaryData::Headphones_svg,
                     QXVBinaryData::Headphones_svgSize);
    makeOptionButton(adaptiveQButton, texts.adaptiveQ, QXVBinaryData::Adaptive_Q_Icon_svg,
                     QXVBinaryData::Adaptive_Q_Icon_svgSize);

    addControl(gainScaleOption, std::make_unique<QXVYScaleOption>(*this), texts.gainScale);
    gainScaleOption->getDropdown().getDropdownBase().setTooltip(texts.gainScale);

    listenForPresetLoads();
}

QXVVelkorEQView::~QXVVelkorEQView() = default;

juce::String QXVVelkorEQView::getEffectName() const
{
    return "Velkor EQ";
}

void QXVVelkorEQView::handleMessage(const QXVMessage*)
{
    updateBypassState();
}

void QXVVelkorEQView::resized()
{
    QXVEffectPanelBase::resized();
    layoutInGrid(getControls(), getControlArea(), 5);
}

void QXVVelkorEQView::connectToNode()
{
    if (lookUpEffectNode() == nullptr)
        return;
    bindAll({parameter(*morphKnob, "Morph"), parameter(*shiftKnob, "Offset"), parameter(*pinchKnob, "Pinch"),
             parameter(*spreadKnob, "Spread"), parameter(*scaleKnob, "Scale"), property(*routingSwitch, "ParallelMode"),
             property(*filterSoloButton, "SoloFilterDifference"), property(*adaptiveQButton, "AdaptiveQMode")});
    bindFooter("LimitingOption");
}
