#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "managers/QXVParameterManager.h"
#include "support/ScopedTestFolders.h"
#include "ui/toolkit/QXVXYPad.h"

#include <benchmark/benchmark.h>

#include <vector>

// Full paints of editor frame controls in the software renderer, into an
// image, beside a plain fill of the same area in the same run (median ms).
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;

// The XY pad at 434 x 434 in disc mode, bound to two macros, with its handle
// active and its value tab showing (the most it draws), at scale 1 and 2.
void BM_XYPadDiscPaint(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    struct ActivePad : QXVXYPad
    {
        using QXVXYPad::QXVXYPad;
        bool isPointerOverHandle() const override { return true; }
    } pad(&processor);
    pad.discMode = true;
    pad.setSize(434, 434);
    auto* parameters = processor.getParameterManager();
    parameters->getParameter(0)->setValueNotifyingHost(0.7f);
    parameters->getParameter(1)->setValueNotifyingHost(0.6f);
    pad.setParameters(parameters->getParameter(0), parameters->getParameter(1), nullptr);

    const int side = static_cast<int>(434 * scale);
    juce::Image image(juce::Image::ARGB, side, side, true);
    std::vector<double> paints, fills;
    for (auto _ : state)
    {
        image.clear(image.getBounds());
        const auto start = Clock::now();
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            pad.paintEntireComponent(g, true);
        }
        const auto painted = Clock::now();
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            g.setColour(juce::Colour(0xff1c1f24));
            g.fillRect(0, 0, 434, 434);
        }
        benchmark::DoNotOptimize(image.getPixelAt(5, 5));
        paints.push_back(milliseconds(painted - start));
        fills.push_back(milliseconds(Clock::now() - painted));
    }
    pad.setParameters(nullptr, nullptr, nullptr);
    const double paint = median(paints), fill = median(fills);
    state.counters["paint_median_ms"] = paint;
    state.counters["fill_median_ms"] = fill;
    state.counters["ratio"] = fill > 0.0 ? paint / fill : 0.0;
}
BENCHMARK(BM_XYPadDiscPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
