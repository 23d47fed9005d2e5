/*
 * Keeps a per-bin gain table for a tilt in dB per octave and rebuilds it only when an input
 * changes. The reserve made with the bin count lets later resizes stay within capacity, and an
 * empty table goes with a slope of 0.
 */
#include "QXVSpectralSlope.h"

#include "core/QXVJuceCompat.h"

#include <algorithm>
#include <cmath>

void QXVSpectralSlope::setNumBins(int bins)
{
    numBins = std::max(0, bins);
    gains.reserve(static_cast<size_t>(numBins));
}

void QXVSpectralSlope::setSlope(float newSlope, float newReferenceFrequency, double newSampleRate) noexcept
{
    using qxv::compat::approximatelyEqual;
    if (numBins <= 0)
    {
        slope = 0.0f;
        gains.clear();
        return;
    }
    // std::clamp would pass a NaN through, since its comparisons all fail.
    if (std::isnan(newSlope))
        newSlope = 0.0f;
    const float limited = std::clamp(newSlope, -maxSlope, maxSlope);
    // A table built for another bin count is rebuilt even when nothing else changed.
    const bool tableFits = gains.empty() ? slope == 0.0f : gains.size() == static_cast<size_t>(numBins);
    if (tableFits && approximatelyEqual(limited, slope) &&
        approximatelyEqual(newReferenceFrequency, referenceFrequency) &&
        approximatelyEqual(newSampleRate, sampleRate))
        return;

    slope = limited;
    referenceFrequency = newReferenceFrequency;
    sampleRate = newSampleRate;
    if (approximatelyEqual(limited, 0.0f))
    {
        slope = 0.0f;
        gains.clear();
        return;
    }

    gains.resize(static_cast<size_t>(numBins), 0.0f);
    // log2(0) is minus infinity, so bin 0 gets a fixed gain and the loop starts at 1.
    gains[0] = 1.0f;
    // With 480 bins, 1000 Hz and 48000 Hz the reference is bin 20; a slope of 6 then gives bin 40
    // about 2.0 and bin 10 about 0.5.
    const double reference = newReferenceFrequency > 0.0f && newSampleRate > 0.0
                                 ? static_cast<double>(numBins) *
                                       (2.0 * static_cast<double>(newReferenceFrequency) / newSampleRate)
                                 : 1.0;
    for (int i = 1; i < numBins; ++i)
        gains[static_cast<size_t>(i)] = static_cast<float>(std::pow(
            10.0, static_cast<double>(limited) * std::log2(static_cast<double>(i) / reference) / 20.0));
}
