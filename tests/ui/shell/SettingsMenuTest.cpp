/*
 * Drives the settings menu of the top bar through a hook that captures each menu instead of
 * showing it, then checks what a choice leaves in the settings, the session tree, the synth's
 * state and the message bus. The fixture gives each test a fresh processor instance over test
 * folders and a top bar built on demand. A test opens the menu by clicking the settings button,
 * finds an entry by its path and answers with that entry's id, or with 0 to choose nothing. An
 * opened menu stays unanswered until that happens, so a test that only reads entries has to answer
 * 0 itself.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVLog.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVGlobalProperties.h"
#include "managers/session/QXVLogger.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/RecordedStarts.h"
#include "ui/MenuHook.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/shell/QXVTopBar.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::RecordedStarts;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// Matches the channel index JUCE's AudioProcessorGraph reserves for MIDI, 0x1000. It is passed for
// both ends of a connection, so the link tested between nodes 51 and 175 carries MIDI and not
// audio.
constexpr int midiChannel = 4096;

// SetUp has already started an instance with no extra settings when a test body begins. A test
// that needs stored settings calls start() again before it takes any pointer or reference from the
// first instance.
class SettingsMenu : public ::testing::Test
{
protected:
    void SetUp() override { start(""); }
    void TearDown() override
    {
        // The bar was built from the instance's raw processor pointer, so it has to go first.
        bar.reset();
        instance.reset();
    }

    // A new instance over a settings file holding the attributes.
    void start(const juce::String& settingsAttributes)
    {
        // The order matters: the old bar and instance go, then the file is written, then the new
        // instance is made and can read it. Empty attributes write no file, and one that is
        // already there stays.
        bar.reset();
        instance.reset();
        if (settingsAttributes.isNotEmpty())
            writeSettingsFile(settingsAttributes);
        instance = std::make_unique<Instance>();
    }
    QXVTessalyTopBar& topBar()
    {
        // Built on first use and dropped by start(), so the next call makes a bar for the current
        // processor. A reference kept from before start() would dangle.
        if (bar == nullptr)
            bar = std::make_unique<QXVTessalyTopBar>(pi());
        return *bar;
    }
    QXVProcessorInterface* pi() { return instance->processor.get(); }
    QXVGlobalInfo& settings() { return instance->settings(); }
    QXVTessalyNode& synth()
    {
        // Node 52 must exist and be a QXVTessalyNode, as the result of the cast is dereferenced
        // without a check.
        return *dynamic_cast<QXVTessalyNode*>(pi()->getAudioGraphManager()->getNode(52));
    }

    // Opens the menu and returns the entry at the path ("Audio engine/Glide mode/Always").
    QXVMenus::Item entry(const juce::String& path)
    {
        // Menus captured earlier are dropped, so the lookup works on the one this click opens.
        hook.menus.clear();
        topBar().getSettingsButton().onClick();
        EXPECT_TRUE(hook.hasMenu());
        // ASSERT macros can't be used in a function that returns a value, so the failure is
        // recorded by EXPECT and the function leaves by hand with an empty item, whose id callers
        // can still test.
        if (!hook.hasMenu())
            return {};
        const auto* items = &hook.lastItems();
        QXVMenus::Item found;
        // One pass per path part, each searching the sub-menu of the previous match. "Audio
        // engine/Glide mode/Always" takes three passes and ends with the leaf. If two entries at
        // one level share a text, the later one wins.
        for (const auto& part : juce::StringArray::fromTokens(path, "/", ""))
        {
            const QXVMenus::Item* match = nullptr;
            for (const auto& item : *items)
                if (!item.separator && item.text == part)
                    match = &item;
            EXPECT_NE(match, nullptr) << path;
            if (match == nullptr)
                return {};
            // The result is a copy, so it outlives the captured menu. The walk goes on through
            // match, not found: found is overwritten in the next pass, which would destroy the
            // sub-menu being searched.
            found = *match;
            items = &match->subMenu;
        }
        return found;
    }
    bool ticked(const juce::String& path)
    {
        // The tick is read from the copy after the menu has been answered with 0, so asking has no
        // choice as a side effect. A path that isn't found gives false as well, but entry() has
        // then already failed the test.
        const auto item = entry(path);
        hook.answer(0);
        return item.ticked;
    }
    // Opens the menu and chooses the entry, as the user does.
    void choose(const juce::String& path)
    {
        const auto item = entry(path);
        // Separators and sub-menu headers have id 0, which would count as no choice, so a path
        // must end at a real entry.
        EXPECT_GT(item.id, 0) << path;
        hook.answer(item.id);
        // Gives messages posted by the choice time to arrive, so callers can check the bus
        // directly afterwards.
        runMessageLoopFor(5);
    }

    // Leaves the processor ready at the given rate with 512-sample blocks. The tests that call it
    // pair it with releaseResources().
    void prepare(double sampleRate)
    {
        auto& processor = *instance->processor;
        // In JUCE, prepareToPlay() doesn't store the rate and block size in the processor, so they
        // are set first.
        processor.setRateAndBufferSizeDetails(sampleRate, 512);
        processor.prepareToPlay(sampleRate, 512);
        auto* first = synth().getVoiceHandler().voices.front();
        // The voices may not have the new rate when prepareToPlay() returns. Blocks are rendered
        // and messages dispatched until the first voice reports it, and a timeout fails the test.
        EXPECT_TRUE(dispatchUntil(
            [&]
            {
                renderBlock();
                return first->getSampleRate() == sampleRate;
            },
            3000));
    }
    // Renders one stereo block of the length prepare() announced. The optional note starts at
    // sample 0 and gets no note-off here, so it is still held when the block ends.
    void renderBlock(bool withNote = false)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        if (withNote)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
        instance->processor->processBlock(buffer, midi);
    }

    // Saves the processor's current state as a user preset with a marker in the main synth node.
    // Once the preset is loaded, the marker shows up in synth().nodeState, which tells a test that
    // a load took place.
    juce::File writeDefaultPreset(const juce::String& fileName, const juce::String& marker)
    {
        juce::ValueTree tree;
        pi()->getPresetManager()->getPresetActions().createPresetState(tree, false);
        tree.getChildWithName("App_State")
            .getChildWithName("Node_Properties")
            .getChildWithName("QXVTessalyNode_Main")
            .setProperty("Marker", marker, nullptr);
        const auto file = getUserPresetsFolder().getChildFile(fileName);
        EXPECT_TRUE(file.replaceWithText(tree.toXmlString()));
        return file;
    }
    // The returned shared pointers keep the issues alive, so their buttons can still be used after
    // the manager has dropped them.
    std::vector<std::shared_ptr<QXVIssues::IssueBase>> issuesTitled(const juce::String& title)
    {
        std::vector<std::shared_ptr<QXVIssues::IssueBase>> found;
        for (const auto& issue : pi()->getActionableIssueManager()->getIssues())
            if (issue->getTitle() == title)
                found.push_back(issue);
        return found;
    }

    // Members are destroyed in reverse order, so the folders and the hook outlast the instance and
    // bar that use them.
    ScopedTestFolders folders;
    MenuHook hook;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<QXVTessalyTopBar> bar;
};

// Makes a level comparable as one string: a separator becomes "-" and a sub-menu header gets " >"
// after its text.
juce::String texts(const std::vector<QXVMenus::Item>& items)
{
    juce::StringArray all;
    for (const auto& item : items)
        all.add(item.separator ? juce::String("-") : item.hasSubMenu ? item.text + " >" : item.text);
    return all.joinIntoString(", ");
}

// Every entry in display order, sub-menus depth first.
void flatten(const std::vector<QXVMenus::Item>& items, std::vector<const QXVMenus::Item*>& out)
{
    // A header comes before its children. The pointers lead into the given vectors, so they are
    // valid only while that menu is kept, not after another entry() call.
    for (const auto& item : items)
    {
        out.push_back(&item);
        flatten(item.subMenu, out);
    }
}
} // namespace

TEST_F(SettingsMenu, ItHoldsEveryEntryInOrderNumberedAcrossItsSubMenus)
{
    // Called only to open the menu; the returned item isn't needed.
    entry("Initialize preset");
    EXPECT_EQ(hook.topLevel(),
              "Initialize preset, -, Presets and content >, -, View manual, Walkthrough >, Support >, -, "
              "Internal BPM >, Oversampling >, Audio engine >, Playback behavior >, -, Default view >, "
              "Window size >, Frame rate >, Enable OpenGL, -");
    const auto sub = [&](const char* name)
    { return texts(QXVMenus::findItem(hook.lastItems(), name)->subMenu); };
    EXPECT_EQ(sub("Presets and content"),
              "Show user presets, -, Create user pack, Rescan preset folders, -, Install factory packs, "
              "Locate factory folder, -, Embed session content, Embed preset content");
    EXPECT_EQ(sub("Walkthrough"), "Engine, Explore");
    EXPECT_EQ(sub("Support"), "Get help, Collect support info, -, View logs, Log settings >");
    EXPECT_EQ(sub("Log settings"), "Log crash reports, -, Trace, Debug, Info, Warning, Error");
    EXPECT_EQ(sub("Internal BPM"), "0.25x, 0.5x, Off, 2x, 4x");
    EXPECT_EQ(sub("Oversampling"), "Off, 2x, 4x");
    EXPECT_EQ(sub("Audio engine"),
              "Glide mode >, Limit to one voice per note, Output processed MIDI, "
              "Add mod wheel to MPE slide, -, Engine control rate >, Internal block size >, -");
    EXPECT_EQ(sub("Glide mode"), "Legato, Release, Always");
    EXPECT_EQ(sub("Engine control rate"), "8, 16, 32, 64, 128, 256");
    EXPECT_EQ(sub("Internal block size"), "8, 16, 32, 64, 128, 256");
    EXPECT_EQ(sub("Playback behavior"), "Reset on start, Reset on stop");
    EXPECT_EQ(sub("Default view"), "Play, Engine, Explore");
    EXPECT_EQ(sub("Window size"), "50%, 60%, 70%, 80%, 90%, 100%, 110%, 125%, 150%, 175%, 200%");
    EXPECT_EQ(sub("Frame rate"), "Low, Medium, High");

    std::vector<const QXVMenus::Item*> all;
    flatten(hook.lastItems(), all);
    // Ids start at 1 because 0 means no choice. Headers and separators use up no number:
    // "Initialize preset" is 1, "Show user presets" is 2, "Embed preset content" is 8 and "View
    // manual" is 9.
    int next = 1;
    for (const auto* item : all)
    {
        if (item->separator || item->hasSubMenu)
        {
            EXPECT_EQ(item->id, 0) << item->text;
            EXPECT_FALSE(item->ticked) << item->text;
            continue;
        }
        EXPECT_EQ(item->id, next++) << item->text;
        EXPECT_TRUE(item->enabled) << item->text;
    }
    // next ends one past the last id. The lists above hold 66 entries that can be chosen, so it
    // ends at 67 and 66 callbacks are expected, one for each id.
    EXPECT_EQ(next - 1, static_cast<int>(topBar().getSettingsMenu()->getTickedItemCallbacks().size()));
    hook.answer(0);
}

TEST_F(SettingsMenu, DeveloperModeAddsItsEntriesAtTheEnd)
{
    // Replaces the instance from SetUp, so it has to come before the listener, which is tied to
    // the current processor.
    start("DEV_FEATURES_MODE=\"1\"");
    RecordingBusListener bus(
        pi(), {QXVMessageNames::PROCESSOR_PROFILING_CHANGED, QXVMessageNames::TAKE_UI_SCREENSHOT});
    entry("Initialize preset");
    EXPECT_TRUE(hook.topLevel().endsWith(
        "Enable OpenGL, -, Dev | Processor profiling, Dev | Take screenshot, Dev | Environment >"))
        << hook.topLevel() << " (no standalone items in the plug-in)";
    EXPECT_EQ(texts(QXVMenus::findItem(hook.lastItems(), "Dev | Environment")->subMenu),
              "Staging, Production");
    hook.answer(0);

    EXPECT_FALSE(ticked("Dev | Processor profiling"));
    choose("Dev | Processor profiling");
    // The listener isn't cleared in this test, so the count grows from 1 here to 2 after the
    // screenshot entry. It also shows that reading a tick posted neither message.
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_TRUE(static_cast<bool>(bus.messages[0].value1));
    EXPECT_TRUE(ticked("Dev | Processor profiling"));
    choose("Dev | Take screenshot");
    ASSERT_EQ(bus.messages.size(), 2u);
    EXPECT_EQ(bus.messages[1].name, juce::String(QXVMessageNames::TAKE_UI_SCREENSHOT));

    EXPECT_TRUE(ticked("Dev | Environment/Production"));
    choose("Dev | Environment/Staging");
    // The fallback is false, so reading true proves that the choice was stored.
    EXPECT_TRUE(settings().getBool(globalSettingsKeys().POINT_TO_STAGING, false));
    EXPECT_TRUE(ticked("Dev | Environment/Staging"));
    EXPECT_FALSE(ticked("Dev | Environment/Production"));
}

TEST_F(SettingsMenu, TheDisplayAndTempoItemsStoreTheirChoices)
{
    RecordingBusListener bus(pi(), {QXVMessageNames::ENABLE_OPEN_GL_CHANGED, QXVMessageNames::SHOW_VIEW});
    const auto& keys = globalSettingsKeys();

    // Default view: absent reads as the Engine page; the page on screen stays.
    settings().setProperty(viewKeys().DEFAULT_VIEW, {});
    // Panel 1 differs from the 3 that "Play" stores, so a choice that also switched the visible
    // page would show up below.
    pi()->getSessionInfo()->tree.setProperty(viewKeys().SELECTED_PANEL_ID, 1, nullptr);
    EXPECT_TRUE(ticked("Default view/Engine"));
    EXPECT_FALSE(ticked("Default view/Play"));
    choose("Default view/Play");
    EXPECT_EQ(static_cast<int>(settings().getProperty(viewKeys().DEFAULT_VIEW, {})), 3);
    EXPECT_TRUE(ticked("Default view/Play"));
    EXPECT_EQ(static_cast<int>(pi()->getSessionInfo()->tree[viewKeys().SELECTED_PANEL_ID]), 1);

    // OpenGL toggles between 1 and 0 and says so each time.
    for (const int expected : {1, 0})
    {
        choose("Enable OpenGL");
        EXPECT_EQ(static_cast<int>(settings().getProperty(keys.ENABLE_OPEN_GL, {})), expected);
        EXPECT_EQ(ticked("Enable OpenGL"), expected == 1);
    }

    // Internal BPM: the session's scalar, ticked as a float.
    EXPECT_TRUE(ticked("Internal BPM/Off"));
    choose("Internal BPM/2x");
    EXPECT_EQ(static_cast<double>(pi()->getSessionInfo()->tree[sessionKeys().GLOBAL_BPM_SCALAR]), 2.0);
    // Written straight to the session tree, to show that the tick follows the stored value and not
    // the last choice. 0.25 is exact as a float, so comparing it is reliable.
    pi()->getSessionInfo()->tree.setProperty(sessionKeys().GLOBAL_BPM_SCALAR, 0.25f, nullptr);
    EXPECT_TRUE(ticked("Internal BPM/0.25x"));

    // Frame rate: the processor stores "High" at first.
    EXPECT_TRUE(ticked("Frame rate/High"));
    choose("Frame rate/Medium");
    EXPECT_EQ(static_cast<int>(settings().getProperty(keys.FRAME_RATE_INDEX, {})), 1);
    EXPECT_NEAR(settings().getFrameRate(), 30.0, 1e-9);

    // Playback behaviour, with each key's default.
    EXPECT_FALSE(ticked("Playback behavior/Reset on start"));
    EXPECT_TRUE(ticked("Playback behavior/Reset on stop"));
    choose("Playback behavior/Reset on stop");
    // The fallback is the default, true, so only a stored false can pass.
    EXPECT_FALSE(settings().getBool("NODE_STOP_RESET", true));

    // Embedding: absent reads as on.
    EXPECT_TRUE(ticked("Presets and content/Embed session content"));
    choose("Presets and content/Embed session content");
    // The two embed switches are independent: turning off the session one must leave the preset
    // one on.
    EXPECT_FALSE(pi()->shouldBundleSessionContent());
    EXPECT_TRUE(pi()->shouldBundlePresetContent());

    // A stored 1.245 ticks 125%, a stored 1.2 nothing.
    settings().setProperty(keys.EDITOR_SCALE_FACTOR, 1.245);
    EXPECT_TRUE(ticked("Window size/125%"));
    settings().setProperty(keys.EDITOR_SCALE_FACTOR, 1.2);
    entry("Window size");
    for (const auto& item : QXVMenus::findItem(hook.lastItems(), "Window size")->subMenu)
        EXPECT_FALSE(item.ticked) << item.text;
    hook.answer(0);

    // Counts over the whole test: the two toggles above must account for every OpenGL message, and
    // none of the other choices may add one.
    int openGlMessages = 0;
    for (const auto& m : bus.messages)
    {
        EXPECT_NE(m.name, juce::String(QXVMessageNames::SHOW_VIEW)) << "the default view posts nothing";
        openGlMessages += m.name == QXVMessageNames::ENABLE_OPEN_GL_CHANGED ? 1 : 0;
    }
    EXPECT_EQ(openGlMessages, 2);
}

TEST_F(SettingsMenu, TheWindowSizeResizesTheOpenEditor)
{
    auto& editor = instance->openEditor();
    RecordingBusListener bus(pi(), {QXVMessageNames::EDITOR_SCALE_FACTOR_CHANGED});
    // This test uses the bar inside the open editor, not the fixture's own, so it clicks and
    // answers by hand instead of calling choose().
    auto& barOfEditor = editor.getMainView()->getTopBar();
    barOfEditor.getSettingsButton().onClick();
    ASSERT_TRUE(hook.hasMenu());
    const auto* item = hook.find("125%");
    ASSERT_NE(item, nullptr);
    hook.answer(item->id);
    runMessageLoopFor(20);
    EXPECT_EQ(static_cast<double>(settings().getProperty(globalSettingsKeys().EDITOR_SCALE_FACTOR, {})),
              1.25);
    EXPECT_EQ(bus.messages.size(), 1u);
    // 1375 by 900 is 1100 by 720 times 1.25.
    EXPECT_EQ(editor.getWidth(), 1375);
    EXPECT_EQ(editor.getHeight(), 900);
}

TEST_F(SettingsMenu, TheEngineControlRateReachesEveryVoice)
{
    const struct
    {
        double sampleRate;
        const char* label;
        int index;
        int interval;
    } cases[] = {{96000.0, "256", 5, 557}, {22050.0, "8", 0, 8}, {48000.0, "64", 3, 69}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sampleRate);
        prepare(c.sampleRate);
        // 16 is in none of the cases, so the choice after it is a real change. Choosing the rate
        // already in force would leave the voices alone, as the end of this test shows.
        choose("Audio engine/Engine control rate/16");
        choose(juce::String("Audio engine/Engine control rate/") + c.label);
        // The voices take the stored rate in the synth's next rendered block
        // (a silent synth skips its blocks: a note makes it render).
        renderBlock(true);
        EXPECT_EQ(static_cast<int>(synth().nodeState["VoiceControlRate"]), c.index);
        for (auto* voice : synth().getVoiceHandler().voices)
        {
            EXPECT_EQ(voice->controlInterval, c.interval);
            EXPECT_EQ(voice->controlRateIndex, c.index);
        }
        EXPECT_TRUE(ticked(juce::String("Audio engine/Engine control rate/") + c.label));
        instance->processor->releaseResources();
    }

    // The rate in force again: no voice is touched.
    prepare(48000.0);
    for (auto* voice : synth().getVoiceHandler().voices)
        voice->controlCounter = 5;
    choose("Audio engine/Engine control rate/64");
    for (auto* voice : synth().getVoiceHandler().voices)
        EXPECT_EQ(voice->controlCounter, 5);
    instance->processor->releaseResources();
}

TEST_F(SettingsMenu, TheControlRateChangesSafelyWhileTheAudioThreadRenders)
{
    prepare(48000.0);
    std::atomic<bool> running{true};
    // Nothing between here and join() may leave the test early, because destroying a std::thread
    // that is still joinable ends the program. The lookups in the loop therefore report through
    // EXPECT and carry on.
    std::thread render(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            while (running.load())
            {
                buffer.clear();
                instance->processor->processBlock(buffer, midi);
            }
        });
    const juce::StringArray labels{"8", "16", "32", "64", "128", "256"};
    for (int i = 0; i < 1000; ++i)
    {
        const auto item = entry("Audio engine/Engine control rate/" + labels[i % 6]);
        // Answers directly instead of through choose(), which would run the message loop after
        // each change and slow the changes down.
        hook.answer(item.id);
    }
    running = false;
    // After the join, this thread alone calls processBlock() and reads the voices.
    render.join();
    renderBlock();
    // The index of the last label chosen: 999 % 6 is 3, which is "64", an interval of 69 at 48000.
    const int last = 999 % 6;
    for (auto* voice : synth().getVoiceHandler().voices)
        EXPECT_EQ(voice->controlInterval, QXVTessalySynthVoice::controlIntervalFor(last, 48000.0));
    instance->processor->releaseResources();
}

TEST_F(SettingsMenu, TheAudioEngineItemsWriteTheSynthState)
{
    // Copies of a ValueTree share their data, so removals here reach the node and what the menu
    // writes can be read back through this variable.
    auto state = synth().nodeState;
    state.removeProperty("GlideMode", nullptr);
    state.removeProperty("OutputProcessedMidi", nullptr);
    auto* graph = pi()->getAudioGraphManager();
    // Removed first, so that finding the connection later proves the menu entry made it.
    graph->removeConnection(51, midiChannel, 175, midiChannel, false);

    EXPECT_TRUE(ticked("Audio engine/Glide mode/Legato")) << "a fresh node";
    // Reading the tick was enough to bring back the property removed above, now false, which
    // stands for "Legato".
    ASSERT_TRUE(state.hasProperty("GlideMode"));
    EXPECT_FALSE(static_cast<bool>(state["GlideMode"]));
    choose("Audio engine/Glide mode/Always");
    EXPECT_EQ(static_cast<int>(state["GlideMode"]), 2);
    EXPECT_TRUE(ticked("Audio engine/Glide mode/Always"));

    EXPECT_FALSE(ticked("Audio engine/Output processed MIDI"));
    choose("Audio engine/Output processed MIDI");
    EXPECT_TRUE(static_cast<bool>(state["OutputProcessedMidi"]));
    // The connection may be made after the choice returns, hence the wait. Its result is dropped
    // because the next line makes the same check with a message.
    dispatchUntil([&] { return graph->isConnected(51, midiChannel, 175, midiChannel); }, 2000);
    EXPECT_TRUE(graph->isConnected(51, midiChannel, 175, midiChannel)) << "the MIDI manipulator's output";
    EXPECT_TRUE(ticked("Audio engine/Output processed MIDI"));

    for (const bool expected : {true, false})
    {
        choose("Audio engine/Limit to one voice per note");
        EXPECT_EQ(static_cast<bool>(state["LimitToOneVoicePerNote"]), expected);
        EXPECT_EQ(ticked("Audio engine/Limit to one voice per note"), expected);
    }

    // The engine settings: the value first, then its flag; the processor's
    // hook (held back here to see the flag) applies and clears it.
    prepare(48000.0);
    auto* properties = pi()->getGlobalProperties();
    // Takes the hook out and leaves none in place, so the flags stay set long enough to be
    // checked. It has to be put back before the test ends its work with the processor.
    auto apply = std::exchange(properties->onSettingsChanged, nullptr);
    choose("Oversampling/Off");
    EXPECT_FALSE(properties->oversamplingChanged.load()) << "already in force";
    choose("Oversampling/4x");
    // The stored value is the position in the menu, not the factor: Off is 0, 2x is 1 and 4x is 2.
    // Likewise, block size 64 is stored as 3.
    EXPECT_EQ(static_cast<int>(properties->tree["OversamplingFactor"]), 2);
    EXPECT_TRUE(properties->oversamplingChanged.load());
    EXPECT_EQ(properties->getOversamplingFactor(), 2);
    choose("Audio engine/Internal block size/64");
    EXPECT_EQ(static_cast<int>(properties->tree["InternalBlockSize"]), 3);
    EXPECT_TRUE(properties->blockSizeChanged.load());
    EXPECT_TRUE(ticked("Audio engine/Internal block size/64"));
    EXPECT_TRUE(ticked("Oversampling/4x"));
    properties->onSettingsChanged = apply;
    // One call applies both waiting changes and clears both flags; the block rendered afterwards
    // runs with the new settings.
    apply();
    EXPECT_FALSE(properties->oversamplingChanged.load()) << "applied";
    EXPECT_FALSE(properties->blockSizeChanged.load());
    renderBlock();
    instance->processor->releaseResources();
}

TEST_F(SettingsMenu, TheWalkthroughAsksFirstThenLoadsTheDefaultPresetAndStarts)
{
    RecordingBusListener bus(pi(),
                             {QXVMessageNames::PRESET_LOAD_FINISHED, QXVMessageNames::BEGIN_ONBOARDING});
    writeDefaultPreset("Default.xml", "walk");
    const struct
    {
        const char* name;
        int step;
    } cases[] = {{"Explore", 8}, {"Engine", 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Reset in each round, so that "walk" can't be left over from the round before.
        synth().nodeState.setProperty("Marker", "before", nullptr);
        bus.messages.clear();
        choose(juce::String("Walkthrough/") + c.name);
        const auto asked = issuesTitled("Begin walkthrough");
        ASSERT_EQ(asked.size(), 1u);
        auto buttons = asked[0]->getButtonDescriptions();
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0].label, "Cancel");
        EXPECT_EQ(buttons[1].label, "Continue");
        EXPECT_EQ(asked[0]->getQuestion(), "Are you sure you wish to continue?");
        EXPECT_TRUE(buttons[1].action());
        // The test takes the question away itself, so the next round again finds exactly one.
        pi()->getActionableIssueManager()->removeIssue(asked[0]);
        runMessageLoopFor(20);
        EXPECT_EQ(synth().nodeState["Marker"].toString(), "walk") << "Presets/User/Default.xml";
        ASSERT_FALSE(bus.messages.empty());
        EXPECT_EQ(bus.messages.back().name, juce::String(QXVMessageNames::BEGIN_ONBOARDING));
        EXPECT_EQ(static_cast<int>(bus.messages.back().value1), c.step);
        // The load has to be reported before the walkthrough begins, so the order of the two
        // messages is checked as well as their presence.
        EXPECT_EQ(bus.messages.front().name, juce::String(QXVMessageNames::PRESET_LOAD_FINISHED))
            << "loaded first";
    }

    // Cancel loads and posts nothing.
    synth().nodeState.setProperty("Marker", "before", nullptr);
    bus.messages.clear();
    choose("Walkthrough/Explore");
    const auto asked = issuesTitled("Begin walkthrough");
    ASSERT_EQ(asked.size(), 1u);
    auto buttons = asked[0]->getButtonDescriptions();
    // "Cancel" returns true just as "Continue" does, so only the marker and the empty bus tell the
    // two apart.
    EXPECT_TRUE(buttons[0].action());
    runMessageLoopFor(20);
    EXPECT_EQ(synth().nodeState["Marker"].toString(), "before");
    EXPECT_TRUE(bus.messages.empty());

    // "Initialize preset" finds the same file.
    choose("Initialize preset");
    EXPECT_EQ(synth().nodeState["Marker"].toString(), "walk");
    EXPECT_TRUE(issuesTitled("Default preset not found").empty());
}

TEST_F(SettingsMenu, AConfirmationQueuedWhenTheEditorClosesIsDroppedWithIt)
{
    RecordingBusListener bus(pi(), {QXVMessageNames::BEGIN_ONBOARDING});
    auto& editor = instance->openEditor();
    editor.getMainView()->getTopBar().getSettingsButton().onClick();
    ASSERT_TRUE(hook.hasMenu());
    // "Explore" is also an entry under "Default view". The question asserted next shows that the
    // one found here belongs to "Walkthrough", which comes first in the menu.
    hook.answer(hook.find("Explore")->id);
    // No message loop runs between the answer and this check, so the question is queued at once
    // and is still waiting when the editor closes.
    ASSERT_EQ(issuesTitled("Begin walkthrough").size(), 1u);
    instance->closeEditor();
    runMessageLoopFor(20);
    EXPECT_TRUE(issuesTitled("Begin walkthrough").empty());
    EXPECT_TRUE(bus.messages.empty());
}

TEST_F(SettingsMenu, ThePresetSupportAndLogItemsReachTheirServices)
{
    RecordedStarts starts;
    RecordingBusListener bus(pi(), {QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP,
                                    QXVMessageNames::RESCAN_USER_PRESET_FOLDERS_COMPLETE});

    const struct
    {
        const char* path;
        juce::String argument;
    } reveals[] = {
        {"Presets and content/Show user presets", getUserPresetsFolder().getFullPathName()},
        {"Support/View logs", getLogFile().getParentDirectory().getFullPathName()},
        {"View manual", "/tessaly-manual"},
        {"Support/Get help", "/support"},
    };
    getLogFile().getParentDirectory().createDirectory();
    // Appending nothing still creates the file if it is missing, so "View logs" has something to
    // show.
    getLogFile().appendText("");
    for (const auto& r : reveals)
    {
        SCOPED_TRACE(r.path);
        starts.starts.clear();
        choose(r.path);
        ASSERT_EQ(starts.starts.size(), 1u);
        // Only the end of the last argument is compared, so what comes before it in the recorded
        // start is left open.
        EXPECT_TRUE(starts.starts[0][starts.starts[0].size() - 1].endsWith(r.argument))
            << starts.starts[0].joinIntoString(" ");
    }

    const auto count = [&](const char* name)
    {
        return std::count_if(bus.messages.begin(), bus.messages.end(),
                             [name](const QXVMessage& m) { return m.name == name; });
    };
    choose("Presets and content/Create user pack");
    EXPECT_EQ(count(QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP), 1);

    // The rescan: one pool-2 job (after the start-up one has finished).
    EXPECT_TRUE(dispatchUntil([&] { return pi()->getThreadPoolManager()->getJobInfos().empty(); }, 10000));
    bus.messages.clear();
    choose("Presets and content/Rescan preset folders");
    int rescans = 0;
    for (const auto& job : pi()->getThreadPoolManager()->getJobInfos())
        rescans += job.name == "Rescan Preset Folders" && job.poolType == 2 ? 1 : 0;
    // The job may have finished before the list is read, so 0 is as good as 1. The single
    // completion message checked below is the firm proof.
    EXPECT_LE(rescans, 1);
    EXPECT_TRUE(dispatchUntil([&] { return count(QXVMessageNames::RESCAN_USER_PRESET_FOLDERS_COMPLETE) > 0; },
                              10000));
    runMessageLoopFor(20);
    EXPECT_EQ(count(QXVMessageNames::RESCAN_USER_PRESET_FOLDERS_COMPLETE), 1);

    // The factory folder: the chooser's answer goes to the content manager.
    const auto factory = folders.root().getChildFile("Elsewhere/Factory");
    ASSERT_TRUE(factory.createDirectory());
    const auto previous = QXVBackendContentManager::setFolderChooserForTesting(
        [factory](std::function<void(const juce::File&)> chosen) { chosen(factory); });
    choose("Presets and content/Locate factory folder");
    QXVBackendContentManager::setFolderChooserForTesting(previous);
    EXPECT_EQ(settings().getProperty(globalSettingsKeys().FACTORY_FOLDER_PATH, {}).toString(),
              factory.getFullPathName());

    // Support info: collected in a job, then the notice.
    choose("Support/Collect support info");
    EXPECT_TRUE(dispatchUntil([&] { return !issuesTitled("Support info collected").empty(); }, 20000));
    EXPECT_TRUE(issuesTitled("Failed to create support zip file").empty());

    // Log settings.
    auto& logger = *pi()->getLogger();
    choose("Support/Log settings/Warning");
    // The levels count from 0 in menu order, from Trace to Error, so Warning is 3. The 2 set at
    // the end is Info.
    EXPECT_EQ(static_cast<int>(logger.getThreshold()), 3);
    EXPECT_EQ(static_cast<int>(settings().getProperty(globalSettingsKeys().LOG_LEVEL, {})), 3);
    EXPECT_TRUE(ticked("Support/Log settings/Warning"));
    EXPECT_FALSE(ticked("Support/Log settings/Info"));
    EXPECT_FALSE(ticked("Support/Log settings/Log crash reports"));
    logger.setThreshold(2);
}
