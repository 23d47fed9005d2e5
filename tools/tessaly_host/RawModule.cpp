/*
 * Loads a VST3 bundle's library by hand, through dlopen and the module's own entry points, and
 * records what its factory reports: the vendor, the classes and how the controller answers MIDI
 * mapping queries. readRawModule opens the library, enters the module and gets the factory, then
 * undoes these steps in reverse order; a failure on the way ends as text in the returned info. The
 * two hash functions turn a 16-byte class ID, in the form stored for each class, into an integer
 * in two different ways.
 */
#include "RawModule.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <cstring>
#include <dlfcn.h>
#include <sys/utsname.h>

namespace
{
using ModuleEntryFn = bool (*)(void*);
using ModuleExitFn = bool (*)();
using GetFactoryFn = Steinberg::IPluginFactory* (*)();

// The factory's text fields are arrays of fixed size that may be full to the last byte with no
// terminating zero, so the length is never searched beyond the capacity.
std::string fixedString(const char* text, std::size_t capacity)
{
    return std::string(text, strnlen(text, capacity));
}

// "/a/Foo.vst3/" gives "Foo". Only the last extension goes, so "Foo.1.vst3" gives "Foo.1".
std::string stemOf(const std::string& path)
{
    auto trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const auto slash = trimmed.find_last_of('/');
    auto name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Creates the controller class alone (as a scanning host may) and asks its MIDI
// mapping which parameter carries pitch bend on the second MIDI channel.
void queryMidiMapping(Steinberg::IPluginFactory& factory, const RawClassInfo& controllerClass,
                      RawModuleInfo& info)
{
    using namespace Steinberg;
    void* object = nullptr;
    const auto* cid = reinterpret_cast<const char*>(controllerClass.cid.data());
    if (factory.createInstance(cid, Vst::IEditController::iid, &object) != kResultOk || object == nullptr)
    {
        info.mappingDetail = "the controller class could not be created";
        return;
    }

    auto* controller = static_cast<Vst::IEditController*>(object);
    // No host context is passed. The matching terminate() below has to come before the final
    // release().
    controller->initialize(nullptr);
    info.mappingQueried = true;

    void* mappingObject = nullptr;
    // A successful query adds a reference of its own, which the release() at the end of this
    // branch gives back.
    if (controller->queryInterface(Vst::IMidiMapping::iid, &mappingObject) == kResultOk &&
        mappingObject != nullptr)
    {
        auto* mapping = static_cast<Vst::IMidiMapping*>(mappingObject);
        Vst::ParamID id = Vst::kNoParamId;
        // Channels count from 0, so 1 is the second channel; the first argument is the bus.
        const auto result = mapping->getMidiControllerAssignment(0, 1, Vst::kPitchBend, id);
        // The ID starts as kNoParamId, so a call that reports success without filling it in does
        // not count as mapped.
        info.pitchBendMapped = result == kResultTrue && id != Vst::kNoParamId;
        info.mappingDetail = info.pitchBendMapped
                                 ? "pitch bend on channel 2 maps to parameter " + std::to_string(id)
                                 : "IMidiMapping assigns no parameter to pitch bend";
        Vst::ParamID ignored = Vst::kNoParamId;
        // Four queries just past the valid ranges: channels 16 and -1, then controllers
        // kCountCtrlNumber and -1. A single one accepted makes the result false.
        info.outOfRangeRefused =
            mapping->getMidiControllerAssignment(0, 16, 0, ignored) != kResultTrue &&
            mapping->getMidiControllerAssignment(0, -1, 0, ignored) != kResultTrue &&
            mapping->getMidiControllerAssignment(0, 0, Vst::kCountCtrlNumber, ignored) != kResultTrue &&
            mapping->getMidiControllerAssignment(0, 0, -1, ignored) != kResultTrue;
        mapping->release();
    }
    else
    {
        info.mappingDetail = "the controller has no IMidiMapping";
    }

    controller->terminate();
    controller->release();
}
} // namespace

// On an x86_64 machine "/p/Foo.vst3/" gives "/p/Foo.vst3/Contents/x86_64-linux/Foo.so".
std::string moduleLibraryPath(const std::string& bundlePath)
{
    utsname names{};
    const std::string machine = uname(&names) == 0 ? names.machine : "x86_64";
    auto root = bundlePath;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root + "/Contents/" + machine + "-linux/" + stemOf(bundlePath) + ".so";
}

RawModuleInfo readRawModule(const std::string& bundlePath)
{
    using namespace Steinberg;
    RawModuleInfo info;
    info.libraryPath = moduleLibraryPath(bundlePath);

    // RTLD_NOW resolves all functions at once, so a missing symbol fails here and not at some
    // later call. RTLD_LOCAL keeps the module's symbols from serving libraries loaded afterwards.
    void* handle = dlopen(info.libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        // dlerror() may return null, from which a std::string must not be built.
        const char* message = dlerror();
        info.error = "dlopen failed: " + std::string(message != nullptr ? message : "unknown error");
        return info;
    }

    auto entry = reinterpret_cast<ModuleEntryFn>(dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ModuleExitFn>(dlsym(handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactoryFn>(dlsym(handle, "GetPluginFactory"));

    if (entry == nullptr || exit == nullptr || getFactory == nullptr)
    {
        info.error = "the module does not export ModuleEntry, ModuleExit and GetPluginFactory";
        dlclose(handle);
        return info;
    }

    // When entry fails, the library is closed without calling ModuleExit, which belongs to a
    // successful entry.
    if (!entry(handle))
    {
        info.error = "ModuleEntry returned false";
        dlclose(handle);
        return info;
    }

    if (auto* factory = getFactory())
    {
        info.loaded = true;

        PFactoryInfo factoryInfo{};
        if (factory->getFactoryInfo(&factoryInfo) == kResultOk)
            info.vendor = fixedString(factoryInfo.vendor, PFactoryInfo::kNameSize);

        const int32 count = factory->countClasses();
        for (int32 i = 0; i < count; ++i)
        {
            PClassInfo classInfo{};
            if (factory->getClassInfo(i, &classInfo) != kResultOk)
                continue;
            RawClassInfo item;
            std::memcpy(item.cid.data(), classInfo.cid, item.cid.size());
            item.category = fixedString(classInfo.category, PClassInfo::kCategorySize);
            item.name = fixedString(classInfo.name, PClassInfo::kNameSize);
            info.classes.push_back(item);
        }

        // With several controller classes each query overwrites the mapping detail, so the last
        // one is kept.
        for (const auto& item : info.classes)
            if (item.category == kVstComponentControllerClass)
                queryMidiMapping(*factory, item, info);

        // The factory's code lives in the library, so it is released before the module is left and
        // unloaded.
        factory->release();
    }
    else
    {
        info.error = "GetPluginFactory returned null";
    }

    // This is the module's ModuleExit held in a local variable, not the C library's exit().
    exit();
    dlclose(handle);
    return info;
}

int hashOfClassIdBytes(const std::array<std::uint8_t, 16>& cid)
{
    // JUCE hashes the TUID's elements as (signed) chars.
    std::uint32_t value = 0;
    // Unsigned arithmetic wraps where signed overflow would be undefined. A byte of 0xff counts as
    // -1: an ID of zeros ending in 0x01, 0xff gives 1 x 31 - 1 = 30.
    for (const auto byte : cid)
        value = value * 31 + static_cast<std::uint32_t>(static_cast<Steinberg::int8>(byte));
    return static_cast<int>(value);
}

int hashOfClassIdWords(const std::array<std::uint8_t, 16>& cid)
{
    // The class ID as four big-endian 32-bit words (the non-COM layout used on Linux).
    std::uint32_t value = 0;
    for (std::size_t word = 0; word < 4; ++word)
    {
        const auto* b = cid.data() + word * 4;
        // Shifting builds the word the same way whatever the machine's byte order. An ID whose
        // last two words are 1 and 2, after zeros, gives 1 x 31 + 2 = 33.
        const std::uint32_t w = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                                (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
        value = value * 31 + w;
    }
    return static_cast<int>(value);
}
