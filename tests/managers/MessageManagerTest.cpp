/*
 * Exercises the message bus through a fake processor: listeners register by name, a post on the
 * test's own thread runs their handlers before it returns, and a post from a worker waits until
 * the message loop runs. Labelled listeners append to one shared record, so a single comparison
 * checks both who was called and in which order. Worker tests join the thread before they pump the
 * loop, so posting and delivery never overlap.
 */
#include "managers/QXVMessageManager.h"
#include "support/FakeProcessorInterface.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using tessaly::test::dispatchUntil;
using tessaly::test::FakeProcessorInterface;
using tessaly::test::runMessageLoopFor;

namespace
{
class MessageBusTest : public ::testing::Test
{
protected:
    // A listener that appends "<label>:<message name>" to the shared record.
    std::unique_ptr<QXVMessageListener> makeListener(const juce::String& label,
                                                     std::initializer_list<const char*> names)
    {
        auto listener = std::make_unique<QXVMessageListener>(&processor);
        // The label is captured by value, but the record is reached through the fixture, so a
        // listener must not outlive the test that made it.
        listener->messageHandler = [this, label](const QXVMessage* m) { record.add(label + ":" + m->name); };
        for (const char* name : names)
            listener->listenForMessage(name);
        return listener;
    }

    QXVMessageManager& bus() { return *processor.bus; }

    void post(const char* name) { bus().postMessage(name, {}, {}, {}, {}); }

    // Listeners are locals of the test bodies and so are destroyed before this processor, whose
    // address they hold.
    FakeProcessorInterface processor;
    juce::StringArray record;
};
} // namespace

TEST_F(MessageBusTest, DeliversInRegistrationOrderPerName)
{
    auto a = makeListener("a", {"FIRST"});
    auto b = makeListener("b", {"SECOND", "FIRST"});
    auto c = makeListener("c", {"FIRST", "SECOND"});
    // a listens for SECOND last.
    a->listenForMessage("SECOND");

    post("FIRST");
    post("SECOND");

    // SECOND arrives as b, c, a although a was created first: order is kept per name and follows
    // the moment of registration, not the age of the listener.
    EXPECT_EQ(record,
              juce::StringArray({"a:FIRST", "b:FIRST", "c:FIRST", "b:SECOND", "c:SECOND", "a:SECOND"}));
}

TEST_F(MessageBusTest, RegisteringTwiceDeliversOnce)
{
    auto a = makeListener("a", {"NAME", "NAME"});
    // This third registration goes straight to the bus, so a duplicate must be dropped there as
    // well as when it comes through the listener.
    bus().addListener("NAME", a.get());
    post("NAME");
    EXPECT_EQ(record, juce::StringArray("a:NAME"));
}

TEST_F(MessageBusTest, DeliversTheFourValues)
{
    auto listener = std::make_unique<QXVMessageListener>(&processor);
    QXVMessage seen;
    listener->messageHandler = [&](const QXVMessage* m) { seen = *m; };
    listener->listenForMessage("VALUES");

    bus().postMessage("VALUES", 7, "text", 2.5, {});

    EXPECT_EQ(seen.name, "VALUES");
    EXPECT_EQ(seen.value1, juce::var(7));
    EXPECT_EQ(seen.value2, juce::var("text"));
    EXPECT_EQ(seen.value3, juce::var(2.5));
    EXPECT_TRUE(seen.value4.isVoid());
}

TEST_F(MessageBusTest, IgnoredListenerIsSkippedOthersStillHear)
{
    auto a = makeListener("a", {"NAME"});
    auto b = makeListener("b", {"NAME"});
    auto c = makeListener("c", {"NAME"});

    bus().postMessageIgnoringListener(b.get(), "NAME", {}, {}, {}, {});
    EXPECT_EQ(record, juce::StringArray({"a:NAME", "c:NAME"}));

    record.clear();
    // The same skip has to survive the queued path, where the listener to ignore must still be
    // known when the loop delivers. If a were called after all, its entry would come first and the
    // comparison would fail, even though the wait ends at two entries.
    std::thread worker([&] { bus().postMessageIgnoringListener(a.get(), "NAME", {}, {}, {}, {}); });
    worker.join();
    ASSERT_TRUE(dispatchUntil([&] { return record.size() == 2; }, 2000));
    EXPECT_EQ(record, juce::StringArray({"b:NAME", "c:NAME"}));
}

TEST_F(MessageBusTest, ListenerDestroyedByAnEarlierHandlerIsNotCalled)
{
    auto a = makeListener("a", {"NAME"});
    auto b = makeListener("b", {"NAME"});
    auto c = makeListener("c", {"NAME"});
    a->messageHandler = [&](const QXVMessage*)
    {
        record.add("a:NAME");
        // Destroys the next listener in line while the delivery is still under way. The bus must
        // neither call b through a stale pointer nor lose its place and miss c.
        b.reset();
    };

    post("NAME");

    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(record, juce::StringArray({"a:NAME", "c:NAME"}));
}

TEST_F(MessageBusTest, RemovedListenerHearsNothingMore)
{
    auto a = makeListener("a", {"NAME"});
    auto b = makeListener("b", {"NAME"});
    bus().removeListener("NAME", a.get());
    post("NAME");
    EXPECT_EQ(record, juce::StringArray("b:NAME"));
}

TEST_F(MessageBusTest, PostFromAWorkerIsDeliveredLaterOnTheMessageThread)
{
    auto listener = std::make_unique<QXVMessageListener>(&processor);
    bool onMessageThread = false;
    juce::var value;
    listener->messageHandler = [&](const QXVMessage* m)
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        value = m->value1;
        record.add(m->name);
    };
    listener->listenForMessage("FROM_WORKER");

    std::thread worker([&] { bus().postMessage("FROM_WORKER", "payload", {}, {}, {}); });
    worker.join();
    // The worker has finished, yet this thread has not run its loop since the post, so an entry
    // here would mean the handler ran on the worker.
    EXPECT_TRUE(record.isEmpty()) << "delivery waits for the message loop";

    ASSERT_TRUE(dispatchUntil([&] { return !record.isEmpty(); }, 2000));
    EXPECT_TRUE(onMessageThread);
    EXPECT_EQ(value, juce::var("payload"));
    EXPECT_EQ(record.size(), 1);
}

TEST_F(MessageBusTest, PostPendingWhenTheBusGoesIsDropped)
{
    auto a = makeListener("a", {"LATE"});
    std::thread worker([&] { post("LATE"); });
    worker.join();

    processor.bus.reset();
    // Gives the queued delivery its chance to run; without this the empty record would prove
    // nothing. The listener a also outlives the bus here, so its destructor runs with no bus left.
    runMessageLoopFor(50);

    EXPECT_TRUE(record.isEmpty());
}

TEST_F(MessageBusTest, NestedPostIsDeliveredBeforeTheOuterHandlerReturns)
{
    auto outer = std::make_unique<QXVMessageListener>(&processor);
    outer->messageHandler = [&](const QXVMessage*)
    {
        record.add("outer begins");
        post("INNER");
        record.add("outer ends");
    };
    outer->listenForMessage("OUTER");
    auto inner = makeListener("inner", {"INNER"});

    post("OUTER");

    EXPECT_EQ(record, juce::StringArray({"outer begins", "inner:INNER", "outer ends"}));
}

TEST_F(MessageBusTest, NamesNobodyRegisteredLeaveNoEntry)
{
    auto a = makeListener("a", {"KNOWN"});
    ASSERT_EQ(bus().getNumListenedNames(), 1);

    // A lookup that inserts a missing name would raise the count above one. Posting, removing and
    // posting from a worker are each tried, and the loop runs before the count so that the queued
    // post is covered too.
    post("NOBODY_LISTENS");
    bus().removeListener("NEVER_REGISTERED", a.get());
    std::thread worker([&] { post("ALSO_NOBODY"); });
    worker.join();
    runMessageLoopFor(20);

    EXPECT_EQ(bus().getNumListenedNames(), 1);
    EXPECT_TRUE(record.isEmpty());
}

// Has no expectations: it passes if registering and destroying a listener work without a crash,
// first with a processor whose bus is gone, then with no processor at all.
TEST_F(MessageBusTest, ListenerWithoutABusRegistersNothing)
{
    processor.bus.reset();
    auto orphan = std::make_unique<QXVMessageListener>(&processor);
    orphan->listenForMessage("NAME");
    orphan.reset();

    QXVMessageListener noProcessor(nullptr);
    noProcessor.listenForMessage("NAME");
}
