#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Keys of the session tree that editor components keep their view state under,
// and the lists and sizes of the content browser and the settings menu.

// The browser's selected content tab (an int; see QXVBrowserTabIndex). The bus
// message that asks the browser to select a tab has the same name.
const juce::Identifier& BROWSER_VIEW_TAB_CLICKED();

enum class QXVBrowserTabIndex : int
{
    sounds = 0,
    wavetables = 1,
    presets = 2
};

// The module number (3 .. 49) of the modulation source whose popup is open, -1
// for none (an int). A text: each use turns it into an identifier.
const juce::String& MOD_POPUP_NODE_ID();

// The modulation source whose popup a stored MOD_POPUP_NODE_ID reopens, or -1
// when the value names no modulation source (the main view then stores -1).
int modulationSourceForPopup(int storedModuleNumber) noexcept;

// The lowest key the on-screen keyboard shows (a double).
const juce::Identifier& LOWEST_VISIBLE_KEY();
// The key the bottom panel scrolls to when the session has none.
inline constexpr int defaultLowestVisibleKey = 53;
// The keyboard panel the bottom panel shows (an int): 0 none, 1 the chord
// generator, 2 the arpeggiator.
const juce::Identifier& SELECTED_KEYBOARD_PANEL();

// The category choices of the browser's filter bar, by content kind.
const juce::StringArray& sampleCategoryNames();    // "Loop", "One-Shot", ...
const juce::StringArray& wavetableCategoryNames(); // "Basic Osc", "Digital", ...
const juce::StringArray& presetCategoryNames();    // "Bass", "Pad", ...

// Heights in pixels of the content list rows by row kind 0 .. 5.
const juce::Array<int>& contentRowHeights();
// The height of a row of that kind: 0 outside 0 .. 5; a row that has no kind
// recorded is of kind 0.
int contentRowHeight(std::optional<int> rowKind) noexcept;

// The content popups' tag and pack-selection labels.
struct QXVContentPopupLabels
{
    juce::String noTag;     // "No tag"
    juce::String addTag;    // "Add tag"
    juce::String favorites; // "Favorites"
    juce::String all;       // "All", also the pack selection never stored
};
const QXVContentPopupLabels& contentPopupLabels();

// The guided walkthroughs: "Full", "Engine", "Explore". The settings menu
// offers entries 1 and 2 only.
const juce::StringArray& walkthroughNames();
inline constexpr int firstWalkthroughInMenu = 1;

// Builds the constants above (at load, from initSharedConstants).
void initEditorConstants();
