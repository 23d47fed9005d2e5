// The help-text catalogue: building all 23 groups (what the load pays once),
// against plain references in the same run, and the one-time shared-constant
// build at load as a share of constructing a processor.

#include "TessalyAudioProcessor.h"
#include "constants/HelpTextIndex.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVSharedConstants.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double nanoseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::nano>(d).count();
}

// The first initSharedConstants of the process, timed before any other static
// initialiser of the program runs (this object is initialised first): the
// catalogue with the glyphs and lists it reads, then the rest.
struct FirstSharedConstantsBuild
{
    double catalogueNs = 0;
    double totalNs = 0;
    FirstSharedConstantsBuild()
    {
        const auto start = Clock::now();
        QXVHelpTexts::initHelpTexts();
        const auto catalogueBuilt = Clock::now();
        initSharedConstants();
        catalogueNs = nanoseconds(catalogueBuilt - start);
        totalNs = nanoseconds(Clock::now() - start);
    }
};
__attribute__((init_priority(101))) const FirstSharedConstantsBuild firstSharedConstantsBuild;

// One fresh build of every group, built by the groups' own constructors.
struct Catalogue
{
    QXVHelpTexts::FrequencyShifterTexts g1;
    QXVHelpTexts::SourceModulationTexts g2;
    QXVHelpTexts::GranularSourceTexts g3;
    QXVHelpTexts::SamplerSourceTexts g4;
    QXVHelpTexts::SoundSourceControlsTexts g5;
    QXVHelpTexts::SampleSettingsTexts g6;
    QXVHelpTexts::UnisonTexts g7;
    QXVHelpTexts::SubOscillatorTexts g8;
    QXVHelpTexts::WavetableOscillatorTexts g9;
    QXVHelpTexts::WavetableImportTexts g10;
    QXVHelpTexts::ArpeggiatorTexts g11;
    QXVHelpTexts::ChordGeneratorTexts g12;
    QXVHelpTexts::ScaleAndVoiceTexts g13;
    QXVHelpTexts::BrowserFilterTexts g14;
    QXVHelpTexts::TopBarTexts g15;
    QXVHelpTexts::EnvelopeTexts g16;
    QXVHelpTexts::CurveModulatorTexts g17;
    QXVHelpTexts::EnvelopeFollowerTexts g18;
    QXVHelpTexts::KeyModulatorTexts g19;
    QXVHelpTexts::LfoTexts g20;
    QXVHelpTexts::ModulationControlsTexts g21;
    QXVHelpTexts::DistortionTexts g22;
    QXVHelpTexts::DistortionMultiBandTexts g23;
};

// Building the catalogue once, against two references timed in the same run:
// 228 empty strings, and 227 strings copied from flat UTF-8 buffers holding the
// same bytes (the cost of the text without its assembly). Every result is held
// until its build has been timed.
void BM_HelpTextCatalogueBuild(benchmark::State& state)
{
    std::vector<std::string> flat;
    size_t bytes = 0;
    for (const auto& entry : tessaly::test::helpTextIndex())
        if (entry.text != nullptr)
        {
            flat.push_back(entry.text->toStdString());
            bytes += flat.back().size();
        }

    Clock::duration building{}, empty{}, copying{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        auto catalogue = std::make_unique<Catalogue>();
        benchmark::DoNotOptimize(catalogue.get());
        building += Clock::now() - start;

        start = Clock::now();
        auto blanks = std::make_unique<std::array<juce::String, 228>>();
        benchmark::DoNotOptimize(blanks.get());
        empty += Clock::now() - start;

        start = Clock::now();
        auto copies = std::make_unique<std::array<juce::String, 228>>();
        for (size_t i = 0; i < flat.size(); ++i)
            (*copies)[i] = juce::String::fromUTF8(flat[i].data(), static_cast<int>(flat[i].size()));
        benchmark::DoNotOptimize(copies.get());
        copying += Clock::now() - start;
    }
    const auto perIteration = [&](Clock::duration d) { return nanoseconds(d) / double(state.iterations()); };
    state.counters["build_ns"] = perIteration(building);
    state.counters["empty_ns"] = perIteration(empty);
    state.counters["flat_copy_ns"] = perIteration(copying);
    state.counters["ratio_vs_empty"] = perIteration(building) / perIteration(empty);
    state.counters["ratio_vs_flat_copy"] = perIteration(building) / perIteration(copying);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_HelpTextCatalogueBuild)->Unit(benchmark::kMicrosecond);

// The first initSharedConstants of the process (catalogue included), and the
// catalogue's own build, as shares of one processor construction; and the
// repeat call that every processor constructor makes.
void BM_SharedConstantsShareOfProcessorConstruction(benchmark::State& state)
{
    Clock::duration constructing{}, catalogue{}, repeat{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        auto processor = std::make_unique<TessalyAudioProcessor>();
        benchmark::DoNotOptimize(processor.get());
        constructing += Clock::now() - start;
        processor.reset();

        start = Clock::now();
        auto texts = std::make_unique<Catalogue>();
        benchmark::DoNotOptimize(texts.get());
        catalogue += Clock::now() - start;

        start = Clock::now();
        initSharedConstants();
        repeat += Clock::now() - start;
    }
    const auto perIteration = [&](Clock::duration d) { return nanoseconds(d) / double(state.iterations()); };
    const double processorNs = perIteration(constructing);
    state.counters["processor_ns"] = processorNs;
    state.counters["first_init_ns"] = firstSharedConstantsBuild.totalNs;
    state.counters["first_init_pct"] = 100.0 * firstSharedConstantsBuild.totalNs / processorNs;
    state.counters["first_catalogue_ns"] = firstSharedConstantsBuild.catalogueNs;
    state.counters["first_catalogue_pct"] = 100.0 * firstSharedConstantsBuild.catalogueNs / processorNs;
    state.counters["catalogue_pct"] = 100.0 * perIteration(catalogue) / processorNs;
    state.counters["repeat_init_ns"] = perIteration(repeat);
}
BENCHMARK(BM_SharedConstantsShareOfProcessorConstruction)->Unit(benchmark::kMillisecond);
} // namespace
