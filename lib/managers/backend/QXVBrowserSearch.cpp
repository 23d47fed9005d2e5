/*
 * Holds the search state of the browser for each content and pack kind and runs its searches.
 * setQuery stores a query, raises the generation and marks it dirty; performSearch sends it to a
 * cloud request or a local job together with that generation and a new ticket; applyAnswer drops
 * answers to a replaced query and puts the others into the results. The query is mirrored into the
 * session tree and read back after a host restore. applyAnswer takes queryLock before resultsLock,
 * and the shuffle lock is taken inside queryLock; new code has to keep both orders.
 */
#include "QXVBrowserSearch.h"

#include "QXVLocalSearchJob.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVMessageThread.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/analytics/QXVSessionFunnel.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserSearchRequest.h"
#include "managers/backend/QXVSearchDocuments.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace
{
// The saved members of a query, in the order the session child holds them.
struct QueryStateKeys
{
    // These texts are property names inside saved sessions. Renaming one makes the reader miss the
    // value in sessions saved earlier, and the member then falls back to its default.
    const juce::Identifier isPackSearch{"is_pack_search"};
    const juce::Identifier sort{"sort"};
    const juce::Identifier textSearch{"text_search"};
    const juce::Identifier selectedTags{"selected_tags"};
    const juce::Identifier pack{"pack"};
    const juce::Identifier page{"page"};
    const juce::Identifier userShuffleSeed{"user_shuffle_seed"};
    const juce::Identifier favoritesOnly{"favorites_only"};
    const juce::Identifier downloadedOnly{"downloaded_only"};
    const juce::Identifier isCloudSearch{"is_cloud_search"};
    const juce::Identifier userOnly{"user_only"};
};

const QueryStateKeys& queryKeys()
{
    // Built at first use and not at program start, then shared by all searches.
    static const QueryStateKeys keys;
    return keys;
}

// The day's shuffle in the global settings.
const juce::Identifier& shuffleRefreshKey()
{
    static const juce::Identifier key("explore_last_shuffle_refresh");
    return key;
}
const juce::Identifier& shuffleValueKey()
{
    static const juce::Identifier key("explore_last_shuffle_value");
    return key;
}

// 86,400,000 ms.
constexpr juce::int64 shuffleLifetimeMs = juce::int64(24) * 60 * 60 * 1000;

// One refresh of the day's shuffle at a time, so that the six searches agree.
std::mutex& shuffleLock()
{
    static std::mutex lock;
    return lock;
}

// An empty function means the real clock or the real random source is used.
struct ShuffleSourceOverrides
{
    std::mutex lock;
    std::function<juce::int64()> clock;
    std::function<float()> random;
};

ShuffleSourceOverrides& shuffleOverrides()
{
    static ShuffleSourceOverrides overrides;
    return overrides;
}

// Bools count as numbers here, texts do not; numberFrom deals with the texts.
bool isNumber(const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble() || value.isBool();
}

// A saved value as a number: numbers and bools as they are, and texts that
// are plain decimal numbers (a state read back from XML holds only texts).
std::optional<double> numberFrom(const juce::var& value)
{
    if (isNumber(value))
        return static_cast<double>(value);
    if (!value.isString())
        return std::nullopt;
    const auto text = value.toString().trim();
    // The two words are handled before the character filter, which would refuse their letters.
    if (text == "true" || text == "false")
        return text == "true" ? 1.0 : 0.0;
    // getDoubleValue turns a text without a number into 0, so "abc" would look like a saved zero.
    // The filter refuses it, as it does "nan", while "-0.5" and "1e3" pass and give -0.5 and 1000.
    // The digit test catches texts such as "+" or ".".
    if (text.isEmpty() || text.length() > 40 || !text.containsOnly("+-0123456789.eE") ||
        !text.containsAnyOf("0123456789"))
        return std::nullopt;
    const double number = text.getDoubleValue();
    // A text may pass the filter and still overflow to infinity, which the range checks of the
    // callers should not have to meet.
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

bool onMessageThread()
{
    // Without a message manager there is no message thread to wait for, so the caller counts as
    // being on it and writes the tree directly.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || qxv::isMessageThreadOrLocked();
}
} // namespace

juce::int64 QXVShuffleSources::now()
{
    auto& overrides = shuffleOverrides();
    // The replacement clock runs with this plain mutex held, so it must not call back into
    // QXVShuffleSources; that would lock the mutex twice on one thread.
    const std::lock_guard<std::mutex> guard(overrides.lock);
    return overrides.clock ? overrides.clock() : juce::Time::currentTimeMillis();
}

float QXVShuffleSources::draw()
{
    {
        auto& overrides = shuffleOverrides();
        const std::lock_guard<std::mutex> guard(overrides.lock);
        if (overrides.random)
            return overrides.random();
    }
    juce::Random random;
    random.setSeedRandomly();
    // nextFloat gives 0 up to but not including 1, so the result runs from -1 up to but not
    // including 1; 0.75 becomes 0.5. A replacement source is returned as it is, without this
    // scaling.
    return 2.0f * random.nextFloat() - 1.0f;
}

void QXVShuffleSources::setForTesting(std::function<juce::int64()> clock, std::function<float()> random)
{
    auto& overrides = shuffleOverrides();
    const std::lock_guard<std::mutex> guard(overrides.lock);
    overrides.clock = std::move(clock);
    overrides.random = std::move(random);
}

int getBrowserSortType(QXVProcessorInterface* processor)
{
    auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
    if (session == nullptr || !session->tree.isValid())
        return 2;
    const auto value = session->tree.getProperty(browserSortTypeKey(), 2);
    // Texts and bools count as unset and give 2, as does a number outside 0 to 2, such as 5.
    const int sort = value.isInt() || value.isInt64() || value.isDouble() ? static_cast<int>(value) : 2;
    return sort >= 0 && sort <= 2 ? sort : 2;
}

//==============================================================================
template <typename T>
QXVBrowserSearch<T>::QXVBrowserSearch(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface), QXVMessageListener(processorInterface),
      stateTreeName(juce::String(isPackKind ? "Backend_Pack_Search_Query_" : "Backend_Search_Query_") +
                    juce::String(kindNumber()))
{
    query.isPackSearch = isPackKind;
    // Fills the first query through setQuery, without a message. This happens before the listener
    // is registered, so a load message cannot arrive while the query is still unset.
    resetQuery(false);
    // The handler is in place before listenForMessage is called, so the first message already
    // finds it.
    messageHandler = [this](const QXVMessage* message) { _onPresetLoadFinished(message); };
    if (processorInterface != nullptr && processorInterface->getMessageManager() != nullptr)
        listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
}

template <typename T> QXVBrowserSearch<T>::~QXVBrowserSearch()
{
    // Listening ends first so that no new message reaches a search being torn down. Dropping alive
    // then expires the tokens of writes that _mirror has posted, and these return before they
    // touch a member.
    unlistenAll();
    alive.reset();
}

template <typename T> QXVBackendSearchQueryData QXVBrowserSearch<T>::defaultQuery() const
{
    QXVBackendSearchQueryData fresh;
    fresh.sort = getBrowserSortType(processorInterface);
    // setQuery refuses a query whose flag does not match the kind, so a default without this would
    // be ignored.
    fresh.isPackSearch = isPackKind;
    return fresh;
}

template <typename T> void QXVBrowserSearch<T>::setQuery(QXVBackendSearchQueryData newQuery, bool postMessage)
{
    // A query meant for the other sort of search is ignored: no generation, no write to the tree,
    // no message.
    if (newQuery.isPackSearch != isPackKind)
        return;
    QXVBackendSearchQueryData copy;
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        // Set together with the query under the lock, so searchIfDirty cannot see the new query
        // with the old flag.
        isDirty = true;
        query = std::move(newQuery);
        // A new query starts at its first page, whatever page the caller passed. applyAnswer
        // replaces the results only for page 1, so a later page would be appended to rows of the
        // old query.
        query.page = 1;
        // The sort table has three codes; another would name no order.
        if (query.sort < 0 || query.sort > 2)
            query.sort = 1;
        _refreshExploreShuffle(processorInterface, query);
        // From here on, answers still under way carry an older number and are dropped by
        // applyAnswer. The atomic copy gets the same value in the same step.
        atomicGeneration = ++generation;
        copy = query;
    }
    // Works on the copy with queryLock released, and comes before the message so that, on the
    // message thread, the tree already holds the query when listeners hear of the change.
    _mirror(copy);
    if (postMessage && processorInterface != nullptr)
        if (auto* bus = processorInterface->getMessageManager())
            bus->postMessage(isPackKind ? QXVMessageNames::PACK_QUERY_CHANGED
                                        : QXVMessageNames::CONTENT_QUERY_CHANGED,
                             kindNumber(), {}, {}, {});
}

// Goes through setQuery, so a reset also raises the generation and drops running answers, even if
// the defaults equal the present query.
template <typename T> void QXVBrowserSearch<T>::resetQuery(bool postMessage)
{
    // The totals stay with the results still held (a reset does not clear them).
    auto fresh = defaultQuery();
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        fresh.totalPages = query.totalPages;
        fresh.totalCount = query.totalCount;
    }
    setQuery(std::move(fresh), postMessage);
}

template <typename T> void QXVBrowserSearch<T>::_mirror(const QXVBackendSearchQueryData& copy)
{
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    if (session == nullptr)
        return;
    if (onMessageThread())
    {
        _writeChild(copy);
        return;
    }
    // The tree belongs to the message thread: one posted write carries every
    // change made before it runs (it writes the query present then). A write
    // made before a state restore is dropped when it runs after one: the
    // restored child stands.
    const auto restores = session->getRestoreCount();
    // pendingMirror holds the restore count of the write that is waiting, or -1 for none. With
    // count 3 the first change swaps out -1 and posts; a second one swaps out 3 and returns, since
    // the waiting write will read the newest query anyway. After a restore the count is 4, the
    // swap returns 3, and a fresh write is posted.
    if (pendingMirror.exchange(restores) == restores)
        return;
    session->onMessageThreadDo(
        [this, token = std::weak_ptr<bool>(alive), restores](QXVSessionInfo& holder)
        {
            // Checked before any member is used: the search may have been destroyed while the
            // write waited, and then only the captured values still exist.
            if (token.expired())
                return;
            auto expected = restores;
            // Clears the marker only if it is still this write's own; a marker left by a write
            // posted after a restore stays. It is cleared before the query is read, so a change
            // made later posts a write of its own.
            pendingMirror.compare_exchange_strong(expected, -1);
            if (holder.getRestoreCount() != restores)
                return;
            _writeChild(getQuery());
        });
}

template <typename T> void QXVBrowserSearch<T>::_writeChild(const QXVBackendSearchQueryData& source)
{
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    if (session == nullptr || !session->tree.isValid())
        return;
    auto child = session->tree.getOrCreateChildWithName(stateTreeName, nullptr);
    // Copying into the existing child replaces its properties while the child itself stays the
    // same node, so other holders of it see the new values. The null undo manager keeps the change
    // out of undo.
    child.copyPropertiesAndChildrenFrom(_writeQueryToState(source, stateTreeName), nullptr);
}

template <typename T>
juce::ValueTree QXVBrowserSearch<T>::_writeQueryToState(const QXVBackendSearchQueryData& source,
                                                        const juce::String& treeName)
{
    const auto& keys = queryKeys();
    juce::ValueTree tree{juce::Identifier(treeName)};
    tree.setProperty(keys.isPackSearch, source.isPackSearch, nullptr);
    tree.setProperty(keys.sort, source.sort, nullptr);
    tree.setProperty(keys.textSearch, source.textSearch, nullptr);
    // Two tags "Bass" and "Dark" are stored as "Bass,Dark", and the reader splits at the commas
    // again.
    tree.setProperty(keys.selectedTags, source.selectedTags.joinIntoString(","), nullptr);
    tree.setProperty(keys.pack, source.pack, nullptr);
    tree.setProperty(keys.page, source.page, nullptr);
    // juce::var stores floating values as double; the reader narrows it back to float.
    tree.setProperty(keys.userShuffleSeed, static_cast<double>(source.userShuffleSeed), nullptr);
    tree.setProperty(keys.favoritesOnly, source.favoritesOnly, nullptr);
    tree.setProperty(keys.downloadedOnly, source.downloadedOnly, nullptr);
    tree.setProperty(keys.isCloudSearch, source.isCloudSearch, nullptr);
    tree.setProperty(keys.userOnly, source.userOnly, nullptr);
    return tree;
}

template <typename T>
void QXVBrowserSearch<T>::_readQueryFromState(QXVBackendSearchQueryData& target,
                                              const juce::ValueTree& source) const
{
    // The child came with a project: every value is checked.
    const auto& keys = queryKeys();
    // A missing or unreadable value leaves the member as the caller set it, so the defaults put
    // into target before the call matter. The same holds for readInt.
    const auto readBool = [&source](const juce::Identifier& key, bool& member)
    {
        if (const auto number = numberFrom(source.getProperty(key)))
            member = *number != 0.0;
    };
    const auto readInt = [&source](const juce::Identifier& key, int& member)
    {
        // The limit keeps the conversion inside the range of int, where an oversized value would
        // be undefined behaviour. Fractions are cut towards zero, so 2.9 gives 2.
        if (const auto number = numberFrom(source.getProperty(key)); number && std::abs(*number) < 1.0e9)
            member = static_cast<int>(*number);
    };
    const auto warn = [this](const juce::String& text)
    {
        if (processorInterface != nullptr)
            processorInterface->log() << QXVLogLevel::WARN << text;
    };

    readBool(keys.isPackSearch, target.isPackSearch);
    readInt(keys.sort, target.sort);
    if (source.hasProperty(keys.textSearch))
    {
        target.textSearch = source.getProperty(keys.textSearch).toString();
        if (target.textSearch.length() > maxQueryTextLength)
        {
            // Logged before the cut, because the message names the original length.
            warn(stateTreeName + ": the saved search text is cut to " + juce::String(maxQueryTextLength) +
                 " characters (it had " + juce::String(target.textSearch.length()) + ")");
            target.textSearch = target.textSearch.substring(0, maxQueryTextLength);
        }
    }
    const auto tags = source.getProperty(keys.selectedTags, juce::String()).toString();
    // Unlike the other members, missing tags empty the list instead of keeping what target held.
    target.selectedTags = tags.isEmpty() ? juce::StringArray() : juce::StringArray::fromTokens(tags, ",", "");
    if (target.selectedTags.size() > maxQueryTags)
    {
        warn(stateTreeName + ": the saved tags are cut to " + juce::String(maxQueryTags) + " (there were " +
             juce::String(target.selectedTags.size()) + ")");
        target.selectedTags.removeRange(maxQueryTags, target.selectedTags.size() - maxQueryTags);
    }
    if (source.hasProperty(keys.pack))
        target.pack = source.getProperty(keys.pack).toString().substring(0, maxQueryTextLength);
    readInt(keys.page, target.page);
    // A seed outside -1 to 1 is ignored and the present one stays.
    if (const auto seed = numberFrom(source.getProperty(keys.userShuffleSeed));
        seed && std::abs(*seed) <= 1.0)
        target.userShuffleSeed = static_cast<float>(*seed);
    readBool(keys.favoritesOnly, target.favoritesOnly);
    readBool(keys.downloadedOnly, target.downloadedOnly);
    readBool(keys.isCloudSearch, target.isCloudSearch);
    readBool(keys.userOnly, target.userOnly);
}

// Puts the day's shuffle value and its time into target, drawing a new one when the stored one is
// missing, out of range or older than a day. The callers hold queryLock, which also guards the
// local fallback values.
template <typename T>
void QXVBrowserSearch<T>::_refreshExploreShuffle(QXVProcessorInterface* processor,
                                                 QXVBackendSearchQueryData& target)
{
    auto* settings = processor != nullptr ? processor->getGlobalInfo() : nullptr;
    if (settings == nullptr)
    {
        // No settings store: the day's value lives in this search.
        const auto now = QXVShuffleSources::now();
        // Zero marks a value that was never drawn.
        if (localShuffleRefresh == 0 || now - localShuffleRefresh > shuffleLifetimeMs)
        {
            localShuffleValue = QXVShuffleSources::draw();
            localShuffleRefresh = QXVShuffleSources::now();
        }
        target.exploreShuffleValue = localShuffleValue;
        target.exploreLastShuffleRefresh = localShuffleRefresh;
        return;
    }
    // Held from the read to the last write. Two searches that both found the value expired would
    // otherwise each draw one, and the kinds would be shuffled differently on the same day.
    const std::lock_guard<std::mutex> guard(shuffleLock());
    const auto storedText = settings->getProperty(shuffleRefreshKey(), juce::String()).toString();
    // No stored time counts as 0, which the age test below takes as long expired.
    juce::int64 lastRefresh = storedText.isEmpty() ? 0 : juce::Time::fromISO8601(storedText).toMilliseconds();
    const auto storedValue = settings->getProperty(shuffleValueKey(), juce::var());
    double value = isNumber(storedValue) ? static_cast<double>(storedValue) : 0.0;
    // The accepted range is that of draw: -1 is kept, 1 is not. A value saved as text is not a
    // number here and is drawn again.
    if (!isNumber(storedValue) || !std::isfinite(value) || value < -1.0 || value >= 1.0)
        value = QXVShuffleSources::draw();
    const auto now = QXVShuffleSources::now();
    // A value exactly 24 hours old still stands; one millisecond more replaces it.
    if (now - lastRefresh > shuffleLifetimeMs)
    {
        value = QXVShuffleSources::draw();
        lastRefresh = QXVShuffleSources::now();
    }
    target.exploreShuffleValue = static_cast<float>(value);
    target.exploreLastShuffleRefresh = lastRefresh;
    // The store writes its file only when a value changed; unchanged values are not even set.
    const auto text = juce::Time(lastRefresh).toISO8601(false);
    // Comparing the written form also stores the time again when the saved text named the same
    // moment in another format.
    if (text != storedText)
        settings->setProperty(shuffleRefreshKey(), text);
    // Compared apart from the time, because an unusable value can be redrawn while the stored time
    // remains valid.
    if (!isNumber(storedValue) || static_cast<double>(storedValue) != value)
        settings->setProperty(shuffleValueKey(), value);
}

template <typename T> float QXVBrowserSearch<T>::getDailyShuffle()
{
    const std::lock_guard<std::recursive_mutex> guard(queryLock);
    // The refresh runs on a copy, so asking for the value never changes the shuffle the current
    // query was given. It can still draw a new value and store it in the settings.
    auto probe = query;
    _refreshExploreShuffle(processorInterface, probe);
    return probe.exploreShuffleValue;
}

template <typename T> void QXVBrowserSearch<T>::setDailyShuffle(float value)
{
    const std::lock_guard<std::recursive_mutex> guard(queryLock);
    // Read once, so that the settings, the local fallback and the query all carry the same time.
    const auto now = QXVShuffleSources::now();
    if (auto* settings = processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr)
    {
        const std::lock_guard<std::mutex> shuffleGuard(shuffleLock());
        settings->setProperty(shuffleRefreshKey(), juce::Time(now).toISO8601(false));
        settings->setProperty(shuffleValueKey(), static_cast<double>(value));
    }
    localShuffleValue = value;
    localShuffleRefresh = now;
    // Written straight into the query and not through setQuery: the generation and the dirty flag
    // stay as they are, running answers remain valid and no message is sent.
    query.exploreShuffleValue = value;
    query.exploreLastShuffleRefresh = now;
}

template <typename T> void QXVBrowserSearch<T>::_onPresetLoadFinished(const QXVMessage* message)
{
    if (message == nullptr || message->name != QXVMessageNames::PRESET_LOAD_FINISHED)
        return;
    // Only a restore of the host's state brings saved queries; a preset the user loads does not.
    if (!(isNumber(message->value1) && static_cast<bool>(message->value1)))
        return;
    // applyAnswer clears this with the first answer it accepts, which keeps the search caused by a
    // restore out of the analytics.
    isRestoredFromSession = true;
    // The defaults for members missing from the saved child. Sort becomes 0 here and does not come
    // from the user's sort setting as in defaultQuery.
    QXVBackendSearchQueryData restored;
    restored.isPackSearch = false;
    restored.sort = 0;
    // Stays invalid without a session; reading an invalid tree yields only defaults, so the query
    // is then set to those.
    juce::ValueTree child;
    if (auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr)
        if (session->tree.isValid())
            child = session->tree.getOrCreateChildWithName(stateTreeName, nullptr);
    _readQueryFromState(restored, child);
    // The saved flag may disagree with this kind, and setQuery would then ignore the whole query.
    restored.isPackSearch = isPackKind;
    // No message is posted. The checked values go back into the tree through _mirror, and the
    // saved page gives way to page 1.
    setQuery(restored, false);
}

template <typename T> bool QXVBrowserSearch<T>::_isModeResolved() const
{
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    // Without a manager there is no answer to wait for, so the mode counts as settled and a search
    // is not put off forever.
    return manager == nullptr || manager->isCloudModeResolved();
}

template <typename T> void QXVBrowserSearch<T>::searchIfDirty()
{
    // Held across the test and the search so the query cannot be replaced between them. The mutex
    // is recursive, which lets performSearch lock it again.
    const std::lock_guard<std::recursive_mutex> guard(queryLock);
    if (isDirty)
        performSearch();
}

template <typename T> void QXVBrowserSearch<T>::runPendingSearch()
{
    const std::lock_guard<std::recursive_mutex> guard(queryLock);
    // The exchange takes the flag down before the search, so a postponed search is picked up once
    // even if this is called repeatedly. performSearch may raise it again if the mode is still
    // open.
    if (isSearchPending.exchange(false))
        searchIfDirty();
}

template <typename T> void QXVBrowserSearch<T>::performSearch()
{
    const std::lock_guard<std::recursive_mutex> guard(queryLock);
    if (!_isModeResolved())
    {
        // Only remembered: the dirty flag is left alone, so runPendingSearch finds the query still
        // waiting once the mode is known.
        isSearchPending = true;
        return;
    }
    auto* manager = processorInterface->getBackendContentManager();
    // The decision stays in the query: a local search lists what is on disk.
    query.isCloudSearch = query.isCloudSearch && manager != nullptr && manager->isCloudMode();
    // Both filters ask for things found on this device, so they overrule a cloud search.
    if (query.downloadedOnly || query.userOnly)
        query.isCloudSearch = false;
    // Since this is written into the stored query, repeating the search stays local even if the
    // cloud mode comes back; a new query from setQuery is needed to change that.
    if (!query.isCloudSearch)
        query.downloadedOnly = true;
    isSearching = true;
    // The generation names the query, the ticket a single search for it. Two pages of one query
    // share the generation but have different tickets.
    const auto ticket = ++latestTicket;
    // Only a first page starts a new listing; further pages add to the one shown and are not
    // announced.
    if (query.page == 1)
        if (auto* bus = processorInterface->getMessageManager())
            bus->postMessage(isPackKind ? QXVMessageNames::NEW_PACK_SEARCH_STARTING
                                        : QXVMessageNames::NEW_CONTENT_SEARCH_STARTING,
                             kindNumber(), {}, {}, {});
    // Cleared before the work is handed over, so a query set while it runs marks itself dirty
    // again and is not lost.
    isDirty = false;
    if (query.isCloudSearch)
    {
        auto* requests = processorInterface->getRequestManager();
        if (requests == nullptr)
        {
            // With nobody to carry out the search no answer will come to end it, so the flag is
            // lowered here.
            isSearching = false;
            return;
        }
        requests->addRequest(
            std::make_shared<QXVBrowserSearchRequest<T>>(processorInterface, query, generation, ticket));
        return;
    }
    auto* pools = processorInterface->getThreadPoolManager();
    if (pools == nullptr)
    {
        isSearching = false;
        return;
    }
    // The job gets the query with the local decision already made, and the two numbers it has to
    // hand back with its answer.
    pools->addJob(std::make_shared<QXVLocalSearchJob<T>>(processorInterface, query, generation, ticket), {},
                  {});
}

template <typename T> void QXVBrowserSearch<T>::onBrowserTabClicked()
{
    if constexpr (!isPackKind)
    {
        auto copy = getQuery();
        // A click on the tab leaves the listing of a single pack: the pack filter goes, while
        // text, tags and the other filters stay.
        copy.pack.clear();
        // The copy is passed by value and not moved, because the message below still reads it.
        setQuery(copy, true);
        if (processorInterface != nullptr)
            if (auto* bus = processorInterface->getMessageManager())
                bus->postMessage(QXVMessageNames::BROWSER_VIEW_TAB_CLICKED, kindNumber(),
                                 copy.openedFromPackList, {}, {});
    }
}

template <typename T> int QXVBrowserSearch<T>::getPackDownloadedCount(const std::string& packUuid)
{
    // The count comes from the first place that knows it: the rows shown here, then the rows of
    // the matching pack search, then the database. The lock is held through all three steps, and
    // -1 means that none of them knew.
    const std::lock_guard<std::recursive_mutex> guard(results.resultsLock);
    for (const auto& entry : results.entries)
        if (entry.pack.uuid == packUuid)
            return entry.packDownloadedCount;
    if (processorInterface == nullptr)
        return -1;
    if constexpr (!isPackKind)
    {
        // Lock order: this content search's results, then its pack search's.
        auto* manager = processorInterface->getBackendContentManager();
        auto* packs = manager != nullptr
                          ? manager->template getBrowserSearch<typename QXVContentKind<T>::Pack>()
                          : nullptr;
        return packs != nullptr ? packs->getPackDownloadedCount(packUuid) : -1;
    }
    else
    {
        const auto uuid = juce::String::fromUTF8(packUuid.c_str());
        processorInterface->log() << QXVLogLevel::WARN
                                  << "Failed to retrieve pack downloaded count from search results. UUID: "
                                  << uuid << "\nRetrieving pack count from database.";
        auto* database = processorInterface->getDatabaseManager();
        auto* records = database != nullptr ? database->getRecords() : nullptr;
        std::map<std::string, int> counts;
        // Only a pack search reaches the database; a content search has handed the question on
        // before.
        if (records != nullptr)
            counts = records->template getPackDownloadedCounts<typename QXVPackContent<T>::type>({packUuid});
        if (const auto found = counts.find(packUuid); found != counts.end())
            return found->second;
        processorInterface->log() << QXVLogLevel::ERROR
                                  << "Failed to retrieve downloaded count from database. UUID: " << uuid;
        return -1;
    }
}

template <typename T>
std::optional<int> QXVBrowserSearch<T>::findPackDownloadedCount(const std::string& packUuid)
{
    {
        // Released before the pack search is asked, so the two result locks are not held together.
        // This variant never reads the database or logs, and an unknown count is an empty optional
        // instead of -1.
        const std::lock_guard<std::recursive_mutex> guard(results.resultsLock);
        for (const auto& entry : results.entries)
            if (entry.pack.uuid == packUuid)
                return entry.packDownloadedCount;
    }
    if constexpr (!isPackKind)
    {
        auto* manager =
            processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
        auto* packs = manager != nullptr
                          ? manager->template getBrowserSearch<typename QXVContentKind<T>::Pack>()
                          : nullptr;
        if (packs != nullptr)
            return packs->findPackDownloadedCount(packUuid);
    }
    return std::nullopt;
}

template <typename T> bool QXVBrowserSearch<T>::hasResultEntry(const std::string& uuid)
{
    const std::lock_guard<std::recursive_mutex> guard(results.resultsLock);
    return std::any_of(results.entries.begin(), results.entries.end(),
                       [&](const Row& entry) { return uuidOf(entry) == uuid; });
}

template <typename T>
std::optional<std::vector<QXVDBTag>> QXVBrowserSearch<T>::_readRecordTags(const std::string& uuid)
{
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    auto* tags = database != nullptr ? database->getTags() : nullptr;
    // No tag service gives an empty optional, which the caller tells apart from a record that has
    // no tags.
    if (tags == nullptr)
        return std::nullopt;
    // The uuid is the only member filled in; the record serves just as a key for the lookup.
    T record;
    record.uuid = uuid;
    return tags->getTagsForRecord(record);
}

template <typename T>
void QXVBrowserSearch<T>::removeRecordFromResults(const std::string& uuid, bool keepRecord,
                                                  const std::vector<QXVDBTag>* knownTags)
{
    bool cloudSearch = false;
    {
        // Only a snapshot is taken, and queryLock is free again before resultsLock is taken.
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        cloudSearch = query.isCloudSearch;
    }
    // A cloud listing still contains an item after its local copy is gone, so the row stays and
    // only loses its downloaded mark. Rows of a pack search are left as they are.
    if (keepRecord && cloudSearch)
    {
        if constexpr (!isPackKind)
        {
            const std::lock_guard<std::recursive_mutex> guard(results.resultsLock);
            const auto found = std::find_if(results.entries.begin(), results.entries.end(),
                                            [&](const Row& entry) { return entry.record.uuid == uuid; });
            if (found != results.entries.end())
                found->record.downloaded = false;
        }
        return;
    }
    // The tags come before the lock: readers of the results never wait on the database.
    std::optional<std::vector<QXVDBTag>> tags;
    {
        const std::lock_guard<std::recursive_mutex> guard(results.resultsLock);
        const auto found = std::find_if(results.entries.begin(), results.entries.end(),
                                        [&](const Row& entry) { return uuidOf(entry) == uuid; });
        if (found == results.entries.end())
            return;
        // Copied, because the row can be removed by another thread once the lock is released. An
        // empty list does not count as known, and the other sources are tried.
        if (!found->tags.empty())
            tags = found->tags;
    }
    if (!tags.has_value() && knownTags != nullptr)
        tags = *knownTags;
    // Last choice, as it costs a database read; the caller passes knownTags when it already has
    // them.
    if (!tags.has_value())
        tags = _readRecordTags(uuid);

    // The lock was free in between, so earlier iterators no longer count and the row is looked up
    // again.
    const std::lock_guard<std::recursive_mutex> guard(results.resultsLock);
    auto& entries = results.entries;
    // The stable form keeps the visible order: removing B from A, B, C, B leaves A, C, and both Bs
    // end up in the erased tail.
    const auto kept = std::stable_partition(entries.begin(), entries.end(),
                                            [&](const Row& entry) { return uuidOf(entry) != uuid; });
    if (kept == entries.end())
        return; // gone meanwhile
    entries.erase(kept, entries.end());
    // Without tags it is unknown which chips the record counted in, so the drill-down list keeps
    // its counts.
    if (!tags.has_value())
        return;
    auto& drilldown = results.drilldownTags;
    std::set<std::string> emptied;
    // Takes the record out of each chip with one of its tag names. A count of 3 becomes 2 and
    // stays; a count of 1 becomes 0 and is noted for removal. A chip already at 0 is not lowered
    // further and also stays.
    for (const auto& tag : *tags)
        for (auto& chip : drilldown)
            if (chip.tag.name == tag.name && chip.count > 0 && --chip.count == 0)
                emptied.insert(chip.tag.name);
    // Done after the counting loop, because erasing inside it would invalidate the iteration.
    drilldown.erase(std::remove_if(drilldown.begin(), drilldown.end(),
                                   [&](const QXVDrilldownTag& chip)
                                   { return emptied.count(chip.tag.name) > 0; }),
                    drilldown.end());
}

template <typename T>
std::set<std::string> QXVBrowserSearch<T>::_refreshDownloadedCounts(const std::vector<std::string>& packUuids)
{
    std::set<std::string> changed;
    // Held across the database read, so no row can be added or swapped out between the counts and
    // their use.
    const std::lock_guard<std::recursive_mutex> guard(results.resultsLock);
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    if (records == nullptr || packUuids.empty())
        return changed;
    using Content = typename QXVPackContent<T>::type;
    const auto counts = records->template getPackDownloadedCounts<Content>(packUuids);
    for (auto& entry : results.entries)
    {
        const auto found = counts.find(entry.pack.uuid);
        // A pack the database gave no count for keeps its old one. Only real changes are reported,
        // and the set names a pack once however many rows share it.
        if (found == counts.end() || entry.packDownloadedCount == found->second)
            continue;
        entry.packDownloadedCount = found->second;
        changed.insert(entry.pack.uuid);
    }
    return changed;
}

template <typename T> void QXVBrowserSearch<T>::applyAnswer(QXVSearchAnswer<Row> answer)
{
    const std::lock_guard<std::recursive_mutex> guard(queryLock);
    // Compared under queryLock, so the query cannot change between this test and the storing of
    // the rows.
    if (answer.generation != generation)
    {
        // A dropped answer still has to end its search. The totals, the rows and the restore mark
        // are left for the answer to the current query.
        endSearch(answer.ticket);
        if (processorInterface != nullptr)
        {
            if (answer.local)
                processorInterface->log()
                    << QXVLogLevel::DEBUG << "Local search result dropped: query changed";
            else
                processorInterface->log()
                    << QXVLogLevel::DEBUG << "Search answer dropped: kind=" << kindNumber()
                    << " page=" << answer.page << " (the query changed since it was asked)";
        }
        return;
    }
    query.totalPages = answer.totalPages;
    query.totalCount = answer.totalCount;
    {
        const std::lock_guard<std::recursive_mutex> entriesGuard(results.resultsLock);
        if (answer.page == 1)
        {
            // Swapped: the old entries go with the answer, freed after the locks.
            results.entries.swap(answer.rows);
            // An answer without a drill-down list leaves the present chips standing; an empty list
            // clears them.
            if (answer.drillDownTags.has_value())
                results.drilldownTags.swap(*answer.drillDownTags);
        }
        else
        {
            // The page's counts hold for the earlier pages' entries of its packs too.
            if (!answer.packCounts.empty())
                for (auto& entry : results.entries)
                    if (const auto found = answer.packCounts.find(entry.pack.uuid);
                        found != answer.packCounts.end())
                        entry.packDownloadedCount = found->second;
            // Added behind the rows already held, so the pages have to arrive in order for the
            // listing to keep its order.
            std::move(answer.rows.begin(), answer.rows.end(), std::back_inserter(results.entries));
        }
    }
    // Comes after the rows are stored, so whoever sees the search ended finds its results in
    // place.
    endSearch(answer.ticket);
    // Reset by any accepted answer, whether or not that answer is reported.
    const bool restored = isRestoredFromSession.exchange(false);
    if (answer.report)
        _reportSearch(query, answer.page, answer.totalCount, restored);
    _postResultsChanged(answer.page);
}

template <typename T>
void QXVBrowserSearch<T>::_reportSearch(const QXVBackendSearchQueryData& asked, int page, int totalCount,
                                        bool restored)
{
    // Further pages belong to a search already counted, and a restored one was not started by the
    // user.
    if (restored || page != 1 || processorInterface == nullptr)
        return;
    auto* analytics = processorInterface->getAnalyticsManager();
    if (analytics == nullptr)
        return;
    // Recorded before the default test: opening the browser with an unchanged query counts as
    // activity but sends no search event.
    analytics->recordSessionActivity(QXVSessionActivity::SearchStarted);
    if (asked.isDefaultSearch())
        return;
    nlohmann::json tags = nlohmann::json::array();
    for (const auto& tag : asked.selectedTags)
        tags.push_back(tag.toStdString());
    analytics->postEvent("v3_search", {{"content_type", QXVSearchKindNames<T>::analyticsType},
                                       {"is_pack_search", asked.isPackSearch},
                                       {"is_cloud_search", asked.isCloudSearch},
                                       {"pack", asked.pack.toStdString()},
                                       {"text_search", asked.textSearch.toStdString()},
                                       {"tags", std::move(tags)},
                                       {"user_only", asked.userOnly},
                                       {"favorites_only", asked.favoritesOnly},
                                       {"downloaded_only", asked.downloadedOnly},
                                       {"credited_only", asked.creditedOnly},
                                       {"num_results", totalCount}});
}

template <typename T> void QXVBrowserSearch<T>::_postResultsChanged(int page)
{
    if (processorInterface != nullptr)
        if (auto* bus = processorInterface->getMessageManager())
            bus->postMessage(isPackKind ? QXVMessageNames::PACK_SEARCH_RESULTS_CHANGED
                                        : QXVMessageNames::CONTENT_SEARCH_RESULTS_CHANGED,
                             kindNumber(), page, {}, {});
}

template <typename T>
std::map<std::string, int> QXVBrowserSearch<T>::_fillDownloadedCounts(QXVProcessorInterface* processor,
                                                                      std::vector<Row>& rows)
{
    // Reads the counts of all rows in one database call. Twenty rows from three packs lead to one
    // call with three uuids, and each row then takes its pack's number; a pack without a count
    // leaves its rows unchanged.
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    std::set<std::string> packs;
    for (const auto& row : rows)
        if (!row.pack.uuid.empty())
            packs.insert(row.pack.uuid);
    if (records == nullptr || packs.empty())
        return {};
    using Content = typename QXVPackContent<T>::type;
    auto counts = records->template getPackDownloadedCounts<Content>(
        std::vector<std::string>(packs.begin(), packs.end()));
    for (auto& row : rows)
    {
        const auto found = counts.find(row.pack.uuid);
        if (found != counts.end())
            row.packDownloadedCount = found->second;
    }
    return counts;
}

//==============================================================================
namespace
{
// One read of a pack or author the rows share: the record, or an empty one
// when no row has the uuid or the read failed.
template <typename R> R readSharedRecord(QXVDatabaseRecords& records, const std::string& uuid)
{
    auto found = records.template findRecord<R>(uuid);
    if (!found.has_value() || *found == nullptr)
        return R();
    // Moved out of the holder, since the found object is not needed afterwards.
    return std::move(**found);
}
} // namespace

template <typename T> juce::ThreadPoolJob::JobStatus QXVLocalSearchJob<T>::runJob()
{
    auto answer = search();
    // A stopping job leaves without touching the search, as the owner may be shutting down.
    if (shouldExit())
        return jobHasFinished;
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    if (auto* state = manager != nullptr ? manager->template getBrowserSearch<T>() : nullptr)
        state->applyAnswer(std::move(answer));
    return jobHasFinished;
}

template <typename T> QXVSearchAnswer<typename QXVBrowserSearch<T>::Row> QXVLocalSearchJob<T>::search()
{
    QXVSearchAnswer<typename QXVBrowserSearch<T>::Row> answer;
    // Taken over from the start of the job, so applyAnswer can tell whether the query has been
    // replaced while the database was read.
    answer.generation = generation;
    answer.ticket = ticket;
    answer.local = true;
    // A local search delivers everything it found as a single page.
    query.page = 1;
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    auto* service = database != nullptr ? database->getSearch() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    auto* state = manager != nullptr ? manager->template getBrowserSearch<T>() : nullptr;
    // Work for a query that has been replaced, or for a pool that is
    // stopping, ends at the next statement. Asked under the database lock, so
    // it takes no lock of the search's.
    const auto stop = [this, state]
    { return shouldExit() || (state != nullptr && state->currentGeneration() != generation); };

    // The records and their drill-down list come from one read.
    std::vector<T> found;
    // Creates the list before the read, because the service fills it through a pointer. It is
    // present even if nothing is found, so applyAnswer replaces the old chips.
    answer.drillDownTags.emplace();
    if (service != nullptr)
        found = service->template performLocalSearch<T>(query, stop, &*answer.drillDownTags);
    else
        query.totalCount = 0;
    // The total is taken from the job's own query after the read, which is why the branch without
    // a service has to set it to zero.
    answer.totalPages = 1;
    answer.totalCount = query.totalCount;
    answer.rows.reserve(found.size());
    if constexpr (QXVSearchKind<T>::isPack)
    {
        std::map<std::string, typename QXVContentKind<T>::Author> authors;
        for (auto& pack : found)
        {
            auto& entry = answer.rows.emplace_back();
            entry.pack = std::move(pack);
            // Rows are added even after a stop; they just go without an author, and the costly
            // reads end. The outdated answer is then dropped by its generation.
            if (records == nullptr || entry.pack.author_id.empty() || stop())
                continue;
            auto known = authors.find(entry.pack.author_id);
            if (known == authors.end())
            {
                // An empty record from a failed read is kept in the map as well, so many packs
                // with the same unreadable author cost one attempt.
                known =
                    authors
                        .emplace(entry.pack.author_id, readSharedRecord<typename QXVContentKind<T>::Author>(
                                                           *records, entry.pack.author_id))
                        .first;
            }
            entry.author = known->second;
        }
    }
    else
    {
        // Each distinct pack and author is read once.
        using Pack = typename QXVContentKind<T>::Pack;
        using Author = typename QXVContentKind<T>::Author;
        std::map<std::string, Pack> packs;
        std::map<std::string, Author> authors;
        for (auto& record : found)
        {
            auto& entry = answer.rows.emplace_back();
            entry.record = std::move(record);
            if (records == nullptr || entry.record.pack_id.empty() || stop())
                continue;
            auto pack = packs.find(entry.record.pack_id);
            if (pack == packs.end())
            {
                pack =
                    packs
                        .emplace(entry.record.pack_id, readSharedRecord<Pack>(*records, entry.record.pack_id))
                        .first;
            }
            // Copied and not moved, as later rows of the same pack need the map's record again.
            entry.pack = pack->second;
            if (entry.pack.author_id.empty())
                continue;
            // The author is found through the pack, so a record whose pack names no author gets
            // none.
            auto author = authors.find(entry.pack.author_id);
            if (author == authors.end())
            {
                author = authors
                             .emplace(entry.pack.author_id,
                                      readSharedRecord<Author>(*records, entry.pack.author_id))
                             .first;
            }
            entry.author = author->second;
        }
    }
    // Left out for a replaced query, since its rows will not be shown and the read would only
    // delay the job.
    if (!stop())
        QXVBrowserSearch<T>::_fillDownloadedCounts(processorInterface, answer.rows);
    return answer;
}

// The template bodies are in this file, so every kind has to be instantiated here, once for the
// search state and once for its local job. A new kind without both lines fails when linking.
template class QXVBrowserSearch<QXVDBPreset>;
template class QXVBrowserSearch<QXVDBSample>;
template class QXVBrowserSearch<QXVDBWavetable>;
template class QXVBrowserSearch<QXVDBPresetPack>;
template class QXVBrowserSearch<QXVDBSamplePack>;
template class QXVBrowserSearch<QXVDBWavetablePack>;
template class QXVLocalSearchJob<QXVDBPresetPack>;
template class QXVLocalSearchJob<QXVDBPreset>;
template class QXVLocalSearchJob<QXVDBSample>;
template class QXVLocalSearchJob<QXVDBWavetable>;
template class QXVLocalSearchJob<QXVDBSamplePack>;
template class QXVLocalSearchJob<QXVDBWavetablePack>;
