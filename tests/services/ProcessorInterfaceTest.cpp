/*
 * Checks version comparison, host naming, the version settings and the background jobs a processor
 * starts. The first two call free functions with fixed inputs and need no processor. The settings
 * tests share a fixture that sets a value through the processor interface, then reads it back both
 * from memory and from the settings file. The job tests count job records before the message loop
 * has run, because running it lets finished jobs be released.
 */
#include "TessalyAudioProcessor.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/EventRecorder.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

using tessaly::test::dispatchUntil;
using tessaly::test::ScopedTestFolders;

TEST(VersionOrder, ComparesWellFormedThreePartVersions)
{
    const struct
    {
        const char* a;
        const char* b;
        // When set, a difference in the first part decides: 2.9.9 is older than 3.0.0, but 3.1.0
        // is not older than 3.9.9.
        bool majorOnly;
        // Malformed input on either side expects false, so "2.2" against "3.0.0" does not count as
        // older although 2 is below 3.
        bool older;
    } cases[] = {
        {"2.1.9", "2.2.0", false, true},       {"2.2.0", "2.2.0", false, false},
        {"2.2.1", "2.2.0", false, false},      {"2.2.0", "2.2.10", false, true},   // numeric, not text order
        {"10.0.0", "9.9.9", false, false},     {"2.2", "3.0.0", false, false},     // two parts
        {"3.0.0", "2.2", false, false},        {"2.2.0.1", "3.0.0", false, false}, // four parts
        {"2.2.1b", "3.0.0", false, false},                                         // a letter
        {"2.2.0", "3.0.0-beta", false, false}, {" 2.2.0", "3.0.0", false, false},  // a blank
        {"", "3.0.0", false, false},           {"2..1", "2.0.2", false, true}, // an empty part counts as 0
        {"..", "0.0.1", false, true},          {"..", "0.0.0", false, false},
        {"02.010.0", "2.9.0", false, false}, // leading zeros are ignored
        {"2.09.0", "2.10.0", false, true},     {"2.9.9", "3.0.0", true, true},
        {"3.1.0", "3.9.9", true, false},       {"3.9.9", "3.1.0", true, false},
        {"2.9", "3.0.0", true, false}, // still needs three parts
    };

    for (const auto& c : cases)
        EXPECT_EQ(isVersionOlder(c.a, c.b, c.majorOnly), c.older)
            << '"' << c.a << "\" vs \"" << c.b << "\" majorOnly=" << c.majorOnly;
}

TEST(HostDescription, UnknownHostIsNamedAfterItsProgramFile)
{
    // The constructor detects the program running the tests, so the type is overwritten to make
    // the result the same everywhere.
    juce::PluginHostType unknown;
    unknown.type = juce::PluginHostType::UnknownHost;

    // The folder and extension are dropped and the rest is trimmed: "My Host .exe" leaves "My Host
    // " and then "My Host".
    const struct
    {
        const char* executable;
        const char* expected;
    } cases[] = {
        {"/opt/hosts/MyHost.exe", "Unknown - MyHost"},
        {"/opt/hosts/MyHost", "Unknown - MyHost"},
        {"/opt/hosts/My Host .exe", "Unknown - My Host"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeHost(unknown, juce::File(c.executable)), c.expected) << c.executable;
}

TEST(HostDescription, KnownHostUsesTheFrameworksName)
{
    juce::PluginHostType known;
    known.type = juce::PluginHostType::Ardour;
    // The program path is passed here too, but the expected text comes from the host type alone.
    EXPECT_EQ(describeHost(known, juce::File("/usr/bin/ardour8")), juce::String(known.getHostDescription()));
    EXPECT_FALSE(describeHost(known, juce::File("/usr/bin/ardour8")).startsWith("Unknown"));
}

//==============================================================================
class ProcessorInterfaceSettings : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the folders outlive the
    // processor.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    // Calls through this reference use the interface's view of the same processor object.
    QXVProcessorInterface& p = processor;

    // Parses the file afresh on each call, so it shows what is on disk and not what is held in
    // memory. The two fallback texts tell a missing key from a file that is missing or does not
    // parse.
    juce::String storedInFile(const char* key) const
    {
        const auto xml = juce::parseXML(folders.productFolder().getChildFile("global.settings"));
        return xml != nullptr ? xml->getStringAttribute(key, "<absent>") : "<no file>";
    }
};

TEST_F(ProcessorInterfaceSettings, FreshStoreReportsVersionZeroForAllThreeVersions)
{
    EXPECT_EQ(QXVProcessorInterface::getLastIgnoredVersion(&p), "0.0.0");
    EXPECT_EQ(QXVProcessorInterface::getLastKnownVersion(&p), "0.0.0");
    EXPECT_EQ(QXVProcessorInterface::getLastForcedVersion(&p), "0.0.0");
}

TEST_F(ProcessorInterfaceSettings, SetGlobalSettingStoresTextAndWritesTheFile)
{
    p.setGlobalSetting("EDITOR_SCALE_FACTOR", "1.25");

    // The value must be kept as text: a stored number 1.25 could give the same string but would
    // fail the isString check.
    const auto value = processor.getGlobalInfo()->getProperty("EDITOR_SCALE_FACTOR", {});
    EXPECT_TRUE(value.isString());
    EXPECT_EQ(value.toString(), "1.25");
    // No message loop runs between the set and this read, so the file must be written by then.
    EXPECT_EQ(storedInFile("EDITOR_SCALE_FACTOR"), "1.25");
}

TEST_F(ProcessorInterfaceSettings, IgnoringAndResettingTheLastKnownVersion)
{
    // The known and forced versions differ, so the check after ignoring shows which one was
    // copied.
    p.setGlobalSetting("LAST_KNOWN_VERSION", "2.3.0");
    p.setGlobalSetting("LAST_FORCED_VERSION", "2.2.5");
    QXVProcessorInterface::ignoreLastKnownVersion(&p);

    EXPECT_EQ(QXVProcessorInterface::getLastIgnoredVersion(&p), "2.3.0");
    EXPECT_EQ(QXVProcessorInterface::getLastForcedVersion(&p), "2.2.5");
    EXPECT_EQ(storedInFile("LAST_IGNORED_VERSION"), "2.3.0");

    p.resetLastIgnoredVersion();
    EXPECT_EQ(QXVProcessorInterface::getLastIgnoredVersion(&p), "0.0.0");
    EXPECT_EQ(QXVProcessorInterface::getLastKnownVersion(&p), "2.3.0");
    // The reset stores "0.0.0" in the file; a removed key would read back as "<absent>".
    EXPECT_EQ(storedInFile("LAST_IGNORED_VERSION"), "0.0.0");
}

TEST(ProcessorInterfaceVersions, NoProcessorReadsAsVersionZero)
{
    EXPECT_EQ(QXVProcessorInterface::getLastIgnoredVersion(nullptr), "0.0.0");
    // Has no result to compare; the test passes here if the call returns without crashing on null.
    QXVProcessorInterface::ignoreLastKnownVersion(nullptr);
}

//==============================================================================
TEST(ProcessorBackgroundJobs, ConstructionStartsTheFourJobsOnTheirPools)
{
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto* pools = processor.getThreadPoolManager();

    // Nothing has run the message loop yet, so the job records are all still kept.
    const auto jobs = pools->getJobInfos();
    // Ends the test on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].name, "Rescan Preset Folders");
    EXPECT_EQ(jobs[0].poolType, 2);
    EXPECT_EQ(jobs[1].name, "Index Factory Library");
    EXPECT_EQ(jobs[1].poolType, 2);
    EXPECT_EQ(jobs[2].name, "Sync Cloud Favorites");
    EXPECT_EQ(jobs[2].poolType, 2);
    EXPECT_EQ(jobs[3].name, "Update Job");
    EXPECT_EQ(jobs[3].poolType, 0);
    EXPECT_TRUE(pools->hasPool(0));
    EXPECT_TRUE(pools->hasPool(2));
    // None of the four jobs uses pool type 1, and that pool is expected not to exist.
    EXPECT_FALSE(pools->hasPool(1));

    // They run and are released, and the idle pools go.
    EXPECT_TRUE(dispatchUntil(
        [&] { return pools->getNumJobs() == 0 && !pools->hasPool(0) && !pools->hasPool(2); }, 2000));
}

TEST(ProcessorBackgroundJobs, HealthyDatabaseReportsNoCorruption)
{
    ScopedTestFolders folders;
    // Created before the processor, so that events sent during its construction are counted as
    // well.
    tessaly::test::EventRecorder events;
    TessalyAudioProcessor processor;
    EXPECT_EQ(events.count("v3_corrupt_database"), 0);

    processor.startBackgroundJobs();
    EXPECT_EQ(events.count("v3_corrupt_database"), 0);
    // Construction started four jobs and the explicit call four more. The message loop has not run
    // in between, so finished ones still count and the total is 8.
    EXPECT_EQ(processor.getThreadPoolManager()->getNumJobs(), 8);
}
