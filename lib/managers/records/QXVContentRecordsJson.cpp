/*
 * Turns back-end JSON objects into author, pack, tag and wavetable records. The work is split in
 * two: firstMalformedKey checks an object against a rule table and changes nothing, while the
 * fromJson methods copy what fits and skip the rest without reporting it. A caller that wants all
 * or nothing therefore has to run the check first. Both sides share small helpers that look a key
 * up once and test its type before reading, so a wrong type doesn't throw.
 */
#include "QXVContentRecords.h"

#include "constants/QXVContentFileNames.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A missing key, a null or another type leaves target as it was, so a reused record keeps its
// earlier value.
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
    if (it == object.end())
        return;
    // Accepts what jsonToInt32 converts, so true is stored as 1, while a string or null leaves
    // target alone.
    if (const auto value = jsonToInt32(*it))
        target = *value;
}

bool holds(const nlohmann::json& value, QXVJsonKeyType type, bool uuidKey)
{
    switch (type)
    {
    case QXVJsonKeyType::text:
        // The string test must come first, because get_ref throws on a value of another type.
        return value.is_string() && (!uuidKey || isContentUuid(value.get_ref<const std::string&>()));
    case QXVJsonKeyType::flag:
        return value.is_boolean();
    case QXVJsonKeyType::number:
        // Booleans pass as numbers here because jsonToInt32 reads them as 1 or 0.
        return value.is_number() || value.is_boolean();
    case QXVJsonKeyType::numberArray:
        // An empty array passes, since all_of is true for no elements.
        return value.is_array() &&
               std::all_of(value.begin(), value.end(), [](const auto& v) { return v.is_number(); });
    case QXVJsonKeyType::object:
        return value.is_object();
    }
    return false;
}
} // namespace

std::optional<int32_t> jsonToInt32(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    // Keeps the low 32 bits instead of clamping: 4294967295 becomes -1. It is tested before
    // is_number_integer, which is also true for unsigned values.
    if (value.is_number_unsigned())
        return static_cast<int32_t>(static_cast<uint32_t>(value.get<uint64_t>()));
    if (value.is_number_integer())
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value.get<int64_t>())));
    if (value.is_number_float())
    {
        // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2.
        const double number = std::trunc(value.get<double>());
        if (std::isnan(number))
            return 0;
        // The clamp comes before the cast because converting an out-of-range double to an integer
        // is undefined; 1e12 gives 2147483647.
        return static_cast<int32_t>(std::clamp(number, double(INT32_MIN), double(INT32_MAX)));
    }
    return std::nullopt;
}

std::optional<std::vector<char>> jsonToThumbnailLevels(const nlohmann::json& value, size_t count)
{
    if (!holds(value, QXVJsonKeyType::numberArray, false))
        return std::nullopt;
    // The result has count floats whatever the array's length: with count 4, [0.5, 1] gives 16
    // bytes whose last 8 are zero, and extra elements are dropped.
    std::vector<char> bytes(count * sizeof(float), 0);
    for (size_t i = 0; i < count && i < value.size(); ++i)
    {
        const float level = value[i].get<float>();
        std::memcpy(bytes.data() + i * sizeof(float), &level, sizeof(float));
    }
    return bytes;
}

// Returns nullptr when the object fits, "" when it is no object, else the first offending key in
// rule order. Compare with nullptr, since "" is also a failure.
const char* firstMalformedKey(const nlohmann::json& object, const std::vector<QXVJsonKeyRule>& rules)
{
    if (!object.is_object())
        return "";
    for (const auto& rule : rules)
    {
        const auto it = object.find(rule.key);
        // Optional excuses only absence: "credited": null is still reported as malformed.
        if (it == object.end() && rule.optional)
            continue;
        // The key "id" must hold a content uuid in whichever table it appears.
        if (it == object.end() || !holds(*it, rule.type, std::strcmp(rule.key, "id") == 0))
            return rule.key;
    }
    return nullptr;
}

const std::vector<QXVJsonKeyRule>& authorJsonRules()
{
    using K = QXVJsonKeyType;
    static const std::vector<QXVJsonKeyRule> rules{
        {"id", K::text}, {"name", K::text}, {"primaryImageEtag", K::text}};
    return rules;
}

const std::vector<QXVJsonKeyRule>& packJsonRules()
{
    using K = QXVJsonKeyType;
    static const std::vector<QXVJsonKeyRule> rules{{"id", K::text},
                                                   {"name", K::text},
                                                   {"tagline", K::text},
                                                   {"description", K::text},
                                                   {"defaultContent", K::flag},
                                                   {"primaryImageEtag", K::text},
                                                   {"recentlyPublished", K::flag},
                                                   {"recentlyUpdated", K::flag},
                                                   {"credited", K::flag, true},
                                                   {"contentCount", K::number}};
    return rules;
}

const std::vector<QXVJsonKeyRule>& tagJsonRules()
{
    using K = QXVJsonKeyType;
    static const std::vector<QXVJsonKeyRule> rules{{"id", K::text}, {"name", K::text}, {"type", K::text}};
    return rules;
}

void QXVDBPresetPackAuthor::fromJson(QXVDBPackAuthorRecord& author, const nlohmann::json& object)
{
    if (!object.is_object())
        return;
    readText(object, "id", author.uuid);
    readText(object, "name", author.name);
    readText(object, "primaryImageEtag", author.primary_image_etag);
}

void QXVDBTag::fromJson(QXVDBTag& tag, const nlohmann::json& object)
{
    if (!object.is_object())
        return;
    readText(object, "id", tag.uuid);
    readText(object, "name", tag.name);
    readText(object, "type", tag.type);
}

void QXVDBPresetPack::fromJson(QXVDBPackRecord& pack, const nlohmann::json& object,
                               const std::string& authorId)
{
    // Set before the object check, so these two fields change even when the JSON is no object.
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
    // Without an array the stored levels stay untouched; this return makes the thumbnail the last
    // step, so fields read after it would be skipped.
    if (levels == object.end() || !levels->is_array())
        return;
    std::vector<char> bytes(thumbnailLevelCount * sizeof(float), 0);
    for (size_t i = 0; i < thumbnailLevelCount && i < levels->size(); ++i)
    {
        const auto& value = (*levels)[i];
        // Unlike jsonToThumbnailLevels, which refuses the whole array, one non-number here becomes
        // 0 and its neighbours keep their positions.
        const float level = value.is_number() ? value.get<float>() : 0.0f;
        std::memcpy(bytes.data() + i * sizeof(float), &level, sizeof(float));
    }
    wavetable.thumbnail_levels = std::move(bytes);
}
