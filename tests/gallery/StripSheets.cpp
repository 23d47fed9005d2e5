/*
 * Puts live navigation bars and a modulation toolbar on fixed-size sheets and brings them into a
 * chosen state. State reaches them in two ways: properties written to the processor's node trees
 * before the widgets are built, and messages delivered afterwards. Each constructor places its
 * children and takes the sheet's size from them; paint only adds the background and captions
 * around them.
 */
#include "StripSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/play/QXVLeftBarNavigator.h"
#include "ui/play/QXVModulationToolbar.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 16;

// Runs the message loop after posting, so that a queued message can reach its listeners before the
// constructor goes on.
void deliver(QXVProcessorInterface* processor, const char* name, juce::var value)
{
    processor->getMessageManager()->postMessage(name, value, {}, {}, {});
    tessaly::test::runMessageLoopFor(50);
}
} // namespace

LeftBarSheet::LeftBarSheet(QXVProcessorInterface* processor)
{
    auto* graph = processor->getAudioGraphManager();
    const char* names[] = {"Brightness", "Movement", "Space", "Grit"};
    // Index 0 to 3 maps to nodes 3 to 6, so "Grit" goes to node 6.
    for (int i = 0; i < 4; ++i)
        graph->getNodeStateTree(3 + i).setProperty("MacroName", names[i], nullptr);
    engineBar = std::make_unique<QXVLeftBarNavigator>(processor);
    playBar = std::make_unique<QXVLeftBarNavigator>(processor);
    engineBar->setBounds(margin, margin + captionHeight, 90, 675);
    // Starts at x = 162, past the engine caption, whose 120 pixels run from 16 to 136.
    playBar->setBounds(margin * 2 + 90 + 40, margin + captionHeight, 90, 675);
    addAndMakeVisible(*engineBar);
    addAndMakeVisible(*playBar);
    // Both bars hear every page message: the play bar takes the last one.
    deliver(processor, QXVMessageNames::SHOW_VIEW, 0);
    // Calling the handler directly reaches this bar alone; a posted message would switch the
    // engine bar too.
    QXVMessage play{QXVMessageNames::SHOW_VIEW, 3, {}, {}, {}};
    playBar->handleMessage(&play);
    setSize(playBar->getRight() + margin, playBar->getBottom() + margin);
}

// Defaulted here because the header only forward-declares the bar, and unique_ptr needs the
// complete type to delete it.
LeftBarSheet::~LeftBarSheet() = default;

void LeftBarSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setColour(juce::Colour(0xff131619));
    g.fillRect(playBar->getBounds()); // the play page behind its bar
    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey5);
    g.drawText("engine page", engineBar->getX(), margin, 120, captionHeight,
               juce::Justification::centredLeft);
    g.drawText("play page", playBar->getX(), margin, 120, captionHeight, juce::Justification::centredLeft);
}

ToolbarSheet::ToolbarSheet(QXVProcessorInterface* processor, bool mpe)
{
    processor->getAudioGraphManager()->getNodeStateTree(52).setProperty("MPEKeyModsActive", mpe, nullptr);
    toolbar = std::make_unique<QXVModulationToolbar>(processor);
    toolbar->setBounds(margin, margin + captionHeight, 1020, 73);
    addAndMakeVisible(*toolbar);
    deliver(processor, QXVMessageNames::KEY_MODS_MPE_MODE_CHANGED, mpe);
    if (mpe)
        deliver(processor, QXVMessageNames::MODULATOR_POPUP_OPENED, 43);
    setSize(toolbar->getRight() + margin, toolbar->getBottom() + margin);
}

ToolbarSheet::~ToolbarSheet() = default;

void ToolbarSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey5);
    // Asks the toolbar for its mode instead of remembering the flag, so the caption tells what the
    // toolbar really shows.
    g.drawText(toolbar->getKeyModeText() == "MPE" ? "MPE key mode, glide popup open" : "standard key mode",
               margin, margin, 300, captionHeight, juce::Justification::centredLeft);
}
} // namespace tessaly::gallery
