#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/base/QXVGain.h"
#include "dsp/blocks/QXVFMAMBase.h"
#include "dsp/blocks/QXVUnison.h"
#include "dsp/blocks/QXVVoiceModuleSettings.h"
#include "dsp/filters/QXVIIRFilter.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "dsp/samples/QXVSamplePlayhead.h"
#include "dsp/spectral/QXVTimeStretcher.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

// The sample oscillator of a voice: one shared sample played between a start,
// an end and a loop start given as fractions of its length, one-shot, looped
// with a seam crossfade or ping-pong, with region fades, by up to 16 unison
// voices spread in time and stereo, with phase or amplitude modulation; or,
// with warp on, one stream time-stretched by the phase vocoder to the flex
// speed and resampled to the note's pitch. Audio thread only, apart from
// prepare; nothing else allocates.
class QXVSampleOscillator : public QXVDSPBase<1>, public QXVFMAMBase
{
public:
    static constexpr int maxUnisonVoices = 16;
    static constexpr double minFlexPitchRatio = 0.015624755863189637;
    static constexpr double maxFlexPitchRatio = 64.001;
    static constexpr double maxFlexSpeed = 8.001;

    QXVSampleOscillator();
    ~QXVSampleOscillator() override;

    // Also prepares the flex path's vocoder for every processing mode
    // (allocates), once the flex path is wanted (provideFlex); until then the
    // vocoder stays unprepared and takes no memory.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Memory follows use. Off the audio thread: the flex path is wanted (warp
    // is on). Before the first prepare this only marks it; afterwards a
    // stretcher is prepared here and handed over to the render thread at its
    // next adoptPendingFlex, which allocates and frees nothing (the stretcher
    // it replaces is deleted off the audio thread, by collectRetiredFlex or
    // the destructor). inPlace: the caller is the render thread's own thread
    // (the display voice), so the stretcher is prepared where it is.
    void provideFlex(bool inPlace);
    bool isFlexProvided() const noexcept { return flexWanted.load(std::memory_order_acquire); }
    // Render thread, before the voice renders.
    void adoptPendingFlex() noexcept;
    // Off the audio thread: deletes a stretcher the render thread has replaced.
    void collectRetiredFlex() noexcept;

    // A settings record: stored with its clamps; warp and flex mode switched,
    // the unison laid out, the playheads re-armed, the region recomputed and
    // the filter set.
    void setParameters(const QXVSamplerModuleSettings& record, bool jump) noexcept;
    // The running state of another oscillator (a voice continuing its sound).
    void copyRunningStateFrom(QXVSampleOscillator& other) noexcept;
    // The settings that reproduce the present sound, apart from the module's
    // level and pan (the modulation amount is the module's too).
    void captureSettings(QXVSamplerModuleSettings& record) const noexcept { record = settings; }
    // A note start: playing when there is a sample; with reset the playheads
    // rewind, with spray each draws its own start.
    void noteOn(bool reset, bool spray) noexcept;
    // The pitch update with the note the sample plays at.
    void setPitch(float note) noexcept;
    void setWarpState(int state) noexcept;
    void setFlexProcessingMode(int mode) noexcept;
    void updatePlaybackRegion(bool reset) noexcept;

    // One output sample added into the pair the caller zeroed; the caller runs
    // the filter (when the filter mode is not 0) and the pan afterwards.
    void processSample(float& left, float& right) noexcept;

    QXVSamplerModuleSettings settings;
    std::array<QXVSamplePlayhead, maxUnisonVoices> playheads{};
    std::array<int, maxUnisonVoices> unisonStartOffsets{};
    QXVSamplePlayhead flexReadPlayhead, flexOutputPlayhead;
    int flexStartOffset = 0;
    QXVUnison unison;
    QXVMultiFilter<0, QXVIIRFilter> filter;
    QXVGain innerGain;
    juce::Random spraySource;
    bool playing = false;
    bool inputPlaying = false;
    float cachedNote = -1.0f;
    int cachedRoot = 0;
    float cachedSettingsPitch = 1.0f;
    float rootPitchRatio = 1.0f;
    float sprayWidth = 0.0f;
    double flexRatio = 1.0;
    double flexPitchRatio = 1.0;
    int warpState = 0;
    int activeFlexProcessingMode = 0;
    // The flex path's stretcher (exchanged whole between voices at a legato
    // hand-over), the resampler's last four vocoder samples per channel and
    // its position between the second and third of them.
    std::unique_ptr<QXVTimeStretcher> flexProcessor;
    std::atomic<bool> flexWanted{false};
    std::atomic<QXVTimeStretcher*> pendingFlex{nullptr};
    std::atomic<QXVTimeStretcher*> retiredFlex{nullptr};
    float preparedRate = 0.0f;
    std::array<std::array<float, 4>, 2> flexHistory{};
    double flexPhase = 0.0;
    float regionGain = 1.0f;
    float pitchNote = 60.0f;
    std::array<float, maxUnisonVoices> readLeft{}, readRight{}, increment{}, gainLeft{}, gainRight{};

private:
    static void prepareStretcher(QXVTimeStretcher& stretcher, float rate, int mode);
    struct Region
    {
        int start = 0, end = 0, loop = 0;
    };
    Region regionFrames() const noexcept;
    void giveRegion(QXVSamplePlayhead& head, int t, const Region& r) const noexcept;
    int drawStart(const Region& r, bool spray) noexcept;
    void processFlexSample(float& left, float& right) noexcept;
    void correctFlexSpeed(int consumed) noexcept;
    void resetFlex() noexcept;
    void applyFlexRatios() noexcept;
    void nextVocoderSample(float& left, float& right) noexcept;
    void readFlexInput(float& left, float& right) noexcept;
    void setFilter() noexcept;
    int sampleLength() const noexcept;
};
