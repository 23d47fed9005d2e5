/*
 * Pins the exact values behind shared constants: key texts, menu lists, row heights, the
 * popup-to-source mapping and the version text. The expected side of a check is written out as a
 * literal instead of being read from the constants, so an edit to a header shows up as a failure
 * even when the code using it still agrees with itself. Most tests are a local table and a loop,
 * with rows on both sides of each limit. The tests share no state and can run in any order.
 */
#include "constants/QXVEditorConstants.h"
#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVTopBarConstants.h"
#include "constants/QXVVersion.h"

#include <gtest/gtest.h>

#include <optional>

TEST(UnitConstants, KeysHaveTheirExactTexts)
{
    const auto& global = globalSettingsKeys();
    const auto& session = sessionKeys();
    const auto& graph = graphStateKeys();
    const auto& levels = levelKeys();
    const struct
    {
        // Held by value: toString() and the plain text accessors both end up as a juce::String
        // that the row keeps until the loop reads it.
        juce::String actual;
        const char* expected;
    } keys[] = {
        // The processor's developer keys of the test sample.
        {global.PLAY_STANDALONE_TEST_SAMPLE.toString(), "PLAY_STANDALONE_TEST_SAMPLE"},
        {global.STANDALONE_TEST_SAMPLE_PATH_ID.toString(), "STANDALONE_TEST_SAMPLE_PATH_ID"},
        // The level table.
        {levels.inputLeft, "INPUT_AMP_LEFT"},
        {levels.inputRight, "INPUT_AMP_RIGHT"},
        {levels.outputLeft, "OUTPUT_AMP_LEFT"},
        {levels.outputRight, "OUTPUT_AMP_RIGHT"},
        // The global settings.
        {global.GLOBAL_INFO.toString(), "GLOBAL_INFO"},
        {global.ENABLE_OPEN_GL.toString(), "ENABLE_OPEN_GL"},
        {global.POINT_TO_STAGING.toString(), "POINT_TO_STAGING"},
        {global.FRAME_RATE_INDEX.toString(), "FRAME_RATE_INDEX"},
        {global.EDITOR_SCALE_FACTOR.toString(), "EDITOR_SCALE_FACTOR"},
        {global.TOOLTIP_STATE.toString(), "TOOLTIP_STATE"},
        {global.ONBOARDING_FLOW_COMPLETED.toString(), "ONBOARDING_FLOW_COMPLETED"},
        {global.LOG_LEVEL.toString(), "LOG_LEVEL"},
        {global.CRASH_LOG.toString(), "CRASH_LOG"},
        {global.DEV_FEATURES_MODE.toString(), "DEV_FEATURES_MODE"},
        {global.DEV_FEATURES_VALUE_TREE.toString(), "DEV_FEATURES_VALUE_TREE"},
        // The session.
        {session.SessionInfo.toString(), "SessionInfo"},
        {session.GLOBAL_BPM_SCALAR.toString(), "GLOBAL_BPM_SCALAR"},
        {session.BROWSER_SORT_TYPE.toString(), "BROWSER_SORT_TYPE"},
        {session.IS_NEW_SESSION.toString(), "IS_NEW_SESSION"},
        {session.SESSION_ID.toString(), "SESSION_ID"},
        {BROWSER_VIEW_TAB_CLICKED().toString(), "BROWSER_VIEW_TAB_CLICKED"},
        {MOD_POPUP_NODE_ID(), "MOD_POPUP_NODE_ID"},
        {LOWEST_VISIBLE_KEY().toString(), "LOWEST_VISIBLE_KEY"},
        {SELECTED_KEYBOARD_PANEL().toString(), "SELECTED_KEYBOARD_PANEL"},
        // Graph state and processor state.
        {graph.Connection.toString(), "Connection"},
        {graph.SourceNode.toString(), "SourceNode"},
        {graph.SourceChannel.toString(), "SourceChannel"},
        {graph.DestinationNode.toString(), "DestinationNode"},
        {graph.DestinationChannel.toString(), "DestinationChannel"},
        {graph.CLOUD_SEARCH_MODE_ACTIVE.toString(), "CLOUD_SEARCH_MODE_ACTIVE"},
        {graph.OversamplingFactor.toString(), "OversamplingFactor"},
        {graph.InternalBlockSize.toString(), "InternalBlockSize"},
        {graph.PROCESSOR_PROFILING.toString(), "PROCESSOR_PROFILING"},
    };
    for (const auto& key : keys)
        EXPECT_EQ(key.actual, key.expected);
}

TEST(UnitConstants, BrowserAndMenuLists)
{
    const struct
    {
        const char* name;
        const juce::StringArray& list;
        int size;
        const char* first;
        const char* last;
    } lists[] = {
        {"samples", sampleCategoryNames(), 6, "Loop", "SFX"},
        {"wavetables", wavetableCategoryNames(), 6, "Basic Osc", "Instrument"},
        {"presets", presetCategoryNames(), 6, "Bass", "Granular"},
        {"walkthroughs", walkthroughNames(), 3, "Full", "Explore"},
        {"no update check", noUpdateCheckProducts(), 4, "Harlund", "Ostrel"},
    };
    for (const auto& l : lists)
    {
        SCOPED_TRACE(l.name);
        // ASSERT, because with another size the index size - 1 would no longer be the last entry
        // and the checks below would mislead. It ends the whole test, so the lists further down
        // are then not looked at.
        ASSERT_EQ(l.list.size(), l.size);
        EXPECT_EQ(l.list[0], l.first);
        EXPECT_EQ(l.list[l.size - 1], l.last);
    }
    // With three entries, "Full" first and "Explore" last, this can hold only for index 1: the
    // menu starts after the first walkthrough.
    EXPECT_EQ(walkthroughNames()[firstWalkthroughInMenu], "Engine");

    const auto& labels = contentPopupLabels();
    EXPECT_EQ(juce::StringArray(labels.noTag, labels.addTag, labels.favorites, labels.all),
              juce::StringArray({"No tag", "Add tag", "Favorites", "All"}));
}

TEST(UnitConstants, TheUpdateCheckSkipsOnlyTheListedProducts)
{
    EXPECT_FALSE(noUpdateCheckProducts().contains("Tessaly"));
    EXPECT_TRUE(isUpdateCheckedProduct("Tessaly"));
    for (const auto& product : noUpdateCheckProducts())
        EXPECT_FALSE(isUpdateCheckedProduct(product)) << product;
    // Exact, case-sensitive text.
    EXPECT_TRUE(isUpdateCheckedProduct("harlund"));
    // The trailing space makes this a different text from the listed "Harlund", so the product is
    // still checked: names are not trimmed before the comparison.
    EXPECT_TRUE(isUpdateCheckedProduct("Harlund "));
}

TEST(UnitConstants, ContentRowHeightsByKind)
{
    const struct
    {
        // An empty kind is a case of its own: it gets the height of kind 0, whereas a number
        // outside the table gets 0.
        std::optional<int> kind;
        // Heights are multiples of 61: kinds 0 to 5 give 1, 3, 4, 4, 6 and 6 times that, for
        // example 3 * 61 = 183. The rows 6 and -1 lie just outside at either end.
        int height;
    } cases[] = {{0, 61},  {1, 183}, {2, 244}, {3, 244},          {4, 366},
                 {5, 366}, {6, 0},   {-1, 0},  {std::nullopt, 61}};
    for (const auto& c : cases)
        EXPECT_EQ(contentRowHeight(c.kind), c.height) << c.kind.value_or(-99);
    EXPECT_EQ(contentRowHeights().size(), 6);
}

TEST(UnitConstants, StoredPopupModuleReopensOnlyAModulationSource)
{
    // Stored values 3 to 49 map to a source by taking off 3, so 7 gives 4 and 49 gives 46. The
    // neighbours 2 and 50 pin both ends of that range, and -1 means there is no source to reopen.
    const std::pair<int, int> cases[] = {{-1, -1}, {0, -1},  {2, -1},  {3, 0},
                                         {7, 4},   {49, 46}, {50, -1}, {175, -1}};
    for (const auto& [stored, source] : cases)
        EXPECT_EQ(modulationSourceForPopup(stored), source) << stored;
    EXPECT_EQ(defaultLowestVisibleKey, 53);
}

TEST(UnitConstants, VersionText)
{
    // Both texts stay alive until the address check. Had the first been freed, the second could
    // reuse its memory and the addresses would say nothing.
    const auto first = getVersionText();
    const auto second = getVersionText();
    EXPECT_EQ(first, "2.2.1r10");
    EXPECT_EQ(first.length(), 8);
    // Each call builds its own text.
    EXPECT_NE(first.getCharPointer().getAddress(), second.getCharPointer().getAddress());
}
