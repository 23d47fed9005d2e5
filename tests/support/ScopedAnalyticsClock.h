/*
 * Swaps the analytics clock's source for a counter that tests set and advance by hand, until the
 * destructor passes nullptr as source.
 */
#pragma once

#include "managers/analytics/QXVSessionFunnel.h"

#include <atomic>
#include <cstdint>

namespace tessaly::test
{
// The analytics clock reads this while a ScopedAnalyticsClock lives.
class ScopedAnalyticsClock
{
public:
    explicit ScopedAnalyticsClock(int64_t startMs = 1'700'000'000'000)
    {
        value() = startMs;
        QXVAnalyticsClock::setSourceForTesting([]() noexcept -> int64_t { return value().load(); });
    }
    ~ScopedAnalyticsClock() { QXVAnalyticsClock::setSourceForTesting(nullptr); }
    ScopedAnalyticsClock(const ScopedAnalyticsClock&) = delete;
    ScopedAnalyticsClock& operator=(const ScopedAnalyticsClock&) = delete;

    void advance(int64_t ms) { value() += ms; }
    int64_t now() const { return value().load(); }

private:
    // Static because the captureless lambda has no object to read from; all instances share this
    // counter, so constructing another resets the time.
    static std::atomic<int64_t>& value()
    {
        static std::atomic<int64_t> ms{0};
        return ms;
    }
};
} // namespace tessaly::test
