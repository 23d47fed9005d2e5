#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Constants that the signal-processing code defines once for the whole
// program (the note-name patterns are in QXVNotePatterns.h). The tables
// depend on nothing and are namespace-scope constants; the keys and lists
// are built on first use, which initSharedConstants makes happen at load, so
// no audio thread ever runs their initialisers. Nothing here changes after load.

// Global-settings keys of playback resetting and of the browser's preview
// level, with the values they take when the settings lack them. Audio code
// never reads the settings tree: it keeps atomic copies of these values.
struct QXVPlaybackSettingsKeys
{
    juce::Identifier NODE_START_RESET;                // bool: nodes reset when host playback starts
    juce::Identifier NODE_STOP_RESET;                 // bool: nodes reset when host playback stops
    juce::Identifier BROWSER_PREVIEW_PLAYER_LEVEL_DB; // double: the preview's gain in dB
};
const QXVPlaybackSettingsKeys& playbackSettingsKeys();

namespace QXVPlaybackSettingDefaults
{
inline constexpr bool nodeStartReset = false;
inline constexpr bool nodeStopReset = true;
inline constexpr double browserPreviewPlayerLevelDb = -6.0;
} // namespace QXVPlaybackSettingDefaults

// One period of 0.5 + 0.5 sin, 2048 entries, for the morphing LFO's shapes.
namespace QXVRaisedSine
{
inline constexpr int tableSize = 2048;

// Entry i is 0.5 + 0.5 * sin((i * (1/2048)) * 6.2831855), in single precision.
extern const std::array<float, tableSize> raisedSineTable;

// The table read at a phase in [0, 1): entries e & 2047 and (e + 1) & 2047
// interpolated linearly, e the integer part of phase * 2048. Audio thread.
float lookup(float phase) noexcept;
} // namespace QXVRaisedSine

// The file extensions of the content audio formats.
const juce::StringArray& mp3ContentExtensions(); // ".rz_mp3"
const juce::StringArray& wavContentExtensions(); // ".rz_wav", ".rz_table"

// The EQ display's grid: level lines in dB for the three vertical ranges
// (6, 18 and 36 dB), frequency lines and labelled frequencies in Hz. Label i
// is written at eqLabelFrequencies[i].
namespace QXVEqGrid
{
inline constexpr std::array<float, 7> eqGridDecibels6{-6.0f, -3.0f, -1.5f, 0.0f, 1.5f, 3.0f, 6.0f};
inline constexpr std::array<float, 9> eqGridDecibels18{-18.0f, -12.0f, -6.0f, -3.0f, 0.0f,
                                                       3.0f,   6.0f,   12.0f, 18.0f};
inline constexpr std::array<float, 9> eqGridDecibels36{-36.0f, -24.0f, -12.0f, -6.0f, 0.0f,
                                                       6.0f,   12.0f,  24.0f,  36.0f};
inline constexpr std::array<float, 28> eqGridFrequencies{
    20.0f,   30.0f,   40.0f,   50.0f,   60.0f,   70.0f,   80.0f,    90.0f,   100.0f,  200.0f,
    300.0f,  400.0f,  500.0f,  600.0f,  700.0f,  800.0f,  900.0f,   1000.0f, 2000.0f, 3000.0f,
    4000.0f, 5000.0f, 6000.0f, 7000.0f, 8000.0f, 9000.0f, 10000.0f, 20000.0f};
inline constexpr std::array<float, 10> eqLabelFrequencies{20.0f,   50.0f,   100.0f,  200.0f,   500.0f,
                                                          1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f};
inline constexpr std::array<const char*, 10> eqLabelTexts{"20", "50", "100", "200", "500",
                                                          "1k", "2k", "5k",  "10k", "20k"};
} // namespace QXVEqGrid

// Builds the keys and lists above; initSharedConstants calls it.
void initDspUnitConstants();
