// The two sound-source panels' backplate: kept resampled per scale, it paints
// the same pixels as the artwork stretched over the panel, at scale 1 and 2
// and after a change of scale.

#include "ui/UiTestSupport.h"

#include "ui/sources/QXVOscillatorPanel.h"
#include "ui/sources/QXVSmartOscPanel.h"

#include <QXVBinaryData.h>

#include <functional>
#include <memory>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr int width = 340, height = 406;

// What the panel's paint leaves, without its children.
juce::Image paintAt(juce::Component& panel, float scale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(width * scale), juce::roundToInt(height * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    panel.paint(g);
    return image;
}

juce::Image artworkAt(const void* data, int size, float scale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(width * scale), juce::roundToInt(height * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    g.drawImage(juce::ImageCache::getFromMemory(data, size), juce::Rectangle<float>(0.0f, 0.0f, width, height),
                juce::RectanglePlacement::stretchToFit);
    return image;
}

// Pixels that differ outside the header icon and the text rows the paint adds.
int differingPixels(const juce::Image& painted, const juce::Image& artwork, float scale)
{
    int differing = 0;
    for (int y = 0; y < painted.getHeight(); ++y)
        for (int x = 0; x < painted.getWidth(); ++x)
        {
            const float ux = static_cast<float>(x) / scale, uy = static_cast<float>(y) / scale;
            if ((ux > width - 48 && uy < 48) || (uy > 178 && uy < 258))
                continue;
            if (painted.getPixelAt(x, y) != artwork.getPixelAt(x, y))
                ++differing;
        }
    return differing;
}
} // namespace

TEST(SourcePanelBackplate, PaintsTheStretchedArtworkPixelForPixelAtEachScale)
{
    ScopedTestFolders folders;
    Instance instance{std::make_unique<CountingProcessor>()};
    auto* processor = dynamic_cast<CountingProcessor*>(instance.processor.get());
    ASSERT_NE(processor, nullptr);

    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::Component>()> make;
        const void* data;
        int size;
    };
    const Case cases[] = {
        {"smart sub panel", [&] { return std::unique_ptr<juce::Component>(new QXVSmartOscPanel(processor)); },
         QXVBinaryData::Sub_Panel_Backplate_png, QXVBinaryData::Sub_Panel_Backplate_pngSize},
        {"wavetable panel", [&] { return std::unique_ptr<juce::Component>(new QXVOscillatorPanel(processor)); },
         QXVBinaryData::Wavetable_Panel_Backplate_png, QXVBinaryData::Wavetable_Panel_Backplate_pngSize},
    };
    for (const auto& c : cases)
    {
        auto panel = c.make();
        panel->setBounds(0, 0, width, height);
        for (const float scale : {1.0f, 2.0f, 1.0f})
        {
            const auto painted = paintAt(*panel, scale);
            const auto artwork = artworkAt(c.data, c.size, scale);
            EXPECT_EQ(differingPixels(painted, artwork, scale), 0) << c.name << " at scale " << scale;
            // The artwork is there: an opaque pixel in the body.
            EXPECT_EQ(painted.getPixelAt(juce::roundToInt(100 * scale), juce::roundToInt(320 * scale)).getAlpha(), 255)
                << c.name;
        }
    }
}
