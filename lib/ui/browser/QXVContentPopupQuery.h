#pragma once

// The data side of the compact content pickers: the session keys of their
// filters, the one background job that turns the filters into the pack list
// and the rows (with each row's category), the tag counts of a tag menu, pack
// labels, pack removal and the default-content check. No component lives
// here: the picker calls these and applies what comes back.

#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/records/QXVContentRecords.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QXVProcessorInterface;
struct QXVBackendSearchQueryData;

namespace QXVContentPopup
{
// The two entries of every pack list that are not packs in the database.
inline constexpr char favoritesPackId[] = "Favorites";
inline constexpr char allPackId[] = "All";
inline constexpr int tagLevelCount = 3;
inline constexpr int maxTagMenuItems = 11;
inline constexpr int packRadioGroup = 172;
// The grouping tag type of the preset picker's rows.
inline constexpr char presetCategoryTagType[] = "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory";

using TagLevels = std::array<QXVDBTag, tagLevelCount>;

//==============================================================================
// Session keys: `prefix` + "_SELECTED_PACK" and `prefix` + "_TAG_0" .. "_TAG_2".
juce::Identifier selectedPackKey(const juce::String& prefix);
juce::Identifier tagKey(const juce::String& prefix, int level);

// What the session tree holds for a picker: the pack ("All" when absent) and
// the tag uuid of each level ("" when absent).
struct StoredFilters
{
    juce::String packId = allPackId;
    std::array<std::string, tagLevelCount> tagUuids;
};
StoredFilters readStoredFilters(const juce::ValueTree& session, const juce::String& prefix);

// A click on a pack entry: stores the pack and clears the three levels (in
// `levels` and in the tree, whose properties then hold ""). Message thread.
void storePackClick(juce::ValueTree session, const juce::String& prefix, const juce::String& packId,
                    TagLevels& levels);

// The user's change of one level (an empty tag clears it). When the level's
// tag name changes, or the level is cleared, every deeper level is cleared
// too; choosing a tag of the same name keeps them. Writes each changed
// level's property (deeper levels first). Answers whether any level changed.
bool setTagLevel(juce::ValueTree session, const juce::String& prefix, TagLevels& levels, int level,
                 const QXVDBTag& tag);

// The processor's session tree (invalid without one).
juce::ValueTree sessionTreeOf(QXVProcessorInterface* processor);

// The tree after a refresh: the selected pack (which may have fallen back to
// "All") and the restored levels, a level without a tag holding "".
void storeResolvedFilters(juce::ValueTree session, const juce::String& prefix, const juce::String& packId,
                          const TagLevels& levels);

//==============================================================================
// "wavetable" when the text holds "wavetable", else "sound" for "sample",
// else "preset" for "preset", else "" (substring tests in that order).
juce::String getContentKindWord(const juce::String& taggableType);

// A pack entry's label: the trimmed name; a factory pack of an author other
// than the factory author with a known author name reads
// "Author - Pack" (both trimmed).
juce::String packLabel(const QXVDBPackRecord& pack, const std::string* authorName);

// The picker's local query: downloaded only, alphabetical, one page;
// "Favorites" asks for favourites instead of a pack, "All" for every pack;
// the names of the first `levelsUsed` levels that have a name, in order.
QXVBackendSearchQueryData buildQuery(const juce::String& packId, const TagLevels& levels, int levelsUsed,
                                     const juce::String& searchText);

//==============================================================================
// One item of a tag menu after "No tag" (id 1) and its separator.
struct TagMenuItem
{
    int id = 0;        // 2 upward
    juce::String text; // "name  ·  count"
    bool ticked = false;
    QXVDBTag tag;
};

// A tag menu's items: the preferred types' tags first (at most `limit`
// items in all, 11 by default), a separator after them only when at least
// one and fewer than the limit were listed, then the other tags. A tag named
// as one of the other two levels, or carried by all `rowCount` rows, is left out.
struct TagMenuLayout
{
    std::vector<TagMenuItem> preferred;
    bool separatorAfterPreferred = false;
    std::vector<TagMenuItem> others;
};
TagMenuLayout layoutTagMenu(const std::vector<QXVDrilldownTag>& counts,
                            const juce::StringArray& preferredTypes, const TagLevels& levels, int level,
                            int rowCount, int limit = maxTagMenuItems);

//==============================================================================
// The default-content verdict over the rows listed under "All": presets are
// missing when no row is named other than "Default", wavetables when no row
// is other than the built-in default wavetable, samples when there is no row.
template <typename T> bool isDefaultContentMissing(const std::vector<T>& rows);

// Queues (and shows) "Missing factory packs" for the kind; its "Download"
// queues one default-content installation job, "Skip" only settles it. While
// no server is set it offers no download: it asks for a reinstall, with
// "Dismiss". Message thread.
template <typename T> void raiseMissingDefaultContentIssue(QXVProcessorInterface* processor);

// "Delete pack" chosen: the kind's back-end content removes the pack (it
// refuses a protected one); PACK_REMOVED_FROM_LIBRARY follows. Message thread.
template <typename T> void removePack(QXVProcessorInterface* processor, const std::string& packUuid);
} // namespace QXVContentPopup

//==============================================================================
// What one refresh is asked for: the filters the tree holds now, the levels
// the picker shows now (empty on a new picker), its search text and its
// grouping tag type (empty: none).
struct QXVContentPopupRequest
{
    QXVContentPopup::StoredFilters stored;
    QXVContentPopup::TagLevels current;
    juce::String searchText;
    std::string groupingTagType;
};

// One entry of the pack list.
template <typename T> struct QXVContentPopupPackEntry
{
    typename QXVContentKind<T>::Pack pack;
    juce::String label;
    bool special = false;   // "Favorites", "All" or the user pack
    bool removable = false; // "Delete pack" enabled: not special and not protected from removal
};

// What one refresh found. The default-content verdict is given only for an
// "All" list that no tag level or search text narrows.
template <typename T> struct QXVContentPopupResult
{
    uint64_t sequence = 0;
    // "Favorites", "All", then the packs with downloaded content in display order.
    std::vector<QXVContentPopupPackEntry<T>> packs;
    int selectedPack = 1;        // index into `packs`
    juce::String selectedPackId; // the stored pack, or "All"
    bool packFellBack = false;   // the stored pack is no longer listed
    // The restored levels: stored levels applied in order without the change
    // cascade, up to the first level without a tag; deeper levels cleared.
    QXVContentPopup::TagLevels tags;
    std::vector<T> rows;
    std::vector<std::string> rowCategories; // beside `rows`: the first grouping tag name, or ""
    std::vector<bool> rowFavourites;        // beside `rows`: the record is a favourite
    bool defaultContentMissing = false;     // the verdict over `rows` when "All" is selected
};

// The tag counts of one tag menu: the tags carried by the rows of the
// selected pack filtered by the levels below `level`.
struct QXVContentPopupTagCounts
{
    uint64_t sequence = 0;
    int level = 0;
    std::vector<QXVDrilldownTag> tags;
};

// A picker's database work, each call one job on pool 0. A newer call
// supersedes the older ones (a running job stops at its next statement);
// only the newest answer is delivered, on the message thread, and never after
// this object is gone.
template <typename T> class QXVContentPopupQuery
{
public:
    explicit QXVContentPopupQuery(QXVProcessorInterface* processor);
    ~QXVContentPopupQuery();

    using ResultCallback = std::function<void(QXVContentPopupResult<T>)>;
    using CountsCallback = std::function<void(QXVContentPopupTagCounts)>;

    // Message thread. Answers the refresh's sequence number (0 when no job
    // could be queued: no processor or pool).
    uint64_t refresh(QXVContentPopupRequest request, ResultCallback onResult);
    // The counts of `level`'s menu; `request.current` holds the picker's
    // levels and `packId` the selected pack.
    uint64_t countTags(const juce::String& packId, const QXVContentPopupRequest& request, int level,
                       CountsCallback onCounts);

    // A refresh was asked for and its answer has not been applied yet.
    bool isRefreshPending() const;
    uint64_t latestRefresh() const;

    // The jobs' bodies, on the calling thread (pool threads; tests). `stop`
    // is asked between statements.
    static QXVContentPopupResult<T> runRefresh(QXVProcessorInterface* processor,
                                               const QXVContentPopupRequest& request,
                                               const std::function<bool()>& stop = {});
    static std::vector<QXVDrilldownTag> runTagCounts(QXVProcessorInterface* processor,
                                                     const juce::String& packId,
                                                     const QXVContentPopupRequest& request, int level,
                                                     const std::function<bool()>& stop = {});

private:
    struct Shared
    {
        std::atomic<bool> alive{true};
        std::atomic<uint64_t> nextSequence{0};
        std::atomic<uint64_t> latestRefresh{0};
        std::atomic<uint64_t> appliedRefresh{0};
        std::atomic<uint64_t> latestCounts{0};
    };

    QXVProcessorInterface* processor = nullptr;
    std::shared_ptr<Shared> shared; // also the owner token of the answers
};
