/*
 * Tests the message bus through listeners that register by name and note what they hear. A post on
 * the message thread is delivered before postMessage returns; a post from another thread waits
 * until the message loop runs. Tests of the second path usually post from a worker, join it and
 * only then run the loop. Handlers and checks thus share the message thread, and the record needs
 * no lock. Listeners reach the bus through the processor, and a listener or the bus may be gone by
 * the time a message is due.
 */
#include "constants/QXVMessageNames.h"
#include "managers/session/QXVMessageManager.h"
#include "support/FakeProcessorInterface.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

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
        // label is copied because the parameter ends with this call. The fixture is captured as a
        // plain pointer, so the listener must not outlive it.
        listener->messageHandler = [this, label](const QXVMessage* m) { record.add(label + ":" + m->name); };
        for (const char* name : names)
            listener->listenForMessage(name);
        return listener;
    }

    QXVMessageManager& bus() { return *processor.bus; }

    void post(const char* name) { bus().postMessage(name, {}, {}, {}, {}); }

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

    // Order is kept per name, not per listener: a was the first to exist, yet it joined SECOND
    // after b and c and so hears it last.
    EXPECT_EQ(record,
              juce::StringArray({"a:FIRST", "b:FIRST", "c:FIRST", "b:SECOND", "c:SECOND", "a:SECOND"}));
}

TEST_F(MessageBusTest, RegisteringTwiceDeliversOnce)
{
    auto a = makeListener("a", {"NAME", "NAME"});
    // The same pair is now registered three times, twice through the name list and once directly,
    // and still counts once.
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
    // The second round takes the queued path: the listener to ignore has to be remembered until
    // the loop delivers.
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
    // b is destroyed while the delivery is under way. The bus must notice this before it gets to
    // b, and still go on to c.
    a->messageHandler = [&](const QXVMessage*)
    {
        record.add("a:NAME");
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
    // After the join the post is complete. The record is still empty because the loop has not run
    // and the worker did not call the handler itself.
    worker.join();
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

    // The post is queued by now, so its delivery finds the bus gone. Running the loop afterwards
    // gives a wrong delivery the chance to show.
    processor.bus.reset();
    runMessageLoopFor(50);

    EXPECT_TRUE(record.isEmpty());
}

TEST_F(MessageBusTest, NestedPostIsDeliveredBeforeTheOuterHandlerReturns)
{
    auto outer = std::make_unique<QXVMessageListener>(&processor);
    outer->messageHandler = [&](const QXVMessage*)
    {
        record.add("outer begins");
        // On the message thread this post is a plain nested call, so inner runs between the two
        // notes.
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

    // Neither a post nor a removal may create an empty entry for an unknown name. The worker post
    // repeats this on the queued path, which is why the loop runs before the count.
    post("NOBODY_LISTENS");
    bus().removeListener("NEVER_REGISTERED", a.get());
    std::thread worker([&] { post("ALSO_NOBODY"); });
    worker.join();
    runMessageLoopFor(20);

    EXPECT_EQ(bus().getNumListenedNames(), 1);
    EXPECT_TRUE(record.isEmpty());
}

TEST_F(MessageBusTest, ListenerWithoutABusRegistersNothing)
{
    processor.bus.reset();
    auto orphan = std::make_unique<QXVMessageListener>(&processor);
    orphan->listenForMessage("NAME");
    // There is nothing to assert: registering and destroying must simply get by without a bus, and
    // below without a processor.
    orphan.reset();

    QXVMessageListener noProcessor(nullptr);
    noProcessor.listenForMessage("NAME");
}

//==============================================================================

TEST_F(MessageBusTest, WorkerPostsArriveInTheOrderEachWorkerPosted)
{
    auto listener = std::make_unique<QXVMessageListener>(&processor);
    std::vector<std::pair<int, int>> seen; // (worker, number)
    listener->messageHandler = [&](const QXVMessage* m)
    { seen.emplace_back(int(m->value1), int(m->value2)); };
    listener->listenForMessage("ORDERED");

    constexpr int perWorker = 200;
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back(
            [&, w]
            {
                for (int n = 0; n < perWorker; ++n)
                    bus().postMessage("ORDERED", w, n, {}, {});
            });
    for (auto& worker : workers)
        worker.join();
    ASSERT_TRUE(dispatchUntil([&] { return seen.size() == 3 * perWorker; }, 5000));

    // next[w] is the number expected from worker w. Workers may interleave freely, but the numbers
    // of each have to run from 0 to 199 without a gap or a swap.
    int next[3] = {0, 0, 0};
    for (const auto& [w, n] : seen)
        ASSERT_EQ(n, next[w]++) << "worker " << w;
}

TEST_F(MessageBusTest, ListenerRegisteredDuringADeliveryHearsOnlyLaterMessages)
{
    std::unique_ptr<QXVMessageListener> late;
    auto first = std::make_unique<QXVMessageListener>(&processor);
    first->messageHandler = [&](const QXVMessage* m)
    {
        record.add("first:" + m->name);
        // Created once, in the first delivery, whose recipients are already settled. The second
        // post then reaches first and late, in that order.
        if (late == nullptr)
            late = makeListener("late", {"NAME"});
    };
    first->listenForMessage("NAME");

    post("NAME");
    EXPECT_EQ(record, juce::StringArray("first:NAME"));
    post("NAME");
    EXPECT_EQ(record, juce::StringArray({"first:NAME", "first:NAME", "late:NAME"}));
}

TEST_F(MessageBusTest, HandlerThatRegistersManyNamesDoesNotDisturbTheDelivery)
{
    // New names grow the map while a delivery walks its copy of one array.
    std::vector<std::unique_ptr<QXVMessageListener>> made;
    auto a = std::make_unique<QXVMessageListener>(&processor);
    a->messageHandler = [&](const QXVMessage*)
    {
        record.add("a");
        for (int i = 0; i < 200; ++i)
            made.push_back(makeListener("x", {}));
        // Adds GROWN_0 to GROWN_199; with NAME that makes the 201 names counted at the end. b
        // comes after a, so reaching it shows that the walk survived the growth.
        for (int i = 0; i < 200; ++i)
            made[static_cast<size_t>(i)]->listenForMessage("GROWN_" + juce::String(i));
    };
    a->listenForMessage("NAME");
    auto b = makeListener("b", {"NAME"});

    post("NAME");

    EXPECT_EQ(record, juce::StringArray({"a", "b:NAME"}));
    EXPECT_EQ(bus().getNumListenedNames(), 201);
}

TEST_F(MessageBusTest, IgnoringTheOnlyListenerDeliversNothingFromAnyThread)
{
    auto only = makeListener("only", {"NAME"});
    bus().postMessageIgnoringListener(only.get(), "NAME", {}, {}, {}, {});
    std::thread worker([&] { bus().postMessageIgnoringListener(only.get(), "NAME", {}, {}, {}, {}); });
    worker.join();
    // An absence can only be shown by waiting: the loop gets 30 ms in which a wrong delivery would
    // appear.
    runMessageLoopFor(30);
    EXPECT_TRUE(record.isEmpty());
}

TEST_F(MessageBusTest, DestroyedListenerIsUnaffectedByLaterRemovalsAndPosts)
{
    auto gone = makeListener("gone", {"NAME"});
    auto stays = makeListener("stays", {"NAME"});
    // Kept as a bare value: after the reset it points to no object, so the test relies on
    // removeListener() comparing it and not following it.
    auto* address = gone.get();
    gone.reset();

    bus().removeListener("NAME", address);
    post("NAME");
    std::thread worker([&] { post("NAME"); });
    worker.join();
    ASSERT_TRUE(dispatchUntil([&] { return record.size() == 2; }, 2000));
    // The wait above ends at the second entry; this gives a third one time to show.
    runMessageLoopFor(20);
    EXPECT_EQ(record, juce::StringArray({"stays:NAME", "stays:NAME"}));
}

TEST_F(MessageBusTest, UnlistenAllEndsEveryRegistrationAtOnce)
{
    auto a = makeListener("a", {"ONE", "TWO"});
    auto b = makeListener("b", {"ONE"});
    a->unlistenAll();
    post("ONE");
    post("TWO");
    EXPECT_EQ(record, juce::StringArray("b:ONE"));

    a->listenForMessage("TWO"); // may register again afterwards
    post("TWO");
    EXPECT_EQ(record, juce::StringArray({"b:ONE", "a:TWO"}));
}

namespace
{
// A receiver owned by a worker thread: its destructor unregisters first, as
// every listener that can die off the message thread does, then its members go.
class WorkerOwnedListener : public QXVMessageListener
{
public:
    WorkerOwnedListener(QXVProcessorInterface* p, std::atomic<int>& callCount, std::atomic<int>& lateCount)
        : QXVMessageListener(p), calls(callCount), lateCalls(lateCount), payload(64, 1)
    {
        // Comes after the members are built, because a delivery on the message thread may start as
        // soon as the name is registered, and it reads payload.
        listenForMessage("STRESS");
    }

    ~WorkerOwnedListener() override
    {
        // Has to come first. The base destructor runs after these members are gone, so leaving it
        // to that would let a delivery meet a half-destroyed object. The flag is set only
        // afterwards, so a call that sees it was still running, or began, after unregistering had
        // returned.
        unlistenAll();
        destroying.store(true);
        payload.clear();
        payload.shrink_to_fit();
    }

    void handleMessage(const QXVMessage*) override
    {
        if (destroying.load())
            ++lateCalls;
        // Touches the members a late call would find freed.
        int sum = 0;
        for (int v : payload)
            sum += v;
        // An intact payload of 64 ones sums to 64 and counts as a call; a cleared one sums to 0
        // and does not.
        calls += sum > 0 ? 1 : 0;
    }

private:
    std::atomic<int>& calls;
    std::atomic<int>& lateCalls;
    // Atomic because a worker sets it in the destructor while the message thread may read it in
    // the handler.
    std::atomic<bool> destroying{false};
    std::vector<int> payload;
};
} // namespace

TEST_F(MessageBusTest, ListenerDestroyedOnAWorkerIsNeverCalledOnceItUnregistered)
{
    std::atomic<int> calls{0}, lateCalls{0};
    std::atomic<bool> stop{false};

    std::vector<std::thread> owners;
    // Four threads create and destroy listeners without pause while posts go on, so unregistering
    // meets deliveries at many different moments.
    for (int w = 0; w < 4; ++w)
        owners.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    auto listener = std::make_unique<WorkerOwnedListener>(&processor, calls, lateCalls);
                    // Leaves a gap in which a delivery can reach the listener before it is
                    // destroyed.
                    std::this_thread::yield();
                    listener.reset();
                }
            });
    // Counts the deliveries, so the poster keeps only a few posts in flight.
    std::atomic<int> posted{0}, delivered{0};
    auto probe = std::make_unique<QXVMessageListener>(&processor);
    probe->messageHandler = [&](const QXVMessage*) { ++delivered; };
    probe->listenForMessage("STRESS");
    std::thread poster(
        [&]
        {
            while (!stop.load())
            {
                // posted less delivered is the number still waiting, so this thread holds back at
                // 20. Counting before the post keeps delivered from running ahead.
                if (posted.load() - delivered.load() < 20)
                {
                    ++posted;
                    post("STRESS");
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });

    const auto end = juce::Time::getMillisecondCounter() + 600;
    while (juce::Time::getMillisecondCounter() < end)
    {
        ++posted;
        post("STRESS"); // deliveries on this (the message) thread too
        runMessageLoopFor(2);
    }
    // Stop, join, then drain. The joins block the message thread, so unlistenAll() cannot depend
    // on the loop running. The final run delivers what is still queued while probe and the
    // counters exist.
    stop = true;
    for (auto& owner : owners)
        owner.join();
    poster.join();
    runMessageLoopFor(50);

    // Without this, the zero below could come from listeners that were never called.
    EXPECT_GT(calls.load(), 0) << "the listeners were reached at all";
    EXPECT_EQ(lateCalls.load(), 0);
}

//==============================================================================

TEST_F(MessageBusTest, NumberedNamesAreComparedExactly)
{
    auto second = makeListener("second", {});
    // The two names differ in one digit: the message for 1 must not reach the listener for 2, on
    // the direct or the queued path. Two posts give two entries, so an extra one from second would
    // show.
    second->listenForMessage(QXVMessageNames::newWavetableLoaded(2));
    auto first = makeListener("first", {});
    first->listenForMessage(QXVMessageNames::newWavetableLoaded(1));

    bus().postMessage(QXVMessageNames::newWavetableLoaded(1), {}, {}, {}, {});
    std::thread worker([&] { bus().postMessage(QXVMessageNames::newWavetableLoaded(1), {}, {}, {}, {}); });
    worker.join();
    ASSERT_TRUE(dispatchUntil([&] { return record.size() == 2; }, 2000));
    runMessageLoopFor(20);

    EXPECT_EQ(record, juce::StringArray({"first:NEW_WAVETABLE_LOADED_1", "first:NEW_WAVETABLE_LOADED_1"}));
}
