#pragma once

#include "nodes/QXVGranularGrainRecord.h"
#include "ui/sources/QXVSampleDisplay.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVXYPad.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class QXVButton;
class QXVInMemorySample;
class QXVParameter;
class QXVTessalyNode;

// Present values of the synth node's rows as the editor shows them: the
// parameter's own value plus the modulation the node published for the row
// at its last block, without a lock (single 32-bit reads).
namespace QXVGranularValues
{
float presentNormalised(QXVTessalyNode* node, QXVParameter* parameter) noexcept;
float presentPlain(QXVTessalyNode* node, QXVParameter* parameter) noexcept;
// The grain layers per tick rounded half away from zero (1 without the row).
int layerCount(QXVTessalyNode* node, QXVParameter* layers) noexcept;
// A node-state property as an integer (missing or not finite: fallback).
int stateInt(QXVTessalyNode* node, const juce::Identifier& property, int fallback);
} // namespace QXVGranularValues

// The granular engine's waveform: its file-rate sample through a cached
// thumbnail, the start, end and loop markers in the playback modes or a
// position pad in "Free", the play region, the tempo grid of a sample with a
// tempo, the layer windows around the play position and the grains of the
// followed voice as moving dots, all from the grain record the synth node
// publishes while this view shows (it never touches a voice). Files are
// browsed to or dropped on it and installed into the granular engine.
// Message thread.
class QXVGranularWaveformDisplay : public QXVSampleDisplay
{
public:
    static constexpr juce::uint32 regionBottomColour = 0x408d7aff;
    static constexpr juce::uint32 regionTopColour = 0x003676d4;
    static constexpr juce::uint32 gridColour = 0xff6f788a;
    static constexpr juce::uint32 grainColour = 0xfff2f2f5;
    static constexpr juce::uint32 layerStartColour = 0xfff2f2f5;
    static constexpr juce::uint32 layerEndColour = 0xff57a7e1;
    static constexpr int maxLayers = 8;

    explicit QXVGranularWaveformDisplay(QXVProcessorInterface* processorInterface);
    ~QXVGranularWaveformDisplay() override;

    void paint(juce::Graphics&) override {}
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;
    void handleMessage(const QXVMessage* message) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // Markers in the playback modes, the pad in "Free" (each only with a sample).
    void updatePlaybackModeView();
    // Takes the granular engine's present sample into the thumbnail and the markers.
    void refreshSample();

    // Asks the node for the grain record (while the view shows) or stops asking.
    void setFollowingGrains(bool follow);
    bool isFollowingGrains() const noexcept { return followingGrains; }
    // Reads the newest record; true when its publication number moved.
    bool takeGrainRecord();
    const QXVGranularGrainRecord& getGrainRecord() const noexcept { return record; }

    // The layer windows at a position 0..1 (into layerPositions, layerColours, layerPath).
    void computeLayerWindows(float position, float width, float height);
    int getNumLayers() const noexcept { return numLayers; }
    float getLayerPosition(int i) const noexcept { return layerPositions[static_cast<size_t>(i)]; }
    juce::Colour getLayerColour(int i) const noexcept { return layerColours[static_cast<size_t>(i)]; }
    const juce::Path& getLayerPath() const noexcept { return layerPath; }
    // The two dot centres of a grain of the record at width W and height H.
    static std::array<juce::Point<float>, 2> grainDotCentres(const QXVGranularGrainRecord::Grain& grain,
                                                             int layers, float W, float H) noexcept;

    QXVXYPad& getPositionPad() noexcept { return *positionPad; }
    float getDrawnTempo() const noexcept { return drawnTempo; }
    bool wereGrainsDrawn() const noexcept { return grainsDrawn; }

private:
    bool engineOn() const noexcept;
    void takeTempo();
    // What the windows depend on besides the record: a repaint when it changes.
    std::uint64_t windowInputsKey() const noexcept;

    QXVParameter* layersParameter = nullptr;
    QXVParameter* spanParameter = nullptr;
    QXVParameter* sprayParameter = nullptr;
    QXVParameter* positionParameter = nullptr;
    std::unique_ptr<QXVXYPad> positionPad;
    float lastSampleRate = 44100.0f;
    float drawnTempo = 0.0f;
    juce::Rectangle<int> drawnSize;

    QXVGranularGrainRecord record;
    std::uint64_t recordNumber = 0;
    std::uint64_t drawnRecordNumber = 0;
    std::uint64_t drawnInputs = 0;
    bool followingGrains = false;
    bool grainsDrawn = false;

    juce::Path layerPath;
    std::array<float, maxLayers> layerPositions{};
    std::array<juce::Colour, maxLayers> layerColours{};
    int numLayers = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVGranularWaveformDisplay)
};

// The strip that shows, as vertical lines, when each grain layer fires within
// one grain period, by the layer mode and the number of layers. The
// positions are recomputed only when either changed. Message thread.
class QXVGrainLayerPatternDisplay : public QXVComponent
{
public:
    static constexpr juce::uint32 lineColour = 0xff8d7aff;

    QXVGrainLayerPatternDisplay(QXVProcessorInterface* processorInterface, QXVTessalyNode* synthNode);
    ~QXVGrainLayerPatternDisplay() override;

    void paint(juce::Graphics& g) override;
    void vBlankCallback(double timestampSeconds) override;

    // The per-frame check without the showing test: true when mode or count changed.
    bool checkForChange();
    // The eight positions for a mode (item id 1 to 5) and a count (others: unchanged).
    static void computePositions(int mode, int layers, std::array<float, 8>& positions) noexcept;

    int getRecomputeCount() const noexcept { return recomputes; }
    const std::array<float, 8>& getPositions() const noexcept { return positions; }

private:
    int readMode() const;
    int readLayers() const noexcept;

    QXVTessalyNode* const node;
    QXVParameter* layersParameter = nullptr;
    int seenLayers = 0;
    int seenMode = 6;
    bool recompute = true;
    std::array<float, 8> positions{};
    int recomputes = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVGrainLayerPatternDisplay)
};
