/*
 * Turns note properties and MIDI controllers into modulation values, per voice and for the whole
 * block. The base node installs callbacks on the voice handler; a subclass picks an input from 0
 * to 1 when a voice starts, advances or is released, and the base sends it through the response
 * curve and stores input and output together. renderBlock then fills the output channel with one
 * block value, sets the voice values back to idle and publishes the pairs for display. Concrete
 * constructors end with finishConstruction, which the callbacks depend on.
 */
#include "QXVMidiModNodes.h"

#include "nodes/QXVVoiceAssert.h"

#include <cmath>

namespace
{
// 12.5 ms in single precision, widened: the ramp and hold time of the smoothed inputs.
constexpr double smoothingSeconds = static_cast<double>(0.0125f);

// The 14-bit range 0 to 16383 maps to 0 to 1. The MIDI centre 8192 therefore lands slightly above
// one half, at about 0.50003.
float from14Bit(const juce::MPEValue& value) noexcept
{
    return static_cast<float>(value.as14BitInt()) / 16383.0f;
}
} // namespace

QXVMidiModulatorNode::QXVMidiModulatorNode(int module, int type, const char* name, const char* nameForMpe,
                                           QXVProcessorInterface* processor)
    : QXVEngineNode(module, type, processor), plainName(name), mpeName(nameForMpe),
      curveStart(cachedState.floatValue(cachedState.indexOf("CurveStart"))),
      curveEnd(cachedState.floatValue(cachedState.indexOf("CurveEnd"))),
      curvePower(cachedState.floatValue(cachedState.indexOf("CurvePower"))),
      curveMin(cachedState.intValue(cachedState.indexOf("CurveMidiMin"))),
      curveMax(cachedState.intValue(cachedState.indexOf("CurveMidiMax")))
{
    // Every MIDI modulator kind has the five curve keys.
    jassert(curveStart != nullptr && curveEnd != nullptr && curvePower != nullptr && curveMin != nullptr &&
            curveMax != nullptr);
    // Room for the single value that resyncToHost stores, so its push_back does not allocate.
    outputValues.reserve(1);
}

// Called by the concrete constructors rather than by this base, so that the subclass members exist
// before the callbacks can reach them.
void QXVMidiModulatorNode::finishConstruction()
{
    bindCachedState();
    installVoiceCallbacks();
    setNumLevelHistories(1);
}

void QXVMidiModulatorNode::installVoiceCallbacks()
{
    // The callbacks capture a bare pointer to this node and must not be called after it is gone.
    // Resetting and copying voices get functions that do nothing, since this node has no work to
    // do for them.
    auto& voices = *voicedModsHandler;
    voices.onSetNumVoices = [this](int n) { setNumVoices(n); };
    voices.onResetVoices = [] {};
    voices.onNoteStarted = [this](int voice, const juce::MPENote& note, const QXVVoiceNoteOnState& state)
    { noteStarted(voice, note, state); };
    voices.onNoteReleased = [this](int voice, const juce::MPENote& note) { noteReleased(voice, note); };
    voices.onVoiceStopped = [this](int voice, const juce::MPENote& note) { voiceStopped(voice, note); };
    voices.onAdvanceVoice = [this](int voice, const QXVNoteLevelModulationInfo& info)
    { advanceVoice(voice, info); };
    voices.onCopyVoiceState = [](int, int) {};
}

//==============================================================================
QXVMidiModulatorNode::Curve QXVMidiModulatorNode::getCurve() const noexcept
{
    Curve curve;
    curve.start = curveStart->get();
    curve.end = curveEnd->get();
    const float power = curvePower->get();
    // A non-finite power becomes 0, which applyCurve treats as a straight line.
    curve.power = std::isfinite(power) ? juce::jlimit(-1.0f, 1.0f, power) : 0.0f;
    const int a = curveMin->get();
    const int b = curveMax->get();
    // The two bounds may be stored in either order. With 100 and 20 the low end is 20 / 127, about
    // 0.157, and the high end 100 / 127, about 0.787.
    curve.low = juce::jlimit(0.0f, 1.0f, static_cast<float>(std::min(a, b)) / 127.0f);
    curve.high = juce::jlimit(0.0f, 1.0f, static_cast<float>(std::max(a, b)) / 127.0f);
    return curve;
}

float QXVMidiModulatorNode::applyCurve(const Curve& c, float x) noexcept
{
    // The second condition covers equal bounds, where the division below would be by zero. The
    // curve is then a step: start up to and including the bound, end above it.
    if (x < c.low || (c.low == c.high && x == c.low))
        return c.start;
    if (x > c.high)
        return c.end;
    float t = juce::jlimit(0.0f, 1.0f, (x - c.low) / (c.high - c.low));
    const float p = c.power;
    // The square of the power with its sign kept, so that opposite powers bend the curve in
    // opposite directions.
    const float s = p * std::abs(p);
    // Blends the power with its signed square. For 0.5 the square is 0.25 and k is -30 * (0.25 +
    // 0.25 * 0.6666667), about -12.5; for 1 it is -30. A negative k rises early and flattens, a
    // positive one starts slowly.
    const float k = -30.0f * (s + (p - s) * 0.6666667f);
    // Near k = 0 the formula turns into 0 / 0, so t stays linear. Otherwise t = 0 still gives 0
    // and t = 1 still gives 1, so the curve meets its end values.
    if (std::abs(k) > 1.1920929e-7f)
        t = (std::exp(k * t) - 1.0f) / (std::exp(k) - 1.0f);
    return c.start + (c.end - c.start) * t;
}

int QXVMidiModulatorNode::newestVoice() const noexcept
{
    const auto& voices = *voicedModsHandler;
    // With no voice in the order the last stopped one counts as newest, so the block value can
    // still follow it. The test also keeps back() from being called on an empty container.
    return voices.voiceOrder.empty() ? voices.lastStoppedVoice : voices.voiceOrder.back();
}

// Stores the raw input beside the curved output, because the display needs the pair, and returns
// the output for callers that track the newest one. The input is skipped when the voice has no
// slot in the array.
float QXVMidiModulatorNode::writeStartValues(int voice, float x) noexcept
{
    auto& voices = *voicedModsHandler;
    const float y = responseCurve(x);
    if (voice >= 0 && static_cast<size_t>(voice) < voices.voiceInputValues.size())
        voices.voiceInputValues[static_cast<size_t>(voice)] = x;
    voices.storeStartValue(voice, y);
    return y;
}

// Same pairing as writeStartValues, but through storeVoiceValue, for a voice that is already
// running.
float QXVMidiModulatorNode::writeVoiceValues(int voice, float x) noexcept
{
    auto& voices = *voicedModsHandler;
    const float y = responseCurve(x);
    if (voice >= 0 && static_cast<size_t>(voice) < voices.voiceInputValues.size())
        voices.voiceInputValues[static_cast<size_t>(voice)] = x;
    voices.storeVoiceValue(voice, y);
    return y;
}

void QXVMidiModulatorNode::startSmoother(QXVPerVoiceSmoother& smoother, int voice, float x) noexcept
{
    smoother.sampleRate = sampleRate;
    // The smoother must have a slot for the voice before the calls below index it.
    if (voice >= smoother.getNumVoices())
        smoother.setNumVoices(voice + 1);
    smoother.resetElapsed(voice);
    // The ramp is rounded down to whole samples: 600 at 48000 Hz, 551 at 44100 Hz.
    smoother.setRampLength(voice,
                           static_cast<int>(std::floor(static_cast<double>(sampleRate) * smoothingSeconds)));
    // Jumps to the first input, so a reused voice does not ramp from the value of its previous
    // note.
    smoother.jumpTo(voice, x);
}

//==============================================================================
void QXVMidiModulatorNode::prepareNode(double rate, int)
{
    // Kept in single precision for the smoother and the glide ramps, which compute their lengths
    // from it at note start.
    sampleRate = static_cast<float>(rate);
    prepareModulator();
}

void QXVMidiModulatorNode::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    // The MIDI stays in the buffer: the lift node passes it on to the manipulator.
    const int n = buffer.getNumSamples();
    // One value holds for the whole block, so changes inside a block show only in its final
    // result.
    const float value = blockValue(midi);
    if (float* out = outputChannel(buffer, 0))
        juce::FloatVectorOperations::fill(out, value, n);
    pushOutputLevel(0, value, n);
    auto& voices = *voicedModsHandler;
    // Back to idle for the next block, so a voice that is not advanced again leaves no old value
    // behind. The display below reads lastVoiceValues instead and is not affected by this.
    std::fill(voices.voiceValues.begin(), voices.voiceValues.end(), voices.idleValue);
    publishVoiceDisplay();
}

void QXVMidiModulatorNode::publishVoiceDisplay() noexcept
{
    // The voices wrote their input and output together (writeStartValues,
    // writeVoiceValues); the last written pair stands between blocks.
    const auto& voices = *voicedModsHandler;
    VoiceDisplayRecord record;
    const auto inputs = std::min(voices.voiceInputValues.size(), voices.lastVoiceValues.size());
    for (size_t v = 0; v < static_cast<size_t>(maxVoices); ++v)
    {
        // The size check comes first. An inactive voice keeps its empty entry in the record.
        if (v >= inputs || !voices.activeVoices.test(v))
            continue;
        const float x = voices.voiceInputValues[v];
        const float y = voices.lastVoiceValues[v];
        // An input equal to the idle value marks a voice without an input of its own, so it is not
        // shown.
        if (!std::isfinite(x) || !std::isfinite(y) || x == voices.idleValue)
            continue;
        record.active[v] = 1;
        record.input[v] = juce::jlimit(0.0f, 1.0f, x);
        record.output[v] = juce::jlimit(0.0f, 1.0f, y);
    }
    voiceDisplay.publish(record);
}

void QXVMidiModulatorNode::resyncToHost()
{
    // outputValues was emptied by the block start and keeps its room.
    const float value = resyncValue();
    // The list may be empty or already hold its one value; in both cases it ends with the current
    // value at index 0.
    if (outputValues.empty())
        outputValues.push_back(value);
    else
        outputValues[0] = value;
}

juce::String QXVMidiModulatorNode::getModuleDisplayName()
{
    // The name follows the MPE switch at the moment of the call, so it can change during the
    // node's life.
    return voicedModsHandler->mpeKeyModsActive.load(std::memory_order_relaxed) ? mpeName : plainName;
}

//==============================================================================
void QXVMidiModNoteRampNode::noteStarted(int voice, const juce::MPENote& note,
                                         const QXVVoiceNoteOnState& state) noexcept
{
    QXV_VOICE_ASSERT(isVoice(voice));
    if (!isVoice(voice))
        return;
    // Glide time in whole samples: 0.1 s at 48000 Hz gives 4800.
    noteRamps.setRampLength(voice, static_cast<int>(std::floor(static_cast<double>(state.glideTime) *
                                                               static_cast<double>(sampleRate))));
    // Settles the ramp that an earlier note may have left unfinished on this voice.
    noteRamps.jumpTo(voice, noteRamps.rampOf(voice).target);

    const float a = noteInput(note);
    float x = a;
    if (state.glide && isVoice(state.previousVoiceIndex))
    {
        // Takes the previous voice's current value, not its target, so a glide begun during
        // another glide continues from where that one stands.
        const float b = noteRamps.rampOf(state.previousVoiceIndex).value;
        // Jumps to the old value first, then sets the new target without advancing. For key
        // tracking from note 60 to 72 the voice starts at 60 / 127, about 0.472, and moves to 72 /
        // 127, about 0.567.
        noteRamps.jumpTo(voice, b);
        // A target other than b ramps over the glide time (or jumps with none).
        noteRamps.setTargetAndAdvance(voice, a, 0);
        x = b;
    }
    else
        noteRamps.jumpTo(voice, a);

    // The voice that just started is the newest, so newestOutput is set without asking
    // newestVoice.
    newestOutput = writeStartValues(voice, x);
}

void QXVMidiModNoteRampNode::advanceVoice(int voice, const QXVNoteLevelModulationInfo& info) noexcept
{
    QXV_VOICE_ASSERT(isVoice(voice));
    if (!isVoice(voice))
        return;
    // The input is fixed at note start, so the ramp gets its own target again and only time moves
    // on.
    const float x = noteRamps.setTargetAndAdvance(voice, noteRamps.rampOf(voice).target, info.numSamples);
    const float y = writeVoiceValues(voice, x);
    if (voice == newestVoice())
        newestOutput = y;
}

QXVMidiModKeyTrackNode::QXVMidiModKeyTrackNode(int module, QXVProcessorInterface* processor)
    : QXVMidiModNoteRampNode(module, 18, "Key Track", "Key Track", processor)
{
    finishConstruction();
}

float QXVMidiModKeyTrackNode::noteInput(const juce::MPENote& note) const noexcept
{
    // Note 127 gives 1 and note 60 about 0.472. The starting note counts, so later bends do not
    // change the input.
    return std::min(1.0f, static_cast<float>(note.initialNote) / 127.0f);
}

QXVMidiModStrikeVelocityNode::QXVMidiModStrikeVelocityNode(int module, QXVProcessorInterface* processor)
    : QXVMidiModNoteRampNode(module, 19, "Velocity", "Strike", processor)
{
    finishConstruction();
}

float QXVMidiModStrikeVelocityNode::noteInput(const juce::MPENote& note) const noexcept
{
    return from14Bit(note.noteOnVelocity);
}

//==============================================================================
QXVMidiModGlidePitchNode::QXVMidiModGlidePitchNode(int module, QXVProcessorInterface* processor)
    : QXVMidiModulatorNode(module, 21, "Pitch Bend", "Glide", processor)
{
    // Looked up before finishConstruction, so getBendRange has a valid row once callbacks can
    // arrive.
    rangeRow = cachedState.indexOf("PitchBendRangeSemitone");
    finishConstruction();
}

int QXVMidiModGlidePitchNode::getBendRange() const noexcept
{
    // A stored range below 1 would divide by zero.
    return juce::jlimit(1, 48, cachedState.getInt(rangeRow));
}

// Maps the bend from -range..range to 0..1, with 0.5 for no bend. With a range of 2 a bend of +1
// gives 3 / 4 = 0.75; in MPE mode the range is 48 and a bend of 12 gives 60 / 96 = 0.625. A
// non-finite result counts as no bend.
float QXVMidiModGlidePitchNode::pitchInput(const juce::MPENote& note, bool mpe) const noexcept
{
    const float bend = static_cast<float>(note.totalPitchbendInSemitones);
    const float range = mpe ? 48.0f : static_cast<float>(getBendRange());
    const float x = (bend + range) / (2.0f * range);
    return std::isfinite(x) ? juce::jlimit(0.0f, 1.0f, x) : 0.5f;
}

float QXVMidiModGlidePitchNode::blockValue(const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        // The full status byte is compared, so only pitch bend on the first MIDI channel counts.
        // The second data byte holds the upper seven bits: 64 and 0 give 8192. The last such
        // message of the block wins.
        if (metadata.numBytes >= 3 && data[0] == 0xE0)
            channelPitchBend = std::min(1.0f, static_cast<float>((data[2] << 7) | data[1]) / 16383.0f);
    }
    return resyncValue();
}

float QXVMidiModGlidePitchNode::resyncValue() noexcept
{
    // In MPE mode the newest voice drives the output; otherwise the channel's wheel does, even
    // with no note playing.
    return responseCurve(mpeMode ? newestPitchInput : channelPitchBend);
}

void QXVMidiModGlidePitchNode::noteStarted(int voice, const juce::MPENote& note,
                                           const QXVVoiceNoteOnState& state) noexcept
{
    QXV_VOICE_ASSERT(isVoice(voice));
    if (!isVoice(voice))
        return;
    // The mode is taken over at note start only, so a switch of it takes effect with the next
    // note.
    mpeMode = state.mpeKeyModsActive;
    const float x = pitchInput(note, mpeMode);
    startSmoother(smoother, voice, x);
    newestPitchInput = x;
    writeStartValues(voice, x);
}

void QXVMidiModGlidePitchNode::advanceVoice(int voice, const QXVNoteLevelModulationInfo& info) noexcept
{
    QXV_VOICE_ASSERT(isVoice(voice));
    if (!isVoice(voice))
        return;
    const float s = smoother.setTargetAndAdvance(voice, pitchInput(info.note, mpeMode), info.numSamples);
    // Stores the smoothed input before the curve, because resyncValue applies the curve itself.
    // Storing the output would bend it twice.
    if (voice == newestVoice())
        newestPitchInput = s;
    writeVoiceValues(voice, s);
}

void QXVMidiModGlidePitchNode::prepareModulator() noexcept
{
    // The middle of the range stands for no bend until a message or a note arrives.
    channelPitchBend = 0.5f;
    newestPitchInput = 0.5f;
}

//==============================================================================
QXVMidiModSlideModWheelNode::QXVMidiModSlideModWheelNode(int module, QXVProcessorInterface* processor)
    : QXVMidiModulatorNode(module, 20, "Mod Wheel", "Slide", processor)
{
    finishConstruction();
}

float QXVMidiModSlideModWheelNode::slideInput(const juce::MPENote& note) const noexcept
{
    float x = modWheel;
    if (mpeMode)
    {
        const float t = from14Bit(note.timbre);
        // The sum can pass 1, as with 0.6 + 0.7, and is limited on return. Outside MPE mode only
        // the wheel counts.
        x = addModWheelToSlide.load(std::memory_order_relaxed) ? modWheel + t : t;
    }
    return juce::jlimit(0.0f, 1.0f, x);
}

float QXVMidiModSlideModWheelNode::blockValue(const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        // Controller 1 on the first MIDI channel. A value of 64 gives about 0.504, and the last
        // message of the block wins.
        if (metadata.numBytes >= 3 && data[0] == 0xB0 && data[1] == 1)
            modWheel = std::min(1.0f, static_cast<float>(data[2]) / 127.0f);
    }
    return resyncValue();
}

float QXVMidiModSlideModWheelNode::resyncValue() noexcept
{
    return responseCurve(juce::jlimit(0.0f, 1.0f, mpeMode ? newestSlideInput : modWheel));
}

void QXVMidiModSlideModWheelNode::noteStarted(int voice, const juce::MPENote& note,
                                              const QXVVoiceNoteOnState& state) noexcept
{
    QXV_VOICE_ASSERT(isVoice(voice));
    if (!isVoice(voice))
        return;
    // Must be set before slideInput, which reads the mode.
    mpeMode = state.mpeKeyModsActive;
    const float x = slideInput(note);
    startSmoother(smoother, voice, x);
    newestSlideInput = x;
    writeStartValues(voice, x);
}

void QXVMidiModSlideModWheelNode::advanceVoice(int voice, const QXVNoteLevelModulationInfo& info) noexcept
{
    QXV_VOICE_ASSERT(isVoice(voice));
    if (!isVoice(voice))
        return;
    // slideInput is worked out anew on each advance, so wheel and timbre moves reach a sounding
    // voice through the smoother's ramp.
    const float s = smoother.setTargetAndAdvance(voice, slideInput(info.note), info.numSamples);
    if (voice == newestVoice())
        newestSlideInput = s;
    writeVoiceValues(voice, s);
}

void QXVMidiModSlideModWheelNode::prepareModulator() noexcept
{
    modWheel = 0.0f;
    newestSlideInput = 0.0f;
}

//==============================================================================
QXVMidiModPressureAfterTouchNode::QXVMidiModPressureAfterTouchNode(int module,
                                                                   QXVProcessorInterface* processor)
    : QXVMidiModulatorNode(module, 22, "Aftertouch", "Pressure", processor)
{
    finishConstruction();
}

float QXVMidiModPressureAfterTouchNode::resyncValue() noexcept
{
    // Drops the newest output along with the reported value. newestInput stays, so a note starting
    // without pressure can still take it over.
    newestOutput = 0.0f;
    return 0.0f;
}

void QXVMidiModPressureAfterTouchNode::setNumVoices(int n) noexcept
{
    // Clears the hold of voices beyond the new count, so it cannot return with a later voice of
    // that index. A negative count clears them all.
    for (int v = juce::jmax(0, n); v < maxVoices; ++v)
        held.reset(static_cast<size_t>(v));
    smoother.setNumVoices(n);
}

void QXVMidiModPressureAfterTouchNode::noteStarted(int voice, const juce::MPENote& note,
                                                   const QXVVoiceNoteOnState&) noexcept
{
    QXV_VOICE_ASSERT(isVoice(voice));
    if (!isVoice(voice))
        return;
    float x = from14Bit(note.pressure);
    // Controllers that send the pressure only after the note start: hold the newest.
    const bool hold = x <= 0.0f;
    held.set(static_cast<size_t>(voice), hold);
    if (hold)
        x = newestInput;
    // The start input is kept apart from newestInput, which other voices may change while this one
    // is still holding.
    startInputs[static_cast<size_t>(voice)] = x;
    startSmoother(smoother, voice, x);
    newestOutput = writeStartValues(voice, x);
    newestInput = x;
}

void QXVMidiModPressureAfterTouchNode::advanceVoice(int voice,
                                                    const QXVNoteLevelModulationInfo& info) noexcept
{
    QXV_VOICE_ASSERT(isVoice(voice));
    if (!isVoice(voice))
        return;
    const auto v = static_cast<size_t>(voice);
    float x = from14Bit(info.note.pressure);
    // A hold ends with the first real pressure or after 12.5 ms, about 600 samples at 48000 Hz. If
    // the pressure is still zero by then, the voice ramps down to zero instead of keeping the
    // borrowed value.
    if (held[v])
    {
        const double heldSeconds = static_cast<double>(smoother.elapsedSamples(voice)) / smoother.sampleRate;
        if (x > 0.0f || heldSeconds >= smoothingSeconds)
            held.reset(v);
        else
            x = startInputs[v];
    }
    const float s = smoother.setTargetAndAdvance(voice, x, info.numSamples);
    const float y = writeVoiceValues(voice, s);
    if (voice == newestVoice())
    {
        newestOutput = y;
        newestInput = s;
    }
}

//==============================================================================
QXVMidiModLiftNoteOffNode::QXVMidiModLiftNoteOffNode(int module, QXVProcessorInterface* processor)
    : QXVMidiModulatorNode(module, 23, "Note Off", "Lift", processor)
{
    finishConstruction();
}

float QXVMidiModLiftNoteOffNode::blockValue(const juce::MidiBuffer&) noexcept
{
    // With no finished release the curve is applied to 0, so the output is the curve's value there
    // and not necessarily 0.
    return responseCurve(isVoice(lastReleasedVoice) ? releaseValues[static_cast<size_t>(lastReleasedVoice)]
                                                    : 0.0f);
}

void QXVMidiModLiftNoteOffNode::setNumVoices(int) noexcept
{
    // The voice count itself is not used; any change of it forgets the releases and the voices
    // still waiting for one.
    releaseValues.fill(0.0f);
    pending.reset();
}

void QXVMidiModLiftNoteOffNode::noteStarted(int voice, const juce::MPENote&,
                                            const QXVVoiceNoteOnState&) noexcept
{
    QXV_VOICE_ASSERT(isVoice(voice));
    if (!isVoice(voice))
        return;
    // Any new note takes the block output back to the curve's value at 0 until a release is
    // complete again.
    lastReleasedVoice = -1;
    releaseValues[static_cast<size_t>(voice)] = 0.0f;
    pending.set(static_cast<size_t>(voice));
    writeStartValues(voice, 0.0f);
}

void QXVMidiModLiftNoteOffNode::noteReleased(int voice, const juce::MPENote& note) noexcept
{
    QXV_VOICE_ASSERT(isVoice(voice));
    if (!isVoice(voice))
        return;
    const auto v = static_cast<size_t>(voice);
    // A voice gives its release velocity once per note. A second call, such as a stop after the
    // key release, finds the pending bit cleared and changes nothing.
    if (voice == lastReleasedVoice || !pending[v])
        return;
    const float x = from14Bit(note.noteOffVelocity);
    releaseValues[v] = x;
    pending.reset(v);
    // The block output changes only when no voice is waiting any more. With three keys held, it
    // takes the velocity of the last one let go, while each voice gets its own value at once.
    if (pending.none())
        lastReleasedVoice = voice;
    writeVoiceValues(voice, x);
}

// Goes through the installed release callback, so the pending check in noteReleased decides
// whether this stop still counts.
void QXVMidiModLiftNoteOffNode::voiceStopped(int voice, const juce::MPENote& note) noexcept
{
    // A voice that ends without a key release still takes its velocity, once.
    if (auto& release = voicedModsHandler->onNoteReleased)
        release(voice, note);
}

void QXVMidiModLiftNoteOffNode::advanceVoice(int voice, const QXVNoteLevelModulationInfo&) noexcept
{
    QXV_VOICE_ASSERT(isVoice(voice));
    if (!isVoice(voice))
        return;
    // Written on every advance because renderBlock sets the voice values to idle. It is 0 until
    // the release and then the release velocity, without a ramp.
    writeVoiceValues(voice, releaseValues[static_cast<size_t>(voice)]);
}

void QXVMidiModLiftNoteOffNode::prepareModulator() noexcept
{
    lastReleasedVoice = -1;
    releaseValues.fill(0.0f);
    pending.reset();
}
