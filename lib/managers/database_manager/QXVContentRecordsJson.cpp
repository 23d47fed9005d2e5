/*
 * Fills pack and wavetable records from JSON objects through small readers that copy a value only
 * when its key is present with the expected type. Anything else leaves the field as it was, so a
 * reused record keeps its earlier values there. The owner's id and the factory flag are set before
 * the object is looked at, and therefore even when it is no JSON object.
 */
#include "QXVContentRecords.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace
{
void readText(const nlohmann::json& object, const char* key, std::string& target)
{
    const auto it = object.find(key);
    if (it != object.end() && it->is_string())
        target = it->get<std::string>();
}

void readFlag(const nlohmann::json& object, const char* key, bool& target)
{
    const auto it = object.find(key);
    if (it != object.end() && it->is_boolean())
        target = it->get<bool>();
}

void readInt32(const nlohmann::json& object, const char* key, int32_t& target)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return;
    // Read as 64 bits so the range can be tested before narrowing: 3000000000 leaves the target
    // unchanged instead of wrapping to a negative count.
    const auto value = it->get<int64_t>();
    if (value >= INT32_MIN && value <= INT32_MAX)
        target = static_cast<int32_t>(value);
}
} // namespace

void QXVDBPresetPack::fromJson(QXVDBPackRecord& pack, const nlohmann::json& object,
                               const std::string& authorId)
{
    pack.author_id = authorId;
    pack.factory = true;
    if (!object.is_object())
        return;
    readText(object, "id", pack.uuid);
    readText(object, "name", pack.name);
    readText(object, "tagline", pack.tagline);
    readText(object, "description", pack.description);
    readFlag(object, "defaultContent", pack.default_content);
    readText(object, "primaryImageEtag", pack.primary_image_etag);
    readFlag(object, "recentlyPublished", pack.recently_published);
    readFlag(object, "recentlyUpdated", pack.recently_updated);
    readInt32(object, "contentCount", pack.content_count);
}

void QXVDBWavetable::fromJson(QXVDBWavetable& wavetable, const nlohmann::json& object,
                              const std::string& packId)
{
    wavetable.pack_id = packId;
    wavetable.factory = true;
    if (!object.is_object())
        return;
    readText(object, "id", wavetable.uuid);
    readText(object, "name", wavetable.name);
    readText(object, "displayName", wavetable.display_name);
    readText(object, "wavEtag", wavetable.primary_asset_etag);
    readText(object, "demoEtag", wavetable.preview_asset_etag);
    readFlag(object, "recentlyPublished", wavetable.recently_published);

    const auto levels = object.find("thumbnailLevels");
    if (levels == object.end() || !levels->is_array())
        return;
    // The size is fixed whatever the array holds: with three entries the first three floats are
    // filled and the rest stay zero, while entries past thumbnailLevelCount are ignored.
    std::vector<char> bytes(thumbnailLevelCount * sizeof(float), 0);
    for (size_t i = 0; i < thumbnailLevelCount && i < levels->size(); ++i)
    {
        const auto& value = (*levels)[i];
        // An entry that is no number becomes 0 but keeps its place, so the levels after it do not
        // shift.
        const float level = value.is_number() ? value.get<float>() : 0.0f;
        std::memcpy(bytes.data() + i * sizeof(float), &level, sizeof(float));
    }
    wavetable.thumbnail_levels = std::move(bytes);
}
