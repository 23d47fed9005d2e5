/*
 * Checks the manager that runs jobs in one thread pool per type, makes the pools on demand and
 * announces when jobs start and finish. addJob sends the start message and hands the job to its
 * pool; a 100 ms watch on the message loop later sends the finish message, drops the job's record
 * and deletes idle pools. The tests therefore depend on how they wait: waitFor leaves the message
 * loop standing, so the watch cannot tick, while dispatchUntil and runMessageLoopFor keep it
 * running. The shutdown tests cover one deadline shared by the pools and jobs that ignore the
 * stop.
 */
#include "core/QXVCrashHandler.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "support/FakeProcessorInterface.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"
#include "support/TestJobs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>

#include <memory>
#include <thread>

using namespace tessaly::test;

TEST(ThreadPoolSizes, FollowTheProcessorCountWithinTheLimits)
{
    // The count follows the processors up to a cap of 8, and type 0 also has a floor of 4. With 2
    // processors type 0 gets 4 threads and type 2 gets 2; with 16 both get 8.
    const struct
    {
        QXVThreadPoolType type;
        int cpus;
        int threads;
    } cases[] = {
        {0, 1, 4},  {0, 2, 4}, {0, 4, 4},  {0, 6, 6}, {0, 8, 8},  {0, 16, 8}, {1, 1, 1},  {2, 2, 2},
        {2, 16, 8}, {3, 5, 5}, {4, 16, 8}, {5, 1, 1}, {1, 16, 8}, {3, 16, 8}, {5, 16, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QXVThreadPoolManager::threadCountFor(c.type, c.cpus), c.threads)
            << "pool " << c.type << " with " << c.cpus << " processors";
}

//==============================================================================
// A manager on a processor interface that has only a message bus; records the
// start and finish messages it sees.
class ThreadPoolManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // NEVER_DONE is listened for as well, so that its absence from the received list means
        // something. A test with a new message name has to add it here.
        for (const char* name : {"JOB_STARTED", "A_DONE", "B_DONE", "REMOVED_DONE", "NEVER_DONE"})
            listener.listenForMessage(name);
        // Both lists grow together, so receivedAt.back() is the arrival time of the last name in
        // received. They have no lock and rely on delivery on the message thread.
        listener.messageHandler = [this](const QXVMessage* m)
        {
            received.add(m->name);
            receivedAt.push_back(std::chrono::steady_clock::now());
        };
    }

    // Runs before the members are destroyed. Without the release, the manager's destructor would
    // meet jobs that ignore its stop, wait for its deadline and abandon their pools.
    void TearDown() override
    {
        // Let every job end before its manager does.
        for (auto& release : releaseOnTearDown)
            release->released = true;
    }

    // Makes a job that ignores stop requests and holds its thread until released is set. The
    // fixture keeps a reference, so TearDown can release it even when a failed ASSERT ends the
    // test early.
    std::shared_ptr<StubbornJob> heldJob(const juce::String& name, QXVThreadPoolType type)
    {
        auto job = std::make_shared<StubbornJob>(name, type, 10000);
        releaseOnTearDown.push_back(job);
        return job;
    }

    ScopedTestFolders folders;
    FakeProcessorInterface processor;
    QXVMessageListener listener{&processor};
    juce::StringArray received;
    std::vector<std::chrono::steady_clock::time_point> receivedAt;
    std::vector<std::shared_ptr<StubbornJob>> releaseOnTearDown;
    // Declared last so that it is destroyed first, while the processor, the listener and the
    // received lists still exist.
    QXVThreadPoolManager pools{&processor};
};

TEST_F(ThreadPoolManagerTest, StartsWithoutPoolsJobsOrTimer)
{
    for (int type = 0; type < numThreadPoolTypes; ++type)
        EXPECT_FALSE(pools.hasPool(type)) << type;
    EXPECT_EQ(pools.getNumJobs(), 0);
    EXPECT_FALSE(pools.isWatchingJobs());
}

TEST_F(ThreadPoolManagerTest, JobsOfOneTypeShareOnePoolSizedForThisMachine)
{
    auto first = heldJob("first", 3);
    auto second = heldJob("second", 3);
    pools.addJob(first, {}, {});
    pools.addJob(second, {}, {});

    // Two jobs of type 3 make one pool, and no other type gets one as a side effect.
    for (int type = 0; type < numThreadPoolTypes; ++type)
        EXPECT_EQ(pools.hasPool(type), type == 3) << type;
    EXPECT_EQ(pools.getNumThreadsOfPool(3),
              QXVThreadPoolManager::threadCountFor(3, juce::SystemStats::getNumCpus()));
    EXPECT_TRUE(pools.containsJob(first));
    EXPECT_TRUE(pools.containsJob(second));
    EXPECT_TRUE(pools.isWatchingJobs());
    // With a single thread the first held job would block the second for good, so the check is
    // left out on such a machine.
    if (pools.getNumThreadsOfPool(3) >= 2)
    {
        EXPECT_TRUE(waitFor([&] { return first->started && second->started; }, 2000))
            << "two jobs of one type should run side by side";
    }
}

TEST_F(ThreadPoolManagerTest, StartMessageAtOnceAndFinishMessageWithinATick)
{
    auto job = std::make_shared<QuickJob>("quick", 0);
    pools.addJob(job, "JOB_STARTED", "A_DONE");
    // On the message thread the bus delivers while addJob runs.
    EXPECT_EQ(received, juce::StringArray("JOB_STARTED"));

    // The finish message needs the watch, and the watch needs a running message loop, so this wait
    // has to dispatch.
    ASSERT_TRUE(dispatchUntil([&] { return received.contains("A_DONE"); }, 2000));
    ASSERT_TRUE(job->finished);
    // Measured from the moment the job noted its own end to the arrival of the message. The limit
    // of 300 ms leaves room for about three ticks.
    const auto delay = std::chrono::duration<double, std::milli>(receivedAt.back() - job->finishedAt).count();
    EXPECT_LT(delay, 300.0) << "the 100 ms watch should release a finished job on its next tick";
    // The tick that announces a job also drops its record.
    EXPECT_EQ(pools.getNumJobs(), 0);
}

TEST_F(ThreadPoolManagerTest, JobsFinishedBeforeOneTickAreAnnouncedNewestFirst)
{
    // Types 2 and 5 use separate pools, so either job may end first. The order of the messages
    // comes from the order of adding alone.
    auto older = std::make_shared<QuickJob>("older", 2);
    auto newer = std::make_shared<QuickJob>("newer", 5);
    pools.addJob(older, {}, "A_DONE");
    pools.addJob(newer, {}, "B_DONE");
    // Both finish while the message loop is not running, so one tick sees both.
    ASSERT_TRUE(waitFor([&] { return older->finished && newer->finished; }, 2000));
    // The finished flag is set while the job is still running, shortly before its pool lets go of
    // it. Without this second wait a tick could find just one of the two gone and announce them in
    // the other order.
    ASSERT_TRUE(waitFor([&] { return !pools.containsJob(older) && !pools.containsJob(newer); }, 2000));

    ASSERT_TRUE(dispatchUntil([&] { return received.size() == 2; }, 2000));
    EXPECT_EQ(received[0], "B_DONE");
    EXPECT_EQ(received[1], "A_DONE");
}

TEST_F(ThreadPoolManagerTest, IdlePoolsGoAndTheWatchStopsThenANewJobStartsAfresh)
{
    pools.addJob(std::make_shared<QuickJob>("one", 1), {}, {});
    pools.addJob(std::make_shared<QuickJob>("two", 4), {}, {});
    // The watch stops itself once no job is left, and by then the pools must be gone too.
    ASSERT_TRUE(dispatchUntil([&] { return !pools.isWatchingJobs(); }, 2000));
    for (int type = 0; type < numThreadPoolTypes; ++type)
        EXPECT_FALSE(pools.hasPool(type)) << type;
    EXPECT_EQ(pools.getNumJobs(), 0);

    // Uses type 1 again, whose pool was just deleted, so addJob has to build a new pool and
    // restart the watch.
    auto again = std::make_shared<QuickJob>("again", 1);
    pools.addJob(again, {}, "A_DONE");
    EXPECT_TRUE(pools.hasPool(1));
    EXPECT_TRUE(pools.isWatchingJobs());
    EXPECT_TRUE(dispatchUntil([&] { return received.contains("A_DONE") && !pools.isWatchingJobs(); }, 2000));
}

TEST_F(ThreadPoolManagerTest, JobAddedFromAWorkerThreadStillGetsWatched)
{
    auto job = std::make_shared<QuickJob>("from worker", 0);
    // This thread has no message loop of its own, yet the watch must end up running on the message
    // thread.
    std::thread worker([&] { pools.addJob(job, "JOB_STARTED", "A_DONE"); });
    worker.join();

    ASSERT_TRUE(dispatchUntil([&] { return received.contains("A_DONE"); }, 2000));
    EXPECT_EQ(received, juce::StringArray({"JOB_STARTED", "A_DONE"}));
    EXPECT_TRUE(dispatchUntil([&] { return !pools.isWatchingJobs(); }, 2000));
}

TEST_F(ThreadPoolManagerTest, RemovedJobStillGetsItsFinishMessage)
{
    auto job = std::make_shared<PollingJob>("removable", 2);
    pools.addJob(job, {}, "REMOVED_DONE");
    // Wait for the start, so that a running job is removed and not one still queued.
    ASSERT_TRUE(waitFor([&] { return job->started.load(); }, 2000));

    // Returns after the job has ended or the time is up, which is why its flags can be checked
    // straight away.
    pools.removeJobs(2, {job}, 2000);
    EXPECT_TRUE(job->sawStopRequest);
    EXPECT_FALSE(pools.containsJob(job));
    // The record stays until the next tick, which announces it.
    EXPECT_EQ(pools.getNumJobs(), 1);
    EXPECT_TRUE(dispatchUntil([&] { return received.contains("REMOVED_DONE"); }, 2000));
    EXPECT_EQ(pools.getNumJobs(), 0);
}

TEST_F(ThreadPoolManagerTest, RemovingFromAPoolThatDoesNotExistReturnsAtOnce)
{
    auto job = heldJob("elsewhere", 0);
    pools.addJob(job, {}, {});
    ASSERT_TRUE(waitFor([&] { return job->started.load(); }, 2000));

    const auto start = std::chrono::steady_clock::now();
    // Type 4 is a valid type without a pool; the next two calls use numbers just outside the range
    // at either end. A single real wait would take up to 5000 ms, far over the 100 ms allowed for
    // the three.
    pools.removeJobs(4, {job}, 5000);
    pools.removeJobs(-1, {job}, 5000);
    pools.removeJobs(numThreadPoolTypes, {job}, 5000);
    EXPECT_LT(millisecondsSince(start), 100.0);
    EXPECT_TRUE(pools.containsJob(job));
}

TEST_F(ThreadPoolManagerTest, RemoveAllJobsEmptiesTheListWithoutFinishMessages)
{
    auto running = std::make_shared<PollingJob>("running", 0);
    auto queued = std::make_shared<QuickJob>("queued", 5);
    pools.addJob(running, {}, "NEVER_DONE");
    pools.addJob(queued, {}, "NEVER_DONE");
    ASSERT_TRUE(waitFor([&] { return running->started.load(); }, 2000));

    // Unlike removeJobs, this drops the records as well, so the watch has nothing left to
    // announce.
    pools.removeAllJobs();
    EXPECT_TRUE(running->sawStopRequest);
    EXPECT_EQ(pools.getNumJobs(), 0);

    // About three ticks of the watch, time enough for a wrong finish message to show up.
    runMessageLoopFor(300);
    EXPECT_FALSE(received.contains("NEVER_DONE"));
}

//==============================================================================
TEST_F(ThreadPoolManagerTest, StopAllJobsReturnsAsSoonAsCooperativeJobsStop)
{
    auto a = std::make_shared<PollingJob>("Polling A", 0);
    auto b = std::make_shared<PollingJob>("Polling B", 3);
    pools.addJob(a, {}, "A_DONE");
    pools.addJob(b, {}, "B_DONE");
    ASSERT_TRUE(waitFor([&] { return a->started && b->started; }, 2000));

    const auto start = std::chrono::steady_clock::now();
    // True means that no job had to be abandoned. The 2000 ms are an upper limit and not a fixed
    // wait, so polling jobs bring it back in under 500.
    EXPECT_TRUE(pools.stopAllJobs(2000));
    EXPECT_LT(millisecondsSince(start), 500.0);
    EXPECT_TRUE(a->finished && b->finished);
    EXPECT_EQ(pools.getNumJobs(), 0);
    EXPECT_FALSE(ScopedTestFolders::readLog().contains("abandoned at shutdown"));
}

TEST_F(ThreadPoolManagerTest, StopAllJobsSharesOneDeadlineAndLogsEachAbandonedJob)
{
    // The two stuck jobs have different types and so sit in two pools, which is what tells a
    // shared deadline from one per pool.
    auto first = heldJob("Stuck Download", 1);
    auto second = heldJob("Stuck Rebuild", 3);
    auto polite = std::make_shared<PollingJob>("Polite", 0);
    pools.addJob(first, {}, {});
    pools.addJob(second, {}, {});
    pools.addJob(polite, {}, {});
    ASSERT_TRUE(waitFor([&] { return first->started && second->started && polite->started; }, 2000));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pools.stopAllJobs(300));
    const auto elapsed = millisecondsSince(start);

    // One deadline for all pools: two stuck pools cost 300 ms, not 600.
    EXPECT_GE(elapsed, 280.0);
    EXPECT_LT(elapsed, 550.0);
    EXPECT_TRUE(polite->finished);
    // Abandoned jobs lose their records too, although their threads are still running.
    EXPECT_EQ(pools.getNumJobs(), 0);

    const auto log = ScopedTestFolders::readLog();
    for (const char* name : {"Stuck Download", "Stuck Rebuild"})
    {
        const auto lines = linesContaining(log, juce::String("[ERROR] ") +
                                                    "Job did not stop in time and was "
                                                    "abandoned at shutdown: " +
                                                    name);
        EXPECT_EQ(lines.size(), 1u) << name << "\n" << log;
    }
    EXPECT_FALSE(log.contains("abandoned at shutdown: Polite"));
}

TEST_F(ThreadPoolManagerTest, AbandonedJobKeepsRunningSafelyAndTeardownWaitsNoLonger)
{
    // A manager of its own, so that the test can destroy it at a chosen moment while the fixture's
    // manager stays.
    auto manager = std::make_unique<QXVThreadPoolManager>(&processor);
    auto stuck = std::make_shared<StubbornJob>("Never Stops", 2, 20000);
    std::weak_ptr<StubbornJob> watch = stuck;
    manager->addJob(stuck, {}, {});
    ASSERT_TRUE(waitFor([&] { return stuck->started.load(); }, 2000));
    auto* job = stuck.get();
    // Drops the test's own reference. From here the job lives only as long as the pool side holds
    // it, and the weak pointer shows whether it does.
    stuck.reset();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(manager->stopAllJobs(200));
    manager.reset();
    // Only the one deadline: the pool still running the job is left alive, not waited for again.
    EXPECT_LT(millisecondsSince(start), 1000.0);

    // The job object outlives its manager, so its thread never runs on freed memory.
    ASSERT_FALSE(watch.expired());
    // The raw pointer may be used because the check above showed that the job still exists.
    job->released = true;
    EXPECT_TRUE(waitFor([&] { return job->finished.load(); }, 2000));
}

// Destroyed without a stop first and with a job that ignores the stop: the
// job's pool is abandoned with its log line, and its thread is never killed
// (a killed thread leaves its locks behind and aborts the process).
TEST_F(ThreadPoolManagerTest, DestroyingWithAJobThatIgnoresTheStopAbandonsItsPoolAndKillsNoThread)
{
    auto manager = std::make_unique<QXVThreadPoolManager>(&processor);
    auto stuck = std::make_shared<StubbornJob>("Ignores Stop", 1, 60000);
    std::weak_ptr<StubbornJob> watch = stuck;
    manager->addJob(stuck, {}, {});
    ASSERT_TRUE(waitFor([&] { return stuck->started.load(); }, 5000));
    auto* job = stuck.get();
    stuck.reset();

    // No stopAllJobs came first, so the destructor itself has to ask for the stop, give up on the
    // job and write the log line.
    manager.reset();
    // Still unfinished, so the destructor returned while the job's thread was running and did not
    // wait for its end.
    EXPECT_FALSE(job->finished.load());
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("abandoned at shutdown: Ignores Stop"));
    ASSERT_FALSE(watch.expired());
    job->released = true;
    EXPECT_TRUE(waitFor([&] { return job->finished.load(); }, 5000));
}

// Once the stop has begun the watch deletes no pool: teardown, which may run
// off the message thread, is the only one to touch them.
TEST_F(ThreadPoolManagerTest, AfterTheStopTheWatchLeavesThePoolsToTheTeardown)
{
    auto quick = std::make_shared<PollingJob>("Quick", 2);
    pools.addJob(quick, {}, {});
    ASSERT_TRUE(waitFor([&] { return quick->started.load(); }, 5000));
    EXPECT_TRUE(pools.stopAllJobs(5000));
    ASSERT_TRUE(pools.hasPool(2));
    // Before a stop, a few ticks like these would delete an idle pool.
    runMessageLoopFor(300);
    EXPECT_TRUE(pools.hasPool(2)) << "an idle pool stays until the destructor";
    EXPECT_FALSE(pools.isWatchingJobs());
}

TEST_F(ThreadPoolManagerTest, WithCrashReportsOnEveryPoolThreadHasASignalStack)
{
    // Comes before the first addJob. That call creates the pool, so its threads start with the
    // handler already installed.
    installCrashHandler();
    struct Release
    {
        // A destructor, so the handler is released even when the ASSERT below leaves the test
        // early.
        ~Release() { releaseCrashHandler(); }
    } release;

    // More jobs than threads, each holding its thread a moment, so every thread runs one.
    const int threads = QXVThreadPoolManager::threadCountFor(4, juce::SystemStats::getNumCpus());
    // Atomic because the probes run on several threads at once.
    std::atomic<int> withStack{0}, ran{0};
    for (int i = 0; i < threads * 2; ++i)
        pools.addJob(std::make_shared<QXVThreadPoolJobLambda>(
                         "Probe",
                         [&]
                         {
                             // With a null first argument sigaltstack changes nothing and just
                             // reports the calling thread's setting; SS_DISABLE means that it has
                             // no alternate stack. A signal handler needs one to run after a stack
                             // overflow, when the normal stack is used up.
                             stack_t current{};
                             if (::sigaltstack(nullptr, &current) == 0 &&
                                 (current.ss_flags & SS_DISABLE) == 0)
                                 ++withStack;
                             std::this_thread::sleep_for(std::chrono::milliseconds(5));
                             // Counted last, so once ran reaches its target withStack is final
                             // too. With 8 threads both must reach 16, as each thread runs about
                             // two probes.
                             ++ran;
                         },
                         4),
                     {}, {});
    ASSERT_TRUE(waitFor([&] { return ran.load() == threads * 2; }, 3000));
    EXPECT_EQ(withStack.load(), threads * 2);
}

TEST_F(ThreadPoolManagerTest, JobsOfTypeAnswersTheQueuedAndRunningJobsOfThatTypeOnly)
{
    // Set before the first job of type 1 arrives. A single thread makes sure that the second job
    // is queued and not running.
    pools.setPoolThreadCount(1, 1);
    auto running = heldJob("running", 1);
    auto queued = heldJob("queued", 1);
    auto quick = std::make_shared<QuickJob>("quick", 0);
    pools.addJob(running, {}, {});
    pools.addJob(queued, {}, {});
    pools.addJob(quick, {}, "A_DONE");
    ASSERT_TRUE(dispatchUntil([&] { return running->started.load(); }, 2000));
    EXPECT_FALSE(queued->started.load()) << "one thread: the second job waits";

    // Selects by the C++ class of the job and not by its pool type, and answers in the order of
    // adding, whether running or queued.
    auto held = pools.getJobsOfType<StubbornJob>();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0], running);
    EXPECT_EQ(held[1], queued);

    // A finished job is left out even before the watch drops its record.
    ASSERT_TRUE(dispatchUntil([&] { return quick->finished.load(); }, 2000));
    // The job sets its finished flag before it returns to the pool; the short pause lets the pool
    // let go of it.
    juce::Thread::sleep(5);
    EXPECT_TRUE(pools.getJobsOfType<QuickJob>().empty());

    // Frees the only thread of the pool, so the queued job can start.
    running->released = true;
    ASSERT_TRUE(dispatchUntil([&] { return queued->started.load(); }, 2000));
    held = pools.getJobsOfType<StubbornJob>();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0], queued);
    queued->released = true;
    ASSERT_TRUE(dispatchUntil([&] { return pools.getJobsOfType<StubbornJob>().empty(); }, 2000));
}

TEST_F(ThreadPoolManagerTest, StartAndFinishMessagesAreDeliveredWithoutTheJobLockHeld)
{
    // A receiver asks for the job list from another thread while the message is
    // delivered (on the message thread, inside addJob and the watch's tick):
    // with the job lock held it would wait for the delivery to end.
    // (A question that waits is kept until the delivery has ended, so a held lock costs time, not a hang.)
    juce::StringArray answeredAtOnce;
    // The futures are kept outside the handler because the destructor of a future from std::async
    // blocks until its task ends. Destroyed inside the handler, it would wait for a lock that the
    // delivery itself holds.
    std::vector<std::future<int>> questions;
    listener.messageHandler = [&](const QXVMessage* m)
    {
        received.add(m->name);
        questions.push_back(std::async(std::launch::async, [&] { return pools.getNumJobs(); }));
        // Ready within a second means that getNumJobs got the lock during the delivery. On a
        // timeout the name is left out, and the comparison at the end fails.
        if (questions.back().wait_for(std::chrono::milliseconds(1000)) == std::future_status::ready)
            answeredAtOnce.add(m->name);
    };
    auto job = std::make_shared<QuickJob>("asked about", 0);
    pools.addJob(job, "JOB_STARTED", "A_DONE");
    // Longer than in the other tests, as the handler itself may take up to 1000 ms of it.
    ASSERT_TRUE(dispatchUntil([&] { return received.contains("A_DONE"); }, 4000));
    // The handler captures local variables of this test, so it is taken off before they go out of
    // scope.
    listener.messageHandler = nullptr;
    for (auto& question : questions)
        question.wait();
    EXPECT_EQ(answeredAtOnce, juce::StringArray({"JOB_STARTED", "A_DONE"}));
}

TEST_F(ThreadPoolManagerTest, TheStartMessageComesBeforeWhatTheJobPostsFromAnyThread)
{
    for (const bool fromWorker : {false, true})
    {
        // Both rounds share the list, and the exact comparison below needs it empty at the start.
        received.clear();
        // The job posts as soon as it runs, possibly before addJob has returned. The start message
        // therefore has to go out before the job is handed to its pool, or B_DONE could come
        // first.
        auto job = std::make_shared<QXVThreadPoolJobLambda>(
            "posting", [this] { processor.getMessageManager()->postMessage("B_DONE", {}, {}, {}, {}); }, 0);
        if (fromWorker)
            std::thread([&] { pools.addJob(job, "JOB_STARTED", "A_DONE"); }).join();
        else
            pools.addJob(job, "JOB_STARTED", "A_DONE");
        ASSERT_TRUE(dispatchUntil([&] { return received.contains("A_DONE"); }, 2000)) << fromWorker;
        EXPECT_EQ(received, juce::StringArray({"JOB_STARTED", "B_DONE", "A_DONE"}))
            << "from a worker: " << fromWorker;
    }
}
