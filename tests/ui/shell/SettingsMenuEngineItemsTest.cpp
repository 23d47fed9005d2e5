/*
 * Drives the engine-related submenus of the settings popup menu on a live plug-in instance and
 * checks their ticks, the values they store and what they do to rendered audio. The fixture builds
 * an instance and a menu on its processor; a test adds the submenus it needs, chooses items by
 * label and reads a submenu back with the ticked labels in brackets. Tests that need sound call
 * prepare() before render(), which pushes blocks through the processor while the play head
 * supplies transport and tempo. Choices land in the global settings, the global properties tree or
 * the session tree, and the tests tell these apart.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVMenus.h"
#include "managers/session/QXVGlobalProperties.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/AudioMeasure.h"
#include "ui/shell/QXVGlobalSettingsPopupMenu.h"

#include <cmath>
#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
namespace measure = tessaly::test::measure;

namespace
{
constexpr double sampleRate = 48000.0;
// At 48 kHz a block lasts about 10.7 ms, so render(40) gives 20480 samples, or some 0.43 s.
constexpr int blockSize = 512;

// A host transport: playing or stopped, at a tempo, moving on by each block.
struct TestPlayHead : juce::AudioPlayHead
{
    // Built afresh from the fields on each call, so a test changes the transport by writing them
    // between blocks. Musical position and time signature stay unset.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(playing);
        info.setBpm(bpm);
        info.setTimeInSamples(time);
        return info;
    }
    bool playing = false;
    double bpm = 120.0;
    juce::int64 time = 0;
};

class SettingsMenuEngineItems : public ::testing::Test
{
protected:
    // The menu is built on the instance's processor, so the instance has to come first.
    void SetUp() override
    {
        instance = std::make_unique<Instance>();
        menu = std::make_unique<QXVGlobalSettingsPopupMenu>(pi());
    }
    void TearDown() override
    {
        // Reverse order of SetUp(): the menu goes while the processor it was built on still
        // exists.
        menu.reset();
        // Balances the prepareToPlay() in prepare(); tests that only look at menus skip both.
        if (prepared)
            instance->processor->releaseResources();
        instance.reset();
    }
    QXVProcessorInterface* pi() { return instance->processor.get(); }
    QXVGlobalInfo& settings() { return instance->settings(); }
    // Relies on the graph holding a QXVTessalyNode under id 52.
    QXVTessalyNode& synth()
    {
        return *dynamic_cast<QXVTessalyNode*>(pi()->getAudioGraphManager()->getNode(52));
    }

    std::vector<QXVMenus::Item> shown()
    {
        // Ticks are refreshed before the snapshot, so a value that a test wrote directly to a
        // setting shows up as well.
        menu->_updateTickedItems();
        return QXVMenus::describe(*menu);
    }
    // The labels of a sub-menu, the ticked ones in brackets.
    juce::String subMenu(const juce::String& name)
    {
        const auto items = shown();
        const auto* found = QXVMenus::findItem(items, name);
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. A
        // missing submenu gives an empty string.
        EXPECT_NE(found, nullptr) << name;
        juce::StringArray texts;
        if (found != nullptr)
            for (const auto& item : found->subMenu)
                texts.add(item.ticked ? "[" + item.text + "]" : item.text);
        return texts.joinIntoString(" ");
    }
    void choose(const juce::String& menuName, const juce::String& text)
    {
        // The snapshot stays in a local because sub and found point into it. A failed ASSERT
        // leaves only this helper; the calling test runs on.
        const auto items = shown();
        const auto* sub = QXVMenus::findItem(items, menuName);
        ASSERT_NE(sub, nullptr) << menuName;
        const auto* found = QXVMenus::findItem(sub->subMenu, text);
        ASSERT_NE(found, nullptr) << text;
        EXPECT_TRUE(menu->runItem(found->id));
    }
    // The owner's submenus of the item builders that return items.
    void addEngineSubMenus()
    {
        // Choices 0 to 2 are Off, 2x and 4x. Indices 0 to 5 are the sizes 8 to 256, doubling each
        // time: index 3 is 8 * 2^3 = 64.
        juce::PopupMenu oversampling, blocks;
        for (int choice = 0; choice < 3; ++choice)
            oversampling.addItem(menu->_createOversamplingItem(choice));
        for (int index = 0; index < 6; ++index)
            blocks.addItem(menu->_createBlockSizeItem(index));
        menu->addSubMenu("Oversampling", oversampling, true);
        menu->addSubMenu("Internal block size", blocks, true);
    }

    void prepare()
    {
        auto& processor = *instance->processor;
        processor.setPlayHead(&playHead);
        // prepareToPlay() does not itself update the rate and block size that the processor
        // reports, so they are set first, as a host does.
        processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
        prepared = true;
    }
    // The left output of n blocks, with the MIDI given to the first.
    std::vector<float> render(int blocks, juce::MidiBuffer first = {})
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            // The buffer is reused, so without clearing it the last block's output would come in
            // as input.
            buffer.clear();
            juce::MidiBuffer midi;
            // Later blocks get an empty MIDI buffer, so a note is sent once and events left over
            // from one block do not reach the next.
            if (b == 0)
                midi.swapWith(first);
            instance->processor->processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
            // A stopped transport keeps its position.
            if (playHead.playing)
                playHead.time += blockSize;
        }
        return out;
    }
    // Channel 1, at the first sample of the block. The default, 69, is A4 at 440 Hz.
    static juce::MidiBuffer note(bool on, int number = 69)
    {
        juce::MidiBuffer midi;
        midi.addEvent(on ? juce::MidiMessage::noteOn(1, number, 0.8f) : juce::MidiMessage::noteOff(1, number),
                      0);
        return midi;
    }

    // Members are destroyed in reverse order, so the folders and the play head outlive the
    // instance. The processor keeps a plain pointer to the play head.
    ScopedTestFolders folders;
    TestPlayHead playHead;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<QXVGlobalSettingsPopupMenu> menu;
    bool prepared = false;
};

// The strongest frequency of the signal between 55 Hz and 1.76 kHz, in
// twelfth-of-an-octave steps around A (the fundamental of the note played).
double strongestPitch(const std::vector<float>& signal, size_t begin, size_t end)
{
    // Starting below zero lets the first step win even with amplitude 0. On a tie the lower
    // frequency stays.
    double best = 0.0, bestAmplitude = -1.0;
    for (int step = -36; step <= 24; ++step)
    {
        // Step -36 is 440 / 8 = 55 Hz, step 24 is 440 * 4 = 1760 Hz, and step 0 is exactly 440,
        // which allows an exact comparison in the pitch test.
        const double frequency = 440.0 * std::pow(2.0, step / 12.0);
        const double amplitude = measure::toneAmplitude(signal, begin, end, frequency, sampleRate);
        if (amplitude > bestAmplitude)
        {
            bestAmplitude = amplitude;
            best = frequency;
        }
    }
    return best;
}
} // namespace

TEST_F(SettingsMenuEngineItems, FrameRateAndWindowSizeShowAndStoreTheirChoice)
{
    RecordingBusListener bus(pi(), {QXVMessageNames::EDITOR_SCALE_FACTOR_CHANGED});
    menu->addFrameRateMenu();
    menu->addWindowSizeMenu();
    const auto& keys = globalSettingsKeys();

    EXPECT_EQ(subMenu("Frame rate"), "Low Medium [High]")
        << "the processor stores High on a new installation";
    choose("Frame rate", "Medium");
    EXPECT_EQ(static_cast<int>(settings().getProperty(keys.FRAME_RATE_INDEX, {})), 1);
    EXPECT_EQ(storedAttribute("FRAME_RATE_INDEX").value_or(""), "1") << "global.settings written";
    // Index 1 means 30 frames per second, hence 1000 / 30 = 33.333 ms per frame.
    EXPECT_DOUBLE_EQ(settings().getFrameRate(), 30.0);
    EXPECT_NEAR(settings().getFramePeriodMs(), 33.333, 0.001);
    EXPECT_EQ(subMenu("Frame rate"), "Low [Medium] High");
    // The three items have indices 0 to 2, so 3 is the first value past the end and ticks nothing.
    settings().setProperty(keys.FRAME_RATE_INDEX, 3);
    EXPECT_EQ(subMenu("Frame rate"), "Low Medium High") << "outside the table";

    const struct
    {
        // A stored factor need not match exactly: 1.245 is 0.005 away from 1.25 and ticks 125%,
        // while 1.2 is 0.05 away and ticks nothing. A missing value and text tick nothing either.
        juce::var stored;
        const char* ticked; // empty: none
    } scales[] = {{1.245, "125%"}, {1.2, ""}, {0.5, "50%"}, {2.0, "200%"}, {juce::var(), ""}, {"wide", ""}};
    for (const auto& c : scales)
    {
        SCOPED_TRACE(c.stored.toString());
        settings().setProperty(keys.EDITOR_SCALE_FACTOR, c.stored);
        auto labels =
            juce::StringArray::fromTokens("50% 60% 70% 80% 90% 100% 110% 125% 150% 175% 200%", false);
        // The empty string is not among the labels, so indexOf() gives -1 and no bracket is
        // expected.
        if (const int at = labels.indexOf(c.ticked); at >= 0)
            labels.set(at, "[" + labels[at] + "]");
        EXPECT_EQ(subMenu("Window size"), labels.joinIntoString(" "));
    }
    // The item stores the factor 1.25 as a double, not the percentage of its label.
    choose("Window size", "125%");
    EXPECT_TRUE(settings().getProperty(keys.EDITOR_SCALE_FACTOR, {}).isDouble());
    EXPECT_EQ(static_cast<double>(settings().getProperty(keys.EDITOR_SCALE_FACTOR, {})), 1.25);
    // The listener gets its messages from the message loop. Exactly one is expected although the
    // loop above wrote the property six times: the menu choice sends it, not the property change.
    runMessageLoopFor(20);
    ASSERT_EQ(bus.messages.size(), 1u);
    // The message carries no factor; a receiver has to read the setting.
    EXPECT_TRUE(bus.messages[0].value1.isVoid());
}

TEST_F(SettingsMenuEngineItems, OversamplingAndBlockSizeReachTheProcessorOnlyWhenTheyChange)
{
    prepare();
    render(4);
    addEngineSubMenus();
    auto* properties = pi()->getGlobalProperties();
    auto& processor = *instance->processor;
    EXPECT_EQ(subMenu("Oversampling"), "[Off] 2x 4x");
    EXPECT_EQ(subMenu("Internal block size"), "8 16 32 64 128 [256]");

    // The change flags seen before the processor's hook takes them.
    auto apply = std::exchange(properties->onSettingsChanged, nullptr);
    // Lends the processor's hook back for one call and then leaves no hook installed, so a test
    // that goes on counting must set its counter again.
    const auto applyHeld = [&]
    {
        properties->onSettingsChanged = apply;
        apply();
        properties->onSettingsChanged = nullptr;
    };
    int reported = 0;
    // With a counter in place of the hook nothing consumes the change flags, and they can be read
    // just after a choice.
    properties->onSettingsChanged = [&reported] { ++reported; };

    choose("Oversampling", "Off");
    choose("Internal block size", "256");
    EXPECT_FALSE(properties->oversamplingChanged.load());
    EXPECT_FALSE(properties->blockSizeChanged.load());
    EXPECT_EQ(reported, 0) << "the choice in force changes nothing";

    // The rate of the first voice shows whether the engine itself was set up again, not just the
    // stored setting.
    const auto voiceRate = [&] { return synth().getVoiceHandler().voices.front()->getSampleRate(); };
    EXPECT_EQ(voiceRate(), sampleRate);
    const int latencyBefore = processor.getLatencySamples();
    choose("Oversampling", "4x");
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(properties->oversamplingChanged.load());
    // The stored number is the index of the item and also the power of two: 2 for 4x, since 2^2 =
    // 4.
    EXPECT_EQ(static_cast<int>(properties->tree["OversamplingFactor"]), 2);
    EXPECT_EQ(subMenu("Oversampling"), "Off 2x [4x]");
    // The choice was made while the counter was installed, so the processor's hook is called by
    // hand to catch up.
    properties->onSettingsChanged = apply;
    apply();
    render(1);
    EXPECT_FALSE(properties->oversamplingChanged.load()) << "taken";
    // 4 * 48000 = 192000 Hz.
    EXPECT_EQ(voiceRate(), 4.0 * sampleRate) << "the engine runs four times oversampled";
    EXPECT_GT(processor.getLatencySamples(), latencyBefore) << "and reports the oversampler's delay";

    properties->onSettingsChanged = [&reported] { ++reported; };
    choose("Internal block size", "8");
    EXPECT_EQ(reported, 2);
    EXPECT_TRUE(properties->blockSizeChanged.load());
    EXPECT_FALSE(properties->oversamplingChanged.load());
    // The index is stored, not the size: 8 is index 0.
    EXPECT_EQ(static_cast<int>(properties->tree["InternalBlockSize"]), 0);
    EXPECT_EQ(subMenu("Internal block size"), "[8] 16 32 64 128 256");
    applyHeld();
    EXPECT_FALSE(properties->blockSizeChanged.load());

    // Stored values outside the items' range.
    properties->tree.setProperty("InternalBlockSize", 9, nullptr);
    properties->tree.setProperty("OversamplingFactor", 3, nullptr);
    // The two settings treat values past their range differently: block size 9 ticks the last
    // item, oversampling 3 ticks none.
    EXPECT_EQ(subMenu("Internal block size"), "8 16 32 64 128 [256]") << "counts as 256";
    EXPECT_EQ(subMenu("Oversampling"), "Off 2x 4x");
    // The counter refers to the local variable reported, which ends with the test, while the
    // instance lives on until TearDown().
    properties->onSettingsChanged = apply;
}

TEST_F(SettingsMenuEngineItems, TheNotePlaysAtItsPitchAndLevelWhateverTheEngineSettings)
{
    prepare();
    addEngineSubMenus();
    // Each setting chosen from the menu, then the same held A4 measured.
    const struct
    {
        const char* menuName;
        const char* item;
    } steps[] = {{"Oversampling", "Off"},       {"Oversampling", "2x"},       {"Oversampling", "4x"},
                 {"Oversampling", "Off"},       {"Internal block size", "8"}, {"Internal block size", "64"},
                 {"Internal block size", "256"}};
    // Zero means that no level was taken yet. The first step, Off, sets the reference, and the
    // later steps are held against it; returning to Off after 4x also shows that the switch back
    // leaves the level as it was.
    double referenceLevel = 0.0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(juce::String(step.menuName) + " " + step.item);
        choose(step.menuName, step.item);
        // Two blocks run under the new setting before the note starts.
        render(2);
        const auto out = render(40, note(true));
        // Note off and 40 blocks in all, about 0.43 s, let the note fade out before the next
        // setting is measured.
        render(20, note(false));
        render(20);
        // Skips the first 8192 samples, about 171 ms, so that the start of the note stays out of
        // the measurement. Of the 20480 samples, 12288 remain.
        const size_t begin = 8192, end = out.size();
        const double level = measure::rms(out, begin, end);
        ASSERT_GT(level, 0.01) << "the note sounds";
        // The neighbouring steps are about 415.3 and 466.2 Hz, so a pitch nearer to one of those
        // would fail.
        EXPECT_DOUBLE_EQ(strongestPitch(out, begin, end), 440.0);
        if (referenceLevel == 0.0)
            referenceLevel = level;
        // 0.5 dB is a level ratio of about 1.06.
        EXPECT_NEAR(measure::toDecibels(level / referenceLevel), 0.0, 0.5);
    }
}

TEST_F(SettingsMenuEngineItems, PlaybackBehaviourDecidesWhetherAStopSilencesAHeldNote)
{
    menu->addPlaybackResettingMenu();
    EXPECT_EQ(subMenu("Playback behavior"), "Reset on start [Reset on stop]") << "the defaults";
    prepare();

    // A note held while the transport runs; then the transport stops.
    const auto levelAfterStop = [&]
    {
        playHead.playing = true;
        render(4);
        render(30, note(true));
        playHead.playing = false;
        // The first 20 blocks after the stop, about 213 ms, are thrown away so that a fade-out
        // does not count; the 20 after them are measured.
        render(20);
        const auto after = render(20);
        // Releases the note and lets it fade, so that the next call starts without its sound.
        render(4, note(false));
        render(40);
        return measure::rms(after, 0, after.size());
    };
    const double withReset = levelAfterStop();
    // The item is a toggle and was ticked, so this choice turns it off.
    choose("Playback behavior", "Reset on stop");
    // The fallback is the opposite of the expected value, so false can only come from the stored
    // setting.
    EXPECT_FALSE(settings().getBool("NODE_STOP_RESET", true));
    EXPECT_EQ(subMenu("Playback behavior"), "Reset on start Reset on stop");
    runMessageLoopFor(20); // the nodes' faders read the setting on the message thread
    const double withoutReset = levelAfterStop();
    EXPECT_GT(withoutReset, 0.01) << "the note goes on";
    // -60 dB means less than a thousandth of the level heard without the reset.
    EXPECT_LT(measure::toDecibels(withReset / withoutReset), -60.0) << "the stop silenced it";

    choose("Playback behavior", "Reset on start");
    EXPECT_TRUE(settings().getBool("NODE_START_RESET", false));
    EXPECT_EQ(subMenu("Playback behavior"), "[Reset on start] Reset on stop");
}

TEST_F(SettingsMenuEngineItems, TheInternalTempoScalesTheSessionOnly)
{
    menu->addGlobalBPMScalarMenu();
    EXPECT_EQ(subMenu("Internal BPM"), "0.25x 0.5x [Off] 2x 4x");
    // Taken before the choice, to show later that the scalar does not go into the settings file.
    const auto settingsBefore = settingsFile().loadFileAsString();
    prepare();
    playHead.bpm = 100.0;
    render(2);

    choose("Internal BPM", "2x");
    // A reference to the session's own tree, so the checks below see what later choices write.
    auto& session = pi()->getSessionInfo()->tree;
    EXPECT_TRUE(session["GLOBAL_BPM_SCALAR"].isDouble());
    EXPECT_EQ(static_cast<double>(session["GLOBAL_BPM_SCALAR"]), 2.0);
    EXPECT_EQ(subMenu("Internal BPM"), "0.25x 0.5x Off [2x] 4x");
    EXPECT_EQ(settingsFile().loadFileAsString(), settingsBefore) << "no global setting changes";
    render(2);
    EXPECT_FLOAT_EQ(synth().getScaledBpm(), 200.0f) << "the nodes run at twice the host's tempo";

    choose("Internal BPM", "0.25x");
    render(2);
    // 100 * 0.25 = 25: the factor applies to the host's tempo. Applied to the earlier 200 it would
    // give 50.
    EXPECT_FLOAT_EQ(synth().getScaledBpm(), 25.0f);
    session.setProperty("GLOBAL_BPM_SCALAR", 3.0, nullptr);
    EXPECT_EQ(subMenu("Internal BPM"), "0.25x 0.5x Off 2x 4x") << "a value of no item";
    // Without the property the scalar counts as Off, so a session that lacks it runs at the host's
    // tempo.
    session.removeProperty("GLOBAL_BPM_SCALAR", nullptr);
    EXPECT_EQ(subMenu("Internal BPM"), "0.25x 0.5x [Off] 2x 4x");
}
