/*
 * Checks the icons handed out by the QXVIssues functions against one shared table. The first test
 * ties each icon to its embedded resource and to the file in the source tree, and the second
 * renders the same text as SVG and samples single pixels. Both walk iconCases(), so a row there
 * puts an icon under both checks.
 */
#include "managers/notices/QXVIssues.h"
#include "support/SourceTree.h"

#include <QXVBinaryData.h>
#include <cstring>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct Probe
{
    // Pixel position in the icon's own frame, counted from its top left corner, since the drawing
    // is rendered unscaled.
    int x, y;
    juce::uint32 argb; // 0: nothing drawn there
};

struct IconCase
{
    const char* name;
    QXVIssues::Icon (*icon)();
    const char* identifier;
    const char* fileName;
    // Both the size the SVG must declare and the size of the test image, so each probe has to lie
    // inside it.
    int width, height;
    std::vector<Probe> probes;
};

const std::vector<IconCase>& iconCases()
{
    static const std::vector<IconCase> cases{
        {"warning triangle",
         QXVIssues::warningTriangleIcon,
         "actionable_issue_panel_urgent_icon_svg",
         "actionable_issue_panel_urgent_icon.svg",
         330,
         70,
         // bar, dot, left side, the open inside, the empty frame right of the square
         {{35, 35, 0xfff2b84b}, {35, 53, 0xfff2b84b}, {19, 34, 0xfff2b84b}, {20, 55, 0}, {200, 35, 0}}},
        {"bell",
         QXVIssues::bellIcon,
         "actionable_issue_panel_bell_icon_svg",
         "actionable_issue_panel_bell_icon.svg",
         330,
         70,
         {{35, 59, 0xff8fd3f4}, {18, 37, 0xff8fd3f4}, {35, 30, 0}, {200, 35, 0}}},
        {"white warning triangle",
         QXVIssues::whiteWarningTriangleIcon,
         "actionable_issue_panel_urgent_icon_small_svg",
         "actionable_issue_panel_urgent_icon_small.svg",
         48,
         45,
         {{24, 22, 0xffffffff}, {24, 35, 0xffffffff}, {12, 36, 0}, {45, 10, 0}}},
        {"white bell",
         QXVIssues::whiteBellIcon,
         "actionable_issue_panel_bell_icon_small_svg",
         "actionable_issue_panel_bell_icon_small.svg",
         38,
         45,
         {{19, 40, 0xffffffff}, {8, 24, 0xffffffff}, {19, 20, 0}, {36, 5, 0}}},
    };
    return cases;
}
} // namespace

TEST(IssueIcons, EachIconIsTheBytesOfItsEmbeddedFile)
{
    const auto icons = tessaly::test::repositoryRoot().getChildFile("resources/icons");
    for (const auto& c : iconCases())
    {
        SCOPED_TRACE(c.name);
        const auto icon = c.icon();
        int size = 0;
        const char* resource = QXVBinaryData::getNamedResource(c.identifier, size);
        ASSERT_NE(resource, nullptr) << c.identifier;
        // Both sides are char pointers, so this compares addresses and not text: an equal copy
        // would fail.
        EXPECT_EQ(icon.svg, resource) << "handed out from the resource, not a copy";
        EXPECT_EQ(icon.size, static_cast<size_t>(size));
        EXPECT_EQ(std::strlen(icon.svg), icon.size) << "text ends where its size says";

        juce::MemoryBlock onDisk;
        ASSERT_TRUE(icons.getChildFile(c.fileName).loadFileAsData(onDisk)) << c.fileName;
        EXPECT_EQ(juce::String::fromUTF8(icon.svg, static_cast<int>(icon.size)), onDisk.toString());
    }
}

TEST(IssueIcons, EachIconDrawsItsSymbolInItsFrameAndColour)
{
    for (const auto& c : iconCases())
    {
        SCOPED_TRACE(c.name);
        const auto icon = c.icon();
        auto xml = juce::parseXML(juce::String::fromUTF8(icon.svg, static_cast<int>(icon.size)));
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getIntAttribute("width"), c.width);
        EXPECT_EQ(xml->getIntAttribute("height"), c.height);
        auto drawable = juce::Drawable::createFromSVG(*xml);
        ASSERT_NE(drawable, nullptr);

        // The image starts cleared, so a pixel the SVG leaves alone keeps alpha 0, which the empty
        // probes rely on.
        juce::Image image(juce::Image::ARGB, c.width, c.height, true, juce::SoftwareImageType());
        {
            // The inner scope ends the Graphics before any pixel is read.
            juce::Graphics g(image);
            drawable->draw(g, 1.0f);
        }
        for (const auto& p : c.probes)
        {
            const auto seen = image.getPixelAt(p.x, p.y);
            // For an empty probe only the alpha counts. The other probes need the exact colour, so
            // they must sit well inside a shape, away from its blended edges.
            if (p.argb == 0)
            {
                EXPECT_EQ(seen.getAlpha(), 0) << "at " << p.x << "," << p.y;
            }
            else
                EXPECT_EQ(seen.getARGB(), p.argb)
                    << "at " << p.x << "," << p.y << ": " << seen.toDisplayString(true);
        }
    }
}
