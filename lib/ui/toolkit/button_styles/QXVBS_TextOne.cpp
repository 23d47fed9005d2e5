#include "QXVBS_TextOne.h"

#include "constants/QXVFonts.h"
#include "ui/toolkit/QXVButton.h"

QXVBS_TextOne::QXVBS_TextOne(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(0xffe4e4eb, 0xffa6aec0, 0xff8d7aff, 0xffa68bfa);
    font = QXVFonts::inter10();
}

QXVBS_TextOne::~QXVBS_TextOne() = default;

void QXVBS_TextOne::paint(juce::Graphics& g, bool highlighted, bool)
{
    const juce::Graphics::ScopedSaveState saved(g);
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    if (drawBackground)
    {
        const bool enabled = owner != nullptr && owner->isEnabled();
        g.setColour(enabled ? backgroundColour : backgroundColour.withAlpha(static_cast<juce::uint8>(0xbf)));
        g.fillRoundedRectangle(0.0f, 0.0f, w, h, 4.0f);
    }
    const auto colour = stateColour(highlighted);
    const auto label = text();
    if (vertical)
    {
        g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi));
        drawText(g, label, {-h, 0.0f, h, w}, font, colour, justification);
        return;
    }
    const int lineFeed = label.indexOfChar('\n');
    if (lineFeed >= 0 || label.containsChar('\r'))
    {
        const auto cutAtReturn = [](const juce::String& s)
        { return s.upToFirstOccurrenceOf("\r", false, false); };
        const auto first = cutAtReturn(label.upToFirstOccurrenceOf("\n", false, false));
        const auto second = lineFeed >= 0 ? cutAtReturn(label.substring(lineFeed + 1)) : juce::String();
        drawText(g, first, {0.0f, 0.0f, w, juce::jmax(h / 2.0f, 0.0f)}, font, colour, justification);
        drawText(g, second, {0.0f, h / 2.0f, w, h / 2.0f}, font, colour, justification);
        return;
    }
    const float mx = static_cast<float>(margin.x), my = static_cast<float>(margin.y);
    drawText(g, label, {mx, my, juce::jmax(0.0f, w - 2.0f * mx), juce::jmax(0.0f, h - 2.0f * my)}, font,
             colour, justification);
}
