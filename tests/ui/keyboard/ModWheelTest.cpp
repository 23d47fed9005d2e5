// The bottom panel's wheels: pointer gestures on the two wheel parameters,
// the pitch-bend wheel's spring back, host automation moving the thumb, the
// two looks and the pitch-bend range readout; end to end, a held note's pitch
// follows the pitch-bend wheel over the range the readout sets.

#include "ui/UiTestSupport.h"

#include "constants/QXVSettingsKeys.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVRootKeyboardStateNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/AudioMeasure.h"
#include "ui/keyboard/QXVModWheel.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::measure::toneAmplitude;

namespace
{
class ModWheelPanelTest : public ::testing::Test
{
protected:
    // The backplate starts at x 24 and is 119 wide, so it ends exactly at the panel's right edge,
    // 143.
    ModWheelPanelTest() { panel.setBounds(0, 0, 143, 142); }

    QXVProcessorInterface* pi() { return dynamic_cast<QXVProcessorInterface*>(instance.processor.get()); }
    juce::ValueTree& session() { return pi()->getSessionInfo()->tree; }
    QXVParameter& parameter(int index) { return *pi()->getParameterManager()->getParameter(index); }

    // A pointer event on the wheel at that height.
    static juce::MouseEvent at(QXVModWheel& wheel, int y, bool dragged = false)
    {
        // Near the middle of the 27-pixel-wide wheel. The same point also serves as the press
        // position, so an event carries no drag distance and the value has to come from y itself.
        const juce::Point<float> where(13.0f, static_cast<float>(y));
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), where, {}, 0, 0, 0, 0, 0,
                                &wheel, &wheel, now, where, now, 1, dragged);
    }
    // Returns the host events since the last call as one string and empties the list. Each check
    // therefore sees just its own gesture, and an empty string means the host was told nothing.
    static juce::String take(RecordingProcessorListener& host)
    {
        juce::StringArray all;
        for (const auto& e : host.events)
            all.add(e);
        host.events.clear();
        return all.joinIntoString(", ");
    }

    tessaly::test::ScopedTestFolders folders;
    // Built after the folders and before the panel, so it is destroyed after the panel that uses
    // its processor and before the folders go.
    Instance instance;
    QXVModWheelPanel panel{instance.processor.get()};
};
} // namespace

TEST_F(ModWheelPanelTest, PlacesTheReadoutTheWheelsAndTheCaption)
{
    // The readout ends at x 84, where the caption area starts.
    EXPECT_EQ(panel.getPitchBendRangeReadout().getBounds(), juce::Rectangle<int>(26, 4, 58, 16));
    EXPECT_EQ(panel.getPitchBendWheel().getBounds(), juce::Rectangle<int>(41, 23, 27, 108));
    EXPECT_EQ(panel.getModWheel().getBounds(), juce::Rectangle<int>(100, 23, 27, 108));
    EXPECT_EQ(panel.getCaptionArea(), juce::Rectangle<int>(84, 5, 58, 16));
    EXPECT_EQ(panel.getPitchBendWheel().getParameterIndex(), 175);
    EXPECT_EQ(panel.getModWheel().getParameterIndex(), 176);
    EXPECT_TRUE(panel.getPitchBendWheel().springsBack);
    EXPECT_FALSE(panel.getModWheel().springsBack);
}

TEST_F(ModWheelPanelTest, EachPressAndDragIsOneGestureAndOnlyThePitchBendWheelSpringsBack)
{
    RecordingProcessorListener host(*instance.processor);
    const float pitchDefault = parameter(175).getDefaultValue();
    struct Case
    {
        // The value is 1 - y / 108 over the wheel's height, limited to 0..1: y 54 gives 0.5, while
        // -30 and 400, beyond the ends, give 1 and 0.
        int y;
        const char* value;
    } presses[] = {{0, "1.000"}, {108, "0.000"}, {-30, "1.000"}, {400, "0.000"}, {54, "0.500"}};
    for (auto* wheel : {&panel.getPitchBendWheel(), &panel.getModWheel()})
    {
        const auto index = juce::String(wheel->getParameterIndex());
        for (const auto& c : presses)
        {
            SCOPED_TRACE(index + " y " + juce::String(c.y));
            wheel->mouseDown(at(*wheel, c.y));
            EXPECT_EQ(take(host), "begin " + index + ", value " + index + " " + c.value + ", end " + index);
            // The wheel shows the new value as soon as mouseDown returns, with no message loop run
            // in between.
            EXPECT_FLOAT_EQ(wheel->displayedValue, juce::String(c.value).getFloatValue());
        }
        // Every drag event is a gesture of its own.
        wheel->mouseDrag(at(*wheel, 27, true));
        // By the same rule y 27 gives 0.75 and y 81 gives 0.25.
        wheel->mouseDrag(at(*wheel, 81, true));
        EXPECT_EQ(take(host), "begin " + index + ", value " + index + " 0.750, end " + index + ", begin " +
                                  index + ", value " + index + " 0.250, end " + index);
        EXPECT_FLOAT_EQ(parameter(wheel->getParameterIndex()).getValue(), 0.25f);

        wheel->mouseUp(at(*wheel, 81, true));
        if (wheel->springsBack)
        {
            // The spring back is a full gesture of its own, so the host hears of the return to the
            // default as it does of a press.
            EXPECT_EQ(take(host), "begin " + index + ", value " + index + " " +
                                      juce::String(pitchDefault, 3) + ", end " + index);
            EXPECT_FLOAT_EQ(parameter(175).getValue(), pitchDefault);
            EXPECT_FLOAT_EQ(wheel->displayedValue, pitchDefault);
        }
        else
        {
            EXPECT_EQ(take(host), "") << "the mod wheel stays where it was left";
            EXPECT_FLOAT_EQ(parameter(176).getValue(), 0.25f);
        }
    }
}

TEST_F(ModWheelPanelTest, HostAutomationMovesTheThumbAndAnEqualValueDoesNotRepaint)
{
    auto& wheel = panel.getModWheel();
    // The thumb's top at value 0, which is 95. At value 1 it is 4, so 0.25 puts it at 95 - 91 *
    // 0.25 = 72.25.
    const float lowest = 100.0f + 4.0f - 9.0f;
    parameter(176).setValueNotifyingHost(0.25f);
    // A host change reaches the wheel through the message loop, so the test waits for it instead
    // of checking at once.
    ASSERT_TRUE(dispatchUntil([&] { return wheel.displayedValue == 0.25f; }, 1000));
    EXPECT_FLOAT_EQ(wheel.getThumbTop(), lowest + (4.0f - lowest) * 0.25f);

    // The wheel takes ownership of the counter, so the test never deletes it. Setting the cached
    // image to null below does that, and the pointer must not be used afterwards.
    auto* counter = new RepaintCounter;
    wheel.setCachedComponentImage(counter);
    parameter(176).setValueNotifyingHost(0.75f);
    ASSERT_TRUE(dispatchUntil([&] { return wheel.displayedValue == 0.75f; }, 1000));
    EXPECT_GE(counter->repaints, 1);
    counter->repaints = 0;
    wheel.parameterValueChanged(wheel.getOwnParameterId()); // the same value told again
    // Gives a repaint that is only queued the time to arrive. Without this the zero below could
    // pass too early.
    tessaly::test::runMessageLoopFor(20);
    EXPECT_EQ(counter->repaints, 0);
    EXPECT_FLOAT_EQ(wheel.displayedValue, 0.75f);
    wheel.setCachedComponentImage(nullptr);

    // The pitch-bend wheel follows its parameter the same way (plain range 0..1 too).
    parameter(175).setValueNotifyingHost(0.875f);
    ASSERT_TRUE(dispatchUntil([&] { return panel.getPitchBendWheel().displayedValue == 0.875f; }, 1000));

    // The thumb is drawn where the value puts it (flat look, 0.75 of the way up).
    session().setProperty(viewKeys().SELECTED_PANEL_ID, 3, nullptr);
    snapshotOf(panel); // the panel's paint chooses the look
    const auto image = snapshotOf(wheel);
    // At 0.75 the thumb's top is 26.75, rounded up to 27 so that the probe stays inside it. Row 31
    // lies on the thumb and row 47 below it.
    const int top = static_cast<int>(std::ceil(wheel.getThumbTop()));
    EXPECT_TRUE(colourIs(pixelAt(image, 13, top + 4), 0xff282c33u));
    EXPECT_FALSE(colourIs(pixelAt(image, 13, top + 20), 0xff282c33u));
}

TEST_F(ModWheelPanelTest, ThePlayViewDrawsFlatWheelsAndASeparatorOtherViewsTheBackplate)
{
    session().setProperty(viewKeys().SELECTED_PANEL_ID, 3, nullptr);
    // The order matters here: the panel's paint sets flatStyle on both wheels, so the flags are
    // read, and the wheel drawn alone, only after this snapshot.
    auto image = snapshotOf(panel);
    EXPECT_TRUE(panel.getPitchBendWheel().flatStyle);
    EXPECT_TRUE(panel.getModWheel().flatStyle);
    for (int y : {8, 70, 133})
        EXPECT_TRUE(colourIs(pixelAt(image, 84, y), 0xff282c33u)) << y;
    EXPECT_EQ(image.getPixelAt(84, 6).getAlpha(), 0) << "the line runs from y 8";
    EXPECT_EQ(image.getPixelAt(84, 135).getAlpha(), 0) << "to y 134";
    EXPECT_EQ(image.getPixelAt(30, 70).getAlpha(), 0) << "no backplate";
    EXPECT_EQ(snapshotOf(panel.getModWheel()).getPixelAt(2, 54).getAlpha(), 0)
        << "flat: clear outside the body";

    session().setProperty(viewKeys().SELECTED_PANEL_ID, 0, nullptr);
    image = snapshotOf(panel);
    EXPECT_FALSE(panel.getPitchBendWheel().flatStyle);
    EXPECT_FALSE(panel.getModWheel().flatStyle);
    EXPECT_EQ(image.getPixelAt(30, 70).getAlpha(), 255) << "the backplate";
    EXPECT_EQ(image.getPixelAt(140, 70).getAlpha(), 255) << "over (24, 0, 119, 142)";
    EXPECT_EQ(image.getPixelAt(20, 70).getAlpha(), 0) << "the tabs' column stays clear";
    EXPECT_FALSE(colourIs(pixelAt(image, 84, 70), 0xff282c33u)) << "no separator";
    EXPECT_EQ(snapshotOf(panel.getModWheel()).getPixelAt(2, 54).getAlpha(), 255) << "image style";

    // Without the session key the default view stands in.
    session().removeProperty(viewKeys().SELECTED_PANEL_ID, nullptr);
    // Differs from the 0 stored in the session before, so the flat look can only come from this
    // setting.
    instance.settings().setProperty(viewKeys().DEFAULT_VIEW, 3);
    snapshotOf(panel);
    EXPECT_TRUE(panel.getModWheel().flatStyle);
}

TEST_F(ModWheelPanelTest, TheRangeReadoutTakesWholeSemitonesFromOneToFortyEight)
{
    auto glide = pi()->getAudioGraphManager()->getNodeStateTree(46);
    // An invalid tree would answer each property read with an empty value, so the test stops here.
    ASSERT_TRUE(glide.isValid());
    auto& slider = panel.getPitchBendRangeReadout().getSlider();
    EXPECT_EQ(static_cast<int>(glide["PitchBendRangeSemitone"]), 2);
    EXPECT_EQ(slider.getValue(), 2.0);
    const struct
    {
        double set;
        // Values are rounded to whole semitones and held within 1..48: 7.6 is stored as 8, 60 as
        // 48, and both 0 and -5 as 1.
        int stored;
    } cases[] = {{12.0, 12}, {60.0, 48}, {0.0, 1}, {-5.0, 1}, {7.6, 8}, {48.0, 48}, {1.0, 1}};
    for (const auto& c : cases)
    {
        slider.setValue(c.set, juce::sendNotificationSync);
        // Compared as doubles, since a cast to int would hide a fraction left in the property.
        EXPECT_EQ(static_cast<double>(glide["PitchBendRangeSemitone"]), static_cast<double>(c.stored))
            << c.set << ": a whole number";
    }
    // A preset or the host writing the property moves the readout.
    glide.setProperty("PitchBendRangeSemitone", 24, nullptr);
    ASSERT_TRUE(dispatchUntil([&] { return slider.getValue() == 24.0; }, 1000));
}

// Sound: a held C60 moves up by the range when the pitch-bend wheel is pressed
// at its top, and comes back when the wheel is released.
TEST_F(ModWheelPanelTest, AHeldNoteFollowsThePitchBendWheel)
{
    auto& processor = *instance.processor;
    processor.setRateAndBufferSizeDetails(48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    std::vector<float> recorded;
    // Renders that many blocks and keeps only their first channel, dropping what was recorded
    // before. 24 blocks are 12288 samples, about a quarter of a second at 48 kHz. The MIDI buffer
    // stays empty because the note comes in through the keyboard state.
    const auto render = [&](int blocks)
    {
        recorded.clear();
        juce::AudioBuffer<float> buffer(2, 512);
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            processor.processBlock(buffer, midi);
            for (int s = 0; s < 512; ++s)
                recorded.push_back(buffer.getSample(0, s));
        }
    };
    const auto level = [&](double hz) { return toneAmplitude(recorded, 0, recorded.size(), hz, 48000.0); };
    const double c4 = 440.0 * std::pow(2.0, (60 - 69) / 12.0);
    // With the range set to 7, the wheel's top moves note 60 to the pitch of note 67, from about
    // 261.6 Hz to 392 Hz.
    const double g4 = 440.0 * std::pow(2.0, (67 - 69) / 12.0);

    panel.getPitchBendRangeReadout().getSlider().setValue(7.0, juce::sendNotificationSync);
    auto* keyboard = dynamic_cast<QXVRootKeyboardStateNode*>(pi()->getAudioGraphManager()->getNode(50));
    ASSERT_NE(keyboard, nullptr);
    render(4);
    keyboard->keyboardState.noteOn(1, 60, 0.9f);
    render(24);
    // Makes sure that the note sounds at all, as the ratios below would mean nothing between two
    // levels close to zero.
    ASSERT_GT(level(c4), 1.0e-3);
    EXPECT_GT(level(c4), 4.0 * level(g4)) << "unbent: C4";

    auto& wheel = panel.getPitchBendWheel();
    // Pressing at y 0 gives the value 1, the full range upwards. The wheel is not released yet, so
    // the bend lasts through the next render.
    wheel.mouseDown(at(wheel, 0));
    render(24);
    EXPECT_GT(level(g4), 4.0 * level(c4)) << "bent up seven semitones: G4";

    // The release sends the parameter back to its default while the note is still held, so the
    // pitch has to fall without a new note-on.
    wheel.mouseUp(at(wheel, 0));
    render(24);
    EXPECT_GT(level(c4), 4.0 * level(g4)) << "released: back to C4";

    keyboard->keyboardState.noteOff(1, 60, 0.0f);
    processor.releaseResources();
}
