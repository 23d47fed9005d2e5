// The granular engine's panel, waveform strip, waveform and pattern displays
// and grain shape display on a real processor prepared at 48 kHz, and the
// grain record the synth node publishes for them: layout, bindings, states,
// drawing measured in pixels, imports into the granular engine, and the
// record's agreement with the voices.

#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "parameters/QXVValueConversions.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/MenuHook.h"
#include "ui/sources/QXVGrainShapeDisplay.h"
#include "ui/sources/QXVGranularWaveformControls.h"
#include "ui/sources/QXVGranularWaveformDisplay.h"
#include "ui/sources/QXVGranulatorPanel.h"
#include "ui/sources/QXVSampleDropTarget.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVRandomizationSlider.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <cmath>
#include <memory>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// The id that synthState() passes to the graph manager; the Granular properties these tests read
// and write are in the state tree found under it.
constexpr int synthModule = 52;

// Writes a stereo 16-bit sine at half scale and reports whether that worked. It returns false when
// the stream or the writer cannot be created, so callers assert on the result before they import
// the file.
bool writeWav(const juce::File& file, int frames, double rate = 44100.0)
{
    file.getParentDirectory().createDirectory();
    // JUCE opens an output stream on an existing file at its end, so a leftover file has to go
    // first or the new header would land behind old bytes.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream once createWriterFor has succeeded. Releasing before the null
    // check would leak the stream on failure, and not releasing would delete it twice.
    stream.release();
    juce::AudioBuffer<float> audio(2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample(c, i, 0.5f * std::sin(0.05f * static_cast<float>(i)));
    // The writer is destroyed on return, which completes the WAV header and closes the stream, so
    // the file is ready to read when the caller gets its result.
    return writer->writeFromAudioSampleBuffer(audio, 0, frames);
}

// Calls paintOverChildren alone on a transparent image. The thumbnail and other child components
// are absent, so a pixel with alpha comes from the overlay: region, layer windows, grains, grid or
// drop icon.
juce::Image paintOver(QXVGranularWaveformDisplay& display)
{
    juce::Image image(juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    juce::Graphics g(image);
    display.paintOverChildren(g);
    return image;
}

// Counts the pixels with any alpha at all, so a result of 0 means that nothing was drawn on the
// cleared image, not even an antialiased edge.
int litPixels(const juce::Image& image)
{
    int lit = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            lit += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    return lit;
}

// Gives each test its own processor, prepared at 48 kHz with 64-sample blocks. Tests drive it from
// one thread: they write rows or properties, let the message loop run, then render blocks or paint
// into images and inspect the result.
class GranulatorTest : public ::testing::Test
{
protected:
    GranulatorTest() { instance.processor->prepareToPlay(48000.0, 64); }
    ~GranulatorTest() override
    {
        // Runs the message loop until no import is running and no install is queued, for at most
        // five seconds, so that a test which started an import does not release the processor in
        // the middle of it.
        dispatchUntil(
            [this]
            { return QXVSampleImport::getNumImportsRunning() == 0 && handler().getNumQueuedInstalls() == 0; },
            5000);
        instance.processor->releaseResources();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    juce::ValueTree synthState() { return pi()->getAudioGraphManager()->getNodeStateTree(synthModule); }
    // Dereferences the lookup directly, so it may be used only while the processor's graph holds a
    // synth node; handler() depends on it in the same way.
    QXVTessalyNode& node() { return *QXVSampleImport::findSynthNode(pi()); }
    QXVTessalyNode_ContentHandler& handler() { return node().getContentHandler(); }
    QXVParameter& parameter(int row) { return *pi()->getParameterManager()->getParameter(row); }
    // Takes a value in the row's own units and converts it through the active range to the 0 to 1
    // value that the host-notifying setter expects. The short run of the message loop lets
    // asynchronous listeners react before the test continues.
    void setPlain(int row, float plain)
    {
        auto& p = parameter(row);
        p.setValueNotifyingHost(QXVParameter::toNormalised(p.getActiveRange(), plain));
        runMessageLoopFor(2);
    }
    // Writes to the synth node's state tree without an undo manager, then runs the message loop so
    // that controls which react asynchronously have caught up on return.
    void setProperty(const char* name, const juce::var& value)
    {
        synthState().setProperty(name, value, nullptr);
        runMessageLoopFor(5);
    }
    // The panel gets its full size and is made visible by hand, because JUCE components start out
    // hidden. It has no parent and no window, so tests call refresh methods directly where they
    // need the state at once.
    std::unique_ptr<QXVGranulatorPanel> makePanel()
    {
        auto panel = std::make_unique<QXVGranulatorPanel>(pi());
        panel->setBounds(0, 0, QXVGranulatorPanel::panelWidth, QXVGranulatorPanel::panelHeight);
        panel->setVisible(true);
        return panel;
    }
    // A two-second sample at the node's rate, installed into the granular engine.
    void installSample(float seconds = 2.0f)
    {
        // The length assumes the 48 kHz the fixture prepares with: the default 2.0 s gives 96000
        // frames. The tempo grid test relies on this length for the place of its lines.
        const int frames = static_cast<int>(48000.0f * seconds);
        juce::AudioBuffer<float> audio(2, frames);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample(c, i, 0.5f * std::sin(0.02f * static_cast<float>(i)));
        auto sample = std::make_shared<QXVInMemorySample>(pi()->getAudioFormatManager());
        sample->setAudio(std::move(audio), 48000.0f);
        // Goes straight to the content handler, with no file and no import involved. A display
        // that already exists may still need refreshSample(), which the tests call themselves.
        handler().installSample(QXVTessalyNode_ContentHandler::SampleTarget::granular, sample);
    }
    // Renders the given number of blocks on the calling thread. The MIDI buffer is taken by value,
    // so clearing it here leaves the caller's copy alone.
    void render(juce::MidiBuffer midi, int blocks, int size = 64)
    {
        juce::AudioBuffer<float> buffer(2, size);
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            instance.processor->processBlock(buffer, midi);
            // Only the first block carries the events. Without this the same note-on would be sent
            // again at the start of each following block.
            midi.clear();
        }
    }
    static juce::MidiBuffer noteOn(int note = 60)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(2, note, 0.9f), 0);
        return midi;
    }
    // Waits for both counts, because an import that has finished running may still have its
    // install queued. It returns false after ten seconds, so callers assert on it before they look
    // at the records.
    bool waitForImports()
    {
        return dispatchUntil(
            [this]
            { return QXVSampleImport::getNumImportsRunning() == 0 && handler().getNumQueuedInstalls() == 0; },
            10000);
    }

    // Declared ahead of the instance, so the folders exist before the processor is built and are
    // removed after it has been destroyed.
    ScopedTestFolders folders;
    Instance instance;
};

//==============================================================================
TEST_F(GranulatorTest, ThePanelIsLaidOutAsItsTableSays)
{
    auto panel = makePanel();
    auto& p = *panel;
    // Horizontal centre of a component in its parent's coordinates. The small controls above and
    // below a knob are placed from it: the Speed knob at 18 and 88 wide has its centre at 62, so a
    // 72-wide button starts at 62 - 36 = 26.
    const auto cx = [](juce::Component& c) { return c.getX() + c.getWidth() / 2; };
    // The knob styles give their sizes.
    EXPECT_EQ(p.getPositionKnob().getBounds().getWidth(), 144);
    EXPECT_EQ(p.getPositionKnob().getHeight(), 108);
    EXPECT_EQ(p.getSpanKnob().getWidth(), 110);
    EXPECT_EQ(p.getSpanKnob().getHeight(), 89);
    EXPECT_EQ(p.getSpeedKnob().getWidth(), 88);
    EXPECT_EQ(p.getSpeedKnob().getHeight(), 66);
    EXPECT_EQ(p.getSprayKnob().getWidth(), 115);
    EXPECT_EQ(p.getSprayKnob().getHeight(), 46);

    // Bounds are relative to each child's own parent, so the start and end readouts are given
    // inside the sample selection panel. Rows that use cx() check the alignment with a knob; the
    // literal bounds after the loop pin the absolute places as well.
    const std::pair<juce::Component*, juce::Rectangle<int>> table[] = {
        {&p.getPowerButton(), {1, 1, 90, 21}},
        {&p.getWaveformControls(), {6, 26, 675, 129}},
        {&p.getSampleSelectionPanel(), {303, 176, 81, 82}},
        {&p.getSampleSelectionPanel().getStartReadout(), {0, 14, 81, 29}},
        {&p.getSampleSelectionPanel().getEndReadout(), {0, 53, 81, 29}},
        {&p.getShapeDisplay(), {293, 342, 101, 42}},
        {&p.getSpeedSyncButton(), {cx(p.getSpeedKnob()) - 36, 224, 72, 16}},
        {&p.getBipolarButton(), {cx(p.getSpanKnob()) - 36, 275, 72, 16}},
        {&p.getSpanBar(), {cx(p.getSpanKnob()) - 15, 176, 30, 10}},
        {&p.getOffsetSyncButton(), {cx(p.getStereoOffsetKnob()) - 13, 204, 26, 26}},
        {&p.getStereoOffsetBar(), {cx(p.getStereoOffsetKnob()) - 15, 235, 30, 10}},
        {&p.getSizeBar(), {cx(p.getSizeKnob()) - 15, 235, 30, 10}},
        {&p.getRateModeDropdown(), {cx(p.getRateKnob()) - 36, 275, 72, 16}},
        {&p.getRateBar(), {cx(p.getRateKnob()) - 15, 176, 30, 10}},
        {&p.getFilterModeDropdown(), {cx(p.getCutoffKnob()) - 36, 224, 72, 16}},
        {&p.getBypassOverlay(), {0, 0, 687, 406}},
        {&p.getBypassOverlay().getButton(), {0, 0, 687, 23}},
    };
    for (const auto& [child, bounds] : table)
        EXPECT_EQ(child->getBounds(), bounds) << child->getName();
    // The Speed Sync button of the table: (26, 224, 72, 16) with an 88-wide knob at 18.
    EXPECT_EQ(p.getSpeedSyncButton().getBounds(), juce::Rectangle<int>(26, 224, 72, 16));
    // The Span knob starts at 99 and is 110 wide, so its centre is 154 and the 72-wide button
    // begins at 154 - 36 = 118.
    EXPECT_EQ(p.getBipolarButton().getBounds(), juce::Rectangle<int>(118, 275, 72, 16));
    EXPECT_EQ(p.getOffsetSyncButton().getBounds(), juce::Rectangle<int>(233, 204, 26, 26));

    const std::pair<juce::Component*, juce::Point<int>> knobs[] = {
        {&p.getSpeedKnob(), {18, 243}},         {&p.getSpanKnob(), {99, 182}},
        {&p.getStereoOffsetKnob(), {202, 243}}, {&p.getSizeKnob(), {397, 243}},
        {&p.getRateKnob(), {478, 182}},         {&p.getCutoffKnob(), {581, 243}},
        {&p.getPositionKnob(), {271, 165}},     {&p.getSprayKnob(), {286, 274}},
        {&p.getPitchKnob(), {18, 335}},         {&p.getFineTuneKnob(), {110, 335}},
        {&p.getShapeKnob(), {202, 335}},        {&p.getSkewKnob(), {397, 335}},
        {&p.getPanKnob(), {489, 335}},          {&p.getLevelKnob(), {581, 335}}};
    for (const auto& [child, at] : knobs)
        EXPECT_EQ(child->getPosition(), at);
    const std::pair<QXVKnobContainer*, QXVRandomizationSlider*> bottom[] = {
        {&p.getPitchKnob(), &p.getPitchBar()}, {&p.getFineTuneKnob(), &p.getFineTuneBar()},
        {&p.getShapeKnob(), &p.getShapeBar()}, {&p.getSkewKnob(), &p.getSkewBar()},
        {&p.getPanKnob(), &p.getPanBar()},     {&p.getLevelKnob(), &p.getLevelBar()}};
    // The bars of the bottom row are 30 wide, centred on their knobs, and start at 327, which is 8
    // pixels above the knobs at 335.
    for (const auto& [knob, bar] : bottom)
        EXPECT_EQ(bar->getBounds(), juce::Rectangle<int>(cx(*knob) - 15, 327, 30, 10));
}

TEST_F(GranulatorTest, ControlsAreBoundToTheirRowsAndProperties)
{
    auto panel = makePanel();
    auto& p = *panel;
    // Pairs each knob with its parameter row. The rows are fixed numbers, so a row inserted ahead
    // of them in the parameter table would shift these bindings and fail here.
    const std::pair<QXVKnobContainer*, int> knobs[] = {
        {&p.getLevelKnob(), 192},        {&p.getRateKnob(), 194},     {&p.getSizeKnob(), 196},
        {&p.getPitchKnob(), 198},        {&p.getFineTuneKnob(), 200}, {&p.getPanKnob(), 202},
        {&p.getStereoOffsetKnob(), 204}, {&p.getSpeedKnob(), 206},    {&p.getPositionKnob(), 207},
        {&p.getSpanKnob(), 208},         {&p.getSprayKnob(), 210},    {&p.getShapeKnob(), 211},
        {&p.getSkewKnob(), 213},         {&p.getCutoffKnob(), 216}};
    for (const auto& [knob, row] : knobs)
    {
        EXPECT_EQ(knob->getParameterIndex(), row);
        // The Speed, Position, Spray and Cutoff rows are left out of this check. For the other
        // knobs the randomisation amount sits in the row directly after the knob's own, for
        // example Level at 192 and its amount at 193.
        if (row != 206 && row != 207 && row != 210 && row != 216)
        {
            ASSERT_NE(knob->getRandomisationSlider(), nullptr) << row;
            EXPECT_EQ(knob->getRandomisationSlider()->getParameterIndex(), row + 1);
        }
    }
    // With the override on and an interval of 1 the pitch knob moves in whole steps, whatever
    // interval its parameter range has.
    EXPECT_TRUE(p.getPitchKnob().getKnob().useIntervalOverride);
    EXPECT_EQ(p.getPitchKnob().getKnob().intervalOverride, 1.0f);
    EXPECT_EQ(p.getSampleSelectionPanel().getStartReadout().getParameterIndex(), 188);
    EXPECT_EQ(p.getSampleSelectionPanel().getEndReadout().getParameterIndex(), 189);

    const std::pair<QXVValueTreeControlBase*, const char*> properties[] = {
        {&p.getPowerButton(), "GranularActive"},
        {&p.getSpeedSyncButton(), "GranularSpeedTessalyMapping"},
        {&p.getOffsetSyncButton(), "GranularStereoOffsetTessalyMapping"},
        {&p.getRateModeDropdown().getDropdownBase(), "GranularRateTessalyMapping"},
        {&p.getBipolarButton(), "GranularBipolarSpanActive"},
        {&p.getFilterModeDropdown().getDropdownBase(), "GranularFilterMode"}};
    for (const auto& [control, name] : properties)
        EXPECT_EQ(control->getBoundProperty().toString(), name);

    // Rate mode and filter mode store the item position.
    auto& rateMode = p.getRateModeDropdown().getDropdownBase();
    // Item ids start at 1, since JUCE keeps 0 for no selection, while the property counts from 0.
    // Id 3 must therefore be stored as 2, and id 5 of the filter dropdown as 4.
    rateMode.setSelectedId(3, juce::sendNotificationSync);
    runMessageLoopFor(5);
    EXPECT_EQ(static_cast<int>(synthState().getProperty("GranularRateTessalyMapping")), 2) << "Track";
    auto& filter = p.getFilterModeDropdown().getDropdownBase();
    filter.setSelectedId(5, juce::sendNotificationSync);
    runMessageLoopFor(5);
    EXPECT_EQ(static_cast<int>(synthState().getProperty("GranularFilterMode")), 4) << "Notch";
    EXPECT_EQ(p.getBipolarButton().getButtonText(), juce::String::fromUTF8("\xe2\x9f\xb7"));
}

TEST_F(GranulatorTest, ThePanelFollowsPowerPickerFilterLayersAndPlayback)
{
    // Set before the panel is built, so the checks that follow cover the state a new panel starts
    // in and not a later change.
    setProperty("GranularActive", false);
    auto panel = makePanel();
    auto& p = *panel;
    auto& picker = p.getSamplePicker();
    // Checks the children that simply follow power and picker. The excluded ones have further
    // conditions, such as the filter mode for Cutoff or the layer count for the span controls, and
    // are checked one by one.
    const auto othersEnabled = [&](bool expected)
    {
        for (auto* child : p.getChildren())
        {
            if (child != &picker && child != &p.getPowerButton() && child != &p.getBypassOverlay() &&
                child != &p.getCutoffKnob() && child != &p.getSpanKnob() && child != &p.getSpanBar() &&
                child != &p.getBipolarButton())
            {
                EXPECT_EQ(child->isEnabled(), expected) << child->getName();
            }
        }
    };

    // Off.
    EXPECT_TRUE(p.getBypassOverlay().isVisible());
    EXPECT_TRUE(p.getPowerButton().isEnabled());
    othersEnabled(false);
    EXPECT_FALSE(picker.isEnabled());
    EXPECT_FALSE(picker.isBrowserOpen());
    EXPECT_EQ(picker.selectorButton->getButtonText(), "Inactive");
    EXPECT_EQ(p.getPanelIcon().getColour(), juce::Colour(0xff6f788a));
    EXPECT_TRUE(p.getWaveformControls().isInactive());

    // A click on the header outside the power button switches it on.
    p.getBypassOverlay().getButton().triggerClick();
    // triggerClick() posts the click instead of performing it, so the property and the overlay
    // change only once the message loop has run.
    runMessageLoopFor(10);
    EXPECT_TRUE(static_cast<bool>(synthState().getProperty("GranularActive")));
    EXPECT_FALSE(p.getBypassOverlay().isVisible());
    othersEnabled(true);
    EXPECT_EQ(p.getPanelIcon().getColour(), juce::Colour(0xff8d7aff));
    EXPECT_FALSE(p.getWaveformControls().isInactive());

    // Filter mode 0 leaves the cutoff knob without effect and disabled; modes 1 to 4 enable it.
    // The refresh is called directly so that the check does not depend on when the panel would do
    // it by itself.
    for (int filter = 0; filter < 5; ++filter)
    {
        setProperty("GranularFilterMode", filter);
        p._refreshControls();
        EXPECT_EQ(p.getCutoffKnob().isEnabled(), filter > 0) << filter;
    }
    // The switch lies between 1.4 and 1.5, in line with a layer count rounded to the nearest whole
    // number: 1.4 is still one layer, which has nothing to spread, while 1.5 is two.
    for (const auto& [layers, enabled] : {std::pair{1.0f, false}, {1.4f, false}, {1.5f, true}, {4.0f, true}})
    {
        auto& row = parameter(191);
        row.setValueNotifyingHost(QXVParameter::toNormalised(row.getActiveRange(), layers));
        runMessageLoopFor(2);
        p._refreshControls();
        EXPECT_EQ(p.getSpanKnob().isEnabled(), enabled) << layers;
        EXPECT_EQ(p.getSpanBar().isEnabled(), enabled) << layers;
        EXPECT_EQ(p.getBipolarButton().isEnabled(), enabled) << layers;
    }

    // The picker open: everything else but the power button disabled, the icon not drawn.
    picker.setBrowserOpen(true);
    othersEnabled(false);
    // The loop above ended with four layers, which enables the span knob, so it can be disabled
    // here only because the picker is open.
    EXPECT_FALSE(p.getSpanKnob().isEnabled());
    EXPECT_TRUE(p.getPowerButton().isEnabled());
    {
        // wasIconDrawn() tells about a paint that has happened, so the panel has to be painted
        // into an image before each check.
        juce::Image image(juce::Image::ARGB, 687, 406, true);
        juce::Graphics g(image);
        p.paint(g);
    }
    EXPECT_FALSE(p.wasIconDrawn());
    picker.setBrowserOpen(false);
    othersEnabled(true);
    {
        juce::Image image(juce::Image::ARGB, 687, 406, true);
        juce::Graphics g(image);
        p.paint(g);
    }
    EXPECT_TRUE(p.wasIconDrawn());

    // Switching off with the picker open closes it.
    picker.setBrowserOpen(true);
    p.getPowerButton().triggerClick();
    runMessageLoopFor(10);
    EXPECT_FALSE(static_cast<bool>(synthState().getProperty("GranularActive")));
    EXPECT_FALSE(picker.isBrowserOpen());

    // The position knob and the sample selection panel occupy the same area, so exactly one of
    // them may show: the knob in mode 0, the start and end readouts in the other three.
    for (const auto& [mode, positionShown] : {std::pair{0, true}, {2, false}, {1, false}, {3, false}})
    {
        setProperty("GranularPlaybackMode", mode);
        p._updatePositionControls();
        EXPECT_EQ(p.getPositionKnob().isVisible(), positionShown) << mode;
        EXPECT_EQ(p.getSampleSelectionPanel().isVisible(), !positionShown) << mode;
    }
    EXPECT_EQ(p.getSampleSelectionPanel().getPosition(), juce::Point<int>(303, 176));
}

TEST_F(GranulatorTest, ADispatchSwitchesTheEngineOnOnceAndReadoutsMoveTheMarkers)
{
    setProperty("GranularActive", false);
    installSample();
    auto panel = makePanel();
    auto& p = *panel;
    int writes = 0;
    // Counts changes of GranularActive, not calls to set it: a ValueTree tells its listeners only
    // when the value differs from the stored one.
    struct Counter : juce::ValueTree::Listener
    {
        int& count;
        explicit Counter(int& c) : count(c) {}
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& id) override
        {
            count += id == juce::Identifier("GranularActive") ? 1 : 0;
        }
    } counter(writes);
    // JUCE keeps listeners with the ValueTree object they were added to, not with the shared data.
    // The tree is held in a local here because a listener added to the temporary returned by
    // synthState() would disappear with it.
    auto state = synthState();
    state.addListener(&counter);
    pi()->getMessageManager()->postMessage(QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR, {}, {}, {},
                                           {});
    // The message is posted, so the panel handles it during this run of the loop; a check made
    // before it would still see the engine off.
    runMessageLoopFor(20);
    EXPECT_TRUE(p.isEngineOn());
    EXPECT_TRUE(static_cast<bool>(state.getProperty("GranularActive")));
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(p.getBypassOverlay().isVisible());
    pi()->getMessageManager()->postMessage(QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR, {}, {}, {},
                                           {});
    runMessageLoopFor(20);
    EXPECT_EQ(writes, 1) << "already on: nothing changes";
    state.removeListener(&counter);

    // The markers show only outside mode 0, so the playback mode is changed before the readouts
    // are used to move them.
    setProperty("GranularPlaybackMode", 1);
    p._refreshControls();
    auto& display = p.getWaveformControls().getDisplay();
    auto& group = display.getMarkerGroup();
    auto& start = p.getSampleSelectionPanel().getStartReadout().getSlider();
    auto& end = p.getSampleSelectionPanel().getEndReadout().getSlider();
    end.setValue(0.75, juce::sendNotificationSync);
    start.setValue(0.25, juce::sendNotificationSync);
    runMessageLoopFor(5);
    // One pixel as a fraction of the waveform, 1/592 or about 0.0017. The rows may be off by two
    // of these, about 0.0034, which leaves room for rounding to a marker's pixel position.
    const double pixel = 1.0 / display.getWidth();
    EXPECT_NEAR(group.getStartMarker().getCentreX(), 0.25 * display.getWidth(), 1.0);
    EXPECT_NEAR(group.getEndMarker().getCentreX(), 0.75 * display.getWidth(), 1.0);
    EXPECT_NEAR(parameter(188).getValue(), 0.25, 2.0 * pixel);
    EXPECT_NEAR(parameter(189).getValue(), 0.75, 2.0 * pixel);

    // A marker drag moves the readouts.
    parameter(188).setValueNotifyingHost(0.4f);
    runMessageLoopFor(5);
    EXPECT_NEAR(start.getValue(), 0.4, 1e-4);
}

//==============================================================================
TEST_F(GranulatorTest, TheStripIsLaidOutAndItsDropdownsStoreTheirValues)
{
    setProperty("GranularActive", true);
    auto panel = makePanel();
    auto& strip = panel->getWaveformControls();
    // The semitone, fixed note, ratio and scale note readouts share one rectangle on purpose: the
    // tuning mode decides which of them shows, as the loop at the end of this test checks.
    const std::pair<juce::Component*, juce::Rectangle<int>> table[] = {
        {&strip.getLayersReadout(), {1, 12, 81, 32}},
        {&strip.getPatternDisplay(), {14, 73, 57, 7}},
        {&strip.getPatternDropdown(), {1, 105, 81, 14}},
        {&strip.getDisplay(), {82, 16, 592, 97}},
        {&strip.getRootNoteReadout(), {83, 1, 116, 15}},
        {&strip.getOctaveReadout(), {201, 1, 115, 15}},
        {&strip.getSemitoneReadout(), {318, 1, 115, 15}},
        {&strip.getFixedNoteReadout(), {318, 1, 115, 15}},
        {&strip.getRatioReadout(), {318, 1, 115, 15}},
        {&strip.getScaleNoteReadout(), {318, 1, 115, 15}},
        {&strip.getTuningModeDropdown(), {434, 1, 116, 15}},
        {&strip.getPunchButton(), {551, 1, 123, 15}},
        {&strip.getPlaybackModeDropdown(), {83, 113, 143, 15}},
        {&strip.getReverseButton(), {227, 113, 118, 15}},
        {&strip.getDirectionDropdown(), {346, 113, 204, 15}},
        {&strip.getGainReadout(), {551, 113, 123, 15}}};
    for (const auto& [child, bounds] : table)
        EXPECT_EQ(child->getBounds(), bounds);

    auto& pattern = strip.getPatternDropdown().getDropdownBase();
    // The item is looked up by its text, so the check holds whatever the order of the menu, and
    // the stored number has to belong to the name: 1 for Even and 5 for Strike.
    for (const auto& [text, stored] : {std::pair{"Even", 1}, {"Strike", 5}})
    {
        for (int i = 0; i < pattern.getNumItems(); ++i)
            if (pattern.getItemText(i) == text)
                pattern.setSelectedId(pattern.getItemId(i), juce::sendNotificationSync);
        runMessageLoopFor(5);
        EXPECT_EQ(static_cast<int>(synthState().getProperty("GranularLayerMode")), stored) << text;
    }

    auto& playback = strip.getPlaybackModeDropdown().getDropdownBase();
    ASSERT_EQ(playback.getNumItems(), 4);
    EXPECT_EQ(playback.getItemText(0), "Free");
    EXPECT_EQ(playback.getItemText(1), "One-Shot");
    EXPECT_EQ(playback.getItemText(2), juce::String::fromUTF8("Loop \xe2\x86\x92"));
    EXPECT_EQ(playback.getItemText(3), juce::String::fromUTF8("Loop \xe2\x86\x92 \xe2\x86\x90"));
    // Here the stored value equals the item's index. The position knob must follow the property
    // without an explicit call to the panel's update methods, in contrast to the panel test above.
    for (int index = 0; index < 4; ++index)
    {
        playback.setSelectedItemIndex(index, juce::sendNotificationSync);
        runMessageLoopFor(5);
        EXPECT_EQ(static_cast<int>(synthState().getProperty("GranularPlaybackMode")), index);
        EXPECT_EQ(panel->getPositionKnob().isVisible(), index == 0);
    }
    auto& direction = strip.getDirectionDropdown().getDropdownBase();
    ASSERT_EQ(direction.getNumItems(), 3);
    EXPECT_EQ(direction.getItemText(2), "Random");
    direction.setSelectedItemIndex(2, juce::sendNotificationSync);
    runMessageLoopFor(5);
    EXPECT_EQ(static_cast<int>(synthState().getProperty("GranularGrainDirectionMode")), 2);

    auto& tuning = strip.getTuningModeDropdown().getDropdownBase();
    // Steps through the four tuning modes; in each one exactly one of the four overlapping
    // readouts may be visible, or they would be drawn over each other.
    for (int mode = 0; mode < 4; ++mode)
    {
        tuning.setSelectedItemIndex(mode, juce::sendNotificationSync);
        runMessageLoopFor(5);
        EXPECT_EQ(strip.getSemitoneReadout().isVisible(), mode == 0);
        EXPECT_EQ(strip.getFixedNoteReadout().isVisible(), mode == 1);
        EXPECT_EQ(strip.getRatioReadout().isVisible(), mode == 2);
        EXPECT_EQ(strip.getScaleNoteReadout().isVisible(), mode == 3);
    }
    // Both note readouts carry the caption "Note" but are bound to different rows, 185 and 187, so
    // only the row tells them apart.
    EXPECT_EQ(strip.getFixedNoteReadout().getParameterIndex(), 185);
    EXPECT_EQ(strip.getScaleNoteReadout().getParameterIndex(), 187);
    EXPECT_EQ(strip.getFixedNoteReadout().getLookAndFeelOfSlider().caption, "Note");
    EXPECT_EQ(strip.getScaleNoteReadout().getLookAndFeelOfSlider().caption, "Note");
    EXPECT_TRUE(strip.getGainReadout().resetEnabled);
    EXPECT_EQ(strip.getGainReadout().resetValue, 6.0f);
}

TEST_F(GranulatorTest, PunchFollowsAPresetAndTheStripGreysOutWhileOff)
{
    setProperty("GranularActive", true);
    // Written before the panel is built so that the button starts with the text "Off" and the
    // later change to "On" can come only from the refresh.
    setProperty("GranularFirstGrainRect", false);
    auto panel = makePanel();
    auto& strip = panel->getWaveformControls();
    EXPECT_EQ(strip.getPunchButton().getButtonText(), "Off");
    // A preset sets the toggle without a click; the refresh on its message brings the text.
    strip.getPunchButton().setToggleState(true, juce::dontSendNotification);
    pi()->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {});
    runMessageLoopFor(20);
    EXPECT_EQ(strip.getPunchButton().getButtonText(), "On");

    installSample();
    auto& display = strip.getDisplay();
    display.refreshSample();
    // Establishes the active state with a visible thumbnail first, so that its disappearance
    // further down is caused by the power button.
    strip.setInactive(false);
    EXPECT_TRUE(display.getThumbnail().isVisible());
    panel->getPowerButton().triggerClick();
    runMessageLoopFor(10);
    ASSERT_TRUE(strip.isInactive());
    // JUCE stores a component's alpha in eight bits, so the expected value is a whole number of
    // steps: 77/255, about 0.302. Comparing with a rounded decimal would miss the tight tolerance.
    for (auto* child : strip.getChildren())
        EXPECT_NEAR(child->getAlpha(), 77.0f / 255.0f, 1e-6);
    EXPECT_FALSE(display.isEnabled());
    EXPECT_FALSE(display.getThumbnail().isVisible());
    EXPECT_FALSE(display.getBrowseButton().isVisible());
}

//==============================================================================
TEST_F(GranulatorTest, TheDisplayShowsMarkersOrPadAndWindowsWrapByMode)
{
    setProperty("GranularActive", true);
    installSample();
    auto panel = makePanel();
    auto& display = panel->getWaveformControls().getDisplay();
    display.refreshSample();
    ASSERT_TRUE(display.hasSample());
    ASSERT_EQ(display.getBounds().getWidth(), 592);
    EXPECT_EQ(display.getPositionPad().getHandleBounds().getWidth(), 14.0f);
    EXPECT_EQ(display.getPositionPad().getHandleBounds().getHeight(), 97.0f);
    EXPECT_EQ(display.getPositionPad().getThirdParameter(), &parameter(210));
    // The size handed to computeLayerWindows, equal to the display's laid-out size, so path
    // coordinates can be read as pixels of the display.
    const float W = 592.0f, H = 97.0f;
    setPlain(191, 1.0f);
    setPlain(210, 0.2f); // spray: windows 118.4 wide

    for (const auto& [mode, markers, wraps] :
         {std::tuple{0, false, true}, {1, true, false}, {2, true, true}, {3, true, true}})
    {
        SCOPED_TRACE(mode);
        setProperty("GranularPlaybackMode", mode);
        display.updatePlaybackModeView();
        EXPECT_EQ(display.getMarkerGroup().isVisible(), markers);
        EXPECT_EQ(display.getPositionPad().isVisible(), !markers);
        // Position 0.02 lies 11.8 pixels from the left edge. A window 118.4 wide centred there
        // runs from about -47 to 71. When the mode wraps, a second piece begins near 545 and takes
        // the path's bounds past the right edge; in mode 1 they end near 71.
        display.computeLayerWindows(0.02f, W, H);
        const auto box = display.getLayerPath().getBounds();
        EXPECT_LT(box.getX(), 0.0f) << "the window runs past the left edge";
        EXPECT_EQ(box.getRight() > W - 1.0f, wraps) << "and continues at the right edge when wrapping";
    }

    // Region: the whole width in Free, start to end marker otherwise.
    setProperty("GranularPlaybackMode", 0);
    display.updatePlaybackModeView();
    // With spray at 0 the layer windows have no width, so the pixels probed near both edges show
    // the region itself and not a window that happens to cover them.
    setPlain(210, 0.0f);
    const auto free = paintOver(display);
    EXPECT_GT(free.getPixelAt(2, 90).getAlpha(), 0);
    EXPECT_GT(free.getPixelAt(589, 90).getAlpha(), 0);
    setProperty("GranularPlaybackMode", 2);
    display.updatePlaybackModeView();
    // The region now runs from 0.5 × 592 = 296 to 0.75 × 592 = 444. The probe at x = 100 is
    // therefore outside and the one at x = 360 inside.
    parameter(188).setValueNotifyingHost(0.5f);
    parameter(189).setValueNotifyingHost(0.75f);
    runMessageLoopFor(5);
    const auto loop = paintOver(display);
    EXPECT_EQ(loop.getPixelAt(100, 90).getAlpha(), 0) << "outside the region";
    EXPECT_GT(loop.getPixelAt(360, 90).getAlpha(), 0) << "inside the region";
}

TEST_F(GranulatorTest, LayerPositionsAndColoursFollowSpanAndPolarity)
{
    setProperty("GranularActive", true);
    auto panel = makePanel();
    auto& display = panel->getWaveformControls().getDisplay();
    setPlain(191, 4.0f);
    setPlain(208, 1.0f);
    // Confirms the value the display will read for the span, not just the one written, since the
    // expected positions below assume a span of exactly 1.
    ASSERT_NEAR(QXVGranularValues::presentPlain(&node(), &parameter(208)), 1.0f, 1e-5);
    setProperty("GranularBipolarSpanActive", false);
    display.computeLayerWindows(0.3f, 592.0f, 97.0f);
    ASSERT_EQ(display.getNumLayers(), 4);
    // Layer i sits at the position plus i/4 of the span, wrapped into 0 to 1. The fourth layer
    // comes to 0.3 + 0.75 = 1.05 and appears at 0.05.
    const float unipolar[] = {0.3f, 0.55f, 0.8f, 0.05f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(display.getLayerPosition(i), unipolar[i], 1e-5) << i;
        // The blend factor is i divided by the layer count, so the first layer has the pure start
        // colour and the last of four is three quarters of the way to the other, not all the way.
        // The alpha is applied after blending.
        const auto expected = juce::Colour(0xfff2f2f5).interpolatedWith(juce::Colour(0xff57a7e1), i / 4.0f);
        EXPECT_EQ(display.getLayerColour(i), expected.withAlpha(static_cast<juce::uint8>(0xbf))) << i;
    }
    setProperty("GranularBipolarSpanActive", true);
    display.computeLayerWindows(0.3f, 592.0f, 97.0f);
    for (int i = 0; i < 4; ++i)
    {
        // The bipolar spread is the unipolar one shifted left by (4 - 1) / 8 = 0.375, so the
        // layers lie evenly around the position. Layer 0 comes to 0.3 - 0.375 = -0.075, and
        // subtracting the floor wraps it to 0.925.
        const float s = i / 4.0f - 0.375f;
        const float x = 0.3f + s;
        EXPECT_NEAR(display.getLayerPosition(i), x - std::floor(x), 1e-5) << i;
    }
    setPlain(191, 1.0f);
    display.computeLayerWindows(0.3f, 592.0f, 97.0f);
    ASSERT_EQ(display.getNumLayers(), 1);
    EXPECT_NEAR(display.getLayerPosition(0), 0.3f, 1e-6) << "one bipolar layer sits at the position";
}

TEST_F(GranulatorTest, TheFollowedVoicesGrainsAreDrawnFromThePublishedRecord)
{
    setProperty("GranularActive", true);
    setProperty("GranularPlaybackMode", 0);
    installSample();
    setPlain(191, 4.0f);
    auto panel = makePanel();
    auto& display = panel->getWaveformControls().getDisplay();
    display.refreshSample();
    // Has to come before rendering: the synth node publishes grain records only while someone
    // requests them, and following is what makes the display request them.
    display.setFollowingGrains(true);
    // 200 blocks of 64 samples are about 267 ms at 48 kHz, enough for the held note to have grains
    // running when the record is taken.
    render(noteOn(), 200);
    ASSERT_TRUE(display.takeGrainRecord());
    const auto& record = display.getGrainRecord();
    ASSERT_GE(record.voice, 0);
    ASSERT_TRUE(record.active != 0);
    ASSERT_GT(record.numGrains, 0);

    const auto image = paintOver(display);
    EXPECT_TRUE(display.wereGrainsDrawn());
    const float W = 592.0f, H = 97.0f;
    int bright = 0, probed = 0;
    for (int i = 0; i < record.numGrains; ++i)
        for (const auto& c :
             QXVGranularWaveformDisplay::grainDotCentres(record.grains[static_cast<size_t>(i)], 4, W, H))
        {
            const int x = juce::roundToInt(c.x), y = juce::roundToInt(c.y);
            // Skips dots on or beyond the outermost pixels, where they would be cut off or the
            // probe would fall outside the image.
            if (x < 1 || x >= 591 || y < 1 || y >= 96)
                continue;
            ++probed;
            bright += image.getPixelAt(x, y).getBrightness() > 0.8f ? 1 : 0;
        }
    ASSERT_GT(probed, 0);
    // A quarter of the probed dots may fail, since grains overlap and one may be drawn over
    // another's dot. The division is in integers: 7 probed dots require 21 / 4 = 5 bright ones.
    EXPECT_GE(bright, probed * 3 / 4) << "a light dot at each grain's two centres";

    // Engine off: only the thumbnail, nothing painted over it.
    setProperty("GranularActive", false);
    EXPECT_EQ(litPixels(paintOver(display)), 0);
    // Inactive: nothing at all (the drop highlight aside).
    setProperty("GranularActive", true);
    // Sets the flag on the display alone. The engine is switched on again first, so the empty
    // picture is due to this flag and not to the power state.
    display.inactive = true;
    EXPECT_EQ(litPixels(paintOver(display)), 0);
    // The drop highlight must show even while the display is inactive, so that a file dragged over
    // it still gets a response.
    display.isDragHovering = true;
    EXPECT_GT(litPixels(paintOver(display)), 0);
    display.isDragHovering = false;
    display.inactive = false;
}

TEST_F(GranulatorTest, TheTempoGridAndSnappingNeedARecordWithATempo)
{
    setProperty("GranularActive", true);
    setProperty("GranularPlaybackMode", 1);
    installSample();
    for (const int bpm : {0, 120})
    {
        SCOPED_TRACE(bpm);
        // Changes a copy of the current records and hands the whole set back, so the entries other
        // than the tempo keep their values. A tempo of 0 stands for a sample without one.
        auto records = handler().getRecords();
        records.granularSample.bpm = bpm;
        handler().setRecordsForTesting(records);
        auto panel = makePanel();
        auto& display = panel->getWaveformControls().getDisplay();
        pi()->getMessageManager()->postMessage(QXVMessageNames::GRANULAR_NEW_SAMPLE_LOADED, {}, {}, {}, {});
        runMessageLoopFor(10);
        EXPECT_EQ(display.getMarkerGroup().snapEnabled, bpm > 0);
        // 2 s at 120 bpm: a line every quarter of the width, 6 pixels at the bottom.
        const auto image = paintOver(display);
        // At 120 bpm a beat lasts 0.5 s, so the two-second sample holds four beats and the first
        // inner line falls at 592 / 4 = 148.
        const int x = 592 / 4;
        // A line centred on a pixel boundary may fall on either neighbouring column, so the
        // stronger of the two counts.
        const int line =
            juce::jmax(image.getPixelAt(x - 1, 95).getAlpha(), image.getPixelAt(x, 95).getAlpha());
        const int beside = image.getPixelAt(x + 3, 95).getAlpha();
        // The region is tinted as well, so alpha above 0 proves nothing here. The line has to
        // exceed the column three pixels further on by more than 40, and must not do so without a
        // tempo.
        EXPECT_EQ(line > beside + 40, bpm > 0) << line << " " << beside;
    }
}

TEST_F(GranulatorTest, WithoutASampleTheDropIconShowsAndAClickOpensThePicker)
{
    setProperty("GranularActive", true);
    // Installing a null sample empties the granular slot, which is the state this test is about.
    handler().installSample(QXVTessalyNode_ContentHandler::SampleTarget::granular, nullptr);
    auto panel = makePanel();
    auto& display = panel->getWaveformControls().getDisplay();
    display.refreshSample();
    ASSERT_FALSE(display.hasSample());
    EXPECT_GT(litPixels(paintOver(display)), 20);
    EXPECT_FALSE(display.getPositionPad().isVisible());
    const auto centre = display.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // Built by hand and passed straight to mouseDown(), since the panel has no window that could
    // deliver a real click: one click at the centre, with no modifiers and no drag.
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys(),
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &display, &display, now, centre, now, 1, false);
    display.mouseDown(e);
    EXPECT_TRUE(panel->getSamplePicker().isBrowserOpen());
}

TEST_F(GranulatorTest, ADroppedFileIsImportedIntoTheGranularEngine)
{
    // The engine starts switched off, so finding it on afterwards shows that the import turned it
    // on.
    setProperty("GranularActive", false);
    const auto file = folders.root().getChildFile("fixtures").getChildFile("grains.wav");
    ASSERT_TRUE(writeWav(file, 22050));
    auto panel = makePanel();
    int loaded = 0;
    // Counts the announcements of a new granular sample. The check asks for at least one and not
    // for an exact number, so repeated announcements do not fail it.
    struct Recorder : QXVMessageListener
    {
        int& count;
        Recorder(QXVProcessorInterface* p, int& c) : QXVMessageListener(p), count(c)
        {
            listenForMessage(QXVMessageNames::GRANULAR_NEW_SAMPLE_LOADED);
        }
        void handleMessage(const QXVMessage*) override { ++count; }
    } recorder(pi(), loaded);
    auto& display = panel->getWaveformControls().getDisplay();
    // Copied before the drop, because the comparison after the import needs the sampler's old path
    // to show that only the granular slot changed.
    const juce::String samplerPath(handler().getRecords().samplerSample.path);
    display.filesDropped({file.getFullPathName()}, 10, 10);
    ASSERT_TRUE(waitForImports());
    runMessageLoopFor(20);
    EXPECT_TRUE(static_cast<bool>(synthState().getProperty("GranularActive")));
    EXPECT_EQ(juce::String(handler().getRecords().granularSample.path), file.getFullPathName());
    EXPECT_EQ(juce::String(handler().getRecords().samplerSample.path), samplerPath) << "not the sampler";
    EXPECT_GE(loaded, 1);
    ASSERT_TRUE(display.hasSample());
    EXPECT_EQ(display.getShownSample()->getSampleRate(), 44100.0f)
        << "the thumbnail shows the file-rate original";
    EXPECT_TRUE(panel->isEngineOn());
}

TEST_F(GranulatorTest, AnImportAMenuAndADragThatOutliveThePanelRunNothingOfIt)
{
    setProperty("GranularActive", true);
    setProperty("GranularPlaybackMode", 1);
    installSample();
    const auto file = folders.root().getChildFile("fixtures").getChildFile("late.wav");
    ASSERT_TRUE(writeWav(file, 44100));
    {
        // This scope starts an import, opens a menu and moves a marker, then destroys the panel
        // while all three are pending. What happens after the reset must not touch the panel's
        // components.
        auto panel = makePanel();
        auto& display = panel->getWaveformControls().getDisplay();
        display.refreshSample();
        display.setFollowingGrains(true);
        display.filesDropped({file.getFullPathName()}, 0, 0);
        // Catches the popup menu so that the test can answer it at a moment of its choosing. It
        // has to exist before showBrowseMenu() is called.
        MenuHook menus;
        display.showBrowseMenu();
        ASSERT_TRUE(menus.hasMenu());
        // A marker moved as a drag, then the panel goes with the menu still open.
        auto& marker = display.getMarkerGroup().getStartMarker();
        marker.setTopLeftPosition(100, marker.getY());
        // The references to the display and its marker are invalid from here on; the remaining
        // checks go through the hook and the node.
        panel.reset();
        menus.answer(1); // answered after the view went: nothing runs
        EXPECT_FALSE(node().getGrainRecord().isRequested()) << "the display stopped asking for grains";
    }
    // The import does not depend on the panel that started it: it still has to finish and put the
    // file into the granular slot.
    ASSERT_TRUE(waitForImports());
    EXPECT_EQ(juce::String(handler().getRecords().granularSample.path), file.getFullPathName());
}

//==============================================================================
TEST_F(GranulatorTest, ThePatternStripDrawsEachModesLines)
{
    setProperty("GranularActive", true);
    auto panel = makePanel();
    auto& strip = panel->getWaveformControls().getPatternDisplay();
    ASSERT_EQ(strip.getBounds(), juce::Rectangle<int>(14, 73, 57, 7));
    // Sets mode and layer count, then returns the columns that are clearly lit in the middle row.
    // The threshold of 100 drops faint antialiased neighbours, and checkForChange() has to run
    // before painting so that the strip draws the new lines.
    const auto lit = [&](int mode, int layers)
    {
        setProperty("GranularLayerMode", mode);
        setPlain(191, static_cast<float>(layers));
        strip.checkForChange();
        juce::Image image(juce::Image::ARGB, 57, 7, true);
        juce::Graphics g(image);
        strip.paint(g);
        std::vector<int> columns;
        for (int x = 0; x < 57; ++x)
            if (image.getPixelAt(x, 3).getAlpha() > 100)
                columns.push_back(x);
        return columns;
    };
    // Compares with the centre of a column, hence the 0.5, and accepts one pixel of distance,
    // since a line at a fractional position is spread over two columns.
    const auto hasLineAt = [](const std::vector<int>& columns, float x)
    {
        for (int c : columns)
            if (std::abs(static_cast<float>(c) + 0.5f - x) <= 1.0f)
                return true;
        return false;
    };
    EXPECT_EQ(lit(2, 4), (std::vector<int>{0, 1, 2, 3})) << "Trigger: the 4-pixel bar";
    // The strip is 57 pixels wide with one pixel left at each side, so a line at fraction f of the
    // pattern is expected at f × 55 + 1. The same mapping serves the other modes.
    EXPECT_TRUE(hasLineAt(lit(3, 1), 0.00134372f * 55.0f + 1.0f));
    for (int mode : {1, 4, 5})
        EXPECT_TRUE(hasLineAt(lit(mode, 1), 1.0f)) << mode;
    // Four evenly spaced layers lie at fractions 0, 0.25, 0.5 and 0.75; the second, for example,
    // is at 0.25 × 55 + 1 = 14.75.
    for (float x : {1.0f, 14.75f, 28.5f, 42.25f})
        EXPECT_TRUE(hasLineAt(lit(1, 4), x)) << x;
    const auto waves = lit(4, 4);
    const auto strike = lit(5, 4);
    // Mode 5 spaces its lines exponentially: the third of four lies at (31.62^0.5 - 1) / 30.62 =
    // 0.151, or about x = 9.3. Mode 4 uses a squared sine, which puts the same line at 0.5, or x =
    // 28.5.
    const float root = std::sqrt(1000.0f);
    for (int k = 0; k < 4; ++k)
    {
        const float s = std::sin(juce::MathConstants<float>::pi * k / 8.0f);
        EXPECT_TRUE(hasLineAt(waves, s * s * 55.0f + 1.0f)) << k;
        EXPECT_TRUE(hasLineAt(strike, (std::pow(root, k / 4.0f) - 1.0f) / (root - 1.0f) * 55.0f + 1.0f)) << k;
    }

    // Recomputed only when mode or count change; nothing drawn while disabled.
    lit(1, 4);
    // Taken after the strip has settled on mode 1 with four layers. Neither another check nor
    // another paint with the same values may raise it.
    const int recomputes = strip.getRecomputeCount();
    EXPECT_FALSE(strip.checkForChange());
    juce::Image image(juce::Image::ARGB, 57, 7, true);
    {
        juce::Graphics g(image);
        strip.paint(g);
    }
    EXPECT_EQ(strip.getRecomputeCount(), recomputes);
    // Disables the parent strip and not the pattern itself: a JUCE component counts as disabled
    // when any of its parents is.
    panel->getWaveformControls().setEnabled(false);
    juce::Image disabled(juce::Image::ARGB, 57, 7, true);
    {
        juce::Graphics g(disabled);
        strip.paint(g);
    }
    int any = 0;
    for (int x = 0; x < 57; ++x)
        any += disabled.getPixelAt(x, 3).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ(any, 0);
}

//==============================================================================
TEST_F(GranulatorTest, TheGrainShapeDisplayDrawsTheEnginesWindow)
{
    setProperty("GranularActive", true);
    auto panel = makePanel();
    auto& shape = panel->getShapeDisplay();
    EXPECT_EQ(shape.getCurveArea(), juce::Rectangle<float>(6.0f, 6.0f, 89.0f, 35.0f));
    // Rows 212 and 214 are the random amounts for shape and skew. At 0 the shown values follow the
    // knobs, so each picture below can be predicted.
    setPlain(212, 0.0f);
    setPlain(214, 0.0f);
    for (const auto& [shapeValue, skew] : {std::pair{-1.0f, 0.5f}, {-0.5f, 0.3f}, {0.0f, 0.7f}, {1.0f, 0.5f}})
    {
        SCOPED_TRACE(shapeValue);
        setPlain(211, shapeValue);
        setPlain(213, skew);
        shape.updateShownValues();
        juce::Image image(juce::Image::ARGB, 101, 42, true);
        {
            juce::Graphics g(image);
            shape.paint(g);
        }
        const auto& values = shape.getCurveValues();
        ASSERT_EQ(values.size(), 89u);
        const float shownSkew = shape.getShownSkew();
        int peak = 0;
        for (int i = 0; i < 89; ++i)
        {
            // An exact comparison on purpose: the display has to call the engine's own window
            // function with the values it shows, one per pixel column. A separate approximation of
            // the curve would fail.
            EXPECT_EQ(values[static_cast<size_t>(i)],
                      computeGrainWindow(89, i, shape.getShownShape(), shownSkew));
            if (values[static_cast<size_t>(i)] > values[static_cast<size_t>(peak)])
                peak = i;
        }
        // The peak is compared with the skew only for shapes below 1. A skew of 0.3 puts it at 89
        // × 0.3 = 26.7, so at column 27, give or take one.
        if (shapeValue < 1.0f)
        {
            EXPECT_NEAR(peak, std::lround(89.0f * shownSkew), 1);
        }
        // The stroke at the peak: the top of the curve area.
        const int peakY = juce::roundToInt(6.0f + 35.0f * (1.0f - values[static_cast<size_t>(peak)]));
        EXPECT_GT(image.getPixelAt(6 + peak, juce::jlimit(0, 41, peakY)).getAlpha(), 0);
    }
    // The clamps: skew 0 and 1 draw as 0.01 and 0.99.
    setPlain(213, 0.0f);
    shape.updateShownValues();
    EXPECT_FLOAT_EQ(shape.getShownSkew(), 0.01f);
    setPlain(213, 1.0f);
    shape.updateShownValues();
    EXPECT_FLOAT_EQ(shape.getShownSkew(), 0.99f);

    // Amounts 0: a still picture; above 0: a new picture every frame.
    setPlain(211, 0.0f);
    setPlain(213, 0.5f);
    shape.updateShownValues();
    int changes = shape.getPictureChanges();
    // Each call stands for one display frame. With both amounts at 0 nothing shown changes, so 60
    // frames may not cause a single new picture.
    for (int frame = 0; frame < 60; ++frame)
        shape.updateShownValues();
    EXPECT_EQ(shape.getPictureChanges(), changes);
    setPlain(212, 0.5f);
    changes = shape.getPictureChanges();
    for (int frame = 0; frame < 60; ++frame)
        shape.updateShownValues();
    EXPECT_EQ(shape.getPictureChanges(), changes + 60);

    // Narrower than 12 pixels, or disabled: nothing drawn.
    for (const bool narrow : {true, false})
    {
        // The curve area is inset by 6 pixels on each side, so a width of 11 leaves no room for
        // it.
        if (narrow)
            shape.setSize(11, 42);
        else
        {
            // Restores the normal size first, so that the empty picture in the second pass comes
            // from the disabled state alone.
            shape.setSize(101, 42);
            panel->getPowerButton().triggerClick();
            runMessageLoopFor(10);
            ASSERT_FALSE(shape.isEnabled());
        }
        juce::Image image(juce::Image::ARGB, 101, 42, true);
        {
            juce::Graphics g(image);
            shape.paint(g);
        }
        int lit = 0;
        for (int y = 0; y < 42; ++y)
            for (int x = 0; x < 101; ++x)
                lit += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ(lit, 0) << (narrow ? "narrow" : "disabled");
    }
}

TEST_F(GranulatorTest, TheShapeDisplaysRandomnessLeavesTheEngineUntouched)
{
    // The engine's generators (the parameter handler's, which spreads the
    // voices' settings, and each voice's own) stand where they were after
    // the display drew 60 random grains, so the voices render as without it.
    setProperty("GranularActive", true);
    setPlain(211, 0.0f);
    setPlain(213, 0.5f);
    setPlain(212, 0.8f);
    setPlain(214, 0.8f);
    auto& engine = node();
    // Known seeds make the generators' next numbers predictable, so a single number drawn by the
    // display from any of them would show up at the end.
    engine.parameterHandler->random.setSeed(11);
    engine.getVoiceHandler().forEachVoice([](QXVTessalySynthVoice& v)
                                          { v.granularModule.oscillator.random.setSeed(7); });
    // A display on its own, without the panel, so that no other control is involved while the 60
    // frames run.
    QXVGrainShapeDisplay shape(pi());
    shape.setBounds(0, 0, 101, 42);
    const int before = shape.getPictureChanges();
    for (int frame = 0; frame < 60; ++frame)
    {
        shape.updateShownValues();
        juce::Image image(juce::Image::ARGB, 101, 42, true);
        juce::Graphics g(image);
        shape.paint(g);
    }
    // Shows that random values really were drawn in each frame; otherwise the untouched generators
    // below would prove nothing.
    EXPECT_EQ(shape.getPictureChanges(), before + 60);
    // Fresh generators with the same seeds give the first number of each sequence. The engine's
    // generators must return that same number next, which they do only if none has been taken
    // since seeding.
    juce::Random reference(11), voiceReference(7);
    const auto expected = reference.nextInt();
    EXPECT_EQ(engine.parameterHandler->random.nextInt(), expected);
    const auto expectedVoice = voiceReference.nextInt();
    int untouched = 0, voices = 0;
    engine.getVoiceHandler().forEachVoice(
        [&](QXVTessalySynthVoice& v)
        {
            // Every voice is counted next to those still at the start of their sequence, so one
            // voice whose generator has moved on makes the two counts differ.
            ++voices;
            untouched += v.granularModule.oscillator.random.nextInt() == expectedVoice ? 1 : 0;
        });
    EXPECT_EQ(untouched, voices);
}

//==============================================================================
TEST_F(GranulatorTest, TheRecordMatchesTheFollowedVoiceAndIsPublishedOnlyWhenAsked)
{
    setProperty("GranularActive", true);
    setProperty("GranularPlaybackMode", 0);
    installSample();
    setPlain(191, 4.0f);
    setPlain(194, 0.025f);
    auto& publisher = node().getGrainRecord();
    render({}, 4);
    const auto before = publisher.getPublicationNumber();
    render(noteOn(), 20);
    // The note has sounded for 20 blocks without any request, and the publication number must not
    // have moved: the record costs the audio thread its work only while someone wants it.
    EXPECT_EQ(publisher.getPublicationNumber(), before) << "nobody asked";

    int checked = 0, mismatches = 0;
    // Called with the voices and the record just published, so both describe the same moment. The
    // test thread runs processBlock() itself, which is why the counters need no synchronisation.
    publisher.onPublishedForTesting =
        [&](const QXVTessalyNode_VoiceHandler& voices, const QXVGranularGrainRecord& r)
    {
        const auto* voice = QXVGranularGrainPublisher::followedVoice(voices);
        // A block without a followed voice is not counted, so the later check for exactly 50 also
        // proves that a voice was followed throughout.
        if (voice == nullptr)
            return;
        const auto& oscillator = voice->granularModule.oscillator;
        const double frames = oscillator.settings.sample->getLengthInFrames();
        int expected = 0;
        for (int a = 0; a < oscillator.activeGrainCount(); ++a)
        {
            const auto& g = oscillator.activeGrain(a);
            // Slots that are not in use are skipped and leave no gap in the record: its grains are
            // packed in slot order, so its index advances only for a grain in use.
            if (!g.inUse)
                continue;
            const auto& got = r.grains[static_cast<size_t>(expected++)];
            // Start and end are the two grain positions as fractions of the sample length. They
            // are compared exactly, which works because both sides divide in double and convert to
            // float afterwards.
            mismatches += got.layer != g.layer || got.start != static_cast<float>(g.positionLeft / frames) ||
                                  got.end != static_cast<float>(g.positionRight / frames)
                              ? 1
                              : 0;
        }
        mismatches += expected != r.numGrains ? 1 : 0;
        ++checked;
    };
    // Balanced by removeRequest() at the end of the test. The publication number is read after
    // this call, so the 50 rendered blocks account for the whole difference.
    publisher.addRequest();
    const auto asked = publisher.getPublicationNumber();
    render({}, 50);
    EXPECT_EQ(publisher.getPublicationNumber(), asked + 50) << "once per block";
    EXPECT_EQ(checked, 50);
    EXPECT_EQ(mismatches, 0);
    QXVGranularGrainRecord record;
    ASSERT_GT(publisher.read(record), 0u);
    EXPECT_GT(record.numGrains, 0);
    EXPECT_EQ(record.voice, QXVGranularGrainPublisher::followedVoice(node().getVoiceHandler())->voiceIndex);
    // The hook refers to local variables of this test, while the node lives on until the fixture
    // is destroyed, so it is cleared before rendering continues.
    publisher.onPublishedForTesting = nullptr;

    // The engine off: nothing published even while asked.
    setProperty("GranularActive", false);
    // Two blocks let the switch-off reach the audio side before the number is read; the ten that
    // follow must then publish nothing, although the request still stands.
    render({}, 2);
    const auto off = publisher.getPublicationNumber();
    render({}, 10);
    EXPECT_EQ(publisher.getPublicationNumber(), off);
    publisher.removeRequest();
}
} // namespace
