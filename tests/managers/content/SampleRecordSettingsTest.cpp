/*
 * Checks the settings derived from a sample's database row: a root note from its key, and a tempo
 * and processing mode from its bpm, its tags and the host's tempo. Each case stores a row of its
 * own, with tags where needed, and asks by the returned uuid. A sample that is not factory content
 * gives no value.
 */
#include "managers/content/ContentTestSupport.h"
#include "managers/content/QXVSampleRecordSettings.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessaly::test;

namespace
{
class SampleRecordSettingsTest : public ::testing::Test
{
protected:
    class Processor : public ContentTestProcessor
    {
    public:
        // Replaces the host's tempo with a plain field, so a case can set any number, even NaN.
        float getHostBpm() override { return hostBpm; }
        float hostBpm = 120.0f;
    };

    // A sample row with the given numbers and tags; returns its uuid.
    std::string addSample(int index, bool factory, int keyRoot, int bpm, std::vector<std::string> tags = {})
    {
        // The offset fills the last group to twelve hex digits: index 99 gives 200000000063. An
        // index used twice in one test would overwrite the earlier row.
        const auto uuid =
            "0a0b0c0d-1e1f-4a2b-8c3d-" + juce::String::toHexString(0x200000000000LL + index).toStdString();
        auto record = sampleRecord(uuid, "Sample " + std::to_string(index), factory);
        record.key_root = keyRoot;
        record.bpm = bpm;
        auto& records = *processor.database->getRecords();
        EXPECT_TRUE(records.upsertRecord(record).value_or(false));
        std::vector<QXVDBTagging> taggings;
        for (const auto& name : tags)
        {
            QXVDBTag tag;
            tag.uuid = "tag-" + name;
            tag.name = name;
            tag.type = "Brenvikaudio::Content::Tag::Instrument";
            // The tag's uuid comes from its name, so cases that share a tag write the same row
            // again. Tags are stored before the taggings that refer to them.
            EXPECT_TRUE(records.upsertRecord(tag).value_or(false));
            taggings.push_back({tag.uuid, uuid, QXVTaggableTypes::sample});
        }
        if (!taggings.empty())
        {
            EXPECT_TRUE(records.upsertRecords(taggings).value_or(false));
        }
        return uuid;
    }

    ScopedTestFolders folders;
    Processor processor;
};
} // namespace

TEST_F(SampleRecordSettingsTest, AFactorySamplesKeyRootGivesItsRootNote)
{
    // Keys 1 to 12 map to notes 0 to 11, so 7 gives 6. Other numbers in a factory row give 0, not
    // an empty result; that is kept for other samples and unknown ids.
    const struct
    {
        bool factory;
        int keyRoot;
        std::optional<int> root;
    } cases[] = {{true, 1, 0},  {true, -1, 0},  {true, 0, 0},
                 {true, 7, 6},  {true, 12, 11}, {true, 13, 0},
                 {true, 61, 0}, {true, 500, 0}, {false, 12, std::nullopt}};
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keyRoot);
        const auto uuid = addSample(index++, c.factory, c.keyRoot, -1);
        EXPECT_EQ(QXVSampleRecordSettings::rootNoteOf(&processor, uuid), c.root);
    }
    EXPECT_EQ(QXVSampleRecordSettings::rootNoteOf(&processor, "0a0b0c0d-1e1f-4a2b-8c3d-000000000000"),
              std::nullopt);
    EXPECT_EQ(QXVSampleRecordSettings::rootNoteOf(&processor, ""), std::nullopt);
    EXPECT_EQ(QXVSampleRecordSettings::rootNoteOf(nullptr, "x"), std::nullopt);
}

TEST_F(SampleRecordSettingsTest, AFactorySamplesTempoAndTagsGiveItsFlexSettings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A bpm above zero wins; otherwise the host's tempo is rounded, so 87.6 gives 88. The result
    // is held within 1 and 999, and NaN gives 120. Drum gives mode 1 even beside Bass, Bass alone
    // gives 2, and anything else here gives 0.
    const struct
    {
        int bpm;
        float host;
        std::vector<std::string> tags;
        int sourceBpm;
        int mode;
    } cases[] = {
        {96, 133.0f, {"Drum", "Bass"}, 96, 1},
        {0, 133.4f, {"Bass"}, 133, 2},
        {-1, 87.6f, {}, 88, 0},
        {-1, 0.2f, {"Pad"}, 1, 0},
        {5000, 120.0f, {"Drum"}, 999, 1},
        {-1, 12000.0f, {}, 999, 0},
        {-1, nan, {}, 120, 0},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(index);
        processor.hostBpm = c.host;
        const auto flex =
            QXVSampleRecordSettings::flexSettingsOf(&processor, addSample(index++, true, -1, c.bpm, c.tags));
        ASSERT_TRUE(flex.has_value());
        EXPECT_EQ(flex->sourceBpm, c.sourceBpm);
        EXPECT_EQ(flex->processingMode, c.mode);
    }
    EXPECT_FALSE(QXVSampleRecordSettings::flexSettingsOf(&processor, addSample(99, false, -1, 96, {"Drum"}))
                     .has_value());
}
