#pragma once

#include "dsp/QXVDynamics.h"
#include "dsp/QXVPlenthReverb.h"
#include "nodes/QXVEffectNode.h"

// The reverb effect of an effect slot (type 3, module 62 + 13k): the frame
// around a predelay with feedback, a modulated early-reflection diffuser and a
// plate tail, with balance and width, and a ducker that lowers the reverb
// while the dry input plays. Its reset clears the plate in place (no
// allocation); only prepare creates the plate, and a prepare whose creation
// fails keeps the plate there was (without any, the late path is silent and
// one warning is logged).
class QXVPlenthReverbNode final : public QXVEffectNode
{
public:
    static constexpr int nodeTypeNumber = 3;

    enum Row : int
    {
        inputGain,
        outputGain,
        dryWet,
        size,
        decay,
        earlyLateBalance,
        diffusionSendAmount,
        damping,
        attack,
        modDepth,
        modRate,
        highpass,
        lowpass,
        highShelfFreq,
        highShelfGain,
        predelayFeedback,
        width,
        numRows
    };

    QXVPlenthReverbNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVPlenthReverbNode() override;

    // A start sets the gains and the mix at once, places the chorus's LFOs on
    // the host position and clears the reverb when "NODE_START_RESET" is on
    // or a reset is latched; the reverb's own values keep their ramps.
    void resyncToHost() override;
    // A reactivation clears the reverb and the ducker and re-phases the chorus; a jump changes nothing.
    void onReset(bool positionJumped) override;

    // The running reverb (audio thread, or tests while nothing processes).
    const QXVPlenthReverb& getReverb() const noexcept { return reverb; }
    QXVPlenthReverb& getReverbForTesting() noexcept { return reverb; }
    // The predelay time of the last block, seconds.
    float getPredelaySeconds() const noexcept { return predelaySeconds; }
    // Test hook: the reverb output skips the ducker.
    bool duckerOffForTesting = false;

protected:
    void prepareEffect(double sampleRate, int maximumBlockSize) override;
    void processEffect(float* left, float* right, int numSamples, bool inputClear) noexcept override;
    void clearEffect() noexcept override;
    void alignToHostPosition(double positionInSamples) noexcept override;
    int getTailSamples() const noexcept override;

private:
    float computePredelaySeconds() noexcept;

    QXVPlenthReverb reverb;
    QXVDynamicsAmp ducker;
    float predelaySeconds = 0.0f;
    bool warnedWithoutPlate = false;
};
