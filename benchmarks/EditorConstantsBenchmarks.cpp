// The editor's constants and resources: building the effect views' text
// groups, handing a help text to a tooltip, each typeface's first use, the
// resource lookup, the toolkit icons' first and later draws, and the gallery
// sheets painted in the software renderer. Each beside a plain reference in
// the same run.

#include "BenchmarkTiming.h"
#include "constants/EffectHelpTextIndex.h"
#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "gallery/GallerySheets.h"
#include "support/AllocationCounter.h"
#include "ui/toolkit/QXVSvg.h"

#include <benchmark/benchmark.h>

#include <QXVBinaryData.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::nanosecondsPer;
using tessaly::bench::reportRatio;

// A fresh build of every group of the effect views' texts.
struct EffectTextGroups
{
    QXVEffectHelpTexts::DelayTexts g1;
    QXVEffectHelpTexts::ChorusTexts g2;
    QXVEffectHelpTexts::CompressorTexts g3;
    QXVEffectHelpTexts::CompressorBandTemplates g4;
    QXVEffectHelpTexts::FilterTexts g5;
    QXVEffectHelpTexts::EqTexts g6;
    QXVEffectHelpTexts::FlangerTexts g7;
    QXVEffectHelpTexts::PhaserTexts g8;
    QXVEffectHelpTexts::LfoBlockTexts g9;
    QXVEffectHelpTexts::EffectRackTexts g10;
    QXVEffectHelpTexts::EffectFooterTexts g11;
    QXVEffectHelpTexts::DuckerTexts g12;
    QXVEffectHelpTexts::ReverbTexts g13;
};

// Building the 13 groups (148 texts) once, against 148 empty strings.
void BM_EffectHelpTextGroupsBuild(benchmark::State& state)
{
    Clock::duration building{}, empty{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        auto groups = std::make_unique<EffectTextGroups>();
        benchmark::DoNotOptimize(groups.get());
        building += Clock::now() - start;

        start = Clock::now();
        auto blanks = std::make_unique<std::array<juce::String, 148>>();
        benchmark::DoNotOptimize(blanks.get());
        empty += Clock::now() - start;
    }
    reportRatio(state, building, empty);
}
BENCHMARK(BM_EffectHelpTextGroupsBuild)->Unit(benchmark::kMicrosecond);

struct TooltipControl : juce::SettableTooltipClient
{
};

// Every effect-view text handed to a tooltip and read back: the copies share
// the constant's buffer and allocate nothing. Against copying the same 148
// strings into a plain string.
void BM_HelpTextToTooltip(benchmark::State& state)
{
    const auto& index = tessaly::test::effectHelpTextIndex();
    TooltipControl control;
    juce::String plain;
    Clock::duration handing{}, copying{};
    std::size_t allocations = 0, unshared = 0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            const tessaly::test::ScopedAllocationCount counter;
            for (const auto& entry : index)
            {
                control.setTooltip(*entry.text);
                const auto shown = control.getTooltip();
                unshared += shown.getCharPointer().getAddress() != entry.text->getCharPointer().getAddress();
                benchmark::DoNotOptimize(shown.getCharPointer().getAddress());
            }
            allocations += counter.count();
        }
        handing += Clock::now() - start;

        start = Clock::now();
        for (const auto& entry : index)
        {
            plain = *entry.text;
            benchmark::DoNotOptimize(plain.getCharPointer().getAddress());
        }
        copying += Clock::now() - start;
    }
    reportRatio(state, handing, copying);
    state.counters["allocations_per_text"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * index.size());
    state.counters["unshared_copies"] = static_cast<double>(unshared);
}
BENCHMARK(BM_HelpTextToTooltip)->Unit(benchmark::kMicrosecond);

struct FaceData
{
    const char* name;
    QXVFonts::Face face;
    const char* data;
    int size;
};
const FaceData faces[] = {
    {"text", QXVFonts::Face::text, QXVBinaryData::InterSemiBoldslnt0_ttf,
     QXVBinaryData::InterSemiBoldslnt0_ttfSize},
    {"display", QXVFonts::Face::display, QXVBinaryData::Shapiro95SuperExtd_ttf,
     QXVBinaryData::Shapiro95SuperExtd_ttfSize},
    {"mono", QXVFonts::Face::mono, QXVBinaryData::A2RGMONOMedium_otf, QXVBinaryData::A2RGMONOMedium_otfSize},
    {"symbol", QXVFonts::Face::symbol, QXVBinaryData::MPLUSRounded1cMedium_ttf,
     QXVBinaryData::MPLUSRounded1cMedium_ttfSize}};

float firstGlyphWidth(const juce::Typeface::Ptr& typeface)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(juce::Font(typeface).withHeight(12.0f), "A", 0.0f, 12.0f);
    juce::Path outline;
    glyphs.createPath(outline);
    return outline.getBounds().getWidth();
}

// A typeface's first use: parsing the embedded file and the first glyph's
// outline, against copying a warm shared font. first_use_ms is the shared
// face's own first use in this process, which for the first face includes
// the framework's scan of the system's font folders.
void BM_TypefaceFirstUse(benchmark::State& state)
{
    const auto& face = faces[state.range(0)];
    state.SetLabel(face.name);
    // Measured on the first run of the benchmark (the framework runs it more than once).
    static double firstUses[4] = {-1.0, -1.0, -1.0, -1.0};
    double& firstUse = firstUses[state.range(0)];
    if (QXVFonts::constructionCount(face.face) == 0)
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(firstGlyphWidth(QXVFonts::typeface(face.face)));
        firstUse = milliseconds(Clock::now() - start);
    }
    Clock::duration parsing{}, copying{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        const auto parsed =
            juce::Typeface::createSystemTypefaceFor(face.data, static_cast<size_t>(face.size));
        benchmark::DoNotOptimize(firstGlyphWidth(parsed));
        parsing += Clock::now() - start;

        start = Clock::now();
        const juce::Font copy = QXVFonts::inter10();
        benchmark::DoNotOptimize(copy.getHeight());
        copying += Clock::now() - start;
    }
    reportRatio(state, parsing, copying);
    state.counters["parse_and_glyph_ms"] = nanosecondsPer(parsing, state.iterations()) * 1e-6;
    state.counters["font_copy_ns"] = nanosecondsPer(copying, state.iterations());
    if (firstUse >= 0.0)
        state.counters["first_use_ms"] = firstUse;
}
BENCHMARK(BM_TypefaceFirstUse)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// getNamedResource over every identifier, against finding each in a hash map.
void BM_NamedResourceLookup(benchmark::State& state)
{
    std::vector<std::string> names;
    std::unordered_map<std::string, std::pair<const char*, int>> map;
    for (int i = 0; i < QXVBinaryData::namedResourceListSize; ++i)
    {
        names.emplace_back(QXVBinaryData::namedResourceList[i]);
        int size = 0;
        const char* data = QXVBinaryData::getNamedResource(names.back().c_str(), size);
        map.emplace(names.back(), std::make_pair(data, size));
    }
    Clock::duration lookups{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        for (const auto& name : names)
        {
            int size = 0;
            benchmark::DoNotOptimize(QXVBinaryData::getNamedResource(name.c_str(), size));
            benchmark::DoNotOptimize(size);
        }
        lookups += Clock::now() - start;

        start = Clock::now();
        for (const auto& name : names)
            benchmark::DoNotOptimize(map.find(name)->second.first);
        reference += Clock::now() - start;
    }
    reportRatio(state, lookups, reference);
    state.counters["identifiers"] = static_cast<double>(names.size());
}
BENCHMARK(BM_NamedResourceLookup)->Unit(benchmark::kMicrosecond);

// The toolkit icons' first draw (the parse) and a later draw, each into an
// image of the icon's size.
void BM_ToolkitIconDraws(benchmark::State& state)
{
    static const char* const icons[] = {
        "Arrow_Down_svg",          "Arrow_Icon_Down_Small_2_svg", "Arrow_Icon_Left_svg",
        "Arrow_Icon_Right_svg",    "Dropdown_Left_Medium_svg",    "Dropdown_Right_Medium_svg",
        "Dropdown_Left_Small_svg", "Dropdown_Right_Small_svg",    "Small_Knob_Gear_svg",
        "Checkbox_Check_svg",      "Offline_Button_Tab_svg",      "Online_Button_Tab_svg",
        "Offline_Button_Icon_svg", "Online_Button_Icon_svg",      "FX_Power_Button_svg"};
    const char* identifier = icons[state.range(0)];
    state.SetLabel(identifier);
    int size = 0;
    const char* data = QXVBinaryData::getNamedResource(identifier, size);
    juce::Image image(juce::Image::ARGB, 128, 32, true);
    juce::Graphics g(image);
    const juce::Rectangle<float> area(0, 0, 128, 32);
    Clock::duration first{}, later{};
    for (auto _ : state)
    {
        QXVSvg icon(data, static_cast<size_t>(size));
        icon.setColour(juce::Colour(0xffe4e4eb));
        auto start = Clock::now();
        icon.drawAt(g, area, juce::Justification::horizontallyCentred);
        first += Clock::now() - start;
        start = Clock::now();
        icon.drawAt(g, area, juce::Justification::horizontallyCentred);
        later += Clock::now() - start;
    }
    reportRatio(state, first, later);
    state.counters["first_draw_us"] = nanosecondsPer(first, state.iterations()) * 1e-3;
    state.counters["later_draw_us"] = nanosecondsPer(later, state.iterations()) * 1e-3;
}
BENCHMARK(BM_ToolkitIconDraws)->DenseRange(0, 14)->Unit(benchmark::kMicrosecond);

// A gallery sheet painted in the software renderer at scale 1 or 2 (median
// ms), against filling an image of the same size. The editor-wide goal is a
// full repaint under 8 ms at scale 1; the sheets are no views and cost nothing idle.
template <typename Sheet> void BM_GallerySheetPaint(benchmark::State& state)
{
    const float scale = static_cast<float>(state.range(0));
    Sheet sheet;
    const int width = juce::roundToInt(static_cast<float>(sheet.getWidth()) * scale);
    const int height = juce::roundToInt(static_cast<float>(sheet.getHeight()) * scale);
    // The icons parse on their first paint; the figures are of later paints.
    {
        juce::Image warm(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g(warm);
        g.addTransform(juce::AffineTransform::scale(scale));
        sheet.paintEntireComponent(g, true);
    }
    std::vector<double> paints, fills;
    for (auto _ : state)
    {
        juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        auto start = Clock::now();
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            sheet.paintEntireComponent(g, true);
        }
        paints.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colour(tessaly::gallery::sheetBackground));
        }
        fills.push_back(milliseconds(Clock::now() - start));
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
    }
    state.counters["median_ms"] = median(paints);
    state.counters["fill_median_ms"] = median(fills);
    state.counters["ratio"] = median(paints) / std::max(1e-9, median(fills));
    state.counters["goal_full_repaint_at_scale_1_below_ms"] = 8.0;
    state.counters["pixels"] = static_cast<double>(width) * height;
}
BENCHMARK_TEMPLATE(BM_GallerySheetPaint, tessaly::gallery::IconSheet)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GallerySheetPaint, tessaly::gallery::FontSheet)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
} // namespace
