/*
 * Builds, lays out and switches the parts that the sample engines' panels share. A click on the
 * overlay's button turns the power button on, and the callbacks end in the derived panel's
 * `_refreshControls`, where the sampler panel calls `showPowerState`. The power button must exist
 * before `addPickerAndOverlay`, which raises it, and the picker and overlay before
 * `layOutSharedParts`, which uses them unchecked.
 */
#include "ui/sources/QXVSampleSourcePanel.h"

#include "constants/QXVNumberedHelpTexts.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

namespace
{
constexpr int synthModule = 52;
constexpr float offIconAngle = 1.5707964f;
} // namespace

QXVSampleSourcePanel::QXVSampleSourcePanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
}

QXVSampleSourcePanel::~QXVSampleSourcePanel()
{
    // By now the derived part is gone and `_refreshControls` is pure virtual here, so the
    // callbacks go before the button and overlay are destroyed. After the derived destructor's own
    // call this only clears them again.
    detachSharedParts();
}

void QXVSampleSourcePanel::addPowerButton(const juce::String& text, const char* activeProperty)
{
    powerButton = std::make_unique<QXVButton>(getProcessorInterface());
    powerButton->fadeAroundWrites = true;
    powerButton->setStyle(QXVButtonLook::InstrumentPowerButton);
    powerButton->setButtonText(text);
    if (auto* style = powerButton->style.get())
        style->icon.setData(QXVBinaryData::Power_Button_Small_svg,
                            static_cast<size_t>(QXVBinaryData::Power_Button_Small_svgSize));
    powerButton->iconRotationOff = offIconAngle;
    // Both callbacks are set before the binding, so a value arriving during `attachToProperty`
    // already reaches `_refreshControls`; the derived panel has to withstand that call while later
    // children are still missing.
    powerButton->onClick = [this] { _refreshControls(); };
    powerButton->onBoundValueChanged = [this] { _refreshControls(); };
    powerButton->attachToProperty(synthModule, activeProperty);
    addAndMakeVisible(*powerButton);
    powerButton->setTooltip(QXVNumberedHelpTexts::appendBypassSuffix(powerButton->getButtonText()));
}

void QXVSampleSourcePanel::addPickerAndOverlay(std::unique_ptr<Picker> newPicker, const void* overlayIcon,
                                               size_t overlayIconSize)
{
    picker = std::move(newPicker);
    addAndMakeVisible(*picker);
    picker->setBrowserOpen(false);

    overlay = std::make_unique<QXVBypassOverlay>(getProcessorInterface());
    overlay->icon.setData(overlayIcon, overlayIconSize);
    overlay->icon.setColour(juce::Colour(iconOnColour));
    overlay->getButton().onClick = [this]
    {
        if (!isPoweredOn())
        {
            switchOn();
            _refreshControls();
        }
    };
    addAndMakeVisible(*overlay);
    // The overlay was added last and would cover the button; raising it keeps it clickable while
    // the engine is off. False leaves the keyboard focus alone.
    powerButton->toFront(false);
}

void QXVSampleSourcePanel::detachSharedParts()
{
    if (powerButton != nullptr)
    {
        powerButton->onClick = nullptr;
        powerButton->onBoundValueChanged = nullptr;
    }
    if (overlay != nullptr)
        overlay->getButton().onClick = nullptr;
}

bool QXVSampleSourcePanel::isPoweredOn() const
{
    return powerButton->getToggleState();
}

void QXVSampleSourcePanel::switchOn()
{
    // Synchronous, so listeners have run before the caller goes on to its own refresh.
    powerButton->setToggleState(true, juce::sendNotificationSync);
}

void QXVSampleSourcePanel::showPowerState(bool on)
{
    panelIcon.setColour(juce::Colour(on ? iconOnColour : iconOffColour));
    if (auto* style = powerButton->style.get())
    {
        const float angle = on ? powerButton->iconRotationOn : powerButton->iconRotationOff;
        if (style->icon.rotation != angle)
        {
            style->icon.rotation = angle;
            powerButton->repaint();
        }
    }
}

void QXVSampleSourcePanel::layOutSharedParts(juce::Rectangle<float> iconArea)
{
    const int W = getWidth(), H = getHeight();
    picker->openBounds = {0, 0, W, H};
    picker->closedBounds = {0, 0, W, 21};
    picker->setBounds(picker->isBrowserOpen() ? picker->openBounds : picker->closedBounds);

    overlay->setBounds(0, 0, W, H);
    overlay->getButton().setBounds(0, 0, W, 23);
    // The floors at 0 keep a small panel from giving negative sizes: H = 15 gives innerH 13, top
    // 13 and a shape of height 0. With H = 200 the shape starts at 22 and is 177 high, ending one
    // pixel above the bottom edge.
    const int innerW = juce::jmax(0, W - 2), innerH = juce::jmax(0, H - 2);
    const int top = juce::jmin(21, innerH);
    juce::Path shape;
    shape.addRoundedRectangle(1.0f, static_cast<float>(1 + top), static_cast<float>(innerW),
                              static_cast<float>(innerH - top), 7.0f, 7.0f, false, false, true, true);
    overlay->shape = shape;
    overlay->iconArea = iconArea;
}

void QXVSampleSourcePanel::drawPanelIcon(juce::Graphics& g, juce::Rectangle<float> area)
{
    iconDrawn = !picker->isBrowserOpen();
    if (iconDrawn)
        panelIcon.drawAt(g, area, juce::Justification::centred);
}
