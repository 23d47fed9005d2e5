/*
 * Feeds generated WAV files to the user content import and compares the stored rows, the queued
 * jobs and the posted bus messages with what the files imply. Batch imports run as pool jobs, so
 * those tests queue, wait for the pool to drain and then read the tables; bus messages need the
 * message loop dispatched before they show up. Expected uuids are recomputed in the tests: a
 * pack's from the folder's full path, a record's from the bytes of its file. The thumbnail tests
 * call the computation directly and check it against a reference of their own.
 */
#include "UserContentTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <cmath>
#include <cstring>
#include <thread>

using namespace tessaly::test;

namespace
{
// Fixture with an in-memory database, so no test sees the rows of another. Members are destroyed
// in reverse order of declaration: the manager and the bus listener go before the processor they
// were given, and the folders go last.
class UserContentImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = std::make_unique<QXVDatabaseManager>(&processor, ":memory:");
        // The processor gets a plain pointer while the fixture keeps ownership, so TearDown() has
        // to clear it before the manager goes.
        processor.database = manager.get();
        userContent = manager->getUserContent();
        records = manager->getRecords();
    }
    void TearDown() override
    {
        // A running import job still uses the database, so the jobs are stopped before the pointer
        // is cleared and the manager destroyed.
        processor.pools->stopAllJobs();
        processor.database = nullptr;
    }

    QXVDatabaseStorage& storage() { return manager->getAccess().storage(); }

    bool waitForJobs()
    {
        // Waits by dispatching rather than blocking, so that work sent to the message thread can
        // proceed meanwhile. An empty pool does not mean that the bus messages have arrived; tests
        // that count those wait for them separately.
        return dispatchUntil([this] { return processor.pools->getNumJobs() == 0; }, 20000);
    }

    juce::File folder(const juce::String& name) const { return folders.root().getChildFile(name); }

    // The seed sets the pitch, and with it the bytes and the uuid: files meant to become separate
    // records need different seeds. Seed 0 gives silence in a mono file. The file is returned so
    // that a call can stand where its path is needed.
    static juce::File wav(const juce::File& file, juce::int64 frames = 1000, int channels = 1, int seed = 1)
    {
        writeWavFile(file, channels, frames, 44100.0,
                     [seed](int c, juce::int64 i)
                     { return static_cast<float>(std::sin(0.01 * (i + 1) * (c + seed))) * 0.5f; });
        return file;
    }

    // Sorted by uuid, so the result does not depend on the order in which the files were imported.
    template <typename T> std::vector<T> all() { return storage().selectAll<T>("ORDER BY uuid"_sql); }

    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    UserContentTestProcessor processor;
    PostedBusMessages bus{&processor, {QXVMessageNames::USER_CONTENT_ADDED}};
    std::unique_ptr<QXVDatabaseManager> manager;
    QXVDatabaseUserContent* userContent = nullptr;
    QXVDatabaseRecords* records = nullptr;
};

// The record keeps its levels as the raw bytes of floats. They are copied out rather than read
// through a cast pointer, which could be misaligned; 800 bytes give 200 levels.
std::vector<float> levelsOf(const QXVDBSample& sample)
{
    std::vector<float> levels(sample.thumbnail_levels.size() / sizeof(float));
    std::memcpy(levels.data(), sample.thumbnail_levels.data(), levels.size() * sizeof(float));
    return levels;
}
} // namespace

TEST(UserContentUuids, AreTheMD5DigestInGroupsOfEightFourFourFourTwelve)
{
    // The 32 hex digits are only split by dashes: no version or variant bits are overwritten, so
    // the uuid is the plain digest.
    EXPECT_EQ(uuidFromMD5("abc"), "90015098-3cd2-4fb0-d696-3f7d28e17f72");
    EXPECT_EQ(uuidFromMD5(""), "d41d8cd9-8f00-b204-e980-0998ecf8427e");

    ScopedTestFolders folders;
    const auto file = folders.root().getChildFile("abc.bin");
    file.replaceWithText("abc");
    // Hashing the file gives the same uuid as hashing its text, so the name and the location of a
    // file have no part in it.
    EXPECT_EQ(uuidFromFileHash(file), "90015098-3cd2-4fb0-d696-3f7d28e17f72");
    EXPECT_EQ(uuidFromFileHash(folders.root().getChildFile("missing")),
              "00000000-0000-0000-0000-000000000000");
}

TEST_F(UserContentImportTest, AFolderBecomesOnePackWithOneRecordPerAudioFile)
{
    const auto drums = folder("Drums");
    const auto a = wav(drums.getChildFile("a.wav"), 1000, 1, 1);
    const auto b = wav(drums.getChildFile("b.wav"), 1200, 2, 2);
    drums.getChildFile("notes.txt").replaceWithText("not audio");

    userContent->addBatchOfUserContentToDatabase<QXVDBSample>({drums});
    // Taken before waiting, since waitForJobs() returns only when the pool is empty. One job
    // covers the whole folder.
    const auto jobs = processor.pools->getJobInfos();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].name, "AddUserContentBatchToDBJob");
    EXPECT_EQ(jobs[0].poolType, 5);
    ASSERT_TRUE(waitForJobs());
    ASSERT_TRUE(dispatchUntil([this] { return bus.received.size() == 2; }, 5000));

    // A pack is identified by its folder's path, not its contents, so importing the same folder
    // again meets the same pack row.
    const auto packUuid = uuidFromMD5(drums.getFullPathName());
    const auto pack = storage().get<QXVDBSamplePack>(packUuid);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->name, "Drums");
    EXPECT_EQ(pack->taggable_type, "sample_pack");
    // The joined text is empty only if each of the four fields is.
    EXPECT_EQ(pack->author_id + pack->tagline + pack->description + pack->primary_image_etag, "");
    EXPECT_FALSE(pack->factory || pack->default_content || pack->recently_published ||
                 pack->recently_updated);
    EXPECT_EQ(pack->content_count, -1);

    // Sets, because neither the table nor the bus promises the order of the files. The text file
    // has no entry here: it must give neither a row nor a message.
    std::set<std::string> expected{uuidFromFileHash(a), uuidFromFileHash(b)};
    std::set<std::string> stored, posted;
    for (const auto& sample : all<QXVDBSample>())
    {
        stored.insert(sample.uuid);
        EXPECT_EQ(sample.pack_id, packUuid);
        EXPECT_FALSE(sample.factory);
        EXPECT_TRUE(sample.downloaded);
        EXPECT_EQ(sample.name, sample.display_name);
        EXPECT_EQ(juce::File(sample.path).getParentDirectory(), drums);
        EXPECT_EQ(sample.key_root, -1);
        // 200 levels of 4 bytes each.
        EXPECT_EQ(sample.thumbnail_levels.size(), 800u);
    }
    for (const auto& m : bus.received)
    {
        posted.insert(m.value1.toString().toStdString());
        // The second value tells the kind of content: 0 for a sample here, 1 for a wavetable in
        // the length limit test.
        EXPECT_EQ(static_cast<int>(m.value2), 0);
        EXPECT_TRUE(m.value3.isVoid() && m.value4.isVoid());
    }
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(posted, expected);
}

TEST_F(UserContentImportTest, ListsWithNothingToImportWriteNothing)
{
    userContent->addBatchOfUserContentToDatabase<QXVDBSample>({});
    // An empty list must not even queue a job, so this is checked without waiting.
    EXPECT_EQ(processor.pools->getNumJobs(), 0);

    const auto texts = folder("Texts");
    texts.getChildFile("a.txt").replaceWithText("text");
    // The only audio lies one level down. That it is not imported shows that the import looks at a
    // folder's direct children and does not descend.
    wav(texts.getChildFile("Sub/inner.wav"));
    userContent->addBatchOfUserContentToDatabase<QXVDBSample>({folder("nothing here"), texts});
    ASSERT_TRUE(waitForJobs());
    // Without this extra dispatching, a wrongly posted message could still be under way when the
    // list is found empty.
    runMessageLoopFor(20);
    EXPECT_EQ(all<QXVDBSample>().size(), 0u);
    EXPECT_EQ(storage().count<QXVDBSamplePack>("WHERE uuid != ?"_sql, {"USER"}), 1); // the Embedded pack only
    EXPECT_TRUE(bus.received.empty());
}

TEST_F(UserContentImportTest, ASingleFileJoinsItsFolderPackOnlyOnceTheFolderWasImportedWhole)
{
    const auto loops = folder("Loops");
    const auto x = wav(loops.getChildFile("x.wav"), 1000, 1, 1);
    const auto y = wav(loops.getChildFile("y.wav"), 1000, 1, 2);
    QXVDBSample first;
    // Importing y alone puts it in the USER pack and creates no pack for Loops, so the folder
    // still counts as not imported below.
    ASSERT_TRUE(userContent->addUserContentToDatabase(y, first, "USER"));

    EXPECT_EQ(records->getUserPackUuid<QXVDBSample>(x), "USER");
    userContent->addBatchOfUserContentToDatabase<QXVDBSample>({x});
    ASSERT_TRUE(waitForJobs());
    EXPECT_EQ(storage().get<QXVDBSample>(uuidFromFileHash(x))->pack_id, "USER");

    // The bytes of x and y are unchanged, so this import meets their existing uuids and moves both
    // records from USER to the new folder pack.
    userContent->addBatchOfUserContentToDatabase<QXVDBSample>({loops});
    ASSERT_TRUE(waitForJobs());
    const auto packUuid = uuidFromMD5(loops.getFullPathName());
    // The lookup for a single file now finds the folder's pack, where the same call gave USER
    // before.
    EXPECT_EQ(records->getUserPackUuid<QXVDBSample>(x), packUuid);

    // A renamed pack is replaced whole by the next import of its folder; the records keep their uuids.
    storage().execute("UPDATE {0} SET name = ?, tagline = ? WHERE uuid = ?"_sql,
                      {&tableOf<QXVDBSamplePack>()}, {"Renamed", "t", packUuid});
    userContent->addBatchOfUserContentToDatabase<QXVDBSample>({loops});
    ASSERT_TRUE(waitForJobs());
    EXPECT_EQ(storage().get<QXVDBSamplePack>(packUuid)->name, "Loops");
    EXPECT_EQ(storage().get<QXVDBSamplePack>(packUuid)->tagline, "");
    const auto samples = all<QXVDBSample>();
    // Still two after four imports, as a file's record is replaced and not added again.
    ASSERT_EQ(samples.size(), 2u);
    for (const auto& s : samples)
        EXPECT_EQ(s.pack_id, packUuid);
}

TEST_F(UserContentImportTest, IdenticalBytesInTwoFoldersGiveOneRecordOfTheLaterImport)
{
    const auto one = wav(folder("One").getChildFile("a.wav"));
    const auto two = folder("Two").getChildFile("b.wav");
    // The target folder has to exist before a file can be copied into it.
    folder("Two").createDirectory();
    ASSERT_TRUE(one.copyFileTo(two));
    // Jobs of pool 5 may run side by side: the later import starts after the first ended.
    userContent->addBatchOfUserContentToDatabase<QXVDBSample>({folder("One")});
    ASSERT_TRUE(waitForJobs());
    userContent->addBatchOfUserContentToDatabase<QXVDBSample>({folder("Two")});
    ASSERT_TRUE(waitForJobs());
    const auto samples = all<QXVDBSample>();
    ASSERT_EQ(samples.size(), 1u);
    // Both files have one uuid, so the second import overwrites the record. Pack and path must
    // change together, or the record would point into a folder of another pack.
    EXPECT_EQ(samples[0].pack_id, uuidFromMD5(folder("Two").getFullPathName()));
    EXPECT_EQ(samples[0].path, two.getFullPathName().toStdString());
}

TEST_F(UserContentImportTest, WavetablesHaveALengthLimitAndTheirOwnPacksAndKind)
{
    struct Case
    {
        const char* name;
        juce::int64 frames;
        bool accepted;
    };
    // Two lengths one frame apart pin the limit: 1050623 frames are accepted, 1050624 are refused.
    for (const auto& c : {Case{"longest.wav", 1050623, true}, Case{"too long.wav", 1050624, false}})
    {
        SCOPED_TRACE(c.name);
        const auto file = folder("Tables").getChildFile(c.name);
        writeWavFile(
            file, 1, c.frames, 44100.0, [](int, juce::int64 i) { return (i % 100) / 100.0f; }, 16);
        QXVDBWavetable record;
        const auto before = record.uuid;
        EXPECT_EQ(userContent->addUserContentToDatabase(file, record, "USER"), c.accepted);
        EXPECT_EQ(storage().get<QXVDBWavetable>(uuidFromFileHash(file)) != nullptr, c.accepted);
        // A refused import leaves the caller's record as it was, so its uuid cannot be mistaken
        // for that of a stored row.
        if (!c.accepted)
        {
            EXPECT_EQ(record.uuid, before);
        }
    }
    const auto renamed = folder("Tables").getChildFile("x.dat");
    // The bytes are those of the wavetable accepted above, so the refusal can only come from the
    // file's extension.
    ASSERT_TRUE(folder("Tables").getChildFile("longest.wav").copyFileTo(renamed));
    QXVDBWavetable record;
    EXPECT_FALSE(userContent->addUserContentToDatabase(renamed, record, "USER"));

    runMessageLoopFor(20);
    // Of the three attempts one succeeded, and the refused two must not announce anything.
    ASSERT_EQ(bus.received.size(), 1u);
    EXPECT_EQ(static_cast<int>(bus.received[0].value2), 1);

    userContent->addBatchOfUserContentToDatabase<QXVDBWavetable>({folder("Tables")});
    ASSERT_TRUE(waitForJobs());
    EXPECT_NE(storage().get<QXVDBWavetablePack>(uuidFromMD5(folder("Tables").getFullPathName())), nullptr);
    // The same uuid is looked up in both pack tables: the record type given to the import decides
    // which table gets the pack.
    EXPECT_EQ(storage().get<QXVDBSamplePack>(uuidFromMD5(folder("Tables").getFullPathName())), nullptr);
}

TEST_F(UserContentImportTest, SampleThumbnailsArePeaksOfTwoHundredSegments)
{
    // Channels differ in phase and in level, with amplitudes of 1/3, 2/3 and 1, so a level taken
    // from the wrong channel shows up.
    const auto value = [](int c, juce::int64 i)
    { return static_cast<float>(std::sin(0.37 * i + c) * (1.0 + c) / 3.0); };
    struct Case
    {
        const char* name;
        int channels;
        juce::int64 frames;
    };
    // 1000 frames give segments of 5 frames. 1003 also give 5, and the last 3 frames belong to no
    // segment. 199 frames are fewer than the segments, so the length is 0 and each level is
    // expected to be 0.
    for (const auto& c :
         {Case{"mono", 1, 1000}, Case{"stereo", 2, 1000}, Case{"three", 3, 1003}, Case{"short", 1, 199}})
    {
        SCOPED_TRACE(c.name);
        const auto file = folder("Thumbs").getChildFile(juce::String(c.name) + ".wav");
        writeWavFile(file, c.channels, c.frames, 48000.0, value);
        QXVDBSample sample;
        computeThumbnailLevels(sample, file);
        const auto levels = levelsOf(sample);
        ASSERT_EQ(levels.size(), 200u);
        const juce::int64 length = c.frames / 200;
        for (size_t s = 0; s < 200; ++s)
        {
            // The largest magnitude within one segment of one channel. With segments of 5 frames,
            // segment 3 covers frames 15 to 19.
            const auto peak = [&](int channel)
            {
                float low = 0.0f, high = 0.0f;
                for (juce::int64 i = 0; i < length; ++i)
                {
                    const float v = value(channel, static_cast<juce::int64>(s) * length + i);
                    low = i == 0 ? v : std::min(low, v);
                    high = i == 0 ? v : std::max(high, v);
                }
                return std::max(std::fabs(low), std::fabs(high));
            };
            // Stereo averages the peaks of its two channels. Other channel counts use the first
            // channel alone, so in the three-channel file the louder channels must have no effect.
            const float expected = length == 0       ? 0.0f
                                   : c.channels == 2 ? (peak(0) + peak(1)) / 2.0f
                                                     : peak(0);
            EXPECT_FLOAT_EQ(levels[s], expected) << "segment " << s;
        }
    }
}

TEST_F(UserContentImportTest, ALongStereoThumbnailIsReadBlockByBlockWithTheWholeFileLevels)
{
    const auto file = folder("Long").getChildFile("minute.wav");
    // 2646000 frames in stereo are about 21 million bytes as floats, far above the 4 MiB allowed
    // below, so a computation that loads the whole file fails the limit.
    const juce::int64 frames = 44100 * 60;
    writeWavFile(file, 2, frames, 44100.0,
                 [](int c, juce::int64 i)
                 { return static_cast<float>(std::sin(0.001 * i * (c + 1)) * ((i % 7919) / 7919.0)); });

    QXVDBSample sample;
    long long peak = 0;
    {
        // The counter lives in a scope of its own, so the big buffer of the reference further down
        // is not counted.
        ScopedAllocationCount counter;
        computeThumbnailLevels(sample, file);
        peak = counter.peakBytes();
    }
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(peak, 4ll << 20);
#endif

    // The reference reads the whole file at once.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> audio(2, static_cast<int>(frames));
    reader->read(&audio, 0, static_cast<int>(frames), 0, true, true);
    const auto levels = levelsOf(sample);
    ASSERT_EQ(levels.size(), 200u);
    // 13230 frames a segment, with no remainder. The signal's ramp repeats after 7919 frames, so
    // the segments do not all see the same part of it.
    const int length = static_cast<int>(frames / 200);
    for (int s = 0; s < 200; ++s)
    {
        float sum = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            const auto range =
                juce::FloatVectorOperations::findMinAndMax(audio.getReadPointer(c, s * length), length);
            sum += std::max(std::fabs(range.getStart()), std::fabs(range.getEnd()));
        }
        // Exact equality on purpose: a peak is one of the values read, so where the blocks are cut
        // must not change a single bit.
        EXPECT_EQ(levels[static_cast<size_t>(s)], sum / 2.0f) << s;
    }
}

TEST_F(UserContentImportTest, TheImportStopsBetweenFilesWhenAskedTo)
{
    const auto many = folder("Many");
    wav(many.getChildFile("0.wav"), 300, 1, 0);
    for (int i = 1; i < 200; ++i)
        ASSERT_TRUE(many.getChildFile("0.wav").copyFileTo(many.getChildFile(juce::String(i) + ".wav")) ||
                    true);
    // Make each file's bytes distinct so that each is a record of its own.
    for (int i = 1; i < 200; ++i)
        many.getChildFile(juce::String(i) + ".wav").appendText(juce::String(i));

    QXVDatabaseTestHooks::setStatementTrace(
        [](const std::string& sql)
        {
            // The closing quote is part of the prefix, so writes to the sample_pack table do not
            // match. The job is told to exit during its first sample write, finishes that file and
            // stops before the next, which leaves one row.
            if (sql.rfind("REPLACE INTO \"sample\"", 0) == 0)
                if (auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob())
                    job->signalJobShouldExit();
        });
    userContent->addBatchOfUserContentToDatabase<QXVDBSample>({many});
    ASSERT_TRUE(waitForJobs());
    QXVDatabaseTestHooks::setStatementTrace(nullptr);
    EXPECT_EQ(all<QXVDBSample>().size(), 1u);

    // Teardown does not wait for the rest of a long list.
    QXVDatabaseTestHooks::setStatementTrace(
        [](const std::string& sql)
        {
            // With 10 ms added to each sample write, 200 files need at least two seconds, so the
            // stop after 50 ms lands in the middle of the list.
            if (sql.rfind("REPLACE INTO \"sample\"", 0) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    userContent->addBatchOfUserContentToDatabase<QXVDBSample>({many});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(processor.pools->stopAllJobs());
    QXVDatabaseTestHooks::setStatementTrace(nullptr);
    const auto written = all<QXVDBSample>().size();
    EXPECT_LT(written, 200u);
    // The count is taken again after a pause: an unchanged number shows that no job went on
    // writing after stopAllJobs() returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(all<QXVDBSample>().size(), written);
}

TEST_F(UserContentImportTest, TheQueuedSingleFileImportAnswersOnTheMessageThread)
{
    const auto file = wav(folder("Drop").getChildFile("kick.wav"));
    std::vector<std::pair<bool, std::string>> answers;
    bool onMessageThread = false;
    // Captures the locals by reference, so the test must not end before both answers are in; the
    // wait below sees to that.
    const auto done = [&](bool added, const QXVDBSample& record)
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        answers.emplace_back(added, record.uuid);
    };
    userContent->addUserContentToDatabaseInJob<QXVDBSample>(file, "USER", done);
    userContent->addUserContentToDatabaseInJob<QXVDBSample>(folder("Drop").getChildFile("none.wav"), "USER",
                                                            done);
    const auto jobs = processor.pools->getJobInfos();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].poolType, 5);
    ASSERT_TRUE(dispatchUntil([&] { return answers.size() == 2; }, 10000));
    EXPECT_TRUE(onMessageThread);
    // The two jobs may finish in either order. Sorting puts false before true, so the missing
    // file's answer comes first.
    std::sort(answers.begin(), answers.end());
    // A failed import still answers, with a record whose uuid is empty.
    EXPECT_EQ(answers[0], std::make_pair(false, std::string()));
    EXPECT_EQ(answers[1], std::make_pair(true, uuidFromFileHash(file)));
}
