/*
 * Collects analytics events in memory through an observer that is installed at construction and
 * set to null at destruction. The mutex guards the list, and readers get copies of it.
 */
#pragma once

#include "managers/analytics/QXVAnalyticsManager.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <vector>

namespace tessaly::test
{
// Records every analytics event as the manager hands it over (name and body),
// while it lives.
class EventRecorder
{
public:
    struct Event
    {
        juce::String name;
        juce::String body;
        // The body's "event_json".
        nlohmann::json properties() const
        {
            // The false argument turns parse exceptions off: a body that is not JSON gives a
            // discarded value, which is no object, so the caller gets a null json.
            const auto parsed = nlohmann::json::parse(body.toStdString(), nullptr, false);
            return parsed.is_object() && parsed.contains("event_json") ? parsed["event_json"]
                                                                       : nlohmann::json();
        }
    };

    EventRecorder()
    {
        QXVAnalyticsManager::setEventObserverForTesting(
            [this](const juce::String& name, const juce::String& body)
            {
                const std::lock_guard<std::mutex> guard(lock);
                events.push_back({name, body});
            });
    }
    // The observer captures this, so it must not stay installed past the recorder's life.
    ~EventRecorder() { QXVAnalyticsManager::setEventObserverForTesting(nullptr); }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    std::vector<Event> all() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return events;
    }

    std::vector<Event> named(const juce::String& name) const
    {
        std::vector<Event> found;
        // Walks the copy from all(), which takes the lock itself. Holding the lock here as well
        // would deadlock, as std::mutex is not recursive.
        for (const auto& event : all())
            if (event.name == name)
                found.push_back(event);
        return found;
    }

    int count(const juce::String& name) const { return static_cast<int>(named(name).size()); }

private:
    mutable std::mutex lock;
    std::vector<Event> events;
};
} // namespace tessaly::test
