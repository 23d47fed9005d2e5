#pragma once

#include "ui/shell/QXVGlobalSettingsPopupMenu.h"

// The product's settings menu: the general items and the product's own ones,
// the guided walkthroughs, the default view, the engine control rate and the
// "Audio engine" sub-menu. Message thread.
class QXVTessalyGlobalSettingsPopupMenu : public QXVGlobalSettingsPopupMenu
{
public:
    using QXVGlobalSettingsPopupMenu::QXVGlobalSettingsPopupMenu;

    // The synth node, whose state the engine items write.
    static constexpr int synthModule = 52;

    // Every entry of the menu, in order (once per menu object).
    void fill();

    // Walkthrough 1 "Engine" or 2 "Explore": asks for a confirmation, then
    // loads the default preset and starts the walkthrough at its step.
    juce::PopupMenu::Item _createWalkthroughItem(int position);
    // Default view 0 "Play", 1 "Engine", 2 "Explore": stores DEFAULT_VIEW.
    juce::PopupMenu::Item _createDefaultViewItem(int position);
    // The voices' control interval, step-table index 0 to 5.
    juce::PopupMenu::Item _createEngineControlRateItem(int index);
    void addAudioEngineSubMenu();

    // The walkthrough's first step by its position in the names (0 outside 1, 2).
    static int walkthroughStartStep(int position) noexcept;
    // The rate index the synth's voices run at now (-1 without the synth).
    int appliedControlRate() const;
};
