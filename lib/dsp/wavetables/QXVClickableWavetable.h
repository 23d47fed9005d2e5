#pragma once

#include "core/QXVLatestValueMailbox.h"
#include "core/QXVSafeListenerList.h"
#include "dsp/base/QXVDSPBase.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>

// One point of a drawn curve: where its segment ends and the control point of
// the quadratic segment that leads there (unused for the first point). x runs
// 0..1 over the cycle, y 0 (top, value 1) .. 1 (bottom, value 0). The selected
// flag belongs to the editor's copy; the curve always writes it as 0.
struct QXVClickableWavetableCurve
{
    float endX = 0.0f;
    float endY = 0.0f;
    float controlX = 0.0f;
    float controlY = 0.0f;
    std::int32_t selected = 0;

    bool operator==(const QXVClickableWavetableCurve& other) const noexcept
    {
        return endX == other.endX && endY == other.endY && controlX == other.controlX &&
               controlY == other.controlY && selected == other.selected;
    }
    bool operator!=(const QXVClickableWavetableCurve& other) const noexcept { return !(*this == other); }
};

// A curve drawn as a chain of quadratic segments in the unit square, sampled
// into a table of 2048 values and played back looping or once, at a rate in
// Hz, scaled by a level.
//
// Threads. Points and the table they build are the writers' side:
// setPoints, resetToDefaultPoints, generateLiveWavetable and prepare validate
// the points, read each segment exactly and fill the table on the calling thread (never
// the audio thread) under the curve's re-entrant lock, then hand the table
// over without a lock and notify the listeners on the message thread. The
// owner (the audio thread, or whoever plays the curve) takes the newest table
// with adoptNewestTable and plays it with advance; it never takes the lock
// and never builds a table. prepare counts as the owner's too: it must not run
// while the owner plays the curve.
class QXVClickableWavetable : public QXVDSPBase<0>
{
public:
    static constexpr int tableLength = 2048;
    // Curves from outside with more points than this are refused.
    static constexpr int maxPoints = 256;
    static constexpr int minGridDivisions = 1;
    static constexpr int maxGridDivisions = 64;
    static constexpr double maxLoopPhase = 0.9999999999999998;

    using Table = std::array<float, tableLength>;
    using Points = juce::Array<QXVClickableWavetableCurve>;

    enum Mode : std::uint32_t
    {
        loop = 0,
        oneShot = 1
    };

    struct PlaybackSettings
    {
        double rate = 1.0; // cycles per second
        std::uint32_t mode = loop;
        float level = 1.0f; // a negative level inverts the curve
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A new table was built from the points.
        virtual void liveWavetableChanged() {}
        // A grid count was set.
        virtual void gridDivisionsChanged() {}
    };

    QXVClickableWavetable();
    ~QXVClickableWavetable() override = default;

    // Stores the rate, sets the phase to 0, rebuilds the table and takes it up.
    void prepare(float sampleRate, float blockSize) override;

    //==============================================================================
    // Writers (any thread but the audio thread).

    // Replaces the points and rebuilds the table. A curve of more than
    // maxPoints points, or with a coordinate that is no finite number, is
    // refused: the default curve takes its place (logged as a warning) and
    // false is returned. Coordinates outside 0..1 are limited to it.
    bool setPoints(const Points& newPoints);
    void resetToDefaultPoints();
    // Rebuilds the table from the present points and hands it over.
    void generateLiveWavetable();

    // Editor snap grid, held to 1..64; the listeners hear of every call.
    void setHorizontalGridDivisions(int count);
    void setVerticalGridDivisions(int count);

    // Any thread: consistent copies of the points and of the latest built table.
    Points getPoints() const;
    Table getBuiltTable() const;
    static Points defaultPoints();

    int getHorizontalGridDivisions() const noexcept { return horizontalGrid.load(std::memory_order_relaxed); }
    int getVerticalGridDivisions() const noexcept { return verticalGrid.load(std::memory_order_relaxed); }
    // How many tables were built so far; the owner is behind while this differs from getAdoptedSequence.
    std::uint32_t getPublishedSequence() const noexcept { return published.load(std::memory_order_acquire); }

    // Message thread.
    void addListener(Listener* listener) { listeners.addListener(listener); }
    void removeListener(Listener* listener) { listeners.removeListener(listener); }
    int getNumListeners() const noexcept { return listeners.size(); }

    // Guards points and built table; writers and readers of the points hold it.
    juce::CriticalSection& getLock() const noexcept { return lock; }

    //==============================================================================
    // The owner (audio thread): no lock, no allocation.

    // Takes the newest handed-over table into the live table; true when there was one.
    bool adoptNewestTable() noexcept;
    std::uint32_t getAdoptedSequence() const noexcept { return adopted; }
    bool isDirty() const noexcept { return getPublishedSequence() != adopted; }

    // Moves the phase by numSamples and returns the value there (0..1).
    float advance(int numSamples) noexcept
    {
        return advancePhase(liveTable, phase, settings, sampleRate, numSamples);
    }

    // The same for any phase and settings over a table (the voices' curves).
    static float advancePhase(const Table& table, double& phase, const PlaybackSettings& playback,
                              double sampleRate, int numSamples) noexcept;
    // The table's value at a phase (0..1), interpolated, before the level.
    static float valueAt(const Table& table, double phase) noexcept;
    // A value with a level applied: v * level, or |level| * (1 - v) below 0; then 0..1.
    static float applyLevel(float value, float level) noexcept;

    const Table& getLiveTable() const noexcept { return liveTable; }

    double phase = 0.0;
    PlaybackSettings settings;
    // The play position as the editors see it (written by the owner).
    std::atomic<double> displayPhase{0.0};

private:
    // Under the lock.
    void rebuildTable();
    void setGrid(std::atomic<int>& grid, int count);
    static bool sanitise(Points& points);

    mutable juce::CriticalSection lock;
    Points points;
    Table builtTable{};
    std::atomic<std::uint32_t> published{0};

    QXVLatestValueMailbox<Table> handOver;
    Table liveTable{};
    std::uint32_t adopted = 0;

    std::atomic<int> horizontalGrid{16};
    std::atomic<int> verticalGrid{8};
    QXVSafeListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE(QXVClickableWavetable)
};
