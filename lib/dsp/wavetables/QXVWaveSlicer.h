#pragma once

#include "dsp/base/QXVAlignedAllocator.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QXVFFT;
class QXVProcessorInterface;

// A failure of the wave slicer that the caller shows the user by its title
// and message.
class QXVWaveSlicerException : public std::exception
{
public:
    QXVWaveSlicerException(std::string title, std::string message);
    ~QXVWaveSlicerException() override = default;
    const char* what() const noexcept override { return whatText.c_str(); }

    const std::string& getTitle() const noexcept { return title; }
    const std::string& getMessage() const noexcept { return message; }

private:
    std::string title, message, whatText;
};

struct QXVWaveSlicerNoPitchFoundException : QXVWaveSlicerException
{
    QXVWaveSlicerNoPitchFoundException();
};

struct QXVWaveSlicerSilenceException : QXVWaveSlicerException
{
    QXVWaveSlicerSilenceException();
};

struct QXVWaveSlicerTooShortException : QXVWaveSlicerException
{
    QXVWaveSlicerTooShortException();
};

// Turns one audio file of the user (at most 15 s) into a wavetable: the
// silence is trimmed, the period found (detected or from a given pitch) and
// refined from the zero crossings, the sound cut into crossfaded cycles,
// each resampled to 2048 samples, freed of DC, normalised and levelled, and
// the frames written back to back as a scrambled ".rz_table" file into the
// imported-wavetables folder.
//
// Threads: loading, analysis and slicing run on thread-pool threads only
// (never the message or the audio thread), each call under the slicer lock
// held by the caller. Slicing stops early, writing nothing, when the pool
// thread or its job is asked to stop.
class QXVWaveSlicer_Tessaly
{
public:
    enum ProcessingMode
    {
        Instrument = 0,
        Synth = 1,
        ExistingWavetable = 2,
        WithPitch = 3,
        None = 4
    };

    struct LevelAnalysisSettings
    {
        float windowLength; // seconds
        float hop;          // seconds
        float startLevel;   // dB
        float endLevel;     // dB
    };
    static constexpr LevelAnalysisSettings defaultLevelSettings{0.03f, 0.01f, -42.0f, -54.0f};

    static constexpr int frameSize = 2048;
    static constexpr int maxOutputFrames = 512;
    static constexpr double maxSeconds = 15.0;
    static constexpr std::int64_t maxFileBytes = std::int64_t{256} << 20;
    // The numbered names tried when the plain output name is taken.
    static constexpr int maxNameSuffix = 100000;

    // The processor interface is used for the disk-permission check of the
    // output (null: nothing can be written).
    explicit QXVWaveSlicer_Tessaly(QXVProcessorInterface* processorInterface);
    ~QXVWaveSlicer_Tessaly();
    QXVWaveSlicer_Tessaly(const QXVWaveSlicer_Tessaly&) = delete;
    QXVWaveSlicer_Tessaly& operator=(const QXVWaveSlicer_Tessaly&) = delete;

    juce::CriticalSection& getLock() noexcept { return slicerLock; }

    // Opens the file (WAV, AIFF, FLAC or a content WAV) and reads its first
    // channel. The header is checked before anything is decoded: at most
    // 256 MB on disk, a rate of 1 kHz to 768 kHz, 1 to 32 channels, a length
    // the file's bytes can hold and at most 15 s. False with the error texts
    // set otherwise.
    bool loadAudioFile(const juce::File& file);

    // Slices the loaded sound in the mode (pitch in Hz, used by WithPitch
    // only) and writes the wavetable file; its path goes to outputPath. False
    // with the error texts set on a write failure, false with empty texts
    // when asked to stop before the frames were assembled. The three slicer
    // exceptions leave the call; no other exception does (reported as a
    // write failure).
    bool sliceToWavetable(int mode, juce::String& outputPath, float pitchHz);

    // (title, message) of the last failure.
    std::pair<std::string, std::string> getErrorTexts() const;

    // Trims the working audio to its loud part; throws
    // QXVWaveSlicerSilenceException (audio unchanged) when nothing is loud.
    void _analyseLevels(const LevelAnalysisSettings& settings);

    // The period of the working audio in samples by the YIN method, or -1
    // (not loaded, too short, no period, asked to stop).
    int _detectPitch();

    // The pitch offered for the mode WithPitch: the level trim, then the
    // source rate divided by the detected period, in Hz; -1 for a silent
    // sound or no period. Trims the working audio as _analyseLevels does.
    float suggestPitch();

    // What the last _detectPitch derived and how many frames it evaluated.
    struct PitchSizes
    {
        int longestLag = 0, window = 0, fftSize = 0, hop = 0, tauMin = 0, tauMax = 0;
        int frameCount = 0, framesEvaluated = 0;
    };
    const PitchSizes& getPitchSizes() const noexcept { return pitchSizes; }

    // What the last sliceToWavetable cut.
    struct SliceReport
    {
        int period = 0;       // the cycle length cut
        int start = 0;        // the first sample of the first cycle
        bool refined = false; // the period came from crossing chains
        int cutCycles = 0;
        int frames = 0; // frames written
        bool resampled = false;
    };
    const SliceReport& getSliceReport() const noexcept { return report; }

    const juce::AudioBuffer<float>& getWorkingAudio() const noexcept { return workingAudio; }
    const juce::AudioBuffer<float>& getOutputAudio() const noexcept { return outputAudio; }
    // The frames after the loop crossfade, before resampling (kept for tests).
    const std::vector<juce::AudioBuffer<float>>& getCrossfadedFrames() const noexcept { return crossfaded; }
    double getSourceSampleRate() const noexcept { return sourceSampleRate; }
    bool isFileLoaded() const noexcept { return fileLoaded; }

    // Chains of crossings (sample positions, ascending) about `period` apart:
    // each crossing not yet in a chain starts one, which goes on to the
    // crossing nearest to last + period (the earlier of two equally near)
    // while that lies within a quarter period. The longest chains (in the
    // order they were started) when they hold more than two crossings, else
    // none. O(n log n); `shouldStop` is asked now and then and ends the
    // search with no chains.
    static std::vector<std::vector<int>> findCrossingChains(const std::vector<int>& crossings, int period,
                                                            const std::function<bool()>& shouldStop = {});

    // Whether the pool thread or its job has been asked to stop.
    static bool shouldStop();

    // Test hooks: called with the byte size of each resampler work buffer
    // before it is made (may throw), and once the output audio is assembled.
    std::function<void(size_t)> onResamplerBufferForTesting;
    std::function<void()> onFramesAssembledForTesting;

private:
    struct ChainSearch;
    void setErrorTexts(const char* title, const char* message);
    void setWriteFailure();
    bool slice(int mode, juce::String& outputPath, float pitchHz);
    bool refineAndCut(int period, int method);
    bool processFrames(float crossfadeFraction, float flattenAmount);
    bool resampleFrames();
    void removeFrameDC(juce::AudioBuffer<float>& frame);
    juce::String modeName(int mode, float pitchHz) const;
    bool writeFile(const juce::String& name, juce::String& outputPath);

    juce::CriticalSection slicerLock;
    QXVProcessorInterface* processor;

    juce::AudioBuffer<float> workingAudio;
    juce::AudioBuffer<float> outputAudio;
    std::vector<juce::AudioBuffer<float>> cutFrames;
    std::vector<juce::AudioBuffer<float>> frames;
    std::vector<juce::AudioBuffer<float>> crossfaded;
    bool fileLoaded = false;
    bool needsResampling = true;
    double sourceSampleRate = 0.0;
    int cuttingMethod = 0;
    int period = frameSize;
    float startLevelDrop = 24.0f;
    std::unique_ptr<QXVFFT> frameFFT;
    juce::WindowedSincInterpolator resampler;
    juce::File sourceFile;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String sourceName;

    // Pitch detector settings and state.
    const float rmsGate = 1.0e-6f;
    const float lowestFrequency = 10.0f;
    const float highestFrequency = 2500.0f;
    const float threshold = 0.1f;
    const std::uint64_t voicedFramesWanted = 15;
    const double unvoicedFraction = 0.5;
    const float pitchHop = 0.04f;
    std::vector<float> estimates;
    std::vector<float> normalisedDifference;
    QXVAlignedFloatVector pitchWorkA, pitchWorkB;
    std::vector<double> energies;
    std::unique_ptr<QXVFFT> pitchFFT;
    PitchSizes pitchSizes;

    SliceReport report;
    std::string errorTitle, errorMessage;
    juce::StringArray modeNames{"Instrument", "Synth", "Existing Wavetable", "With Pitch", "None"};
};
