#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A speaker arrangement that was offered to the plug-in, and its answer.
struct RawArrangementOffer
{
    std::string name;
    bool accepted = false;
};

// What the VST2-compatible shared object reports when it is opened directly
// (dlopen, VSTPluginMain, the effect's dispatcher), without JUCE's hosting layer.
struct RawVst2Info
{
    bool loaded = false; // the library opened and exports VSTPluginMain
    std::string error;

    // VSTPluginMain, asked by a host that answers the version query with 0.
    bool refusedHostWithoutVersion = false;

    bool created = false; // VSTPluginMain returned an effect with the right magic
    std::int32_t uniqueId = 0;
    std::int32_t version = 0;
    std::int32_t numInputs = 0;
    std::int32_t numOutputs = 0;
    std::int32_t numParams = 0;
    std::int32_t numPrograms = 0;
    bool isSynth = false;
    bool hasEditor = false;
    bool programChunks = false;
    bool canReplacing = false;
    bool canDoubleReplacing = false;
    std::intptr_t category = -1;
    std::string effectName;
    std::string vendor;
    std::string product;
    int canReceiveMidi = 0;
    int canSendMidi = 0;
    int canMpe = 0;

    // The default arrangement the plug-in reports (effGetSpeakerArrangement).
    bool arrangementReported = false;
    std::int32_t inputChannels = -1;
    std::int32_t outputChannels = -1;
    bool inputIsStereo = false;
    bool outputIsStereo = false;

    std::vector<RawArrangementOffer> offers;

    // Each input and output pin's properties (effGetInputProperties,
    // effGetOutputProperties), asked with the structure the interface declares
    // followed by guard bytes: its labels, and whether the plug-in wrote only
    // inside the structure with both labels ended inside their fields.
    struct Pin
    {
        bool input = false;
        int index = 0;
        bool answered = false;
        bool inBounds = true;
        std::string label, shortLabel;
    };
    std::vector<Pin> pins;

    // One block through processReplacing, with a note, after resume.
    bool rendered = false;
    bool renderedFinite = false;

    // The chunk (effGetChunk), set back (effSetChunk) and read again.
    std::size_t chunkSize = 0;
    std::string chunkMagic; // first four bytes
    bool chunkReadBackIdentical = false;

    bool closed = false; // effClose returned and the library closed again
};

// Opens the shared object, asks and drives the effect as above, closes it and
// the library again. Never throws; failures are reported in `error`.
RawVst2Info readRawVst2Module(const std::string& libraryPath);

// An effect's state (effGetChunk) and setting one (effSetChunk), through its
// dispatcher (`effect` an AEffect; nothing done for null).
std::vector<unsigned char> readRawVst2Chunk(void* effect);
void writeRawVst2Chunk(void* effect, const void* data, std::size_t size);
