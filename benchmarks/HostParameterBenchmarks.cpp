// The parameters as a host meets them: constructing the processor with its
// 1,533 parameters, and the parameter set alone, against a plain processor
// holding 1,533 juce::AudioParameterFloat with the same IDs, names and ranges
// in a juce::AudioProcessorValueTreeState; and enumerating the parameters as
// the console host does, through the built VST3 and VST2 plug-ins, against the
// same enumeration of a processor in this process. Runs on the message thread.

#include "BenchmarkMemory.h"
#include "TessalyAudioProcessor.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVParameterTable.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
constexpr int numParameters = 1533;

using Clock = std::chrono::steady_clock;

// A processor that only holds parameters.
class ParameterHolder : public juce::AudioProcessor
{
public:
    ParameterHolder()
        : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "ParameterHolder"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

// The table's parameters made by the parameter manager, handed to the holder.
struct TableParameters
{
    TableParameters() { manager.createParameters(holder); }
    ParameterHolder holder;
    QXVParameterManager manager{nullptr};
};

// What the plain reference takes from each row: its ID, name, version and the
// default mapping's range and default (the frequency curves as plain ranges).
struct PlainSpec
{
    juce::String id, name;
    int version;
    juce::NormalisableRange<float> range;
    float defaultValue;
};

const std::vector<PlainSpec>& plainSpecs()
{
    static const std::vector<PlainSpec> specs = []
    {
        std::vector<PlainSpec> built;
        for (int i = 0; i < numParameters; ++i)
        {
            const auto d = getParameterDefinition(i);
            const auto& m = d.mappings.getReference(d.defaultMappingIndex);
            const auto skew = static_cast<float>(m.range.skew);
            built.push_back(
                {d.parameterID, d.displayName, d.versionHint,
                 juce::NormalisableRange<float>(m.start, m.end, m.interval, skew, m.range.symmetricSkew),
                 juce::jlimit(m.start, m.end, m.defaultValue)});
        }
        return built;
    }();
    return specs;
}

struct PlainParameters
{
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout parameters;
        for (const auto& spec : plainSpecs())
            parameters.add(std::make_unique<juce::AudioParameterFloat>(
                juce::ParameterID{spec.id, spec.version}, spec.name, spec.range, spec.defaultValue));
        return parameters;
    }

    ParameterHolder holder;
    juce::AudioProcessorValueTreeState state{holder, nullptr, "Parameters", layout()};
};

// One of the compared parameter sets, owned.
struct ParameterSet
{
    virtual ~ParameterSet() = default;
};

template <typename T> struct SetOf final : ParameterSet
{
    T held;
};

// Argument: 0 the whole processor, 1 the table's parameters alone, 2 the plain reference.
std::unique_ptr<ParameterSet> makeParameterSet(int which)
{
    switch (which)
    {
    case 0:
        return std::make_unique<SetOf<TessalyAudioProcessor>>();
    case 1:
        return std::make_unique<SetOf<TableParameters>>();
    default:
        return std::make_unique<SetOf<PlainParameters>>();
    }
}

const char* parameterSetLabel(int which)
{
    const char* labels[] = {"TessalyAudioProcessor", "QXVParameterManager parameters",
                            "AudioParameterFloat in AudioProcessorValueTreeState"};
    return labels[which];
}

// Construction and destruction, with the allocations the main thread makes
// while constructing and the heap the set holds while alive.
void BM_HostParameterSetConstruct(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    plainSpecs();
    Clock::duration constructing{}, destroying{};
    std::size_t allocations = 0, heldBytes = 0;
    for (auto _ : state)
    {
        const auto heapBefore = tessaly::bench::heapInUseBytes();
        const auto start = Clock::now();
        std::unique_ptr<ParameterSet> set;
        {
            tessaly::test::ScopedAllocationCount counted;
            set = makeParameterSet(which);
            allocations += counted.count();
        }
        const auto constructed = Clock::now();
        heldBytes += tessaly::bench::heapInUseBytes() - heapBefore;
        benchmark::DoNotOptimize(set.get());
        set.reset();
        constructing += constructed - start;
        destroying += Clock::now() - constructed;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["construct_ms"] =
        std::chrono::duration<double, std::milli>(constructing).count() / iterations;
    state.counters["destroy_ms"] = std::chrono::duration<double, std::milli>(destroying).count() / iterations;
    state.counters["allocations"] = static_cast<double>(allocations) / iterations;
    state.counters["heap_mib"] = static_cast<double>(heldBytes) / iterations / (1024.0 * 1024.0);
    state.SetLabel(parameterSetLabel(which));
}
BENCHMARK(BM_HostParameterSetConstruct)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(8);

// What each of four sets alive at once adds to the resident set (one made
// before pools what every later one shares).
void BM_HostParameterSetResident(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    plainSpecs();
    double perSet = 0.0;
    for (auto _ : state)
    {
        auto first = makeParameterSet(which);
        // Free pages go back first, so that the sets cannot hide in them.
        malloc_trim(0);
        const double before = tessaly::bench::residentMiB();
        std::vector<std::unique_ptr<ParameterSet>> sets;
        for (int i = 0; i < 4; ++i)
            sets.push_back(makeParameterSet(which));
        perSet = (tessaly::bench::residentMiB() - before) / 4.0;
    }
    state.counters["resident_mib"] = perSet;
    state.SetLabel(parameterSetLabel(which));
}
BENCHMARK(BM_HostParameterSetResident)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

//==============================================================================
// The parameters a plug-in reports, without the stand-ins that JUCE's VST3
// wrapper adds for MIDI controllers (from 'mdm\0', 16 x 130 of them).
juce::Array<juce::AudioProcessorParameter*> ownParameters(const juce::AudioProcessor& processor)
{
    constexpr juce::uint32 midiControllerIdBase = 0x6d636d00;
    constexpr juce::uint32 midiControllerCount = 16 * 130;
    juce::Array<juce::AudioProcessorParameter*> own;
    for (auto* parameter : processor.getParameters())
    {
        juce::uint32 id = 0;
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            id = static_cast<juce::uint32>(hosted->getParameterID().getLargeIntValue());
        if (id < midiControllerIdBase || id >= midiControllerIdBase + midiControllerCount)
            own.add(parameter);
    }
    return own;
}

// What a host reads of every parameter when it lists them: title, label, the
// current value's text, default, steps and whether it automates.
std::size_t enumerate(const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    std::size_t characters = 0;
    for (auto* parameter : parameters)
    {
        characters += static_cast<std::size_t>(parameter->getName(1024).length());
        characters += static_cast<std::size_t>(parameter->getLabel().length());
        characters += static_cast<std::size_t>(parameter->getCurrentValueAsText().length());
        benchmark::DoNotOptimize(parameter->getDefaultValue());
        benchmark::DoNotOptimize(parameter->getNumSteps());
        benchmark::DoNotOptimize(parameter->isAutomatable());
    }
    return characters;
}

// The built plug-in of a format, loaded as the console host loads it.
struct LoadedPlugin
{
    explicit LoadedPlugin(bool vst3)
    {
        if (vst3)
            formats.addFormat(new juce::VST3PluginFormat());
        else
            formats.addFormat(new juce::VSTPluginFormat());
        const juce::String path = vst3 ? TESSALY_VST3_BUNDLE : TESSALY_VST2_LIBRARY;
        juce::OwnedArray<juce::PluginDescription> types;
        formats.getFormat(0)->findAllTypesForFile(types, path);
        if (types.isEmpty())
        {
            error = "no plug-in found in " + path;
            return;
        }
        instance = formats.createPluginInstance(*types[0], 48000.0, 512, error);
    }

    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

// Argument: 0 the processor in this process (the plain reference), 1 the
// VST3 plug-in, 2 the VST2 plug-in.
void BM_HostParameterEnumeration(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    std::unique_ptr<TessalyAudioProcessor> local;
    std::unique_ptr<LoadedPlugin> loaded;
    juce::AudioProcessor* processor = nullptr;
    if (which == 0)
    {
        local = std::make_unique<TessalyAudioProcessor>();
        processor = local.get();
    }
    else
    {
        loaded = std::make_unique<LoadedPlugin>(which == 1);
        if (loaded->instance == nullptr)
        {
            state.SkipWithError(("the plug-in did not load: " + loaded->error).toRawUTF8());
            return;
        }
        processor = loaded->instance.get();
    }
    const auto parameters = ownParameters(*processor);
    std::size_t characters = 0;
    for (auto _ : state)
        characters += enumerate(parameters);
    benchmark::DoNotOptimize(characters);
    state.SetItemsProcessed(state.iterations() * parameters.size());
    state.counters["parameters"] = parameters.size();
    state.counters["time_per_parameter"] = benchmark::Counter(
        parameters.size(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    const char* labels[] = {"in process", "VST3", "VST2"};
    state.SetLabel(labels[which]);
    loaded.reset();
}
BENCHMARK(BM_HostParameterEnumeration)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace
