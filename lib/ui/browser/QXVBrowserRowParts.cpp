/*
 * Supplies the shared pieces of the content browser's rows: null-tolerant helper functions, a
 * picture cache, and three components templated on the pack or record type. The components take
 * their data through setPack() or setRecord() on the message thread. Slow reads run as pool jobs
 * and come back through MessageManager::callAsync, where a generation number drops answers that a
 * newer request or choice has overtaken. The picture cache is one process-wide state behind a
 * mutex, because decode jobs and look-ups reach it from different threads. The favourite and
 * download parts also listen for bus messages and stop listening in their destructors.
 */
#include "QXVBrowserRowParts.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVOptionLists.h"
#include "constants/QXVPalette.h"
#include "constants/QXVViewColours.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVDownloadAllJob.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/requests/QXVRequestManager.h"
#include "nodes/QXVAudioPreviewNode.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

#include <atomic>
#include <cstring>
#include <list>
#include <mutex>

namespace QXVBrowserRowSupport
{
// A null processor or a missing content manager counts as not being in cloud mode, so a caller
// that gets true knows its processor pointer is not null.
bool isCloudMode(QXVProcessorInterface* processorInterface)
{
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    return manager != nullptr && manager->isCloudMode();
}

bool isConnected(QXVProcessorInterface* processorInterface)
{
    auto* requests = processorInterface != nullptr ? processorInterface->getRequestManager() : nullptr;
    return requests != nullptr && requests->isConnected();
}

void track(QXVProcessorInterface* processorInterface, const char* eventName, nlohmann::json properties)
{
    if (auto* analytics = processorInterface != nullptr ? processorInterface->getAnalyticsManager() : nullptr)
        analytics->trackInterfaceEvent(eventName, std::move(properties));
}

void post(QXVProcessorInterface* processorInterface, const juce::String& name, juce::var v1, juce::var v2,
          juce::var v3, juce::var v4)
{
    if (auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr)
        bus->postMessage(name, std::move(v1), std::move(v2), std::move(v3), std::move(v4));
}

bool isFileWithData(const juce::File& file)
{
    return file != juce::File() && file.existsAsFile() && file.getSize() > 0;
}

juce::String nameForAnalytics(const std::string& name, bool factory)
{
    return factory ? juce::String::fromUTF8(name.c_str()) : juce::String("User Content");
}

// The numbers are the firstTarget and secondTarget values of QXVRowKind: 0 and 1 for wavetables, 2
// and 4 for samples, 17 for presets. A preset's second target, 21, falls to the default and gives
// an empty name. heldUuidFor() switches on the same numbers, so a new target has to be added in
// both.
juce::String dispatchMessageFor(int target)
{
    switch (target)
    {
    case 0:
        return QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1;
    case 1:
        return QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2;
    case 2:
        return QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR;
    case 4:
        return QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER;
    case 17:
        return QXVMessageNames::BROWSER_DISPATCH_GLOBAL_PRESET;
    default:
        return {};
    }
}

static bool hasTagNamed(const std::vector<QXVDBTag>& tags, const char* name)
{
    for (const auto& tag : tags)
        if (tag.name == name)
            return true;
    return false;
}

// Note and mode are worked out separately and then joined, so a key root of 0 with a "Minor" tag
// gives "- Minor". The user's own content shows "-" for the note whatever its key root is.
juce::String keyText(int keyRoot, bool factory, const std::vector<QXVDBTag>& tags)
{
    juce::String note;
    // A back-end key root outside 0 to 12 matches neither branch and leaves the note empty, which
    // keeps the index below in range: 1 reads element 0 and 12 reads element 11.
    if (keyRoot == 0 || !factory)
        note = "-";
    else if (keyRoot >= 1 && keyRoot <= 12)
        note = QXVOptionLists::noteNamesSharpFlat()[keyRoot - 1];
    juce::String suffix;
    // "Minor" is looked for first, so it wins when a record carries both tags.
    if (hasTagNamed(tags, "Minor"))
        suffix = " Minor";
    else if (hasTagNamed(tags, "Major"))
        suffix = " Major";
    return note + suffix;
}

// The bpm counts only for a record tagged "Loop": 120 gives "120 BPM". "Loop" is tested before
// "One-Shot", so a record with both tags shows its tempo.
juce::String tempoText(int bpm, const std::vector<QXVDBTag>& tags)
{
    if (hasTagNamed(tags, "Loop"))
        return bpm == 0 ? juce::String("-") : juce::String(bpm) + " BPM";
    if (hasTagNamed(tags, "One-Shot"))
        return "One-Shot";
    return "-";
}

juce::String lastTagOfType(const std::vector<QXVDBTag>& tags, const char* type)
{
    // The loop runs to the end without stopping at a match, so each later tag of the type replaces
    // the one found before it.
    juce::String found;
    for (const auto& tag : tags)
        if (tag.type == type)
            found = juce::String::fromUTF8(tag.name.c_str());
    return found;
}

std::vector<float> levelsOf(const std::vector<char>& bytes)
{
    // The division rounds down, so trailing bytes that don't fill a whole float are dropped: 10
    // bytes give 2 levels.
    std::vector<float> levels(bytes.size() / sizeof(float));
    // The bytes are copied rather than read through a cast pointer, since a char buffer need not
    // be aligned for floats. The check keeps memcpy away from the data pointer of an empty vector,
    // which may be null.
    if (!levels.empty())
        std::memcpy(levels.data(), bytes.data(), levels.size() * sizeof(float));
    // Brings each stored value into 0 to 1 for drawing: -0.5 becomes 0.5, 1.7 becomes 1, and NaN
    // or infinity becomes 0. The finite test comes first because clamping would not remove a NaN.
    for (auto& level : levels)
        level = std::isfinite(level) ? juce::jlimit(0.0f, 1.0f, std::abs(level)) : 0.0f;
    return levels;
}

QXVAudioPreviewNode* previewNode(QXVProcessorInterface* processorInterface)
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    // The cast gives null both when the graph has no such node and when the node under that number
    // is of another type, so callers need only one null check.
    return graph != nullptr ? dynamic_cast<QXVAudioPreviewNode*>(graph->getNode(173)) : nullptr;
}

juce::String heldUuidFor(QXVProcessorInterface* processorInterface, int target)
{
    if (processorInterface == nullptr)
        return {};
    // The preset target is answered before the synth node is looked up, because its uuid comes
    // from the preset manager and needs no audio graph.
    if (target == 17)
    {
        auto* presets = processorInterface->getPresetManager();
        return presets != nullptr && presets->getPresetMeta().loaded ? presets->getPresetMeta().uid
                                                                     : juce::String();
    }
    auto* graph = processorInterface->getAudioGraphManager();
    auto* synth = graph != nullptr ? dynamic_cast<QXVTessalyNode*>(graph->getNode(52)) : nullptr;
    if (synth == nullptr)
        return {};
    // Held as a local value, so the uuid strings read below belong to this call and not to the
    // content handler.
    const auto records = synth->getContentHandler().getRecords();
    switch (target)
    {
    case 0:
        return juce::String::fromUTF8(records.wavetable1.uuid.c_str());
    case 1:
        return juce::String::fromUTF8(records.wavetable2.uuid.c_str());
    case 2:
        return juce::String::fromUTF8(records.granularSample.uuid.c_str());
    case 4:
        return juce::String::fromUTF8(records.samplerSample.uuid.c_str());
    default:
        return {};
    }
}

juce::File userPackImageFile(const std::string& packUuid, const std::string& packName)
{
    // Characters that a file name can't hold are removed, so a pack called "A/B" looks for "AB". A
    // name made only of such characters ends up empty and gives no file, which
    // ImageCache::lookUp() answers with an empty picture.
    const auto legalName = juce::File::createLegalFileName(juce::String::fromUTF8(packName.c_str()));
    if (legalName.isEmpty())
        return {};
    return findPackImageFile(juce::String::fromUTF8(packUuid.c_str()), legalName);
}

namespace
{
// One picture, keyed by its full path. While pending is true a decode is queued or running and the
// waiters are the callers to tell when it ends; a pending entry must not be erased, or those
// callers would never hear back. Each owner is a SafePointer, which turns null when its component
// is deleted.
struct CacheEntry
{
    juce::Time modified;
    juce::Image image;
    bool pending = false;
    std::vector<std::pair<juce::Component::SafePointer<juce::Component>, std::function<void()>>> waiters;
};

// The lock guards entries and recency, which must change together: a path in one belongs in the
// other. The two counters are atomic, so they can be raised and read without the lock.
struct CacheState
{
    std::mutex lock;
    std::map<juce::String, CacheEntry> entries;
    std::list<juce::String> recency; // most recent first
    std::atomic<int> decodes{0};
    std::atomic<int> messageThreadDecodes{0};
};

// A function-local static is built on first use, and the language makes that first use
// thread-safe, so a job and the message thread may both arrive here first.
CacheState& cacheState()
{
    static CacheState state;
    return state;
}

// Moves a path to the front of the recency list and evicts from the back while the list is over
// capacity. The caller must hold state.lock. With 96 paths held, a 97th pushes out the one used
// longest ago.
void touch(CacheState& state, const juce::String& path)
{
    state.recency.remove(path);
    state.recency.push_front(path);
    while (state.recency.size() > ImageCache::capacity)
    {
        const auto& oldest = state.recency.back();
        auto found = state.entries.find(oldest);
        // Eviction stops at a pending entry, since its waiters still need an answer. The list may
        // then stay above capacity until a later touch finds that entry finished.
        if (found != state.entries.end() && found->second.pending)
            break;
        // The map entry goes first because oldest refers to the list element that pop_back()
        // destroys.
        state.entries.erase(oldest);
        state.recency.pop_back();
    }
}

// Decodes the file (after the usable-file rule for factory pictures) and
// answers the waiters on the message thread.
void decodeInto(QXVProcessorInterface* processorInterface, juce::File file, bool deleteEmptyFactoryFile)
{
    // Runs on a pool thread, or directly on the caller's thread when there is no pool. The file
    // work is done without the lock, so look-ups of other pictures are not held up by a slow
    // decode.
    auto& state = cacheState();
    juce::Image decoded;
    juce::Time modified;
    const bool usable = deleteEmptyFactoryFile ? isUsableFactoryFile(processorInterface, file)
                                               : (file.existsAsFile() && file.getSize() > 0);
    if (usable)
    {
        // The time is read before the decode. If the file is replaced in between, the stored time
        // is the older one, so the next look-up sees a mismatch and decodes again.
        modified = file.getLastModificationTime();
        decoded = juce::ImageFileFormat::loadFrom(file);
    }
    // Counts every run, including one whose file was not usable and gave no picture.
    ++state.decodes;
    // Asks for an existing message manager only, so that counting does not create one as a side
    // effect.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
        juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread())
        ++state.messageThreadDecodes;

    std::vector<std::pair<juce::Component::SafePointer<juce::Component>, std::function<void()>>> waiters;
    {
        const std::lock_guard<std::mutex> guard(state.lock);
        auto& entry = state.entries[file.getFullPathName()];
        // An unusable or undecodable file is stored too, with an invalid picture. That ends the
        // pending state and still answers the waiters, while lookUp() doesn't take such an entry
        // as a hit and tries again when next asked.
        entry.pending = false;
        entry.modified = modified;
        entry.image = decoded;
        // The swap empties the entry's list, so each waiter is answered once, and it lets the
        // callbacks run after the lock is released. A ready callback may call lookUp(), which
        // takes the same non-recursive mutex.
        waiters.swap(entry.waiters);
        touch(state, file.getFullPathName());
    }
    if (waiters.empty())
        return;
    juce::MessageManager::callAsync(
        [waiters = std::move(waiters)]
        {
            for (const auto& [owner, ready] : waiters)
                if (owner != nullptr && ready != nullptr)
                    ready();
        });
}
} // namespace

juce::Image ImageCache::lookUp(QXVProcessorInterface* processorInterface, const juce::File& file,
                               bool deleteEmptyFactoryFile, juce::Component* owner,
                               std::function<void()> ready)
{
    // Returns the picture only when it is already decoded; an empty image means "not yet" or "no
    // such file". In the first case the caller is expected to ask again from ready, by which time
    // the entry can be a hit.
    if (file == juce::File() || !file.existsAsFile())
        return {};
    auto& state = cacheState();
    const auto path = file.getFullPathName();
    const auto modified = file.getLastModificationTime();
    {
        const std::lock_guard<std::mutex> guard(state.lock);
        auto found = state.entries.find(path);
        if (found != state.entries.end())
        {
            auto& entry = found->second;
            // A hit needs a finished decode, a valid picture and an unchanged modification time. A
            // file downloaded again under the same path therefore replaces its old picture.
            if (!entry.pending && entry.modified == modified && entry.image.isValid())
            {
                touch(state, path);
                return entry.image;
            }
            // A decode of this path is already on its way, so the caller joins its waiters and no
            // second job is queued.
            if (entry.pending)
            {
                entry.waiters.emplace_back(owner, std::move(ready));
                return {};
            }
        }
        auto& entry = state.entries[path];
        // Marked as pending before the lock is released, so that another look-up of the path
        // arriving before the job starts joins this one. The old picture is dropped here as well,
        // since it is stale or invalid.
        entry.pending = true;
        entry.image = {};
        entry.waiters.emplace_back(owner, std::move(ready));
        touch(state, path);
    }

    auto* pools = processorInterface != nullptr ? processorInterface->getThreadPoolManager() : nullptr;
    if (pools == nullptr)
    {
        // Without a pool the decode happens in this call, after the lock scope above has ended,
        // because decodeInto() takes the lock itself. The result is still empty: the caller gets
        // the picture through ready, as it would from a job.
        decodeInto(processorInterface, file, deleteEmptyFactoryFile);
        return {};
    }
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>(
                      "Browser Picture",
                      [processorInterface, file, deleteEmptyFactoryFile]
                      { decodeInto(processorInterface, file, deleteEmptyFactoryFile); },
                      0),
                  {}, {});
    return {};
}

int ImageCache::getDecodeCount() noexcept
{
    return cacheState().decodes.load();
}

int ImageCache::getMessageThreadDecodeCount() noexcept
{
    return cacheState().messageThreadDecodes.load();
}

// Drops finished pictures only. A pending entry stays because its decode job will still write to
// it and answer its waiters.
void ImageCache::clear()
{
    auto& state = cacheState();
    const std::lock_guard<std::mutex> guard(state.lock);
    for (auto it = state.entries.begin(); it != state.entries.end();)
    {
        if (it->second.pending)
            ++it;
        else
        {
            // The path is taken out of the recency list before the erase, which destroys the key
            // that it->first refers to.
            state.recency.remove(it->first);
            it = state.entries.erase(it);
        }
    }
}
} // namespace QXVBrowserRowSupport

using namespace QXVBrowserRowSupport;

// ---------------------------------------------------------------- badge

template <typename P>
QXVPackNewUpdatedBadge<P>::QXVPackNewUpdatedBadge(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    // The badge is display only, so clicks pass through to what lies behind it. It stays hidden
    // until setPack() brings a pack that is new or updated.
    setInterceptsMouseClicks(false, false);
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    setSize(updatedWidth, badgeHeight);
    setVisible(false);
}

template <typename P> QXVPackNewUpdatedBadge<P>::~QXVPackNewUpdatedBadge() = default;

template <typename P> void QXVPackNewUpdatedBadge<P>::setPack(const P& newPack)
{
    pack = newPack;
    // A pack that is both new and updated counts as new: 58 wide with the text "New". getText()
    // and paint() test the same flag, so width, text and colours agree.
    setSize(pack.recently_published ? newWidth : updatedWidth, getHeight());
    setVisible(pack.recently_published || pack.recently_updated);
    repaint();
}

template <typename P> void QXVPackNewUpdatedBadge<P>::resized()
{
    // The outline and the shadow path depend on the size, so both are rebuilt here when setPack()
    // changes the width. The radius is half the height, 8 for a height of 16, which gives fully
    // round ends.
    outline.clear();
    outline.addRoundedRectangle(getLocalBounds().toFloat(), static_cast<float>(getHeight()) * 0.5f);
    getShadow().setShadowPath(outline);
}

template <typename P> void QXVPackNewUpdatedBadge<P>::paint(juce::Graphics& g)
{
    const bool isNew = pack.recently_published;
    g.setColour(
        juce::Colour(isNew ? QXVPalette::browserRowParts::newBadge : QXVPalette::browserRowParts::badge));
    g.fillPath(outline);
    g.setColour(juce::Colour(isNew ? QXVPalette::browserRowParts::newBadgeText
                                   : QXVPalette::browserRowParts::badgeText));
    g.setFont(QXVFonts::inter8());
    g.drawText(getText(), getLocalBounds(), juce::Justification::centred, false);
}

// ---------------------------------------------------------------- favourite

template <typename R>
QXVBrowserFavorite<R>::QXVBrowserFavorite(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), addButton(std::make_unique<QXVButton>(processorInterface)),
      removeButton(std::make_unique<QXVButton>(processorInterface))
{
    // Both hearts fill the same bounds and show() decides which one is visible, so the pair acts
    // as a single switch.
    getShadow().setDrawingEnabled(false, false);
    auto setUp = [](QXVButton& button, const void* svg, int size)
    {
        button.setStyle(QXVButtonLook::FlatSVG);
        // A click must not flip the button's own toggle state; the mark is shown by swapping the
        // hearts.
        button.setClickingTogglesState(false);
        button.style->icon = QXVSvg(svg, static_cast<size_t>(size));
        button.style->colourOff = QXVPalette::grey4;
        button.style->colourOffOver = QXVPalette::grey2;
        button.style->colourOn = QXVPalette::grey4;
        button.style->colourOnOver = QXVPalette::grey2;
    };
    setUp(*addButton, QXVBinaryData::Favorite_Off_Icon_24x24_svg,
          QXVBinaryData::Favorite_Off_Icon_24x24_svgSize);
    setUp(*removeButton, QXVBinaryData::Favorite_On_Icon_24x24_svg,
          QXVBinaryData::Favorite_On_Icon_24x24_svgSize);
    // Has to follow setUp(), which assigns a whole new icon and would discard the mode.
    addButton->style->icon.recolourMode = QXVSvg::strokeOnly;
    addChildComponent(*addButton);
    addChildComponent(*removeButton);
    addButton->setVisible(true);
    addButton->onClick = [this] { _toggleFavorite(true); };
    removeButton->onClick = [this] { _toggleFavorite(false); };
    QXVComponent::setCachedImageEnabled(*this, true);

    messageHandler = [this](const QXVMessage* message)
    {
        if (message->name == QXVMessageNames::FAVORITES_UPDATED)
        {
            // Only an update for this very record leads to a new read. When the owner supplies the
            // marks, the message is left for the owner to handle, so a long list doesn't queue one
            // job per row.
            if (!marksFromOwner && !record.uuid.empty() &&
                message->value2.toString() == juce::String::fromUTF8(record.uuid.c_str()))
                refresh();
        }
        else
        {
            // The other two messages listened for report the connection gained or lost, which
            // affects only whether the heart can be clicked.
            updateEnablement();
        }
    };
    for (const char* name : {QXVMessageNames::FAVORITES_UPDATED, QXVMessageNames::NETWORK_CONNECTION_GAINED,
                             QXVMessageNames::NETWORK_CONNECTION_LOST})
        listenForMessage(name);
}

template <typename R> QXVBrowserFavorite<R>::~QXVBrowserFavorite()
{
    // Stops the messages while the buttons and the record that messageHandler uses still exist;
    // members are destroyed after this body.
    unlistenAll();
}

template <typename R> void QXVBrowserFavorite<R>::setRecord(const R& newRecord)
{
    // The record is the same only if its mark is known. If a read is still under way, markKnown is
    // false and the mark is asked for again.
    const bool same =
        markKnown && newRecord.uuid == record.uuid && newRecord.taggable_type == record.taggable_type;
    record = newRecord;
    if (same)
    {
        updateEnablement();
        return;
    }
    markKnown = false;
    // Until the new record's mark arrives the outline heart is shown, so the previous record's
    // mark doesn't appear on this one.
    show(false);
    if (!marksFromOwner)
        refresh();
}

template <typename R> void QXVBrowserFavorite<R>::setRecord(const R& newRecord, bool favorite)
{
    record = newRecord;
    ++readGeneration; // an unanswered read of an older state is dropped
    markKnown = true;
    show(favorite);
}

template <typename R> void QXVBrowserFavorite<R>::refresh()
{
    // Raised before the early return, so that switching to a record without a uuid also drops an
    // answer still on its way for the previous one.
    const int generation = ++readGeneration;
    auto* processorInterface = getProcessorInterface();
    auto* pools = processorInterface != nullptr ? processorInterface->getThreadPoolManager() : nullptr;
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    if (record.uuid.empty() || pools == nullptr || database == nullptr)
        return;
    ++readCount;
    juce::Component::SafePointer<QXVBrowserFavorite> self(this);
    // The job works on its own copy of the record, as the component may take another record or be
    // deleted meanwhile. The component itself is touched only in the callback on the message
    // thread.
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>(
                      "Browser Favourite Mark",
                      [database, copy = record, self, generation]
                      {
                          auto* favorites = database->getFavorites();
                          const bool favorite = favorites != nullptr && favorites->isFavorite(copy);
                          juce::MessageManager::callAsync(
                              [self, generation, favorite]
                              {
                                  // Suppose read 4 is running when the user clicks: the generation
                                  // becomes 5, and the late answer of read 4 no longer matches and
                                  // is ignored.
                                  if (self != nullptr && self->readGeneration == generation)
                                  {
                                      self->markKnown = true;
                                      self->show(favorite);
                                  }
                              });
                      },
                      0),
                  {}, {});
}

template <typename R> void QXVBrowserFavorite<R>::show(bool favorite)
{
    // Repaints only when one of the hearts is not yet as wanted. Enablement is refreshed either
    // way, since the record may have changed while the mark did not.
    if (removeButton->isVisible() != favorite || addButton->isVisible() == favorite)
    {
        removeButton->setVisible(favorite);
        addButton->setVisible(!favorite);
        repaint();
    }
    updateEnablement();
}

template <typename R> void QXVBrowserFavorite<R>::updateEnablement()
{
    // The user's own content can be marked offline; back-end content needs the connection.
    setEnabled(!record.factory || isConnected(getProcessorInterface()));
}

template <typename R> void QXVBrowserFavorite<R>::resized()
{
    addButton->setBounds(getLocalBounds());
    removeButton->setBounds(getLocalBounds());
}

template <typename R> void QXVBrowserFavorite<R>::_toggleFavorite(bool set)
{
    if (record.uuid.empty())
        return;
    ++readGeneration; // the user's choice stands over a read still under way
    markKnown = true;
    // The heart changes at once, before the database is told, so the click gets an immediate
    // response.
    show(set);
    auto* processorInterface = getProcessorInterface();
    if (auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr)
        if (auto* favorites = database->getFavorites())
            favorites->setFavorite(record, set, true);
    // Only setting a mark is tracked; clearing one sends no event.
    if (set)
        track(processorInterface, "favorite_content",
              {{"id", record.uuid},
               {"name", nameForAnalytics(record.name, record.factory).toStdString()},
               {"content_type", record.taggable_type},
               {"source", "stream"}});
}

// ---------------------------------------------------------------- download all

template <typename P>
QXVPackDownloadButton<P>::QXVPackDownloadButton(QXVProcessorInterface* processorInterface)
    : QXVButton(processorInterface), QXVMessageListener(processorInterface), processor(processorInterface)
{
    setSize(buttonWidth, buttonHeight);
    setStyle(QXVButtonLook::FlatSVG);
    setClickingTogglesState(false);
    style->colourOff = style->colourOffOver = style->colourOn = style->colourOnOver = QXVPalette::grey4;
    onClick = [this] { downloadAll(); };
    for (const char* name :
         {QXVMessageNames::STARTING_DOWNLOAD_ALL, QXVMessageNames::FINISHED_DOWNLOAD_ALL,
          QXVMessageNames::CONTENT_DOWNLOAD_SUCCESS, QXVMessageNames::CONTENT_SEARCH_RESULTS_CHANGED,
          QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY, QXVMessageNames::PACK_REMOVED_FROM_LIBRARY,
          QXVMessageNames::PACK_DOWNLOADED_COUNT_UPDATED})
        listenForMessage(name);
    // With no pack taken yet, this puts the button into its hidden and disabled state.
    checkDownloadState();
}

template <typename P> QXVPackDownloadButton<P>::~QXVPackDownloadButton()
{
    unlistenAll();
}

template <typename P> void QXVPackDownloadButton<P>::setPack(const P& newPack)
{
    setPack(newPack, -1);
}

template <typename P> void QXVPackDownloadButton<P>::setPack(const P& newPack, int knownCount)
{
    if (newPack.uuid == pack.uuid && newPack.factory == pack.factory &&
        newPack.content_count == pack.content_count)
    {
        // For an unchanged pack only a known, different count matters. -1 keeps the count already
        // held, and the state is not worked out again, which keeps repeated calls from a list
        // cheap.
        if (knownCount >= 0 && knownCount != downloadedCount)
            takeCount(knownCount);
        return;
    }
    pack = newPack;
    if (knownCount >= 0)
    {
        // A count supplied by the caller overtakes any read still running, whose answer will then
        // fail its generation check.
        ++countGeneration;
        downloadedCount = knownCount;
    }
    else
    {
        readDownloadedCount();
    }
    // Needed even after a count was taken, because takeCount() returns early when the number is
    // the same, though the new pack may have another content count.
    checkDownloadState();
}

template <typename P> void QXVPackDownloadButton<P>::takeCount(int count)
{
    ++countGeneration;
    // An unknown count (-1) shows as none on disk.
    const int shown = juce::jmax(0, count);
    if (shown == downloadedCount)
        return;
    downloadedCount = shown;
    // The state is brought up to date first, so that onCountChanged sees a state matching the new
    // count.
    checkDownloadState();
    if (onCountChanged != nullptr)
        onCountChanged();
}

template <typename P> void QXVPackDownloadButton<P>::readDownloadedCount()
{
    // Each read gets its own number, and takeCount() raises it again, so only the newest request
    // can deliver its count.
    const int generation = ++countGeneration;
    if (pack.uuid.empty())
    {
        downloadedCount = 0;
        return;
    }
    auto* manager = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    auto* search = manager != nullptr ? manager->template getBrowserSearch<Content>() : nullptr;
    if (search == nullptr)
    {
        downloadedCount = 0;
        return;
    }
    // A cached 0 is an answer like any other and saves the job; only a missing entry leads to the
    // database.
    if (const auto cached = search->findPackDownloadedCount(pack.uuid))
    {
        takeCount(*cached);
        return;
    }
    // No cached entry carries the pack: the search reads the database, off
    // the message thread; the old count shows meanwhile.
    auto* pools = processor->getThreadPoolManager();
    if (pools == nullptr)
        return;
    juce::Component::SafePointer<juce::Component> self(this);
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>(
                      "Browser Pack Count",
                      [search, uuid = pack.uuid, self, generation]
                      {
                          const int count = search->getPackDownloadedCount(uuid);
                          juce::MessageManager::callAsync(
                              [self, generation, count]
                              {
                                  // The weak pointer is held as a plain component, so it is cast
                                  // back here. The cast gives null when the button has been
                                  // deleted.
                                  if (auto* button =
                                          dynamic_cast<QXVPackDownloadButton*>(self.getComponent()))
                                      if (button->countGeneration == generation)
                                          button->takeCount(count);
                              });
                      },
                      0),
                  {}, {});
}

// Works out the state from the mode, the pack, the pool's jobs and the count held, then sets icon,
// enablement and visibility to match. It reads no new count, so it can be called after any event
// that might matter.
template <typename P> void QXVPackDownloadButton<P>::checkDownloadState()
{
    auto previous = state;
    if (!isCloudMode(processor) || !pack.factory || pack.uuid.empty())
    {
        state = State::hidden;
        setVisible(false);
        setEnabled(false);
    }
    else
    {
        setInterceptsMouseClicks(true, false);
        bool downloading = false;
        // The processor needs no null check in this branch, since isCloudMode() is false for a
        // null one.
        if (auto* pools = processor->getThreadPoolManager())
            for (const auto& job : pools->template getJobsOfType<QXVDownloadAllJob<Content>>())
                if (job->packUuid == juce::String::fromUTF8(pack.uuid.c_str()))
                    downloading = true;
        // An unknown content count (-1) is never complete.
        const bool complete = pack.content_count >= 0 && downloadedCount >= pack.content_count;
        // A running job outranks the count. With 12 items in the pack, 11 on disk gives
        // downloadable and 12 gives downloaded; a pack known to hold 0 items is downloaded from
        // the start.
        state = downloading ? State::downloading : complete ? State::downloaded : State::downloadable;
        const char* svg = nullptr;
        int size = 0;
        switch (state)
        {
        case State::downloading:
            svg = QXVBinaryData::Browser_Downloading_Button_svg;
            size = QXVBinaryData::Browser_Downloading_Button_svgSize;
            break;
        case State::downloaded:
            svg = QXVBinaryData::Browser_Downloaded_Button_svg;
            size = QXVBinaryData::Browser_Downloaded_Button_svgSize;
            break;
        default:
            svg = QXVBinaryData::Browser_Download_All_Button_svg;
            size = QXVBinaryData::Browser_Download_All_Button_svgSize;
            break;
        }
        // The icon is rebuilt only when the state changes or no icon is loaded yet, so frequent
        // checks don't parse the same SVG again.
        if (state != previous || !style->icon.hasData())
            style->icon = QXVSvg(svg, static_cast<size_t>(size));
        // The downloading and downloaded states stay visible but can't be clicked, so a click
        // can't queue a second job for the pack.
        setEnabled(state == State::downloadable);
        setVisible(true);
    }
    repaint();
}

template <typename P> juce::String QXVPackDownloadButton<P>::getLabel() const
{
    switch (state)
    {
    case State::downloading:
        return "Downloading";
    case State::downloaded:
        return "Downloaded";
    case State::downloadable:
        return "Download All";
    default:
        return {};
    }
}

template <typename P> void QXVPackDownloadButton<P>::downloadAll()
{
    // Repeats the conditions that hide the button, because this method is public and can be called
    // without a click.
    if (!isCloudMode(processor) || pack.uuid.empty() || !pack.factory)
        return;
    auto* pools = processor->getThreadPoolManager();
    if (pools == nullptr)
        return;
    auto job =
        std::make_shared<QXVDownloadAllJob<Content>>(processor, juce::String::fromUTF8(pack.uuid.c_str()));
    pools->addJob(job, QXVMessageNames::STARTING_DOWNLOAD_ALL, QXVMessageNames::FINISHED_DOWNLOAD_ALL);
    track(processor, "download_pack",
          {{"id", pack.uuid},
           {"name", nameForAnalytics(pack.name, pack.factory).toStdString()},
           {"content_type", pack.taggable_type}});
    // Comes after addJob(), so that the search through the pool's jobs can find the new one and
    // show "Downloading".
    checkDownloadState();
}

template <typename P> void QXVPackDownloadButton<P>::handleMessage(const QXVMessage* message)
{
    // The messages carry a content family as a number, but not in the same place: value1 for
    // changed search results, value2 for removals and count updates.
    constexpr int kind = QXVContentKind<P>::family;
    const auto& name = message->name;
    const auto uuid = juce::String::fromUTF8(pack.uuid.c_str());
    if (name == QXVMessageNames::STARTING_DOWNLOAD_ALL)
    {
        // The start message comes before the pool has the job: look again
        // once it has (and now, for the other states).
        checkDownloadState();
        juce::Component::SafePointer<juce::Component> self(this);
        juce::MessageManager::callAsync(
            [self]
            {
                if (auto* button = dynamic_cast<QXVPackDownloadButton*>(self.getComponent()))
                    button->checkDownloadState();
            });
    }
    else if (name == QXVMessageNames::FINISHED_DOWNLOAD_ALL)
        checkDownloadState();
    else if (name == QXVMessageNames::CONTENT_DOWNLOAD_SUCCESS)
    {
        // These branches only derive the state again from the count already held. The count itself
        // is read again on PACK_DOWNLOADED_COUNT_UPDATED.
        if (static_cast<int>(message->value3) == 0)
            checkDownloadState();
    }
    else if (name == QXVMessageNames::CONTENT_SEARCH_RESULTS_CHANGED)
    {
        if (static_cast<int>(message->value1) == kind)
            checkDownloadState();
    }
    else if (name == QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY)
    {
        if (static_cast<int>(message->value2) == kind)
            checkDownloadState();
    }
    else if (name == QXVMessageNames::PACK_REMOVED_FROM_LIBRARY)
    {
        if (message->value1.toString() == uuid && static_cast<int>(message->value2) == kind)
            checkDownloadState();
    }
    else if (name == QXVMessageNames::PACK_DOWNLOADED_COUNT_UPDATED)
    {
        if (message->value1.toString() == uuid && static_cast<int>(message->value2) == kind)
            readDownloadedCount();
    }
}

template <typename P> void QXVPackDownloadButton<P>::paintOverChildren(juce::Graphics& g)
{
    const auto label = getLabel();
    if (label.isNotEmpty())
    {
        g.setColour(QXVPalette::grey4);
        g.setFont(QXVFonts::inter10());
        // At the standard width of 104 this leaves 66 for the text, which is shortened with an
        // ellipsis if it doesn't fit.
        g.drawText(label, getLocalBounds().withTrimmedLeft(30).withTrimmedRight(8),
                   juce::Justification::centredLeft, true);
    }
    if (isMouseOver(true))
    {
        // Pulling the bounds in by half a pixel keeps the whole 1-pixel line inside the component.
        // The radius follows the reduced height: 12.5 for a height of 26.
        const auto area = getLocalBounds().toFloat().reduced(0.5f);
        g.setColour(QXVPalette::violet2);
        g.drawRoundedRectangle(area, (static_cast<float>(getHeight()) - 1.0f) * 0.5f, 1.0f);
    }
}

// The template bodies are in this source file, so other sources can link only against the types
// listed here. A new pack or record type needs its own line; the favourite takes both kinds, the
// badge and the download button only packs.
template class QXVPackNewUpdatedBadge<QXVDBSamplePack>;
template class QXVPackNewUpdatedBadge<QXVDBWavetablePack>;
template class QXVPackNewUpdatedBadge<QXVDBPresetPack>;
template class QXVBrowserFavorite<QXVDBSamplePack>;
template class QXVBrowserFavorite<QXVDBWavetablePack>;
template class QXVBrowserFavorite<QXVDBPresetPack>;
template class QXVBrowserFavorite<QXVDBSample>;
template class QXVBrowserFavorite<QXVDBWavetable>;
template class QXVBrowserFavorite<QXVDBPreset>;
template class QXVPackDownloadButton<QXVDBSamplePack>;
template class QXVPackDownloadButton<QXVDBWavetablePack>;
template class QXVPackDownloadButton<QXVDBPresetPack>;
