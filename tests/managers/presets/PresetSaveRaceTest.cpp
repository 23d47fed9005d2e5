#include "TessalyAudioProcessor.h"
#include "core/QXVSupportFolders.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tessaly::test;

#ifdef TESSALY_PRESET_CHILD
namespace
{
// One saving process (see tests/preset_child).
struct SavingChild
{
    SavingChild(const juce::File& control, const juce::String& tag, const juce::String& prefix, int rounds)
    {
        started = process.start(juce::StringArray{TESSALY_PRESET_CHILD, control.getFullPathName(), tag,
                                                  prefix, juce::String(rounds), "1"},
                                0);
    }
    ~SavingChild()
    {
        if (process.isRunning())
            process.kill();
        process.waitForProcessToFinish(5000);
    }
    juce::ChildProcess process;
    bool started = false;
};

bool waitForFile(const juce::File& file, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!file.existsAsFile())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int recordsAtPath(const juce::File& database, const juce::File& preset, std::string& uuid)
{
    SQLite::Database db(database.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT uuid FROM preset WHERE path = ?");
    query.bind(1, preset.getFullPathName().toStdString());
    int count = 0;
    while (query.executeStep())
    {
        uuid = query.getColumn(0).getString();
        ++count;
    }
    return count;
}
} // namespace

// Two hosts on one support folder whose saves of one new name start within a
// millisecond: one writes the file, the other finds the name taken however
// late and asks before overwriting (each child here confirms, so the second
// save replaces the first). Every round leaves one file and one record, the
// record naming the file's own uuid.
TEST(PresetSaveAcrossProcesses, OneNameSavedTwiceAtOnceLeavesOneFileAndOneRecord)
{
    constexpr int rounds = 50;
    ScopedTestFolders folders;
    {
        // The support folder and the database exist before the race.
        TessalyAudioProcessor first;
        ASSERT_TRUE(waitUntilNoJobs(*first.getThreadPoolManager(), 60000));
    }
    const auto control = folders.root().getChildFile("control");
    ASSERT_TRUE(control.createDirectory());
    SavingChild a(control, "a", "Clash Preset", rounds), b(control, "b", "Clash Preset", rounds);
    ASSERT_TRUE(a.started && b.started);

    const auto userFolder = getPresetsFolder().getChildFile("User");
    for (int round = 0; round < rounds; ++round)
    {
        // Both start at one moment, far enough ahead for both to have read the time.
        const auto start = std::chrono::system_clock::now() + std::chrono::milliseconds(150);
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
        const auto partial = control.getChildFile(".go-" + juce::String(round));
        ASSERT_TRUE(partial.replaceWithText(juce::String(static_cast<juce::int64>(ns))));
        ASSERT_TRUE(partial.moveFileTo(control.getChildFile("go-" + juce::String(round))));

        const auto resultA = control.getChildFile("a-" + juce::String(round));
        const auto resultB = control.getChildFile("b-" + juce::String(round));
        ASSERT_TRUE(waitForFile(resultA, 60000) && waitForFile(resultB, 60000)) << "round " << round;
        juce::StringArray outcomes{resultA.loadFileAsString(), resultB.loadFileAsString()};
        outcomes.sort(false);
        EXPECT_EQ(outcomes.joinIntoString(","), "asked,saved") << "round " << round;

        const auto name = "Clash Preset " + juce::String(round) + ".xml";
        int files = 0;
        for (const auto& entry :
             userFolder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            if (entry.getFileName().equalsIgnoreCase(name))
                ++files;
        EXPECT_EQ(files, 1) << "round " << round;

        const auto preset = userFolder.getChildFile(name);
        std::string recordUuid;
        EXPECT_EQ(recordsAtPath(folders.productFolder().getChildFile("brenvik.db"), preset, recordUuid), 1)
            << "round " << round;
        EXPECT_EQ(juce::String(recordUuid), readPresetFileUuid(preset)) << "round " << round;
    }
    EXPECT_TRUE(a.process.waitForProcessToFinish(60000) && a.process.getExitCode() == 0);
    EXPECT_TRUE(b.process.waitForProcessToFinish(60000) && b.process.getExitCode() == 0);
    // No temporary file of a save is left beside the presets.
    for (const auto& entry :
         userFolder.findChildFiles(juce::File::findFiles, false, ".*", juce::File::FollowSymlinks::no))
        ADD_FAILURE() << "left behind: " << entry.getFileName();
}
#endif
