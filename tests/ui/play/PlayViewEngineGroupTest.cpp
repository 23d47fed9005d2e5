/*
 * Tests the colour and active-pad rules of QXVPlayViewState, then the play view's engine rows
 * against a real processor instance. A row's switches are bound to properties in the state tree of
 * node 52, and its meter reads named channels of that same node, so the tests write the tree or
 * click a button and check that the other side follows. Tree writes reach a row at once, while
 * clicks and bus messages arrive through the message loop, which has to be run before their
 * effects are checked. The last tests render audio through the processor and destroy a row while
 * the bus lives on.
 */
#include "ui/UiTestSupport.h"

#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/play/QXVPlayViewInterface.h"
#include "ui/play/QXVTessalyPlayViewEngineGroup.h"

#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// The interface's values on their own, with counted repaints of the three
// components it lights.
TEST(PlayViewInterface, ColoursFollowThePaletteAndOnlyANewPadNumberRepaints)
{
    QXVPlayViewState state;
    // With an empty palette both getters give the fallback colour, while the derived colour is
    // still transparent black until something sets it.
    EXPECT_EQ(state.getPrimaryColour().getARGB(), 0xff8d7affu);
    EXPECT_EQ(state.getSecondaryColour().getARGB(), 0xff8d7affu);
    EXPECT_EQ(state.getDerivedColour().getARGB(), 0u);
    state.palette.push_back({juce::Colour(0xff3050c0u), 0.5});
    EXPECT_EQ(state.getPrimaryColour().getARGB(), 0xff3050c0u);
    EXPECT_EQ(state.getSecondaryColour().getARGB(), 0xff3050c0u) << "one entry: the primary";
    state.palette.push_back({juce::Colour(0xffe08020u), 0.5});
    EXPECT_EQ(state.getSecondaryColour().getARGB(), 0xffe08020u);

    juce::Component groupA, groupB, pads;
    // setCachedComponentImage hands each counter to its component, which deletes it. The array
    // keeps plain pointers and must not free them or be read after the components are gone.
    std::array<RepaintCounter*, 3> counters{new RepaintCounter, new RepaintCounter, new RepaintCounter};
    groupA.setCachedComponentImage(counters[0]);
    groupB.setCachedComponentImage(counters[1]);
    pads.setCachedComponentImage(counters[2]);
    for (auto* c : {&groupA, &groupB, &pads})
        c->setBounds(0, 0, 10, 10);
    state.macroGroups[0] = &groupA;
    state.macroGroups[1] = &groupB;
    state.xyPadGroup = &pads;
    EXPECT_EQ(state.getXYPadGroup(), &pads);

    EXPECT_TRUE(state.isActiveXYPad(0));
    const auto before = [&] { return counters[0]->repaints + counters[1]->repaints + counters[2]->repaints; };
    const int start = before();
    state.setActiveXYPad(0);
    EXPECT_EQ(before(), start) << "the held number repaints nothing";
    state.setActiveXYPad(2);
    EXPECT_TRUE(state.isActiveXYPad(2));
    EXPECT_FALSE(state.isActiveXYPad(0));
    // The total since each counter was made is exactly 1, so neither the setup nor setting the
    // held number repainted anything, and the new number repainted each component once.
    for (auto* c : counters)
        EXPECT_EQ(c->repaints, 1);
}

// A click as the framework delivers it (asynchronously), then its delivery.
void click(juce::Button& button)
{
    // The wait ends when the toggle state flips, so this suits only buttons that toggle. On
    // another button it would run to its limit and report nothing, as the result is not checked.
    // The short run afterwards delivers what the click itself posted.
    const bool before = button.getToggleState();
    button.triggerClick();
    dispatchUntil([&] { return button.getToggleState() != before; }, 1000);
    runMessageLoopFor(5);
}

// A row whose pointer the test decides.
struct HoveredRow : QXVTessalyPlayViewEngineGroup
{
    using QXVTessalyPlayViewEngineGroup::QXVTessalyPlayViewEngineGroup;
    // Read afresh at each call, so a test can change it and see the outline colour follow without
    // any mouse event.
    bool hovered = false;
    bool isPointerOverRow() const override { return hovered; }
};

class PlayViewEngineGroupTest : public ::testing::Test
{
protected:
    // A ValueTree is a handle to shared data: writing through the returned copy changes the
    // processor's own state and notifies the rows listening to it.
    juce::ValueTree node() { return instance.processor->getAudioGraphManager()->getNodeStateTree(52); }
    // The names come from the source table because they follow no pattern: the sub's switches are
    // SmartSubActive and SmartOscSoloActive.
    static const char* solo(int s) { return getSoundSourceInfo(s).soloProperty; }
    static const char* active(int s) { return getSoundSourceInfo(s).activeProperty; }

    // Declared before the instance, so the folders are in place before the processor is built and
    // stay until it has been destroyed.
    ScopedTestFolders folders;
    Instance instance;
};

TEST_F(PlayViewEngineGroupTest, EachRowBindsItsSourcesSwitchesTabAndChannels)
{
    struct Row
    {
        QXVTessalySoundSourceOptions source;
        const char* name;
        const char* active;
        const char* solo;
        // The tab that a click on the name asks for. The two oscillators share tab 0, and Sub and
        // Sampler share tab 2.
        int tab;
        const char* left;
        const char* right;
    } rows[] = {
        {QXVSoundSourceOscA, "Osc A", "Wavetable1Active", "Wavetable1SoloActive", 0, "OSC_A_LEFT",
         "OSC_A_RIGHT"},
        {QXVSoundSourceOscB, "Osc B", "Wavetable2Active", "Wavetable2SoloActive", 0, "OSC_B_LEFT",
         "OSC_B_RIGHT"},
        {QXVSoundSourceGrains, "Grains", "GranularActive", "GranularSoloActive", 1, "GRANULAR_LEFT",
         "GRANULAR_RIGHT"},
        {QXVSoundSourceSub, "Sub", "SmartSubActive", "SmartOscSoloActive", 2, "SUB_LEFT", "SUB_RIGHT"},
        {QXVSoundSourceSampler, "Sampler", "SamplerActive", "SamplerSoloActive", 2, "SAMPLER_LEFT",
         "SAMPLER_RIGHT"},
    };
    auto* synth = instance.processor->getAudioGraphManager()->getNode(52);
    ASSERT_NE(synth, nullptr);
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        // A row also posts ENGINE_SOLO_STATE_CHANGED when it is built. Listening for just these
        // two names keeps that out, so messages 0 and 1 belong to the click.
        RecordingBusListener bus(instance.processor.get(), {"INSTRUMENT_VIEW_TAB_CLICKED", "SHOW_VIEW"});
        QXVTessalyPlayViewEngineGroup row(instance.processor.get(), r.source);
        row.setSize(192, 40);
        // The buttons keep 1 pixel free above and below, 40 - 2 = 38, and the meter's 14 pixels
        // are centred: (40 - 14) / 2 = 13.
        EXPECT_EQ(row.getPowerButton().getBounds(), juce::Rectangle<int>(1, 1, 32, 38));
        EXPECT_EQ(row.getNameButton().getBounds(), juce::Rectangle<int>(48, 1, 83, 38));
        EXPECT_EQ(row.getSoloButton().getBounds(), juce::Rectangle<int>(139, 1, 32, 38));
        EXPECT_EQ(row.getMeter().getBounds(), juce::Rectangle<int>(170, 13, 10, 14));
        EXPECT_EQ(row.getPowerButton().getBoundProperty().toString(), r.active);
        EXPECT_EQ(row.getSoloButton().getBoundProperty().toString(), r.solo);
        EXPECT_EQ(row.getPowerButton().getTreeIds(), juce::Array<int>{52});
        EXPECT_EQ(row.getNameButton().getButtonText(), r.name);
        EXPECT_EQ(row.getNameButton().getTooltip(), juce::String("View ") + r.name);
        EXPECT_EQ(row.getPowerButton().getTooltip(), juce::String(r.name) + " Bypass");
        EXPECT_EQ(row.getSoloButton().getTooltip(), juce::String("Solo ") + r.name);
        EXPECT_EQ(row.getMeter().getState().node, synth);
        EXPECT_EQ(row.getMeter().getState().getChannelNames()[0], juce::StringArray(r.left));
        EXPECT_EQ(row.getMeter().getState().getChannelNames()[1], juce::StringArray(r.right));
        EXPECT_TRUE(row.getMeter().isCallingVBlankCallback());
        EXPECT_FALSE(row.getNameButton().getClickingTogglesState());

        // The name button does not toggle, so the click() helper would have no flip to wait for.
        // The messages are awaited instead, and their order matters: first the tab, then the view.
        row.getNameButton().triggerClick();
        ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() >= 2; }, 2000));
        EXPECT_EQ(bus.messages[0].name, "INSTRUMENT_VIEW_TAB_CLICKED");
        EXPECT_EQ(static_cast<int>(bus.messages[0].value1), r.tab);
        EXPECT_EQ(bus.messages[1].name, "SHOW_VIEW");
        EXPECT_EQ(static_cast<int>(bus.messages[1].value1), 0);
        EXPECT_FALSE(row.getNameButton().getToggleState());
    }
}

TEST_F(PlayViewEngineGroupTest, SoloingOneSourceClearsTheOthersAndPostsOncePerAppliedSolo)
{
    RecordingBusListener bus(instance.processor.get(), {"ENGINE_SOLO_STATE_CHANGED"});
    std::vector<std::unique_ptr<QXVTessalyPlayViewEngineGroup>> rows;
    // Rows are made in the order of the source values, so rows[s] is the row of source s, which
    // the indexing below relies on.
    for (int s = 0; s < QXVNumSoundSources; ++s)
        rows.push_back(std::make_unique<QXVTessalyPlayViewEngineGroup>(
            instance.processor.get(), static_cast<QXVTessalySoundSourceOptions>(s)));
    ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() >= 5; }, 2000));
    // The wait above ends at the fifth message. Running the loop a little longer lets a surplus
    // one arrive, so that the exact count means something; the later counts do the same.
    runMessageLoopFor(20);
    EXPECT_EQ(bus.messages.size(), 5u) << "one per row at construction";

    const auto countSoloed = [&]
    {
        int n = 0;
        for (int s = 0; s < QXVNumSoundSources; ++s)
            n += static_cast<bool>(node().getProperty(solo(s)));
        return n;
    };
    // Drops the messages from construction, so the next count belongs to this click alone.
    bus.messages.clear();
    click(rows[QXVSoundSourceOscA]->getSoloButton());
    EXPECT_TRUE(static_cast<bool>(node().getProperty(solo(QXVSoundSourceOscA))));
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000));
    runMessageLoopFor(20);
    EXPECT_EQ(bus.messages.size(), 1u) << "no other solo was on";

    bus.messages.clear();
    click(rows[QXVSoundSourceGrains]->getSoloButton());
    EXPECT_TRUE(static_cast<bool>(node().getProperty(solo(QXVSoundSourceGrains))));
    EXPECT_FALSE(static_cast<bool>(node().getProperty(solo(QXVSoundSourceOscA))));
    EXPECT_EQ(countSoloed(), 1);
    EXPECT_FALSE(rows[QXVSoundSourceOscA]->getSoloButton().getToggleState()) << "the other row follows";
    // Two solos were applied: Grains going on and, as a result, Osc A going off. Each posts its
    // own message.
    ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() >= 2; }, 2000));
    runMessageLoopFor(20);
    EXPECT_EQ(bus.messages.size(), 2u);

    // The sub-oscillator's solo lives under its own stored name.
    click(rows[QXVSoundSourceSub]->getSoloButton());
    EXPECT_TRUE(static_cast<bool>(node().getProperty("SmartOscSoloActive")));
    EXPECT_EQ(countSoloed(), 1);

    // Turning a solo off clears nothing else (the sampler's row is gone, so
    // its solo stays on beside the sub's).
    rows[QXVSoundSourceSampler].reset();
    node().setProperty(solo(QXVSoundSourceSampler), true, nullptr);
    // The sub's solo is on, so this click turns it off. Were the others cleared on that path as
    // well, the sampler's property would no longer be true.
    click(rows[QXVSoundSourceSub]->getSoloButton());
    EXPECT_FALSE(static_cast<bool>(node().getProperty("SmartOscSoloActive")));
    EXPECT_TRUE(static_cast<bool>(node().getProperty(solo(QXVSoundSourceSampler))));
}

TEST_F(PlayViewEngineGroupTest, PowerAndHoverColourTheRow)
{
    HoveredRow row(instance.processor.get(), QXVSoundSourceOscA);
    row.setSize(192, 40);
    const float quarter = juce::MathConstants<float>::halfPi;
    const auto nameColour = [&]
    {
        (void)snapshotOf(row);
        // The texts are recorded while painting, hence the snapshot first. If none was drawn the
        // result is 0, which matches no expected colour, since those are all opaque.
        const auto& texts = row.getNameButton().style->getDrawnTexts();
        return texts.empty() ? 0u : texts.front().colour.getARGB();
    };
    const auto outlineAt = [&](float scale)
    {
        const auto image = snapshotOf(row, scale);
        // The pill's top edge, midway along the row.
        return pixelAt(image, static_cast<int>(96 * scale), 0);
    };

    // Tree listeners run inside setProperty, so the row can be checked on the next line without
    // running the message loop.
    node().setProperty(active(QXVSoundSourceOscA), true, nullptr);
    EXPECT_TRUE(row.getPowerButton().getToggleState());
    EXPECT_EQ(nameColour(), 0xffe4e4ebu);
    EXPECT_EQ(row.getSoloButton().style->colourOff.getARGB(), 0xffe4e4ebu);
    EXPECT_EQ(row.getPowerButton().style->icon.rotation, 0.0f);
    EXPECT_EQ(row.getPowerButton().style->colourOn.getARGB(), 0xff8d7affu);
    EXPECT_EQ(row.getSoloButton().style->colourOn.getARGB(), 0xfffbcb15u);
    EXPECT_EQ(row.getOutlineColour().getARGB(), 0xff353d47u);
    row.hovered = true;
    EXPECT_EQ(row.getOutlineColour().getARGB(), 0xff8d7affu);
    // The outline's edge pixel may be partly transparent, so its alpha is forced to full and the
    // colour gets a wide tolerance.
    for (float scale : {1.0f, 2.0f})
        EXPECT_TRUE(colourIs(outlineAt(scale) | 0xff000000u, 0xff8d7affu, 40)) << scale;

    // The pointer is still over the row here, so the grey outline below comes from the power being
    // off. The quarter turn of the icon is also part of the off look.
    node().setProperty(active(QXVSoundSourceOscA), false, nullptr);
    EXPECT_FALSE(row.getPowerButton().getToggleState());
    EXPECT_EQ(nameColour(), 0xff6f788au);
    EXPECT_EQ(row.getSoloButton().style->colourOff.getARGB(), 0xff6f788au);
    EXPECT_FLOAT_EQ(row.getPowerButton().style->icon.rotation, quarter);
    EXPECT_EQ(row.getOutlineColour().getARGB(), 0xff353d47u) << "hovered but off";

    // A click on the power switch writes the engine's property.
    click(row.getPowerButton());
    EXPECT_TRUE(static_cast<bool>(node().getProperty(active(QXVSoundSourceOscA))));
    EXPECT_EQ(nameColour(), 0xffe4e4ebu);
}

TEST_F(PlayViewEngineGroupTest, TheMeterReadsItsSourcesChannelsOfTheSynth)
{
    QXVTessalyPlayViewEngineGroup row(instance.processor.get(), QXVSoundSourceGrains);
    row.setSize(192, 40);
    auto* synth = instance.processor->getAudioGraphManager()->getNode(52);
    ASSERT_NE(synth, nullptr);
    // The levels are set from a second thread, and the join comes before the meter is stepped, so
    // all three are in place by then. The zero on OSC_A_LEFT would show up as a bar at rest if the
    // row read the wrong source.
    std::thread(
        [&]
        {
            synth->setAmplitude("GRANULAR_LEFT", 1.0f);
            synth->setAmplitude("GRANULAR_RIGHT", 0.1f);
            synth->setAmplitude("OSC_A_LEFT", 0.0f);
        })
        .join();
    auto& meter = row.getMeter();
    // Stepping by hand keeps the result independent of screen refreshes. An amplitude of 1.0 is 0
    // dB and 0.1 is 20 * log10(0.1) = -20 dB; thirty steps bring the shown levels within 3 dB of
    // that.
    for (int i = 0; i < 30; ++i)
        meter.step(true);
    EXPECT_GT(meter.getState().levelDb[0], -3.0f);
    EXPECT_NEAR(meter.getState().levelDb[1], -20.0f, 3.0f);
    const int paints = meter.getPaintCount();
    (void)snapshotOf(row);
    EXPECT_GT(meter.getPaintCount(), paints);
    // One hidden step drops straight to the minimum, without a gradual fall.
    meter.step(false);
    EXPECT_EQ(meter.getState().levelDb[0], meter.getState().minDb) << "hidden: back to rest";
}

// The row's meter spans -60 to +12 dB in two 4-pixel bars at x 0 and 6, each
// on its own track of the row's dark grey, with the column between them left
// unpainted; the level's height is measured from the bottom.
TEST_F(PlayViewEngineGroupTest, TheMeterDrawsTwoFourPixelBarsFromMinusSixtyToTwelveDecibels)
{
    QXVTessalyPlayViewEngineGroup row(instance.processor.get(), QXVSoundSourceOscA);
    row.setSize(192, 40);
    auto& meter = row.getMeter();
    ASSERT_EQ(meter.getBounds(), juce::Rectangle<int>(170, 13, 10, 14));
    EXPECT_FLOAT_EQ(meter.getState().minDb, -60.0f);
    EXPECT_FLOAT_EQ(meter.getState().maxDb, 12.0f);

    // The range of 72 dB covers 14 rows. At -24 dB the level is 36/72 of it, so 7 rows are lit, 7
    // to 13, and the first from the top is 7. At -60 dB none is lit, and at +12 dB all are, from
    // row 0.
    const struct
    {
        float db;
        int firstLitRow; // -1: none
    } cases[] = {{-24.0f, 7}, {-60.0f, -1}, {12.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.db);
        // Written straight into the levels, with no step before the snapshot, so the meter paints
        // exactly this value.
        meter.getLevels().levelDb = {c.db, c.db};
        const auto image = snapshotOf(meter);
        for (const int x : {1, 2, 7, 8}) // inside the rounded tracks
        {
            // Stays -1 when no pixel of the column has the lit colour; the loop ends at the first
            // one that has.
            int first = -1;
            for (int y = 0; y < 14 && first < 0; ++y)
                if (coloursMatch(pixelAt(image, x, y), 0xff8d7aff, 40))
                    first = y;
            EXPECT_EQ(first, c.firstLitRow) << "column " << x;
        }
        for (int y = 0; y < 14; ++y)
            EXPECT_EQ(image.getPixelAt(5, y).getAlpha(), 0) << "the gap, row " << y;
        // Row 5 lies above the lit part at -24 dB and at -60 dB, so the track shows there. At +12
        // dB the bar covers it.
        if (c.firstLitRow != 0)
            EXPECT_TRUE(coloursMatch(pixelAt(image, 1, 5), 0xff353d47, 8)) << "the track";
    }
}

// End to end on a prepared processor holding a note with only Osc A sounding:
// the row's power switch silences the output and brings the tone back, and
// its meter reads the synth's Osc A levels.
TEST_F(PlayViewEngineGroupTest, OscAsPowerSilencesAHeldNoteAndBringsItBack)
{
    auto& processor = *instance.processor;
    constexpr int block = 512;
    processor.prepareToPlay(48000.0, block);
    auto tree = node();
    // One source on and no solo set, so switching off Osc A leaves nothing to sound. This is done
    // before the row is built, which takes its toggle state from the tree.
    for (int s = 0; s < QXVNumSoundSources; ++s)
    {
        tree.setProperty(active(s), s == QXVSoundSourceOscA, nullptr);
        tree.setProperty(solo(s), false, nullptr);
    }
    QXVTessalyPlayViewEngineGroup row(instance.processor.get(), QXVSoundSourceOscA);
    row.setSize(192, 40);
    ASSERT_TRUE(row.getPowerButton().getToggleState());

    // The same buffer carries input and output, so it needs as many channels as the larger of the
    // two, and at least the two that rmsOver reads.
    juce::AudioBuffer<float> buffer(
        juce::jmax(2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;
    // The output's RMS over the blocks after the first ten (fades and envelopes settled).
    const auto rmsOver = [&](int blocks)
    {
        double sum = 0.0;
        int counted = 0;
        for (int b = 0; b < blocks; ++b)
        {
            // Cleared before each block, or the previous output would go in again as input.
            buffer.clear();
            processor.processBlock(buffer, midi);
            // The note-on goes out with the first block only. No note-off follows, so the note
            // stays held through all the later calls.
            midi.clear();
            // The first ten blocks are rendered but not measured: rmsOver(40) measures 30 blocks,
            // 30 * 512 / 48000 = 0.32 s. With ten or fewer, nothing is counted and the jmax below
            // keeps the division from being by zero, giving 0.
            if (b < 10)
                continue;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    sum += static_cast<double>(buffer.getSample(ch, i)) * buffer.getSample(ch, i);
            counted += 2 * block;
        }
        return static_cast<float>(std::sqrt(sum / juce::jmax(1, counted)));
    };
    midi.addEvent(juce::MidiMessage::noteOn(1, 57, 0.8f), 0);
    const float playing = rmsOver(40);
    ASSERT_GT(playing, 0.01f) << "the held note sounds";
    // The row's meter reads Osc A's channels of the synth as the note plays.
    auto* synth = processor.getAudioGraphManager()->getNode(52);
    EXPECT_GT(synth->getAmplitude("OSC_A_LEFT"), 0.001f);
    auto& meter = row.getMeter();
    for (int i = 0; i < 30; ++i)
        meter.step(true);
    EXPECT_GT(meter.getState().levelDb[0], meter.getState().minDb + 10.0f);

    click(row.getPowerButton());
    ASSERT_FALSE(row.getPowerButton().getToggleState());
    EXPECT_FALSE(static_cast<bool>(tree[active(QXVSoundSourceOscA)]));
    // The note is still held, so the silence, below -100 dB, comes from the switch and not from a
    // release.
    EXPECT_LT(rmsOver(30), 1.0e-5f) << "Osc A off: silence";

    click(row.getPowerButton());
    ASSERT_TRUE(row.getPowerButton().getToggleState());
    // No new note is sent: the held one has to sound again, within about 3 dB of its first level.
    const float back = rmsOver(30);
    EXPECT_GT(back, playing * 0.7f) << "the tone is back";
    EXPECT_LT(back, playing * 1.4f);
    processor.releaseResources();
}

TEST_F(PlayViewEngineGroupTest, PresetLoadRecoloursAndTheRowLeavesNoListener)
{
    // The bus belongs to the processor, so the pointer stays valid after the row's scope below has
    // ended.
    auto* bus = instance.processor->getMessageManager();
    {
        QXVTessalyPlayViewEngineGroup row(instance.processor.get(), QXVSoundSourceSampler);
        EXPECT_TRUE(row.getListenedNames().contains("PRESET_LOAD_FINISHED"));
        // A change that reached the tree without its listeners (a state put in place).
        row.getNameButton().style->colourOff = juce::Colours::red;
        // Posted messages are delivered later by the loop, hence the wait for the red to be
        // replaced.
        bus->postMessage("PRESET_LOAD_FINISHED", {}, {}, {}, {});
        ASSERT_TRUE(
            dispatchUntil([&] { return row.getNameButton().style->colourOff != juce::Colours::red; }, 2000));
    }
    // The row is gone: a later message reaches nobody.
    bus->postMessage("PRESET_LOAD_FINISHED", {}, {}, {}, {});
    // Delivers the message while the test is still running. Nothing is asserted: a listener left
    // behind would be called here on a row that no longer exists.
    runMessageLoopFor(20);
}
} // namespace
