// tessaly_kit_tables: writes the coefficient tables of the kit's special
// functions (lib/dsp/kit/math/QXVSpecialFunctionTables.cpp). Every row is a
// polynomial fitted in long double by Chebyshev least squares over its
// interval, then written in powers of the row's own variable, highest power
// first. The functions come from their series (erf, J0, J1, and Y0, Y1 for the
// Bessel phase, in 113-bit arithmetic where cancellation needs it), a
// continued fraction (erfc), Stirling's series with a shift (log gamma) and
// the Hankel expansions (the Bessel modulus and phase far out).
//
//   tessaly_kit_tables              the source on standard output
//   tessaly_kit_tables --check FILE exit 1 unless FILE holds exactly that source
//   tessaly_kit_tables --report     the largest errors of the rounded tables on standard error

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Real = long double;
__extension__ typedef __float128 Quad;

const Real pi = 3.141592653589793238462643383279502884L;
const Real eulerGamma = 0.577215664901532860606512090082402431L;

//==============================================================================
// Functions.

// ln Gamma(x) for x > 0: shifted to x >= 30, then Stirling's series.
Real logGamma(Real x)
{
    Real product = 1.0L;
    while (x < 30.0L)
    {
        product *= x;
        x += 1.0L;
    }
    static const Real bernoulli[] = {1.0L / 6,       -1.0L / 30,       1.0L / 42,      -1.0L / 30,
                                     5.0L / 66,      -691.0L / 2730,   7.0L / 6,       -3617.0L / 510,
                                     43867.0L / 798, -174611.0L / 330, 854513.0L / 138};
    Real series = 0.0L;
    Real power = x;
    for (int k = 1; k <= 11; ++k)
    {
        series += bernoulli[k - 1] / (2.0L * k * (2.0L * k - 1.0L) * power);
        power *= x * x;
    }
    return (x - 0.5L) * std::log(x) - x + 0.5L * std::log(2.0L * pi) + series - std::log(product);
}

// erf(sqrt(t)) / sqrt(t) from its power series.
Real erfOverRoot(Real t)
{
    Real term = 1.0L, sum = 0.0L;
    for (int n = 0; n < 400; ++n)
    {
        const Real add = term / (2.0L * n + 1.0L);
        sum += add;
        if (std::fabs(add) < 1.0e-30L * std::fabs(sum))
            break;
        term *= -t / (n + 1.0L);
    }
    return 2.0L / std::sqrt(pi) * sum;
}

// erfc(x) for x >= 1 by the continued fraction x + (1/2) / (x + 1 / (x + (3/2) / (x + ...))).
Real erfcFraction(Real x)
{
    const Real tiny = 1.0e-4000L;
    Real f = x, c = x, d = 0.0L;
    for (int n = 1; n < 200000; ++n)
    {
        const Real a = n / 2.0L;
        d = x + a * d;
        d = d == 0.0L ? tiny : 1.0L / d;
        c = x + a / c;
        if (c == 0.0L)
            c = tiny;
        const Real delta = c * d;
        f *= delta;
        if (std::fabs(delta - 1.0L) < 1.0e-21L)
            break;
    }
    return std::exp(-x * x) / (std::sqrt(pi) * f);
}

// Power series of J0 and J1 in 113-bit arithmetic: sum over k of (-1)^k (x^2/4)^k / (k! (k + nu)!),
// times (x/2)^nu for J1; `harmonic` weights each term for the Neumann series.
Quad besselSeries(Real x, int nu, const std::function<Quad(int)>& weight)
{
    const Quad q = static_cast<Quad>(x) * static_cast<Quad>(x) / 4;
    Quad term = 1;
    if (nu == 1)
        term = static_cast<Quad>(x) / 2;
    Quad sum = 0;
    for (int k = 0; k < 400; ++k)
    {
        const Quad add = term * weight(k);
        sum += add;
        if (k > 2 * x + 10 && (add < 0 ? -add : add) < 1.0e-40L)
            break;
        term *= -q / (static_cast<Quad>(k + 1) * static_cast<Quad>(k + 1 + nu));
    }
    return sum;
}

Real besselJ(Real x, int nu)
{
    return static_cast<Real>(besselSeries(x, nu, [](int) { return Quad(1); }));
}

// J0(4 sqrt(t)) (nu = 0) and J1(4 sqrt(t)) / (4 sqrt(t)) (nu = 1) as series in t.
Real besselRootSeries(Real t, int nu)
{
    Quad term = nu == 0 ? Quad(1) : Quad(0.5), sum = 0;
    for (int k = 0; k < 200; ++k)
    {
        sum += term;
        term *= -4 * static_cast<Quad>(t) / (static_cast<Quad>(k + 1) * static_cast<Quad>(k + 1 + nu));
    }
    return static_cast<Real>(sum);
}

Real besselJ0Root(Real t)
{
    return besselRootSeries(t, 0);
}

Real besselJ1RootOverArgument(Real t)
{
    return besselRootSeries(t, 1);
}

// Y0 and Y1 from their Neumann series (x up to about 40).
Real besselY(Real x, int nu)
{
    const Real logPart = (std::log(x / 2.0L) + eulerGamma) * 2.0L / pi * besselJ(x, nu);
    if (nu == 0)
    {
        // (2/pi) sum_{k>=1} (-1)^(k+1) H_k (x^2/4)^k / (k!)^2.
        Quad harmonic = 0;
        std::vector<Quad> h(401, 0);
        for (int k = 1; k <= 400; ++k)
            h[static_cast<size_t>(k)] = h[static_cast<size_t>(k - 1)] + Quad(1) / k;
        const Quad s = besselSeries(x, 0, [&h](int k) { return -h[static_cast<size_t>(k)]; });
        (void)harmonic;
        return logPart + 2.0L / pi * static_cast<Real>(s);
    }
    std::vector<Quad> h(402, 0);
    for (int k = 1; k <= 401; ++k)
        h[static_cast<size_t>(k)] = h[static_cast<size_t>(k - 1)] + Quad(1) / k;
    const Quad s =
        besselSeries(x, 1, [&h](int k) { return h[static_cast<size_t>(k)] + h[static_cast<size_t>(k + 1)]; });
    return logPart - 2.0L / (pi * x) - static_cast<Real>(s) / pi;
}

// Modulus and phase correction of the Bessel functions: J + iY = sqrt(2 / (pi x)) m e^(i(chi + delta)),
// chi = x - (nu / 2 + 1/4) pi. Hankel's expansions from x = 24 on, the series below.
struct ModulusPhase
{
    Real modulus, delta;
};

ModulusPhase hankel(Real x, int nu)
{
    const Real mu = 4.0L * nu * nu;
    Real p = 0.0L, q = 0.0L, a = 1.0L, previous = 1.0e300L;
    for (int k = 0; k < 200; ++k)
    {
        const Real term = a / std::pow(x, static_cast<Real>(k));
        if (std::fabs(term) > previous || std::fabs(term) < 1.0e-30L)
            break;
        previous = std::fabs(term);
        const int sign = (k / 2) % 2 == 0 ? 1 : -1;
        (k % 2 == 0 ? p : q) += sign * term;
        const Real odd = 2.0L * k + 1.0L;
        a *= (mu - odd * odd) / ((k + 1.0L) * 8.0L);
    }
    return {std::sqrt(p * p + q * q), std::atan2(q, p)};
}

ModulusPhase modulusPhase(Real x, int nu)
{
    if (x >= 24.0L)
        return hankel(x, nu);
    const Real j = besselJ(x, nu), y = besselY(x, nu);
    const Real scale = std::sqrt(2.0L / (pi * x));
    const Real chi = x - (nu / 2.0L + 0.25L) * pi;
    Real delta = std::atan2(y, j) - chi;
    delta = std::remainder(delta, 2.0L * pi);
    return {std::sqrt(j * j + y * y) / scale, delta};
}

//==============================================================================
// Fitting.

// Coefficients c[0..degree] of p(u), highest power first, fitting f over x in
// [a, b] with u = x - origin, by Chebyshev least squares on 8 (degree + 1) nodes.
std::vector<Real> fit(const std::function<Real(Real)>& f, Real a, Real b, Real origin, int degree)
{
    const auto size = static_cast<size_t>(degree + 1);
    const int nodes = 8 * (degree + 1);
    std::vector<Real> chebyshev(size, 0.0L);
    for (int j = 0; j < nodes; ++j)
    {
        const Real s = std::cos(pi * (j + 0.5L) / nodes);
        const Real value = f(0.5L * (a + b) + 0.5L * (b - a) * s);
        Real older = 1.0L, old = s;
        for (size_t k = 0; k < size; ++k)
        {
            Real tk = older;
            if (k == 1)
                tk = old;
            else if (k >= 2)
            {
                tk = 2.0L * s * old - older;
                older = old;
                old = tk;
            }
            chebyshev[k] += value * tk * 2.0L / nodes;
        }
    }
    chebyshev[0] *= 0.5L;
    // The power coefficients of T_0 .. T_degree in s, summed with the Chebyshev weights.
    std::vector<std::vector<Real>> t(size, std::vector<Real>(size, 0.0L));
    t[0][0] = 1.0L;
    if (size > 1)
        t[1][1] = 1.0L;
    for (size_t k = 2; k < size; ++k)
        for (size_t i = 0; i < size; ++i)
            t[k][i] = (i >= 1 ? 2.0L * t[k - 1][i - 1] : 0.0L) - t[k - 2][i];
    std::vector<Real> inS(size, 0.0L);
    for (size_t k = 0; k < size; ++k)
        for (size_t i = 0; i < size; ++i)
            inS[i] += chebyshev[k] * t[k][i];
    // s = alpha u + beta.
    const Real alpha = 2.0L / (b - a);
    const Real beta = (2.0L * origin - a - b) / (b - a);
    std::vector<Real> inU(size, 0.0L), power(size, 0.0L);
    power[0] = 1.0L;
    for (size_t j = 0; j < size; ++j)
    {
        for (size_t i = 0; i <= j; ++i)
            inU[i] += inS[j] * power[i];
        for (size_t i = std::min(j + 1, size - 1); i >= 1; --i)
            power[i] = power[i] * beta + power[i - 1] * alpha;
        power[0] *= beta;
    }
    return {inU.rbegin(), inU.rend()};
}

double horner(const std::vector<double>& row, double u)
{
    double v = 0.0;
    for (double c : row)
        v = v * u + c;
    return v;
}

std::vector<double> rounded(const std::vector<Real>& row)
{
    return {row.begin(), row.end()};
}

//==============================================================================
// The tables.

struct Table
{
    std::string name, comment;
    std::vector<std::vector<Real>> rows;
    bool single = false;
};

// v = w - 4.5 / (w + 0.5) solved for w.
Real argumentOfV(Real v)
{
    return ((v - 0.5L) + std::sqrt((v - 0.5L) * (v - 0.5L) + 18.0L + 2.0L * v)) / 2.0L;
}

std::vector<Table> makeTables()
{
    std::vector<Table> tables;
    {
        Table t{"errorFunctionSmall", "erf(sqrt t) / sqrt t in u = t - k for k <= t < k + 1, k = 0..4", {}};
        for (int k = 0; k < 5; ++k)
            t.rows.push_back(fit(erfOverRoot, k, k + 1, k, 12));
        tables.push_back(t);
    }
    {
        Table t{"errorFunctionRoot", "erfc(w)^(1/16) in u = w - k for k <= w < k + 1, k = 2..6", {}};
        for (int k = 2; k <= 6; ++k)
            t.rows.push_back(
                fit([](Real w) { return std::exp(std::log(erfcFraction(w)) / 16.0L); }, k, k + 1, k, 12));
        tables.push_back(t);
    }
    {
        Table t{"logGammaReciprocal", "1 / Gamma(1 + w) in w, for w < 0.25 and 0.25 <= w < 0.5", {}};
        t.rows.push_back(fit([](Real w) { return std::exp(-logGamma(1.0L + w)); }, 0.0L, 0.25L, 0.0L, 10));
        t.rows.push_back(fit([](Real w) { return std::exp(-logGamma(1.0L + w)); }, 0.25L, 0.5L, 0.0L, 10));
        tables.push_back(t);
    }
    {
        Table t{"logGammaMiddle",
                "ln Gamma(w) in u = v - k - 0.5, v = w - 4.5 / (w + 0.5), k = trunc(v) = -4..2 (row k + 4)",
                {}};
        for (int k = -4; k <= 2; ++k)
        {
            const Real a = k < 0 ? k - 1.0L : k == 0 ? -1.0L : k;
            const Real b = k < 0 ? k : k == 0 ? 1.0L : k == 2 ? 2.4L : k + 1.0L;
            t.rows.push_back(fit([](Real v) { return logGamma(argumentOfV(v)); }, a, b, k + 0.5L, 13));
        }
        tables.push_back(t);
    }
    {
        Table t{"logGammaUpper", "ln Gamma(w) in u = w - k - 0.5 for k <= w < k + 1, k = 3..7", {}};
        for (int k = 3; k <= 7; ++k)
            t.rows.push_back(fit(logGamma, k, k + 1, k + 0.5L, 12));
        tables.push_back(t);
    }
    {
        Table t{
            "logGammaFloat",
            "ln Gamma(c + r) (c = 1..5) and ln Gamma(1 + r) (c = 0) in r, 0 <= r < 1; coefficient j (highest "
            "power first) of interval c at 6 j + c",
            {}};
        t.single = true;
        for (int c = 0; c <= 5; ++c)
            t.rows.push_back(
                fit([c](Real r) { return logGamma((c == 0 ? 1.0L : c) + r); }, 0.0L, 1.0L, 0.0L, 8));
        tables.push_back(t);
    }
    {
        Table t{"besselJ0Root", "J0(4 sqrt t) in u = t - k - 0.5 for k <= t < k + 1, k = 0..4", {}};
        for (int k = 0; k < 5; ++k)
            t.rows.push_back(fit(besselJ0Root, k, k + 1, k + 0.5L, 12));
        tables.push_back(t);
        Table t1{
            "besselJ1Root", "J1(4 sqrt t) / (4 sqrt t) in u = t - k - 0.5 for k <= t < k + 1, k = 0..4", {}};
        for (int k = 0; k < 5; ++k)
            t1.rows.push_back(fit(besselJ1RootOverArgument, k, k + 1, k + 0.5L, 12));
        tables.push_back(t1);
    }
    for (int nu = 0; nu <= 1; ++nu)
    {
        Table t{nu == 0 ? "besselJ0Middle" : "besselJ1Middle",
                std::string(nu == 0 ? "J0" : "J1") + "(w) in u = w - k - 0.5 for k <= w < k + 1, k = 8..12",
                {}};
        for (int k = 8; k <= 12; ++k)
            t.rows.push_back(fit([nu](Real w) { return besselJ(w, nu); }, k, k + 1, k + 0.5L, 13));
        tables.push_back(t);
    }
    for (int nu = 0; nu <= 1; ++nu)
    {
        Table t{nu == 0 ? "besselJ0Far" : "besselJ1Far",
                std::string(
                    "w >= 12.5, y = 24 / w, z = y^2, k = floor(z) = 0..3: the amplitude / sqrt(y) in z - k "
                    "(7 coefficients), then (the phase - w + pi / 4) / y in z - k (6), of ") +
                    (nu == 0 ? "J0 = A cos(phase)" : "J1 = A sin(phase)"),
                {}};
        for (int k = 0; k < 4; ++k)
        {
            const Real a = k, b = k == 3 ? 24.0L * 24.0L / (12.5L * 12.5L) : k + 1.0L;
            const auto amplitude = [nu](Real z)
            { return std::sqrt(1.0L / (12.0L * pi)) * modulusPhase(24.0L / std::sqrt(z), nu).modulus; };
            const auto phase = [nu](Real z)
            {
                const Real w = 24.0L / std::sqrt(z);
                return modulusPhase(w, nu).delta * w / 24.0L;
            };
            auto row = fit(amplitude, a, b, k, 6);
            const auto phaseRow = fit(phase, a, b, k, 5);
            row.insert(row.end(), phaseRow.begin(), phaseRow.end());
            t.rows.push_back(row);
        }
        tables.push_back(t);
    }
    return tables;
}

std::string source(const std::vector<Table>& tables)
{
    std::ostringstream out;
    out << "// Generated by tools/kit_tables (tessaly_kit_tables > this file); do not edit.\n"
           "// Polynomial rows of the kit's special functions, highest power first.\n\n"
           "#include \"dsp/kit/math/QXVSpecialFunctionTables.h\"\n\n// clang-format off\nnamespace "
           "kitspecial\n{\n";
    char buffer[64];
    for (const auto& t : tables)
    {
        out << "// " << t.comment << ".\n";
        const size_t width = t.rows.front().size();
        if (t.single)
        {
            out << "const float " << t.name << "[" << t.rows.size() * width << "] = {\n";
            for (size_t j = 0; j < width; ++j)
            {
                out << "   ";
                for (const auto& row : t.rows)
                {
                    std::snprintf(buffer, sizeof buffer, " %.9ef,",
                                  static_cast<double>(static_cast<float>(row[j])));
                    out << buffer;
                }
                out << "\n";
            }
            out << "};\n\n";
            continue;
        }
        out << "const double " << t.name << "[" << t.rows.size() << "][" << width << "] = {\n";
        for (const auto& row : t.rows)
        {
            out << "    {";
            for (size_t j = 0; j < row.size(); ++j)
            {
                std::snprintf(buffer, sizeof buffer, "%.17e", static_cast<double>(row[j]));
                out << buffer;
                if (j + 1 < row.size())
                    out << (j % 3 == 2 ? ",\n     " : ", ");
            }
            out << "},\n";
        }
        out << "};\n\n";
    }
    out << "} // namespace kitspecial\n// clang-format on\n";
    return out.str();
}

//==============================================================================
// The largest errors of the rounded rows over their intervals.
void report(const std::vector<Table>& tables)
{
    const auto worst = [](const char* name, const std::function<Real(Real)>& reference,
                          const std::function<double(double)>& evaluate, Real a, Real b, bool relative)
    {
        Real largest = 0.0L;
        for (int i = 0; i <= 20000; ++i)
        {
            const Real x = a + (b - a) * i / 20000.0L;
            const Real want = reference(x);
            Real error = std::fabs(static_cast<Real>(evaluate(static_cast<double>(x))) - want);
            if (relative)
                error /= std::fmax(std::fabs(want), 1.0e-300L);
            largest = std::fmax(largest, error);
        }
        std::fprintf(stderr, "%-22s [%6.3Lf, %6.3Lf] %s %.3Le\n", name, a, b, relative ? "rel" : "abs",
                     largest);
    };
    const auto row = [&tables](const char* name, size_t k)
    {
        for (const auto& t : tables)
            if (t.name == name)
                return rounded(t.rows[k]);
        return std::vector<double>{};
    };
    for (int k = 0; k < 5; ++k)
        worst(
            "erf small", erfOverRoot,
            [&, k](double t) { return horner(row("errorFunctionSmall", k), t - k); }, k, k + 1, true);
    for (int k = 2; k <= 6; ++k)
        worst(
            "erfc root", [](Real w) { return std::exp(std::log(erfcFraction(w)) / 16.0L); },
            [&, k](double w) { return horner(row("errorFunctionRoot", k - 2), w - k); }, k, k + 1, true);
    for (int k = -4; k <= 2; ++k)
    {
        const Real a = k < 0 ? k - 1.0L : k == 0 ? -1.0L : k;
        const Real b = k < 0 ? k : k == 0 ? 1.0L : k == 2 ? 2.375L : k + 1.0L;
        worst(
            "lgamma middle", [](Real v) { return logGamma(argumentOfV(v)); },
            [&, k](double v)
            { return horner(row("logGammaMiddle", static_cast<size_t>(k + 4)), v - k - 0.5); },
            std::fmax(a, -4.0L), b, false);
    }
    for (int k = 3; k <= 7; ++k)
        worst(
            "lgamma upper", logGamma,
            [&, k](double w) { return horner(row("logGammaUpper", k - 3), w - k - 0.5); }, k, k + 1, true);
    for (int k = 0; k < 2; ++k)
        worst(
            "1/gamma(1+w)", [](Real w) { return std::exp(-logGamma(1.0L + w)); },
            [&, k](double w) { return horner(row("logGammaReciprocal", k), w); }, 0.25L * k, 0.25L * (k + 1),
            true);
    for (int k = 0; k < 5; ++k)
        worst(
            "J0 root", besselJ0Root, [&, k](double t) { return horner(row("besselJ0Root", k), t - k - 0.5); },
            k, k + 1, false);
    for (int k = 8; k <= 12; ++k)
        worst(
            "J0 middle", [](Real w) { return besselJ(w, 0); },
            [&, k](double w) { return horner(row("besselJ0Middle", k - 8), w - k - 0.5); }, k, k + 1, false);
    for (int nu = 0; nu <= 1; ++nu)
        for (int k = 0; k < 4; ++k)
        {
            const auto r = row(nu == 0 ? "besselJ0Far" : "besselJ1Far", k);
            const std::vector<double> amplitude(r.begin(), r.begin() + 7), phase(r.begin() + 7, r.end());
            const Real a = k, b = k == 3 ? 24.0L * 24.0L / (12.5L * 12.5L) : k + 1.0L;
            worst(
                nu == 0 ? "J0 far" : "J1 far",
                [nu](Real z)
                {
                    const Real w = 24.0L / std::sqrt(z);
                    const auto mp = modulusPhase(w, nu);
                    return std::sqrt(2.0L / (pi * w)) * mp.modulus *
                           (nu == 0 ? std::cos(w - 0.25L * pi + mp.delta)
                                    : std::sin(w - 0.25L * pi + mp.delta));
                },
                [amplitude, phase, k, nu](double z)
                {
                    const double y = std::sqrt(z), w = 24.0 / y;
                    const double amp = std::sqrt(y) * horner(amplitude, z - k);
                    const double theta = w - 0.7853981633974483 + y * horner(phase, z - k);
                    return amp * (nu == 0 ? std::cos(theta) : std::sin(theta));
                },
                std::fmax(a, 1.0e-3L), b, false);
        }
    // The series against the Hankel expansions where both hold.
    for (const Real x : {20.0L, 24.0L, 30.0L})
    {
        const auto h = hankel(x, 0);
        const Real scale = std::sqrt(2.0L / (pi * x));
        std::fprintf(stderr, "series - Hankel at %.0Lf: J0 %.3Le, Y0 %.3Le\n", x,
                     besselJ(x, 0) - scale * h.modulus * std::cos(x - 0.25L * pi + h.delta),
                     besselY(x, 0) - scale * h.modulus * std::sin(x - 0.25L * pi + h.delta));
    }
}
} // namespace

int main(int argc, char** argv)
{
    const auto tables = makeTables();
    const std::string text = source(tables);
    if (argc >= 2 && std::strcmp(argv[1], "--report") == 0)
    {
        report(tables);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--check") == 0)
    {
        std::ifstream file(argv[2], std::ios::binary);
        std::stringstream held;
        held << file.rdbuf();
        if (held.str() == text)
            return 0;
        std::fprintf(stderr, "%s differs from the generator's output; run tessaly_kit_tables > %s\n", argv[2],
                     argv[2]);
        return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
