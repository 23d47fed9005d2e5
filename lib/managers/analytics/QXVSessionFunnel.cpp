/*
 * Measures one working session and reports it as a start and an end event. Counts and sound
 * seconds collect in the manager's shared atomic counters, while the funnel itself adds up editor
 * time on each tick. Both events go through _buildProperties, which has scoreSession turn the
 * numbers into scores and a session kind. startTimeMs and exitPoint are read here but not set, so
 * startTimeMs must be set before start() and exitPoint before finish(). Time comes from
 * QXVAnalyticsClock, so a replaced clock drives the whole calculation.
 */
#include "QXVSessionFunnel.h"

#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>

namespace
{
int64_t systemNow() noexcept
{
    return juce::Time::currentTimeMillis();
}

std::atomic<QXVAnalyticsClock::Source> clockSource{nullptr};

// Copies one value out of the session properties. A missing key, or properties that are no JSON
// object, gives JSON null, so the event still carries the key.
nlohmann::json sessionProperty(const nlohmann::json& properties, const char* key)
{
    if (!properties.is_object())
        return nullptr;
    const auto found = properties.find(key);
    return found != properties.end() ? *found : nlohmann::json();
}
} // namespace

namespace QXVAnalyticsClock
{
int64_t now() noexcept
{
    // Loaded once into a local: a source swapped between the null check and the call cannot turn
    // the call into one through null. Relaxed order is enough because no other data is published
    // with the pointer.
    const auto source = clockSource.load(std::memory_order_relaxed);
    return source != nullptr ? source() : systemNow();
}

void setSourceForTesting(Source source) noexcept
{
    clockSource = source;
}
} // namespace QXVAnalyticsClock

// Codes without a case, such as 1, give "Unknown" instead of failing.
juce::String funnelExitPointName(int exitPoint)
{
    switch (exitPoint)
    {
    case QXVFunnelExitPoint::EngagementTimeout:
        return "EngagementTimeout";
    case QXVFunnelExitPoint::ProductExit:
        return "ProductExit";
    case QXVFunnelExitPoint::Uninitialized:
        return "Uninitialized";
    default:
        return "Unknown";
    }
}

// Only code 0 has a name; a funnel's default entry point of 3 is therefore written as "Unknown".
juce::String funnelEntryPointName(int entryPoint)
{
    return entryPoint == 0 ? "ProductOpened" : "Unknown";
}

//==============================================================================
void QXVSessionCounters::add(std::atomic<float>& bucket, float seconds) noexcept
{
    auto current = bucket.load(std::memory_order_relaxed);
    // A failed exchange reloads current, so the sum is formed again from the newest value and no
    // addition is lost: two threads adding 0.5 to 1.0 end at 2.0. A spurious failure only costs
    // another round.
    while (!bucket.compare_exchange_weak(current, current + seconds, std::memory_order_relaxed))
    {
    }
}

// Each value is loaded on its own, so writers may change a later field while earlier ones are
// already copied; the result is not one frozen moment. finish() fills in the editor times
// afterwards.
QXVSessionValues QXVSessionCounters::snapshot() const noexcept
{
    QXVSessionValues values;
    values.searchCount = searchCount.load();
    values.presetsSavedCount = presetsSavedCount.load();
    values.presetsLoadedCount = presetsLoadedCount.load();
    values.parameterEditCount = parameterEditCount.load();
    values.macroEditCount = macroEditCount.load();
    values.modulationCreatedCount = modulationCreatedCount.load();
    values.depthModulationCreatedCount = depthModulationCreatedCount.load();
    values.audioUiOpenSec = audioUiOpenSec.load();
    values.audioUiClosedSec = audioUiClosedSec.load();
    values.audioPreviewingSec = audioPreviewingSec.load();
    return values;
}

// Leaves lastActivityMs alone; start() sets that. Counts and buckets need separate loops because
// their atomic types differ.
void QXVSessionCounters::reset() noexcept
{
    for (auto* count : {&searchCount, &presetsSavedCount, &presetsLoadedCount, &parameterEditCount,
                        &macroEditCount, &modulationCreatedCount, &depthModulationCreatedCount})
        count->store(0);
    for (auto* bucket : {&audioUiOpenSec, &audioUiClosedSec, &audioPreviewingSec})
        bucket->store(0.0f);
}

//==============================================================================
QXVSessionScores scoreSession(const QXVSessionValues& v, int exitPoint) noexcept
{
    const float U = v.uiOpenSec;
    const float P = v.audioPreviewingSec;
    const float O = v.audioUiOpenSec;
    const float C = v.audioUiClosedSec;
    const float A = O + C;

    // Engagement: 1 without editor time, down to 0.25 after 15 minutes of it.
    const float E = 1.0f - 0.75f * juce::jlimit(0.0f, 1.0f, U / 60.0f / 15.0f);
    // The bounds differ on purpose of the comparison: exactly 600 s already raises m1, while
    // exactly 900 s or 1200 s still leaves m2 or m3 at 1.
    const float m1 = U >= 600.0f ? 1.1f : 1.0f;
    const float m2 = U > 900.0f ? 0.9f : 1.0f;
    const float m3 = U > 1200.0f ? 0.8f : 1.0f;

    QXVSessionScores s;
    const float D =
        E *
        (static_cast<float>(v.parameterEditCount) + 3.0f * static_cast<float>(v.modulationCreatedCount) +
         4.0f * static_cast<float>(v.depthModulationCreatedCount) +
         6.0f * static_cast<float>(v.presetsSavedCount)) *
        m1;
    const float K =
        E * (2.0f * static_cast<float>(v.macroEditCount) + static_cast<float>(v.presetsLoadedCount)) * m2;
    // The logarithm lets previewing rise quickly and level off: 0 s gives 0, 20 s gives the full
    // 6, and more adds nothing. Searches have no cap. 20 s and one search at E = 0.5 and m3 = 1
    // give 4.
    const float B = E *
                    (std::min(6.0f * std::log1p(P) / std::log1p(20.0f), 6.0f) +
                     2.0f * static_cast<float>(v.searchCount)) *
                    m3;
    const float T = D + K + B;
    // All three conditions must hold: sound with the editor closed, enough total score, and sound
    // with the editor open.
    const bool W = C >= 20.0f && T >= 4.0f && O >= 10.0f;

    // a steps at 20 s and 60 s of sound with the editor closed, b reaches its cap of 10 at 600 s
    // of sound in total, and c counts browsing by half. The penalty p applies only when the
    // product exits with under 30 s of sound.
    const float a = C >= 60.0f ? 5.0f : (C >= 20.0f ? 2.0f : 0.0f);
    const float b = std::min(10.0f * std::log1p(A) / std::log1p(600.0f), 10.0f);
    const float c = std::min(D + K + 0.5f * B, 10.0f);
    const float p = exitPoint == QXVFunnelExitPoint::ProductExit && A < 30.0f ? -10.0f : 0.0f;

    s.editsIntensity = D;
    s.macro = K;
    s.browsing = B;
    s.creationSuccess = juce::jlimit(-10.0f, 30.0f, p + a + b + c);
    s.successful = W;

    // The order of the tests matters, as the first match wins. Scores 4, 3.5 and 3.2 differ by
    // 0.8, less than a quarter of 4, so they are "balanced"; 10.45, 4 and 4 are "sound_design".
    // "browsing_only" needs at least one search, since previewing alone cannot lift B above 6. A
    // session with no counts and no previewing is "abandoned".
    const float M = std::max({D, K, B});
    const float N = std::min({D, K, B});
    if (M >= 1.0f && T > 2.0f && M - N < 0.25f * M)
        s.sessionType = "balanced";
    else if (M >= 1.0f && D > 1.3f * K && D > 1.3f * B)
        s.sessionType = "sound_design";
    else if (M >= 1.0f && K > 1.3f * D && K > 1.3f * B)
        s.sessionType = "preset_focused";
    else if (M >= 1.0f && D < 1.0f && K < 1.0f && B > 6.0f)
        s.sessionType = "browsing_only";
    else if (T < 1.0f && !W)
        s.sessionType = "abandoned";
    else
        s.sessionType = "unknown";
    return s;
}

//==============================================================================
QXVFunnelBase::QXVFunnelBase(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface), funnelId(juce::Uuid().toString())
{
}

QXVNewSessionFunnel::QXVNewSessionFunnel(QXVProcessorInterface* processorInterface,
                                         QXVAnalyticsManager& owner)
    : QXVFunnelBase(processorInterface), manager(owner)
{
}

QXVNewSessionFunnel::~QXVNewSessionFunnel()
{
    stopTimer();
}

bool QXVNewSessionFunnel::_isEditorOpen() const noexcept
{
    return processorInterface != nullptr && processorInterface->editorOpen.load();
}

float QXVNewSessionFunnel::_secondsSinceStart() const noexcept
{
    // Subtracts as integers and scales as double before narrowing: epoch milliseconds are too
    // large for a float to hold exactly.
    return static_cast<float>(static_cast<double>(QXVAnalyticsClock::now() - startTimeMs) * 0.001);
}

void QXVNewSessionFunnel::start()
{
    // Idle time counts from here. With the initial 0 still in place, the first tick would see
    // decades of idling and end the session at once.
    manager.getSessionCounters().lastActivityMs = QXVAnalyticsClock::now();
    // The start event reports an empty session: what came before it is counted
    // in the end event.
    manager.postEvent("v3_session_start", _buildProperties(QXVSessionValues()));
    // Taken after the event is posted, so the time posting takes is not counted as editor time.
    lastTickMs = QXVAnalyticsClock::now();
    startTimer(juce::jmax(1, timerIntervalMs));
    if (processorInterface != nullptr)
        if (auto* session = processorInterface->getSessionInfo())
            clearNewSessionFlag(*session);
}

// Reports the counts as they stand, with the exit point already set. Time since the last tick is
// not added to the editor times.
void QXVNewSessionFunnel::finish()
{
    stopTimer();
    auto values = manager.getSessionCounters().snapshot();
    values.uiOpenSec = uiOpenSec;
    values.uiClosedSec = uiClosedSec;
    manager.postEvent("v3_session_end", _buildProperties(values));
}

void QXVNewSessionFunnel::tick()
{
    const auto now = QXVAnalyticsClock::now();
    const auto elapsedMs = now - lastTickMs;
    lastTickMs = now;
    const auto wholeMs = static_cast<int64_t>(static_cast<double>(elapsedMs) * 0.001 * 1000.0);
    const float seconds = static_cast<float>(wholeMs) / 1000.0f;
    // The whole stretch since the last tick goes to the state found now: an editor opened just
    // before the tick gets all of it.
    const bool open = _isEditorOpen();
    if (open)
        uiOpenSec += seconds;
    else
        uiClosedSec += seconds;

    // The limit follows the editor's present state. After 3 idle minutes with the editor open,
    // closing it ends the session at the next tick, as 180000 exceeds 120000. Idling for exactly
    // the limit does not end it yet.
    const auto idleMs = QXVAnalyticsClock::now() - manager.getSessionCounters().lastActivityMs.load();
    if (idleMs <= (open ? idleTimeoutOpenMs : idleTimeoutClosedMs))
        return;

    // Stopped before the end is queued, so later ticks cannot queue a second one.
    stopTimer();
    ending = true;
    juce::WeakReference<QXVAnalyticsManager> weakManager(&manager);
    // Locks later only if a shared_ptr owns this funnel; otherwise the queued end does nothing.
    std::weak_ptr<QXVNewSessionFunnel> weakFunnel = weak_from_this();
    // Deferred so that the end runs after this timer callback has returned, not inside it.
    // Comparing with the current funnel keeps a late call from ending a newer session.
    juce::MessageManager::callAsync(
        [weakManager, weakFunnel]
        {
            // Nothing when the manager is gone or this funnel already ended.
            auto* analytics = weakManager.get();
            const auto funnel = weakFunnel.lock();
            if (analytics != nullptr && funnel != nullptr && analytics->getSessionFunnel() == funnel)
                analytics->endSessionFunnel(QXVFunnelExitPoint::EngagementTimeout);
        });
}

nlohmann::json QXVNewSessionFunnel::_buildProperties(const QXVSessionValues& values) const
{
    const auto scores = scoreSession(values, exitPoint);
    const float elapsed = _secondsSinceStart();
    // No elapsed time gives a ratio of 0 instead of a division by zero.
    const float openRatio = elapsed > 0.0f ? values.uiOpenSec / _secondsSinceStart() : 0.0f;
    const auto& session = manager.getSessionProperties();
    const auto number = [](float value) { return static_cast<double>(value); };

    nlohmann::json properties = nlohmann::json::object();
    properties["funnel_id"] = funnelId.toStdString();
    properties["entry_point"] = funnelEntryPointName(entryPoint).toStdString();
    properties["exit_point"] = funnelExitPointName(exitPoint).toStdString();
    properties["last_view_opened"] = sessionProperty(session, "last_view_opened");
    properties["last_panel_opened"] = sessionProperty(session, "last_panel_opened");
    properties["plugin_destroyed"] = exitPoint == QXVFunnelExitPoint::ProductExit;
    properties["parameter_edit_count"] = values.parameterEditCount;
    properties["macro_edit_count"] = values.macroEditCount;
    properties["modulation_created_count"] = values.modulationCreatedCount;
    properties["depth_modulation_created_count"] = values.depthModulationCreatedCount;
    properties["searches_triggered"] = values.searchCount;
    properties["presets_saved"] = values.presetsSavedCount;
    properties["presets_loaded"] = values.presetsLoadedCount;
    properties["edits_intensity_score"] = number(scores.editsIntensity);
    properties["macro_score"] = number(scores.macro);
    properties["browsing_score"] = number(scores.browsing);
    properties["creation_success_score"] = number(scores.creationSuccess);
    properties["successful_session"] = scores.successful;
    properties["session_type"] = scores.sessionType;
    properties["ui_open_ratio"] = number(openRatio);
    properties["elapsed_time_seconds"] = number(_secondsSinceStart());
    properties["ui_open_duration_sec"] = number(values.uiOpenSec);
    properties["ui_closed_duration_sec"] = number(values.uiClosedSec);
    properties["audio_generated_previewing"] = number(values.audioPreviewingSec);
    properties["audio_generated_ui_open"] = number(values.audioUiOpenSec);
    properties["audio_generated_ui_closed"] = number(values.audioUiClosedSec);
    return properties;
}
