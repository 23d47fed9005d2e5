#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/filters/QXVIIRFilter.h"
#include "dsp/filters/QXVMultiFilter.h"

#include <array>
#include <memory>
#include <vector>

// The morphing EQ: one second-order filter per band, whose frequency and gain
// (or resonance) are the position of a point that has travelled a fraction
// `morph` along the band's drawn curve. Bands run in series, in parallel
// (averaged), or one alone as a difference signal.
//
// Threads: curves are compiled on the message thread (compile allocates); the
// audio thread reads a compiled set through updateCurve and never allocates.
class QXVVelkorEQ : public QXVDSPBase<0>
{
public:
    // Normalised display coordinates: x 0 lowest frequency, y 0 the top (most gain).
    struct CurvePoint
    {
        float x = 0.0f;
        float y = 0.5f;
        float controlX = 0.0f; // control point of the quadratic segment ending here
        float controlY = 0.5f;
        bool operator==(const CurvePoint& other) const noexcept
        {
            return x == other.x && y == other.y && controlX == other.controlX && controlY == other.controlY;
        }
    };

    // One band: its filter type, routing (1 left, 2 right, 3 stereo, 4 mid,
    // 5 side), its Q for the types with gain and its curve.
    struct PointGroup
    {
        int filterType = QXVIIRType::peak;
        int filterRouting = 3;
        float gainQ = 0.70710677f;
        std::vector<CurvePoint> points;
        bool operator==(const PointGroup& other) const noexcept
        {
            return filterType == other.filterType && filterRouting == other.filterRouting &&
                   gainQ == other.gainQ && points == other.points;
        }
    };

    // A curve flattened into line segments with cumulative lengths.
    struct PolylinePoint
    {
        float x = 0.0f;
        float y = 0.0f;
        float distance = 0.0f; // along the curve from its first point
    };

    struct CompiledGroup
    {
        int filterType = QXVIIRType::peak;
        int filterRouting = 3;
        float gainQ = 0.70710677f;
        int firstPoint = 0; // into CompiledCurves::polyline
        int numPoints = 0;
    };

    // An immutable, validated set of bands: what the audio thread reads.
    struct CompiledCurves
    {
        std::vector<PointGroup> groups; // the validated source, for saving and the editor
        std::vector<CompiledGroup> bands;
        std::vector<PolylinePoint> polyline;
    };

    static constexpr int maxGroups = 32;
    static constexpr int maxPointsPerGroup = 256;
    static constexpr int maxPolylinePoints = 4096;
    static constexpr float flatteningTolerance = 0.001f;
    // Q limits of a band with gain: -36 dB to +36 dB, what the editor offers.
    // A Q that is not a positive number reads defaultGainQ.
    static constexpr float defaultGainQ = 0.70710677f;
    static constexpr float minimumGainQ = 0.015848932f;
    static constexpr float maximumGainQ = 63.095734f;
    static constexpr std::array<float, 3> yScaleRangesDb{6.0f, 18.0f, 36.0f};
    // Points keep their gain within +-36 dB (the widest scale) whatever the
    // scale: on a smaller scale they may lie beyond the display's edges.
    static constexpr float pointBandDb = 36.0f;

    // The band of normalised heights (y and control y) that holds +36 dB .. -36 dB
    // on a scale: 0..1 on the 36 dB scale, -2.5..3.5 on the 6 dB scale.
    struct HeightBand
    {
        float top = 0.0f;
        float bottom = 1.0f;
    };
    static HeightBand heightBand(int yScaleIndex) noexcept;

    // Message thread: validates the groups (at most 32 groups of 256 points;
    // groups without points or with a non-finite coordinate are skipped,
    // each with a WARN line; x and control x clamped to 0..1, y and control y
    // to the scale's heightBand, Q held to -36..+36 dB, a Q that is not
    // finite and positive reads 0.70710677) and flattens every curve.
    static std::unique_ptr<const CompiledCurves> compile(std::vector<PointGroup> groups, int yScaleIndex);

    // The settings a band was last given (targets).
    struct BandSettings
    {
        int filterType = 0;
        float frequency = 0.0f;
        float q = 0.0f;
        float gainDecibels = 0.0f;
        float v = 0.0f;      // normalised frequency after pinch and offset
        bool passes = false; // a type or routing the EQ does not know: samples unchanged
    };

    QXVVelkorEQ() = default;

    // Stores the rate and prepares every filter of the pool.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Once per block on the audio thread; `curves` may be null (no bands).
    // Nothing allocates: the pool's first n filters are cleared and prepared
    // in place when the number of bands changes.
    void updateCurve(const CompiledCurves* curves, int yScaleIndex, float morph, float offset, float pinch,
                     float scale, float spread, bool parallel, bool adaptiveQ, int soloIndex,
                     bool immediate) noexcept;

    void processSample(float& left, float& right) noexcept;
    void processBand(int index, float& left, float& right) noexcept;

    int getNumBands() const noexcept { return numBands; }
    int getSoloIndex() const noexcept { return soloIndex; }
    const BandSettings& getBandSettings(int index) const noexcept
    {
        return settings[static_cast<size_t>(index)];
    }

    // A band's settings for the transforms (what updateCurve gives it); any thread.
    static BandSettings designBand(const CompiledCurves& curves, const CompiledGroup& band, int yScaleIndex,
                                   float morph, float offset, float pinch, float scale,
                                   bool adaptiveQ) noexcept;

    // The point at `fraction` of the band's curve length (clamped to its ends).
    static PolylinePoint positionAlong(const CompiledCurves& curves, const CompiledGroup& band,
                                       float fraction) noexcept;

private:
    using BandFilter = QXVMultiFilter<0, QXVIIRFilter>;

    std::array<BandFilter, maxGroups> bandFilters{};
    std::array<BandSettings, maxGroups> settings{};
    std::array<int, maxGroups> routings{};
    int numBands = 0;
    int soloIndex = -1;
    int yScaleIndex = 1;
    bool parallel = false;
    bool prepared = false;
};
