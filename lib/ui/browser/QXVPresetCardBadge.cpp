/*
 * Draws a rounded plate with a word on it for a pack that is new or updated. setPack stores the
 * pack and hides the badge when there is no word, while setSizes supplies the plate widths that
 * paint uses.
 */
#include "ui/browser/QXVPresetCardBadge.h"

#include "constants/QXVFonts.h"

namespace
{
constexpr juce::uint32 plateColour = 0xff8d7aff;
constexpr juce::uint32 wordColour = 0xfff2f2f5;
} // namespace

QXVPresetCardBadge::QXVPresetCardBadge(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    // Clicks pass through to whatever lies beneath.
    setInterceptsMouseClicks(false, false);
    getShadow().setDrawingEnabled(false, false);
}

QXVPresetCardBadge::~QXVPresetCardBadge() = default;

void QXVPresetCardBadge::setSizes(int newWidth, int updatedWidth)
{
    newPlateWidth = juce::jmax(0, newWidth);
    updatedPlateWidth = juce::jmax(0, updatedWidth);
    repaint();
}

void QXVPresetCardBadge::setPack(const QXVDBPresetPack& pack)
{
    shownPack = pack;
    setVisible(getText().isNotEmpty());
    repaint();
}

juce::String QXVPresetCardBadge::getText() const
{
    // New wins when both flags are set; getPlateWidth keeps the same order.
    if (shownPack.recently_published)
        return "NEW";
    if (shownPack.recently_updated)
        return "UPDATED";
    return {};
}

int QXVPresetCardBadge::getPlateWidth() const noexcept
{
    return shownPack.recently_published ? newPlateWidth : updatedPlateWidth;
}

void QXVPresetCardBadge::paint(juce::Graphics& g)
{
    const auto text = getText();
    if (text.isEmpty())
        return;
    // The plate can't outgrow the component: a width of 60 in 40-pixel bounds draws 40.
    const auto plate =
        getLocalBounds().toFloat().withWidth(static_cast<float>(juce::jmin(getWidth(), getPlateWidth())));
    g.setColour(juce::Colour(plateColour));
    g.fillRoundedRectangle(plate, plate.getHeight() / 2.0f);
    g.setColour(juce::Colour(wordColour));
    g.setFont(QXVFonts::inter10());
    g.drawText(text, plate, juce::Justification::centred, false);
}
