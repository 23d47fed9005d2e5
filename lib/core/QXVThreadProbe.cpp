/*
 * Forwards marks to one process-wide probe; the exchange's release pairs with the acquire loads,
 * so a marking thread sees the probe's state as it was when installed.
 */
#include "QXVThreadProbe.h"

#include <atomic>

namespace
{
std::atomic<QXVThreadProbe*> probeInForce{nullptr};
}

void markThreadStep(const char* step)
{
    if (auto* probe = probeInForce.load(std::memory_order_acquire))
        probe->stepRan(step);
}

void markThreadStep(const char* step, const juce::File& subject)
{
    if (auto* probe = probeInForce.load(std::memory_order_acquire))
        probe->stepRanOn(step, subject);
}

QXVThreadProbe* setThreadProbeForTesting(QXVThreadProbe* probe)
{
    return probeInForce.exchange(probe, std::memory_order_acq_rel);
}
