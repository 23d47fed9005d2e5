/*
 * Plays one sample through either of two paths, chosen by warpState. The plain path in
 * processSample moves one playhead per unison voice and reads the sample by interpolation; the
 * flex path sends whole frames through a time stretcher, resamples its output to the note's pitch
 * and lets a second playhead follow what is heard. Both work from a region in frames, worked out
 * from the settings and given to the playheads whenever a note starts or the settings change.
 * Settings and pitch therefore have to be in place before samples are rendered. The stretcher is
 * built off the render thread and passed through two atomic slots, one for the new object and one
 * for the replaced one.
 */
#include "QXVSampleOscillator.h"

#include "dsp/samples/QXVSamplePlayheadRearm.h"

#include <algorithm>
#include <cmath>

namespace
{
// roundf: halves away from zero, held to the int range.
int roundFrames(double x) noexcept
{
    // Converting NaN or an out-of-range double to int is undefined, and clamp lets NaN through, so
    // non-finite input leaves here as 0.
    if (!std::isfinite(x))
        return 0;
    return static_cast<int>(std::clamp(std::round(x), -2.0e9, 2.0e9));
}

// Sets the running state alone; the region bounds come from giveRegion, which both callers run
// first.
void rewind(QXVSamplePlayhead& head, int t) noexcept
{
    head.position = t;
    head.isFirstPass = 1;
    head.hasLooped = 0;
    head.hasBouncedAtEnd = 0;
    head.isReversed = 0;
}

// Copies where a head is and how it moves, but not its region bounds. A caller that moves a place
// between differently bounded heads has to give the region again, as setWarpState does through
// updatePlaybackRegion.
void takePlace(QXVSamplePlayhead& to, const QXVSamplePlayhead& from) noexcept
{
    to.position = from.position;
    to.hasBouncedAtEnd = from.hasBouncedAtEnd;
    to.isFirstPass = from.isFirstPass;
    to.hasLooped = from.hasLooped;
    to.mode = from.mode;
    to.isReversed = from.isReversed;
}
} // namespace

// An unprepared stretcher exists from the start, so the other methods use flexProcessor without a
// null test and ask isPrepared() where it matters.
QXVSampleOscillator::QXVSampleOscillator() : flexProcessor(std::make_unique<QXVTimeStretcher>())
{
    spraySource.setSeedRandomly();
    unison.mode = QXVUnison::timeOffsetMode;
    unison.setVoices(1, 0.0f, 0.0f, true, 1.0f, 0.025);
    innerGain.minimumDecibels = -300.0f;
    innerGain.fadeStartDecibels = -288.0f;
}

void QXVSampleOscillator::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<1>::prepare(newSampleRate, newBlockSize);
    filter.prepare(newSampleRate, newBlockSize);
    innerGain.prepare(newSampleRate, newBlockSize);
    unison.prepare(newSampleRate, newBlockSize);
    parameters[0].setValueAndTarget(settings.modAmount);
    // Kept because provideFlex may have to prepare a stretcher long after this call.
    preparedRate = newSampleRate;
    // A stretcher still waiting for the render thread is taken here (it runs not now).
    if (auto* pending = pendingFlex.exchange(nullptr, std::memory_order_acq_rel))
        flexProcessor.reset(pending);
    collectRetiredFlex();
    // The second condition covers a prepared stretcher that came from another oscillator by the
    // swap in copyRunningStateFrom: it must follow the new rate even if the flex path was never
    // asked for here.
    if (flexWanted.load(std::memory_order_acquire) || flexProcessor->isPrepared())
        prepareStretcher(*flexProcessor, newSampleRate, activeFlexProcessingMode);
    resetFlex();
}

QXVSampleOscillator::~QXVSampleOscillator()
{
    // The two slots hold raw owning pointers, so a stretcher never adopted, or retired but not yet
    // collected, has to be deleted by hand.
    delete pendingFlex.exchange(nullptr);
    collectRetiredFlex();
}

// Static, so that it can also work on a stretcher this oscillator has not adopted yet. The limits
// go in before prepare, and the stretch type is set only when prepare reports success.
void QXVSampleOscillator::prepareStretcher(QXVTimeStretcher& stretcher, float rate, int mode)
{
    stretcher.maxSpeed = maxFlexSpeed;
    stretcher.maxPitchRatio = maxFlexPitchRatio;
    if (stretcher.prepare(static_cast<double>(rate), 2))
        stretcher.setStretchType(mode);
}

void QXVSampleOscillator::provideFlex(bool inPlace)
{
    // The exchange returns the earlier flag, so a repeated call stops here and no second stretcher
    // is made. Before the first prepare the flag stays set and prepare does the work.
    if (flexWanted.exchange(true, std::memory_order_acq_rel) || !isPrepared)
        return;
    if (inPlace)
    {
        prepareStretcher(*flexProcessor, preparedRate, activeFlexProcessingMode);
        resetFlex();
        return;
    }
    // The processing mode is set again at the hand-over, where the render thread's own value is read.
    auto stretcher = std::make_unique<QXVTimeStretcher>();
    prepareStretcher(*stretcher, preparedRate, 0);
    // The release half of the exchange publishes the finished stretcher: a render thread that
    // takes the pointer also sees everything written while it was prepared.
    delete pendingFlex.exchange(stretcher.release(), std::memory_order_acq_rel);
}

void QXVSampleOscillator::adoptPendingFlex() noexcept
{
    // A relaxed load is enough for the usual empty case, since nothing is read through the
    // pointer; the exchange below does the synchronising and takes ownership.
    if (pendingFlex.load(std::memory_order_relaxed) == nullptr)
        return;
    auto* stretcher = pendingFlex.exchange(nullptr, std::memory_order_acq_rel);
    if (stretcher == nullptr)
        return;
    // The unprepared one goes to the retired slot, which is empty (a stretcher
    // is provided once per oscillator): nothing is freed here.
    retiredFlex.store(flexProcessor.release(), std::memory_order_release);
    flexProcessor.reset(stretcher);
    // The stretcher was prepared with mode 0, so the mode in use now is set before the reset
    // brings in the current ratios.
    flexProcessor->setStretchType(activeFlexProcessingMode);
    resetFlex();
}

void QXVSampleOscillator::collectRetiredFlex() noexcept
{
    delete retiredFlex.exchange(nullptr, std::memory_order_acq_rel);
}

// Clears the vocoder together with the resampler's history and phase, since old samples in front
// of new vocoder output would make a step. The ratios go in last, so that a stretcher marked fresh
// also gets its speed history filled.
void QXVSampleOscillator::resetFlex() noexcept
{
    flexProcessor->reset();
    for (auto& channel : flexHistory)
        channel.fill(0.0f);
    flexPhase = 0.0;
    applyFlexRatios();
}

// Splits the speed between two stages: the vocoder moves through the input at speed / pitch and
// the resampler then reads it at the pitch. With speed 1 and pitch 2 the time ratio is 0.5; each
// output sample uses 2 vocoder samples, which stand for 2 x 0.5 = 1 input frame, so the pitch
// doubles and the duration stays.
void QXVSampleOscillator::applyFlexRatios() noexcept
{
    auto& stretcher = *flexProcessor;
    stretcher.setPitchRatio(flexPitchRatio);
    // Within the bound the vocoder's buffers are sized for.
    stretcher.vocoder.timeRatio =
        std::clamp(flexRatio / flexPitchRatio, 0.0, maxFlexSpeed / minFlexPitchRatio);
    // A speed change after the first rendered sample sets the flag that turns off the position
    // correction in correctFlexSpeed.
    if (!stretcher.fresh && flexRatio != stretcher.appliedSpeed)
        stretcher.speedChanged = true;
    stretcher.appliedSpeed = flexRatio;
    stretcher.appliedPitch = flexPitchRatio;
    // Nothing has been rendered yet, so the history is filled as if this speed had held all along.
    if (stretcher.fresh)
    {
        stretcher.speedHistory.fill(flexRatio);
        stretcher.frameTimeRatio = stretcher.vocoder.timeRatio;
    }
}

int QXVSampleOscillator::sampleLength() const noexcept
{
    return settings.sample != nullptr ? settings.sample->getLengthInFrames() : 0;
}

// Turns the phases into frames: with 1000 frames, a start of 0.25 and an end of 0.75 give 250 and
// 750. A non-finite phase falls back to the whole sample. The end may still lie before the start
// here; giveRegion enforces the smallest region.
QXVSampleOscillator::Region QXVSampleOscillator::regionFrames() const noexcept
{
    const auto frames = static_cast<double>(sampleLength());
    const auto phase = [](float p, float fallback)
    { return std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : fallback; };
    Region r;
    r.start = roundFrames(phase(settings.startPhase, 0.0f) * frames);
    r.end = roundFrames(phase(settings.endPhase, 1.0f) * frames);
    r.loop = settings.syncStandardAndLoopPhases ? r.start
                                                : roundFrames(phase(settings.loopStartPhase, 0.0f) * frames);
    return r;
}

// Gives a head its bounds from its own start t, keeping region and loop at least 2 frames long.
// With t = 100, r.end = 50 and r.loop = 400, the end becomes 102, the loop start 100 and the loop
// length 2.
void QXVSampleOscillator::giveRegion(QXVSamplePlayhead& head, int t, const Region& r) const noexcept
{
    const auto frames = static_cast<double>(sampleLength());
    const auto fraction = [](float f) { return std::isfinite(f) ? std::max(0.0f, f) : 0.0f; };
    head.startSample = t;
    head.endSample = std::max(t + 2, r.end);
    const int span = head.endSample - t;
    head.loopStartSample = std::min(head.endSample - 2, r.loop);
    head.loopLength = head.endSample - head.loopStartSample;
    head.crossfadeLength = std::min(head.loopLength, roundFrames(frames * fraction(settings.crossfade)));
    // In loop mode the crossfade is no longer than the stretch of sample before the loop start, so
    // a loop from frame 0 has none. This reads head.mode, which must be settled before the region
    // is given.
    if (head.mode == QXVSamplePlayhead::loop)
        head.crossfadeLength = std::min(head.crossfadeLength, std::max(0, head.loopStartSample));
    // The fade-in has first claim on the region and the fade-out gets what is left: with a span of
    // 100, fades of 80 and 50 become 80 and 20, so they never overlap.
    head.fadeInLength = std::min(span, roundFrames(frames * fraction(settings.fadeIn)));
    head.fadeOutLength = std::min(span - head.fadeInLength, roundFrames(frames * fraction(settings.fadeOut)));
}

// Draws evenly from a window of sprayWidth frames centred on the region start, cut at frame 0 and
// at the last region frame. With a start of 100, a width of 400 and an end of 1000 the window is 0
// to 300, and a draw of 0.5 gives 150. noteOn sets sprayWidth beforehand.
int QXVSampleOscillator::drawStart(const Region& r, bool spray) noexcept
{
    if (!spray)
        return r.start;
    const double a = std::max(0.0, r.start - sprayWidth * 0.5);
    const double b = std::min(static_cast<double>(r.end - 1), r.start + sprayWidth * 0.5);
    const double u = std::min(spraySource.nextFloat(), 0.9999999f);
    return juce::roundToIntAccurate((b - a) * u + a);
}

void QXVSampleOscillator::setFilter() noexcept
{
    static constexpr int types[5] = {2, 2, 0, 7, 3};
    filter.setParameters(types[std::clamp(settings.filterMode, 0, 4)], settings.filterCutoff, 0.70710677f,
                         0.0f, 0.0f, true);
}

// Without reset the heads get new bounds but keep their positions. The flex heads are placed only
// with warp on, the unison heads in both cases.
void QXVSampleOscillator::noteOn(bool reset, bool spray) noexcept
{
    const int length = sampleLength();
    if (length < 1)
    {
        playing = inputPlaying = false;
        return;
    }
    playing = true;
    if (warpState == 1)
        inputPlaying = true;
    const float sprayAmount =
        std::isfinite(settings.startPhaseSpray) ? std::clamp(settings.startPhaseSpray, 0.0f, 1.0f) : 0.0f;
    // The width is the spray amount times one second of output frames, or times the sample length
    // if that is shorter: 96000 frames at a rate of 48000 with an amount of 0.5 give 24000.
    if (spray)
        sprayWidth = std::min(static_cast<float>(length), sampleRate) * sprayAmount;
    const auto r = regionFrames();
    if (warpState == 1)
    {
        const int t = drawStart(r, spray);
        // The distance from the region start is remembered, so that updatePlaybackRegion can move
        // the start with the region without a new draw. Both flex heads share one draw, since one
        // follows what the other has read.
        flexStartOffset = t - r.start;
        for (auto* head : {&flexReadPlayhead, &flexOutputPlayhead})
        {
            giveRegion(*head, t, r);
            if (reset)
                rewind(*head, t);
        }
        if (reset)
        {
            resetFlex();
            // Makes the next setPitch miss its cache and work out the flex pitch again.
            cachedNote = -1.0f;
        }
    }
    // All 16 heads are placed, whatever the unison count, so a voice added during the note already
    // has a region and a start.
    for (int i = 0; i < maxUnisonVoices; ++i)
    {
        auto& head = playheads[static_cast<size_t>(i)];
        const int t = drawStart(r, spray);
        unisonStartOffsets[static_cast<size_t>(i)] = t - r.start;
        giveRegion(head, t, r);
        if (reset)
            rewind(head, t);
    }
    setFilter();
}

// Recomputes the bounds around the start offsets drawn at the note start. Without reset the
// position is kept, and an advance by 0 frames passes it through the playhead's own handling under
// the new bounds.
void QXVSampleOscillator::updatePlaybackRegion(bool reset) noexcept
{
    if (sampleLength() <= 0)
        return;
    const auto r = regionFrames();
    const auto place = [&](QXVSamplePlayhead& head, int offset)
    {
        const int t = std::clamp(r.start + offset, 0, std::max(0, r.end - 1));
        giveRegion(head, t, r);
        if (reset)
            rewind(head, t);
        else
            head.advance(0.0);
    };
    for (int i = 0; i < maxUnisonVoices; ++i)
        place(playheads[static_cast<size_t>(i)], unisonStartOffsets[static_cast<size_t>(i)]);
    place(flexReadPlayhead, flexStartOffset);
    place(flexOutputPlayhead, flexStartOffset);
}

// The root note is an offset from 60: note 72 with root 0 gives a ratio of 2, note 60 with root 12
// gives 0.5. settings.pitchRatio is left out of rootPitchRatio and multiplied in where the ratio
// is used. The limit of 1200 semitones keeps the power within float range.
void QXVSampleOscillator::setPitch(float note) noexcept
{
    pitchNote = note;
    if (note == cachedNote && settings.sampleRootNote == cachedRoot &&
        settings.pitchRatio == cachedSettingsPitch)
        return;
    cachedNote = note;
    cachedRoot = settings.sampleRootNote;
    cachedSettingsPitch = settings.pitchRatio;
    const double semitones = static_cast<double>(note) - 60.0 - settings.sampleRootNote;
    rootPitchRatio = std::isfinite(semitones)
                         ? static_cast<float>(std::pow(2.0, std::clamp(semitones, -1200.0, 1200.0) / 12.0))
                         : 1.0f;
    if (warpState == 1)
    {
        const double ratio = static_cast<double>(rootPitchRatio) * settings.pitchRatio;
        flexPitchRatio = std::isfinite(ratio) ? std::clamp(ratio, minFlexPitchRatio, maxFlexPitchRatio) : 1.0;
        applyFlexRatios();
    }
}

void QXVSampleOscillator::setWarpState(int state) noexcept
{
    if (state == warpState)
        return;
    if (state == 1)
    {
        inputPlaying = playing;
        // Both flex heads continue from the first unison voice. The flex path reads whole frames,
        // so a fractional position moves up to the next one: 10.25 advances by 0.75 to 11.
        for (auto* head : {&flexReadPlayhead, &flexOutputPlayhead})
        {
            takePlace(*head, playheads[0]);
            const double f = std::ceil(head->position) - head->position;
            if (f > 0.0)
                head->advance(f);
        }
        updatePlaybackRegion(false);
        warpState = 1;
        resetFlex();
        cachedNote = -1.0f; // the flex ratios follow at the next pitch update
    }
    else
    {
        // On the way back all unison heads continue from the read head; updatePlaybackRegion then
        // gives them bounds from their own start offsets.
        for (auto& head : playheads)
            takePlace(head, flexReadPlayhead);
        updatePlaybackRegion(false);
        warpState = state;
    }
}

void QXVSampleOscillator::setFlexProcessingMode(int mode) noexcept
{
    // Every mode's configuration was built at prepare: a switch allocates nothing.
    activeFlexProcessingMode = std::clamp(mode, 0, 2);
    flexProcessor->setStretchType(activeFlexProcessingMode);
    resetFlex();
}

// The order matters: the later steps read the stored settings, a path switch has to come before
// the flex ratios are set, and the playback mode has to reach the heads before the region is
// given, because the crossfade limit depends on it.
void QXVSampleOscillator::setParameters(const QXVSamplerModuleSettings& record, bool jump) noexcept
{
    // 1. The record with its clamps.
    settings = record;
    settings.playbackMode = std::clamp(record.playbackMode, 0, 2);
    const int warp = record.warpMode > 0 ? 1 : 0;
    settings.warpMode = warp;
    settings.filterMode = std::clamp(record.filterMode, 0, 4);
    settings.flexProcessingMode = std::clamp(record.flexProcessingMode, 0, 2);

    // 2. Path and flex tuning.
    if (warp != warpState)
        setWarpState(warp);
    // Switching the mode clears the vocoder, so an unchanged mode must not get that far: it would
    // interrupt a running note.
    if (settings.flexProcessingMode != activeFlexProcessingMode)
        setFlexProcessingMode(settings.flexProcessingMode);

    if (warp == 1)
    {
        // 3. The flex playheads and ratios.
        rearmPlayhead(flexReadPlayhead, settings.playbackMode);
        rearmPlayhead(flexOutputPlayhead, settings.playbackMode);
        // A speed of 0 is allowed and holds the position; a non-finite one counts as normal speed.
        flexRatio = std::isfinite(record.flexRatio)
                        ? std::clamp(static_cast<double>(record.flexRatio), 0.0, maxFlexSpeed)
                        : 1.0;
        // Uses the root ratio of the last setPitch, so a changed pitchRatio takes effect without
        // waiting for the next pitch update.
        const double ratio = static_cast<double>(rootPitchRatio) * record.pitchRatio;
        flexPitchRatio = std::isfinite(ratio) ? std::clamp(ratio, minFlexPitchRatio, maxFlexPitchRatio) : 1.0;
        applyFlexRatios();
    }
    // 4. The unison stage and playheads (kept in step with warp on too, for the switch back).
    if (sampleLength() > 0)
    {
        const float spray =
            std::isfinite(record.startPhaseSpray) ? std::clamp(record.startPhaseSpray, 0.0f, 1.0f) : 0.0f;
        unison.setVoices(std::clamp<std::uint64_t>(record.unisonCount, 0, maxUnisonVoices),
                         record.unisonDetune, record.unisonWidth, jump, (1.0f - spray) * (1.0f - spray),
                         0.025);
    }
    for (auto& head : playheads)
        rearmPlayhead(head, settings.playbackMode);
    if (jump)
        parameters[0].setValueAndTarget(record.modAmount);
    else
        parameters[0].setTargetValue(record.modAmount);

    // 5, 6.
    updatePlaybackRegion(false);
    setFilter();
}

void QXVSampleOscillator::processSample(float& left, float& right) noexcept
{
    const int length = sampleLength();
    if (length <= 0)
    {
        playing = false;
        return;
    }
    if (warpState == 1)
    {
        processFlexSample(left, right);
        return;
    }
    const auto* sample = settings.sample.get();

    // 1 - 6.
    const float m = parameters[0].getNextValue();
    const int count = static_cast<int>(std::min<std::uint64_t>(unison.count, maxUnisonVoices));
    // A ratio that is not finite becomes 0, which holds the heads still instead of spoiling their
    // positions.
    const double ratio = static_cast<double>(rootPitchRatio) * settings.pitchRatio;
    const double r = std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0e6) : 0.0;
    unison.updateGains(gainLeft.data(), gainRight.data());
    // Turns the unison time offsets from seconds into frames. They are added to the read position
    // only and never stored in the head, so they do not pile up.
    const double offsetScale = static_cast<double>(unison.sampleRate);
    const float g = innerGain.getNextGainValue();

    const bool phaseModulated = settings.modType == 0 && m > 0.0f;
    const bool amplitudeModulated = settings.modType == 1 && m > 0.0f;
    // Two depth curves: an amount of 0.5 gives about 0.042 with flavour 1 and 0.25 otherwise.
    const double depth = modFlavour == 1 ? m / 12.0 : static_cast<double>(m) * m;
    // 1024 frames at 44100 Hz, scaled with the rate so that the shift lasts equally long at any
    // rate. A modulator value of 1 at a depth of 0.25 moves the read by 256 frames at 44100 Hz.
    const double frameScale = static_cast<double>(sampleRate) * 1024.0 / 44100.0;
    const bool wrap = settings.playbackMode == QXVSamplePlayhead::loop;
    const double last = static_cast<double>(length - 1);

    bool anyPlaying = false;
    for (int j = 0; j < count; ++j)
    {
        const auto index = static_cast<size_t>(j);
        auto& head = playheads[index];
        const double offset = static_cast<double>(unison.timeOffsets[index]) * offsetScale;
        double xL = head.position + offset;
        double xR = xL;
        increment[index] = static_cast<float>(unison.ratios[index] * r);

        // The seam gains are taken before modulation, so they follow the head and not the
        // modulated read. Left and right are still at one position here, which is why fadeL can
        // serve both channels below.
        QXVLoopFadeGains fadeL, fadeR;
        head.getFadeGains(fadeL, xL);
        head.getFadeGains(fadeR, xR);
        double pL = fadeL.partnerPosition, pR = fadeR.partnerPosition;
        if (phaseModulated)
        {
            // The seam partner is shifted by the same amount as the main read, which keeps the two
            // aligned through the crossfade.
            const double dL = static_cast<double>(modInputLeft[index]) * depth * frameScale;
            const double dR = static_cast<double>(modInputRight[index]) * depth * frameScale;
            xL += dL;
            pL += dL;
            xR += dR;
            pR += dR;
        }
        // The head itself runs forwards and only the reads are mirrored: in 1000 frames, position
        // 10 reads frame 989. The region is thus counted from the end of the sample.
        if (settings.reverse)
        {
            xL = last - xL;
            xR = last - xR;
            pL = last - pL;
            pR = last - pR;
        }
        float a = 0.0f, b = 0.0f;
        sample->readInterpolated(xL, xR, a, b, wrap);
        if (fadeL.active != 0)
        {
            if (fadeL.fadeOnly != 0)
            {
                a *= fadeL.mainGain;
                b *= fadeL.mainGain;
            }
            else
            {
                float pa = 0.0f, pb = 0.0f;
                sample->readInterpolated(pL, pR, pa, pb, wrap);
                a = a * fadeL.mainGain + pa * fadeL.partnerGain;
                b = b * fadeL.mainGain + pb * fadeL.partnerGain;
            }
        }
        regionGain = head.getFadeInOutGain();
        float yL = a * regionGain * g;
        float yR = b * regionGain * g;
        if (amplitudeModulated)
        {
            applyAmplitudeModulation(modFlavour, yL, modInputLeft[index], m);
            applyAmplitudeModulation(modFlavour, yR, modInputRight[index], m);
        }
        // Stored after amplitude modulation but before the unison gains, so the outputs do not
        // depend on where a voice sits in the stereo image.
        voiceOutput[index] = yL;
        voiceOutputRight[index] = yR;
        left += gainLeft[index] * yL;
        right += gainRight[index] * yR;
        // advance stands on the left of the || on purpose: the other way round, one playing voice
        // would short-circuit the test and leave the later heads standing.
        anyPlaying = head.advance(static_cast<double>(increment[index])) || anyPlaying;
    }
    playing = count > 0 && anyPlaying;
}

// Takes a non-const source because the stretcher is exchanged, not copied. The path and the mode
// are matched first: those switches reset the flex state and move the heads, and the copies that
// follow must overwrite that.
void QXVSampleOscillator::copyRunningStateFrom(QXVSampleOscillator& other) noexcept
{
    if (other.warpState != warpState)
        setWarpState(other.warpState);
    if (other.activeFlexProcessingMode != activeFlexProcessingMode)
        setFlexProcessingMode(other.activeFlexProcessingMode);
    for (size_t i = 0; i < playheads.size(); ++i)
        takePlace(playheads[i], other.playheads[i]);
    takePlace(flexReadPlayhead, other.flexReadPlayhead);
    takePlace(flexOutputPlayhead, other.flexOutputPlayhead);
    copyModulationFrom(other);
    filter.copyStateFrom(other.filter);
    pitchNote = other.pitchNote;
    cachedNote = other.cachedNote;
    cachedRoot = other.cachedRoot;
    cachedSettingsPitch = other.cachedSettingsPitch;
    rootPitchRatio = other.rootPitchRatio;
    sprayWidth = other.sprayWidth;
    unisonStartOffsets = other.unisonStartOffsets;
    flexStartOffset = other.flexStartOffset;
    flexRatio = other.flexRatio;
    flexPitchRatio = other.flexPitchRatio;
    // The running vocoder moves to this voice, this voice's to the other (an
    // unprepared one, which has no running state, does not displace a prepared one).
    if (other.flexProcessor->isPrepared() || !flexProcessor->isPrepared())
        std::swap(flexProcessor, other.flexProcessor);
    else
        flexProcessor->reset();
    // These samples came out of the vocoder just taken over, so history and phase go with it and
    // the resampled curve continues without a step.
    flexHistory = other.flexHistory;
    flexPhase = other.flexPhase;
    playing = other.playing;
    inputPlaying = other.inputPlaying;
}

//==============================================================================
// The flex path: the read playhead feeds whole frames into the vocoder's ring;
// the vocoder stretches time by speed / pitch; a Catmull-Rom resampler reads
// its output at the pitch ratio; the output playhead follows what is heard
// at the speed, gives the region fades and ends the note.
void QXVSampleOscillator::readFlexInput(float& left, float& right) noexcept
{
    const auto* sample = settings.sample.get();
    const int length = sampleLength();
    auto& head = flexReadPlayhead;
    // Whole-frame lookup, mirrored when reversed. The clamp keeps the index inside the sample
    // whatever the position is.
    const auto frameAt = [&](double x) noexcept
    {
        const double p = settings.reverse ? static_cast<double>(length - 1) - x : x;
        return std::clamp(static_cast<int>(p), 0, length - 1);
    };
    QXVLoopFadeGains seam;
    head.getFadeGains(seam, head.position);
    const int i = frameAt(head.position);
    left = sample->getLeftChannel()[i];
    right = sample->getRightChannel()[i];
    if (seam.active != 0)
    {
        left *= seam.mainGain;
        right *= seam.mainGain;
        if (seam.fadeOnly == 0)
        {
            const int j = frameAt(seam.partnerPosition);
            left += sample->getLeftChannel()[j] * seam.partnerGain;
            right += sample->getRightChannel()[j] * seam.partnerGain;
        }
    }
    // Once this turns false the vocoder callbacks deliver no more input, while output already
    // buffered can still be heard.
    inputPlaying = head.advance(1.0);
}

void QXVSampleOscillator::nextVocoderSample(float& left, float& right) noexcept
{
    auto& v = flexProcessor->vocoder;
    if (v.needsFrame())
    {
        // The first callback passes over input frames without reading them, the second reads one
        // stereo frame. After the input has ended both do nothing.
        v.nextFrame(
            [this](int count) noexcept
            {
                if (inputPlaying)
                    inputPlaying = flexReadPlayhead.advance(static_cast<double>(count));
            },
            [this](float* values) noexcept
            {
                if (inputPlaying)
                    readFlexInput(values[0], values[1]);
            });
        // Set after the frame is built, because the input may end while it is being filled.
        v.draining = !inputPlaying;
    }
    float values[2] = {0.0f, 0.0f};
    v.readOutput(values);
    left = values[0];
    right = values[1];
}

// Before an output sample that needs a new frame: the speed for that frame.
// Each output sample moves the input by the pitch times the time ratio of the
// frame it reads; the difference to the set speed piles up as the position
// error (after a pitch change the buffered frames still carry the old ratio).
// The new frame takes the error back over its hop, within half to one and a
// half times the set speed.
// A speed change during the note turns the correction off until the next
// reset. When the frame begins part-way through the output sample, the
// sample's input is the mix of the old and the new ratio.
void QXVSampleOscillator::correctFlexSpeed(int consumed) noexcept
{
    auto& stretcher = *flexProcessor;
    auto& v = stretcher.vocoder;
    const double speed = stretcher.appliedSpeed;
    const double pitch = flexPitchRatio;
    // The buffered output still covers this sample, so the speed in use stays. A set speed of 0 is
    // the exception: clearing the history stops the output head at once, without waiting for the
    // next frame.
    if (v.getInputRequirement(consumed, v.timeRatio).samplesToAdd <= 0)
    {
        if (speed == 0.0)
            stretcher.speedHistory.fill(0.0);
        return;
    }
    double corrected = speed;
    if (!stretcher.speedChanged && v.hop > 0)
    {
        // With speed 1, pitch 2, a hop of 512 and an error of 64 frames the result is 1 + 64 x 2 /
        // 512 = 1.25. The hop lasts 256 output samples at this pitch, and 256 x 0.25 recovers the
        // 64 frames.
        corrected = speed + stretcher.positionError * pitch / static_cast<double>(v.hop);
        corrected = std::min(std::clamp(corrected, 0.5 * speed, 1.5 * speed), maxFlexSpeed);
    }
    const int available = v.availableOutput();
    stretcher.blendActive = available >= 1 && consumed > 0;
    if (stretcher.blendActive)
    {
        // Weights the old speed by the samples still buffered: with 1 available of 4 consumed, an
        // old speed of 1 and a new one of 1.25, the blend is (1 + 3 x 1.25) / 4 = 1.1875.
        const double blended =
            (available * stretcher.speedHistory[0] + (consumed - available) * corrected) / consumed;
        stretcher.blendedRatio = blended / pitch;
    }
    // Shifts from the oldest entry down, so no value is overwritten before it has moved; index 0
    // is the newest frame.
    for (size_t i = stretcher.speedHistory.size() - 1; i > 0; --i)
        stretcher.speedHistory[i] = stretcher.speedHistory[i - 1];
    stretcher.speedHistory[0] = corrected;
    stretcher.frameTimeRatio = corrected / pitch;
    v.timeRatio = std::clamp(stretcher.frameTimeRatio, 0.0, maxFlexSpeed / minFlexPitchRatio);
}

void QXVSampleOscillator::processFlexSample(float& left, float& right) noexcept
{
    auto& stretcher = *flexProcessor;
    if (!stretcher.isPrepared())
    {
        playing = false;
        return;
    }
    // Counted before flexPhase moves, since the loop below may build the frame whose speed is
    // chosen here. A phase of 0.75 at pitch 1.5 consumes 2 samples and leaves 0.25.
    const int consumed = static_cast<int>(std::floor(flexPhase + flexPitchRatio));
    correctFlexSpeed(consumed);

    // The vocoder samples this output sample moves over, into the history.
    flexPhase += flexPitchRatio;
    while (flexPhase >= 1.0)
    {
        float a = 0.0f, b = 0.0f;
        nextVocoderSample(a, b);
        for (int c = 0; c < 2; ++c)
        {
            auto& h = flexHistory[static_cast<size_t>(c)];
            h[0] = h[1];
            h[1] = h[2];
            h[2] = h[3];
            h[3] = c == 0 ? a : b;
        }
        flexPhase -= 1.0;
    }
    // The input this output sample moved over, against the set speed.
    const double ratio = stretcher.blendActive ? stretcher.blendedRatio : stretcher.frameTimeRatio;
    const double inputStep = flexPitchRatio * ratio;
    // Positive when the input has fallen behind the set speed; correctFlexSpeed then raises the
    // speed of the next frame.
    stretcher.positionError += stretcher.appliedSpeed - inputStep;
    stretcher.blendActive = false;
    stretcher.fresh = false;

    // Catmull-Rom between the second and third history samples.
    const auto t = static_cast<float>(flexPhase);
    // The curve gives h[1] at t = 0 and h[2] at t = 1, so it joins up when the history shifts.
    // h[0] and h[3] only shape the slopes.
    float y[2];
    for (int c = 0; c < 2; ++c)
    {
        const auto& h = flexHistory[static_cast<size_t>(c)];
        y[c] = h[1] + t * (0.5f * h[2] - 0.5f * h[0]) +
               t * t * (h[0] - 2.5f * h[1] + 2.0f * h[2] - 0.5f * h[3]) +
               t * t * t * (1.5f * h[1] - 0.5f * h[0] - 1.5f * h[2] + 0.5f * h[3]);
    }
    // The fades come from the output head, because the read head is at the input being gathered
    // and not at the sound now heard. For the same reason the end of this head, not of the input,
    // ends the note.
    regionGain = flexOutputPlayhead.getFadeInOutGain();
    float yL = y[0] * regionGain;
    float yR = y[1] * regionGain;
    // The head follows the input heard: at the speed chosen for the frame,
    // scaled by any pitch change since.
    if (!flexOutputPlayhead.advance(stretcher.speedHistory[0] == 0.0 ? 0.0 : inputStep))
        playing = false;
    innerGain.processSample(yL, yR);
    // There is a single stream here, so each voice slot carries the same value.
    voiceOutput.fill(yL);
    voiceOutputRight.fill(yR);
    left += yL;
    right += yR;
}
