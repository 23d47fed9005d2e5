#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "support/CreditsFixtures.h"
#include "support/ScopedTestFolders.h"
#include "ui/instrument/QXVAccountView.h"
#include "ui/shell/QXVCredits.h"

#include <benchmark/benchmark.h>

#include <QXVBinaryData.h>

#include <algorithm>
#include <vector>

// Full paints of the editor's frame views in the software renderer, into an
// image-backed juce::Graphics (no window), as the median ms of one paint at
// scale 1 and 2 beside a plain fill of the same image in the same run.
namespace
{
namespace account_view
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;

// The account view over the main view's whole 1100 x 720 area, its credits a
// 60-name list: the first paint (which blurs the card's shadow), then whole
// repaints from the cached shadow, against filling the image. The counters
// are medians over the iterations.
void BM_AccountViewPaint(benchmark::State& state)
{
    const float scale = static_cast<float>(state.range(0));
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    juce::Image image(juce::Image::ARGB, juce::roundToInt(1100 * scale), juce::roundToInt(720 * scale), true,
                      juce::SoftwareImageType());
    const auto paintOnce = [&](juce::Component& view)
    {
        const auto start = Clock::now();
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            view.paintEntireComponent(g, true);
        }
        const double ms = milliseconds(Clock::now() - start);
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        return ms;
    };

    std::vector<double> firsts, repaints, fills;
    for (auto _ : state)
    {
        QXVAccountView view(&processor, QXVViewSizeDefines::Large, tessaly::test::sixtyCreditNames(),
                            QXVBinaryData::Tessaly_Logo_No_Icon_svg,
                            QXVBinaryData::Tessaly_Logo_No_Icon_svgSize);
        view.setBounds(0, 0, 1100, 720);
        view.setVisible(true);
        firsts.push_back(paintOnce(view));
        for (int i = 0; i < 5; ++i)
            repaints.push_back(paintOnce(view));

        const auto start = Clock::now();
        juce::Graphics(image).fillAll(juce::Colour(0xff1c1f24));
        fills.push_back(milliseconds(Clock::now() - start));
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
    }
    const double fill = std::max(1e-9, median(fills));
    state.counters["first_paint_median_ms"] = median(firsts);
    state.counters["repaint_median_ms"] = median(repaints);
    state.counters["fill_median_ms"] = median(fills);
    state.counters["repaint_ratio"] = median(repaints) / fill;
    state.counters["first_paint_ratio"] = median(firsts) / fill;
}
BENCHMARK(BM_AccountViewPaint)->Arg(1)->Arg(2)->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace account_view
} // namespace
