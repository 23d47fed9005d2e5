/*
 * Lets a content download run against a fake back-end and test folders, with the results visible
 * as files, database rows and bus messages. A test builds a request with makeDownload, runs it
 * with performOffThread, and calls settle so that posted messages can arrive before it looks at
 * the recorder. The back-end's address goes into the processor and the processor into the
 * recorder, so the fixture builds them in that order. The free helpers make WAV bytes, embedded
 * items and JSON answers whose ids and addresses a test can predict.
 */
#pragma once

// The harness of the content download tests: a content back-end processor
// with a preset manager and the import of embedded content, the bus
// recorder's views and file helpers.

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVThreadProbe.h"
#include "managers/backend/QXVBrowserDetailRequest.h"
#include "managers/content/ContentTestSupport.h"
#include "managers/content/QXVBundledContentManager.h"
#include "managers/content/QXVEmbeddedContent.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/notices/QXVContentIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "support/BackendTest.h"
#include "support/ScopedAccessProbe.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

namespace tessaly::test
{

inline constexpr const char* uuid1 = "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d";
inline constexpr const char* uuid2 = "11111111-2222-3333-4444-555555555555";

// Runs a request where requests run: off the message thread.
inline QXVRequestResponse performOffThread(QXVRequestBase& request)
{
    QXVRequestResponse response;
    std::thread worker([&] { response = request.performRequest(); });
    // The caller waits here, so the references captured by the lambda stay valid. A request that
    // waited for the message thread would hang if this were called from that thread.
    worker.join();
    return response;
}

inline juce::String str(const juce::var& value)
{
    return value.toString();
}

// The string is built with an explicit length, so zero bytes inside binary content survive. A
// missing file reads the same as an empty one; tests that care must check existence themselves.
inline std::string readAll(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// Reads through the cipher stream instead of straight from disk. Comparing this with readAll on
// the same file shows whether the stored bytes differ from the content.
inline std::string unscrambled(const juce::File& file)
{
    QXVCipherStreamInput in(new juce::FileInputStream(file), true);
    juce::MemoryBlock block;
    in.readIntoMemoryBlock(block);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// The default 480 frames at 48000 per second last 10 ms. Another frame count gives other bytes,
// and so another uuid where the id is taken from the file's hash.
inline std::string wavFixture(int frames = 480)
{
    const auto block = wavBytes(sineAudio(1, frames, 4.0), 48000.0, 16);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// The hidden (temporary) files a download leaves beside its destination.
inline int partFilesIn(const juce::File& folder)
{
    int count = 0;
    // The search stays in this one folder. JUCE returns hidden files unless ignoreHiddenFiles is
    // added to the flags, so adding it could make this count miss the files it looks for.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        count += file.getFileName().startsWith(".") ? 1 : 0;
    return count;
}

// An embedded-content item ("Sample" or "Wavetable") holding the file.
inline juce::ValueTree embeddedItem(const char* type, const juce::File& file)
{
    juce::MemoryBlock bytes;
    // EXPECT is used because ASSERT returns without a value and would not compile in a function
    // that returns a tree.
    EXPECT_TRUE(file.loadFileAsData(bytes));
    juce::ValueTree item(type);
    // The id is the hash of the file itself, so an import that hashes the bytes it wrote arrives
    // at the same id. A made-up id would be taken for altered content.
    item.setProperty("uuid", juce::String(uuidFromFileHash(file)), nullptr);
    item.setProperty("name", file.getFileNameWithoutExtension(), nullptr);
    item.setProperty("filename", file.getFileName(), nullptr);
    item.setProperty("data", QXVEmbeddedContent::encode(bytes.getData(), bytes.getSize()), nullptr);
    return item;
}

inline constexpr const char* packUuid1 = "22222222-3333-4444-5555-666666666666";
inline constexpr const char* authorUuid1 = "33333333-4444-5555-6666-777777777777";
inline constexpr const char* tagUuid1 = "44444444-5555-6666-7777-888888888888";
inline constexpr const char* tagUuid2 = "55555555-6666-7777-8888-999999999999";

// A complete back-end object of the content kind (its detail answer's
// object), with `overrides` merged over the top level. Addresses point
// below `base`.
template <typename T>
nlohmann::json detailObject(const std::string& uuid,
                            const nlohmann::json& overrides = nlohmann::json::object(),
                            const std::string& base = "http://127.0.0.1:1")
{
    // The kind is chosen at compile time. A type that is neither preset nor wavetable is treated
    // as a sample.
    constexpr bool preset = std::is_same_v<T, QXVDBPreset>;
    constexpr bool wavetable = std::is_same_v<T, QXVDBWavetable>;
    // Pack and author sit under keys that depend on the kind. For a wavetable the author's id is
    // found at wavetablePack, then wavetablePackAuthor, then id.
    const std::string packKey = preset ? "harlunePresetPack" : wavetable ? "wavetablePack" : "samplePack";
    const std::string authorKey = preset      ? "harlunePresetPackAuthor"
                                  : wavetable ? "wavetablePackAuthor"
                                              : "samplePackAuthor";
    // The quotes are part of the etag value, as in an HTTP ETag header, so a comparison has to
    // include them.
    nlohmann::json author = {{"id", authorUuid1},
                             {"name", "Orla Venn"},
                             {"primaryImageEtag", "\"author-1\""},
                             {"primaryImageUrl", base + "/author.png"}};
    // The empty tag list is spelled as json::array() because empty braces would become null
    // instead of an empty array.
    nlohmann::json pack = {{"id", packUuid1},
                           {"name", "Night Drive"},
                           {"tagline", "Long pads"},
                           {"description", "Pads for the night"},
                           {"defaultContent", false},
                           {"primaryImageEtag", "\"pack-1\""},
                           {"primaryImageUrl", base + "/pack.png"},
                           {"recentlyPublished", true},
                           {"recentlyUpdated", false},
                           {"credited", false},
                           {"favorited", false},
                           {"contentCount", 12},
                           {"tags", nlohmann::json::array()},
                           {authorKey, author}};
    // The braces after "tags" become an array of two objects. The second tag has a key that the
    // first lacks, so a reader of this answer must cope with a field beyond id, name and type.
    nlohmann::json object = {{"id", uuid},
                             {"name", "Kick"},
                             {"displayName", "Kick One"},
                             {"thumbnailLevels", {0.5, 0.25, 0.125}},
                             {"recentlyPublished", false},
                             {"credited", true},
                             {"favorited", false},
                             {"tags",
                              {{{"id", tagUuid1}, {"name", "Bass"}, {"type", "Genre"}},
                               {{"id", tagUuid2}, {"name", "Dark"}, {"type", "Mood"}, {"extra", 3}}}},
                             {packKey, pack}};
    // Key and tempo belong to presets and samples; a wavetable object has none of these three
    // fields.
    if constexpr (!wavetable)
    {
        object["keyRoot"] = 2;
        object["keyMode"] = 1;
        object["bpm"] = 120;
    }
    // The field names for etags and addresses differ by kind. Presets and wavetables share
    // demoEtag and demoDownload, while samples use mp3Etag and downloadUrlMp3 for the same
    // demo.mp3 address.
    if constexpr (preset)
    {
        object["fileEtag"] = "\"file-1\"";
        object["demoEtag"] = "\"demo-1\"";
        object["presetFileDownload"] = base + "/preset.xml";
        object["demoDownload"] = base + "/demo.mp3";
    }
    else if constexpr (wavetable)
    {
        object["wavEtag"] = "\"wav-1\"";
        object["demoEtag"] = "\"demo-1\"";
        object["wavDownload"] = base + "/w.wav";
        object["demoDownload"] = base + "/demo.mp3";
    }
    else
    {
        object["wavEtag"] = "\"wav-1\"";
        object["mp3Etag"] = "\"mp3-1\"";
        object["downloadUrlWav"] = base + "/w.wav";
        object["downloadUrlMp3"] = base + "/demo.mp3";
    }
    // The merge is shallow: an override for samplePack that holds just a name replaces the whole
    // pack, author included. Anything that is not an object is ignored here, because update would
    // throw on it.
    if (overrides.is_object())
        object.update(overrides);
    return object;
}

// Counts the saves of the loaded preset instead of writing one.
class RecordingPresetActions : public QXVPresetActions
{
public:
    using QXVPresetActions::QXVPresetActions;
    void resaveActivePreset() override { ++resaves; }
    int resaves = 0;
};

class RecordingPresetManager : public QXVPresetManager
{
public:
    explicit RecordingPresetManager(QXVProcessorInterface* processor) : QXVPresetManager(processor)
    {
        auto owned = std::make_unique<RecordingPresetActions>(processor);
        // The pointer has to be taken before the move, since owned is null once its content has
        // been handed over.
        actions = owned.get();
        setPresetActions(std::move(owned));
    }
    // Not owned: the actions belong to the base manager, so this is valid while that manager lives
    // and keeps them.
    RecordingPresetActions* actions = nullptr;
};

// A bundled-content manager whose embedding side does nothing.
class ImportOnlyBundledContent : public QXVBundledContentManager
{
public:
    using QXVBundledContentManager::QXVBundledContentManager;
    void bundleContent(juce::ValueTree) override {}
};

// The content back-end processor with a preset manager and the import of
// embedded content.
class DownloadProcessor : public ContentBackendProcessor
{
public:
    DownloadProcessor(const juce::String& url, const juce::File& bundleCache) : ContentBackendProcessor(url)
    {
        // Both managers receive this, so they are made in the body, when the base processor is
        // complete. While the first is being constructed, getPresetManager still returns null.
        presets = std::make_unique<RecordingPresetManager>(this);
        bundled = std::make_unique<ImportOnlyBundledContent>(this, bundleCache);
    }
    // Requests and pools stop before the managers go, because a running job can reach them through
    // the getters below. Resetting a manager first could leave such a job with a deleted object.
    // The base destructor runs after all of this.
    ~DownloadProcessor() override
    {
        requests->beginShutdown();
        pools->stopAllJobs();
        bundled.reset();
        presets.reset();
    }

    QXVPresetManager* getPresetManager() override { return presets.get(); }
    QXVBundledContentManager* getBundledContentManager() override { return bundled.get(); }
    // Follows the pointer, so the answer turns false during destruction as soon as bundled is
    // reset.
    bool hasBundledContentManager() override { return bundled != nullptr; }

    std::unique_ptr<RecordingPresetManager> presets;
    std::unique_ptr<ImportOnlyBundledContent> bundled;
};

// Which steps ran, and whether on the message thread.
class RecordingThreadProbe : public QXVThreadProbe
{
public:
    // Installs itself in the body, when the mutex and the list are already constructed and a step
    // from another thread can be recorded at once.
    RecordingThreadProbe() { previous = setThreadProbeForTesting(this); }
    // Puts back the probe that was active before. Nested probes must be destroyed in reverse order
    // of creation; otherwise the inner one would reinstall a pointer to a probe that no longer
    // exists.
    ~RecordingThreadProbe() override { setThreadProbeForTesting(previous); }

    void stepRan(const char* step) override
    {
        // existsAndIsCurrentThread gives false when there is no message manager, where getInstance
        // would create one and change what is being observed.
        const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        const std::lock_guard<std::mutex> guard(lock);
        steps.emplace_back(step, onMessageThread);
    }
    // Returns a copy made under the lock, so the caller can walk it while steps still arrive. The
    // list is not cleared: a second call contains the earlier steps again.
    std::vector<std::pair<std::string, bool>> taken()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return steps;
    }

private:
    std::mutex lock;
    std::vector<std::pair<std::string, bool>> steps;
    QXVThreadProbe* previous = nullptr;
};

class ContentDownloadFixture : public ::testing::Test
{
protected:
    // Runs while the folders still exist, so the log can be read. The token check thus covers each
    // test of a derived fixture; one that overrides TearDown must call this version to keep it.
    void TearDown() override
    {
        const auto log = ScopedTestFolders::readLog();
        EXPECT_FALSE(log.contains("tok-")) << "a token reached the log";
    }

    // Members are destroyed in reverse order: the recorder, the processor, the back-end and last
    // the folders. The processor can therefore still use its files and its back-end while it shuts
    // down.
    ScopedTestFolders folders;
    FakeBackend fake;
    std::unique_ptr<DownloadProcessor> processor =
        std::make_unique<DownloadProcessor>(fake.baseUrl(), folders.root().getChildFile("bundle cache"));
    MessageRecorder bus{processor.get(),
                        {QXVMessageNames::CONTENT_DOWNLOAD_STARTING,
                         QXVMessageNames::CONTENT_DOWNLOAD_SUCCESS, QXVMessageNames::CONTENT_DOWNLOAD_FAILED,
                         QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR,
                         QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1,
                         QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2,
                         QXVMessageNames::AUDIO_PREVIEW_NODE_PLAY_CONTENT}};

    QXVProcessorInterface* pi() { return processor.get(); }
    QXVDatabaseRecords& records() { return *processor->database->getRecords(); }
    juce::File factory() { return QXVBackendContentManager::getDefaultFactoryFolder(); }
    juce::File sampleFile(const juce::String& uuid, int asset = 0)
    {
        return processor->content->getSampleContentFile(uuid, asset);
    }
    juce::File wavetableFile(const juce::String& uuid, int asset = 0)
    {
        return processor->content->getWavetableContentFile(uuid, asset);
    }

    template <typename T>
    std::shared_ptr<QXVContentDownloadRequest<T>> makeDownload(const juce::String& uuid, int asset,
                                                               const juce::String& message,
                                                               const juce::String& address = {})
    {
        // The request is prepared but not run; the caller does that, for example with
        // performOffThread. The address is assigned after initialize, so the given one is what
        // stands.
        auto request = std::make_shared<QXVContentDownloadRequest<T>>(pi());
        request->initialize(asset, "Kick", uuid, message);
        request->downloadUrl = address;
        return request;
    }

    std::vector<MessageRecorder::Entry> messagesNamed(const juce::String& name) { return bus.named(name); }

    // Keeps the order of recording and any repeats, so a test can compare the exact sequence of
    // messages.
    std::vector<juce::String> names()
    {
        std::vector<juce::String> list;
        for (const auto& entry : bus.entries)
            list.push_back(entry.name);
        return list;
    }

    // Messages posted from a worker are delivered by the message loop, so without this run a check
    // right after a request could miss them.
    void settle() { runMessageLoopFor(50); }

    // A small WAV file of its own bytes below the test folder.
    juce::File writeSource(const juce::String& fileName, int frames)
    {
        const auto file = folders.root().getChildFile("source").getChildFile(fileName);
        const auto bytes = wavFixture(frames);
        // The folder is needed first, because writing a file does not create its parents. Two
        // files with the same frame count have equal bytes and so equal hashes; use different
        // counts for distinct content.
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
        return file;
    }

    // Writes a preset file embedding the given files ("Sample" or
    // "Wavetable" items) and makes it the loaded preset.
    void loadPresetEmbedding(std::initializer_list<std::pair<const char*, juce::File>> items)
    {
        juce::ValueTree root("Tessaly");
        root.appendChild(juce::ValueTree("Meta"), nullptr);
        juce::ValueTree bundle(QXVEmbeddedContent::binaryContentType);
        for (const auto& [type, file] : items)
            bundle.appendChild(embeddedItem(type, file), nullptr);
        root.appendChild(bundle, nullptr);
        const auto preset = folders.root().getChildFile("Loaded.xml");
        // ASSERT leaves just this helper, not the test that called it. The preset's meta data is
        // then still unchanged, so it does not point to a file that was not written.
        ASSERT_TRUE(root.createXml()->writeTo(preset));
        // The preset is not loaded through the manager. Setting these fields is what marks it as
        // the loaded one, and code that looks for embedded content finds the file by this path.
        auto& meta = processor->presets->getPresetMeta();
        meta.path = preset.getFullPathName();
        meta.name = "Loaded";
        meta.loaded = true;
    }
};
} // namespace tessaly::test
