// The sound-source panels' backplates: kept resampled per scale, each paints
// the same pixels as its artwork stretched over the panel, at scale 1 and 2
// and after a change of scale; the sampler's plate follows its warp mode.

#include "ui/UiTestSupport.h"
#include "ui/toolkit/BackplatePixels.h"

#include "ui/sources/QXVOscillatorPanel.h"
#include "ui/sources/QXVSamplerPanel.h"
#include "ui/sources/QXVSmartOscPanel.h"
#include "ui/toolkit/QXVDropdown.h"

#include <QXVBinaryData.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace tessaly::test::ui;
using namespace tessaly::test::backplate;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr int width = 340, height = 406;

// Just past a value: the areas below leave out what lies strictly beyond it.
float after(float v)
{
    return std::nextafter(v, 1.0e9f);
}

// The header icon and the text rows the panels' paints add.
const std::vector<juce::Rectangle<float>> headerIcon{{after(width - 48.0f), 0.0f, 48.0f, 48.0f}};
const std::vector<juce::Rectangle<float>> headerIconAndTextRows{
    {after(width - 48.0f), 0.0f, 48.0f, 48.0f}, {0.0f, after(178.0f), float(width), 258.0f - after(178.0f)}};

std::unique_ptr<juce::Component> samplerIn(CountingProcessor* processor, int warp)
{
    auto panel = std::make_unique<QXVSamplerPanel>(processor);
    panel->getWarpDropdown().getDropdownBase().setSelectedItemIndex(warp, juce::sendNotificationSync);
    return panel;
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
        const std::vector<juce::Rectangle<float>>& leftOut;
    };
    const Case cases[] = {
        {"smart sub panel", [&] { return std::unique_ptr<juce::Component>(new QXVSmartOscPanel(processor)); },
         QXVBinaryData::Sub_Panel_Backplate_png, QXVBinaryData::Sub_Panel_Backplate_pngSize,
         headerIconAndTextRows},
        {"wavetable panel",
         [&] { return std::unique_ptr<juce::Component>(new QXVOscillatorPanel(processor)); },
         QXVBinaryData::Wavetable_Panel_Backplate_png, QXVBinaryData::Wavetable_Panel_Backplate_pngSize,
         headerIconAndTextRows},
        {"sampler in Repitch", [&] { return samplerIn(processor, 0); },
         QXVBinaryData::Sampler_Panel_Repitch_Backplate_png,
         QXVBinaryData::Sampler_Panel_Repitch_Backplate_pngSize, headerIcon},
        {"sampler in Flex", [&] { return samplerIn(processor, 1); },
         QXVBinaryData::Sampler_Panel_Flexmode_Backplate_png,
         QXVBinaryData::Sampler_Panel_Flexmode_Backplate_pngSize, headerIcon},
    };
    for (const auto& c : cases)
    {
        auto panel = c.make();
        panel->setBounds(0, 0, width, height);
        for (const float scale : {1.0f, 2.0f, 1.0f})
        {
            const auto painted = paintAt(*panel, scale);
            const auto artwork = artworkAt(c.data, c.size, width, height, scale);
            EXPECT_EQ(differingPixels(painted, artwork, scale, c.leftOut), 0)
                << c.name << " at scale " << scale;
            // The artwork is there: an opaque pixel in the body.
            EXPECT_EQ(
                painted.getPixelAt(juce::roundToInt(100 * scale), juce::roundToInt(320 * scale)).getAlpha(),
                255)
                << c.name;
        }
    }
}

// Each mode shows its own plate, and a change of mode shows the other one at
// once; without a mode nothing is drawn but the icon.
TEST(SourcePanelBackplate, TheSamplerSwitchesPlatesWithItsWarpMode)
{
    ScopedTestFolders folders;
    Instance instance{std::make_unique<CountingProcessor>()};
    auto* processor = dynamic_cast<CountingProcessor*>(instance.processor.get());
    ASSERT_NE(processor, nullptr);
    QXVSamplerPanel panel(processor);
    panel.setBounds(0, 0, width, height);
    const auto repitch =
        artworkAt(QXVBinaryData::Sampler_Panel_Repitch_Backplate_png,
                  QXVBinaryData::Sampler_Panel_Repitch_Backplate_pngSize, width, height, 2.0f);
    const auto flex = artworkAt(QXVBinaryData::Sampler_Panel_Flexmode_Backplate_png,
                                QXVBinaryData::Sampler_Panel_Flexmode_Backplate_pngSize, width, height, 2.0f);
    ASSERT_GT(differingPixels(repitch, flex, 2.0f, headerIcon), 1000) << "two different plates";
    auto& warp = panel.getWarpDropdown().getDropdownBase();
    for (const int mode : {0, 1, 0, -1, 1})
    {
        if (mode >= 0)
            warp.setSelectedItemIndex(mode, juce::sendNotificationSync);
        else
            warp.setSelectedId(0, juce::sendNotificationSync);
        const auto painted = paintAt(panel, 2.0f);
        EXPECT_EQ(panel.getDrawnBackplate(), mode);
        if (mode < 0)
        {
            EXPECT_EQ(painted.getPixelAt(200, 640).getAlpha(), 0) << "no plate without a mode";
            continue;
        }
        EXPECT_EQ(differingPixels(painted, mode == 0 ? repitch : flex, 2.0f, headerIcon), 0) << mode;
    }
}
