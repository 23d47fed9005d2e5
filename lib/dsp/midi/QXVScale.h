#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

// A musical scale: a root pitch class, a scale type (-1 chromatic, 0..18 the
// named scales) and a twelve-step mask counted from the root. It answers which
// degree a note has, the nearest scale note, the note a number of degrees away
// and the note a scale-tuning offset selects. A scale whose mask has no step
// on is off: every operation leaves notes unchanged.
// A plain value without atomics or locks: each instance is used by one thread
// at a time. The operations allocate nothing and loop at most twelve times.
class QXVScale
{
public:
    // Step k is the note k semitones above the root; 1 = in the scale.
    using Settings = std::array<std::uint8_t, 12>;
    using DegreeRow = std::array<std::int32_t, 12>;

    static constexpr int chromaticType = -1;
    static constexpr int lastType = 18;

    // The default mask of a scale type; the chromatic mask for -1 and for any
    // value outside -1..18.
    static const Settings& defaultMask(int type) noexcept;
    static const Settings& majorMask() noexcept { return defaultMask(0); }
    // Degree-table row: 0 for the chromatic scale, type + 1 for the others (0..19, limited).
    static const DegreeRow& degreeRow(int row) noexcept;
    // One of the five black keys of a keyboard (pitch class 0 = C); any note number is taken mod 12.
    static bool isBlackKey(int note) noexcept;

    // A stored "ScaleType" as a scale type: -1..18 as they are, lower values 0, higher 18.
    static int typeForStoredValue(int storedType) noexcept;
    // A stored "ScaleType" as a seven-step type: the pentatonic, blues and
    // Hirajoshi scales become their parent major (0) or minor (1) scale,
    // values below 0 give 0 and above 18 give 18.
    static int sevenStepTypeForStoredValue(int storedType) noexcept;

    // Stores the mask and recomputes absoluteMask (from root) and degrees (from type).
    void setSettings(const Settings& newMask) noexcept;
    // root and type as given (the type limited to -1..18), then setSettings with the type's default mask.
    void setRootTypeAndDefaultMask(int newRoot, int newType) noexcept;

    bool isOn() const noexcept { return on; }
    bool contains(int note) const noexcept;
    int degreeOfNote(int note) const noexcept;
    int snapNoteToScale(int note) const noexcept;
    // root + the first step whose degree is `degree` (or the nearest degree that occurs).
    int noteForDegree(int degree) const noexcept;
    int transposeByScaleDegrees(int note, int steps) const noexcept;
    // The MIDI note of scale degree `offset` counted from the root placed near
    // middle C (C..F at 60..65, F#..B at 54..59); root + 60 when the scale is off.
    int getScaleTuningNote(int offset) const noexcept;

    std::int32_t root = 0;
    std::int32_t type = 0;
    Settings mask{};
    DegreeRow degrees{};
    Settings absoluteMask{};
    // 0: nearest below first; 1: nearest, below on a tie; 2: as 1, but steps 1, 3, 6, 7, 8 and 10 above the
    // root look up first.
    std::int32_t snapMode = 0;

private:
    bool on = false;
};

// A scale's root and type published by one thread for readers on others, as
// one 32-bit word, so a reader never sees the root of one setting with the
// type of another. The root is kept as a pitch class 0..11 and the type is
// limited to -1..18.
class QXVPublishedScale
{
public:
    static std::uint32_t pack(int root, int type) noexcept;
    static int rootOf(std::uint32_t word) noexcept;
    static int typeOf(std::uint32_t word) noexcept;

    void publish(int root, int type) noexcept { word.store(pack(root, type), std::memory_order_release); }
    std::uint32_t load() const noexcept { return word.load(std::memory_order_acquire); }

    // When the published word differs from `lastSeen`: writes its root and
    // type into the scale with the type's default mask, stores the word in
    // `lastSeen` and returns true. One load, no allocation.
    bool updateScale(QXVScale& scale, std::uint32_t& lastSeen) const noexcept;

private:
    std::atomic<std::uint32_t> word{pack(0, 0)};
};

// The single-precision tables of the oscillator modules' tuning modes.
namespace QXVTuningTables
{
constexpr int highestNote = 135;
constexpr int highestRatio = 127;
// 440 x 2^((note - 69) / 12) for notes 0..135; the note is limited to that range.
float noteFrequency(int note) noexcept;
// 12 x log2(k + 1) for k 0..127; k is limited to that range.
float ratioSemitones(int k) noexcept;
} // namespace QXVTuningTables

// The names of the notes of a scale from its root upwards, at most seven
// (the rest stay empty), spelled with sharps or flats so that the letters
// repeat as little as possible. Message thread only (it builds Strings).
void getScaleNoteNames(juce::String (&names)[7], int root, const QXVScale::Settings& mask);
