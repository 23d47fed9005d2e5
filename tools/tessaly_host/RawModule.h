#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One class that the module's factory lists.
struct RawClassInfo
{
    std::array<std::uint8_t, 16> cid{};
    std::string category;
    std::string name;
};

// What the bundle's shared library reports when it is opened directly
// (dlopen, ModuleEntry, GetPluginFactory), without JUCE's hosting layer.
struct RawModuleInfo
{
    bool loaded = false;
    std::string error;
    std::string libraryPath;
    std::string vendor;
    std::vector<RawClassInfo> classes;

    // The controller's MIDI mapping, asked for pitch bend on MIDI channel 2 (an
    // MPE member channel): VST3 hosts deliver pitch bend only as a mapped parameter.
    bool mappingQueried = false;
    bool pitchBendMapped = false;
    bool outOfRangeRefused = false; // a channel or controller number past the table is refused
    std::string mappingDetail;
};

// <bundle>/Contents/<machine>-linux/<bundle name>.so, as a Linux VST3 host finds it.
std::string moduleLibraryPath(const std::string& bundlePath);

// Opens the module, lists its classes, asks the controller for its MIDI mapping and
// closes the module again. Never throws; failures are reported in `error`.
RawModuleInfo readRawModule(const std::string& bundlePath);

// Hashes the way JUCE derives PluginDescription::deprecatedUid and ::uniqueId from a class ID.
int hashOfClassIdBytes(const std::array<std::uint8_t, 16>& cid);
int hashOfClassIdWords(const std::array<std::uint8_t, 16>& cid);
