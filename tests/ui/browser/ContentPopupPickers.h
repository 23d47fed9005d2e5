/*
 * Runs pickers over a real processor and database, so a test can seed packs, records and tags,
 * open a picker and read what it did. PickerRig writes the rows straight to storage, owns the
 * parent component and pumps the message loop; TestPicker is the concrete picker and keeps each
 * load it is asked for. A refresh answers through the message loop, so a test seeds first, opens,
 * then calls settle before it looks at rows. InterfaceEvents and StatementLog each occupy a static
 * hook for as long as they live, so two of the same type must not overlap.
 */
#pragma once

// Small pickers of the three kinds over the picker base, on a real processor
// with its own content database that each test seeds.

#include "ui/UiTestSupport.h"

#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "ui/browser/QXVContentPopupBase.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tessaly::test::ui
{
// Records what the base asks of a picker; answers getLoadedContent from a field.
template <typename T> class TestPicker : public QXVContentPopupBase<T>
{
public:
    // The base constructor has already run when the prefix and the bounds are set, so nothing it
    // does can depend on them. Both bounds share origin and width; opening only grows the height
    // from 23 to 407.
    TestPicker(QXVProcessorInterface* processor, const juce::String& prefix)
        : QXVContentPopupBase<T>(processor)
    {
        this->stateKeyPrefix = prefix;
        this->closedBounds = {0, 0, 340, 23};
        this->openBounds = {0, 0, 340, 407};
        this->setBounds(this->closedBounds);
    }

    T getLoadedContent() override { return loaded; }
    bool loadContent(const T& record) override
    {
        // Logged before the refusal check: loads counts attempts, while loaded changes only on
        // success. With "id-Beta" refused, a step onto Beta adds an entry here and leaves loaded
        // as it was.
        loads.push_back(record);
        if (!acceptLoads || refused.count(record.uuid) != 0)
            return false;
        loaded = record;
        return true;
    }
    std::vector<std::string> getTagCategoryTypes(int level) override
    {
        // Only wavetables have category types; the other kinds answer an empty list at every
        // level. For wavetables, any level besides 0 and 1 gets the last list.
        if (!std::is_same_v<T, QXVDBWavetable>)
            return {};
        const std::string p = "Brenvikaudio::Content::Tag::";
        if (level == 0)
            return {p + "WavetableSourceCategory", p + "WavetableType"};
        if (level == 1)
            return {p + "WavetableType", p + "WavetableCharacteristic"};
        return {p + "WavetableMiscellaneous"};
    }
    void clearLoadedContent() override
    {
        ++clears;
        loaded = T();
    }

    T loaded;
    std::vector<T> loads;
    int clears = 0;
    bool acceptLoads = true;
    // Records whose load fails (a file not on disk).
    std::set<std::string> refused;
};

// These prefixes begin the session property names: kind 2 at tag level 0 is stored under
// "PRESETS_POPUP_TAG_0".
inline const char* prefixOf(int kind)
{
    return kind == 2 ? "PRESETS_POPUP" : kind == 1 ? "WAVETABLE_POPUP_1" : "SAMPLER_SAMPLE_POPUP";
}

// A processor with a fresh database, a plain parent for the pickers and the
// seeding helpers.
struct PickerRig
{
    // The processor's start-up jobs (the preset-folder rescan among them) post
    // messages that mark a preset picker for a refresh: they end first.
    PickerRig()
    {
        tessaly::test::waitUntilNoJobs(*processor.getThreadPoolManager(), 20000);
        // A finished job may have left messages in the queue; they must be delivered before a
        // picker exists that they could mark.
        tessaly::test::runMessageLoopFor(10);
    }

    QXVProcessorInterface* pi() { return &processor; }
    QXVDatabaseStorage& storage() { return processor.getDatabaseManager()->getAccess().storage(); }
    juce::ValueTree session() { return processor.getSessionInfo()->tree; }

    template <typename T> void addPack(const std::string& uuid, const std::string& name, bool factory = true)
    {
        typename QXVContentKind<T>::Pack pack;
        pack.uuid = uuid;
        pack.name = name;
        pack.author_id = "72726a5a-ed38-0000-0000-000000000000";
        pack.factory = factory;
        storage().replace(pack);
    }
    // Name and display name get the same text, so a test can predict the row's text from the
    // argument. The stored record is returned for later links and comparisons.
    template <typename T>
    T addRecord(const std::string& uuid, const std::string& pack, const std::string& displayName,
                bool factory = true, const std::string& path = "content_folder")
    {
        T record;
        record.uuid = uuid;
        record.pack_id = pack;
        record.name = displayName;
        record.display_name = displayName;
        record.factory = factory;
        record.downloaded = true;
        record.path = path;
        storage().replace(record);
        return record;
    }
    void addTag(const std::string& uuid, const std::string& name, const std::string& type)
    {
        storage().replace(QXVDBTag{uuid, name, type});
    }
    // The kind has to be the record's taggable_type, "preset" for a preset.
    void link(const std::string& tag, const std::string& record, const std::string& kind)
    {
        storage().replace(QXVDBTagging{tag, record, kind});
    }

    template <typename T> std::unique_ptr<TestPicker<T>> makePicker(const juce::String& prefix = {})
    {
        // An empty prefix selects the kind's own. The caller owns the picker, and the parent only
        // refers to it; since it holds the processor's pointer, it must be destroyed before the
        // rig.
        auto picker = std::make_unique<TestPicker<T>>(
            pi(), prefix.isNotEmpty() ? prefix : juce::String(prefixOf(QXVContentKind<T>::family)));
        parent.setBounds(0, 0, 700, 700);
        parent.addAndMakeVisible(*picker);
        return picker;
    }

    // Pumps the loop until the picker's refresh has answered.
    template <typename T> static bool settle(QXVContentPopupBase<T>& picker)
    {
        // False means that the refresh was still running after 5000 ms, so callers check the
        // result. It is also true at once when no refresh has started yet.
        const bool done = tessaly::test::dispatchUntil([&] { return !picker.isRefreshRunning(); }, 5000);
        tessaly::test::runMessageLoopFor(5);
        return done;
    }

    // Members are built in this order and destroyed in reverse, so the test folders exist for the
    // processor's whole life.
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    juce::Component parent;
};

// The interface events the analytics manager records (it sends them nothing), while it lives.
struct InterfaceEvents
{
    InterfaceEvents()
    {
        QXVAnalyticsManager::setInterfaceEventObserverForTesting(
            [this](const std::string& name, const nlohmann::json& properties)
            { events.emplace_back(name, properties); });
    }
    // The observer captures this object, so it has to be removed before the object goes.
    ~InterfaceEvents() { QXVAnalyticsManager::setInterfaceEventObserverForTesting(nullptr); }
    int count(const std::string& name) const
    {
        return static_cast<int>(
            std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.first == name; }));
    }
    std::vector<nlohmann::json> named(const std::string& name) const
    {
        std::vector<nlohmann::json> found;
        for (const auto& e : events)
            if (e.first == name)
                found.push_back(e.second);
        return found;
    }
    std::vector<std::pair<std::string, nlohmann::json>> events;
};

// Statements run, with whether they ran on the message thread.
struct StatementLog
{
    StatementLog()
    {
        QXVDatabaseTestHooks::setStatementTrace(
            [this](const std::string& sql)
            {
                // The trace runs on whichever thread executes the statement, so the thread is
                // looked up per call and the vectors are filled under the lock.
                const bool onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                const std::lock_guard<std::mutex> guard(lock);
                (onMessageThread ? messageThread : elsewhere).push_back(sql);
            });
    }
    ~StatementLog() { QXVDatabaseTestHooks::setStatementTrace(nullptr); }
    size_t onMessageThread()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return messageThread.size();
    }
    size_t total()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return messageThread.size() + elsewhere.size();
    }
    void clear()
    {
        const std::lock_guard<std::mutex> guard(lock);
        messageThread.clear();
        elsewhere.clear();
    }
    std::mutex lock;
    std::vector<std::string> messageThread, elsewhere;
};
} // namespace tessaly::test::ui
