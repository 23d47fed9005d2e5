/*
 * Builds the fifteen-step walkthrough over the editor and moves it along as the user works.
 * startWalkthrough fills the step flow on first use, brings the editor to a starting state through
 * bus messages and then hands over to the base. The welcome step's buttons call chooseTrack, which
 * keeps the choice both in track and in the pack step's nextStep; the two have to agree. From then
 * on handleMessage turns page switches, query changes and preset loads into an advance from one
 * particular step. Links, message handling and analytics names all rely on the same step numbers,
 * so renumbering touches all three.
 */
#include "ui/shell/QXVTessalyOnboardingView.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserSearch.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVInstallDefaultContentJob.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVLooks.h"

#include <nlohmann/json.hpp>

#include <array>
#include <memory>

namespace
{
using Step = QXVWalkthroughStep;

// The view numbers of SHOW_VIEW.
constexpr int engineView = QXVMainPage::Engine, effectsView = QXVMainPage::Effects,
              exploreView = QXVMainPage::Explore, playView = QXVMainPage::Play;

// A step that points at an area, with the callout on one side of it.
Step pointing(const char* title, const char* body, int next, juce::Rectangle<float> area, float corner,
              int side, float gap, float anchor, int width)
{
    Step step;
    step.title = title;
    step.body = body;
    step.nextStep = next;
    step.highlightArea = area;
    step.highlightCornerSize = corner;
    step.calloutSide = side;
    step.calloutGap = gap;
    step.calloutAnchor = anchor;
    step.calloutWidth = width;
    return step;
}
} // namespace

QXVTessalyOnboardingView::QXVTessalyOnboardingView(QXVProcessorInterface* processorInterface)
    : QXVOnboardingViewBase(processorInterface)
{
    // handleMessage reacts to these four messages; a branch added there for another one needs its
    // registration as well, unless the base already listens for it.
    listenForMessage(QXVMessageNames::SHOW_VIEW);
    listenForMessage(QXVMessageNames::BROWSER_DISPATCH_GLOBAL_PRESET);
    listenForMessage(QXVMessageNames::NETWORK_CONNECTION_LOST);
    listenForMessage(QXVMessageNames::CONTENT_QUERY_CHANGED);
}

QXVTessalyOnboardingView::~QXVTessalyOnboardingView() = default;

// Sends on the processor's bus with the last two values empty. Without a processor or a bus the
// message is dropped silently, so the step callbacks can call this unchecked.
void QXVTessalyOnboardingView::post(const char* name, const juce::var& value1, const juce::var& value2)
{
    if (processorInterface == nullptr)
        return;
    if (auto* bus = processorInterface->getMessageManager())
        bus->postMessage(name, value1, value2, {}, {});
}

// Steps are linked by nextStep, not by the order of the addStep calls. Design sounds runs 2, 3, 4,
// 5, 6, 7, 14 and Explore presets 8, 9, 10, 11, 12, 13, 14. The "n/6" in a title counts along that
// chain, so inserting a step shifts titles, links and the numbers used in handleMessage. The
// highlight areas are literal coordinates: a layout change has to be repeated here.
void QXVTessalyOnboardingView::addSteps()
{
    auto& flow = walkthroughFlow;
    using S = QXVWalkthroughStep;

    Step welcome;
    welcome.title = "Welcome to";
    welcome.body = "Let's customize Tessaly to support your workflow.\n\n"
                   "Do you prefer designing your own sounds or exploring presets?";
    welcome.primaryButtonText = "Explore presets";
    welcome.secondaryButtonText = "Design sounds";
    welcome.showSecondaryButton = true;
    welcome.showCloseButton = false;
    // The same link serves both answers. The tracks part only after step 1, through the nextStep
    // that chooseTrack writes there.
    welcome.nextStep = 1;
    welcome.onShow = [this] { post(QXVMessageNames::SHOW_VIEW, playView); };
    welcome.onPrimary = [this] { chooseTrack(explorePresets); };
    welcome.onSecondary = [this] { chooseTrack(designSounds); };
    welcome.headerKind = 1;
    welcome.dimAll = true;
    flow.addStep(0, welcome);

    Step packs;
    packs.title = "Included packs";
    packs.body =
        "Great!\n\nAll Tessaly licenses include over 2 GB of presets, wavetables, and samples.\n\n"
        "We recommend that you start downloading the factory packs now. This can also be done later in "
        "Explore or global settings.";
    packs.primaryButtonText = "Not now";
    packs.secondaryButtonText = "Download";
    packs.showSecondaryButton = true;
    packs.showCloseButton = false;
    // Only a starting value: chooseTrack sets it to 8 or 2, and startWalkthrough does the same
    // when it begins inside a track.
    packs.nextStep = 8;
    // The installation is queued on the thread pool instead of running inside the click. Without a
    // processor or a pool nothing is queued.
    packs.onSecondary = [this]
    {
        if (processorInterface != nullptr)
            if (auto* jobs = processorInterface->getThreadPoolManager())
                jobs->addJob(std::make_shared<QXVInstallDefaultContentJob>(processorInterface), {}, {});
    };
    packs.dimAll = true;
    flow.addStep(1, packs);

    // Both tracks end on this step. Its own link is 15, a number no step is added under.
    Step complete =
        pointing("Walkthrough complete",
                 "You're all set!\n\nOur in-app tooltips are always available if you want to learn more.", 15,
                 {267, 3, 30, 30}, 8, S::below, 0, 0.5f, 340);
    complete.primaryButtonText = "Start creating";
    complete.showCloseButton = false;
    flow.addStep(14, complete);

    // The engine track.
    flow.addStep(
        2, pointing("Engine view 1/6",
                    "Click here to open the Engine View.\n\nThe Engine View is where you'll find Tessaly's "
                    "core oscillators, filters, modulators, and more.",
                    3, {1, 110, 78, 62}, 8, S::right, 60, 0.5f, 300));
    Step modules =
        pointing("Engine modules 2/6",
                 "Use the tabs at the top of the Engine View to navigate between the different modules.", 4,
                 {92, 43, 994, 452}, 8, S::below, 28, 0.475f, 375);
    // The step asks for the Engine page itself, so its highlight fits what is on screen whichever
    // way the step was reached.
    modules.onShow = [this] { post(QXVMessageNames::SHOW_VIEW, engineView); };
    flow.addStep(3, modules);
    // The area is QXVTessalyMainView::bottomPanelBounds() but for one unit of width (996 against
    // 995), so the two have to move together.
    flow.addStep(4, pointing("MIDI effects 3/6",
                             "Tessaly's arpeggiator and chord generator are located on the left side of the "
                             "keyboard.\n\nUse the scale dropdown on the right to match your project's key.",
                             5, {92, 568, 996, 144}, 10, S::above, 60, 0.475f, 375));
    flow.addStep(5,
                 pointing("Modulators 4/6",
                          "Use the modulation bar to assign modulation, edit modulators, and switch between "
                          "modulator types.",
                          6, {92, 501, 996, 62}, 10, S::above, 60, 0.475f, 375));
    flow.addStep(
        6, pointing("Effects view 5/6",
                    "You can sculpt your sound further with the Effects View's flexible rack system and "
                    "nine fully-featured effects.",
                    7, {1, 176, 78, 61}, 8, S::right, 60, 0.5f, 300));
    flow.addStep(
        7, pointing("Explore view 6/6",
                    "Looking for fresh inspiration?\n\nExplore new presets, samples, and wavetables with "
                    "Tessaly's cloud-connected Explore View.",
                    14, {1, 240, 78, 62}, 8, S::right, 60, 0.5f, 300));

    // The explore track.
    flow.addStep(
        8, pointing("Explore view 1/6",
                    "Click here to open the Explore View.\n\nTessaly's cloud-connected Explore View is your "
                    "source for inspiring presets and sounds.",
                    9, {1, 238, 78, 62}, 8, S::right, 60, 0.5f, 340));
    Step curated =
        pointing("Curated packs 2/6",
                 "Click on a pack to browse its presets.\n\nExplore expertly designed packs, find out "
                 "what's new, and save your favorites.",
                 10, {334, 90, 739, 607}, 10, S::left, 36, 0.5f, 260);
    curated.onShow = [this] { post(QXVMessageNames::SHOW_VIEW, exploreView); };
    // The blocked strip is the right-hand end of the highlighted area: 964 + 109 and 334 + 739
    // both give 1073, and top and height are equal. Resizing one means resizing the other.
    curated.blockedArea = {964, 90, 109, 607};
    {
        // Loading a preset points at the same area, with its pack list free to click.
        Step load = curated;
        load.title = "Load a preset 3/6";
        load.body = "Click the \"Load\" button to load a preset.\n\n"
                    "Preview and load different presets to find your starting point.";
        load.nextStep = 11;
        load.blockedArea = {};
        // Replaces the callback copied from step 9. The page is requested first; then a pack is
        // picked if the query names none, so the step has presets to offer even when no pack was
        // clicked before.
        load.onShow = [this]
        {
            post(QXVMessageNames::SHOW_VIEW, exploreView);
            pickStartingPack();
        };
        flow.addStep(9, curated);
        flow.addStep(10, load);
    }
    Step pad = pointing("Play view 4/6",
                        "Bring the preset to life using the Play View's interactive macro control pad.", 12,
                        {81, 37, 1004, 506}, 8, S::below, 16, 0.47f, 375);
    pad.onShow = [this] { post(QXVMessageNames::SHOW_VIEW, playView); };
    flow.addStep(11, pad);
    flow.addStep(12, pointing("Session key & scale 5/6",
                              "Some presets use a key and scale to create melodies or chords.\n\n"
                              "Match your project's key here.",
                              13, {963, 584, 120, 120}, 8, S::above, 60, 0.5f, 340));
    // One highlight for two buttons: y runs from 110 to 236, over the Engine area of step 2 (110
    // to 172) and nearly all of the Effects area of step 6 (176 to 237).
    flow.addStep(
        13, pointing("Engine & Effects 6/6",
                     "Want to go deeper?\n\nThe Engine and Effects views are where you'll find oscillators, "
                     "modulators, MIDI effects, and more.\n\nTake full control when you need it.",
                     14, {1, 110, 78, 126}, 8, S::right, 60, 0.5f, 300));
}

// Records the welcome answer. Explore presets links step 1 to step 8 and makes Play the default
// page; Design sounds links it to step 2 and makes Engine the default. The link and track are set
// before the processor check, so the walkthrough branches correctly without a processor too; only
// the setting and the analytics event are then skipped.
void QXVTessalyOnboardingView::chooseTrack(Track chosen)
{
    const bool explore = chosen == explorePresets;
    // The flow keeps its own steps, as the locals of addSteps are gone by now, so a change to an
    // added step has to go through findStep.
    if (auto* packs = walkthroughFlow.findStep(1))
        packs->nextStep = explore ? 8 : 2;
    track = chosen;
    if (processorInterface == nullptr)
        return;
    // The main view opens on this page when the session has no stored page of its own.
    if (auto* settings = processorInterface->getGlobalInfo())
        settings->setProperty(viewKeys().DEFAULT_VIEW, explore ? playView : engineView);
    if (auto* analytics = processorInterface->getAnalyticsManager())
        analytics->postEvent("v3_onboarding_user_type",
                             nlohmann::json{{"preference", explore ? "explore_presets" : "design_sounds"}});
}

void QXVTessalyOnboardingView::pickStartingPack()
{
    auto* content = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    auto* search = content != nullptr ? content->getBrowserSearch<QXVDBPreset>() : nullptr;
    if (search == nullptr)
        return;
    // This is a copy: the pack written below takes effect only through setQuery, and the query's
    // other fields are passed back as they were.
    auto query = search->getQuery();
    // A pack the user has already chosen is left alone.
    if (query.pack.isNotEmpty())
        return;
    juce::Random random; // freshly seeded
    query.pack = factoryPackUuids[random.nextBool() ? 1 : 0];
    search->setQuery(query, true);
}

// Steps 2 to 7 start on the design track and 8 to 13 on the explore track. Any other start has no
// track, and page switches then advance nothing until chooseTrack runs.
void QXVTessalyOnboardingView::startWalkthrough(int startStep)
{
    // Hidden while the editor is prepared: the messages posted below must not
    // move a walkthrough that is still on show from an earlier start.
    setVisible(false);
    // Steps are added once and reused by later starts, so a nextStep written during an earlier run
    // is still there.
    if (walkthroughFlow.getNumSteps() == 0)
        addSteps();
    auto* packs = walkthroughFlow.findStep(1);
    // A start inside a track bypasses the welcome question, so link and track are set here as
    // chooseTrack would. Starting at 10, for example, gives link 8 and explorePresets. The
    // DEFAULT_VIEW setting is not touched, since the user answered nothing.
    if (startStep >= 8 && startStep <= 13)
    {
        if (packs != nullptr)
            packs->nextStep = 8;
        track = explorePresets;
    }
    else if (startStep >= 2 && startStep <= 7)
    {
        if (packs != nullptr)
            packs->nextStep = 2;
        track = designSounds;
    }
    else
        track = noTrack;

    post(QXVMessageNames::SHOW_VIEW, playView);
    post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 0);
    post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 3);
    post(QXVMessageNames::CLOSE_MODULATOR_POPUP);
    if (processorInterface != nullptr)
        if (auto* content = processorInterface->getBackendContentManager())
            content->resetAllQueries();
    post(QXVMessageNames::BROWSER_VIEW_TAB_CLICKED, 2, true);
    QXVOnboardingViewBase::startWalkthrough(startStep);
}

void QXVTessalyOnboardingView::handleMessage(const QXVMessage* message)
{
    // Only a running walkthrough follows the editor: a finished one is moved by nothing.
    if (message == nullptr || !isVisible() || !isWalkthroughRunning())
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::SHOW_VIEW)
    {
        // A message without a value converts to 0, which is the Engine page.
        const int view = static_cast<int>(message->value1);
        // Finds the step whose request this page switch fulfils; -1 means none. On the design
        // track, opening Effects gives 6, "Effects view 5/6", whose link leads to 7. On the
        // explore track Engine and Effects both give 13, because that step highlights both
        // buttons. Play fulfils no step on either track.
        int from = -1;
        if (track == designSounds)
            from = view == engineView ? 2 : view == effectsView ? 6 : view == exploreView ? 7 : -1;
        else if (track == explorePresets)
            from = view == engineView || view == effectsView ? 13 : view == exploreView ? 8 : -1;
        if (from >= 0)
            walkthroughFlow.advanceFromStep(from);
    }
    else if (name == QXVMessageNames::CONTENT_QUERY_CHANGED)
        walkthroughFlow.advanceFromStep(9);
    else if (name == QXVMessageNames::BROWSER_DISPATCH_GLOBAL_PRESET)
        walkthroughFlow.advanceFromStep(10);
    else if (name == QXVMessageNames::NETWORK_CONNECTION_LOST)
    {
        // A missing content manager counts as not being in cloud mode, so the walkthrough ends in
        // that case too. Steps 0 and 1 stay on show whatever the connection does.
        auto* content =
            processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
        const bool cloud = content != nullptr && content->isCloudMode();
        if (walkthroughFlow.getShownStep() >= 2 && !cloud)
        {
            // The exit step has to be stored before showStep changes the shown step. If the
            // connection drops on step 9, getExitStepName then reports "Explore 2 - Explore
            // Packs".
            walkthroughFlow.setExitStep(walkthroughFlow.getShownStep());
            walkthroughFlow.showStep(finishStep);
        }
    }
    // HIDE_ALL_FLOATING_PANELS (which the start itself posts) leaves the walkthrough on show.
}

std::string QXVTessalyOnboardingView::stepName(int step)
{
    // Indexed by step number, so the order follows the numbers of addSteps. Keep the array size
    // equal to the number of names: a missing entry would be a null pointer, from which no
    // std::string may be built.
    static const std::array<const char*, 15> names{"Welcome",
                                                   "Factory Content",
                                                   "Engine 1 - Engine View",
                                                   "Engine 2 - Engine Modules",
                                                   "Engine 3 - Keyboard",
                                                   "Engine 4 - Modulators",
                                                   "Engine 5 - Effects View",
                                                   "Engine 6 - Explore Overview",
                                                   "Explore 1 - Explore View",
                                                   "Explore 2 - Explore Packs",
                                                   "Explore 3 - Explore Load Preset",
                                                   "Explore 4 - Play XY Pad",
                                                   "Explore 5 - Play Key & Scale",
                                                   "Explore 6 - Engine Overview",
                                                   "Completed"};
    return step >= 0 && step < static_cast<int>(names.size()) ? names[static_cast<size_t>(step)] : "";
}

// Names the step held as the flow's exit step; a number outside 0 to 14 gives an empty name.
std::string QXVTessalyOnboardingView::getExitStepName()
{
    return stepName(walkthroughFlow.getExitStep());
}
