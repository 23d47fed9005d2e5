/*
 * Runs a stereo sample through one or two distortion passes. setParameters stores the block's
 * settings and pushes them into the objects of the active passes; processSample then gives stages
 * 1 and 0 the same input and lets one summer per channel join their outputs. The two entries of
 * stages are working storage shared by both passes, while each pass has its own shaping objects
 * and summers. prepare comes before processing, and a new algorithm or amount takes effect through
 * setParameters.
 */
#include "QXVMultiJorvinDistortion.h"

#include <algorithm>

namespace
{
using Family = QXVMultiJorvinDistortion::Family;

// Integer division gives the family: algorithm 14 gives 14 / 6 = 2, noise, and
// selectStageAlgorithm then finds index 14 - 12 = 2 inside it.
int kindOf(int algorithm) noexcept
{
    return std::clamp(algorithm / QXVMultiJorvinDistortion::algorithmsPerFamily, 0,
                      QXVMultiJorvinDistortion::numFamilies - 1);
}

// prepare and setSmoothingEnabled both reach a pass through this list, so an object added to
// QXVDistortionPass but not here would stay unprepared and keep its own smoothing flag.
template <typename Visit> void forEachObject(QXVDistortionPass& pass, Visit&& visit)
{
    visit(pass.leftSummer);
    visit(pass.rightSummer);
    for (size_t s = 0; s < 2; ++s)
    {
        visit(pass.bitStages[s]);
        visit(pass.wavefoldStages[s]);
        visit(pass.waveshapeStages[s]);
        visit(pass.leftNoise[s]);
        visit(pass.rightNoise[s]);
        visit(pass.leftSample[s]);
        visit(pass.rightSample[s]);
    }
}

float held(float x) noexcept
{
    return std::clamp(x, -QXVMultiJorvinDistortion::largestInput, QXVMultiJorvinDistortion::largestInput);
}
} // namespace

void QXVMultiJorvinDistortion::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    for (auto& pass : passes)
        forEachObject(pass, [&](auto& object) { object.prepare(newSampleRate, newBlockSize); });
}

void QXVMultiJorvinDistortion::setSmoothingEnabled(bool enabled) noexcept
{
    smoothingEnabled = enabled;
    for (auto& pass : passes)
        forEachObject(pass, [enabled](auto& object) { object.smoothingEnabled = enabled; });
}

void QXVMultiJorvinDistortion::setParameters(float stage1Amount, float stage0Amount, float blendPosition,
                                             int stage1Algorithm, int stage0Algorithm, int newPassCount,
                                             bool crossfade, bool immediate) noexcept
{
    // Any count below 2, zero and negatives included, means one pass.
    passCount = newPassCount >= 2 ? 2u : 1u;
    stages[1].amount = stage1Amount;
    stages[0].amount = stage0Amount;
    stages[1].algorithm = std::clamp(stage1Algorithm, 0, numAlgorithms - 1);
    stages[0].algorithm = std::clamp(stage0Algorithm, 0, numAlgorithms - 1);
    // An idle second pass keeps its old settings until a call asks for two passes. Unless that
    // call is immediate or smoothing is off, its blend then ramps from the old position.
    for (int p = 0; p < static_cast<int>(passCount); ++p)
    {
        auto& pass = passes[static_cast<size_t>(p)];
        for (auto* summer : {&pass.leftSummer, &pass.rightSummer})
        {
            if (immediate || !summer->smoothingEnabled)
                summer->parameters[0].setValueAndTarget(blendPosition);
            else
                summer->parameters[0].setTargetValue(blendPosition);
            summer->crossfadeMode = crossfade;
        }
        // Reads the amounts and algorithms stored above, so it has to follow them. The immediate
        // flag does not reach the amounts.
        selectStageAlgorithm(p, 0);
        selectStageAlgorithm(p, 1);
    }
}

void QXVMultiJorvinDistortion::selectStageAlgorithm(int p, int s) noexcept
{
    auto& stage = stages[static_cast<size_t>(s)];
    auto& pass = passes[static_cast<size_t>(p)];
    const auto i = static_cast<size_t>(s);
    // Kept in the stage so that processStage can switch on it for every sample without dividing
    // again.
    stage.kind = kindOf(stage.algorithm);
    const int index = stage.algorithm - stage.kind * algorithmsPerFamily;
    switch (stage.kind)
    {
    case Family::bitReduction:
        pass.bitStages[i].setAmount(stage.amount);
        pass.bitStages[i].select(index);
        break;
    case Family::wavefold:
        pass.wavefoldStages[i].setAmount(stage.amount);
        pass.wavefoldStages[i].select(index);
        break;
    case Family::noise:
        for (auto* noise : {&pass.leftNoise[i], &pass.rightNoise[i]})
        {
            noise->setAmount(stage.amount);
            noise->variant = index;
        }
        break;
    case Family::waveshape:
        pass.waveshapeStages[i].setAmount(stage.amount);
        pass.waveshapeStages[i].select(index);
        break;
    default:
        for (auto* sample : {&pass.leftSample[i], &pass.rightSample[i]})
        {
            sample->setAmount(stage.amount);
            sample->variant = index;
        }
        break;
    }
}

void QXVMultiJorvinDistortion::processStage(int p, int s) noexcept
{
    auto& stage = stages[static_cast<size_t>(s)];
    auto& pass = passes[static_cast<size_t>(p)];
    const auto i = static_cast<size_t>(s);
    // The limit acts on the stage's copy only; the summer still receives the pass input as it
    // came.
    stage.left = held(stage.left);
    stage.right = held(stage.right);
    switch (stage.kind)
    {
    case Family::bitReduction:
        pass.bitStages[i].processStereo(stage.left, stage.right);
        break;
    case Family::wavefold:
        pass.wavefoldStages[i].processStereo(stage.left, stage.right);
        break;
    case Family::noise:
        pass.leftNoise[i].processSample(stage.left);
        pass.rightNoise[i].processSample(stage.right);
        break;
    case Family::waveshape:
        pass.waveshapeStages[i].processStereo(stage.left, stage.right);
        break;
    case Family::sampleReduction:
        pass.leftSample[i].processSample(stage.left);
        pass.rightSample[i].processSample(stage.right);
        break;
    default:
        break;
    }
}

void QXVMultiJorvinDistortion::processSample(float& left, float& right) noexcept
{
    bool parity = true;
    for (int p = 0; p < static_cast<int>(passCount); ++p)
    {
        // Tested before each pass, so a first pass that ends in silence on both channels also
        // skips the second. One silent channel is not enough to stop.
        if (left == 0.0f && right == 0.0f)
            break;
        stages[1].left = stages[0].left = left;
        stages[1].right = stages[0].right = right;
        processStage(p, 1);
        processStage(p, 0);
        auto& pass = passes[static_cast<size_t>(p)];
        pass.leftSummer.processSample(left, stages[1].left, stages[0].left);
        pass.rightSummer.processSample(right, stages[1].right, stages[0].right);
        // The flip makes a second pass see the waveform upside down: a first result of 0.3 enters
        // it as -0.3, so the stages swap the halves they shape.
        left = -left;
        right = -right;
        parity = !parity;
    }
    // An odd number of flips is left after one completed pass; two passes have already cancelled
    // theirs.
    if (!parity)
    {
        left = -left;
        right = -right;
    }
}
