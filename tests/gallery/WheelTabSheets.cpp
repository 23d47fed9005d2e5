/*
 * Shows the wheel panel in both looks and the keyboard tabs in four combinations of kind,
 * selection and power. The panels share one session, so each swaps the session's selected view
 * only while it paints. The constructor builds everything from left to right and paint adds
 * captions whose fixed texts repeat the constructor's values, so the two must be changed together.
 */
#include "WheelTabSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/keyboard/QXVKeyboardTab.h"
#include "ui/keyboard/QXVModWheel.h"
#include "ui/toolkit/QXVButton.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 16;

// A wheel panel whose look the sheet decides, whatever the session says.
struct SheetWheelPanel : QXVModWheelPanel
{
    SheetWheelPanel(QXVProcessorInterface* processor, bool playView)
        : QXVModWheelPanel(processor), look(playView)
    {
    }
    bool look;
    void paint(juce::Graphics& g) override
    {
        // The base class takes its look from the session, so the wanted view is written there for
        // this one paint and the old value put back at once. Listeners on the tree hear both
        // changes; the null undo manager keeps them out of the undo history.
        auto& tree = getProcessorInterface()->getSessionInfo()->tree;
        const auto key = viewKeys().SELECTED_PANEL_ID;
        const auto before = tree[key];
        tree.setProperty(key, look ? 3 : 0, nullptr);
        QXVModWheelPanel::paint(g);
        tree.setProperty(key, before, nullptr);
    }
};
} // namespace

WheelTabSheet::WheelTabSheet(QXVProcessorInterface* processor)
{
    for (const bool playView : {false, true})
    {
        auto panel = std::make_unique<SheetWheelPanel>(processor, playView);
        // The panels start at x = 16 and 16 + 143 + 16 = 175.
        panel->setBounds(margin + (playView ? 143 + margin : 0), margin + captionHeight, 143, 142);
        panel->getPitchBendWheel().displayedValue = 0.8f;
        panel->getModWheel().displayedValue = 0.3f;
        addAndMakeVisible(*panel);
        panels.push_back(std::move(panel));
    }
    // The order matters: the caption in paint lists the power states from left to right.
    const struct
    {
        const char* text;
        int kind;
        bool selected, on;
    } states[] = {{"Arp", 0, true, true},
                  {"Chord", 1, false, false},
                  {"Arp", 0, false, true},
                  {"Chord", 1, true, false}};
    // Begins after both panels, at 334. Four steps of 41 take it to 498, which already includes
    // the right margin and so serves as the sheet's width.
    int x = margin + 2 * (143 + margin);
    for (const auto& s : states)
    {
        auto tab = std::make_unique<QXVKeyboardTab>(processor);
        tab->text = s.text;
        tab->tabKind = s.kind;
        tab->isSelected = s.selected;
        tab->curveTopLeft = tab->curveBottomLeft = true;
        tab->outlineFill = juce::ColourGradient(juce::Colour(0xff4e5765u), 0.0f, 0.0f,
                                                juce::Colour(0xff353d47u), 0.0f, 72.0f, false);
        // The icon colours are applied explicitly and have to agree with the selection set above.
        tab->applyIconColours(s.selected ? tab->selectedIconColours : tab->normalIconColours);
        tab->powerButton->setToggleState(s.on, juce::dontSendNotification);
        tab->setBounds(x, margin + captionHeight, 25, 72);
        addAndMakeVisible(*tab);
        tabs.push_back(std::move(tab));
        x += 25 + margin;
    }
    setSize(x, margin + captionHeight + 142 + margin);
}

WheelTabSheet::~WheelTabSheet() = default;

void WheelTabSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey5);
    const char* captions[] = {"wheels: PB 0.8, mod 0.3", "play view look"};
    // The loop follows the panels, so a further panel needs a further caption in the array.
    for (size_t i = 0; i < panels.size(); ++i)
        g.drawText(captions[i], juce::Rectangle<int>(panels[i]->getX(), margin, 143, captionHeight),
                   juce::Justification::centredLeft, true);
    // Relies on the constructor having made at least one tab.
    g.drawText("tabs: on, off, on, off",
               juce::Rectangle<int>(tabs.front()->getX(), margin, 200, captionHeight),
               juce::Justification::centredLeft, true);
}
} // namespace tessaly::gallery
