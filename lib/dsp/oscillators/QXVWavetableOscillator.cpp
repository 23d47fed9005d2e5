/*
 * Plays up to maxVoices detuned unison voices from one wavetable core, by two routes: one sample
 * at a time, or a whole block once nothing moves any more. Settings arrive as ramp targets; the
 * per-sample route steps the ramps, turns pitch into phase increments, gives the core a read phase
 * for every voice and then moves the phases on. The block route may run only after
 * prepareSettledBlock has returned true, and reads the core's curve table directly through a
 * scalar loop or a vector kernel. It writes phases, read phases, last voice values and counters
 * back, so that the per-sample route can carry on from there.
 */
#include "QXVWavetableOscillator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

// On x86-64 with GCC or Clang an AVX2 twin of the unison kernel is built
// beside the SSE2 one and chosen at run time, so that the build still runs on
// an SSE2-only processor. It uses no FMA: both kernels round as the per-sample path does.
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QXV_WIDE_UNISON_KERNEL 1
#include <immintrin.h>
#endif

namespace
{
// The upper bound of a wrapped phase, in double. Converted to float it rounds to 1.0, which is no
// harm to a table read, since the row index is masked.
constexpr double largestPhase = 0.9999999999999998;

// The fractional part in [0, 1): a sum whose fraction rounds to 1.0 (a tiny
// negative sum) is held just below it; a non-finite sum restarts at 0.
double wrapPhase(double x) noexcept
{
    // Without this test a NaN would pass through the clamp and stay, because every new phase is
    // built from the last one.
    if (!std::isfinite(x))
        return 0.0;
    // For example 1.25 gives 0.25 and -0.25 gives 0.75.
    return std::clamp(x - std::floor(x), 0.0, largestPhase);
}

// Turns a non-negative int index into the unsigned type that the array subscripts take.
size_t lane(int i) noexcept
{
    return static_cast<size_t>(i);
}

// floor() of a value known to lie within +-1e9, where the truncation it is
// built from is exact; branch-free, so that the block loops need no call.
inline double floorWithin(double x) noexcept
{
    // Truncation goes towards zero, so a negative fraction needs one step down: -0.25 truncates to
    // 0, which lies above it, and becomes -1, while 2.75 stays at 2.
    const double t = static_cast<double>(static_cast<int>(x));
    return t > x ? t - 1.0 : t;
}

// The per-sample path's phase wrap for a sum known to be finite and within +-1e9.
inline double wrapFinitePhase(double x) noexcept
{
    const double f = x - floorWithin(x);
    // The same limits as the clamp in wrapPhase, so that the block route ends on the same phases.
    return f < 0.0 ? 0.0 : (f > largestPhase ? largestPhase : f);
}

// The same wrap for a sum of a phase in [0, 1) and an increment in [0, 1):
// the sum lies in [0, 2), where its floor is 0 or 1 and x - 1 is exact.
inline double wrapForwardPhase(double x) noexcept
{
    // For example 0.75 + 0.5 = 1.25 gives 0.25, and 0.5 stays as it is.
    const double f = x >= 1.0 ? x - 1.0 : x;
    return f > largestPhase ? largestPhase : f;
}

// The unison block kernel: `groups` x 4 lanes per sample, every lane's read
// phase, table read (QXVTableRead, in the same order of operations), gain
// weighting and phase step side by side, the four lanes of a group in one
// vector. Lanes past the voices have zero phase, increment and gains. The
// weighted values sum lane by lane over the groups, then as (0 + 2) + (1 + 3):
// the order of the core's per-sample sum.
// The owner fills every lane (a fixed count, so that no call copies or clears
// by a variable length) before a kernel runs.
struct UnisonLanes
{
    static constexpr int maxLanes = QXVWavetableRenderState::maxVoices;
    // The 32-byte alignment is a requirement of the aligned vector loads and stores in the
    // kernels, which fault on a misaligned address.
    alignas(32) std::array<double, maxLanes> phases;
    alignas(32) std::array<double, maxLanes> increments;
    // Fixed for the block: the voice's phase offset already multiplied by the stereo spread.
    alignas(32) std::array<float, maxLanes> offsets;
    alignas(32) std::array<float, maxLanes> leftGains;
    alignas(32) std::array<float, maxLanes> rightGains;
    // Of the last sample rendered.
    alignas(32) std::array<float, maxLanes> reads;
    // Written once, after the kernel's sample loop, for the owner to copy back into the voice
    // state.
    alignas(32) std::array<float, maxLanes> values;
};

#if defined(__SSE2__)
// With `forward` every phase and increment must lie in [0, 1); without it their sums must be
// finite and small enough for a 32-bit int. The choice is a template argument so that the sample
// loop holds no test for it. n must be at least 1, because the last read positions and values are
// stored at the end.
template <int groups, bool forward>
void renderUnisonLanes(UnisonLanes& u, const float* curves, double startPhase, float* left, float* right,
                       int n) noexcept
{
    // A vector holds four floats but only two doubles, so group g has its phases in two vectors:
    // lanes 4g and 4g + 1 in phase[2g], lanes 4g + 2 and 4g + 3 in phase[2g + 1].
    __m128d phase[2 * groups], increment[2 * groups];
    __m128 offset[groups], gainLeft[groups], gainRight[groups];
    for (int g = 0; g < groups; ++g)
    {
        phase[2 * g] = _mm_load_pd(&u.phases[lane(4 * g)]);
        phase[2 * g + 1] = _mm_load_pd(&u.phases[lane(4 * g + 2)]);
        increment[2 * g] = _mm_load_pd(&u.increments[lane(4 * g)]);
        increment[2 * g + 1] = _mm_load_pd(&u.increments[lane(4 * g + 2)]);
        offset[g] = _mm_load_ps(&u.offsets[lane(4 * g)]);
        gainLeft[g] = _mm_load_ps(&u.leftGains[lane(4 * g)]);
        gainRight[g] = _mm_load_ps(&u.rightGains[lane(4 * g)]);
    }
    const __m128d start = _mm_set1_pd(startPhase);
    const __m128d oneD = _mm_set1_pd(1.0), largest = _mm_set1_pd(largestPhase), zeroD = _mm_setzero_pd();
    const __m128 size = _mm_set1_ps(static_cast<float>(QXVTableRead::size)), limit = _mm_set1_ps(1.0e9f);
    // Clears the sign bit, which gives the absolute value for the range test below.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128i mask = _mm_set1_epi32(QXVTableRead::mask);
    __m128 value[groups], read[groups];

    for (int i = 0; i < n; ++i)
    {
        __m128 sumLeft = _mm_setzero_ps(), sumRight = _mm_setzero_ps();
        for (int g = 0; g < groups; ++g)
        {
            // static_cast<float>(phase + startPhase) + offset
            __m128 r = _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(phase[2 * g], start)),
                                     _mm_cvtpd_ps(_mm_add_pd(phase[2 * g + 1], start)));
            r = _mm_add_ps(r, offset[g]);
            read[g] = r;
            // QXVTableRead::locate
            __m128 x = _mm_mul_ps(r, size);
            // The comparison is false for NaN and for magnitudes of 1e9 or more, and the mask then
            // turns the position into 0. The conversion to int below is therefore always in range.
            x = _mm_and_ps(x, _mm_cmplt_ps(_mm_and_ps(x, magnitude), limit));
            const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
            // Floor from truncation: x = -1.5 truncates to -1, which is above x, so 1 comes off
            // and the fraction is 0.5.
            const __m128 below = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), one));
            const __m128 f = _mm_sub_ps(x, below);
            // Four floats a sample: the offsets of each lane's coefficients.
            const __m128i index = _mm_slli_epi32(_mm_and_si128(_mm_cvttps_epi32(below), mask), 2);
            // Each lane's four coefficients in one load, turned into four vectors of one coefficient each.
            __m128 c0 = _mm_load_ps(curves + _mm_cvtsi128_si32(index));
            // The shuffle brings lane 1, 2 or 3 to the bottom, the only place the scalar
            // extraction reads. The loads need `curves` on a 16-byte boundary; offsets that are
            // multiples of four floats keep to it.
            __m128 c1 = _mm_load_ps(curves + _mm_cvtsi128_si32(_mm_shuffle_epi32(index, 1)));
            __m128 c2 = _mm_load_ps(curves + _mm_cvtsi128_si32(_mm_shuffle_epi32(index, 2)));
            __m128 c3 = _mm_load_ps(curves + _mm_cvtsi128_si32(_mm_shuffle_epi32(index, 3)));
            // Before this each vector is one lane's row of four coefficients; after it c0 holds
            // the constant terms of the four lanes and c3 the cubic terms.
            _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
            // QXVTableRead::curve
            const __m128 v = _mm_add_ps(
                _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, f), c2), f), c1), f), c0);
            value[g] = v;
            // Multiply and add stay separate operations here; fusing them would round differently
            // from the scalar read.
            sumLeft = _mm_add_ps(sumLeft, _mm_mul_ps(v, gainLeft[g]));
            sumRight = _mm_add_ps(sumRight, _mm_mul_ps(v, gainRight[g]));
            // The phase steps: wrapForwardPhase or wrapFinitePhase.
            for (int h = 2 * g; h < 2 * g + 2; ++h)
            {
                const __m128d sum = _mm_add_pd(phase[h], increment[h]);
                if constexpr (forward)
                {
                    // The comparison gives all ones or all zeros, so the AND yields exactly 1.0 or
                    // 0.0 to subtract without a branch.
                    const __m128d wrapped = _mm_sub_pd(sum, _mm_and_pd(_mm_cmpge_pd(sum, oneD), oneD));
                    phase[h] = _mm_min_pd(largest, wrapped);
                }
                else
                {
                    // This conversion goes through a 32-bit int, which is why prepareSettledBlock
                    // refuses phases and increments of 1e8 or more.
                    const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(sum));
                    const __m128d floor = _mm_sub_pd(whole, _mm_and_pd(_mm_cmpgt_pd(whole, sum), oneD));
                    const __m128d fraction = _mm_sub_pd(sum, floor);
                    // The and-not clears a lane to 0 where the fraction came out negative, as the
                    // scalar wrap does.
                    phase[h] = _mm_andnot_pd(_mm_cmplt_pd(fraction, zeroD), _mm_min_pd(largest, fraction));
                }
            }
        }
        // (0 + 2) + (1 + 3) of both sums: lanes [l0+l2, r0+r2, l1+l3, r1+r3], then their halves.
        const __m128 pairs =
            _mm_add_ps(_mm_unpacklo_ps(sumLeft, sumRight), _mm_unpackhi_ps(sumLeft, sumRight));
        // The two lowest lanes of the total are the left and the right sum; the shuffle below
        // brings the right one down for its store.
        const __m128 total = _mm_add_ps(pairs, _mm_movehl_ps(pairs, pairs));
        _mm_store_ss(left + i, total);
        _mm_store_ss(right + i, _mm_shuffle_ps(total, total, 1));
    }
    // The phases stay in registers for the whole block and are written back only here, already
    // moved on past the last sample.
    for (int g = 0; g < groups; ++g)
    {
        _mm_store_pd(&u.phases[lane(4 * g)], phase[2 * g]);
        _mm_store_pd(&u.phases[lane(4 * g + 2)], phase[2 * g + 1]);
        _mm_store_ps(&u.reads[lane(4 * g)], read[g]);
        _mm_store_ps(&u.values[lane(4 * g)], value[g]);
    }
}
#else
// The same kernel without SSE2, lane after lane, with the same arguments and the same conditions
// on them.
template <int groups, bool forward>
void renderUnisonLanes(UnisonLanes& u, const float* curves, double startPhase, float* left, float* right,
                       int n) noexcept
{
    constexpr int lanes = 4 * groups;
    for (int i = 0; i < n; ++i)
    {
        // Four partial sums instead of one: floating-point addition depends on its order, so lane
        // k adds to sum k & 3 just as it does in the vector form. Lanes 1, 5, 9 and 13, for
        // example, all go to sum 1.
        std::array<float, 4> sumLeft{}, sumRight{};
        for (int k = 0; k < lanes; ++k)
        {
            const float r = static_cast<float>(u.phases[lane(k)] + startPhase) + u.offsets[lane(k)];
            const float v = QXVTableRead::readCurves(curves, r);
            u.reads[lane(k)] = r;
            u.values[lane(k)] = v;
            sumLeft[lane(k & 3)] += v * u.leftGains[lane(k)];
            sumRight[lane(k & 3)] += v * u.rightGains[lane(k)];
            const double sum = u.phases[lane(k)] + u.increments[lane(k)];
            // `forward` is a compile-time constant, so only one of the two wraps remains in the
            // loop.
            u.phases[lane(k)] = forward ? wrapForwardPhase(sum) : wrapFinitePhase(sum);
        }
        left[i] = (sumLeft[0] + sumLeft[2]) + (sumLeft[1] + sumLeft[3]);
        right[i] = (sumRight[0] + sumRight[2]) + (sumRight[1] + sumRight[3]);
    }
}
#endif

#if defined(QXV_WIDE_UNISON_KERNEL)
// The kernel above eight lanes to a vector (`octets` x 8 lanes): the same
// operations lane by lane in the same order, the weighted values of lanes
// 0-3 and 4-7 of each vector summed as the groups of four are, one after the
// other. It runs in chunks of samples, in two passes: the phases, read
// positions and table rows of the chunk, then its table reads and sums. A
// sample's steps form one long chain of latencies; apart, each pass's samples
// overlap in the processor.
template <int octets, bool forward>
__attribute__((target("avx2"))) void renderUnisonLanesWide(UnisonLanes& u, const float* curves,
                                                           double startPhase, float* left, float* right,
                                                           int n) noexcept
{
    // The chunk bounds the two stack buffers whatever n is: with two octets each holds 64 x 16 =
    // 1024 entries, or 4096 bytes.
    constexpr int chunk = 64;
    constexpr int lanes = 8 * octets;
    // Of each sample of the chunk: the fraction and the row offset of every lane.
    alignas(32) float fractions[chunk * lanes];
    // Offsets in floats, not row numbers: the masked row times four coefficients.
    alignas(32) std::int32_t rows[chunk * lanes];

    __m256d phase[2 * octets], increment[2 * octets];
    __m256 offset[octets];
    for (int o = 0; o < octets; ++o)
    {
        // Four doubles to a vector here, so octet o has lanes 8o to 8o + 3 in the first and 8o + 4
        // to 8o + 7 in the second.
        phase[2 * o] = _mm256_load_pd(&u.phases[lane(8 * o)]);
        phase[2 * o + 1] = _mm256_load_pd(&u.phases[lane(8 * o + 4)]);
        increment[2 * o] = _mm256_load_pd(&u.increments[lane(8 * o)]);
        increment[2 * o + 1] = _mm256_load_pd(&u.increments[lane(8 * o + 4)]);
        offset[o] = _mm256_load_ps(&u.offsets[lane(8 * o)]);
    }
    const __m256d start = _mm256_set1_pd(startPhase);
    const __m256d oneD = _mm256_set1_pd(1.0), largest = _mm256_set1_pd(largestPhase);
    const __m256d zeroD = _mm256_setzero_pd();
    const __m256 size = _mm256_set1_ps(static_cast<float>(QXVTableRead::size)),
                 limit = _mm256_set1_ps(1.0e9f);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256i mask = _mm256_set1_epi32(QXVTableRead::mask);
    __m256 value[octets]{}, read[octets]{};

    for (int begin = 0; begin < n; begin += chunk)
    {
        // The last chunk may be short: n = 100 runs as 64 samples and then 36.
        const int count = std::min(chunk, n - begin);
        for (int i = 0; i < count; ++i)
            for (int o = 0; o < octets; ++o)
            {
                // static_cast<float>(phase + startPhase) + offset
                __m256 r = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_add_pd(phase[2 * o + 1], start)),
                                           _mm256_cvtpd_ps(_mm256_add_pd(phase[2 * o], start)));
                // The first pass only works out where to read; the table itself is not touched
                // until the second.
                r = _mm256_add_ps(r, offset[o]);
                read[o] = r;
                // QXVTableRead::locate
                __m256 x = _mm256_mul_ps(r, size);
                // An ordered comparison, false for NaN, so such a position becomes 0 as in the
                // four-lane kernel.
                x = _mm256_and_ps(x, _mm256_cmp_ps(_mm256_and_ps(x, magnitude), limit, _CMP_LT_OQ));
                const __m256 t = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(x));
                const __m256 below = _mm256_sub_ps(t, _mm256_and_ps(_mm256_cmp_ps(t, x, _CMP_GT_OQ), one));
                // The lanes of one sample lie side by side: with two octets, sample 3 and octet 1
                // start at 3 x 16 + 8 = 56. The second pass must use the same layout.
                const int at = i * lanes + 8 * o;
                _mm256_store_ps(fractions + at, _mm256_sub_ps(x, below));
                _mm256_store_si256(reinterpret_cast<__m256i*>(rows + at),
                                   _mm256_slli_epi32(_mm256_and_si256(_mm256_cvttps_epi32(below), mask), 2));
                // The phase steps: wrapForwardPhase or wrapFinitePhase.
                for (int h = 2 * o; h < 2 * o + 2; ++h)
                {
                    // The phases run on through the whole chunk here; the second pass needs only
                    // the stored fractions and rows.
                    const __m256d sum = _mm256_add_pd(phase[h], increment[h]);
                    if constexpr (forward)
                    {
                        const __m256d wrapped =
                            _mm256_sub_pd(sum, _mm256_and_pd(_mm256_cmp_pd(sum, oneD, _CMP_GE_OQ), oneD));
                        phase[h] = _mm256_min_pd(largest, wrapped);
                    }
                    else
                    {
                        const __m256d whole = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(sum));
                        const __m256d floor =
                            _mm256_sub_pd(whole, _mm256_and_pd(_mm256_cmp_pd(whole, sum, _CMP_GT_OQ), oneD));
                        const __m256d fraction = _mm256_sub_pd(sum, floor);
                        phase[h] = _mm256_andnot_pd(_mm256_cmp_pd(fraction, zeroD, _CMP_LT_OQ),
                                                    _mm256_min_pd(largest, fraction));
                    }
                }
            }

        for (int i = 0; i < count; ++i)
        {
            // Sums of four lanes even in this kernel, so that the additions match those of the
            // four-lane one.
            __m128 sumLeft = _mm_setzero_ps(), sumRight = _mm_setzero_ps();
            for (int o = 0; o < octets; ++o)
            {
                const int at = i * lanes + 8 * o;
                const std::int32_t* row = rows + at;
                // Lanes k and k + 4 from one row load each, then four vectors of
                // one coefficient each (a transpose in each half).
                __m256 a = _mm256_castps128_ps256(_mm_load_ps(curves + row[0]));
                __m256 b = _mm256_castps128_ps256(_mm_load_ps(curves + row[1]));
                __m256 c = _mm256_castps128_ps256(_mm_load_ps(curves + row[2]));
                __m256 d = _mm256_castps128_ps256(_mm_load_ps(curves + row[3]));
                // The upper half takes lanes 4 to 7. The unpack and shuffle steps below work
                // within each half, so the two transposes do not mix.
                a = _mm256_insertf128_ps(a, _mm_load_ps(curves + row[4]), 1);
                b = _mm256_insertf128_ps(b, _mm_load_ps(curves + row[5]), 1);
                c = _mm256_insertf128_ps(c, _mm_load_ps(curves + row[6]), 1);
                d = _mm256_insertf128_ps(d, _mm_load_ps(curves + row[7]), 1);
                // In the lower half abLow is a0 b0 a1 b1 and cdLow is c0 d0 c1 d1. Shuffle 0x44
                // joins their first pairs to a0 b0 c0 d0, the constant terms, and 0xee their
                // second pairs to a1 b1 c1 d1.
                const __m256 abLow = _mm256_unpacklo_ps(a, b), cdLow = _mm256_unpacklo_ps(c, d);
                const __m256 abHigh = _mm256_unpackhi_ps(a, b), cdHigh = _mm256_unpackhi_ps(c, d);
                const __m256 c0 = _mm256_shuffle_ps(abLow, cdLow, 0x44);
                const __m256 c1 = _mm256_shuffle_ps(abLow, cdLow, 0xee);
                const __m256 c2 = _mm256_shuffle_ps(abHigh, cdHigh, 0x44);
                const __m256 c3 = _mm256_shuffle_ps(abHigh, cdHigh, 0xee);
                // QXVTableRead::curve
                const __m256 f = _mm256_load_ps(fractions + at);
                const __m256 v = _mm256_add_ps(
                    _mm256_mul_ps(
                        _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(c3, f), c2), f), c1), f),
                    c0);
                value[o] = v;
                const __m256 weightedLeft = _mm256_mul_ps(v, _mm256_load_ps(&u.leftGains[lane(8 * o)]));
                const __m256 weightedRight = _mm256_mul_ps(v, _mm256_load_ps(&u.rightGains[lane(8 * o)]));
                // The lower half is added to the running sum first and the upper half after it.
                // Adding the two halves to each other first would change the rounding.
                sumLeft = _mm_add_ps(_mm_add_ps(sumLeft, _mm256_castps256_ps128(weightedLeft)),
                                     _mm256_extractf128_ps(weightedLeft, 1));
                sumRight = _mm_add_ps(_mm_add_ps(sumRight, _mm256_castps256_ps128(weightedRight)),
                                      _mm256_extractf128_ps(weightedRight, 1));
            }
            const __m128 pairs =
                _mm_add_ps(_mm_unpacklo_ps(sumLeft, sumRight), _mm_unpackhi_ps(sumLeft, sumRight));
            const __m128 total = _mm_add_ps(pairs, _mm_movehl_ps(pairs, pairs));
            // `begin` is the chunk's place in the block, `i` the sample's place in the chunk.
            _mm_store_ss(left + begin + i, total);
            _mm_store_ss(right + begin + i, _mm_shuffle_ps(total, total, 1));
        }
    }
    // The read positions and values are those of the last sample of the last chunk.
    for (int o = 0; o < octets; ++o)
    {
        _mm256_store_pd(&u.phases[lane(8 * o)], phase[2 * o]);
        _mm256_store_pd(&u.phases[lane(8 * o + 4)], phase[2 * o + 1]);
        _mm256_store_ps(&u.reads[lane(8 * o)], read[o]);
        _mm256_store_ps(&u.values[lane(8 * o)], value[o]);
    }
}

// Whether this processor (and its system) runs AVX2.
bool processorRunsAvx2() noexcept
{
    // The processor is asked once, at the first call; later calls return the stored answer.
    static const bool runs = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return runs;
}
#endif

// One switch for all oscillators of the process. Relaxed access is enough, since no other data is
// published through it.
std::atomic<bool> wideKernelAllowed{true};

// The render state's and the settings record's field of each smoothed setting, in parameter order.
constexpr float QXVWavetableRenderState::*stateFields[] = {
    &QXVWavetableRenderState::pitch,      &QXVWavetableRenderState::position,
    &QXVWavetableRenderState::timeWarp,   &QXVWavetableRenderState::spectralWarp,
    &QXVWavetableRenderState::secondWarp, &QXVWavetableRenderState::modAmount,
    &QXVWavetableRenderState::startPhase};
// Entry p must name the same setting as entry p of stateFields: the loops below use one index for
// the ramp, the state field and the settings field.
constexpr float QXVWavetableModuleSettings::*settingFields[] = {
    &QXVWavetableModuleSettings::pitch,      &QXVWavetableModuleSettings::position,
    &QXVWavetableModuleSettings::timeWarp,   &QXVWavetableModuleSettings::spectralWarp,
    &QXVWavetableModuleSettings::secondWarp, &QXVWavetableModuleSettings::modAmount,
    &QXVWavetableModuleSettings::startPhase};
// These catch a missing or surplus entry, but not two entries in the wrong order.
static_assert(std::size(stateFields) == QXVWavetableOscillator::numSmoothedParameters);
static_assert(std::size(settingFields) == QXVWavetableOscillator::numSmoothedParameters);
} // namespace

// Starts at rest: the ramps stand at 0 and the unison has a single voice without detune or spread,
// until setTargets brings real settings.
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

// Scales the interval, given in samples at 44.1 kHz, to another rate so that it lasts equally
// long: 64 at 96 kHz is 139.3, rounded to 139. An interval of 1 stays 1 at any rate. The negated
// comparison also sends NaN to 1.
int QXVWavetableOscillator::computeInterval(float rate) const noexcept
{
    if (updateInterval44k == 1)
        return 1;
    const float samples = std::round(static_cast<float>(updateInterval44k) / 44100.0f * rate);
    // Held to at least one sample, and to what an int holds.
    if (!(samples >= 1.0f))
        return 1;
    // A float of 1e9 or more could exceed the int range, where the conversion is undefined.
    return samples < 1.0e9f ? static_cast<int>(samples) : 1000000000;
}

// Sets everything that depends on the sample rate. The interval is computed before the wavetable
// is prepared, because it is passed on to it; the voice state keeps its values.
void QXVWavetableOscillator::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<7>::prepare(newSampleRate, newBlockSize);
    updateIntervalSamples = computeInterval(newSampleRate);
    intervalChanged = true;
    updateCounter = 0;
    // A host rate that is not set falls back to the rate given here.
    wavetable.prepare(newSampleRate, hostRate > 0.0f ? hostRate : newSampleRate, updateIntervalSamples);
    unison.prepare(newSampleRate, newBlockSize);
    unison.parameters[0].setValueAndTarget(unison.width);

    // The ramps jump to the values now in the voice state, so that preparing again does not itself
    // start a glide.
    for (int p = 0; p < numSmoothedParameters; ++p)
        parameters[lane(p)].setValueAndTarget(voiceState.*stateFields[p]);
    // The next sample or settled block takes the values afresh, and works out the increments again
    // for the new rate.
    settingsSettled = false;
    pitchDirty = true;
}

// Before prepare only the wish is stored, since the length in samples needs the rate; prepare
// computes it then.
void QXVWavetableOscillator::setUpdateInterval44k(int samplesAt44k) noexcept
{
    updateInterval44k = std::max(1, samplesAt44k);
    if (isPrepared)
    {
        updateIntervalSamples = computeInterval(sampleRate);
        // The crossfade is kept as long as the interval.
        wavetable.crossfadeLength = updateIntervalSamples;
        // Keeps the counter below the interval when that shrinks: a counter of 100 with a new
        // interval of 64 becomes 63.
        updateCounter = std::min(updateCounter, updateIntervalSamples - 1);
    }
    intervalChanged = true;
}

// Only marks the pitch as changed; the frequency and increments follow at the next sample or
// settled block, so several calls in between cost one computation.
void QXVWavetableOscillator::setBaseFrequency(float hz) noexcept
{
    if (!(voiceState.baseFrequency == hz))
    {
        voiceState.baseFrequency = hz;
        pitchDirty = true;
    }
}

// Increments are in cycles per sample: 441 Hz at 44100 Hz gives 0.01, times the voice's detune
// ratio. The product is formed in double and rounded to float once at the end.
void QXVWavetableOscillator::updateIncrements() noexcept
{
    // A count of 0 is played as one voice, with ratio 1.
    const int voices = static_cast<int>(std::clamp<std::uint64_t>(unison.count, 1, maxVoices));
    const double perSample = static_cast<double>(voiceState.frequency) / static_cast<double>(sampleRate);
    for (int i = 0; i < voices; ++i)
        voiceState.increments[lane(i)] = static_cast<float>(
            static_cast<double>(unison.count == 0 ? 1.0f : unison.ratios[lane(i)]) * perSample);
}

// Takes the settings of a block. The seven smoothed values glide or jump; modes, window shape and
// switches take effect at once.
void QXVWavetableOscillator::setTargets(const QXVWavetableModuleSettings& s, bool immediate) noexcept
{
    const bool ramp = !immediate && smoothingEnabled;
    // Makes the next step look at the ramps again, even if the targets have not moved.
    settingsSettled = false;
    for (int p = 0; p < numSmoothedParameters; ++p)
    {
        auto& parameter = parameters[lane(p)];
        if (ramp)
            parameter.setTargetValue(s.*settingFields[p]);
        else
            parameter.setValueAndTarget(s.*settingFields[p]);
    }

    // The limited count is used from here on and is also what lastSettings keeps. A request above
    // maxVoices therefore does not look like a new layout on every call.
    const auto count = std::min<std::uint64_t>(s.unisonCount, maxVoices);
    unison.smoothingEnabled = smoothingEnabled;
    unison.setVoices(count, s.unisonDetune, s.unisonSpread, immediate, 0.0f, 0.0);
    // Negated equality counts a NaN as a change.
    const bool layoutChanged = count != lastSettings.unisonCount ||
                               !(s.unisonDetune == lastSettings.unisonDetune) ||
                               !(s.unisonSpread == lastSettings.unisonSpread);
    if (layoutChanged)
        updateIncrements();

    // Replaced only after the comparison above, which needs the previous record.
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

// The per-sample route, valid in any state of the ramps. Unprepared or without frames it returns
// with left and right untouched.
void QXVWavetableOscillator::processSample(float& left, float& right) noexcept
{
    if (!isPrepared || !wavetable.hasFrames())
        return;

    auto& v = voiceState;
    const float previousPitch = v.pitch;
    // Once no ramp moves, this whole step is skipped until setTargets or prepare clears the flag.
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

    // The exponential and the increments are recomputed only on a change of pitch, so a resting
    // pitch costs one comparison.
    if (pitchDirty || !(v.pitch == previousPitch))
    {
        pitchDirty = false;
        // Twelve semitones to the octave: a base of 220 Hz with pitch 12 gives 440 Hz.
        v.frequency = static_cast<float>(static_cast<double>(v.baseFrequency) *
                                         std::exp2(static_cast<double>(v.pitch) / 12.0));
        updateIncrements();
    }

    const int c = updateCounter;
    // Counts modulo the interval (the counter is always below it).
    updateCounter = c + 1 < updateIntervalSamples ? c + 1 : 0;
    // The counter passes 0 once an interval, and only there does this method grant the core a
    // rebuild.
    if (c == 0)
        wavetable.rebuildPermitted = true;

    const int voices = static_cast<int>(std::clamp<std::uint64_t>(lastSettings.unisonCount, 1, maxVoices));
    const double startPhase = static_cast<double>(v.startPhase);
    // The start phase is added at the read and never enters the stored phase, so moving it does
    // not build up over time.
    for (int i = 0; i < voices; ++i)
        v.readPhases[lane(i)] = static_cast<float>(v.phases[lane(i)] + startPhase);

    // A single voice takes neither unison gains nor a phase offset.
    if (voices > 1)
    {
        unison.updateGains(v.leftGains.data(), v.rightGains.data());
        const float spread = unison.getSmoothedWidth();
        for (int i = 0; i < voices; ++i)
            v.readPhases[lane(i)] += unison.phaseOffsets[lane(i)] * spread;
    }

    wavetable.renderSample(v, left, right);

    // The phases move on after the read, so the first sample of a note sounds at the phase that
    // noteStart set.
    for (int i = 0; i < voices; ++i)
        v.phases[lane(i)] = wrapPhase(v.phases[lane(i)] + static_cast<double>(v.increments[lane(i)]));
}

// Tells whether renderSettledBlock may run now. On false the caller has to go on with
// processSample; what was already taken over here is what its next step would have done, so
// nothing is lost or done twice.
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
        // No ramp moves at this point, so taking one value from each simply yields its target.
        for (int p = 0; p < numSmoothedParameters; ++p)
            v.*stateFields[p] = parameters[lane(p)].getNextValue();
        settingsSettled = true;
        // An earlier mark must survive, for the base frequency may have changed while the pitch
        // did not.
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
        // The kernels use one spread and one set of gains for the whole block, which a moving
        // width would not allow.
        if (unison.parameters[0].isSmoothing())
            return false;
        unison.updateGains(v.leftGains.data(), v.rightGains.data());
    }
    // The block's phase wrap relies on sums within +-1e9 (true of any playable increment).
    for (int i = 0; i < voices; ++i)
        if (!(std::abs(v.increments[lane(i)]) < 1.0e8f) || !std::isfinite(v.phases[lane(i)]) ||
            !(std::abs(v.phases[lane(i)]) < 1.0e8))
            return false;
    // Written as a negation so that NaN is refused too.
    if (!(std::abs(v.startPhase) < 1.0e8f))
        return false;
    // Asked last, when the voice state holds the settled values that the core is to compare.
    return wavetable.playsOnUnchanged(v);
}

// Stands in for n calls of processSample and needs a true answer from prepareSettledBlock with
// nothing changed in between. It sets the samples and does not add to them.
void QXVWavetableOscillator::renderSettledBlock(float* left, float* right, int n) noexcept
{
    // The code below reads left[n - 1] and the kernel's last values, so an empty block must leave
    // here.
    if (n <= 0)
        return;
    auto& v = voiceState;
    auto& core = wavetable;
    const float* curves = core.curveTable.data();
    const int voices = static_cast<int>(std::clamp<std::uint64_t>(lastSettings.unisonCount, 1, maxVoices));
    const double startPhase = static_cast<double>(v.startPhase);

    // One voice needs no lanes and no gains: both sides get the same value.
    if (voices == 1)
    {
        double phase = v.phases[0];
        const auto increment = static_cast<double>(v.increments[0]);
        float readPhase = v.readPhases[0];
        // The wrap comes in as its own lambda type, so the test for the direction is made once per
        // block and not per sample.
        const auto run = [&](auto wrap) noexcept
        {
            for (int i = 0; i < n; ++i)
            {
                readPhase = static_cast<float>(phase + startPhase);
                const float value = QXVTableRead::readCurves(curves, readPhase);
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
        // Leaves the last value as the voice's output on both sides, as the lanes below do for
        // several voices.
        core.voiceOutput[0] = core.voiceOutputRight[0] = left[n - 1];
    }
    else
    {
        // The voices in lanes of four, rounded up to 4, 8 or 16 (the lanes past
        // the voices silent and never read back).
        const float spread = unison.getSmoothedWidth();
        // Left uninitialised on purpose; the loop below fills every lane that a kernel reads.
        UnisonLanes u;
        static_assert(UnisonLanes::maxLanes == QXVUnison::maxVoices);
        // Five voices, for example, run as eight lanes, of which the last three stand at phase 0
        // with zero gains and add nothing.
        for (int k = 0; k < UnisonLanes::maxLanes; ++k)
        {
            const bool used = k < voices;
            u.phases[lane(k)] = used ? v.phases[lane(k)] : 0.0;
            u.increments[lane(k)] = used ? static_cast<double>(v.increments[lane(k)]) : 0.0;
            u.offsets[lane(k)] = used ? unison.phaseOffsets[lane(k)] * spread : 0.0f;
            u.leftGains[lane(k)] = used ? v.leftGains[lane(k)] : 0.0f;
            u.rightGains[lane(k)] = used ? v.rightGains[lane(k)] : 0.0f;
        }
        // One voice that is outside [0, 1) or steps backwards sends all lanes to the general wrap,
        // since the kernel has one wrap for all.
        bool forward = true;
        for (int k = 0; k < voices; ++k)
            forward = forward && u.phases[lane(k)] >= 0.0 && u.phases[lane(k)] < 1.0 &&
                      u.increments[lane(k)] >= 0.0 && u.increments[lane(k)] < 1.0;
        // Up to four voices fill one SSE vector, and an eight-lane one would be at least half
        // empty.
        [[maybe_unused]] const bool wide = voices > 4 && wideUnisonKernelRuns();
        const auto runWith = [&](auto isForward) noexcept
        {
            // The flag travels in the argument's type, which makes it a constant fit for a
            // template argument.
            constexpr bool f = decltype(isForward)::value;
#if defined(QXV_WIDE_UNISON_KERNEL)
            if (wide)
            {
                if (voices <= 8)
                    renderUnisonLanesWide<1, f>(u, curves, startPhase, left, right, n);
                else
                    renderUnisonLanesWide<2, f>(u, curves, startPhase, left, right, n);
                return;
            }
#endif
            if (voices <= 4)
                renderUnisonLanes<1, f>(u, curves, startPhase, left, right, n);
            else if (voices <= 8)
                renderUnisonLanes<2, f>(u, curves, startPhase, left, right, n);
            else
                renderUnisonLanes<4, f>(u, curves, startPhase, left, right, n);
        };
        if (forward)
            runWith(std::true_type{});
        else
            runWith(std::false_type{});
        // Only the lanes of real voices go back; the filler lanes are dropped.
        for (int k = 0; k < voices; ++k)
        {
            v.phases[lane(k)] = u.phases[lane(k)];
            v.readPhases[lane(k)] = u.reads[lane(k)];
            core.voiceOutput[lane(k)] = core.voiceOutputRight[lane(k)] = u.values[lane(k)];
        }
    }

    // The rebuild permission of the interval starts that passed, the counters on by n.
    const int interval = std::max(1, updateIntervalSamples);
    const int c = updateCounter;
    // Tells whether a sample of this block fell on counter 0. With an interval of 64 and a counter
    // of 60, four samples use 60 to 63 and miss it, while a fifth lands on 0: 5 > 64 - 60.
    if (c == 0 || n > interval - c)
        core.rebuildPermitted = true;
    // The sum is formed in 64 bits so that it cannot overflow; a counter of 60 plus 5 samples
    // gives 65 % 64 = 1.
    updateCounter = static_cast<int>((static_cast<long long>(c) + n) % interval);
    // Stops at the largest int instead of wrapping to a negative count when no rebuild comes for a
    // long time.
    core.samplesSinceRebuild = static_cast<int>(std::min<long long>(
        static_cast<long long>(core.samplesSinceRebuild) + n, std::numeric_limits<int>::max()));
}

// Applies to every oscillator, from the next block that asks; a block already running keeps its
// kernel.
void QXVWavetableOscillator::allowWideUnisonKernel(bool allowed) noexcept
{
    wideKernelAllowed.store(allowed, std::memory_order_relaxed);
}

bool QXVWavetableOscillator::wideUnisonKernelRuns() noexcept
{
#if defined(QXV_WIDE_UNISON_KERNEL)
    // The processor is asked only if the switch allows the wide kernel.
    return wideKernelAllowed.load(std::memory_order_relaxed) && processorRunsAvx2();
#else
    return false;
#endif
}

// A fresh start draws new phases and clears the previous table and the modulation; a continuing
// note keeps them. Both restart the interval and have the pitch worked out again.
void QXVWavetableOscillator::noteStart(bool startsFresh) noexcept
{
    if (startsFresh)
    {
        const int voices = static_cast<int>(std::min<std::uint64_t>(unison.count, maxVoices));
        const double spread = static_cast<double>(lastSettings.phaseRandom);
        // The draw is centred on 0 before it is scaled: with a spread of 1 a draw of 0.25 gives
        // -0.25, which wraps to 0.75. A spread of 0 starts all voices at phase 0.
        for (int i = 0; i < voices; ++i)
            voiceState.phases[lane(i)] = wrapPhase((static_cast<double>(random.nextFloat()) - 0.5) * spread);
        if (!wavetable.previousTable.hasBeenCleared())
            wavetable.previousTable.clear();
        wavetable.clearModulation();
    }
    // Counter 0 means that the next sample permits a rebuild, so a new note need not wait out the
    // old interval.
    updateCounter = 0;
    pitchDirty = true;
}

// Takes over what is sounding: phases, working table, last voice outputs and modulation inputs.
// Ramps, settings, unison layout and the interval counter stay this oscillator's own. Copying from
// itself does nothing.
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

// Returns the last settings with the seven smoothed values as they stand now: a position halfway
// from 0 to 1 is captured as 0.5. Reading them does not move the ramps.
void QXVWavetableOscillator::captureSettings(QXVWavetableModuleSettings& captured) const noexcept
{
    // Level and pan are ramped by the module and not here, so the caller's values are set aside
    // before the whole record is overwritten.
    const float level = captured.level;
    const float pan = captured.pan;
    captured = lastSettings;
    captured.level = level;
    captured.pan = pan;
    for (int p = 0; p < numSmoothedParameters; ++p)
        captured.*settingFields[p] = parameters[lane(p)].getCurrentValue();
}
