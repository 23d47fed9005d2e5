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
    blockCapacity = std::max(1, maximumBlockSize);
    oversampler.prepare(static_cast<float>(sampleRate), static_cast<float>(blockCapacity));
    oversampler.setChannels(2, 2);
    const int factor = oversampler.getOversamplingFactor();
    eq.prepare(static_cast<float>(sampleRate * factor), static_cast<float>(blockCapacity * factor));
    setEffectLatency(factor > 1 ? oversampler.getLatencyInSamples() : 0);
    shown = DisplayRecord{};
}

void QXVVelkorEQNode::updateEffect(bool immediate, int) noexcept
{
    const auto& set = curves.acquire();
    const int solo = cachedState.getBool(K::SoloFilterDifference) ? set.selectedGroupIndex : -1;
    eq.updateCurve(set.curves.get(), set.yScaleIndex, getParameterValueArrayEntry(morph),
                   getParameterValueArrayEntry(offset), getParameterValueArrayEntry(pinch),
                   getParameterValueArrayEntry(scale), getParameterValueArrayEntry(spread),
                   cachedState.getBool(K::ParallelMode), cachedState.getBool(K::AdaptiveQMode), solo,
                   immediate);
    publishDisplay(set);
}

void QXVVelkorEQNode::publishDisplay(const QXVVelkorEQCurveStore::CurveSet& set) noexcept
{
    const int count = eq.getNumBands();
    const float fraction = getParameterValueArrayEntry(morph);
    shown.numBands = count;
    shown.yScaleIndex = set.yScaleIndex;
    shown.soloIndex = eq.getSoloIndex();
    shown.sampleRate = eq.sampleRate;
    shown.spread = getParameterValueArrayEntry(spread);
    shown.morph = std::isfinite(fraction) ? fraction : 0.0f;
    shown.parallel = cachedState.getBool(K::ParallelMode);
    for (int i = 0; i < count && set.curves != nullptr; ++i)
    {
        const auto& band = set.curves->bands[static_cast<size_t>(i)];
        const auto& settings = eq.getBandSettings(i);
        const auto at =
            QXVVelkorEQ::positionAlong(*set.curves, band, std::isfinite(fraction) ? fraction : 0.0f);
        auto& out = shown.bands[static_cast<size_t>(i)];
        out.filterType = band.filterType;
        out.filterRouting = band.filterRouting;
        out.x = at.x;
        out.y = at.y;
        out.v = settings.v;
        out.frequency = settings.frequency;
        out.q = settings.q;
        out.gainDecibels = settings.gainDecibels;
        out.passes = settings.passes;
    }
    displaySnapshot.publish(shown);
}

void QXVVelkorEQNode::processEffect(float* left, float* right, int total, bool) noexcept
{
    updateEffect(false, total);
    const int factor = oversampler.getOversamplingFactor();
    for (int start = 0; start < total; start += blockCapacity)
    {
        const int n = std::min(blockCapacity, total - start);
        float* channels[2] = {left + start, right + start};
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
    if (auto* stages = oversampler.getOversampling())
        stages->reset();
}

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
    updateEffect(true, 0);
}

void QXVVelkorEQNode::writeStateToTree()
{
    curves.writeStateToTree(nodeState);
}

void QXVVelkorEQNode::applyStateTree(bool)
{
    curves.applyStateTree(nodeState);
    _syncParameterRangesFromState();
}

void QXVVelkorEQNode::setPointGroups(std::vector<QXVVelkorEQ::PointGroup> groups, int yScaleIndex,
                                     int selectedGroupIndex)
{
    curves.setPointGroups(std::move(groups), yScaleIndex, selectedGroupIndex);
}
