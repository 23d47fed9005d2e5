/*
 * Times the editor's message-thread work with Google Benchmark: opening and painting the editor,
 * blurs, shadows, icons, text, widgets, knobs, menus, and windows left idle. Where one pass has
 * several phases, each phase is read off Clock by itself and summed, and the sums become counters
 * after the loop; the library's own time column then covers the phases together, so the counters
 * are the figures to compare. A reference runs either inside the same loop or in a second loop of
 * the same number of passes. Objects whose first use is to be measured are built inside the loop,
 * the others before it. Cases that need a window on screen ask hasDisplay first and return early
 * without one.
 */
#include "BenchmarkIdleWindow.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "TessalyAudioProcessorEditor.h"
#include "constants/QXVFonts.h"
#include "constants/QXVGlyphs.h"
#include "constants/QXVModuleIds.h"
#include "gallery/GallerySheets.h"
#include "gallery/KnobSheets.h"
#include "gallery/WidgetSheets.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/ScopedTestFolders.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVCachedComponent.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVParameterContextMenu.h"
#include "ui/toolkit/QXVShadowRenderer.h"
#include "ui/toolkit/QXVSliderLooks.h"
#include "ui/toolkit/QXVStackBlur.h"
#include "ui/toolkit/QXVSvg.h"

#include <benchmark/benchmark.h>

#include <QXVBinaryData.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

// The editor's message-thread work. Each benchmark reports its time against a
// plain reference measured in the same run (the ratio counters).
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::hasDisplay;
using tessaly::bench::idleCpuPerSecond;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::nanosecondsPer;
using tessaly::bench::reportRatio;

// Opening an editor (the processor exists), its first snapshot and closing it,
// against filling an image of the editor's size.
void BM_EditorOpenSnapshotClose(benchmark::State& state)
{
    // The processor outlives the loop, so its construction is in none of the counters and only the
    // editor comes and goes.
    TessalyAudioProcessor processor;
    // The braces matter: a chrono duration declared without them starts with an indeterminate
    // count, and these are only ever added to.
    Clock::duration opening{}, painting{}, closing{};
    for (auto _ : state)
    {
        // createEditorIfNeeded hands back the active editor when there is one, so a pass measures
        // a real opening only because the pass before deleted its editor.
        const auto start = Clock::now();
        auto* editor = processor.createEditorIfNeeded();
        const auto opened = Clock::now();
        // The snapshot paints the whole editor at scale 1 into a new image. Reading one pixel
        // afterwards gives the image a visible use, so the work cannot be dropped.
        auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize(image.getPixelAt(5, 5));
        const auto painted = Clock::now();
        // The order is fixed: the processor must forget the editor before it is deleted. Otherwise
        // its active-editor pointer would dangle, and the next pass would be given that pointer
        // instead of a new editor.
        processor.editorBeingDeleted(editor);
        delete editor;
        opening += opened - start;
        painting += painted - opened;
        closing += Clock::now() - painted;
    }
    // Read after the loop, when it holds the number of passes done. The reference runs equally
    // often, so both sums are divided by the same count.
    const auto iterations = state.iterations();
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        // Allocation and the graphics context are part of the reference, as the snapshot also has
        // to make its image. The memory is left uncleared because fillAll writes each pixel
        // anyway. The size is written out here, so it has to follow the editor's size if that
        // changes.
        juce::Image image(juce::Image::ARGB, 1100, 720, false);
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff1c1f24));
        benchmark::DoNotOptimize(image.getPixelAt(5, 5));
    }
    const double referenceNs = nanosecondsPer(Clock::now() - referenceStart, iterations);
    // Nanoseconds per pass times 1e-6 gives milliseconds: 2,500,000 ns becomes 2.5.
    state.counters["open_ms"] = nanosecondsPer(opening, iterations) * 1e-6;
    state.counters["snapshot_ms"] = nanosecondsPer(painting, iterations) * 1e-6;
    state.counters["close_ms"] = nanosecondsPer(closing, iterations) * 1e-6;
    state.counters["fill_ms"] = referenceNs * 1e-6;
    state.counters["snapshot_ratio"] = nanosecondsPer(painting, iterations) / referenceNs;
}
BENCHMARK(BM_EditorOpenSnapshotClose)->Unit(benchmark::kMillisecond);

// One shadow render, stale (the layers are blurred) and cached (one image
// draw), against drawing an image of the shadow's size.
void BM_ShadowRender(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int style = static_cast<int>(state.range(2));
    constexpr int margin = 20;
    // The margin is added on both sides, so the 100 x 40 shape gets an area and a target of 140 x
    // 80, and the 600 x 400 shape one of 640 x 440.
    const juce::Rectangle<int> area(0, 0, width + 2 * margin, height + 2 * margin);
    juce::Image target(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g(target);
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 6.0f);

    QXVShadowRenderer renderer;
    renderer.setStyle(style);
    renderer.setMargin(margin, margin);
    Clock::duration stale{}, cached{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // The renderer lives across passes, so without this mark only the very first render would
        // blur and the stale sum would mostly hold cached draws.
        renderer.markStale();
        renderer.render(g, area, outline);
        const auto rendered = Clock::now();
        // Must repeat the call above with the same area and outline and nothing in between; that
        // is what lets the renderer answer from its cache.
        renderer.render(g, area, outline);
        cached += Clock::now() - rendered;
        stale += rendered - start;
    }
    const auto iterations = state.iterations();
    // A transparent ARGB image of the same size as the shadow's area, so the reference goes
    // through the same kind of image draw as a cached shadow. The draws pile up on the target
    // without clearing, which is harmless as only their time is used.
    const juce::Image plain(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
        g.drawImageAt(plain, 0, 0);
    const double referenceNs = nanosecondsPer(Clock::now() - referenceStart, iterations);
    state.counters["stale_us"] = nanosecondsPer(stale, iterations) * 1e-3;
    state.counters["cached_us"] = nanosecondsPer(cached, iterations) * 1e-3;
    state.counters["image_draw_us"] = referenceNs * 1e-3;
    state.counters["stale_ratio"] = nanosecondsPer(stale, iterations) / referenceNs;
    state.counters["cached_ratio"] = nanosecondsPer(cached, iterations) / referenceNs;
}
// The arguments are width, height and the style number given to setStyle.
BENCHMARK(BM_ShadowRender)->Args({100, 40, 10})->Args({600, 400, 14})->Unit(benchmark::kMicrosecond);

// The stack blur of a 256 x 256 mask, against copying the mask once.
void BM_StackBlur256(benchmark::State& state)
{
    const int radius = static_cast<int>(state.range(0));
    juce::Image mask(juce::Image::SingleChannel, 256, 256, true);
    {
        // The context exists only inside this block, so it has let go of the mask before the blur
        // works on the pixels.
        juce::Graphics g(mask);
        g.setColour(juce::Colours::white);
        g.fillEllipse(40.0f, 60.0f, 170.0f, 120.0f);
    }
    // One reading before the loop and one after it: there is a single phase here, so the sum
    // includes only the small cost of the loop itself.
    const auto start = Clock::now();
    for (auto _ : state)
    {
        // The mask is not redrawn between passes, so each blur starts from what the previous one
        // left. ClobberMemory makes the compiler treat the pixels as read, which keeps every pass.
        QXVStackBlur::blurSingleChannel(mask, radius);
        benchmark::ClobberMemory();
    }
    const double blurNs = nanosecondsPer(Clock::now() - start, state.iterations());

    // Both vectors are filled on construction, so their 65,536 bytes have already been touched
    // once and the first copy does not pay for fresh memory pages.
    std::vector<juce::uint8> source(256 * 256, 7), copy(256 * 256);
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    {
        // The copied bytes are never used afterwards; the two calls below stop the compiler from
        // removing the copy or merging the passes.
        std::memcpy(copy.data(), source.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    const double copyNs = nanosecondsPer(Clock::now() - referenceStart, state.iterations());
    // The time of one blur spread over 65,536 pixels: 131,072 ns would give 2 ns per pixel.
    state.counters["ns_per_pixel"] = blurNs / (256.0 * 256.0);
    state.counters["copy_ratio"] = blurNs / copyNs;
}
BENCHMARK(BM_StackBlur256)->Arg(2)->Arg(11)->Arg(32)->Arg(254)->Unit(benchmark::kMicrosecond);

// An icon's first draw (with the parse), a later draw and a colour change,
// against filling the icon's area.
void BM_SvgIcon(benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, 24, 24, true);
    juce::Graphics g(image);
    const juce::Rectangle<float> area(0.0f, 0.0f, 24.0f, 24.0f);
    Clock::duration first{}, later{}, recolour{};
    bool red = false;
    for (auto _ : state)
    {
        // A new icon in each pass, since an icon can be parsed for the first time only once. It is
        // constructed before the clock starts, so the constructor is in none of the sums.
        QXVSvg icon(QXVBinaryData::Favorite_Off_Icon_24x24_svg,
                    QXVBinaryData::Favorite_Off_Icon_24x24_svgSize);
        const auto start = Clock::now();
        icon.drawWithin(g, area);
        const auto parsed = Clock::now();
        icon.drawWithin(g, area);
        const auto drawn = Clock::now();
        red = !red;
        // Recolouring comes last so that both draws above see the icon as it was loaded. Only the
        // call is timed; no draw follows it, so any work put off until the next draw is not in
        // this figure.
        icon.setColour(red ? juce::Colours::red : juce::Colours::blue);
        recolour += Clock::now() - drawn;
        first += parsed - start;
        later += drawn - parsed;
    }
    const auto iterations = state.iterations();
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        // Setting the colour is counted with the fill, so the reference is a complete small
        // drawing operation and not just the pixel writes.
        g.setColour(juce::Colours::white);
        g.fillRect(area);
    }
    const double referenceNs = nanosecondsPer(Clock::now() - referenceStart, iterations);
    state.counters["first_draw_us"] = nanosecondsPer(first, iterations) * 1e-3;
    state.counters["later_draw_us"] = nanosecondsPer(later, iterations) * 1e-3;
    state.counters["set_colour_us"] = nanosecondsPer(recolour, iterations) * 1e-3;
    state.counters["later_draw_ratio"] = nanosecondsPer(later, iterations) / referenceNs;
    state.counters["first_draw_ratio"] = nanosecondsPer(first, iterations) / referenceNs;
}
BENCHMARK(BM_SvgIcon)->Unit(benchmark::kMicrosecond);

// Its callback only increments a counter, so the time spent in handleFrame is almost entirely the
// throttle around the callback. The inherited constructor lets each instance be made from the
// processor alone.
struct CountingComponent : QXVComponent
{
    using QXVComponent::QXVComponent;
    void vBlankCallback(double) override { ++calls; }
    int calls = 0;
};

// The state the bare comparison needs: the time of the last frame taken, in seconds, and a count.
// These lie side by side in one vector, while the components are separate heap objects, so the
// ratio also contains the cost of following the pointers.
struct PlainCounter
{
    double last = 0.0;
    int calls = 0;
};

// One 60 Hz frame through the throttle of 500 components (60 frames per
// second setting), against a plain loop with the same comparison.
void BM_FrameThrottle500(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    std::vector<std::unique_ptr<CountingComponent>> components;
    for (int i = 0; i < 500; ++i)
        components.push_back(std::make_unique<CountingComponent>(&processor));
    // A made-up clock in seconds that advances by 1/60 per pass, however fast the loop really
    // runs. The reference loop carries on from where it stops, so time never goes backwards.
    double t = 100.0;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        t += 1.0 / 60.0;
        for (auto& c : components)
            c->handleFrame(t);
    }
    const double throttleNs = nanosecondsPer(Clock::now() - start, state.iterations());

    std::vector<PlainCounter> plain(500);
    // The interval is in milliseconds, about 16.67, while t and last are in seconds; isFrameDue is
    // given both units as they are.
    const double intervalMs = 1000.0 / 60.0;
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    {
        t += 1.0 / 60.0;
        for (auto& p : plain)
            if (QXVComponent::isFrameDue(t, p.last, intervalMs))
            {
                // Counting and moving last happen only for a due frame. Moving last on skipped
                // frames too would measure the interval from the wrong moment.
                ++p.calls;
                p.last = t;
            }
        benchmark::DoNotOptimize(plain.data());
    }
    const double referenceNs = nanosecondsPer(Clock::now() - referenceStart, state.iterations());
    // The measured time is for 500 components, so 5,000 ns per pass would be 10 ns each.
    state.counters["ns_per_component"] = throttleNs / 500.0;
    state.counters["ratio"] = throttleNs / referenceNs;
}
BENCHMARK(BM_FrameThrottle500)->Unit(benchmark::kMicrosecond);

//==============================================================================
// The widgets of the toolkit.

// Paints a component as a snapshot does, at a scale, into a fresh image.
double paintMilliseconds(juce::Component& component, float scale)
{
    // The pixel size is the component's size times the scale, rounded: 101 x 33 at scale 2 gives
    // 202 x 66. The software image type keeps the pixels in main memory on every platform. The
    // image is made before timedPaint is called, so its allocation is not in the returned time.
    juce::Image image(juce::Image::ARGB, juce::roundToInt(static_cast<float>(component.getWidth()) * scale),
                      juce::roundToInt(static_cast<float>(component.getHeight()) * scale), true,
                      juce::SoftwareImageType());
    return tessaly::bench::timedPaint(component, image, scale, true);
}

// The reference for paintMilliseconds: an image of the same size and type, with its allocation
// likewise outside the timed span.
double fillMilliseconds(juce::Component& component, float scale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(static_cast<float>(component.getWidth()) * scale),
                      juce::roundToInt(static_cast<float>(component.getHeight()) * scale), true,
                      juce::SoftwareImageType());
    const auto start = Clock::now();
    // The temporary context is destroyed at the end of this statement, so the fill is complete
    // before the clock is read again.
    juce::Graphics(image).fillAll(juce::Colour(tessaly::gallery::sheetBackground));
    const double ms = milliseconds(Clock::now() - start);
    benchmark::DoNotOptimize(image.getPixelAt(1, 1));
    return ms;
}

// The bytes the buffers of a component's descendants hold.
double bufferMiB(juce::Component& component)
{
    // Summed as a double, and returned in MiB despite being collected in bytes.
    double bytes = 0.0;
    // Descendants with no cached image, or with one of another class, give a null cast and are
    // skipped. The component's own buffer is not asked for here.
    for (auto* c : collectDescendants(component))
        if (auto* cache = dynamic_cast<QXVCachedComponent*>(c->getCachedComponentImage()))
        {
            const auto& image = cache->getImage();
            // A buffer that has not been painted yet has no valid image and counts as nothing. RGB
            // counts 3 bytes per pixel and any other format 4, without row padding: a 200 x 50
            // ARGB buffer adds 40,000 bytes.
            if (image.isValid())
                bytes += static_cast<double>(image.getWidth()) * image.getHeight() *
                         (image.getFormat() == juce::Image::RGB ? 3.0 : 4.0);
        }
    return bytes / (1024.0 * 1024.0);
}

// A widget sheet (36 button styles in six states, or the labels) painted at
// scale 1 or 2: its first paint, which builds every widget's buffer, and a
// repaint of the sheet, which draws the widgets from their buffers (median
// ms), against filling an image of the sheet's size.
template <typename Sheet> void BM_WidgetSheetPaint(benchmark::State& state)
{
    const float scale = static_cast<float>(state.range(0));
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    std::vector<double> firsts, repaints, fills;
    double buffers = 0.0;
    for (auto _ : state)
    {
        // A new sheet in each pass, because only a sheet that has never been painted has all its
        // buffers still to build. Its construction happens outside the timed calls.
        Sheet sheet(&processor);
        firsts.push_back(paintMilliseconds(sheet, scale));
        // Has to follow the first paint, as the buffers are empty before it. Each pass overwrites
        // the value, so the counter shows the last sheet's total.
        buffers = bufferMiB(sheet);
        // Marks the sheet itself as dirty but not its widgets, so their buffers stay valid for the
        // second paint.
        sheet.repaint();
        repaints.push_back(paintMilliseconds(sheet, scale));
        fills.push_back(fillMilliseconds(sheet, scale));
    }
    state.counters["first_paint_median_ms"] = median(firsts);
    state.counters["repaint_median_ms"] = median(repaints);
    state.counters["fill_median_ms"] = median(fills);
    // The floor of 1e-9 ms keeps the division defined if the median fill comes out as 0 on a
    // coarse clock.
    state.counters["repaint_ratio"] = median(repaints) / std::max(1e-9, median(fills));
    state.counters["first_paint_ratio"] = median(firsts) / std::max(1e-9, median(fills));
    state.counters["buffers_MiB"] = buffers;
}
// The argument is the scale. The pass count is fixed because the medians need a known number of
// samples, and building a sheet per pass would make an automatic count slow.
BENCHMARK_TEMPLATE(BM_WidgetSheetPaint, tessaly::gallery::ButtonSheet)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_WidgetSheetPaint, tessaly::gallery::LabelSheet)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// One paint of a 100 x 30 button through its buffer that hits it, against one
// that redraws it.
void BM_CachedButtonPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    juce::Component parent;
    parent.setSize(140, 50);
    QXVButton button(&processor);
    parent.addAndMakeVisible(button);
    button.setBounds(20, 10, 100, 30);
    button.setButtonText("Button");
    // The concrete type is needed for invalidateAll. The benchmark relies on a button having this
    // kind of buffer from its construction.
    auto& cache = *dynamic_cast<QXVCachedComponent*>(button.getCachedComponentImage());
    juce::Image image(juce::Image::ARGB, 100, 30, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    // An untimed paint that fills the buffer, so the first timed paint is already a hit.
    cache.paint(g);
    Clock::duration hits{}, redraws{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        cache.paint(g);
        hits += Clock::now() - start;
        // Done between the two timed spans, so invalidating is not charged to either. The redraw
        // that follows fills the buffer again, which is what makes the first paint of the next
        // pass a hit.
        cache.invalidateAll();
        start = Clock::now();
        cache.paint(g);
        redraws += Clock::now() - start;
    }
    reportRatio(state, redraws, hits);
    state.counters["hit_us"] = nanosecondsPer(hits, state.iterations()) * 1e-3;
    state.counters["redraw_us"] = nanosecondsPer(redraws, state.iterations()) * 1e-3;
}
BENCHMARK(BM_CachedButtonPaint)->Unit(benchmark::kMicrosecond);

// 1,000 note names (a third with a sharp, a third with a flat).
std::vector<juce::String> noteNames()
{
    static const char* const letters[] = {"C", "D", "E", "F", "G", "A", "B"};
    std::vector<juce::String> names;
    for (int i = 0; i < 1000; ++i)
    {
        // The letter repeats every 7 names, the sign every 3 and the octave, -1 to 7, every 9. So
        // 0 gives C-1, 1 gives D sharp 0, 2 gives E flat 1, and the whole sequence repeats after
        // 63 names. As 3 divides 9, a sign always meets the same octaves: sharps get 0, 3 and 6.
        juce::String name = letters[i % 7];
        if (i % 3 == 1)
            name += QXVGlyphs::sharp();
        else if (i % 3 == 2)
            name += QXVGlyphs::flat();
        names.push_back(name + juce::String(i % 9 - 1));
    }
    return names;
}

// The attributed texts of 1,000 note names with their signs in the symbol
// face, against the same texts in one font; and their plain forms, against
// copying the texts.
void BM_AccidentalTexts(benchmark::State& state)
{
    const auto names = noteNames();
    const auto& font = QXVFonts::inter10();
    const juce::Colour colour(0xffe4e4eb);
    Clock::duration texts{}, plain{}, normalised{}, copied{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        for (const auto& name : names)
            benchmark::DoNotOptimize(makeTextWithAccidentals(name, font, colour).getNumAttributes());
        texts += Clock::now() - start;
        start = Clock::now();
        for (const auto& name : names)
        {
            // The same text, font and colour as above but appended in one piece, so the difference
            // between the two sums is the cost of finding and styling the signs.
            juce::AttributedString one;
            one.append(name, font, colour);
            benchmark::DoNotOptimize(one.getNumAttributes());
        }
        plain += Clock::now() - start;
        start = Clock::now();
        for (const auto& name : names)
            benchmark::DoNotOptimize(normaliseAccidentals(name).length());
        normalised += Clock::now() - start;
        start = Clock::now();
        // Going through the UTF-8 text forces a real copy. Copying a juce::String directly would
        // only share its reference-counted buffer and make the reference nearly free.
        for (const auto& name : names)
            benchmark::DoNotOptimize(juce::String::fromUTF8(name.toRawUTF8()).length());
        copied += Clock::now() - start;
    }
    const auto n = state.iterations();
    state.counters["with_accidentals_us"] = nanosecondsPer(texts, n) * 1e-3;
    state.counters["one_font_us"] = nanosecondsPer(plain, n) * 1e-3;
    state.counters["text_ratio"] = nanosecondsPer(texts, n) / nanosecondsPer(plain, n);
    state.counters["normalise_us"] = nanosecondsPer(normalised, n) * 1e-3;
    state.counters["copy_us"] = nanosecondsPer(copied, n) * 1e-3;
    state.counters["normalise_ratio"] = nanosecondsPer(normalised, n) / nanosecondsPer(copied, n);
}
BENCHMARK(BM_AccidentalTexts)->Unit(benchmark::kMicrosecond);

// A sweep gradient over a knob face of the size, against a linear gradient
// fill of the same area.
void BM_ConicGradient(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    juce::Image image(juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    juce::ColourGradient gradient(juce::Colour(0xff6f788a), 0.0f, 0.0f, juce::Colour(0xff282c33),
                                  static_cast<float>(size), 0.0f, false);
    // A third colour halfway, so that the sweep and the linear fill both work with the same
    // three-stop gradient.
    gradient.addColour(0.5, juce::Colour(0xffe4e4eb));
    const juce::Rectangle<int> area(0, 0, size, size);
    Clock::duration sweep{}, linear{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        // Both fills cover the same square and are drawn over each other without clearing; the
        // picture is never looked at, only the times.
        renderConicGradientImage(g, gradient, area, 0.3f);
        sweep += Clock::now() - start;
        start = Clock::now();
        g.setGradientFill(gradient);
        g.fillRect(area);
        linear += Clock::now() - start;
    }
    reportRatio(state, sweep, linear);
}
BENCHMARK(BM_ConicGradient)->Arg(66)->Arg(46)->Arg(40)->Arg(26)->Unit(benchmark::kMicrosecond);

// The inner shadow of a 40 x 40 square, against filling the square.
void BM_InnerShadow(benchmark::State& state)
{
    // The image leaves 10 pixels free on each side of the 40 x 40 square, so drawing at its edge
    // is not cut off by the image.
    juce::Image image(juce::Image::ARGB, 60, 60, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    juce::Path square;
    square.addRectangle(10.0f, 10.0f, 40.0f, 40.0f);
    Clock::duration shadow{}, fill{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        drawShadowForShape(g, square, juce::Colour(0x40000000), 3, {0, 1});
        shadow += Clock::now() - start;
        start = Clock::now();
        g.setColour(juce::Colours::white);
        g.fillPath(square);
        fill += Clock::now() - start;
    }
    reportRatio(state, shadow, fill);
}
BENCHMARK(BM_InnerShadow)->Unit(benchmark::kMicrosecond);

// A parameter broadcast offered to 500 bound buttons of which one is the
// parameter's (each compares the ID with its own), against 500 plain string
// comparisons; and one real broadcast reaching its button.
void BM_ParameterBroadcast500Buttons(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    std::vector<std::unique_ptr<QXVButton>> buttons;
    for (int i = 0; i < 500; ++i)
    {
        buttons.push_back(std::make_unique<QXVButton>(&processor));
        // Button i is bound to parameter i, so the broadcast for ID 250 below concerns exactly one
        // of the 500.
        buttons.back()->attachToParameter(i);
    }
    const auto& ids = QXVModuleIds::parameterIds();
    const juce::String broadcast = ids[250];
    auto* parameter = processor.getParameterManager()->getParameter(250);
    std::vector<juce::String> copies;
    // Rebuilt from the raw text so that each string has its own buffer. Plain copies would share
    // theirs with the ID list, and comparing with the broadcast could then succeed on the pointer
    // without reading a character.
    for (int i = 0; i < 500; ++i)
        copies.push_back(juce::String(ids[i].toRawUTF8()));
    Clock::duration offered{}, compared{}, real{};
    float value = 0.0f;
    for (auto _ : state)
    {
        auto start = Clock::now();
        // Calls the buttons directly with the ID and does not go through the parameter, so only
        // their own filtering is timed.
        for (auto& b : buttons)
            b->parameterValueChanged(broadcast);
        offered += Clock::now() - start;
        start = Clock::now();
        int matches = 0;
        for (const auto& id : copies)
            matches += id == broadcast;
        benchmark::DoNotOptimize(matches);
        compared += Clock::now() - start;
        // Flips between 1 and 0, starting with 1, so each pass sets a value that differs from the
        // previous pass's.
        value = value > 0.5f ? 0.0f : 1.0f;
        start = Clock::now();
        parameter->setValue(value);
        real += Clock::now() - start;
    }
    reportRatio(state, offered, compared);
    state.counters["one_real_broadcast_us"] = nanosecondsPer(real, state.iterations()) * 1e-3;
}
BENCHMARK(BM_ParameterBroadcast500Buttons)->Unit(benchmark::kMicrosecond);

// The CPU time per second of a window on the desktop holding the button,
// label and text field sheets, idle for 10 s, against an empty window of the
// same size. Needs a display (run under the project's private X server);
// nothing in the sheets runs a timer or a frame callback.
void BM_IdleSheetsWindow(benchmark::State& state)
{
    if (!hasDisplay(state))
        return;
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    double sheetsCpu = 0.0, emptyCpu = 0.0;
    for (auto _ : state)
    {
        juce::Component window;
        tessaly::gallery::ButtonSheet buttons(&processor);
        tessaly::gallery::LabelSheet labels(&processor);
        tessaly::gallery::TextFieldSheet fields(&processor);
        window.addAndMakeVisible(buttons);
        window.addAndMakeVisible(labels);
        window.addAndMakeVisible(fields);
        // The window's width is taken from the right edge of the labels, so they must be moved
        // beside the buttons before setSize is called.
        labels.setTopLeftPosition(buttons.getRight(), 0);
        fields.setTopLeftPosition(buttons.getRight(), labels.getBottom());
        window.setSize(labels.getRight(), buttons.getHeight());
        sheetsCpu = idleCpuPerSecond(window, 10);
        // Detaches the sheets once their measurement is over. They are declared after the window
        // and are destroyed before it, and the window does not own them.
        window.removeAllChildren();
        juce::Component empty;
        // The empty window takes its size from the full one, so the two differ only in their
        // content.
        empty.setSize(window.getWidth(), window.getHeight());
        emptyCpu = idleCpuPerSecond(empty, 10);
    }
    // The helper's result is CPU seconds per second of running: 0.002 is reported as 2 ms per
    // second.
    state.counters["sheets_cpu_ms_per_s"] = sheetsCpu * 1e3;
    state.counters["empty_window_cpu_ms_per_s"] = emptyCpu * 1e3;
}
// One pass already idles twice for 10 s, so more passes would only add waiting time.
BENCHMARK(BM_IdleSheetsWindow)->Iterations(1)->Unit(benchmark::kSecond);

// A container of the style painted whole at the scale, redrawn (no buffer)
// and through its buffer when that hits, against filling an image of its size.
void BM_KnobContainerPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    const int style = static_cast<int>(state.range(0));
    const auto scale = static_cast<float>(state.range(1));
    juce::Component parent;
    QXVKnobContainer container(&processor);
    container.setStyle(style);
    container.attachToParameter(tessaly::gallery::modulatableParameters(&processor).front());
    // Nothing here sets the container's size, so it is read only after the style and the parameter
    // have been applied.
    parent.setSize(container.getWidth(), container.getHeight());
    parent.addAndMakeVisible(container);
    juce::Image image(juce::Image::ARGB, juce::roundToInt(container.getWidth() * scale),
                      juce::roundToInt(container.getHeight() * scale), true, juce::SoftwareImageType());
    // Painted as its parent paints it: through the buffer when it has one.
    const auto paint = [&]
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        parent.paintEntireComponent(g, false);
    };
    // Has to be read before the loop, which switches the buffer off and on for every style and
    // would hide what the style chose for itself.
    const bool buffered = container.getCachedComponentImage() != nullptr;
    Clock::duration redraws{}, hits{}, fills{};
    double bufferBytes = 0.0;
    for (auto _ : state)
    {
        // Without a buffer this paint has to draw the container in full. Switching the buffer on
        // again leaves it to be filled, which the untimed paint below does, so the next timed one
        // is a hit.
        QXVComponent::setCachedImageEnabled(container, false);
        auto start = Clock::now();
        paint();
        redraws += Clock::now() - start;
        QXVComponent::setCachedImageEnabled(container, true);
        paint(); // builds the buffer
        start = Clock::now();
        paint();
        hits += Clock::now() - start;
        if (auto* cache = dynamic_cast<QXVCachedComponent*>(container.getCachedComponentImage()))
            bufferBytes =
                static_cast<double>(cache->getImage().getWidth()) * cache->getImage().getHeight() * 4.0;
        start = Clock::now();
        // The reference fill also wipes the image, so the next pass starts on the plain background
        // again.
        image.clear(image.getBounds(), juce::Colour(0xff1c1f24));
        fills += Clock::now() - start;
    }
    reportRatio(state, redraws, fills);
    state.counters["redraw_ms"] = nanosecondsPer(redraws, state.iterations()) * 1e-6;
    state.counters["buffered_ms"] = nanosecondsPer(hits, state.iterations()) * 1e-6;
    state.counters["buffer_bytes"] = bufferBytes;
    state.counters["look_buffers"] = buffered ? 1.0 : 0.0;
}
// 15 styles at two scales make 30 runs of 20 passes each.
BENCHMARK(BM_KnobContainerPaint)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 14, 1), {1, 2}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The whole knob sheet painted at scale 1, against filling it.
void BM_KnobSheetPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    tessaly::gallery::KnobSheet sheet(&processor);
    juce::Image image(juce::Image::ARGB, sheet.getWidth(), sheet.getHeight(), true,
                      juce::SoftwareImageType());
    Clock::duration paints{}, fills{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            // The inner block ends the context before the clock is read, so anything finished on
            // its destruction is part of the paint time.
            juce::Graphics g(image);
            sheet.paintEntireComponent(g, false);
        }
        paints += Clock::now() - start;
        start = Clock::now();
        image.clear(image.getBounds(), juce::Colour(0xff1c1f24));
        fills += Clock::now() - start;
    }
    reportRatio(state, paints, fills);
}
BENCHMARK(BM_KnobSheetPaint)->Iterations(5)->Unit(benchmark::kMillisecond);

// 200 gear knobs in a grid on the window, each bound to a modulatable parameter.
std::vector<std::unique_ptr<QXVKnobContainer>> addKnobGrid(juce::Component& window,
                                                           TessalyAudioProcessor& processor)
{
    const auto parameters = tessaly::gallery::modulatableParameters(&processor);
    // Room for 20 columns of 50 and 10 rows of 60, which is exactly the 200 knobs placed below.
    window.setSize(1000, 600);
    std::vector<std::unique_ptr<QXVKnobContainer>> containers;
    for (int i = 0; i < 200; ++i)
    {
        auto c = std::make_unique<QXVKnobContainer>(&processor);
        // The index wraps round when there are fewer than 200 modulatable parameters, so several
        // knobs may then show the same one.
        c->attachToParameter(parameters[static_cast<size_t>(i) % parameters.size()]);
        // Remainder and integer quotient give column and row: knob 47 is in column 7 of row 2, at
        // 350, 120.
        c->setTopLeftPosition((i % 20) * 50, (i / 20) * 60);
        window.addAndMakeVisible(*c);
        containers.push_back(std::move(c));
    }
    // The window holds the knobs only as children and does not own them, so the caller has to keep
    // this vector for as long as they are to be shown.
    return containers;
}

// The frame callback of 200 gear knobs in a window, of which 0, 20 or 200
// carry a routing whose amount changes every frame (their repaints are
// processed in the measured time), against 200 empty frame callbacks. Needs
// a display: frame callbacks return at once while nothing shows.
void BM_KnobFrames200(benchmark::State& state)
{
    if (!hasDisplay(state))
        return;
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto& modulation = *processor.getModulationManager();
    const int modulated = static_cast<int>(state.range(0));
    juce::Component window;
    auto containers = addKnobGrid(window, processor);
    for (int i = 0; i < modulated; ++i)
        modulation.addModulation(containers[static_cast<size_t>(i)]->getParameterIndex(), 3, true);
    window.addToDesktop(0);
    window.setVisible(true);
    // Runs the message loop for 300 ms so that the window's first appearance and painting are over
    // before anything is timed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    // Simulated time in seconds, started 1,000 s ahead of the real clock. Frames the knobs may
    // have handled while the message loop ran therefore lie in the past, and the first simulated
    // frame does not come too early.
    double t = juce::Time::getMillisecondCounterHiRes() / 1000.0 + 1000.0;
    Clock::duration frames{}, callbacks{}, empty{};
    int frame = 0;
    for (auto _ : state)
    {
        // Set before the clock starts, so changing the amounts is not measured. They climb from
        // 0.1 to 0.59 over 50 frames and then fall back to 0.1, so two successive frames always
        // differ.
        for (int i = 0; i < modulated; ++i)
            modulation.setModAmount(containers[static_cast<size_t>(i)]->getParameterIndex(), 3,
                                    0.1f + 0.01f * static_cast<float>(frame % 50));
        ++frame;
        t += 1.0 / 60.0;
        auto start = Clock::now();
        for (auto& c : containers)
            c->handleFrame(t);
        const auto called = Clock::now();
        // Paints the areas the callbacks marked right away. Repaints are otherwise delivered later
        // through the message loop, which does not run here, and their cost would be missed.
        window.getPeer()->performAnyPendingRepaintsNow();
        frames += Clock::now() - start;
        callbacks += called - start;
        start = Clock::now();
        // The class name in the call bypasses the virtual override, so the base callback runs
        // instead of the knob's own.
        for (auto& c : containers)
            c->QXVComponent::vBlankCallback(t);
        empty += Clock::now() - start;
    }
    reportRatio(state, frames, empty);
    state.counters["frame_ms"] = nanosecondsPer(frames, state.iterations()) * 1e-6;
    state.counters["callbacks_ms"] = nanosecondsPer(callbacks, state.iterations()) * 1e-6;
    window.removeFromDesktop();
}
BENCHMARK(BM_KnobFrames200)->Arg(0)->Arg(20)->Arg(200)->Iterations(120)->Unit(benchmark::kMillisecond);

// 20 meter sliders' frame step and paint at a level that moves every frame,
// against 20 fills of a meter's size.
void BM_Meters20(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    const int index = tessaly::gallery::MeterSheet::meteredParameter(&processor);
    std::vector<std::unique_ptr<QXVKnobContainer>> containers;
    std::vector<QXVSliderMeter*> meters;
    for (int i = 0; i < 20; ++i)
    {
        auto c = std::make_unique<QXVKnobContainer>(&processor);
        // Alternates between the two meter styles, ten of each. Both must build a
        // QXVSliderMeterTrack, since the reference cast below throws std::bad_cast for any other
        // track.
        c->setStyle(i % 2 == 0 ? 10 : 11);
        c->attachToParameter(index);
        auto* group = dynamic_cast<QXVSliderLayerGroup*>(c->getKnob().getLayerGroup());
        // A borrowed pointer: the meter belongs to its container's track. Moving the container's
        // unique_ptr into the vector leaves the object where it is, so the pointer stays valid
        // while the vector lives.
        meters.push_back(dynamic_cast<QXVSliderMeterTrack&>(*group->track).meter.get());
        containers.push_back(std::move(c));
    }
    // The node of the module the metered parameter belongs to; the loop writes the levels there.
    auto* node = processor.getAudioGraphManager()->getNode(
        processor.getParameterManager()->getParameter(index)->getModuleNumber());
    juce::Image image(juce::Image::ARGB, 160, 160, true, juce::SoftwareImageType());
    Clock::duration steps{}, fills{};
    int frame = 0;
    for (auto _ : state)
    {
        // Seven levels in turn, from 0.2 up to about 0.457 (0.2 + 0.3 * 6 / 7), then 0.2 again. No
        // two successive frames have the same level, so the meters always have something to
        // follow.
        const float peak = 0.2f + 0.3f * static_cast<float>(frame++ % 7) / 7.0f;
        node->setAmplitude("OUTPUT_AMP_LEFT", peak);
        node->setAmplitude("OUTPUT_AMP_RIGHT", peak * 0.5f);
        auto start = Clock::now();
        for (auto* meter : meters)
        {
            // The step comes first, so that the paint shows this frame's state. All the meters
            // paint onto the same spot of the image, and each gets a fresh context.
            meter->step(true);
            juce::Graphics g(image);
            meter->paint(g);
        }
        steps += Clock::now() - start;
        start = Clock::now();
        for (int i = 0; i < 20; ++i)
            image.clear({0, 0, 156, 30}, juce::Colour(0xff1c1f24));
        fills += Clock::now() - start;
    }
    reportRatio(state, steps, fills);
}
BENCHMARK(BM_Meters20)->Unit(benchmark::kMicrosecond);

// Building the parameter context menu of a modulatable parameter (47 sources
// checked), against building a menu of 47 plain items.
void BM_ContextMenuBuild(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVKnobContainer container(&processor);
    container.attachToParameter(tessaly::gallery::modulatableParameters(&processor).front());
    Clock::duration builds{}, plain{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            // The block makes the menu's destruction part of the measured time, as it is for the
            // plain menu.
            QXVParameterContextMenu menu(container, true);
            benchmark::DoNotOptimize(menu.getNumItems());
        }
        builds += Clock::now() - start;
        start = Clock::now();
        {
            juce::PopupMenu menu;
            // Item IDs run from 4 to 50. None may be 0, which JUCE reserves for a menu closed
            // without a choice.
            for (int k = 0; k < 47; ++k)
                menu.addItem(k + 4, "Source " + juce::String(k));
            benchmark::DoNotOptimize(menu.getNumItems());
        }
        plain += Clock::now() - start;
    }
    reportRatio(state, builds, plain);
}
BENCHMARK(BM_ContextMenuBuild)->Unit(benchmark::kMicrosecond);

// The idle cost of a window with 200 gear knobs for 10 s, against an empty
// window of the same size (CPU per second). Needs a display.
void BM_IdleKnobsWindow(benchmark::State& state)
{
    if (!hasDisplay(state))
        return;
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    double knobsCpu = 0.0, emptyCpu = 0.0;
    for (auto _ : state)
    {
        juce::Component window;
        // Declared after the window, so the knobs are destroyed first and leave a parent that
        // still exists.
        const auto containers = addKnobGrid(window, processor);
        knobsCpu = idleCpuPerSecond(window, 10);
        juce::Component empty;
        // Must match the size addKnobGrid gives the window.
        empty.setSize(1000, 600);
        emptyCpu = idleCpuPerSecond(empty, 10);
    }
    state.counters["knobs_cpu_ms_per_s"] = knobsCpu * 1e3;
    state.counters["empty_window_cpu_ms_per_s"] = emptyCpu * 1e3;
}
BENCHMARK(BM_IdleKnobsWindow)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
