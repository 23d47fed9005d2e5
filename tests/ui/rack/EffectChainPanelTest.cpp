// The effect chain over the real rack (bank 0, groups 9 to 17): layout, rows,
// selection, bypass inside fades, clicks and their events, reorder and copy
// read back from the graph, the rack bypass; real drags in an editor
// (*OnScreen*).

#include "ui/UiTestSupport.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "parameters/QXVParameterLayout.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/EventRecorder.h"
#include "support/UiDriver.h"
#include "ui/rack/QXVDraggableEffectChainPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

using namespace tessaly::test::ui;
using tessaly::test::EventRecorder;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;
using tessaly::test::XPointer;

namespace
{
// Values of nodeType that selectType() looks for among a group's members.
constexpr int reverbType = 3, chorusType = 4, emptyType = 2;

// Counts fades and lets a test look at the rack when the output fades back in.
struct FadeWatchingProcessor : CountingProcessor
{
    // Runs before the base class notes the fade-in, so it sees the rack as it is at the moment the
    // sound returns. Whatever it writes to the journal stands ahead of "fade-in".
    std::function<void()> onFadeIn;
    void fadeInOutput() override
    {
        if (onFadeIn)
            onFadeIn();
        CountingProcessor::fadeInOutput();
    }
};

// Counts rebuilds for as long as it lives. It keeps a reference to the graph and unregisters in
// its destructor, so the graph must outlive it. Rebuilds are reported through the message loop, so
// a test has to run the loop before it reads the count.
struct RebuildCounter : QXVAudioGraphManagerInterface::GraphListener
{
    explicit RebuildCounter(QXVAudioGraphManagerInterface& g) : graph(g) { graph.addGraphListener(this); }
    virtual ~RebuildCounter() { graph.removeGraphListener(this); }
    void graphRebuilt() override { ++rebuilds; }
    QXVAudioGraphManagerInterface& graph;
    int rebuilds = 0;
};

// Builds a single click by hand, so the click tests need no window. The point (100, 20) lies
// between the row's two buttons, which cover x 0 to 28 and 190 to 218.
juce::MouseEvent pressOn(juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at(100.0f, 20.0f);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0, 0, 0, 0, 0, &c, &c,
                            now, at, now, 1, false);
}

class EffectChain : public ::testing::Test
{
protected:
    // The plain pointer is kept for the tests while Instance takes ownership. It is declared ahead
    // of instance, so it is already set when instance's initialiser uses it.
    EffectChain()
        : processor(new FadeWatchingProcessor), instance(std::unique_ptr<TessalyAudioProcessor>(processor))
    {
        journal = std::make_unique<Journal>();
        processor->journal = journal.get();
        // A prepared graph rebuilds its sequence and tells its listeners.
        processor->prepareToPlay(48000.0, 256);
        // Lets the first rebuild finish here, so that it is not counted by a test that watches for
        // its own.
        tessaly::test::runMessageLoopFor(50);
    }

    QXVAudioGraphManagerInterface& graph() { return *processor->getAudioGraphManager(); }
    QXVProcessorGroupBank& bank() { return *graph().getProcessorGroupBank(0); }
    QXVProcessorGroup& group(int id) { return *graph().getProcessorGroup(id); }
    // Goes through panel(), so the first call to row() creates the whole chain.
    QXVDraggableEffectChainSlot& row(int id) { return *panel().getSlotForGroup(id); }

    // Selects the member of that node type (outside any fade, as a loaded state would).
    void selectType(int id, int type)
    {
        // Looks through the group's members for the type; if none has it, the selection stays as
        // it was. No rebuild follows, so tests refresh the row by calling graphRebuilt() or by
        // posting a message.
        auto& g = group(id);
        for (int i = 0; i < g.members.size(); ++i)
            if (g.members[i]->nodeType == type)
                g.setActiveSlot(i);
    }
    // Created on first use, so a test that needs no rows never builds them. The size of 228 by 414
    // is the one the expected row positions are based on.
    QXVDraggableEffectChainPanel& panel()
    {
        if (chain == nullptr)
        {
            chain = std::make_unique<QXVDraggableEffectChainPanel>(processor);
            chain->setSize(228, 414);
        }
        return *chain;
    }
    // The message arrives through the message loop, so the loop runs briefly before the caller
    // checks the result.
    void post(const char* name, int value)
    {
        processor->getMessageManager()->postMessage(name, value, {}, {}, {});
        tessaly::test::runMessageLoopFor(20);
    }
    // The groups in the order the graph's connections chain them, from the rack's input.
    juce::Array<int> wiredOrder()
    {
        juce::Array<int> order;
        int from = bank().inputNode->moduleNumber;
        for (int step = 0; step < 9; ++step)
            for (auto* g : bank().groups)
                if (g->inputNode != nullptr && graph().getInputSource(g->inputNode->moduleNumber, 0) == from)
                {
                    order.add(g->id);
                    from = g->outputNode->moduleNumber;
                    break;
                }
        return order;
    }
    // The ids in the order the panel holds its rows, to compare with the bank's routing.
    juce::Array<int> rowOrder()
    {
        juce::Array<int> ids;
        for (auto* s : panel().slots)
            ids.add(s->processorGroupID);
        return ids;
    }

    // Members are destroyed from the last to the first, so the chain goes before the processor it
    // was built on, and the folders go after both.
    ScopedTestFolders folders;
    FadeWatchingProcessor* processor;
    Instance instance;
    std::unique_ptr<Journal> journal;
    std::unique_ptr<QXVDraggableEffectChainPanel> chain;
};
} // namespace

TEST_F(EffectChain, NineRowsOf218By40FillTheViewportInTheBanksOrder)
{
    auto& chainPanel = panel();
    // The viewport leaves 4 pixels on the left, 6 above, 6 on the right and 8 below. The content
    // needs 9 * 40 + 8 * 5 = 400 pixels, exactly its height, so the full rack does not scroll.
    EXPECT_EQ(chainPanel.viewport.getBounds(), juce::Rectangle<int>(4, 6, 218, 400));
    EXPECT_EQ(chainPanel.contentComponent.getBounds(), juce::Rectangle<int>(0, 0, 218, 400));
    ASSERT_EQ(chainPanel.slots.size(), 9);
    for (int i = 0; i < 9; ++i)
    {
        auto& slot = *chainPanel.slots[i];
        EXPECT_EQ(slot.processorGroupID, 9 + i);
        EXPECT_EQ(slot.getBounds(), juce::Rectangle<int>(0, 45 * i, 218, 40));
        EXPECT_EQ(slot.getShownName(), "Empty");
        EXPECT_TRUE(slot.powerButton->getToggleState()) << "slots start bypassed";
    }
    // The buttons take 28 pixels at either end of the 218 wide row: 0 to 28 and 190 to 218.
    auto& a = *chainPanel.slots[0];
    EXPECT_EQ(a.powerButton->getBounds(), juce::Rectangle<int>(0, 0, 28, 40));
    EXPECT_EQ(a.selectorButton->getBounds(), juce::Rectangle<int>(190, 0, 28, 40));
    EXPECT_EQ(a.powerButton->getTooltip(), "Effect Bypass");
    EXPECT_EQ(a.selectorButton->getTooltip(), "Open Effect Selector");
    // The rack's help-text constants themselves (a copy shares their text), not texts of its own.
    const auto& rackTexts = QXVEffectHelpTexts::effectRack();
    EXPECT_EQ(a.powerButton->getTooltip().getCharPointer(), rackTexts.effectBypass.getCharPointer());
    EXPECT_EQ(a.selectorButton->getTooltip().getCharPointer(), rackTexts.openEffectSelector.getCharPointer());
    EXPECT_EQ(a.powerButton->style->colourOff.getARGB(), 0xff8d7affu);
    EXPECT_EQ(a.selectorButton->style->colourOffOver.getARGB(), 0xffe4e4ebu);
    EXPECT_EQ(a.getShadow().getStyle(), 19);

    selectType(9, chorusType);
    EXPECT_EQ(a.getShownName(), "Tarvo Chorus") << "\"Tarvo Chorus A\" without its letter";
}

TEST_F(EffectChain, TheSelectedRowIsMarkedAndItsContentDimsWhenBypassed)
{
    auto& chainPanel = panel();
    selectType(11, chorusType);
    group(11).setBypassed(false);
    // The selection and the bypass were set directly on the group, so the row is told to read them
    // again.
    row(11).graphRebuilt();
    post(QXVMessageNames::SHOW_PROCESSOR_GROUP, 11);
    // The ids start at 9, so group 11 is the third row, index 2.
    EXPECT_EQ(chainPanel.selectedIndex, 2);
    EXPECT_EQ(chainPanel.selectedGroupID, 11);
    EXPECT_TRUE(row(11).isSelected);
    EXPECT_FALSE(row(9).isSelected);
    EXPECT_EQ(row(11).getContentColour().getARGB(), 0xffe4e4ebu);
    EXPECT_EQ(row(9).getContentColour().getARGB(), 0xffa6aec0u);

    // At scale 2 the coordinates are doubled. The image is 456 pixels wide, so x 2 * 227 + 1 is
    // its last column and the bar must reach the right edge.
    const auto image = snapshotOf(chainPanel, 2.0f);
    // The bar at x W - 2 beside the third row (panel y 6 + 90 + 20), and the row's outline.
    EXPECT_TRUE(colourIs(pixelAt(image, 2 * 226, 2 * 116), 0xff8d7aff));
    EXPECT_TRUE(colourIs(pixelAt(image, 2 * 227 + 1, 2 * 116), 0xff8d7aff));
    EXPECT_FALSE(colourIs(pixelAt(image, 2 * 226, 2 * 26), 0xff8d7aff)) << "no bar beside the first row";
    // Probes the middle of the row, one unit below its top edge, with a small tolerance for the
    // colour.
    EXPECT_TRUE(colourIs(pixelAt(image, 2 * (4 + 109), 2 * (6 + 90) + 2), 0xff8d7aff, 8))
        << "the selected row's outline";

    row(11).powerButton->onClick();
    EXPECT_TRUE(group(11).isBypassed());
    EXPECT_EQ(row(11).getContentColour().getARGB(), 0xffa6aec0u) << "bypassed: dimmed";

    // A request for the effect selector moves the selection too, here to group 13 at index 4.
    post(QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR, 13);
    EXPECT_EQ(chainPanel.selectedIndex, 4);
    EXPECT_FALSE(row(11).isSelected);
}

TEST_F(EffectChain, ThePowerButtonBypassesItsSlotInsideAFade)
{
    panel();
    selectType(12, reverbType);
    group(12).setBypassed(false);
    row(12).graphRebuilt();
    // Notes the group's state at the fade-in. The joined journal then proves the order: the output
    // is silent before the bypass changes and returns only after it.
    processor->onFadeIn = [&] { journal->add(group(12).isBypassed() ? "bypassed" : "playing"); };
    // Drops whatever the set-up wrote, so the journal holds this click alone.
    journal->entries.clear();
    row(12).powerButton->onClick();
    EXPECT_EQ(journal->joined(), "fade-out, bypassed, fade-in");
    // A button that is on means bypassed, so its state is the opposite of "playing".
    EXPECT_TRUE(row(12).powerButton->getToggleState());
    row(12).powerButton->onClick();
    EXPECT_FALSE(group(12).isBypassed());
    EXPECT_FALSE(row(12).powerButton->getToggleState());

    RecordingBusListener bus(processor, {QXVMessageNames::SHOW_PROCESSOR_GROUP_SELECTOR});
    row(12).selectorButton->onClick();
    tessaly::test::runMessageLoopFor(20);
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 12);
}

TEST_F(EffectChain, ChoosingTheEmptyNodeBypassesTheSelectedSlotAndAnEffectUnbypassesIt)
{
    panel();
    // The group must start bypassed, or the change to playing below would prove nothing.
    ASSERT_TRUE(group(10).isBypassed());
    selectType(10, reverbType);
    processor->fadeOuts = processor->fadeIns = 0;
    // Group 10 now holds a reverb but is still bypassed. The message makes the panel settle that
    // mismatch, which costs one fade.
    post(QXVMessageNames::SELECTED_PROCESSOR_CHANGED, 10);
    EXPECT_FALSE(group(10).isBypassed());
    EXPECT_FALSE(row(10).powerButton->getToggleState());
    EXPECT_EQ(processor->fadeOuts, 1);
    EXPECT_EQ(processor->fadeIns, 1);

    post(QXVMessageNames::SELECTED_PROCESSOR_CHANGED, 10);
    EXPECT_EQ(processor->fadeOuts, 1) << "already matching: no fade";

    // Back to the empty node: now the slot is playing with nothing in it, so the panel bypasses it
    // with a second fade.
    selectType(10, emptyType);
    post(QXVMessageNames::SELECTED_PROCESSOR_CHANGED, 10);
    EXPECT_TRUE(group(10).isBypassed());
    EXPECT_TRUE(row(10).powerButton->getToggleState());
    EXPECT_EQ(processor->fadeOuts, 2);
}

TEST_F(EffectChain, AClickShowsTheSlotAndOpensAPanelEventOnlyForAnEffect)
{
    panel();
    EventRecorder events;
    RecordingBusListener bus(processor, {QXVMessageNames::SHOW_PROCESSOR_GROUP});
    // Calls the handler directly. The click on an empty slot still shows the group; only the event
    // is left out.
    row(9).mouseDown(pressOn(row(9)));
    tessaly::test::runMessageLoopFor(20);
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 9);
    EXPECT_EQ(events.count("panel_opened"), 0) << "an empty slot";

    selectType(14, chorusType);
    row(14).mouseDown(pressOn(row(14)));
    tessaly::test::runMessageLoopFor(20);
    ASSERT_EQ(events.count("panel_opened"), 1);
    // The event carries the name without a space, "TarvoChorus", while the row shows "Tarvo
    // Chorus".
    EXPECT_EQ(events.named("panel_opened")[0].properties()["name"], "TarvoChorus");
    EXPECT_EQ(processor->getAnalyticsManager()->getSessionProperties()["last_panel_opened"], "TarvoChorus");
}

TEST_F(EffectChain, ARackBypassDisablesEveryRowAndALoadShowsTheFirstSlotOfTheOrder)
{
    auto& chainPanel = panel();
    RebuildCounter rebuilds(graph());
    // The flag is followed by a rebuild because the rows learn of the rack bypass from that.
    bank().globallyBypassed = true;
    bank().rebuildConnections();
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return rebuilds.rebuilds > 0; }, 2000));
    for (auto* s : chainPanel.slots)
        EXPECT_FALSE(s->isEnabled());
    RecordingBusListener bus(processor, {QXVMessageNames::SHOW_PROCESSOR_GROUP});
    row(9).mouseDown(pressOn(row(9)));
    tessaly::test::runMessageLoopFor(20);
    EXPECT_TRUE(bus.messages.empty()) << "a disabled row takes no click";

    bank().globallyBypassed = false;
    // Group 12 is put first so that the checks below can tell the first slot of the order from the
    // lowest id, which is 9.
    bank().routing = {12, 9, 10, 11, 13, 14, 15, 16, 17};
    bank().rebuildConnections();
    // The row being enabled again is the sign that the rebuild has reached the panel.
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return row(9).isEnabled(); }, 2000));
    EXPECT_EQ(rowOrder(), bank().routing) << "the rows follow the rebuilt order";
    for (const char* name :
         {QXVMessageNames::EFFECT_RACK_PRESET_LOAD_FINISHED, QXVMessageNames::PRESET_LOAD_FINISHED})
    {
        // Cleared on each pass, so that either message must by itself lead to exactly one request
        // to show group 12.
        bus.messages.clear();
        processor->getMessageManager()->postMessage(name, "Effect Rack", {}, {}, {});
        tessaly::test::runMessageLoopFor(30);
        ASSERT_EQ(bus.messages.size(), 1u) << name;
        EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 12);
    }
}

TEST_F(EffectChain, AReorderRewiresTheRackOnceInsideOneFadeAndTheRowsFollow)
{
    auto& chainPanel = panel();
    RebuildCounter rebuilds(graph());
    QXVDraggableSlotContainer::SlotOrder order;
    // The order as it is after slot 9 has been dropped behind 11: ids 10 and 11 move up one place.
    for (const int id : {10, 11, 9, 12, 13, 14, 15, 16, 17})
        order.push_back(&row(id));
    processor->fadeOuts = processor->fadeIns = 0;
    chainPanel.committedOrder = order; // as the drag's commit leaves it
    chainPanel.applyOrder(order);
    tessaly::test::runMessageLoopFor(30);
    const juce::Array<int> expected{10, 11, 9, 12, 13, 14, 15, 16, 17};
    // The new order is checked in three places: the bank's list, the graph's connections and the
    // panel's rows. The fade and rebuild counts show that it was applied as one change and not row
    // by row.
    EXPECT_EQ(bank().routing, expected);
    EXPECT_EQ(wiredOrder(), expected) << "read back from the graph's connections";
    EXPECT_EQ(processor->fadeOuts, 1);
    EXPECT_EQ(processor->fadeIns, 1);
    EXPECT_EQ(rebuilds.rebuilds, 1);
    EXPECT_EQ(rowOrder(), expected);

    // An entry that is no chain row: nothing changes, the fade is released.
    struct Stranger : QXVDraggableSlot
    {
        Stranger() : QXVDraggableSlot(nullptr, nullptr) {}
    } stranger;
    // The counts are compared with each other and not with a number: what matters is that no
    // fade-out is left without its fade-in.
    chainPanel.applyOrder({&stranger});
    EXPECT_EQ(bank().routing, expected);
    EXPECT_EQ(processor->fadeOuts, processor->fadeIns);
}

TEST_F(EffectChain, ACopyGivesTheTargetTheSourcesEffectSettingsAndBypassBeforeTheFadeIsReleased)
{
    auto& chainPanel = panel();
    selectType(9, reverbType);
    group(9).setBypassed(false);
    // Every group has its own nodes, so the source's module number and parameters are not the
    // target's. The value has to be carried from one set of parameters to the other.
    const int reverbA = group(9).getSelectedNodeModuleNumber();
    const int firstParameter = parameterIndexesForModule(reverbA)[0];
    auto* parameter = processor->getParameters()[firstParameter];
    parameter->setValueNotifyingHost(0.73f);

    juce::String atRelease;
    // Records the target's node type, first parameter and bypass during the fade-in. Checking
    // after the call alone would miss settings that arrive when the sound is already back.
    processor->onFadeIn = [&]
    {
        const int module = group(12).getSelectedNodeModuleNumber();
        const auto* copied = processor->getParameters()[parameterIndexesForModule(module)[0]];
        atRelease = juce::String(group(12).getSelectedNodeType()) + " " +
                    juce::String(copied->getValue(), 2) + " " +
                    (group(12).isBypassed() ? "bypassed" : "playing");
    };
    processor->fadeOuts = processor->fadeIns = 0;
    // The target comes first, the source second.
    chainPanel.copySlotOnto(&row(12), &row(9));
    // 3 is reverbType, 0.73 the value set on the source, and "playing" its bypass state. Group 12
    // had an empty, bypassed slot before.
    EXPECT_EQ(atRelease, "3 0.73 playing");
    EXPECT_EQ(processor->fadeOuts, 1);
    EXPECT_EQ(processor->fadeIns, 1);
    EXPECT_EQ(group(9).getSelectedNodeType(), reverbType) << "the source keeps its reverb";
    EXPECT_FALSE(row(12).powerButton->getToggleState());
    EXPECT_EQ(bank().routing, bank().getDefaultRouting()) << "the order stays";

    // Onto itself: nothing copied, the fade still released.
    processor->onFadeIn = nullptr;
    chainPanel.copySlotOnto(&row(9), &row(9));
    EXPECT_EQ(processor->fadeOuts, 2);
    EXPECT_EQ(processor->fadeIns, 2);
}

TEST_F(EffectChain, TheDragImageOfARowIsRenderedAtTwiceTheEditorsScale)
{
    // Set before the editor is opened, so that it opens at this scale.
    instance.settings().setProperty("EDITOR_SCALE_FACTOR", 1.5);
    auto& editor = instance.openEditor();
    auto& chainPanel = panel();
    editor.addAndMakeVisible(chainPanel);
    const auto image = renderDragSnapshot(row(9));
    // A screen too small for the window at 1.5 lowers the editor's scale.
    const double scale = editor.getScaleFactor();
    // At 1.5 the row of 218 by 40 gives 218 * 2 * 1.5 = 654 by 40 * 2 * 1.5 = 120. The fixed
    // numbers are checked only if the editor really got that scale; the formula below holds for
    // any scale.
    if (scale == 1.5)
    {
        EXPECT_EQ(image.getWidth(), 654);
        EXPECT_EQ(image.getHeight(), 120);
    }
    EXPECT_EQ(image.getWidth(), juce::roundToInt(218 * 2 * scale));
    EXPECT_EQ(image.getHeight(), juce::roundToInt(40 * 2 * scale));
    editor.removeChildComponent(&chainPanel);

    // A plain parent is neither an editor nor a drag-and-drop container: the drag is refused, and
    // the image falls back to 218 * 2 = 436 pixels.
    juce::Component plain;
    plain.addAndMakeVisible(chainPanel);
    EXPECT_FALSE(renderComponentSnapshot(row(9), chainPanel.dragDescription, pressOn(row(9))))
        << "no drag-and-drop container: nothing starts";
    EXPECT_EQ(renderDragSnapshot(row(9)).getWidth(), 436) << "scale 1 outside an editor";
    // The chain belongs to the fixture and outlives this local parent.
    plain.removeChildComponent(&chainPanel);
}

//==============================================================================
namespace
{
// The chain in an open editor (the drag-and-drop container) on screen.
class EffectChainOnScreen : public EffectChain
{
protected:
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        // The editor is opened before the chain is placed in it, since a row finds its
        // drag-and-drop container among its parents.
        auto& editor = instance.openEditor();
        panel().setBounds(0, 38, 228, 414);
        editor.addAndMakeVisible(panel());
        driver = std::make_unique<UiDriver>(editor);
        ASSERT_TRUE(driver->isReady());
    }
    void TearDown() override
    {
        driver.reset();
        // Both can be gone by now: a skipped test never opened the editor, and one test closes it
        // and destroys the chain itself.
        if (instance.editor != nullptr && chain != nullptr)
            instance.editor->removeChildComponent(chain.get());
    }
    // Takes a height in the chain's content, where homes start every 45 pixels, and moves the real
    // pointer before it sends the matching event.
    void dragTo(QXVDraggableEffectChainSlot& pressed, float contentY)
    {
        const juce::Point<float> at(100.0f, contentY);
        pointer.moveTo(panel().contentComponent.localPointToGlobal(at).roundToInt());
        driver->drag(pressed, pressed.getLocalPoint(&panel().contentComponent, at));
        UiDriver::settle(20);
    }
    void release(QXVDraggableEffectChainSlot& pressed)
    {
        const auto screen = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        driver->release(pressed, pressed.getLocalPoint(nullptr, screen));
        UiDriver::settleUntil([&] { return !instance.editor->isDragAndDropActive(); }, 2000);
        // The drop leads to a rebuild that arrives through the message loop, so the loop runs on
        // after the drag has ended.
        UiDriver::settle(30);
    }

    // Belongs to the derived class, so it is destroyed before the editor and chain of the base
    // class.
    std::unique_ptr<UiDriver> driver;
    XPointer pointer;
};
} // namespace

TEST_F(EffectChainOnScreen, DraggingABelowCReordersTheRackWithOneFadeAndOneRewiring)
{
    RebuildCounter rebuilds(graph());
    // Counting starts here, so the totals below belong to this drag alone.
    processor->fadeOuts = processor->fadeIns = 0;
    auto& a = row(9);
    driver->press(a, {100.0f, 20.0f});
    dragTo(a, 24.0f);
    ASSERT_TRUE(panel().isDragActive());
    // y 100 lies in the third home, 90 to 130, so the row takes index 2 behind groups 10 and 11.
    dragTo(a, 100.0f); // inside C's home
    EXPECT_EQ(processor->fadeOuts, 0) << "nothing changes before the release";
    release(a);
    const juce::Array<int> expected{10, 11, 9, 12, 13, 14, 15, 16, 17};
    EXPECT_EQ(bank().routing, expected);
    EXPECT_EQ(wiredOrder(), expected);
    EXPECT_EQ(processor->fadeOuts, 1);
    EXPECT_EQ(processor->fadeIns, 1);
    EXPECT_EQ(rebuilds.rebuilds, 1);
    EXPECT_EQ(rowOrder(), expected);
    // Index 2 times the distance of 45.
    EXPECT_EQ(a.getY(), 90);

    // Released in place: no fade.
    driver->press(a, {100.0f, 20.0f});
    // The row now covers 90 to 130. A move from 110 to 112 keeps it at its index, so the number of
    // fades stays at 1.
    dragTo(a, 112.0f);
    release(a);
    EXPECT_EQ(processor->fadeOuts, 1);
}

TEST_F(EffectChainOnScreen, AnAltDragOfTheReverbOntoAnEmptySlotCopiesItAndKeepsTheOrder)
{
    selectType(9, reverbType);
    group(9).setBypassed(false);
    // The row has to read the new selection before the drag, since setting it on the group causes
    // no rebuild.
    row(9).graphRebuilt();
    auto& a = row(9);
    driver->press(a, {100.0f, 20.0f}, juce::ModifierKeys::leftButtonModifier,
                  juce::ModifierKeys(juce::ModifierKeys::altModifier));
    // y 150 lies in the fourth home, 135 to 175, which is group 12.
    dragTo(a, 150.0f); // over D
    ASSERT_TRUE(panel().isDragActive());
    EXPECT_TRUE(row(12).isCopyTarget);
    const auto image = snapshotOf(row(12), 2.0f);
    EXPECT_TRUE(colourIs(pixelAt(image, 2 * 109, 2), 0xffe4e4eb, 8)) << "the copy target's outline";
    release(a);
    EXPECT_EQ(group(12).getSelectedNodeType(), reverbType);
    EXPECT_FALSE(group(12).isBypassed());
    EXPECT_EQ(group(9).getSelectedNodeType(), reverbType);
    // A copy changes what the target holds but neither the bank's routing nor the order of the
    // rows.
    EXPECT_EQ(bank().routing, bank().getDefaultRouting());
    EXPECT_EQ(rowOrder(), bank().getDefaultRouting());
}

TEST_F(EffectChainOnScreen, ABypassedRackStartsNoDragAndShowsNoGrip)
{
    auto& a = row(9);
    driver->hover(a, {185.0f, 20.0f});
    UiDriver::settle(30);
    const auto grip = [&]
    {
        // Inside the outline, around the grip's place (185, 20).
        const auto image = snapshotOf(a, 1.0f).getClippedImage({170, 4, 30, 32});
        // Measures how wide the area in the grip's colour is; 0 means that no pixel has it.
        return paintedBounds(image, 0,
                             [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xff6c788c, 6); })
            .getWidth();
    };
    // Shown to work first: without this, a grip that never appears would pass the later check for
    // 0.
    EXPECT_GT(grip(), 0) << "the grip shows on hover";
    // The outline's top edge, brightened under the pointer.
    const auto brightTop = juce::Colour(0xff6f788a).brighter(0.4f).getARGB();
    // Takes a new snapshot on every call, so the same check serves before and after the rack is
    // bypassed.
    const auto topEdge = [&] { return pixelAt(snapshotOf(a, 2.0f), 2 * 109, 2); };
    EXPECT_TRUE(colourIs(topEdge(), brightTop, 12));

    bank().globallyBypassed = true;
    bank().rebuildConnections();
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return !a.isEnabled(); }, 2000));
    // The pointer moves to another place in the same row, so the row is still under it and only
    // its disabled state can hold back the hover look.
    driver->hover(a, {180.0f, 20.0f});
    UiDriver::settle(30);
    EXPECT_EQ(grip(), 0) << "no grip on a disabled row";
    EXPECT_FALSE(colourIs(topEdge(), brightTop, 12)) << "no hover brightening";
    driver->press(a, {100.0f, 20.0f});
    // The same movement reorders the rows when the rack is active.
    dragTo(a, 100.0f);
    EXPECT_FALSE(panel().isDragActive());
    EXPECT_FALSE(instance.editor->isDragAndDropActive());
    release(a);
}

TEST_F(EffectChainOnScreen, ClosingTheEditorDuringADragLeavesNothingBehind)
{
    auto& a = row(9);
    driver->press(a, {100.0f, 20.0f});
    dragTo(a, 60.0f);
    ASSERT_TRUE(panel().isDragActive());
    // The editor goes with the chain inside it, as the host closes it mid-drag.
    driver.reset();
    chain.reset();
    instance.closeEditor();
    // Gives callbacks that were still waiting a chance to run now that the chain and editor are
    // gone; one that still used them would show up here.
    UiDriver::settle(50);
    // No release was ever sent, so the left button would stay down in this static value and carry
    // over into the next test.
    juce::ModifierKeys::currentModifiers = {};
    // A drag that ends without a drop applies nothing, so the bank keeps its default order.
    EXPECT_EQ(bank().routing, bank().getDefaultRouting());
}
