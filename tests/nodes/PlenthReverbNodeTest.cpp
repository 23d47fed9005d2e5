// The reverb node in the constructed engine and its DSP: decay times against
// the plate tank's loop, width, the early and late paths, the ducker at rest,
// the synced predelay, the send mode, the glide after a prepare, clears that
// neither allocate nor leave a trace, a plate that cannot be created, outside
// settings, and the audio thread free of allocations.

#include "constants/QXVEngineNodeKeys.h"
#include "core/QXVRealtime.h"
#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVPlenthReverbNode.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace tessaly::test;
using Row = QXVPlenthReverbNode::Row;

namespace
{
constexpr double rate = 48000.0;

struct ReverbEngine : EffectEngine<QXVPlenthReverbNode>
{
    ReverbEngine() : EffectEngine(62) {}
};

// The leading silence gives the glides that follow a prepare time to end before the impulse
// sounds, so the response belongs to settled parameters. The result is `silence + length` samples
// long, with the impulse at index `silence`.
std::vector<float> impulseAfter(size_t silence, size_t length, float amplitude = 0.5f)
{
    std::vector<float> in(silence + length, 0.0f);
    in[silence] = amplitude;
    return in;
}

// RT60 from Schroeder's backward integral: twice the time from -5 to -35 dB.
double reverberationTime(const std::vector<float>& response, double sampleRate)
{
    // One extra element stays zero, so the last sample can add `energy[i + 1]` like the others.
    std::vector<double> energy(response.size() + 1, 0.0);
    // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0
    // without wrapping in the body.
    for (size_t i = response.size(); i-- > 0;)
        energy[i] = energy[i + 1] + static_cast<double>(response[i]) * response[i];
    // A silent response makes the total zero and the levels NaN; both comparisons below then fail
    // and the function returns -1.
    const double total = energy[0];
    long at5 = -1, at35 = -1;
    for (size_t i = 0; i < response.size(); ++i)
    {
        const double level = 10.0 * std::log10(energy[i] / total);
        // The remaining energy can only fall with i, so the first index at or under a threshold is
        // the one crossing. Starting at -5 dB keeps the onset out of the slope.
        if (at5 < 0 && level <= -5.0)
            at5 = static_cast<long>(i);
        if (at35 < 0 && level <= -35.0)
        {
            at35 = static_cast<long>(i);
            break;
        }
    }
    if (at5 < 0 || at35 < 0)
        return -1.0;
    // The span covers 30 dB and is doubled to 60. With the crossings at samples 4800 and 52800 the
    // span is 48000 samples, 1 s at 48 kHz, and the result 2 s.
    return 2.0 * static_cast<double>(at35 - at5) / sampleRate;
}

// The tank's loop: the eight lines of both halves, the decay applied four times per loop.
double tankReverberationTime(const PlateReverb& plate, double decay, double sampleRate)
{
    // The sum of these lengths is the time of one full pass through both halves. A line left out
    // would shorten the expected time in proportion.
    const PlateDelayLine* lines[] = {
        &plate.decayDiffuser1Left, &plate.decayDiffuser1Right, &plate.delayLeft1, &plate.delayRight1,
        &plate.decayDiffuser2Left, &plate.decayDiffuser2Right, &plate.delayLeft2, &plate.delayRight2};
    double samples = 0.0;
    for (const auto* line : lines)
        samples += line->lengths[0];
    // A decay of 0.5 gives 0.5^4 = 0.0625, about 24.1 dB lost per loop, so 60 dB take about 2.5
    // loops. The decay must lie between 0 and 1, both excluded: at 1 there is no loss and the
    // division has no finite result.
    const double lossPerLoop = -20.0 * std::log10(std::pow(decay, 4.0));
    return 60.0 / lossPerLoop * samples / sampleRate;
}

// Takes away what would bend or hide the tank's decay: the dry signal, damping, modulation, the
// early path and the diffusion send. The measured slope then depends on `decay`, as the formula in
// tankReverberationTime assumes.
void lateOnly(QXVPlenthReverbNode& node, float decay)
{
    setPlain(node, Row::dryWet, 1.0f);
    setPlain(node, Row::damping, 0.0f);
    setPlain(node, Row::modDepth, 0.0f);
    setPlain(node, Row::earlyLateBalance, 1.0f);
    setPlain(node, Row::diffusionSendAmount, 0.0f);
    setPlain(node, Row::decay, decay);
}
} // namespace

TEST(PlenthReverbNode, EverySlotHoldsOneWithItsBusesAndName)
{
    ReverbEngine e;
    const char letters[] = "ABCDEFGHI";
    for (int slot = 0; slot < 9; ++slot)
    {
        auto& node = e.effect(slot);
        EXPECT_EQ(node.nodeType, 3);
        EXPECT_EQ(node.getModuleDisplayName(), juce::String("Plenth Reverb ") + letters[slot]);
        EXPECT_EQ(node.getTotalNumInputChannels(), 1130);
        EXPECT_EQ(node.parameterHandler->getNumRows(), 17);
        EXPECT_EQ(node.getReverb().outputTrim, 1.0f);
    }
}

TEST(PlenthReverbNode, TheDecayTimeFollowsThePlatesLoop)
{
    // Starts at zero so the first pass also needs a positive time; the -1 that reverberationTime
    // returns on failure cannot pass.
    double previous = 0.0;
    for (const float decay : {0.25f, 0.5f, 0.75f})
    {
        SCOPED_TRACE(decay);
        ReverbEngine e;
        auto& node = e.prepared(0);
        lateOnly(node, decay);
        // 0.2 s are 9600 samples, four times the 2400 over which the decay glides after a prepare.
        const size_t silence = static_cast<size_t>(0.2 * rate);
        const auto out = render(node, impulseAfter(silence, static_cast<size_t>(8.0 * rate)));
        // Drops the lead so that index 0 is the impulse and the backward integral holds the
        // reverb's response alone.
        std::vector<float> response(out.left.begin() + static_cast<long>(silence), out.left.end());
        const double measured = reverberationTime(response, rate);
        ASSERT_NE(node.getReverb().getPlate(), nullptr);
        const double expected = tankReverberationTime(*node.getReverb().getPlate(), decay, rate);
        // The formula counts only line lengths and the decay factor, so the measurement gets a
        // margin of 20 percent. The check against the previous time also demands that a larger
        // decay rings longer.
        EXPECT_NEAR(measured, expected, 0.2 * expected) << "measured " << measured << " s";
        EXPECT_GT(measured, previous);
        previous = measured;
        std::cout << "[ info ] decay " << decay << ": RT60 " << measured << " s (tank loop " << expected
                  << " s)\n";
    }
}

TEST(PlenthReverbNode, WithoutWidthBothChannelsAreTheSame)
{
    ReverbEngine e;
    auto& node = e.prepared(0);
    setPlain(node, Row::dryWet, 1.0f);
    setPlain(node, Row::width, 0.0f);
    render(node, std::vector<float>(4800, 0.0f)); // the width glides from 1 after a prepare
    // The two inputs are different noises, so equal outputs cannot simply come from equal channels
    // going in.
    const auto out = render(node, randomNoise(48000, 3), randomNoise(48000, 4));
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_EQ(out.left[i], out.right[i]) << i;
}

TEST(PlenthReverbNode, TheEarlyPathDiesAwayAndTheLatePathIgnoresIt)
{
    ReverbEngine e;
    auto& early = e.prepared(0);
    setPlain(early, Row::dryWet, 1.0f);
    setPlain(early, Row::earlyLateBalance, 0.0f);
    const size_t silence = 9600;
    const auto out = render(early, impulseAfter(silence, static_cast<size_t>(3.0 * rate)));
    const float top = std::max(measure::peak(out.left), measure::peak(out.right));
    // Index 129600 of 153600, so the check covers the last half second, 2.5 s after the impulse.
    // The peak there is set against the peak of the whole output.
    const size_t late = silence + static_cast<size_t>(2.5 * rate);
    EXPECT_LT(
        measure::toDecibels(std::max(measure::peak(out.left, late), measure::peak(out.right, late)) / top),
        -100.0);

    auto& plain = e.prepared(1);
    auto& forced = e.prepared(2);
    // This node's early output is forced silent while the other's runs as usual. With the same
    // noise and the balance at 1, bit-equal outputs mean the early path adds nothing at all, not
    // merely something small.
    forced.getReverbForTesting().silenceEarlyOutputForTesting = true;
    for (auto* node : {&plain, &forced})
        setPlain(*node, Row::earlyLateBalance, 1.0f);
    const auto a = render(plain, randomNoise(48000, 5));
    const auto b = render(forced, randomNoise(48000, 5));
    for (size_t i = 0; i < a.left.size(); ++i)
        ASSERT_EQ(a.left[i], b.left[i]) << i;
}

TEST(PlenthReverbNode, ADuckerAtZeroIsBitIdenticalToNone)
{
    ReverbEngine e;
    auto& ducked = e.prepared(0);
    auto& bare = e.prepared(1);
    // The duck amount is left as prepared on both nodes, so the outputs compare a ducker at rest
    // with none. Equality is exact: even a gain a rounding step away from 1 would show.
    bare.duckerOffForTesting = true;
    const auto loud = randomNoise(48000, 6);
    const auto a = render(ducked, loud);
    const auto b = render(bare, loud);
    for (size_t i = 0; i < a.left.size(); ++i)
        ASSERT_EQ(a.left[i], b.left[i]) << i;
}

TEST(PlenthReverbNode, ASyncedPredelayOfRateZeroIsOneSampleWithoutFeedback)
{
    ReverbEngine e;
    auto& node = e.prepared(0);
    setState(node, "PredelaySync", true);
    setState(node, "PredelayTimeSyncRate", 0);
    setPlain(node, Row::predelayFeedback, 0.9f);
    render(node, randomNoise(2048, 1));
    // Held by reference, so the checks after the second render read the targets as they stand
    // then.
    const auto& predelay = node.getReverb().predelay;
    // The predelay time is in seconds, so one sample is 1/48000, about 20.8 microseconds. The 0.9
    // set above must not reach the feedback target while the synced rate is 0.
    EXPECT_FLOAT_EQ(predelay.parameters[0].getTargetValue(), 1.0f / 48000.0f);
    EXPECT_EQ(predelay.parameters[2].getTargetValue(), 0.0f);

    setState(node, "PredelayTimeSyncRate", 3);
    render(node, randomNoise(512, 1));
    EXPECT_GT(node.getPredelaySeconds(), 0.0f);
    // The feedback follows a quarter sine scaled by 0.99: 0.9 gives 0.99 * sin(1.4137), about
    // 0.978. Even a setting of 1 gives 0.99, so the loop gain stays below one.
    EXPECT_NEAR(predelay.parameters[2].getTargetValue(), 0.99f * std::sin(0.9f * 1.5707964f), 1.0e-5f);
}

TEST(PlenthReverbNode, TheDefaultSendModeKeepsTheDryPathAtUnity)
{
    ReverbEngine e;
    auto& node = e.prepared(0);
    setPlain(node, Row::dryWet, 0.0f);
    render(node, std::vector<float>(2048, 0.0f));
    // The input gain row stands at -12 while the output below still equals the input, which shows
    // that this gain does not touch the dry path.
    EXPECT_FLOAT_EQ(node.getParameterValueArrayEntry(Row::inputGain), -12.0f);
    const auto in = randomNoise(4800, 8);
    const auto out = render(node, in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out.left[i], in[i], 1.0e-6f) << i;
}

TEST(PlenthReverbNode, AfterAPrepareDecayDampingAndBlendGlideFromOneOver2400Samples)
{
    ReverbEngine e;
    // Blocks of 400 divide the 2400-sample glide into six, so the checks fall on known points of
    // the ramp.
    auto& node = e.prepared(0, rate, 400);
    const auto& reverb = node.getReverb();
    render(node, std::vector<float>(400, 0.0f), 400);
    // After one sixth of the way the decay stands at 1 - 0.5 / 6, about 0.917, and the two
    // parameters heading for 0.25 stand at 1 - 0.75 / 6 = 0.875.
    EXPECT_NEAR(reverb.parameters[0].getCurrentValue(), 1.0f + (0.5f - 1.0f) * 400.0f / 2400.0f, 1.0e-5f);
    EXPECT_NEAR(reverb.parameters[1].getCurrentValue(), 1.0f + (0.25f - 1.0f) * 400.0f / 2400.0f, 1.0e-5f);
    EXPECT_NEAR(reverb.parameters[2].getCurrentValue(), 1.0f + (0.25f - 1.0f) * 400.0f / 2400.0f, 1.0e-5f);
    // 2000 samples have now run and the ramp is still moving; the next 400 end it at 2400, where
    // the value must be exactly the target.
    render(node, std::vector<float>(1600, 0.0f), 400);
    EXPECT_TRUE(reverb.parameters[0].isSmoothing());
    render(node, std::vector<float>(400, 0.0f), 400);
    EXPECT_FALSE(reverb.parameters[0].isSmoothing());
    EXPECT_EQ(reverb.parameters[0].getCurrentValue(), 0.5f);
}

// Noise, then a clear: what follows is what a reverb that only ever heard silence makes of it.
TEST(PlenthReverb, AClearLeavesNoTrace)
{
    // Two reverbs take the same calls and differ only in what they hear. Glides and modulation
    // therefore advance alike, and a difference after the reset can only be left-over sound. The
    // feedback of 0.5 gives the predelay loop content to clear.
    QXVPlenthReverb heard, silent;
    QXVPlenthReverb::Parameters p;
    p.predelayFeedback = 0.5f;
    for (auto* reverb : {&heard, &silent})
        reverb->prepare(48000.0f, 256.0f);
    const auto noise = randomNoise(48000, 2);
    for (size_t start = 0; start < noise.size(); start += 256)
    {
        heard.setParameters(p, 256);
        silent.setParameters(p, 256);
        for (size_t i = start; i < start + 256; ++i)
        {
            float l = noise[i], r = -noise[i], a = 0.0f, b = 0.0f;
            heard.processSample(l, r);
            silent.processSample(a, b);
        }
    }
    // Both are reset, not just the one that heard noise, so whatever else a reset restarts is the
    // same on both sides.
    heard.reset();
    silent.reset();
    const auto next = randomNoise(24000, 3);
    for (size_t start = 0; start < next.size(); start += 256)
    {
        heard.setParameters(p, 256);
        silent.setParameters(p, 256);
        for (size_t i = start; i < start + 256; ++i)
        {
            float l = next[i], r = next[i], a = next[i], b = next[i];
            heard.processSample(l, r);
            silent.processSample(a, b);
            ASSERT_EQ(l, a) << i;
            ASSERT_EQ(r, b) << i;
        }
    }
}

// Once the input has stayed at zero and the part before the plate below
// 2^-24 for longer than that part can hold a sound, it rests and the plate rings alone:
// the output is the one of a reverb whose front never rests, through a first
// tail, a second burst after the rest and its tail, at a host's block length
// and an odd one, with the modulation on (so the positions must have moved on
// as processing would have moved them).
TEST(PlenthReverb, ThePartBeforeThePlateRestsInSilenceAndTheTailStaysTheSame)
{
    juce::ScopedNoDenormals noDenormals; // as in the processor's block
    for (const int block : {512, 37})
    {
        SCOPED_TRACE(block);
        QXVPlenthReverb resting, always;
        // The reference instance: its front keeps processing through the silence, and its output
        // is what the resting one must reproduce.
        always.frontRestEnabled = false;
        QXVPlenthReverb::Parameters p;
        p.modDepth = 0.6f;
        p.predelayFeedback = 0.3f;
        for (auto* reverb : {&resting, &always})
            reverb->prepare(48000.0f, static_cast<float>(block));
        const auto burst = randomNoise(9600, 7);
        // 14 s with a second burst at 7 s: the first tail has time to bring on the rest, and the
        // burst then has to wake the front again.
        const size_t total = 48000 * 14;
        const size_t secondBurst = 48000 * 7;
        // One buffer holds both channels, the left from index 0 and the right from index `block`,
        // even when the last block is shorter.
        std::vector<float> a(static_cast<size_t>(block) * 2), b(a.size());
        double peak = 0.0, difference = 0.0, tailEnergy = 0.0;
        size_t restedAt = 0;
        bool restedBeforeSecond = false;
        for (size_t start = 0; start < total; start += static_cast<size_t>(block))
        {
            // 672000 is no multiple of either length: the last block has 256 samples for 512 and 6
            // for 37.
            const int n = static_cast<int>(std::min(static_cast<size_t>(block), total - start));
            for (int i = 0; i < n; ++i)
            {
                const size_t t = start + static_cast<size_t>(i);
                // Time since the start of the current burst: sample 336100 gives k = 100 and plays
                // the same noise value as sample 100. From k = 9600 on the input is exactly zero.
                const size_t k = t < secondBurst ? t : t - secondBurst;
                const float x = k < burst.size() ? 0.5f * burst[k] : 0.0f;
                a[static_cast<size_t>(i)] = b[static_cast<size_t>(i)] = x;
                a[static_cast<size_t>(block + i)] = b[static_cast<size_t>(block + i)] = -x;
            }
            // True for the single block that contains sample 336000. The state is read before that
            // block is processed, since its input may end the rest.
            if (start + static_cast<size_t>(n) > secondBurst && start <= secondBurst)
                restedBeforeSecond = resting.isFrontResting();
            resting.setParameters(p, n);
            always.setParameters(p, n);
            resting.processBlock(a.data(), a.data() + block, n);
            always.processBlock(b.data(), b.data() + block, n);
            for (int i = 0; i < n; ++i)
                for (const int c : {0, block})
                {
                    const auto x = static_cast<double>(b[static_cast<size_t>(c + i)]);
                    // The peak is taken from the reference, and the largest difference is judged
                    // relative to it at the end.
                    peak = std::max(peak, std::abs(x));
                    difference = std::max(difference, std::abs(x - a[static_cast<size_t>(c + i)]));
                    if (start > 48000 * 5 && start < secondBurst)
                        tailEnergy += x * x;
                }
            // Zero stands for not yet rested; the start of the first block after which the front
            // rests is kept.
            if (resting.isFrontResting() && restedAt == 0)
                restedAt = start;
            ASSERT_FALSE(always.isFrontResting());
        }
        // The front must not rest while the first burst, 9600 samples long, is still coming in.
        EXPECT_GT(restedAt, burst.size());
        EXPECT_LT(restedAt, 48000u * 5) << "the front rests within a few seconds of silence";
        EXPECT_TRUE(restedBeforeSecond);
        EXPECT_GT(tailEnergy, 0.0) << "the plate still rings while the front rests";
        EXPECT_GT(peak, 0.01);
        EXPECT_LE(difference, 1.0e-5 * peak) << "what is dropped at the rest lies 100 dB below";
    }
}

TEST(PlenthReverbNode, AStopAndAReactivationAllocateNothing)
{
    ReverbEngine e;
    auto& node = e.prepared(0);
    render(node, randomNoise(24000, 4));
    // Buffers are built before the counter starts, since creating them allocates and would be
    // counted.
    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;
    std::size_t allocations = 0;
    // A start followed by a stop, so the blocks counted below are the first to run after the
    // transport has halted.
    node.setTransportPlaying(1);
    node.setTransportPlaying(0);
    {
        const ScopedAllocationCount counter;
        for (int b = 0; b < 20; ++b)
        {
            block.clear();
            node.processBlock(block, midi);
        }
        node.onReset(false);
        // One more block after the reset, so that work the reset leaves to the next block is
        // counted too.
        node.processBlock(block, midi);
        // The count is read inside the counter's scope and checked outside it, which keeps the
        // test framework's own allocations out.
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
}

TEST(PlenthReverbNode, WithoutAPlateItPreparesSilencesTheLatePathAndWarnsOnce)
{
    ReverbEngine e;
    // The switch is a free function, not tied to a node, and stays set until -1 turns it off. It
    // must be turned off before the second prepare, or that one could not create the plate.
    plateReverbFailLineAllocationForTesting(0);
    auto& node = e.prepared(0);
    plateReverbFailLineAllocationForTesting(-1);
    EXPECT_FALSE(node.getReverb().hasPlate());
    node.prepareToPlay(rate, 512); // a second prepare creates it
    EXPECT_TRUE(node.getReverb().hasPlate());

    auto& bare = e.effect(1);
    // Two prepares in a row fail on this node, yet the log below may hold only one warning for it;
    // the other warning comes from slot A.
    plateReverbFailLineAllocationForTesting(0);
    bare.prepareToPlay(rate, 512);
    plateReverbFailLineAllocationForTesting(3);
    bare.prepareToPlay(rate, 512);
    plateReverbFailLineAllocationForTesting(-1);
    // Fully wet and fully late, the output consists of the plate's path alone, so a missing plate
    // must give exact silence.
    setPlain(bare, Row::dryWet, 1.0f);
    setPlain(bare, Row::earlyLateBalance, 1.0f);
    const auto out = render(bare, randomNoise(24000, 1));
    // The first 4800 samples are left out because the settings still glide after the prepare.
    EXPECT_EQ(measure::peak(out.left, 4800), 0.0f);
    EXPECT_EQ(measure::peak(out.right, 4800), 0.0f);
    // Lets pending messages run before the log is read, so a warning delivered through the message
    // loop is in it.
    runMessageLoopFor(20);
    const auto log = ScopedTestFolders::readLog();
    int warnings = 0;
    for (int at = log.indexOf("no memory for the plate"); at >= 0;
         at = log.indexOf(at + 1, "no memory for the plate"))
        ++warnings;
    EXPECT_EQ(warnings, 2) << "one per node: slot A and slot B";
}

TEST(PlenthReverbNode, OutsideValuesGiveFiniteOutput)
{
    const std::pair<const char*, double> cases[] = {{"PredelayTimeSeconds", std::nan("")},
                                                    {"PredelayTimeSeconds", 1.0e30},
                                                    {"PredelayTimeSyncRate", -5.0},
                                                    {"PredelayTimeSyncRate", 99.0},
                                                    {"DuckTime", std::nan("")}};
    for (const auto& [key, value] : cases)
    {
        SCOPED_TRACE(juce::String(key) + " " + juce::String(value));
        ReverbEngine e;
        auto& node = e.prepared(0);
        // Sync is on only for the rate cases and off for times in seconds, so the predelay works
        // from the value being tested.
        setState(node, "PredelaySync", juce::String(key) == "PredelayTimeSyncRate");
        setState(node, key, value);
        const auto out = render(node, randomNoise(9600, 2));
        EXPECT_TRUE(allFinite(out));
        // Comparisons with NaN are false, so these two bounds also reject a NaN predelay, and a
        // time of 1e30 must come out as 24 s or less.
        EXPECT_GE(node.getPredelaySeconds(), 0.0f);
        EXPECT_LE(node.getPredelaySeconds(), 24.0f);
    }
}

// Nine reverbs on an audio thread of their own at three rates, in blocks of 1,
// 64, 512 and 4096 samples and 1,000 random lengths, while the message thread
// changes the predelay and the ducking, the host starts and stops and the
// node is reactivated: nothing allocates.
TEST(PlenthReverbNodeThreads, TheAudioThreadNeitherAllocatesNorWaits)
{
    for (const double sampleRate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(sampleRate);
        ReverbEngine e;
        std::vector<QXVEngineNode*> nodes;
        for (int slot = 0; slot < 9; ++slot)
            nodes.push_back(&e.prepared(slot, sampleRate, 4096));
        const auto run =
            renderWhileChanging(nodes, realtimeBlockLengths(static_cast<juce::int64>(sampleRate)),
                                [&](int round)
                                {
                                    // Successive rounds visit successive slots. As 9 is odd, a
                                    // given slot finds sync switched at its next visit, and its
                                    // transport argument runs through 1, -1, 0, -1 in some
                                    // rotation.
                                    auto& node = *nodes[static_cast<size_t>(round % 9)];
                                    setState(node, "PredelaySync", round % 2 == 0);
                                    setState(node, "PredelayTimeSyncRate", round % 23);
                                    setState(node, "DuckAmount", (round % 4) * 0.25);
                                    node.setTransportPlaying(round % 4 == 0 ? 1 : round % 4 == 2 ? 0 : -1);
                                    if (round % 7 == 0)
                                    {
                                        // The reset clears state that processBlock uses, so it
                                        // runs under JUCE's callback lock, which serves to keep
                                        // the two apart.
                                        const juce::ScopedLock lock(node.getCallbackLock());
                                        node.onReset(false);
                                    }
                                });
        EXPECT_EQ(run.allocations, 0u);
        EXPECT_TRUE(run.finite);
        // A run with hardly a change would pass the allocation check without proving much, so at
        // least six rounds are required.
        EXPECT_GT(run.rounds, 5);
        EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 0);
    }
}
