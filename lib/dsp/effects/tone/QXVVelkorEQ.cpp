/*
 * Turns editable curves into filter bands and runs stereo samples through them. compile cleans the
 * point groups and flattens each curve into a polyline with running distances; it allocates and
 * logs, so it belongs off the audio path. updateCurve then finds the morph position on each
 * polyline, has designBand map it to frequency, gain and Q, and loads the filters. processSample
 * uses those stored settings to run the bands in series, in parallel or soloed, so it needs no
 * access to the curves.
 */
#include "QXVVelkorEQ.h"

#include "core/QXVLog.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace
{
void warn(const juce::String& text)
{
    writeLogLineDirect("EQ curves: " + text, QXVLogLevel::WARN);
}

bool finitePoint(const QXVVelkorEQ::CurvePoint& p) noexcept
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.controlX) && std::isfinite(p.controlY);
}

float clampUnit(float value) noexcept
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Types whose vertical position sets the resonance rather than a gain.
bool typeWithoutGain(int type) noexcept
{
    return type == QXVIIRType::lowPass || type == QXVIIRType::bandPass || type == QXVIIRType::highPass ||
           type == QXVIIRType::notch || type == QXVIIRType::bandPassUnity || type == QXVIIRType::allPass;
}

bool knownType(int type) noexcept
{
    // A range test, so it relies on the type constants lying in one unbroken run between these
    // two.
    return type >= QXVIIRType::lowPass && type <= QXVIIRType::firstOrderAllPass;
}

// One sample of one channel through the filter's first section, designed without spread.
float processMono(QXVMultiFilter<0, QXVIIRFilter>& filter, float x) noexcept
{
    // The section is called directly below, so a pending redesign or initialisation has to be
    // picked up here first.
    if (filter.coefficientsDirty || filter.initState != 0)
    {
        filter.initState = 0;
        filter.updateCoefficients(false);
    }
    return filter.sections[0].process(x);
}

// A band on one channel: the other is left alone, or silent when soloed
// (the band's difference signal alone).
void processOneChannel(QXVMultiFilter<0, QXVIIRFilter>& filter, float& own, float& other, bool solo) noexcept
{
    const float y = processMono(filter, own);
    // Solo leaves only what the filter changed: an input of 0.5 filtered to 0.8 gives 0.3.
    own = solo ? y - own : y;
    if (solo)
        other = 0.0f;
}

// Flattens one curve into `out` (appended); returns the number of points written.
int flatten(const std::vector<QXVVelkorEQ::CurvePoint>& points, std::vector<QXVVelkorEQ::PolylinePoint>& out)
{
    // Needs at least one point, which compile ensures by skipping empty groups. Each quadratic
    // takes the control point stored with its end point, so the first point's control is unused.
    juce::Path path;
    path.startNewSubPath(points[0].x, points[0].y);
    for (size_t j = 1; j < points.size(); ++j)
        path.quadraticTo(points[j].controlX, points[j].controlY, points[j].x, points[j].y);

    std::vector<QXVVelkorEQ::PolylinePoint> line;
    // The iterator yields segments, of which only the ends are stored, so the start goes in by
    // hand. A curve of one point therefore still gives a polyline of one.
    line.push_back({points[0].x, points[0].y, 0.0f});
    // Summed in double, so that many short segments do not pile up float rounding errors.
    double distance = 0.0;
    juce::PathFlatteningIterator it(path, juce::AffineTransform(), QXVVelkorEQ::flatteningTolerance);
    while (it.next())
    {
        const double dx = static_cast<double>(it.x2) - it.x1;
        const double dy = static_cast<double>(it.y2) - it.y1;
        distance += std::sqrt(dx * dx + dy * dy);
        line.push_back({it.x2, it.y2, static_cast<float>(distance)});
    }

    // A curve of more segments keeps evenly chosen points and its last one.
    if (line.size() > static_cast<size_t>(QXVVelkorEQ::maxPolylinePoints))
    {
        const size_t total = line.size();
        const size_t kept = static_cast<size_t>(QXVVelkorEQ::maxPolylinePoints);
        std::vector<QXVVelkorEQ::PolylinePoint> thinned;
        thinned.reserve(kept);
        // Integer steps that hit both ends: 10 points thinned to 4 keep indices 0, 3, 6 and 9.
        for (size_t k = 0; k < kept; ++k)
            thinned.push_back(line[k * (total - 1) / (kept - 1)]);
        // Distances follow the kept points' own segments.
        double along = 0.0;
        // The kept points are joined by straight chords, shorter than the path they replace. With
        // the old distances, positionAlong would move at uneven speed along them.
        thinned[0].distance = 0.0f;
        for (size_t k = 1; k < kept; ++k)
        {
            const double dx = static_cast<double>(thinned[k].x) - thinned[k - 1].x;
            const double dy = static_cast<double>(thinned[k].y) - thinned[k - 1].y;
            along += std::sqrt(dx * dx + dy * dy);
            thinned[k].distance = static_cast<float>(along);
        }
        line.swap(thinned);
    }
    out.insert(out.end(), line.begin(), line.end());
    return static_cast<int>(line.size());
}
} // namespace

QXVVelkorEQ::HeightBand QXVVelkorEQ::heightBand(int yScaleIndex) noexcept
{
    // Height 0 stands for +range dB and height 1 for -range dB, so these limits hold a point
    // within ±pointBandDb at a scale of 1. A range of 30 with a band of 24 would give 0.1 and 0.9.
    const float range = yScaleRangesDb[static_cast<size_t>(
        std::clamp(yScaleIndex, 0, static_cast<int>(yScaleRangesDb.size()) - 1))];
    return {(range - pointBandDb) / (2.0f * range), (range + pointBandDb) / (2.0f * range)};
}

std::unique_ptr<const QXVVelkorEQ::CompiledCurves> QXVVelkorEQ::compile(std::vector<PointGroup> groups,
                                                                        int yScaleIndex)
{
    const auto band = heightBand(yScaleIndex);
    const auto clampHeight = [band](float y) { return std::clamp(y, band.top, band.bottom); };
    auto curves = std::make_unique<CompiledCurves>();
    // The cut comes before the checks below, so a group skipped later is not replaced by one from
    // beyond the limit. updateCurve indexes its per-band arrays by the resulting count, which this
    // cap bounds.
    if (groups.size() > static_cast<size_t>(maxGroups))
    {
        warn(juce::String(static_cast<juce::int64>(groups.size())) + " groups; the first " +
             juce::String(maxGroups) + " are kept");
        groups.resize(static_cast<size_t>(maxGroups));
    }
    for (size_t i = 0; i < groups.size(); ++i)
    {
        auto& group = groups[i];
        if (group.points.empty())
        {
            warn("group " + juce::String(static_cast<int>(i)) + " has no points and is skipped");
            continue;
        }
        // Has to precede the clamping, since std::clamp lets NaN through. It also covers points
        // beyond maxPointsPerGroup, so a bad coordinate there drops the whole group.
        if (!std::all_of(group.points.begin(), group.points.end(), finitePoint))
        {
            warn("group " + juce::String(static_cast<int>(i)) +
                 " has a coordinate that is not finite and is skipped");
            continue;
        }
        if (group.points.size() > static_cast<size_t>(maxPointsPerGroup))
        {
            warn("group " + juce::String(static_cast<int>(i)) + " has " +
                 juce::String(static_cast<juce::int64>(group.points.size())) + " points; the first " +
                 juce::String(maxPointsPerGroup) + " are kept");
            group.points.resize(static_cast<size_t>(maxPointsPerGroup));
        }
        // Silently: an editor's drag hands over points beyond the band at every step until its release.
        for (auto& p : group.points)
            p = {clampUnit(p.x), clampHeight(p.y), clampUnit(p.controlX), clampHeight(p.controlY)};
        // The negated comparison catches NaN, zero and negative values, and the second test
        // infinity; these get the default instead of a limit of the range.
        if (!(group.gainQ > 0.0f) || !std::isfinite(group.gainQ)) // NaN included
            group.gainQ = defaultGainQ;
        group.gainQ = std::clamp(group.gainQ, minimumGainQ, maximumGainQ);

        CompiledGroup compiled;
        compiled.filterType = group.filterType;
        compiled.filterRouting = group.filterRouting;
        compiled.gainQ = group.gainQ;
        // Read before flatten appends, while the size is still the index of this band's first
        // point.
        compiled.firstPoint = static_cast<int>(curves->polyline.size());
        compiled.numPoints = flatten(group.points, curves->polyline);
        curves->bands.push_back(compiled);
        // Moved last, because flatten still reads the points. bands and groups grow together, so
        // one index fits both; after a skipped group it is lower than the index in the input.
        curves->groups.push_back(std::move(group));
    }
    return curves;
}

QXVVelkorEQ::PolylinePoint QXVVelkorEQ::positionAlong(const CompiledCurves& curves, const CompiledGroup& band,
                                                      float fraction) noexcept
{
    const auto* first = curves.polyline.data() + band.firstPoint;
    const auto* last = first + band.numPoints - 1;
    const float length = last->distance;
    // Written as negations so that a NaN length or fraction also ends at the first point.
    if (band.numPoints == 1 || !(length > 0.0f) || !(fraction > 0.0f))
        return *first;
    const float target = fraction * length;
    // Leaving here for targets at or past the end guarantees that the search below finds a point.
    // As it starts at the second point, end - 1 is valid too.
    if (target >= length)
        return *last;
    // The first segment whose end reaches the target distance.
    const auto* end = std::lower_bound(first + 1, last + 1, target,
                                       [](const PolylinePoint& p, float d) { return p.distance < d; });
    const auto* start = end - 1;
    const float segment = end->distance - start->distance;
    if (!(segment > 0.0f))
        return *start;
    // With distances 0, 3 and 7, a fraction of 0.5 gives the target 3.5, so t = (3.5 - 3) / 4 =
    // 0.125 along the second segment.
    const float t = (target - start->distance) / segment;
    return {start->x + (end->x - start->x) * t, start->y + (end->y - start->y) * t, target};
}

void QXVVelkorEQ::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    // Tells updateCurve that sampleRate and blockSize are set, so that it may prepare filters
    // again instead of only resetting them.
    prepared = true;
    for (auto& filter : bandFilters)
        filter.prepare(newSampleRate, newBlockSize);
}

void QXVVelkorEQ::updateCurve(const CompiledCurves* curves, int newYScaleIndex, float morph, float offset,
                              float pinch, float scale, float spread, bool newParallel, bool adaptiveQ,
                              int newSoloIndex, bool immediate) noexcept
{
    yScaleIndex = std::clamp(newYScaleIndex, 0, static_cast<int>(yScaleRangesDb.size()) - 1);
    // Null curves count as no bands, which makes processSample pass the signal through.
    const int count = curves != nullptr ? static_cast<int>(curves->bands.size()) : 0;
    // An index without a band turns solo off. Otherwise processSample would run only a band that
    // does not exist.
    soloIndex = newSoloIndex >= 0 && newSoloIndex < count ? newSoloIndex : -1;
    parallel = newParallel;

    // A new band count starts every band from fresh state, in place.
    if (count != numBands)
    {
        // Curves with the same number of bands skip this, so edits and morphs keep the filters'
        // memory and the sound runs on.
        for (int i = 0; i < count; ++i)
        {
            auto& filter = bandFilters[static_cast<size_t>(i)];
            if (prepared)
                filter.prepare(sampleRate, blockSize);
            else
                filter.reset();
        }
        numBands = count;
    }
    if (count == 0)
        return;

    if (!std::isfinite(morph))
        morph = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const auto& band = curves->bands[static_cast<size_t>(i)];
        auto& out = settings[static_cast<size_t>(i)];
        routings[static_cast<size_t>(i)] = band.filterRouting;
        out = designBand(*curves, band, yScaleIndex, morph, offset, pinch, scale, adaptiveQ);
        // A passing band leaves its filter's parameters as they were; processBand skips it by the
        // same flag.
        if (!out.passes)
            bandFilters[static_cast<size_t>(i)].setParameters(band.filterType, out.frequency, out.q, spread,
                                                              out.gainDecibels, immediate);
    }
}

QXVVelkorEQ::BandSettings QXVVelkorEQ::designBand(const CompiledCurves& curves, const CompiledGroup& band,
                                                  int yScale, float morph, float offset, float pinch,
                                                  float scale, bool adaptiveQ) noexcept
{
    BandSettings out;
    out.filterType = band.filterType;
    // An unknown type or a routing outside 1 to 5 makes the band transparent instead of failing.
    out.passes = !knownType(band.filterType) || band.filterRouting < 1 || band.filterRouting > 5;

    const auto p = positionAlong(curves, band, std::isfinite(morph) ? morph : 0.0f);
    // The pinch becomes an exponent 1/s: a pinch of 1 gives s = 0.5 and squares the distance from
    // the middle (0.5 becomes 0.25), a pinch of -1 gives s = 2 and takes its root (0.5 becomes
    // 0.707).
    const float s = pinch > 0.0f ? 1.0f - 0.5f * pinch : 1.0f - pinch;
    const float g = yScaleRangesDb[static_cast<size_t>(
        std::clamp(yScale, 0, static_cast<int>(yScaleRangesDb.size()) - 1))];

    // Symmetric skew of the horizontal axis about its middle.
    float c = 2.0f * clampUnit(p.x) - 1.0f;
    // The power is taken of the magnitude and the sign put back, since pow of a negative base with
    // a fractional exponent is NaN.
    if (c != 0.0f && s != 1.0f)
        c = std::copysign(std::pow(std::abs(c), 1.0f / s), c);
    float v = (c + 1.0f) * 0.5f;
    // The offset is added after the skew, so it shifts the pinched position; the clamp stops it at
    // the ends of the axis.
    v = std::isfinite(offset) ? clampUnit(v + offset) : v;
    out.v = v;
    // Exponential map from 10 Hz at v = 0 to 22000 Hz at v = 1; the middle, v = 0.5, lands near
    // 684 Hz.
    out.frequency = 10.0f + 21990.0f * (std::pow(1000.0f, v) - 1.0f) / 999.0f;

    // Scales the height about the 0 dB line at 0.5, so a negative scale turns boosts into cuts.
    // With g = 24 and a scale of 1, a height of 0.25 gives 24 - 48 * 0.25 = 12 dB.
    const float a = (p.y - 0.5f) * (std::isfinite(scale) ? scale : 1.0f) + 0.5f;
    const float gain = g - 2.0f * g * a;
    if (typeWithoutGain(band.filterType))
    {
        // Height read as resonance in dB: 0 dB gives a Q of 1, 12 dB about 3.98.
        out.q = std::pow(10.0f, gain / 20.0f);
        out.gainDecibels = -1.0f;
    }
    else
    {
        out.gainDecibels = gain;
        out.q = band.gainQ;
        if (adaptiveQ)
        {
            const float magnitude = std::abs(gain);
            // Q grows with boost or cut alike: half of gainQ at 0 dB, gainQ at 6 dB, where both
            // formulas meet, and twice that at 12 dB.
            out.q =
                magnitude > 6.0f ? band.gainQ * magnitude / 6.0f : band.gainQ * (0.5f + magnitude / 12.0f);
        }
    }
    return out;
}

void QXVVelkorEQ::processBand(int index, float& left, float& right) noexcept
{
    // A soloed band that passes returns here too, so the input is heard unchanged.
    if (index < 0 || index >= numBands || settings[static_cast<size_t>(index)].passes)
        return;
    auto& filter = bandFilters[static_cast<size_t>(index)];
    const bool solo = soloIndex != -1;
    switch (routings[static_cast<size_t>(index)])
    {
    case 1:
        processOneChannel(filter, left, right, solo);
        break;
    case 2:
        processOneChannel(filter, right, left, solo);
        break;
    case 3:
    {
        // The filter overwrites its arguments, so it works on copies; the solo difference needs
        // the originals.
        float l = left;
        float r = right;
        filter.processSample(l, r);
        left = solo ? l - left : l;
        right = solo ? r - right : r;
        break;
    }
    case 4:
    {
        // Mid and side are halved here so that m + sd restores left and m - sd restores right.
        // Only the mid is filtered.
        const float m = (left + right) * 0.5f;
        const float sd = (left - right) * 0.5f;
        const float y = processMono(filter, m);
        if (solo)
            left = right = y - m;
        else
            left = y + sd, right = y - sd;
        break;
    }
    case 5:
    {
        const float m = (left + right) * 0.5f;
        const float sd = (left - right) * 0.5f;
        const float y = processMono(filter, sd);
        if (solo)
            left = y - sd, right = -(y - sd);
        else
            left = m + y, right = m - y;
        break;
    }
    default:
        break;
    }
}

void QXVVelkorEQ::processSample(float& left, float& right) noexcept
{
    // Solo takes precedence over parallel. The other bands are not run, so their filter memory
    // stands still until solo ends.
    if (soloIndex != -1)
    {
        processBand(soloIndex, left, right);
        return;
    }
    if (numBands == 0)
        return;
    if (parallel)
    {
        float sumLeft = 0.0f;
        float sumRight = 0.0f;
        for (int i = 0; i < numBands; ++i)
        {
            // Copies give each band the untouched input rather than the previous band's output.
            float l = left;
            float r = right;
            processBand(i, l, r);
            sumLeft += l;
            sumRight += r;
        }
        // Averaging keeps the level: two bands that return 2x and x give 1.5x. Passing bands add
        // the dry signal and count in the divisor too.
        const float divisor = numBands >= 2 ? static_cast<float>(numBands) : 1.0f;
        left = sumLeft / divisor;
        right = sumRight / divisor;
        return;
    }
    // In series each band filters the result of the one before it.
    for (int i = 0; i < numBands; ++i)
        processBand(i, left, right);
}
