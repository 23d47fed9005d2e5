/*
 * Checks the banner a logger writes when it starts and when it ends, the threshold that can
 * silence it, and the entries in between. A typical test creates a processor or a settings
 * interface, lets its logger write into the scoped test folders, then reads the log back and picks
 * out one instance by tag. The tag has to be taken while the logger exists, as several checks run
 * after it is gone. Begin banner lines are checked by position, so their order matters to more
 * than one test.
 */
#include "core/LogTestSupport.h"
#include "managers/session/QXVLogger.h"
#include "managers/session/QXVMachineInfo.h"
#include "support/BareProcessor.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <ostream>

#include <dlfcn.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

using tessaly::test::equalsRule;
using tessaly::test::readLogLines;
using tessaly::test::ScopedTestFolders;
using tessaly::test::SettingsProcessorInterface;
using tessaly::test::textsOfTag;

namespace
{
const char* const beginLine = "====================      BEGIN LOG      ====================";
const char* const endLine = "====================       END LOG       ====================";

// The processor vendor as /proc/cpuinfo names it, "Unknown" without one.
juce::String cpuVendorFromProcCpuinfo()
{
    const auto text = juce::File("/proc/cpuinfo").loadFileAsString().toStdString();
    std::smatch m;
    // The search stops at the first match, so with many cores the first processor entry decides. A
    // file that cannot be read gives an empty text and thus the fallback.
    if (std::regex_search(text, m, std::regex(R"(vendor_id\s*:\s*(\S+))")))
        return m[1].str();
    return "Unknown";
}

juce::String resolvedLink(const char* path)
{
    char buffer[4096] = {};
    // readlink writes no terminating zero, so the length comes from n. A failed call gives -1 and
    // ends up as an empty string; a path beyond 4095 bytes would be cut.
    const auto n = ::readlink(path, buffer, sizeof(buffer) - 1);
    return n > 0 ? juce::String::fromUTF8(buffer, static_cast<int>(n)) : juce::String();
}

// Asks the dynamic linker which loaded file holds formatLogLine. That is the module the logging
// code was linked into, which need not be the program behind /proc/self/exe.
juce::String moduleOfThisCode()
{
    Dl_info info{};
    ::dladdr(reinterpret_cast<void*>(&formatLogLine), &info);
    return juce::File(juce::String::fromUTF8(info.dli_fname)).getFullPathName();
}

// Keeps the first 15 texts of the tag, the length of the begin banner, and so cuts off an end
// banner under the same tag. Fewer lines come back as they are, so callers assert the size before
// they index.
std::vector<juce::String> beginBannerOf(const juce::String& tag)
{
    auto texts = textsOfTag(readLogLines(), tag);
    if (texts.size() > 15)
        texts.resize(15);
    return texts;
}

class LoggerBanner : public ::testing::Test
{
protected:
    // Built before the test body and destroyed after it, so loggers that are locals of a test
    // write their end banner while the folders are still in place.
    ScopedTestFolders folders;
};
} // namespace

TEST_F(LoggerBanner, InProcessBannerDescribesInstanceMachineAndHost)
{
    juce::String tag;
    {
        tessaly::test::BareProcessor processor;
        tag = processor.getLogger()->getTag();
    }

    const auto banner = beginBannerOf(tag);
    ASSERT_EQ(banner.size(), 15u) << ScopedTestFolders::readLog();

    struct sysinfo info
    {
    };
    ASSERT_EQ(::sysinfo(&info), 0);
    const auto totalBytes = static_cast<juce::uint64>(info.totalram) * info.mem_unit;

    // The index is the banner line number less one; LoggerLogLevel relies on the log level
    // standing at index 13. The memory value uses two integer divisions: 16281 whole MiB give
    // 16282 / 1024 = 15.
    const juce::String expected[] = {
        equalsRule(),
        beginLine,
        equalsRule(),
        "Tessaly 2.2.1r10 Undefined",
        "Instance ID: " + tag,
        "Machine ID: " + getMachineIdentifier(),
        "Linux",
        cpuVendorFromProcCpuinfo() + " " + juce::SystemStats::getCpuModel().trimEnd() + " (" +
            juce::String(juce::SystemStats::getNumCpus()) + " cores)",
        "Memory: " + juce::String((totalBytes / 1048576 + 1) / 1024) + " GB",
        "Linux (Desktop)",
        "JUCE v7.0.5",
        "Host App: " + resolvedLink("/proc/self/exe"),
        "Executable: " + moduleOfThisCode(),
        "Log Level: INFO | Crash Reports: false",
        equalsRule(),
    };
    for (size_t i = 0; i < banner.size(); ++i)
        EXPECT_EQ(banner[i], expected[i]) << "banner line " << i + 1;

    EXPECT_TRUE(std::regex_match(tag.toStdString(), std::regex("[0-9a-f]{8}"))) << tag;
}

TEST_F(LoggerBanner, EveryBannerLineHasTheInstanceHeaderAndNoBareLineFollows)
{
    SettingsProcessorInterface processor;
    const auto tag = processor.makeLogger().getTag();

    // The settings store may have noted the support folder's creation first.
    auto lines = readLogLines();
    if (!lines.empty() && lines.front().text.startsWith("Creating: "))
        lines.erase(lines.begin());
    // The logger is still alive, so no end banner has been written yet and the begin banner is all
    // that the log holds.
    ASSERT_EQ(lines.size(), 15u) << ScopedTestFolders::readLog();
    for (const auto& line : lines)
    {
        EXPECT_EQ(line.tag, tag) << line.raw;
        EXPECT_EQ(line.level, "INFO") << line.raw;
    }
    // No processor: no wrapper type either.
    EXPECT_EQ(lines[3].text, "Tessaly 2.2.1r10 Undefined");
    EXPECT_EQ(lines.back().text, equalsRule());
}

TEST(LoggerPluginFormat, NamesEveryWrapperTypeAndNothingElse)
{
    using AP = juce::AudioProcessor;
    // The last three types lie outside the enum, 9 just past LV2, and must give an empty name.
    const struct
    {
        int type;
        const char* name;
    } cases[] = {
        {AP::wrapperType_Undefined, "Undefined"},
        {AP::wrapperType_VST, "VST"},
        {AP::wrapperType_VST3, "VST3"},
        {AP::wrapperType_AudioUnit, "AU"},
        {AP::wrapperType_AudioUnitv3, "AUv3"},
        {AP::wrapperType_AAX, "AAX"},
        {AP::wrapperType_Standalone, "Standalone"},
        {AP::wrapperType_Unity, "Unity"},
        {AP::wrapperType_LV2, "LV2"},
        {9, ""},
        {-1, ""},
        {1000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QXVLogger::pluginFormatName(c.type), c.name) << c.type;
}

TEST(LoggerPluginFormat, BannerOfAProcessorNamesItsWrapperType)
{
    ScopedTestFolders folders;
    juce::String tag;
    {
        // Must come before the processor, which takes its wrapper type during construction.
        const tessaly::test::ScopedWrapperType standalone(juce::AudioProcessor::wrapperType_Standalone);
        tessaly::test::BareProcessor processor;
        tag = processor.getLogger()->getTag();
    }
    const auto banner = beginBannerOf(tag);
    ASSERT_GE(banner.size(), 4u);
    EXPECT_EQ(banner[3], "Tessaly 2.2.1r10 Standalone");
}

TEST_F(LoggerBanner, InstanceIdsDifferAndEachLineCarriesItsInstancesTag)
{
    std::vector<std::unique_ptr<SettingsProcessorInterface>> instances;
    std::set<juce::String> tags;
    for (int i = 0; i < 20; ++i)
    {
        instances.push_back(std::make_unique<SettingsProcessorInterface>());
        tags.insert(instances.back()->makeLogger().getTag());
    }
    // The set drops duplicates, so two equal tags would leave 19 against 20. The instances are all
    // still alive here.
    EXPECT_EQ(tags.size(), instances.size());

    instances[3]->log() << QXVLogLevel::INFO << "from three";
    instances[7]->log() << QXVLogLevel::INFO << "from seven";
    for (const auto& line : readLogLines())
    {
        if (line.text == "from three")
        {
            EXPECT_EQ(line.tag, instances[3]->logger->getTag());
        }
        if (line.text == "from seven")
        {
            EXPECT_EQ(line.tag, instances[7]->logger->getTag());
        }
        // Ties the id printed in the banner to the tag in the same line's header; they would
        // differ if one instance wrote under another's tag.
        if (line.text.startsWith("Instance ID: "))
        {
            EXPECT_EQ(line.text, "Instance ID: " + line.tag);
        }
    }
}

TEST_F(LoggerBanner, RawMachineIdentityNeverReachesTheLog)
{
    SettingsProcessorInterface processor;
    processor.makeLogger();
    // Ends the logger so that the end banner is part of the text searched below.
    processor.logger.reset();

    const auto log = ScopedTestFolders::readLog();
    const auto machineId = juce::File("/etc/machine-id").loadFileAsString().trim();
    // An empty id is skipped because contains() finds an empty text in any string.
    if (machineId.isNotEmpty())
    {
        EXPECT_FALSE(log.contains(machineId));
    }
    const auto deviceId = getDeviceIdText();
    // A short id could turn up in the log by chance, inside a tag or a path.
    if (deviceId.length() >= 8)
    {
        EXPECT_FALSE(log.contains(deviceId));
    }

    const auto lines = tessaly::test::linesContaining(log, "Machine ID: ");
    // One banner gives one such line. The pattern ends in $, so nothing may follow the twelve
    // digits, not even the rest of a longer hash.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_search(lines[0].toStdString(), std::regex(R"(\] Machine ID: [0-9a-f]{12}$)")))
        << lines[0];
}

TEST(LoggerMemory, WholeGigabytesAfterAddingOneMebibyte)
{
    // The rule is whole MiB plus one, divided by 1024 and rounded down. 15.9 GiB has 16281 whole
    // MiB, so 16282 / 1024 gives 15. 1 GiB less 1 MiB gives 1023 + 1 = 1024 and thus 1, while a
    // byte less gives 1022 + 1 and thus 0.
    const struct
    {
        juce::uint64 bytes;
        int gigabytes;
    } cases[] = {
        {17179869184ull, 16},             // 16 GiB
        {17072495001ull, 15},             // 15.9 GiB
        {0, 0},                           //
        {1073741824ull - 1048576ull, 1},  // 1 GiB less 1 MiB: the added MiB makes it whole
        {1073741824ull - 1048577ull, 0},  // a byte less
        {68719476736ull + 999999ull, 64}, // 64 GiB and some
    };
    for (const auto& c : cases)
        EXPECT_EQ(QXVLogger::memoryGigabytes(c.bytes), c.gigabytes) << c.bytes;
}

//==============================================================================

namespace
{
// One stored setting and what it must lead to. Banner lines are INFO entries, level 2, so a
// threshold of 3 or 4 leaves none of them and levelLine is null.
struct LevelCase
{
    const char* name;
    std::optional<juce::var> setting;
    int threshold;
    const char* levelLine; // nullptr: no banner
};

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoggerLogLevel : public ::testing::TestWithParam<LevelCase>
{
protected:
    ScopedTestFolders folders;
};
} // namespace

TEST_P(LoggerLogLevel, SettingGivesTheClampedThresholdAndTheBannerFollowsIt)
{
    const auto& c = GetParam();
    if (c.setting.has_value())
    {
        EXPECT_EQ(QXVLogger::levelFromSetting(*c.setting), c.threshold);
    }

    SettingsProcessorInterface processor;
    // The setting has to be stored before makeLogger(), because the banner is written as the
    // logger is created and already obeys the level.
    processor.setSetting("LOG_LEVEL", c.setting);
    auto& logger = processor.makeLogger();

    EXPECT_EQ(static_cast<int>(logger.getThreshold()), c.threshold);
    const auto texts = textsOfTag(readLogLines(), logger.getTag());
    if (c.levelLine == nullptr)
    {
        EXPECT_TRUE(texts.empty()) << ScopedTestFolders::readLog();
    }
    else
    {
        ASSERT_EQ(texts.size(), 15u);
        EXPECT_EQ(texts[13], c.levelLine);
    }
}

// Numbers are clamped to 0..4; text without a number and NaN fall back to 2. The low 32 bits of 1
// << 40 are all zero, so narrowing before the clamp would give 0 where 4 is expected. The lambda
// turns the case name into part of the test name, so names must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Settings, LoggerLogLevel,
    ::testing::Values(
        LevelCase{"Nine", juce::var(9), 4, nullptr},
        LevelCase{"MinusThree", juce::var(-3), 0, "Log Level: TRACE | Crash Reports: false"},
        LevelCase{"Absent", std::nullopt, 2, "Log Level: INFO | Crash Reports: false"},
        LevelCase{"Letters", juce::var("abc"), 2, "Log Level: INFO | Crash Reports: false"},
        LevelCase{"EmptyText", juce::var(""), 2, "Log Level: INFO | Crash Reports: false"},
        LevelCase{"OneAsText", juce::var("1"), 1, "Log Level: DEBUG | Crash Reports: false"},
        LevelCase{"ThreeAsText", juce::var("3"), 3, nullptr},
        LevelCase{"NineAsText", juce::var("9"), 4, nullptr},
        LevelCase{"MinusThreeAsText", juce::var("-3"), 0, "Log Level: TRACE | Crash Reports: false"},
        LevelCase{"Double", juce::var(1.0), 1, "Log Level: DEBUG | Crash Reports: false"},
        LevelCase{"Huge", juce::var(static_cast<juce::int64>(1) << 40), 4, nullptr},
        LevelCase{"HugeNegative", juce::var(-(static_cast<juce::int64>(1) << 40)), 0,
                  "Log Level: TRACE | Crash Reports: false"},
        LevelCase{"HugeText", juce::var("99999999999999999999999"), 4, nullptr},
        LevelCase{"NotANumber", juce::var(std::nan("")), 2, "Log Level: INFO | Crash Reports: false"},
        LevelCase{"TextWithBlanks", juce::var(" 3 "), 3, nullptr},
        LevelCase{"SignsOnly", juce::var("-"), 2, "Log Level: INFO | Crash Reports: false"}),
    [](const ::testing::TestParamInfo<LevelCase>& param) { return std::string(param.param.name); });

TEST_F(LoggerBanner, LevelChangesAreClampedStoredAndFollowedByTheStreams)
{
    SettingsProcessorInterface processor;
    auto& logger = processor.makeLogger();
    // 9 is above the range and becomes 4, -2 is below it and becomes 0. The logger and the
    // settings must both hold the clamped value.
    const struct
    {
        int requested;
        int stored;
    } cases[] = {{3, 3}, {9, 4}, {-2, 0}, {2, 2}};
    for (const auto& c : cases)
    {
        logger.setThreshold(c.requested);
        EXPECT_EQ(static_cast<int>(logger.getThreshold()), c.stored) << c.requested;
        EXPECT_EQ(processor.settings->getProperty("LOG_LEVEL", {}), juce::var(c.stored)) << c.requested;
    }

    logger.setThreshold(3);
    // A level put into the stream starts a new entry, so with threshold 3 the INFO part is dropped
    // and the WARN part of the same statement is written.
    processor.log() << QXVLogLevel::INFO << "quiet" << QXVLogLevel::WARN << "loud";
    const auto texts = textsOfTag(readLogLines(), logger.getTag());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), juce::String("quiet")), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), juce::String("loud")), 1);
}

//==============================================================================

TEST_F(LoggerBanner, EndBannerIsTheLastLineOfEachInstance)
{
    juce::String firstTag, secondTag;
    {
        auto first = std::make_unique<tessaly::test::BareProcessor>();
        tessaly::test::BareProcessor second;
        firstTag = first->getLogger()->getTag();
        secondTag = second.getLogger()->getTag();
        first.reset();
        second.log() << QXVLogLevel::INFO << "second goes on";
    }

    const auto lines = readLogLines();
    for (const auto& tag : {firstTag, secondTag})
    {
        SCOPED_TRACE(tag.toStdString());
        const auto texts = textsOfTag(lines, tag);
        // 15 begin lines plus 3 end lines. The check also keeps end() - 3 below inside the vector.
        ASSERT_GE(texts.size(), 18u);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), juce::String(beginLine)), 1);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), juce::String(endLine)), 1);
        const std::vector<juce::String> lastThree(texts.end() - 3, texts.end());
        EXPECT_EQ(lastThree, (std::vector<juce::String>{equalsRule(), endLine, equalsRule()}));
    }
    // The first instance ended while the second still ran.
    int firstEnd = -1, secondGoesOn = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
    {
        if (lines[static_cast<size_t>(i)].tag == firstTag && lines[static_cast<size_t>(i)].text == endLine)
            firstEnd = i;
        if (lines[static_cast<size_t>(i)].text == "second goes on")
            secondGoesOn = i;
    }
    // A missing end line would leave firstEnd at -1 and pass here, but the count of one above has
    // already caught that.
    EXPECT_LT(firstEnd, secondGoesOn);
}

TEST_F(LoggerBanner, EndBannerObeysTheThreshold)
{
    SettingsProcessorInterface processor;
    processor.setSetting("LOG_LEVEL", juce::var(4));
    // Taken before the reset, which destroys the logger and is the moment an end banner would be
    // written.
    const auto tag = processor.makeLogger().getTag();
    processor.logger.reset();
    EXPECT_TRUE(textsOfTag(readLogLines(), tag).empty());
}

TEST_F(LoggerBanner, DetachedStreamKeepsTheTagAndDropsWhatIsBelowWarn)
{
    // No logger is involved, so no banner appears and the log holds just two lines. The temporary
    // stream ends with the statement, before the log is read.
    QXVLogStream::detached("0badf00d", QXVLogLevel::WARN)
        << QXVLogLevel::INFO << "dropped" << QXVLogLevel::WARN << "kept" << QXVLogLevel::ERROR << "also kept";
    const auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].tag, "0badf00d");
    EXPECT_EQ(lines[0].text, "kept");
    EXPECT_EQ(lines[1].level, "ERROR");
}
