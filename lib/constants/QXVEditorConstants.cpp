/*
 * Provides the session keys, category names, popup labels and row heights that the editor shares.
 * Each accessor keeps its value in a function-local static, so it is built on the first call and
 * the returned reference stays valid afterwards. Two small functions turn stored numbers into
 * usable ones, with a fallback for values out of range.
 */
#include "QXVEditorConstants.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVNodeKindConstants.h"

const juce::Identifier& BROWSER_VIEW_TAB_CLICKED()
{
    // Made from the message name constant instead of a second literal, so the session key and the
    // bus message cannot drift apart.
    static const juce::Identifier key = makeConstantKey(QXVMessageNames::BROWSER_VIEW_TAB_CLICKED);
    return key;
}

const juce::String& MOD_POPUP_NODE_ID()
{
    static const juce::String key("MOD_POPUP_NODE_ID");
    return key;
}

// A stored 3 gives 0 and 49 gives 46, while 2, 50 and the stored "none" value -1 all give -1.
int modulationSourceForPopup(int storedModuleNumber) noexcept
{
    // Modules 3 .. 49 are the modulation sources 0 .. 46.
    return storedModuleNumber >= 3 && storedModuleNumber <= 49 ? storedModuleNumber - 3 : -1;
}

const juce::Identifier& LOWEST_VISIBLE_KEY()
{
    static const juce::Identifier key = makeConstantKey("LOWEST_VISIBLE_KEY");
    return key;
}

const juce::Identifier& SELECTED_KEYBOARD_PANEL()
{
    static const juce::Identifier key = makeConstantKey("SELECTED_KEYBOARD_PANEL");
    return key;
}

const juce::StringArray& sampleCategoryNames()
{
    static const juce::StringArray names{"Loop", "One-Shot", "Synth", "Drum", "Vocal", "SFX"};
    return names;
}

const juce::StringArray& wavetableCategoryNames()
{
    static const juce::StringArray names{"Basic Osc", "Digital",    "Analog",
                                         "Spectral",  "Aggressive", "Instrument"};
    return names;
}

const juce::StringArray& presetCategoryNames()
{
    static const juce::StringArray names{"Bass", "Pad", "Lead", "Sequence", "Chord", "Granular"};
    return names;
}

const juce::Array<int>& contentRowHeights()
{
    // 1, 3, 4, 4, 6 and 6 rows of 61 pixels.
    static const juce::Array<int> heights{61, 183, 244, 244, 366, 366};
    return heights;
}

int contentRowHeight(std::optional<int> rowKind) noexcept
{
    const auto& heights = contentRowHeights();
    const int kind = rowKind.value_or(0);
    // The range test has to come first because getUnchecked() does no bounds check of its own. No
    // kind gives 61, kind 2 gives 244, and -1 or 6 gives 0.
    return kind >= 0 && kind < heights.size() ? heights.getUnchecked(kind) : 0;
}

const QXVContentPopupLabels& contentPopupLabels()
{
    // Filled in field order: noTag, addTag, favorites, all.
    static const QXVContentPopupLabels labels{"No tag", "Add tag", "Favorites", "All"};
    return labels;
}

const juce::StringArray& walkthroughNames()
{
    static const juce::StringArray names{"Full", "Engine", "Explore"};
    return names;
}

void initEditorConstants()
{
    // The results are dropped on purpose: each call is made so that its static is built now. An
    // accessor left out would still work, but would be built by its first user.
    BROWSER_VIEW_TAB_CLICKED();
    contentRowHeights();
    MOD_POPUP_NODE_ID();
    sampleCategoryNames();
    wavetableCategoryNames();
    presetCategoryNames();
    LOWEST_VISIBLE_KEY();
    SELECTED_KEYBOARD_PANEL();
    contentPopupLabels();
    walkthroughNames();
}
