// The modulators' handles, response previews, tiles and the row of slot
// tiles, on a real processor: drags through the drop targets with source
// details built from the descriptions, frames and menus by hand.

#include "ui/MenuHook.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "dsp/voice/QXVFunctionalFadeOut.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/HostSimulator.h"
#include "ui/modulation/QXVModResponse.h"
#include "ui/modulation/QXVModulationDragSource.h"
#include "ui/modulation/QXVMultiModDisplay.h"
#include "ui/modulation/QXVSingleModDisplay.h"
#include "ui/toolkit/QXVKnobContainer.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <numeric>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::HostSimulator;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr int cutoff = 298;      // filter 1 cutoff
// A source's node is its index plus 3, which gives module 8 for 5, 9 for 6 and 17 for 14. The
// helpers and tests below keep using that offset, so changing one of these constants also changes
// the module numbers written out as 8, 9 and 17.
constexpr int slotOneEnv = 5;    // module 8
constexpr int slotOneLfo = 6;    // module 9
constexpr int slotThreeLfo = 14; // module 17

using Details = juce::DragAndDropTarget::SourceDetails;

// Counts graph rebuilds between its construction and its destruction. It holds a reference and
// unregisters in the destructor, so the graph has to outlive it.
struct RebuildCounter final : QXVAudioGraphManagerInterface::GraphListener
{
    explicit RebuildCounter(QXVAudioGraphManagerInterface& g) : graph(g) { graph.addGraphListener(this); }
    ~RebuildCounter() { graph.removeGraphListener(this); }
    void graphRebuilt() override { ++rebuilds; }
    QXVAudioGraphManagerInterface& graph;
    int rebuilds = 0;
};

// Replaces JUCE's global modifier state for one scope and puts the former state back at its end.
// Drop details carry no modifiers, so a test that simulates held keys during a drop has to set
// them here.
struct ScopedModifiers
{
    explicit ScopedModifiers(juce::ModifierKeys mods) : saved(juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = mods;
    }
    ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = saved; }
    juce::ModifierKeys saved;
};

// The press position equals the current position and the dragged flag is false, so the receiver
// sees a click that has not moved. The component is both the event's target and its originator,
// and the coordinates are local to it.
juce::MouseEvent mouseOn(juce::Component& c, juce::ModifierKeys mods = {}, int clicks = 1,
                         juce::Point<float> at = {10.0f, 10.0f})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at,
                            now, clicks, false);
}

class ModulationTilesTest : public ::testing::Test
{
protected:
    // The default argument gives plain tests an ordinary processor, while a derived fixture can
    // hand in its own subclass. The instance takes over the pointer.
    explicit ModulationTilesTest(
        std::unique_ptr<TessalyAudioProcessor> p = std::make_unique<TessalyAudioProcessor>())
        : instance(std::move(p))
    {
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVModulationManager& modulation() { return *pi()->getModulationManager(); }
    QXVAudioGraphManagerInterface& graph() { return *pi()->getAudioGraphManager(); }
    QXVParameter& parameter(int p) { return *pi()->getParameterManager()->getParameter(p); }
    QXVProcessorGroup& group(int g) { return *graph().getProcessorGroup(g); }
    QXVParameter& parameterOf(int module, const char* localName)
    {
        // The first match wins. A missing name records a failure without stopping the test, and
        // parameter 0 is returned only so that the reference is valid; later failures in the same
        // test may then be mere consequences.
        for (auto* candidate : pi()->getParameterManager()->getModuleParameters(module))
            if (candidate->getLocalName() == localName)
                return *candidate;
        ADD_FAILURE() << "no " << localName << " in module " << module;
        return parameter(0);
    }
    bool routed(int p, int k)
    {
        // Asks the graph itself and not the modulation manager's records. For the cutoff and
        // source 6 it looks for a cable from output 0 of node 9 to the parameter's first
        // modulation input channel plus 6.
        return graph().isConnected(k + 3, 0, parameter(p).getModuleNumber(),
                                   parameter(p).getModInputChannel() + k);
    }
    // The first modulatable parameters from `first` on that both sources may feed.
    std::vector<int> destinations(int count, int k, int other, int first = 257)
    {
        // The search ends at 1532 and may return fewer parameters than requested, even none.
        // Callers that need several assert the size, while those that take front() rely on at
        // least one match. Passing the same source twice turns the double condition into a single
        // one.
        std::vector<int> found;
        for (int p = first; p < 1533 && static_cast<int>(found.size()) < count; ++p)
            if (modulation().canAddModulation(p, k) && modulation().canAddModulation(p, other))
                found.push_back(p);
        return found;
    }
    void post(const char* name, juce::var v1 = {}, juce::var v2 = {})
    {
        // The witness listens before the message is posted, because delivery happens later on the
        // message loop. Its assertion leaves only this helper on a timeout; the calling test goes
        // on.
        RecordingBusListener witness(pi(), {name});
        pi()->getMessageManager()->postMessage(name, v1, v2, {}, {});
        ASSERT_TRUE(dispatchUntil([&] { return !witness.messages.empty(); }, 2000));
    }
    std::unique_ptr<QXVMultiModDisplay> makeRow(int width = 1000, int height = 60)
    {
        // Tile i shows group i, so with the default selection tile 0 shows slot 1's envelope. The
        // tiles are bound to their groups first and laid out afterwards.
        auto row = std::make_unique<QXVMultiModDisplay>(pi(), 9, QXVMultiModDisplayConfig{});
        for (int i = 0; i < 9; ++i)
            row->setDisplayGroup(i, i);
        row->setBounds(0, 0, width, height);
        return row;
    }

    // Members are destroyed in reverse order, so the instance goes first and the test folders are
    // still there while the processor shuts down.
    ScopedTestFolders folders;
    Instance instance;
};

} // namespace

//==============================================================================
TEST_F(ModulationTilesTest, TheHandleCarriesItsSourceAndDrawsItsDiscInTheColourOfItsState)
{
    QXVModulationDragSource handle(pi());
    handle.setKnobDiameter(13.0f);
    handle.setBounds(0, 0, 19, 19);
    // The source is set twice on purpose: the description must still have two elements afterwards,
    // a tag and an integer, and not grow with each call.
    handle.setModulationSource(6);
    handle.setModulationSource(6);
    const auto& description = handle.getDragDescription();
    ASSERT_TRUE(description.isArray());
    ASSERT_EQ(description.size(), 2);
    EXPECT_EQ(description[0].toString(), "modulation source");
    EXPECT_TRUE(description[1].isInt());
    EXPECT_EQ(static_cast<int>(description[1]), 6);
    // A disc of 13 in a square of 19 leaves 6 pixels, 3 on each side, hence the origin at (3, 3).
    EXPECT_EQ(handle.getOutline().getBounds(), juce::Rectangle<float>(3.0f, 3.0f, 13.0f, 13.0f));
    EXPECT_TRUE(handle.getTooltip().startsWith("Drag and drop modulation\n\n"));
    EXPECT_TRUE(
        handle.getTooltip().contains(juce::String::fromUTF8("\xe2\x98\x80 Hold down the Shift and Alt")));

    struct Row
    {
        const char* state;
        int selected;
        juce::uint32 disc;
    };
    const Row rows[] = {{"another source shown", 2, 0xff8d7aff}, {"its source shown", 6, 0xfffbcb15}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.state);
        // The disc's colour depends on whether the selected modulator is the handle's own source,
        // 6. The short message loop run lets the change reach the handle before the snapshot is
        // taken.
        modulation().getHighlightState().setSelectedModulator(row.selected);
        runMessageLoopFor(10);
        const auto image = snapshotOf(handle);
        // The 13-pixel disc is centred: filled at its rim inside, clear just outside.
        EXPECT_TRUE(colourIs(pixelAt(image, 9, 4), row.disc, 4));
        EXPECT_TRUE(colourIs(pixelAt(image, 14, 9), row.disc, 4));
        // The disc covers 3 to 16 on both axes, so pixel 2 lies just before it and pixel 17 beyond
        // it. Zero alpha there also shows that the handle paints no background of its own.
        EXPECT_EQ(image.getPixelAt(9, 2).getAlpha(), 0);
        EXPECT_EQ(image.getPixelAt(2, 9).getAlpha(), 0);
        EXPECT_EQ(image.getPixelAt(17, 9).getAlpha(), 0);
    }

    // Idle, the arrows point left and right; while its drag runs, up and down.
    const auto arrowAt = [&](int x, int y)
    { return colourIs(pixelAt(snapshotOf(handle), x, y), 0xff1c1f24, 24); };
    // Each probe takes a fresh snapshot, so the same lambda reports the look before and after the
    // press. The horizontal and the vertical positions are both tested, since a handle drawing all
    // four arrows would otherwise pass.
    EXPECT_FALSE(handle.arrowsPointUp());
    EXPECT_TRUE(arrowAt(6, 9));
    EXPECT_TRUE(arrowAt(12, 9));
    EXPECT_FALSE(arrowAt(9, 6));
    handle.mouseDown(mouseOn(handle));
    EXPECT_TRUE(handle.arrowsPointUp());
    EXPECT_TRUE(arrowAt(9, 6));
    EXPECT_TRUE(arrowAt(9, 12));
    EXPECT_FALSE(arrowAt(6, 9));
}

TEST_F(ModulationTilesTest, TheHandleAndTheTypeMenuShowTheCataloguesModulationTexts)
{
    const auto& texts = QXVHelpTexts::modulationControls();
    QXVModulationDragSource handle(pi());
    QXVSingleModDisplay tile(pi(), 1, false, 21);
    // Pairs each control with the catalogue entry it should show. The bare handle and the handle
    // inside a tile must both carry the drag text, so neither way of building it may skip the
    // tooltip.
    const std::pair<juce::SettableTooltipClient*, const juce::String*> table[] = {
        {&handle, &texts.dragAndDropModulation},
        {&tile.getDragSource(), &texts.dragAndDropModulation},
        {&tile.getDropdown().getDropdownBase(), &texts.modulatorType}};
    for (const auto& [control, text] : table)
        EXPECT_EQ(control->getTooltip(), *text) << text->upToFirstOccurrenceOf("\n", false, false);
    // The table above only compares controls with the catalogue; this literal pins the wording
    // itself, line breaks included, so an edit of the catalogue shows up here.
    EXPECT_EQ(texts.modulatorType, "Modulator Type\n\nChoose from a variety of modulator types for this "
                                   "slot.\n\nChanging the type will preserve all existing modulation "
                                   "assignments.");
}

TEST_F(ModulationTilesTest, ASecondPressDuringADragStartsNothingUntilTheEditorReportsItsEnd)
{
    QXVModulationDragSource handle(pi());
    handle.setBounds(0, 0, 20, 20);
    handle.setModulationSource(2);
    EXPECT_FALSE(handle.isDraggingNow());
    // The handle has no drag container above it, so no real drag can start and nothing but the bus
    // message can clear the flag.
    handle.mouseDown(mouseOn(handle));
    EXPECT_TRUE(handle.isDraggingNow()) << "no container: no drag, and the flag waits for the end notice";
    handle.mouseDown(mouseOn(handle));
    EXPECT_TRUE(handle.isDraggingNow());
    // The end of a drag arrives as a bus message. Without it the handle would stay in its dragging
    // state and ignore further presses.
    post(QXVMessageNames::GLOBAL_DRAG_FINISHED);
    EXPECT_FALSE(handle.isDraggingNow());

    // A tile's handle leaves Alt alone to the tile and starts nothing outside a drag container.
    QXVSingleModDisplay tile(pi(), 1, false, 21);
    tile.setBounds(0, 0, 109, 60);
    tile.setModulator(slotOneEnv);
    auto& tileHandle = tile.getDragSource();
    // With Alt the press belongs to the tile, which uses it for copying, so the handle's flag
    // stays false. The plain press after it stays false as well, unlike that of the bare handle
    // above, because there is no drag container.
    tileHandle.mouseDown(mouseOn(tileHandle, juce::ModifierKeys::altModifier));
    EXPECT_FALSE(tileHandle.isDraggingNow());
    tileHandle.mouseDown(mouseOn(tileHandle));
    EXPECT_FALSE(tileHandle.isDraggingNow());
}

TEST_F(ModulationTilesTest, DroppedOnTheCutoffKnobTheHandleAddsTheRoutingThenAsksForTheQuickView)
{
    group(0).setActiveSlot(1); // slot 1 shows its LFO
    ASSERT_EQ(group(0).getSelectedNodeModuleNumber(), 9);
    QXVModulationDragSource handle(pi());
    handle.setModulationSource(slotOneLfo);
    QXVKnobContainer knob(pi());
    knob.attachToParameter(cutoff);
    auto& quick = modulation().getQuickViewState();
    // The LFO is in the quick view list but source 10 is the one shown. The drop must therefore
    // ask for the LFO's view although another is already open.
    quick.quickViewModulators = {slotOneLfo};
    quick.shownModulator = 10; // another modulator's quick view is open

    struct Row
    {
        const char* name;
        float value;
        juce::ModifierKeys mods;
        float amount;
        bool biPolar;
    };
    // The expected amount depends on where the knob stands. At 0.5 it is 0.25, which ends at 0.75;
    // at 0.8 it is 0.2, which ends exactly at 1.0. Shift and Alt change only the polarity, not the
    // amount.
    const Row rows[] = {
        {"at 0.5", 0.5f, {}, 0.25f, false},
        {"at 0.8", 0.8f, {}, 0.2f, false},
        {"with Shift and Alt", 0.5f,
         juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier), 0.25f,
         true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        parameter(cutoff).setValueNotifyingHost(row.value);
        // A new listener per row, created before the drop, makes messages[0] the one that belongs
        // to this row.
        RecordingBusListener bus(pi(), {QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW});
        const Details details(handle.getDragDescription(), &handle, {});
        ASSERT_TRUE(knob.isInterestedInDragSource(details));
        {
            // The keys are held only while the drop is handled and are released before the checks,
            // so they cannot affect the interest test or the next row.
            const ScopedModifiers held(row.mods);
            knob.itemDropped(details);
        }
        EXPECT_TRUE(routed(cutoff, slotOneLfo));
        EXPECT_NEAR(modulation().getModAmount(cutoff, slotOneLfo), row.amount, 1.0e-6);
        EXPECT_EQ(modulation().getModBiPolar(cutoff, slotOneLfo), row.biPolar);
        ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000));
        EXPECT_EQ(static_cast<int>(bus.messages[0].value1), slotOneLfo);

        // Refused now: the knob is fed by that source already.
        EXPECT_FALSE(knob.isInterestedInDragSource(details));
        // The routing has to go before the next row: as long as it exists the knob refuses this
        // source, and the interest check at the top of the loop would fail.
        modulation().removeModulation(cutoff, slotOneLfo);
    }

    // Refused: a knob of the source's own node.
    QXVKnobContainer ownKnob(pi());
    // The Level parameter belongs to module 9, the LFO's own node, so accepting the drop would
    // feed the node's output back into itself.
    ownKnob.attachToParameter(parameterOf(9, "Level").getGlobalIndex());
    EXPECT_FALSE(ownKnob.isInterestedInDragSource(Details(handle.getDragDescription(), &handle, {})));
}

// Slot 1's LFO at 2 Hz routed onto filter 1's cutoff by the handle's drop:
// the centroid of the rendered spectrum swings at 2 Hz.
TEST_F(ModulationTilesTest, TheNewRoutingIsHeardAsTheSpectrumCentroidMovingAtTheLfoRate)
{
    auto& processor = *instance.processor;
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.prepareToPlay(rate, block);
    auto synth = graph().getNodeStateTree(52);
    // The note needs a sounding oscillator and an active filter; with the filter off, moving the
    // cutoff would leave the spectrum unchanged.
    synth.setProperty("Wavetable1Active", true, nullptr);
    synth.setProperty("Filter1Active", true, nullptr);
    group(0).setActiveSlot(1);
    auto& lfoRate = parameterOf(9, "Rate");
    // The mapping is chosen before the value is converted, because toNormalised works on the
    // active range. The assertion after it converts back and confirms that the rate really is 2
    // Hz.
    lfoRate.setTessalyMappingSkipModel(0); // Hz
    lfoRate.setValueNotifyingHost(QXVParameter::toNormalised(lfoRate.getActiveRange(), 2.0f));
    ASSERT_NEAR(QXVParameter::toPlain(lfoRate.getActiveRange(), lfoRate.getValue()), 2.0f, 0.05f);
    // A setting near the middle leaves the cutoff room to move in both directions.
    parameter(cutoff).setValueNotifyingHost(0.45f);

    QXVModulationDragSource handle(pi());
    handle.setModulationSource(slotOneLfo);
    QXVKnobContainer knob(pi());
    knob.attachToParameter(cutoff);
    knob.itemDropped(Details(handle.getDragDescription(), &handle, {}));
    ASSERT_TRUE(routed(cutoff, slotOneLfo));
    // Gives messages and updates pending from the drop a chance to run before the first block is
    // rendered.
    runMessageLoopFor(20);

    // Two and a half seconds of a held note; the first half second is left out.
    juce::AudioBuffer<float> buffer(juce::jmax(2, processor.getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 45, 0.8f), 0);
    std::vector<double> left;
    // 2.5 s at 48000 Hz in blocks of 512 is 234.375, truncated to 234 blocks.
    const int blocks = static_cast<int>(2.5 * rate / block);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        // The buffer is reused for each block, so without this the note would be struck again
        // every time.
        midi.clear();
        // The half second ends at sample 24000, so block 47, starting at 24064, is the first one
        // kept. This leaves the note's onset out of the centroid track.
        if (b * block >= rate / 2)
            for (int i = 0; i < block; ++i)
                left.push_back(buffer.getSample(0, i));
    }
    // The centroid of each 2048-sample window, one per 512 samples (93.75 per second).
    constexpr int window = 2048, hop = 512;
    std::vector<double> centroids;
    // The order is a power of two: 2 to the 11th is 2048, the window length. The two have to be
    // changed together.
    juce::dsp::FFT fft(11);
    juce::dsp::WindowingFunction<float> hann(window, juce::dsp::WindowingFunction<float>::hann, false);
    // JUCE's frequency-only transform works in place and needs room for twice the window length,
    // although only the first half holds input samples.
    std::vector<float> m(2 * window);
    for (size_t start = 0; start + window <= left.size(); start += hop)
    {
        // The transform has overwritten the whole buffer with its result, so it is cleared before
        // the next window is copied in.
        std::fill(m.begin(), m.end(), 0.0f);
        for (int i = 0; i < window; ++i)
            m[static_cast<size_t>(i)] = static_cast<float>(left[start + static_cast<size_t>(i)]);
        hann.multiplyWithWindowingTable(m.data(), window);
        fft.performFrequencyOnlyForwardTransform(m.data());
        double weighted = 0.0, total = 0.0;
        // Bin 0 is left out so that a constant offset cannot pull the centroid down. The last bin,
        // 1024, is half the sample rate.
        for (int k = 1; k <= window / 2; ++k)
        {
            weighted += static_cast<double>(m[static_cast<size_t>(k)]) * k;
            total += m[static_cast<size_t>(k)];
        }
        // A silent window would give a division by zero below, and the resulting value would spoil
        // the whole track.
        ASSERT_GT(total, 0.0) << "the note sounds";
        // The quotient is a bin number; one bin is 48000 / 2048 = 23.4375 Hz wide, so a centroid
        // at bin 40 stands for 937.5 Hz.
        centroids.push_back(weighted / total * rate / window);
    }
    // The mean is subtracted in the search below. Otherwise the constant part of the track would
    // leak into the lowest frequencies and could beat the LFO's movement.
    const double mean = std::accumulate(centroids.begin(), centroids.end(), 0.0) / centroids.size();
    // The strongest movement between 0.5 and 8 Hz, by a plain DFT of the centroid track.
    const double frameRate = rate / hop;
    double bestHz = 0.0, best = 0.0;
    // The track covers just under two seconds, so the peak is broad. Steps of 0.05 Hz locate its
    // top finely enough for the tolerance of 0.15 Hz.
    for (double f = 0.5; f <= 8.0; f += 0.05)
    {
        std::complex<double> sum;
        for (size_t n = 0; n < centroids.size(); ++n)
            sum += (centroids[n] - mean) *
                   std::exp(
                       std::complex<double>(0.0, -2.0 * juce::MathConstants<double>::pi * f * n / frameRate));
        if (std::abs(sum) > best)
        {
            best = std::abs(sum);
            bestHz = f;
        }
    }
    const auto [low, high] = std::minmax_element(centroids.begin(), centroids.end());
    // A strongest frequency exists even in a track of tiny random changes. Demanding a swing of
    // more than 15 percent of the mean makes the frequency check below meaningful.
    EXPECT_GT(*high - *low, 0.15 * mean) << "the cutoff moves the spectrum";
    EXPECT_NEAR(bestHz, 2.0, 0.15);
    processor.releaseResources();
}

//==============================================================================
TEST_F(ModulationTilesTest, APreviewDrawsTheHistoryOneColumnPerValueAtItsHeight)
{
    instance.processor->prepareToPlay(48000.0, 512); // the histories get their rings
    QXVModResponse preview(pi());
    preview.setBounds(0, 0, 100, 40);
    preview.setVisible(true);
    preview.setModulator(slotOneEnv, 0);
    // A preview 100 pixels wide holds 101 points, one for each column edge. Before any history is
    // read they all lie at y = 40, the height of the component.
    ASSERT_EQ(preview.getValues().size(), 101u);
    for (float y : preview.getValues())
        ASSERT_EQ(y, 40.0f) << "flat on the bottom edge";
    EXPECT_EQ(preview.getTooltip(), "View Envelope");

    auto* node = graph().getNode(slotOneEnv + 3);
    // A modulator without a destination leaves the preview idle, and an idle preview does not read
    // its history, so the routing has to exist before the frame callback.
    modulation().addModulation(destinations(1, slotOneEnv, slotOneEnv).front(), slotOneEnv, true);
    // Exactly as many values as the preview has points, so point i must show value i. The sine
    // peaks with 1 at index 25 and bottoms with 0 at index 75, which the pixel checks below use.
    std::vector<float> written;
    for (int i = 0; i < 101; ++i)
        written.push_back(
            0.5f + 0.5f * std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(i) / 100.0f));
    for (float v : written)
        node->appendLevelValue(0, v);
    auto* counter = new RepaintCounter; // the preview owns it
    // The counter takes the place of the component's cached image and so sees the repaints that
    // the preview requests, without a window on screen.
    preview.setCachedComponentImage(counter);
    preview.vBlankCallback(0.0);
    EXPECT_EQ(preview.getDestinationCount(), 1);
    // The curve keeps 5 pixels clear at the top and at the bottom: 0 lands at y = 35, 1 at y = 5
    // and 0.5 at 35 + 0.5 * (5 - 35) = 20.
    const float m = 40.0f - 5.0f;
    for (size_t i = 0; i < written.size(); ++i)
        ASSERT_FLOAT_EQ(preview.getValues()[i], m + written[i] * (5.0f - m)) << i;
    EXPECT_GT(counter->repaints, 0);
    const int repaints = counter->repaints;
    // The history has been read to its end, so a second frame finds nothing new and must not ask
    // for a repaint.
    preview.vBlankCallback(1.0);
    EXPECT_EQ(counter->repaints, repaints) << "no new value, no repaint";
    // Clearing the image deletes the counter, so the pointer must not be used from here on.
    preview.setCachedComponentImage(nullptr);

    // Drawn: the curve's top (v = 1 at column 25) lies 5 pixels below the top edge.
    const auto image = snapshotOf(preview);
    const auto lit = [&](int x, int y) { return juce::Colour(pixelAt(image, x, y)).getBrightness() > 0.3f; };
    EXPECT_TRUE(lit(25, 5));
    EXPECT_FALSE(lit(25, 2));
    // The lowest point lies at y = 35, on the border between two pixel rows, so either of them may
    // take the line.
    EXPECT_TRUE(lit(75, 34) || lit(75, 35));
    instance.processor->releaseResources();
}

// A 1 Hz LFO repeats every 100 columns: the history gets one entry per 10 ms
// of rendered audio, and the preview draws them value for value.
TEST_F(ModulationTilesTest, ARenderedOneHertzLfoRepeatsEveryHundredColumns)
{
    auto& processor = *instance.processor;
    // A block of 480 samples at 48000 Hz lasts 10 ms, the spacing of the history's entries, so
    // each rendered block should add one entry.
    processor.prepareToPlay(48000.0, 480);
    group(0).setActiveSlot(1);
    auto& lfoRate = parameterOf(9, "Rate");
    lfoRate.setTessalyMappingSkipModel(0);
    lfoRate.setValueNotifyingHost(QXVParameter::toNormalised(lfoRate.getActiveRange(), 1.0f));
    modulation().addModulation(cutoff, slotOneLfo, true);
    graph().getNodeStateTree(52).setProperty("Wavetable1Active", true, nullptr);
    runMessageLoopFor(20);

    QXVModResponse preview(pi());
    preview.setBounds(0, 0, 100, 40);
    preview.setVisible(true);
    preview.setModulator(slotOneLfo, 0);
    auto* history = graph().getNode(9)->getLevelHistory(0);
    ASSERT_NE(history, nullptr);
    // This reader has its own position in the history, so the test can follow the same entries as
    // the preview without taking any from it. Skipping what is unread makes its first entry belong
    // to the rendering below.
    QXVLevelHistory::Reader mine;
    history->skip(mine, history->getUnreadCount(mine));

    juce::AudioBuffer<float> buffer(juce::jmax(2, processor.getTotalNumOutputChannels()), 480);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 57, 0.8f), 0);
    std::vector<float> entries;
    for (int b = 0; b < 200; ++b) // two seconds
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        midi.clear();
        // Block 99 is the hundredth, which makes one second of audio. Reading here checks the pace
        // halfway; what is read is kept and extended after the loop.
        if (b == 99)
        {
            while (auto v = history->readNext(mine))
                entries.push_back(*v);
            ASSERT_NEAR(static_cast<int>(entries.size()), 100, 1) << "one entry per 10 ms";
        }
    }
    // One frame takes in everything rendered so far, about 200 entries, of which only the latest
    // 101 fit into the preview.
    preview.vBlankCallback(0.0);
    while (auto v = history->readNext(mine))
        entries.push_back(*v);
    ASSERT_NEAR(static_cast<int>(entries.size()), 200, 2);
    const float m = 35.0f;
    const auto& values = preview.getValues();
    // The newest entry belongs at the right edge. With 200 entries and 101 points, point 0 shows
    // entry 99 and point 100 shows entry 199.
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_FLOAT_EQ(values[i], m + entries[entries.size() - values.size() + i] * (5.0f - m)) << i;
    // The curve repeats after 100 columns, and not after 50.
    const auto [low, high] = std::minmax_element(entries.begin(), entries.end());
    // A flat line would repeat at any distance, so the curve must span more than half the range
    // before its period is examined.
    ASSERT_GT(*high - *low, 0.5f);
    double after100 = 0.0, after50 = 0.0;
    for (size_t i = 0; i + 100 < entries.size(); ++i)
    {
        // Both distances are summed over the same start positions. With a period of 100 entries
        // the first sum stays near zero while the second compares opposite phases.
        after100 += std::abs(entries[i + 100] - entries[i]);
        after50 += std::abs(entries[i + 50] - entries[i]);
    }
    EXPECT_LT(after100, 0.1 * after50);
    // Divides by the number of summed pairs. The average change over half a period must exceed a
    // fifth of the span, so the ratio check cannot pass merely because both sums are tiny.
    EXPECT_GT(after50 / static_cast<double>(entries.size() - 100), 0.2 * (*high - *low));
    processor.releaseResources();
}

TEST_F(ModulationTilesTest, AnIdlePreviewIsBufferedShowsItsIconAndReadsNoHistory)
{
    struct Row
    {
        int modulator;
        const char* tooltip;
    };
    const Row rows[] = {{slotOneEnv, "View Envelope"},
                        {slotOneLfo, "View Morphing LFO"},
                        {7, "View Curve Sequencer"},
                        {8, "View Envelope Follower"},
                        {41, "View Key Modulators"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.tooltip);
        QXVModResponse preview(pi());
        preview.setBounds(0, 0, 109, 40);
        preview.setModulator(row.modulator, -1);
        EXPECT_EQ(preview.getTooltip(), row.tooltip);
        // The callback has to run for an idle preview too, since that is where the preview learns
        // that its modulator has gained a destination.
        EXPECT_TRUE(preview.isCallingVBlankCallback());
    }

    instance.processor->prepareToPlay(48000.0, 512);
    QXVModResponse preview(pi());
    preview.setBounds(0, 0, 109, 40);
    preview.setVisible(true);
    preview.setModulator(slotOneEnv, 0);
    auto* node = graph().getNode(8);
    // The value is written while the envelope has no destination. The frame that follows must
    // leave it unread, and the end of the test relies on finding it still there.
    node->appendLevelValue(0, 0.75f);
    auto* history = node->getLevelHistory(0);
    preview.vBlankCallback(0.0);
    EXPECT_FALSE(preview.isActive());
    EXPECT_NE(preview.getCachedComponentImage(), nullptr) << "buffered while idle";
    for (float y : preview.getValues())
        ASSERT_EQ(y, 40.0f) << "the history was not read";
    juce::ignoreUnused(history);

    // Counts pixels close to a colour instead of testing fixed positions, so the check does not
    // depend on the icon's exact shape. The tolerance of 10 allows for some blending at its edges.
    const auto iconPixels = [&](juce::uint32 colour)
    {
        const auto image = snapshotOf(preview);
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += coloursMatch(pixelAt(image, x, y), colour, 10) ? 1 : 0;
        return count;
    };
    EXPECT_GT(iconPixels(0xff434c5a), 10) << "the idle icon";
    EXPECT_EQ(preview.getIcon().getColour().getARGB(), 0xff434c5au);
    preview.dragHover = true;
    // The idle preview is buffered, so the changed flag needs a repaint to discard the image
    // stored with the old look.
    preview.repaint();
    EXPECT_GT(iconPixels(0xffa6aec0), 10) << "the hovered icon";
    EXPECT_EQ(preview.getIcon().getColour().getARGB(), 0xffa6aec0u);

    // The value written while idle is still there once the modulator gets a destination.
    modulation().addModulation(cutoff, slotOneEnv, true);
    preview.vBlankCallback(1.0);
    EXPECT_TRUE(preview.isActive());
    // The newest value stands in the last column: 35 + 0.75 * (5 - 35) = 12.5.
    EXPECT_FLOAT_EQ(preview.getValues().back(), 35.0f + 0.75f * (5.0f - 35.0f));
    instance.processor->releaseResources();
}

// Each row sets up a matrix state, sends one press and release, and compares the bus traffic with
// one string. A right click without Alt must open a menu and send nothing; with Alt it acts like a
// plain click.
TEST_F(ModulationTilesTest, ClicksOpenTheQuickViewOrTheMatrixByTheMatrixStateAndTheKeys)
{
    constexpr int k = slotOneEnv;
    struct Row
    {
        const char* name;
        int matrixShows; // -2: closed, -3: global
        juce::ModifierKeys mods;
        const char* expected;
    };
    const auto ctrl =
        juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    const auto rightAlt =
        juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::altModifier);
    const Row rows[] = {
        {"a plain click", -2, left, "SHOW_MODULATOR_QUICK_VIEW 5 void"},
        {"the matrix showing it", k, left, "CLOSE_MOD_MATRIX, SHOW_MODULATOR_QUICK_VIEW 5 1"},
        {"the matrix on another", 9, left,
         "OPEN_MOD_MATRIX, SHOW_MODULATOR_QUICK_VIEW 5 1, SHOW_MODULATOR_QUICK_VIEW 5 1"},
        {"the global matrix", -3, left,
         "OPEN_MOD_MATRIX, SHOW_MODULATOR_QUICK_VIEW 5 1, SHOW_MODULATOR_QUICK_VIEW 5 1"},
        {"Ctrl held", -2, ctrl,
         "OPEN_MOD_MATRIX, SHOW_MODULATOR_QUICK_VIEW 5 1, SHOW_MODULATOR_QUICK_VIEW 5 1"},
        {"a right click with Alt", -2, rightAlt, "SHOW_MODULATOR_QUICK_VIEW 5 void"},
        {"a right click", -2, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), ""},
    };
    // One hook serves all rows and collects the menus of each, which is why the count is compared
    // with its value before the click.
    MenuHook menus;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        QXVSingleModDisplay tile(pi(), 1, false, 21);
        tile.setBounds(0, 0, 109, 60);
        // The group is set by hand and then read: refreshFromGroup takes the modulator from the
        // group's selected node, which for group 0 is module 8, hence source 5.
        tile.groupId = 0;
        tile.refreshFromGroup();
        ASSERT_EQ(tile.getModulator(), k);
        auto& matrix = modulation().getMatrixState();
        // The matrix state belongs to the processor and outlives the row's tile, so each row
        // starts by clearing both selections.
        matrix.setSelectedModulator(-1, {}, {});
        matrix.setSelectedParameter(-1, {}, {});
        if (row.matrixShows >= 0)
            matrix.setSelectedModulator(row.matrixShows, {}, {});
        else if (row.matrixShows == -3)
            matrix.setGlobalMatrixSelected({}, {});
        ASSERT_EQ(matrix.isGlobalMatrixSelected(), row.matrixShows == -3);
        // Listens only after the matrix has been brought into the row's state, so that only
        // messages from the click onwards are compared.
        RecordingBusListener bus(pi(), {QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW,
                                        QXVMessageNames::OPEN_MOD_MATRIX, QXVMessageNames::CLOSE_MOD_MATRIX});
        const size_t menusBefore = menus.menus.size();
        auto& preview = tile.getPreview();
        preview.mouseDown(mouseOn(preview, row.mods));
        preview.mouseUp(mouseOn(preview, row.mods));
        runMessageLoopFor(30);
        // Turns the messages into one string in the order of arrival. An absent second value is
        // written as void, so a request without it is told apart from one that carries 1.
        juce::StringArray heard;
        for (const auto& m : bus.messages)
            heard.add(m.name + (m.name == QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW
                                    ? " " + m.value1.toString() + " " +
                                          (m.value2.isVoid() ? "void" : m.value2.toString())
                                    : juce::String()));
        EXPECT_EQ(heard.joinIntoString(", "), row.expected);
        // An empty expectation stands for the menu case and demands exactly one new menu; every
        // other row must open none.
        EXPECT_EQ(menus.menus.size(), menusBefore + (juce::String(row.expected).isEmpty() ? 1u : 0u));
        if (juce::String(row.expected).startsWith("OPEN"))
        {
            // Opening the matrix also selects the clicked modulator in it, even if it showed
            // another source or the global view before.
            EXPECT_EQ(matrix.getSelectedModulator(), k);
        }
        matrix.setSelectedModulator(-1, {}, {});
        matrix.setSelectedParameter(-1, {}, {});
    }
}

TEST_F(ModulationTilesTest, TheMenuListsTheDestinationsAndItsChoicesBypassRemoveAndReset)
{
    constexpr int k = slotOneEnv;
    QXVSingleModDisplay tile(pi(), 1, false, 21);
    tile.setBounds(0, 0, 109, 60);
    tile.groupId = 0;
    tile.refreshFromGroup();
    auto& preview = tile.getPreview();
    MenuHook menus;
    const auto open = [&]
    {
        preview.mouseDown(mouseOn(preview, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
        EXPECT_TRUE(menus.hasMenu());
    };

    // Without destinations: the reset alone, or behind the matrix link.
    open();
    // Bypass and remove entries need destinations and the matrix entry needs the link, so without
    // either the reset stands alone, with no separator before it.
    EXPECT_EQ(menus.topLevel(), "Reset modulator");
    EXPECT_NE(menus.find(QXVModResponse::resetId), nullptr);
    // An answer of 0 is the popup menu's result for a dismissal; it closes the menu without
    // choosing anything.
    menus.answer(0);
    modulation().modMatrixLinked = true;
    open();
    EXPECT_EQ(menus.topLevel(), "View in Mod Matrix, -, Reset modulator");
    menus.answer(0);
    modulation().modMatrixLinked = false;

    const auto ps = destinations(3, k, k);
    ASSERT_EQ(ps.size(), 3u);
    for (int p : ps)
        modulation().addModulation(p, k, true);
    // Bypassing one of three gives the mixed state, in which the collective entry must offer to
    // bypass all.
    modulation().setModBypass(ps[1], k, true);
    const auto name = [&](int p) { return parameter(p).getDefinition().displayName; };

    struct Row
    {
        const char* name;
        std::function<int()> choose;
        std::function<void()> check;
    };
    open();
    EXPECT_EQ(menus.topLevel(), "Bypass destination >, Remove destination >, -, Reset modulator");
    ASSERT_NE(menus.find("Bypass All"), nullptr) << "some bypassed, some not";
    EXPECT_EQ(menus.find("Bypass All")->id, QXVModResponse::bypassAllId);
    // An entry's id is the parameter index plus a base, with separate bases for bypassing and
    // removing, so one destination can appear in both submenus and still be told apart.
    const auto* ticked = menus.find(ps[1] + QXVModResponse::bypassBaseId);
    ASSERT_NE(ticked, nullptr);
    EXPECT_TRUE(ticked->ticked);
    EXPECT_EQ(ticked->text, name(ps[1]));
    EXPECT_FALSE(menus.find(ps[0] + QXVModResponse::bypassBaseId)->ticked);
    EXPECT_EQ(menus.find(ps[2] + QXVModResponse::removeBaseId)->text, name(ps[2]));
    EXPECT_EQ(menus.find(QXVModResponse::removeAllId)->text, "Remove all");
    // A ticked destination chosen while not all are bypassed stays bypassed.
    menus.answer(ps[1] + QXVModResponse::bypassBaseId);
    EXPECT_TRUE(modulation().getModBypass(ps[1], k));
    open();
    // After this choice all three are bypassed, which turns the collective entry into Enable All
    // and makes a single destination's entry enable it.
    menus.answer(QXVModResponse::bypassAllId);
    for (int p : ps)
        EXPECT_TRUE(modulation().getModBypass(p, k));
    open();
    EXPECT_NE(menus.find("Enable All"), nullptr);
    menus.answer(ps[0] + QXVModResponse::bypassBaseId);
    EXPECT_FALSE(modulation().getModBypass(ps[0], k)) << "with all bypassed, a destination is enabled";
    open();
    // Only the chosen destination is cut; ps[0] is checked as well, because a wrong id offset
    // could remove a neighbour.
    menus.answer(ps[2] + QXVModResponse::removeBaseId);
    EXPECT_FALSE(routed(ps[2], k));
    EXPECT_TRUE(routed(ps[0], k));

    auto& highlight = modulation().getHighlightState();
    // The source is highlighted on purpose. Removing its last destination must clear the highlight
    // too, or it would point at a modulator that feeds nothing.
    highlight.setHighlightedModulator(k);
    open();
    menus.answer(QXVModResponse::removeAllId);
    for (int p : ps)
        EXPECT_FALSE(routed(p, k));
    EXPECT_NE(highlight.getHighlightedModulator(), k);
    EXPECT_TRUE(preview.getDestinations().empty());
    open();
    menus.answer(0);
    EXPECT_FALSE(preview.isResetPending()) << "a dismissed menu does nothing";
}

// The reset from the menu on a processor that renders on its own thread.
class ModulatorResetTest : public ModulationTilesTest
{
protected:
    ModulatorResetTest() : ModulationTilesTest(std::make_unique<CountingProcessor>()) {}
    // The cast relies on the constructor above having supplied this type. A different processor
    // would give a null pointer here.
    CountingProcessor& counting() { return *dynamic_cast<CountingProcessor*>(instance.processor.get()); }
};

// Renders on the host's thread while the message thread chooses the reset. The order to preserve
// is fade-out, reset of the node, message, fade-in, with the choice itself returning before the
// reset has happened.
TEST_F(ModulatorResetTest, AResetReturnsAtOnceAndTheOutputFadesAroundIt)
{
    constexpr int block = 256, maxBlocks = 2000;
    HostSimulator host(*instance.processor, 48000.0, block);
    host.prepare();
    graph().getNodeStateTree(52).setProperty("Wavetable1Active", true, nullptr);
    // The arrays get their full size in advance, so the callback allocates nothing while
    // rendering. 2000 blocks of 256 samples hold about 10.7 seconds.
    std::vector<float> peaks(maxBlocks, 0.0f), jumps(maxBlocks, 0.0f);
    std::atomic<int> recorded{0};
    host.onBlock = [&](bool, const juce::AudioBuffer<float>& buffer)
    {
        const int index = recorded.load();
        if (index >= maxBlocks || buffer.getNumChannels() < 2)
            return;
        // Takes the left channel of the last stereo pair, whatever the number of channels before
        // it.
        const auto* left = buffer.getReadPointer(buffer.getNumChannels() - 2);
        float peak = 0.0f, jump = 0.0f;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            peak = juce::jmax(peak, std::abs(left[i]));
            // Steps are measured only inside a block; the one from the previous block's last
            // sample to this block's first is not covered.
            if (i > 0)
                jump = juce::jmax(jump, std::abs(left[i] - left[i - 1]));
        }
        peaks[static_cast<size_t>(index)] = peak;
        jumps[static_cast<size_t>(index)] = jump;
        // The count is raised after both entries are written, so a thread that reads it finds the
        // entries below it complete.
        recorded.store(index + 1);
    };
    host.midi().addEvent(juce::MidiMessage::noteOn(1, 57, static_cast<juce::uint8>(100)), 0);
    host.runBlock(block);
    host.startThread(true);
    // Lets the note settle before the reset. It also supplies the 20 earlier blocks that the
    // comparison of steps reads further down.
    ASSERT_TRUE(host.waitForBlocks(40));

    auto& level = parameterOf(slotOneEnv + 3, "Attack");
    const float defaultValue = level.getDefaultValue();
    // Picks a value far from the default on whichever side has room: a default of 0.7 gives 0.1
    // and one of 0.2 gives 0.9. The reset therefore always has something to change.
    level.setValueNotifyingHost(defaultValue > 0.5f ? 0.1f : 0.9f);
    RecordingBusListener bus(pi(), {QXVMessageNames::MODULATOR_RESET});
    const int fadeOutsBefore = counting().fadeOuts, fadeInsBefore = counting().fadeIns;
    {
        QXVSingleModDisplay tile(pi(), 1, false, 21);
        tile.groupId = 0;
        tile.refreshFromGroup();
        // The next block to be recorded. Block before - 1 is the last one complete before the
        // reset and serves as the reference level.
        const int before = recorded.load();
        const double start = juce::Time::getMillisecondCounterHiRes();
        tile.getPreview().menuItemChosen(QXVModResponse::resetId);
        const double took = juce::Time::getMillisecondCounterHiRes() - start;
        // Loosely (a loaded machine may preempt the thread): the waiting form
        // would hold the message thread for the whole ramp.
        EXPECT_LT(took, 50.0);
        EXPECT_TRUE(tile.getPreview().isResetPending());
        EXPECT_EQ(counting().fadeOuts, fadeOutsBefore + 1);
        // Waiting pumps the message loop, which the deferred part of the reset needs. The fade-in
        // and the restored value are checked only once its message has arrived.
        ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000));
        EXPECT_EQ(static_cast<int>(bus.messages[0].value1), slotOneEnv + 3);
        EXPECT_EQ(counting().fadeIns, fadeInsBefore + 1);
        EXPECT_FLOAT_EQ(level.getValue(), defaultValue) << "the node is reset";
        // 60 blocks are 0.32 seconds, which gives the output time to return to the note's level.
        ASSERT_TRUE(host.waitForBlocks(60));
        // The thread is stopped before the arrays are evaluated, so nothing writes to them any
        // more.
        host.stopThread();

        // Heard: down to silence, then back to the note's level, with no click on the way.
        const int end = recorded.load();
        const float playing = peaks[static_cast<size_t>(before - 1)];
        ASSERT_GT(playing, 0.01f);
        float lowest = playing;
        for (int b = before; b < end; ++b)
            lowest = juce::jmin(lowest, peaks[static_cast<size_t>(b)]);
        EXPECT_LT(lowest, 0.1f * playing) << "the output faded out";
        EXPECT_GT(peaks[static_cast<size_t>(end - 1)], 0.3f * playing) << "and back in";
        float steepest = 0.0f, steadyJump = 0.0f;
        for (int b = before; b < end; ++b)
            steepest = juce::jmax(steepest, jumps[static_cast<size_t>(b)]);
        // The 20 blocks before the reset show how steep the note's own waveform is. The limit
        // follows from that, with half as much again and a small constant as margin, instead of a
        // fixed figure that would depend on the sound.
        for (int b = before - 20; b < before; ++b)
            steadyJump = juce::jmax(steadyJump, jumps[static_cast<size_t>(b)]);
        EXPECT_LE(steepest, 1.5f * steadyJump + 1.0e-3f) << "no step larger than the note's own";
    }
}

TEST_F(ModulatorResetTest, ClosingWithAResetPendingLeavesTheNodeResetAndTheOutputFadedIn)
{
    auto& level = parameterOf(slotOneEnv + 3, "Attack");
    const float defaultValue = level.getDefaultValue();
    level.setValueNotifyingHost(defaultValue > 0.5f ? 0.1f : 0.9f);
    RecordingBusListener bus(pi(), {QXVMessageNames::MODULATOR_RESET});
    const int fadeInsBefore = counting().fadeIns;
    {
        auto tile = std::make_unique<QXVSingleModDisplay>(pi(), 1, false, 21);
        tile->groupId = 0;
        tile->refreshFromGroup();
        // Starts the reset but runs no message loop afterwards, so it is still pending when the
        // scope ends and the tile is destroyed.
        tile->getPreview().menuItemChosen(QXVModResponse::resetId);
        ASSERT_TRUE(tile->getPreview().isResetPending());
    }
    // No loop has run since the choice, so the reset and the fade-in can only come from the tile's
    // destruction. Without that a closed editor would leave the output faded out.
    EXPECT_FLOAT_EQ(level.getValue(), defaultValue);
    EXPECT_EQ(counting().fadeIns, fadeInsBefore + 1);
    EXPECT_TRUE(counting().getOutputFade().isOpen() || !counting().getOutputFade().isFadingOut);
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000));
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), slotOneEnv + 3);
    // Gives a timer left behind the time to fire. A second message would mean that the reset ran
    // twice.
    runMessageLoopFor(50);
    EXPECT_EQ(bus.messages.size(), 1u) << "no timer reached the deleted preview";
}

//==============================================================================
TEST_F(ModulationTilesTest, AKindSwapMovesEveryRoutingOntoTheNewModulatorInOneRebuild)
{
    instance.processor->prepareToPlay(48000.0, 512); // a prepared graph rebuilds
    auto row = makeRow();
    auto& tile = row->getDisplay(0);
    ASSERT_EQ(tile.getModulator(), slotOneEnv);
    const int other = 0, depthDriven = 1; // macro 1 and macro 2
    const auto ps = destinations(4, slotOneEnv, slotOneEnv);
    ASSERT_EQ(ps.size(), 4u);
    auto& m = modulation();
    // Three routings from the envelope, one with depth from another source...
    m.addModulation(ps[0], slotOneEnv, true);
    // Each routing gets different settings, with one negative amount, so a value lost or swapped
    // between routings during the move shows up in the checks.
    m.setModAmount(ps[0], slotOneEnv, 0.3f);
    m.setModBypass(ps[0], slotOneEnv, true);
    m.addModulation(ps[1], slotOneEnv, true);
    m.setModAmount(ps[1], slotOneEnv, -0.4f);
    m.setModBiPolar(ps[1], slotOneEnv, true);
    m.setModRemapSkew(ps[1], slotOneEnv, 0.5f);
    m.addModulation(ps[2], slotOneEnv, true);
    m.setModAmount(ps[2], slotOneEnv, 0.6f);
    // The macro scales the envelope's routing here, so the envelope is the carrier. In the fourth
    // routing the roles are reversed, and the swap has to handle both.
    m.addDepthModulation(ps[2], other, slotOneEnv, false, true);
    m.setDepthModRange(ps[2], slotOneEnv, 0.25f);
    // ...and one whose depth the envelope drives.
    m.addModulation(ps[3], depthDriven, true);
    m.setModAmount(ps[3], depthDriven, 0.25f);
    m.addDepthModulation(ps[3], slotOneEnv, depthDriven, false, true);
    m.setDepthModRange(ps[3], depthDriven, 0.25f);
    auto& attack = parameterOf(8, "Attack");
    const float attackDefault = attack.getDefaultValue();
    attack.setValueNotifyingHost(attackDefault > 0.5f ? 0.1f : 0.9f);
    // Delivers what the setup has left pending, so that the counter and the listener created next
    // see only the swap.
    runMessageLoopFor(30);

    RebuildCounter rebuilds(graph());
    RecordingBusListener bus(pi(), {QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED});
    // Index 1 is the second entry, the LFO, whose id is 2. The synchronous notification makes the
    // tile react before the call returns.
    tile.getDropdown().getDropdownBase().setSelectedItemIndex(1, juce::sendNotificationSync);
    runMessageLoopFor(50);

    EXPECT_EQ(group(0).getSelectedNodeModuleNumber(), 9);
    EXPECT_EQ(tile.getModulator(), slotOneLfo);
    EXPECT_EQ(tile.getDropdown().getDropdownBase().getSelectedId(), 2);
    // Moving several routings one by one could rebuild the graph many times. The count of one
    // shows that the whole swap takes effect together.
    EXPECT_EQ(rebuilds.rebuilds, 1) << "one hold and release";
    ASSERT_EQ(bus.messages.size(), 1u);
    // The message carries module numbers, not source indices: the old node 8 first, then the new
    // node 9.
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 8);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value2), 9);
    for (int p : ps)
        EXPECT_FALSE(routed(p, slotOneEnv)) << p;
    EXPECT_TRUE(routed(ps[0], slotOneLfo));
    EXPECT_NEAR(m.getModAmount(ps[0], slotOneLfo), 0.3f, 1.0e-6);
    EXPECT_TRUE(m.getModBypass(ps[0], slotOneLfo));
    EXPECT_NEAR(m.getModAmount(ps[1], slotOneLfo), -0.4f, 1.0e-6);
    EXPECT_TRUE(m.getModBiPolar(ps[1], slotOneLfo));
    EXPECT_NEAR(m.getModRemapSkew(ps[1], slotOneLfo), 0.5f, 1.0e-6);
    const auto withDepth = m.getModulation(ps[2], slotOneLfo);
    EXPECT_TRUE(withDepth.depth.hasDepth);
    // The macro stays the depth source and only the carrier changes, with amount and range as
    // before.
    EXPECT_EQ(withDepth.depth.depthModulatorIndex, other);
    EXPECT_NEAR(withDepth.amount, 0.6f, 1.0e-6);
    EXPECT_NEAR(withDepth.depth.depthRange, 0.25f, 1.0e-6);
    // The routing whose depth the envelope drove: amount folded to 0.5, range kept, now from the LFO.
    const auto driven = m.getModulation(ps[3], depthDriven);
    EXPECT_TRUE(driven.depth.hasDepth);
    // The reverse case: macro 2 remains the carrier and the depth source changes from the envelope
    // to the LFO.
    EXPECT_EQ(driven.depth.depthModulatorIndex, slotOneLfo);
    EXPECT_NEAR(driven.amount, 0.5f, 1.0e-6);
    EXPECT_NEAR(driven.depth.depthRange, 0.25f, 1.0e-6);
    EXPECT_FLOAT_EQ(attack.getValue(), attackDefault) << "the envelope's state is reset";
    instance.processor->releaseResources();
}

TEST_F(ModulationTilesTest, AnAltDragOfAnLfoCopiesItIntoASlotShowingItsEnvelopeAndMovesTheRoutings)
{
    auto row = makeRow();
    group(2).setActiveSlot(1); // slot 3 shows its LFO
    // The row was built before slot 3 changed its kind. This message makes the tiles read their
    // groups again, which the two assertions below confirm.
    post(QXVMessageNames::PRESET_LOAD_FINISHED);
    auto& target = row->getDisplay(0);
    auto& source = row->getDisplay(2);
    ASSERT_EQ(source.getModulator(), slotThreeLfo);
    ASSERT_EQ(target.getModulator(), slotOneEnv);
    auto& sourceRate = parameterOf(17, "Rate");
    // An uncommon value, so that finding it in slot 1's LFO later can only mean that the settings
    // were copied.
    sourceRate.setValueNotifyingHost(0.123f);
    const int p = destinations(1, slotOneEnv, slotOneEnv).front();
    modulation().addModulation(p, slotOneEnv, true);
    modulation().setModAmount(p, slotOneEnv, 0.4f);

    // Builds the description of a copy drag by hand. It has the same two elements as a modulation
    // drag, and only the tag decides which of the two the tile accepts.
    const auto copyOf = [](int k) {
        return juce::var(juce::Array<juce::var>{juce::var("modulation copy source"), juce::var(k)});
    };
    struct Refused
    {
        const char* name;
        QXVSingleModDisplay* onto;
        int dragged;
    };
    // Shows the same envelope as the target without belonging to a group, so the refusal has to
    // come from comparing modulators and not tile objects.
    QXVSingleModDisplay twin(pi(), 1, false, 21);
    twin.setModulator(slotOneEnv);
    const Refused refused[] = {{"onto itself", &target, slotOneEnv},
                               {"onto a tile of the same modulator", &twin, slotOneEnv},
                               {"a plain modulation drag", &target, -1}};
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.name);
        const auto description =
            r.dragged >= 0
                ? copyOf(r.dragged)
                : juce::var(juce::Array<juce::var>{juce::var("modulation source"), juce::var(slotThreeLfo)});
        EXPECT_FALSE(r.onto->isInterestedInDragSource(Details(description, &target, {})));
    }

    const Details details(copyOf(slotThreeLfo), &source, {});
    ASSERT_TRUE(target.isInterestedInDragSource(details));
    target.itemDragEnter(details);
    EXPECT_TRUE(target.getPreview().dragHover);
    RecordingBusListener bus(pi(), {QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED});
    // The kinds differ, so the drop first switches slot 1 from envelope to LFO, and the routings
    // follow as in a change by menu. The settings come from the dragged LFO.
    target.itemDropped(details);
    runMessageLoopFor(30);
    EXPECT_FALSE(target.getPreview().dragHover);
    EXPECT_EQ(group(0).getSelectedNodeModuleNumber(), 9) << "slot 1 switched to its LFO";
    EXPECT_EQ(target.getModulator(), slotOneLfo);
    EXPECT_FLOAT_EQ(parameterOf(9, "Rate").getValue(), sourceRate.getValue()) << "the LFO's settings copied";
    EXPECT_TRUE(routed(p, slotOneLfo));
    EXPECT_FALSE(routed(p, slotOneEnv));
    EXPECT_NEAR(modulation().getModAmount(p, slotOneLfo), 0.4f, 1.0e-6);
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 8);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value2), 9);
}

TEST_F(ModulationTilesTest, TheOpenPopupBrightensItsTileAndBringsItToTheFront)
{
    auto row = makeRow();
    auto& tile = row->getDisplay(3);
    const int k = tile.getModulator();
    const auto inFront = [&]
    { return row->getIndexOfChildComponent(&tile) == row->getNumChildComponents() - 1; };
    // The tile must not be in front already, otherwise the check after the message would prove
    // nothing. The last child is the one drawn on top.
    ASSERT_FALSE(inFront());
    post(QXVMessageNames::MODULATOR_POPUP_OPENED, k);
    EXPECT_TRUE(tile.isPopupOpenForThis());
    EXPECT_EQ(tile.getDropdown().getStyle().textColour.getARGB(), 0xffe4e4ebu);
    EXPECT_TRUE(inFront()) << "in front of its neighbours";
    EXPECT_FALSE(row->getDisplay(2).isPopupOpenForThis());
    // The outline is drawn in the light grey (its left edge, below the header's rounding).
    EXPECT_TRUE(colourIs(pixelAt(snapshotOf(tile), 0, 30), 0xffa6aec0, 12));
    // The neighbour is sampled at the same spot; without this an outline that is always light
    // would pass.
    EXPECT_FALSE(colourIs(pixelAt(snapshotOf(row->getDisplay(2)), 0, 30), 0xffa6aec0, 12));

    // The message names no modulator, so a tile has to close on it without comparing anything.
    post(QXVMessageNames::MODULATOR_POPUP_CLOSED);
    EXPECT_FALSE(tile.isPopupOpenForThis());
    EXPECT_EQ(tile.getDropdown().getStyle().textColour.getARGB(), 0xffa6aec0u);
}

TEST_F(ModulationTilesTest, TilesAndTheRowLayTheirPartsOut)
{
    struct Row
    {
        int size;
        juce::Rectangle<int> handle, dropdown, separator, preview;
    };
    // Size 1 puts a header of 20 pixels above a preview of 109 by 40. Size 0 has no header: the
    // separator stands at x = 19 beside the handle and the preview fills the remaining 90 by 60.
    const Row rows[] = {
        {1, {1, 1, 19, 19}, {21, 1, 58, 19}, {0, 20, 109, 1}, {0, 20, 109, 40}},
        {0, {1, 1, 19, 19}, {}, {19, 0, 1, 60}, {19, 0, 90, 60}},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.size);
        QXVSingleModDisplay tile(pi(), r.size, true, 21);
        tile.setBounds(0, 0, 109, 60);
        EXPECT_EQ(tile.getDragSource().getBounds(), r.handle);
        EXPECT_EQ(tile.getDragSource().getOutline().getBounds(), juce::Rectangle<float>(3, 3, 13, 13));
        if (r.size == 1)
        {
            EXPECT_EQ(tile.getDropdown().getBounds(), r.dropdown);
        }
        EXPECT_EQ(tile.getSeparator(), r.separator);
        EXPECT_EQ(tile.getPreview().getBounds(), r.preview);
        EXPECT_EQ(tile.getShadow().isDrawingEnabled(), r.size == 1);
    }

    auto row = makeRow(1000, 60);
    // Nine tiles of 109 at a distance of 111 leave gaps of 2 pixels. The last starts at 888 and
    // ends at 997, so 3 of the 1000 pixels stay free at the right.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(row->getDisplay(i).getBounds(), juce::Rectangle<int>(i * 111, 0, 109, 60)) << i;
    EXPECT_EQ(row->getDisplay(8).getX(), 888);
    // The half-pixel inset centres a line one pixel wide on the outermost pixels, hence 999 by 59
    // for 1000 by 60.
    EXPECT_EQ(row->getOutline().getBounds(), juce::Rectangle<float>(0.5f, 0.5f, 999.0f, 59.0f));
    auto& box = row->getDisplay(4).getDropdown().getDropdownBase();
    ASSERT_EQ(box.getNumItems(), 4);
    const char* names[] = {"Env", "LFO", "Curve", "Follow"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(box.getItemText(i), names[i]);
        // Item ids start at 1 because a combo box uses 0 for no selection.
        EXPECT_EQ(box.getItemId(i), i + 1);
    }
    const int binds = row->getNumGroupBinds();
    // Binding a tile to the group it already shows must be a no-op; otherwise the dropdown would
    // be filled again and its selection disturbed.
    row->setDisplayGroup(4, 4);
    EXPECT_EQ(row->getNumGroupBinds(), binds) << "the same group rebuilds nothing";
    EXPECT_EQ(box.getNumItems(), 4);
    // Only the outer corners are rounded.
    EXPECT_EQ(row->getDisplay(0).corners, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(row->getDisplay(8).corners, (std::array<bool, 4>{false, false, true, true}));
    EXPECT_EQ(row->getDisplay(4).corners, (std::array<bool, 4>{false, false, false, false}));
    // Slot 1 covers modules 8 to 11 in the order of the dropdown, so 11 is the fourth kind.
    EXPECT_EQ(QXVMultiModDisplay::memberName(11), "Follow");

    // The amp envelope's tile writes its name where a slot's dropdown sits and shows no slot number.
    // Pixels of the header's right-hand square that change with the slot number.
    const auto numberPixels = [&](QXVSingleModDisplay& tile)
    {
        // Draws the tile with two different numbers and counts the pixels that change, so no
        // digit's shape or colour has to be known. The other number must differ from the present
        // one, hence 1 for a tile that already shows 8; the original is restored afterwards.
        const int before = tile.getSlotNumber();
        const auto one = snapshotOf(tile);
        tile.setSlotNumber(before == 8 ? 1 : 8);
        const auto other = snapshotOf(tile);
        tile.setSlotNumber(before);
        int count = 0;
        for (int y = 1; y < 20; ++y)
            for (int x = tile.getWidth() - 20; x < tile.getWidth() - 1; ++x)
                count += pixelAt(one, x, y) != pixelAt(other, x, y) ? 1 : 0;
        return count;
    };
    QXVSingleModDisplay amp(pi(), 1, true, 21);
    amp.isAmpEnvelope = true;
    amp.getDropdown().setVisible(false);
    amp.setModulator(4);
    amp.setBounds(0, 0, 78, 60);
    const auto image = snapshotOf(amp);
    int text = 0;
    // The area starts at x = 21, where a slot's dropdown would begin. The wide tolerance of 40
    // also counts the softened edges of the letters.
    for (int y = 2; y < 19; ++y)
        for (int x = 21; x < 56; ++x)
            text += coloursMatch(pixelAt(image, x, y), 0xffa6aec0, 40) ? 1 : 0;
    EXPECT_GT(text, 10) << "Amp Env";
    // The count is zero for the amp envelope even though its slot number is changed. The slot tile
    // after it proves that the measurement does notice a number where one is drawn.
    EXPECT_EQ(numberPixels(amp), 0) << "no slot number";
    EXPECT_GT(numberPixels(row->getDisplay(0)), 5) << "a slot tile's number";
}

// Alt or Ctrl changes the cursor only when held alone; Alt with Shift falls back to the dragging
// hand.
TEST_F(ModulationTilesTest, OnAGroupTileAltShowsTheCopyingCursorAndCtrlThePointingHand)
{
    auto row = makeRow();
    auto& tile = row->getDisplay(0);
    QXVSingleModDisplay key(pi(), 0, false, 21);
    key.setModulator(41);
    struct Row
    {
        const char* name;
        juce::ModifierKeys mods;
        juce::MouseCursor::StandardCursorType cursor;
    };
    const Row rows[] = {
        {"no key", {}, juce::MouseCursor::DraggingHandCursor},
        {"Alt", juce::ModifierKeys(juce::ModifierKeys::altModifier), juce::MouseCursor::CopyingCursor},
        {"Ctrl", juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), juce::MouseCursor::PointingHandCursor},
        {"Alt and Shift",
         juce::ModifierKeys(juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier),
         juce::MouseCursor::DraggingHandCursor},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        // The keys are set globally as well as passed to the callback, because cursorNow takes no
        // argument.
        const ScopedModifiers held(r.mods);
        tile.modifierKeysChanged(r.mods);
        EXPECT_TRUE(tile.getMouseCursor() == juce::MouseCursor(r.cursor));
        EXPECT_TRUE(tile.cursorNow() == juce::MouseCursor(r.cursor));
        EXPECT_TRUE(key.cursorNow() == juce::MouseCursor()) << "a tile in no group keeps its parent's";
    }
}

// A frame of a routed preview, rendered as the window renders its dirty
// rect: only the preview paints (over its copy of the tile beneath and of the
// tile's outline over it), no tile or ancestor; the pixels equal those of a
// plain paint in which every ancestor paints, also after the tile's look
// changed, and on the first, the last and a middle tile of the row.
TEST_F(ModulationTilesTest, APreviewFramePaintsOnlyThePreviewAndLooksAsAPlainPaint)
{
    instance.processor->prepareToPlay(48000.0, 512);
    // Stands in for the window's content. It fills its whole area and counts its paints, so a
    // frame that reaches the ancestors is noticed.
    struct Top : juce::Component
    {
        void paint(juce::Graphics& g) override
        {
            ++paints;
            g.fillAll(juce::Colour(0xff30343c));
        }
        int paints = 0;
    } top;
    top.setBounds(0, 0, 1020, 80);
    top.setVisible(true);
    auto row = makeRow();
    row->setTopLeftPosition(10, 10);
    top.addAndMakeVisible(*row);
    // The first and the last tile have rounded outer corners and the middle one has none, so the
    // copy beneath the preview differs between them.
    for (const int t : {0, 4, 8})
    {
        SCOPED_TRACE(t);
        auto& tile = row->getDisplay(t);
        auto& preview = tile.getPreview();
        const int k = tile.getModulator();
        ASSERT_GE(k, 0);
        // The search for a destination starts at 257, 269 and 281 for the three tiles. An active
        // preview needs a destination, as an idle one shows its icon instead.
        modulation().addModulation(destinations(1, k, k, 257 + 3 * t).front(), k, true);
        auto* node = graph().getNode(k + 3);
        const auto area = top.getLocalArea(&preview, preview.getLocalBounds());
        // Appends n values and runs one frame callback, as the display would, so the preview takes
        // them in before the snapshot.
        const auto feed = [&](int n)
        {
            for (int i = 0; i < n; ++i)
                node->appendLevelValue(0, 0.5f + 0.4f * std::sin(static_cast<float>(i) * 0.2f));
            preview.vBlankCallback(0.0);
        };
        const auto differing = [](const juce::Image& a, const juce::Image& b)
        { return countDifferingPixels(a, b, 3); };
        const auto plain = [&]
        {
            const bool was = preview.isOpaque();
            // A component that is not opaque makes everything behind it paint first. That gives
            // the reference image, and the flag is restored so that the next frame is again
            // painted the short way.
            preview.setOpaque(false);
            auto image = top.createComponentSnapshot(area);
            preview.setOpaque(was);
            return image;
        };
        // The preview is 109 pixels wide and holds 110 points, so 120 values fill it completely.
        feed(120);
        ASSERT_TRUE(preview.isActive());
        ASSERT_TRUE(preview.isOpaque());
        auto frame = top.createComponentSnapshot(area);
        EXPECT_EQ(differing(frame, plain()), 0);

        // The counts are taken after the first frame and after the plain paint, both of which may
        // paint the surroundings or build the copy.
        const int topPaints = top.paints, tilePaints = tile.getPaintCount(), own = preview.getPaintCount();
        const int copies = preview.getBackdrop().getRenderCount();
        for (int i = 0; i < 3; ++i)
        {
            feed(3);
            frame = top.createComponentSnapshot(area);
        }
        EXPECT_EQ(top.paints, topPaints) << "no ancestor paints under a preview frame";
        EXPECT_EQ(tile.getPaintCount(), tilePaints) << "nor the tile, nor its outline";
        EXPECT_EQ(preview.getPaintCount(), own + 3);
        EXPECT_EQ(preview.getBackdrop().getRenderCount(), copies);
        // Compared only after the counts have been checked, because the plain paint makes every
        // ancestor paint and would raise them.
        EXPECT_EQ(differing(frame, plain()), 0);

        // The tile's look changes: the copy follows.
        tile.drawOutline = false;
        frame = top.createComponentSnapshot(area);
        // Exactly one new copy is made for the changed outline. The old one would still show the
        // outline, and the pixel comparison after it would fail.
        EXPECT_EQ(preview.getBackdrop().getRenderCount(), copies + 1);
        EXPECT_EQ(differing(frame, plain()), 0);
        tile.drawOutline = true;
        // At scale 2 as well.
        EXPECT_EQ(differing(top.createComponentSnapshot(area, true, 2.0f),
                            [&]
                            {
                                const bool was = preview.isOpaque();
                                preview.setOpaque(false);
                                auto image = top.createComponentSnapshot(area, true, 2.0f);
                                preview.setOpaque(was);
                                return image;
                            }()),
                  0);
    }
    instance.processor->releaseResources();
}
