/*
 * Holds the free functions around the processor handle: comparing version texts, holding a pool
 * job back until the processor is built, and naming the host. They keep no state, and the wait
 * talks to the processor only through its atomic isWhole flag.
 */
#include "QXVProcessorInterface.h"

#include <limits>

namespace
{
bool parseVersion(const juce::String& text, int parts[3])
{
    if (!text.containsOnly(".1234567890"))
        return false;
    int index = 0;
    juce::int64 value = 0;
    for (auto c : text)
    {
        if (c == '.')
        {
            if (++index > 2)
                return false;
            value = 0;
            continue;
        }
        // Clamping after each digit keeps value within int, so the next step cannot overflow the
        // 64-bit product however long the number is.
        value = juce::jmin<juce::int64>(value * 10 + (c - '0'), std::numeric_limits<int>::max());
        parts[index] = static_cast<int>(value);
    }
    // Empty text passes the character test but ends here with index 0, and "1.2" with index 1;
    // both are refused.
    return index == 2;
}
} // namespace

bool isVersionOlder(const juce::String& a, const juce::String& b, bool majorOnly)
{
    int pa[3] = {0, 0, 0};
    int pb[3] = {0, 0, 0};
    if (!parseVersion(a, pa) || !parseVersion(b, pb))
        return false;
    if (majorOnly)
        return pa[0] < pb[0];
    // The first differing part decides, compared as a number: 1.9.0 is older than 1.10.0.
    for (int i = 0; i < 3; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i];
    return false;
}

bool waitUntilProcessorIsWhole(QXVProcessorInterface* processor)
{
    // Only pool jobs are started by the constructors; other threads go on.
    // Short naps: an instance deleted right after construction (a host's
    // scan) waits for its jobs to see that they should exit.
    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    while (job != nullptr && processor != nullptr && !processor->isWhole.load())
    {
        if (job->shouldExit())
            return false;
        juce::Thread::sleep(5);
    }
    return true;
}

juce::String describeHost(const juce::PluginHostType& hostType, const juce::File& hostExecutable)
{
    if (hostType.type != juce::PluginHostType::UnknownHost)
        return juce::String(hostType.getHostDescription());
    return ("Unknown - " + hostExecutable.getFileNameWithoutExtension()).trimEnd();
}

juce::String getHostDescription()
{
    return describeHost(juce::PluginHostType(),
                        juce::File::getSpecialLocation(juce::File::hostApplicationPath));
}
