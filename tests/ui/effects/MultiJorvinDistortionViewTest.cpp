// The distortion view on slot A's distortion of a processor prepared at
// 48 kHz: its layout, type menu and family names, the tone cover, the display
// choice kept per module, the band editor's drags and resets, the multiband
// tabs, and the single-cycle picture against the node's own transfer and the
// family named above the type menu.

#include "ui/UiTestSupport.h"
#include "ui/effects/EffectViewTestSupport.h"

#include "constants/QXVEffectKeys.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "nodes/QXVMultiJorvinDistortionNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/DistortionSound.h"
#include "support/MessageLoop.h"
#include "support/UiDriver.h"
#include "ui/effects/QXVMultiJorvinDistortionDisplays.h"
#include "ui/effects/QXVMultiJorvinDistortionView.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"
#include "ui/toolkit/QXVXYPad.h"

#include <cmath>
#include <cstring>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::UiDriver;
using Node = QXVMultiJorvinDistortionNode;
namespace BandAxes = QXVDistortionBandAxes;

namespace
{
// The sine generators below spell out 48000 themselves. Change those together with this value, or
// the phases they rely on no longer fit.
constexpr double rate = 48000.0;

// Holds the node and one view of it. Helpers that return references, such as widget(), point into
// the current view and are dead once view is reset or replaced.
class DistortionView : public SlotAEffectTest
{
protected:
    void SetUp() override
    {
        // Written before the view is made, because a new view picks its page from the choice
        // stored under this key.
        pi()->getGlobalInfo()->setProperty(key(60), 0);
        useSlotAEffect(Node::nodeTypeNumber, rate, 512, Prepare::directly, false);
        node = dynamic_cast<Node*>(graph().getNode(module));
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests may
        // use node without checking it.
        ASSERT_NE(node, nullptr);
        view = make(module);
    }
    void dropView() override { view.reset(); }

    std::unique_ptr<QXVMultiJorvinDistortionView> make(int moduleNumber)
    {
        auto made = std::make_unique<QXVMultiJorvinDistortionView>(pi(), QXVEffectPanelType::standard);
        // connectToNode takes no argument, so the view must know its module number first. The size
        // set afterwards is the one that the expected bounds in the layout test are written for.
        made->nodeId = moduleNumber;
        made->connectToNode();
        made->setSize(746, 431);
        return made;
    }
    UiDriver& drive() { return driveView(*view); }

    QXVMultiJorvinDistortion_MBWidget& widget() { return *view->multiBandDisplay->widget; }
    // Reads ints, doubles and bools alike as a double, and a property that is not there as 0. A
    // test that cares about the stored type has to look at the var itself.
    double property(const char* name) { return static_cast<double>(state().getProperty(name)); }
    void set(const char* name, const juce::var& value) { state().setProperty(name, value, nullptr); }
    void setParameter(int row, float plain)
    {
        // Setting a parameter starts its smoother; the jump puts the smoother on the target at
        // once, so rendering begins with the new value and not with a ramp towards it.
        parameter(row).setPlainValueNotifyingHost(plain);
        parameter(row).jumpSmootherToValue();
    }
    std::vector<float> render(const std::vector<float>& input, int block = 512)
    {
        return renderThroughNode(input, block);
    }
    // One key for each module, for example MB_VIEW_ACTIVE_60 for module 60. That is how the page
    // choice stays separate between modules.
    juce::Identifier key(int moduleNumber)
    {
        return juce::Identifier("MB_VIEW_ACTIVE_" + juce::String(moduleNumber));
    }

    // Not owned here: it is looked up in the graph and stays valid after the view is closed, which
    // the closing tests need.
    Node* node = nullptr;
    std::unique_ptr<QXVMultiJorvinDistortionView> view;
};
} // namespace

TEST_F(DistortionView, ControlsTabsAndDisplaysSitWhereTheLayoutPutsThem)
{
    // The single-cycle and multiband displays share one rectangle, since only one page shows at a
    // time. The tabs end at row 125, where the displays begin, and the second starts where the
    // first ends: 325 + 48 = 373.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> boxes{
        {view->autoGainButton.get(), {150, 45, 27, 27}},
        {view->twoStageToggle.get(), {328, 60, 90, 28}},
        {view->blendModeSwitch.get(), {455, 49, 86, 43}},
        {view->firstShapeLinkButton.get(), {150, 179, 27, 27}},
        {view->positiveTypeDropdown.get(), {22, 143, 154, 26}},
        {view->singleCycleDisplay.get(), {191, 125, 364, 161}},
        {view->multiBandDisplay.get(), {191, 125, 364, 161}},
        {view->secondShapeLinkButton.get(), {700, 179, 27, 27}},
        {view->negativeTypeDropdown.get(), {570, 143, 154, 26}},
        {view->toneButton.get(), {337, 298, 34, 34}},
        {view->resonanceTuneToggle.get(), {339, 344, 68, 24}},
        {view->singlePageTab.get(), {325, 105, 48, 20}},
        {view->multiBandPageTab.get(), {373, 105, 48, 20}}};
    for (const auto& [c, bounds] : boxes)
        EXPECT_EQ(c->getBounds(), bounds) << getControlTooltip(*c);
    const std::vector<std::pair<juce::Component*, juce::Point<int>>> knobs{
        {view->inputDriveKnob.get(), {55, 38}},      {view->blendKnob.get(), {215, 38}},
        {view->squashKnob.get(), {603, 38}},         {view->positiveShapeKnob.get(), {27, 177}},
        {view->negativeShapeKnob.get(), {575, 177}}, {view->bassBoostKnob.get(), {55, 312}},
        {view->resonanceKnob.get(), {214, 312}},     {view->resonanceFrequencyKnob.get(), {444, 312}},
        {view->dampingKnob.get(), {603, 312}}};
    // Only the corners are checked for the knobs; their sizes are left open.
    for (const auto& [c, topLeft] : knobs)
        EXPECT_EQ(c->getPosition(), topLeft);
    // Both tabs above the displays.
    const auto& children = view->getChildren();
    const auto indexOf = [&](juce::Component* c) { return children.indexOf(c); };
    // JUCE paints children in list order and offers the mouse to the last one first, so a higher
    // index means in front.
    EXPECT_GT(indexOf(view->singlePageTab.get()), indexOf(view->singleCycleDisplay.get()));
    EXPECT_GT(indexOf(view->multiBandPageTab.get()), indexOf(view->multiBandDisplay.get()));

    // The multiband page: three tabs over the band editor.
    auto& page = *view->multiBandDisplay;
    // The three buttons overlap by a pixel where solo (121 to 243) meets refilter (from 242), and
    // refilter ends at 365, one past the page's width. The widget takes the rest of the height: 22
    // + 139 = 161.
    EXPECT_EQ(page.multiBandPowerButton->getBounds(), juce::Rectangle<int>(0, 1, 121, 21));
    EXPECT_EQ(page.soloButton->getBounds(), juce::Rectangle<int>(121, 1, 122, 21));
    EXPECT_EQ(page.refilterButton->getBounds(), juce::Rectangle<int>(242, 1, 123, 21));
    EXPECT_EQ(page.widget->getBounds(), juce::Rectangle<int>(0, 22, 364, 139));
    EXPECT_EQ(page.multiBandPowerButton->getBoundProperty().toString(), "MultiBandActive");
    EXPECT_EQ(page.soloButton->getBoundProperty().toString(), "BandSoloActive");
    EXPECT_EQ(page.refilterButton->getBoundProperty().toString(), "RefilterActive");
}

TEST_F(DistortionView, TypeMenuHasFiveFamiliesAndTheFamilyIsNamedAboveIt)
{
    auto& box = view->positiveTypeDropdown->getDropdownBase();
    juce::StringArray families;
    int items = 0;
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        // Each top-level entry must be a submenu, and the loop below dereferences it.
        ASSERT_NE(item.subMenu, nullptr);
        families.add(item.text);
        int id = 0;
        for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu); sub.next();)
        {
            id = sub.getItem().itemID;
            // Ids run on across the families without gaps, 1 to 30, so an id less one is the
            // stored type number.
            EXPECT_EQ(id, ++items);
        }
    }
    EXPECT_EQ(families.joinIntoString(","), "Waveshape,Wavefold,Noise,Bit Depth,Sample Rate");
    EXPECT_EQ(items, 30);

    const auto familyPixels = [&](juce::Rectangle<int> area)
    {
        const auto image = snapshotOf(*view);
        int count = 0;
        // Counts pixels close to the label's text colour inside the given area of the whole
        // painted view. The count shows that a name was drawn there, not which name.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += colourIs(pixelAt(image, x, y), 0xfff2f2f5, 6) ? 1 : 0;
        return count;
    };
    // Id 22 is stored as type 21. With six types in each family, 21 / 6 = 3, and counting from 0
    // the fourth family is "Bit Depth".
    box.setSelectedId(22, juce::sendNotificationSync); // "Crunch"
    EXPECT_EQ(static_cast<int>(state().getProperty("PositiveDistType")), 21);
    EXPECT_EQ(view->positiveTypeName, "Bit Depth");
    // The area ends at row 112 + 31 = 143, exactly where the type dropdown begins, so the menu's
    // own text is not counted.
    EXPECT_GT(familyPixels({42, 112, 118, 31}), 10);
    EXPECT_FLOAT_EQ(QXVMultiJorvinDistortionView::familyNameFont().getExtraKerningFactor(), 0.02f);
    EXPECT_FLOAT_EQ(QXVMultiJorvinDistortionView::familyNameFont().getHeight(),
                    QXVFonts::inter14().getHeight());
    EXPECT_TRUE(QXVDistortionBandAxes::textFont() == QXVMultiJorvinDistortionView::familyNameFont())
        << "the band readout's font too";
    box.setSelectedId(1, juce::sendNotificationSync); // "Soft"
    EXPECT_EQ(static_cast<int>(state().getProperty("PositiveDistType")), 0);
    EXPECT_EQ(view->positiveTypeName, "Waveshape");
    // Id 0 clears the selection in a JUCE combo box. It is sent without a notification, so
    // refreshTypes has to be called by hand, and the family name must then be empty.
    box.setSelectedId(0, juce::dontSendNotification);
    view->refreshTypes();
    EXPECT_EQ(view->positiveTypeName, "");
}

// Cases that open windows (value tabs, menus): they need a display.
class DistortionViewOnScreen : public DistortionView
{
};

TEST_F(DistortionViewOnScreen, ToneBypassCoversTheToneRowAndTheDisplayChoiceIsKeptPerModule)
{
    // Tone strip bypassed: its five controls off, the row dimmed.
    const auto before = snapshotOf(*view);
    // The brightest pixel of the row outside every control.
    juce::Point<int> probe{12, 380};
    // Looks for the brightest pixel that is at least 2 pixels away from every child but the
    // backplate. A bright one is needed because the cover pulls colours towards a dark one, which
    // would hardly show on a dark pixel; keeping clear of controls leaves out their own disabled
    // look.
    for (int y = 306; y < 390; ++y)
        for (int x = 12; x < 734; ++x)
        {
            bool free = true;
            for (auto* child : view->getChildren())
                free = free &&
                       (child == &view->getBackplate() || !child->getBounds().expanded(2).contains(x, y));
            if (free && juce::Colour(pixelAt(before, x, y)).getBrightness() >
                            juce::Colour(pixelAt(before, probe.x, probe.y)).getBrightness())
                probe = {x, y};
        }
    set("FiltersBypass", true);
    view->updateBypassState();
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             view->resonanceKnob.get(), view->resonanceFrequencyKnob.get(), view->resonanceTuneToggle.get(),
             view->dampingKnob.get(), view->bassBoostKnob.get()})
        EXPECT_FALSE(c->isEnabled());
    // The drive knob lies outside the tone row, so the tone bypass must leave it alone.
    EXPECT_TRUE(view->inputDriveKnob->isEnabled());
    const auto covered = snapshotOf(*view);
    const auto b = juce::Colour(pixelAt(before, probe.x, probe.y)),
               c = juce::Colour(pixelAt(covered, probe.x, probe.y));
    // A dark cover of alpha 0x40: every channel pulled a quarter of the way to 0x1c1f24.
    const auto expected = b.interpolatedWith(juce::Colour(0xff1c1f24), 0x40 / 255.0f);
    // A red of 200 would go about a quarter of the way to 28 and end near 157. The tolerance of 1
    // covers rounding.
    EXPECT_TRUE(colourIs(c.getARGB(), expected.getARGB(), 1))
        << probe.toString() << " " << b.toString() << " " << c.toString();
    // Column 5 lies left of the scanned row, and the cover must not reach it.
    EXPECT_EQ(pixelAt(before, 5, 385), pixelAt(covered, 5, 385));
    // Bypassed: everything off whatever the tone state.
    set("FiltersBypass", false);
    view->bypassed = true;
    view->updateBypassState();
    for (auto* child : view->getChildren())
        EXPECT_EQ(child->isEnabled(), child == &view->getBackplate());
    view->bypassed = false;
    view->updateBypassState();

    // The choice: none stored shows the single cycle; the multiband tab stores 1.
    pi()->getGlobalInfo()->setProperty(key(module), juce::var());
    // The new view is built before the assignment destroys the old one, so for a moment two views
    // are connected to the same node.
    view = make(module);
    EXPECT_TRUE(view->singleCycleDisplay->isVisible());
    EXPECT_FALSE(view->multiBandDisplay->isVisible());
    EXPECT_TRUE(view->singlePageTab->getToggleState());
    auto& d = drive();
    // With a display the tab gets a real mouse click; without one triggerClick takes the same
    // choice through the button, so this part runs either way.
    if (d.isReady())
        d.click(*view->multiBandPageTab);
    else
        view->multiBandPageTab->triggerClick();
    runMessageLoopFor(20);
    EXPECT_EQ(static_cast<int>(pi()->getGlobalInfo()->getProperty(key(module), 0)), 1);
    EXPECT_TRUE(view->multiBandDisplay->isVisible());
    // The driver and the window work on the view, so they are let go before the view is replaced.
    driver.reset();
    window.reset();
    view = make(module);
    EXPECT_TRUE(view->multiBandDisplay->isVisible());
    EXPECT_TRUE(view->multiBandPageTab->getToggleState());
    // Another module keeps its own.
    pi()->getGlobalInfo()->setProperty(key(module + 13), 0);
    // Runs only when that module also holds a distortion node; otherwise this part has nothing to
    // show.
    if (dynamic_cast<Node*>(graph().getNode(module + 13)) != nullptr)
    {
        auto other = make(module + 13);
        EXPECT_TRUE(other->singleCycleDisplay->isVisible());
    }
    // Giving the other module 0 must not have changed the 1 stored for this one.
    EXPECT_EQ(static_cast<int>(pi()->getGlobalInfo()->getProperty(key(module), 0)), 1);

    // Both link buttons show the one link.
    view->secondShapeLinkButton->triggerClick();
    runMessageLoopFor(20);
    // Only the second button was clicked. The first must follow through the property they share,
    // and the property must agree with both.
    EXPECT_EQ(view->firstShapeLinkButton->getToggleState(), view->secondShapeLinkButton->getToggleState());
    EXPECT_EQ(static_cast<bool>(state().getProperty("LinkDistShapes")),
              view->firstShapeLinkButton->getToggleState());
}

TEST_F(DistortionViewOnScreen, BandEditorKeepsAnOctaveBetweenCrossoversAndResetsGains)
{
    set("MultiBandActive", true);
    // The handles can be clicked only while the multiband page is the visible one.
    view->selectPage(1);
    auto& d = drive();
    if (!d.isReady())
        GTEST_SKIP() << "no display";
    auto& w = widget();
    // Places the handles from the properties just written. The same call follows each direct write
    // below, or the mouse would go to where the handles used to be.
    w.updateLayout();
    ASSERT_TRUE(w.crossoverHandle1->isVisible());
    // A point of the handle inside the widget (a gain strip at an edge reaches past it).
    const auto grip = [&](juce::Component& handle)
    {
        // Takes the handle's middle, but clamps it so that the point falls between row 1 and the
        // last row but one of the widget. A handle 30 high at y -20 has its middle at widget row
        // -5, so the grip moves to local row 21, which is widget row 1.
        const int y =
            juce::jlimit(1 - handle.getY(), w.getHeight() - 2 - handle.getY(), handle.getHeight() / 2);
        return juce::Point<float>(handle.getWidth() / 2.0f, static_cast<float>(y));
    };
    // The target is in the widget's coordinates, while the start is converted from the handle's,
    // so a target may lie outside the widget to test the limits.
    const auto dragBy = [&](juce::Component& handle, juce::Point<float> to)
    {
        const auto start = w.getLocalPoint(&handle, grip(handle));
        d.press(w, start);
        d.drag(w, to);
        d.release(w, to);
    };

    // Crossover 1 to the right edge stops at crossover 2's centre and pushes it up.
    set("MultibandCrossover1", 160.0);
    set("MultibandCrossover2", 2500.0);
    w.updateLayout();
    dragBy(*w.crossoverHandle1, {400.0f, 60.0f});
    const double c1 = property("MultibandCrossover1");
    // Dragging stops on a pixel column, so the expected value takes 2500 Hz to its column and
    // back. The result is close to 2500 but need not be exact, and the next check uses the value
    // really stored.
    EXPECT_NEAR(c1,
                BandAxes::xToFrequency(
                    static_cast<float>(BandAxes::frequencyToX(2500.0f, 40.0f, 20000.0f, 364)), 364),
                1.0);
    // An octave is a factor of 2, so the second crossover is pushed to twice the first, about 5000
    // Hz here, and never above 20000.
    EXPECT_NEAR(property("MultibandCrossover2"), std::min(20000.0, 2.0 * c1), 1e-3);
    // Crossover 2 below twice crossover 1 pulls crossover 1 down.
    set("MultibandCrossover1", 1000.0);
    set("MultibandCrossover2", 8000.0);
    w.updateLayout();
    const float x1500 = static_cast<float>(BandAxes::frequencyToX(1500.0f, 40.0f, 20000.0f, 364));
    // 1500 is less than twice the 1000 Hz of crossover 1, so that one has to give way and drops to
    // half of where crossover 2 lands, about 750 Hz.
    dragBy(*w.crossoverHandle2, {x1500, 60.0f});
    const double c2 = property("MultibandCrossover2");
    EXPECT_LT(c2, 2000.0);
    EXPECT_NEAR(property("MultibandCrossover1"), std::max(20.0, c2 / 2.0), 1e-3);

    // Double-clicks.
    set("MultibandCrossover1", 100.0);
    set("MultibandCrossover2", 300.0);
    w.updateLayout();
    d.doubleClick(*w.crossoverHandle1);
    // The reset puts crossover 1 on 160. The 300 Hz of crossover 2 is then less than an octave
    // above, so it moves to 320.
    EXPECT_EQ(property("MultibandCrossover1"), 160.0);
    EXPECT_EQ(property("MultibandCrossover2"), 320.0);
    set("MultibandCrossover1", 2000.0);
    set("MultibandCrossover2", 5000.0);
    w.updateLayout();
    d.doubleClick(*w.crossoverHandle2);
    // The same in the other direction: crossover 2 resets to 2500, and 2000 Hz is too close below
    // it, so crossover 1 drops to 1250.
    EXPECT_EQ(property("MultibandCrossover2"), 2500.0);
    EXPECT_EQ(property("MultibandCrossover1"), 1250.0);

    // Gains: the bottom gives -24 (read "-∞ dB"), above the top 12, a double-click the int 0.
    dragBy(*w.gainHandle2, {w.gainHandle2->getBounds().getCentreX() * 1.0f, 400.0f});
    // Row 400 is far below the widget's 139 rows, so the gain must stop at its lower limit, and
    // the next drag to -300 at its upper one.
    EXPECT_EQ(property("MultibandGain2"), -24.0);
    w.showReadout(w.gainHandle2.get());
    EXPECT_EQ(w.readoutText, "-" + juce::String::charToString(0x221e) + " dB");
    dragBy(*w.gainHandle2, {w.gainHandle2->getBounds().getCentreX() * 1.0f, -300.0f});
    EXPECT_EQ(property("MultibandGain2"), 12.0);
    // The last drag left the handle at the top edge, where its own centre may lie outside the
    // widget, so the click uses the clamped grip.
    d.doubleClick(*w.gainHandle2, grip(*w.gainHandle2));
    // property() cannot tell the int 0 from 0.0, so the stored type is checked on the var.
    EXPECT_TRUE(state().getProperty("MultibandGain2").isInt());
    EXPECT_EQ(property("MultibandGain2"), 0.0);

    // Readouts.
    for (const auto& [f, text] :
         std::vector<std::pair<double, juce::String>>{{160.0, "160 Hz"}, {2500.0, "2.50 kHz"}})
    {
        set("MultibandCrossover1", f);
        set("MultibandCrossover2", 20000.0);
        // Below 1000 the text is in whole Hz, 2500 shows two decimals in kHz, and the 12000
        // checked further down shows one. showReadout is called directly, so no mouse move is
        // needed to get the text.
        w.showReadout(w.crossoverHandle1.get());
        EXPECT_EQ(w.readoutText, text);
    }
    set("MultibandCrossover2", 12000.0);
    set("MultibandCrossover1", 100.0);
    w.showReadout(w.crossoverHandle2.get());
    EXPECT_EQ(w.readoutText, "12.0 kHz");
    w.showReadout(w.gainHandle2.get());
    EXPECT_EQ(w.readoutText, "0.0 dB");

    // On: the middle band tinted; off: no handles, no tint.
    set("MultibandCrossover1", 160.0);
    set("MultibandCrossover2", 2500.0);
    w.updateLayout();
    // The readout from the checks above would be painted into the snapshot and could cover the
    // probed pixel.
    w.readoutVisible = false;
    // Read while the handles are still laid out for the active state. A column half way between
    // the crossovers is sure to lie in the middle band.
    const int mid =
        (w.crossoverHandle1->getBounds().getCentreX() + w.crossoverHandle2->getBounds().getCentreX()) / 2;
    const auto on = snapshotOf(w);
    set("MultiBandActive", false);
    w.updateLayout();
    const auto off = snapshotOf(w);
    EXPECT_FALSE(w.crossoverHandle1->isVisible());
    EXPECT_FALSE(w.gainHandle3->isVisible());
    EXPECT_NE(pixelAt(on, mid, 20), pixelAt(off, mid, 20));
    const auto tint = juce::Colour(pixelAt(on, mid, 20));
    EXPECT_GT(tint.getAlpha(), 0);
}

TEST_F(DistortionViewOnScreen, BlendLineFollowsTheBlendAndOnlyItsBandMovesIt)
{
    auto& display = *view->singleCycleDisplay;
    // The blend axis points up: 1 is one pixel below the top, 0 the middle and -1 one pixel above
    // the bottom. For the display's height of 161 that makes rows 1, 80.5 and 160.
    const float h = static_cast<float>(display.getHeight());
    for (const auto& [blend, y] :
         std::vector<std::pair<float, float>>{{1.0f, 1.0f}, {0.0f, h / 2.0f}, {-1.0f, h - 1.0f}})
    {
        setParameter(Node::blendPosition, blend);
        EXPECT_NEAR(display.blendLineY(), y, 0.01f) << blend;
    }
    auto& d = drive();
    if (!d.isReady())
        GTEST_SKIP() << "no display";
    setParameter(Node::blendPosition, 0.0f);
    // Moves the pad's handle to the value just set, before the mouse looks for it there.
    display.blendPad->placeHandle();
    const float before = parameter(Node::blendPosition).getPlainValue();
    // Starts at row 20, well away from the line in the middle, so this drag must not change the
    // blend.
    d.press(display, {100.0f, 20.0f});
    d.drag(display, {100.0f, 10.0f});
    d.release(display, {100.0f, 10.0f});
    EXPECT_EQ(parameter(Node::blendPosition).getPlainValue(), before);
    // Starts on the line itself. Moving 20 pixels up has to raise the value.
    d.press(display, {100.0f, h / 2.0f});
    d.drag(display, {100.0f, h / 2.0f - 20.0f});
    d.release(display, {100.0f, h / 2.0f - 20.0f});
    EXPECT_GT(parameter(Node::blendPosition).getPlainValue(), before);
}

TEST_F(DistortionView, SingleCycleIsTheNodesTransfer)
{
    set("FiltersBypass", true);
    set("MultiBandActive", false);
    set("OutputLimiterMode", 0);
    set("PositiveDistType", 0);
    set("NegativeDistType", 0);
    // Fully wet, no squash, and tone filters, bands and limiter turned off above: this leaves the
    // shaping itself, so the rendered sine can be compared with the drawn cycle point by point.
    setParameter(Node::dryWet, 1.0f);
    setParameter(Node::squash, 0.0f);
    setParameter(Node::positiveShape, 0.5f);
    setParameter(Node::negativeShape, 0.5f);
    setParameter(Node::driveGain, 12.0f);
    auto& display = *view->singleCycleDisplay;
    const int w = display.getWidth();
    for (const auto& [stages, autoGain] :
         std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {0, true}, {1, true}})
    {
        SCOPED_TRACE(juce::String(stages + 1) + " stage(s), auto gain " + (autoGain ? "on" : "off"));
        set("NumberOfStages", stages);
        set("AutoGainCompActive", autoGain);
        // One cycle of 50 Hz is 960 samples. The first 24000 samples are exactly 25 cycles for the
        // node to settle, so sample 24000 is at phase 0 again; the four cycles after it leave room
        // for the probes and the latency.
        const int length = 24000 + 4 * 960;
        std::vector<float> sine(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i)
            sine[static_cast<size_t>(i)] =
                std::sin(2.0f * juce::MathConstants<float>::pi * 50.0f * static_cast<float>(i) / 48000.0f);
        const auto out = render(sine);
        // The picture is painted after rendering, since it uses what the node published while it
        // ran.
        snapshotOf(display);
        ASSERT_GT(display.getDrawnPublication(), 0u);
        const float* drawn = display.getProcessedCycle().getReadPointer(0);
        const int latency = node->getLatency();
        for (int k = 0; k < 8; ++k)
        {
            // Steps through the cycle in eighths of 120 samples and adds the node's latency,
            // because the output for a given phase comes out that much later.
            const size_t n = static_cast<size_t>(24000 + k * 120 + latency);
            // The same eighth on the drawn cycle, usually between two columns. With w = 364 and k
            // = 1 it is 45.5, so the curve is the mean of columns 45 and 46.
            const float position = static_cast<float>(k * w) / 8.0f;
            const int i = static_cast<int>(position);
            const float frac = position - static_cast<float>(i);
            const float curve = drawn[i] + frac * (drawn[std::min(i + 1, w - 1)] - drawn[i]);
            EXPECT_NEAR(curve, out[n], 0.05f) << "phase " << k;
        }
    }
}

// The single cycle of each family's first and last type, at full shape on
// both sides, draws the family named above the type menu: the picture's cycle
// (widened to 8192 points) drawn twice tells the family as the sound would
// tell it (support/DistortionSound.h).
TEST_F(DistortionView, TheSingleCycleDrawsTheFamilyNamedAboveTheMenu)
{
    namespace sound = tessaly::test::distortion_sound;
    set("FiltersBypass", true);
    set("MultiBandActive", false);
    setParameter(Node::squash, 0.0f);
    setParameter(Node::driveGain, 0.0f);
    setParameter(Node::positiveShape, 1.0f);
    setParameter(Node::negativeShape, 1.0f);
    auto& display = *view->singleCycleDisplay;
    constexpr int w = 8192;
    // The processed cycle has one value per pixel column, so widening the display gives the
    // classifier 8192 points in place of 364.
    display.setSize(w, display.getHeight());
    // The clean input cycle at the same 8192 points, against which the drawn shape is judged.
    std::vector<float> cycle(static_cast<size_t>(w));
    for (int i = 0; i < w; ++i)
        cycle[static_cast<size_t>(i)] =
            std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(i) / static_cast<float>(w));
    const auto drawn = [&]
    {
        // Returns a copy, because the next paint writes into the same buffer and the two drawings
        // have to be compared.
        snapshotOf(display);
        const float* s = display.getProcessedCycle().getReadPointer(0);
        return std::vector<float>(s, s + w);
    };
    // Six types make a family, so these pairs are the first and last type of each: 0 and 5, 6 and
    // 11, up to 24 and 29.
    for (const int type : {0, 5, 6, 11, 12, 17, 18, 23, 24, 29})
    {
        // Both sides get the same type, so the positive and negative halves of the cycle show one
        // family; the menu ids are one higher than the types.
        view->positiveTypeDropdown->getDropdownBase().setSelectedId(type + 1, juce::sendNotificationSync);
        view->negativeTypeDropdown->getDropdownBase().setSelectedId(type + 1, juce::sendNotificationSync);
        // A block has to pass through the node with the new types before the picture is painted
        // from its state.
        render(std::vector<float>(512, 0.1f));
        // Painted twice with nothing changed between, so a shape that repeats can be told from one
        // that varies from paint to paint.
        const auto first = drawn();
        const auto second = drawn();
        ASSERT_GT(display.getDrawnPublication(), 0u);
        const auto reading = sound::read(cycle, first, second, 1.0);
        EXPECT_EQ(sound::nameOf(sound::familyOf(reading)), view->positiveTypeName.toStdString())
            << "type " << type << ": " << sound::describe(reading);
    }
}

TEST_F(DistortionViewOnScreen, ClosingDuringDragsLeavesNothingBehind)
{
    set("MultiBandActive", true);
    view->selectPage(1);
    auto& d = drive();
    if (!d.isReady())
        GTEST_SKIP() << "no display";
    auto& w = widget();
    w.updateLayout();
    const auto start =
        w.getLocalPoint(w.crossoverHandle1.get(), w.crossoverHandle1->getLocalBounds().toFloat().getCentre());
    d.press(w, start);
    d.drag(w, start.translated(20.0f, 0.0f));
    // Worked out before the view goes, because the widget's coordinates cannot be converted after
    // that.
    const auto inWindow = window->getLocalPoint(&w, start.translated(40.0f, 0.0f));
    view.reset();
    // The button is still down as far as the driver knows. The rest of the drag goes to the
    // window, which must cope with the view having vanished under the mouse.
    d.drag(*window, inWindow);
    d.release(*window, inWindow);
    runMessageLoopFor(20);
    EXPECT_EQ(node->getOscilloscope().getNumViewers(), 0);
    EXPECT_EQ(node->getAnalyser().getNumViewers(), 0);
    // No failed try means that neither the open nor the closing view kept the node's render from
    // getting its lock.
    EXPECT_EQ(node->getFailedLockTries(), 0u);
}

TEST_F(DistortionViewOnScreen, ClosingDuringABlendDragLeavesNothingBehind)
{
    auto& d = drive();
    if (!d.isReady())
        GTEST_SKIP() << "no display";
    setParameter(Node::blendPosition, 0.0f);
    auto& display = *view->singleCycleDisplay;
    display.blendPad->placeHandle();
    // In window coordinates from the start, as the display dies during the drag. Half height is
    // where the blend line lies at blend 0, so the press takes hold of it.
    const auto start =
        window->getLocalPoint(&display, juce::Point<float>(100.0f, display.getHeight() / 2.0f));
    d.press(*window, start);
    d.drag(*window, start.translated(0.0f, -10.0f));
    // Closes the view while the blend is being dragged; the move and release that follow reach the
    // window alone.
    view.reset();
    d.drag(*window, start.translated(0.0f, -30.0f));
    d.release(*window, start.translated(0.0f, -30.0f));
    runMessageLoopFor(20);
    EXPECT_EQ(node->getOscilloscope().getNumViewers(), 0);
}

TEST_F(DistortionView, PaintingTheSingleCycleLeavesTheNodesOutputBitIdentical)
{
    setParameter(Node::driveGain, 12.0f);
    set("NumberOfStages", 1);
    std::vector<float> sine(512 * 24);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.8f *
                  std::sin(2.0f * juce::MathConstants<float>::pi * 110.0f * static_cast<float>(i) / 48000.0f);
    const auto run = [&](bool painting)
    {
        // Prepares the node afresh before each run, so both start from the same state and any
        // difference can come only from the painting.
        node->prepareToPlay(rate, 512);
        std::vector<float> out;
        for (size_t start = 0; start < sine.size(); start += 512)
        {
            const std::vector<float> block(sine.begin() + static_cast<long>(start),
                                           sine.begin() + static_cast<long>(start + 512));
            const auto rendered = render(block);
            out.insert(out.end(), rendered.begin(), rendered.end());
            // Paints after each block, between one render and the next, where a picture that
            // touched the node's state would change the blocks that follow.
            if (painting)
                snapshotOf(*view->singleCycleDisplay);
        }
        return out;
    };
    const auto quiet = run(false);
    const auto painted = run(true);
    // memcmp reads quiet.size() floats from both buffers, so unequal lengths must stop the test
    // first.
    ASSERT_EQ(quiet.size(), painted.size());
    // Compares bits and not values, which also catches differences that == would let pass, such as
    // 0 against -0.
    EXPECT_EQ(std::memcmp(quiet.data(), painted.data(), quiet.size() * sizeof(float)), 0);
    // The painted run takes 24 snapshots. More than 20 real paints shows that the comparison was
    // not made against a display that never drew.
    EXPECT_GT(view->singleCycleDisplay->getPaintCount(), 20);
}
