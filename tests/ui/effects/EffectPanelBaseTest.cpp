// The base of the effect views (backplate, footer, meters, binding) and the
// sub-preset bar, on a small view of their own bound to slot A's chorus.

#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVLog.h"
#include "core/QXVSupportFolders.h"
#include "core/QXVTextCase.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVSubPresetActions.h"
#include "nodes/QXVEngineNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/UiDriver.h"
#include "ui/MenuHook.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/rack/QXVEffectsView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVThreeStateButton.h"
#include "ui/toolkit/QXVTopBarButtons.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <QXVBinaryData.h>

#include <atomic>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;

namespace
{
// The same number serves twice: to look the group up in the graph, and as the payload of
// SHOW_PROCESSOR_GROUP when a test asks the rack to show slot A.
constexpr int slotAGroup = 9;
constexpr int chorusType = 4;
// Doubles as the sub-preset folder name. The bar of a TestView takes its kind from
// getEffectName(), so the files the tests write here are the ones its menu, steps and random
// button see.
const juce::String testKind = "Test Effect";

// A view of its own on the base: one knob of its own, the chorus picture.
class TestView : public QXVEffectPanelBase
{
public:
    explicit TestView(QXVProcessorInterface* p)
        : QXVEffectPanelBase(p, QXVBinaryData::Tarvo_Chorus_Backplate_png,
                             QXVBinaryData::Tarvo_Chorus_Backplate_pngSize, 0x0101)
    {
        // addControl() fills the member it is handed. Nothing else assigns ownKnob, and
        // connectToNode() and the tests dereference it unchecked.
        addControl(ownKnob, makeKnob(3), "Own");
    }
    ~TestView() override = default;

    juce::String getEffectName() const override { return testKind; }
    void connectToNode() override
    {
        // With a node number that has no effect node, both binds below are skipped, so the own
        // knob stays unbound and the footer knobs never join the view. The lookup runs once per
        // connect, which keeps the warning in the log to a single line.
        if (lookUpEffectNode() == nullptr)
            return;
        bindAll({parameter(*ownKnob, "Width")});
        bindFooter();
    }
    void resized() override
    {
        // The base places the plate, bar and footer first. The grid call then puts the view's own
        // controls into the control area, so dropping the base call would leave the footer and bar
        // without bounds.
        QXVEffectPanelBase::resized();
        layoutInGrid(getControls(), getControlArea(), 1);
    }

    // Public so that tests can reach it. As a member of the derived class it is destroyed before
    // the base's destructor runs.
    std::unique_ptr<QXVKnobContainer> ownKnob;
};

// Counts overlapping matches too, because the search resumes one character after the last hit:
// "aa" in "aaa" is found at 0 and at 1, giving 2. The search is case-sensitive.
int countOf(const juce::String& text, const juce::String& part)
{
    int count = 0;
    for (int at = text.indexOf(part); at >= 0; at = text.indexOf(at + 1, part))
        ++count;
    return count;
}

// Each test gets fresh folders, a fresh plugin instance and slot A switched to its chorus. No view
// exists until a test calls make(); the shortcuts below all work on that one chorus node or on the
// current view.
class EffectPanelBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // prepareToPlay() does not itself store the rate and block size in the base
        // AudioProcessor, so they are set first, in the order a host wrapper uses.
        instance.processor->setRateAndBufferSizeDetails(48000.0, 512);
        instance.processor->prepareToPlay(48000.0, 512);
        auto& group = *graph().getProcessorGroup(slotAGroup);
        for (int i = 0; i < group.members.size(); ++i)
            if (group.members[i]->nodeType == chorusType)
            {
                // Two different numbers come out of this loop. The index i picks the member inside
                // its group, while moduleNumber is the node number used by views, meters,
                // parameters and the state tree.
                group.setActiveSlot(i);
                chorusA = group.members[i]->moduleNumber;
            }
        // chorusA starts at -1, so a group without a chorus stops here. A fatal failure in SetUp()
        // skips the test body, and TearDown() still runs, with a null view.
        ASSERT_GT(chorusA, 0);
    }
    void TearDown() override
    {
        // The view holds the processor pointer and is bound to its parameters, so it has to go
        // while the processor is still alive and prepared.
        view.reset();
        instance.processor->releaseResources();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVAudioGraphManagerInterface& graph() { return *pi()->getAudioGraphManager(); }
    // Dereferenced without a check; SetUp() has made sure chorusA names a chorus of slot A before
    // a test can call it.
    QXVProcessorNodeBase& node() { return *graph().getNode(chorusA); }
    // A ValueTree is a handle on shared data, so a property set through the returned object lands
    // in the node's own state, where the bar and later calls read it.
    juce::ValueTree state() { return graph().getNodeStateTree(chorusA); }
    QXVSubPresetActions& actions() { return pi()->getPresetManager()->getSubPresetActions(); }

    // The rack's order: node number, bar, meters, connect, size.
    TestView& make(int module = -1, bool connect = true)
    {
        // The new view is complete before the assignment deletes the old one, so for a moment both
        // exist. References from an earlier make() or bar() call dangle afterwards, which matters
        // in tests that call this in a loop.
        view = std::make_unique<TestView>(pi());
        // A non-static member cannot be a default argument, so -1 stands for "the chorus of slot
        // A". The number must be in place before the meters and connectToNode() use it.
        view->nodeId = module < 0 ? chorusA : module;
        view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(pi(), view.get()));
        view->getInputMeter().setNode(view->nodeId, false);
        view->getOutputMeter().setNode(view->nodeId, true);
        // Passing false leaves the view unbound, for tests that look at it before the footer knobs
        // join.
        if (connect)
            view->connectToNode();
        // Sizing comes last so that resized() lays out a view that already has its bar and, when
        // connected, its footer knobs.
        view->setSize(746, 431);
        return *view;
    }
    QXVEffectPanelPresetBar& bar() { return *view->getSubPresetBar(); }

    // Writes a sub-preset file of the node that records `name`.
    void writeSubPreset(const juce::String& path, const juce::String& name)
    {
        // The path may name a subfolder, as in "Factory/a.xml". That folder need not exist yet,
        // hence the createDirectory() below.
        const auto file = getSubPresetsSubfolder(testKind).getChildFile(path);
        file.getParentDirectory().createDirectory();
        // Making the tree names the node's state after it: the node keeps its own name.
        const auto held = state()["SubPresetName"];
        // ASSERT_TRUE needs a function returning void. On failure it leaves this helper and marks
        // the test failed, but the calling test carries on.
        ASSERT_TRUE(actions().createSubPresetTree(chorusA, name).createXml()->writeTo(file));
        // The old name was read before the tree was made. Without putting it back, each file
        // written would also rename the node, and a test could find the expected name without any
        // load having happened.
        state().setProperty("SubPresetName", held, nullptr);
    }
    // Sets the name in the node's state and posts one of the messages the bar refreshes on.
    // Messages are delivered from the message loop, so the short run is needed before the button
    // shows the new text.
    void showName(const juce::String& raw)
    {
        state().setProperty("SubPresetName", raw, nullptr);
        pi()->getMessageManager()->postMessage(QXVMessageNames::SUB_PRESET_SAVED, {}, {}, {}, {});
        runMessageLoopFor(20);
    }

    // Declared ahead of the instance on purpose: members are built in this order and destroyed in
    // reverse, so the folders are in place before the plugin starts and outlast it.
    tessaly::test::ScopedTestFolders folders;
    Instance instance;
    int chorusA = -1;
    std::unique_ptr<TestView> view;
};
} // namespace

//==============================================================================
TEST_F(EffectPanelBase, TheFooterRowAndBarSitWhereTheLayoutPutsThem)
{
    auto& v = make();
    using R = juce::Rectangle<int>;
    EXPECT_EQ(v.getBackplate().getBounds(), R(0, 0, 746, 431));
    EXPECT_EQ(bar().getBounds(), R(0, 1, 746, 26));
    EXPECT_EQ(v.getInputGainKnob().getBounds(), R(9, 405, 130, 22));
    EXPECT_EQ(v.getOutputGainKnob().getBounds(), R(569, 405, 130, 22));
    // The mix knob is centred on the view: 215 + 317 / 2 gives 373 in whole pixels, which is 746 /
    // 2. The width loop at the end checks the same rule at 600 and 900.
    EXPECT_EQ(v.getMixKnob().getBounds(), R(215, 406, 317, 20));
    EXPECT_EQ(v.getInputMeter().getBounds(), R(174, 406, 29, 20));
    EXPECT_EQ(v.getOutputMeter().getBounds(), R(543, 406, 29, 20));
    EXPECT_EQ(v.getInputSendModeButton().getBounds(), R(148, 405, 20, 20));
    EXPECT_EQ(v.getOutputLimiterButton().getBounds(), R(708, 405, 20, 20));
    // Children are painted in index order, so a lower index lies further back. A plate with a
    // higher index than these would cover them.
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&bar(), &v.getInputMeter(), v.ownKnob.get()})
        EXPECT_LT(v.getIndexOfChildComponent(&v.getBackplate()), v.getIndexOfChildComponent(c)) << "behind";

    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, 746.0f, 431.0f, 8.0f);
    EXPECT_TRUE(v.getShadow().usesShadowPath());
    // Equal bounds show only the extent of the shadow, not its shape, so the two points below test
    // the corners as well.
    EXPECT_EQ(v.getShadow().getShadowPath().getBounds(), outline.getBounds());
    EXPECT_TRUE(v.getShadow().getShadowPath().contains(4.0f, 215.0f));
    // The corner's circle has its centre at (8, 8) and radius 8. The point (0.5, 0.5) is 7.5 away
    // on both axes, about 10.6 in all, and so lies outside the outline though inside its bounds.
    EXPECT_FALSE(v.getShadow().getShadowPath().contains(0.5f, 0.5f)) << "rounded corner";

    for (int width : {600, 900})
    {
        v.setSize(width, 431);
        EXPECT_EQ(v.getMixKnob().getBounds().getCentreX(), width / 2) << width;
        EXPECT_EQ(bar().getWidth(), width);
    }
}

TEST_F(EffectPanelBase, FooterKnobsJoinOnConnectBoundToTheFirstThreeParametersOfTheNode)
{
    // Not connected yet: the footer knobs exist as objects but have no parent until
    // connectToNode() succeeds.
    auto& v = make(-1, false);
    for (auto* knob : {&v.getInputGainKnob(), &v.getOutputGainKnob(), &v.getMixKnob()})
        EXPECT_EQ(knob->getParentComponent(), nullptr);
    v.connectToNode();
    const auto& list = pi()->getParameterManager()->getModuleParameters(chorusA);
    // The checks below index entries 0 to 2, so a shorter list has to end the test here.
    ASSERT_GE(list.size(), 3u);
    // Only the part after the last underscore is compared, so whatever prefix the ID carries does
    // not matter. The footer binds by position in this list, which makes a change in parameter
    // order a change in what the knobs control.
    EXPECT_EQ(list[0]->getParameterID().fromLastOccurrenceOf("_", false, false), "InputGain");
    EXPECT_EQ(list[1]->getParameterID().fromLastOccurrenceOf("_", false, false), "OutputGain");
    QXVKnobContainer* knobs[] = {&v.getInputGainKnob(), &v.getOutputGainKnob(), &v.getMixKnob()};
    int lastIndex = -1;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(knobs[i]->getParentComponent(), &v) << i;
        EXPECT_TRUE(knobs[i]->isVisible()) << i;
        // Starting from -1, each knob must have a higher child index than the one before, which
        // fixes the order in which they were added.
        EXPECT_GT(v.getIndexOfChildComponent(knobs[i]), lastIndex)
            << "added in the order input, output, dry/wet";
        lastIndex = v.getIndexOfChildComponent(knobs[i]);
        EXPECT_EQ(knobs[i]->getParameterIndex(), list[static_cast<size_t>(i)]->getGlobalIndex()) << i;
    }
    EXPECT_EQ(v.getInputSendModeButton().getBoundProperty().toString(), "InputSendMode");
    EXPECT_EQ(v.getOutputLimiterButton().getBoundProperty().toString(), "OutputLimiterMode");

    // Connected twice: still one listener per parameter.
    const int before = list[0]->getNumListeners();
    // The own knob is counted as well, since it is bound through bindAll() and not through the
    // footer's path.
    const int ownBefore = v.ownKnob->getBoundParameter()->getNumListeners();
    v.connectToNode();
    EXPECT_EQ(list[0]->getNumListeners(), before);
    EXPECT_EQ(list[2]->getNumListeners(), before);
    EXPECT_EQ(v.ownKnob->getBoundParameter()->getNumListeners(), ownBefore);
    // A second connect must not take the knobs out and add them again, as that could change their
    // place among the children.
    EXPECT_EQ(v.getIndexOfChildComponent(knobs[2]), lastIndex);
}

TEST_F(EffectPanelBase, BypassDisablesEveryChildButTheBackplate)
{
    auto& v = make();
    v.bypassed = true;
    // Setting the flag comes first; this call then carries it over to the children.
    v.updateBypassState();
    // One comparison covers both sides of the rule: the plate must stay enabled and each other
    // child must not.
    for (auto* child : v.getChildren())
        EXPECT_EQ(child->isEnabled(), child == &v.getBackplate()) << child->getName();
    // The loop above sees only actual children. Naming the parts here also catches one that never
    // joined the view.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &bar(), &v.getInputMeter(), &v.getOutputMeter(), &v.getInputGainKnob(), &v.getMixKnob(),
             &v.getOutputGainKnob(), &v.getInputSendModeButton(), &v.getOutputLimiterButton(),
             v.ownKnob.get()})
        EXPECT_FALSE(c->isEnabled());
    // A component reports itself enabled only if its parents are too, so the bar's buttons follow
    // the bar even without a flag of their own.
    for (QXVButton* button : std::initializer_list<QXVButton*>{
             &bar().getSaveButton(), &bar().getRandomButton(), &bar().getNameButton(),
             &bar().getPreviousButton(), &bar().getNextButton()})
        EXPECT_FALSE(button->isEnabled()) << "every bar button";
    v.bypassed = false;
    v.updateBypassState();
    for (auto* child : v.getChildren())
        EXPECT_TRUE(child->isEnabled());
    EXPECT_TRUE(bar().getNextButton().isEnabled());
}

TEST_F(EffectPanelBase, FooterButtonsCarryTheirIconsShadowsAndTooltips)
{
    auto& v = make();
    auto& send = v.getInputSendModeButton();
    EXPECT_EQ(send.styleNumber, 10);
    // The style and its shadow are pointers dereferenced just below, so a missing one must stop
    // the test instead of crashing it.
    ASSERT_NE(send.style, nullptr);
    ASSERT_NE(send.style->shadow, nullptr);
    EXPECT_EQ(send.style->shadow->getStyle(), 18);
    EXPECT_EQ(v.getOutputLimiterButton().getShadow().getStyle(), 18);
    EXPECT_TRUE(v.getOutputLimiterButton().useIcon);
    EXPECT_TRUE(send.style->icon.hasData());
    EXPECT_TRUE(v.getOutputLimiterButton().icon.hasData());

    // The icon files hold the drawings.
    const juce::String sendSvg(QXVBinaryData::Send_Icon_svg, QXVBinaryData::Send_Icon_svgSize);
    // These checks compare the raw text of the SVG. An icon exported again with the same look but
    // other number formatting or attribute order would fail them.
    EXPECT_TRUE(sendSvg.contains("d=\"m4 0-4 3v2l4-3 4 3v-2zm0 4-4 3v2l4-3 4 3v-2z\""));
    EXPECT_TRUE(sendSvg.contains("fill=\"#d9d9d9\"") && sendSvg.contains("evenodd"));
    EXPECT_TRUE(sendSvg.contains("width=\"8\" height=\"9\""));
    const juce::String clipSvg(QXVBinaryData::Output_Clip_Small_svg,
                               QXVBinaryData::Output_Clip_Small_svgSize);
    EXPECT_TRUE(clipSvg.contains("stroke=\"#f2f2f5\"") && clipSvg.contains("stroke-width=\"1.24617\""));
    EXPECT_TRUE(clipSvg.contains("width=\"10\" height=\"10\"") && clipSvg.contains("round"));

    // The bullet is not ASCII, so its UTF-8 bytes go through fromUTF8(); a plain char literal
    // would not be read as UTF-8 by juce::String.
    const juce::String bullet = juce::String::fromUTF8("\xe2\x80\xa2");
    EXPECT_EQ(getControlTooltip(v.getInputGainKnob()),
              "Input Gain\n\nAdjust the gain being sent into the effect.");
    EXPECT_EQ(
        getControlTooltip(v.getOutputGainKnob()),
        "Output Gain\n\nAdjust the gain at the very end of the effect's processing chain. This can be useful "
        "for compensating for gain changes or creative effects.");
    EXPECT_EQ(
        getControlTooltip(v.getMixKnob()),
        "Dry Wet\n\nAdjust the balance between the processed wet\nsignal and the unprocessed dry signal.");
    EXPECT_EQ(
        send.getTooltip(),
        "Input Send Mode\n\nWhen active, the Input gain will only affect the signal that is being sent into "
        "the effect, leaving the dry signal unaffected.\n\nTry combining this with automation or modulation "
        "to send only certain parts of your input through the effect.");
    // The line breaks and the three spaces before a continued line are part of the expected text,
    // so rewrapping the tooltip in the source breaks this comparison.
    EXPECT_EQ(
        v.getOutputLimiterButton().getTooltip(),
        "Soft Clip Limiter\n\nEnable a soft clipping \"glue\" limiter that prevents output levels above 0 "
        "dB:\n\n" +
            bullet + " Off: The limiter is disabled.\n\n" + bullet +
            " Purple: Gentle limiting and saturation. This style is useful \n   for preventing overs while "
            "maintaining a smoother sound.\n\n" +
            bullet + " Orange: Punchy soft clipping. This style is great for more \n   aggressive sounds.");
}

TEST_F(EffectPanelBase, ANodeNumberOfNoEffectNodeBindsNothingAndWarnsOnce)
{
    // module, what the warning says
    const std::vector<std::pair<int, juce::String>> cases{{9999, "does not exist"},
                                                          {52, "is not an effect node"}};
    // The two numbers take different ways to failure: 9999 names no node at all, while 52 names
    // one that exists but is no effect. Each pass replaces the view of the one before.
    for (const auto& [module, says] : cases)
    {
        // The log keeps growing, so the test compares counts before and after instead of expecting
        // a fixed number.
        const auto before = getLogFile().loadFileAsString();
        auto& v = make(module);
        const auto after = getLogFile().loadFileAsString();
        const auto line = "node " + juce::String(module) + " " + says;
        // Exactly one line for the whole of make(): neither the bar nor the meters may add a
        // second warning for the same node.
        EXPECT_EQ(countOf(after, line) - countOf(before, line), 1) << module;
        EXPECT_FALSE(v.getInputGainKnob().isListening()) << module;
        EXPECT_EQ(v.getInputGainKnob().getParentComponent(), nullptr) << module;
        EXPECT_FALSE(v.ownKnob->isListening()) << module;
        EXPECT_FALSE(v.getInputSendModeButton().isListeningToTree()) << module;
        (void)snapshotOf(v);
        // No expectation follows the snapshot above or this bypass change; painting and bypassing
        // an unbound view just have to get through without a crash.
        v.bypassed = true;
        v.updateBypassState();
    }
}

//==============================================================================
namespace
{
// A meter's own snapshot: the stripes over nothing.
juce::Image meterImage(QXVEffectPanelMiniMeter& meter)
{
    // At scale 1 and without clipping, image pixels match the meter's local coordinates, so the
    // positions below can be used directly. Parents are not painted, which keeps the plate out of
    // the colours.
    return meter.createComponentSnapshot(meter.getLocalBounds(), false, 1.0f);
}
// Fully covered pixels of the input meter's stripes: the left stripe's foot
// and middle, the right stripe's middle.
constexpr int leftFootX = 3, leftFootY = 18, leftMidX = 11, rightMidX = 16, midY = 10;
} // namespace

TEST_F(EffectPanelBase, MiniMetersLightClipAndFadeAsTheNodesPeaksSay)
{
    auto& v = make();
    auto& meter = v.getInputMeter();
    // Sets the left peak before every step, so all n frames read the same value whatever the
    // previous step did with it. The right peak is left alone and stays at the zero set below.
    const auto frames = [&](int n, float left)
    {
        for (int i = 0; i < n; ++i)
        {
            node().setAmplitude("INPUT_AMP_LEFT", left);
            meter.step(true);
        }
    };
    node().setAmplitude("INPUT_AMP_RIGHT", 0.0f);
    frames(1, 1.0f);
    // A peak of 1.0 is 20 * log10(1) = 0 dB. A single frame must lift the level, the slow level
    // and the clip light all the way, with no gradual attack.
    EXPECT_FLOAT_EQ(meter.getState().clipAlpha[0], 1.0f);
    EXPECT_FLOAT_EQ(meter.getState().levelDb[0], 0.0f);
    EXPECT_FLOAT_EQ(meter.getState().slowLevelDb[0], 0.0f);
    auto image = meterImage(meter);
    EXPECT_TRUE(colourIs(pixelAt(image, leftFootX, leftFootY), 0xffff4647));
    EXPECT_TRUE(colourIs(pixelAt(image, leftMidX, midY), 0xffff4647));
    EXPECT_TRUE(colourIs(pixelAt(image, 20, 2), 0xffff4647)) << "lit to the top";

    frames(30, 0.0f);
    // Thirty silent frames bring the clip light from 1 to a half, and sixty more take it to 0.
    EXPECT_NEAR(meter.getState().clipAlpha[0], 0.5f, 1e-4f);
    // Half way between 0xff8d7aff and 0xffff4647 (min(1, 2 x 0.5^2) = 0.5).
    image = meterImage(meter);
    // Half way per channel: (8d + ff) / 2 = c6, (7a + 46) / 2 = 60 and (ff + 47) / 2 = a3. The
    // tolerance of 2 absorbs rounding while blending.
    EXPECT_TRUE(colourIs(pixelAt(image, leftFootX, leftFootY), 0xffc660a3, 2));

    frames(60, 0.0f);
    EXPECT_NEAR(meter.getState().clipAlpha[0], 0.0f, 1e-4f);
    node().setAmplitude("INPUT_AMP_LEFT", 0.0f);

    // value, frames, the left stripe's middle, the right stripe's middle
    const std::vector<std::tuple<float, juce::uint32, juce::uint32>> cases{{0.001f, 0xff6f788a, 0xff6f788a},
                                                                           {0.999f, 0xff8d7aff, 0xff6f788a}};
    // 0.001 is -60 dB, the bottom of the scale, so the stripe stays dark. 0.999 is just under 0
    // dB, so the stripe is lit to the top but keeps its normal colour, since it does not clip. The
    // right stripe is dark in both cases.
    for (const auto& [value, left, right] : cases)
    {
        // Sixty frames of a steady value let the levels settle before the picture is taken.
        frames(60, value);
        image = meterImage(meter);
        EXPECT_TRUE(colourIs(pixelAt(image, leftMidX, midY), left)) << value;
        EXPECT_TRUE(colourIs(pixelAt(image, rightMidX, midY), right)) << value;
        if (value > 0.9f)
        {
            EXPECT_TRUE(colourIs(pixelAt(image, 20, 2), 0xff8d7aff)) << "the whole stripe";
        }
    }

    // Hidden for one frame: back to silence.
    v.setVisible(false);
    // Goes through the frame callback instead of step(true). One call on a hidden meter must drop
    // everything at once to the resting values, with no fade, so that old levels do not show when
    // the view returns.
    meter.handleFrame(100.0);
    const auto& s = meter.getState();
    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ(s.levelDb[c], -60.0f);
        EXPECT_EQ(s.slowLevelDb[c], -60.0f);
        EXPECT_EQ(s.clipAlpha[c], 0.0f);
        EXPECT_EQ(s.clipAge[c], 1.0f);
    }
}

TEST_F(EffectPanelBase, MeterStripesLeanTheirWayAndTheOutputMeterReadsTheOutputPeaks)
{
    auto& v = make();
    auto& in = v.getInputMeter();
    auto& out = v.getOutputMeter();
    // The keys are the names under which the node publishes its peaks; setNode() with true picks
    // the output pair.
    EXPECT_EQ(out.leftKey, "OUTPUT_AMP_LEFT");
    EXPECT_EQ(out.rightKey, "OUTPUT_AMP_RIGHT");
    EXPECT_EQ(out.isOutput, 1);
    EXPECT_EQ(in.isOutput, 0);
    // The input's stripes lean right (their top to the right of their foot), the output's left.
    EXPECT_TRUE(in.getLeftStripe().contains(1.5f, 19.5f));
    // Two points fix the lean: the input stripe covers the lower left and the upper right, and the
    // output stripe is its mirror image.
    EXPECT_TRUE(in.getLeftStripe().contains(22.5f, 0.5f));
    EXPECT_TRUE(out.getLeftStripe().contains(1.5f, 0.5f));
    EXPECT_TRUE(out.getLeftStripe().contains(22.5f, 19.5f));
    EXPECT_FALSE(in.getLeftStripe().contains(0.05f, 19.95f)) << "rounded corner";

    // Opposite peaks on the two sides: if either meter read the other's key, one of the clip
    // checks below would fail.
    node().setAmplitude("OUTPUT_AMP_LEFT", 1.0f);
    node().setAmplitude("INPUT_AMP_LEFT", 0.0f);
    out.step(true);
    in.step(true);
    EXPECT_EQ(out.getState().clipAlpha[0], 1.0f);
    EXPECT_EQ(in.getState().clipAlpha[0], 0.0f);
    node().setAmplitude("OUTPUT_AMP_LEFT", 0.0f);

    // Without a node: nothing moves.
    QXVEffectPanelMiniMeter bare(pi());
    bare.setNode(9999, false);
    bare.setSize(29, 20);
    // With no node to read, a step must leave the level at the -60 dB floor and the stripe in its
    // unlit colour.
    bare.step(true);
    EXPECT_EQ(bare.getState().levelDb[0], -60.0f);
    EXPECT_TRUE(colourIs(pixelAt(meterImage(bare), leftMidX, midY), 0xff6f788a));
}

TEST_F(EffectPanelBase, ASilentMeterRepaintsNothing)
{
    auto& v = make();
    for (auto* meter : {&v.getInputMeter(), &v.getOutputMeter()})
    {
        // Ten silent steps first bring the meter to rest, so that changes from its starting state
        // are not counted.
        for (int i = 0; i < 10; ++i)
            meter->step(true);
        auto* counter = new RepaintCounter; // the meter owns it
        meter->setCachedComponentImage(counter);
        // Installing a cached image makes the component repaint itself, so the count starts from
        // zero only after that.
        counter->repaints = 0;
        for (int i = 0; i < 60; ++i)
            meter->step(true);
        EXPECT_EQ(counter->repaints, 0);
        // Clearing the cached image deletes the counter, so its count has to be read before this
        // line.
        meter->setCachedComponentImage(nullptr);
    }
}

//==============================================================================
TEST_F(EffectPanelBase, TheBackplateIsRebuiltOncePerPixelScale)
{
    auto& v = make();
    auto& backplate = v.getBackplate();
    (void)snapshotOf(v, 2.0f);
    // 746 x 431 at scale 2 gives 1492 x 862: the cached picture has device pixels, not view units.
    EXPECT_EQ(backplate.getScaledImage().getWidth(), 1492);
    EXPECT_EQ(backplate.getScaledImage().getHeight(), 862);
    // Taken after the first paint, so the checks below count only further rebuilds, however many
    // the first one needed.
    const int builds = backplate.getRebuildCount();
    (void)snapshotOf(v, 2.0f);
    EXPECT_EQ(backplate.getRebuildCount(), builds) << "same scale: nothing rebuilt";
    {
        // A uniform 1.5 (a snapshot's scale is rounded per axis).
        juce::Image target(juce::Image::ARGB, 1119, 647, true);
        // 746 * 1.5 is 1119 and 431 * 1.5 is 646.5, which rounds up to 647. Painting through a
        // transform keeps the scale at exactly 1.5 on both axes.
        juce::Graphics g(target);
        g.addTransform(juce::AffineTransform::scale(1.5f));
        v.paintEntireComponent(g, true);
    }
    EXPECT_EQ(backplate.getRebuildCount(), builds + 1);
    EXPECT_EQ(backplate.getScaledImage().getWidth(), 1119);
    EXPECT_EQ(backplate.getScaledImage().getHeight(), 647);

    // Drawn stretched and clipped to the rounded outline.
    const auto image = snapshotOf(v, 1.0f);
    // The plate is clipped to the rounded outline, so the outermost corner pixel stays fully
    // transparent while the middle is opaque.
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "outside the corner";
    EXPECT_EQ(image.getPixelAt(373, 200).getAlpha(), 255);

    // No picture, or no area: nothing drawn, nothing thrown.
    QXVEffectPanelBackplate empty(pi());
    empty.setSize(100, 50);
    const auto blank = empty.createComponentSnapshot(empty.getLocalBounds(), false, 1.0f);
    EXPECT_TRUE(paintedBounds(blank).isEmpty());
    EXPECT_EQ(empty.getRebuildCount(), 0);
    QXVEffectPanelBackplate sizeless(pi());
    // Has a picture but still its initial size of 0 x 0. paint() is called directly because a
    // snapshot of an empty area returns without painting.
    sizeless.setImageData(QXVBinaryData::Tarvo_Chorus_Backplate_png,
                          QXVBinaryData::Tarvo_Chorus_Backplate_pngSize);
    juce::Image target(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(target);
    sizeless.paint(g);
    EXPECT_EQ(sizeless.getRebuildCount(), 0);
    static const char junk[] = "not a picture";
    QXVEffectPanelBackplate broken(pi());
    // sizeof counts the closing null too, so 14 bytes are passed. They decode to no image, and the
    // plate must then draw nothing at any size.
    broken.setImageData(junk, static_cast<int>(sizeof(junk)));
    broken.setSize(20, 20);
    EXPECT_TRUE(
        paintedBounds(broken.createComponentSnapshot(broken.getLocalBounds(), false, 1.0f)).isEmpty());
}

// The ten views are 746 x 431: each plate is drawn at twice that size, so at
// scale 2 the plate is used as it is, never resampled.
TEST_F(EffectPanelBase, EveryEffectBackplateIsTwiceTheViewsSize)
{
    const struct
    {
        const char* name;
        const char* data;
        int size;
    } plates[] = {
        {"reverb", QXVBinaryData::Plenth_Reverb_Backplate_png,
         QXVBinaryData::Plenth_Reverb_Backplate_pngSize},
        {"chorus", QXVBinaryData::Tarvo_Chorus_Backplate_png, QXVBinaryData::Tarvo_Chorus_Backplate_pngSize},
        {"flanger", QXVBinaryData::Sarnet_Flanger_Backplate_png,
         QXVBinaryData::Sarnet_Flanger_Backplate_pngSize},
        {"distortion", QXVBinaryData::Jorvin_Distortion_Backplate_png,
         QXVBinaryData::Jorvin_Distortion_Backplate_pngSize},
        {"phaser", QXVBinaryData::Pardune_Phaser_Backplate_png,
         QXVBinaryData::Pardune_Phaser_Backplate_pngSize},
        {"delay", QXVBinaryData::Nimbrel_Delay_Backplate_png, QXVBinaryData::Nimbrel_Delay_Backplate_pngSize},
        {"shifter", QXVBinaryData::Graddo_Shifter_Backplate_png,
         QXVBinaryData::Graddo_Shifter_Backplate_pngSize},
        {"compressor", QXVBinaryData::Quillane_Compressor_Backplate_png,
         QXVBinaryData::Quillane_Compressor_Backplate_pngSize},
        {"eq", QXVBinaryData::Velkor_EQ_Backplate_png, QXVBinaryData::Velkor_EQ_Backplate_pngSize},
        {"filter", QXVBinaryData::Dorrel_Filter_Backplate_png,
         QXVBinaryData::Dorrel_Filter_Backplate_pngSize},
    };
    for (const auto& plate : plates)
    {
        // Data that does not decode gives an image of width 0, so a damaged plate fails here with
        // its name in the message.
        const auto image = juce::ImageFileFormat::loadFrom(plate.data, static_cast<size_t>(plate.size));
        EXPECT_EQ(image.getWidth(), 1492) << plate.name;
        EXPECT_EQ(image.getHeight(), 862) << plate.name;

        QXVEffectPanelBackplate backplate(pi());
        backplate.setImageData(plate.data, plate.size);
        backplate.setSize(746, 431);
        backplate.setVisible(true);
        (void)backplate.createComponentSnapshot(backplate.getLocalBounds(), false, 2.0f);
        // Compares the pixel storage itself, not the contents. The same storage means the scaled
        // image is the decoded picture; a resampled copy would look alike but have storage of its
        // own.
        EXPECT_EQ(backplate.getScaledImage().getPixelData(), backplate.getPicture().getPixelData())
            << plate.name << ": resampled at scale 2";
    }
}

//==============================================================================
TEST_F(EffectPanelBase, TheBarLaysOutItsFiveButtonsBetweenFourSeparators)
{
    make();
    using R = juce::Rectangle<int>;
    EXPECT_EQ(bar().getRandomButton().getBounds(), R(230, 1, 24, 24));
    EXPECT_EQ(bar().getPreviousButton().getBounds(), R(258, 1, 24, 24));
    // The name button is centred on the bar: 282 + 182 / 2 = 373, half of 746. The previous and
    // next buttons touch it on both sides, with no separator between them.
    EXPECT_EQ(bar().getNameButton().getBounds(), R(282, 1, 182, 24));
    EXPECT_EQ(bar().getNextButton().getBounds(), R(464, 1, 24, 24));
    EXPECT_EQ(bar().getSaveButton().getBounds(), R(492, 1, 24, 24));

    const auto image = bar().createComponentSnapshot(bar().getLocalBounds(), false, 1.0f);
    // Each separator stands two pixels left of where a button or the end gap begins: 228 before
    // 230, 256 before 258, 490 before 492, and 518 two pixels after the save button's end at 516.
    for (int x : {228, 256, 490, 518})
    {
        for (int y : {5, 12, 20})
            EXPECT_TRUE(colourIs(pixelAt(image, x, y), 0xff4e5765)) << x << "," << y;
        // Rows 4 and 21 must be clear, so a separator covers rows 5 to 20, 16 pixels of the bar's
        // 26.
        EXPECT_EQ(image.getPixelAt(x, 4).getAlpha(), 0) << x;
        EXPECT_EQ(image.getPixelAt(x, 21).getAlpha(), 0) << x;
        EXPECT_EQ(image.getPixelAt(x + 1, 12).getAlpha() == 255 && pixelAt(image, x + 1, 12) == 0xff4e5765u,
                  false)
            << "one pixel wide";
    }

    auto& name = bar().getNameButton();
    ASSERT_NE(name.style, nullptr);
    EXPECT_EQ(name.styleNumber, 12);
    EXPECT_FLOAT_EQ(name.style->font.getHeightInPoints(), 12.0f);
    // The kerning factor is a fraction of the font's height, not a number of pixels, which is why
    // it is so small.
    EXPECT_NEAR(name.style->font.getExtraKerningFactor(), 0.0167f, 1e-4f);
    // The weight may be carried by the style or by the typeface name, so either is accepted, and
    // the message prints both.
    EXPECT_TRUE(name.style->font.getTypefaceStyle().containsIgnoreCase("SemiBold") ||
                name.style->font.getTypefaceName().containsIgnoreCase("SemiBold"))
        << name.style->font.getTypefaceName() << " " << name.style->font.getTypefaceStyle();

    EXPECT_TRUE(bar().getSaveButton().savesSubPreset);
    // The two buttons act on their own node number and kind, not on the view's, so the bar must
    // hand both on to them.
    EXPECT_EQ(bar().getSaveButton().moduleNumber, chorusA);
    EXPECT_EQ(bar().getSaveButton().subPresetKind, testKind);
    EXPECT_EQ(bar().getRandomButton().moduleNumber, chorusA);
    EXPECT_EQ(bar().getRandomButton().subPresetKind, testKind);
    ASSERT_NE(bar().getRandomButton().style, nullptr);
    const juce::String shuffle(QXVBinaryData::Randomize_Effect_Topbar_svg,
                               QXVBinaryData::Randomize_Effect_Topbar_svgSize);
    EXPECT_TRUE(shuffle.contains("viewBox=\"0 0 14 13\""));
    EXPECT_TRUE(bar().getRandomButton().style->icon.hasData());
}

TEST_F(EffectPanelBase, TheNameIsTitleCasedAndRenewedOnTheThreeMessagesOnly)
{
    make();
    auto& name = bar().getNameButton();
    // Posting is asynchronous; the text can be checked only after the message loop has run.
    const auto post = [&](const char* message)
    {
        pi()->getMessageManager()->postMessage(message, {}, {}, {}, {});
        runMessageLoopFor(20);
    };
    // A node without a recorded name must give an empty button text, not a placeholder.
    state().removeProperty("SubPresetName", nullptr);
    post(QXVMessageNames::PRESET_LOAD_FINISHED);
    EXPECT_EQ(name.getButtonText(), "");

    int expectedName = 0;
    for (const char* message : {QXVMessageNames::SUB_PRESET_LOAD_FINISHED,
                                QXVMessageNames::PRESET_LOAD_FINISHED, QXVMessageNames::SUB_PRESET_SAVED})
    {
        // The raw name has outer spaces and mixed case, so both trimming and casing show: "  warm
        // PAD 0 " becomes "Warm Pad 0". The number rises each round, so text left from the
        // previous round cannot pass. The increment happens here, hence the - 1 below.
        const juce::String raw = "  warm PAD " + juce::String(expectedName++) + " ";
        state().setProperty("SubPresetName", raw, nullptr);
        // An unrelated message goes first: the state has already changed, yet the button must
        // still show the old text.
        post(QXVMessageNames::SHOW_PROCESSOR_GROUP);
        EXPECT_NE(name.getButtonText(), "Warm Pad " + juce::String(expectedName - 1))
            << "not on other messages";
        post(message);
        EXPECT_EQ(name.getButtonText(), "Warm Pad " + juce::String(expectedName - 1)) << message;
    }

    // An unchanged text repaints nothing.
    auto* counter = new RepaintCounter;
    name.setCachedComponentImage(counter);
    // Reset after the counter is installed, as installing it causes a repaint. The next post is
    // one the bar does react to, but the name in the state is the same.
    counter->repaints = 0;
    post(QXVMessageNames::SUB_PRESET_SAVED);
    EXPECT_EQ(counter->repaints, 0);
    name.setCachedComponentImage(nullptr);
}

TEST_F(EffectPanelBase, StepsGoThroughTheKindsListedFilesAndWrap)
{
    // The files are written out of order and with mixed case. The steps below expect a, x2, X10,
    // then b: Factory before User, numbers compared by value and case ignored. root.xml, outside
    // both folders, is not among the stops.
    for (const auto& [path, recorded] :
         std::vector<std::pair<juce::String, juce::String>>{{"Factory/a.xml", "a"},
                                                            {"Factory/x2.xml", "x2"},
                                                            {"Factory/X10.xml", "X10"},
                                                            {"User/b.xml", "b"},
                                                            {"root.xml", "root"}})
        writeSubPreset(path, recorded);
    make();
    RecordingBusListener bus(pi(), {QXVMessageNames::SUB_PRESET_LOAD_FINISHED});
    // present name, step, loaded
    const std::vector<std::tuple<juce::String, int, juce::String>> cases{
        {"X2", 1, "X10"}, {"b", 1, "a"}, {"root", -1, "a"}, {"a", -1, "b"}, {"x10", -1, "x2"}};
    // "b" is last, so a step forward wraps to "a", and "a" wraps back to "b". "X2" and "x10" find
    // their files despite the other case. "root" is not in the list, and a step back from it lands
    // on "a".
    for (const auto& [present, step, loaded] : cases)
    {
        showName(present);
        // Cleared after showName(), so that only the messages caused by the click are counted.
        bus.messages.clear();
        bar().getNameButton().setButtonText(present); // the step reads the shown text
        (step > 0 ? bar().getNextButton() : bar().getPreviousButton()).triggerClick();
        // triggerClick() is delivered through the message loop, so nothing has loaded before this
        // run.
        runMessageLoopFor(40);
        EXPECT_EQ(state()["SubPresetName"].toString(), loaded) << present << " " << step;
        EXPECT_EQ(bus.messages.size(), 1u) << present;
        EXPECT_EQ(bar().getNameButton().getButtonText(), toTitleCase(loaded, true, true)) << "renewed";
    }

    // No files of the kind: nothing loads, nothing is posted.
    ASSERT_TRUE(getSubPresetsSubfolder(testKind).deleteRecursively());
    // The first round runs with the kind's folder missing, the second with it present but empty.
    // Both must leave the name alone and post nothing, in both directions.
    for (int round = 0; round < 2; ++round)
    {
        showName("a");
        bus.messages.clear();
        bar().getNextButton().triggerClick();
        bar().getPreviousButton().triggerClick();
        runMessageLoopFor(40);
        EXPECT_TRUE(bus.messages.empty());
        EXPECT_EQ(state()["SubPresetName"].toString(), "a");
        getSubPresetsSubfolder(testKind).createDirectory(); // then empty but present
    }
}

TEST_F(EffectPanelBase, TheNameOpensTheKindsMenuAndAnEntryLoadsIt)
{
    writeSubPreset("Factory/Bright.xml", "Bright");
    writeSubPreset("Factory/Dark.xml", "Dark");
    make();
    // Must exist before the click, so that the menu is caught by the hook and can be answered
    // later.
    MenuHook menus;
    bar().getNameButton().triggerClick();
    runMessageLoopFor(20);
    ASSERT_TRUE(menus.hasMenu()) << "shown asynchronously, answered later";
    const auto* entry = menus.find("Dark");
    ASSERT_NE(entry, nullptr) << menus.topLevel();
    // Answers as if the user had chosen the entry; the load follows through the message loop.
    menus.answer(entry->id);
    runMessageLoopFor(40);
    EXPECT_EQ(state()["SubPresetName"].toString(), "Dark");
    EXPECT_EQ(bar().getNameButton().getButtonText(), "Dark");

    // The view gone while its menu is open: the late choice does nothing.
    bar().getNameButton().triggerClick();
    runMessageLoopFor(20);
    ASSERT_TRUE(menus.hasMenu());
    // Copied out while the menu is open, since the answer is given only after the view is gone.
    const int bright = menus.find("Bright")->id;
    view.reset();
    menus.answer(bright);
    runMessageLoopFor(40);
    // "Dark" is left from the load above. Had the late answer still worked, the name would now be
    // "Bright".
    EXPECT_EQ(state()["SubPresetName"].toString(), "Dark");
}

namespace
{
// Stands in for the file dialog: each request is kept unanswered in pending, and the test calls
// the stored callback when it wants to give a file. The hook holds this object's address, so the
// object must stay in place until its destructor puts the previous hook back.
struct ChooserHook
{
    ChooserHook()
    {
        previous = QXVFileChoosers::setFileChooserForTesting(
            [this](const QXVFileChoosers::Request&, QXVFileChoosers::Chosen chosen)
            { pending.push_back(std::move(chosen)); });
    }
    ~ChooserHook() { QXVFileChoosers::setFileChooserForTesting(std::move(previous)); }
    std::vector<QXVFileChoosers::Chosen> pending;
    QXVFileChoosers::Hook previous;
};

// Calls mouseDown() directly with a left press at (12, 12), the middle of a 24 x 24 button. The
// save and random buttons act on the press itself, so no release follows.
void pressButton(juce::Component& button)
{
    const auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    button.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {12.0f, 12.0f}, mods,
                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button,
                                      juce::Time::getCurrentTime(), {12.0f, 12.0f},
                                      juce::Time::getCurrentTime(), 1, false));
}
} // namespace

TEST_F(EffectPanelBase, SaveAndRandomActInSubPresetModeAndTheSaveChooserOutlivesNothing)
{
    // Installed before the first press; otherwise a real dialog would open.
    ChooserHook chooser;
    make();
    RecordingBusListener bus(pi(), {QXVMessageNames::SUB_PRESET_SAVED});
    pressButton(bar().getSaveButton());
    ASSERT_EQ(chooser.pending.size(), 1u);
    const auto user = getSubPresetsSubfolder(testKind).getChildFile("User");
    // Gives the answer the dialog would give. The test has not created the User folder, so saving
    // has to cope with its absence.
    chooser.pending.back()(user.getChildFile("glassy tone.xml"));
    // Emptied so that the later size check counts only the second request.
    chooser.pending.pop_back();
    runMessageLoopFor(40);
    EXPECT_TRUE(user.getChildFile("glassy tone.xml").existsAsFile());
    EXPECT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(bar().getNameButton().getButtonText(), "Glassy Tone") << "renewed by the save message";

    // Random: the one other file loads.
    writeSubPreset("Factory/Other.xml", "Other");
    // Two files exist now, and the node already carries the name of one. The choice must fall on a
    // different one, which leaves only "Other" and makes the result predictable.
    pressButton(bar().getRandomButton());
    runMessageLoopFor(40);
    EXPECT_EQ(state()["SubPresetName"].toString(), "Other");

    // The view gone while the chooser is open: the late answer writes nothing.
    pressButton(bar().getSaveButton());
    ASSERT_EQ(chooser.pending.size(), 1u);
    // The stored callback outlives the view and bar that asked for it, so it has to notice that
    // they are gone before writing.
    view.reset();
    chooser.pending.back()(user.getChildFile("Late.xml"));
    runMessageLoopFor(20);
    EXPECT_FALSE(user.getChildFile("Late.xml").exists());
}

//==============================================================================
TEST_F(EffectPanelBase, TheEditorClosedWithTheBarsMenuOpenLeavesNothingBehind)
{
    // The editor's slot A view is the chorus: its kind's files.
    const juce::String kind = "Tarvo Chorus";
    {
        const auto file = getSubPresetsSubfolder(kind).getChildFile("Factory/Bright.xml");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(actions().createSubPresetTree(chorusA, "Bright").createXml()->writeTo(file));
        // Making the tree has named the node "Bright". Another name is set so that the final check
        // can tell whether the late menu answer loaded the file.
        state().setProperty("SubPresetName", "Default", nullptr);
    }
    MenuHook menus;
    ChooserHook chooser;
    auto& editor = instance.openEditor();
    editor.setVisible(true);
    runMessageLoopFor(60);
    // The editor's own effect view of slot A, shown through the rack.
    pi()->getMessageManager()->postMessage(QXVMessageNames::SHOW_PROCESSOR_GROUP, slotAGroup, {}, {}, {});
    runMessageLoopFor(60);
    QXVEffectPanelPresetBar* shown = nullptr;
    // A std::function, because the lambda calls itself by name to walk the whole component tree.
    // If there were several bars, the last one visited would be kept.
    std::function<void(juce::Component&)> find = [&](juce::Component& c)
    {
        if (auto* b = dynamic_cast<QXVEffectPanelPresetBar*>(&c))
            shown = b;
        for (auto* child : c.getChildren())
            find(*child);
    };
    find(editor);
    if (shown == nullptr)
        GTEST_SKIP() << "the editor builds no effect view before its page shows";
    // The menu and the save chooser are left open together, so that closing the editor has to deal
    // with two pending answers.
    shown->showSubPresetMenu();
    pressButton(shown->getSaveButton());
    ASSERT_TRUE(menus.hasMenu());
    ASSERT_EQ(chooser.pending.size(), 1u);
    const auto* bright = menus.find("Bright");
    ASSERT_NE(bright, nullptr) << menus.topLevel();
    const int id = bright->id;
    // A SafePointer turns null when its component is deleted, which shows that the bar is gone
    // without touching the dangling pointer in shown.
    juce::Component::SafePointer<juce::Component> barAlive(shown);
    instance.closeEditor();
    EXPECT_EQ(barAlive.getComponent(), nullptr) << "the bar goes with the editor";
    // Both answers arrive after the editor has closed. Neither may reach the deleted bar, load
    // "Bright" or write the file.
    menus.answer(id);
    const auto late = getSubPresetsSubfolder(kind).getChildFile("User/Late.xml");
    chooser.pending.back()(late);
    runMessageLoopFor(40);
    EXPECT_NE(state()["SubPresetName"].toString(), "Bright");
    EXPECT_FALSE(late.exists());
}

TEST_F(EffectPanelBase, DrivingTheViewNeverMakesTheRenderThreadSkipABlock)
{
    writeSubPreset("Factory/a.xml", "a");
    writeSubPreset("Factory/b.xml", "b");
    auto& processor = *instance.processor;
    // Prepared again with short blocks of 64 samples, so that the render loop locks far more often
    // than with the fixture's 512.
    processor.releaseResources();
    processor.setRateAndBufferSizeDetails(48000.0, 64);
    processor.prepareToPlay(48000.0, 64);
    auto* engineNode = dynamic_cast<QXVEngineNode*>(&node());
    ASSERT_NE(engineNode, nullptr);
    // Only the difference matters: the node may have counted some failed tries before the test
    // began.
    const auto before = engineNode->getFailedLockTries();
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread render(
        [&]
        {
            // Two channels of 64 samples, matching the block size just prepared.
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer midi;
            while (running.load())
            {
                buffer.clear();
                midi.clear();
                const int n = blocks.fetch_add(1);
                // A note starts every 200 blocks and climbs through one octave: block 0 plays 60,
                // block 200 plays 61, and block 2400 is back at 60.
                if (n % 200 == 0)
                    midi.addEvent(
                        juce::MidiMessage::noteOn(1, 60 + (n / 200) % 12, static_cast<juce::uint8>(100)), 0);
                // As a host's wrapper does: the callback lock around each block.
                const juce::ScopedLock hostLock(processor.getCallbackLock());
                // The host lock lives for one pass of the loop, so the message thread can take it
                // between blocks.
                processor.processBlock(buffer, midi);
            }
        });
    // Until render.join() the thread is running. A fatal ASSERT in this stretch would return early
    // and destroy a joinable std::thread, which terminates the whole program, so only non-fatal
    // checks belong here.
    for (int round = 0; round < 6; ++round)
    {
        auto& v = make();
        // make() has connected the view already; this second call puts rebinding under load too.
        v.connectToNode();
        // Odd rounds run bypassed, so the clicks below meet both enabled and disabled controls.
        v.bypassed = round % 2 == 1;
        v.updateBypassState();
        for (int frame = 0; frame < 10; ++frame)
        {
            v.getInputMeter().step(true);
            v.getOutputMeter().step(true);
        }
        (void)snapshotOf(v);
        bar().getNextButton().triggerClick();
        bar().getPreviousButton().triggerClick();
        pressButton(bar().getRandomButton());
        // Moves from 0.0 to 0.5 over the six rounds, and the synchronous notification has the
        // change passed on before the call returns.
        v.getInputGainKnob().getKnob().setValue(round * 0.1, juce::sendNotificationSync);
        v.getInputSendModeButton().triggerClick();
        // Lets the queued clicks and loads run before the next make() deletes the view they belong
        // to.
        runMessageLoopFor(10);
    }
    runMessageLoopFor(30);
    running.store(false);
    render.join();
    // Without a minimum number of blocks, the lock check below would also pass if the render
    // thread had hardly run.
    EXPECT_GT(blocks.load(), 50);
    EXPECT_EQ(engineNode->getFailedLockTries(), before);
}

TEST_F(EffectPanelBase, AFooterKnobDragReachesTheHostAsOneGesture)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    auto& v = make();
    // A plain parent for the driver to send its mouse events through; the fixture still owns the
    // view.
    juce::Component window;
    window.setSize(746, 431);
    window.addAndMakeVisible(v);
    tessaly::test::UiDriver driver(window);
    if (!driver.isReady())
        GTEST_SKIP() << "needs a display";
    RecordingProcessorListener host(*instance.processor);
    auto& knob = v.getInputGainKnob().getKnob();
    const auto centre = tessaly::test::UiDriver::centreOf(knob);
    driver.press(knob, centre);
    // Five moves of 6 pixels to the right, ending at 30, where the button is then released.
    // However many values this yields, the host should see them inside one begin and end pair.
    for (int i = 1; i <= 5; ++i)
        driver.drag(knob, centre + juce::Point<float>(6.0f * static_cast<float>(i), 0.0f));
    driver.release(knob, centre + juce::Point<float>(30.0f, 0.0f));
    tessaly::test::UiDriver::settle(30);
    // The host's events are keyed by the parameter's global index, so events of other parameters
    // are not counted.
    const int index = v.getInputGainKnob().getParameterIndex();
    int begins = 0, ends = 0, values = 0;
    for (const auto& e : host.events)
    {
        begins += e == "begin " + juce::String(index) ? 1 : 0;
        ends += e == "end " + juce::String(index) ? 1 : 0;
        // The space after the index matters: without it, index 1 would also match an event of
        // index 12.
        values += e.startsWith("value " + juce::String(index) + " ") ? 1 : 0;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_GT(values, 0);
    // The view outlives this local window, so it is taken out before the window is destroyed.
    window.removeChildComponent(&v);
}

TEST_F(EffectPanelBase, SwitchingSlotABetweenChorusAndPhaserLeavesNoListenerBehind)
{
    constexpr int phaserType = 7;
    auto& group = *graph().getProcessorGroup(slotAGroup);
    int chorusIndex = -1, phaserIndex = -1, phaserA = -1;
    for (int i = 0; i < group.members.size(); ++i)
    {
        if (group.members[i]->nodeType == chorusType)
            chorusIndex = i;
        if (group.members[i]->nodeType == phaserType)
        {
            phaserIndex = i;
            phaserA = group.members[i]->moduleNumber;
        }
    }
    // Both effects must be in the group. phaserA is set together with phaserIndex, so checking the
    // index covers both.
    ASSERT_GE(chorusIndex, 0);
    ASSERT_GE(phaserIndex, 0);
    // One count per parameter, chorus first and then phaser. Comparing the whole list catches a
    // listener left on a single parameter, which a total could hide if another had lost one.
    const auto listenerCounts = [&]
    {
        std::vector<int> counts;
        for (int module : {chorusA, phaserA})
            for (const auto* parameter : pi()->getParameterManager()->getModuleParameters(module))
                counts.push_back(parameter->getNumListeners());
        return counts;
    };
    const auto before = listenerCounts();
    // Taken before the effects view exists, so any button still alive at the end raises the count.
    const int buttonsBefore = QXVButton::getNumInstances();
    {
        auto effects = std::make_unique<QXVEffectsView>(pi());
        effects->setBounds(0, 0, 994, 452);
        auto& panel = effects->getEffectPanel();
        for (int round = 0; round < 10; ++round)
        {
            // Even rounds show the phaser. The fixture leaves the chorus active, so round 0 and
            // every later one is a real switch.
            const bool phaser = round % 2 == 0;
            group.setActiveSlot(phaser ? phaserIndex : chorusIndex);
            pi()->getMessageManager()->postMessage(QXVMessageNames::SHOW_PROCESSOR_GROUP, slotAGroup, {}, {},
                                                   {});
            runMessageLoopFor(20);
            // Fetched again in each round, as the switch may have replaced the view shown before.
            auto* shown = panel.getEffectView();
            ASSERT_NE(shown, nullptr) << round;
            EXPECT_EQ(shown->nodeId, phaser ? phaserA : chorusA) << round;
            auto* shownNode = graph().getNode(shown->nodeId);
            for (int frame = 0; frame < 5; ++frame)
            {
                shownNode->setAmplitude("INPUT_AMP_LEFT", frame % 2 == 0 ? 1.0f : 0.3f);
                // The time rises steadily, by 1/60 per frame and from one whole number to the next
                // between rounds. The peaks alternate between clipping and 0.3, so the meter keeps
                // changing while views come and go.
                shown->getInputMeter().handleFrame(round + frame / 60.0);
                shown->getOutputMeter().step(true);
            }
            shownNode->setAmplitude("INPUT_AMP_LEFT", 0.0f);
        }
        effects.reset();
    }
    // Gives anything still queued a chance to run before listeners and buttons are counted.
    runMessageLoopFor(20);
    EXPECT_EQ(listenerCounts(), before) << "every binding left with its view";
    EXPECT_EQ(QXVButton::getNumInstances(), buttonsBefore);
}
