#include "QXVBSTessaly_OnlineOfflineButton.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"

#include <QXVBinaryData.h>

QXVBSTessaly_OnlineOfflineButton::QXVBSTessaly_OnlineOfflineButton(QXVButton* o) : QXVButtonStyleBase(o)
{
    using namespace QXVBinaryData;
    font = QXVFonts::inter10();
    attachShadow(false, true);
    offlineIcon = QXVSvg(Offline_Button_Icon_svg, static_cast<size_t>(Offline_Button_Icon_svgSize));
    onlineIcon = QXVSvg(Online_Button_Icon_svg, static_cast<size_t>(Online_Button_Icon_svgSize));
    offlineTab = QXVSvg(Offline_Button_Tab_svg, static_cast<size_t>(Offline_Button_Tab_svgSize));
    onlineTab = QXVSvg(Online_Button_Tab_svg, static_cast<size_t>(Online_Button_Tab_svgSize));
    offlineIcon.setColour(QXVPalette::grey2);
    onlineIcon.recolourMode = QXVSvg::strokeOnly;
    onlineIcon.setColour(QXVPalette::grey2);
}

QXVBSTessaly_OnlineOfflineButton::~QXVBSTessaly_OnlineOfflineButton() = default;

namespace
{
// A tab drawn twice: wholly in its body colour, then its strokes in the rim colour.
void drawTab(juce::Graphics& g, QXVSvg& tab, juce::Rectangle<float> area, juce::Colour body, juce::Colour rim)
{
    tab.recolourMode = QXVSvg::fillAndStroke;
    tab.setColour(body);
    tab.drawWithin(g, area);
    tab.recolourMode = QXVSvg::strokeOnly;
    tab.setColour(rim);
    tab.drawWithin(g, area);
}
} // namespace

void QXVBSTessaly_OnlineOfflineButton::paint(juce::Graphics& g, bool highlighted, bool)
{
    const juce::Colour violet(0xff8d7aff), deepViolet(0xff6d29d9);
    juce::Colour grey(0xff353d47), lightGrey(0xff434c5a);
    if (highlighted)
    {
        grey = grey.darker(0.4f);
        lightGrey = lightGrey.darker(0.4f);
    }
    const bool cloud = isOn();
    drawTab(g, offlineTab, {0.0f, 0.0f, 107.0f, 22.0f}, cloud ? grey : violet,
            cloud ? lightGrey : deepViolet);
    drawTab(g, onlineTab, {105.0f, 0.0f, 107.0f, 22.0f}, cloud ? violet : grey,
            cloud ? deepViolet : lightGrey);
    drawIconCentredOn(g, offlineIcon, 31.5f, 10.75f);
    drawIconCentredOn(g, onlineIcon, 139.1f, 11.0f);
    const juce::Colour textColour(0xffe4e4eb);
    drawText(g, "Local", {10.0f, 0.0f, 97.0f, 22.0f}, font, textColour, juce::Justification::centred);
    drawText(g, "Cloud", {125.0f, 0.0f, 87.0f, 22.0f}, font, textColour, juce::Justification::centred);
}
