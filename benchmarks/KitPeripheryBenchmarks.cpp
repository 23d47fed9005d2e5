// The kit's periphery beside plain references in the same run: the PolyBLEP
// oscillator per sample (saw, square, trapezoid) against the kit's smoothed
// saw oscillator; errorFunctionDouble, logGammaDouble and besselJ per call
// against the standard library's erf, lgamma and cyl_bessel_j; an 8 x 8
// matrixSolve; median and Spearman on 10^5 values. Items are samples, calls,
// solves or values. Compare the rows of one run as ratios.

#include "dsp/kit/math/QXVMatrix.h"
#include "dsp/kit/math/QXVSpecialFunctions.h"
#include "dsp/kit/math/QXVStatistics.h"
#include "dsp/kit/voice/QXVPolyBLEP.h"
#include "dsp/kit/voice/QXVVoiceOscillators.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int block = 512;

// A linear congruential generator: a seed gives the same values on each call, so the kit's and the
// library's rows work on the same arguments. Values run from low up to, but not including, high.
std::vector<double> spread(int count, double low, double high, std::uint32_t seed)
{
    std::vector<double> v(static_cast<size_t>(count));
    std::uint32_t state = seed;
    for (auto& x : v)
    {
        // Unsigned arithmetic wraps at 2^32 by definition. The upper 24 bits over 2^24 give a
        // fraction below 1: seed 1 makes the state 1015568748, shifted 3967065, a fraction of
        // 0.2365 and, between -7 and 7, about -3.69.
        state = state * 1664525u + 1013904223u;
        x = low + (high - low) * static_cast<double>(state >> 8) / 16777216.0;
    }
    return v;
}

//==============================================================================
void polyBlep(benchmark::State& state, int shape)
{
    // Set up once outside the loop, so the oscillator runs on from block to block; at 440 Hz a
    // period is about 109 samples.
    PolyBLEP o;
    o.setSampleRate(48000.0);
    o.setShape(shape);
    o.setFrequencyHz(440.0);
    std::vector<float> out(block);
    for (auto _ : state)
    {
        for (auto& v : out)
            v = static_cast<float>(o.next());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void BM_PolyBLEP_Saw(benchmark::State& state)
{
    polyBlep(state, PolyBLEP::saw);
}
BENCHMARK(BM_PolyBLEP_Saw);

void BM_PolyBLEP_Square(benchmark::State& state)
{
    polyBlep(state, PolyBLEP::square);
}
BENCHMARK(BM_PolyBLEP_Square);

void BM_PolyBLEP_Trapezoid(benchmark::State& state)
{
    polyBlep(state, PolyBLEP::trapezoid);
}
BENCHMARK(BM_PolyBLEP_Trapezoid);

// The reference: the kit's saw oscillator over the same blocks.
void BM_KitSawOscillator(benchmark::State& state)
{
    SawOscillator o;
    sawOscillatorInit(o, 440.0f, 4400.0f, 48000.0f);
    std::vector<float> out(block);
    for (auto _ : state)
    {
        // One call renders the whole block, whereas polyBlep calls next() for single samples, so
        // the rows differ in call overhead too.
        sawOscillatorRender(o, out.data(), block, 1.0f / block, 0.0f, 0.5f, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
    // Takes no oscillator, so what it releases isn't tied to o; it has to come after the last
    // render.
    sawOscillatorRelease();
}
BENCHMARK(BM_KitSawOscillator);

//==============================================================================
template <typename F> void perCall(benchmark::State& state, const std::vector<double>& arguments, F f)
{
    // The sum uses the results, so the compiler can't drop the calls; the addition is the same
    // work in both rows of a pair.
    for (auto _ : state)
    {
        double sum = 0.0;
        for (double x : arguments)
            sum += f(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(arguments.size()));
}

void BM_ErrorFunction_Kit(benchmark::State& state)
{
    perCall(state, spread(1024, -7.0, 7.0, 1), [](double x) { return errorFunctionDouble(x); });
}
BENCHMARK(BM_ErrorFunction_Kit);

void BM_ErrorFunction_Std(benchmark::State& state)
{
    perCall(state, spread(1024, -7.0, 7.0, 1), [](double x) { return std::erf(x); });
}
BENCHMARK(BM_ErrorFunction_Std);

void BM_LogGamma_Kit(benchmark::State& state)
{
    // The range stays above zero, clear of the poles of log gamma at zero and the negative
    // integers.
    perCall(state, spread(1024, 1.0e-3, 170.0, 2), [](double x) { return logGammaDouble(x); });
}
BENCHMARK(BM_LogGamma_Kit);

void BM_LogGamma_Std(benchmark::State& state)
{
    perCall(state, spread(1024, 1.0e-3, 170.0, 2), [](double x) { return std::lgamma(x); });
}
BENCHMARK(BM_LogGamma_Std);

// Orders 0..40 at arguments 0..100, one order per argument.
void BM_BesselJ_Kit(benchmark::State& state)
{
    const auto x = spread(1024, 0.0, 100.0, 3);
    // Captured by reference, so the count runs on across iterations. As 1024 % 41 is 40, the first
    // argument gets order 0, then 40, then 39, and meets all 41 orders in 41 iterations.
    int n = 0;
    perCall(state, x,
            [&n](double v) { return static_cast<double>(besselJ(static_cast<float>(v), n++ % 41)); });
}
BENCHMARK(BM_BesselJ_Kit);

void BM_BesselJ_Std(benchmark::State& state)
{
    const auto x = spread(1024, 0.0, 100.0, 3);
    int n = 0;
    perCall(state, x, [&n](double v) { return std::cyl_bessel_j(static_cast<double>(n++ % 41), v); });
}
BENCHMARK(BM_BesselJ_Std);

//==============================================================================
void BM_MatrixSolve8x8(benchmark::State& state)
{
    const auto values = spread(64 + 8, -1.0, 1.0, 4);
    std::vector<float> a(values.begin(), values.begin() + 64), b(values.begin() + 64, values.end());
    // Steps of 9 walk the diagonal of the 8 x 8 matrix. Adding 4 puts it between 3 and 5 while the
    // rest stays within -1 and 1, which makes a near-singular matrix unlikely.
    for (int i = 0; i < 8; ++i)
        a[static_cast<size_t>(i * 9)] += 4.0f;
    std::vector<float> x(8);
    for (auto _ : state)
    {
        // The right-hand side goes in through x and the solution comes back in it, so without the
        // refill a pass would solve for the previous result. The copy is timed but doesn't
        // allocate, as the sizes match.
        x = b;
        benchmark::DoNotOptimize(matrixSolve(x.data(), a.data(), 8, 1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixSolve8x8)->Unit(benchmark::kMicrosecond);

void BM_StatMedian_100k(benchmark::State& state)
{
    const auto values = spread(100000, -1.0, 1.0, 5);
    // Const, so the passes see the same unsorted values, and any copy the median needs is part of
    // its time.
    const std::vector<float> x(values.begin(), values.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(statMedian(x.data(), 100000));
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_StatMedian_100k)->Unit(benchmark::kMillisecond);

void BM_StatSpearman_100k(benchmark::State& state)
{
    // Different seeds, since equal ones would give identical series and a correlation of 1.
    const auto a = spread(100000, -1.0, 1.0, 6), b = spread(100000, -1.0, 1.0, 7);
    const std::vector<float> x(a.begin(), a.end()), y(b.begin(), b.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(statCorrelationSpearman(x.data(), y.data(), 100000));
    // Counts pairs, not the 200,000 values read.
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_StatSpearman_100k)->Unit(benchmark::kMillisecond);
} // namespace
