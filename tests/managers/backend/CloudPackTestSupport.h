/*
 * Gives typed tests one fixture class per pack type, so that a test body is written once and takes
 * its field names, type texts and author type from compile-time tables. The fixture starts a
 * processor pointed at the fake server, puts the content manager in cloud mode and forgets the
 * messages this caused. A test then queues answers for the kind's root field, runs a search or a
 * further page, and compares rows, tag links, messages, events and log lines. Single pack objects
 * can also be read without a search, straight into the database.
 */
#pragma once

// The cloud searches of the three pack kinds against the fake back-end: what
// differs between the kinds (read from the library's own kind tables), pack
// objects and answers built from the detail fixture, and a fixture that runs
// a search to its end and reads what it left behind.

#include "CloudTestSupport.h"
#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVBrowserImageDownloadRequest.h"
#include "managers/backend/QXVPackSearchRecords.h"
#include "managers/backend/QXVSearchDocuments.h"
#include "managers/content/DownloadTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessaly::test
{
template <typename Pack> struct CloudPackKind
{
    using Content = typename QXVPackContent<Pack>::type;
    using Author = typename QXVContentKind<Pack>::Author;
    static constexpr const char* root = QXVSearchKindNames<Pack>::rootField;
    static constexpr const char* authorKey = QXVSearchKindNames<Pack>::authorField;
    // Comes from the content's table, not the pack's: it is the field under which a content object
    // carries its pack, and pack() uses it to cut the pack out of a content fixture.
    static constexpr const char* contentPackKey = QXVSearchKindNames<Content>::packField;
    static constexpr const char* analytics = QXVSearchKindNames<Pack>::analyticsType;
    static constexpr int number = QXVContentKind<Pack>::family;
    static std::string own() { return Pack().taggable_type; }
    static std::string authorType() { return Author().taggable_type; }
};

// Records on which thread the session tree's cloud wish changed.
struct CloudWishThreads : juce::ValueTree::Listener
{
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        // A ValueTree calls its listeners on the thread that writes the property, so the thread
        // seen here is the writer's. Setting an equal value calls nobody and adds no entry.
        if (property == graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE)
            onMessageThread.push_back(juce::MessageManager::existsAndIsCurrentThread());
    }
    std::vector<bool> onMessageThread;
};

using AllPackKinds = ::testing::Types<QXVDBPresetPack, QXVDBWavetablePack, QXVDBSamplePack>;

// In a typed test this base class is dependent, so test bodies reach the members through this-> or
// TestFixture::.
template <typename Pack> class CloudPackFixture : public ::testing::Test
{
protected:
    using K = CloudPackKind<Pack>;
    using Author = typename K::Author;
    using Uuids = std::vector<std::string>;

    CloudPackFixture() : processor(std::make_unique<CloudProcessor>(fake.baseUrl()))
    {
        fake.setHealth(FakeBackend::Health::ok);
        fake.acceptEvents();
        processor->setLogLevel(QXVLogLevel::TRACE);
        session().setProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, true, nullptr);
        manager().setCloudMode(true, false);
        // Lets the messages of the mode change arrive before they are cleared, so that a test
        // counts only its own.
        runMessageLoopFor(30);
        bus.entries.clear();
    }

    QXVBackendContentManager& manager() { return *processor->content; }
    QXVBrowserSearch<Pack>& packSearch() { return *manager().template getBrowserSearch<Pack>(); }
    juce::ValueTree& session() { return processor->session->tree; }
    QXVDatabaseRecords& records() { return *processor->database->getRecords(); }

    // A complete pack object of the kind's search answer, its author's uuid
    // derived from its own and two tags.
    static nlohmann::json pack(const std::string& uuid,
                               const nlohmann::json& overrides = nlohmann::json::object())
    {
        // The fixture is a whole content object; indexing it with the pack field leaves the nested
        // pack as the base for the lines below.
        auto object = detailObject<typename K::Content>(uuid1)[K::contentPackKey];
        object["id"] = uuid;
        object["name"] = "Pack " + uuid;
        object[K::authorKey]["id"] = authorOf(uuid);
        object["tags"] = {{{"id", tagUuid1}, {"name", "Bass"}, {"type", "Genre"}},
                          {{"id", tagUuid2}, {"name", "Dark"}, {"type", "Mood"}}};
        // Coming last, the overrides win over the values above. They replace top-level members
        // whole, so an overridden author or tag list has to be complete.
        object.update(overrides);
        return object;
    }
    // A search answer of the kind.
    static nlohmann::json answer(const std::vector<nlohmann::json>& items,
                                 const nlohmann::json& totalPages = 1, const nlohmann::json& totalCount = 1,
                                 const nlohmann::json& chips = nlohmann::json::array())
    {
        // The parentheses turn the vector into an array, also when it holds a single item.
        return FakeBackend::searchAnswer(nlohmann::json(items), totalPages, totalCount, chips, K::root);
    }
    static nlohmann::json chip(const std::string& name, int count)
    {
        return {
            {"id", "t-" + name}, {"name", name}, {"type", "Genre"}, {"count", count}, {"selected", false}};
    }
    // Swaps the first eight characters: uuidOf(3), "dddddddd-0000-4000-8000-000000000003", gives
    // the author "cccccccc-0000-4000-8000-000000000003". A uuid shorter than eight characters
    // makes substr throw.
    static std::string authorOf(const std::string& packUuid) { return "cccccccc" + packUuid.substr(8); }
    static std::string uuidOf(int index)
    {
        return juce::String::formatted("dddddddd-0000-4000-8000-%012d", index).toStdString();
    }

    void answerWith(std::vector<FakeAnswer> answers) { fake.routeGraphQLField(K::root, std::move(answers)); }
    template <typename R> void put(const R& record)
    {
        auto& access = processor->database->getAccess();
        // A failed ASSERT leaves only this function; the calling test goes on unless it wraps the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(access.safeOperation([&] { access.storage().replace(record); }).has_value());
    }

    void settle() { settleCloudRequests(*processor, settleMs); }
    void search(const std::function<void(QXVBackendSearchQueryData&)>& change = {})
    {
        runCloudSearch(*processor, packSearch(), change, settleMs);
    }
    void nextPage() { runNextCloudPage(*processor, packSearch(), settleMs); }
    static constexpr int settleMs = 10000;
    // Reads one pack object as an answer's reader does, on a thread of its own.
    std::optional<QXVDBPackEntry<Pack>> process(const nlohmann::json& object)
    {
        std::optional<QXVDBPackEntry<Pack>> entry;
        std::thread worker([&] { entry = processPackJson<Pack>(processor.get(), object); });
        // Joining before the return keeps the references captured by the worker alive for as long
        // as it runs.
        worker.join();
        return entry;
    }

    std::vector<MessageRecorder::Entry> named(const juce::String& name) const { return bus.named(name); }
    Uuids rowUuids()
    {
        Uuids list;
        for (const auto& row : packSearch().results.entries)
            list.push_back(row.pack.uuid);
        return list;
    }
    std::vector<QXVDBTagging> taggingsOf(const std::string& uuid)
    {
        // A failed query also reads as an empty list here.
        return processor->database->getAccess()
            .template getAll<QXVDBTagging>("WHERE taggable_uuid = ?"_sql, {uuid})
            .value_or(std::vector<QXVDBTagging>());
    }
    bool stored(const std::string& uuid)
    {
        Pack found;
        return records().getRecord(uuid, found);
    }
    std::vector<nlohmann::json> searchEvents() { return searchEventsOf(fake); }
    static size_t logged(const juce::String& text)
    {
        return linesContaining(ScopedTestFolders::readLog(), text).size();
    }

    // The order of these members matters: folders and fake exist before the processor is built and
    // outlive it, and bus, declared last, is destroyed first, while the processor is still there.
    ScopedTestFolders folders;
    FakeBackend fake;
    std::unique_ptr<CloudProcessor> processor;
    MessageRecorder bus{processor.get(),
                        {QXVMessageNames::PACK_SEARCH_RESULTS_CHANGED, QXVMessageNames::FAVORITES_UPDATED,
                         QXVMessageNames::BROWSER_ENTERED_LOCAL_MODE,
                         QXVMessageNames::NETWORK_CONNECTION_LOST}};
};
} // namespace tessaly::test
