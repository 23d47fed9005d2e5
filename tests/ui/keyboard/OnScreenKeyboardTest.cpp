// The bottom panel's keyboard: key geometry and hits, octave scrolling,
// mouse playing per pointer source, the held-note poll, the key images and
// the scroll to the MIDI manipulator's notes; end to end, a key played on
// screen sounds in the rendered output.

#include "ui/UiTestSupport.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVRootKeyboardStateNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/keyboard/QXVTessalyKeyboard.h"

#include <chrono>
#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;

namespace
{
struct NoteRecorder : juce::MidiKeyboardState::Listener
{
    explicit NoteRecorder(juce::MidiKeyboardState& s) : state(s) { state.addListener(this); }
    ~NoteRecorder() override { state.removeListener(this); }
    void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back("on " + juce::String(note) + " ch" + juce::String(channel));
        velocities.push_back(velocity);
    }
    void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float) override
    {
        events.push_back("off " + juce::String(note) + " ch" + juce::String(channel));
    }
    juce::MidiKeyboardState& state;
    std::vector<juce::String> events;
    std::vector<float> velocities;
};

class Keyboard : public ::testing::Test
{
protected:
    Instance instance;
    QXVProcessorInterface* pi() { return dynamic_cast<QXVProcessorInterface*>(instance.processor.get()); }
    QXVRootKeyboardStateNode& node()
    {
        return *dynamic_cast<QXVRootKeyboardStateNode*>(pi()->getAudioGraphManager()->getNode(50));
    }
    juce::ValueTree& session() { return pi()->getSessionInfo()->tree; }
    std::unique_ptr<QXVTessalyKeyboard> make(int width = 720, int height = 144)
    {
        auto keyboard = std::make_unique<QXVTessalyKeyboard>(pi());
        keyboard->setBounds(0, 0, width, height);
        keyboard->setVisible(true); // hit tests find only shown components
        return keyboard;
    }
};

float rms(const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += static_cast<double>(buffer.getSample(c, i)) * buffer.getSample(c, i);
    return static_cast<float>(std::sqrt(sum / (buffer.getNumChannels() * buffer.getNumSamples())));
}
} // namespace

TEST_F(Keyboard, KeysSitAndAreHitWhereTheirPositionsPutThem)
{
    auto kb = make();
    ASSERT_EQ(kb->getLowestVisibleKey(), 53.0f);
    EXPECT_EQ(kb->getRectangleForKey(53).getX(), 0.0f);
    EXPECT_EQ(kb->getRectangleForKey(53).getRight(), 40.0f);
    EXPECT_EQ(kb->getRectangleForKey(60).getX(), 160.0f);
    EXPECT_EQ(kb->getRectangleForKey(60).getRight(), 200.0f);
    EXPECT_NEAR(kb->getRectangleForKey(61).getX(), 159.68f, 1.0e-3f);
    EXPECT_NEAR(kb->getRectangleForKey(61).getRight(), 219.68f, 1.0e-3f);
    const float strip = kb->getBlackNoteLength() * 0.5f;
    struct Case
    {
        float x, y;
        int note;
    };
    // C#61's hit range is 176 to 216; in the octave from C60 (x 160) D# ends
    // at 2.6 and F# starts at 3.3 key widths: below 3.0 E, from 3.0 F.
    for (const auto& c :
         {Case{170, strip, 60}, Case{180, strip, 61}, Case{215, strip, 61}, Case{160 + 2.7f * 40, strip, 64},
          Case{160 + 2.99f * 40, strip, 64}, Case{160 + 3.0f * 40, strip, 65},
          Case{160 + 3.25f * 40, strip, 65}, Case{100, 100, 57}, Case{-3, 100, -1}, Case{100, 150, -1}})
        EXPECT_EQ(kb->getNoteAndVelocityAtPosition({c.x, c.y}).first, c.note) << c.x << ", " << c.y;
    // The gap plays the white key with the white keys' velocity, y / height.
    EXPECT_NEAR(kb->getNoteAndVelocityAtPosition({160 + 2.8f * 40, 30.0f}).second, 30.0f / 144.0f, 1.0e-5f);
    EXPECT_NEAR(kb->getNoteAndVelocityAtPosition({180, 30.0f}).second, 30.0f / 40.0f, 1.0e-5f);
    // Over a visible octave button nothing is hit.
    ASSERT_TRUE(kb->getScrollDownButton().isVisible());
    EXPECT_EQ(kb->getNoteAndVelocityAtPosition({5, 100}).first, -1);
}

TEST_F(Keyboard, OctaveButtonsMoveByTwelveAndStoreTheKeyEvenWhenTheLayoutLimitsIt)
{
    auto kb = make();
    kb->getScrollUpButton().triggerClick();
    runMessageLoopFor(5);
    EXPECT_EQ(kb->getLowestVisibleKey(), 65.0f);
    EXPECT_EQ(session()[LOWEST_VISIBLE_KEY()], juce::var(65.0));
    kb->getScrollDownButton().triggerClick();
    runMessageLoopFor(5);
    EXPECT_EQ(kb->getLowestVisibleKey(), 53.0f);
    EXPECT_EQ(session()[LOWEST_VISIBLE_KEY()], juce::var(53.0));

    // The last start key at 720 pixels is 90: a step to 101 stores 101 and shows 90.
    kb->setLowestVisibleKey(89.0f);
    kb->getScrollUpButton().triggerClick();
    runMessageLoopFor(5);
    EXPECT_EQ(session()[LOWEST_VISIBLE_KEY()], juce::var(101.0));
    EXPECT_EQ(kb->getLowestVisibleKey(), 90.0f);

    // A new keyboard opens where the session left it, clamped into the range.
    session().setProperty(LOWEST_VISIBLE_KEY(), 2.0, nullptr);
    EXPECT_EQ(make()->getLowestVisibleKey(), 5.0f);
    session().removeProperty(LOWEST_VISIBLE_KEY(), nullptr);
    EXPECT_EQ(make()->getLowestVisibleKey(), 53.0f);
}

TEST_F(Keyboard, PointerSourcesPlayOneNoteEachAndShareHeldKeys)
{
    auto kb = make();
    NoteRecorder notes(node().keyboardState);
    const float whiteY = 120.0f;

    kb->updateNoteUnderMouse({170, whiteY}, true, 0); // C60 in the white-key area
    ASSERT_EQ(notes.events, (std::vector<juce::String>{"on 60 ch1"}));
    EXPECT_NEAR(notes.velocities[0], whiteY / 144.0f, 1.0e-5f);

    // A glissando: one note held at each moment, the last released at the end.
    kb->updateNoteUnderMouse({210, whiteY}, true, 0); // D62
    kb->updateNoteUnderMouse({250, whiteY}, true, 0); // E64
    kb->updateNoteUnderMouse({250, whiteY}, false, 0);
    EXPECT_EQ(notes.events, (std::vector<juce::String>{"on 60 ch1", "off 60 ch1", "on 62 ch1", "off 62 ch1",
                                                       "on 64 ch1", "off 64 ch1"}));

    // Two sources on one key: one note-on, the note-off when the last lifts.
    notes.events.clear();
    kb->updateNoteUnderMouse({170, whiteY}, true, 0);
    kb->updateNoteUnderMouse({175, whiteY}, true, 1);
    kb->updateNoteUnderMouse({170, whiteY}, false, 0);
    EXPECT_EQ(notes.events, (std::vector<juce::String>{"on 60 ch1"}));
    kb->updateNoteUnderMouse({175, whiteY}, false, 1);
    EXPECT_EQ(notes.events, (std::vector<juce::String>{"on 60 ch1", "off 60 ch1"}));

    // A source beyond the per-source arrays changes nothing and plays nothing.
    notes.events.clear();
    kb->updateNoteUnderMouse({170, whiteY}, true, 40);
    kb->updateNoteUnderMouse({170, whiteY}, false, 40);
    EXPECT_TRUE(notes.events.empty());
    for (int s = 0; s < QXVMidiKeyboardComponent::maxSources; ++s)
        EXPECT_EQ(kb->getMouseDownNote(s), -1);

    // A keyboard deleted while a key is held releases it (no stuck note).
    kb->updateNoteUnderMouse({170, whiteY}, true, 0);
    kb.reset();
    EXPECT_FALSE(node().keyboardState.isNoteOn(1, 60));
}

TEST_F(Keyboard, TheWheelChangesNothingAndReachesNoParent)
{
    struct Parent : juce::Component
    {
        int wheels = 0;
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    } parent;
    auto kb = make();
    parent.addAndMakeVisible(*kb);
    const auto before = kb->getLowestVisibleKey();
    juce::MouseWheelDetails wheel{0.0f, 1.0f, false, false, false};
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {100, 100}, {}, 0, 0, 0,
                                 0, 0, kb.get(), kb.get(), juce::Time::getCurrentTime(), {100, 100},
                                 juce::Time::getCurrentTime(), 1, false);
    kb->mouseWheelMove(event, wheel);
    EXPECT_EQ(kb->getLowestVisibleKey(), before);
    EXPECT_EQ(parent.wheels, 0);
    parent.removeChildComponent(kb.get());
}

TEST_F(Keyboard, HostNotesAreDrawnHeldByThePollAndOnlyChangesRepaint)
{
    auto kb = make();
    juce::MidiBuffer hostMidi;
    const auto renderWith = [&](juce::MidiBuffer midi)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        buffer.clear();
        instance.processor->processBlock(buffer, midi);
    };
    instance.processor->setRateAndBufferSizeDetails(48000.0, 512);
    instance.processor->prepareToPlay(48000.0, 512);
    juce::MidiBuffer on;
    on.addEvent(juce::MidiMessage::noteOn(1, 64, 0.8f), 0);
    renderWith(on);
    node().deliverSeenNotes();
    EXPECT_FALSE(kb->isKeyDrawnDown(64));
    kb->pollHeldNotes(); // the next 20 Hz tick: within 50 ms of the delivery
    EXPECT_TRUE(kb->isKeyDrawnDown(64));

    juce::MidiBuffer off;
    off.addEvent(juce::MidiMessage::noteOff(1, 64), 0);
    renderWith(off);
    node().deliverSeenNotes();
    kb->pollHeldNotes();
    EXPECT_FALSE(kb->isKeyDrawnDown(64));

    // Through the node's own 10 ms drain and the keyboard's own timer: drawn
    // by the keyboard's polls that follow the block (one may come before the
    // drain delivered the note, the next after it), counted rather than timed.
    const int polls = kb->getNumTimerPolls();
    renderWith(on);
    EXPECT_TRUE(dispatchUntil([&] { return kb->isKeyDrawnDown(64); }, 10000));
    EXPECT_LE(kb->getNumTimerPolls() - polls, 3) << "polls before the held note was drawn";
    renderWith(off);
    EXPECT_TRUE(dispatchUntil([&] { return !kb->isKeyDrawnDown(64); }, 10000));
    instance.processor->releaseResources();
}

TEST_F(Keyboard, AKeyPlayedWithThePointerSoundsInTheNextBlocks)
{
    auto& processor = *instance.processor;
    processor.setRateAndBufferSizeDetails(48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    const auto render = [&]
    {
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        return rms(buffer);
    };
    for (int i = 0; i < 20; ++i)
        render();
    const float silence = render();
    auto kb = make();
    kb->updateNoteUnderMouse({170, 140}, true, 0); // C60, nearly full velocity
    float loudest = 0.0f;
    juce::AudioBuffer<float> sounding(2, 512 * 8);
    for (int i = 0; i < 8; ++i)
    {
        loudest = std::max(loudest, render());
        for (int c = 0; c < 2; ++c)
            sounding.copyFrom(c, 512 * i, buffer, c, 0, 512);
    }
    EXPECT_LT(silence, 1.0e-5f);
    EXPECT_GT(loudest, 1.0e-3f);
    kb->updateNoteUnderMouse({170, 140}, false, 0);
    processor.releaseResources();
}

TEST_F(Keyboard, TheBlackStripKeepsItsPixelHeightAndImagesAreBuiltPerHeightAndLook)
{
    auto kb = make(720, 100);
    for (const int height : {100, 120, 144})
    {
        kb->setSize(720, height);
        EXPECT_FLOAT_EQ(kb->getBlackNoteLength(), 40.0f) << height;
        EXPECT_EQ(kb->getNumKeyImages(), 48) << height;
    }
    EXPECT_EQ(kb->getKeyImageBuildCount(), 3);
    kb->setSize(600, 144); // width alone: the images stay
    EXPECT_EQ(kb->getKeyImageBuildCount(), 3);
    kb->compact = 1;
    kb->setSize(720, 60);
    EXPECT_FLOAT_EQ(kb->getBlackNoteLength(), 20.0f);
    EXPECT_EQ(kb->getNumKeyImages(), 24);
    EXPECT_FALSE(kb->hasKeyImage({48, false, false, true}));
    EXPECT_EQ(kb->getKeyImageBuildCount(), 4);
    EXPECT_EQ(kb->getWhiteNoteText(60), "C3");
    EXPECT_EQ(kb->getWhiteNoteText(62), "");
}

TEST_F(Keyboard, TheLabelAndTheHighlightLookAreDrawn)
{
    auto kb = make();
    const auto normal = snapshotOf(*kb);
    // Some pixel of the C3 label (x 160 to 200, bottom of the key) is near its colour.
    bool labelSeen = false;
    for (int y = 100; y < 136 && !labelSeen; ++y)
        for (int x = 168; x < 192 && !labelSeen; ++x)
            labelSeen = coloursMatch(pixelAt(normal, x, y), 0xffe4e4ebu, 40);
    EXPECT_TRUE(labelSeen);

    session().removeProperty(viewKeys().SELECTED_PANEL_ID, nullptr);
    instance.settings().setProperty(viewKeys().DEFAULT_VIEW, 3);
    EXPECT_EQ(kb->getSelectedPanelId(), 3);
    const auto highlight = snapshotOf(*kb);
    // The highlight images have no body: the key's edge area differs.
    EXPECT_NE(pixelAt(normal, 4, 100), pixelAt(highlight, 4, 100));
    session().setProperty(viewKeys().SELECTED_PANEL_ID, 0, nullptr);
    EXPECT_EQ(kb->getSelectedPanelId(), 0);
}

TEST_F(Keyboard, OctaveButtonsDrawOnlyUnderThePointer)
{
    auto kb = make();
    juce::Image idle(juce::Image::ARGB, 12, 144, true);
    {
        juce::Graphics g(idle);
        kb->drawUpDownButton(g, 12, 144, false, false, true);
    }
    juce::Image hovered(juce::Image::ARGB, 12, 144, true);
    {
        juce::Graphics g(hovered);
        kb->drawUpDownButton(g, 12, 144, true, false, true);
    }
    EXPECT_EQ(idle.getPixelAt(6, 72).getAlpha(), 0);
    EXPECT_GT(hovered.getPixelAt(11, 72).getAlpha(), 0);
}

TEST_F(Keyboard, TheManipulatorsNotesScrollTheKeyboardOutsideItsWindow)
{
    struct Case
    {
        int note;
        float lowestAfter;
        bool stored;
    };
    for (const auto& c :
         {Case{72, 53.0f, false}, Case{84, 53.0f, false}, Case{90, 77.0f, true}, Case{41, 29.0f, true}})
    {
        session().removeProperty(LOWEST_VISIBLE_KEY(), nullptr);
        auto kb = make();
        kb->setLowestVisibleKey(53.0f);
        session().removeProperty(LOWEST_VISIBLE_KEY(), nullptr);
        QXVMessage message{QXVMessageNames::MIDI_MANIPULATOR_NOTE_ON, 2, c.note, {}, {}};
        kb->handleMessage(&message);
        EXPECT_EQ(kb->getLowestVisibleKey(), c.lowestAfter) << c.note;
        EXPECT_EQ(session().hasProperty(LOWEST_VISIBLE_KEY()), c.stored) << c.note;
        if (c.stored)
        {
            EXPECT_EQ(session()[LOWEST_VISIBLE_KEY()], juce::var(static_cast<double>(c.lowestAfter)));
        }
    }
    // Through the bus, as the node posts it.
    auto kb = make();
    kb->setLowestVisibleKey(53.0f);
    pi()->getMessageManager()->postMessage(QXVMessageNames::MIDI_MANIPULATOR_NOTE_ON, 4, 90, {}, {});
    EXPECT_TRUE(dispatchUntil([&] { return kb->getLowestVisibleKey() == 77.0f; }, 1000));
}

TEST_F(Keyboard, InThePluginBuildTheComputerKeyboardPlaysNothing)
{
    auto kb = make();
    EXPECT_FALSE(kb->getWantsKeyboardFocus());
    EXPECT_FALSE(kb->keyPressed(juce::KeyPress('a', 0, 0)));

    QXVTessalyKeyboard::forceStandaloneForTesting(true);
    auto standalone = make();
    QXVTessalyKeyboard::forceStandaloneForTesting(std::nullopt);
    EXPECT_TRUE(standalone->getWantsKeyboardFocus());
    for (const char key : std::string("awsedftgyhujkolp;"))
        EXPECT_TRUE(standalone->keyPressed(juce::KeyPress(key, 0, 0))) << key;
    EXPECT_TRUE(standalone->keyPressed(juce::KeyPress('A', 0, 0)));
    EXPECT_FALSE(standalone->keyPressed(juce::KeyPress('z', 0, 0)));
}
