/*
 * Feeds parsed JSON to the pack and wavetable `fromJson` functions and checks which record members
 * change. Records are filled beforehand where a test has to tell a member left alone from one
 * overwritten. The cases mix good values with values of another type, so they pin down that a
 * mismatch skips that member without failing the whole record.
 */
#include "managers/records/QXVContentRecords.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>

TEST(ContentRecordsJson, APackTakesTheMembersThatAreThereWithTheirTypes)
{
    QXVDBWavetablePack pack;
    pack.name = "kept";
    pack.content_count = 7;
    // The number for `name` and the string for `recentlyPublished` have unsuitable types, so
    // "kept" and false survive. 1e12 parses as a floating value, which takes the clamping path
    // instead of replacing 7 with a wrapped number.
    const auto json = nlohmann::json::parse(R"({"id": "p", "name": 5, "tagline": "t", "description": "d",
        "defaultContent": true, "primaryImageEtag": "\"e\"", "recentlyPublished": "yes",
        "recentlyUpdated": true, "contentCount": 1e12})");
    QXVDBPresetPack::fromJson(pack, json, "author");
    EXPECT_EQ(pack.uuid, "p");
    EXPECT_EQ(pack.name, "kept");
    EXPECT_EQ(pack.tagline, "t");
    EXPECT_EQ(pack.description, "d");
    EXPECT_TRUE(pack.default_content);
    EXPECT_EQ(pack.primary_image_etag, "\"e\"");
    EXPECT_FALSE(pack.recently_published);
    EXPECT_TRUE(pack.recently_updated);
    EXPECT_EQ(pack.content_count, 2147483647); // a floating count is clamped to 32 bits
    EXPECT_EQ(pack.author_id, "author");
    EXPECT_TRUE(pack.factory);
    EXPECT_EQ(pack.taggable_type, "wavetable_pack");

    for (const auto& other : {nlohmann::json::array(), nlohmann::json("text"), nlohmann::json()})
    {
        QXVDBSamplePack untouched;
        EXPECT_NO_THROW(QXVDBPresetPack::fromJson(untouched, other, "a"));
        EXPECT_EQ(untouched.uuid, "");
    }
}

TEST(ContentRecordsJson, AWavetableThumbnailIsCutOrFilledToFourHundredEightyLevels)
{
    const auto levelsOf = [](const QXVDBWavetable& w)
    {
        // The record stores levels as raw bytes, so 480 levels take 1920 bytes; copying them out
        // avoids reading floats through a byte pointer.
        std::vector<float> levels(w.thumbnail_levels.size() / sizeof(float));
        std::memcpy(levels.data(), w.thumbnail_levels.data(), levels.size() * sizeof(float));
        return levels;
    };
    QXVDBWavetable shortOne;
    QXVDBWavetable::fromJson(shortOne, nlohmann::json::parse(R"({"id": "w", "displayName": "W",
        "thumbnailLevels": [0.5, "x", -0.25], "wavEtag": "\"a\"", "demoEtag": 3})"),
                             "pack");
    auto levels = levelsOf(shortOne);
    ASSERT_EQ(levels.size(), 480u);
    EXPECT_EQ(levels[0], 0.5f);
    // The string "x" keeps its slot as zero, so -0.25 stays at index 2 and does not move to 1.
    EXPECT_EQ(levels[1], 0.0f);
    EXPECT_EQ(levels[2], -0.25f);
    EXPECT_EQ(levels[479], 0.0f);
    EXPECT_EQ(shortOne.display_name, "W");
    EXPECT_EQ(shortOne.primary_asset_etag, "\"a\"");
    EXPECT_EQ(shortOne.preview_asset_etag, "");
    EXPECT_EQ(shortOne.pack_id, "pack");
    EXPECT_EQ(shortOne.path, "content_folder");

    nlohmann::json many = nlohmann::json::object();
    many["thumbnailLevels"] = std::vector<double>(600, 0.75);
    QXVDBWavetable longOne;
    QXVDBWavetable::fromJson(longOne, many, "pack");
    levels = levelsOf(longOne);
    ASSERT_EQ(levels.size(), 480u);
    EXPECT_EQ(levels[479], 0.75f);

    QXVDBWavetable none;
    // Two bytes cannot hold a float, so a size still at 2 shows that a non-array value neither
    // cleared nor padded the old levels.
    none.thumbnail_levels = {1, 2};
    QXVDBWavetable::fromJson(none, nlohmann::json::parse(R"({"thumbnailLevels": "no"})"), "p");
    EXPECT_EQ(none.thumbnail_levels.size(), 2u);
}
