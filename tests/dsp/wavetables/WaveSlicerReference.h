#pragma once

// The wave slicer's crossing-chain search as first described (a forward walk
// from every crossing), the reference of its tests and benchmarks.

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaly::test
{
// The chain search as first described: a forward walk from every crossing.
inline std::vector<std::vector<int>> literalChains(const std::vector<int>& crossings, int period)
{
    std::vector<char> used(crossings.size(), 0);
    std::vector<std::vector<int>> chains;
    for (size_t i = 0; i < crossings.size(); ++i)
    {
        if (used[i])
            continue;
        std::vector<int> chain{crossings[i]};
        used[i] = 1;
        size_t last = i;
        while (last + 1 < crossings.size())
        {
            const double target = crossings[last] + static_cast<double>(period);
            size_t candidate = last + 1;
            while (candidate + 1 < crossings.size() &&
                   std::abs(crossings[candidate + 1] - target) < std::abs(crossings[candidate] - target))
                ++candidate;
            if (!(std::abs(crossings[candidate] - target) < 0.25 * period))
                break;
            chain.push_back(crossings[candidate]);
            used[candidate] = 1;
            last = candidate;
        }
        chains.push_back(std::move(chain));
    }
    std::stable_sort(chains.begin(), chains.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    if (chains.empty() || chains.front().size() <= 2)
        return {};
    const auto longest = chains.front().size();
    while (chains.back().size() != longest)
        chains.pop_back();
    return chains;
}
} // namespace tessaly::test
