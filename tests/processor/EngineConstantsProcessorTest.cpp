// The processor's use of the settings, session and per-project keys: what a
// first start writes, how the internal block size follows the prepare, that a
// change of the audio settings on the message thread is served without the
// audio thread allocating, and that the plug-in module loads and unloads
// cleanly again and again.

#include "TessalyAudioProcessor.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVGlobalProperties.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorRig.h"
#include "support/ScopedTestFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace tessaly::test;

//==============================================================================
TEST(FirstStart, WritesTheSettingsAndProjectDefaults)
{
    ScopedTestFolders folders;
    const auto settingsFile = folders.productFolder().getChildFile("global.settings");
    ASSERT_FALSE(settingsFile.exists());

    TessalyAudioProcessor processor;

    std::map<juce::String, juce::String> attributes;
    const auto xml = juce::parseXML(settingsFile);
    ASSERT_NE(xml, nullptr);
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes[xml->getAttributeName(i)] = xml->getAttributeValue(i);
    // The content database's one-time tagging repair runs at the first start;
    // the preview player adds its level, the synth's and the choruses' playback-reset faders
    // their two switches, each flanger its scale-link switch (on).
    std::map<juce::String, juce::String> expected{{"TOOLTIP_STATE", "1"},
                                                  {"FRAME_RATE_INDEX", "2"},
                                                  {"CRASH_LOG", "0"},
                                                  {"ENABLE_OPEN_GL", "0"},
                                                  {"PRESET_TAGGINGS_SANITIZED", "1"},
                                                  {"BROWSER_PREVIEW_PLAYER_LEVEL_DB", "-6.0"},
                                                  {"NODE_START_RESET", "0"},
                                                  {"NODE_STOP_RESET", "1"}};
    for (int slot = 0; slot < 9; ++slot)
        expected["SCALE_LINKING_ACTIVE_" + juce::String(65 + 13 * slot)] = "1";
    // The browser's daily shuffle: a value in [-1, 1) drawn now, with the time.
    const auto shuffle = attributes["explore_last_shuffle_value"].getDoubleValue();
    EXPECT_TRUE(shuffle >= -1.0 && shuffle < 1.0) << shuffle;
    const auto drawn = juce::Time::fromISO8601(attributes["explore_last_shuffle_refresh"]).toMilliseconds();
    EXPECT_LT(std::abs(drawn - juce::Time::currentTimeMillis()), juce::int64(60000));
    expected["explore_last_shuffle_value"] = attributes["explore_last_shuffle_value"];
    expected["explore_last_shuffle_refresh"] = attributes["explore_last_shuffle_refresh"];
    EXPECT_EQ(attributes, expected);
    EXPECT_EQ(xml->getNumChildElements(), 0);

    auto* settings = processor.getGlobalInfo();
    EXPECT_EQ(settings->getLogLevel(), 2);
    EXPECT_FALSE(settings->isPointingToStaging());
    EXPECT_DOUBLE_EQ(settings->getFrameRate(), 60.0);

    const auto& properties = processor.getGlobalProperties()->tree;
    EXPECT_TRUE(properties.hasType("Global_Properties"));
    ASSERT_TRUE(properties["OversamplingFactor"].isInt());
    EXPECT_EQ(static_cast<int>(properties["OversamplingFactor"]), 0);
    ASSERT_TRUE(properties["InternalBlockSize"].isInt());
    EXPECT_EQ(static_cast<int>(properties["InternalBlockSize"]), 5);

    const auto& session = processor.getSessionInfo()->tree;
    EXPECT_TRUE(static_cast<bool>(session.getProperty("CLOUD_SEARCH_MODE_ACTIVE", false)));
    EXPECT_TRUE(session.hasProperty("SESSION_ID"));
}

//==============================================================================
// The graph's block length: the table entry of "InternalBlockSize", scaled by
// the oversampled rate over 44.1 kHz, truncated and capped at the oversampled
// host block.

struct PrepareCase
{
    const char* name;
    int internalBlockSize;
    double sampleRate;
    int hostBlock;
    int oversampling;
    double graphRate;
    int graphBlock;
};

class InternalBlockSizeAtPrepare : public ::testing::TestWithParam<PrepareCase>
{
};

TEST_P(InternalBlockSizeAtPrepare, PreparesTheGraph)
{
    const auto& c = GetParam();
    ProcessorRig rig({c.sampleRate, c.hostBlock, 0, c.oversampling, c.internalBlockSize});
    const auto prepares = rig.node.getPrepareCalls();
    ASSERT_FALSE(prepares.empty());
    EXPECT_DOUBLE_EQ(prepares.back().sampleRate, c.graphRate);
    EXPECT_EQ(prepares.back().blockSize, c.graphBlock);

    // Every host block reaches the graph whole, at the oversampled length.
    rig.node.clearRecords();
    ASSERT_TRUE(rig.host.runBlock(c.hostBlock));
    int received = 0;
    for (const auto& call : rig.node.getProcessCalls())
    {
        EXPECT_LE(call.numSamples, c.graphBlock);
        received += call.numSamples;
    }
    EXPECT_EQ(received, c.hostBlock * rig.factor());
}

INSTANTIATE_TEST_SUITE_P(
    Table, InternalBlockSizeAtPrepare,
    ::testing::Values(PrepareCase{"index3_96k_1024", 3, 96000.0, 1024, 0, 96000.0, 139},
                      PrepareCase{"index5_44k1_512", 5, 44100.0, 512, 0, 44100.0, 256},
                      PrepareCase{"index5_48k_512", 5, 48000.0, 512, 0, 48000.0, 278},
                      PrepareCase{"index5_48k_128_capped", 5, 48000.0, 128, 0, 48000.0, 128},
                      PrepareCase{"unknown_index9_44k1_512", 9, 44100.0, 512, 0, 44100.0, 256},
                      PrepareCase{"fourfold_48k_512", 5, 48000.0, 512, 2, 192000.0, 1114}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

//==============================================================================
// A change of the audio settings on the message thread: served there, with
// the new latency reported, while no block of the audio path allocates.

struct SettingsChangeCase
{
    const char* name;
    const char* key;
    int value;
    std::vector<int> blockLengths; // host blocks, in turn
};

class AudioSettingsChange : public ::testing::TestWithParam<SettingsChangeCase>
{
};

TEST_P(AudioSettingsChange, TakesEffectWithoutAllocatingInTheAudioPath)
{
    const auto& c = GetParam();
    const int largest = *std::max_element(c.blockLengths.begin(), c.blockLengths.end());
    ProcessorRig rig({48000.0, largest, largest, 0, 5, 64});

    std::size_t allocations = 0;
    const auto runBlocks = [&](int count)
    {
        for (int b = 0; b < count; ++b)
        {
            const int length = c.blockLengths[static_cast<size_t>(b) % c.blockLengths.size()];
            const ScopedAllocationCount counter;
            EXPECT_TRUE(rig.host.runBlock(length));
            allocations += counter.count();
        }
    };

    runBlocks(20);
    const int latencyBefore = rig.processor.getLatencySamples();
    rig.node.clearRecords();

    setAudioSetting(rig.processor, c.key, c.value);

    const auto prepares = rig.node.getPrepareCalls();
    ASSERT_EQ(prepares.size(), 1u) << "prepared again once, at the change";
    EXPECT_EQ(prepares[0].thread, std::this_thread::get_id());
    EXPECT_EQ(rig.processor.getLatencySamples(), rig.processor.getReportedLatency());
    if (juce::String(c.key) == "OversamplingFactor")
    {
        EXPECT_DOUBLE_EQ(prepares[0].sampleRate, 48000.0 * (1 << c.value));
        EXPECT_NE(rig.processor.getLatencySamples(), latencyBefore);
    }
    else
    {
        EXPECT_EQ(prepares[0].blockSize,
                  QXVGlobalProperties::internalBlockSizeForIndex(c.value) * 48000 / 44100);
    }

    runBlocks(40);
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(rig.node.numProcessCalls.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AudioSettingsChange,
    ::testing::Values(
        SettingsChangeCase{"oversampling_fixed_blocks", "OversamplingFactor", 1, {512}},
        SettingsChangeCase{"oversampling_varying_blocks", "OversamplingFactor", 2, {512, 100, 333, 1}},
        SettingsChangeCase{"block_size_fixed_blocks", "InternalBlockSize", 2, {512}},
        SettingsChangeCase{"block_size_varying_blocks", "InternalBlockSize", 0, {256, 512, 17, 480}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

//==============================================================================
// The built VST3 module, opened and closed the way a host does, ten times in
// one process. Runs in a child process of its own (the death-test machinery
// starts this test binary again) so that a crash or a leak report of the
// module's statics shows as a failure here.

namespace
{
// TESSALY_VST3_BUNDLE, or the bundle of this build next to the tests.
juce::File findBundle()
{
    if (const char* named = std::getenv("TESSALY_VST3_BUNDLE"); named != nullptr && *named != 0)
        return juce::File(juce::String::fromUTF8(named));
    const auto build = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                           .getParentDirectory()
                           .getParentDirectory();
    for (const char* type : {"Release", "Debug", "RelWithDebInfo", "MinSizeRel"})
    {
        const auto bundle = build.getChildFile("apps/flagship/tessaly/Tessaly_artefacts")
                                .getChildFile(type)
                                .getChildFile("VST3/Tessaly.vst3");
        if (bundle.getChildFile("Contents/x86_64-linux/Tessaly.so").existsAsFile())
            return bundle;
    }
    return {};
}

// One cycle; returns a description of the first failure, empty on success.
std::string openUseAndClose(const std::string& library)
{
    using namespace Steinberg;
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return std::string("dlopen: ") + ::dlerror();

    using EntryFn = bool (*)(void*);
    using ExitFn = bool (*)();
    using FactoryFn = IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryFn>(::dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitFn>(::dlsym(handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFn>(::dlsym(handle, "GetPluginFactory"));
    std::string failure;
    if (entry == nullptr || exit == nullptr || getFactory == nullptr)
        failure = "missing entry points";
    else if (!entry(handle))
        failure = "ModuleEntry returned false";
    else
    {
        if (auto* factory = getFactory())
        {
            bool created = false;
            for (int32 i = 0; i < factory->countClasses() && failure.empty(); ++i)
            {
                PClassInfo info{};
                if (factory->getClassInfo(i, &info) != kResultOk ||
                    std::string(info.category) != kVstAudioEffectClass)
                    continue;
                void* object = nullptr;
                if (factory->createInstance(info.cid, Vst::IComponent::iid, &object) != kResultOk ||
                    object == nullptr)
                {
                    failure = "the component could not be created";
                    break;
                }
                auto* component = static_cast<Vst::IComponent*>(object);
                if (component->initialize(nullptr) != kResultOk)
                    failure = "initialize failed";
                component->terminate();
                component->release();
                created = true;
            }
            factory->release();
            if (failure.empty() && !created)
                failure = "no audio component class";
        }
        else
        {
            failure = "GetPluginFactory returned null";
        }
        if (!exit())
            failure = failure.empty() ? "ModuleExit returned false" : failure;
    }
    if (::dlclose(handle) != 0)
        failure = failure.empty() ? std::string("dlclose: ") + ::dlerror() : failure;
    return failure;
}

void runModuleCycles(const std::string& library, int cycles)
{
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        const auto failure = openUseAndClose(library);
        if (!failure.empty())
        {
            std::fprintf(stderr, "cycle %d: %s\n", cycle, failure.c_str());
            std::_Exit(1);
        }
    }
    std::fprintf(stderr, "%d cycles done\n", cycles);
    std::_Exit(0);
}
} // namespace

TEST(PluginModule, TenLoadUseAndUnloadCyclesInOneProcess)
{
    const auto bundle = findBundle();
    if (bundle == juce::File())
        GTEST_SKIP() << "no built VST3 bundle (set TESSALY_VST3_BUNDLE)";
    const auto library =
        bundle.getChildFile("Contents/x86_64-linux/Tessaly.so").getFullPathName().toStdString();

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The module's leak detector reports on its own standard error stream.
    EXPECT_EXIT(runModuleCycles(library, 10), ::testing::ExitedWithCode(0),
                ::testing::AllOf(::testing::HasSubstr("10 cycles done"),
                                 ::testing::Not(::testing::HasSubstr("Leaked objects")),
                                 ::testing::Not(::testing::HasSubstr("JUCE Assertion"))));
}
