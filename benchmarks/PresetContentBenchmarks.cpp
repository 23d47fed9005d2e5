// The preset content road against the fake back-end on loopback: a preset
// download end to end (detail, a preset file of about 1 MB embedding a 1 MB
// sample, landing, unpacking, record, counts and messages) against the plain
// download of the same bytes; a dispatch of a preset whose file is on disk
// against the record read alone; a count refresh of 50 packs over 1,000
// cached preset rows and 200 pack rows against the count query alone (with
// the time each results lock is held); and the pack picture check with the
// picture on disk against one attribute read of the file.

#include "core/QXVSupportFolders.h"
#include "managers/backend/QXVBrowserImageDownloadRequest.h"
#include "managers/content/ContentTestSupport.h"
#include "managers/content/QXVBundledContentManager.h"
#include "managers/content/QXVEmbeddedContent.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/requests/QXVDownloadRequest.h"
#include "managers/requests/QXVHarlunePresetDownloadRequest.h"
#include "support/MessageLoop.h"

#include "BenchmarkTiming.h"

#include <benchmark/benchmark.h>

#include <thread>

using namespace tessaly::test;
using tessaly::bench::Clock;

namespace
{
// The id ties the round together: it keys the database row, stands in the preset file's Meta
// element, names the asset files on disk and is what the requests ask for. Changing it in one
// place only would make them miss each other.
constexpr const char* presetUuid = "7e1d2c3b-4a59-4687-9a0b-1c2d3e4f5a6b";
constexpr const char* packUuid = "aa000000-0000-4000-8000-000000000001";

// Unpacks embedded content; embeds nothing.
class ImportingBundledContent : public QXVBundledContentManager
{
public:
    using QXVBundledContentManager::QXVBundledContentManager;
    void bundleContent(juce::ValueTree) override {}
};

// Backend processor with a real bundled-content manager, so that a download can unpack the sample
// its preset embeds. Both manager getters are overridden together: one hands out the pointer, the
// other tells callers that it exists.
class PresetRigProcessor : public ContentBackendProcessor
{
public:
    PresetRigProcessor(const juce::String& url, const juce::File& cache) : ContentBackendProcessor(url)
    {
        // Built in the constructor body because the manager takes this processor, whose base part
        // is complete by then.
        bundled = std::make_unique<ImportingBundledContent>(this, cache);
    }
    // The order matters: requests are told to shut down and the pool jobs are stopped while the
    // manager still exists, and only then is it freed. The base class is destroyed after this
    // body, so work left running until then could still ask for a manager that is gone.
    ~PresetRigProcessor() override
    {
        requests->beginShutdown();
        pools->stopAllJobs();
        bundled.reset();
    }
    QXVBundledContentManager* getBundledContentManager() override { return bundled.get(); }
    bool hasBundledContentManager() override { return true; }

    std::unique_ptr<ImportingBundledContent> bundled;
};

// Member order is part of the design. The processor's initialiser reads the fake's URL and the
// folders' root, so both must be declared before it; destruction runs in reverse, so the processor
// goes first, while server and folders still stand.
struct Rig
{
    ScopedTestFolders folders;
    FakeBackend fake;
    PresetRigProcessor processor{fake.baseUrl(), folders.root().getChildFile("bundle cache")};
    QXVDatabaseRecords& records() { return *processor.database->getRecords(); }
};

QXVDBPreset presetRecord(const std::string& uuid, const std::string& pack)
{
    auto record = contentRecord<QXVDBPreset>(uuid, "Warm Pad", true, "content_folder");
    // The pack id links the row to its pack, which is how the per-pack counts below find it.
    record.pack_id = pack;
    return record;
}

// A preset file embedding the given WAV file.
std::string presetEmbedding(const juce::File& sample)
{
    juce::MemoryBlock bytes;
    sample.loadFileAsData(bytes);
    juce::ValueTree root("Tessaly");
    juce::ValueTree meta("Meta");
    meta.setProperty("UUID", presetUuid, nullptr);
    root.appendChild(meta, nullptr);
    juce::ValueTree bundle(QXVEmbeddedContent::binaryContentType);
    juce::ValueTree item("Sample");
    // The sample's uuid comes from the hash of its file, so the same bytes give the same id here
    // and in the benchmark that later removes the sample's row by it.
    item.setProperty("uuid", juce::String(uuidFromFileHash(sample)), nullptr);
    item.setProperty("name", sample.getFileNameWithoutExtension(), nullptr);
    item.setProperty("filename", sample.getFileName(), nullptr);
    item.setProperty("data", QXVEmbeddedContent::encode(bytes.getData(), bytes.getSize()), nullptr);
    bundle.appendChild(item, nullptr);
    root.appendChild(bundle, nullptr);
    return root.createXml()->toString().toStdString();
}

void BM_PresetDownloadWithEmbeddedSample(benchmark::State& state)
{
    Rig rig;
    // About 1 MB of 16-bit mono audio.
    const auto sample = rig.folders.root().getChildFile("source").getChildFile("Shaker.wav");
    sample.getParentDirectory().createDirectory();
    // One channel of 500,000 samples at 2 bytes each gives 1,000,000 bytes of audio plus the
    // header.
    const auto wav = wavBytes(sineAudio(1, 500'000, 900.0), 48000.0, 16);
    sample.replaceWithData(wav.getData(), wav.getSize());
    const auto sampleUuid = uuidFromFileHash(sample);
    const auto xml = presetEmbedding(sample);
    rig.fake.route("GET", "/preset.xml", FakeAnswer::bytes(xml));
    // The detail answer points back to the route above, so the preset request and the plain
    // download fetch the same bytes.
    rig.fake.route(
        "POST", "/api/v2/graphql",
        FakeAnswer::json(
            {{"data",
              {{"harlunePreset", {{"presetFileDownload", rig.fake.url("/preset.xml").toStdString()}}}}}}));
    QXVDBPresetPack pack;
    pack.uuid = packUuid;
    juce::ignoreUnused(rig.records().upsertRecord(pack));
    auto* content = rig.processor.content.get();
    // Asset index 1 is the preview, index 0 the preset file itself, which each round deletes.
    const auto preview = content->getPresetAssetFile(presetUuid, 1);
    preview.getParentDirectory().createDirectory();
    preview.replaceWithText("kept"); // no preview follow-up
    const auto plainTarget = rig.folders.root().getChildFile("plain.xml");

    // Only the stretches between two clock reads go into these sums. The time the benchmark
    // library reports also covers the clean-up, the thread start and the message loop, so the
    // ratio is taken from the sums.
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        // Every round starts without the preset file and the embedded sample.
        content->getPresetAssetFile(presetUuid, 0).deleteFile();
        // The results are ignored on purpose: in the first round there is no sample row to remove
        // yet.
        juce::ignoreUnused(rig.records().removeRecord<QXVDBSample>(sampleUuid));
        getProductSupportFolder().getChildFile("Bundled Content").deleteRecursively();
        juce::ignoreUnused(rig.records().upsertRecord(presetRecord(presetUuid, packUuid)));

        // The requests are performed directly on a worker, away from the message thread. The sums
        // need no lock, as the main thread touches them only after the join.
        std::thread worker(
            [&]
            {
                auto request = std::make_shared<QXVHarlunePresetDownloadRequest>(&rig.processor);
                request->initialize(0, "Warm Pad", presetUuid, "BENCH_LOAD");
                auto start = Clock::now();
                benchmark::DoNotOptimize(request->performRequest());
                measured += Clock::now() - start;

                QXVDownloadRequest plain(&rig.processor);
                plain.initialize("plain", rig.fake.url("/preset.xml"), plainTarget);
                start = Clock::now();
                benchmark::DoNotOptimize(plain.performRequest());
                reference += Clock::now() - start;
            });
        worker.join();
        // Messages posted by the download are delivered here, outside the timed stretch and before
        // the next round resets the files.
        runMessageLoopFor(0);
    }
    tessaly::bench::reportRatio(state, measured, reference);
    state.counters["preset_file_MB"] = static_cast<double>(xml.size()) / 1e6;
}
// Real time is used because the work runs on the worker, while the benchmark's own thread mostly
// waits in join.
BENCHMARK(BM_PresetDownloadWithEmbeddedSample)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PresetDispatchFileOnDisk(benchmark::State& state)
{
    Rig rig;
    juce::ignoreUnused(rig.records().upsertRecord(presetRecord(presetUuid, packUuid)));
    const auto file = rig.processor.content->getPresetAssetFile(presetUuid, 0);
    file.getParentDirectory().createDirectory();
    file.replaceWithText("<Tessaly/>");
    auto& presets = *rig.processor.content->getPresetContent();

    Clock::duration measured{}, reference{};
    int calls = 0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        benchmark::DoNotOptimize(presets.dispatchContent("Warm Pad", presetUuid, 0, "BENCH_DISPATCH"));
        measured += Clock::now() - start;

        QXVDBPreset record;
        start = Clock::now();
        benchmark::DoNotOptimize(rig.records().getRecord(presetUuid, record));
        reference += Clock::now() - start;
        // The loop runs at calls 512, 1024 and so on, outside both timed stretches, so that the
        // queue stays bounded without a loop run per dispatch.
        if (++calls % 512 == 0)
            runMessageLoopFor(0); // the posted messages are delivered
    }
    tessaly::bench::reportRatio(state, measured, reference);
}
BENCHMARK(BM_PresetDispatchFileOnDisk)->Unit(benchmark::kMicrosecond);

void BM_PresetPackCountRefresh(benchmark::State& state)
{
    Rig rig;
    std::vector<std::string> packs;
    for (int p = 0; p < 50; ++p)
    {
        QXVDBPresetPack pack;
        pack.uuid = "pack-" + std::to_string(p);
        juce::ignoreUnused(rig.records().upsertRecord(pack));
        packs.push_back(pack.uuid);
        std::vector<QXVDBPreset> content;
        for (int i = 0; i < 20; ++i)
        {
            auto preset = presetRecord(pack.uuid + "-" + std::to_string(i), pack.uuid);
            // Even indices count as downloaded: 0, 2 to 18, so 10 of each pack's 20 presets.
            preset.downloaded = (i % 2) == 0;
            content.push_back(preset);
        }
        juce::ignoreUnused(rig.records().upsertRecords(content));
    }
    auto& presets = rig.processor.content->presets();
    Clock::duration measured{}, reference{}, contentLock{}, packLock{};
    for (auto _ : state)
    {
        // Fresh rows each round drop the counts written by the previous one. With i % 50, every
        // pack owns 20 of the 1,000 preset rows and 4 of the 200 pack rows.
        presets.contentSearch->results.entries.assign(1000, {});
        presets.packSearch->results.entries.assign(200, {});
        for (size_t i = 0; i < 1000; ++i)
            presets.contentSearch->results.entries[i].pack.uuid = packs[i % 50];
        for (size_t i = 0; i < 200; ++i)
            presets.packSearch->results.entries[i].pack.uuid = packs[i % 50];
        auto start = Clock::now();
        presets.refreshPackDownloadedCounts(packs);
        measured += Clock::now() - start;

        // Each search's refresh alone is the time its results lock is held.
        for (auto& row : presets.contentSearch->results.entries)
            row.packDownloadedCount = -1;
        // The full refresh has already filled the counts; -1 differs from the true 10, so the
        // direct calls below have every row to update again.
        for (auto& row : presets.packSearch->results.entries)
            row.packDownloadedCount = -1;
        start = Clock::now();
        benchmark::DoNotOptimize(presets.contentSearch->_refreshDownloadedCounts(packs));
        contentLock += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(presets.packSearch->_refreshDownloadedCounts(packs));
        packLock += Clock::now() - start;

        start = Clock::now();
        benchmark::DoNotOptimize(rig.records().getPackDownloadedCounts<QXVDBPreset>(packs));
        reference += Clock::now() - start;
        runMessageLoopFor(0);
    }
    tessaly::bench::reportRatio(state, measured, reference);
    // Nanoseconds per iteration divided by 1000 give microseconds.
    state.counters["content_lock_us"] =
        tessaly::bench::nanosecondsPer(contentLock, state.iterations()) / 1000.0;
    state.counters["pack_lock_us"] = tessaly::bench::nanosecondsPer(packLock, state.iterations()) / 1000.0;
}
BENCHMARK(BM_PresetPackCountRefresh)->Unit(benchmark::kMicrosecond);

void BM_PresetPackImagePresent(benchmark::State& state)
{
    Rig rig;
    // This record is handed straight to the request and is not stored in the database.
    QXVDBPresetPack pack;
    pack.uuid = packUuid;
    pack.factory = true;
    const auto file = rig.processor.content->getPresetPackImageFile(packUuid);
    file.getParentDirectory().createDirectory();
    file.replaceWithText("PNG");
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        requestPresetPackImage(&rig.processor, pack, {});
        measured += Clock::now() - start;

        start = Clock::now();
        // juce::File keeps no cached size, so each call asks the file system again.
        benchmark::DoNotOptimize(file.getSize());
        reference += Clock::now() - start;
    }
    tessaly::bench::reportRatio(state, measured, reference);
}
BENCHMARK(BM_PresetPackImagePresent)->Unit(benchmark::kMicrosecond);
} // namespace
