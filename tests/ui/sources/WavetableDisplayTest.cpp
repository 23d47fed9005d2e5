// The wavetable display and its control strip on a real processor prepared
// at 48 kHz: the view cycle and its stored key, the waveform's scale, the
// spectrum's levels and axis, the frame stack, the overlays measured in
// pixels, the display voice followed while the processor renders, the
// browse import, and the strip's layout, switches, drag overlays and drops.

#include "ui/UiTestSupport.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "dsp/wavetables/QXVRawWavetableFrames.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyNodeContentHandler.h"
#include "nodes/QXVTessalyNodeVoiceHandler.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/FileChooserHook.h"
#include "ui/MenuHook.h"
#include "ui/sources/QXVOscillatorPanel.h"
#include "ui/sources/QXVSampleDropTarget.h"
#include "ui/sources/QXVWavetableDisplay.h"
#include "ui/sources/QXVWavetableDisplayControls.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// Exercises the wavetable display by rendering blocks on the test's own thread and then asking the
// display to refresh, so nothing runs concurrently with the audio code unless a pool job is
// started. Most tests build a panel with makePanel, put a synthetic table into the voice handler
// with install, and call settle, which renders, forces a redraw and refreshes. Results are then
// read from the display's paths, frames and counters, or from pixels of a snapshot. Imports and
// drops go through background jobs, so those tests dispatch messages until the jobs are done. The
// properties of the synth state and the session tree are what the controls and the tests share.
constexpr int synthModule = 52;
// Indices handed to the parameter manager by setNormalised.
constexpr int positionRow = 230, startPhaseRow = 223, phaseRandomRow = 224, windowShapeRow = 225;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// A plain press at (5, 5) that names c as its event component. Passing a child's event to the
// parent's mouseDown imitates a press on that child.
juce::MouseEvent pressOn(juce::Component& c)
{
    const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier);
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> p(5.0f, 5.0f);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

// A table of frames, sample s of frame f given by shape(f, phase in cycles).
std::shared_ptr<const QXVRawWavetableFrames> makeTable(int count, std::function<float(int, float)> shape)
{
    // The phase runs from 0 up to, but not including, 1, so a frame joins its own start without a
    // repeated sample.
    auto table = std::make_shared<QXVRawWavetableFrames>();
    table->name = "test";
    for (int f = 0; f < count; ++f)
    {
        juce::AudioBuffer<float> frame(1, QXVRawWavetableFrames::frameSize);
        for (int s = 0; s < frame.getNumSamples(); ++s)
            frame.setSample(0, s,
                            shape(f, static_cast<float>(s) / static_cast<float>(frame.getNumSamples())));
        table->frames.push_back(std::move(frame));
    }
    return table;
}

// Counts sign changes between neighbours, with zero taken as positive. The step from the last
// sample back to the first is left out, so harmonic k started at phase 0 gives 2k - 1: 1 for the
// fundamental, 7 for the fourth harmonic.
int zeroCrossings(const juce::AudioBuffer<float>& frame)
{
    int n = 0;
    for (int s = 1; s < frame.getNumSamples(); ++s)
        n += (frame.getSample(0, s - 1) < 0.0f) != (frame.getSample(0, s) < 0.0f) ? 1 : 0;
    return n;
}

// Writes a mono 16-bit file with one sine cycle per 2048 samples. Two frames make 4096 samples,
// which the browse test expects to come back as a table of two frames.
bool writeTable(const juce::File& file, int frames)
{
    file.getParentDirectory().createDirectory();
    // The output stream would append to an existing file.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), 44100.0, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream once it exists; before that point the unique_ptr still cleans up
    // on failure.
    stream.release();
    juce::AudioBuffer<float> audio(1, frames * 2048);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample(0, i, 0.5f * std::sin(twoPi * static_cast<float>(i % 2048) / 2048.0f));
    return writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

// Counts the messages of one name. It has to be constructed before the action under test, as it
// hears nothing that was posted earlier.
struct Recorder : QXVMessageListener
{
    Recorder(QXVProcessorInterface* p, const juce::String& name) : QXVMessageListener(p)
    {
        listenForMessage(name);
    }
    void handleMessage(const QXVMessage*) override { ++count; }
    int count = 0;
};

// Fixture with one processor prepared for 512-sample blocks and at most one panel. The helpers
// below index oscillators from 1.
class WavetableDisplayTest : public ::testing::Test
{
protected:
    WavetableDisplayTest() { instance.processor->prepareToPlay(48000.0, 512); }
    ~WavetableDisplayTest() override
    {
        // Imports are given up to five seconds to end, then the panel goes while the processor it
        // points to is still alive and prepared.
        dispatchUntil([] { return QXVWavetableDisplay::getNumImportsRunning() == 0; }, 5000);
        panel.reset();
        instance.processor->releaseResources();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    juce::ValueTree synthState() { return pi()->getAudioGraphManager()->getNodeStateTree(synthModule); }
    juce::ValueTree session() { return pi()->getSessionInfo()->tree; }
    QXVTessalyNode& node() { return *QXVSampleImport::findSynthNode(pi()); }
    void setNormalised(int index, float value)
    {
        // Takes the host's route with a value from 0 to 1, not the parameter's own units.
        pi()->getParameterManager()->getParameter(index)->setValueNotifyingHost(value);
    }
    // Renders silence in, with no notes: a block is 512 samples, about 10.7 ms at 48 kHz.
    // Everything happens on the calling thread, so when it returns the blocks are done.
    void render(int blocks)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            instance.processor->processBlock(buffer, midi);
        }
    }
    QXVOscillatorPanel& makePanel(int n = 1)
    {
        // The oscillator is switched on before the panel is built, so the panel starts in its
        // active state.
        synthState().setProperty("Wavetable" + juce::String(n) + "Active", true, nullptr);
        panel = std::make_unique<QXVOscillatorPanel>(pi());
        panel->setOscillatorIndex(n);
        panel->setBounds(0, 0, QXVOscillatorPanel::panelWidth, QXVOscillatorPanel::panelHeight);
        panel->setVisible(true);
        // Shown: from now on the synth node keeps the display voice current.
        panel->getDisplayControls().getDisplay().refresh(true);
        return *panel;
    }
    QXVWavetableDisplayControls& controls() { return panel->getDisplayControls(); }
    QXVWavetableDisplay& display() { return controls().getDisplay(); }
    void install(const std::shared_ptr<const QXVRawWavetableFrames>& table, int n = 1)
    {
        // Goes straight to the voice handler and past the content handler, so no content record is
        // changed by it.
        node().getVoiceHandler().installWavetableFrames(n, table);
    }
    // Records reach the display voice, then one refresh as the frame callback makes it.
    void settle(int blocks = 8)
    {
        render(blocks);
        // Forces a rebuild even when the display would see nothing new. Tests of the display's own
        // change detection call render and refresh directly instead.
        display().needsRedraw = true;
        display().refresh(true);
    }
    juce::Image snapshot()
    {
        // Starts from a transparent image, so any alpha found in it was drawn by the display or
        // its children.
        juce::Image image(juce::Image::ARGB, display().getWidth(), display().getHeight(), true);
        juce::Graphics g(image);
        display().paintEntireComponent(g, false);
        return image;
    }

    // Member order matters: the panel is destroyed first, then the instance, then the folders its
    // files live in.
    ScopedTestFolders folders;
    Instance instance;
    std::unique_ptr<QXVOscillatorPanel> panel;
};
} // namespace

// Uses the second oscillator, so the key and the property names must carry its number and not a
// fixed 1.
TEST_F(WavetableDisplayTest, APressCyclesTheViewAndStoresItWhileButtonsAndTheOffStateChangeNothing)
{
    makePanel(2);
    auto& d = display();
    EXPECT_EQ(d.getBounds(), juce::Rectangle<int>(1, 16, 326, 109));
    const juce::Identifier key("WAVETABLE_DISPLAY_2");
    ASSERT_EQ(d.viewMode, 0);
    // Four presses go once round the cycle: from 3 the next view is 0 again. The view is stored as
    // an integer, not as text or a double.
    for (int expected : {1, 2, 3, 0})
    {
        d.mouseDown(pressOn(d));
        EXPECT_EQ(d.viewMode, expected);
        EXPECT_TRUE(session().getProperty(key).isInt());
        EXPECT_EQ(static_cast<int>(session().getProperty(key)), expected);
    }
    // The display gets these events itself, but their event component is the button, and that is
    // what tells them apart from a press on the curve.
    d.mouseDown(pressOn(d.getBrowseButton()));
    d.mouseDown(pressOn(d.getSlicingButton()));
    EXPECT_EQ(d.viewMode, 0) << "presses on the buttons do not count";
    synthState().setProperty("Wavetable2Active", false, nullptr);
    // The off state reaches the display through the message loop, not at the moment the property
    // is set.
    runMessageLoopFor(5);
    ASSERT_TRUE(d.oscillatorOff);
    d.mouseDown(pressOn(d));
    EXPECT_EQ(d.viewMode, 0) << "nothing while the oscillator is off";
    EXPECT_EQ(static_cast<int>(session().getProperty(key)), 0);

    // The stored value is read within the range: 7 gives 3, -2 gives 0, text that is no number 0.
    EXPECT_EQ(QXVWavetableDisplay::viewModeFromStored(7), 3);
    // Out-of-range values are clamped to the nearest view, not wrapped.
    EXPECT_EQ(QXVWavetableDisplay::viewModeFromStored(-2), 0);
    EXPECT_EQ(QXVWavetableDisplay::viewModeFromStored("x"), 0);
}

TEST_F(WavetableDisplayTest, TheWaveformIsTheFrameScaledDownToItsPeakButNeverUp)
{
    makePanel();
    const float h = static_cast<float>(display().getHeight());
    for (const float amplitude : {2.5f, 0.5f})
    {
        SCOPED_TRACE(amplitude);
        install(makeTable(1, [amplitude](int, float t) { return amplitude * std::sin(twoPi * t); }));
        settle();
        const auto& frame = display().getPresentFrame();
        const float peak = frame.getMagnitude(0, 0, frame.getNumSamples());
        const float shownPeak = std::min(amplitude, 1.0f);
        EXPECT_NEAR(peak, shownPeak, 0.02f);
        // The curve's top: y = H/2 - (v / 1.025)(H/2 - 2), positive samples upwards.
        const auto bounds = display().getWaveformPath().getBounds();
        // With a height of 109, a peak of 1 lies at 54.5 - 52.5 / 1.025, about 3.3 pixels from the
        // top, and a peak of 0.5 at about 28.9.
        EXPECT_NEAR(bounds.getY(), QXVWavetableDisplay::waveformY(shownPeak, h), 0.6f);
        EXPECT_NEAR(bounds.getBottom(), QXVWavetableDisplay::waveformY(-shownPeak, h), 0.6f);
        EXPECT_NEAR(bounds.getWidth(), static_cast<float>(display().getWidth()), 0.01f);

        // Measured in pixels: the highest drawn row sits at the curve's top.
        const auto image = snapshot();
        // Stays -1 if nothing is drawn, which is too far from both expected rows to pass.
        int top = -1;
        // Scans from the top and stops at the first row with a clearly opaque pixel. The alpha
        // threshold skips faint antialiased edges.
        for (int y = 0; y < image.getHeight() && top < 0; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y).getAlpha() > 160)
                {
                    top = y;
                    break;
                }
        EXPECT_NEAR(static_cast<float>(top), QXVWavetableDisplay::waveformY(shownPeak, h), 1.5f);
    }
}

// Checks the axis formula first, then how bins are grouped into points, then the levels and the
// path of a pure sine, whose spectrum is known.
TEST_F(WavetableDisplayTest, TheSpectrumSitsOnALogarithmicHarmonicAxisWithClampedLevels)
{
    makePanel();
    const int w = display().getWidth();
    // Harmonic 0 lies 22 pixels left of the display, since log10(1) is 0. Harmonic 512 gives
    // log10(1000) / 3 = 1 and ends exactly at the right edge.
    EXPECT_FLOAT_EQ(QXVWavetableDisplay::harmonicX(0.0f, w), -22.0f);
    EXPECT_FLOAT_EQ(QXVWavetableDisplay::harmonicX(512.0f, w), static_cast<float>(w));
    // For a width of 326 this is 348 * 0.4700 / 3 - 22, about 32.5.
    EXPECT_NEAR(QXVWavetableDisplay::harmonicX(1.0f, w),
                (w + 22.0f) * std::log10(1.0f + 999.0f / 512.0f) / 3.0f - 22.0f, 1e-4f);
    // Each point stands for one or more neighbouring bins, and the counts say how many. Their sum
    // shows that no bin is lost or taken twice.
    const auto& counts = display().getBinCounts();
    int bins = 0;
    for (int c : counts)
        bins += c;
    EXPECT_EQ(bins, 513) << "bins 0 to 512 are taken, each once";
    EXPECT_EQ(counts.size(), display().getBinX().size());

    // Sets both the stored view and the live one, so that they agree on the spectrum.
    session().setProperty("WAVETABLE_DISPLAY_1", 2, nullptr);
    display().viewMode = 2;
    install(makeTable(1, [](int, float t) { return std::sin(twoPi * t); }));
    settle();
    const auto& x = display().getBinX();
    const auto& levels = display().getLevelsDb();
    const float x1 = QXVWavetableDisplay::harmonicX(1.0f, w);
    const float x3 = QXVWavetableDisplay::harmonicX(3.0f, w);
    bool sawFirst = false;
    for (size_t j = 0; j < x.size(); ++j)
    {
        EXPECT_GE(levels[j], -66.0f);
        EXPECT_LE(levels[j], 3.0f);
        // Picks the point that stands for bin 1 alone, since a point that merges several bins has
        // no single expected level.
        if (counts[j] == 1 && std::abs(x[j] - x1) < 1e-3f)
        {
            sawFirst = true;
            EXPECT_NEAR(levels[j], -6.0f, 0.2f) << "a unit sine at bin 1";
        }
        // From the third harmonic on, less half a pixel for rounding, a pure sine should leave
        // next to nothing.
        if (x[j] >= x3 - 0.5f)
        {
            EXPECT_LT(levels[j], -50.0f) << "no harmonics above the first, point " << j;
        }
    }
    EXPECT_TRUE(sawFirst);
    // -60 dB sits on y = H + 5, so the path never rises above the loudest level's line.
    const float h = static_cast<float>(display().getHeight());
    const auto bounds = display().getSpectrumPath().getBounds();
    // The scale spans 63 dB, from -60 at y = H + 5 to +3 at y = 0. With H = 109 the floor of -66
    // dB lies at 114 + 6 / 63 * 114, about 124.9, below the visible area.
    EXPECT_NEAR(bounds.getBottom(), h + 5.0f + 6.0f / 63.0f * (h + 5.0f), 0.01f)
        << "-66 dB a little below -60";
    // Each harmonic is a spike closed on its own with rounded corners, all but
    // the last joined to the path: its tip lies below the sharp -6 dB point.
    int subpaths = 0;
    for (juce::Path::Iterator it(display().getSpectrumPath()); it.next();)
        subpaths += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
    // A spike takes three points, so N points make N / 3 spikes. One subpath for the start plus
    // one for each spike but the last is again N / 3.
    EXPECT_EQ(subpaths, static_cast<int>(counts.size() / 3))
        << "the start point and every spike but the last";
    // Smaller y is higher on screen, so the minimum over the flattened curve is the highest tip.
    float tip = std::numeric_limits<float>::max();
    for (juce::PathFlatteningIterator it(display().getSpectrumPath()); it.next();)
        tip = std::min({tip, it.y1, it.y2});
    // At H = 109 an unrounded -6 dB point would lie at 114 - 97.7, about 16.3. The tip has to end
    // between 1 and 20 pixels below that.
    const float sharp = h + 5.0f - 54.0f / 63.0f * (h + 5.0f);
    EXPECT_GT(tip, sharp + 1.0f) << "the -6 dB spike's tip is rounded";
    EXPECT_LT(tip, sharp + 20.0f) << "and still reaches near -6 dB";
}

// The table has 256 frames but the stack draws 50, so this also pins down which table frames are
// chosen.
TEST_F(WavetableDisplayTest, TheFrameStackDrawsAtMostFiftyFramesAndHighlightsThePlayedOne)
{
    makePanel();
    display().viewMode = 3;
    install(
        makeTable(256, [](int f, float t) { return std::sin(twoPi * t * static_cast<float>(1 + f % 5)); }));
    {
        // A second panel that is never refreshed still has -1, the mark for no known position.
        QXVOscillatorPanel fresh(pi());
        fresh.setOscillatorIndex(1);
        EXPECT_EQ(fresh.getDisplayControls().getDisplay().framePosition, -1.0f)
            << "no position before a refresh";
    }

    struct Case
    {
        bool blend;
        float position;
    };
    for (const auto& c : {Case{false, 0.0f}, Case{false, 1.0f}, Case{true, 0.5f}})
    {
        SCOPED_TRACE(juce::String(c.blend ? "blend " : "") + juce::String(c.position));
        synthState().setProperty("Wavetable1InterpolateFrames", c.blend, nullptr);
        setNormalised(positionRow, c.position);
        settle(20);
        ASSERT_EQ(display().interpolateFrames, c.blend);
        (void)snapshot();
        // The stack's record is read after a paint, which is why the snapshot above is taken and
        // its image thrown away.
        const auto& stack = display().getLastStack();
        EXPECT_EQ(stack.count, 50);
        // Positions 0 and 1 give the first and last entry. Position 0.5 gives 24.5, which
        // std::round takes away from zero to 25.
        EXPECT_EQ(stack.activeIndex, static_cast<int>(std::round(c.position * 49.0f)));
        ASSERT_EQ(stack.tableFrames.size(), 50u);
        for (int i = 0; i < 50; ++i)
        {
            // The 50 entries are spread evenly over table frames 0 to 255, rounded down: entry 1
            // shows frame 5, entry 10 frame 52, entry 48 frame 249. An entry that is active, or
            // any entry while blending, has -1 instead of a table frame.
            const int expected =
                c.blend || i == stack.activeIndex ? -1 : static_cast<int>(255.0f * i / 49.0f);
            EXPECT_EQ(stack.tableFrames[static_cast<size_t>(i)], expected) << i;
        }
    }
    // The active frame is drawn in red.
    const auto image = snapshot();
    // The state left by the last case is measured: blending on and position 0.5, so a blended
    // active frame must be red as well.
    int red = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            red += p.getAlpha() > 100 && p.getRed() > 180 && p.getGreen() < 120 ? 1 : 0;
        }
    EXPECT_GT(red, 20);
}

// First checks the region's geometry by itself, then both overlays as differences against a
// picture without them.
TEST_F(WavetableDisplayTest, OverlaysShadeThePhaseWindowAndTheFadeMeasuredInPixels)
{
    // The shaded region of the phase window.
    const struct
    {
        // The window's centre and width as fractions of a cycle, with the rectangles expected on a
        // 100 by 10 area.
        float c, r;
        std::vector<juce::Rectangle<float>> expected;
    } regions[] = {
        {0.5f, 1.0f, {{0, 0, 100, 10}}},
        {0.5f, 0.0f, {}},
        {0.5f, 0.2f, {{40, 0, 20, 10}}},
        {0.1f, 0.4f, {{90, 0, 10, 10}, {0, 0, 30, 10}}},
        {0.9f, 0.4f, {{70, 0, 30, 10}, {0, 0, 10, 10}}},
    };
    for (const auto& c : regions)
    {
        SCOPED_TRACE(juce::String(c.c) + " " + juce::String(c.r));
        // A window that crosses an edge wraps round. Centre 0.1 with width 0.4 covers -0.1 to 0.3,
        // so 90 to 100 and 0 to 30; centre 0.9 covers 0.7 to 1.1, so 70 to 100 and 0 to 10. The
        // order of the rectangles is checked too, with the part that ends at the right edge first.
        const auto region = QXVWavetableDisplay::phaseWindowRegion(c.c, c.r, 100.0f, 10.0f);
        ASSERT_EQ(region.getNumRectangles(), static_cast<int>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            const auto r = region.getRectangle(static_cast<int>(i));
            EXPECT_NEAR(r.getX(), c.expected[i].getX(), 1e-3f);
            EXPECT_NEAR(r.getWidth(), c.expected[i].getWidth(), 1e-3f);
        }
    }

    makePanel();
    install(makeTable(1, [](int, float t) { return 0.8f * std::sin(twoPi * t); }));
    settle();
    // The reference for all the differences below. The same table has to stay installed until the
    // end, or the curve itself would show up as a gain.
    const auto plain = snapshot();
    const int w = display().getWidth(), h = display().getHeight();
    const auto cyanGain = [&](const juce::Image& image, int x, int y)
    { return image.getPixelAt(x, y).getGreen() - plain.getPixelAt(x, y).getGreen(); };

    // Randomness 1 shades every column; 0 leaves only the 2-pixel marker at c (W - 2).
    auto& d = display();
    // The flag is set directly; the drag test covers how the readouts set it.
    d.showPhaseWindow = true;
    setNormalised(startPhaseRow, 0.0f);
    setNormalised(phaseRandomRow, 1.0f);
    settle();
    auto shaded = snapshot();
    for (int x : {2, w / 2, w - 3})
        EXPECT_GT(cyanGain(shaded, x, h / 2 + 20), 8) << x;
    setNormalised(phaseRandomRow, 0.0f);
    settle();
    shaded = snapshot();
    // With a start phase of 0 the marker covers columns 0 and 1. The high threshold tells it from
    // the faint shading, which needs a gain of just 8.
    EXPECT_GT(cyanGain(shaded, 0, h / 2 + 20), 100) << "the marker";
    EXPECT_EQ(cyanGain(shaded, w / 2, h / 2 + 20), 0);
    // Switched off before the fade test, so that one overlay is measured at a time.
    d.showPhaseWindow = false;

    // Window shape 0 draws no fade overlay; a shape of 1 shades the top of the middle less than the edges.
    d.showFadeWindow = true;
    setNormalised(windowShapeRow, 0.0f);
    settle();
    auto faded = snapshot();
    // A grid of 47 by 22 pixels is enough to notice an overlay, and the assertion stops at the
    // first difference instead of reporting each one.
    for (int x = 0; x < w; x += 7)
        for (int y = 0; y < h; y += 5)
            ASSERT_EQ(faded.getPixelAt(x, y), plain.getPixelAt(x, y)) << x << "," << y;
    setNormalised(windowShapeRow, 1.0f);
    settle();
    faded = snapshot();
    EXPECT_GT(cyanGain(faded, 3, h / 2 + 20), 8) << "faded in at the left edge";
    // Full level lies about 3.3 pixels from the top, so row 1 is above it and shaded, while row 20
    // is below it and clear.
    EXPECT_GT(cyanGain(faded, w / 2, 1), 8) << "only the thin strip above full level is shaded at the middle";
    EXPECT_EQ(cyanGain(faded, w / 2, 20), 0) << "full level at the middle: nothing shaded below it";
    EXPECT_EQ(cyanGain(faded, w / 2, h - 5), 0);
}

// Covers the display's change detection in three states: showing, not showing, and resting after
// refreshes that brought nothing new.
TEST_F(WavetableDisplayTest, TheWaveformFollowsThePositionSetByTheHostWhileTheProcessorRenders)
{
    makePanel();
    // Frame f holds harmonic f + 1: its zero crossings tell which frame plays.
    install(
        makeTable(4, [](int f, float t) { return 0.8f * std::sin(twoPi * t * static_cast<float>(f + 1)); }));
    // Position 0 plays frame 0 with one cycle, position 1 plays frame 3 with four. The counter
    // yields 1 and 7 for these, inside the tolerance of 1. Going back to 0 shows that the display
    // follows in both directions.
    for (const auto& [position, crossings] : {std::pair<float, int>{0.0f, 2}, {1.0f, 8}, {0.0f, 2}})
    {
        SCOPED_TRACE(position);
        setNormalised(positionRow, position);
        // Within the display voice's refresh interval plus a frame: a few blocks.
        render(6);
        // No redraw is forced here, so the display has to notice the new position by itself.
        display().refresh(true);
        EXPECT_NEAR(zeroCrossings(display().getPresentFrame()), crossings, 1);
    }
    // Unchanged, the frame callback rebuilds nothing, also for a frame the display scales down.
    install(
        makeTable(4, [](int f, float t) { return 1.6f * std::sin(twoPi * t * static_cast<float>(f + 1)); }));
    // An amplitude of 1.6 makes the shown frame differ from the incoming one. Comparing the two
    // after scaling would look like a change on each refresh.
    render(2);
    display().refresh(true);
    const int rebuilds = display().getRebuildCount();
    display().refresh(true);
    display().refresh(true);
    EXPECT_EQ(display().getRebuildCount(), rebuilds);
    // Not showing: nothing is read.
    setNormalised(positionRow, 1.0f);
    render(6);
    // The argument says that the display isn't showing, so the position set above must stay unread
    // until the next refresh(true).
    display().refresh(false);
    EXPECT_EQ(display().getRebuildCount(), rebuilds);

    // Shown again, the new position shows; then, with nothing new in the
    // mailbox, the display rests: no step of its voice, no copy of its frame.
    display().refresh(true);
    EXPECT_NEAR(zeroCrossings(display().getPresentFrame()), 8, 1);
    // The loop runs one time more than the limit, so the display is certain to be at rest when its
    // steps are counted.
    for (int i = 0; i <= QXVWavetableDisplay::restAfterUnchangedRefreshes; ++i)
        display().refresh(true);
    const int steps = display().getFrameSteps();
    for (int i = 0; i < 5; ++i)
        display().refresh(true);
    EXPECT_EQ(display().getFrameSteps(), steps);
    setNormalised(positionRow, 0.0f);
    // Rendering after the position change supplies the new record. Without it the display would go
    // on resting.
    render(6);
    display().refresh(true);
    EXPECT_GT(display().getFrameSteps(), steps) << "a new record wakes it";
    EXPECT_NEAR(zeroCrossings(display().getPresentFrame()), 2, 1);
}

// Follows one import from menu to installed table, then a file that can't be read, then selections
// that belong to the batch.
TEST_F(WavetableDisplayTest, BrowseImportsOneFileIntoTheOscillatorAndHandsSeveralToTheBatch)
{
    makePanel();
    const auto root = folders.root().getChildFile("fixtures");
    const auto good = root.getChildFile("two.wav");
    ASSERT_TRUE(writeTable(good, 2));
    const auto bad = root.getChildFile("text.wav");
    bad.replaceWithText("not audio at all");
    // Listens before the import starts, so the message can't be missed.
    Recorder loaded(pi(), QXVMessageNames::newWavetableLoaded(1));
    auto& issues = *pi()->getActionableIssueManager();

    {
        MenuHook menus;
        MultiFileChooserHook choosers;
        // Calls the handler directly, and the hooks catch the menu and the chooser in place of
        // real windows.
        display().getBrowseButton().onClick();
        ASSERT_TRUE(menus.hasMenu());
        EXPECT_EQ(menus.topLevel(), "Import Wavetable, Import Pack");
        menus.answer(1);
        ASSERT_EQ(choosers.requests.size(), 1u);
        EXPECT_EQ(choosers.requests[0].title, "Select Wavetable(s)");
        EXPECT_EQ(choosers.requests[0].flags, 21);
        EXPECT_TRUE(choosers.requests[0].patterns.contains("*.wav"));
        choosers.answer({good});
    }
    ASSERT_TRUE(dispatchUntil([] { return QXVWavetableDisplay::getNumImportsRunning() == 0; }, 10000));
    // The end of the import and the arrival of its message are separate events, so both are waited
    // for.
    ASSERT_TRUE(dispatchUntil([&] { return loaded.count > 0; }, 5000));
    const auto record = node().getContentHandler().getRecords().wavetable1;
    EXPECT_EQ(juce::String(record.path), good.getFullPathName());
    EXPECT_EQ(node().getContentHandler().getInstalledFrames(1)->getNumFrames(), 2);

    // A file no reader opens: the notice, and the oscillator keeps its table.
    const int before = issues.getNumIssues();
    // The result tells whether a single import was started, not whether it worked: a file that
    // turns out unreadable still gives true.
    EXPECT_TRUE(display().importChosenWavetables({bad}));
    ASSERT_TRUE(dispatchUntil([] { return QXVWavetableDisplay::getNumImportsRunning() == 0; }, 10000));
    runMessageLoopFor(10);
    // An assertion, since the next line takes the last issue and needs one to be there.
    ASSERT_EQ(issues.getNumIssues(), before + 1);
    const auto issue = issues.getIssues().back();
    EXPECT_EQ(issue->getTitle(), "Unable to process file");
    EXPECT_EQ(issue->getDescription(), "\"text.wav\"");
    EXPECT_EQ(issue->getQuestion(), "Please check file integrity and try again.");
    EXPECT_EQ(juce::String(node().getContentHandler().getRecords().wavetable1.path), good.getFullPathName());

    // Two files, or a folder, go to the batch import; nothing single starts.
    const auto other = root.getChildFile("batch/three.wav");
    ASSERT_TRUE(writeTable(other, 3));
    EXPECT_FALSE(display().importChosenWavetables({good, other}));
    EXPECT_FALSE(display().importChosenWavetables({other.getParentDirectory()}));
    EXPECT_EQ(QXVWavetableDisplay::getNumImportsRunning(), 0);
    // Lets the batch's jobs finish while their files and the processor still exist.
    tessaly::test::waitUntilNoJobs(*pi()->getThreadPoolManager(), 10000);
}

//==============================================================================
TEST_F(WavetableDisplayTest, TheStripsChildrenSitInTheirPlacesAndTheTuningModeShowsOneReadout)
{
    makePanel();
    auto& c = controls();
    // Neighbours are one pixel apart: in the top row 1 + 73 = 74, so the next child starts at 75,
    // and the row ends at 247 + 80 = 327. The four tuning readouts share one place because no more
    // than one of them is visible. The create panel covers the whole strip.
    const std::pair<juce::Component*, juce::Rectangle<int>> places[] = {
        {&c.getDisplay(), {1, 16, 326, 109}},
        {&c.getOctaveReadout(), {1, 1, 73, 15}},
        {&c.getSemitoneReadout(), {75, 1, 76, 15}},
        {&c.getFreeNoteReadout(), {75, 1, 76, 15}},
        {&c.getRatioReadout(), {75, 1, 76, 15}},
        {&c.getScaleOffsetReadout(), {75, 1, 76, 15}},
        {&c.getTuningModeDropdown(), {152, 1, 94, 15}},
        {&c.getInterpolateFramesButton(), {247, 1, 80, 15}},
        {&c.getStartPhaseReadout(), {1, 125, 79, 15}},
        {&c.getPhaseRandomReadout(), {81, 125, 95, 15}},
        {&c.getWindowShapeReadout(), {177, 125, 74, 15}},
        {&c.getFundamentalButton(), {252, 125, 75, 15}},
        {&c.getCreateWavetablePanel(), {0, 0, 328, 141}},
    };
    for (const auto& [child, bounds] : places)
        EXPECT_EQ(child->getBounds(), bounds) << child->getName();

    // The position in this array is the tuning mode that shows the readout, and the captions
    // follow the same order.
    QXVValueReadoutSlider* readouts[] = {&c.getSemitoneReadout(), &c.getFreeNoteReadout(),
                                         &c.getRatioReadout(), &c.getScaleOffsetReadout()};
    const char* captions[] = {"Semi", "Note", "Ratio", "Note"};
    // The modes come in order, and -1 stands for an empty dropdown selection, with which no
    // readout may be visible.
    for (int mode : {0, 1, 2, 3, -1})
    {
        SCOPED_TRACE(mode);
        if (mode >= 0)
            synthState().setProperty("Wavetable1TuningMode", mode, nullptr);
        else
            c.getTuningModeDropdown().getDropdownBase().setSelectedId(0, juce::sendNotificationSync);
        // The dropdown follows the property, then the readouts follow the dropdown.
        dispatchUntil(
            [&]
            {
                for (int i = 0; i < 4; ++i)
                    if (readouts[i]->isVisible() != (i == mode))
                        return false;
                return true;
            },
            1000);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(readouts[i]->isVisible(), i == mode) << i;
            if (i == mode)
            {
                EXPECT_EQ(readouts[i]->getLookAndFeelOfSlider().caption, captions[i]);
            }
        }
    }
}

// Checks both directions for each switch: a click has to reach the property, and a property
// written from elsewhere has to reach the text.
TEST_F(WavetableDisplayTest, TheSwitchesWriteTheirPropertiesAndReadOnOrOffAlsoAfterAPreset)
{
    makePanel();
    auto& blend = controls().getInterpolateFramesButton();
    auto& fundamental = controls().getFundamentalButton();
    const struct
    {
        QXVButton* button;
        const char* property;
    } cases[] = {{&blend, "Wavetable1InterpolateFrames"}, {&fundamental, "Wavetable1FundamentalActive"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.property);
        // The starting value is read and not assumed, so the test holds whichever default the
        // switch has.
        const bool start = static_cast<bool>(synthState().getProperty(c.property));
        EXPECT_EQ(c.button->getButtonText(), start ? "On" : "Off");
        // JUCE delivers this click later through the message loop, hence the short run before the
        // property is read.
        c.button->triggerClick();
        runMessageLoopFor(5);
        EXPECT_EQ(static_cast<bool>(synthState().getProperty(c.property)), !start);
        EXPECT_EQ(c.button->getButtonText(), !start ? "On" : "Off");
        // A preset writes the property; the text follows by the preset-load message at the latest.
        synthState().setProperty(c.property, start, nullptr);
        pi()->getMessageManager()->postMessage("PRESET_LOAD_FINISHED", {}, {}, {}, {});
        runMessageLoopFor(5);
        EXPECT_EQ(c.button->getButtonText(), start ? "On" : "Off");
    }
}

// The drag changes the live view for its duration and must put the earlier one back. View 2 is set
// without storing it, so an accidental write to the session would show as something other than 0.
TEST_F(WavetableDisplayTest, DraggingAPhaseRowReadoutShowsItsOverlayOverTheWaveformThenReturns)
{
    makePanel();
    auto& d = display();
    d.viewMode = 2;
    const struct
    {
        QXVValueReadoutSlider* readout;
        // A pointer to member lets one loop check a different flag for each readout; the two phase
        // readouts share one.
        bool QXVWavetableDisplay::*flag;
    } cases[] = {{&controls().getWindowShapeReadout(), &QXVWavetableDisplay::showFadeWindow},
                 {&controls().getStartPhaseReadout(), &QXVWavetableDisplay::showPhaseWindow},
                 {&controls().getPhaseRandomReadout(), &QXVWavetableDisplay::showPhaseWindow}};
    for (const auto& c : cases)
    {
        auto& slider = c.readout->getSlider();
        // Cleared first, so that finding it set below proves that the start of the drag asked for
        // the redraw.
        d.needsRedraw = false;
        slider.onDragStart();
        EXPECT_EQ(d.viewMode, 0);
        EXPECT_TRUE(d.*c.flag);
        EXPECT_TRUE(d.needsRedraw);
        slider.onDragEnd();
        EXPECT_EQ(d.viewMode, 2);
        EXPECT_FALSE(d.*c.flag);
    }
    EXPECT_EQ(static_cast<int>(session().getProperty("WAVETABLE_DISPLAY_1")), 0)
        << "the stored view is not touched";
}

// Drops at one point in each of four cells and at one outside them. The view's state has to be put
// back by hand after each round, because a drop does not clear it.
TEST_F(WavetableDisplayTest, ADropPicksTheOptionOfItsCellAndIsRefusedWhileTheOscillatorIsOff)
{
    makePanel();
    auto& c = controls();
    // No file is written for b, which does no harm as the drop takes the first file.
    const auto a = folders.root().getChildFile("a.wav"), b = folders.root().getChildFile("b.wav");
    ASSERT_TRUE(writeTable(a, 4));
    const juce::StringArray files{a.getFullPathName(), b.getFullPathName()};
    EXPECT_TRUE(c.isInterestedInFileDrag(files));
    auto& pools = *pi()->getThreadPoolManager();
    // The view stays open while it slices or asks for the note; an import of
    // an existing wavetable, or a drop outside the cells, closes it.
    const struct
    {
        // Drop point in the strip's coordinates, the option it should pick, and whether the view
        // stays open. For example (20, 50) picks option 2 and closes the view, while (300, 10)
        // hits no cell and gives 4.
        int x, y, option;
        bool open;
    } drops[] = {
        {200, 50, 0, true}, {20, 100, 1, true}, {20, 50, 2, false}, {200, 100, 3, true}, {300, 10, 4, false}};
    for (const auto& drop : drops)
    {
        SCOPED_TRACE(drop.option);
        c.fileDragEnter(files, drop.x, drop.y);
        EXPECT_TRUE(c.getCreateWavetablePanel().isVisible());
        EXPECT_TRUE(c.panelShownByDrag);
        for (auto* cell : c.getCreateWavetablePanel().getOptionCells())
            EXPECT_FALSE(cell->isEnabled()) << "no cell takes a click during a drag";
        c.filesDropped(files, drop.x, drop.y);
        for (auto* cell : c.getCreateWavetablePanel().getOptionCells())
            EXPECT_TRUE(cell->isEnabled()) << "clickable again after the drop";
        EXPECT_TRUE(c.panelShownByDrag) << "a drop keeps the mark of the drag that showed the view";
        EXPECT_EQ(c.getLastDropOption(), drop.option);
        EXPECT_EQ(c.getLastDroppedFile(), a) << "only the first file";
        EXPECT_EQ(c.getCreateWavetablePanel().isVisible(), drop.open);
        // Option 3 is left out because the view is then open to ask for a note, not to slice.
        if (drop.open && drop.option != 3)
        {
            EXPECT_FALSE(c.isInterestedInFileDrag(files)) << "no drop while the view slices";
        }
        // The jobs of one drop must be over before the next begins, or its drag could be refused
        // as still slicing.
        EXPECT_TRUE(dispatchUntil([&] { return pools.getNumJobs() == 0; }, 10000));
        c.getCreateWavetablePanel().exitView();
        c.panelShownByDrag = false;
    }
    // A drag that leaves hides the view it had shown.
    c.fileDragEnter(files, 10, 10);
    c.fileDragExit(files);
    EXPECT_FALSE(c.getCreateWavetablePanel().isVisible());
    EXPECT_FALSE(c.panelShownByDrag);
    for (auto* cell : c.getCreateWavetablePanel().getOptionCells())
        EXPECT_TRUE(cell->isEnabled()) << "clickable again after the drag left";

    synthState().setProperty("Wavetable1Active", false, nullptr);
    // The strip learns of the change through the message loop, as the display does.
    runMessageLoopFor(5);
    EXPECT_FALSE(c.isInterestedInFileDrag(files));
}

//==============================================================================
TEST_F(WavetableDisplayTest, ThePickerShowsAndLoadsItsOscillatorsWavetableAndFillsAnEmptyOneWithTheDefault)
{
    auto& panel2 = makePanel(2);
    auto& picker = panel2.getContentPopup();
    auto& content = node().getContentHandler();
    EXPECT_EQ(picker.getLoadedContent().uuid, content.getRecords().wavetable2.uuid);

    // A popup with index -1 belongs to no oscillator: it reports an empty record and refuses to
    // load even a valid one.
    QXVWavetableContentPopup unwired(pi(), -1);
    EXPECT_TRUE(unwired.getLoadedContent().uuid.empty());
    EXPECT_FALSE(unwired.loadContent(content.getRecords().wavetable1));

    // One list of tag categories for each of the four levels; the last two levels share the same
    // one.
    const std::vector<std::vector<std::string>> keys{
        {"Brenvikaudio::Content::Tag::WavetableSourceCategory", "Brenvikaudio::Content::Tag::WavetableType"},
        {"Brenvikaudio::Content::Tag::WavetableType", "Brenvikaudio::Content::Tag::WavetableCharacteristic"},
        {"Brenvikaudio::Content::Tag::WavetableMiscellaneous"},
        {"Brenvikaudio::Content::Tag::WavetableMiscellaneous"}};
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(picker.getTagCategoryTypes(level), keys[static_cast<size_t>(level)]) << level;

    // A record that cannot be installed: an oscillator with a table keeps it ...
    QXVDBWavetable broken;
    broken.factory = false;
    broken.uuid = "not a content uuid";
    const auto before = content.getRecords().wavetable2.uuid;
    // The refusal must leave the oscillator's record as it was, so a failed load does not silence
    // it.
    EXPECT_FALSE(picker.loadContent(broken));
    EXPECT_EQ(content.getRecords().wavetable2.uuid, before);
    // ... and one left with none gets the default table, still reporting failure.
    auto records = content.getRecords();
    // Works on a copy of all the records and blanks one, so the other oscillators keep theirs when
    // the copy is written back.
    records.wavetable2 = QXVDBWavetable();
    content.setRecordsForTesting(records);
    // The result speaks for the requested record, so it is false although the fallback did load.
    EXPECT_FALSE(picker.loadContent(broken));
    EXPECT_EQ(juce::String(content.getRecords().wavetable2.uuid), QXVDefaultContent::defaultWavetableUuid());
}

// A table that can't be loaded must not block the way: the next press has to start from the picked
// row, not from the loaded one.
TEST_F(WavetableDisplayTest, ThePickersNextGoesPastATableWhoseFileIsMissing)
{
    // The start-up's jobs and its connection check end first: their messages
    // mark the picker for a refresh, which selects the loaded row again.
    ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*pi()->getThreadPoolManager(), 20000));
    ASSERT_TRUE(dispatchUntil([&] { return pi()->getRequestManager()->isConnectionStateKnown(); }, 10000));
    runMessageLoopFor(20);
    auto& picker = makePanel(1).getContentPopup();
    auto& storage = pi()->getDatabaseManager()->getAccess().storage();
    QXVContentKind<QXVDBWavetable>::Pack pack;
    pack.uuid = "5b1f0c3e-0000-4c4d-9e1a-00000000aa00";
    pack.name = "My Tables";
    pack.factory = false;
    storage.replace(pack);
    // Three tables of the user's own, in name order; the middle one's file is gone.
    std::vector<QXVDBWavetable> tables;
    for (const auto* name : {"Table A", "Table B", "Table C"})
    {
        QXVDBWavetable record;
        // Gives the records ids ending in a1, a2 and a3, as the vector grows by one on each pass.
        record.uuid = "5b1f0c3e-0000-4c4d-9e1a-0000000000a" + std::to_string(tables.size() + 1);
        record.pack_id = pack.uuid;
        record.name = record.display_name = name;
        record.factory = false;
        record.downloaded = true;
        const auto file = folders.root().getChildFile(juce::String("fixtures/") + name + ".wav");
        record.path = file.getFullPathName().toStdString();
        // Skips the file for the second record. Its path is stored all the same and it is marked
        // as downloaded, so the gap shows up when it is loaded.
        if (tables.size() != 1)
        {
            ASSERT_TRUE(writeTable(file, 2));
        }
        storage.replace(record);
        tables.push_back(record);
    }
    ASSERT_FALSE(juce::File(tables[1].path).exists());
    // Selects the pack before the first load, so the list holds these three tables and nothing
    // else.
    session().setProperty("WAVETABLE_POPUP_1_SELECTED_PACK", juce::String(pack.uuid), nullptr);
    ASSERT_TRUE(picker.loadContent(tables[0]));
    auto& content = node().getContentHandler();
    // Waits for the picker's refresh after each press, since the row and the button text are read
    // from its result. A failed assertion in here leaves the lambda, not the test.
    const auto pressNext = [&]
    {
        picker.nextButton->onClick();
        ASSERT_TRUE(dispatchUntil([&] { return !picker.isRefreshRunning(); }, 5000));
        runMessageLoopFor(20);
    };

    pressNext();
    EXPECT_EQ(picker.listModel.getNumRows(), 3);
    // Selection and loaded table part ways here: row B is picked, while A stays in the record and
    // on the button.
    EXPECT_EQ(picker.listModel.selectedUuid, tables[1].uuid) << "the missing table is the picked row";
    EXPECT_EQ(content.getRecords().wavetable1.uuid, tables[0].uuid) << "the first table plays on";
    EXPECT_EQ(picker.selectorButton->getButtonText(), "Table A");
    pressNext();
    // Counting from the loaded table A would land on B again with each press; counting from the
    // picked row B reaches C.
    EXPECT_EQ(content.getRecords().wavetable1.uuid, tables[2].uuid)
        << "the second press loads the row after it";
    EXPECT_EQ(picker.listModel.selectedUuid, tables[2].uuid);
    EXPECT_EQ(picker.selectorButton->getButtonText(), "Table C");
    EXPECT_NE(content.getInstalledFrames(1), nullptr);
}

// The file is two valid frames, 8192 bytes of audio, followed by a long empty tail, so its size is
// the reason it is refused.
TEST_F(WavetableDisplayTest, AHundredMegabyteFileIsCheckedOnThePoolAndRefusedWithTheNotice)
{
    makePanel();
    const auto big = folders.root().getChildFile("fixtures/big.wav");
    ASSERT_TRUE(writeTable(big, 2));
    // The header stays valid; the file's bytes grow to 100 MB (sparse).
    std::filesystem::resize_file(big.getFullPathName().toStdString(), std::uintmax_t{100} << 20);
    // Makes sure the resize took effect, as the rest of the test means nothing with a small file.
    ASSERT_EQ(big.getSize(), juce::int64{100} << 20);
    const auto before = node().getContentHandler().getRecords().wavetable1.uuid;
    const int issues = pi()->getActionableIssueManager()->getNumIssues();

    // True again means that a single import was started; the refusal arrives later as a notice.
    EXPECT_TRUE(display().importChosenWavetables({big}));
    // Read before any message is dispatched, while the import still counts as running.
    EXPECT_EQ(QXVWavetableDisplay::getNumImportsRunning(), 1) << "the message thread only queued the check";
    ASSERT_TRUE(dispatchUntil([] { return QXVWavetableDisplay::getNumImportsRunning() == 0; }, 10000));
    runMessageLoopFor(5);
    EXPECT_EQ(pi()->getActionableIssueManager()->getNumIssues(), issues + 1);
    EXPECT_EQ(pi()->getActionableIssueManager()->getIssues().back()->getTitle(), "Unable to process file");
    // The refusal must leave the oscillator's own table in place.
    EXPECT_EQ(node().getContentHandler().getRecords().wavetable1.uuid, before);
}
