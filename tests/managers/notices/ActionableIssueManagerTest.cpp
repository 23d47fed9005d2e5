/*
 * Checks the queue of issues put before the user, and then the issue classes themselves. The
 * fixture is also the processor interface that the queue and its issues are given, and a listener
 * on its bus records the queue's messages; a test changes the queue and compares the titles, the
 * present issue and the messages. New issues go in right after the present one, which explains the
 * order in which the tests add them. Issues can be added from several threads, while the messages
 * arrive on the message thread. The tests of the classes need no queue and call the button actions
 * directly.
 */
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/session/QXVSiteLinks.h"
#include "support/FakeProcessorInterface.h"
#include "support/MessageLoop.h"
#include "support/RecordedStarts.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

using tessaly::test::FakeProcessorInterface;
using tessaly::test::RecordedStarts;
using tessaly::test::ScopedTestFolders;

namespace
{
// The fixture subscribes to these two names, so other traffic on the bus never shows up in the
// recorded messages.
constexpr const char* changed = "ACTIONABLE_ISSUE_QUEUE_CHANGED";
constexpr const char* popup = "SHOW_ACTIONABLE_ISSUE_POPUP";

// An issue with a title, a description and chosen answers (urgent = popup).
class TestIssue : public QXVIssues::IssueBase
{
public:
    TestIssue(QXVProcessorInterface* p, juce::String t, bool isUrgent = false, bool notifies = true)
        : IssueBase(p), title(std::move(t)), urgent(isUrgent), notify(notifies)
    {
    }
    std::vector<ButtonDescription> getButtonDescriptions() override { return {}; }
    juce::String getTitle() override { return title; }
    // The queue identifies an issue by its title and description together. As this text follows
    // from the title, two test issues with the same title are duplicates even though they are
    // different objects.
    juce::String getDescription() override { return "about " + title; }
    bool shouldShowAsPopup() override { return urgent; }
    bool shouldNotify() override { return notify; }

    juce::String title;
    bool urgent, notify;
};

using IssuePtr = std::shared_ptr<QXVIssues::IssueBase>;

// A processor interface whose only services are the bus and the issue queue;
// every queue message is recorded with whether it came on the message thread.
class IssueQueueTest : public ::testing::Test, public FakeProcessorInterface
{
protected:
    IssueQueueTest()
    {
        listener.messageHandler = [this](const QXVMessage* m)
        {
            messages.add(m->name);
            // existsAndIsCurrentThread is also false when there is no message manager, so that
            // case counts as off the message thread as well.
            offMessageThread += juce::MessageManager::existsAndIsCurrentThread() ? 0 : 1;
            // Runs during the delivery, which lets a test look at the queue between two steps of
            // one operation.
            if (onMessage)
                onMessage(m->name);
        };
        listener.listenForMessage(changed);
        listener.listenForMessage(popup);
    }

    // Hands out the queue under test, so code that asks the processor for the queue works on the
    // same one.
    QXVActionableIssueManagerInterface* getActionableIssueManager() override { return &queue; }

    IssuePtr make(const juce::String& title, bool urgent = false, bool notify = true)
    {
        return std::make_shared<TestIssue>(this, title, urgent, notify);
    }

    // Queued quietly, so that only what a case does itself is recorded.
    IssuePtr queued(const juce::String& title, bool urgent = false)
    {
        auto issue = make(title, urgent);
        // The two flags are showPopup and notify. The pointer is returned because the queue is
        // later asked about this very object, not about its text.
        queue.addIssue(issue, false, false);
        return issue;
    }

    juce::StringArray titles()
    {
        juce::StringArray result;
        for (const auto& issue : queue.getIssues())
            result.add(issue->getTitle());
        return result;
    }

    juce::String present()
    {
        const auto issue = queue.getPresentIssue();
        return issue != nullptr ? issue->getTitle() : juce::String("<none>");
    }

    // Removing issues posts messages of its own, so the record is emptied last.
    void clear()
    {
        for (const auto& issue : queue.getIssues())
            queue.removeIssue(issue);
        messages.clear();
    }

    // A, B, C with B present.
    void queueABCWithBPresent()
    {
        // A stays present while the others are added, and each goes right after it: C gives A, C
        // and then B gives A, B, C. Adding them in alphabetical order would end in A, C, B.
        a = queued("A");
        c = queued("C");
        b = queued("B");
        queue.selectIssue(b);
        ASSERT_EQ(titles(), juce::StringArray({"A", "B", "C"}));
        ASSERT_EQ(present(), "B");
        messages.clear();
    }

    // Both members take the fixture as their processor. Its base classes are complete before any
    // member is built, so the pointer can be used here.
    QXVActionableIssueManager queue{this};
    QXVMessageListener listener{this};
    juce::StringArray messages;
    // Atomic because, in the very case it is there to catch, it would be raised from another
    // thread.
    std::atomic<int> offMessageThread{0};
    std::function<void(const juce::String&)> onMessage;
    IssuePtr a, b, c;
};
} // namespace

TEST(IssueIdentity, IsTheFnv1aHashOfTheIdentifierBytes)
{
    EXPECT_EQ(QXVActionableIssueManager::hashIdentity(""), 0xcbf29ce484222325ull);
    // One byte takes the start value through one round: xor with the byte, then multiply by the
    // prime. Doing the two the other way round would be a different hash, FNV-1, with a different
    // result.
    EXPECT_EQ(QXVActionableIssueManager::hashIdentity("a"), 0xaf63dc4c8601ec8cull);
}

TEST_F(IssueQueueTest, FirstIssueIsPresentAndAnnouncedThenThePopupAsked)
{
    auto issue = make("A");
    queue.addIssue(issue, true, true);
    EXPECT_EQ(titles(), juce::StringArray("A"));
    EXPECT_EQ(present(), "A");
    // Numbers count from 1, which leaves 0 to mean that there is no present issue.
    EXPECT_EQ(queue.getPresentIssueNumber(), 1);
    // The identifier is title and description joined without a separator, here "A" and "about A".
    EXPECT_EQ(issue->identityHash, QXVActionableIssueManager::hashIdentity("Aabout A"));
    // The order matters: the change is announced first, then the popup is asked for.
    EXPECT_EQ(messages, juce::StringArray({changed, popup}));
}

TEST_F(IssueQueueTest, ADuplicateOnlyAsksForThePopup)
{
    queued("A");
    for (const bool showPopup : {true, false})
    {
        SCOPED_TRACE(showPopup);
        messages.clear();
        // A new object with the texts of the queued one. It hashes to the same identity and is
        // refused, so the queue does not change and no change message is due.
        auto copy = make("A");
        queue.addIssue(copy, showPopup, true);
        EXPECT_EQ(titles(), juce::StringArray("A"));
        EXPECT_FALSE(queue.containsIssue(copy));
        EXPECT_EQ(copy->identityHash, 0u) << "a refused issue keeps no hash";
        EXPECT_EQ(messages, showPopup ? juce::StringArray(popup) : juce::StringArray());
    }
}

TEST_F(IssueQueueTest, ANewIssueGoesRightAfterThePresentOne)
{
    const struct
    {
        bool showPopup;
        const char* present;
        int number;
    } cases[] = {{false, "B", 2}, {true, "D", 3}};
    for (const auto& step : cases)
    {
        SCOPED_TRACE(step.showPopup);
        clear();
        queueABCWithBPresent();

        // D goes between B and C either way. Only the popup request makes it present, which moves
        // the number from 2 for B to 3 for D.
        queue.addIssue(make("D"), step.showPopup, true);
        EXPECT_EQ(titles(), juce::StringArray({"A", "B", "D", "C"}));
        EXPECT_EQ(present(), step.present);
        EXPECT_EQ(queue.getPresentIssueNumber(), step.number);
    }
}

TEST_F(IssueQueueTest, AnUrgentIssueKeepsItsPlaceYetThePopupIsAsked)
{
    queued("A");
    queue.addIssue(make("U", true), true, false);
    ASSERT_EQ(present(), "U");

    // In the test before, D took over in this situation; E does not, because the present issue U
    // is urgent.
    queue.addIssue(make("E"), true, true);
    EXPECT_EQ(present(), "U");
    EXPECT_EQ(messages, juce::StringArray({changed, popup}));
}

TEST_F(IssueQueueTest, TheFirstNoDiskAccessIssueTakesThePlaceOfAnUrgentOne)
{
    auto first = queued("A");
    queue.addIssue(std::make_shared<QXVIssues::NoDiskAccess>(this, "/nowhere/Tessaly"), true, false);
    ASSERT_EQ(present(), "Cannot create /nowhere/Tessaly");
    // Moves away from the disk issue by hand, so the next addition has to bring it back for the
    // test to pass.
    queue.selectIssue(first);
    ASSERT_EQ(present(), "A");

    // U is urgent, new and asks for the popup, yet it does not become present. It still goes in
    // right after A, so only the present place is affected and not the queue order.
    queue.addIssue(make("U", true), true, true);
    EXPECT_EQ(present(), "Cannot create /nowhere/Tessaly");
    EXPECT_EQ(titles(), juce::StringArray({"A", "U", "Cannot create /nowhere/Tessaly"}));
}

TEST_F(IssueQueueTest, WithoutNotifyNothingIsPostedEvenWithThePopup)
{
    // The third argument outranks the second: the popup request is dropped together with the
    // change message, while the issue itself is queued.
    queue.addIssue(make("A"), true, false);
    EXPECT_EQ(titles(), juce::StringArray("A"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(IssueQueueTest, RemovingThePresentIssueStepsOnFirst)
{
    queueABCWithBPresent();
    // The queue first steps from B to C and posts, then takes B out and posts again, hence two
    // messages. In this order the present issue is never one that has already left the queue.
    queue.removeIssue(b);
    EXPECT_EQ(titles(), juce::StringArray({"A", "C"}));
    EXPECT_EQ(present(), "C");
    EXPECT_EQ(messages, juce::StringArray({changed, changed}));

    messages.clear();
    queue.removeIssue(a);
    EXPECT_EQ(present(), "C");
    EXPECT_EQ(messages, juce::StringArray(changed)) << "a removal elsewhere posts once";
}

TEST_F(IssueQueueTest, AfterARemovalTheLastUrgentIssueIsPresent)
{
    // Removing the present issue, one before and one after the urgent ones.
    for (const char* removed : {"B", "A", "D"})
    {
        SCOPED_TRACE(removed);
        clear();
        std::map<juce::String, IssuePtr> issues;
        // Each addition lands right after A, so the issues are added from back to front: D, U2, C,
        // U1, B ends as A, B, U1, C, U2, D.
        issues["A"] = queued("A");
        issues["D"] = queued("D");
        issues["U2"] = queued("U2", true);
        issues["C"] = queued("C");
        issues["U1"] = queued("U1", true);
        issues["B"] = queued("B");
        ASSERT_EQ(titles(), juce::StringArray({"A", "B", "U1", "C", "U2", "D"}));
        queue.selectIssue(issues["B"]);

        // Stepping on from B would reach U1, but the choice after a removal goes to the urgent
        // issue furthest back, U2, wherever the gap was.
        queue.removeIssue(issues[removed]);
        EXPECT_EQ(present(), "U2");
    }
}

TEST_F(IssueQueueTest, RemovingTheLastIssueLeavesNoPresentIssue)
{
    auto only = queued("A");
    // With a single issue the step leads back to the issue itself and still posts, so this removal
    // gives two messages as well.
    queue.removeIssue(only);
    EXPECT_FALSE(queue.hasIssues());
    EXPECT_EQ(queue.getPresentIssue(), nullptr);
    EXPECT_EQ(queue.getPresentIssueNumber(), 0);
    EXPECT_EQ(queue.getNumIssues(), 0);
    EXPECT_EQ(messages, juce::StringArray({changed, changed}));
}

TEST_F(IssueQueueTest, SteppingWrapsAroundAndPostsOnce)
{
    // The empty queue: nothing at all.
    queue.stepIssue(true);
    queue.stepIssue(false);
    EXPECT_TRUE(messages.isEmpty());

    auto first = queued("A");
    // In a queue of one, a step in either direction ends where it began, and the message is posted
    // all the same.
    for (const bool backwards : {true, false})
    {
        messages.clear();
        queue.stepIssue(backwards);
        EXPECT_EQ(present(), "A");
        EXPECT_EQ(messages, juce::StringArray(changed));
    }

    queued("C");
    queued("B");
    ASSERT_EQ(titles(), juce::StringArray({"A", "B", "C"}));
    messages.clear();
    // True means backwards: from A, the first, it wraps to C, number 3. The forward step after it
    // wraps from C to A.
    queue.stepIssue(true);
    EXPECT_EQ(present(), "C");
    EXPECT_EQ(queue.getPresentIssueNumber(), 3);
    queue.stepIssue(false);
    EXPECT_EQ(present(), "A");
    EXPECT_EQ(messages, juce::StringArray({changed, changed}));
}

TEST_F(IssueQueueTest, LookUpsByIssueFindOnlyQueuedObjects)
{
    queueABCWithBPresent();
    // The copy has the same identity as A but is another object. Removing, selecting and looking
    // up go by object, so it is not found and nothing is posted, although adding it would be
    // refused as a duplicate.
    auto copyOfA = make("A");
    queue.removeIssue(copyOfA);
    queue.selectIssue(copyOfA);
    EXPECT_FALSE(queue.containsIssue(copyOfA));
    EXPECT_EQ(titles(), juce::StringArray({"A", "B", "C"}));
    EXPECT_EQ(present(), "B");
    EXPECT_TRUE(messages.isEmpty());

    EXPECT_TRUE(queue.containsIssue(a));
    queue.selectIssue(a);
    EXPECT_EQ(present(), "A");
    queue.removeIssue(a);
    EXPECT_EQ(titles(), juce::StringArray({"B", "C"}));

    // Empty pointers are ignored.
    messages.clear();
    queue.addIssue(nullptr, true, true);
    queue.removeIssue(nullptr);
    queue.selectIssue(nullptr);
    EXPECT_FALSE(queue.containsIssue(nullptr));
    EXPECT_EQ(queue.getNumIssues(), 2);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(IssueQueueTest, IssuesToShowOnOpenNotifyOrPopUp)
{
    const struct
    {
        bool urgent, notify, shows;
    } cases[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, true}};
    EXPECT_FALSE(queue.hasIssueToShowOnOpen());
    for (const auto& c : cases)
    {
        // The trace prints urgent and then notify as digits: 10 is an urgent issue that does not
        // notify.
        SCOPED_TRACE(juce::String(int(c.urgent)) + juce::String(int(c.notify)));
        clear();
        // Puts an issue that calls for nothing at the front. X comes second, so an answer based on
        // the first issue alone would be wrong.
        queue.addIssue(make("quiet", false, false), false, false);
        queue.addIssue(make("X", c.urgent, c.notify), false, false);
        EXPECT_EQ(queue.hasIssueToShowOnOpen(), c.shows);
        EXPECT_EQ(queue.hasUrgentIssue(), c.urgent);
    }
}

TEST_F(IssueQueueTest, ConfirmationIssuesAreRemovedTogetherInQueueOrder)
{
    const auto confirm = [this](const juce::String& title)
    {
        return std::make_shared<QXVIssues::CancelConfirm>(
            this, title, "d", "q", [] {}, nullptr, "Yes", "No");
    };
    // Each new issue goes right after A, so the last one added, Confirm 1, ends up ahead of
    // Confirm 2.
    queue.addIssue(make("A"), false, false);
    queue.addIssue(confirm("Confirm 2"), false, false);
    queue.addIssue(make("B"), false, false);
    queue.addIssue(confirm("Confirm 1"), false, false);
    ASSERT_EQ(titles(), juce::StringArray({"A", "Confirm 1", "B", "Confirm 2"}));

    std::vector<juce::StringArray> seen;
    // Takes down the titles at each message, while the removal is still going on. The final queue
    // alone could not show which of the two confirmations went first.
    onMessage = [this, &seen](const juce::String&) { seen.push_back(titles()); };
    queue.removeConfirmationIssues();
    EXPECT_EQ(titles(), juce::StringArray({"A", "B"}));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), juce::StringArray({"A", "B", "Confirm 2"}))
        << "the first in queue order goes first";
}

TEST_F(IssueQueueTest, ManyThreadsAddWhileTheMessageThreadStepsAndRemoves)
{
    constexpr int numThreads = 8;
    constexpr int perThread = 50;
    // These issues are made in advance with titles unique to a thread and position, 8 * 50 = 400
    // in total. The shared titles are only 50, and all eight threads try to add them, so most of
    // those additions meet a duplicate unless the issue was removed in between.
    std::vector<std::vector<IssuePtr>> own(numThreads);
    for (int t = 0; t < numThreads; ++t)
        for (int i = 0; i < perThread; ++i)
            own[static_cast<size_t>(t)].push_back(make("own " + juce::String(t) + "." + juce::String(i)));

    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < perThread; ++i)
                {
                    // Fresh objects with the shared texts, as raisers make them.
                    queue.addIssue(make("shared " + juce::String(i), i % 7 == 0), i % 2 == 0, true);
                    queue.addIssue(own[static_cast<size_t>(t)][static_cast<size_t>(i)], i % 3 == 0,
                                   i % 4 != 0);
                }
                ++finished;
            });

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    int checks = 0;
    bool consistent = true;
    while (finished.load() < numThreads && juce::Time::getMillisecondCounter() < deadline)
    {
        queue.stepIssue(checks % 2 == 0);
        if (auto present = queue.getPresentIssue())
        {
            // Only this thread removes issues, so one that was just read as present must still be
            // queued. The other threads may move the present place but take nothing out.
            consistent = consistent && queue.containsIssue(present);
            if (checks % 3 == 0)
                queue.removeIssue(present);
        }
        std::set<juce::String> distinct;
        const auto issues = queue.getIssues();
        for (const auto& issue : issues)
            distinct.insert(issue->getTitle());
        // Fewer titles than issues would mean that two threads had both got the same text past the
        // duplicate check.
        consistent = consistent && distinct.size() == issues.size();
        ++checks;
        // Lets posted messages through between the steps, so that they are delivered while the
        // other threads are still adding.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    }
    // Read before the joins: after them the count would be 8 however long the threads had taken.
    const bool inTime = finished.load() == numThreads;
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(inTime) << "the adding threads did not finish within 10 s";
    // Gives messages still under way from the adding threads time to arrive before the record is
    // checked.
    tessaly::test::runMessageLoopFor(50);

    EXPECT_TRUE(consistent);
    std::set<juce::String> distinct;
    const auto issues = queue.getIssues();
    for (const auto& issue : issues)
        distinct.insert(issue->getTitle());
    EXPECT_EQ(distinct.size(), issues.size());
    ASSERT_TRUE(queue.hasIssues());
    EXPECT_TRUE(queue.containsIssue(queue.getPresentIssue()));
    EXPECT_FALSE(messages.isEmpty());
    EXPECT_EQ(offMessageThread.load(), 0);
}

//==============================================================================
namespace
{
// Reduces the buttons to their labels in order, so one comparison covers their number, their order
// and their texts.
juce::StringArray labels(const std::vector<QXVIssues::IssueBase::ButtonDescription>& buttons)
{
    juce::StringArray result;
    for (const auto& button : buttons)
        result.add(button.label);
    return result;
}
} // namespace

TEST(IssueClasses, ANotificationIsAnUrgentNoticeWithOneDismissButton)
{
    QXVIssues::Notification notice(nullptr, "Factory folder located",
                                   "Restart your DAW for changes to take effect.",
                                   "Please save and reload your project.");
    EXPECT_EQ(notice.getTitle(), "Factory folder located");
    EXPECT_EQ(notice.getDescription(), "Restart your DAW for changes to take effect.");
    EXPECT_EQ(notice.getQuestion(), "Please save and reload your project.");
    EXPECT_TRUE(notice.shouldShowAsPopup());
    EXPECT_TRUE(notice.shouldNotify());
    EXPECT_FALSE(notice.shouldShowChangelog());
    // No icon was passed, so this is the default one; the warning below passes its own.
    EXPECT_EQ(notice.getIcon().svg, QXVIssues::bellIcon().svg);
    const auto buttons = notice.getButtonDescriptions();
    ASSERT_EQ(labels(buttons), juce::StringArray("Dismiss"));
    EXPECT_TRUE(buttons[0].action());

    QXVIssues::Notification warning(nullptr, "Factory folder invalid", "m", "p",
                                    QXVIssues::warningTriangleIcon());
    EXPECT_EQ(warning.getIcon().svg, QXVIssues::warningTriangleIcon().svg);
    EXPECT_GT(warning.getIcon().size, 0u);
    // Only title and description make up the identity: the "p" of the question is missing from it,
    // so notices that differ in the question alone count as duplicates.
    EXPECT_EQ(warning.getUniqueIdentifier(), "Factory folder invalidm");
}

TEST(IssueClasses, ACancelConfirmQuestionOffersCancelThenConfirmBothSettling)
{
    int confirmed = 0;
    int cancelled = 0;
    QXVIssues::CancelConfirm question(
        nullptr, "Error loading preset", "\"x.tessaly\" may be corrupted.",
        "Would you like to reveal the file?", [&] { ++confirmed; }, [&] { ++cancelled; }, "Reveal",
        "Dismiss");
    EXPECT_TRUE(question.shouldShowAsPopup());
    EXPECT_EQ(question.getQuestion(), "Would you like to reveal the file?");
    EXPECT_EQ(question.getIcon().svg, QXVIssues::warningTriangleIcon().svg);
    const auto buttons = question.getButtonDescriptions();
    // The constructor takes the confirming action and label first, but the buttons come out the
    // other way round: index 0 cancels and index 1 confirms.
    ASSERT_EQ(labels(buttons), juce::StringArray({"Dismiss", "Reveal"}));
    EXPECT_TRUE(buttons[0].action());
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(confirmed, 0);
    EXPECT_TRUE(buttons[1].action());
    EXPECT_EQ(confirmed, 1);

    QXVIssues::CancelConfirm noCancel(
        nullptr, "t", "d", "q", [&] { ++confirmed; }, nullptr, "OK", "Cancel");
    // The cancel action may be null. Its button then runs nothing and still returns true, and
    // confirmed stays at the 1 it had before.
    EXPECT_TRUE(noCancel.getButtonDescriptions()[0].action());
    EXPECT_EQ(confirmed, 1);
}

TEST(IssueClasses, ADiskPermissionsIssueNamesTheFolderOrTheFileAndRevealsIt)
{
    ScopedTestFolders folders;
    const auto folder = folders.root().getChildFile("Presets");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("Pad.tessaly");
    ASSERT_TRUE(file.replaceWithText("x"));

    const struct
    {
        // target is the path handed in, shown is the path the texts name, and revealed is the
        // folder that the second button opens.
        juce::File target;
        juce::File shown;
        const char* kind;
        juce::File revealed;
    } cases[] = {
        {folder.getChildFile("missing.tessaly"), folder, "folder", folder},
        {file, file, "file", folder},
        {folder, folder, "folder", folder},
        // Nothing there and no parent either: the nearest existing folder is revealed.
        {folder.getChildFile("a/b/c/d"), folder.getChildFile("a/b/c"), "file", folder},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target.getFullPathName());
        // A new recorder for each case starts with an empty list, so the counts below belong to
        // this case alone.
        RecordedStarts recorded;
        QXVIssues::DiskPermissionsFailed issue(nullptr, c.target.getFullPathName());
        // An existing target is named itself, a missing one gives way to its parent:
        // missing.tessaly becomes Presets and a/b/c/d becomes a/b/c. The kind is "folder" only for
        // a directory that exists, which is why a/b/c is called a file.
        EXPECT_EQ(issue.path, c.shown.getFullPathName());
        EXPECT_EQ(issue.getTitle(), juce::String("Incorrect ") + c.kind + " permissions");
        EXPECT_EQ(issue.getDescription(), "Please grant write access to:\n" + c.shown.getFullPathName());
        EXPECT_EQ(issue.getQuestion(), "What would you like to do?");
        EXPECT_FALSE(issue.shouldShowAsPopup());
        EXPECT_TRUE(issue.shouldNotify());
        const auto buttons = issue.getButtonDescriptions();
        ASSERT_EQ(labels(buttons), juce::StringArray("Dismiss", juce::String("Reveal ") + c.kind));
        EXPECT_TRUE(buttons[0].action());
        // Dismissing must start no program; only the reveal button does.
        EXPECT_TRUE(recorded.starts.empty());
        EXPECT_TRUE(buttons[1].action());
        ASSERT_EQ(recorded.starts.size(), 1u);
        // For a file it is the containing folder that is opened, not the file, which would
        // otherwise start whatever program handles it. xdg-open is the opener of Linux desktops,
        // so this expectation is tied to that platform.
        EXPECT_EQ(recorded.starts[0], juce::StringArray("xdg-open", c.revealed.getFullPathName()));
    }
}
