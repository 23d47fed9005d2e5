/*
 * Draws buttons of the various styles off screen in each state and checks pixels, painted bounds,
 * recorded texts, outlines and shadows. A rig puts one button into a larger parent, so a picture
 * can be taken of the button alone or with the shadow around it. Most plain colours are checked
 * from one table of probe points, at single and double scale; the later tests look at layout
 * details that a single pixel cannot show. Recorded texts belong to the latest drawing, so a
 * picture has to be taken before they are read. The last test uses a real window, because it needs
 * a true press and release.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVFonts.h"
#include "constants/QXVGlyphs.h"
#include "support/ButtonStates.h"
#include "support/UiDriver.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_MBWidgetTab.h"
#include "ui/toolkit/button_styles/QXVBS_ActionableIssuePanelButton.h"
#include "ui/toolkit/button_styles/QXVBS_FlatSVGText.h"
#include "ui/toolkit/button_styles/QXVBS_NeumorphicText.h"
#include "ui/toolkit/button_styles/QXVBS_NeumorphicV2.h"
#include "ui/toolkit/button_styles/QXVBS_TextOne.h"
#include "ui/toolkit/button_styles/QXVBS_TextOneLabelled.h"
#include "ui/toolkit/button_styles/QXVButtonStyles.h"

#include <QXVBinaryData.h>

#include <functional>

using namespace tessaly::test;
using namespace tessaly::test::ui;

namespace
{
// Its bar crosses the centre of the picture, which gives the probes a plain patch to read.
QXVSvg powerIcon()
{
    return QXVSvg(QXVBinaryData::FX_Power_Button_svg,
                  static_cast<size_t>(QXVBinaryData::FX_Power_Button_svgSize));
}

// A button of a style in a parent (its shadow is drawn there), of a size,
// with a text and the power icon when asked for.
struct Rig
{
    // The parent is 60 px larger each way and the button sits at (30, 30), leaving 30 px on every
    // side for the shadow.
    Rig(QXVProcessorInterface* processor, int style, int width, int height, const juce::String& text = {},
        bool withIcon = false)
        : button(processor)
    {
        parent.setSize(width + 60, height + 60);
        parent.addAndMakeVisible(button);
        button.setBounds(30, 30, width, height);
        // Comes before the icon is set, since the icon is stored in the style object the button
        // then holds.
        button.setStyle(static_cast<QXVButtonLook::Look>(style));
        button.setButtonText(text);
        if (withIcon)
            button.style->icon = powerIcon();
    }
    // Takes the button out before either component is destroyed.
    ~Rig() { parent.removeAllChildren(); }

    // The button alone in a state, at a scale.
    juce::Image shot(int state, float scale = 1.0f)
    {
        applyButtonState(button, state);
        // Asks for a new drawing after the state is set, so that a picture kept from the state
        // before is not reused.
        button.repaint();
        return snapshotOf(button, scale);
    }
    // The parent (the shadow included).
    juce::Image shotWithShadow(int state, float scale = 1.0f)
    {
        applyButtonState(button, state);
        button.repaint();
        return snapshotOf(parent, scale);
    }
    // A reference into the style: its contents change with the next drawing.
    const std::vector<QXVButtonStyleBase::DrawnText>& texts() const { return button.style->getDrawnTexts(); }

    // Declared before the button, so it is destroyed after it.
    juce::Component parent;
    QXVButton button;
};

// The colour at a point of the button's own coordinates.
juce::uint32 at(const juce::Image& image, float x, float y, float scale)
{
    // The product is cut to a whole pixel: 15.5 is pixel 15 at scale 1 and pixel 31 at scale 2.
    // Coordinates ending in .5 thus point at the middle of a pixel of the normal size.
    return pixelAt(image, static_cast<int>(x * scale), static_cast<int>(y * scale));
}

// The bounds of the pixels (alpha above half) whose colour passes the test, in 1x pixels.
juce::Rectangle<float> boundsWhere(const juce::Image& image, float scale,
                                   const std::function<bool(juce::Colour)>& wanted)
{
    // The division brings the bounds back to the button's own coordinates, in steps of half a
    // pixel at scale 2.
    return paintedBounds(image, 0x80, wanted).toFloat() / scale;
}

// Violet 0xff8d7aff has blue 255 and red 141, a gap of 114; the light grey 0xffe4e4eb has a gap of
// 7, so grey text is left out.
bool violetIcon(juce::Colour c)
{
    return c.getBlue() > c.getRed() + 60;
}

class ButtonStyleTest : public ::testing::Test
{
protected:
    QXVProcessorInterface* processor() { return instance.processor.get(); }

    ScopedTestFolders folders;
    Instance instance;
};

constexpr juce::uint32 none = 0x00000000;
// Nearly transparent black, a value that no probe expects as a real colour, so it can serve as a
// mark.
constexpr juce::uint32 any = 0x01000000; // not checked in this state

struct Probe
{
    float x, y;
    // The position in the array is the state's number, so the order has to match that of the
    // states.
    juce::uint32 colours[numButtonStates]; // off, off highlighted, on, on highlighted, pressed, disabled
};

struct StyleCase
{
    const char* name;
    int style;
    int width, height;
    const char* text;
    bool withIcon;
    // Left empty by most cases; it is called on the finished style, before the first picture.
    std::function<void(QXVButtonStyleBase&)> setUp;
    std::vector<Probe> probes;
};
} // namespace

TEST_F(ButtonStyleTest, PixelProbesInEveryState)
{
    // The probes lie on plain parts: the power icon's bar (at the centre of an
    // odd-sized button), a body away from text and icon, an outline's straight edge.
    const StyleCase cases[] = {
        {"flat icon: its four colours, pressed as highlighted",
         3,
         31,
         31,
         "",
         true,
         {},
         {{15.5f, 15.5f, {0xfff2f2f5, 0xffa6aec0, 0xff6f788a, 0xff8d7aff, 0xffa6aec0, 0xfff2f2f5}}}},
        {"flat icon alt: on-over as soon as it is pressed",
         4,
         31,
         31,
         "",
         true,
         {},
         {{15.5f, 15.5f, {0xffe4e4eb, 0xffa6aec0, 0xfffbcb15, 0xffa78500, 0xffa78500, 0xffe4e4eb}}}},
        {"flat icon on a disc",
         5,
         31,
         31,
         "",
         true,
         {},
         {{15.5f, 15.5f, {0xffe4e4eb, 0xffa6aec0, 0xff8d7aff, 0xffa68bfa, 0xffa6aec0, 0xffe4e4eb}},
          {4.5f, 15.5f, {0xff282c33, 0xff282c33, 0xff1c1f24, 0xff1c1f24, 0xff282c33, 0xff282c33}}}},
        {"flat icon on a backplate: none while off and idle; the icon keeps its colour",
         6,
         31,
         31,
         "",
         true,
         {},
         {{3.5f, 3.5f, {none, 0xff282c33, 0xff4e5765, 0xff4e5765, 0xff282c33, none}},
          {15.5f, 15.5f, {0xff8d7aff, 0xff8d7aff, 0xff8d7aff, 0xff8d7aff, 0xff8d7aff, 0xff8d7aff}}}},
        {"flat dual icon: the first icon while off",
         7,
         31,
         31,
         "",
         true,
         {},
         {{15.5f, 15.5f, {0xffe4e4eb, 0xffa6aec0, none, none, 0xff8d7aff, 0xffe4e4eb}}}},
        {"flat stroke: outline and content",
         9,
         61,
         31,
         "",
         true,
         {},
         {{30.5f, 0.5f, {0xff353d47, 0xff8d7aff, 0xff8d7aff, 0xffa68bfa, 0xffa68bfa, 0xff353d47}},
          {30.5f, 15.5f, {0xffe4e4eb, 0xffe4e4eb, 0xff8d7aff, 0xffa68bfa, 0xffa68bfa, 0xffe4e4eb}}}},
        {"text one: only the background reacts to disabling",
         12,
         100,
         30,
         "Text",
         false,
         [](QXVButtonStyleBase& s)
         {
             // A cast to a reference throws when the style is of another type, so a wrong style
             // number fails the test here.
             auto& t = dynamic_cast<QXVBS_TextOne&>(s);
             t.drawBackground = true;
             // Disabling multiplies this colour's alpha by 0.75: 255 * 0.75 is about 191, the 0xbf
             // expected last in the probe.
             t.backgroundColour = juce::Colour(0xff353d47);
         },
         {{4.5f, 15.5f, {0xff353d47, 0xff353d47, 0xff353d47, 0xff353d47, 0xff353d47, 0xbf353d47}}}},
        {"check box: the box",
         16,
         100,
         24,
         "Check",
         false,
         {},
         {{8.5f, 5.5f, {0xffe4e4eb, 0xffa6aec0, 0xff8d7aff, 0xffa68bfa, 0xffa6aec0, 0xffe4e4eb}},
          {8.5f, 3.5f, {none, none, none, none, none, none}}}},
        // Disabled: the off look at the editor's disabled opacity (0.75, alpha 0xbf).
        {"neumorphic text: fills and outlines",
         0,
         100,
         30,
         "",
         false,
         {},
         {{50.5f, 2.5f, {0xff424b59, 0xff424b59, any, any, any, 0xbf424b59}},
          {50.5f, 27.5f, {0xff363e48, 0xff363e48, any, any, any, 0xbf363e48}},
          {5.5f, 5.5f, {any, any, 0xff675dea, 0xff675dea, 0xff8b78fe, any}},
          {50.5f, 15.5f, {any, any, 0xff7a6cf5, 0xff7a6cf5, 0xff796af4, any}},
          {50.5f, 0.5f, {0xff6f788a, 0xff8d7aff, any, 0xfff2f2f5, 0xffa68bfa, 0xbf6f788a}}}},
        {"preset browser tag",
         17,
         70,
         22,
         "",
         false,
         {},
         {{4.5f, 11.5f, {0xffc9c9d2, 0xff6f788a, 0xff665cea, 0xff8d7aff, 0xff8d7aff, 0xffc9c9d2}}}},
        {"preset browser row: no body while off and idle",
         18,
         200,
         28,
         "",
         false,
         {},
         {{4.5f, 14.5f, {none, 0xff282c33, 0xff796af4, 0xff796af4, 0xff282c33, none}}}},
        {"content popup row",
         31,
         200,
         26,
         "",
         false,
         {},
         {{150.5f, 13.5f, {none, 0xff282c33, 0xff353d47, 0xff353d47, 0xff282c33, none}},
          {150.5f, 0.5f, {none, 0xff353d47, 0xff353d47, 0xff353d47, 0xff353d47, none}}}},
        {"online/offline switch: the chosen side violet",
         30,
         212,
         22,
         "",
         false,
         {},
         {{95.5f, 4.5f, {0xff8d7aff, 0xff8d7aff, 0xff353d47, 0xff262b32, 0xff8d7aff, 0xff8d7aff}},
          {205.5f, 11.5f, {0xff353d47, 0xff262b32, 0xff8d7aff, 0xff8d7aff, 0xff262b32, 0xff353d47}}}},
        {"distortion tab left: violet but while highlighted and off",
         27,
         100,
         28,
         "",
         false,
         {},
         {{85.5f, 20.5f, {0xff8d7aff, 0xff6f788a, 0xff8d7aff, 0xff8d7aff, 0xff6f788a, 0xff8d7aff}}}},
        {"distortion tab right",
         28,
         100,
         28,
         "",
         false,
         {},
         {{15.5f, 20.5f, {0xff1c1f24, 0xff1c1f24, 0xff8d7aff, 0xff8d7aff, 0xff1c1f24, 0xff1c1f24}}}},
        {"left bar: the selection bar only while on",
         23,
         60,
         52,
         "",
         false,
         {},
         {{2.5f, 26.5f, {none, none, 0xff8d7aff, 0xff8d7aff, none, none}}}},
        {"instrument power button: a face only while highlighted",
         24,
         90,
         22,
         "",
         false,
         {},
         {{60.5f, 18.5f, {none, any, none, any, any, none}}}},
        {"curve cursor mode button",
         25,
         28,
         28,
         "",
         false,
         {},
         {{5.5f, 14.5f, {0xff282c33, 0xff282c33, 0xff282c33, 0xff282c33, 0xff282c33, 0xff282c33}},
          {14.5f, 0.5f, {0xff353d47, 0xff8d7aff, 0xff353d47, 0xff8d7aff, 0xff8d7aff, 0xff353d47}}}},
        {"mb widget tab, middle",
         26,
         80,
         30,
         "",
         false,
         [](QXVButtonStyleBase& s) { dynamic_cast<QXVBSTessaly_MBWidgetTab&>(s).position = 1; },
         {{40.5f, 4.5f, {none, none, 0xff8d7aff, 0x808d7aff, none, none}},
          {40.5f, 29.5f, {0xff434c5a, 0xff434c5a, 0xff434c5a, 0xff434c5a, 0xff434c5a, 0xff434c5a}}}},
        {"collaboration tab",
         33,
         110,
         28,
         "",
         false,
         {},
         {{55.5f, 14.5f, {none, 0x4c272727, 0xff272727, 0xff646464, 0xff646464, none}}}},
        {"collaboration primary",
         35,
         110,
         28,
         "",
         false,
         {},
         {{55.5f, 14.5f, {0xff494949, 0x4c494949, 0xff494949, 0x4c494949, 0x4c494949, 0xff494949}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new button for each case; the states of one case follow one another on the same
        // button, so a state must also undo what the one before left behind.
        Rig rig(processor(), c.style, c.width, c.height, c.text, c.withIcon);
        // Calling an empty std::function would throw, hence the test.
        if (c.setUp)
            c.setUp(*rig.button.style);
        for (int state = 0; state < numButtonStates; ++state)
            for (float scale : {1.0f, 2.0f})
            {
                SCOPED_TRACE(juce::String(buttonStateName(state)) + " at scale " + juce::String(scale));
                const auto image = rig.shot(state, scale);
                for (const auto& probe : c.probes)
                {
                    // Marked states are passed over, such as those where the point lies within a
                    // gradient.
                    if (probe.colours[state] == any)
                        continue;
                    EXPECT_TRUE(colourIs(at(image, probe.x, probe.y, scale), probe.colours[state]))
                        << "at (" << probe.x << ", " << probe.y << ")";
                }
            }
    }
}

TEST_F(ButtonStyleTest, EveryStyleDrawsInEveryStateAtBothScales)
{
    // Goes over the style numbers themselves, so a style added to the count is drawn here without
    // a new entry.
    for (int style = 0; style < numButtonStyles; ++style)
    {
        SCOPED_TRACE(buttonStyleName(style));
        // Text and icon are both given, because some styles draw nothing when the icon is missing.
        Rig rig(processor(), style, 120, 40, "Sample", true);
        // The dual icon style shows this one while on and would otherwise leave those pictures
        // empty.
        rig.button.style->secondIcon = powerIcon();
        for (int state = 0; state < numButtonStates; ++state)
            for (float scale : {1.0f, 2.0f})
                EXPECT_FALSE(paintedBounds(rig.shotWithShadow(state, scale)).isEmpty())
                    << buttonStateName(state);
    }
}

TEST_F(ButtonStyleTest, FlatIconLayouts)
{
    {
        // An empty text still centres the group: the gap and the icon.
        Rig rig(processor(), 8, 100, 31, "", true);
        const auto image = rig.shot(off, 2.0f);
        // Red above 0xe0 picks out the icon in its light off colour, 0xffe4e4eb.
        const auto bar = boundsWhere(image, 2.0f, [](juce::Colour c) { return c.getRed() > 0xe0; });
        // The 6 px gap stays to the right of the icon although no text follows: (100 - 6) / 2 =
        // 47, 3 px left of the button's middle.
        EXPECT_NEAR(bar.getCentreX(), (100.0f - 6.0f) / 2.0f, 0.5f);
    }
    {
        // 10 px high: the ends are round (half the height), not the style's corner of 7.
        Rig rig(processor(), 9, 40, 10);
        const auto image = rig.shot(off, 2.0f);
        // The shift by 24 leaves the alpha alone, so these checks ask whether something is drawn
        // and not in which colour.
        EXPECT_GT(at(image, 0.5f, 5.0f, 2.0f) >> 24, 0x80u) << "the left end is round through its middle";
        EXPECT_GT(at(image, 5.25f, 0.5f, 2.0f) >> 24, 0x80u) << "the straight top edge starts after the arc";
        // The arc's centre is (5, 5). This point is 3.25 * 1.414, about 4.6 px away, and so within
        // the 1 px outline along the rim.
        EXPECT_GT(at(image, 1.75f, 1.75f, 2.0f) >> 24, 0x40u) << "the arc";
        // 4.25 * 1.414 is about 6 px from the same centre, beyond the radius of 5.
        EXPECT_EQ(at(image, 0.75f, 0.75f, 2.0f) >> 24, 0u) << "nothing in the corner outside it";
    }
    {
        // No text: the icon at the centre.
        Rig rig(processor(), 9, 61, 31, "", true);
        const auto bar =
            boundsWhere(rig.shot(off, 2.0f), 2.0f, [](juce::Colour c) { return c.getRed() > 0xe0; });
        // Half of 61: this style leaves no gap when there is no text.
        EXPECT_NEAR(bar.getCentreX(), 30.5f, 0.5f);
    }
    {
        // The dual icon draws its second icon while on: with none set, nothing.
        Rig rig(processor(), 7, 31, 31, "", true);
        EXPECT_TRUE(paintedBounds(rig.shot(on)).isEmpty());
        // The same button gets its second icon now, so the picture taken again differs by that
        // icon alone.
        rig.button.style->secondIcon = powerIcon();
        EXPECT_TRUE(colourIs(at(rig.shot(on), 15.5f, 15.5f, 1.0f), 0xff6f788a));
    }
}

TEST_F(ButtonStyleTest, TextStylesDrawTheirLinesAndLabels)
{
    // The text is divided at the first line break alone: "a\nb\nc" gives "a" and "b\nc". A
    // carriage return with its line feed counts as one break.
    const struct
    {
        juce::String text;
        std::vector<juce::String> lines;
    } cases[] = {
        {"a\nb", {"a", "b"}}, {"a\nb\nc", {"a", "b\nc"}}, {"a\r\nb", {"a", "b"}}, {"one line", {"one line"}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Rig rig(processor(), 12, 80, 40, c.text);
        // The picture itself is not used; taking it makes the style record its texts.
        rig.shot(off);
        // Stops on a wrong count, since the loop below indexes the recorded texts.
        ASSERT_EQ(rig.texts().size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(rig.texts()[i].text, c.lines[i]);
        // Two lines share the height of 40 evenly, 20 px each, over the full width.
        if (c.lines.size() == 2)
        {
            EXPECT_EQ(rig.texts()[0].area, juce::Rectangle<float>(0.0f, 0.0f, 80.0f, 20.0f))
                << "the top half";
            EXPECT_EQ(rig.texts()[1].area, juce::Rectangle<float>(0.0f, 20.0f, 80.0f, 20.0f))
                << "the bottom half";
        }
    }

    // Disabling changes no text colour.
    Rig text(processor(), 12, 80, 30, "Text");
    // Probes show that this style's background fades when disabled; the text's colour must stay as
    // it is while enabled.
    text.shot(disabled);
    ASSERT_EQ(text.texts().size(), 1u);
    EXPECT_EQ(text.texts()[0].colour, juce::Colour(0xffe4e4eb));
    EXPECT_EQ(text.texts()[0].font, QXVFonts::inter10());

    Rig labelled(processor(), 13, 100, 30, "1/4");
    // The label keeps its own colour in any state, while the button's text takes the colour of the
    // state.
    labelled.button.style->setLabel("Rate", juce::Colour(0xfffbcb15));
    labelled.shot(on);
    const auto& layout = dynamic_cast<QXVBS_TextOneLabelled&>(*labelled.button.style).layout;
    EXPECT_EQ(layout.getText(), "Rate  1/4");
    ASSERT_EQ(layout.getNumAttributes(), 2);
    EXPECT_EQ(layout.getAttribute(0).colour, juce::Colour(0xfffbcb15));
    // Four letters and two blanks make the range 0 to 6; the text's own run starts after that.
    EXPECT_EQ(layout.getAttribute(0).range, juce::Range<int>(0, 6)) << "the label and its two spaces";
    EXPECT_EQ(layout.getAttribute(1).colour, juce::Colour(0xff8d7aff)) << "the state colour of on";
    EXPECT_EQ(layout.getJustification(), juce::Justification(juce::Justification::centred));
}

TEST_F(ButtonStyleTest, CheckBoxGeometry)
{
    {
        Rig box(processor(), 16, 100, 24);
        // Red above 0xb0 leaves out the box, whose on colour 0xff8d7aff has red 0x8d, so the check
        // remains.
        const auto check =
            boundsWhere(box.shot(on, 2.0f), 2.0f, [](juce::Colour c) { return c.getRed() > 0xb0; });
        // The box is 16 px and centred in the height of 24: (24 - 16) / 2 = 4, so it runs from 4
        // to 20.
        EXPECT_TRUE(juce::Rectangle<float>(0.0f, 4.0f, 16.0f, 16.0f).contains(check)) << check.toString();
        EXPECT_NEAR(check.getCentreX(), 8.0f, 0.75f) << check.toString();
        // The check sits 1 px below the box's middle of 12.
        EXPECT_NEAR(check.getCentreY(), 13.0f, 0.75f) << check.toString();
        // The box is light while off, with red 0xe4, so the limit is raised to 0xf0 and the search
        // is narrowed to the inside of the box.
        EXPECT_TRUE(boundsWhere(box.shot(off, 2.0f), 2.0f, [](juce::Colour c) { return c.getRed() > 0xf0; })
                        .getIntersection({3.0f, 9.0f, 10.0f, 8.0f})
                        .isEmpty())
            << "no check while off";
    }
    Rig box(processor(), 16, 100, 24, "Check");
    box.shot(on);
    ASSERT_EQ(box.texts().size(), 1u);
    // The text starts 8 px after the 16 px box, at 24, and has the remaining 76 px.
    EXPECT_EQ(box.texts()[0].area, juce::Rectangle<float>(24.0f, 0.0f, 76.0f, 24.0f));
    EXPECT_EQ(box.texts()[0].colour, juce::Colour(0xfff2f2f5));
    // At a width of 24 the text would have 0 px left and at 20 fewer than none; no text may be
    // recorded in either case.
    for (int width : {24, 20})
    {
        Rig narrow(processor(), 16, width, 24, "Check");
        narrow.shot(off);
        EXPECT_TRUE(narrow.texts().empty()) << width;
    }
}

TEST_F(ButtonStyleTest, NeumorphicOutlinesGradientsAndShadows)
{
    {
        Rig rig(processor(), 0, 100, 30);
        juce::Path expected;
        // The 100 x 30 body is drawn in by half a pixel on each side, which gives 99 x 29, and the
        // corner is half that height. The ends are therefore full half circles.
        expected.addRoundedRectangle(0.5f, 0.5f, 99.0f, 29.0f, 14.5f);
        const auto& outline = dynamic_cast<QXVBS_NeumorphicText&>(*rig.button.style).outline;
        EXPECT_TRUE(QXVShadowRenderer::outlinesEqual(outline, expected));
        // The shadow must use the same path as the body, or it would show at the rounded ends. No
        // picture is taken before: size and style are enough to set both.
        EXPECT_TRUE(QXVShadowRenderer::outlinesEqual(rig.button.style->shadow->getShadowPath(), expected));
        EXPECT_EQ(rig.button.style->shadow->getStyle(), 10);
    }
    // Disabled, every neumorphic style draws its body and no shadow; the text
    // style draws it at the editor's disabled opacity (0.75).
    for (const int style : {0, 1, 2, 10, 11})
    {
        SCOPED_TRACE(buttonStyleName(style));
        Rig rig(processor(), style, 60, 30, "", true);
        // The button covers y 30 to 60 in the parent; this is its middle column, 3 px below its
        // lower edge.
        const auto below = [&](const juce::Image& image) { return pixelAt(image, 60, 30 + 30 + 3) >> 24; };
        // Taken first, as proof that the point does catch a shadow when there is one.
        const auto enabled = rig.shotWithShadow(off);
        EXPECT_GT(below(enabled), 0u) << "a shadow under the enabled button";
        const auto shadowless = rig.shotWithShadow(disabled);
        EXPECT_EQ(below(shadowless), 0u) << "none under the disabled one";
        // 8 px in from the left edge at half the height: on the body, but away from the icon in
        // the middle.
        const auto bodyAlpha = pixelAt(shadowless, 30 + 8, 30 + 15) >> 24;
        // 0.75 * 255 is about 191, or 0xbf, for the text style; the others keep a nearly opaque
        // body.
        if (style == 0)
            EXPECT_NEAR(static_cast<int>(bodyAlpha), 0xbf, 2) << "the body is there, dimmed";
        else
            EXPECT_GT(bodyAlpha, 0xf0u) << "the body is there";
    }
    {
        // The icon style ignores the pressed state.
        Rig rig(processor(), 10, 41, 41, "", true);
        // Pressed and highlighted must give the same picture, first by its painted bounds and then
        // pixel by pixel.
        const auto pressedImage = rig.shot(pressed, 2.0f);
        const auto highlightedImage = rig.shot(offHighlighted, 2.0f);
        EXPECT_TRUE(paintedBounds(pressedImage) == paintedBounds(highlightedImage));
        int differing = 0;
        // Each comparison adds 1 or 0, so a failure reports how many pixels differ.
        for (int y = 0; y < pressedImage.getHeight(); ++y)
            for (int x = 0; x < pressedImage.getWidth(); ++x)
                differing += pixelAt(pressedImage, x, y) != pixelAt(highlightedImage, x, y);
        EXPECT_EQ(differing, 0);
    }
    {
        // Two pixels high: every gradient from (1, 1) to (1, 1).
        Rig rig(processor(), 2, 40, 2);
        auto& v2 = dynamic_cast<QXVBS_NeumorphicV2&>(*rig.button.style);
        // Half the height is 1 here, so the start and the end of each gradient fall together; the
        // points must stay at that place and not cross over.
        for (const auto* g : {&v2.offFill, &v2.offStroke, &v2.onFill, &v2.onStroke})
        {
            EXPECT_EQ(g->point1, juce::Point<float>(1.0f, 1.0f));
            EXPECT_EQ(g->point2, juce::Point<float>(1.0f, 1.0f));
        }
    }
    {
        // With an icon and a text, 8 px between the icon and the text.
        Rig rig(processor(), 2, 140, 31, "Search", true);
        const auto image = rig.shot(off, 2.0f);
        // The icon is told from the grey text by its violet, so its right edge can be measured
        // without knowing the icon's size.
        const auto icon = boundsWhere(image, 2.0f, violetIcon);
        ASSERT_EQ(rig.texts().size(), 1u);
        EXPECT_NEAR(rig.texts()[0].area.getX() - icon.getRight(), 8.0f, 1.0f);
        EXPECT_EQ(rig.texts()[0].font, QXVFonts::inter12());
    }
    {
        // The pill style with accidental glyphs lays the sharp out in the symbol face.
        Rig rig(processor(), 1, 80, 30, "C" + QXVGlyphs::sharp());
        // Set on the style after the text is in place, so it has to take effect at the next
        // drawing.
        rig.button.style->useAccidentalGlyphs = true;
        rig.shot(off);
        // The text is recorded in two runs, because one run has one font.
        ASSERT_EQ(rig.texts().size(), 2u);
        EXPECT_EQ(rig.texts()[0].text, "C");
        EXPECT_EQ(rig.texts()[1].text, QXVGlyphs::sharp());
        // Compares the typeface and not the whole font, so the size is left open here.
        EXPECT_EQ(rig.texts()[1].font.getTypefacePtr(), QXVFonts::roundedSymbolTypeface());
        EXPECT_EQ(rig.texts()[0].font, QXVFonts::inter10());
    }
}

TEST_F(ButtonStyleTest, RowPopupAndPanelStyles)
{
    {
        // Off and idle, the preset row draws its text alone.
        Rig rig(processor(), 18, 200, 28, "Glass Bells");
        // The body is absent in this state, so the bounds of the whole picture are those of the
        // text.
        const auto drawn = paintedBounds(rig.shot(off, 2.0f)).toFloat() / 2.0f;
        EXPECT_TRUE(juce::Rectangle<float>(14.0f, 7.0f, 146.0f, 14.0f).contains(drawn)) << drawn.toString();
        ASSERT_EQ(rig.texts().size(), 1u);
        EXPECT_EQ(rig.texts()[0].area, juce::Rectangle<float>(14.0f, 7.0f, 146.0f, 14.0f));
    }
    {
        Rig rig(processor(), 19, 200, 42, "mp - deep BASS");
        rig.shot(off);
        ASSERT_EQ(rig.texts().size(), 1u);
        // The text is changed for display: words get a capital and small letters after it, while
        // "mp" becomes "MP".
        EXPECT_EQ(rig.texts()[0].text, "MP - Deep Bass");
        EXPECT_EQ(rig.texts()[0].font, QXVFonts::inter14());
        EXPECT_EQ(rig.texts()[0].colour, juce::Colour(0xffa6aec0));
        EXPECT_EQ(rig.button.style->shadow->getStyle(), 19);
    }
    {
        // Without an icon, nothing at all.
        Rig rig(processor(), 29, 120, 30, "Browse");
        EXPECT_TRUE(paintedBounds(rig.shot(off)).isEmpty());
        EXPECT_TRUE(rig.texts().empty());
    }
    {
        // The tag chooser's background is 124 x 30 whatever the size.
        Rig rig(processor(), 32, 200, 50, "All tags");
        // Transparent pixels have red 0 as well, but boundsWhere asks for an alpha above half, so
        // they do not widen the result.
        const auto dark = boundsWhere(rig.shot(off), 1.0f, [](juce::Colour c) { return c.getRed() < 0x20; });
        EXPECT_EQ(dark, juce::Rectangle<float>(0.0f, 0.0f, 124.0f, 30.0f));
        EXPECT_EQ(rig.button.getWidth(), 200) << "the button keeps its size";
    }
    {
        // The issue panel's button never toggles, whatever was set before.
        QXVButton button(processor());
        // Set before the style on purpose: choosing the style has to switch it off again.
        button.setClickingTogglesState(true);
        button.setStyle(QXVButtonLook::ActionableIssuePanelButton);
        EXPECT_FALSE(button.getClickingTogglesState());
    }
    {
        Rig rig(processor(), 30, 212, 22);
        rig.shot(off);
        // No text was given to this button; both names come from the style.
        ASSERT_EQ(rig.texts().size(), 2u);
        EXPECT_EQ(rig.texts()[0].text, "Local");
        EXPECT_EQ(rig.texts()[0].area, juce::Rectangle<float>(10.0f, 0.0f, 97.0f, 22.0f));
        EXPECT_EQ(rig.texts()[1].text, "Cloud");
        // The two areas leave 18 px between them, from 107 to 125, and the second ends at the
        // button's right edge: 125 + 87 = 212.
        EXPECT_EQ(rig.texts()[1].area, juce::Rectangle<float>(125.0f, 0.0f, 87.0f, 22.0f));
        EXPECT_EQ(rig.texts()[1].colour, juce::Colour(0xffe4e4eb));
    }
}

TEST_F(ButtonStyleTest, TabAndBarStyles)
{
    {
        // The first tab of the three shows its icon only.
        Rig rig(processor(), 26, 80, 30, "Low", true);
        const auto image = rig.shot(off);
        // "Low" was given as the text but must not be recorded for this position.
        EXPECT_TRUE(rig.texts().empty());
        EXPECT_FALSE(boundsWhere(image, 1.0f, [](juce::Colour c) { return c.getRed() > 0xe0; }).isEmpty());
    }
    {
        // The navigation entry draws no shadow and is not buffered.
        Rig rig(processor(), 23, 60, 52, "Play", true);
        // With no cached image the component is painted anew on each draw.
        EXPECT_EQ(rig.button.getCachedComponentImage(), nullptr);
        const auto image = rig.shotWithShadow(on);
        EXPECT_FALSE(rig.button.style->shadow->isDrawingEnabled());
        EXPECT_EQ(rig.button.style->shadow->getTarget(), &rig.button);
        // The lower edge is at 30 + 52 = 82, so this point lies 4 px below it, in the middle of
        // the width.
        EXPECT_EQ(pixelAt(image, 30 + 30, 30 + 52 + 4) >> 24, 0u) << "nothing below the button";
    }
    {
        // Highlighted and off, the collaboration text draws as off; texts go upper case in mono 12.
        for (const int style : {33, 34, 35})
        {
            SCOPED_TRACE(buttonStyleName(style));
            Rig rig(processor(), style, 110, 28, "collab");
            rig.shot(off);
            // The test has to stop here on an empty list, since back() on an empty vector is
            // undefined.
            ASSERT_FALSE(rig.texts().empty());
            EXPECT_EQ(rig.texts().back().text, "COLLAB");
            EXPECT_EQ(rig.texts().back().font, QXVFonts::mono12());
        }
        Rig rig(processor(), 34, 110, 28, "collab");
        const auto idle = rig.shot(off, 2.0f);
        const auto hovered = rig.shot(offHighlighted, 2.0f);
        int differing = 0;
        for (int y = 0; y < idle.getHeight(); ++y)
            for (int x = 0; x < idle.getWidth(); ++x)
                differing += pixelAt(idle, x, y) != pixelAt(hovered, x, y);
        // The state changes but not one pixel may follow it.
        EXPECT_EQ(differing, 0);
        rig.shot(onHighlighted);
        // While on, highlighting raises the text's alpha from 0x4c, about 0.3, to 0x80, about 0.5.
        EXPECT_EQ(rig.texts()[0].colour.getAlpha(), 0x80);
        rig.shot(on);
        EXPECT_EQ(rig.texts()[0].colour, juce::Colour(0x4cf2f2f5));
    }
}

TEST(ButtonStyleOnScreen, APressedTagTurnsOnAtOnceButLooksInactiveUntilTheRelease)
{
    // Comes before anything is created, so a run without a display builds no instance.
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    ScopedTestFolders folders;
    Instance instance;
    juce::Component window;
    window.setSize(200, 80);
    QXVButton tag(instance.processor.get());
    window.addAndMakeVisible(tag);
    tag.setBounds(20, 20, 70, 22);
    tag.setStyle(QXVButtonLook::PresetBrowserTag);
    tag.setButtonText("Bass");
    UiDriver driver(window);
    ASSERT_TRUE(driver.isReady());
    // Draws the tag anew and reads the same point as the tag's probe in the table, (4, 11). The
    // drawing also renews the recorded texts.
    const auto fill = [&]
    {
        tag.repaint();
        return pixelAt(snapshotOf(tag), 4, 11);
    };
    driver.press(tag);
    EXPECT_TRUE(tag.getToggleState()) << "on at once";
    // The toggle state is on already, yet the fill is the one the probe table gives for off and
    // highlighted.
    EXPECT_TRUE(colourIs(fill(), 0xff6f788a)) << "the inactive, pressed look";
    ASSERT_FALSE(tag.style->getDrawnTexts().empty());
    EXPECT_EQ(tag.style->getDrawnTexts()[0].colour, juce::Colour(0xffc9c9d2));
    // Released over the tag, so the pointer still highlights it: 0xff8d7aff and not the plain on
    // colour 0xff665cea.
    driver.release(tag, UiDriver::centreOf(tag));
    EXPECT_TRUE(colourIs(fill(), 0xff8d7aff)) << "active (and highlighted) after the release";
    // Read after fill(), whose drawing replaced the text recorded during the press.
    EXPECT_EQ(tag.style->getDrawnTexts()[0].colour, juce::Colour(0xffe4e4eb));
}
