// Every effect view's display follows a setting changed while its slot rests:
// the processor renders silent blocks, the graph skips the resting slot (its
// node publishes nothing), and the display still draws the change at the
// next frame.
#include "ui/effects/EffectViewTestSupport.h"

#include "nodes/QXVDorrelFilterNode.h"
#include "nodes/QXVGraddoShifterNode.h"
#include "nodes/QXVMultiJorvinDistortionNode.h"
#include "nodes/QXVNimbrelDelayNode.h"
#include "nodes/QXVPardunePhaserNode.h"
#include "nodes/QXVPlenthReverbNode.h"
#include "nodes/QXVQuillaneCompressorNode.h"
#include "nodes/QXVSarnetFlangerNode.h"
#include "nodes/QXVTarvoChorusNode.h"
#include "nodes/QXVVelkorEQNode.h"
#include "ui/effects/QXVDorrelFilterResponseView.h"
#include "ui/effects/QXVDorrelFilterView.h"
#include "ui/effects/QXVGraddoShifterDisplays.h"
#include "ui/effects/QXVGraddoShifterView.h"
#include "ui/effects/QXVMultiJorvinDistortionDisplays.h"
#include "ui/effects/QXVMultiJorvinDistortionView.h"
#include "ui/effects/QXVNimbrelDelayDisplay.h"
#include "ui/effects/QXVNimbrelDelayView.h"
#include "ui/effects/QXVPardunePhaserView.h"
#include "ui/effects/QXVPlenthReverbDisplays.h"
#include "ui/effects/QXVPlenthReverbView.h"
#include "ui/effects/QXVQuillaneCompressorDisplay.h"
#include "ui/effects/QXVQuillaneCompressorView.h"
#include "ui/effects/QXVSarnetFlangerDisplay.h"
#include "ui/effects/QXVSarnetFlangerView.h"
#include "ui/effects/QXVTarvoChorusDisplays.h"
#include "ui/effects/QXVTarvoChorusView.h"
#include "ui/effects/QXVVelkorEQEditor.h"
#include "ui/effects/QXVVelkorEQView.h"
#include "ui/toolkit/QXVComponent.h"

#include <functional>

using namespace tessaly::test::ui;

namespace
{
// One block lasts 2048 / 48000 s, about 43 ms, so the slot comes to rest over many blocks and not
// in one.
constexpr double rate = 48000.0;
constexpr int block = 2048;

// One display and the setting changed under it.
struct Case
{
    const char* name;
    int type;
    // Settings made before the slot rests (may be empty).
    std::function<void(QXVProcessorNodeBase& node, juce::ValueTree state)> before;
    // The display among the view's children.
    std::function<juce::Component*(QXVEffectPanelBase& view)> display;
    // The change: a parameter row to a plain value, or a state key to a value.
    int row = -1;
    float plain = 0.0f;
    // Read only when row is negative, so a case without a parameter row has to name a key here.
    const char* key = nullptr;
    juce::var value;
};

// The cast is to a reference, so a view of another type throws std::bad_cast here instead of
// giving a null that a display lambda would then follow.
template <typename View> View& as(QXVEffectPanelBase& view)
{
    return dynamic_cast<View&>(view);
}

// Every frame-driven component of a tree takes one frame (after any the desktop gave it).
void frameAll(juce::Component& root)
{
    // The time is taken from each component's own last frame, one second later, so it moves
    // forward for every component even when the desktop has already given them different times.
    if (auto* component = dynamic_cast<QXVComponent*>(&root))
        component->handleFrame(component->getLastVBlankTime() + 1.0);
    // The walk goes through plain components too, because a frame-driven one may sit below a
    // parent that takes no frames itself.
    for (auto* child : root.getChildren())
        frameAll(*child);
}

// What the display draws itself: a snapshot with its children (pads,
// handles) hidden, and where its small children lie (a display may draw a
// handle there itself).
struct Drawn
{
    // Compared pixel for pixel with the child areas below, so the two must share one coordinate
    // system: the display's own, at one pixel per unit.
    juce::Image image;
    juce::RectangleList<int> children;
};

// Hides the visible children, takes the snapshot and shows them again, so the display is left as
// it was found. The areas of the small children are kept for differingPixels() to leave out.
Drawn drawnBy(juce::Component& display)
{
    Drawn drawn;
    // Holds just the children hidden here; one that was already invisible is not in it and so
    // stays invisible afterwards.
    std::vector<juce::Component*> hidden;
    for (auto* child : display.getChildren())
        if (child->isVisible())
        {
            const auto area = child->getBounds();
            // Only a child covering less than half of the display is masked later. In a display of
            // 200 x 100, a child of 100 x 90 counts (18000 < 20000) and one of 100 x 100 does not
            // (20000 < 20000 is false). Masking a child that fills the display would leave no
            // pixels to compare.
            if (2 * area.getWidth() * area.getHeight() < display.getWidth() * display.getHeight())
                drawn.children.add(area);
            child->setVisible(false);
            hidden.push_back(child);
        }
    // Has to come between the two loops: the children are hidden now and visible again after the
    // next one.
    drawn.image = snapshotOf(display);
    for (auto* child : hidden)
        child->setVisible(true);
    return drawn;
}

// The pixels that differ outside both pictures' small children.
int differingPixels(const Drawn& a, const Drawn& b)
{
    // Pictures of different size count as wholly different. The return also keeps the loop below
    // from reading pixels outside the second picture.
    if (a.image.getBounds() != b.image.getBounds())
        return a.image.getWidth() * a.image.getHeight();
    // The areas of both pictures are joined, so a handle that moved is left out at its old place
    // and at its new one. Otherwise a moved handle alone could pass for a redrawn curve.
    auto skipped = a.children;
    skipped.add(b.children);
    int n = 0;
    for (int y = 0; y < a.image.getHeight(); ++y)
        for (int x = 0; x < a.image.getWidth(); ++x)
            if (!skipped.containsPoint({x, y}))
                n += a.image.getPixelAt(x, y) != b.image.getPixelAt(x, y) ? 1 : 0;
    return n;
}

// Builds a group of one peak point, with the same x and y in both of the point's coordinate pairs.
QXVVelkorEQ::PointGroup peakAt(float x, float y)
{
    QXVVelkorEQ::PointGroup g;
    g.filterType = QXVIIRType::peak;
    g.points.push_back({x, y, x, y});
    return g;
}

// Sets up nothing before the test body, since the body prepares slot A afresh for each case with
// that case's own effect type. The view is owned here, and the base class can have it destroyed
// through dropView().
class EffectDisplaysAtRestOnScreen : public SlotAEffectTest
{
protected:
    void SetUp() override {}
    void dropView() override { view.reset(); }

    // Silent blocks until the slot's node rests (at most two minutes of audio: the delay's tail is 52 s).
    bool restSlot()
    {
        // Looks the node up by module, so the slot's effect must have been set up before this is
        // called.
        auto* node = graph().getNode(module);
        // 120 * 48000 / 2048 is 2812.5, cut to 2812 blocks, which is just under the two minutes.
        for (int i = 0; i < static_cast<int>(120.0 * rate / block); ++i)
        {
            // Asked before rendering, so a node that already rests costs no block.
            if (node->isSilentForSilentInput())
                return true;
            renderBlocks(1, block);
        }
        // The loop asks before each block and not after the last one, so the answer is taken once
        // more here.
        return node->isSilentForSilentInput();
    }
    void frames()
    {
        // Parents take their frame before their children. Whatever a child's frame changes in a
        // component visited earlier is therefore picked up in the second pass.
        for (int i = 0; i < 2; ++i)
            frameAll(*view);
    }

    std::unique_ptr<QXVEffectPanelBase> view;
};
} // namespace

// For each case: set up the effect, let the slot rest, picture the display, change one setting,
// render on without waking the node, and picture the display again. The two pictures have to
// differ.
TEST_F(EffectDisplaysAtRestOnScreen, EveryDisplayDrawsASettingChangedWhileItsSlotRests)
{
    using Eq = QXVVelkorEQNode;
    // A row ends either with a parameter row and its plain value, or with -1, 0.0f, a state key
    // and its value. Members left out at the end keep the defaults given in Case.
    const Case cases[] = {
        {"EQ curve", Eq::nodeTypeNumber,
         [](QXVProcessorNodeBase& node, juce::ValueTree)
         { dynamic_cast<Eq&>(node).setPointGroups({peakAt(0.55f, 0.2f)}, 1, -1); },
         [](QXVEffectPanelBase& v) -> juce::Component* { return as<QXVVelkorEQView>(v).getEditor(); },
         Eq::scale, 0.3f},
        {"filter response",
         QXVDorrelFilterNode::nodeTypeNumber,
         {},
         [](QXVEffectPanelBase& v) -> juce::Component* { return as<QXVDorrelFilterView>(v).response.get(); },
         QXVDorrelFilterNode::cutoff,
         200.0f},
        {"compressor gain curve", QXVQuillaneCompressorNode::nodeTypeNumber,
         [](QXVProcessorNodeBase&, juce::ValueTree state)
         { state.setProperty("NumberOfCrossovers", 0, nullptr); },
         [](QXVEffectPanelBase& v) -> juce::Component*
         { return as<QXVQuillaneCompressorView>(v).display.get(); },
         -1, 0.0f, "OutputGain_0", 12.0},
        {"compressor crossover response", QXVQuillaneCompressorNode::nodeTypeNumber,
         [](QXVProcessorNodeBase&, juce::ValueTree state)
         {
             // Both properties are set before the slot rests, so the crossover's frequency is the
             // single thing that changes between the two pictures.
             state.setProperty("NumberOfCrossovers", 1, nullptr);
             state.setProperty("OutputGain_0", -12.0, nullptr);
         },
         [](QXVEffectPanelBase& v) -> juce::Component*
         { return as<QXVQuillaneCompressorView>(v).display.get(); },
         -1, 0.0f, "CrossoverFreq_0", 2000.0},
        {"distortion single cycle",
         QXVMultiJorvinDistortionNode::nodeTypeNumber,
         {},
         [](QXVEffectPanelBase& v) -> juce::Component*
         { return as<QXVMultiJorvinDistortionView>(v).singleCycleDisplay.get(); },
         QXVMultiJorvinDistortionNode::positiveShape,
         0.9f},
        {"delay taps",
         QXVNimbrelDelayNode::nodeTypeNumber,
         {},
         [](QXVEffectPanelBase& v) -> juce::Component* { return as<QXVNimbrelDelayView>(v).display.get(); },
         -1,
         0.0f,
         "NumberOfTaps",
         3},
        {"chorus filter graphic", QXVTarvoChorusNode::nodeTypeNumber,
         [](QXVProcessorNodeBase&, juce::ValueTree state)
         { state.setProperty("FilterBypass", false, nullptr); },
         [](QXVEffectPanelBase& v) -> juce::Component*
         { return as<QXVTarvoChorusView>(v).filterGraphic.get(); },
         QXVTarvoChorusNode::lpFreq, 800.0f},
        {"chorus voices",
         QXVTarvoChorusNode::nodeTypeNumber,
         {},
         [](QXVEffectPanelBase& v) -> juce::Component* { return as<QXVTarvoChorusView>(v).display.get(); },
         -1,
         0.0f,
         "VoiceCountOption",
         4},
        {"flanger voices",
         QXVSarnetFlangerNode::nodeTypeNumber,
         {},
         [](QXVEffectPanelBase& v) -> juce::Component* { return as<QXVSarnetFlangerView>(v).display.get(); },
         QXVSarnetFlangerNode::numVoices,
         5.0f},
        {"phaser notches",
         QXVPardunePhaserNode::nodeTypeNumber,
         {},
         [](QXVEffectPanelBase& v) -> juce::Component*
         { return as<QXVPardunePhaserView>(v).notchDisplay.get(); },
         QXVPardunePhaserNode::centerFreq,
         4000.0f},
        {"shifter lanes",
         QXVGraddoShifterNode::nodeTypeNumber,
         {},
         [](QXVEffectPanelBase& v) -> juce::Component*
         { return as<QXVGraddoShifterView>(v).shifterDisplay.get(); },
         QXVGraddoShifterNode::frequency,
         1200.0f},
        {"shifter band-pass",
         QXVGraddoShifterNode::nodeTypeNumber,
         {},
         [](QXVEffectPanelBase& v) -> juce::Component*
         { return &as<QXVGraddoShifterView>(v).filterDisplay->getBandpassDisplay(); },
         QXVGraddoShifterNode::feedbackFilterFrequency,
         300.0f},
        {"reverb diffusion",
         QXVPlenthReverbNode::nodeTypeNumber,
         {},
         [](QXVEffectPanelBase& v) -> juce::Component*
         { return as<QXVPlenthReverbView>(v).reverbDisplay.get(); },
         QXVPlenthReverbNode::size,
         0.9f},
        {"reverb shelf",
         QXVPlenthReverbNode::nodeTypeNumber,
         {},
         [](QXVEffectPanelBase& v) -> juce::Component*
         { return as<QXVPlenthReverbView>(v).shelfDisplay.get(); },
         QXVPlenthReverbNode::highShelfGain,
         -18.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Taken down from the user to the used: the driver, then the window it drives, then the
        // view shown there. The next case then starts with nothing left from the previous one.
        driver.reset();
        window.reset();
        view.reset();
        module = -1;
        useSlotAEffect(c.type, rate, block, Prepare::byTheGraph, true);
        auto* node = graph().getNode(module);
        // An empty function tests as false here; calling it would throw std::bad_function_call.
        if (c.before)
            c.before(*node, state());
        // A failed assertion leaves the whole test body, so the cases after this one do not run
        // either.
        ASSERT_TRUE(restSlot());

        // The view is made after the slot has come to rest, so its first picture already belongs
        // to a resting node.
        view = makeEffectView<QXVEffectPanelBase>(pi(), c.type, module);
        ASSERT_NE(view, nullptr);
        // The skip also ends the whole test, not just this case.
        if (!driveView(*view).isReady())
            GTEST_SKIP() << "no display";
        auto* display = c.display(*view);
        ASSERT_NE(display, nullptr);
        // Brings the display up to date before the first picture; otherwise a late first drawing
        // could be counted as the change.
        frames();
        const auto before = drawnBy(*display);

        // The host goes on rendering silent blocks; the graph skips the resting slot.
        if (c.row >= 0)
            parameter(c.row).setPlainValue(c.plain);
        else
            state().setProperty(juce::Identifier(c.key), c.value, nullptr);
        // Gives the graph two blocks, about 85 ms of silence, in which a node woken by the change
        // would show itself to the next check.
        renderBlocks(2, block);
        // If the node had woken, the second picture might come from data it published and would
        // say nothing about a resting slot.
        EXPECT_TRUE(node->isSilentForSilentInput()) << "the slot rests";
        frames();
        // At least 21 pixels must differ, so a few stray ones are not taken for a redrawn setting.
        EXPECT_GT(differingPixels(before, drawnBy(*display)), 20) << "the change is drawn";
    }
}
