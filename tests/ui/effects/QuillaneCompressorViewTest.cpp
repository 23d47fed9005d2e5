// The compressor view on slot A's compressor of a processor prepared at
// 48 kHz: its layout and enable rules, the band widget's geometry and edits
// (driven with the UI driver), its readouts, the display's curves against the
// engine, the crossover memory and a state full of absurd values.

#include "ui/UiTestSupport.h"
#include "ui/effects/EffectViewTestSupport.h"

#include "constants/QXVEffectKeys.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVQuillaneCompressorNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "support/UiDriver.h"
#include "ui/effects/QXVQuillaneCompressorDisplay.h"
#include "ui/effects/QXVQuillaneCompressorView.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <cmath>
#include <complex>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::UiDriver;
using Node = QXVQuillaneCompressorNode;
using Handle = QXVQuillaneCompressorWidgetBandHandle;
namespace Axes = QXVCompressorAxes;

namespace
{
// The tests put a real compressor node into the graph, connect a 746 by 431 view to it and compare
// what the view shows with what the node holds. Data goes in as stored properties or parameter
// moves; updateLayout then places bands and handles at once, and the checks read bounds, handle
// values, pixels or the state back. Audio is rendered by hand on the test's own thread, so the
// record the node publishes stands still between a render and the checks after it. Mouse tests go
// through a driver that needs the view in a desktop window, and they skip themselves when there is
// no display.
constexpr double rate = 48000.0;

class CompressorView : public SlotAEffectTest
{
protected:
    void SetUp() override
    {
        useSlotAEffect(Node::nodeTypeNumber, rate, 512, Prepare::directly, false);
        // The cast gives null when the slot holds another node type, and the assertion then ends
        // the set-up before a view is made.
        node = dynamic_cast<Node*>(graph().getNode(module));
        ASSERT_NE(node, nullptr);
        makeView();
    }
    void dropView() override { view.reset(); }

    void makeView()
    {
        // The driver and its window go first, so neither is left over from the old view when the
        // assignment below destroys it. Any reference to the old driver dangles from here on.
        driver.reset();
        window.reset();
        view = std::make_unique<QXVQuillaneCompressorView>(pi(), QXVEffectPanelType::standard);
        view->nodeId = module;
        view->connectToNode();
        // The bounds expected in the tests hold for this size alone.
        view->setSize(746, 431);
    }
    // Puts the view on the desktop for the UI driver.
    UiDriver& drive() { return driveView(*view); }

    QXVQuillaneCompressorDisplay& display() { return *view->display; }
    QXVQuillaneCompressorWidget& widget() { return view->display->getWidget(); }
    // A property that is not in the tree is a void var and reads as 0.0 here.
    double property(const juce::String& name) { return static_cast<double>(state().getProperty(name)); }
    // No undo manager takes part. Writing the value that is already stored notifies no listener,
    // because a ValueTree reports changes alone.
    void set(const juce::String& name, const juce::var& value) { state().setProperty(name, value, nullptr); }
    void setParameter(int row, float plain)
    {
        // Setting the value only moves the smoother's target; the jump below ends the ramp, so the
        // next layout, readout or block works with the final value.
        parameter(row).setPlainValueNotifyingHost(plain);
        parameter(row).jumpSmootherToValue();
    }
    // The property counts crossovers, one fewer than the bands: bands(6) stores 5. It is written
    // directly, without going through the dropdown.
    void bands(int count)
    {
        set("NumberOfCrossovers", count - 1);
        widget().updateLayout();
    }
    // Blocks through the node on this thread (nothing else renders).
    std::vector<float> render(const std::vector<float>& input, int block = 512)
    {
        return renderThroughNode(input, block);
    }
    // The default of 8192 samples is 16 blocks of 512, about 171 ms at 48 kHz.
    void silence(int samples = 8192) { render(std::vector<float>(static_cast<size_t>(samples), 0.0f)); }
    // Level of a handle line: the dB of a y in the widget.
    float levelAt(float y) { return Axes::yToLevel(y, static_cast<float>(widget().getHeight())); }
    // Gives the handle's centre in widget coordinates, because the drags are sent to the widget
    // and not to the handle. Take it after updateLayout, or it is the handle's old place.
    juce::Point<float> at(QXVQuillaneCompressorWidgetCrossoverHandle& h)
    {
        return widget().getLocalPoint(&h, h.getLocalBounds().toFloat().getCentre());
    }

    // Not owned: the graph holds the node. It outlives the view, so tests can still question it
    // after closing the view.
    Node* node = nullptr;
    std::unique_ptr<QXVQuillaneCompressorView> view;
};
} // namespace

TEST_F(CompressorView, ControlsSitWhereTheLayoutPutsThemAndFollowBandsModeAndBypass)
{
    EXPECT_EQ(display().getBounds(), juce::Rectangle<int>(10, 35, 644, 238));
    EXPECT_EQ(widget().getBounds(), juce::Rectangle<int>(0, 0, 644, 238));
    EXPECT_EQ(view->bandCountDropdown->getBounds(), juce::Rectangle<int>(654, 48, 81, 42));
    // The band count reads large, centred in its box.
    EXPECT_TRUE(view->bandCountDropdown->getStyle().font == QXVFonts::inter40());
    EXPECT_EQ(view->bandCountDropdown->getStyle().textJustification, juce::Justification::centred);
    EXPECT_EQ(view->stereoModeButton->getBounds(), juce::Rectangle<int>(653, 154, 82, 22));
    EXPECT_EQ(view->channelLinkReadout->getBounds(), juce::Rectangle<int>(653, 228, 82, 22));
    EXPECT_EQ(view->adaptiveTimeReadout->getBounds(), juce::Rectangle<int>(70, 298, 73, 16));
    EXPECT_EQ(view->softKneeReadout->getBounds(), juce::Rectangle<int>(613, 298, 54, 16));
    const std::vector<std::pair<QXVKnobContainer*, juce::Point<int>>> knobs{
        {view->attackKnob.get(), {18, 314}},
        {view->releaseKnob.get(), {106, 314}},
        {view->downwardThresholdKnob.get(), {197, 314}},
        {view->downwardRatioKnob.get(), {285, 314}},
        {view->upwardThresholdKnob.get(), {373, 314}},
        {view->upwardRatioKnob.get(), {461, 314}},
        {view->tiltKnob.get(), {552, 314}},
        {view->makeupGainKnob.get(), {640, 314}}};
    // The knobs bring their own sizes, so their top left corners are what the layout is held to.
    for (const auto& [knob, topLeft] : knobs)
        EXPECT_EQ(knob->getPosition(), topLeft);

    // One band: no adaptive time, no tilt; two bands: both, and one crossover.
    auto& box = view->bandCountDropdown->getDropdownBase();
    // Item ids are band counts, so id 1 means no crossover. The synchronous notification runs the
    // view's handler before the next line reads the state.
    box.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(property("NumberOfCrossovers"), 0.0);
    EXPECT_FALSE(view->adaptiveTimeReadout->isEnabled());
    EXPECT_FALSE(view->tiltKnob->isEnabled());
    EXPECT_TRUE(widget().getBand(0).isVisible());
    EXPECT_EQ(widget().getBand(0).getBounds(), juce::Rectangle<int>(0, 0, 644, 238));
    // There are five handles whatever the band count; those beyond the present crossovers are
    // hidden.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(widget().getCrossoverHandle(i).isVisible()) << i;
    box.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_TRUE(view->adaptiveTimeReadout->isEnabled());
    EXPECT_TRUE(view->tiltKnob->isEnabled());
    EXPECT_TRUE(widget().getCrossoverHandle(0).isVisible());
    EXPECT_FALSE(widget().getCrossoverHandle(1).isVisible());
    // The remembered one-crossover set was applied.
    EXPECT_NEAR(property("CrossoverFreq_0"), 650.0, 1e-3);

    // A preset with mid-side relabels the button without a click.
    set("MidSideActive", true);
    // The message is posted, not delivered, so the label changes while the message loop runs
    // below.
    pi()->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {});
    runMessageLoopFor(30);
    EXPECT_EQ(view->stereoModeButton->getButtonText(), "Mid-Side");
    set("MidSideActive", false);
    // This time no message is sent; refreshing the bypass state has to reread the mode by itself.
    view->updateBypassState();
    EXPECT_EQ(view->stereoModeButton->getButtonText(), "Stereo");

    // Bypassed: every child but the backplate disabled; back again: the band rules.
    view->bypassed = true;
    // The flag is a plain member, so setting it changes nothing until this call applies it to the
    // children.
    view->updateBypassState();
    for (auto* child : view->getChildren())
        EXPECT_EQ(child->isEnabled(), child == &view->getBackplate()) << child->getName();
    view->bypassed = false;
    // updateBypassState is not called after clearing the flag. Going from id 2 to id 1 is a real
    // change, so the dropdown's handler runs and has to enable the children again under the
    // one-band rules.
    box.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_TRUE(view->bandCountDropdown->isEnabled());
    EXPECT_FALSE(view->tiltKnob->isEnabled());

    // Connecting again leaves one display with one widget.
    view->connectToNode();
    // Counts children by type, since a second connection that added a display over the first would
    // look the same on screen.
    int displays = 0;
    for (auto* child : view->getChildren())
        displays += dynamic_cast<QXVQuillaneCompressorDisplay*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(displays, 1);
    int widgets = 0;
    for (auto* child : display().getChildren())
        widgets += dynamic_cast<QXVQuillaneCompressorWidget*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(widgets, 1);
}

TEST_F(CompressorView, ColumnsAndCrossoverHandlesLieOnTheFrequencyAxis)
{
    bands(1);
    EXPECT_EQ(widget().getBand(0).getBounds(), juce::Rectangle<int>(0, 0, 644, 238));
    bands(6);
    const float frequencies[5] = {80, 320, 1000, 2500, 8000};
    for (int i = 0; i < 5; ++i)
        set("CrossoverFreq_" + juce::String(i), frequencies[i]);
    widget().updateLayout();
    int previous = 0;
    for (int i = 0; i < 5; ++i)
    {
        // The axis maps 20 Hz to 0 and 22000 Hz to 1. For 80 Hz: 60 / 21980 * 999 + 1 = 3.727, its
        // log10 is 0.571, a third of that is 0.190, and 644 times it is 122.65.
        const auto p = std::log10((frequencies[i] - 20.0) / 21980.0 * 999.0 + 1.0) / 3.0;
        // The position is cut to a whole pixel before half the handle's width of 10 is taken off:
        // 122.65 gives 122, so the 80 Hz handle starts at 117 and band 0 ends at 122.
        const int x = static_cast<int>(644.0 * p) - 5;
        auto& handle = widget().getCrossoverHandle(i);
        EXPECT_TRUE(handle.isVisible());
        EXPECT_EQ(handle.getBounds(), juce::Rectangle<int>(x, 0, 10, 238)) << i;
        // Each column runs from one crossover's centre to the next.
        EXPECT_EQ(widget().getBand(i).getX(), previous) << i;
        EXPECT_EQ(widget().getBand(i).getRight(), x + 5) << i;
        // The next column has to start at this very pixel, so that neighbours neither overlap nor
        // leave a gap.
        previous = x + 5;
    }
    EXPECT_EQ(widget().getBand(5).getRight(), 644);

    // Levels: TopThreshold -18 dB with an offset of +0.5 shows at -6 dB.
    setParameter(Node::downwardThresholdOffset, 0.5f);
    set("TopThreshold_2", -18.0);
    // One layout picks up both the moved offset and the new property. The offset of 0.5 adds 12 dB
    // here.
    widget().updateLayout();
    auto& down = widget().getBand(2).getHandle(Handle::DownwardThreshold);
    EXPECT_NEAR(levelAt(down.value), -6.0f, 1e-3f);
    // The widget spans 120 dB from 42 at the top to -78 at the bottom, so -6 dB lies at 238 - 72 *
    // 238 / 120 = 95.2 pixels.
    EXPECT_NEAR(down.value, 238.0f - (-6.0f + 78.0f) * 238.0f / 120.0f, 1e-3f);
    // Ratio 4 on the ratio axis.
    set("TopRatio_2", 4.0);
    widget().updateLayout();
    // The ratio axis runs from 1 at 0 to 64 at 1 and is bent by the power 0.3, which gives small
    // ratios more room: ratio 4 is 3/63 of the range but sits at about 0.401.
    EXPECT_NEAR(widget().getBand(2).getHandle(Handle::DownwardRatio).value, std::pow(3.0 / 63.0, 0.3), 1e-5);
}

// Cases that open windows (value tabs, menus): they need a display.
class CompressorViewOnScreen : public CompressorView
{
};

TEST_F(CompressorViewOnScreen, CrossoverDragsKeepLimitsAndOctavesAndDoubleClicksReset)
{
    auto& d = drive();
    if (!d.isReady())
        GTEST_SKIP() << "no display";
    // One drag: the band count, the crossover index, the x the mouse ends at, often far outside
    // the widget, and the frequency the drag must stop at.
    struct Case
    {
        int bands, crossover;
        float toX;
        float expected;
    };
    // The limits are 40 Hz and 11000 Hz, with an octave kept between neighbours. The lowest of
    // five crossovers leaves room for four octaves above it, so it stops at 11000 / 16 = 687.5 Hz.
    for (const auto& c :
         std::vector<Case>{{2, 0, -400.0f, 40.0f}, {6, 4, 2000.0f, 11000.0f}, {6, 0, 2000.0f, 687.5f}})
    {
        bands(c.bands);
        const float defaults[5] = {80, 320, 1000, 2500, 8000};
        for (int i = 0; i < 5; ++i)
            set("CrossoverFreq_" + juce::String(i), defaults[i]);
        // Brings the handles to the defaults first; the start point below is read from the
        // handle's bounds.
        widget().updateLayout();
        auto& handle = widget().getCrossoverHandle(c.crossover);
        const auto start = at(handle);
        d.press(widget(), start);
        d.drag(widget(), {start.x + (c.toX - start.x) / 2.0f, start.y});
        d.drag(widget(), {c.toX, start.y});
        d.release(widget(), {c.toX, start.y});
        EXPECT_NEAR(property("CrossoverFreq_" + juce::String(c.crossover)), c.expected, 0.01) << c.crossover;
        // The handle is back on its frequency at once.
        const auto p = Axes::frequencyToPosition(c.expected);
        // The mouse ended far from the limit, so this holds only if the handle follows the limited
        // frequency and not the pointer.
        EXPECT_EQ(handle.getX(), static_cast<int>(644.0f * p) - 5);
    }

    // Dragging crossover 2 to 4000 Hz with four crossovers spreads the others an octave away.
    const auto dragTo = [&](int crossover, float frequency)
    {
        auto& handle = widget().getCrossoverHandle(crossover);
        const auto start = at(handle);
        const float x = 644.0f * Axes::frequencyToPosition(frequency);
        d.press(widget(), start);
        d.drag(widget(), {x, start.y});
        d.release(widget(), {x, start.y});
    };
    // With four crossovers, 4000 Hz leaves room for the next one at 8000. With five, two octaves
    // must fit above crossover 2, so it stops at 11000 / 4 = 2750 Hz.
    for (const auto& [count, expected2] : std::vector<std::pair<int, float>>{{5, 4000.0f}, {6, 2750.0f}})
    {
        bands(count);
        set("CrossoverFreq_0", 1200.0);
        set("CrossoverFreq_1", 2400.0);
        set("CrossoverFreq_2", 3000.0);
        set("CrossoverFreq_3", 5000.0);
        set("CrossoverFreq_4", 12000.0);
        widget().updateLayout();
        dragTo(2, 4000.0f);
        const double f2 = property("CrossoverFreq_2");
        // One pixel is a factor of about 10^(3/644) = 1.011 in frequency at this height, so the
        // tolerance is 1 % and the neighbours below are compared with the frequency reached, not
        // with 4000.
        EXPECT_NEAR(f2, expected2, expected2 * 0.01) << count;
        if (count == 5)
        {
            // All three neighbours stood too close: 5000 is pushed up to about 8000, 2400 down to
            // about 2000, and 1200 down to about 1000 because crossover 1 moved.
            EXPECT_NEAR(property("CrossoverFreq_3"), 2.0 * f2, 1e-3);
            EXPECT_NEAR(property("CrossoverFreq_1"), f2 / 2.0, 1e-3);
            EXPECT_NEAR(property("CrossoverFreq_0"), f2 / 4.0, 1e-3);
        }
    }

    // Double-clicks reset to the defaults of the present count.
    bands(3);
    set("CrossoverFreq_1", 7000.0);
    widget().updateLayout();
    d.doubleClick(widget().getCrossoverHandle(1));
    // The same handle has different defaults at different counts: handle 0 returns to 650 Hz when
    // it is the only crossover, below, but belongs at 80 Hz in a set of four.
    EXPECT_NEAR(property("CrossoverFreq_1"), 2500.0, 1e-3);
    bands(2);
    set("CrossoverFreq_0", 300.0);
    widget().updateLayout();
    d.doubleClick(widget().getCrossoverHandle(0));
    EXPECT_NEAR(property("CrossoverFreq_0"), 650.0, 1e-3);
    EXPECT_EQ(node->getFailedLockTries(), 0u);
}

TEST_F(CompressorViewOnScreen, BandHandlesEditThresholdsRatiosAndOutputAtTheirSpeeds)
{
    auto& d = drive();
    if (!d.isReady())
        GTEST_SKIP() << "no display";
    bands(1);
    set("TopThreshold_0", -18.0);
    set("BottomThreshold_0", -40.0);
    set("TopRatio_0", 4.0);
    set("BottomRatio_0", 4.0);
    widget().updateLayout();
    // This reference and those to the handles are kept across the later updateLayout calls, so a
    // layout has to move these objects and may not rebuild them.
    auto& column = widget().getBand(0);
    const float perPixel = 120.0f / 238.0f;

    // "Both" strip, 30 pixels down: both lines 9.99 px lower, both properties by the same dB.
    auto& both = column.getHandle(Handle::BothThresholds);
    // The strip lies between the two lines, 22 dB or about 44 pixels apart here; without height
    // there would be nothing to grab.
    ASSERT_GT(both.getHeight(), 0);
    const auto start = widget().getLocalPoint(&both, both.getLocalBounds().toFloat().getCentre());
    d.press(widget(), start);
    d.drag(widget(), start.translated(0.0f, 15.0f));
    // A threshold line moves 0.333 pixels for each mouse pixel: 30 * 0.333 = 9.99 pixels, or about
    // 5.04 dB, so the lines end near -23.04 and -45.04 dB.
    d.drag(widget(), start.translated(0.0f, 30.0f));
    d.release(widget(), start.translated(0.0f, 30.0f));
    EXPECT_NEAR(property("TopThreshold_0"), -18.0 - 9.99 * perPixel, 1e-3);
    EXPECT_NEAR(property("BottomThreshold_0"), -40.0 - 9.99 * perPixel, 1e-3);

    // Shift: 0.1 per pixel for a threshold.
    set("TopThreshold_0", -18.0);
    widget().updateLayout();
    auto& down = column.getHandle(Handle::DownwardThreshold);
    auto from = widget().getLocalPoint(&down, down.getLocalBounds().toFloat().getCentre());
    // Shift is down from the press on. Twenty mouse pixels then move the line by 2 pixels, about 1
    // dB, to near -19.01 dB.
    d.press(widget(), from, juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::shiftModifier);
    d.drag(widget(), from.translated(0.0f, 20.0f));
    d.release(widget(), from.translated(0.0f, 20.0f));
    EXPECT_NEAR(property("TopThreshold_0"), -18.0 - 2.0 * perPixel, 1e-3);

    // The downward line dragged below the upward one takes it along; never shown above it.
    set("TopThreshold_0", -30.0);
    set("BottomThreshold_0", -36.0);
    widget().updateLayout();
    // Measured again, since the layout has just moved the line.
    from = widget().getLocalPoint(&down, down.getLocalBounds().toFloat().getCentre());
    d.press(widget(), from);
    // 60 * 0.333 is about 20 pixels or 10.1 dB, which takes the line from -30 to near -40 dB, past
    // the upward threshold at -36.
    d.drag(widget(), from.translated(0.0f, 60.0f));
    d.release(widget(), from.translated(0.0f, 60.0f));
    const double top = property("TopThreshold_0");
    EXPECT_NEAR(top, -30.0 - 60.0 * 0.333 * perPixel, 0.3);
    EXPECT_LE(property("BottomThreshold_0"), top + 1e-6);
    // y grows downwards, so the upward line lying at or below the downward one means a value at
    // least as large.
    EXPECT_GE(column.getHandle(Handle::UpwardThreshold).value, down.value);

    // Ratio: 0.667 per pixel of the column height, up for the upward ratio.
    auto& upRatio = column.getHandle(Handle::UpwardRatio);
    // Ratio 4 starts at about 0.401 on the axis. The 30 pixels add 30 * 0.667 / 238 = 0.084, which
    // gives 0.485, a ratio of about 6.7.
    const float v0 = upRatio.value;
    // Grabbed 20 pixels below the strip's top edge, so the drag of 30 pixels ends above the strip
    // and must still count in full.
    from = widget().getLocalPoint(&upRatio, juce::Point<float>(upRatio.getWidth() / 2.0f, 20.0f));
    d.press(widget(), from);
    d.drag(widget(), from.translated(0.0f, -30.0f));
    d.release(widget(), from.translated(0.0f, -30.0f));
    EXPECT_NEAR(Axes::ratioToNormalised(static_cast<float>(property("BottomRatio_0"))),
                v0 + 30.0f * 0.667f / 238.0f, 1e-3);

    // Double-clicks: the reset values, with the partner threshold kept in order.
    struct Reset
    {
        Handle::Kind kind;
        double top, bottom;
    };
    // Each case starts with the partner on the wrong side of the reset value. Resetting the
    // downward threshold to -18 finds the upward one at -10 and lowers it to -18; resetting the
    // upward one to -40 finds the downward one at -45 and raises it to -40.
    for (const auto& r : std::vector<Reset>{{Handle::DownwardThreshold, -18.0, -18.0},
                                            {Handle::UpwardThreshold, -40.0, -40.0}})
    {
        set("TopThreshold_0", r.kind == Handle::DownwardThreshold ? -50.0 : -45.0);
        set("BottomThreshold_0", r.kind == Handle::DownwardThreshold ? -10.0 : -50.0);
        widget().updateLayout();
        d.doubleClick(column.getHandle(r.kind));
        EXPECT_EQ(property("TopThreshold_0"), r.top);
        EXPECT_EQ(property("BottomThreshold_0"), r.bottom);
    }
    set("TopRatio_0", 9.0);
    widget().updateLayout();
    auto& ratio = column.getHandle(Handle::DownwardRatio);
    d.doubleClick(ratio, {ratio.getWidth() / 4.0f, ratio.getHeight() - 30.0f});
    EXPECT_EQ(property("TopRatio_0"), 4.0);
    set("OutputGain_0", -5.0);
    widget().updateLayout();
    d.doubleClick(*column.point);
    EXPECT_EQ(property("OutputGain_0"), 3.0);

    // Bypassed: no drag, no double-click on its strips and point; its button still toggles.
    set("BandBypass_0", true);
    widget().updateLayout();
    set("OutputGain_0", -5.0);
    // The value stays at -5 instead of going to the reset value of 3, which shows the double-click
    // was ignored.
    d.doubleClick(*column.point);
    EXPECT_EQ(property("OutputGain_0"), -5.0);
    from = widget().getLocalPoint(&down, down.getLocalBounds().toFloat().getCentre());
    const double before = property("TopThreshold_0");
    d.press(widget(), from);
    d.drag(widget(), from.translated(0.0f, 30.0f));
    d.release(widget(), from.translated(0.0f, 30.0f));
    EXPECT_EQ(property("TopThreshold_0"), before);
    // The bypass button shows while the mouse is over its column, so the pointer goes there first
    // and the loop delivers the move before the visibility is refreshed.
    d.hover(column, {5.0f, 5.0f});
    runMessageLoopFor(40);
    column.updateButtonVisibility();
    ASSERT_TRUE(column.bypassButton->isVisible());
    d.click(*column.bypassButton);
    EXPECT_FALSE(static_cast<bool>(state().getProperty("BandBypass_0")));

    // The sound follows within one block.
    set("OutputGain_0", -12.0);
    silence(1024);
    // The node publishes this record while it renders; it is read back to see that the cleared
    // bypass reached the audio side and not just the state.
    Node::ViewState published;
    node->getViewSnapshot().read(published);
    EXPECT_FALSE(published.bypass[0]);
    EXPECT_EQ(node->getFailedLockTries(), 0u);
}

TEST_F(CompressorView, ReadoutsNameTheValueInItsTab)
{
    bands(3);
    widget().updateLayout();
    auto& column = widget().getBand(1);
    setParameter(Node::downwardThresholdOffset, 0.5f);
    // At a scalar of 1 the stored ratios appear unchanged in the texts below.
    setParameter(Node::upwardRatioScalar, 1.0f);
    set("TopThreshold_1", -18.0);
    struct Case
    {
        const char* property;
        double value;
        juce::Component* component;
        juce::String text;
    };
    // The arrows and the infinity sign are built from their code points, so the test does not
    // depend on the source file's encoding.
    const auto up = juce::String::charToString(0x2191), down = juce::String::charToString(0x2193);
    const auto inf = juce::String::charToString(0x221e);
    // The edge cases are about rounding and range ends. 9.996 rounds to 10.00, and 999.6 Hz rounds
    // to 1000 and must then switch to kHz. The top ratio of 64 and the lowest output of -72 dB
    // read as infinite.
    for (const auto& c : std::vector<Case>{
             {"TopThreshold_1", -18.0, &column.getHandle(Handle::DownwardThreshold),
              down + " Threshold: -6.0 dB"},
             {"BottomRatio_1", 4.0, &column.getHandle(Handle::UpwardRatio), up + " Ratio: 4.00 : 1"},
             {"BottomRatio_1", 9.996, &column.getHandle(Handle::UpwardRatio), up + " Ratio: 10.00 : 1"},
             {"BottomRatio_1", 64.0, &column.getHandle(Handle::UpwardRatio), up + " Ratio: " + inf + " : 1"},
             {"OutputGain_1", -72.0, column.point.get(), "Output: -" + inf + " dB"},
             {"OutputGain_1", 3.0, column.point.get(), "Output: 3.0 dB"},
             {"CrossoverFreq_0", 650.0, &widget().getCrossoverHandle(0), "Crossover: 650 Hz"},
             {"CrossoverFreq_0", 999.6, &widget().getCrossoverHandle(0), "Crossover: 1.00 kHz"},
             {"CrossoverFreq_0", 1000.0, &widget().getCrossoverHandle(0), "Crossover: 1.00 kHz"},
             {"CrossoverFreq_0", 2500.0, &widget().getCrossoverHandle(0), "Crossover: 2.50 kHz"},
             {"CrossoverFreq_0", 12000.0, &widget().getCrossoverHandle(0), "Crossover: 12.0 kHz"}})
    {
        set(c.property, c.value);
        // No layout runs between the write and this call, so the text has to be made from the
        // stored value and not from the handle's last position.
        widget().showReadout(c.component);
        EXPECT_TRUE(widget().isReadoutVisible());
        EXPECT_EQ(widget().getReadoutText(), c.text);
    }
    // The tab: width by kind, fill and text colours, left corners rounded.
    widget().showReadout(&column.getHandle(Handle::DownwardThreshold));
    const auto image = snapshotOf(widget());
    // The tab hangs on the right edge, so with a width of 130 it begins at x = 514.
    const int a = QXVQuillaneCompressorWidget::readoutWidth(widget().getReadoutText());
    EXPECT_EQ(a, 130);
    EXPECT_TRUE(colourIs(pixelAt(image, 644 - 2, 33), QXVQuillaneCompressorWidget::readoutFill));
    EXPECT_TRUE(colourIs(pixelAt(image, 644 - a + 3, 33), QXVQuillaneCompressorWidget::readoutFill));
    // Three pixels in from the left edge the fill is there at y = 33 but gone at y = 40, where the
    // rounded corner cuts it off.
    EXPECT_FALSE(colourIs(pixelAt(image, 644 - a + 3, 42 - 2), QXVQuillaneCompressorWidget::readoutFill));
    bool text = false;
    // One pixel near the text colour is enough and ends both loops. The wide tolerance allows for
    // the smoothed edges of the letters.
    for (int x = 644 - a + 8; x < 644 - 10 && !text; ++x)
        for (int y = 26; y < 40 && !text; ++y)
            text = colourIs(pixelAt(image, x, y), QXVQuillaneCompressorWidget::readoutTextColour, 40);
    EXPECT_TRUE(text);

    // Tooltips are numbered.
    EXPECT_EQ(widget().getCrossoverHandle(0).getTooltip(),
              "Crossover  1 Frequency\n\nSet the transition point between two compression bands.");
    // Names count from 1, so the column with index 1 is Band 2.
    EXPECT_TRUE(column.bypassButton->getTooltip().startsWith("Band 2: "))
        << column.bypassButton->getTooltip();
}

TEST_F(CompressorView, CurvesFollowTheEngineAndSettleOnTheRestingResponse)
{
    // Three bands, both ratios 1, 6, 0 and -6 dB, all wet: the node is linear.
    bands(3);
    set("CrossoverFreq_0", 100.0);
    set("CrossoverFreq_1", 2500.0);
    const double gains[3] = {6.0, 0.0, -6.0};
    for (int k = 0; k < 3; ++k)
    {
        set("TopRatio_" + juce::String(k), 1.0);
        set("BottomRatio_" + juce::String(k), 1.0);
        set("OutputGain_" + juce::String(k), gains[k]);
    }
    setParameter(Node::dryWet, 1.0f);
    // One second of silence lets the new gains settle; a gain still moving during the impulse
    // would spoil the measured response.
    silence(48000);
    std::vector<float> impulse(16384, 0.0f);
    // The height of 0.1 is divided out again below. With both ratios at 1 the level does not
    // change the gain, so one impulse describes the whole node.
    impulse[0] = 0.1f;
    const auto response = render(impulse);
    silence(48000);

    // Quiet input: the envelope halves to 0 with each paint; the curve is the resting response.
    for (int i = 0; i < 30; ++i)
        snapshotOf(display());
    EXPECT_EQ(display().getEnvelope(), 0.0f);
    const auto& curve = display().getCurveY(0);
    ASSERT_EQ(curve.size(), 644u);
    for (float f : {60.0f, 1000.0f, 10000.0f})
    {
        const int x = juce::roundToInt(644.0f * Axes::frequencyToPosition(f));
        // The frequency is taken back from the whole pixel column, not from f, because rounding to
        // a column shifts it by up to half a percent.
        const double at = display().frequencyAt(x);
        // One bin of a Fourier transform at exactly that frequency, summed directly over the
        // impulse response. Its size over the impulse height is the gain the node really applies.
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < response.size(); ++i)
            sum += static_cast<double>(response[i]) * std::polar(1.0, -2.0 * juce::MathConstants<double>::pi *
                                                                          at * static_cast<double>(i) / rate);
        const double engine = 20.0 * std::log10(std::abs(sum) / 0.1);
        EXPECT_NEAR(Axes::yToLevel(curve[static_cast<size_t>(x)], 238.0f), engine, 0.5) << f;
    }

    // Curve colours: the first channel in 0xffe4e4eb over the second in 0xfffbcb15.
    const auto image = snapshotOf(display());
    const int x = 300;
    const int y = juce::roundToInt(display().getCurveY(0)[static_cast<size_t>(x)]);
    bool light = false;
    // One row to either side is accepted, because the curve's y falls between pixels and the line
    // is smoothed.
    for (int dy = -1; dy <= 1; ++dy)
        light =
            light || colourIs(pixelAt(image, x, y + dy), QXVQuillaneCompressorDisplay::leftCurveColour, 12);
    EXPECT_TRUE(light);

    // One band, half wet: flat at w g + (1 - w) once the loud input has opened the envelope.
    bands(1);
    set("OutputGain_0", 6.0);
    setParameter(Node::dryWet, 0.5f);
    std::vector<float> loud(4096);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = 0.5f * std::sin(2.0f * juce::MathConstants<float>::pi * 1000.0f * static_cast<float>(i) /
                                  48000.0f);
    // Eight blocks of a 1 kHz sine at half scale, loud enough to open the envelope fully over the
    // paints that follow.
    render(loud);
    for (int i = 0; i < 30; ++i)
        snapshotOf(display());
    EXPECT_EQ(display().getEnvelope(), 1.0f);
    Node::ViewState v;
    node->getViewSnapshot().read(v);
    // The gain comes from the node's record and not from the 6 dB set above, because the
    // compressor may be turning the band down. A published 6 dB at half wet would give 0.5 * 1.995
    // + 0.5 = 1.498, or 3.5 dB.
    const float g = std::pow(10.0f, v.bandGainDecibels[0] / 20.0f);
    const float flat = 20.0f * std::log10(v.wet * g + (1.0f - v.wet));
    EXPECT_NEAR(v.wet, 0.5f, 1e-4f);
    // With a single band there is no crossover, so the first, a middle and the last column must
    // all show the same level.
    for (int column : {0, 200, 643})
        EXPECT_NEAR(Axes::yToLevel(display().getCurveY(0)[static_cast<size_t>(column)], 238.0f), flat, 0.05f);
}

TEST_F(CompressorViewOnScreen, FramesRepaintOnlyForChangesAndNotBeforeThePrepare)
{
    auto counter = std::make_unique<RepaintCounter>();
    // The component takes ownership of the counter further down, so a plain pointer is kept to
    // read it.
    auto* counted = counter.get();
    auto& d = drive();
    if (!d.isReady())
        GTEST_SKIP() << "no display";
    display().setCachedComponentImage(counter.release());
    silence(8192);
    // Frame times after any the display has seen.
    double t = display().getLastVBlankTime() + 1000.0;
    // Frames and paints alternate, since the envelope moves on with paints; without them the curve
    // would not come to rest.
    for (int i = 0; i < 40; ++i)
    {
        display().handleFrame(t += 0.02);
        snapshotOf(display());
    }
    // Settled and silent: frames repaint nothing.
    const int settled = counted->repaints;
    // These frames are not followed by paints, so a frame that still asked for one would raise the
    // count.
    for (int i = 0; i < 20; ++i)
        display().handleFrame(t += 0.02);
    EXPECT_EQ(counted->repaints, settled);
    // A band edit shows at the next frame.
    set("OutputGain_0", 9.0);
    display().handleFrame(t += 0.02);
    EXPECT_GT(counted->repaints, settled);

    // Before the prepare: no repaint from the frame callback, no curves, the overlays drawn.
    node->releaseResources();
    // The count is taken after the release, so a repaint caused by the release itself is not
    // blamed on the frames.
    const int released = counted->repaints;
    for (int i = 0; i < 5; ++i)
        display().handleFrame(t += 0.02);
    EXPECT_EQ(counted->repaints, released);
    // This deletes the counter, so counted may not be read after this line.
    display().setCachedComponentImage(nullptr);
    const auto image = snapshotOf(display());
    bool curveColour = false, lineColour = false;
    // Searches the whole picture: the second channel's curve colour may not appear anywhere, while
    // the colour of the threshold lines must.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            curveColour = curveColour ||
                          colourIs(pixelAt(image, x, y), QXVQuillaneCompressorDisplay::rightCurveColour, 4);
            lineColour = lineColour || colourIs(pixelAt(image, x, y), 0xffa68bfa, 4);
        }
    EXPECT_FALSE(curveColour);
    EXPECT_TRUE(lineColour);
    node->prepareToPlay(rate, 512);
}

TEST_F(CompressorView, CrossoverSetsAreRememberedPerCountUntilAPresetLoads)
{
    auto& box = view->bandCountDropdown->getDropdownBase();
    box.setSelectedId(4, juce::sendNotificationSync);
    set("CrossoverFreq_0", 90.0);
    set("CrossoverFreq_1", 700.0);
    set("CrossoverFreq_2", 6000.0);
    // Leaving four bands stores the set just edited; five bands have no stored set yet and get the
    // defaults for four crossovers.
    box.setSelectedId(5, juce::sendNotificationSync);
    EXPECT_NEAR(property("CrossoverFreq_0"), 80.0, 1e-3);
    EXPECT_NEAR(property("CrossoverFreq_3"), 5000.0, 1e-3);
    box.setSelectedId(4, juce::sendNotificationSync);
    EXPECT_NEAR(property("CrossoverFreq_0"), 90.0, 1e-3);
    EXPECT_NEAR(property("CrossoverFreq_1"), 700.0, 1e-3);
    EXPECT_NEAR(property("CrossoverFreq_2"), 6000.0, 1e-3);

    // Left at four crossovers, then at three; a preset load forgets both.
    box.setSelectedId(5, juce::sendNotificationSync);
    set("CrossoverFreq_0", 110.0);
    // Leaving five bands stores the set with 110 Hz, which the preset load below has to wipe out.
    box.setSelectedId(4, juce::sendNotificationSync);
    pi()->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {});
    runMessageLoopFor(30);
    // The memory restarts with the crossovers now in use, 3 for four bands.
    EXPECT_EQ(display().getRememberedCount(), 3);
    // Had the old set survived, the first crossover would come back as 110 Hz instead of 80.
    box.setSelectedId(5, juce::sendNotificationSync);
    const double defaults[4] = {80, 320, 1000, 5000};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(property("CrossoverFreq_" + juce::String(i)), defaults[i], 1e-3) << i;
}

TEST_F(CompressorView, AbsurdStoredValuesLayOutWhereTheNodesClampsPutThem)
{
    set("CrossoverFreq_1", std::numeric_limits<double>::quiet_NaN());
    set("TopThreshold_0", 1e30);
    set("NumberOfCrossovers", 99);
    // Two blocks run with these values before anything is laid out, so the node has met them too.
    silence(1024);
    view->resized();
    widget().updateLayout();
    snapshotOf(*view);
    EXPECT_EQ(widget().getNumberOfCrossovers(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(widget().getCrossoverHandle(i).isVisible()) << i;
    // What replaces the NaN is left open; it must be finite, and the handle must sit where the
    // node's value puts it.
    const float stored = node->getCachedState().getFloat(QXVCompressorKeys::CrossoverFreq_1);
    ASSERT_TRUE(std::isfinite(stored));
    EXPECT_EQ(widget().getCrossoverHandle(1).getX(),
              static_cast<int>(644.0f * Axes::frequencyToPosition(stored)) - 5);
    const auto& down = widget().getBand(0).getHandle(Handle::DownwardThreshold);
    // The threshold stops at 36 dB, which lies inside the widget at y = 11.9, and the node's own
    // setting below must agree.
    EXPECT_NEAR(levelAt(down.value), 36.0f, 1e-3f);
    EXPECT_EQ(node->getBandInfo(0).settings.downwardThreshold, 36.0f);
    EXPECT_EQ(node->getNumBands(), 6);
}

TEST_F(CompressorViewOnScreen, ClosingDuringCrossoverAndThresholdDragsLeavesNothingBehind)
{
    auto& d = drive();
    if (!d.isReady())
        GTEST_SKIP() << "no display";
    bands(3);
    // The first round closes the view while a crossover is held, the second while a threshold line
    // is held.
    for (int which = 0; which < 2; ++which)
    {
        if (view == nullptr)
        {
            makeView();
            // makeView has destroyed the driver that d refers to, so the loop works with the
            // driver member instead.
            auto& again = drive();
            ASSERT_TRUE(again.isReady());
        }
        juce::Component& grabbed = which == 0 ? static_cast<juce::Component&>(widget().getCrossoverHandle(0))
                                              : widget().getBand(0).getHandle(Handle::DownwardThreshold);
        // Window coordinates are used because the window outlives the grabbed component; the later
        // drag and release are sent after the view is gone.
        const auto start = window->getLocalPoint(&grabbed, grabbed.getLocalBounds().toFloat().getCentre());
        driver->press(*window, start);
        driver->drag(*window, start.translated(12.0f, 12.0f));
        silence(512);
        // The mouse button is still down here. The events below must find no trace of the dead
        // handle.
        view.reset();
        driver->drag(*window, start.translated(30.0f, 30.0f));
        driver->release(*window, start.translated(30.0f, 30.0f));
        runMessageLoopFor(20);
    }
    // A display that did not sign off from the analysers on closing would still be counted as a
    // viewer.
    EXPECT_EQ(node->getAnalyserPair().getInput().getNumViewers(), 0);
    EXPECT_EQ(node->getAnalyserPair().getOutput().getNumViewers(), 0);
    EXPECT_EQ(node->getFailedLockTries(), 0u);
}

TEST_F(CompressorView, GridIsBuiltOnceAndLinesTakeTheBandsColours)
{
    bands(1);
    set("TopThreshold_0", -18.0);
    set("BottomThreshold_0", -40.0);
    widget().updateLayout();
    snapshotOf(display());
    // Painting at double scale must reuse the same grid: it is kept at four times the size, 2576
    // by 952, and built once.
    snapshotOf(display(), 2.0f);
    const auto image = snapshotOf(display());
    EXPECT_EQ(display().getGridBuilds(), 1);
    EXPECT_EQ(display().getGridImage().getWidth(), 4 * 644);
    EXPECT_EQ(display().getGridImage().getHeight(), 4 * 238);

    // The threshold lines, 2 pixels thick, in the base colour; grey while the band is bypassed.
    const int yDown = juce::roundToInt(Axes::levelToY(-18.0f, 238.0f) - 1.0f);
    const auto lineAt = [&](const juce::Image& picture, juce::uint32 colour)
    {
        // The line at -18 dB lies around y = 119, so its colour is looked for in rows 117 and 118.
        for (int dy = -1; dy <= 0; ++dy)
            if (colourIs(pixelAt(picture, 20, yDown + dy), colour, 3))
                return true;
        return false;
    };
    EXPECT_TRUE(lineAt(image, 0xffa68bfa));
    set("BandBypass_0", true);
    // No layout runs after the bypass is set, so the grey must come from the state read while
    // painting.
    EXPECT_TRUE(lineAt(snapshotOf(display()), 0xff6f788a));
    set("BandBypass_0", false);

    // The top label "36" while the mouse is away from the first column.
    const int yTop = juce::roundToInt(Axes::levelToY(36.0f, 238.0f));
    int labelPixels = 0;
    // Looks at a box 16 pixels wide and 10 high around y = 12, where 36 dB lies, in the picture
    // taken before the bypass changes.
    for (int y = yTop - 5; y < yTop + 5; ++y)
        for (int x = 5; x < 21; ++x)
            labelPixels += juce::Colour(pixelAt(image, x, y)).getBrightness() > 0.3f ? 1 : 0;
    EXPECT_GT(labelPixels, 3);
}
