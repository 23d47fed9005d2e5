/*
 * Runs the EQ inside the effect frame: a processing call first brings the newest curve set and the
 * parameter values into the filter bank, then pushes the audio through it in oversampled chunks,
 * in place. The same update fills a display record and publishes it; a second path builds that
 * record straight from the settings, without the audio side having to run. The curves live in the
 * store, to which editing, saving and restoring are passed on. prepareEffect has to come before
 * processing, as it sets the chunk size and the rates.
 */
#include "QXVVelkorEQNode.h"

#include "constants/QXVEffectKeys.h"

#include <algorithm>
#include <cmath>

using K = QXVEQKeys::StateRow;

namespace
{
QXVEffectFrameOptions eqFrame()
{
    QXVEffectFrameOptions options;
    options.mixLaw = QXVDryWet::linear;
    options.fadesOnStop = true;
    options.mixAfterOutputStage = true;
    return options;
}
} // namespace

QXVVelkorEQNode::QXVVelkorEQNode(int module, QXVProcessorInterface* processor)
    : QXVEffectNode(module, nodeTypeNumber, processor, eqFrame())
{
    setVisualisers(&analyserPair, nullptr, nullptr);
    jassert(cachedState.size() == QXVEQKeys::numStateRows);
    oversampler.isMaxQuality = true;
    oversampler.setChannels(2, 2);
    oversampler.setAutomaticTarget(targetRate);
}

QXVVelkorEQNode::~QXVVelkorEQNode() = default;

//==============================================================================
void QXVVelkorEQNode::prepareEffect(double sampleRate, int maximumBlockSize)
{
    analyserPair.prepare(sampleRate);
    hostRate = sampleRate;
    // At least 1, because processEffect advances by this amount and a step of 0 would never end
    // its loop.
    blockCapacity = std::max(1, maximumBlockSize);
    oversampler.prepare(static_cast<float>(sampleRate), static_cast<float>(blockCapacity));
    oversampler.setChannels(2, 2);
    // Asked for after the oversampler is prepared. The bands run at the raised rate: 48 kHz in
    // blocks of 512 with factor 2 prepares them for 96 kHz and 1024 samples.
    const int factor = oversampler.getOversamplingFactor();
    eq.prepare(static_cast<float>(sampleRate * factor), static_cast<float>(blockCapacity * factor));
    setEffectLatency(factor > 1 ? oversampler.getLatencyInSamples() : 0);
    shown = DisplayRecord{};
}

void QXVVelkorEQNode::updateEffect(bool immediate, int) noexcept
{
    const auto& set = curves.acquire();
    // Solo needs both the switch and a selected group; with either one lacking it is -1, meaning
    // no band is soloed.
    const int solo = cachedState.getBool(K::SoloFilterDifference) ? set.selectedGroupIndex : -1;
    eq.updateCurve(set.curves.get(), set.yScaleIndex, getParameterValueArrayEntry(morph),
                   getParameterValueArrayEntry(offset), getParameterValueArrayEntry(pinch),
                   getParameterValueArrayEntry(scale), getParameterValueArrayEntry(spread),
                   cachedState.getBool(K::ParallelMode), cachedState.getBool(K::AdaptiveQMode), solo,
                   immediate);
    // Comes after updateCurve, since the record reads the band settings back from the filter bank,
    // and uses the same set so that shapes and settings belong together.
    publishDisplay(set);
}

namespace
{
// The view's record of a curve set: bandOf(i) gives band i's settings.
template <typename BandOf>
void fillRecord(QXVVelkorEQNode::DisplayRecord& out, const QXVVelkorEQCurveStore::CurveSet& set, int count,
                int solo, float rate, float morph, float spread, bool parallel, BandOf&& bandOf) noexcept
{
    // A non-finite morph would spoil the positions along the curves, so the record falls back to
    // 0.
    const float fraction = std::isfinite(morph) ? morph : 0.0f;
    out.numBands = count;
    out.yScaleIndex = set.yScaleIndex;
    out.soloIndex = solo;
    out.sampleRate = rate;
    out.spread = spread;
    out.morph = fraction;
    out.parallel = parallel;
    // The caller keeps count within the set's bands and the record's array. Entries from count on
    // are left as they were, so a reader has to stop at numBands.
    for (int i = 0; i < count && set.curves != nullptr; ++i)
    {
        const auto& band = set.curves->bands[static_cast<size_t>(i)];
        const QXVVelkorEQ::BandSettings settings = bandOf(i);
        const auto at = QXVVelkorEQ::positionAlong(*set.curves, band, fraction);
        auto& entry = out.bands[static_cast<size_t>(i)];
        entry.filterType = band.filterType;
        entry.filterRouting = band.filterRouting;
        entry.x = at.x;
        entry.y = at.y;
        entry.v = settings.v;
        entry.frequency = settings.frequency;
        entry.q = settings.q;
        entry.gainDecibels = settings.gainDecibels;
        entry.passes = settings.passes;
    }
}
} // namespace

void QXVVelkorEQNode::publishDisplay(const QXVVelkorEQCurveStore::CurveSet& set) noexcept
{
    fillRecord(shown, set, eq.getNumBands(), eq.getSoloIndex(), eq.sampleRate,
               getParameterValueArrayEntry(morph), getParameterValueArrayEntry(spread),
               cachedState.getBool(K::ParallelMode), [this](int i) { return eq.getBandSettings(i); });
    // The stamp must be in the record before it is published, as the next line hands the whole
    // record over.
    shown.madeFrom = getBlockSettingsStamp();
    displaySnapshot.publish(shown);
}

// Designs the bands afresh from the setting rows and the last published set, which the audio side
// may not have adopted yet. It reads latest(), so it belongs on the message thread. madeFrom is
// not filled in here.
bool QXVVelkorEQNode::buildDisplayFromSettings(DisplayRecord& out) const noexcept
{
    const auto rows = settingsRows();
    const auto& set = curves.latest();
    const int count = set.curves != nullptr
                          ? std::min(static_cast<int>(set.curves->bands.size()), static_cast<int>(maxBands))
                          : 0;
    const int solo = cachedState.getBool(K::SoloFilterDifference) && set.selectedGroupIndex >= 0 &&
                             set.selectedGroupIndex < count
                         ? set.selectedGroupIndex
                         : -1;
    const float fraction = rows.value(morph);
    const float shift = rows.value(offset), squeeze = rows.value(pinch), height = rows.value(scale);
    const bool adaptive = cachedState.getBool(K::AdaptiveQMode);
    fillRecord(out, set, count, solo, eq.sampleRate, fraction, rows.value(spread),
               cachedState.getBool(K::ParallelMode),
               [&](int i)
               {
                   return QXVVelkorEQ::designBand(*set.curves, set.curves->bands[static_cast<size_t>(i)],
                                                  set.yScaleIndex, fraction, shift, squeeze, height,
                                                  adaptive);
               });
    return true;
}

// Counts curve publications, including one that repeats the same list, so a changed curve shows up
// even when no parameter has moved.
std::uint64_t QXVVelkorEQNode::countOwnSettingChanges() const noexcept
{
    return curves.getNumPublished();
}

void QXVVelkorEQNode::processEffect(float* left, float* right, int total, bool) noexcept
{
    updateEffect(false, total);
    const int factor = oversampler.getOversamplingFactor();
    // A call may be longer than the prepared block: with a capacity of 512, 1200 samples run as
    // 512, 512 and 176. Settings are updated once, before the first chunk.
    for (int start = 0; start < total; start += blockCapacity)
    {
        const int n = std::min(blockCapacity, total - start);
        float* channels[2] = {left + start, right + start};
        // Refers to the caller's memory instead of copying it, so the result lands in left and
        // right.
        juce::AudioBuffer<float> chunk(channels, 2, n);
        auto& up = oversampler.processSamplesUp(chunk);
        float* l = up.getWritePointer(0);
        float* r = up.getWritePointer(1);
        const int upLength = factor > 1 ? n * factor : n;
        for (int i = 0; i < upLength; ++i)
            eq.processSample(l[i], r[i]);
        if (factor > 1)
            oversampler.processSamplesDown(chunk);
    }
}

void QXVVelkorEQNode::clearEffect() noexcept
{
    // Clears the history of the resampling stages, if there are any, so old audio does not leak
    // into what follows.
    if (auto* stages = oversampler.getOversampling())
        stages->reset();
}

// Counted in samples at the host rate, not the oversampled one: 50 ms at 48 kHz is 2400 samples,
// plus the latency.
int QXVVelkorEQNode::getTailSamples() const noexcept
{
    // The dry path and the oversampler lag by the latency; a quiet band rings out below the floor.
    return getEffectLatency() + static_cast<int>(std::ceil(0.05 * hostRate));
}

//==============================================================================
void QXVVelkorEQNode::resyncToHost()
{
    resetForTransportStart();
}

void QXVVelkorEQNode::onReset(bool)
{
    // Passes immediate as true, where processEffect passes false. It also adopts a waiting curve
    // set and publishes a new display record.
    updateEffect(true, 0);
}

void QXVVelkorEQNode::writeStateToTree()
{
    curves.writeStateToTree(nodeState);
}

void QXVVelkorEQNode::applyStateTree(bool)
{
    // The store may add a property and the curve tree to nodeState, so the range sync after it
    // reads the completed state.
    curves.applyStateTree(nodeState);
    _syncParameterRangesFromState();
}

// The change is heard from the next updateEffect that adopts the set. A new selection has to be
// published this way too, because solo follows the set's selected group.
void QXVVelkorEQNode::setPointGroups(std::vector<QXVVelkorEQ::PointGroup> groups, int yScaleIndex,
                                     int selectedGroupIndex)
{
    curves.setPointGroups(std::move(groups), yScaleIndex, selectedGroupIndex);
}
