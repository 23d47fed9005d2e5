#pragma once

// The kit's fixed summation order for long sums: a head of (count mod Block)
// terms summed in float, then each block of Block terms summed in float from
// 0 (left to right) and added to a double total. Results are fixed exactly by
// the order, whatever the compiler does with a plain loop.
namespace kitsum
{
template <int Block, typename Term> double blockedTotal(int count, Term term) noexcept
{
    if (count <= 0)
        return 0.0;
    const int head = count % Block;
    float headSum = 0.0f;
    for (int i = 0; i < head; ++i)
        headSum += term(i);
    double total = headSum;
    for (int start = head; start < count; start += Block)
    {
        float blockSum = 0.0f;
        for (int i = start; i < start + Block; ++i)
            blockSum += term(i);
        total += blockSum;
    }
    return total;
}

// The head of (count mod 4) terms in float, then each four as (a + b) + (c + d)
// in float, added to a double total.
template <typename Term> double pairwiseQuadTotal(int count, Term term) noexcept
{
    if (count <= 0)
        return 0.0;
    const int head = count % 4;
    float headSum = 0.0f;
    for (int i = 0; i < head; ++i)
        headSum += term(i);
    double total = headSum;
    for (int i = head; i < count; i += 4)
        total += (term(i) + term(i + 1)) + (term(i + 2) + term(i + 3));
    return total;
}
} // namespace kitsum
