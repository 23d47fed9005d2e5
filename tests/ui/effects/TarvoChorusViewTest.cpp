// The chorus view on slot A's chorus node: layout, the voices dropdown, the
// two block switches with their covers, the filter-mode and Smooth/Glass
// rules, and the voice display and filter graphic drawn from the node's
// published state (recomputed only on a change flag).

#include "ui/UiTestSupport.h"
#include "ui/effects/EffectViewTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVModuleIds.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/QXVTarvoChorusNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/effects/QXVTarvoChorusDisplays.h"
#include "ui/effects/QXVTarvoChorusView.h"
#include "ui/modulation/QXVEffectMorphingLFODisplay.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"

#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;

namespace
{
// This one number selects the state tree, the parameter prefix, the node and the view, so the
// helpers below stay on the same chorus.
constexpr int chorusA = 56;

// One Instance serves the whole suite, so state carries over from test to test. SetUp restores
// only the five properties it lists. Parameters such as Feedback, HPFreq and LPFreq, and whether
// the node is prepared, stay as the last test left them, so a test that depends on one must set it
// itself.
class TarvoChorusView : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { instance = new Instance(); }
    static void TearDownTestSuite()
    {
        delete instance;
        instance = nullptr;
    }
    void SetUp() override
    {
        // The values are stored in the node's state before a test builds its view, and the loop
        // then runs so that messages they queue are delivered first. VoiceCountOption is an index
        // into the dropdown, so 1 means 4 voices, not 1.
        for (auto [key, value] :
             std::initializer_list<std::pair<const char*, juce::var>>{{"ModBypass", false},
                                                                      {"FilterBypass", false},
                                                                      {"SmoothModeActive", true},
                                                                      {"CrossoverModeActive", 0},
                                                                      {"VoiceCountOption", 1}})
            state().setProperty(key, value, nullptr);
        runMessageLoopFor(20);
    }

    static QXVProcessorInterface* pi() { return instance->processor.get(); }
    static juce::ValueTree state() { return pi()->getAudioGraphManager()->getNodeStateTree(chorusA); }
    static QXVParameter* parameter(const char* name)
    {
        // A parameter ID is the module ID, an underscore and the short name, so tests pass only
        // the short name, such as "Feedback".
        return pi()->getParameterManager()->getParameter(QXVModuleIds::moduleIdForNumber(chorusA) + "_" +
                                                         name);
    }
    static QXVTarvoChorusNode& node()
    {
        // Requires that the node under this number exists and is a chorus node, because the cast
        // result is dereferenced directly.
        return *dynamic_cast<QXVTarvoChorusNode*>(pi()->getAudioGraphManager()->getNode(chorusA));
    }
    // Runs the node by hand for a number of 64-sample blocks, so that changed properties and
    // parameters reach the state it publishes. At 48 kHz, render(40) covers 2560 samples, about 53
    // ms of audio.
    static void render(int blocks)
    {
        // Prepares only when needed, so a test may release the node and the next render brings it
        // back. The block size given here must match the 64-sample buffer below.
        if (!node().prepared.load())
            node().prepareToPlay(48000.0, 64);
        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            // The buffer is refilled for each block because processBlock works in place and would
            // otherwise be fed its own output. Left and right get opposite constant levels.
            for (int i = 0; i < 64; ++i)
                buffer.setSample(0, i, 0.3f), buffer.setSample(1, i, -0.3f);
            node().processBlock(buffer, midi);
        }
    }

    // Placed as the rack places it, without the bar and the meters.
    std::unique_ptr<QXVTarvoChorusView> makeView()
    {
        return makeEffectView<QXVTarvoChorusView>(pi(), QXVTarvoChorusNode::nodeTypeNumber, chorusA,
                                                  {false, true, 20});
    }

    static Instance* instance;
};
Instance* TarvoChorusView::instance = nullptr;

// Counts direct children only, and a class derived from T counts too. Components nested deeper are
// not found.
template <typename T> int childrenOfType(juce::Component& parent)
{
    int n = 0;
    for (auto* child : parent.getChildren())
        n += dynamic_cast<T*>(child) != nullptr ? 1 : 0;
    return n;
}
} // namespace

TEST_F(TarvoChorusView, LayoutVoicesAndOnePictureOfEachKindPerConnection)
{
    auto view = makeView();
    // Bounds are relative to each component's parent. A failure prints the control's tooltip,
    // since the loop has no other name for it.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> boxes{
        {view->display.get(), {196, 36, 457, 158}},
        {view->lfoDisplay.get(), {19, 67, 159, 77}},
        {view->filterGraphic.get(), {559, 236, 168, 77}},
        {view->voicesDropdown.get(), {654, 48, 81, 42}},
        {view->modeButton.get(), {654, 153, 81, 23}},
        {view->filterModeDropdown.get(), {589, 204, 114, 22}},
        {view->modulationBypassButton.get(), {6, 30, 34, 34}},
        {view->chorusFilterButton.get(), {546, 198, 34, 34}},
        {view->rateSyncToggle.get(), {61, 278, 74, 17}}};
    for (const auto& [c, box] : boxes)
        EXPECT_EQ(c->getBounds(), box) << getControlTooltip(*c);
    // For knobs only the top-left corner is compared, so a change in the container's size does not
    // fail here.
    const std::vector<std::pair<QXVKnobContainer*, juce::Point<int>>> knobs{
        {view->lfoRateKnob.get(), {13, 314}},      {view->depthKnob.get(), {27, 152}},
        {view->lfoRandomizeKnob.get(), {96, 314}}, {view->timeKnob.get(), {300, 239}},
        {view->feedbackKnob.get(), {423, 258}},    {view->widthKnob.get(), {211, 258}},
        {view->highpassKnob.get(), {556, 314}},    {view->lowpassKnob.get(), {643, 314}}};
    for (const auto& [knob, at] : knobs)
        EXPECT_EQ(knob->getPosition(), at) << getControlTooltip(*knob);
    EXPECT_TRUE(parameter("ModRate")->convertValueOnMappingChange.load());
    EXPECT_EQ(view->lfoDisplay->getModuleNumber(), chorusA);

    auto& voices = view->voicesDropdown->getDropdownBase();
    juce::StringArray texts;
    for (int i = 0; i < voices.getNumItems(); ++i)
        texts.add(voices.getItemText(i));
    EXPECT_EQ(texts.joinIntoString(" "), "2 4 8 12 16 24");
    // The items run 2, 4, 8, 12, so index 3 is "12". The synchronous notification makes the
    // dropdown's listeners run before the next line reads the state.
    voices.setSelectedItemIndex(3, juce::sendNotificationSync);
    EXPECT_EQ(static_cast<int>(state().getProperty("VoiceCountOption")), 3) << "\"12\" stores its index";

    // Connecting repeatedly must not add further pictures: after two more calls there is still
    // exactly one child of each kind.
    view->connectToNode();
    view->connectToNode();
    EXPECT_EQ(childrenOfType<QXVTarvoChorusDisplay>(*view), 1);
    EXPECT_EQ(childrenOfType<QXVTarvoChorusFilterGraphic>(*view), 1);
    EXPECT_EQ(childrenOfType<QXVEffectMorphingLFODisplay>(*view), 1);
    // JUCE paints children in index order, so a higher index than the backplate's means the
    // picture is painted later and stays visible.
    const int backplate = view->getIndexOfChildComponent(&view->getBackplate());
    for (juce::Component* picture : {static_cast<juce::Component*>(view->display.get()),
                                     static_cast<juce::Component*>(view->filterGraphic.get()),
                                     static_cast<juce::Component*>(view->lfoDisplay.get())})
        EXPECT_GT(view->getIndexOfChildComponent(picture), backplate) << "drawn over the backplate";
}

TEST_F(TarvoChorusView, TheModulationControlsShowTheTextsOfTheEffectLfoBlock)
{
    auto view = makeView();
    const auto& block = QXVCoreEffectLfoPanel::helpTexts();
    // Each row pairs the tooltip shown with a pointer to the shared text, so a reworded help text
    // needs no change here. On failure only the first line of the expected text is printed.
    const std::pair<juce::String, const juce::String*> table[] = {
        {view->lfoRateKnob->getKnob().getTooltip(), &block.rate},
        {view->lfoRandomizeKnob->getKnob().getTooltip(), &block.randomize},
        {view->rateSyncToggle->getTooltip(), &block.rateSync},
        {view->modulationBypassButton->getTooltip(), &block.bypass}};
    for (const auto& [shown, expected] : table)
        EXPECT_EQ(shown, *expected) << expected->upToFirstOccurrenceOf("\n", false, false);
}

TEST_F(TarvoChorusView, BlockSwitchesDisableTheirControlsUnderACoverAndKeepThemselvesEnabled)
{
    auto view = makeView();
    const auto plain = snapshotOf(*view);
    // triggerClick posts its click instead of running it at once, so the message loop must run
    // before the state is read. The assertion stops the test if the click had no effect, as
    // everything below builds on it.
    view->modulationBypassButton->triggerClick();
    runMessageLoopFor(30);
    ASSERT_TRUE(static_cast<bool>(state().getProperty("ModBypass")));
    for (juce::Component* c : {static_cast<juce::Component*>(view->depthKnob.get()),
                               static_cast<juce::Component*>(view->lfoRateKnob.get()),
                               static_cast<juce::Component*>(view->lfoRandomizeKnob.get()),
                               static_cast<juce::Component*>(view->rateSyncToggle.get()),
                               static_cast<juce::Component*>(view->lfoDisplay.get())})
        EXPECT_FALSE(c->isEnabled());
    // The switch must stay usable, or the block could not be turned on again. The filter's
    // dropdown shows that the other block is untouched so far.
    EXPECT_TRUE(view->modulationBypassButton->isEnabled());
    EXPECT_TRUE(view->filterModeDropdown->isEnabled());

    view->chorusFilterButton->triggerClick();
    runMessageLoopFor(30);
    for (juce::Component* c : {static_cast<juce::Component*>(view->filterModeDropdown.get()),
                               static_cast<juce::Component*>(view->highpassKnob.get()),
                               static_cast<juce::Component*>(view->lowpassKnob.get())})
        EXPECT_FALSE(c->isEnabled());
    EXPECT_TRUE(view->chorusFilterButton->isEnabled());
    // Unlike the LFO display in the modulation block, the filter graphic stays enabled while its
    // block is off.
    EXPECT_TRUE(view->filterGraphic->isEnabled());

    // Both covers lay the 25 % dark fill over what lies under them, and nothing elsewhere; their
    // top corners are square, the bottom ones rounded.
    juce::Image canvas(juce::Image::ARGB, 746, 431, true);
    {
        // paintOverChildren is called directly on a flat grey canvas, without painting the view or
        // its children, so any pixel that differs from the grey comes from a cover.
        juce::Graphics g(canvas);
        g.fillAll(juce::Colour(0xff808080u));
        view->paintOverChildren(g);
    }
    const auto grey = juce::Colour(0xff808080u);
    // The expected colour is worked out by blending: alpha 0x40 is 64/255, so red goes from 128 to
    // about 128 * 191/255 + 28 * 64/255 = 103. The tolerance of 2 below absorbs rounding in the
    // renderer.
    const auto dark = grey.overlaidWith(juce::Colour(0x401c1f24u)).getARGB();
    for (auto [x, y] : {std::pair{100, 200}, std::pair{30, 380}, std::pair{600, 360}, std::pair{720, 380}})
        EXPECT_TRUE(colourIs(pixelAt(canvas, x, y), dark, 2)) << x << "," << y;
    // These points lie between the two blocks, in the left margin and just above the filter cover.
    // They must keep the exact grey, hence the tolerance of 0.
    for (auto [x, y] : {std::pair{300, 200}, std::pair{5, 200}, std::pair{600, 220}})
        EXPECT_TRUE(colourIs(pixelAt(canvas, x, y), grey.getARGB(), 0)) << x << "," << y;
    juce::ignoreUnused(plain);
    // The first point sits right in the modulation cover's top-left corner and is inside, which
    // only a square corner allows. The second sits in its bottom-left corner and is cut off by the
    // rounding. The third checks the filter cover's square top-right corner.
    EXPECT_TRUE(QXVTarvoChorusView::modulationCover().contains(11.2f, 59.2f));
    EXPECT_FALSE(QXVTarvoChorusView::modulationCover().contains(11.3f, 389.7f));
    EXPECT_TRUE(QXVTarvoChorusView::filterCover().contains(735.8f, 226.2f));

    // The whole effect bypassed: every later rule stops.
    view->bypassed = true;
    state().setProperty("SmoothModeActive", false, nullptr);
    view->updateBypassState();
    for (auto* child : view->getChildren())
        EXPECT_EQ(child->isEnabled(), child == &view->getBackplate());
    // SmoothModeActive is already false here, yet the text is still the old one: a bypassed update
    // must not reach the mode rule. Once the bypass is lifted, the next update catches up and
    // shows "Glass".
    EXPECT_EQ(view->modeButton->getButtonText(), "Smooth");
    view->bypassed = false;
    view->updateBypassState();
    EXPECT_EQ(view->modeButton->getButtonText(), "Glass");
}

TEST_F(TarvoChorusView, FilterModeSetsTheGraphicsModeAndTheModeTextFollowsAPresetLoad)
{
    auto view = makeView();
    auto& mode = view->filterModeDropdown->getDropdownBase();
    // Dropdown ids start at 1, because JUCE keeps 0 for no selection. Id 2 turns the graphic's
    // multi-band mode on and id 1 turns it off.
    mode.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_TRUE(view->filterGraphic->multiBandMode);
    mode.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_FALSE(view->filterGraphic->multiBandMode);
    // No selection (id 0) leaves the graphic's mode.
    view->filterGraphic->multiBandMode = true;
    state().setProperty("CrossoverModeActive", -1, nullptr);
    view->updateBypassState();
    EXPECT_TRUE(view->filterGraphic->multiBandMode);

    EXPECT_EQ(view->modeButton->getButtonText(), "Smooth");
    state().setProperty("SmoothModeActive", false, nullptr);
    // updateBypassState is not called here, so the view has to refresh the text by itself. The
    // message is handled on the message loop, which must run before the check.
    pi()->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, 0, {}, {}, {});
    runMessageLoopFor(30);
    EXPECT_EQ(view->modeButton->getButtonText(), "Glass");
}

TEST_F(TarvoChorusView, VoicesSitOnTheirDelayAxisInTheirGradientColours)
{
    using D = QXVTarvoChorusDisplay;
    // Trails get fainter as voices are added. Both values fit 0.25 / sqrt((n + 1) / 2): one voice
    // gives 0.25, and 24 voices give 0.25 / sqrt(12.5), about 0.071.
    EXPECT_FLOAT_EQ(D::trailAlphaFor(1), 0.25f);
    EXPECT_FLOAT_EQ(D::trailAlphaFor(24), 0.25f / std::sqrt(12.5f));
    const float w = 457.0f, maximum = 0.05f;
    // The shortest delay, 0.002, sits at the 7-pixel margin. At full depth the maximum delay lands
    // at 457 - 7 = 450. At half depth that distance doubles to 900, which is beyond the display's
    // right edge.
    EXPECT_FLOAT_EQ(D::voiceX(0.002f, w, maximum, 0.3f), 7.0f);
    EXPECT_NEAR(D::voiceX(maximum, w, maximum, 0.5f), (w - 7.0f) * 2.0f, 1.0e-3f);
    EXPECT_NEAR(D::voiceX(maximum, w, maximum, 1.0f), w - 7.0f, 1.0e-3f);

    D display(pi());
    display.setSize(457, 158);
    EXPECT_EQ(display.voiceColour(0, 8, 1).getARGB(), 0xff8d7affu);
    EXPECT_EQ(display.voiceColour(4, 8, 1).getARGB(), 0xff3676d4u);
    // Glass's gradient starts at the right edge's colour: voice 0 takes it, the middle voice the left one.
    EXPECT_EQ(display.voiceColour(0, 8, 0).getARGB(), 0xff72e0e7u);
    EXPECT_EQ(display.voiceColour(4, 8, 0).getARGB(), 0xff3676d4u);
    // The gradient runs out to the middle voice and back. Of 8 voices, number 4 is the turning
    // point, and 7 and 1 are both one step from the start, so they share a colour.
    EXPECT_EQ(display.voiceColour(7, 8, 1).getARGB(), display.voiceColour(1, 8, 1).getARGB())
        << "back towards the start";

    // Unprepared: nothing drawn. Prepared: one marker per voice and lane, trails only with feedback.
    display.node = &node();
    node().releaseResources();
    EXPECT_TRUE(paintedBounds(snapshotOf(display)).isEmpty());
    state().setProperty("VoiceCountOption", 0, nullptr); // two voices
    parameter("Feedback")->setPlainValue(0.0f);
    render(40);
    const auto bare = snapshotOf(display);
    // Two voices in two lanes make four. The count is read after the snapshot, which is what
    // paints the display.
    EXPECT_EQ(display.getDrawnVoices(), 4);
    parameter("Feedback")->setPlainValue(0.9f);
    render(40);
    const auto trailed = snapshotOf(display);
    int bareLit = 0, trailLit = 0;
    // Ten rows are sampled, y = 10 to 55, all inside the upper lane, which ends near y = 72. Only
    // that lane's two markers can be hit, so at up to 4 pixels each the limit is 2 * 4 * 10 = 80.
    for (int y = 10; y < 60; y += 5)
        for (int x = 0; x < 457; ++x)
        {
            bareLit += juce::Colour(pixelAt(bare, x, y)).getAlpha() > 0 ? 1 : 0;
            trailLit += juce::Colour(pixelAt(trailed, x, y)).getAlpha() > 0 ? 1 : 0;
        }
    EXPECT_LE(bareLit, 2 * 4 * 10) << "markers only, 2 to 4 pixels wide";
    EXPECT_GT(trailLit, 10 * bareLit);

    // A trail's corners are rounded: with a voice on a whole pixel, the trail's
    // first column (left of the marker) is faint at the lane's top and bottom
    // rows and full between, at each scale.
    QXVTarvoChorusNode::ViewState published;
    // The maximum delay and depth are taken from what the node published, so the positions below
    // use its actual values. Zero would mean that nothing was read.
    ASSERT_NE(node().getViewSnapshot().read(published), 0);
    const auto xOf = [&](float d) { return D::voiceX(d, w, published.maximumDelay, published.depth); };
    const float step = xOf(0.012f) - xOf(0.002f);
    ASSERT_GT(step, 1.0f);
    // Solves the linear delay axis for x = 100, where step is the number of pixels per 0.01 of
    // delay. With xOf(0.002) = 7 and a step of 93, for example, the delay is 0.002 + 93 * 0.01 /
    // 93 = 0.012.
    const float delay = 0.002f + (100.0f - xOf(0.002f)) * 0.01f / step; // x = 100
    ASSERT_NEAR(xOf(delay), 100.0f, 1.0e-3f);
    for (const float scale : {1.0f, 2.0f})
    {
        // The image is sized in physical pixels, 914 by 316 at scale 2, while drawing stays in
        // logical coordinates through the transform. alphaAt converts the same way when it reads a
        // pixel.
        juce::Image image(juce::Image::ARGB, juce::roundToInt(w * scale), juce::roundToInt(158 * scale),
                          true);
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            display._drawVoice(g, delay, 0, 0);
        }
        const auto alphaAt = [&](float x, float y)
        { return image.getPixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale)).getAlpha(); };
        // laneBottom is the last physical row inside the lane, which ends at 79 - 7 = 72. At scale
        // 1 that is row 71; at scale 2 it is 71.5, physical row 143.
        const float laneTop = 7.0f, laneBottom = 158.0f * 0.5f - 7.0f - 1.0f / scale;
        const auto middle = alphaAt(98.0f, 40.0f);
        // This proves first that a trail is there at all; with an alpha near zero, the comparisons
        // against half of it would say little.
        EXPECT_GT(middle, 40) << scale;
        EXPECT_LT(alphaAt(98.0f, laneTop), middle / 2) << "top-left corner at scale " << scale;
        EXPECT_LT(alphaAt(98.0f, laneBottom), middle / 2) << "bottom-left corner at scale " << scale;
        // Further along the trail the top row is as strong as the middle, so the faint pixel at x
        // = 98 comes from the corner and not from a soft upper edge.
        EXPECT_EQ(alphaAt(110.0f, laneTop), alphaAt(110.0f, 40.0f)) << "a straight top edge between";
    }
}

TEST_F(TarvoChorusView, TheGraphicRecomputesOnlyOnAChangeAndDrawsAChangeLandingDuringItsRecompute)
{
    QXVTarvoChorusFilterGraphic graphic(pi());
    graphic.setSize(168, 77);
    // The graphic stands alone here: the test assigns the node and calls step() itself, one call
    // per frame, so the recomputes can be counted exactly.
    graphic.node = &node();
    EXPECT_FLOAT_EQ(graphic.getFrequencies().front(), 20.0f);
    EXPECT_NEAR(graphic.getFrequencies().back(), 20000.0f, 0.01f);
    const float h = 77.0f;
    // The vertical scale is linear in decibels, from +12 dB at the top to -36 dB at the bottom. 0
    // dB is 12 of those 48 dB down, so it lies at h / 4 = 19.25.
    EXPECT_FLOAT_EQ(QXVTarvoChorusFilterGraphic::magnitudeToY(1.0f, h), h / 4.0f);
    EXPECT_FLOAT_EQ(QXVTarvoChorusFilterGraphic::magnitudeToY(std::pow(10.0f, 12.0f / 20.0f), h), 0.0f);
    EXPECT_FLOAT_EQ(QXVTarvoChorusFilterGraphic::magnitudeToY(std::pow(10.0f, -36.0f / 20.0f), h), h);

    // Bypassed filter: flat at 0 dB, the complement on the bottom edge.
    state().setProperty("FilterBypass", true, nullptr);
    // The node has to process blocks before the switch shows up in its published state; only then
    // does step() have a change to pick up.
    render(4);
    graphic.step();
    ASSERT_FALSE(graphic.getBandCurve().isEmpty());
    const auto band = graphic.getBandCurve().getBounds();
    EXPECT_NEAR(band.getBottom(), h, 0.01f) << "the curve starts at (-5, H)";
    for (float m : graphic.getMagnitudes())
        EXPECT_FLOAT_EQ(m, 1.0f);
    EXPECT_NEAR(graphic.getRestCurve().getBounds().getY(), h, 0.01f);

    // Idle frames recompute nothing.
    const int before = graphic.getRecomputeCount();
    // Nothing is rendered between these steps, so no new change can be flagged.
    for (int frame = 0; frame < 60; ++frame)
        graphic.step();
    EXPECT_EQ(graphic.getRecomputeCount(), before);

    // The filter on with a high-pass at 500 Hz: the low end falls.
    state().setProperty("FilterBypass", false, nullptr);
    parameter("HPFreq")->setPlainValue(500.0f);
    render(8);
    graphic.step();
    // The first entry belongs to 20 Hz, more than four octaves below the 500 Hz cutoff, so hardly
    // anything may pass.
    EXPECT_LT(graphic.getMagnitudes().front(), 0.1f);
    const int afterChange = graphic.getRecomputeCount();
    // Both the bypass switch and the cutoff changed since the last frame, yet they cost a single
    // recompute.
    EXPECT_EQ(afterChange, before + 1);

    // A change landing right after the flags were taken is drawn on the next frame.
    graphic.afterFlagsTaken = [&]
    {
        graphic.afterFlagsTaken = nullptr;
        parameter("HPFreq")->setPlainValue(20.0f);
        render(8);
    };
    // This change gives the first step a reason to recompute, and during that step the hook moves
    // the high-pass to 20 Hz.
    parameter("LPFreq")->setPlainValue(15000.0f);
    render(4);
    graphic.step(); // its own change, then the hook's
    graphic.step();
    // One recompute per step is expected. If the flags were cleared after the recompute instead of
    // before it, the hook's change would be wiped out and the second step would do nothing.
    EXPECT_EQ(graphic.getRecomputeCount(), afterChange + 2);
    EXPECT_GT(graphic.getMagnitudes()[10], 0.5f) << "the 20 Hz high-pass is drawn";

    // An unprepared node keeps the last curve.
    const auto kept = graphic.getBandCurve().getBounds();
    // Stepping with a released node must neither clear nor rebuild the path. The node stays
    // released after this test, and the next render() prepares it again.
    node().releaseResources();
    graphic.step();
    EXPECT_EQ(graphic.getBandCurve().getBounds(), kept);
}
