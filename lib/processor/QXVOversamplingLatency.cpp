#include "QXVOversamplingLatency.h"

QXVOversamplingLatency QXVOversamplingLatency::forFirEquiripple(int numStages)
{
    QXVOversamplingLatency result;
    double order = 1.0;
    for (int n = 0; n < numStages; ++n)
    {
        // The framework's per-stage design parameters (normal quality).
        const float twUp = 0.12f * (n == 0 ? 0.5f : 1.0f);
        const float twDown = 0.15f * (n == 0 ? 0.5f : 1.0f);
        const float dbUp = -70.0f + 8.0f * static_cast<float>(n);
        const float dbDown = -60.0f + 8.0f * static_cast<float>(n);

        const auto upCoefficients =
            juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod(twUp, dbUp);
        const auto downCoefficients =
            juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod(twDown, dbDown);

        order *= 2.0;
        // A stage's latency, in its own (oversampled) samples, is half of each filter's order.
        result.up += static_cast<double>(upCoefficients->getFilterOrder()) * 0.5 / order;
        result.down += static_cast<double>(downCoefficients->getFilterOrder()) * 0.5 / order;
    }
    return result;
}
