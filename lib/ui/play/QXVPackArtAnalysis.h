#pragma once

#include "constants/QXVViewColours.h"
#include "ui/play/QXVPlayViewInterface.h"

#include <array>
#include <vector>

// The colour analysis of a pack's artwork: the dominant colours of its
// central disc (a six-centroid k-means over every fourth pixel), filtered
// towards usable accents and ranked towards saturated dark blues; a dark tint
// derived from the first; and the play view's dithered backdrop running from
// that tint at the top to the darkest background from the middle down.
// Message thread; no state beyond the fixed tables.
namespace QXVPackArtAnalysis
{
inline constexpr int canvasSize = 614;
inline constexpr int samplingStep = 4;
inline constexpr int maxIterations = 10;
inline constexpr double tolerance = 0.02;
inline constexpr juce::uint32 backgroundBase = QXVPalette::packArt::backgroundBase;
inline constexpr int ditherTableSize = 2048;
inline constexpr std::array<juce::uint32, 6> seedColours{
    QXVPalette::packArt::seed1, QXVPalette::packArt::seed2, QXVPalette::packArt::seed3,
    QXVPalette::packArt::seed4, QXVPalette::packArt::seed5, QXVPalette::packArt::seed6};

// The central 614-pixel disc of the image on a transparent canvas (a smaller
// image covers only its overlap).
juce::Image makeCanvas(const juce::Image& art);
// The k-means over the canvas: always six entries, heaviest first.
std::vector<QXVPackPaletteEntry> clusterColours(const juce::Image& canvas);
// Keeps the usable entries of a palette of three or more (two to six stay).
void filterPalette(std::vector<QXVPackPaletteEntry>& palette);
// Sorts towards blue hues, saturation 0.75, brightness 0.3 and large weight.
void rankPalette(std::vector<QXVPackPaletteEntry>& palette);
// The whole palette of an artwork: canvas, clusters, filter and ranking.
std::vector<QXVPackPaletteEntry> extractPalette(const juce::Image& art);
// A user pack named "User", or one whose first colour is a dark grey, gets
// no palette of its own; an empty palette then gets the default accent.
void applyUserPackRuleAndDefault(std::vector<QXVPackPaletteEntry>& palette, const QXVDBPresetPack& pack);
// The dark tint of a colour, its hue kept.
juce::Colour deriveColour(juce::Colour first);
// Writes every pixel of the backdrop, dithered from the table position start.
void renderBackground(juce::Image& background, juce::Colour derived, int start);
// Rewrites the state's palette, derived colour and every pixel of its
// backdrop from its pack image and record. Without an image (one that could
// not be decoded) the previous palette stays and the rest is recomputed.
void analyse(QXVPlayViewState& state);
// The fixed dither values, uniform in [0, 1).
const std::array<float, ditherTableSize>& ditherTable();
} // namespace QXVPackArtAnalysis
