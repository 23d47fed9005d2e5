#include "QXVRandomizationSlider.h"

#include "constants/QXVPalette.h"

QXVRandomizationSlider::QXVRandomizationSlider(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVParameterControlBase(processorInterface)
{
}

QXVRandomizationSlider::~QXVRandomizationSlider() = default;

float QXVRandomizationSlider::getAmount() const
{
    const auto* p = getBoundParameter();
    return p != nullptr ? p->getValue() : 0.0f;
}

void QXVRandomizationSlider::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour(QXVPalette::grey9);
    g.fillRoundedRectangle(area, area.getHeight() / 2.0f);
    g.setColour(QXVPalette::violet2);
    g.fillRoundedRectangle(area.withWidth(area.getWidth() * getAmount()), area.getHeight() / 2.0f);
}

void QXVRandomizationSlider::onParameterValueChanged(float, float)
{
    repaint();
}
