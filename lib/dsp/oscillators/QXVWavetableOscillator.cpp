#include "QXVWavetableOscillator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>

namespace
{
constexpr double largestPhase = 0.9999999999999998;

// The fractional part in [0, 1): a sum whose fraction rounds to 1.0 (a tiny
// negative sum) is held just below it; a non-finite sum restarts at 0.
double wrapPhase(double x) noexcept
{
    if (!std::isfinite(x))
        return 0.0;
    return std::clamp(x - std::floor(x), 0.0, largestPhase);
}

size_t lane(int i) noexcept
{
    return static_cast<size_t>(i);
}

// floor() of a value known to lie within +-1e9, where the truncation it is
// built from is exact; branch-free, so that the block loops need no call.
inline float floorWithin(float x) noexcept
{
    const float t = static_cast<float>(static_cast<int>(x));
    return t > x ? t - 1.0f : t;
}

inline double floorWithin(double x) noexcept
{
    const double t = static_cast<double>(static_cast<int>(x));
    return t > x ? t - 1.0 : t;
}

// The per-sample path's phase wrap for a sum known to be finite and within +-1e9.
inline double wrapFinitePhase(double x) noexcept
{
    const double f = x - floorWithin(x);
    return f < 0.0 ? 0.0 : (f > largestPhase ? largestPhase : f);
}

// The same wrap for a sum of a phase in [0, 1) and an increment in [0, 1):
// the sum lies in [0, 2), where its floor is 0 or 1 and x - 1 is exact.
inline double wrapForwardPhase(double x) noexcept
{
    const double f = x >= 1.0 ? x - 1.0 : x;
    return f > largestPhase ? largestPhase : f;
}

// The core's linear table read, for the block path (same arithmetic).
inline float readPlayingTable(const float* table, float phase) noexcept
{
    float x = phase * static_cast<float>(QXVWavetable::tableSize);
    x = std::abs(x) < 1.0e9f ? x : 0.0f;
    const float below = floorWithin(x);
    const float fraction = x - below;
    const int i = static_cast<int>(below);
    return table[i & QXVWavetable::tableMask] * (1.0f - fraction) +
           table[(i + 1) & QXVWavetable::tableMask] * fraction;
}

// The render state's and the settings record's field of each smoothed setting, in parameter order.
constexpr float QXVWavetableRenderState::*stateFields[] = {
    &QXVWavetableRenderState::pitch,      &QXVWavetableRenderState::position,
    &QXVWavetableRenderState::timeWarp,   &QXVWavetableRenderState::spectralWarp,
    &QXVWavetableRenderState::secondWarp, &QXVWavetableRenderState::modAmount,
    &QXVWavetableRenderState::startPhase};
constexpr float QXVWavetableModuleSettings::*settingFields[] = {
    &QXVWavetableModuleSettings::pitch,      &QXVWavetableModuleSettings::position,
    &QXVWavetableModuleSettings::timeWarp,   &QXVWavetableModuleSettings::spectralWarp,
    &QXVWavetableModuleSettings::secondWarp, &QXVWavetableModuleSettings::modAmount,
    &QXVWavetableModuleSettings::startPhase};
static_assert(std::size(stateFields) == QXVWavetableOscillator::numSmoothedParameters);
static_assert(std::size(settingFields) == QXVWavetableOscillator::numSmoothedParameters);
} // namespace

QXVWavetableOscillator::QXVWavetableOscillator(bool captureMagnitudes)
    : capturesMagnitudes(captureMagnitudes), wavetable(captureMagnitudes)
{
    for (auto& parameter : parameters)
        parameter.setValueAndTarget(0.0f);
    // The display voice's tables are also read from the drawing thread.
    wavetable.setFrameLockEnabled(captureMagnitudes);
    unison.mode = QXVUnison::phaseOffsetMode;
    unison.setVoices(1, 0.0f, 0.0f, true, 0.0f, 0.0);
}

int QXVWavetableOscillator::computeInterval(float rate) const noexcept
{
    if (updateInterval44k == 1)
        return 1;
    const float samples = std::round(static_cast<float>(updateInterval44k) / 44100.0f * rate);
    // Held to at least one sample, and to what an int holds.
    if (!(samples >= 1.0f))
        return 1;
    return samples < 1.0e9f ? static_cast<int>(samples) : 1000000000;
}

void QXVWavetableOscillator::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<7>::prepare(newSampleRate, newBlockSize);
    updateIntervalSamples = computeInterval(newSampleRate);
    intervalChanged = true;
    updateCounter = 0;
    wavetable.prepare(newSampleRate, hostRate > 0.0f ? hostRate : newSampleRate, updateIntervalSamples);
    unison.prepare(newSampleRate, newBlockSize);
    unison.parameters[0].setValueAndTarget(unison.width);

    for (int p = 0; p < numSmoothedParameters; ++p)
        parameters[lane(p)].setValueAndTarget(voiceState.*stateFields[p]);
    settingsSettled = false;
    pitchDirty = true;
}

void QXVWavetableOscillator::setUpdateInterval44k(int samplesAt44k) noexcept
{
    updateInterval44k = std::max(1, samplesAt44k);
    if (isPrepared)
    {
        updateIntervalSamples = computeInterval(sampleRate);
        wavetable.crossfadeLength = updateIntervalSamples;
        updateCounter = std::min(updateCounter, updateIntervalSamples - 1);
    }
    intervalChanged = true;
}

void QXVWavetableOscillator::setBaseFrequency(float hz) noexcept
{
    if (!(voiceState.baseFrequency == hz))
    {
        voiceState.baseFrequency = hz;
        pitchDirty = true;
    }
}

void QXVWavetableOscillator::updateIncrements() noexcept
{
    const int voices = static_cast<int>(std::clamp<std::uint64_t>(unison.count, 1, maxVoices));
    const double perSample = static_cast<double>(voiceState.frequency) / static_cast<double>(sampleRate);
    for (int i = 0; i < voices; ++i)
        voiceState.increments[lane(i)] = static_cast<float>(
            static_cast<double>(unison.count == 0 ? 1.0f : unison.ratios[lane(i)]) * perSample);
}

void QXVWavetableOscillator::setTargets(const QXVWavetableModuleSettings& s, bool immediate) noexcept
{
    const bool ramp = !immediate && smoothingEnabled;
    settingsSettled = false;
    for (int p = 0; p < numSmoothedParameters; ++p)
    {
        auto& parameter = parameters[lane(p)];
        if (ramp)
            parameter.setTargetValue(s.*settingFields[p]);
        else
            parameter.setValueAndTarget(s.*settingFields[p]);
    }

    const auto count = std::min<std::uint64_t>(s.unisonCount, maxVoices);
    unison.smoothingEnabled = smoothingEnabled;
    unison.setVoices(count, s.unisonDetune, s.unisonSpread, immediate, 0.0f, 0.0);
    const bool layoutChanged = count != lastSettings.unisonCount ||
                               !(s.unisonDetune == lastSettings.unisonDetune) ||
                               !(s.unisonSpread == lastSettings.unisonSpread);
    if (layoutChanged)
        updateIncrements();

    lastSettings = s;
    lastSettings.unisonCount = count;
    voiceState.timeWarpMode = s.timeWarpMode;
    voiceState.spectralWarpMode = s.spectralWarpMode;
    voiceState.windowShape = s.windowShape;
    voiceState.modType = s.modType;
    voiceState.unisonCount = count;
    voiceState.interpolateFrames = s.interpolateFrames;
    voiceState.fundamentalOn = s.fundamentalOn;
}

void QXVWavetableOscillator::processSample(float& left, float& right) noexcept
{
    if (!isPrepared || !wavetable.hasFrames())
        return;

    auto& v = voiceState;
    const float previousPitch = v.pitch;
    if (!settingsSettled)
    {
        bool moving = false;
        for (int p = 0; p < numSmoothedParameters; ++p)
        {
            auto& parameter = parameters[lane(p)];
            v.*stateFields[p] = parameter.getNextValue();
            moving = moving || parameter.isSmoothing();
        }
        settingsSettled = !moving;
    }

    if (pitchDirty || !(v.pitch == previousPitch))
    {
        pitchDirty = false;
        v.frequency = static_cast<float>(static_cast<double>(v.baseFrequency) *
                                         std::exp2(static_cast<double>(v.pitch) / 12.0));
        updateIncrements();
    }

    const int c = updateCounter;
    // Counts modulo the interval (the counter is always below it).
    updateCounter = c + 1 < updateIntervalSamples ? c + 1 : 0;
    if (c == 0)
        wavetable.rebuildPermitted = true;

    const int voices = static_cast<int>(std::clamp<std::uint64_t>(lastSettings.unisonCount, 1, maxVoices));
    const double startPhase = static_cast<double>(v.startPhase);
    for (int i = 0; i < voices; ++i)
        v.readPhases[lane(i)] = static_cast<float>(v.phases[lane(i)] + startPhase);

    if (voices > 1)
    {
        unison.updateGains(v.leftGains.data(), v.rightGains.data());
        const float spread = unison.getSmoothedWidth();
        for (int i = 0; i < voices; ++i)
            v.readPhases[lane(i)] += unison.phaseOffsets[lane(i)] * spread;
    }

    wavetable.renderSample(v, left, right);

    for (int i = 0; i < voices; ++i)
        v.phases[lane(i)] = wrapPhase(v.phases[lane(i)] + static_cast<double>(v.increments[lane(i)]));
}

bool QXVWavetableOscillator::prepareSettledBlock() noexcept
{
    if (!isPrepared || !wavetable.hasFrames())
        return false;
    auto& v = voiceState;
    if (!settingsSettled)
    {
        for (const auto& parameter : parameters)
            if (parameter.isSmoothing())
                return false;
        // What the next per-sample step would do: take the values and settle.
        const float previousPitch = v.pitch;
        for (int p = 0; p < numSmoothedParameters; ++p)
            v.*stateFields[p] = parameters[lane(p)].getNextValue();
        settingsSettled = true;
        pitchDirty = pitchDirty || !(v.pitch == previousPitch);
    }
    if (pitchDirty)
    {
        pitchDirty = false;
        v.frequency = static_cast<float>(static_cast<double>(v.baseFrequency) *
                                         std::exp2(static_cast<double>(v.pitch) / 12.0));
        updateIncrements();
    }
    const int voices = static_cast<int>(std::clamp<std::uint64_t>(lastSettings.unisonCount, 1, maxVoices));
    if (voices > 1)
    {
        if (unison.parameters[0].isSmoothing())
            return false;
        unison.updateGains(v.leftGains.data(), v.rightGains.data());
    }
    // The block's phase wrap relies on sums within +-1e9 (true of any playable increment).
    for (int i = 0; i < voices; ++i)
        if (!(std::abs(v.increments[lane(i)]) < 1.0e8f) || !std::isfinite(v.phases[lane(i)]) ||
            !(std::abs(v.phases[lane(i)]) < 1.0e8))
            return false;
    if (!(std::abs(v.startPhase) < 1.0e8f))
        return false;
    return wavetable.playsOnUnchanged(v);
}

void QXVWavetableOscillator::renderSettledBlock(float* left, float* right, int n) noexcept
{
    if (n <= 0)
        return;
    auto& v = voiceState;
    auto& core = wavetable;
    const float* table = core.workingTable.buffer.getReadPointer(0);
    const int voices = static_cast<int>(std::clamp<std::uint64_t>(lastSettings.unisonCount, 1, maxVoices));
    const double startPhase = static_cast<double>(v.startPhase);

    if (voices == 1)
    {
        double phase = v.phases[0];
        const auto increment = static_cast<double>(v.increments[0]);
        float readPhase = v.readPhases[0];
        const auto run = [&](auto wrap) noexcept
        {
            for (int i = 0; i < n; ++i)
            {
                readPhase = static_cast<float>(phase + startPhase);
                const float value = readPlayingTable(table, readPhase);
                left[i] = value;
                right[i] = value;
                phase = wrap(phase + increment);
            }
        };
        // A phase moving forward by less than a cycle a sample takes the shorter wrap.
        if (phase >= 0.0 && phase < 1.0 && increment >= 0.0 && increment < 1.0)
            run([](double x) noexcept { return wrapForwardPhase(x); });
        else
            run([](double x) noexcept { return wrapFinitePhase(x); });
        v.phases[0] = phase;
        v.readPhases[0] = readPhase;
        core.voiceOutput[0] = core.voiceOutputRight[0] = left[n - 1];
    }
    else
    {
        // Per sample, every unison voice's phase steps run as one loop over the
        // voices (double lanes), then the table reads and the weighted sums.
        const float spread = unison.getSmoothedWidth();
        alignas(16) std::array<double, maxVoices> phases{};
        alignas(16) std::array<double, maxVoices> increments{};
        alignas(16) std::array<float, maxVoices> offsets{};
        alignas(16) std::array<float, maxVoices> values{};
        for (int k = 0; k < voices; ++k)
        {
            phases[lane(k)] = v.phases[lane(k)];
            increments[lane(k)] = static_cast<double>(v.increments[lane(k)]);
            offsets[lane(k)] = unison.phaseOffsets[lane(k)] * spread;
        }
        alignas(16) std::array<float, maxVoices> reads{};
        bool forward = true;
        for (int k = 0; k < voices; ++k)
            forward = forward && phases[lane(k)] >= 0.0 && phases[lane(k)] < 1.0 &&
                      increments[lane(k)] >= 0.0 && increments[lane(k)] < 1.0;
        // The phase steps run over the voices rounded up to 4, 8 or 16 lanes
        // (a fixed count the compiler vectorises), not always over all 16:
        // the lanes past the voices are never read.
        const auto run = [&](auto wrap, auto laneCount) noexcept
        {
            constexpr int lanes = decltype(laneCount)::value;
            for (int i = 0; i < n; ++i)
            {
                for (int k = 0; k < lanes; ++k)
                    reads[lane(k)] = static_cast<float>(phases[lane(k)] + startPhase) + offsets[lane(k)];
                for (int k = 0; k < voices; ++k)
                    values[lane(k)] = readPlayingTable(table, reads[lane(k)]);
                float l = 0.0f, r = 0.0f;
                for (int k = 0; k < voices; ++k)
                {
                    l += values[lane(k)] * v.leftGains[lane(k)];
                    r += values[lane(k)] * v.rightGains[lane(k)];
                }
                left[i] = l;
                right[i] = r;
                for (int k = 0; k < lanes; ++k)
                    phases[lane(k)] = wrap(phases[lane(k)] + increments[lane(k)]);
            }
        };
        const auto runWith = [&](auto wrap) noexcept
        {
            if (voices <= 4)
                run(wrap, std::integral_constant<int, 4>{});
            else if (voices <= 8)
                run(wrap, std::integral_constant<int, 8>{});
            else
                run(wrap, std::integral_constant<int, maxVoices>{});
        };
        if (forward)
            runWith([](double x) noexcept { return wrapForwardPhase(x); });
        else
            runWith([](double x) noexcept { return wrapFinitePhase(x); });
        for (int k = 0; k < voices; ++k)
        {
            v.phases[lane(k)] = phases[lane(k)];
            v.readPhases[lane(k)] = reads[lane(k)];
            core.voiceOutput[lane(k)] = core.voiceOutputRight[lane(k)] = values[lane(k)];
        }
    }

    // The rebuild permission of the interval starts that passed, the counters on by n.
    const int interval = std::max(1, updateIntervalSamples);
    const int c = updateCounter;
    if (c == 0 || n > interval - c)
        core.rebuildPermitted = true;
    updateCounter = static_cast<int>((static_cast<long long>(c) + n) % interval);
    core.samplesSinceRebuild = static_cast<int>(std::min<long long>(
        static_cast<long long>(core.samplesSinceRebuild) + n, std::numeric_limits<int>::max()));
}

void QXVWavetableOscillator::noteStart(bool startsFresh) noexcept
{
    if (startsFresh)
    {
        const int voices = static_cast<int>(std::min<std::uint64_t>(unison.count, maxVoices));
        const double spread = static_cast<double>(lastSettings.phaseRandom);
        for (int i = 0; i < voices; ++i)
            voiceState.phases[lane(i)] = wrapPhase((static_cast<double>(random.nextFloat()) - 0.5) * spread);
        if (!wavetable.previousTable.hasBeenCleared())
            wavetable.previousTable.clear();
        wavetable.clearModulation();
    }
    updateCounter = 0;
    pitchDirty = true;
}

void QXVWavetableOscillator::copyRunningStateFrom(const QXVWavetableOscillator& other) noexcept
{
    if (&other == this)
        return;
    voiceState.phases = other.voiceState.phases;
    wavetable.cached.frequency = other.wavetable.cached.frequency;
    wavetable.copyWorkingTableFrom(other.wavetable);
    wavetable.modFlavour = other.wavetable.modFlavour;
    wavetable.voiceOutput = other.wavetable.voiceOutput;
    wavetable.voiceOutputRight = other.wavetable.voiceOutputRight;
    wavetable.modInputLeft = other.wavetable.modInputLeft;
    wavetable.modInputRight = other.wavetable.modInputRight;
}

void QXVWavetableOscillator::captureSettings(QXVWavetableModuleSettings& captured) const noexcept
{
    const float level = captured.level;
    const float pan = captured.pan;
    captured = lastSettings;
    captured.level = level;
    captured.pan = pan;
    for (int p = 0; p < numSmoothedParameters; ++p)
        captured.*settingFields[p] = parameters[lane(p)].getCurrentValue();
}
