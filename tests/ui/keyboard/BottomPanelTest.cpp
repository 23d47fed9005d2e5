// The bottom panel: its children and their places at 995 x 144 and in the
// main view, the keyboard panels opened and closed by tabs, toggles, the
// close button, preset loads and the play view, the tab order swapped by a
// drop (through the editor as drag container in the *OnScreen* case), the
// separator between unselected tabs, and an idle panel that repaints nothing.

#include "ui/UiTestSupport.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/UiDriver.h"
#include "ui/instrument/QXVActionableIssueView.h"
#include "ui/keyboard/QXVBottomPanel.h"
#include "ui/keyboard/QXVGlideAndScalePanel.h"
#include "ui/keyboard/QXVTessalyKeyboard.h"
#include "ui/shell/QXVTessalyMainView.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
using Rect = juce::Rectangle<int>;

// The tests drive a bottom panel from outside and read the result back from its children's bounds
// and visibility, the session tree, the state tree of node 51 and the analytics properties. Input
// takes three ways: a property written before the panel is built, a property followed by a posted
// message, or a click, drop or direct call on the panel. Posted messages and triggered clicks take
// effect once the message loop runs, so the helpers run it before they return. Most cases place
// the panel in a bare parent component; the others use the real editor, the last of them with
// simulated mouse input.
class BottomPanel : public ::testing::Test
{
protected:
    QXVProcessorInterface* pi() { return dynamic_cast<QXVProcessorInterface*>(instance.processor.get()); }
    juce::ValueTree& session() { return pi()->getSessionInfo()->tree; }
    // Returned by value, but a juce::ValueTree is a handle to shared data, so setProperty on the
    // result still changes the node's state.
    juce::ValueTree manipulator() { return pi()->getAudioGraphManager()->getNodeStateTree(51); }
    nlohmann::json& analytics() { return pi()->getAnalyticsManager()->getSessionProperties(); }

    // A panel in a test parent at the main view's size for it.
    QXVBottomPanel& make(int width = 995, int height = 144)
    {
        // A second call in the same test replaces the panel, and references from the earlier call
        // then dangle. Properties the panel reads as it opens must be set before this call.
        panel = std::make_unique<QXVBottomPanel>(pi());
        parent.setBounds(0, 0, 1100, 200);
        parent.addAndMakeVisible(*panel);
        // This is what triggers the layout. With 0 x 0 the bounds do not change, so resized() is
        // not called and a test can look at the panel before its first layout.
        panel->setBounds(0, 0, width, height);
        return *panel;
    }
    void showView(int view)
    {
        // The message carries no view number, so the property has to be in place before the
        // message is handled.
        session().setProperty(viewKeys().SELECTED_PANEL_ID, view, nullptr);
        pi()->getMessageManager()->postMessage(QXVMessageNames::SELECTED_PANEL_ID_CHANGED, {}, {}, {}, {});
        runMessageLoopFor(30);
    }
    void presetLoaded()
    {
        // Stands in for the end of a preset load; no preset is read. Tests write the values a
        // preset would bring into the node state first.
        pi()->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {});
        runMessageLoopFor(30);
    }
    static void click(juce::Button& button)
    {
        // The click is posted, not run here, so the handler's effects can be seen only after the
        // message loop has had its turn.
        button.triggerClick();
        runMessageLoopFor(30);
    }
    // A missing property converts to 0, the same number as "no panel open".
    int stored() { return static_cast<int>(session()[SELECTED_KEYBOARD_PANEL()]); }
    bool on(const char* property) { return static_cast<bool>(manipulator()[property]); }

    // Members are destroyed in reverse order: the panel goes first, while the processor it was
    // given still exists, and the folders go after the instance that uses them.
    ScopedTestFolders folders;
    Instance instance;
    juce::Component parent;
    std::unique_ptr<QXVBottomPanel> panel;
};

TEST_F(BottomPanel, BuildsItsChildrenInOrderAndLaysThemOutAcrossItsWidth)
{
    auto& p = make(0, 0);
    const std::vector<juce::Component*> order{
        &p.getKeyboard(),   &p.getArpPanel(), &p.getChordPanel(), &p.getGlideAndScalePanel(),
        &p.getWheelPanel(), &p.getArpTab(),   &p.getChordTab(),   &p.getCloseButton()};
    std::vector<juce::Component*> children;
    for (auto* child : p.getChildren())
        if (dynamic_cast<QXVComponentShadow*>(child) == nullptr) // each child's shadow lies behind it
            children.push_back(child);
    // Children are listed from back to front, so this fixes which one covers which as well as the
    // order of creation.
    EXPECT_EQ(children, order);
    EXPECT_EQ(p.getArpTab().powerButton->getTooltip(), "Arpeggiator Bypass");
    EXPECT_EQ(p.getChordTab().powerButton->getTooltip(), "Chord Gen Bypass");
    EXPECT_EQ(p.getArpTab().text, "Arp");
    EXPECT_EQ(p.getChordTab().text, "Chord");
    EXPECT_TRUE(p.getGlideAndScalePanel().isCompactMode()) << "the first view message chooses the look";

    // The columns add up with one-pixel gaps: the wheels cover x 1 to 143, the area 145 to 864,
    // and the glide panel 866 to 994, which ends at the width of 995.
    p.setSize(995, 144);
    EXPECT_EQ(p.getWheelPanel().getBounds(), Rect(1, 1, 143, 142));
    EXPECT_EQ(p.getPanelArea(), Rect(145, 0, 720, 144));
    EXPECT_EQ(p.getGlideAndScalePanel().getBounds(), Rect(866, 1, 129, 142));
    EXPECT_EQ(p.getCloseButton().getBounds(), Rect(844, 1, 20, 20));
    // The slots overlap by two rows: the upper covers y 1 to 72, the lower 71 to 142. That is why
    // it matters which tab lies in front.
    EXPECT_EQ(p.getTabSlots()[0], Rect(1, 1, 25, 72));
    EXPECT_EQ(p.getTabSlots()[1], Rect(1, 71, 25, 72));
    EXPECT_EQ(p.getTabColumn(), Rect(1, 1, 25, 142));
    EXPECT_EQ(p.getKeyboard().getBounds(), p.getPanelArea()) << "closed, the keyboard fills the panel area";
    EXPECT_EQ(p.getKeyboard().compact, 0);
    EXPECT_EQ(p.getCloseButton().getTooltip(), "");
    EXPECT_FALSE(p.getCloseButton().isVisible());

    for (int n : {QXVBottomPanel::arpeggiatorPanel, QXVBottomPanel::chordGeneratorPanel})
    {
        SCOPED_TRACE(n);
        p.setSelectedKeyboardPanel(n);
        // The cast gives both branches a common type, which the conditional operator needs to
        // yield one reference.
        auto& shown = n == 2 ? static_cast<juce::Component&>(p.getArpPanel()) : p.getChordPanel();
        auto& hidden = n == 2 ? static_cast<juce::Component&>(p.getChordPanel()) : p.getArpPanel();
        EXPECT_TRUE(shown.isVisible());
        EXPECT_FALSE(hidden.isVisible());
        // Open, the height of 144 splits into the panel at y 1 to 82, a free row at 83 and the
        // keyboard from 84 with 60 rows.
        EXPECT_EQ(shown.getBounds(), Rect(146, 1, 718, 82));
        EXPECT_EQ(p.getKeyboard().getBounds(), Rect(145, 84, 720, 60));
        EXPECT_EQ(p.getKeyboard().compact, 1);
        EXPECT_TRUE(p.getCloseButton().isVisible());
        EXPECT_EQ(p.getCloseButton().getTooltip(), n == 2 ? "Close Arpeggiator" : "Close Chord Generator");
    }

    // The three columns, and narrower panels shrink the glide column first.
    const struct
    {
        // The area starts at x 145 and takes up to 720, and the glide column starts at 866 and
        // takes up to 129. At 900 that leaves 900 - 866 = 34 for glide, at 865 nothing. At 600 the
        // area itself shrinks to 600 - 145 = 455, and at 100 the wheels, from x 1, keep 99.
        int width, wheels, area, glide;
    } widths[] = {{1000, 143, 720, 129}, {995, 143, 720, 129}, {900, 143, 720, 34},
                  {865, 143, 720, 0},    {600, 143, 455, 0},   {100, 99, 0, 0}};
    for (const auto& c : widths)
    {
        SCOPED_TRACE(c.width);
        p.setSize(c.width, 144);
        EXPECT_EQ(p.getWheelPanel().getWidth(), c.wheels);
        EXPECT_EQ(p.getPanelArea().getWidth(), c.area);
        EXPECT_EQ(p.getGlideAndScalePanel().getWidth(), c.glide);
    }
}

TEST_F(BottomPanel, TheMainViewHoldsOnePanelAlongItsFoot)
{
    auto& editor = instance.openEditor();
    auto& main = *editor.getMainView();
    auto& bottom = main.getBottomPanel();
    EXPECT_EQ(bottom.getParentComponent(), &main);
    // The same size as make() uses by default, so the figures checked in the other cases hold for
    // the real view.
    EXPECT_EQ(bottom.getBounds(), Rect(92, 568, 995, 144));
    EXPECT_TRUE(bottom.isVisible());
    EXPECT_EQ(bottom.getPanelArea(), Rect(145, 0, 720, 144));
    // A higher child index lies further in front: the panel covers the play view and is itself
    // covered by the top bar.
    EXPECT_GT(main.getIndexOfChildComponent(&bottom), main.getIndexOfChildComponent(&main.getPlayView()));
    EXPECT_LT(main.getIndexOfChildComponent(&bottom), main.getIndexOfChildComponent(&main.getTopBar()));
    int panels = 0;
    for (auto* child : main.getChildren())
        panels += dynamic_cast<QXVBottomPanel*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(panels, 1);
}

// The table of the open panel's states, in one session, step by step.
TEST_F(BottomPanel, TabsTogglesCloseButtonPresetLoadsAndThePlayViewMoveTheOpenPanel)
{
    // A stored arpeggiator opens at the first layout and switches it on.
    session().setProperty(SELECTED_KEYBOARD_PANEL(), 2, nullptr);
    // Set to false before the panel exists, so the true found after the first layout must come
    // from the panel.
    manipulator().setProperty("ArpActive", false, nullptr);
    auto& p = make();
    EXPECT_EQ(p.getSelectedKeyboardPanel(), 2);
    EXPECT_TRUE(on("ArpActive"));
    EXPECT_TRUE(p.getArpPanel().isVisible());
    EXPECT_TRUE(p.getArpPanel().isArpeggiatorActive());
    EXPECT_TRUE(p.getArpTab().isSelected);

    // A preset without the arpeggiator closes its panel.
    manipulator().setProperty("ArpActive", false, nullptr);
    presetLoaded();
    EXPECT_EQ(p.getSelectedKeyboardPanel(), 0);
    EXPECT_EQ(stored(), 0);
    EXPECT_FALSE(p.getArpPanel().isVisible());

    // Switching the arpeggiator on opens its panel, with one event.
    analytics()["last_panel_opened"] = "none";
    // The marker "none" written before the click tells a fresh event from a value left by an
    // earlier step.
    click(*p.getArpTab().powerButton);
    EXPECT_TRUE(on("ArpActive"));
    EXPECT_EQ(p.getSelectedKeyboardPanel(), 2);
    EXPECT_EQ(stored(), 2);
    EXPECT_TRUE(p.getArpPanel().isVisible());
    EXPECT_EQ(analytics()["last_panel_opened"], "Arp");

    // The selected tab again: the same state, no second event.
    analytics()["last_panel_opened"] = "none";
    // Calling onClick directly runs the handler at once, so no message loop is needed before the
    // checks.
    p.getArpTab().onClick();
    EXPECT_EQ(p.getSelectedKeyboardPanel(), 2);
    EXPECT_EQ(analytics()["last_panel_opened"], "none");

    // The chord tab switches the chord generator on and opens it.
    p.getChordTab().onClick();
    EXPECT_EQ(p.getSelectedKeyboardPanel(), 1);
    EXPECT_TRUE(on("ChordActive"));
    EXPECT_TRUE(p.getChordPanel().isVisible());
    EXPECT_FALSE(p.getArpPanel().isVisible());
    EXPECT_EQ(analytics()["last_panel_opened"], "Chord");

    // Closing leaves the generator on.
    click(p.getCloseButton());
    EXPECT_EQ(p.getSelectedKeyboardPanel(), 0);
    EXPECT_TRUE(on("ChordActive"));
    EXPECT_FALSE(p.getChordPanel().isVisible());
    EXPECT_FALSE(p.getCloseButton().isVisible());

    // Switching the open generator off closes its panel; off while closed changes nothing else.
    p.getChordTab().onClick();
    // The tab's onClick just before has opened panel 1 with the generator on, so this click turns
    // it off.
    click(*p.getChordTab().powerButton);
    EXPECT_FALSE(on("ChordActive"));
    EXPECT_EQ(p.getSelectedKeyboardPanel(), 0);
    // The arpeggiator has been on since its own power click above; opening and closing the chord
    // panel did not switch it off. This click therefore turns it off while no panel is open.
    click(*p.getArpTab().powerButton);
    EXPECT_FALSE(on("ArpActive"));
    EXPECT_EQ(p.getSelectedKeyboardPanel(), 0);

    // The play view shows the keyboard alone and brings the open panel back afterwards.
    p.getArpTab().onClick();
    showView(3);
    EXPECT_EQ(p.getSelectedKeyboardPanel(), 0);
    // The stored number is 0 during the play view, so the 2 that returns with showView(0) cannot
    // have been read from this property.
    EXPECT_EQ(stored(), 0);
    EXPECT_FALSE(p.getArpTab().isVisible());
    EXPECT_FALSE(p.getChordTab().isVisible());
    EXPECT_FALSE(p.getShadow().isVisible());
    EXPECT_TRUE(p.getGlideAndScalePanel().isCompactMode());
    EXPECT_EQ(p.getKeyboard().compact, 0);
    EXPECT_EQ(p.getKeyboard().getBounds(), p.getPanelArea());
    showView(0);
    EXPECT_EQ(p.getSelectedKeyboardPanel(), 2);
    EXPECT_TRUE(p.getArpPanel().isVisible());
    EXPECT_TRUE(p.getArpTab().isVisible());
    EXPECT_TRUE(p.getChordTab().isVisible());
    EXPECT_TRUE(p.getShadow().isVisible());
    EXPECT_FALSE(p.getGlideAndScalePanel().isCompactMode());

    // Without a stored view the global default stands in.
    session().removeProperty(viewKeys().SELECTED_PANEL_ID, nullptr);
    // The message is posted by hand below because showView() would write the session property
    // again and hide the fallback. The view before this step had its tabs visible, so their
    // disappearance shows that the default was used.
    instance.settings().setProperty(viewKeys().DEFAULT_VIEW, 3);
    pi()->getMessageManager()->postMessage(QXVMessageNames::SELECTED_PANEL_ID_CHANGED, {}, {}, {}, {});
    runMessageLoopFor(30);
    EXPECT_TRUE(p.getGlideAndScalePanel().isCompactMode());
    EXPECT_FALSE(p.getArpTab().isVisible());
}

TEST_F(BottomPanel, AStoredNumberThatNamesNoPanelOpensNone)
{
    // Two numbers outside the known panels and a text. A juce::var holding "abc" converts to the
    // integer 0, which already means closed.
    for (const juce::var& value : {juce::var(7), juce::var(-1), juce::var("abc")})
    {
        SCOPED_TRACE(value.toString().toStdString());
        session().setProperty(SELECTED_KEYBOARD_PANEL(), value, nullptr);
        auto& p = make();
        EXPECT_EQ(p.getSelectedKeyboardPanel(), 0);
        EXPECT_EQ(p.getKeyboard().getBounds(), p.getPanelArea());
        EXPECT_FALSE(p.getCloseButton().isVisible());
    }
}

TEST_F(BottomPanel, ATabDroppedInTheOtherHalfSwapsTheTabs)
{
    auto& p = make();
    const auto tabDrag = [&](const char* text)
    {
        // Appending to an empty var turns it into an array, here the kind of drag followed by the
        // tab's text. The source component is the arp tab for both texts, so the text alone tells
        // the two apart.
        juce::var description;
        description.append("keyboard_tab");
        description.append(text);
        return juce::DragAndDropTarget::SourceDetails(description, &p.getArpTab(), {});
    };
    // The entry point matters as well as the drop point: a drop counts as a swap when the two lie
    // in different halves of the panel, whose middle is at y 72. The details are copied so that
    // each call can move the position freely.
    const auto drop = [&](const juce::DragAndDropTarget::SourceDetails& drag, int fromY, int toY)
    {
        auto at = drag;
        at.localPosition = {12, fromY};
        p.itemDragEnter(at);
        at.localPosition = {12, toY};
        p.itemDropped(at);
    };
    // The starting order is read from the node instead of assumed: true puts the arpeggiator's tab
    // on top, false the chord's.
    const bool before = on("RouteArpIntoChord");
    auto& topTab = before ? p.getArpTab() : p.getChordTab();
    auto& lowerTab = before ? p.getChordTab() : p.getArpTab();
    EXPECT_EQ(topTab.getBounds(), p.getTabSlots()[0]);
    EXPECT_TRUE(topTab.curveTopLeft && !topTab.curveBottomLeft);
    EXPECT_TRUE(lowerTab.curveBottomLeft && !lowerTab.curveTopLeft);

    drop(tabDrag("Arp"), 20, 60);
    EXPECT_EQ(on("RouteArpIntoChord"), before) << "dropped in its own half";
    EXPECT_EQ(topTab.getBounds(), p.getTabSlots()[0]);

    // From 20 to 110 crosses the middle at 72, where 20 to 60 above did not. The text stays "Arp"
    // even if the chord tab is on top, so the start position decides the half the drag came from.
    drop(tabDrag("Arp"), 20, 110);
    EXPECT_EQ(on("RouteArpIntoChord"), !before);
    EXPECT_EQ(lowerTab.getBounds(), p.getTabSlots()[0]);
    EXPECT_EQ(topTab.getBounds(), p.getTabSlots()[1]);
    EXPECT_TRUE(lowerTab.curveTopLeft && !lowerTab.curveBottomLeft);
    EXPECT_EQ(p.getChildComponent(p.getNumChildComponents() - 1), &lowerTab) << "the top tab lies in front";

    drop(tabDrag("Chord"), 120, 10);
    EXPECT_EQ(on("RouteArpIntoChord"), before) << "whichever tab was on top";
    EXPECT_EQ(topTab.getBounds(), p.getTabSlots()[0]);

    // A preset's order is taken on its load; the selected panel stays.
    p.setSelectedKeyboardPanel(1);
    // The order is back at its starting value here, so this write is a real change.
    manipulator().setProperty("RouteArpIntoChord", !before, nullptr);
    presetLoaded();
    EXPECT_EQ(lowerTab.getBounds(), p.getTabSlots()[0]);
    EXPECT_EQ(p.getSelectedKeyboardPanel(), 1);

    juce::var other;
    other.append("scale_degree_button");
    other.append("4");
    // One has the right shape but another kind, one is a plain string instead of an array, and one
    // is an empty array with no first element to look at.
    for (const auto& description : {other, juce::var("keyboard_tab"), juce::var(juce::Array<juce::var>())})
        EXPECT_FALSE(p.isInterestedInDragSource({description, &p.getArpTab(), {}}));
    EXPECT_TRUE(p.isInterestedInDragSource(tabDrag("Chord")));
}

TEST_F(BottomPanel, TheSeparatorShowsOnlyBetweenUnselectedVisibleTabs)
{
    auto& p = make();
    const auto separatorAt = [&](int x)
    {
        // A new snapshot for each call, so the pixel shows the panel's present state. Row 72 lies
        // where the two tab slots meet.
        const auto image = snapshotOf(p);
        return pixelAt(image, x, 72);
    };
    // Two points, one near the right edge of the column, which ends at x 25, show that the line
    // spans the tabs.
    EXPECT_TRUE(colourIs(separatorAt(10), 0xff6f788au));
    EXPECT_TRUE(colourIs(separatorAt(24), 0xff6f788au));
    // Selecting either tab has to remove the line; going back to 0 afterwards makes sure that the
    // play view alone is what hides it in the last check.
    p.setSelectedKeyboardPanel(1);
    EXPECT_FALSE(coloursMatch(separatorAt(10), 0xff6f788au));
    p.setSelectedKeyboardPanel(0);
    showView(3);
    EXPECT_FALSE(coloursMatch(separatorAt(10), 0xff6f788au));
}

TEST_F(BottomPanel, TheKeyboardOpensAtTheStoredLowestKeyClampedIntoItsRange)
{
    session().removeProperty(LOWEST_VISIBLE_KEY(), nullptr);
    EXPECT_EQ(make().getKeyboard().getLowestVisibleKey(), 53.0f);
    // 2 lies below the keyboard's range and comes out as 5, its lower limit. The panel is built
    // again because the key is taken as the keyboard opens.
    session().setProperty(LOWEST_VISIBLE_KEY(), 2.0, nullptr);
    EXPECT_EQ(make().getKeyboard().getLowestVisibleKey(), 5.0f);
}

// Idle: closed, with a panel open and in the play view, nothing repaints.
TEST_F(BottomPanel, AnIdlePanelRepaintsNothing)
{
    auto& p = make();
    // 0, 2 and 1 are panel numbers; the negative entry is a marker for the play view and is never
    // passed to the panel. It comes last because the view would stay in force for the entries
    // after it.
    for (int state : {0, 2, 1, -3})
    {
        SCOPED_TRACE(state);
        if (state < 0)
            showView(3);
        else
            p.setSelectedKeyboardPanel(state);
        // Repaints caused by the switch itself must be over before counting starts.
        runMessageLoopFor(120);
        // The component takes ownership of the image, so nothing deletes the counter here. Setting
        // nullptr at the end of the round destroys it, and the pointer must not be used after
        // that.
        auto* counter = new RepaintCounter;
        p.setCachedComponentImage(counter);
        counter->repaints = 0; // installing it repaints once
        runMessageLoopFor(300);
        EXPECT_EQ(counter->repaints, 0);
        // Without this check a count of zero could also mean that the counter sees no repaints at
        // all.
        p.getKeyboard().repaint();
        EXPECT_GT(counter->repaints, 0) << "a child's repaint reaches the counter";
        p.setCachedComponentImage(nullptr);
    }
}
// A real drag of the top tab through the editor: dropped in its own half it
// changes nothing, in the other half the tabs swap.
TEST(BottomPanelOnScreen, ATabDraggedIntoTheOtherHalfSwapsTheTabs)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    ScopedTestFolders folders;
    Instance instance;
    auto& editor = instance.openEditor();
    UiDriver driver(editor);
    ASSERT_TRUE(driver.isReady());
    auto& panel = editor.getMainView()->getBottomPanel();
    // A handle to the node's live state, so reads after a drop see the new order without fetching
    // the tree again.
    auto state = instance.processor->getAudioGraphManager()->getNodeStateTree(51);
    const bool before = static_cast<bool>(state["RouteArpIntoChord"]);
    auto& top = before ? panel.getArpTab() : panel.getChordTab();
    // The notice queued at start covers the editor with its pop-up.
    for (auto* child : editor.getMainView()->getChildren())
        if (dynamic_cast<QXVActionableIssueView*>(child) != nullptr)
            child->setVisible(false);
    const auto dragTo = [&](float y)
    {
        // The press and the first short move use the tab's own coordinates, so the drag begins on
        // the tab; the following moves use the panel's. Both calls can press on the same tab at
        // the top, because the first drop leaves it there.
        driver.press(top, {12.0f, 40.0f});
        driver.drag(top, {12.0f, 48.0f});
        driver.drag(panel, {12.0f, y - 10.0f});
        driver.drag(panel, {12.0f, y});
        // Checked before the release, since a drag that never started would leave the order
        // unchanged and look just like a correct drop in the same half.
        EXPECT_TRUE(editor.isDragAndDropActive());
        driver.release(panel, {12.0f, y});
        // The end of the drag is waited for, with a limit, so that the state is not read while the
        // drop is still under way.
        EXPECT_TRUE(UiDriver::settleUntil([&] { return !editor.isDragAndDropActive(); }, 2000));
        UiDriver::settle(30);
    };
    dragTo(60.0f);
    EXPECT_EQ(static_cast<bool>(state["RouteArpIntoChord"]), before);
    EXPECT_EQ(top.getBounds(), panel.getTabSlots()[0]);
    // The middle is at y 72: 60 stayed above it, 115 lies below, so this drop swaps the tabs.
    dragTo(115.0f);
    EXPECT_EQ(static_cast<bool>(state["RouteArpIntoChord"]), !before);
    EXPECT_EQ(top.getBounds(), panel.getTabSlots()[1]);
    EXPECT_EQ(panel.getSelectedKeyboardPanel(), 0) << "a drop opens no panel";
}
} // namespace
