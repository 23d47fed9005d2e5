// Presets and the plug-in state on the product's engine (175 nodes, 1,533
// parameters): a full preset load without audio (so no fade wait), writing
// and reading the default plug-in state with its size, and the safe XML
// checks on a 10 MB preset beside the framework's parser alone. Runs on the
// message thread.

#include "TessalyAudioProcessor.h"
#include "core/QXVSafeXml.h"
#include "core/QXVStateBlob.h"
#include "core/QXVSupportFolders.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
void BM_PresetLoadWithoutAudio(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    auto& actions = processor.getPresetManager()->getPresetActions();
    juce::ValueTree preset;
    actions.createPresetState(preset, false);
    for (auto _ : state)
        actions.applyPresetState(preset, false, "/p/x.xml", "x", "NA", "User");
}
BENCHMARK(BM_PresetLoadWithoutAudio)->Unit(benchmark::kMillisecond);

void BM_GetStateInformation(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    juce::MemoryBlock blob;
    for (auto _ : state)
    {
        processor.getStateInformation(blob);
        benchmark::DoNotOptimize(blob.getData());
    }
    state.counters["blob_bytes"] = static_cast<double>(blob.getSize());
}
BENCHMARK(BM_GetStateInformation)->Unit(benchmark::kMillisecond);

void BM_SetStateInformation(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    for (auto _ : state)
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    state.counters["blob_bytes"] = static_cast<double>(blob.getSize());
}
BENCHMARK(BM_SetStateInformation)->Unit(benchmark::kMillisecond);

// pluginval's state restoration: one parameter moved, then the state read
// before restored (every parameter in turn).
void BM_SetStateInformationAfterAParameterMove(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    const auto& parameters = processor.getParameters();
    int next = 0;
    for (auto _ : state)
    {
        auto* parameter = parameters[next];
        next = (next + 1) % parameters.size();
        parameter->setValue(1.0f - parameter->getValue());
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    }
}
BENCHMARK(BM_SetStateInformationAfterAParameterMove)->Unit(benchmark::kMillisecond);

// Two states restored in turn, one per iteration.
void restoreInTurn(benchmark::State& state, juce::AudioProcessor& processor, const juce::MemoryBlock& first,
                   const juce::MemoryBlock& second)
{
    bool odd = false;
    for (auto _ : state)
    {
        const auto& blob = odd ? second : first;
        odd = !odd;
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    }
}

// Two states of the same graph whose values differ, restored in turn: the
// whole restore (parse, node states, parameters) every time.
void BM_SetStateInformationOfAnotherState(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    juce::MemoryBlock first, second;
    processor.getStateInformation(first);
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); i += 5)
        parameters[i]->setValue(1.0f - parameters[i]->getValue());
    processor.getStateInformation(second);
    restoreInTurn(state, processor, first, second);
}
BENCHMARK(BM_SetStateInformationOfAnotherState)->Unit(benchmark::kMillisecond);

// Two states of the same graph that differ as two sounds do: values, a node
// setting and a drawn curve's shape. Restored in turn, each is applied in
// place (no rebuild, reset or fade).
void BM_SetStateInformationSameGraph(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    juce::MemoryBlock first, second;
    processor.getStateInformation(first);
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); i += 3)
        parameters[i]->setValue(0.25f + 0.5f * parameters[i]->getValue());
    processor.getGraph()->getNodeStateTree(52).setProperty("VoiceControlRate", 2, nullptr);
    for (auto* node : processor.getGraph()->getAllNodes())
        if (auto* curve = dynamic_cast<QXVSynthClickableEnvelopeNode*>(node))
        {
            auto points = curve->getCurve().getPoints();
            points.getReference(1).endY = 0.25f;
            curve->getCurve().setPoints(points);
            break;
        }
    processor.getStateInformation(second);
    restoreInTurn(state, processor, first, second);
    state.counters["blob_bytes"] = static_cast<double>(first.getSize());
}
BENCHMARK(BM_SetStateInformationSameGraph)->Unit(benchmark::kMillisecond);

// A state with other effects in three slots and the state without them,
// restored in turn: the graph changes every time (the safe path).
void BM_SetStateInformationThreeSlotsChanged(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    juce::MemoryBlock first, second;
    processor.getStateInformation(first);
    auto& graph = *processor.getGraph();
    for (int slot = 0; slot < 3; ++slot)
    {
        auto* group = graph.getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot + slot);
        group->setActiveSlot(2 + 3 * slot);
        group->setBypassed(false);
    }
    processor.getStateInformation(second);
    restoreInTurn(state, processor, first, second);
}
BENCHMARK(BM_SetStateInformationThreeSlotsChanged)->Unit(benchmark::kMillisecond);

// The plain reference for the restores above: the framework's parser alone
// on the same state text.
void BM_FrameworkXmlParseOfState(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    std::string inflated;
    const auto utf8 =
        QXVStateBlob::text(blob.getData(), blob.getSize(), QXVSafeXml::maxPresetBytes, inflated);
    const auto text = juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(juce::XmlDocument(text).getDocumentElement());
    state.counters["text_bytes"] = static_cast<double>(text.getNumBytesAsUTF8());
}
BENCHMARK(BM_FrameworkXmlParseOfState)->Unit(benchmark::kMillisecond);

// A preset text of about 10 MB: the engine's state with its node states
// repeated, as a large preset with embedded content would be.
const juce::String& tenMegabytePreset()
{
    static const juce::String text = []
    {
        TessalyAudioProcessor processor;
        juce::ValueTree preset;
        processor.getPresetManager()->getPresetActions().createPresetState(preset, false);
        auto nodes = preset.getChildWithName("App_State").getChildWithName("Node_Properties");
        const auto copy = nodes.createCopy();
        while (preset.toXmlString().getNumBytesAsUTF8() < 10u * 1000u * 1000u)
            for (const auto& child : copy)
                nodes.appendChild(child.createCopy(), nullptr);
        return preset.toXmlString();
    }();
    return text;
}

// The checks alone, the checks with the parse, and the framework's parser alone.
void BM_SafeXmlChecks10MB(benchmark::State& state)
{
    const auto& text = tenMegabytePreset();
    const std::string_view view(text.toRawUTF8(), text.getNumBytesAsUTF8());
    for (auto _ : state)
        benchmark::DoNotOptimize(QXVSafeXml::checkText(view, QXVSafeXml::maxPresetBytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(view.size()));
}
BENCHMARK(BM_SafeXmlChecks10MB)->Unit(benchmark::kMillisecond);

void BM_SafeXmlParse10MB(benchmark::State& state)
{
    const auto& text = tenMegabytePreset();
    const std::string_view view(text.toRawUTF8(), text.getNumBytesAsUTF8());
    for (auto _ : state)
        benchmark::DoNotOptimize(QXVSafeXml::parse(view, QXVSafeXml::maxPresetBytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(view.size()));
}
BENCHMARK(BM_SafeXmlParse10MB)->Unit(benchmark::kMillisecond);

void BM_FrameworkXmlParse10MB(benchmark::State& state)
{
    const auto& text = tenMegabytePreset();
    for (auto _ : state)
        benchmark::DoNotOptimize(juce::XmlDocument(text).getDocumentElement());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.getNumBytesAsUTF8()));
}
BENCHMARK(BM_FrameworkXmlParse10MB)->Unit(benchmark::kMillisecond);
} // namespace

// Sub-presets and routings on the product's engine: 100 routings made and
// removed, one save and one load of slot A's delay, and the listing of 500
// sub-preset files in ten folders.
namespace
{
void BM_AddAndRemoveModulation100(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    auto& modulation = *processor.getModulationManager();
    // Ten delay parameters of slot A times ten sources.
    std::vector<std::pair<int, int>> routings;
    for (int p = 0; p < 10; ++p)
        for (int k = 0; k < 10; ++k)
            routings.push_back({318 + p, k});
    for (auto _ : state)
    {
        for (const auto& [p, k] : routings)
            modulation.addModulation(p, k, true);
        for (const auto& [p, k] : routings)
            modulation.removeModulation(p, k);
    }
}
BENCHMARK(BM_AddAndRemoveModulation100)->Unit(benchmark::kMillisecond);

void BM_SubPresetSaveAndLoad(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    auto& actions = processor.getPresetManager()->getSubPresetActions();
    const auto file = getUserSubPresetsFolder("bench").getChildFile("Lead.xml");
    const auto load = actions.getStandardSubPresetLoadFunction(57);
    std::chrono::steady_clock::duration saving{}, loading{};
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto tree = actions.createSubPresetTree(57, "Lead");
        actions.saveSubPreset(tree, file, "bench");
        const auto saved = std::chrono::steady_clock::now();
        actions.loadSubPreset(file, load, "bench", false);
        loading += std::chrono::steady_clock::now() - saved;
        saving += saved - start;
    }
    const auto perIteration = [&state](std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["save_us"] = perIteration(saving);
    state.counters["load_us"] = perIteration(loading);
    state.counters["file_bytes"] = static_cast<double>(file.getSize());
}
BENCHMARK(BM_SubPresetSaveAndLoad)->Unit(benchmark::kMillisecond);

void BM_ListSubPresetFiles500(benchmark::State& state)
{
    for (int folder = 0; folder < 10; ++folder)
        for (int file = 0; file < 50; ++file)
        {
            const auto target = getSubPresetsSubfolder("listing")
                                    .getChildFile("Folder " + juce::String(folder))
                                    .getChildFile("Sub " + juce::String(file) + ".xml");
            target.getParentDirectory().createDirectory();
            target.replaceWithText("<QXVNimbrelDelayNode/>");
        }
    size_t count = 0;
    for (auto _ : state)
        count = static_cast<size_t>(listSubPresetFiles("listing").size());
    state.counters["files"] = static_cast<double>(count);
}
BENCHMARK(BM_ListSubPresetFiles500)->Unit(benchmark::kMillisecond);
} // namespace
