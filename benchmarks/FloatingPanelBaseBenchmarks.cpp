#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "support/ScopedTestFolders.h"
#include "ui/instrument/QXVCreateUserPackView.h"
#include "ui/instrument/QXVFloatingPanelBase.h"
#include "ui/instrument/QXVTessalyFloatingPresetView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

// Paints of the floating panels over the main view's 1100 x 720 area in
// software, into an image, at scale 1 and 2 (the argument): the median
// milliseconds of a whole paint beside a plain fill of the same area in the
// same run.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::timePaintBesideFill;

class CardPanel : public QXVFloatingPanelBase
{
public:
    using QXVFloatingPanelBase::QXVFloatingPanelBase;
    juce::Rectangle<int> getPanelBounds() const override { return {380, 185, 340, 220}; }
    void paint(juce::Graphics& g) override { paintPanel(g); }
};

// The base with a card: its first paint (the shadow is rendered), then
// repaints from the cached shadow, against a fill.
void BM_FloatingPanelBaseCard(benchmark::State& state)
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
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        return milliseconds(Clock::now() - start);
    };
    std::vector<double> firsts, repaints, fills;
    for (auto _ : state)
    {
        CardPanel panel(&processor);
        panel.setBounds(0, 0, 1100, 720);
        firsts.push_back(paintOnce(panel));
        for (int i = 0; i < 5; ++i)
            repaints.push_back(paintOnce(panel));
        const auto start = Clock::now();
        juce::Graphics(image).fillAll(juce::Colour(0xff1c1f24));
        fills.push_back(milliseconds(Clock::now() - start));
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
    }
    const double fill = std::max(1e-9, median(fills));
    state.counters["first_paint_ms"] = median(firsts);
    state.counters["repaint_ms"] = median(repaints);
    state.counters["fill_ms"] = median(fills);
    state.counters["first_paint_ratio"] = median(firsts) / fill;
    state.counters["repaint_ratio"] = median(repaints) / fill;
}
BENCHMARK(BM_FloatingPanelBaseCard)->Arg(1)->Arg(2)->Iterations(20)->Unit(benchmark::kMillisecond);

QXVDBTag tag(const std::string& name, const std::string& kind)
{
    QXVDBTag t;
    t.uuid = "bench-" + name;
    t.name = name;
    t.type = "Brenvikaudio::Content::Tag::HarlunePreset" + kind;
    return t;
}

// The floating preset view with its save view open (24 tags, two chosen),
// its strip and the save view's shadow, over an area of the main view's size.
void BM_FloatingPresetViewWithSaveView(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    juce::Component main;
    main.setSize(1100, 720);
    QXVTessalyFloatingPresetView view(&processor);
    main.addAndMakeVisible(view);
    view.setTopLeftPosition(217, 0);
    QXVTessalyPresetSaveView::QueryResult result;
    result.withTags = true;
    result.packNames = {"Evening Pads", "Alpha"};
    const char* kinds[] = {"InstrumentCategory", "InstrumentSubcategory", "Articulation", "Feel", "Genre",
                           "Miscellaneous"};
    for (int i = 0; i < 24; ++i)
        result.tags.push_back(tag("Tag " + std::to_string(i), kinds[i % 6]));
    result.chosen = {result.tags[0], result.tags[7]};
    auto& save = view.getSaveView();
    save.applyQueryResult(result);
    save.setVisible(true);
    timePaintBesideFill(state, 1100, 720, [&](juce::Graphics& g) { main.paintEntireComponent(g, true); });
}
BENCHMARK(BM_FloatingPresetViewWithSaveView)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The create-pack dialog over the whole area, a name typed.
void BM_CreatePackDialog(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVCreateUserPackView view(&processor);
    view.setBounds(0, 0, 1100, 720);
    view.setVisible(true);
    view.getPanel().getNameField().editor.setText("Evening Pads", false);
    timePaintBesideFill(state, 1100, 720, [&](juce::Graphics& g) { view.paintEntireComponent(g, true); });
}
BENCHMARK(BM_CreatePackDialog)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
