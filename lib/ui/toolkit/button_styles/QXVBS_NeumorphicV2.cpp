#include "QXVBS_NeumorphicV2.h"

#include "constants/QXVFonts.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBS_NeumorphicV2::QXVBS_NeumorphicV2(QXVButton* o) : QXVButtonStyleBase(o)
{
    using QXVButtonStyleDrawing::gradient;
    attachShadow(true, true, 20);
    cornerRadius = 4.0f;
    offFill = gradient(0xff434c5a, {0.0f, 0.0f}, 0xff353d47, {0.0f, 1.0f});
    offStroke = gradient(0xff6f788a, {0.0f, 0.0f}, 0xff434c5a, {0.0f, 1.0f});
    onFill = gradient(0xff8d7aff, {0.0f, 0.0f}, 0xff541daa, {0.0f, 1.0f});
    onStroke = gradient(0xff665cea, {0.0f, 0.0f}, 0xff8d7aff, {0.0f, 1.0f});
}

QXVBS_NeumorphicV2::~QXVBS_NeumorphicV2() = default;

void QXVBS_NeumorphicV2::buttonResized()
{
    const float w = juce::jmax(static_cast<float>(width()) - 1.0f, 0.0f);
    const float h = juce::jmax(static_cast<float>(height()) - 1.0f, 0.0f);
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, w, h, juce::jmin(cornerRadius, w / 2.0f, h / 2.0f));
    shadow->setShadowPath(outline);
    const juce::Point<float> from(1.0f, 1.0f),
        to(1.0f, juce::jmax(static_cast<float>(height()) - 2.0f, 0.0f) + 1.0f);
    for (auto* g : {&offFill, &offStroke, &onFill, &onStroke})
    {
        g->point1 = from;
        g->point2 = to;
    }
}

void QXVBS_NeumorphicV2::paint(juce::Graphics& g, bool highlighted, bool)
{
    using namespace QXVButtonStyleDrawing;
    const bool on = isOn();
    fill(g, outline, on ? onFill : offFill);
    stroke(g, outline, on || highlighted ? onStroke : offStroke);

    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const auto& textFont = QXVFonts::inter12();
    const juce::Colour colour(0xffe4e4eb);
    const auto label = text();
    if (!icon.hasData())
    {
        drawText(g, label, {0.0f, 0.0f, w, h}, textFont, colour, juce::Justification::centred);
        return;
    }
    if (label.isEmpty())
    {
        drawIconCentredOn(g, icon, w / 2.0f, h / 2.0f);
        return;
    }
    const float iw = outlineWidth(icon);
    const float tw = textFont.getStringWidthFloat(label);
    const float iconX = w / 2.0f - (tw + iw) / 2.0f + iw / 2.0f - 4.0f;
    drawIconCentredOn(g, icon, iconX, h / 2.0f);
    const float textX = static_cast<float>(juce::roundToInt(iconX + iw / 2.0f + 8.0f));
    drawText(g, label, {textX, 0.0f, w, h}, textFont, colour, juce::Justification::centredLeft);
}
