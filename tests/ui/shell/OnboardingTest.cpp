/*
 * Drives the walkthrough of a real editor by posting bus messages, clicking its buttons and
 * jumping between steps, then reads back the step on show, the settings, and the recorded messages
 * and events. A test first calls open(), which fills the pointer that view(), flow() and shown()
 * go through; begin() then starts a run at a chosen step. The start step or a welcome button
 * selects a track: 1 runs through steps 2 to 7, 2 through steps 8 to 13, and both end at step 14.
 * Editor and settings live as long as the test, so loops inside a test carry state from one pass
 * to the next. The highlight overlay is also drawn on its own, without an editor.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserSearch.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVInstallDefaultContentJob.h"
#include "support/BackendAddressSetting.h"
#include "support/EventRecorder.h"
#include "support/FakeBackend.h"
#include "ui/shell/QXVHighlightOverlay.h"
#include "ui/shell/QXVTessalyMainView.h"

#include <set>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::EventRecorder;
using tessaly::test::FakeAnswer;
using tessaly::test::FakeBackend;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
class Onboarding : public ::testing::Test
{
protected:
    // GoogleTest runs this after the fixture's members are built and before the test body, so
    // tooltips are stored as on by the time open() is called. The checks that a walkthrough turns
    // them off and back on start from this value.
    void SetUp() override { writeSettingsFile("TOOLTIP_STATE=\"1\""); }

    QXVProcessorInterface* pi() { return instance.processor.get(); }

    // The editor open once the start-up jobs (the reachability check, the
    // first searches) have ended and what they posted has arrived: a lost
    // connection they report ends a walkthrough that is under way.
    QXVTessalyMainView& open()
    {
        auto& editor = instance.openEditor();
        main = editor.getMainView();
        // The wait is capped at 30 seconds. EXPECT is used because the ASSERT macros return
        // without a value and do not compile in a function that returns a reference.
        EXPECT_TRUE(tessaly::test::waitUntilNoJobs(*pi()->getThreadPoolManager(), 30000));
        runMessageLoopFor(20);
        return *main;
    }
    QXVTessalyOnboardingView& view() { return main->getOnboardingView(); }
    QXVWalkthroughFlow& flow() { return view().getWalkthroughFlow(); }
    int shown() { return flow().getShownStep(); }

    // Runs the message loop for 5 ms after posting, so a test can check the effect on the next
    // line. Values left out travel as void vars, which the receiver can tell from 0.
    void post(const char* name, juce::var value1 = {}, juce::var value2 = {})
    {
        pi()->getMessageManager()->postMessage(name, value1, value2, {}, {});
        runMessageLoopFor(5);
    }
    // Button clicks arrive as messages.
    void press(juce::Button& button)
    {
        button.triggerClick();
        runMessageLoopFor(5);
    }
    // The value is the start step. Without one the message carries a void var, and the walkthrough
    // starts at step 0.
    void begin(juce::var step = {}) { post(QXVMessageNames::BEGIN_ONBOARDING, step); }
    // A key that is missing yields a void var, which converts to false, so a false result does not
    // show that the key was ever written.
    bool setting(const juce::Identifier& key)
    {
        return static_cast<bool>(instance.settings().getProperty(key, {}));
    }

    // Counts the install jobs the thread pool holds at this moment. A job may finish between two
    // calls, so tests compare with a count taken just before or wait for zero.
    int installJobs()
    {
        int n = 0;
        pi()->getThreadPoolManager()->anyJob(
            [&n](const QXVThreadPoolJobBase& job)
            {
                n += dynamic_cast<const QXVInstallDefaultContentJob*>(&job) != nullptr ? 1 : 0;
                // False even on a match, so that the search has no hit to stop at and the count
                // takes in the later jobs too.
                return false;
            });
        return n;
    }

    // Members are built in this order and destroyed in reverse. The folders must exist before
    // anything that stores files, the address is made from the backend above it, and the instance
    // comes after both, so it starts with them in place and goes away first.
    ScopedTestFolders folders;
    // Its answers say nothing of the connection: no failed start-up request
    // posts a lost connection (which ends a local walkthrough) in mid-test.
    FakeBackend undecided;
    tessaly::test::BackendAddressSetting address{tessaly::test::redirectingInALoop(undecided).baseUrl()};
    Instance instance;
    // Null until open() has run, and refreshed by each further open(). view(), flow() and shown()
    // dereference it unchecked, so none of them may be called earlier.
    QXVTessalyMainView* main = nullptr;
};

using R = juce::Rectangle<float>;
} // namespace

TEST_F(Onboarding, TheFifteenStepsHoldTheirTextsButtonsAndGeometry)
{
    // The expected contents of one step. A null button text stands for a hidden button, so
    // visibility and text are checked from one field.
    struct Row
    {
        int step;
        const char* title;
        const char* body;
        const char* primary;   // nullptr: the first button hidden
        const char* secondary; // nullptr: hidden
        bool close;
        // The step that follows this one. Step 14 names 15, a number no step has, because nothing
        // comes after it.
        int next;
        R highlight;
        float corner;
        // A code for where the callout sits relative to the highlight. Side 2 is to the right:
        // step 2 has its highlight from x 1 to 79 and a gap of 60, so its callout starts at 139.
        int side;
        float gap;
        float anchor;
        int width;
        // A part of the highlight that still catches clicks. Empty means the whole highlight lets
        // them through; step 9 is the one row that sets it.
        R blocked;
        bool dimAll;
        int headerKind;
    };
    // Follow the next values to see the two tracks: 2, 3, 4, 5, 6, 7, 14 and 8, 9, 10, 11, 12, 13,
    // 14. Step 1 leads to 8 here because no track has been chosen yet; on track 1 it leads to 2
    // instead.
    const Row rows[] = {
        {0,
         "Welcome to",
         "Let's customize Tessaly to support your workflow.\n\nDo you prefer designing your own sounds or "
         "exploring "
         "presets?",
         "Explore presets",
         "Design sounds",
         false,
         1,
         {},
         8,
         0,
         60,
         0.5f,
         340,
         {},
         true,
         1},
        {1,
         "Included packs",
         "Great!\n\nAll Tessaly licenses include over 2 GB of presets, wavetables, and samples.\n\nWe "
         "recommend that "
         "you start downloading the factory packs now. This can also be done later in Explore or global "
         "settings.",
         "Not now",
         "Download",
         false,
         8,
         {},
         8,
         0,
         60,
         0.5f,
         340,
         {},
         true,
         0},
        {2,
         "Engine view 1/6",
         "Click here to open the Engine View.\n\nThe Engine View is where you'll find Tessaly's core "
         "oscillators, "
         "filters, modulators, and more.",
         "Next",
         nullptr,
         true,
         3,
         {1, 110, 78, 62},
         8,
         2,
         60,
         0.5f,
         300,
         {},
         false,
         0},
        {3,
         "Engine modules 2/6",
         "Use the tabs at the top of the Engine View to navigate between the different modules.",
         "Next",
         nullptr,
         true,
         4,
         {92, 43, 994, 452},
         8,
         0,
         28,
         0.475f,
         375,
         {},
         false,
         0},
        {4,
         "MIDI effects 3/6",
         "Tessaly's arpeggiator and chord generator are located on the left side of the keyboard.\n\nUse the "
         "scale "
         "dropdown on the right to match your project's key.",
         "Next",
         nullptr,
         true,
         5,
         {92, 568, 996, 144},
         10,
         1,
         60,
         0.475f,
         375,
         {},
         false,
         0},
        {5,
         "Modulators 4/6",
         "Use the modulation bar to assign modulation, edit modulators, and switch between modulator types.",
         "Next",
         nullptr,
         true,
         6,
         {92, 501, 996, 62},
         10,
         1,
         60,
         0.475f,
         375,
         {},
         false,
         0},
        {6,
         "Effects view 5/6",
         "You can sculpt your sound further with the Effects View's flexible rack system and nine "
         "fully-featured "
         "effects.",
         "Next",
         nullptr,
         true,
         7,
         {1, 176, 78, 61},
         8,
         2,
         60,
         0.5f,
         300,
         {},
         false,
         0},
        {7,
         "Explore view 6/6",
         "Looking for fresh inspiration?\n\nExplore new presets, samples, and wavetables with Tessaly's "
         "cloud-connected Explore View.",
         "Next",
         nullptr,
         true,
         14,
         {1, 240, 78, 62},
         8,
         2,
         60,
         0.5f,
         300,
         {},
         false,
         0},
        {8,
         "Explore view 1/6",
         "Click here to open the Explore View.\n\nTessaly's cloud-connected Explore View is your source for "
         "inspiring presets and sounds.",
         "Next",
         nullptr,
         true,
         9,
         {1, 238, 78, 62},
         8,
         2,
         60,
         0.5f,
         340,
         {},
         false,
         0},
        {9,
         "Curated packs 2/6",
         "Click on a pack to browse its presets.\n\nExplore expertly designed packs, find out what's new, "
         "and save "
         "your favorites.",
         "Next",
         nullptr,
         true,
         10,
         {334, 90, 739, 607},
         10,
         3,
         36,
         0.5f,
         260,
         {964, 90, 109, 607},
         false,
         0},
        {10,
         "Load a preset 3/6",
         "Click the \"Load\" button to load a preset.\n\nPreview and load different presets to find your "
         "starting "
         "point.",
         "Next",
         nullptr,
         true,
         11,
         {334, 90, 739, 607},
         10,
         3,
         36,
         0.5f,
         260,
         {},
         false,
         0},
        {11,
         "Play view 4/6",
         "Bring the preset to life using the Play View's interactive macro control pad.",
         "Next",
         nullptr,
         true,
         12,
         {81, 37, 1004, 506},
         8,
         0,
         16,
         0.47f,
         375,
         {},
         false,
         0},
        {12,
         "Session key & scale 5/6",
         "Some presets use a key and scale to create melodies or chords.\n\nMatch your project's key here.",
         "Next",
         nullptr,
         true,
         13,
         {963, 584, 120, 120},
         8,
         1,
         60,
         0.5f,
         340,
         {},
         false,
         0},
        {13,
         "Engine & Effects 6/6",
         "Want to go deeper?\n\nThe Engine and Effects views are where you'll find oscillators, modulators, "
         "MIDI "
         "effects, and more.\n\nTake full control when you need it.",
         "Next",
         nullptr,
         true,
         14,
         {1, 110, 78, 126},
         8,
         2,
         60,
         0.5f,
         300,
         {},
         false,
         0},
        {14,
         "Walkthrough complete",
         "You're all set!\n\nOur in-app tooltips are always available if you want to learn more.",
         "Start creating",
         nullptr,
         false,
         15,
         {267, 3, 30, 30},
         8,
         0,
         0,
         0.5f,
         340,
         {},
         false,
         0},
    };
    open();
    // Together with the lookup of 15 different numbers below, this count proves that the flow
    // holds no step the table lacks.
    ASSERT_EQ(flow().getNumSteps(), 15);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.step);
        // Looked up by number and not by position, since the flow keeps its steps in another order
        // than this table.
        const auto* step = flow().findStep(row.step);
        // Ends the test on a missing step, because the lines below dereference the pointer.
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->title.toStdString(), row.title);
        EXPECT_EQ(step->body.toStdString(), row.body);
        EXPECT_EQ(step->showPrimaryButton, row.primary != nullptr);
        if (row.primary != nullptr)
        {
            EXPECT_EQ(step->primaryButtonText, row.primary);
        }
        EXPECT_EQ(step->showSecondaryButton, row.secondary != nullptr);
        if (row.secondary != nullptr)
        {
            EXPECT_EQ(step->secondaryButtonText, row.secondary);
        }
        EXPECT_EQ(step->showCloseButton, row.close);
        EXPECT_EQ(step->nextStep, row.next);
        EXPECT_EQ(step->highlightArea, row.highlight);
        EXPECT_FLOAT_EQ(step->highlightCornerSize, row.corner);
        EXPECT_TRUE(step->highlightTopLeft && step->highlightTopRight && step->highlightBottomLeft &&
                    step->highlightBottomRight);
        EXPECT_TRUE(step->extraHighlights.empty());
        EXPECT_EQ(step->calloutSide, row.side);
        EXPECT_FLOAT_EQ(step->calloutGap, row.gap);
        EXPECT_FLOAT_EQ(step->calloutAnchor, row.anchor);
        EXPECT_EQ(step->calloutWidth, row.width);
        EXPECT_EQ(step->blockedArea, row.blocked);
        EXPECT_EQ(step->dimAll, row.dimAll);
        EXPECT_EQ(step->headerKind, row.headerKind);
        // The callbacks of the Part's table, and none elsewhere.
        const std::set<int> withShow{0, 3, 9, 10, 11};
        EXPECT_EQ(static_cast<bool>(step->onShow), withShow.count(row.step) == 1);
        EXPECT_EQ(static_cast<bool>(step->onPrimary), row.step == 0);
        // Steps 0 and 1 are the two with a second button, and it is there that the second callback
        // must be set.
        EXPECT_EQ(static_cast<bool>(step->onSecondary), row.step <= 1);
    }
    // The order in which the steps are held: the closing step 14 comes third, ahead of both
    // tracks. The comparison is exact, so adding or moving a step means changing this list.
    EXPECT_EQ(flow().getStepNumbers(), (std::vector<int>{0, 1, 14, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

TEST_F(Onboarding, TheViewIsBuiltHiddenWithItsStepsAtTheFirstLayout)
{
    // Read before the editor opens, to show that it is the opening that writes the "0" checked
    // next and not the settings file from SetUp.
    EXPECT_FALSE(storedAttribute("ONBOARDING_FLOW_COMPLETED").has_value());
    auto& mainView = open();
    EXPECT_EQ(storedAttribute("ONBOARDING_FLOW_COMPLETED").value_or("absent"), "0") << "created false";
    EXPECT_FALSE(view().isVisible());
    EXPECT_EQ(view().getComponentID(), "OnboardingView");
    EXPECT_EQ(view().getBounds(), mainView.getLocalBounds());
    EXPECT_EQ(flow().getBounds(), view().getLocalBounds());
    EXPECT_EQ(flow().getFinishStep(), 14);
    EXPECT_EQ(view().getTrack(), 0);
    // Each flag starts as the opposite of what is expected, so the checks fail if the call leaves
    // them untouched. The result means that the view lets clicks pass while its children can still
    // take them.
    bool self = true, children = false;
    view().getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    EXPECT_EQ(flow().getCloseButton().styleNumber, 3);
    for (auto* button : {&flow().getNextButton(), &flow().getSecondNextButton()})
    {
        EXPECT_EQ(button->styleNumber, 15);
        EXPECT_FALSE(button->getClickingTogglesState());
    }

    // A view that is never laid out builds its steps when it starts.
    QXVTessalyOnboardingView unlaid(pi());
    EXPECT_EQ(unlaid.getWalkthroughFlow().getNumSteps(), 0);
    unlaid.startWalkthrough(2);
    EXPECT_EQ(unlaid.getWalkthroughFlow().getNumSteps(), 15);
    EXPECT_EQ(unlaid.getWalkthroughFlow().getShownStep(), 2);
}

// Records the bus during one start and compares the whole sequence, then checks the state it
// leaves: searches cleared, tooltips off, step 2 on show.
TEST_F(Onboarding, EachStartPreparesTheEditorInOrderThenTheBaseStart)
{
    open();
    // Registered after open(), so messages from the start-up are not in the recording.
    RecordingBusListener bus(
        pi(), {QXVMessageNames::SHOW_VIEW, QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED,
               QXVMessageNames::CLOSE_MODULATOR_POPUP, QXVMessageNames::BROWSER_VIEW_TAB_CLICKED,
               QXVMessageNames::CLOSE_MOD_MATRIX, QXVMessageNames::TOOLTIP_STATE_CHANGED,
               QXVMessageNames::CONTENT_QUERY_CHANGED, QXVMessageNames::PACK_QUERY_CHANGED});
    auto* presets = pi()->getBackendContentManager()->getBrowserSearch<QXVDBPreset>();
    auto query = presets->getQuery();
    // Gives the reset something to clear. With an empty query the later check for an empty text
    // would pass even if no reset took place.
    query.textSearch = "bass";
    presets->setQuery(query, false);
    pi()->getModulationManager()->getHighlightState().setSelectedModulator(7);
    begin(2);
    juce::StringArray seen;
    // Turns each message into its name and those values that are not void, which gives "SHOW_VIEW
    // 3" for one value and "BROWSER_VIEW_TAB_CLICKED 2 1" for two.
    for (const auto& m : bus.messages)
        seen.add(m.name + (m.value1.isVoid() ? juce::String() : " " + m.value1.toString()) +
                 (m.value2.isVoid() ? juce::String() : " " + m.value2.toString()));
    // One string checks order, number and values at once. The view switch comes first and the
    // tooltip change last. None of these messages moves the walkthrough off step 2, which advances
    // on SHOW_VIEW 0.
    EXPECT_EQ(
        seen.joinIntoString(", ").toStdString(),
        "SHOW_VIEW 3, INSTRUMENT_VIEW_TAB_CLICKED 0, INSTRUMENT_VIEW_TAB_CLICKED 3, CLOSE_MODULATOR_POPUP, "
        "CONTENT_QUERY_CHANGED 0, CONTENT_QUERY_CHANGED 1, CONTENT_QUERY_CHANGED 2, PACK_QUERY_CHANGED 0, "
        "PACK_QUERY_CHANGED 1, PACK_QUERY_CHANGED 2, BROWSER_VIEW_TAB_CLICKED 2 1, CLOSE_MOD_MATRIX, "
        "TOOLTIP_STATE_CHANGED");
    EXPECT_TRUE(presets->getQuery().textSearch.isEmpty()) << "the searches were reset";
    EXPECT_FALSE(setting(globalSettingsKeys().TOOLTIP_STATE));
    EXPECT_TRUE(view().isVisible());
    EXPECT_TRUE(flow().isVisible());
    EXPECT_EQ(shown(), 2);
    // At the start the exit step equals the start step, so a run that is left at once already has
    // a step to report.
    EXPECT_EQ(flow().getExitStep(), 2);
    // True because the completed setting is still false, which makes this a first run. A later run
    // has it false and brings back the user's own tooltip value.
    EXPECT_TRUE(view().getRestoreTooltipsOnFinish());
    EXPECT_EQ(main->getPlayView().isVisible(), true) << "the Play page";
    post(QXVMessageNames::HIDE_ALL_FLOATING_PANELS);
    EXPECT_TRUE(view().isVisible()) << "not one of the panels that message hides";
    EXPECT_EQ(shown(), 2);
}

TEST_F(Onboarding, TheStartStepChoosesTheTrackAndTheUsersActionsMoveIt)
{
    // Start 2 gives track 1 and lets step 1 lead to 2; starts 9 and 13 give track 2 and lead to 8.
    // Start 0 has no track, and step 1 keeps its default of 8.
    struct Case
    {
        int start;
        int track;
        int stepOneNext;
    } cases[] = {{9, 2, 8}, {2, 1, 2}, {13, 2, 8}, {0, 0, 8}};
    open();
    // The cases share one editor, so each start must also replace what the last one left. Start 0
    // comes right after 13 and has to bring track 2 back to 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        begin(c.start);
        EXPECT_EQ(shown(), c.start);
        EXPECT_EQ(view().getTrack(), c.track);
        EXPECT_EQ(flow().findStep(1)->nextStep, c.stepOneNext);
        switch (c.start)
        {
        case 9:
            // On track 2 each message moves one particular step: SHOW_VIEW 2 moves 8 to 9, a
            // content query change moves 9 to 10, and a dispatched preset moves 10 to 11. At step
            // 9 the view switch therefore has no effect.
            post(QXVMessageNames::SHOW_VIEW, 2);
            EXPECT_EQ(shown(), 9) << "the step on show is not 8";
            post(QXVMessageNames::CONTENT_QUERY_CHANGED, 2);
            EXPECT_EQ(shown(), 10);
            // A move caused by the bus takes the exit step along. A plain showStep() does not.
            EXPECT_EQ(flow().getExitStep(), 10);
            post(QXVMessageNames::BROWSER_DISPATCH_GLOBAL_PRESET);
            EXPECT_EQ(shown(), 11);
            break;
        case 2:
            post(QXVMessageNames::SHOW_VIEW, 2);
            EXPECT_EQ(shown(), 2);
            // View 0 is what step 2 waits for, so it moves to 3, while view 2 just before left it
            // alone.
            post(QXVMessageNames::SHOW_VIEW, 0);
            EXPECT_EQ(shown(), 3);
            // Jumps over steps 3 to 5 to the next one that reacts to a view switch: view 1 moves 6
            // to 7, and view 2 moves 7 to 14.
            flow().showStep(6);
            post(QXVMessageNames::SHOW_VIEW, 1);
            EXPECT_EQ(shown(), 7);
            post(QXVMessageNames::SHOW_VIEW, 2);
            EXPECT_EQ(shown(), 14);
            break;
        case 13:
            post(QXVMessageNames::SHOW_VIEW, 1);
            EXPECT_EQ(shown(), 14);
            // Step 13 accepts either of two views, 1 or 0. The first has already moved the
            // walkthrough to 14, so it is started again to try the second, with view 3 in between
            // as one that must not count.
            begin(13);
            post(QXVMessageNames::SHOW_VIEW, 3);
            EXPECT_EQ(shown(), 13);
            post(QXVMessageNames::SHOW_VIEW, 0);
            EXPECT_EQ(shown(), 14);
            break;
        default:
            post(QXVMessageNames::SHOW_VIEW, 0);
            post(QXVMessageNames::SHOW_VIEW, 2);
            EXPECT_EQ(shown(), 0) << "no track, no move";
            break;
        }
    }
}

// Clicks each welcome button in turn and follows its choice through the track, the stored default
// page, the reported event and the way on from step 1.
TEST_F(Onboarding, TheWelcomeButtonsChooseTheTrackAndTheDefaultPage)
{
    EventRecorder events;
    open();
    // Exploring leads to track 2, step 8 and default view 3; designing leads to track 1, step 2
    // and default view 0.
    struct Case
    {
        bool explore;
        int track, stepOneNext, defaultView;
        const char* preference;
    } cases[] = {{true, 2, 8, 3, "explore_presets"}, {false, 1, 2, 0, "design_sounds"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.preference);
        begin(0);
        auto& button = c.explore ? flow().getNextButton() : flow().getSecondNextButton();
        EXPECT_EQ(button.getButtonText(), c.explore ? "Explore presets" : "Design sounds");
        EXPECT_TRUE(button.isVisible());
        EXPECT_FALSE(flow().getCloseButton().isVisible());
        press(button);
        EXPECT_EQ(view().getTrack(), c.track);
        EXPECT_EQ(flow().findStep(1)->nextStep, c.stepOneNext);
        // The fallback of -1 separates a missing setting from a stored 0, which is the value
        // expected for the design button.
        EXPECT_EQ(static_cast<int>(instance.settings().getProperty(viewKeys().DEFAULT_VIEW, -1)),
                  c.defaultView);
        EXPECT_EQ(shown(), 1);
        // The event is recorded some time after the click, so this waits up to two seconds.
        // Stopping on failure matters because the next line takes the last recorded event.
        ASSERT_TRUE(dispatchUntil([&] { return events.count("v3_onboarding_user_type") > 0; }, 2000));
        EXPECT_EQ(events.named("v3_onboarding_user_type").back().properties().value("preference", ""),
                  c.preference);
        // "Not now" goes on along the chosen track.
        press(flow().getNextButton());
        EXPECT_EQ(shown(), c.stepOneNext);
        EXPECT_EQ(view().getTrack(), c.track);
        // Sends the view switch that the first step of the track waits for: view 2 moves 8 to 9,
        // view 0 moves 2 to 3. This shows that a track chosen by button reacts like one chosen by
        // start step.
        post(QXVMessageNames::SHOW_VIEW, c.explore ? 2 : 0);
        EXPECT_EQ(shown(), c.stepOneNext + 1) << "the track's bus reaction";
    }
}

TEST_F(Onboarding, TheNetworkLossEndsALaterStepOnlyInLocalModeAndWhileShown)
{
    open();
    // A lost connection ends a walkthrough in local mode, so that mode has to be set before the
    // messages below can mean anything.
    pi()->getBackendContentManager()->enterLocalMode();
    runMessageLoopFor(10);
    // The two opening steps stay on show through a loss, even in local mode.
    for (int start : {0, 1})
    {
        begin(start);
        flow().showStep(start);
        post(QXVMessageNames::NETWORK_CONNECTION_LOST);
        EXPECT_EQ(shown(), start);
    }
    begin(8);
    // showStep() leaves the exit step at 8, the start. The 11 expected below is thus set by the
    // reaction to the loss, which notes the step on show before it jumps to 14.
    flow().showStep(11);
    post(QXVMessageNames::NETWORK_CONNECTION_LOST);
    EXPECT_EQ(shown(), 14);
    EXPECT_EQ(flow().getExitStep(), 11) << "where the user was";

    begin(8);
    // With the view hidden, step 8 must stay although two of these messages would move it if it
    // were visible: the loss to 14, and SHOW_VIEW 2 to 9.
    view().setVisible(false);
    for (const char* name :
         {QXVMessageNames::NETWORK_CONNECTION_LOST, QXVMessageNames::CONTENT_QUERY_CHANGED})
        post(name);
    post(QXVMessageNames::SHOW_VIEW, 2);
    EXPECT_EQ(shown(), 8) << "a hidden view is moved by nothing";
}

TEST_F(Onboarding, InCloudModeTheNetworkLossLeavesTheWalkthroughAlone)
{
    FakeBackend fake;
    fake.setFallback(FakeAnswer::withStatus(200));
    // Replaces the address set by the fixture with a backend that answers 200. It has to happen
    // before open(), whose start-up jobs already contact the backend.
    instance.settings().setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
    open();
    auto* content = pi()->getBackendContentManager();
    content->enterCloudMode();
    // The switch to cloud mode is not immediate, so this waits up to five seconds. Without cloud
    // mode the check below would be testing the local case.
    ASSERT_TRUE(dispatchUntil([&] { return content->isCloudMode(); }, 5000));
    begin(2);
    // Step 4 is one that a loss would end in local mode, so staying there is due to the cloud mode
    // and not to the exemption of steps 0 and 1.
    flow().showStep(4);
    post(QXVMessageNames::NETWORK_CONNECTION_LOST);
    // The back-end still answers: the browser stays in cloud mode.
    ASSERT_TRUE(content->isCloudMode());
    EXPECT_EQ(shown(), 4);
}

TEST_F(Onboarding, LoadingAPresetOpensAFactoryPackAndDownloadQueuesTheInstall)
{
    open();
    auto* presets = pi()->getBackendContentManager()->getBrowserSearch<QXVDBPreset>();
    begin(9);
    // Step 10 picks a factory pack when the query names none, so an empty pack is the precondition
    // for the checks that follow.
    ASSERT_TRUE(presets->getQuery().pack.isEmpty());
    // Registered after begin(), because the start resets the searches and would add its own query
    // and view messages to the count.
    RecordingBusListener bus(pi(), {QXVMessageNames::CONTENT_QUERY_CHANGED, QXVMessageNames::SHOW_VIEW});
    press(flow().getNextButton());
    runMessageLoopFor(5);
    EXPECT_EQ(shown(), 10) << "its own query change does not move it";
    const auto pack = presets->getQuery().pack;
    // Either of the two factory packs is accepted, so the test does not depend on which one the
    // step picks.
    EXPECT_TRUE(pack == QXVTessalyOnboardingView::factoryPackUuids[0] ||
                pack == QXVTessalyOnboardingView::factoryPackUuids[1])
        << pack;
    // Must stop the test when it fails, as the next lines index both entries. The order matters
    // too: step 10 switches to view 2 first and changes the query after that.
    ASSERT_EQ(bus.messages.size(), 2u);
    EXPECT_EQ(bus.messages[0].name, QXVMessageNames::SHOW_VIEW);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 2);
    EXPECT_EQ(bus.messages[1].name, QXVMessageNames::CONTENT_QUERY_CHANGED);

    // A query that names a pack keeps it.
    auto query = presets->getQuery();
    query.pack = "user-pack";
    presets->setQuery(query, false);
    // Showing step 10 again runs its show callback a second time, now with a pack already in the
    // query.
    flow().showStep(10);
    EXPECT_EQ(presets->getQuery().pack, "user-pack");

    // Compared as a difference, so that an install job already in the pool would not spoil the
    // check for exactly one more.
    const int before = installJobs();
    begin(0);
    press(flow().getNextButton());
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(flow().getSecondNextButton().getButtonText(), "Download");
    press(flow().getSecondNextButton());
    EXPECT_EQ(installJobs(), before + 1);
    EXPECT_EQ(shown(), 8);
    // Lets the queued install finish, within ten seconds, before the test ends and the fixture is
    // taken down.
    EXPECT_TRUE(dispatchUntil([&] { return installJobs() == 0; }, 10000));
}

// Takes a first run to its end through the cross and checks what finishing writes and reports,
// then does a second run to show that the report is not repeated.
TEST_F(Onboarding, TheCloseCrossJumpsToTheEndAndTheFirstRunReportsOnce)
{
    EventRecorder events;
    open();
    RecordingBusListener bus(pi(), {QXVMessageNames::TOOLTIP_STATE_CHANGED});
    begin(8);
    flow().showStep(12);
    ASSERT_TRUE(flow().getCloseButton().isVisible());
    // The cross does not finish the walkthrough from step 12; it goes to 14, and the tooltips stay
    // off until that step is closed.
    press(flow().getCloseButton());
    EXPECT_EQ(shown(), 14);
    EXPECT_TRUE(flow().isVisible());
    EXPECT_FALSE(setting(globalSettingsKeys().TOOLTIP_STATE));
    // Taken just before the close, so the check below shows that finishing posts exactly one
    // tooltip message.
    const size_t before = bus.messages.size();
    flow().close(); // the cross on 14 (hidden there, the same action)
    EXPECT_FALSE(flow().isVisible());
    EXPECT_TRUE(view().isVisible()) << "only the walkthrough hides";
    // The view left on show takes no click: the editor under it gets each one.
    for (const auto& p : {juce::Point<int>(300, 20), juce::Point<int>(550, 295), juce::Point<int>(100, 600)})
    {
        auto* hit = main->getComponentAt(p);
        // The component hit must be neither the view itself nor anything inside it. A null result
        // fails as well, since some part of the editor has to be there.
        EXPECT_TRUE(hit != nullptr && hit != &view() && !view().isParentOf(hit)) << p.toString();
    }
    EXPECT_TRUE(setting(globalSettingsKeys().TOOLTIP_STATE));
    EXPECT_EQ(bus.messages.size(), before + 1);
    EXPECT_TRUE(setting(globalSettingsKeys().ONBOARDING_FLOW_COMPLETED));
    ASSERT_TRUE(dispatchUntil([&] { return events.count("v3_onboarding_exited") == 1; }, 2000));
    const auto exited = events.named("v3_onboarding_exited")[0].properties();
    EXPECT_EQ(exited.value("exit_step_name", ""), "Explore 1 - Explore View");
    // Reports 8 although step 12 was on show: the run started at 8, and neither showStep() nor the
    // cross changes the exit step.
    EXPECT_EQ(exited.value("exit_step", -1), 8);
    EXPECT_EQ(exited.value("num_steps", -1), 15);

    // After the first run: nothing reported; the tooltips are off during the
    // run and come back as they were when it started.
    begin(2);
    EXPECT_FALSE(view().getRestoreTooltipsOnFinish());
    EXPECT_FALSE(setting(globalSettingsKeys().TOOLTIP_STATE));
    flow().showStep(14);
    press(flow().getNextButton()); // "Start creating"
    EXPECT_FALSE(flow().isVisible());
    // Gives an unwanted second report time to arrive. Without this pause the count could still be
    // 1 simply because the event was on its way.
    runMessageLoopFor(30);
    EXPECT_EQ(events.count("v3_onboarding_exited"), 1);
    EXPECT_TRUE(setting(globalSettingsKeys().TOOLTIP_STATE));

    EXPECT_TRUE(view().isVisible());

    // A finished walkthrough is not brought back or moved by a later message.
    pi()->getBackendContentManager()->enterLocalMode();
    // Kept so that the messages below can be shown to change neither the step nor the exit step.
    // Local mode is set first, as that is where a loss would otherwise act.
    const int ended = shown(), exitStep = flow().getExitStep();
    RecordingBusListener views(pi(), {QXVMessageNames::SHOW_VIEW});
    post(QXVMessageNames::NETWORK_CONNECTION_LOST);
    post(QXVMessageNames::SHOW_VIEW, 2);
    post(QXVMessageNames::CONTENT_QUERY_CHANGED);
    EXPECT_FALSE(flow().isVisible());
    EXPECT_EQ(shown(), ended);
    EXPECT_EQ(flow().getExitStep(), exitStep) << "the loss did not jump to the closing step";
    // The one recorded message is the SHOW_VIEW posted by this test. A step shown by mistake could
    // add its own.
    EXPECT_EQ(views.messages.size(), 1u) << "no step's own view switch ran";
}

// A later run hands the tooltips back as the user had them, also when it was
// started again while it ran (the product hides its view for the new start).
TEST_F(Onboarding, ALaterRunEndsWithTheUsersTooltipSettingEvenWhenStartedAgainMidway)
{
    open();
    // Marks the first run as done, so both passes follow the rule for later runs. It is set after
    // open(), which creates the setting as false.
    instance.settings().setProperty(globalSettingsKeys().ONBOARDING_FLOW_COMPLETED, true);
    // Both values are needed: an ending that simply turned the tooltips on would pass with true
    // and fail with false.
    for (const bool tooltips : {true, false})
    {
        SCOPED_TRACE(tooltips);
        instance.settings().setProperty(globalSettingsKeys().TOOLTIP_STATE, tooltips);
        begin(2);
        EXPECT_FALSE(setting(globalSettingsKeys().TOOLTIP_STATE));
        // The tooltips are off at this point because of the first start. If this start took that
        // as the user's setting, the pass with true would end with false.
        begin(8);
        EXPECT_FALSE(setting(globalSettingsKeys().TOOLTIP_STATE));
        flow().showStep(14);
        press(flow().getNextButton()); // "Start creating"
        EXPECT_FALSE(flow().isVisible());
        EXPECT_TRUE(view().isVisible());
        EXPECT_EQ(setting(globalSettingsKeys().TOOLTIP_STATE), tooltips);
        EXPECT_TRUE(setting(globalSettingsKeys().ONBOARDING_FLOW_COMPLETED));
    }
}

TEST_F(Onboarding, ExitStepNamesAndStartsOutsideTheSteps)
{
    const std::pair<int, const char*> names[] = {{0, "Welcome"},
                                                 {1, "Factory Content"},
                                                 {7, "Engine 6 - Explore Overview"},
                                                 {9, "Explore 2 - Explore Packs"},
                                                 {14, "Completed"},
                                                 {15, ""},
                                                 {-1, ""}};
    // Numbers just outside the steps, 15 and -1, give an empty name.
    for (const auto& [step, name] : names)
        EXPECT_EQ(QXVTessalyOnboardingView::stepName(step), name) << step;
    open();
    flow().setExitStep(7);
    EXPECT_EQ(view().getExitStepName(), "Engine 6 - Explore Overview");

    // A start step the walkthrough does not hold starts at the welcome.
    for (int start : {15, -1})
    {
        // Both numbers miss the range 0 to 14 by one, one on each side.
        begin(start);
        EXPECT_EQ(shown(), 0) << start;
        EXPECT_TRUE(flow().isVisible());
        EXPECT_FALSE(setting(globalSettingsKeys().ONBOARDING_FLOW_COMPLETED)) << "nothing finished";
    }
    begin(); // no value: the welcome
    EXPECT_EQ(shown(), 0);
}

// Checks the click rule twice: directly through the flow's hit test, and through the main view,
// which shows which component would really get the click.
TEST_F(Onboarding, ClicksReachTheHighlightedControlButNotTheBlockedArea)
{
    open();
    begin(9);
    // Step 9 highlights x 334 to 1073 and y 90 to 697, and blocks the strip from x 964. So (400,
    // 300) passes through, (1000, 300) and (1072, 600) are caught by the strip, and (200, 300)
    // lies outside the highlight. The point (340, 95) is near the corner but still within its
    // rounding of 10, so it passes.
    const struct
    {
        int x, y;
        bool caught;
    } points[] = {
        {400, 300, false}, {1000, 300, true}, {200, 300, true}, {340, 95, false}, {1072, 600, true}};
    for (const auto& p : points)
        EXPECT_EQ(flow().hitTest(p.x, p.y), p.caught) << p.x << ", " << p.y;
    // At the main view, a press in the pack area reaches the browser.
    auto* target = main->getComponentAt(400, 300);
    ASSERT_NE(target, nullptr);
    // The hit may be a control deep inside the browser, so any descendant counts as well as the
    // browser itself.
    EXPECT_TRUE(main->getBrowserView().isParentOf(target) || target == &main->getBrowserView());
    EXPECT_EQ(main->getComponentAt(200, 300), &flow());

    begin(0);
    EXPECT_TRUE(flow().hitTest(400, 300)) << "a dimmed step takes every click";
    begin(2);
    // The point lies in the highlight of step 2, which spans x 1 to 79 and y 110 to 172.
    EXPECT_FALSE(flow().hitTest(40, 140)) << "the Engine button";
    auto* engine = main->getComponentAt(40, 140);
    EXPECT_TRUE(main->getLeftBar().isParentOf(engine));
}

TEST_F(Onboarding, TheCalloutIsPlacedBesideItsHighlightAndInsideTheView)
{
    open();
    begin(2);
    auto callout = flow().getCalloutBounds();
    // The highlight's left edge and width plus the gap give 139, the x used again for the buttons
    // below.
    EXPECT_FLOAT_EQ(callout.getX(), 1 + 78 + 60);
    EXPECT_FLOAT_EQ(callout.getWidth(), 300);
    // The highlight is 62 high, so its middle is at 110 + 31 = 141, and an anchor of 0.5 centres
    // the callout there.
    EXPECT_NEAR(callout.getCentreY(), 110 + 31, 0.5);
    // With the second button hidden, the first takes the full 300 width and the bottom 40 pixels
    // of the callout.
    EXPECT_EQ(flow().getNextButton().getBounds(),
              juce::Rectangle<int>(139, static_cast<int>(callout.getBottom()) - 40, 300, 40));
    // A square of 20, set 10 in from the top and from the right: it starts at 409 and ends at 429,
    // and the callout ends at 439.
    EXPECT_EQ(flow().getCloseButton().getBounds(),
              juce::Rectangle<int>(139 + 300 - 30, static_cast<int>(callout.getY()) + 10, 20, 20));
    const auto ring = flow().getHighlightOutline().getBounds();
    // The outline is wider than the highlight because it includes the link to the callout: 78 plus
    // the gap of 60 makes 138, which ends at 139, where the callout begins.
    EXPECT_EQ(ring.getSmallestIntegerContainer(), juce::Rectangle<int>(1, 110, 138, 62))
        << "with the connector";

    begin(0);
    callout = flow().getCalloutBounds();
    // Step 0 has no highlight to sit beside, so the callout is centred across the 1100 wide view.
    // Its vertical centre is 295 and not 360, the middle of the 720 height.
    EXPECT_NEAR(callout.getCentreX(), 550, 0.5);
    EXPECT_NEAR(callout.getCentreY(), 295, 0.5);
    EXPECT_TRUE(flow().getCutOut().isEmpty());
    const auto first = flow().getNextButton().getBounds();
    const auto second = flow().getSecondNextButton().getBounds();
    // The callout of 340 is split at 170. The first button ends one pixel short of the half, and
    // the second starts one pixel past it.
    EXPECT_EQ(first.getWidth(), 169);
    EXPECT_EQ(second.getX(), static_cast<int>(callout.getX() + 170) + 1);
    EXPECT_EQ(first.getY(), second.getY());

    // Covers the steps that have a highlight, where the side and the gap could push a callout over
    // the edge of the 1100 by 720 view.
    for (int step = 2; step <= 14; ++step)
    {
        flow().showStep(step);
        const auto area = flow().getCalloutBounds();
        EXPECT_TRUE(juce::Rectangle<float>(0, 0, 1100, 720).contains(area)) << step;
    }
    flow().showStep(14);
    // The highlight of step 14 has its centre at x 282, so 550 shows that a gap of 0 makes the
    // callout ignore it horizontally.
    EXPECT_NEAR(flow().getCalloutBounds().getCentreX(), 550, 0.5) << "no gap: centred";
}

// Draws the overlay into images and samples single pixels, first without an outline and then with
// one at two scales.
TEST(HighlightOverlay, VeilsAllButTheOutlineAndTakesNoClicks)
{
    QXVHighlightOverlay overlay;
    overlay.setBounds(0, 0, 200, 100);
    overlay.setVisible(true);
    // Both start as true, so the check fails if the call does not write them.
    bool self = true, children = true;
    overlay.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children);
    const auto veil = juce::Colour(0xff282c33).withAlpha(static_cast<juce::uint8>(0x80));
    {
        const auto image = snapshotOf(overlay);
        // Two corners and the middle. The middle is the point that must become clear once an
        // outline is set.
        for (const auto& p : {juce::Point<int>(1, 1), juce::Point<int>(100, 50), juce::Point<int>(198, 98)})
            EXPECT_TRUE(colourIs(pixelAt(image, p.x, p.y), veil.getARGB(), 3)) << p.toString();
    }
    juce::Path outline;
    // Spans x 50 to 150 and y 20 to 80. The samples below are the inside at (100, 50), the top
    // edge at (100, 20) and the left edge at (50, 50).
    outline.addRectangle(50.0f, 20.0f, 100.0f, 60.0f);
    overlay.setHighlightOutline(outline);
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const auto image = snapshotOf(overlay, scale);
        // Takes positions in overlay units and scales them to image pixels, so the same points
        // serve both scales.
        const auto at = [&](int x, int y)
        { return pixelAt(image, static_cast<int>(x * scale), static_cast<int>(y * scale)); };
        // The top eight bits of the pixel are its alpha, and zero means nothing was painted there.
        EXPECT_EQ(at(100, 50) >> 24, 0u) << "the inside stays clear";
        EXPECT_TRUE(colourIs(at(10, 10), veil.getARGB(), 3));
        EXPECT_TRUE(colourIs(at(100, 20), 0xffa6aec0, 3)) << "the ring on the edge";
        EXPECT_TRUE(colourIs(at(50, 50), 0xffa6aec0, 3));
        // The ring is centred on the edge at y 20 and reaches from 19 to 21, so y 23 is already
        // past it.
        EXPECT_EQ(at(100, 23) >> 24, 0u) << "two pixels wide: one inside";
    }
}

TEST_F(Onboarding, TheProductKeepsTheOverlayHiddenAndTheEditorClosesOnAnyStep)
{
    // Both counts are taken before an editor exists, so they are the values to return to once it
    // has closed.
    const int buttonsBefore = QXVButton::getNumInstances();
    const int listenedBefore = static_cast<QXVMessageManager*>(pi()->getMessageManager())
                                   ->getNumRegistrations(QXVMessageNames::NETWORK_CONNECTION_LOST);
    auto& mainView = open();
    auto& overlay = mainView.getHighlightOverlay();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(overlay.getBounds(), mainView.getLocalBounds());
    EXPECT_TRUE(overlay.getHighlightOutline().isEmpty());
    begin(9);
    EXPECT_FALSE(overlay.isVisible()) << "the walkthrough does not use it";

    // The editor closed with the walkthrough on step 9, then the messages that
    // would have moved it: nothing is left to call.
    instance.closeEditor();
    for (const char* name : {QXVMessageNames::CONTENT_QUERY_CHANGED, QXVMessageNames::NETWORK_CONNECTION_LOST,
                             QXVMessageNames::BROWSER_DISPATCH_GLOBAL_PRESET})
        post(name);
    post(QXVMessageNames::SHOW_VIEW, 2);
    runMessageLoopFor(20);
    // The counts must match the start exactly: a button or a bus registration left behind by the
    // closed editor would make them higher.
    EXPECT_EQ(QXVButton::getNumInstances(), buttonsBefore) << "the walkthrough's buttons went with it";
    EXPECT_EQ(static_cast<QXVMessageManager*>(pi()->getMessageManager())
                  ->getNumRegistrations(QXVMessageNames::NETWORK_CONNECTION_LOST),
              listenedBefore)
        << "the view left the bus";
    // A new editor starts hidden, as before.
    auto& again = open();
    EXPECT_FALSE(again.getOnboardingView().isVisible());
}
