/*
 * Drives the row of seven scale degree buttons against a real processor and checks both what the
 * panel shows and what it posts. The fixture builds the processor, a recorder for the
 * pressed-degree message and then the panel. Tests act through mouse presses, bus messages or
 * drops and read the result back from the panel, the recorder and the state of node 51. Bus
 * messages arrive through the message loop, so the helpers run the loop before results are read.
 * Giving the panel its bounds already posts degree 0, which the later tests discard before they
 * start.
 */
#include "ui/UiTestSupport.h"

#include "dsp/midi/QXVChordGenerator.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/keyboard/QXVScaleDegreePanel.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// A press on the component as the framework hands it over, not moved since.
juce::MouseEvent pressOn(juce::Component& c)
{
    // The point lies inside a 25 x 52 button. It serves as both the current and the press
    // position, with equal times, so the event reads as a single click without a drag.
    const juce::Point<float> p(12.0f, 20.0f);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

// Member order matters here: the folders are redirected before the processor is built, and the
// recorder and the panel both need the processor. Destruction runs the other way, so the panel
// goes first.
class ScaleDegreePanelTest : public ::testing::Test
{
protected:
    ScaleDegreePanelTest() : bus(instance.processor.get(), {"SCALE_DEGREE_PRESSED"}) {}

    QXVMidiManipulatorNode& node()
    {
        // Requires that the graph holds node 51 and that it is of this type, as the cast result is
        // dereferenced at once.
        return *dynamic_cast<QXVMidiManipulatorNode*>(
            instance.processor->getAudioGraphManager()->getNode(51));
    }
    juce::ValueTree state() { return instance.processor->getAudioGraphManager()->getNodeStateTree(51); }
    void postNoteOn(int degree, int note)
    {
        // The degree counts from 0 and travels with the MIDI note, so III on E is (2, 64). The
        // loop then runs for the panel to receive it.
        instance.processor->getMessageManager()->postMessage("MIDI_MANIPULATOR_NOTE_ON", degree, note, {},
                                                             {});
        runMessageLoopFor(20);
    }
    // The pressed-degree messages delivered so far, then forgotten.
    std::vector<int> takePressed()
    {
        // Messages still queued must reach the recorder first, or they would turn up in the next
        // call's result.
        runMessageLoopFor(20);
        std::vector<int> degrees;
        for (const auto& m : bus.messages)
            degrees.push_back(static_cast<int>(m.value1));
        bus.messages.clear();
        return degrees;
    }
    int selectedCount()
    {
        int n = 0;
        for (int i = 0; i < 7; ++i)
            n += panel->getButton(i).isSelected();
        return n;
    }

    ScopedTestFolders folders;
    Instance instance;
    RecordingBusListener bus;
    std::unique_ptr<QXVScaleDegreePanel> panel =
        std::make_unique<QXVScaleDegreePanel>(instance.processor.get());
};

TEST_F(ScaleDegreePanelTest, SevenButtonsShowTheDegreesAndTheNotesOfTheScale)
{
    panel->setBounds(1, 24, 218, 57);
    const char* numerals[] = {"I", "II", "III", "IV", "V", "VI", "VII"};
    const char* cMajor[] = {"C", "D", "E", "F", "G", "A", "B"};
    for (int i = 0; i < 7; ++i)
    {
        auto& b = panel->getButton(i);
        // A step of 30 leaves 5 pixels between buttons 25 wide; the last spans 187 to 212 in a
        // panel 218 wide.
        EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(7 + 30 * i, 3, 25, 52)) << i;
        EXPECT_EQ(b.getDegreeLabel(), numerals[i]);
        EXPECT_EQ(b.getNoteName(), cMajor[i]);
        EXPECT_EQ(b.getOutline().getBounds(), juce::Rectangle<float>(1.0f, 1.0f, 22.0f, 48.0f));
    }
    EXPECT_TRUE(panel->getButton(0).isSelected());
    EXPECT_EQ(selectedCount(), 1);
    EXPECT_EQ(takePressed(), std::vector<int>{0}) << "the first layout selects I";

    // Another scale (D minor) renames the buttons on its message.
    state().setProperty("ScaleRoot", 2, nullptr);
    state().setProperty("ScaleType", 1, nullptr);
    // Both properties are in place before the message goes out, because the names are read again
    // when it is handled. In D minor the sixth note, index 5, is B flat.
    instance.processor->getMessageManager()->postMessage("SCALE_CHANGED", {}, {}, {}, {});
    runMessageLoopFor(20);
    EXPECT_EQ(panel->getButton(0).getNoteName(), "D");
    EXPECT_EQ(panel->getButton(5).getNoteName(), juce::String(juce::CharPointer_UTF8("B\xe2\x99\xad")));

    // Snapshots at scale 1 and 2 are drawn (the selected button in the accent).
    for (float scale : {1.0f, 2.0f})
    {
        const auto image = snapshotOf(*panel, scale);
        EXPECT_GT(paintedBounds(image).getWidth(), 0);
        // Panel position (19, 10) is (12, 7) inside button I, which starts at (7, 3). At scale 2
        // the same spot is pixel (38, 20).
        const int x = juce::roundToInt(19 * scale), y = juce::roundToInt(10 * scale);
        EXPECT_TRUE(colourIs(pixelAt(image, x, y), 0xff6f62efu, 30)) << "selected fill, near its top";
    }
}

TEST_F(ScaleDegreePanelTest, PlayedNotesSelectTheirDegreeUntilAPressTurnsFollowingOff)
{
    panel->setBounds(1, 24, 218, 57);
    // Drops the 0 that the layout posted, so that later checks see only their own messages.
    takePressed();
    postNoteOn(2, 64);
    EXPECT_EQ(panel->getSelectedIndex(), 2) << "E is III of C major";
    // E flat is not a note of C major; the selection still moves, to the degree posted with it.
    postNoteOn(1, 63);
    EXPECT_EQ(panel->getSelectedIndex(), 1) << "E flat: the degree table's II";
    EXPECT_EQ(selectedCount(), 1);
    EXPECT_TRUE(takePressed().empty()) << "following posts nothing";

    panel->getButton(4).mouseDown(pressOn(panel->getButton(4)));
    EXPECT_EQ(panel->getSelectedIndex(), 4);
    // The press also clears the remembered note, with -1 meaning none.
    EXPECT_EQ(panel->getLastNote(), -1);
    EXPECT_EQ(takePressed(), std::vector<int>{4});
    instance.processor->getMessageManager()->postMessage("SCALE_CHANGED", {}, {}, {}, {});
    runMessageLoopFor(20);
    EXPECT_EQ(panel->getSelectedIndex(), 4) << "a scale change keeps a pressed selection";

    panel->getButton(4).mouseDown(pressOn(panel->getButton(4)));
    EXPECT_TRUE(takePressed().empty()) << "the selected button again posts nothing";

    // Called directly with unchanged bounds: the layout itself resets the selection, not a change
    // of size.
    panel->resized();
    EXPECT_EQ(panel->getSelectedIndex(), 0);
    EXPECT_EQ(takePressed(), std::vector<int>{0}) << "a layout selects I again";
}

TEST_F(ScaleDegreePanelTest, DroppingADegreeCopiesItsChordToTheNodeWithoutItsLock)
{
    panel->setBounds(1, 24, 218, 57);
    takePressed();
    auto& generator = node().getChordGenerator();
    auto settings = generator.getSettings();
    // A reference into the local copy, so the edits reach the generator only through setSettings.
    // It later serves as the expected value for the target chord.
    auto& fifth = settings.chords[4];
    fifth.chordType = 2;
    fifth.voicingType = 5;
    fifth.addSeventh = true;
    fifth.addNinthBelow = true;
    generator.setSettings(settings);
    // Taken after the setup edit, so a higher number later can only come from the drop.
    const auto sequence = generator.settingsSequence();

    auto& target = panel->getButton(1);
    juce::var description;
    description.append("scale_degree_button");
    // The payload is an array of a tag and the source degree as text. Another tag is refused, and
    // so is the right tag as a plain string outside an array.
    description.append("4");
    const juce::DragAndDropTarget::SourceDetails fromFifth(description, &panel->getButton(4), {12, 20});
    EXPECT_TRUE(target.isInterestedInDragSource(fromFifth));
    juce::var other;
    other.append("keyboard_tab");
    EXPECT_FALSE(target.isInterestedInDragSource({other, &panel->getButton(4), {}}));
    EXPECT_FALSE(
        target.isInterestedInDragSource({juce::var("scale_degree_button"), &panel->getButton(4), {}}));

    target.itemDragEnter(fromFifth);
    EXPECT_TRUE(target.isDragOver());
    target.itemDropped(fromFifth);
    EXPECT_FALSE(target.isDragOver());
    EXPECT_TRUE(generator.getSettings().chords[1] == fifth);
    EXPECT_GT(generator.settingsSequence(), sequence) << "handed over like every edit";
    const auto stored = state().getChildWithName("CHORD_GEN_SETTINGS");
    ASSERT_TRUE(stored.isValid());
    const auto chord1 = stored.getChildWithName("CHORD_1");
    ASSERT_TRUE(chord1.isValid());
    const auto chord4 = stored.getChildWithName("CHORD_4");
    // Without this, an empty CHORD_4 would let the comparison loop pass with nothing compared.
    ASSERT_GT(chord4.getNumProperties(), 0);
    for (int i = 0; i < chord4.getNumProperties(); ++i)
    {
        const auto name = chord4.getPropertyName(i);
        EXPECT_EQ(chord1[name], chord4[name]) << name.toString();
    }
    EXPECT_EQ(panel->getSelectedIndex(), 1);
    EXPECT_EQ(takePressed(), std::vector<int>{1});

    // The audio side takes the copy at its next block.
    instance.processor->setRateAndBufferSizeDetails(48000.0, 512);
    instance.processor->prepareToPlay(48000.0, 512);
    state().setProperty("ChordActive", true, nullptr);
    juce::AudioBuffer<float> buffer(2, 512);
    // The note arrives only in the first block; the other two give the audio side further chances
    // to take the settings.
    for (int block = 0; block < 3; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 62, 0.8f), 0);
        buffer.clear();
        instance.processor->processBlock(buffer, midi);
    }
    EXPECT_EQ(generator.settingsTaken(), generator.settingsSequence());
    instance.processor->releaseResources();

    // V onto V changes nothing.
    const auto before = generator.settingsSequence();
    const juce::DragAndDropTarget::SourceDetails self(description, &panel->getButton(4), {});
    panel->getButton(4).itemDropped(self);
    EXPECT_EQ(generator.settingsSequence(), before);
    // Still the 1 from the earlier drop: dropping a button on itself does not even select it.
    EXPECT_EQ(panel->getSelectedIndex(), 1);
    EXPECT_TRUE(takePressed().empty());
}
} // namespace
