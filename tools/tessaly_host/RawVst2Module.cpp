#include "RawVst2Module.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>

namespace vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace vst2

namespace
{
using MainFn = vst2::AEffect* (*)(vst2::audioMasterCallback);

// What this host answers to the plug-in's version query; 0 means "no VST host".
vst2::VstIntPtr hostVersionAnswer = 2400;

vst2::VstIntPtr hostCallback(vst2::AEffect*, int opcode, int, vst2::VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case vst2::audioMasterVersion:
        return hostVersionAnswer;
    case vst2::audioMasterGetSampleRate:
        return 48000;
    case vst2::audioMasterGetBlockSize:
        return 512;
    default:
        return 0; // no time info, no extras: a minimal host
    }
}

vst2::VstIntPtr dispatch(vst2::AEffect* effect, int opcode, int index = 0, vst2::VstIntPtr value = 0,
                         void* ptr = nullptr, float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string textOf(vst2::AEffect* effect, int opcode)
{
    char buffer[256] = {};
    dispatch(effect, opcode, 0, 0, buffer);
    return std::string(buffer, strnlen(buffer, sizeof(buffer) - 1));
}

// An arrangement of the interface's own fixed layout, as a host declares it on its stack.
vst2::VstSpeakerArrangement arrangementOf(int type, int numChannels)
{
    vst2::VstSpeakerArrangement arrangement{};
    arrangement.type = type;
    arrangement.numChannels = numChannels;
    const int speakerTypes[] = {numChannels == 1 ? vst2::kSpeakerM : vst2::kSpeakerL, vst2::kSpeakerR};
    for (int i = 0; i < numChannels && i < 2; ++i)
        arrangement.speakers[i].type = speakerTypes[i];
    return arrangement;
}

// Offers the plug-in input and output arrangements; true when it takes them.
bool offer(vst2::AEffect* effect, vst2::VstSpeakerArrangement input, vst2::VstSpeakerArrangement output)
{
    return dispatch(effect, vst2::effSetSpeakerArrangement, 0, reinterpret_cast<vst2::VstIntPtr>(&input),
                    &output) == 1;
}

// Room for two events behind the event count, laid out as the interface's event list.
struct TwoEvents
{
    int numEvents;
    vst2::VstIntPtr reserved;
    vst2::VstEvent* events[2];
};
static_assert(offsetof(TwoEvents, events) == offsetof(vst2::VstEvents, events),
              "the events follow the count as in the interface's list");

vst2::VstMidiEvent midiEvent(unsigned char status, unsigned char data1, unsigned char data2, int frame)
{
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.byteSize = sizeof(vst2::VstMidiEvent);
    event.deltaFrames = frame;
    event.midiData[0] = status;
    event.midiData[1] = data1;
    event.midiData[2] = data2;
    return event;
}

// Resumes the effect, sends a note and renders one block of 512 samples.
void renderOneBlock(vst2::AEffect* effect, RawVst2Info& info)
{
    constexpr int frames = 512;
    dispatch(effect, vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch(effect, vst2::effSetBlockSize, 0, frames);
    dispatch(effect, vst2::effMainsChanged, 0, 1);

    auto noteOn = midiEvent(0x90, 60, 100, 0);
    auto noteOff = midiEvent(0x80, 60, 0, 400);
    TwoEvents events{
        2, 0, {reinterpret_cast<vst2::VstEvent*>(&noteOn), reinterpret_cast<vst2::VstEvent*>(&noteOff)}};
    dispatch(effect, vst2::effProcessEvents, 0, 0, &events);

    std::vector<float> in(2 * frames, 0.1f);
    std::vector<float> out(2 * frames, 123.0f);
    float* inputs[2] = {in.data(), in.data() + frames};
    float* outputs[2] = {out.data(), out.data() + frames};
    if (effect->processReplacing != nullptr && effect->numInputs >= 2 && effect->numOutputs >= 2)
    {
        effect->processReplacing(effect, inputs, outputs, frames);
        info.rendered = true;
        info.renderedFinite = true;
        for (const float v : out)
            if (!std::isfinite(v) || std::abs(v) > 16.0f)
                info.renderedFinite = false;
    }
    dispatch(effect, vst2::effMainsChanged, 0, 0);
}

// A pin's properties asked into the interface's structure with guard bytes
// behind it, as a host's stack holds it beside other variables.
RawVst2Info::Pin askPin(vst2::AEffect* effect, bool input, int index)
{
    constexpr unsigned char guard = 0xA5;
    struct Guarded
    {
        vst2::VstPinProperties properties;
        unsigned char after[64];
    };
    Guarded guarded;
    std::memset(&guarded, guard, sizeof(guarded));
    RawVst2Info::Pin pin;
    pin.input = input;
    pin.index = index;
    pin.answered = dispatch(effect, input ? vst2::effGetInputProperties : vst2::effGetOutputProperties, index,
                            0, &guarded.properties) != 0;
    for (const unsigned char byte : guarded.after)
        pin.inBounds = pin.inBounds && byte == guard;
    const auto& p = guarded.properties;
    const auto labelLength = strnlen(p.label, sizeof(p.label));
    const auto shortLength = strnlen(p.shortLabel, sizeof(p.shortLabel));
    pin.inBounds = pin.inBounds && labelLength < sizeof(p.label) && shortLength < sizeof(p.shortLabel);
    pin.label.assign(p.label, labelLength);
    pin.shortLabel.assign(p.shortLabel, shortLength);
    return pin;
}

void readChunk(vst2::AEffect* effect, RawVst2Info& info)
{
    // The instance's start-up work may still change its state once (the first
    // audible block starts the usage session, which clears the session's "new"
    // flag a moment later): a read, set and read again that differ are tried
    // again, up to three times.
    for (int attempt = 0; attempt < 3 && !info.chunkReadBackIdentical; ++attempt)
    {
        void* data = nullptr;
        const auto size = dispatch(effect, vst2::effGetChunk, 0, 0, &data);
        if (size <= 0 || data == nullptr)
            return;
        const std::string first(static_cast<const char*>(data), static_cast<std::size_t>(size));
        info.chunkSize = first.size();
        info.chunkMagic = first.substr(0, 4);

        std::string copy = first; // the plug-in owns `data`; hand it a host copy
        dispatch(effect, vst2::effSetChunk, 0, static_cast<vst2::VstIntPtr>(copy.size()), copy.data());

        void* again = nullptr;
        const auto againSize = dispatch(effect, vst2::effGetChunk, 0, 0, &again);
        info.chunkReadBackIdentical = againSize == size && again != nullptr &&
                                      std::memcmp(again, first.data(), static_cast<std::size_t>(size)) == 0;
    }
}

void askEffect(vst2::AEffect* effect, RawVst2Info& info)
{
    info.uniqueId = effect->uniqueID;
    info.version = effect->version;
    info.numInputs = effect->numInputs;
    info.numOutputs = effect->numOutputs;
    info.numParams = effect->numParams;
    info.numPrograms = effect->numPrograms;
    info.isSynth = (effect->flags & vst2::effFlagsIsSynth) != 0;
    info.hasEditor = (effect->flags & vst2::effFlagsHasEditor) != 0;
    info.programChunks = (effect->flags & vst2::effFlagsProgramChunks) != 0;
    info.canReplacing = (effect->flags & vst2::effFlagsCanReplacing) != 0;
    info.canDoubleReplacing = (effect->flags & vst2::effFlagsCanDoubleReplacing) != 0;

    dispatch(effect, vst2::effOpen);
    info.category = dispatch(effect, vst2::effGetPlugCategory);
    info.effectName = textOf(effect, vst2::effGetEffectName);
    info.vendor = textOf(effect, vst2::effGetVendorString);
    info.product = textOf(effect, vst2::effGetProductString);

    char receive[] = "receiveVstMidiEvent";
    char send[] = "sendVstMidiEvent";
    char mpe[] = "MPE";
    info.canReceiveMidi = static_cast<int>(dispatch(effect, vst2::effCanDo, 0, 0, receive));
    info.canSendMidi = static_cast<int>(dispatch(effect, vst2::effCanDo, 0, 0, send));
    info.canMpe = static_cast<int>(dispatch(effect, vst2::effCanDo, 0, 0, mpe));

    // The plug-in allocates these itself, sized for the channels it has.
    vst2::VstSpeakerArrangement* input = nullptr;
    vst2::VstSpeakerArrangement* output = nullptr;
    if (dispatch(effect, vst2::effGetSpeakerArrangement, 0, reinterpret_cast<vst2::VstIntPtr>(&input),
                 &output) != 0 &&
        input != nullptr && output != nullptr)
    {
        info.arrangementReported = true;
        info.inputChannels = input->numChannels;
        info.outputChannels = output->numChannels;
        info.inputIsStereo = input->type == vst2::kSpeakerArrStereo;
        info.outputIsStereo = output->type == vst2::kSpeakerArrStereo;
    }

    const auto mono = arrangementOf(vst2::kSpeakerArrMono, 1);
    const auto stereo = arrangementOf(vst2::kSpeakerArrStereo, 2);
    const auto none = arrangementOf(vst2::kSpeakerArrEmpty, 0);
    const struct
    {
        const char* name;
        vst2::VstSpeakerArrangement input, output;
    } offers[] = {
        {"mono-in-stereo-out", mono, stereo},
        {"stereo-in-stereo-out", stereo, stereo},
        {"stereo-in-mono-out", stereo, mono},
        {"mono-in-mono-out", mono, mono},
        {"no-input-stereo-out", none, stereo},
        {"stereo-in-no-output", stereo, none},
        {"inconsistent-stereo-in", arrangementOf(vst2::kSpeakerArrStereo, 1), stereo},
    };
    for (const auto& o : offers)
        info.offers.push_back({o.name, offer(effect, o.input, o.output)});
    offer(effect, stereo, stereo);

    for (int i = 0; i < effect->numInputs; ++i)
        info.pins.push_back(askPin(effect, true, i));
    for (int i = 0; i < effect->numOutputs; ++i)
        info.pins.push_back(askPin(effect, false, i));

    renderOneBlock(effect, info);
    readChunk(effect, info);
}
} // namespace

RawVst2Info readRawVst2Module(const std::string& libraryPath)
{
    RawVst2Info info;
    void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* message = dlerror();
        info.error = "dlopen failed: " + std::string(message != nullptr ? message : "unknown error");
        return info;
    }

    auto main = reinterpret_cast<MainFn>(dlsym(handle, "VSTPluginMain"));
    if (main == nullptr)
    {
        info.error = "the library does not export VSTPluginMain";
        dlclose(handle);
        return info;
    }
    info.loaded = true;

    hostVersionAnswer = 0;
    auto* refused = main(hostCallback);
    info.refusedHostWithoutVersion = refused == nullptr;
    if (refused != nullptr)
        dispatch(refused, vst2::effClose);

    hostVersionAnswer = 2400;
    auto* effect = main(hostCallback);
    if (effect == nullptr || effect->magic != vst2::kEffectMagic)
    {
        info.error = effect == nullptr ? "VSTPluginMain returned null" : "the effect has the wrong magic";
        dlclose(handle);
        return info;
    }
    info.created = true;

    askEffect(effect, info);

    dispatch(effect, vst2::effClose);
    dlclose(handle);
    info.closed = true;
    return info;
}

std::vector<unsigned char> readRawVst2Chunk(void* effect)
{
    auto* e = static_cast<vst2::AEffect*>(effect);
    void* data = nullptr;
    const auto size = e != nullptr ? dispatch(e, vst2::effGetChunk, 0, 0, &data) : 0;
    if (data == nullptr || size <= 0)
        return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

void writeRawVst2Chunk(void* effect, const void* data, std::size_t size)
{
    auto* e = static_cast<vst2::AEffect*>(effect);
    if (e != nullptr && data != nullptr && size > 0)
        dispatch(e, vst2::effSetChunk, 0, static_cast<vst2::VstIntPtr>(size), const_cast<void*>(data));
}
