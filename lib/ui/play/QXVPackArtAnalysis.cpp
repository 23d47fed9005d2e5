/*
 * Turns a pack cover into the colours and the backdrop of the play view. The cover is cut to a
 * disc, its sampled pixels are clustered from fixed seed colours, and the clusters are filtered
 * and then ranked, so that the first entry becomes the primary colour. That entry also yields the
 * dark tint from which the backdrop's gradient starts. analyse() runs the whole chain on the state
 * it is given; the other functions work only on their arguments and the fixed dither table.
 */
#include "ui/play/QXVPackArtAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace QXVPackArtAnalysis
{
namespace
{
// The smaller of the two ways round the hue circle to blue (2/3).
double distanceToBlue(double hue)
{
    // Hue 0 (red) is 0.667 away one way and 0.333 the other, so the result is 0.333. The largest
    // result is 0.5, at hue 1/6.
    const double d = std::abs(hue - 2.0 / 3.0);
    return std::min(d, 1.0 - d);
}

int channel(juce::Colour c, int i)
{
    return i == 0 ? c.getRed() : i == 1 ? c.getGreen() : c.getBlue();
}
} // namespace

const std::array<float, ditherTableSize>& ditherTable()
{
    // Built on the first call and shared by all later ones.
    static const std::array<float, ditherTableSize> table = []
    {
        std::array<float, ditherTableSize> t{};
        const float head[] = {0.6389946f,  0.64219165f, 0.17221451f, 0.26756492f,
                              0.37810767f, 0.46698788f, 0.15541877f, 0.30460802f};
        std::copy(std::begin(head), std::end(head), t.begin());
        // The rest from a fixed 32-bit generator, so that every run dithers alike.
        std::uint32_t x = 0x9e3779b9u;
        for (size_t i = std::size(head); i < t.size(); ++i)
        {
            // A xorshift step: a state of zero would stay zero for ever, so the seed above must
            // not be zero.
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // The upper 24 bits fit a float exactly, so the quotient stays below 1; a full 32-bit
            // value could round up to 1.
            t[i] = static_cast<float>(x >> 8) / 16777216.0f;
        }
        return t;
    }();
    return table;
}

juce::Image makeCanvas(const juce::Image& art)
{
    juce::Image canvas(juce::Image::ARGB, canvasSize, canvasSize, true);
    if (!art.isValid())
        return canvas;
    juce::Graphics g(canvas);
    juce::Path disc;
    disc.addEllipse(0.0f, 0.0f, static_cast<float>(canvasSize), static_cast<float>(canvasSize));
    g.reduceClipRegion(disc);
    // Centres the artwork on the canvas. A width of 1000 gives sx = 500 - 307 = 193, so 193
    // columns are cut off at the left; a width of 400 gives -107, so the image starts at column
    // 107.
    const int sx = art.getWidth() / 2 - canvasSize / 2, sy = art.getHeight() / 2 - canvasSize / 2;
    g.drawImageAt(art, -sx, -sy);
    return canvas;
}

std::vector<QXVPackPaletteEntry> clusterColours(const juce::Image& canvas)
{
    std::vector<QXVPackPaletteEntry> entries;
    for (auto seed : seedColours)
        entries.push_back({juce::Colour(seed), 0.0});

    // The samples once: premultiplied by their alpha (truncating), transparent ones skipped.
    std::vector<std::array<int, 3>> samples;
    // Each axis has 614 / 4 + 1 = 154 sample positions, 0 to 612.
    samples.reserve(static_cast<size_t>((canvasSize / samplingStep + 1) * (canvasSize / samplingStep + 1)));
    {
        const juce::Image::BitmapData data(canvas, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < canvas.getHeight(); y += samplingStep)
            for (int x = 0; x < canvas.getWidth(); x += samplingStep)
            {
                const auto c = data.getPixelColour(x, y);
                const int a = c.getAlpha();
                if (a == 0)
                    continue;
                // The disc's soft edge counts darker: red 200 at alpha 128 becomes 200 * 128 / 255
                // = 100.
                if (a < 255)
                    samples.push_back({c.getRed() * a / 255, c.getGreen() * a / 255, c.getBlue() * a / 255});
                else
                    samples.push_back({c.getRed(), c.getGreen(), c.getBlue()});
            }
    }

    // Each round assigns the samples to their nearest centroid, averages them and sorts by weight,
    // until the colours settle or ten rounds have run.
    for (int iteration = 0; iteration < maxIterations; ++iteration)
    {
        // The arrays hold one place for each of the six seed colours; another number of seeds
        // needs another size here.
        std::array<std::int64_t, 6> count{}, sumR{}, sumG{}, sumB{};
        std::array<std::array<int, 3>, 6> centre{};
        for (size_t i = 0; i < entries.size(); ++i)
            centre[i] = {entries[i].colour.getRed(), entries[i].colour.getGreen(),
                         entries[i].colour.getBlue()};
        for (const auto& s : samples)
        {
            size_t best = 0;
            int bestDistance = INT32_MAX;
            for (size_t i = 0; i < entries.size(); ++i)
            {
                // The distance is the sum of the channel differences, from 0 to 765.
                const int d = std::abs(s[0] - centre[i][0]) + std::abs(s[1] - centre[i][1]) +
                              std::abs(s[2] - centre[i][2]);
                if (d < bestDistance) // a tie keeps the earlier centroid
                {
                    bestDistance = d;
                    best = i;
                }
            }
            ++count[best];
            sumR[best] += s[0];
            sumG[best] += s[1];
            sumB[best] += s[2];
        }
        std::int64_t total = 0;
        for (auto c : count)
            total += c;
        auto next = entries;
        // A cluster that won no sample keeps its earlier colour and weight. This also avoids
        // dividing by zero, and a fully transparent canvas therefore returns the seeds with weight
        // 0.
        for (size_t i = 0; i < next.size(); ++i)
            if (count[i] > 0)
                next[i] = {juce::Colour(static_cast<juce::uint8>(sumR[i] / count[i]),
                                        static_cast<juce::uint8>(sumG[i] / count[i]),
                                        static_cast<juce::uint8>(sumB[i] / count[i])),
                           static_cast<double>(count[i]) / static_cast<double>(total)};
        std::stable_sort(next.begin(), next.end(),
                         [](const auto& a, const auto& b) { return a.weight > b.weight; });
        bool converged = true;
        // Colours are compared rank by rank after the sort, so two different clusters that trade
        // places count as movement. A channel may differ by 5 levels (0.0196) and still count as
        // settled; 6 levels (0.0235) need another round.
        for (size_t i = 0; i < next.size() && converged; ++i)
            for (int c = 0; c < 3; ++c)
                if (std::abs(channel(next[i].colour, c) - channel(entries[i].colour, c)) / 255.0 > tolerance)
                {
                    converged = false;
                    break;
                }
        entries = std::move(next);
        if (converged)
            break;
    }
    return entries;
}

void filterPalette(std::vector<QXVPackPaletteEntry>& palette)
{
    if (palette.size() < 3)
        return;
    // Each pass loosens the limits by a third. The first asks for lightness 0.3 to 0.7, saturation
    // of at least 0.3 and weight of at least 0.02; the second for 0.2 to 0.8, 0.2 and 0.0133. The
    // last keeps every entry, so the palette never comes out empty.
    for (int k = 0; k <= 3; ++k)
    {
        const double e = 1.0 - k / 3.0;
        std::vector<QXVPackPaletteEntry> kept;
        for (const auto& entry : palette)
        {
            const auto c = entry.colour;
            const int mx = std::max({c.getRed(), c.getGreen(), c.getBlue()});
            const int mn = std::min({c.getRed(), c.getGreen(), c.getBlue()});
            const double lightness = (mx + mn) / 2.0 / 255.0;
            const double saturation = mx == 0 ? 0.0 : static_cast<double>(mx - mn) / mx;
            if (k == 3 || (lightness >= 0.3 * e && lightness <= 1.0 - 0.3 * e && saturation >= 0.3 * e &&
                           entry.weight >= 0.02 * e))
                kept.push_back(entry);
        }
        // Two entries are enough for the state's primary and secondary colours.
        if (kept.size() >= 2)
        {
            palette = std::move(kept);
            return;
        }
    }
}

void rankPalette(std::vector<QXVPackPaletteEntry>& palette)
{
    const auto score = [](const QXVPackPaletteEntry& e)
    {
        const double h = e.colour.getHue(), s = e.colour.getSaturation(), v = e.colour.getBrightness();
        // A hue of 2/3 with saturation 0.75, brightness 0.3 and weight 0.4 scores 6.4. Full red of
        // the same weight scores 6 - 0.333 - 0.5 - 1.4 + 0.4 = 4.167.
        return 6.0 - distanceToBlue(h) - 2.0 * std::abs(0.75 - s) - 2.0 * std::abs(0.3 - v) + e.weight;
    };
    std::stable_sort(palette.begin(), palette.end(),
                     [&](const auto& a, const auto& b) { return score(a) > score(b); });
}

std::vector<QXVPackPaletteEntry> extractPalette(const juce::Image& art)
{
    auto palette = clusterColours(makeCanvas(art));
    filterPalette(palette);
    rankPalette(palette);
    return palette;
}

void applyUserPackRuleAndDefault(std::vector<QXVPackPaletteEntry>& palette, const QXVDBPresetPack& pack)
{
    if (!palette.empty() && !pack.factory)
    {
        if (pack.name == "User")
            palette.clear();
        else
        {
            const auto c = palette.front().colour;
            const int m = std::max({c.getRed(), c.getGreen(), c.getBlue()});
            const int n = std::min({c.getRed(), c.getGreen(), c.getBlue()});
            // The test for zero keeps black from dividing by zero. For 30, 28, 26 the saturation
            // is 4 / 30 = 0.133 and the brightness 0.118, so the palette is cleared.
            const bool unsaturated = m == 0 || static_cast<double>(m - n) / m < 0.375;
            if (unsaturated && m / 255.0 < 0.15)
                palette.clear();
        }
    }
    // After this the palette has at least one entry, which analyse() relies on when it takes the
    // front.
    if (palette.empty())
        palette.push_back({juce::Colour(QXVPlayViewState::defaultAccent), 0.0});
}

juce::Colour deriveColour(juce::Colour first)
{
    const float h = first.getHue(), s = first.getSaturation(), v = first.getBrightness();
    // Brightness moves 95 percent of the way to 0.175, so 0.8 becomes 0.206. Saturation moves a
    // quarter of the way to 0.75, so 0.35 becomes 0.45.
    const float intensity = v + 0.95f * (0.175f - v);
    const float saturation = s + 0.25f * (0.75f - s);
    const float d = static_cast<float>(distanceToBlue(h));
    const auto c1 = juce::Colour::fromHSV(h, saturation, v, first.getFloatAlpha());
    // Hues away from blue are dimmed further, by up to a quarter at the largest distance of 0.5.
    return juce::Colour::fromHSV(c1.getHue(), c1.getSaturation(), intensity * (1.0f - 0.5f * d),
                                 first.getFloatAlpha());
}

void renderBackground(juce::Image& background, juce::Colour derived, int start)
{
    if (!background.isValid())
        return;
    const auto& table = ditherTable();
    const juce::Colour base(backgroundBase);
    // At least 1, so that an image one pixel high does not divide by zero below.
    const int h = background.getHeight(), half = juce::jmax(1, h / 2);
    // Wraps a start of either sign into the table: -1 becomes 2047.
    size_t k = static_cast<size_t>(((start % ditherTableSize) + ditherTableSize) % ditherTableSize);
    const auto noisy = [&](float level, size_t offset)
    {
        // The table value less 0.5 shifts the level by up to half a step before rounding. A level
        // of 20.3 thus becomes 21 for table values above about 0.7 and 20 for the rest, which
        // keeps the average near 20.3.
        const float v = std::nearbyint(level + table[(k + offset) % ditherTableSize] - 0.5f);
        return static_cast<juce::uint8>(juce::jlimit(0.0f, 255.0f, v));
    };
    juce::Image::BitmapData data(background, juce::Image::BitmapData::writeOnly);
    const auto format = background.getFormat();
    for (int y = 0; y < h; ++y)
    {
        // Runs from 0 in the top row to 1 at the middle and stays there: with 720 rows, row 180
        // gives 0.5.
        const float t = static_cast<float>(std::min(y, half)) / static_cast<float>(half);
        const float r = derived.getRed() + (base.getRed() - derived.getRed()) * t;
        const float g = derived.getGreen() + (base.getGreen() - derived.getGreen()) * t;
        const float b = derived.getBlue() + (base.getBlue() - derived.getBlue()) * t;
        auto* line = data.getLinePointer(y);
        for (int x = 0; x < background.getWidth(); ++x)
        {
            const auto red = noisy(r, 0), green = noisy(g, 1), blue = noisy(b, 2);
            // Each pixel uses three table values, one per channel. The position carries on into
            // the next row, so the noise does not start afresh at the left edge.
            k = (k + 3) % ditherTableSize;
            auto* p = line + x * data.pixelStride;
            if (format == juce::Image::RGB)
                reinterpret_cast<juce::PixelRGB*>(p)->setARGB(255, red, green, blue);
            else if (format == juce::Image::ARGB)
                reinterpret_cast<juce::PixelARGB*>(p)->setARGB(255, red, green, blue);
            else
                *p = 255;
        }
    }
}

void analyse(QXVPlayViewState& state)
{
    if (state.packImage.isValid())
        state.palette = extractPalette(state.packImage);
    // This must come before the palette's front is read, since the palette may still be empty
    // here. The random start below gives each analysis its own dither pattern.
    applyUserPackRuleAndDefault(state.palette, state.packRecord);
    state.derivedColour = deriveColour(state.palette.front().colour);
    renderBackground(state.backgroundImage, state.derivedColour, juce::Random().nextInt(ditherTableSize));
}
} // namespace QXVPackArtAnalysis
