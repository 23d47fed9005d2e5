/*
 * Drives a panel of scale, pitch, glide, voice and legato controls on a full processor instance
 * and checks it from layout and pixels down to the values that reach the audio node. A test acts
 * on a control, runs the message loop where the control answers asynchronously, and then reads the
 * outcome from the value tree of node 51 or 52, from the node object after a rendered block, or
 * from the panel's own texts and pixels. The panel starts in its compact look, so tests that
 * depend on the normal look switch to it first.
 */
#include "ui/UiTestSupport.h"
#include "ui/toolkit/BackplatePixels.h"
#include "ui/toolkit/DropdownPixels.h"

#include "constants/QXVFonts.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/MenuHook.h"
#include "ui/keyboard/QXVGlideAndScalePanel.h"
#include "ui/shell/QXVTooltipWindow.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLookAndFeel.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
class GlideAndScalePanelTest : public ::testing::Test
{
protected:
    GlideAndScalePanelTest()
    {
        panel.setSize(129, 142);
        // A hidden component drops its repaints before they reach a counter.
        panel.setVisible(true);
    }

    // A juce::ValueTree is a handle on shared data, so the returned copy sees later changes, and a
    // property removed through it is gone from the node's state too.
    juce::ValueTree manipulatorState()
    {
        return instance.processor->getAudioGraphManager()->getNodeStateTree(51);
    }
    juce::ValueTree synthState() { return instance.processor->getAudioGraphManager()->getNodeStateTree(52); }
    QXVMidiManipulatorNode& manipulator()
    {
        return *dynamic_cast<QXVMidiManipulatorNode*>(
            instance.processor->getAudioGraphManager()->getNode(51));
    }
    // The click is delivered through the message loop, so the menu opens some time after
    // triggerClick returns and has to be waited for. The ASSERT leaves only this helper when no
    // menu appears; the calling test goes on.
    void chooseType(int menuId)
    {
        panel.getScaleControls().getScaleTypeButton().triggerClick();
        ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
        menus.answer(menuId);
    }
    void renderBlock()
    {
        // The block size matches the 512 samples given to prepareToPlay. An AudioBuffer starts
        // with undefined contents, hence the clear before it is processed.
        juce::AudioBuffer<float> buffer(2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processor->processBlock(buffer, midi);
    }
    // Gives the four controls that the compact look hides, so tests can loop over them; i must be
    // 0 to 3.
    juce::Component* lower(int i)
    {
        juce::Component* c[] = {&panel.getGlobalPitchKnob(), &panel.getGlideSlider(),
                                &panel.getVoicesReadout(), &panel.getLegatoButton()};
        return c[i];
    }

    // Declaration order carries the lifetimes: the panel takes its processor pointer from
    // instance, so instance must exist first, and reverse destruction takes the panel down while
    // the processor still lives and the folders last of all.
    ScopedTestFolders folders;
    Instance instance;
    MenuHook menus;
    QXVGlideAndScalePanel panel{instance.processor.get()};
};

TEST_F(GlideAndScalePanelTest, BothLooksPlaceTheirControlsAndTheLowerOnesShowOnlyWhenNotCompact)
{
    auto& scale = panel.getScaleControls();
    EXPECT_TRUE(panel.isCompactMode());
    EXPECT_EQ(scale.getBounds(), juce::Rectangle<int>(0, 0, 129, 142));
    EXPECT_EQ(scale.getRootNoteDropdown().getBounds(), juce::Rectangle<int>(25, 54, 79, 32));
    EXPECT_EQ(scale.getScaleTypeButton().getBounds(), juce::Rectangle<int>(25, 92, 79, 24));
    EXPECT_EQ(scale.getScaleLockButton().getBounds(), juce::Rectangle<int>(28, 41, 12, 12));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(lower(i)->isVisible()) << "hidden while compact, at construction too: " << i;

    panel.setCompactMode(false);
    EXPECT_EQ(panel.getGlobalPitchKnob().getPosition(), juce::Point<int>(20, 24));
    EXPECT_EQ(panel.getGlideSlider().getPosition(), juce::Point<int>(5, 94));
    EXPECT_EQ(panel.getVoicesReadout().getBounds(), juce::Rectangle<int>(2, 120, 58, 21));
    EXPECT_EQ(panel.getLegatoButton().getBounds(), juce::Rectangle<int>(63, 120, 64, 21));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(lower(i)->isVisible()) << i;

    // One line, centred, with the one-character root measured as "C ".
    const auto& font = QXVFonts::inter10();
    const auto width = [&](const char* t)
    { return static_cast<int>(std::ceil(font.getStringWidthFloat(t))); };
    // r, s and t are the widths of the root, the gap and the type name, each rounded up to whole
    // pixels so that no text is cut.
    const int r = width("C "), s = width(" "), t = width("Major");
    const int x = (129 - (r + s + t)) / 2;
    // The gap is shared between the two boxes, and s - s / 2 gives the odd pixel to the type
    // button. With s = 3 the root gets 1 and the type 2, so the boxes touch without overlapping
    // and together are r + s + t wide.
    EXPECT_EQ(scale.getRootNoteDropdown().getBounds(), juce::Rectangle<int>(x, 0, r + s / 2, 26));
    EXPECT_EQ(scale.getScaleTypeButton().getBounds(),
              juce::Rectangle<int>(x + r + s / 2, 0, s - s / 2 + t, 26));
    EXPECT_EQ(scale.getScaleLockButton().getBounds(), juce::Rectangle<int>(0, 0, 27, 27));

    panel.setCompactMode(true);
    const auto bounds = scale.getRootNoteDropdown().getBounds();
    // The component takes ownership of the counter, so it is created with a plain new and may be
    // read only until the cached image is replaced.
    auto* counter = new RepaintCounter;
    panel.setCachedComponentImage(counter);
    counter->repaints = 0; // attaching repaints once
    panel.setCompactMode(true);
    EXPECT_EQ(counter->repaints, 0) << "the present look again changes nothing";
    EXPECT_EQ(scale.getRootNoteDropdown().getBounds(), bounds);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(lower(i)->isVisible());
    // This deletes the counter; its last reading is above.
    panel.setCachedComponentImage(nullptr);
}

// The normal look paints its backplate artwork stretched over the panel, pixel
// for pixel at scale 1 and 2; the compact look paints nothing of its own.
TEST_F(GlideAndScalePanelTest, TheNormalLookPaintsItsBackplateAndTheCompactOneNothing)
{
    using namespace tessaly::test::backplate;
    // The normal look is visited again after the compact one, so anything the compact look left
    // switched off would show.
    for (const bool compact : {false, true, false})
    {
        panel.setCompactMode(compact);
        // Scale 1 comes back after 2, so a picture kept from the larger scale would show up as
        // differing pixels.
        for (const float scale : {1.0f, 2.0f, 1.0f})
        {
            const auto painted = paintAt(panel, scale);
            if (compact)
            {
                EXPECT_TRUE(painted.isValid());
                // The sample points are in panel coordinates and are multiplied up to the image:
                // (60, 70) is read at (120, 140) when the scale is 2.
                for (const auto& p :
                     {juce::Point<int>(0, 0), juce::Point<int>(60, 70), juce::Point<int>(120, 130)})
                    EXPECT_EQ(painted.getPixelAt(juce::roundToInt(p.x * scale), juce::roundToInt(p.y * scale))
                                  .getAlpha(),
                              0)
                        << p.toString() << " at scale " << scale;
                continue;
            }
            const auto artwork =
                artworkAt(QXVBinaryData::Keyboard_Right_Panel_Backplate_png,
                          QXVBinaryData::Keyboard_Right_Panel_Backplate_pngSize, 129, 142, scale);
            EXPECT_EQ(differingPixels(painted, artwork, scale), 0) << "scale " << scale;
            // Two empty images would also differ in 0 pixels, so one opaque pixel proves that
            // something was painted.
            EXPECT_EQ(
                painted.getPixelAt(juce::roundToInt(60 * scale), juce::roundToInt(70 * scale)).getAlpha(),
                255)
                << "the plate is there";
        }
    }
}

// The pitch knob's tip, as the tooltip window hands it out, is the Global
// Pitch text word for word, and the tooltip's layout keeps its hand-placed
// breaks: the title, a blank line and the sentence broken after "sound".
TEST_F(GlideAndScalePanelTest, ThePitchKnobsTipIsTheGlobalPitchTextWithItsLineBreaks)
{
    panel.setCompactMode(false);
    // The probe is replaced so that the answer does not hang on which application has the focus
    // while the tests run. It is static and therefore shared with other tests, so the previous one
    // is put back as soon as the tip has been read.
    const auto previous = QXVTooltipWindow::setForegroundProbeForTesting(
        [] { return QXVTooltipWindow::Foreground::thisProcess; });
    QXVTooltipWindow window{nullptr, 750};
    window.setTipsEnabled(true);
    const auto tip = window.getTipFor(panel.getGlobalPitchKnob().getKnob());
    QXVTooltipWindow::setForegroundProbeForTesting(previous);
    EXPECT_EQ(tip, juce::String("Global Pitch\n\nAdjust the pitch of all sound\nsources simultaneously."));

    const auto layout = QXVLookAndFeel::createTooltipLayout(tip);
    // Each laid-out line is cut from the tip by its character range. The range can include the
    // line break, so it is trimmed, which turns the blank line into an empty string. A sentence
    // wrapped at another word would give different entries.
    juce::StringArray lines;
    for (int i = 0; i < layout.getNumLines(); ++i)
        lines.add(
            tip.substring(layout.getLine(i).stringRange.getStart(), layout.getLine(i).stringRange.getEnd())
                .trim());
    EXPECT_EQ(lines, juce::StringArray(
                         {"Global Pitch", "", "Adjust the pitch of all sound", "sources simultaneously."}))
        << lines.joinIntoString("|");
}

// Each lower control's tip, as the tooltip window hands it out, is its help
// text word for word.
TEST_F(GlideAndScalePanelTest, TheLowerControlsTipsAreTheirHelpTextsWordForWord)
{
    panel.setCompactMode(false);
    const auto previous = QXVTooltipWindow::setForegroundProbeForTesting(
        [] { return QXVTooltipWindow::Foreground::thisProcess; });
    QXVTooltipWindow window{nullptr, 750};
    window.setTipsEnabled(true);
    // The carrier is the component that holds the tip, which for the slider and the readout is an
    // inner part and not the control as a whole.
    const struct
    {
        juce::Component* carrier;
        const char* expected;
    } cases[] = {
        {&panel.getGlideSlider().getKnob(),
         "Glide\n\nSet the amount of time it takes for overlapping\nnotes to glide from the previous note."},
        {&panel.getVoicesReadout().getLabel(),
         "Voices\n\nSet the maximum number of voices that can be played at the same time.\n\nIf the maximum "
         "number of voices is exceeded, the oldest voices will be deactivated. Tessaly will operate in "
         "monophonic mode when the voice count is set to one."},
        {&panel.getLegatoButton(),
         "Legato Mode\n\nWhen active, modulation will only re-trigger if there are no overlapping notes.\n\n"
         "This allows you to play multiple notes with modulation being triggered only at the beginning of "
         "that sequence."},
        {&panel.getScaleControls().getScaleLockButton(),
         "Scale Lock\n\nWhen active, the scale and root note will remain the same while changing presets."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window.getTipFor(*c.carrier), juce::String(c.expected));
    // The loop uses EXPECT, which does not leave the test on a failure, so this restore is reached
    // even when a text differs.
    QXVTooltipWindow::setForegroundProbeForTesting(previous);
}

// The root letter stands alone in both looks: no drop arrow is drawn over it
// (the flat style would put one between the F and its sharp sign in the
// compact look), so every lit pixel of the root's box is the text's.
TEST_F(GlideAndScalePanelTest, TheRootDropdownDrawsOnlyItsTextInEitherLook)
{
    using tessaly::test::dropdown::pixelsBesideTheText;
    auto& root = panel.getScaleControls().getRootNoteDropdown();
    // Item ids count from 1, so 7 is the root six semitones above C. F sharp is chosen because its
    // two characters give an arrow something to collide with.
    root.getDropdownBase().setSelectedId(7, juce::sendNotificationSync);
    ASSERT_EQ(root.getDropdownBase().getText(), juce::String(juce::CharPointer_UTF8("F\xe2\x99\xaf")));
    for (const bool compact : {true, false})
    {
        panel.setCompactMode(compact);
        EXPECT_FALSE(root.getStyle().drawDropArrow) << "compact " << compact;
        for (const float scale : {1.0f, 2.0f})
            EXPECT_EQ(pixelsBesideTheText(root, scale), 0) << "compact " << compact << ", scale " << scale;
    }

    // The check sees an arrow: switched on, the compact look draws one in the box.
    panel.setCompactMode(true);
    // The style is a plain field, so changing it redraws nothing by itself and the repaint has to
    // be asked for.
    root.getStyle().drawDropArrow = true;
    root.repaint();
    for (const float scale : {1.0f, 2.0f})
        EXPECT_GT(pixelsBesideTheText(root, scale), 10) << "scale " << scale;
    root.getStyle().drawDropArrow = false;
}

// The type is chosen in the normal look and then only the look changes, so setCompactMode itself
// has to rewrite the button's text. Id 13 goes from "Phryg. Dom." to "Phrygian Dom.", while ids 8
// and 5 read the same in both looks.
TEST_F(GlideAndScalePanelTest, TheNormalLookShortensLongScaleNamesFurther)
{
    const struct
    {
        int menuId;
        const char* normal;
        const char* compact;
    } cases[] = {{14, "Lyd. Dom.", "Lydian Dom."},    {19, "Mel. Minor", "Melodic Minor"},
                 {20, "Super Loc.", "Super Locrian"}, {8, "Lydian", "Lydian"},
                 {5, "Harm. Minor", "Harm. Minor"},   {13, "Phryg. Dom.", "Phrygian Dom."}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.menuId);
        panel.setCompactMode(false);
        chooseType(c.menuId);
        EXPECT_EQ(panel.getScaleControls().getScaleTypeButton().getButtonText(), c.normal);
        panel.setCompactMode(true);
        EXPECT_EQ(panel.getScaleControls().getScaleTypeButton().getButtonText(), c.compact);
    }
}

// Follows a choice through its numberings. Root item 7 and menu item 20 are stored as ScaleRoot 6
// and ScaleType 18, and after one more block the node holds root 6 and type 18 together with that
// type's mask.
TEST_F(GlideAndScalePanelTest, AChosenScaleReachesTheNodeAtItsNextBlock)
{
    instance.processor->setRateAndBufferSizeDetails(48000.0, 512);
    instance.processor->prepareToPlay(48000.0, 512);
    // The node has already run a block before the first choice, so the new scale must be picked up
    // while running and not just at the start.
    renderBlock();
    const struct
    {
        int rootId;
        int menuId;
        int sevenStepType;
    } cases[] = {{7, 20, 18}, {3, 13, 11}, {1, 5, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.menuId);
        auto& combo = panel.getScaleControls().getRootNoteDropdown().getDropdownBase();
        // ComboBox::setSelectedId notifies asynchronously by default, so the root arrives in the
        // tree only once the message loop has run.
        combo.setSelectedId(c.rootId);
        ASSERT_TRUE(dispatchUntil(
            [&] { return static_cast<int>(manipulatorState()["ScaleRoot"]) == c.rootId - 1; }, 1000));
        chooseType(c.menuId);
        // Read straight after the menu's answer, without another wait: the type must be in the
        // tree by the time chooseType returns.
        EXPECT_EQ(static_cast<int>(manipulatorState()["ScaleType"]), c.menuId - 2);
        renderBlock();
        const auto& scale = manipulator().getScale();
        EXPECT_EQ(scale.root, c.rootId - 1);
        EXPECT_EQ(scale.type, c.sevenStepType);
        EXPECT_EQ(scale.mask, QXVScaleControlsComponentBase::getScaleMask(c.sevenStepType));
        // The pitches the node snaps to are the chosen scale's, counted from the root.
        for (int note = 48; note < 72; ++note)
            EXPECT_TRUE(scale.contains(scale.snapNoteToScale(note))) << note;
        // 60 is a multiple of 12, so 60 + root is a pitch of the root itself, for example 66 for
        // root 6.
        EXPECT_TRUE(scale.contains(60 + c.rootId - 1));
    }
    // A preset load with the same root and type publishes an equal word.
    const auto word = manipulator().getPublishedSevenStepScale().load();
    // Calling handleMessage directly skips the queue, so its effect can be checked on the next
    // line. The message lives only until the end of this statement.
    panel.handleMessage(std::make_unique<QXVMessage>(QXVMessage{"PRESET_LOAD_FINISHED"}).get());
    EXPECT_EQ(manipulator().getPublishedSevenStepScale().load(), word);
    instance.processor->releaseResources();
}

TEST_F(GlideAndScalePanelTest, TheLockCoversRootAndTypeAndAPresetLoadShowsTheStoredType)
{
    RecordingBusListener bus(instance.processor.get(), {"SCALE_LOCK_CHANGED"});
    auto& session = *instance.processor->getSessionInfo();
    auto& lock = panel.getScaleControls().getScaleLockButton();
    lock.triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 1000));
    EXPECT_TRUE(static_cast<bool>(bus.messages.back().value1));
    // Other receivers of the same message may still be waiting their turn, so the loop runs a
    // little longer before the session is read.
    runMessageLoopFor(5);
    EXPECT_TRUE(isNodePropertyLocked(session, 51, "ScaleRoot"));
    EXPECT_TRUE(isNodePropertyLocked(session, 51, "ScaleType"));
    lock.triggerClick();
    // The list is not cleared between the clicks, so the second message is awaited by count; a
    // test for a non-empty list would pass at once.
    ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() >= 2; }, 1000));
    runMessageLoopFor(5);
    EXPECT_FALSE(isNodePropertyLocked(session, 51, "ScaleRoot"));
    EXPECT_FALSE(isNodePropertyLocked(session, 51, "ScaleType"));

    // With no ScaleType in the tree, the load has to fall back to a default, which the button
    // shows as "Major".
    manipulatorState().removeProperty("ScaleType", nullptr);
    panel.handleMessage(std::make_unique<QXVMessage>(QXVMessage{"PRESET_LOAD_FINISHED"}).get());
    EXPECT_EQ(panel.getScaleControls().getScaleTypeButton().getButtonText(), "Major");
}

TEST_F(GlideAndScalePanelTest, TheVoiceReadoutReadsAndWritesTheVoiceCount)
{
    auto& readout = panel.getVoicesReadout();
    auto& look = readout.getLookAndFeelOfSlider();
    // Typed text beginning with m means one voice, whatever follows. Otherwise the leading number
    // counts, rounded and limited to 1 to 32: "7.6" gives 8, "40" gives 32 and "0" gives 1. Text
    // without a number gives 1 as well.
    const struct
    {
        const char* text;
        float value;
    } typed[] = {{"mono", 1}, {"M", 1}, {"Mx", 1},  {"12 voices", 12},
                 {"40", 32},  {"0", 1}, {"abc", 1}, {"7.6", 8}};
    for (const auto& c : typed)
        EXPECT_FLOAT_EQ(look.textToValue(c.text), c.value) << c.text;
    // The flag chooses between the word and the bare number for a single voice; for 8 the shown
    // text is the number anyway.
    EXPECT_EQ(look.valueToText(1.0f, true), "Mono");
    EXPECT_EQ(look.valueToText(1.0f, false), "1");
    EXPECT_EQ(look.valueToText(8.0f, true), "8");

    // The synchronous notification carries the value into the tree before setValue returns, so no
    // message loop is needed here.
    readout.getSlider().setValue(1.0, juce::sendNotificationSync);
    EXPECT_EQ(static_cast<int>(synthState()["MaxNumVoices"]), 1);
    EXPECT_EQ(look.caption, "");
    readout.getSlider().setValue(8.0, juce::sendNotificationSync);
    EXPECT_EQ(static_cast<int>(synthState()["MaxNumVoices"]), 8);
    EXPECT_EQ(look.caption, "Voice");
    EXPECT_EQ(look.captionColour.getARGB(), 0xffe4e4ebu);
    EXPECT_FLOAT_EQ(readout.resetValue, 8.0f);

    // Pitch and glide are bound to parameters by index, while legato and the voice count are bound
    // to properties of node 52, the tree that synthState reads.
    EXPECT_EQ(panel.getGlobalPitchKnob().getParameterIndex(), 295);
    EXPECT_EQ(panel.getGlideSlider().getParameterIndex(), 296);
    EXPECT_EQ(panel.getLegatoButton().getBoundProperty().toString(), "LegatoModeActive");
    EXPECT_EQ(panel.getLegatoButton().getTreeIds(), juce::Array<int>{52});
    EXPECT_EQ(readout.getTreeIds(), juce::Array<int>{52});
}
} // namespace

namespace
{
// The global pitch knob steps in whole semitones, so what the host reads is whole too.
TEST_F(GlideAndScalePanelTest, TheGlobalPitchKnobGivesTheHostWholeSemitones)
{
    auto& knob = panel.getGlobalPitchKnob().getKnob();
    auto* p = instance.processor->getParameterManager()->getParameter(295);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(knob.useIntervalOverride);
    EXPECT_EQ(knob.intervalOverride, 1.0f);
    // None of the values lies halfway between two semitones, so the expected results are plain:
    // 3.47 gives 3, -5.6 gives -6 and 0.3 gives 0.
    for (double v : {3.47, -5.6, 0.3})
    {
        SCOPED_TRACE(v);
        knob.setValue(v, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ(knob.getValue(), std::round(v));
        const float host = p->getPlainValue();
        // The first check asks for a whole number and the second for the right one; the tolerance
        // allows for float rounding on the way through the parameter.
        EXPECT_NEAR(host, std::round(host), 1e-4f) << "host reads " << host;
        EXPECT_NEAR(host, std::round(v), 1e-4f);
    }
}

// Idle: with nothing changing, neither look repaints anything.
TEST_F(GlideAndScalePanelTest, AnIdlePanelRepaintsNothing)
{
    for (bool compact : {true, false})
    {
        SCOPED_TRACE(compact);
        panel.setCompactMode(compact);
        // Lets repaints caused by the switch of look run out before the counter is attached, so
        // they are not taken for idle ones.
        runMessageLoopFor(50);
        auto* counter = new RepaintCounter;
        panel.setCachedComponentImage(counter);
        counter->repaints = 0; // attaching repaints once
        // Long enough for a repeating timer that repaints the panel to give itself away.
        runMessageLoopFor(300);
        EXPECT_EQ(counter->repaints, 0);
        panel.setCachedComponentImage(nullptr);
    }
}
} // namespace
