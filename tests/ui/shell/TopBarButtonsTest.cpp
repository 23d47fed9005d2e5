/*
 * Presses and ticks the top bar's buttons against a processor instance and checks the messages,
 * icons, busy state, notification dot and sub-preset files that result. Busy states come from jobs
 * whose work is replaced by a wait on a Hold: a test starts the job, calls the button's tick,
 * reads isShowingBusy, then sets released and ticks again. The fixture owns the holds and the jobs
 * only refer to them, so TearDown releases every hold before it empties the pool. Posted messages
 * are read only after the message loop has run for a few milliseconds.
 */
#include "ui/FileChooserHook.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVSupportFolders.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserSearchRequest.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVDownloadAllJob.h"
#include "managers/library/QXVRebuildDatabaseJob.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVSubPresetActions.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/requests/QXVUpdateIssues.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "support/TestJobs.h"
#include "ui/toolkit/QXVTopBarButtons.h"

#include <QXVBinaryData.h>

#include <atomic>
#include <map>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::waitFor;
using tessaly::test::waitUntilNoJobs;

namespace
{
// Builds a single, undragged click at (12, 12), the middle of a button 24 wide, with the target as
// both event component and originator.
juce::MouseEvent pressAt(juce::Component& target, bool right = false)
{
    const auto mods = right ? juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)
                            : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {12.0f, 12.0f}, mods, 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(),
                            {12.0f, 12.0f}, juce::Time::getCurrentTime(), 1, false);
}

// Calls mouseDown directly, so no desktop window is needed and no mouse-up follows: the tests see
// only what a button does on the press itself.
void press(juce::Component& button, bool right = false)
{
    button.mouseDown(pressAt(button, right));
}

// A job of the named class held running on its pool thread until released.
struct Hold
{
    // Both flags are atomic because they cross threads: the test sets released and the pool thread
    // reads it, while started goes the other way.
    std::atomic<bool> released{false};
    std::atomic<bool> started{false};

    juce::ThreadPoolJob::JobStatus run(juce::ThreadPoolJob& job)
    {
        // Set before the wait, so a test can tell a job that is being held from one that is still
        // queued.
        started = true;
        // shouldExit ends the wait as well, so a pool that asks the job to stop is not blocked by
        // a hold nobody released.
        while (!released.load() && !job.shouldExit())
            juce::Thread::sleep(1);
        return juce::ThreadPoolJob::jobHasFinished;
    }
};

// Replaces only runJob, so the object is still a Base to any code that looks at job types, but
// Base's own work never runs. The constructor takes the hold first and forwards the remaining
// arguments to Base.
template <typename Base> struct Held : Base
{
    template <typename... Args>
    explicit Held(Hold& h, Args&&... args) : Base(std::forward<Args>(args)...), hold(h)
    {
    }
    juce::ThreadPoolJob::JobStatus runJob() override { return hold.run(*this); }
    // Not owned: the Hold must outlive the job's run.
    Hold& hold;
};

// A content download that stands in the request list, running until
// released, then finished.
template <typename T> struct HeldDownload : QXVContentDownloadRequest<T>
{
    HeldDownload(QXVProcessorInterface* p, Hold& h) : QXVContentDownloadRequest<T>(p), hold(h) {}
    juce::ThreadPoolJob::JobStatus runJob() override
    {
        // The state moves to Running before the wait and to Finished after it, so a test can wait
        // on the state alone without watching the pool.
        this->state = static_cast<int>(QXVRequestState::Running);
        hold.run(*this);
        this->state = static_cast<int>(QXVRequestState::Finished);
        return juce::ThreadPoolJob::jobHasFinished;
    }
    std::string getDataString() override
    {
        // The address makes the string different for any two downloads alive at the same time.
        return "held " + std::to_string(reinterpret_cast<uintptr_t>(this));
    }
    bool needsContentFolder() override { return false; }
    Hold& hold;
};

// Gives each test its own processor instance, plus holds that stay valid for as long as jobs may
// use them.
class TopBarButtons : public ::testing::Test
{
protected:
    // Runs even when an ASSERT has ended the test early, so a job still held at that point is let
    // go here. Releasing comes first so that the pool threads can leave their wait loops before
    // the jobs are removed.
    void TearDown() override
    {
        for (auto* hold : holds)
            hold->released = true;
        pool().removeAllJobs();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVThreadPoolManager& pool() { return *pi()->getThreadPoolManager(); }
    QXVGlobalInfo& settings() { return instance.settings(); }

    // Each Hold is allocated separately, so the reference handed out stays valid when the vectors
    // grow; a test may keep several at once.
    Hold& newHold()
    {
        ownedHolds.push_back(std::make_unique<Hold>());
        holds.push_back(ownedHolds.back().get());
        return *ownedHolds.back();
    }
    // Adds the job and waits until it runs.
    void runHeld(std::shared_ptr<QXVThreadPoolJobBase> job, Hold& hold)
    {
        // The job is moved in, but callers keep their own shared pointer when they need to ask
        // about it later. Waiting for started means that a tick made after this call finds the job
        // running, not queued.
        pool().addJob(std::move(job), {}, {});
        ASSERT_TRUE(waitFor([&] { return hold.started.load(); }, 5000));
    }

    // Members are built from top to bottom and destroyed in reverse: folders is in place before
    // the instance starts and outlasts it. The holds are destroyed before the instance, which is
    // why the jobs must be ended in TearDown and not left to the destructors.
    ScopedTestFolders folders;
    Instance instance;
    std::vector<std::unique_ptr<Hold>> ownedHolds;
    std::vector<Hold*> holds;
};

// Joins the names in order of arrival, so one string comparison checks order, number and identity
// together; no messages give an empty string.
juce::String names(const std::vector<QXVMessage>& messages)
{
    juce::StringArray texts;
    for (const auto& m : messages)
        texts.add(m.name);
    return texts.joinIntoString(", ");
}

// Compares the address of the icon's data, not its bytes, so a button passes only if its icon
// points at the embedded resource itself. A button without a style counts as not having the icon.
bool hasIcon(const QXVButton& button, const void* data, int size)
{
    return button.style != nullptr && button.style->icon.getRawData() == data &&
           button.style->icon.getRawSize() == static_cast<size_t>(size);
}
} // namespace

TEST_F(TopBarButtons, EachPressPostsItsMessagesInOrderWhicheverMouseButton)
{
    QXVTopBarTooltipButton tooltip(pi(), 1);
    QXVTopBarUserAccountButton account(pi(), 1);
    QXVTopBarNotificationButton notification(pi());
    QXVTopBarSaveButton save(pi(), 1);
    QXVTopBarCloudStatusButton cloud(pi());
    const struct
    {
        juce::Component* button;
        const char* expected;
    } cases[] = {
        {&tooltip, "TOOLTIP_STATE_CHANGED"},
        {&account, "CLOSE_MOD_MATRIX, OPEN_ACCOUNT_VIEW"},
        {&notification, "CLOSE_MOD_MATRIX, SHOW_ACTIONABLE_ISSUE_POPUP"},
        {&save, "CLOSE_MOD_MATRIX, SHOW_SAVE_PRESET_VIEW"},
        {&cloud, "CLOSE_MOD_MATRIX, SHOW_EXPLORE_VIEW"},
    };
    for (const auto& c : cases)
        for (const bool right : {false, true})
        {
            // A fresh listener for each press keeps earlier messages out of the result. It listens
            // for all the messages in the table, so a button that posted another button's message
            // would fail too.
            RecordingBusListener bus(
                pi(), {QXVMessageNames::TOOLTIP_STATE_CHANGED, QXVMessageNames::CLOSE_MOD_MATRIX,
                       QXVMessageNames::OPEN_ACCOUNT_VIEW, QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP,
                       QXVMessageNames::SHOW_SAVE_PRESET_VIEW, QXVMessageNames::SHOW_EXPLORE_VIEW});
            press(*c.button, right);
            runMessageLoopFor(20);
            EXPECT_EQ(names(bus.messages), c.expected) << (right ? "right press" : "left press");
        }
    // Nothing in this test sets a size, so the width of 24 comes from the buttons themselves.
    for (auto* button : std::initializer_list<QXVButton*>{&tooltip, &account, &notification, &save, &cloud})
        EXPECT_EQ(button->getBounds().getWidth(), 24);
}

TEST_F(TopBarButtons, TheTooltipButtonMirrorsTheStoredSetting)
{
    const auto& key = globalSettingsKeys().TOOLTIP_STATE;
    // The processor stores true when the key is absent; the button starts from the stored value.
    EXPECT_TRUE(QXVTopBarTooltipButton(pi(), 1).getToggleState());
    settings().setProperty(key, false);
    // Made after the setting was written, since the starting state is taken at construction.
    QXVTopBarTooltipButton button(pi(), 1);
    EXPECT_FALSE(button.getToggleState());
    press(button);
    // The fallback is the opposite of the expected value, here and after the second press, so a
    // missing key fails the check instead of passing by default.
    EXPECT_TRUE(static_cast<bool>(settings().getProperty(key, false)));
    EXPECT_TRUE(button.getToggleState());
    press(button);
    EXPECT_FALSE(static_cast<bool>(settings().getProperty(key, true)));
    EXPECT_FALSE(button.getToggleState());

    // Writes the setting behind the button's back: the button keeps its old state until the
    // message makes it read the stored value again.
    settings().setProperty(key, true);
    runMessageLoopFor(20);
    EXPECT_FALSE(button.getToggleState()) << "only the message moves it";
    pi()->getMessageManager()->postMessage(QXVMessageNames::TOOLTIP_STATE_CHANGED, {}, {}, {}, {});
    runMessageLoopFor(20);
    EXPECT_TRUE(button.getToggleState());
}

TEST_F(TopBarButtons, VariantOneShowsTheTopBarIconsAndAnyOtherTheEffectBarIcons)
{
    using namespace QXVBinaryData;
    EXPECT_TRUE(hasIcon(QXVTopBarTooltipButton(pi(), 1), Tessaly_TopBar_Tooltip_Icon_svg,
                        Tessaly_TopBar_Tooltip_Icon_svgSize));
    // Variants 0 and 2 both stand for "any other" in this test, and 1 is the one value singled
    // out.
    EXPECT_TRUE(
        hasIcon(QXVTopBarTooltipButton(pi(), 0), Question_Effect_Topbar_svg, Question_Effect_Topbar_svgSize));
    EXPECT_TRUE(hasIcon(QXVTopBarUserAccountButton(pi(), 1), Tessaly_TopBar_User_Account_Icon_svg,
                        Tessaly_TopBar_User_Account_Icon_svgSize));
    EXPECT_TRUE(
        hasIcon(QXVTopBarUserAccountButton(pi(), 2), User_Effect_Topbar_svg, User_Effect_Topbar_svgSize));
    EXPECT_TRUE(hasIcon(QXVTopBarSaveButton(pi(), 1), Tessaly_TopBar_Preset_Save_Icon_svg,
                        Tessaly_TopBar_Preset_Save_Icon_svgSize));
    EXPECT_TRUE(hasIcon(QXVTopBarSaveButton(pi(), 0), Save_Effect_Topbar_svg, Save_Effect_Topbar_svgSize));
    // The settings button is the exception to the test's name: its icon is the same for both
    // variants.
    for (const int variant : {0, 1})
        EXPECT_TRUE(hasIcon(QXVTopBarSettingsButton(pi(), variant), Tessaly_TopBar_Global_Settings_Icon_svg,
                            Tessaly_TopBar_Global_Settings_Icon_svgSize));
    EXPECT_TRUE(hasIcon(QXVTopBarNotificationButton(pi()), Tessaly_TopBar_Notification_Bell_svg,
                        Tessaly_TopBar_Notification_Bell_svgSize));
    EXPECT_TRUE(hasIcon(QXVTopBarRandomPresetButton(pi()), Randomize_Effect_Topbar_svg,
                        Randomize_Effect_Topbar_svgSize));

    // Colours and toggling: only the tooltip button toggles; the cloud button
    // takes the first two colours twice.
    QXVTopBarTooltipButton tooltip(pi(), 1);
    QXVTopBarCloudStatusButton cloud(pi());
    QXVTopBarSaveButton save(pi(), 1);
    EXPECT_TRUE(tooltip.getClickingTogglesState());
    EXPECT_FALSE(save.getClickingTogglesState());
    EXPECT_FALSE(cloud.getClickingTogglesState());
    EXPECT_EQ(tooltip.style->colourOn.getARGB(), 0xfffbcb15u);
    EXPECT_EQ(tooltip.style->colourOnOver.getARGB(), 0xffa78500u);
    EXPECT_EQ(cloud.style->colourOn.getARGB(), 0xffa6aec0u);
    EXPECT_EQ(cloud.style->colourOnOver.getARGB(), 0xffe4e4ebu);
    EXPECT_TRUE(tooltip.getTooltip().startsWith("Tooltip Mode"));
    EXPECT_EQ(QXVTopBarNotificationButton(pi()).getTooltip(), "Notifications");
}

TEST_F(TopBarButtons, TheNotificationDotShowsWhileAnIssueWaitsAndTheButtonIsIdle)
{
    // The start-up jobs may still add their notices on a busy machine: let them finish first.
    ASSERT_TRUE(waitUntilNoJobs(*pi()->getThreadPoolManager(), 20000));
    runMessageLoopFor(30);
    auto* issues = pi()->getActionableIssueManager();
    for (const auto& issue : issues->getIssues())
        issues->removeIssue(issue);
    QXVTopBarNotificationButton button(pi());
    // Samples the centre of the dot: the area starts at (16, 2) and is 6 by 6, so the centre is
    // (16 + 3, 2 + 3) = (19, 5).
    const auto dot = [&] { return pixelAt(snapshotOf(button), 19, 5); };
    // Lists the titles still present, so that a failure shows which notice lit the dot.
    const auto waiting = [&]
    {
        juce::StringArray titles;
        for (const auto& issue : issues->getIssues())
            titles.add(issue->getTitle());
        return titles.joinIntoString(", ").toStdString();
    };
    EXPECT_EQ(button.getDotArea(), juce::Rectangle<float>(16, 2, 6, 6));
    EXPECT_FALSE(colourIs(dot(), 0xffff4647)) << "notices waiting: " << waiting();

    pi()->getActionableIssueManager()->addIssue(
        std::make_shared<QXVIssues::ForcedVersionDownloadNotification>(pi()), false, false);
    runMessageLoopFor(30);
    EXPECT_TRUE(colourIs(dot(), 0xffff4647));

    // Busy: the dot and the bell give way to the animation.
    auto& hold = newHold();
    runHeld(std::make_shared<Held<QXVDownloadUpdateJob>>(hold, pi()), hold);
    // Ticks by hand, so the busy state is brought up to date at a known moment.
    button.tick();
    ASSERT_TRUE(button.isShowingBusy());
    EXPECT_FALSE(colourIs(dot(), 0xffff4647));
    auto& animation = button.getLoadingAnimation();
    EXPECT_TRUE(animation.isVisible());
    // Centred in the 24-wide button: 5 + 14 + 5. Its right edge is at x = 19, exclusive, so the
    // sampled pixel at x = 19 lies just outside the animation and shows whether the dot itself was
    // painted.
    EXPECT_EQ(animation.getBounds(), juce::Rectangle<int>(5, 5, 14, 14));
    EXPECT_TRUE(animation.isCallingVBlankCallback());
    EXPECT_FLOAT_EQ(animation.dotSize, 2.5f);
    bool self = true, children = true;
    // Both flags start as true, so the call has to clear self. The animation then lets presses
    // through to the button under it.
    animation.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);

    hold.released = true;
    // The comma expression ticks the button on every poll and then reads its state, so the wait
    // ends when the button notices the end of the job or when the pool is empty.
    ASSERT_TRUE(dispatchUntil(
        [&] { return pool().getNumJobs() == 0 || (button.tick(), !button.isShowingBusy()); }, 5000));
    // The wait can end on the empty pool without a tick, so one more is made before the state is
    // read. The issue was never removed, so the dot must come back.
    button.tick();
    EXPECT_FALSE(button.isShowingBusy());
    EXPECT_FALSE(animation.isVisible());
    EXPECT_FALSE(animation.isCallingVBlankCallback());
    EXPECT_TRUE(colourIs(dot(), 0xffff4647));
}

// Goes through the activities one by one, each with its own hold, and checks the button both while
// the activity lasts and after it ends.
TEST_F(TopBarButtons, TheCloudButtonIsBusyForTheActivitiesThatFetchContent)
{
    // Content is fetched only from a server: one is set (the held downloads send nothing).
    settings().setProperty(globalSettingsKeys().BACKEND_URL, "http://127.0.0.1:1");
    QXVTopBarCloudStatusButton button(pi());
    button.tick();
    EXPECT_FALSE(button.isShowingBusy());

    // Ordinary downloads of every kind count until finished; a stale refetch does not.
    {
        auto& hold = newHold();
        auto stale = std::make_shared<HeldDownload<QXVDBPreset>>(pi(), hold);
        // Marked before it is added, so the request is never in the list as an ordinary download.
        stale->staleRedownload = true;
        pi()->getRequestManager()->addRequest(stale);
        button.tick();
        EXPECT_FALSE(button.isShowingBusy()) << "a stale refetch";
        hold.released = true;
    }
    auto& sample = newHold();
    auto& wavetable = newHold();
    auto sampleDownload = std::make_shared<HeldDownload<QXVDBSample>>(pi(), sample);
    auto wavetableDownload = std::make_shared<HeldDownload<QXVDBWavetable>>(pi(), wavetable);
    pi()->getRequestManager()->addRequest(sampleDownload);
    pi()->getRequestManager()->addRequest(wavetableDownload);
    // No wait for started here: an ordinary download must count from the moment it is in the
    // request list, whether or not its thread has begun.
    button.tick();
    EXPECT_TRUE(button.isShowingBusy());
    sample.released = true;
    // Waits for the finished state rather than for the job to leave the pool, because the state is
    // what must stop a download from counting.
    ASSERT_TRUE(waitFor([&] { return sampleDownload->state.load() == 2; }, 5000));
    button.tick();
    EXPECT_TRUE(button.isShowingBusy()) << "the wavetable download still runs";
    wavetable.released = true;
    ASSERT_TRUE(waitFor([&] { return wavetableDownload->state.load() == 2; }, 5000));
    button.tick();
    EXPECT_FALSE(button.isShowingBusy());

    // Jobs count while they run.
    const auto busyWhile = [&](auto makeJob, const char* what)
    {
        // Takes a factory instead of a finished job because each job needs its hold at
        // construction.
        auto& hold = newHold();
        auto job = makeJob(hold);
        runHeld(job, hold);
        button.tick();
        EXPECT_TRUE(button.isShowingBusy()) << what;
        hold.released = true;
        // The job must be gone from the pool before the next tick, or the button could still find
        // it there. The shared pointer kept here makes that question possible.
        ASSERT_TRUE(waitFor([&] { return !pool().containsJob(job); }, 5000)) << what;
        button.tick();
        EXPECT_FALSE(button.isShowingBusy()) << what;
    };
    busyWhile(
        [&](Hold& h)
        {
            // The query data can stay empty, since the search itself is never run.
            return std::make_shared<Held<QXVBrowserSearchRequest<QXVDBSample>>>(h, pi(),
                                                                                QXVBackendSearchQueryData{});
        },
        "sample search");
    busyWhile(
        [&](Hold& h)
        {
            return std::make_shared<Held<QXVBrowserSearchRequest<QXVDBPreset>>>(h, pi(),
                                                                                QXVBackendSearchQueryData{});
        },
        "preset search");
    busyWhile([&](Hold& h)
              { return std::make_shared<Held<QXVDownloadAllJob<QXVDBWavetable>>>(h, pi(), "pack"); },
              "download-all");
    busyWhile([&](Hold& h) { return std::make_shared<Held<QXVRebuildDatabaseJob>>(h, pi()); }, "rebuild");

    // A pack search is no content search; an update download is not the cloud button's.
    for (const bool pack : {true, false})
    {
        // Neither job is waited for after its release. The first may still be ending while the
        // second starts, which does no harm because the button must stay idle for both.
        auto& hold = newHold();
        std::shared_ptr<QXVThreadPoolJobBase> job;
        if (pack)
            job = std::make_shared<Held<QXVBrowserSearchRequest<QXVDBPresetPack>>>(
                hold, pi(), QXVBackendSearchQueryData{});
        else
            job = std::make_shared<Held<QXVDownloadUpdateJob>>(hold, pi());
        runHeld(job, hold);
        button.tick();
        EXPECT_FALSE(button.isShowingBusy()) << (pack ? "pack search" : "update download");
        hold.released = true;
    }
}

TEST_F(TopBarButtons, AQueuedDownloadAllCountsOnlyOnceItRuns)
{
    QXVTopBarCloudStatusButton button(pi());
    auto& blocker = newHold();
    auto& queued = newHold();
    auto downloadAll = std::make_shared<Held<QXVDownloadAllJob<QXVDBSample>>>(queued, pi(), "pack");
    // The pool type is read from the download job and given to the blocker as well, so that both
    // compete for the same single thread.
    pool().setPoolThreadCount(downloadAll->poolType, 1);
    // A plain job occupies the pool's only thread.
    auto plain = std::make_shared<Held<QXVThreadPoolJobLambda>>(
        blocker, "plain", [] {}, downloadAll->poolType);
    runHeld(plain, blocker);
    // Added directly and not through runHeld, which would wait for a start that cannot happen
    // while the blocker holds the thread.
    pool().addJob(downloadAll, {}, {});
    runMessageLoopFor(20);
    button.tick();
    EXPECT_FALSE(queued.started.load());
    EXPECT_FALSE(button.isShowingBusy()) << "queued, not started";
    // Frees the only thread, so the queued job starts; its own hold then keeps it running while
    // the button is ticked.
    blocker.released = true;
    ASSERT_TRUE(waitFor([&] { return queued.started.load(); }, 5000));
    button.tick();
    EXPECT_TRUE(button.isShowingBusy());
}

TEST_F(TopBarButtons, TheCloudIconFollowsTheModeWithinOneTick)
{
    using namespace QXVBinaryData;
    auto* content = dynamic_cast<QXVBackendContentManager*>(pi()->getBackendContentManager());
    ASSERT_NE(content, nullptr);
    // The mode is set before the button is made, so the first icon check needs no tick; the later
    // changes are each followed by exactly one. Going to cloud and back covers both directions.
    content->setCloudMode(false, false);
    QXVTopBarCloudStatusButton button(pi());
    EXPECT_TRUE(hasIcon(button, Tessaly_TopBar_Local_Icon_svg, Tessaly_TopBar_Local_Icon_svgSize));
    content->setCloudMode(true, false);
    button.tick();
    EXPECT_TRUE(button.isShowingCloudMode());
    EXPECT_TRUE(hasIcon(button, Tessaly_TopBar_Cloud_Icon_svg, Tessaly_TopBar_Cloud_Icon_svgSize));
    content->setCloudMode(false, false);
    button.tick();
    EXPECT_TRUE(hasIcon(button, Tessaly_TopBar_Local_Icon_svg, Tessaly_TopBar_Local_Icon_svgSize));
}

//==============================================================================
namespace
{
constexpr int testModule = 60;
const juce::String testKind = "Test Kind";
} // namespace

TEST_F(TopBarButtons, TheEffectBarSaveButtonSavesTheModulesSubPresetToTheChosenFile)
{
    // Stands in for the file dialog: it records each request, and the test plays the user through
    // answer.
    FileChooserHook hook;
    // Held by pointer so that the test can destroy the button while a chooser is still open.
    auto button = std::make_unique<QXVTopBarSaveButton>(pi(), 0);
    button->savesSubPreset = true;
    button->moduleNumber = testModule;
    button->subPresetKind = testKind;
    const auto userFolder = getSubPresetsSubfolder(testKind).getChildFile("User");
    // Removed first, so that finding the folder after the press proves that the press created it.
    ASSERT_TRUE(userFolder.deleteRecursively());

    RecordingBusListener bus(pi(),
                             {QXVMessageNames::SHOW_SAVE_PRESET_VIEW, QXVMessageNames::CLOSE_MOD_MATRIX});
    press(*button);
    ASSERT_EQ(hook.requests.size(), 1u);
    const auto& request = hook.requests.back();
    EXPECT_EQ(request.title, "Save preset");
    EXPECT_EQ(request.start, userFolder);
    EXPECT_TRUE(userFolder.isDirectory()) << "created";
    EXPECT_EQ(request.patterns, "*.xml");
    // The flags are bits in one number, so each is tested alone and further ones may be set.
    EXPECT_NE(request.flags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_NE(request.flags & juce::FileBrowserComponent::canSelectFiles, 0);
    EXPECT_NE(request.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);

    // An empty file is the answer of a user who cancels.
    hook.answer({});
    EXPECT_EQ(userFolder.getNumberOfChildFiles(juce::File::findFiles), 0) << "cancelled: nothing written";

    press(*button);
    // The preset's name comes from the chosen file without its extension: "Warm.xml" is recorded
    // as "Warm".
    hook.answer(userFolder.getChildFile("Warm.xml"));
    const auto saved = juce::parseXML(userFolder.getChildFile("Warm.xml"));
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->toString().contains("SubPresetName=\"Warm\""));
    // Gives any posted message time to arrive; without this the empty list would prove nothing.
    runMessageLoopFor(20);
    EXPECT_TRUE(bus.messages.empty()) << "no save view in sub-preset mode";

    // The button gone while its chooser is open: the late answer does nothing.
    press(*button);
    button.reset();
    hook.answer(userFolder.getChildFile("Late.xml"));
    EXPECT_FALSE(userFolder.getChildFile("Late.xml").exists());
}

TEST_F(TopBarButtons, TheRandomButtonLoadsAnyOtherSubPresetOfItsKind)
{
    auto& actions = pi()->getPresetManager()->getSubPresetActions();
    // Asks for the state tree anew on each call, so the name read after a load belongs to the
    // module's current state.
    auto node = [&] { return pi()->getAudioGraphManager()->getNodeStateTree(testModule); };
    const auto subPresetName = [&] { return node()["SubPresetName"].toString(); };
    // Each file records a name of its own, so the loaded one is known by it.
    const std::map<juce::String, juce::String> files{{"User/Default.xml", "user-default"},
                                                     {"User/Warm.xml", "user-warm"},
                                                     {"Factory/Default.xml", "factory-default"},
                                                     {"Factory/Cold.xml", "factory-cold"}};
    const auto write = [&](const juce::String& path, const juce::String& recorded)
    {
        // The recorded name differs from the file name on purpose: two files are called
        // Default.xml, and only the recorded name tells them apart.
        auto tree = actions.createSubPresetTree(testModule, recorded);
        const auto file = getSubPresetsSubfolder(testKind).getChildFile(path);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(tree.createXml()->writeTo(file));
    };
    for (const auto& [path, recorded] : files)
        write(path, recorded);

    QXVTopBarRandomPresetButton button(pi());
    button.moduleNumber = testModule;
    button.subPresetKind = testKind;
    RecordingBusListener bus(pi(), {QXVMessageNames::SUB_PRESET_LOAD_FINISHED});
    std::map<juce::String, int> loads;
    for (int i = 0; i < 500; ++i)
    {
        // Puts the held name back before every press, so each draw has the same candidates. Of the
        // four files, User/Default is left out and User/Warm matches the held "warm" regardless of
        // case, which leaves the two factory files.
        node().setProperty("SubPresetName", "warm", nullptr);
        press(button, i % 2 == 1);
        ++loads[subPresetName()];
    }
    runMessageLoopFor(50);
    // Checked before the lookups below, because operator[] on a map adds a missing key and would
    // change the size. An even choice gives about 250 loads for each file, so 150 leaves ample
    // room for chance.
    EXPECT_EQ(loads.size(), 2u);
    EXPECT_GE(loads["factory-default"], 150);
    EXPECT_GE(loads["factory-cold"], 150);
    EXPECT_EQ(bus.messages.size(), 500u);

    // Module -1 excludes nothing but the user's Default.
    button.moduleNumber = -1;
    std::map<juce::String, int> anyLoads;
    for (int i = 0; i < 200; ++i)
    {
        node().setProperty("SubPresetName", "warm", nullptr);
        // Called directly because the target and the exclusion differ here: the load function is
        // bound to the test module, so the result can be read from its state, while -1 is passed
        // as the module to exclude. User/Warm is now a candidate too, which makes three.
        actions.loadRandomSubPreset(testKind, actions.getStandardSubPresetLoadFunction(testModule), testKind,
                                    -1);
        ++anyLoads[subPresetName()];
    }
    // Uses count, which does not add the key, so the size checked next stays true.
    EXPECT_EQ(anyLoads.count("user-default"), 0u);
    EXPECT_EQ(anyLoads.size(), 3u);

    // Only the user's DEFAULT and the held one: nothing loads, nothing is posted.
    ASSERT_TRUE(getSubPresetsSubfolder(testKind).deleteRecursively());
    // The capitals show that the user's default is recognised whatever its case. The helper
    // creates the deleted folders again.
    write("User/DEFAULT.xml", "user-default");
    write("User/Warm.xml", "user-warm");
    // Back from -1, so the held "warm" is excluded again and no candidate is left.
    button.moduleNumber = testModule;
    node().setProperty("SubPresetName", "warm", nullptr);
    bus.messages.clear();
    press(button);
    runMessageLoopFor(30);
    EXPECT_EQ(subPresetName(), "warm");
    EXPECT_TRUE(bus.messages.empty());
}
