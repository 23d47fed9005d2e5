/*
 * Drives the modulation matrix panel, its selection overlay and the matrix button against a real
 * plug-in instance, without an editor window around them. The tests write a selection or filter
 * into the shared matrix state, which the view follows, then read the result back as component
 * properties, bounds or pixels of a snapshot. Clicks, menus and bus messages arrive through the
 * message loop, so a test has to let the loop run between an action and its check. The view holds
 * a pointer to the processor and therefore has to go before the instance.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVModulationStates.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "ui/MenuHook.h"
#include "ui/modulation/QXVModMatrixButton.h"
#include "ui/modulation/QXVModMatrixView.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// A matrix view on its own, as large as an editor's main view.
class ModMatrixPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The view gets its size before it is shown, and the short loop run afterwards delivers
        // whatever construction and layout have posted, so a test body starts from a settled view.
        view = std::make_unique<QXVModMatrixView>(pi());
        view->setBounds(0, 0, 1100, 720);
        view->getPanel().placementOffset = {40, 0}; // as the main view sets it
        view->setVisible(true);
        runMessageLoopFor(10);
    }
    // Some tests have already reset the view themselves; resetting an empty pointer again does
    // nothing.
    void TearDown() override { view.reset(); }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVModulationMatrixState& state() { return pi()->getModulationManager()->getMatrixState(); }
    QXVModMatrixPanel& panel() { return view->getPanel(); }
    QXVModMatrixSelectionOverlay& overlay() { return view->getSelectionOverlay(); }

    // The modulation source whose table name is exactly that, or -1.
    static int sourceNamed(const juce::String& name)
    {
        // Goes through the display names rather than fixed indexes, so the tests keep working if
        // sources are renumbered. The match is exact: "Env 1" does not find "Env 10".
        for (int k = 0; k < QXVParameter::numModulationSources; ++k)
            if (QXVModMatrixPanel::sourceDisplayName(k) == name)
                return k;
        return -1;
    }

    // A modulatable parameter (the first one) and its module.
    int someDestination()
    {
        // Takes the lowest index, so repeated calls within a test return the same parameter as
        // long as nothing changes which ones are modulatable.
        for (int p = 0; p < QXVParameterManager::numParameters; ++p)
            if (pi()->getParameterManager()->getParameter(p)->isModulatable())
                return p;
        return -1;
    }

    // A rounded outline half a pixel inside the area. Selections of the global matrix or of a
    // modulator carry such a path besides the rectangle.
    static juce::Path outlineOf(juce::Rectangle<float> area)
    {
        juce::Path path;
        path.addRoundedRectangle(area.reduced(0.5f), 8.0f);
        return path;
    }

    // Pixels of the rectangle differing from the colour by more than the tolerance.
    static int pixelsOtherThan(const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour)
    {
        int count = 0;
        // The right and bottom edges are exclusive: {288, 8, 4, 11} covers x 288 to 291 and y 8 to
        // 18, which is 44 pixels. A count of 0 means the region is plain background.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += coloursMatch(pixelAt(image, x, y), colour, 6) ? 0 : 1;
        return count;
    }

    // Members are destroyed in reverse order: the view, then the instance it points into, then the
    // test folders the instance may still use.
    ScopedTestFolders folders;
    Instance instance;
    std::unique_ptr<QXVModMatrixView> view;
};
} // namespace

// One backplate serves two modes. The global selection has an empty title and shows the filter
// bar; a modulator or parameter selection hides the filters and shows an icon and a title instead.
// The test starts global and then switches, so the hiding is checked as a change and not just as a
// starting state.
TEST_F(ModMatrixPanelTest, TheHeaderShowsTheFilterBarGloballyAndTheSelectionsIconAndNameOtherwise)
{
    const juce::Rectangle<float> area(300.0f, 500.0f, 78.0f, 60.0f);
    state().setGlobalMatrixSelected(area, outlineOf(area));
    auto& backplate = panel().getBackplate();
    EXPECT_TRUE(backplate.getTitle().isEmpty());
    for (auto* button : {&panel().getModulatorFilterButton(), &panel().getParameterFilterButton()})
    {
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->getButtonText(), "All");
    }
    EXPECT_TRUE(panel().getBypassButton().isVisible());
    // The snapshot confirms that the bar is really painted, which the visibility of the buttons
    // alone would not show, as the separator and captions belong to the backplate.
    auto image = snapshotOf(backplate);
    // The separator at x 290 and the "Destination" caption belong to the filter bar.
    EXPECT_GT(pixelsOtherThan(image, {288, 8, 4, 11}, 0xff1c1f24), 0);
    EXPECT_GT(pixelsOtherThan(image, {310, 5, 59, 17}, 0xff1c1f24), 0);

    struct Case
    {
        const char* name;
        const char* icon;
    };
    const Case cases[] = {{"Amp Env", QXVBinaryData::mod_matrix_envelope_icon_svg},
                          {"Env 1", QXVBinaryData::mod_matrix_envelope_icon_svg},
                          {"Follow 1", QXVBinaryData::mod_matrix_follower_icon_svg},
                          {"Keytrack", QXVBinaryData::mod_matrix_key_mods_icon_svg}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int k = sourceNamed(c.name);
        ASSERT_GE(k, 0);
        state().setSelectedModulator(k, area, outlineOf(area));
        EXPECT_EQ(backplate.getTitle(), c.name);
        // Compares addresses, not contents: the icon has to refer to the embedded data itself. Two
        // equal copies of an SVG would fail here.
        EXPECT_EQ(backplate.getIcon().getRawData(), static_cast<const void*>(c.icon));
        EXPECT_EQ(backplate.getIcon().getColour().getARGB(), 0xffa6aec0u);
        EXPECT_FALSE(panel().getModulatorFilterButton().isVisible());
        EXPECT_FALSE(panel().getParameterFilterButton().isVisible());
        EXPECT_FALSE(panel().getBypassButton().isVisible());
        // The picture has to be taken again for this selection, because the earlier image still
        // holds the filter bar.
        image = snapshotOf(backplate);
        EXPECT_EQ(pixelsOtherThan(image, {288, 8, 4, 11}, 0xff1c1f24), 0) << "no filter bar";
        EXPECT_GT(pixelsOtherThan(image, {24, 5, 20, 17}, 0xff1c1f24), 0) << "the icon at (33.5, 13.5)";
    }

    // A parameter: the knob icon and the parameter's name.
    const int p = someDestination();
    state().setSelectedParameter(p, area, area);
    EXPECT_EQ(backplate.getIcon().getRawData(),
              static_cast<const void*>(QXVBinaryData::mod_matrix_knob_icon_svg));
    EXPECT_EQ(backplate.getTitle(),
              pi()->getParameterManager()->getParameter(p)->getDefinition().displayName);

    // Outside the table: "ERROR" and the generic icon.
    EXPECT_EQ(QXVModMatrixPanel::sourceDisplayName(47), "ERROR");
    EXPECT_EQ(QXVModMatrixPanel::iconForSourceName("ERROR").data,
              QXVBinaryData::mod_matrix_key_mods_icon_svg);
    // The icon is chosen from the name alone, so numbered names can be tried here without
    // selecting those sources.
    EXPECT_EQ(QXVModMatrixPanel::iconForSourceName("Macro 2").data, QXVBinaryData::mod_matrix_knob_icon_svg);
    EXPECT_EQ(QXVModMatrixPanel::iconForSourceName("LFO 3").data, QXVBinaryData::mod_matrix_lfo_icon_svg);
    EXPECT_EQ(QXVModMatrixPanel::iconForSourceName("Curve 3").data, QXVBinaryData::mod_matrix_curve_icon_svg);
}

// The panel is 20 pixels larger than its backplate on each side, so 843 wide means a plate of 803.
// The well starts at y 34 of the plate and is 26 + 49 * rows high: with 4 rows 26 + 196 = 222,
// ending at 256 of the plate's 264. The list starts at panel y 78, which is plate y 58, and so
// ends at 254, two pixels above the well's end.
TEST_F(ModMatrixPanelTest, FourRowsGiveAListAreaOf222AndAListBoxOf196)
{
    for (const int rows : {6, 4, 1})
    {
        SCOPED_TRACE(rows);
        panel().visibleRows = rows;
        // The row count is set first, so that the layout triggered by the new bounds already finds
        // it.
        panel().setBounds(0, 0, 843, 68 + 49 * rows + 40);
        EXPECT_EQ(panel().getListBox().getBounds(), juce::Rectangle<int>(21, 78, 801, 49 * rows));
        EXPECT_EQ(panel().getListBox().getListBox().getRowHeight(), 49);
        EXPECT_EQ(panel().getCloseButton().getBounds(), juce::Rectangle<int>(797, 21, 25, 25));
        const int listArea = 26 + 49 * rows;
        const auto image = snapshotOf(panel().getBackplate());
        // Inside the well near its bottom, and the plate below it.
        EXPECT_TRUE(colourIs(pixelAt(image, 400, 34 + listArea - 3), 0xff1c1f24, 4));
        // With 4 rows the two samples lie at y 253 and 259, on either side of the well's lower
        // edge at 256.
        EXPECT_TRUE(colourIs(pixelAt(image, 400, 34 + listArea + 3), 0xff353d47, 4));
    }
    EXPECT_EQ(196, 4 * 49);
}

// The bypass lives in two places, the live flag in the matrix state and a property in the session
// tree. A click has to change both, and a new view has to take the flag from the property.
TEST_F(ModMatrixPanelTest, TheFilterBypassIsStoredAndDisablesBothFiltersKeepingTheirCaptions)
{
    const int k = sourceNamed("Env 1");
    state().setModulatorIDFilter(k);
    EXPECT_EQ(panel().getModulatorFilterButton().getButtonText(), "Env 1");
    panel().getBypassButton().triggerClick();
    // triggerClick() only posts the click, so nothing has happened until the loop runs.
    runMessageLoopFor(10);
    EXPECT_TRUE(state().isFilterBypassed());
    EXPECT_TRUE(static_cast<bool>(pi()->getSessionInfo()->tree[viewKeys().MOD_MATRIX_FILTER_BYPASS]));
    EXPECT_FALSE(panel().getModulatorFilterButton().isEnabled());
    EXPECT_FALSE(panel().getParameterFilterButton().isEnabled());
    EXPECT_EQ(panel().getModulatorFilterButton().getButtonText(), "Env 1") << "the caption stays";
    EXPECT_EQ(panel().getParameterFilterButton().getButtonText(), "All");

    // A new view (a new editor) starts from the stored setting; one click turns it off.
    view.reset();
    // The live flag is cleared by hand while no view exists. The value of true read further down
    // therefore comes from the stored property and not from a flag left over from the old view.
    state().setFilterBypass(false);
    view = std::make_unique<QXVModMatrixView>(pi());
    EXPECT_TRUE(panel().getBypassButton().getToggleState());
    EXPECT_TRUE(state().isFilterBypassed());
    EXPECT_FALSE(panel().getModulatorFilterButton().isEnabled());
    panel().getBypassButton().triggerClick();
    runMessageLoopFor(10);
    EXPECT_FALSE(state().isFilterBypassed());
    EXPECT_TRUE(panel().getModulatorFilterButton().isEnabled());
    EXPECT_FALSE(static_cast<bool>(pi()->getSessionInfo()->tree[viewKeys().MOD_MATRIX_FILTER_BYPASS]));
}

// Menu IDs are shifted by two: 0 is a dismissed menu, 1 is "All", and index n has ID n + 2. Source
// 5 is thus answered with 7, and "All" gives the filter -1.
TEST_F(ModMatrixPanelTest, TheFilterMenusAnswerLaterAndOnlyANewChoiceCounts)
{
    MenuHook menus;
    panel().getListBox().rebuildRows();
    const int k = sourceNamed("Env 1");

    struct Step
    {
        int answer;
        int expectedFilter;
    };
    // A pick, the ticked entry again, a dismissed menu, then "All".
    const Step steps[] = {{k + 2, k}, {k + 2, k}, {0, k}, {1, -1}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.answer);
        panel().getModulatorFilterButton().triggerClick();
        // Both the click and the menu come through the message loop, so the test waits for the
        // menu, for at most two seconds, before it looks at the entries.
        ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 2000));
        ASSERT_NE(menus.find(1), nullptr);
        EXPECT_EQ(menus.find(1)->text, "All");
        const int filter = state().getModulatorIDFilter();
        // Applies the same shift in reverse: no filter (-1) ticks entry 1, filter k ticks entry k
        // + 2.
        EXPECT_TRUE(menus.find(filter < 0 ? 1 : filter + 2)->ticked);
        EXPECT_EQ(state().getModulatorIDFilter(), filter) << "nothing changes before the answer";
        menus.answer(step.answer);
        runMessageLoopFor(10);
        EXPECT_EQ(state().getModulatorIDFilter(), step.expectedFilter);
    }

    // A destination clears the modulator filter.
    state().setModulatorIDFilter(k);
    const int p = someDestination();
    panel().getParameterFilterButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 2000));
    // The chosen destination need not be offered by the menu. In that case the menu is dismissed,
    // so that it is not still open when the next one is requested.
    if (menus.find(p + 2) != nullptr)
    {
        menus.answer(p + 2);
        runMessageLoopFor(10);
        EXPECT_EQ(state().getParameterIDFilter(), p);
        // The two filters exclude one another: picking a destination resets the modulator filter
        // that was set just before.
        EXPECT_EQ(state().getModulatorIDFilter(), -1);
        EXPECT_EQ(panel().getParameterFilterButton().getButtonText(),
                  pi()->getParameterManager()->getParameter(p)->getDefinition().displayName);
    }
    else
    {
        menus.answer(0);
    }

    // A panel gone before the answer: the answer reaches nobody.
    state().setModulatorIDFilter(-1);
    panel().getModulatorFilterButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 2000));
    // Destroys the panel while its menu is still open. The answer that follows must not touch the
    // dead panel or change the filter, which stays at -1.
    view.reset();
    menus.answer(k + 2);
    runMessageLoopFor(10);
    EXPECT_EQ(state().getModulatorIDFilter(), -1);
}

// The plate is 803 wide and 68 + 49 * rows high, so 6 rows give 362, 4 give 264 and 3 give 215. A
// global selection is centred in the overlay and moved by the placement offset: 550 + 40 - 401 =
// 189. A parameter selection is centred on its control without that offset: 520 - 401 = 119. The
// panel sits 8 pixels below a control in the upper half and 8 above one in the lower half.
TEST_F(ModMatrixPanelTest, TheOverlayPlacesThePanelByTheSelection)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> overlaySize;
        int kind; // 0 global from a button outline, 1 parameter
        juce::Rectangle<float> area;
        juce::Rectangle<int> body;
        int rows;
    };
    QXVModMatrixButton button(pi());
    const juce::Rectangle<float> buttonArea(93.0f, 502.0f, 16.0f, 60.0f);
    // "parameter at 300" has its centre at 349, just above the middle at 350, so the panel still
    // goes below: 398 + 8 = 406. In "lower half" the plate ends at 300 - 8 = 292; 4 rows would
    // start at 28, above the limit of 36, so 3 rows start at 77. "global, narrow" would be centred
    // at 425 + 40 - 401 = 64 and end at 867, past the width of 850, so x falls back to 24.
    const Case cases[] = {
        {"global, wide", {0, 0, 1100, 720}, 0, buttonArea, {40 + 550 - 401, 95, 803, 362}, 6},
        {"global, wider", {0, 0, 1200, 720}, 0, buttonArea, {40 + 600 - 401, 95, 803, 362}, 6},
        {"parameter at 250", {0, 0, 1100, 700}, 1, {500.0f, 250.0f, 40.0f, 60.0f}, {119, 318, 803, 264}, 4},
        {"parameter at 300", {0, 0, 1100, 700}, 1, {500.0f, 300.0f, 40.0f, 98.0f}, {119, 406, 803, 215}, 3},
        {"lower half", {0, 0, 1100, 400}, 1, {500.0f, 300.0f, 40.0f, 60.0f}, {119, 77, 803, 215}, 3},
        {"narrow", {0, 0, 800, 700}, 1, {500.0f, 250.0f, 40.0f, 60.0f}, {24, 318, 803, 264}, 4},
        {"global, narrow", {0, 0, 850, 720}, 0, buttonArea, {24, 95, 803, 362}, 6},
    };
    const int p = someDestination();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        view->setBounds(c.overlaySize);
        if (c.kind == 0)
            state().setGlobalMatrixSelected(c.area, button.makeOutline(c.area));
        else
            state().setSelectedParameter(p, c.area, c.area);
        EXPECT_EQ(overlay().getPanelBounds(), c.body);
        EXPECT_EQ(overlay().getRows(), c.rows);
        EXPECT_EQ(panel().visibleRows, c.rows);
        EXPECT_EQ(panel().getBounds(), c.body.expanded(20));
        // The backplate's bounds are relative to the panel, so they are moved by the panel's
        // position before being compared with overlay coordinates.
        EXPECT_EQ(panel().getBackplate().getBounds().translated(panel().getX(), panel().getY()), c.body);
        if (c.kind == 1 && c.area.getCentreY() > c.overlaySize.getHeight() / 2.0f)
        {
            EXPECT_LE(c.body.getBottom() + 8, juce::roundToInt(c.area.getY())) << "above the control";
            EXPECT_GE(c.body.getY(), 36);
        }
        // The first two cases select the same area. Clearing in between makes the second a fresh
        // selection at the new size and not a repeat of the old one.
        state().clearSelection();
    }
}

TEST_F(ModMatrixPanelTest, TheConnectorThinsFromTwoToOneAndTakesTheDisplayedModulatorsColour)
{
    auto& highlight = overlay().getAnimatedHighlight();
    const juce::Rectangle<float> area(500.0f, 560.0f, 78.0f, 60.0f);
    const int k = sourceNamed("Env 1");
    // Two separate states are involved: the highlight state says which modulator is displayed, the
    // matrix state which one is selected. The connector takes the modulator's own colour while the
    // two agree.
    pi()->getModulationManager()->getHighlightState().setSelectedModulator(k);
    state().setSelectedModulator(k, area, outlineOf(area));
    EXPECT_TRUE(highlight.isAnimating());
    EXPECT_FLOAT_EQ(highlight.getStroke().getStrokeThickness(), 2.0f);
    EXPECT_EQ(overlay().getConnectorColour().getARGB(), 0xfffbcb15u) << "the displayed modulator";

    // The steps are given as times after the animation's own start, so the test needs no real
    // waiting and does not depend on the speed of the machine.
    const double start = highlight.getAnimationStart();
    struct Step
    {
        double ms;
        float thickness;
        bool animating;
    };
    // Halfway through the 1500 ms the thickness is 1.25 and not the 1.5 of a linear change: 1 + (1
    // - 0.5)² = 1.25, a change that slows towards its end. The step at 3000 ms checks that the
    // value holds after the end.
    for (const auto& step : {Step{750.0, 1.25f, true}, Step{1500.0, 1.0f, false}, Step{3000.0, 1.0f, false}})
    {
        highlight.advanceTo(start + step.ms);
        EXPECT_FLOAT_EQ(highlight.getStroke().getStrokeThickness(), step.thickness) << step.ms;
        EXPECT_EQ(highlight.isAnimating(), step.animating) << step.ms;
    }

    // Another modulator displayed: the normal colour.
    pi()->getModulationManager()->getHighlightState().setSelectedModulator(sourceNamed("Amp Env"));
    EXPECT_EQ(overlay().getConnectorColour().getARGB(), 0xff8d7affu);

    // The connector reaches the control and the highlight covers it; the panel's outline is drawn.
    const auto connector = overlay().getConnector().getBounds();
    EXPECT_TRUE(connector.intersects(area));
    EXPECT_TRUE(highlight.getBounds().toFloat().contains(connector.reduced(1.0f)));
    const auto image = snapshotOf(overlay());
    const auto body = overlay().getPanelBounds();
    // Alpha is forced to full before comparing, so that translucent edge pixels of the outline
    // count by their colour alone.
    const auto violet = paintedBounds(
        image, 0, [](juce::Colour c) { return coloursMatch(c.withAlpha(1.0f).getARGB(), 0xff8d7aff, 12); });
    EXPECT_NEAR(violet.getY(), body.getY(), 1) << "the panel's outline";
    EXPECT_NEAR(violet.getX(), body.getX(), 1);
    EXPECT_NEAR(violet.getRight(), body.getRight(), 1);
    // The line at the control's level.
    const auto lit = paintedBounds(image, 0, [](juce::Colour c) { return c.getAlpha() > 100; });
    // The threshold of 100 leaves out faint pixels such as soft edges, so the lowest lit row
    // belongs to something clearly drawn, which has to reach the control's top edge.
    EXPECT_GE(lit.getBottom(), juce::roundToInt(area.getY()));
}

// hitTest() decides who gets a press: false lets it through to what lies beneath, true keeps it in
// the overlay, where mouseDown() asks for the matrix to be closed.
TEST_F(ModMatrixPanelTest, PressesThroughTheOverlayAndAZeroAreaThatDrawsNothing)
{
    const juce::Rectangle<float> area(500.0f, 250.0f, 40.0f, 60.0f);
    state().setSelectedParameter(someDestination(), area, area);
    const auto body = overlay().getPanelBounds();
    struct Case
    {
        juce::Point<int> at;
        bool ctrl;
        bool taken;
    };
    const Case cases[] = {{{520, 280}, false, false},       // the selected control
                          {body.getCentre(), false, false}, // the panel
                          {{1000, 40}, false, true},        // anywhere else
                          {{1000, 40}, true, false}};       // with Ctrl held
    for (const auto& c : cases)
    {
        // This is a static of JUCE shared by the whole process, so it is put back after the loop;
        // otherwise later tests would run with Ctrl held.
        juce::ModifierKeys::currentModifiers =
            c.ctrl ? juce::ModifierKeys(juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys();
        EXPECT_EQ(overlay().hitTest(c.at.x, c.at.y), c.taken) << c.at.toString() << " " << c.ctrl;
    }
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();

    RecordingBusListener bus(pi(), {QXVMessageNames::CLOSE_MOD_MATRIX});
    const juce::Point<float> at(1000.0f, 40.0f);
    overlay().mouseDown(juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &overlay(),
        &overlay(), juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
    // Closing takes two steps, the message on the bus and then the hiding of the view, and both
    // are awaited in that order.
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000));
    ASSERT_TRUE(dispatchUntil([&] { return !view->isVisible(); }, 2000));

    // A zero-size area: the panel is laid out, and neither outline nor connector is drawn.
    view->setVisible(true);
    // Emptying the bounds first makes the width check below meaningful: a width above zero has to
    // come from the new selection.
    panel().setBounds({});
    state().setSelectedParameter(someDestination(), {}, {});
    const auto image = snapshotOf(overlay());
    EXPECT_TRUE(paintedBounds(image).isEmpty());
    EXPECT_GT(panel().getWidth(), 0);
    EXPECT_EQ(overlay().getAnimatedHighlight().getBounds(), juce::Rectangle<int>());
}

// The outline lies half a pixel inside the button, so 20 by 100 leaves 19 by 99 and the corner
// radius is 19 / 2 = 9.5. The path starts on the left edge below the top corner, at (0.5, 10), and
// curves to (10, 0.5).
TEST(ModMatrixButton, APillOf20By100HasCornersOf9Point5)
{
    ScopedTestFolders folders;
    Instance instance;
    QXVModMatrixButton button(instance.processor.get());
    button.setSize(20, 100);
    juce::Path::Iterator it(button.getOutline());
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::startNewSubPath);
    EXPECT_FLOAT_EQ(it.x1, 0.5f);
    EXPECT_FLOAT_EQ(it.y1, 0.5f + 9.5f);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::quadraticTo);
    // For a quadratic segment the iterator gives the control point in x1, y1 and the end point in
    // x2, y2. For a line, as further down, x1, y1 is the end point.
    EXPECT_FLOAT_EQ(it.x2, 0.5f + 9.5f);
    EXPECT_FLOAT_EQ(it.y2, 0.5f);
    EXPECT_EQ(button.getOutline().getBounds(), juce::Rectangle<float>(0.5f, 0.5f, 19.0f, 99.0f));

    // Horizontal with square left corners: the corner is the height, not halved.
    button.isVertical = false;
    button.curveTopLeft = button.curveBottomLeft = false;
    button.setSize(100, 21);
    const auto outline = button.makeOutline({0.0f, 0.0f, 100.0f, 21.0f});
    juce::Path::Iterator square(outline);
    ASSERT_TRUE(square.next());
    // With a square corner the path starts in the corner itself, and the first segment is the top
    // edge, ending at 0.5 + 99 - 10 = 89.5 where the right curve begins.
    EXPECT_FLOAT_EQ(square.x1, 0.5f);
    EXPECT_FLOAT_EQ(square.y1, 0.5f);
    ASSERT_TRUE(square.next());
    EXPECT_EQ(square.elementType, juce::Path::Iterator::lineTo);
    // The right corners are both curved: half the height (10).
    EXPECT_FLOAT_EQ(square.x1, 0.5f + 99.0f - 10.0f);
}
