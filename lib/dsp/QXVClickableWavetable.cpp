/*
 * Turns a drawn curve into a table of levels and plays that table as a slow modulation value. An
 * edit replaces the points under the lock and rebuilds the table; the rebuild publishes a copy
 * through handOver, and adoptNewestTable takes it into liveTable, so playback does not wait for
 * the lock. The functions from valueAt on keep no state: table, phase and settings are passed in,
 * and one value comes out per call.
 */
#include "QXVClickableWavetable.h"

#include "core/QXVLog.h"

#include <algorithm>
#include <cmath>

QXVClickableWavetable::QXVClickableWavetable() : points(defaultPoints())
{
    // No table is built here; that waits for prepare or the first edit.
    setHorizontalGridDivisions(16);
    setVerticalGridDivisions(8);
}

QXVClickableWavetable::Points QXVClickableWavetable::defaultPoints()
{
    // A triangle: 0 at both ends, 1 in the middle (the controls lie on the lines).
    Points result;
    result.add({0.0f, 1.0f, 0.0f, 0.0f, 0});
    // Drawn y runs downwards: this end at y 0 becomes level 1 in rebuildTable.
    result.add({0.5f, 0.0f, 0.25f, 0.5f, 0});
    result.add({1.0f, 1.0f, 0.75f, 0.5f, 0});
    return result;
}

void QXVClickableWavetable::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    phase = 0.0;
    displayPhase.store(0.0, std::memory_order_relaxed);
    // Publishing and then adopting in one go puts the present curve into liveTable before the
    // first block is played.
    generateLiveWavetable();
    adoptNewestTable();
}

//==============================================================================
bool QXVClickableWavetable::sanitise(Points& candidate)
{
    // An empty list passes. On false the candidate may be half changed, as points ahead of the bad
    // one are already clamped, so the caller has to discard it.
    if (candidate.size() > maxPoints)
        return false;
    for (auto& point : candidate)
    {
        for (float* c : {&point.endX, &point.endY, &point.controlX, &point.controlY})
        {
            // Tested before the clamp, which would let a NaN through.
            if (!std::isfinite(*c))
                return false;
            *c = std::clamp(*c, 0.0f, 1.0f);
        }
        point.selected = 0;
    }
    return true;
}

// False still changes the curve: the default one takes the place of the refused points.
bool QXVClickableWavetable::setPoints(const Points& newPoints)
{
    // Copying, checking and logging happen before the lock is taken, which keeps the hold short.
    // The old points leave in candidate, declared ahead of the lock and so freed after its
    // release.
    Points candidate(newPoints);
    const bool accepted = sanitise(candidate);
    if (!accepted)
    {
        writeLogLineDirect("Drawn curve refused (" + juce::String(newPoints.size()) +
                               " points, at most 256 finite ones are taken): the default curve is used.",
                           QXVLogLevel::WARN);
        candidate = defaultPoints();
    }
    const juce::ScopedLock hold(lock);
    points.swapWith(candidate);
    rebuildTable();
    return accepted;
}

void QXVClickableWavetable::resetToDefaultPoints()
{
    const juce::ScopedLock hold(lock);
    points = defaultPoints();
    rebuildTable();
}

void QXVClickableWavetable::generateLiveWavetable()
{
    const juce::ScopedLock hold(lock);
    rebuildTable();
}

// Callers hold the lock, since points, path and builtTable are all used here. The listeners are
// called with it still held.
void QXVClickableWavetable::rebuildTable()
{
    path.clear();
    if (!points.isEmpty())
    {
        // Of the first point only the end is used, as the start of the path; its control belongs
        // to no segment.
        path.startNewSubPath(points.getReference(0).endX, points.getReference(0).endY);
        for (int p = 1; p < points.size(); ++p)
        {
            const auto& point = points.getReference(p);
            path.quadraticTo(point.controlX, point.controlY, point.endX, point.endY);
        }
    }

    // Entries that no segment reaches keep what an earlier curve put there.
    int i = 0;
    auto position = [](int index) { return static_cast<float>(index) / static_cast<float>(tableLength); };
    float x = position(0);
    // The tolerance is in path units, where the whole curve is at most 1 wide; one meant for
    // pixels would flatten it to a few straight lines.
    juce::PathFlatteningIterator segments(path, juce::AffineTransform(), 0.000001f);
    while (i < tableLength && segments.next())
    {
        const float x1 = segments.x1, y1 = segments.y1, x2 = segments.x2, y2 = segments.y2;
        // x moves on only when an entry is written, so a segment starting to the right of it is
        // passed over.
        if (x < x1)
            continue;
        while (x <= x2 && i < tableLength)
        {
            // A vertical segment has no width to divide by and gives its starting y. Otherwise y
            // is interpolated: halfway from y 1 to y 0 the entry is 1 - 0.5 = 0.5.
            const float t = x1 == x2 ? 0.0f : (x - x1) / (x2 - x1);
            builtTable[static_cast<size_t>(i)] = std::clamp(1.0f - (y1 + (y2 - y1) * t), 0.0f, 1.0f);
            x = position(++i);
        }
    }

    published.fetch_add(1, std::memory_order_acq_rel);
    handOver.publish(builtTable);
    listeners.callExcludingOnMessageThread(nullptr, [](Listener& l) { l.liveWavetableChanged(); });
}

bool QXVClickableWavetable::adoptNewestTable() noexcept
{
    const auto sequence = published.load(std::memory_order_acquire);
    const bool fresh = handOver.take(liveTable);
    if (fresh)
        adopted = sequence;
    return fresh;
}

//==============================================================================
void QXVClickableWavetable::setGrid(std::atomic<int>& grid, int count)
{
    // Relaxed order is enough, as no other data is read on the strength of this number. Listeners
    // hear of it even when the count is unchanged.
    grid.store(juce::jlimit(minGridDivisions, maxGridDivisions, count), std::memory_order_relaxed);
    listeners.callExcludingOnMessageThread(nullptr, [](Listener& l) { l.gridDivisionsChanged(); });
}

void QXVClickableWavetable::setHorizontalGridDivisions(int count)
{
    setGrid(horizontalGrid, count);
}

void QXVClickableWavetable::setVerticalGridDivisions(int count)
{
    setGrid(verticalGrid, count);
}

QXVClickableWavetable::Points QXVClickableWavetable::getPoints() const
{
    const juce::ScopedLock hold(lock);
    return points;
}

QXVClickableWavetable::Table QXVClickableWavetable::getBuiltTable() const
{
    // The lock keeps a caller from copying a half-built table. This is the last one built, which
    // playback may not have adopted yet.
    const juce::ScopedLock hold(lock);
    return builtTable;
}

//==============================================================================
float QXVClickableWavetable::valueAt(const Table& table, double at) noexcept
{
    const float p = static_cast<float>(static_cast<double>(tableLength) * at);
    const int i0 = static_cast<int>(p);
    // The next entry; p + 1 in float could round past it just below an integer.
    const int i1 = i0 + 1;
    if (i0 < 0)
        return table[0];
    // The last entry is held, not blended with entry 0, so a loop jumps from the curve's end to
    // its start.
    if (i1 >= tableLength)
        return table[tableLength - 1];
    const float f = p - std::trunc(p);
    return (1.0f - f) * table[static_cast<size_t>(i0)] + f * table[static_cast<size_t>(i1)];
}

float QXVClickableWavetable::applyLevel(float value, float level) noexcept
{
    // A negative level turns the curve upside down: value 0.2 at level -0.5 gives -0.1 + 0.5 =
    // 0.4, which is 0.5 x (1 - 0.2).
    const float scaled = level >= 0.0f ? value * level : value * level - std::max(level, -1.0f);
    return std::clamp(scaled, 0.0f, 1.0f);
}

float QXVClickableWavetable::advancePhase(const Table& table, double& at, const PlaybackSettings& playback,
                                          double sampleRate, int numSamples) noexcept
{
    if (numSamples > 0 && sampleRate > 0.0)
    {
        // The phase moves a whole block at once: 480 samples at rate 2 and 48000 Hz add 0.02. The
        // value is read after the move.
        const double step = static_cast<double>(numSamples) * playback.rate / sampleRate;
        if (std::isfinite(step))
            at += step;
    }
    // A loop takes 1.3 to 0.3, while one-shot stays at 1 and keeps reading the last entry. The
    // negated test below also catches NaN, which then restarts at 0.
    if (at > 1.0)
        at = playback.mode == oneShot ? 1.0 : std::clamp(at - std::floor(at), 0.0, maxLoopPhase);
    else if (!(at >= 0.0))
        at = 0.0;
    return applyLevel(valueAt(table, at), playback.level);
}
