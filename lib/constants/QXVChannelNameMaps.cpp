#include "QXVChannelNameMaps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace QXVChannelNames
{
const juce::String& midiChannelName()
{
    static const juce::String name("MidiChannelIndex");
    return name;
}
} // namespace QXVChannelNames

namespace
{
struct Pair
{
    int index;
    juce::String name;
    std::string_view bytes; // the name's UTF-8 text, for sorting
};

juce::String channelName(const char* prefix, const char* kind, int source)
{
    char text[160];
    const int length = std::snprintf(text, sizeof(text), "%s%s%d", prefix, kind, source);
    jassert(length > 0 && length < static_cast<int>(sizeof(text)));
    return juce::String::fromUTF8(text, length);
}

// Fills a map from pairs sorted by its key, keeping the first pair offered of
// each key (the sort is stable); inserting in key order makes every insert O(1).
template <typename Map, typename Less, typename Equal, typename Emplace>
void fillSorted(Map& map, std::vector<const Pair*>& order, Less less, Equal equal, Emplace emplace)
{
    std::stable_sort(order.begin(), order.end(), less);
    const Pair* previous = nullptr;
    for (const Pair* pair : order)
    {
        if (previous == nullptr || !equal(*previous, *pair))
            emplace(map, *pair);
        previous = pair;
    }
}
} // namespace

QXVChannelMaps makeChannelMaps(const QXVChannelLayout& layout)
{
    using namespace QXVChannelNames;

    const int firstModulated = static_cast<int>(layout.fixedNames.size());
    std::vector<Pair> pairs;
    pairs.reserve(1 + layout.fixedNames.size() +
                  layout.modulatedNames.size() * static_cast<size_t>(channelsPerModulatedParameter));

    const auto offer = [&pairs](int index, juce::String name)
    {
        const std::string_view bytes(name.toRawUTF8(), name.getNumBytesAsUTF8());
        pairs.push_back({index, std::move(name), bytes});
    };

    offer(midiChannelIndex, midiChannelName());
    for (int i = 0; i < firstModulated; ++i)
        offer(i, juce::String(layout.fixedNames[static_cast<size_t>(i)]));

    int base = firstModulated;
    for (const char* parameter : layout.modulatedNames)
    {
        for (int k = 0; k < numModulationSources; ++k)
            offer(base + k, channelName(parameter, "ModIn", k));
        for (int k = 0; k < numModulationSources; ++k)
            offer(base + numModulationSources + k, channelName(parameter, "ModDepthIn", k));
        base += channelsPerModulatedParameter;
    }

    // Both maps share the name texts. The result is that of offering the pairs
    // one by one in the order above, index to name first.
    std::vector<const Pair*> order;
    order.reserve(pairs.size());
    for (const auto& pair : pairs)
        order.push_back(&pair);

    QXVChannelMaps maps;
    fillSorted(
        maps.names, order, [](const Pair* a, const Pair* b) { return a->index < b->index; },
        [](const Pair& a, const Pair& b) { return a.index == b.index; },
        [](auto& map, const Pair& pair) { map.emplace_hint(map.end(), pair.index, pair.name); });

    order.clear();
    for (const auto& pair : pairs)
        order.push_back(&pair);
    // UTF-8 byte order is code-point order, the order of the framework's string comparison.
    fillSorted(
        maps.indexes, order, [](const Pair* a, const Pair* b) { return a->bytes < b->bytes; },
        [](const Pair& a, const Pair& b) { return a.bytes == b.bytes; },
        [](auto& map, const Pair& pair) { map.emplace_hint(map.end(), pair.name, pair.index); });
    return maps;
}
