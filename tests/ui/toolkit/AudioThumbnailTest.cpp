/*
 * Renders a waveform thumbnail into transparent off-screen images and measures the pixels left
 * behind: their bounds, height and colour. makeSample builds a sine with a period of 50 frames,
 * show gives the thumbnail its size and source and then refreshes it, and draw calls paint
 * directly. The refresh has to follow a change of source, because it brings the range startSample
 * to endSample in line with the sample. The test must keep the sample alive, since the thumbnail
 * draws nothing once the last outside reference is gone.
 */
#include "ui/UiTestSupport.h"

#include "dsp/samples/QXVInMemorySample.h"
#include "ui/toolkit/QXVAudioThumbnail.h"

#include <cmath>

using namespace tessaly::test::ui;

namespace
{
// A sample of `length` frames: a sine (channel 0), its negative (channel 1).
std::shared_ptr<QXVInMemorySample> makeSample(int channels, int length, float level = 0.8f)
{
    juce::AudioBuffer<float> audio(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(
                c, i, (c == 0 ? level : -level) * std::sin(juce::MathConstants<float>::twoPi * i / 50.0f));
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), 48000.0f);
    return sample;
}

// The whole sample shown at a size.
void show(QXVCachedAudioThumbnail& t, const std::shared_ptr<QXVInMemorySample>& sample, int width, int height)
{
    t.setSize(width, height);
    t.source = sample;
    t.refresh();
}

juce::Image draw(QXVCachedAudioThumbnail& t)
{
    juce::Image image(juce::Image::ARGB, t.getWidth(), t.getHeight(), true);
    juce::Graphics g(image);
    t.paint(g);
    return image;
}

// One matching pixel anywhere in the column is enough, so blended edge pixels of the wave do not
// matter.
bool columnHasColour(const juce::Image& image, int x, juce::uint32 colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (coloursMatch(pixelAt(image, x, y), colour, 2))
            return true;
    return false;
}
} // namespace

TEST(AudioThumbnail, NoSampleOrAFreedOneDrawsNothing)
{
    QXVCachedAudioThumbnail t;
    t.setSize(100, 40);
    // A stale range gives the refresh without a source something to reset. The end is inclusive,
    // so 0 to -1 is the empty range and 1000 frames give 0 to 999.
    t.startSample = 5;
    t.endSample = 7;
    t.refresh();
    EXPECT_EQ(t.startSample, 0);
    EXPECT_EQ(t.endSample, -1);
    EXPECT_TRUE(paintedBounds(draw(t)).isEmpty());

    auto sample = makeSample(1, 1000);
    t.source = sample;
    t.refresh();
    EXPECT_EQ(t.endSample, 999);
    // No refresh follows at first, so paint itself has to notice that the source is gone while the
    // range still ends at 999. The later refresh then empties the range.
    sample.reset();
    EXPECT_TRUE(paintedBounds(draw(t)).isEmpty()) << "freed";
    t.refresh();
    EXPECT_EQ(t.endSample, -1);
}

TEST(AudioThumbnail, AStereoSampleGivesTwoBandsWithCentreLines)
{
    auto sample = makeSample(2, 20000);
    QXVCachedAudioThumbnail t;
    show(t, sample, 200, 80);
    const auto image = draw(t);
    // Each band's wave reaches about 0.8 / 2.05 of its 40-pixel height from its centre.
    for (int band = 0; band < 2; ++band)
    {
        SCOPED_TRACE(band);
        const auto bandImage = image.getClippedImage({0, band * 40, 200, 40});
        const auto painted = paintedBounds(bandImage, 64);
        EXPECT_NEAR(painted.getCentreY(), 20, 1);
        EXPECT_NEAR(painted.getHeight(), 2 * 0.8 * 40 / 2.05, 2);
    }
    // The expected height is about 31 pixels around row 20 of each band, so the upper wave ends
    // near row 36 and the lower one starts near row 44.
    EXPECT_EQ(juce::Colour(pixelAt(image, 100, 40)).getAlpha(), 0) << "the bands do not meet";
}

TEST(AudioThumbnail, FewerSamplesThanPixelsCollapseOntoTheCentreLine)
{
    // 50 frames over 200 columns is a quarter of a frame for each column, so a column has no
    // spread of values to draw.
    auto sample = makeSample(1, 50);
    QXVCachedAudioThumbnail t;
    show(t, sample, 200, 40);
    const auto painted = paintedBounds(draw(t), 16);
    EXPECT_LE(painted.getHeight(), 2);
    EXPECT_NEAR(painted.getCentreY(), 20, 1);
}

TEST(AudioThumbnail, BarsOfNegativeWindowsAreOnePixelAndBarsEndWithTheData)
{
    juce::AudioBuffer<float> audio(1, 3000);
    audio.clear();
    for (int i = 0; i < 3000; ++i)
        audio.setSample(0, i, i < 1500 ? -0.5f : 0.6f);
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), 48000.0f);
    QXVCachedAudioThumbnail t;
    t.drawStyle = 1;
    show(t, sample, 100, 40);
    auto image = draw(t);
    // 3000 frames over 100 columns are 30 for each, which puts the change of sign at column 50.
    // Both crops stay 10 columns away from it.
    const auto left = paintedBounds(image.getClippedImage({0, 0, 40, 40}), 64);
    EXPECT_LE(left.getHeight(), 2) << "negative windows: 1-pixel bars";
    const auto right = paintedBounds(image.getClippedImage({60, 0, 40, 40}), 64);
    EXPECT_NEAR(right.getHeight(), 0.6 * 40, 2);

    // A range twice the data: every window stays inside it and the bars stop where the sample ends.
    t.endSample = 2 * 3000 - 1;
    // The range now holds 60 frames for each column, so the 3000 real ones end at column 50 and
    // the crop from 70 onwards must be empty.
    image = draw(t);
    EXPECT_TRUE(paintedBounds(image.getClippedImage({70, 0, 30, 40}), 64).isEmpty());
    EXPECT_FALSE(paintedBounds(image.getClippedImage({0, 0, 50, 40}), 64).isEmpty());
    t.setSize(0, 40);
    // draw() would size its image from the component and leave no pixels to inspect, so this paint
    // gets an image of its own.
    juce::Image spare(juce::Image::ARGB, 4, 40, true);
    juce::Graphics g(spare);
    t.paint(g); // no width: nothing drawn, nothing divided by zero
    EXPECT_TRUE(paintedBounds(spare).isEmpty());
}

TEST(AudioThumbnail, TheHighlightTakesTheAccentAndReversedMirrors)
{
    // A ramp of amplitude: loud at the start, silent at the end.
    juce::AudioBuffer<float> audio(1, 20000);
    // A column covers 100 frames, or two and a half periods of 40, so its height follows the ramp
    // and not the phase of the sine.
    for (int i = 0; i < 20000; ++i)
        audio.setSample(0, i,
                        (1.0f - i / 20000.0f) * std::sin(juce::MathConstants<float>::twoPi * i / 40.0f));
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), 48000.0f);
    QXVCachedAudioThumbnail t;
    show(t, sample, 200, 40);
    auto image = draw(t);
    EXPECT_FALSE(columnHasColour(image, 50, QXVCachedAudioThumbnail::accentColour))
        << "no highlight, no accent";
    EXPECT_TRUE(columnHasColour(image, 50, QXVCachedAudioThumbnail::waveColour));
    const auto forward = paintedBounds(image.getClippedImage({10, 0, 1, 40}), 64).getHeight();

    // The highlight covers x from 40 to 80: column 50 lies inside it and column 100 outside.
    t.highlightArea = {40.0f, 0.0f, 40.0f, 40.0f};
    image = draw(t);
    EXPECT_TRUE(columnHasColour(image, 50, QXVCachedAudioThumbnail::accentColour));
    EXPECT_FALSE(columnHasColour(image, 100, QXVCachedAudioThumbnail::accentColour));
    EXPECT_TRUE(columnHasColour(image, 100, QXVCachedAudioThumbnail::waveColour));

    t.highlightArea = {};
    t.reversed = true;
    image = draw(t);
    // Column 10 mirrors to 199 - 10 = 189. Reversed, column 10 shows frames near 18900, where the
    // ramp is down to about 0.05.
    const auto mirrored = paintedBounds(image.getClippedImage({189, 0, 1, 40}), 64).getHeight();
    EXPECT_NEAR(mirrored, forward, 2) << "the loud start is drawn at the right";
    EXPECT_LT(paintedBounds(image.getClippedImage({10, 0, 1, 40}), 64).getHeight(), forward / 2);
}
