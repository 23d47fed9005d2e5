/*
 * Replaces each spectrum value by a median, mean or weighted mean of a window that widens with the
 * bin index. Reserving comes first, then building the windows, which also sizes the work arrays,
 * and then processing. The mode is read only while processing, so changing it needs no rebuild.
 */
#include "QXVSpectrumSmoother.h"

#include "core/QXVJuceCompat.h"

#include <algorithm>
#include <cmath>

void QXVSpectrumSmoother::reserve(int maxBins)
{
    const auto bins = static_cast<size_t>(std::max(maxBins, 0));
    scratch.reserve(bins);
    inputCopy.reserve(bins);
    prefixSums.reserve(bins + 1);
    windows.reserve(bins);
}

void QXVSpectrumSmoother::buildWindows(double newSampleRate, int size, float newWidth) noexcept
{
    sampleRate = newSampleRate;
    fftSize = size;
    width = newWidth;
    const int half = size / 2;
    const auto bins = static_cast<size_t>(std::max(half + 1, 0));
    // Growing past the reserved capacity would allocate, so such a size leaves the smoother not
    // ready and process returns without touching the values.
    if (size < 2 || bins > windows.capacity())
    {
        windows.clear();
        ready = false;
        return;
    }
    windows.resize(bins);
    scratch.resize(bins);
    inputCopy.resize(bins);
    prefixSums.resize(bins + 1);
    const bool flat = qxv::compat::approximatelyEqual(newWidth, 0.0f);
    const double ratio = std::pow(2.0, static_cast<double>(newWidth) * 0.5 / 12.0);
    windows[0] = {0, 1};
    for (int i = 1; i <= half; ++i)
    {
        if (flat)
        {
            windows[static_cast<size_t>(i)] = {i, 1};
            continue;
        }
        // Width 12 gives a ratio of about 1.414: bin 10 gets hi 14 and lo 6, nine bins centred on
        // it. Near the top hi stops at half, and lo moves up with it, which keeps the window
        // centred.
        const int hi = std::min(half, static_cast<int>(std::lround(i * ratio)));
        const int lo = std::max(1, 2 * i - hi);
        // A negative width puts hi below lo; the count is then held at 0.
        windows[static_cast<size_t>(i)] = {lo, std::max(hi - lo + 1, 0)};
    }
    ready = true;
}

void QXVSpectrumSmoother::process(float* values, int count) noexcept
{
    if (qxv::compat::approximatelyEqual(width, 0.0f) || !ready || values == nullptr || count <= 0)
        return;
    if (mode < 0 || mode > 2)
        return;
    const int bins = std::min(count, static_cast<int>(windows.size()));
    // Results overwrite values in place, so later windows must read the untouched copy.
    std::copy(values, values + bins, inputCopy.begin());
    if (mode == 1)
    {
        prefixSums[0] = 0.0;
        for (int i = 0; i < bins; ++i)
            prefixSums[static_cast<size_t>(i) + 1] =
                prefixSums[static_cast<size_t>(i)] + inputCopy[static_cast<size_t>(i)];
    }
    for (int i = 0; i < bins; ++i)
    {
        const Window& window = windows[static_cast<size_t>(i)];
        const int first = window.first;
        // A count below the number of windows cuts them: with 12 bins, a window of 9 from bin 6
        // keeps 6.
        const int n = std::min(window.count, bins - first);
        if (n <= 0 || first < 0)
            continue;
        const float* in = inputCopy.data() + first;
        if (mode == 0)
        {
            // nth_element reorders its range, and overlapping windows still need the copy in bin
            // order.
            std::copy(in, in + n, scratch.begin());
            const auto middle = scratch.begin() + n / 2;
            std::nth_element(scratch.begin(), middle, scratch.begin() + n);
            values[i] = *middle;
        }
        else if (mode == 1)
        {
            // Two lookups give the sum whatever the window's width.
            const double sum =
                prefixSums[static_cast<size_t>(first + n)] - prefixSums[static_cast<size_t>(first)];
            values[i] = static_cast<float>(sum / n);
        }
        else
        {
            double weighted = 0.0, weights = 0.0;
            for (int j = 0; j < n; ++j)
            {
                double w = static_cast<double>(j + 1) / static_cast<double>(n + 1);
                if (w > 0.500001)
                    w -= 0.5;
                weighted += w * in[j];
                weights += w;
            }
            values[i] = static_cast<float>(weighted / weights);
        }
    }
}
