/*
 * Checks the frame around an effect panel: its sub-preset bar, its two level meters and the way
 * bypass disables its controls. The fixture builds a fresh processor instance and one panel for
 * each test, and gives the panel its node id before a bar or meter is used. Tests then change the
 * node's state tree or the panel's own flags, trigger the matching update, and read the result
 * back from the widgets.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVTopBarButtons.h"

using namespace tessaly::test::ui;

namespace
{
constexpr int chorusA = 56;

class EffectPanelFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The panel is built against the fixture's processor, so that processor has to outlive it.
        view = QXVTessalyEffectPanel::_createEffectPanelForType(pi(), 4);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test dereferences a
        // null view.
        ASSERT_NE(view, nullptr);
        view->nodeId = chorusA;
    }
    QXVProcessorInterface* pi() { return instance.processor.get(); }
    Instance instance;
    // Declared after instance because members are destroyed in reverse order: the panel goes
    // first, while its processor still exists.
    std::unique_ptr<QXVEffectPanelBase> view;
};
} // namespace

TEST_F(EffectPanelFrame, TheBarHoldsItsFiveButtonsInOrderForTheViewsModule)
{
    auto bar = std::make_unique<QXVEffectPanelPresetBar>(pi(), view.get());
    // The move below empties bar, so this plain pointer is kept for the checks. The view owns the
    // object from then on.
    auto* raw = bar.get();
    view->setSubPresetBar(std::move(bar));
    EXPECT_EQ(view->getSubPresetBar(), raw);
    EXPECT_TRUE(raw->isVisible());
    EXPECT_EQ(raw->getParentComponent(), view.get());

    const auto& help = QXVHelpTexts::topBar();
    std::vector<QXVButton*> order{&raw->getSaveButton(), &raw->getNameButton(), &raw->getRandomButton(),
                                  &raw->getPreviousButton(), &raw->getNextButton()};
    // Only a lower bound, since the bar may have children that are not buttons. The exact count is
    // taken after filtering.
    ASSERT_EQ(raw->getNumChildComponents() >= 5, true);
    // Children in the order save, name, random, previous, next (shadows aside).
    std::vector<juce::Component*> children;
    for (auto* child : raw->getChildren())
        if (dynamic_cast<QXVButton*>(child) != nullptr)
            children.push_back(child);
    // Fatal on purpose: the loop below indexes children by position, and a shorter list would be
    // read past its end.
    ASSERT_EQ(children.size(), 5u);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(children[i], order[i]) << i;
    // Runs parallel to order, so index 1 pairs the name button with "Tessaly Preset".
    const juce::String tips[] = {help.saveSubpreset, "Tessaly Preset", help.randomSubpreset,
                                 "Previous Preset", "Next Preset"};
    for (size_t i = 0; i < order.size(); ++i)
    {
        EXPECT_EQ(order[i]->getTooltip(), tips[i]) << i;
        // Stops the test before the colour checks dereference a null style.
        ASSERT_NE(order[i]->style, nullptr);
        // Colours are compared as alpha, red, green, blue: 0xffa6aec0 is opaque with red a6, green
        // ae and blue c0.
        EXPECT_EQ(order[i]->style->colourOff.getARGB(), 0xffa6aec0u) << i;
        EXPECT_EQ(order[i]->style->colourOffOver.getARGB(), 0xffe4e4ebu) << i;
        EXPECT_EQ(order[i]->style->colourOn.getARGB(), 0xfffbcb15u) << i;
        EXPECT_EQ(order[i]->style->colourOnOver.getARGB(), 0xffa78500u) << i;
    }
    EXPECT_TRUE(raw->getSaveButton().savesSubPreset);
    EXPECT_EQ(raw->getSaveButton().moduleNumber, chorusA);
    EXPECT_EQ(raw->getSaveButton().subPresetKind, "Tarvo Chorus");
    EXPECT_EQ(raw->getRandomButton().moduleNumber, chorusA);
    EXPECT_EQ(raw->getRandomButton().subPresetKind, "Tarvo Chorus");
    EXPECT_EQ(raw->getNameButton().styleNumber, 12);

    // The name follows the module's sub-preset name on loads.
    auto state = pi()->getAudioGraphManager()->getNodeStateTree(chorusA);
    // A ValueTree is a handle to shared data, so writing through this local copy changes the
    // node's own state. The nullptr means no undo step is recorded.
    state.setProperty("SubPresetName", "Wide Shimmer", nullptr);
    pi()->getMessageManager()->postMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED, {}, {}, {}, {});
    // The message is posted, not handled on the spot, so the loop has to run before the button
    // text is read.
    tessaly::test::runMessageLoopFor(30);
    EXPECT_EQ(raw->getNameButton().getButtonText(), "Wide Shimmer");

    // A new bar replaces the old one.
    juce::Component::SafePointer<juce::Component> old(raw);
    // Replacing the bar destroys the first one, which makes raw dangle. The SafePointer becomes
    // null on deletion, so it can still be checked.
    view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(pi(), view.get()));
    EXPECT_EQ(old.getComponent(), nullptr);
}

TEST_F(EffectPanelFrame, MetersReadTheNodesLevelKeysAndBypassDisablesTheControls)
{
    view->getInputMeter().setNode(chorusA, false);
    view->getOutputMeter().setNode(chorusA, true);
    EXPECT_EQ(view->getInputMeter().leftKey, "INPUT_AMP_LEFT");
    EXPECT_EQ(view->getInputMeter().rightKey, "INPUT_AMP_RIGHT");
    EXPECT_EQ(view->getOutputMeter().leftKey, "OUTPUT_AMP_LEFT");
    EXPECT_EQ(view->getOutputMeter().rightKey, "OUTPUT_AMP_RIGHT");
    EXPECT_TRUE(view->getOutputMeter().isOutput);
    // Compares node identity, not just the id.
    EXPECT_EQ(view->getInputMeter().getState().node, pi()->getAudioGraphManager()->getNode(chorusA));

    // The chorus's own block switches off, so that none of its rules disables a control.
    auto state = pi()->getAudioGraphManager()->getNodeStateTree(chorusA);
    state.setProperty("ModBypass", false, nullptr);
    state.setProperty("FilterBypass", false, nullptr);
    // Connects only after both block switches are written, so the panel meets them already off.
    view->connectToNode();
    view->bypassed = true;
    // Setting the flag is followed by an explicit update, which carries it over to the controls.
    view->updateBypassState();
    for (auto* control : view->getControls())
        EXPECT_FALSE(control->isEnabled());
    // The way back matters too: controls left disabled after bypass ends would fail here.
    view->bypassed = false;
    view->updateBypassState();
    for (auto* control : view->getControls())
        EXPECT_TRUE(control->isEnabled());
}

TEST_F(EffectPanelFrame, AViewLeftAloneRepaintsNothing)
{
    view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(pi(), view.get()));
    view->connectToNode();
    view->setSize(746, 432);
    // Sitting still for a while: the meters read silence and ask for no paint.
    for (int frame = 0; frame < 20; ++frame)
    {
        // These first 20 steps are unchecked, giving the meters time to settle before the 30
        // checked ones.
        view->getInputMeter().step(true);
        view->getOutputMeter().step(true);
    }
    // Silence stays silence: no meter asks for a paint.
    for (int frame = 0; frame < 30; ++frame)
    {
        view->getInputMeter().step(true);
        view->getOutputMeter().step(true);
        // Read on every frame, so a single stray repaint request in the middle of the run fails
        // and reports its frame number.
        EXPECT_FALSE(view->getInputMeter().getState().needsRepaint) << frame;
        EXPECT_FALSE(view->getOutputMeter().getState().needsRepaint) << frame;
    }
}
