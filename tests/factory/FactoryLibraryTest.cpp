// The factory library the build generated, as the plug-in meets it once
// installed: indexed on start, accepted by the database rebuild and its
// factory verification, and every preset, wavetable and sample playing.

#include "FactoryPresetPitches.h"
#include "LinkTree.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVContentFileNames.h"
#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/content/QXVFactoryLibrary.h"
#include "managers/database_manager/DatabaseTestSupport.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVRebuildDatabaseJob.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyNodeContentHandler.h"
#include "support/AudioMeasure.h"
#include "support/FundamentalMeasure.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"
#include "support/SpectrumMeasure.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <map>
#include <thread>

using namespace tessaly::test;
using namespace tessaly::test::measure;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

juce::File generatedLibrary()
{
    return juce::File(TESSALY_FACTORY_LIBRARY_DIR);
}

nlohmann::json libraryRecords()
{
    return nlohmann::json::parse(
        generatedLibrary().getChildFile(QXVFactoryLibrary::recordFileName).loadFileAsString().toStdString(),
        nullptr, false);
}

// An installed library in a private support folder and an instrument on it.
struct InstalledLibrary
{
    // settle false: the instance is handed over as the constructor left it,
    // its start-up jobs just begun (a host that restores its project at once).
    explicit InstalledLibrary(bool settle = true)
    {
        installed = tessaly::linkTree(generatedLibrary(), folders.productFolder().getChildFile("Factory"));
        start(settle);
    }
    // Private folders only: the library and the instrument come later.
    struct Empty
    {
    };
    explicit InstalledLibrary(Empty) {}
    void start(bool settle)
    {
        processor = std::make_unique<TessalyAudioProcessor>();
        if (settle)
            runMessageLoopFor(20);
    }
    ~InstalledLibrary()
    {
        host.reset();
        processor.reset();
    }

    QXVDatabaseRecords& records() { return *processor->getDatabaseManager()->getRecords(); }
    QXVTessalyNode& synth()
    {
        return *dynamic_cast<QXVTessalyNode*>(processor->getAudioGraphManager()->getNode(52));
    }
    void prepare()
    {
        host = std::make_unique<HostSimulator>(*processor, rate, block);
        host->prepare();
    }
    // Blocks until the start-up indexing of the library has run (the job may
    // not be queued yet when the instance is new: no jobs alone is not enough).
    bool waitForIndex()
    {
        return dispatchUntil(
            [this]
            {
                return processor->getBackendContentManager()->isFactoryLibraryIndexed() &&
                       processor->getThreadPoolManager()->getNumJobs() == 0;
            },
            20000);
    }

    ScopedTestFolders folders;
    bool installed = false;
    std::unique_ptr<TessalyAudioProcessor> processor;
    std::unique_ptr<HostSimulator> host;
};

std::vector<MidiEventAt> chord(juce::int64 at, std::initializer_list<int> notes, bool on)
{
    std::vector<MidiEventAt> events;
    for (int note : notes)
    {
        MidiEventAt e;
        e.position = at;
        e.data[0] = static_cast<juce::uint8>(on ? 0x90 : 0x80);
        e.data[1] = static_cast<juce::uint8>(note);
        e.data[2] = static_cast<juce::uint8>(on ? 100 : 0);
        e.numBytes = 3;
        events.push_back(e);
    }
    return events;
}

// Mono mix of a capture's two channels.
std::vector<float> mono(const HostSimulator::Capture& capture)
{
    std::vector<float> out(capture[0].size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = 0.5f * (capture[0][i] + capture[1][i]);
    return out;
}

bool allFinite(const HostSimulator::Capture& capture)
{
    for (const auto& channel : capture.channels)
        for (float v : channel)
            if (!std::isfinite(v))
                return false;
    return true;
}

float peakOf(const HostSimulator::Capture& capture)
{
    float p = 0.0f;
    for (size_t c = 0; c < 2; ++c)
        p = std::max(p, peak(capture[c]));
    return p;
}

// Levels in dB of the bands of the signal's long-term spectrum (Hann-windowed
// frames of 4096 averaged in power), `perOctave` bands to the octave from 22.1 Hz
// up to 20 kHz.
std::vector<double> bandLevels(const std::vector<float>& signal, int perOctave)
{
    const int frame = 4096;
    std::vector<double> power(static_cast<size_t>(frame / 2 + 1), 0.0);
    int frames = 0;
    for (size_t start = 0; start + frame <= signal.size(); start += frame / 2, ++frames)
    {
        std::vector<double> part(signal.begin() + static_cast<long>(start),
                                 signal.begin() + static_cast<long>(start) + frame);
        const auto m = spectrum::magnitudes(part, false, 1);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += m[k] * m[k];
    }
    std::vector<double> bands;
    const double binHz = rate / frame;
    const double step = std::pow(2.0, 1.0 / perOctave);
    for (double low = 22.1; low < 20000.0; low *= step)
    {
        double sum = 1e-20;
        for (size_t k = 1; k < power.size(); ++k)
            if (k * binHz >= low && k * binHz < step * low)
                sum += power[k];
        bands.push_back(10.0 * std::log10(sum / std::max(1, frames)));
    }
    return bands;
}

std::vector<double> octaveBands(const std::vector<float>& signal)
{
    return bandLevels(signal, 1);
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b, double floorDb)
{
    // Bands where both sit far below the loudest band carry nothing audible.
    double loudest = -400.0;
    for (size_t i = 0; i < a.size(); ++i)
        loudest = std::max({loudest, a[i], b[i]});
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::max(a[i], b[i]) > loudest - floorDb)
            largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

struct PresetEntry
{
    std::string name, uuid;
};

std::vector<PresetEntry> factoryPresets()
{
    std::vector<PresetEntry> entries;
    const auto document = libraryRecords();
    if (document.is_object())
        for (const auto& preset : document["presets"])
            entries.push_back({preset["name"].get<std::string>(), preset["id"].get<std::string>()});
    return entries;
}

bool loadPreset(InstalledLibrary& library, const std::string& uuid)
{
    QXVDBPreset record;
    QXVDBPresetPack pack;
    if (!library.records().getRecord(uuid, record) || !library.records().getRecord(record.pack_id, pack))
        return false;
    library.processor->getPresetManager()->getPresetActions().loadDatabasePresetFile(record, pack);
    // The load writes the node state at once; the content it names is found and read after it (a
    // sample on the import pool). The load is done once the synth's records name every wavetable
    // and sample the state names and no install or job is left.
    const auto state = library.processor->getParameterManager()->getNodeState(52);
    const auto bound = [&state](const char* key, const std::string& installed)
    {
        const auto named = state.getProperty(key).toString();
        return named.isEmpty() || named == juce::String::fromUTF8(installed.c_str());
    };
    return dispatchUntil(
        [&]
        {
            auto& content = library.synth().getContentHandler();
            const auto records = content.getRecords();
            return content.getNumQueuedInstalls() == 0 &&
                   library.processor->getThreadPoolManager()->getNumJobs() == 0 &&
                   bound("Wavetable1UUID", records.wavetable1.uuid) &&
                   bound("Wavetable2UUID", records.wavetable2.uuid) &&
                   bound("GranularSampleUUID", records.granularSample.uuid) &&
                   bound("SamplerSampleUUID", records.samplerSample.uuid);
        },
        20000);
}

juce::String nameOfTest(const testing::TestParamInfo<int>& info)
{
    auto name = juce::String(factoryPresets()[static_cast<size_t>(info.param)].name);
    return name.retainCharacters("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
}
} // namespace

//==============================================================================
TEST(FactoryLibrary, TheGeneratedLibraryHasItsPacksAndItems)
{
    const auto document = libraryRecords();
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(document["presets"].size(), 32u);
    EXPECT_EQ(document["wavetables"].size(), 16u);
    EXPECT_EQ(document["samples"].size(), 16u);
    std::map<std::string, int> presetsPerPack;
    for (const auto& preset : document["presets"])
        ++presetsPerPack[preset["harlunePresetPack"]["name"].get<std::string>()];
    EXPECT_EQ(presetsPerPack.size(), 4u);
    for (const auto& [pack, count] : presetsPerPack)
        EXPECT_EQ(count, 8) << pack;
}

// A pack's text that counts its items counts what the pack holds: a number
// written out before "presets", "tables", "sounds" or the like in a preset,
// wavetable or sample pack's description is the number of items the library
// gives that pack (the two oscillators a text names are not its items).
TEST(FactoryLibrary, APacksTextCountsWhatThePackHolds)
{
    const auto document = libraryRecords();
    ASSERT_TRUE(document.is_object());
    const char* const units[] = {"one",     "two",       "three",    "four",     "five",
                                 "six",     "seven",     "eight",    "nine",     "ten",
                                 "eleven",  "twelve",    "thirteen", "fourteen", "fifteen",
                                 "sixteen", "seventeen", "eighteen", "nineteen"};
    const char* const tens[] = {"twenty", "thirty", "forty", "fifty", "sixty"};
    std::map<std::string, int> numbers;
    for (int n = 1; n < 20; ++n)
        numbers[units[n - 1]] = n;
    for (int t = 0; t < 5; ++t)
    {
        numbers[tens[t]] = 20 + 10 * t;
        for (int n = 1; n < 10; ++n)
            numbers[std::string(tens[t]) + "-" + units[n - 1]] = 20 + 10 * t + n;
    }
    int counted = 0;
    for (const auto& [items, packKey] : {std::pair<const char*, const char*>{"presets", "harlunePresetPack"},
                                         {"wavetables", "wavetablePack"},
                                         {"samples", "samplePack"}})
    {
        std::map<std::string, int> held;
        std::map<std::string, std::string> descriptions;
        for (const auto& item : document[items])
        {
            const auto& pack = item[packKey];
            ++held[pack["name"].get<std::string>()];
            descriptions[pack["name"].get<std::string>()] = pack.value("description", "");
        }
        for (const auto& [pack, text] : descriptions)
        {
            SCOPED_TRACE(pack + ": " + text);
            juce::StringArray words;
            words.addTokens(juce::String(text).toLowerCase(), " ,.:;()\"", "");
            const juce::StringArray itemWords{"presets",    "patches", "sounds",    "tables",
                                              "wavetables", "samples", "recordings"};
            for (int i = 0; i + 1 < words.size(); ++i)
                if (const auto found = numbers.find(words[i].toStdString());
                    found != numbers.end() && itemWords.contains(words[i + 1]))
                {
                    EXPECT_EQ(found->second, held[pack]) << "\"" << words[i] << " " << words[i + 1] << "\"";
                    ++counted;
                }
        }
    }
    EXPECT_GT(counted, 0) << "no pack's text counts anything";
}

TEST(FactoryLibrary, TheStartIndexesEveryItemAndTheRebuildAcceptsThemAll)
{
    InstalledLibrary library;
    ASSERT_TRUE(library.installed);
    ASSERT_TRUE(library.waitForIndex());
    const auto document = libraryRecords();

    // Indexed on start: a record per item, its file on disk.
    const auto checkAll = [&](const char* when)
    {
        for (const auto& object : document["presets"])
        {
            QXVDBPreset record;
            EXPECT_TRUE(library.records().getRecord(object["id"].get<std::string>(), record)) << when;
            EXPECT_TRUE(record.factory && record.downloaded) << when << " " << record.name;
        }
        for (const auto& object : document["wavetables"])
        {
            QXVDBWavetable record;
            EXPECT_TRUE(library.records().getRecord(object["id"].get<std::string>(), record)) << when;
            EXPECT_TRUE(record.factory && record.downloaded) << when << " " << record.name;
        }
        for (const auto& object : document["samples"])
        {
            QXVDBSample record;
            EXPECT_TRUE(library.records().getRecord(object["id"].get<std::string>(), record)) << when;
            EXPECT_TRUE(record.factory && record.downloaded) << when << " " << record.name;
        }
        const auto packs =
            library.records().getAccess()->getAll<QXVDBPresetPack>("WHERE {T}.factory = ?"_sql, {true});
        ASSERT_TRUE(packs.has_value());
        EXPECT_EQ(packs->size(), 4u) << when;
    };
    checkAll("after the start");

    // A second index finds everything in line.
    const auto again = QXVFactoryLibrary::indexFactoryLibrary(library.processor.get());
    EXPECT_EQ(again.stored, 0);
    EXPECT_EQ(again.refused, 0);
    EXPECT_EQ(again.unchanged, 64);

    // The factory verification flags nothing: no item on disk without a record.
    QXVRebuildDatabaseJob verification(library.processor.get());
    verification._verifyFactoryRecords<QXVDBPreset>();
    verification._verifyFactoryRecords<QXVDBWavetable>();
    verification._verifyFactoryRecords<QXVDBSample>();
    EXPECT_TRUE(verification.getRequests().empty());

    // The whole rebuild (a new database) ends with every record back.
    auto rebuild = std::make_shared<QXVRebuildDatabaseJob>(library.processor.get());
    auto* pools = library.processor->getThreadPoolManager();
    pools->addJob(rebuild, {}, {});
    ASSERT_TRUE(dispatchUntil([&] { return !pools->containsJob(rebuild); }, 30000));
    EXPECT_TRUE(rebuild->getRequests().empty());
    checkAll("after the rebuild");
}

// Another host reads a factory preset while this one stores its record again
// (an index that found it out of line, or the preset met on disk first): the
// record is never seen without its tags, which a save would then copy as none.
TEST(FactoryLibrary, AnotherConnectionNeverSeesAStoredPresetWithoutItsTags)
{
    InstalledLibrary library;
    ASSERT_TRUE(library.installed);
    ASSERT_TRUE(library.waitForIndex());
    const auto id = libraryRecords()["presets"][0]["id"].get<std::string>();
    const auto database = library.processor->getDatabaseManager()->getDatabasePath().toStdString();

    std::atomic<bool> storing{true};
    std::atomic<int> reads{0}, bare{0};
    std::thread reader(
        [&]
        {
            SQLite::Database other(database, SQLite::OPEN_READONLY, 5000);
            // One statement: one snapshot of the record and its taggings.
            SQLite::Statement query(other, "SELECT (SELECT COUNT(*) FROM preset WHERE uuid = ?1), "
                                           "(SELECT COUNT(*) FROM tagging WHERE taggable_uuid = ?1)");
            query.bind(1, id);
            while (storing.load())
            {
                try
                {
                    if (query.executeStep() && query.getColumn(0).getInt() == 1 &&
                        query.getColumn(1).getInt() == 0)
                        ++bare;
                    ++reads;
                }
                catch (const SQLite::Exception&)
                {
                    // Busy past the timeout: no answer this time.
                }
                query.reset();
            }
        });
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(QXVFactoryLibrary::indexFactoryItem<QXVDBPreset>(library.processor.get(), id));
    storing = false;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(bare.load(), 0) << "of " << reads.load() << " reads";
}

// A database indexed from an earlier library that keyed its samples by MIDI
// note and gave its packs an author of their own: the next start's indexing
// stores those records as the library now describes them, in place (no
// second pack).
TEST(FactoryLibrary, AnIndexStoresTheKeysAndPackAuthorsTheLibraryNowGives)
{
    InstalledLibrary library;
    ASSERT_TRUE(library.installed);
    ASSERT_TRUE(library.waitForIndex());
    const auto document = libraryRecords();
    nlohmann::json keyed;
    for (const auto& object : document["samples"])
        if (keyed.is_null() && object["keyRoot"].get<int>() > 0)
            keyed = object;
    ASSERT_FALSE(keyed.is_null());
    QXVDBSample sample;
    ASSERT_TRUE(library.records().getRecord(keyed["id"].get<std::string>(), sample));
    sample.key_root = 61;
    ASSERT_TRUE(library.records().upsertRecord(sample).has_value());
    QXVDBPresetPack pack;
    const auto packId = document["presets"][0]["harlunePresetPack"]["id"].get<std::string>();
    ASSERT_TRUE(library.records().getRecord(packId, pack));
    pack.author_id = "3c1f0000-0000-4000-8000-000000000001";
    ASSERT_TRUE(library.records().upsertRecord(pack).has_value());

    const auto again = QXVFactoryLibrary::indexFactoryLibrary(library.processor.get());
    EXPECT_EQ(again.refused, 0);
    EXPECT_GE(again.stored, 2);
    ASSERT_TRUE(library.records().getRecord(keyed["id"].get<std::string>(), sample));
    EXPECT_EQ(sample.key_root, keyed["keyRoot"].get<int>());
    ASSERT_TRUE(library.records().getRecord(packId, pack));
    EXPECT_EQ(pack.author_id, QXVDefaultContent::DEFAULT_CONTENT_AUTHOR_UUID);
    const auto packs =
        library.records().getAccess()->getAll<QXVDBPresetPack>("WHERE {T}.factory = ?"_sql, {true});
    ASSERT_TRUE(packs.has_value());
    EXPECT_EQ(packs->size(), 4u);
    // And then all of it is in line.
    EXPECT_EQ(QXVFactoryLibrary::indexFactoryLibrary(library.processor.get()).stored, 0);
}

// A library file that is no database (a file of other bytes under its name): the start's index
// stores nothing, and says so and why.
TEST(FactoryLibrary, TheIndexOnAnUnreadableLibrarySaysItStoredNothing)
{
    InstalledLibrary library{InstalledLibrary::Empty{}};
    ASSERT_TRUE(
        tessaly::linkTree(generatedLibrary(), library.folders.productFolder().getChildFile("Factory")));
    juce::MemoryBlock bytes;
    juce::Random random(11);
    for (int i = 0; i < 64 * 1024; ++i)
        bytes.append("abcdefghijklmnop" + random.nextInt(16), 1);
    ASSERT_TRUE(library.folders.productFolder()
                    .getChildFile("brenvik.db")
                    .replaceWithData(bytes.getData(), bytes.getSize()));
    library.start(true);
    ASSERT_TRUE(library.waitForIndex());
    std::vector<juce::String> said;
    for (const auto& line : readLogLines())
        if (line.text.startsWith("Factory library"))
            said.push_back(line.level + " " + line.text);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].startsWith("WARN Factory library not indexed: the library is unreadable")) << said[0];
    EXPECT_TRUE(said[0].contains("brenvik.db") && said[0].contains(": 0 stored, 64 not stored")) << said[0];

    // So says every index of it.
    const auto again = QXVFactoryLibrary::indexFactoryLibrary(library.processor.get());
    EXPECT_EQ(again.stored, 0);
    EXPECT_EQ(again.refused, 0);
    EXPECT_EQ(logTextsAt("WARN", "Factory library not indexed: the library is unreadable").size(), 2u);
    EXPECT_TRUE(logTextsAt("INFO", "Factory library indexed").empty());
}

//==============================================================================
// A user's copy of a factory preset's file, made with a file manager: "Glass Horizon" copied
// into the user folder as "My Horizon.xml". The copy holds the factory preset's uuid.
namespace
{
struct FactoryPresetCopy
{
    explicit FactoryPresetCopy(InstalledLibrary& onLibrary) : library(onLibrary)
    {
        const auto document = libraryRecords();
        for (const auto& object : document["presets"])
            if (object["name"] == "Glass Horizon")
            {
                uuid = object["id"].get<std::string>();
                packId = object["harlunePresetPack"]["id"].get<std::string>();
            }
        factoryFile = library.folders.productFolder().getChildFile(
            "Factory/" + juce::String(QXVContentFolderNames::presets) + "/" + uuid + "/" +
            juce::String(presetFileName()));
        copy = library.folders.productFolder().getChildFile("Presets/User/My Horizon.xml");
    }

    bool make()
    {
        if (!copy.getParentDirectory().createDirectory() || !factoryFile.copyFileTo(copy))
            return false;
        remember();
        return factoryFile.loadFileAsString().contains("UUID=\"" + juce::String(uuid) + "\"");
    }
    void remember()
    {
        factoryText = factoryFile.loadFileAsString();
        factoryTime = factoryFile.getLastModificationTime();
        copyText = copy.loadFileAsString();
        copyTime = copy.getLastModificationTime();
    }

    // The copy's records (those that name its file).
    std::vector<QXVDBPreset> copyRecords()
    {
        return library.records()
            .getPresetsAtPath(copy.getFullPathName().toStdString(), false)
            .value_or(std::vector<QXVDBPreset>());
    }

    // The factory preset listed in its pack under its name; the copy listed beside it in the
    // user pack while it exists; neither file changed.
    void expectListed(const juce::String& when)
    {
        SCOPED_TRACE(when.toStdString());
        QXVDBPreset factory;
        ASSERT_TRUE(library.records().getRecord(uuid, factory));
        EXPECT_TRUE(factory.factory && factory.downloaded);
        EXPECT_EQ(factory.name, "Glass Horizon");
        EXPECT_EQ(factory.pack_id, packId);
        const auto inPack = library.records().getPresetsInPack(packId).value_or(std::vector<QXVDBPreset>());
        EXPECT_EQ(std::count_if(inPack.begin(), inPack.end(),
                                [this](const QXVDBPreset& p)
                                { return p.uuid == uuid && p.name == "Glass Horizon"; }),
                  1);
        EXPECT_EQ(inPack.size(), 8u);
        const auto copies = copyRecords();
        if (copy.existsAsFile())
        {
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_NE(copies[0].uuid, uuid);
            EXPECT_FALSE(copies[0].factory);
            EXPECT_EQ(copies[0].name, "My Horizon");
            EXPECT_EQ(copies[0].pack_id, QXVDefaultContent::USER_PACK_UUID);
            EXPECT_EQ(copy.loadFileAsString(), copyText);
            EXPECT_EQ(copy.getLastModificationTime(), copyTime);
        }
        else
            EXPECT_TRUE(copies.empty());
        EXPECT_EQ(factoryFile.loadFileAsString(), factoryText);
        EXPECT_EQ(factoryFile.getLastModificationTime(), factoryTime);
    }

    // Chosen in the browser: the preset loaded is the record's own file, under the record's uuid.
    void expectLoadsItsOwnFile(const std::string& record, const juce::File& file)
    {
        SCOPED_TRACE(file.getFullPathName().toStdString());
        auto& meta = library.processor->getPresetManager()->getPresetMeta();
        meta.resetToDefaults();
        library.processor->getMessageManager()->postMessage(QXVMessageNames::BROWSER_DISPATCH_GLOBAL_PRESET,
                                                            juce::String(record), {}, {}, {});
        EXPECT_TRUE(dispatchUntil([&] { return meta.loaded; }, 10000));
        EXPECT_EQ(meta.path, file.getFullPathName());
        EXPECT_EQ(meta.uid, juce::String(record));
    }

    InstalledLibrary& library;
    std::string uuid, packId;
    juce::File factoryFile, copy;
    juce::String factoryText, copyText;
    juce::Time factoryTime, copyTime;
};
} // namespace

// Start, start, delete the copy, start: at every start the factory preset is listed in its pack
// and the copy beside it while it exists; each loads its own file; no file changes, and what was
// done is said once.
TEST(FactoryLibrary, AUsersCopyOfAFactoryPresetIsListedBesideIt)
{
    InstalledLibrary library{InstalledLibrary::Empty{}};
    ASSERT_TRUE(
        tessaly::linkTree(generatedLibrary(), library.folders.productFolder().getChildFile("Factory")));
    FactoryPresetCopy copy(library);
    ASSERT_FALSE(copy.uuid.empty());
    ASSERT_TRUE(copy.make());

    const auto said = [&copy] { return logTextsAt("INFO", copy.copy.getFullPathName()).size(); };
    for (int start = 1; start <= 3; ++start)
    {
        if (start == 3)
        {
            ASSERT_TRUE(copy.copy.deleteFile());
        }
        library.host.reset();
        library.processor.reset();
        library.start(true);
        ASSERT_TRUE(library.waitForIndex());
        copy.expectListed("start " + juce::String(start));
        EXPECT_EQ(said(), 1u) << "start " << start;
        if (start == 1)
        {
            const auto copies = copy.copyRecords();
            ASSERT_EQ(copies.size(), 1u);
            copy.expectLoadsItsOwnFile(copies[0].uuid, copy.copy);
            copy.expectLoadsItsOwnFile(copy.uuid, copy.factoryFile);
        }
        if (start == 2)
        {
            // Both favourites; the copy loaded and saved over itself: the user's file is written
            // (with a uuid of its own now) and stays the favourite, the factory preset as it was.
            auto* favorites = library.processor->getDatabaseManager()->getFavorites();
            QXVDBPreset factory;
            ASSERT_TRUE(library.records().getRecord(copy.uuid, factory));
            auto mine = copy.copyRecords();
            ASSERT_EQ(mine.size(), 1u);
            favorites->setFavorite(factory, true, false);
            favorites->setFavorite(mine[0], true, false);
            copy.expectLoadsItsOwnFile(mine[0].uuid, copy.copy);
            auto* issues = library.processor->getActionableIssueManager();
            library.processor->getPresetManager()->getPresetActions().saveTessalyPreset("My Horizon", {"PAD"},
                                                                                        false, true, {});
            std::shared_ptr<QXVIssues::CancelConfirm> confirm;
            ASSERT_TRUE(dispatchUntil(
                [&]
                {
                    for (const auto& issue : issues->getIssues())
                        if ((confirm = std::dynamic_pointer_cast<QXVIssues::CancelConfirm>(issue)) != nullptr)
                            return true;
                    return false;
                },
                10000));
            issues->removeIssue(confirm);
            confirm->confirmAction();
            const auto before = mine[0].uuid;
            ASSERT_TRUE(dispatchUntil(
                [&]
                {
                    mine = copy.copyRecords();
                    return mine.size() == 1 && mine[0].uuid != before &&
                           library.processor->getThreadPoolManager()->getNumJobs() == 0;
                },
                10000));
            EXPECT_EQ(juce::String(mine[0].uuid), readPresetFileUuid(copy.copy));
            EXPECT_TRUE(favorites->isFavorite(mine[0]));
            EXPECT_TRUE(favorites->isFavorite(factory));
            QXVDBPreset stored;
            ASSERT_TRUE(library.records().getRecord(copy.uuid, stored));
            EXPECT_TRUE(stored.factory);
            EXPECT_EQ(stored.pack_id, copy.packId);
            copy.remember();
            copy.expectListed("saved over the copy");
        }
    }
}

// Two instances started at once on one support folder (a project of two, a new database): the
// start-up jobs of both meet on one library; the copy is listed once beside the factory preset,
// and each instance says what it did at most once.
TEST(FactoryLibrary, TwoInstancesStartedAtOnceListTheCopyOnceBesideTheFactoryPreset)
{
    InstalledLibrary library{InstalledLibrary::Empty{}};
    ASSERT_TRUE(
        tessaly::linkTree(generatedLibrary(), library.folders.productFolder().getChildFile("Factory")));
    FactoryPresetCopy copy(library);
    ASSERT_FALSE(copy.uuid.empty());
    ASSERT_TRUE(copy.make());
    for (int start = 1; start <= 2; ++start)
    {
        library.processor.reset();
        library.start(false);
        auto other = std::make_unique<TessalyAudioProcessor>();
        ASSERT_TRUE(library.waitForIndex());
        ASSERT_TRUE(dispatchUntil(
            [&]
            {
                return other->getBackendContentManager()->isFactoryLibraryIndexed() &&
                       other->getThreadPoolManager()->getNumJobs() == 0;
            },
            20000));
        copy.expectListed("start " + juce::String(start));
        EXPECT_LE(logTextsAt("INFO", copy.copy.getFullPathName()).size(), 2u) << "start " << start;
        other.reset();
    }
}

// The start-up's folder rescan and factory index run at once: a copy found before the factory
// record is stored (a new database, or one an earlier build let the copy take the factory
// preset's uuid in) and one found after it end alike.
TEST(FactoryLibrary, AUsersCopyOfAFactoryPresetIsListedWhicheverStartUpJobRunsFirst)
{
    InstalledLibrary library;
    ASSERT_TRUE(library.installed);
    ASSERT_TRUE(library.waitForIndex());
    FactoryPresetCopy copy(library);
    ASSERT_FALSE(copy.uuid.empty());
    auto* processor = library.processor.get();
    const auto rescan = [processor]
    { processor->getPresetManager()->getPresetFolderActions().rescanUserPresetFolders(false); };
    const auto index = [processor] { QXVFactoryLibrary::indexFactoryLibrary(processor); };
    struct Order
    {
        const char* name;
        bool copyHoldsTheUuid; // the copy's record took the factory preset's uuid (an earlier build's doing)
        bool rescanFirst;
    };
    for (const auto& order :
         {Order{"rescan, then index", false, true}, Order{"index, then rescan", false, false},
          Order{"the copy took the uuid; rescan, then index", true, true},
          Order{"the copy took the uuid; index, then rescan", true, false}})
    {
        SCOPED_TRACE(order.name);
        ASSERT_TRUE(copy.make());
        // The factory record not stored yet (a new database), or held by the copy.
        ASSERT_TRUE(library.records().removeRecord<QXVDBPreset>(copy.uuid).has_value());
        if (order.copyHoldsTheUuid)
        {
            QXVDBPreset displaced;
            displaced.uuid = copy.uuid;
            displaced.pack_id = QXVDefaultContent::USER_PACK_UUID;
            displaced.name = displaced.display_name = "My Horizon";
            displaced.factory = false;
            displaced.downloaded = true;
            displaced.path = copy.copy.getFullPathName().toStdString();
            ASSERT_TRUE(library.records().upsertRecord(displaced).has_value());
        }
        if (order.rescanFirst)
            rescan(), index();
        else
            index(), rescan();
        copy.expectListed(order.name);
        // And so it stays.
        rescan();
        index();
        copy.expectListed(juce::String(order.name) + ", then both again");

        ASSERT_TRUE(copy.copy.deleteFile());
        rescan();
        index();
        copy.expectListed(juce::String(order.name) + ", the copy deleted");
    }
}

//==============================================================================
class FactoryPreset : public testing::TestWithParam<int>
{
};

TEST_P(FactoryPreset, PlaysAChordAndEveryMacroChangesTheSound)
{
    const auto entry = factoryPresets()[static_cast<size_t>(GetParam())];
    InstalledLibrary library;
    ASSERT_TRUE(library.installed);
    ASSERT_TRUE(library.waitForIndex());
    library.prepare();
    ASSERT_TRUE(loadPreset(library, entry.uuid)) << entry.name;
    library.host->run(4096);

    // A chord of three notes for 2 s.
    const auto played = library.host->run(static_cast<juce::int64>(2.0 * rate), {},
                                          chord(library.host->getPosition(), {60, 64, 67}, true));
    ASSERT_TRUE(allFinite(played)) << entry.name;
    const auto m = mono(played);
    EXPECT_LT(peakOf(played), 1.0f) << entry.name;
    EXPECT_GT(toDecibels(rms(m, 0, m.size())), -40.0) << entry.name;

    // Each macro from 0 to 1 under the held chord.
    auto& parameters = *library.processor->getParameterManager();
    for (int macro = 1; macro <= 4; ++macro)
    {
        auto* parameter = parameters.getParameter("QXVMacroNode_Macro_" + juce::String(macro) + "_Macro");
        ASSERT_NE(parameter, nullptr);
        const float kept = parameter->getValue();
        std::vector<double> bands[2];
        double level[2] = {};
        float loudest = 0.0f;
        for (int end = 0; end < 2; ++end)
        {
            parameter->setValue(static_cast<float>(end));
            // The chord played again for each take (a one-shot sample has ended by then), and a
            // take of two seconds: long enough for the grains' randomness (seeded anew by every
            // instance) to average out.
            library.host->run(static_cast<juce::int64>(0.05 * rate), {},
                              chord(library.host->getPosition(), {60, 64, 67}, false));
            library.host->run(static_cast<juce::int64>(0.3 * rate), {},
                              chord(library.host->getPosition(), {60, 64, 67}, true));
            const auto take = library.host->run(static_cast<juce::int64>(2.0 * rate));
            ASSERT_TRUE(allFinite(take)) << entry.name << " macro " << macro;
            loudest = std::max(loudest, peakOf(take));
            const auto signal = mono(take);
            bands[end] = octaveBands(signal);
            level[end] = toDecibels(rms(signal, 0, signal.size()));
        }
        parameter->setValue(kept);
        EXPECT_LT(loudest, 1.0f) << entry.name << " macro " << macro;
        const double change =
            std::max(std::abs(level[1] - level[0]), largestDifference(bands[0], bands[1], 60.0));
        EXPECT_GT(change, 1.0) << entry.name << " macro " << macro << " changes the sound by only " << change
                               << " dB";
    }
}

INSTANTIATE_TEST_SUITE_P(All, FactoryPreset, testing::Range(0, 32),
                         [](const testing::TestParamInfo<int>& info)
                         { return nameOfTest(info).toStdString(); });

// Compared in third-octave bands: octave bands lump a chord's partials together, so presets
// on the same chord with a reverb (a granular bell and a sampled choir) differ there only in
// their weakest band, where the granular presets' scatter (new in every instance) moves the
// level by several dB from run to run and brought pairs within 3 dB about once in a hundred
// runs. In thirds the closest pair stays over 8 dB apart.
TEST(FactoryPresets, NoTwoPresetsSoundAlike)
{
    InstalledLibrary library;
    ASSERT_TRUE(library.installed);
    ASSERT_TRUE(library.waitForIndex());
    library.prepare();
    const auto presets = factoryPresets();
    ASSERT_EQ(presets.size(), 32u);
    std::vector<std::vector<double>> spectra;
    for (const auto& preset : presets)
    {
        ASSERT_TRUE(loadPreset(library, preset.uuid)) << preset.name;
        library.host->run(4096);
        const auto played = library.host->run(static_cast<juce::int64>(2.5 * rate), {},
                                              chord(library.host->getPosition(), {60, 64, 67}, true));
        spectra.push_back(bandLevels(mono(played), 3));
        library.host->run(static_cast<juce::int64>(0.05 * rate), {},
                          chord(library.host->getPosition(), {60, 64, 67}, false));
    }
    for (size_t a = 0; a < presets.size(); ++a)
        for (size_t b = a + 1; b < presets.size(); ++b)
            EXPECT_GT(largestDifference(spectra[a], spectra[b], 40.0), 3.0)
                << presets[a].name << " and " << presets[b].name << " sound alike";
}

//==============================================================================
// Every wavetable in oscillator 1 alone, playing A4: finite, audible, in tune.
TEST(FactoryContent, EveryWavetablePlaysInTune)
{
    InstalledLibrary library;
    ASSERT_TRUE(library.installed);
    ASSERT_TRUE(library.waitForIndex());
    library.prepare();
    auto state = library.processor->getParameterManager()->getNodeState(52);
    for (const char* key : {"Wavetable2Active", "GranularActive", "SamplerActive", "SmartSubActive"})
        state.setProperty(key, 0, nullptr);
    state.setProperty("Wavetable1Active", 1, nullptr);
    const auto document = libraryRecords();
    ASSERT_EQ(document["wavetables"].size(), 16u);
    for (const auto& object : document["wavetables"])
    {
        const auto name = object["name"].get<std::string>();
        QXVDBWavetable record;
        ASSERT_TRUE(library.records().getRecord(object["id"].get<std::string>(), record)) << name;
        ASSERT_TRUE(library.synth().getContentHandler().setDBWavetable(record, 1, true)) << name;
        for (float position : {0.0f, 0.5f, 1.0f})
        {
            library.processor->getParameterManager()
                ->getParameter("QXVTessalyNode_Main_Wavetable1Pos")
                ->setValue(position);
            library.host->run(2048);
            const auto played = library.host->run(static_cast<juce::int64>(0.8 * rate), {},
                                                  chord(library.host->getPosition(), {69}, true));
            library.host->run(static_cast<juce::int64>(0.1 * rate), {},
                              chord(library.host->getPosition(), {69}, false));
            ASSERT_TRUE(allFinite(played)) << name;
            const auto m = mono(played);
            EXPECT_GT(toDecibels(rms(m, 0, m.size())), -40.0) << name << " at " << position;
            // The fundamental's place from the last half second.
            std::vector<double> tail(m.end() - static_cast<long>(0.5 * rate), m.end());
            const int padding = 8;
            const auto spectrum = spectrum::magnitudes(tail, true, padding);
            const double binHz = rate / (static_cast<double>(tail.size()) * padding);
            const double found = spectrum::peakBetween(spectrum, binHz, 400.0, 480.0);
            EXPECT_NEAR(spectrum::cents(found, 440.0), 0.0, 1.0) << name << " at " << position;
        }
    }
}

// Every sample in the sampler, then in the granular oscillator, playing its root note.
TEST(FactoryContent, EverySamplePlaysInBothSampleSources)
{
    InstalledLibrary library;
    ASSERT_TRUE(library.installed);
    ASSERT_TRUE(library.waitForIndex());
    library.prepare();
    auto state = library.processor->getParameterManager()->getNodeState(52);
    const auto document = libraryRecords();
    ASSERT_EQ(document["samples"].size(), 16u);
    for (const auto& object : document["samples"])
    {
        const auto name = object["name"].get<std::string>();
        QXVDBSample record;
        ASSERT_TRUE(library.records().getRecord(object["id"].get<std::string>(), record)) << name;
        for (bool sampler : {true, false})
        {
            state.setProperty("Wavetable1Active", 0, nullptr);
            state.setProperty("SamplerActive", sampler ? 1 : 0, nullptr);
            state.setProperty("GranularActive", sampler ? 0 : 1, nullptr);
            auto& content = library.synth().getContentHandler();
            ASSERT_TRUE(sampler ? content.setDBSamplerSample(record, true)
                                : content.setDBGranularSample(record, true))
                << name;
            library.host->run(2048);
            const auto played = library.host->run(static_cast<juce::int64>(0.5 * rate), {},
                                                  chord(library.host->getPosition(), {60}, true));
            library.host->run(static_cast<juce::int64>(0.2 * rate), {},
                              chord(library.host->getPosition(), {60}, false));
            ASSERT_TRUE(allFinite(played)) << name;
            const auto m = mono(played);
            EXPECT_GT(toDecibels(rms(m, 0, m.size())), -40.0)
                << name << (sampler ? " in the sampler" : " granular");
            EXPECT_LT(peakOf(played), 1.0f) << name;
        }
    }
}

//==============================================================================
// What the factory content plays, measured as the fundamental of the whole
// held note (its lowest strong partial): a pitched sample sounds at the key it
// is played on, and a preset moves it by its octave setting only.
namespace
{
// The fundamental of the signal (FundamentalMeasure.h), looked for from an
// octave and a semitone below where it is expected.
double fundamentalOf(const std::vector<float>& signal, double expectedHz, double rangeDb = 15.0)
{
    return spectrum::fundamentalOf(signal, rate, expectedHz, rangeDb);
}

double frequencyOfNote(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// The key played and what the fundamental sounds, for a failure's message.
std::string describePitch(int note, double found)
{
    return "note " + std::to_string(note) + " sounds " + std::to_string(found) + " Hz, " +
           std::to_string(spectrum::cents(found, frequencyOfNote(note))) + " cents from the key";
}

class FactoryPresetPitch : public testing::TestWithParam<tessaly::factory::PresetPitch>
{
};
} // namespace

namespace tessaly::factory
{
void PrintTo(const PresetPitch& pitch, std::ostream* out)
{
    *out << pitch.preset << " on note " << pitch.note;
}
} // namespace tessaly::factory

TEST(FactoryLibrary, EverySampleRecordKeysAPitchClassOrNone)
{
    const auto document = libraryRecords();
    ASSERT_TRUE(document.is_object());
    int pitched = 0;
    for (const auto& object : document["samples"])
    {
        const auto name = object["name"].get<std::string>();
        const int key = object["keyRoot"].get<int>();
        EXPECT_GE(key, 0) << name;
        EXPECT_LE(key, 12) << name;
        pitched += key > 0 ? 1 : 0;
    }
    EXPECT_EQ(pitched, 8);
    // The presets on unpitched samples name only samples without a key.
    std::map<std::string, int> keys;
    for (const auto& object : document["samples"])
        keys[object["id"].get<std::string>()] = object["keyRoot"].get<int>();
    for (const auto* name : tessaly::factory::unpitchedSamplePresets)
    {
        bool found = false;
        for (const auto& preset : document["presets"])
            if (preset["name"] == name)
            {
                found = true;
                for (const auto& sample : preset["samples"])
                    EXPECT_EQ(keys[sample["id"].get<std::string>()], 0) << name;
            }
        EXPECT_TRUE(found) << name;
    }
}

// The pitch tables name every factory preset on a sample, each once.
TEST(FactoryLibrary, ThePitchTablesNameEveryPresetOnASample)
{
    std::map<std::string, int> named;
    for (const auto& pitch : tessaly::factory::pitchedSamplePresets)
        ++named[pitch.preset];
    for (const auto* name : tessaly::factory::unpitchedSamplePresets)
        ++named[name];
    std::map<std::string, int> onSamples;
    const auto document = libraryRecords();
    for (const auto& preset : document["presets"])
        if (!preset["samples"].empty())
            ++onSamples[preset["name"].get<std::string>()];
    EXPECT_EQ(named, onSamples);
    EXPECT_EQ(onSamples.size(), 16u);
}

// Every pitched sample loaded as the browser loads it, played on E4, sounds
// E4: in the sampler, which plays it from its start, and, for a one-shot, in
// the granular oscillator (the grains of a loop read the part of it at their
// position, whose lowest note need not be its key).
TEST(FactoryContent, EveryPitchedSampleSoundsAtTheKeyItIsPlayedOn)
{
    InstalledLibrary library;
    ASSERT_TRUE(library.installed);
    ASSERT_TRUE(library.waitForIndex());
    library.prepare();
    auto state = library.processor->getParameterManager()->getNodeState(52);
    constexpr int note = 64;
    int measured = 0;
    const auto document = libraryRecords();
    for (const auto& object : document["samples"])
    {
        if (object["keyRoot"].get<int>() == 0)
            continue;
        const auto name = object["name"].get<std::string>();
        QXVDBSample record;
        ASSERT_TRUE(library.records().getRecord(object["id"].get<std::string>(), record)) << name;
        bool loop = false;
        for (const auto& tag : object["tags"])
            loop = loop || tag["name"] == "Loop";
        for (bool sampler : {true, false})
        {
            if (!sampler && loop)
                continue;
            state.setProperty("Wavetable1Active", 0, nullptr);
            state.setProperty("SamplerActive", sampler ? 1 : 0, nullptr);
            state.setProperty("GranularActive", sampler ? 0 : 1, nullptr);
            auto& content = library.synth().getContentHandler();
            ASSERT_TRUE(sampler ? content.setDBSamplerSample(record, true)
                                : content.setDBGranularSample(record, true))
                << name;
            library.host->run(2048);
            const auto played = library.host->run(static_cast<juce::int64>(1.5 * rate), {},
                                                  chord(library.host->getPosition(), {note}, true));
            library.host->run(static_cast<juce::int64>(0.5 * rate), {},
                              chord(library.host->getPosition(), {note}, false));
            const double found = fundamentalOf(mono(played), frequencyOfNote(note));
            EXPECT_NEAR(spectrum::cents(found, frequencyOfNote(note)), 0.0,
                        tessaly::factory::pitchAllowanceCents)
                << name << (sampler ? " in the sampler: " : " granular: ") << describePitch(note, found);
            ++measured;
        }
    }
    EXPECT_EQ(measured, 13);
}

TEST_P(FactoryPresetPitch, SoundsAtTheKeyMovedByItsOctaveSetting)
{
    using namespace tessaly::factory;
    const auto pitch = GetParam();
    PresetEntry entry;
    for (const auto& preset : factoryPresets())
        if (preset.name == pitch.preset)
            entry = preset;
    ASSERT_FALSE(entry.uuid.empty()) << pitch.preset;
    InstalledLibrary library;
    ASSERT_TRUE(library.installed);
    ASSERT_TRUE(library.waitForIndex());
    library.prepare();
    ASSERT_TRUE(loadPreset(library, entry.uuid)) << entry.name;
    if (pitch.scatterMacro > 0)
    {
        auto* scatter = library.processor->getParameterManager()->getParameter(
            "QXVMacroNode_Macro_" + juce::String(pitch.scatterMacro) + "_Macro");
        ASSERT_NE(scatter, nullptr);
        scatter->setValue(0.0f);
    }
    library.host->run(4096);
    const double key = frequencyOfNote(pitch.note + 12 * pitch.octave);
    std::vector<double> offsets;
    int strays = 0;
    for (int take = 0; take < pitch.takes; ++take)
    {
        const auto played = library.host->run(static_cast<juce::int64>(takeSeconds * rate), {},
                                              chord(library.host->getPosition(), {pitch.note}, true));
        library.host->run(static_cast<juce::int64>((takeSpacingSeconds - takeSeconds) * rate), {},
                          chord(library.host->getPosition(), {pitch.note}, false));
        ASSERT_TRUE(allFinite(played)) << entry.name;
        const double found = fundamentalOf(mono(played), key, pitch.rangeDb);
        // The nearest of the places the lowest note may take.
        const double off = found > 0.0 ? centsFromNearestPlace(pitch, found, key) : 1.0e9;
        if (std::abs(off) > takeAllowanceCents)
        {
            ++strays;
            std::printf("%s (octave %+d), take %d: %s, on no place\n", entry.name.c_str(), pitch.octave, take,
                        describePitch(pitch.note, found).c_str());
        }
        offsets.push_back(off);
    }
    EXPECT_LE(strays, pitch.strayTakes) << entry.name << ": takes on no place of its lowest note";
    const double median = medianOfTakes(offsets);
    const auto [lowest, highest] = std::minmax_element(offsets.begin(), offsets.end());
    EXPECT_NEAR(median, 0.0, pitchAllowanceCents)
        << entry.name << " (octave " << pitch.octave << ") on note " << pitch.note << ": " << pitch.takes
        << " takes from " << *lowest << " to " << *highest << " cents";
    std::printf("%s on note %d: %+.1f cents (median of %d takes, %+.1f to %+.1f)\n", entry.name.c_str(),
                pitch.note, median, pitch.takes, *lowest, *highest);
}

INSTANTIATE_TEST_SUITE_P(Pitched, FactoryPresetPitch,
                         testing::ValuesIn(tessaly::factory::pitchedSamplePresets),
                         [](const testing::TestParamInfo<tessaly::factory::PresetPitch>& info)
                         { return juce::String(info.param.preset).removeCharacters(" ").toStdString(); });

//==============================================================================
namespace
{
// Every file of the generated library has its twin, byte for byte, below `installed`.
void expectSameFiles(const juce::File& installed, const char* when)
{
    int files = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator(generatedLibrary(), true, "*", juce::File::findFiles))
    {
        const auto twin = installed.getChildFile(entry.getFile().getRelativePathFrom(generatedLibrary()));
        juce::MemoryBlock a, b;
        entry.getFile().loadFileAsData(a);
        EXPECT_TRUE(twin.loadFileAsData(b) && a == b) << when << ": " << twin.getFullPathName();
        ++files;
    }
    EXPECT_GT(files, 64) << when;
}

int runInstall(const juce::File& library = generatedLibrary())
{
    const auto script = juce::File(TESSALY_SOURCE_DIR).getChildFile("scripts/install-factory-library.sh");
    const auto command =
        "sh '" + script.getFullPathName() + "' '" + library.getFullPathName() + "' > /dev/null";
    return std::system(command.toRawUTF8());
}
} // namespace

TEST(FactoryInstall, InstallingTwiceUpdatesTheLibraryAndLeavesTheUsersFilesAlone)
{
    ScopedTestFolders folders;
    const auto factory = folders.productFolder().getChildFile("Factory");
    ASSERT_FALSE(factory.exists());
    ASSERT_EQ(runInstall(), 0);
    expectSameFiles(factory, "first install");

    // The plug-in starts on it without a notice about the factory folder and indexes it.
    {
        auto processor = std::make_unique<TessalyAudioProcessor>();
        ASSERT_TRUE(
            dispatchUntil([&] { return processor->getThreadPoolManager()->getNumJobs() == 0; }, 20000));
        for (const auto& issue : processor->getActionableIssueManager()->getIssues())
            EXPECT_EQ(dynamic_cast<QXVIssues::FactoryFolderNotFound*>(issue.get()), nullptr);
        const auto packs =
            processor->getDatabaseManager()->getRecords()->getAccess()->getAll<QXVDBPresetPack>(
                "WHERE {T}.factory = ?"_sql, {true});
        ASSERT_TRUE(packs.has_value());
        EXPECT_EQ(packs->size(), 4u);
    }

    // Between the runs: a user preset is saved, a download lands in the
    // factory folder, and one library file is an older version.
    const auto userPreset = folders.productFolder().getChildFile("Presets/User/My Sound.xml");
    ASSERT_TRUE(userPreset.getParentDirectory().createDirectory());
    ASSERT_TRUE(userPreset.replaceWithText("<Tessaly><Meta UUID=\"NA\"/></Tessaly>"));
    const auto download =
        factory.getChildFile("Wavetables/0a0b0c0d-0000-4000-8000-000000000001/wavetable.rz_table");
    ASSERT_TRUE(download.getParentDirectory().createDirectory());
    ASSERT_TRUE(download.replaceWithText("downloaded"));
    const auto older = factory.getChildFile(QXVFactoryLibrary::recordFileName);
    ASSERT_TRUE(older.replaceWithText("{}"));
    const auto userTime = userPreset.getLastModificationTime();

    ASSERT_EQ(runInstall(), 0);
    expectSameFiles(factory, "second install");
    EXPECT_EQ(userPreset.loadFileAsString(), "<Tessaly><Meta UUID=\"NA\"/></Tessaly>");
    EXPECT_EQ(userPreset.getLastModificationTime(), userTime);
    EXPECT_EQ(download.loadFileAsString(), "downloaded");
}

// A library an earlier build installed and the plug-in indexed, in which
// "Plucked Bass" kept its Detune macro at 0.2 (the sampler's fine tune 12
// cents up) and "Nylon Pluck" was another take: installing this build's
// library replaces both files, the next start stores their records again
// under the same uuids, the preset loads as this library holds it and plays at
// its key, and the user's own preset beside the library stays as it was.
TEST(FactoryInstall, AnUpdateCarriesChangedPresetsAndSamplesIntoAnIndexedLibrary)
{
    InstalledLibrary library{InstalledLibrary::Empty{}};
    const auto document = libraryRecords();
    ASSERT_TRUE(document.is_object());
    const auto named = [&document](const char* member, const char* name)
    {
        for (const auto& object : document[member])
            if (object["name"] == name)
                return object;
        return nlohmann::json();
    };
    const auto preset = named("presets", "Plucked Bass");
    const auto sample = named("samples", "Nylon Pluck");
    const auto otherSample = named("samples", "Soft Keys");
    ASSERT_TRUE(preset.is_object() && sample.is_object() && otherSample.is_object());
    const auto presetId = preset["id"].get<std::string>(), sampleId = sample["id"].get<std::string>();

    // The earlier library: this one with the preset and the sample as they were.
    const auto earlier = library.folders.root().getChildFile("earlier/Factory");
    ASSERT_TRUE(generatedLibrary().copyDirectoryTo(earlier));
    const auto presetFile =
        juce::String(QXVContentFolderNames::presets) + "/" + presetId + "/" + juce::String(presetFileName());
    const auto sampleFile = juce::String(QXVContentFolderNames::samples) + "/" + sampleId + "/" +
                            juce::String(sampleContentFileName());
    const juce::String storedDetune =
        "<QXVMacroNode_Macro_3_Macro unmapped_value=\"0.0\" mapped_value=\"0.0\"/>";
    const auto text = earlier.getChildFile(presetFile).loadFileAsString();
    ASSERT_TRUE(text.contains(storedDetune));
    ASSERT_TRUE(
        earlier.getChildFile(presetFile)
            .replaceWithText(text.replace(storedDetune, "<QXVMacroNode_Macro_3_Macro unmapped_value=\"0.2\" "
                                                        "mapped_value=\"0.2\"/>")));
    ASSERT_TRUE(earlier.getChildFile(sampleFile).deleteFile());
    ASSERT_TRUE(generatedLibrary()
                    .getChildFile(juce::String(QXVContentFolderNames::samples) + "/" +
                                  otherSample["id"].get<std::string>() + "/" +
                                  juce::String(sampleContentFileName()))
                    .copyFileTo(earlier.getChildFile(sampleFile)));
    auto earlierDocument = document;
    for (auto& object : earlierDocument["presets"])
        if (object["id"] == presetId)
            object["fileEtag"] = "0123456789abcdef0123456789abcdef";
    for (auto& object : earlierDocument["samples"])
        if (object["id"] == sampleId)
            object["wavEtag"] = otherSample["wavEtag"];
    ASSERT_TRUE(
        earlier.getChildFile(QXVFactoryLibrary::recordFileName).replaceWithText(earlierDocument.dump(1)));

    const auto stored = [&library](const std::string& uuid, auto record)
    {
        EXPECT_TRUE(library.records().getRecord(uuid, record)) << uuid;
        return record.primary_asset_etag;
    };
    // One key of the preset held for a take, its fundamental against the key in cents.
    const auto played = [&library, &presetId]
    {
        library.prepare();
        EXPECT_TRUE(loadPreset(library, presetId));
        library.host->run(4096);
        const auto take = library.host->run(static_cast<juce::int64>(tessaly::factory::takeSeconds * rate),
                                            {}, chord(library.host->getPosition(), {45}, true));
        return spectrum::cents(fundamentalOf(mono(take), frequencyOfNote(45)), frequencyOfNote(45));
    };

    ASSERT_EQ(runInstall(earlier), 0);
    library.start(true);
    ASSERT_TRUE(library.waitForIndex());
    EXPECT_EQ(stored(presetId, QXVDBPreset()), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(stored(sampleId, QXVDBSample()), otherSample["wavEtag"].get<std::string>());
    const double before = played();
    EXPECT_GT(before, 8.0) << "the earlier preset's Detune at 0.2";
    library.host.reset();
    library.processor.reset();

    // The user's own preset, saved from the earlier one: a save gives it a uuid of its own.
    const auto userPreset = library.folders.productFolder().getChildFile("Presets/User/My Bass.xml");
    ASSERT_TRUE(userPreset.getParentDirectory().createDirectory());
    const auto earlierText = earlier.getChildFile(presetFile).loadFileAsString();
    ASSERT_TRUE(earlierText.contains("UUID=\"" + juce::String(presetId) + "\""));
    ASSERT_TRUE(userPreset.replaceWithText(earlierText.replace(
        "UUID=\"" + juce::String(presetId) + "\"", "UUID=\"" + juce::Uuid().toDashedString() + "\"")));
    const auto userText = userPreset.loadFileAsString();
    const auto userTime = userPreset.getLastModificationTime();

    ASSERT_EQ(runInstall(), 0);
    expectSameFiles(library.folders.productFolder().getChildFile("Factory"), "update");
    library.start(true);
    ASSERT_TRUE(library.waitForIndex());
    EXPECT_EQ(stored(presetId, QXVDBPreset()), preset["fileEtag"].get<std::string>());
    EXPECT_EQ(stored(sampleId, QXVDBSample()), sample["wavEtag"].get<std::string>());
    const auto sameName = library.records().getAccess()->getAll<QXVDBPreset>("WHERE {T}.name = ?"_sql,
                                                                             {std::string("Plucked Bass")});
    ASSERT_TRUE(sameName.has_value());
    EXPECT_EQ(sameName->size(), 1u);
    const double after = played();
    EXPECT_NEAR(after, 0.0, tessaly::factory::pitchAllowanceCents)
        << "sharp by " << before << " cents before";
    EXPECT_EQ(
        library.processor->getParameterManager()->getParameter("QXVMacroNode_Macro_3_Macro")->getValue(),
        0.0f);
    EXPECT_EQ(userPreset.loadFileAsString(), userText);
    EXPECT_EQ(userPreset.getLastModificationTime(), userTime);
}

//==============================================================================
// A project restored from a support folder that holds the factory library but
// no database (the first start after the install, a project moved to another
// machine): the content its state names is on disk, so it plays and nothing
// is downloaded, whether the restore comes before the start-up indexing has
// stored the records or the records are missing altogether.
namespace
{
// Counts the content downloads the instance starts.
struct DownloadCounter : QXVMessageListener
{
    explicit DownloadCounter(QXVProcessorInterface* processor) : QXVMessageListener(processor)
    {
        listenForMessage(QXVMessageNames::CONTENT_DOWNLOAD_STARTING);
    }
    ~DownloadCounter() override { unlistenAll(); }
    void handleMessage(const QXVMessage* message) override
    {
        if (message != nullptr)
            uuids.add(message->value1.toString());
    }
    juce::StringArray uuids;
};

struct RestoredSource
{
    const char* preset;
    const char* uuidKey; // the state's key of the content it plays
    bool missingRecords; // the restore comes after the indexing, with the records removed
};

void PrintTo(const RestoredSource& source, std::ostream* out)
{
    *out << source.preset << (source.missingRecords ? " without records" : " at start");
}

class ContentOnDisk : public testing::TestWithParam<RestoredSource>
{
};
} // namespace

TEST_P(ContentOnDisk, ARestoreBindsItAndPlaysWithoutADownload)
{
    const auto source = GetParam();
    InstalledLibrary library;
    ASSERT_TRUE(library.installed);
    ASSERT_TRUE(library.waitForIndex());
    PresetEntry entry;
    for (const auto& preset : factoryPresets())
        if (preset.name == source.preset)
            entry = preset;
    ASSERT_FALSE(entry.uuid.empty()) << source.preset;
    ASSERT_TRUE(loadPreset(library, entry.uuid)) << entry.name;
    const auto uuid = library.synth().nodeState.getProperty(source.uuidKey).toString();
    ASSERT_TRUE(isContentUuid(uuid)) << source.uuidKey;
    juce::MemoryBlock state;
    library.processor->getStateInformation(state);
    library.processor.reset();

    // The support folder keeps Factory/ and loses the database.
    for (const auto& file :
         library.folders.productFolder().findChildFiles(juce::File::findFiles, false, "brenvik.db*"))
        ASSERT_TRUE(file.deleteFile()) << file.getFullPathName();

    library.start(false);
    DownloadCounter downloads(library.processor.get());
    library.prepare();
    if (source.missingRecords)
    {
        ASSERT_TRUE(library.waitForIndex());
        ASSERT_TRUE(library.records().removeRecord<QXVDBWavetable>(uuid.toStdString()).has_value());
        ASSERT_TRUE(library.records().removeRecord<QXVDBSample>(uuid.toStdString()).has_value());
    }
    library.processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    const auto bound = [&]
    {
        const auto records = library.synth().getContentHandler().getRecords();
        const juce::String key(source.uuidKey);
        const auto& named = key == "SamplerSampleUUID"    ? records.samplerSample.uuid
                            : key == "GranularSampleUUID" ? records.granularSample.uuid
                                                          : records.wavetable1.uuid;
        return juce::String(named) == uuid &&
               library.synth().getContentHandler().getNumQueuedInstalls() == 0 &&
               library.processor->getThreadPoolManager()->getNumJobs() == 0;
    };
    EXPECT_TRUE(dispatchUntil(bound, 20000))
        << entry.name << ": " << source.uuidKey << " " << uuid << " not bound";
    ASSERT_TRUE(library.waitForIndex());
    EXPECT_EQ(downloads.uuids.joinIntoString(" "), "") << entry.name;

    // One note, held for a second.
    library.host->run(4096);
    const auto played = library.host->run(static_cast<juce::int64>(1.0 * rate), {},
                                          chord(library.host->getPosition(), {60}, true));
    ASSERT_TRUE(allFinite(played)) << entry.name;
    const auto m = mono(played);
    // Content that is not bound plays digital silence. The bound granular
    // patch now and then plays its grains at about -60 dBFS for a whole note,
    // which a louder bound would count as a failed restore.
    EXPECT_GT(toDecibels(rms(m, 0, m.size())), -80.0) << entry.name;
}

INSTANTIATE_TEST_SUITE_P(Sources, ContentOnDisk,
                         testing::Values(RestoredSource{"Crystal Bell", "SamplerSampleUUID", false},
                                         RestoredSource{"Bell Dust", "GranularSampleUUID", false},
                                         RestoredSource{"Glass Horizon", "Wavetable1UUID", false},
                                         RestoredSource{"Crystal Bell", "SamplerSampleUUID", true},
                                         RestoredSource{"Bell Dust", "GranularSampleUUID", true},
                                         RestoredSource{"Glass Horizon", "Wavetable1UUID", true}),
                         [](const testing::TestParamInfo<RestoredSource>& info)
                         {
                             return juce::String(info.param.preset).removeCharacters(" ").toStdString() +
                                    (info.param.missingRecords ? "_WithoutRecords" : "_AtStart");
                         });
