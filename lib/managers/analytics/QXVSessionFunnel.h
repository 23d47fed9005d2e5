#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>

class QXVAnalyticsManager;

// Wall-clock milliseconds since the epoch, as the analytics code reads them.
// Lock-free and allocation-free (the audio thread reads it); tests replace it.
namespace QXVAnalyticsClock
{
using Source = int64_t (*)() noexcept;
int64_t now() noexcept;
// Null restores the system clock.
void setSourceForTesting(Source source) noexcept;
} // namespace QXVAnalyticsClock

// The codes of recordSessionActivity; these three are counted, any other
// code only marks activity.
struct QXVSessionActivity
{
    enum : int
    {
        SearchStarted = 2,
        PresetSaved = 4,
        PresetLoaded = 5
    };
};

// The codes of recordEdit; each is counted, any other code only marks activity.
struct QXVEditKind
{
    enum : int
    {
        ParameterEdit = 0,
        MacroEdit = 1,
        ModulationCreated = 2,
        DepthModulationCreated = 3
    };
};

// How a funnel ended; written into events by name.
struct QXVFunnelExitPoint
{
    enum : int
    {
        EngagementTimeout = 0,
        ProductExit = 2,
        Uninitialized = 3
    };
};

juce::String funnelExitPointName(int exitPoint);
juce::String funnelEntryPointName(int entryPoint);

// What a session measured, as plain values.
struct QXVSessionValues
{
    int searchCount = 0;
    int presetsSavedCount = 0;
    int presetsLoadedCount = 0;
    int parameterEditCount = 0;
    int macroEditCount = 0;
    int modulationCreatedCount = 0;
    int depthModulationCreatedCount = 0;
    float audioUiOpenSec = 0.0f;
    float audioUiClosedSec = 0.0f;
    float audioPreviewingSec = 0.0f;
    float uiOpenSec = 0.0f;
    float uiClosedSec = 0.0f;
};

// The counts, sound buckets and last activity of the session being measured.
// Any thread writes them (the audio thread the buckets); only atomics, no lock.
struct QXVSessionCounters
{
    std::atomic<int> searchCount{0};
    std::atomic<int> presetsSavedCount{0};
    std::atomic<int> presetsLoadedCount{0};
    std::atomic<int> parameterEditCount{0};
    std::atomic<int> macroEditCount{0};
    std::atomic<int> modulationCreatedCount{0};
    std::atomic<int> depthModulationCreatedCount{0};
    std::atomic<float> audioUiOpenSec{0.0f};
    std::atomic<float> audioUiClosedSec{0.0f};
    std::atomic<float> audioPreviewingSec{0.0f};
    std::atomic<int64_t> lastActivityMs{0};

    static void add(std::atomic<float>& bucket, float seconds) noexcept;
    // The counts and buckets (the editor times stay 0).
    QXVSessionValues snapshot() const noexcept;
    void reset() noexcept;
};

// The audio thread writes these: they must never fall back to a lock.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<float>::is_always_lock_free &&
                  std::atomic<int64_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the session counters must be lock-free atomics");

// The four scores and the kind of a session, in single precision.
struct QXVSessionScores
{
    float editsIntensity = 0.0f;  // D
    float macro = 0.0f;           // K
    float browsing = 0.0f;        // B
    float creationSuccess = 0.0f; // S
    bool successful = false;      // W
    const char* sessionType = "abandoned";
};
QXVSessionScores scoreSession(const QXVSessionValues& values, int exitPoint) noexcept;

// A measured stretch of use, reported when it starts and when it ends.
class QXVFunnelBase : public QXVProcessorAccess
{
public:
    explicit QXVFunnelBase(QXVProcessorInterface* processorInterface);
    ~QXVFunnelBase() override = default;

    virtual void start() = 0;
    virtual void finish() = 0;

    int64_t startTimeMs = 0;
    // A version-4 UUID as 32 lower-case hexadecimal digits.
    juce::String funnelId;
    int entryPoint = 3;
    int exitPoint = QXVFunnelExitPoint::Uninitialized;
};

// One working session of one plug-in session: "v3_session_start" when it
// starts, "v3_session_end" when the user was idle too long (2 minutes with
// the editor closed, 5 with it open) or the plug-in closes. Message thread
// only; the counts it reports are the analytics manager's.
class QXVNewSessionFunnel : public QXVFunnelBase,
                            public std::enable_shared_from_this<QXVNewSessionFunnel>,
                            private juce::Timer
{
public:
    QXVNewSessionFunnel(QXVProcessorInterface* processorInterface, QXVAnalyticsManager& manager);
    ~QXVNewSessionFunnel() override;

    void start() override;
    void finish() override;

    // The 1 s tick: adds the time since the last one to the editor's open or
    // closed time and, past the idle time-out, stops and posts the end.
    void tick();
    // Whether the idle end was posted (and has not run yet).
    bool isEnding() const noexcept { return ending; }
    bool isTicking() const { return isTimerRunning(); }

    // The event properties of these values (editor times are this funnel's own).
    nlohmann::json _buildProperties(const QXVSessionValues& values) const;

    int timerIntervalMs = 1000;
    int idleTimeoutOpenMs = 300000;
    int idleTimeoutClosedMs = 120000;
    int64_t lastTickMs = 0;
    float uiOpenSec = 0.0f;
    float uiClosedSec = 0.0f;

private:
    void timerCallback() override { tick(); }
    float _secondsSinceStart() const noexcept;
    bool _isEditorOpen() const noexcept;

    QXVAnalyticsManager& manager;
    bool ending = false;
};
