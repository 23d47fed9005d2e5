/*
 * Checks an SVG icon class against pixels it paints and the SVG text it reports back. Most tests
 * build an icon from inline text, set a colour, mode or rotation, then either draw it into an
 * off-screen image or call parseIfPending. Parsing is lazy, so the order of setColour and the
 * first draw or parse matters, and both orders are exercised. Recolouring is judged by parsing the
 * icon's text again and reading its attributes, and placement by painted bounds and by the
 * transforms themselves. The last test runs the embedded SVG resources through the same
 * colour-then-parse path.
 */
#include "ui/UiTestSupport.h"

#include "ui/toolkit/QXVSvg.h"

#include <QXVBinaryData.h>

#include <string>

using namespace tessaly::test::ui;

namespace
{
// An icon held as inline text for as long as the test runs.
struct InlineIcon
{
    // Members are initialised in declaration order, so text has to stay declared above icon. The
    // icon is built from the member's own buffer, because the parameter has been moved from by
    // then.
    explicit InlineIcon(std::string svgText) : text(std::move(svgText)), icon(text.data(), text.size()) {}
    std::string text;
    QXVSvg icon;
};

// A 16 x 16 white square filling its view box.
const std::string square16 = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" "
                             "viewBox=\"0 0 16 16\"><rect x=\"0\" y=\"0\" width=\"16\" height=\"16\" "
                             "fill=\"#ffffff\"/></svg>";

// A document with fill and stroke attributes one, two and three levels below the root.
const std::string layered =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" fill=\"#123456\">"
    "<rect width=\"10\" height=\"10\" fill=\"#00ff00\" fill-opacity=\"1\" stroke=\"#0000ff\" "
    "stroke-opacity=\"1\"/>"
    "<g fill=\"#00ff00\"><circle cx=\"5\" cy=\"5\" r=\"2\" stroke=\"#0000ff\"/>"
    "<g><rect width=\"3\" height=\"3\" fill=\"#00ff00\" stroke=\"#0000ff\"/></g></g>"
    "<path d=\"M0 0L4 4\"/></svg>";

// The image starts fully transparent, so whatever shows up in it afterwards was painted by the
// icon.
juce::Image drawnWithin(QXVSvg& icon, juce::Rectangle<int> imageSize, juce::Rectangle<float> area)
{
    juce::Image image(juce::Image::ARGB, imageSize.getWidth(), imageSize.getHeight(), true);
    juce::Graphics g(image);
    icon.drawWithin(g, area);
    return image;
}

// The image is larger than the 40 x 20 area at (5, 5) that the test passes, which leaves a margin
// where a misplaced icon would still be seen.
juce::Image drawnAt(QXVSvg& icon, juce::Rectangle<float> area, int flags)
{
    juce::Image image(juce::Image::ARGB, 60, 40, true);
    juce::Graphics g(image);
    icon.drawAt(g, area, flags);
    return image;
}

// Gives null when the text is not well-formed XML. The result is a fresh tree on each call, so it
// shows the text as it was at that moment and does not follow later recolouring.
std::unique_ptr<juce::XmlElement> parsed(const QXVSvg& icon)
{
    return juce::parseXML(icon.getSvgText());
}
} // namespace

TEST(SvgIcon, WithoutDataDrawsNothingAndOnlyStoresTheColour)
{
    QXVSvg icon;
    EXPECT_FALSE(icon.isParsePending());
    icon.setColour(juce::Colours::red);
    EXPECT_EQ(icon.getColour(), juce::Colours::red);
    EXPECT_TRUE(paintedBounds(drawnWithin(icon, {0, 0, 20, 20}, {0, 0, 20, 20})).isEmpty());
    EXPECT_EQ(icon.getDrawable(), nullptr);
    EXPECT_TRUE(icon.getSvgText().isEmpty());
}

TEST(SvgIcon, ParsesOnTheFirstDrawOnly)
{
    InlineIcon square(square16);
    EXPECT_TRUE(square.icon.isParsePending());
    EXPECT_EQ(square.icon.getDrawable(), nullptr);
    const auto image = drawnWithin(square.icon, {0, 0, 16, 16}, {0, 0, 16, 16});
    EXPECT_FALSE(square.icon.isParsePending());
    ASSERT_NE(square.icon.getDrawable(), nullptr);
    EXPECT_EQ(pixelAt(image, 8, 8), 0xffffffffu);

    const auto* drawable = square.icon.getDrawable();
    // A second draw has to reuse the parsed drawable, which shows as an unchanged pointer.
    drawnWithin(square.icon, {0, 0, 16, 16}, {0, 0, 16, 16});
    EXPECT_EQ(square.icon.getDrawable(), drawable);
}

TEST(SvgIcon, SameColourLeavesTheDrawableUnlessForced)
{
    InlineIcon icon(layered);
    icon.icon.recolourMode = QXVSvg::fillOnly;
    // The colour is requested before the parse, so the parse applies it under fillOnly and the
    // first rect keeps its blue stroke.
    icon.icon.setColour(juce::Colours::red);
    icon.icon.parseIfPending();
    const auto* drawable = icon.icon.getDrawable();
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(parsed(icon.icon)->getChildElement(0)->getStringAttribute("stroke"), "#0000ff");

    // With the mode changed, only a forced call rewrites the document again.
    icon.icon.recolourMode = QXVSvg::strokeOnly;
    // The colour equals the stored one, so the unforced call returns without looking at the new
    // mode.
    icon.icon.setColour(juce::Colours::red, false);
    EXPECT_EQ(icon.icon.getDrawable(), drawable);
    EXPECT_EQ(parsed(icon.icon)->getChildElement(0)->getStringAttribute("stroke"), "#0000ff");

    icon.icon.setColour(juce::Colours::red, true);
    EXPECT_NE(icon.icon.getDrawable(), nullptr);
    EXPECT_NE(icon.icon.getDrawable(), drawable);
    EXPECT_EQ(parsed(icon.icon)->getChildElement(0)->getStringAttribute("stroke"), "#ff0000");
    // The fill is still red although this pass was strokeOnly: a recolour works on the text left
    // by the earlier pass, not on the icon's initial #00ff00.
    EXPECT_EQ(parsed(icon.icon)->getChildElement(0)->getStringAttribute("fill"), "#ff0000");
}

TEST(SvgIcon, ColourSetBeforeTheFirstDrawIsAppliedByTheParse)
{
    InlineIcon square(square16);
    square.icon.setColour(juce::Colour(0xff00ff00));
    EXPECT_TRUE(square.icon.isParsePending());
    const auto image = drawnWithin(square.icon, {0, 0, 16, 16}, {0, 0, 16, 16});
    EXPECT_EQ(pixelAt(image, 8, 8), 0xff00ff00u);
    EXPECT_TRUE(square.icon.getSvgText().contains("#00ff00"));
}

TEST(SvgIcon, RecolouringRewritesExistingAttributesTwoLevelsDeep)
{
    // The colour text holds only red, green and blue, so the alpha goes to the opacity attributes:
    // 128 / 255 = 0.501961.
    const juce::Colour halfRed(static_cast<juce::uint8>(255), 0, 0, static_cast<juce::uint8>(128));
    const struct
    {
        const char* name;
        int mode;
        bool fills, strokes;
    } modes[] = {{"fill only", QXVSvg::fillOnly, true, false},
                 {"stroke only", QXVSvg::strokeOnly, false, true},
                 {"both", QXVSvg::fillAndStroke, true, true}};
    for (const auto& m : modes)
    {
        SCOPED_TRACE(m.name);
        InlineIcon icon(layered);
        icon.icon.recolourMode = m.mode;
        // Parsing comes first here, so setColour has to rewrite a document that is already loaded
        // instead of leaving the colour for the parse.
        icon.icon.parseIfPending();
        icon.icon.setColour(halfRed);
        const auto root = parsed(icon.icon);
        ASSERT_NE(root, nullptr);

        EXPECT_EQ(root->getStringAttribute("fill"), "#123456") << "the root is left alone";
        const auto* rect = root->getChildElement(0);
        EXPECT_EQ(rect->getStringAttribute("fill"), m.fills ? "#ff0000" : "#00ff00");
        EXPECT_EQ(rect->getStringAttribute("fill-opacity"), m.fills ? "0.501961" : "1");
        EXPECT_EQ(rect->getStringAttribute("stroke"), m.strokes ? "#ff0000" : "#0000ff");
        EXPECT_EQ(rect->getStringAttribute("stroke-opacity"), m.strokes ? "0.501961" : "1");

        const auto* group = root->getChildElement(1);
        EXPECT_EQ(group->getStringAttribute("fill"), m.fills ? "#ff0000" : "#00ff00");
        EXPECT_FALSE(group->hasAttribute("stroke")) << "missing attributes are not added";
        const auto* circle = group->getChildElement(0);
        EXPECT_EQ(circle->getStringAttribute("stroke"), m.strokes ? "#ff0000" : "#0000ff");
        EXPECT_FALSE(circle->hasAttribute("fill"));
        // The circle has a stroke but no stroke-opacity. It therefore turns plain #ff0000 and the
        // half alpha is not written anywhere on it.
        EXPECT_FALSE(circle->hasAttribute("stroke-opacity"));

        // The path is root, g, inner g, rect. The walk stops at the inner g, so this rect keeps
        // both colours in all three modes.
        const auto* deep = group->getChildElement(1)->getChildElement(0);
        EXPECT_EQ(deep->getStringAttribute("fill"), "#00ff00") << "three levels below the root";
        EXPECT_EQ(deep->getStringAttribute("stroke"), "#0000ff");

        const auto* path = root->getChildElement(2);
        EXPECT_FALSE(path->hasAttribute("fill"));
        EXPECT_FALSE(path->hasAttribute("stroke"));
    }
}

TEST(SvgIcon, ColourTextKeepsLeadingZeros)
{
    juce::XmlElement root("svg");
    auto* child = root.createNewChildElement("rect");
    child->setAttribute("fill", "#ffffff");
    // Blue 0x0a must be padded to six digits; a bare hex number would read "#a". The result is 1
    // because only the fill exists, even though the mode also asks for strokes.
    EXPECT_EQ(QXVSvg::recolourDocument(root, juce::Colour(0xff00000a), QXVSvg::fillAndStroke), 1);
    EXPECT_EQ(child->getStringAttribute("fill"), "#00000a");
}

TEST(SvgIcon, DrawAtPlacesTheNaturalSizeByTheFlags)
{
    // The 16 x 16 icon sits in a 40 x 20 area at (5, 5). Centred it starts at (40 - 16) / 2 = 12
    // across, right-aligned at 40 - 16 = 24, and with no flag at 0. None of the cases has a
    // vertical flag, and the icon is centred that way: (20 - 16) / 2 = 2.
    const struct
    {
        int flags;
        juce::Rectangle<int> painted;
    } cases[] = {{juce::Justification::horizontallyCentred, {12 + 5, 2 + 5, 16, 16}},
                 {juce::Justification::right, {24 + 5, 2 + 5, 16, 16}},
                 {0, {0 + 5, 2 + 5, 16, 16}}};
    for (const auto& c : cases)
    {
        InlineIcon square(square16);
        const auto image = drawnAt(square.icon, {5.0f, 5.0f, 40.0f, 20.0f}, c.flags);
        EXPECT_EQ(paintedBounds(image, 128), c.painted) << c.flags;
    }

    // The same centred case with the area at the origin, so the offset is (12, 2) without the
    // added 5.
    const auto placed = QXVSvg::placementTransform({0, 0, 16, 16}, {0, 0, 40, 20},
                                                   juce::Justification::horizontallyCentred, 0.0f);
    EXPECT_EQ(juce::Point<float>(0, 0).transformedBy(placed), juce::Point<float>(12, 2));
}

TEST(SvgIcon, DrawWithinFitsAndCentresAndRotatesAboutTheAreaCentre)
{
    const std::string wide = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"8\" "
                             "viewBox=\"0 0 16 8\"><rect width=\"16\" height=\"8\" fill=\"#ffffff\"/></svg>";
    InlineIcon icon(wide);
    EXPECT_EQ(paintedBounds(drawnWithin(icon.icon, {0, 0, 40, 40}, {0, 0, 40, 40}), 128),
              juce::Rectangle<int>(0, 10, 40, 20));

    // The smaller of 40 / 16 and 40 / 8 wins, so the scale is 2.5 on both axes. The height becomes
    // 20 and the spare 20 is split, which puts 10 above the icon.
    const auto fit = QXVSvg::fitTransform({0, 0, 16, 8}, {0, 0, 40, 40}, 0.0f);
    EXPECT_EQ(fit.mat00, 2.5f);
    EXPECT_EQ(fit.mat11, 2.5f);
    EXPECT_EQ(fit.mat02, 0.0f);
    EXPECT_EQ(fit.mat12, 10.0f);

    // A quarter turn about (20, 20) swaps the sides of the 40 x 20 result, so it now starts at x =
    // 10 and fills the full height. The icon has been drawn before, so rotation must be read at
    // each draw and not only at the parse.
    icon.icon.rotation = juce::MathConstants<float>::halfPi;
    EXPECT_EQ(paintedBounds(drawnWithin(icon.icon, {0, 0, 40, 40}, {0, 0, 40, 40}), 128),
              juce::Rectangle<int>(10, 0, 20, 40));
}

TEST(SvgIcon, TextThatIsNotSvgGivesNoDrawable)
{
    for (const std::string text : {"not xml at all", "<html><body/></html>", "{\"svg\": 1}", ""})
    {
        InlineIcon icon(text + " ");
        EXPECT_TRUE(paintedBounds(drawnWithin(icon.icon, {0, 0, 20, 20}, {0, 0, 20, 20})).isEmpty()) << text;
        EXPECT_EQ(icon.icon.getDrawable(), nullptr) << text;
        // A colour change after a failed parse has no document to rewrite and must leave the
        // drawable null.
        icon.icon.setColour(juce::Colours::red);
        EXPECT_EQ(icon.icon.getDrawable(), nullptr) << text;
    }
    // The reverse order: the colour is already waiting when the parse fails.
    InlineIcon recoloured("not xml at all");
    recoloured.icon.setColour(juce::Colours::red);
    recoloured.icon.parseIfPending();
    EXPECT_EQ(recoloured.icon.getDrawable(), nullptr);
}

TEST(SvgIcon, CopiesParseOnTheirOwnOrCopyTheDrawable)
{
    InlineIcon source(square16);
    source.icon.setColour(juce::Colours::red);
    source.icon.rotation = 0.5f;

    // Copying before the parse carries the pending state, colour and rotation across; the copy
    // then parses by itself.
    QXVSvg unparsed(source.icon);
    EXPECT_TRUE(unparsed.isParsePending());
    EXPECT_EQ(unparsed.getDrawable(), nullptr);
    EXPECT_EQ(unparsed.getColour(), juce::Colours::red);
    EXPECT_EQ(unparsed.rotation, 0.5f);
    unparsed.parseIfPending();
    EXPECT_TRUE(unparsed.getSvgText().contains("#ff0000")) << "the requested colour goes with the copy";

    source.icon.parseIfPending();
    QXVSvg copy;
    copy = source.icon;
    EXPECT_FALSE(copy.isParsePending());
    ASSERT_NE(copy.getDrawable(), nullptr);
    EXPECT_NE(copy.getDrawable(), source.icon.getDrawable()) << "a deep copy";
    EXPECT_EQ(copy.getSvgText(), source.icon.getSvgText());
}

TEST(SvgIcon, EveryEmbeddedIconParses)
{
    ASSERT_GT(QXVBinaryData::namedResourceListSize, 0);
    for (int i = 0; i < QXVBinaryData::namedResourceListSize; ++i)
    {
        const char* name = QXVBinaryData::namedResourceList[i];
        // The icons; the resources hold other files too (the default wavetable's wave).
        if (!juce::String(QXVBinaryData::getNamedResourceOriginalFilename(name)).endsWithIgnoreCase(".svg"))
            continue;
        int size = 0;
        const char* data = QXVBinaryData::getNamedResource(name, size);
        ASSERT_NE(data, nullptr) << name;
        QXVSvg icon(data, static_cast<size_t>(size));
        // Setting a colour first sends each icon through the recolouring as well as the plain
        // parse.
        icon.setColour(juce::Colours::white);
        icon.parseIfPending();
        ASSERT_NE(icon.getDrawable(), nullptr) << name;
        EXPECT_FALSE(icon.getDrawable()->getDrawableBounds().isEmpty()) << name;
    }
    QXVSvg arrow(QXVBinaryData::Arrow_Down_svg, QXVBinaryData::Arrow_Down_svgSize);
    arrow.parseIfPending();
    ASSERT_NE(arrow.getDrawable(), nullptr);
    EXPECT_NEAR(arrow.getDrawable()->getDrawableBounds().getWidth(), 11.0f, 0.01f);
    EXPECT_NEAR(arrow.getDrawable()->getDrawableBounds().getHeight(), 6.7f, 0.01f);
}
