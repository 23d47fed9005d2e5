/*
 * Checks what the database manager puts into a content database when it starts: tags, packs, a
 * wavetable with its content file, and the record of the user's default preset. The fixture holds
 * temporary folders, a processor and a manager, and start() and stop() let a test open the same
 * database file several times. A test arranges files on disk first, because constructing the
 * manager already runs the start-up work, and then reads rows back through the manager's storage.
 * Some tests change rows or files afterwards and call a single admin step again. One test needs no
 * database and analyses the embedded wave itself.
 */
#include "UserContentTestSupport.h"

#include "constants/QXVDefaultContent.h"
#include "managers/database_manager/services/QXVDatabaseAdmin.h"
#include "managers/files/QXVCipherStream.h"
#include "managers/files/QXVPresetFiles.h"
#include "support/MessageLoop.h"

#include <QXVBinaryData.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <regex>
#include <set>

using namespace tessaly::test;

namespace
{
// The tag's own kind follows this prefix directly, so the kind "Feel" is stored as the prefix with
// "Feel" appended.
constexpr char tagTypePrefix[] = "Brenvikaudio::Content::Tag::HarlunePreset";
// Serves both as the key of the wavetable record and as the name of the folder that holds its
// content file.
constexpr char wavetableUuid[] = "31731208-35fa-fce8-9d01-5be16dbc5df7";
constexpr char corePackUuid[] = "bad2dc1a-9e00-0000-0000-000000000000";

class StartupRecordsTest : public ::testing::Test
{
protected:
    // Without a path the database is content.db in the fixture's root folder, so a later start()
    // in the same test finds the rows of the earlier one. With ":memory:" the database begins
    // empty.
    void start(const juce::String& path = {})
    {
        // The earlier manager goes before the new one is built, so two managers do not have the
        // same file open together.
        manager.reset();
        manager = std::make_unique<QXVDatabaseManager>(
            &processor,
            path.isNotEmpty() ? path : folders.root().getChildFile("content.db").getFullPathName());
        processor.database = manager.get();
    }
    void stop()
    {
        // The processor's pointer is cleared before the manager is destroyed, so nobody reaches a
        // dead manager through it.
        processor.database = nullptr;
        manager.reset();
    }

    // Valid between start() and stop(); both replace or drop the manager that owns the storage, so
    // a reference must not be kept across them.
    QXVDatabaseStorage& storage() { return manager->getAccess().storage(); }
    juce::File factoryFolder() const { return folders.productFolder().getChildFile("Factory"); }
    juce::File contentFile() const
    {
        return factoryFolder()
            .getChildFile("Wavetables")
            .getChildFile(wavetableUuid)
            .getChildFile("wavetable.rz_table");
    }
    juce::File defaultPresetFolder() const { return folders.productFolder().getChildFile("Presets/User"); }

    std::unique_ptr<QXVDBWavetable> storedWavetable() { return storage().get<QXVDBWavetable>(wavetableUuid); }
    std::vector<std::string> presetUuids()
    {
        std::vector<std::string> uuids;
        for (const auto& p : storage().selectAll<QXVDBPreset>("ORDER BY uuid"_sql))
            uuids.push_back(p.uuid);
        return uuids;
    }
    int issuesTitled(const juce::String& title)
    {
        // Messages still queued are handled first, so an issue that is posted through the message
        // loop is counted too.
        runMessageLoopFor(20);
        int n = 0;
        for (const auto& issue : processor.issues->getIssues())
            if (issue->getTitle() == title)
                ++n;
        return n;
    }

    // Members are destroyed from the bottom up. A test may end without stop(): the manager then
    // goes first, while the processor it was given and the folder with its database file still
    // exist.
    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    UserContentTestProcessor processor;
    std::unique_ptr<QXVDatabaseManager> manager;
};

std::vector<float> floatsOf(const std::vector<char>& bytes)
{
    // The division drops a trailing partial value. The 1920 bytes of a thumbnail give 480 floats.
    std::vector<float> values(bytes.size() / sizeof(float));
    // Copying the bytes avoids reading floats through a char pointer, which alignment and aliasing
    // rules do not allow.
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

uint32_t le32(const char* p)
{
    // Starts at the highest byte and shifts it up as lower ones follow. The bytes 16, 0, 0, 0
    // leave v at 0 for three rounds and give 16 in the last. The cast to unsigned char keeps a
    // byte above 127 from being sign-extended over the higher bits.
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}
uint16_t le16(const char* p)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
}

// Magnitude of harmonic n of one period of `n` samples (direct DFT in double).
double harmonic(const float* frame, int length, int n)
{
    // Correlates the frame with a complex wave that makes n turns over the frame. Working in
    // double keeps rounding errors over 2048 terms far below the 1e-3 limit used for absent
    // harmonics.
    std::complex<double> sum;
    for (int s = 0; s < length; ++s)
        sum += static_cast<double>(frame[s]) *
               std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * n * s / length);
    // A sine of amplitude 1 sums to length / 2, which is 1024 for 2048 samples, so the factor 2 /
    // length turns the result back into the amplitude 1.
    return std::abs(sum) * 2.0 / length;
}
} // namespace

TEST_F(StartupRecordsTest, AnEmptyDatabaseGetsTheTagsPacksAndDefaultWavetable)
{
    // The wavetable's file can be written only if this folder exists before the manager starts;
    // without it the downloaded flag checked at the end would be false.
    factoryFolder().createDirectory();
    start();

    const auto tags = storage().selectAll<QXVDBTag>(""_sql);
    ASSERT_EQ(tags.size(), 242u);
    const std::regex uuidShape("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    std::set<std::string> uuids;
    std::map<std::string, std::vector<QXVDBTag>> byType;
    for (const auto& tag : tags)
    {
        EXPECT_TRUE(std::regex_match(tag.uuid, uuidShape)) << tag.uuid;
        uuids.insert(tag.uuid);
        // A search from the end that may match at position 0 alone is a starts-with test. It has
        // to stop the test on failure, because the next line cuts off the prefix by its length.
        ASSERT_EQ(tag.type.rfind(tagTypePrefix, 0), 0u) << tag.type;
        byType[tag.type.substr(std::strlen(tagTypePrefix))].push_back(tag);
    }
    // The set drops duplicates, so a size equal to the row count shows that no two tags share a
    // uuid.
    EXPECT_EQ(uuids.size(), 242u);

    // Rows come back in insertion (list) order: the first of each type is the list's first.
    struct TypeCase
    {
        const char* type;
        size_t count;
        const char* firstName;
        const char* firstUuid;
    };
    // The counts add up to the total above: 28 + 24 + 14 + 8 + 100 + 2 + 66 = 242. A tag added to
    // one list therefore changes two numbers in this test.
    const TypeCase types[] = {
        {"Articulation", 28, "Arpeggiation", "6d090e9c-e124-4dd4-b51a-974a74e78bae"},
        {"Feel", 24, "Bright", "8ed9bd60-239f-4c71-a9c1-68235a8253fe"},
        {"Genre", 14, "Ambient", "e9c76c77-ef06-47a8-beac-07eb2c789c5c"},
        {"InstrumentCategory", 8, "Drum", "c7c51194-8392-4ea4-a9f9-738e7a6e2d30"},
        {"InstrumentSubcategory", 100, "Ambience", "58a29c97-cbbd-4676-b874-450ad6585bc6"},
        {"Type", 2, "Loop", "652a693d-f2fb-43d0-9c3e-d82bbd91069e"},
        {"Miscellaneous", 66, "Abstract", "9f0eda8b-106e-4560-be01-fe43ead21d31"},
    };
    // Compared before the loop, because byType[c.type] would add an empty entry for a missing kind
    // and hide the difference.
    EXPECT_EQ(byType.size(), std::size(types));
    for (const auto& c : types)
    {
        SCOPED_TRACE(c.type);
        const auto& list = byType[c.type];
        ASSERT_EQ(list.size(), c.count);
        EXPECT_EQ(list.front().name, c.firstName);
        EXPECT_EQ(list.front().uuid, c.firstUuid);
        // The named first uuid is stored under that name.
        EXPECT_EQ(storage().get<QXVDBTag>(c.firstUuid)->name, c.firstName);
    }

    const auto presetPacks = storage().selectAll<QXVDBPresetPack>("ORDER BY uuid"_sql);
    ASSERT_EQ(presetPacks.size(), 1u);
    EXPECT_EQ(presetPacks[0].uuid, "USER");
    EXPECT_EQ(presetPacks[0].name, "User");

    // Descending names put the USER pack ahead of "Embedded", which fixes the indexes used below.
    const auto samplePacks = storage().selectAll<QXVDBSamplePack>("ORDER BY name DESC"_sql);
    ASSERT_EQ(samplePacks.size(), 2u);
    EXPECT_EQ(samplePacks[0].uuid, "USER");
    EXPECT_EQ(samplePacks[1].uuid, "1c00593f-946f-4a05-8c3d-91bc2426d617");
    EXPECT_EQ(samplePacks[1].name, "Embedded");

    // Ascending names give Core Shapes, Embedded and then the USER pack. The reserved list further
    // down relies on Core Shapes being at index 0.
    const auto wavetablePacks = storage().selectAll<QXVDBWavetablePack>("ORDER BY name"_sql);
    ASSERT_EQ(wavetablePacks.size(), 3u);
    EXPECT_EQ(wavetablePacks[0].uuid, corePackUuid);
    EXPECT_EQ(wavetablePacks[1].uuid, "3189e86b-6123-415c-bea6-ae5f532b5f69");
    EXPECT_EQ(wavetablePacks[1].name, "Embedded");
    EXPECT_EQ(wavetablePacks[2].uuid, "USER");

    const auto& core = wavetablePacks[0];
    EXPECT_EQ(core.name, "Core Shapes");
    EXPECT_TRUE(core.factory);
    EXPECT_TRUE(core.default_content);
    EXPECT_EQ(core.author_id, "72726a5a-ed38-0000-0000-000000000000");
    EXPECT_EQ(core.tagline, "Basic Waves");
    EXPECT_EQ(core.primary_image_etag, "\"65eca31ddaef8f910238a10a33a07dc5\"");
    EXPECT_EQ(core.taggable_type, "wavetable_pack");

    // The reserved packs: empty texts, flags off, count unknown.
    std::vector<QXVDBPackRecord> reserved(presetPacks.begin(), presetPacks.end());
    // Packs of the three kinds are gathered as one record type so that a single loop can check
    // them. The + 1 below skips Core Shapes, the one pack with real texts and flags, which leaves
    // 1 + 2 + 2 = 5 packs.
    reserved.insert(reserved.end(), samplePacks.begin(), samplePacks.end());
    reserved.insert(reserved.end(), wavetablePacks.begin() + 1, wavetablePacks.end());
    for (const auto& pack : reserved)
    {
        SCOPED_TRACE(pack.uuid);
        // The joined text is empty only if all four fields are.
        EXPECT_EQ(pack.author_id + pack.tagline + pack.description + pack.primary_image_etag, "");
        EXPECT_FALSE(pack.factory || pack.default_content || pack.recently_published ||
                     pack.recently_updated);
        EXPECT_EQ(pack.content_count, -1);
    }

    const auto wavetable = storedWavetable();
    // Has to end the test on a missing record, since the lines below dereference the pointer.
    ASSERT_NE(wavetable, nullptr);
    EXPECT_EQ(wavetable->name, "Saw Square Sine");
    EXPECT_EQ(wavetable->display_name, "Saw Square Sine");
    EXPECT_EQ(wavetable->pack_id, corePackUuid);
    EXPECT_EQ(wavetable->primary_asset_etag, "\"ef459ebf6770ba9fdd3ff9c8ad55d996\"");
    EXPECT_EQ(wavetable->preview_asset_etag, "\"300e0a671925c952954e87677b9c03bf\"");
    EXPECT_TRUE(wavetable->factory);
    EXPECT_TRUE(wavetable->downloaded);
    ASSERT_EQ(wavetable->thumbnail_levels.size(), 1920u);
    const auto levels = floatsOf(wavetable->thumbnail_levels);
    // EXPECT_EQ compares floats exactly, without a tolerance, so the stored bytes must carry the
    // very same values. Index 479 below is the last of the 480 levels.
    EXPECT_EQ(levels[0], -0.00048798308125697076f);
    EXPECT_EQ(levels[1], -0.02586602233350277f);
    EXPECT_EQ(levels[2], -0.051244329661130905f);
    EXPECT_EQ(levels[479], 0.0f);
    // A NaN fails here as well, because both comparisons are false for it.
    for (const float level : levels)
        EXPECT_TRUE(level >= -1.0f && level <= 1.0f) << level;
}

TEST_F(StartupRecordsTest, TheContentFileReadsBackAsTheWaveResource)
{
    factoryFolder().createDirectory();
    start();

    // The stored file is exactly as long as the plain wave, so the cipher adds neither a header
    // nor padding. The wave's own header leads to the same number: 104 bytes up to the samples
    // plus 2097152 bytes of samples.
    ASSERT_EQ(contentFile().getSize(), 2097256);
    juce::MemoryBlock plain;
    {
        // The inner block ends the stream, and with it the use of the file, before the bytes are
        // examined.
        QXVCipherStreamInput in(new juce::FileInputStream(contentFile()), true);
        in.readIntoMemoryBlock(plain);
    }
    // Equal sizes are required before the comparison below, which would otherwise read past the
    // shorter of the two buffers.
    ASSERT_EQ(plain.getSize(), static_cast<size_t>(QXVBinaryData::Saw_Square_Sine_wavSize));
    EXPECT_EQ(std::memcmp(plain.getData(), QXVBinaryData::Saw_Square_Sine_wav, plain.getSize()), 0);

    const auto* b = static_cast<const char*>(plain.getData());
    EXPECT_EQ(std::string(b, 4), "RIFF");
    // A RIFF size leaves out the 8 bytes of the tag and the size field itself: 2097256 - 8 =
    // 2097248.
    EXPECT_EQ(le32(b + 4), 2097248u);
    EXPECT_EQ(std::string(b + 8, 4), "WAVE");
    EXPECT_EQ(std::string(b + 12, 4), "JUNK");
    // The chunk's content starts at 20 and is 52 bytes long, so the next chunk begins at 72. The
    // offsets below depend on this filler being present.
    EXPECT_EQ(le32(b + 16), 52u);
    EXPECT_EQ(std::count(b + 20, b + 72, '\0'), 52);
    EXPECT_EQ(std::string(b + 72, 4), "fmt ");
    EXPECT_EQ(le32(b + 76), 16u);
    // Format 3 is IEEE float in a WAV header. The next fields follow from one channel of 32 bits:
    // 4 bytes per sample frame and 44100 * 4 = 176400 bytes per second.
    EXPECT_EQ(le16(b + 80), 3);
    EXPECT_EQ(le16(b + 82), 1);
    EXPECT_EQ(le32(b + 84), 44100u);
    EXPECT_EQ(le32(b + 88), 176400u);
    EXPECT_EQ(le16(b + 92), 4);
    EXPECT_EQ(le16(b + 94), 32);
    EXPECT_EQ(std::string(b + 96, 4), "data");
    // 256 frames of 2048 samples with 4 bytes each make 2097152 bytes.
    EXPECT_EQ(le32(b + 100), 2097152u);
}

TEST(DefaultWavetableResource, FramesMorphFromSawThroughSquareToSineNegativeHalfFirst)
{
    // The reader works on the embedded bytes without copying them and takes over the stream; the
    // final true also deletes the stream if the data cannot be opened as a wave.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(
        new juce::MemoryInputStream(QXVBinaryData::Saw_Square_Sine_wav,
                                    static_cast<size_t>(QXVBinaryData::Saw_Square_Sine_wavSize), false),
        true));
    ASSERT_NE(reader, nullptr);
    // 524288 samples are 256 frames of 2048, the layout the loops below assume.
    EXPECT_EQ(reader->lengthInSamples, 524288);
    EXPECT_EQ(reader->numChannels, 1u);
    EXPECT_EQ(reader->sampleRate, 44100.0);
    EXPECT_TRUE(reader->usesFloatingPointData);
    juce::AudioBuffer<float> audio(1, 524288);
    ASSERT_TRUE(reader->read(&audio, 0, 524288, 0, true, false));

    constexpr int length = 2048;
    // Frame 255 starts at sample 522240 and ends with the last sample of the file, so the loop
    // covers the whole table without reading past it.
    for (int frame = 0; frame < 256; ++frame)
    {
        const float* samples = audio.getReadPointer(0, frame * length);
        double firstHalf = 0.0, secondHalf = 0.0;
        for (int s = 0; s < length / 2; ++s)
        {
            // Summing each half tests the polarity of the frame as a whole: a single sample with
            // the other sign does not matter, but a frame turned upside down or shifted by half a
            // period fails.
            firstHalf += samples[s];
            secondHalf += samples[s + length / 2];
        }
        EXPECT_LT(firstHalf, 0.0) << "frame " << frame;
        EXPECT_GT(secondHalf, 0.0) << "frame " << frame;
    }

    // A saw holds every harmonic at 1/n, a square the odd ones at 1/n, a sine the first alone.
    struct Shape
    {
        int frame;
        bool even, odd;
    };
    // The first, middle and last frames are the pure shapes; frames between them are mixtures and
    // are checked for polarity alone. The sine has odd set to false because the loop starts at
    // harmonic 2.
    for (const auto& shape : {Shape{0, true, true}, Shape{128, false, true}, Shape{255, false, false}})
    {
        SCOPED_TRACE(shape.frame);
        const float* samples = audio.getReadPointer(0, shape.frame * length);
        const double first = harmonic(samples, length, 1);
        // Guards the division below, since a near-silent frame would make the ratios meaningless.
        ASSERT_GT(first, 0.5);
        for (int n = 2; n <= 9; ++n)
        {
            const bool present = n % 2 == 0 ? shape.even : shape.odd;
            // Dividing by the first harmonic takes the frame's loudness out of the comparison.
            const double ratio = harmonic(samples, length, n) / first;
            if (present)
            {
                // The tolerance shrinks with the expected value and stays at one percent of it:
                // harmonic 4 must lie within 0.25 plus or minus 0.0025.
                EXPECT_NEAR(ratio, 1.0 / n, 0.01 / n) << "harmonic " << n;
            }
            else
                EXPECT_LT(ratio, 1e-3) << "harmonic " << n;
        }
    }
}

TEST_F(StartupRecordsTest, ASecondStartWritesNothing)
{
    factoryFolder().createDirectory();
    // Placed before the first start so that this start stores the default preset too, and the
    // second one has that record to find as well.
    writePresetFile(defaultPresetFolder().getChildFile("Default.xml"), "default-uuid");
    start();
    const auto modified = contentFile().getLastModificationTime();
    stop();

    start();
    // The count covers the second manager's storage, so the rows inserted by the first start are
    // not in it. Zero means that the second start found its records and rewrote none of them.
    EXPECT_EQ(storage().totalChanges(), 0);
    EXPECT_EQ(contentFile().getLastModificationTime(), modified);
    EXPECT_EQ(presetUuids(), std::vector<std::string>{"default-uuid"});
}

TEST_F(StartupRecordsTest, TheDefaultPresetRecordFollowsDefaultXml)
{
    struct Case
    {
        const char* name;
        std::function<void(const juce::File& folder)> arrange;
        std::vector<std::string> expected; // preset uuids afterwards
    };
    // Stores two presets whose name is "Default". makePreset() names them "name old-1" and "name
    // old-2", hence the UPDATE, where {0} becomes the table and the list fills the IN. A preset
    // passed in keep is stored after the UPDATE and retains its "name ..." text.
    const auto oldDefaults = [this](const std::string& keep)
    {
        for (const auto* uuid : {"old-1", "old-2"})
            storage().replace(makePreset(uuid, "USER"));
        storage().execute("UPDATE {0} SET name = ? WHERE uuid IN (?)"_sql, {&tableOf<QXVDBPreset>()},
                          {"Default", std::vector<std::string>{"old-1", "old-2"}});
        if (!keep.empty())
            storage().replace(makePreset(keep, "USER"));
    };
    // The first two cases show that the file is found whatever the case of its letters, and that
    // its record then replaces the old defaults. In the other three no uuid can be read, and the
    // old rows must survive.
    const std::vector<Case> cases = {
        {"Default.xml",
         [](const juce::File& f) { writePresetFile(f.getChildFile("Default.xml"), "U"); },
         {"U"}},
        {"DEFAULT.xml",
         [](const juce::File& f) { writePresetFile(f.getChildFile("DEFAULT.xml"), "U"); },
         {"U"}},
        {"a folder",
         [](const juce::File& f) { f.getChildFile("Default.xml").createDirectory(); },
         {"old-1", "old-2"}},
        {"unparsable",
         [](const juce::File& f) { f.getChildFile("Default.xml").replaceWithText("<Preset><Meta"); },
         {"old-1", "old-2"}},
        {"no uuid",
         [](const juce::File& f) { writePresetFile(f.getChildFile("Default.xml"), nullptr); },
         {"old-1", "old-2"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Gives each round a product folder of its own, so a Default.xml of an earlier case cannot
        // be found. The preset path is therefore built from caseFolders and not from
        // defaultPresetFolder(), which uses the fixture's folders.
        ScopedTestFolders caseFolders;
        // The manager starts before the preset file exists, so the start-up work has no default
        // preset to record and the step under test is the call further down.
        start(":memory:");
        oldDefaults({});
        const auto folder = caseFolders.productFolder().getChildFile("Presets/User");
        folder.createDirectory();
        c.arrange(folder);
        manager->getAdmin()->ensureDefaultPreset();
        EXPECT_EQ(presetUuids(), c.expected);
        if (c.expected == std::vector<std::string>{"U"})
        {
            const auto record = storage().get<QXVDBPreset>("U");
            EXPECT_EQ(record->pack_id, "USER");
            EXPECT_EQ(record->name, "Default");
            EXPECT_EQ(record->display_name, "Default");
            EXPECT_TRUE(record->downloaded);
            EXPECT_FALSE(record->factory);
            // The stored path must have the spelling found on disk. For DEFAULT.xml a path built
            // from the usual name would not open on a case-sensitive file system.
            EXPECT_EQ(record->path, findDefaultPresetFile().getFullPathName().toStdString());
            EXPECT_TRUE(juce::File(record->path).existsAsFile());
        }
        stop();
    }

    // A uuid already stored: nothing changes, the other "Default" rows stay.
    ScopedTestFolders caseFolders;
    start();
    oldDefaults("U");
    writePresetFile(caseFolders.productFolder().getChildFile("Presets/User/Default.xml"), "U");
    manager->getAdmin()->ensureDefaultPreset();
    // Capital letters sort before small ones in SQLite's default byte order, so "U" comes first.
    EXPECT_EQ(presetUuids(), (std::vector<std::string>{"U", "old-1", "old-2"}));
    // This is the text makePreset() gave the row. "Default" here would mean that the stored record
    // had been overwritten.
    EXPECT_EQ(storage().get<QXVDBPreset>("U")->name, "name U");
}

TEST_F(StartupRecordsTest, StoredRecordsKeepTheirValuesUnlessTheirLookupFails)
{
    start();
    // Both records are changed behind the admin's back; the run that follows finds them by uuid
    // and must leave the new names alone.
    storage().execute("UPDATE {0} SET name = ? WHERE uuid = ?"_sql, {&tableOf<QXVDBTag>()},
                      {"Renamed", "6d090e9c-e124-4dd4-b51a-974a74e78bae"});
    storage().execute("UPDATE {0} SET name = ? WHERE uuid = ?"_sql, {&tableOf<QXVDBPresetPack>()},
                      {"Mine", "USER"});
    manager->getAdmin()->ensureStartupRecords();
    EXPECT_EQ(storage().get<QXVDBTag>("6d090e9c-e124-4dd4-b51a-974a74e78bae")->name, "Renamed");
    EXPECT_EQ(storage().get<QXVDBPresetPack>("USER")->name, "Mine");

    // Makes one lookup of a preset pack fail. The admin then treats the pack as missing and stores
    // it again, which turns "Mine" back into "User".
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"FROM \"preset_pack\" WHERE", 1, 1, 10});
    manager->getAdmin()->ensureReservedPacks();
    EXPECT_EQ(QXVDatabaseTestHooks::getInjectedFailureCount(), 1);
    EXPECT_EQ(storage().get<QXVDBPresetPack>("USER")->name, "User");
}

TEST_F(StartupRecordsTest, TheContentFileIsWrittenOnlyWhereTheFactoryFolderAllows)
{
    // No factory folder: nothing written, the record not downloaded, one issue.
    {
        // The three blocks build on each other: they share the database file and the folders, so
        // the record stored here is the one the second block finds.
        start();
        EXPECT_FALSE(factoryFolder().exists());
        EXPECT_FALSE(storedWavetable()->downloaded);
        EXPECT_EQ(issuesTitled("Factory folder not found"), 1);
        stop();
    }
    // Folder present, file missing, record stored: the file comes back, the record stays.
    {
        factoryFolder().createDirectory();
        start();
        // The flag is still false from the first block, although this start writes the file: an
        // existing record is not updated.
        EXPECT_FALSE(storedWavetable()->downloaded);
        EXPECT_TRUE(contentFile().existsAsFile());
        EXPECT_EQ(contentFile().getSize(), 2097256);
        stop();
    }
    // File present, record missing: the file untouched, the new record not downloaded.
    {
        // Any file at that path counts as present, whatever its content. It is changed while no
        // manager is running.
        contentFile().replaceWithText("someone else's bytes");
        start();
        // With the record gone and the file in place, the step inserts a record without writing
        // the file, and downloaded stays false. In the first test of this suite it wrote both, and
        // the flag was true.
        storage().remove<QXVDBWavetable>(wavetableUuid);
        manager->getAdmin()->ensureDefaultWavetable();
        EXPECT_EQ(contentFile().loadFileAsString(), "someone else's bytes");
        EXPECT_FALSE(storedWavetable()->downloaded);
        stop();
    }
}

TEST_F(StartupRecordsTest, AContentFileThatCannotBeWrittenLeavesNothingBehind)
{
    factoryFolder().createDirectory();
    // A plain file with the folder's name makes it impossible to create the wavetable folder below
    // it.
    factoryFolder().getChildFile("Wavetables").replaceWithText("a file where the folder must be");
    start();
    EXPECT_FALSE(contentFile().exists());
    EXPECT_FALSE(contentFile().getParentDirectory().exists());
    // The search goes through subfolders and counts folders too, so 1 means that only the blocking
    // file is there: no partial or temporary file remains.
    EXPECT_EQ(factoryFolder().findChildFiles(juce::File::findFilesAndDirectories, true, "*").size(), 1);
    EXPECT_FALSE(storedWavetable()->downloaded);
}
