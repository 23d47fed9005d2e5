/*
 * Checks that one oscillator still sounds at the right pitch after a state restore that overlaps
 * rendering. The check edits the plug-in's XML state, queues the restore on the message thread,
 * renders until it has run, then plays a note and hands each output channel to peakFrequency. That
 * search weighs trial frequencies with a single-frequency windowed transform, first over a grid
 * and then in a shrinking interval. Two shared flags settle whether the queued restore has run or
 * has been given up.
 */
#include "SmartSubPitch.h"

#include "core/QXVStateBlob.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace tessaly::host
{
namespace
{
// The windowed transform's magnitude of x[begin, end) at one frequency.
double magnitudeAt(const std::vector<float>& x, const std::vector<double>& window, size_t begin, double hz,
                   double rate)
{
    const double step = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    // The phasor turns by a fixed rotation per sample; it is renormalised now and then.
    const double stepCos = std::cos(step), stepSin = std::sin(step);
    // (c, s) is the cosine and sine of n times step, so the loop needs no trigonometric call per
    // sample.
    double c = 1.0, s = 0.0, re = 0.0, im = 0.0;
    for (size_t n = 0; n < window.size(); ++n)
    {
        const double v = window[n] * static_cast<double>(x[begin + n]);
        re += v * c;
        im -= v * s;
        const double nextC = c * stepCos - s * stepSin;
        s = c * stepSin + s * stepCos;
        c = nextC;
        // Rounding in the repeated rotation lets the phasor's length creep away from 1, which
        // would weight late samples differently from early ones.
        if ((n & 1023) == 1023)
        {
            const double norm = std::hypot(c, s);
            c /= norm;
            s /= norm;
        }
    }
    // Not divided by the window's sum, so values compare only between calls with the same window.
    return std::hypot(re, im);
}

// The element holding the attribute, depth first; null when none.
juce::XmlElement* elementWithAttribute(juce::XmlElement& root, const juce::String& attribute)
{
    // The root is tested before its children, so the outermost holder wins. The pointer belongs to
    // the tree and dies with it.
    if (root.hasAttribute(attribute))
        return &root;
    for (auto* child : root.getChildIterator())
        if (auto* found = elementWithAttribute(*child, attribute))
            return found;
    return nullptr;
}
} // namespace

double peakFrequency(const std::vector<float>& x, size_t begin, size_t end, double rate, double low,
                     double high)
{
    // A range of 16 samples or fewer, one past the data, or an empty band gives 0.0, which the
    // caller treats as no measurement.
    if (end <= begin + 16 || end > x.size() || !(high > low))
        return 0.0;
    const size_t length = end - begin;
    std::vector<double> window(length);
    const double pi = juce::MathConstants<double>::pi;
    for (size_t n = 0; n < length; ++n)
    {
        const double t = 2.0 * pi * static_cast<double>(n) / static_cast<double>(length - 1);
        // The weights nearly cancel at both ends (0.00006 is left), so the cut edges spread little
        // energy from other partials into the searched band.
        window[n] =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
    }
    // Coarse: a quarter of a bin apart.
    const double bin = rate / static_cast<double>(length);
    // Starting at -1 lets even a zero magnitude win. For 192000 samples at 48 kHz a bin is 0.25 Hz
    // and the grid step 0.0625 Hz.
    double best = low, bestMagnitude = -1.0;
    for (double hz = low; hz <= high; hz += bin / 4.0)
        if (const double m = magnitudeAt(x, window, begin, hz, rate); m > bestMagnitude)
        {
            bestMagnitude = m;
            best = hz;
        }
    // Fine: the main lobe's top by golden-section search within a quarter bin either way.
    double a = best - bin / 4.0, b = best + bin / 4.0;
    // About 0.618, whose square equals 1 minus itself; that is why one inner point can be reused
    // after each cut.
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double fc = magnitudeAt(x, window, begin, c, rate), fd = magnitudeAt(x, window, begin, d, rate);
    // Each pass keeps 0.618 of the interval: from 0.125 Hz wide it takes 20 passes, each costing
    // one transform.
    while (b - a > 1.0e-5)
    {
        // The top lies left of d when c is higher, otherwise right of c. This holds only while the
        // interval has a single maximum.
        if (fc > fd)
        {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = magnitudeAt(x, window, begin, c, rate);
        }
        else
        {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = magnitudeAt(x, window, begin, d, rate);
        }
    }
    return 0.5 * (a + b);
}

void checkSmartSubPitchAfterRestore(juce::AudioPluginInstance& plugin, const StateAndRender& host,
                                    const CheckSink& report)
{
    const juce::String name = "notes.smart-sub";
    constexpr double rate = 48000.0;
    plugin.releaseResources();
    plugin.prepareToPlay(rate, 512);
    juce::MemoryBlock original;
    plugin.getStateInformation(original);

    const auto own = host.pluginStateOf(original);
    auto xml = QXVStateBlob::toXml(own);
    auto* synth = xml != nullptr ? elementWithAttribute(*xml, "SmartSubActive") : nullptr;
    if (synth == nullptr)
    {
        report(false, name + ".state", "no element of the plug-in's state holds \"SmartSubActive\"");
        return;
    }
    // With the other sources off, the measured peak can come only from the oscillator under test.
    // setAttribute adds a key that is absent.
    for (const char* key : {"Wavetable1Active", "Wavetable2Active", "GranularActive", "SamplerActive"})
        synth->setAttribute(key, 0);
    synth->setAttribute("SmartSubActive", 1);
    synth->setAttribute("SmartOscSubRangeActive", 0);
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary(*xml, edited);
    // The state restored on the message thread while the audio thread renders,
    // as a host restores a project that is playing; a second of silence follows.
    // Rendering goes on in pieces until the restore has run (a loaded machine
    // renders a second of audio sooner than it restores), within a minute; an
    // abandoned restore never runs on an instance the caller has deleted since.
    const auto restoring = host.withPluginState(original, edited);
    // Shared ownership, because after a timeout the queued call may run when this function has
    // already returned. It therefore tests abandoned before it touches the plugin reference.
    auto restored = std::make_shared<std::atomic<bool>>(false);
    auto abandoned = std::make_shared<bool>(false); // message thread only
    juce::MessageManager::callAsync(
        [&plugin, restoring, restored, abandoned]
        {
            if (*abandoned)
                return;
            plugin.setStateInformation(restoring.getData(), static_cast<int>(restoring.getSize()));
            restored->store(true);
        });
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    do
        host.render(rate, 0.1, {});
    while (!restored->load() && juce::Time::getMillisecondCounterHiRes() < deadline);
    if (!restored->load())
    {
        *abandoned = true;
        report(false, name + ".state", "the state was not restored within a minute of rendering");
        return;
    }
    host.render(rate, 1.0, {});

    const auto out =
        host.render(rate, 5.0, {{0, juce::MidiMessage::noteOn(1, 45, static_cast<juce::uint8>(100))}});
    host.render(rate, 0.5, {{0, juce::MidiMessage::noteOff(1, 45)}});
    // Note 45 is 24 semitones below note 69, two octaves under 440 Hz: 110 Hz.
    const double expected = 440.0 * std::pow(2.0, (45 - 69) / 12.0);
    // Samples 24000 to 216000, clear of the note's attack and of the render's end.
    const auto begin = static_cast<size_t>(0.5 * rate), end = static_cast<size_t>(4.5 * rate);
    juce::String detail;
    bool inTune = true;
    for (int channel = 0; channel < 2; ++channel)
    {
        // The band runs from 106.7 to 113.3 Hz, about half a semitone either way, so overtones
        // from 220 Hz up cannot win.
        const double hz = peakFrequency(out[static_cast<size_t>(channel)], begin, end, rate, expected * 0.97,
                                        expected * 1.03);
        // The huge value makes a missing measurement fail and keeps log2 away from zero. One cent
        // here is about 0.064 Hz, roughly one coarse grid step, hence the fine search.
        const double cents = hz > 0.0 ? 1200.0 * std::log2(hz / expected) : 1.0e9;
        inTune = inTune && std::abs(cents) < 1.0;
        detail << (channel == 0 ? "left " : ", right ") << juce::String(hz, 4) << " Hz ("
               << juce::String(cents, 3) << " cents)";
    }
    double sum = 0.0;
    for (size_t n = begin; n < end; ++n)
        sum += static_cast<double>(out[0][n]) * out[0][n];
    const double rms = std::sqrt(sum / static_cast<double>(end - begin));
    // A peak search finds some maximum even in near silence, so the level must also exceed 0.001,
    // or -60 dB.
    inTune = inTune && rms > 1.0e-3;
    detail << ", level " << juce::String(20.0 * std::log10(std::max(1.0e-12, rms)), 1) << " dB RMS";
    report(inTune, name, detail + " against " + juce::String(expected, 3) + " Hz for note 45");

    plugin.setStateInformation(original.getData(), static_cast<int>(original.getSize()));
    plugin.releaseResources();
}
} // namespace tessaly::host
