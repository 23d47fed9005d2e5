#include "QXVSplitRadixFFT.h"

#include <cmath>
#include <utility>

// The complex core works on contiguous blocks of Nb points of two kinds: plain
// blocks, whose DFT sum x[j] exp(2 pi i jk / Nb) is wanted, and half-bin-shifted
// blocks, whose DFT at k + 1/2 is wanted. One split stage turns a block into
// four quarter blocks (plain: plain, shifted, plain, plain; shifted: plain,
// shifted, plain, shifted) whose results land in bit-reversed order; 16- and
// 8-point kernels finish the leaves, and one permutation of the whole array
// restores natural order. Arrays of 1024 reals and more are finished leaf by
// leaf (leaves of 512 or 256 reals) from the end of the array towards its
// start, each stage of a larger block running right before its first leaf.

namespace
{
constexpr double halfPi = 1.5707963267948966;

template <typename T> struct Constants
{
    static constexpr T r = static_cast<T>(0.7071067811865476);  // cos(pi / 4)
    static constexpr T c8 = static_cast<T>(0.9238795325112867); // cos(pi / 8)
    static constexpr T s8 = static_cast<T>(0.3826834323650898);
    static constexpr T c16 = static_cast<T>(0.9807852804032304); // cos(pi / 16)
    static constexpr T s16 = static_cast<T>(0.19509032201612828);
    static constexpr T c316 = static_cast<T>(0.8314696123025452); // cos(3 pi / 16)
    static constexpr T s316 = static_cast<T>(0.5555702330196022);
};

// The pair rotation constants of the 4-point DCT and DST: cos(pi/4) sin(pi/8)
// and cos(pi/4) cos(pi/8), as products in the set's own precision.
template <typename T> struct SmallRotation
{
    static constexpr T c1 = Constants<T>::r * Constants<T>::s8;
    static constexpr T s1 = Constants<T>::r * Constants<T>::c8;
};
template <> struct SmallRotation<double>
{
    static constexpr double c1 = 0.2705980500730985;
    static constexpr double s1 = 0.6532814824381883;
};

template <typename T> struct Cx
{
    T r, i;
};

template <typename T> inline Cx<T> mul(Cx<T> a, Cx<T> b) noexcept
{
    return {a.r * b.r - a.i * b.i, a.r * b.i + a.i * b.r};
}

// (pi / 2) / divisor in double, in the set's precision, then doubled in it.
template <typename T> T doubledStep(int divisor) noexcept
{
    return static_cast<T>(2) * static_cast<T>(halfPi / static_cast<double>(divisor));
}

template <typename T> Cx<T> tripleAngle(Cx<T> w) noexcept
{
    const T s2 = w.i * w.i;
    const T c2 = w.r * w.r;
    return {w.r - static_cast<T>(4) * s2 * w.r, static_cast<T>(4) * c2 * w.i - w.i};
}

// Unit factors w(p) = exp(i p delta) and their cubes w(p)^3 for p = 1, 2, ...:
// two leapfrog recurrences w(p+1) = w(p-1) + 2i sin(delta) w(p), taken exactly
// from sine and cosine at every multiple of 64 (the next one by one rotation),
// the cubes seeded from the factors by the triple-angle formulas.
template <typename T> class StageFactors
{
public:
    explicit StageFactors(T stepAngle) noexcept
        : delta(stepAngle), rotation{std::cos(stepAngle), std::sin(stepAngle)}, step(2 * rotation.i),
          current(rotation), previous{1, 0}, cube(tripleAngle(rotation)), cubePrevious{1, 0},
          cubeStep(2 * cube.i)
    {
    }

    // Moves to position p (called for p = 1, 2, ... in order; position 1 is current at start).
    void moveTo(int p) noexcept
    {
        if (p == 1)
            return;
        if (refreshedLast)
        {
            previous = current;
            current = mul(current, rotation);
            cubePrevious = cube;
            cube = tripleAngle(current);
            refreshedLast = false;
        }
        else
        {
            const Cx<T> next{previous.r - step * current.i, previous.i + step * current.r};
            previous = current;
            current = next;
            const Cx<T> nextCube{cubePrevious.r - cubeStep * cube.i, cubePrevious.i + cubeStep * cube.r};
            cubePrevious = cube;
            cube = nextCube;
        }
        if (p % 64 == 0)
        {
            const T angle = delta * static_cast<T>(p);
            current = {std::cos(angle), std::sin(angle)};
            cube = tripleAngle(current);
            refreshedLast = true;
        }
    }

    Cx<T> factor() const noexcept { return current; }
    Cx<T> cubed() const noexcept { return cube; }

private:
    T delta;
    Cx<T> rotation;
    T step;
    Cx<T> current, previous;
    Cx<T> cube, cubePrevious;
    T cubeStep;
    bool refreshedLast = false;
};

// The plain split butterfly on points q0..q3 at a, a + q, a + 2q, a + 3q (q in
// reals); Conjugate reads the inputs conjugated.
template <bool Conjugate, typename T> inline void butterflyPlain(T* a, int q, Cx<T> w1, Cx<T> w3) noexcept
{
    T* p0 = a;
    T* p1 = a + q;
    T* p2 = a + 2 * q;
    T* p3 = a + 3 * q;
    const T s = Conjugate ? static_cast<T>(-1) : static_cast<T>(1);
    const T x0r = p0[0] + p2[0], x0i = s * (p0[1] + p2[1]);
    const T x1r = p0[0] - p2[0], x1i = s * (p0[1] - p2[1]);
    const T x2r = p1[0] + p3[0], x2i = s * (p1[1] + p3[1]);
    const T x3r = p1[0] - p3[0], x3i = s * (p1[1] - p3[1]);
    p0[0] = x0r + x2r;
    p0[1] = x0i + x2i;
    p1[0] = x0r - x2r;
    p1[1] = x0i - x2i;
    const Cx<T> y = mul(w1, Cx<T>{x1r - x3i, x1i + x3r});
    const Cx<T> z = mul(w3, Cx<T>{x1r + x3i, x1i - x3r});
    p2[0] = y.r;
    p2[1] = y.i;
    p3[0] = z.r;
    p3[1] = z.i;
}

// The half-bin-shifted split butterfly with factors t, t u, t^3, t^3 u^3.
template <typename T>
inline void butterflyShifted(T* a, int q, Cx<T> f0, Cx<T> f1, Cx<T> f2, Cx<T> f3) noexcept
{
    T* p0 = a;
    T* p1 = a + q;
    T* p2 = a + 2 * q;
    T* p3 = a + 3 * q;
    const Cx<T> A = mul(f0, Cx<T>{p0[0] - p2[1], p0[1] + p2[0]});
    const Cx<T> B = mul(f1, Cx<T>{p1[0] - p3[1], p1[1] + p3[0]});
    const Cx<T> C = mul(f2, Cx<T>{p0[0] + p2[1], p0[1] - p2[0]});
    const Cx<T> D = mul(f3, Cx<T>{p1[0] + p3[1], p1[1] - p3[0]});
    p0[0] = A.r + B.r;
    p0[1] = A.i + B.i;
    p1[0] = A.r - B.r;
    p1[1] = A.i - B.i;
    p2[0] = C.r + D.r;
    p2[1] = C.i + D.i;
    p3[0] = C.r - D.r;
    p3[1] = C.i - D.i;
}

// t u and t^3 u^3 from t and t^3 (u = exp(i pi / 4)).
template <typename T> inline Cx<T> timesU(Cx<T> t) noexcept
{
    const T r = Constants<T>::r;
    return {(t.r - t.i) * r, (t.r + t.i) * r};
}

template <typename T> inline Cx<T> timesU3(Cx<T> t) noexcept
{
    const T r = Constants<T>::r;
    return {(-t.r - t.i) * r, (t.r - t.i) * r};
}

// The shifted butterfly at position j from t = exp(i pi j / Nb) and t^3, and at
// its mirror position Nb/4 - j, whose factors are u conj(t), i conj(t),
// u^3 conj(t^3) and -i conj(t^3).
template <typename T> inline void butterflyShiftedAt(T* a, int q, Cx<T> t, Cx<T> t3) noexcept
{
    butterflyShifted(a, q, t, timesU(t), t3, timesU3(t3));
}

template <typename T> inline void butterflyShiftedMirror(T* a, int q, Cx<T> t, Cx<T> t3) noexcept
{
    const T r = Constants<T>::r;
    butterflyShifted(a, q, Cx<T>{r * (t.r + t.i), r * (t.r - t.i)}, Cx<T>{t.i, t.r},
                     Cx<T>{r * (t3.i - t3.r), r * (t3.r + t3.i)}, Cx<T>{-t3.i, -t3.r});
}

// The plain butterfly at the mirror position of w = exp(2 pi i j / Nb): i conj(w), -i conj(w^3).
template <bool Conjugate, typename T>
inline void butterflyPlainMirror(T* a, int q, Cx<T> w1, Cx<T> w3) noexcept
{
    butterflyPlain<Conjugate>(a, q, Cx<T>{w1.i, w1.r}, Cx<T>{-w3.i, -w3.r});
}

template <typename T> inline Cx<T> one() noexcept
{
    return {1, 0};
}

// exp(i pi / 8) and exp(3 i pi / 8): the shifted factors t and t^3 at position Nb/8.
template <typename T> inline Cx<T> eighth() noexcept
{
    return {Constants<T>::c8, Constants<T>::s8};
}

template <typename T> inline Cx<T> threeEighths() noexcept
{
    return {Constants<T>::s8, Constants<T>::c8};
}

// One split stage of a plain block of nb reals (nb >= 32).
template <bool Conjugate, typename T> void fftStagePlainImpl(int nb, T* a) noexcept
{
    const T r = Constants<T>::r;
    const int quarterPoints = nb / 8;
    const int q = nb / 4;
    const int half = quarterPoints / 2;
    butterflyPlain<Conjugate>(a, q, Cx<T>{1, 0}, Cx<T>{1, 0});
    StageFactors<T> factors(doubledStep<T>(nb / 4));
    for (int p = 1; p < half; ++p)
    {
        factors.moveTo(p);
        const Cx<T> w1 = factors.factor();
        const Cx<T> w3 = factors.cubed();
        butterflyPlain<Conjugate>(a + 2 * p, q, w1, w3);
        butterflyPlainMirror<Conjugate>(a + 2 * (quarterPoints - p), q, w1, w3);
    }
    butterflyPlain<Conjugate>(a + 2 * half, q, Cx<T>{r, r}, Cx<T>{-r, r});
}

template <typename T> void fftStagePlain(int nb, T* a) noexcept
{
    fftStagePlainImpl<false>(nb, a);
}

template <typename T> void fftStagePlainConjugated(int nb, T* a) noexcept
{
    fftStagePlainImpl<true>(nb, a);
}

// One split stage of a half-bin-shifted block of nb reals (nb >= 32).
template <typename T> void fftStageShifted(int nb, T* a) noexcept
{
    const int quarterPoints = nb / 8;
    const int q = nb / 4;
    const int half = quarterPoints / 2;
    butterflyShiftedAt(a, q, one<T>(), one<T>());
    StageFactors<T> factors(doubledStep<T>(nb / 2));
    for (int p = 1; p < half; ++p)
    {
        factors.moveTo(p);
        butterflyShiftedAt(a + 2 * p, q, factors.factor(), factors.cubed());
        butterflyShiftedMirror(a + 2 * (quarterPoints - p), q, factors.factor(), factors.cubed());
    }
    butterflyShiftedAt(a + 2 * half, q, eighth<T>(), threeEighths<T>());
}

template <typename T> inline void plain2(T* a) noexcept
{
    const T r = a[0] - a[2], i = a[1] - a[3];
    a[0] += a[2];
    a[1] += a[3];
    a[2] = r;
    a[3] = i;
}

// (x0 + i x1, x0 - i x1).
template <typename T> inline void shifted2(T* a) noexcept
{
    const T x0r = a[0], x0i = a[1], x1r = a[2], x1i = a[3];
    a[0] = x0r - x1i;
    a[1] = x0i + x1r;
    a[2] = x0r + x1i;
    a[3] = x0i - x1r;
}

template <typename T> inline void kernel4Plain(T* a) noexcept
{
    butterflyPlain<false>(a, 2, Cx<T>{1, 0}, Cx<T>{1, 0});
}

template <typename T> inline void kernel4Shifted(T* a) noexcept
{
    butterflyShiftedAt(a, 2, one<T>(), one<T>());
}

// Complete 8-point transforms of 16 reals, output bit-reversed.
template <typename T> void fftKernel8Plain(T* a) noexcept
{
    const T r = Constants<T>::r;
    butterflyPlain<false>(a, 4, Cx<T>{1, 0}, Cx<T>{1, 0});
    butterflyPlain<false>(a + 2, 4, Cx<T>{r, r}, Cx<T>{-r, r});
    plain2(a);
    shifted2(a + 4);
    plain2(a + 8);
    plain2(a + 12);
}

template <typename T> void fftKernel8Shifted(T* a) noexcept
{
    butterflyShiftedAt(a, 4, one<T>(), one<T>());
    butterflyShiftedAt(a + 2, 4, eighth<T>(), threeEighths<T>());
    plain2(a);
    shifted2(a + 4);
    plain2(a + 8);
    shifted2(a + 12);
}

// Complete 16-point transforms of 32 reals, output bit-reversed.
template <typename T> void fftKernel16Plain(T* a) noexcept
{
    using K = Constants<T>;
    const T r = K::r;
    butterflyPlain<false>(a, 8, Cx<T>{1, 0}, Cx<T>{1, 0});
    butterflyPlain<false>(a + 2, 8, Cx<T>{K::c8, K::s8}, Cx<T>{K::s8, K::c8});
    butterflyPlain<false>(a + 4, 8, Cx<T>{r, r}, Cx<T>{-r, r});
    butterflyPlainMirror<false>(a + 6, 8, Cx<T>{K::c8, K::s8}, Cx<T>{K::s8, K::c8});
    kernel4Plain(a);
    kernel4Shifted(a + 8);
    kernel4Plain(a + 16);
    kernel4Plain(a + 24);
}

template <typename T> void fftKernel16Shifted(T* a) noexcept
{
    using K = Constants<T>;
    const Cx<T> t1{K::c16, K::s16};
    const Cx<T> t31{K::c316, K::s316};
    butterflyShiftedAt(a, 8, one<T>(), one<T>());
    butterflyShiftedAt(a + 2, 8, t1, t31);
    butterflyShiftedAt(a + 4, 8, eighth<T>(), threeEighths<T>());
    butterflyShiftedMirror(a + 6, 8, t1, t31);
    kernel4Plain(a);
    kernel4Shifted(a + 8);
    kernel4Plain(a + 16);
    kernel4Shifted(a + 24);
}

// 4-point DFTs of 8 reals in natural order, exp(+) and exp(-).
template <bool Forward, typename T> void fftKernel4(T* a) noexcept
{
    const T s02r = a[0] + a[4], s02i = a[1] + a[5];
    const T d02r = a[0] - a[4], d02i = a[1] - a[5];
    const T s13r = a[2] + a[6], s13i = a[3] + a[7];
    const T d13r = a[2] - a[6], d13i = a[3] - a[7];
    a[0] = s02r + s13r;
    a[1] = s02i + s13i;
    a[4] = s02r - s13r;
    a[5] = s02i - s13i;
    // d02 +- i d13
    const T pr = d02r - d13i, pi = d02i + d13r;
    const T mr = d02r + d13i, mi = d02i - d13r;
    a[2] = Forward ? pr : mr;
    a[3] = Forward ? pi : mi;
    a[6] = Forward ? mr : pr;
    a[7] = Forward ? mi : pi;
}

template <typename T> inline void fftKernel2(T* a) noexcept
{
    plain2(a);
}

template <typename T> inline void swapPoints(T* a, int j, int k) noexcept
{
    std::swap(a[2 * j], a[2 * k]);
    std::swap(a[2 * j + 1], a[2 * k + 1]);
}

// bitrev(k + 1) from bitrev(k), over log2(count) bits: a carry from the top bit down.
inline int nextBitReversed(int reversed, int count) noexcept
{
    int bit = count >> 1;
    while (bit > 0 && (reversed & bit) != 0)
    {
        reversed ^= bit;
        bit >>= 1;
    }
    return reversed | bit;
}

// new[k] = old[bitrev(k)] over the n / 2 points, by pairwise swaps; Conjugate
// negates every imaginary part as well.
template <bool Conjugate, typename T> void bitReverseComplexImpl(int n, T* a) noexcept
{
    const int points = n / 2;
    int reversed = 0;
    for (int k = 0; k < points; ++k)
    {
        if (k < reversed)
        {
            swapPoints(a, k, reversed);
            if (Conjugate)
            {
                a[2 * k + 1] = -a[2 * k + 1];
                a[2 * reversed + 1] = -a[2 * reversed + 1];
            }
        }
        else if (Conjugate && k == reversed)
            a[2 * k + 1] = -a[2 * k + 1];
        reversed = nextBitReversed(reversed, points);
    }
}

template <typename T> void bitReverseComplex(int n, T* a) noexcept
{
    bitReverseComplexImpl<false>(n, a);
}

template <typename T> void bitReverseComplexConjugate(int n, T* a) noexcept
{
    bitReverseComplexImpl<true>(n, a);
}

template <typename T> void bitReverse16(T* a) noexcept
{
    swapPoints(a, 1, 8);
    swapPoints(a, 2, 4);
    swapPoints(a, 3, 12);
    swapPoints(a, 5, 10);
    swapPoints(a, 7, 14);
    swapPoints(a, 11, 13);
}

template <typename T> void bitReverse8(T* a) noexcept
{
    swapPoints(a, 1, 4);
    swapPoints(a, 3, 6);
}

// new[k] = old[bitrev((N - k) mod N)]: the forward kernel's result read at the negated frequency.
template <int Points, int Bits, typename T> void bitReverseNegated(T* a) noexcept
{
    T old[2 * Points];
    for (int k = 0; k < 2 * Points; ++k)
        old[k] = a[k];
    for (int k = 0; k < Points; ++k)
    {
        const int m = (Points - k) % Points;
        int reversed = 0;
        for (int b = 0; b < Bits; ++b)
            if ((m >> b) & 1)
                reversed |= 1 << (Bits - 1 - b);
        a[2 * k] = old[2 * reversed];
        a[2 * k + 1] = old[2 * reversed + 1];
    }
}

template <typename T> void fftLeafSmall(int n, T* a) noexcept
{
    if (n == 128)
    {
        fftKernel16Plain(a);
        fftKernel16Shifted(a + 32);
        fftKernel16Plain(a + 64);
        fftKernel16Plain(a + 96);
    }
    else
    {
        fftKernel8Plain(a);
        fftKernel8Shifted(a + 16);
        fftKernel8Plain(a + 32);
        fftKernel8Plain(a + 48);
    }
}

// Finishes a block of 512 or 256 reals whose own first stage is done; `plain`
// is the kind of the block (and so of its quarter 3).
template <typename T> void fftLeaf(int nb, bool plain, T* a) noexcept
{
    const int quarter = nb / 4;
    const int sub = quarter / 4;
    auto kernelPlain = [nb](T* b)
    {
        if (nb == 512)
            fftKernel16Plain(b);
        else
            fftKernel8Plain(b);
    };
    auto kernelShifted = [nb](T* b)
    {
        if (nb == 512)
            fftKernel16Shifted(b);
        else
            fftKernel8Shifted(b);
    };
    auto finishPlain = [&](T* b)
    {
        fftStagePlain(quarter, b);
        kernelPlain(b);
        kernelShifted(b + sub);
        kernelPlain(b + 2 * sub);
        kernelPlain(b + 3 * sub);
    };
    auto finishShifted = [&](T* b)
    {
        fftStageShifted(quarter, b);
        kernelShifted(b + 3 * sub);
        kernelPlain(b);
        kernelShifted(b + sub);
        kernelPlain(b + 2 * sub);
    };
    finishPlain(a);
    finishShifted(a + quarter);
    finishPlain(a + 2 * quarter);
    if (plain)
        finishPlain(a + 3 * quarter);
    else
        finishShifted(a + 3 * quarter);
}

// The stages still pending before the k-th leaf from the end (block end j):
// with 4^t the largest power of four dividing k and r = k / 4^t, the kind is
// plain for odd r and shifted for even r; the stages of that kind run on the
// blocks of sizes m 4^t, ..., m ending at j. Returns true for plain.
template <typename T> bool fftTreeStages(int m, int j, int k, T* a) noexcept
{
    int t = 0;
    int r = k;
    while ((r & 3) == 0)
    {
        r >>= 2;
        ++t;
    }
    const bool plain = (r & 1) != 0;
    for (int size = m << (2 * t); size >= m; size >>= 2)
    {
        if (plain)
            fftStagePlain(size, a + j - size);
        else
            fftStageShifted(size, a + j - size);
    }
    return plain;
}

template <typename T> void fftDepthFirst(int n, T* a) noexcept
{
    int m = n;
    while (m > 512)
    {
        m >>= 2;
        fftStagePlain(m, a + n - m);
    }
    fftLeaf(m, true, a + n - m);
    for (int k = 1, j = n - m; j > 0; ++k, j -= m)
    {
        const bool plain = fftTreeStages(m, j, k, a);
        fftLeaf(m, plain, a + j - m);
    }
}

// The forward core, exp(+), and the inverse core, exp(-): the conjugate of the
// forward transform of the conjugate (its first stage reads the input
// conjugated, its final permutation conjugates; the small kernels read the
// forward result at the negated frequency).
template <bool Forward, typename T> void fftComplexCore(int n, T* a) noexcept
{
    if (n > 8)
    {
        if (n > 32)
        {
            if (Forward)
                fftStagePlain(n, a);
            else
                fftStagePlainConjugated(n, a);
            if (n > 512)
                fftDepthFirst(n, a);
            else if (n > 128)
                fftLeaf(n, true, a);
            else
                fftLeafSmall(n, a);
            if (Forward)
                bitReverseComplex(n, a);
            else
                bitReverseComplexConjugate(n, a);
        }
        else if (n == 32)
        {
            fftKernel16Plain(a);
            if (Forward)
                bitReverse16(a);
            else
                bitReverseNegated<16, 4>(a);
        }
        else
        {
            fftKernel8Plain(a);
            if (Forward)
                bitReverse8(a);
            else
                bitReverseNegated<8, 3>(a);
        }
    }
    else if (n == 8)
        fftKernel4<Forward>(a);
    else if (n == 4)
        fftKernel2(a);
}

template <typename T> void fftComplexForward(int n, T* a) noexcept
{
    fftComplexCore<true>(n, a);
}

template <typename T> void fftComplexInverse(int n, T* a) noexcept
{
    fftComplexCore<false>(n, a);
}

//==============================================================================
// Factors v(p) = amplitude x exp(i (phase0 + p delta)) for p = 0, 1, 2, ...
// by the leapfrog recurrence, taken exactly from `exact` at every multiple of
// 128 (the next one by one rotation through delta).
template <typename T, typename Exact> class RotatingFactors
{
public:
    RotatingFactors(Cx<T> first, Cx<T> second, Cx<T> rotation, T step, Exact exactValue) noexcept
        : previous(first), current(second), turn(rotation), leap(step), exact(exactValue)
    {
    }

    // The factor of position p (called for p = 1, 2, ... in order; position 1 is current at start).
    Cx<T> at(int p) noexcept
    {
        if (p > 1)
        {
            Cx<T> next;
            if (refreshedLast)
                next = mul(current, turn);
            else
                next = {previous.r - leap * current.i, previous.i + leap * current.r};
            previous = current;
            current = next;
            refreshedLast = false;
        }
        if (p % 128 == 0)
        {
            current = exact(p);
            refreshedLast = true;
        }
        return current;
    }

private:
    Cx<T> previous, current;
    Cx<T> turn;
    T leap;
    Exact exact;
    bool refreshedLast = false;
};

// The twiddles of the real-DFT unpack and pack steps: at position k (walked
// down from n/4 - 1 to 1) W = ((1 - sin theta) / 2, cos theta / 2), theta = 2 pi k / n,
// written as (1/2 - V.r, V.i) with V = exp(i alpha) / 2, alpha = 2 pi (n/4 - k) / n.
template <bool Unpack, typename T> void realFftTwiddle(int n, T* a) noexcept
{
    const T ec = doubledStep<T>(n); // pi / n
    const T sinHalf = std::sin(ec), cosHalf = std::cos(ec);
    const T wr1 = sinHalf * sinHalf;
    const T wi1 = sinHalf * cosHalf;
    const Cx<T> rotation{1 - 2 * wr1, 2 * wi1}; // exp(2 pi i / n)
    const T step = 2 * rotation.i;
    const T half = static_cast<T>(0.5);
    auto exact = [ec, half](int m) -> Cx<T>
    {
        const T angle = 2 * ec * static_cast<T>(m);
        return {half * std::cos(angle), half * std::sin(angle)};
    };
    RotatingFactors<T, decltype(exact)> v(Cx<T>{half, 0}, Cx<T>{half - wr1, wi1}, rotation, step, exact);
    const int last = n / 4 - 1;
    for (int m = 1; m <= last; ++m)
    {
        const Cx<T> vm = v.at(m);
        const T wr = half - vm.r;
        const T wi = vm.i;
        const int k = n / 4 - m;
        const int j = 2 * k;
        const int mirror = n - j;
        const T xr = a[j] - a[mirror];
        const T xi = a[j + 1] + a[mirror + 1];
        const T yr = Unpack ? wr * xr - wi * xi : wr * xr + wi * xi;
        const T yi = Unpack ? wr * xi + wi * xr : wr * xi - wi * xr;
        a[j] -= yr;
        a[j + 1] -= yi;
        a[mirror] += yr;
        a[mirror + 1] -= yi;
    }
}

template <typename T> void realFftUnpack(int n, T* a) noexcept
{
    realFftTwiddle<true>(n, a);
}

template <typename T> void realFftPack(int n, T* a) noexcept
{
    realFftTwiddle<false>(n, a);
}

// The pair rotations of the DCT and DST (n >= 8): for p = 1 .. n/2 - 1 with
// theta = pi p / (2n), c = (cos - sin) / 2 and s = (cos + sin) / 2 rotate
// (a[p], a[n - p]); a[n/2] is scaled by cos(pi / 4).
template <bool Cosine, typename T> void pairRotation(int n, T* a) noexcept
{
    const T delta = static_cast<T>(halfPi / static_cast<double>(n)); // pi / (2n)
    const T half = static_cast<T>(0.5);
    const T c = std::cos(delta), s = std::sin(delta);
    const Cx<T> rotation{c, s};
    auto exact = [delta, half](int p) -> Cx<T>
    {
        const T angle = delta * static_cast<T>(p);
        const T cp = std::cos(angle), sp = std::sin(angle);
        return {half * (cp - sp), half * (cp + sp)};
    };
    RotatingFactors<T, decltype(exact)> factors(Cx<T>{half, half}, Cx<T>{half * (c - s), half * (c + s)},
                                                rotation, 2 * s, exact);
    for (int p = 1; p < n / 2; ++p)
    {
        const Cx<T> f = factors.at(p);
        const T x = a[p];
        const T y = a[n - p];
        if (Cosine)
        {
            a[p] = f.r * x + f.i * y;
            a[n - p] = f.i * x - f.r * y;
        }
        else
        {
            a[p] = f.i * y - f.r * x;
            a[n - p] = f.i * x + f.r * y;
        }
    }
    a[n / 2] *= Constants<T>::r;
}

template <bool Cosine, typename T> void pairRotationSmall(int n, T* a) noexcept
{
    const T r = Constants<T>::r;
    if (n == 4)
    {
        const T c1 = SmallRotation<T>::c1, s1 = SmallRotation<T>::s1;
        const T x = a[1], y = a[3];
        if (Cosine)
        {
            a[1] = c1 * x + s1 * y;
            a[3] = s1 * x - c1 * y;
        }
        else
        {
            a[1] = s1 * y - c1 * x;
            a[3] = c1 * y + s1 * x;
        }
        a[2] *= r;
    }
    else
        a[1] *= r;
}

template <bool Cosine, typename T> void rotate(int n, T* a) noexcept
{
    if (n >= 8)
        pairRotation<Cosine>(n, a);
    else
        pairRotationSmall<Cosine>(n, a);
}

// new[i] = old[bitrev(i)] over the n reals.
template <typename T> void bitReverseReal(int n, T* a) noexcept
{
    int reversed = 0;
    for (int k = 0; k < n; ++k)
    {
        if (k < reversed)
            std::swap(a[k], a[reversed]);
        reversed = nextBitReversed(reversed, n);
    }
}

// The real data as n/2 complex points through the complex core, then the
// unpacking step (n >= 8); and the reverse. Two reals need neither.
template <typename T> void halfLengthForward(int n, T* a) noexcept
{
    if (n >= 4)
        fftComplexForward(n, a);
    if (n >= 8)
        realFftUnpack(n, a);
}

template <typename T> void halfLengthInverse(int n, T* a) noexcept
{
    if (n >= 8)
        realFftPack(n, a);
    if (n >= 4)
        fftComplexInverse(n, a);
}

template <typename T> void realFft(int n, int sign, T* a) noexcept
{
    if (sign >= 0)
    {
        halfLengthForward(n, a);
        const T x = a[0] - a[1];
        a[0] += a[1];
        a[1] = x;
    }
    else
    {
        a[1] = static_cast<T>(0.5) * (a[0] - a[1]);
        a[0] -= a[1];
        halfLengthInverse(n, a);
    }
}

// Cosine selects the DCT, otherwise the DST.
template <bool Cosine, typename T> void trigTransform(int n, int sign, T* a) noexcept
{
    const T s = Cosine ? static_cast<T>(1) : static_cast<T>(-1);
    if (sign < 0)
    {
        const T x = a[n - 1];
        for (int j = n - 2; j >= 2; j -= 2)
        {
            a[j + 1] = s * a[j] - a[j - 1];
            a[j] = Cosine ? a[j] + a[j - 1] : a[j] - a[j - 1];
        }
        if (Cosine)
        {
            a[1] = a[0] - x;
            a[0] += x;
        }
        else
        {
            a[1] = a[0] + x;
            a[0] -= x;
        }
        halfLengthInverse(n, a);
    }
    rotate<Cosine>(n, a);
    if (sign >= 0)
    {
        halfLengthForward(n, a);
        const T x = a[0] - a[1];
        a[0] += a[1];
        for (int j = 2; j < n; j += 2)
        {
            a[j - 1] = s * a[j] - a[j + 1];
            a[j] = Cosine ? a[j] + a[j + 1] : a[j] - a[j + 1];
        }
        a[n - 1] = s * x;
    }
}

template <typename T> void dctType1(int n, T* a) noexcept
{
    int m = n / 2;
    for (int j = 0; j < m; ++j)
    {
        const int k = n - j;
        const T sum = a[j] + a[k];
        a[j] -= a[k];
        a[k] = sum;
    }
    T an = a[n];
    while (m >= 2)
    {
        trigTransform<true>(m, 1, a);
        if (m > 2)
            bitReverseReal(m, a);
        const int h = m / 2;
        const T xi = a[m];
        a[m] = a[0];
        a[0] = an - xi;
        an += xi;
        for (int j = 1; j < h; ++j)
        {
            const int k = m - j;
            const T xr = a[m + k];
            const T xj = a[m + j];
            const T yr = a[j];
            const T yi = a[k];
            a[m + j] = yr;
            a[m + k] = yi;
            a[j] = xr - xj;
            a[k] = xr + xj;
        }
        std::swap(a[h], a[m + h]);
        m = h;
    }
    const T x = a[1];
    a[1] = a[0];
    a[0] = an + x;
    a[n] = an - x;
    if (n > 2)
        bitReverseReal(n, a);
}

template <typename T> void dstType1(int n, T* a) noexcept
{
    int m = n / 2;
    for (int j = 1; j < m; ++j)
    {
        const int k = n - j;
        const T difference = a[j] - a[k];
        a[j] += a[k];
        a[k] = difference;
    }
    a[0] = a[m];
    while (m >= 2)
    {
        trigTransform<false>(m, 1, a);
        if (m > 2)
            bitReverseReal(m, a);
        const int h = m / 2;
        for (int j = 1; j < h; ++j)
        {
            const int k = m - j;
            const T xr = a[m + k];
            const T xj = a[m + j];
            const T yr = a[j];
            const T yi = a[k];
            a[m + j] = yr;
            a[m + k] = yi;
            a[j] = xr + xj;
            a[k] = xr - xj;
        }
        a[m] = a[0];
        a[0] = a[m + h];
        a[m + h] = a[h];
        m = h;
    }
    a[1] = a[0];
    a[0] = 0;
    if (n > 2)
        bitReverseReal(n, a);
}

bool usableLength(int n, const void* a) noexcept
{
    return a != nullptr && n >= 2 && (n & (n - 1)) == 0;
}
} // namespace

void fftComplexFloat(int n, int sign, float* a) noexcept
{
    if (!usableLength(n, a))
        return;
    if (sign >= 0)
        fftComplexForward(n, a);
    else
        fftComplexInverse(n, a);
}

void fftComplexDouble(int n, int sign, double* a) noexcept
{
    if (!usableLength(n, a))
        return;
    if (sign >= 0)
        fftComplexForward(n, a);
    else
        fftComplexInverse(n, a);
}

void fftRealFloat(int n, int sign, float* a) noexcept
{
    if (usableLength(n, a))
        realFft(n, sign, a);
}

void fftRealDouble(int n, int sign, double* a) noexcept
{
    if (usableLength(n, a))
        realFft(n, sign, a);
}

void dctFloat(int n, int sign, float* a) noexcept
{
    if (usableLength(n, a))
        trigTransform<true>(n, sign, a);
}

void dctDouble(int n, int sign, double* a) noexcept
{
    if (usableLength(n, a))
        trigTransform<true>(n, sign, a);
}

void dstFloat(int n, int sign, float* a) noexcept
{
    if (usableLength(n, a))
        trigTransform<false>(n, sign, a);
}

void dstDouble(int n, int sign, double* a) noexcept
{
    if (usableLength(n, a))
        trigTransform<false>(n, sign, a);
}

void dctType1Float(int n, float* a) noexcept
{
    if (usableLength(n, a))
        dctType1(n, a);
}

void dctType1Double(int n, double* a) noexcept
{
    if (usableLength(n, a))
        dctType1(n, a);
}

void dstType1Float(int n, float* a) noexcept
{
    if (usableLength(n, a))
        dstType1(n, a);
}

void dstType1Double(int n, double* a) noexcept
{
    if (usableLength(n, a))
        dstType1(n, a);
}
