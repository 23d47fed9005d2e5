/*
 * Tests the response curve views of modules 44 to 49, first one view on its own and then the popup
 * that holds all six. Mouse gestures and readouts are checked by the curve properties they write
 * to a module's state, and bus messages by the layout they bring about. A simulated host plays
 * notes so that the curve can mark sounding voices from the record the node publishes. Writing a
 * property directly does not move the anchors, so tests that do so call layOutCurve or post a
 * message before they look.
 */
#include "ui/EditorAttachments.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "nodes/QXVADSRNode.h"
#include "nodes/QXVMidiModNodes.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"
#include "ui/keyboard/QXVKeysModPopup.h"
#include "ui/keyboard/QXVSingleKeyModView.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::HostSimulator;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};

// Builds an event in c's own coordinates, where p is the present position and down the position of
// the press. The event counts as a drag exactly when the two differ.
juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> p, juce::Point<float> down, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, leftButton, 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &c, &c, now, down, now, clicks, p != down);
}

// Whether a pixel within one of (x, y) is the curve's colour, nearly opaque (the stroke is anti-aliased).
bool strokeNear(const juce::Image& image, float x, float y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            // The pixel is an ARGB word. Its top byte must reach 0xc0, that is 192 of 255, and
            // then the alpha is forced to full so that only the colour is compared, within 8
            // steps.
            const auto p = pixelAt(image, juce::roundToInt(x) + dx, juce::roundToInt(y) + dy);
            if ((p >> 24) >= 0xc0u && coloursMatch(p | 0xff000000u, 0xff8d7aff, 8))
                return true;
        }
    return false;
}

// A press at the grip, one move by `by`, a release.
void dragBy(juce::Component& c, juce::Point<float> grip, juce::Point<float> by)
{
    c.mouseDown(mouseAt(c, grip, grip));
    // The handlers are called directly. Since there is just one move, the anchor still stands
    // where it was pressed, so grip + by is correct in its own coordinates.
    c.mouseDrag(mouseAt(c, grip + by, grip));
    c.mouseUp(mouseAt(c, grip + by, grip));
}

// Holds one view on module 45, built on a running processor instance. The popup tests derive from
// it to reuse the curve and message helpers.
class KeyModViewTest : public ::testing::Test
{
protected:
    static constexpr int strikeModule = 45;

    // Every module gets the same straight curve from (0, 0) to (127, 1) before the view is built,
    // so positions and values in the tests start from known numbers.
    void SetUp() override
    {
        for (int module = 44; module <= 49; ++module)
            setCurve(module, 0, 127, 0.0f, 1.0f, 0.0f);
        view = std::make_unique<QXVSingleKeyModView>(pi());
        view->setModule(strikeModule);
        view->setTitle("Strike");
        view->setBounds(0, 0, 160, 142);
    }
    // The view goes first, while the processor it was built on is still alive.
    void TearDown() override { view.reset(); }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVAudioGraphManagerInterface& graph() { return *pi()->getAudioGraphManager(); }
    // The cast is dereferenced at once, so module must be the number of a modulator node; the
    // tests use 44 to 49.
    QXVMidiModulatorNode& node(int module)
    {
        return *dynamic_cast<QXVMidiModulatorNode*>(graph().getNode(module));
    }
    // The tree is a shared handle, so writing to the returned copy changes the node's own state.
    juce::ValueTree state(int module = strikeModule) { return node(module).nodeState; }
    // Writes the state without undo and leaves the view's anchors where they are until the next
    // layout.
    void setCurve(int module, int min, int max, float start, float end, float power)
    {
        auto tree = state(module);
        tree.setProperty("CurveMidiMin", min, nullptr);
        tree.setProperty("CurveMidiMax", max, nullptr);
        tree.setProperty("CurveStart", start, nullptr);
        tree.setProperty("CurveEnd", end, nullptr);
        tree.setProperty("CurvePower", power, nullptr);
    }
    float property(const char* name, int module = strikeModule)
    {
        return static_cast<float>(state(module).getProperty(name));
    }
    QXVSingleKeyModViewCurve& curve() { return view->getCurve(); }
    static juce::Point<int> centre(juce::Component& c) { return c.getBounds().getCentre(); }
    // Posts a message and waits until it has been delivered. The witness is registered before the
    // post so that it cannot miss the message, and v1 carries a module number for messages that
    // need one.
    void post(const char* name, juce::var v1 = {})
    {
        RecordingBusListener witness(pi(), {name});
        pi()->getMessageManager()->postMessage(name, v1, {}, {}, {});
        ASSERT_TRUE(dispatchUntil([&] { return !witness.messages.empty(); }, 2000));
    }

    ScopedTestFolders folders;
    Instance instance;
    std::unique_ptr<QXVSingleKeyModView> view;
};
} // namespace

TEST_F(KeyModViewTest, LayoutPlotAreaAndAnchorsFollowTheNodesSettings)
{
    EXPECT_EQ(curve().getBounds(), juce::Rectangle<int>(0, 15, 160, 100));
    EXPECT_EQ(view->getInputMinReadout().getBounds(), juce::Rectangle<int>(48, 116, 56, 12));
    EXPECT_EQ(view->getInputMaxReadout().getBounds(), juce::Rectangle<int>(105, 116, 56, 12));
    EXPECT_EQ(view->getOutputMinReadout().getBounds(), juce::Rectangle<int>(48, 129, 56, 12));
    EXPECT_EQ(view->getOutputMaxReadout().getBounds(), juce::Rectangle<int>(105, 129, 56, 12));
    // The plot leaves 3 px free on each side, so 160 by 100 becomes 154 by 94. Input 0 lies at x =
    // 3 and 127 at x = 157; output 0 lies at y = 97 and 1 at y = 3, since y grows downwards.
    EXPECT_EQ(curve().getPlotArea(), juce::Rectangle<int>(3, 3, 154, 94));
    EXPECT_EQ(curve().getLeftAnchor().getBounds().getWidth(), 18);
    EXPECT_EQ(curve().getLeftAnchor().getBounds().getHeight(), 18);
    EXPECT_EQ(centre(curve().getLeftAnchor()), juce::Point<int>(3, 97));
    EXPECT_EQ(centre(curve().getRightAnchor()), juce::Point<int>(157, 3));

    // The readouts show the bound properties; the help texts are the catalogue's.
    EXPECT_EQ(view->getInputMaxReadout().getSlider().getValue(), 127.0);
    EXPECT_TRUE(view->getInputMinReadout().getLabel().getTooltip().startsWith("Input Min"));
    EXPECT_TRUE(view->getOutputMaxReadout().getLabel().getTooltip().startsWith("Output Max"));

    // Another setting, then a preset load: the anchors move.
    setCurve(strikeModule, 64, 100, 0.25f, 0.75f, 0.0f);
    post(QXVMessageNames::PRESET_LOAD_FINISHED);
    // The x position is cut to whole pixels: 64 * 154 / 127 is 77, which puts the centre at 80.
    EXPECT_EQ(centre(curve().getLeftAnchor()),
              juce::Point<int>(3 + 64 * 154 / 127, 97 - juce::roundToInt(0.25f * 94)));
    EXPECT_EQ(centre(curve().getRightAnchor()),
              juce::Point<int>(3 + 100 * 154 / 127, 97 - juce::roundToInt(0.75f * 94)));
}

TEST_F(KeyModViewTest, ResetMessagesLayOutOnlyTheirOwnModule)
{
    // The new curve is in the state before either message is sent, so a view that took notice of
    // module 46's reset would already move here.
    setCurve(strikeModule, 20, 90, 0.1f, 0.9f, 0.0f);
    post(QXVMessageNames::MODULATOR_RESET, 46);
    EXPECT_EQ(centre(curve().getLeftAnchor()), juce::Point<int>(3, 97)) << "another module's reset";
    post(QXVMessageNames::MODULATOR_RESET, 45);
    // 20 * 154 / 127 is 24, so the left anchor goes to x = 27; 90 gives 109, so the right one goes
    // to x = 112.
    EXPECT_EQ(centre(curve().getLeftAnchor()).x, 3 + 20 * 154 / 127);
    EXPECT_EQ(centre(curve().getRightAnchor()).x, 3 + 90 * 154 / 127);
}

TEST_F(KeyModViewTest, GesturesWriteTheNodeState)
{
    // Left anchor dragged far past the right one: it stops at the right one's x.
    auto& left = curve().getLeftAnchor();
    // The grip (9, 9) is the middle of the 18 px anchor, and 400 px is more than the whole plot is
    // wide.
    dragBy(left, {9.0f, 9.0f}, {400.0f, 0.0f});
    EXPECT_EQ(centre(left).x, centre(curve().getRightAnchor()).x);
    EXPECT_EQ(state().getProperty("CurveMidiMin"), juce::var(127));
    EXPECT_TRUE(state().getProperty("CurveMidiMin").isInt()) << "whole numbers";
    EXPECT_EQ(static_cast<int>(state().getProperty("CurveMidiMax")), 127);
    // The node keeps its input range as a fraction of 127, so 127 reads as 1.
    EXPECT_EQ(node(strikeModule).getCurve().low, 1.0f);

    // Back to the start; a bend, then the right anchor dragged below the left one.
    setCurve(strikeModule, 0, 127, 0.3f, 1.0f, 0.4f);
    curve().layOutCurve();
    const float handleBefore = curve().getHandleCentreY();
    auto& right = curve().getRightAnchor();
    // The anchor goes from y = 3 to y = 93, which is 1 - 90 / 94, or about 0.04. That is below the
    // left end's 0.3, so the curve now falls.
    dragBy(right, {9.0f, 9.0f}, {0.0f, 90.0f});
    EXPECT_LT(property("CurveEnd"), property("CurveStart"));
    EXPECT_NEAR(property("CurvePower"), 0.4f, 1e-5f) << "the bend keeps its power";
    EXPECT_TRUE(curve().isFalling());
    // The expression comes to 100 - handleBefore, the reflection about the middle of the 100 px
    // high curve: a handle at 30 would go to 70.
    EXPECT_NEAR(curve().getHandleCentreY(), 200.0f - (handleBefore + 100.0f), 1e-3f) << "mirrored";
    EXPECT_EQ(centre(right).y, 93);
    EXPECT_NEAR(property("CurveEnd"), 1.0f - 90.0f / 94.0f, 1e-5f);

    // A vertical drag on the curve: 100 px up adds 2/3 to a rising curve's power.
    setCurve(strikeModule, 0, 127, 0.0f, 1.0f, 0.0f);
    curve().layOutCurve();
    dragBy(curve(), {80.0f, 50.0f}, {0.0f, -100.0f});
    EXPECT_NEAR(property("CurvePower"), 2.0f / 3.0f, 1e-4f);
    // A full unit of power takes 150 px, so 400 px up asks for far more than the limit of 1, and
    // the 900 px down that follow for far less than -1.
    dragBy(curve(), {80.0f, 50.0f}, {0.0f, -400.0f});
    EXPECT_EQ(property("CurvePower"), 1.0f) << "limited";
    dragBy(curve(), {80.0f, 50.0f}, {0.0f, 900.0f});
    EXPECT_EQ(property("CurvePower"), -1.0f) << "limited";

    // A double click straightens it.
    curve().mouseDoubleClick(mouseAt(curve(), {80.0f, 50.0f}, {80.0f, 50.0f}, 2));
    EXPECT_EQ(property("CurvePower"), 0.0f);
    // A straight curve from 0 to 1 passes midway between y = 97 and y = 3, and the handle sits
    // there.
    EXPECT_EQ(curve().getHandleCentreY(), 50.0f);
}

TEST_F(KeyModViewTest, AnInputMinTypedAboveTheMaxIsSetToTheMax)
{
    setCurve(strikeModule, 10, 60, 0.0f, 1.0f, 0.0f);
    curve().layOutCurve();
    auto& min = view->getInputMinReadout();
    // The slider's write goes through synchronously, so 100 is in the state for a moment. The
    // correction to 60 comes through the message loop and must reach the readout and the anchor as
    // well.
    min.getSlider().setValue(100.0, juce::sendNotificationSync); // what a typed value does
    EXPECT_EQ(static_cast<int>(state().getProperty("CurveMidiMin")), 100) << "written as typed first";
    ASSERT_TRUE(
        dispatchUntil([&] { return static_cast<int>(state().getProperty("CurveMidiMin")) == 60; }, 2000))
        << "then set to the max, asynchronously";
    EXPECT_EQ(min.getSlider().getValue(), 60.0);
    EXPECT_EQ(centre(curve().getLeftAnchor()).x, centre(curve().getRightAnchor()).x);
}

TEST_F(KeyModViewTest, DrawingOfThePathBendAndFlatEnds)
{
    struct Case
    {
        int min, max;
        float start, end;
    };
    // The cases cover flat stretches on both sides, a curve that fills the range without them, and
    // equal ends, where the curve jumps straight up.
    for (const auto& c : {Case{32, 96, 0.2f, 0.8f}, Case{0, 127, 0.0f, 1.0f}, Case{64, 64, 0.1f, 0.9f}})
    {
        SCOPED_TRACE(c.min);
        setCurve(strikeModule, c.min, c.max, c.start, c.end, 0.0f);
        curve().layOutCurve();
        const auto image = snapshotOf(curve());
        const auto a = centre(curve().getLeftAnchor()).toFloat(),
                   b = centre(curve().getRightAnchor()).toFloat();
        // With equal ends both anchors share one x. Output 0.9 lies above 0.1, so the loop runs
        // from the right anchor down to the left one, staying 12 px clear of both dots.
        if (c.min == c.max)
        {
            // A vertical segment between the anchors.
            for (float y = b.y + 12.0f; y < a.y - 12.0f; y += 10.0f)
                EXPECT_TRUE(colourIs(pixelAt(image, juce::roundToInt(a.x), juce::roundToInt(y)), 0xff8d7aff))
                    << y;
            continue;
        }
        // Straight between the anchors (away from the dots), flat beyond them.
        for (float t : {0.25f, 0.5f, 0.75f})
        {
            // Points at a quarter, half and three quarters of the way; for the full range the
            // middle one is (80, 50). A stroke drawn at an angle can miss the rounded pixel, so
            // its neighbours count too.
            const float x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
            EXPECT_TRUE(strokeNear(image, x, y)) << t;
        }
        // The flat parts are checked only where there is room for them. Input 32 puts the left
        // anchor at x = 41, leaving pixel 6 on the flat part, and 96 puts the right one at x =
        // 119, well before pixel 154.
        if (a.x > 20.0f)
        {
            EXPECT_TRUE(colourIs(pixelAt(image, 6, juce::roundToInt(a.y)), 0xff8d7aff, 10))
                << "flat on the left";
        }
        if (b.x < 140.0f)
        {
            EXPECT_TRUE(colourIs(pixelAt(image, 154, juce::roundToInt(b.y)), 0xff8d7aff, 10))
                << "flat on the right";
        }
        // The anchors' dots.
        EXPECT_TRUE(colourIs(pixelAt(image, juce::roundToInt(a.x), juce::roundToInt(a.y)), 0xff8d7aff));
    }

    // A rising curve bent by a positive power rises early: above the straight line.
    setCurve(strikeModule, 0, 127, 0.0f, 1.0f, 0.8f);
    curve().layOutCurve();
    const auto image = snapshotOf(curve());
    int topOfCurve = -1;
    for (int y = 0; y < 100 && topOfCurve < 0; ++y)
        if (coloursMatch(pixelAt(image, 80, y), 0xff8d7aff, 40))
            topOfCurve = y;
    EXPECT_LT(topOfCurve, 12) << "near the top in the middle";
    // x = 80 is the middle of the plot, where an unbent line would cross y = 50.
    EXPECT_FALSE(coloursMatch(pixelAt(image, 80, 50), 0xff8d7aff, 40)) << "not on the straight line";
}

TEST_F(KeyModViewTest, LiveVoicesMarkTheirPlaceFadedByTheAmpEnvelope)
{
    HostSimulator host(*instance.processor, 48000.0, 512);
    host.prepare();
    runMessageLoopFor(20);
    auto& strike = node(strikeModule);

    // No voice: nothing over the curve.
    host.run(4096);
    curve().handleFrame(10.0);
    EXPECT_FALSE(curve().takeVoiceSnapshot());
    // Kept as the reference for the faint cross lines, which are recognised further down by their
    // difference from this picture.
    auto bare = snapshotOf(curve());
    EXPECT_EQ(curve().getMarkedVoiceCount(), 0);

    // Both notes wait at sample 0 of the next block. Their velocities, 32 and 100, are the inputs
    // of module 45, so the marks stand at two different places on its curve.
    host.midi().addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(32)), 0);
    host.midi().addEvent(juce::MidiMessage::noteOn(1, 67, static_cast<juce::uint8>(100)), 0);
    host.runBlock(512);
    // 4800 samples are a tenth of a second at 48 kHz, time for the amp envelope to open so that
    // the marks are not faded away.
    host.run(48000 / 10);
    ASSERT_TRUE(curve().takeVoiceSnapshot());
    const auto image = snapshotOf(curve());
    EXPECT_EQ(curve().getMarkedVoiceCount(), 2);
    const auto plot = curve().getPlotArea();
    for (int velocity : {32, 100})
    {
        SCOPED_TRACE(velocity);
        // The expected place is worked out from the node's own response curve. Velocity 32 gives x
        // = 3 + 32 / 127 * 154, about 42, and velocity 100 gives about 124.
        const float x = static_cast<float>(plot.getX()) +
                        (static_cast<float>(velocity) / 127.0f) * static_cast<float>(plot.getWidth());
        const float out = strike.responseCurve(static_cast<float>(velocity) / 127.0f);
        const float y = static_cast<float>(plot.getY()) + (1.0f - out) * static_cast<float>(plot.getHeight());
        const auto dot = pixelAt(image, juce::roundToInt(x), juce::roundToInt(y));
        // A mark is drawn with the voice's amp level as its strength, so it may be translucent.
        // The colour is compared with the alpha forced to full, and the alpha is checked
        // separately.
        EXPECT_TRUE(colourIs(dot | 0xff000000u, 0xffe69eff, 30)) << juce::String::toHexString((int)dot);
        EXPECT_GT(dot >> 24, 0x40u);
        // The cross lines, faint grey over the bare background.
        const auto line = pixelAt(image, juce::roundToInt(x), plot.getBottom() - 20);
        EXPECT_NE(line, pixelAt(bare, juce::roundToInt(x), plot.getBottom() - 20));
    }
    // The record holds both inputs; the display voice is never drawn.
    QXVMidiModulatorNode::VoiceDisplayRecord record;
    ASSERT_NE(strike.readVoiceDisplay(record), 0u);
    int active = 0;
    // The last slot belongs to the display voice, so the loop stops one short of the end.
    for (size_t v = 0; v + 1 < record.active.size(); ++v)
        active += record.active[v];
    EXPECT_GE(active, 2);

    // Released and faded out: the amp level is 0, no mark stays.
    host.midi().addEvent(juce::MidiMessage::noteOff(1, 60), 0);
    host.midi().addEvent(juce::MidiMessage::noteOff(1, 67), 0);
    host.runBlock(512);
    // Three seconds of audio, enough for the release to run out.
    host.run(48000 * 3);
    EXPECT_FALSE(curve().takeVoiceSnapshot());
    // The picture itself is not needed; painting once more lets the count below describe the
    // silent state.
    snapshotOf(curve());
    EXPECT_EQ(curve().getMarkedVoiceCount(), 0);
}

TEST_F(KeyModViewTest, FramesRepaintWhileVoicesSoundAndNeverWhileHidden)
{
    HostSimulator host(*instance.processor, 48000.0, 512);
    host.prepare();
    // The view gets a parent so that the two ways of being hidden can be told apart: hiding the
    // parent leaves the view's own visible flag set, hiding the view clears it.
    juce::Component parent;
    parent.setBounds(0, 0, 200, 200);
    parent.setVisible(true);
    parent.addAndMakeVisible(*view);
    auto* counter = new RepaintCounter;
    curve().setCachedComponentImage(counter);
    double t = 1.0;
    // Clears the count, feeds n frames by hand and returns the repaints they caused. The time t
    // lives outside, so it keeps rising by 0.02 from one call to the next.
    const auto frames = [&](int n)
    {
        counter->repaints = 0;
        for (int i = 0; i < n; ++i)
            curve().handleFrame(t += 0.02);
        return counter->repaints;
    };
    host.run(4096);
    EXPECT_EQ(frames(10), 0) << "no voice, no repaint";
    EXPECT_TRUE(curve().isCallingVBlankCallback());

    host.midi().addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(90)), 0);
    host.runBlock(512);
    EXPECT_EQ(frames(10), 10) << "once per frame";

    parent.setVisible(false);
    // The frames still arrive here, because the test calls handleFrame itself; the curve has to
    // notice that it is not showing.
    EXPECT_EQ(frames(10), 0) << "a hidden parent: no repaint";
    parent.setVisible(true);
    view->setVisible(false);
    EXPECT_FALSE(curve().isCallingVBlankCallback()) << "hidden: no frames at all";
    view->setVisible(true);
    EXPECT_TRUE(curve().isCallingVBlankCallback());
    // This deletes the counter, so frames must not be called after it.
    curve().setCachedComponentImage(nullptr);
    // The parent is a local and dies before the fixture's view, so the view is taken out of it
    // first.
    parent.removeChildComponent(view.get());
}

// The render thread changes 40 voices every block; each frame copies one whole
// record, so every mark pairs an input with the output of the same block.
TEST_F(KeyModViewTest, EveryDrawnVoiceComesFromOneBlocksRecord)
{
    auto& strike = node(strikeModule);
    auto& mods = *strike.voicedModsHandler;
    // Room for all voices is made before the first 40 are marked active.
    mods.setVoiceCount(QXVMidiModulatorNode::maxVoices);
    for (int v = 0; v < 40; ++v)
        mods.activeVoices.set(static_cast<size_t>(v));
    // The flag and the block count are the only things the two threads share besides the node, so
    // both are atomic.
    std::atomic<bool> run{true};
    std::atomic<int> blocks{0};
    std::thread render(
        [&]
        {
            int block = 0;
            while (run.load())
            {
                ++block;
                for (size_t v = 0; v < 40; ++v)
                {
                    // The inputs run from 0 to 0.999 and change with every block. Voice 2 in block
                    // 1 gets (7 + 26) / 1000 = 0.033 and the output 0.2665, so an output paired
                    // with another block's input breaks the relation and is counted.
                    const float x =
                        static_cast<float>((block * 7 + static_cast<int>(v) * 13) % 1000) / 1000.0f;
                    mods.voiceInputValues[v] = x;
                    mods.lastVoiceValues[v] = x * 0.5f + 0.25f; // the block's own output of x
                }
                // Published only after all 40 voices are written, so that one record holds one
                // block.
                strike.publishVoiceDisplay();
                blocks.fetch_add(1);
                std::this_thread::yield();
            }
        });
    int frames = 0, mismatches = 0;
    const auto until = juce::Time::getMillisecondCounter() + 300;
    while (juce::Time::getMillisecondCounter() < until)
    {
        QXVMidiModulatorNode::VoiceDisplayRecord record;
        // 0 means that no record was obtained; such a frame is left out of the count.
        if (strike.readVoiceDisplay(record) != 0)
        {
            ++frames;
            for (size_t v = 0; v < 40; ++v)
                if (record.active[v] != 0 &&
                    std::abs(record.output[v] - (record.input[v] * 0.5f + 0.25f)) > 1e-6f)
                    ++mismatches;
        }
        // The curve takes its own snapshot while the render thread keeps writing, so its reading
        // is exercised alongside the test's.
        curve().handleFrame(static_cast<double>(frames) / 60.0 + 100.0);
        juce::Thread::sleep(16);
    }
    // The thread uses the locals by reference, so it is stopped and joined before the checks and
    // before any of them goes out of scope. Destroying a thread that is still joinable would end
    // the program.
    run = false;
    render.join();
    // More blocks than frames shows that the writer was really running between the reads, without
    // which 0 mismatches would say little.
    EXPECT_GT(blocks.load(), frames);
    EXPECT_GT(frames, 5);
    EXPECT_EQ(mismatches, 0);
}

//==============================================================================
namespace
{
// Replaces the single view by the whole popup, which each test builds itself so that it can set
// the mode or attach listeners beforehand.
class KeyModPopupTest : public KeyModViewTest
{
protected:
    void SetUp() override
    {
        KeyModViewTest::SetUp();
        // The base's view is dropped so that only the popup's six views are attached to the
        // processor.
        view.reset();
    }
    void makePopup()
    {
        popup = std::make_unique<QXVKeysModPopup>(pi());
        popup->setBounds(0, 0, 994, 142);
        popup->setVisible(true);
    }
    // Writes the mode straight into node 52's state and sends no message, as a preset's stored
    // value would arrive.
    void setMode(bool mpe) { graph().getNode(52)->nodeState.setProperty("MPEKeyModsActive", mpe, nullptr); }
    bool mode() { return static_cast<bool>(graph().getNode(52)->nodeState.getProperty("MPEKeyModsActive")); }
    juce::StringArray titles()
    {
        juce::StringArray t;
        for (int i = 0; i < 6; ++i)
            t.add(popup->getView(i).getTitle());
        return t;
    }
    void TearDown() override
    {
        // The popup must be gone before the fixture's processor is.
        popup.reset();
        KeyModViewTest::TearDown();
    }
    std::unique_ptr<QXVKeysModPopup> popup;
};
} // namespace

TEST_F(KeyModPopupTest, ViewsAndUprightButtonsStandInTheirPlaces)
{
    makePopup();
    for (int i = 0; i < 6; ++i)
    {
        // Each view is 160 px wide with a 1 px gap, so the sixth starts at 806 and ends at 966,
        // clear of the buttons at 973.
        EXPECT_EQ(popup->getView(i).getBounds(), juce::Rectangle<int>(1 + 161 * i, 0, 160, 142));
        EXPECT_EQ(popup->getView(i).getModuleNumber(), 44 + i);
    }
    auto& mpe = popup->getMpeButton();
    auto& standard = popup->getStandardButton();
    // getBounds gives the box before the transform. That of the Standard button would reach x =
    // 1049, past the popup's width of 994; only the turned box fits.
    EXPECT_EQ(mpe.getBounds(), juce::Rectangle<int>(973, 15, 24, 14));
    EXPECT_EQ(standard.getBounds(), juce::Rectangle<int>(973, 51, 76, 14));
    const auto turned = [](juce::Component& c)
    { return c.getBounds().toFloat().transformedBy(c.getTransform()); };
    // The turn goes through float arithmetic, so the edges are compared with a small tolerance.
    const auto near = [](juce::Rectangle<float> a, juce::Rectangle<float> b)
    {
        return std::abs(a.getX() - b.getX()) < 1e-3f && std::abs(a.getY() - b.getY()) < 1e-3f &&
               std::abs(a.getWidth() - b.getWidth()) < 1e-3f &&
               std::abs(a.getHeight() - b.getHeight()) < 1e-3f;
    };
    // Width and height change places, as in a clockwise quarter turn about the lower left corner:
    // that corner of the MPE button's box is (973, 29), where the upright box starts.
    EXPECT_TRUE(near(turned(mpe), {973.0f, 29.0f, 14.0f, 24.0f})) << turned(mpe).toString();
    EXPECT_TRUE(near(turned(standard), {973.0f, 65.0f, 14.0f, 76.0f})) << turned(standard).toString();
    EXPECT_EQ(mpe.getButtonText(), "MPE");
    EXPECT_EQ(standard.getButtonText(), "Standard");
    EXPECT_EQ(mpe.styleNumber, 12);
    EXPECT_TRUE(mpe.getTooltip().startsWith("Key Mod Mode"));
    // The hit area follows the turn: a point inside the upright button hits it.
    EXPECT_EQ(popup->getComponentAt(980, 100), &standard);
    // This point lies in the unturned box, so it would hit only if the transform were ignored.
    EXPECT_NE(popup->getComponentAt(1040, 58), &standard);
}

TEST_F(KeyModPopupTest, TheModeButtonsSwitchTheEngineAndRenameTheSources)
{
    setMode(true);
    // The listener is attached before the popup is built, because building it already announces
    // the current mode.
    RecordingBusListener bus(pi(), {QXVMessageNames::KEY_MODS_MPE_MODE_CHANGED});
    makePopup();
    EXPECT_EQ(titles().joinIntoString(","), "Keytrack,Strike,Glide,Slide,Press,Lift");
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000));
    // The extra wait gives a second message time to arrive, so that the count of one means
    // something.
    runMessageLoopFor(20);
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_TRUE(static_cast<bool>(bus.messages[0].value1));
    EXPECT_TRUE(popup->getMpeButton().getToggleState());
    EXPECT_FALSE(popup->getStandardButton().getToggleState());

    bus.messages.clear();
    popup->getStandardButton().triggerClick();
    // triggerClick acts through the message loop, so the new mode, the titles and the announcement
    // are all read after it has run.
    runMessageLoopFor(30);
    EXPECT_FALSE(mode());
    EXPECT_FALSE(popup->getMpeButton().getToggleState());
    EXPECT_TRUE(popup->getStandardButton().getToggleState());
    EXPECT_EQ(titles().joinIntoString(","), "Keytrack,Velocity,Pitch Bend,Mod Wheel,Aftertouch,Note Off");
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_FALSE(static_cast<bool>(bus.messages[0].value1));
    EXPECT_EQ(node(45).getModuleDisplayName().isNotEmpty(), true);

    // A preset that turns MPE on: the titles follow without a click.
    bus.messages.clear();
    // The state alone changes nothing on screen; the load message below makes the popup read the
    // mode again, retitle the views and announce it once.
    setMode(true);
    post(QXVMessageNames::PRESET_LOAD_FINISHED);
    runMessageLoopFor(20);
    EXPECT_EQ(titles()[1], "Strike");
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_TRUE(static_cast<bool>(bus.messages[0].value1));
}

TEST_F(KeyModPopupTest, ReadoutsShowNotesPercentOrNumbersAndWriteTheirOwnModule)
{
    makePopup();
    auto& look = [](QXVValueReadoutSlider& r) -> QXVValueReadoutSlider::QXVLookAndFeel&
    { return r.getLookAndFeelOfSlider(); }(popup->getView(0).getInputMinReadout());
    // Note 60 is written as C3, so the octave number is the note divided by 12, less 2, and the
    // text converts back to the same note.
    EXPECT_EQ(look.valueToText(60.0f, true), "C3");
    EXPECT_EQ(look.textToValue("C3"), 60.0f);
    // The same kind of readout speaks differently by module: module 46 shows a percentage, module
    // 45 the plain number.
    const auto glide =
        popup->getView(2).getInputMinReadout().getLookAndFeelOfSlider().valueToText(127.0f, true);
    EXPECT_TRUE(glide.contains("%")) << glide;
    const auto velocity =
        popup->getView(1).getInputMaxReadout().getLookAndFeelOfSlider().valueToText(100.0f, true);
    EXPECT_EQ(velocity, "100");

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        auto& v = popup->getView(i);
        const int module = 44 + i;
        v.getInputMaxReadout().getSlider().setValue(90.0, juce::sendNotificationSync);
        // The value differs from view to view, 10 to 15, so a readout tied to another module would
        // leave the wrong number in its own.
        v.getInputMinReadout().getSlider().setValue(10.0 + i, juce::sendNotificationSync);
        v.getOutputMinReadout().getSlider().setValue(0.25, juce::sendNotificationSync);
        v.getOutputMaxReadout().getSlider().setValue(0.5, juce::sendNotificationSync);
        EXPECT_EQ(static_cast<int>(state(module).getProperty("CurveMidiMin")), 10 + i);
        EXPECT_EQ(static_cast<int>(state(module).getProperty("CurveMidiMax")), 90);
        EXPECT_NEAR(property("CurveStart", module), 0.25f, 1e-6f);
        EXPECT_NEAR(property("CurveEnd", module), 0.5f, 1e-6f);
        // The anchor follows the readout without a layout call or a message: input 10 gives 3 + 12
        // = 15, and input 15 gives 3 + 18 = 21.
        EXPECT_EQ(v.getCurve().getLeftAnchor().getBounds().getCentreX(), 3 + (10 + i) * 154 / 127);
    }
}

TEST_F(KeyModPopupTest, BuiltAndDroppedMidDragLeavesNothingBehind)
{
    // One popup is built and dropped before anything is counted, so that whatever is set up once
    // on first use is already part of the baseline.
    makePopup();
    popup.reset();
    runMessageLoopFor(20);
    const auto before = Attachments::of(*instance.processor);
    const int buttons = QXVButton::getNumInstances(), readouts = QXVValueReadoutSlider::getNumInstances();
    // Each round grabs the anchor of another view, from the first to the fifth.
    for (int round = 0; round < 5; ++round)
    {
        makePopup();
        auto& anchor = popup->getView(round).getCurve().getLeftAnchor();
        anchor.mouseDown(mouseAt(anchor, {9.0f, 9.0f}, {9.0f, 9.0f}));
        // No mouseUp follows, so the popup is destroyed while the anchor still holds its drag and
        // has to end it on its own.
        anchor.mouseDrag(mouseAt(anchor, {30.0f, 0.0f}, {9.0f, 9.0f}));
        EXPECT_TRUE(popup->getView(round).getCurve().isAnchorDragInProgress());
        popup.reset(); // with the drag in progress
        // Runs what the popup left in the message queue, so a callback that still refers to it
        // would come to light here.
        runMessageLoopFor(10);
    }
    EXPECT_TRUE(Attachments::of(*instance.processor) == before);
    EXPECT_EQ(QXVButton::getNumInstances(), buttons);
    EXPECT_EQ(QXVValueReadoutSlider::getNumInstances(), readouts);
}
