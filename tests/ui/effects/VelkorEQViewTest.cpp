// The morphing EQ's view and curve editor on slot A's EQ node of a real
// processor, the node prepared at 48 kHz and run block by block here.
#include "ui/MenuHook.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVModuleIds.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVVelkorEQNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/AudioMeasure.h"
#include "support/UiDriver.h"
#include "ui/effects/QXVVelkorEQControlBar.h"
#include "ui/effects/QXVVelkorEQEditor.h"
#include "ui/effects/QXVVelkorEQView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVThreeStateButton.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <atomic>
#include <cmath>
#include <complex>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::UiDriver;

namespace
{
// The same number finds the node in the audio graph, forms the prefix of its parameter ids and is
// given to each view as nodeId.
constexpr int eqA = 59;
// The editor's size in pixels, which the layout test pins. Stored curve positions are fractions of
// it, so pixel positions divide by W and H on the way into the node.
constexpr float W = 724.0f, H = 238.0f;
constexpr double pi = 3.14159265358979323846;

// The graph's axes as the view's users know them.
float xOfHz(double f)
{
    return static_cast<float>(W * std::log10((f - 10.0) / 21990.0 * 999.0 + 1.0) / 3.0);
}
// The exact inverse of xOfHz, with no rounding, so it also tells which frequency a whole pixel
// stands for.
double hzAt(double x)
{
    return (std::pow(1000.0, x / W) - 1.0) / 999.0 * 21990.0 + 10.0;
}
// The range is the gain at the top edge, and y grows downwards: +range lies at 0, 0 dB at H / 2 =
// 119 and -range at H. On the 18 dB scale +6 dB gives 238 * (1 - 24 / 36) = 79.33. Gains beyond
// the range give a y outside the editor.
float yOfDb(double g, double range)
{
    return static_cast<float>(H * (1.0 - (g + range) / (2.0 * range)));
}
// The inverse of yOfDb. Pixel 79 on the 18 dB scale reads 18 - 36 * 79 / 238 = 6.05 dB, which
// shows how much a whole-pixel position can shift a gain.
double dbAt(double y, double range)
{
    return range - 2.0 * range * y / H;
}

// Builds one filter's stored form from pixel positions. Each point carries the control point of
// the segment that leads to it, so the first point, which has no such segment, uses itself. The
// midpoint of two neighbours as control means a straight segment.
QXVVelkorEQ::PointGroup group(int type, int routing, float q, std::vector<juce::Point<float>> pixels,
                              bool curved = false)
{
    QXVVelkorEQ::PointGroup g;
    g.filterType = type;
    g.filterRouting = routing;
    g.gainQ = q;
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const auto p = pixels[i];
        auto c = i > 0 ? (p + pixels[i - 1]) * 0.5f : p;
        // Lifting the control by 40 pixels raises the middle of a quadratic segment by half of
        // that, 20 pixels.
        if (curved && i > 0)
            c.y -= 40.0f;
        g.points.push_back({p.x / W, p.y / H, c.x / W, c.y / H});
    }
    return g;
}

// The y of a drawn curve at x (its first crossing), by its flattened segments.
std::optional<float> curveYAt(const juce::Path& path, float x)
{
    juce::PathFlatteningIterator it(path);
    // Segments that run vertically or backwards are skipped, which also keeps the division below
    // from having a zero width. If none spans x, the result is empty, and callers have to check
    // before they use it.
    while (it.next())
        if ((it.x1 <= x && x <= it.x2) && it.x2 > it.x1)
            return it.y1 + (it.y2 - it.y1) * (x - it.x1) / (it.x2 - it.x1);
    return std::nullopt;
}

// The highest y a curve reaches (its flattened points, not its control points).
float curveTop(const juce::Path& path)
{
    // The highest point on screen has the smallest y, hence the minimum. An empty path leaves the
    // huge start value, which fails an upper bound in a test.
    float top = 1.0e9f;
    juce::PathFlatteningIterator it(path);
    while (it.next())
        top = std::min({top, it.y1, it.y2});
    return top;
}

// One bin of a Fourier transform, evaluated directly at the wanted frequency. The sum is not
// divided by the length, so the response to a unit impulse gives the gain itself: a node that
// passes the impulse unchanged yields 1, or 0 dB.
double magnitudeAt(const std::vector<float>& response, double frequency, double rate)
{
    std::complex<double> sum{};
    for (size_t n = 0; n < response.size(); ++n)
        sum += static_cast<double>(response[n]) *
               std::polar(1.0, -2.0 * pi * frequency * static_cast<double>(n) / rate);
    return std::abs(sum);
}

// One processor instance serves all tests of a suite, because it is built in SetUpTestSuite; the
// view and its driver belong to a single test. Whatever a test leaves in the node or its
// parameters is therefore seen by the next one unless SetUp puts it back.
class VelkorEQView : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        instance = new Instance();
        // Blocks fed to the node must not exceed the 512 samples announced here; the tests use 512
        // and 64.
        node().prepareToPlay(48000.0, 512);
    }
    // The derived suite runs this pair again for itself, so the pointer is cleared for the next
    // SetUpTestSuite to fill.
    static void TearDownTestSuite()
    {
        delete instance;
        instance = nullptr;
    }
    static QXVProcessorInterface* pi() { return instance->processor.get(); }
    // Looked up on each call. The cast relies on node 59 being an EQ node, and no test replaces
    // that node.
    static QXVVelkorEQNode& node()
    {
        return *dynamic_cast<QXVVelkorEQNode*>(pi()->getAudioGraphManager()->getNode(eqA));
    }
    static QXVParameter* parameter(const char* name)
    {
        return pi()->getParameterManager()->getParameter(QXVModuleIds::moduleIdForNumber(eqA) + "_" + name);
    }
    // Jumping the smoother makes the next block use the value at once instead of gliding towards
    // it, so a single rendered block is enough to see the effect. The ASSERT leaves this helper
    // and not the calling test.
    static void setPlain(const char* name, float value)
    {
        auto* p = parameter(name);
        ASSERT_NE(p, nullptr) << name;
        p->setPlainValue(value);
        p->jumpSmootherToValue();
    }
    // Writes straight into the node's state tree with no undo manager, so the change never shows
    // up in the editor's history.
    static void setState(const char* key, const juce::var& value)
    {
        node().nodeState.setProperty(juce::Identifier(key), value, nullptr);
    }
    // Runs the node on this thread so that it takes up edits and publishes a fresh display record.
    // The sine starts again at phase zero in each block, which is good enough to keep it busy but
    // not for measuring. A level of 0 feeds silence and lets filter tails die away.
    static void render(int blocks, float level = 0.1f)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < 512; ++s)
                    buffer.setSample(c, s, level * std::sin(0.05f * static_cast<float>(s)));
            node().processBlock(buffer, midi);
        }
    }
    // Copies the latest published display record. It describes the last block, so tests render one
    // after an edit before they look here.
    static QXVVelkorEQNode::DisplayRecord record()
    {
        QXVVelkorEQNode::DisplayRecord r;
        node().getDisplaySnapshot().read(r);
        return r;
    }

    // Puts the shared node back to a known state: the three mode flags off, Morph at the start of
    // the path, fully wet, no filters on the 18 dB scale. The two blocks afterwards let the node
    // publish that state. Offset is not reset here, so a test that moves it has to restore it.
    void SetUp() override
    {
        for (const char* key : {"ParallelMode", "SoloFilterDifference", "AdaptiveQMode"})
            setState(key, false);
        setPlain("Morph", 0.0f);
        setPlain("WetDry", 1.0f);
        node().setPointGroups({}, 1, -1);
        render(2);
    }
    void TearDown() override
    {
        // The driver holds a reference to the view and has to go before it. The short run of the
        // message loop then delivers callbacks still pending after the view has been destroyed.
        driver.reset();
        view.reset();
        runMessageLoopFor(5);
    }

    // The view of slot A, connected to the node holding these groups; on the
    // desktop (for mouse gestures and frames) unless told otherwise.
    QXVVelkorEQView& open(std::vector<QXVVelkorEQ::PointGroup> groups = {}, int scale = 1,
                          bool onScreen = true)
    {
        // A test may call this several times. The old driver and view go first, in that order, and
        // references to paths or points taken from the earlier view are invalid from here on.
        driver.reset();
        view.reset();
        // The filters are put into the node before the view exists, because connectToNode builds
        // the editor's paths from the node and not from these arguments.
        node().setPointGroups(std::move(groups), scale, -1);
        render(2);
        // The factory returns the base panel type; the cast proves that this type number really
        // yields the EQ's view.
        auto made = QXVTessalyEffectPanel::_createEffectPanelForType(pi(), QXVVelkorEQNode::nodeTypeNumber);
        view.reset(dynamic_cast<QXVVelkorEQView*>(made.release()));
        EXPECT_NE(view, nullptr);
        // The id is set before connecting, since it tells the view which node to connect to.
        view->nodeId = eqA;
        view->connectToNode();
        view->setSize(746, 432);
        if (onScreen)
            driver = std::make_unique<UiDriver>(*view);
        return *view;
    }
    QXVVelkorEQComponent& editor() { return *view->getEditor(); }
    QXVVelkorEQ_UIControlBar& bar() { return *view->editorContainer->controlBar; }
    // The reference lasts only until the paths are rebuilt, which undo, redo, a resize and a new
    // connection do. Tests fetch it again after those.
    QXVVelkorEQ_UIPath& path(int i) { return *editor().paths[static_cast<size_t>(i)]; }
    juce::Point<float> centre(QXVVelkorEQ_UIPointBase& p) { return p.getComponentCentre().toFloat(); }
    void frame()
    {
        // Moves time on by 1.0 past the later of the last simulated frame and the last real one,
        // so handleFrame never gets a time that runs backwards, even when the editor on the
        // desktop has drawn frames of its own.
        frameTime = std::max(frameTime, editor().getLastVBlankTime()) + 1.0;
        editor().handleFrame(frameTime);
    }
    // A gesture of the editor at editor coordinates.
    void doubleClickAt(juce::Point<float> at) { driver->doubleClick(editor(), at); }
    void dragPoint(QXVVelkorEQ_UIPointBase& p, juce::Point<float> by, juce::ModifierKeys keys = {})
    {
        // Taken before the press, because the point's centre changes while it is dragged. Four
        // equal steps imitate a moving mouse, and the last one already reaches the position of the
        // release.
        const auto start = centre(p);
        driver->press(editor(), start, juce::ModifierKeys::leftButtonModifier, keys);
        for (int i = 1; i <= 4; ++i)
            driver->drag(editor(), start + by * (static_cast<float>(i) / 4.0f));
        driver->release(editor(), start + by);
    }
    // Counts the transactions by undoing them, so the editor is back at its oldest state
    // afterwards and references into its paths have to be fetched again. The cap ends the loop
    // should canUndo never turn false.
    int undoSteps()
    {
        int steps = 0;
        while (editor().undoManager.canUndo() && steps < 1000)
        {
            editor().undoManager.undo();
            ++steps;
        }
        return steps;
    }

    static Instance* instance;
    std::unique_ptr<QXVVelkorEQView> view;
    // Declared after the view, so that it is also destroyed first when the fixture itself goes
    // away.
    std::unique_ptr<UiDriver> driver;
    double frameTime = 1000.0;
};
Instance* VelkorEQView::instance = nullptr;
} // namespace

//==============================================================================
TEST_F(VelkorEQView, LayoutBindingsAndTheGainScaleChooser)
{
    open({}, 1, false);
    // Bounds are relative to the parent. The container's 734 pixels are the 724 of the graph plus
    // 5 on either side, and the bar at y = 245 starts 2 pixels below the graph, which ends at 5 +
    // 238 = 243.
    EXPECT_EQ(view->editorContainer->getBounds(), juce::Rectangle<int>(6, 31, 734, 282));
    EXPECT_EQ(editor().getBounds(), juce::Rectangle<int>(5, 5, 724, 238));
    EXPECT_EQ(bar().getBounds(), juce::Rectangle<int>(5, 245, 724, 20));
    EXPECT_EQ(view->gainScaleOption->getBounds(), juce::Rectangle<int>(23, 311, 56, 18));
    EXPECT_EQ(view->gainScaleOption->getDropdown().getBounds(), juce::Rectangle<int>(-10, 0, 61, 18));
    EXPECT_EQ(view->routingModeSwitch->getBounds(), juce::Rectangle<int>(17, 343, 68, 43));
    const std::pair<QXVKnobContainer*, int> knobs[] = {{view->morphKnob.get(), 86},
                                                       {view->shiftKnob.get(), 229},
                                                       {view->pinchKnob.get(), 345},
                                                       {view->spreadKnob.get(), 461},
                                                       {view->scaleKnob.get(), 577}};
    for (const auto& [knob, x] : knobs)
    {
        EXPECT_EQ(knob->getPosition(), juce::Point<int>(x, 301));
        EXPECT_EQ(knob->getStyle(), 3);
    }
    EXPECT_EQ(view->filterSoloButton->getBounds(), juce::Rectangle<int>(700, 314, 27, 27));
    EXPECT_EQ(view->adaptiveQButton->getBounds(), juce::Rectangle<int>(700, 350, 27, 27));
    EXPECT_EQ(view->filterSoloButton->styleNumber, 10);

    // A full parameter id is the module's id, an underscore and the name. Cutting at the last
    // underscore leaves the name even if the module id contains underscores too.
    const auto ownId = [](QXVKnobContainer& k)
    { return k.getOwnParameterId().fromLastOccurrenceOf("_", false, false); };
    EXPECT_EQ(ownId(*view->morphKnob), "Morph");
    EXPECT_EQ(ownId(*view->shiftKnob), "Offset");
    EXPECT_EQ(ownId(*view->pinchKnob), "Pinch");
    EXPECT_EQ(ownId(*view->spreadKnob), "Spread");
    EXPECT_EQ(ownId(*view->scaleKnob), "Scale");
    EXPECT_EQ(ownId(view->getMixKnob()), "WetDry");
    EXPECT_EQ(view->routingModeSwitch->getBoundProperty(), juce::Identifier("ParallelMode"));
    EXPECT_EQ(view->filterSoloButton->getBoundProperty(), juce::Identifier("SoloFilterDifference"));
    EXPECT_EQ(view->adaptiveQButton->getBoundProperty(), juce::Identifier("AdaptiveQMode"));
    EXPECT_EQ(view->getOutputLimiterButton().getBoundProperty(), juce::Identifier("LimitingOption"));

    // The chooser's body: lighter at the top than at the bottom, in the bar's greys.
    auto& option = *view->gainScaleOption;
    const auto image = snapshotOf(option);
    // Two samples of the same column, near the top and near the bottom of the 18-pixel high body.
    // The tolerance of 8 below leaves room for where exactly in the gradient each row falls.
    const auto top = image.getPixelAt(3, 2), bottom = image.getPixelAt(3, 15);
    EXPECT_GT(top.getBrightness(), bottom.getBrightness());
    EXPECT_NEAR(top.getRed(), 0x43, 8);
    EXPECT_NEAR(bottom.getRed(), 0x35, 8);

    auto& box = option.getDropdown().getDropdownBase();
    ASSERT_EQ(box.getNumItems(), 3);
    EXPECT_EQ(box.getItemText(0), "6 dB");
    EXPECT_EQ(box.getItemText(1), "18 dB");
    EXPECT_EQ(box.getItemText(2), "36 dB");
    EXPECT_EQ(box.getSelectedItemIndex(), 1);
    // The box starts at index 1, so each of these selections is a real change and the last one
    // returns to the start. The synchronous notification means editor and node have been told
    // before the next line checks them.
    for (const int index : {0, 2, 1})
    {
        box.setSelectedItemIndex(index, juce::sendNotificationSync);
        EXPECT_EQ(editor().yScaleIndex, index);
        EXPECT_EQ(node().getYScaleIndex(), index);
    }
}

TEST_F(VelkorEQView, TheKnobsFollowTheFiltersAndBypassDisablesEverything)
{
    const juce::Point<float> a(200, 100), b(400, 60);
    // The table pins three rules. Morph needs some filter with at least two points to move
    // between; Shift, Pinch and Scale need any filter at all; Spread needs a filter with routing
    // 3, so left, right, mid and side filters alone leave it disabled.
    struct Case
    {
        const char* name;
        std::vector<QXVVelkorEQ::PointGroup> groups;
        bool morph, others, spread;
    };
    const Case cases[] = {
        {"none", {}, false, false, false},
        {"one stereo point", {group(4, 3, 1.0f, {a})}, false, true, true},
        {"two points", {group(4, 3, 1.0f, {a, b})}, true, true, true},
        {"left", {group(4, 1, 1.0f, {a})}, false, true, false},
        {"right, mid and side",
         {group(4, 2, 1.0f, {a}), group(4, 4, 1.0f, {b}), group(4, 5, 1.0f, {a})},
         false,
         true,
         false},
    };
    // Used before and after bypass, to show that lifting bypass restores the state the filters
    // call for and does not simply enable all the knobs.
    const auto check = [this](const Case& c)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view->morphKnob->isEnabled(), c.morph);
        for (auto* knob : {view->shiftKnob.get(), view->pinchKnob.get(), view->scaleKnob.get()})
            EXPECT_EQ(knob->isEnabled(), c.others);
        EXPECT_EQ(view->spreadKnob->isEnabled(), c.spread);
    };
    for (const auto& c : cases)
    {
        open(c.groups, 1, false);
        check(c);
        // The history starts empty.
        EXPECT_FALSE(editor().undoManager.canUndo());
        EXPECT_FALSE(bar().undoButton->isEnabled());
        EXPECT_FALSE(bar().redoButton->isEnabled());

        view->bypassed = true;
        // Setting the flag alone changes nothing on screen; this call applies it to the children.
        // The backplate is the one child that stays enabled.
        view->updateBypassState();
        for (auto* child : view->getChildren())
            if (child != &view->getBackplate())
            {
                EXPECT_FALSE(child->isEnabled());
            }
        EXPECT_TRUE(view->getBackplate().isEnabled());
        EXPECT_FALSE(bar().undoButton->isEnabled());
        EXPECT_FALSE(bar().redoButton->isEnabled());
        view->bypassed = false;
        view->updateBypassState();
        check(c);
    }

    // An edit enables undo; a preset load empties the history again, and so does connecting anew.
    open({group(4, 3, 1.0f, {a})}, 1, false);
    // A juce::UndoManager adds actions to the current transaction until a new one is begun, so an
    // edit that is to be one step of its own starts with this call.
    editor().undoManager.beginNewTransaction();
    path(0).qDb = 6.0f;
    // The edit above wrote the Q straight into the path. The commit records it in the history and
    // hands it to the node.
    editor().commitState();
    EXPECT_TRUE(bar().undoButton->isEnabled());
    QXVMessage loaded{QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {}};
    // Handled by a direct call, so the history can be checked right away without running the
    // message loop.
    view->handleMessage(&loaded);
    EXPECT_FALSE(editor().undoManager.canUndo());
    EXPECT_FALSE(bar().undoButton->isEnabled());
    editor().undoManager.beginNewTransaction();
    // Nothing has changed since the last commit, yet the commit adds an action. That is enough to
    // have something for connectToNode to clear.
    editor().commitState();
    EXPECT_TRUE(editor().undoManager.canUndo());
    view->connectToNode();
    EXPECT_FALSE(editor().undoManager.canUndo());
}

// Cases that open windows (value tabs, menus): they need a display.
class VelkorEQViewOnScreen : public VelkorEQView
{
};

TEST_F(VelkorEQViewOnScreen, ADoubleClickMakesAFilterWhoseTypeFollowsItsFrequency)
{
    // Each row is a frequency where the type made by a double-click changes, with the type and Q
    // on both sides. Together they give five bands: type 2 below 40 Hz, 5 up to 100 Hz, the middle
    // type up to 5 kHz, 6 up to 10 kHz and 0 above.
    struct Case
    {
        double boundary;
        int below, above;
        float qBelow, qAbove;
    };
    for (const bool parallel : {false, true})
    {
        SCOPED_TRACE(parallel ? "parallel" : "series");
        setState("ParallelMode", parallel);
        const int middle = parallel ? 1 : 4;
        // The Q is in decibels: -3.0103 is 20 * log10(1 / sqrt(2)), and 0 is a Q of 1. Parallel
        // mode replaces the middle band's type and its Q with it.
        const float middleQ = parallel ? -3.0103f : 0.0f;
        const Case cases[] = {{40.0, 2, 5, -3.0103f, 0.0f},
                              {100.0, 5, middle, 0.0f, middleQ},
                              {5000.0, middle, 6, middleQ, 0.0f},
                              {10000.0, 6, 0, 0.0f, -3.0103f}};
        open();
        ASSERT_TRUE(driver->isReady());
        float y = 20.0f;
        for (const auto& c : cases)
        {
            const float x = xOfHz(c.boundary);
            // The two whole pixels on either side of the boundary. 100 Hz lies at x = 170.5, so
            // the clicks go to 170, just below it, and 171, just above; the asserts below confirm
            // that for each row.
            const float sides[] = {std::ceil(x) - 1.0f, std::ceil(x)};
            for (int side = 0; side < 2; ++side)
            {
                SCOPED_TRACE(juce::String(c.boundary) + (side == 0 ? " below" : " at or above"));
                ASSERT_LT(hzAt(sides[0]), c.boundary);
                ASSERT_GE(hzAt(sides[1]), c.boundary);
                const auto before = editor().paths.size();
                doubleClickAt({sides[side], y});
                ASSERT_EQ(editor().paths.size(), before + 1);
                auto& made = *editor().paths.back();
                EXPECT_EQ(made.filterType, side == 0 ? c.below : c.above);
                EXPECT_NEAR(made.qDb, side == 0 ? c.qBelow : c.qAbove, 1e-4);
                EXPECT_EQ(made.routing, 3);
                EXPECT_EQ(editor().selectedPath, &made);
                EXPECT_EQ(editor().selectedPoint, made.filterPoint.get());
                // Moves the next double-click 27 pixels down, away from the points made before,
                // since a click on an existing point would not make a filter. Eight clicks run
                // from y = 20 to 209 and stay inside the 238 pixels.
                y += 27.0f;
            }
        }
        // Each creation is one step of the history.
        EXPECT_EQ(undoSteps(), 8);
        EXPECT_TRUE(editor().paths.empty());
    }
}

TEST_F(VelkorEQViewOnScreen, GesturesOnTheGraphAddSelectAndStraighten)
{
    const juce::Point<float> a(150, 150), b(450, 150);
    open({group(4, 3, 1.0f, {a, b}, true)});
    ASSERT_TRUE(driver->isReady());
    auto* filter = &path(0);
    // Opening selects the first filter, and the gestures below rely on it: segments take clicks
    // and empty area takes appended points for the selected filter.
    ASSERT_EQ(editor().selectedPath, filter);

    // A double-click on the selected filter's segment inserts a morph point there.
    juce::Path segment;
    // The same quadratic the editor draws, so that the click lands on the curve and not on the
    // chord. With the control at (300, 110) the middle of the curve is (300, 130), 20 pixels above
    // the straight line.
    segment.startNewSubPath(a);
    segment.quadraticTo(filter->points[1]->controlPoint, b);
    const auto onSegment = segment.getPointAlongPath(segment.getLength() * 0.5f);
    doubleClickAt(onSegment);
    ASSERT_EQ(editor().paths.size(), 1u);
    ASSERT_EQ(filter->points.size(), 3u);
    EXPECT_NEAR(centre(*filter->points[1]).x, onSegment.x, 1.0f);

    // Ctrl-click on empty area appends at the end of the path.
    driver->click(editor(), {600, 60}, juce::ModifierKeys::leftButtonModifier,
                  juce::ModifierKeys::ctrlModifier);
    // The insertion made three points, so the appended one is the fourth and lands exactly on the
    // clicked pixel.
    ASSERT_EQ(filter->points.size(), 4u);
    EXPECT_EQ(centre(*filter->points[3]), juce::Point<float>(600, 60));

    // Pressing the last morph point outside its ring and releasing elsewhere appends there.
    const auto last = centre(*filter->points[3]);
    // An offset of 16 in both directions is about 22.6 pixels from the centre. The new point goes
    // where the button is released, (680, 130), and not to the last drag position.
    driver->press(editor(), last + juce::Point<float>(16, 16));
    driver->drag(editor(), {660, 120});
    driver->release(editor(), {680, 130});
    ASSERT_EQ(filter->points.size(), 5u);
    EXPECT_EQ(centre(*filter->points[4]), juce::Point<float>(680, 130));
    // The same press on a middle morph point does nothing.
    const auto middle = centre(*filter->points[2]);
    driver->press(editor(), middle + juce::Point<float>(16, 16));
    driver->release(editor(), {300, 40});
    EXPECT_EQ(filter->points.size(), 5u);

    // Shift-press on a curved segment straightens it.
    segment.clear();
    segment.startNewSubPath(centre(*filter->points[0]));
    segment.quadraticTo(filter->points[1]->controlPoint, centre(*filter->points[1]));
    // Lifts the control by hand so that there is surely a curve to straighten. The helper path has
    // to be built after this, because the position of the press is taken from it.
    filter->points[1]->controlPoint.y -= 40.0f;
    segment.clear();
    segment.startNewSubPath(centre(*filter->points[0]));
    segment.quadraticTo(filter->points[1]->controlPoint, centre(*filter->points[1]));
    // At 0.3 of the length the press is away from both end points, which would otherwise take the
    // click.
    const auto onFirst = segment.getPointAlongPath(segment.getLength() * 0.3f);
    driver->click(editor(), onFirst, juce::ModifierKeys::leftButtonModifier,
                  juce::ModifierKeys::shiftModifier);
    // Straight means that the control lies midway between the two ends, the same form that group()
    // builds.
    EXPECT_EQ(filter->points[1]->controlPoint,
              (centre(*filter->points[0]) + centre(*filter->points[1])) * 0.5f);

    // A plain click on empty area selects nothing.
    driver->click(editor(), {700, 225});
    EXPECT_EQ(editor().selectedPath, nullptr);
    EXPECT_EQ(editor().selectedPoint, nullptr);
    // The morph points of a filter show only while it is selected, so losing the selection hides
    // them.
    EXPECT_FALSE(filter->points[0]->isVisible());
}

TEST_F(VelkorEQViewOnScreen, DragsMovePointsPathsAndQ)
{
    // Three points: straight into the middle one, curved out of it.
    auto g = group(4, 3, 1.0f, {{150, 150}, {350, 150}, {550, 150}});
    // Controls are stored as fractions of the height, so 50 pixels become 50 / H.
    g.points[2].controlY -= 50.0f / H;
    open({g});
    auto& filter = path(0);
    auto& middle = *filter.points[1];
    const auto curvedControl = filter.points[2]->controlPoint;
    // A dragged point treats its two segments differently. The straight one leading in stays
    // straight, its control moving to the new midpoint (250, 130); the curved one leading out
    // keeps the control where the user put it.
    dragPoint(middle, {0, -40});
    EXPECT_EQ(centre(middle), juce::Point<float>(350, 110));
    EXPECT_EQ(middle.controlPoint, (centre(*filter.points[0]) + centre(middle)) * 0.5f);
    EXPECT_EQ(filter.points[2]->controlPoint, curvedControl);

    // The filter point carries the whole path rigidly.
    std::vector<juce::Point<float>> before;
    for (auto& p : filter.points)
        before.push_back(centre(*p));
    // At Morph 0 the filter point lies on top of the first morph point and takes the press.
    // Dragging it shifts all points by the same amount, so the shape of the path is kept.
    dragPoint(*filter.filterPoint, {30, 20});
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(centre(*filter.points[i]), before[i] + juce::Point<float>(30, 20)) << i;

    // Ctrl-drag upward by the editor's height raises Q by 10 dB.
    open({group(4, 3, 1.0f, {{300, 230}})});
    auto& single = path(0);
    const float q = single.qDb;
    const auto start = centre(*single.filterPoint);
    // The gesture ends 8 pixels above the editor, as 230 - 238 = -8. Q still follows the full
    // distance, while the point itself stays in place.
    driver->press(editor(), start, juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::ctrlModifier);
    driver->drag(editor(), start - juce::Point<float>(0, H / 2));
    driver->drag(editor(), start - juce::Point<float>(0, H));
    driver->release(editor(), start - juce::Point<float>(0, H));
    EXPECT_NEAR(single.qDb, q + 10.0f, 1e-3);
    EXPECT_EQ(centre(*single.filterPoint), start);
}

TEST_F(VelkorEQViewOnScreen, TheWheelStepsQAsOneTransactionPerMousePosition)
{
    open({group(4, 3, 1.0f, {{300, 120}})});
    auto& filter = path(0);
    const auto at = centre(*filter.filterPoint);
    // Steps of -0.1 wheel units (3.6 dB each) down to -36 dB, where the wheel stops.
    for (int i = 0; i < 12; ++i)
        driver->wheel(editor(), at, 0.1f);
    EXPECT_NEAR(filter.qDb, -36.0f, 1e-3);
    const auto local = at.toInt();
    // The name carries the mouse position, y before x, here mouseWheelMove_120_300. Steps at the
    // same position share a name and so one transaction, which is why a single undo takes back all
    // twelve.
    EXPECT_EQ(editor().undoManager.getCurrentTransactionName(),
              "mouseWheelMove_" + juce::String(local.y) + "_" + juce::String(local.x));
    editor().undoManager.undo();
    EXPECT_NEAR(path(0).qDb, 0.0f, 1e-3);
    EXPECT_FALSE(editor().undoManager.canUndo());

    // Steps at two positions: two transactions.
    auto& again = path(0);
    driver->wheel(editor(), centre(*again.filterPoint), -0.1f);
    // Two pixels to the side still hits the point but gives another transaction name. The Q adds
    // up to 2 * 3.6 = 7.2 dB over two steps of the history.
    driver->wheel(editor(), centre(*again.filterPoint) + juce::Point<float>(2, 0), -0.1f);
    EXPECT_NEAR(again.qDb, 7.2f, 1e-3);
    EXPECT_EQ(undoSteps(), 2);
}

TEST_F(VelkorEQViewOnScreen, TheFilterPointRidesTheMorphFraction)
{
    const juce::Point<float> a(100, 50), b(600, 200);
    for (const auto& [morph, expected] :
         {std::pair{0.0f, a}, std::pair{1.0f, b}, std::pair{0.5f, (a + b) * 0.5f}})
    {
        SCOPED_TRACE(morph);
        // Set before opening, so the first position the new view computes already follows this
        // morph value. On the straight path 0.5 gives the midpoint (350, 125).
        setPlain("Morph", morph);
        open({group(4, 3, 1.0f, {a, b})}, 1, false);
        EXPECT_NEAR(path(0).filterPoint->position.x, expected.x, 1.0f);
        EXPECT_NEAR(path(0).filterPoint->position.y, expected.y, 1.0f);
    }
    setPlain("Morph", 0.3f);
    // Three points on one spot make a path of zero length. The filter point still has to sit
    // exactly there and must not come out of a division by that length.
    open({group(4, 3, 1.0f, {a, a, a})}, 1, false);
    EXPECT_EQ(path(0).filterPoint->position, a);
    // Modulated morph: the block's value moves the point on the next frame.
    open({group(4, 3, 1.0f, {a, b})});
    // Changed after opening this time: the block passes the value on and the frame moves the
    // point, so both calls are needed in this order.
    setPlain("Morph", 1.0f);
    render(1);
    frame();
    EXPECT_NEAR(path(0).filterPoint->position.x, b.x, 1.0f);
}

TEST_F(VelkorEQViewOnScreen, ThePointMenuOffersWhatThePointAllowsAndEndsTheGesture)
{
    MenuHook menus;
    // With solo switched on, a gesture still held would show up as a solo index in the node's
    // record. That gives the check for -1 below its meaning.
    setState("SoloFilterDifference", true);
    open({group(4, 3, 1.0f, {{150, 120}, {350, 60}, {550, 120}}), group(4, 3, 1.0f, {{600, 200}})});
    auto* filter = &path(0);
    driver->click(editor(), centre(*filter->points[1]), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(menus.hasMenu());
    // The captions count from 1, so points[1] of the first filter appears as morph point 2.
    EXPECT_EQ(menus.topLevel(),
              "DELETE FILTER 1, -, DELETE MORPH POINT 2, -, DELETE MORPH PATH, STRAIGHTEN MORPH PATH");
    // The gesture ended when the menu opened: nothing soloed, nothing dragging.
    EXPECT_FALSE(editor().pointDragActive);
    EXPECT_FALSE(filter->points[1]->moveDragActive || filter->points[1]->qDragActive);
    render(1);
    EXPECT_EQ(record().soloIndex, -1);
    // Answer 0 closes the menu without a choice. The other answers are command numbers and not
    // places in the list: 1 deletes the filter, 2 the morph point, 3 the morph path.
    menus.answer(0);
    EXPECT_EQ(filter->points.size(), 3u);
    // One undo restores the state before the press.
    EXPECT_EQ(undoSteps(), 1);
    // The undo in undoSteps has rebuilt the paths, so the old pointer must not be used any more.
    filter = &path(0);

    driver->click(editor(), centre(*filter->filterPoint), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(menus.topLevel(), "DELETE FILTER 1, -, DELETE MORPH PATH, STRAIGHTEN MORPH PATH");
    // Command 3 is the second entry of this shorter menu. One point remains, at the filter point's
    // position rounded to whole pixels, and the selection moves to it because the points it could
    // have named are gone.
    menus.answer(3);
    ASSERT_EQ(filter->points.size(), 1u);
    EXPECT_EQ(centre(*filter->points[0]), filter->filterPoint->position.roundToInt().toFloat());
    EXPECT_EQ(editor().selectedPoint, filter->points[0].get());
    EXPECT_EQ(bar().shownPoint, filter->points[0].get());
    // Typing a frequency moves the remaining point (nothing names a deleted one).
    bar().freqReadout->getSlider().setValue(1000.0, juce::sendNotificationSync);
    EXPECT_EQ(filter->points[0]->getComponentCentre().x, 401);

    // The only morph point (under its filter point, which takes the clicks)
    // offers only the filter's deletion, as does that filter point.
    driver->click(editor(), centre(*filter->filterPoint), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(menus.hasMenu());
    EXPECT_EQ(menus.topLevel(), "DELETE FILTER 1");
    menus.answer(0);
    auto& only = *filter->points[0];
    // A hand-made event, because a real click cannot reach the morph point beneath the filter
    // point. It goes straight to showPointMenu with that morph point as its component.
    const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), {20.0f, 20.0f},
                                 juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &only, &only, juce::Time::getCurrentTime(), {20.0f, 20.0f},
                                 juce::Time::getCurrentTime(), 1, false);
    editor().showPointMenu(press, only);
    ASSERT_TRUE(menus.hasMenu());
    EXPECT_EQ(menus.topLevel(), "DELETE FILTER 1");
    menus.answer(1);
    ASSERT_EQ(editor().paths.size(), 1u);
    // Undo brings the filter back.
    editor().undoManager.undo();
    // The deletion took one of the two filters, and undo puts it back at its old index with its
    // single remaining point.
    ASSERT_EQ(editor().paths.size(), 2u);
    EXPECT_EQ(path(0).points.size(), 1u);
}

TEST_F(VelkorEQViewOnScreen, DeletingAMorphPointThroughTheMenuThenTypingIsSafe)
{
    MenuHook menus;
    open({group(4, 3, 1.0f, {{150, 120}, {350, 60}, {550, 120}})});
    auto& filter = path(0);
    driver->click(editor(), centre(*filter.points[2]), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(menus.hasMenu());
    // Deletes the selected third point. The selection and the bar's shown point both fall back to
    // the filter point, so the typed frequency below has a living target.
    menus.answer(2);
    ASSERT_EQ(filter.points.size(), 2u);
    EXPECT_EQ(editor().selectedPoint, filter.filterPoint.get());
    EXPECT_EQ(bar().shownPoint, filter.filterPoint.get());
    const auto before = centre(*filter.points[0]);
    bar().freqReadout->getSlider().setValue(5000.0, juce::sendNotificationSync);
    // 5000 Hz lies at x = 568.9, so the centre lands on 569. Since the filter point is the one
    // being moved, it takes the whole path along, which the next check confirms.
    EXPECT_EQ(filter.filterPoint->getComponentCentre().x, juce::roundToInt(xOfHz(5000.0)));
    EXPECT_NE(centre(*filter.points[0]), before);
}

TEST_F(VelkorEQViewOnScreen, HoldingAPointSolosItsFilterForTheNode)
{
    for (const bool solo : {true, false})
    {
        SCOPED_TRACE(solo);
        setState("SoloFilterDifference", solo);
        open({group(4, 3, 1.0f, {{150, 120}}), group(4, 3, 1.0f, {{450, 100}})});
        auto& second = path(1);
        // Opening selects the first filter, so this click selects the second. The press that
        // follows is the hold under test.
        driver->click(editor(), centre(*second.filterPoint));
        const auto at = centre(*second.filterPoint);
        driver->press(editor(), at);
        // The editor hands over the held filter's index in both modes. Whether it is soloed is
        // decided in the node by the SoloFilterDifference flag, which is why the record shows 1 or
        // -1 while this value stays 1.
        EXPECT_EQ(editor().getSoloIndexHandedOver(), 1);
        render(1);
        EXPECT_EQ(record().soloIndex, solo ? 1 : -1);
        driver->release(editor(), at);
        EXPECT_EQ(editor().getSoloIndexHandedOver(), -1);
        render(1);
        EXPECT_EQ(record().soloIndex, -1);
    }
}

TEST_F(VelkorEQViewOnScreen, TheGainScaleKeepsEveryPointsGainAndIsUndoneWhole)
{
    open({group(4, 3, 1.0f, {{200, yOfDb(6.0, 18.0)}, {500, yOfDb(-3.0, 18.0)}})});
    // The +6 dB point sits on pixel 79 (+6.05 dB): on the 6 dB scale that is just above the top edge.
    const double first = dbAt(centre(*path(0).points[0]).y, 18.0);
    auto& box = view->gainScaleOption->getDropdown().getDropdownBase();
    // A narrower range stretches distances from the centre line by 18 / 6 = 3. Pixel 79 is 40
    // above the centre at 119, so the point moves to 119 - 120 = -1, just outside the editor.
    box.setSelectedItemIndex(0, juce::sendNotificationSync);
    EXPECT_EQ(editor().yScaleIndex, 0);
    EXPECT_EQ(centre(*path(0).points[0]), juce::Point<float>(200, std::round(yOfDb(first, 6.0))));
    EXPECT_LT(centre(*path(0).points[0]).y, 0.0f);
    EXPECT_EQ(centre(*path(0).points[1]).y, std::round(yOfDb(-3.0, 6.0)));
    EXPECT_EQ(node().getYScaleIndex(), 0);
    // One undo takes back the scale and the moved points together, and chooser, editor and node
    // all have to follow.
    bar().undo();
    EXPECT_EQ(editor().yScaleIndex, 1);
    EXPECT_EQ(box.getSelectedItemIndex(), 1);
    EXPECT_EQ(node().getYScaleIndex(), 1);
    EXPECT_NEAR(centre(*path(0).points[0]).y, yOfDb(6.0, 18.0), 1.0f);
}

// A gain-scale change keeps every point's gain, also past the editor's edge
// (where the point lies, out of sight), in the node's stored curve and in
// what the node plays; changing back puts it on the pixel it came from.
TEST_F(VelkorEQViewOnScreen, AGainScaleChangeKeepsEveryPointsGainPastTheEdgeAndPlaysIt)
{
    // Each list of steps ends on the scale the case started with, so the exact comparison after
    // the loop can show that repeated changes leave no drift.
    struct Case
    {
        const char* name;
        int startScale;
        std::vector<int> steps;
        double gain;
    };
    const Case cases[] = {
        {"+12 dB, 18 -> 6 -> 18 dB", 1, {0, 1}, 12.0},
        {"-14.97 dB, 18 -> 6 -> 18 dB", 1, {0, 1}, -14.97},
        {"+30 dB, 36 -> 6 -> 18 -> 36 dB", 2, {0, 1, 2}, 30.0},
        {"+5 dB, 6 -> 36 -> 6 -> 36 -> 6 dB", 0, {2, 0, 2, 0}, 5.0},
    };
    const auto rangeOf = [](int scale) { return static_cast<double>(QXVVelkorEQAxes::rangeOf(scale)); };
    // The node's gain at its band's frequency: a sine through the running node.
    const auto playedDb = [this](double frequency)
    {
        // Four silent blocks let the node take up the new curve and let earlier sound fade before
        // the tone starts.
        render(4, 0.0f);
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        std::vector<float> out;
        // 48 blocks give 24576 samples. The sine runs on across block borders, unlike the one in
        // render, and the measurement starts at sample 12000, a quarter of a second in, when the
        // filter has settled.
        for (int b = 0; b < 48; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < 512; ++s)
                    buffer.setSample(
                        c, s,
                        static_cast<float>(0.1 * std::sin(juce::MathConstants<double>::twoPi * frequency *
                                                          static_cast<double>(b * 512 + s) / 48000.0)));
            node().processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
        }
        return 20.0 *
               std::log10(tessaly::test::measure::toneAmplitude(out, 12000, out.size(), frequency, 48000.0) /
                          0.1);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        open({group(4, 3, 1.0f, {{xOfHz(1000.0), yOfDb(c.gain, rangeOf(c.startScale))}})}, c.startScale);
        const auto start = centre(*path(0).points[0]);
        const float storedStart = node().getPointGroups()[0].points[0].y;
        // The point as the editor holds it: on a whole pixel, within half a pixel of the gain.
        const double gain = dbAt(start.y, rangeOf(c.startScale));
        // A pixel is 2 * range / H decibels, on the 18 dB scale 0.151, so rounding to whole pixels
        // may cost up to half of that. From here on the checks use the gain actually held and not
        // the one asked for.
        ASSERT_NEAR(gain, c.gain, rangeOf(c.startScale) / H);
        auto& box = view->gainScaleOption->getDropdown().getDropdownBase();
        for (const int scale : c.steps)
        {
            SCOPED_TRACE(scale);
            box.setSelectedItemIndex(scale, juce::sendNotificationSync);
            ASSERT_EQ(editor().yScaleIndex, scale);
            ASSERT_EQ(node().getYScaleIndex(), scale);
            const double range = rangeOf(scale);
            const double halfPixel = 1.0001 * range / H; // a tie may round either way
            // Where the editor puts it: beyond the edge when the scale is too small for it.
            const auto at = centre(*path(0).points[0]);
            EXPECT_NEAR(dbAt(at.y, range), gain, halfPixel);
            // The point leaves the editor exactly when its gain exceeds the range. At +12 dB it
            // sits on pixel 40 of the 18 dB scale, 79 above the centre, and so at 119 - 237 = -118
            // on the 6 dB scale.
            EXPECT_EQ(at.y < 0.0f || at.y > H, std::abs(gain) > range);
            // What it reads, what is stored and what plays.
            EXPECT_NEAR(bar().gainReadout->getSlider().getValue(), gain, halfPixel);
            // The stored y is a fraction of the height and may fall outside 0 to 1; for that same
            // point it is -118 / 238, about -0.5. Clamping it would lose the gain.
            const auto& stored = node().getPointGroups()[0].points[0];
            EXPECT_NEAR(range - 2.0 * range * stored.y, gain, halfPixel);
            // Measured at the frequency the node reports, because the point sits on a whole pixel
            // and the band is therefore not at exactly 1000 Hz.
            const double played = playedDb(record().bands[0].frequency);
            EXPECT_NEAR(played, gain, halfPixel + 0.02);
            // On a scale no coarser than the first, within 0.1 dB of the gain asked for.
            if (range <= rangeOf(c.startScale))
            {
                EXPECT_NEAR(played, c.gain, 0.1);
            }
        }
        // Exact equality on purpose: returning to the first scale has to restore the same pixel
        // and the same stored number.
        EXPECT_EQ(centre(*path(0).points[0]), start);
        EXPECT_EQ(node().getPointGroups()[0].points[0].y, storedStart);
    }

    // A point past the edge stays there when the editor is built again from the node.
    open({group(4, 3, 1.0f, {{xOfHz(1000.0), yOfDb(12.0, 18.0)}})}, 1);
    view->gainScaleOption->getDropdown().getDropdownBase().setSelectedItemIndex(0,
                                                                                juce::sendNotificationSync);
    const auto beyond = centre(*path(0).points[0]);
    const float stored = node().getPointGroups()[0].points[0].y;
    ASSERT_LT(beyond.y, -100.0f);
    view->connectToNode();
    EXPECT_EQ(centre(*path(0).points[0]), beyond);
    EXPECT_EQ(node().getPointGroups()[0].points[0].y, stored);
    EXPECT_NEAR(playedDb(record().bands[0].frequency), 12.0, 0.1);
}

TEST_F(VelkorEQViewOnScreen, ReleasesKeepCurvesInTheBandOfTheScale)
{
    // Returns the top of a single curve after constrainToArea. The points lie at y = 120, so the
    // free curve peaks halfway between them and the control: controlY = -200 gives (120 - 200) / 2
    // = -40.
    const auto bulge = [this](int scale, float controlY)
    {
        auto g = group(4, 3, 1.0f, {{200, 120}, {500, 120}});
        g.points[1].controlY = controlY / H;
        open({g}, scale, false);
        auto& filter = path(0);
        filter.points[1]->controlPoint.y = controlY; // the store keeps stored controls inside the editor
        filter.constrainToArea(editor().getLocalBounds(), QXVVelkorEQAxes::rangeOf(scale), false);
        juce::Path curve;
        curve.startNewSubPath(centre(*filter.points[0]));
        curve.quadraticTo(filter.points[1]->controlPoint, centre(*filter.points[1]));
        return curveTop(curve);
    };
    // 36 dB: the band is the editor's height.
    EXPECT_GE(bulge(2, -400.0f), -1.0f);
    EXPECT_LT(bulge(2, -400.0f), 2.0f);
    // 6 dB: the band reaches 2.5 heights beyond each edge, so a curve within it stays.
    EXPECT_NEAR(bulge(0, -200.0f), -40.0f,
                1.0f); // untouched: the curve peaks at a quarter of the way to its control
    const float far = bulge(0, -1400.0f);
    // On the 6 dB scale a 36 dB band is 6 heights tall, so it extends (6 - 1) / 2 = 2.5 heights
    // past each edge, to y = -595. Unconstrained, this curve would peak at -640.
    EXPECT_GE(far, -2.5f * H - 1.0f);
    EXPECT_LT(far, -2.5f * H + 3.0f);
    // A segment drag keeps the curve inside the editor whatever the scale.
    open({group(4, 3, 1.0f, {{200, 120}, {500, 120}})}, 0);
    const auto onSegment = juce::Point<float>(350, 120);
    driver->press(editor(), onSegment);
    driver->drag(editor(), onSegment - juce::Point<float>(0, 150));
    // Dragging 300 pixels up from y = 120 would take the curve far above the editor. During a
    // segment drag the editor's own edge is the limit, even on the 6 dB scale, whose wider band
    // holds on release.
    driver->drag(editor(), onSegment - juce::Point<float>(0, 300));
    driver->release(editor(), onSegment - juce::Point<float>(0, 300));
    EXPECT_EQ(editor().undoManager.getCurrentTransactionName(), "SegmentDrag_1");
    auto& filter = path(0);
    juce::Path curve;
    curve.startNewSubPath(centre(*filter.points[0]));
    curve.quadraticTo(filter.points[1]->controlPoint, centre(*filter.points[1]));
    EXPECT_GE(curveTop(curve), -1.0f);
    EXPECT_LT(curveTop(curve), 3.0f);
}

TEST_F(VelkorEQView, FilterColoursAndTheSelectedDisc)
{
    const juce::uint32 expected[] = {0xffff4647, 0xff22d47e, 0xfffbcb15, 0xffffa42e,
                                     0xff0dcbe0, 0xffe69eff, 0xffff7a7b};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(getFilterColour(i).getARGB(), expected[i]) << i;
    // An index below zero has no filter, and its colour is fully transparent.
    EXPECT_EQ(getFilterColour(-1).getARGB(), 0x00000000u);
    // Index 13: the second palette colour brightened twice.
    const auto once = [](int c)
    { return static_cast<int>(255.0f - static_cast<float>(255 - c) * 0.71428573f); };
    EXPECT_EQ(getFilterColour(13).getGreen(), once(once(0xd4)));

    open({group(4, 1, 1.0f, {{300, 120}})}, 1, false);
    auto& point = *path(0).filterPoint;
    ASSERT_EQ(editor().selectedPoint, &point);
    const auto image = snapshotOf(point);
    EXPECT_EQ(pixelAt(image, 20, 16), 0xfff2f2f5u);
    // The ring of the disc in the filter's colour.
    EXPECT_EQ(pixelAt(image, 20, 14), 0xffff4647u);
}

TEST_F(VelkorEQView, TheCurveTreeRoundTripsThroughTheEditor)
{
    juce::ValueTree curves("VELKOR_EQ");
    curves.setProperty("NUM_GROUPS", 3, nullptr);
    curves.setProperty("TESSALY_Y_SCALE", 2, nullptr);
    // Adds one group to the curve tree and returns a handle to that same group, which later serves
    // as the expected value. The point index is appended to each key.
    const auto stored =
        [&](int index, int type, int routing, double q, std::vector<std::array<double, 4>> points)
    {
        juce::ValueTree g("POINT_GROUP_" + juce::String(index));
        g.setProperty("NUM_POINTS", static_cast<int>(points.size()), nullptr);
        g.setProperty("FILTER_TYPE", type, nullptr);
        g.setProperty("FILTER_ROUTING", routing, nullptr);
        g.setProperty("FILTER_WITH_GAIN_Q", q, nullptr);
        for (size_t j = 0; j < points.size(); ++j)
        {
            const juce::String n(static_cast<int>(j));
            g.setProperty("POINT_X_NORM_" + n, points[j][0], nullptr);
            g.setProperty("POINT_Y_NORM_" + n, points[j][1], nullptr);
            g.setProperty("CONTROL_POINT_X_NORM_" + n, points[j][2], nullptr);
            g.setProperty("CONTROL_POINT_Y_NORM_" + n, points[j][3], nullptr);
        }
        curves.appendChild(g, nullptr);
        return g;
    };
    const juce::ValueTree groups[] = {
        stored(0, 4, 3, 2.5, {{0.2, 0.3, 0.2, 0.3}, {0.4, 0.6, 0.35, 0.1}, {0.7, 0.5, 0.6, 0.8}}),
        stored(1, 2, 3, 0.7071, {{0.1, 0.5, 0.1, 0.5}}), stored(2, 5, 4, 1.3, {{0.3, 0.45, 0.3, 0.45}})};
    // A ValueTree is a handle, so changes to this copy reach the node's own state. Removing a
    // child that is not there does nothing.
    auto state = node().nodeState;
    state.removeChild(state.getChildWithName("VELKOR_EQ"), nullptr);
    // The node gets a deep copy. The groups kept for comparison thus stay as they were stored,
    // whatever the node writes into its own tree.
    state.appendChild(curves.createCopy(), nullptr);
    node().applyStateTree(false);
    // The view is made by hand here because open() would first replace the node's groups with its
    // argument and so wipe out the loaded curves.
    auto made = QXVTessalyEffectPanel::_createEffectPanelForType(pi(), QXVVelkorEQNode::nodeTypeNumber);
    view.reset(dynamic_cast<QXVVelkorEQView*>(made.release()));
    view->nodeId = eqA;
    view->connectToNode();
    ASSERT_EQ(editor().paths.size(), 3u);
    EXPECT_EQ(editor().yScaleIndex, 2);

    node().writeStateToTree();
    // Looked up after the write, so the comparison sees what the node put there and not the tree
    // loaded above.
    const auto written = node().nodeState.getChildWithName("VELKOR_EQ");
    ASSERT_TRUE(written.isValid());
    EXPECT_EQ(static_cast<int>(written.getProperty("TESSALY_Y_SCALE")), 2);
    EXPECT_EQ(static_cast<int>(written.getProperty("NUM_GROUPS")), 3);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const auto& in = groups[i];
        const auto out = written.getChildWithName("POINT_GROUP_" + juce::String(i));
        ASSERT_TRUE(out.isValid());
        for (const char* key : {"NUM_POINTS", "FILTER_TYPE", "FILTER_ROUTING"})
            EXPECT_EQ(static_cast<int>(out.getProperty(key)), static_cast<int>(in.getProperty(key))) << key;
        EXPECT_NEAR(static_cast<double>(out.getProperty("FILTER_WITH_GAIN_Q")),
                    static_cast<double>(in.getProperty("FILTER_WITH_GAIN_Q")), 1e-4);
        for (int j = 0; j < static_cast<int>(in.getProperty("NUM_POINTS")); ++j)
        {
            const juce::String n(j);
            // The editor keeps points on whole pixels, so a coordinate may come back changed by up
            // to a pixel, 1 / W or 1 / H as a fraction. For example x = 0.2 is pixel 144.8 and can
            // return as 145 / 724.
            for (const auto& [key, size] :
                 {std::pair{"POINT_X_NORM_", W}, std::pair{"POINT_Y_NORM_", H},
                  std::pair{"CONTROL_POINT_X_NORM_", W}, std::pair{"CONTROL_POINT_Y_NORM_", H}})
                EXPECT_NEAR(static_cast<double>(out.getProperty(key + n)),
                            static_cast<double>(in.getProperty(key + n)), 1.0 / size)
                    << key << n;
        }
    }
}

TEST_F(VelkorEQViewOnScreen, UndoRestoresDragsDeletionsAndMarksEveryCurveStale)
{
    open({group(4, 3, 1.0f, {{200, 120}, {400, 80}}), group(6, 3, 1.0f, {{600, 150}})});
    auto& first = path(0);
    const auto start = centre(*first.points[1]);
    dragPoint(*first.points[1], {40, 0});
    EXPECT_EQ(centre(*path(0).points[1]), start + juce::Point<float>(40, 0));
    bar().undo();
    EXPECT_EQ(centre(*path(0).points[1]), start);
    EXPECT_FALSE(editor().undoManager.canUndo());
    // Undo rebuilds all the filters, so no cached curve can be trusted until the next frame has
    // computed them again.
    EXPECT_TRUE(editor().areCurvesStale());
    // Opening and dragging have already computed curves, so the count is compared as a difference
    // from this moment.
    const auto computed = editor().getCurveRecomputeCount();
    render(1);
    frame();
    EXPECT_FALSE(editor().areCurvesStale());
    EXPECT_EQ(editor().getCurveRecomputeCount() - computed, 4);

    // Redo rebuilds the filters from the node.
    // (Rebuilt paths may reuse the old ones' addresses: the positions tell.)
    bar().redo();
    EXPECT_EQ(centre(*path(0).points[1]), start + juce::Point<float>(40, 0));
    EXPECT_TRUE(bar().undoButton->isEnabled());
    EXPECT_FALSE(bar().redoButton->isEnabled());

    // A commit without a change still adds an action.
    const int actions = editor().undoManager.getNumActionsInCurrentTransaction();
    editor().commitState();
    EXPECT_EQ(editor().undoManager.getNumActionsInCurrentTransaction(), actions + 1);
}

TEST_F(VelkorEQViewOnScreen, TheCurvesAgreeWithWhatTheNodePlays)
{
    const float peakY = yOfDb(9.0, 18.0);
    const float shelfY = yOfDb(-6.0, 18.0);
    // A Q-axis type's height is its Q: 1/sqrt(2) for the high pass.
    const float passY = yOfDb(20.0 * std::log10(0.70710678), 18.0);
    open({group(4, 3, 1.0f, {{xOfHz(1000.0), peakY}}), group(2, 3, 1.0f, {{xOfHz(80.0), passY}}),
          group(6, 3, 1.0f, {{xOfHz(8000.0), shelfY}})});
    // The impulse response at WetDry 1 through the running (oversampled) node.
    render(8, 0.0f);
    // 32768 samples are about 0.68 seconds, long enough for the 80 Hz filter to ring out.
    const int length = 1 << 15;
    std::vector<float> response;
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += 512)
    {
        buffer.clear();
        // A single unit sample on both channels at the very start. With a stereo input of equal
        // channels the first output channel is enough to compare.
        if (start == 0)
            buffer.setSample(0, 0, 1.0f), buffer.setSample(1, 0, 1.0f);
        node().processBlock(buffer, midi);
        for (int s = 0; s < 512; ++s)
            response.push_back(buffer.getSample(0, s));
    }
    frame();
    const auto& cache = editor().getCurveCache();
    // One frequency near each filter, so that an error in any band or in their sum would show.
    for (const double f : {100.0, 1000.0, 10000.0})
    {
        SCOPED_TRACE(f);
        const double measured = 20.0 * std::log10(magnitudeAt(response, f, 48000.0));
        const auto y = curveYAt(cache.combinedFirst, xOfHz(f));
        ASSERT_TRUE(y.has_value());
        EXPECT_NEAR(dbAt(*y, 18.0), measured, 0.35);
    }
    // In parallel the curve is the bands' average; one band alone is its own curve.
    open({group(4, 3, 1.0f, {{xOfHz(1000.0), peakY}})});
    render(1);
    frame();
    const auto serialY = curveYAt(editor().getCurveCache().combinedFirst, xOfHz(1000.0));
    // The filter is left as it was, so the only difference between the two curves is the mode. The
    // average of one band is that band, and both have to agree.
    setState("ParallelMode", true);
    render(1);
    frame();
    const auto parallelY = curveYAt(editor().getCurveCache().combinedFirst, xOfHz(1000.0));
    ASSERT_TRUE(serialY && parallelY);
    EXPECT_NEAR(*parallelY, *serialY, 0.01f);
}

TEST_F(VelkorEQViewOnScreen, ARestingSlotDrawsEachEditAtTheNextFrame)
{
    // No block runs after the view opens, as in a slot whose input is silent.
    open();
    ASSERT_TRUE(driver->isReady());
    frame();
    // The number of records published by blocks so far. It must stay the same through the edits
    // below, which proves that the curves come from the editor's own state.
    const auto blocks = node().getDisplaySnapshot().getPublicationNumber();
    const auto dbOfCurveAt = [this](double f)
    {
        const auto y = curveYAt(editor().getCurveCache().combinedFirst, xOfHz(f));
        // A missing curve gives a value far from any expected gain, so the check fails instead of
        // reading an empty optional.
        return y.has_value() ? dbAt(*y, 18.0) : -1000.0;
    };

    // A double-click makes a peak at 1 kHz, +12 dB: the bell at the next frame.
    doubleClickAt({xOfHz(1000.0), yOfDb(12.0, 18.0)});
    ASSERT_EQ(editor().paths.size(), 1u);
    ASSERT_EQ(path(0).filterType, QXVIIRType::peak);
    frame();
    EXPECT_NEAR(dbOfCurveAt(1000.0), 12.0, 0.5);
    EXPECT_NEAR(dbOfCurveAt(50.0), 0.0, 0.5);
    EXPECT_NEAR(dbOfCurveAt(15000.0), 0.0, 0.5);

    // A high shelf: the highs raised, the lows flat.
    bar().typeMenu->getDropdownBase().setSelectedId(QXVIIRType::highShelf + 1, juce::sendNotificationSync);
    ASSERT_EQ(path(0).filterType, QXVIIRType::highShelf);
    frame();
    EXPECT_NEAR(dbOfCurveAt(15000.0), 12.0, 0.5);
    EXPECT_NEAR(dbOfCurveAt(50.0), 0.0, 0.5);

    // Dragged down to -6 dB: the shelf follows at the next frame.
    dragPoint(*path(0).filterPoint, {0.0f, yOfDb(-6.0, 18.0) - yOfDb(12.0, 18.0)});
    frame();
    EXPECT_NEAR(dbOfCurveAt(15000.0), -6.0, 0.5);
    EXPECT_NEAR(dbOfCurveAt(50.0), 0.0, 0.5);
    // Morph moves a point along its path; Shift moves every band: both drawn.
    setPlain("Offset", 0.2f);
    frame();
    EXPECT_NEAR(dbOfCurveAt(15000.0), -6.0, 0.5);
    EXPECT_GT(dbOfCurveAt(1000.0), -1.0);

    // Nothing of this came from a block.
    EXPECT_EQ(node().getDisplaySnapshot().getPublicationNumber(), blocks);

    // Once blocks run again, what they publish is drawn.
    setPlain("Offset", 0.0f);
    render(3);
    frame();
    EXPECT_NEAR(dbOfCurveAt(15000.0), -6.0, 0.5);
    EXPECT_GT(node().getDisplaySnapshot().getPublicationNumber(), blocks);
}

TEST_F(VelkorEQViewOnScreen, OneChannelBandsChangeOnlyTheirChannelsCurve)
{
    for (const int routing : {1, 2})
    {
        SCOPED_TRACE(routing);
        open({group(4, routing, 1.0f, {{xOfHz(1000.0), yOfDb(12.0, 18.0)}})});
        render(1);
        frame();
        const auto& cache = editor().getCurveCache();
        const auto first = curveYAt(cache.combinedFirst, xOfHz(1000.0));
        const auto second = curveYAt(cache.combinedSecond, xOfHz(1000.0));
        ASSERT_TRUE(first && second);
        const float flat = H / 2.0f;
        // Routing 1 acts on the first channel and 2 on the second. The channel left alone stays on
        // the 0 dB line at y = 119, while the other rises by about 79 pixels for +12 dB.
        EXPECT_NEAR(routing == 1 ? *second : *first, flat, 0.01f);
        EXPECT_LT(routing == 1 ? *first : *second, flat - 50.0f);
    }
}

TEST_F(VelkorEQViewOnScreen, AnUnchangedNodeRecomputesNothingAndTheGridIsCached)
{
    open({group(4, 3, 1.0f, {{200, 120}}), group(5, 3, 1.0f, {{400, 100}})});
    render(1);
    frame();
    const auto computed = editor().getCurveRecomputeCount();
    // Blocks go on publishing during these frames, so the unchanged count shows that curves are
    // recomputed for changed values and not for each new record.
    for (int i = 0; i < 60; ++i)
    {
        render(1);
        frame();
    }
    EXPECT_EQ(editor().getCurveRecomputeCount(), computed);

    // The grid image is 4W x 4H and rebuilt only after a scale change.
    snapshotOf(editor());
    EXPECT_EQ(editor().getBackgroundImage().getWidth(), 4 * 724);
    EXPECT_EQ(editor().getBackgroundImage().getHeight(), 4 * 238);
    const int built = editor().getGridRebuildCount();
    snapshotOf(editor());
    snapshotOf(editor());
    EXPECT_EQ(editor().getGridRebuildCount(), built);
    editor().setYScaleIndex(0, true);
    snapshotOf(editor());
    EXPECT_EQ(editor().getGridRebuildCount(), built + 1);

    // Hiding the editor releases the spectra's area; showing reclaims it on the next frame.
    EXPECT_TRUE(editor().isAnalyserAreaActive());
    EXPECT_EQ(node().getAnalyserPair().getInput().getNumViewers(), 1);
    // Hiding takes effect at once, without a frame, and the viewer count drops to 0. Showing alone
    // is not enough to claim the area again; the frame below does that.
    editor().setVisible(false);
    EXPECT_FALSE(editor().isAnalyserAreaActive());
    EXPECT_EQ(node().getAnalyserPair().getInput().getNumViewers(), 0);
    editor().setVisible(true);
    frame();
    EXPECT_TRUE(editor().isAnalyserAreaActive());
    EXPECT_EQ(node().getAnalyserPair().getInput().getNumViewers(), 1);
}

TEST_F(VelkorEQView, NoFiltersDrawsTheFlatLine)
{
    open({}, 1, false);
    const auto image = snapshotOf(editor());
    // Row 119 is half the height, the 0 dB line. The second pixel, 39 rows higher, guards against
    // an image filled with the line's colour.
    EXPECT_EQ(pixelAt(image, 300, 119), 0xfff2f2f5u);
    EXPECT_NE(pixelAt(image, 300, 80), 0xfff2f2f5u);
}

TEST_F(VelkorEQView, TheControlBarLaysOutShowsAndEditsTheSelection)
{
    open({}, 1, false);
    struct Span
    {
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };
    const Span spans[] = {
        {bar().filterSelector.get(), {0, 0, 75, 20}}, {bar().typeMenu.get(), {85, 0, 114, 20}},
        {bar().freqReadout.get(), {209, 0, 113, 20}}, {bar().qReadout.get(), {322, 0, 70, 20}},
        {bar().gainReadout.get(), {392, 0, 101, 20}}, {bar().routingMenu.get(), {503, 0, 111, 20}},
        {bar().undoButton.get(), {624, 0, 30, 20}},   {bar().redoButton.get(), {654, 0, 30, 20}},
        {bar().deleteButton.get(), {684, 0, 40, 20}}};
    for (const auto& span : spans)
        EXPECT_EQ(span.control->getBounds(), span.bounds);
    // The separators lie on the left edge of a control or on the right edge of the one before: 75
    // ends the selector, and 493 = 392 + 101 ends the gain readout.
    EXPECT_EQ(bar().getSeparatorXs(), juce::Array<int>({75, 209, 322, 392, 493, 624, 684}));
    const auto image = snapshotOf(bar());
    for (const int x : {75, 209, 322, 392, 493, 624, 684})
        EXPECT_EQ(pixelAt(image, x, 10), 0xff6f788au) << x;
    EXPECT_FALSE(bar().filterSelector->isVisible());

    open({group(4, 3, 1.0f, {{300, yOfDb(6.0, 18.0)}}), group(4, 3, 1.0f, {{100, 50}, {500, 80}, {650, 60}})},
         1, false);
    EXPECT_TRUE(bar().filterSelector->isVisible());
    auto& box = bar().filterSelector->getDropdownBase();
    EXPECT_EQ(box.getNumItems(), 2);
    EXPECT_EQ(box.getItemText(1), "2");
    // The selected filter's colour in two dots.
    const auto shown = snapshotOf(bar());
    EXPECT_EQ(pixelAt(shown, 23, 10), 0xffff4647u);
    EXPECT_EQ(pixelAt(shown, 52, 10), 0xffff4647u);
    // The selector's number stands between its two side lines; each menu's
    // choice follows its label on the left, with the drop arrow at its right end.
    {
        // Counts the pixels of a rectangle that are clearly drawn, by alpha over 64. The upper
        // bounds are exclusive.
        const auto lit = [](const juce::Image& image, int x0, int x1, int y0, int y1)
        {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    n += juce::Colour(pixelAt(image, x, y)).getAlpha() > 64 ? 1 : 0;
            return n;
        };
        const auto selector = snapshotOf(*bar().filterSelector);
        EXPECT_GE(lit(selector, 24, 26, 5, 15), 8) << "the left side line";
        EXPECT_GE(lit(selector, 49, 51, 5, 15), 8) << "the right side line";
        for (auto* menu : {bar().typeMenu.get(), bar().routingMenu.get()})
        {
            const auto image = snapshotOf(*menu);
            const int w = image.getWidth();
            EXPECT_GE(lit(image, w - 12, w, 7, 13), 6) << "the drop arrow";
            EXPECT_GT(lit(image, 0, 12, 4, 16), 0) << "the label starts at the left";
        }
    }
    // A single-point filter shows its morph point although its filter point is selected.
    EXPECT_EQ(bar().shownPoint, path(0).points[0].get());
    EXPECT_NEAR(bar().gainReadout->getSlider().getValue(), 6.0, 0.1);

    // Typed frequencies move the point; below 10 Hz reads as the left edge.
    bar().freqReadout->getLabel().setText("1000 Hz", juce::sendNotificationSync);
    runMessageLoopFor(20);
    EXPECT_EQ(path(0).points[0]->getComponentCentre().x, 401);
    // The position keeps its fraction although the component can only stand on whole pixels, so a
    // typed frequency is not rounded to the nearest pixel.
    EXPECT_NEAR(path(0).points[0]->position.x, 401.22f, 0.01f);
    // 5 Hz would lie at about x = -27, so the point is held at the left edge.
    bar().freqReadout->getSlider().setValue(5.0, juce::sendNotificationSync);
    EXPECT_EQ(path(0).points[0]->getComponentCentre().x, 0);

    const auto& qText = bar().qReadout->getLookAndFeelOfSlider().valueToText;
    // The Q scale of -36 to 36 dB is shown as a percentage of its end values.
    EXPECT_EQ(qText(-36.0f, true), "-100%");
    EXPECT_EQ(qText(0.0f, true), "0%");
    EXPECT_EQ(qText(36.0f, true), "100%");
    EXPECT_EQ(bar().gainReadout->getLookAndFeelOfSlider().valueToText(8.04f, true), "8.0 dB");

    // Peak to Low Pass: the gain becomes the Q; back to Peak it shows as both.
    const double gain = bar().gainReadout->getSlider().getValue();
    // Id 1 is type 0. A low pass has no gain, and its height on the graph is its Q, so keeping the
    // point in place turns the old gain into the new Q and the gain readout is disabled.
    bar().typeMenu->getDropdownBase().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(path(0).filterType, 0);
    EXPECT_NEAR(bar().qReadout->getSlider().getValue(), gain, 1e-3);
    EXPECT_FALSE(bar().gainReadout->isEnabled());
    EXPECT_NEAR(path(0).qDb, gain, 1e-3);
    bar().typeMenu->getDropdownBase().setSelectedId(5, juce::sendNotificationSync);
    EXPECT_NEAR(bar().qReadout->getSlider().getValue(), gain, 1e-3);
    EXPECT_NEAR(bar().gainReadout->getSlider().getValue(), gain, 0.1);
    // Each type change is one step.
    editor().undoManager.undo();
    // Undo takes back the change to Peak alone and lands on the low pass in between.
    EXPECT_EQ(path(0).filterType, 0);

    // Delete: on a third morph point that point goes and the second is selected;
    // on the first the whole filter goes.
    auto& second = path(1);
    // Fetched after the undo above. Deleting a single morph point keeps this path object, so the
    // reference holds until the whole filter is deleted below.
    editor().setSelection(&second, second.points[2].get());
    bar().deleteSelection();
    ASSERT_EQ(second.points.size(), 2u);
    EXPECT_EQ(editor().selectedPoint, second.points[1].get());
    editor().setSelection(&second, second.points[0].get());
    bar().deleteSelection();
    EXPECT_EQ(editor().paths.size(), 1u);

    // No selection: the readouts and menus hidden, delete disabled, "-" in the selector.
    editor().setSelection(nullptr, nullptr);
    EXPECT_FALSE(bar().freqReadout->getSlider().isVisible());
    EXPECT_FALSE(bar().typeMenu->isVisible());
    EXPECT_FALSE(bar().deleteButton->isEnabled());
    EXPECT_TRUE(bar().filterSelector->isVisible());
}

TEST_F(VelkorEQViewOnScreen, TheEditorKeepsTheNodesFilterLimit)
{
    open();
    // Two rows of points 40 pixels apart, 17 in the first and 16 in the second, so that no
    // double-click hits an existing point. The 33rd is refused, and it leaves no step in the
    // history either.
    for (int i = 0; i < 33; ++i)
        doubleClickAt({20.0f + 40.0f * static_cast<float>(i % 17), i < 17 ? 60.0f : 160.0f});
    EXPECT_EQ(editor().paths.size(), 32u);
    render(1);
    EXPECT_EQ(record().numBands, 32);
    EXPECT_EQ(undoSteps(), 32);
}

TEST_F(VelkorEQViewOnScreen, ClosingMidGestureOrWithTheMenuOpenIsSafe)
{
    MenuHook menus;
    // A path with a curved segment, so that the same filter offers a point to drag and a segment
    // to grab.
    const auto groups =
        std::vector<QXVVelkorEQ::PointGroup>{group(4, 3, 1.0f, {{200, 120}, {500, 120}}, true)};
    // A point drag, a segment drag, a wheel transaction, an open menu.
    for (int gesture = 0; gesture < 4; ++gesture)
    {
        SCOPED_TRACE(gesture);
        open(groups);
        auto& filter = path(0);
        const auto at = centre(*filter.points[1]);
        if (gesture == 0)
        {
            driver->press(editor(), at);
            driver->drag(editor(), at + juce::Point<float>(20, 0));
        }
        else if (gesture == 1)
        {
            juce::Path segment;
            segment.startNewSubPath(centre(*filter.points[0]));
            segment.quadraticTo(filter.points[1]->controlPoint, at);
            const auto on = segment.getPointAlongPath(segment.getLength() * 0.5f);
            driver->press(editor(), on);
            driver->drag(editor(), on + juce::Point<float>(0, 20));
        }
        else if (gesture == 2)
            driver->wheel(editor(), at, 0.1f);
        else
        {
            driver->click(editor(), at, juce::ModifierKeys::rightButtonModifier);
            ASSERT_TRUE(menus.hasMenu());
        }
        // No release has been sent, so the view is destroyed in the middle of the gesture. The
        // driver goes first, as in TearDown, and the message loop then runs callbacks that might
        // still refer to the view.
        driver.reset();
        view.reset();
        runMessageLoopFor(10);
        if (gesture == 3)
            menus.answer(1); // after the view is gone: nothing happens
    }
    EXPECT_EQ(QXVMenus::getNumAnchors(), 0);
    // The editor never takes the node's lock.
    EXPECT_EQ(node().getFailedLockTries(), 0u);
}

TEST_F(VelkorEQViewOnScreen, SwitchingTheSlotsEffectAndBackRebuildsFromTheNode)
{
    open({group(4, 3, 1.0f, {{200, 120}}), group(2, 3, 1.0f, {{100, 100}})});
    editor().undoManager.beginNewTransaction();
    path(0).qDb = 6.0f;
    // The commit hands the Q to the node. That is the only place it can survive, because the view
    // is about to be deleted.
    editor().commitState();
    // Another effect in the slot deletes the view; the EQ again gets a new one.
    driver.reset(); // the driver holds the view: it goes first
    view.reset();
    auto made = QXVTessalyEffectPanel::_createEffectPanelForType(pi(), 4);
    made->nodeId = 56;
    made->connectToNode();
    made.reset();
    auto again = QXVTessalyEffectPanel::_createEffectPanelForType(pi(), QXVVelkorEQNode::nodeTypeNumber);
    view.reset(dynamic_cast<QXVVelkorEQView*>(again.release()));
    view->nodeId = eqA;
    view->connectToNode();
    ASSERT_EQ(editor().paths.size(), 2u);
    EXPECT_NEAR(path(0).qDb, 6.0f, 1e-3);
    EXPECT_EQ(path(1).filterType, 2);
    // The history belongs to the editor and not to the node, so the new view starts without one
    // although the edit itself is still there.
    EXPECT_FALSE(editor().undoManager.canUndo());
}

TEST_F(VelkorEQViewOnScreen, AWideQSetByTheWheelIsPlayedAsDrawn)
{
    open({group(4, 3, 1.0f, {{xOfHz(1000.0), yOfDb(12.0, 18.0)}})});
    auto& filter = path(0);
    // One step down to -20 dB, below what the node used to play.
    driver->wheel(editor(), centre(*filter.filterPoint), 20.0f / 36.0f);
    ASSERT_NEAR(path(0).qDb, -20.0f, 1e-3);
    render(8, 0.0f);
    std::vector<float> response;
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int start = 0; start < (1 << 15); start += 512)
    {
        buffer.clear();
        if (start == 0)
            buffer.setSample(0, 0, 1.0f), buffer.setSample(1, 0, 1.0f);
        node().processBlock(buffer, midi);
        for (int s = 0; s < 512; ++s)
            response.push_back(buffer.getSample(0, s));
    }
    frame();
    const auto& curve = editor().getCurveCache().combinedFirst;
    const auto curveDb = [&](float x) { return dbAt(*curveYAt(curve, x), 18.0); };
    const auto playedDb = [&](float x) { return 20.0 * std::log10(magnitudeAt(response, hzAt(x), 48000.0)); };
    const float peakX = xOfHz(1000.0);
    // Each curve is measured against its own peak, so a small difference in level does not count
    // and only the width of the band is compared.
    const double curveTarget = curveDb(peakX) - 3.0, playedTarget = playedDb(peakX) - 3.0;
    // The x where each falls 3 dB below its peak, on either side.
    const auto crossing = [&](const std::function<double(float)>& db, double target, float direction)
    {
        float x = peakX;
        // Walks away from the peak in steps of 4 pixels until the level falls below the target or
        // the edge is near. The loop after it halves the step from 2 down to 0.25 and turns back
        // whenever it has gone too far.
        while (x > 1.0f && x < W - 1.0f && db(x) > target)
            x += direction * 4.0f;
        for (float step = 2.0f; step >= 0.25f; step *= 0.5f)
            x += db(x) > target ? direction * step : -direction * step;
        return x;
    };
    for (const float direction : {-1.0f, 1.0f})
    {
        SCOPED_TRACE(direction);
        const float drawn = crossing(curveDb, curveTarget, direction);
        const float played = crossing(playedDb, playedTarget, direction);
        EXPECT_GT(std::abs(drawn - peakX), 100.0f); // a wide band
        EXPECT_NEAR(drawn, played, 1.0f);
    }
}

// The audio thread renders 64-sample blocks while the editor drags points,
// Morph moves at 5 Hz and the editor repaints at 60 Hz (the ThreadSanitizer
// build watches this one): the lists stay in step and the lock is never wanted.
TEST_F(VelkorEQView, TheAudioThreadRunsWhileTheEditorEdits)
{
    open({group(4, 3, 1.0f, {{150, 120}, {450, 60}, {650, 150}}), group(6, 3, 1.0f, {{500, 180}})}, 1, false);
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    // The thread uses locals of this test by reference, so it has to be joined before they go out
    // of scope. No ASSERT may stand between here and the join: its early return would destroy a
    // joinable std::thread, which ends the program.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer midi;
            while (running.load())
            {
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < 64; ++s)
                        buffer.setSample(c, s,
                                         0.2f * std::sin(0.07f * static_cast<float>(s + 64 * blocks.load())));
                node().processBlock(buffer, midi);
                blocks.fetch_add(1);
                // A block of 64 samples lasts 1.33 ms at 48 kHz, so with this pause the thread
                // asks for blocks faster than a device would.
                std::this_thread::sleep_for(std::chrono::microseconds(600));
            }
        });
    auto* morph = parameter("Morph");
    juce::Image image(juce::Image::ARGB, 724, 238, true);
    for (int i = 0; i < 60; ++i)
    {
        const double t = i / 60.0;
        // The smoother is left to glide here, unlike in setPlain. Sixty steps at 60 per second
        // make five full sweeps of the morph range.
        morph->setPlainValue(
            static_cast<float>(0.5 + 0.5 * std::sin(juce::MathConstants<double>::twoPi * 5.0 * t)));
        auto& filter = path(0);
        auto& point = *filter.points[1];
        // The point swings 3 pixels to either side and sinks by one per step, from y = 60 to 120,
        // so each commit carries a changed curve and the point stays inside the editor.
        point.centreAt(point.getComponentCentre().toFloat() +
                       juce::Point<float>(i % 2 == 0 ? 3.0f : -3.0f, 1.0f));
        filter.rebuild();
        // Marks the commits as part of a running drag. It is cleared after the loop, and a last
        // commit hands over the final state.
        editor().pointDragActive = true;
        editor().commitState();
        editor().refreshCurves();
        {
            juce::Graphics g(image);
            editor().paintEntireComponent(g, false);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    editor().pointDragActive = false;
    editor().commitState();
    running.store(false);
    // From here on this thread runs the node itself through render, so the other one must have
    // finished: two threads must not process blocks at the same time.
    audio.join();
    EXPECT_GT(blocks.load(), 20);
    render(1);
    EXPECT_EQ(record().numBands, 2);
    EXPECT_EQ(node().getFailedLockTries(), 0u);
}

TEST_F(VelkorEQView, AResizeRebuildsTheFiltersFromTheNode)
{
    open({group(4, 3, 1.0f, {{200, 120}}), group(5, 3, 1.0f, {{400, 100}, {500, 60}})}, 1, false);
    // Picks something other than the default selection, so that the checks below can show that a
    // rebuild goes back to the first filter and its filter point.
    editor().setSelection(&path(1), path(1).points[1].get());
    const auto* before = &path(1);
    // Half the size in both directions. The node keeps fractions of the size, so the point at
    // (500, 60) has to appear at (250, 30).
    editor().setSize(362, 119);
    ASSERT_EQ(editor().paths.size(), 2u);
    EXPECT_NE(&path(1), before);
    EXPECT_EQ(editor().selectedPath, &path(0));
    EXPECT_EQ(editor().selectedPoint, path(0).filterPoint.get());
    // Positions are the node's, at the new size.
    EXPECT_EQ(centre(*path(1).points[1]), juce::Point<float>(250, 30));
}
