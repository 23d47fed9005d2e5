// A project whose oscillator plays a wavetable made by the wave slicer
// carries the file in its saved state, and another instance without the file
// restores and plays it.

#include "TessalyAudioProcessor.h"
#include "core/QXVStateBlob.h"
#include "dsp/wavetables/QXVWaveSlicer.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/session/QXVGlobalInfo.h"
#include "nodes/QXVTessalyNode.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
// Relies on node 52 being a QXVTessalyNode, in the saving instance and in the restoring one.
QXVTessalyNode_ContentHandler& contentOf(TessalyAudioProcessor& processor)
{
    return dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52))->getContentHandler();
}

// Slices one second of a 441 Hz saw written as "tone.wav" on a pool thread.
juce::File sliceTone(QXVProcessorInterface* processor, const juce::File& folder)
{
    juce::AudioBuffer<float> audio(1, 44100);
    // A cycle is 100 samples, and 44100 / 100 = 441 Hz. The ramp starts at -0.8, crosses 0 at
    // sample 50 and reaches 0.784 at sample 99, so it stays below full scale.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample(0, i, static_cast<float>(std::fmod(i / 100.0, 1.0) * 1.6 - 0.8));
    const auto source = folder.getChildFile("tone.wav");
    folder.createDirectory();
    {
        // The block destroys the writer, which completes the file before the slicer opens it.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(source.createOutputStream().release(), 44100.0, 1, 32, {}, 0));
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    }
    juce::String path;
    QXVWaveSlicer_Tessaly slicer(processor);
    juce::ThreadPool pool(1);
    pool.addJob(
        [&]
        {
            // One lock spans loading and slicing. If loading fails, the path stays empty.
            const juce::ScopedLock lock(slicer.getLock());
            if (slicer.loadAudioFile(source))
                slicer.sliceToWavetable(QXVWaveSlicer_Tessaly::WithPitch, path, 441.0f);
        });
    // The job holds references to this function's locals, so the path is read only once the pool
    // has no job left.
    while (pool.getNumJobs() > 0)
        juce::Thread::sleep(5);
    // An empty path becomes an empty File, which fails the caller's existsAsFile() check.
    return path.isEmpty() ? juce::File() : juce::File(path);
}
} // namespace

TEST(SlicedWavetableBundle, AProjectPlayingASlicedWavetableCarriesIt)
{
    ScopedTestFolders folders;
    // These outlive the first instance, to be compared with what the second one restores.
    juce::MemoryBlock state;
    juce::MemoryBlock slicedBytes;
    std::string uuid;
    int frames = 0;
    {
        TessalyAudioProcessor first;
        runMessageLoopFor(20);
        // Has to be set before the state is written at the end of this block.
        first.getGlobalInfo()->setProperty(juce::Identifier("SHOULD_BUNDLE_SESSION_CONTENT"), true);
        // The source goes into a folder beside the content folders, while the sliced result must
        // land under "Wavetables/Imported".
        const auto sliced = sliceTone(&first, folders.root().getChildFile("in"));
        ASSERT_TRUE(sliced.existsAsFile());
        ASSERT_TRUE(sliced.isAChildOf(folders.productFolder().getChildFile("Wavetables/Imported")));
        ASSERT_TRUE(sliced.loadFileAsData(slicedBytes));

        QXVDBWavetable record;
        // The ID comes from the file's hash, and the second instance's database is later searched
        // for the same ID.
        uuid = uuidFromFileHash(sliced);
        record.uuid = uuid;
        record.name = "tone";
        record.factory = false;
        record.path = sliced.getFullPathName().toStdString();
        ASSERT_TRUE(contentOf(first).setDBWavetable(record, 1, true));
        runMessageLoopFor(20);
        const auto installed = contentOf(first).getInstalledFrames(1);
        ASSERT_NE(installed, nullptr);
        frames = installed->getNumFrames();
        // The second of audio holds 441 cycles, and slicing gives one frame fewer.
        EXPECT_EQ(frames, 440);
        // Saved last, once the wavetable is installed, so that the state refers to it.
        first.getStateInformation(state);
    }
    const auto xml = QXVStateBlob::toXml(state);
    ASSERT_NE(xml, nullptr);
    const auto tree = juce::ValueTree::fromXml(*xml);
    const auto bundle = tree.getChildWithName("BinaryContent");
    // Exactly one child: the recording it was sliced from must not be carried along.
    ASSERT_EQ(bundle.getNumChildren(), 1) << "the sliced file is embedded";
    EXPECT_FALSE(ScopedTestFolders::readLog().contains("lies outside the content folders"));

    // Another machine: an empty support folder.
    folders.setProductFolder(folders.root().getChildFile("other/Brenvik/Tessaly"));
    // Created after the product folder has moved, so it starts without the first instance's files.
    TessalyAudioProcessor second;
    runMessageLoopFor(20);
    second.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    // The embedded file is unpacked as user content of the second instance,
    // whose record installs it.
    QXVDBWavetable record;
    ASSERT_TRUE(second.getDatabaseManager()->getRecords()->getRecord(uuid, record))
        << ScopedTestFolders::readLog();
    const auto unpacked = juce::File(juce::String::fromUTF8(record.path.c_str()));
    // The path must lie in the new folder. A record still pointing at the first instance's file
    // would otherwise pass the byte comparison without anything being unpacked.
    ASSERT_TRUE(unpacked.isAChildOf(folders.root().getChildFile("other/Brenvik/Tessaly")));
    juce::MemoryBlock unpackedBytes;
    ASSERT_TRUE(unpacked.loadFileAsData(unpackedBytes));
    EXPECT_EQ(unpackedBytes, slicedBytes);
    ASSERT_TRUE(contentOf(second).setDBWavetable(record, 1, true));
    const auto restored = contentOf(second).getInstalledFrames(1);
    ASSERT_NE(restored, nullptr);
    // The frame count must match the one noted before the save, which shows that the unpacked file
    // is read the same way.
    EXPECT_EQ(restored->getNumFrames(), frames);
    // It plays: the restored frames hold the slicer's normalised cycles.
    float peak = 0.0f;
    // Takes the largest absolute sample over all frames, so silent frames would leave the peak at
    // 0.
    for (const auto& frame : restored->frames)
        peak = std::max(peak, frame.getMagnitude(0, 0, frame.getNumSamples()));
    // The tone itself peaks at 0.8, so a peak of 1 shows that the frames hold the slicer's output
    // and not the raw recording.
    EXPECT_NEAR(peak, 1.0f, 1e-4f);
}
