#include "QXVBS_ActionableIssuePanelButton.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVButton.h"

QXVBS_ActionableIssuePanelButton::QXVBS_ActionableIssuePanelButton(QXVButton* o) : QXVButtonStyleBase(o)
{
    colourOff = QXVPalette::grey10;
    colourOffOver = QXVPalette::violet2;
    if (owner != nullptr)
        owner->setClickingTogglesState(false);
}

QXVBS_ActionableIssuePanelButton::~QXVBS_ActionableIssuePanelButton() = default;

void QXVBS_ActionableIssuePanelButton::paint(juce::Graphics& g, bool highlighted, bool down)
{
    const juce::Graphics::ScopedSaveState saved(g);
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    juce::Path clip;
    clip.addRoundedRectangle(0.0f, 0.0f, w, h, 7.0f, 7.0f, false, false, roundBottomLeft, roundBottomRight);
    g.reduceClipRegion(clip);
    const bool active = highlighted || down;
    g.fillAll(active ? colourOffOver : colourOff);
    drawText(g, text(), {0.0f, 0.0f, w, h}, QXVFonts::inter14(),
             juce::Colour(active ? 0xfff2f2f5u : 0xffe4e4ebu), juce::Justification::centred);
}
