// The preset save and the import of embedded content on the product's engine:
// the state built on the message thread, a whole save (both halves) against
// writing the same tree alone, the import of a 20 MB embedded sample (new,
// then present) against decoding its text into a file, and the case-variant
// search over 5,000 presets against a plain recursive listing; the embedding
// of a 20 MB user sample (read and Base64) against Base64 of the same bytes
// in memory, and the tag cache filled from 5,000 preset files against
// parsing the same files alone.

#include "BenchmarkFolders.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "core/QXVSupportFolders.h"
#include "managers/content/QXVBundledContentManager.h"
#include "managers/content/QXVEmbeddedContent.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVPresetSave.h"
#include "managers/session/QXVMessageManager.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tessaly::bench;

namespace
{
// The reference serialises the very tree that the measured call has just filled, so both sides
// grow together with the size of the state.
void BM_CreatePresetState(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    auto& actions = processor.getPresetManager()->getPresetActions();
    juce::ValueTree tree;
    // The braces matter: a duration declared without them would start with an indeterminate value,
    // and both are summed over all iterations.
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        actions.createPresetState(tree, false);
        measured += Clock::now() - start;
        const auto xmlStart = Clock::now();
        juce::MemoryOutputStream out;
        tree.createXml()->writeTo(out);
        reference += Clock::now() - xmlStart;
        // Overwritten in each iteration, so the counter shows the size of the last tree as XML
        // text.
        state.counters["tree_bytes"] = static_cast<double>(out.getDataSize());
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_CreatePresetState)->Unit(benchmark::kMillisecond);

// One whole save into a new file, waited for on the message loop; the time
// the message thread spends inside the save call is reported apart.
void BM_WholeSave(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    auto& actions = processor.getPresetManager()->getPresetActions();
    int saved = 0;
    QXVMessageListener listener(&processor);
    // Runs when the message loop delivers the notice. It captures saved by reference, which holds
    // because saved is declared before the listener and so outlives it.
    listener.messageHandler = [&saved](const QXVMessage*) { ++saved; };
    listener.listenForMessage("PRESET_SAVED");
    Clock::duration measured{}, messageThread{}, reference{};
    int n = 0;
    for (auto _ : state)
    {
        // Read before the save starts, so a notice that arrives at any later moment is noticed:
        // with before at 3, the wait ends once saved is 4.
        const int before = saved;
        const auto start = Clock::now();
        // The running number gives each iteration a new preset name, Bench 0 to Bench 19, so no
        // save meets the file of an earlier one.
        actions.saveTessalyPreset("Bench " + juce::String(n++), {"LEAD"}, false, true, {});
        // Taken as soon as the call returns; this span is also part of measured, which runs on
        // until the notice has come.
        messageThread += Clock::now() - start;
        while (saved == before)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
        measured += Clock::now() - start;

        juce::ValueTree tree;
        // State and XML are built before writeStart, so the reference is charged for the file
        // writing alone, while the measured save includes building its state.
        actions.createPresetState(tree, false);
        const auto xml = tree.createXml();
        const auto file = getPresetsFolder().getChildFile("plain.xml");
        const auto writeStart = Clock::now();
        {
            juce::FileOutputStream out(file);
            // The stream opens an existing file at its end. Going to 0 and truncating makes each
            // iteration replace plain.xml; without this the file, and the work, would grow.
            out.setPosition(0);
            out.truncate();
            xml->writeTo(out);
        }
        // Read after the inner block has closed the stream, so flushing the buffered bytes is part
        // of the reference.
        reference += Clock::now() - writeStart;
    }
    reportRatio(state, measured, reference);
    // Nanoseconds per iteration divided by 1,000 give the microseconds that the counter's name
    // promises.
    state.counters["message_thread_us"] = nanosecondsPer(messageThread, state.iterations()) / 1000.0;
}
BENCHMARK(BM_WholeSave)->Unit(benchmark::kMillisecond)->Iterations(20);

// A preset carrying a 20 MB sample (a WAV file of 16-bit noise).
struct EmbeddedSample
{
    // Goes through a real file: the noise is written as WAV, read back, hashed and encoded, and
    // the file is then deleted, so the sample lives on just as text in the tree. The constructor
    // also creates the bundle cache folder, which BM_UnbundleContent later writes into.
    EmbeddedSample()
    {
        const auto file = getBundleCacheFolder().getChildFile("source.wav");
        file.getParentDirectory().createDirectory();
        juce::MemoryBlock bytes;
        {
            // This inner block must end before the file is read: destroying the writer completes
            // the WAV header and closes the stream.
            juce::WavAudioFormat wav;
            auto stream = std::make_unique<juce::FileOutputStream>(file);
            std::unique_ptr<juce::AudioFormatWriter> writer(
                wav.createWriterFor(stream.get(), 44100.0, 2, 16, {}, 0));
            // The writer now owns the stream, so the unique_ptr gives it up; otherwise it would be
            // deleted twice.
            stream.release();
            juce::AudioBuffer<float> buffer(2, 5000000 / 2);
            // The fixed seed gives the same noise in each run, and with it the same file hash and
            // uuid.
            juce::Random random(1);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample(c, i, random.nextFloat() - 0.5f);
            writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
        }
        file.loadFileAsData(bytes);
        // The uuid is derived from the file's content, so it has to be taken before the file is
        // deleted and from the same bytes that are encoded below.
        uuid = juce::String(uuidFromFileHash(file));
        text = QXVEmbeddedContent::encode(bytes.getData(), bytes.getSize());
        file.deleteFile();
        tree = juce::ValueTree("Tessaly");
        // The shape the import reads: a Tessaly root, one binary content node in it, and in that
        // one sample item with uuid, name, filename and the encoded data.
        juce::ValueTree bundle(QXVEmbeddedContent::binaryContentType);
        juce::ValueTree item(QXVEmbeddedContent::sampleType);
        item.setProperty("uuid", uuid, nullptr);
        item.setProperty("name", "Noise", nullptr);
        item.setProperty("filename", "noise.wav", nullptr);
        item.setProperty("data", text, nullptr);
        bundle.appendChild(item, nullptr);
        tree.appendChild(bundle, nullptr);
    }
    juce::String uuid, text;
    juce::ValueTree tree;
};

// Argument 0 imports a sample that is absent each time, 1 a sample that is already there. Both are
// held against decoding the same text into a plain file, so the ratio for 1 shows how much of that
// work a repeated import avoids.
void BM_UnbundleContent(benchmark::State& state)
{
    const bool present = state.range(0) == 1;
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    auto* bundled = processor.getBundledContentManager();
    EmbeddedSample sample;
    const auto plain = getBundleCacheFolder().getChildFile("plain.bin");
    // One untimed import puts the sample in place, so the first timed call already finds it.
    if (present)
        bundled->unbundleContent(sample.tree);
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        if (!present)
        {
            state.PauseTiming();
            // Both traces of the previous import have to go, the folder on disk and the database
            // record, so that the next call starts as if the sample were new.
            getBundledContentFolder().getChildFile(sample.uuid).deleteRecursively();
            processor.getDatabaseManager()->getRecords()->removeRecord<QXVDBSample>(
                sample.uuid.toStdString());
            // Pausing affects the library's own time column; measured is kept by Clock and starts
            // below, after the clean-up.
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        bundled->unbundleContent(sample.tree);
        measured += Clock::now() - start;
        const auto decodeStart = Clock::now();
        {
            juce::FileOutputStream out(plain);
            // Starts plain.bin afresh, as the decoded bytes would otherwise be appended to those
            // of the previous iteration.
            out.setPosition(0);
            out.truncate();
            juce::Base64::convertFromBase64(out, sample.text);
        }
        reference += Clock::now() - decodeStart;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_UnbundleContent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CaseVariantSearch(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    const auto root = getPresetsFolder().getChildFile("User");
    // Spreads the files over 20 folders of 250 each; P4999.xml, for example, lands in Pack 19.
    // They stay empty because just their names are compared.
    for (int i = 0; i < 5000; ++i)
    {
        const auto file =
            root.getChildFile("Pack " + juce::String(i % 20)).getChildFile("P" + juce::String(i) + ".xml");
        file.getParentDirectory().createDirectory();
        file.create();
    }
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        int found = 0;
        // The lower-case name matches P4999.xml despite the different case, so found ends at 1. No
        // early exit: each path is compared, which makes this the full cost of a search.
        for (const auto& path : listPresetFiles(root.getFullPathName()))
            found += juce::File(path).getFileName().equalsIgnoreCase("p4999.xml") ? 1 : 0;
        // Keeps the compiler from dropping a count that nothing else uses.
        benchmark::DoNotOptimize(found);
        measured += Clock::now() - start;
        const auto plainStart = Clock::now();
        benchmark::DoNotOptimize(root.findChildFiles(juce::File::findFiles, true, "*.xml").size());
        reference += Clock::now() - plainStart;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_CaseVariantSearch)->Unit(benchmark::kMillisecond);

// The measured call has to read the file and encode it; the reference encodes the same bytes from
// memory, so the ratio shows what reading and building the item add.
void BM_EmbedUserSample(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    auto* bundled = processor.getBundledContentManager();
    const auto file =
        getProductSupportFolder().getChildFile("WaveSlicer_Wavetables").getChildFile("noise.wav");
    file.getParentDirectory().createDirectory();
    // 20,000,000 raw bytes without a WAV header, which become 26,666,668 Base64 characters.
    juce::MemoryBlock bytes(20 * 1000 * 1000);
    juce::Random random(7);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        static_cast<unsigned char*>(bytes.getData())[i] = static_cast<unsigned char>(random.nextInt(256));
    file.replaceWithData(bytes.getData(), bytes.getSize());
    QXVDBSample record;
    record.uuid = "5a5a5a5a-0000-4000-8000-000000000001";
    record.name = "Noise";
    // Marked as user content with a full path. The record is handed straight to bundleSample and
    // is not stored in the database here.
    record.factory = false;
    record.path = file.getFullPathName().toStdString();

    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        // A new, empty bundle each time, so the sample is not already in it and exactly one child
        // is the expected result.
        juce::ValueTree bundle(QXVEmbeddedContent::binaryContentType);
        const auto start = Clock::now();
        bundled->bundleSample(bundle, record);
        measured += Clock::now() - start;
        // A call that embedded nothing would return quickly and pass for a very good time, so the
        // result is checked.
        if (bundle.getNumChildren() != 1)
            state.SkipWithError("the sample was not embedded");
        const auto plainStart = Clock::now();
        benchmark::DoNotOptimize(juce::Base64::toBase64(bytes.getData(), bytes.getSize()).length());
        reference += Clock::now() - plainStart;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_EmbedUserSample)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TagCacheFill(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    // An empty preset table: the fill reads the files.
    processor.getDatabaseManager()->getAccess().storage().removeWhere<QXVDBPreset>(""_sql, {});
    const auto root = getPresetsFolder();
    juce::Array<juce::File> files;
    for (int i = 0; i < 5000; ++i)
    {
        const auto file =
            root.getChildFile("Pack " + juce::String(i % 20)).getChildFile("P" + juce::String(i) + ".xml");
        file.getParentDirectory().createDirectory();
        // The smallest useful preset: a UUID unique to each file, three tags and an empty state,
        // so reading the files outweighs handling their content.
        file.replaceWithText("<Tessaly><Meta UUID=\"u" + juce::String(i) +
                             "\" TAGS=\"Bass;Favorites;Dark\"/><App_State/></Tessaly>");
        files.add(file);
    }
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        // A new cache per iteration, made before the clock starts; one that was already built
        // would leave ensureBuilt nothing to fill.
        QXVPresetTagCache cache(&processor);
        const auto start = Clock::now();
        cache.ensureBuilt();
        measured += Clock::now() - start;
        // Each file has its own UUID, so a complete fill gives one entry per file, 5,000 in all.
        if (cache.getNumEntries() != files.size())
            state.SkipWithError("not every file was read");
        const auto plainStart = Clock::now();
        int parsed = 0;
        // Reads the same files in the same iteration, without collecting tags; the difference from
        // measured is the cache's own work.
        for (const auto& file : files)
            parsed += loadPresetFileTree(file).isValid() ? 1 : 0;
        benchmark::DoNotOptimize(parsed);
        reference += Clock::now() - plainStart;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_TagCacheFill)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
