/*
 * Renders one synth voice: five sound sources, two filters and an amp stage, sample by sample or
 * in settled spans. renderNextBlock copies the node's switches, then per step takes the amp level,
 * runs a control tick when the control counter stands at 0, and offers the stretch to
 * renderSettledSpan before falling back to renderSampleAfterTick. Both paths share the counter,
 * peak levels, modulation inputs and smoothers, so each has to leave them as the other would.
 * noteStarted takes over state from the previous voice and records how the note begins; the
 * modules start at the note's first control tick. prepare must come first, as it finds the nodes
 * that all of this reads.
 */
#include "QXVTessalySynthVoice.h"

#include "constants/QXVParameterNames.h"
#include "constants/QXVSynthKeys.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "nodes/QXVADSRNode.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "nodes/QXVNodeLookup.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The handler is tested together with the flag because callers dereference voicedModsHandler right
// after this returns true.
bool isPrepared(const QXVProcessorNodeBase* source) noexcept
{
    return source != nullptr && source->prepared.load(std::memory_order_relaxed) &&
           source->voicedModsHandler != nullptr;
}

// The amp envelope's level in dB (0..1 onto -24..0 dB) as a gain that falls
// linearly to silence between -12 and -24 dB.
float envelopeGain(float value) noexcept
{
    const float decibels = 24.0f * value - 24.0f;
    // The negated comparison also sends a NaN to 0. A value of 0.75 is -6 dB and gives about 0.5;
    // 0.25 is -18 dB, about 0.126, which the next step halves (6 / 12) to about 0.063.
    if (!(decibels > -24.0f))
        return 0.0f;
    float gain = std::pow(10.0f, 0.05f * decibels);
    if (decibels < -12.0f)
        gain *= (decibels + 24.0f) / 12.0f;
    return gain;
}

// A span's meter values: raises peak to the largest |x| of n samples and, with
// a sum, adds each |x| / divisor to it in double precision, in four running
// sums side by side (the per-sample path adds them one by one: the sums agree
// within rounding). Without a sum (a meter that keeps peaks only) no quotient is made.
template <bool withSum>
void meterSpan(const float* x, int n, float divisor, float& peak, double* sum) noexcept
{
    // The index is shared by the vector loop and the plain loop after it: with n = 10 the first
    // takes 8 samples in two steps and the second the last 2. Without SSE2, or with n below 4, the
    // plain loop does everything.
    int i = 0;
    float top = peak;
    double total = 0.0;
    if constexpr (withSum)
        total = *sum;
#if defined(__SSE2__)
    if (n >= 4)
    {
        // Masking off the sign bit gives |x| in all four lanes without a branch.
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 by = _mm_set1_ps(divisor);
        __m128 high = _mm_set1_ps(top);
        __m128d low2 = _mm_setzero_pd(), high2 = _mm_setzero_pd();
        for (; i + 4 <= n; i += 4)
        {
            const __m128 a = _mm_and_ps(_mm_loadu_ps(x + i), magnitude);
            // max(a, high) keeps high where a is not larger, as std::max(high, a) does.
            high = _mm_max_ps(a, high);
            if constexpr (withSum)
            {
                const __m128 q = _mm_div_ps(a, by);
                // The quotients are widened to double before they are added. The conversion takes
                // the two lower lanes only, so the line after moves the upper two down first.
                low2 = _mm_add_pd(low2, _mm_cvtps_pd(q));
                high2 = _mm_add_pd(high2, _mm_cvtps_pd(_mm_movehl_ps(q, q)));
            }
        }
        alignas(16) float tops[4];
        _mm_store_ps(tops, high);
        for (const float t : tops)
            top = std::max(top, t);
        if constexpr (withSum)
        {
            alignas(16) double sums[2];
            _mm_store_pd(sums, _mm_add_pd(low2, high2));
            total += sums[0] + sums[1];
        }
    }
#endif
    for (; i < n; ++i)
    {
        const float a = std::abs(x[i]);
        top = std::max(top, a);
        if constexpr (withSum)
            total += a / divisor;
    }
    peak = top;
    if constexpr (withSum)
        *sum = total;
}

// An S-shaped curve from 0 to 1 with flat ends: 0.5 gives sin(45°) squared, which is 0.5. The
// clamp turns a slightly negative input into 0 instead of a small positive square.
float squaredSine(float x) noexcept
{
    const float s = juce::jlimit(0.0f, 1.0f, std::sin(x * juce::MathConstants<float>::halfPi));
    return s * s;
}
} // namespace

QXVTessalySynthVoice::QXVTessalySynthVoice(QXVProcessorInterface* processor, int index, bool displayVoice)
    : QXVProcessorAccess(processor), isDisplayVoice(displayVoice), wavetable1Module(displayVoice),
      wavetable2Module(displayVoice)
{
    // Each modulation source adds at most one follower, so with this reserve the push_back calls
    // in prepare never have to grow the list.
    envelopeFollowerNodes.reserve(numModulationSources);
    noiseState.setSeedRandomly();
    voiceIndex = index;
    for (auto* level : {&wavetable1Module.level, &wavetable2Module.level, &granularModule.level,
                        &smartSubModule.level, &samplerModule.level, &outputGainModule.outputGain})
        setGainFloor(*level, -48.0f);
    setGainFloor(granularModule.oscillator.granularGain, -300.0f);
    setGainFloor(samplerModule.oscillator.innerGain, -300.0f);
}

QXVTessalySynthVoice::~QXVTessalySynthVoice() = default;

// Without a parameter handler, as before prepare or when no synth node was found, the value comes
// back unchanged.
float QXVParameterRandomOffsets::applyRandomOffset(int row, float value, float amount) noexcept
{
    return parameters != nullptr ? parameters->applyRandomOffset(row, value, amount) : value;
}

// An index outside 0..5 falls back to 256 steps, the same as index 5.
int QXVTessalySynthVoice::controlStepsForRateIndex(int rateIndex) noexcept
{
    static constexpr int steps[] = {8, 16, 32, 64, 128, 256};
    return rateIndex >= 0 && rateIndex <= 5 ? steps[rateIndex] : 256;
}

// The step count is meant for 44.1 kHz and stretched with the rate, so a tick covers about the
// same time at any rate: index 2 gives 32 samples at 44.1 kHz and 69 at 96 kHz (69.66 cut off).
// Lower rates are treated as 44.1 kHz, so the interval never drops below 8.
int QXVTessalySynthVoice::controlIntervalFor(int rateIndex, double sampleRate) noexcept
{
    const float rate = std::max(44100.0f, static_cast<float>(sampleRate));
    return static_cast<int>(static_cast<float>(controlStepsForRateIndex(rateIndex)) * rate / 44100.0f);
}

void QXVTessalySynthVoice::applyControlRate(int rateIndex) noexcept
{
    // An unchanged index returns before the counter is touched, so repeated calls do not disturb
    // running intervals.
    if (rateIndex == controlRateIndex)
        return;
    controlInterval = controlIntervalFor(rateIndex, getSampleRate());
    // The count restarts because one left from a longer interval could already lie past the last
    // sample of the new one, and the end-of-interval test compares for equality. The next rendered
    // sample then runs a control tick.
    controlCounter = 0;
    controlRateIndex = rateIndex;
}

// Null until prepare has found the synth node; noteStarted stops early on that, and clearNote
// skips the note order.
QXVTessalyNode_VoiceHandler* QXVTessalySynthVoice::handler() const noexcept
{
    return synthNode != nullptr ? &synthNode->getVoiceHandler() : nullptr;
}

const QXVADSR* QXVTessalySynthVoice::getAmpEnvelope() const noexcept
{
    return ampEnvelopeNode != nullptr ? ampEnvelopeNode->envelopeOf(voiceIndex) : nullptr;
}

// Looks up the nodes this voice talks to, then prepares the modules and the rate-dependent
// lengths. It can run again for a new rate, so whatever it gathers is rebuilt from scratch.
void QXVTessalySynthVoice::prepare(float sampleRate, int blockSize)
{
    setCurrentSampleRate(static_cast<double>(sampleRate));

    if (nodeLookup != nullptr)
    {
        ampEnvelopeNode = nodeLookup->nodeAs<QXVADSRNode>(7, "QXVADSRNode");
        if (ampEnvelopeNode != nullptr)
            ampEnvelopeNode->isAmpEnvelope = true;
        // Emptied first so that another prepare does not list the followers twice. A follower's
        // position here is its slot in followerSources and in both level stores.
        envelopeFollowerNodes.clear();
        synthNode = nodeLookup->nodeAs<QXVTessalyNode>(QXVTessalyNode::synthModuleNumber, "QXVTessalyNode");
        for (int k = 0; k < numModulationSources; ++k)
        {
            auto* source = nodeLookup->node(firstModulationSource + k);
            // Stored even when null, so that the array index stays equal to the source number;
            // users test each entry with isPrepared.
            modulationSources[static_cast<size_t>(k)] = source;
            if (auto* follower = dynamic_cast<QXVSynthEnvelopeFollowerNode*>(source))
                envelopeFollowerNodes.push_back(follower);
        }
        midiManipulatorNode = nodeLookup->nodeAs<QXVMidiManipulatorNode>(51, "QXVMidiManipulatorNode");
    }
    granularRandomOffsets.parameters = synthNode != nullptr ? synthNode->parameterHandler.get() : nullptr;
    granularModule.oscillator.randomiser = &granularRandomOffsets;

    // The band limit follows the host's rate, which differs while the graph runs oversampled.
    auto* host = processorInterface != nullptr ? processorInterface->getProcessor() : nullptr;
    const auto hostRate = host != nullptr ? static_cast<float>(host->getSampleRate()) : 0.0f;
    // A missing host or a reported rate of 0 leaves the oscillators' present host rate alone.
    for (auto* module : {&wavetable1Module, &wavetable2Module})
        if (hostRate > 0.0f)
            module->oscillator.hostRate = hostRate;

    const auto block = static_cast<float>(blockSize);
    // Solo gains ramp over 50 ms, which is 2400 samples at 48 kHz.
    const int soloRamp = static_cast<int>(std::floor(0.05 * static_cast<double>(sampleRate)));
    const auto prepareModule = [&](auto& module)
    {
        module.prepare(sampleRate, block);
        module.soloGain.prepare(sampleRate, block);
        setRampLengthOf(module.soloGain, soloRamp);
    };
    prepareModule(wavetable1Module);
    prepareModule(wavetable2Module);
    prepareModule(granularModule);
    prepareModule(smartSubModule);
    prepareModule(samplerModule);
    prepareModule(filter1Module);
    prepareModule(filter2Module);
    prepareModule(outputGainModule);

    // Pitch bend glides over 12.5 ms, which is 600 samples at 48 kHz.
    pitchBendSmoother.reset(static_cast<int>(std::floor(0.0125 * static_cast<double>(sampleRate))));

    // The interval follows the rate; the state keeps only the index.
    controlInterval = controlIntervalFor(controlRateIndex, sampleRate);
    controlCounter = 0;
}

//==============================================================================
void QXVTessalySynthVoice::flushFeedbackCopy(int source) noexcept
{
    // Carries out a feedback copy that setModulationInputOf only marked as due. It has to run
    // before the oscillator writes its next output, since the copy reads the output arrays as they
    // stand. The source must be 0 or 1; another number would be taken for wavetable 2.
    auto& pending = feedbackCopyPending[static_cast<size_t>(source)];
    if (!pending)
        return;
    pending = false;
    auto& core = (source == 0 ? wavetable1Module : wavetable2Module).oscillator.wavetable;
    core.modInputLeft = core.voiceOutput;
    core.modInputRight = core.voiceOutputRight;
}

// Which modules continue the previous voice's sound depends on the play mode. Polyphonic play
// hands over the smart sub alone; mono adds the wavetables, filters and output gain; mono with
// legato adds the granular source and sampler too. Called from noteStarted while the previous
// voice is still active, before mono play clears or fades it.
void QXVTessalySynthVoice::takeOverModules(QXVTessalySynthVoice& previous, bool mono, bool legato) noexcept
{
    // What the previous voice's wavetables take as their input next is handed over as it stands.
    previous.flushFeedbackCopy(0);
    previous.flushFeedbackCopy(1);
    const auto takeOver = [](auto& mine, auto& theirs)
    {
        mine.copyStateFrom(&theirs);
        mine.captureSettingsFrom(&theirs);
        mine.takeOverSoloGain(theirs);
        // Marks the module so that its next settings update applies the settings captured here,
        // which keeps the continued sound from jumping to fresh values.
        mine.useCapturedSettings = true;
    };
    if (!mono)
    {
        takeOver(smartSubModule, previous.smartSubModule);
        return;
    }
    if (legato)
    {
        takeOver(granularModule, previous.granularModule);
        takeOver(samplerModule, previous.samplerModule);
    }
    takeOver(wavetable1Module, previous.wavetable1Module);
    takeOver(wavetable2Module, previous.wavetable2Module);
    takeOver(smartSubModule, previous.smartSubModule);
    takeOver(filter1Module, previous.filter1Module);
    takeOver(filter2Module, previous.filter2Module);
    takeOver(outputGainModule, previous.outputGainModule);
}

// Runs at the note-on, before the voice renders anything. It reads the previous voice from the
// back of noteOrder, so this voice may join that order only at the end. Copies from the previous
// voice come before the step that clears or fades it, and the sound itself starts later, in
// controlTick, which sees noteStartPending.
void QXVTessalySynthVoice::noteStarted()
{
    const auto& note = getCurrentlyPlayingNote();
    const int n = note.initialNote;

    // 1 to 3: what every note start resets, prepared or not.
    followerLeftLevels.clear();
    followerRightLevels.clear();
    // Makes the first rendered sample run a control tick, which completes the note start.
    controlCounter = 0;
    noteNumber = n;
    // Equal temperament around A4: note 69 gives 440 Hz, 81 gives 880 Hz and 57 gives 220 Hz.
    const float hz = 440.0f * std::pow(2.0f, (static_cast<float>(n) - 69.0f) / 12.0f);
    QXVHzVoiceModule* const hzModules[] = {&wavetable1Module, &wavetable2Module, &smartSubModule};
    // The wavetables and the sub glide in Hz, the other four modules in note numbers. Start equal
    // to target means no glide; the glide step further down moves the start alone.
    for (auto* module : hzModules)
        module->pitchStart = module->pitchTarget = hz;
    QXVNoteVoiceModule* const noteModules[] = {&granularModule, &samplerModule, &filter1Module,
                                               &filter2Module};
    for (auto* module : noteModules)
        module->pitchStart = module->pitchTarget = static_cast<float>(n);
    pitchBendSmoother.setCurrentAndTargetValue(static_cast<float>(note.totalPitchbendInSemitones));

    auto* voices = handler();
    if (voices == nullptr)
        return;

    // 5 to 8: the inputs and the previous voice.
    const auto& node = *synthNode;
    const int maxVoices = node.getStateInt(QXVSynthKeys::MaxNumVoices);
    const bool legato = node.getStateBool(QXVSynthKeys::LegatoModeActive);
    const int glideMode = node.getStateInt(QXVSynthKeys::GlideMode);
    const float glideTime = node.getParameterValueArrayEntry(QXVTessalyNode::glideTimeRow);
    const bool mono = maxVoices <= 1;
    // With no started note in the order, pool voice 0 stands in, so the reference is always valid.
    // It may be idle or this very voice, which the flags below sort out.
    auto& previous = voices->noteOrder.empty() ? *voices->voices[0] : *voices->noteOrder.back();
    const int j = previous.voiceIndex;
    const int i = voiceIndex;

    // a says that a different voice still sounds, its release included; s further asks that its
    // envelope is neither idle nor in release. If this voice itself was the newest, j equals i and
    // both are false.
    const bool a = j != i && previous.isActive();
    const auto* previousEnvelope = previous.getAmpEnvelope();
    const int previousSegment = previousEnvelope != nullptr ? previousEnvelope->segment : QXVADSR::idle;
    const bool segmentHeld = previousSegment != QXVADSR::idle && previousSegment != QXVADSR::release;
    const bool s = a && segmentHeld;

    bool glide = false;
    // A glide time of 0 rules out a glide in every mode. Mode 0 glides from another voice whose
    // envelope has not been released, mode 1 from another voice that still sounds, and mode 2 from
    // whatever pitch was left once a note has been played, even after silence or on the same
    // voice.
    if (glideTime > 0.0f)
    {
        if (glideMode == 0)
            glide = j != i && segmentHeld;
        else if (glideMode == 1)
            glide = a;
        else if (glideMode == 2)
            glide = voices->anyNoteStarted;
    }

    // Mono play continues any other voice that sounds; polyphonic play does so only with legato
    // on.
    const bool handOver = mono ? a : (legato && a);

    // 9: the note-start record.
    noteStartPending = true;
    noteStartState.mpeKeyModsActive = node.getStateBool(QXVSynthKeys::MPEKeyModsActive);
    noteStartState.monoMode = maxVoices < 2;
    noteStartState.legatoActive = legato;
    noteStartState.startsFresh = mono ? !a : true;
    // The one case without a retrigger is legato with the previous note's envelope still held; a
    // previous note already in release starts the sources anew.
    noteStartState.retrigger = !(legato && s);
    noteStartState.previousVoiceActive = a;
    noteStartState.previousVoiceSounding = s;
    noteStartState.glide = glide;
    noteStartState.glideTime = glideTime;
    noteStartState.previousVoiceIndex = j;

    // 10: the sources carry their running state over from the previous voice.
    if (handOver)
        for (int k = 0; k < numModulationSources; ++k)
        {
            // In polyphonic legato both voices go on sounding, so the new one keeps an amp
            // envelope of its own; the other sources copy theirs.
            if (!mono && k == ampEnvelopeSource)
                continue;
            auto* source = modulationSources[static_cast<size_t>(k)];
            if (isPrepared(source) && source->voicedModsHandler->onCopyVoiceState)
                source->voicedModsHandler->onCopyVoiceState(j, i);
        }

    // 11: the modules take over the previous voice's sound.
    if (handOver && &previous != this)
    {
        // These replace the levels cleared at the top, so a follower carries on from the old
        // voice. They are cleared again near the end unless this is a legato continuation.
        followerLeftLevels = previous.followerLeftLevels;
        followerRightLevels = previous.followerRightLevels;
        if (previous.isActive())
            takeOverModules(previous, mono, legato);
    }

    // 12: glides start from where the previous voice's pitches stand.
    if (glide)
    {
        // The current value is used, not the target, so a note that arrives in mid-glide continues
        // from the pitch reached so far. In glide mode 2 previous can be this voice, which then
        // glides from its own last pitch.
        wavetable1Module.pitchStart = previous.wavetable1Module.glide.getCurrentValue();
        wavetable2Module.pitchStart = previous.wavetable2Module.glide.getCurrentValue();
        smartSubModule.pitchStart = previous.smartSubModule.glide.getCurrentValue();
        granularModule.pitchStart = previous.granularModule.glide.getCurrentValue();
        samplerModule.pitchStart = previous.samplerModule.glide.getCurrentValue();
        filter1Module.pitchStart = previous.filter1Module.glide.getCurrentValue();
        filter2Module.pitchStart = previous.filter2Module.glide.getCurrentValue();
    }

    // 13: every prepared source hears of the note.
    for (auto* source : modulationSources)
    {
        if (!isPrepared(source))
            continue;
        auto& mods = *source->voicedModsHandler;
        if (i >= 0 && i < QXVNodeHandler_VoicedMods::maxVoices)
            mods.activeVoices.set(static_cast<size_t>(i));
        mods.voiceOrder.moveToEnd(i);
        if (!mods.onNoteStarted)
            continue;
        const auto v = static_cast<size_t>(i);
        // The idle values go in before onNoteStarted, so values of the voice's last note are gone
        // and those the callback sets remain. A list too short for this voice is left alone.
        for (auto* values : {&mods.voiceValues, &mods.lastVoiceValues, &mods.voiceStartValues})
            if (v < values->size())
                (*values)[v] = mods.idleValue;
        mods.onNoteStarted(i, note, noteStartState);
    }

    if (mono)
    {
        // 14: one voice sounds in mono play.
        for (auto* other : siblingVoices)
        {
            if (other == nullptr || other == this || !other->isActive())
                continue;
            const auto* envelope = other->getAmpEnvelope();
            // A voice is cut at once when legato has handed its sound over, when its note has not
            // rendered yet, or when there is no attack to fade under. Otherwise it fades out while
            // the new note rises. The flag tests come first so that the envelope is read only when
            // it is not null.
            if (legato || other->noteStartPending || envelope == nullptr || envelope->attackSamples <= 0)
                other->clearNote();
            else
                other->startStealFade();
        }
    }
    else
    {
        // 15: only the newest voice's smart sub keeps sounding.
        if (node.getStateBool(QXVSynthKeys::SmartOscAlwaysMono) && a)
            previous.smartSubModule.fade.start();
        // 16: one voice per note.
        if (node.getStateBool(QXVSynthKeys::LimitToOneVoicePerNote))
            for (auto* other : siblingVoices)
                if (other != nullptr && other != this && other->isActive() && !other->isStealFading() &&
                    other->getCurrentlyPlayingNote().initialNote == n)
                    other->startStealFade();
    }

    // 17: the copied follower levels stay only for a legato continuation.
    if (!(legato && s))
    {
        followerLeftLevels.clear();
        followerRightLevels.clear();
    }

    // 18, 19.
    noteActive = true;
    // Only now does this voice become the newest, since the steps above read the back of the order
    // as the previous voice. applyVoiceCount comes last so that it counts this note and takes
    // older ones first.
    voices->noteOrder.moveToEnd(this);
    voices->lastNoteNumber = static_cast<float>(n);
    voices->anyNoteStarted = true;
    voices->applyVoiceCount();
}

// Passes the release on to the modulation sources. With a tail allowed the voice goes on rendering
// until noteEndsAfter finds it silent; without one it is cleared here, after the sources have
// heard of the release.
void QXVTessalySynthVoice::noteStopped(bool allowTailOff)
{
    if (!isActive())
        return;
    const auto& note = getCurrentlyPlayingNote();
    const auto i = static_cast<size_t>(voiceIndex);
    for (int k = 0; k < numModulationSources; ++k)
    {
        auto* source = modulationSources[static_cast<size_t>(k)];
        // During a steal fade the amp envelope is not told of the release, so its level goes on
        // unchanged under the fade.
        if (!isPrepared(source) || (k == ampEnvelopeSource && isStealFading()))
            continue;
        auto& mods = *source->voicedModsHandler;
        if (i < mods.activeVoices.size() && mods.activeVoices.test(i) && mods.onNoteReleased)
            mods.onNoteReleased(voiceIndex, note);
    }
    if (!allowTailOff)
        clearNote();
}

// Ends the note at once, without a fade, and frees the voice. The sources hear of it before
// clearCurrentNote. Afterwards noteActive is false, and the rest of the block only moves the bend
// on.
void QXVTessalySynthVoice::clearNote() noexcept
{
    const auto note = getCurrentlyPlayingNote();
    const auto i = static_cast<size_t>(voiceIndex);
    for (auto* source : modulationSources)
    {
        if (!isPrepared(source))
            continue;
        auto& mods = *source->voicedModsHandler;
        if (i >= mods.activeVoices.size() || !mods.activeVoices.test(i))
            continue;
        // The voice leaves the source's order before onVoiceStopped, so the callback finds an
        // order without it and can tell from lastStoppedVoice which one went.
        mods.voiceOrder.remove(voiceIndex);
        mods.lastStoppedVoice = voiceIndex;
        if (mods.onVoiceStopped)
            mods.onVoiceStopped(voiceIndex, note);
    }
    clearCurrentNote();
    granularModule.oscillator.resetGrains();
    wavetable1Module.active = wavetable2Module.active = granularModule.active = smartSubModule.active =
        samplerModule.active = filter1Module.active = filter2Module.active = outputGainModule.active = false;
    // Rendering looks at these flags directly, so a fade left active could act on the voice's next
    // note.
    outputGainModule.fade.fadeActive = false;
    smartSubModule.fade.fadeActive = false;
    noteActive = false;
    if (auto* voices = handler())
        voices->noteOrder.remove(this);
}

//==============================================================================
namespace
{
namespace Keys = QXVSynthKeys;

// Each voice's amp level is multiplied by this and the output meters divide by it again, so a
// summed sample of 1 at full amp and 0 dB output gain reads as 1.
constexpr float headroom = 0.23570226f; // 1 / (3 sqrt 2)

// The decibel map of the amp envelope: 0..1 onto -24..0 dB, as a gain that
// falls linearly to silence between -12 and -24 dB.
float mappedGain(float value) noexcept
{
    return envelopeGain(value);
}

// A snapshot value as a table index: halves to even, held to the range; not finite: 0.
int tableIndex(float value, int low, int high) noexcept
{
    // Converting a NaN to int would be undefined, so it is caught first. The 0 returned can lie
    // below low, which is why the unison counts are raised to 1 afterwards. Halves go to even: 2.5
    // becomes 2 and 3.5 becomes 4.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(
        std::nearbyint(juce::jlimit(static_cast<float>(low), static_cast<float>(high), value)));
}

// mode is a key into the node's state, while the other three are rows of its parameter values; the
// two must not be mixed up.
struct TuningRows
{
    int mode, freeNote, ratio, scaleOffset;
};

int synthRowOf(const char* name) noexcept
{
    return QXVTessalyNode::rowNamed(name);
}

// Per source (wavetable 1, wavetable 2, granular, smart sub, sampler) its tuning rows.
const std::array<TuningRows, 5>& tuningRows() noexcept
{
    static const std::array<TuningRows, 5> table{{
        {Keys::Wavetable1TuningMode, synthRowOf("Wavetable1FreeTuningNote"),
         synthRowOf("Wavetable1RatioTuning"), synthRowOf("Wavetable1ScaleTuningOffset")},
        {Keys::Wavetable2TuningMode, synthRowOf("Wavetable2FreeTuningNote"),
         synthRowOf("Wavetable2RatioTuning"), synthRowOf("Wavetable2ScaleTuningOffset")},
        {Keys::GranularTuningMode, synthRowOf("GranularFreeTuningNote"), synthRowOf("GranularRatioTuning"),
         synthRowOf("GranularScaleTuningOffset")},
        {Keys::SmartOscTuningMode, synthRowOf("SmartOscFreeTuningNote"), synthRowOf("SmartOscRatioTuning"),
         synthRowOf("SmartOscScaleTuningOffset")},
        {Keys::SamplerTuningMode, synthRowOf("SamplerFreeTuningNote"), synthRowOf("SamplerRatioTuning"),
         synthRowOf("SamplerScaleTuningOffset")},
    }};
    return table;
}

// The unison-count rows of wavetable 1, wavetable 2 and the sampler.
const std::array<int, 3>& unisonRows() noexcept
{
    static const std::array<int, 3> table{synthRowOf("Wavetable1UnisonCount"),
                                          synthRowOf("Wavetable2UnisonCount"),
                                          synthRowOf("SamplerUnisonCount")};
    return table;
}

// Keys into the node's state for one source's switches. takeRenderSettings copies what they point
// to into renderSettings, at the same index.
struct SourceKeys
{
    int active, modSource, modType, directOut, filter1, filter2;
};
// In the order of sourceSamples: wavetable 1, wavetable 2, granular, smart sub, sampler.
constexpr SourceKeys sourceKeys[QXVTessalySynthVoice::numSourceModules] = {
    {Keys::Wavetable1Active, Keys::Wavetable1ModSource, Keys::Wavetable1ModType,
     Keys::Wavetable1DirectOutActive, Keys::Filter1_ProcessTable1, Keys::Filter2_ProcessTable1},
    {Keys::Wavetable2Active, Keys::Wavetable2ModSource, Keys::Wavetable2ModType,
     Keys::Wavetable2DirectOutActive, Keys::Filter1_ProcessTable2, Keys::Filter2_ProcessTable2},
    {Keys::GranularActive, Keys::GranularModSource, Keys::GranularModType, Keys::GranularDirectOutActive,
     Keys::Filter1_ProcessGrain, Keys::Filter2_ProcessGrain},
    {Keys::SmartSubActive, Keys::SmartOscModSource, Keys::SmartOscModType, Keys::SmartOscDirectOutActive,
     Keys::Filter1_ProcessSmartSub, Keys::Filter2_ProcessSmartSub},
    {Keys::SamplerActive, Keys::SamplerModSource, Keys::SamplerModType, Keys::SamplerDirectOutActive,
     Keys::Filter1_ProcessSampler, Keys::Filter2_ProcessSampler},
};
// These numbers index every per-source array, and a source's meters are 2 * source and 2 * source
// + 1. Modulation choices 2 to 6 name the same sources in the same order, so choice 4 is granular,
// source 2.
constexpr int wavetable1Source = 0, wavetable2Source = 1, granularSource = 2, smartSubSource = 3,
              samplerSource = 4;

void peak(float& slot, float value) noexcept
{
    slot = std::max(slot, std::abs(value));
}
} // namespace

// Both tables are function-local statics that look up their rows by name on first use. Calling
// this before rendering keeps the lookups and the one-time initialisation off the audio thread.
void QXVTessalySynthVoice::prepareRenderTables() noexcept
{
    tuningRows();
    unisonRows();
}

// synthNode is used without a test: noteActive turns true only after noteStarted has found the
// node's handler, and rendering requires noteActive.
float QXVTessalySynthVoice::snapshotValue(int row) const noexcept
{
    return synthNode->getParameterValueArrayEntry(row);
}

// Gives the pitch in Hz by the source's tuning mode, with the bend multiplied in whichever mode is
// chosen. It serves the wavetables and the smart sub; tunedNote is its counterpart in note
// numbers.
float QXVTessalySynthVoice::tunedFrequency(int source, float glidedHz) const noexcept
{
    const auto& rows = tuningRows()[static_cast<size_t>(source)];
    switch (renderSettings.tuningMode[static_cast<size_t>(source)])
    {
    case 1:
        // A fixed note from 0 to 135: the played key and the glide have no part in it.
        return QXVTuningTables::noteFrequency(tableIndex(snapshotValue(rows.freeNote), 0, 135)) * bendRatio;
    case 2:
    {
        const int r = tableIndex(snapshotValue(rows.ratio), -127, 127);
        // Whole-number ratios up and down: r = 1 doubles the frequency, r = 2 triples it, 0 leaves
        // it, -1 halves it and -3 gives a quarter.
        const float factor =
            r > 0 ? static_cast<float>(r + 1) : (r < 0 ? 1.0f / static_cast<float>(1 - r) : 1.0f);
        return glidedHz * factor * bendRatio;
    }
    case 3:
        // Without a scale this mode falls back to the glided pitch of the played key.
        if (const auto* scale = scaleOf(source))
            return QXVTuningTables::noteFrequency(scaleTuningNote(*scale, rows.scaleOffset)) * bendRatio;
        return glidedHz * bendRatio;
    default:
        return glidedHz * bendRatio;
    }
}

const QXVScale* QXVTessalySynthVoice::scaleOf(int source) const noexcept
{
    switch (source)
    {
    case wavetable1Source:
        return wavetable1Module.scale;
    case wavetable2Source:
        return wavetable2Module.scale;
    case granularSource:
        return granularModule.scale;
    case smartSubSource:
        return smartSubModule.scale;
    default:
        return samplerModule.scale;
    }
}

int QXVTessalySynthVoice::scaleTuningNote(const QXVScale& scale, int offsetRow) const noexcept
{
    const int offset = tableIndex(snapshotValue(offsetRow), -1024, 1024);
    // A large offset can lead beyond the frequency table, so the note is held to 0..highestNote
    // before it is used as an index.
    return juce::jlimit(0, QXVTuningTables::highestNote, scale.getScaleTuningNote(offset));
}

// The modules keep the bare pointer, so the scale has to outlive its use here. Null is allowed and
// makes tuning mode 3 follow the played key.
void QXVTessalySynthVoice::setScale(const QXVScale* scale) noexcept
{
    wavetable1Module.scale = scale;
    wavetable2Module.scale = scale;
    granularModule.scale = scale;
    smartSubModule.scale = scale;
    samplerModule.scale = scale;
}

float QXVTessalySynthVoice::tunedNote(int source, float glidedNote) const noexcept
{
    const auto& rows = tuningRows()[static_cast<size_t>(source)];
    switch (renderSettings.tuningMode[static_cast<size_t>(source)])
    {
    case 1:
        return static_cast<float>(tableIndex(snapshotValue(rows.freeNote), 0, 135)) + bendSemitones;
    case 2:
    {
        const int r = tableIndex(snapshotValue(rows.ratio), -127, 127);
        // The table is asked for the size of the ratio alone and the sign is applied after, so r
        // and -r move the pitch equally far up and down.
        const float h = QXVTuningTables::ratioSemitones(std::abs(r));
        return glidedNote + (r >= 0 ? h : -h) + bendSemitones;
    }
    case 3:
        if (const auto* scale = scaleOf(source))
            return static_cast<float>(scaleTuningNote(*scale, rows.scaleOffset)) + bendSemitones;
        return glidedNote + bendSemitones;
    default:
        return glidedNote + bendSemitones;
    }
}

// Reads the counts stored at the last control tick, so per-sample callers do not round parameter
// values again. A source out of range counts as one voice.
int QXVTessalySynthVoice::unisonCountOf(int source) const noexcept
{
    return source >= 0 && source < numSourceModules ? unisonCounts[static_cast<size_t>(source)] : 1;
}

void QXVTessalySynthVoice::refreshUnisonCounts() noexcept
{
    for (int source = 0; source < numSourceModules; ++source)
        unisonCounts[static_cast<size_t>(source)] = unisonCountFromSettings(source);
}

// Copies the node's switches once per render call, so rendering reads plain members and a switch
// changed meanwhile shows here at the next call. The derived flags must be computed after the loop
// that fills the per-source arrays.
void QXVTessalySynthVoice::takeRenderSettings() noexcept
{
    // The modulation sources a control tick advances are gathered again at the first tick of this call.
    tickSourcesStale = true;
    // The stale mark above is set even without a node, so the list of tick sources is rebuilt in
    // any case.
    if (synthNode == nullptr)
        return;
    const auto& node = *synthNode;
    auto& r = renderSettings;
    for (size_t s = 0; s < static_cast<size_t>(numSourceModules); ++s)
    {
        const auto& keys = sourceKeys[s];
        r.active[s] = node.getStateBool(keys.active);
        r.directOut[s] = node.getStateBool(keys.directOut);
        r.toFilter1[s] = node.getStateBool(keys.filter1);
        r.toFilter2[s] = node.getStateBool(keys.filter2);
        r.modTypeWide[s] = node.getStateBool(keys.modType);
        r.modSource[s] = node.getStateInt(keys.modSource);
        r.tuningMode[s] = node.getStateInt(tuningRows()[s].mode);
    }
    r.filter1Active = node.getStateBool(Keys::Filter1Active);
    r.filter2Active = node.getStateBool(Keys::Filter2Active);
    r.filtersParallel = node.getStateBool(Keys::VoiceFiltersParallel);
    r.anyDirectOut = std::find(r.directOut.begin(), r.directOut.end(), true) != r.directOut.end();
    r.anyFilter = r.filter1Active || r.filter2Active;
    r.mono = node.getStateInt(Keys::MaxNumVoices) <= 1;
    r.legato = node.getStateBool(Keys::LegatoModeActive);
    r.samplerWarped = node.getStateInt(Keys::SamplerWarpMode) != 0;
    for (int source : {wavetable1Source, wavetable2Source})
    {
        // Becomes true when something other than the wavetable's own level path reads its output.
        // For wavetable 2 (source 1) that is another active source with modulation choice 3, or a
        // follower with source 7. Its own feedback does not count, as that is heard through the
        // same level.
        bool read = false;
        // Modulation choices 2 and 3 take wavetable 1 and 2 as their input.
        for (size_t other = 0; other < static_cast<size_t>(numSourceModules); ++other)
            read = read ||
                   (r.active[other] && r.modSource[other] == 2 + source && static_cast<int>(other) != source);
        // Follower sources 6 and 7 listen to wavetable 1 and 2 before their level.
        for (size_t slot = 0; slot < envelopeFollowerNodes.size() && slot < followerSources.size(); ++slot)
            read = read || followerSources[slot] == 6 + source;
        // renderWavetable and heldSilent rely on this to skip the oscillator while its gain rests
        // at silence.
        r.heardOnlyThroughLevel[static_cast<size_t>(source)] = !read;
    }
}

int QXVTessalySynthVoice::unisonCountFromSettings(int source) const noexcept
{
    const int wavetable1Count = unisonRows()[0];
    const int wavetable2Count = unisonRows()[1];
    const int samplerCount = unisonRows()[2];
    // tableIndex gives 0 for a value that is not finite, below its own lower bound, so the count
    // is raised to at least 1.
    const auto count = [this](int row) { return std::max(1, tableIndex(snapshotValue(row), 1, 16)); };
    switch (source)
    {
    case wavetable1Source:
        return count(wavetable1Count);
    case wavetable2Source:
        return count(wavetable2Count);
    case samplerSource:
        // A warped sampler counts as one voice whatever its unison row says.
        return renderSettings.samplerWarped ? 1 : count(samplerCount);
    default:
        return 1;
    }
}

QXVFMAMBase& QXVTessalySynthVoice::modulationBlockOf(int source) noexcept
{
    switch (source)
    {
    case wavetable1Source:
        return wavetable1Module.oscillator.wavetable;
    case wavetable2Source:
        return wavetable2Module.oscillator.wavetable;
    case granularSource:
        return granularModule.oscillator;
    case smartSubSource:
        return smartSubModule.oscillator;
    default:
        return samplerModule.oscillator;
    }
}

void QXVTessalySynthVoice::setModulationInput(int source) noexcept
{
    setModulationInputOf(source, false);
}

// Sets the modulation a source uses for its next sample, from the other outputs as they stand now,
// so the render order decides how old they are. The sampler runs after the smart sub and takes the
// sub's sample 10 for its own sample 11. Wavetable 1 runs before the granular source and at that
// point still finds granular sample 9.
void QXVTessalySynthVoice::setModulationInputOf(int source, bool deferFeedback) noexcept
{
    auto& target = modulationBlockOf(source);
    const auto s = static_cast<size_t>(source);
    const auto& settings = renderSettings;
    const int t = unisonCountOf(source);
    const auto fill = [&target](float left, float right)
    {
        target.modInputLeft.fill(left);
        target.modInputRight.fill(right);
        target.modFlavour = 0;
    };
    // Cleared first, so that a copy due under an earlier choice cannot overwrite the input chosen
    // now.
    if (s < feedbackCopyPending.size())
        feedbackCopyPending[s] = false;
    switch (settings.modSource[s])
    {
    case 1:
        // The output arrays stay as they are until the oscillator runs again, so the copy can wait
        // until renderWavetable knows whether a modulation amount reads it. The other sources pass
        // false and copy at once.
        if (deferFeedback && s < feedbackCopyPending.size())
        {
            feedbackCopyPending[s] = true;
            target.modFlavour = 1;
            return;
        }
        target.modInputLeft = target.voiceOutput;
        target.modInputRight = target.voiceOutputRight;
        target.modFlavour = 1;
        return;
    case 2:
    case 3:
    {
        const int from = settings.modSource[s] == 2 ? wavetable1Source : wavetable2Source;
        const auto& lanes = modulationBlockOf(from);
        target.setModulationLanes(lanes.voiceOutput.data(), lanes.voiceOutputRight.data(), t,
                                  unisonCountOf(from), settings.active[static_cast<size_t>(from)]);
        return;
    }
    case 4:
        // A source that is switched off is no longer rendered, so its last output would stand as a
        // constant offset; silence goes in instead.
        if (settings.active[granularSource])
            fill(2.0f * granularModule.oscillator.voiceOutput[0],
                 2.0f * granularModule.oscillator.voiceOutputRight[0]);
        else
            fill(0.0f, 0.0f);
        return;
    case 5:
        if (settings.active[smartSubSource])
            fill(smartSubModule.oscillator.voiceOutput[0], smartSubModule.oscillator.voiceOutputRight[0]);
        else
            fill(0.0f, 0.0f);
        return;
    case 6:
    {
        // The lanes are doubled in local arrays, which leaves the sampler's own output untouched
        // for its other readers.
        std::array<float, QXVFMAMBase::numLanes> left{}, right{};
        for (size_t j = 0; j < left.size(); ++j)
        {
            left[j] = 2.0f * samplerModule.oscillator.voiceOutput[j];
            right[j] = 2.0f * samplerModule.oscillator.voiceOutputRight[j];
        }
        // Reads the row itself, since unisonCountOf reports 1 for a warped sampler.
        const int count = std::max(1, tableIndex(snapshotValue(unisonRows()[2]), 1, 16));
        target.setModulationLanes(left.data(), right.data(), t, count, settings.active[samplerSource]);
        return;
    }
    case 7:
    {
        const bool wide = settings.modTypeWide[s];
        for (int j = 0; j < t; ++j)
        {
            const float u = noiseState.nextFloat();
            // One random number per lane, the same left and right. u = 0.75 gives 0.5 in the wide
            // range of -1..1 and 0.0625 in the narrow one of -0.125..0.125.
            noiseLanes[static_cast<size_t>(j)] = wide ? 2.0f * u - 1.0f : 0.25f * u - 0.125f;
        }
        target.setModulationLanes(noiseLanes.data(), noiseLanes.data(), t, t, true);
        return;
    }
    case 8:
        // Sources are rendered before the filters, so this is the filter's output of the sample
        // before.
        if (settings.filter1Active)
            fill(filter1Module.lastLeft, filter1Module.lastRight);
        else
            fill(0.0f, 0.0f);
        return;
    case 9:
        if (settings.filter2Active)
            fill(filter2Module.lastLeft, filter2Module.lastRight);
        else
            fill(0.0f, 0.0f);
        return;
    default:
        fill(0.0f, 0.0f);
        return;
    }
}

// Moves the amp envelope and the fade on by one sample and returns the level, so it must run
// exactly once per sample. renderNextBlock calls it for the first sample of a step and
// renderSettledSpan for the further ones, unless the envelope holds its sustain.
float QXVTessalySynthVoice::nextAmpLevel() noexcept
{
    float w = 0.0f;
    const QXVADSR* envelope = nullptr;
    // Without a prepared envelope w stays 0, and noteEndsAfter then ends the note.
    if (ampEnvelopeNode != nullptr && ampEnvelopeNode->prepared.load(std::memory_order_relaxed))
    {
        auto& mods = *ampEnvelopeNode->voicedModsHandler;
        auto& reading = outputGainModule.ampReading;
        reading.numSamples = 1;
        reading.note = getCurrentlyPlayingNote();
        if (mods.onAdvanceVoice)
            mods.onAdvanceVoice(voiceIndex, reading);
        envelope = ampEnvelopeNode->envelopeOf(voiceIndex);
    }
    const float rate = static_cast<float>(getSampleRate());
    if (envelope != nullptr)
    {
        const float v = envelope->lastValue;
        // The map runs a power: a held value maps once.
        if (!(v == lastEnvelopeValue))
        {
            lastEnvelopeValue = v;
            lastEnvelopeGain = mappedGain(v);
        }
        const float mapped = lastEnvelopeGain;
        const bool inAttack = envelope->lastSegment == QXVADSR::attack;
        // In the attack, and in a release that began during one, the level may follow the
        // envelope's raw value instead of its decibel map. The attack length decides the mixture
        // below.
        if (inAttack || envelope->segmentAtRelease == QXVADSR::attack)
        {
            w = v;
            const float s = envelope->attackStartLevel;
            // An attack that starts from a level s above 0 begins at the mapped gain of s, so the
            // level does not jump. With s = 0.5 it starts at about 0.25, and v = 0.75 lies halfway
            // to 1, at about 0.63.
            if (inAttack && s > 0.0f)
            {
                const float gs = mappedGain(s);
                w = s >= 1.0f ? 1.0f : (v - s) * (1.0f - gs) / (1.0f - s) + gs;
            }
            // A release uses the attack length noted when it began, so an attack setting changed
            // later does not shift the mixture.
            const int length = inAttack ? envelope->attackSamples : envelope->attackSamplesAtRelease;
            const float t = static_cast<float>(length) / rate;
            if (t >= 0.1f)
                w = mapped;
            else if (t > 0.025f)
            {
                // The share of the raw shape falls from 1 at 25 ms to 0 at 100 ms, so both ends
                // meet their neighbours without a step. At 50 ms it is log10(334) / 3, about 0.84.
                const float y = std::log10((1.0f / t - 10.0f) / 30.0f * 999.0f + 1.0f) / 3.0f;
                w = y * (w - mapped) + mapped;
            }
        }
        else
            w = mapped;
    }

    auto& fade = outputGainModule.fade;
    const bool mono = synthNode != nullptr && renderSettings.mono;
    const bool legato = synthNode != nullptr && renderSettings.legato;
    if (mono && !legato)
    {
        // A fade over the envelope's attack when that is shorter, shaped by its attack curve.
        const int attack = envelope != nullptr ? envelope->attackSamples : 0;
        float fadeGain = 1.0f;
        if (fade.fadeActive)
        {
            // The fade is advanced with a length no longer than the attack, and at least 1 sample,
            // then gets its own length back, so the shortening does not build up from sample to
            // sample.
            const int savedLength = fade.fadeLength;
            fade.fadeLength = attack < 1 ? 1 : std::min(fade.fadeLength, attack);
            fadeGain = fade.advance();
            fade.fadeLength = savedLength;
        }
        float a = 0.0f;
        const float attackSeconds = static_cast<float>(attack) / rate;
        if (envelope != nullptr && envelope->lastSegment == QXVADSR::attack && attackSeconds < 0.01f)
        {
            // Attacks up to 5 ms use the squared-sine shape alone; from there it gives way
            // linearly towards 10 ms, so 7.5 ms mixes both halves equally.
            a = std::max(0.0f, (attackSeconds - 0.005f) / 0.005f);
            const float y = squaredSine(w);
            w = y + a * (w - y);
        }
        if (fade.fadeActive)
        {
            const float c = envelope != nullptr
                                ? envelope->parameters[QXVADSR::attackCurveSetting].getCurrentValue()
                                : 0.0f;
            // The fade is bent against the attack curve: with a at 0, a curve of 0.4 gives k =
            // -0.4. The result is held to -1..1.
            const float k = juce::jlimit(-1.0f, 1.0f, -(1.0f - a) * c);
            const auto f =
                static_cast<float>(QXVADSR::shape(static_cast<double>(std::max(0.0f, fadeGain)), k));
            w *= squaredSine(f);
        }
    }
    else if (fade.fadeActive)
    {
        // Polyphonic, and mono legato too, so that a voice over a lowered limit still ends.
        w *= squaredSine(fade.advance());
    }
    // Kept in the module as well as returned: the follower levels are scaled by it, and the span
    // loop tests it for the end of the note.
    outputGainModule.ampLevel = w * headroom;
    return outputGainModule.ampLevel;
}

// Lists the sources a control tick has to visit, so the ticks of one render call need not test and
// cast each source again. The order of modulationSources is kept.
void QXVTessalySynthVoice::gatherTickSources() noexcept
{
    tickSourcesStale = false;
    numTickSources = 0;
    for (int k = 0; k < numModulationSources; ++k)
    {
        auto* source = modulationSources[static_cast<size_t>(k)];
        // The amp envelope is left out because nextAmpLevel advances it sample by sample;
        // advancing it here too would make it run too fast.
        if (k == ampEnvelopeSource || !isPrepared(source) || !source->voicedModsHandler->onAdvanceVoice)
            continue;
        TickSource entry;
        entry.source = source;
        entry.hold = !source->advancesForVoices();
        for (size_t slot = 0; slot < envelopeFollowerNodes.size(); ++slot)
            if (static_cast<QXVProcessorNodeBase*>(envelopeFollowerNodes[slot]) == source)
                entry.followerSlot = static_cast<int>(slot);
        tickSources[static_cast<size_t>(numTickSources++)] = entry;
    }
}

// Does the control-rate work for one interval, and its order matters. The sources advance first,
// the node then works out this voice's parameter values, the modules take settings from those, and
// the unison counts are refreshed last. On a note's first tick the values are also applied with a
// jump, and the modules are started at the end.
void QXVTessalySynthVoice::controlTick() noexcept
{
    QXVNoteLevelModulationInfo info;
    info.numSamples = controlInterval;
    info.note = getCurrentlyPlayingNote();
    if (tickSourcesStale)
        gatherTickSources();
    for (int t = 0; t < numTickSources; ++t)
    {
        const auto& entry = tickSources[static_cast<size_t>(t)];
        auto& mods = *entry.source->voicedModsHandler;
        if (entry.hold)
        {
            mods.holdVoiceAtZero(voiceIndex);
            continue;
        }
        // The info record is shared by all sources, so the levels are reset before each one;
        // otherwise a source would see those of the follower before it.
        info.followerLeft = info.followerRight = 0.0f;
        if (entry.followerSlot >= 0)
        {
            info.followerLeft = followerLeftLevels.read(entry.followerSlot);
            info.followerRight = followerRightLevels.read(entry.followerSlot);
        }
        mods.onAdvanceVoice(voiceIndex, info);
    }

    auto* voices = handler();
    if (voices != nullptr)
    {
        const auto applyAll = [&](bool jump)
        {
            voices->updateGranularSettings(*this, jump);
            voices->updateWavetableSettings(*this, 1, jump);
            voices->updateWavetableSettings(*this, 2, jump);
            voices->updateSmartSubSettings(*this, jump);
            voices->updateSamplerSettings(*this, jump);
            // On the jump at a note's start even a filter that is switched off gets its settings,
            // so one switched on in mid-note does not begin with those of an older note.
            if (jump || synthNode->getStateBool(Keys::Filter1Active))
                voices->updateFilterSettings(*this, 1, jump);
            if (jump || synthNode->getStateBool(Keys::Filter2Active))
                voices->updateFilterSettings(*this, 2, jump);
            voices->updateGainAndSolo(*this, jump);
        };
        if (noteStartPending)
        {
            // Two passes at a note's start: the start values are set at once, then the regular
            // ones are taken as targets, so modules ramp from the first to the second.
            synthNode->refreshParameterValuesForVoiceStart(voiceIndex);
            applyAll(true);
        }
        synthNode->refreshParameterValuesForVoice(voiceIndex);
        applyAll(false);
        refreshUnisonCounts();

        // Only the newest voice drives the display, since a call from each sounding voice would
        // count the same stretch of time several times. With an empty order pool voice 0 does it.
        const bool latest = voices->noteOrder.empty() ? voiceIndex == 0 : voices->noteOrder.back() == this;
        if (latest)
            voices->refreshDisplayVoice(controlInterval);
    }
    // The peaks cover one control interval. They were handed to the followers at its last sample,
    // so they can start again from 0 here.
    peakLevels.fill(0.0f);

    if (noteStartPending)
    {
        // The modules start only after the settings above have jumped into place. The bend is read
        // again because it may have moved since the note-on, and the ratio has to be set by hand,
        // as renderNextBlock recomputes it only while the smoother moves.
        noteStartPending = false;
        pitchBendSmoother.setCurrentAndTargetValue(
            static_cast<float>(getCurrentlyPlayingNote().totalPitchbendInSemitones));
        bendSemitones = pitchBendSmoother.getCurrentValue();
        bendRatio = std::exp2(bendSemitones / 12.0f);
        const float rate = static_cast<float>(getSampleRate());
        wavetable1Module.startNote(noteStartState, rate);
        wavetable2Module.startNote(noteStartState, rate);
        smartSubModule.startNote(noteStartState, rate);
        granularModule.startNote(noteStartState, rate);
        samplerModule.startNote(noteStartState, rate);
        filter1Module.startNote(noteStartState, rate);
        filter2Module.startNote(noteStartState, rate);
        outputGainModule.startNote(noteStartState, rate);
    }
}

// Renders one sample of wavetable 1 or 2 into its pair. Pitch and any due feedback copy come
// before the oscillator, and the modulation input for the next sample after it. The pair already
// holds zeros when this is called.
void QXVTessalySynthVoice::renderWavetable(int source) noexcept
{
    auto& module = source == wavetable1Source ? wavetable1Module : wavetable2Module;
    auto& pair = sourceSamples[static_cast<size_t>(source)];
    // A gain of 0 is not enough: one that is about to ramp up also starts at 0, so smoothing and
    // ramping must have ended as well.
    const auto silentAtRest = [](const QXVGain& gain)
    { return gain.linearGain == 0.0f && !gain.parameters[0].isSmoothing() && !gain.isRamping; };
    if (renderSettings.heardOnlyThroughLevel[static_cast<size_t>(source)] &&
        (silentAtRest(module.level) || silentAtRest(module.soloGain)))
    {
        // Held at silence and heard nowhere else: only the glide and the meters move on.
        module.glide.getNextValue();
        // The zeros still enter the level meters as samples, so their averages fall while the
        // wavetable is silent.
        synthNode->addLevel(2 * source, 0.0f);
        synthNode->addLevel(2 * source + 1, 0.0f);
        return;
    }
    module.setPitch(tunedFrequency(source, module.glide.getNextValue()), noteNumber);
    auto& pending = feedbackCopyPending[static_cast<size_t>(source)];
    if (pending)
    {
        // The output of the last sample, which nothing has overwritten since,
        // becomes the input of this one where a modulation amount reads it.
        const auto& amount = module.oscillator.parameters[QXVWavetableOscillator::modAmountParameter];
        // The target is tested along with the current value, so the copy is already made at the
        // sample where an amount begins to leave 0.
        if (!(amount.getCurrentValue() == 0.0f && amount.getTargetValue() == 0.0f))
            flushFeedbackCopy(source);
    }
    if (module.active)
    {
        float left = 0.0f, right = 0.0f;
        module.oscillator.processSample(left, right);
        module.pan.processSample(left, right);
        pair = {left, right};
    }
    else
    {
        // Other sources may read these lanes as their modulation, so an inactive module must not
        // leave its last output in them.
        module.oscillator.wavetable.voiceOutput.fill(0.0f);
        module.oscillator.wavetable.voiceOutputRight.fill(0.0f);
    }
    setModulationInputOf(source, true);
    finishSource(source, module.level, module.soloGain);
}

// Renders one sample of the smart sub, sampler or granular source. The sub takes its pitch in Hz;
// the other two take note numbers, which is why they go through tunedNote.
void QXVTessalySynthVoice::renderOtherSource(int source) noexcept
{
    auto& pair = sourceSamples[static_cast<size_t>(source)];
    if (source == smartSubSource)
    {
        auto& module = smartSubModule;
        module.setPitch(tunedFrequency(source, module.glide.getNextValue()), noteNumber);
        if (module.active)
            module.oscillator.renderSample(pair[0], pair[1], 1);
        else
        {
            module.oscillator.voiceOutput.fill(0.0f);
            module.oscillator.voiceOutputRight.fill(0.0f);
        }
        setModulationInput(source);
        // The fade works on the audible pair only: the oscillator's own output, which other
        // sources may take as modulation, keeps its full level.
        if (module.fade.fadeActive)
        {
            const float gain = module.fade.advance();
            pair[0] *= gain;
            pair[1] *= gain;
        }
        finishSource(source, module.level, module.soloGain);
    }
    else if (source == samplerSource)
    {
        auto& module = samplerModule;
        auto& oscillator = module.oscillator;
        module.setPitch(tunedNote(source, module.glide.getNextValue()), noteNumber);
        if (module.active && oscillator.playing)
        {
            oscillator.processSample(pair[0], pair[1]);
            if (oscillator.settings.filterMode != 0)
                oscillator.filter.processSample(pair[0], pair[1]);
        }
        else
        {
            // A sampler that has run out feeds silence to what it modulates.
            oscillator.voiceOutput.fill(0.0f);
            oscillator.voiceOutputRight.fill(0.0f);
        }
        module.pan.processSample(pair[0], pair[1]);
        setModulationInput(source);
        finishSource(source, module.level, module.soloGain);
    }
    else
    {
        auto& module = granularModule;
        module.setPitch(tunedNote(source, module.glide.getNextValue()), noteNumber);
        if (module.active)
            module.oscillator.processSample(pair[0], pair[1]);
        setModulationInput(source);
        finishSource(source, module.level, module.soloGain);
    }
}

// Applies level and solo gain to a source's pair and takes its meters. Peaks before the level go
// to slots 2 * source and the next, those after it 10 slots higher: granular uses 4 and 5, then 14
// and 15. The node's meters see only the level after both gains.
void QXVTessalySynthVoice::finishSource(int source, QXVGain& level, QXVGain& solo) noexcept
{
    auto& pair = sourceSamples[static_cast<size_t>(source)];
    const auto i = static_cast<size_t>(source);
    peak(peakLevels[2 * i], pair[0]);
    peak(peakLevels[2 * i + 1], pair[1]);
    level.processSample(pair[0], pair[1]);
    solo.processSample(pair[0], pair[1]);
    synthNode->addLevel(2 * source, std::abs(pair[0]));
    synthNode->addLevel(2 * source + 1, std::abs(pair[1]));
    peak(peakLevels[10 + 2 * i], pair[0]);
    peak(peakLevels[10 + 2 * i + 1], pair[1]);
}

void QXVTessalySynthVoice::runFilter(QXVDorrelFilterVoiceModule& module, std::array<float, 2>& a) noexcept
{
    // Kept because the filter works in place and the dry/wet mix still needs the unfiltered
    // sample.
    const float dryLeft = a[0], dryRight = a[1];
    module.filter.processSample(a[0], a[1]);
    module.dryWet.process(a[0], a[1], dryLeft, dryRight);
    // Stored for modulation choices 8 and 9, which read them at the next sample.
    module.lastLeft = a[0];
    module.lastRight = a[1];
}

// Runs the voice's filters on one sample of the five pairs and returns the sum. A pair a filter
// has taken is set to zero, so the closing sum adds only what no filter took. filterAndSumSpan is
// the block version and must follow any change made here.
std::array<float, 2> QXVTessalySynthVoice::filterAndSum() noexcept
{
    const auto& settings = renderSettings;
    // Both glides advance even while their filter is off, so a filter switched on later is already
    // at the right pitch.
    for (auto* module : {&filter1Module, &filter2Module})
        module->setPitch(module->glide.getNextValue() + bendSemitones, noteNumber);

    const bool active1 = settings.filter1Active;
    const bool active2 = settings.filter2Active;
    if (!settings.anyFilter)
    {
        std::array<float, 2> sum{0.0f, 0.0f};
        for (const auto& pair : sourceSamples)
        {
            sum[0] += pair[0];
            sum[1] += pair[1];
        }
        return sum;
    }
    std::array<float, 2> a1{}, a2{};
    const auto take = [](std::array<float, 2>& into, std::array<float, 2>& pair, bool clear)
    {
        into[0] += pair[0];
        into[1] += pair[1];
        if (clear)
            pair = {0.0f, 0.0f};
    };
    // In series both filters work on a1, so filter 2 receives the output of filter 1 plus its own
    // sources. A source routed to both enters at filter 1 and reaches filter 2 through it, not a
    // second time.
    if (!settings.filtersParallel)
    {
        if (active1)
        {
            for (int s = 0; s < numSourceModules; ++s)
                if (settings.toFilter1[static_cast<size_t>(s)])
                    take(a1, sourceSamples[static_cast<size_t>(s)], true);
            runFilter(filter1Module, a1);
        }
        if (active2)
        {
            for (int s = 0; s < numSourceModules; ++s)
                if (settings.toFilter2[static_cast<size_t>(s)])
                    take(a1, sourceSamples[static_cast<size_t>(s)], true);
            runFilter(filter2Module, a1);
        }
    }
    else
    {
        // In parallel a source sent to both filters is halved, so it does not count double in the
        // sum: 0.8 enters each filter as 0.4. With one filter off it keeps its full level.
        if (active1 && active2)
            for (int s = 0; s < numSourceModules; ++s)
                if (settings.toFilter1[static_cast<size_t>(s)] && settings.toFilter2[static_cast<size_t>(s)])
                    for (auto& x : sourceSamples[static_cast<size_t>(s)])
                        x *= 0.5f;
        if (active1)
        {
            // The pair is kept only if filter 2 still has to read it; otherwise it would also
            // reach the sum unfiltered.
            for (int s = 0; s < numSourceModules; ++s)
                if (settings.toFilter1[static_cast<size_t>(s)])
                    take(a1, sourceSamples[static_cast<size_t>(s)],
                         !(settings.toFilter2[static_cast<size_t>(s)] && active2));
            runFilter(filter1Module, a1);
        }
        if (active2)
        {
            for (int s = 0; s < numSourceModules; ++s)
                if (settings.toFilter2[static_cast<size_t>(s)])
                    take(a2, sourceSamples[static_cast<size_t>(s)], true);
            runFilter(filter2Module, a2);
        }
    }
    std::array<float, 2> sum{a1[0] + a2[0], a1[1] + a2[1]};
    for (const auto& pair : sourceSamples)
    {
        sum[0] += pair[0];
        sum[1] += pair[1];
    }
    return sum;
}

// Called twice at the last sample of a control interval: first for the sources, then with
// outputOnly once the voice's output is known. The next control tick reads what is written here.
void QXVTessalySynthVoice::storeFollowerLevels(bool outputOnly) noexcept
{
    for (size_t slot = 0; slot < envelopeFollowerNodes.size() && slot < followerSources.size(); ++slot)
    {
        auto* follower = envelopeFollowerNodes[slot];
        if (follower == nullptr || !follower->prepared.load(std::memory_order_relaxed))
            continue;
        const int f = followerSources[slot];
        const int s = static_cast<int>(slot);
        if (outputOnly)
        {
            if (f == 0)
            {
                followerLeftLevels.write(s, peakLevels[20]);
                followerRightLevels.write(s, peakLevels[21]);
            }
            continue;
        }
        if (f >= 1 && f <= 10)
        {
            // Sources 1 to 5 read the peaks after the level and 6 to 10 those before it: f = 3
            // gives slot 14 and f = 8 slot 4, both granular. They were measured ahead of the amp,
            // hence the factor; the output peaks already contain it.
            const size_t base = f <= 5 ? 10 + 2 * static_cast<size_t>(f - 1) : 2 * static_cast<size_t>(f - 6);
            followerLeftLevels.write(s, peakLevels[base] * outputGainModule.ampLevel);
            followerRightLevels.write(s, peakLevels[base + 1] * outputGainModule.ampLevel);
        }
        else if (f > 10)
        {
            followerLeftLevels.write(s, 0.0f);
            followerRightLevels.write(s, 0.0f);
        }
    }
}

QXVSamplerHeadReading QXVTessalySynthVoice::getSamplerHead() const noexcept
{
    QXVSamplerHeadReading reading;
    reading.position = headPosition.load(std::memory_order_relaxed);
    reading.gain = headGain.load(std::memory_order_relaxed);
    reading.partnerPosition = headPartnerPosition.load(std::memory_order_relaxed);
    reading.partnerGain = headPartnerGain.load(std::memory_order_relaxed);
    return reading;
}

// Publishes where the sampler plays, once per render call. When nothing plays, the default reading
// goes out, so the head of an ended note does not remain.
void QXVTessalySynthVoice::publishSamplerHead() noexcept
{
    const auto& oscillator = samplerModule.oscillator;
    QXVSamplerHeadReading reading;
    if (noteActive && samplerModule.active && oscillator.playing)
    {
        const auto& head =
            oscillator.warpState == 1 ? oscillator.flexOutputPlayhead : oscillator.playheads[0];
        QXVLoopFadeGains seam;
        head.getFadeGains(seam, head.position);
        const float region = head.getFadeInOutGain();
        reading.position = head.position;
        // In a loop crossfade the head is heard at its share of the fade: a region gain of 1 with
        // a main gain of 0.7 gives 0.7. The partner is published only when the seam is more than a
        // plain fade.
        reading.gain = region * (seam.active != 0 ? seam.mainGain : 1.0f);
        if (seam.active != 0 && seam.fadeOnly == 0)
        {
            reading.partnerPosition = seam.partnerPosition;
            reading.partnerGain = seam.partnerGain;
        }
    }
    // Position and gain alone decide whether something changed; when both are equal, all four
    // stores are skipped.
    if (reading.position == headPosition.load(std::memory_order_relaxed) &&
        reading.gain == headGain.load(std::memory_order_relaxed))
        return;
    headPosition.store(reading.position, std::memory_order_relaxed);
    headGain.store(reading.gain, std::memory_order_relaxed);
    headPartnerPosition.store(reading.partnerPosition, std::memory_order_relaxed);
    headPartnerGain.store(reading.partnerGain, std::memory_order_relaxed);
}

// A level of exactly 0 alone does not end a note, since an attack also starts there; the steal
// fade must be done or the envelope idle.
bool QXVTessalySynthVoice::noteEndsAfter(float ampLevel) const noexcept
{
    if (ampLevel != 0.0f)
        return false;
    const auto* envelope = getAmpEnvelope();
    const bool envelopeIdle = envelope == nullptr || envelope->isIdle() ||
                              !ampEnvelopeNode->prepared.load(std::memory_order_relaxed);
    return outputGainModule.fade.fadeDone || envelopeIdle;
}

// Renders one sample after its amp level is known and a due control tick has run. The sources come
// first, then direct outs, filters, meters and the mix into the output. The counter moves on near
// the end, so the end-of-interval test above it still sees this sample's count.
void QXVTessalySynthVoice::renderSampleAfterTick(std::array<float*, 4>& channels, int w, float ampLevel,
                                                 float g) noexcept
{
    const auto& settings = renderSettings;
    for (auto& pair : sourceSamples)
        pair = {0.0f, 0.0f};
    outputSample = {0.0f, 0.0f};
    // Levels live for one sample only: they are written at the last sample of an interval and read
    // by the tick that precedes the next sample, so they can be cleared here.
    followerLeftLevels.clear();
    followerRightLevels.clear();

    if (settings.active[wavetable1Source])
        renderWavetable(wavetable1Source);
    if (settings.active[wavetable2Source])
        renderWavetable(wavetable2Source);
    for (int source : {smartSubSource, samplerSource, granularSource})
        if (settings.active[static_cast<size_t>(source)])
            renderOtherSource(source);

    const bool intervalEnds = controlCounter == controlInterval - 1;
    if (intervalEnds)
        storeFollowerLevels(false);

    const auto at = static_cast<size_t>(w);
    // The direct outs come before the filters and empty the pairs they take, so such a source
    // passes neither the filters nor the main mix.
    addDirectOuts(channels, w, g);

    const auto sum = filterAndSum();
    outputSample = {g * sum[0], g * sum[1]};

    // Channels 2 and 3 hold what has been added to the direct outs so far, by other voices too, so
    // the output meter covers both routes.
    const float a = std::abs((channels[2] != nullptr ? channels[2][at] : 0.0f) + outputSample[0]);
    const float b = std::abs((channels[3] != nullptr ? channels[3][at] : 0.0f) + outputSample[1]);
    peak(peakLevels[20], a);
    peak(peakLevels[21], b);
    synthNode->addLevel(10, a / headroom);
    synthNode->addLevel(11, b / headroom);
    if (intervalEnds)
        storeFollowerLevels(true);

    if (channels[0] != nullptr)
        channels[0][at] += outputSample[0];
    if (channels[1] != nullptr)
        channels[1][at] += outputSample[1];

    controlCounter = controlCounter + 1 < controlInterval ? controlCounter + 1 : 0;

    // Tested after the sample has been mixed, so the last silent sample is still rendered and
    // counted.
    if (noteEndsAfter(ampLevel))
        clearNote();
}

void QXVTessalySynthVoice::addDirectOuts(std::array<float*, 4>& channels, int w, float g) noexcept
{
    const auto& settings = renderSettings;
    const auto at = static_cast<size_t>(w);
    for (int s = 0; s < numSourceModules && settings.anyDirectOut; ++s)
    {
        if (!settings.directOut[static_cast<size_t>(s)])
            continue;
        auto& pair = sourceSamples[static_cast<size_t>(s)];
        if (channels[2] != nullptr)
            channels[2][at] += pair[0] * g;
        if (channels[3] != nullptr)
            channels[3][at] += pair[1] * g;
        // Cleared even when the buffer has no such channels; a source sent to the direct out is
        // then not heard at all, rather than falling back into the main mix.
        pair = {0.0f, 0.0f};
    }
}

// Tells whether a wavetable can render a whole span with fixed pitch and gains, and sets it up for
// that. A refusal after some of the setup does no harm, as the per-sample path sets the same pitch
// again.
bool QXVTessalySynthVoice::wavetableSpanReady(int source) noexcept
{
    auto& module = source == wavetable1Source ? wavetable1Module : wavetable2Module;
    if (!module.active || module.glide.isSmoothing())
        return false;
    // A wavetable held at silence takes the per-sample path's silent step for the whole span.
    spanSilent[static_cast<size_t>(source)] = heldSilent(source);
    if (spanSilent[static_cast<size_t>(source)])
        return true;
    if (!module.level.settleForBlock() || !module.soloGain.settleForBlock() || !module.pan.settleForBlock())
        return false;
    // The first steps of the per-sample path, which a held glide and a steady bend repeat unchanged.
    module.setPitch(tunedFrequency(source, module.glide.getNextValue()), noteNumber);
    return module.oscillator.prepareSettledBlock();
}

// The same test as at the top of renderWavetable. The two must stay alike, or a span and the
// per-sample path would disagree about when the oscillator stands still.
bool QXVTessalySynthVoice::heldSilent(int source) const noexcept
{
    const auto& module = source == wavetable1Source ? wavetable1Module : wavetable2Module;
    const auto silentAtRest = [](const QXVGain& gain)
    { return gain.linearGain == 0.0f && !gain.parameters[0].isSmoothing() && !gain.isRamping; };
    return renderSettings.heardOnlyThroughLevel[static_cast<size_t>(source)] &&
           (silentAtRest(module.level) || silentAtRest(module.soloGain));
}

// Block version of renderWavetable for n samples, using the decision wavetableSpanReady left in
// spanSilent. The results go to the caller's buffers, not to sourceSamples.
void QXVTessalySynthVoice::renderWavetableSpan(int source, float* left, float* right, int n) noexcept
{
    auto& module = source == wavetable1Source ? wavetable1Module : wavetable2Module;
    const auto s = static_cast<size_t>(source);
    auto& sums = synthNode->levelSumsForVoices();
    auto& counts = synthNode->levelCountsForVoices();
    const auto meter = static_cast<size_t>(2 * source);
    if (spanSilent[s])
    {
        std::fill(left, left + n, 0.0f);
        std::fill(right, right + n, 0.0f);
        // Silence adds nothing to the sums, but its samples must count or the average would stay
        // too high.
        counts[meter] += n;
        counts[meter + 1] += n;
        return;
    }

    module.oscillator.renderSettledBlock(left, right, n);
    // Run once after the block, so that the next span or single sample finds the input the last
    // sample leaves behind.
    setModulationInputOf(source, true);

    // Pan, the meters before the level, level and solo gains, the meters after them.
    const float panLeft = module.pan.leftGain, panRight = module.pan.rightGain;
    const float level = module.level.linearGain, solo = module.soloGain.linearGain;
    for (int i = 0; i < n; ++i)
    {
        left[i] *= panLeft;
        right[i] *= panRight;
    }
    // The meters before the level keep peaks only.
    meterSpan<false>(left, n, 1.0f, peakLevels[2 * s], nullptr);
    meterSpan<false>(right, n, 1.0f, peakLevels[2 * s + 1], nullptr);
    for (int i = 0; i < n; ++i)
    {
        // Level first, then solo, as finishSource applies them: another order could round
        // differently.
        left[i] = left[i] * level * solo;
        right[i] = right[i] * level * solo;
    }
    meterSpan<true>(left, n, 1.0f, peakLevels[10 + 2 * s], &sums[meter]);
    meterSpan<true>(right, n, 1.0f, peakLevels[10 + 2 * s + 1], &sums[meter + 1]);
    counts[meter] += n;
    counts[meter + 1] += n;
}

// Says whether the filters can take the whole span in one call. Both glides must rest even for a
// filter that is off, as the span sets each pitch once. Direct outs rule it out because they empty
// the pairs sample by sample.
bool QXVTessalySynthVoice::spanFiltersHold() const noexcept
{
    const auto& settings = renderSettings;
    if (settings.anyDirectOut || filter1Module.glide.isSmoothing() || filter2Module.glide.isSmoothing())
        return false;
    const auto holds = [](const QXVDorrelFilterVoiceModule& module)
    {
        for (const auto& parameter : module.filter.parameters)
            if (parameter.isSmoothing())
                return false;
        return !module.dryWet.parameters[0].isSmoothing();
    };
    return (!settings.filter1Active || holds(filter1Module)) &&
           (!settings.filter2Active || holds(filter2Module));
}

// Block version of runFilter. The dry copy goes to spanScratch, and n must be at least 1 because
// the last sample is kept for the modulation choices.
void QXVTessalySynthVoice::runFilterSpan(QXVDorrelFilterVoiceModule& module, float* left, float* right,
                                         int n) noexcept
{
    auto& dryWet = module.dryWet;
    // A mix that holds at fully wet leaves the filter's output as it is.
    const bool wetOnly = dryWet.parameters[0].getTargetValue() >= 1.0f;
    if (!wetOnly)
    {
        std::copy(left, left + n, spanScratch.dryLeft.begin());
        std::copy(right, right + n, spanScratch.dryRight.begin());
    }
    // The filter's own settings hold, so its block step is its per-sample step n times.
    module.filter.processBlock(left, right, n);
    if (wetOnly)
        dryWet.lastMix = dryWet.parameters[0].getNextValue();
    else
        for (int i = 0; i < n; ++i)
            dryWet.process(left[i], right[i], spanScratch.dryLeft[static_cast<size_t>(i)],
                           spanScratch.dryRight[static_cast<size_t>(i)]);
    module.lastLeft = left[n - 1];
    module.lastRight = right[n - 1];
}

// Block version of filterAndSum, with a null pointer in place of a cleared pair. It aims at the
// same sample values as the per-sample path, including the sign of zero, so the additions keep its
// order.
void QXVTessalySynthVoice::filterAndSumSpan(int n) noexcept
{
    const auto& settings = renderSettings;
    auto& x = spanScratch;
    for (auto* module : {&filter1Module, &filter2Module})
        module->setPitch(module->glide.getNextValue() + bendSemitones, noteNumber);

    // Each source's samples (null: silent, as every source but the wavetables is
    // in a span); a source a filter takes becomes silent, as its pair is cleared.
    std::array<float*, numSourceModules> sourceLeft{}, sourceRight{};
    for (int source : {wavetable1Source, wavetable2Source})
        if (settings.active[static_cast<size_t>(source)])
        {
            sourceLeft[static_cast<size_t>(source)] = x.sourceLeft[static_cast<size_t>(source)].data();
            sourceRight[static_cast<size_t>(source)] = x.sourceRight[static_cast<size_t>(source)].data();
        }
    // into += the source's samples, or + 0 for a silent one, as the pair's zeros
    // are added. x + 0 is x but for -0, which becomes +0; and a sum of a value
    // that is not -0 and any other is not -0. So each sum knows whether it may
    // hold a -0 (a filter's output may), and adds a silent source only then.
    // (Flushed to zero, a sum that underflows may be -0 too: that zero's sign
    // may then differ from the per-sample path's, as in the spans without filters.)
    const auto add = [n](float* into, const float* from, bool& mayHoldNegativeZero)
    {
        if (from != nullptr)
            for (int i = 0; i < n; ++i)
                into[i] += from[i];
        else if (mayHoldNegativeZero)
        {
            for (int i = 0; i < n; ++i)
                into[i] += 0.0f;
            mayHoldNegativeZero = false;
        }
    };
    std::array<bool, 2> filterSumsSigned{}; // of a1 and a2
    const auto take = [&](float* intoLeft, float* intoRight, int sum, int s, bool clear)
    {
        const auto at = static_cast<size_t>(s);
        bool& mayHold = filterSumsSigned[static_cast<size_t>(sum)];
        // The left channel's add may reset the flag, yet the right channel holds the same old sum,
        // so it works on a copy taken before. The shared flag stays set if either channel still
        // needs it.
        bool right = mayHold;
        add(intoLeft, sourceLeft[at], mayHold);
        add(intoRight, sourceRight[at], right);
        mayHold = mayHold || right;
        if (clear)
            sourceLeft[at] = sourceRight[at] = nullptr;
    };
    float* a1Left = x.filterLeft[0].data();
    float* a1Right = x.filterRight[0].data();
    float* a2Left = x.filterLeft[1].data();
    float* a2Right = x.filterRight[1].data();
    std::fill(a1Left, a1Left + n, 0.0f);
    std::fill(a1Right, a1Right + n, 0.0f);
    // Cleared even in series, where filter 2 works on a1, because the closing sum always adds a2.
    std::fill(a2Left, a2Left + n, 0.0f);
    std::fill(a2Right, a2Right + n, 0.0f);
    const bool active1 = settings.filter1Active;
    const bool active2 = settings.filter2Active;
    // The sources routed to a filter into its sum, then the filter over it (its
    // output may hold -0). A source also routed to filter 2 stays for it while
    // keepForFilter2 is set.
    const auto feed = [&](const auto& routed, QXVDorrelFilterVoiceModule& module, float* left, float* right,
                          int sum, bool keepForFilter2)
    {
        for (int s = 0; s < numSourceModules; ++s)
            if (routed[static_cast<size_t>(s)])
                take(left, right, sum, s, !(keepForFilter2 && settings.toFilter2[static_cast<size_t>(s)]));
        // Runs only after all routed sources are in the sum, as the filter replaces that sum with
        // its output.
        runFilterSpan(module, left, right, n);
        filterSumsSigned[static_cast<size_t>(sum)] = true;
    };
    if (!settings.filtersParallel)
    {
        if (active1)
            feed(settings.toFilter1, filter1Module, a1Left, a1Right, 0, false);
        if (active2)
            feed(settings.toFilter2, filter2Module, a1Left, a1Right, 0, false);
    }
    else
    {
        // Halved in place in the span's own source buffers, which nothing reads at full level
        // afterwards.
        if (active1 && active2)
            for (int s = 0; s < numSourceModules; ++s)
                if (settings.toFilter1[static_cast<size_t>(s)] && settings.toFilter2[static_cast<size_t>(s)])
                    for (float* samples :
                         {sourceLeft[static_cast<size_t>(s)], sourceRight[static_cast<size_t>(s)]})
                        if (samples != nullptr)
                            for (int i = 0; i < n; ++i)
                                samples[i] *= 0.5f;
        if (active1)
            feed(settings.toFilter1, filter1Module, a1Left, a1Right, 0, active2);
        if (active2)
            feed(settings.toFilter2, filter2Module, a2Left, a2Right, 1, false);
    }
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t>(i);
        x.left[k] = a1Left[i] + a2Left[i];
        x.right[k] = a1Right[i] + a2Right[i];
    }
    // a1 + a2 is -0 only where both are.
    bool leftSigned = filterSumsSigned[0] && filterSumsSigned[1];
    bool rightSigned = leftSigned;
    for (int s = 0; s < numSourceModules; ++s)
    {
        add(x.left.data(), sourceLeft[static_cast<size_t>(s)], leftSigned);
        add(x.right.data(), sourceRight[static_cast<size_t>(s)], rightSigned);
    }
}

// Renders up to a span of samples block-wise and returns how many, or 0 when the per-sample path
// has to take over. ampLevel and g belong to sample w, which renderNextBlock has already taken
// from the envelope. The result is at least 1 once the checks have passed.
int QXVTessalySynthVoice::renderSettledSpan(std::array<float*, 4>& channels, int w, int end, float ampLevel,
                                            float g) noexcept
{
    const auto& settings = renderSettings;
    // What a span covers: the wavetables alone and a steady bend. Direct outs and
    // voice filters run per sample inside it; without them the filters' glides
    // are set once, so they must hold.
    const bool routedPerSample = settings.anyFilter || settings.anyDirectOut;
    if (!settledSpansEnabled || synthNode == nullptr || pitchBendSmoother.isSmoothing() ||
        settings.active[granularSource] || settings.active[smartSubSource] ||
        settings.active[samplerSource] ||
        (!routedPerSample && (filter1Module.glide.isSmoothing() || filter2Module.glide.isSmoothing())))
        return 0;
    // A span may not cross the next control tick: with 100 samples left, an interval of 32 and a
    // count of 10, it has at most 22.
    const int limit = std::min({end - w, controlInterval - controlCounter, spanCapacity});
    if (limit < 2)
        return 0;
    // The last point at which the span may be refused. The loop below moves the envelope on, and
    // those steps could not be taken back for the per-sample path.
    for (int source : {wavetable1Source, wavetable2Source})
        if (settings.active[static_cast<size_t>(source)] && !wavetableSpanReady(source))
            return 0;

    // The amp of every sample of the span, up to the one after which the note ends.
    auto& gains = spanScratch.gains;
    gains[0] = g;
    int n = limit;
    bool ends = false;
    // Once the amp envelope holds its sustain (and no fade or gain ramp runs),
    // every further sample has the amp of the last: the envelope takes them in one step.
    const auto ampHeld = [this]
    {
        const auto* envelope = getAmpEnvelope();
        return envelope != nullptr && envelope->holdsSustain() && !outputGainModule.fade.fadeActive &&
               !outputGainModule.outputGain.isRamping &&
               ampEnvelopeNode->prepared.load(std::memory_order_relaxed) &&
               ampEnvelopeNode->voicedModsHandler->onAdvanceVoice;
    };
    // Collects one gain per sample. The end of the note is tested before the envelope moves, so a
    // limit of 4 takes at most three further levels, and n includes the sample after which the
    // note ends.
    for (int j = 0;; ++j)
    {
        if (noteEndsAfter(j == 0 ? ampLevel : outputGainModule.ampLevel))
        {
            n = j + 1;
            ends = true;
            break;
        }
        if (j + 1 == limit)
            break;
        if (ampHeld())
        {
            auto& reading = outputGainModule.ampReading;
            // The samples still missing after j: with a limit of 22 and j = 0 the envelope takes
            // 21 in one step, and their gains repeat the last one.
            reading.numSamples = limit - 1 - j;
            reading.note = getCurrentlyPlayingNote();
            ampEnvelopeNode->voicedModsHandler->onAdvanceVoice(voiceIndex, reading);
            reading.numSamples = 1;
            std::fill(gains.begin() + j + 1, gains.begin() + limit, gains[static_cast<size_t>(j)]);
            break;
        }
        const float a = nextAmpLevel();
        gains[static_cast<size_t>(j + 1)] = a * outputGainModule.outputGain.getNextGainValue();
    }

    for (auto& pair : sourceSamples)
        pair = {0.0f, 0.0f};
    followerLeftLevels.clear();
    followerRightLevels.clear();
    auto& left = spanScratch.left;
    auto& right = spanScratch.right;
    std::fill(left.begin(), left.begin() + n, 0.0f);
    std::fill(right.begin(), right.begin() + n, 0.0f);
    const bool routed = routedPerSample;
    for (int source : {wavetable1Source, wavetable2Source})
    {
        if (!settings.active[static_cast<size_t>(source)])
            continue;
        auto& sourceLeft = spanScratch.sourceLeft[static_cast<size_t>(source)];
        auto& sourceRight = spanScratch.sourceRight[static_cast<size_t>(source)];
        renderWavetableSpan(source, sourceLeft.data(), sourceRight.data(), n);
        if (!routed)
            for (int i = 0; i < n; ++i)
            {
                left[static_cast<size_t>(i)] += sourceLeft[static_cast<size_t>(i)];
                right[static_cast<size_t>(i)] += sourceRight[static_cast<size_t>(i)];
            }
        // Leaves the pairs as the per-sample path would, holding the last sample.
        sourceSamples[static_cast<size_t>(source)] = {sourceLeft[static_cast<size_t>(n - 1)],
                                                      sourceRight[static_cast<size_t>(n - 1)]};
    }

    // The limit keeps n from passing the interval's end, so equality is the only way to reach it.
    const bool intervalEnds = n == controlInterval - controlCounter;
    if (intervalEnds)
        storeFollowerLevels(false);

    if (routed && spanFiltersHold())
        filterAndSumSpan(n);
    else if (routed)
    {
        // Direct outs and the voice filters sample by sample, as the per-sample path runs them.
        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<size_t>(i);
            for (int source = 0; source < numSourceModules; ++source)
            {
                const auto at = static_cast<size_t>(source);
                // The pairs are filled anew for each sample because the direct outs and filters
                // clear what they take.
                sourceSamples[at] =
                    source <= wavetable2Source && settings.active[at]
                        ? std::array<float, 2>{spanScratch.sourceLeft[at][k], spanScratch.sourceRight[at][k]}
                        : std::array<float, 2>{0.0f, 0.0f};
            }
            addDirectOuts(channels, w + i, gains[k]);
            const auto sum = filterAndSum();
            left[k] = sum[0];
            right[k] = sum[1];
        }
    }
    else
    {
        // Without filters the pitch is still set once, as filterAndSum would; the checks at the
        // top made sure that both glides rest.
        for (auto* module : {&filter1Module, &filter2Module})
            module->setPitch(module->glide.getNextValue() + bendSemitones, noteNumber);
    }

    auto& sums = synthNode->levelSumsForVoices();
    auto& counts = synthNode->levelCountsForVoices();
    // Each output is added to once; the direct outs of the other voices count into its meters.
    float* const outLeftChannel = channels[0] != nullptr ? channels[0] + w : nullptr;
    float* const outRightChannel = channels[1] != nullptr ? channels[1] + w : nullptr;
    const float* const directLeft = channels[2] != nullptr ? channels[2] + w : nullptr;
    const float* const directRight = channels[3] != nullptr ? channels[3] + w : nullptr;
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t>(i);
        // The amp comes after the filters, as in the per-sample path, so they run at a level that
        // does not depend on the envelope.
        left[k] = gains[k] * left[k];
        right[k] = gains[k] * right[k];
    }
    // The output meters read the direct outs of the other voices too (|0 + x| is |x|).
    const auto meterOutput = [&](const float* direct, const float* samples, int meter)
    {
        // Meters 10 and 11 keep their peaks in slots 20 and 21, which followers with source 0
        // read.
        const auto m = static_cast<size_t>(meter);
        if (direct == nullptr)
        {
            meterSpan<true>(samples, n, headroom, peakLevels[10 + m], &sums[m]);
            return;
        }
        auto& summed = spanScratch.dryLeft; // free once the filters have run
        for (int i = 0; i < n; ++i)
            summed[static_cast<size_t>(i)] = direct[i] + samples[i];
        meterSpan<true>(summed.data(), n, headroom, peakLevels[10 + m], &sums[m]);
    };
    meterOutput(directLeft, left.data(), 10);
    meterOutput(directRight, right.data(), 11);
    if (outLeftChannel != nullptr)
        for (int i = 0; i < n; ++i)
            outLeftChannel[i] += left[static_cast<size_t>(i)];
    if (outRightChannel != nullptr)
        for (int i = 0; i < n; ++i)
            outRightChannel[i] += right[static_cast<size_t>(i)];
    outputSample = {left[static_cast<size_t>(n - 1)], right[static_cast<size_t>(n - 1)]};
    counts[10] += n;
    counts[11] += n;
    if (intervalEnds)
        storeFollowerLevels(true);

    // Returns to 0 exactly when the span ended the interval, so the next sample starts with a
    // control tick.
    controlCounter = controlCounter + n < controlInterval ? controlCounter + n : 0;
    if (ends)
        clearNote();
    return n;
}

// Adds the voice to the output, advancing w by a whole span or by one sample. Channels 0 and 1
// take the main mix, 2 and 3 the direct outs; channels the buffer lacks stay null and are skipped.
void QXVTessalySynthVoice::renderNextBlock(juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    std::array<float*, 4> channels{};
    for (int c = 0; c < 4 && c < output.getNumChannels(); ++c)
        channels[static_cast<size_t>(c)] = output.getWritePointer(c);

    pitchBendSmoother.setTargetValue(static_cast<float>(getCurrentlyPlayingNote().totalPitchbendInSemitones));
    if (numSamples < 1)
        return;
    takeRenderSettings();

    const int end = startSample + numSamples;
    for (int w = startSample; w < end;)
    {
        // Read before the smoother moves, so its last step still updates the ratio. A span needs
        // no further steps of it, since spans run only while the bend rests.
        const bool bending = pitchBendSmoother.isSmoothing();
        bendSemitones = pitchBendSmoother.getNextValue();
        if (bending)
            bendRatio = std::exp2(bendSemitones / 12.0f);
        // Reached before a note and after one that ended in mid-block: the bend goes on, but
        // nothing is added to the output.
        if (!noteActive)
        {
            // A voice that holds a note it cannot play (never prepared) lets it go.
            if (isActive() && synthNode == nullptr)
                clearCurrentNote();
            ++w;
            continue;
        }
        // The amp and output gain are taken before a due control tick, so what the tick sets on
        // the output gain is heard from the following sample.
        const float ampLevel = nextAmpLevel();
        const float g = ampLevel * outputGainModule.outputGain.getNextGainValue();
        if (controlCounter == 0)
            controlTick();

        // Where nothing moves per sample but the amp, the span renders block-wise.
        const int done = renderSettledSpan(channels, w, end, ampLevel, g);
        if (done > 0)
        {
            w += done;
            continue;
        }
        renderSampleAfterTick(channels, w, ampLevel, g);
        ++w;
    }
    // After the loop, so that it also covers a note that ended in this call.
    publishSamplerHead();
}
