#include "QXVClickableWavetable.h"

#include "core/QXVOutsideStateChanges.h"

#include "core/QXVLog.h"

#include <algorithm>
#include <cmath>

QXVClickableWavetable::QXVClickableWavetable() : points(defaultPoints())
{
    setHorizontalGridDivisions(16);
    setVerticalGridDivisions(8);
}

QXVClickableWavetable::Points QXVClickableWavetable::defaultPoints()
{
    // A triangle: 0 at both ends, 1 in the middle (the controls lie on the lines).
    Points result;
    result.add({0.0f, 1.0f, 0.0f, 0.0f, 0});
    result.add({0.5f, 0.0f, 0.25f, 0.5f, 0});
    result.add({1.0f, 1.0f, 0.75f, 0.5f, 0});
    return result;
}

void QXVClickableWavetable::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    phase = 0.0;
    displayPhase.store(0.0, std::memory_order_relaxed);
    generateLiveWavetable();
    adoptNewestTable();
}

//==============================================================================
bool QXVClickableWavetable::sanitise(Points& candidate)
{
    if (candidate.size() > maxPoints)
        return false;
    for (auto& point : candidate)
    {
        for (float* c : {&point.endX, &point.endY, &point.controlX, &point.controlY})
        {
            if (!std::isfinite(*c))
                return false;
            *c = std::clamp(*c, 0.0f, 1.0f);
        }
        point.selected = 0;
    }
    return true;
}

bool QXVClickableWavetable::setPoints(const Points& newPoints)
{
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
    // The same curve again (a restore of the state just read) keeps its table.
    const auto samePoint = [](const QXVClickableWavetableCurve& a, const QXVClickableWavetableCurve& b)
    { return a.endX == b.endX && a.endY == b.endY && a.controlX == b.controlX && a.controlY == b.controlY; };
    if (published.load(std::memory_order_acquire) > 0 && candidate.size() == points.size() &&
        std::equal(candidate.begin(), candidate.end(), points.begin(), samePoint))
        return accepted;
    points.swapWith(candidate);
    QXVOutsideStateChanges::note();
    rebuildTable();
    return accepted;
}

void QXVClickableWavetable::resetToDefaultPoints()
{
    const juce::ScopedLock hold(lock);
    points = defaultPoints();
    QXVOutsideStateChanges::note();
    rebuildTable();
}

void QXVClickableWavetable::generateLiveWavetable()
{
    const juce::ScopedLock hold(lock);
    rebuildTable();
}

namespace
{
// One quadratic segment in the unit square, evaluated in double.
struct Quadratic
{
    double x0, cx, x1, y0, cy, y1;

    static double at(double a, double c, double b, double t) noexcept
    {
        const double u = 1.0 - t;
        return u * u * a + 2.0 * u * t * c + t * t * b;
    }
    double x(double t) const noexcept { return at(x0, cx, x1, t); }
    double y(double t) const noexcept { return at(y0, cy, y1, t); }
};

// The first t in [from, to] at which x reaches target, on a stretch where x
// rises: the root of x(t) = target at which x rises, solved in closed form
// (the form without cancellation for either sign of the linear term).
double firstReach(const Quadratic& q, double from, double to, double target) noexcept
{
    if (q.x(from) >= target)
        return from;
    const double a = q.x0 - 2.0 * q.cx + q.x1, b = 2.0 * (q.cx - q.x0), c = q.x0 - target;
    const double root = std::sqrt(std::max(0.0, b * b - 4.0 * a * c));
    double t = to;
    if (b >= 0.0)
    {
        if (b + root > 0.0)
            t = -2.0 * c / (b + root);
    }
    else if (a != 0.0)
    {
        t = (root - b) / (2.0 * a);
    }
    // Outside the stretch (or not a number) only by rounding.
    return t >= from ? std::min(t, to) : from;
}
} // namespace

void QXVClickableWavetable::rebuildTable()
{
    // Each segment is read exactly where its x rises: the table's entries are
    // filled left to right, each from the first rising stretch that spans it,
    // as the drawn line is traced from its first point on. Stretches where x
    // falls back, or that start right of the next entry, fill nothing.
    // Entries that no segment reaches keep what an earlier curve put there.
    int i = 0;
    auto position = [](int index) { return static_cast<double>(index) / static_cast<double>(tableLength); };
    auto fill = [&](const Quadratic& q, double from, double to)
    {
        const double xFrom = q.x(from), xTo = q.x(to);
        if (xTo < xFrom || position(i) < xFrom)
            return;
        double t = from;
        while (i < tableLength && position(i) <= xTo)
        {
            t = firstReach(q, t, to, position(i));
            builtTable[static_cast<size_t>(i)] = std::clamp(1.0f - static_cast<float>(q.y(t)), 0.0f, 1.0f);
            ++i;
        }
    };
    for (int p = 1; p < points.size() && i < tableLength; ++p)
    {
        const auto& start = points.getReference(p - 1);
        const auto& point = points.getReference(p);
        const Quadratic q{start.endX, point.controlX, point.endX, start.endY, point.controlY, point.endY};
        // x turns where its derivative, linear in t, crosses zero.
        const double curvature = q.x0 - 2.0 * q.cx + q.x1;
        const double turn = curvature != 0.0 ? (q.x0 - q.cx) / curvature : -1.0;
        if (turn > 0.0 && turn < 1.0)
        {
            fill(q, 0.0, turn);
            fill(q, turn, 1.0);
        }
        else
        {
            fill(q, 0.0, 1.0);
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
    const int limited = juce::jlimit(minGridDivisions, maxGridDivisions, count);
    if (grid.exchange(limited, std::memory_order_relaxed) != limited)
        QXVOutsideStateChanges::note();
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
    if (i1 >= tableLength)
        return table[tableLength - 1];
    const float f = p - std::trunc(p);
    return (1.0f - f) * table[static_cast<size_t>(i0)] + f * table[static_cast<size_t>(i1)];
}

float QXVClickableWavetable::applyLevel(float value, float level) noexcept
{
    const float scaled = level >= 0.0f ? value * level : value * level - std::max(level, -1.0f);
    return std::clamp(scaled, 0.0f, 1.0f);
}

float QXVClickableWavetable::advancePhase(const Table& table, double& at, const PlaybackSettings& playback,
                                          double sampleRate, int numSamples) noexcept
{
    if (numSamples > 0 && sampleRate > 0.0)
    {
        const double step = static_cast<double>(numSamples) * playback.rate / sampleRate;
        if (std::isfinite(step))
            at += step;
    }
    if (at > 1.0)
        at = playback.mode == oneShot ? 1.0 : std::clamp(at - std::floor(at), 0.0, maxLoopPhase);
    else if (!(at >= 0.0))
        at = 0.0;
    return applyLevel(valueAt(table, at), playback.level);
}
