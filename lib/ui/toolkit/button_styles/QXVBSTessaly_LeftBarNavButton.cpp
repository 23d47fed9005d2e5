#include "QXVBSTessaly_LeftBarNavButton.h"

#include "constants/QXVButtonStyleColours.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

QXVBSTessaly_LeftBarNavButton::QXVBSTessaly_LeftBarNavButton(QXVButton* o) : QXVButtonStyleBase(o)
{
    if (owner != nullptr)
    {
        QXVComponent::setCachedImageEnabled(*owner, false);
        owner->repaint();
    }
    setColours(QXVPalette::leftBarNavButton::off, QXVPalette::leftBarNavButton::offOver,
               QXVPalette::leftBarNavButton::on, QXVPalette::leftBarNavButton::onOver);
    font = QXVFonts::inter10();
    if (owner != nullptr)
        owner->repaint();
}

QXVBSTessaly_LeftBarNavButton::~QXVBSTessaly_LeftBarNavButton() = default;

void QXVBSTessaly_LeftBarNavButton::paint(juce::Graphics& g, bool highlighted, bool)
{
    const juce::Graphics::ScopedSaveState saved(g);
    disableShadow();
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    if (isOn())
    {
        g.setColour(QXVPalette::violet2);
        g.fillRoundedRectangle(-5.0f, 1.0f, 10.0f, h - 2.0f, 5.0f);
    }
    const auto colour = stateColour(highlighted);
    icon.setColour(colour);
    drawIconCentredOn(g, icon, static_cast<float>(width() / 2), static_cast<float>(height() / 2 - 8));
    drawText(g, text(), {0.0f, h / 2.0f + 6.0f, w, 14.0f}, font, colour, juce::Justification::centred);
}
