/*
 * Turns a filter type, cutoff, Q and gain into biquad coefficients, runs them behind smoothed
 * parameters and reports their frequency response. setAllParameters checks the values and sets the
 * parameter targets; updateCoefficients moves the parameters on by one sample, spreads the cutoff
 * over left and right and designs one coefficient set per channel. The sections hold pointers to
 * these two sets, so a redesign reaches them without a copy. makeResponse copies the designs into
 * a plain record, which the response functions evaluate and publishResponse hands to readers.
 * prepare must run before the rest, because the cutoff limits depend on the sample rate.
 */
#include "QXVMultiFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// tan(theta) as the ratio of two polynomials (a Pade approximant), and its reciprocal.
struct TangentPair
{
    double tangent;
    double reciprocal;
};

// Theta must not be 0, since the reciprocal divides by the numerator; design() ensures this by
// refusing cutoffs at or below 0. Small angles are fine: 2.5 Hz at 44100 Hz gives a reciprocal of
// about 5615.
TangentPair padeTangent(double theta) noexcept
{
    const double t2 = theta * theta;
    const double numerator = theta * (135135.0 + t2 * (-17325.0 + t2 * (378.0 - t2)));
    const double denominator = 135135.0 + t2 * (-62370.0 + t2 * (3150.0 - 28.0 * t2));
    return {numerator / denominator, denominator / numerator};
}

// Here z stands for the delay of one sample, e^(-jw), so the b and a terms multiply its rising
// powers. Order 0 is a section that passes its input and answers 1; order 1 leaves b2 and a2 out.
// A denominator that is not finite gives NaN in both parts, so bad coefficients cannot pass for a
// real response.
std::complex<double> sectionResponse(const QXVIIRCoefficients& c, std::complex<double> z) noexcept
{
    if (c.order == 0)
        return {1.0, 0.0};
    std::complex<double> numerator = c.b0 + c.b1 * z;
    std::complex<double> denominator = 1.0 + c.a1 * z;
    if (c.order >= 2)
    {
        const auto z2 = z * z;
        numerator += c.b2 * z2;
        denominator += c.a2 * z2;
    }
    if (!(std::isfinite(denominator.real()) && std::isfinite(denominator.imag())))
        return {std::nan(""), std::nan("")};
    return numerator / denominator;
}

// Two identical sections in series multiply their responses, hence the square: a gain of 0.707 at
// the cutoff becomes 0.5.
std::complex<double> cascadeResponse(const QXVIIRCoefficients& c, int numCascaded, double frequency,
                                     double sampleRate) noexcept
{
    const auto single = c.getResponse(frequency, sampleRate);
    return numCascaded == 2 ? single * single : single;
}

std::complex<float> toFloat(std::complex<double> value) noexcept
{
    return {static_cast<float>(value.real()), static_cast<float>(value.imag())};
}
} // namespace

//==============================================================================
void QXVIIRCoefficients::design(int type, double sampleRate, double cutoff, double q,
                                double linearGain) noexcept
{
    // Each early return leaves the previous coefficients and order untouched, so an unusable type,
    // rate, cutoff or Q keeps the last valid design running.
    if (type < QXVIIRType::lowPass || type > QXVIIRType::firstOrderAllPass)
        return;
    if (!(std::isfinite(sampleRate) && sampleRate > 0.0 && std::isfinite(cutoff) && cutoff > 0.0))
        return;
    if (!std::isfinite(q))
        return;
    // Q is a divisor in the second-order designs, so zero and negative values are raised to the
    // smallest one.
    if (!(q > 0.0))
        q = smallestQ;

    if (type == QXVIIRType::peak || type == QXVIIRType::lowShelf || type == QXVIIRType::highShelf)
    {
        if (!(linearGain >= minimumGain))
            linearGain = minimumGain;
        if (!std::isfinite(linearGain))
            linearGain = 1.0;
        // The angle covers the full circle, with Nyquist at pi. JUCE's fast sine and cosine are
        // accurate only between -pi and pi, so the cutoff has to stay at or below Nyquist.
        const double w0 = 2.0 * pi * std::max(2.0, cutoff) / sampleRate;
        const double cosW = juce::dsp::FastMathApproximations::cos(w0);
        const double sinW = juce::dsp::FastMathApproximations::sin(w0);
        const double alpha = sinW / (2.0 * q);
        // The designs use the square root of the gain because it enters twice, once in the
        // numerator and once inverted in the denominator. With a linear gain of 4, a is 2 and a
        // peak reaches 2 * 2 = 4 at its centre.
        const double a = std::sqrt(linearGain);
        order = 2;
        if (type == QXVIIRType::peak)
        {
            const double d = 1.0 + alpha / a;
            b0 = (1.0 + alpha * a) / d;
            b1 = -2.0 * cosW / d;
            b2 = (1.0 - alpha * a) / d;
            a1 = -2.0 * cosW / d;
            a2 = (1.0 - alpha / a) / d;
            return;
        }
        // The shelves share this damping term. The low shelf has the gain a * a at 0 Hz and 1 at
        // Nyquist; the high shelf mirrors this by flipping the sign of the cosine terms.
        const double r = std::sqrt(a) * sinW / q;
        if (type == QXVIIRType::lowShelf)
        {
            const double d = (a + 1.0) + (a - 1.0) * cosW + r;
            b0 = a * ((a + 1.0) - (a - 1.0) * cosW + r) / d;
            b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cosW) / d;
            b2 = a * ((a + 1.0) - (a - 1.0) * cosW - r) / d;
            a1 = -2.0 * ((a - 1.0) + (a + 1.0) * cosW) / d;
            a2 = ((a + 1.0) + (a - 1.0) * cosW - r) / d;
            return;
        }
        const double d = (a + 1.0) - (a - 1.0) * cosW + r;
        b0 = a * ((a + 1.0) + (a - 1.0) * cosW + r) / d;
        b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW) / d;
        b2 = a * ((a + 1.0) + (a - 1.0) * cosW - r) / d;
        a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cosW) / d;
        a2 = ((a + 1.0) - (a - 1.0) * cosW - r) / d;
        return;
    }

    // The bilinear transform needs the tangent of half the digital angle, which is why there is no
    // factor 2 here. At a quarter of the sample rate the angle is pi/4, and t and k are both close
    // to 1.
    const auto [t, k] = padeTangent(pi * cutoff / sampleRate);
    // The first-order designs and the high-pass need only t: the terms in k
    // (three more divisions) are left to the designs that use them.
    if (type >= QXVIIRType::firstOrderLowPass || type == QXVIIRType::highPass)
    {
        if (type == QXVIIRType::highPass)
        {
            const double n = 1.0 / (1.0 + t / q + t * t);
            b0 = n, b1 = -2.0 * n, b2 = n, a1 = 2.0 * (t * t - 1.0) * n, a2 = (1.0 - t / q + t * t) * n,
            order = 2;
            return;
        }
        // These three share one pole and ignore Q. At a quarter of the sample rate t is 1, so s is
        // 0.5 and the pole 0; the low-pass is then the mean of the present and the previous
        // sample.
        const double s = 1.0 / (1.0 + t);
        const double pole = (t - 1.0) * s;
        if (type == QXVIIRType::firstOrderLowPass)
            b0 = t * s, b1 = t * s;
        else if (type == QXVIIRType::firstOrderHighPass)
            b0 = s, b1 = -s;
        else
            b0 = pole, b1 = (t + 1.0) * s;
        // The second-order terms are zeroed as well, so that nothing of an earlier second-order
        // design stays in the set.
        b2 = 0.0, a1 = pole, a2 = 0.0, order = 1;
        return;
    }
    // The designs in k: every other type was designed above.
    const double k2 = k * k;
    // This is the high-pass normalisation with numerator and denominator divided by t squared,
    // which lets the low-pass numerator be plain 1, 2, 1 times m.
    const double m = 1.0 / (1.0 + k / q + k2);
    const double feedback1 = 2.0 * (1.0 - k2) * m;
    const double feedback2 = (1.0 - k / q + k2) * m;
    switch (type)
    {
    case QXVIIRType::lowPass:
        b0 = m, b1 = 2.0 * m, b2 = m, a1 = feedback1, a2 = feedback2, order = 2;
        break;
    case QXVIIRType::bandPass:
        // The gain at the centre equals Q here, so Q = 2 doubles it; bandPassUnity divides by Q
        // and holds the centre at 1.
        b0 = k * m, b1 = 0.0, b2 = -k * m, a1 = feedback1, a2 = feedback2, order = 2;
        break;
    case QXVIIRType::notch:
        b0 = (1.0 + k2) * m, b1 = feedback1, b2 = (1.0 + k2) * m, a1 = feedback1, a2 = feedback2, order = 2;
        break;
    case QXVIIRType::bandPassUnity:
        b0 = k * m / q, b1 = 0.0, b2 = -k * m / q, a1 = feedback1, a2 = feedback2, order = 2;
        break;
    case QXVIIRType::allPass:
        // The numerator is the denominator's coefficients in reverse order, which gives magnitude
        // 1 at every frequency and changes only the phase.
        b0 = feedback2, b1 = feedback1, b2 = 1.0, a1 = feedback1, a2 = feedback2, order = 2;
        break;
    }
}

std::complex<double> QXVIIRCoefficients::getResponse(double frequency, double sampleRate) const noexcept
{
    // The angle is negative because sectionResponse expects the delay, not the advance.
    const double w = -2.0 * pi * frequency / sampleRate;
    return sectionResponse(*this, std::polar(1.0, w));
}

//==============================================================================
void QXVIIRResponse::getComplexResponse(float frequency, std::complex<float>& left,
                                        std::complex<float>& right) const noexcept
{
    left = toFloat(cascadeResponse(designs[0], numCascaded, frequency, sampleRate));
    right = toFloat(cascadeResponse(designs[1], numCascaded, frequency, sampleRate));
}

float QXVIIRResponse::getPhaseShiftTime(float frequency) const noexcept
{
    // The first argument comes back from std::min when it is NaN, so the test below also turns a
    // NaN frequency into 0.
    const double f = std::min(static_cast<double>(frequency), sampleRate * 0.5);
    if (!(f > 0.0))
        return 0.0f;
    const auto h = toFloat(designs[0].getResponse(f, sampleRate));
    // atan2 wraps the phase to -pi..pi, so the result stays within half a period. A lag of a
    // quarter turn at 100 Hz gives -0.25 / 100 = -0.0025 seconds.
    return static_cast<float>(std::atan2(h.imag(), h.real()) / (2.0 * pi) / f);
}

//==============================================================================
template <int N, typename Section> QXVMultiFilter<N, Section>::QXVMultiFilter() noexcept
{
    parameters[0].isMultiplicative = true;
    // Even sections are left and odd ones right, so in the cascade 0 and 2 share one design, as do
    // 1 and 3. The pointers lead into this object, which is why copyStateFrom copies section
    // values one by one and never whole sections.
    for (size_t i = 0; i < sections.size(); ++i)
        sections[i].coefficients = &designs[i % 2];
}

template <int N, typename Section>
void QXVMultiFilter<N, Section>::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<4>::prepare(newSampleRate, newBlockSize);
    for (auto& section : sections)
    {
        section.activeOrder = section.coefficients->order;
        section.clear();
    }
    // Stays just below Nyquist, where the tangent in the design would grow without bound. At 44100
    // Hz the limit is 21939.75 Hz, so the 22000 Hz set below is designed there; at 48000 Hz it
    // fits.
    maxCutoff = nyquist * 0.995f;
    filterType = QXVIIRType::lowPass;
    parameters[0].setValueAndTarget(22000.0f);
    parameters[1].setValueAndTarget(butterworthQ);
    parameters[2].setValueAndTarget(1.0f);
    parameters[3].setValueAndTarget(0.0f);
    coefficientsDirty = true;
}

template <int N, typename Section> bool QXVMultiFilter<N, Section>::anyParameterSmoothing() const noexcept
{
    for (const auto& parameter : parameters)
        if (parameter.isSmoothing())
            return true;
    return false;
}

template <int N, typename Section>
void QXVMultiFilter<N, Section>::setAllParameters(int type, float cutoff, float q, float spread,
                                                  float gainDecibels, bool immediate) noexcept
{
    // A value that cannot be used keeps the present target.
    float c = parameters[0].getTargetValue();
    if (std::isfinite(cutoff))
        c = cutoff < 1.0f ? 1.0f : std::min(nyquist, cutoff);
    float g = parameters[2].getTargetValue();
    // Decibels become a linear factor, so -20 dB gives 0.1. A finite but huge value such as 800 dB
    // overflows the float to infinity, and the present gain target then stays.
    if (std::isfinite(gainDecibels))
    {
        const float linear = gainDecibels > -100.0f ? std::pow(10.0f, gainDecibels * 0.05f)
                                                    : static_cast<float>(QXVIIRCoefficients::minimumGain);
        if (std::isfinite(linear))
            g = linear;
    }
    if (!std::isfinite(q))
        q = parameters[1].getTargetValue();
    if (!std::isfinite(spread))
        spread = parameters[3].getTargetValue();
    const std::array<float, 4> values{c, q, g, spread};

    if (immediate)
    {
        // The comparison must come before the loop that overwrites the targets. Repeating the same
        // settled values therefore causes no redesign, while a glide cut short still gets one,
        // because coefficientsDirty stays true as long as a parameter moves.
        for (size_t i = 0; i < values.size(); ++i)
            if (!(parameters[i].getTargetValue() == values[i]))
                coefficientsDirty = true;
        for (size_t i = 0; i < values.size(); ++i)
            parameters[i].setValueAndTarget(values[i]);
    }
    else if (smoothingEnabled)
    {
        for (size_t i = 0; i < values.size(); ++i)
            parameters[i].setTargetValue(values[i]);
    }
    else
    {
        for (size_t i = 0; i < values.size(); ++i)
            parameters[i].setValueAndTarget(values[i]);
    }

    // The type is stored without a range check; for a type outside the range, design() keeps the
    // coefficients it has.
    if (type != filterType)
    {
        filterType = type;
        coefficientsDirty = true;
    }
    if (anyParameterSmoothing())
        coefficientsDirty = true;
}

// Each call uses up one step of the parameter ramps, so it belongs to exactly one sample; a
// further call would shorten the glide.
template <int N, typename Section>
void QXVMultiFilter<N, Section>::updateCoefficients(bool applySpread) noexcept
{
    const float c = parameters[0].getNextValue();
    const float q = parameters[1].getNextValue();
    const float g = parameters[2].getNextValue();
    const float s = parameters[3].getNextValue();

    float left = c;
    float right = c;
    // Spread moves one channel down by half its amount and the other up by twice its amount. At
    // 1000 Hz, a spread of 0.5 gives 750 Hz left and 2000 Hz right, and -0.5 swaps the two.
    if (applySpread && s > 0.0f)
    {
        left = c - 0.5f * c * s;
        right = c + 2.0f * c * s;
    }
    else if (applySpread && s < 0.0f)
    {
        left = c - 2.0f * c * s;
        right = c + 0.5f * c * s;
    }
    const auto limit = [this](float cutoff) { return cutoff < 2.5f ? 2.5f : std::min(cutoff, maxCutoff); };
    left = limit(left);
    right = limit(right);

    designs[0].design(filterType, sampleRate, left, q, g);
    if (right == left)
        designs[1] = designs[0];
    else
        designs[1].design(filterType, sampleRate, right, q, g);

    // Must follow both designs, since the sections read them through their pointers.
    for (auto& section : sections)
        section.followOrder();
    responseChanged = true;
    // While a parameter still glides the flag stays set, so the next sample designs again; the
    // last ramp step clears it.
    coefficientsDirty = anyParameterSmoothing();
}

template <int N, typename Section> QXVIIRResponse QXVMultiFilter<N, Section>::makeResponse() const noexcept
{
    QXVIIRResponse response;
    response.designs = designs;
    response.sampleRate = sampleRate;
    response.filterType = filterType;
    response.numCascaded = numCascaded;
    return response;
}

template <int N, typename Section>
void QXVMultiFilter<N, Section>::getComplexResponse(float frequency, std::complex<float>& left,
                                                    std::complex<float>& right) const noexcept
{
    makeResponse().getComplexResponse(frequency, left, right);
}

template <int N, typename Section>
float QXVMultiFilter<N, Section>::getPhaseShiftTime(float frequency) const noexcept
{
    return makeResponse().getPhaseShiftTime(frequency);
}

template <int N, typename Section>
void QXVMultiFilter<N, Section>::copyStateFrom(const QXVMultiFilter& other) noexcept
{
    // The base step resets the parameters, so the caller has to set them again before the next
    // sample. The flag set at the end makes that sample redesign from the parameters, and the
    // copied designs serve only until then.
    QXVDSPBase<4>::prepare(other.sampleRate, other.blockSize);
    maxCutoff = other.maxCutoff;
    filterType = other.filterType;
    designs = other.designs;
    for (size_t i = 0; i < sections.size(); ++i)
    {
        sections[i].z1 = other.sections[i].z1;
        sections[i].z2 = other.sections[i].z2;
        sections[i].activeOrder = other.sections[i].activeOrder;
    }
    coefficientsDirty = true;
}

template <int N, typename Section> void QXVMultiFilter<N, Section>::reset() noexcept
{
    for (auto& section : sections)
        section.clear();
}

template <int N, typename Section> void QXVMultiFilter<N, Section>::publishResponse() noexcept
{
    // The first call publishes even without a change, so that readers have a record to read.
    if (!responseChanged && snapshot.getPublicationNumber() != 0)
        return;
    snapshot.publish(makeResponse());
    responseChanged = false;
}

// The member definitions live here and the header declares these two instances extern, so another
// section type needs its own line.
template class QXVMultiFilter<0, QXVIIRFilter>;
template class QXVMultiFilter<1, QXVIIRFilter>;

// Runs a temporary filter through the normal path, so a display gets the same limits as the audio:
// a cutoff of 1 Hz is drawn at 2.5 Hz. updateCoefficients is called directly because no sample is
// processed.
QXVIIRResponse designIIRResponse(float sampleRate, int type, float cutoff, float q, float gainDecibels)
{
    QXVMultiFilter<0, QXVIIRFilter> filter;
    filter.prepare(sampleRate, 1.0f);
    filter.setParameters(type, cutoff, q, 0.0f, gainDecibels, true);
    filter.updateCoefficients(true);
    return filter.makeResponse();
}
