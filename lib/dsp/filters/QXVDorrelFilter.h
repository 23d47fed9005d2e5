#pragma once

#include "QXVCombFilter.h"
#include "core/QXVPublishedSnapshot.h"
#include "dsp/base/QXVDSPBase.h"
#include "dsp/filters/QXVMorphFilter.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "dsp/filters/QXVTPTFilter.h"

#include <juce_core/juce_core.h>

#include <array>
#include <complex>
#include <cstdint>

namespace juce
{
class ComboBox;
}

// What the owner hands the multi-model filter once per block.
struct QXVDorrelFilterSettings
{
    float dryWet = 1.0f;   // the voice module's mix; stored, not used here
    int filterMode = -1;   // 0..58; anything else means none
    float cutoff = 650.0f; // Hz
    float resonance = 0.0f;
    float spread = 0.0f;
    float morph = 0.0f;
    bool keyTrack = false; // cutoff is a semitone offset from note (the owner converts it)
    float note = 60.0f;
};

// Everything a response view reads of a multi-model filter, as one plain
// record: the owner publishes it once per block when something changed, and
// views copy it on the message thread and ask it for magnitudes.
struct QXVDorrelFilterResponse
{
    int filterMode = -1;
    int modelFamily = 0;
    std::uint64_t numActiveSections = 0;
    std::array<QXVIIRResponse, 4> sections{};
    QXVMorphFilterResponse morphFilter;
    QXVCombBankResponse combBank;
    QXVPhaserResponse phaser;
    QXVIIRResponse phaserOutput; // the phaser's 5 Hz output high-pass

    // Linear magnitudes of the left and right channel at `frequency` (Hz).
    void getMagnitude(float frequency, float& left, float& right) const noexcept;
};

using QXVDorrelFilterSnapshot = QXVPublishedSnapshot<QXVDorrelFilterResponse>;

// The multi-model filter of the voices and of the filter effect: 59 modes in
// four model families (biquad cascades, a morph filter, a comb bank and a
// phaser). The mode picks the family and how cutoff, resonance, spread and
// morph configure its member; per sample only that member runs, the others
// keep their state until a mode change resets everything.
//
// Threads: audio thread only (prepare from the owner's prepare step). Views
// never read a running filter: the owner calls publishResponse once per block
// into a snapshot it keeps across prepares, and views read the snapshot and
// compare publication numbers. Nothing allocates after prepare.
class QXVDorrelFilter : public QXVDSPBase<4>
{
public:
    using Section = QXVMultiFilter<0, QXVIIRFilter>;
    static constexpr int numModes = 59;
    static constexpr int noMode = -1;
    static constexpr int maxSections = 4;

    QXVDorrelFilter() noexcept;
    QXVDorrelFilter(const QXVDorrelFilter&) = delete;
    QXVDorrelFilter& operator=(const QXVDorrelFilter&) = delete;

    // Base steps, then the sections, morph filter, comb bank and phaser (the comb
    // bank's delay lines are allocated here). The owner sets its settings again after.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Stores the settings, switches family on a mode change (which resets every
    // member) and configures the active member. `immediate` makes the values
    // jump instead of ramping (the phaser's feedback still ramps). A mode
    // outside 0..58 means none (pass-through); a non-finite cutoff, resonance,
    // spread or morph keeps the previous value.
    void updateSettings(const QXVDorrelFilterSettings& newSettings, bool immediate) noexcept;

    // Clears every member's signal state; settings and designs stay.
    void reset() noexcept;

    // One stereo pair through the active family (the voice's path).
    void processSample(float& left, float& right) noexcept;
    // A block through the active family (the filter effect's path); the
    // filter's own four smoothed values do not move here.
    void processBlock(float* left, float* right, int numSamples) noexcept;

    // Once per control tick: a filter that put out a sample that is not finite
    // since the last check is reset in full (the phaser's feedback memory too).
    // Returns true when it reset.
    bool resetIfOutputNotFinite() noexcept;

    // Linear magnitudes of the present response at `frequency` (Hz).
    void getMagnitude(float frequency, float& left, float& right) const noexcept;
    QXVDorrelFilterResponse makeResponse() const noexcept;

    // Once per block on the audio thread: publishes the response into `snapshot`
    // when the mode or any design changed (or nothing was published from this
    // filter yet) and clears the change flags.
    void publishResponse(QXVDorrelFilterSnapshot& snapshot) noexcept;

    // Takes over another filter's values, designs, signal states and settings
    // (a voice continuing another's sound). The comb delay lines keep their
    // length: equal lengths copy in full, others the most recent samples.
    void copyStateFrom(const QXVDorrelFilter& other) noexcept;

    // Adds the six sub-menus of the 59 mode names (item ID = mode + 1) to the box's root menu.
    static void createModelMenu(juce::ComboBox& box);

    // Q of a resonance: 0.70710677 at 0, rising to 36 at 1 (and beyond).
    static float resonanceToQ(float resonance) noexcept;
    // 0 biquad cascade (0..16), 1 morph filter (17..37), 2 comb bank (38..50), 3 phaser (51..58), else 0.
    static int familyOf(int mode) noexcept;

    std::uint64_t numActiveSections = 0;
    std::array<float, maxSections> sectionQ{};
    std::array<Section, maxSections> sections;
    QXVMorphFilter morphFilter;
    QXVCombFilterBank combBank;
    QXVPhaserFilter phaser;
    int phaserMode = 0;
    juce::NormalisableRange<float> stageQRange;
    QXVDorrelFilterSettings settings;
    int modelFamily = 0;
    bool modelChanged = false;
    // 0 while every output since the last check was finite, NaN otherwise.
    float outputProbe = 0.0f;

private:
    void configureCascades(int mode, float q, bool immediate) noexcept;
    void configureMorphFilter(int mode, float q, bool immediate) noexcept;
    void configureCombBank(int mode, bool immediate) noexcept;
    void configurePhaser(int mode, bool immediate) noexcept;
    bool hasResponseChanged() const noexcept;
    void clearResponseChanged() noexcept;

    bool responsePublished = false;
};
