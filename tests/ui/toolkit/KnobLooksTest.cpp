/*
 * Exercises the looks of a knob container in two ways: by reading the layout and fields of its
 * layers, and by painting chosen layers into an image and sampling pixels. The tests share a
 * fixture that binds one container to one modulatable parameter. Each test picks a style, sets a
 * value, paints, and then reads positions, angles or shadow counts. The order matters because
 * several of those fields are compared after a paint, and because a style change can put another
 * layer group behind the knob.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVFonts.h"
#include "managers/modulation/QXVParameterManager.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVModulationSlider.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/QXVRotaryKnobs.h"
#include "ui/toolkit/QXVSliderLooks.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
// The members are destroyed in reverse order, so the container goes first, then the processor it
// was built on, then the folders. The parameter pointer is a plain one that the fixture does not
// delete.
class KnobLooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        index = parameterShapes().modulatable;
        p = instance.processor->getParameterManager()->getParameter(index);
        p->setValue(0.5f);
        container = std::make_unique<QXVKnobContainer>(instance.processor.get());
        container->attachToParameter(index);
    }
    void TearDown() override { container.reset(); }

    // Looks the group up afresh on each call. The group's type differs between styles, so a
    // reference taken before setStyle must not be used after it.
    QXVKnobLayerGroupBase& group() { return *container->getKnob().getLayerGroup(); }
    // A cast to the wrong layer type throws std::bad_cast, which googletest reports as a failure,
    // so callers need no null check. The index is the layer's place in the group: the slider tests
    // use 0 for the track and 2 for the thumb.
    template <typename T> T& layer(int i) { return dynamic_cast<T&>(group().getLayer(i)); }
    // The knob with only the named layers showing, snapshotted.
    juce::Image only(std::initializer_list<int> shown)
    {
        // Each layer is set either way, so one call does not add to the layers shown by the call
        // before it. The visibility stays as set after the snapshot.
        for (int i = 0; i < group().getNumLayers(); ++i)
            group().getLayer(i).setVisible(std::find(shown.begin(), shown.end(), i) != shown.end());
        return snapshotOf(container->getKnob());
    }
    void setValue(float v)
    {
        // The parameter takes the normalised value and the slider takes the plain one. Setting the
        // slider directly means a snapshot can follow at once, and dontSendNotification keeps the
        // slider from reporting the change to its listeners.
        p->setValue(v);
        container->getKnob().setValue(p->getPlainValue(), juce::dontSendNotification);
    }

    ScopedTestFolders folders;
    Instance instance;
    int index = -1;
    QXVParameter* p = nullptr;
    std::unique_ptr<QXVKnobContainer> container;
};
} // namespace

TEST_F(KnobLooksTest, EveryStyleLaysOutItsContainer)
{
    using S = juce::Slider;
    const struct
    {
        int style, width, height;
        juce::Rectangle<int> slider;
        // A fraction of the container's width, not a pixel count.
        float labelWidth;
        S::SliderStyle drag;
        float ringRadius; // 0 for the sliders
    } styles[] = {
        {0, 144, 108, {20, 0, 104, 90}, 0.8f, S::LinearVertical, 32.5f},
        {1, 218, 152, {30, 0, 158, 134}, 0.8f, S::LinearVertical, 49.5f},
        {2, 80, 85, {17, 26, 46, 46}, 0.85f, S::LinearVertical, 17.25f},
        {3, 110, 89, {0, 0, 110, 72}, 0.8f, S::LinearVertical, 23.5f},
        {4, 88, 66, {21, 7, 46, 46}, 0.85f, S::LinearVertical, 17.25f},
        {5, 88, 66, {21, 7, 46, 46}, 0.85f, S::LinearVertical, 17.25f},
        {6, 115, 46, {0, 4, 115, 20}, 0.7f, S::LinearHorizontal, 0},
        {7, 34, 92, {0, 6, 34, 72}, 0.9f, S::LinearVertical, 0},
        {8, 40, 64, {0, 0, 40, 44}, 1.0f, S::LinearVertical, 0},
        {9, 189, 48, {0, 4, 189, 26}, 0.5f, S::LinearHorizontal, 0},
        {10, 180, 30, {19, 0, 156, 30}, 1.0f, S::LinearHorizontal, 0},
        {11, 40, 176, {5, 0, 30, 156}, 1.0f, S::LinearVertical, 0},
        {12, 130, 22, {37, 0, 93, 10}, 0.7f, S::LinearHorizontal, 0},
        {13, 317, 20, {38, 0, 239, 20}, 0.8f, S::LinearHorizontal, 0},
        {14, 117, 22, {22, 0, 73, 10}, 0.7f, S::LinearHorizontal, 0},
    };
    for (const auto& s : styles)
    {
        SCOPED_TRACE(s.style);
        container->setStyle(s.style);
        EXPECT_EQ(container->getStyle(), s.style);
        EXPECT_EQ(container->getWidth(), s.width);
        EXPECT_EQ(container->getHeight(), s.height);
        EXPECT_EQ(container->getKnob().getBounds(), s.slider);
        EXPECT_EQ(container->getKnob().getSliderStyle(), s.drag);
        if (s.style != 13) // its own label place, below
        {
            // The cast cuts off the fraction: style 1 gives 0.8 x 218 = 174.4, so 174, and style 7
            // gives 0.9 x 34 = 30.6, so 30. Rounding to the nearest pixel would make style 7 fail.
            EXPECT_EQ(container->getValueLabel().getWidth(),
                      static_cast<int>(s.labelWidth * static_cast<float>(s.width)));
        }
        EXPECT_EQ(container->getModulationSlider().getBounds(), group().getModulationSliderBounds());
        EXPECT_EQ(container->getAssignmentDropdown().getBounds(), group().getModulationDropdownBounds());
        // The two meter styles are the exceptions, since their picture changes with the audio
        // level and not just with the value.
        EXPECT_EQ(group().usesBufferedRendering(), s.style != 10 && s.style != 11);
        if (s.ringRadius > 0.0f)
        {
            auto* rotary = dynamic_cast<QXVRotaryKnobLayerGroup*>(&group());
            // Stops the test on a null pointer, before the radius is read through it. The snapshot
            // comes first so that a radius worked out while painting is in place.
            ASSERT_NE(rotary, nullptr);
            (void)snapshotOf(container->getKnob());
            EXPECT_FLOAT_EQ(rotary->rings->ringRadius, s.ringRadius);
        }
        else
        {
            EXPECT_NE(dynamic_cast<QXVSliderLayerGroup*>(&group()), nullptr);
        }
    }
    // Special label places: the steel knobs', the tiny slider's, the meters' (never seen), the dry/wet one's.
    container->setStyle(4);
    // The width follows the table's rule, 0.85 x 88 = 74.8 cut to 74, and x = 7 centres it: 7 + 74
    // + 7 = 88.
    EXPECT_EQ(container->getValueLabel().getBounds(), juce::Rectangle<int>(7, 50, 74, 13));
    EXPECT_NE(dynamic_cast<QXVRotaryLightSteelMiniKnob*>(&group().getLayer(0)), nullptr);
    for (int dark : {2, 5})
    {
        container->setStyle(dark);
        EXPECT_NE(dynamic_cast<QXVRotaryDarkSteelMiniKnob*>(&group().getLayer(0)), nullptr) << dark;
    }
    container->setStyle(10);
    // The container is only 30 pixels high in this style, so a label starting at 224 lies wholly
    // outside it.
    EXPECT_EQ(container->getValueLabel().getY(), 224) << "below the container: never seen";
    container->setStyle(13);
    // The label is 35 pixels wide where the table's fraction would give 0.8 x 317 = 253, which is
    // why the loop above leaves style 13 out of its width check.
    EXPECT_EQ(container->getValueLabel().getBounds(), juce::Rectangle<int>(258, 2, 35, 14));
    EXPECT_EQ(container->getValueLabel().customText, "Wet");
    EXPECT_EQ(container->getValueLabel().getText(), "Wet");
    // Has to come straight after style 13: the label still holds "Wet" at this point, so an empty
    // text shows that the style change removed it.
    container->setStyle(12);
    EXPECT_TRUE(container->getValueLabel().customText.isEmpty()) << "another style clears the name text";
    EXPECT_EQ(container->getValueLabel().getFont().getHeight(), QXVFonts::inter8().getHeight());
}

TEST_F(KnobLooksTest, TheSmallHorizontalSliderFillsToItsValue)
{
    container->setStyle(6);
    setValue(0.5f);
    // The thumb, layer 2, stays hidden so that it cannot cover a sampled pixel. The slider is 115
    // wide, so at 0.5 the fill ends near x = 57, with 20 on one side of it and 90 on the other.
    const auto image = only({0, 1}); // track and lines
    EXPECT_TRUE(colourIs(pixelAt(image, 20, 8), 0xff1c1f24)) << "the value fill";
    EXPECT_TRUE(colourIs(pixelAt(image, 90, 8), 0xffa6aec0)) << "the groove";
}

TEST_F(KnobLooksTest, TheThumbsMarkTheValue)
{
    // A vertical slider at 75 %: a quarter of the groove below its top.
    container->setStyle(7);
    setValue(0.75f);
    (void)only({2});
    // The position counts from the top, so a high value gives a small number: 70 x 0.25 = 17.5.
    // The paint before it brings lastPosition up to date.
    EXPECT_FLOAT_EQ(layer<QXVSliderBarThumb>(2).lastPosition, 0.0f + 70.0f * 0.25f);

    // At the minimum a bar thumb is centred on the groove's start and half clipped.
    container->setStyle(12);
    setValue(0.0f);
    auto image = only({2});
    const auto painted = paintedBounds(image, 40);
    EXPECT_EQ(painted.getX(), 0);
    EXPECT_LE(painted.getWidth(), 3) << "the left half lies outside the groove";

    // The glide thumb lands on whole pixels; the tiny one does not.
    container->setStyle(14);
    // Chosen for style 14, whose slider is 73 pixels wide: 29 / 73 lands on x = 29, and the step
    // adds a third of a pixel.
    const float step = 1.0f / (3.0f * 73.0f), start = 29.0f / 73.0f; // x 29 and 29.33
    setValue(start);
    const auto first = only({2});
    setValue(start + step);
    const auto second = only({2});
    // One row is enough, as a horizontal thumb moves only along x. Both images come from the same
    // style and so have the same width.
    bool same = true;
    for (int x = 0; x < first.getWidth(); ++x)
        same &= first.getPixelAt(x, 7) == second.getPixelAt(x, 7);
    EXPECT_TRUE(same) << "a third of a pixel apart, the same pixels";
    container->setStyle(12);
    // On this 93-pixel slider the same two values fall at about 36.95 and 37.37. Both would round
    // to 37, so differing pixels show that the thumb is drawn at fractional positions.
    setValue(start);
    const auto tinyFirst = only({2});
    setValue(start + step);
    const auto tinySecond = only({2});
    bool tinySame = true;
    for (int x = 0; x < tinyFirst.getWidth(); ++x)
        tinySame &= tinyFirst.getPixelAt(x, 7) == tinySecond.getPixelAt(x, 7);
    EXPECT_FALSE(tinySame);

    // The dry/wet look: "Dry" in the 26 pixels left of the groove.
    container->setStyle(13);
    image = only({0});
    // The brightness test keeps the light lettering and drops darker parts of the track layer.
    const auto text = paintedBounds(image, 100, [](juce::Colour c) { return c.getBrightness() > 0.8f; });
    EXPECT_GE(text.getX(), 0);
    EXPECT_LE(text.getRight(), 26);
    // Guards against an empty result, which could satisfy the two limits above without any text
    // being drawn.
    EXPECT_GT(text.getWidth(), 8);
}

TEST_F(KnobLooksTest, TheCapThumbsShadowFollowsOnlyAMove)
{
    for (int style : {6, 9})
    {
        SCOPED_TRACE(style);
        container->setStyle(style);
        setValue(0.3f);
        auto& thumb = layer<QXVSliderCapThumb>(2);
        (void)only({2});
        // Counted after a first paint, so the render that this paint may need is not taken for a
        // repeated one.
        const int renders = thumb.shadow.getRenderCount();
        (void)only({2});
        EXPECT_EQ(thumb.shadow.getRenderCount(), renders) << "no move, no new shadow";
        setValue(0.6f);
        (void)only({2});
        // Exactly one more: the shadow must follow the thumb to 0.6, but a single paint must not
        // render it twice.
        EXPECT_EQ(thumb.shadow.getRenderCount(), renders + 1);
        // The track keeps its shadow too.
        auto& track = layer<QXVSliderGrooveTrack>(0);
        (void)only({0});
        const int trackRenders = track.shadow.getRenderCount();
        (void)only({0});
        EXPECT_EQ(track.shadow.getRenderCount(), trackRenders);
    }
}

TEST_F(KnobLooksTest, SteelFacesDifferOnlyInTheirCap)
{
    container->setStyle(5);
    // Both faces are painted at the same value, so their caps are turned equally and any
    // difference comes from the face itself.
    setValue(0.0f);
    const auto dark = only({0});
    EXPECT_FLOAT_EQ(layer<QXVRotarySteelMiniKnob>(0).capRotation, 0.9f);
    container->setStyle(4);
    setValue(0.0f);
    const auto light = only({0});
    const juce::Point<float> centre(23.0f, 23.0f);
    int insideDiffers = 0;
    for (int y = 0; y < dark.getHeight(); ++y)
        for (int x = 0; x < dark.getWidth(); ++x)
        {
            const bool differs = !coloursMatch(pixelAt(dark, x, y), pixelAt(light, x, y), 1);
            // Measured from the middle of the pixel to the middle of the 46 x 46 knob. Pixel (33,
            // 23) is about 10.51 away and must match, while (32, 23) is about 9.51 away and may
            // differ.
            const float distance = juce::Point<float>(x + 0.5f, y + 0.5f).getDistanceFrom(centre);
            if (distance > 10.5f)
            {
                EXPECT_FALSE(differs) << x << ", " << y;
            }
            insideDiffers += differs ? 1 : 0;
        }
    // Without this, two identical faces would pass the loop.
    EXPECT_GT(insideDiffers, 50);
    setValue(1.0f);
    (void)only({0});
    EXPECT_FLOAT_EQ(layer<QXVRotarySteelMiniKnob>(0).capRotation, 0.0f);
}

TEST_F(KnobLooksTest, PointersStopAtTheRotaryEndsAndTheGearTurns)
{
    // Read once before the style changes, so all three styles are held to the same end angles.
    const auto rotary = container->getKnob().getRotaryParameters();
    for (int style : {0, 1, 3})
    {
        SCOPED_TRACE(style);
        container->setStyle(style);
        // The values -5 and 7 lie outside the range. They go straight to the slider, which limits
        // them to its ends, so the pointer must stop at the same angles as for 0 and 1.
        for (const auto& [value, angle] : {std::pair<double, float>{-5.0, rotary.startAngleRadians},
                                           {0.0, rotary.startAngleRadians},
                                           {1.0, rotary.endAngleRadians},
                                           {7.0, rotary.endAngleRadians}})
        {
            container->getKnob().setValue(value, juce::dontSendNotification);
            (void)only({0});
            // Style 3 has a gear layer of another type, so the cast has to follow the style or it
            // would throw.
            const float drawn =
                style == 3 ? layer<QXVRotaryGearKnob>(0).angle : layer<QXVRotaryMacroKnob>(0).angle;
            EXPECT_FLOAT_EQ(drawn, angle) << value;
        }
    }

    // The gear outline: the icon mapped onto the 32-pixel square at (39, 26).
    container->setStyle(3);
    auto& gear = layer<QXVRotaryGearKnob>(0);
    const auto bounds = gear.outline.getBounds();
    // The square is centred across the 110-pixel knob: 39 + 32 + 39 = 110.
    EXPECT_NEAR(bounds.getX(), 39.0f, 0.01f);
    EXPECT_NEAR(bounds.getY(), 26.0f, 0.01f);
    EXPECT_NEAR(bounds.getWidth(), 32.0f, 0.01f);
    EXPECT_NEAR(bounds.getHeight(), 32.0f, 0.01f);

    // It turns with the value; its shadow keeps the first orientation.
    setValue(0.0f);
    const auto atStart = only({0});
    const int renders = gear.outlineShadow.getRenderCount();
    setValue(0.6f);
    const auto turned = only({0});
    EXPECT_EQ(gear.outlineShadow.getRenderCount(), renders) << "the shadow is not rendered again";
    // Counts only inside the gear's own square of 32 x 32 pixels, with a tolerance of 4 so that
    // slight blending differences do not pass for a turn.
    int differs = 0;
    for (int y = 26; y < 58; ++y)
        for (int x = 39; x < 71; ++x)
            differs += coloursMatch(pixelAt(atStart, x, y), pixelAt(turned, x, y), 4) ? 0 : 1;
    EXPECT_GT(differs, 20) << "the gear and the dials turned";
}
