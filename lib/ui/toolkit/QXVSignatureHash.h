#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A running hash of the values a cached picture depends on: a picture kept
// with the hash it was made under is made again when the hash differs.
struct QXVSignatureHash
{
    juce::uint64 value = 1469598103934665603ull;

    void add(juce::uint64 v) noexcept { value ^= v + 0x9e3779b97f4a7c15ull + (value << 6) + (value >> 2); }
    void add(int v) noexcept { add(static_cast<juce::uint64>(static_cast<juce::uint32>(v))); }
    void add(bool v) noexcept { add(v ? 1 : 0); }
    void add(float v) noexcept { add(static_cast<juce::uint64>(juce::roundToInt(v * 4096.0f))); }
    void add(const void* p) noexcept
    {
        add(static_cast<juce::uint64>(reinterpret_cast<juce::pointer_sized_uint>(p)));
    }
    void add(juce::Rectangle<int> r) noexcept
    {
        add(r.getX());
        add(r.getY());
        add(r.getWidth());
        add(r.getHeight());
    }
};
