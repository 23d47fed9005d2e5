/*
 * Runs the chord generator panel on a real processor and checks it at three depths: the controls
 * on screen, the chord records in the generator of node 51, and the MIDI and audio that come out.
 * Tests change a record directly or act through the panel's controls, pump the message loop where
 * a notice has to arrive, then compare record and display. A sequence counter on the generator
 * tells whether settings were handed over. Records count degrees from 0, while dropdown ids are
 * the stored values plus one. The sound tests add rendering on top of the same fixture.
 */
#include "ui/UiTestSupport.h"

#include "dsp/midi/QXVChordGenerator.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/AudioMeasure.h"
#include "support/MessageLoop.h"
#include "ui/keyboard/QXVChordGenPanel.h"
#include "ui/keyboard/QXVScaleDegreePanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"

#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using Chord = QXVChordGenSettings::Chord;

namespace
{
// The index is the tone button's index, so flags[i] is the member that button i writes. The first
// three are drops, which remove a tone when true, and the other twelve add one. Code that counts
// sounding tones has to invert indices 0 to 2.
constexpr std::array<bool Chord::*, 15> flags{
    &Chord::dropRoot,        &Chord::dropThird,       &Chord::dropFifth,     &Chord::addSeventh,
    &Chord::addNinth,        &Chord::addRootAbove,    &Chord::addThirdAbove, &Chord::addFifthAbove,
    &Chord::addSeventhAbove, &Chord::addNinthAbove,   &Chord::addRootBelow,  &Chord::addThirdBelow,
    &Chord::addFifthBelow,   &Chord::addSeventhBelow, &Chord::addNinthBelow};

// Equal temperament with note 69 at 440 Hz. The divisor must stay a floating-point 12.0: note 62
// gives -7 / 12.0 and about 293.7 Hz, whereas an integer division would truncate to 0 and return
// 440.
double noteHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

class ChordGenPanelTest : public ::testing::Test
{
protected:
    ChordGenPanelTest() : bus(instance.processor.get(), {"SCALE_DEGREE_PRESSED"})
    {
        panel->setBounds(0, 0, 718, 82);
        runMessageLoopFor(20); // the degree buttons' first layout selects I
        // Drops what the start-up selection posted, so that a test sees only messages it caused
        // itself.
        bus.messages.clear();
    }

    // Node 51 must be a QXVMidiManipulatorNode, because the result of the cast is dereferenced at
    // once.
    QXVMidiManipulatorNode& node()
    {
        return *dynamic_cast<QXVMidiManipulatorNode*>(
            instance.processor->getAudioGraphManager()->getNode(51));
    }
    juce::ValueTree state() { return instance.processor->getAudioGraphManager()->getNodeStateTree(51); }
    QXVChordGenerator& generator() { return node().getChordGenerator(); }
    // Degrees run from 0 to 6: 0 is I, 1 is II and 4 is V.
    const Chord& record(int degree) { return generator().getSettings().chords[static_cast<size_t>(degree)]; }
    // Copies the whole settings, changes one degree and hands the whole back, so the other six
    // keep their values. This goes past the panel, so the tests post SCALE_DEGREE_PRESSED
    // afterwards to make the controls show the new record.
    void setRecord(int degree, const Chord& chord)
    {
        auto settings = generator().getSettings();
        settings.chords[static_cast<size_t>(degree)] = chord;
        generator().setSettings(settings);
    }
    // Pumps the message loop for 20 ms after posting, so the panel has handled the message by the
    // time the caller checks it. Each call therefore costs at least that long.
    void post(const char* name, juce::var value1 = {}, juce::var value2 = {})
    {
        instance.processor->getMessageManager()->postMessage(name, value1, value2, {}, {});
        runMessageLoopFor(20);
    }
    QXVDropdownBase& chordType() { return panel->getChordTypeDropdown().getDropdownBase(); }
    QXVDropdownBase& voicing() { return panel->getVoicingDropdown().getDropdownBase(); }
    // A click as the user makes it: the toggle flips and its callback runs.
    void clickTone(int index)
    {
        // The state changes silently first and the callback is then called by hand, so onClick
        // runs once and already sees the new state.
        auto& b = panel->getChordToneButton(index);
        b.setToggleState(!b.getToggleState(), juce::dontSendNotification);
        b.onClick();
    }

    // Members are built from top to bottom and destroyed in reverse. The test folders thus exist
    // before the processor starts, and the panel, which holds a pointer to the processor, is gone
    // before it.
    ScopedTestFolders folders;
    Instance instance;
    RecordingBusListener bus;
    std::unique_ptr<QXVChordGenPanel> panel = std::make_unique<QXVChordGenPanel>(instance.processor.get());
};

TEST_F(ChordGenPanelTest, ControlsSitWhereTheGridAndTheBarPutThem)
{
    // The columns are kept as a table because their steps differ: 41 pixels, then 42 three times.
    // The rows are 20 apart, so button 7 is column 2 of row 1, at x 478 and y 38.
    const int xs[5] = {395, 436, 478, 520, 562};
    const char* tips[15] = {"Drop Root",         "Drop Third",        "Drop Fifth",      "Add Seventh",
                            "Add Ninth",         "Add Root Above",    "Add Third Above", "Add Fifth Above",
                            "Add Seventh Above", "Add Ninth Above",   "Add Root Below",  "Add Third Below",
                            "Add Fifth Below",   "Add Seventh Below", "Add Ninth Below"};
    for (int i = 0; i < 15; ++i)
    {
        auto& b = panel->getChordToneButton(i);
        EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(xs[i % 5], 18 + 20 * (i / 5), 41, 19)) << i;
        EXPECT_EQ(b.getTooltip(), tips[i]);
        EXPECT_TRUE(b.getClickingTogglesState());
        EXPECT_EQ(b.styleNumber, 3);
    }
    EXPECT_EQ(panel->getChordTypeDropdown().getBounds(), juce::Rectangle<int>(219, 8, 107, 25));
    EXPECT_EQ(panel->getVoicingDropdown().getBounds(), juce::Rectangle<int>(219, 48, 107, 25));
    EXPECT_EQ(panel->getStrumKnob().getPosition(), juce::Point<int>(611, 9));
    EXPECT_EQ(panel->getRandomizeChordButton().getBounds(), juce::Rectangle<int>(697, 61, 20, 20));
    EXPECT_EQ(panel->getRandomPresetButton().getBounds(), juce::Rectangle<int>(3, 1, 22, 22));
    EXPECT_EQ(panel->getPreviousPresetButton().getBounds(), juce::Rectangle<int>(29, 1, 22, 22));
    EXPECT_EQ(panel->getPresetNameButton().getBounds(), juce::Rectangle<int>(55, 1, 110, 22));
    EXPECT_EQ(panel->getNextPresetButton().getBounds(), juce::Rectangle<int>(169, 1, 22, 22));
    EXPECT_EQ(panel->getSavePresetButton().getBounds(), juce::Rectangle<int>(195, 1, 22, 22));
    EXPECT_EQ(panel->getScaleDegreePanel().getBounds(), juce::Rectangle<int>(1, 24, 218, 57));
    EXPECT_EQ(panel->getPresetNameButton().getButtonText(), "Default");
    EXPECT_EQ(state()["ChordPresetName"].toString(), "Default") << "the first read writes the name";
    // These act once per press, unlike the tone buttons above, which hold a state.
    for (auto* b :
         {&panel->getRandomPresetButton(), &panel->getPreviousPresetButton(), &panel->getNextPresetButton(),
          &panel->getSavePresetButton(), &panel->getRandomizeChordButton(), &panel->getPresetNameButton()})
        EXPECT_FALSE(b->getClickingTogglesState());

    EXPECT_EQ(chordType().getNumItems(), 3);
    // Item indices count from 0 and ids from 1, so index 2 is id 3, which is stored as chord type
    // 2.
    EXPECT_EQ(chordType().getItemText(2), "Sus. High");
    const char* voicings[10] = {"Root",     "1st Inv.", "2nd Inv.", "3rd Inv.",   "4th Inv.",
                                "Spread 1", "Spread 2", "Stacked",  "Super Sus.", "Low Power"};
    // Selecting silently lets the shown text be read for each id without asking for a change
    // notice, which could edit the record.
    for (int id = 1; id <= 10; ++id)
    {
        voicing().setSelectedId(id, juce::dontSendNotification);
        EXPECT_EQ(voicing().getText(), voicings[id - 1]) << id;
    }

    // The strum knob drives its host parameter.
    EXPECT_EQ(panel->getStrumKnob().getKnob().getParameterIndex(), 182);

    // Off, every child is disabled; on, enabled.
    panel->setChordGeneratorActive(false);
    for (auto* child : panel->getChildren())
        EXPECT_FALSE(child->isEnabled());
    panel->setChordGeneratorActive(true);
    EXPECT_TRUE(panel->isChordGeneratorActive());
    for (auto* child : panel->getChildren())
        EXPECT_TRUE(child->isEnabled());
}

// The expected values fit a count of notes: "3rd Inv." (id 4) needs four and "4th Inv." (id 5)
// needs five. A plain triad has three, so the seventh opens id 4 and the seventh with the ninth
// opens both. Type 12 has four notes by itself.
TEST_F(ChordGenPanelTest, InversionsNeedTheNotesForThem)
{
    // The first three fields describe the stored chord. The last two say whether the items with
    // ids 4 and 5 must be enabled for it.
    struct Case
    {
        int type;
        bool seventh, ninth;
        bool third, fourth;
    };
    const Case cases[] = {
        {0, false, false, false, false}, {0, true, false, true, false},   {0, true, true, true, true},
        {2, false, true, true, false},   {12, false, false, true, false}, {17, true, false, true, true},
    };
    for (const auto& c : cases)
    {
        Chord chord;
        chord.chordType = c.type;
        chord.addSeventh = c.seventh;
        chord.addNinth = c.ninth;
        setRecord(2, chord);
        post("SCALE_DEGREE_PRESSED", 2);
        EXPECT_EQ(voicing().isItemEnabled(4), c.third) << c.type << c.seventh << c.ninth;
        EXPECT_EQ(voicing().isItemEnabled(5), c.fourth) << c.type << c.seventh << c.ninth;
        for (int id : {1, 2, 3, 6, 7, 8, 9, 10})
            EXPECT_TRUE(voicing().isItemEnabled(id));
        // Id 0 means that no item is selected. Type 2 therefore expects id 3, and type 12 expects
        // 0.
        EXPECT_EQ(chordType().getSelectedId(), c.type < 3 ? c.type + 1 : 0) << "types 3 to 17 show no item";
    }

    // The seventh cleared while "3rd Inv." is chosen: "Root" is stored.
    Chord seventh;
    seventh.addSeventh = true;
    seventh.voicingType = 3;
    setRecord(2, seventh);
    post("SCALE_DEGREE_PRESSED", 2);
    EXPECT_EQ(voicing().getSelectedId(), 4);
    // Button 3 is "Add Seventh". Turning it off leaves three notes, so "3rd Inv." is no longer
    // available and the voicing has to fall back in the record as well as in the menu.
    clickTone(3);
    runMessageLoopFor(20); // the asynchronous change notice
    EXPECT_FALSE(record(2).addSeventh);
    EXPECT_EQ(record(2).voicingType, 0);
    EXPECT_EQ(voicing().getSelectedId(), 1);

    // A stored voicing the chord has no notes for shows as "Root".
    Chord unavailable;
    // Voicing 4 is "4th Inv.", which needs five notes, and a default chord has three. Only the
    // display is checked here, not the value left in the record.
    unavailable.voicingType = 4;
    setRecord(5, unavailable);
    post("SCALE_DEGREE_PRESSED", 5);
    EXPECT_EQ(voicing().getSelectedId(), 1);
}

TEST_F(ChordGenPanelTest, EditsAreHandedOverAndTheRecordKeepsATypeTheMenuLacks)
{
    // A record of type 12 from a preset: the seventh toggled keeps the type.
    Chord wide;
    wide.chordType = 12;
    setRecord(1, wide);
    post("SCALE_DEGREE_PRESSED", 1);
    // Makes sure the menu really has nothing selected. An edit that stored the selected id minus
    // one would then write -1 over the 12.
    ASSERT_EQ(chordType().getSelectedId(), 0);
    const auto before = generator().settingsSequence();
    clickTone(3);
    EXPECT_EQ(record(1).chordType, 12);
    EXPECT_TRUE(record(1).addSeventh);
    EXPECT_GT(generator().settingsSequence(), before) << "each edit is a hand-over";

    // Each toggle writes its own flag of the selected record, in key order.
    post("SCALE_DEGREE_PRESSED", 3);
    // The second click restores the flag, so each round starts with all fifteen off. Comparing all
    // of them after each click also catches a button that writes a neighbour's flag as well as its
    // own.
    for (int i = 0; i < 15; ++i)
    {
        clickTone(i);
        for (int j = 0; j < 15; ++j)
            EXPECT_EQ(record(3).*flags[static_cast<size_t>(j)], j == i) << i << " " << j;
        clickTone(i);
    }
    // The synchronous notice means the callback has run before the next line reads the record. Id
    // 3 is stored as type 2, and id 7 below as voicing 6.
    chordType().setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(record(3).chordType, 2);
    voicing().setSelectedId(7, juce::sendNotificationSync);
    EXPECT_EQ(record(3).voicingType, 6);

    // The audio side takes the settings at its next block.
    state().setProperty("ChordActive", true, nullptr);
    instance.processor->setRateAndBufferSizeDetails(48000.0, 512);
    instance.processor->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    instance.processor->processBlock(buffer, midi);
    // Equal counters show that the rendering side has picked up the latest hand-over, and that one
    // block was enough for it.
    EXPECT_EQ(generator().settingsTaken(), generator().settingsSequence());
    instance.processor->releaseResources();
}

TEST_F(ChordGenPanelTest, MessagesChooseTheRecordShownAndTheNameOnly)
{
    Chord fifth;
    fifth.chordType = 1;
    fifth.voicingType = 5;
    fifth.addNinthAbove = true;
    setRecord(4, fifth);
    // Shows another degree first, so that the note message has to switch the panel to degree 4 and
    // cannot pass by finding it there already.
    post("SCALE_DEGREE_PRESSED", 2);
    post("MIDI_MANIPULATOR_NOTE_ON", 4, 67);
    EXPECT_EQ(panel->getSelectedChord(), 4);
    EXPECT_EQ(chordType().getSelectedId(), 2);
    EXPECT_EQ(voicing().getSelectedId(), 6);
    EXPECT_TRUE(panel->getChordToneButton(9).getToggleState());
    // 9 lies beyond the last degree, 6. The selection made by the message before must survive it.
    post("MIDI_MANIPULATOR_NOTE_ON", 9, 67);
    EXPECT_EQ(panel->getSelectedChord(), 4) << "a degree out of range is ignored";

    // The saved message renames only; the controls keep what they show.
    panel->getChordToneButton(0).setToggleState(true, juce::dontSendNotification);
    state().setProperty("ChordPresetName", "warm pads", nullptr);
    post("SUB_PRESET_SAVED", "CHORD_PRESET");
    EXPECT_EQ(panel->getPresetNameButton().getButtonText(), "Warm Pads");
    EXPECT_TRUE(panel->getChordToneButton(0).getToggleState());
    EXPECT_FALSE(record(4).dropRoot);

    // A load message shows the record again.
    post("SUB_PRESET_LOAD_FINISHED", "EFFECT_PRESET");
    EXPECT_FALSE(panel->getChordToneButton(0).getToggleState());

    // A scale change writes the controls into the record unchanged.
    const auto sequence = generator().settingsSequence();
    post("SCALE_CHANGED");
    EXPECT_GT(generator().settingsSequence(), sequence);
    EXPECT_TRUE(record(4) == fifth);
}

TEST_F(ChordGenPanelTest, TheDiceRollsWithItsSharesAndNeverWithoutADegree)
{
    // A fixed seed makes the rolls repeatable, so the shares below come out the same on each run.
    panel->seedDiceForTesting(73130);
    auto& degrees = panel->getScaleDegreePanel();
    degrees._selectButton(&degrees.getButton(3));
    // Lets the message of this selection arrive and be cleared before counting starts. Otherwise
    // it would be counted with the messages of the dice.
    runMessageLoopFor(20);
    bus.messages.clear();

    // With 10000 presses the standard deviation of a share of one half is 0.005, so the tolerance
    // of 0.02 is four of them. Fewer presses would need wider limits.
    constexpr int presses = 10000;
    std::array<int, 18> types{};
    std::array<int, 10> voicingCounts{};
    std::array<int, 15> presentAt{};
    int threes = 0, fours = 0, posted = 0;
    bus.onMessage = [&](const QXVMessage& m) { posted += static_cast<int>(m.value1) == 3; };
    for (int i = 0; i < presses; ++i)
    {
        panel->_randomizeSelectedChord();
        const auto& c = record(3);
        ++types[static_cast<size_t>(c.chordType)];
        ++voicingCounts[static_cast<size_t>(c.voicingType)];
        int present = 0;
        for (size_t k = 0; k < 15; ++k)
        {
            // The drop flags are inverted here, since a tone counts as present when it is not
            // dropped. A default chord gives three.
            const bool on = k < 3 ? !(c.*flags[k]) : c.*flags[k];
            present += on;
            presentAt[k] += on;
        }
        threes += present == 3;
        fours += present == 4;
        // Pumping at intervals keeps the queue from growing to 10000 messages.
        if (i % 500 == 0)
            runMessageLoopFor(1);
    }
    // Delivers the rest of the queue, without which the count of posted messages would fall short.
    runMessageLoopFor(50);
    const auto share = [&](int n) { return static_cast<double>(n) / presses; };
    EXPECT_NEAR(share(types[0]), 0.5, 0.02);
    EXPECT_NEAR(share(types[1]), 0.25, 0.02);
    EXPECT_NEAR(share(types[2]), 0.25, 0.02);
    EXPECT_EQ(types[0] + types[1] + types[2], presses);
    // Voicing 0 has a third and voicings 1, 2, 5 and 6 a sixth each, which adds up to one. Nothing
    // is left for the other five, not even for "3rd Inv." when four tones are present.
    EXPECT_NEAR(share(voicingCounts[0]), 1.0 / 3.0, 0.02);
    for (int v : {1, 2, 5, 6})
        EXPECT_NEAR(share(voicingCounts[static_cast<size_t>(v)]), 1.0 / 6.0, 0.02) << v;
    for (int v : {3, 4, 7, 8, 9})
        EXPECT_EQ(voicingCounts[static_cast<size_t>(v)], 0) << v;
    EXPECT_EQ(threes + fours, presses);
    EXPECT_NEAR(share(threes), 0.5, 0.03);
    EXPECT_NEAR(share(fours), 0.5, 0.03);
    // Three or four of fifteen positions: each is present 3.5 / 15 of the time.
    for (size_t k = 0; k < 15; ++k)
        EXPECT_NEAR(share(presentAt[k]), 3.5 / 15.0, 0.02) << k;
    EXPECT_EQ(posted, presses) << "each press posts its degree";
    EXPECT_EQ(panel->getSelectedChord(), 3);
    for (int d : {0, 1, 2, 4, 5, 6})
        EXPECT_TRUE(record(d) == Chord{}) << "other degrees stay";
}

TEST_F(ChordGenPanelTest, TheDiceDoesNothingWithoutASelectedDegree)
{
    // A panel never laid out has no degree selected.
    QXVChordGenPanel fresh(instance.processor.get());
    // Anything the new panel does at start-up has to settle first, since the checks below expect
    // neither a hand-over nor a message.
    runMessageLoopFor(20);
    bus.messages.clear();
    const auto sequence = generator().settingsSequence();
    // The precondition of the test: with a degree selected, the dice would rightly roll.
    for (int i = 0; i < 7; ++i)
        ASSERT_FALSE(fresh.getScaleDegreePanel().getButton(i).isSelected());
    fresh._randomizeSelectedChord();
    runMessageLoopFor(20);
    EXPECT_EQ(generator().settingsSequence(), sequence);
    EXPECT_TRUE(bus.messages.empty());
}

TEST_F(ChordGenPanelTest, LeftAloneItRepaintsNothing)
{
    panel->setChordGeneratorActive(true);
    // Lets repaints from switching the panel on finish before the counter is attached.
    runMessageLoopFor(50);
    auto* counter = new RepaintCounter;
    panel->setCachedComponentImage(counter); // the panel owns it
    // A long idle stretch, so that a timer repainting without a change would show up in the count.
    runMessageLoopFor(300);
    EXPECT_EQ(counter->repaints, 0);
    // The same name again repaints nothing either.
    post("SUB_PRESET_SAVED", "CHORD_PRESET");
    EXPECT_EQ(counter->repaints, 0);
    // This deletes the counter, so its count has to be read before this line.
    panel->setCachedComponentImage(nullptr);
}

// With the node's lock held by another thread the whole time, every action of
// the panel still completes: none waits for that lock.
TEST_F(ChordGenPanelTest, NoActionWaitsForTheNodeLock)
{
    std::atomic<bool> held{false}, release{false};
    std::thread holder(
        [&]
        {
            // The lock must be taken on another thread. JUCE's critical sections can be entered
            // again by the thread that owns them, so holding it on the message thread would prove
            // nothing.
            const juce::ScopedLock lock(node().getCallbackLock());
            held = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    // The actions may start only once the lock is really taken, or the first of them could slip
    // through before it.
    while (!held)
        std::this_thread::yield();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    post("SCALE_DEGREE_PRESSED", 2);
    clickTone(3);
    chordType().setSelectedId(2, juce::sendNotificationSync);
    panel->getScaleDegreePanel()._selectButton(&panel->getScaleDegreePanel().getButton(2));
    panel->_randomizeSelectedChord();
    post("SCALE_CHANGED");
    panel->getScaleDegreePanel().copyChord(2, 5);
    const double elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    // The holder lets go only after the last action. An action that waited for the lock without a
    // time limit would hang the test here rather than fail the bound below, and one that waited
    // with a limit would add to the elapsed time.
    release = true;
    holder.join();
    // The two posts alone take about 40 ms of pumping. The rest of the bound is room for a slow
    // machine.
    EXPECT_LT(elapsed, 2000.0);
}

// Renders a held note through the processor with the chord generator on and
// measures the chord's pitches in the output.
class ChordSound : public ChordGenPanelTest
{
protected:
    // Runs after the fixture's constructor, so the panel already exists when rendering is
    // prepared. The processor must be prepared before play() sends it blocks.
    void SetUp() override
    {
        instance.processor->setRateAndBufferSizeDetails(48000.0, 512);
        instance.processor->prepareToPlay(48000.0, 512);
        state().setProperty("ChordActive", true, nullptr);
    }
    void TearDown() override { instance.processor->releaseResources(); }

    // Plays the note for about half a second and returns the left channel's last 8192 samples.
    std::vector<float> play(int note)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, 512);
        // 40 blocks of 512 samples last about 427 ms. The first 24 of them, 256 ms, are left out
        // so that the attack does not colour the measurement, and the remaining 16 give the 8192
        // samples.
        for (int block = 0; block < 40; ++block)
        {
            // A new buffer for each block is needed because the processor leaves its own MIDI
            // output in the one it is given. Reusing it would feed those notes back in.
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
            buffer.clear();
            instance.processor->processBlock(buffer, midi);
            if (block >= 24)
                out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
        }
        // About 320 ms without a held note, so that the next call does not measure the tail of
        // this one.
        for (int block = 0; block < 30; ++block) // the note released and rung out
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
            buffer.clear();
            instance.processor->processBlock(buffer, midi);
        }
        runMessageLoopFor(50); // the node's note-on messages (they select the played degree)
        return out;
    }
    // Each note's fundamental relative to the loudest of them, in dB.
    std::map<int, double> levels(const std::vector<float>& signal, std::initializer_list<int> notes)
    {
        std::map<int, double> amplitude;
        double loudest = 0.0;
        for (int n : notes)
        {
            amplitude[n] =
                tessaly::test::measure::toneAmplitude(signal, 0, signal.size(), noteHz(n), 48000.0);
            loudest = std::max(loudest, amplitude[n]);
        }
        // Overwrites the amplitudes with decibels in place. The small floor keeps the division
        // defined when the signal is silent.
        for (auto& [n, a] : amplitude)
            a = tessaly::test::measure::toDecibels(a / std::max(loudest, 1.0e-12));
        return amplitude;
    }
};

TEST_F(ChordSound, AHeldNoteSoundsItsDegreesChordAndEachEditIsHeard)
{
    // D is II of C major: its natural triad D F A, no G.
    auto sound = levels(play(62), {62, 65, 67, 69});
    EXPECT_GT(sound[62], -15.0);
    EXPECT_GT(sound[65], -15.0);
    EXPECT_GT(sound[69], -15.0);
    EXPECT_LT(sound[67], -30.0);

    // The seventh added on II (C, 72): it sounds too.
    post("SCALE_DEGREE_PRESSED", 1);
    clickTone(3);
    sound = levels(play(62), {62, 65, 69, 72, 67});
    EXPECT_GT(sound[72], -15.0);
    EXPECT_LT(sound[67], -30.0);

    // V set to "Sus. High" (1 4 5) and dropped onto II: D sounds D G A.
    post("SCALE_DEGREE_PRESSED", 4);
    chordType().setSelectedId(3, juce::sendNotificationSync);
    ASSERT_EQ(record(4).chordType, 2);
    // The copy replaces the whole record of II, so the seventh added to it above goes as well.
    // That is why 72 must be silent again.
    ASSERT_TRUE(panel->getScaleDegreePanel().copyChord(4, 1));
    sound = levels(play(62), {62, 65, 67, 69, 72});
    EXPECT_GT(sound[62], -15.0);
    EXPECT_GT(sound[67], -15.0);
    EXPECT_GT(sound[69], -15.0);
    EXPECT_LT(sound[65], -30.0) << "the third is suspended";
    EXPECT_LT(sound[72], -30.0) << "the fifth degree's shape has no seventh";
}

TEST_F(ChordSound, ARecordOfATypeTheMenuLacksSoundsFourNotesAfterAnEdit)
{
    Chord wide;
    wide.chordType = 12;
    setRecord(0, wide);
    post("SCALE_DEGREE_PRESSED", 0);
    clickTone(4); // the ninth, then off again: the record keeps its type
    clickTone(4);
    ASSERT_EQ(record(0).chordType, 12);
    // The notes the processor hands on (its processed MIDI output) for one held C.
    juce::AudioBuffer<float> buffer(2, 512);
    // A set, so a note that is started twice still counts once.
    std::set<int> notes;
    for (int block = 0; block < 8; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
        buffer.clear();
        instance.processor->processBlock(buffer, midi);
        // After processBlock the buffer holds what the processor hands on, not the single note
        // that was put in.
        for (const auto event : midi)
            if (event.getMessage().isNoteOn())
                notes.insert(event.getMessage().getNoteNumber());
    }
    // Four notes without any added tone, which agrees with type 12 allowing "3rd Inv." but not
    // "4th Inv.".
    EXPECT_EQ(notes.size(), 4u);
    // Checks the last block rendered, to show that the notes are also heard and not just present
    // as MIDI.
    EXPECT_GT(tessaly::test::measure::rms(
                  std::vector<float>(buffer.getReadPointer(0), buffer.getReadPointer(0) + 512), 0, 512),
              1.0e-4);
}
} // namespace
