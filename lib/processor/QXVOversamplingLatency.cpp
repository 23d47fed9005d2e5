#include "QXVOversamplingLatency.h"

#include "dsp/effects/common/QXVOversampler.h"

QXVOversamplingLatency QXVOversamplingLatency::forFirEquiripple(int numStages)
{
    QXVOversamplingLatency result;
    double order = 1.0;
    for (int n = 0; n < numStages; ++n)
    {
        // The framework's per-stage design parameters (normal quality).
        const auto d = QXVOversamplingStageDesign::forStage(n, false);
        const auto upCoefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod(
            d.transitionUp, d.stopbandUp);
        const auto downCoefficients =
            juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod(d.transitionDown,
                                                                                     d.stopbandDown);

        order *= 2.0;
        // A stage's latency, in its own (oversampled) samples, is half of each filter's order.
        result.up += static_cast<double>(upCoefficients->getFilterOrder()) * 0.5 / order;
        result.down += static_cast<double>(downCoefficients->getFilterOrder()) * 0.5 / order;
    }
    return result;
}
