#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The records of the content database, one plain value type per table. Field
// names are the column names; texts hold UTF-8 bytes as stored.

// The kind words that records carry in `taggable_type` and link rows beside a uuid.
namespace QXVTaggableTypes
{
inline constexpr char preset[] = "preset";
inline constexpr char sample[] = "sample";
inline constexpr char wavetable[] = "wavetable";
inline constexpr char presetPack[] = "preset_pack";
inline constexpr char samplePack[] = "sample_pack";
inline constexpr char wavetablePack[] = "wavetable_pack";
inline constexpr char presetPackAuthor[] = "preset_pack_author";
inline constexpr char samplePackAuthor[] = "sample_pack_author";
inline constexpr char wavetablePackAuthor[] = "wavetable_pack_author";
} // namespace QXVTaggableTypes

// A tag that the back-end defines.
struct QXVDBTag
{
    std::string uuid;
    std::string name;
    std::string type; // category name, e.g. "Brenvikaudio::Content::Tag::HarlunePresetGenre"

    // Fills "id", "name" and "type"; other keys are ignored. A missing or
    // wrong-typed member leaves its field as it was; nothing throws.
    static void fromJson(QXVDBTag& tag, const nlohmann::json& object);
};

// One tag attached to one record.
struct QXVDBTagging
{
    std::string tag_uuid;
    std::string taggable_uuid;
    std::string taggable_type;
};

// One record the user marked as a favourite.
struct QXVDBFavorite
{
    std::string taggable_uuid;
    std::string taggable_type;
    bool needs_sync = true; // still to be sent to the back-end
};

// One sample or wavetable that a preset uses.
struct QXVDBPresetContent
{
    std::string preset_uuid;
    std::string preset_type;
    std::string content_uuid;
    std::string content_type;
};

// The layout shared by the three pack-author records.
struct QXVDBPackAuthorRecord
{
    std::string uuid;
    std::string taggable_type;
    std::string name;
    std::string primary_image_etag;
};

// The layout shared by the three pack records.
struct QXVDBPackRecord
{
    std::string uuid;
    std::string author_id;
    std::string taggable_type;
    std::string name;
    std::string tagline;
    std::string description;
    bool factory = false;
    bool default_content = false;
    std::string primary_image_etag;
    bool recently_published = false;
    bool recently_updated = false;
    int32_t content_count = -1; // -1 until known
};

// The layout shared by presets and samples.
struct QXVDBKeyedContentRecord
{
    std::string uuid;
    std::string pack_id;
    std::string taggable_type;
    std::string name;
    std::string display_name;
    int32_t key_root = -1;
    int32_t key_mode = -1;
    int32_t bpm = -1;
    std::vector<char> thumbnail_levels; // 32-bit floats in native byte order
    bool factory = true;
    bool downloaded = false;
    std::string path = "content_folder";
    std::string primary_asset_etag;
    std::string preview_asset_etag;
    bool recently_published = false;
};

struct QXVDBPresetPackAuthor : QXVDBPackAuthorRecord
{
    QXVDBPresetPackAuthor() { taggable_type = QXVTaggableTypes::presetPackAuthor; }

    // Fills an author record of any kind from a back-end author object: "id",
    // "name" and "primaryImageEtag"; taggable_type kept. A missing or
    // wrong-typed member leaves its field as it was; nothing throws.
    static void fromJson(QXVDBPackAuthorRecord& author, const nlohmann::json& object);
};
struct QXVDBSamplePackAuthor : QXVDBPackAuthorRecord
{
    QXVDBSamplePackAuthor() { taggable_type = QXVTaggableTypes::samplePackAuthor; }
};
struct QXVDBWavetablePackAuthor : QXVDBPackAuthorRecord
{
    QXVDBWavetablePackAuthor() { taggable_type = QXVTaggableTypes::wavetablePackAuthor; }
};

struct QXVDBPresetPack : QXVDBPackRecord
{
    QXVDBPresetPack() { taggable_type = QXVTaggableTypes::presetPack; }

    // Fills a pack record of any kind from a back-end pack object: "id",
    // "name", "tagline", "description", "defaultContent", "primaryImageEtag",
    // "recentlyPublished", "recentlyUpdated" and "contentCount" (see
    // jsonToInt32); the author id as given, factory true, taggable_type kept.
    // A missing or wrong-typed member leaves its field as it was; nothing
    // throws.
    static void fromJson(QXVDBPackRecord& pack, const nlohmann::json& object, const std::string& authorId);
};
struct QXVDBSamplePack : QXVDBPackRecord
{
    QXVDBSamplePack() { taggable_type = QXVTaggableTypes::samplePack; }
};
struct QXVDBWavetablePack : QXVDBPackRecord
{
    QXVDBWavetablePack() { taggable_type = QXVTaggableTypes::wavetablePack; }
};

struct QXVDBPreset : QXVDBKeyedContentRecord
{
    QXVDBPreset() { taggable_type = QXVTaggableTypes::preset; }
};
struct QXVDBSample : QXVDBKeyedContentRecord
{
    QXVDBSample() { taggable_type = QXVTaggableTypes::sample; }
};

struct QXVDBWavetable
{
    std::string uuid;
    std::string pack_id;
    std::string taggable_type = QXVTaggableTypes::wavetable;
    std::string name;
    std::string display_name;
    bool factory = true;
    bool downloaded = false;
    std::string path = "content_folder";
    std::vector<char> thumbnail_levels; // 32-bit floats in native byte order
    std::string primary_asset_etag;
    std::string preview_asset_etag;
    bool recently_published = false;

    // Number of levels in the thumbnail of a wavetable.
    static constexpr size_t thumbnailLevelCount = 480;

    // Fills the record from a back-end wavetable object: "id", "name",
    // "displayName", "thumbnailLevels" (cut or filled with zeros to 480
    // levels), "wavEtag", "demoEtag" and "recentlyPublished"; the pack id as
    // given, factory true; other fields kept. A missing or wrong-typed member
    // leaves its field as it was; nothing throws.
    static void fromJson(QXVDBWavetable& wavetable, const nlohmann::json& object, const std::string& packId);
};

// A back-end number or flag as a 32-bit signed value: false and true give 0
// and 1, an integer keeps its low 32 bits, a floating value is truncated
// toward zero and clamped to the 32-bit range (NaN gives 0). Empty for any
// other JSON type.
std::optional<int32_t> jsonToInt32(const nlohmann::json& value);

// The back-end's thumbnail levels as the records store them: `count` 32-bit
// floats, cut when longer, zero-filled when shorter. Empty when the value is
// no array of numbers.
std::optional<std::vector<char>> jsonToThumbnailLevels(const nlohmann::json& value, size_t count);

// The JSON types that the back-end objects' required keys hold.
enum class QXVJsonKeyType
{
    text,
    flag,
    number, // number or flag
    numberArray,
    object
};

struct QXVJsonKeyRule
{
    const char* key;
    QXVJsonKeyType type;
    // A key that may be absent; when present it must hold its type.
    bool optional = false;
};

// The first required key that is missing or holds another type (a text key
// named "id" must also be a content uuid; an optional key only when present
// with another type); "" when `object` is not an object at all; nullptr when
// every rule holds.
const char* firstMalformedKey(const nlohmann::json& object, const std::vector<QXVJsonKeyRule>& rules);

// The required keys of the back-end's author, pack and tag objects.
const std::vector<QXVJsonKeyRule>& authorJsonRules();
const std::vector<QXVJsonKeyRule>& packJsonRules();
const std::vector<QXVJsonKeyRule>& tagJsonRules();

// What belongs to a content or pack kind: its pack and author records and its
// content family (0 samples, 1 wavetables, 2 presets, with their packs).
template <typename T> struct QXVContentKind;

template <> struct QXVContentKind<QXVDBPreset>
{
    using Pack = QXVDBPresetPack;
    using Author = QXVDBPresetPackAuthor;
    static constexpr int family = 2;
};
template <> struct QXVContentKind<QXVDBSample>
{
    using Pack = QXVDBSamplePack;
    using Author = QXVDBSamplePackAuthor;
    static constexpr int family = 0;
};
template <> struct QXVContentKind<QXVDBWavetable>
{
    using Pack = QXVDBWavetablePack;
    using Author = QXVDBWavetablePackAuthor;
    static constexpr int family = 1;
};
template <> struct QXVContentKind<QXVDBPresetPack>
{
    using Author = QXVDBPresetPackAuthor;
    static constexpr int family = 2;
};
template <> struct QXVContentKind<QXVDBSamplePack>
{
    using Author = QXVDBSamplePackAuthor;
    static constexpr int family = 0;
};
template <> struct QXVContentKind<QXVDBWavetablePack>
{
    using Author = QXVDBWavetablePackAuthor;
    static constexpr int family = 1;
};

// A content record with what a browser row shows beside it.
template <typename T> struct QXVDBContentEntry
{
    T record;
    typename QXVContentKind<T>::Pack pack;
    typename QXVContentKind<T>::Author author;
    std::vector<QXVDBTag> tags;
    int32_t packDownloadedCount = -1; // downloaded records in the pack; -1 until counted
    int listIndex = -1;               // place in the list that shows it; -1 in none
};

template <> struct QXVDBContentEntry<QXVDBPreset>
{
    QXVDBPreset record;
    QXVDBPresetPack pack;
    QXVDBPresetPackAuthor author;
    std::vector<QXVDBTag> tags;
    std::vector<QXVDBPresetContent> presetContent; // samples and wavetables the preset uses
    int32_t packDownloadedCount = -1;
    int listIndex = -1; // place in the list that shows it; -1 in none
};

// The content record type whose downloaded flags a kind's pack counts sum.
template <typename P> struct QXVPackContent
{
    using type = P;
};
template <> struct QXVPackContent<QXVDBSamplePack>
{
    using type = QXVDBSample;
};
template <> struct QXVPackContent<QXVDBWavetablePack>
{
    using type = QXVDBWavetable;
};
template <> struct QXVPackContent<QXVDBPresetPack>
{
    using type = QXVDBPreset;
};
