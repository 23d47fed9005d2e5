/*
 * Produces an envelope value once per block: updateParameters evaluates the current segment at its
 * sample position, then moves that position on by the block's length. Settings pass through
 * smoothed parameters, from which readSmoothedSettings derives whole-sample lengths and their
 * reciprocals. noteOn picks the first segment that has a length, and noteOff releases from
 * lastValue, the latest value before the output level is applied. Mode and level are read straight
 * from the settings and so change without a glide.
 */
#include "QXVADSR.h"

#include <algorithm>
#include <limits>

namespace
{
// A smoothed length in whole samples: nearest integer (halves by the
// framework's accurate rounding), never negative, and 0 for no number.
int wholeSamples(float length) noexcept
{
    if (!(length > 0.0f))
        return 0;
    // The cap keeps the conversion to int defined for huge or infinite lengths.
    constexpr double largest = static_cast<double>(std::numeric_limits<int>::max() / 2);
    return juce::roundToIntAccurate(std::min(static_cast<double>(length), largest));
}

// The position as a fraction of the segment, 0..1 (0 for an empty segment);
// reciprocal is 1 / length, kept with the lengths.
double unitPosition(int position, int length, double reciprocal) noexcept
{
    if (length <= 0 || position <= 0)
        return 0.0;
    // Comparing positions gives exactly 1.0 at the end, where the product with a rounded
    // reciprocal might fall just short.
    return position >= length ? 1.0 : static_cast<double>(position) * reciprocal;
}

double reciprocalOf(int length) noexcept
{
    return length > 0 ? 1.0 / static_cast<double>(length) : 0.0;
}
} // namespace

// Maps 0..1 onto 0..1 along an exponential. A positive c rises early, a negative one late: at x =
// 0.5, c = 0.5 gives k = -12.5 and about 0.998, while c = -0.5 gives about 0.002.
double QXVADSR::shape(double x, float c) noexcept
{
    x = juce::jlimit(0.0, 1.0, x);
    const double curve = juce::jlimit(-1.0, 1.0, static_cast<double>(c));
    const double k = -10.0 * curve * (2.0 + std::abs(curve));
    // Near k = 0 the quotient approaches 0 / 0, and its limit is the straight line.
    if (std::abs(k) <= 1.1920929e-7)
        return x;
    return std::expm1(k * x) / std::expm1(k);
}

double QXVADSR::Curve::at(double x, float c) noexcept
{
    // The same formula as shape, but k and the divisor are kept until the amount changes, which
    // leaves one expm1 per call.
    if (c != amount)
    {
        amount = c;
        const double curve = juce::jlimit(-1.0, 1.0, static_cast<double>(c));
        k = -10.0 * curve * (2.0 + std::abs(curve));
        straight = !(std::abs(k) > 1.1920929e-7);
        divisor = straight ? 1.0 : std::expm1(k);
    }
    x = juce::jlimit(0.0, 1.0, x);
    return straight ? x : std::expm1(k * x) / divisor;
}

void QXVADSR::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<8>::prepare(newSampleRate, newBlockSize);
    clearRunState();
    ramping = false;
    settingsChanged = true;
}

// The reciprocals may stay as they are, because unitPosition tests for a zero length before using
// them.
void QXVADSR::clearRunState() noexcept
{
    segment = idle;
    sampleInSegment = 0;
    lastSegment = idle;
    lastValue = 0.0f;
    attackSamples = holdSamples = decaySamples = releaseSamples = 0;
    sustainLevel = 0.0f;
    attackStartLevel = releaseStartLevel = 0.0f;
    segmentAtRelease = idle;
    attackSamplesAtRelease = 0;
}

float QXVADSR::lengthFor(float seconds) const noexcept
{
    return std::round(seconds * sampleRate);
}

void QXVADSR::takeSettings(const QXVADSRSettings& s, bool atOnce) noexcept
{
    // The order must match the indices with which the parameters are read elsewhere, since values
    // are paired by position.
    const float values[numSmoothedParameters] = {
        lengthFor(s.attack), s.attackCurve, lengthFor(s.hold),    lengthFor(s.decay),
        s.decayCurve,        s.sustain,     lengthFor(s.release), s.releaseCurve,
    };
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (atOnce)
            parameters[i].setValueAndTarget(values[i]);
        else
            parameters[i].setTargetValue(values[i]);
    }
    // Taking values at once leaves a set flag alone; the next running update works out whether
    // anything still glides.
    ramping = ramping || !atOnce;
    settingsChanged = true;
}

void QXVADSR::setParameters(const QXVADSRSettings& newSettings, bool force) noexcept
{
    settings = newSettings;
    takeSettings(settings, force || !smoothingEnabled);
}

void QXVADSR::readSmoothedSettings() noexcept
{
    settingsChanged = false;
    attackSamples = wholeSamples(parameters[attackLength].getCurrentValue());
    holdSamples = wholeSamples(parameters[holdLength].getCurrentValue());
    decaySamples = wholeSamples(parameters[decayLength].getCurrentValue());
    releaseSamples = wholeSamples(parameters[releaseLength].getCurrentValue());
    attackReciprocal = reciprocalOf(attackSamples);
    decayReciprocal = reciprocalOf(decaySamples);
    releaseReciprocal = reciprocalOf(releaseSamples);
    sustainLevel = juce::jlimit(0.0f, 1.0f, parameters[sustainSetting].getCurrentValue());
}

int QXVADSR::startSegment() const noexcept
{
    if (attackSamples > 0)
        return attack;
    if (holdSamples > 0)
        return hold;
    if (decaySamples > 0)
        return decay;
    // With no lengths at all a loop waits in attack, while the other modes go to sustain, which
    // one-shot mode leaves at once for release.
    return settings.mode == loopMode ? attack : sustain;
}

// Glides jump to their targets, so a note starts with its final lengths. Passing false keeps
// attackStartLevel, for example the one set by copyStateFrom, and the attack rises from there.
void QXVADSR::noteOn(bool clearStartLevel) noexcept
{
    takeSettings(settings, true);
    readSmoothedSettings();
    if (clearStartLevel)
        attackStartLevel = 0.0f;
    sampleInSegment = 0;
    segment = startSegment();
}

// One-shot notes ignore this and run to their end. A call during release starts the release again,
// at full length, from the current value.
void QXVADSR::noteOff() noexcept
{
    if (segment == idle || settings.mode == oneShotMode)
        return;
    segmentAtRelease = lastSegment;
    attackSamplesAtRelease = attackSamples;
    if (releaseSamples <= 0)
    {
        stop();
        return;
    }
    releaseStartLevel = lastValue;
    segment = release;
    sampleInSegment = 0;
}

void QXVADSR::stop() noexcept
{
    segment = idle;
    sampleInSegment = 0;
    lastSegment = idle;
    lastValue = 0.0f;
    attackStartLevel = 0.0f;
    releaseStartLevel = 0.0f;
    segmentAtRelease = idle;
}

// Smoothers stand still while idle. At most one segment boundary is crossed per call, so even a
// segment shorter than a block gets a call of its own.
float QXVADSR::updateParameters(int n) noexcept
{
    n = std::max(0, n);
    double v = 0.0;
    if (segment == idle)
    {
        lastValue = 0.0f;
    }
    else
    {
        // Only gliding settings move; the lengths are read again when anything changed.
        if (ramping)
        {
            ramping = false;
            for (auto& parameter : parameters)
            {
                parameter.skip(n);
                ramping = ramping || parameter.isSmoothing();
            }
            settingsChanged = true;
        }
        if (settingsChanged)
            readSmoothedSettings();

        const bool loop = settings.mode == loopMode;
        const bool oneShot = settings.mode == oneShotMode;
        lastSegment = segment;
        const int p = sampleInSegment;

        // A segment that ends hands over, and the samples past its end carry into the next.
        const auto enter = [this](int next, int surplus) noexcept
        {
            // With a 100-sample attack and blocks of 64, the third call sees position 128, returns
            // 1 and enters the next segment at 28; the advance at the end makes that 92.
            segment = next;
            sampleInSegment = surplus;
        };
        const auto afterHold = [&, loop]() noexcept
        { return decaySamples > 0 ? static_cast<int>(decay) : (loop ? attack : sustain); };

        switch (segment)
        {
        case attack:
        {
            const double u = unitPosition(p, attackSamples, attackReciprocal);
            const double rise =
                u >= 1.0
                    ? 1.0
                    : (u <= 0.0 ? 0.0 : attackShape.at(u, parameters[attackCurveSetting].getCurrentValue()));
            // Scales the rise into the range left above the start level, so an attack that begins
            // at 0.4 is at 0.7 when rise is 0.5.
            v = attackStartLevel + (1.0 - attackStartLevel) * rise;
            if (p >= attackSamples)
                enter(holdSamples > 0 ? static_cast<int>(hold) : afterHold(), p - attackSamples);
            break;
        }
        case hold:
            v = 1.0;
            if (p >= holdSamples)
                enter(afterHold(), p - holdSamples);
            break;
        case decay:
        {
            const double target = loop ? 0.0 : static_cast<double>(sustainLevel);
            const double u = unitPosition(p, decaySamples, decayReciprocal);
            if (!loop && sustainLevel == 1.0f)
            {
                v = 1.0;
            }
            else
            {
                // The straight line only detects the two ends, where the exact level is returned.
                // Between them the curve runs backwards over 1 - u, falling from 1 to the target.
                const double line = 1.0 + u * (target - 1.0);
                if (line >= 1.0)
                    v = 1.0;
                else if (line <= target)
                    v = target;
                else
                    v = target + (1.0 - target) *
                                     decayShape.at(1.0 - u, parameters[decayCurveSetting].getCurrentValue());
            }
            if (p >= decaySamples)
            {
                // One-shot mode skips sustain, so the release level normally taken by noteOff is
                // stored here.
                if (oneShot)
                    releaseStartLevel = static_cast<float>(v);
                enter(loop ? attack : (oneShot ? release : sustain), p - decaySamples);
            }
            break;
        }
        case sustain:
            // A one-shot note gets here when its decay is empty, and the release then starts from
            // the sustain level.
            if (oneShot)
            {
                releaseStartLevel = sustainLevel;
                enter(release, 0);
                v = sustainLevel;
            }
            else if (loop)
            {
                enter(attack, 0);
                v = 0.0;
            }
            else
            {
                v = sustainLevel;
            }
            break;
        case release:
        default:
        {
            const double start = releaseStartLevel;
            const double u = unitPosition(p, releaseSamples, releaseReciprocal);
            if (start != 0.0)
            {
                const double line = start * (1.0 - u);
                if (line >= start)
                    v = start;
                else if (line <= 0.0)
                    v = 0.0;
                else
                    v = start * releaseShape.at(1.0 - u, parameters[releaseCurveSetting].getCurrentValue());
            }
            // stop clears lastValue, but the assignment after the switch stores v again, so this
            // call still returns the release's last value and the next one returns the idle level.
            if (p >= releaseSamples || start == 0.0)
                stop();
            break;
        }
        }

        lastValue = static_cast<float>(juce::jlimit(0.0, 1.0, v));
        // A sustain can be held for ever: the position stops short of overflowing.
        sampleInSegment = sampleInSegment > std::numeric_limits<int>::max() - n
                              ? std::numeric_limits<int>::max()
                              : sampleInSegment + n;
        v = lastValue;
    }

    const double level = settings.level;
    // A negative level inverts the envelope: -0.5 gives 0.5 at v = 0 and 0 at v = 1. An idle
    // envelope then rests at 0.5, not at 0.
    const double out = level >= 0.0 ? v * level : v * level - std::max(-1.0, level);
    return static_cast<float>(juce::jlimit(0.0, 1.0, out));
}

void QXVADSR::copyStateFrom(const QXVADSR& other) noexcept
{
    settings = other.settings;
    takeSettings(settings, true);
    readSmoothedSettings();
    segment = other.segment;
    sampleInSegment = other.sampleInSegment;
    lastValue = other.lastValue;
    releaseStartLevel = other.releaseStartLevel;
    // Outside the attack the current value becomes the start level, so a following noteOn(false)
    // continues from it without a jump.
    attackStartLevel = other.segment == attack ? other.attackStartLevel : other.lastValue;
}
