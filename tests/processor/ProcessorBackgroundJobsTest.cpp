#include "processor/QXVProcessorBase.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tessaly::test;

namespace
{
// Records each start of the background jobs and whether the whole object
// (this class's constructor included) existed at that moment.
class RecordingProcessor : public QXVProcessorBase
{
public:
    explicit RecordingProcessor(bool callsFinish, int constructionMs = 0)
    {
        // A slow derived part: the base's message-thread tick would fall inside it.
        if (constructionMs > 0)
            juce::Thread::sleep(constructionMs);
        whole = true;
        if (callsFinish)
            finishConstruction();
    }
    ~RecordingProcessor() override { stopBackgroundWork(); }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    void startBackgroundJobs() override
    {
        ++starts;
        sawWhole = whole;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        QXVProcessorBase::startBackgroundJobs();
    }

    bool whole = false;
    std::atomic<int> starts{0};
    bool sawWhole = false;
    bool onMessageThread = false;
};
} // namespace

// The jobs call back into the processor from pool threads, so they start only
// once the most-derived constructor has finished, and only once.
TEST(ProcessorBackgroundJobs, StartOnceAfterTheWholeProcessorIsBuilt)
{
    ScopedTestFolders folders;
    {
        RecordingProcessor processor(true);
        EXPECT_EQ(processor.starts.load(), 1);
        EXPECT_TRUE(processor.sawWhole);
        runMessageLoopFor(100);
        EXPECT_EQ(processor.starts.load(), 1) << "the message-thread tick starts nothing more";
    }
    {
        // A class that does not finish its construction gets them from the
        // first message-thread tick, not from the base's constructor.
        RecordingProcessor processor(false);
        EXPECT_EQ(processor.starts.load(), 0);
        ASSERT_TRUE(dispatchUntil([&] { return processor.starts.load() > 0; }, 2000));
        EXPECT_TRUE(processor.sawWhole);
        EXPECT_TRUE(processor.onMessageThread);
        runMessageLoopFor(100);
        EXPECT_EQ(processor.starts.load(), 1);
    }
}

// A host may build an instance on a thread of its own without the plug-in
// entry's lock: the instance holds the message thread itself until its
// most-derived constructor has finished, so no timer or queued call of its own
// runs on a half-built processor.
TEST(ProcessorBackgroundJobs, AnInstanceBuiltOnAHostThreadHoldsTheMessageThreadUntilItIsWhole)
{
    ScopedTestFolders folders;
    std::unique_ptr<RecordingProcessor> processor;
    std::atomic<bool> built{false};
    std::thread host(
        [&]
        {
            processor = std::make_unique<RecordingProcessor>(true, 200);
            built = true;
        });
    // The message thread keeps dispatching meanwhile, as a host's does.
    ASSERT_TRUE(dispatchUntil([&] { return built.load(); }, 30000));
    host.join();
    EXPECT_EQ(processor->starts.load(), 1);
    EXPECT_TRUE(processor->sawWhole) << "a message-thread tick started the jobs inside the constructor";
    EXPECT_FALSE(processor->onMessageThread);
    runMessageLoopFor(100);
    EXPECT_EQ(processor->starts.load(), 1);
    processor.reset();
}
