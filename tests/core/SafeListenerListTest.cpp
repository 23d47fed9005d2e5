/*
 * Pins down how a listener list behaves when it is called, changed or destroyed during a call, or
 * called from a worker thread. A test adds numbered listeners, walks the list with a callback that
 * records ids, and compares the record with the expected order. On the message thread a call runs
 * at once; from another thread it is queued, so a test joins the worker and then runs the message
 * loop before it looks at the result. The list is given plain pointers while the fixture keeps
 * ownership of the listeners.
 */
#include "core/LogTestSupport.h"
#include "core/QXVSafeListenerList.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

using tessaly::test::dispatchUntil;
using tessaly::test::readLogLines;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// A numbered test listener whose hook lets a test change or destroy the list from within a call.
struct Listener
{
    int id = 0;
    std::function<void(Listener&)> onCall; // runs inside the callback
};

using List = QXVSafeListenerList<Listener>;

class SafeListenerList : public ::testing::Test
{
protected:
    // Listeners 1..n, each recording its id when called.
    void addListeners(List& list, int n)
    {
        for (int i = 1; i <= n; ++i)
        {
            auto listener = std::make_unique<Listener>();
            listener->id = i;
            // Each listener is a heap object of its own, so the pointer handed to the list stays
            // valid when the vector grows.
            list.addListener(listener.get());
            listeners.push_back(std::move(listener));
        }
    }

    // Ids start at 1 and the vector at 0, so listener(2) is listeners[1]. An id must lie between 1
    // and the number of listeners.
    Listener& listener(int id) { return *listeners[static_cast<size_t>(id - 1)]; }

    List::Callback recorder()
    {
        return [this](Listener& l)
        {
            // The id is recorded before the hook runs, so a listener that removes itself or
            // destroys the list still counts as called.
            called.push_back(l.id);
            if (l.onCall)
                l.onCall(l);
        };
    }

    ScopedTestFolders folders;
    std::vector<std::unique_ptr<Listener>> listeners;
    std::vector<int> called;
};

// The order in which the framework's own list calls five listeners added 1..5.
std::vector<int> frameworkListOrder()
{
    struct Counted
    {
        int id;
        std::vector<int>* called;
        void hear() { called->push_back(id); }
    };
    std::vector<int> called;
    std::vector<Counted> items;
    for (int i = 1; i <= 5; ++i)
        items.push_back({i, &called});
    juce::ListenerList<Counted> list;
    for (auto& item : items)
        list.add(&item);
    list.call([](Counted& c) { c.hear(); });
    return called;
}
} // namespace

TEST_F(SafeListenerList, CallsInAddOrderWhereTheFrameworksListDoesNot)
{
    List list;
    addListeners(list, 5);
    list.call(recorder());
    EXPECT_EQ(called, (std::vector<int>{1, 2, 3, 4, 5}));

    // Why the list has its own storage: the same five listeners in the
    // framework's list are not called in add order.
    EXPECT_NE(frameworkListOrder(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(SafeListenerList, AddingTwiceKeepsOneEntryAndRemovingIsExact)
{
    List list;
    addListeners(list, 3);
    // A duplicate and a null pointer are both ignored, so the size stays 3.
    list.addListener(&listener(2));
    list.addListener(nullptr);
    EXPECT_EQ(list.size(), 3);

    list.removeListener(&listener(2));
    list.removeListener(&listener(2));
    Listener stranger;
    list.removeListener(&stranger);
    list.call(recorder());
    EXPECT_EQ(called, (std::vector<int>{1, 3}));

    // Coming back does not restore the old place: listener 2 now follows 3.
    list.addListener(&listener(2));
    called.clear();
    list.call(recorder());
    EXPECT_EQ(called, (std::vector<int>{1, 3, 2}));
}

TEST_F(SafeListenerList, LeftOutListenerIsSkipped)
{
    // An excluded id of 0 stands for a null pointer, which leaves nobody out.
    const struct
    {
        int listeners;
        int excluded;
        std::vector<int> expected;
    } cases[] = {{3, 2, {1, 3}}, {3, 1, {2, 3}}, {1, 1, {}}, {3, 0, {1, 2, 3}}};
    for (const auto& c : cases)
    {
        List list;
        listeners.clear();
        called.clear();
        addListeners(list, c.listeners);
        list.callExcludingOnMessageThread(c.excluded > 0 ? &listener(c.excluded) : nullptr, recorder());
        EXPECT_EQ(called, c.expected) << c.listeners << " listeners, leaving out " << c.excluded;
    }
}

//==============================================================================
// Changes to the list during a walk

namespace
{
// One change made from inside a callback, with the ids the walk must then have called.
struct WalkCase
{
    const char* name;
    int calledListener; // whose callback changes the list
    std::function<void(List&, Listener&, std::vector<std::unique_ptr<Listener>>&)> change;
    std::vector<int> expected;
};

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}
} // namespace

class SafeListenerListWalk : public SafeListenerList, public ::testing::WithParamInterface<WalkCase>
{
};

TEST_P(SafeListenerListWalk, CallsWhatTheChangeLeaves)
{
    List list;
    addListeners(list, 5);
    auto& changer = listener(GetParam().calledListener);
    bool changed = false;
    changer.onCall = [&](Listener& self)
    {
        if (!changed)
        {
            changed = true;
            GetParam().change(list, self, listeners);
        }
    };
    list.call(recorder());
    EXPECT_EQ(called, GetParam().expected);
}

// The indices into all start at 0, so all[3] is listener 4. A removed listener that the walk has
// not reached is skipped, one removed after its turn costs nobody else a turn, and one added
// during the walk is not called by it.
INSTANTIATE_TEST_SUITE_P(
    Changes, SafeListenerListWalk,
    ::testing::Values(WalkCase{"RemovesItself",
                               2,
                               [](List& l, Listener& self, auto&) { l.removeListener(&self); },
                               {1, 2, 3, 4, 5}},
                      WalkCase{"RemovesALaterOne",
                               2,
                               [](List& l, Listener&, auto& all) { l.removeListener(all[3].get()); },
                               {1, 2, 3, 5}},
                      WalkCase{"RemovesAnEarlierOne",
                               3,
                               [](List& l, Listener&, auto& all) { l.removeListener(all[0].get()); },
                               {1, 2, 3, 4, 5}},
                      WalkCase{"RemovesItselfAndTheNext",
                               2,
                               [](List& l, Listener& self, auto& all)
                               {
                                   l.removeListener(&self);
                                   // Listeners 2 and 3 are both gone when the walk resumes, yet 4
                                   // must not be skipped although its place in the list has moved
                                   // up.
                                   l.removeListener(all[2].get());
                               },
                               {1, 2, 4, 5}},
                      WalkCase{"RemovesEveryone",
                               1,
                               [](List& l, Listener&, auto& all)
                               {
                                   for (auto& each : all)
                                       l.removeListener(each.get());
                               },
                               {1}},
                      WalkCase{"AddsANewOne",
                               1,
                               [](List& l, Listener&, auto& all)
                               {
                                   all.push_back(std::make_unique<Listener>());
                                   all.back()->id = 6;
                                   l.addListener(all.back().get());
                               },
                               {1, 2, 3, 4, 5}},
                      WalkCase{"RemovesAndAddsBack",
                               4,
                               [](List& l, Listener&, auto& all)
                               {
                                   // Listener 2 has had its turn when 4 runs. Added back it stands
                                   // behind 5, but must not be called a second time in the same
                                   // walk.
                                   l.removeListener(all[1].get());
                                   l.addListener(all[1].get());
                               },
                               {1, 2, 3, 4, 5}}),
    [](const ::testing::TestParamInfo<WalkCase>& param) { return std::string(param.param.name); });

TEST_F(SafeListenerList, NestedCallsBothSeeARemoval)
{
    List list;
    addListeners(list, 4);
    bool nested = false;
    listener(2).onCall = [&](Listener&)
    {
        if (nested)
            return;
        nested = true;
        // An inner walk that removes listener 3 before either walk reaches it.
        list.call(
            [&](Listener& l)
            {
                // The offset of 10 tells the inner walk's calls from the outer one's.
                called.push_back(10 + l.id);
                if (l.id == 1)
                    list.removeListener(&listener(3));
            });
    };
    // The outer walk calls 1 and 2; the inner one records 11, removes 3, then records 12 and 14.
    // Back in the outer walk, 3 is gone as well and only 4 remains.
    list.call(recorder());
    EXPECT_EQ(called, (std::vector<int>{1, 2, 11, 12, 14, 4}));
}

TEST_F(SafeListenerList, CallbackThatDestroysTheOwnerEndsTheWalk)
{
    struct Owner
    {
        List list;
    };
    auto owner = std::make_unique<Owner>();
    addListeners(owner->list, 4);
    // The list dies while its own call is running, so after this callback the walk may not touch
    // the list again. The listeners belong to the fixture and stay alive.
    listener(2).onCall = [&](Listener&) { owner.reset(); };

    // Holds the list only through the owner, as a component would.
    auto* list = &owner->list;
    list->call(recorder());

    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(called, (std::vector<int>{1, 2}));
}

TEST_F(SafeListenerList, EmptyListCallsAndLogsNothingFromAnyThread)
{
    List list;
    list.call(recorder());
    std::thread worker([&] { list.call(recorder()); });
    worker.join();
    runMessageLoopFor(30);

    EXPECT_TRUE(called.empty());
    EXPECT_FALSE(getLogFile().exists()) << ScopedTestFolders::readLog();
}

//==============================================================================
// Calls from other threads

TEST_F(SafeListenerList, WorkerCallsRunLaterOnTheMessageThreadInPostedOrder)
{
    List list;
    addListeners(list, 2);
    std::vector<std::pair<int, int>> seen; // (call, listener)
    std::vector<bool> onMessageThread;
    std::thread worker(
        [&]
        {
            // The callback copies call because it runs later, after the loop has ended; the other
            // captures live in the test body, which waits for them.
            for (int call = 0; call < 20; ++call)
                list.call(
                    [&, call](Listener& l)
                    {
                        seen.emplace_back(call, l.id);
                        onMessageThread.push_back(
                            juce::MessageManager::getInstance()->isThisTheMessageThread());
                    });
        });
    worker.join();
    EXPECT_TRUE(seen.empty()) << "nothing runs on the worker";

    ASSERT_TRUE(dispatchUntil([&] { return seen.size() == 40; }, 2000));
    for (int call = 0; call < 20; ++call)
    {
        // Two listeners for each of 20 calls give 40 entries: call 3 fills places 6 and 7.
        EXPECT_EQ(seen[static_cast<size_t>(2 * call)], std::make_pair(call, 1));
        EXPECT_EQ(seen[static_cast<size_t>(2 * call + 1)], std::make_pair(call, 2));
    }
    EXPECT_EQ(std::count(onMessageThread.begin(), onMessageThread.end(), false), 0);
}

TEST_F(SafeListenerList, WorkerCallThatFindsTheListGoneLogsOnceAndCallsNobody)
{
    auto list = std::make_unique<List>();
    addListeners(*list, 3);
    std::thread worker([&] { list->call(recorder()); });
    worker.join();
    // The join above makes sure the call is already queued; destroying the list before the message
    // loop runs makes that call find it gone.
    list.reset();
    runMessageLoopFor(30);

    EXPECT_TRUE(called.empty());
    const auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 1u) << ScopedTestFolders::readLog();
    EXPECT_EQ(lines[0].level, "ERROR");
    EXPECT_TRUE(lines[0].tag.isEmpty());
    EXPECT_EQ(lines[0].raw.fromFirstOccurrenceOf("[ERROR]", true, false),
              "[ERROR] QXVSafeListenerList reports an attempted list call after deletion.");
}

TEST_F(SafeListenerList, WorkerCallSkipsAListenerRemovedBeforeItRuns)
{
    List list;
    addListeners(list, 3);
    std::thread worker([&] { list.call(recorder()); });
    worker.join();
    // The removal falls between queuing and running. The call uses the list as it stands when it
    // runs, so listener 1 is skipped.
    list.removeListener(&listener(1));
    ASSERT_TRUE(dispatchUntil([&] { return called.size() == 2; }, 2000));
    EXPECT_EQ(called, (std::vector<int>{2, 3}));
}
