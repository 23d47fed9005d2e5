#pragma once

#include "dsp/base/QXVDSPBase.h"

#include <array>
#include <memory>

// The distortion's stateless shaping algorithms: each maps a sample and an
// amount a (0..1) to a sample. Three families of six, each family a block
// with one smoothed parameter (the stage amount, linear) that owns its six
// algorithms and keeps one active. Audio thread; no allocation after construction.

struct BitReductionFunctionBase
{
    virtual ~BitReductionFunctionBase() = default;
    virtual void process(float& sample, float amount) noexcept = 0;
};

struct WavefoldReductionFunctionBase
{
    virtual ~WavefoldReductionFunctionBase() = default;
    virtual void process(float& sample, float amount) noexcept = 0;
};

struct WaveshapeReductionFunctionBase
{
    virtual ~WaveshapeReductionFunctionBase() = default;
    virtual void process(float& sample, float amount) noexcept = 0;
};

#define QXV_SHAPING_ALGORITHM(Name, Base)                                                                    \
    struct Name : Base                                                                                       \
    {                                                                                                        \
        void process(float& sample, float amount) noexcept override;                                         \
    }

QXV_SHAPING_ALGORITHM(algoBitCleanRound, BitReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoBitClassicSmooth, BitReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoBitInsig, BitReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoBitCrunch, BitReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoBitBlade, BitReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoBitFoldShred, BitReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoSineFold, WavefoldReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoEdgeFold, WavefoldReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoHarmonicFold, WavefoldReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoRubberFold, WavefoldReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoTeethFold, WavefoldReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoPlexusFold, WavefoldReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoSoftClip, WaveshapeReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoPulseClip, WaveshapeReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoBounceClip, WaveshapeReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoVertexCheb, WaveshapeReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoGrowlCheb, WaveshapeReductionFunctionBase);
QXV_SHAPING_ALGORITHM(algoResinCheb, WaveshapeReductionFunctionBase);

#undef QXV_SHAPING_ALGORITHM

// A family: its six algorithms, built at construction in index order, and the
// active one. Algorithm 0 is active from the start, so a stage that runs
// before its first selection is harmless. Parameter 0: the amount.
template <typename Base> class QXVShapingFamily : public QXVDSPBase<1>
{
public:
    static constexpr int numAlgorithms = 6;

    // Makes algorithm `index` (0..5, clamped) the active one.
    void select(int index) noexcept
    {
        index = index < 0 ? 0 : (index >= numAlgorithms ? numAlgorithms - 1 : index);
        if (index == selectedIndex)
            return;
        selectedIndex = index;
        activeAlgorithm = algorithms[static_cast<size_t>(index)].get();
    }

    // The amount ramps (or is set at once with smoothing off).
    void setAmount(float amount) noexcept
    {
        if (smoothingEnabled)
            parameters[0].setTargetValue(amount);
        else
            parameters[0].setValueAndTarget(amount);
    }

    // One step of the amount, then the active algorithm on the left and the right sample.
    void processStereo(float& left, float& right) noexcept
    {
        const float amount = parameters[0].getNextValue();
        activeAlgorithm->process(left, amount);
        activeAlgorithm->process(right, amount);
    }

    int selectedIndex = 0;
    std::array<std::unique_ptr<Base>, numAlgorithms> algorithms;
    Base* activeAlgorithm = nullptr;

protected:
    template <typename... Algorithms> void build()
    {
        size_t i = 0;
        ((algorithms[i++] = std::make_unique<Algorithms>()), ...);
        activeAlgorithm = algorithms[0].get();
    }
};

class QXVBitDegredation : public QXVShapingFamily<BitReductionFunctionBase>
{
public:
    QXVBitDegredation();
};

class QXVWavefoldDegredation : public QXVShapingFamily<WavefoldReductionFunctionBase>
{
public:
    QXVWavefoldDegredation();
};

class QXVWaveshapeDegredation : public QXVShapingFamily<WaveshapeReductionFunctionBase>
{
public:
    QXVWaveshapeDegredation();
};
