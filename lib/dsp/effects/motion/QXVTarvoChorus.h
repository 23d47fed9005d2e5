#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/effects/common/QXVStereoDelayLine.h"
#include "dsp/filters/QXVIIRFilter.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "dsp/modulators/QXVMorphingLFO.h"

#include <array>
#include <vector>

// The chorus of the effect rack: 2 to 24 voices, each a stereo line read at a
// delay that two LFOs move once per block (the delays glide between blocks
// over 10 ms), summed into a stereo output. Two modes:
//   voice feedback (1): each voice feeds its own output back into its line,
//     and the voices are combined with cosine and sine weights (the voice table);
//   shared line (0): the voices are summed plainly, and one tap of a shared
//     line carries the recirculation.
// Smoothed values: 0 the tap delay in seconds (50 ms ramp, stepped twice per
// sample in the shared-line mode), 1 the feedback gain.
//
// All 25 lines are allocated by prepare (the written-since-clear rule makes a
// clear O(1) and bit for bit a memset), so a change of voice count or mode
// never allocates. Audio thread only, but prepare.
class QXVTarvoChorus : public QXVDSPBase<2>
{
public:
    static constexpr int maxVoices = 24;
    static constexpr float shortestDelay = 0.002f; // seconds, a voice at position 0
    static constexpr float delaySpan = 0.073f;     // seconds per unit of time scale
    static constexpr float timeNormSpan = 0.071f;  // base delay per unit of TimeNorm
    static constexpr float inverseSqrt2 = 0.70710677f;

    enum Mode
    {
        sharedLine = 0,
        voiceFeedback = 1
    };

    struct Voice
    {
        QXVStereoDelayLine line;
        QXVMorphingLFO leftLFO, rightLFO;
        QXVSmoothedParameter leftDelay, rightDelay; // seconds, linear 10 ms ramps
        float restLeft = 0.0f, restRight = 0.0f;    // positions used below ModDepth 0.5
        float phaseLeft = 0.0f, phaseRight = 0.0f;  // the LFOs' start phases
        float lastLeft = 0.0f, lastRight = 0.0f;    // the previous output, fed back
        float delayLeft = 0.0f, delayRight = 0.0f;  // the delays of the last sample, seconds
        float lfoLeft = 0.5f, lfoRight = 0.5f;      // the LFOs' outputs of the last update
    };

    // What the owner sets once per block.
    struct Settings
    {
        int voiceCount = 4; // 2, 4, 8, 12, 16 or 24
        int mode = voiceFeedback;
        float rateHz = 0.25f;   // the chorus rate; each voice LFO runs at 2 x rate / N
        float timeNorm = 0.5f;  // 0..1, the base delay
        float modDepth = 0.5f;  // 0..1
        float randomize = 0.0f; // 0..1, every LFO's randomize amount
        float width = 1.0f;     // 0..1, squared for use
        float feedback = 0.0f;  // 0..0.99
        bool modBypass = false; // the voices rest, depth counts as 0
    };

    QXVTarvoChorus();
    ~QXVTarvoChorus() override;

    // Base steps; the line length L = floor(0.073 x rate x 24 x 0.5) + 1; every
    // line allocated (zeroed) and cleared, LFOs, smoothers and the input
    // high-pass prepared, voice count 0. Allocates: never on the audio thread.
    void prepare(float newSampleRate, float newBlockSize) override;

    // The voice count option 0..5 as voices; below 0 counts as 0, above 5 as 5.
    static int voiceCountForOption(int option) noexcept;
    // The N-entry table of voice weights: 1, 0, then cos(i pi / N), sin(i pi / N)
    // for i = 1 .. N/2 - 1 (doubles stored as floats).
    static void buildVoiceTable(int voiceCount, std::vector<float>& table);
    // The voice-feedback mode's reshaping of a position 0..1 towards 0.5.
    static float positionCurve(float position) noexcept;

    // Sets the voice count and mode: weights, output and time scales, start
    // phases, rest positions, and every line cleared. No allocation.
    void configure(int voiceCount, int newMode) noexcept;

    // What update() gives the voices of `settings` at the targets, with each
    // voice's LFO outputs (lfos: voice v's left at 2v, right at 2v + 1, 0..1):
    // the voice count, mode, depth, largest delay, tap delay, feedback and
    // each voice's delays in seconds (voices past the count left alone).
    // Any thread.
    struct Layout
    {
        int voiceCount = 1;
        int mode = voiceFeedback;
        float depth = 0.0f;
        float maximumDelay = delaySpan + shortestDelay;
        float tapDelay = shortestDelay;
        float feedback = 0.0f;
        std::array<float, 2 * maxVoices> delays{};
    };
    static void layOut(const Settings& settings, const float* lfos, Layout& layout) noexcept;
    // A voice's delays (seconds) from its rest positions and LFO outputs, at the base delay.
    static void voiceDelays(const Settings& settings, int mode, float baseDelay, float restLeft,
                            float restRight, float lfoLeft, float lfoRight, float& left,
                            float& right) noexcept;
    // Voice v's start phases and rest positions among n voices.
    static void voiceStart(int v, int n, float& phaseLeft, float& phaseRight, float& restLeft,
                           float& restRight) noexcept;

    // The block's settings (configure first when N or the mode changed, which
    // forces immediate): feedback, tap delay, width, every voice's LFOs moved
    // on by numSamples and their delays retargeted, the display LFOs, the
    // input high-pass. Immediate sets every value at once.
    void update(const Settings& settings, int numSamples, bool immediate) noexcept;

    // One stereo sample in place.
    void processSample(float& left, float& right) noexcept;
    void process(float* left, float* right, int numSamples) noexcept;

    // Empties every line (O(1)), rewinds, zeroes the voices' outputs and last
    // outputs and the tap memory, and clears the input high-pass. LFOs stay.
    void reset() noexcept;

    // Every LFO re-phased to the host position in samples: each voice's left
    // LFO and both display LFOs to the phase of voice 0's left LFO period,
    // each voice's right LFO to that of its right one. Start phases stay.
    void alignPhases(double positionInSamples) noexcept;

    int getVoiceCount() const noexcept { return voiceCount; }
    int getMode() const noexcept { return mode; }
    int getLineLength() const noexcept { return lineLength; }
    float getOutputScale() const noexcept { return outputScale; }
    float getTimeScale() const noexcept { return timeScale; }
    float getMaximumDelay() const noexcept { return maximumDelay; }
    float getDepth() const noexcept { return depth; }
    float getWidth() const noexcept { return width; }
    int getWriteIndex() const noexcept { return writeIndex; }
    const std::vector<float>& getVoiceTable() const noexcept { return voiceTable; }
    // The display LFOs' outputs of the last update, 0..1.
    float getDisplayLeft() const noexcept { return displayValues[0]; }
    float getDisplayRight() const noexcept { return displayValues[1]; }
    float getTapDelay() const noexcept { return parameters[0].getCurrentValue(); }
    float getFeedback() const noexcept { return parameters[1].getCurrentValue(); }

    std::array<Voice, maxVoices> voices;
    QXVStereoDelayLine tapLine;
    QXVMultiFilter<0, QXVIIRFilter> inputHighPass;
    QXVMorphingLFO displayLeft, displayRight;
    std::array<float, 2> tapMemory{};

private:
    float readVoice(const QXVStereoDelayLine& line, int channel, float seconds) const noexcept;

    int voiceCount = 0;
    int mode = voiceFeedback;
    float depth = 0.0f;
    float width = 1.0f;
    float outputScale = 1.0f;
    float timeScale = 1.0f;
    float maximumDelay = delaySpan + shortestDelay;
    int lineLength = 1;
    int writeIndex = 0;
    std::vector<float> voiceTable;
    std::array<float, 2> displayValues{0.5f, 0.5f};
};
