// The oscillator preview against what the oscillator plays: a fresh instance
// and one restored from its state draw the same picture of Osc A, and that
// picture is the cycle a note of the oscillator plays, read from the start
// phase on (the preview's x axis is the table's phase, the note starts at the
// start-phase marker).

#include "ui/UiTestSupport.h"

#include "dsp/oscillators/QXVWavetableOscillator.h"
#include "dsp/wavetables/QXVRawWavetableFrames.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyNodeVoiceHandler.h"
#include "nodes/QXVTessalySynthVoice.h"
#include "support/MessageLoop.h"
#include "ui/sources/QXVOscillatorPanel.h"
#include "ui/sources/QXVSampleDropTarget.h"
#include "ui/sources/QXVWavetableDisplay.h"
#include "ui/sources/QXVWavetableDisplayControls.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr int frameSize = QXVRawWavetableFrames::frameSize;
constexpr int phaseRandomRow = 224;

// What one instance's Osc A preview shows, and the cycle its oscillator plays.
struct Preview
{
    std::vector<float> frame;  // the display's frame
    std::vector<float> pathY;  // the waveform path's y at x = 0..width
    std::vector<float> played; // one cycle of a note, from its start
    float startPhase = 0.0f;   // the pool voice's start phase in cycles
    bool builtIn = false;      // the frames played are the built-in table
    juce::Image picture[2];    // at scale 1 and 2
    int width = 0, height = 0;
};

void render(TessalyAudioProcessor& processor, int blocks, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer(2, 512);
    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        midi.clear();
    }
}

juce::Image snapshot(juce::Component& c, float scale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(c.getWidth() * scale),
                      juce::roundToInt(c.getHeight() * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    c.paintEntireComponent(g, false);
    return image;
}

Preview look(TessalyAudioProcessor& processor)
{
    Preview result;
    auto* node = QXVSampleImport::findSynthNode(&processor);
    EXPECT_NE(node, nullptr);
    if (node == nullptr)
        return result;
    QXVOscillatorPanel panel(&processor);
    panel.setOscillatorIndex(1);
    panel.setBounds(0, 0, QXVOscillatorPanel::panelWidth, QXVOscillatorPanel::panelHeight);
    panel.setVisible(true);
    auto& display = panel.getDisplayControls().getDisplay();
    display.refresh(true);
    render(processor, 8);
    display.needsRedraw = true;
    display.refresh(true);
    result.frame.assign(display.getPresentFrame().getReadPointer(0),
                        display.getPresentFrame().getReadPointer(0) + frameSize);
    for (juce::Path::Iterator it(display.getWaveformPath()); it.next();)
        result.pathY.push_back(it.y1);
    result.width = display.getWidth();
    result.height = display.getHeight();
    result.picture[0] = snapshot(display, 1.0f);
    result.picture[1] = snapshot(display, 2.0f);
    if (const char* folder = std::getenv("TESSALY_TEST_PICTURES"))
        for (int s = 0; s < 2; ++s)
        {
            const auto file = juce::File(folder).getChildFile(
                "osc-preview-" + juce::String(s + 1) + "x-" +
                juce::String(juce::Random::getSystemRandom().nextInt(1000)) + ".png");
            juce::FileOutputStream out(file);
            out.setPosition(0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream(snapshot(panel, static_cast<float>(s + 1)), out);
        }

    // A note: the pool voice's oscillator with its frames and settings plays
    // one cycle in exactly one frame's length.
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.8f), 0);
    render(processor, 2, midi);
    const QXVWavetableOscillator* playing = nullptr;
    for (auto* voice : node->getVoiceHandler().voices)
        if (voice->isActive())
            playing = &voice->wavetable1Module.oscillator;
    EXPECT_NE(playing, nullptr);
    if (playing == nullptr)
        return result;
    result.startPhase = playing->voiceState.startPhase;
    result.builtIn = playing->getFrames() == makeBuiltInWavetableFrames();
    EXPECT_EQ(playing->lastSettings.phaseRandom, 0.0f);
    QXVWavetableOscillator oscillator(false);
    oscillator.prepare(48000.0f, 512.0f);
    oscillator.setFrames(playing->getFrames());
    QXVWavetableModuleSettings settings;
    playing->captureSettings(settings);
    oscillator.setTargets(settings, true);
    oscillator.setBaseFrequency(48000.0f / frameSize);
    oscillator.noteStart(true);
    for (int s = 0; s < frameSize; ++s)
    {
        float left = 0.0f, right = 0.0f;
        oscillator.processSample(left, right);
        result.played.push_back(left);
    }
    return result;
}
} // namespace

class OscillatorPreview : public ::testing::TestWithParam<bool>
{
};

// Without a factory folder the default wavetable's file is missing and the
// built-in table stands for it; with one, the start writes the file and a
// restore reads it.
INSTANTIATE_TEST_SUITE_P(FactoryFolder, OscillatorPreview, ::testing::Bool());

TEST_P(OscillatorPreview, FreshAndRestoredDrawTheSameCycleTheOscillatorPlaysFromItsStartPhase)
{
    ScopedTestFolders folders;
    const bool withFactoryFolder = GetParam();
    const auto factory = juce::File(juce::SystemStats::getEnvironmentVariable("TESSALY_SUPPORT_DIR", {}))
                             .getChildFile("Factory");
    if (withFactoryFolder)
        ASSERT_TRUE(factory.createDirectory());
    juce::MemoryBlock saved;
    Preview fresh, restored;
    {
        Instance a;
        a.processor->prepareToPlay(48000.0, 512);
        // Position 0 and start phase 180 degrees (the defaults), without the
        // default's random start phases, so that a note starts at the start phase.
        a.processor->getParameterManager()->getParameter(phaseRandomRow)->setValueNotifyingHost(0.0f);
        fresh = look(*a.processor);
        a.processor->getStateInformation(saved);
        a.processor->releaseResources();
    }
    {
        Instance b;
        b.processor->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        b.processor->prepareToPlay(48000.0, 512);
        runMessageLoopFor(50);
        restored = look(*b.processor);
        b.processor->releaseResources();
    }
    if (!withFactoryFolder)
        EXPECT_TRUE(restored.builtIn);
    else
        EXPECT_FALSE(restored.builtIn) << "the restore read the default wavetable's file";
    ASSERT_EQ(fresh.frame.size(), static_cast<size_t>(frameSize));
    ASSERT_EQ(restored.frame.size(), static_cast<size_t>(frameSize));
    ASSERT_EQ(fresh.played.size(), static_cast<size_t>(frameSize));
    ASSERT_EQ(restored.played.size(), static_cast<size_t>(frameSize));

    // The same picture, pixel for pixel, at both scales.
    for (int s = 0; s < 2; ++s)
    {
        ASSERT_EQ(fresh.picture[s].getBounds(), restored.picture[s].getBounds());
        int differing = 0;
        for (int y = 0; y < fresh.picture[s].getHeight(); ++y)
            for (int x = 0; x < fresh.picture[s].getWidth(); ++x)
                differing += pixelAt(fresh.picture[s], x, y) != pixelAt(restored.picture[s], x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << "scale " << s + 1;
    }

    for (const auto* preview : {&fresh, &restored})
    {
        const auto& p = *preview;
        EXPECT_NEAR(p.startPhase, 0.5f, 1.0e-6f);
        // The played cycle is the preview's frame read from the start phase on.
        const int offset = juce::roundToInt(p.startPhase * frameSize);
        float worst = 0.0f;
        for (int s = 0; s < frameSize; ++s)
            worst = std::max(worst, std::abs(p.played[static_cast<size_t>(s)] -
                                             p.frame[static_cast<size_t>((s + offset) % frameSize)]));
        EXPECT_LT(worst, 1.0e-3f);
        // The played sound at position 0 is a falling saw that starts near its
        // top at 180 degrees: it falls through the whole cycle, its one jump at
        // the cycle's end (away from the jump's ringing).
        float firstQuarter = 0.0f, lastQuarter = 0.0f;
        for (int s = 0; s < frameSize / 4; ++s)
        {
            firstQuarter += p.played[static_cast<size_t>(s)] / (frameSize / 4);
            lastQuarter += p.played[static_cast<size_t>(frameSize - 1 - s)] / (frameSize / 4);
        }
        EXPECT_GT(firstQuarter, 0.6f);
        EXPECT_LT(lastQuarter, -0.6f);
        int rises = 0;
        for (int s = 64; s < frameSize - 64; s += 32)
            rises += p.played[static_cast<size_t>(s)] > p.played[static_cast<size_t>(s - 32)] ? 1 : 0;
        EXPECT_EQ(rises, 0);
        // The path draws the frame: the column of each phase shows what the note plays there.
        ASSERT_EQ(p.pathY.size(), static_cast<size_t>(p.width + 1));
        for (int x = 0; x <= p.width; x += 8)
        {
            const int s =
                std::min(frameSize - 1, juce::roundToInt(static_cast<double>(x) * frameSize / p.width));
            const int played = (s - offset + frameSize) % frameSize;
            EXPECT_NEAR(p.pathY[static_cast<size_t>(x)],
                        QXVWavetableDisplay::waveformY(p.played[static_cast<size_t>(played)],
                                                       static_cast<float>(p.height)),
                        3.0f)
                << "column " << x;
        }
    }
}
