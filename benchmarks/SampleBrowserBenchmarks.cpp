#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "managers/QXVBackendContentManager.h"
#include "support/ScopedTestFolders.h"
#include "ui/browser/QXVBrowserLists.h"
#include "ui/browser/QXVBrowserRows.h"

#include <benchmark/benchmark.h>

#include <cstring>

// The browser's sample rows on a real processor: one wheel step of a
// 10,000-record sample list with real rows (refreshes, layers and paint)
// beside a plain fill, with the row components alive; the paint of one record
// row, one pack row and the in-pack header, their cached layers kept and
// dropped; the shadow renders per 100 rows scrolled; and one picture decode
// beside a plain copy of the same bytes.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::timePaintBesideFill;

std::vector<QXVDBContentEntry<QXVDBSample>> samples(int n)
{
    std::vector<float> levels(200, 0.4f);
    std::vector<char> bytes(levels.size() * sizeof(float));
    std::memcpy(bytes.data(), levels.data(), bytes.size());
    std::vector<QXVDBContentEntry<QXVDBSample>> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        auto& row = rows[static_cast<size_t>(i)];
        row.record.uuid = juce::String::formatted("%08x-0000-4000-8000-%012x", i, i).toStdString();
        row.record.name = "Sample " + std::to_string(i);
        row.record.thumbnail_levels = bytes;
        row.pack.uuid = juce::String::formatted("%08x-1111-4000-8000-%012x", i % 300, i % 300).toStdString();
        row.pack.name = "Pack " + std::to_string(i % 300);
        row.pack.factory = true;
        row.tags = {{"", "Loop", ""}, {"", "Minor", ""}};
    }
    return rows;
}

struct Rig
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
};

void BM_SampleListWheelStep(benchmark::State& state)
{
    Rig rig;
    QXVContentListBox<QXVDBSample> list(&rig.processor);
    list.records = samples(10000);
    list.setBounds(0, 0, 749, 619);
    list.getListBox().updateContent();
    auto& viewport = list.getListBox().getViewport();
    juce::Image image(juce::Image::ARGB, 749, 619, true);
    std::vector<double> stepped, filled;
    int y = 0, most = 0;
    const int renders = list.getShadowRenderers()[0].getRenderCount();
    int steps = 0;
    for (auto _ : state)
    {
        y += 61;
        if (y > 10000 * 61 - 619)
            y = 0;
        auto start = Clock::now();
        viewport.setViewPosition(0, y);
        {
            juce::Graphics g(image);
            list.paintEntireComponent(g, true);
        }
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        stepped.push_back(milliseconds(Clock::now() - start));
        most = juce::jmax(most, viewport.getNumRowComponents());
        ++steps;

        start = Clock::now();
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colour(0xff282c33));
        }
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        filled.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["step_ms"] = median(stepped);
    state.counters["fill_ms"] = median(filled);
    state.counters["ratio"] = median(filled) > 0.0 ? median(stepped) / median(filled) : 0.0;
    state.counters["row_components"] = most;
    // Rows scrolled past and the state-0 shadow renders they cost in all.
    state.counters["rows_scrolled"] = steps;
    state.counters["shadow_renders"] = list.getShadowRenderers()[0].getRenderCount() - renders;
}
BENCHMARK(BM_SampleListWheelStep)->Unit(benchmark::kMillisecond);

// range(0) the scale; range(1) 0 a record row, 1 a pack row, 2 the header;
// range(2) 1 keeps the cached layers, 0 drops them before every paint.
void BM_SampleRowPaint(benchmark::State& state)
{
    Rig rig;
    using PackRow = QXVPackRowBase<QXVDBSample>;
    std::unique_ptr<juce::Component> row;
    const auto entry = samples(1).front();
    const int kind = static_cast<int>(state.range(1));
    if (kind == 0)
    {
        auto record = std::make_unique<QXVPrimaryRecordRow<QXVDBSample>>(&rig.processor);
        record->setBounds(0, 0, 736, 61);
        record->setRecord(entry, 0, false);
        row = std::move(record);
    }
    else
    {
        auto pack = std::make_unique<PackRow>(&rig.processor, kind == 1 ? PackRow::Mode::packList : PackRow::Mode::header);
        pack->setBounds(0, 0, 742, kind == 1 ? 122 : 183);
        pack->setPack(entry, 0);
        row = std::move(pack);
    }
    const bool cached = state.range(2) == 1;
    std::function<void(juce::Component&)> invalidate = [&](juce::Component& c)
    {
        c.repaint();
        for (auto* child : c.getChildren())
            invalidate(*child);
    };
    timePaintBesideFill(state, row->getWidth(), row->getHeight(),
                        [&](juce::Graphics& g)
                        {
                            if (!cached)
                                invalidate(*row);
                            row->paintEntireComponent(g, true);
                        });
}
BENCHMARK(BM_SampleRowPaint)
    ->Args({1, 0, 1})
    ->Args({1, 0, 0})
    ->Args({1, 1, 1})
    ->Args({1, 1, 0})
    ->Args({1, 2, 1})
    ->Args({1, 2, 0})
    ->Args({2, 0, 1})
    ->Unit(benchmark::kMillisecond);

void BM_PackPictureDecode(benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, 512, 512, true);
    juce::Graphics(image).fillAll(juce::Colours::orange);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(image, png);
    std::vector<double> decoded, copied;
    for (auto _ : state)
    {
        auto start = Clock::now();
        auto picture = juce::ImageFileFormat::loadFrom(png.getData(), png.getDataSize());
        benchmark::DoNotOptimize(picture.getWidth());
        decoded.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        juce::MemoryBlock copy(png.getData(), png.getDataSize());
        benchmark::DoNotOptimize(copy.getData());
        copied.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["decode_ms"] = median(decoded);
    state.counters["copy_ms"] = median(copied);
    state.counters["ratio"] = median(copied) > 0.0 ? median(decoded) / median(copied) : 0.0;
}
BENCHMARK(BM_PackPictureDecode)->Unit(benchmark::kMillisecond);
} // namespace
