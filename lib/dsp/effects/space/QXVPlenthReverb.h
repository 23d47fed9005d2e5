#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/effects/common/QXVModulationBlocks.h"
#include "dsp/effects/motion/QXVSimpleChorus.h"
#include "dsp/effects/space/QXVFixedDiffuser.h"
#include "dsp/effects/space/QXVSimpleDelay.h"
#include "dsp/filters/QXVIIRFilter.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "dsp/kit/voice/QXVPlateReverb.h"

#include <cstdint>

// The reverb effect's signal processing, sample by sample: a band-limited
// predelay with feedback, a chorus, early reflections from the shaped
// diffusion network through a high shelf, and a plate tank fed from a blend
// of both; the output blends early and late reflections and sets the width.
// Parameters (linear): 0 decay, 1 damping, 2 chorus blend (ramps of 50 ms),
// 3 early/late balance, 4 diffusion send, 5 width (the base ramp).
// Only prepare creates the plate tank; a creation that fails keeps the tank
// there was, and without any tank the late path gives 0. reset clears the
// tank in O(1) to what a fresh one is, without allocating.
// Audio thread, but prepare.
class QXVPlenthReverb : public QXVDSPBase<6>
{
public:
    struct Parameters
    {
        float predelaySeconds = 0.01f;
        float predelayFeedback = 0.0f;
        float size = 0.5f;
        float decay = 0.5f;
        float damping = 0.25f;
        float attack = 0.0f;
        float width = 1.0f;
        float earlyLateBalance = 0.5f;
        float diffusionSend = 1.0f;
        float modDepth = 0.25f;
        float modRate = 0.25f;
        float highpassFrequency = 120.0f;
        float lowpassFrequency = 18000.0f;
        int highpassType = QXVIIRType::highPass;
        int lowpassType = QXVIIRType::lowPass;
        float shelfFrequency = 5000.0f;
        float shelfGain = -6.0f;
    };

    QXVPlenthReverb();
    ~QXVPlenthReverb() override;
    QXVPlenthReverb(const QXVPlenthReverb&) = delete;
    QXVPlenthReverb& operator=(const QXVPlenthReverb&) = delete;

    void prepare(float newSampleRate, float newBlockSize) override;
    void reset() noexcept;
    // reset but for the modulation phases, which run on (the rest of a reverb whose tail has decayed).
    void clearSignal() noexcept;
    // Stands for n samples of silent input after clearSignal: the block's
    // settings taken, and the oscillators and every ramp moved on as n
    // processSample calls would move them; the signal state stays clear.
    void advanceSilent(const Parameters& newParameters, int n) noexcept;
    // What setParameters gives the early diffuser: its size in seconds and modulation depth (any thread).
    static void diffuserSettings(const Parameters& p, float& sizeSeconds, float& depth) noexcept;
    void setParameters(const Parameters& newParameters, int blockLength) noexcept;
    void processSample(float& left, float& right) noexcept;
    // A block of n samples in place, after setParameters for it. Once the
    // input has been exact zeros and everything before the plate (predelay,
    // chorus, diffuser) below 2^-24 for longer than that part can hold a
    // sound, that part rests: it is cleared and only moves on in time while
    // the input stays silent, and the plate alone rings (a fraction of the cost).
    void processBlock(float* left, float* right, int n) noexcept;
    bool isFrontResting() const noexcept { return frontResting; }
    // How long the part before the plate can hold a sound, in samples.
    double frontMemorySamples() const noexcept;

    bool hasPlate() const noexcept { return plate != nullptr; }
    const PlateReverb* getPlate() const noexcept { return plate; }

    // 0.99 sin(x pi / 2) through the [7/6] Pade sine, single precision.
    static float predelayFeedbackGain(float amount) noexcept;

    Parameters settings; // the set of the last setParameters
    float decayNow = 1.0f;
    float dampingNow = 1.0f;
    float plateSampleRate = 44100.0f;
    QXVSimpleDelay predelay;
    QXVSimpleChorus chorus;
    QXVShapedDiffuser diffuser;
    QXVMultiFilter<0, QXVIIRFilter> highpass;
    QXVMultiFilter<0, QXVIIRFilter> lowpass;
    QXVMultiFilter<0, QXVIIRFilter> highShelf;
    bool predelayFiltered = true;
    float outputTrim = 0.25f;
    // Test hook: the early reflections leave the output blend as 0.
    bool silenceEarlyOutputForTesting = false;
    // Test hook: the part before the plate never rests.
    bool frontRestEnabled = true;

private:
    // The part before the plate: its signal cleared, its positions kept.
    void clearFront() noexcept;
    // That part moved on by n silent samples (ramps, lines, oscillators);
    // the reverb's own six ramps too when ownRamps.
    void advanceFront(int n, bool ownRamps) noexcept;
    // One sample of the plate alone, the part before it silent.
    void processLateSample(float& left, float& right) noexcept;
    // The decay and damping ramps stepped and the plate fed one sample.
    void processPlate(float input, float& lateL, float& lateR) noexcept;
    void blendOutput(float eL, float eR, float lateL, float lateR, float& left, float& right) noexcept;

    PlateReverb* plate = nullptr;
    std::int64_t frontQuietSamples = 0;
    bool frontResting = false;
};
