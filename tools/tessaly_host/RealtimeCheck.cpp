#include "RealtimeCheck.h"

#include "HeapCounter.h"
#include "RawModule.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <sstream>
#include <thread>

namespace vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace vst2

namespace
{
//==============================================================================
// What the host sends in one block, made before the block's counted window opens.
struct PlannedMidi
{
    int offset = 0;
    unsigned char status = 0;
    unsigned char data1 = 0;
    unsigned char data2 = 0;
};

constexpr int numAutomated = 20;
constexpr int maxPlannedMidi = 64;

struct BlockPlan
{
    int numSamples = 0;
    bool playing = false;
    double positionSamples = 0.0;
    std::array<PlannedMidi, maxPlannedMidi> midi{};
    int numMidi = 0;
    std::array<float, numAutomated> automation{};

    void add(int offset, unsigned char status, unsigned char data1, unsigned char data2)
    {
        if (numMidi < maxPlannedMidi)
            midi[static_cast<size_t>(numMidi++)] = {offset, status, data1, data2};
    }
};

// Notes on the MPE member channels, pitch bend on three channels, channel pressure,
// CC 1, 64 and 74 in every block, CC 120 and 123 now and then; 20 parameters
// automated; the transport plays, stops and jumps.
class BlockPlanner
{
public:
    explicit BlockPlanner(double sampleRate) : rate(sampleRate) {}

    void plan(BlockPlan& block, int numSamples)
    {
        block.numSamples = numSamples;
        block.numMidi = 0;
        const int half = numSamples / 2;

        const int phase = static_cast<int>(index % 64);
        block.playing = phase < 40 || phase >= 48;
        if (index % 30 == 29)
            position += 10.0 * rate; // a jump forward
        if (index % 97 == 96)
            position = 0.0; // back to the start
        block.positionSamples = position;
        if (block.playing)
            position += numSamples;

        const unsigned char channel = static_cast<unsigned char>(1 + index % 4); // MIDI channels 2..5
        const unsigned char note = static_cast<unsigned char>(48 + index % 24);
        if (lastNote >= 0)
            block.add(0, static_cast<unsigned char>(0x80 | lastChannel), static_cast<unsigned char>(lastNote),
                      0);
        block.add(half, static_cast<unsigned char>(0x90 | channel), note,
                  static_cast<unsigned char>(40 + index % 80));
        lastNote = note;
        lastChannel = channel;

        for (unsigned char ch = 1; ch <= 3; ++ch)
        {
            const int bend = static_cast<int>((index * 977 + ch * 1231) % 16384);
            block.add(0, static_cast<unsigned char>(0xE0 | ch), static_cast<unsigned char>(bend & 0x7f),
                      static_cast<unsigned char>(bend >> 7));
        }
        block.add(half, static_cast<unsigned char>(0xD0 | channel), static_cast<unsigned char>(index % 128),
                  0);
        for (unsigned char cc : {1, 64, 74})
            block.add(0, static_cast<unsigned char>(0xB0 | channel), cc,
                      static_cast<unsigned char>((index * 7 + cc) % 128));
        if (index % 16 == 15)
        {
            block.add(numSamples - 1, 0xB0, 120, 0);
            block.add(numSamples - 1, 0xB0, 123, 0);
            lastNote = -1;
        }

        for (int p = 0; p < numAutomated; ++p)
            block.automation[static_cast<size_t>(p)] =
                static_cast<float>(0.5 + 0.5 * std::sin(0.05 * static_cast<double>(index) + p));
        ++index;
    }

private:
    double rate;
    std::uint64_t index = 0;
    double position = 0.0;
    int lastNote = -1;
    unsigned char lastChannel = 0;
};

// Block lengths for one case: a fixed size, or (0) a varying sequence up to the maximum.
class BlockSizes
{
public:
    BlockSizes(int fixedSize, int maximum) : fixed(fixedSize), maxSize(maximum) {}

    int next()
    {
        if (fixed > 0)
            return fixed;
        static constexpr int pattern[] = {1,    7,   64, 100,  511, 512, 1000, 2048,
                                          4096, 333, 2,  4095, 128, 17,  900};
        const int size = pattern[step++ % (sizeof(pattern) / sizeof(pattern[0]))];
        return std::min(size, maxSize);
    }

private:
    int fixed;
    int maxSize;
    size_t step = 0;
};

struct CaseSetup
{
    double sampleRate = 48000.0;
    bool sidechain = false;
};

constexpr int maxBlockSize = 4096;
const double sampleRates[] = {44100.0, 48000.0, 96000.0};
const int blockSizeCases[] = {1, 64, 512, 4096, 0};

// What one format's driver offers the shared case loop.
class Target
{
public:
    virtual ~Target() = default;
    // How this format's input looks with the sidechain on or off.
    virtual const char* describeInput(bool sidechain) const = 0;
    // Message thread: make the plug-in ready for this rate and sidechain state.
    virtual bool configure(const CaseSetup& setup, std::string& error) = 0;
    // Render thread, outside the counted window: turn the plan into the format's input.
    virtual void stage(const BlockPlan& block) = 0;
    // Render thread, inside the counted window: the plug-in's process entry (and
    // for VST2 the event and parameter calls that belong to the block).
    virtual void process() = 0;
};

std::string describeCase(const Target& target, const CaseSetup& setup, int blockSize)
{
    std::ostringstream s;
    s << static_cast<int>(setup.sampleRate) << " Hz, "
      << (blockSize > 0 ? "blocks of " + std::to_string(blockSize) : std::string("varying blocks")) << ", "
      << target.describeInput(setup.sidechain);
    return s.str();
}

// Runs every case of one format and fills the report.
void runCases(Target& target, const RealtimeCheckOptions& options, RealtimeCheckReport& report)
{
    for (const bool sidechain : {true, false})
    {
        for (const double rate : sampleRates)
        {
            const CaseSetup setup{rate, sidechain};
            std::string error;
            if (!target.configure(setup, error))
            {
                report.error = "could not configure " + describeCase(target, setup, 512) + ": " + error;
                return;
            }

            std::vector<std::string> lines;
            int failed = 0;
            std::thread renderThread(
                [&]
                {
                    BlockPlanner planner(rate);
                    BlockPlan block;

                    const auto warmUpSamples = static_cast<long>(options.warmUpSeconds * rate);
                    for (long done = 0; done < warmUpSamples; done += 512)
                    {
                        planner.plan(block, 512);
                        target.stage(block);
                        target.process();
                    }

                    for (const int blockSize : blockSizeCases)
                    {
                        BlockSizes sizes(blockSize, maxBlockSize);
                        const auto wanted = static_cast<long>(options.countedSeconds * rate);
                        long samples = 0;
                        int blocks = 0;
                        heapcounter::Counts total;
                        int firstBadBlock = -1;
                        while (blocks < options.maxBlocks && (samples < wanted || blocks < options.minBlocks))
                        {
                            const int n = sizes.next();
                            planner.plan(block, n);
                            target.stage(block);
                            heapcounter::openWindow();
                            target.process();
                            const auto counts = heapcounter::closeWindow();
                            if ((counts.allocations != 0 || counts.frees != 0) && firstBadBlock < 0)
                            {
                                firstBadBlock = blocks;
                                total.firstSize = counts.firstSize;
                            }
                            total.allocations += counts.allocations;
                            total.frees += counts.frees;
                            samples += n;
                            ++blocks;
                        }
                        std::ostringstream line;
                        const bool clean = total.allocations == 0 && total.frees == 0;
                        line << (clean ? "ok   " : "FAIL ") << describeCase(target, setup, blockSize) << ": "
                             << blocks << " blocks, " << total.allocations << " allocations, " << total.frees
                             << " frees";
                        if (!clean)
                        {
                            line << " (first in block " << firstBadBlock << ", " << total.firstSize
                                 << " bytes)";
                            ++failed;
                        }
                        lines.push_back(line.str());
                    }
                });
            renderThread.join();
            report.cases += static_cast<int>(lines.size());
            report.failedCases += failed;
            report.lines.insert(report.lines.end(), lines.begin(), lines.end());
        }
    }
}

//==============================================================================
// VST3: the host's side of the interfaces, fixed in size so nothing allocates.
using namespace Steinberg;

// The interfaces are reference counted and never deleted through a base pointer;
// these host objects live as members of the driver.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

template <typename Interface> class HostObject : public Interface
{
public:
    tresult PLUGIN_API queryInterface(const TUID queried, void** object) override
    {
        if (FUnknownPrivate::iidEqual(queried, Interface::iid) ||
            FUnknownPrivate::iidEqual(queried, FUnknown::iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class HostParamQueue final : public HostObject<Vst::IParamValueQueue>
{
public:
    static constexpr int capacity = 16;

    void reset(Vst::ParamID newId)
    {
        id = newId;
        count = 0;
    }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }
    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= count)
            return kResultFalse;
        sampleOffset = offsets[static_cast<size_t>(index)];
        value = values[static_cast<size_t>(index)];
        return kResultTrue;
    }
    tresult PLUGIN_API addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        if (count >= capacity)
            return kResultFalse;
        offsets[static_cast<size_t>(count)] = sampleOffset;
        values[static_cast<size_t>(count)] = value;
        index = count++;
        return kResultTrue;
    }

private:
    Vst::ParamID id = 0;
    int32 count = 0;
    std::array<int32, capacity> offsets{};
    std::array<Vst::ParamValue, capacity> values{};
};

class HostParamChanges final : public HostObject<Vst::IParameterChanges>
{
public:
    static constexpr int capacity = 4096;

    void clear() { used = 0; }

    HostParamQueue* queueFor(Vst::ParamID id)
    {
        int32 index = 0;
        return static_cast<HostParamQueue*>(addParameterData(id, index));
    }

    int32 PLUGIN_API getParameterCount() override { return used; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && index < used ? &queues[static_cast<size_t>(index)] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override
    {
        for (int32 i = 0; i < used; ++i)
            if (queues[static_cast<size_t>(i)].getParameterId() == id)
            {
                index = i;
                return &queues[static_cast<size_t>(i)];
            }
        if (used >= capacity)
            return nullptr;
        queues[static_cast<size_t>(used)].reset(id);
        index = used;
        return &queues[static_cast<size_t>(used++)];
    }

private:
    std::array<HostParamQueue, capacity> queues;
    int32 used = 0;
};

class HostEventList final : public HostObject<Vst::IEventList>
{
public:
    static constexpr int capacity = 512;

    void clear() { count = 0; }

    int32 PLUGIN_API getEventCount() override { return count; }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= count)
            return kResultFalse;
        e = events[static_cast<size_t>(index)];
        return kResultTrue;
    }
    tresult PLUGIN_API addEvent(Vst::Event& e) override
    {
        if (count >= capacity)
            return kResultFalse;
        events[static_cast<size_t>(count++)] = e;
        return kResultTrue;
    }

private:
    std::array<Vst::Event, capacity> events{};
    int32 count = 0;
};

#pragma GCC diagnostic pop

template <typename Interface> Interface* queryAs(FUnknown* object)
{
    void* result = nullptr;
    if (object != nullptr && object->queryInterface(Interface::iid, &result) == kResultOk)
        return static_cast<Interface*>(result);
    return nullptr;
}

class Vst3Target final : public Target
{
public:
    ~Vst3Target() override { close(); }

    bool open(const std::string& bundlePath, RealtimeCheckReport& report)
    {
        const auto path = moduleLibraryPath(bundlePath);
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            const char* message = dlerror();
            report.error = "dlopen failed: " + std::string(message != nullptr ? message : "unknown error");
            return false;
        }
        using EntryFn = bool (*)(void*);
        using FactoryFn = IPluginFactory* (*)();
        if (auto entry = reinterpret_cast<EntryFn>(dlsym(library, "ModuleEntry")))
            entered = entry(library);
        auto getFactory = reinterpret_cast<FactoryFn>(dlsym(library, "GetPluginFactory"));
        factory = getFactory != nullptr ? getFactory() : nullptr;
        if (factory == nullptr)
        {
            report.error = "the module has no plug-in factory";
            return false;
        }

        bool found = false;
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info{};
            if (factory->getClassInfo(i, &info) == kResultOk &&
                std::strncmp(info.category, kVstAudioEffectClass, sizeof(info.category)) == 0)
            {
                std::memcpy(componentClass, info.cid, sizeof(TUID));
                found = true;
                break;
            }
        }
        if (!found)
        {
            report.error = "the factory lists no audio module class";
            return false;
        }

        selfCheck(report);

        void* object = nullptr;
        if (factory->createInstance(componentClass, Vst::IComponent::iid, &object) != kResultOk ||
            object == nullptr)
        {
            report.error = "the component could not be created";
            return false;
        }
        component = static_cast<Vst::IComponent*>(object);
        component->initialize(nullptr);
        processor = queryAs<Vst::IAudioProcessor>(component);
        if (processor == nullptr)
        {
            report.error = "the component has no audio processor";
            return false;
        }

        TUID controllerClass{};
        if (component->getControllerClassId(controllerClass) == kResultTrue)
        {
            object = nullptr;
            if (factory->createInstance(controllerClass, Vst::IEditController::iid, &object) == kResultOk &&
                object != nullptr)
            {
                controller = static_cast<Vst::IEditController*>(object);
                controller->initialize(nullptr);
                componentConnection = queryAs<Vst::IConnectionPoint>(component);
                controllerConnection = queryAs<Vst::IConnectionPoint>(controller);
                if (componentConnection != nullptr && controllerConnection != nullptr)
                {
                    componentConnection->connect(controllerConnection);
                    controllerConnection->connect(componentConnection);
                }
            }
        }
        if (controller == nullptr)
        {
            report.error = "the controller could not be created";
            return false;
        }

        findParameters();
        if (automatedCount < numAutomated)
        {
            report.error =
                "the controller lists only " + std::to_string(automatedCount) + " automatable parameters";
            return false;
        }
        if (controllerParameters[1][Vst::kPitchBend] == Vst::kNoParamId ||
            controllerParameters[1][Vst::kAfterTouch] == Vst::kNoParamId ||
            controllerParameters[1][64] == Vst::kNoParamId)
        {
            report.error = "the controller maps no parameter to pitch bend, pressure or CC 64 on channel 2";
            return false;
        }
        return true;
    }

    const char* describeInput(bool sidechain) const override
    {
        return sidechain ? "sidechain bus on" : "sidechain bus off";
    }

    bool configure(const CaseSetup& setup, std::string& error) override
    {
        if (active)
        {
            processor->setProcessing(false);
            component->setActive(false);
            active = false;
        }

        const int32 inputBuses = component->getBusCount(Vst::kAudio, Vst::kInput);
        const int32 outputBuses = component->getBusCount(Vst::kAudio, Vst::kOutput);
        if (outputBuses < 1)
        {
            error = "no output bus";
            return false;
        }
        numInputBuses = std::min<int32>(inputBuses, 1);
        std::array<Vst::SpeakerArrangement, 1> inputs{Vst::SpeakerArr::kStereo};
        std::array<Vst::SpeakerArrangement, 1> outputs{Vst::SpeakerArr::kStereo};
        processor->setBusArrangements(inputs.data(), numInputBuses, outputs.data(), 1);
        if (numInputBuses > 0)
            component->activateBus(Vst::kAudio, Vst::kInput, 0, setup.sidechain);
        component->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
        if (component->getBusCount(Vst::kEvent, Vst::kInput) > 0)
            component->activateBus(Vst::kEvent, Vst::kInput, 0, true);
        if (component->getBusCount(Vst::kEvent, Vst::kOutput) > 0)
            component->activateBus(Vst::kEvent, Vst::kOutput, 0, true);

        Vst::ProcessSetup processSetup{Vst::kRealtime, Vst::kSample32, maxBlockSize, setup.sampleRate};
        if (processor->setupProcessing(processSetup) != kResultOk)
        {
            error = "setupProcessing refused";
            return false;
        }
        if (component->setActive(true) != kResultOk)
        {
            error = "setActive refused";
            return false;
        }
        processor->setProcessing(true);
        active = true;
        sampleRate = setup.sampleRate;

        for (auto& channel : audio)
            channel.assign(maxBlockSize, 0.0f);
        return true;
    }

    void stage(const BlockPlan& block) override
    {
        inputChanges.clear();
        outputChanges.clear();
        inputEvents.clear();
        outputEvents.clear();

        for (int p = 0; p < automatedCount; ++p)
            if (auto* queue = inputChanges.queueFor(automated[static_cast<size_t>(p)]))
            {
                int32 index = 0;
                const double value = block.automation[static_cast<size_t>(p)];
                queue->addPoint(0, value, index);
                queue->addPoint(block.numSamples / 2, 1.0 - value, index);
            }

        for (int m = 0; m < block.numMidi; ++m)
            stageMidi(block.midi[static_cast<size_t>(m)]);

        context = {};
        context.sampleRate = sampleRate;
        context.projectTimeSamples = static_cast<Vst::TSamples>(block.positionSamples);
        context.tempo = 120.0;
        context.projectTimeMusic = block.positionSamples / sampleRate * 2.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        context.state = Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kProjectTimeMusicValid |
                        Vst::ProcessContext::kTimeSigValid |
                        (block.playing ? Vst::ProcessContext::kPlaying : 0);

        for (auto& channel : audio)
            std::fill(channel.begin(), channel.begin() + block.numSamples, 0.01f);
        inputPointers = {audio[0].data(), audio[1].data()};
        outputPointers = {audio[2].data(), audio[3].data()};
        inputBus = {};
        inputBus.numChannels = 2;
        inputBus.channelBuffers32 = inputPointers.data();
        outputBus = {};
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = outputPointers.data();

        data = {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = block.numSamples;
        data.numInputs = numInputBuses;
        data.inputs = numInputBuses > 0 ? &inputBus : nullptr;
        data.numOutputs = 1;
        data.outputs = &outputBus;
        data.inputParameterChanges = &inputChanges;
        data.outputParameterChanges = &outputChanges;
        data.inputEvents = &inputEvents;
        data.outputEvents = &outputEvents;
        data.processContext = &context;
    }

    void process() override { processor->process(data); }

    void close()
    {
        if (active)
        {
            processor->setProcessing(false);
            component->setActive(false);
            active = false;
        }
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect(controllerConnection);
            controllerConnection->disconnect(componentConnection);
        }
        if (componentConnection != nullptr)
            componentConnection->release();
        if (controllerConnection != nullptr)
            controllerConnection->release();
        componentConnection = controllerConnection = nullptr;
        if (processor != nullptr)
            processor->release();
        processor = nullptr;
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
            controller = nullptr;
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
            component = nullptr;
        }
        if (factory != nullptr)
            factory->release();
        factory = nullptr;
        if (library != nullptr)
        {
            using ExitFn = bool (*)();
            if (auto exitFn = reinterpret_cast<ExitFn>(dlsym(library, "ModuleExit"));
                exitFn != nullptr && entered)
                exitFn();
            dlclose(library);
            library = nullptr;
        }
    }

private:
    // Creating an instance inside a window must be counted: the module's
    // allocations reach the counter.
    void selfCheck(RealtimeCheckReport& report)
    {
        void* object = nullptr;
        heapcounter::openWindow();
        const auto created = factory->createInstance(componentClass, Vst::IComponent::iid, &object);
        if (created == kResultOk && object != nullptr)
            static_cast<Vst::IComponent*>(object)->release();
        const auto counts = heapcounter::closeWindow();
        report.selfCheckPassed =
            heapcounter::replacementsActive() && counts.allocations > 0 && counts.frees > 0;
        report.selfCheckDetail = "creating and releasing a component inside the window counted " +
                                 std::to_string(counts.allocations) + " allocations and " +
                                 std::to_string(counts.frees) + " frees";
    }

    void findParameters()
    {
        // Twenty automatable parameters spread over the host's list (not bypass, not MIDI stand-ins).
        const int32 count = controller->getParameterCount();
        std::vector<Vst::ParamID> candidates;
        for (int32 i = 0; i < count; ++i)
        {
            Vst::ParameterInfo info{};
            if (controller->getParameterInfo(i, info) != kResultOk)
                continue;
            if ((info.flags & Vst::ParameterInfo::kCanAutomate) == 0 ||
                (info.flags & Vst::ParameterInfo::kIsBypass) != 0)
                continue;
            candidates.push_back(info.id);
        }
        automatedCount = 0;
        if (!candidates.empty())
        {
            const size_t stride = std::max<size_t>(1, candidates.size() / numAutomated);
            for (size_t i = 0; i < candidates.size() && automatedCount < numAutomated; i += stride)
                automated[static_cast<size_t>(automatedCount++)] = candidates[i];
        }

        // The parameters through which this plug-in takes controllers, pressure and pitch bend.
        mapping = queryAs<Vst::IMidiMapping>(controller);
        for (auto& row : controllerParameters)
            row.fill(Vst::kNoParamId);
        if (mapping == nullptr)
            return;
        for (int16 channel = 0; channel < 16; ++channel)
            for (int16 number = 0; number < static_cast<int16>(controllerParameters[0].size()); ++number)
            {
                Vst::ParamID id = Vst::kNoParamId;
                if (mapping->getMidiControllerAssignment(0, channel, number, id) == kResultTrue)
                    controllerParameters[static_cast<size_t>(channel)][static_cast<size_t>(number)] = id;
            }
        mapping->release();
        mapping = nullptr;
    }

    void addControllerChange(int channel, int number, int offset, double value)
    {
        const auto id = controllerParameters[static_cast<size_t>(channel)][static_cast<size_t>(number)];
        if (id == Vst::kNoParamId)
            return;
        if (auto* queue = inputChanges.queueFor(id))
        {
            int32 index = 0;
            queue->addPoint(offset, value, index);
        }
    }

    void stageMidi(const PlannedMidi& m)
    {
        const int channel = m.status & 0x0f;
        switch (m.status & 0xf0)
        {
        case 0x90:
        case 0x80:
        {
            Vst::Event e{};
            e.busIndex = 0;
            e.sampleOffset = m.offset;
            if ((m.status & 0xf0) == 0x90)
            {
                e.type = Vst::Event::kNoteOnEvent;
                e.noteOn.channel = static_cast<int16>(channel);
                e.noteOn.pitch = m.data1;
                e.noteOn.velocity = m.data2 / 127.0f;
                e.noteOn.noteId = -1;
            }
            else
            {
                e.type = Vst::Event::kNoteOffEvent;
                e.noteOff.channel = static_cast<int16>(channel);
                e.noteOff.pitch = m.data1;
                e.noteOff.velocity = 0.0f;
                e.noteOff.noteId = -1;
            }
            inputEvents.addEvent(e);
            break;
        }
        case 0xB0:
            addControllerChange(channel, m.data1, m.offset, m.data2 / 128.0);
            break;
        case 0xD0:
            addControllerChange(channel, Vst::kAfterTouch, m.offset, m.data1 / 128.0);
            break;
        case 0xE0:
            addControllerChange(channel, Vst::kPitchBend, m.offset, ((m.data2 << 7) | m.data1) / 16384.0);
            break;
        default:
            break;
        }
    }

    void* library = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
    TUID componentClass{};
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
    Vst::IMidiMapping* mapping = nullptr;
    bool active = false;
    double sampleRate = 48000.0;
    int32 numInputBuses = 0;

    std::array<Vst::ParamID, numAutomated> automated{};
    int automatedCount = 0;
    std::array<std::array<Vst::ParamID, Vst::kCountCtrlNumber>, 16> controllerParameters{};

    HostParamChanges inputChanges;
    HostParamChanges outputChanges;
    HostEventList inputEvents;
    HostEventList outputEvents;
    Vst::ProcessContext context{};
    std::array<std::vector<float>, 4> audio;
    std::array<float*, 2> inputPointers{};
    std::array<float*, 2> outputPointers{};
    Vst::AudioBusBuffers inputBus{};
    Vst::AudioBusBuffers outputBus{};
    Vst::ProcessData data{};
};

//==============================================================================
// VST2: the effect driven through its dispatcher, parameters set from the audio thread.
vst2::VstTimeInfo vst2Time{};
int vst2BlockSize = 512;
double vst2SampleRate = 48000.0;

vst2::VstIntPtr vst2HostCallback(vst2::AEffect*, int opcode, int, vst2::VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case vst2::audioMasterVersion:
        return 2400;
    case vst2::audioMasterGetSampleRate:
        return static_cast<vst2::VstIntPtr>(vst2SampleRate);
    case vst2::audioMasterGetBlockSize:
        return vst2BlockSize;
    case vst2::audioMasterGetTime:
        return reinterpret_cast<vst2::VstIntPtr>(&vst2Time);
    default:
        return 0;
    }
}

vst2::VstSpeakerArrangement vst2Arrangement(int type, int numChannels)
{
    vst2::VstSpeakerArrangement arrangement{};
    arrangement.type = type;
    arrangement.numChannels = numChannels;
    for (int i = 0; i < numChannels && i < 2; ++i)
        arrangement.speakers[i].type =
            numChannels == 1 ? vst2::kSpeakerM : (i == 0 ? vst2::kSpeakerL : vst2::kSpeakerR);
    return arrangement;
}

// The interface's event list with room for the planned events behind the count.
struct Vst2EventList
{
    int numEvents;
    vst2::VstIntPtr reserved;
    vst2::VstEvent* events[maxPlannedMidi];
};
static_assert(offsetof(Vst2EventList, events) == offsetof(vst2::VstEvents, events),
              "the events follow the count as in the interface's list");

class Vst2Target final : public Target
{
public:
    ~Vst2Target() override { close(); }

    bool open(const std::string& path, RealtimeCheckReport& report)
    {
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            const char* message = dlerror();
            report.error = "dlopen failed: " + std::string(message != nullptr ? message : "unknown error");
            return false;
        }
        main = reinterpret_cast<MainFn>(dlsym(library, "VSTPluginMain"));
        if (main == nullptr)
        {
            report.error = "the library does not export VSTPluginMain";
            return false;
        }

        // Creating an effect inside a window must be counted.
        heapcounter::openWindow();
        auto* probe = main(vst2HostCallback);
        if (probe != nullptr)
            probe->dispatcher(probe, vst2::effClose, 0, 0, nullptr, 0.0f);
        const auto counts = heapcounter::closeWindow();
        report.selfCheckPassed =
            heapcounter::replacementsActive() && counts.allocations > 0 && counts.frees > 0;
        report.selfCheckDetail = "creating and closing an effect inside the window counted " +
                                 std::to_string(counts.allocations) + " allocations and " +
                                 std::to_string(counts.frees) + " frees";

        effect = main(vst2HostCallback);
        if (effect == nullptr || effect->magic != vst2::kEffectMagic)
        {
            report.error = "VSTPluginMain returned no effect";
            effect = nullptr;
            return false;
        }
        dispatch(vst2::effOpen);
        for (int p = 0; p < numAutomated; ++p)
            automated[static_cast<size_t>(p)] =
                effect->numParams > 0 ? (p * effect->numParams) / numAutomated : 0;
        for (size_t i = 0; i < events.size(); ++i)
            eventList.events[i] = reinterpret_cast<vst2::VstEvent*>(&events[i]);
        return true;
    }

    // The format has no buses to switch off; the host offers a stereo or a mono sidechain input.
    const char* describeInput(bool sidechain) const override
    {
        return sidechain ? "stereo sidechain input" : "mono sidechain input";
    }

    bool configure(const CaseSetup& setup, std::string& error) override
    {
        if (resumed)
        {
            dispatch(vst2::effStopProcess);
            dispatch(vst2::effMainsChanged, 0, 0);
        }
        resumed = false;

        const auto input = setup.sidechain ? vst2Arrangement(vst2::kSpeakerArrStereo, 2)
                                           : vst2Arrangement(vst2::kSpeakerArrMono, 1);
        const auto output = vst2Arrangement(vst2::kSpeakerArrStereo, 2);
        if (dispatch(vst2::effSetSpeakerArrangement, 0, reinterpret_cast<vst2::VstIntPtr>(&input),
                     const_cast<vst2::VstSpeakerArrangement*>(&output)) != 1)
        {
            error = "the speaker arrangement was refused";
            return false;
        }
        vst2SampleRate = setup.sampleRate;
        vst2BlockSize = maxBlockSize;
        dispatch(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(setup.sampleRate));
        dispatch(vst2::effSetBlockSize, 0, maxBlockSize);
        dispatch(vst2::effMainsChanged, 0, 1);
        dispatch(vst2::effStartProcess);
        resumed = true;

        for (auto& channel : audio)
            channel.assign(maxBlockSize, 0.0f);
        inputPointers = {audio[0].data(), audio[1].data()};
        outputPointers = {audio[2].data(), audio[3].data()};
        return true;
    }

    void stage(const BlockPlan& block) override
    {
        plan = &block;
        for (int m = 0; m < block.numMidi; ++m)
        {
            const auto& planned = block.midi[static_cast<size_t>(m)];
            auto& e = events[static_cast<size_t>(m)];
            e = {};
            e.type = vst2::kVstMidiType;
            e.byteSize = sizeof(vst2::VstMidiEvent);
            e.deltaFrames = planned.offset;
            e.midiData[0] = static_cast<char>(planned.status);
            e.midiData[1] = static_cast<char>(planned.data1);
            e.midiData[2] = static_cast<char>(planned.data2);
        }
        eventList.numEvents = block.numMidi;
        eventList.reserved = 0;

        vst2Time = {};
        vst2Time.samplePos = block.positionSamples;
        vst2Time.sampleRate = vst2SampleRate;
        vst2Time.tempo = 120.0;
        vst2Time.ppqPos = block.positionSamples / vst2SampleRate * 2.0;
        vst2Time.timeSigNumerator = 4;
        vst2Time.timeSigDenominator = 4;
        vst2Time.flags = vst2::kVstTempoValid | vst2::kVstPpqPosValid | vst2::kVstTimeSigValid |
                         (block.playing ? vst2::kVstTransportPlaying : 0);

        for (auto& channel : audio)
            std::fill(channel.begin(), channel.begin() + block.numSamples, 0.01f);
    }

    void process() override
    {
        dispatch(vst2::effProcessEvents, 0, 0, &eventList);
        for (int p = 0; p < numAutomated; ++p)
            effect->setParameter(effect, automated[static_cast<size_t>(p)],
                                 plan->automation[static_cast<size_t>(p)]);
        effect->processReplacing(effect, inputPointers.data(), outputPointers.data(), plan->numSamples);
    }

    void close()
    {
        if (effect != nullptr)
        {
            if (resumed)
            {
                dispatch(vst2::effStopProcess);
                dispatch(vst2::effMainsChanged, 0, 0);
            }
            dispatch(vst2::effClose);
            effect = nullptr;
        }
        if (library != nullptr)
            dlclose(library);
        library = nullptr;
    }

private:
    using MainFn = vst2::AEffect* (*)(vst2::audioMasterCallback);

    vst2::VstIntPtr dispatch(int opcode, int index = 0, vst2::VstIntPtr value = 0, void* ptr = nullptr,
                             float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    void* library = nullptr;
    MainFn main = nullptr;
    vst2::AEffect* effect = nullptr;
    bool resumed = false;
    std::array<int, numAutomated> automated{};
    std::array<vst2::VstMidiEvent, maxPlannedMidi> events{};
    Vst2EventList eventList{};
    const BlockPlan* plan = nullptr;
    std::array<std::vector<float>, 4> audio;
    std::array<float*, 2> inputPointers{};
    std::array<float*, 2> outputPointers{};
};
} // namespace

RealtimeCheckReport runVst3RealtimeCheck(const std::string& bundlePath, const RealtimeCheckOptions& options)
{
    RealtimeCheckReport report;
    Vst3Target target;
    if (target.open(bundlePath, report))
        runCases(target, options, report);
    target.close();
    return report;
}

RealtimeCheckReport runVst2RealtimeCheck(const std::string& libraryPath, const RealtimeCheckOptions& options)
{
    RealtimeCheckReport report;
    Vst2Target target;
    if (target.open(libraryPath, report))
        runCases(target, options, report);
    target.close();
    return report;
}
