/*
 * Opens a real editor on a processor instance and checks what the modulator popup builds for a
 * modulation source: which view, bound to which parameters and state properties, and what remains
 * after it closes. Tests reach the popup directly through open(), by posting bus messages, or by
 * dropping a modulation source on a knob, then read the content view and the quick view state
 * back. Sources are counted from 0 and their graph node is the source plus 3, so source 4 is node
 * 7. Much of the work is delivered by the message loop, so the helpers run it before results are
 * read.
 */
#include "ui/EditorAttachments.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVADSRNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/EventRecorder.h"
#include "support/MessageLoop.h"
#include "ui/keyboard/QXVKeysModPopup.h"
#include "ui/modulation/QXVADSRContainer.h"
#include "ui/modulation/QXVClickableWavetableContainer.h"
#include "ui/modulation/QXVSingleModulatorViews.h"
#include "ui/modulation/QXVSynthEnvelopeFollowerContainer.h"
#include "ui/modulation/QXVWaveformDisplay.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <numeric>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::EventRecorder;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// A menu's items as "id text", separators as "-", submenus as "name>" then their items.
void listItems(const juce::PopupMenu& menu, juce::StringArray& out)
{
    // The iterator walks one level only; submenus are entered by the recursion below. A submenu
    // gets no end mark in the output, so its last item is followed directly by the parent's next
    // item.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            out.add("-");
        else if (item.subMenu != nullptr)
        {
            out.add(item.text + ">");
            listItems(*item.subMenu, out);
        }
        else
            out.add(juce::String(item.itemID) + " " + item.text);
    }
}
juce::String itemsOf(QXVDropdown& dropdown)
{
    juce::StringArray out;
    listItems(*dropdown.getDropdownBase().getRootMenu(), out);
    return out.joinIntoString("|");
}

class ModulatorPopupContentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Written before openEditor(), so the setting is on disk when the editor is built. The
        // instance itself already exists at this point, being a member of the fixture.
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        main = instance.openEditor().getMainView();
        ASSERT_NE(main, nullptr);
        // Fills the quick view's list with 43 consecutive sources, 4 to 46. 46 is also the last
        // source that sourceOfType() looks at.
        auto& listed = quickView().quickViewModulators;
        listed.resize(43);
        std::iota(listed.begin(), listed.end(), 4);
        // The start-up jobs end first: what they start and stop (their
        // messages' timers and listeners) is not the test's to count.
        ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*instance.processor->getThreadPoolManager(), 30000));
        runMessageLoopFor(20);
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVTessalyModulatorPopupView& popup() { return main->getModulatorPopupView(); }
    QXVModulatorQuickViewState& quickView() { return pi()->getModulationManager()->getQuickViewState(); }
    QXVAudioGraphManagerInterface& graph() { return *pi()->getAudioGraphManager(); }
    // Posts a bus message and runs the loop until it has been delivered, for at most 2 seconds.
    // The witness is registered before posting so that it can't miss the message. A timeout is
    // recorded as a failure but ends only this helper, not the calling test.
    void post(const char* name, juce::var v1 = {}, juce::var v2 = {})
    {
        RecordingBusListener witness(pi(), {name});
        pi()->getMessageManager()->postMessage(name, v1, v2, {}, {});
        ASSERT_TRUE(dispatchUntil([&] { return !witness.messages.empty(); }, 2000));
    }
    // Takes a source index, not a node number. The returned view belongs to the popup, so don't
    // use it after the popup closes or shows another modulator.
    juce::Component* open(int k)
    {
        popup().showModulator(k);
        runMessageLoopFor(10);
        return popup().getContentView();
    }
    // Turns a row in one node's own parameter list into the global index that knobs report. The
    // tests therefore also pin the order of a node's parameters: row 0 of an LFO has to be the one
    // its rate knob controls.
    int globalIndex(int module, size_t row)
    {
        return graph().getNode(module)->parameterHandler->parameters[row]->getGlobalIndex();
    }
    // The first source whose node has this type.
    int sourceOfType(int type)
    {
        for (int k = 0; k < 47; ++k)
            if (graph().getNodeType(k + 3) == type)
                return k;
        return -1;
    }

    // Declared before the instance, so the folders are created first and removed only after the
    // instance has been destroyed.
    ScopedTestFolders folders;
    Instance instance;
    // Not owned: it points into the open editor and has to be fetched again whenever the editor is
    // closed and reopened, since popup() goes through it.
    QXVTessalyMainView* main = nullptr;
};
} // namespace

TEST_F(ModulatorPopupContentTest, EachKindGetsItsEditorNamedAndBound)
{
    struct Case
    {
        int type;
        const char* name;
    };
    // Types 18, 23 and 16 have no case of their own below; they share the default branch, which
    // expects a QXVKeysModPopup. A failed ASSERT ends the whole test, so kinds later in the list
    // are then not checked.
    for (const auto& c : {Case{15, "Envelope"}, Case{17, "LFO"}, Case{13, "Curve"}, Case{14, "Follower"},
                          Case{18, "Key Mod"}, Case{23, "Key Mod"}, Case{16, ""}})
    {
        SCOPED_TRACE(c.type);
        const int k = sourceOfType(c.type);
        ASSERT_GE(k, 0);
        auto* content = open(k);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->getName(), juce::String(c.name));
        // The content sits at the popup's origin and fills it, hence the comparison with local
        // bounds.
        EXPECT_EQ(content->getBounds(), popup().getLocalBounds());
        const int module = k + 3;
        switch (c.type)
        {
        case 15:
        {
            auto* view = dynamic_cast<QXVSingleADSRView*>(content);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->getModuleNumber(), module);
            auto& container = view->getContainer();
            // Envelope knobs 0 to 8 map one to one onto the node's parameter rows 0 to 8.
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(container.getKnob(i).getParameterIndex(),
                          globalIndex(module, static_cast<size_t>(i)))
                    << i;
            auto* node = dynamic_cast<QXVADSRNode*>(graph().getNode(module));
            // Either condition alone hides the level knob: the node's own amp envelope flag, or
            // being node 7, which is source 4.
            EXPECT_EQ(container.isLevelKnobShown(), !(node->isAmpEnvelope || module == 7));
            break;
        }
        case 17:
        {
            auto* view = dynamic_cast<QXVSingleMorphLFOView*>(content);
            ASSERT_NE(view, nullptr);
            auto& lfo = *view;
            EXPECT_EQ(lfo.rateKnob->getParameterIndex(), globalIndex(module, 0));
            EXPECT_EQ(lfo.shapeKnob->getParameterIndex(), globalIndex(module, 1));
            EXPECT_EQ(lfo.randomizeKnob->getParameterIndex(), globalIndex(module, 2));
            EXPECT_EQ(lfo.levelKnob->getParameterIndex(), globalIndex(module, 3));
            // These controls are tied to named properties of the node's state rather than to
            // parameters, so they are checked by property name instead of global index.
            EXPECT_EQ(lfo.rateModeMenu->getDropdownBase().getBoundProperty().toString(),
                      "RateTessalyMapping");
            EXPECT_EQ(lfo.snapButton->getBoundProperty().toString(), "ShapeTessalyMapping");
            EXPECT_EQ(lfo.phaseSlider->getBoundProperty().toString(), "PhaseOffset");
            EXPECT_EQ(lfo.fadeSlider->getBoundProperty().toString(), "TriggerFade");
            EXPECT_EQ(lfo.triggerMenu->getDropdownBase().getBoundProperty().toString(), "TriggerMode");
            EXPECT_EQ(lfo.waveformDisplay->getModuleNumber(), module);
            // The separator uses up no item ID here: the IDs run from 1 straight to 2 across it.
            EXPECT_EQ(itemsOf(*lfo.rateModeMenu), "1 Hz|-|2 Sync|3 Normal|4 Triplet|5 Dotted");
            EXPECT_EQ(itemsOf(*lfo.triggerMenu), "1 Free|2 Trigger|3 One-Shot");
            EXPECT_TRUE(lfo.rateKnob->getKnob().getTooltip().startsWith("LFO Rate"));
            EXPECT_TRUE(lfo.phaseSlider->getSlider().getTooltip().startsWith("Phase"));
            EXPECT_EQ(lfo.phaseSlider->resetValue, 0.0f);
            // 31 is the value at which the readout is called "Fade In", so a reset also changes
            // its name; the next test follows that through.
            EXPECT_EQ(lfo.fadeSlider->resetValue, 31.0f);
            break;
        }
        case 13:
        {
            auto* view = dynamic_cast<QXVSingleCurveView*>(content);
            ASSERT_NE(view, nullptr);
            auto& container = view->getContainer();
            EXPECT_EQ(container.nodeId, module);
            // Of the ten cursor buttons only the first is the mouse tool; 1 to 9 are all shape
            // tools and share one tooltip.
            EXPECT_EQ(container.cursorButtons[0]->getTooltip(), "Mouse Tool");
            for (size_t i = 1; i < 10; ++i)
                EXPECT_EQ(container.cursorButtons[i]->getTooltip(), "Shape Tool");
            break;
        }
        case 14:
        {
            auto* view = dynamic_cast<QXVSingleEnvFollowView*>(content);
            ASSERT_NE(view, nullptr);
            auto& container = view->getContainer();
            EXPECT_EQ(container.getAttackKnob().getParameterIndex(), globalIndex(module, 0));
            EXPECT_EQ(container.getReleaseKnob().getParameterIndex(), globalIndex(module, 1));
            EXPECT_EQ(container.getLevelKnob().getParameterIndex(), globalIndex(module, 2));
            EXPECT_EQ(container.getSourceMenu().getDropdownBase().getBoundProperty().toString(),
                      "FollowerSource");
            EXPECT_EQ(container.getInvertButton().getBoundProperty().toString(), "InvertLevel");
            // The IDs run on across both submenus, 2 to 6 and then 7 to 11, but "Sidechain" is 13,
            // so 12 is not in the menu. The extra spaces in the "Post" items are part of their
            // text.
            EXPECT_EQ(itemsOf(container.getSourceMenu()),
                      "1 Engine out|-|Post Level>|2   Osc A Post|3   Osc B Post|4   Grains Post|5   Sub Post|"
                      "6   Sampler Post|Pre Level>|7 Osc A Pre|8 Osc B Pre|9 Grains Pre|10 Sub Pre|11 "
                      "Sampler Pre|-|"
                      "13 Sidechain");
            break;
        }
        default:
            ASSERT_NE(dynamic_cast<QXVKeysModPopup*>(content), nullptr);
            break;
        }
    }
}

TEST_F(ModulatorPopupContentTest, TheLfoFadeReadoutIsNamedByItsValueAndIdleWhileFree)
{
    const int k = sourceOfType(17);
    // The tree refers to the node's live state. Values set before open() are what the new view
    // starts from, and later reads see what the controls wrote.
    auto tree = graph().getNode(k + 3)->nodeState;
    tree.setProperty("TriggerMode", 0, nullptr); // "Free": the menu stores item positions
    tree.setProperty("TriggerFade", 20, nullptr);
    auto& lfo = *dynamic_cast<QXVSingleMorphLFOView*>(open(k));
    // Right after construction.
    EXPECT_EQ(lfo.fadeSlider->getName(), "Fade Out");
    EXPECT_FALSE(lfo.fadeSlider->isEnabled());

    // ID 2 is "Trigger", one above its stored position. The synchronous notification runs the
    // callbacks before the call returns, so the next line can check the result without running the
    // message loop.
    lfo.triggerMenu->getDropdownBase().setSelectedId(2, juce::sendNotificationSync);
    EXPECT_TRUE(lfo.fadeSlider->isEnabled());
    // Tests both sides of the naming limit: 31 gives "Fade In", while 30, like the 20 set at the
    // start, gives "Fade Out".
    lfo.fadeSlider->getSlider().setValue(31.0, juce::sendNotificationSync);
    EXPECT_EQ(lfo.fadeSlider->getName(), "Fade In");
    EXPECT_EQ(static_cast<int>(tree.getProperty("TriggerFade")), 31);
    lfo.fadeSlider->getSlider().setValue(30.0, juce::sendNotificationSync);
    EXPECT_EQ(lfo.fadeSlider->getName(), "Fade Out");
    // The slider stands at 30 here, so reaching 31 shows that the reset wrote its default through
    // to the node's state.
    lfo.fadeSlider->resetToDefault(true);
    EXPECT_EQ(static_cast<int>(tree.getProperty("TriggerFade")), 31);
    EXPECT_EQ(lfo.fadeSlider->getName(), "Fade In");
    // Moves the property away from 0 first; otherwise the reset check would pass without the reset
    // doing anything.
    tree.setProperty("PhaseOffset", 0.4, nullptr);
    lfo.phaseSlider->resetToDefault(true);
    EXPECT_EQ(static_cast<float>(tree.getProperty("PhaseOffset")), 0.0f);
}

TEST_F(ModulatorPopupContentTest, AQuickViewOpeningReportsTheContentsName)
{
    EventRecorder events;
    std::vector<std::string> opened;
    // The observer is static and holds a reference to a local vector, so it must be removed before
    // this test returns. It stays in place until post() has seen the message delivered.
    QXVAnalyticsManager::setInterfaceEventObserverForTesting(
        [&opened](const std::string& name, const nlohmann::json& properties)
        {
            // The "?" fallback makes an event without a name show up as a mismatch in the
            // comparison below. Comparing the whole vector also catches a panel reported twice.
            if (name == "panel_opened")
                opened.push_back(properties.value("name", "?"));
        });
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, sourceOfType(17));
    QXVAnalyticsManager::setInterfaceEventObserverForTesting(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"LFO"});
    EXPECT_EQ(pi()->getAnalyticsManager()->getSessionProperties()["last_panel_opened"], "LFO");
    runMessageLoopFor(20);
    EXPECT_EQ(events.count("panel_opened"), 0) << "an interface event is not sent";
}

TEST_F(ModulatorPopupContentTest, PageSwitchesKeepTheQuickViewEntryOnlyForGroupedNodes)
{
    // Slot 2's LFO (source 10) belongs to processor group 1.
    const int lfo = 10;
    ASSERT_EQ(graph().getNodeType(lfo + 3), 17);
    // 18 is what getNodeProcessorGroup() gives for a node that is in no group.
    ASSERT_NE(graph().getNodeProcessorGroup(lfo + 3), 18);
    open(lfo);
    // A value that differs from the open source, so that finding 10 afterwards proves the page
    // switch wrote the entry. The 5 and 7 below serve the same way to prove that nothing was
    // written.
    quickView().shownModulator = 3;
    post(QXVMessageNames::SHOW_VIEW, 0);
    EXPECT_EQ(quickView().shownModulator, lfo);
    post(QXVMessageNames::SHOW_VIEW, 2);
    EXPECT_EQ(quickView().shownModulator, -1) << "the stream page clears it";

    // A node in no group: unchanged.
    const int key = 42;
    ASSERT_EQ(graph().getNodeProcessorGroup(key + 3), 18);
    open(key);
    quickView().shownModulator = 5;
    post(QXVMessageNames::SHOW_VIEW, 0);
    EXPECT_EQ(quickView().shownModulator, 5);

    // None shown: unchanged, except by the stream page.
    popup().closePopup();
    quickView().shownModulator = 7;
    post(QXVMessageNames::SHOW_VIEW, 0);
    EXPECT_EQ(quickView().shownModulator, 7);
    post(QXVMessageNames::SHOW_VIEW, 2);
    EXPECT_EQ(quickView().shownModulator, -1);
}

TEST_F(ModulatorPopupContentTest, ReopeningBuildsAFreshViewAndLeavesNothingBehind)
{
    const int k = sourceOfType(17);
    // One open and close before the first snapshot, so that whatever the first use of the popup
    // attaches for good is already counted in it.
    open(sourceOfType(15));
    popup().closePopup();
    runMessageLoopFor(20);
    const auto before = Attachments::of(*instance.processor);
    // Used only for the null check below, because the view it points to is gone after
    // closePopup(). It isn't compared with the second view, as a new object may be given the same
    // address.
    auto* first = open(k);
    popup().closePopup();
    auto* second = open(k);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(popup().getContentView(), second);
    EXPECT_NE(first, nullptr);
    for (int type : {13, 14, 15, 18})
        open(sourceOfType(type));
    popup().closePopup();
    // Ends on the same kind of view as was opened before the first snapshot, so both snapshots are
    // taken from the same situation.
    open(sourceOfType(15));
    popup().closePopup();
    runMessageLoopFor(20);
    const auto after = Attachments::of(*instance.processor);
    EXPECT_TRUE(after == before) << after.differencesFrom(before);
}

TEST_F(ModulatorPopupContentTest, TheEditorClosesWithEachKindOpen)
{
    for (int type : {15, 17, 13, 14, 18})
    {
        SCOPED_TRACE(type);
        open(sourceOfType(type));
        if (type == 18)
        {
            // Presses the mouse on a curve anchor and sends no release, so the editor is closed in
            // the middle of a drag.
            auto& keys = dynamic_cast<QXVKeysModPopup&>(*popup().getContentView());
            auto& anchor = keys.getView(1).getCurve().getRightAnchor();
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent down(juce::Desktop::getInstance().getMainMouseSource(), {9.0f, 9.0f},
                                        juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                        &anchor, &anchor, now, {9.0f, 9.0f}, now, 1, false);
            anchor.mouseDown(down);
        }
        // The popup is deliberately left open, so its content has to be torn down along with the
        // editor. The editor is then reopened for the next kind.
        instance.closeEditor();
        runMessageLoopFor(10);
        main = instance.openEditor().getMainView();
        ASSERT_NE(main, nullptr);
        runMessageLoopFor(10);
    }
}

TEST_F(ModulatorPopupContentTest, ASlotLfoDroppedOnAFilterCutoffOpensItsLfoView)
{
    // Slot 1's LFO: the first morphing LFO of a processor group.
    int k = -1;
    for (int s = 0; s < 47 && k < 0; ++s)
        if (graph().getNodeType(s + 3) == 17 && graph().getNodeProcessorGroup(s + 3) != 18)
            k = s;
    ASSERT_GE(k, 0);
    // The slot shows its LFO (only a slot's selected modulator can be routed).
    if (auto* group = graph().getProcessorGroup(graph().getNodeProcessorGroup(k + 3)))
        for (int i = 0; i < group->members.size(); ++i)
            if (group->members[i]->moduleNumber == k + 3)
                group->setActiveSlot(i);
    ASSERT_EQ(graph().getSelectedModuleOfGroup(graph().getNodeProcessorGroup(k + 3)), k + 3);
    auto* parameters = pi()->getParameterManager();
    auto* modulation = pi()->getModulationManager();
    int cutoff = -1;
    // The name alone does not decide: the parameter must also accept this source. The search stops
    // at the first one that meets both conditions.
    for (int i = 0; i < QXVParameterManager::numParameters && cutoff < 0; ++i)
        if (parameters->getParameter(i)->getName(64) == "Filter 1 Cutoff" &&
            modulation->canAddModulation(i, k))
            cutoff = i;
    ASSERT_GE(cutoff, 0);

    // The quick view follows drops while a modulator's view is open: the amp envelope's here.
    open(4);
    ASSERT_EQ(quickView().shownModulator, 4);
    // This knob has no parent and isn't part of the editor, so the drop can't reach the popup
    // through the component tree; what they share is the processor.
    QXVKnobContainer knob(pi());
    knob.attachToParameter(cutoff);
    juce::Component source;
    juce::var description;
    // Appending to an empty var turns it into an array, so the drag description becomes the pair
    // "modulation source" and the source index.
    description.append("modulation source");
    description.append(k);
    knob.itemDropped(juce::DragAndDropTarget::SourceDetails(description, &source, {}));
    // The popup is already visible with source 4, so visibility alone would end the wait at once;
    // the shown source must have changed to k as well.
    ASSERT_TRUE(dispatchUntil(
        [&] { return popup().isVisible() && popup().getShownModulator() == std::optional<int>(k); }, 3000));
    auto* view = dynamic_cast<QXVSingleMorphLFOView*>(popup().getContentView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getModuleNumber(), k + 3);
    EXPECT_EQ(view->waveformDisplay->getModuleNumber(), k + 3);
    EXPECT_EQ(view->rateKnob->getParameterIndex(), globalIndex(k + 3, 0));
}

TEST_F(ModulatorPopupContentTest, TheCurveViewsSlopeReadoutStartsDisabledInPercent)
{
    auto& container = dynamic_cast<QXVSingleCurveView&>(*open(sourceOfType(13))).getContainer();
    auto& slope = *container.slopeReadout;
    // The slider works on fractions from 0 to 1 and only its text is in percent, so 0.5 has to be
    // formatted with a "%" sign.
    EXPECT_EQ(slope.getSlider().getMinimum(), 0.0);
    EXPECT_EQ(slope.getSlider().getMaximum(), 1.0);
    EXPECT_TRUE(slope.getLookAndFeelOfSlider().valueToText(0.5f, true).contains("%"));
    EXPECT_FALSE(slope.isEnabled()) << "the mouse tool has no slope";
}
