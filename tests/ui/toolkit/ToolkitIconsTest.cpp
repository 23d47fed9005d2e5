/*
 * Checks the SVG icons held in QXVBinaryData at four levels: as XML, as drawables with natural
 * bounds, as recoloured pixels and, for the gear, as an outline measured by rays. One table of
 * expected sizes, colours and stroke widths drives the XML and the recolouring tests; the other
 * two carry their own numbers. Every path starts with a lookup by identifier. For the last three
 * levels the bytes then go into a QXVSvg, which is parsed with parseIfPending before its drawable
 * is asked for and tested for null.
 */
#include "ui/UiTestSupport.h"
#include "ui/toolkit/QXVSvg.h"

#include <QXVBinaryData.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace tessaly::test::ui;

namespace
{
// One row of expectations. The colours are compared as text with the SVG attributes, so they must
// be spelled exactly as in the icon, case included. Null means that no element below the root may
// carry that attribute at all.
struct ToolkitIcon
{
    const char* identifier;
    int width, height;        // the view box, from the origin
    const char* fill;         // the shapes' fill colour, or null
    const char* stroke;       // the shapes' stroke colour, or null
    float strokeWidth;        // 0 when not stroked
    int recolourMode;         // as its users recolour it
    juce::Point<float> empty; // a point (view-box units) inside an outline that stays unpainted; x < 0: none
};

// The recolouring test reaches the power icon by its index, 14, so a row added or removed above it
// shifts that lookup.
const ToolkitIcon toolkitIcons[] = {
    {"Arrow_Icon_Left_svg", 20, 20, "#a6aec0", nullptr, 0, QXVSvg::fillAndStroke, {-1, -1}},
    {"Arrow_Icon_Right_svg", 20, 20, "#a6aec0", nullptr, 0, QXVSvg::fillAndStroke, {-1, -1}},
    {"Arrow_Down_svg", 11, 7, "#e4e4eb", nullptr, 0, QXVSvg::fillAndStroke, {-1, -1}},
    {"Arrow_Icon_Down_Small_2_svg", 11, 6, nullptr, "#b3a4ff", 0.75f, QXVSvg::fillAndStroke, {5.5f, 2.5f}},
    {"Dropdown_Left_Medium_svg", 20, 20, nullptr, "#6c788c", 1.5f, QXVSvg::fillAndStroke, {10.5f, 10.0f}},
    {"Dropdown_Right_Medium_svg", 20, 20, nullptr, "#6c788c", 1.5f, QXVSvg::fillAndStroke, {9.5f, 10.0f}},
    {"Dropdown_Left_Small_svg", 6, 10, nullptr, "#a3aec2", 1.5f, QXVSvg::fillAndStroke, {4.0f, 5.0f}},
    {"Dropdown_Right_Small_svg", 6, 10, nullptr, "#a3aec2", 1.5f, QXVSvg::fillAndStroke, {2.0f, 5.0f}},
    {"Small_Knob_Gear_svg", 32, 32, "#4e5765", nullptr, 0, QXVSvg::fillAndStroke, {-1, -1}},
    {"Checkbox_Check_svg", 12, 10, nullptr, "#f2f2f5", 1.5f, QXVSvg::fillAndStroke, {6.0f, 4.5f}},
    {"Offline_Button_Tab_svg", 107, 22, "#282c33", "#353d47", 1.0f, QXVSvg::fillAndStroke, {-1, -1}},
    {"Online_Button_Tab_svg", 107, 22, "#282c33", "#353d47", 1.0f, QXVSvg::fillAndStroke, {-1, -1}},
    {"Offline_Button_Icon_svg", 12, 12, "#e4e4eb", "#e4e4eb", 1.0f, QXVSvg::fillAndStroke, {6.0f, 9.25f}},
    {"Online_Button_Icon_svg", 16, 12, nullptr, "#e4e4eb", 1.5f, QXVSvg::strokeOnly, {8.0f, 7.0f}},
    {"FX_Power_Button_svg", 24, 24, "#8d7aff", nullptr, 0, QXVSvg::fillAndStroke, {10.0f, 12.0f}},
};

struct IconData
{
    const char* data = nullptr;
    int size = 0;
};

// The size comes back through the reference argument. The pointer is what tells whether the name
// was found, so the XML test asserts on it before reading any bytes.
IconData dataOf(const char* identifier)
{
    IconData icon;
    icon.data = QXVBinaryData::getNamedResource(identifier, icon.size);
    return icon;
}

// Visits an element before its children, depth first. The starting element is visited too, so a
// visitor that wants only the shapes has to skip the root itself.
void forEachElement(const juce::XmlElement& element,
                    const std::function<void(const juce::XmlElement&)>& visit)
{
    visit(element);
    for (const auto* child : element.getChildIterator())
        forEachElement(*child, visit);
}

// The icon recoloured as its users do and drawn at four times its size.
juce::Image drawnRecoloured(const ToolkitIcon& entry, juce::Colour colour)
{
    const auto data = dataOf(entry.identifier);
    QXVSvg icon(data.data, static_cast<size_t>(data.size));
    icon.recolourMode = entry.recolourMode;
    icon.setColour(colour);
    icon.parseIfPending();
    // The image starts cleared, so any pixel with alpha was painted by the icon. An icon of 11 by
    // 7 gives 44 by 28 pixels, and a view-box point maps to the pixel at four times its
    // coordinates.
    juce::Image image(juce::Image::ARGB, entry.width * 4, entry.height * 4, true);
    // Without a drawable the image stays transparent, and the recolouring test reports that as
    // nothing painted.
    if (icon.getDrawable() != nullptr)
    {
        juce::Graphics g(image);
        icon.getDrawable()->draw(g, 1.0f, juce::AffineTransform::scale(4.0f));
    }
    return image;
}

// The distance from the centre at which a ray at the angle (clockwise from
// the top) leaves the outline.
float outlineRadius(const juce::Path& outline, juce::Point<float> centre, float degrees)
{
    // Y grows downwards, hence the negated cosine: 0 degrees points to (0, -1), the top, and 90
    // degrees to (1, 0), the right.
    const float angle = juce::degreesToRadians(degrees);
    const auto at = [&](float r)
    { return centre + juce::Point<float>(std::sin(angle), -std::cos(angle)) * r; };
    // The search needs radius 8 inside the outline and radius 20 outside it. That holds for a rim
    // of about 14 with shallow notches; a notch reaching below 8 would not be measured correctly.
    float inside = 8.0f, outside = 20.0f;
    // Each round halves the gap of 12 units, so 40 rounds end well below what a float can resolve
    // at this size.
    for (int i = 0; i < 40; ++i)
    {
        const float middle = 0.5f * (inside + outside);
        (outline.contains(at(middle), 0.001f) ? inside : outside) = middle;
    }
    return inside;
}
} // namespace

TEST(ToolkitIcons, ViewBoxColoursAndTheStyleOfEveryIcon)
{
    for (const auto& entry : toolkitIcons)
    {
        SCOPED_TRACE(entry.identifier);
        const auto data = dataOf(entry.identifier);
        ASSERT_NE(data.data, nullptr);
        const auto root = juce::parseXML(juce::String::fromUTF8(data.data, data.size));
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->hasTagName("svg"));
        EXPECT_EQ(root->getStringAttribute("width"), juce::String(entry.width));
        EXPECT_EQ(root->getStringAttribute("height"), juce::String(entry.height));
        EXPECT_EQ(root->getStringAttribute("viewBox"),
                  "0 0 " + juce::String(entry.width) + " " + juce::String(entry.height));
        EXPECT_EQ(root->getStringAttribute("fill"), "none") << "the root paints nothing itself";

        // Sets fold repeated values together, so any number of shapes may share a colour or width,
        // but a second distinct value makes the comparison fail.
        std::set<juce::String> fills, strokes;
        std::set<double> widths;
        forEachElement(*root,
                       [&](const juce::XmlElement& element)
                       {
                           // These checks come before the root is skipped, so they hold for the
                           // root as well as for the shapes.
                           static const std::set<juce::String> forbidden = {
                               "style", "linearGradient", "radialGradient", "mask", "filter", "text", "image",
                               "use",   "clipPath"};
                           EXPECT_EQ(forbidden.count(element.getTagName()), 0u) << element.getTagName();
                           EXPECT_FALSE(element.hasAttribute("style"));
                           EXPECT_FALSE(element.hasAttribute("class"));
                           // The root's fill of "none" was checked above; collected here, it would
                           // count as a second fill colour.
                           if (&element == root.get())
                               return;
                           if (element.hasAttribute("fill"))
                               fills.insert(element.getStringAttribute("fill"));
                           if (element.hasAttribute("stroke"))
                               strokes.insert(element.getStringAttribute("stroke"));
                           if (element.hasAttribute("stroke-width"))
                               widths.insert(element.getDoubleAttribute("stroke-width"));
                       });
        EXPECT_EQ(fills,
                  entry.fill != nullptr ? std::set<juce::String>{entry.fill} : std::set<juce::String>{});
        EXPECT_EQ(strokes,
                  entry.stroke != nullptr ? std::set<juce::String>{entry.stroke} : std::set<juce::String>{});
        // The width goes from float to double for this exact comparison. It works because 0.75,
        // 1.0 and 1.5 have exact binary forms; a width such as 0.1 would not match.
        EXPECT_EQ(widths, entry.strokeWidth > 0 ? std::set<double>{entry.strokeWidth} : std::set<double>{});
    }
}

TEST(ToolkitIcons, NaturalSizesOfTheIconsThatAreMeasured)
{
    const struct
    {
        const char* identifier;
        juce::Rectangle<float> bounds;
        bool atMost; // at most (and about) the size, else exactly these bounds
    } cases[] = {
        {"FX_Power_Button_svg",
         {5.25f, 5.25f, 13.5f, 13.5f},
         false}, // ring about (12, 12), outer radius 6.75
        {"Offline_Button_Tab_svg", {0, 0, 107, 22}, false},
        {"Online_Button_Tab_svg", {0, 0, 107, 22}, false},
        // The disc of radius 14 about (16, 16); the notches at the top and the
        // bottom take 0.18 off its height.
        {"Small_Knob_Gear_svg", {2, 2.182f, 28, 27.636f}, false},
        {"Checkbox_Check_svg", {0, 0, 12, 10}, true},
        {"Offline_Button_Icon_svg", {0, 0, 12, 12}, true},
        {"Online_Button_Icon_svg", {0, 0, 16, 12}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        const auto data = dataOf(c.identifier);
        QXVSvg icon(data.data, static_cast<size_t>(data.size));
        icon.parseIfPending();
        ASSERT_NE(icon.getDrawable(), nullptr);
        const auto bounds = icon.getDrawable()->getDrawableBounds();
        // With atMost only the size counts, not the position. The check mark's 12 by 10, for
        // instance, accepts widths from 10 to 12.01 and heights from 8 to 10.01.
        if (c.atMost)
        {
            EXPECT_LE(bounds.getWidth(), c.bounds.getWidth() + 0.01f);
            EXPECT_LE(bounds.getHeight(), c.bounds.getHeight() + 0.01f);
            // "About" its size: no more than two units less.
            EXPECT_GE(bounds.getWidth(), c.bounds.getWidth() - 2.0f);
            EXPECT_GE(bounds.getHeight(), c.bounds.getHeight() - 2.0f);
        }
        else
        {
            EXPECT_NEAR(bounds.getX(), c.bounds.getX(), 0.01f);
            EXPECT_NEAR(bounds.getY(), c.bounds.getY(), 0.01f);
            EXPECT_NEAR(bounds.getWidth(), c.bounds.getWidth(), 0.01f);
            EXPECT_NEAR(bounds.getHeight(), c.bounds.getHeight(), 0.01f);
        }
    }
}

TEST(ToolkitIcons, RecolouredIconsDrawOnlyThatColourAndStrokesStayUnfilled)
{
    const juce::Colour red(0xffff0000);
    for (const auto& entry : toolkitIcons)
    {
        SCOPED_TRACE(entry.identifier);
        const auto image = drawnRecoloured(entry, red);
        int painted = 0, stray = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt(x, y);
                if (pixel.getAlpha() == 0)
                    continue;
                // Counted before the colour is judged, so faint edge pixels still prove that
                // something was drawn.
                ++painted;
                // Edge pixels of little coverage carry rounding in their colour.
                if (pixel.getAlpha() >= 32 &&
                    (pixel.getRed() < 240 || pixel.getGreen() > 16 || pixel.getBlue() > 16))
                    ++stray;
            }
        // Guards the next check: an image with no paint has no stray pixels either and would pass
        // it.
        EXPECT_GT(painted, 0);
        EXPECT_EQ(stray, 0);
        if (entry.empty.x >= 0)
        {
            // A point such as (5.5, 2.5) becomes pixel (22, 10). Paint there means that
            // recolouring gave a fill to a shape that should only be stroked, or closed a hollow.
            const auto at = entry.empty * 4.0f;
            EXPECT_EQ(image.getPixelAt(juce::roundToInt(at.x), juce::roundToInt(at.y)).getAlpha(), 0)
                << "at " << entry.empty.x << ", " << entry.empty.y;
        }
    }
    // The power icon's ring is hollow and its bar is filled.
    const auto power = drawnRecoloured(toolkitIcons[14], red);
    // In view-box units the three pixels are (12, 6.5), the centre (12, 12) and (9, 12), three
    // units to its left.
    EXPECT_EQ(power.getPixelAt(48, 24 + 2).getAlpha(), 255) << "the ring at the top";
    EXPECT_EQ(power.getPixelAt(48, 48).getAlpha(), 255) << "the bar at the centre";
    EXPECT_EQ(power.getPixelAt(48 - 12, 48).getAlpha(), 0) << "inside the ring, beside the bar";
}

TEST(ToolkitIcons, TheGearHasSixShallowNotchesOneAtTheTop)
{
    const auto data = dataOf("Small_Knob_Gear_svg");
    QXVSvg gear(data.data, static_cast<size_t>(data.size));
    gear.parseIfPending();
    ASSERT_NE(gear.getDrawable(), nullptr);
    const auto outline = gear.getDrawable()->getOutlineAsPath();
    ASSERT_FALSE(outline.isEmpty());
    // The rays start from the middle of the bounds, so the radii are only comparable while notches
    // cut opposite sides equally. The check below confirms the horizontal position.
    const auto centre = outline.getBounds().getCentre();
    EXPECT_NEAR(centre.x, 16.0f, 0.01f);

    // One radius for every 5 degrees: index 12 is 60 degrees, and the 72 entries make a full turn.
    std::vector<float> radii;
    for (int step = 0; step < 72; ++step)
        radii.push_back(outlineRadius(outline, centre, 5.0f * static_cast<float>(step)));
    // The largest radius stands for the rim, since notches can only lower a reading.
    const float full = *std::max_element(radii.begin(), radii.end());
    std::vector<int> dips;
    for (int step = 0; step < 72; ++step)
    {
        // Adding 71 modulo 72 steps back by one without going negative, so step 0 compares with
        // step 71, at 355 degrees. Without the wrap the notch at the top could not be tested.
        const float before = radii[static_cast<size_t>((step + 71) % 72)];
        const float after = radii[static_cast<size_t>((step + 1) % 72)];
        const float here = radii[static_cast<size_t>(step)];
        // A dip is a low point below the rim (the drawable's arcs are polylines,
        // whose chords dip by hundredths).
        if (here < full - 0.25f && here < before && here < after)
            dips.push_back(step * 5);
        // Away from the notches the rim is round.
        if (step % 12 >= 3 && step % 12 <= 9)
        {
            // Steps 3 to 9 of each twelve lie 15 to 45 degrees past a notch; the readings within
            // 10 degrees of one are left out, as its slopes may reach them.
            EXPECT_NEAR(here, full, 0.05f) << step * 5 << " degrees";
        }
    }
    // The whole list is compared, so an extra dip fails as well as a missing or shifted one.
    EXPECT_EQ(dips, (std::vector<int>{0, 60, 120, 180, 240, 300}));
    for (int notch = 0; notch < 6; ++notch)
    {
        // With a rim of 14 the limits put the bottom of a notch between radius 12 and 13.25.
        const float depth = full - radii[static_cast<size_t>(notch * 12)];
        EXPECT_GT(depth, 0.75f) << notch;
        EXPECT_LT(depth, 2.0f) << "shallow " << notch;
    }
}
