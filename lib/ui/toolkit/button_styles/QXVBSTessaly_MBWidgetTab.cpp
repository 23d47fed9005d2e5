#include "QXVBSTessaly_MBWidgetTab.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"

QXVBSTessaly_MBWidgetTab::QXVBSTessaly_MBWidgetTab(QXVButton* o) : QXVButtonStyleBase(o) {}

QXVBSTessaly_MBWidgetTab::~QXVBSTessaly_MBWidgetTab() = default;

void QXVBSTessaly_MBWidgetTab::paint(juce::Graphics& g, bool highlighted, bool)
{
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    juce::Path shape;
    if (position == 0)
        shape.addRoundedRectangle(1.0f, 0.0f, w - 1.0f, 4.0f * h, 16.0f, 16.0f, true, false, false, false);
    else if (position == 2)
        shape.addRoundedRectangle(0.0f, 0.0f, w - 1.0f, 4.0f * h, 16.0f, 16.0f, false, true, false, false);
    else
        shape.addRectangle(0.0f, 0.0f, w, h);

    const bool on = isOn();
    const juce::Colour content(!on && highlighted ? 0xffa6aec0u : 0xffe4e4ebu);
    if (on)
    {
        g.setColour(QXVPalette::violet2.withAlpha(static_cast<juce::uint8>(highlighted ? 0x80 : 0xff)));
        g.fillPath(shape);
    }
    icon.setColour(content);
    if (position == 0)
    {
        // At the button's own centre, wherever the strip stands in its parent.
        drawIconCentredOn(g, icon, w / 2.0f, h / 2.0f - 1.0f);
    }
    else
    {
        drawText(g, text(), {0.0f, 0.0f, w, h}, QXVFonts::inter10(), content, juce::Justification::centred);
    }

    g.setColour(QXVPalette::grey7);
    if (position == 2)
    {
        g.drawLine(0.5f, 0.0f, 0.5f, h);
        g.drawLine(0.0f, h - 0.5f, w, h - 0.5f);
    }
    else if (position == 0)
    {
        g.drawLine(0.0f, h - 0.5f, w, h - 0.5f);
    }
    else
    {
        g.drawLine(0.5f, 0.0f, 0.5f, h);
        g.drawLine(w - 0.5f, 0.0f, w - 0.5f, h);
        g.drawLine(1.0f, h - 0.5f, w, h - 0.5f);
    }
}
