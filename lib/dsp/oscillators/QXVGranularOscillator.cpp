/*
 * Builds a voice's sound from many short, windowed reads of one sample and adds their sum to the
 * output, one stereo frame per call. processSample drives it: a counter ticks once per interval
 * and reserves a pool slot per layer, and startGrain later fills a request from the settings and
 * fresh random draws. From then on the grain runs on its own copy of the settings until its length
 * or an edge fade ends it. Nothing sounds until provideGrainPool has published the pool, a sample
 * is set and noteStart has set running.
 */
#include "QXVGranularOscillator.h"

#include "parameters/QXVSyncRates.h"
#include "parameters/QXVValueConversions.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace
{
using Fast = juce::dsp::FastMathApproximations;

int sampleLength(const QXVGranularModuleSettings& settings) noexcept
{
    // A missing sample counts as length 0, which the gate in processSample takes as nothing to
    // play.
    return settings.sample != nullptr ? settings.sample->getLengthInFrames() : 0;
}

// The region of the start and end phases: start, end and the loop of the whole region.
void regionOf(const QXVGranularModuleSettings& settings, int length, int& start, int& end) noexcept
{
    const auto frames = static_cast<double>(length);
    // A non-finite phase falls back to its own end of the sample: 0 for the start here, 1 for the
    // end below.
    const double startPhase =
        std::isfinite(settings.startPhase) ? juce::jlimit(0.0, 1.0, (double)settings.startPhase) : 0.0;
    const double endPhase =
        std::isfinite(settings.endPhase) ? juce::jlimit(0.0, 1.0, (double)settings.endPhase) : 1.0;
    start = static_cast<int>(startPhase * frames);
    // The region spans at least two frames, even when the phases meet or cross: 0.5 and 0.5 of
    // 1000 frames give 500 to 502. loopLength is therefore 2 or more.
    end = std::max(start + 2, static_cast<int>(endPhase * frames));
}

int playheadModeFor(int playbackMode) noexcept
{
    // Modes 1 to 3 and 4 to 6 both map to playhead modes 0 to 2; the upper three differ by the
    // edge fades in processSample. Mode 0 would give -1, so callers test for it first.
    return playbackMode <= 3 ? playbackMode - 1 : playbackMode - 4;
}
} // namespace

//==============================================================================
void QXVGranularGrain::buildWindow() noexcept
{
    fillGrainWindow(window.data(), windowSize, windowShape, windowSkew);
    // The values the table was built from are kept, so that start can skip the refill when the
    // next grain in this slot has the same shape and skew.
    builtShape = windowShape;
    builtSkew = windowSkew;
    windowValid = true;
}

void QXVGranularGrain::start(QXVGranularGrainRequest& request, bool fresh) noexcept
{
    // This replaces the settings of the slot's previous grain, and with them its reference to the
    // sample; an ended grain holds that reference until its slot is started again.
    settings = std::move(request.settings);
    startPosition = request.startPosition;
    rate = request.rate;
    sizeSeconds = request.sizeSeconds;
    stereoOffsetSeconds = request.stereoOffsetSeconds;
    windowShape = request.windowShape;
    windowSkew = request.windowSkew;
    levelGain = request.levelGain;
    grainReverse = request.grainReverse;
    sampleRate = request.sampleRate;
    playheadDirection = request.playheadDirection;

    // The length is counted at the owner's rate, not the request's: 0.1 s at 48000 gives 4800
    // samples. A non-finite product gives length 0, and such a grain ends on its first visit in
    // processSample.
    const double ownerRate = owner != nullptr ? static_cast<double>(owner->sampleRate) : 44100.0;
    const double samples = ownerRate * sizeSeconds;
    lengthSamples =
        std::isfinite(samples) ? static_cast<int>(juce::jlimit(0.0, 2.0e9, std::round(samples))) : 0;

    // The gains are recomputed when the pan changes. A new slot holds -2000, outside the -1 to 1
    // that startGrain sends, so its first grain gets real gains.
    if (request.pan != pan)
    {
        pan = request.pan;
        // Equal-power law over a quarter turn: pan 0 gives about 0.707 on both sides, pan 1 gives
        // 0 left and 1 right.
        const float angle = pan * 0.7853982f;
        const float c = Fast::cos(angle);
        const float s = Fast::sin(angle);
        panLeft = (c - s) * 0.70710677f;
        panRight = (c + s) * 0.70710677f;
    }

    // A copied grain skips this block, because copyRunningStateFrom brings the finished positions,
    // size and window itself.
    if (fresh)
    {
        // Must run before the reverse shift below, which uses the shortened length.
        if (settings.rateAsNote && rate > 0.0)
        {
            sizeSeconds /= rate;
            lengthSamples = static_cast<int>(juce::jlimit(0.0, 2.0e9, std::round(lengthSamples / rate)));
        }
        // The stereo offset is split evenly around the start: 0.01 s at 48000 is 480 frames, so
        // left starts 240 frames earlier and right 240 later.
        const double half = ownerRate * stereoOffsetSeconds * 0.5;
        positionLeft = static_cast<float>(startPosition - half);
        positionRight = static_cast<float>(startPosition + half);
        // A reversed grain under a forward playhead starts at the far end of its stretch and reads
        // back to the start position: 4800 samples at rate 1.5 shift it by 7200 frames. When the
        // playhead itself runs backwards, the grain reads back from the start position without a
        // shift.
        if (grainReverse && playheadDirection == 0)
        {
            const auto shift = static_cast<double>(static_cast<float>(lengthSamples * rate));
            positionLeft += shift;
            positionRight += shift;
        }
        const int length = sampleLength(settings);
        if (settings.freeRunning && length > 0)
        {
            const auto wrap = [length](double p)
            {
                if (p >= 0.0 && p < length)
                    return p;
                // fmod keeps the sign of its dividend, so a negative remainder is lifted by one
                // length: -1300 in 1000 frames gives -300, then 700.
                const double r = std::fmod(p, static_cast<double>(length));
                return r < 0.0 ? r + length : r;
            };
            positionLeft = wrap(positionLeft);
            positionRight = wrap(positionRight);
        }
        if (!windowValid || windowShape != builtShape || windowSkew != builtSkew)
            buildWindow();
    }
    // Frames moved per output sample. It is derived for copied grains as well, since it follows
    // from rate and direction alone.
    increment = grainReverse ? -rate : rate;
}

//==============================================================================
QXVGranularOscillator::QXVGranularOscillator()
{
    random.setSeedRandomly();
    for (int i = 0; i < maxLayers; ++i)
        layerOffset[static_cast<size_t>(i)] = 0.0f;
}

void QXVGranularOscillator::provideGrainPool()
{
    // A later call leaves the existing pool alone, so pointers the audio thread has already loaded
    // stay valid.
    if (ownedPool != nullptr)
        return;
    ownedPool = std::make_unique<GrainPool>();
    for (auto& g : *ownedPool)
        g.owner = this;
    // Published last: the release store pairs with the acquire load in pool(), so a thread that
    // sees the pointer also sees every owner set.
    publishedPool.store(ownedPool.get(), std::memory_order_release);
}

const QXVGranularGrain& QXVGranularOscillator::grain(int index) const noexcept
{
    // A shared, default-built grain gives callers a valid reference while there is no pool.
    static const QXVGranularGrain unused;
    const auto* grains = pool();
    return grains != nullptr ? (*grains)[static_cast<size_t>(index)] : unused;
}

void QXVGranularOscillator::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    filter.prepare(newSampleRate, newBlockSize);
    granularGain.prepare(newSampleRate, newBlockSize);
}

namespace
{
// offsets[i] = shape(i / n) for i = 0..7, stopping at the first i / n above 1.
template <typename Shape> void fillLayerOffsets(int n, float* offsets, Shape shape) noexcept
{
    // Guards the division by n below.
    if (n <= 0)
        return;
    for (int i = 0; i < QXVGranularOscillator::maxLayers; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(n);
        // Entries beyond i = n keep their old values. For n = 3, indices 0 to 3 are written and 4
        // to 7 left; processSample reads just the first n.
        if (x > 1.0f)
            break;
        offsets[i] = shape(x);
    }
}
} // namespace

void QXVGranularOscillator::sineLayerOffsets(int n, float* offsets) noexcept
{
    fillLayerOffsets(n, offsets,
                     [](float x)
                     {
                         // A squared sine rises from 0 to 1 with level ends: for n = 4, layer 2
                         // gets sin²(π/4) = 0.5.
                         const float s = Fast::sin(x * 1.5707964f);
                         return s * s;
                     });
}

void QXVGranularOscillator::powerLayerOffsets(int n, float* offsets) noexcept
{
    // An exponential curve scaled to run from 0 to 1. At x = 0.5 it gives (5.623 - 1) / 30.623,
    // about 0.15, so the layers crowd towards the tick.
    fillLayerOffsets(n, offsets, [](float x) { return (std::pow(31.622776f, x) - 1.0f) / 30.622776f; });
}

float QXVGranularOscillator::nextUniform() noexcept
{
    return std::min(random.nextFloat(), 0.9999999f);
}

bool QXVGranularOscillator::nextDirectionBit() noexcept
{
    // Called to step the generator; its result is dropped because the bit is taken from the new
    // 48-bit seed instead.
    random.nextInt();
    return ((random.getSeed() >> 46) & 1) != 0;
}

float QXVGranularOscillator::randomised(int row, float value, float amount) noexcept
{
    // The negated test also catches a NaN amount. With no randomiser or no amount the value comes
    // back untouched.
    if (randomiser == nullptr || !(amount > 0.0f))
        return value;
    // rows translates the local row into the parameter number that the randomiser expects.
    return randomiser->applyRandomOffset(rows[static_cast<size_t>(row)], value, amount);
}

void QXVGranularOscillator::rebuildLayerOffsets(int newLayers, int newMode, int requestedLayers) noexcept
{
    // Each offset is the fraction of a grain interval by which a layer starts after its tick. Mode
    // 0 spaces them evenly, so four layers get 0, 0.25, 0.5 and 0.75; mode 1 starts them together.
    switch (newMode)
    {
    case 0:
        for (int i = 0; i < maxLayers; ++i)
            layerOffset[static_cast<size_t>(i)] = static_cast<float>(i) / static_cast<float>(newLayers);
        break;
    case 1:
        layerOffset.fill(0.0f);
        break;
    case 2:
        for (auto& offset : layerOffset)
            offset = std::min(random.nextFloat(), 0.99999988f);
        // Layer 0 begins on the tick itself. In this mode processSample redraws a layer's offset
        // each time it schedules it, except for the first grain after a reset.
        layerOffset[0] = 0.0f;
        break;
    case 3:
        sineLayerOffsets(newLayers, layerOffset.data());
        break;
    default:
        powerLayerOffsets(newLayers, layerOffset.data());
        break;
    }
    // Lowers the level as layers add up: 3 layers give 1 / sqrt(2), about 0.71, and 8 give about
    // 0.47. A single layer stays at 1.
    layerCompensation =
        requestedLayers >= 2 ? 1.0f / std::sqrt((static_cast<float>(newLayers) + 1.0f) * 0.5f) : 1.0f;
}

void QXVGranularOscillator::setParameters(const QXVGranularModuleSettings& record, bool jump) noexcept
{
    // 1. Layers and their offsets.
    int newLayers = std::min(record.layersPerTick, maxLayers);
    // Zero and negative counts become one layer, which keeps the divisions by the layer count
    // valid.
    if (newLayers < 2)
        newLayers = 1;
    const int newMode = juce::jlimit(0, 4, record.layerMode);
    // The stored values begin at -1, so the first call rebuilds. Later calls with the same count
    // and mode keep the offsets, which matters in mode 2, where a rebuild would draw new ones.
    if (newLayers != storedLayers || newMode != storedMode)
    {
        rebuildLayerOffsets(newLayers, newMode, record.layersPerTick);
        storedLayers = newLayers;
        storedMode = newMode;
    }
    layers = newLayers;
    layerMode = newMode;

    // 2. The record, clamped.
    settings = record;
    settings.layersPerTick = newLayers;
    settings.layerMode = newMode;
    settings.playbackMode = juce::jlimit(0, 6, record.playbackMode);
    settings.filterMode = juce::jlimit(0, 4, record.filterMode);

    // 3. Filter: mode 0 bypasses it.
    static constexpr int types[5] = {0, 2, 0, 7, 3};
    // filterMode was clamped to 0 to 4 above, which keeps the index into the five-entry table in
    // range. The filter gets its settings even while bypassed.
    filterBypassed = settings.filterMode == 0;
    filter.setParameters(types[settings.filterMode], settings.filterCutoff, 0.70710677f, 0.0f, 0.0f, true);
    juce::ignoreUnused(jump);

    // 4. The playhead follows the playback mode.
    if (settings.playbackMode >= 1)
    {
        const int mode = playheadModeFor(settings.playbackMode);
        playhead.mode = mode;
        // startGrain takes the grain direction from isReversed, so a flag left by another mode
        // would turn grains around in a forward mode.
        if (mode <= QXVSamplePlayhead::loop)
            playhead.isReversed = 0;
        // Caps the crossfade at the loop start: a start at 300 cuts a length of 1000 to 300. The
        // loop start used is the one last set by armPlayhead.
        if (mode == QXVSamplePlayhead::loop)
            playhead.crossfadeLength = std::min(playhead.loopStartSample, playhead.crossfadeLength);
        if (mode == QXVSamplePlayhead::oneShot)
        {
            playhead.crossfadeLength = 0;
            playhead.hasBouncedAtEnd = 0;
            playhead.hasLooped = 0;
            playhead.isFirstPass = 1;
        }
    }
}

double QXVGranularOscillator::syncedSeconds(QXVSyncRateList list, float value) const noexcept
{
    // The synced ranges count their steps in the inverted lists (the longest
    // first), as their labels read; a step outside the list lasts nothing.
    const auto step = std::isfinite(value) ? std::lround(value) : -1L;
    // A non-finite value was turned into -1 and ends here with 0 seconds, as does a missing sample
    // rate, which would otherwise be a divisor below.
    if (step < 0 || step >= syncRateListSize(list) || !(sampleRate > 0.0f))
        return 0.0;
    // The conversion results are used as sample counts at this rate, whatever the function names
    // say, hence the division at the end.
    const auto rate = static_cast<double>(sampleRate);
    const double samples =
        list == QXVSyncRateList::bipolarInverted
            ? bipolarInvertedSyncRateToSeconds(rate, static_cast<int>(step), settings.tempo)
            : syncRateInvertedToSeconds(rate, static_cast<int>(step), settings.tempo);
    return samples / rate;
}

void QXVGranularOscillator::updateGrainInterval(double q) noexcept
{
    // Drawn anew at each call, so successive grains can have different intervals. The value is
    // read as a list step, a note number or seconds: as a note, 69 gives 1/440 s and 81 gives
    // 1/880 s.
    const float v = randomised(rateRow, settings.rate, settings.rateRandom);
    double seconds;
    if (settings.rateSynced)
        seconds = syncedSeconds(QXVSyncRateList::inverted, v);
    else if (settings.rateAsNote)
        seconds = 1.0 / (440.0 * std::pow(2.0, (static_cast<double>(v) - 69.0) / 12.0));
    else
        seconds = v;
    // In note mode the interval follows the played pitch: a ratio of 2 halves it, so the ticks
    // themselves rise by an octave.
    if (settings.rateAsNote && q > 0.0)
        seconds /= q;
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    intervalSeconds = static_cast<float>(seconds);
    intervalSamples = static_cast<float>(seconds * static_cast<double>(sampleRate));
    const double rounded = std::round(static_cast<double>(intervalSamples));
    // The interval is at least one sample, which means a tick on every sample. The upper cap keeps
    // the cast within int.
    int newInterval = rounded < 2.0 ? 1 : static_cast<int>(std::min(rounded, 1.0e9));
    // Keeps the clock's place within its interval: a counter of 300 in 1000 becomes 150 in 500.
    // The cap leaves it below the new interval, and the old one is at least 1, so the division
    // holds.
    if (newInterval != interval)
        tickCounter = std::min(newInterval - 1,
                               static_cast<int>(static_cast<double>(tickCounter) * newInterval / interval));
    interval = newInterval;
}

double QXVGranularOscillator::pitchRatioForGrain() noexcept
{
    // Randomising from 0 yields the offset alone. Note 72 with sampleRootNote, pitchOffset and
    // random offsets at 0 gives 12 semitones and a ratio of 2; the fine offset counts in
    // hundredths of a semitone.
    const float pitch = randomised(pitchRow, 0.0f, settings.pitchRandom);
    const float fine = randomised(fineTuneRow, 0.0f, settings.fineTuneRandom);
    const double semitones =
        static_cast<double>(pitch) +
        (static_cast<double>(settings.pitchOffset) + pitchNote - 60.0 - settings.sampleRootNote) +
        static_cast<double>(fine) / 100.0;
    // Beyond +-16 octaves a grain would read nothing useful.
    return std::pow(2.0, juce::jlimit(-192.0, 192.0, std::isfinite(semitones) ? semitones : 0.0) / 12.0);
}

void QXVGranularOscillator::armPlayhead() noexcept
{
    // Rewrites the region alone; position and pass flags stay, so processSample can call this for
    // every sample while the playhead moves.
    int start = 0, end = 2;
    regionOf(settings, sampleLength(settings), start, end);
    playhead.startSample = start;
    playhead.endSample = end;
    playhead.loopStartSample = start;
    playhead.loopLength = end - start;
}

void QXVGranularOscillator::noteStart(bool reset) noexcept
{
    if (settings.sample == nullptr)
        return;
    // Without a reset the playing grains, clock and playhead carry on; just the interval is
    // redrawn and running set.
    if (reset)
    {
        resetGrains();
        firstGrain = true;
        // At 0 the next processSample ticks at once. The rescaling in updateGrainInterval below
        // leaves a 0 as it is.
        tickCounter = 0;
        scanOffset = 0.0;
        const int m = settings.playbackMode;
        if (m != 0)
        {
            playhead.mode = playheadModeFor(m);
            playhead.crossfadeLength =
                playhead.mode == QXVSamplePlayhead::loop
                    ? std::min(playhead.loopStartSample, playhead.crossfadeLength)
                    : (playhead.mode == QXVSamplePlayhead::oneShot ? 0 : playhead.crossfadeLength);
        }
        // Must come before position is set, because it supplies startSample.
        armPlayhead();
        playhead.isFirstPass = 1;
        playhead.hasLooped = 0;
        playhead.hasBouncedAtEnd = 0;
        playhead.position = playhead.startSample;
        playhead.isReversed = 0;
    }
    updateGrainInterval(pitchRatioForGrain());
    running = true;
}

void QXVGranularOscillator::resetGrains() noexcept
{
    // Cleared ahead of the pool check, so the lists are empty even when there is no pool yet.
    activeCount = finishedCount = scheduledCount = 0;
    auto* grains = pool();
    if (grains == nullptr)
        return;
    for (auto& g : *grains)
    {
        g.inUse = false;
        g.started = false;
        g.age = 0;
    }
    activeCount = finishedCount = scheduledCount = 0;
}

void QXVGranularOscillator::setSample(std::shared_ptr<QXVSampleBase> sample) noexcept
{
    // Playing grains are not disturbed, as each reads through the reference in its own settings.
    settings.sample = std::move(sample);
    scanOffset = 0.0;
    if (sampleLength(settings) > 0)
    {
        armPlayhead();
        playhead.isFirstPass = 1;
        playhead.hasLooped = 0;
        playhead.hasBouncedAtEnd = 0;
        playhead.position = playhead.startSample;
        playhead.isReversed = 0;
    }
    else
    {
        // With length 0 processSample returns before any grain ages, so grains left in place would
        // keep their slots and resume later. They are ended here instead.
        running = false;
        resetGrains();
    }
}

void QXVGranularOscillator::startGrain(int index) noexcept
{
    // The pool is not checked: processSample, the caller, has already returned if there is none.
    auto& g = (*pool())[static_cast<size_t>(index)];
    const int j = g.layer;
    const int length = sampleLength(settings);
    const auto frames = static_cast<double>(length);

    QXVGranularGrainRequest request;
    // 1. Pitch and interval.
    const double q = pitchRatioForGrain();
    // Must precede the size, which is a fraction of the new intervalSeconds. It also changes the
    // tick clock, so each starting grain sets the spacing of the ticks to come.
    updateGrainInterval(q);
    // 2. Size, a fraction of the interval.
    request.sizeSeconds = static_cast<double>(intervalSeconds) *
                          static_cast<double>(randomised(sizeRow, settings.size, settings.sizeRandom));
    // 3. Spray.
    const double sprayOffset =
        (static_cast<double>(nextUniform()) - 0.5) * static_cast<double>(settings.spray);
    // 4. Span.
    const auto spanValue = static_cast<double>(randomised(spanRow, settings.span, settings.spanRandom));
    // 5. Base position.
    double base;
    if (settings.playbackMode == 0)
    {
        // Position is a fraction of the sample, while scanOffset is in frames. The sum is wrapped
        // into the sample: 0.9 of 1000 frames plus 300 gives 1200, then 200.
        base = static_cast<double>(settings.position) * frames + scanOffset;
        if (base < 0.0 || base >= frames)
        {
            base = std::fmod(base, frames);
            if (base < 0.0)
                base += frames;
        }
        if (!std::isfinite(base))
            base = 0.0;
    }
    else
    {
        base = playhead.position;
    }
    // 6. Stereo offset.
    double stereo = randomised(stereoOffsetRow, settings.stereoOffset, settings.stereoOffsetRandom);
    // When synced, the value is a step number in the bipolar list, and becomes seconds here.
    if (settings.stereoOffsetSynced)
        stereo = syncedSeconds(QXVSyncRateList::bipolarInverted, static_cast<float>(stereo));
    request.stereoOffsetSeconds = stereo;
    // 7. Layer position.
    const double n = static_cast<double>(layers);
    double layerPosition = static_cast<double>(j) / n;
    // Centres the layers on the base position: four layers at 0 to 0.75 become -0.375 to 0.375,
    // and a single layer stays at 0. The span scales this, so a span of 0.2 over 1000 frames puts
    // the outer layers 75 frames either side.
    if (settings.bipolarSpan)
        layerPosition -= 0.5 - 0.5 / n;
    // 8. Window.
    request.windowShape = randomised(windowShapeRow, settings.windowShape, settings.windowShapeRandom);
    request.windowSkew = randomised(windowSkewRow, settings.windowSkew, settings.windowSkewRandom);
    // 9. Level.
    const float lambda = randomised(levelRow, settings.level, settings.levelRandom);
    // A level at the minimum is silence rather than a very low gain; the negated test sends NaN
    // here too.
    if (!(lambda > levelMinimum))
        request.levelGain = 0.0f;
    else
    {
        request.levelGain = std::pow(10.0f, 0.05f * lambda);
        // A linear fade over the lowest 12 dB lets the gain reach 0 without a step. With a minimum
        // of -48, a level of -42 gives 0.0079 times 0.5.
        if (lambda < levelMinimum + 12.0f)
            request.levelGain *= (lambda - levelMinimum) / 12.0f;
    }
    // 10. Pan.
    request.pan = juce::jlimit(-1.0f, 1.0f, randomised(panRow, settings.pan, settings.panRandom));
    // 11. Direction.
    settings.grainDirectionMode = juce::jlimit(0, 2, settings.grainDirectionMode);
    const int direction = playhead.isReversed != 0 ? 1 : 0;
    switch (settings.grainDirectionMode)
    {
    case 2:
        request.grainReverse = nextDirectionBit();
        break;
    case 1:
        // Mode 1 runs against the playhead, or plainly backwards when a fixed position is scanned;
        // the default case follows the playhead.
        request.grainReverse = settings.playbackMode == 0 ? true : direction == 0;
        break;
    default:
        request.grainReverse = direction == 1;
        break;
    }
    request.playheadDirection = direction;
    // 12, 13.
    request.startPosition = spanValue * layerPosition * frames + sprayOffset * frames + base;
    request.rate = q;
    request.sampleRate = sampleRate;
    // The copy gives the grain its own sample reference and freezes its settings, so later changes
    // do not reach it through them.
    request.settings = settings;
    g.start(request, true);
    g.started = true;
    // The list cannot overflow: a slot in use sits once in either the scheduled or the active
    // list, and there are as many entries as slots.
    active[static_cast<size_t>(activeCount++)] = static_cast<std::int16_t>(index);
}

void QXVGranularOscillator::processSample(float& left, float& right) noexcept
{
    // 1. Gate (no grain plays before the pool has come).
    const int length = sampleLength(settings);
    auto* pooled = pool();
    // Active grains ring out after running has gone false. On an early return the accumulators and
    // stored outputs are left as they were.
    if (length <= 0 || !(running || activeCount > 0) || pooled == nullptr)
        return;
    auto& grains = *pooled;
    const auto frames = static_cast<double>(length);

    // 2, 3. The tick and its layers.
    const int t = tickCounter;
    // Advanced before any grain starts, so a rescale by updateGrainInterval acts on the next count
    // and not on the current one.
    tickCounter = t + 1 >= interval ? 0 : t + 1;
    if (t == 0)
    {
        if (running && layers > 0)
        {
            int searchFrom = 0;
            for (int j = 0; j < layers; ++j)
            {
                int found = -1;
                for (int i = searchFrom; i < numGrains; ++i)
                    if (!grains[static_cast<size_t>(i)].inUse)
                    {
                        found = i;
                        break;
                    }
                // With the pool full, the remaining layers of this tick are dropped; playing
                // grains are not cut short.
                if (found < 0)
                    break;
                // Slots up to here are already taken, so the next layer need not look at them
                // again.
                searchFrom = found + 1;
                auto& g = grains[static_cast<size_t>(found)];
                // Reserved now although the grain may start later; otherwise a following tick
                // could hand out the same slot.
                g.inUse = true;
                g.started = false;
                g.layer = j;
                g.rectangularStart = firstGrain && settings.firstGrainRectangular;
                if (layerMode == 2 && !firstGrain)
                    layerOffset[static_cast<size_t>(j)] = nextUniform();
                scheduled[static_cast<size_t>(scheduledCount++)] = {static_cast<std::int16_t>(found),
                                                                    layerOffset[static_cast<size_t>(j)]};
                // Cleared after the first layer, so one grain per reset can have the rectangular
                // start.
                firstGrain = false;
            }
        }
        samplesSinceTick = 0;
    }

    // 4, 5. Scheduled grains whose delay has come.
    int kept = 0;
    // Starts the due entries and closes the gaps in place; kept never passes s, so no unread entry
    // is overwritten.
    for (int s = 0; s < scheduledCount; ++s)
    {
        const auto entry = scheduled[static_cast<size_t>(s)];
        // A delay of 0.25 at 4800 samples comes due 1200 samples after the tick, a delay of 0 on
        // the tick itself. startGrain can change intervalSamples inside this loop, which moves the
        // due time of layers still waiting.
        if (samplesSinceTick >= juce::roundToIntAccurate(static_cast<double>(entry.delay) * intervalSamples))
            startGrain(entry.grain);
        else
            scheduled[static_cast<size_t>(kept++)] = entry;
    }
    scheduledCount = kept;
    samplesSinceTick += 1;

    // 6. Every playing grain.
    const float modAmount = settings.modAmount;
    const bool phaseModulated = modAmount > 0.0f && settings.modType == 0;
    const bool amplitudeModulated = modAmount > 0.0f && settings.modType == 1;
    // The amount becomes a depth by one of two curves: 0.5 gives about 0.042 through the division
    // or 0.25 through the square.
    const double depth = modFlavour != 0 ? modAmount / 12.0 : static_cast<double>(modAmount) * modAmount;
    // Scales the phase offset with the sample rate: 1024 frames at 44100, about 1115 at 48000.
    const double k = static_cast<double>(sampleRate) * 1024.0 / 44100.0;
    const bool edgeFades = settings.playbackMode >= 4;
    float sumLeft = 0.0f, sumRight = 0.0f;
    for (int a = 0; a < activeCount; ++a)
    {
        auto& g = grains[static_cast<size_t>(active[static_cast<size_t>(a)])];
        // Past this test lengthSamples is at least 1, so the window division below is valid.
        if (g.age >= g.lengthSamples)
        {
            g.inUse = false;
            g.started = false;
            g.age = 0;
            finished[static_cast<size_t>(finishedCount++)] = active[static_cast<size_t>(a)];
            continue;
        }
        // Window.
        float w;
        // Holds full level up to the skew point, so the grain has no fade-in: skew 0.5 of 4800
        // samples holds through age 2400. After that the flag is cleared and the window is read
        // from the current age.
        if (g.rectangularStart &&
            static_cast<float>(g.age) <= g.windowSkew * static_cast<float>(g.lengthSamples))
            w = 1.0f;
        else
        {
            g.rectangularStart = false;
            // Maps the age onto the 256 entries: 600 of 4800 gives 32. The mask brings index 256
            // back to 0, so the last stretch blends into the first entry.
            const float x = static_cast<float>(g.age) / static_cast<float>(g.lengthSamples) * 256.0f;
            const int i = static_cast<int>(x);
            const float f = x - static_cast<float>(i);
            w = g.window[static_cast<size_t>(i & 255)] * (1.0f - f) +
                g.window[static_cast<size_t>((i + 1) & 255)] * f;
        }
        g.envelope = w * g.levelGain;

        // Taken from the grain's own sample, which may differ from the oscillator's after
        // setSample.
        const int grainLength = sampleLength(g.settings);
        const auto grainFrames = static_cast<double>(grainLength);
        double pL = g.positionLeft, pR = g.positionRight;
        if (phaseModulated)
        {
            // Modulation moves the local read position alone; the stored position stays put, so
            // the offset does not build up.
            pL += static_cast<double>(modInputLeft[0]) * depth * k;
            pR += static_cast<double>(modInputRight[0]) * depth * k;
        }
        if (g.settings.reverse)
        {
            // Mirrors the read: in 1000 frames position 0 reads frame 999. The stored position and
            // the edge fades stay unmirrored.
            pL = grainFrames - 1.0 - pL;
            pR = grainFrames - 1.0 - pR;
        }
        if (g.settings.sample != nullptr)
            g.settings.sample->readInterpolated(pL, pR, g.readLeft, g.readRight, g.settings.freeRunning);
        else
            g.readLeft = g.readRight = 0.0f;
        float yL = g.readLeft * g.envelope * g.panLeft;
        float yR = g.readRight * g.envelope * g.panRight;

        bool endedByFades = false;
        if (edgeFades && !g.rectangularStart)
        {
            const double s = static_cast<double>(g.settings.startPhase) * grainFrames;
            const double e = std::max(s + 1.0, static_cast<double>(g.settings.endPhase) * grainFrames);
            // Each fade lasts 0.05 s, or 2400 frames at 48000. In a region from 0 to 48000 the
            // gain rises up to 2400 and falls from 45600, so position 46800 gets 0.5.
            const double h = 0.05 * static_cast<double>(g.sampleRate);
            const double fadeInEnd = s + h;
            const double fadeOutStart = e - h;
            const double top = std::max(fadeOutStart, fadeInEnd);
            const auto gainAt = [&](double p, bool& needed)
            {
                if (p >= fadeInEnd && p < top)
                {
                    needed = false;
                    return 1.0;
                }
                needed = true;
                double gain = p < fadeInEnd ? (p - s) / (fadeInEnd - s) : 1.0;
                if (p > top)
                    gain = 1.0 - (p - fadeOutStart) / (e - fadeOutStart);
                return juce::jlimit(0.0, 1.0, gain);
            };
            bool neededL = false, neededR = false;
            const double gL = gainAt(g.positionLeft, neededL);
            const double gR = gainAt(g.positionRight, neededR);
            yL *= static_cast<float>(gL);
            yR *= static_cast<float>(gR);
            // Both channels must have reached zero gain; with a stereo offset one side can still
            // sound after the other has faded out.
            endedByFades = neededL && neededR && gL == 0.0 && gR == 0.0;
        }

        if (amplitudeModulated)
        {
            if (modFlavour != 0)
            {
                // The gain follows the absolute cosine of the input: at full amount, input 0 gives
                // 1 and 0.25 gives about 0. The cap holds it at 1 even if the approximated sine
                // goes above.
                const auto gainOf = [modAmount](float m) {
                    return std::min(1.0f, (1.0f - modAmount) +
                                              modAmount * std::abs(Fast::sin(6.2831855f * m + 1.5707964f)));
                };
                yL *= gainOf(modInputLeft[0]);
                yR *= gainOf(modInputRight[0]);
            }
            else
            {
                applyAmplitudeModulation(0, yL, modInputLeft[0], modAmount);
                applyAmplitudeModulation(0, yR, modInputRight[0], modAmount);
            }
        }
        sumLeft += yL;
        sumRight += yR;
        g.positionLeft += g.increment;
        g.positionRight += g.increment;
        g.age += 1;
        if (endedByFades)
        {
            // Frees the slot after its last sample was added; the index leaves the active list in
            // the clean-up below, since removing it here would upset the loop.
            g.inUse = false;
            g.started = false;
            g.age = 0;
            finished[static_cast<size_t>(finishedCount++)] = active[static_cast<size_t>(a)];
        }
    }
    left += sumLeft;
    right += sumRight;

    // 7. Clean-up, keeping the order of the rest.
    if (finishedCount > 0)
    {
        // finishedCount just signals that something ended; inUse decides what stays. Keeping the
        // order keeps the order of the floating-point sum.
        int keptActive = 0;
        for (int a = 0; a < activeCount; ++a)
        {
            const auto index = active[static_cast<size_t>(a)];
            if (grains[static_cast<size_t>(index)].inUse)
                active[static_cast<size_t>(keptActive++)] = index;
        }
        activeCount = keptActive;
        finishedCount = 0;
    }

    // 8. Base-position motion.
    if (settings.playbackMode >= 1)
    {
        // Repeated for every sample so that changed start and end phases take effect during a
        // note.
        armPlayhead();
        // When the playhead reports its end, ticks schedule no more grains and the active ones
        // play out. A negative speed counts as 0 here.
        running = playhead.advance(std::isfinite(settings.speed) ? std::max(0.0f, settings.speed) : 0.0f);
    }
    else
    {
        // Here the speed may be negative and scans backwards, in frames per sample. The fmod keeps
        // the offset under one sample length either way; startGrain wraps the final sum.
        scanOffset += std::isfinite(settings.speed) ? settings.speed : 0.0f;
        if (scanOffset >= frames || scanOffset <= -frames)
            scanOffset = std::fmod(scanOffset, frames);
    }

    // 9. Output.
    granularGain.processSample(left, right);
    // Scales the whole accumulator, not just this oscillator's share, which is why the voice has
    // to clear it first.
    left *= layerCompensation;
    right *= layerCompensation;
    // Taken before the filter, so these outputs carry the unfiltered signal while left and right
    // go on through it.
    voiceOutput.fill(left);
    voiceOutputRight.fill(right);
    outputLeft = left;
    outputRight = right;
    if (!filterBypassed)
        filter.processSample(left, right);
}

void QXVGranularOscillator::copyRunningStateFrom(const QXVGranularOscillator& other) noexcept
{
    // The other must be a different oscillator, since the reset below would empty its lists.
    // Settings and the random generator are not taken over: playing grains continue alike, but
    // later draws differ.
    layers = other.layers;
    layerMode = other.layerMode;
    // Copied along with the offsets, so that a following setParameters with the same count and
    // mode does not rebuild them.
    storedLayers = other.storedLayers;
    storedMode = other.storedMode;
    layerOffset = other.layerOffset;
    layerCompensation = other.layerCompensation;
    samplesSinceTick = other.samplesSinceTick;
    tickCounter = other.tickCounter;
    interval = other.interval;
    intervalSamples = other.intervalSamples;
    intervalSeconds = other.intervalSeconds;
    scanOffset = other.scanOffset;
    firstGrain = other.firstGrain;
    running = other.running;
    playhead.position = other.playhead.position;
    playhead.isFirstPass = other.playhead.isFirstPass;
    playhead.hasLooped = other.playhead.hasLooped;
    playhead.hasBouncedAtEnd = other.playhead.hasBouncedAtEnd;
    playhead.mode = other.playhead.mode;
    playhead.isReversed = other.playhead.isReversed;
    filter.copyStateFrom(other.filter);
    copyModulationFrom(other);

    resetGrains();
    auto* mine = pool();
    auto* theirs = other.pool();
    // Without both pools the clock, playhead and filter state are still taken over, but no grains.
    if (mine == nullptr || theirs == nullptr)
        return;
    auto& grains = *mine;
    const auto& otherGrains = *theirs;
    // The started grains in the other's list order, so that the sum runs alike.
    for (int a = 0; a < other.activeCount; ++a)
    {
        const auto index = other.active[static_cast<size_t>(a)];
        const auto& from = otherGrains[static_cast<size_t>(index)];
        auto& to = grains[static_cast<size_t>(index)];
        QXVGranularGrainRequest request;
        // A copy, because start moves the settings out of the request and the other grain must
        // keep its own.
        request.settings = from.settings;
        request.startPosition = from.startPosition;
        request.rate = from.rate;
        request.sizeSeconds = from.sizeSeconds;
        request.stereoOffsetSeconds = from.stereoOffsetSeconds;
        request.windowShape = from.windowShape;
        request.windowSkew = from.windowSkew;
        request.levelGain = from.levelGain;
        request.pan = from.pan;
        request.grainReverse = from.grainReverse;
        request.sampleRate = from.sampleRate;
        request.playheadDirection = from.playheadDirection;
        // Not fresh, so positions and window are left alone; start still derives pan gains and
        // increment.
        to.start(request, false);
        to.positionLeft = from.positionLeft;
        to.positionRight = from.positionRight;
        to.age = from.age;
        to.layer = from.layer;
        to.rectangularStart = from.rectangularStart;
        // Overwrites the length start worked out from this owner's rate, so the grain ends on the
        // same sample as its source.
        to.lengthSamples = from.lengthSamples;
        to.sizeSeconds = from.sizeSeconds;
        to.inUse = true;
        to.started = true;
        // Skips the refill when this slot already holds the same window from an earlier grain.
        if (!to.windowValid || to.builtShape != from.windowShape || to.builtSkew != from.windowSkew)
            to.buildWindow();
        active[static_cast<size_t>(activeCount++)] = index;
    }
    // Scheduled grains keep their place and delay.
    for (int s = 0; s < other.scheduledCount; ++s)
    {
        const auto entry = other.scheduled[static_cast<size_t>(s)];
        auto& to = grains[static_cast<size_t>(entry.grain)];
        const auto& from = otherGrains[static_cast<size_t>(entry.grain)];
        // Marks the slot as reserved under the same index as in the other pool. The grain is not
        // built yet: startGrain will use this oscillator's own settings when the delay has passed.
        to.inUse = true;
        to.started = false;
        to.layer = from.layer;
        to.rectangularStart = from.rectangularStart;
        scheduled[static_cast<size_t>(scheduledCount++)] = entry;
    }
}
