#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/oscillators/QXVOptimizedSineOsc.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

// A modulated diffusion network: a cascade of stages, each delaying eight
// lanes by delays in prime-number ratios, shuffling and flipping the lanes and
// mixing them with the 8 x 8 Walsh-Hadamard matrix scaled by 1/sqrt 8 (an
// energy-preserving mix). Parameter 0: the size in samples. A slow sine
// moves the stage lengths around their power-of-two positions.
// Variant 0 (plain, three stages): the delay effects and the flanger.
// Variant 1 (shaped, four stages): the reverb's early reflections, with an
// attack control that skews the stage positions and tilts stage and lane gains.
// The ramps of positions and gains have no stop: a block longer than 10 ms
// carries them past their target, and the next block turns them back; a
// block longer than 20 ms ramps over its own length instead (beyond that the
// swings would grow without bound).
// Lines are zero pages; a clear follows the written-since-clear rule (O(1)).
// Audio thread, but prepare.
template <int Stages, int Lines, int Variant> class QXVFixedDiffuser : public QXVDSPBase<1>
{
public:
    static_assert(Lines == 8, "the network always has eight lines");
    static_assert(Variant == 0 || Variant == 1, "plain or shaped");
    static constexpr int numStages = Stages;
    static constexpr bool shaped = Variant == 1;
    static constexpr float maxSizeSeconds = 2.0f;
    static constexpr float positionDivisor = static_cast<float>((1 << Stages) - 1);

    struct Stage
    {
        float gain = 0.35355338f;
        std::array<float, 8> delays{};
        std::array<float, 8> ratios{2.0f / 19.0f,  3.0f / 19.0f,  5.0f / 19.0f,  7.0f / 19.0f,
                                    11.0f / 19.0f, 13.0f / 19.0f, 17.0f / 19.0f, 19.0f / 19.0f};
        std::array<std::uint32_t, 8> starts{};
        std::array<std::uint32_t, 8> sizes{};
        std::array<std::uint32_t, 8> masks{};
        std::array<float, 8> lengths{};
        std::array<std::uint32_t, 8> writeIndex{};
        // Samples written to every line since the last clear (at most the largest size).
        std::uint32_t writtenSinceClear = 0;

        // Sizes each line to the power of two at or above its length; zeroed
        // storage. stagger: the stage's place in its network (where its lines sit in the cache).
        void allocateLines(const std::array<float, 8>& newLengths, int stagger = 0);
        // Empties the lines in O(1) and rewinds them.
        void clear() noexcept;
        // Empties the lines in O(1); the write positions stay.
        void clearKeepingPositions() noexcept { writtenSinceClear = 0; }
        // The write positions on by n samples, as n writes would move them.
        void advanceBy(std::uint32_t n) noexcept
        {
            for (size_t j = 0; j < writeIndex.size(); ++j)
                writeIndex[j] = (writeIndex[j] + n) & masks[j];
        }
        // The eight lanes through the stage, in place, with delays scale x ratio.
        void process(std::array<float, 8>& lanes, float delayScale) noexcept;

        float* line(int j) noexcept { return storage.get() + starts[static_cast<size_t>(j)]; }
        // What a line holds at a ring index (raw, for tests).
        float rawSample(int j, std::uint32_t index) const noexcept
        {
            return storage.get()[starts[static_cast<size_t>(j)] + (index & masks[static_cast<size_t>(j)])];
        }
        std::size_t totalSize() const noexcept { return total; }

    private:
        float read(int j, std::int32_t index, std::uint32_t written) const noexcept;

        struct FreeDeleter
        {
            void operator()(float* p) const noexcept { std::free(p); }
        };
        std::unique_ptr<float, FreeDeleter> storage;
        std::size_t total = 0;
        std::uint32_t maximumSize = 0;
    };

    struct Ramp
    {
        float value = 0.0f;
        float target = 0.0f;
        float increment = 0.0f;
    };

    QXVFixedDiffuser();

    void prepare(float newSampleRate, float newBlockSize) override;

    // Plain variant: once per block.
    template <int V = Variant, std::enable_if_t<V == 0, int> = 0>
    void setParameters(float sizeSeconds, float depth, float rateHz, int blockLength, bool immediate) noexcept
    {
        setAll(sizeSeconds, depth, rateHz, 0.0f, blockLength, immediate);
    }
    // Shaped variant: once per block (positions and gains always ramp).
    template <int V = Variant, std::enable_if_t<V == 1, int> = 0>
    void setParameters(float sizeSeconds, float depth, float rateHz, float attack, int blockLength) noexcept
    {
        setAll(sizeSeconds, depth, rateHz, attack, blockLength, false);
    }

    void processSample(float& left, float& right) noexcept;

    // Shaped variant: where stage k's lines sit (times the size) for its
    // modulation and the attack's skew, once its ramp has arrived. Any thread.
    static float shapedPosition(int k, float modulation, float skew) noexcept;

    // Every line emptied and rewound, the modulation phase back to its start.
    void reset() noexcept;

    float initialPhase = 0.0f;
    std::array<Stage, Stages> stages;
    std::array<float, 8> lanes{};
    std::array<float, 4> lfo{};
    // The modulation's four sines of the last setParameters, before its depth.
    std::array<float, 4> lfoShape{};
    std::array<Ramp, Stages> positions{};
    std::array<Ramp, 4> stageGains{};
    std::array<Ramp, 8> laneGains{};
    float rampLength = 441.0f; // h = 0.01 x rate
    float skew = 1.0f;
    QXVOptimizedSineOsc lfoOscillator;

private:
    void setAll(float sizeSeconds, float depth, float rateHz, float attack, int blockLength,
                bool immediate) noexcept;
    void setRampTarget(Ramp& ramp, float target, bool immediate, int blockLength) const noexcept;
};

using QXVPlainDiffuser = QXVFixedDiffuser<3, 8, 0>;
using QXVShapedDiffuser = QXVFixedDiffuser<4, 8, 1>;

extern template class QXVFixedDiffuser<3, 8, 0>;
extern template class QXVFixedDiffuser<4, 8, 1>;
