#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "dsp/effects/common/QXVOversampler.h"
#include "dsp/effects/tone/QXVVelkorEQ.h"
#include "nodes/QXVEffectNode.h"
#include "nodes/QXVVelkorEQCurveStore.h"

#include <array>
#include <vector>

// The morphing EQ of an effect slot (type 11, module 59 + 13k): up to 32
// second-order bands whose frequency and gain (or resonance) are the position
// of a point that Morph moves along each band's drawn curve, with Offset,
// Pinch, Spread and Scale transforming the positions; the bands run in series,
// in parallel or one alone as a difference signal. The EQ runs at about
// 88.2 kHz (2x at 44.1 and 48 kHz): the node reports the oversampler's
// whole-sample latency and delays its dry path by as much. The dry/wet blend
// comes after the output gain and limiter ("LimitingOption"), which therefore
// act on the EQ's signal only.
//
// Curves reach the audio thread through the curve store: the editor and a
// loaded state hand over a validated, compiled set (message thread), and the
// block adopts the newest one at its start without locking or allocating.
// The reset callback clears only the oversampler; band filters and the dry
// delay carry on. Views read the group list from the store and, once per
// block, a DisplayRecord with every band's present position and design; while
// no block runs they build the same record from the settings.
class QXVVelkorEQNode final : public QXVEffectNode
{
public:
    static constexpr int nodeTypeNumber = 11;
    static constexpr int targetRate = 88200;
    static constexpr int maxBands = QXVVelkorEQ::maxGroups;

    enum Row : int
    {
        inputGain,
        outputGain,
        wetDry,
        morph,
        offset, // "Shift" on screen
        pinch,
        spread,
        scale,
        numRows
    };

    struct BandRecord
    {
        int filterType = 0;
        int filterRouting = 3;
        float x = 0.0f; // the band's point on its curve (display coordinates)
        float y = 0.5f;
        float v = 0.0f; // normalised frequency after pinch and offset
        float frequency = 0.0f;
        float q = 0.0f;
        float gainDecibels = 0.0f;
        bool passes = false; // a type or routing the EQ does not know
    };

    // What the EQ view draws, published once per block.
    struct DisplayRecord
    {
        std::array<BandRecord, maxBands> bands{};
        int numBands = 0;
        int yScaleIndex = 1;
        int soloIndex = -1;
        float sampleRate = 0.0f; // the EQ's (oversampled) rate
        float spread = 0.0f;
        float morph = 0.0f; // the Morph value the block placed the points with
        bool parallel = false;
        // The settings stamp the block started from (QXVEffectDisplayFeed).
        QXVSettingsStamp madeFrom;
    };

    QXVVelkorEQNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVVelkorEQNode() override;

    // A start or a latched reset request: the oversampler cleared (when
    // "NODE_START_RESET" is on or the request is latched); nothing else.
    void resyncToHost() override;
    // A jump or a reactivation: every band at its target at once.
    void onReset(bool positionJumped) override;

    // The curve tree "VELKOR_EQ" of the node state (message thread).
    void writeStateToTree() override;
    void applyStateTree(bool isSessionLoad) override;

    //==============================================================================
    // The editor's side (message thread): the groups it copies, and its edit
    // handed over whole (validated and compiled first; the scale clamped to
    // 0..2, a selection past the list taken as none).
    const std::vector<QXVVelkorEQ::PointGroup>& getPointGroups() const noexcept
    {
        return curves.getPointGroups();
    }
    int getYScaleIndex() const noexcept { return curves.getYScaleIndex(); }
    int getSelectedGroupIndex() const noexcept { return curves.getSelectedGroupIndex(); }
    void setPointGroups(std::vector<QXVVelkorEQ::PointGroup> groups, int yScaleIndex, int selectedGroupIndex);

    // Any thread.
    const QXVPublishedSnapshot<DisplayRecord>& getDisplaySnapshot() const noexcept { return displaySnapshot; }
    // Message thread: the record of the present settings and the latest
    // curves, as the next block would publish it (for QXVEffectDisplayFeed).
    bool buildDisplayFromSettings(DisplayRecord& record) const noexcept;
    std::uint64_t countOwnSettingChanges() const noexcept override;

    //==============================================================================
    // The running objects (audio thread, or tests while nothing processes).
    const QXVVelkorEQ& getEQ() const noexcept { return eq; }
    const QXVOversampler& getOversampler() const noexcept { return oversampler; }
    int getLatency() const noexcept { return getEffectLatency(); }

    // The spectra of the input before the effect and of the output after the
    // output stage, for the effect's view.
    QXVAnalyzerPair& getAnalyserPair() noexcept { return analyserPair; }

protected:
    void prepareEffect(double sampleRate, int maximumBlockSize) override;
    void processEffect(float* left, float* right, int numSamples, bool inputClear) noexcept override;
    void updateEffect(bool immediate, int numSamples) noexcept override;
    void clearEffect() noexcept override;
    int getTailSamples() const noexcept override;

private:
    void publishDisplay(const QXVVelkorEQCurveStore::CurveSet& set) noexcept;

    QXVVelkorEQ eq;
    QXVVelkorEQCurveStore curves;
    QXVOversampler oversampler{2};
    int blockCapacity = 1;
    double hostRate = 48000.0;
    DisplayRecord shown;
    QXVPublishedSnapshot<DisplayRecord> displaySnapshot;
    QXVAnalyzerPair analyserPair{10.0f, 22000.0f}; // the EQ editor's axis
};
