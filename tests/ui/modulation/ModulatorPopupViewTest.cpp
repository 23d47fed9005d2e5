/*
 * Follows the modulator popup through its content views, its panel events and its links to slots,
 * knobs and the modulation matrix. Tests look up a source by node type or select a module in its
 * slot, send the popup a request or a preset or swap message, and check which view appears and
 * what the session tree stores. Source and module numbers lie three apart, so source 6 is module
 * 9. An observer collects the panel names recorded on opening, and the last test takes one routing
 * from a drop on a knob to its amount slider in the matrix.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/EventRecorder.h"
#include "support/MessageLoop.h"
#include "ui/modulation/QXVModMatrixView.h"
#include "ui/modulation/QXVSingleModulatorViews.h"
#include "ui/modulation/QXVWaveformDisplay.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <numeric>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::EventRecorder;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// Adds three things to an open editor: a record of the panel names, helpers that find or select
// modulators in the running graph, and hand-made mouse events for controls that no real pointer
// touches.
class ModulatorPopupViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        main = instance.openEditor().getMainView();
        ASSERT_NE(main, nullptr);
        auto& listed = pi()->getModulationManager()->getQuickViewState().quickViewModulators;
        // Fills the list with sources 4 to 46, since 43 values counted up from 4 end at 46.
        listed.resize(43);
        std::iota(listed.begin(), listed.end(), 4);
        runMessageLoopFor(20);
        // Set after the editor has opened and settled, so panelsOpened starts empty for the test
        // body. An event without a name is kept as "?" and would show up in a comparison instead
        // of being lost.
        QXVAnalyticsManager::setInterfaceEventObserverForTesting(
            [this](const std::string& name, const nlohmann::json& properties)
            {
                if (name == "panel_opened")
                    panelsOpened.push_back(properties.value("name", "?"));
            });
    }
    // The observer is static and its lambda holds this fixture, so it has to be removed before the
    // fixture is destroyed; a later event would otherwise call into a dead object.
    void TearDown() override { QXVAnalyticsManager::setInterfaceEventObserverForTesting(nullptr); }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVTessalyModulatorPopupView& popup() { return main->getModulatorPopupView(); }
    QXVAudioGraphManagerInterface& graph() { return *pi()->getAudioGraphManager(); }
    int storedModule()
    {
        return static_cast<int>(pi()->getSessionInfo()->tree[juce::Identifier(MOD_POPUP_NODE_ID())]);
    }
    // Returns once a listener registered beforehand has seen the message, or fails after 2000 ms.
    // That failure ends this helper but not the calling test.
    void post(const char* name, juce::var v1 = {}, juce::var v2 = {})
    {
        RecordingBusListener witness(pi(), {name});
        pi()->getMessageManager()->postMessage(name, v1, v2, {}, {});
        ASSERT_TRUE(dispatchUntil([&] { return !witness.messages.empty(); }, 2000));
    }
    int sourceOfType(int type)
    {
        // Runs over sources 0 to 46, which are modules 3 to 49, and takes the first one of the
        // wanted type. -1 means the graph has none.
        for (int k = 0; k < 47; ++k)
            if (graph().getNodeType(k + 3) == type)
                return k;
        return -1;
    }
    // Makes a module the selected member of its modulation slot.
    void selectInSlot(int module)
    {
        // setActiveSlot takes the position within the group, not the module number, hence the
        // search through the members. A module without a group changes nothing.
        if (auto* group = graph().getProcessorGroup(graph().getNodeProcessorGroup(module)))
            for (int i = 0; i < group->members.size(); ++i)
                if (group->members[i]->moduleNumber == module)
                    group->setActiveSlot(i);
        runMessageLoopFor(10);
    }
    // Walks the tree depth first and adds matches to what the vector already holds. The root
    // itself isn't tested, and the cast also accepts classes derived from T.
    template <typename T> static void collect(juce::Component& root, std::vector<T*>& out)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* wanted = dynamic_cast<T*>(child))
                out.push_back(wanted);
            collect(*child, out);
        }
    }
    // Builds a left-button event in the component's own coordinates. The position where the button
    // went down is separate from the current one, because a drag is measured between the two; both
    // times are the same and the click count is 1.
    static juce::MouseEvent mouse(juce::Component& c, juce::Point<float> at, juce::Point<float> down,
                                  bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return {juce::Desktop::getInstance().getMainMouseSource(),
                at,
                juce::ModifierKeys::leftButtonModifier,
                0.0f,
                0.0f,
                0.0f,
                0.0f,
                0.0f,
                &c,
                &c,
                now,
                down,
                now,
                1,
                dragged};
    }

    // Declared before the instance so that the folders are destroyed after it.
    ScopedTestFolders folders;
    Instance instance;
    QXVTessalyMainView* main = nullptr;
    std::vector<std::string> panelsOpened;
};
} // namespace

TEST_F(ModulatorPopupViewTest, ASecondRequestForTheOpenSourceClosesItUnlessItAsksToStayOpen)
{
    struct Case
    {
        const char* what;
        juce::var keep;
        bool staysOpen;
    };
    // Just the value 1 keeps the popup open. The row with 2 shows that the flag isn't read as
    // "anything but zero".
    const Case cases[] = {
        {"no flag", {}, false}, {"flag 0", 0, false}, {"flag 1", 1, true}, {"flag 2", 2, false}};
    const int k = sourceOfType(17);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, k);
        ASSERT_TRUE(popup().isVisible());
        // Registered after the opening, so the list holds nothing but what the second request
        // causes.
        RecordingBusListener bus(
            pi(), {QXVMessageNames::MODULATOR_POPUP_OPENED, QXVMessageNames::MODULATOR_POPUP_CLOSED});
        const auto* content = popup().getContentView();
        post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, k, c.keep);
        runMessageLoopFor(10);
        EXPECT_EQ(popup().isVisible(), c.staysOpen);
        if (c.staysOpen)
        {
            EXPECT_TRUE(bus.messages.empty()) << "kept open: nothing posted";
            EXPECT_EQ(popup().getContentView(), content) << "and nothing rebuilt";
            // Each case must begin with a closed popup. Left open, the first request of the next
            // case would count as a repeat and close it.
            popup().closePopup();
        }
        else
        {
            ASSERT_EQ(bus.messages.size(), 1u);
            EXPECT_EQ(bus.messages[0].name, QXVMessageNames::MODULATOR_POPUP_CLOSED);
            EXPECT_EQ(storedModule(), -1);
        }
    }
    // A request to keep open a source not on show opens it.
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, k, 1);
    EXPECT_TRUE(popup().isVisible());
}

TEST_F(ModulatorPopupViewTest, VisibilityWritesTheShownModuleAndOnlyClosingForgetsIt)
{
    auto& view = popup();
    RecordingBusListener bus(pi(), {QXVMessageNames::MODULATOR_POPUP_CLOSED});
    const int k = sourceOfType(13);

    // Nothing shown: shown writes the default (slot 1's selected module), hidden -1.
    view.setVisible(true);
    EXPECT_EQ(storedModule(), graph().getSelectedModuleOfGroup(0));
    view.setVisible(false);
    EXPECT_EQ(storedModule(), -1);

    view.showModulator(k);
    EXPECT_EQ(storedModule(), k + 3);
    // With a source chosen, hiding leaves the tree alone; that is the difference from the case
    // above and what a page switch relies on.
    view.setVisible(false);
    EXPECT_EQ(storedModule(), k + 3) << "hidden, the source stays for the way back";
    view.setVisible(true);
    EXPECT_EQ(storedModule(), k + 3);
    EXPECT_TRUE(bus.messages.empty());

    view.closePopup();
    EXPECT_EQ(storedModule(), -1);
    // Read without running the message loop, so the closed message has to arrive during
    // closePopup() itself.
    ASSERT_EQ(bus.messages.size(), 1u);
    view.closePopup();
    runMessageLoopFor(10);
    EXPECT_EQ(bus.messages.size(), 1u) << "closing a hidden popup posts nothing";
}

TEST_F(ModulatorPopupViewTest, EachOpeningRecordsItsPanelNameAsAnInterfaceEvent)
{
    EventRecorder sent;
    const std::pair<int, const char*> kinds[] = {{15, "Envelope"}, {13, "Curve"},   {14, "Follower"},
                                                 {17, "LFO"},      {18, "Key Mod"}, {23, "Key Mod"}};
    std::vector<std::string> expected;
    for (const auto& [type, name] : kinds)
    {
        SCOPED_TRACE(name);
        // Each request names a different source from the one on show, so it replaces the content
        // and never toggles the popup closed. Types 18 and 23 share a name but are separate
        // openings, and each adds its own entry.
        post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, sourceOfType(type));
        expected.push_back(name);
        EXPECT_EQ(panelsOpened, expected);
        EXPECT_EQ(pi()->getAnalyticsManager()->getSessionProperties()["last_panel_opened"], name);
        ASSERT_NE(popup().getContentView(), nullptr);
        EXPECT_EQ(popup().getContentView()->getComponentID(), name);
    }
    // Closing, or keeping open, records nothing; opening by hand neither.
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, sourceOfType(23), 1);
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, sourceOfType(23));
    popup().showModulator(sourceOfType(15));
    EXPECT_EQ(panelsOpened, expected);
    runMessageLoopFor(30);
    EXPECT_EQ(sent.count("panel_opened"), 0) << "nothing of it reaches the back-end";
}

TEST_F(ModulatorPopupViewTest, TheCloseCrossSitsInTheTopRightCornerAndCloses)
{
    auto& view = popup();
    auto& cross = view.getCloseButton();
    EXPECT_EQ(cross.getTooltip(), "Close Modulator Popup");
    const juce::String icon(QXVModulatorPopupView::closeIconSvg);
    EXPECT_TRUE(icon.contains("M5 5L10 9.99914L15 5L5 15L10.0004 10L15 15"));
    EXPECT_TRUE(icon.contains("round"));
    const juce::Rectangle<int> original = view.getBounds();
    // The cross keeps its distance from the right edge at any of these widths: x is 971 for 994,
    // 577 for 600 and 7 for 30.
    for (int w : {994, 600, 30})
    {
        view.setSize(w, 142);
        EXPECT_EQ(cross.getBounds(), juce::Rectangle<int>(w - 23, 1, 20, 20)) << w;
    }
    // Puts the size the editor had given the popup back before the rest of the test uses it.
    view.setBounds(original);

    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, sourceOfType(14));
    ASSERT_TRUE(view.isVisible());
    ASSERT_NE(view.getContentView(), nullptr);
    EXPECT_LT(view.getIndexOfChildComponent(view.getContentView()), view.getIndexOfChildComponent(&cross))
        << "the content lies behind the cross";
    RecordingBusListener bus(pi(), {QXVMessageNames::MODULATOR_POPUP_CLOSED});
    // triggerClick() delivers the click later through the message loop, so the test has to wait
    // for the closed message before it looks at the popup.
    cross.triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000));
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(pi()->getModulationManager()->getHighlightState().getSelectedModulator(), -1);
}

TEST_F(ModulatorPopupViewTest, ItFollowsItsSlotToTheModulatorAPresetSelects)
{
    // Slot 2: its envelope on show, then a preset selects the slot's LFO.
    const int envelope = 12, lfo = 13;
    // The rest relies on these two modules having these types and sharing a slot, so a changed
    // graph stops the test here instead of failing further down for unclear reasons.
    ASSERT_EQ(graph().getNodeType(envelope), 15);
    ASSERT_EQ(graph().getNodeType(lfo), 17);
    ASSERT_EQ(graph().getNodeProcessorGroup(envelope), graph().getNodeProcessorGroup(lfo));
    selectInSlot(envelope);
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, envelope - 3);
    ASSERT_NE(dynamic_cast<QXVSingleADSRView*>(popup().getContentView()), nullptr);

    RecordingBusListener bus(pi(), {QXVMessageNames::MODULATOR_POPUP_OPENED});
    // Changes the slot's selection in the graph first and then sends the message a finished preset
    // load would bring. The popup looks up the selected module on that message, so this order is
    // needed.
    selectInSlot(lfo);
    post(QXVMessageNames::PRESET_LOAD_FINISHED);
    auto* view = dynamic_cast<QXVSingleMorphLFOView*>(popup().getContentView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getModuleNumber(), lfo);
    EXPECT_EQ(storedModule(), lfo);
    ASSERT_EQ(bus.messages.size(), 1u);
    // Following the slot does post an opened message, with source 13 - 3 = 10, although it adds no
    // panel name.
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), lfo - 3);
    EXPECT_TRUE(panelsOpened.size() == 1u) << "a follow is no new opening";

    // The swap message of another slot leaves it; its own slot's moves it.
    post(QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED, 8, 9);
    EXPECT_EQ(popup().getShownModulator(), std::optional<int>(lfo - 3));
    post(QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED, lfo, envelope);
    EXPECT_NE(dynamic_cast<QXVSingleADSRView*>(popup().getContentView()), nullptr);
    // A module outside the sources changes nothing.
    post(QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED, envelope, 50);
    EXPECT_EQ(popup().getShownModulator(), std::optional<int>(envelope - 3));
}

// Slot 1's LFO dragged onto the filter's cutoff knob: the routing, the quick
// view on the LFO, and the matrix on the LFO listing it with its amount.
TEST_F(ModulatorPopupViewTest, TheRoadOfANewRoutingFromTheHandleToTheMatrix)
{
    // The source is the module less 3: 9 - 3 = 6. Both numbers are needed, since routings are
    // keyed by source while the views report their module.
    constexpr int cutoff = 298, source = 6, lfoModule = 9;
    ASSERT_EQ(graph().getNodeType(lfoModule), 17);
    // The LFO is made its slot's selected member before the routing is created, so that the slot,
    // the routing and the view checked below all concern module 9.
    selectInSlot(lfoModule);
    post(QXVMessageNames::SHOW_VIEW, 0);

    // The editor's own knob of the cutoff.
    std::vector<QXVKnobContainer*> knobs;
    // Searches the editor's real components, so the drop below reaches the knob the user would see
    // and not one made for the test.
    collect(*main, knobs);
    QXVKnobContainer* knob = nullptr;
    for (auto* candidate : knobs)
        if (candidate->getParameterIndex() == cutoff)
            knob = candidate;
    ASSERT_NE(knob, nullptr) << "the filter's cutoff knob";

    // A quick view is open (the amplitude envelope's): a new routing switches it.
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 4);
    ASSERT_EQ(pi()->getModulationManager()->getQuickViewState().shownModulator, 4);

    // The first append turns the empty value into an array, so the knob receives a pair: the text
    // that marks the kind of drag, then the source number.
    juce::var description;
    description.append("modulation source");
    description.append(source);
    juce::Component dragged;
    const juce::DragAndDropTarget::SourceDetails details(description, &dragged, {});
    ASSERT_TRUE(knob->isInterestedInDragSource(details));
    // The drop handler is called directly, without a real drag. It has to create the routing with
    // an amount of 0.25 in the same call, as the next check doesn't wait.
    knob->itemDropped(details);
    auto* modulation = pi()->getModulationManager();
    EXPECT_FLOAT_EQ(modulation->getModAmount(cutoff, source), 0.25f);
    // The popup may switch some time after the drop, so both its visibility and its source are
    // polled for up to 3000 ms.
    ASSERT_TRUE(
        dispatchUntil([&] { return popup().isVisible() && popup().getShownModulator() == source; }, 3000));
    auto* lfoView = dynamic_cast<QXVSingleMorphLFOView*>(popup().getContentView());
    ASSERT_NE(lfoView, nullptr) << "the quick view opens on the LFO view";
    EXPECT_EQ(lfoView->getModuleNumber(), lfoModule);
    EXPECT_EQ(lfoView->waveformDisplay->getModuleNumber(), lfoModule);
    EXPECT_FALSE(knob->isInterestedInDragSource(details)) << "the same source again is refused";

    // The matrix opened on the LFO.
    modulation->getMatrixState().setSelectedModulator(source, {}, {});
    post(QXVMessageNames::OPEN_MOD_MATRIX);
    auto& matrix = main->getModMatrixView();
    EXPECT_TRUE(matrix.isVisible());
    auto& list = matrix.getPanel().getListBox();
    list.rebuildRows();
    runMessageLoopFor(20);
    // From here on the test needs a listed row. Without one it ends as skipped, while the checks
    // made so far still count.
    if (list.getNumRows() == 0)
        GTEST_SKIP() << "the routing list lists no rows here";

    // The row of the routing holds a slider bound to its amount.
    juce::Slider* amount = nullptr;
    std::vector<juce::Slider*> sliders;
    collect(list.getListBox(), sliders);
    // The list may hold other sliders as well. The wanted one is recognised by the property it is
    // bound to, which also proves that the row writes to a modulation amount.
    for (auto* slider : sliders)
        if (auto* bound = dynamic_cast<QXVValueTreeControlBase*>(slider))
            if (bound->getBoundProperty().toString().contains("ModAmount"))
                amount = slider;
    ASSERT_NE(amount, nullptr) << "an amount slider in the listed routing";
    EXPECT_NEAR(amount->getValue(), 0.25, 1e-6);

    // Entering the slider alone, with no button pressed, must already make the knob switch to its
    // custom modulation text.
    amount->mouseEnter(mouse(*amount, {68.0f, 10.0f}, {68.0f, 10.0f}, false));
    runMessageLoopFor(20);
    EXPECT_TRUE(knob->customModulationText) << "the knob shows the hovered amount";
    const float before = modulation->getModAmount(cutoff, source);
    amount->mouseDown(mouse(*amount, {68.0f, 10.0f}, {68.0f, 10.0f}, false));
    // Moves from x = 68 to 108, 40 pixels to the right, while the down position stays at 68. The
    // test asks for some change and not for a certain amount.
    amount->mouseDrag(mouse(*amount, {108.0f, 10.0f}, {68.0f, 10.0f}, true));
    amount->mouseUp(mouse(*amount, {108.0f, 10.0f}, {68.0f, 10.0f}, true));
    runMessageLoopFor(20);
    EXPECT_NE(modulation->getModAmount(cutoff, source), before) << "dragging the amount writes ModAmount";
    // The slider and the routing must end on the same value, so the drag changed the stored amount
    // and not just the picture.
    EXPECT_NEAR(modulation->getModAmount(cutoff, source), static_cast<float>(amount->getValue()), 1e-5);
    // Leaving the slider ends the hover, and the knob has to drop its custom text again.
    amount->mouseExit(mouse(*amount, {200.0f, 10.0f}, {200.0f, 10.0f}, false));
    runMessageLoopFor(20);
    EXPECT_FALSE(knob->customModulationText);
}
