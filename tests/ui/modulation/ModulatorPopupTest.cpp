/*
 * Drives the modulator popup of an opened editor through the message bus and direct calls. A
 * typical test posts a request, waits until the bus has delivered it, then checks that the popup,
 * the highlight state, the quick view state and the module kept in the session tree agree. Source
 * and module numbers lie three apart, so source 9 is stored as module 12, and source 47 means
 * none. A page switch that hides the popup keeps the stored module for a later reopening, while
 * closing overwrites it with -1. Pages travel as numbers: 0 Engine, 1 Effects, 2 Explore, 3 Play.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/EventRecorder.h"
#include "ui/browser/QXVBrowserView.h"
#include "ui/shell/QXVTessalyMainView.h"

#include <QXVBinaryData.h>

#include <numeric>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::EventRecorder;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// Every test gets a fresh instance with its editor already open. popup() goes through main and
// therefore needs an open editor; the other accessors go through the processor and still work once
// the editor has been closed.
class ModulatorPopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Written before the editor opens, so that the setting is already in place when the editor
        // starts.
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        main = instance.openEditor().getMainView();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // main without checking it again.
        ASSERT_NE(main, nullptr);
        // The sources with a quick view, as the editor sets them up.
        auto& listed = quickView().quickViewModulators;
        // 43 entries counted up from 4 end at 4 + 42 = 46, the last source before 47. Sources 0 to
        // 3 are left out of the list.
        listed.resize(43);
        std::iota(listed.begin(), listed.end(), 4);
        runMessageLoopFor(20);
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVTessalyModulatorPopupView& popup() { return main->getModulatorPopupView(); }
    QXVModulatorQuickViewState& quickView() { return pi()->getModulationManager()->getQuickViewState(); }
    QXVModulationHighlightState& highlight() { return pi()->getModulationManager()->getHighlightState(); }
    QXVAudioGraphManagerInterface& graph() { return *pi()->getAudioGraphManager(); }
    // Returns the raw value instead of an int, because one test stores text here and compares what
    // is left of it afterwards.
    juce::var storedModule() { return pi()->getSessionInfo()->tree[juce::Identifier(MOD_POPUP_NODE_ID())]; }
    void storeModule(const juce::var& value)
    {
        // The null undo manager keeps this write out of any undo history.
        pi()->getSessionInfo()->tree.setProperty(juce::Identifier(MOD_POPUP_NODE_ID()), value, nullptr);
    }
    void post(const char* name, juce::var v1 = {}, juce::var v2 = {})
    {
        // The witness has to listen before the message is posted, otherwise the delivery could be
        // missed and the wait below would run into its 2000 ms limit.
        RecordingBusListener witness(pi(), {name});
        pi()->getMessageManager()->postMessage(name, v1, v2, {}, {});
        // A fatal assertion leaves just this helper, not the calling test. After a timeout the
        // test is marked as failed but carries on with its next line.
        ASSERT_TRUE(dispatchUntil([&] { return !witness.messages.empty(); }, 2000));
    }
    // A slot modulator (module 8 .. 43) that its slot does not select, and the one it does.
    std::pair<int, int> unselectedSlotModule()
    {
        // Takes the first module that belongs to one of the groups 0 to 8 while another module is
        // that group's selected one. The range checks on both numbers keep the result usable as
        // sources 5 to 40 after subtracting 3.
        for (int module = 8; module <= 43; ++module)
        {
            const int group = graph().getNodeProcessorGroup(module);
            const int selected = graph().getSelectedModuleOfGroup(group);
            if (group >= 0 && group < 9 && selected >= 8 && selected <= 43 && selected != module)
                return {module, selected};
        }
        // The caller must check for -1 before using the pair, since no module may qualify.
        return {-1, -1};
    }

    // Members are destroyed in reverse order, so the folders are declared first to outlive the
    // instance that works in them. main is a plain pointer into the editor and owns nothing.
    ScopedTestFolders folders;
    Instance instance;
    QXVTessalyMainView* main = nullptr;
};
} // namespace

TEST_F(ModulatorPopupTest, StartsHiddenWithNoSourceAndItsCloseCross)
{
    auto& view = popup();
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(93, 569, 994, 142));
    // A popup that has never shown a source holds 47, which differs from the empty optional it
    // holds after a close. Both states have to be told apart here.
    ASSERT_TRUE(view.getShownModulator().has_value());
    EXPECT_EQ(*view.getShownModulator(), 47) << "no modulation source";
    EXPECT_EQ(view.getContentView(), nullptr);

    auto& cross = view.getCloseButton();
    EXPECT_TRUE(cross.isVisible());
    EXPECT_EQ(cross.styleNumber, 3);
    EXPECT_FALSE(cross.getClickingTogglesState());
    EXPECT_EQ(cross.getTooltip(), "Close Modulator Popup");
    EXPECT_EQ(cross.style->icon.getRawData(), static_cast<const void*>(QXVModulatorPopupView::closeIconSvg));
    EXPECT_EQ(cross.style->colourOff.getARGB(), 0xfff2f2f5u);
    EXPECT_EQ(cross.style->colourOffOver.getARGB(), 0xffc9c9d2u);
    // The cross starts 23 pixels left of the right edge: x = 994 - 23 = 971, and with its width of
    // 20 it ends at 991, three pixels short of the edge.
    EXPECT_EQ(cross.getBounds(), juce::Rectangle<int>(994 - 23, 1, 20, 20));

    // Closing a hidden popup says nothing.
    RecordingBusListener bus(pi(), {QXVMessageNames::MODULATOR_POPUP_CLOSED});
    view.closePopup();
    post(QXVMessageNames::CLOSE_MODULATOR_POPUP);
    // Gives a late message time to arrive; without this wait the empty check below could pass too
    // early.
    runMessageLoopFor(20);
    EXPECT_TRUE(bus.messages.empty());
    EXPECT_EQ(*view.getShownModulator(), 47) << "a source never shown is not forgotten either";
}

TEST_F(ModulatorPopupTest, APopupThatNeverShowedASourceIsDestroyedCleanly)
{
    // Built outside the main view, so its whole life, from construction over a close without
    // content to destruction, runs apart from the popup the editor owns.
    auto standalone = std::make_unique<QXVTessalyModulatorPopupView>(pi());
    standalone->setBounds(0, 0, 994, 142);
    standalone->closePopup();
    standalone.reset();
    // Nothing of it answers the bus any more.
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 9);
    EXPECT_TRUE(popup().isVisible()) << "the editor's own popup still answers";
}

TEST_F(ModulatorPopupTest, AQuickViewRequestOpensTheSourceAndTheSameRequestClosesIt)
{
    // Created before the first request, so that an event sent by the opening would be counted.
    EventRecorder events;
    RecordingBusListener bus(
        pi(), {QXVMessageNames::MODULATOR_POPUP_OPENED, QXVMessageNames::MODULATOR_POPUP_CLOSED});
    auto& view = popup();

    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 9);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.getShownModulator(), std::optional<int>(9));
    ASSERT_NE(view.getContentView(), nullptr);
    EXPECT_EQ(view.getContentView()->getBounds(), view.getLocalBounds());
    // Source 9 is module 12, and the expected name comes from that module's node type in the
    // graph. The test thus doesn't depend on which kind of modulator sits there.
    EXPECT_EQ(view.getContentView()->getName(),
              QXVTessalyModulatorPopupView::contentNameForNodeType(graph().getNodeType(12)));
    EXPECT_GT(view.getIndexOfChildComponent(&view.getCloseButton()),
              view.getIndexOfChildComponent(view.getContentView()))
        << "the cross stays in front of the content";
    // One opening has to reach three stores: the highlight and the quick view hold the source
    // number 9, the session tree holds the module number 12.
    EXPECT_EQ(highlight().getSelectedModulator(), 9);
    EXPECT_EQ(quickView().shownModulator, 9);
    EXPECT_EQ(static_cast<int>(storedModule()), 12);
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(bus.messages[0].name, QXVMessageNames::MODULATOR_POPUP_OPENED);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 9);
    EXPECT_EQ(pi()->getAnalyticsManager()->getSessionProperties()["last_panel_opened"],
              view.getContentView()->getName().toStdString());
    runMessageLoopFor(20);
    EXPECT_EQ(events.count("panel_opened"), 0) << "an interface event is not sent";

    // Asked to keep it open, the same source changes nothing.
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 9, 1);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(bus.messages.size(), 1u);

    // Another source replaces the content.
    const auto* before = view.getContentView();
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 4);
    EXPECT_EQ(view.getShownModulator(), std::optional<int>(4));
    EXPECT_NE(view.getContentView(), before);
    EXPECT_EQ(view.getContentView()->getName(), "Envelope");
    EXPECT_EQ(bus.messages.size(), 2u);

    // The same source again closes it.
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 4);
    EXPECT_FALSE(view.isVisible());
    // After a close the optional is empty rather than 47, and the two shared states and the tree
    // all go back to -1.
    EXPECT_FALSE(view.getShownModulator().has_value());
    EXPECT_EQ(highlight().getSelectedModulator(), -1);
    EXPECT_EQ(quickView().shownModulator, -1);
    EXPECT_EQ(static_cast<int>(storedModule()), -1);
    ASSERT_EQ(bus.messages.size(), 3u);
    EXPECT_EQ(bus.messages[2].name, QXVMessageNames::MODULATOR_POPUP_CLOSED);

    // Numbers that are no source do nothing.
    for (int k : {-1, 47, 200})
        post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, k);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(bus.messages.size(), 3u);
}

TEST_F(ModulatorPopupTest, TheContentIsNamedAfterTheNodeKind)
{
    struct Row
    {
        int nodeType;
        const char* name;
    };
    // Types 18 and 23 share one name. Types without a name of their own, among them 16 and 24
    // between and after the named ones, and also 0 and -1, give an empty string.
    const Row rows[] = {{13, "Curve"},   {14, "Follower"}, {15, "Envelope"}, {16, ""}, {17, "LFO"},
                        {18, "Key Mod"}, {23, "Key Mod"},  {24, ""},         {-1, ""}, {0, ""}};
    for (const auto& row : rows)
        EXPECT_EQ(QXVTessalyModulatorPopupView::contentNameForNodeType(row.nodeType), row.name)
            << row.nodeType;

    // Over the real engine: a macro, the amplitude envelope and a key source.
    const std::pair<int, const char*> sources[] = {
        {0, ""}, {4, "Envelope"}, {41, "Key Mod"}, {46, "Key Mod"}};
    for (const auto& [k, name] : sources)
    {
        // Calls the popup directly, so the names are checked apart from the request handling.
        // Source 0 still gets a content view, just one with an empty name.
        popup().showModulator(k);
        ASSERT_NE(popup().getContentView(), nullptr);
        EXPECT_EQ(popup().getContentView()->getName(), name) << k;
    }
}

TEST_F(ModulatorPopupTest, ThePageSwitchesReopenOrHideThePopup)
{
    auto& view = popup();
    RecordingBusListener bus(pi(), {QXVMessageNames::MODULATOR_POPUP_OPENED});
    post(QXVMessageNames::SHOW_VIEW, 0);
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 42);
    ASSERT_TRUE(view.isVisible());

    // Leaving for Play clears the quick view's shown source but not the tree: 42 + 3 = 45 stays
    // there, and that is what the return to Engine reads.
    post(QXVMessageNames::SHOW_VIEW, 3);
    EXPECT_FALSE(view.isVisible()) << "the Play page hides it";
    EXPECT_EQ(static_cast<int>(storedModule()), 45) << "hidden, not closed";
    EXPECT_EQ(quickView().shownModulator, -1);

    post(QXVMessageNames::SHOW_VIEW, 2);
    EXPECT_FALSE(view.isVisible()) << "nor does the Explore page show it";

    // Drops the message of the first opening, so that the counts below start with the reopening.
    bus.messages.clear();
    post(QXVMessageNames::SHOW_VIEW, 0);
    EXPECT_TRUE(view.isVisible()) << "the Engine page reopens the remembered source";
    EXPECT_EQ(view.getShownModulator(), std::optional<int>(42));
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 42);
    EXPECT_EQ(quickView().shownModulator, 42);

    // Engine and Effects both show the popup, so moving between them must keep the same content
    // object and post no second opening.
    const auto* content = view.getContentView();
    post(QXVMessageNames::SHOW_VIEW, 1);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.getContentView(), content) << "already on show: not rebuilt";
    EXPECT_EQ(quickView().shownModulator, 42);
    EXPECT_EQ(bus.messages.size(), 1u);

    post(QXVMessageNames::SHOW_VIEW, 2);
    EXPECT_FALSE(view.isVisible()) << "the Explore page hides it";
    EXPECT_EQ(static_cast<int>(storedModule()), 45) << "hidden, not closed";
    EXPECT_EQ(quickView().shownModulator, -1) << "out of the quick view's reach";

    post(QXVMessageNames::SHOW_VIEW, 1);
    EXPECT_TRUE(view.isVisible()) << "the Effects page reopens it";
    EXPECT_EQ(view.getShownModulator(), std::optional<int>(42));
    EXPECT_EQ(quickView().shownModulator, 42);
    // One message came from the return to Engine and one from this return to Effects; the move
    // from Engine to Effects with the popup open added none.
    EXPECT_EQ(bus.messages.size(), 2u);

    // Pages that do not exist change nothing.
    post(QXVMessageNames::SHOW_VIEW, 7);
    post(QXVMessageNames::SHOW_VIEW, -1);
    EXPECT_TRUE(view.isVisible());
}

// Both ways to Explore (its page button's SHOW_VIEW and the top bar's cloud
// status, which asks by SHOW_EXPLORE_VIEW) hide a popup left open on Engine or
// Effects: the bottom of the browser is painted as it is without a popup. The
// way back reopens it.
TEST_F(ModulatorPopupTest, ExploreHidesAnOpenPopupAndTheWayBackReopensIt)
{
    auto& view = popup();
    const auto area = view.getBounds();
    ASSERT_EQ(area, juce::Rectangle<int>(93, 569, 994, 142));
    // The browser's picture can be compared once it no longer changes by itself: the connection
    // state is known, the cloud mode is resolved and no search is running. Comparing earlier would
    // report loading differences as traces of the popup.
    const auto exploreSettled = [&]
    {
        auto* content = pi()->getBackendContentManager();
        auto* requests = pi()->getRequestManager();
        return main->getBrowserView().isVisible() && requests->isConnectionStateKnown() &&
               content->isCloudModeResolved() && !content->isAnySearchBusy();
    };
    post(QXVMessageNames::SHOW_VIEW, 2);
    ASSERT_TRUE(dispatchUntil(exploreSettled, 8000));
    runMessageLoopFor(50);
    // Reference pictures taken before any popup was opened. Index 0 holds scale 1 and index 1
    // holds scale 2, which the loop below relies on when it uses 1.0f + i with plain[i].
    const juce::Image plain[] = {main->createComponentSnapshot(area, true, 1.0f),
                                 main->createComponentSnapshot(area, true, 2.0f)};

    // Each way pairs the message that leads to Explore with the page it starts from; the page
    // serves again for the way back.
    const struct
    {
        const char* way;
        const char* message;
        juce::var value;
        QXVMainPage::Page from;
    } ways[] = {{"the page button", QXVMessageNames::SHOW_VIEW, 2, QXVMainPage::Engine},
                {"the cloud status", QXVMessageNames::SHOW_EXPLORE_VIEW, {}, QXVMainPage::Effects}};
    for (const auto& w : ways)
    {
        SCOPED_TRACE(w.way);
        post(QXVMessageNames::SHOW_VIEW, static_cast<int>(w.from));
        // The keep-open flag matters on the second pass. The first pass ends with source 42 on
        // show, and it stays there on the change to Effects, so a request without the flag would
        // close it.
        post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 42, 1);
        ASSERT_TRUE(view.isVisible());
        // Shows that the popup really changes the compared area. Without this check, the zero
        // difference expected later could also come from an area the popup never touches.
        EXPECT_GT(countDifferingPixels(main->createComponentSnapshot(area, true, 1.0f), plain[0], 2), 0)
            << "the popup is painted where the browser's bottom lies";

        post(w.message, w.value);
        ASSERT_TRUE(main->getBrowserView().isVisible());
        EXPECT_FALSE(view.isVisible());
        EXPECT_EQ(static_cast<int>(storedModule()), 45) << "hidden, not closed";
        // Coming back to the browser may start its loading again, so the same settled state is
        // awaited before comparing.
        ASSERT_TRUE(dispatchUntil(exploreSettled, 8000));
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(countDifferingPixels(main->createComponentSnapshot(area, true, 1.0f + i), plain[i], 2),
                      0)
                << "scale " << 1 + i << ": the browser's bottom rows as without a popup";

        post(QXVMessageNames::SHOW_VIEW, static_cast<int>(w.from));
        EXPECT_TRUE(view.isVisible()) << "open again on the way back";
        EXPECT_EQ(view.getShownModulator(), std::optional<int>(42));
    }
}

TEST_F(ModulatorPopupTest, TheEnginePagesReopenOnlyAStoredSourceOfTheGraph)
{
    struct Row
    {
        juce::var stored;
        int shown;       // -1: stays hidden
        juce::var after; // the stored value afterwards
    };
    // The shown source is the stored module less 3: 7 gives 4, 45 gives 42, and 3 gives 0, the
    // lowest source. 2 would give -1 and 50 would give 47, so neither is a source. Values that
    // can't be reopened, text included, are replaced by -1 in the tree.
    const Row rows[] = {{-1, -1, -1}, {7, 4, 7},    {45, 42, 45},   {3, 0, 3},
                        {2, -1, -1},  {50, -1, -1}, {1000, -1, -1}, {"x", -1, -1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.stored.toString());
        // Goes to Play first so that the next SHOW_VIEW is a real return to Engine. The close must
        // come before the store, because closing writes -1 over the stored module.
        post(QXVMessageNames::SHOW_VIEW, 3);
        popup().closePopup();
        storeModule(row.stored);
        post(QXVMessageNames::SHOW_VIEW, 0);
        EXPECT_EQ(popup().isVisible(), row.shown >= 0);
        if (row.shown >= 0)
        {
            EXPECT_EQ(popup().getShownModulator(), std::optional<int>(row.shown));
        }
        // Compared as text, which lets numbers and the string row go through the same check.
        EXPECT_EQ(storedModule().toString(), row.after.toString());
    }
}

TEST_F(ModulatorPopupTest, AClosedPopupStaysClosedWhateverPageComesNext)
{
    auto& view = popup();
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 20);
    ASSERT_TRUE(view.isVisible());

    RecordingBusListener bus(pi(), {QXVMessageNames::MODULATOR_POPUP_CLOSED});
    post(QXVMessageNames::SHOW_VIEW, 3);
    // The popup is hidden by the Play page but still remembers source 20. Closing it now must
    // clear that memory without announcing a close, as nothing visible was closed.
    post(QXVMessageNames::CLOSE_MODULATOR_POPUP);
    EXPECT_TRUE(bus.messages.empty()) << "hidden: nothing posted";
    EXPECT_EQ(static_cast<int>(storedModule()), -1) << "but the source is forgotten";
    post(QXVMessageNames::SHOW_VIEW, 0);
    EXPECT_FALSE(view.isVisible());

    // The cross closes a visible popup.
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 20);
    ASSERT_TRUE(view.isVisible());
    // Calls the handler directly, so the effect is there at once. The count below is read without
    // running the message loop, so the closed message has to reach the listener within this call.
    view.getCloseButton().onClick();
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(bus.messages.size(), 1u);
}

TEST_F(ModulatorPopupTest, ItFollowsASwappedSlotNodeAndThePresetsSelectedSlotNode)
{
    // The pair comes from the running graph instead of fixed numbers, so the test doesn't depend
    // on which member each slot selects.
    const auto [module, selected] = unselectedSlotModule();
    ASSERT_GE(module, 0) << "every slot selects one of several modulators";
    auto& view = popup();

    view.showModulator(module - 3);
    // The first value is the module being left, the second the one taking its place. The popup
    // shows the first, so it moves to the second.
    post(QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED, module, selected);
    EXPECT_EQ(view.getShownModulator(), std::optional<int>(selected - 3));
    EXPECT_EQ(static_cast<int>(storedModule()), selected);

    // A swap of another slot's node changes nothing.
    post(QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED, module, 40);
    EXPECT_EQ(view.getShownModulator(), std::optional<int>(selected - 3));

    // After a preset load the popup follows the node its slot now selects.
    view.showModulator(module - 3);
    post(QXVMessageNames::PRESET_LOAD_FINISHED);
    EXPECT_EQ(view.getShownModulator(), std::optional<int>(selected - 3));
    post(QXVMessageNames::PRESET_LOAD_FINISHED);
    EXPECT_EQ(view.getShownModulator(), std::optional<int>(selected - 3)) << "already on the selected node";

    // Hidden behind the Play page, a swap only moves the memory.
    post(QXVMessageNames::SHOW_VIEW, 3);
    post(QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED, selected, module);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(static_cast<int>(storedModule()), module);
    // The reopening follows the stored module, even though the slot itself still selects the other
    // one.
    post(QXVMessageNames::SHOW_VIEW, 1);
    EXPECT_EQ(view.getShownModulator(), std::optional<int>(module - 3));
}

TEST_F(ModulatorPopupTest, TheKeyDisplayLightsWhileAKeySourceIsOpen)
{
    post(QXVMessageNames::SHOW_VIEW, 0);
    auto& keys = main->getModulationToolbar().getKeyModDisplay();
    // Compares all six displays with the wanted state. allSelected(false) therefore means that
    // each one is off, not merely that some are.
    auto allSelected = [&keys](bool on)
    {
        for (int i = 0; i < 6; ++i)
            if (keys.getDisplay(i).selected != on)
                return false;
        return true;
    };
    ASSERT_TRUE(allSelected(false));
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 42);
    EXPECT_TRUE(allSelected(true));
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 9);
    EXPECT_TRUE(allSelected(false)) << "a slot modulator is not a key source";
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 44);
    EXPECT_TRUE(allSelected(true));
    popup().getCloseButton().onClick();
    EXPECT_TRUE(allSelected(false));
}

TEST_F(ModulatorPopupTest, TheEditorClosesCleanlyWithThePopupOpenAndTheNextOneReopensIt)
{
    post(QXVMessageNames::SHOW_VIEW, 0);
    post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 17);
    ASSERT_TRUE(popup().isVisible());
    // The popup goes with the editor, so main must be cleared and popup() not called until a new
    // editor is open.
    instance.closeEditor();
    main = nullptr;
    // Messages for the gone popup reach nobody.
    pi()->getMessageManager()->postMessage(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, 17, {}, {}, {});
    pi()->getMessageManager()->postMessage(QXVMessageNames::CLOSE_MODULATOR_POPUP, {}, {}, {}, {});
    runMessageLoopFor(20);
    EXPECT_EQ(static_cast<int>(storedModule()), 20) << "the project remembers the open popup";

    main = instance.openEditor().getMainView();
    ASSERT_NE(main, nullptr);
    // The stored page comes with the editor's first frame, and with it the popup.
    EXPECT_TRUE(popup().isVisible());
    EXPECT_EQ(popup().getShownModulator(), std::optional<int>(17));
    post(QXVMessageNames::SHOW_VIEW, 3);
    EXPECT_FALSE(popup().isVisible()) << "the popup belongs to the engine and effects pages";
    post(QXVMessageNames::SHOW_VIEW, 1);
    EXPECT_TRUE(popup().isVisible());
    EXPECT_EQ(popup().getShownModulator(), std::optional<int>(17));
}
