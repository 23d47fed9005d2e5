/*
 * Runs an onboarding overlay through its view and checks where the callout lands, what gets
 * painted, which clicks pass through and what a run leaves in the settings. The fixture gives a
 * small view its bounds, and that first layout builds the steps; a test then either shows one step
 * of its own or starts the numbered walkthrough. Steps link by number, and a number that has no
 * step ends the run. Ending a run hides the flow but not the view, records completion and puts the
 * tooltip setting back, so the run tests read the shared settings and the message bus before,
 * during and after.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/EventRecorder.h"
#include "ui/instrument/QXVOnboardingViewBase.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::EventRecorder;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
using RF = juce::Rectangle<float>;
using R = juce::Rectangle<int>;

// The defaults place the callout 60 below the highlight. A gap of 0 is a case of its own: the
// callout then leaves the highlight and no connector is drawn.
QXVWalkthroughStep pointingStep(RF highlight, int side = QXVWalkthroughStep::below, float gap = 60.0f)
{
    QXVWalkthroughStep step;
    step.title = "Title";
    step.body = "Some text of the step.";
    step.highlightArea = highlight;
    step.calloutSide = side;
    step.calloutGap = gap;
    return step;
}

// A walkthrough of a few steps: 0 -> 1 -> 2 -> (end); 14 is the closing step.
class TestOnboardingView : public QXVOnboardingViewBase
{
public:
    using QXVOnboardingViewBase::QXVOnboardingViewBase;
    // Runs from the view's first layout, not from its constructor, so the steps exist only once
    // the view has been given bounds.
    void addSteps() override
    {
        auto& flow = getWalkthroughFlow();
        for (int n : {0, 1, 2})
        {
            auto step = pointingStep({267, 3, 30, 30});
            // Step 2 would lead to 3 and gets 99 instead. No step has that number, and that is how
            // the run ends.
            step.nextStep = n + 1 == 3 ? 99 : n + 1;
            flow.addStep(n, step);
        }
        auto closing = pointingStep({267, 3, 30, 30}, QXVWalkthroughStep::below, 0.0f);
        // 15 has no step either, so moving on from the closing step ends the run just as 99 does.
        closing.nextStep = 15;
        flow.addStep(14, closing);
    }
    // Reads the member at the time of the call, so a test can empty the name between two runs of
    // the same view.
    std::string getExitStepName() override { return exitName; }
    std::string exitName = "Test exit";
};

class WalkthroughTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<TestOnboardingView>(pi());
        // This sets off the layout that adds the steps; without it startWalkthrough would find
        // none of them.
        view->setBounds(0, 0, 1100, 720);
    }
    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVWalkthroughFlow& flow() { return view->getWalkthroughFlow(); }
    // The fallback comes back only when the key is missing. Tests pass the opposite of the value
    // they expect, so that a key that was never written fails the check instead of passing by
    // luck.
    bool setting(const juce::Identifier& key, bool fallback = false)
    {
        return static_cast<bool>(instance.settings().getProperty(key, fallback));
    }
    // The flow showing one step built by the test.
    void show(const QXVWalkthroughStep& step)
    {
        // 5 is free among the view's own steps 0, 1, 2 and 14. Adding it again replaces the step
        // from the call before, so one test can show many variants.
        flow().addStep(5, step);
        flow().showStep(5);
    }

    // The order counts: members are destroyed in reverse, so the view goes before the instance
    // whose processor it was given, and the instance before its folders.
    ScopedTestFolders folders;
    Instance instance;
    std::unique_ptr<TestOnboardingView> view;
};
} // namespace

TEST_F(WalkthroughTest, TheCalloutSitsBesideItsHighlightWithTheConnectorBetween)
{
    show(pointingStep({267, 3, 30, 30}));
    const auto callout = flow().getCalloutBounds();
    // The callout is centred under the highlight: 267 + 15 is 282, less half of the width 340
    // gives 112. Its top is the highlight's foot at 33 plus the gap of 60.
    EXPECT_FLOAT_EQ(callout.getX(), 112.0f);
    EXPECT_FLOAT_EQ(callout.getY(), 93.0f);
    EXPECT_FLOAT_EQ(callout.getWidth(), 340.0f);
    // The ring and its connector: from the highlight's foot to the callout's top.
    EXPECT_EQ(flow().getHighlightOutline().getBounds(), RF(267, 3, 30, 90));
    const auto image = snapshotOf(flow());
    // x 282 is the highlight's middle and y 60 lies between its foot at 33 and the callout's top
    // at 93, where only the connector is painted.
    EXPECT_TRUE(colourIs(pixelAt(image, 282, 60), 0xfffbcb15, 30)) << "the connector";
    EXPECT_TRUE(colourIs(pixelAt(image, 267, 18), 0xfffbcb15, 40)) << "the ring";
    EXPECT_TRUE(colourIs(pixelAt(image, 282, 18), 0x00000000, 2)) << "the cut-out stays clear";
    EXPECT_TRUE(colourIs(pixelAt(image, 600, 10), 0x801c1f24, 3)) << "the dim";
    EXPECT_TRUE(colourIs(pixelAt(image, 120, 93 + 20), 0xff1c1f24, 3)) << "the title bar";

    struct Case
    {
        const char* name;
        RF highlight;
        int side;
        float gap;
        RF expected; // x, y and width; the height follows the text
        juce::Line<float> connector;
    };
    // The later cases use the same text at the same width, so this measured height holds for them
    // and no font metric has to be written into the test.
    const float h = callout.getHeight();
    // At the right edge, centring would give 1015 - 170 = 845 and run past the view's 1100, so the
    // callout is held at 744, which leaves 16 free. Beside a highlight it is centred on the
    // highlight's middle height, here 320. With gap 0 it is centred across the view, (1100 - 340)
    // / 2 = 380, and its middle sits at 295.
    const Case cases[] = {
        {"right edge",
         {1000, 3, 30, 30},
         QXVWalkthroughStep::below,
         60,
         {744, 93, 340, h},
         {1015, 33, 1015, 93}},
        {"above",
         {500, 600, 40, 40},
         QXVWalkthroughStep::above,
         30,
         {350, 570 - h, 340, h},
         {520, 600, 520, 570}},
        {"right",
         {100, 300, 40, 40},
         QXVWalkthroughStep::right,
         50,
         {190, 320 - h / 2, 340, h},
         {190, 320, 140, 320}},
        {"left",
         {900, 300, 40, 40},
         QXVWalkthroughStep::left,
         50,
         {510, 320 - h / 2, 340, h},
         {850, 320, 900, 320}},
        {"gap 0", {267, 3, 30, 30}, QXVWalkthroughStep::below, 0, {380, 295 - h / 2, 340, h}, {}},
    };
    for (const auto& c : cases)
    {
        show(pointingStep(c.highlight, c.side, c.gap));
        EXPECT_EQ(flow().getCalloutBounds(), c.expected) << c.name;
        juce::Path expected;
        expected.addRectangle(c.highlight);
        expected.startNewSubPath(c.connector.getStart());
        expected.lineTo(c.connector.getEnd());
        // The gap 0 case has an empty connector at the origin, and the path above would stretch
        // its bounds to that point. The highlight alone is compared there.
        if (c.connector.getLength() > 0)
        {
            EXPECT_EQ(flow().getHighlightOutline().getBounds(), expected.getBounds()) << c.name;
        }
        else
            EXPECT_EQ(flow().getHighlightOutline().getBounds(), c.highlight) << c.name << ": no connector";
        EXPECT_TRUE(flow().getCutOut().contains(c.highlight.getCentre())) << c.name;
    }
}

TEST_F(WalkthroughTest, ButtonsTitleRowAndLayoutKindsShapeTheCallout)
{
    auto both = pointingStep({267, 3, 30, 30});
    both.showSecondaryButton = true;
    show(both);
    auto& primary = flow().getNextButton();
    auto& secondary = flow().getSecondNextButton();
    // Two buttons share the callout's width with 2 between them: 169 + 2 + 169 = 340.
    EXPECT_EQ(primary.getWidth(), 169);
    EXPECT_EQ(secondary.getWidth(), 169);
    EXPECT_EQ(secondary.getX(), primary.getRight() + 2);
    EXPECT_EQ(primary.getX(), 112);
    EXPECT_EQ(primary.getBottom(), static_cast<int>(flow().getCalloutBounds().getBottom()));
    // The cross is 20 square and keeps 10 from the callout's top and right edges.
    EXPECT_EQ(flow().getCloseButton().getBounds(), R(112 + 340 - 30, 93 + 10, 20, 20));

    auto titled = pointingStep({267, 3, 30, 30});
    show(titled);
    const float titledHeight = flow().getCalloutBounds().getHeight();
    // A lone primary button takes the full width and the lowest 40 of the callout. The reference
    // taken earlier still serves, since the flow reuses its buttons from step to step.
    EXPECT_EQ(primary.getBounds(), R(112, static_cast<int>(93 + titledHeight) - 40, 340, 40));
    EXPECT_FALSE(secondary.isVisible());
    auto untitled = titled;
    untitled.title.clear();
    show(untitled);
    EXPECT_FLOAT_EQ(flow().getCalloutBounds().getHeight(), titledHeight - 40.0f) << "no title row";
    auto logo = titled;
    logo.headerKind = 1;
    show(logo);
    // The logo header replaces the title row rather than joining it: 40 goes and 158 comes.
    EXPECT_FLOAT_EQ(flow().getCalloutBounds().getHeight(), titledHeight - 40.0f + 158.0f);
    auto noButton = titled;
    noButton.showPrimaryButton = false;
    show(noButton);
    EXPECT_FLOAT_EQ(flow().getCalloutBounds().getHeight(), titledHeight - 40.0f);
    EXPECT_FALSE(primary.isVisible());

    // Each layout kind draws its card: the title bar, the logo, or only the card.
    for (int kind : {0, 1, 2})
    {
        auto step = titled;
        step.body.clear();
        step.headerKind = kind;
        show(step);
        const auto card = flow().getCalloutBounds().toNearestInt();
        const auto image = snapshotOf(flow());
        const auto titleBar = pixelAt(image, card.getX() + 4, card.getY() + 20);
        EXPECT_EQ(coloursMatch(titleBar, 0xff1c1f24, 3), kind == 0) << kind;
        // The strip is 220 wide and starts 60 in, so it lies centred in the 340 wide card. The
        // body is empty, which leaves the logo as the only light ink to be found there.
        const auto logoInk =
            paintedBounds(image.getClippedImage(R(card.getX() + 60, card.getY() + 66, 220, 20)), 0,
                          [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffe4e4eb, 30); });
        EXPECT_EQ(!logoInk.isEmpty(), kind == 1) << kind;
        // The card's gradient outside the title bar and the shadow below the card.
        EXPECT_FALSE(coloursMatch(pixelAt(image, card.getCentreX(), card.getBottom() - 45), 0x801c1f24, 3))
            << kind;
        EXPECT_GT(flow().getShadowRenderer().getRenderCount(), 0) << kind;
    }
}

TEST_F(WalkthroughTest, ClicksReachTheCutOutExceptItsBlockedAreaEvenUnderAFullDim)
{
    auto step = pointingStep({100, 100, 100, 100});
    // Lies inside the cut-out and covers 150 to 169 on both axes. The far edge is exclusive, so a
    // click at 170, 170 passes through while one at 150, 150 is taken.
    step.blockedArea = {150, 150, 20, 20};
    struct Case
    {
        bool fullDim;
        juce::Point<int> at;
        bool taken;
    };
    // Taken means that the flow keeps the click; otherwise it goes on to whatever lies beneath.
    // The dim changes only the painting, so both settings must give the same answers.
    const Case cases[] = {{false, {120, 120}, false}, {false, {155, 155}, true}, {false, {170, 170}, false},
                          {false, {600, 600}, true},  {true, {120, 120}, false}, {true, {600, 600}, true},
                          {true, {150, 150}, true}};
    for (const auto& c : cases)
    {
        step.dimAll = c.fullDim;
        show(step);
        EXPECT_EQ(flow().hitTest(c.at.x, c.at.y), c.taken) << c.fullDim << " " << c.at.toString();
    }
    // A full dim draws no hole and no ring.
    step.dimAll = true;
    show(step);
    // The first pixel below lies inside the highlight and the second on its left edge, where the
    // hole and the ring would otherwise show.
    const auto image = snapshotOf(flow());
    EXPECT_TRUE(colourIs(pixelAt(image, 150, 120), 0x801c1f24, 3));
    EXPECT_TRUE(colourIs(pixelAt(image, 100, 150), 0x801c1f24, 3));
}

TEST_F(WalkthroughTest, TheCloseCrossJumpsToTheClosingStepThenEnds)
{
    view->startWalkthrough(1);
    EXPECT_EQ(flow().getShownStep(), 1);
    // From any step but the closing one, close only jumps to 14. It takes a second close to hide
    // the flow and record completion.
    flow().close();
    EXPECT_EQ(flow().getShownStep(), 14);
    EXPECT_TRUE(flow().isVisible());
    flow().close();
    EXPECT_FALSE(flow().isVisible());
    EXPECT_TRUE(setting(globalSettingsKeys().ONBOARDING_FLOW_COMPLETED));

    // A step number without a step ends the walkthrough too.
    view->startWalkthrough(2);
    // Step 2 points to 99, so there is nothing to show next.
    flow().showNextStep();
    EXPECT_FALSE(flow().isVisible());
}

TEST_F(WalkthroughTest, TheFirstRunReportsAndALaterRunGivesBackTheTooltipSetting)
{
    EventRecorder events;
    // Set before the bus listener exists, so that the counts below hold only the messages of the
    // run.
    instance.settings().setProperty(globalSettingsKeys().TOOLTIP_STATE, true);
    RecordingBusListener bus(pi(),
                             {QXVMessageNames::CLOSE_MOD_MATRIX, QXVMessageNames::TOOLTIP_STATE_CHANGED});
    EXPECT_FALSE(setting(globalSettingsKeys().ONBOARDING_FLOW_COMPLETED, true)) << "created false";

    view->startWalkthrough(0);
    ASSERT_EQ(bus.messages.size(), 2u);
    EXPECT_EQ(bus.messages[0].name, QXVMessageNames::CLOSE_MOD_MATRIX);
    EXPECT_EQ(bus.messages[1].name, QXVMessageNames::TOOLTIP_STATE_CHANGED);
    EXPECT_FALSE(setting(globalSettingsKeys().TOOLTIP_STATE, true));
    EXPECT_TRUE(view->isVisible());
    // Two advances lead from 0 over 1 to 2, which makes 2 the last step before the closing one.
    flow().advanceFromStep(0);
    flow().advanceFromStep(1);
    flow().showStep(14);
    flow().close();
    EXPECT_TRUE(setting(globalSettingsKeys().TOOLTIP_STATE));
    EXPECT_EQ(bus.messages.size(), 3u);
    EXPECT_TRUE(setting(globalSettingsKeys().ONBOARDING_FLOW_COMPLETED));
    ASSERT_TRUE(dispatchUntil([&] { return events.count("v3_onboarding_exited") == 1; }, 2000));
    const auto exited = events.named("v3_onboarding_exited")[0].properties();
    EXPECT_EQ(exited.value("exit_step_name", ""), "Test exit");
    // The closing step is left out of the exit step, so 2 is reported although 14 was on screen.
    // It does count in the total: 0, 1, 2 and 14 make four.
    EXPECT_EQ(exited.value("exit_step", -1), 2);
    EXPECT_EQ(exited.value("num_steps", -1), 4);

    // Later runs report nothing and end with the setting they started with.
    for (const bool tooltips : {true, false})
    {
        instance.settings().setProperty(globalSettingsKeys().TOOLTIP_STATE, tooltips);
        const auto before = bus.messages.size();
        view->startWalkthrough(0);
        EXPECT_FALSE(setting(globalSettingsKeys().TOOLTIP_STATE, true)) << "off while it runs";
        // The tooltips are already off here. If this start saved the setting again, it would save
        // false and the run with true would end with the wrong value.
        view->startWalkthrough(1); // a start during the run keeps the setting it began with
        flow().showStep(14);
        flow().close();
        EXPECT_FALSE(flow().isVisible());
        EXPECT_TRUE(view->isVisible()) << "only the walkthrough hides";
        EXPECT_FALSE(view->isWalkthroughRunning());
        EXPECT_EQ(setting(globalSettingsKeys().TOOLTIP_STATE, !tooltips), tooltips);
        EXPECT_EQ(bus.messages.back().name, QXVMessageNames::TOOLTIP_STATE_CHANGED);
        EXPECT_GT(bus.messages.size(), before + 2);
        EXPECT_TRUE(setting(globalSettingsKeys().ONBOARDING_FLOW_COMPLETED));
    }
    // Gives a wrongly sent event time to arrive before the count is read.
    runMessageLoopFor(30);
    EXPECT_EQ(events.count("v3_onboarding_exited"), 1);

    // An empty exit name sends nothing but still records the end.
    instance.settings().setProperty(globalSettingsKeys().ONBOARDING_FLOW_COMPLETED, false);
    // With completion cleared above, this counts as a first run again, so the empty name is the
    // only thing left that can hold the event back.
    view->exitName.clear();
    view->startWalkthrough(0);
    flow().showStep(14);
    flow().close();
    runMessageLoopFor(30);
    EXPECT_EQ(events.count("v3_onboarding_exited"), 1);
    EXPECT_TRUE(setting(globalSettingsKeys().ONBOARDING_FLOW_COMPLETED));
}

TEST_F(WalkthroughTest, TheViewIsNamedTakesNoClicksAndBuildsItsStepsAtTheFirstLayout)
{
    TestOnboardingView fresh(pi());
    EXPECT_EQ(fresh.getComponentID(), "OnboardingView");
    EXPECT_EQ(fresh.getWalkthroughFlow().getNumSteps(), 0);
    fresh.setBounds(0, 0, 1100, 720);
    EXPECT_EQ(fresh.getWalkthroughFlow().getNumSteps(), 4);
    EXPECT_EQ(fresh.getWalkthroughFlow().getBounds(), R(0, 0, 1100, 720));
    // Both start as the opposite of what is expected, so the call has to write them.
    bool self = true, children = false;
    fresh.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    // Compares addresses, not text: the logo must refer to the embedded data itself and not to a
    // copy.
    EXPECT_EQ(fresh.getWalkthroughFlow().getLogo().getRawData(),
              static_cast<const void*>(QXVBinaryData::Tessaly_Logo_No_Icon_svg));
    EXPECT_EQ(fresh.getWalkthroughFlow().getFinishStep(), 14);
}
