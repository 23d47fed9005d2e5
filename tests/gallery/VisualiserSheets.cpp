/*
 * Feeds computed signals to real analysers and oscilloscopes and shows them through their views.
 * The constructors set up the sources, attach the views and then push the samples; the spectrum
 * sheet also waits for the analysis to catch up. The views work on raw pointers to sources that
 * the sheets own, so they have to go first.
 */
#include "VisualiserSheets.h"

#include "GallerySheets.h"
#include "dsp/analysis/QXVFrequencyAnalyzer.h"
#include "dsp/analysis/QXVOscilloscope.h"
#include "ui/play/QXVOscilloscopeView.h"
#include "ui/play/QXVSpectrumView.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr double twoPi = 2.0 * 3.14159265358979323846;

// The outline lies one pixel outside the area, where a view that covers the area cannot hide it.
void frame(juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour(juce::Colour(0xff131619u));
    g.fillRect(area);
    g.setColour(juce::Colour(0xff353d47u));
    g.drawRect(area.expanded(1), 1);
}
} // namespace

SpectrumSheet::SpectrumSheet(QXVProcessorInterface* processor)
    : input(std::make_unique<QXVFrequencyAnalyzer>()), output(std::make_unique<QXVFrequencyAnalyzer>())
{
    setSize(500 + 2 * margin, 200 + 2 * margin);
    for (auto* a : {input.get(), output.get()})
    {
        a->minDb = -96.0f;
        a->maxDb = 6.0f;
        a->setSampleRate(48000.0);
        a->setRange(20.0f, 22000.0f);
    }
    inputView = std::make_unique<QXVSpectrumView>(processor, input.get());
    outputView = std::make_unique<QXVSpectrumView>(processor, output.get());
    inputView->colour = juce::Colour(0xffa6aec0u);
    outputView->strokeOutline = false;
    for (auto* v : {inputView.get(), outputView.get()})
    {
        // Both views share the same bounds; the output is added last and so is drawn over the
        // input.
        v->setBounds(margin, margin, 500, 200);
        addAndMakeVisible(*v);
        v->step(true);
    }

    // One window of 4096 samples and three further steps of 1365 make 8191, enough for the four
    // hops awaited below.
    const int length = 4096 + 3 * 1365;
    std::vector<float> in(static_cast<size_t>(length)), out(static_cast<size_t>(length));
    // The fixed seed gives the same noise in each run.
    juce::Random random(7);
    float smoothed = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / 48000.0;
        const float noise = (random.nextFloat() * 2.0f - 1.0f) * 0.003f;
        // At 48 kHz, 234.375 Hz completes exactly 20 cycles in 4096 samples.
        in[static_cast<size_t>(i)] =
            static_cast<float>(0.7 * std::sin(twoPi * 234.375 * t) + 0.2 * std::sin(twoPi * 2500.0 * t)) +
            noise;
        // Moves 55% of the way to the input at each sample: a step from 0 to 1 gives 0.55, then
        // 0.7975. The factor 0.25 below lowers the result by about 12 dB.
        smoothed += 0.55f * (in[static_cast<size_t>(i)] - smoothed); // a gentle low-pass
        out[static_cast<size_t>(i)] = smoothed * 0.25f;
    }
    // Pushes from a thread of its own, as an audio callback would. The lambda refers to local
    // buffers, so the join must come before they go out of scope.
    std::thread audio(
        [&]
        {
            input->pushSamples(in.data(), in.data(), length);
            output->pushSamples(out.data(), out.data(), length);
        });
    audio.join();
    // The hop counts can still rise after the push has returned. The deadline keeps a stalled
    // analyser from hanging the sheet; after it, the sheet carries on with the hops it has.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while ((input->getNumHops() < 4 || output->getNumHops() < 4) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

SpectrumSheet::~SpectrumSheet()
{
    // The explicit resets keep the views from outliving their analysers even if the members are
    // reordered.
    inputView.reset();
    outputView.reset();
}

void SpectrumSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    frame(g, {margin, margin, 500, 200});
}

ScopeSheet::ScopeSheet(QXVProcessorInterface* processor)
    : single(std::make_unique<QXVOscilloscope>()), mixer(std::make_unique<QXVOscilloscope>())
{
    setSize(200 * 2 + 3 * margin, 100 + 2 * margin);
    single->prepare(44100.0);
    mixer->prepare(48000.0);
    mixer->displayGain = 2.1213202f;
    singleView = std::make_unique<QXVOscilloscopeView>(processor, single.get(), 1);
    mixerView = std::make_unique<QXVOscilloscopeView>(processor, mixer.get(), 4);
    singleView->setBounds(margin, margin, 200, 100);
    mixerView->setBounds(2 * margin + 200, margin, 200, 100);
    for (auto* v : {singleView.get(), mixerView.get()})
    {
        addAndMakeVisible(*v);
        v->step(true);
    }
    std::vector<float> a(12000), b(12000);
    for (size_t i = 0; i < a.size(); ++i)
    {
        const double t = static_cast<double>(i);
        double saw = 0.0;
        // Twelve harmonics at 1/h amplitude approach a saw; the highest, 5292 Hz, stays well below
        // half the sample rate. One period is 100 samples.
        for (int h = 1; h <= 12; ++h)
            saw += std::sin(twoPi * 441.0 * h * t / 44100.0 - 0.3) / h;
        a[i] = static_cast<float>(0.45 * saw);
        // The frequencies stand at 2:3:4, so the sum repeats 110 times a second.
        b[i] = static_cast<float>(0.18 * std::sin(twoPi * 220.0 * t / 48000.0 - 0.2) +
                                  0.1 * std::sin(twoPi * 330.0 * t / 48000.0 - 0.3) +
                                  0.06 * std::sin(twoPi * 440.0 * t / 48000.0));
    }
    single->pushSamples(a.data(), a.data(), static_cast<int>(a.size()));
    mixer->pushSamples(b.data(), b.data(), static_cast<int>(b.size()));
}

ScopeSheet::~ScopeSheet()
{
    singleView.reset();
    mixerView.reset();
}

void ScopeSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    frame(g, {margin, margin, 200, 100});
    frame(g, {2 * margin + 200, margin, 200, 100});
    g.setColour(juce::Colour(0xff353d47u));
    // The zero line: 50 is half the scope's height.
    g.drawHorizontalLine(margin + 50, static_cast<float>(margin), static_cast<float>(margin + 200));
    g.drawHorizontalLine(margin + 50, static_cast<float>(2 * margin + 200),
                         static_cast<float>(2 * margin + 400));
}
} // namespace tessaly::gallery
