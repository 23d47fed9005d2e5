/*
 * Builds the seven eight-partial layouts that the oscillator computes once in its constructor and
 * then holds as a constant. Each layout goes through a TableBuilder, which starts with the
 * fundamental, collects partials through add and turns them into a sorted, range-checked table in
 * finish. Gains follow 1/n or a variation of it, while balanceWeight moves higher harmonics
 * further from the centre.
 */
#include "QXVSmartSubOsc.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The balance weight of harmonic n: sin^2 of its place between harmonic 1 and 11.
float balanceWeight(int n) noexcept
{
    // Rises from 0 at n = 1 through 0.5 at n = 6 to 1 at n = 11, where higher harmonics are held.
    // The callers add the sign, and with it the side.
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
        // A full table drops further entries silently. The fundamental takes one slot, which
        // leaves room for seven calls.
        if (entries.size() >= QXVSmartSubOsc::numPartials)
            return;
        entries.push_back(makeEntry(harmonic, gain, offset, balance));
    }

    QXVSmartSubOsc::PartialTable finish()
    {
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.harmonic < b.harmonic; });
        // The lowest entry is forced to be a centred fundamental at full gain. The constructor's
        // harmonic 1 sorts to this place, so no added partial is overwritten.
        auto& first = entries.front();
        first.harmonic = 1;
        first.gain = 1.0f;
        first.offset = 0.0f;
        first.balance = 0.0f;
        QXVSmartSubOsc::PartialTable table{};
        for (size_t i = 0; i < table.size() && i < entries.size(); ++i)
        {
            auto e = entries[i];
            // NaN needs its own test because the comparisons in jlimit would let it through. A
            // gain of 0 makes gainDb minus infinity.
            e.gain = std::isnan(e.gain) ? 0.0f : juce::jlimit(0.0f, 1.0f, e.gain);
            e.gainDb = 20.0f * std::log10(e.gain);
            const float h = static_cast<float>(juce::jlimit(2, 32, e.harmonic));
            // Harmonic 2 lands at 0 and 32 at 1; harmonic 5 gives log10(100.9) / 3, about 0.67.
            // The fundamental is held to 2 and so also gets 0.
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
            // The offset takes v before the halving and the gain takes it after: n = 2 gets 0.5 /
            // 2 = 0.25 at offset 0, n = 4 gets 0.25 / 4 = 0.0625 at offset 0.5.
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
            // The sign follows the place in the list, not parity: 2 is positive but 6 is negative.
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
