// Shared constants: building channel maps, the module-ID lookup, the channel
// lookups by module number, and loading the plug-in library (which builds the
// constants). None of this runs per block.

#include "constants/QXVDelayKeys.h"
#include "constants/QXVEffectKeys.h"
#include "constants/QXVEnvelopeKeys.h"
#include "constants/QXVModulatorKeys.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVSynthKeys.h"
#include "parameters/QXVChannelLookup.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
using LayoutFunction = QXVChannelLayout (*)();

// Input and output layouts of every kind the shared-constant unit builds.
const std::vector<LayoutFunction>& allLayouts()
{
    // The static is built on the first call and the same vector is handed out by reference
    // afterwards. It holds function pointers, so no layout exists until a caller invokes an entry.
    static const std::vector<LayoutFunction> layouts{
        &QXVEnvelopeKeys::inputLayout,
        &QXVEnvelopeKeys::outputLayout,
        &QXVPreviewNodeKeys::inputLayout,
        &QXVPreviewNodeKeys::outputLayout,
        &QXVDelayKeys::inputLayout,
        &QXVDelayKeys::outputLayout,
        &QXVSynthKeys::inputLayout,
        &QXVSynthKeys::outputLayout,
        &QXVSynthOutputKeys::inputLayout,
        &QXVSynthOutputKeys::outputLayout,
        &QXVChorusKeys::inputLayout,
        &QXVChorusKeys::outputLayout,
        &QXVCompressorKeys::inputLayout,
        &QXVCompressorKeys::outputLayout,
        &QXVFilterKeys::inputLayout,
        &QXVFilterKeys::outputLayout,
        &QXVMacroKeys::inputLayout,
        &QXVMacroKeys::outputLayout,
        &QXVMidiManipulatorKeys::inputLayout,
        &QXVMidiManipulatorKeys::outputLayout,
        &QXVMidiModGlidePitchKeys::inputLayout,
        &QXVMidiModGlidePitchKeys::outputLayout,
        &QXVMidiModKeyTrackKeys::inputLayout,
        &QXVMidiModKeyTrackKeys::outputLayout,
        &QXVMidiModLiftNoteOffKeys::inputLayout,
        &QXVMidiModLiftNoteOffKeys::outputLayout,
        &QXVMidiModPressureAfterTouchKeys::inputLayout,
        &QXVMidiModPressureAfterTouchKeys::outputLayout,
        &QXVMidiModSlideModWheelKeys::inputLayout,
        &QXVMidiModSlideModWheelKeys::outputLayout,
        &QXVMidiModStrikeVelocityKeys::inputLayout,
        &QXVMidiModStrikeVelocityKeys::outputLayout,
        &QXVEQKeys::inputLayout,
        &QXVEQKeys::outputLayout,
        &QXVDistortionKeys::inputLayout,
        &QXVDistortionKeys::outputLayout,
        &QXVFlangerKeys::inputLayout,
        &QXVFlangerKeys::outputLayout,
        &QXVPhaserKeys::inputLayout,
        &QXVPhaserKeys::outputLayout,
    };
    return layouts;
}

// Each pass builds the synth's input maps from a ready layout and destroys them again, so the
// figure includes freeing them as well as filling them.
void BM_ChannelMapsSynth(benchmark::State& state)
{
    // Built ahead of the loop, which keeps the cost of making the layout out of the time.
    const auto layout = QXVSynthKeys::inputLayout();
    for (auto _ : state)
    {
        auto maps = makeChannelMaps(layout);
        benchmark::DoNotOptimize(maps);
    }
    // One more build after the loop, where the timer has stopped, reports how many entries the
    // index map holds, to set the time against.
    state.counters["pairs"] = static_cast<double>(makeChannelMaps(layout).indexes.size());
}
BENCHMARK(BM_ChannelMapsSynth)->Unit(benchmark::kMillisecond);

// One iteration goes through the whole list of forty layouts, so the time is for the set and not
// for a single map.
void BM_ChannelMapsAllKinds(benchmark::State& state)
{
    std::vector<QXVChannelLayout> layouts;
    // Calls each function pointer once here; the timed loop then works only on finished layouts.
    for (auto* layout : allLayouts())
        layouts.push_back(layout());
    for (auto _ : state)
        for (const auto& layout : layouts)
        {
            auto maps = makeChannelMaps(layout);
            benchmark::DoNotOptimize(maps);
        }
}
BENCHMARK(BM_ChannelMapsAllKinds)->Unit(benchmark::kMillisecond);

// Times the lookup from an ID back to its module index. The work follows numModules, whatever
// number the benchmark's name carries.
void BM_ModuleIndexForNameAll175(benchmark::State& state)
{
    std::vector<juce::String> ids;
    // Module numbers start at 1, so the bound is inclusive. The strings are made beforehand to
    // keep their construction out of the time.
    for (int number = 1; number <= QXVModuleIds::numModules; ++number)
        ids.push_back(QXVModuleIds::moduleIdForNumber(number));
    for (auto _ : state)
        for (const auto& id : ids)
            benchmark::DoNotOptimize(moduleIndexForName(id));
    // Counting every ID of every pass as an item turns the reported rate into single lookups per
    // second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
}
BENCHMARK(BM_ModuleIndexForNameAll175);

// Every input channel name of a module, looked up by name.
void BM_InputChannelIndexByName(benchmark::State& state)
{
    const int module = static_cast<int>(state.range(0));
    std::vector<juce::String> names;
    // Finds the names by probing indexes 0 to 8191. A channel at 8192 or above would not be
    // collected, so this bound has to stay above the highest index in use.
    for (int index = 0; index < 8192; ++index)
    {
        const auto name = getInputChannelName(module, index);
        // An index without a channel is recognised by the error text returned in place of a name.
        // Dropping those leaves only names that exist, so the loop below times successful lookups.
        if (name != channelLookupErrorText())
            names.push_back(name);
    }
    for (auto _ : state)
        for (const auto& name : names)
            benchmark::DoNotOptimize(getInputChannelIndex(module, name));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_InputChannelIndexByName)->Arg(52)->Arg(57);

// The opposite direction to the lookup by name: walks the indexes from 0 up to the last modulation
// channel and asks for each name.
void BM_InputChannelNameByIndex(benchmark::State& state)
{
    const int module = static_cast<int>(state.range(0));
    // The key group only supplies the upper bound; the lookups themselves go by module number. Any
    // module other than 52 takes the delay's bound, so a new argument needs its own group chosen
    // here.
    const auto& group = module == 52 ? QXVSynthKeys::get() : QXVDelayKeys::get();
    // The modulation channels; the MIDI channel is the map's last entry except on the synth.
    const int last = module == 52 ? group.inputChannels.names.rbegin()->first
                                  : std::prev(group.inputChannels.names.end(), 2)->first;
    for (auto _ : state)
        for (int index = 0; index <= last; ++index)
            benchmark::DoNotOptimize(getInputChannelName(module, index));
    // Indexes run from 0 to last inclusive, which makes last + 1 lookups a pass: a last index of 9
    // counts as 10 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(last + 1));
}
BENCHMARK(BM_InputChannelNameByIndex)->Arg(52)->Arg(57);

// The plug-in library of the bundle named by TESSALY_VST3_BUNDLE (or a .so path).
std::string pluginLibraryPath()
{
    const char* bundle = std::getenv("TESSALY_VST3_BUNDLE");
    // An unset and an empty variable are treated alike. The empty result tells the caller to skip
    // the benchmark.
    if (bundle == nullptr || *bundle == 0)
        return {};
    std::string path(bundle);
    struct stat info
    {
    };
    // Anything that is not an existing directory is returned untouched. A direct library path goes
    // straight to dlopen, and a path that does not exist fails there with its own message.
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return path;
    // With a trailing slash left on, the text after the last slash would be empty and give no
    // bundle name.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    // Without any slash find_last_of gives npos, and adding 1 wraps to 0, so a bare relative name
    // is taken whole.
    auto name = path.substr(path.find_last_of('/') + 1);
    // Cuts at the last dot. For "/tmp/Foo.vst3/" the path is now "/tmp/Foo.vst3" and the name
    // "Foo", which gives "/tmp/Foo.vst3/Contents/x86_64-linux/Foo.so".
    name.erase(name.rfind('.'));
    return path + "/Contents/x86_64-linux/" + name + ".so";
}

// Each pass opens the library and closes it again, so its static construction and teardown count
// whenever the close really unloads it.
void BM_PluginLoadUnload(benchmark::State& state)
{
    const auto path = pluginLibraryPath();
    if (path.empty())
    {
        state.SkipWithError("TESSALY_VST3_BUNDLE is not set");
        return;
    }
    for (auto _ : state)
    {
        // RTLD_NOW resolves all symbols during the call, so binding is part of the time and an
        // unresolved symbol fails here. RTLD_LOCAL keeps the library's symbols from being used by
        // libraries loaded later.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            // Reports the loader's own text for the failure, then leaves, as there is no handle to
            // close.
            state.SkipWithError(::dlerror());
            return;
        }
        ::dlclose(handle);
    }
}
BENCHMARK(BM_PluginLoadUnload)->Unit(benchmark::kMillisecond);
} // namespace
