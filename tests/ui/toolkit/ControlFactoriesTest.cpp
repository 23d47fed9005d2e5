/*
 * Builds controls through their factory functions and compares the results with the palette, the
 * fonts and the embedded icon data. A dynamic_cast recovers the concrete style behind a control,
 * and the assertion after it stops the test before a null style is used. The icon button is also
 * painted and read back pixel by pixel, while the dropdowns are built against a full Instance and
 * counted to show that they are released. The gradient and the help text builders are checked
 * directly on what they return.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/button_styles/QXVBS_FlatSVG.h"
#include "ui/toolkit/button_styles/QXVBS_TextOne.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

TEST(CentreFadeGradient, FadesVioletToNothingAtTheMiddle)
{
    const auto gradient = makeCentreFadeGradient({0.0f, 0.0f}, {100.0f, 0.0f});
    EXPECT_FALSE(gradient.isRadial);
    EXPECT_EQ(gradient.point1, juce::Point<float>(0.0f, 0.0f));
    EXPECT_EQ(gradient.point2, juce::Point<float>(100.0f, 0.0f));
    // The alphas mirror about the middle: 0xab at both ends, 0x1c a tenth away from the centre on
    // either side, and zero at the centre.
    const struct
    {
        double position;
        int alpha;
    } stops[] = {{0.0, 0xab}, {0.4, 0x1c}, {0.5, 0x00}, {0.6, 0x1c}, {1.0, 0xab}};
    for (const auto& stop : stops)
    {
        const auto colour = gradient.getColourAtPosition(stop.position);
        EXPECT_EQ(colour.getAlpha(), stop.alpha) << stop.position;
        // The alpha is stripped so that only the hue is compared. Even the fully transparent
        // middle stop has to carry violet2.
        EXPECT_EQ(colour.withAlpha(1.0f), QXVPalette::violet2) << stop.position;
    }
    // Between the stops it blends: fainter towards the middle.
    EXPECT_GT(gradient.getColourAtPosition(0.2).getAlpha(), gradient.getColourAtPosition(0.45).getAlpha());
}

TEST(ControlFactories, IconButtonIsThePowerIconTurnedAcross)
{
    auto button = createIconButton(nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->styleNumber, 3);
    auto* style = dynamic_cast<QXVBS_FlatSVG*>(button->style.get());
    ASSERT_NE(style, nullptr);
    // Compares addresses, not contents: the icon must refer to the embedded data itself.
    EXPECT_EQ(style->icon.getRawData(), QXVBinaryData::FX_Power_Button_svg);
    EXPECT_EQ(style->icon.getRawSize(), static_cast<size_t>(QXVBinaryData::FX_Power_Button_svgSize));
    // The same quarter turn applies in both states, so toggling changes the colours but does not
    // turn the icon.
    EXPECT_FLOAT_EQ(button->iconRotationOff, juce::MathConstants<float>::halfPi);
    EXPECT_FLOAT_EQ(button->iconRotationOn, juce::MathConstants<float>::halfPi);
    EXPECT_EQ(style->colourOff, QXVPalette::violet2);
    EXPECT_EQ(style->colourOffOver, QXVPalette::violet1);
    EXPECT_EQ(style->colourOn, QXVPalette::grey5);
    EXPECT_EQ(style->colourOnOver, QXVPalette::grey4);

    // Off, on a panel: the bar lies across the ring's middle. Read at scale 2,
    // where the bar (1.64 high) and the ring (1.5 wide) cover whole pixels.
    juce::Component panel;
    panel.setSize(24, 24);
    panel.addAndMakeVisible(*button);
    button->setBounds(0, 0, 24, 24);
    const auto panelColour = 0xff282c33u;
    juce::Image image(juce::Image::ARGB, 48, 48, true);
    {
        juce::Graphics g(image);
        // Only the button is painted below, not its panel, so the panel's colour is laid down by
        // hand as the background to test against.
        g.fillAll(juce::Colour(panelColour));
        g.addTransform(juce::AffineTransform::scale(2.0f));
        button->paintEntireComponent(g, true);
    }
    // Takes button coordinates and doubles them for the scaled image: (12, 6) reads pixel (24,
    // 12).
    const auto at = [&](int x, int y) { return pixelAt(image, 2 * x, 2 * y); };
    const auto violet2 = QXVPalette::violet2.getARGB();
    // At scale 2 the bar is 3.28 pixels high around y = 24, from 22.36 to 25.64. Row 24 is thus
    // fully covered and free of blended edge colours.
    EXPECT_TRUE(colourIs(at(9, 12), violet2)) << "the bar, left";
    EXPECT_TRUE(colourIs(at(15, 12), violet2)) << "the bar, right";
    EXPECT_TRUE(colourIs(at(12, 9), panelColour)) << "above the bar";
    EXPECT_TRUE(colourIs(at(12, 15), panelColour)) << "below the bar";
    EXPECT_TRUE(colourIs(at(12, 6), violet2)) << "the ring";

    // The drawn icon is parsed; the same icon again is not set (nor parsed) again.
    EXPECT_FALSE(style->icon.isParsePending());
    // The result tells whether the icon changed. New data is only marked for parsing when set; the
    // parse had happened by the time the button was painted, which is why the flag is clear before
    // this call and set after the different icon.
    EXPECT_FALSE(setButtonIcon(*button, QXVBinaryData::FX_Power_Button_svg,
                               static_cast<size_t>(QXVBinaryData::FX_Power_Button_svgSize)));
    EXPECT_FALSE(style->icon.isParsePending());
    EXPECT_TRUE(setButtonIcon(*button, QXVBinaryData::Search_Exit_svg,
                              static_cast<size_t>(QXVBinaryData::Search_Exit_svgSize)));
    EXPECT_TRUE(style->icon.isParsePending());
    // The panel is declared after the button and so is destroyed first; the button is taken out of
    // it beforehand.
    panel.removeChildComponent(button.get());
}

TEST(ControlFactories, TextOneButtonKeepsItsColourWhileOn)
{
    auto button = createTextOneButton(nullptr);
    EXPECT_EQ(button->styleNumber, 12);
    auto* style = dynamic_cast<QXVBS_TextOne*>(button->style.get());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->font, QXVFonts::inter10());
    // On and off share their colours, so the toggle state does not show in the text.
    EXPECT_EQ(style->colourOn, style->colourOff);
    EXPECT_EQ(style->colourOnOver, style->colourOffOver);
}

TEST(ControlFactories, DropdownsTakeTheirStyleAndLook)
{
    ScopedTestFolders folders;
    Instance instance;
    // Counted once the instance exists, so that any dropdowns of its own cancel out in the
    // comparison at the end.
    const int dropdownsBefore = QXVDropdownBase::getNumInstances();
    {
        auto dark = createDarkPrimaryDropdown(instance.processor.get());
        auto* darkStyle = dynamic_cast<QXVDD_DarkPrimary*>(&dark->getStyle());
        ASSERT_NE(darkStyle, nullptr);
        EXPECT_EQ(darkStyle->textJustification, juce::Justification::centredLeft);
        EXPECT_FALSE(dark->getDropdownBase().dimTextOnHover);
        ASSERT_NE(dark->getDropdownLookAndFeel(), nullptr);
        // The same object is required, not an equal one: the inner dropdown must draw with the
        // look and feel that the outer one reports.
        EXPECT_EQ(&dark->getDropdownBase().getLookAndFeel(), dark->getDropdownLookAndFeel());
        EXPECT_EQ(dark->getDropdownLookAndFeel()->processorInterface, instance.processor.get());

        auto flat = createFlatTextDropdown(instance.processor.get());
        auto* flatStyle = dynamic_cast<QXVDD_FlatText*>(&flat->getStyle());
        ASSERT_NE(flatStyle, nullptr);
        EXPECT_EQ(flatStyle->textJustification, juce::Justification::centred);
        EXPECT_TRUE(flat->getDropdownBase().dimTextOnHover) << "the flat styles' flag";
        EXPECT_EQ(flat->getDropdownLookAndFeel()->textJustification, juce::Justification::centred);
    }
    // Everything the factories built went with the dropdowns (LeakSanitizer
    // checks the replaced default styles).
    EXPECT_EQ(QXVDropdownBase::getNumInstances(), dropdownsBefore);
}

TEST(HelpTextBuilders, PutTheNumberOrTheTrimmedNameIn)
{
    EXPECT_EQ(makeFilterInputHelpText(1),
              "Filter Input\n\nChoose which sound sources will be sent through Filter 1.");
    // The number goes in as given, with no range check: -2 yields "Filter -2."
    EXPECT_TRUE(makeFilterInputHelpText(-2).endsWith("Filter -2."));
    // The spaces around the name are trimmed, so the full stop follows "Drive" directly.
    EXPECT_EQ(
        makeModulationDepthHelpText("  Drive "),
        "Modulation Depth\n\nAdjust the depth of the internal modulation applied to Drive. Setting this "
        "to 0% will enable manual control with no modulation.");
}
