/*
 * Runs the CPU meter against a real processor whose load and tempo are set by the test. Switching
 * profiling stores a setting and posts a message; once the message loop has run, the meter reacts
 * by starting or stopping its frame callbacks and switching the processor's profiling. From then
 * on frame() makes the meter take in the load, a snapshot makes it paint, and press() opens the
 * menu that MenuHook catches. The meter uses the processor owned by the instance, so it has to be
 * destroyed first.
 */
#include "ui/MenuHook.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVMessageManager.h"
#include "support/MessageLoop.h"
#include "ui/toolkit/QXVCPUMeter.h"

#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// The processor with the load and the tempo the test sets, and its profiling switch recorded.
class LoadProcessor : public TessalyAudioProcessor
{
public:
    float load = 0.0f;
    float bpm = 0.0f;
    // Keeps the switches in call order, so back() is the latest state requested.
    std::vector<bool> profilingSwitches;
    float getCpuLoad() override { return load; }
    float getHostBpm() override { return bpm; }
    void setProfilingEnabled(bool enabled) override
    {
        profilingSwitches.push_back(enabled);
        // The call is passed on after being recorded, so the real processor still changes state.
        TessalyAudioProcessor::setProfilingEnabled(enabled);
    }
};

class CpuMeterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeSettingsFile("DEV_FEATURES_MODE=\"1\"");
        auto p = std::make_unique<LoadProcessor>();
        // The plain pointer is taken before the move, since p is empty afterwards. It stays valid
        // until the instance is reset.
        processor = p.get();
        instance = std::make_unique<Instance>(std::move(p));
        // In JUCE prepareToPlay does not itself store the rate and block size that getSampleRate
        // and getBlockSize return; this call does, and the menu test expects 48000 and 512.
        processor->setRateAndBufferSizeDetails(48000.0, 512);
        processor->prepareToPlay(48000.0, 512);
    }
    void TearDown() override
    {
        // The order is fixed: the meter goes while its processor is alive, then the processor
        // releases its resources, then its owner is destroyed.
        meter.reset();
        processor->releaseResources();
        instance.reset();
    }
    void switchProfiling(bool on)
    {
        // The setting is stored before the message is posted, so a receiver that reads it finds
        // the new value. The loop then runs briefly to let the message arrive.
        instance->settings().setDevFeature("PROCESSOR_PROFILING", on);
        processor->getMessageManager()->postMessage(QXVMessageNames::PROCESSOR_PROFILING_CHANGED, {}, {}, {},
                                                    {});
        runMessageLoopFor(5);
    }
    void makeMeter()
    {
        meter = std::make_unique<QXVCPUMeter>(processor);
        meter->setSize(60, 16);
    }
    void frame()
    {
        // Steps of 50 ms exceed the 31.33 ms threshold of 30 fps, so at that rate or a faster one
        // the limiter drops none of these frames.
        frameTime += 0.05;
        meter->handleFrame(frameTime);
    }
    void press()
    {
        // The event is built by hand and handed straight to mouseDown, so no window or real mouse
        // is needed.
        meter->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {},
                                          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, meter.get(), meter.get(),
                                          juce::Time::getCurrentTime(), {5.0f, 5.0f},
                                          juce::Time::getCurrentTime(), 1, false));
    }

    ScopedTestFolders folders;
    LoadProcessor* processor = nullptr;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<QXVCPUMeter> meter;
    double frameTime = 1.0;
};
} // namespace

TEST_F(CpuMeterTest, OffItPaintsNothingOpensNoMenuAndRunsNoFrames)
{
    MenuHook hook;
    makeMeter();
    EXPECT_FALSE(meter->isProfilingEnabled());
    EXPECT_FALSE(meter->isCallingVBlankCallback());
    EXPECT_TRUE(paintedBounds(snapshotOf(*meter)).isEmpty());
    press();
    EXPECT_FALSE(hook.hasMenu());

    switchProfiling(true);
    EXPECT_TRUE(meter->isProfilingEnabled());
    EXPECT_TRUE(meter->isCallingVBlankCallback());
    EXPECT_TRUE(processor->profilingSwitches.back());
    switchProfiling(false);
    EXPECT_FALSE(meter->isProfilingEnabled());
    EXPECT_FALSE(meter->isCallingVBlankCallback());

    switchProfiling(true);
    // The earlier switches are cleared so that whatever is recorded next comes from the
    // destruction alone.
    processor->profilingSwitches.clear();
    meter.reset();
    ASSERT_FALSE(processor->profilingSwitches.empty());
    EXPECT_FALSE(processor->profilingSwitches.back()) << "destroying the meter switches profiling off";
}

TEST_F(CpuMeterTest, BarColoursFollowTheLoad)
{
    EXPECT_EQ(QXVCPUMeter::barColour(0.5f).getARGB(), 0xff8d7affu);
    EXPECT_EQ(QXVCPUMeter::barColour(0.75f).getARGB(), 0xff8d7affu);
    EXPECT_EQ(QXVCPUMeter::barColour(1.0f).getARGB(), 0xffff4647u);
    // 0.875 is halfway from 0.75, where the colour starts to change, to 1.0, where it is fully
    // red. The mix follows a sine, not a straight line, so halfway is sin(pi/4): about 71 % of the
    // way to red.
    const auto t = std::sin(juce::MathConstants<float>::pi / 4.0f);
    EXPECT_NEAR(t, 0.707f, 0.001f);
    const auto expected = juce::Colour(0xff8d7aff).interpolatedWith(juce::Colour(0xffff4647), t);
    EXPECT_TRUE(colourIs(QXVCPUMeter::barColour(0.875f).getARGB(), expected.getARGB(), 1));

    makeMeter();
    switchProfiling(true);
    processor->load = 0.875f;
    frame();
    const auto image = snapshotOf(*meter);
    // At 0.875 of a width of 60 the bar ends near x = 52, so x = 20 lies inside it and x = 57
    // beyond it.
    EXPECT_TRUE(colourIs(pixelAt(image, 20, 3), expected.getARGB())) << "the bar";
    EXPECT_TRUE(colourIs(pixelAt(image, 57, 8), 0xff282c33)) << "beyond the bar";
}

TEST_F(CpuMeterTest, SmallChangesDoNotRepaintAndAPeakHoldsForOnePaint)
{
    makeMeter();
    switchProfiling(true);
    processor->load = 0.9f;
    frame();
    EXPECT_FLOAT_EQ(meter->getPresentLoad(), 0.9f);
    processor->load = 0.905f;
    frame();
    EXPECT_FLOAT_EQ(meter->getPresentLoad(), 0.9f) << "a change of 0.01 or less is not taken";
    snapshotOf(*meter);
    // The first paint after the fall still shows the 90 % peak and the second shows the present 20
    // %. An extra snapshot before the first text check would use up the peak.
    processor->load = 0.2f;
    frame();
    snapshotOf(*meter);
    EXPECT_EQ(meter->getLastText(), "90%");
    meter->repaint();
    snapshotOf(*meter);
    EXPECT_EQ(meter->getLastText(), "20%");
}

TEST_F(CpuMeterTest, TheMenuListsTheConfiguration)
{
    MenuHook hook;
    makeMeter();
    switchProfiling(true);
    press();
    ASSERT_TRUE(hook.hasMenu());
    const auto items = hook.lastItems();
    EXPECT_EQ(items.front().text, "Format: Undefined");
    EXPECT_NE(hook.find("Sample rate: 48000 Hz"), nullptr);
    EXPECT_NE(hook.find("Block size: 512 samples"), nullptr);
    const int latency = processor->getLatencySamples();
    // Built from the processor's own latency, so the test does not fix its value: 480 samples
    // would read "10.0 ms".
    EXPECT_NE(hook.find("Latency: " + juce::String(latency) + " samples (" +
                        juce::String(latency / 48000.0 * 1000.0, 1) + " ms)"),
              nullptr);
    // The lines only inform, so no entry other than a separator may be enabled.
    for (const auto& item : items)
        EXPECT_FALSE(item.enabled && !item.separator) << item.text;
    // Ids run on without a gap: at 0 BPM the tempo line is left out and id 5 goes to the line
    // after it. With a tempo, id 5 is the BPM line and the buses follow from 6.
    ASSERT_NE(hook.find(5), nullptr);
    EXPECT_FALSE(hook.find(5)->text.startsWith("BPM")) << "no tempo line at 0 BPM";
    hook.answer(0);

    processor->bpm = 120.0f;
    press();
    ASSERT_NE(hook.find(5), nullptr);
    EXPECT_EQ(hook.find(5)->text, "BPM: 120.00");
    ASSERT_NE(hook.find(6), nullptr);
    EXPECT_TRUE(hook.find(6)->text.contains(": ")) << "the buses start at 6";
    // Buses without channels get no line and are not counted. With two counted buses the ids are 6
    // and 7, so 5 + 2 must exist and 6 + 2 must not.
    int buses = 0;
    for (const bool input : {true, false})
        for (int b = 0; b < processor->getBusCount(input); ++b)
            buses += processor->getBus(input, b)->getCurrentLayout().size() > 0 ? 1 : 0;
    EXPECT_GT(buses, 0);
    EXPECT_NE(QXVMenus::findItem(hook.lastItems(), 5 + buses), nullptr) << "one line per bus with channels";
    EXPECT_EQ(QXVMenus::findItem(hook.lastItems(), 6 + buses), nullptr);

    // Destroyed with its menu open, then answered: nothing happens.
    meter.reset();
    hook.answer(QXVCPUMeter::formatId);
    EXPECT_EQ(QXVMenus::getNumAnchors(), 0);
}

TEST(CpuMeterFormat, EveryWrapperTypeHasItsName)
{
    using W = juce::AudioProcessor::WrapperType;
    const std::pair<W, const char*> cases[] = {{juce::AudioProcessor::wrapperType_Undefined, "Undefined"},
                                               {juce::AudioProcessor::wrapperType_VST, "VST"},
                                               {juce::AudioProcessor::wrapperType_VST3, "VST3"},
                                               {juce::AudioProcessor::wrapperType_AudioUnit, "AU"},
                                               {juce::AudioProcessor::wrapperType_AudioUnitv3, "AUv3"},
                                               {juce::AudioProcessor::wrapperType_AAX, "AAX"},
                                               {juce::AudioProcessor::wrapperType_Standalone, "Standalone"},
                                               {juce::AudioProcessor::wrapperType_Unity, "Unity"},
                                               {juce::AudioProcessor::wrapperType_LV2, "LV2"},
                                               {static_cast<W>(99), ""}};
    for (const auto& [type, name] : cases)
        EXPECT_EQ(QXVCPUMeter::formatName(type), name);
}
