/*
 * Draws a sample's waveform as bars or as a filled outline, one horizontal band per channel.
 * refresh sets the sample range from the weakly held source, and paint locks that source again and
 * reads the data through windowRange, which keeps each read inside the buffer. The component
 * caches its image, so changes to the public fields show only after a repaint.
 */
#include "QXVAudioThumbnail.h"

#include "dsp/samples/QXVInMemorySample.h"
#include "ui/toolkit/QXVComponent.h"

#include <cmath>

namespace
{
// The minimum and maximum of n samples from `first`, the window clamped to the data.
juce::Range<float> windowRange(const float* data, int size, int first, int n)
{
    // Near the end the window is shortened: with size 100, first 95 and n 10 it covers 5 samples.
    // A negative start moves to 0 and n is kept. Empty data leaves n at 0 or less and yields the
    // range 0 to 0, drawn like silence.
    first = juce::jlimit(0, juce::jmax(0, size - 1), first);
    n = juce::jmin(n, size - first);
    if (n <= 0 || data == nullptr)
        return {};
    return juce::FloatVectorOperations::findMinAndMax(data + first, n);
}
} // namespace

QXVCachedAudioThumbnail::QXVCachedAudioThumbnail()
{
    QXVComponent::setCachedImageEnabled(*this, true);
}

QXVCachedAudioThumbnail::~QXVCachedAudioThumbnail() = default;

void QXVCachedAudioThumbnail::refresh()
{
    startSample = 0;
    const auto sample = source.lock();
    // endSample is the last index, not a count: 1000 samples give 999.
    endSample = sample != nullptr ? sample->getLength() - 1 : -1;
    repaint();
}

void QXVCachedAudioThumbnail::paint(juce::Graphics& g)
{
    const auto W = static_cast<float>(getWidth()), Ht = static_cast<float>(getHeight());
    // Also keeps the division by the width below from dividing by zero.
    if (getWidth() < 1)
        return;
    const int span = endSample - startSample;
    // Samples per pixel: a span of 999 over 200 pixels gives 4.995, and s keeps the whole part, 4,
    // as the window length.
    const float e = static_cast<float>(span) / W;
    const int s = static_cast<int>(e);
    const int columns = juce::jmax(0, juce::roundToInt(W));
    for (int c = 0;; ++c)
    {
        // Locked anew for each channel, so the sample stays alive while its band is drawn.
        const auto sample = source.lock();
        if (sample == nullptr || c >= sample->getNumChannels())
            break;
        const auto& buffer = sample->getBuffer();
        if (c >= buffer.getNumChannels())
            break;
        const float* data = buffer.getReadPointer(c);
        const int size = buffer.getNumSamples();
        const int channels = sample->getNumChannels();
        const float top = c * Ht / channels;
        const float h = (c + 1) * Ht / channels - top;

        if (drawStyle == 1)
        {
            const float pitch = barWidth + barGap;
            // With the default pitch of 2.5 a width of 200 holds 80 bars.
            const int bars = pitch > 0.0f ? static_cast<int>(std::floor(juce::roundToInt(W) / pitch)) : 0;
            if (bars < 1)
                continue;
            const int perBar = juce::roundToInt(static_cast<float>(span) / bars);
            const float t = static_cast<float>(juce::roundToInt(top));
            const float b = static_cast<float>(juce::roundToInt(h));
            const float y0 = t + b / 2.0f;
            juce::Path path;
            for (int i = 0; i < bars; ++i)
            {
                // Spreads the starts over span - perBar, so the last window still ends inside the
                // span: bar 79 of 80, with 12 samples per bar and a span of 999, starts at 975 and
                // ends by 987.
                const int offset = juce::roundToInt(i * pitch / juce::roundToInt(W) * (span - perBar));
                const int first = reversed ? endSample - perBar - offset : startSample + offset;
                if (first >= size)
                    break; // beyond the data: nothing to draw there
                const float peak = windowRange(data, size, first, perBar).getEnd();
                // At least one pixel high, so a silent stretch still shows a bar.
                const float height = juce::jmax(1.0f, verticalZoom * peak * b);
                path.addRectangle(i * pitch + barGap, y0 - verticalZoom * peak * b / 2.0f, barWidth, height);
            }
            g.setColour(juce::Colour(accentColour));
            g.fillPath(path);
            continue;
        }

        const float y0 = top + h / 2.0f;
        juce::Path upper, lower;
        upper.startNewSubPath(0.0f, y0);
        lower.startNewSubPath(0.0f, y0);
        // Advances by the fractional step, so truncating each start does not build up a drift
        // across the width.
        float p = static_cast<float>(startSample);
        const int lastFirst = juce::jmax(0, static_cast<int>(static_cast<float>(size) - e));
        for (int x = 0; x < columns; ++x, p += e)
        {
            int first = reversed ? endSample - s - static_cast<int>(p) : static_cast<int>(p);
            first = juce::jlimit(0, lastFirst, first);
            const auto range = windowRange(data, size, first, s);
            // Dividing by 2.05 instead of 2 leaves a small margin: at zoom 1 a full-scale peak in
            // a band 100 high reaches about 48.8 pixels from the centre.
            upper.lineTo(static_cast<float>(x), y0 - range.getEnd() * h * verticalZoom / 2.05f);
            lower.lineTo(static_cast<float>(x), y0 - range.getStart() * h * verticalZoom / 2.05f);
        }
        for (auto* path : {&upper, &lower})
        {
            // Returns along the centre line, so each path encloses the area between the wave and
            // that line.
            path->lineTo(W, y0);
            path->lineTo(0.0f, y0);
            path->closeSubPath();
        }
        const auto drawWave = [&](juce::uint32 colour)
        {
            g.setColour(juce::Colour(colour));
            g.fillPath(upper);
            g.fillPath(lower);
            g.drawLine(0.0f, y0, W, y0, 0.5f);
        };
        drawWave(waveColour);
        if (!highlightArea.isEmpty())
        {
            // The saved state restores the clip before the next channel is drawn.
            juce::Graphics::ScopedSaveState saved(g);
            g.reduceClipRegion(highlightArea.toNearestInt());
            drawWave(accentColour);
        }
    }
}
