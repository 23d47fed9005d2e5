/*
 * Paints one tab of a strip from two public fields, position and compact, which paint reads afresh
 * on each call. A switch on position picks the outline, whether text, icon or both appear, and a
 * left inset. The fill, the text and the icon then follow from those choices and from the on and
 * highlighted states.
 */
#include "QXVBSStrovane_MBWidgetTab.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"

QXVBSStrovane_MBWidgetTab::QXVBSStrovane_MBWidgetTab(QXVButton* o) : QXVButtonStyleBase(o)
{
    cornerRadius = 16.0f;
}

QXVBSStrovane_MBWidgetTab::~QXVBSStrovane_MBWidgetTab() = default;

void QXVBSStrovane_MBWidgetTab::paint(juce::Graphics& g, bool highlighted, bool)
{
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    juce::Path shape;
    bool hasShape = true, showText = true, showIcon = false;
    float inset = 0.0f;
    switch (position)
    {
    case 0:
    case 3:
        // Extends far below the tab so that only the top corners show; the height also stops JUCE
        // limiting the radius to half of it: at h = 20 a plain box would allow 10, this one allows
        // the full 16.
        shape.addRoundedRectangle(0.0f, 0.0f, w, 4.0f * h, cornerRadius, cornerRadius, position == 0,
                                  position == 3, false, false);
        showText = false;
        showIcon = true;
        break;
    case 1:
    case 2:
        shape.addRectangle(0.0f, 0.0f, w, h);
        break;
    case 4:
    case 5:
        shape.addRoundedRectangle(0.0f, -4.0f * h, w, 5.0f * h, cornerRadius, cornerRadius, false, false,
                                  position == 4, position == 5);
        showIcon = true;
        inset = position == 4 ? 25.0f : 10.0f;
        break;
    case 6:
        shape.addRectangle(0.0f, 0.0f, w, h);
        showIcon = true;
        inset = 10.0f;
        break;
    default:
        hasShape = false;
        break;
    }
    // The limit to w keeps the text width w - inset from going negative on a very narrow tab.
    inset = compact ? 0.0f : juce::jmin(inset, w);

    const bool on = isOn();
    juce::Colour content(on ? 0xfff2f2f5u : 0xffe4e4ebu);
    // An off tab without highlight gets no fill, so whatever lies behind it shows through.
    if (hasShape && (on || highlighted))
    {
        g.setColour(!on ? QXVPalette::grey9
                        : QXVPalette::violet2.withAlpha(static_cast<juce::uint8>(highlighted ? 0xbf : 0xff)));
        g.fillPath(shape);
    }
    icon.setColour(content);
    if (!showText)
    {
        if (showIcon)
            drawIconCentredOn(g, icon, static_cast<float>(width() / 2), static_cast<float>(height() / 2 + 1));
        return;
    }
    const auto& textFont = QXVFonts::inter10();
    const auto label = text();
    drawText(g, label, {inset, 0.0f, w - inset, h}, textFont, content, juce::Justification::centred);
    if (showIcon)
    {
        const float tw = textFont.getStringWidthFloat(label);
        // Starts from the left edge of the centred text: w = 100, inset = 10 and tw = 30 give 40 -
        // 23 = 17, so the 20 wide icon ends 3 before the text; compact leaves 5.
        const float left = inset + (w - inset) / 2.0f - tw / 2.0f + (compact ? -25.0f : -23.0f);
        icon.drawWithin(g, {left, 4.0f, 20.0f, h - 8.0f});
    }
}
