/*
 * Does the content picker's background reads and keeps the rules for its stored filters, tag menus
 * and pack labels. A request is copied into a pool job, which works out packs, tags, rows and
 * favourite marks from that copy and hands the finished result back on the message thread.
 * Refreshes and tag counts each have their own "latest" number in a shared state; a job whose
 * number is no longer the latest stops early and its answer is dropped. The free functions in the
 * namespace hold no state: they work on the session tree, tag levels and rows passed to them.
 */
#include "QXVContentPopupQuery.h"

#include "constants/QXVDefaultContent.h"
#include "managers/backend/QXVBackendContent.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserSearch.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVInstallDefaultContentJob.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <map>

namespace QXVContentPopup
{
// The prefix keeps the choices of different pickers apart in one session tree: prefix "P" gives
// "P_SELECTED_PACK". Changing the suffix would leave choices already stored under the old key
// unread.
juce::Identifier selectedPackKey(const juce::String& prefix)
{
    return juce::Identifier(prefix + "_SELECTED_PACK");
}

// Levels count from 0, so prefix "P" and level 2 give "P_TAG_2". Reading and writing both go
// through here, which keeps the two in step.
juce::Identifier tagKey(const juce::String& prefix, int level)
{
    return juce::Identifier(prefix + "_TAG_" + juce::String(level));
}

// Reads the choices as plain strings, so a job can use them without touching the session tree.
// Without a valid tree or a prefix the defaults are returned.
StoredFilters readStoredFilters(const juce::ValueTree& session, const juce::String& prefix)
{
    StoredFilters stored;
    if (!session.isValid() || prefix.isEmpty())
        return stored;
    const auto pack = session.getProperty(selectedPackKey(prefix)).toString();
    // A property that was never written reads as an empty string, so a new session starts on the
    // "All" pack.
    stored.packId = pack.isEmpty() ? juce::String(allPackId) : pack;
    for (int level = 0; level < tagLevelCount; ++level)
        stored.tagUuids[static_cast<size_t>(level)] =
            session.getProperty(tagKey(prefix, level)).toString().toStdString();
    return stored;
}

namespace
{
// Stores the tag's uuid, not its name. A cleared level is written as an empty string, which
// readStoredFilters returns as an empty uuid and runRefresh takes as "no tag".
void storeTag(juce::ValueTree& session, const juce::String& prefix, int level, const QXVDBTag& tag)
{
    if (session.isValid() && prefix.isNotEmpty())
        session.setProperty(tagKey(prefix, level), juce::String::fromUTF8(tag.uuid.c_str()), nullptr);
}
} // namespace

// Stores the clicked pack and clears every tag level, in memory and in the session. The tree is
// taken by value, but a ValueTree is a handle to shared data, so the writes reach the caller's
// session.
void storePackClick(juce::ValueTree session, const juce::String& prefix, const juce::String& packId,
                    TagLevels& levels)
{
    if (session.isValid() && prefix.isNotEmpty())
        session.setProperty(selectedPackKey(prefix), packId, nullptr);
    for (int level = tagLevelCount - 1; level >= 0; --level)
    {
        // Cleared even when there is no session to write to, so the levels shown never keep tags
        // chosen under the previous pack.
        levels[static_cast<size_t>(level)] = QXVDBTag();
        storeTag(session, prefix, level, QXVDBTag());
    }
}

// Sets one level and returns whether this or a deeper level changed. A new name clears the deeper
// levels through recursion: with three levels set, a different tag at level 0 clears level 1,
// which clears level 2, and the session is written in the order 2, 1, 0. A level out of range
// changes nothing.
bool setTagLevel(juce::ValueTree session, const juce::String& prefix, TagLevels& levels, int level,
                 const QXVDBTag& tag)
{
    if (level < 0 || level >= tagLevelCount)
        return false;
    auto& slot = levels[static_cast<size_t>(level)];
    // An empty tag counts as a change even on an empty level, so clearing always runs down to the
    // deepest level and returns true.
    const bool changedName = slot.name != tag.name || tag.uuid.empty();
    // A tag with the same name but another uuid or type is a change to report, yet it leaves the
    // deeper levels alone, because queries filter by name.
    const bool changed = changedName || slot.uuid != tag.uuid || slot.type != tag.type;
    // A tag without a uuid cannot be stored or found again, so it is replaced by a wholly empty
    // one, name included.
    slot = tag.uuid.empty() ? QXVDBTag() : tag;
    bool deeperChanged = false;
    if (changedName && level + 1 < tagLevelCount)
        deeperChanged = setTagLevel(session, prefix, levels, level + 1, QXVDBTag());
    storeTag(session, prefix, level, slot);
    return changed || deeperChanged;
}

// Without a processor or session this gives an invalid tree, which the store and read functions
// here accept by doing nothing.
juce::ValueTree sessionTreeOf(QXVProcessorInterface* processor)
{
    auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
    return session != nullptr ? session->tree : juce::ValueTree();
}

// Writes the pack and tags as they were resolved, one level at a time and without the cascade of
// setTagLevel, so a deeper tag survives whatever stands above it.
void storeResolvedFilters(juce::ValueTree session, const juce::String& prefix, const juce::String& packId,
                          const TagLevels& levels)
{
    if (!session.isValid() || prefix.isEmpty())
        return;
    session.setProperty(selectedPackKey(prefix), packId, nullptr);
    for (int level = tagLevelCount - 1; level >= 0; --level)
        storeTag(session, prefix, level, levels[static_cast<size_t>(level)]);
}

// Matches by substring, first hit wins, and any other type gives an empty string. Samples are
// called "sound" in texts.
juce::String getContentKindWord(const juce::String& taggableType)
{
    if (taggableType.contains("wavetable"))
        return "wavetable";
    if (taggableType.contains("sample"))
        return "sound";
    if (taggableType.contains("preset"))
        return "preset";
    return {};
}

// Puts the author in front only for a factory pack by someone other than the default content
// author: author "Studio" and pack "Pads" give "Studio - Pads". A null authorName means the author
// was not found and leaves the bare name.
juce::String packLabel(const QXVDBPackRecord& pack, const std::string* authorName)
{
    const auto name = juce::String::fromUTF8(pack.name.c_str()).trim();
    if (!pack.factory || pack.author_id == QXVDefaultContent::DEFAULT_CONTENT_AUTHOR_UUID ||
        authorName == nullptr)
        return name;
    const auto author = juce::String::fromUTF8(authorName->c_str()).trim();
    // An author without a readable name adds nothing but the separator: left out.
    return author.isEmpty() ? name : author + " - " + name;
}

// Only the first levelsUsed tags narrow the search. A refresh passes every level; a tag count
// passes its own level number, so the tags above that level apply and its own does not.
QXVBackendSearchQueryData buildQuery(const juce::String& packId, const TagLevels& levels, int levelsUsed,
                                     const juce::String& searchText)
{
    QXVBackendSearchQueryData query;
    query.textSearch = searchText;
    for (int level = 0; level < std::min(levelsUsed, tagLevelCount); ++level)
    {
        const auto& name = levels[static_cast<size_t>(level)].name;
        if (!name.empty())
            query.selectedTags.add(juce::String::fromUTF8(name.c_str()));
    }
    // The two pseudo ids are not packs in the database: favourites become a flag and "All" sets no
    // pack filter. Any other id, the user pack included, is passed on as the pack.
    if (packId == favoritesPackId)
        query.favoritesOnly = true;
    else if (packId != allPackId)
        query.pack = packId;
    query.sort = 1;
    query.page = 1;
    query.isPackSearch = false;
    query.downloadedOnly = true;
    query.userOnly = false;
    query.isCloudSearch = false;
    query.userShuffleSeed = 0.0f;
    query.totalPages = 1;
    query.totalCount = 0;
    return query;
}

// Builds a level's menu in two passes over the counts, preferred types first and then the rest,
// keeping the given order within each group. Both passes share one limit: with a limit of 11 and 4
// preferred items, at most 7 others follow.
TagMenuLayout layoutTagMenu(const std::vector<QXVDrilldownTag>& counts,
                            const juce::StringArray& preferredTypes, const TagLevels& levels, int level,
                            int rowCount, int limit)
{
    TagMenuLayout layout;
    if (level < 0 || level >= tagLevelCount)
        return layout;
    const auto& own = levels[static_cast<size_t>(level)].name;
    // The other two levels, reached by wrapping round: for level 1 these are levels 2 and 0.
    const auto& second = levels[static_cast<size_t>((level + 1) % tagLevelCount)].name;
    const auto& third = levels[static_cast<size_t>((level + 2) % tagLevelCount)].name;
    int nextId = 2;
    int added = 0;
    const auto add = [&](const QXVDrilldownTag& chip, std::vector<TagMenuItem>& into)
    {
        // Leaves out tags already chosen at another level, and tags carried by every row, which
        // would narrow nothing: with 40 rows, a tag counted 40 times is skipped. Skipped tags use
        // up neither an id nor a place under the limit.
        if (chip.tag.name == second || chip.tag.name == third || chip.count == rowCount)
            return;
        TagMenuItem item;
        // Ids run on through both groups, so one id names one item of the whole menu. They must
        // stay above 0, which a JUCE popup menu returns when it is dismissed.
        item.id = nextId++;
        item.text = juce::String::fromUTF8(chip.tag.name.c_str()) + juce::String::fromUTF8("  \xc2\xb7  ") +
                    juce::String(chip.count);
        item.ticked = chip.tag.name == own;
        item.tag = chip.tag;
        into.push_back(std::move(item));
        ++added;
    };
    const auto preferred = [&](const QXVDrilldownTag& chip)
    { return preferredTypes.contains(juce::String::fromUTF8(chip.tag.type.c_str())); };

    for (const auto& chip : counts)
    {
        if (added >= limit)
            break;
        if (preferred(chip))
            add(chip, layout.preferred);
    }
    // Decided before the second pass, so it says only that there are preferred items and room for
    // more, not that others will follow.
    layout.separatorAfterPreferred = added > 0 && added < limit;
    for (const auto& chip : counts)
    {
        if (added >= limit)
            break;
        if (!preferred(chip))
            add(chip, layout.others);
    }
    return layout;
}

// Tells from the rows whether nothing beyond the built-in default is there. For presets, a list
// holding only "Default" counts as missing, as does an empty one, while "Default" plus "Pad" does
// not. Wavetables compare by the default's uuid instead, and samples count as missing only when
// there are no rows.
template <typename T> bool isDefaultContentMissing(const std::vector<T>& rows)
{
    if constexpr (std::is_same_v<T, QXVDBPreset>)
        return std::none_of(rows.begin(), rows.end(), [](const T& row) { return row.name != "Default"; });
    else if constexpr (std::is_same_v<T, QXVDBWavetable>)
    {
        const auto defaultUuid = QXVDefaultContent::defaultWavetableUuid().toStdString();
        return std::none_of(rows.begin(), rows.end(), [&](const T& row) { return row.uuid != defaultUuid; });
    }
    else
        return rows.empty();
}

// Raises a plain notification or a download question, depending on whether a server is set.
// Without a processor or an issue manager it does nothing.
template <typename T> void raiseMissingDefaultContentIssue(QXVProcessorInterface* processor)
{
    auto* issues = processor != nullptr ? processor->getActionableIssueManager() : nullptr;
    if (issues == nullptr)
        return;
    // A default-constructed record already carries its kind's taggable type, so no row is needed
    // to find the word.
    const auto word = getContentKindWord(juce::String::fromUTF8(T().taggable_type.c_str()));
    const auto title = "Missing factory packs";
    const auto text = "Tessaly's included " + word + "s were not found.";
    // Nothing can be downloaded while no server is set: only the install brings them back.
    if (!QXVSiteLinks::isServerSet(processor->getGlobalInfo()))
    {
        issues->addIssue(std::make_shared<QXVIssues::Notification>(processor, title, text,
                                                                   "Reinstall Tessaly to restore them.",
                                                                   QXVIssues::warningTriangleIcon()),
                         true, true);
        return;
    }
    auto issue = std::make_shared<QXVIssues::CancelConfirm>(
        processor, title, text, "Download factory packs?",
        [processor]
        {
            // The pool manager is looked up when the user confirms, not when the issue is raised,
            // and the install job is queued only then.
            if (auto* pools = processor->getThreadPoolManager())
                pools->addJob(std::make_shared<QXVInstallDefaultContentJob>(processor), {}, {});
        },
        std::function<void()>(), "Download", "Skip");
    issues->addIssue(std::move(issue), true, true);
}

namespace
{
// Gives null when the processor, the manager or a content object of this kind is absent; callers
// treat that as nothing to remove or protect.
template <typename T> QXVBackendContent<T>* backendContentOf(QXVProcessorInterface* processor)
{
    auto* manager = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    return manager != nullptr ? dynamic_cast<QXVBackendContent<T>*>(manager->template getBackendContent<T>())
                              : nullptr;
}
} // namespace

// The pseudo packs and the user's own pack are turned away here whatever the menu offered, so the
// library is not asked to remove them.
template <typename T> void removePack(QXVProcessorInterface* processor, const std::string& packUuid)
{
    if (packUuid.empty() || packUuid == favoritesPackId || packUuid == allPackId ||
        packUuid == QXVDefaultContent::USER_PACK_UUID)
        return;
    if (auto* content = backendContentOf<T>(processor))
        content->removePackFromLibrary(packUuid);
}

// The templates are defined in this source file, so each kind must be instantiated here to link. A
// new content kind needs a line below as well as one beside the class instantiations at the end.
#define QXV_CONTENT_POPUP_KIND(T)                                                                            \
    template bool isDefaultContentMissing<T>(const std::vector<T>&);                                         \
    template void raiseMissingDefaultContentIssue<T>(QXVProcessorInterface*);                                \
    template void removePack<T>(QXVProcessorInterface*, const std::string&);
QXV_CONTENT_POPUP_KIND(QXVDBPreset)
QXV_CONTENT_POPUP_KIND(QXVDBWavetable)
QXV_CONTENT_POPUP_KIND(QXVDBSample)
} // namespace QXVContentPopup

//==============================================================================
namespace
{
// An entry for a choice that is no database pack. Its id serves as uuid, name and label alike, so
// the text shown is the id itself.
template <typename T> QXVContentPopupPackEntry<T> pseudoPack(const char* id)
{
    QXVContentPopupPackEntry<T> entry;
    entry.pack.uuid = id;
    entry.pack.name = id;
    entry.label = id;
    entry.special = true;
    return entry;
}

// An empty stop function means "never stop"; calling it unchecked would throw.
bool halted(const std::function<bool()>& stop)
{
    return stop && stop();
}
} // namespace

// Runs on the pool thread and works from the request's copies, not from the picker or the session
// tree. Stop is asked between the database steps; once it answers true the result may be
// incomplete, which is harmless because queueNewest asks the same question and drops it.
template <typename T>
QXVContentPopupResult<T> QXVContentPopupQuery<T>::runRefresh(QXVProcessorInterface* processor,
                                                             const QXVContentPopupRequest& request,
                                                             const std::function<bool()>& stop)
{
    using namespace QXVContentPopup;
    QXVContentPopupResult<T> result;
    // These two go first and in this order: the fallback below relies on "All" being at index 1.
    result.packs.push_back(pseudoPack<T>(favoritesPackId));
    result.packs.push_back(pseudoPack<T>(allPackId));

    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    auto* search = database != nullptr ? database->getSearch() : nullptr;

    // The packs with downloaded content, their labels and whether they may go.
    if (records != nullptr && !halted(stop))
    {
        std::map<std::string, std::string> authorNames;
        auto packs = records->template getDownloadedPacks<T>(&authorNames);
        auto* content = backendContentOf<T>(processor);
        std::map<std::string, int> counts;
        std::vector<std::string> candidates;
        if (content != nullptr && !content->reservedUuids.empty())
        {
            // Only a pack whose downloaded records could all be reserved can be protected.
            for (const auto& pack : packs)
                candidates.push_back(pack.uuid);
            counts = records->template getPackDownloadedCounts<T>(candidates);
        }
        for (auto& pack : packs)
        {
            QXVContentPopupPackEntry<T> entry;
            const auto author = authorNames.find(pack.author_id);
            entry.label = packLabel(pack, author != authorNames.end() ? &author->second : nullptr);
            entry.special = pack.uuid == QXVDefaultContent::USER_PACK_UUID;
            bool isProtected = false;
            // isProtectedFromRemoval is asked only where it could say yes. With 3 reserved uuids,
            // a pack of 40 downloaded records cannot consist of reserved ones alone, so it is
            // skipped unless its own uuid is listed. A pack without a count is asked to be sure.
            if (content != nullptr && !entry.special && !content->reservedUuids.empty())
            {
                const auto& reserved = content->reservedUuids;
                const auto count = counts.find(pack.uuid);
                const bool few = count == counts.end() || count->second <= static_cast<int>(reserved.size());
                const bool listed = std::find(reserved.begin(), reserved.end(), pack.uuid) != reserved.end();
                isProtected = (listed || few) && content->isProtectedFromRemoval(pack.uuid);
            }
            entry.removable = !entry.special && !isProtected;
            // The pack is moved last, because the label, count and protection checks above still
            // read its fields.
            entry.pack = std::move(pack);
            result.packs.push_back(std::move(entry));
        }
    }

    // The stored pack, or "All" when it is no longer listed.
    result.selectedPackId = request.stored.packId.isEmpty() ? juce::String(allPackId) : request.stored.packId;
    // An empty stored id has already become "All", which is always listed, so packFellBack marks a
    // stored id that was not found.
    const auto at =
        std::find_if(result.packs.begin(), result.packs.end(),
                     [&](const QXVContentPopupPackEntry<T>& entry)
                     { return juce::String::fromUTF8(entry.pack.uuid.c_str()) == result.selectedPackId; });
    if (at == result.packs.end())
    {
        result.packFellBack = true;
        result.selectedPackId = allPackId;
        result.selectedPack = 1;
    }
    else
        result.selectedPack = static_cast<int>(at - result.packs.begin());

    // The stored levels in order, without the change cascade; the first level
    // left without a tag clears every deeper one. A stored uuid that names no
    // tag keeps the level's present tag.
    bool cleared = false;
    // Example: stored uuids A, empty, C give A and two empty levels; C is not even looked up,
    // since a deeper tag has no meaning without the one above it.
    for (int level = 0; level < tagLevelCount; ++level)
    {
        auto& slot = result.tags[static_cast<size_t>(level)];
        if (cleared)
        {
            slot = QXVDBTag();
            continue;
        }
        const auto& uuid = request.stored.tagUuids[static_cast<size_t>(level)];
        QXVDBTag found;
        if (uuid.empty())
            slot = QXVDBTag();
        else if (records != nullptr && !halted(stop) && records->getRecord(uuid, found))
            slot = found;
        else
            slot = request.current[static_cast<size_t>(level)];
        if (slot.uuid.empty())
        {
            slot = QXVDBTag();
            cleared = true;
        }
    }
    if (halted(stop))
        return result;

    // The rows: the local search, then the grouping with each row's category.
    if (search != nullptr)
    {
        auto query = buildQuery(result.selectedPackId, result.tags, tagLevelCount, request.searchText);
        auto rows = search->template performLocalSearch<T>(query, stop);
        if (halted(stop))
            return result;
        result.rows =
            search->template orderByGroupingTag<T>(rows, request.groupingTagType, &result.rowCategories);
    }
    // Categories and favourite marks are matched to rows by index, so both are brought to the
    // rows' length even when their reads were skipped.
    result.rowCategories.resize(result.rows.size());
    // The rows' favourite marks in one read: a row shows its heart without a statement.
    auto* favourites = database != nullptr ? database->getFavorites() : nullptr;
    if (favourites != nullptr && !result.rows.empty() && !halted(stop))
    {
        auto marked = favourites->getFavoriteUuids(T().taggable_type);
        // binary_search needs sorted input. Sorting once keeps the check per row logarithmic.
        std::sort(marked.begin(), marked.end());
        result.rowFavourites.reserve(result.rows.size());
        for (const auto& row : result.rows)
            result.rowFavourites.push_back(std::binary_search(marked.begin(), marked.end(), row.uuid));
    }
    result.rowFavourites.resize(result.rows.size(), false);
    // Only the "All" list can show that content is missing; a single pack or the favourites may
    // well be empty in a full library.
    result.defaultContentMissing = result.selectedPackId == allPackId && isDefaultContentMissing(result.rows);
    // A list narrowed by tags or text says nothing of what is installed.
    const bool filtered = request.searchText.trim().isNotEmpty() ||
                          std::any_of(result.tags.begin(), result.tags.end(),
                                      [](const QXVDBTag& tag) { return !tag.name.empty(); });
    if (filtered)
        result.defaultContentMissing = false;
    return result;
}

// Counts tags among the rows left by the levels above this one, using the tags now shown, not the
// stored ones. The level's own tag is not applied, so the menu can offer its alternatives. The
// rows found are discarded; only the tags output is kept.
template <typename T>
std::vector<QXVDrilldownTag>
QXVContentPopupQuery<T>::runTagCounts(QXVProcessorInterface* processor, const juce::String& packId,
                                      const QXVContentPopupRequest& request, int level,
                                      const std::function<bool()>& stop)
{
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* search = database != nullptr ? database->getSearch() : nullptr;
    if (search == nullptr || level < 0 || level >= QXVContentPopup::tagLevelCount || halted(stop))
        return {};
    auto query = QXVContentPopup::buildQuery(packId, request.current, level, request.searchText);
    std::vector<QXVDrilldownTag> tags;
    search->template performLocalSearch<T>(query, stop, &tags);
    return tags;
}

//==============================================================================
template <typename T>
QXVContentPopupQuery<T>::QXVContentPopupQuery(QXVProcessorInterface* processorInterface)
    : processor(processorInterface), shared(std::make_shared<Shared>())
{
}

// The alive flag is needed beside the weak token: a job may hold a strong reference for a moment,
// so the state can outlive this object.
template <typename T> QXVContentPopupQuery<T>::~QXVContentPopupQuery()
{
    // Jobs still running stop at their next statement; answers already on
    // their way find the token dead.
    shared->alive = false;
    shared->latestRefresh = 0;
    shared->latestCounts = 0;
}

// Pending from the call to refresh until its answer is delivered. A superseded refresh never
// counts as applied, so this stays true until the newest one arrives. Tag counts do not affect it.
template <typename T> bool QXVContentPopupQuery<T>::isRefreshPending() const
{
    return shared->latestRefresh.load() != shared->appliedRefresh.load();
}

template <typename T> uint64_t QXVContentPopupQuery<T>::latestRefresh() const
{
    return shared->latestRefresh.load();
}

namespace
{
// Queues one job on pool 0 that computes an answer and hands it over on the
// message thread, unless a newer call on the same counter, or the owner's
// end, came first; the job asks that again between its statements.
template <typename State, typename Answer>
uint64_t queueNewest(QXVThreadPoolManager& pools, const char* name, const std::shared_ptr<State>& shared,
                     std::atomic<uint64_t> State::*latest,
                     std::function<Answer(const std::function<bool()>& stop)> compute,
                     std::function<void(State&, uint64_t, Answer)> deliver)
{
    // One sequence serves both counters, so numbers are unique across kinds but may have gaps
    // within one. Only the chosen counter is set, so a tag count does not supersede a refresh. It
    // is set before the job is queued, or the job could find itself outdated at once.
    const auto sequence = ++shared->nextSequence;
    ((*shared).*latest) = sequence;
    const std::weak_ptr<State> token = shared;
    // Gives a strong reference while this job is still the newest and the owner alive, otherwise
    // null. The job keeps only the weak token, so waiting work does not prolong the state's life.
    const auto current = [token, sequence, latest]
    {
        const auto state = token.lock();
        return state != nullptr && state->alive && ((*state).*latest).load() == sequence ? state : nullptr;
    };
    auto work = [current, sequence, compute = std::move(compute), deliver = std::move(deliver)]
    {
        const std::function<bool()> superseded = [current] { return current() == nullptr; };
        if (superseded())
            return;
        // Held by a shared pointer because the posted callback must be copyable; copying it then
        // does not copy the rows.
        auto answer = std::make_shared<Answer>(compute(superseded));
        if (superseded())
            return;
        juce::MessageManager::callAsync(
            [current, sequence, answer, deliver]
            {
                // Asked once more on the message thread, since a newer call or the owner's end may
                // come while the callback waits. Holding the state also keeps it valid throughout
                // deliver.
                if (const auto state = current())
                    deliver(*state, sequence, std::move(*answer));
            });
    };
    pools.addJob(std::make_shared<QXVThreadPoolJobLambda>(name, std::move(work), 0), {}, {});
    return sequence;
}
} // namespace

// Returns the job's number, or 0 when nothing was queued for want of a pool manager or callback;
// the latest number is then unchanged, so nothing new becomes pending.
template <typename T>
uint64_t QXVContentPopupQuery<T>::refresh(QXVContentPopupRequest request, ResultCallback onResult)
{
    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    if (pools == nullptr || !onResult)
        return 0;
    // Copied so that the job captures the processor and not this object, which may be gone before
    // the job runs.
    auto* target = processor;
    return queueNewest<Shared, QXVContentPopupResult<T>>(
        *pools, "Content Popup Refresh Job", shared, &Shared::latestRefresh,
        [target, request = std::move(request)](const std::function<bool()>& stop)
        { return runRefresh(target, request, stop); },
        [onResult = std::move(onResult)](Shared& state, uint64_t sequence, QXVContentPopupResult<T> result)
        {
            result.sequence = sequence;
            // Set before the callback, so that code it calls sees no refresh pending, while a
            // refresh started from inside it counts as pending again.
            state.appliedRefresh = sequence;
            onResult(std::move(result));
        });
}

// Like refresh, but with its own counter: opening a second menu drops the first one's counts and
// leaves a running refresh alone. The answer carries its level so the receiver knows which menu it
// belongs to.
template <typename T>
uint64_t QXVContentPopupQuery<T>::countTags(const juce::String& packId, const QXVContentPopupRequest& request,
                                            int level, CountsCallback onCounts)
{
    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    if (pools == nullptr || !onCounts)
        return 0;
    auto* target = processor;
    return queueNewest<Shared, std::vector<QXVDrilldownTag>>(
        *pools, "Content Popup Tag Count Job", shared, &Shared::latestCounts,
        [target, packId, request, level](const std::function<bool()>& stop)
        { return runTagCounts(target, packId, request, level, stop); },
        [level, onCounts = std::move(onCounts)](Shared&, uint64_t sequence, std::vector<QXVDrilldownTag> tags)
        {
            QXVContentPopupTagCounts counts;
            counts.sequence = sequence;
            counts.level = level;
            counts.tags = std::move(tags);
            onCounts(std::move(counts));
        });
}

template class QXVContentPopupQuery<QXVDBPreset>;
template class QXVContentPopupQuery<QXVDBWavetable>;
template class QXVContentPopupQuery<QXVDBSample>;
