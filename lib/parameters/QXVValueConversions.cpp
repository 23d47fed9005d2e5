/*
 * Turns parameter values into seconds, bent curves and grain window gains, and also scales samples
 * to a peak and walks raw MIDI records. For seconds, a converter name is resolved to a kind, which
 * then selects a period formula or a sync rate lookup. Envelope bends and the bipolar skew share
 * one exponential curve object that works out its constants when built. A grain window maps each
 * position onto half of a symmetric window, whose shape function blends neighbouring window forms.
 * The functions keep no state between calls.
 */
#include "QXVValueConversions.h"

#include "constants/QXVConverterNames.h"
#include "core/QXVRealtime.h"
#include "parameters/QXVSyncRates.h"

#include <cmath>
#include <cstring>

namespace
{
// 2^-23: a bend this small is a straight line.
constexpr float straightLimit = 1.1920929e-7f;

float limitUnit(float x) noexcept
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; // NaN gives 0
}

// Hann, triangle and Tukey windows of length L read at j.
float hannWindow(float j, float length) noexcept
{
    return (1.0f - std::cos(juce::MathConstants<float>::twoPi * j / length)) * 0.5f;
}

// The centre is (length - 1) / 2, which for an even length lies between two samples, so the ends
// are not 0 and the top stays just below 1. Length 4 gives 0.25, 0.75, 0.75, 0.25.
float triangleWindow(float j, float length) noexcept
{
    return (length * 0.5f - std::abs(j - (length - 1.0f) * 0.5f)) * 2.0f / length;
}

float tukeyWindow(float j, float length, float taper) noexcept
{
    const float pi = juce::MathConstants<float>::pi;
    const float taperLength = taper * length;
    if (j <= taperLength * 0.5f)
        return (1.0f + std::cos(pi * (2.0f * j / taperLength - 1.0f))) * 0.5f;
    if (static_cast<double>(j) < (1.0 - static_cast<double>(taper) * 0.5) * static_cast<double>(length))
        return 1.0f;
    return (1.0f + std::cos(pi * (2.0f * j / taperLength - 2.0f / taper + 1.0f))) * 0.5f;
}

float windowShapeAt(float j, float length, float shape) noexcept
{
    if (shape > 0.0f)
    {
        // The taper stays 1, which makes the Tukey window equal to a Hann window, up to shape 0.5,
        // then shrinks to 0.01 at shape 1. This joins the Hann branch without a jump at shape 0.
        const float taper = std::min(1.0f, 1.99f - 1.98f * shape);
        const float tukey = tukeyWindow(j, length, taper);
        const float drive = (1.0f + 5.2831855f * shape) * tukey;
        // A rational tanh reaching 1 at a drive of 3, held at 1 beyond (and
        // against rounding just below 3).
        const float saturated =
            drive <= 3.0f ? std::min(1.0f, drive * (27.0f + drive * drive) / (27.0f + 9.0f * drive * drive))
                          : 1.0f;
        // The blend towards the saturated window is complete at shape 0.5; above that only the
        // taper and the drive change.
        const float mix = 2.0f * shape;
        return mix >= 1.0f ? saturated : tukey * (1.0f - mix) + saturated * mix;
    }
    const float triangle = triangleWindow(j, length);
    if (shape > -0.5f)
    {
        const float mix = -2.0f * shape;
        const float hann = hannWindow(j, length);
        return mix <= 0.0f ? hann : hann * (1.0f - mix) + triangle * mix;
    }
    // From -0.5 down to -1 the triangle blends into its sixth power, which keeps the ends low and
    // narrows the peak: 0.5 becomes about 0.016.
    const float mix = -2.0f * (shape + 0.5f);
    if (mix <= 0.0f)
        return triangle;
    const float squared = triangle * triangle;
    const float sixth = squared * squared * squared;
    return mix >= 1.0f ? sixth : triangle * (1.0f - mix) + sixth * mix;
}

// An index from a rounded value; values that are no index land outside every list.
int toIndex(double rounded) noexcept
{
    // NaN fails this comparison too and gives -1, so the cast only sees numbers that an int can
    // hold.
    return std::abs(rounded) < 1.0e6 ? static_cast<int>(rounded) : -1;
}

int roundedIndex(double value) noexcept
{
    return toIndex(std::round(value));
}

double notePeriod(double note) noexcept
{
    const float frequency = 440.0f * std::pow(2.0f, (static_cast<float>(note) - 69.0f) / 12.0f);
    return 1.0 / static_cast<double>(frequency);
}

double frequencyPeriod(double hertz) noexcept
{
    constexpr double smallest = 1.0e-5;
    // Keeps the sign of tiny frequencies but treats both zeros as positive: 0 Hz gives 100000 s.
    if (std::abs(hertz) < smallest)
        hertz = std::signbit(hertz) && hertz != 0.0 ? -smallest : smallest;
    return 1.0 / hertz;
}

double secondsFor(double value, QXVConverterKind kind, bool isNoteToMs, double bpm) noexcept
{
    if (isNoteToMs)
        return notePeriod(value);
    switch (kind)
    {
    case QXVConverterKind::Hz:
        return frequencyPeriod(value);
    case QXVConverterKind::Time:
    case QXVConverterKind::TimeInverted:
        return value;
    case QXVConverterKind::NoteNameToMidiNote:
        return notePeriod(value);
    case QXVConverterKind::SyncRate:
        return syncRateToSeconds(1.0, roundedIndex(value), bpm);
    case QXVConverterKind::SyncRateZeroStart:
    {
        const int index = roundedIndex(value);
        // Index 0 is a zero length placed before the rate list, so the others shift down by one: 3
        // reads list index 2.
        return index == 0 ? 0.0 : syncRateToSeconds(1.0, index - 1, bpm);
    }
    case QXVConverterKind::SyncRateInverted:
        return syncRateInvertedToSeconds(1.0, roundedIndex(value), bpm);
    case QXVConverterKind::SyncRateWhole:
        return syncRateWholeToSeconds(roundedIndex(value), bpm);
    case QXVConverterKind::SyncRateTriplet:
        return syncRateTripletToSeconds(roundedIndex(value), bpm);
    case QXVConverterKind::SyncRateDotted:
        return syncRateDottedToSeconds(roundedIndex(value), bpm);
    case QXVConverterKind::SyncRateWholeInverted:
        return syncRateWholeInvertedToSeconds(roundedIndex(value), bpm);
    case QXVConverterKind::SyncRateTripletInverted:
        return syncRateTripletInvertedToSeconds(roundedIndex(value), bpm);
    case QXVConverterKind::SyncRateDottedInverted:
        return syncRateDottedInvertedToSeconds(roundedIndex(value), bpm);
    default:
        return value;
    }
}
} // namespace

double mappedValueToSeconds(double value, const juce::Identifier& converterName, double bpm) noexcept
{
    // Must come before the dispatch: a rate kind would turn NaN into index -1 instead of giving 0
    // s.
    if (std::isnan(value))
        return 0.0;
    const bool isNoteToMs = converterName == QXVConverterNames::noteToMs();
    QXVConverterKind kind = QXVConverterKind::Percent;
    if (!isNoteToMs && !QXVConverterNames::findKind(converterName, kind))
        return std::isfinite(value) ? value : 0.0;
    const double seconds = secondsFor(value, kind, isNoteToMs, bpm);
    // Catches results such as the infinite period of a note so low that its frequency underflows
    // to 0.
    return std::isfinite(seconds) ? seconds : 0.0;
}

QXVCurveShape::QXVCurveShape(float curve) noexcept
{
    const float c = std::isnan(curve) ? 0.0f : juce::jlimit(-1.0f, 1.0f, curve);
    const float a = std::abs(c);
    // Two thirds of the linear bend plus one third of its signed square.
    const float k = (c - a * c) * 0.6666667f + a * c;
    // Curve 0.5 gives k = 0.4167 and g = -12.5; the extremes give -30 and 30, where e^g still fits
    // a float.
    g = -30.0f * k;
    // Without this case a zero g would make bend divide 0 by 0.
    straight = std::abs(g) <= straightLimit;
    if (!straight)
        denominator = std::exp(g) - 1.0f;
}

float QXVCurveShape::bend(float x) const noexcept
{
    return straight ? x : (std::exp(g * x) - 1.0f) / denominator;
}

float QXVCurveShape::apply(float x) const noexcept
{
    return bend(limitUnit(x));
}

float applyCurveShape(float x, float curve) noexcept
{
    return QXVCurveShape(curve).apply(x);
}

float applyModRemapSkew(float x, float skew) noexcept
{
    if (std::isnan(x))
        return 0.5f;
    const QXVCurveShape shape(skew);
    if (x > 0.5f)
        return 0.5f + 0.5f * shape.bend(limitUnit(2.0f * x - 1.0f));
    if (x < 0.5f)
        return 0.5f - 0.5f * shape.bend(limitUnit(1.0f - 2.0f * x));
    return x;
}

float computeGrainWindow(int length, const int& position, const float& shape, float skew) noexcept
{
    if (length <= 0 || position < 0 || position >= length)
        return 0.0f;
    const float limitedShape = std::isnan(shape) ? 0.0f : juce::jlimit(-1.0f, 1.0f, shape);
    const float limitedSkew = std::isnan(skew) ? 0.5f : juce::jlimit(0.0f, 1.0f, skew);

    // Two half windows meet at the peak p: the rising half of a window of
    // length 2p, then the falling half of one of length 2(length - p).
    const int peak = static_cast<int>(std::round(static_cast<float>(length) * limitedSkew));
    int j = position;
    int windowLength = 2 * peak;
    if (position >= peak)
    {
        // Skips the rising half of the second window. Length 8 with skew 0.25 has its peak at 2:
        // position 1 reads j = 1 of 4, position 2 reads j = 6 of 12. A peak at 0 or at length uses
        // just one of the halves, so the window length is never 0.
        j = position - peak + (length - peak);
        windowLength = 2 * (length - peak);
    }
    return windowShapeAt(static_cast<float>(j), static_cast<float>(windowLength), limitedShape);
}

void fillGrainWindow(float* destination, int numPoints, float shape, float skew) noexcept
{
    if (destination == nullptr)
        return;
    for (int i = 0; i < numPoints; ++i)
        destination[i] = computeGrainWindow(numPoints, i, shape, skew);
}

void normaliseToPeak(float* samples, int count, float threshold) noexcept
{
    if (samples == nullptr || count <= 0)
        return;
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // Cleaned before the peak is taken, and kept even when no scaling follows.
        if (!std::isfinite(samples[i]))
            samples[i] = 0.0f;
        peak = std::max(peak, std::abs(samples[i]));
    }
    // Written negated so that a NaN threshold also leaves the level alone. A quiet buffer above
    // the threshold is raised: peak 0.25 with threshold 0.1 gets gain 4.
    if (!(peak > threshold))
        return;
    // In double, so that a tiny peak cannot overflow the gain.
    const double gain = 1.0 / static_cast<double>(peak);
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<float>(static_cast<double>(samples[i]) * gain);
}

juce::Array<juce::MidiMessage> midiBufferToMessageArray(const juce::uint8* data, int size)
{
    // The list is allocated: audio code that calls this is counted as a violation.
    if (QXVRealtimeScope::isActive())
        QXVRealtimeScope::noteViolation("midiBufferToMessageArray");

    juce::Array<juce::MidiMessage> messages;
    if (data == nullptr)
        return messages;
    // Summed from the fields, giving 6 bytes, since a struct of both could be padded. Records are
    // packed and may be unaligned, hence the memcpy reads.
    constexpr int headerSize = static_cast<int>(sizeof(juce::int32) + sizeof(juce::uint16));
    int offset = 0;
    while (size - offset >= headerSize)
    {
        juce::int32 samplePosition = 0;
        juce::uint16 numBytes = 0;
        std::memcpy(&samplePosition, data + offset, sizeof(samplePosition));
        std::memcpy(&numBytes, data + offset + sizeof(samplePosition), sizeof(numBytes));
        offset += headerSize;
        if (numBytes > size - offset)
            break;
        // An empty record adds no message, but the walk continues after its header.
        if (numBytes > 0)
            messages.add(juce::MidiMessage(data + offset, numBytes, static_cast<double>(samplePosition)));
        offset += numBytes;
    }
    return messages;
}
