/*
 * Renders a voice sample by sample as a sum of sine partials taken from one of several fixed
 * harmonic tables. setParameters stores targets, copies the chosen table into the partials and
 * raises `changed`; noteStart sets phases and starts the punch envelope; renderSample then draws
 * the smoothed values and does the work. Frequencies are recomputed there only when `changed` is
 * up or a punch bend is running or has just ended, so code that alters pitch inputs must raise the
 * flag. Spectrum gains are likewise cached, against the last rendered spectrum value. Low and high
 * shares of the partials are summed apart, and only the low share goes through the drive.
 */
#include "QXVSmartSubOsc.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// The balance weight of harmonic n: sin^2 of its place between harmonic 1 and 11.
float balanceWeight(int n) noexcept
{
    // Harmonic 3 gives sin(0.2 x pi/2) = 0.309, squared 0.095; from harmonic 11 up the weight
    // stays at 1, which covers 13 and 15. The callers add the sign, which picks the side.
    const float w =
        std::sin((static_cast<float>(std::min(11, n) - 1) / 10.0f) * juce::MathConstants<float>::halfPi);
    return w * w;
}

// One table under construction: entries are appended while fewer than eight stand.
struct TableBuilder
{
    std::vector<QXVSmartSubPartialSpec> entries;

    TableBuilder()
    {
        entries.reserve(QXVSmartSubOsc::numPartials);
        entries.push_back(makeEntry(1, 1.0f, 0.0f, 0.0f));
    }

    static QXVSmartSubPartialSpec makeEntry(int harmonic, float gain, float offset, float balance)
    {
        QXVSmartSubPartialSpec e;
        e.harmonic = harmonic;
        e.gain = gain;
        e.offset = offset;
        e.balance = balance;
        return e;
    }

    void add(int harmonic, float gain, float offset, float balance)
    {
        // The constructor has already placed harmonic 1, so seven additions fill a table; further
        // ones are dropped without notice.
        if (entries.size() >= QXVSmartSubOsc::numPartials)
            return;
        entries.push_back(makeEntry(harmonic, gain, offset, balance));
    }

    QXVSmartSubOsc::PartialTable finish()
    {
        // Ascending order matters later: rendering takes the first numPartials entries, and
        // computeSpectrumGains reads the highest harmonic from the last of them. The first table
        // needs the sort, as its odd harmonics are added before its even ones.
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.harmonic < b.harmonic; });
        auto& first = entries.front();
        first.harmonic = 1;
        first.gain = 1.0f;
        first.offset = 0.0f;
        first.balance = 0.0f;
        QXVSmartSubOsc::PartialTable table{};
        for (size_t i = 0; i < table.size() && i < entries.size(); ++i)
        {
            auto e = entries[i];
            // A gain of 0 is allowed and makes gainDb minus infinity, which computeSpectrumGains
            // has to catch. Doubled entries still fit the limit: 2/2 for harmonic 2 is exactly 1.
            e.gain = std::isnan(e.gain) ? 0.0f : juce::jlimit(0.0f, 1.0f, e.gain);
            e.gainDb = 20.0f * std::log10(e.gain);
            const float h = static_cast<float>(juce::jlimit(2, 32, e.harmonic));
            // A logarithmic place from 0 at harmonic 2 to 1 at harmonic 32; harmonic 8 gives
            // log10(200.8) / 3 = 0.768. renderSample uses 1 minus this as detune depth, so higher
            // harmonics drift less.
            e.position = std::log10(((h - 2.0f) / 30.0f) * 999.0f + 1.0f) / 3.0f;
            table[i] = e;
        }
        return table;
    }
};

float over(float numerator, int n) noexcept
{
    return numerator / static_cast<float>(n);
}
} // namespace

// The order of the blocks is the meaning of configType: setParameters uses it as the index for 1
// to 6 and takes table 0 otherwise. Moving a block changes what stored settings sound like.
std::array<QXVSmartSubOsc::PartialTable, QXVSmartSubOsc::numTables> QXVSmartSubOsc::makePartialTables()
{
    std::array<PartialTable, numTables> tables{};

    { // Odd harmonics at 1/n, then even ones at halving weights with growing phase offsets.
        TableBuilder t;
        t.add(3, over(1.0f, 3), 0.0f, -balanceWeight(3));
        t.add(5, over(1.0f, 5), 0.0f, balanceWeight(5));
        t.add(7, over(1.0f, 7), 0.0f, -balanceWeight(7));
        float v = 1.0f;
        for (int n : {2, 4, 6, 8})
        {
            // The offset uses the weight from before the halving: harmonic 2 gets gain 0.5/2 =
            // 0.25 and offset 0, harmonic 4 gets 0.25/4 = 0.0625 and offset 0.5, harmonic 6 offset
            // 0.75 and harmonic 8 offset 0.875.
            const float before = v;
            v *= 0.5f;
            t.add(n, over(v, n), 1.0f - before, balanceWeight(n));
        }
        tables[0] = t.finish();
    }
    { // A saw-like series.
        TableBuilder t;
        for (int n = 2; n <= 8; ++n)
            t.add(n, over(1.0f, n), 0.0f, n % 2 == 0 ? -balanceWeight(n) : balanceWeight(n));
        tables[1] = t.finish();
    }
    { // A square-like series of odd harmonics.
        TableBuilder t;
        // Harmonics 3, 7, 11 and 15 get negative balances and 5, 9 and 13 positive ones, so
        // neighbours in the list lean to opposite sides.
        for (int n = 3; n <= 15; n += 2)
            t.add(n, over(1.0f, n), 0.0f, (n % 4 == 3) ? -balanceWeight(n) : balanceWeight(n));
        tables[2] = t.finish();
    }
    { // A series without the octave.
        TableBuilder t;
        for (int n = 3; n <= 9; ++n)
            t.add(n, over(1.0f, n), 0.0f, n % 2 == 0 ? -balanceWeight(n) : balanceWeight(n));
        tables[3] = t.finish();
    }
    { // Even harmonics doubled.
        TableBuilder t;
        for (int n = 2; n <= 8; ++n)
            t.add(n, over(n % 2 == 0 ? 2.0f : 1.0f, n), 0.0f,
                  n % 2 == 0 ? -balanceWeight(n) : balanceWeight(n));
        tables[4] = t.finish();
    }
    { // Multiples of 4 left out, balances alternating along the list.
        TableBuilder t;
        float sign = 1.0f;
        for (int n : {2, 3, 5, 6, 7, 9, 10})
        {
            t.add(n, over(n % 2 == 0 ? 2.0f : 1.0f, n), 0.0f, sign * balanceWeight(n));
            // The sign follows the place in the list, not parity: 2, 5, 7 and 10 are positive, 3,
            // 6 and 9 negative.
            sign = -sign;
        }
        tables[5] = t.finish();
    }
    { // Harmonics 2 and 6 doubled and shifted by half a cycle.
        TableBuilder t;
        for (int n = 2; n <= 8; ++n)
        {
            const bool twoModFour = n % 4 == 2;
            t.add(n, over(twoModFour ? 2.0f : 1.0f, n), twoModFour ? 0.5f : 0.0f,
                  n % 2 == 0 ? balanceWeight(n) : -balanceWeight(n));
        }
        tables[6] = t.finish();
    }
    return tables;
}

//==============================================================================
namespace
{
constexpr float halfPiF = 1.5707964f;

float fastSin(float x) noexcept
{
    return juce::dsp::FastMathApproximations::sin(x);
}

double fractionalPhase(double cycles) noexcept
{
    return QXVOptimizedSineOsc::wrapPhase(cycles);
}

// The default record a prepare leaves: every field differs from a real one
// where the next update must recompute.
QXVSmartSubModuleSettings preparedSettings() noexcept
{
    QXVSmartSubModuleSettings r;
    r.level = 0.0f;
    r.constant = 1.0f;
    r.modAmount = 0.0f;
    r.startPhase = 0.0f;
    r.subGainDb = 0.0f;
    // Rates from 0 to 1 differ from -1, so the first setParameters after a prepare computes
    // detuneLfoRate.
    r.detuneModRate = -1.0f;
    r.punchAmount = 0.0f;
    r.punchDecay = 0.1f;
    r.drive = 0.0f;
    r.detuneAmount = 0.0f;
    r.subRangeWrapNote = -1;
    r.partialsGainDb = 0.0f;
    r.subRangeActive = false;
    r.numPartials = 4;
    r.pitchOffset = 0.0f;
    r.modType = 0;
    r.spectrumMode = 1;
    r.driveType = 7;
    // 7 lies outside the table numbers 0 to 6, so the first setParameters given one of those
    // copies its table into the partials.
    r.configType = 7;
    return r;
}

float decibelsOf(float linear) noexcept
{
    // The floor avoids the logarithm of 0. levelGain turns -100 back into a gain of 0, so a
    // captured silent level stays silent when it is set again.
    return linear > 0.0f ? 20.0f * std::log10(linear) : -100.0f;
}
} // namespace

QXVSmartSubPartial::QXVSmartSubPartial()
{
    // Replaces the oscillator's default of 440 Hz, so a partial stands still until
    // updateFrequencies has run with a real base frequency.
    sineLeft.frequency = sineRight.frequency = 0.0f;
}

void QXVSmartSubPartial::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    sineLeft.prepare(newSampleRate, newBlockSize);
    sineRight.prepare(newSampleRate, newBlockSize);
}

void QXVSmartSubPartial::updateFrequencies() noexcept
{
    // The detunes are in semitones: with a base of 100 Hz, harmonic 2 and detuneLeft 1, the left
    // sine runs at 200 x 2^(1/12) = 211.9 Hz. spec.harmonic must be current before this is called.
    const float harmonicFrequency = baseFrequency * static_cast<float>(spec.harmonic);
    sineLeft.frequency = QXVSmartSubOsc::exp2fast(detuneLeft / 12.0f) * harmonicFrequency;
    sineRight.frequency = QXVSmartSubOsc::exp2fast(detuneRight / 12.0f) * harmonicFrequency;
}

//==============================================================================
QXVSmartSubOsc::QXVSmartSubOsc() : partialTables(makePartialTables())
{
    noiseSource.setSeedRandomly();
    detuneLfo.frequency = 0.0f;
    punchTemplate.mode = 0;
    punchTemplate.attack = 0.0f;
    punchTemplate.attackCurve = 0.0f;
    punchTemplate.hold = 0.0f;
    // Only a placeholder until a retriggered note: noteStart overwrites decay and decayCurve from
    // the settings before it starts the envelope. With sustain 0 the bend falls away by itself.
    punchTemplate.decay = 0.1f;
    punchTemplate.decayCurve = -0.3f;
    punchTemplate.sustain = 0.0f;
    punchTemplate.release = 0.0f;
    punchTemplate.releaseCurve = 0.0f;
    punchTemplate.level = 1.0f;
    spectrumGains.fill(1.0f);
    settings = preparedSettings();
}

void QXVSmartSubOsc::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<8>::prepare(newSampleRate, newBlockSize);
    for (auto& partial : partials)
        partial.prepare(newSampleRate, newBlockSize);
    detuneLfo.prepare(newSampleRate, newBlockSize);
    punchEnvelope.prepare(newSampleRate, newBlockSize);
    // Comparisons in setParameters are made against this record, so resetting it forces the
    // derived values to be worked out again; `changed` does the same for the frequencies in
    // renderSample.
    settings = preparedSettings();
    changed = true;
}

float QXVSmartSubOsc::softClip(float x) noexcept
{
    if (x > 3.0f)
        return 1.0f;
    if (x < -3.0f)
        return -1.0f;
    const float x2 = x * x;
    // A rational approximation of tanh. At x = 3 it gives 36 x 3 / 108 = 1, so it meets the two
    // limits above without a step. NaN passes both tests and comes out as NaN.
    return (x2 + 27.0f) * x / (9.0f * x2 + 27.0f);
}

float QXVSmartSubOsc::exp2fast(float x) noexcept
{
    if (x >= 127.0f)
        return std::numeric_limits<float>::infinity();
    // NaN has to leave here, because the conversion to int further down is undefined for it.
    if (x <= -127.0f || std::isnan(x))
        return 0.0f;
    // Splitting off the nearest integer keeps v within -0.5 to 0.5, where the short polynomial is
    // accurate. For x = 2.3, n is 2 and v is 0.3; the polynomial gives 1.231, and times 4 that is
    // 4.925.
    const float n = std::nearbyint(x);
    const float v = x - n;
    const float poly =
        1.0f + 0.6931472f * v +
        v * v *
            (0.24022652f +
             v * (0.055502813f + v * (0.009617837f + v * (0.0013433127f + v * 0.00015524315f))));
    const int exponent = static_cast<int>(n);
    // Just above -127, x rounds to -127, and the exponent field built below would then be 0,
    // making the power 0; ldexp yields the very small result instead.
    if (exponent < -126)
        return std::ldexp(poly, exponent);
    // 2^n built from its exponent bits.
    const auto bits = static_cast<std::uint32_t>(exponent + 127) << 23;
    float power;
    std::memcpy(&power, &bits, sizeof(power));
    return poly * power;
}

float QXVSmartSubOsc::levelGain(float decibels) noexcept
{
    // Written as a negated comparison so that NaN also gives silence.
    if (!(decibels > -60.0f))
        return 0.0f;
    float gain = std::pow(10.0f, decibels / 20.0f);
    // A linear fade over the last 6 dB takes the gain to 0 at -60 without a jump. At -57 dB the
    // plain gain 0.00141 is halved to 0.00071.
    if (decibels < -54.0f)
        gain *= (decibels + 60.0f) / 6.0f;
    return gain;
}

void QXVSmartSubOsc::smoothTo(int index, float value, bool jump) noexcept
{
    auto& parameter = parameters[static_cast<size_t>(index)];
    if (jump || !smoothingEnabled)
        parameter.setValueAndTarget(value);
    else
        parameter.setTargetValue(value);
}

void QXVSmartSubOsc::setParameters(const QXVSmartSubModuleSettings& given, bool jump) noexcept
{
    // The mode is limited in a copy before it is compared and stored; otherwise an out-of-range
    // mode would differ from the stored one on each call and recompute the gains each time.
    auto record = given;
    record.spectrumMode = juce::jlimit(0, 4, record.spectrumMode);

    smoothTo(spectrumSetting, record.spectrum, jump);
    smoothTo(detuneAmountSetting, record.detuneAmount, jump);
    smoothTo(driveSetting, record.drive, jump);
    smoothTo(widthSetting, record.width, jump);
    smoothTo(modAmountSetting, record.modAmount, jump);
    smoothTo(startPhaseSetting, record.startPhase, jump);
    if (record.subGainDb != settings.subGainDb)
        smoothTo(subGainSetting, levelGain(record.subGainDb), jump);
    if (record.partialsGainDb != settings.partialsGainDb)
        smoothTo(partialsGainSetting, levelGain(record.partialsGainDb), jump);

    // Has to be worked out before `settings` is overwritten below, after which the two records
    // would be equal.
    const bool layoutChanged = record.numPartials != settings.numPartials ||
                               record.spectrumMode != settings.spectrumMode ||
                               record.spectrum != settings.spectrum;

    if (record.configType != settings.configType)
    {
        const auto& table = partialTables[static_cast<size_t>(
            record.configType >= 1 && record.configType <= 6 ? record.configType : 0)];
        tableSize = static_cast<int>(table.size());
        for (int k = 0; k < tableSize; ++k)
        {
            auto& partial = partials[static_cast<size_t>(k)];
            const auto& entry = table[static_cast<size_t>(k)];
            // renderSample calls updateFrequencies only when the base frequency or a detune moves,
            // so a new harmonic at an unchanged pitch is applied here. The old spec is still
            // needed for the comparisons, which is why it is replaced last.
            if (entry.harmonic != partial.spec.harmonic)
            {
                partial.spec.harmonic = entry.harmonic;
                if (partial.baseFrequency > 0.0f)
                    partial.updateFrequencies();
            }
            if (entry.balance != partial.spec.balance)
            {
                // Maps balance -1..1 to two weights that sum to 2: balance 0 gives 1 and 1,
                // balance -1 gives 2 and 0, and 0.095 gives 0.905 and 1.095.
                const float half = 0.5f * entry.balance + 0.5f;
                partial.weightMinus = 2.0f * (1.0f - half);
                partial.weightPlus = 2.0f * half;
            }
            partial.spec = entry;
        }
        spectrumGains[0] = 1.0f;
        // The gains depend on the table's harmonics and levels, so they are redone even if the
        // layout is unchanged. This uses the previous count and mode; when those change as well,
        // the layout step at the end overwrites the result.
        if (settings.numPartials != 1)
            computeSpectrumGains(settings.spectrumMode, cachedSpectrum, spectrumGains.data(), partials.data(),
                                 std::min(settings.numPartials, tableSize));
        changed = true;
    }

    if (record.detuneModRate != settings.detuneModRate || record.pitchOffset != settings.pitchOffset ||
        record.subRangeWrapNote != settings.subRangeWrapNote ||
        record.subRangeActive != settings.subRangeActive)
    {
        // An exponential curve from 0 at setting 0 to 0.25 at setting 1; 0.5 gives 30.6 / 999 x
        // 0.25 = 0.0077. It is a ratio, not Hz: renderSample multiplies it by the fundamental, so
        // 100 Hz at full setting gives 25 Hz.
        detuneLfoRate = (std::pow(1000.0f, record.detuneModRate) - 1.0f) / 999.0f * 0.25f;
        changed = true;
    }

    settings = record;
    // A window of exactly one octave, low end included and high end excluded, so that octave steps
    // bring a note to a single place in it.
    rangeLow = record.subRangeWrapNote;
    rangeHigh = record.subRangeWrapNote + 12;

    if (layoutChanged)
    {
        spectrumGains[0] = 1.0f;
        // Uses the spectrum value last rendered, not the new target, because the smoother may
        // still be on its way; renderSample recomputes as the value moves.
        if (record.numPartials != 1)
            computeSpectrumGains(record.spectrumMode, cachedSpectrum, spectrumGains.data(), partials.data(),
                                 std::min(record.numPartials, tableSize));
    }
}

void QXVSmartSubOsc::computeSpectrumGains(int mode, float x, float* gains, const QXVSmartSubPartial* partials,
                                          int count) noexcept
{
    // The fundamental's gain is left to the callers, which set gains[0] to 1 themselves. In modes
    // 0 to 4, x = 0 gives a factor of 1 for partials with a nonzero gain.
    if (count < 2)
        return;
    const auto harmonicOf = [partials](int k) { return static_cast<float>(partials[k].spec.harmonic); };
    const float top = harmonicOf(count - 1);
    for (int k = 1; k < count; ++k)
    {
        const float h = harmonicOf(k);
        const float g = partials[k].spec.gain;
        const float gDb = partials[k].spec.gainDb;
        const bool odd = (partials[k].spec.harmonic & 1) != 0;
        float value = 1.0f;
        switch (mode)
        {
        case 0:
            if (x >= 0.0f)
            {
                // f runs from 0 at the fundamental to 1 at the highest partial in use. At x = 1
                // with harmonics 1 to 8 at 1/n, harmonic 8 is raised by its own 18.06 dB to full
                // level, while harmonic 2 falls by about 60.9 dB.
                const float f = top > 1.0f ? (h - 1.0f) / (top - 1.0f) : 0.0f;
                value = std::pow(10.0f, (72.0f * ((f - 1.0f) * x + 1.0f) - 72.0f - gDb * x * f) / 20.0f);
            }
            else
            {
                // The mirror case: f is 1 at harmonic 2 and shrinks upward. At x = -1 harmonic 2
                // at gain 0.5 is raised by 6.02 dB to full level, and harmonic 8 of the same
                // series falls by about 59 dB.
                const float f = top > 1.0f ? 1.0f - (h - 2.0f) / (top - 1.0f) : 0.0f;
                value = std::pow(10.0f, (gDb * x * f + 72.0f * (1.0f - (f - 1.0f) * x) - 72.0f) / 20.0f);
            }
            break;
        case 1:
            // The table gain is multiplied in later, so x = 1 cancels it and levels the partials.
            // At x = -1 the factor is g^h, 0.25 for harmonic 2 at gain 0.5, which darkens higher
            // harmonics faster.
            value = x > 0.0f ? std::pow(g, -x) : std::pow(g, (1.0f + (h - 1.0f) * x * x) * (-x));
            break;
        case 2:
        case 3:
        {
            // Mode 2 shapes the even harmonics and mode 3 the odd ones; the others keep a factor
            // of 1. Positive x lifts towards full level, negative x cuts by a square: at x = -1 a
            // gain of 0.5 is lowered by 36.2 dB.
            const bool shaped = mode == 2 ? !odd : odd;
            if (shaped)
                value = x > 0.0f ? std::pow(10.0f, -gDb * x / 20.0f)
                                 : std::pow(10.0f, -(gDb * x) * (gDb * x) / 20.0f);
            break;
        }
        case 4:
        {
            // Odd and even harmonics move against each other. At x = 1 an odd partial at 1/3 gets
            // a factor of 1/9, while an even one at 1/2 gets 2 and reaches full level; negative x
            // swaps the roles.
            const float po = x > 0.0f ? 2.0f * x : x;
            const float pe = x > 0.0f ? -x : -2.0f * x;
            value = std::pow(g, odd ? po : pe);
            break;
        }
        default:
            break;
        }
        // A silent partial (gain 0) raised to a negative power stays silent.
        gains[k] = std::isfinite(value) ? value : 0.0f;
    }
}

void QXVSmartSubOsc::clearModulation() noexcept
{
    QXVFMAMBase::clearModulation();
    for (auto& partial : partials)
        partial.sineLeft.phaseOffset = partial.sineRight.phaseOffset = 0.0f;
    modulationApplied = false;
}

void QXVSmartSubOsc::noteStart(const QXVVoiceNoteOnState& state) noexcept
{
    if (state.startsFresh)
    {
        for (auto& partial : partials)
        {
            // The result depends on harmonic and offset together: harmonic 3 with offset 0 starts
            // at 1.5, so 0.5, and harmonic 6 with offset 0.75 at 7.5, also 0.5. Both sides start
            // equal.
            const double phase =
                fractionalPhase(static_cast<double>(partial.spec.harmonic) * (partial.spec.offset + 0.5));
            partial.sineLeft.phase = partial.sineRight.phase = phase;
        }
        detuneLfo.phase = 0.5;
        clearModulation();
    }
    if (state.retrigger)
    {
        // The full amount bends by 96 semitones, or eight octaves; 0.25 gives 24. The depth is
        // fixed here, so a later change of punchAmount waits for the next retrigger.
        punchDepth = settings.punchAmount * 96.0f;
        const float decaySetting = juce::jlimit(0.0f, 1.0f, settings.punchDecay);
        punchTemplate.decay = punchDecayRange.convertFrom0to1(decaySetting);
        // Longer decays also get a stronger curve: setting 0 gives -0.25, 0.4 gives -0.55 and 1
        // gives -1.
        punchTemplate.decayCurve = juce::jlimit(-1.0f, 0.0f, -0.75f * settings.punchDecay - 0.25f);
        punchEnvelope.setParameters(punchTemplate, true);
        punchEnvelope.noteOn(true);
    }
    // renderSample reads the note's number and frequency only inside its frequency step, so
    // without the flag the old pitch could go on sounding.
    changed = true;
}

void QXVSmartSubOsc::copyRunningStateFrom(const QXVSmartSubOsc& other) noexcept
{
    detuneLfo.phase = fractionalPhase(other.detuneLfo.phase);
    for (size_t k = 0; k < partials.size(); ++k)
    {
        partials[k].sineLeft.phase = fractionalPhase(other.partials[k].sineLeft.phase);
        partials[k].sineRight.phase = fractionalPhase(other.partials[k].sineRight.phase);
        partials[k].sineLeft.phaseOffset = other.partials[k].sineLeft.phaseOffset;
        partials[k].sineRight.phaseOffset = other.partials[k].sineRight.phaseOffset;
    }
    copyModulationFrom(other);
    punchEnvelope.copyStateFrom(other.punchEnvelope);
    punchDepth = other.punchDepth;
    // Goes with the phase offsets copied above: renderSample clears offsets only while this flag
    // is up, so without it they could stay after modulation stops. Settings, table and smoothers
    // are not part of this copy.
    modulationApplied = other.modulationApplied;
}

void QXVSmartSubOsc::captureSettings(QXVSmartSubModuleSettings& record) const noexcept
{
    // Fields without a smoother come from the stored record; the smoothed ones are then replaced
    // by their present values, so a capture in mid-ramp holds what is heard and not the target.
    record = settings;
    const auto present = [this](int index)
    { return parameters[static_cast<size_t>(index)].getCurrentValue(); };
    record.spectrum = present(spectrumSetting);
    record.drive = present(driveSetting);
    record.detuneAmount = present(detuneAmountSetting);
    record.width = present(widthSetting);
    record.modAmount = present(modAmountSetting);
    record.subGainDb = decibelsOf(present(subGainSetting));
    record.partialsGainDb = decibelsOf(present(partialsGainSetting));
    record.startPhase = present(startPhaseSetting);
}

void QXVSmartSubOsc::advanceDetuneSource(int timeStep) noexcept
{
    // Takes its rate from detuneLfoFrequency; the oscillator's own frequency stays 0, so its
    // advance would not move it.
    if (sampleRate > 0.0f)
        detuneLfo.phase = fractionalPhase(detuneLfo.phase + static_cast<double>(detuneLfoFrequency) /
                                                                static_cast<double>(sampleRate) *
                                                                static_cast<double>(timeStep));
}

float QXVSmartSubOsc::nextNoise() noexcept
{
    return std::min(noiseSource.nextFloat(), 0.9999999f);
}

// Draws each of the eight smoothers exactly once per call, in steps 1 and 8, even when the present
// mode ignores the value. A second draw would make a ramp run at double speed.
void QXVSmartSubOsc::renderSample(float& left, float& right, int timeStep) noexcept
{
    // 1. The settings the detune and the gains read.
    const float detuneAmount = juce::jlimit(0.0f, 1.0f, parameters[detuneAmountSetting].getNextValue());
    const float modAmount = parameters[modAmountSetting].getNextValue();
    const float width = parameters[widthSetting].getNextValue();
    const float subGain = parameters[subGainSetting].getNextValue();
    const float partialsGain = parameters[partialsGainSetting].getNextValue();

    // 2. The punch bend.
    const bool wasBent = punchSemitones > 0.0f;
    // The old bend has to be read before this line replaces it, or the end of the bend would go
    // unnoticed.
    punchSemitones = punchEnvelope.updateParameters(1) * punchDepth;

    // 3. Partial frequencies; once more when the bend has ended, so that the
    // pitch does not stay at the bend's last step.
    if (punchSemitones > 0.0f || changed || wasBent)
    {
        float f = noteFrequency;
        if (settings.subRangeActive && rangeHigh > rangeLow &&
            (noteNumber < rangeLow || noteNumber >= rangeHigh))
        {
            // With a window of 24 to 36, note 40 becomes 28 and its frequency is halved once; note
            // 20 becomes 32 and is doubled. noteNumber itself stays as it is.
            int note = noteNumber;
            while (note >= rangeHigh)
            {
                note -= 12;
                f *= 0.5f;
            }
            while (note < rangeLow)
            {
                note += 12;
                f *= 2.0f;
            }
        }
        f *= std::pow(2.0f, settings.pitchOffset / 12.0f);
        if (punchSemitones > 0.0f)
            f *= std::pow(2.0f, punchSemitones / 12.0f);
        if (!std::isfinite(f))
            f = 0.0f;
        for (int k = 0; k < tableSize; ++k)
        {
            auto& partial = partials[static_cast<size_t>(k)];
            if (f > 0.0f && f != partial.baseFrequency)
            {
                partial.baseFrequency = f;
                partial.updateFrequencies();
            }
            else if (!(f > 0.0f))
            {
                // Storing 0 makes the next positive frequency differ from it, so the sines are
                // then updated; until that happens the detune step leaves their frequencies alone.
                partial.baseFrequency = f;
            }
        }
        fundamental = f;
        detuneLfoFrequency = f * detuneLfoRate;
        changed = false;
    }

    // 4. The quadrature detune source.
    const double u = static_cast<double>(detuneLfo.phaseOffset) + detuneLfo.phase;
    const float sine = QXVSineTable::read(u);
    const float cosine = QXVSineTable::read(u + 0.25);
    lfo = {sine, cosine, -sine, -cosine};
    advanceDetuneSource(timeStep);

    // 5. Detune of the partials above the fundamental that are rendered (the
    // others take theirs when they are rendered again).
    const float common = (1.0f - width) / 1.4142135f;
    const int detuned = std::min(std::max(settings.numPartials, 1), tableSize);
    for (int k = 1; k < detuned; ++k)
    {
        auto& partial = partials[static_cast<size_t>(k)];
        // Parity of the place in the table, not of the harmonic. Odd places take sine left and
        // cosine right, even places the negated cosine left and the negated sine right, so
        // neighbouring partials drift differently.
        const bool odd = (k & 1) != 0;
        const float c = odd ? lfo[0] : lfo[2];
        const float d = odd ? lfo[1] : lfo[3];
        const float e0 = odd ? c : d;
        const float e1 = odd ? d : c;
        const float depth = (1.0f - partial.spec.position) * detuneAmount;
        const float shared = common * (c + d);
        const float newLeft = depth * (shared + width * e0);
        const float newRight = depth * (shared + width * e1);
        if (newLeft != partial.detuneLeft || newRight != partial.detuneRight)
        {
            partial.detuneLeft = newLeft;
            partial.detuneRight = newRight;
            if (partial.baseFrequency > 0.0f)
                partial.updateFrequencies();
        }
    }

    // 7. Phase modulation.
    if (settings.modType == 0 && modAmount > 0.0f)
    {
        if (modFlavour == 1)
        {
            for (int k = 0; k < tableSize; ++k)
            {
                // Here partial k has its own input slot, and the two sides are averaged: inputs of
                // 1 at full amount shift the phase by half a cycle.
                const float offset =
                    (modInputLeft[static_cast<size_t>(k)] + modInputRight[static_cast<size_t>(k)]) * 0.5f *
                    modAmount * 0.5f;
                partials[static_cast<size_t>(k)].sineLeft.phaseOffset = offset;
                partials[static_cast<size_t>(k)].sineRight.phaseOffset = offset;
            }
        }
        else
        {
            // Only slot 0 is used, with the amount squared for finer control near 0. Inputs of 1
            // at amount 0.5 give -1 cycle for the fundamental and, divided by the harmonic, -0.25
            // for harmonic 4.
            const float v = (modInputLeft[0] + modInputRight[0]) * -0.5f * 4.0f * modAmount * modAmount;
            for (int k = 0; k < tableSize; ++k)
            {
                auto& partial = partials[static_cast<size_t>(k)];
                const float offset = v / static_cast<float>(partial.spec.harmonic);
                partial.sineLeft.phaseOffset = partial.sineRight.phaseOffset = offset;
            }
        }
        modulationApplied = true;
    }
    else if (modulationApplied)
    {
        for (auto& partial : partials)
            partial.sineLeft.phaseOffset = partial.sineRight.phaseOffset = 0.0f;
        modulationApplied = false;
    }

    // 8. Spectrum, drive and start phase.
    const float spectrum = parameters[spectrumSetting].getNextValue();
    const float drive = parameters[driveSetting].getNextValue();
    const float startPhase = parameters[startPhaseSetting].getNextValue();
    const int count = std::min(settings.numPartials, tableSize);
    // The gains cost a power per partial, so they follow the ramp only while it moves.
    if (spectrum != cachedSpectrum)
    {
        cachedSpectrum = spectrum;
        spectrumGains[0] = 1.0f;
        if (settings.numPartials != 1)
            computeSpectrumGains(settings.spectrumMode, spectrum, spectrumGains.data(), partials.data(),
                                 count);
    }

    // 9. The partials.
    const float ag = (1.0f - detuneAmount) * width * 0.5f + 0.5f;
    const float ah = 1.0f - ag;
    const bool amplitudeModulated = settings.modType == 1 && modAmount > 0.0f;
    float lowL = 0.0f, lowR = 0.0f, highL = 0.0f, highR = 0.0f;
    for (int k = 0; k < count; ++k)
    {
        auto& partial = partials[static_cast<size_t>(k)];
        const auto index = static_cast<size_t>(k);
        // Scaling by the harmonic shifts the whole waveform in time: a start phase of 0.25 moves
        // harmonic 2 by 0.5 and harmonic 3 by 0.75.
        const double harmonicPhase =
            static_cast<double>(partial.spec.harmonic) * static_cast<double>(startPhase);
        float xL = QXVSineTable::read(static_cast<double>(partial.sineLeft.phaseOffset) +
                                      partial.sineLeft.phase + harmonicPhase);
        float xR = QXVSineTable::read(static_cast<double>(partial.sineRight.phaseOffset) +
                                      partial.sineRight.phase + harmonicPhase);
        // The phases move on before the Nyquist test, so a partial that is skipped for a while
        // comes back in step with the others.
        partial.sineLeft.advance(1.0);
        partial.sineRight.advance(1.0);
        if (partial.sineLeft.frequency > nyquist)
            continue;
        if (amplitudeModulated)
        {
            applyAmplitudeModulation(modFlavour, xL, modInputLeft[index], modAmount);
            applyAmplitudeModulation(modFlavour, xR, modInputRight[index], modAmount);
        }
        const float level = k == 0 ? subGain : partialsGain;
        const float base = partial.spec.gain * spectrumGains[index] * level;
        const float a = partial.weightMinus * base;
        const float b = partial.weightPlus * base;
        partialLeftGain[index] = ah * a + ag * b;
        partialRightGain[index] = ah * b + ag * a;
        const float yL = xL * partialLeftGain[index];
        const float yR = xR * partialRightGain[index];
        voiceOutput[index] = yL;
        voiceOutputRight[index] = yR;
        // The fundamental goes wholly to the low part, harmonic 4 by a quarter. The two shares add
        // up to the partial, so with drive type 0 the split has no effect on the sum.
        const float lowShare = 1.0f / static_cast<float>(partial.spec.harmonic);
        lowL += yL * lowShare;
        lowR += yR * lowShare;
        highL += yL * (1.0f - lowShare);
        highR += yR * (1.0f - lowShare);
    }

    // 10. Drive on the low part.
    const int driveType = settings.driveType;
    float l = lowL, r = lowR;
    if (driveType != 0)
    {
        if (drive != driveAmountCached)
        {
            driveAmountCached = drive;
            // Drive 0 gives a gain of 1, 0.5 gives 8 and 1 gives 64.
            driveGain = std::pow(10.0f, 36.1236f * drive * 0.05f);
        }
        const float mid = (l + r) * 0.5f;
        switch (driveType)
        {
        case 1:
            if (drive > 0.0f)
            {
                const float x = (driveGain * 0.5f + 0.5f) / halfPiF * mid;
                const float y = halfPiF * softClip(x);
                const float shaped = (1.0f - drive) * mid + drive * fastSin(y);
                // Only the mid is shaped; the side is put back unchanged, so the stereo difference
                // survives.
                const float side = (l - r) * 0.5f;
                l = shaped + side;
                r = shaped - side;
            }
            break;
        case 2:
        {
            // g runs from 0 to 64. For small x, p(-x) / p(x) is close to exp(-x), so this is an
            // exponential curve scaled to keep 0 at 0 and 1 at 1. At drive 0, q is 0 and the
            // signal passes unchanged.
            const float g = (driveGain - 1.0f) * 64.0f / 63.0f;
            const auto p = [](float x) { return (((x + 20.0f) * x + 180.0f) * x + 840.0f) * x + 1680.0f; };
            const float q = p(-g) / p(g) - 1.0f;
            if (q != 0.0f && std::isfinite(q))
            {
                l = (p(-g * l) / p(g * l) - 1.0f) / q;
                r = (p(-g * r) / p(g * r) - 1.0f) / q;
            }
            break;
        }
        case 3:
        {
            const float o = 0.5f * drive + 0.5f;
            // softClip holds the angle within plus or minus pi, the range in which fastSin is
            // accurate.
            l = 0.5f * l + o * fastSin(3.1415927f * softClip(driveGain * l));
            r = 0.5f * r + o * fastSin(3.1415927f * softClip(driveGain * r));
            break;
        }
        case 4:
            // The angle has no such limit here, with gains up to 64, hence the library sine.
            l = (std::sin(driveGain * l) + l) * 0.5f;
            r = (std::sin(driveGain * r) + r) * 0.5f;
            break;
        case 5:
        {
            const auto fold = [this](float value)
            {
                const float x = driveGain * value;
                if (x > -halfPiF && x < halfPiF)
                    return fastSin(x);
                // This equals sin^2 with the sign of x. At pi/2 it is 1, like the sine branch, so
                // the two join without a step; beyond that it folds back to 0 at pi and never
                // changes sign.
                return x >= halfPiF ? (1.0f - std::cos(2.0f * x)) * 0.5f : (std::cos(2.0f * x) - 1.0f) * 0.5f;
            };
            l = fold(l);
            r = fold(r);
            break;
        }
        case 6:
        {
            const float u1 = nextNoise();
            const float u2 = nextNoise();
            const float q = 1.0f - width;
            // Width sets how alike the sides' noise is: at width 1 each side uses its own draw, at
            // width 0 both use the mean of the two. The noise is scaled by the mid, so silence
            // stays silent.
            const float s = q * (u1 + u2) * 0.5f;
            const float k = drive * driveGain * mid;
            l = softClip(l + (u1 * (1.0f - q) + s) * k);
            r = softClip(r + (s + (1.0f - q) * u2) * k);
            break;
        }
        default:
            break;
        }
    }

    // 11, 12. The sum, then the final soft clip for the shaping drives.
    left = highL + l;
    right = highR + r;
    // Kept before the final clip, so these can exceed the range of the output when the drive type
    // is above 1.
    lastLeft = left;
    lastRight = right;
    if (driveType > 1)
    {
        left = softClip(halfPiF * left);
        right = softClip(halfPiF * right);
    }

    // 13. The detune source's second step.
    if (timeStep >= 1)
        advanceDetuneSource(timeStep);
}
