// The database services over the content database: the start-up records, the
// user preset rescan, the user audio import, the content pickers' queries and
// the pack display order. Each runs beside a plain reference in the same
// benchmark and reports the ratio.

#include "BenchmarkTiming.h"
#include "core/QXVSupportFolders.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseAdmin.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/database_manager/services/QXVPackDisplayOrder.h"
#include "managers/files/QXVBrenvikAudioFormats.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/presets/QXVPresetFolderActions.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/FakeProcessorInterface.h"

#include <QXVBinaryData.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;
using tessaly::bench::reportRatio;

// What the services reach: settings, issues, pools, the factory folder and the audio formats.
class ServicesProcessor : public tessaly::test::FakeProcessorInterface
{
public:
    // The managers are built in the order their members are declared, each given this half-built
    // processor, so a getter returns null for a manager that comes later in that order. The
    // database stays null until open() is called.
    ServicesProcessor()
        : globalInfo(std::make_unique<QXVGlobalInfo>(this)),
          issues(std::make_unique<QXVActionableIssueManager>(this)),
          pools(std::make_unique<QXVThreadPoolManager>(this)),
          backend(std::make_unique<QXVBackendContentManager>(this))
    {
        formats.registerBasicFormats();
        // The format manager takes ownership of the raw pointers, so nothing here deletes them;
        // false keeps these formats from becoming the default one.
        formats.registerFormat(new QXVBrenvikWavFormat(), false);
        formats.registerFormat(new QXVBrenvikMP3Format(), false);
    }
    ~ServicesProcessor() override
    {
        // Jobs stop before anything is freed, since a running job could still reach the managers
        // through this processor.
        pools->stopAllJobs();
        // The database goes first and the rest follow in the reverse of their construction. Each
        // reset() nulls the pointer before it deletes the object, so a destructor that asks this
        // processor for a manager gets null for those already gone and a live pointer for those
        // still to go.
        database.reset();
        backend.reset();
        pools.reset();
        issues.reset();
        globalInfo.reset();
    }
    QXVGlobalInfo* getGlobalInfo() override { return globalInfo.get(); }
    QXVActionableIssueManager* getActionableIssueManager() override { return issues.get(); }
    QXVThreadPoolManager* getThreadPoolManager() override { return pools.get(); }
    QXVBackendContentManagerInterface* getBackendContentManager() override { return backend.get(); }
    QXVDatabaseManager* getDatabaseManager() override { return database.get(); }
    juce::AudioFormatManager* getAudioFormatManager() override { return &formats; }

    // Needs the other managers in place, which holds once the constructor is done. A second call
    // would replace the database and leave earlier references to its storage or services dangling.
    // The benchmarks pass ":memory:", SQLite's name for a database that lives in memory alone, so
    // no records pass from one run to the next.
    void open(const juce::String& path) { database = std::make_unique<QXVDatabaseManager>(this, path); }

    std::unique_ptr<QXVGlobalInfo> globalInfo;
    std::unique_ptr<QXVActionableIssueManager> issues;
    std::unique_ptr<QXVThreadPoolManager> pools;
    std::unique_ptr<QXVBackendContentManager> backend;
    std::unique_ptr<QXVDatabaseManager> database;
    juce::AudioFormatManager formats;
};

juce::File factoryFolder()
{
    auto folder = getProductSupportFolder().getChildFile("Factory");
    // Creating a folder that exists already is no error, so repeated calls are fine.
    folder.createDirectory();
    return folder;
}

// The four start-up steps: on an intact database (lookups only), against as
// many primary-key lookups of a plain statement; on an empty one (242 tags,
// the content file written), against writing the resource's bytes alone.
void BM_StartupRecords(benchmark::State& state)
{
    const bool empty = state.range(0) == 1;
    // Called for its side effect: the folder must exist before the start-up step or the reference
    // writes a file.
    factoryFolder();
    ServicesProcessor processor;
    processor.open(":memory:");
    // The reference and the service pointer below belong to the open database and hold as long as
    // it is not replaced.
    auto& storage = processor.database->getAccess().storage();
    auto* admin = processor.database->getAdmin();
    const auto contentFile =
        processor.backend->getWavetableContentFile("31731208-35fa-fce8-9d01-5be16dbc5df7", 0);
    const auto plainFile = factoryFolder().getChildFile("plain.bin");

    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        if (empty)
        {
            // The records and files written by one pass must go before the next, or that pass
            // would find them in place and measure lookups instead. The ratio uses its own clock
            // stamps, taken after the resume, so the clearing enters neither side.
            state.PauseTiming();
            storage.removeWhere<QXVDBTag>(""_sql, {});
            storage.removeWhere<QXVDBPresetPack>(""_sql, {});
            storage.removeWhere<QXVDBSamplePack>(""_sql, {});
            storage.removeWhere<QXVDBWavetablePack>(""_sql, {});
            storage.removeWhere<QXVDBWavetable>(""_sql, {});
            // With both files deleted, each side creates a new file and neither replaces an old
            // one.
            contentFile.deleteFile();
            plainFile.deleteFile();
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        admin->ensureStartupRecords();
        const auto middle = Clock::now();
        // The reference matches the case: one file of the same resource when empty, otherwise 250
        // reads by key, which is close to the 242 tags plus the few packs and the wavetable.
        if (empty)
            plainFile.replaceWithData(QXVBinaryData::Saw_Square_Sine_wav,
                                      static_cast<size_t>(QXVBinaryData::Saw_Square_Sine_wavSize));
        else
            for (int i = 0; i < 250; ++i)
                benchmark::DoNotOptimize(storage.get<QXVDBTag>("6d090e9c-e124-4dd4-b51a-974a74e78bae"));
        // The reference is added first because its end is read on this line; the two stamps of the
        // measured part are already fixed, so no bookkeeping slips into either span.
        reference += Clock::now() - middle;
        measured += middle - start;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_StartupRecords)->Arg(0)->Arg(1)->ArgName("empty")->Unit(benchmark::kMillisecond);

// A rescan of 1,000 presets in 20 packs, the first run (records written) and
// an unchanged second run, against reading every file's text once.
void BM_RescanUserPresets(benchmark::State& state)
{
    const bool first = state.range(0) == 1;
    const auto presets = getPresetsFolder();
    // i % 20 deals the files out evenly, 50 to a pack: "Pack 0" gets p0, p20, p40 and so on. Files
    // already there are kept, so the second argument's run reuses those of the first.
    for (int i = 0; i < 1000; ++i)
    {
        const auto file =
            presets.getChildFile("Pack " + juce::String(i % 20)).getChildFile("p" + juce::String(i) + ".xml");
        if (!file.existsAsFile())
        {
            file.getParentDirectory().createDirectory();
            // Each file has its own UUID, so the rescan sees 1,000 distinct presets and not copies
            // of one.
            file.replaceWithText("<Preset><Meta UUID=\"uuid-" + juce::String(i) +
                                 "\" TAGS=\"Bass;Dark\"/><Synth/></Preset>");
        }
    }
    ServicesProcessor processor;
    processor.open(":memory:");
    auto& storage = processor.database->getAccess().storage();
    QXVPresetFolderActions actions(&processor);
    // This untimed scan fills the database. Without it the first pass of the "unchanged" case
    // would write records, and that case would no longer measure a rescan that finds nothing new.
    actions.rescanUserPresetFolders(false);

    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        if (first)
        {
            // Presets, packs and taggings are all removed, so each timed pass has the whole set to
            // write again.
            state.PauseTiming();
            storage.removeWhere<QXVDBPreset>(""_sql, {});
            storage.removeWhere<QXVDBPresetPack>(""_sql, {});
            storage.removeWhere<QXVDBTagging>(""_sql, {});
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        actions.rescanUserPresetFolders(false);
        const auto middle = Clock::now();
        // The reference lists the folders and files as well as reading them, so the cost of
        // walking the disk is in both sides of the ratio.
        for (const auto& folder : listUserPresetPackFolders())
            for (const auto& path : listPresetFiles(folder))
                benchmark::DoNotOptimize(juce::File(path).loadFileAsString());
        reference += Clock::now() - middle;
        measured += middle - start;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_RescanUserPresets)->Arg(1)->Arg(0)->ArgName("first")->Unit(benchmark::kMillisecond);

// The import of a folder of 100 WAV files of 1 MB each (MD5, reader,
// thumbnail), per file, against reading each file's bytes.
void BM_ImportUserSamples(benchmark::State& state)
{
    const auto folder = getProductSupportFolder().getChildFile("Import");
    // The files are written once and then reused as long as the folder exists; a change to the
    // loop below takes effect after the folder is removed.
    if (!folder.isDirectory())
    {
        folder.createDirectory();
        juce::WavAudioFormat wav;
        for (int f = 0; f < 100; ++f)
        {
            const auto file = folder.getChildFile("s" + juce::String(f) + ".wav");
            // The writer owns the stream and completes the WAV header when it is destroyed at the
            // end of each turn, so the file is whole before the next one starts.
            std::unique_ptr<juce::AudioFormatWriter> writer(
                wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, 2, 16, {}, 0));
            // 262,144 frames of 2 channels at 2 bytes make 1,048,576 bytes, the 1 MB of each file,
            // or about 5.9 s of sound.
            juce::AudioBuffer<float> buffer(2, 262144);
            // The sine's step depends on c + 1 + f: file 0 has steps 0.001 and 0.002, file 1 has
            // 0.002 and 0.003. No two files hold the same pair of channels, so their hashes differ
            // and no import can pass for a duplicate of another file.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample(c, i, static_cast<float>(std::sin(0.001 * i * (c + 1 + f))) * 0.5f);
            writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
        }
    }
    ServicesProcessor processor;
    processor.open(":memory:");
    auto* userContent = processor.database->getUserContent();
    const auto files = folder.findChildFiles(juce::File::findFiles, false, "*.wav");

    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        for (const auto& file : files)
        {
            // A new record for each file, so no field carries over from the one before.
            QXVDBSample record;
            benchmark::DoNotOptimize(userContent->addUserContentToDatabase(file, record, "USER"));
        }
        const auto middle = Clock::now();
        for (const auto& file : files)
        {
            // A new block for each file puts its allocation into the reference and starts each
            // read from nothing.
            juce::MemoryBlock bytes;
            benchmark::DoNotOptimize(file.loadFileAsData(bytes));
        }
        reference += Clock::now() - middle;
        measured += middle - start;
    }
    // Both sums are divided by the same count, so the ratio is unchanged and just the times become
    // per file. The folder must hold at least one WAV file, as the count is a divisor.
    reportRatio(state, measured / files.size(), reference / files.size());
}
// The iteration count is fixed because one pass hashes and draws 100 MB. The database is kept
// between passes, so the second and third are given files that the first has already added.
BENCHMARK(BM_ImportUserSamples)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 presets in 200 packs with 50,000 taggings.
ServicesProcessor& pickerDatabase()
{
    // One database shared by the three picker benchmarks below: the first call fills it, later
    // calls return it as it is. Those benchmarks just read from it, and a new one that writes
    // would change the figures of the others.
    static ServicesProcessor processor;
    if (processor.database == nullptr)
    {
        processor.open(":memory:");
        auto& storage = processor.database->getAccess().storage();
        std::vector<QXVDBPreset> presets;
        std::vector<QXVDBTagging> taggings;
        std::vector<QXVDBTag> tags;
        // Tags 0 to 7 are instrument categories, tags 8 to 39 are genres.
        for (int t = 0; t < 40; ++t)
            tags.push_back({"tag-" + std::to_string(t), "Tag " + std::to_string(t),
                            t < 8 ? "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory"
                                  : "Brenvikaudio::Content::Tag::HarlunePresetGenre"});
        for (int i = 0; i < 10000; ++i)
        {
            QXVDBPreset p;
            p.uuid = "preset-" + std::to_string(i);
            p.pack_id = "pack-" + std::to_string(i % 200);
            // 7919 shares no factor with 10,000, so the names are a permutation of 0 to 9999: i =
            // 1 gives 7919, i = 2 gives 5838. No name repeats, and name order differs from
            // insertion order.
            p.name = p.display_name = "Preset " + std::to_string((i * 7919) % 10000);
            // Multiples of 3 are not downloaded, which leaves 6,666 downloaded presets. A pack's
            // presets lie 200 apart and 200 is no multiple of 3, so each pack holds some of both
            // kinds.
            p.downloaded = i % 3 != 0;
            presets.push_back(p);
            // The five tags of a preset are distinct, as the offsets 0, 9, 18, 27 and 36 stay
            // below 40. The number of categories varies: i = 0 has one (tag 0), i = 4 has two (4
            // and 0), i = 12 has none (12, 21, 30, 39, 8). A tag query thus meets all three cases.
            for (int k = 0; k < 5; ++k)
                taggings.push_back({"tag-" + std::to_string((i + k * 9) % 40), p.uuid, "preset"});
        }
        std::vector<QXVDBPresetPack> packs;
        std::vector<QXVDBPresetPackAuthor> authors;
        for (int k = 0; k < 200; ++k)
        {
            QXVDBPresetPack pack;
            pack.uuid = "pack-" + std::to_string(k);
            pack.name = "Pack " + std::to_string(k);
            pack.author_id = "author-" + std::to_string(k % 30);
            pack.factory = k % 2 == 0;
            packs.push_back(pack);
        }
        for (int a = 0; a < 30; ++a)
        {
            QXVDBPresetPackAuthor author;
            author.uuid = "author-" + std::to_string(a);
            // 30 authors share 20 names, so author-0 and author-20 are both "Author 0": equal
            // names with different ids.
            author.name = "Author " + std::to_string(a % 20);
            authors.push_back(author);
        }
        storage.replaceRange(presets);
        storage.replaceRange(taggings);
        storage.replaceRange(tags);
        for (const auto& p : packs)
            storage.replace(p);
        for (const auto& a : authors)
            storage.replace(a);
    }
    return processor;
}

// One row's category tags, against the row's record by primary key.
void BM_RecordTagsOfTypePerRow(benchmark::State& state)
{
    auto& processor = pickerDatabase();
    auto* tags = processor.database->getTags();
    auto& storage = processor.database->getAccess().storage();
    QXVDBPreset row;
    Clock::duration measured{}, reference{};
    int i = 0;
    for (auto _ : state)
    {
        // The uuid is set before the clock starts, so building the string is not timed. The index
        // wraps at 10,000 and so names a preset that exists on any pass.
        row.uuid = "preset-" + std::to_string(i++ % 10000);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(
            tags->getRecordTagsOfType(row, "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory"));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(storage.get<QXVDBPreset>(row.uuid));
        reference += Clock::now() - middle;
        measured += middle - start;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_RecordTagsOfTypePerRow)->Unit(benchmark::kMicrosecond);

// The pickers' pack list, against counting the downloaded presets.
void BM_DownloadedPacks(benchmark::State& state)
{
    auto& processor = pickerDatabase();
    auto* records = processor.database->getRecords();
    auto& storage = processor.database->getAccess().storage();
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(records->getDownloadedPacks<QXVDBPreset>());
        const auto middle = Clock::now();
        // The filter matches 6,666 of the 10,000 presets.
        benchmark::DoNotOptimize(storage.count<QXVDBPreset>("WHERE downloaded = ?"_sql, {1}));
        reference += Clock::now() - middle;
        measured += middle - start;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_DownloadedPacks)->Unit(benchmark::kMillisecond);

// The grouped records of 10,000 uuids, against selecting those records by uuid.
void BM_RecordsGroupedByTag(benchmark::State& state)
{
    auto& processor = pickerDatabase();
    auto* search = processor.database->getSearch();
    auto& storage = processor.database->getAccess().storage();
    std::vector<std::string> uuids;
    // The list is built once, outside the timing, and holds the uuid of each preset in the
    // database, so both sides look up the same rows and none is missing.
    for (int i = 0; i < 10000; ++i)
        uuids.push_back("preset-" + std::to_string(i));
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(search->getRecordsGroupedByTag<QXVDBPreset>(
            uuids, "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory"));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(
            storage.selectAll<QXVDBPreset>("WHERE uuid IN (?)"_sql, {uuids}, QXVChunking::byList));
        reference += Clock::now() - middle;
        measured += middle - start;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_RecordsGroupedByTag)->Unit(benchmark::kMillisecond);

// The display sort of 500 packs, against std::sort of the same packs by uuid alone.
void BM_PackDisplaySort(benchmark::State& state)
{
    std::vector<QXVDBPresetPack> packs;
    std::map<std::string, std::string> authors;
    // A fixed seed gives the same packs in each run, which keeps the results comparable.
    std::mt19937 random(11);
    for (int k = 0; k < 500; ++k)
    {
        QXVDBPresetPack pack;
        pack.uuid = "pack-" + std::to_string(random());
        // 500 packs draw from 300 names, so at least 200 repeat a name and the order has ties to
        // settle by other fields.
        pack.name = "Pack " + std::to_string(random() % 300);
        pack.author_id = "author-" + std::to_string(k % 40);
        pack.factory = k % 3 != 0;
        pack.default_content = k % 17 == 0;
        packs.push_back(pack);
        // Later packs overwrite earlier entries, so the last k for an id counts: author-0 ends
        // with k = 480 and the name "Author 5". The 40 ids share 25 names.
        authors[pack.author_id] = "Author " + std::to_string(k % 25);
    }
    // Gives the sort one pack with the id that the sample import above uses for user content.
    packs.front().uuid = "USER";
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        // Both sorts work in place, so each pass needs new copies; otherwise the second pass would
        // sort data already in order. Copying before the clock starts keeps it out of both times.
        auto a = packs, b = packs;
        const auto start = Clock::now();
        // The order is given the author map by address, so the map must outlive the sort. As with
        // any std::sort, the order must be strict: two equal packs may not each come before the
        // other.
        std::sort(a.begin(), a.end(), QXVPackDisplayOrder{"72726a5a-ed38-0000-0000-000000000000", &authors});
        const auto middle = Clock::now();
        std::sort(b.begin(), b.end(), [](const auto& x, const auto& y) { return x.uuid < y.uuid; });
        reference += Clock::now() - middle;
        measured += middle - start;
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_PackDisplaySort)->Unit(benchmark::kMicrosecond);
} // namespace
