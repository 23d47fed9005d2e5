#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace tessaly::test
{
// Calls `call` on `threads` threads of their own that all begin it at one
// moment (each waits until every one has started), and gives the number of
// calls that returned true once all have ended.
inline int countTrueCallsStartedAtOnce(int threads, const std::function<bool()>& call)
{
    std::atomic<int> ready{0};
    std::atomic<int> passed{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back(
            [&]
            {
                ++ready;
                while (ready.load() < threads)
                    std::this_thread::yield();
                passed += call() ? 1 : 0;
            });
    for (auto& worker : workers)
        worker.join();
    return passed.load();
}
} // namespace tessaly::test
