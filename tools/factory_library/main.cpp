// tessaly_factory_library: writes the whole factory library from code.
//
//   tessaly_factory_library --out FOLDER      writes the library into FOLDER
//                                            (replaced as a whole when done)
//   tessaly_factory_library --out FOLDER --measure
//                                            the same, printing each preset's
//                                            loudest peak and the gain for -4 dBFS
//   tessaly_factory_library --parameters      lists the parameter table
//
// FOLDER gets the layout of installed factory content: "Presets",
// "Wavetables" and "Samples" with one folder per item (its content file and
// preview), the pack and author pictures in "... Packs" and "... Pack
// Authors", and the record file "factory_library.json" that the plug-in
// indexes. Wavetables and samples are synthesised (ContentSynthesis); every
// preset is shaped on an instrument of this build and saved as the
// product's preset save writes a state; its preview is that instrument
// playing a chord. The output is the same on every run, but for the preset
// previews: a preset whose file did not change keeps the preview the folder
// already holds.

#include "ContentSynthesis.h"
#include "FactoryPresets.h"
#include "IsolatedFolders.h"
#include "LibraryFiles.h"

#include "TessalyAudioProcessor.h"
#include "constants/QXVContentFileNames.h"
#include "constants/QXVDefaultContent.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/content/QXVFactoryLibrary.h"
#include "managers/database_manager/services/QXVDatabaseAdminTexts.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVPresetSave.h"
#include "nodes/QXVSarnetFlangerNode.h"
#include "parameters/QXVParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <iostream>
#include <map>

using namespace tessaly::factory;
using json = nlohmann::json;

namespace
{
// Rate and block size for everything the instrument plays here; the synthesised wavetables and
// samples use contentSampleRate instead.
constexpr double renderRate = 44100.0;
constexpr int renderBlock = 512;
const char* const authorName = "Brenvik Sound Design";

// The factory tag objects by name, from the product's own vocabulary.
std::map<std::string, json> factoryTags()
{
    std::map<std::string, json> tags;
    // Malformed JSON throws here, and should a name occur twice, emplace keeps the first tag
    // object.
    const auto list = json::parse(QXVDatabaseAdminTexts::FACTORY_TAGS_JSON);
    for (const auto& tag : list)
        tags.emplace(tag["name"].get<std::string>(), tag);
    return tags;
}

// Copies the whole tag object for each name, in the order given. An unknown name is left out and
// clears ok, but the loop goes on, so one run reports all of them. ok is never set back to true,
// which lets callers share one flag over many calls.
json tagList(const std::map<std::string, json>& vocabulary, const std::vector<std::string>& names, bool& ok)
{
    json list = json::array();
    for (const auto& name : names)
    {
        const auto found = vocabulary.find(name);
        if (found == vocabulary.end())
        {
            std::cerr << "unknown factory tag: " << name << "\n";
            ok = false;
            continue;
        }
        list.push_back(found->second);
    }
    return list;
}

json levelsJson(const std::vector<float>& levels)
{
    json list = json::array();
    // Widening a float to double exposes its rounding tail: 0.1f would be written as about
    // 0.10000000149. Rounding to six decimals gives 0.1 and keeps the record file short.
    for (float v : levels)
        list.push_back(std::round(static_cast<double>(v) * 1.0e6) / 1.0e6);
    return list;
}

struct Pack
{
    json object; // the pack with its author inside
};

// Writes the pack's and its author's pictures and returns the pack object.
Pack makePack(const juce::File& factory, const char* packFolder, const char* authorFolder,
              const char* authorKey, const std::string& name, const std::string& tagline,
              const std::string& description, juce::Colour from, juce::Colour to, int seed, int count,
              bool& ok)
{
    // The folder name is part of the hashed text, so a wavetable pack and a sample pack with the
    // same name still get different ids.
    const auto packId = uuidFor(std::string(packFolder) + "/" + name);
    // The library is the maker's own: its packs carry the maker's author id,
    // which the views show as factory packs (the pack's name alone, no artist
    // plate) rather than as an outside artist's.
    const std::string authorId = QXVDefaultContent::DEFAULT_CONTENT_AUTHOR_UUID;
    const auto art = packArt(from, to, seed);
    // Colours, seed and size are fixed, so each call draws the same author picture; repeated calls
    // for one author folder rewrite the same file with the same bytes.
    const auto authorArt = packArt(juce::Colour(0xff202a3a), juce::Colour(0xff8090b0), 7, 256);
    // The write stands before ok in the condition so that it still runs after an earlier failure,
    // while that failure is kept. The other writes in this program follow the same order.
    ok = writeFile(factory.getChildFile(packFolder).getChildFile(packId).getChildFile(packImageFileName()),
                   art) &&
         ok;
    ok =
        writeFile(factory.getChildFile(authorFolder).getChildFile(authorId).getChildFile(packImageFileName()),
                  authorArt) &&
        ok;
    // The tags are taken from the very blocks written above, so record and files agree. The author
    // object goes into the pack under authorKey, since each kind of pack names that member
    // differently.
    json author{{"id", authorId}, {"name", authorName}, {"primaryImageEtag", etagOf(authorArt)}};
    json pack{{"id", packId},
              {"name", name},
              {"tagline", tagline},
              {"description", description},
              {"defaultContent", true},
              {"primaryImageEtag", etagOf(art)},
              {"recentlyPublished", false},
              {"recentlyUpdated", false},
              {"contentCount", count},
              {authorKey, author}};
    return {pack};
}

// A preview of a wavetable: the note A3 sweeping through the table's frames
// in 2 s (frames read with linear interpolation, as the oscillator does).
std::vector<std::vector<float>> wavetablePreview(const GeneratedWavetable& table)
{
    const int length = static_cast<int>(2.0 * contentSampleRate);
    std::vector<float> out(static_cast<size_t>(length));
    double phase = 0.0;
    // How far to move through a frame for each output sample, so that 220 whole frames pass in a
    // second.
    const double step = 220.0 * wavetableFrameLength / contentSampleRate;
    for (int i = 0; i < length; ++i)
    {
        // Position runs from 0 to just below the last frame's index, because i never reaches
        // length. The table needs at least one frame: with exactly one, position stays 0 and the
        // clamp below makes both neighbours that same frame.
        const double position =
            static_cast<double>(i) / length * static_cast<double>(table.frames.size() - 1);
        const auto frame = static_cast<size_t>(position);
        const double mix = position - static_cast<double>(frame);
        const auto& a = table.frames[frame];
        const auto& b = table.frames[std::min(frame + 1, table.frames.size() - 1)];
        // The place inside the frame is cut down to a whole sample; blending happens between
        // neighbouring frames only.
        const auto index = static_cast<size_t>(phase);
        const double sample = (1.0 - mix) * a[index] + mix * b[index];
        // Rises over the first 441 samples and falls over the last 2205, reaching exactly 0 at
        // both ends, so the preview starts and stops without a click.
        const double fade = std::min(1.0, std::min(i / 441.0, (length - 1 - i) / 2205.0));
        out[static_cast<size_t>(i)] = static_cast<float>(0.5 * sample * fade);
        phase += step;
        // Keeps phase below the frame length, which the index above relies on; subtracting rather
        // than resetting carries the fraction over and holds the pitch.
        while (phase >= wavetableFrameLength)
            phase -= wavetableFrameLength;
    }
    return {out, out};
}

// What a node writes into its state from what its last block used (the
// flangers' pitch mapping follows the scale type the audio thread saw) is made
// to follow the preset before its state is taken, so every run writes the same
// files: one silent block, then each flanger's mapping step.
void settleAudioDerivedState(TessalyAudioProcessor& processor);

// Plays a chord on the processor (notes held for `holdSeconds`, then
// released), returning the stereo output.
std::vector<std::vector<float>> playChord(TessalyAudioProcessor& processor, const std::vector<int>& notes,
                                          double holdSeconds, double totalSeconds)
{
    const int total = static_cast<int>(totalSeconds * renderRate);
    const int release = static_cast<int>(holdSeconds * renderRate);
    std::vector<std::vector<float>> out(2, std::vector<float>(static_cast<size_t>(total)));
    // processBlock reads its inputs from and writes its outputs to the same buffer, so it must
    // hold the larger of the two counts, and at least the two channels copied out below.
    const int channels =
        std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(std::max(2, channels), renderBlock);
    for (int at = 0; at < total; at += renderBlock)
    {
        // The last block is cut to what is left: 2 s are 88200 samples, which is 172 blocks of 512
        // and one of 136.
        const int n = std::min(renderBlock, total - at);
        // Shrinks the buffer without reallocating it. The size matters because processBlock takes
        // the number of samples to play from the buffer.
        buffer.setSize(buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        juce::MidiBuffer midi;
        if (at == 0)
            for (int note : notes)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
        // The note-off goes into the block that contains the release, at its offset there: a hold
        // of 1.5 s ends at sample 66150, which is offset 102 in the block starting at 66048.
        if (release >= at && release < at + n)
            for (int note : notes)
                midi.addEvent(juce::MidiMessage::noteOff(1, note), release - at);
        {
            // Plug-in hosts' wrappers hold this lock around processBlock too, so code that takes
            // it to change the processor cannot do so in the middle of a block.
            const juce::ScopedLock lock(processor.getCallbackLock());
            processor.processBlock(buffer, midi);
        }
        for (int c = 0; c < 2; ++c)
            std::copy(buffer.getReadPointer(std::min(c, buffer.getNumChannels() - 1)),
                      buffer.getReadPointer(std::min(c, buffer.getNumChannels() - 1)) + n,
                      out[static_cast<size_t>(c)].begin() + at);
    }
    return out;
}

void settleAudioDerivedState(TessalyAudioProcessor& processor)
{
    playChord(processor, {}, 0.0, 512.0 / renderRate);
    // The mapping must come after the block, since it follows what the audio code has just seen.
    // The cast passes over empty module numbers and nodes of other types.
    if (auto* graph = processor.getAudioGraphManager())
        for (int module = 1; module <= 175; ++module)
            if (auto* flanger = dynamic_cast<QXVSarnetFlangerNode*>(graph->getNode(module)))
                flanger->applyPitchOffsetMapping();
}

// Takes both channels together and does not clamp, so output above full scale shows as a value
// over 1.
double peakOf(const std::vector<std::vector<float>>& audio)
{
    double peak = 0.0;
    for (const auto& c : audio)
        for (float v : c)
            peak = std::max(peak, std::abs(static_cast<double>(v)));
    return peak;
}

// Runs the engine without any note events and discards the output, giving tails from earlier
// playing time to fade.
void silence(TessalyAudioProcessor& processor, double seconds)
{
    playChord(processor, {}, 0.0, seconds);
}

// The loudest peak of the chord with all macros at 0, at 1 and as set, and
// the gain that would put it at -4 dBFS (the recipes' gains come from here).
void reportLevels(TessalyAudioProcessor& processor, const std::string& name, float gainDb)
{
    const auto macroParameter = [&processor](int m) {
        return processor.getParameterManager()->getParameter("QXVMacroNode_Macro_" + juce::String(m) +
                                                             "_Macro");
    };
    // The macro values the recipe set are remembered before the loop below overwrites them.
    std::vector<float> values;
    for (int m = 1; m <= 4; ++m)
        values.push_back(macroParameter(m)->getValue());
    double loudest = 0.0;
    std::string peaks;
    // The setting -1 stands for the remembered values and has to stay last: the caller saves the
    // processor's state afterwards, and this final pass is what puts the recipe's macros back.
    for (int mode : {0, 1, -1})
    {
        for (int m = 1; m <= 4; ++m)
            macroParameter(m)->setValue(mode < 0 ? values[static_cast<size_t>(m - 1)]
                                                 : static_cast<float>(mode));
        silence(processor, 0.3);
        const auto take = playChord(processor, {60, 64, 67}, 1.2, 1.2);
        double sum = 0.0;
        // The RMS figure is taken from the left channel alone, while the peak covers both. Both
        // are printed as whole decibels cut towards zero, so -6.7 shows as -6.
        for (float v : take[0])
            sum += static_cast<double>(v) * v;
        peaks +=
            " " + std::to_string(static_cast<int>(juce::Decibels::gainToDecibels(peakOf(take)))) + "/" +
            std::to_string(static_cast<int>(juce::Decibels::gainToDecibels(std::sqrt(sum / take[0].size()))));
        loudest = std::max(loudest, peakOf(take));
    }
    silence(processor, 0.5);
    // The peak was measured with the recipe's gain already applied, so that gain is counted back
    // in. A recipe at -6 dB that peaks at -10 dBFS gets -6 - 4 + 10 = 0 dB. The floor of -200
    // keeps a silent preset from giving an infinite result.
    const double peakDb = juce::Decibels::gainToDecibels(loudest, -200.0);
    std::cout << name << ": peak " << peakDb << " dBFS, gain for -4 dBFS " << gainDb - 4.0 - peakDb
              << " dB (peak/rms of macros at 0, 1, as set:" << peaks << ")\n";
}

// What an earlier library in the folder holds: its preset objects and the
// content tag of each wavetable and sample, by uuid.
struct EarlierLibrary
{
    std::map<std::string, json> presets;
    std::map<std::string, std::string> contentEtags;
};

// A missing, unreadable or malformed record file gives an empty result rather than an error, and
// then every preset preview is rendered anew.
EarlierLibrary earlierLibrary(const juce::File& out)
{
    EarlierLibrary found;
    const auto file = out.getChildFile(QXVFactoryLibrary::recordFileName);
    if (!file.existsAsFile())
        return found;
    // The last argument turns exceptions off: broken JSON yields a discarded value, which is not
    // an object and so ends at the next check.
    const auto document = json::parse(file.loadFileAsString().toStdString(), nullptr, false);
    if (!document.is_object())
        return found;
    // Lists the entries of a member that are objects with a string id and drops the others, so the
    // loops below can read the id without checking it again.
    const auto objects = [&document](const char* member)
    {
        std::vector<json> list;
        if (document.contains(member) && document[member].is_array())
            for (const auto& object : document[member])
                if (object.is_object() && object.contains("id") && object["id"].is_string())
                    list.push_back(object);
        return list;
    };
    for (const auto& preset : objects("presets"))
        found.presets[preset["id"].get<std::string>()] = preset;
    // Wavetables and samples share one map, keyed by uuid. An entry without a content tag is
    // stored with an empty one, which matches no real tag because those carry quotes.
    for (const char* member : {"wavetables", "samples"})
        for (const auto& item : objects(member))
            found.contentEtags[item["id"].get<std::string>()] = item.value("wavEtag", std::string());
    return found;
}

// Builds the library in a private folder and touches the output folder only at the end. Content
// comes first, then a record file without presets so that an instrument can index that content,
// then the presets, then the full record file. Failed writes and unknown tags collect in ok and
// stop the run before the swap; failures that make further work pointless return 1 at once.
int run(const juce::File& out, bool measure)
{
    bool ok = true;
    // When measuring, the earlier library is not read, so no preview can be kept and each one is
    // played again.
    const auto earlier = measure ? EarlierLibrary() : earlierLibrary(out);
    // The content tag of each wavetable and sample of this run, by uuid.
    std::map<std::string, std::string> contentEtags;
    // The folders are redirected before any processor exists, so that the instrument created below
    // works inside the private folder and finds there the content written to this path.
    const auto root = tessaly::isolation::makePrivateFolder("tessaly-factory-library");
    tessaly::isolation::useFoldersBelow(root);
    const auto factory = root.getChildFile("support/Brenvik/Tessaly/Factory");
    factory.createDirectory();
    const auto vocabulary = factoryTags();

    // Wavetables.
    const auto tables = makeWavetables();
    const auto tablePack =
        makePack(factory, QXVContentFolderNames::wavetablePacks, QXVContentFolderNames::wavetablePackAuthors,
                 "wavetablePackAuthor", "Tessaly Spectra", "Sixteen Wavetables",
                 "Additive series, formant sweeps, pulse-width sweeps, hard sync and folded shapes, "
                 "each moving through its frames: made for the two wavetable oscillators.",
                 juce::Colour(0xff14324a), juce::Colour(0xff9ad0ec), 11, static_cast<int>(tables.size()), ok);
    // Recipes ask for content by name and this map gives them the uuid. It serves both kinds, so a
    // sample with a wavetable's name would take its place. Each PresetBuilder keeps a reference to
    // it, so it must outlive them.
    std::map<std::string, std::string> uuids;
    json wavetableObjects = json::array();
    for (const auto& table : tables)
    {
        const auto id = uuidFor("wavetable/" + table.name);
        uuids[table.name] = id;
        // All frames are laid end to end in one mono channel of 32-bit floats; nothing in this
        // call marks where a frame ends, so a reader has to know the frame length.
        const auto content = scrambledWav({[&table]
                                           {
                                               std::vector<float> all;
                                               for (const auto& frame : table.frames)
                                                   all.insert(all.end(), frame.begin(), frame.end());
                                               return all;
                                           }()},
                                          contentSampleRate);
        contentEtags[id] = etagOf(content);
        const auto preview = scrambledWav(wavetablePreview(table), contentSampleRate, 16);
        const auto folder = factory.getChildFile(QXVContentFolderNames::wavetables).getChildFile(id);
        ok = writeFile(folder.getChildFile(wavetableContentFileName()), content) && ok;
        ok = writeFile(folder.getChildFile(previewFileName()), preview) && ok;
        wavetableObjects.push_back({{"id", id},
                                    {"name", table.name},
                                    {"displayName", table.name},
                                    {"wavetablePack", tablePack.object},
                                    {"thumbnailLevels", levelsJson(wavetableLevels(table.frames))},
                                    {"wavEtag", etagOf(content)},
                                    {"demoEtag", etagOf(preview)},
                                    {"recentlyPublished", false},
                                    {"favorited", false},
                                    {"tags", tagList(vocabulary, {"Instrument"}, ok)}});
    }

    // Samples.
    const auto samples = makeSamples();
    const auto samplePack = makePack(
        factory, QXVContentFolderNames::samplePacks, QXVContentFolderNames::samplePackAuthors,
        "samplePackAuthor", "Tessaly Sources", "Sixteen Samples",
        "Drums, keys, plucks, bells, pads, textures and a sung phrase, one-shots and "
        "loops at 120 BPM, all synthesised: for the sampler and the granular oscillator.",
        juce::Colour(0xff4a2614), juce::Colour(0xffecb89a), 12, static_cast<int>(samples.size()), ok);
    json sampleObjects = json::array();
    for (const auto& sample : samples)
    {
        // A negative root note means the sample has no pitch and passes. Any other root must lie
        // from 60 to 71, and the first one outside ends the run.
        if (sample.rootNote >= 0 && (sample.rootNote < 60 || sample.rootNote > 71))
        {
            std::cerr << "sample " << sample.name << " lies outside the middle octave (note "
                      << sample.rootNote << "): it would not play at the keys\n";
            return 1;
        }
        const auto id = uuidFor("sample/" + sample.name);
        uuids[sample.name] = id;
        // The content is kept at 24 bits and the preview at 16, so the two files differ in bytes
        // and tags although the audio is the same.
        const auto content = scrambledWav(sample.channels, contentSampleRate, 24);
        contentEtags[id] = etagOf(content);
        const auto preview = scrambledWav(sample.channels, contentSampleRate, 16);
        const auto folder = factory.getChildFile(QXVContentFolderNames::samples).getChildFile(id);
        ok = writeFile(folder.getChildFile(sampleContentFileName()), content) && ok;
        // The preview is the sample itself.
        ok = writeFile(folder.getChildFile(previewFileName()), preview) && ok;
        std::vector<std::string> tags{sample.category, sample.subcategory, sample.loop ? "Loop" : "One-Shot"};
        // The root note 69 gives key 69 % 12 + 1 = 10. Adding 1 keeps 0 free for samples without a
        // pitch.
        sampleObjects.push_back({{"id", id},
                                 {"name", sample.name},
                                 {"displayName", sample.name},
                                 {"samplePack", samplePack.object},
                                 // The key as a pitch class, 1 (C) to 12 (B); 0 for none.
                                 {"keyRoot", sample.rootNote >= 0 ? sample.rootNote % 12 + 1 : 0},
                                 {"keyMode", sample.rootNote >= 0 ? 1 : 0},
                                 {"bpm", sample.bpm},
                                 {"thumbnailLevels", levelsJson(peakLevels(sample.channels))},
                                 {"wavEtag", etagOf(content)},
                                 {"mp3Etag", etagOf(preview)},
                                 {"recentlyPublished", false},
                                 {"favorited", false},
                                 {"tags", tagList(vocabulary, tags, ok)}});
    }

    const auto recordFile = factory.getChildFile(QXVFactoryLibrary::recordFileName);
    // Captures by reference and is called twice: now with an empty preset list, later with the
    // full one. The JSON library sorts object members by name, so equal content gives equal text.
    const auto writeRecords = [&](const json& presets)
    {
        json document{{"version", 1},
                      {"presets", presets},
                      {"wavetables", wavetableObjects},
                      {"samples", sampleObjects}};
        const auto text = document.dump(1);
        return writeFile(recordFile, juce::MemoryBlock(text.data(), text.size()));
    };
    ok = writeRecords(json::array()) && ok;

    // Presets, shaped on an instrument that has indexed the content above.
    json presetObjects = json::array();
    {
        // Created only after the first record file is on disk, because that is what it indexes.
        // The enclosing scope destroys it before the folder is copied and removed.
        TessalyAudioProcessor processor;
        // The start-up jobs (indexing the library among them) finish first.
        for (int wait = 0; wait < 2000 && processor.getThreadPoolManager()->getNumJobs() > 0; ++wait)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        const auto indexed = QXVFactoryLibrary::indexFactoryLibrary(&processor);
        // Unchanged items count as well, since a start-up job may have stored them before this
        // call. Any shortfall ends the run, because recipes would then ask for content the
        // instrument does not know.
        if (indexed.stored + indexed.unchanged != static_cast<int>(tables.size() + samples.size()))
        {
            std::cerr << "the library's content was not indexed (" << indexed.stored << " stored, "
                      << indexed.refused << " refused)\n";
            return 1;
        }
        processor.setRateAndBufferSizeDetails(renderRate, renderBlock);
        processor.prepareToPlay(renderRate, renderBlock);
        auto& actions = processor.getPresetManager()->getPresetActions();
        juce::ValueTree initial;
        // Taken once, before any recipe has run, as the common starting point of all presets.
        actions.createPresetState(initial, false);

        const auto packs = presetPacks();
        std::vector<Pack> packObjects;
        for (size_t p = 0; p < packs.size(); ++p)
            packObjects.push_back(makePack(
                factory, QXVContentFolderNames::presetPacks, QXVContentFolderNames::presetPackAuthors,
                "harlunePresetPackAuthor", packs[p].name, packs[p].tagline, packs[p].description,
                packs[p].from, packs[p].to, 21 + static_cast<int>(p), 8, ok));

        for (const auto& recipe : presetRecipes())
        {
            // Each recipe starts from its own copy of the initial state, so no setting of the
            // preset before it carries over and the template itself stays untouched.
            auto fresh = initial.createCopy();
            actions.applyPresetState(fresh, false, {}, {}, {}, {});
            // Lets messages posted while applying the state arrive before the recipe begins; the
            // same pause after the build lets its changes settle before they are saved.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            PresetBuilder builder(processor, uuids);
            recipe.build(builder);
            if (builder.failed)
            {
                std::cerr << "preset " << recipe.name << " could not be built\n";
                return 1;
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);

            auto* gain =
                processor.getParameterManager()->getParameter("QXVTessalyNode_Main_EngineOutputGain");
            if (gain == nullptr)
                return 1;
            // Set in decibels rather than normalised, and after the build, so it overrides
            // anything the recipe did to this parameter. It has to precede both the measuring and
            // the saving.
            gain->setPlainValue(recipe.gainDb);
            if (measure)
                reportLevels(processor, recipe.name, recipe.gainDb);

            // Placed after the measuring, which plays audio of its own, and directly before the
            // state is taken.
            settleAudioDerivedState(processor);
            juce::ValueTree tree;
            actions.createPresetState(tree, false);
            const auto id = uuidFor("preset/" + recipe.name);
            std::vector<std::string> tags = recipe.tags;
            // The preset file holds its tags as one upper-case text, so "Pad" and "Warm" become
            // "PAD;WARM". The record file below gets the tag objects, looked up by the unchanged
            // names.
            juce::StringArray upper;
            for (const auto& tag : tags)
                upper.add(juce::String(tag).toUpperCase());
            // A ValueTree is a handle to shared data, so the properties set here land in the tree
            // that is written out below.
            auto meta = tree.getChildWithName("Meta");
            meta.setProperty("TAGS", upper.joinIntoString(";"), nullptr);
            meta.setProperty("PRODUCT_ID", "tessaly", nullptr);
            meta.setProperty("UUID", juce::String(id), nullptr);
            const auto folder = factory.getChildFile(QXVContentFolderNames::presets).getChildFile(id);
            folder.createDirectory();
            const auto xml = tree.createXml();
            if (xml == nullptr || !writePresetXmlFile(*xml, folder.getChildFile(presetFileName())))
            {
                std::cerr << "preset " << recipe.name << " could not be written\n";
                return 1;
            }
            juce::MemoryBlock file;
            // Read back from disk, so the tag describes the bytes the preset writer really
            // produced.
            folder.getChildFile(presetFileName()).loadFileAsData(file);
            // A preview is a take of the engine, whose oscillators start at
            // random phases: a preset whose file and content did not change
            // keeps its earlier take, so that the library stays the same from
            // build to build.
            const auto fileEtag = etagOf(file);
            json levels;
            std::string demoEtag;
            const auto kept = earlier.presets.find(id);
            // Points into the old library, which is still in place because the swap happens only
            // after all presets are done.
            const auto keptPreview = out.getChildFile(QXVContentFolderNames::presets)
                                         .getChildFile(id)
                                         .getChildFile(previewFileName());
            bool sameContent = true;
            // Content is compared apart from the preset's own file: an item the earlier library
            // lacked, or whose tag differs, rules the old take out. A preset that uses no content
            // passes.
            for (const auto* used : {&builder.usedWavetables, &builder.usedSamples})
                for (const auto& uuid : *used)
                {
                    const auto before = earlier.contentEtags.find(uuid);
                    sameContent = sameContent && before != earlier.contentEtags.end() &&
                                  before->second == contentEtags[uuid];
                }
            if (kept != earlier.presets.end() && kept->second.value("fileEtag", std::string()) == fileEtag &&
                sameContent && keptPreview.existsAsFile())
            {
                juce::MemoryBlock bytes;
                keptPreview.loadFileAsData(bytes);
                // The old preview must also match its recorded tag, so a file that was altered or
                // cut short is rendered again. Its levels are reused along with it, as they
                // describe that same take.
                if (etagOf(bytes) == kept->second.value("demoEtag", std::string()))
                {
                    ok = writeFile(folder.getChildFile(previewFileName()), bytes) && ok;
                    levels = kept->second["thumbnailLevels"];
                    demoEtag = etagOf(bytes);
                }
            }
            // An empty tag means that no take was kept, for a real tag has at least its quotes.
            if (demoEtag.empty())
            {
                // The pause lets earlier sound die away before the take. The chord is held for 1.5
                // s of 2 s, leaving half a second for its release, and the pause afterwards keeps
                // the rest out of the next preset.
                silence(processor, 0.3);
                const auto preview = playChord(processor, {60, 64, 67}, 1.5, 2.0);
                silence(processor, 0.3);
                const auto previewBytes = scrambledWav(preview, renderRate, 16);
                ok = writeFile(folder.getChildFile(previewFileName()), previewBytes) && ok;
                levels = levelsJson(peakLevels(preview));
                demoEtag = etagOf(previewBytes);
            }

            json wavetables = json::array(), sampleList = json::array();
            for (const auto& used : builder.usedWavetables)
                wavetables.push_back({{"id", used}});
            for (const auto& used : builder.usedSamples)
                sampleList.push_back({{"id", used}});
            // The recipe's pack number is used unchecked as an index into packObjects, so it must
            // be below the number of presetPacks and follow their order.
            presetObjects.push_back(
                {{"id", id},
                 {"name", recipe.name},
                 {"displayName", recipe.name},
                 {"harlunePresetPack", packObjects[static_cast<size_t>(recipe.pack)].object},
                 {"keyRoot", 0},
                 {"keyMode", 0},
                 {"bpm", -1},
                 {"thumbnailLevels", levels},
                 {"fileEtag", fileEtag},
                 {"demoEtag", demoEtag},
                 {"recentlyPublished", false},
                 {"favorited", false},
                 {"tags", tagList(vocabulary, tags, ok)},
                 {"samples", sampleList},
                 {"wavetables", wavetables}});
        }
        processor.releaseResources();
    }
    // Replaces the record file written before the presets, now that their objects are complete.
    ok = writeRecords(presetObjects) && ok;
    // Any failed write or unknown tag so far stops here, with the library in the output folder
    // still untouched.
    if (!ok)
    {
        std::cerr << "the factory library could not be written\n";
        return 1;
    }

    // The default wavetable the plug-in writes for itself stays out of the library.
    factory.getChildFile(QXVContentFolderNames::wavetables)
        .getChildFile(QXVDefaultContent::defaultWavetableUuid())
        .deleteRecursively();

    // The new library replaces the old one as a whole.
    const auto staging = out.getSiblingFile(out.getFileName() + ".new");
    staging.deleteRecursively();
    out.getParentDirectory().createDirectory();
    // The order matters: the old library is deleted only once the full copy exists, and the copy
    // takes its name only once the old one is gone. A failed copy therefore leaves the old library
    // as it was.
    if (!factory.copyDirectoryTo(staging) || (out.exists() && !out.deleteRecursively()) ||
        !staging.moveFileTo(out))
    {
        std::cerr << "could not place the library at " << out.getFullPathName() << "\n";
        return 1;
    }
    root.deleteRecursively();
    std::cout << "factory library: " << presetObjects.size() << " presets, " << tables.size()
              << " wavetables, " << samples.size() << " samples in " << out.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const juce::StringArray args(argv + 1, argc - 1);
    // Checked first, so the listing needs no output folder and starts no instrument. Each row
    // holds index, module number, ID, display name and M or - for modulatable, parted by tabs.
    if (args.contains("--parameters"))
    {
        for (int i = 0; i < 1533; ++i)
        {
            const auto d = getParameterDefinition(i);
            std::cout << i << "\t" << d.moduleNumber << "\t" << d.parameterID << "\t" << d.displayName << "\t"
                      << (d.isModulatable ? "M" : "-") << "\n";
        }
        return 0;
    }
    const int at = args.indexOf("--out");
    // The path must be absolute because juce::File expects one. Wrong usage returns 2, which a
    // script can tell from the 1 of a failed run.
    if (at < 0 || at + 1 >= args.size() || !juce::File::isAbsolutePath(args[at + 1]))
    {
        std::cerr << "usage: tessaly_factory_library --out ABSOLUTE_FOLDER | --parameters\n";
        return 2;
    }
    // Sets up the message manager that the dispatch loops in run depend on, and has to live until
    // run has returned.
    juce::ScopedJuceInitialiser_GUI gui;
    return run(juce::File(args[at + 1]), args.contains("--measure"));
}
