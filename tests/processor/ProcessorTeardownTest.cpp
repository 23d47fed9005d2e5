/*
 * Destroys a processor while a pool job still runs or while log lines still arrive, and checks
 * what happened in which order. The tests look into the destructor through a lifecycle observer,
 * which is told whether a member was created or destroyed; the observers are static functions, so
 * what they need sits in statics. Those statics and the observer have to be set before the
 * processor is reset and cleared after it. The log is read once the processor is gone.
 */
#include "TessalyAudioProcessor.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "support/ScopedTestFolders.h"
#include "support/TestJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace tessaly::test;

namespace
{
const juce::String abandonedLine = "Job did not stop in time and was abandoned at shutdown: ";

// What teardown had done when a test job finished: the observer notes whether
// the job had finished at the moment the first manager was destroyed.
struct TeardownProbe
{
    static inline std::atomic<bool>* jobFinished = nullptr;
    static inline std::atomic<int> firstDestructionSeen{0};
    static inline std::atomic<bool> jobFinishedAtFirstDestruction{false};

    static void observe(bool created, const char*)
    {
        // exchange returns the old value, so the first destruction gets 0 and goes on while later
        // ones get 1 and return. A creation returns before the exchange and does not use up that
        // one chance.
        if (created || firstDestructionSeen.exchange(1) != 0)
            return;
        jobFinishedAtFirstDestruction = jobFinished != nullptr && jobFinished->load();
    }

    explicit TeardownProbe(std::atomic<bool>& finishedFlag)
    {
        // The statics are filled before the observer is set, so no callback sees values left by an
        // earlier test.
        jobFinished = &finishedFlag;
        firstDestructionSeen = 0;
        jobFinishedAtFirstDestruction = false;
        QXVProcessorManagers::setLifecycleObserver(&TeardownProbe::observe);
    }
    ~TeardownProbe()
    {
        QXVProcessorManagers::setLifecycleObserver(nullptr);
        jobFinished = nullptr;
    }
};
} // namespace

TEST(ProcessorTeardown, JobThatHonoursTheStopRequestEndsTeardownQuickly)
{
    ScopedTestFolders folders;
    auto processor = std::make_unique<TessalyAudioProcessor>();
    auto job = std::make_shared<PollingJob>("Polling", 3);
    processor->getThreadPoolManager()->addJob(job, {}, {});
    ASSERT_TRUE(waitFor([&] { return job->started.load(); }, 2000));

    TeardownProbe probe(job->finished);
    const auto start = std::chrono::steady_clock::now();
    processor.reset();

    EXPECT_LT(millisecondsSince(start), 1000.0);
    EXPECT_TRUE(job->sawStopRequest);
    EXPECT_TRUE(TeardownProbe::jobFinishedAtFirstDestruction) << "a manager went away under a running job";
    EXPECT_FALSE(ScopedTestFolders::readLog().contains(abandonedLine));
}

TEST(ProcessorTeardown, JobThatIgnoresTheStopRequestIsWaitedForBeforeAnyManagerGoes)
{
    ScopedTestFolders folders;
    auto processor = std::make_unique<TessalyAudioProcessor>();
    // The lower time bound below shows that reset() really blocked on the job instead of leaving
    // it behind.
    auto job = std::make_shared<StubbornJob>("Stubborn", 1, 400);
    processor->getThreadPoolManager()->addJob(job, {}, {});
    ASSERT_TRUE(waitFor([&] { return job->started.load(); }, 2000));

    TeardownProbe probe(job->finished);
    const auto start = std::chrono::steady_clock::now();
    processor.reset();
    const auto elapsed = millisecondsSince(start);

    EXPECT_GE(elapsed, 300.0);
    EXPECT_LT(elapsed, 3000.0);
    EXPECT_TRUE(job->finished);
    EXPECT_TRUE(TeardownProbe::jobFinishedAtFirstDestruction) << "a manager went away under a running job";
    EXPECT_FALSE(ScopedTestFolders::readLog().contains(abandonedLine));
}

namespace
{
QXVProcessorInterface* dyingProcessor = nullptr;

// Logs from inside the destructor, at three points of the teardown. It needs the raw pointer,
// because unique_ptr::reset clears its own pointer before it deletes the object.
void logAfterTheLogger(bool created, const char* member)
{
    if (created || dyingProcessor == nullptr)
        return;
    const juce::String name(member);
    if (name == "presetManager")
        dyingProcessor->log() << QXVLogLevel::WARN << "line while the logger lives";
    if (name == "logger")
        dyingProcessor->log() << QXVLogLevel::WARN << "line after the logger";
    if (name == "globalInfo")
        dyingProcessor->log() << QXVLogLevel::ERROR << "line after the last manager";
}
} // namespace

TEST(ProcessorTeardown, LoggingAfterTheLoggerWritesWithoutANewLogger)
{
    ScopedTestFolders folders;
    auto processor = std::make_unique<TessalyAudioProcessor>();
    dyingProcessor = processor.get();
    QXVProcessorManagers::setLifecycleObserver(&logAfterTheLogger);
    processor.reset();
    QXVProcessorManagers::setLifecycleObserver(nullptr);
    dyingProcessor = nullptr;

    const auto log = ScopedTestFolders::readLog();
    // A second logger made for the late lines would add its own banners, so one of each shows that
    // none was made.
    EXPECT_EQ(countOccurrences(log, "BEGIN LOG"), 1) << log;
    EXPECT_EQ(countOccurrences(log, "END LOG"), 1) << log;

    const int endBanner = log.indexOf("END LOG");
    const int whileAlive = log.indexOf("[WARN ] line while the logger lives");
    const int afterLogger = log.indexOf("[WARN ] line after the logger");
    const int afterAll = log.indexOf("[ERROR] line after the last manager");
    // indexOf gives -1 for a missing line, which would pass as being before the end banner, so
    // presence is asserted before order.
    ASSERT_GE(whileAlive, 0) << log;
    ASSERT_GE(afterLogger, 0) << log;
    ASSERT_GE(afterAll, 0) << log;
    EXPECT_LT(whileAlive, endBanner);
    EXPECT_GT(afterLogger, endBanner);
    EXPECT_GT(afterAll, afterLogger);
}
