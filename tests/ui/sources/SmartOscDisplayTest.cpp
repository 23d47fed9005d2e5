// The smart sub oscillator's strip and display on a real processor: the
// strip's layout and readouts, the split between the Sub and Harmonics
// columns, the gain handles (placing, dragging, double clicks, holding), the
// bars and the phase view measured in pixels, the frame callback while
// disabled, and the display voice read through rendered blocks.

#include "ui/UiTestSupport.h"

#include "dsp/oscillators/QXVSmartSubOsc.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyNodeVoiceHandler.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/sources/QXVSmartOscDisplayControls.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <cmath>
#include <memory>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr int synthModule = 52;
// Size of the display inside the strip. Expected heights follow from it: the gain band runs from y
// = 15 for 0 dB down to y = h = 109 for -60 dB, so 94 pixels stand for 60 dB.
constexpr int w = 326, h = 109;

// Builds a left-button event that can be handed straight to a component's mouse methods. Both
// points are in the coordinates of c, and the event counts as dragged when p differs from down, so
// a plain press passes the same point twice.
juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> p, juce::Point<float> down, int clicks = 1)
{
    const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, now, down, now, clicks, p != down);
}

float noteHz(int note)
{
    return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f);
}

class SmartOscDisplayTest : public ::testing::Test
{
protected:
    juce::ValueTree synthState()
    {
        return instance.processor->getAudioGraphManager()->getNodeStateTree(synthModule);
    }
    QXVParameter& parameter(int index)
    {
        return *instance.processor->getParameterManager()->getParameter(index);
    }
    void setPlain(int index, float plain)
    {
        auto& p = parameter(index);
        p.setValueNotifyingHost(QXVParameter::toNormalised(p.getActiveRange(), plain));
    }

    // The display voice takes the present values at a poll; with nothing
    // changed after it, later frames apply nothing new.
    void takeRecords()
    {
        // Polls until the handler reports nothing more, since one poll may leave records waiting.
        // A node of another type is passed over silently, and the test then goes on without
        // polling.
        if (auto* synth = dynamic_cast<QXVTessalyNode*>(
                instance.processor->getAudioGraphManager()->getNode(synthModule)))
            while (synth->getVoiceHandler().pollDisplayVoice())
                ;
    }

    // The records are drained as the last step. Left pending, they could be applied after a test
    // has set the oscillator by hand and replace its values.
    std::unique_ptr<QXVSmartOscDisplayControls> makeStrip()
    {
        auto strip = std::make_unique<QXVSmartOscDisplayControls>(instance.processor.get());
        strip->setBounds(0, 0, 328, 141);
        strip->setVisible(true);
        takeRecords();
        return strip;
    }

    // The oscillator set by hand: partials 1 .. n of harmonics 1 .. n at
    // f0 = 110 Hz times the harmonic, all at gain `gain`, lock-range top `top`.
    static void shape(QXVSmartSubOsc& o, int n, int top, float gain = 1.0f)
    {
        // The partial count follows n, but the loop below fills eight entries whatever n is.
        // shape(osc, 4, 70) therefore leaves harmonics 5 to 8, at 550 to 880 Hz, in the table
        // beyond the count, and a reader that ignored numPartials would show up.
        o.settings.numPartials = n;
        o.tableSize = 8;
        o.rangeHigh = top;
        for (int i = 0; i < 8; ++i)
        {
            auto& p = o.partials[static_cast<size_t>(i)];
            p.spec.harmonic = i + 1;
            p.sineLeft.frequency = p.sineRight.frequency = 110.0f * static_cast<float>(i + 1);
            o.partialLeftGain[static_cast<size_t>(i)] = o.partialRightGain[static_cast<size_t>(i)] = gain;
        }
    }

    // A frame that reads the oscillator with no new records to poll (nothing changed).
    static void frame(QXVSmartOscDisplay& display) { display.step(true); }

    ScopedTestFolders folders;
    Instance instance;
};
} // namespace

TEST_F(SmartOscDisplayTest, TheStripsChildrenSitInTheirPlacesAndTheTuningModeShowsOneReadout)
{
    auto strip = makeStrip();
    // The upper row leaves one pixel between neighbours: the octave readout ends at 73 and the
    // next starts at 74. The display's foot at 16 + 109 = 125 is where the lower row begins. Four
    // tuning readouts have the same bounds, so visibility decides which one is seen.
    const std::pair<juce::Component*, juce::Rectangle<int>> places[] = {
        {&strip->getDisplay(), {1, 16, 326, 109}},
        {&strip->getOctaveReadout(), {1, 1, 72, 15}},
        {&strip->getSemitoneReadout(), {74, 1, 75, 15}},
        {&strip->getFixedNoteReadout(), {74, 1, 75, 15}},
        {&strip->getRatioReadout(), {74, 1, 75, 15}},
        {&strip->getScaleOffsetReadout(), {74, 1, 75, 15}},
        {&strip->getTuningModeDropdown(), {150, 1, 94, 15}},
        {&strip->getMonoButton(), {245, 1, 82, 15}},
        {&strip->getPhaseReadout(), {1, 125, 90, 15}},
        {&strip->getSubLockButton(), {100, 125, 95, 15}},
        {&strip->getSubLockRangeReadout(), {193, 125, 24, 15}},
        {&strip->getPartialsReadout(), {227, 125, 100, 15}},
    };
    for (const auto& [child, bounds] : places)
        EXPECT_EQ(child->getBounds(), bounds) << child->getName();

    // The stored mode 0 .. 3 shows its readout only; no selection hides all four.
    juce::Component* readouts[] = {&strip->getSemitoneReadout(), &strip->getFixedNoteReadout(),
                                   &strip->getRatioReadout(), &strip->getScaleOffsetReadout()};
    // -1 stands for no selection: it equals none of the indices 0 to 3, so the same comparison
    // expects four hidden readouts. It goes through the dropdown, as JUCE uses item id 0 for an
    // empty selection.
    for (int mode : {0, 1, 2, 3, -1})
    {
        SCOPED_TRACE(mode);
        if (mode >= 0)
            synthState().setProperty("SmartOscTuningMode", mode, nullptr);
        else
            strip->getTuningModeDropdown().getDropdownBase().setSelectedId(0, juce::sendNotificationSync);
        runMessageLoopFor(5);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(readouts[i]->isVisible(), i == mode) << i;
    }
    auto* menu = strip->getTuningModeDropdown().getDropdownBase().getRootMenu();
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it(*menu); it.next();)
        items.add(juce::String(it.getItem().itemID) + " " + it.getItem().text);
    EXPECT_EQ(items.joinIntoString(", "), "1 Key, 2 Fixed, 3 Ratio, 4 Scale");
}

TEST_F(SmartOscDisplayTest, ReadoutsShowDegreesWrappedNoteNamesWholePartialsAndButtonsOnOrOff)
{
    // The buttons read their stored state from the start.
    synthState().setProperty("SmartOscSubRangeActive", true, nullptr);
    synthState().setProperty("SmartOscAlwaysMono", false, nullptr);
    auto strip = makeStrip();
    EXPECT_EQ(strip->getSubLockButton().getButtonText(), "On");
    EXPECT_EQ(strip->getMonoButton().getButtonText(), "Off");

    // A load (a property written elsewhere) turns the texts too.
    synthState().setProperty("SmartOscSubRangeActive", false, nullptr);
    synthState().setProperty("SmartOscAlwaysMono", true, nullptr);
    runMessageLoopFor(5);
    EXPECT_EQ(strip->getSubLockButton().getButtonText(), "Off");
    EXPECT_EQ(strip->getMonoButton().getButtonText(), "On");
    EXPECT_EQ(strip->getSubLockButton().getBoundProperty().toString(), "SmartOscSubRangeActive");
    EXPECT_EQ(strip->getMonoButton().getBoundProperty().toString(), "SmartOscAlwaysMono");

    auto& phase = strip->getPhaseReadout().getLookAndFeelOfSlider();
    EXPECT_EQ(strip->getPhaseReadout().getParameterIndex(), 261);
    // The value is a fraction of a turn, shown as whole degrees: 0.0014 * 360 = 0.504 gives 1,
    // which tells rounding from cutting off.
    const std::pair<float, const char*> degrees[] = {
        {0.0f, u8"0°"}, {0.25f, u8"90°"}, {0.5f, u8"180°"}, {1.0f, u8"360°"}, {0.0014f, u8"1°"}};
    for (const auto& [value, text] : degrees)
        EXPECT_EQ(phase.valueToText(value, true), juce::String::fromUTF8(text)) << value;

    auto& range = strip->getSubLockRangeReadout();
    EXPECT_EQ(range.getBoundProperty().toString(), "SmartOscSubRangeWrapNote");
    // 24 to 35 spans one octave of twelve notes, from C (24 % 12 = 0) to B (35 % 12 = 11), so a
    // note name without an octave number is enough to identify a value.
    EXPECT_EQ(range.getSlider().getMinimum(), 24.0);
    EXPECT_EQ(range.getSlider().getMaximum(), 35.0);
    EXPECT_EQ(range.getLookAndFeelOfSlider().valueToText(24.0f, true), "C");
    EXPECT_EQ(range.getLookAndFeelOfSlider().valueToText(35.0f, true), "B");
    EXPECT_FALSE(range.getLookAndFeelOfSlider().valueToText(30.0f, true).containsAnyOf("0123456789"));

    auto& partials = strip->getPartialsReadout();
    EXPECT_EQ(partials.getParameterIndex(), 255);
    EXPECT_EQ(partials.getSlider().getMinimum(), 1.0);
    EXPECT_EQ(partials.getSlider().getMaximum(), 8.0);
    EXPECT_EQ(partials.getSlider().getInterval(), 1.0);

    const std::pair<QXVValueReadoutSlider*, int> tuning[] = {{&strip->getOctaveReadout(), 256},
                                                             {&strip->getSemitoneReadout(), 257},
                                                             {&strip->getFixedNoteReadout(), 258},
                                                             {&strip->getRatioReadout(), 259},
                                                             {&strip->getScaleOffsetReadout(), 260}};
    for (const auto& [readout, index] : tuning)
        EXPECT_EQ(readout->getParameterIndex(), index);
    for (auto* carrier : strip->getTooltipCarriers())
        EXPECT_TRUE(dynamic_cast<juce::SettableTooltipClient*>(carrier)->getTooltip().isNotEmpty());
}

TEST_F(SmartOscDisplayTest, TheSplitFollowsTheLockRangeAndThePartialCount)
{
    auto strip = makeStrip();
    auto& display = strip->getDisplay();
    ASSERT_NE(display.getOscillator(), nullptr);
    auto& osc = *display.getOscillator();
    ASSERT_EQ(display.getWidth(), w);

    struct Case
    {
        const char* what;
        int partials, top;
        std::function<bool(int)> split;
        bool harmonicsColumn;
    };
    // Notes 45 and 30 are 110 Hz and about 46 Hz, at or below partial 0, so no width is left for
    // the Sub column. With 8 partials, note 70, about 466 Hz, would land near pixel 216 on the
    // axis, but the share of w / 8 caps the column at 41.
    const Case cases[] = {
        {"one partial of harmonic 1", 1, 60, [](int x) { return x == w; }, false},
        {"top note at partial 0's frequency", 4, 45, [](int x) { return x == 0; }, true}, // note 45 is 110 Hz
        {"top note below partial 0", 8, 30, [](int x) { return x == 0; }, true},
        // w / 8 is 40.75: the split is its rounding.
        {"8 partials", 8, 70, [](int x) { return x > 0 && x <= 41; }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The order matters: set the oscillator, step a frame, paint, and then read the cached
        // split, because the layout is checked during painting.
        shape(osc, c.partials, c.top);
        frame(display);
        (void)snapshotOf(display); // the paint's layout check
        const int x = display.getCachedSplit();
        EXPECT_TRUE(c.split(x)) << x;
        EXPECT_EQ(display.getCachedPartialCount(), c.partials);
        EXPECT_EQ(display.getSubHandle().getWidth(), x);
        EXPECT_EQ(display.getHarmonicsHandle().getWidth(), w - x);
        // The handle is twice the display's height and centred on its gain line, so it covers its
        // column throughout the band: centred at 15 it spans -94 to 124, centred at 109 it spans 0
        // to 218.
        EXPECT_EQ(display.getSubHandle().getHeight(), 2 * h);

        // The "Harmonics" label is drawn only with a column for it: its
        // grey pixels lie right of the split.
        const auto image = snapshotOf(display);
        const auto label =
            paintedBounds(image.getClippedImage({0, 0, w, 15}), 200,
                          [](juce::Colour k) { return coloursMatch(k.getARGB(), 0xff6f788a, 40); });
        if (!c.harmonicsColumn)
        {
            ASSERT_FALSE(label.isEmpty());
            EXPECT_NEAR(label.getCentreX(), w / 2, 3) << "only \"Sub\", centred";
            EXPECT_LT(label.getWidth(), 30);
        }
        else
        {
            ASSERT_FALSE(label.isEmpty());
            EXPECT_GT(label.getWidth(), 30) << "\"Harmonics\" is drawn";
        }
    }

    // The axis: 0 at partial 0, 1 at the top partial in use, log-skewed between.
    shape(osc, 8, 70);
    const auto reading = display.read();
    EXPECT_EQ(QXVSmartOscDisplay::axisPosition(reading, 110.0f), 0.0f);
    EXPECT_EQ(QXVSmartOscDisplay::axisPosition(reading, 880.0f), 1.0f);
    // Halfway in Hz between 110 and 880 is 495 Hz. The expected place is log10(1 + 2.3117) / 0.75,
    // about 0.693, so the low partials get more room than on a linear axis. The factor 4.623413 is
    // 10^0.75 - 1, which makes the top partial land on 1.
    EXPECT_NEAR(QXVSmartOscDisplay::axisPosition(reading, 110.0f + 770.0f / 2.0f),
                std::log10(1.0 + 4.623413 / 2.0) / 0.75, 1e-5);
    // Without a cap (count 0) the split is the top note's place on the axis.
    const float p = QXVSmartOscDisplay::axisPosition(reading, noteHz(70));
    // Note 70 gives p of about 0.6623, and 0.6623 * 326 = 215.9 rounds to 216, far beyond the 41
    // pixels that eight partials allow when the cap applies.
    EXPECT_EQ(QXVSmartOscDisplay::computeSplit(reading, w, 0), static_cast<int>(std::nearbyint(p * w)));
}

TEST_F(SmartOscDisplayTest, HandlesSitAtTheirGainsDragVerticallyWithinTheBandAndResetOnDoubleClick)
{
    auto strip = makeStrip();
    auto& display = strip->getDisplay();
    shape(*display.getOscillator(), 4, 70);
    frame(display);
    (void)snapshotOf(display);
    auto& sub = display.getSubHandle();
    auto& harmonics = display.getHarmonicsHandle();
    const int x = display.getCachedSplit();
    ASSERT_GT(x, 0);

    const auto centreY = [](juce::Component& c) { return c.getY() + c.getHeight() / 2; };
    // Worked through: -30 dB gives 30 * (15 - 109) / 60 + 109 = 62, and -12.5 dB gives 34.58, cut
    // to 34 by the conversion to int.
    const std::pair<double, int> places[] = {{0.0, 15},
                                             {-60.0, h},
                                             {-30.0, static_cast<int>(30.0f * (15 - h) / 60.0f + h)},
                                             {-12.5, static_cast<int>(47.5f * (15 - h) / 60.0f + h)}};
    for (const auto& [gain, y] : places)
    {
        synthState().setProperty("SmartOscSubGainDB", gain, nullptr);
        synthState().setProperty("SmartOscPartialsGainDB", gain, nullptr);
        frame(display);
        EXPECT_EQ(centreY(sub), y) << gain;
        EXPECT_EQ(centreY(harmonics), y) << gain;
        EXPECT_EQ(sub.getBounds().getCentreX(), x / 2);
        EXPECT_EQ(harmonics.getBounds().getCentreX(), x + (w - x) / 2);
    }

    // Drags: the gain of the centre's height, held to 15 .. h, never sideways.
    synthState().setProperty("SmartOscPartialsGainDB", -30.0, nullptr);
    frame(display);
    struct Drag
    {
        float dy;
        int expectedY;
    };
    const int start = centreY(harmonics);
    for (const Drag d :
         {Drag{-20.0f, start - 20}, Drag{-500.0f, 15}, Drag{+500.0f, h}, Drag{+10.0f, start + 10}})
    {
        SCOPED_TRACE(d.dy);
        // Put back before every drag, since the previous one stored a new gain and start would no
        // longer be where the handle is.
        synthState().setProperty("SmartOscPartialsGainDB", -30.0, nullptr);
        frame(display);
        const juce::Point<float> down(10.0f, static_cast<float>(harmonics.getHeight() / 2));
        harmonics.mouseDown(mouseAt(harmonics, down, down));
        harmonics.mouseDrag(mouseAt(harmonics, down + juce::Point<float>(37.0f, d.dy), down));
        harmonics.mouseUp(mouseAt(harmonics, down + juce::Point<float>(37.0f, d.dy), down));
        EXPECT_EQ(centreY(harmonics), d.expectedY);
        EXPECT_EQ(harmonics.getBounds().getCentreX(), x + (w - x) / 2) << "never sideways";
        const double stored = synthState()["SmartOscPartialsGainDB"];
        // The stored gain is worked back from the whole pixel the handle ended on: y = 42 gives
        // -60 * 27 / 94 = -17.234 dB, while 15 and 109 give 0 and -60.
        EXPECT_NEAR(stored, -60.0 * (d.expectedY - 15) / (h - 15), 1e-4);
        EXPECT_TRUE(display.isBadgeShown());
    }
    // -12.5 is left over from the last entry of places, so the order of the blocks in this test
    // matters.
    EXPECT_EQ(static_cast<double>(synthState()["SmartOscSubGainDB"]), -12.5) << "the other gain stays";

    // A double click writes 0 dB and puts the handle at the top of the band.
    sub.mouseDoubleClick(mouseAt(sub, {2.0f, 50.0f}, {2.0f, 50.0f}, 2));
    EXPECT_EQ(static_cast<double>(synthState()["SmartOscSubGainDB"]), 0.0);
    // A var holding the integer 0 would also pass the comparison above, so the type is checked as
    // well.
    EXPECT_TRUE(synthState()["SmartOscSubGainDB"].isDouble());
    // No frame is stepped after the double click, so the handle has to move during the event
    // itself.
    EXPECT_EQ(centreY(sub), 15);
    EXPECT_EQ(display.getBadgeText(), "0.0 dB");
    sub.mouseExit(mouseAt(sub, {2.0f, 50.0f}, {2.0f, 50.0f}));
    EXPECT_FALSE(display.isBadgeShown());

    // The badge: the gain with one decimal, in its corner.
    synthState().setProperty("SmartOscSubGainDB", -7.26, nullptr);
    sub.mouseEnter(mouseAt(sub, {2.0f, 50.0f}, {2.0f, 50.0f}));
    EXPECT_EQ(display.getBadgeText(), "-7.3 dB");
    const auto image = snapshotOf(display);
    // Row 86 is sampled at x = 296 and 323, inside the badge, and at 271, left of it, which places
    // its left edge between 271 and 296.
    EXPECT_TRUE(colourIs(pixelAt(image, w - 30, 86), 0xfff2f2f5));
    EXPECT_TRUE(colourIs(pixelAt(image, w - 3, 86), 0xfff2f2f5));
    EXPECT_FALSE(coloursMatch(pixelAt(image, w - 55, 86), 0xfff2f2f5, 10));
}

TEST_F(SmartOscDisplayTest, HeldHandlesStayWhereTheUserPutThemUntilTheRelease)
{
    auto strip = makeStrip();
    auto& display = strip->getDisplay();
    shape(*display.getOscillator(), 4, 70);
    frame(display);
    auto& sub = display.getSubHandle();
    const auto centreY = [&] { return sub.getY() + sub.getHeight() / 2; };

    const juce::Point<float> down(1.0f, static_cast<float>(sub.getHeight() / 2));
    sub.mouseDown(mouseAt(sub, down, down));
    sub.mouseDrag(mouseAt(sub, down + juce::Point<float>(0.0f, 30.0f), down));
    const int held = centreY();
    synthState().setProperty("SmartOscSubGainDB", -50.0, nullptr);
    frame(display);
    frame(display);
    EXPECT_EQ(centreY(), held) << "not while held";
    // The release must leave the -50 dB written meanwhile in the state. The next frame then reads
    // it and moves the handle to 10 * (15 - 109) / 60 + 109 = 93.3, cut to 93.
    sub.mouseUp(mouseAt(sub, down + juce::Point<float>(0.0f, 30.0f), down));
    frame(display);
    EXPECT_EQ(centreY(), QXVSmartOscDisplay::handleYFor(-50.0f, h)) << "the first frame after the release";
}

TEST_F(SmartOscDisplayTest, BarsAreMeasuredInTheirColoursWidthsAndHeights)
{
    auto strip = makeStrip();
    auto& display = strip->getDisplay();
    auto& osc = *display.getOscillator();
    synthState().setProperty("SmartOscSubGainDB", -60.0, nullptr); // no gain fill over the bars
    synthState().setProperty("SmartOscPartialsGainDB", -60.0, nullptr);
    // The two gain writes may leave records for the display voice. They are taken before shape(),
    // so that no later frame applies them over the partials set by hand.
    takeRecords();
    shape(osc, 4, 70, 0.0f);
    // Partial 0 at 0 dB on the first oscillator only; partial 2 at -30 dB on
    // the second only; partial 3 at -60 dB (no bar).
    osc.partialLeftGain[0] = 1.0f;
    osc.partialRightGain[2] = std::pow(10.0f, -30.0f / 20.0f);
    osc.partialLeftGain[3] = osc.partialRightGain[3] = std::pow(10.0f, -60.0f / 20.0f);
    // Frame, paint, frame: painting settles the split, and the second frame then works with the
    // settled layout before the measured image is taken.
    frame(display);
    (void)snapshotOf(display);
    frame(display);
    const auto image = snapshotOf(display);

    const auto& sub = display.getSubHandle();
    // Bars stand on an axis inset by half the Sub column at both ends. For a split of 82 it runs
    // from 41 to 285, a span of 244, so partial 0 stands in the middle of the Sub column and the
    // highest partial in use 41 pixels from the right edge.
    const float left = static_cast<float>(sub.getX()) + static_cast<float>(sub.getWidth()) / 2.0f;
    const float span = static_cast<float>(w) - static_cast<float>(sub.getWidth()) / 2.0f - left;
    const auto reading = display.read();
    const auto barAt = [&](int i)
    { return QXVSmartOscDisplay::axisPosition(reading, 110.0f * (i + 1)) * span + left; };

    // The bars' widths as the coverage summed across a row (edges may fall between pixels).
    const auto coverage = [&](int from, int to, int y)
    {
        // The sum does not depend on where the edges fall: a bar 4 wide starting a quarter into a
        // pixel gives 0.75 + 3 + 0.25 = 4.
        float sum = 0.0f;
        for (int x = from; x < to; ++x)
            sum += image.getPixelAt(x, y).getFloatAlpha();
        return sum;
    };
    // Compares the colour without its alpha, as a bar's edges cover their pixels partly. Pixels
    // with an alpha of 100 or less are refused as too faint to judge.
    const auto hueIs = [](juce::Colour k, juce::uint32 expected, int tolerance)
    { return k.getAlpha() > 100 && coloursMatch(k.withAlpha(1.0f).getARGB(), expected, tolerance); };

    // Partial 0: 4 wide in 0xff8d7aff, from 2 below the top of the band to the foot.
    const int x0 = static_cast<int>(std::floor(barAt(0)));
    EXPECT_NEAR(coverage(x0 - 6, x0 + 7, 60), 4.0f, 0.15f);
    const auto bar0 = paintedBounds(image.getClippedImage({x0 - 6, 0, 13, h}), 100,
                                    [&](juce::Colour k) { return hueIs(k, 0xff8d7aff, 6); });
    ASSERT_FALSE(bar0.isEmpty());
    EXPECT_NEAR(bar0.getY(), 17, 1);
    EXPECT_EQ(bar0.getBottom(), h);

    // Partial 2 at -30 dB: 2 wide, half the band high, in the second oscillator's gradient.
    const int x2 = static_cast<int>(std::floor(barAt(2)));
    EXPECT_NEAR(coverage(x2 - 5, x2 + 6, h - 3), 2.0f, 0.15f);
    const auto bar2 = paintedBounds(image.getClippedImage({x2 - 5, 0, 11, h}), 100);
    ASSERT_FALSE(bar2.isEmpty());
    const float height2 = 30.0f * (h - 15) / 60.0f;
    EXPECT_NEAR(bar2.getY(), h - height2 + 2.0f, 1.5f);
    // The gradient runs from 0xff72e0e7 at 15 to 0xff3676d4 at h.
    int column = x2 - 5;
    // A bar 2 wide may touch three pixel columns, so the most opaque one is picked: it is the
    // least affected by edge smoothing and gives the truest hue.
    for (int x = x2 - 5; x < x2 + 6; ++x)
        if (image.getPixelAt(x, h - 2).getAlpha() > image.getPixelAt(column, h - 2).getAlpha())
            column = x;
    const auto expected =
        juce::Colour(0xff72e0e7).interpolatedWith(juce::Colour(0xff3676d4), (h - 2 - 15.0f) / (h - 15.0f));
    EXPECT_TRUE(hueIs(image.getPixelAt(column, h - 2), expected.getARGB(), 8));

    // Partial 3 at -60 dB draws nothing; nor does partial 1 at gain 0.
    for (int i : {1, 3})
    {
        // Blue above 150 catches a bar of either oscillator: 255 in the first one's colour, and
        // 231 down to 212 along the second one's gradient. The window starts at row 16, below the
        // labels.
        const int xi = static_cast<int>(std::floor(barAt(i)));
        const auto any = paintedBounds(image.getClippedImage({xi - 1, 16, 3, h - 16}), 60,
                                       [](juce::Colour k) { return k.getBlue() > 150; });
        EXPECT_TRUE(any.isEmpty()) << i;
    }

    // The first oscillator is drawn over the second at one place.
    osc.partialRightGain[0] = 1.0f;
    frame(display);
    EXPECT_TRUE(hueIs(snapshotOf(display).getPixelAt(x0 + 1, 60), 0xff8d7aff, 6));
}

TEST_F(SmartOscDisplayTest, ThePhaseViewShowsTheSineAndTheStartPhaseMarkerWithoutHandles)
{
    auto strip = makeStrip();
    auto& display = strip->getDisplay();
    shape(*display.getOscillator(), 4, 70);
    auto& slider = strip->getPhaseReadout().getSlider();
    ASSERT_TRUE(slider.onDragStart != nullptr);
    slider.onDragStart();
    EXPECT_TRUE(display.isPhaseView());
    EXPECT_FALSE(display.getSubHandle().isVisible());
    EXPECT_FALSE(display.getHarmonicsHandle().isVisible());

    const auto markerColour = [](juce::Colour k) { return coloursMatch(k.getARGB(), 0xff0dcbe0, 6); };
    // The marker is 2 wide and moves over w - 2 = 324 pixels, so at phase 1 it covers columns 324
    // and 325 and still fits, and at 0.5 it starts at 162.
    for (const auto& [phase, x] : {std::pair<float, int>{1.0f, w - 2}, {0.0f, 0}, {0.5f, (w - 2) / 2}})
    {
        SCOPED_TRACE(phase);
        display.getOscillator()->settings.startPhase = phase;
        frame(display);
        const auto image = snapshotOf(display);
        const auto marker = paintedBounds(image, 200, markerColour);
        EXPECT_EQ(marker, juce::Rectangle<int>(x, 0, 2, h));
        // The sine: its first half below the middle line, stroked in 0xff8d7aff.
        const int quarter = (w - 1) / 4;
        // Dividing by 1.025 keeps the curve off the edges: the lowest point is 109 * 0.9878 =
        // 107.7, read in row 107. The column is 325 / 4 = 81, a quarter through the cycle, where
        // the sine peaks.
        const float y = h * (0.5f + 0.5f / 1.025f);
        const auto stroke = image.getPixelAt(quarter, static_cast<int>(y));
        EXPECT_GT(stroke.getAlpha(), 150);
        EXPECT_TRUE(colourIs(stroke.withAlpha(1.0f).getARGB(), 0xff8d7aff, 12));
    }
    slider.onDragEnd();
    EXPECT_FALSE(display.isPhaseView());
    EXPECT_TRUE(display.getSubHandle().isVisible());
}

TEST_F(SmartOscDisplayTest, WhileDisabledTheFrameCallbackReadsAndRepaintsNothing)
{
    auto strip = makeStrip();
    auto& display = strip->getDisplay();
    // setCachedComponentImage() takes ownership, so the counter is created with a plain new and
    // not deleted here. The reference must not be used once the display is gone.
    auto& counter = *new RepaintCounter; // the display owns it
    display.setCachedComponentImage(&counter);
    shape(*display.getOscillator(), 4, 70);
    frame(display);
    const int reads = display.getFrameReads();
    // Proves that the counter does see repaints; without this the zeros below would mean nothing.
    ASSERT_GT(counter.repaints, 0);

    // Disabling the strip has to work like disabling the display, as a JUCE component counts as
    // disabled when its parent is.
    for (auto* disabled :
         {static_cast<juce::Component*>(&display), static_cast<juce::Component*>(strip.get())})
    {
        disabled->setEnabled(false);
        // Reset after setEnabled(), which may itself repaint. The changes that follow would be
        // visible ones if the display were enabled.
        counter.repaints = 0;
        shape(*display.getOscillator(), 6, 72);
        synthState().setProperty("SmartOscSubGainDB", -20.0, nullptr);
        frame(display);
        // Goes in through the frame callback too, with a time past the last one seen, so an
        // unchanged timestamp cannot be why nothing happens.
        display.handleFrame(display.getLastVBlankTime() + 1.0);
        EXPECT_EQ(display.getFrameReads(), reads);
        EXPECT_EQ(counter.repaints, 0);
        disabled->setEnabled(true);
    }
    // Enabled, an unchanged oscillator repaints nothing either.
    frame(display);
    counter.repaints = 0;
    frame(display);
    EXPECT_EQ(counter.repaints, 0);
    EXPECT_GT(display.getFrameReads(), reads);
}

// The display voice's sub sounds A4 (880 Hz in its lock range from note 75):
// the Sub column and its handle take the share of the width its partial
// count leaves them, the top note's place on the axis lying beyond it.
TEST_F(SmartOscDisplayTest, TheDisplayVoicesSubColumnTakesItsShareOfTheWidth)
{
    auto& processor = *instance.processor;
    processor.prepareToPlay(48000.0, 64);
    synthState().setProperty("SmartSubActive", true, nullptr);
    auto strip = makeStrip();
    auto& display = strip->getDisplay();
    // Each share is 326 / partials, rounded: 40.75 to 41, 81.5 to 82, and 163 exactly.
    const struct
    {
        int partials, split;
    } cases[] = {{8, 41}, {4, 82}, {2, 163}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.partials);
        setPlain(255, static_cast<float>(c.partials));
        // Here the partial count reaches the oscillator through the records, not by hand, so they
        // are polled before the frame that is to show it.
        takeRecords();
        frame(display);
        (void)snapshotOf(display);
        // Note 75 is about 622 Hz. A4 at 440 Hz lies below it, and one octave up, at 880 Hz, it
        // falls between 622 and 1244 Hz.
        EXPECT_NEAR(display.getShownReading().frequency1[0], 880.0f, 0.01f);
        EXPECT_EQ(display.getCachedSplit(), c.split);
        EXPECT_EQ(display.getSubHandle().getWidth(), c.split);
        EXPECT_EQ(display.getHarmonicsHandle().getWidth(), w - c.split);
    }
    processor.releaseResources();
}

TEST_F(SmartOscDisplayTest, TheDisplayVoiceShowsTheRenderedSubsPartials)
{
    auto& processor = *instance.processor;
    processor.prepareToPlay(48000.0, 64);
    synthState().setProperty("SmartSubActive", true, nullptr);
    setPlain(255, 8.0f);
    synthState().setProperty("SmartOscSubGainDB", 0.0, nullptr);
    synthState().setProperty("SmartOscPartialsGainDB", 0.0, nullptr);
    auto strip = makeStrip();
    auto& display = strip->getDisplay();

    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    // 200 blocks of 64 samples are 12800 samples, about 0.27 s at 48 kHz, which gives the new
    // values time to settle.
    for (int i = 0; i < 200; ++i)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
    }
    frame(display);
    const auto r = display.getShownReading();
    EXPECT_EQ(r.numPartials, 8);
    EXPECT_GT(r.frequency1[0], 20.0f);
    EXPECT_GT(r.gain1[0], 0.0f) << "the display voice's gains are computed";
    for (int i = 1; i < 8; ++i)
        EXPECT_GT(r.frequency1[static_cast<size_t>(i)], r.frequency1[0]) << i;
    (void)snapshotOf(display);
    EXPECT_LE(display.getCachedSplit(), 41) << "at most w / 8 = 40.75, rounded";

    // Lowering the partials' gain lowers their bars after the next records.
    synthState().setProperty("SmartOscPartialsGainDB", -40.0, nullptr);
    for (int i = 0; i < 200; ++i)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
    }
    frame(display);
    // 40 dB down is a factor of 0.01. The limit of 0.05 leaves room for a gain that has not quite
    // settled.
    EXPECT_LT(display.getShownReading().gain1[1], r.gain1[1] * 0.05f);
    processor.releaseResources();
}
