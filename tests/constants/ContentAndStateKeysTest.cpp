// The content and state names every unit spells alike: default content, pack
// files, database tables, preset sections, the preset record, view and
// session keys.

#include "constants/QXVDefaultContent.h"
#include "constants/QXVNodeStateIds.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVSharedConstants.h"
#include "constants/QXVVersion.h"

#include <gtest/gtest.h>

TEST(ContentAndStateKeys, DefaultContentAndPackFiles)
{
    EXPECT_EQ(QXVDefaultContent::defaultWavetableName(), "Saw Square Sine");
    EXPECT_EQ(QXVDefaultContent::defaultWavetableUuid(), "31731208-35fa-fce8-9d01-5be16dbc5df7");
    EXPECT_EQ(QXVDefaultContent::defaultWavetableKey(), "default_wavetable_saw_square_sine");
    EXPECT_EQ(QXVDefaultContent::packDescriptionFile(), "pack.json");
    EXPECT_EQ(QXVDefaultContent::primaryImageFile(), "primary_image.png");
    EXPECT_EQ(QXVDefaultContent::previewFile(), "preview.rz_mp3");
    EXPECT_EQ(QXVDefaultContent::previewFile().length(), 14);
    EXPECT_EQ(getVersionText(), "2.2.1r10");
}

// Both lists are compared with their order, so moving an entry fails just as renaming one does.
TEST(ContentAndStateKeys, TablesSectionsAndTheNodeProperties)
{
    const juce::StringArray tables{"tag",
                                   "tagging",
                                   "favorite",
                                   "preset_content",
                                   "preset_pack_author",
                                   "preset_pack",
                                   "preset",
                                   "sample_pack_author",
                                   "sample_pack",
                                   "sample",
                                   "wavetable_pack_author",
                                   "wavetable_pack",
                                   "wavetable"};
    EXPECT_EQ(QXVDefaultContent::contentDatabaseTables(), tables);

    const juce::StringArray sections{
        "Node_Properties", "Processor_Group_States", "Processor_Group_Bank_States",
        "Parameters",      "Global_Properties",      "Connections"};
    EXPECT_EQ(QXVDefaultContent::presetStateSectionNames(), sections);
    // The PresetSection constants are positions in this list: parameters must be 3 and connections
    // 5. A section inserted ahead of them means renumbering the constants.
    EXPECT_EQ(sections[QXVDefaultContent::PresetSection::parameters], "Parameters");
    EXPECT_EQ(sections[QXVDefaultContent::PresetSection::connections], "Connections");

    const auto& names = QXVNodeStateIds::nodeStatePropertyNames();
    // Stops the test on a wrong count, before the two entries are indexed.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], juce::Identifier("Bypassed"));
    EXPECT_EQ(names[1], juce::Identifier("SubPresetName"));
    EXPECT_EQ(QXVNodeStateIds::legacyVoiceModeKey(), juce::Identifier("MonophonicModeActive"));
    EXPECT_EQ(QXVNodeStateIds::legacyGlideKey(), juce::Identifier("AlwaysGlide"));
}

// The four attribute texts are compared field by field, so two swapped texts fail even though the
// set of texts is the same.
TEST(ContentAndStateKeys, ThePresetRecordOfThePluginState)
{
    EXPECT_EQ(QXVDefaultContent::presetRecordTag(), "session_preset_meta");
    const auto& attributes = QXVDefaultContent::presetRecordAttributes();
    EXPECT_EQ(attributes.path, "preset_file_path");
    EXPECT_EQ(attributes.pack, "preset_file_pack");
    EXPECT_EQ(attributes.name, "preset_file_name");
    EXPECT_EQ(attributes.uid, "preset_file_uid");
    EXPECT_EQ(attributes.uid.length(), 15);
}

TEST(ContentAndStateKeys, ViewAndSessionKeys)
{
    EXPECT_EQ(viewKeys().SELECTED_PANEL_ID, juce::Identifier("SELECTED_PANEL_ID"));
    EXPECT_EQ(viewKeys().DEFAULT_VIEW, juce::Identifier("DEFAULT_VIEW"));
    EXPECT_EQ(sessionInfoKey(), "SessionInfo");
    // The key can be had from the accessor or from sessionKeys(). If the two drifted apart, code
    // using one would miss what code using the other had stored.
    EXPECT_EQ(sessionInfoKey(), sessionKeys().SessionInfo.toString());
    EXPECT_EQ(browserSortTypeKey(), sessionKeys().BROWSER_SORT_TYPE);

    // Sort type 0 has an entry of its own with a default-constructed name, so the map holds three
    // entries, not two. The whole map is compared, which rules out further sort types.
    const std::map<int, juce::String> expected{{0, {}}, {1, "alpha"}, {2, "recent"}};
    EXPECT_EQ(sortKeyByBrowserSortType(), expected);
    // Called after the map has been read, to show that running the set-up again adds no entry.
    initSharedConstants();
    EXPECT_EQ(sortKeyByBrowserSortType().size(), 3u) << "never extended after load";
}

// The first text for a key wins: the second call with 1 must leave "alpha" in place and still not
// fail.
TEST(ContentAndStateKeys, InsertSortKeyKeepsAnExistingEntry)
{
    std::map<int, juce::String> map;
    insertSortKey(map, 1, "alpha");
    insertSortKey(map, 1, "other");
    // An empty name counts as an entry too, so the keys 1 and 0 make a size of 2.
    insertSortKey(map, 0, {});
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(1), "alpha");
    EXPECT_EQ(map.at(0), "");
}

// The count is read on both sides of the call: the group already exists before initSharedConstants
// runs here, and the call must not build a second one.
TEST(ContentAndStateKeys, TheGroupIsBuiltOnceAtLoad)
{
    EXPECT_EQ(QXVDefaultContent::constructionCount(), 1);
    initSharedConstants();
    EXPECT_EQ(QXVDefaultContent::constructionCount(), 1);
}
