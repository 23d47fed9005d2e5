// The editor closed while the effects page has something open (the effect
// selector, the rack save's file chooser, the rack preset menu): whatever
// answers or arrives after the close changes nothing, and the page leaves
// nothing attached to the processor.

#include "ui/EditorAttachments.h"
#include "ui/FileChooserHook.h"
#include "ui/MenuHook.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVSupportFolders.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/rack/QXVDraggableEffectChainPanel.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/rack/QXVTessalyEffectSelector.h"
#include "ui/shell/QXVTessalyMainView.h"

#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr int reverbType = 3;

class EffectsPageLifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        folder().deleteRecursively();
        instance = std::make_unique<Instance>(std::make_unique<CountingProcessor>());
        // Prepared, so that the rack rebuilds reach the graph's listeners.
        instance->processor->prepareToPlay(48000.0, 256);
        instance->openEditor();
        instance->closeEditor();
        runMessageLoopFor(30);
        before = Attachments::of(*instance->processor);
    }
    void TearDown() override
    {
        instance.reset();
        folder().deleteRecursively();
    }

    static juce::File folder() { return getUserSubPresetsFolder(QXVFullRackMenu::kindName); }
    TessalyAudioProcessor& processor() { return *instance->processor; }
    CountingProcessor& counting() { return static_cast<CountingProcessor&>(processor()); }
    QXVProcessorGroupBank& bank() { return *processor().getAudioGraphManager()->getProcessorGroupBank(0); }
    QXVProcessorGroup& group(int id) { return *processor().getAudioGraphManager()->getProcessorGroup(id); }

    // An editor on the effects page, its first messages delivered.
    QXVEffectsView& openOnEffectsPage()
    {
        auto& main = *instance->openEditor().getMainView();
        processor().getMessageManager()->postMessage(QXVMessageNames::SHOW_VIEW, 1, {}, {}, {});
        EXPECT_TRUE(dispatchUntil([&] { return main.getEffectPanel().isVisible(); }, 2000));
        runMessageLoopFor(40);
        return main.getEffectPanel();
    }

    // The editor goes; what was queued or left open answers afterwards.
    void closeAndCheckNothingStays()
    {
        instance->closeEditor();
        runMessageLoopFor(50);
        // A rebuild after the close reaches no view of the closed editor.
        bank().rebuildConnections();
        runMessageLoopFor(20);
        EXPECT_TRUE(Attachments::of(processor()) == before) << "listeners and bus registrations back";
    }

    ScopedTestFolders folders;
    std::unique_ptr<Instance> instance;
    Attachments before;
};

TEST_F(EffectsPageLifetime, ClosedWithTheSelectorOpenALateClickOrMessageChangesNothing)
{
    auto& page = openOnEffectsPage();
    auto& panel = page.getEffectPanel();
    auto* selector = panel.getSelector();
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(selector->isVisible()) << "slot A is empty: its selector shows";
    ASSERT_EQ(selector->groupID, 9);

    // The reverb chosen, then the selector opened again over it.
    int reverbTile = -1;
    for (const auto& [node, row] : selector->nodeToRow)
        if (group(9).getMember(node)->nodeType == reverbType)
            reverbTile = row;
    ASSERT_GE(reverbTile, 0);
    selector->rows[static_cast<size_t>(reverbTile)]->onClick();
    ASSERT_EQ(group(9).getSelectedNodeType(), reverbType);
    ASSERT_NE(panel.getEffectView(), nullptr);
    processor().getMessageManager()->postMessage(QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR, 9, {}, {},
                                                 {});
    ASSERT_TRUE(selector->isVisible());
    ASSERT_TRUE(selector->clearButton->isVisible());

    // A click on "Clear Effect" on its way (a button's click arrives as a
    // message) and a selector message from another thread, when the host
    // closes the editor.
    selector->clearButton->triggerClick();
    std::thread(
        [&]
        {
            processor().getMessageManager()->postMessage(QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR, 10,
                                                         {}, {}, {});
        })
        .join();
    const bool bypassed = group(9).isBypassed();
    const int fades = counting().fadeOuts;
    closeAndCheckNothingStays();
    EXPECT_EQ(group(9).getSelectedNodeType(), reverbType) << "the late click cleared nothing";
    EXPECT_EQ(group(9).isBypassed(), bypassed);
    EXPECT_EQ(counting().fadeOuts, fades);
}

TEST_F(EffectsPageLifetime, ClosedWithTheRackSaveChooserOpenALateAnswerWritesNothing)
{
    FileChooserHook hook;
    RecordingBusListener saved(&processor(), {QXVMessageNames::SUB_PRESET_SAVED});
    before = Attachments::of(processor()); // with the test's own listener
    auto& page = openOnEffectsPage();
    page.getRackMenu().saveButton->triggerClick();
    runMessageLoopFor(30);
    ASSERT_EQ(hook.pending.size(), 1u);

    closeAndCheckNothingStays();
    hook.answer(folder().getChildFile("late.xml"));
    runMessageLoopFor(30);
    EXPECT_FALSE(folder().getChildFile("late.xml").exists());
    EXPECT_TRUE(saved.messages.empty());
    EXPECT_EQ(bank().name, "Default");
    EXPECT_TRUE(Attachments::of(processor()) == before);
}

TEST_F(EffectsPageLifetime, ClosedWithTheRackPresetMenuOpenALateChoiceLoadsNothing)
{
    // Two rack presets on disk, the first with the slots in another order.
    {
        auto& page = openOnEffectsPage();
        std::rotate(bank().routing.begin(), bank().routing.begin() + 1, bank().routing.end());
        bank().rebuildConnections();
        ASSERT_TRUE(page.getRackMenu().saveToFile(folder().getChildFile("alpha.xml")));
        bank().routing = bank().getDefaultRouting();
        bank().rebuildConnections();
        ASSERT_TRUE(page.getRackMenu().saveToFile(folder().getChildFile("beta.xml")));
        instance->closeEditor();
        runMessageLoopFor(30);
    }
    const auto routing = bank().routing;
    const auto name = bank().name;

    MenuHook menus;
    auto& page = openOnEffectsPage();
    page.getRackMenu().nameButton->triggerClick();
    runMessageLoopFor(30);
    ASSERT_TRUE(menus.hasMenu()) << "the rack presets open in the editor's menu";
    const auto* alpha = menus.find("Alpha");
    ASSERT_NE(alpha, nullptr) << menus.topLevel();
    const int fades = counting().fadeOuts;

    closeAndCheckNothingStays();
    menus.answer(alpha->id);
    runMessageLoopFor(30);
    EXPECT_EQ(bank().routing, routing) << "the late choice loaded nothing";
    EXPECT_EQ(bank().name, name);
    EXPECT_EQ(counting().fadeOuts, fades) << "and faded nothing";
    EXPECT_TRUE(Attachments::of(processor()) == before);

    // The same menu answered while the editor is open loads the rack preset.
    auto& again = openOnEffectsPage();
    again.getRackMenu().nameButton->triggerClick();
    runMessageLoopFor(30);
    ASSERT_TRUE(menus.hasMenu());
    menus.answer(menus.find("Alpha")->id);
    runMessageLoopFor(30);
    EXPECT_EQ(bank().name, "alpha");
    EXPECT_NE(bank().routing, routing);
}

// Opened and closed many times, now and then with the selector, a chooser or
// a menu left open and answered after the close: nothing stays attached.
TEST_F(EffectsPageLifetime, ManyOpeningsWithThingsLeftOpenLeaveNothingAttached)
{
    FileChooserHook hook;
    MenuHook menus;
    for (int round = 0; round < 12; ++round)
    {
        auto& page = openOnEffectsPage();
        if (round % 3 == 1)
            page.getRackMenu().saveButton->triggerClick();
        else if (round % 3 == 2)
            page.getRackMenu().nameButton->triggerClick();
        else
            processor().getMessageManager()->postMessage(QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR, 10,
                                                         {}, {}, {});
        runMessageLoopFor(20);
        instance->closeEditor();
    }
    runMessageLoopFor(30);
    while (!hook.pending.empty())
        hook.answer(folder().getChildFile("late.xml"));
    while (menus.hasMenu())
        menus.answer(0);
    runMessageLoopFor(30);
    EXPECT_FALSE(folder().getChildFile("late.xml").exists());
    EXPECT_TRUE(Attachments::of(processor()) == before);
}
} // namespace
