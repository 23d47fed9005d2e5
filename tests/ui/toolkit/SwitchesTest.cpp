/*
 * Drives a two-option switch and a three-state button through clicks, outside value changes and
 * painting. Each button is attached to a parameter, attached to a property of node 52, or left
 * unbound, and the tests compare what a click writes with what the button shows. Parameter writes
 * are read from a recorded list of host events, property writes from the node's state tree. The
 * fade tests use a counting processor, and the two-option one shares a single journal between
 * processor and listeners so that the order of fade and write can be checked. Looks are checked by
 * probing snapshot pixels.
 */
#include "ui/UiTestSupport.h"

#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/toolkit/QXVThreeStateButton.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::parameterShapes;
using tessaly::test::ScopedTestFolders;

namespace
{
const juce::Identifier testProperty{"UI_TEST_SWITCH"};

class SwitchesTest : public ::testing::Test
{
protected:
    // Dereferences the lookup without a check, so the index must name an existing parameter.
    QXVParameter& parameter(int index)
    {
        return *instance.processor->getParameterManager()->getParameter(index);
    }
    // A ValueTree is a handle to shared data, so setting a property on the returned temporary
    // changes the node's state itself.
    juce::ValueTree node() { return instance.processor->getAudioGraphManager()->getNodeStateTree(52); }
    // Runs while instance is still alive, and takes the scratch property off the node again
    // whether or not the test wrote it.
    void TearDown() override { node().removeProperty(testProperty, nullptr); }

    // Declared before instance so that the folders are set up first and torn down last, around the
    // processor's whole life.
    ScopedTestFolders folders;
    Instance instance;
};

// A three-state button whose pointer is where the test says.
struct HoverableThreeState : QXVThreeStateButton
{
    using QXVThreeStateButton::QXVThreeStateButton;
    bool hovered = false;
    // Replaces the real pointer query, so hover looks can be painted without moving a mouse.
    bool isPointerOver() const override { return hovered; }
};

// Calls mouseDown directly, with no window, hit test or message loop, so the effect is there on
// return. It also means a disabled component has to refuse the press in its own handler.
void press(juce::Component& c)
{
    c.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {}, 0.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {5.0f, 5.0f},
                                 juce::Time::getCurrentTime(), 1, false));
}
} // namespace

TEST_F(SwitchesTest, TheSwitchShowsTheSecondOptionForAnyNonZeroValue)
{
    const int index = parameterShapes().modulatable;
    auto& p = parameter(index);
    QXVTwoOptionRadioButton button(instance.processor.get());
    button.attachToParameter(index);
    // setValue takes a normalised value, so the 0.2 is converted from the parameter's own range
    // first. Rounding it to a whole number would give 0 and the first option.
    p.setValue(QXVParameter::toNormalised(p.getActiveRange(), 0.2f));
    EXPECT_TRUE(button.getToggleState());
    p.setValue(0.0f);
    EXPECT_FALSE(button.getToggleState()) << "only an exact 0 shows the first option";
}

TEST_F(SwitchesTest, ASwitchClickWritesOneGestureABoolOrNothing)
{
    const int index = parameterShapes().twoStates;
    auto& p = parameter(index);
    p.setValue(0.0f);
    RecordingProcessorListener host(*instance.processor);
    QXVTwoOptionRadioButton onParameter(instance.processor.get());
    onParameter.attachToParameter(index);
    onParameter.triggerClick();
    // triggerClick only posts a message; the click happens once the message loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    const std::vector<juce::String> expected{"begin " + juce::String(index),
                                             "value " + juce::String(index) + " 1.000",
                                             "end " + juce::String(index)};
    // Comparing the full list also rules out a second write or an unclosed gesture.
    EXPECT_EQ(host.events, expected);

    QXVTwoOptionRadioButton onProperty(instance.processor.get());
    onProperty.attachToProperty(52, testProperty);
    onProperty.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    // The type is checked apart from the value, because an integer 1 would convert to true as
    // well.
    EXPECT_TRUE(node().getProperty(testProperty).isBool());
    EXPECT_TRUE(static_cast<bool>(node().getProperty(testProperty)));

    host.events.clear();
    QXVTwoOptionRadioButton unbound(instance.processor.get());
    unbound.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    EXPECT_TRUE(unbound.getToggleState()) << "the display flips";
    EXPECT_TRUE(host.events.empty());
}

TEST_F(SwitchesTest, SideBySideHalvesOverlapByAThirdOfTheCorner)
{
    QXVTwoOptionRadioButton button(instance.processor.get());
    button.setStyle(QXVTwoOptionLook::Horizontal);
    // Each half is 50 wide plus a third of the 10-pixel corner, 53.333 in all. The first ends at
    // 53.333 and the second starts at 46.667, so each reaches 3.333 past the middle.
    const auto [first, second] = button.style->halves({0.0f, 0.0f, 100.0f, 24.0f});
    EXPECT_NEAR(first.getWidth(), 53.333f, 0.001f);
    EXPECT_NEAR(second.getWidth(), 53.333f, 0.001f);
    EXPECT_NEAR(first.getRight(), 50.0f + 10.0f / 3.0f, 0.001f);
    EXPECT_NEAR(second.getX(), 50.0f - 10.0f / 3.0f, 0.001f);

    button.setStyle(QXVTwoOptionLook::VerticalText);
    button.style->font = button.style->font.withHeight(12.0f);
    // Three characters of height 12 take 36 of the 60 pixels, and half of the remaining 24 lies
    // above the first one.
    EXPECT_FLOAT_EQ(button.style->firstCharacterTop({0.0f, 0.0f, 20.0f, 60.0f}, "abc"), 12.0f);
}

TEST_F(SwitchesTest, SwitchStylesFillThePillAndPlate)
{
    const struct
    {
        int style;
        // fillAt is compared only where gradient is false; the zeros in the other rows are
        // fillers.
        juce::uint32 fillAt, plate;
        bool gradient;
    } cases[] = {{0, 0, 0xff1c1f24, true},
                 {1, 0, 0xff1c1f24, true},
                 {2, 0, 0xff1c1f24, true},
                 {3, 0xff434c5a, 0xff1c1f24, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.style);
        QXVTwoOptionRadioButton button(instance.processor.get());
        button.setStyle(static_cast<QXVTwoOptionLook::Look>(c.style));
        // Styles 0 and 1 put the options one above the other, styles 2 and 3 side by side, so the
        // component's size and both probe points swap axes.
        const bool stacked = c.style < 2;
        button.setSize(stacked ? 40 : 100, stacked ? 100 : 40);
        const auto image = snapshotOf(button);
        // The pill lies over the first half; probe it away from the text, and the plate in the second half.
        const auto pillProbe = stacked ? juce::Point<int>(20, 8) : juce::Point<int>(8, 20);
        const auto plateProbe = stacked ? juce::Point<int>(6, 75) : juce::Point<int>(75, 6);
        EXPECT_TRUE(colourIs(pixelAt(image, plateProbe.x, plateProbe.y), c.plate, 8));
        const auto pill = pixelAt(image, pillProbe.x, pillProbe.y);
        if (c.gradient)
        {
            // The gradient's shade at the probe depends on the pill's geometry, so red and blue
            // are held to a range slightly wider than the two end colours.
            const juce::Colour colour(pill);
            EXPECT_GE(colour.getBlue(), 0xe0) << "between 0xFF665CEA and 0xFF8D7AFF";
            EXPECT_GE(colour.getRed(), 0x60);
            EXPECT_LE(colour.getRed(), 0x90);
        }
        else
        {
            EXPECT_TRUE(colourIs(pill, c.fillAt, 3));
        }
    }
    // This switch never gets a size. It is painted straight into a small image, and reaching the
    // end is the whole check.
    QXVTwoOptionRadioButton empty(instance.processor.get());
    juce::Image image(juce::Image::ARGB, 4, 4, true);
    juce::Graphics g(image);
    empty.paintEntireComponent(g, false);
    SUCCEED() << "a zero-size switch paints";
}

TEST_F(SwitchesTest, ThreeClicksWriteOneTwoZeroEachAsAGesture)
{
    const int index = parameterShapes().steppedChoice;
    auto& p = parameter(index);
    p.setValue(0.0f);
    QXVThreeStateButton button(instance.processor.get());
    button.attachToParameter(index);
    RecordingProcessorListener host(*instance.processor);
    int changes = 0;
    button.onStateChanged = [&] { ++changes; };
    for (int i = 0; i < 3; ++i)
        press(button);
    std::vector<juce::String> expected;
    for (int state : {1, 2, 0})
    {
        // The host sees normalised values, so each state is converted and then printed with three
        // decimals like the recorded events.
        const auto v = QXVParameter::toNormalised(p.getActiveRange(), static_cast<float>(state));
        expected.push_back("begin " + juce::String(index));
        expected.push_back("value " + juce::String(index) + " " + juce::String(v, 3));
        expected.push_back("end " + juce::String(index));
    }
    EXPECT_EQ(host.events, expected);
    EXPECT_EQ(changes, 3);

    // A value set from outside, without a click, must show in the button as well.
    p.setValue(QXVParameter::toNormalised(p.getActiveRange(), 2.0f));
    EXPECT_EQ(button.getState(), 2);

    // With nothing attached the button keeps the state itself and goes through the same 1, 2, 0
    // cycle.
    QXVThreeStateButton unbound(instance.processor.get());
    std::vector<int> states;
    for (int i = 0; i < 3; ++i)
    {
        press(unbound);
        states.push_back(unbound.getState());
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 0}));

    QXVThreeStateButton onProperty(instance.processor.get());
    onProperty.attachToProperty(52, testProperty);
    press(onProperty);
    EXPECT_EQ(static_cast<int>(node().getProperty(testProperty)), 1);
}

TEST_F(SwitchesTest, AFractionalStateIsTruncatedSoTheNextClickWrapsToZero)
{
    // Truncation reads 2.7 as 2, the last state, so the next click gives 0. Rounding would read 3,
    // which is not a state.
    node().setProperty(testProperty, 2.7, nullptr);
    QXVThreeStateButton button(instance.processor.get());
    button.attachToProperty(52, testProperty);
    EXPECT_EQ(button.getState(), 2);
    press(button);
    EXPECT_EQ(static_cast<int>(node().getProperty(testProperty)), 0);
    node().setProperty(testProperty, 7, nullptr);
    press(button);
    EXPECT_EQ(static_cast<int>(node().getProperty(testProperty)), 0) << "a state outside 0 to 2 wraps to 0";
}

// With fadeAroundClicks the switch's write sits between the output's fade-out
// and fade-in, on a parameter and on a property; without it nothing fades.
TEST(TwoOptionFadeTest, AClickIsBracketedByTheOutputFadeWhenAsked)
{
    ScopedTestFolders folders;
    Journal journal;
    auto counting = std::make_unique<CountingProcessor>();
    counting->journal = &journal;
    // Ownership moves into instance below, so this plain pointer is good only while instance
    // lives.
    auto* processor = counting.get();
    Instance instance(std::move(counting));
    const int index = parameterShapes().twoStates;
    processor->getParameterManager()->getParameter(index)->setValue(0.0f);
    // Processor and listener write to the same journal, which puts fades and parameter events into
    // one ordered list.
    RecordingProcessorListener host(*processor, &journal);
    const auto click = [](QXVTwoOptionRadioButton& b)
    {
        b.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    };

    QXVTwoOptionRadioButton onParameter(processor);
    onParameter.attachToParameter(index);
    click(onParameter);
    EXPECT_EQ(processor->fadeOuts + processor->fadeIns, 0) << "not asked";
    journal.entries.clear();
    onParameter.fadeAroundClicks = true;
    click(onParameter);
    const juce::String i(index);
    // The unfaded click above already moved the parameter from 0 to 1, so this one writes 0.000.
    EXPECT_EQ(journal.joined(), "fade-out, begin " + i + ", value " + i + " 0.000, end " + i + ", fade-in");

    auto tree = processor->getAudioGraphManager()->getNodeStateTree(52);
    QXVTwoOptionRadioButton onProperty(processor);
    onProperty.attachToProperty(52, testProperty);
    onProperty.fadeAroundClicks = true;
    // The processor listener records parameter events, so a property write needs its own listener.
    // It ignores other properties so that only the click's write enters the journal.
    struct Written : juce::ValueTree::Listener
    {
        Journal& journal;
        explicit Written(Journal& j) : journal(j) {}
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& p) override
        {
            if (p == testProperty)
                journal.add("written");
        }
    } written(journal);
    // Listeners belong to this particular ValueTree object and not to the shared data, so tree has
    // to stay in scope and the removal has to go through it too.
    tree.addListener(&written);
    journal.entries.clear();
    click(onProperty);
    tree.removeListener(&written);
    EXPECT_EQ(journal.joined(), "fade-out, written, fade-in");
    EXPECT_TRUE(static_cast<bool>(tree.getProperty(testProperty)));
    // This test has no fixture to clean up after it, so the property is removed by hand.
    tree.removeProperty(testProperty, nullptr);
}

TEST(ThreeStateFadeTest, ADisabledButtonIgnoresClicks)
{
    ScopedTestFolders folders;
    auto counting = std::make_unique<CountingProcessor>();
    auto* processor = counting.get();
    Instance instance(std::move(counting));
    QXVThreeStateButton button(processor);
    button.fadeAroundClicks = true;
    int changes = 0;
    button.onStateChanged = [&] { ++changes; };
    button.setEnabled(false);
    press(button);
    EXPECT_EQ(processor->fadeOuts, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(button.getState(), 0);
    // The same press on the enabled button moves the counters, which shows that the zeros above
    // come from the disabled state.
    button.setEnabled(true);
    press(button);
    EXPECT_EQ(processor->fadeOuts, 1);
    EXPECT_EQ(processor->fadeIns, 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(SwitchesTest, ThreeStateLooksByStateAndHover)
{
    HoverableThreeState button(instance.processor.get());
    EXPECT_EQ(button.getWidth(), 24);
    EXPECT_EQ(button.getHeight(), 24);
    EXPECT_EQ(button.getShadow().getStyle(), 20);
    // The 24-pixel button insets its circle by half a pixel on each side, leaving 23.
    EXPECT_EQ(button.getCircle().getBounds(), juce::Rectangle<float>(0.5f, 0.5f, 23.0f, 23.0f));

    EXPECT_EQ(QXVThreeStateButton::iconColour(1, true).getARGB(), 0xff3e77a0u);
    EXPECT_EQ(QXVThreeStateButton::iconColour(2, true).getARGB(), 0xffb67520u);
    EXPECT_EQ(QXVThreeStateButton::iconColour(0, false).getARGB(), 0xfff2f2f5u);

    button.useIcon = true;
    button.icon =
        QXVSvg(QXVBinaryData::Arrow_Down_svg, static_cast<size_t>(QXVBinaryData::Arrow_Down_svgSize));
    button.hovered = true;
    button.localState = 1;
    // The image is not needed; the snapshot is taken because painting is what gives the icon the
    // colour read next.
    snapshotOf(button);
    EXPECT_EQ(button.icon.getColour().getARGB(), 0xff3e77a0u);
    button.localState = 2;
    // localState is written directly, past the click handling, so the repaint has to be asked for
    // here.
    button.repaint();
    snapshotOf(button);
    EXPECT_EQ(button.icon.getColour().getARGB(), 0xffb67520u);

    button.useIcon = false;
    button.hovered = false;
    button.localState = 1;
    button.repaint();
    const auto image = snapshotOf(button);
    // The fill runs from (1, 1) to (22, 22): a pixel's centre lies at its
    // share of that diagonal.
    const juce::ColourGradient fill(juce::Colour(0xff665cea), 1.0f, 1.0f, juce::Colour(0xff8d7aff), 22.0f,
                                    22.0f, false);
    for (int xy : {7, 12, 16})
    {
        SCOPED_TRACE(xy);
        // For pixel 7 the centre is 7.5, which is 6.5 past the start on both axes: 2 * 6.5 / 42 =
        // 0.31 of the way along the gradient.
        const double share = 2.0 * (xy + 0.5 - 1.0) / 42.0;
        EXPECT_TRUE(colourIs(pixelAt(image, xy, xy), fill.getColourAtPosition(share).getARGB(), 3));
    }
}
