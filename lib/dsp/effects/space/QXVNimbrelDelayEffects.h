#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/blocks/QXVDryWet.h"
#include "dsp/effects/common/QXVModulationBlocks.h"
#include "dsp/effects/motion/QXVFrequencyShifter.h"
#include "dsp/effects/motion/QXVSimpleChorus.h"
#include "dsp/effects/space/QXVFixedDiffuser.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The delay effect's colour stage: one stereo sample in, one out, in one of
// six modes (0 wobble, 1 diffusion, 2 chorus, 3 phaser, 4 flanger, 5
// frequency shift), driven by a depth, a rate and a width. The modulation
// sources move once per block (update); the building blocks glide between the
// block values with their own ramps. Parameter 0: the depth.
// Audio thread, but prepare.
class QXVNimbrelDelayEffects : public QXVDSPBase<1>
{
public:
    enum Mode : int
    {
        wobble = 0,
        diffusion = 1,
        chorusMode = 2,
        phaserMode = 3,
        flangerMode = 4,
        frequencyShift = 5,
        numModes = 6
    };
    static constexpr int phaserStagesInUse = 4;

    QXVNimbrelDelayEffects();

    void prepare(float newSampleRate, float newBlockSize) override;

    // Once per block, also while the stage is bypassed: a mode different from
    // the last one resets every mode first. `newMode` is expected within
    // 0..5 (the node clamps it); it is clamped here again.
    void update(int newMode, float depth, float rate, float width, int routing, int blockLength) noexcept;

    void processSample(float& left, float& right) noexcept;

    // Places the active mode's modulation sources at a host position in samples.
    void syncPhases(double position) noexcept;

    // One mode's reset (O(1) or a few short lines; no allocation).
    void resetMode(int which) noexcept;
    void resetAllModes() noexcept;

    int mode = numModes;
    float depthValue = 0.5f;
    float rateValue = 0.5f;
    float widthValue = 0.0f;
    int routing = 0;

    QXVFrequencyShifter shifter;
    QXVVibrato vibrato;
    QXVSimpleChorus chorus;
    QXVPlainDiffuser diffuser;
    QXVSimplePhaser phaser;
    int phaserActiveStages = QXVSimplePhaser::numStages;
    float phaserMemoryLeft = 0.0f;
    float phaserMemoryRight = 0.0f;
    juce::NormalisableRange<float> qRange;
    QXVSimpleFlanger flanger;
    QXVDryWet mix;

    // Values the tests read: the last block's stage frequencies, comb frequencies and phaser resonance.
    float lastPhaserFrequencies[2] = {0.0f, 0.0f};
    float lastCombFrequencies[2] = {0.0f, 0.0f};
    float lastPhaserPositions[2] = {0.0f, 0.0f};
    float lastResonance = 0.0f;

private:
    void updateMode(int blockLength) noexcept;
    static float readLine(const QXVStereoDelayLine& line, int channel, float position) noexcept;
};
