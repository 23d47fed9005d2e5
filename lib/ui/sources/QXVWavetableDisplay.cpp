#include "ui/sources/QXVWavetableDisplay.h"

namespace
{
constexpr juce::uint32 plateColour = 0xff16191d;
constexpr juce::uint32 rimColour = 0xff353d47;
constexpr juce::uint32 lineColour = 0xff434c5a;
} // namespace

QXVWavetableDisplay::QXVWavetableDisplay(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setOpaque(false);
}

QXVWavetableDisplay::~QXVWavetableDisplay() = default;

void QXVWavetableDisplay::paint(juce::Graphics& g)
{
    ++paintCount;
    const auto area = getLocalBounds().toFloat().reduced(0.5f);
    g.setColour(juce::Colour(plateColour));
    g.fillRoundedRectangle(area, 6.0f);
    g.setColour(juce::Colour(rimColour));
    g.drawRoundedRectangle(area, 6.0f, 1.0f);
    g.setColour(juce::Colour(lineColour));
    const float middle = area.getCentreY();
    g.drawHorizontalLine(juce::roundToInt(middle), area.getX() + 8.0f, area.getRight() - 8.0f);
}

void QXVWavetableDisplay::vBlankCallback(double)
{
    ++frameUpdates;
}

void QXVWavetableDisplay::updateFrameNow()
{
    ++immediateFrameUpdates;
    vBlankCallback(getLastVBlankTime());
}
