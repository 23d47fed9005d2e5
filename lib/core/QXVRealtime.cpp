/*
 * Keeps a per-thread flag that marks audio code and one violation counter shared by all threads.
 * The scope's constructor and destructor set and restore the flag, and the counter uses relaxed
 * atomics because no other data is published through it.
 */
#include "QXVRealtime.h"

namespace
{
thread_local bool realtimeActive = false;
std::atomic<int> violations{0};
} // namespace

QXVRealtimeScope::QXVRealtimeScope() noexcept : wasActive(realtimeActive)
{
    realtimeActive = true;
}

QXVRealtimeScope::~QXVRealtimeScope() noexcept
{
    // Restores the earlier value rather than false, so that leaving a nested scope keeps the
    // thread marked until the outer one ends.
    realtimeActive = wasActive;
}

bool QXVRealtimeScope::isActive() noexcept
{
    return realtimeActive;
}

void QXVRealtimeScope::noteViolation(const char* what) noexcept
{
    juce::ignoreUnused(what);
    violations.fetch_add(1, std::memory_order_relaxed);
}

int QXVRealtimeScope::getViolationCount() noexcept
{
    return violations.load(std::memory_order_relaxed);
}

void QXVRealtimeScope::resetViolationCount() noexcept
{
    violations.store(0, std::memory_order_relaxed);
}

juce::var QXVRealtimeValue::toVar() const
{
    switch (type)
    {
    case Type::Int:
        return static_cast<int>(number);
    case Type::Double:
        return number;
    case Type::Bool:
        return number != 0.0;
    case Type::Void:
    default:
        return {};
    }
}

juce::String formatRealtimeLogRecord(const QXVRealtimeLogRecord& record)
{
    juce::String text = juce::String::fromUTF8(record.text != nullptr ? record.text : "");
    if (record.numbers >= 1)
        text << " " << juce::String(record.a);
    if (record.numbers >= 2)
        text << " " << juce::String(record.b);
    return text;
}
