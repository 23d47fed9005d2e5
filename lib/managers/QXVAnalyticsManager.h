#pragma once

#include "core/QXVJson.h"
#include "managers/QXVMessageManager.h"

#include <atomic>

// Usage analytics of one plug-in instance. Audible time is counted lock-free
// from the audio thread.
class QXVAnalyticsManager : public QXVProcessorAccess, public QXVMessageListener
{
public:
    explicit QXVAnalyticsManager(QXVProcessorInterface* processorInterface);

    void postEvent(const juce::String& eventName, const QXVJsonWrap& properties);
    void finishSessionFunnel(int endCode);
    bool hasOpenSessionFunnel() const { return sessionFunnelOpen; }
    void recordInteraction(int kind);
    void countUserAction(int kind);

    // Audio thread: adds a block's duration to one of the three totals.
    void addAudibleTime(float seconds) noexcept;

    double getAudibleSecondsBeforeEditor() const noexcept { return beforeEditorSeconds.load(); }
    double getAudibleSecondsPreview() const noexcept { return previewSeconds.load(); }
    double getAudibleSecondsMain() const noexcept { return mainSeconds.load(); }
    double getTotalAudibleSeconds() const noexcept;

    std::atomic<bool> audioPreviewing{false};

    // Events posted so far (name and JSON text), newest last.
    juce::StringArray getPostedEventNames() const;
    // The properties (JSON text) of the newest event of that name; "" when none was posted.
    std::string getPostedEventProperties(const juce::String& eventName) const;

private:
    static void addTo(std::atomic<double>& total, double seconds) noexcept;

    bool sessionOpen = true;
    bool sessionFunnelOpen = false;
    std::atomic<double> beforeEditorSeconds{0.0}, previewSeconds{0.0}, mainSeconds{0.0};
    std::atomic<juce::int64> lastAudibleMs{0};
    juce::CriticalSection eventLock;
    juce::StringArray postedEvents;
    std::vector<std::string> postedProperties;
    juce::var commonProperties;
};
